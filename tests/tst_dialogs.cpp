// The five secondary windows on their own: the time dialog's conversion and
// keys, the result lines, what the options dialog's Confirm stores, the mode
// chooser's picks, links and cursor, and the About box.

#include "testsupport.h"

#include "About.h"
#include "Korlib.h"
#include "config.h"
#include "decisionForm.h"
#include "mainForm.h"
#include "otForm.h"
#include "platform/application.h"
#include "resultForm.h"
#include "timeForm.h"

#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include <optional>

namespace {

template <typename T> T *child(const QWidget *window, const char *name)
{
    auto *widget = window->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s in %s", name, qPrintable(window->objectName()));
    return widget;
}

QString settingsKey()
{
    return QString::fromLatin1(SettingsKeyPath);
}

// The stored text of an option, or nothing when it is not stored.
std::optional<QString> stored(const QString &name)
{
    TReg reg(settingsKey(), platform::RootKey::CurrentUser);
    if (!reg.HasValue(name))
        return std::nullopt;
    return reg.ReadValue(name, 0);
}

void store(const QString &name, const QString &value)
{
    TReg reg(settingsKey(), platform::RootKey::CurrentUser);
    reg.WriteValue(name, value);
}

// Runs a step of the user's outside the catcher's own poll: a modal window
// that the step opens is then polled too.
void later(std::function<void()> step)
{
    QTimer::singleShot(0, qApp, std::move(step));
}

// A click on a radio button's circle (its middle may lie beyond its text).
void clickChoice(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Where keys typed by the user arrive: the window routes them to its focus.
void typeKey(QWidget *window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

const QByteArray MailSubject = "%E8%B0%A2%E8%B0%A2%E4%BD%A0%E7%9A%84%E5%9B%9E%E5%A4%8D"; // 谢谢你的回复
const QByteArray MailBody = "%E8%AF%B7%E5%9C%A8%E8%BF%99%E5%84%BF%E5%86%99%E4%B8%8B%E4%BD%A0%E7%9A%84"
                            "%E5%BB%BA%E8%AE%AE%E6%88%96%E6%84%8F%E8%A7%81%EF%BC%81"; // 请在这儿写下你的建议或意见！

QByteArray expectedMailUrl()
{
    return "mailto:" + QByteArray(MORAVEL_EMAIL) + "?subject=" + MailSubject + "&body=" + MailBody;
}

QByteArray expectedWebUrl()
{
    QByteArray web(MORAVEL_WEB);
    return web.endsWith('/') ? web : web + '/';
}

} // namespace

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

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void windowFrames_data();
    void windowFrames();

    void timeDialogOpensOnConfirmWithTheTenLengths();
    void timeConfirmStoresSeconds_data();
    void timeConfirmStoresSeconds();
    void timeConfirmRefusesText_data();
    void timeConfirmRefusesText();
    void timeEnterConfirmsAlsoAfterAFailure();
    void timeEscapeAndCloseBoxKeepSeconds();
    void timeEnterOnFocusedConfirmConfirms();
    void timeTextStaysForTheNextShowing();

    void resultLines_data();
    void resultLines();
    void resultUnknownKindKeepsRating();
    void resultLinesSizeToTheirText();
    void resultClosesOnlyWithCloseBox();

    void confirmStoresWhatIsShown_data();
    void confirmStoresWhatIsShown();
    void confirmShowsAFreshChooserWithNoPick();
    void closeBoxStoresNothing();
    void refusedWriteKeepsDialogOpen();
    void failedDrillStartStillEndsTheShowing();
    void loadedOptionsAreShown();

    void chooserPickSetsModeAndCloses_data();
    void chooserPickSetsModeAndCloses();
    void chooserLeftWithoutPickKeepsMode();
    void linksOpenContactUrls_data();
    void linksOpenContactUrls();
    void handCursorOverLinks_data();
    void handCursorOverLinks();

    void aboutTexts();
    void aboutEnterClosesAndEscapeDoesNot();
    void aboutCentredOnFirstShowingOnly();

private:
    QStringList confirmOptions(const std::function<void()> &edit, const std::function<void(TfrmDecision *)> &inChooser);
};

void TestDialogs::initTestCase()
{
    Application::InstallFontSubstitutes();
}

void TestDialogs::init()
{
    freshConfigHome();
    CreateForms();
}

void TestDialogs::cleanup()
{
    DestroyForms();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// ---- Layout -----------------------------------------------------------------

void TestDialogs::layout_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // screen position of a window's client area, else within the window

    QTest::newRow("chooser") << "frmDecision"
                             << "TfrmDecision" << QRect(299, 177, 471, 349);
    QTest::newRow("chooser surface") << "frmDecision"
                                     << "Panel2" << QRect(0, 41, 471, 308);
    QTest::newRow("chooser test") << "frmDecision"
                                  << "rbTest" << QRect(176, 169, 113, 17);
    QTest::newRow("chooser prompt") << "frmDecision"
                                    << "StaticText1" << QRect(96, 81, 102, 31);
    QTest::newRow("options client") << "frmOtSet"
                                    << "TfrmOtSet" << QRect(245, 177, 362, 329);
    QTest::newRow("options confirm") << "frmOtSet"
                                     << "btnConfirm" << QRect(136, 296, 75, 25);
    QTest::newRow("options speed group") << "frmOtSet"
                                         << "GroupBox2" << QRect(181, 1, 180, 151);
    QTest::newRow("options test length") << "frmOtSet"
                                         << "edtTimeTest" << QRect(88, 185, 121, 21);
    QTest::newRow("time client") << "frmTime"
                                 << "TfrmTime" << QRect(441, 291, 177, 109);
    QTest::newRow("time combo") << "frmTime"
                                << "cbxTime" << QRect(56, 20, 57, 21);
    QTest::newRow("time confirm") << "frmTime"
                                  << "btnConfirm" << QRect(48, 72, 75, 25);
    QTest::newRow("result client") << "frmResult"
                                   << "TfrmResult" << QRect(379, 223, 247, 191);
    QTest::newRow("result title") << "frmResult"
                                  << "StaticText1" << QRect(0, 0, 247, 24);
    QTest::newRow("about panel") << "AboutBox"
                                 << "Panel1" << QRect(8, 8, 281, 153);
    QTest::newRow("about emblem") << "AboutBox"
                                  << "ProgramIcon" << QRect(16, 16, 65, 57);
    QTest::newRow("about ok") << "AboutBox"
                              << "OKButton" << QRect(111, 164, 75, 25);
}

void TestDialogs::layout()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QRect, geometry);

    const QHash<QString, QWidget *> windows{{"frmDecision", frmDecision},
                                            {"frmOtSet", frmOtSet},
                                            {"frmTime", frmTime},
                                            {"frmResult", frmResult},
                                            {"AboutBox", AboutBox}};
    QWidget *top = windows.value(window);
    if (name == top->objectName()) {
        QCOMPARE(QRect(top->pos(), top->size()), geometry); // placed where designed, client size as designed
        return;
    }
    auto *widget = child<QWidget>(top, name.toLatin1().constData());
    QCOMPARE(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()), geometry);
}

