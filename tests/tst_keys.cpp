// The key codes the windows' key-down handlers see: only Return and keypad
// Enter confirm, whatever other key Qt reports. And which keys are the input
// methods' full/half-width key.

#include "testrun.h"

#include "keys.h"

#include <QtTest>

// Checks three questions about a key press: whether it confirms, whether it is keypad navigation
// and whether it toggles the width. Each test takes its cases from the function of the same name
// ending in _data, which Qt Test calls first; the test body then runs once per row. The bodies
// make one comparison each with a function in Keys and share no state, so a new case needs only a
// new row.
class TestKeys : public TestCase
{
    Q_OBJECT

private slots:
    void virtualKeys_data();
    void virtualKeys();
    void keypadNavigation_data();
    void keypadNavigation();
    void widthToggle_data();
    void widthToggle();
};

void TestKeys::virtualKeys_data()
{
    // QFETCH finds a column by name and type, so the keys are stored as int and each row casts its
    // Qt::Key to match.
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("confirms");

    // clang-format off
    QTest::newRow("Return")                         << int(Qt::Key_Return)    << true;
    QTest::newRow("keypad Enter")                   << int(Qt::Key_Enter)     << true;
    QTest::newRow("digit")                          << int(Qt::Key_5)         << false;
    QTest::newRow("Escape")                         << int(Qt::Key_Escape)    << false;
    QTest::newRow("Backspace")                      << int(Qt::Key_Backspace) << false;
    // Cut to 16 bits, 0x0100000d becomes 0x000d, which is 13, so a conversion that merely narrowed
    // the code would take this key for Return.
    QTest::newRow("a code ending in 13 in 16 bits") << 0x0100000d             << false;
    // clang-format on
}

void TestKeys::virtualKeys()
{
    QFETCH(int, qtKey);
    QFETCH(bool, confirms);
    // Comparing the two bools also fails when a key confirms that should not.
    QCOMPARE(Keys::VirtualKey(qtKey) == Keys::VK_RETURN, confirms);
}

void TestKeys::keypadNavigation_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("keypad"); // the keypad flag
    QTest::addColumn<bool>("navigation");

    // clang-format off
    QTest::newRow("keypad 7, NumLock off")      << int(Qt::Key_Home)     << true  << true;
    QTest::newRow("keypad 4, NumLock off")      << int(Qt::Key_Left)     << true  << true;
    QTest::newRow("keypad 0, NumLock off")      << int(Qt::Key_Insert)   << true  << true;
    QTest::newRow("keypad decimal, NumLock off") << int(Qt::Key_Delete)  << true  << true;
    QTest::newRow("keypad 5, NumLock off")      << int(Qt::Key_Clear)    << true  << true;
    // Clear counts with or without the keypad flag, unlike Home, Delete and Left below.
    QTest::newRow("keypad 5 without the flag")  << int(Qt::Key_Clear)    << false << true;
    QTest::newRow("keypad 7, NumLock on")       << int(Qt::Key_7)        << true  << false;
    // The flag alone is not enough: Enter and 7 carry it and are still not navigation.
    QTest::newRow("keypad Enter")               << int(Qt::Key_Enter)    << true  << false;
    QTest::newRow("the Home key")               << int(Qt::Key_Home)     << false << false;
    QTest::newRow("the Delete key")             << int(Qt::Key_Delete)   << false << false;
    QTest::newRow("an arrow key")               << int(Qt::Key_Left)     << false << false;
    // clang-format on
}

void TestKeys::keypadNavigation()
{
    QFETCH(int, qtKey);
    QFETCH(bool, keypad);
    QFETCH(bool, navigation);
    QCOMPARE(Keys::IsKeypadNavigation(qtKey, keypad ? Qt::KeypadModifier : Qt::NoModifier), navigation);
}

void TestKeys::widthToggle_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toggle");

    // clang-format off
    QTest::newRow("Shift+Space")            << int(Qt::Key_Space) << int(Qt::ShiftModifier)                       << true;
    // The keypad flag does not spoil the match, but Control does, even with Shift held.
    QTest::newRow("Shift+keypad Space")     << int(Qt::Key_Space) << int(Qt::ShiftModifier | Qt::KeypadModifier)  << true;
    QTest::newRow("Space")                  << int(Qt::Key_Space) << int(Qt::NoModifier)                          << false;
    QTest::newRow("Ctrl+Space")             << int(Qt::Key_Space) << int(Qt::ControlModifier)                     << false;
    QTest::newRow("Ctrl+Shift+Space")       << int(Qt::Key_Space) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("Shift+digit")            << int(Qt::Key_3)     << int(Qt::ShiftModifier)                       << false;
    // clang-format on
}

void TestKeys::widthToggle()
{
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(bool, toggle);
    // The modifiers travel through the table as int and become flags again here.
    QCOMPARE(Keys::IsWidthToggle(qtKey, Qt::KeyboardModifiers(modifiers)), toggle);
}

// No application object is created, so cases added here must not need one.
QTEST_APPLESS_MAIN(TestKeys)
#include "tst_keys.moc"
