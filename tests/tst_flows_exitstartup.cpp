// "退出" in the start-up chooser ends the program: the event loop returns,
// no drill starts and nothing is written. It runs the program's own loop and
// asks the application to quit, so it has a test program of its own.

#include "testsupport.h"

#include "application.h"
#include "decisionForm.h"
#include "mainForm.h"
#include "timeForm.h"

#include <QRadioButton>
#include <QtTest>

class TestExitStartup : public TestCase
{
    Q_OBJECT

private slots:
    void exitInStartUpChooserEndsTheProgram();
};

void TestExitStartup::exitInStartUpChooserEndsTheProgram()
{
    Application::InstallFontSubstitutes();
    freshConfigHome();
    CreateForms();

    bool picked = false;
    bool timeDialogShown = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal == frmDecision && !picked) {
            picked = true;
            QTimer::singleShot(0, qApp, [] {
                auto *exit = frmDecision->findChild<QRadioButton *>("rbExit");
                QTest::mouseClick(exit, Qt::LeftButton, {}, QPoint(6, exit->height() / 2));
            });
            return true;
        }
        if (modal == frmTime) {
            timeDialogShown = true;
            frmTime->close();
            return true;
        }
        return false;
    });
    // As the program starts: the main window is shown from inside the loop.
    QTimer::singleShot(0, frmMain, [] { frmMain->show(); });
    const int code = execWithLimit(20000);

    QVERIFY(picked);
    QCOMPARE(code, 0);
    QVERIFY(Application::Terminated());
    QVERIFY(!frmDecision->isVisible());
    QCOMPARE(frmMain->mode, 0);
    QVERIFY(!frmMain->Timer1.isActive());
    QVERIFY(!timeDialogShown);
    QVERIFY(!optionsStored());
    QVERIFY(catcher.messages.isEmpty());
    DestroyForms();
}

QTEST_MAIN(TestExitStartup)
#include "tst_flows_exitstartup.moc"