void TestDialogs::everyControlHasAName_data()
{
    QTest::addColumn<QString>("window");
    for (const char *name : {"frmDecision", "frmOtSet", "frmTime", "frmResult", "AboutBox"})
        QTest::newRow(name) << name;
}

// A screen reader names every control the user can reach with the keyboard.
void TestDialogs::everyControlHasAName()
{
    QFETCH(QString, window);
    const QHash<QString, QWidget *> windows{{"frmDecision", frmDecision},
                                            {"frmOtSet", frmOtSet},
                                            {"frmTime", frmTime},
                                            {"frmResult", frmResult},
                                            {"AboutBox", AboutBox}};
    QWidget *top = windows.value(window);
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
    QCOMPARE(reachable > 0, window != "frmResult");
}

void TestDialogs::windowFrames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("frameless");
    QTest::addColumn<QString>("title");

    QTest::newRow("chooser") << "frmDecision" << true << "Moravel";
    QTest::newRow("options") << "frmOtSet" << false << "选项设置";
    QTest::newRow("time") << "frmTime" << false << "时间设置";
    QTest::newRow("result") << "frmResult" << false << "测试结果";
    QTest::newRow("about") << "AboutBox" << false << "关于";
}

// The chooser has no frame at all; the others a fixed dialog frame whose
// title bar has a close box and nothing to minimise or maximise.
void TestDialogs::windowFrames()
{
    QFETCH(QString, window);
    QFETCH(bool, frameless);
    QFETCH(QString, title);

    const QHash<QString, QWidget *> windows{{"frmDecision", frmDecision},
                                            {"frmOtSet", frmOtSet},
                                            {"frmTime", frmTime},
                                            {"frmResult", frmResult},
                                            {"AboutBox", AboutBox}};
    QWidget *top = windows.value(window);
    const Qt::WindowFlags flags = top->windowFlags();
    QCOMPARE(top->windowTitle(), title);
    QCOMPARE(bool(flags & Qt::FramelessWindowHint), frameless);
    QCOMPARE(bool(flags & Qt::WindowCloseButtonHint), !frameless);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(top->minimumSize(), top->maximumSize());
}

// ---- Time dialog ------------------------------------------------------------

