// The arithmetic of the live statistics and the result rating: elapsed and
// remaining time, speed, correct rate and the one-line rating.

#include "testrun.h"

#include "clock.h"
#include "figures.h"

#include <QTest>

#include <limits>

// Checks the arithmetic behind the live statistics against tables of inputs and expected results.
// Qt Test runs the matching _data function first and then the test body once per row, where QFETCH
// reads the columns by name. The elapsed-time test is the one that drives the clock: it freezes
// it, so time moves by exact steps without real waiting. The other tests pass plain numbers in and
// share no state. Many rows sit right beside a rounding step or a limit, so shifting a threshold
// by one makes a named row fail.
class TestFigures : public TestCase
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, also when a comparison failed and left the test
    // early, so a frozen clock does not carry over into the next row.
    void cleanup() { Clock::release(); }

    void elapsedAcrossTheCounterWrap_data();
    void elapsedAcrossTheCounterWrap();
    void remainingTime_data();
    void remainingTime();
    void speedPerMinute_data();
    void speedPerMinute();
    void correctRate_data();
    void correctRate();
    void rating_data();
    void rating();
};

void TestFigures::elapsedAcrossTheCounterWrap_data()
{
    // The values streamed into a row must have exactly the column's type, or Qt Test aborts; hence
    // the u suffix on the numbers below.
    QTest::addColumn<uint>("startTick");
    QTest::addColumn<uint>("drillMs");

    QTest::newRow("no wrap") << 1000u << 30000u;
    // Starts 4096 ms before the 32-bit counter wraps: after 30000 ms the counter reads 25904, and
    // 25904 - 0xFFFFF000 modulo 2^32 is 30000 again.
    QTest::newRow("wrap during the drill") << 0xFFFFF000u << 30000u;
    QTest::newRow("start on the last tick before the wrap") << 0xFFFFFFFFu << 1u;
    QTest::newRow("start one tick after the wrap") << 0u << 600000u;
}

void TestFigures::elapsedAcrossTheCounterWrap()
{
    QFETCH(uint, startTick);
    QFETCH(uint, drillMs);

    Clock::freeze(startTick);
    const std::uint32_t start = Clock::timeGetTime();
    Clock::advance(drillMs);
    // The later reading goes first. With the arguments swapped, the unsigned difference would be
    // 2^32 minus the drill time.
    QCOMPARE(ElapsedMs(Clock::timeGetTime(), start), drillMs);
}

void TestFigures::remainingTime_data()
{
    QTest::addColumn<uint>("usedMs");
    QTest::addColumn<uint>("timeLimit");
    QTest::addColumn<uint>("remaining");
    QTest::addColumn<bool>("timeIsUp");

    QTest::newRow("start of a 600 s drill") << 0u << 600u << 600u << false;
    QTest::newRow("999 ms is no whole second") << 999u << 600u << 600u << false;
    QTest::newRow("1999 ms is one whole second") << 1999u << 600u << 599u << false;
    // 599999 ms hold 599 whole seconds, so 600 - 599 leaves 1: the last second stays on display
    // until the limit is really reached.
    QTest::newRow("one ms before the limit") << 599999u << 600u << 1u << false;
    QTest::newRow("limit reached") << 600000u << 600u << 0u << true;
    // 601 whole seconds are used up against a limit of 600. A plain unsigned subtraction would
    // wrap to 4294967295, so the result has to stop at 0.
    QTest::newRow("late tick past the limit shows 0") << 601500u << 600u << 0u << true;
    QTest::newRow("longest measurable time past the limit") << 0xFFFFFFFFu << 600u << 0u << true;
    QTest::newRow("length 0 is up at once") << 0u << 0u << 0u << true;
    // A -1 read as an unsigned 32-bit number is 4294967295; minus the 5 seconds used, that leaves
    // 4294967290.
    QTest::newRow("length from a stored -1") << 5000u << 4294967295u << 4294967290u << false;
}

