// Entry point: seeds the generator, creates the six windows hidden, shows the
// main window from inside the event loop and runs the loop until the program
// is told to end.

#include "generator.h"
#include "mainForm.h"
#include "platform/application.h"
#include "platform/exception.h"

#include <QApplication>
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

} // namespace

int main(int argc, char *argv[])
{
    SeedRand(1);
    QApplication app(argc, argv);
    QTranslator qtTranslator;
    try {
        InstallQtTranslations(app, qtTranslator);
        // No display name: Qt would append it to every window title on X11.
        QApplication::setApplicationName(QStringLiteral("moravel"));
        QApplication::setDesktopFileName(QStringLiteral("org.example.Moravel"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/moravel.svg")));
        Application::InstallFontSubstitutes();

        CreateForms();
        // Shown from inside the loop, so that the start-up chooser's Exit can
        // end the loop as soon as it is chosen.
        QTimer::singleShot(0, frmMain, [] { frmMain->show(); });
        QApplication::exec();
        DestroyForms();
    } catch (const std::exception &error) {
        Application::ShowException(error);
    } catch (...) {
        Application::ShowException(Exception(std::string()));
    }
    return 0;
}
