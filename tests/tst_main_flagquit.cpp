// A request to end the program cuts the error flag's wait short. It quits the
// application's loop, so it has a test program of its own.

#include "testsupport.h"

#include "Korlib.h"
#include "application.h"
#include "clock.h"

#include <QtTest>

class TestDelayQuit : public TestCase
{
    Q_OBJECT

private slots:
    void quitEndsTheWait();
};

void TestDelayQuit::quitEndsTheWait()
{
    Clock::freeze(0); // only the quit request can end this wait
    std::uint32_t waited = 1;
    bool returned = false;
    QTimer::singleShot(0, qApp, [&] {
        QTimer::singleShot(20, qApp, [] { Application::Terminate(); });
        waited = Delay(5000);
        returned = true;
    });
    const int code = execWithLimit(10000);

    QCOMPARE(code, 0);
    QVERIFY(returned);
    QCOMPARE(waited, 0u);
}

QTEST_MAIN(TestDelayQuit)
#include "tst_main_flagquit.moc"
