/*
 * The registry on Linux, the file side: where a key's file lives, the lock
 * that writers take, and how a new file replaces the old one. What the file
 * says is registry_notation.cpp's business.
 *
 * Where a key lives: HKEY_CURRENT_USER\Software\A\B\Name is the file
 * <config>/A/B/Name.reg, where <config> is $XDG_CONFIG_HOME, or <home>/.config
 * when that is unset, empty or relative (relative ones are ignored, as the XDG
 * rules ask); <home> is $HOME, or the account's home directory in the password
 * database when HOME is unset, empty or relative. Only keys under "Software"
 * have a file; any other path, and any component that is empty, "." or "..",
 * or holds '/' or NUL, is refused: the open fails. Components keep their case.
 *
 * People keep such files as dotfiles: a symlinked file or folder is followed
 * (a write replaces the link's final target, beside that target, and the link
 * stays), a dangling link is named with where it points, and a file that can
 * be read opens whatever its permissions or file system: only writes fail.
 *
 * Every call sees the file as it is now. Parsing is what costs, so the parse
 * of the last file read is kept and used again while the file's identity,
 * size and change times are those it was read with (and were already in the
 * past then, as git treats its index, so a change within the same clock tick
 * is never missed; on file systems with whole-second or two-second stamps,
 * two seconds in the past). A writer never uses a kept parse. Files beyond
 * LargestFile are refused at once.
 *
 * On a home on the network every open and every look at a file is a round
 * trip that the window waits for. So a kept parse is checked by one look at
 * the file's stamps before anything is opened, an open whose look matches it
 * hands it to the reads that follow, reads that belong together (holdReads:
 * a drill start's) share one look, and a save looks only at what it needs.
 *
 * Reads take no lock: the file is only ever replaced whole (a complete new
 * file, flushed to the disk, is renamed over it), so a reader
 * sees the old or the new file. Editors that save in place (truncate, then
 * write) are another matter: a file found empty or unparsable while it
 * changed within the last QuietMs is read again once it has been quiet that
 * long, so a save in progress is never taken for a fresh or broken file.
 *
 * A write reads, changes and replaces the file while it holds an flock on
 * <target>.lock, so concurrent writers lose nothing; the kernel drops that
 * lock when its holder dies, so a killed writer never keeps the others
 * waiting. A file that cannot be parsed is reported with its line and never
 * replaced. Any failed step of a write (a full disk, say) leaves the old file
 * as it was, and a file-size limit (ulimit -f) fails it as a full disk does.
 */

#include "exception.h"
#include "registry.h"
#include "registry_notation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using notation::Document;

// A write holds the lock for milliseconds; a holder that keeps it longer is
// stuck, and the window that waits must not freeze for long.
constexpr int LockWaitMs = 2000;
constexpr int LockRetryMs = 2;
// New files are made next to the old one as <file><TempInfix>XXXXXX, a name
// no person gives a copy of their own (they do make Moravel.reg.tmp-backup).
const QString TempInfix = QStringLiteral(".~moravel-saving-");
// Far above any export of one key; a larger file is not parsed for seconds
// but refused at once.
constexpr qint64 LargestFile = 16 * 1024 * 1024;
// An editor that saves in place leaves the file empty or cut short for a
// moment between its truncate and its write: a file in that state that
// changed more recently than this is read again once it has been quiet.
constexpr qint64 QuietMs = 100;
// Before defaults go over a file that has no marker (isFirstUse), it must have
// been quiet far longer: a save's pause can stretch on a busy machine, and a
// first use waits this once at most.
constexpr qint64 GuardQuietMs = 1000;
// A file that never stays quiet that long is taken as it is (and not written
// over with defaults) after this.
constexpr qint64 SettleMaxMs = 3000;
// A change within this of a read might share its time stamp: such a parse is
// not used again.
constexpr qint64 RacyMs = 20;
// File systems that keep whole seconds (ext2/ext3 with small inodes, sshfs,
// many network mounts) or two seconds (FAT) round their stamps down: the
// last change may have come this much later than its stamp says, and a later
// change within that time leaves the same stamps.
constexpr qint64 CoarseStampMs = 2000;

[[noreturn]] void fail(const QString &message)
{
    throw ERegistryException(message.toStdString());
}

