// Helper of the installer's test under Wine: what an installed Moravel
// leaves where a person (and Windows) looks for it, asked through the same
// interfaces Explorer and Apps & features use. Prints UTF-8, one line per
// item, fields separated by tabs:
//
//   installed links            every shortcut in the Start menu's Programs
//                              folder: name, target, working folder, and how
//                              many icons the file its icon comes from holds
//   installed entries          every uninstall entry (the user's and the
//                              machine's) whose publisher is Halvorn: its
//                              name, version, sizes, and the product's icon
//                              as Windows Installer registered it (and how
//                              many icons that file holds)
//   installed install PACKAGE  installs PACKAGE with Windows Installer's
//                              basic interface, as msiexec /qb does; prints
//                              the title and texts of every message box it
//                              shows (each answered with OK), then the result
//
// Names with characters outside the system's code page never pass through
// the command line: the helper finds them itself.
#include <windows.h>

#include <msi.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void print(const std::wstring &line)
{
    const std::string text = utf8(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

UINT iconCount(const std::wstring &file)
{
    return file.empty() ? 0 : ::ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0);
}

// DisplayIcon reads "path" or "path,index".
std::wstring iconFile(std::wstring value)
{
    const auto comma = value.rfind(L',');
    if (comma != std::wstring::npos && value.find(L'\\', comma) == std::wstring::npos)
        value.erase(comma);
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
        value = value.substr(1, value.size() - 2);
    return value;
}

int links()
{
    wchar_t folder[MAX_PATH];
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return 1;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((std::wstring(folder) + L"\\*.lnk").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const std::wstring path = std::wstring(folder) + L"\\" + found.cFileName;
        IShellLinkW *link = nullptr;
        IPersistFile *file = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void **>(&link))))
            return 1;
        wchar_t target[MAX_PATH] = L"", workdir[MAX_PATH] = L"", icon[MAX_PATH] = L"";
        int iconIndex = 0;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) &&
            SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
            link->GetPath(target, MAX_PATH, nullptr, 0);
            link->GetWorkingDirectory(workdir, MAX_PATH);
            link->GetIconLocation(icon, MAX_PATH, &iconIndex);
        }
        // A shortcut without an icon of its own shows its target's.
        const std::wstring iconSource = icon[0] ? icon : target;
        print(std::wstring(L"link\tname=") + found.cFileName + L"\ttarget=" + target + L"\tworkdir=" + workdir +
              L"\ticons=" + std::to_wstring(iconCount(iconSource)));
        if (file)
            file->Release();
        link->Release();
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return 0;
}

std::wstring value(HKEY key, const wchar_t *name)
{
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return L"(none)";
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size);
    if (type == REG_DWORD)
        return std::to_wstring(*reinterpret_cast<const DWORD *>(data.data()));
    data.resize(std::wcslen(data.c_str()));
    return data;
}

int entries()
{
    const struct {
        HKEY root;
        const wchar_t *name;
    } hives[] = {{HKEY_CURRENT_USER, L"HKCU"}, {HKEY_LOCAL_MACHINE, L"HKLM"}};
    for (const auto &hive : hives) {
        HKEY uninstall;
        if (::RegOpenKeyExW(hive.root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                            KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS)
            continue;
        wchar_t sub[256];
        for (DWORD i = 0, length = 256; ::RegEnumKeyExW(uninstall, i, sub, &length, nullptr, nullptr, nullptr,
                                                        nullptr) == ERROR_SUCCESS;
             ++i, length = 256) {
            HKEY entry;
            if (::RegOpenKeyExW(uninstall, sub, 0, KEY_READ | KEY_WOW64_64KEY, &entry) != ERROR_SUCCESS)
                continue;
            if (value(entry, L"Publisher") == L"Halvorn") {
                // Apps & features shows an installed package's icon from
                // the product's registration, not from the entry.
                wchar_t icon[MAX_PATH] = L"";
                DWORD iconLength = MAX_PATH;
                if (::MsiGetProductInfoW(sub, L"ProductIcon", icon, &iconLength) != ERROR_SUCCESS)
                    icon[0] = L'\0';
                print(std::wstring(L"entry\tkey=") + hive.name + L"\\" + sub + L"\tname=" +
                      value(entry, L"DisplayName") + L"\tversion=" + value(entry, L"DisplayVersion") +
                      L"\tpublisher=" + value(entry, L"Publisher") + L"\ticon=" + icon + L"\ticons=" +
                      std::to_wstring(iconCount(iconFile(icon))) + L"\testimatedsize=" +
                      value(entry, L"EstimatedSize") + L"\tsize=" + value(entry, L"Size"));
            }
            ::RegCloseKey(entry);
        }
        ::RegCloseKey(uninstall);
    }
    return 0;
}

BOOL CALLBACK dialogText(HWND child, LPARAM line)
{
    wchar_t text[1024];
    if (::GetWindowTextW(child, text, 1024) > 0)
        *reinterpret_cast<std::wstring *>(line) += std::wstring(L"\t") + text;
    return TRUE;
}

// Prints and answers the message boxes of this process.
BOOL CALLBACK answer(HWND window, LPARAM)
{
    DWORD process = 0;
    wchar_t className[64];
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId() || !::IsWindowVisible(window) || !::GetClassNameW(window, className, 64) ||
        std::wcscmp(className, L"#32770") != 0)
        return TRUE;
    wchar_t title[256] = L"";
    ::GetWindowTextW(window, title, 256);
    std::wstring line = std::wstring(L"dialog\t") + title;
    ::EnumChildWindows(window, dialogText, reinterpret_cast<LPARAM>(&line));
    print(line);
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

struct Install {
    const wchar_t *package;
    UINT result;
};

DWORD WINAPI installing(LPVOID param)
{
    auto *install = static_cast<Install *>(param);
    install->result = ::MsiInstallProductW(install->package, L"");
    return 0;
}

int install(const wchar_t *package)
{
    ::MsiSetInternalUI(INSTALLUILEVEL_BASIC, nullptr);
    Install work{package, 0};
    const HANDLE thread = ::CreateThread(nullptr, 0, installing, &work, 0, nullptr);
    // Bounded: a box nobody can answer would otherwise hold the test.
    for (int i = 0; i < 1200 && ::WaitForSingleObject(thread, 100) == WAIT_TIMEOUT; ++i)
        ::EnumWindows(answer, 0);
    if (::WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
        print(L"result\ttimeout");
        ::ExitProcess(3);
    }
    ::CloseHandle(thread);
    print(L"result\t" + std::to_wstring(work.result));
    return work.result == ERROR_SUCCESS ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    ::CoInitialize(nullptr);
    if (argc == 2 && std::wcscmp(argv[1], L"links") == 0)
        return links();
    if (argc == 2 && std::wcscmp(argv[1], L"entries") == 0)
        return entries();
    if (argc == 3 && std::wcscmp(argv[1], L"install") == 0)
        return install(argv[2]);
    std::fprintf(stderr, "usage: installed links | entries | install PACKAGE\n");
    return 2;
}
