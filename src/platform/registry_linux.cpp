/*
 * The registry on Linux: each key is a text file in the notation of a
 * Windows registry export (registry_notation.cpp says what the file says).
 * The file side is in registryfile/, one job a unit: where a key's file lives
 * (keyfile), reading it (fileread) through the kept parse (parsecache), the
 * writers' lock (writelock) and replacing it whole (atomicsave).
 *
 * A file that can be read opens whatever its permissions or file system:
 * only writes fail. A file that cannot be parsed is reported with its line
 * and never replaced. On a home on the network every open and every look at
 * a file is a round trip that the window waits for: an open whose look
 * matches the kept parse hands it to the reads that follow, reads that belong
 * together (holdReads: a drill start's) share one look, and a save looks only
 * at what it needs.
 */

#include "registry.h"
#include "registry_notation.h"
#include "registryfile/atomicsave.h"
#include "registryfile/fileread.h"
#include "registryfile/keyfile.h"
#include "registryfile/messages.h"
#include "registryfile/parsecache.h"
#include "registryfile/writelock.h"

#include <QFile>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <new>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using namespace registryfile;
using notation::Document;

constexpr auto StringType = std::uint32_t(ValueType::String), ExpandStringType = std::uint32_t(ValueType::ExpandString),
               DwordType = std::uint32_t(ValueType::Dword), BinaryType = std::uint32_t(ValueType::Binary);

// Writes made by this program, for the reads that share one look (holdReads):
// a write from here ends the look, however coarse the file's stamps.
std::atomic<std::uint64_t> writesMade = 0;

class FileRegistry final : public Registry
{
public:
    // HKEY_CURRENT_USER is the only root there is.
    void setRootKey(RootKey) override { closeKey(); }

    bool openKey(const std::string &path, bool canCreate) override
    {
        closeKey();
        const KeyFile key = keyFileOf(fromStd(path));
        if (!key.refusal.isEmpty()) {
            m_failure = key.refusal;
            return false;
        }
        const FoundFile found = findFile(key.file);
        if (const std::optional<QString> dangling = danglingLinkReason(key.file, found.error))
            return cannotOpen(key.file, *dangling);
        // A chain of links too long to follow (the system follows 40) is
        // refused here, for drill starts and saves alike.
        if (found.error == ELOOP)
            return unreadable(key.file, systemReason(found.error));
        if (!(found.error == 0 ? useFile(key, found.status) : prepareFolder(key, canCreate)))
            return false;
        m_file = key.file;
        m_section = key.section;
        m_linked = found.linked;
        m_open = true;
        sweepLeftovers(key.file);
        return true;
    }

    void closeKey() override
    {
        forgetSeed();
        m_stampsSeen = false;
        m_held.reset();
        m_open = false;
        m_file.clear();
        m_section.clear();
        m_failure = QStringLiteral("没有打开的注册表项");
        m_failureIsRead = false;
    }

    std::string location() const override
    {
        return m_open ? QStringLiteral("设置文件 %1").arg(shownPath(m_file)).toStdString() : std::string();
    }

    void holdReads(bool hold) override
    {
        if (hold && m_holds++ == 0) {
            m_held = std::move(m_seed);
            m_heldAt = m_seedAt;
            m_stampsSeen = m_seedMissed;
        } else if (!hold && m_holds > 0 && --m_holds == 0) {
            m_held.reset();
        }
        forgetSeed();
    }

    bool valueExists(const std::string &name) override
    {
        if (!m_open)
            return false;
        return load()->find(fromStd(name)) != nullptr;
    }

    ValueType valueType(const std::string &name) override { return ValueType(existing(*load(), name).type); }

    std::string readString(const std::string &name) override
    {
        const std::shared_ptr<const Document> doc = load();
        const notation::Value &value = existing(*doc, name);
        if (value.type != StringType && value.type != ExpandStringType)
            wrongType(name);
        return notation::textOfStringData(value.data).toStdString();
    }

    std::int32_t readInteger(const std::string &name) override
    {
        const std::shared_ptr<const Document> doc = load();
        const notation::Value &value = existing(*doc, name);
        if (value.type != DwordType || value.data.size() != 4)
            wrongType(name);
        return qFromLittleEndian<std::int32_t>(value.data.constData());
    }

    std::vector<std::uint8_t> readBinary(const std::string &name, std::size_t size) override
    {
        const std::shared_ptr<const Document> doc = load();
        const notation::Value &value = existing(*doc, name);
        if (value.type != BinaryType || std::size_t(value.data.size()) != size)
            wrongType(name);
        return {value.data.begin(), value.data.end()};
    }

