// The guard around every handler and around the program: whatever a handler
// throws ends in the standard error box and the program goes on.

#include "testsupport.h"

#include "application.h"
#include "exception.h"

#include <QtTest>

#include <functional>
#include <new>
#include <stdexcept>

class TestGuard : public TestCase
{
    Q_OBJECT

private slots:
    void failureIsShownAndTheRestSkipped_data();
    void failureIsShownAndTheRestSkipped();
};

void TestGuard::failureIsShownAndTheRestSkipped_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("message");

    // clang-format off
    QTest::newRow("the program's own failure")       << std::function<void()>([] { throw EConvertError("\"abc\" 不是整数"); }) << "\"abc\" 不是整数";
    QTest::newRow("a standard library failure")      << std::function<void()>([] { throw std::out_of_range("第 7 项"); })       << "第 7 项";
    QTest::newRow("out of memory, said in Chinese")  << std::function<void()>([] { throw std::bad_alloc(); })                  << "内存不足，操作未能完成";
    QTest::newRow("a foreign object: empty message") << std::function<void()>([] { throw 42; })                                << "";
    // clang-format on
}

void TestGuard::failureIsShownAndTheRestSkipped()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, message);

    ModalCatcher catcher;
    bool rest = false;
    Application::Guard([&] {
        fail();
        rest = true;
    });
    QCOMPARE(catcher.messages, QStringList{message});
    QVERIFY(!rest);
}

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
