#include "testrun.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>

#include <windows.h>

namespace {

// The run's own branch, which the process sees as HKEY_CURRENT_USER: the
// options key the tests read and write is a copy's, never the person's.
const std::wstring &scratchPath()
{
    static const std::wstring path = L"Software\\Moravel test runs\\" + std::to_wstring(::GetCurrentProcessId()) + L"-"
                                     + std::to_wstring(::GetTickCount64());
    return path;
}

void removeScratch()
{
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, scratchPath().c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, scratchPath().c_str());
    // The parent goes when no other run uses it (RegDeleteKey keeps a key
    // that has subkeys).
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Moravel test runs");
}

bool isolated = false;

} // namespace

void TestRun::isolate(Platform platform)
{
    if (isolated)
        return;
    isolated = true;
    HKEY scratch = nullptr;
    LSTATUS result = ::RegCreateKeyExW(HKEY_CURRENT_USER, scratchPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_ALL_ACCESS, nullptr, &scratch, nullptr);
    if (result != ERROR_SUCCESS)
        qFatal("cannot make the test run's registry branch: error %ld", long(result));
    result = ::RegOverridePredefKey(HKEY_CURRENT_USER, scratch);
    ::RegCloseKey(scratch);
    if (result != ERROR_SUCCESS)
        qFatal("cannot put the test run's registry branch in place of HKEY_CURRENT_USER: error %ld", long(result));
    std::atexit(removeScratch);

    if (platform == Platform::Offscreen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
                             "QT_STYLE_OVERRIDE"})
        qunsetenv(name);
}

QString TestRun::currentUserKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromStdWString(scratchPath());
}

QString TestRun::configHome()
{
    if (!isolated)
        qFatal("the test run is not isolated: derive the test class from TestCase (or call TestRun::isolate() first)");
    return QString();
}
