// The settings file on the file systems people keep their homes on besides
// ext4 and tmpfs, each made for the test in an image and mounted: ext2 with
// 128-byte inodes (whole-second time stamps, reused inode numbers), and the
// same through a FUSE file system that refuses every chmod (bindfs). Edits
// saved in place within the same second as a drill start, two programs
// writing in turn, a slow save during a first use, and a second save where
// modes cannot be set.
//
// FAT through fusefat (0.1a) was tried and left out: that driver spins for
// ever renaming a long-named file over one saved in place since the last
// rename, whoever renames. The two-second steps of FAT are met by the same
// rule as whole seconds.
//
// Mounting needs root and a loop device or /dev/fuse: where there is none the
// tests skip, saying why. The mounts live in a mount namespace of this
// process alone, so they go away with it, however it ends.

#include "coresupport.h"

#include "Korlib.h"
#include "exception.h"
#include "registry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why this process has no mount namespace of its own; empty when it has.
QString namespaceMissing;

QString commandOutput(QProcess &process)
{
    return QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput()).trimmed();
}

// Runs a command to its end; the reason it failed, or empty.
QString runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return program + QStringLiteral(": ") + (process.error() == QProcess::FailedToStart
                                                     ? QStringLiteral("not installed")
                                                     : QStringLiteral("did not finish"));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + commandOutput(process);
    return QString();
}

enum class Kind { Ext2, Fuse };

// A small file system in an image file, mounted on a folder of its own; it
// is unmounted when this ends.
class MountedImage
{
public:
    explicit MountedImage(Kind kind) : m_kind(kind)
    {
        if (!namespaceMissing.isEmpty()) {
            m_missing = namespaceMissing;
            return;
        }
        if (!m_folder.isValid()) {
            m_missing = QStringLiteral("no temporary folder");
            return;
        }
        const QString image = m_folder.filePath(QStringLiteral("image"));
        m_point = m_folder.filePath(QStringLiteral("mounted"));
        QDir().mkpath(m_point);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 * 1024 * 1024)) {
            m_missing = QStringLiteral("cannot make the image: ") + file.errorString();
            return;
        }
        file.close();
        // FUSE serves the loop-mounted file system from a folder of its own.
        m_loop = kind == Kind::Ext2 ? m_point : m_folder.filePath(QStringLiteral("lower"));
        QDir().mkpath(m_loop);
        m_missing = runCommand(QStringLiteral("mkfs.ext2"), {"-q", "-F", "-I", "128", image});
        if (m_missing.isEmpty())
            m_missing = runCommand(QStringLiteral("mount"), {"-o", "loop", image, m_loop});
        m_loopMounted = m_missing.isEmpty();
        if (m_missing.isEmpty() && kind == Kind::Fuse)
            m_missing = startFuse();
        m_mounted = m_missing.isEmpty();
    }

    ~MountedImage()
    {
        if (m_mounted && m_kind == Kind::Fuse)
            (void)runCommand(QStringLiteral("fusermount"), {"-u", m_point});
        if (m_loopMounted)
            (void)runCommand(QStringLiteral("umount"), {m_loop});
        if (m_fuse.state() != QProcess::NotRunning) {
            m_fuse.terminate();
            if (!m_fuse.waitForFinished(5000))
                m_fuse.kill();
            m_fuse.waitForFinished(5000);
        }
    }

    MountedImage(const MountedImage &) = delete;
    MountedImage &operator=(const MountedImage &) = delete;

    // Why it could not be mounted; empty when it is.
    QString missing() const { return m_missing; }
    QString folder() const { return m_point; }

private:
    QString startFuse()
    {
        // In the foreground, as a child that dies with this process.
        m_fuse.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_fuse.setProcessChannelMode(QProcess::MergedChannels);
        m_fuse.start(QStringLiteral("bindfs"), {"-f", "--chmod-deny", m_loop, m_point});
        if (!m_fuse.waitForStarted(10000))
            return QStringLiteral("bindfs: not installed");
        // Mounted once the folder is on another device.
        struct stat outside{}, inside{};
        ::stat(QFile::encodeName(m_folder.path()).constData(), &outside);
        for (int i = 0; i < 500; ++i) {
            if (::stat(QFile::encodeName(m_point).constData(), &inside) == 0 && inside.st_dev != outside.st_dev)
                return QString();
            if (m_fuse.waitForFinished(10))
                return QStringLiteral("bindfs: ") + QString::fromLocal8Bit(m_fuse.readAll()).trimmed();
        }
        return QStringLiteral("bindfs did not mount within 5 s");
    }

    Kind m_kind;
    QTemporaryDir m_folder;
    QString m_point, m_loop;
    QProcess m_fuse;
    bool m_loopMounted = false;
    QString m_missing;
    bool m_mounted = false;
};