void TestDialogs::timeDialogOpensOnConfirmWithTheTenLengths()
{
    auto *combo = child<QComboBox>(frmTime, "cbxTime");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, QStringList({"50", "100", "150", "200", "250", "300", "350", "400", "500", "600"}));

    QWidget *focusAtStart = nullptr;
    QString textAtStart;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmTime)
            return false;
        focusAtStart = frmTime->focusWidget();
        textAtStart = combo->currentText();
        frmTime->close();
        return true;
    });
    frmTime->exec();
    QCOMPARE(focusAtStart, child<QPushButton>(frmTime, "btnConfirm"));
    QCOMPARE(textAtStart, QString("300"));
    QCOMPARE(frmTime->seconds, 0u);
}

void TestDialogs::timeConfirmStoresSeconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("seconds");

    QTest::newRow("a listed length") << "300" << 300u;
    QTest::newRow("fraction cut off") << "300.9" << 300u;
    QTest::newRow("exponent") << "1e2" << 100u;
    QTest::newRow("negative fraction toward zero") << "-0.5" << 0u;
    QTest::newRow("zero accepted") << "0" << 0u;
    QTest::newRow("minus one wraps to 32 bits") << "-1" << 4294967295u;
    QTest::newRow("low 32 bits of a large count") << "4294967396" << 100u;
    QTest::newRow("beyond 64 bits gives zero") << "1e30" << 0u;
}

void TestDialogs::timeConfirmStoresSeconds()
{
    QFETCH(QString, text);
    QFETCH(uint, seconds);

    TfrmTime dialog;
    dialog.seconds = 77;
    bool confirmed = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog || confirmed)
            return false;
        confirmed = true;
        later([&] {
            child<QComboBox>(&dialog, "cbxTime")->setEditText(text);
            QTest::mouseClick(child<QPushButton>(&dialog, "btnConfirm"), Qt::LeftButton);
        });
        return true;
    });
    dialog.exec();
    QVERIFY(confirmed);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.seconds, seconds);
    QVERIFY(catcher.messages.isEmpty());
}

void TestDialogs::timeConfirmRefusesText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("number with unit") << "300秒";
    QTest::newRow("leading blank") << " 300";
    QTest::newRow("infinity") << "inf";
}

void TestDialogs::timeConfirmRefusesText()
{
    QFETCH(QString, text);

    TfrmTime dialog;
    dialog.seconds = 77;
    int attempts = 0;
    bool openAfterMessage = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog)
            return false;
        if (attempts == 0) {
            ++attempts;
            later([&] {
                child<QComboBox>(&dialog, "cbxTime")->setEditText(text);
                QTest::mouseClick(child<QPushButton>(&dialog, "btnConfirm"), Qt::LeftButton);
            });
        } else if (catcher.messages.size() == 1) {
            openAfterMessage = dialog.isVisible();
            dialog.close();
        }
        return true;
    });
    dialog.exec();
    QVERIFY(openAfterMessage);
    QCOMPARE(catcher.messages, QStringList{"请确定你的输入是否合法!"});
    QCOMPARE(dialog.seconds, 77u);
    QCOMPARE(child<QComboBox>(&dialog, "cbxTime")->currentText(), text); // left for the user to correct
}

void TestDialogs::timeEnterConfirmsAlsoAfterAFailure()
{
    TfrmTime dialog;
    auto *combo = child<QComboBox>(&dialog, "cbxTime");
    int step = 0;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog)
            return false;
        if (step == 0) {
            step = 1;
            later([&] {
                combo->setFocus();
                combo->clearEditText();
                QTest::keyClicks(combo, "12x");
                typeKey(&dialog, Qt::Key_Return);
            });
        } else if (step == 1 && catcher.messages.size() == 1) {
            step = 2;
            later([&] {
                QTest::keyClick(combo, Qt::Key_Backspace);
                QTest::keyClicks(combo, "5");
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
            });
        }
        return true;
    });
    dialog.exec();
    QCOMPARE(catcher.messages, QStringList{"请确定你的输入是否合法!"});
    QCOMPARE(dialog.seconds, 125u);
    QCOMPARE(combo->count(), 10); // a confirmed text is not added to the list
}

void TestDialogs::timeEscapeAndCloseBoxKeepSeconds()
{
    TfrmTime dialog;
    dialog.seconds = 250;
    int step = 0;
    bool openAfterEscape = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog)
            return false;
        if (step++ == 0) {
            child<QComboBox>(&dialog, "cbxTime")->setEditText("90");
            typeKey(&dialog, Qt::Key_Escape);
        } else {
            openAfterEscape = dialog.isVisible();
            dialog.close(); // the close box
        }
        return true;
    });
    dialog.exec();
    QVERIFY(openAfterEscape);
    QCOMPARE(dialog.seconds, 250u);
    QVERIFY(catcher.messages.isEmpty());
}

