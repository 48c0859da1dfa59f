#include "messages.h"

#include "exception.h"

#include <cerrno>
#include <cstring>

namespace platform::registryfile {

void fail(const QString &message)
{
    throw ERegistryException(message.toStdString());
}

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

} // namespace platform::registryfile
