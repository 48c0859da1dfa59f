#include "atomicsave.h"

#include "keyfile.h"
#include "messages.h"
#include "writelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registryfile {
namespace {

// New files are made next to the old one as <file><TempInfix>XXXXXX, a name
// no person gives a copy of their own (they do make Moravel.reg.tmp-backup).
const QString TempInfix = QStringLiteral(".~moravel-saving-");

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

// Whether `name` in `folder` is a new file that one of our writers made and
// left: our name for it, a plain file of this account or of the options
// file's own owner `fileOwner` (mounts that show every file as another
// account's: sshfs without idmap, FAT with a uid), empty or beginning with
// our header.
bool isOurLeftover(const QDir &folder, const QString &fileName, const QString &name, uid_t fileOwner)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(.+)%1[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(TempInfix)));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch() || match.captured(1) != fileName)
        return false;
    const QByteArray path = QFile::encodeName(folder.filePath(name));
    struct stat status
    {
    };
    if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)
        || (status.st_uid != ::getuid() && status.st_uid != fileOwner))
        return false;
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(FileHeader.size());
    return FileHeader.startsWith(start);
}

} // namespace

// QSaveFile does this too, but cannot do one thing needed here: clean up after
// a writer that is killed. It makes its new file unnamed (O_TMPFILE), then
// links it as <file>.XXXXXX and renames that: killed between the two, it
// leaves a file whose name cannot be told from a person's own
// (Moravel.reg.backup), so nothing can remove it. Ours are named as no person
// names a file (<file><TempInfix>XXXXXX) and hold our header, and the next
// write or start removes those that killed writers left. Links are followed
// by the caller (finalPath), as QSaveFile follows them.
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
    const QStringList left =
        folder.entryList({info.fileName() + TempInfix + QStringLiteral("*"), info.fileName() + QLatin1String(".lock")},
                         QDir::Files | QDir::Hidden | QDir::System);
    if (left.isEmpty() || ::access(QFile::encodeName(folder.path()).constData(), W_OK | X_OK) != 0)
        return;
    WriteLock lock(path + QLatin1String(".lock"));
    if (!lock.tryLock())
        return;
    struct stat status
    {
    };
    removeStaleNewFiles(path, ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : ::getuid());
}

} // namespace platform::registryfile
