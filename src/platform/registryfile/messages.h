#pragma once

// How the settings file's units fail and word their messages: every message
// names the file (shortened when very long) and the system's reason.

#include <QString>

#include <string>

namespace platform::registryfile {

// Throws the one failure type the registry has.
[[noreturn]] void fail(const QString &message);

// Why a step of a write failed; the write names the file.
struct WriteFailure
{
    QString reason;
};

QString quoted(const QString &text);
// A path as messages show it.
QString shownPath(const QString &path);
QString fromStd(const std::string &text);
QString systemReason(int error);
// Why a write failed (errno), and whether the file was left as it was.
QString writeReason(int error, bool hadFile);

} // namespace platform::registryfile
