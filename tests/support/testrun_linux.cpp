#include "testrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir *runFolder = nullptr;

void put(const char *name, const QString &value)
{
    qputenv(name, QFile::encodeName(value));
}

} // namespace

void TestRun::isolate(Platform platform)
{
    if (runFolder)
        return;
    // Removed with everything in it when the program ends.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/moravel-test-XXXXXX"));
    if (!folder.isValid())
        qFatal("cannot make a temporary folder for the test run: %s", qPrintable(folder.errorString()));
    runFolder = &folder;

    // A home of its own: the options file, and whatever Qt, fontconfig or an
    // input method would keep there, stay in it.
    const QString home = folder.filePath(QStringLiteral("home"));
    for (const char *sub : {".config", ".cache", ".local/share", ".local/state"})
        if (!QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub)))
            qFatal("cannot make %s/%s", qPrintable(home), sub);
    put("HOME", home);
    put("XDG_CONFIG_HOME", configHome());
    put("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    put("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    put("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
    // Where Qt would otherwise make a runtime folder of its own in /tmp.
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qFatal("cannot make %s", qPrintable(runtime));
    put("XDG_RUNTIME_DIR", runtime);

    // The look and language the tests were written for, not the desktop's.
    if (platform == Platform::Offscreen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    for (const char *name : {"LANGUAGE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_FONT_DPI", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_IM_MODULE"})
        qunsetenv(name);
}

QString TestRun::configHome()
{
    if (!runFolder)
        qFatal("the test run is not isolated: derive the test class from TestCase (or call TestRun::isolate() first)");
    return runFolder->filePath(QStringLiteral("home/.config"));
}
