// The secondary windows in the program's own flows, end to end: the start-up
// chooser leading to an exercise or a test, a drill that runs out into the
// result window, the options dialog starting the drill picked after Confirm,
// a drill ending while the time dialog is up, and the About box.

#include "testsupport.h"

#include "About.h"
#include "Korlib.h"
#include "application.h"
#include "clock.h"
#include "decisionForm.h"
#include "generator.h"
#include "mainForm.h"
#include "otForm.h"
#include "resultForm.h"
#include "timeForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Call this after init has set up the fresh configuration and before startUp, so that the drill
// started there finds the length.
void storeOptions(const QString &testLength)
{
    writeOptions(storedOptions({{"tmTest", testLength}}));
}

// The click is delivered synchronously. If the button's handler opens a modal window, this returns
// only after that window has closed, so whatever is to happen inside it must be arranged
// beforehand.
void clickButton(QWidget *window, const char *name)
{
    QTest::mouseClick(child<QPushButton>(window, name), Qt::LeftButton);
}

// Sets the text of the combo box directly, so the length need not be one of its list entries.
void confirmLength(const QString &text)
{
    child<QComboBox>(frmTime, "cbxTime")->setEditText(text);
    clickButton(frmTime, "btnConfirm");
}

// The order is speed, correct rate, time and rating; tests rely on it, for instance by taking
// index 2 for the time.
QStringList resultLines()
{
    QStringList lines;
    for (const char *name : {"stSpeed", "stCorrRate", "stTime", "stOption"})
        lines << child<QLabel>(frmResult, name)->text();
    return lines;
}

} // namespace

// Drives the real windows through whole flows. A modal window keeps its opener waiting in a nested
// event loop, so a test cannot simply act after opening one: it installs a ModalCatcher whose
// action is handed the modal window, and returns true for a window it deals with. Input for that
// window is mostly put off with later(), so the action can return first. Each test begins in
// startUp and then checks the state of the main window, the stored options and what the catchers
// noted down.
class TestFlows : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpWithExercise();
    void startUpWithTest();
    void startUpChooserClosedWithoutPick();
    void drillThatRunsOutShowsResult_data();
    void drillThatRunsOutShowsResult();
    void optionsConfirmStartsPickedDrill_data();
    void optionsConfirmStartsPickedDrill();
    void drillEndsWhileTimeDialogIsUp();
    void aboutOpensAndClosesWithEnter();

private:
    // Shows the main window; the start-up chooser is handed to `inChooser`.
    void startUp(const std::function<void(TfrmDecision *)> &inChooser, ModalCatcher::Action others = {});
};

void TestFlows::initTestCase()
{
    Application::InstallFontSubstitutes();
}

// Runs before each test and each data row. The configuration is fresh and the clock stands still
// before the forms are created; the base of 100000 is what the start ticks expected below are
// counted from.
void TestFlows::init()
{
    freshConfigHome();
    Clock::freeze(100000);
    SeedRand(1);
    CreateForms();
}

// The forms go first, while the clock is still frozen, and the clock is released for the next row
// afterwards.
void TestFlows::cleanup()
{
    DestroyForms();
    Clock::release();
}

// `others` gets the modal windows that are not the first showing of the start-up chooser, such as
// the time dialog that follows a pick. The catcher lives only as long as this call, so later
// windows need a catcher of the test's own.
void TestFlows::startUp(const std::function<void(TfrmDecision *)> &inChooser, ModalCatcher::Action others)
{
    bool chooserSeen = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal == frmDecision && !chooserSeen) {
            // Set before the click is scheduled, so that being asked again about the same chooser
            // does not schedule a second pick.
            chooserSeen = true;
            later([&] { inChooser(frmDecision); });
            return true;
        }
        // An empty `others` counts as false, so calling startUp with one argument leaves other
        // windows unhandled.
        return others && others(modal);
    });
    frmMain->show(); // returns once the start-up chooser has closed
    QVERIFY(chooserSeen);
    // The first activation follows: it acts on the pick and refreshes the
    // status texts (the rate loses the blank of its design caption).
    QTRY_COMPARE(child<QLabel>(frmMain, "stCorrRate")->text(), QStringLiteral("正确率:0%"));
    QVERIFY(!child<QLabel>(frmMain, "stFlagError")->isVisible());
    QVERIFY(catcher.messages.isEmpty());
}

