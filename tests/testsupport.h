#pragma once

// Shared by the test programs: a fresh options folder per test and a catcher
// for modal boxes that a handler opens (error boxes, messages, dialogs).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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

// Replaces the options file with the given value lines, in the notation of a
// registry export, e.g. {"\"tmTest\"=\"3\"", "\"isFirstUse\"=\"false\""}.
inline void writeOptions(const QStringList &valueLines)
{
    const QString path = optionsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n");
    for (const QString &line : valueLines)
        text += line + QLatin1Char('\n');
    file.write(text.toUtf8());
}

// The stored options as they would be after a first start, with some replaced:
// a null text removes the value, a text starting with "dword:" stores a number.
inline QStringList storedOptions(const QMap<QString, QString> &changes = {})
{
    QMap<QString, QString> values{{"dataOT", "1"},   {"speedOT", "1"},   {"isMaskNotNumKey", "true"},
                                  {"tmTest", "600"}, {"tmDelay", "100"}, {"isFirstUse", "false"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        values[it.key()] = it.value();
    QStringList lines;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().isNull())
            continue;
        if (it.value().startsWith(QLatin1String("dword:")))
            lines << QStringLiteral("\"%1\"=%2").arg(it.key(), it.value());
        else
            lines << QStringLiteral("\"%1\"=\"%2\"").arg(it.key(), it.value());
    }
    return lines;
}

inline QByteArray readOptionsFile()
{
    QFile file(optionsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