QByteArray optionsText(const QMap<QString, QString> &changes = {})
{
    return (QString::fromUtf8(OptionsHead) + storedOptions(changes).join(u'\n') + u'\n').toUtf8();
}

// Saves the options file in place, as an editor without safe saving does:
// truncate, pause, write.
void saveInPlace(const QByteArray &text, std::chrono::milliseconds pause = {})
{
    const int fd = ::open(QFile::encodeName(optionsFilePath()).constData(), O_WRONLY | O_TRUNC);
    QVERIFY(fd >= 0);
    std::this_thread::sleep_for(pause);
    QCOMPARE(::write(fd, text.constData(), std::size_t(text.size())), ssize_t(text.size()));
    ::close(fd);
}

// Whether the options file's stamps are whole seconds.
bool coarseStamps()
{
    struct stat status{};
    return ::stat(QFile::encodeName(optionsFilePath()).constData(), &status) == 0 && status.st_mtim.tv_nsec == 0;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestRegFileSystems : public TestCase
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestCase::initMain();
        // Still one thread here, as a new mount namespace needs.
        if (::geteuid() != 0)
            namespaceMissing = QStringLiteral("mounting needs root");
        else if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            namespaceMissing = QStringLiteral("no mount namespace of its own: ") + QString::fromLocal8Bit(strerror(errno));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void editsInPlaceWithinTheSecondAreSeen_data();
    void editsInPlaceWithinTheSecondAreSeen();
    void twoProgramsKeepEachOthersChanges_data();
    void twoProgramsKeepEachOthersChanges();
    void slowSaveDuringAFirstUseIsKept_data();
    void slowSaveDuringAFirstUseIsKept();
    void savesGoOnWhereModesCannotBeSet();

private:
    // The folder the options live in on that file system; skips the test,
    // saying why, when it could not be mounted.
    void useFileSystem(Kind kind);

    std::unique_ptr<MountedImage> m_ext2, m_fuse;
    QString m_home;
};

void TestRegFileSystems::initTestCase()
{
    m_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    m_ext2 = std::make_unique<MountedImage>(Kind::Ext2);
    m_fuse = std::make_unique<MountedImage>(Kind::Fuse);
}

void TestRegFileSystems::cleanupTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home));
    m_ext2.reset();
    m_fuse.reset();
}

void TestRegFileSystems::init()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home));
}

