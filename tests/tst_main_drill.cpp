// Drill timing and live statistics of the main window, driven with the
// movable clock.

#include "testsupport.h"

#include "clock.h"
#include "generator.h"
#include "mainForm.h"
#include "resultForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Checks how the main window measures a drill and words its live figures, with the clock frozen
// and moved by hand so that the expected numbers are exact. Some tests write the start tick, limit
// and counters straight into the window and call the calculation; others store options and click
// the test button, so the values pass through loading and starting first. A function ending in
// _data fills the rows that the test of the same name fetches by column name. The tests share one
// set of forms, so init() stops the drill timer and releases the clock before each row.
class TestDrill : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void isTimeUp_data();
    void isTimeUp();
    void drillEndsAtFirstTickWithWholeSeconds_data();
    void drillEndsAtFirstTickWithWholeSeconds();
    void testButtonDuringDrillRestartsClockButKeepsRhythm();
    void updateStatus_data();
    void updateStatus();
    void longFiguresStayClearOfTheirNeighbours_data();
    void longFiguresStayClearOfTheirNeighbours();

private:
    // The name must match the label's object name exactly, since findChild returns null for an
    // unknown one.
    QString text(const char *name) const { return frmMain->findChild<QLabel *>(name)->text(); }
    void clickTest() { frmMain->findChild<QPushButton *>("bbtnTest")->click(); }
};

void TestDrill::initTestCase()
{
    SeedRand(1);
    CreateForms();
}

// Qt Test calls this before every data row, not just once per test function, so a drill left
// running by one row cannot tick in the next.
void TestDrill::init()
{
    freshConfigHome();
    frmMain->Timer1.stop();
    Clock::release();
}

void TestDrill::cleanupTestCase()
{
    DestroyForms();
}

void TestDrill::isTimeUp_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("elapsed");
    QTest::addColumn<quint32>("limit");
    QTest::addColumn<bool>("up");

    QTest::newRow("999 ms of a 1 s drill") << 5000u << 999u << 1u << false;
    QTest::newRow("1000 ms of a 1 s drill") << 5000u << 1000u << 1u << true;
    // A limit of 0 is already reached with 0 ms used, so the comparison has to include equality.
    QTest::newRow("length 0 at once") << 5000u << 0u << 0u << true;
    QTest::newRow("599999 ms of 600 s") << 0u << 599999u << 600u << false;
    QTest::newRow("across the wrap, 2999 ms of 3 s") << 0xFFFFF000u << 2999u << 3u << false;
    QTest::newRow("across the wrap, 3000 ms of 3 s") << 0xFFFFF000u << 3000u << 3u << true;
    // 3000 s is far below this limit of 2147483648 s. Read as a signed number the limit would be
    // negative, and multiplied by 1000 in 32 bits it would wrap to 0; either way the drill would
    // end at once.
    QTest::newRow("limit beyond the signed range") << 0u << 3000000u << 0x80000000u << false;
}

void TestDrill::isTimeUp()
{
    QFETCH(quint32, start);
    QFETCH(quint32, elapsed);
    QFETCH(quint32, limit);
    QFETCH(bool, up);

    Clock::freeze(start);
    // The start is taken while the clock still stands at the frozen value, so the later advance is
    // exactly the time used.
    frmMain->startTick = Clock::timeGetTime();
    frmMain->timeLimit = limit;
    Clock::advance(elapsed);

    QCOMPARE(frmMain->IsTimeUp(), up);
    // IsTimeUp() also leaves the elapsed milliseconds in usedMs, so this check has to follow the
    // call above.
    QCOMPARE(frmMain->usedMs, elapsed);
}

void TestDrill::drillEndsAtFirstTickWithWholeSeconds_data()
{
    QTest::addColumn<QString>("storedLength");
    QTest::addColumn<quint32>("firstTickMs"); // ticks follow every 1000 ms
    QTest::addColumn<int>("endingTick");

    QTest::newRow("3 s, ticks on the second") << "3" << 1000u << 3;
    // Ticks come at 990, 1990, 2990 and 3990 ms. The third finds only 2 whole seconds passed, so
    // the drill runs on to the fourth.
    QTest::newRow("3 s, ticks a little early") << "3" << 990u << 4;
    QTest::newRow("length 0 ends at the first tick") << "0" << 1000u << 1;
}

