#pragma once

// Checks that every window's test program makes of its own window: placement
// as designed, a name for every control a screen reader reaches, the frame,
// and (chooser and About box) the contact links and the hand cursor over them.
// Each returns early on the first failed comparison; the test ends there.
// WindowTestCase, at the end, runs the first three for a window's test class.

#include "testsupport.h"

#include "application.h"
#include "config.h"
#include "mainForm.h"
#include "startup.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QUrl>

// Takes the URLs handed to the desktop, so that no mail program or browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher()
    {
        for (const char *scheme : {"mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "take");
    }
    ~UrlCatcher() override
    {
        for (const char *scheme : {"mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QByteArray> urls;

public slots:
    void take(const QUrl &url) { urls << url.toEncoded(); }
};

inline QByteArray expectedMailUrl()
{
    const QByteArray subject = "%E8%B0%A2%E8%B0%A2%E4%BD%A0%E7%9A%84%E5%9B%9E%E5%A4%8D"; // 谢谢你的回复
    const QByteArray body = "%E8%AF%B7%E5%9C%A8%E8%BF%99%E5%84%BF%E5%86%99%E4%B8%8B%E4%BD%A0%E7%9A%84"
                            "%E5%BB%BA%E8%AE%AE%E6%88%96%E6%84%8F%E8%A7%81%EF%BC%81"; // 请在这儿写下你的建议或意见！
    return "mailto:" + QByteArray(MORAVEL_EMAIL) + "?subject=" + subject + "&body=" + body;
}

inline QByteArray expectedWebUrl()
{
    QByteArray web(MORAVEL_WEB);
    return web.endsWith('/') ? web : web + '/';
}

// `name` is the window itself (its screen position and client size) or one of
// its controls (its place within the window and its size).
inline void checkPlacement(QWidget *top, const QString &name, const QRect &geometry)
{
    if (name == top->objectName()) {
        QCOMPARE(QRect(top->pos(), top->size()), geometry);
        return;
    }
    auto *widget = child<QWidget>(top, name);
    QCOMPARE(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()), geometry);
}

// A screen reader names every control the user can reach with the keyboard.
inline void checkEveryControlHasAName(QWidget *top, bool anyReachable)
{
    top->show();
    int reachable = 0;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(top) || widget->focusProxy())
            continue;
        ++reachable;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(widget->objectName()));
    }
    top->hide();
    QCOMPARE(reachable > 0, anyReachable);
}

// Frameless, or a fixed dialog frame whose title bar has a close box and
// nothing to minimise or maximise.
inline void checkWindowFrame(QWidget *top, bool frameless, const QString &title)
{
    const Qt::WindowFlags flags = top->windowFlags();
    QCOMPARE(top->windowTitle(), title);
    QCOMPARE(bool(flags & Qt::FramelessWindowHint), frameless);
    QCOMPARE(bool(flags & Qt::WindowCloseButtonHint), !frameless);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(top->minimumSize(), top->maximumSize());
}

// The rows of a linksOpenContactUrls_data() table: each link, its caption and
// the URL a click hands to the desktop.
inline void contactLinkRows()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("url");

    // clang-format off
    QTest::newRow("mail") << "StaticText2" << "Email: " + QString::fromUtf8(MORAVEL_EMAIL) << expectedMailUrl();
    QTest::newRow("web")  << "StaticText3" << "网址: " + QString::fromUtf8(MORAVEL_WEB)    << expectedWebUrl();
    // clang-format on
}

// A click on the link hands its URL to the desktop and leaves the window up.
inline void checkLinkOpens(QWidget *top, const QString &link, const QString &caption, const QByteArray &url)
{
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    auto *label = child<QLabel>(top, link);
    QCOMPARE(label->text(), caption);
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(caption)); // never cut off

    UrlCatcher desktop;
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(desktop.urls, QList<QByteArray>{url});
    QVERIFY(top->isVisible());
    top->hide();
}

// The controls that Tab (with `modifiers`, Shift for backwards) reaches in
// turn from the window's first focus until it is back there, by their names.
inline QStringList focusRound(QWidget *top, Qt::KeyboardModifiers modifiers = {})
{
    QStringList reached;
    QWidget *first = QApplication::focusWidget();
    for (int press = 0; press < 12; ++press) {
        typeKey(top, Qt::Key_Tab, modifiers);
        QWidget *now = QApplication::focusWidget();
        reached << (now ? now->objectName() : QString());
        if (now == first)
            break;
    }
    return reached;
}

// The picture of a window's client area as drawn now.
inline QImage drawn(QWidget *top)
{
    return top->grab().toImage();
}

// The rows of a linksOpenByKeyboard_data() table: each link, reached by Tab,
// and a key that opens it, with the URL a click hands to the desktop.
inline void keyboardLinkRows()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("url");

    const QByteArray mail = expectedMailUrl(), web = expectedWebUrl();
    // clang-format off
    QTest::newRow("mail, Enter")        << "StaticText2" << int(Qt::Key_Return) << Qt::KeyboardModifiers()     << mail;
    QTest::newRow("mail, Space")        << "StaticText2" << int(Qt::Key_Space)  << Qt::KeyboardModifiers()     << mail;
    QTest::newRow("web, Enter")         << "StaticText3" << int(Qt::Key_Return) << Qt::KeyboardModifiers()     << web;
    QTest::newRow("web, keypad Enter")  << "StaticText3" << int(Qt::Key_Enter)  << Qt::KeyboardModifiers(Qt::KeypadModifier) << web;
    QTest::newRow("web, Space")         << "StaticText3" << int(Qt::Key_Space)  << Qt::KeyboardModifiers()     << web;
    // clang-format on
}