// The focus starts on "确定", and Enter there presses it.
void TestDialogs::timeEnterOnFocusedConfirmConfirms()
{
    bool pressed = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmTime || pressed)
            return false;
        pressed = true;
        later([] { typeKey(frmTime, Qt::Key_Return); });
        return true;
    });
    frmTime->exec();
    QVERIFY(pressed);
    QCOMPARE(frmTime->seconds, 300u);
    QVERIFY(catcher.messages.isEmpty());
}

void TestDialogs::timeTextStaysForTheNextShowing()
{
    auto *combo = child<QComboBox>(frmTime, "cbxTime");
    bool openAfterPick = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmTime)
            return false;
        if (combo->currentText() == "300") {
            combo->setCurrentIndex(1); // picking from the list only changes the text
            openAfterPick = frmTime->isVisible() && combo->currentText() == "100";
            combo->setEditText("45");
            later([] { QTest::mouseClick(child<QPushButton>(frmTime, "btnConfirm"), Qt::LeftButton); });
        } else {
            frmTime->close();
        }
        return true;
    });
    frmTime->exec();
    QVERIFY(openAfterPick);
    QCOMPARE(frmTime->seconds, 45u);
    frmTime->exec();
    QCOMPARE(combo->currentText(), QString("45"));
    QCOMPARE(frmTime->seconds, 45u);
}

// ---- Result window ----------------------------------------------------------

void TestDialogs::resultLines_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("corrRate");
    QTest::addColumn<uint>("timeLimit");
    QTest::addColumn<int>("speedKind");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("keystroke drill") << 135 << 96 << 600u << 1
                                     << QStringList{"速度: 135/分", "正确率: 96%", "时间: 600秒",
                                                    "击键速度还可以,继续努力!"};
    QTest::newRow("word drill") << 110 << 100 << 300u << 2
                                << QStringList{"速度: 110/分", "正确率: 100%", "时间: 300秒", "单词速度很棒,继续发扬!"};
    QTest::newRow("nothing confirmed") << 40 << 0 << 0u << 1
                                       << QStringList{"速度: 40/分", "正确率: 0%", "时间: 0秒", "正确率太差!"};
    QTest::newRow("figures in full") << -7 << 90 << 4294967295u << 2
                                     << QStringList{"速度: -7/分", "正确率: 90%", "时间: 4294967295秒",
                                                    "单词速度太慢了,赶快练吧!"};
}

void TestDialogs::resultLines()
{
    QFETCH(int, speed);
    QFETCH(int, corrRate);
    QFETCH(uint, timeLimit);
    QFETCH(int, speedKind);
    QFETCH(QStringList, lines);

    frmMain->speed = speed;
    frmMain->corrRate = corrRate;
    frmMain->timeLimit = timeLimit;
    frmResult->ShowResult(speedKind);
    QCOMPARE(child<QLabel>(frmResult, "stSpeed")->text(), lines[0]);
    QCOMPARE(child<QLabel>(frmResult, "stCorrRate")->text(), lines[1]);
    QCOMPARE(child<QLabel>(frmResult, "stTime")->text(), lines[2]);
    QCOMPARE(child<QLabel>(frmResult, "stOption")->text(), lines[3]);
    QVERIFY(!frmResult->isVisible()); // filled, not shown
}

void TestDialogs::resultUnknownKindKeepsRating()
{
    auto *rating = child<QLabel>(frmResult, "stOption");
    frmMain->speed = 200;
    frmMain->corrRate = 95;
    frmMain->timeLimit = 60;
    frmResult->ShowResult(0);
    QCOMPARE(child<QLabel>(frmResult, "stSpeed")->text(), QString("速度: 200/分"));
    QCOMPARE(rating->text(), QString("评 价："));

    frmResult->ShowResult(1);
    QCOMPARE(rating->text(), QString("击键速度太棒了,希望保持!"));
    frmMain->corrRate = 10;
    frmMain->timeLimit = 120;
    frmResult->ShowResult(3);
    QCOMPARE(child<QLabel>(frmResult, "stCorrRate")->text(), QString("正确率: 10%"));
    QCOMPARE(child<QLabel>(frmResult, "stTime")->text(), QString("时间: 120秒"));
    QCOMPARE(rating->text(), QString("击键速度太棒了,希望保持!"));
}