// Why a step of a write failed; the write names the file.
struct WriteFailure
{
    QString reason;
};

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// A path as messages show it: very long ones (paths may have 4,000
// characters) lose their middle, which the start and the file name make up for.
QString shownPath(const QString &path)
{
    constexpr qsizetype Longest = 160, Head = 60, Tail = 90;
    if (path.size() <= Longest)
        return quoted(path);
    return quoted(path.left(Head) + QStringLiteral("…") + path.right(Tail));
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file-size limit stops a write just as a full disk does, and the remedy is
// the same: make room. Only a file that was there is said to be unchanged;
// it is said whatever the code, as some file systems answer a full disk with
// one that tells nothing (fusefat: EPERM).
QString writeReason(int error, bool hadFile)
{
    const QString unchanged = hadFile ? QStringLiteral("，原文件未作改动") : QString();
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return QStringLiteral("磁盘已满 (%1)%2").arg(systemReason(error), unchanged);
    return systemReason(error) + unchanged;
}

// ---- where a key lives ---------------------------------------------------------

bool usable(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

std::optional<QString> accountHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    for (;;) {
        passwd entry{}, *found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_dir)
            return std::nullopt;
        const QString home = QFile::decodeName(found->pw_dir);
        return usable(home) ? std::optional(home) : std::nullopt;
    }
}

// The folder that holds the keys' files; nothing when there is no home.
std::optional<QString> configHome()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (usable(config))
        return QDir::cleanPath(config);
    QString home = qEnvironmentVariable("HOME");
    if (!usable(home)) {
        const std::optional<QString> account = accountHome();
        if (!account)
            return std::nullopt;
        home = *account;
    }
    return QDir::cleanPath(home + QLatin1String("/.config"));
}

using FileStatus = struct stat;

// Makes `folder` and those missing above it, private to the account as the
// XDG rules ask (0700); 0 or why not (errno). Begins at the folder itself:
// usually only the last one or two are missing, and each try on a network
// home is a round trip.
int makeFolder(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash <= 0)
        return ENOENT;
    if (const int error = makeFolder(folder.left(slash)))
        return error;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// ---- the writers' lock -----------------------------------------------------------

// An exclusive flock on <file>.lock. The lock file is removed on release; a
// writer that locked a file just removed (or replaced) locks again, so two
// writers never hold locks on different files of the same name.
class WriteLock
{
public:
    explicit WriteLock(const QString &path) : m_path(QFile::encodeName(path)) {}
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

    ~WriteLock()
    {
        if (m_fd < 0)
            return;
        // Removal is tidiness only: a lock file left behind costs the next
        // writer nothing.
        (void)::unlink(m_path.constData());
        ::close(m_fd);
    }

    // Waits at most LockWaitMs for a holder that is alive; throws WriteFailure,
    // or Unmade when the lock file cannot be made (the caller knows why).
    void lock()
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (m_fd < 0)
                throw Unmade{errno};
            int result;
            do
                result = ::flock(m_fd, LOCK_EX | LOCK_NB);
            while (result != 0 && errno == EINTR);
            if (result == 0) {
                if (isStillThePath())
                    return;
                // Locked a lock file that another writer removed when it was
                // done, while this one stood still between its open and its
                // lock (stopped, swapped out) perhaps for seconds: no one was
                // waited for, so the wait begins again on the current one.
                closeFile();
                waited.restart();
                continue;
            } else if (errno != EWOULDBLOCK) {
                const int error = errno;
                closeFile();
                throw WriteFailure{QStringLiteral("无法锁定 %1: %2").arg(quoted(name()), systemReason(error))};
            }
            closeFile();
            if (waited.hasExpired(LockWaitMs))
                throw WriteFailure{QStringLiteral("另一个程序正在写入它，%1 秒后仍未结束").arg(LockWaitMs / 1000)};
            QThread::msleep(LockRetryMs);
        }
    }

    // Why the lock file could not be made (errno).
    struct Unmade
    {
        int error;
    };

    // Takes the lock only if no one holds it; false otherwise, or when the
    // lock file cannot be made.
    bool tryLock()
    {
        m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return false;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && isStillThePath())
            return true;
        closeFile();
        return false;
    }

private:
    // The lock's own name: the message that shows it names the file already.
    QString name() const { return QFileInfo(QFile::decodeName(m_path)).fileName(); }

    bool isStillThePath() const
    {
        FileStatus locked{}, named{};
        return ::fstat(m_fd, &locked) == 0 && ::stat(m_path.constData(), &named) == 0 && locked.st_dev == named.st_dev
               && locked.st_ino == named.st_ino;
    }

    void closeFile()
    {
        ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
};

// ---- replacing the file ------------------------------------------------------------

// The header every file this program writes begins with: the mark of a new
// file of ours that a killed writer left.
const QByteArray FileHeader = QByteArrayLiteral("Windows Registry Editor Version 5.00");