// A test of length N ends at the first tick at which N whole seconds have
// passed, with the drill timer stopped and the result window shown once.
void TestDrill::drillEndsAtFirstTickWithWholeSeconds()
{
    QFETCH(QString, storedLength);
    QFETCH(quint32, firstTickMs);
    QFETCH(int, endingTick);

    writeOptions(storedOptions({{"tmTest", storedLength}}));
    // The counter wraps 2048 ms after this start. In a 3 s row the third tick on the second reads
    // 952, and only an unsigned difference from the start still gives 3000 ms.
    Clock::freeze(0xFFFFF800u); // the drill spans the wrap of the counter
    clickTest();
    QVERIFY(frmMain->Timer1.isActive());
    QCOMPARE(frmMain->timeLimit, storedLength.toUInt());

    int resultShowings = 0;
    // The catcher has to exist before the first tick, because the tick that ends the drill opens
    // the result window. Rejecting that window closes it again, and other modal windows are left
    // alone by returning false.
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != frmResult)
            return false;
        ++resultShowings;
        frmResult->reject();
        return true;
    });

    int tick = 0;
    Clock::advance(firstTickMs);
    // Ticks are made by calling the handler directly, so no real second passes. The bound of 10
    // lets a drill that never ends fail the checks below instead of looping forever.
    while (frmMain->Timer1.isActive() && tick < 10) {
        ++tick;
        frmMain->Timer1Timer();
        Clock::advance(1000);
    }
    QCOMPARE(tick, endingTick);
    QCOMPARE(resultShowings, 1);
    QVERIFY(!frmMain->Timer1.isActive());
    QCOMPARE(text("stTime"), QStringLiteral("剩余时间:0 秒"));
}

// A restart zeroes the counters and the clock but leaves the drill timer
// running on its old rhythm.
void TestDrill::testButtonDuringDrillRestartsClockButKeepsRhythm()
{
    writeOptions(storedOptions());
    Clock::freeze(100000);
    clickTest();
    // A timer that is stopped and started again would normally get another id, so an unchanged id
    // shows that the second click left it running.
    const int timerId = frmMain->Timer1.timerId();
    frmMain->hitCount = 40;
    frmMain->wordCount = 9;
    frmMain->errCount = 2;

    // The half second puts the restart between two ticks: the new start is 100000 + 5500 = 105500,
    // and the full 600 s are shown again.
    Clock::advance(5500);
    clickTest();

    QCOMPARE(frmMain->Timer1.timerId(), timerId);
    QCOMPARE(frmMain->startTick, 105500u);
    QCOMPARE(frmMain->hitCount, 0.0);
    QCOMPARE(frmMain->wordCount, 0.0);
    QCOMPARE(frmMain->errCount, 0.0);
    QCOMPARE(text("stTime"), QStringLiteral("剩余时间:600 秒"));
}

