// The settings file when things go wrong around it: a full disk, writers
// killed at any moment, a lock holder that died or hangs, the new files of
// killed writers, and an environment without HOME.

#include "coresupport.h"

#include "Korlib.h"
#include "exception.h"
#include "registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString configHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

// The folder that holds the options file.
QString folder()
{
    return QFileInfo(optionsFilePath()).path();
}

QStringList entries()
{
    return entriesOf(folder());
}

std::unique_ptr<platform::Registry> openSettings()
{
    return openBackend();
}

// Milliseconds that one write of the settings takes from this process.
qint64 timedWrite(const std::string &name, const std::string &value)
{
    QElapsedTimer timer;
    timer.start();
    openSettings()->writeString(name, value);
    return timer.elapsed();
}

} // namespace

class TestRegFailures : public TestCase
{
    Q_OBJECT

private slots:
    void init();

    void fullDiskLeavesTheOldFileAndSaysSo_data();
    void fullDiskLeavesTheOldFileAndSaysSo();
    void killedWritersLeaveOldOrNewValuesAndNoWait();
    void emptyLockFileOfAKilledWriterCostsNoWait();
    void liveHolderEndsTheWaitSoonWithAClearError();
    void newFilesOfKilledWritersAreRemovedOnTheNextWrite();
    void homeComesFromThePasswordDatabase_data();
    void homeComesFromThePasswordDatabase();
};

void TestRegFailures::init()
{
    QVERIFY(!configHome().isEmpty());
    QDir(configHome()).removeRecursively();
    QVERIFY(QDir().mkpath(configHome()));
}

void TestRegFailures::fullDiskLeavesTheOldFileAndSaysSo_data()
{
    QTest::addColumn<qint64>("room"); // bytes a file may grow to; negative: that many short of the new file

    QTest::newRow("no room at all") << qint64(0);
    QTest::newRow("room for one byte") << qint64(1);
    QTest::newRow("room for one page") << qint64(4096);
    QTest::newRow("room for all but the last byte") << qint64(-1);
}