    std::vector<std::uint8_t> readData(const std::string &name) override
    {
        const std::shared_ptr<const Document> doc = load();
        const notation::Value &value = existing(*doc, name);
        return {value.data.begin(), value.data.end()};
    }

    void writeString(const std::string &name, const std::string &value) override
    {
        write(name, StringType, notation::stringData(fromStd(value)));
    }

    void writeInteger(const std::string &name, std::int32_t value) override
    {
        QByteArray data(4, '\0');
        qToLittleEndian(value, data.data());
        write(name, DwordType, data);
    }

    void writeBinary(const std::string &name, const std::vector<std::uint8_t> &data) override
    {
        write(name, BinaryType, QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size())));
    }

private:
    bool cannotOpen(const QString &file, const QString &reason)
    {
        m_failure = QStringLiteral("无法打开设置文件 %1: %2").arg(shownPath(file), reason);
        return false;
    }

    // A file that is there but cannot be read fails every read and every
    // write alike, and is named as a read that failed.
    bool unreadable(const QString &file, const QString &reason)
    {
        m_failure = QStringLiteral("无法读取设置文件 %1: %2").arg(shownPath(file), reason);
        m_failureIsRead = true;
        return false;
    }

    // A file that can be read is used, whatever its permissions or file
    // system; only a write finds out whether it can be changed.
    bool useFile(const KeyFile &key, const struct stat &status)
    {
        if (S_ISDIR(status.st_mode))
            return unreadable(key.file, QStringLiteral("它是文件夹，不是文件"));
        if (S_ISFIFO(status.st_mode))
            return unreadable(key.file, QStringLiteral("它是命名管道，不是文件"));
        if (!S_ISREG(status.st_mode))
            return unreadable(key.file, QStringLiteral("它不是普通文件"));
        // The parse kept from this very state of the file shows that it can
        // be read, and is what the reads held with this open see.
        m_seed = keptFor(key.file, key.section, Identity::of(status));
        m_seedAt = writesMade;
        m_seedMissed = !m_seed;
        if (!m_seed && ::access(QFile::encodeName(key.file).constData(), R_OK) != 0)
            return unreadable(key.file, systemReason(errno));
        return true;
    }

    // Without a file, the folder the first write makes it in.
    bool prepareFolder(const KeyFile &key, bool canCreate)
    {
        if (!canCreate)
            return cannotOpen(key.file, QStringLiteral("注册表项不存在"));
        const QByteArray folder = QFile::encodeName(key.folder);
        if (const int made = makeFolder(folder))
            return cannotOpen(key.file,
                              QStringLiteral("无法创建文件夹 %1: %2").arg(shownPath(key.folder), systemReason(made)));
        if (::access(folder.constData(), W_OK | X_OK) != 0)
            return cannotOpen(key.file,
                              QStringLiteral("文件夹 %1 不可写: %2").arg(shownPath(key.folder), systemReason(errno)));
        return true;
    }

    // The file's values as they are now, or as the look held for these reads
    // found them.
    std::shared_ptr<const Document> load()
    {
        forgetSeed();
        const bool stampsSeen = std::exchange(m_stampsSeen, false);
        if (!m_open)
            return std::make_shared<const Document>();
        if (m_held && m_heldAt == writesMade)
            return m_held;
        const std::uint64_t before = writesMade;
        try {
            std::shared_ptr<const Document> doc = readSettled(m_file, m_section, QString(), false, !stampsSeen).doc;
            if (m_holds > 0) {
                m_held = doc;
                m_heldAt = before;
            }
            return doc;
        } catch (const std::bad_alloc &) {
            fail(QStringLiteral("内存不足，无法读取设置文件 %1").arg(shownPath(m_file)));
        }
    }

    static const notation::Value &existing(const Document &doc, const std::string &name)
    {
        const notation::Value *value = doc.find(fromStd(name));
        if (!value)
            fail(QStringLiteral("注册表值 %1 不存在").arg(quoted(fromStd(name))));
        return *value;
    }

    // Named with its file, as every other message about the options is.
    [[noreturn]] void wrongType(const std::string &name) const
    {
        fail(QStringLiteral("设置文件 %1 中的注册表值 %2 的数据类型不正确")
                 .arg(shownPath(m_file), quoted(fromStd(name))));
    }

    void write(const std::string &name, std::uint32_t type, const QByteArray &data)
    {
        change({{fromStd(name), type, data}}, QString());
    }