// The time left is the limit minus the whole seconds used. The speed is the count times 60000
// divided by the milliseconds used, and the rate is the share of entries without error; both drop
// their fraction. Kind 1 shows keys and kind 2 words, and the rows of kind 2 have equal hits and
// words.
void TestDrill::updateStatus_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("hits");
    QTest::addColumn<double>("words");
    QTest::addColumn<double>("errors");
    QTest::addColumn<quint32>("usedMs");
    QTest::addColumn<quint32>("limit");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("speedText");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("corrRate");

    // Before each row the speed line reads "击键速度:77/分" with speed 77, so a
    // row that must not touch it shows that.
    const QString before = QStringLiteral("击键速度:77/分");
    // clang-format off
    QTest::newRow("90 keys in 30 s")                               << 1 << 90.0 << 0.0  << 0.0 << 30000u  << 600u << "剩余时间:570 秒" << "击键速度:180/分" << "击键数:90"     << "正确率:0%"   << 180 << 0;
    // 7 * 60000 / 2999 is 140.04, shown as 140. Dividing by the 2 whole seconds would give 210, so
    // the speed must use milliseconds although the time left uses seconds.
    QTest::newRow("7 keys in 2999 ms drops the fraction")          << 1 << 7.0  << 0.0  << 0.0 << 2999u   << 600u << "剩余时间:598 秒" << "击键速度:140/分" << "击键数:7"      << "正确率:0%"   << 140 << 0;
    QTest::newRow("1 key in 7 s")                                  << 1 << 1.0  << 0.0  << 0.0 << 7000u   << 600u << "剩余时间:593 秒" << "击键速度:8/分"   << "击键数:1"      << "正确率:0%"   << 8   << 0;
    QTest::newRow("25 words in 10 s")                              << 2 << 25.0 << 25.0 << 0.0 << 10000u  << 600u << "剩余时间:590 秒" << "单词速度:150/分" << "单词数:25"     << "正确率:100%" << 150 << 100;
    // Two of three entries are right, 66.67 percent, which is cut to 66 and not rounded to 67.
    QTest::newRow("3 entries, 1 wrong")                            << 1 << 12.0 << 3.0  << 1.0 << 60000u  << 600u << "剩余时间:540 秒" << "击键速度:12/分"  << "击键数:12"     << "正确率:66%"  << 12  << 66;
    QTest::newRow("7 entries, 2 wrong")                            << 2 << 7.0  << 7.0  << 2.0 << 60000u  << 600u << "剩余时间:540 秒" << "单词速度:7/分"   << "单词数:7"      << "正确率:71%"  << 7   << 71;
    // With 0 ms used there is nothing to divide by, so both the speed and its label keep their old
    // values. Without entries the rate is 0 percent.
    QTest::newRow("same millisecond as the start keeps the speed") << 1 << 0.0  << 0.0  << 0.0 << 0u      << 600u << "剩余时间:600 秒" << before            << "击键数:0"      << "正确率:0%"   << 77  << 0;
    QTest::newRow("999 ms left whole")                             << 1 << 0.0  << 0.0  << 0.0 << 999u    << 600u << "剩余时间:600 秒" << "击键速度:0/分"   << "击键数:0"      << "正确率:0%"   << 0   << 0;
    QTest::newRow("1999 ms")                                       << 1 << 0.0  << 0.0  << 0.0 << 1999u   << 600u << "剩余时间:599 秒" << "击键速度:0/分"   << "击键数:0"      << "正确率:0%"   << 0   << 0;
    QTest::newRow("limit reached")                                 << 1 << 0.0  << 0.0  << 0.0 << 600000u << 600u << "剩余时间:0 秒"   << "击键速度:0/分"   << "击键数:0"      << "正确率:0%"   << 0   << 0;
    // 600 - 700 in unsigned arithmetic would show more than four billion seconds, so the time left
    // has to stop at 0.
    QTest::newRow("past the limit never wraps")                    << 1 << 0.0  << 0.0  << 0.0 << 700000u << 600u << "剩余时间:0 秒"   << "击键速度:0/分"   << "击键数:0"      << "正确率:0%"   << 0   << 0;
    QTest::newRow("unknown kind rewrites time and rate only")      << 0 << 5.0  << 3.0  << 1.0 << 10000u  << 600u << "剩余时间:590 秒" << before            << "击键数:before" << "正确率:66%"  << 77  << 66;
    // clang-format on
}

void TestDrill::updateStatus()
{
    QFETCH(int, kind);
    QFETCH(double, hits);
    QFETCH(double, words);
    QFETCH(double, errors);
    QFETCH(quint32, usedMs);
    QFETCH(quint32, limit);

    // The forms outlive a row, so these marks replace what the last one wrote. A figure that
    // UpdateStatus() leaves alone then shows up as the mark.
    frmMain->findChild<QLabel *>("stSpeed")->setText(QStringLiteral("击键速度:77/分"));
    frmMain->findChild<QLabel *>("stWordNum")->setText(QStringLiteral("击键数:before"));
    frmMain->speed = 77;
    // Only 256 ms remain before the counter wraps, so every row with time used, from 999 ms up,
    // measures across the wrap.
    Clock::freeze(0xFFFFFF00u);
    frmMain->startTick = Clock::timeGetTime();
    Clock::advance(usedMs);
    frmMain->hitCount = hits;
    frmMain->wordCount = words;
    frmMain->errCount = errors;
    frmMain->timeLimit = limit;

    frmMain->UpdateStatus(kind);

    QTEST(text("stTime"), "time");
    QTEST(text("stSpeed"), "speedText");
    QTEST(text("stWordNum"), "count");
    QTEST(text("stCorrRate"), "rate");
    QTEST(int(frmMain->speed), "speed");
    QTEST(int(frmMain->corrRate), "corrRate");
    QCOMPARE(frmMain->usedMs, usedMs);
}

