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
 * Every call reads the file afresh, so several open objects and other running
 * programs see each other's writes. Reads take no lock: the file is only ever
 * replaced whole (a complete new file, flushed to the disk, is renamed over
 * it), so a reader sees the old or the new file. A write reads, changes and
 * replaces the file while it holds an flock on <file>.lock, so concurrent
 * writers lose nothing; the kernel drops that lock when its holder dies, so a
 * killed writer never keeps the others waiting. A file that cannot be parsed
 * is reported with its line and never replaced. Any failed step of a write
 * (a full disk, say) leaves the old file as it was.
 */

#include "exception.h"
#include "registry.h"
#include "registry_notation.h"

#include "littleendian.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include <fcntl.h>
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
// New files are made next to the old one as <file><TempInfix>XXXXXX.
const QString TempInfix = QStringLiteral(".tmp-");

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

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file-size limit stops a write just as a full disk does, and the remedy is
// the same: make room.
QString writeReason(int error)
{
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return QStringLiteral("磁盘已满 (%1)，原文件未作改动").arg(systemReason(error));
    return systemReason(error);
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

    // Waits at most LockWaitMs for a holder that is alive; throws WriteFailure.
    void lock()
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (m_fd < 0)
                throw WriteFailure{QStringLiteral("无法创建锁文件 %1: %2").arg(quoted(name()), writeReason(errno))};
            int result;
            do
                result = ::flock(m_fd, LOCK_EX | LOCK_NB);
            while (result != 0 && errno == EINTR);
            if (result == 0) {
                if (isStillThePath())
                    return;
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

private:
    QString name() const { return QFile::decodeName(m_path); }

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

// Writes `bytes` to a new file next to `path`, flushes it to the disk and
// renames it over `path`. Any failure removes the new file and leaves `path`
// as it was; throws WriteFailure.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    QByteArray temp = QFile::encodeName(path + TempInfix) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw WriteFailure{QStringLiteral("无法创建新文件: %1").arg(writeReason(errno))};
    bool open = true;
    auto giveUp = [&](int error, const QString &step) {
        if (open)
            ::close(fd);
        (void)::unlink(temp.constData());
        throw WriteFailure{step.isEmpty() ? writeReason(error)
                                          : QStringLiteral("%1: %2").arg(step, writeReason(error))};
    };

    // Keep the old file's permissions; a new one is the user's own (mkostemp: 0600).
    FileStatus old{};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        giveUp(errno, QStringLiteral("无法设置权限"));

    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            giveUp(written < 0 ? errno : ENOSPC, QString());
        done += written;
    }
    if (::fsync(fd) != 0)
        giveUp(errno, QString());
    open = false;
    if (::close(fd) != 0)
        giveUp(errno, QString());
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        giveUp(errno, QString());
}

