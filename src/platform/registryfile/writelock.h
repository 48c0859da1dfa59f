#pragma once

// The writers' lock: a write reads, changes and replaces the file while it
// holds an flock on <target>.lock, so concurrent writers lose nothing; the
// kernel drops that lock when its holder dies, so a killed writer never keeps
// the others waiting.

#include <QByteArray>
#include <QString>

namespace platform::registryfile {

// An exclusive flock on <file>.lock. The lock file is removed on release; a
// writer that locked a file just removed (or replaced) locks again, so two
// writers never hold locks on different files of the same name.
class WriteLock
{
public:
    explicit WriteLock(const QString &path);
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    ~WriteLock();

    // Waits at most LockWaitMs for a holder that is alive; throws WriteFailure,
    // or Unmade when the lock file cannot be made (the caller knows why).
    void lock();

    // Why the lock file could not be made (errno).
    struct Unmade
    {
        int error;
    };

    // Takes the lock only if no one holds it; false otherwise, or when the
    // lock file cannot be made.
    bool tryLock();

    // The lock's own name: the message that shows it names the file already.
    QString name() const;

private:
    bool isStillThePath() const;
    void closeFile();

    QByteArray m_path;
    int m_fd = -1;
};

// Takes `lock` for a write of `target` (the key's file, or where its link
// leads when `behindLink`); throws WriteFailure, which says what to mend when
// the lock file cannot be made. `hadFile`: a file is there to be left as it was.
void lockForWrite(WriteLock &lock, const QString &target, bool behindLink, bool hadFile);

} // namespace platform::registryfile
