#pragma once

// Shared by the tests of the windows, on top of the options-file helpers of
// coresupport.h: finding a window's controls (the main window's drill boxes
// among them) and live windows, acting as the
// user does (keys through the window, clicks on a choice), catching the modal
// boxes a handler opens, and running the program's own loop with a bound.

#include "coresupport.h"
#include "decisionForm.h"
#include "mainForm.h"
#include "numlockhint.h"
#include "startup.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QRadioButton>
#include <QRawFont>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

// A window's control by its designed name; a missing one ends the test program.
template <typename T> T *child(const QWidget *window, const QString &name)
{
    auto *widget = window->findChild<T *>(name);
    if (!widget)
        qFatal("no %s in %s", qPrintable(name), qPrintable(window->objectName()));
    return widget;
}

// The main window's drill controls: a target ("edtRONum1") or entry
// ("edtNum1") box, the error flag, and the texts of the five targets.
inline QLineEdit *box(const QString &name)
{
    return child<QLineEdit>(frmMain, name);
}

inline QLabel *flag()
{
    return child<QLabel>(frmMain, QStringLiteral("stFlagError"));
}

inline QStringList targets()
{
    QStringList texts;
    for (int n = 1; n <= 5; ++n)
        texts << box(QStringLiteral("edtRONum%1").arg(n))->text();
    return texts;
}

// A face the program carries in its resources (":/fonts/clerical.ttf", ...);
// an invalid font if it is not there.
inline QRawFont carriedFace(const QString &path)
{
    QFile file(path);
    QRawFont face;
    if (file.open(QIODevice::ReadOnly))
        face.loadFromData(file.readAll(), 12, QFont::PreferDefaultHinting);
    return face;
}

// The characters of a text that a face lacks, each once.
inline QString lackingCharacters(const QRawFont &face, const QString &text)
{
    QString absent;
    for (char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (c >= 0x20 && !face.supportsCharacter(c) && !absent.contains(character))
            absent += character;
    }
    return absent;
}

// The live windows of one class, e.g. to see that a temporary one is gone.
template <typename Window> QList<Window *> liveWindows()
{
    QList<Window *> found;
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *window = qobject_cast<Window *>(widget))
            found << window;
    return found;
}

// Runs a step of the user's outside the catcher's own poll: a modal window
// that the step opens is then polled too.
inline void later(std::function<void()> step)
{
    QTimer::singleShot(0, qApp, std::move(step));
}

// A click on a radio button's circle (its middle may lie beyond its text).
inline void clickChoice(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Where keys typed by the user arrive: the window routes them to its focus.
inline void typeKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Watches for modal windows while a handler runs its own loop, and lets the
// test act on each one (read it, click in it, close it). Message boxes that
// are not handled are recorded and closed, so a stray box never hangs a test.
class ModalCatcher : public QObject
{
public:
    using Action = std::function<bool(QWidget *modal)>; // true: handled

    explicit ModalCatcher(Action action = {}) : m_action(std::move(action))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    QStringList messages; // texts of the message boxes seen, in order

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (m_action && m_action(modal))
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->text();
            box->done(QMessageBox::Ok);
        }
    }

    Action m_action;
    QTimer m_timer;
};

// Runs the application's own loop as the program does. A loop that has not
// ended after `limitMs` is ended with code -2, so a hang fails the test
// instead of stalling it.
inline int execWithLimit(int limitMs)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-2); });
    limit.start(limitMs);
    return QCoreApplication::exec();
}

// The NumLock hint as a person sees it: a visible top-level window of its text.
inline QLabel *shownHint()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(window);
        if (label && label->isVisible() && label->text() == NumLockHint::Text)
            return label;
    }
    return nullptr;
}

// Where a widget is on the screen, in the program's own pixels.
inline QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Shows the main window as the program does at start-up, closes its chooser
// without a choice (so no drill starts) and waits for the first activation,
// which has run once the status texts are refreshed.
inline void showMainWindowWithoutDrill()
{
    ModalCatcher catcher([](QWidget *modal) {
        if (modal != frmDecision)
            return false;
        frmDecision->reject();
        return true;
    });
    frmMain->show();
    frmMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frmMain));
    QTRY_COMPARE(child<QLabel>(frmMain, QStringLiteral("stCorrRate"))->text(), QStringLiteral("正确率:0%"));
}
