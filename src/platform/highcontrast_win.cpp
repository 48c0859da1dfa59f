#include "highcontrast.h"

#include <windows.h>

#include <cwchar>

namespace {

// Wine (8.0) answers SPI_GETHIGHCONTRAST with "off" whatever the account
// says, and the Windows tests run under Wine: there the setting is read
// where Windows keeps it, a text of flags whose lowest bit is "on".
bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

bool storedSetting()
{
    wchar_t flags[32] = L"";
    DWORD size = sizeof flags;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility\\HighContrast", L"Flags", RRF_RT_REG_SZ,
                       nullptr, flags, &size)
        != ERROR_SUCCESS)
        return false;
    return (std::wcstoul(flags, nullptr, 10) & HCF_HIGHCONTRASTON) != 0;
}

} // namespace

bool HighContrast::On()
{
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    if (::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0)
        && (setting.dwFlags & HCF_HIGHCONTRASTON) != 0)
        return true;
    return underWine() && storedSetting();
}
