// Entry point: seeds the generator, creates the six windows hidden, shows the
// main window from inside the event loop and runs the loop until the program
// is told to end.

#include "generator.h"
#include "mainForm.h"
#include "platform/application.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    SeedRand(1);
    QApplication app(argc, argv);
    // A failure anywhere in start-up or the loop is shown, and the program ends.
    Application::Guard([] {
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
    });
    return 0;
}
