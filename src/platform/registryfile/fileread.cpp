#include "fileread.h"

#include "messages.h"
#include "parsecache.h"
#include "registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registryfile {
namespace {

using notation::Document;

// An editor that saves in place leaves the file empty or cut short for a
// moment between its truncate and its write: a file in that state that
// changed more recently than this is read again once it has been quiet.
constexpr qint64 QuietMs = 100;
// Before defaults go over a file that has no marker (isFirstUse), it must have
// been quiet far longer: a save's pause can stretch on a busy machine, and a
// first use waits this once at most.
constexpr qint64 GuardQuietMs = 1000;
// A file that never stays quiet that long is taken as it is (and not written
// over with defaults) after this.
constexpr qint64 SettleMaxMs = 3000;

// One look at the file: what it holds, or why it cannot be parsed.
struct Look
{
    bool exists = false;
    Identity identity;
    mode_t mode = 0;
    uid_t owner = 0;
    std::shared_ptr<const Document> doc; // null when it cannot be parsed
    std::optional<notation::ParseError> error;
    bool empty = false;

    void take(const struct stat &status)
    {
        exists = true;
        identity = Identity::of(status);
        mode = status.st_mode;
        owner = status.st_uid;
    }
};

// Closes a descriptor when the reading ends, also by an exception.
class OpenFile
{
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile() { ::close(m_fd); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void unreadable(const QString &path, int error)
{
    fail(QStringLiteral("无法读取设置文件 %1: %2").arg(shownPath(path), systemReason(error)));
}

// The kept parse, checked by the stamps alone without opening the file: on a
// network home every open and every look costs a round trip.
std::optional<Look> keptLook(const QString &path, const QByteArray &name, const QString &section)
{
    struct stat status
    {
    };
    if (!keptIsOf(path) || ::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::shared_ptr<const Document> doc = keptFor(path, section, Identity::of(status));
    if (!doc)
        return std::nullopt;
    Look look;
    look.take(status);
    look.doc = std::move(doc);
    look.empty = status.st_size == 0;
    return look;
}

// The open file's state; a folder, or a file beyond LargestFile, is refused.
struct stat statusOf(int fd, const QString &path)
{
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0)
        unreadable(path, errno);
    if (S_ISDIR(status.st_mode))
        unreadable(path, EISDIR);
    if (status.st_size > LargestFile)
        fail(QStringLiteral("设置文件 %1 有 %2 MB，超过了 %3 MB 的上限，不予读取")
                 .arg(shownPath(path))
                 .arg(double(status.st_size) / (1024 * 1024), 0, 'f', 1)
                 .arg(LargestFile / (1024 * 1024)));
    return status;
}

// One read for the whole file as its size gives it, and one more that finds
// its end (or that it grew).
QByteArray readAll(int fd, off_t size, const QString &path)
{
    QByteArray bytes;
    for (qsizetype room = qsizetype(size) + 1;;) {
        const qsizetype done = bytes.size();
        bytes.resize(std::min<qsizetype>(done + room, LargestFile + 1));
        const ssize_t got = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR) {
            bytes.resize(done);
            continue;
        }
        if (got < 0)
            unreadable(path, errno);
        bytes.resize(done + got);
        if (got == 0 || bytes.size() > LargestFile)
            break;
        room = std::max<qsizetype>(room, 4096);
    }
    if (bytes.size() > LargestFile) // it grew since
        fail(QStringLiteral("设置文件 %1 超过了 %2 MB 的上限，不予读取")
                 .arg(shownPath(path))
                 .arg(LargestFile / (1024 * 1024)));
    return bytes;
}

// A byte-order mark alone is as empty as a file gets while an editor saves it.
bool looksEmpty(const QByteArray &bytes)
{
    return bytes.isEmpty() || bytes == "\xEF\xBB\xBF" || bytes == "\xFF\xFE" || bytes == "\xFE\xFF";
}

// Parses what the open file holds into `look`, and keeps the parse for the
// next operation when the file can be trusted not to have changed meanwhile.
void parseInto(Look &look, int fd, const QString &path, const QString &section)
{
    const qint64 readAt = nowMs();
    const QByteArray bytes = readAll(fd, look.identity.size, path);
    look.empty = looksEmpty(bytes);
    try {
        look.doc = std::make_shared<const Document>(Document::parse(bytes, section));
    } catch (const notation::ParseError &error) {
        look.error = error;
        return;
    }
    // A file that changed size under us is not to be trusted either.
    if (bytes.size() == look.identity.size)
        keep(path, section, look.identity, look.doc, readAt);
}

// `fresh` and `stampsFirst` as readSettled takes them.
Look lookAt(const QString &path, const QString &section, bool fresh, bool stampsFirst)
{
    const QByteArray name = QFile::encodeName(path);
    if (!fresh && stampsFirst)
        if (std::optional<Look> look = keptLook(path, name, section))
            return *look;
    Look look;
    // Non-blocking: a named pipe put there meanwhile must not hang the window.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            unreadable(path, errno);
        look.doc = std::make_shared<const Document>(Document::parse({}, section));
        look.empty = true;
        return look;
    }
    const OpenFile file(fd);
    look.take(statusOf(fd, path));
    if (!fresh) {
        if (std::shared_ptr<const Document> doc = keptFor(path, section, look.identity)) {
            look.doc = std::move(doc);
            look.empty = look.identity.size == 0;
            return look;
        }
    }
    parseInto(look, fd, path, section);
    return look;
}

// Whether the file looks like a save in progress, were it recent: there, but
// empty or unparsable, or (with `blank`) without that value.
bool isDoubtful(const Look &look, const QString &blank)
{
    return look.exists && (look.empty || !look.doc || (!blank.isEmpty() && isBlank(*look.doc, blank)));
}

// What the last look found; a file that cannot be parsed fails with its line.
Settled settledFrom(const Look &look, const QString &path, bool quiet)
{
    if (look.error)
        fail(QStringLiteral("无法解析设置文件 %1 第 %2 行: %3")
                 .arg(shownPath(path))
                 .arg(look.error->line)
                 .arg(look.error->reason));
    Settled settled{look.doc, quiet, std::nullopt, look.owner};
    if (look.exists)
        settled.mode = look.mode;
    return settled;
}

} // namespace

bool isBlank(const Document &doc, const QString &name)
{
    const notation::Value *value = doc.find(name);
    return !value
           || ((value->type == std::uint32_t(ValueType::String)
                || value->type == std::uint32_t(ValueType::ExpandString))
               && notation::textOfStringData(value->data).isEmpty());
}

Settled readSettled(const QString &path, const QString &section, const QString &blank, bool fresh, bool stampsFirst)
{
    const qint64 quietMs = blank.isEmpty() ? QuietMs : GuardQuietMs;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Look look = lookAt(path, section, fresh, stampsFirst);
        stampsFirst = true;
        const bool doubtful = isDoubtful(look, blank);
        const qint64 now = nowMs();
        const qint64 age = now - look.identity.modifiedByMs();
        // A change time far in the future is a clock that was set back, not a save.
        const bool recent = age < quietMs && now - look.identity.modifiedMs() > -1000;
        if (!doubtful || !recent || waited.elapsed() > SettleMaxMs + look.identity.slackMs())
            return settledFrom(look, path, !(doubtful && recent));
        // Looks again soon: the save in progress usually ends within milliseconds.
        QThread::msleep(std::clamp<qint64>(quietMs - age, 1, 10));
    }
}

} // namespace platform::registryfile
