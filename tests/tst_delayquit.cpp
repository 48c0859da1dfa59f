// A request to end the program cuts the error flag's wait short. It quits the
// application's loop, so it has a test program of its own.

#include "Korlib.h"
#include "platform/application.h"
#include "platform/clock.h"

#include <QtTest>

class TestDelayQuit : public QObject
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
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    safety.start(10000);

    const int code = QCoreApplication::exec();

    QCOMPARE(code, 0);
    QVERIFY(returned);
    QCOMPARE(waited, 0u);
}

QTEST_MAIN(TestDelayQuit)
#include "tst_delayquit.moc"
