// Entry point: seeds the generator, answers --help and --version, shows the
// start-up chooser and then the main window from inside the event loop (the
// other windows are made when first used), and runs the loop until the
// program is told to end.

#include "application.h"
#include "commandline.h"
#include "config.h"
#include "generator.h"
#include "highcontrast.h"
#include "look.h"
#include "mainForm.h"
#include "startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QTimer>

namespace {

void nameProgram()
{
    // No display name: Qt would append it to every window title on X11.
    QCoreApplication::setApplicationName(QStringLiteral("moravel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORAVEL_VERSION));
}

// --help and --version (and -h, -v, and on Windows -? and /?) answer in a terminal without a display, as command-line
// tools do; they print their text and end the program. Anything else on the
// command line is left for the full parse, once Qt has taken its own options.
void answerHelpOrVersion(int argc, char *argv[])
{
    if (argc < 2)
        return;
    QCoreApplication app(argc, argv);
    nameProgram();
    QCommandLineParser parser;
    CommandLine::Describe(parser);
    const QStringList asked = CommandLine::Arguments(app.arguments());
    if (!parser.parse(asked))
        return;
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version")))
        CommandLine::Process(parser, app);
}

// An unknown option is reported and ends the program. Without arguments
// nothing happens here.
void readCommandLine(const QApplication &app)
{
    QCommandLineParser parser;
    CommandLine::Describe(parser);
    CommandLine::Process(parser, app);
}

} // namespace

int main(int argc, char *argv[])
{
    SeedRand(1);
    answerHelpOrVersion(argc, argv);
    QApplication app(argc, argv);
    // The interface is Chinese whatever the desktop's language: no window is
    // mirrored, not even where Qt's own texts are in a right-to-left one.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    nameProgram();
    readCommandLine(app);
    // A failure anywhere in start-up or the loop is shown, and the program ends.
    Application::Guard([] {
        Application::InstallQtTranslations(QLocale::system());
        QApplication::setDesktopFileName(QStringLiteral(MORAVEL_APP_ID));
        Application::InstallFontSubstitutes();
        Look::UseSystemColours(HighContrast::On());
        Application::MakeControlsReadable();

        // Shown from inside the loop, so that the start-up chooser's Exit can
        // end the loop as soon as it is chosen. A failure to start ends the
        // program, as one before the loop would.
        QTimer::singleShot(0, qApp, [] {
            bool started = false;
            Application::Guard([&started] {
                ShowStartUp();
                started = true;
            });
            if (!started)
                Application::Terminate();
        });
        QApplication::exec();
        DestroyForms();
    });
    return 0;
}
