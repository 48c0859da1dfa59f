// The error flag's wait while keys keep coming: keys typed while the flag is
// up land in the box being checked, and an Enter checks again inside the
// running wait. A right entry checked then ends at once; a wrong one waits
// with the running check. The flag stays up for the stored time from the
// first wrong Enter, however many keys arrive, and the stack does not grow
// with them; when it comes down, the wrong checks made meanwhile end, the
// last one first, and the first check ends last. Keys arrive as real keys
// do, queued for the window while the program waits, and the clock is moved
// between them.

#include "testsupport.h"

#include "Korlib.h"
#include "clock.h"
#include "decisionForm.h"
#include "generator.h"
#include "mainForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

constexpr std::uint32_t FirstEnterAt = 1000000;

// Calls a function for every event of one kind that reaches the watched objects.
class EventWatch : public QObject
{
public:
    EventWatch(QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen([seen = std::move(seen)](QObject *) { seen(); })
    {
    }
    EventWatch(QEvent::Type type, std::function<void(QObject *)> seen) : m_type(type), m_seen(std::move(seen)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen(watched);
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QObject *)> m_seen;
};

// Queues a key for the main window, to be delivered by whichever loop runs.
void postKey(Qt::Key key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = Qt::KeypadModifier)
{
    QWindow *window = frmMain->windowHandle();
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

void postEnter()
{
    postKey(Qt::Key_Enter);
}

// The digit keys of the keypad that type `text`, then Enter.
void postEntry(const QString &text)
{
    for (const QChar digit : text)
        postKey(Qt::Key(Qt::Key_0 + digit.digitValue()), QString(digit));
    postEnter();
}

// Five targets as the table below writes them: a digit is the target the
// test put there, "_" an emptied target, "r" one of the first row drawn
// after that and "s" one of the second.
QStringList targetsAs(const QString &pattern, const QStringList &rows)
{
    QStringList texts;
    for (int n = 0; n < 5; ++n) {
        const QChar c = pattern.at(n);
        if (c == '_')
            texts << QString();
        else if (c == 'r')
            texts << rows.at(n);
        else if (c == 's')
            texts << rows.at(5 + n);
        else
            texts << QString(c);
    }
    return texts;
}

} // namespace

class TestFlagWait : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void burstOfEnterWhileTheFlagIsUp_data();
    void burstOfEnterWhileTheFlagIsUp();
    void keysDuringTheWaitLandInTheCheckedBox_data();
    void keysDuringTheWaitLandInTheCheckedBox();
    void checksDuringTheWaitEndLastFirst();
    void secondCheckDuringTheWait_data();
    void secondCheckDuringTheWait();
    void movingTheClockEndsTheWaitWithoutPolling();

private:
    void startWithWrongEntry(const QString &delay, int pair);
    // Confirms the wrong entry with Enter and then, inside the wait, moves the
    // clock by `stepMs` at a time, calling `tick` with the time since that
    // Enter after each move, until the flag is down (or `limitMs` passed).
    // Returns how long the flag was up by the clock.
    std::uint32_t confirmAndRun(std::uint32_t stepMs, const std::function<void(std::uint32_t)> &tick,
                                std::uint32_t limitMs = 120000);

    // The stack used by the deepest key that reached an entry box, against the shallowest.
    std::uintptr_t m_deepest = 0;
    std::uintptr_t m_shallowest = 0;
};

void TestFlagWait::initTestCase()
{
    freshConfigHome();
    CreateForms();
    showMainWindowWithoutDrill();
    QVERIFY(!flag()->isVisible());

    auto *stackWatch = new EventWatch(QEvent::KeyPress, [this] {
        volatile char probe = 0;
        const auto here = reinterpret_cast<std::uintptr_t>(&probe);
        m_deepest = m_deepest ? std::min(m_deepest, here) : here;
        m_shallowest = std::max(m_shallowest, here);
    });
    stackWatch->setParent(this);
    for (int n = 1; n <= 5; ++n)
        box(QStringLiteral("edtNum%1").arg(n))->installEventFilter(stackWatch);
}