void TestFlows::startUpWithExercise()
{
    QStringList seen;
    bool mainShownFirst = false;
    startUp(
        [&](TfrmDecision *chooser) {
            seen << "chooser";
            clickChoice(child<QRadioButton>(chooser, "rbExercise"));
        },
        [&](QWidget *modal) {
            // The name noted in `seen` also serves as the guard against confirming the dialog
            // twice.
            if (modal != frmTime || seen.contains("time"))
                return false;
            seen << "time";
            // Has to be noted here, while the dialog is up: it proves that the main window was on
            // screen and the chooser gone before the length was asked for.
            mainShownFirst = frmMain->isVisible() && !frmDecision->isVisible();
            later([] { confirmLength("45"); });
            return true;
        });
    // The pick is acted on from the event loop, so the running timer is waited for and not just
    // checked once.
    QTRY_VERIFY(frmMain->Timer1.isActive());
    QCOMPARE(seen, QStringList({"chooser", "time"}));
    QVERIFY(mainShownFirst);
    QCOMPARE(frmMain->mode, 1);
    QCOMPARE(frmMain->timeLimit, 45u);
    QVERIFY(!child<QLineEdit>(frmMain, "edtRONum1")->text().isEmpty());
}

void TestFlows::startUpWithTest()
{
    bool timeDialogShown = false;
    startUp([](TfrmDecision *chooser) { clickChoice(child<QRadioButton>(chooser, "rbTest")); },
            [&](QWidget *modal) {
                if (modal != frmTime)
                    return false;
                // This dialog is not expected for a test. If it did appear, closing it lets the
                // flow end, so the check below reports it instead of the test hanging.
                timeDialogShown = true;
                frmTime->close();
                return true;
            });
    QTRY_VERIFY(frmMain->Timer1.isActive());
    QVERIFY(!timeDialogShown);
    QCOMPARE(frmMain->mode, 2);
    QCOMPARE(frmMain->timeLimit, 600u); // the default test length, stored on the first use
    QCOMPARE(stored("tmTest"), QString("600"));
}

void TestFlows::startUpChooserClosedWithoutPick()
{
    startUp([](TfrmDecision *chooser) { chooser->close(); }); // Alt+F4
    QVERIFY(frmMain->isVisible());
    // Mode 0 means that nothing was picked; an exercise sets 1 and a test sets 2.
    QCOMPARE(frmMain->mode, 0);
    QVERIFY(!frmMain->Timer1.isActive());
    QVERIFY(!optionsStored()); // no drill start, nothing loaded or written
}

void TestFlows::drillThatRunsOutShowsResult_data()
{
    QTest::addColumn<QString>("choice");

    QTest::newRow("test of the stored length") << "rbTest";
    QTest::newRow("exercise of the chosen length") << "rbExercise";
}

void TestFlows::drillThatRunsOutShowsResult()
{
    QFETCH(QString, choice);

    storeOptions("60");
    QStringList lines;
    QString title;
    int results = 0;
    // Installed before startUp and alive until the end, because the result window opens long after
    // startUp's own catcher has gone. It returns false for the chooser and the time dialog, which
    // are startUp's to handle.
    ModalCatcher resultWatch([&](QWidget *modal) {
        if (modal != frmResult)
            return false;
        ++results;
        // Texts and title are copied before the window is closed, while they are what the user
        // would see.
        lines = resultLines();
        title = frmResult->windowTitle();
        frmResult->close();
        return true;
    });
    startUp([&](TfrmDecision *chooser) { clickChoice(child<QRadioButton>(chooser, choice)); },
            [&](QWidget *modal) {
                if (modal != frmTime)
                    return false;
                later([] { confirmLength("60"); });
                return true;
            });
    QTRY_VERIFY(frmMain->Timer1.isActive());
    QCOMPARE(frmMain->timeLimit, 60u);

    // Two entries typed right: each counts one key per character after the
    // first, and the Enter.
    int keys = 0;
    for (int box = 1; box <= 2; ++box) {
        // The target is read from the read-only box and typed into the entry box of the same
        // number, so the test does not depend on which numbers were drawn.
        const QString target = child<QLineEdit>(frmMain, QString("edtRONum%1").arg(box))->text();
        auto *entry = child<QLineEdit>(frmMain, QString("edtNum%1").arg(box));
        QTest::keyClicks(entry, target);
        QTest::keyClick(entry, Qt::Key_Return);
        keys += target.size();
    }
    QCOMPARE(frmMain->hitCount, double(keys));

    // Moving the frozen clock ends nothing by itself. The main window's timer has to tick and read
    // it, which happens while the next line runs the event loop.
    Clock::advance(60000);
    QTRY_COMPARE(results, 1);
    QVERIFY(!frmMain->Timer1.isActive());
    QCOMPARE(title, QString("测试结果"));
    // In exactly 60 seconds the speed per minute equals the number of keys. Two targets have at
    // most 4 characters each, as in 99.9, so at most 8 keys count, far below the 90 needed for a
    // better rating.
    QCOMPARE(lines,
             QStringList({QString("速度: %1/分").arg(keys), "正确率: 100%", "时间: 60秒", "击键速度太慢了,赶快练吧!"}));
}

