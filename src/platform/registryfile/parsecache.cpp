#include "parsecache.h"

#include <mutex>

#include <ctime>

namespace platform::registryfile {
namespace {

using notation::Document;

// A change within this of a read might share its time stamp: such a parse is
// not used again.
constexpr qint64 RacyMs = 20;

// The parse of the last file read, for the next operation on the same file.
struct KeptParse
{
    QString path, section;
    Identity identity;
    std::shared_ptr<const Document> doc;
};
std::mutex keptLock;
KeptParse kept;

} // namespace

qint64 nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::shared_ptr<const Document> keptFor(const QString &path, const QString &section, const Identity &identity)
{
    const std::lock_guard guard(keptLock);
    if (kept.doc && kept.path == path && kept.section == section && kept.identity == identity)
        return kept.doc;
    return nullptr;
}

bool keptIsOf(const QString &path)
{
    const std::lock_guard guard(keptLock);
    return kept.doc && kept.path == path;
}

// Read while it was being changed (or within the time its stamps round off):
// not to be trusted for the next operation.
void keep(const QString &path, const QString &section, const Identity &identity,
          const std::shared_ptr<const Document> &doc, qint64 readAtMs)
{
    if (readAtMs - identity.changedByMs() <= RacyMs)
        return;
    const std::lock_guard guard(keptLock);
    kept = KeptParse{path, section, identity, doc};
}

} // namespace platform::registryfile