void TestFlagWait::init()
{
    Clock::freeze(FirstEnterAt);
    m_deepest = 0;
    m_shallowest = 0;
}

void TestFlagWait::cleanupTestCase()
{
    DestroyForms();
}

// A test with keystroke speed; the entry box of `pair` holds "2" under the target "1".
void TestFlagWait::startWithWrongEntry(const QString &delay, int pair)
{
    writeOptions(storedOptions({{"speedOT", "1"}, {"tmDelay", delay}}));
    frmMain->StartTest();
    QLineEdit *entry = box(QStringLiteral("edtNum%1").arg(pair));
    entry->setFocus();
    box(QStringLiteral("edtRONum%1").arg(pair))->setText(QStringLiteral("1"));
    QTest::keyClick(frmMain->windowHandle(), Qt::Key_2, Qt::KeypadModifier);
    QCOMPARE(entry->text(), QStringLiteral("2"));
    QCOMPARE(frmMain->hitCount, 0.0);
}

std::uint32_t TestFlagWait::confirmAndRun(std::uint32_t stepMs, const std::function<void(std::uint32_t)> &tick,
                                          std::uint32_t limitMs)
{
    std::uint32_t flagDownAt = 0;
    bool flagDown = false;
    EventWatch hideWatch(QEvent::Hide, [&] {
        flagDown = true;
        flagDownAt = Clock::GetTickCount() - FirstEnterAt;
    });
    flag()->installEventFilter(&hideWatch);

    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        const std::uint32_t since = Clock::GetTickCount() - FirstEnterAt;
        if (flagDown || since >= limitMs) {
            driver.stop();
            return;
        }
        Clock::advance(stepMs);
        tick(since + stepMs);
    });
    bool flagWasUp = false;
    QTimer::singleShot(0, this, [&] {
        flagWasUp = flag()->isVisible();
        driver.start();
    });
    QTest::keyClick(frmMain->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);

    flag()->removeEventFilter(&hideWatch);
    driver.stop();
    QCoreApplication::processEvents(); // what the last step posted
    if (!flagWasUp)
        qWarning("the flag was not up during the wait");
    if (!flagDown)
        qWarning("the flag was still up %u ms after the first wrong Enter", limitMs);
    return flagDown && flagWasUp ? flagDownAt : limitMs;
}

void TestFlagWait::burstOfEnterWhileTheFlagIsUp_data()
{
    QTest::addColumn<QString>("tmDelay");
    QTest::addColumn<int>("pair");   // of the wrong entry
    QTest::addColumn<int>("keys");   // Enter keys typed while the flag is up
    QTest::addColumn<int>("gapMs");  // between two of them
    QTest::addColumn<int>("flagMs"); // how long the flag stays up

    // clang-format off
    QTest::newRow("stored time")                << "3000"   << 1 << 2900 << 1 << 3000;
    QTest::newRow("stored time over the bound") << "600000" << 1 << 4500 << 2 << 10000;
    QTest::newRow("last pair")                  << "3000"   << 5 << 2900 << 1 << 3000;
    // clang-format on
}

