#pragma once

// Reading the file. Reads take no lock: the file is only ever replaced whole
// (atomicsave.h), so a reader sees the old or the new file. Editors that save
// in place (truncate, then write) are another matter: a file found empty or
// unparsable while it changed within the last QuietMs is read again once it
// has been quiet that long, so a save in progress is never taken for a fresh
// or broken file. Files beyond LargestFile are refused at once.
//
// On a home on the network every open and every look at a file is a round
// trip that the window waits for, so a kept parse (parsecache.h) is checked
// by one look at the file's stamps before anything is opened.

#include "registry_notation.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

#include <sys/types.h>

namespace platform::registryfile {

// Far above any export of one key; a larger file is not parsed for seconds
// but refused at once.
constexpr qint64 LargestFile = 16 * 1024 * 1024;

struct Settled
{
    std::shared_ptr<const notation::Document> doc;
    bool quiet = true;          // false: still changing when the wait ended
    std::optional<mode_t> mode; // the file's, when there is one
    uid_t owner = 0;
};

// The file's values, read again while it looks like a save in progress: it
// exists but is empty or cannot be parsed (or, with `blank`, that value is
// missing or empty) and it changed within the last QuietMs (GuardQuietMs with
// `blank`), counted from the latest moment its rounded stamp allows. Throws
// the parse error of a file that stays unparsable. With `fresh`, nothing
// comes from a kept parse: a writer must never change what the stamps cannot
// tell from the file on the disk. Without `stampsFirst`, the first look
// compares the kept parse only once the file is open (the caller has just
// seen that it changed).
Settled readSettled(const QString &path, const QString &section, const QString &blank, bool fresh,
                    bool stampsFirst = true);

// Whether the value `name` is missing or an empty text.
bool isBlank(const notation::Document &doc, const QString &name);

} // namespace platform::registryfile
