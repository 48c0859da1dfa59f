#include "commandline.h"
#include "config.h"
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <windows.h>

#include <cstdlib>

QString CommandLine::OptionsLocation(Language language)
{
    const QString key = QLatin1String(Settings::KeyName);
    switch (language) {
    case Language::English:
        break;
    case Language::Simplified:
        return QStringLiteral("选项保存在注册表的 %1 下。").arg(key);
    case Language::Traditional:
        return QStringLiteral("選項儲存在登錄檔的 %1 下。").arg(key);
    }
    return QStringLiteral("The options are kept in the registry, under %1.").arg(key);
}

// Windows' own commands take "/?" for their help; Qt's parser knows "-?".
QStringList CommandLine::Arguments(const QStringList &arguments)
{
    QStringList read = arguments;
    for (qsizetype i = 1; i < read.size(); ++i) {
        if (read[i] == QLatin1String("/?"))
            read[i] = QStringLiteral("-?");
    }
    return read;
}

namespace {

bool usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A program with windows has no console of its own. Its answer goes where
// its output was sent (a file, a pipe), else to the console of the program
// that started it (cmd, PowerShell), else, started from the desktop, into a
// message box. (Qt's parser would choose the box whenever the output was
// sent elsewhere by a parent that is no Windows console program.)
void answer(const QString &text, bool isError)
{
    HANDLE out = ::GetStdHandle(isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    bool console = false;
    if (!usable(out) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        console = usable(out);
    } else if (usable(out)) {
        DWORD mode = 0;
        console = ::GetConsoleMode(out, &mode) != 0;
    }
    if (console) {
        DWORD written = 0;
        ::WriteConsoleW(out, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()), &written, nullptr);
    } else if (usable(out)) {
        // A file gets Windows' line ends (Notepad, type and more expect
        // them), in the system's code page.
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(u'\n', QStringLiteral("\r\n"));
        const QByteArray bytes = lines.toLocal8Bit();
        DWORD written = 0;
        ::WriteFile(out, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    } else {
        // Titled as the Start menu names the program (its file's name, in
        // the text, says how to call it).
        const QString title = QStringLiteral(MORAVEL_PRODUCT_NAME);
        ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()),
                      reinterpret_cast<const wchar_t *>(title.utf16()),
                      MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
    }
}

} // namespace

// The answers and exit codes of Qt's own parser.
void CommandLine::Process(QCommandLineParser &parser, const QCoreApplication &app)
{
    Q_UNUSED(app);
    if (!parser.parse(Arguments(QCoreApplication::arguments()))) {
        answer(QCoreApplication::applicationName() + QStringLiteral(": ") + parser.errorText() + u'\n', true);
        std::exit(EXIT_FAILURE);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        answer(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n', false);
        std::exit(EXIT_SUCCESS);
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        answer(parser.helpText(), false);
        std::exit(EXIT_SUCCESS);
    }
}
