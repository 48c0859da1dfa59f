// The keyboard as a person uses it, keys sent to the windows (which route
// them to the focused control): the keypad's decimal key whatever the layout,
// typed exercise lengths, Enter on buttons, Tab with and without Ctrl, and the
// main window's strips when it is resized.

#include "testsupport.h"

#include "clock.h"
#include "decisionForm.h"
#include "generator.h"
#include "mainForm.h"
#include "timeForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestKeyboard : public TestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void decimalKeysInTheEntryBox_data();
    void decimalKeysInTheEntryBox();
    void decimalRowTypedOnAGermanKeypadIsCorrect();
    void typedLengthIsTheLength_data();
    void typedLengthIsTheLength();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void tabKeys_data();
    void tabKeys();
    void stripsFollowTheWindowSize_data();
    void stripsFollowTheWindowSize();

private:
    void startTest();
};

void TestKeyboard::initTestCase()
{
    SeedRand(1);
    freshConfigHome();
    CreateForms();
    showMainWindowWithoutDrill();
}

void TestKeyboard::init()
{
    Clock::freeze(1000000);
    frmMain->resize(577, 382);
    // A dialog of an earlier test may have left no window active.
    frmMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frmMain));
}

void TestKeyboard::cleanupTestCase()
{
    DestroyForms();
}

void TestKeyboard::startTest()
{
    writeOptions(storedOptions({{"dataOT", "3"}, {"tmDelay", "0"}}));
    frmMain->StartTest();
    QCOMPARE(QApplication::focusWidget(), box("edtNum1"));
}

// The locale here is C: the targets show ".". The keypad's decimal key is "."
// on a US layout and "," on a German one; either way it types ".". The main
// keyboard's keys type themselves. Each is one key, counted before it lands.
void TestKeyboard::decimalKeysInTheEntryBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QString>("text");

    QTest::newRow("keypad, US layout") << int(Qt::Key_Period) << true << "4.";
    QTest::newRow("keypad, German layout") << int(Qt::Key_Comma) << true << "4.";
    QTest::newRow("main keyboard full stop") << int(Qt::Key_Period) << false << "4.";
    QTest::newRow("main keyboard comma") << int(Qt::Key_Comma) << false << "4,";
}

void TestKeyboard::decimalKeysInTheEntryBox()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    startTest();
    typeKey(frmMain, Qt::Key_4, Qt::KeypadModifier);
    QCOMPARE(frmMain->hitCount, 0.0); // the first key lands in an empty box

    typeKey(frmMain, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QTEST(box("edtNum1")->text(), "text");
    QCOMPARE(frmMain->hitCount, 1.0);

    // Backspace removes the one character again.
    typeKey(frmMain, Qt::Key_Backspace);
    QCOMPARE(box("edtNum1")->text(), QStringLiteral("4"));
}

void TestKeyboard::decimalRowTypedOnAGermanKeypadIsCorrect()
{
    startTest();
    double keys = 0;
    for (int n = 1; n <= 5; ++n) {
        const QString target = box(QStringLiteral("edtRONum%1").arg(n))->text();
        QVERIFY2(target.contains(QLatin1Char('.')), qPrintable(target));
        keys += target.size();
        for (const QChar c : target)
            typeKey(frmMain, c == QLatin1Char('.') ? Qt::Key_Comma : Qt::Key(c.unicode()), Qt::KeypadModifier);
        typeKey(frmMain, Qt::Key_Enter, Qt::KeypadModifier);
    }
    QCOMPARE(frmMain->errCount, 0.0);
    QCOMPARE(frmMain->wordCount, 5.0);
    QCOMPARE(frmMain->hitCount, keys);
    QCOMPARE(child<QLabel>(frmMain, "stCorrRate")->text(), QStringLiteral("正确率:100%"));
}

void TestKeyboard::typedLengthIsTheLength_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("seconds");

    // Each is the start of a longer length in the list.
    QTest::newRow("30") << "30" << 30u;
    QTest::newRow("5") << "5" << 5u;
    QTest::newRow("15") << "15" << 15u;
    QTest::newRow("60") << "60" << 60u;
    QTest::newRow("a length in the list") << "350" << 350u;
}

void TestKeyboard::typedLengthIsTheLength()
{
    QFETCH(QString, typed);
    TfrmTime dialog;
    bool typedIn = false;
    ModalCatcher catcher([&](QWidget *modal) {
        if (modal != &dialog || typedIn)
            return false;
        // Keys go to the active window; typing before it is would miss the
        // selection that Tab makes.
        if (!dialog.isActiveWindow()) {
            dialog.activateWindow();
            return true;
        }
        typedIn = true;
        // The focus starts on "确定"; Tab goes into the length, selecting it.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        for (const QChar c : typed)
            QTest::keyClick(dialog.windowHandle(), Qt::Key(c.unicode()));
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        return true;
    });
    dialog.exec();
    QVERIFY(typedIn);
    QVERIFY(catcher.messages.isEmpty());
    QTEST(dialog.seconds, "seconds");
    QCOMPARE(dialog.findChild<QComboBox *>("cbxTime")->count(), 10);
}

