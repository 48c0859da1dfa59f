// Loading the options at a drill start: first use, normal loads, and the
// failures that stop a start part-way.

#include <QElapsedTimer>
#include "testsupport.h"

#include "clock.h"
#include "exception.h"
#include "generator.h"
#include "mainForm.h"
#include "otForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QtTest>

// Each test puts an options file in place or leaves it out, starts a drill through StartTest or a
// click on bbtnTest, then compares the main form's fields, the options dialog's controls and the
// file. The forms are built once and shared by all tests. init() resets only the main form's side,
// so text left in the dialog by one load is still there in the next test.
class TestSettings : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Qt Test runs the slots in the order declared here. This one has to come before any test that
    // loads options, because it expects edtTimeTest to be still empty after the first start.
    void firstStartWritesDefaultsInOrderAndSecondStartReadsThem();
    void firstUseMarker_data();
    void firstUseMarker();
    void formatAndSpeedSelectTheirOptions_data();
    void formatAndSpeedSelectTheirOptions();
    void badValueStopsTheStartAfterEarlierFields_data();
    void badValueStopsTheStartAfterEarlierFields();
    void failedStartShowsErrorAndLeavesRunningDrill();
    void everyBoxAboutAStoredValueNamesTheFile_data();
    void everyBoxAboutAStoredValueNamesTheFile();
    void hugeBadValueIsNamedShortenedAndShownAtOnce_data();
    void hugeBadValueIsNamedShortenedAndShownAtOnce();
    void unwritableFolderFailsFirstWriteClearly();
    void garbledFileIsReportedAndKept();
    void inPlaceSaveDuringDrillStartsIsLoadedNotReplaced();

private:
    // The name must be the object name of a control in frmOtSet: findChild gives null for any
    // other, and the callers use the result unchecked.
    QLineEdit *optionsEdit(const char *name) const { return frmOtSet->findChild<QLineEdit *>(name); }
    QRadioButton *optionsRadio(const char *name) const { return frmOtSet->findChild<QRadioButton *>(name); }
    void resetDrillFields();
};

void TestSettings::initTestCase()
{
    SeedRand(1);
    CreateForms();
}

void TestSettings::init()
{
    // Every test starts with its own configuration folder. Otherwise the first-use test could find
    // a stored file, and the plain file that blocks the options folder in one test would get in
    // the way of the next.
    freshConfigHome();
    Clock::freeze(50000);
    // A drill started by an earlier test leaves the timer running, and the tests of failed starts
    // take an inactive timer as proof that no drill began.
    frmMain->Timer1.stop();
    resetDrillFields();
}

void TestSettings::cleanupTestCase()
{
    DestroyForms();
}

// No test here expects a zero in these fields after a start, so a value that matches must come
// from a load made since the reset, not from an earlier test.
void TestSettings::resetDrillFields()
{
    frmMain->dataKind = 0;
    frmMain->speedKind = 0;
    frmMain->timeLimit = 0;
    frmMain->errDelay = 0;
}

void TestSettings::firstStartWritesDefaultsInOrderAndSecondStartReadsThem()
{
    frmMain->StartTest();

    QCOMPARE(frmMain->dataKind, 1);
    QCOMPARE(frmMain->speedKind, 1);
    QCOMPARE(frmMain->errDelay, 200u); // the first drill flags for 200 ms, while "100" is stored
    QCOMPARE(frmMain->timeLimit, 600u);
    const QByteArray file = readOptionsFile();
    const QList<QByteArray> order{"\"dataOT\"=\"1\"",   "\"speedOT\"=\"1\"",   "\"isMaskNotNumKey\"=\"true\"",
                                  "\"tmTest\"=\"600\"", "\"tmDelay\"=\"100\"", "\"isFirstUse\"=\"false\""};
    // indexOf gives -1 for a missing line, so one comparison catches both a missing line and one
    // out of order. Starting at -1 lets the first line sit at offset 0.
    qsizetype previous = -1;
    for (const QByteArray &line : order) {
        const qsizetype at = file.indexOf(line);
        QVERIFY2(at > previous, line.constData());
        previous = at;
    }
    QCOMPARE(optionsEdit("edtTimeTest")->text(), QString()); // first use loads nothing into the dialog

    // The first start stored isFirstUse as "false", so this one loads the file: the delay goes
    // from 200 to the stored 100, and the dialog's boxes are filled.
    frmMain->StartTest();
    QCOMPARE(frmMain->errDelay, 100u);
    QCOMPARE(optionsEdit("edtTimeTest")->text(), QStringLiteral("600"));
    QCOMPARE(optionsEdit("edtTimeDelay")->text(), QStringLiteral("100"));
}

