/*
 * The registry on Linux: each key is one text file in the notation of a
 * Windows registry export, so a person can read and edit the options by hand.
 *
 * Where a key lives: HKEY_CURRENT_USER\Software\A\B\Name is the file
 * <config>/A/B/Name.reg, where <config> is $XDG_CONFIG_HOME, or $HOME/.config
 * when that is unset, empty or relative (relative ones are ignored, as the XDG
 * rules ask). Only keys under "Software" have a file; any other path, and any
 * component that is empty, "." or "..", or holds '/' or NUL, is refused: the
 * open fails. Components keep the case they are given.
 *
 * The file:
 *
 *   Windows Registry Editor Version 5.00
 *
 *   [HKEY_CURRENT_USER\Software\Halvorn\Moravel]
 *   "dataOT"="1"
 *   "count"=dword:0000000a
 *   "data"=hex:01,02,\
 *     03
 *   "path"=hex(2):25,00,54,00,00,00
 *
 * UTF-8, an optional byte-order mark. A text is written "quoted" with \\ and
 * \" escaped; a text holding a control character (a newline, say) is written
 * as hex(1), UTF-16LE with its NUL, as regedit does, so every text comes back
 * exactly. Other types are hex lists (hex: binary, hex(N): type N) split over
 * lines with a trailing "\" like regedit; dword: takes one to eight hex digits.
 * "@" names the unnamed value; a name with a control character cannot be
 * written. Comments (';'), blank lines, the line ends (LF or CRLF) and sections
 * of other keys are kept as they are. Names match without regard to case; when
 * a name occurs twice, the later one counts (as when regedit imports the file)
 * and a write leaves only one. An empty file is a key without values.
 *
 * Every call reads the file afresh, so several open objects and other running
 * programs see each other's writes. Reads take no lock: the file is only ever
 * replaced whole (QSaveFile renames a complete new file over it), so a reader
 * sees the old or the new file. A write reads, changes and replaces the file
 * while it holds <file>.lock (QLockFile), so concurrent writers lose nothing.
 * A file that cannot be parsed is reported with its line and never replaced.
 */

