// Entry point: seeds the generator, answers --help and --version, creates the
// six windows hidden, shows the main window from inside the event loop and
// runs the loop until the program is told to end.

#include "config.h"
#include "generator.h"
#include "mainForm.h"
#include "platform/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace {

// Qt's own texts (the standard buttons of a message box) in the desktop's
// language; the program's texts are Chinese whatever the locale. Without a
// translation for the locale Qt keeps its English.
void InstallQtTranslations(QApplication &app, QTranslator &translator)
{
    if (translator.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

// --help and --version (and Qt's --help-all) print their text and end the
// program; an unknown option is reported and ends it too. Without arguments
// nothing happens here.
void readCommandLine(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(MORAVEL_DESCRIPTION
                                                    ".\n\n"
                                                    "The options are kept in ~/.config/Halvorn/Moravel.reg "
                                                    "($XDG_CONFIG_HOME/Halvorn/Moravel.reg); see moravel(1)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);
}

} // namespace

int main(int argc, char *argv[])
{
    SeedRand(1);
    QApplication app(argc, argv);
    // No display name: Qt would append it to every window title on X11.
    QApplication::setApplicationName(QStringLiteral("moravel"));
    QApplication::setApplicationVersion(QStringLiteral(MORAVEL_VERSION));
    readCommandLine(app);
    QTranslator qtTranslator;
    // A failure anywhere in start-up or the loop is shown, and the program ends.
    Application::Guard([&app, &qtTranslator] {
        InstallQtTranslations(app, qtTranslator);
        QApplication::setDesktopFileName(QStringLiteral("org.example.Moravel"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/moravel.svg")));
        Application::InstallFontSubstitutes();

        CreateForms();
        // Shown from inside the loop, so that the start-up chooser's Exit can
        // end the loop as soon as it is chosen.
        QTimer::singleShot(0, frmMain, [] { frmMain->show(); });
        QApplication::exec();
        DestroyForms();
    });
    return 0;
}
