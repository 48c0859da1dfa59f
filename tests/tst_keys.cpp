// The key codes the windows' key-down handlers see: only Return and keypad
// Enter confirm, whatever other key Qt reports.

#include "testrun.h"

#include "keys.h"

#include <QtTest>

class TestKeys : public TestCase
{
    Q_OBJECT

private slots:
    void virtualKeys_data();
    void virtualKeys();
};

void TestKeys::virtualKeys_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("confirms");

    // clang-format off
    QTest::newRow("Return")                         << int(Qt::Key_Return)    << true;
    QTest::newRow("keypad Enter")                   << int(Qt::Key_Enter)     << true;
    QTest::newRow("digit")                          << int(Qt::Key_5)         << false;
    QTest::newRow("Escape")                         << int(Qt::Key_Escape)    << false;
    QTest::newRow("Backspace")                      << int(Qt::Key_Backspace) << false;
    QTest::newRow("a code ending in 13 in 16 bits") << 0x0100000d             << false;
    // clang-format on
}

void TestKeys::virtualKeys()
{
    QFETCH(int, qtKey);
    QFETCH(bool, confirms);
    QCOMPARE(Keys::VirtualKey(qtKey) == Keys::VK_RETURN, confirms);
}

QTEST_APPLESS_MAIN(TestKeys)
#include "tst_keys.moc"