void TestFigures::remainingTime()
{
    QFETCH(uint, usedMs);
    QFETCH(uint, timeLimit);
    QFETCH(uint, remaining);
    QFETCH(bool, timeIsUp);

    QCOMPARE(RemainingSeconds(usedMs, timeLimit), remaining);
    // Checked on the same rows as the remaining time, because the two must agree: time is up in
    // exactly those rows where 0 seconds remain.
    QCOMPARE(TimeIsUp(usedMs, timeLimit), timeIsUp);
}

void TestFigures::speedPerMinute_data()
{
    QTest::addColumn<double>("hitCount");
    QTest::addColumn<uint>("usedMs");
    QTest::addColumn<int>("speed");

    QTest::newRow("90 keys in 30 s") << 90.0 << 30000u << 180;
    // 7 x 60000 / 2999 is 140.05, and the fraction is cut off, not rounded; the next row shows it
    // more clearly, with 8.57 giving 8.
    QTest::newRow("7 keys in 2999 ms drops the fraction") << 7.0 << 2999u << 140;
    QTest::newRow("1 key in 7 s") << 1.0 << 7000u << 8;
    QTest::newRow("25 words in 10 s") << 25.0 << 10000u << 150;
    QTest::newRow("nothing typed") << 0.0 << 5000u << 0;
    QTest::newRow("one key in the first ms") << 1.0 << 1u << 60000;
    // 100000 x 60000 / 3000000000 is 2. Read as a signed number, the elapsed time would be
    // negative and so would the speed.
    QTest::newRow("elapsed above 2^31 ms counts as unsigned") << 100000.0 << 3000000000u << 2;
    // 1e6 x 60000 is 6e10, far above 2147483647. Converting such a double to int is undefined in
    // C++, so the limit has to be applied before the conversion.
    QTest::newRow("beyond the 32-bit range stops at its top") << 1e6 << 1u << std::numeric_limits<int>::max();
}

void TestFigures::speedPerMinute()
{
    QFETCH(double, hitCount);
    QFETCH(uint, usedMs);
    QFETCH(int, speed);

    QCOMPARE(SpeedPerMinute(hitCount, usedMs), speed);
}

void TestFigures::correctRate_data()
{
    QTest::addColumn<double>("wordCount");
    QTest::addColumn<double>("errCount");
    QTest::addColumn<int>("rate");

    QTest::newRow("3 entries, 1 wrong: 66.67 drops the fraction") << 3.0 << 1.0 << 66;
    QTest::newRow("7 entries, 2 wrong") << 7.0 << 2.0 << 71;
    // Without a case of its own this would divide 0 by 0.
    QTest::newRow("no entry yet") << 0.0 << 0.0 << 0;
    QTest::newRow("all right") << 5.0 << 0.0 << 100;
    QTest::newRow("all wrong") << 4.0 << 4.0 << 0;
    QTest::newRow("exactly 90 percent") << 10.0 << 1.0 << 90;
    // 899 of 1000 right is 89.9 percent. Rounding to nearest would make it 90, which is a pass in
    // the rating.
    QTest::newRow("just under 90 percent") << 1000.0 << 101.0 << 89;
}

void TestFigures::correctRate()
{
    QFETCH(double, wordCount);
    QFETCH(double, errCount);
    QFETCH(int, rate);

    QCOMPARE(CorrectRate(wordCount, errCount), rate);
}