// What counts is whether the marker has any text, not what the text says: even "true" loads the
// stored options.
void TestSettings::firstUseMarker_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("defaultsWritten");

    QTest::newRow("\"true\" loads") << "true" << false;
    QTest::newRow("any text loads") << "no" << false;
    QTest::newRow("empty rewrites the defaults") << "" << true;
    // A null QString compares equal to the empty one in the row above; only isNull() tells them
    // apart. This row stands for a file without the marker.
    QTest::newRow("deleted rewrites the defaults") << QString() << true;
}

void TestSettings::firstUseMarker()
{
    QFETCH(QString, marker);
    QFETCH(bool, defaultsWritten);

    // 3 and 250 differ from the first-use values 1 and 200, so the fields show which way the start
    // went.
    writeOptions(storedOptions({{"isFirstUse", marker}, {"dataOT", "3"}, {"tmDelay", "250"}}));
    frmMain->StartTest();

    const QByteArray file = readOptionsFile();
    QCOMPARE(file.contains("\"dataOT\"=\"1\""), defaultsWritten);
    QCOMPARE(frmMain->dataKind, defaultsWritten ? 1 : 3);
    QCOMPARE(frmMain->errDelay, defaultsWritten ? 200u : 250u);
}

void TestSettings::formatAndSpeedSelectTheirOptions_data()
{
    QTest::addColumn<QString>("dataOT");
    QTest::addColumn<QString>("speedOT");
    QTest::addColumn<int>("dataKind");
    QTest::addColumn<int>("speedKind");
    QTest::addColumn<QString>("formatButton");
    QTest::addColumn<QString>("speedButton");

    // clang-format off
    QTest::newRow("format 4, word speed")                << "4" << "2" << 4 << 2 << "rbAllNumWithDot5"  << "rbWordSpeed";
    QTest::newRow("format 5, keystroke speed")           << "5" << "1" << 5 << 1 << "rbPartNumWithDot5" << "rbClickSpeed";
    // The load before left 2 and 2. Neither "0" nor "3" selects anything, so both fields and both
    // radio buttons stay as they were.
    QTest::newRow("format 0 and speed 3 change nothing") << "0" << "3" << 2 << 2 << "rbPartNumWithDot"  << "rbWordSpeed";
    // The two options are handled independently: the format stays at 2 while the speed still
    // changes from 2 to 1.
    QTest::newRow("format 6 changes nothing")            << "6" << "1" << 2 << 1 << "rbPartNumWithDot"  << "rbClickSpeed";
    // clang-format on
}

void TestSettings::formatAndSpeedSelectTheirOptions()
{
    QFETCH(QString, dataOT);
    QFETCH(QString, speedOT);
    // What the previous load left.
    writeOptions(storedOptions({{"dataOT", "2"}, {"speedOT", "2"}}));
    frmMain->StartTest();

    writeOptions(storedOptions({{"dataOT", dataOT}, {"speedOT", speedOT}, {"tmTest", "30"}}));
    frmMain->StartTest();

    QTEST(frmMain->dataKind, "dataKind");
    QTEST(frmMain->speedKind, "speedKind");
    QFETCH(QString, formatButton);
    QFETCH(QString, speedButton);
    QVERIFY(optionsRadio(qPrintable(formatButton))->isChecked());
    QVERIFY(optionsRadio(qPrintable(speedButton))->isChecked());
    QCOMPARE(frmMain->timeLimit, 30u); // loading went on after the ignored values
}

// The dialog's box is filled before its text is converted, so "abc" shows in the box while
// timeLimit keeps its 7. A value of the wrong type fails on reading and never reaches the box,
// which still says "before".
void TestSettings::badValueStopsTheStartAfterEarlierFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("timeLimitSet");
    QTest::addColumn<QString>("shownTestTime");
    QTest::addColumn<QString>("shownDelay");

    // clang-format off
    QTest::newRow("tmTest \"abc\"")                         << "tmTest"  << "abc"            << false << "abc" << "before";
    QTest::newRow("tmTest \" 30\"")                         << "tmTest"  << " 30"            << false << " 30" << "before";
    QTest::newRow("tmDelay stored as a number")             << "tmDelay" << "dword:0000000a" << true  << "45"  << "before";
    QTest::newRow("tmDelay \"1e2\" is shown, then refused") << "tmDelay" << "1e2"            << true  << "45"  << "1e2";
    // clang-format on
}