// A held Enter on a wrong entry: every repeat finds the wrong entry still in
// the box, since the focus stays there for the whole wait, and checks it
// again. When the wait ends, each of those checks empties the pair and moves
// on, and the first check does so last.
void TestFlagWait::burstOfEnterWhileTheFlagIsUp()
{
    QFETCH(QString, tmDelay);
    QFETCH(int, pair);
    QFETCH(int, keys);
    QFETCH(int, gapMs);
    startWithWrongEntry(tmDelay, pair);
    SeedRand(7); // the rows drawn from here on are known
    const QStringList before = targets();
    QLineEdit *entry = box(QStringLiteral("edtNum%1").arg(pair));
    bool stayedInTheBox = true;

    int posted = 0;
    const std::uint32_t flagMs = confirmAndRun(gapMs, [&](std::uint32_t) {
        stayedInTheBox = stayedInTheBox && QApplication::focusWidget() == entry && entry->text() == "2";
        if (posted < keys) {
            postEnter();
            ++posted;
        }
    });

    QCOMPARE(posted, keys);
    QTEST(int(flagMs), "flagMs");
    QVERIFY(stayedInTheBox);
    QVERIFY(!flag()->isVisible());
    const std::uintptr_t stackBytes = m_shallowest - m_deepest;
    qInfo("%d Enter keys while the flag was up: stack %zu bytes deep, flag up %u ms", keys, size_t(stackBytes), flagMs);
    QVERIFY2(stackBytes < 64 * 1024, qPrintable(QString::number(stackBytes)));

    // The first check and every repeat, each a wrong entry.
    const double checks = keys + 1;
    QCOMPARE(frmMain->hitCount, checks);
    QCOMPARE(frmMain->wordCount, checks);
    QCOMPARE(frmMain->errCount, checks);
    QCOMPARE(frmMain->findChild<QLabel *>("stCorrRate")->text(), QStringLiteral("正确率:0%"));
    QCOMPARE(entry->text(), QString());
    QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("edtNum%1").arg(pair % 5 + 1)));
    if (pair < 5) {
        QStringList expected = before;
        expected[pair - 1].clear();
        QCOMPARE(targets(), expected);
    } else {
        // Every check of pair 5 drew a row; the last of them shows.
        SeedRand(7);
        QStringList last;
        for (int n = 0; n < 5 * (keys + 1); ++n) {
            const QString text = NumberText(DrawNumber(1), QStringLiteral("."));
            if (n >= 5 * keys)
                last << text;
        }
        QCOMPARE(targets(), last);
    }
}

void TestFlagWait::keysDuringTheWaitLandInTheCheckedBox_data()
{
    QTest::addColumn<QString>("speedOT");
    QTest::addColumn<double>("hitCount");

    QTest::newRow("keystroke speed") << "1" << 3.0; // both Enter keys and the 4
    QTest::newRow("word speed") << "2" << 2.0;      // both Enter keys
}

// A wrong Enter, a second Enter 0.6 s later and then the 4 of the next
// target: both keys go to the box being checked, the second Enter checks the
// wrong entry again, and nothing moves until the flag comes down at the
// stored time; then the pair is empty and the focus in the next box, which
// holds nothing.
void TestFlagWait::keysDuringTheWaitLandInTheCheckedBox()
{
    QFETCH(QString, speedOT);
    writeOptions(storedOptions({{"speedOT", speedOT}, {"tmDelay", "2000"}}));
    frmMain->StartTest();
    box("edtRONum1")->setText(QStringLiteral("1"));
    box("edtRONum2")->setText(QStringLiteral("4"));
    typeKey(frmMain, Qt::Key_2, Qt::KeypadModifier);
    QStringList during;

    const std::uint32_t flagMs = confirmAndRun(100, [&](std::uint32_t since) {
        if (since == 600) {
            postEnter();
        } else if (since == 1000) {
            postKey(Qt::Key_4, QStringLiteral("4"));
        } else if (since == 1100 || since == 1900) {
            during << QApplication::focusWidget()->objectName() << box("edtNum1")->text() << box("edtNum2")->text()
                   << box("edtRONum1")->text() << (flag()->isVisible() ? "flag up" : "flag down");
        }
    });

    const QStringList inTheWait = {"edtNum1", "24", "", "1", "flag up"};
    QCOMPARE(during, inTheWait + inTheWait);
    QCOMPARE(flagMs, 2000u);
    QCOMPARE(box("edtNum1")->text(), QString());
    QCOMPARE(box("edtRONum1")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), box("edtNum2"));
    QCOMPARE(box("edtNum2")->text(), QString());
    QCOMPARE(box("edtNum3")->text(), QString());
    QCOMPARE(box("edtRONum2")->text(), QStringLiteral("4"));
    QFETCH(double, hitCount);
    QCOMPARE(frmMain->hitCount, hitCount);
    QCOMPARE(frmMain->wordCount, 2.0);
    QCOMPARE(frmMain->errCount, 2.0);
    QCOMPARE(frmMain->findChild<QLabel *>("stCorrRate")->text(), QStringLiteral("正确率:0%"));
}