// The rows pin the lower bounds of the ratings: 180, 150, 120 and 90 for kind 1, and 120, 100, 80
// and 60 for kind 2, with a correct rate of at least 90 needed for either.
void TestFigures::rating_data()
{
    QTest::addColumn<int>("speedKind");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("corrRate");
    QTest::addColumn<bool>("rated");
    QTest::addColumn<QString>("text");

    const QString tooManyErrors = QStringLiteral("正确率太差!");
    const QString keys1 = QStringLiteral("击键速度太棒了,希望保持!");
    const QString keys2 = QStringLiteral("击键速度很棒,继续发扬!");
    const QString keys3 = QStringLiteral("击键速度还可以,继续努力!");
    const QString keys4 = QStringLiteral("击键速度一般了,还需努力!");
    const QString keys5 = QStringLiteral("击键速度太慢了,赶快练吧!");
    const QString words1 = QStringLiteral("单词速度太棒了,希望保持!");
    const QString words2 = QStringLiteral("单词速度很棒,继续发扬!");
    const QString words3 = QStringLiteral("单词速度还可以,继续努力!");
    const QString words4 = QStringLiteral("单词速度一般了,还需努力!");
    const QString words5 = QStringLiteral("单词速度太慢了,赶快练吧!");

    QTest::newRow("keys: rate 90 passes") << 1 << 180 << 90 << true << keys1;
    QTest::newRow("keys: rate 89 fails whatever the speed") << 1 << 180 << 89 << true << tooManyErrors;
    QTest::newRow("keys: no entry completed") << 1 << 300 << 0 << true << tooManyErrors;
    QTest::newRow("keys: 180") << 1 << 180 << 100 << true << keys1;
    QTest::newRow("keys: 179") << 1 << 179 << 100 << true << keys2;
    QTest::newRow("keys: 150") << 1 << 150 << 100 << true << keys2;
    QTest::newRow("keys: 149") << 1 << 149 << 100 << true << keys3;
    QTest::newRow("keys: 135 at rate 96") << 1 << 135 << 96 << true << keys3;
    QTest::newRow("keys: 120") << 1 << 120 << 100 << true << keys3;
    QTest::newRow("keys: 119") << 1 << 119 << 100 << true << keys4;
    QTest::newRow("keys: 90") << 1 << 90 << 100 << true << keys4;
    QTest::newRow("keys: 89") << 1 << 89 << 100 << true << keys5;
    QTest::newRow("keys: 0") << 1 << 0 << 100 << true << keys5;
    QTest::newRow("keys: lowest speed") << 1 << std::numeric_limits<int>::min() << 100 << true << keys5;

    QTest::newRow("words: rate 90 passes") << 2 << 120 << 90 << true << words1;
    QTest::newRow("words: rate 89 fails whatever the speed") << 2 << 120 << 89 << true << tooManyErrors;
    QTest::newRow("words: 120") << 2 << 120 << 100 << true << words1;
    QTest::newRow("words: 119") << 2 << 119 << 100 << true << words2;
    QTest::newRow("words: 100") << 2 << 100 << 100 << true << words2;
    QTest::newRow("words: 99") << 2 << 99 << 100 << true << words3;
    QTest::newRow("words: 80") << 2 << 80 << 100 << true << words3;
    QTest::newRow("words: 79") << 2 << 79 << 100 << true << words4;
    QTest::newRow("words: 60") << 2 << 60 << 100 << true << words4;
    QTest::newRow("words: 59") << 2 << 59 << 100 << true << words5;

    QTest::newRow("unknown kind 0 rates nothing") << 0 << 180 << 100 << false << QString();
    // The kind is judged before the rate: a rate of 0 would otherwise bring up the text about too
    // many errors.
    QTest::newRow("unknown kind 3 rates nothing, even at a bad rate") << 3 << 180 << 0 << false << QString();
}

void TestFigures::rating()
{
    QFETCH(int, speedKind);
    QFETCH(int, speed);
    QFETCH(int, corrRate);
    QFETCH(bool, rated);
    QFETCH(QString, text);

    const std::optional<QString> rating = RatingText(speedKind, speed, corrRate);
    QCOMPARE(rating.has_value(), rated);
    // The comparison above has already left the test if the two disagree, so the optional holds a
    // value when it is dereferenced here.
    if (rated)
        QCOMPARE(*rating, text);
}

// No widgets are involved, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestFigures)
#include "tst_figures.moc"