public:
    bool writeStrings(const std::vector<std::pair<std::string, std::string>> &values,
                      const std::string &onlyIfBlank) override
    {
        std::vector<notation::Value> changes;
        changes.reserve(values.size());
        for (const auto &[name, text] : values)
            changes.push_back({fromStd(name), StringType, notation::stringData(fromStd(text))});
        return change(changes, fromStd(onlyIfBlank));
    }

private:
    // One locked read-modify-write of the file with all of `values`; with
    // `onlyIfBlank`, only while that value is missing or empty.
    bool change(const std::vector<notation::Value> &values, const QString &onlyIfBlank)
    {
        if (!m_open)
            fail(m_failureIsRead ? m_failure : QStringLiteral("无法写入设置: %1").arg(m_failure));
        for (const notation::Value &value : values)
            for (QChar c : value.name)
                if (c.unicode() < 0x20)
                    refused(QStringLiteral("值名称 %1 含有控制字符").arg(quoted(value.name)));
        forgetSeed();
        m_stampsSeen = false;
        try {
            return save(values, onlyIfBlank);
        } catch (const WriteFailure &failure) {
            refused(failure.reason);
        } catch (const std::bad_alloc &) {
            refused(QStringLiteral("内存不足，原文件未作改动"));
        }
    }

    [[noreturn]] void refused(const QString &reason) const
    {
        fail(QStringLiteral("无法写入设置文件 %1: %2").arg(shownPath(m_file), reason));
    }

    // change()'s work under the lock; throws WriteFailure.
    bool save(const std::vector<notation::Value> &values, const QString &onlyIfBlank)
    {
        // The lock and the new file go beside the file a link leads to (the
        // open saw whether the file is one, and a write follows its open at
        // once).
        const QString target = m_linked ? finalPath(m_file) : m_file;
        // Whether the file is there and may be changed, in one look.
        const int writable = ::access(QFile::encodeName(target).constData(), W_OK) == 0 ? 0 : errno;
        const bool hadFile = writable != ENOENT && writable != ENOTDIR;
        if (hadFile && writable != 0)
            throw WriteFailure{QStringLiteral("文件不可写 (%1)，原文件未作改动").arg(systemReason(writable))};
        WriteLock lock(target + QLatin1String(".lock"));
        lockForWrite(lock, target, target != m_file, hadFile);
        const Settled read = readSettled(target, m_section, onlyIfBlank, true);
        if (!onlyIfBlank.isEmpty()) {
            // Someone else's save in progress is never overwritten.
            if (!read.quiet)
                throw WriteFailure{QStringLiteral("另一个程序正在不断改写它，原文件未作改动")};
            if (!isBlank(*read.doc, onlyIfBlank))
                return false;
        }
        Document doc = *read.doc;
        for (const notation::Value &value : values)
            doc.set(value);
        const QByteArray bytes = doc.toBytes();
        if (bytes.size() > LargestFile)
            throw WriteFailure{
                QStringLiteral("新文件将超过 %1 MB 的上限，原文件未作改动").arg(LargestFile / (1024 * 1024))};
        replaceFile(target, bytes, read.mode);
        ++writesMade;
        removeStaleNewFiles(target, read.mode ? read.owner : ::getuid());
        return true;
    }

    bool m_open = false;
    QString m_file;                                           // the key's file while a key is open
    QString m_section;                                        // the key's section header, without brackets
    bool m_linked = false;                                    // the key's file was a symlink at the open
    QString m_failure = QStringLiteral("没有打开的注册表项"); // why no key is open
    bool m_failureIsRead = false; // m_failure is a whole message: a file there could not be read
    // Reads that share one look (holdReads): how many holds are on, the look
    // and the count of writes when it was taken.
    int m_holds = 0;
    std::shared_ptr<const Document> m_held;
    std::uint64_t m_heldAt = 0;
    // The open's look, for a hold that begins right after it: the kept
    // parse that its stamps matched, or that they matched none.
    std::shared_ptr<const Document> m_seed;
    std::uint64_t m_seedAt = 0;
    bool m_seedMissed = false;
    // The next read need not compare the stamps before it opens the file.
    bool m_stampsSeen = false;

    void forgetSeed()
    {
        m_seed.reset();
        m_seedMissed = false;
    }
};

} // namespace

std::unique_ptr<Registry> createRegistry()
{
    return std::make_unique<FileRegistry>();
}

} // namespace platform
