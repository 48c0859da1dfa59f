#pragma once

// Shared by every test program, the core library's included: a fresh options
// folder per test, and the options file read, written and stored into the way
// a person or the program would. Qt Core only, so that the tests of the core
// link the core alone. The window helpers are in testsupport.h.

#include "Korlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#ifdef Q_OS_WIN
// On Windows the options live in the registry of the (scratch) Wine prefix or
// Windows account the tests run in; optionsstore_win.cpp reaches it.
void removeOptionsKey();
void importOptions(const QByteArray &notation);
bool optionsKeyExists();

// The options key of this test run, removed. No folder: the empty text.
inline QString freshConfigHome()
{
    removeOptionsKey();
    return QString();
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
#endif

// Replaces the options file with the given value lines, in the notation of a
// registry export, e.g. {"\"tmTest\"=\"3\"", "\"isFirstUse\"=\"false\""}.
inline void writeOptions(const QStringList &valueLines)
{
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n");
    for (const QString &line : valueLines)
        text += line + QLatin1Char('\n');
    putOptionsFile(text.toUtf8());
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
