// The settings file when things go wrong around it: a full disk or a
// file-size limit (or a refusal that names no reason), writers killed at any
// moment or stalled before their lock, a lock holder that died or hangs, the
// new files of killed writers (also as mounts show their owner; and a
// person's files named alike), things that are no options file where it
// should be, the folders made for it, and an environment without HOME.

#include "coresupport.h"

#include "Korlib.h"
#include "exception.h"
#include "registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// Runs regwriter with `arguments` under strace, which holds the program's
// calls as `inject` says (strace's -e inject=...); empty when strace cannot
// run here (not installed, or tracing not allowed), with why in `missing`.
bool startTraced(QProcess &writer, const QString &inject, const QStringList &arguments, QString *missing)
{
    QProcess probe;
    probe.start(QStringLiteral("strace"), {"-qq", "-o", "/dev/null", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        *missing = QStringLiteral("strace cannot trace a program here: ") + probe.errorString()
                   + QString::fromLocal8Bit(probe.readAllStandardError());
        return false;
    }
    // LeakSanitizer cannot run under a tracer and fails the writer at its
    // exit (the sanitizer build); the leak check is not what is tested here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("detect_leaks=0"));
    writer.setProcessEnvironment(environment);
    // strace changes only the calls that it traces: those of the injection.
    const QString calls = inject.section(u'=', 1).section(u':', 0, 0);
    writer.start(QStringLiteral("strace"),
                 QStringList{"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e", inject, regwriterPath()}
                     + arguments);
    return writer.waitForStarted(10000);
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
    void fileSizeLimitFailsTheWriteOfAProgramWithThreads();
    void onlyOurOwnLeftoversAreRemoved();
    void leftoversOfTheFilesOwnerAreRemoved_data();
    void leftoversOfTheFilesOwnerAreRemoved();
    void writerStalledBeforeItsLockStillSaves_data();
    void writerStalledBeforeItsLockStillSaves();
    void refusalThatSaysNothingStillSaysTheFileIsUnchanged_data();
    void refusalThatSaysNothingStillSaysTheFileIsUnchanged();
    void foldersMadeForTheOptionsArePrivate_data();
    void foldersMadeForTheOptionsArePrivate();
    void messagesNameTheRealCause_data();
    void messagesNameTheRealCause();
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
    QTest::addColumn<bool>("hadFile"); // false: a first use, no file yet

    QTest::newRow("no room at all") << qint64(0) << true;
    QTest::newRow("room for one byte") << qint64(1) << true;
    QTest::newRow("room for one page") << qint64(4096) << true;
    QTest::newRow("room for all but the last byte") << qint64(-1) << true;
    QTest::newRow("first use, no room") << qint64(1) << false;
}

void TestRegFailures::fullDiskLeavesTheOldFileAndSaysSo()
{
    QFETCH(qint64, room);
    QFETCH(bool, hadFile);

    auto registry = openSettings();
    if (hadFile)
        for (const char *name : {"dataOT", "speedOT", "tmTest", "tmDelay", "isFirstUse"})
            registry->writeString(name, "1");
    const QByteArray before = contentsOf(optionsFilePath());
    const QString text(8000, u'x');
    if (room < 0)
        room += before.size() + qint64(sizeof "\"big\"=\"\"\n") - 1 + text.size();

    // A file-size limit is a full disk that needs no privileges, and what a
    // shell with `ulimit -f` gives: SIGXFSZ as it comes, which must not kill.
    QProcess writer;
    writer.setChildProcessModifier([room] {
        const rlimit limit{rlim_t(room), rlim_t(room)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    writer.start(regwriterPath(), {"--write", "big", text});
    QVERIFY(writer.waitForFinished(10000));
    const QString error = QString::fromUtf8(writer.readAllStandardError()).trimmed();

    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 1);
    QCOMPARE(error, QStringLiteral("无法写入设置文件 \"%1\": 磁盘已满 (File too large)%2")
                        .arg(optionsFilePath(), hadFile ? QStringLiteral("，原文件未作改动") : QString()));
    QCOMPARE(contentsOf(optionsFilePath()), before);
    QCOMPARE(entries(), hadFile ? QStringList{"Moravel.reg"} : QStringList());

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
        midSave += entries().filter(".~moravel-saving-").size();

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

// The program has threads that take signals SIGXFSZ is not held from.
void TestRegFailures::fileSizeLimitFailsTheWriteOfAProgramWithThreads()
{
    openSettings()->writeString("v", "1");
    const QByteArray before = contentsOf(optionsFilePath());
    std::atomic<bool> stop = false;
    std::thread other([&] {
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit limit{1, saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const QString error = messageOf([] { openSettings()->writeString("big", std::string(8000, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    stop = true;
    other.join();

    QCOMPARE(error, QStringLiteral("无法写入设置文件 \"%1\": 磁盘已满 (File too large)，原文件未作改动").arg(optionsFilePath()));
    QCOMPARE(contentsOf(optionsFilePath()), before);
    QCOMPARE(entries(), QStringList{"Moravel.reg"});
}

// New files of killed writers go at the next write, and at the next start
// (a first read in a program) with a lock file left; files a person named
// alike, and ours while another writer holds the lock, stay.
void TestRegFailures::onlyOurOwnLeftoversAreRemoved()
{
    openSettings()->writeString("v", "1");
    const QByteArray head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software";
    const QList<QPair<QString, QByteArray>> left{{"Moravel.reg.~moravel-saving-a1B2c3", head},
                                                 {"Moravel.reg.~moravel-saving-ZZZZZZ", ""}};
    const QList<QPair<QString, QByteArray>> kept{{"Moravel.reg.tmp-backup", head},
                                                 {"Moravel.reg.tmp-2024-1", head},
                                                 {"Moravel.reg.tmp-a1B2c3", head},
                                                 {"Moravel.reg.backup", head},
                                                 {"Moravel.reg.~moravel-saving-notes1", "my notes"},
                                                 {"Moravel.reg.~moravel-saving-a1B2c3.txt", head},
                                                 {"Moravel.reg.lock.txt", head},
                                                 {"Other.reg.~moravel-saving-a1B2c3", head}};
    auto put = [&](const QList<QPair<QString, QByteArray>> &files) {
        for (const auto &[name, text] : files) {
            QFile file(folder() + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(text), text.size());
        }
    };
    QStringList keptNames{"Moravel.reg"};
    for (const auto &file : kept)
        keptNames << file.first;
    keptNames.sort();

    // While another writer holds the lock, its new file may be one of them.
    QProcess holder;
    holder.start(regwriterPath(), {"--hold-lock"});
    QVERIFY(holder.waitForReadyRead(10000));
    put(left + kept);
    QVERIFY(!messageOf([] { openSettings()->writeString("v", "2"); }).isEmpty());
    for (const auto &file : left)
        QVERIFY2(QFile::exists(folder() + '/' + file.first), qPrintable(file.first));
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));

    openSettings()->writeString("v", "3");
    QCOMPARE(entries(), keptNames);

    // A killed writer's leftovers, then a program that only reads.
    put(left);
    put({{"Moravel.reg.lock", ""}});
    QProcess reader;
    reader.start(regwriterPath(), {"--read", "v"});
    QVERIFY(reader.waitForFinished(10000));
    QCOMPARE(reader.readAllStandardOutput(), "3\n");
    QCOMPARE(entries(), keptNames);
}

// Mounts that show every file as another account's (sshfs without idmap, FAT
// mounted with a uid) show the leftovers of killed saves as that account's
// too: those of the options file's own owner go like ours, no others.
void TestRegFailures::leftoversOfTheFilesOwnerAreRemoved_data()
{
    QTest::addColumn<int>("fileOwner");     // -1: this account
    QTest::addColumn<int>("leftoverOwner"); // -1: this account
    QTest::addColumn<bool>("removed");

    QTest::newRow("ours, beside our file") << -1 << -1 << true;
    QTest::newRow("the file's owner's, not ours") << 54322 << 54322 << true;
    QTest::newRow("a third account's, beside another's file") << 54322 << 54323 << false;
    QTest::newRow("another account's, beside our file") << -1 << 54323 << false;
}

void TestRegFailures::leftoversOfTheFilesOwnerAreRemoved()
{
    QFETCH(int, fileOwner);
    QFETCH(int, leftoverOwner);
    QFETCH(bool, removed);

    openSettings()->writeString("v", "1");
    const QString leftover = folder() + "/Moravel.reg.~moravel-saving-Q1w2E3";
    {
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software";
        QCOMPARE(file.write(head), head.size());
    }
    const auto give = [](const QString &path, int owner) {
        return owner < 0 || ::chown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(owner)) == 0;
    };
    if (!give(optionsFilePath(), fileOwner) || !give(leftover, leftoverOwner))
        QSKIP("only root can give a file to another account here");

    openSettings()->writeString("v", "2");
    QCOMPARE(QFile::exists(leftover), !removed);
    QCOMPARE(openSettings()->readString("v"), "2");
}

// A writer stopped for seconds between making its lock file and locking it
// (Ctrl+Z, a debugger, heavy swapping; here strace holds its flock back),
// while another program saves and removes that lock file meanwhile or not:
// it locks again the lock file that is there now, and saves.
void TestRegFailures::writerStalledBeforeItsLockStillSaves_data()
{
    QTest::addColumn<bool>("otherSaves");

    QTest::newRow("another program saves during the stall") << true;
    QTest::newRow("nobody else writes during the stall") << false;
}

void TestRegFailures::writerStalledBeforeItsLockStillSaves()
{
    QFETCH(bool, otherSaves);

    openSettings()->writeString("v", "1");
    const QString lockFile = optionsFilePath() + ".lock";
    QVERIFY(!QFile::exists(lockFile));
    QProcess writer;
    QString missing;
    // The writer's first flock is its lock (nothing is left to sweep):
    // held back for 2.5 s, longer than a writer waits for a living holder.
    if (!startTraced(writer, "inject=flock:delay_enter=2500000:when=1", {"--write", "v", "2"}, &missing))
        QSKIP(qPrintable(missing));
    // It has made its lock file and stands still before locking it.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(lockFile); }, 10000));
    if (otherSaves) {
        QElapsedTimer saved;
        saved.start();
        openSettings()->writeString("w", "3");
        QVERIFY2(saved.elapsed() < 1000, qPrintable(QString::number(saved.elapsed())));
        QVERIFY(!QFile::exists(lockFile));
    }

    QVERIFY(writer.waitForFinished(15000));
    QCOMPARE(QString::fromUtf8(writer.readAllStandardError()), QString());
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(openSettings()->readString("v"), "2");
    if (otherSaves)
        QCOMPARE(openSettings()->readString("w"), "3");
    QCOMPARE(entries(), QStringList{"Moravel.reg"});
}

// Some file systems refuse a write on a full disk with a code that tells
// nothing (fusefat: EPERM); the message still says what became of the file.
// Here strace makes the step refuse with EPERM.
void TestRegFailures::refusalThatSaysNothingStillSaysTheFileIsUnchanged_data()
{
    QTest::addColumn<QString>("inject");
    QTest::addColumn<bool>("hadFile");

    QTest::newRow("flushing the new file") << "inject=fsync:error=EPERM" << true;
    QTest::newRow("renaming it over the old one") << "inject=rename,renameat,renameat2:error=EPERM" << true;
    QTest::newRow("flushing the first file (no old one)") << "inject=fsync:error=EPERM" << false;
}

void TestRegFailures::refusalThatSaysNothingStillSaysTheFileIsUnchanged()
{
    QFETCH(QString, inject);
    QFETCH(bool, hadFile);

    if (hadFile)
        openSettings()->writeString("v", "1");
    else
        QVERIFY(QDir().mkpath(folder()));
    const QByteArray before = contentsOf(optionsFilePath());
    QProcess writer;
    QString missing;
    if (!startTraced(writer, inject, {"--write", "v", "2"}, &missing))
        QSKIP(qPrintable(missing));
    QVERIFY(writer.waitForFinished(10000));

    QCOMPARE(writer.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(writer.readAllStandardError()).trimmed(),
             QStringLiteral("无法写入设置文件 \"%1\": Operation not permitted%2")
                 .arg(optionsFilePath(), hadFile ? QStringLiteral("，原文件未作改动") : QString()));
    QCOMPARE(contentsOf(optionsFilePath()), before);
    QCOMPARE(entries(), hadFile ? QStringList{"Moravel.reg"} : QStringList());
}

// The folders made for the options are the account's alone, as the XDG rules
// ask; folders that were there keep their permissions.
void TestRegFailures::foldersMadeForTheOptionsArePrivate_data()
{
    QTest::addColumn<QString>("there"); // below the configuration folder's parent, before the first write
    QTest::addColumn<QStringList>("made");

    QTest::newRow("nothing: the configuration folder too") << QString() << QStringList{"config", "config/Halvorn"};
    QTest::newRow("the configuration folder (0755)") << "config" << QStringList{"config/Halvorn"};
    QTest::newRow("both (0755)") << "config/Halvorn" << QStringList();
}

void TestRegFailures::foldersMadeForTheOptionsArePrivate()
{
    QFETCH(QString, there);
    QFETCH(QStringList, made);

    const QString base = configHome();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved); });
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    const mode_t mask = ::umask(022);
    auto restoreMask = qScopeGuard([&] { ::umask(mask); });
    QStringList all{"config", "config/Halvorn"};
    if (!there.isEmpty()) {
        QVERIFY(QDir().mkpath(base + '/' + there));
        for (const QString &folder : all)
            if (!made.contains(folder))
                QVERIFY(QFile::setPermissions(base + '/' + folder, QFileDevice::Permissions(0x7755)));
    }

    openSettings()->writeString("v", "1");
    for (const QString &folder : all) {
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(base + '/' + folder).constData(), &status), 0);
        QCOMPARE(QString::number(status.st_mode & 07777, 8), made.contains(folder) ? "700" : "755");
    }
}

void TestRegFailures::messagesNameTheRealCause_data()
{
    QTest::addColumn<QString>("made");     // what stands where the options file is
    QTest::addColumn<QString>("expected"); // the message of a drill start, and of a save ("@": the file)

    QTest::newRow("a folder") << "folder" << "无法读取设置文件 \"@\": 它是文件夹，不是文件";
    QTest::newRow("a named pipe") << "fifo" << "无法读取设置文件 \"@\": 它是命名管道，不是文件";
    QTest::newRow("a chain of 45 links") << "links" << "无法读取设置文件 \"@\": Too many levels of symbolic links";
    QTest::newRow("old Mac line ends (CR only)")
        << "cr" << "无法解析设置文件 \"@\" 第 1 行: 行尾是单独的回车符 (CR)，应为换行符 (LF) 或 CR LF";
    QTest::newRow("a UTF-8 byte-order mark alone: empty") << "bom" << "";
}

void TestRegFailures::messagesNameTheRealCause()
{
    QFETCH(QString, made);
    QFETCH(QString, expected);

    const QString path = optionsFilePath();
    QVERIFY(QDir().mkpath(folder()));
    const QByteArray name = QFile::encodeName(path);
    if (made == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (made == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (made == "links") {
        putOptionsFile(OptionsHead + "\"isFirstUse\"=\"false\"\n");
        QVERIFY(QFile::rename(path, path + ".45"));
        for (int i = 45; i > 1; --i)
            QVERIFY(QFile::link(path + '.' + QString::number(i), path + '.' + QString::number(i - 1)));
        QVERIFY(QFile::link(path + ".1", path));
    } else if (made == "cr") {
        putOptionsFile(QByteArray(OptionsHead).replace('\n', '\r') + "\"isFirstUse\"=\"false\"\r");
    } else if (made == "bom") {
        putOptionsFile("\xEF\xBB\xBF");
    }
    expected.replace('@', path);

    const QString start = messageOf([] {
        TReg reg = OpenSettings();
        if (reg.ReadValue(Settings::isFirstUse, 0).isEmpty())
            reg.WriteValues({{Settings::isFirstUse, "false"}}, Settings::isFirstUse);
    });
    QCOMPARE(start, expected);
    QCOMPARE(messageOf([] { store(Settings::tmTest, "30"); }), expected);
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
