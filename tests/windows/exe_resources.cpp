// What Windows reads from an exe besides its icon, asked the way Windows asks:
// the version information of Explorer's Properties (GetFileVersionInfo), and
// the manifest as the loader takes it (an activation context made from the
// exe's manifest resource, queried for the Windows versions it supports, its
// DPI awareness, and the common controls it brings in). Prints one line per
// finding, in UTF-8, for the test to compare.
#include <windows.h>

#include <cstdio>
#include <cstring>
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
    if (needed < sizeof(DWORD))
        std::printf("supported OS: not told (error %lu)\n", ::GetLastError());
    std::string buffer(needed, '\0');
    if (needed >= sizeof(DWORD)
        && ::QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, buffer.data(), needed,
                          &needed)) {
        // Newer Windows (and Wine) give each element a 64-bit MaxVersionTested,
        // which MinGW's headers lack: the element size is read from the size.
        DWORD count = 0;
        std::memcpy(&count, buffer.data(), sizeof count);
        const bool withMaxVersion = count > 0 && needed >= 8 + 32 * SIZE_T(count);
        const SIZE_T first = withMaxVersion ? 8 : 4;
        const SIZE_T stride = withMaxVersion ? 32 : 20;
        if (count == 0)
            std::printf("supported OS: none\n");
        for (DWORD i = 0; i < count && first + stride * (i + 1) <= needed; ++i) {
            GUID id;
            DWORD type = 0;
            std::memcpy(&id, buffer.data() + first + stride * i, sizeof id);
            std::memcpy(&type, buffer.data() + first + stride * i + sizeof id, sizeof type);
            if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
                continue;
            wchar_t text[64];
            ::StringFromGUID2(id, text, 64);
            std::printf("supported OS: %s\n", utf8(text).c_str());
        }
    }
    printSetting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware");
    printSetting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness");
    // The common controls the exe's windows get: the side-by-side assembly
    // that comctl32.dll is loaded from inside the context. (Wine's copy of
    // version 6 reports 5.81 to DllGetVersion; its folder names it.)
    ULONG_PTR cookie = 0;
    if (::ActivateActCtx(context, &cookie)) {
        const HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
        wchar_t path[MAX_PATH] = L"";
        if (controls)
            ::GetModuleFileNameW(controls, path, MAX_PATH);
        const std::wstring file(path);
        const bool sideBySide = file.find(L"microsoft.windows.common-controls_") != std::wstring::npos;
        const std::size_t version = file.find(L"_6595b64144ccf1df_");
        std::printf("common controls: %s\n",
                    sideBySide && version != std::wstring::npos
                        ? utf8(file.substr(version + 18, file.find(L'_', version + 18) - version - 18).c_str()).c_str()
                        : "the system's own");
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
