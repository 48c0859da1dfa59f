// Entry checking through the real widgets: keys go to the main window, which
// routes them to the focused entry box, as a user's keypad would.

#include "testsupport.h"

#include "Korlib.h"
#include "clock.h"
#include "decisionForm.h"
#include "generator.h"
#include "mainForm.h"
#include "resultForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <ctime>

// Checks entries by sending key events to the main window and then reading the counters, targets,
// focus and error flag. The forms are created once and shared, so most tests begin with
// startTest(), which stores options and starts a drill with the focus in the first box, and then
// send keys through type(). The clock stands still after init(). An Enter on a wrong entry returns
// only when the flag's wait is over, so a test with a delay must queue the clock's movement before
// sending that Enter. The last two tests call the wait directly.
class TestEntry : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void firstRowOfTheProgram();
    void countingByKind_data();
    void countingByKind();
    void wrongEntriesRaiseTheFlag_data();
    void wrongEntriesRaiseTheFlag();
    void enterInEmptyBoxDoesNothing();
    void backspaceThatEmptiesTheBoxCounts();
    void clickedBoxIsCheckedAgainstItsOwnTarget();
    void lastBoxDrawsNewRow();
    void tabMovesBackwardsWithoutCounting();
    void zeroDelayStillFlagsAndCounts();
    void drillEndingDuringTheFlagShowsResultOverIt();
    void longDelayIsCappedAtTenSeconds();
    void waitCostsLittleProcessorTime();

private:
    void startTest(const QString &speedOT, const QString &delay = "40");
    void type(const QString &keys); // keypad digits and "." ; "\n" is keypad Enter
};

void TestEntry::initTestCase()
{
    SeedRand(1);
    freshConfigHome();
    CreateForms();
    showMainWindowWithoutDrill();
    // The flag must start hidden, or a later test could take an old flag for one raised by its own
    // entry.
    QVERIFY(!flag()->isVisible());
}

void TestEntry::init()
{
    Clock::freeze(1000000);
}

void TestEntry::cleanupTestCase()
{
    DestroyForms();
}

// The options have to be written before StartTest(), which takes them over. A failed QCOMPARE here
// leaves only this helper, and the calling test goes on.
void TestEntry::startTest(const QString &speedOT, const QString &delay)
{
    writeOptions(storedOptions({{"speedOT", speedOT}, {"tmDelay", delay}}));
    frmMain->StartTest();
    QCOMPARE(QApplication::focusWidget(), box("edtNum1"));
}

// Keys go to the window rather than to a box, so they land wherever the focus is at that moment.
// Each click is handled before the next is sent, so an Enter in the middle of the string moves the
// focus for the keys after it.
void TestEntry::type(const QString &keys)
{
    for (const QChar c : keys) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(frmMain->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
        else if (c == QLatin1Char(' '))
            QTest::keyClick(frmMain->windowHandle(), Qt::Key_Space);
        else
            QTest::keyClick(frmMain->windowHandle(), c.toLatin1(), Qt::KeypadModifier);
    }
}

// The first row of format 1 that the program draws after the seed.
void TestEntry::firstRowOfTheProgram()
{
    // Seeding again right before the start keeps numbers drawn earlier, such as while the forms
    // were set up, from shifting the expected row.
    SeedRand(1);
    startTest("1");
    QCOMPARE(targets().join(' '), QStringLiteral("49 4 86 44 12"));
}

void TestEntry::countingByKind_data()
{
    QTest::addColumn<QString>("speedOT");
    QTest::addColumn<int>("kindOverride"); // 0: as loaded
    QTest::addColumn<double>("hits");
    QTest::addColumn<double>("words");

    // 37.3 and Enter are five keys. The first lands in an empty box and is not counted, which
    // leaves 4.
    QTest::newRow("keystroke speed counts keys after the first") << "1" << 0 << 4.0 << 1.0;
    QTest::newRow("word speed counts the entry") << "2" << 0 << 1.0 << 1.0;
    QTest::newRow("unknown kind counts nothing") << "1" << 3 << 0.0 << 0.0;
}

