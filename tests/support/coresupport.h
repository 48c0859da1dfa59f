#pragma once

// Shared by every test program, the core library's included: a fresh options
// folder per test, and the options file read, written and stored into the way
// a person or the program would. Qt Core only, so that the tests of the core
// link the core alone. The window helpers are in testsupport.h.

#include "testrun.h"

#include "Korlib.h"
#include "exception.h"
#include "registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
// On Windows the options live in the registry of the (scratch) Wine prefix or
// Windows account the tests run in; coresupport_win.cpp reaches it and the
// other things that need the Windows API.
void removeOptionsKey();
void importOptions(const QByteArray &notation);
bool optionsKeyExists();
// Makes the options key impossible to create (its parent volatile: Windows
// keeps no lasting key under it), or lifts that again.
void blockOptionsKey(bool blocked);

// The processor time this process has used so far (std::clock measures wall
// time on Windows).
double processorTimeMs();

// While it lives, nothing can store the options; `where` is a text the
// failure's message names.
class BlockedOptionsStore
{
public:
    BlockedOptionsStore() { blockOptionsKey(true); }
    ~BlockedOptionsStore() { blockOptionsKey(false); }
    BlockedOptionsStore(const BlockedOptionsStore &) = delete;
    BlockedOptionsStore &operator=(const BlockedOptionsStore &) = delete;
    QString where() const { return QStringLiteral("Software\\Halvorn\\Moravel"); }
};

// The options key of this test run (in its own registry branch), removed.
// No folder: the empty text.
inline QString freshConfigHome()
{
    removeOptionsKey();
    return TestRun::configHome();
}

// Replaces the options key with exactly the values these bytes (the notation
// of a registry export) give it, with their types.
inline void putOptionsFile(const QByteArray &bytes)
{
    importOptions(bytes);
}

// Whether anything has made the options key.
inline bool optionsStored()
{
    return optionsKeyExists();
}
#else
// The folder that holds the options file of this test run, emptied, and
// named again by XDG_CONFIG_HOME (a test may have pointed it elsewhere).
inline QString freshConfigHome()
{
    const QString home = TestRun::configHome();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
    QDir(home).removeRecursively();
    if (!QDir().mkpath(home))
        qFatal("cannot make %s", qPrintable(home));
    return home;
}

inline QString optionsFilePath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + u'/' + QLatin1String(Settings::FilePath);
}

// Replaces the options file with exactly these bytes.
inline void putOptionsFile(const QByteArray &bytes)
{
    const QString path = optionsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray readOptionsFile()
{
    QFile file(optionsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether anything has made the options file.
inline bool optionsStored()
{
    return QFile::exists(optionsFilePath());
}

inline double processorTimeMs()
{
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

// While it lives, nothing can store the options: the configuration folder is a
// plain file. `where` is a text the failure's message names.
class BlockedOptionsStore
{
public:
    BlockedOptionsStore()
        : m_home(qgetenv("XDG_CONFIG_HOME")), m_blocker(QString::fromLocal8Bit(m_home) + "/not-a-folder")
    {
        QFile file(m_blocker);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(m_blocker));
        qputenv("XDG_CONFIG_HOME", m_blocker.toLocal8Bit());
    }
    ~BlockedOptionsStore() { qputenv("XDG_CONFIG_HOME", m_home); }
    BlockedOptionsStore(const BlockedOptionsStore &) = delete;
    BlockedOptionsStore &operator=(const BlockedOptionsStore &) = delete;
    QString where() const { return m_blocker; }

private:
    const QByteArray m_home;
    const QString m_blocker;
};
#endif

// How a registry export of the options key begins.
inline const QByteArray OptionsHead =
    QByteArray("Windows Registry Editor Version 5.00\n\n[") + Settings::KeyName + "]\n";

// Replaces the options file with the given value lines, in the notation of a
// registry export, e.g. {"\"tmTest\"=\"3\"", "\"isFirstUse\"=\"false\""}.
inline void writeOptions(const QStringList &valueLines)
{
    QString text = QString::fromLatin1(OptionsHead);
    for (const QString &line : valueLines)
        text += line + QLatin1Char('\n');
    putOptionsFile(text.toUtf8());
}

// The stored options as they would be after a first start, with some replaced:
// a null text removes the value, a text starting with "dword:" stores a number.
inline QStringList storedOptions(const QMap<QString, QString> &changes = {})
{
    QMap<QString, QString> values;
    for (const Settings::Default &value : Settings::Defaults)
        values[value.name] = value.text;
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

// The registry backend itself at the options key (or at `path`), made when
// missing where `canCreate`; `opened` tells whether the key opened.
inline std::unique_ptr<platform::Registry> openBackend(const char *path = Settings::KeyPath, bool canCreate = true,
                                                       bool *opened = nullptr)
{
    auto registry = platform::createRegistry();
    registry->setRootKey(platform::RootKey::CurrentUser);
    const bool ok = registry->openKey(path, canCreate);
    if (opened)
        *opened = ok;
    return registry;
}

inline QByteArray bytesOf(const std::vector<std::uint8_t> &data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
}

// A file's bytes; empty when it cannot be read.
inline QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a folder, hidden and special ones included.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The second writer the registry tests start (tests/regwriter.cpp), built
// beside them.
inline QString regwriterPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/regwriter");
}

// The stored text of an option as the program reads it, or nothing when it is
// not stored.
inline std::optional<QString> stored(const QString &name)
{
    TReg reg = OpenSettings();
    if (!reg.HasValue(name))
        return std::nullopt;
    return reg.ReadValue(name, 0);
}

// Stores an option as the program does.
inline void store(const QString &name, const QString &value)
{
    TReg reg = OpenSettings();
    reg.WriteValue(name, value);
}

// The message of the registry failure that `action` throws; empty when it
// throws none.
inline QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ERegistryException &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

#ifndef Q_OS_WIN
// An editor that saves the options file in place, as nano does: truncate,
// 30 ms, write `text`, a short pause, over and over until it is destroyed.
class InPlaceEditor
{
public:
    explicit InPlaceEditor(const QByteArray &text)
        : m_text(text), m_path(QFile::encodeName(optionsFilePath())), m_thread([this] { run(); })
    {}
    ~InPlaceEditor()
    {
        m_stop = true;
        m_thread.join();
    }
    InPlaceEditor(const InPlaceEditor &) = delete;
    InPlaceEditor &operator=(const InPlaceEditor &) = delete;

    int saves() const { return m_saves; }

private:
    void run()
    {
        while (!m_stop) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_TRUNC);
            if (fd < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            [[maybe_unused]] const ssize_t written = ::write(fd, m_text.constData(), std::size_t(m_text.size()));
            ::close(fd);
            ++m_saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(5, 40)));
        }
    }

    const QByteArray m_text;
    const QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saves{0};
    std::thread m_thread;
};
#endif