// The start stops at the bad value: what was loaded before it stays loaded,
// nothing after it changes, and the drill does not start.
void TestSettings::badValueStopsTheStartAfterEarlierFields()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, timeLimitSet);
    QFETCH(QString, shownTestTime);
    QFETCH(QString, shownDelay);

    // The tested pair comes last because in the tmTest rows the name appears twice, and the later
    // value, such as "abc", has to win over "45".
    writeOptions(storedOptions({{"dataOT", "4"}, {"speedOT", "2"}, {"tmTest", "45"}, {name, value}}));
    // These marks differ from everything stored in the file, so a field that still holds its mark
    // was not touched by the failed start.
    frmMain->timeLimit = 7;
    frmMain->errDelay = 9;
    frmMain->startTick = 1234;
    frmMain->findChild<QLineEdit *>("edtRONum1")->setText(QStringLiteral("kept"));
    optionsEdit("edtTimeDelay")->setText(QStringLiteral("before"));

    QVERIFY_THROWS_EXCEPTION(Exception, frmMain->StartTest());

    QCOMPARE(frmMain->dataKind, 4);
    QCOMPARE(frmMain->speedKind, 2);
    QCOMPARE(optionsEdit("edtTimeTest")->text(), shownTestTime);
    QCOMPARE(frmMain->timeLimit, timeLimitSet ? 45u : 7u);
    QCOMPARE(frmMain->errDelay, 9u);
    QCOMPARE(optionsEdit("edtTimeDelay")->text(), shownDelay);
    QCOMPARE(frmMain->startTick, 1234u);
    QVERIFY(!frmMain->Timer1.isActive());
    QCOMPARE(frmMain->findChild<QLineEdit *>("edtRONum1")->text(), QStringLiteral("kept"));
}

// Through the button: the standard error box names the bad text, and a drill
// that was running keeps running.
void TestSettings::failedStartShowsErrorAndLeavesRunningDrill()
{
    writeOptions(storedOptions());
    frmMain->StartTest();
    const quint32 startTick = frmMain->startTick;
    frmMain->hitCount = 12;

    writeOptions(storedOptions({{"tmTest", "abc"}}));
    // With the clock frozen, a restarted drill would get the same tick as the first. The three
    // seconds make a restart visible in startTick.
    Clock::advance(3000);
    // The catcher has to exist before the click, since the error box is modal and click() returns
    // only once the box is closed.
    ModalCatcher catcher;
    frmMain->findChild<QPushButton *>("bbtnTest")->click();

    QCOMPARE(catcher.messages.size(), 1);
    QVERIFY2(catcher.messages.first().contains("abc"), qPrintable(catcher.messages.first()));
    QVERIFY(frmMain->Timer1.isActive());
    QCOMPARE(frmMain->startTick, startTick);
    QCOMPARE(frmMain->hitCount, 12.0);
}

void TestSettings::everyBoxAboutAStoredValueNamesTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("says"); // besides the file

    QTest::newRow("tmDelay stored as a number") << "tmDelay"
                                                << "dword:0000000a"
                                                << "注册表值 \"tmDelay\" 的数据类型不正确";
    QTest::newRow("dataOT stored as a number") << "dataOT"
                                               << "dword:00000001"
                                               << "注册表值 \"dataOT\" 的数据类型不正确";
    QTest::newRow("tmTest \"abc\"") << "tmTest"
                                    << "abc"
                                    << "不是有效的整数";
}

// Through the button, as a person meets it: the box says which file to mend.
void TestSettings::everyBoxAboutAStoredValueNamesTheFile()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, says);

    writeOptions(storedOptions({{name, value}}));
    ModalCatcher catcher;
    frmMain->findChild<QPushButton *>("bbtnTest")->click();

    // A failed QCOMPARE leaves the test, so first() below is never called on an empty list.
    QCOMPARE(catcher.messages.size(), 1);
    const QString shown = catcher.messages.first();
    QVERIFY2(shown.contains(QStringLiteral("设置文件 \"%1\"").arg(optionsFilePath())), qPrintable(shown));
    QVERIFY2(shown.contains(says), qPrintable(shown));
}

void TestSettings::hugeBadValueIsNamedShortenedAndShownAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("digits");

    QTest::newRow("tmTest, 61 digits") << "tmTest" << 61;
    QTest::newRow("tmDelay, 1,000,000 digits") << "tmDelay" << 1000000;
}