// Writes all of `bytes` to `fd`; false with errno set when it cannot. A
// file-size limit (ulimit -f) must fail the write as a full disk does, not
// kill the program with SIGXFSZ: the signal is held back from this thread
// while it writes, and one that the write raised is taken off again.
bool writeAll(int fd, const QByteArray &bytes)
{
    sigset_t fileSize, before;
    sigemptyset(&fileSize);
    sigaddset(&fileSize, SIGXFSZ);
    ::pthread_sigmask(SIG_BLOCK, &fileSize, &before);
    int error = 0;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        done += written;
    }
    if (error == EFBIG && !sigismember(&before, SIGXFSZ)) {
        const timespec now{};
        while (::sigtimedwait(&fileSize, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return error == 0;
}

// Writes `bytes` to a new file next to `path`, flushes it to the disk and
// renames it over `path`. Any failure removes the new file and leaves `path`
// as it was; throws WriteFailure.
//
// QSaveFile does this too, but cannot do one thing needed here: clean up after
// a writer that is killed. It makes its new file unnamed (O_TMPFILE), then
// links it as <file>.XXXXXX and renames that: killed between the two, it
// leaves a file whose name cannot be told from a person's own
// (Moravel.reg.backup), so nothing can remove it. Ours are named as no person
// names a file (<file><TempInfix>XXXXXX) and hold our header, and the next
// write or start removes those that killed writers left. Links are followed
// by the caller (finalPath), as QSaveFile follows them. `oldMode`: the
// permissions of the file there now (the caller has just read it), if any.
void replaceFile(const QString &path, const QByteArray &bytes, std::optional<mode_t> oldMode)
{
    QByteArray temp = QFile::encodeName(path + TempInfix) + "XXXXXX";
    const bool hadFile = oldMode.has_value();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw WriteFailure{QStringLiteral("无法创建新文件: %1").arg(writeReason(errno, hadFile))};
    bool open = true;
    auto giveUp = [&](int error) {
        if (open)
            ::close(fd);
        (void)::unlink(temp.constData());
        throw WriteFailure{writeReason(error, hadFile)};
    };

    // Keep the old file's permissions; a new one is the user's own (mkostemp:
    // 0600). A courtesy only: file systems that keep no modes (FAT through
    // FUSE) refuse it, and the new file is written all the same.
    if (hadFile)
        (void)::fchmod(fd, *oldMode & 07777);

    if (!writeAll(fd, bytes))
        giveUp(errno);
    if (::fsync(fd) != 0)
        giveUp(errno);
    open = false;
    if (::close(fd) != 0)
        giveUp(errno);
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        giveUp(errno);
}

// Whether `name` in `folder` is a new file that one of our writers made and
// left: our name for it, a plain file of this account or of the options
// file's own owner `fileOwner` (mounts that show every file as another
// account's: sshfs without idmap, FAT with a uid), empty or beginning with
// our header.
bool isOurLeftover(const QDir &folder, const QString &fileName, const QString &name, uid_t fileOwner)
{
    static const QRegularExpression pattern(QStringLiteral("^(.+)%1[A-Za-z0-9]{6}$")
                                                .arg(QRegularExpression::escape(TempInfix)));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch() || match.captured(1) != fileName)
        return false;
    const QByteArray path = QFile::encodeName(folder.filePath(name));
    FileStatus status{};
    if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)
        || (status.st_uid != ::getuid() && status.st_uid != fileOwner))
        return false;
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(FileHeader.size());
    return FileHeader.startsWith(start);
}