void TestDialogs::resultLinesSizeToTheirText()
{
    auto *rating = child<QLabel>(frmResult, "stOption");
    frmMain->corrRate = 95;
    frmMain->speed = 100;
    frmResult->ShowResult(2);
    const int longWidth = rating->width();
    QVERIFY(longWidth >= rating->fontMetrics().horizontalAdvance(rating->text()));
    frmMain->corrRate = 50;
    frmResult->ShowResult(2);
    QVERIFY(rating->width() < longWidth);
    QVERIFY(rating->width() >= rating->fontMetrics().horizontalAdvance(rating->text()));
    QCOMPARE(rating->height(), 24);
    QCOMPARE(rating->palette().color(rating->foregroundRole()), QColor(Qt::red));
}

void TestDialogs::resultClosesOnlyWithCloseBox()
{
    int step = 0;
    bool openAfterKeys = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmResult)
            return false;
        if (step++ == 0) {
            typeKey(frmResult, Qt::Key_Escape);
            typeKey(frmResult, Qt::Key_Return);
        } else {
            openAfterKeys = frmResult->isVisible();
            frmResult->close();
        }
        return true;
    });
    frmResult->exec();
    QVERIFY(openAfterKeys);
}

// ---- Options dialog ---------------------------------------------------------

// Shows the options dialog, lets `edit` change it and press Confirm, and
// hands each chooser that Confirm shows to `inChooser` (which must end it).
// Returns the texts of the message boxes seen.
QStringList TestDialogs::confirmOptions(const std::function<void()> &edit,
                                        const std::function<void(TfrmDecision *)> &inChooser)
{
    bool edited = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal == frmOtSet && !edited) {
            edited = true;
            later([edit] {
                edit();
                QTest::mouseClick(child<QPushButton>(frmOtSet, "btnConfirm"), Qt::LeftButton);
            });
            return true;
        }
        if (auto *chooser = qobject_cast<TfrmDecision *>(modal)) {
            inChooser(chooser);
            return true;
        }
        return false;
    });
    frmOtSet->exec();
    if (!edited)
        qWarning("the options dialog was not shown");
    return catcher.messages;
}

void TestDialogs::confirmStoresWhatIsShown_data()
{
    QTest::addColumn<QString>("format"); // radio button to pick, or none
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("testText");
    QTest::addColumn<QString>("delayText");
    QTest::addColumn<QStringList>("stored"); // dataOT, speedOT, tmTest, tmDelay

    QTest::newRow("form selections, empty boxes keep stored times") << ""
                                                                    << ""
                                                                    << ""
                                                                    << "" << QStringList{"1", "1", "111", "222"};
    QTest::newRow("part with dot") << "rbPartNumWithDot"
                                   << ""
                                   << ""
                                   << "" << QStringList{"2", "1", "111", "222"};
    QTest::newRow("all with dot") << "rbAllNumWithDot"
                                  << ""
                                  << ""
                                  << "" << QStringList{"3", "1", "111", "222"};
    QTest::newRow("all with .5") << "rbAllNumWithDot5"
                                 << ""
                                 << ""
                                 << "" << QStringList{"4", "1", "111", "222"};
    QTest::newRow("part with .5") << "rbPartNumWithDot5"
                                  << ""
                                  << ""
                                  << "" << QStringList{"5", "1", "111", "222"};
    QTest::newRow("word speed") << ""
                                << "rbWordSpeed"
                                << ""
                                << "" << QStringList{"1", "2", "111", "222"};
    QTest::newRow("keystroke speed again") << "rbAllNumWithoutDot"
                                           << "rbClickSpeed"
                                           << ""
                                           << "" << QStringList{"1", "1", "111", "222"};
    QTest::newRow("times as typed") << ""
                                    << ""
                                    << "45"
                                    << "150" << QStringList{"1", "1", "45", "150"};
    QTest::newRow("leading blank kept") << ""
                                        << ""
                                        << ""
                                        << " 30" << QStringList{"1", "1", "111", " 30"};
    QTest::newRow("text that is no number kept") << ""
                                                 << ""
                                                 << "abc"
                                                 << "" << QStringList{"1", "1", "abc", "222"};
}

void TestDialogs::confirmStoresWhatIsShown()
{
    QFETCH(QString, format);
    QFETCH(QString, speed);
    QFETCH(QString, testText);
    QFETCH(QString, delayText);
    QFETCH(QStringList, stored);

    store("dataOT", "9");
    store("speedOT", "9");
    store("tmTest", "111");
    store("tmDelay", "222");
    int choosers = 0;
    const QStringList messages = confirmOptions(
        [&] {
            if (!format.isEmpty())
                child<QRadioButton>(frmOtSet, format.toLatin1().constData())->click();
            if (!speed.isEmpty())
                child<QRadioButton>(frmOtSet, speed.toLatin1().constData())->click();
            child<QLineEdit>(frmOtSet, "edtTimeTest")->setText(testText);
            child<QLineEdit>(frmOtSet, "edtTimeDelay")->setText(delayText);
        },
        [&](TfrmDecision *chooser) {
            ++choosers;
            chooser->close(); // left without a pick: mode 0 starts nothing
        });

    QCOMPARE(messages, QStringList());
    QCOMPARE(choosers, 1);
    QVERIFY(!frmOtSet->isVisible());
    QCOMPARE(::stored("dataOT"), stored[0]);
    QCOMPARE(::stored("speedOT"), stored[1]);
    QCOMPARE(::stored("tmTest"), stored[2]);
    QCOMPARE(::stored("tmDelay"), stored[3]);
    QVERIFY(!frmMain->Timer1.isActive());
}