// A value pasted by mistake: the box comes within a second, names the option
// and the file, and quotes the value by its start and length.
void TestSettings::hugeBadValueIsNamedShortenedAndShownAtOnce()
{
    QFETCH(QString, name);
    QFETCH(int, digits);

    writeOptions(storedOptions({{name, QString(digits, u'9')}}));
    ModalCatcher catcher;
    QElapsedTimer shown;
    // Real time is needed here, as Clock stands still. The measured span covers the load, the
    // refusal and the box being shown and closed.
    shown.start();
    frmMain->findChild<QPushButton *>("bbtnTest")->click();
    const qint64 ms = shown.elapsed();

    // The whole text is compared: for 61 digits the box quotes 40 nines and an ellipsis, then
    // gives the full length, 61.
    QCOMPARE(catcher.messages,
             QStringList{QStringLiteral("设置文件 \"%1\" 中的设置 %2 的值 \"%3…\" (共 %4 个字符) 不是有效的整数")
                             .arg(optionsFilePath(), name, QString(40, u'9'))
                             .arg(digits)});
    QVERIFY2(ms < 1000, qPrintable(QStringLiteral("the box came after %1 ms").arg(ms)));
    QVERIFY(!frmMain->Timer1.isActive());
}

void TestSettings::unwritableFolderFailsFirstWriteClearly()
{
    // A regular file where the options folder would have to be made.
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Opening it for writing creates the file, and a folder cannot be made at a path that a file
    // already holds.
    QFile blocker(home + "/Halvorn");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    try {
        frmMain->StartTest();
        // QFAIL records the failure and returns from the test; it throws nothing, so the handler
        // below does not swallow it.
        QFAIL("the start should have failed");
    } catch (const Exception &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(home + "/Halvorn"), qPrintable(message));
    }
    // The defaults were set in memory before the write failed.
    QCOMPARE(frmMain->errDelay, 200u);
    // init() stopped the timer, so an active one here could only come from this start.
    QVERIFY(!frmMain->Timer1.isActive());
}

void TestSettings::garbledFileIsReportedAndKept()
{
    // The second line lacks its closing quote, while the lines around it are well formed.
    writeOptions({"\"dataOT\"=\"2\"", "\"speedOT\"=\"1", "\"isFirstUse\"=\"false\""});
    const QByteArray before = readOptionsFile();

    try {
        frmMain->StartTest();
        QFAIL("the start should have failed");
    } catch (const Exception &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.contains(optionsFilePath()) && message.contains("5"), qPrintable(message));
    }
    // Compared byte for byte: the failed start must neither repair the file nor write the defaults
    // over it.
    QCOMPARE(readOptionsFile(), before);
}

// An editor saving the file in place (truncate, 30 ms, write) while drills
// start: every start loads the edited values, and none writes the defaults
// over the file.
void TestSettings::inPlaceSaveDuringDrillStartsIsLoadedNotReplaced()
{
    // All four values differ from the defaults 1, 1, 600 and 100, so a start that fell back to the
    // defaults would show in every field.
    writeOptions(storedOptions({{"dataOT", "4"}, {"speedOT", "2"}, {"tmTest", "45"}, {"tmDelay", "70"}}));
    const QByteArray edited = readOptionsFile();
    auto editor = std::make_unique<InPlaceEditor>(edited);
    ModalCatcher catcher;
    for (int start = 0; start < 200; ++start) {
        // A random pause of up to 20 ms lets the starts fall at different moments of a save:
        // before the truncation, while the file is empty, or after the write.
        QThread::usleep(QRandomGenerator::global()->bounded(0, 20000));
        // Without the reset, a start that loaded nothing would pass on the values of the round
        // before.
        resetDrillFields();
        frmMain->findChild<QPushButton *>("bbtnTest")->click();
        QVERIFY2(catcher.messages.isEmpty(), qPrintable(catcher.messages.join('\n')));
        QCOMPARE(frmMain->dataKind, 4);
        QCOMPARE(frmMain->speedKind, 2);
        QCOMPARE(frmMain->timeLimit, 45u);
        QCOMPARE(frmMain->errDelay, 70u);
    }
    // The pauses average about 10 ms, so 200 starts last some two seconds. Fewer saves than this
    // in that time would leave the overlap largely untested.
    QVERIFY2(editor->saves() > 20, "the editor hardly saved: the race did not happen");
    // The editor has to be gone before the last read, which could otherwise meet a file that is
    // truncated and not yet written.
    editor.reset();
    QCOMPARE(readOptionsFile(), edited);
}

QTEST_MAIN(TestSettings)
#include "tst_main_settings.moc"