// In the window, shown modally and active: Tab moves the focus onto the link,
// which a screen reader finds as a focused link named by its text and which
// shows a ring; the key hands the link's URL to the desktop once, and the
// window stays up with the focus on the link; Tab on leaves the window drawn
// exactly as before the link had the focus.
inline void checkLinkOpensByKey(QWidget *top, const QString &link, int key, Qt::KeyboardModifiers modifiers,
                                const QByteArray &url)
{
    auto *label = child<QLabel>(top, link);
    QVERIFY(QTest::qWaitForWindowActive(top));
    const QImage before = drawn(top);
    for (int press = 0; press < 8 && !label->hasFocus(); ++press)
        typeKey(top, Qt::Key_Tab);
    QVERIFY2(label->hasFocus(), qPrintable(link + " is not reached by Tab"));

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Link);
    QCOMPARE(accessible->text(QAccessible::Name), label->text());
    QVERIFY(accessible->state().focusable && accessible->state().focused);
    const QImage focused = drawn(top);
    QVERIFY2(focused != before, "the focused link looks as before");

    UrlCatcher desktop;
    typeKey(top, Qt::Key(key), modifiers);
    QCOMPARE(desktop.urls, QList<QByteArray>{url});
    QVERIFY(top->isVisible());
    QVERIFY(label->hasFocus());
    // A screen reader's press action opens it the same way.
    QVERIFY(accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(desktop.urls, (QList<QByteArray>{url, url}));
    QVERIFY(top->isVisible());

    // Off the link, onto one that is not one.
    while (qobject_cast<QLabel *>(QApplication::focusWidget()))
        typeKey(top, Qt::Key_Tab);
    QVERIFY(drawn(top) == before);
}

// Over either link the application's cursor becomes a hand, and it stays one
// over `otherControl`; the bare `panel` and the end of the showing restore it.
inline void checkHandCursorOverLinks(QWidget *top, const QString &panel, const QString &otherControl)
{
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    // The shape of the application's override cursor; -1 for none.
    const auto cursorShape = [] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        return cursor ? int(cursor->shape()) : -1;
    };
    const int hand = Qt::PointingHandCursor;
    auto *surface = child<QWidget>(top, panel);
    const QPoint bareSpot(surface->width() - 4, surface->height() / 2);
    QVERIFY(!surface->childAt(bareSpot));

    QTest::mouseMove(child<QWidget>(top, "StaticText2"));
    QCOMPARE(cursorShape(), hand);
    QTest::mouseMove(child<QWidget>(top, "StaticText3"), QPoint(5, 5));
    QTest::mouseMove(child<QWidget>(top, "StaticText3"));
    QTest::mouseMove(child<QWidget>(top, otherControl));
    QCOMPARE(cursorShape(), hand); // the hand stays over other controls
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(cursorShape(), -1); // one override, however many moves

    QTest::mouseMove(child<QWidget>(top, "StaticText2"));
    QTest::mouseMove(surface, bareSpot);
    QCOMPARE(cursorShape(), -1);

    QTest::mouseMove(child<QWidget>(top, "StaticText3"));
    QCOMPARE(cursorShape(), hand);
    top->hide(); // the end of the showing restores the cursor
    QCOMPARE(cursorShape(), -1);
}

// The base of a window's own test class. Every test starts with fresh
// options and freshly made windows and must leave the application's cursor
// as it found it; the first tests check the window's placement as designed,
// the names of its controls and its frame. The test class gives its window
// and how it was designed, e.g.
//     TestTimeForm() : WindowTestCase({.title = "时间设置", .places = {{"client", "TfrmTime", QRect(...)}}}) {}
//     QWidget *window() const override { return frmTime; }
class WindowTestCase : public TestCase
{
    Q_OBJECT

public:
    // One row of the layout table: a control (or the window itself) where it
    // was designed.
    struct Place
    {
        const char *row;
        QString name; // the window's own name: its screen position and client size
        QRect geometry;
    };
    struct Design
    {
        QString title;
        QList<Place> places;
        bool frameless = false;
        bool anyControlReachable = true; // by the keyboard
    };

protected:
    explicit WindowTestCase(Design design) : m_design(std::move(design)) {}

    // The window under test (it is made anew for every test).
    virtual QWidget *window() const = 0;

private slots:
    void initTestCase() { Application::InstallFontSubstitutes(); }

    void init()
    {
        freshConfigHome();
        CreateForms();
    }

    void cleanup()
    {
        DestroyForms();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        for (const Place &place : m_design.places)
            QTest::newRow(place.row) << place.name << place.geometry;
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        checkPlacement(window(), name, geometry);
    }

    void everyControlHasAName() { checkEveryControlHasAName(window(), m_design.anyControlReachable); }

    void windowFrame() { checkWindowFrame(window(), m_design.frameless, m_design.title); }

private:
    Design m_design;
};
