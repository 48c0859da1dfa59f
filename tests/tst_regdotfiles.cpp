// The settings file kept the way people keep their dotfiles: a symlink into a
// dotfiles folder, a link whose target is gone, a file or file system that can
// be read but not written, an editor saving the file in place while drills
// start, a file far too large, a program killed while it saves the options
// dialog's values, and a path too long to show whole.

#include "coresupport.h"

#include "Korlib.h"
#include "exception.h"
#include "registry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Head = OptionsHead;

// Builds the full text of an options file, so tests can compare whole files byte for byte.
// `changes` replaces values by option name; the guarded-write rows pass a null string for a
// missing option and "" for one that is there but empty.
QByteArray optionsText(const QMap<QString, QString> &changes = {})
{
    return (QString::fromUtf8(Head) + storedOptions(changes).join(u'\n') + u'\n').toUtf8();
}

// A failed check leaves just this helper: the test is marked as failed, but its next statements
// still run.
void putAt(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// lstat looks at the link itself where stat would follow it, so a dangling link counts as a link
// too. A path that does not exist gives false.
bool isLink(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

struct Run
{
    // Stays -1 when the program did not start, ran out of time or crashed, so it can't be mistaken
    // for an exit code of 0 or 1.
    int exitCode = -1;
    QString out, err;
};

// Takes the program as the first element and its arguments as the rest, so `command` must not be
// empty. Output is trimmed: a printed "4" with its line end compares equal to "4".
Run run(const QStringList &command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    Run result;
    // False after 20 seconds, and also when the program can't be started. Both texts are then
    // empty; a program still running is killed as `process` goes out of scope.
    if (!process.waitForFinished(20000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return result;
}

// The drill start's part of the settings: the defaults go in only on a first
// use, guarded; returns whether it wrote them, and reads the format.
bool drillStart(QString *format)
{
    TReg reg = OpenSettings();
    bool wrote = false;
    // A missing file, a missing option and an empty value look the same here. A read that catches
    // the file half saved could therefore pass for a first use.
    if (reg.ReadValue(Settings::isFirstUse, 0).isEmpty()) {
        QList<QPair<QString, QString>> defaults;
        for (const Settings::Default &value : Settings::Defaults)
            defaults.append({QString::fromLatin1(value.name), QString::fromUtf8(value.text)});
        // Naming the option again as the guard makes the write itself look at it: if it has a
        // value by then, nothing is written and the result is false.
        wrote = reg.WriteValues(defaults, Settings::isFirstUse);
    }
    *format = reg.ReadValue(Settings::dataOT, 0);
    return wrote;
}

} // namespace

// Tests work on a configuration folder of their own, named by XDG_CONFIG_HOME. They set up links,
// permissions or file contents first, then use the settings in this process, or through the
// regwriter program where the access must come from another user or be killed midway. Most then
// compare the file's bytes and the folder's entries with what was there before, so a replaced link
// or a forgotten helper file shows up.
class TestRegDotfiles : public TestCase
{
    Q_OBJECT

private slots:
    void init();

    void linksAreFollowedAndStayLinks_data();
    void linksAreFollowedAndStayLinks();
    void danglingLinkIsNamedWithWhereItPoints_data();
    void danglingLinkIsNamedWithWhereItPoints();
    void readableButNotWritableIsUsable_data();
    void readableButNotWritableIsUsable();
    void inPlaceSaveIsNeverTakenForAFreshInstall();
    void guardedWriteKeepsAMarkedFile_data();
    void guardedWriteKeepsAMarkedFile();
    void killedBatchWriterLeavesAllOrNone();
    void tooLargeFileIsRefusedAtOnce();
    void longPathIsShownOnceElided();
};

// Qt Test calls this before each data row as well as each test, so links and permissions of one
// row don't reach the next.
void TestRegDotfiles::init()
{
    freshConfigHome();
}

void TestRegDotfiles::linksAreFollowedAndStayLinks_data()
{
    QTest::addColumn<QString>("link");   // below the config folder
    QTest::addColumn<QString>("target"); // what the link says
    QTest::addColumn<QString>("real");   // the file the options end up in, below the config folder

    // clang-format off
    QTest::newRow("file link, relative (stow)")      << "Halvorn/Moravel.reg" << "../dotfiles/moravel.reg"  << "dotfiles/moravel.reg";
    // The test replaces "@" with the configuration folder, which is not known until it runs.
    QTest::newRow("file link, absolute (chezmoi)")   << "Halvorn/Moravel.reg" << "@/dotfiles/moravel.reg"   << "dotfiles/moravel.reg";
    // The "../store/" prefix also tells the test to make the second link, store/link.reg, which
    // leads on to dotfiles/moravel.reg.
    QTest::newRow("a link to a link (home-manager)") << "Halvorn/Moravel.reg" << "../store/link.reg"        << "dotfiles/moravel.reg";
    // Here the folder is the link, and its relative target counts from the configuration folder,
    // hence no "../".
    QTest::newRow("folder link")                     << "Halvorn"             << "dotfiles/halvorn"         << "dotfiles/halvorn/Moravel.reg";
    // clang-format on
}

void TestRegDotfiles::linksAreFollowedAndStayLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, real);

    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    target.replace('@', home);
    putAt(home + '/' + real, optionsText({{"dataOT", "3"}}));
    // This is mode 0640. Saving must carry it over, which the check of the mode near the end
    // relies on.
    QVERIFY(QFile::setPermissions(home + '/' + real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QDir().mkpath(QFileInfo(home + '/' + link).absolutePath());
    if (target.startsWith("../store/")) {
        QDir().mkpath(home + "/store");
        QVERIFY(QFile::link("../dotfiles/moravel.reg", home + "/store/link.reg"));
    }
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(home + '/' + link).constData()) == 0);
    // Listed once the link is in place, so anything a save leaves beside it makes the later
    // comparison fail.
    const QStringList besideLink = entriesOf(QFileInfo(home + '/' + link).absolutePath());
    const QString realFolder = QFileInfo(home + '/' + real).absolutePath();

    QCOMPARE(stored("dataOT"), QString("3"));
    // Repeated single saves, then one batch: the link has to survive both ways of writing. The
    // last round stores "23", the value expected below.
    for (int i = 0; i < 24; ++i)
        store("tmTest", QString::number(i));
    OpenSettings().WriteValues({{"dataOT", "5"}, {"tmDelay", "7"}});

    QVERIFY2(isLink(home + '/' + link), "the link was replaced");
    QCOMPARE(entriesOf(QFileInfo(home + '/' + link).absolutePath()), besideLink);
    // The real file must be alone in its folder: no lock file or half-saved copy may stay behind.
    QCOMPARE(entriesOf(realFolder), QStringList{QFileInfo(real).fileName()});
    const QByteArray inDotfile = contentsOf(home + '/' + real);
    QCOMPARE(inDotfile, optionsText({{"dataOT", "5"}, {"tmTest", "23"}, {"tmDelay", "7"}}));
    struct stat status
    {
    };
    QVERIFY(::stat(QFile::encodeName(home + '/' + real).constData(), &status) == 0);
    // The mask drops the file type bits and leaves the permissions, with the set-ID and sticky
    // bits.
    QCOMPARE(status.st_mode & 07777, 0640u);
    QCOMPARE(stored("tmTest"), QString("23"));
}

void TestRegDotfiles::danglingLinkIsNamedWithWhereItPoints_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason"); // %1: the options file, %2: the link, %3: the target

    QTest::newRow("file link") << "Halvorn/Moravel.reg"
                               << "../dotfiles/moravel.reg"
                               << "无法写入设置: 无法打开设置文件 \"%1\": 它是符号链接，指向的 \"%3\" 不存在";
    QTest::newRow("folder link")
        << "Halvorn"
        << "/nonexistent/dotfiles/halvorn"
        << "无法写入设置: 无法打开设置文件 \"%1\": 文件夹 \"%2\" 是符号链接，指向的 \"%3\" 不存在";
}