// Entries confirmed while the flag is up in boxes that the mouse chose: a
// right one ends at once (its pair emptied, the focus on), a wrong one waits
// and keeps the flag up no longer: it comes down at the stored time after the
// first wrong Enter. Then the waiting checks end the last first: pair 5's new
// row comes before pair 1 is emptied, and the first check ends last, moving
// on from pair 1 as it always does.
void TestFlagWait::checksDuringTheWaitEndLastFirst()
{
    startWithWrongEntry("8000", 1);
    box("edtRONum3")->setText(QStringLiteral("7"));
    box("edtRONum4")->setText(QStringLiteral("44"));
    box("edtRONum5")->setText(QStringLiteral("5"));
    SeedRand(7);
    const QStringList rowOfPair5 = [] {
        QStringList row;
        for (int n = 0; n < 5; ++n)
            row << NumberText(DrawNumber(1), QStringLiteral("."));
        return row;
    }();
    SeedRand(7);
    const QStringList before = targets();
    QStringList snapshots;
    const auto snapshot = [&] {
        snapshots << QApplication::focusWidget()->objectName() << (flag()->isVisible() ? "flag up" : "flag down");
        for (int n = 1; n <= 5; ++n)
            snapshots << box(QStringLiteral("edtNum%1").arg(n))->text();
        snapshots << targets() << frmMain->findChild<QLabel *>("stCorrRate")->text();
    };

    const std::uint32_t flagMs = confirmAndRun(100, [&](std::uint32_t since) {
        if (since == 3000) {
            postEnter(); // the wrong entry of pair 1 again
        } else if (since == 4000) {
            postEntry("9"); // into pair 1, still wrong
        } else if (since == 5000) {
            QTest::mouseClick(box("edtNum3"), Qt::LeftButton);
            postEntry("7"); // right, in pair 3
        } else if (since == 5500) {
            postEntry("44"); // right, in pair 4, where the focus went
        } else if (since == 5600) {
            snapshot();
        } else if (since == 6000) {
            postEntry("6"); // wrong, in pair 5, where the focus went
        } else if (since == 7900) {
            snapshot();
        }
    });

    const QStringList targetsDuring = {"1", before.at(1), "", "", "5"};
    const QStringList afterTheRightOnes = QStringList({"edtNum5", "flag up", "29", "", "", "", ""}) + targetsDuring
                                          + QStringList({"正确率:40%"});
    QCOMPARE(snapshots.mid(0, afterTheRightOnes.size()), afterTheRightOnes);
    // (Not the status texts: a waiting check refreshes them when it ends, the
    // drill timer at its own ticks.)
    const QStringList beforeItsTime = QStringList({"edtNum5", "flag up", "29", "", "", "", "6"}) + targetsDuring;
    QCOMPARE(snapshots.mid(afterTheRightOnes.size(), beforeItsTime.size()), beforeItsTime);
    QCOMPARE(flagMs, 8000u);
    QCOMPARE(frmMain->wordCount, 6.0);
    QCOMPARE(frmMain->errCount, 4.0);
    QCOMPARE(frmMain->findChild<QLabel *>("stCorrRate")->text(), QStringLiteral("正确率:33%"));
    for (int n = 1; n <= 5; ++n)
        QCOMPARE(box(QStringLiteral("edtNum%1").arg(n))->text(), QString());
    QStringList expected = rowOfPair5;
    expected[0].clear();
    QCOMPARE(targets(), expected);
    QCOMPARE(QApplication::focusWidget(), box("edtNum2"));
}

