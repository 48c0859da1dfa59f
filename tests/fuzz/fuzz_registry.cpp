// libFuzzer target for the settings file: the reader and the writer on any
// bytes, through the real file backend.
//
// An input is a write and a file: "<kind><name>\t<value>\0<file bytes>", kind
// 's' (text), 'i' (integer: the value's first four bytes) or 'b' (binary); an
// input without a NUL is all file, written as a text. Each run puts the file
// in place, makes the write and checks:
//   - an unparsable file is refused and stays byte for byte;
//   - a parsable one still parses, the written value reads back, every other
//     value is unchanged, and the encoding (UTF-8 or UTF-16LE) is kept;
//   - a name with a control character is refused and the file stays.
// The sanitizers it is built with catch crashes and undefined behaviour.

#include "exception.h"
#include "registry.h"
#include "registry_notation.h"
#include "settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using platform::notation::Document;

namespace {

const QString Section = QString::fromLatin1(Settings::KeyName);

QString optionsFile;

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void check(bool holds, const char *what)
{
    if (!holds)
        broken(what);
}

QByteArray contents()
{
    QFile file(optionsFile);
    if (!file.open(QIODevice::ReadOnly))
        broken("the file cannot be read back");
    return file.readAll();
}

void put(const QByteArray &bytes)
{
    QFile file(optionsFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        broken("the file cannot be put in place");
    // Written long ago: an empty or broken file that was just written is
    // waited on as an editor's save in progress, which is not what runs here.
    if (!file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime))
        broken("the file's time cannot be set");
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Write
{
    char kind = 's';
    std::string name;
    std::string value;
};

// Returns the data the write stores, and makes it.
QByteArray write(platform::Registry &registry, const Write &w)
{
    if (w.kind == 'i') {
        std::int32_t number = 0;
        std::memcpy(&number, w.value.data(), std::min<std::size_t>(4, w.value.size()));
        registry.writeInteger(w.name, number);
        QByteArray data(4, '\0');
        qToLittleEndian(number, data.data());
        return data;
    }
    if (w.kind == 'b') {
        registry.writeBinary(w.name, std::vector<std::uint8_t>(w.value.begin(), w.value.end()));
        return QByteArray::fromStdString(w.value);
    }
    registry.writeString(w.name, w.value);
    return platform::notation::stringData(QString::fromUtf8(w.value.data(), qsizetype(w.value.size())));
}

} // namespace

QString workFolder;

void removeWorkFolder()
{
    QDir(workFolder).removeRecursively();
}

// The settings live in a folder of the fuzzer's own, never the user's: in
// memory (/dev/shm) where there is one, as a run writes the file thousands of
// times a second.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QByteArray base = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp";
    QByteArray folder = base + "/moravel-fuzz-XXXXXX";
    if (!::mkdtemp(folder.data()))
        broken("no folder to work in");
    workFolder = QString::fromLocal8Bit(folder);
    std::atexit(removeWorkFolder);
    qputenv("XDG_CONFIG_HOME", folder);
    optionsFile = workFolder + QStringLiteral("/Halvorn/Moravel.reg");
    if (!QDir().mkpath(workFolder + QStringLiteral("/Halvorn")))
        broken("no folder to work in");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Write w{'s', "tmTest", "600"};
    QByteArray file = input;
    if (const qsizetype nul = input.indexOf('\0'); nul >= 0) {
        const QByteArray control = input.left(nul);
        file = input.mid(nul + 1);
        if (!control.isEmpty())
            w.kind = control[0];
        const QByteArray rest = control.mid(1);
        const qsizetype tab = rest.indexOf('\t');
        w.name = rest.left(tab < 0 ? rest.size() : tab).toStdString();
        w.value = tab < 0 ? std::string() : rest.mid(tab + 1).toStdString();
    }
    put(file);

    std::optional<Document> before;
    try {
        before = Document::parse(file, Section);
    } catch (const platform::notation::ParseError &error) {
        check(error.line >= 1, "a parse error names a line from 1 on");
    }
    const QString name = QString::fromUtf8(w.name.data(), qsizetype(w.name.size()));
    const bool nameFits = std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });

    auto registry = platform::createRegistry();
    registry->setRootKey(platform::RootKey::CurrentUser);
    check(registry->openKey("Software\\Halvorn\\Moravel", true), "the key opens");
    QByteArray stored;
    bool refused = false;
    try {
        stored = write(*registry, w);
    } catch (const ERegistryException &) {
        refused = true;
    }
    const QByteArray after = contents();
    check(QDir(QFileInfo(optionsFile).absolutePath()).entryList(QDir::Files | QDir::Hidden).size() == 1,
          "a write leaves no other file behind");

    if (!before || !nameFits) {
        check(refused, "a write to an unparsable file or with a control character in the name is refused");
        check(after == file, "a refused write leaves the file byte for byte");
        return 0;
    }
    check(!refused, "a write to a parsable file goes through");
    check(after.startsWith("\xFF\xFE") == file.startsWith("\xFF\xFE"), "the encoding is kept");

    Document doc;
    try {
        doc = Document::parse(after, Section);
    } catch (const platform::notation::ParseError &) {
        broken("the written file parses");
    }
    const platform::notation::Value *written = doc.find(name);
    check(written && written->data == stored, "the written value reads back");
    check(written->type == (w.kind == 'i' ? 4u : w.kind == 'b' ? 3u : 1u), "the written type reads back");
    if (w.kind != 'i' && w.kind != 'b') {
        const std::string text = registry->readString(w.name);
        check(QString::fromStdString(text) == platform::notation::textOfStringData(stored),
              "the written text reads back through the registry");
    }
    const QList<QString> names = before->names();
    for (const QString &other : names) {
        if (sameName(other, name))
            continue;
        const platform::notation::Value *was = before->find(other), *is = doc.find(other);
        check(is && is->type == was->type && is->data == was->data, "every other value is unchanged");
    }
    const bool isNew = std::none_of(names.begin(), names.end(), [&](const QString &n) { return sameName(n, name); });
    check(doc.names().size() == names.size() + (isNew ? 1 : 0), "no value comes or goes but the written one");
    return 0;
}