// Opening the key and asking for a value just report failure; the write is what has to explain it.
// Neither may create the target's folder or put a real file in the link's place.
void TestRegDotfiles::danglingLinkIsNamedWithWhereItPoints()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, reason);

    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(QFileInfo(home + '/' + link).absolutePath());
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(home + '/' + link).constData()) == 0);
    const QStringList before = entriesOf(home);

    auto registry = platform::createRegistry();
    registry->setRootKey(platform::RootKey::CurrentUser);
    QVERIFY(!registry->openKey(SettingsKeyPath, true));
    QVERIFY(!registry->valueExists("isFirstUse"));
    // Replaced by name because the file link's text has no %2: a single arg() call with three
    // values would fill %3 with the second one, the link instead of its target.
    reason.replace("%1", optionsFilePath()).replace("%2", home + '/' + link).replace("%3", target);
    QCOMPARE(messageOf([&] { registry->writeString("dataOT", "1"); }), reason);
    QVERIFY(isLink(home + '/' + link));
    QCOMPARE(entriesOf(home), before);
    QVERIFY(!QFileInfo::exists(home + "/dotfiles"));
}

// Only the link row contains %1, since there the refusing folder differs from the one in the
// options file's path. The other texts are used as they are.
void TestRegDotfiles::readableButNotWritableIsUsable_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason"); // %1: the folder that refuses

    QTest::newRow("read-only file (0444)") << "file"
                                           << "文件不可写 (Permission denied)，原文件未作改动";
    QTest::newRow("read-only folder (0555)") << "folder"
                                             << "它所在的文件夹不可写 (Permission denied)，原文件未作改动";
    QTest::newRow("a link into a read-only folder (0555)")
        << "link" << "它是符号链接，指向的文件所在的文件夹 \"%1\" 不可写 (Permission denied)，原文件未作改动";
    QTest::newRow("read-only file system") << "mount"
                                           << "文件不可写 (Read-only file system)，原文件未作改动";
    QTest::newRow("another user's file") << "owner"
                                         << "文件不可写 (Permission denied)，原文件未作改动";
}