void TestFlagWait::secondCheckDuringTheWait_data()
{
    QTest::addColumn<int>("first");        // pair of the wrong entry whose flag is up
    QTest::addColumn<int>("second");       // pair of the entry confirmed meanwhile
    QTest::addColumn<bool>("right");       // whether that entry is right
    QTest::addColumn<int>("focusDuring");  // entry box with the focus after it, flag still up
    QTest::addColumn<QString>("during");   // the targets then
    QTest::addColumn<int>("focusAfter");   // once the flag is down
    QTest::addColumn<QString>("after");    // the targets then
    QTest::addColumn<QString>("corrRate"); // of the two entries

    // clang-format off
    QTest::newRow("right, box 1, another") << 4 << 1 << true  << 2 << "_2345" << 5 << "_23_5" << "50%";
    QTest::newRow("wrong, box 1, another") << 4 << 1 << false << 1 << "12345" << 5 << "_23_5" << "0%";
    QTest::newRow("right, box 2, another") << 5 << 2 << true  << 3 << "1_345" << 1 << "rrrrr" << "50%";
    QTest::newRow("wrong, box 2, another") << 5 << 2 << false << 2 << "12345" << 1 << "rrrrr" << "0%";
    QTest::newRow("right, box 3, another") << 1 << 3 << true  << 4 << "12_45" << 2 << "_2_45" << "50%";
    QTest::newRow("wrong, box 3, another") << 1 << 3 << false << 3 << "12345" << 2 << "_2_45" << "0%";
    QTest::newRow("right, box 4, another") << 2 << 4 << true  << 5 << "123_5" << 3 << "1_3_5" << "50%";
    QTest::newRow("wrong, box 4, another") << 2 << 4 << false << 4 << "12345" << 3 << "1_3_5" << "0%";
    QTest::newRow("right, box 5, another") << 3 << 5 << true  << 1 << "rrrrr" << 4 << "rr_rr" << "50%";
    QTest::newRow("wrong, box 5, another") << 3 << 5 << false << 5 << "12345" << 4 << "rr_rr" << "0%";
    QTest::newRow("right, box 1, same")    << 1 << 1 << true  << 2 << "_2345" << 2 << "_2345" << "50%";
    QTest::newRow("wrong, box 1, same")    << 1 << 1 << false << 1 << "12345" << 2 << "_2345" << "0%";
    QTest::newRow("right, box 2, same")    << 2 << 2 << true  << 3 << "1_345" << 3 << "1_345" << "50%";
    QTest::newRow("wrong, box 2, same")    << 2 << 2 << false << 2 << "12345" << 3 << "1_345" << "0%";
    QTest::newRow("right, box 3, same")    << 3 << 3 << true  << 4 << "12_45" << 4 << "12_45" << "50%";
    QTest::newRow("wrong, box 3, same")    << 3 << 3 << false << 3 << "12345" << 4 << "12_45" << "0%";
    QTest::newRow("right, box 4, same")    << 4 << 4 << true  << 5 << "123_5" << 5 << "123_5" << "50%";
    QTest::newRow("wrong, box 4, same")    << 4 << 4 << false << 4 << "12345" << 5 << "123_5" << "0%";
    QTest::newRow("right, box 5, same")    << 5 << 5 << true  << 1 << "rrrrr" << 1 << "sssss" << "50%";
    QTest::newRow("wrong, box 5, same")    << 5 << 5 << false << 5 << "12345" << 1 << "sssss" << "0%";
    // clang-format on
}