#include "exception.h"
#include "registry.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QLockFile>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace platform {
namespace {

const QByteArray FileHeader = "Windows Registry Editor Version 5.00";
const QByteArray Utf8Bom = "\xEF\xBB\xBF";

// A lock older than this is taken over; writes hold it for milliseconds, and a
// lock left by a program that died is taken over at once (QLockFile checks
// whether its owner still runs).
constexpr int StaleLockMs = 10000;
// Longer than the stale time, so that a hung writer cannot keep us out.
constexpr int LockWaitMs = 15000;
constexpr int LockRetryMs = 5;
// Hex lists are wrapped like regedit's: lines of at most 80 characters.
constexpr qsizetype HexLineWidth = 80;

[[noreturn]] void fail(const QString &message)
{
    throw ERegistryException(message.toStdString());
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// ---- the file's contents -----------------------------------------------------

enum class ItemKind { Verbatim, Section, Value };

// One element of the file: a line kept as it is (the header, a blank line, a
// comment), a section header, or a value with its continuation lines.
struct Item
{
    ItemKind kind = ItemKind::Verbatim;
    QList<QByteArray> lines; // as in the file, without '\n' (a '\r' stays)
    bool ours = false;       // a section of our key, or a value in one
    QString name;
    std::uint32_t type = 0;
    QByteArray data;
};

struct Document
{
    std::vector<Item> items;
    bool crlf = false; // new lines follow the file's line ends

    QByteArray toBytes() const
    {
        QByteArray bytes;
        for (const Item &item : items)
            for (const QByteArray &line : item.lines)
                bytes += line + '\n';
        return bytes;
    }
};

Item verbatimItem(const QByteArray &line)
{
    Item item;
    item.lines = {line};
    return item;
}

class ParseError
{
public:
    ParseError(int line, QString reason) : line(line), reason(std::move(reason)) {}
    int line;
    QString reason;
};

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isHexNumber(const QString &text, qsizetype maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (QChar c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

QByteArray utf16Data(const QString &text)
{
    QByteArray data;
    data.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        data += char(c.unicode() & 0xFF);
        data += char(c.unicode() >> 8);
    }
    data += QByteArray(2, '\0');
    return data;
}

// The text of string data: UTF-16LE up to the first NUL (or the end).
QString textOfData(const QByteArray &data)
{
    QString text;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = char16_t(std::uint8_t(data[i]) | std::uint8_t(data[i + 1]) << 8);
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

class Parser
{
public:
    Parser(const QByteArray &bytes, const QString &section) : m_section(section)
    {
        m_lines = bytes.split('\n');
        if (bytes.endsWith('\n'))
            m_lines.removeLast();
    }

    Document parse()
    {
        Document doc;
        doc.crlf = m_lines.first().endsWith('\r');
        QByteArray first = m_lines.first();
        if (first.startsWith(Utf8Bom))
            first.remove(0, Utf8Bom.size());
        if (text(first, 0).trimmed() != QLatin1String(FileHeader))
            throw ParseError(1, QStringLiteral("第一行应为 \"%1\"").arg(QLatin1String(FileHeader)));
        doc.items.push_back(verbatimItem(m_lines.first()));

        bool inSection = false, inOurs = false;
        for (m_at = 1; m_at < m_lines.size(); ++m_at) {
            const QString line = text(m_lines[m_at], m_at).trimmed();
            Item item;
            item.lines = {m_lines[m_at]};
            if (line.isEmpty() || line.startsWith(u';')) {
                item.kind = ItemKind::Verbatim;
            } else if (line.startsWith(u'[')) {
                if (!line.endsWith(u']'))
                    throw ParseError(m_at + 1, QStringLiteral("项名缺少结尾的 \"]\""));
                item.kind = ItemKind::Section;
                item.ours = sameName(line.mid(1, line.size() - 2), m_section);
                inSection = true;
                inOurs = item.ours;
            } else if (line.startsWith(u'"') || line.startsWith(u'@')) {
                if (!inSection)
                    throw ParseError(m_at + 1, QStringLiteral("值不在任何项之下"));
                item.kind = ItemKind::Value;
                item.ours = inOurs;
                parseValue(line, item);
            } else {
                throw ParseError(m_at + 1, QStringLiteral("无法识别这一行"));
            }
            doc.items.push_back(std::move(item));
        }
        return doc;
    }

private:
    QString text(const QByteArray &line, qsizetype index) const
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString result = decoder(line);
        if (decoder.hasError())
            throw ParseError(int(index) + 1, QStringLiteral("不是有效的 UTF-8 文本"));
        if (result.endsWith(u'\r'))
            result.chop(1);
        return result;
    }

    [[noreturn]] void error(const QString &reason) const { throw ParseError(int(m_at) + 1, reason); }

    // Reads a quoted text starting at `pos` (on the opening quote); returns the
    // position after the closing quote.
    qsizetype quotedText(const QString &line, qsizetype pos, QString &out, const QString &what) const
    {
        for (++pos; pos < line.size(); ++pos) {
            const QChar c = line[pos];
            if (c == u'"')
                return pos + 1;
            if (c == u'\\') {
                if (pos + 1 < line.size() && (line[pos + 1] == u'\\' || line[pos + 1] == u'"')) {
                    out += line[++pos];
                    continue;
                }
                error(QStringLiteral("%1中有无效的转义 \"%2\"").arg(what, line.mid(pos, 2)));
            }
            out += c;
        }
        error(QStringLiteral("%1缺少结尾的引号").arg(what));
    }

    void parseValue(const QString &line, Item &item)
    {
        qsizetype pos = 1;
        if (line.startsWith(u'"'))
            pos = quotedText(line, 0, item.name, QStringLiteral("值名称"));
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] != u'=')
            error(QStringLiteral("值名称后缺少 \"=\""));
        const QString rest = line.mid(pos + 1).trimmed();

        if (rest.startsWith(u'"')) {
            QString value;
            const qsizetype end = quotedText(rest, 0, value, QStringLiteral("字符串"));
            if (end != rest.size())
                error(QStringLiteral("字符串后有多余的字符"));
            item.type = std::uint32_t(ValueType::String);
            item.data = utf16Data(value);
        } else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = rest.mid(6);
            if (!isHexNumber(digits, 8))
                error(QStringLiteral("无效的 dword 数据 \"%1\"").arg(digits));
            const std::uint32_t number = digits.toUInt(nullptr, 16);
            item.type = std::uint32_t(ValueType::Dword);
            item.data = QByteArray(4, '\0');
            for (int i = 0; i < 4; ++i)
                item.data[i] = char(number >> (8 * i));
        } else if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            const qsizetype colon = rest.indexOf(u':');
            const QString tag = rest.left(colon).mid(3);
            if (colon < 0 || (!tag.isEmpty() && !(tag.startsWith(u'(') && tag.endsWith(u')'))))
                error(QStringLiteral("无法识别的数据类型"));
            if (tag.isEmpty()) {
                item.type = std::uint32_t(ValueType::Binary);
            } else {
                const QString number = tag.mid(1, tag.size() - 2);
                if (!isHexNumber(number, 8))
                    error(QStringLiteral("无效的数据类型 \"hex%1\"").arg(tag));
                item.type = number.toUInt(nullptr, 16);
            }
            hexList(rest.mid(colon + 1), item);
        } else {
            error(QStringLiteral("无法识别的数据"));
        }
    }

    // Bytes separated by commas; a line that ends in '\' goes on in the next.
    void hexList(QString piece, Item &item)
    {
        for (bool continued = false;; continued = true) {
            piece = piece.trimmed();
            const bool goesOn = piece.endsWith(u'\\');
            if (goesOn) {
                piece.chop(1);
                piece = piece.trimmed();
                if (piece.endsWith(u','))
                    piece.chop(1);
            }
            if (piece.isEmpty()) {
                // Nothing at all is an empty list; a last line with nothing is torn.
                if (continued && !goesOn)
                    error(QStringLiteral("续行中缺少数据"));
            } else {
                for (const QString &byte : piece.split(u',')) {
                    const QString digits = byte.trimmed();
                    if (!isHexNumber(digits, 2))
                        error(QStringLiteral("无效的十六进制数据 \"%1\"").arg(digits));
                    item.data += char(digits.toUInt(nullptr, 16));
                }
            }
            if (!goesOn)
                return;
            if (m_at + 1 >= m_lines.size())
                error(QStringLiteral("数据在续行处中断"));
            ++m_at;
            item.lines += m_lines[m_at];
            piece = text(m_lines[m_at], m_at);
        }
    }

    QList<QByteArray> m_lines;
    QString m_section;
    qsizetype m_at = 0;
};