void TestFlows::optionsConfirmStartsPickedDrill_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<uint>("timeLimit");

    QTest::newRow("test with the confirmed length") << "rbTest" << 45u;
    QTest::newRow("exercise asks for its length") << "rbExercise" << 30u;
}

void TestFlows::optionsConfirmStartsPickedDrill()
{
    QFETCH(QString, choice);
    QFETCH(uint, timeLimit);

    startUp([](TfrmDecision *chooser) { clickChoice(child<QRadioButton>(chooser, "rbTest")); });
    QTRY_VERIFY(frmMain->Timer1.isActive());
    // Moves the clock away from the first drill's start tick, so that a restart can be told from
    // the old drill going on: 103000 against 100000.
    Clock::advance(3000);

    bool edited = false;
    TfrmDecision *shown = nullptr;
    bool noPickShown = false;
    bool lengthAsked = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal == frmOtSet && !edited) {
            edited = true;
            later([] {
                child<QRadioButton>(frmOtSet, "rbAllNumWithDot5")->click();
                child<QRadioButton>(frmOtSet, "rbWordSpeed")->click();
                child<QLineEdit>(frmOtSet, "edtTimeTest")->setText("45");
                child<QLineEdit>(frmOtSet, "edtTimeDelay")->setText("150");
                clickButton(frmOtSet, "btnConfirm");
            });
            return true;
        }
        // The chooser shown after Confirm is a new window, not frmDecision, so it is recognised by
        // its type.
        auto *chooser = qobject_cast<TfrmDecision *>(modal);
        if (chooser && !shown) {
            shown = chooser;
            // Must be read before the click below makes a pick.
            noPickShown = !child<QRadioButton>(chooser, "rbExercise")->isChecked()
                          && !child<QRadioButton>(chooser, "rbTest")->isChecked()
                          && !child<QRadioButton>(chooser, "rbExit")->isChecked();
            // `chooser` is copied into the lambda because it is a local of this action, which has
            // returned by the time the click runs; `choice` belongs to the test and outlives it.
            later([&, chooser] { clickChoice(child<QRadioButton>(chooser, choice)); });
            return true;
        }
        if (modal == frmTime && !lengthAsked) {
            lengthAsked = true;
            later([] { confirmLength("30"); });
            return true;
        }
        return false;
    });
    clickButton(frmMain, "bbtnOT"); // returns once Confirm's work is done

    QVERIFY(catcher.messages.isEmpty());
    // Compares addresses only. The second chooser no longer exists here, as the check of the live
    // windows below shows, so `shown` must not be dereferenced.
    QVERIFY(shown && shown != frmDecision);
    QVERIFY(noPickShown);
    QCOMPARE(liveWindows<TfrmDecision>(), QList<TfrmDecision *>{frmDecision});
    QVERIFY(!frmOtSet->isVisible());
    QCOMPARE(lengthAsked, choice == "rbExercise");

    QCOMPARE(stored("dataOT"), QString("4"));
    QCOMPARE(stored("speedOT"), QString("2"));
    QCOMPARE(stored("tmTest"), QString("45"));
    QCOMPARE(stored("tmDelay"), QString("150"));

    // The picked drill started anew with the new options.
    QVERIFY(frmMain->Timer1.isActive());
    QCOMPARE(frmMain->startTick, 103000u);
    // A test takes the 45 seconds just confirmed in the options; an exercise takes the 30 typed
    // into its own dialog.
    QCOMPARE(frmMain->timeLimit, timeLimit);
    QCOMPARE(frmMain->dataKind, 4);
    QCOMPARE(frmMain->speedKind, 2);
    QCOMPARE(frmMain->errDelay, 150u);
    for (int box = 1; box <= 5; ++box) {
        const QString target = child<QLineEdit>(frmMain, QString("edtRONum%1").arg(box))->text();
        // Format 4 gives each number a half, so .5 is expected even where the whole part is 0.
        QVERIFY2(target.endsWith(".5"), qPrintable(target));
    }

    // Opened again, the dialog shows what was confirmed.
    bool formatShown = false;
    QString lengthShown;
    // The earlier catcher is still alive, but its `edited` flag is set, so it leaves the options
    // dialog to this one.
    ModalCatcher again([&](QWidget *modal) {
        if (modal != frmOtSet)
            return false;
        formatShown = child<QRadioButton>(frmOtSet, "rbAllNumWithDot5")->isChecked();
        lengthShown = child<QLineEdit>(frmOtSet, "edtTimeTest")->text();
        frmOtSet->close();
        return true;
    });
    clickButton(frmMain, "bbtnOT");
    QVERIFY(formatShown);
    QCOMPARE(lengthShown, QString("45"));
}

