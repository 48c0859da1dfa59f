#include "startup.h"

#include "decisionForm.h"
#include "mainForm.h"
#include "platform/application.h"

#include <QApplication>
#include <QIcon>

namespace {

// Set once the start-up has shown the chooser ahead of the main window.
bool chooserShownAtStartUp = false;

// The icon as rendered at build time at the sizes an X11 frame is given.
QIcon WindowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64, 128})
        icon.addFile(QStringLiteral(":/icons/moravel-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

void CreateForms()
{
    frmMain.get();
    frmDecision.get();
}

void ShowStartUp()
{
    chooserShownAtStartUp = true;
    frmDecision->exec();
    if (Application::Terminated())
        return;
    // Its pixels go before the main window's are made; should it be wanted
    // again, it is made anew.
    frmDecision.destroy();
    // Only windows with a frame show the icon, and the chooser has none.
    QApplication::setWindowIcon(WindowIcon());
    frmMain->show();
}

bool ChooserShownAtStartUp()
{
    return chooserShownAtStartUp;
}

void DestroyForms()
{
    frmDecision.destroy();
    frmMain.destroy(); // and the dialogs it owns
    chooserShownAtStartUp = false;
}