// A second entry confirmed while the first one's flag is up, in the same box
// or in another that the mouse chose. The targets are the digits 1 to 5; the
// first entry is a wrong "2" under its target (the 1 in pair 1: "12"), and
// the second is the box's target typed anew, or a 0 added to what the box holds.
void TestFlagWait::secondCheckDuringTheWait()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, right);
    writeOptions(storedOptions({{"speedOT", "1"}, {"tmDelay", "3000"}}));
    frmMain->StartTest();
    for (int n = 1; n <= 5; ++n)
        box(QStringLiteral("edtRONum%1").arg(n))->setText(QString::number(n));
    QLineEdit *firstEntry = box(QStringLiteral("edtNum%1").arg(first));
    firstEntry->setFocus();
    typeKey(frmMain, Qt::Key_0, Qt::KeypadModifier);
    SeedRand(7);
    QStringList rows;
    for (int n = 0; n < 10; ++n)
        rows << NumberText(DrawNumber(1), QStringLiteral("."));
    SeedRand(7);
    QLineEdit *secondEntry = box(QStringLiteral("edtNum%1").arg(second));

    QString focusSeen;
    QStringList targetsSeen;
    bool upDuring = false;
    const std::uint32_t flagMs = confirmAndRun(100, [&](std::uint32_t since) {
        if (since == 1000) {
            if (second != first)
                QTest::mouseClick(secondEntry, Qt::LeftButton);
            else if (right)
                for (int n = firstEntry->text().size(); n > 0; --n)
                    postKey(Qt::Key_Backspace, QString(), Qt::NoModifier);
            postEntry(right ? QString::number(second) : QStringLiteral("0"));
        } else if (since == 1500) {
            focusSeen = QApplication::focusWidget()->objectName();
            targetsSeen = targets();
            upDuring = flag()->isVisible();
        }
    });

    QCOMPARE(flagMs, 3000u);
    QVERIFY(upDuring);
    QFETCH(int, focusDuring);
    QCOMPARE(focusSeen, QStringLiteral("edtNum%1").arg(focusDuring));
    QFETCH(QString, during);
    QCOMPARE(targetsSeen, targetsAs(during, rows));
    QVERIFY(!flag()->isVisible());
    QFETCH(int, focusAfter);
    QCOMPARE(QApplication::focusWidget(), box(QStringLiteral("edtNum%1").arg(focusAfter)));
    QFETCH(QString, after);
    QCOMPARE(targets(), targetsAs(after, rows));
    QCOMPARE(firstEntry->text(), QString());
    QCOMPARE(secondEntry->text(), QString());
    QCOMPARE(frmMain->wordCount, 2.0);
    QCOMPARE(frmMain->errCount, right ? 1.0 : 2.0);
    QFETCH(QString, corrRate);
    QCOMPARE(frmMain->findChild<QLabel *>("stCorrRate")->text(), QStringLiteral("正确率:") + corrRate);
}

// The wait sleeps until its deadline instead of waking up to look at the
// clock; a clock moved by hand wakes it.
void TestFlagWait::movingTheClockEndsTheWaitWithoutPolling()
{
    int timerEvents = 0;
    // Timers of the wait's kind; the windows' own one-off checks (where a
    // window manager put them) are not the wait's.
    EventWatch timers(QEvent::Timer, [&](QObject *receiver) {
        if (qobject_cast<QTimer *>(receiver))
            ++timerEvents;
    });
    // The window's own timers are not the wait's.
    frmMain->Timer1.stop();
    frmMain->Timer2.stop();
    qApp->installEventFilter(&timers);
    QTimer::singleShot(300, Qt::PreciseTimer, qApp, [] { Clock::advance(5000); });

    const std::uint32_t waited = Delay(5000);

    qApp->removeEventFilter(&timers);
    frmMain->Timer2.start();
    QCOMPARE(waited, 5000u);
    QVERIFY2(timerEvents <= 2, qPrintable(QString::number(timerEvents)));
}

QTEST_MAIN(TestFlagWait)
#include "tst_main_flagwait.moc"
