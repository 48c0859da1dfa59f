// "退出" in the chooser that the options dialog's Confirm shows: the options
// are already stored, the previous pick still runs once (with the new
// options), and then the program ends. It runs the program's own loop and
// asks the application to quit, so it has a test program of its own.

#include "testsupport.h"

#include "Korlib.h"
#include "application.h"
#include "clock.h"
#include "decisionForm.h"
#include "mainForm.h"
#include "otForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class TestExitOptions : public TestCase
{
    Q_OBJECT

private slots:
    void exitAfterConfirmRunsPreviousPickOnceAndEnds();
};

void TestExitOptions::exitAfterConfirmRunsPreviousPickOnceAndEnds()
{
    Application::InstallFontSubstitutes();
    freshConfigHome();
    Clock::freeze(100000);
    CreateForms();

    QStringList seen;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal == frmDecision && !seen.contains("start-up chooser")) {
            seen << "start-up chooser";
            later([] { clickChoice(child<QRadioButton>(frmDecision, "rbTest")); });
            return true;
        }
        if (modal == frmOtSet && !seen.contains("options")) {
            seen << "options";
            later([] {
                frmOtSet->findChild<QRadioButton *>("rbWordSpeed")->click();
                frmOtSet->findChild<QLineEdit *>("edtTimeTest")->setText("45");
                QTest::mouseClick(frmOtSet->findChild<QPushButton *>("btnConfirm"), Qt::LeftButton);
            });
            return true;
        }
        auto *chooser = qobject_cast<TfrmDecision *>(modal);
        if (chooser && chooser != frmDecision && !seen.contains("options chooser")) {
            seen << "options chooser";
            Clock::advance(5000);
            later([chooser] { clickChoice(child<QRadioButton>(chooser, "rbExit")); });
            return true;
        }
        return false;
    });
    // Once the start-up test runs, the user opens the options.
    QTimer watch;
    connect(&watch, &QTimer::timeout, qApp, [&] {
        if (!frmMain->Timer1.isActive())
            return;
        watch.stop();
        QTest::mouseClick(frmMain->findChild<QPushButton *>("bbtnOT"), Qt::LeftButton);
    });
    watch.start(5);

    QTimer::singleShot(0, frmMain, [] { frmMain->show(); });
    const int code = execWithLimit(20000);

    QCOMPARE(code, 0);
    QVERIFY(Application::Terminated());
    QCOMPARE(seen, QStringList({"start-up chooser", "options", "options chooser"}));
    QVERIFY(catcher.messages.isEmpty());
    // Stored before the chooser showed.
    QCOMPARE(stored("speedOT"), QString("2"));
    QCOMPARE(stored("tmTest"), QString("45"));
    // The previous pick, a test, started again after the Exit click (the
    // clock moved on when that chooser showed), with the new options.
    QCOMPARE(frmMain->mode, 2);
    QCOMPARE(frmMain->startTick, 105000u);
    QCOMPARE(frmMain->timeLimit, 45u);
    QCOMPARE(frmMain->speedKind, 2);
    QVERIFY(!frmOtSet->isVisible());
    DestroyForms();
    Clock::release();
}

QTEST_MAIN(TestExitOptions)
#include "tst_flows_exitoptions.moc"