// ---- writing values ------------------------------------------------------------

QByteArray escaped(const QString &text)
{
    QString out = text;
    out.replace(u'\\', QLatin1String("\\\\"));
    out.replace(u'"', QLatin1String("\\\""));
    return out.toUtf8();
}

QByteArray nameText(const QString &name)
{
    return name.isEmpty() ? QByteArray("@") : '"' + escaped(name) + '"';
}

// A string that reads back exactly from its quoted form: one NUL at the end,
// no control character, valid UTF-16.
bool isPlainText(const QByteArray &data)
{
    if (data.size() < 2 || data.size() % 2 != 0 || !data.endsWith(QByteArray(2, '\0')))
        return false;
    const QString text = textOfData(data);
    if ((text.size() + 1) * 2 != data.size() || !QStringView(text).isValidUtf16())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20)
            return false;
    return true;
}

QList<QByteArray> valueLines(const QString &name, std::uint32_t type, const QByteArray &data)
{
    const QByteArray head = nameText(name) + '=';
    if (type == std::uint32_t(ValueType::String) && isPlainText(data))
        return {head + '"' + escaped(textOfData(data)) + '"'};
    if (type == std::uint32_t(ValueType::Dword) && data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = number << 8 | std::uint8_t(data[i]);
        return {head + "dword:" + QByteArray::number(number, 16).rightJustified(8, '0')};
    }

    QList<QByteArray> lines;
    QByteArray line = head
                      + (type == std::uint32_t(ValueType::Binary) ? QByteArray("hex:")
                                                                  : "hex(" + QByteArray::number(type, 16) + "):");
    const qsizetype firstByteAt = line.size();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const bool last = i + 1 == data.size();
        const QByteArray byte =
            QByteArray::number(std::uint8_t(data[i]), 16).rightJustified(2, '0') + (last ? "" : ",");
        const bool hasBytes = lines.isEmpty() ? line.size() > firstByteAt : line.size() > 2;
        if (hasBytes && line.size() + byte.size() + (last ? 0 : 1) > HexLineWidth) {
            lines += line + '\\';
            line = "  ";
        }
        line += byte;
    }
    lines += line;
    return lines;
}

