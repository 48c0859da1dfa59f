#include "startup.h"

#include "application.h"
#include "decisionForm.h"
#include "mainForm.h"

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
    // The taskbar shows the chooser, the first window, with the icon too: the
    // sizes rendered at build time cost next to nothing to load.
    QApplication::setWindowIcon(WindowIcon());
    frmDecision->exec();
    if (Application::Terminated())
        return;
    // Its pixels go before the main window's are made; should it be wanted
    // again, it is made anew.
    frmDecision.destroy();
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