void TestDialogs::confirmShowsAFreshChooserWithNoPick()
{
    frmMain->mode = 0;
    QList<bool> anyPicked;
    TfrmDecision *shown = nullptr;
    const QStringList messages = confirmOptions([] {},
                                                [&](TfrmDecision *chooser) {
                                                    shown = chooser;
                                                    anyPicked
                                                        << (child<QRadioButton>(chooser, "rbExercise")->isChecked()
                                                            || child<QRadioButton>(chooser, "rbTest")->isChecked()
                                                            || child<QRadioButton>(chooser, "rbExit")->isChecked());
                                                    QVERIFY(!frmOtSet->isVisible()); // hidden before the chooser shows
                                                    QCOMPARE(chooser->parent(), nullptr);
                                                    QCOMPARE(chooser->pos(), QPoint(299, 177));
                                                    chooser->close();
                                                });
    QCOMPARE(messages, QStringList());
    QCOMPARE(anyPicked, QList<bool>{false});
    QVERIFY(shown != frmDecision);
    QCOMPARE(liveWindows<TfrmDecision>(), QList<TfrmDecision *>{frmDecision}); // the temporary one is gone
}

void TestDialogs::closeBoxStoresNothing()
{
    int step = 0;
    bool chooserShown = false;
    bool openAfterKeys = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (qobject_cast<TfrmDecision *>(modal)) {
            chooserShown = true;
            modal->close();
            return true;
        }
        if (modal != frmOtSet)
            return false;
        if (step++ == 0) {
            child<QRadioButton>(frmOtSet, "rbWordSpeed")->click();
            child<QLineEdit>(frmOtSet, "edtTimeTest")->setText("30");
            child<QLineEdit>(frmOtSet, "edtTimeTest")->setFocus();
            typeKey(frmOtSet, Qt::Key_Escape); // does nothing
            typeKey(frmOtSet, Qt::Key_Return); // no default button: nothing in a box
        } else {
            openAfterKeys = frmOtSet->isVisible();
            frmOtSet->close();
        }
        return true;
    });
    frmOtSet->exec();
    QVERIFY(openAfterKeys);
    QVERIFY(!chooserShown);
    QVERIFY(!QFile::exists(optionsFilePath()));
    // The unconfirmed choice stays visible until a drill start reloads the options.
    QVERIFY(child<QRadioButton>(frmOtSet, "rbWordSpeed")->isChecked());
    QCOMPARE(child<QLineEdit>(frmOtSet, "edtTimeTest")->text(), QString("30"));
}

void TestDialogs::refusedWriteKeepsDialogOpen()
{
    // A configuration folder that is a plain file: the options cannot be stored.
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    const QString blocker = QString::fromLocal8Bit(home) + "/not-a-folder";
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());

    int step = 0;
    bool openAfterError = false;
    bool choosers = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (qobject_cast<TfrmDecision *>(modal)) {
            choosers = true;
            modal->close();
            return true;
        }
        if (modal != frmOtSet)
            return false;
        if (step++ == 0) {
            later([] { QTest::mouseClick(child<QPushButton>(frmOtSet, "btnConfirm"), Qt::LeftButton); });
        } else {
            openAfterError = frmOtSet->isVisible();
            frmOtSet->close();
        }
        return true;
    });
    frmOtSet->exec();
    qputenv("XDG_CONFIG_HOME", home);

    QVERIFY(openAfterError);
    QVERIFY(!choosers);
    QCOMPARE(catcher.messages.size(), 1);
    QVERIFY2(catcher.messages[0].contains("not-a-folder"), qPrintable(catcher.messages[0]));
}

