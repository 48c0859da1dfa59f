#include "writelock.h"

#include "messages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registryfile {
namespace {

// A write holds the lock for milliseconds; a holder that keeps it longer is
// stuck, and the window that waits must not freeze for long.
constexpr int LockWaitMs = 2000;
constexpr int LockRetryMs = 2;

} // namespace

WriteLock::WriteLock(const QString &path) : m_path(QFile::encodeName(path)) {}

WriteLock::~WriteLock()
{
    if (m_fd < 0)
        return;
    // Removal is tidiness only: a lock file left behind costs the next
    // writer nothing.
    (void)::unlink(m_path.constData());
    ::close(m_fd);
}

void WriteLock::lock()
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

bool WriteLock::tryLock()
{
    m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return false;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && isStillThePath())
        return true;
    closeFile();
    return false;
}

QString WriteLock::name() const
{
    return QFileInfo(QFile::decodeName(m_path)).fileName();
}

bool WriteLock::isStillThePath() const
{
    struct stat locked
    {
    }, named{};
    return ::fstat(m_fd, &locked) == 0 && ::stat(m_path.constData(), &named) == 0 && locked.st_dev == named.st_dev
           && locked.st_ino == named.st_ino;
}

void WriteLock::closeFile()
{
    ::close(m_fd);
    m_fd = -1;
}

void lockForWrite(WriteLock &lock, const QString &target, bool behindLink, bool hadFile)
{
    try {
        lock.lock();
    } catch (const WriteLock::Unmade &unmade) {
        const QString unchanged = hadFile ? QStringLiteral("，原文件未作改动") : QString();
        // Usually the folder refuses new files, and that is what to mend: it
        // is looked at only then, a round trip saved for every save that
        // succeeds.
        const QString targetFolder = QFileInfo(target).absolutePath();
        if (::access(QFile::encodeName(targetFolder).constData(), W_OK | X_OK) != 0) {
            const QString reason = systemReason(errno);
            // Behind a link, the folder that refuses is not the one the
            // file's own name shows: name it.
            if (behindLink)
                throw WriteFailure{QStringLiteral("它是符号链接，指向的文件所在的文件夹 %1 不可写 (%2)%3")
                                       .arg(shownPath(targetFolder), reason, unchanged)};
            throw WriteFailure{QStringLiteral("它所在的文件夹不可写 (%1)%2").arg(reason, unchanged)};
        }
        throw WriteFailure{
            QStringLiteral("无法创建锁文件 %1: %2").arg(quoted(lock.name()), writeReason(unmade.error, hadFile))};
    }
}

} // namespace platform::registryfile