// A test runs out while the time dialog of a new exercise is up: the result
// window opens over the dialog, and the exercise starts once it is confirmed.
void TestFlows::drillEndsWhileTimeDialogIsUp()
{
    storeOptions("60");
    startUp([](TfrmDecision *chooser) { clickChoice(child<QRadioButton>(chooser, "rbTest")); });
    QTRY_VERIFY(frmMain->Timer1.isActive());

    // Counts the stages of the flow: 1 time dialog seen, 2 result seen and closed, 3 length
    // confirmed. The time dialog comes up in several stages, and the step decides what is done
    // with it.
    int step = 0;
    bool resultOverTimeDialog = false;
    QStringList lines;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal == frmTime && step == 0) {
            step = 1;
            Clock::advance(60000); // the running test is up at its next tick
            return true;
        }
        if (modal == frmResult && step == 1) {
            step = 2;
            // Noted before the result is closed, to show that the time dialog stayed open
            // underneath it.
            resultOverTimeDialog = frmTime->isVisible();
            lines = resultLines();
            frmResult->close();
            return true;
        }
        if (modal == frmTime && step == 2) {
            step = 3;
            later([] { confirmLength("30"); });
            return true;
        }
        // The time dialog is met again between the stages; it is reported as handled and left
        // alone.
        return modal == frmTime; // waiting for the tick
    });
    clickButton(frmMain, "bbtnExercise");

    QCOMPARE(step, 3);
    QVERIFY(resultOverTimeDialog);
    QCOMPARE(lines.value(2), QString("时间: 60秒"));
    QVERIFY(frmMain->Timer1.isActive());
    QCOMPARE(frmMain->timeLimit, 30u);
    // The dialog opened at 100000 and the clock then moved by 60000, so 160000 shows that the
    // exercise counts from its confirmation and not from the opening of the dialog.
    QCOMPARE(frmMain->startTick, 160000u);
}

void TestFlows::aboutOpensAndClosesWithEnter()
{
    startUp([](TfrmDecision *chooser) { clickChoice(child<QRadioButton>(chooser, "rbTest")); });
    QTRY_VERIFY(frmMain->Timer1.isActive());
    const std::uint32_t startTick = frmMain->startTick;

    bool shown = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != AboutBox || shown)
            return false;
        shown = true;
        // The key goes to the window and not to a chosen widget, so the box itself has to route
        // Enter, as it would for a real key press.
        later([] { QTest::keyClick(AboutBox->windowHandle(), Qt::Key_Return); });
        return true;
    });
    clickButton(frmMain, "bbtnAbout");
    QVERIFY(shown);
    QVERIFY(!AboutBox->isVisible());
    // The running drill goes on untouched.
    QVERIFY(frmMain->Timer1.isActive());
    QCOMPARE(frmMain->startTick, startTick);
}

// The windows are real widgets, so this needs the full QApplication.
QTEST_MAIN(TestFlows)
#include "tst_flows.moc"