void TestEntry::countingByKind()
{
    QFETCH(QString, speedOT);
    QFETCH(int, kindOverride);
    startTest(speedOT);
    // The override has to follow the start, which sets the kind from the stored options.
    if (kindOverride)
        frmMain->speedKind = kindOverride;
    // The drawn target is replaced by a known one, so that the keys typed below are right whatever
    // the generator gave.
    box("edtRONum1")->setText(QStringLiteral("37.3"));
    const QString second = box("edtRONum2")->text();

    type("37.3\n");

    QTEST(frmMain->hitCount, "hits");
    QTEST(frmMain->wordCount, "words");
    QCOMPARE(frmMain->errCount, 0.0);
    QCOMPARE(box("edtRONum1")->text(), QString());
    QCOMPARE(box("edtNum1")->text(), QString());
    QCOMPARE(box("edtRONum2")->text(), second);
    QCOMPARE(QApplication::focusWidget(), box("edtNum2"));
}

// Each of these has the value of the target 37.3, or would equal it once trimmed. They are wrong
// because the text itself is compared.
void TestEntry::wrongEntriesRaiseTheFlag_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("trailing zero") << "37.30";
    QTest::newRow("leading zero") << "037.3";
    QTest::newRow("leading blank") << " 37.3";
    QTest::newRow("trailing blank") << "37.3 ";
}

// The flag is up while the wait runs (the clock is moved from inside it) and
// down afterwards; the pair is emptied and the focus moves on all the same.
void TestEntry::wrongEntriesRaiseTheFlag()
{
    QFETCH(QString, typed);
    startTest("1", "40");
    box("edtRONum1")->setText(QStringLiteral("37.3"));
    type(typed);

    bool flagSeen = false;
    // This is queued before the Enter and runs once the wait enters its event loop. Without it the
    // frozen clock would never reach the 40 ms, and the Enter below would not return.
    QTimer::singleShot(0, this, [&] {
        flagSeen = flag()->isVisible();
        Clock::advance(40);
    });
    type("\n");

    QVERIFY(flagSeen);
    QVERIFY(!flag()->isVisible());
    QCOMPARE(frmMain->errCount, 1.0);
    QCOMPARE(frmMain->wordCount, 1.0);
    QCOMPARE(box("edtNum1")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), box("edtNum2"));
    QCOMPARE(frmMain->findChild<QLabel *>("stCorrRate")->text(), QStringLiteral("正确率:0%"));
}

void TestEntry::enterInEmptyBoxDoesNothing()
{
    startTest("1");
    const QStringList row = targets();
    type("\n");
    QCOMPARE(frmMain->hitCount, 0.0);
    QCOMPARE(frmMain->wordCount, 0.0);
    QCOMPARE(targets(), row);
    QCOMPARE(QApplication::focusWidget(), box("edtNum1"));
    QVERIFY(!flag()->isVisible());
}

// A key counts when the box held text before it. The 7 finds an empty box and adds nothing,
// Backspace finds the 7 and adds 1, and the 8 finds an empty box again.
void TestEntry::backspaceThatEmptiesTheBoxCounts()
{
    startTest("1");
    type("7");
    QCOMPARE(frmMain->hitCount, 0.0); // the first key lands in an empty box
    QTest::keyClick(frmMain->windowHandle(), Qt::Key_Backspace);
    QCOMPARE(frmMain->hitCount, 1.0);
    QCOMPARE(box("edtNum1")->text(), QString());
    type("8");
    QCOMPARE(frmMain->hitCount, 1.0);
}

void TestEntry::clickedBoxIsCheckedAgainstItsOwnTarget()
{
    startTest("1");
    const QStringList row = targets();
    QTest::mouseClick(box("edtNum3"), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), box("edtNum3"));

    // Index 2 is the third target. Pair 2, which the mouse skipped, must keep its target, and the
    // focus goes on from box 3 and not from box 1.
    type(row.at(2) + "\n");

    QCOMPARE(frmMain->errCount, 0.0);
    QCOMPARE(box("edtRONum3")->text(), QString());
    QCOMPARE(box("edtRONum2")->text(), row.at(1));
    QCOMPARE(QApplication::focusWidget(), box("edtNum4"));
}