void TestRegDotfiles::readableButNotWritableIsUsable()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);

    const QByteArray options = optionsText({{"dataOT", "4"}, {"tmTest", "30"}});
    putOptionsFile(options);
    QString folder = QFileInfo(optionsFilePath()).absolutePath();
    QString file = optionsFilePath();
    if (how == "link") {
        // The options kept in a dotfiles folder; the link's own folder stays writable.
        folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/dotfiles";
        file = folder + "/moravel.reg";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::rename(optionsFilePath(), file));
        QVERIFY(QFile::link(file, optionsFilePath()));
        reason = reason.arg(folder);
    }

    // The reader and the writer run as a user the file does not let write,
    // in a user namespace (and a mount namespace for the read-only mount):
    // the test itself may run as root, whom permissions do not stop.
    QStringList prefix{"unshare", "--user", "--map-user=54321"};
    if (how == "file") {
        // The folder stays writable, so renaming a new file over this one would succeed. The
        // refusal has to come from looking at the file's own permissions.
        QVERIFY(QFile::setPermissions(optionsFilePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (how == "folder" || how == "link") {
        // Without write permission no file can be made or renamed in the folder; the execute bits
        // remain so that the file can still be reached and read.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    } else if (how == "mount") {
        // sh takes the folder as $0 and the regwriter command appended later as "$@". The folder
        // is mounted read-only over itself, which needs the mapped root, and exec hands
        // regwriter's exit code straight back. The mount ends with its namespace.
        prefix = QStringList{"unshare",
                             "--user",
                             "--map-root-user",
                             "--mount",
                             "sh",
                             "-c",
                             "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"",
                             folder};
    } else if (how == "owner") {
        // Owned by an account outside the namespace: nobody there.
        if (::chown(QFile::encodeName(optionsFilePath()).constData(), 54322, 54322) != 0)
            QSKIP("only root can give the file to another account here");
    }
    // Runs on failed checks and skips too, as both return from the function; otherwise a folder
    // without write permission would be left for whatever has to clear it away.
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    });
    const QStringList before = entriesOf(folder);
    const QStringList beforeAtLink = entriesOf(QFileInfo(optionsFilePath()).absolutePath());

    const Run probe = run(prefix + QStringList{regwriterPath(), "--read", "dataOT"});
    // Must come before the comparisons: a system that refuses namespaces would otherwise look like
    // a settings failure.
    if (probe.err.startsWith("unshare:") || probe.err.startsWith("mount:"))
        QSKIP(qPrintable("no user or mount namespace can be made here: " + probe.err));

    // Drills start with the file's values...
    QCOMPARE(probe.out, QString("4"));
    QCOMPARE(run(prefix + QStringList{regwriterPath(), "--read", "tmTest"}).out, QString("30"));
    // ...and only a write fails, saying why, with the file as it was.
    const Run write = run(prefix + QStringList{regwriterPath(), "--write", "tmTest", "60"});
    QCOMPARE(write.exitCode, 1);
    QCOMPARE(write.err, QStringLiteral("无法写入设置文件 \"%1\": %2").arg(optionsFilePath(), reason));
    QCOMPARE(contentsOf(file), options);
    QCOMPARE(entriesOf(folder), before);
    QCOMPARE(entriesOf(QFileInfo(optionsFilePath()).absolutePath()), beforeAtLink);
}