void TestDrill::longFiguresStayClearOfTheirNeighbours_data()
{
    QTest::addColumn<QString>("storedLength");
    QTest::addColumn<QString>("speedKind");
    QTest::addColumn<double>("hits");
    QTest::addColumn<quint32>("usedMs");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("speedText");
    QTest::addColumn<QString>("count");
    // clang-format off
    QTest::newRow("designed figures")          << "600" << "1" << 12.0         << 60000u << "剩余时间:540 秒"        << "击键速度:12/分"         << "击键数:12";
    // Read as unsigned, -5 becomes a limit of 4294967291 s, and one second later 4294967290 are
    // left. This gives the time label ten digits.
    QTest::newRow("a stored length of -5")     << "-5"  << "1" << 0.0          << 1000u  << "剩余时间:4294967290 秒" << "击键速度:0/分"          << "击键数:0";
    QTest::newRow("a stored length of -1")     << "-1"  << "2" << 3.0          << 1000u  << "剩余时间:4294967294 秒" << "单词速度:180/分"        << "单词数:3";
    // The speed works out at 4294967295 a minute but is held at 2147483647, the largest signed
    // 32-bit value, while the count beside it is shown in full.
    QTest::newRow("ten-digit counts")          << "-5"  << "1" << 4294967295.0 << 60000u << "剩余时间:4294967231 秒" << "击键速度:2147483647/分" << "击键数:4294967295";
    QTest::newRow("a count past 32 bits")      << "600" << "2" << 1e15         << 60000u << "剩余时间:540 秒"        << "单词速度:2147483647/分" << "单词数:1000000000000000";
    // clang-format on
}

// A drill started from the options as stored, its figures as long as they
// get: every status text whole, inside its label, and clear of the next one
// on its row.
void TestDrill::longFiguresStayClearOfTheirNeighbours()
{
    QFETCH(QString, storedLength);
    QFETCH(QString, speedKind);
    QFETCH(double, hits);
    QFETCH(quint32, usedMs);
    writeOptions(storedOptions({{"tmTest", storedLength}, {"speedOT", speedKind}}));
    Clock::freeze(100000);
    clickTest();
    // Starting a drill zeroes the counters, so they are set after the click. Both get the same
    // figure, which serves either speed kind.
    frmMain->hitCount = hits;
    frmMain->wordCount = hits;
    Clock::advance(usedMs);
    frmMain->UpdateStatus(speedKind.toInt());

    QTEST(text("stTime"), "time");
    QTEST(text("stSpeed"), "speedText");
    QTEST(text("stWordNum"), "count");
    // Each inner list runs from left to right, because the loop compares a label only with the one
    // after it.
    const QList<QList<const char *>> rows{{"stTime", "stSpeed", "stCorrRate"}, {"stWordNum", "stSysTime"}};
    for (const QList<const char *> &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            const auto *label = frmMain->findChild<QLabel *>(row[i]);
            const QFontMetrics metrics(label->font());
            // The text is measured in the label's own font at this moment, so a font made smaller
            // to fit passes, down to the 9 pixels required below.
            const int drawn = metrics.boundingRect(QRect(), Qt::TextSingleLine, label->text()).width();
            QVERIFY2(drawn <= label->contentsRect().width(),
                     qPrintable(QStringLiteral("%1 is cut: %2 px of text in %3 px")
                                    .arg(row[i]).arg(drawn).arg(label->contentsRect().width())));
            QVERIFY2(label->font().pixelSize() >= 9, row[i]);
            if (i + 1 < row.size()) {
                const auto *next = frmMain->findChild<QLabel *>(row[i + 1]);
                // QRect::right() is the last column inside the rectangle, so labels that touch
                // pass and an overlap of one pixel fails.
                QVERIFY2(label->geometry().right() < next->geometry().left(),
                         qPrintable(QStringLiteral("%1 ends at %2, %3 starts at %4")
                                        .arg(row[i]).arg(label->geometry().right())
                                        .arg(row[i + 1]).arg(next->geometry().left())));
            }
        }
    }
    // The click started the real drill timer, and no init() follows the last row to stop it.
    frmMain->Timer1.stop();
}

QTEST_MAIN(TestDrill)
#include "tst_main_drill.moc"
