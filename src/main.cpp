// Entry point: seeds the generator, shows the start-up chooser and then the
// main window from inside the event loop (the other windows are made when
// first used), and runs the loop until the program is told to end.

#include "generator.h"
#include "mainForm.h"
#include "platform/application.h"
#include "platform/exception.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    SeedRand(1);
    QApplication app(argc, argv);
    try {
        // No display name: Qt would append it to every window title on X11.
        QApplication::setApplicationName(QStringLiteral("moravel"));
        QApplication::setDesktopFileName(QStringLiteral("org.example.Moravel"));
        Application::InstallFontSubstitutes();

        // Shown from inside the loop, so that the start-up chooser's Exit can
        // end the loop as soon as it is chosen. A failure to start ends the
        // program, as one before the loop would.
        QTimer::singleShot(0, qApp, [] {
            try {
                ShowStartUp();
            } catch (const std::exception &error) {
                Application::ShowException(error);
                Application::Terminate();
            } catch (...) {
                Application::ShowException(Exception(std::string()));
                Application::Terminate();
            }
        });
        QApplication::exec();
        DestroyForms();
    } catch (const std::exception &error) {
        Application::ShowException(error);
    } catch (...) {
        Application::ShowException(Exception(std::string()));
    }
    return 0;
}