// Confirm stores a test length that is no number and picks a test: loading the
// options fails. The error is shown, and yet the dialog's showing ends and the
// temporary chooser goes.
void TestDialogs::failedDrillStartStillEndsTheShowing()
{
    frmMain->LoadSettings(); // a first use stores the defaults
    bool picked = false;
    const QStringList messages = confirmOptions([] { child<QLineEdit>(frmOtSet, "edtTimeTest")->setText("abc"); },
                                                [&](TfrmDecision *chooser) {
                                                    picked = true;
                                                    clickChoice(child<QRadioButton>(chooser, "rbTest"));
                                                });
    QVERIFY(picked);
    QCOMPARE(messages.size(), 1); // the conversion error, shown by the guard
    QVERIFY2(messages[0].contains("abc"), qPrintable(messages[0]));
    QCOMPARE(frmMain->mode, 2);
    QVERIFY(!frmOtSet->isVisible());
    QVERIFY(!frmMain->Timer1.isActive());
    QCOMPARE(liveWindows<TfrmDecision>(), QList<TfrmDecision *>{frmDecision});
    QCOMPARE(stored("tmTest"), QString("abc"));
}

void TestDialogs::loadedOptionsAreShown()
{
    store("isFirstUse", "false");
    store("dataOT", "5");
    store("speedOT", "2");
    store("tmTest", "0090");
    store("tmDelay", "+40");
    frmMain->LoadSettings();
    QVERIFY(child<QRadioButton>(frmOtSet, "rbPartNumWithDot5")->isChecked());
    QVERIFY(!child<QRadioButton>(frmOtSet, "rbAllNumWithoutDot")->isChecked());
    QVERIFY(child<QRadioButton>(frmOtSet, "rbWordSpeed")->isChecked());
    QVERIFY(!child<QRadioButton>(frmOtSet, "rbClickSpeed")->isChecked());
    QCOMPARE(child<QLineEdit>(frmOtSet, "edtTimeTest")->text(), QString("0090"));
    QCOMPARE(child<QLineEdit>(frmOtSet, "edtTimeDelay")->text(), QString("+40"));

    // The two groups are separate: a format pick leaves the speed measure.
    child<QRadioButton>(frmOtSet, "rbAllNumWithDot")->click();
    QVERIFY(child<QRadioButton>(frmOtSet, "rbWordSpeed")->isChecked());
    QVERIFY(!child<QRadioButton>(frmOtSet, "rbPartNumWithDot5")->isChecked());
}

// ---- Mode chooser -----------------------------------------------------------

void TestDialogs::chooserPickSetsModeAndCloses_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<int>("mode");

    QTest::newRow("exercise clicked") << "rbExercise" << false << 1;
    QTest::newRow("test clicked") << "rbTest" << false << 2;
    QTest::newRow("space on the first button") << "rbTest" << true << 2;
}

void TestDialogs::chooserPickSetsModeAndCloses()
{
    QFETCH(QString, button);
    QFETCH(bool, byKeyboard);
    QFETCH(int, mode);

    frmMain->mode = 0;
    TfrmDecision chooser;
    bool openAfterEscape = false;
    int step = 0;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &chooser)
            return false;
        if (step++ == 0) {
            typeKey(&chooser, Qt::Key_Escape);
        } else {
            openAfterEscape = chooser.isVisible() && frmMain->mode == 0;
            if (byKeyboard)
                typeKey(&chooser, Qt::Key_Space);
            else
                clickChoice(child<QRadioButton>(&chooser, button.toLatin1().constData()));
        }
        return true;
    });
    chooser.exec();
    QVERIFY(openAfterEscape);
    QVERIFY(!chooser.isVisible());
    QCOMPARE(frmMain->mode, mode);
    QVERIFY(!Application::Terminated());
}

void TestDialogs::chooserLeftWithoutPickKeepsMode()
{
    frmMain->mode = 2;
    TfrmDecision chooser;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &chooser)
            return false;
        chooser.close(); // Alt+F4
        return true;
    });
    chooser.exec();
    QCOMPARE(frmMain->mode, 2);
    QVERIFY(!frmMain->Timer1.isActive());
}

void TestDialogs::linksOpenContactUrls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("url");

    const QString mail = QStringLiteral("Email: ") + QString::fromUtf8(MORAVEL_EMAIL);
    const QString web = QStringLiteral("网址: ") + QString::fromUtf8(MORAVEL_WEB);
    QTest::newRow("chooser mail") << "chooser"
                                  << "StaticText2" << mail << expectedMailUrl();
    QTest::newRow("chooser web") << "chooser"
                                 << "StaticText3" << web << expectedWebUrl();
    QTest::newRow("about mail") << "about"
                                << "StaticText2" << mail << expectedMailUrl();
    QTest::newRow("about web") << "about"
                               << "StaticText3" << web << expectedWebUrl();
}