void TestRegFileSystems::useFileSystem(Kind kind)
{
    const MountedImage &image = kind == Kind::Ext2 ? *m_ext2 : *m_fuse;
    if (!image.missing().isEmpty())
        QSKIP(qPrintable(QStringLiteral("cannot mount %1 here: %2")
                             .arg(kind == Kind::Ext2 ? "an ext2 image" : "a FUSE file system", image.missing())));
    const QString home = image.folder() + QStringLiteral("/config");
    QDir(home).removeRecursively();
    QVERIFY(QDir().mkpath(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
}

namespace {
void addFileSystemRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("ext2, 128-byte inodes: whole seconds") << Kind::Ext2;
    QTest::newRow("FUSE over that ext2, no chmod") << Kind::Fuse;
}
} // namespace

void TestRegFileSystems::editsInPlaceWithinTheSecondAreSeen_data()
{
    addFileSystemRows();
}

void TestRegFileSystems::editsInPlaceWithinTheSecondAreSeen()
{
    QFETCH(Kind, kind);
    useFileSystem(kind);

    constexpr int Edits = 10;
    int unseen = 0, reverted = 0;
    for (int edit = 1; edit <= Edits; ++edit) {
        const QString before = QString::number(edit % 2 + 1), after = QString::number((edit + 1) % 2 + 1);
        putOptionsFile(optionsText({{"dataOT", before}}));
        QVERIFY(coarseStamps());
        // A drill start reads the file...
        QCOMPARE(stored("dataOT"), before);
        // ...the person changes the format in an editor, the same size...
        saveInPlace(optionsText({{"dataOT", after}}));
        // ...and the next drill start, and the options dialog's 确定, must see it.
        unseen += stored("dataOT") != after;
        QCOMPARE(messageOf([&] { store("tmTest", QString::number(edit)); }), QString());
        reverted += stored("dataOT") != after;
    }
    QCOMPARE(unseen, 0);
    QCOMPARE(reverted, 0);
}

void TestRegFileSystems::twoProgramsKeepEachOthersChanges_data()
{
    addFileSystemRows();
}

void TestRegFileSystems::twoProgramsKeepEachOthersChanges()
{
    QFETCH(Kind, kind);
    useFileSystem(kind);

    putOptionsFile(optionsText());
    int lost = 0;
    for (int round = 1; round <= 10; ++round) {
        const QString text = QString::number(round);
        QCOMPARE(stored("tmTest").has_value(), true); // this program reads...
        QProcess other;                               // ...another one saves...
        other.start(regwriterPath(), {"--write", "tmDelay", text});
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(messageOf([&] { store("tmTest", text); }), QString()); // ...and this one saves after it.
        lost += stored("tmDelay") != text;
        lost += stored("tmTest") != text;
    }
    QCOMPARE(lost, 0);
}

void TestRegFileSystems::slowSaveDuringAFirstUseIsKept_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("pauseMs"); // between the editor's truncate and its write

    QTest::newRow("ext2, 300 ms pause") << Kind::Ext2 << 300;
    QTest::newRow("ext2, 50 ms pause") << Kind::Ext2 << 50;
    QTest::newRow("FUSE, 300 ms pause") << Kind::Fuse << 300;
    QTest::newRow("FUSE, 50 ms pause") << Kind::Fuse << 50;
}

void TestRegFileSystems::slowSaveDuringAFirstUseIsKept()
{
    QFETCH(Kind, kind);
    QFETCH(int, pauseMs);
    useFileSystem(kind);

    const QByteArray edited = optionsText({{"dataOT", "4"}, {"tmTest", "45"}});
    putOptionsFile(edited);
    // The worst moment: the truncate late in a two-second step, so that its
    // rounded-down stamp looks well over a second old at once.
    while (QDateTime::currentMSecsSinceEpoch() % 2000 < 1850)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    std::atomic<bool> truncated = false;
    std::thread editor([&] {
        const int fd = ::open(QFile::encodeName(optionsFilePath()).constData(), O_WRONLY | O_TRUNC);
        truncated = true;
        if (fd < 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        [[maybe_unused]] const ssize_t written = ::write(fd, edited.constData(), std::size_t(edited.size()));
        ::close(fd);
    });
    while (!truncated)
        std::this_thread::yield();

    // A drill start: the defaults go in only on a first use.
    bool wroteDefaults = false;
    QString format;
    const QString error = messageOf([&] {
        TReg reg = OpenSettings();
        if (reg.ReadValue(Settings::isFirstUse, 0).isEmpty()) {
            QList<QPair<QString, QString>> defaults;
            for (const Settings::Default &value : Settings::Defaults)
                defaults.append({QString::fromLatin1(value.name), QString::fromUtf8(value.text)});
            wroteDefaults = reg.WriteValues(defaults, Settings::isFirstUse);
        }
        format = reg.ReadValue(Settings::dataOT, 0);
    });
    editor.join();

    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!wroteDefaults);
    QCOMPARE(format, QString("4"));
    QCOMPARE(contentsOf(optionsFilePath()), edited);
}

void TestRegFileSystems::savesGoOnWhereModesCannotBeSet()
{
    useFileSystem(Kind::Fuse);

    QCOMPARE(messageOf([] { store("tmTest", "30"); }), QString());
    QCOMPARE(::chmod(QFile::encodeName(optionsFilePath()).constData(), 0600), -1); // it sets no modes
    for (const char *text : {"60", "90"}) {
        QCOMPARE(messageOf([&] { store("tmTest", text); }), QString());
        QCOMPARE(stored("tmTest"), QString(text));
    }
    QCOMPARE(entriesOf(QFileInfo(optionsFilePath()).path()), QStringList{"Moravel.reg"});
}

QTEST_GUILESS_MAIN(TestRegFileSystems)
#include "tst_regfilesystems.moc"
