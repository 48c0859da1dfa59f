// Whether an exe carries an icon of its own, asked the way Explorer asks:
// prints how many icons it has and the size of the first one's large form.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: exe_icon PROGRAM.exe\n");
        return 2;
    }
    const UINT count = ::ExtractIconExA(argv[1], -1, nullptr, nullptr, 0);
    HICON large = nullptr;
    if (count == 0 || ::ExtractIconExA(argv[1], 0, &large, nullptr, 1) != 1 || !large) {
        std::printf("%s: no icon\n", argv[1]);
        return 1;
    }
    ICONINFO info{};
    BITMAP bitmap{};
    const bool read = ::GetIconInfo(large, &info) && ::GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    std::printf("%s: %u icon(s), the first %ldx%ld\n", argv[1], count, read ? bitmap.bmWidth : 0L,
                read ? bitmap.bmHeight : 0L);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    ::DestroyIcon(large);
    return read ? 0 : 1;
}