// Lets drills start while another writer keeps rewriting the file in place. A start that saw it
// empty would take it for a first use and write the defaults over the user's values.
void TestRegDotfiles::inPlaceSaveIsNeverTakenForAFreshInstall()
{
    const QByteArray edited = optionsText({{"dataOT", "4"}, {"tmTest", "45"}});
    putOptionsFile(edited);
    auto editor = std::make_unique<InPlaceEditor>(edited);
    // A loss is a start that wrote the defaults, a failure one that ended in an error, and a wrong
    // format one that read something other than the "4" in the file.
    int losses = 0, failures = 0, wrongFormat = 0;
    QString firstFailure;
    for (int start = 0; start < 200; ++start) {
        // Spread over many saves, landing anywhere in them.
        QThread::usleep(QRandomGenerator::global()->bounded(0, 20000));
        QString format;
        // When drillStart throws, nothing is added to `losses`; the start is counted as a failure
        // below.
        const QString error = messageOf([&] { losses += drillStart(&format); });
        if (!error.isEmpty()) {
            ++failures;
            if (firstFailure.isEmpty())
                firstFailure = error;
        } else if (format != "4") {
            ++wrongFormat;
        }
    }
    const int saves = editor->saves();
    // The editor has to be gone before the file is compared, or the comparison could catch it in
    // the middle of a save.
    editor.reset();

    qInfo("200 drill starts against %d in-place saves", saves);
    QVERIFY2(saves > 20, "the editor hardly saved: the race did not happen");
    QCOMPARE(losses, 0);
    QCOMPARE(contentsOf(optionsFilePath()), edited);
    QVERIFY2(failures == 0, qPrintable(firstFailure));
    QCOMPARE(wrongFormat, 0);
}

void TestRegDotfiles::guardedWriteKeepsAMarkedFile_data()
{
    QTest::addColumn<QByteArray>("file"); // null: none
    QTest::addColumn<bool>("writes");

    QTest::newRow("no file: a fresh install") << QByteArray() << true;
    // Empty but not null, so the test does create a file, of zero bytes.
    QTest::newRow("an empty file") << QByteArray("") << true;
    QTest::newRow("isFirstUse missing") << optionsText({{"isFirstUse", QString()}}) << true;
    QTest::newRow("isFirstUse empty") << optionsText({{"isFirstUse", ""}}) << true;
    // Any value marks the file as used, "false" as much as "true"; the guard asks whether there is
    // a value, not what it says.
    QTest::newRow("isFirstUse \"false\"") << optionsText({{"dataOT", "2"}}) << false;
    QTest::newRow("isFirstUse \"true\"") << optionsText({{"dataOT", "2"}, {"isFirstUse", "true"}}) << false;
}

void TestRegDotfiles::guardedWriteKeepsAMarkedFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, writes);

    if (!file.isNull())
        putOptionsFile(file);
    const bool wrote = OpenSettings().WriteValues({{"dataOT", "1"}, {"isFirstUse", "false"}}, "isFirstUse");
    QCOMPARE(wrote, writes);
    // After a write the marker itself must be set, so that the next guarded write holds back.
    // Without one the file must be the same to the byte, with "2" still in dataOT.
    if (writes)
        QCOMPARE(stored("isFirstUse"), QString("false"));
    else
        QCOMPARE(readOptionsFile(), file);
}