void TestRegFailures::fullDiskLeavesTheOldFileAndSaysSo()
{
    QFETCH(qint64, room);

    auto registry = openSettings();
    for (const char *name : {"dataOT", "speedOT", "tmTest", "tmDelay", "isFirstUse"})
        registry->writeString(name, "1");
    const QByteArray before = contentsOf(optionsFilePath());
    const QString text(8000, u'x');
    if (room < 0)
        room += before.size() + qint64(sizeof "\"big\"=\"\"\n") - 1 + text.size();

    // A file-size limit is a full disk that needs no privileges; with SIGXFSZ
    // ignored the write that reaches it fails as on a full disk.
    QProcess writer;
    writer.setChildProcessModifier([room] {
        const rlimit limit{rlim_t(room), rlim_t(room)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    writer.start(regwriterPath(), {"--write", "big", text});
    QVERIFY(writer.waitForFinished(10000));
    const QString error = QString::fromUtf8(writer.readAllStandardError()).trimmed();

    QCOMPARE(writer.exitCode(), 1);
    QVERIFY2(error.startsWith(QStringLiteral("无法写入设置文件 \"%1\": 磁盘已满").arg(optionsFilePath())),
             qPrintable(error));
    QCOMPARE(contentsOf(optionsFilePath()), before);
    QCOMPARE(entries(), QStringList{"Moravel.reg"});

    // With room again, the same write goes through.
    openSettings()->writeString("big", text.toStdString());
    QCOMPARE(QString::fromStdString(openSettings()->readString("big")), text);
}

void TestRegFailures::killedWritersLeaveOldOrNewValuesAndNoWait()
{
    constexpr int Rounds = 120, Values = 12;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("kill moments from seed %u", seed);

    std::vector<std::string> old(Values, "0");
    for (int i = 0; i < Values; ++i)
        openSettings()->writeString("v" + std::to_string(i), "0");

    qint64 worstWait = 0;
    int midWrite = 0, midSave = 0;
    for (int round = 1; round <= Rounds; ++round) {
        const std::string fresh = std::to_string(round);
        QProcess writer;
        writer.start(regwriterPath(), {"--set", QString::fromStdString(fresh), QString::number(Values)});
        QVERIFY(writer.waitForReadyRead(10000));
        // The moment of the kill is what is random here: it lands before,
        // between and inside the writer's writes, however long the writer
        // took to start.
        QThread::usleep(random.bounded(0, 45000));
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));

        const QString context = QStringLiteral("round %1 (seed %2)").arg(round).arg(seed);
        auto registry = openSettings();
        bool stillOld = false;
        for (int i = 0; i < Values; ++i) {
            const std::string name = "v" + std::to_string(i);
            std::string value;
            const QString error = messageOf([&] { value = registry->readString(name); });
            QVERIFY2(error.isEmpty(), qPrintable(context + ": " + error));
            QVERIFY2(value == old[i] || value == fresh, qPrintable(context));
            // The writer goes in order: once one is old, the rest are too.
            QVERIFY2(!(stillOld && value == fresh), qPrintable(context));
            stillOld = stillOld || value != fresh;
            old[i] = value;
        }
        midWrite += old.front() == fresh && old.back() != fresh;
        midSave += entries().filter(".tmp-").size();

        const qint64 wait = timedWrite("after", fresh);
        worstWait = std::max(worstWait, wait);
        QVERIFY2(wait < 300, qPrintable(context + QStringLiteral(": the next write waited %1 ms").arg(wait)));
        QCOMPARE(entries(), QStringList{"Moravel.reg"});
    }
    qInfo("%d kills: %d between two writes, %d inside the saving of a new file; worst wait of the next write %lld ms",
          Rounds, midWrite, midSave, worstWait);
    QVERIFY2(midWrite > 0, "no kill landed between the writes: the moments need retuning");
}

void TestRegFailures::emptyLockFileOfAKilledWriterCostsNoWait()
{
    openSettings()->writeString("v", "1");
    // What a writer killed between making its lock file and writing to it leaves.
    QFile lock(optionsFilePath() + ".lock");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();

    QVERIFY(timedWrite("v", "2") < 300);
    QCOMPARE(openSettings()->readString("v"), "2");
    QCOMPARE(entries(), QStringList{"Moravel.reg"});
}

void TestRegFailures::liveHolderEndsTheWaitSoonWithAClearError()
{
    openSettings()->writeString("v", "1");
    const QByteArray before = contentsOf(optionsFilePath());
    QProcess holder;
    holder.start(regwriterPath(), {"--hold-lock"});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAll(), "locked\n");

    QElapsedTimer timer;
    timer.start();
    const QString error = messageOf([] { openSettings()->writeString("v", "2"); });
    const qint64 waited = timer.elapsed();
    QCOMPARE(error, QStringLiteral("无法写入设置文件 \"%1\": 另一个程序正在写入它，2 秒后仍未结束").arg(optionsFilePath()));
    QVERIFY2(waited >= 2000 && waited < 3000, qPrintable(QString::number(waited)));
    QCOMPARE(contentsOf(optionsFilePath()), before);

    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(timedWrite("v", "2") < 300);
    QCOMPARE(openSettings()->readString("v"), "2");
}