// New files of writers that were killed before they renamed them. Only ever
// called while holding the write lock, when no other writer has a new file.
void removeStaleNewFiles(const QString &path)
{
    const QFileInfo info(path);
    QDir folder = info.dir();
    const QStringList stale = folder.entryList({info.fileName() + TempInfix + QStringLiteral("??????")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    // Tidiness only: one that cannot be removed now is tried again next time.
    for (const QString &name : stale)
        (void)folder.remove(name);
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
            m_failure = QStringLiteral("无法打开设置文件 %1: %2").arg(quoted(file), reason);
            return false;
        };

        namespace fs = std::filesystem;
        const fs::path folderPath = folder.toStdString(), filePath = file.toStdString();
        std::error_code ec;
        if (canCreate) {
            fs::create_directories(folderPath, ec);
            if (ec)
                return failed(QStringLiteral("无法创建文件夹 %1: %2").arg(quoted(folder), fromStd(ec.message())));
        }
        const fs::file_status status = fs::status(filePath, ec);
        if (!canCreate && !fs::exists(status))
            return failed(QStringLiteral("注册表项不存在"));
        // Writing makes a new file next to the old one and renames it, so the
        // folder itself must be writable.
        if (::access(folderPath.c_str(), W_OK | X_OK) != 0)
            return failed(QStringLiteral("文件夹 %1 不可写: %2").arg(quoted(folder), systemReason(errno)));
        if (fs::exists(status)) {
            if (!fs::is_regular_file(status))
                return failed(QStringLiteral("它不是普通文件"));
            if (::access(filePath.c_str(), R_OK | W_OK) != 0)
                return failed(systemReason(errno));
        }

        m_file = file;
        m_section = QLatin1String("HKEY_CURRENT_USER\\") + keyPath;
        m_open = true;
        return true;
    }

    void closeKey() override
    {
        m_open = false;
        m_file.clear();
        m_section.clear();
        m_failure = QStringLiteral("没有打开的注册表项");
    }

    bool valueExists(const std::string &name) override
    {
        if (!m_open)
            return false;
        return load().find(fromStd(name)) != nullptr;
    }

    ValueType valueType(const std::string &name) override { return ValueType(existing(load(), name).type); }

    std::string readString(const std::string &name) override
    {
        const Document doc = load();
        const notation::Value &value = existing(doc, name);
        if (value.type != StringType && value.type != ExpandStringType)
            wrongType(name);
        return notation::textOfStringData(value.data).toStdString();
    }

    std::int32_t readInteger(const std::string &name) override
    {
        const Document doc = load();
        const notation::Value &value = existing(doc, name);
        if (value.type != DwordType || value.data.size() != 4)
            wrongType(name);
        return std::int32_t(std::uint32_t(loadLittleEndian(value.data.constData(), 4)));
    }

    std::vector<std::uint8_t> readBinary(const std::string &name, std::size_t size) override
    {
        const Document doc = load();
        const notation::Value &value = existing(doc, name);
        if (value.type != BinaryType || std::size_t(value.data.size()) != size)
            wrongType(name);
        return {value.data.begin(), value.data.end()};
    }

    std::vector<std::uint8_t> readData(const std::string &name) override
    {
        const Document doc = load();
        const notation::Value &value = existing(doc, name);
        return {value.data.begin(), value.data.end()};
    }

    void writeString(const std::string &name, const std::string &value) override
    {
        write(name, StringType, notation::stringData(fromStd(value)));
    }

    void writeInteger(const std::string &name, std::int32_t value) override
    {
        QByteArray data(4, '\0');
        storeLittleEndian(std::uint32_t(value), data.data(), 4);
        write(name, DwordType, data);
    }

    void writeBinary(const std::string &name, const std::vector<std::uint8_t> &data) override
    {
        write(name, BinaryType, QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size())));
    }

private:
    Document load() const
    {
        if (!m_open)
            return {};
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly)) {
            if (!file.exists())
                return Document::parse({}, m_section);
            fail(QStringLiteral("无法读取设置文件 %1: %2").arg(quoted(m_file), file.errorString()));
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            fail(QStringLiteral("无法读取设置文件 %1: %2").arg(quoted(m_file), file.errorString()));
        try {
            return Document::parse(bytes, m_section);
        } catch (const notation::ParseError &error) {
            fail(QStringLiteral("无法解析设置文件 %1 第 %2 行: %3")
                     .arg(quoted(m_file))
                     .arg(error.line)
                     .arg(error.reason));
        }
    }

    static const notation::Value &existing(const Document &doc, const std::string &name)
    {
        const notation::Value *value = doc.find(fromStd(name));
        if (!value)
            fail(QStringLiteral("注册表值 %1 不存在").arg(quoted(fromStd(name))));
        return *value;
    }

    [[noreturn]] static void wrongType(const std::string &name)
    {
        fail(QStringLiteral("注册表值 %1 的数据类型不正确").arg(quoted(fromStd(name))));
    }

    void write(const std::string &stdName, std::uint32_t type, const QByteArray &data)
    {
        if (!m_open)
            fail(QStringLiteral("无法写入设置: %1").arg(m_failure));
        const QString name = fromStd(stdName);
        const auto refused = [&](const QString &reason) {
            fail(QStringLiteral("无法写入设置文件 %1: %2").arg(quoted(m_file), reason));
        };
        for (QChar c : name)
            if (c.unicode() < 0x20)
                refused(QStringLiteral("值名称 %1 含有控制字符").arg(quoted(name)));

        try {
            WriteLock lock(m_file + QLatin1String(".lock"));
            lock.lock();
            Document doc = load();
            doc.set({name, type, data});
            replaceFile(m_file, doc.toBytes());
            removeStaleNewFiles(m_file);
        } catch (const WriteFailure &failure) {
            refused(failure.reason);
        }
    }

    bool m_open = false;
    QString m_file;                                           // the key's file while a key is open
    QString m_section;                                        // the key's section header, without brackets
    QString m_failure = QStringLiteral("没有打开的注册表项"); // why no key is open
};

} // namespace

std::unique_ptr<Registry> createRegistry()
{
    return std::make_unique<FileRegistry>();
}

} // namespace platform
