#pragma once

// Replacing the file whole: a complete new file, flushed to the disk, is
// renamed over it, so a reader sees the old or the new file and any failed
// step (a full disk, say, or a file-size limit, which fails it as a full disk
// does) leaves the old one as it was. What killed writers left beside it is
// cleared later.

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace platform::registryfile {

// Writes `bytes` to a new file next to `path`, flushes it to the disk and
// renames it over `path`. Any failure removes the new file and leaves `path`
// as it was; throws WriteFailure. `oldMode`: the permissions of the file
// there now (the caller has just read it), if any.
void replaceFile(const QString &path, const QByteArray &bytes, std::optional<mode_t> oldMode);

// New files of writers that were killed before they renamed them. Only ever
// called while holding the write lock, when no other writer has a new file.
// `fileOwner`: the owner of the file at `path`, or this account when there is none.
void removeStaleNewFiles(const QString &path, uid_t fileOwner);

// What a killed writer left beside the file (its new file, its lock file) is
// cleared at the first open in a process too, not only at the next write:
// when no one holds the lock, nothing of it is in use. `file` is the key's
// file as its name gives it (a link is followed here).
void sweepLeftovers(const QString &file);

} // namespace platform::registryfile