void TestKeyboard::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");

    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
}

// "测试" comes second after the entry boxes in the tab order; pressed, it
// starts a test, which draws a row and puts the focus in the first box.
void TestKeyboard::enterPressesTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    startTest();
    for (const char *name : {"edtRONum1", "edtRONum2", "edtRONum3", "edtRONum4", "edtRONum5"})
        box(name)->clear();
    typeKey(frmMain, Qt::Key_Tab);
    typeKey(frmMain, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(frmMain, "bbtnTest"));

    typeKey(frmMain, Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QVERIFY(!box("edtRONum1")->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), box("edtNum1"));
}

// Every key pressed while the box holds text counts, the modifier keys
// held for the Tab too; only the Tab that moves the focus does not.
void TestKeyboard::tabKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("hits");
    QTest::addColumn<QString>("focus");

    QTest::newRow("Tab moves on") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 0.0 << "bbtnExercise";
    QTest::newRow("Shift+Tab moves back") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 1.0 << "edtNum2";
    QTest::newRow("Ctrl+Tab is a key") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 2.0 << "edtNum1";
    QTest::newRow("Ctrl+Shift+Tab is a key")
        << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 3.0 << "edtNum1";
    QTest::newRow("Alt+Tab is a key") << int(Qt::Key_Tab) << int(Qt::AltModifier) << 2.0 << "edtNum1";
}

void TestKeyboard::tabKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    startTest();
    typeKey(frmMain, Qt::Key_4, Qt::KeypadModifier);
    typeKey(frmMain, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTEST(frmMain->hitCount, "hits");
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(box("edtNum1")->text(), QStringLiteral("4"));
}

void TestKeyboard::stripsFollowTheWindowSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("result");
    QTest::addColumn<int>("drillHeight");
    QTest::newRow("designed") << QSize(577, 382) << QSize(577, 382) << 287;
    QTest::newRow("larger") << QSize(760, 520) << QSize(760, 520) << 287;
    QTest::newRow("narrower, the bar's spare room given up") << QSize(440, 373) << QSize(440, 373) << 287;
    QTest::newRow("lower, the drill area's empty foot given up") << QSize(577, 365) << QSize(577, 365) << 279;
    QTest::newRow("lower than every control needs") << QSize(440, 300) << QSize(440, 356) << 270;
}

void TestKeyboard::stripsFollowTheWindowSize()
{
    QFETCH(QSize, size);
    QFETCH(QSize, result);
    QFETCH(int, drillHeight);
    // Where the controls sit in the window as designed.
    QMap<QString, QPoint> designed;
    const char *drillControls[] = {"edtRONum1", "edtNum3",    "edtNum5",   "stFlagError",
                                   "stTime",    "stCorrRate", "stWordNum", "stSysTime"};
    const char *buttons[] = {"bbtnExercise", "bbtnTest", "bbtnOT", "bbtnAbout", "bbtnExit"};
    for (const char *name : drillControls)
        designed[name] = child<QWidget>(frmMain, name)->mapTo(frmMain, QPoint(0, 0));
    for (const char *name : buttons)
        designed[name] = child<QWidget>(frmMain, name)->mapTo(frmMain, QPoint(0, 0));

    frmMain->resize(size);
    QCoreApplication::processEvents();

    const int w = result.width();
    const int h = result.height();
    QCOMPARE(frmMain->size(), result);
    QCOMPARE(child<QWidget>(frmMain, "Panel3")->geometry(), QRect(0, 0, w, h));
    QCOMPARE(child<QWidget>(frmMain, "titleName")->geometry(), QRect(1, 1, w - 2, 41));
    QCOMPARE(child<QWidget>(frmMain, "Panel1")->geometry(), QRect(1, 42, w - 2, drillHeight));
    QCOMPARE(child<QWidget>(frmMain, "Panel2")->geometry(), QRect(1, 42 + drillHeight, w - 2, h - 43 - drillHeight));
    for (const char *name : drillControls)
        QCOMPARE(child<QWidget>(frmMain, name)->mapTo(frmMain, QPoint(0, 0)), designed[name]);
    // The buttons go up with the bar, whole and inside the window and the bar's bevel.
    const QPoint raised(0, drillHeight - 287);
    for (const char *name : buttons) {
        auto *button = child<QWidget>(frmMain, name);
        QCOMPARE(button->mapTo(frmMain, QPoint(0, 0)), designed[name] + raised);
        QVERIFY2(button->mapTo(frmMain, button->rect().bottomRight()).y() < h - 2, name);
    }
    // The status texts stay above the drill area and lie whole on it.
    QCOMPARE(frmMain->childAt(designed["stTime"] + QPoint(5, 5)), child<QWidget>(frmMain, "stTime"));
    for (const char *name : {"stWordNum", "stSysTime"}) {
        auto *status = child<QWidget>(frmMain, name);
        QVERIFY2(status->geometry().bottom() < 42 + drillHeight, name);
    }
}

QTEST_MAIN(TestKeyboard)
#include "tst_main_keyboard.moc"
