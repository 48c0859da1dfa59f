#include "keyfile.h"

#include "messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform::registryfile {
namespace {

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

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Why the key's path names no file, if it does not.
std::optional<QString> refusalOf(const QString &keyPath, const QStringList &parts)
{
    if (parts.size() < 2 || !sameName(parts.first(), QLatin1String("Software")))
        return QStringLiteral("注册表项 %1 不在 Software 之下").arg(quoted(keyPath));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == u'.' || part == QLatin1String("..") || part.contains(u'/')
            || part.contains(QChar(0)))
            return QStringLiteral("注册表项 %1 含有无效的部分 %2").arg(quoted(keyPath), quoted(part));
    }
    return std::nullopt;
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
        struct stat own
        {
        }, followed{};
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

KeyFile refused(const QString &refusal)
{
    KeyFile key;
    key.refusal = refusal;
    return key;
}

} // namespace

KeyFile keyFileOf(const QString &keyPath)
{
    const QStringList parts = keyPath.split(u'\\');
    if (const std::optional<QString> refusal = refusalOf(keyPath, parts))
        return refused(*refusal);
    const std::optional<QString> config = configHome();
    if (!config)
        return refused(QStringLiteral("无法确定设置文件的位置: 环境变量 HOME 和 XDG_CONFIG_HOME 都未设置，"
                                      "密码数据库中也没有本账户的主文件夹"));
    KeyFile key;
    key.folder = *config;
    for (qsizetype i = 1; i + 1 < parts.size(); ++i)
        key.folder += u'/' + parts[i];
    key.file = key.folder + u'/' + parts.last() + QLatin1String(".reg");
    key.section = QLatin1String("HKEY_CURRENT_USER\\") + keyPath;
    return key;
}

// One look in the usual case (a plain file): on a network home each look is
// a round trip.
FoundFile findFile(const QString &file)
{
    const QByteArray fileName = QFile::encodeName(file);
    FoundFile found;
    found.error = ::lstat(fileName.constData(), &found.status) == 0 ? 0 : errno;
    found.linked = found.error == 0 && S_ISLNK(found.status.st_mode);
    if (found.linked)
        found.error = ::stat(fileName.constData(), &found.status) == 0 ? 0 : errno;
    return found;
}

// A link into a dotfiles folder that is not there (not yet cloned, not
// mounted) is the usual reason.
std::optional<QString> danglingLinkReason(const QString &file, int error)
{
    if (error != ENOENT && error != ENOTDIR)
        return std::nullopt;
    const std::optional<DanglingLink> dangling = danglingLinkOn(file);
    if (!dangling)
        return std::nullopt;
    if (dangling->link == file)
        return QStringLiteral("它是符号链接，指向的 %1 不存在").arg(shownPath(dangling->target));
    return QStringLiteral("文件夹 %1 是符号链接，指向的 %2 不存在")
        .arg(shownPath(dangling->link), shownPath(dangling->target));
}

// Begins at the folder itself: usually only the last one or two are missing,
// and each try on a network home is a round trip.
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

QString finalPath(const QString &path)
{
    QFileInfo info(path);
    int depth = 128;
    while (--depth > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.absoluteFilePath() : path;
}

} // namespace platform::registryfile
