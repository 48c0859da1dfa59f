#pragma once

// The parse cache. Every call sees the file as it is now, but parsing is what
// costs, so the parse of the last file read is kept and used again while the
// file's identity, size and change times are those it was read with (and
// were already in the past then, as git treats its index, so a change within
// the same clock tick is never missed; on file systems with whole-second or
// two-second stamps, two seconds in the past). A writer never uses a kept
// parse.

#include "registry_notation.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

namespace platform::registryfile {

// File systems that keep whole seconds (ext2/ext3 with small inodes, sshfs,
// many network mounts) or two seconds (FAT) round their stamps down: the
// last change may have come this much later than its stamp says, and a later
// change within that time leaves the same stamps.
constexpr qint64 CoarseStampMs = 2000;

// The time of day in milliseconds, on the clock of the files' stamps.
qint64 nowMs();

// What tells one state of a file from another without reading it.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    static Identity of(const struct stat &status)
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

// The kept parse, if it is that of the file at `path` in the state `identity`.
std::shared_ptr<const notation::Document> keptFor(const QString &path, const QString &section,
                                                  const Identity &identity);
// Whether the kept parse is of the file at `path`, in any state.
bool keptIsOf(const QString &path);
// Keeps `doc`, the parse of the file at `path` in the state `identity` read at
// `readAtMs`, unless the file may have changed while it was read.
void keep(const QString &path, const QString &section, const Identity &identity,
          const std::shared_ptr<const notation::Document> &doc, qint64 readAtMs);

} // namespace platform::registryfile