void TestRegFailures::newFilesOfKilledWritersAreRemovedOnTheNextWrite()
{
    openSettings()->writeString("v", "1");
    const QStringList left{"Moravel.reg.tmp-a1B2c3", "Moravel.reg.tmp-ZZZZZZ"};
    const QStringList kept{"Moravel.reg.backup", "Moravel.reg.tmp-old", "Moravel.reg.lock.txt", "Other.reg.tmp-a1B2c3"};
    for (const QString &name : left + kept) {
        QFile file(folder() + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software") > 0);
    }

    // While another writer holds the lock, its new file may be one of them.
    QProcess holder;
    holder.start(regwriterPath(), {"--hold-lock"});
    QVERIFY(holder.waitForReadyRead(10000));
    QVERIFY(!messageOf([] { openSettings()->writeString("v", "2"); }).isEmpty());
    for (const QString &name : left)
        QVERIFY2(QFile::exists(folder() + '/' + name), qPrintable(name));
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));

    openSettings()->writeString("v", "3");
    QStringList expected = kept.mid(0, 3) + QStringList{"Moravel.reg", kept[3]};
    expected.sort();
    QCOMPARE(entries(), expected);
}

void TestRegFailures::homeComesFromThePasswordDatabase_data()
{
    QTest::addColumn<QString>("home");      // HOME of the writer; null: unset
    QTest::addColumn<QString>("xdg");       // XDG_CONFIG_HOME of the writer; null: unset
    QTest::addColumn<bool>("otherAccount"); // run as an account the database does not know
    QTest::addColumn<QString>("expected");  // the key's file; "@account": below the account's home

    QTest::newRow("HOME and XDG_CONFIG_HOME unset") << QString() << QString() << false << "@account";
    QTest::newRow("both empty") << ""
                                << "" << false << "@account";
    QTest::newRow("HOME relative") << "relative" << QString() << false << "@account";
    QTest::newRow("HOME set") << "/h/ome" << QString() << false << "/h/ome/.config/Halvorn/Probe.reg";
    QTest::newRow("XDG_CONFIG_HOME set") << QString() << "/x/dg" << false << "/x/dg/Halvorn/Probe.reg";
    QTest::newRow("no home, no account") << QString() << QString() << true << QString();
}

void TestRegFailures::homeComesFromThePasswordDatabase()
{
    QFETCH(QString, home);
    QFETCH(QString, xdg);
    QFETCH(bool, otherAccount);
    QFETCH(QString, expected);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("HOME");
    environment.remove("XDG_CONFIG_HOME");
    if (!home.isNull())
        environment.insert("HOME", home);
    if (!xdg.isNull())
        environment.insert("XDG_CONFIG_HOME", xdg);

    // Opened without creating anything, so that the account's real folders
    // are only named, never touched.
    QStringList command{regwriterPath(), "--where", "Software\\Halvorn\\Probe"};
    if (otherAccount) {
        uid_t stranger = 54321;
        while (::getpwuid(stranger))
            ++stranger;
        command = QStringList{"unshare", "--user", QStringLiteral("--map-user=%1").arg(stranger)} + command;
    }
    QProcess writer;
    writer.setProcessEnvironment(environment);
    writer.start(command.first(), command.mid(1));
    QVERIFY(writer.waitForFinished(10000));
    const QString error = QString::fromUtf8(writer.readAllStandardError()).trimmed();
    if (otherAccount && !error.startsWith(QStringLiteral("无法写入设置")))
        QSKIP(qPrintable("this system lets no user namespace be made: " + error));

    if (expected == "@account") {
        const passwd *account = ::getpwuid(::getuid());
        QVERIFY(account && account->pw_dir);
        expected = QFile::decodeName(account->pw_dir) + "/.config/Halvorn/Probe.reg";
    }
    QCOMPARE(writer.exitCode(), 1);
    if (expected.isNull())
        QCOMPARE(error, QStringLiteral("无法写入设置: 无法确定设置文件的位置: 环境变量 HOME 和 XDG_CONFIG_HOME "
                                       "都未设置，密码数据库中也没有本账户的主文件夹"));
    else
        QCOMPARE(error, QStringLiteral("无法写入设置: 无法打开设置文件 \"%1\": 注册表项不存在").arg(expected));
}

QTEST_GUILESS_MAIN(TestRegFailures)
#include "tst_regfailures.moc"
