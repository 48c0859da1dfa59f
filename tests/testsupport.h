#pragma once

// Shared by the test programs: a fresh options folder per test and a catcher
// for modal boxes that a handler opens (error boxes, messages, dialogs).

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <functional>

// The folder that holds the options file of this test run, emptied.
inline QString freshConfigHome()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty()) {
        home = QDir::tempPath() + "/moravel-test-config";
        qputenv("XDG_CONFIG_HOME", home.toUtf8());
    }
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    return home;
}

inline QString optionsFilePath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Halvorn/Moravel.reg";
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