void TestEntry::lastBoxDrawsNewRow()
{
    startTest("1");
    const QStringList row = targets();
    // The loop walks a copy taken beforehand, because each right entry empties its target and the
    // fifth one replaces the whole row.
    for (const QString &target : row)
        type(target + "\n");

    QCOMPARE(frmMain->errCount, 0.0);
    QCOMPARE(frmMain->wordCount, 5.0);
    QCOMPARE(QApplication::focusWidget(), box("edtNum1"));
    const QStringList next = targets();
    QVERIFY(!next.contains(QString()));
    QVERIFY(next != row);
    QCOMPARE(frmMain->findChild<QLabel *>("stCorrRate")->text(), QStringLiteral("正确率:100%"));
}

void TestEntry::tabMovesBackwardsWithoutCounting()
{
    startTest("1");
    QTest::mouseClick(box("edtNum2"), Qt::LeftButton);
    // The box must hold text here: a key in an empty box is never counted, so without the 5 a Tab
    // wrongly taken for a keystroke would go unnoticed.
    type("5");
    QTest::keyClick(frmMain->windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box("edtNum1"));
    QTest::keyClick(frmMain->windowHandle(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), box("edtNum2"));
    QCOMPARE(frmMain->hitCount, 0.0);
}

// No clock movement is queued here, since a wait of 0 ms has to end even while the clock stands
// still.
void TestEntry::zeroDelayStillFlagsAndCounts()
{
    startTest("1", "0");
    box("edtRONum1")->setText(QStringLiteral("1"));
    type("2\n");
    QCOMPARE(frmMain->errCount, 1.0);
    QVERIFY(!flag()->isVisible());
}

// The drill timer keeps running inside the wait: the drill can end there,
// and the result window opens over the flag.
void TestEntry::drillEndingDuringTheFlagShowsResultOverIt()
{
    writeOptions(storedOptions({{"tmTest", "2"}, {"tmDelay", "40"}}));
    frmMain->StartTest();
    box("edtRONum1")->setText(QStringLiteral("1"));
    type("2");

    bool flagUnderResult = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmResult)
            return false;
        flagUnderResult = flag()->isVisible();
        frmResult->reject();
        return true;
    });
    QTimer::singleShot(0, this, [&] {
        Clock::advance(2000);
        // The result window opens and closes within this call, which itself runs inside the flag's
        // wait. The 2000 ms are already past the 40 ms delay, but the wait cannot return before
        // this callback does, so the flag is still up beneath the result.
        frmMain->Timer1Timer();
        Clock::advance(40);
    });
    type("\n");

    QVERIFY(flagUnderResult);
    QVERIFY(!frmMain->Timer1.isActive());
    QVERIFY(!flag()->isVisible());
    QCOMPARE(frmMain->focusWidget(), box("edtNum2")); // where the focus returns once the window is active again
}

// A mistyped delay must not stall the program: the wait ends at ten seconds.
void TestEntry::longDelayIsCappedAtTenSeconds()
{
    QTimer mover;
    // Only this timer moves the frozen clock, and it can fire because the wait runs an event loop.
    // Forty steps of 250 ms reach the ten seconds, while the delay asked for would be about 49
    // days.
    QObject::connect(&mover, &QTimer::timeout, [] { Clock::advance(250); });
    mover.start(1);
    const std::uint32_t waited = Delay(0xFFFFFFFFu);
    QVERIFY2(waited >= 10000 && waited < 60000, qPrintable(QString::number(waited)));
}

// The wait sleeps in the event loop instead of spinning.
void TestEntry::waitCostsLittleProcessorTime()
{
    // This test needs real time, because processor time can only be judged against a wait that
    // truly lasts.
    Clock::release();
    const double before = processorTimeMs();
    const std::uint32_t waited = Delay(1000);
    const double cpuMs = processorTimeMs() - before;
    qInfo("a 1000 ms wait took %u ms and %.1f ms of processor time", waited, cpuMs);
    QVERIFY(waited >= 1000);
    // A wait that kept spinning would use close to the full 1000 ms of processor time; a tenth of
    // that leaves room for the loop's own work.
    QVERIFY2(cpuMs < 100.0, qPrintable(QString::number(cpuMs)));
}

QTEST_MAIN(TestEntry)
#include "tst_main_entry.moc"