// The four options always get the same value within one batch, so any difference between them
// after a kill means that part of a batch reached the file. Rounds share one file: each writer
// also starts from what the last kill left.
void TestRegDotfiles::killedBatchWriterLeavesAllOrNone()
{
    constexpr int Rounds = 40;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    putOptionsFile(optionsText({{"dataOT", "r0"}, {"speedOT", "r0"}, {"tmTest", "r0"}, {"tmDelay", "r0"}}));
    int changed = 0;
    for (int round = 1; round <= Rounds; ++round) {
        QProcess writer;
        writer.start(regwriterPath(), {"--batch", QString("r%1").arg(round), "1000"});
        // Waits for the writer's first output, so that the random delay is not used up by the
        // program's start.
        QVERIFY(writer.waitForReadyRead(10000));
        QThread::usleep(random.bounded(0, 30000));
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));

        const QString context = QStringLiteral("round %1 (seed %2)").arg(round).arg(seed);
        const QString format = stored("dataOT").value_or("missing");
        for (const char *name : {"speedOT", "tmTest", "tmDelay"})
            QVERIFY2(stored(name) == format, qPrintable(context + ": " + name + " differs from dataOT " + format));
        // Counts the kills that came after at least one batch of this round. The dash keeps "r1-"
        // from matching a value of round 12, and values from earlier rounds don't count.
        changed += format.startsWith(QString("r%1-").arg(round));
    }
    QVERIFY2(changed > 0, "no kill landed after a write: the moments need retuning");
}

void TestRegDotfiles::tooLargeFileIsRefusedAtOnce()
{
    putOptionsFile(optionsText());
    // Grows the file to 17,825,792 bytes, above the limit of 16,777,216, without having to write
    // them.
    QVERIFY(QFile::resize(optionsFilePath(), 17 * 1024 * 1024));
    const QByteArray before = readOptionsFile();
    const QString expected =
        QStringLiteral("设置文件 \"%1\" 有 17.0 MB，超过了 16 MB 的上限，不予读取").arg(optionsFilePath());

    QCOMPARE(messageOf([] { stored("dataOT"); }), expected);
    // A save gets the same refusal as a read: it must not replace a file whose other options it
    // could not take over.
    QCOMPARE(messageOf([] { store("dataOT", "2"); }), expected);
    QVERIFY(readOptionsFile() == before);
}

void TestRegDotfiles::longPathIsShownOnceElided()
{
    // Near the longest path there is: folders up to exactly 4,000 characters, whatever
    // the build folder's own length, so that the file's path stays below PATH_MAX (4,096).
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString saved = home;
    // The variable belongs to the whole process, so it has to be put back even when a check fails.
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved.toUtf8()); });
    QVERIFY2(home.size() < 3800, qPrintable(home));
    while (home.size() < 3990)
        home += '/' + QString(qMin(200, int(3999 - home.size())), u'd');
    QCOMPARE(home.size(), 4000);
    QVERIFY(QDir().mkpath(home + "/Halvorn"));
    qputenv("XDG_CONFIG_HOME", home.toUtf8());
    // The stray x after the closing quote is there to provoke a parse error, whose message has to
    // show the path.
    putOptionsFile(Head + "\"dataOT\"=\"1\"x\n");

    const QString error = messageOf([] { stored("dataOT"); });
    QVERIFY2(error.startsWith(QStringLiteral("无法解析设置文件 \"") + saved.left(40)), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("dddd/Halvorn/Moravel.reg\" 第 4 行: 字符串后有多余的字符")),
             qPrintable(error));
    // One ellipsis and one file name: the path is shortened in a single place and not repeated by
    // an outer message. The start of the original folder and the file's name both stay readable.
    QCOMPARE(error.count(QStringLiteral("…")), 1);
    QCOMPARE(error.count(QStringLiteral("Moravel.reg")), 1);
    QVERIFY2(error.size() < 250, qPrintable(error));
}

QTEST_GUILESS_MAIN(TestRegDotfiles)
#include "tst_regdotfiles.moc"
