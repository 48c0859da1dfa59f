#include "commandline.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

QString CommandLine::OptionsLocation()
{
    return QStringLiteral("The options are kept in the registry, under "
                          "HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel.");
}

// A program without a console of its own (a GUI program) writes nowhere, so
// it borrows the console of the program that started it, if there is one:
// Qt's parser prints when the process has a console and shows a message box
// when it has none. Output already sent elsewhere (a file, a pipe) stays
// there.
void CommandLine::UseParentConsole()
{
    const auto sentElsewhere = [](DWORD which) {
        const HANDLE handle = ::GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    };
    const bool outSent = sentElsewhere(STD_OUTPUT_HANDLE), errorsSent = sentElsewhere(STD_ERROR_HANDLE);
    if (::GetConsoleWindow() || (outSent && errorsSent) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!outSent)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (!errorsSent)
        (void)std::freopen("CONOUT$", "w", stderr);
}