Item valueItem(const QString &name, std::uint32_t type, const QByteArray &data, bool crlf)
{
    Item item;
    item.kind = ItemKind::Value;
    item.lines = valueLines(name, type, data);
    item.ours = true;
    item.name = name;
    item.type = type;
    item.data = data;
    if (crlf)
        for (QByteArray &line : item.lines)
            line += '\r';
    return item;
}

bool isBlank(const Item &item)
{
    return item.kind == ItemKind::Verbatim && item.lines.size() == 1 && item.lines.first().trimmed().isEmpty();
}

// Replaces the first value of that name in our key and drops any later ones;
// a new value goes after the last value of our first section, and a new section
// at the end of the file.
void setValue(Document &doc, const QString &section, Item value)
{
    auto &items = doc.items;
    std::vector<std::size_t> same;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].kind == ItemKind::Value && items[i].ours && sameName(items[i].name, value.name))
            same.push_back(i);
    if (!same.empty()) {
        items[same.front()] = std::move(value);
        for (auto i = same.rbegin(); i + 1 != same.rend(); ++i)
            items.erase(items.begin() + std::ptrdiff_t(*i));
        return;
    }
    for (std::size_t s = 0; s < items.size(); ++s) {
        if (items[s].kind != ItemKind::Section || !items[s].ours)
            continue;
        std::size_t at = s + 1;
        for (std::size_t i = s + 1; i < items.size() && items[i].kind != ItemKind::Section; ++i)
            if (items[i].kind == ItemKind::Value)
                at = i + 1;
        items.insert(items.begin() + std::ptrdiff_t(at), std::move(value));
        return;
    }
    if (items.empty())
        items.push_back(verbatimItem(doc.crlf ? FileHeader + '\r' : FileHeader));
    if (!isBlank(items.back()))
        items.push_back(verbatimItem(doc.crlf ? QByteArray("\r") : QByteArray()));
    Item header = verbatimItem('[' + section.toUtf8() + ']' + (doc.crlf ? "\r" : ""));
    header.kind = ItemKind::Section;
    header.ours = true;
    items.push_back(std::move(header));
    items.push_back(std::move(value));
}

// ---- where a key lives ---------------------------------------------------------

QString configHome()
{
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home);
    return QDir::cleanPath(QDir::homePath() + QLatin1String("/.config"));
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString lockProblem(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::LockFailedError:
        return QStringLiteral("另一个程序一直占用着它");
    case QLockFile::PermissionError:
        return QStringLiteral("没有权限创建锁文件");
    default:
        return QStringLiteral("未知错误");
    }
}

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

        QString folder = configHome();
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
        const Document doc = load();
        return find(doc, fromStd(name)) != nullptr;
    }

    ValueType valueType(const std::string &name) override
    {
        const Document doc = load();
        return ValueType(existing(doc, name).type);
    }

    std::string readString(const std::string &name) override
    {
        const Document doc = load();
        const Item &value = existing(doc, name);
        if (value.type != std::uint32_t(ValueType::String) && value.type != std::uint32_t(ValueType::ExpandString))
            wrongType(name);
        return textOfData(value.data).toStdString();
    }

    std::int32_t readInteger(const std::string &name) override
    {
        const Document doc = load();
        const Item &value = existing(doc, name);
        if (value.type != std::uint32_t(ValueType::Dword) || value.data.size() != 4)
            wrongType(name);
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i)
            number = number << 8 | std::uint8_t(value.data[i]);
        return std::int32_t(number);
    }

    std::vector<std::uint8_t> readBinary(const std::string &name, std::size_t size) override
    {
        const Document doc = load();
        const Item &value = existing(doc, name);
        if (value.type != std::uint32_t(ValueType::Binary) || std::size_t(value.data.size()) != size)
            wrongType(name);
        return {value.data.begin(), value.data.end()};
    }

    std::vector<std::uint8_t> readData(const std::string &name) override
    {
        const Document doc = load();
        const Item &value = existing(doc, name);
        return {value.data.begin(), value.data.end()};
    }

    void writeString(const std::string &name, const std::string &value) override
    {
        write(name, ValueType::String, utf16Data(fromStd(value)));
    }

    void writeInteger(const std::string &name, std::int32_t value) override
    {
        QByteArray data(4, '\0');
        for (int i = 0; i < 4; ++i)
            data[i] = char(std::uint32_t(value) >> (8 * i));
        write(name, ValueType::Dword, data);
    }

    void writeBinary(const std::string &name, const std::vector<std::uint8_t> &data) override
    {
        write(name, ValueType::Binary, QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size())));
    }

