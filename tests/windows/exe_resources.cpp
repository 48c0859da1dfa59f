// What Windows reads from an exe besides its icon, asked the way Windows asks:
// the version information of Explorer's Properties (GetFileVersionInfo), and
// the manifest as the loader takes it (an activation context made from the
// exe's manifest resource, queried for the Windows versions it supports, its
// DPI awareness, and the common controls it brings in). Prints one line per
// finding, in UTF-8, for the test to compare.
#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t *text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

bool printVersionInformation(const wchar_t *exe)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(exe, &ignored);
    if (size == 0) {
        std::printf("version information: none\n");
        return false;
    }
    std::string block(size, '\0');
    if (!::GetFileVersionInfoW(exe, 0, size, block.data()))
        return false;
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed)
        std::printf("file version: %lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    struct Translation {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                          &length)
        || length < sizeof(Translation))
        return false;
    std::printf("language: %04x, code page %u\n", translations->language, translations->codePage);
    for (const wchar_t *name : {L"ProductName", L"FileDescription", L"CompanyName", L"ProductVersion",
                                L"FileVersion", L"OriginalFilename", L"LegalCopyright"}) {
        wchar_t path[128];
        ::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations->language, translations->codePage,
                   name);
        wchar_t *value = nullptr;
        if (::VerQueryValueW(block.data(), path, reinterpret_cast<void **>(&value), &length) && value)
            std::printf("%s: %s\n", utf8(name).c_str(), utf8(value).c_str());
        else
            std::printf("%s: missing\n", utf8(name).c_str());
    }
    return true;
}

void printSetting(HANDLE context, const wchar_t *space, const wchar_t *name)
{
    wchar_t value[128] = L"";
    SIZE_T written = 0;
    if (::QueryActCtxSettingsW(0, context, space, name, value, 128, &written))
        std::printf("%s: %s\n", utf8(name).c_str(), utf8(value).c_str());
    else
        std::printf("%s: not set\n", utf8(name).c_str());
}

bool printManifest(const wchar_t *exe)
{
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = exe;
    request.lpResourceName = MAKEINTRESOURCEW(1);
    const HANDLE context = ::CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE) {
        std::printf("manifest: none (error %lu)\n", ::GetLastError());
        return false;
    }
    // The supported Windows versions, by their identifiers.
    SIZE_T needed = 0;
    ::QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, nullptr, 0, &needed);
    std::string buffer(needed, '\0');
    if (needed >= sizeof(DWORD)
        && ::QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, buffer.data(), needed,
                          &needed)) {
        const auto *information = reinterpret_cast<const ACTIVATION_CONTEXT_COMPATIBILITY_INFORMATION *>(buffer.data());
        for (DWORD i = 0; i < information->ElementCount; ++i) {
            const COMPATIBILITY_CONTEXT_ELEMENT &element = information->Elements[i];
            if (element.Type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
                continue;
            wchar_t id[64];
            ::StringFromGUID2(element.Id, id, 64);
            std::printf("supported OS: %s\n", utf8(id).c_str());
        }
    }
    printSetting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware");
    printSetting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness");
    // The common controls the exe's windows get.
    ULONG_PTR cookie = 0;
    if (::ActivateActCtx(context, &cookie)) {
        const HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
        const auto version = controls ? reinterpret_cast<DLLGETVERSIONPROC>(::GetProcAddress(controls, "DllGetVersion"))
                                      : nullptr;
        DLLVERSIONINFO info{};
        info.cbSize = sizeof info;
        if (version && SUCCEEDED(version(&info)))
            std::printf("common controls: %lu.%lu\n", info.dwMajorVersion, info.dwMinorVersion);
        ::DeactivateActCtx(0, cookie);
    }
    ::ReleaseActCtx(context);
    return true;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: exe_resources PROGRAM.exe\n");
        return 2;
    }
    const bool version = printVersionInformation(argv[1]);
    const bool manifest = printManifest(argv[1]);
    return version && manifest ? 0 : 1;
}