void TestDialogs::linksOpenContactUrls()
{
    QFETCH(QString, window);
    QFETCH(QString, link);
    QFETCH(QString, caption);
    QFETCH(QByteArray, url);

    frmMain->mode = 1;
    TfrmDecision chooser;
    QWidget *top = window == "chooser" ? static_cast<QWidget *>(&chooser) : AboutBox;
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    auto *label = child<QLabel>(top, link.toLatin1().constData());
    QCOMPARE(label->text(), caption);
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(caption)); // never cut off

    UrlCatcher desktop;
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(desktop.urls, QList<QByteArray>{url});
    QVERIFY(top->isVisible());
    QCOMPARE(frmMain->mode, 1);
    top->hide();
}

void TestDialogs::handCursorOverLinks_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("otherControl"); // a control that leaves the cursor alone

    QTest::newRow("chooser") << "chooser"
                             << "Panel2"
                             << "rbTest";
    QTest::newRow("about") << "about"
                           << "Panel1"
                           << "ProgramIcon";
    QTest::newRow("about, outside the panel") << "about"
                                              << "Panel1"
                                              << "OKButton";
}

void TestDialogs::handCursorOverLinks()
{
    QFETCH(QString, window);
    QFETCH(QString, panel);
    QFETCH(QString, otherControl);

    TfrmDecision chooser;
    QWidget *top = window == "chooser" ? static_cast<QWidget *>(&chooser) : AboutBox;
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    // The shape of the application's override cursor; -1 for none.
    const auto cursorShape = [] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        return cursor ? int(cursor->shape()) : -1;
    };
    const int hand = Qt::PointingHandCursor;
    auto *surface = child<QWidget>(top, panel.toLatin1().constData());
    const QPoint bareSpot(surface->width() - 4, surface->height() / 2);
    QVERIFY(!surface->childAt(bareSpot));

    QTest::mouseMove(child<QWidget>(top, "StaticText2"));
    QCOMPARE(cursorShape(), hand);
    QTest::mouseMove(child<QWidget>(top, "StaticText3"), QPoint(5, 5));
    QTest::mouseMove(child<QWidget>(top, "StaticText3"));
    QTest::mouseMove(child<QWidget>(top, otherControl.toLatin1().constData()));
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

// ---- About box --------------------------------------------------------------

void TestDialogs::aboutTexts()
{
    QCOMPARE(AboutBox->windowTitle(), QString("关于"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText4")->text(), QString("软件名称：Moravel"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText5")->text(), QString("软件版本：1.3"));
    QCOMPARE(child<QLabel>(AboutBox, "StaticText1")->text(), "作者: " + QString::fromUtf8(MORAVEL_AUTHOR));
    AboutBox->show(); // the emblem is drawn when the box opens
    const QPixmap emblem = child<QLabel>(AboutBox, "ProgramIcon")->pixmap();
    AboutBox->hide();
    QCOMPARE(emblem.size(), QSize(61, 53));
    QVERIFY(child<QLabel>(AboutBox, "ProgramIcon")->hasScaledContents());
    // Drawn, not blank: the middle of the emblem differs from the box's colour.
    QVERIFY(emblem.toImage().pixelColor(30, 26) != QColor(238, 238, 238));
    for (const char *name : {"StaticText1", "StaticText2", "StaticText3", "StaticText4", "StaticText5"}) {
        auto *text = child<QLabel>(AboutBox, name);
        QVERIFY2(text->width() >= text->fontMetrics().horizontalAdvance(text->text()), name);
    }
}

void TestDialogs::aboutEnterClosesAndEscapeDoesNot()
{
    for (int showing = 1; showing <= 2; ++showing) {
        int step = 0;
        bool openAfterEscape = false;
        ModalCatcher catcher([&](QWidget *modal) {
            if (modal != AboutBox)
                return false;
            if (step++ == 0) {
                typeKey(AboutBox, Qt::Key_Escape);
            } else {
                openAfterEscape = AboutBox->isVisible();
                typeKey(AboutBox, Qt::Key_Return);
            }
            return true;
        });
        AboutBox->exec();
        QVERIFY(openAfterEscape);
        QVERIFY(!AboutBox->isVisible());
    }
}

void TestDialogs::aboutCentredOnFirstShowingOnly()
{
    QPoint firstCentre;
    const QPoint movedTo(40, 50);
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != AboutBox)
            return false;
        if (firstCentre.isNull()) {
            firstCentre = AboutBox->geometry().center();
            AboutBox->move(movedTo); // the user moves the box
        }
        AboutBox->close();
        return true;
    });
    AboutBox->exec();
    const QPoint screenCentre = AboutBox->screen()->geometry().center();
    QVERIFY2((firstCentre - screenCentre).manhattanLength() <= 2,
             qPrintable(QString("%1,%2").arg(firstCentre.x()).arg(firstCentre.y())));
    AboutBox->exec();
    QCOMPARE(AboutBox->pos(), movedTo);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