private:
    Document load() const
    {
        if (!m_open)
            return {};
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly)) {
            if (!file.exists())
                return {};
            fail(QStringLiteral("无法读取设置文件 %1: %2").arg(quoted(m_file), file.errorString()));
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            fail(QStringLiteral("无法读取设置文件 %1: %2").arg(quoted(m_file), file.errorString()));
        // An empty file holds nothing to lose; it reads as a key without values.
        if (bytes.isEmpty())
            return {};
        try {
            return Parser(bytes, m_section).parse();
        } catch (const ParseError &error) {
            fail(QStringLiteral("无法解析设置文件 %1 第 %2 行: %3")
                     .arg(quoted(m_file))
                     .arg(error.line)
                     .arg(error.reason));
        }
    }

    // The last value of that name in our key (the one an import would keep).
    static const Item *find(const Document &doc, const QString &name)
    {
        const Item *found = nullptr;
        for (const Item &item : doc.items)
            if (item.kind == ItemKind::Value && item.ours && sameName(item.name, name))
                found = &item;
        return found;
    }

    static const Item &existing(const Document &doc, const std::string &name)
    {
        const Item *item = find(doc, fromStd(name));
        if (!item)
            fail(QStringLiteral("注册表值 %1 不存在").arg(quoted(fromStd(name))));
        return *item;
    }

    [[noreturn]] static void wrongType(const std::string &name)
    {
        fail(QStringLiteral("注册表值 %1 的数据类型不正确").arg(quoted(fromStd(name))));
    }

    void write(const std::string &stdName, ValueType type, const QByteArray &data)
    {
        if (!m_open)
            fail(QStringLiteral("无法写入设置: %1").arg(m_failure));
        const QString name = fromStd(stdName);
        auto refused = [&](const QString &reason) {
            fail(QStringLiteral("无法写入设置文件 %1: %2").arg(quoted(m_file), reason));
        };
        // The file has one line per value (hex lists aside); a name cannot break it.
        for (QChar c : name)
            if (c.unicode() < 0x20)
                refused(QStringLiteral("值名称 %1 含有控制字符").arg(quoted(name)));

        QLockFile lock(m_file + QLatin1String(".lock"));
        lock.setStaleLockTime(StaleLockMs);
        // QLockFile's own wait doubles its pauses up to seconds; a write holds
        // the lock for about a millisecond, so look again after a short pause.
        QElapsedTimer waited;
        waited.start();
        while (!lock.tryLock(0)) {
            if (lock.error() != QLockFile::LockFailedError || waited.hasExpired(LockWaitMs))
                refused(QStringLiteral("无法锁定 %1: %2").arg(quoted(lock.fileName()), lockProblem(lock.error())));
            QThread::msleep(LockRetryMs);
        }

        Document doc = load();
        setValue(doc, m_section, valueItem(name, std::uint32_t(type), data, doc.crlf));

        QSaveFile file(m_file);
        if (!file.open(QIODevice::WriteOnly))
            refused(file.errorString());
        file.write(doc.toBytes());
        if (!file.commit())
            refused(file.errorString());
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