// New files of writers that were killed before they renamed them. Only ever
// called while holding the write lock, when no other writer has a new file.
// `fileOwner`: the owner of the file at `path`, or this account when there is none.
void removeStaleNewFiles(const QString &path, uid_t fileOwner)
{
    const QFileInfo info(path);
    QDir folder = info.dir();
    const QStringList candidates = folder.entryList({info.fileName() + TempInfix + QStringLiteral("*")},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    // Tidiness only: one that cannot be removed now is tried again next time.
    for (const QString &name : candidates)
        if (isOurLeftover(folder, info.fileName(), name, fileOwner))
            (void)folder.remove(name);
}

// What a killed writer left beside the file (its new file, its lock file) is
// cleared at the first open in a process too, not only at the next write:
// when no one holds the lock, nothing of it is in use. `file` is the key's
// file as its name gives it (a link is followed here).
QString finalPath(const QString &path);
void sweepLeftovers(const QString &file)
{
    static std::mutex sweptLock;
    static QSet<QString> swept;
    {
        const std::lock_guard guard(sweptLock);
        if (swept.contains(file))
            return;
        swept.insert(file);
    }
    const QString path = finalPath(file);
    const QFileInfo info(path);
    const QDir folder = info.dir();
    const QStringList left = folder.entryList({info.fileName() + TempInfix + QStringLiteral("*"),
                                               info.fileName() + QLatin1String(".lock")},
                                              QDir::Files | QDir::Hidden | QDir::System);
    if (left.isEmpty() || ::access(QFile::encodeName(folder.path()).constData(), W_OK | X_OK) != 0)
        return;
    WriteLock lock(path + QLatin1String(".lock"));
    if (!lock.tryLock())
        return;
    FileStatus status{};
    removeStaleNewFiles(path, ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : ::getuid());
}

// ---- links -------------------------------------------------------------------------

// Where a chain of file links ends (also when that end does not exist), as
// QSaveFile follows it; the path itself when it is no link or loops.
QString finalPath(const QString &path)
{
    QFileInfo info(path);
    int depth = 128;
    while (--depth > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.absoluteFilePath() : path;
}

struct DanglingLink
{
    QString link;
    QString target; // as the link gives it
};

// The first link on the way to `path` (its folders, then the file) whose
// target does not exist.
std::optional<DanglingLink> danglingLinkOn(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString at;
    for (const QString &part : parts) {
        at += u'/' + part;
        const QByteArray name = QFile::encodeName(at);
        FileStatus own{}, followed{};
        if (::lstat(name.constData(), &own) != 0)
            return std::nullopt; // the rest does not exist yet
        if (S_ISLNK(own.st_mode) && ::stat(name.constData(), &followed) != 0 && errno == ENOENT) {
            std::vector<char> target(4096);
            const ssize_t size = ::readlink(name.constData(), target.data(), target.size());
            return DanglingLink{at,
                                size > 0 ? QFile::decodeName(QByteArray(target.data(), qsizetype(size))) : QString()};
        }
    }
    return std::nullopt;
}

// ---- reading ---------------------------------------------------------------------

qint64 nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What tells one state of a file from another without reading it.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    static Identity of(const FileStatus &status)
    {
        return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    }
    // When its contents were last written (a save in place sets this).
    qint64 modifiedMs() const { return qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000; }
    // When the file last changed in any way, by the change time, which no
    // program can set back.
    qint64 changedMs() const { return qint64(changed.tv_sec) * 1000 + changed.tv_nsec / 1000000; }
    // Whether the file system keeps whole seconds. A fine stamp lands on a
    // whole second once in a billion; FAT keeps a fine change time in memory
    // but a modification time of two seconds, so either one tells.
    bool coarse() const { return modified.tv_nsec == 0 || changed.tv_nsec == 0; }
    // How much later than its stamps say the last change may have come.
    qint64 slackMs() const { return coarse() ? CoarseStampMs : 0; }
    // The latest moment the contents can have been written, and the latest
    // moment of any change (FAT's change time may be the file's creation).
    qint64 modifiedByMs() const { return modifiedMs() + slackMs(); }
    qint64 changedByMs() const { return coarse() ? std::max(modifiedMs(), changedMs()) + slackMs() : changedMs(); }
    bool operator==(const Identity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
               && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The parse of the last file read, for the next operation on the same file.
struct KeptParse
{
    QString path, section;
    Identity identity;
    std::shared_ptr<const Document> doc;
};
std::mutex keptLock;
KeptParse kept;

// The kept parse, if it is that of the file at `path` in the state `identity`.
std::shared_ptr<const Document> keptFor(const QString &path, const QString &section, const Identity &identity)
{
    const std::lock_guard guard(keptLock);
    if (kept.doc && kept.path == path && kept.section == section && kept.identity == identity)
        return kept.doc;
    return nullptr;
}

bool keptIsOf(const QString &path)
{
    const std::lock_guard guard(keptLock);
    return kept.doc && kept.path == path;
}

// Writes made by this program, for the reads that share one look (holdReads):
// a write from here ends the look, however coarse the file's stamps.
std::atomic<std::uint64_t> writesMade = 0;

// One look at the file: what it holds, or why it cannot be parsed.
struct Look
{
    bool exists = false;
    Identity identity;
    mode_t mode = 0;
    uid_t owner = 0;
    std::shared_ptr<const Document> doc; // null when it cannot be parsed
    std::optional<notation::ParseError> error;
    bool empty = false;

    void take(const FileStatus &status)
    {
        exists = true;
        identity = Identity::of(status);
        mode = status.st_mode;
        owner = status.st_uid;
    }
};

// Closes a descriptor when the reading ends, also by an exception.
class OpenFile
{
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile() { ::close(m_fd); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// With `fresh`, the file is parsed whatever was kept: a writer must never
// change what the stamps cannot tell from the file on the disk. Without
// `stampsFirst`, the kept parse is compared only once the file is open (the
// caller has just seen that it changed).
Look lookAt(const QString &path, const QString &section, bool fresh, bool stampsFirst = true)
{
    Look look;
    const QByteArray name = QFile::encodeName(path);
    const auto unreadable = [&](int error) {
        fail(QStringLiteral("无法读取设置文件 %1: %2").arg(shownPath(path), systemReason(error)));
    };
    FileStatus status{};
    // A kept parse is checked by the stamps alone, without opening the file:
    // on a network home every open and every look costs a round trip.
    if (!fresh && stampsFirst && keptIsOf(path) && ::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
        if (std::shared_ptr<const Document> doc = keptFor(path, section, Identity::of(status))) {
            look.take(status);
            look.doc = std::move(doc);
            look.empty = status.st_size == 0;
            return look;
        }
    }
    // Non-blocking: a named pipe put there meanwhile must not hang the window.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            unreadable(errno);
        look.doc = std::make_shared<const Document>(Document::parse({}, section));
        look.empty = true;
        return look;
    }
    const OpenFile file(fd);
    if (::fstat(fd, &status) != 0)
        unreadable(errno);
    if (S_ISDIR(status.st_mode))
        unreadable(EISDIR);
    look.take(status);
    if (status.st_size > LargestFile)
        fail(QStringLiteral("设置文件 %1 有 %2 MB，超过了 %3 MB 的上限，不予读取")
                 .arg(shownPath(path))
                 .arg(double(status.st_size) / (1024 * 1024), 0, 'f', 1)
                 .arg(LargestFile / (1024 * 1024)));
    if (!fresh) {
        if (std::shared_ptr<const Document> doc = keptFor(path, section, look.identity)) {
            look.doc = std::move(doc);
            look.empty = status.st_size == 0;
            return look;
        }
    }
    const qint64 readAt = nowMs();
    // One read for the whole file as its size gives it, and one more that
    // finds its end (or that it grew).
    QByteArray bytes;
    for (qsizetype room = qsizetype(status.st_size) + 1;;) {
        const qsizetype done = bytes.size();
        bytes.resize(std::min<qsizetype>(done + room, LargestFile + 1));
        const ssize_t got = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR) {
            bytes.resize(done);
            continue;
        }
        if (got < 0)
            unreadable(errno);
        bytes.resize(done + got);
        if (got == 0 || bytes.size() > LargestFile)
            break;
        room = std::max<qsizetype>(room, 4096);
    }
    if (bytes.size() > LargestFile) // it grew since
        fail(QStringLiteral("设置文件 %1 超过了 %2 MB 的上限，不予读取")
                 .arg(shownPath(path))
                 .arg(LargestFile / (1024 * 1024)));
    // A byte-order mark alone is as empty as a file gets while an editor saves it.
    look.empty = bytes.isEmpty() || bytes == "\xEF\xBB\xBF" || bytes == "\xFF\xFE" || bytes == "\xFE\xFF";
    try {
        look.doc = std::make_shared<const Document>(Document::parse(bytes, section));
    } catch (const notation::ParseError &error) {
        look.error = error;
        return look;
    }
    // Read while it was being changed (or within the time its stamps round
    // off), or the file changed size under us: not to be trusted for the next
    // operation.
    if (readAt - look.identity.changedByMs() > RacyMs && bytes.size() == status.st_size) {
        const std::lock_guard guard(keptLock);
        kept = KeptParse{path, section, look.identity, look.doc};
    }
    return look;
}

bool isBlank(const Document &doc, const QString &name)
{
    const notation::Value *value = doc.find(name);
    return !value
           || ((value->type == std::uint32_t(ValueType::String)
                || value->type == std::uint32_t(ValueType::ExpandString))
               && notation::textOfStringData(value->data).isEmpty());
}

struct Settled
{
    std::shared_ptr<const Document> doc;
    bool quiet = true; // false: still changing when the wait ended
    std::optional<mode_t> mode; // the file's, when there is one
    uid_t owner = 0;
};

// The file's values, read again while it looks like a save in progress: it
// exists but is empty or cannot be parsed (or, with `blank`, that value is
// missing or empty) and it changed within the last QuietMs (GuardQuietMs with
// `blank`), counted from the latest moment its rounded stamp allows. Throws
// the parse error of a file that stays unparsable. With `fresh`, nothing
// comes from a kept parse; `stampsFirst` as lookAt takes it, for the first look.
Settled readSettled(const QString &path, const QString &section, const QString &blank, bool fresh,
                    bool stampsFirst = true)
{
    const qint64 quietMs = blank.isEmpty() ? QuietMs : GuardQuietMs;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Look look = lookAt(path, section, fresh, stampsFirst);
        stampsFirst = true;
        const bool doubtful =
            look.exists && (look.empty || !look.doc || (!blank.isEmpty() && isBlank(*look.doc, blank)));
        const qint64 now = nowMs();
        const qint64 age = now - look.identity.modifiedByMs();
        // A change time far in the future is a clock that was set back, not a save.
        const bool recent = age < quietMs && now - look.identity.modifiedMs() > -1000;
        if (!doubtful || !recent || waited.elapsed() > SettleMaxMs + look.identity.slackMs()) {
            if (look.error)
                fail(QStringLiteral("无法解析设置文件 %1 第 %2 行: %3")
                         .arg(shownPath(path))
                         .arg(look.error->line)
                         .arg(look.error->reason));
            Settled settled{look.doc, !(doubtful && recent), std::nullopt, look.owner};
            if (look.exists)
                settled.mode = look.mode;
            return settled;
        }
        // Looks again soon: the save in progress usually ends within milliseconds.
        QThread::msleep(std::clamp<qint64>(quietMs - age, 1, 10));
    }
}

// ---- the registry --------------------------------------------------------------

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

constexpr auto StringType = std::uint32_t(ValueType::String), ExpandStringType = std::uint32_t(ValueType::ExpandString),
               DwordType = std::uint32_t(ValueType::Dword), BinaryType = std::uint32_t(ValueType::Binary);

class FileRegistry final : public Registry
{
public:
    // HKEY_CURRENT_USER is the only root there is.
    void setRootKey(RootKey) override { closeKey(); }

    bool openKey(const std::string &path, bool canCreate) override
    {
        closeKey();
        const QString keyPath = fromStd(path);
        const QStringList parts = keyPath.split(u'\\');
        if (parts.size() < 2 || !sameName(parts.first(), QLatin1String("Software"))) {
            m_failure = QStringLiteral("注册表项 %1 不在 Software 之下").arg(quoted(keyPath));
            return false;
        }
        for (const QString &part : parts) {
            if (part.isEmpty() || part == u'.' || part == QLatin1String("..") || part.contains(u'/')
                || part.contains(QChar(0))) {
                m_failure = QStringLiteral("注册表项 %1 含有无效的部分 %2").arg(quoted(keyPath), quoted(part));
                return false;
            }
        }

        const std::optional<QString> config = configHome();
        if (!config) {
            m_failure = QStringLiteral("无法确定设置文件的位置: 环境变量 HOME 和 XDG_CONFIG_HOME 都未设置，"
                                       "密码数据库中也没有本账户的主文件夹");
            return false;
        }
        QString folder = *config;
        for (qsizetype i = 1; i + 1 < parts.size(); ++i)
            folder += u'/' + parts[i];
        const QString file = folder + u'/' + parts.last() + QLatin1String(".reg");
        auto failed = [&](const QString &reason) {
            m_failure = QStringLiteral("无法打开设置文件 %1: %2").arg(shownPath(file), reason);
            return false;
        };

        const QString section = QLatin1String("HKEY_CURRENT_USER\\") + keyPath;
        // One look at the file in the usual case (a plain file whose parse
        // is kept): on a network home each look is a round trip.
        const QByteArray fileName = QFile::encodeName(file);
        FileStatus status{};
        int error = ::lstat(fileName.constData(), &status) == 0 ? 0 : errno;
        const bool linked = error == 0 && S_ISLNK(status.st_mode);
        if (linked)
            error = ::stat(fileName.constData(), &status) == 0 ? 0 : errno;

        // A link into a dotfiles folder that is not there (not yet cloned,
        // not mounted): say which link and where it points.
        if (error == ENOENT || error == ENOTDIR) {
            if (const std::optional<DanglingLink> dangling = danglingLinkOn(file)) {
                if (dangling->link == file)
                    return failed(QStringLiteral("它是符号链接，指向的 %1 不存在").arg(shownPath(dangling->target)));
                return failed(QStringLiteral("文件夹 %1 是符号链接，指向的 %2 不存在")
                                  .arg(shownPath(dangling->link), shownPath(dangling->target)));
            }
        }

        // A file that is there but cannot be read fails every read and every
        // write alike, and is named as a read that failed.
        auto unreadable = [&](const QString &reason) {
            m_failure = QStringLiteral("无法读取设置文件 %1: %2").arg(shownPath(file), reason);
            m_failureIsRead = true;
            return false;
        };
        // A chain of links too long to follow (the system follows 40) is
        // refused here, for drill starts and saves alike.
        if (error == ELOOP)
            return unreadable(systemReason(error));
        if (error == 0) {
            // A file that can be read is used, whatever its permissions or
            // file system; only a write finds out whether it can be changed.
            if (S_ISDIR(status.st_mode))
                return unreadable(QStringLiteral("它是文件夹，不是文件"));
            if (S_ISFIFO(status.st_mode))
                return unreadable(QStringLiteral("它是命名管道，不是文件"));
            if (!S_ISREG(status.st_mode))
                return unreadable(QStringLiteral("它不是普通文件"));
            // The parse kept from this very state of the file shows that it
            // can be read, and is what the reads held with this open see.
            m_seed = keptFor(file, section, Identity::of(status));
            m_seedAt = writesMade;
            m_seedMissed = !m_seed;
            if (!m_seed && ::access(fileName.constData(), R_OK) != 0)
                return unreadable(systemReason(errno));
        } else {
            if (!canCreate)
                return failed(QStringLiteral("注册表项不存在"));
            if (const int made = makeFolder(QFile::encodeName(folder)))
                return failed(QStringLiteral("无法创建文件夹 %1: %2").arg(shownPath(folder), systemReason(made)));
            // The first write makes the file in that folder.
            if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
                return failed(QStringLiteral("文件夹 %1 不可写: %2").arg(shownPath(folder), systemReason(errno)));
        }

        m_file = file;
        m_section = section;
        m_linked = linked;
        m_open = true;
        sweepLeftovers(file);
        return true;
    }

    void closeKey() override
    {
        forgetSeed();
        m_stampsSeen = false;
        m_held.reset();
        m_open = false;
        m_file.clear();
        m_section.clear();
        m_failure = QStringLiteral("没有打开的注册表项");
        m_failureIsRead = false;
    }

    std::string location() const override
    {
        return m_open ? QStringLiteral("设置文件 %1").arg(shownPath(m_file)).toStdString() : std::string();
    }

    void holdReads(bool hold) override
    {
        if (hold && m_holds++ == 0) {
            m_held = std::move(m_seed);
            m_heldAt = m_seedAt;
            m_stampsSeen = m_seedMissed;
        } else if (!hold && m_holds > 0 && --m_holds == 0) {
            m_held.reset();
        }
        forgetSeed();
    }

    bool valueExists(const std::string &name) override
    {
        if (!m_open)
            return false;
        return load()->find(fromStd(name)) != nullptr;
    }

    ValueType valueType(const std::string &name) override { return ValueType(existing(*load(), name).type); }

    std::string readString(const std::string &name) override
    {
        const std::shared_ptr<const Document> doc = load();
        const notation::Value &value = existing(*doc, name);
        if (value.type != StringType && value.type != ExpandStringType)
            wrongType(name);
        return notation::textOfStringData(value.data).toStdString();
    }

    std::int32_t readInteger(const std::string &name) override
    {
        const std::shared_ptr<const Document> doc = load();
        const notation::Value &value = existing(*doc, name);
        if (value.type != DwordType || value.data.size() != 4)
            wrongType(name);
        return qFromLittleEndian<std::int32_t>(value.data.constData());
    }

    std::vector<std::uint8_t> readBinary(const std::string &name, std::size_t size) override
    {
        const std::shared_ptr<const Document> doc = load();
        const notation::Value &value = existing(*doc, name);
        if (value.type != BinaryType || std::size_t(value.data.size()) != size)
            wrongType(name);
        return {value.data.begin(), value.data.end()};
    }

    std::vector<std::uint8_t> readData(const std::string &name) override
    {
        const std::shared_ptr<const Document> doc = load();
        const notation::Value &value = existing(*doc, name);
        return {value.data.begin(), value.data.end()};
    }

    void writeString(const std::string &name, const std::string &value) override
    {
        write(name, StringType, notation::stringData(fromStd(value)));
    }

    void writeInteger(const std::string &name, std::int32_t value) override
    {
        QByteArray data(4, '\0');
        qToLittleEndian(value, data.data());
        write(name, DwordType, data);
    }

    void writeBinary(const std::string &name, const std::vector<std::uint8_t> &data) override
    {
        write(name, BinaryType, QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size())));
    }

private:
    // The file's values as they are now, or as the look held for these reads
    // found them.
    std::shared_ptr<const Document> load()
    {
        forgetSeed();
        const bool stampsSeen = std::exchange(m_stampsSeen, false);
        if (!m_open)
            return std::make_shared<const Document>();
        if (m_held && m_heldAt == writesMade)
            return m_held;
        const std::uint64_t before = writesMade;
        try {
            std::shared_ptr<const Document> doc = readSettled(m_file, m_section, QString(), false, !stampsSeen).doc;
            if (m_holds > 0) {
                m_held = doc;
                m_heldAt = before;
            }
            return doc;
        } catch (const std::bad_alloc &) {
            fail(QStringLiteral("内存不足，无法读取设置文件 %1").arg(shownPath(m_file)));
        }
    }

    static const notation::Value &existing(const Document &doc, const std::string &name)
    {
        const notation::Value *value = doc.find(fromStd(name));
        if (!value)
            fail(QStringLiteral("注册表值 %1 不存在").arg(quoted(fromStd(name))));
        return *value;
    }

    // Named with its file, as every other message about the options is.
    [[noreturn]] void wrongType(const std::string &name) const
    {
        fail(QStringLiteral("设置文件 %1 中的注册表值 %2 的数据类型不正确")
                 .arg(shownPath(m_file), quoted(fromStd(name))));
    }

    void write(const std::string &name, std::uint32_t type, const QByteArray &data)
    {
        change({{fromStd(name), type, data}}, QString());
    }

public:
    bool writeStrings(const std::vector<std::pair<std::string, std::string>> &values,
                      const std::string &onlyIfBlank) override
    {
        std::vector<notation::Value> changes;
        changes.reserve(values.size());
        for (const auto &[name, text] : values)
            changes.push_back({fromStd(name), StringType, notation::stringData(fromStd(text))});
        return change(changes, fromStd(onlyIfBlank));
    }

private:
    // One locked read-modify-write of the file with all of `values`; with
    // `onlyIfBlank`, only while that value is missing or empty.
    bool change(const std::vector<notation::Value> &values, const QString &onlyIfBlank)
    {
        if (!m_open)
            fail(m_failureIsRead ? m_failure : QStringLiteral("无法写入设置: %1").arg(m_failure));
        const auto refused = [&](const QString &reason) {
            fail(QStringLiteral("无法写入设置文件 %1: %2").arg(shownPath(m_file), reason));
        };
        for (const notation::Value &value : values)
            for (QChar c : value.name)
                if (c.unicode() < 0x20)
                    refused(QStringLiteral("值名称 %1 含有控制字符").arg(quoted(value.name)));

        forgetSeed();
        m_stampsSeen = false;
        try {
            // The lock and the new file go beside the file a link leads to
            // (the open saw whether the file is one, and a write follows
            // its open at once).
            const QString target = m_linked ? finalPath(m_file) : m_file;
            const QByteArray targetName = QFile::encodeName(target);
            // Whether the file is there and may be changed, in one look.
            const int writable = ::access(targetName.constData(), W_OK) == 0 ? 0 : errno;
            const bool hadFile = writable != ENOENT && writable != ENOTDIR;
            const QString unchanged = hadFile ? QStringLiteral("，原文件未作改动") : QString();
            if (hadFile && writable != 0)
                throw WriteFailure{QStringLiteral("文件不可写 (%1)，原文件未作改动").arg(systemReason(writable))};

            const QString lockPath = target + QLatin1String(".lock");
            WriteLock lock(lockPath);
            try {
                lock.lock();
            } catch (const WriteLock::Unmade &unmade) {
                // Usually the folder refuses new files, and that is what to
                // mend: it is looked at only then, a round trip saved for
                // every save that succeeds.
                const QString targetFolder = QFileInfo(target).absolutePath();
                if (::access(QFile::encodeName(targetFolder).constData(), W_OK | X_OK) != 0) {
                    const QString reason = systemReason(errno);
                    // Behind a link, the folder that refuses is not the one the
                    // file's own name shows: name it.
                    if (target != m_file)
                        throw WriteFailure{QStringLiteral("它是符号链接，指向的文件所在的文件夹 %1 不可写 (%2)%3")
                                               .arg(shownPath(targetFolder), reason, unchanged)};
                    throw WriteFailure{QStringLiteral("它所在的文件夹不可写 (%1)%2").arg(reason, unchanged)};
                }
                throw WriteFailure{
                    QStringLiteral("无法创建锁文件 %1: %2")
                        .arg(quoted(QFileInfo(lockPath).fileName()), writeReason(unmade.error, hadFile))};
            }
            const Settled read = readSettled(target, m_section, onlyIfBlank, true);
            if (!onlyIfBlank.isEmpty()) {
                // Someone else's save in progress is never overwritten.
                if (!read.quiet)
                    throw WriteFailure{QStringLiteral("另一个程序正在不断改写它，原文件未作改动")};
                if (!isBlank(*read.doc, onlyIfBlank))
                    return false;
            }
            Document doc = *read.doc;
            for (const notation::Value &value : values)
                doc.set(value);
            const QByteArray bytes = doc.toBytes();
            if (bytes.size() > LargestFile)
                throw WriteFailure{
                    QStringLiteral("新文件将超过 %1 MB 的上限，原文件未作改动").arg(LargestFile / (1024 * 1024))};
            replaceFile(target, bytes, read.mode);
            ++writesMade;
            removeStaleNewFiles(target, read.mode ? read.owner : ::getuid());
        } catch (const WriteFailure &failure) {
            refused(failure.reason);
        } catch (const std::bad_alloc &) {
            refused(QStringLiteral("内存不足，原文件未作改动"));
        }
        return true;
    }

    bool m_open = false;
    QString m_file;                                           // the key's file while a key is open
    QString m_section;                                        // the key's section header, without brackets
    bool m_linked = false;                                    // the key's file was a symlink at the open
    QString m_failure = QStringLiteral("没有打开的注册表项"); // why no key is open
    bool m_failureIsRead = false; // m_failure is a whole message: a file there could not be read
    // Reads that share one look (holdReads): how many holds are on, the look
    // and the count of writes when it was taken.
    int m_holds = 0;
    std::shared_ptr<const Document> m_held;
    std::uint64_t m_heldAt = 0;
    // The open's look, for a hold that begins right after it: the kept
    // parse that its stamps matched, or that they matched none.
    std::shared_ptr<const Document> m_seed;
    std::uint64_t m_seedAt = 0;
    bool m_seedMissed = false;
    // The next read need not compare the stamps before it opens the file.
    bool m_stampsSeen = false;

    void forgetSeed()
    {
        m_seed.reset();
        m_seedMissed = false;
    }
};

} // namespace

std::unique_ptr<Registry> createRegistry()
{
    return std::make_unique<FileRegistry>();
}

} // namespace platform
