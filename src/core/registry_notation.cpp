/*
 * Reads registry export text into a list of items that keep their raw lines, changes single values
 * in it and writes it back, so that untouched lines come out as they went in. Document::parse()
 * brings UTF-16 to UTF-8 and hands it to Parser, whose methods share the line counter m_at.
 * Document::set() replaces or inserts items with lines made by valueLines(), and toBytes() joins
 * all lines and restores the encoding. m_index holds positions in m_items, so each change of the
 * list is followed by reindex() before find() is used again.
 */
#include "registry_notation.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace platform::notation {
namespace {

const QByteArray FileHeader = "Windows Registry Editor Version 5.00";
const QByteArray Utf8Bom = "\xEF\xBB\xBF";
const QByteArray Utf16Bom = "\xFF\xFE";
const QByteArray Utf16BeBom = "\xFE\xFF";
// Hex lists are wrapped like regedit's: lines of at most 80 characters.
constexpr qsizetype HexLineWidth = 80;

// The type numbers as they stand in hex(N). These three have a notation of their own; all other
// types go through hex(N).
constexpr std::uint32_t StringType = 1, BinaryType = 3, DwordType = 4;

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The digit limit also guards the conversions that follow: two digits fit a byte and eight fit 32
// bits, so callers use toUInt() without asking whether it succeeded. Empty text is refused.
bool isHexNumber(const QString &text, qsizetype maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (QChar c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

std::uint16_t unitAt(const char *at, bool bigEndian)
{
    const auto first = std::uint8_t(at[0]), second = std::uint8_t(at[1]);
    return bigEndian ? std::uint16_t(first << 8 | second) : std::uint16_t(second << 8 | first);
}

// A UTF-16 file (after its byte-order mark) as UTF-8, which the rest of the
// parser reads. Only whole, paired units convert back to the same bytes.
QByteArray utf8OfUtf16(const QByteArray &bytes, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // Counted along with the units, so that an odd last byte is reported on the line it stands in.
    int line = 1;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        if (i + 1 == bytes.size())
            throw ParseError{line, QStringLiteral("不是有效的 UTF-16 文本: 字节数为奇数")};
        text += QChar(char16_t(unitAt(bytes.constData() + i, bigEndian)));
        if (text.back() == u'\n')
            ++line;
    }
    if (!QStringView(text).isValidUtf16()) {
        // Name the line of the first lone surrogate.
        for (qsizetype i = 0, at = 1; i < text.size(); ++i) {
            if (text[i] == u'\n')
                ++at;
            // A high surrogate followed by a low one is a single character. Its low half is
            // skipped, or the next round would take it for a lone surrogate.
            const bool paired = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            if (paired)
                ++i;
            else if (text[i].isSurrogate())
                throw ParseError{int(at), QStringLiteral("不是有效的 UTF-16 文本")};
        }
    }
    return text.toUtf8();
}

// The way back for toBytes(). Document::parse() cut the byte-order mark off, so it is put in front
// again, followed by two bytes for each unit: "A" becomes 41 00 in little-endian order and 00 41
// in big-endian order.
QByteArray utf16OfUtf8(const QByteArray &bytes, bool bigEndian)
{
    const QString text = QString::fromUtf8(bytes);
    QByteArray out = bigEndian ? Utf16BeBom : Utf16Bom;
    out.resize(2 + text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        out[2 + 2 * i] = char(bigEndian ? unit >> 8 : unit & 0xFF);
        out[3 + 2 * i] = char(bigEndian ? unit & 0xFF : unit >> 8);
    }
    return out;
}

} // namespace

// Both conversions go in one piece: a value can be megabytes long (a paste
// gone wrong), and a character at a time made its error box wait seconds.
QByteArray stringData(QStringView text)
{
    // One unit more than the text, for the NUL: "1" becomes the four bytes 31 00 00 00. The array
    // can start uninitialized because the next two statements fill all of it.
    QByteArray data((text.size() + 1) * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), data.data());
    data[data.size() - 2] = data[data.size() - 1] = '\0';
    return data;
}

QString textOfStringData(const QByteArray &data)
{
    qsizetype units = 0;
    // Asks for both bytes of a unit before reading it, so an odd last byte is left out and data
    // without a NUL ends at its size. The bytes 61 00 00 00 62 00 give "a".
    while (units * 2 + 1 < data.size() && qFromLittleEndian<char16_t>(data.constData() + units * 2) != 0)
        ++units;
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(data.constData(), units, text.data());
    return text;
}

// ---- reading -------------------------------------------------------------------

class Parser
{
public:
    using Item = Document::Item;
    using ItemKind = Document::ItemKind;

    // A final newline makes split() return an empty piece after it. It is dropped because
    // toBytes() ends each line with a newline, and the file would otherwise grow by a blank line
    // with every rewrite. Document::parse() passes no empty bytes, so there is always a first
    // line.
    Parser(const QByteArray &bytes, const QString &section) : m_section(section)
    {
        m_lines = bytes.split('\n');
        if (bytes.endsWith('\n'))
            m_lines.removeLast();
    }

    // Adds one item per line in file order, except that a hex value takes its continuation lines
    // with it. The first line that fits no form ends the work with a ParseError.
    void parse(Document &doc)
    {
        // The first line decides for the whole file how set() ends new lines. Existing lines keep
        // their own ends even where the file mixes them.
        doc.m_crlf = m_lines.first().endsWith('\r');
        QByteArray first = m_lines.first();
        if (first.startsWith(Utf8Bom))
            first.remove(0, Utf8Bom.size());
        // Old Mac line ends make the whole file one line: say so, rather than
        // that the first line is wrong.
        if (const qsizetype cr = first.indexOf('\r');
            cr >= 0 && cr + 1 < first.size() && first.left(cr).trimmed() == FileHeader)
            throw ParseError{1, QStringLiteral("行尾是单独的回车符 (CR)，应为换行符 (LF) 或 CR LF")};
        if (text(first, 0).trimmed() != QLatin1String(FileHeader))
            throw ParseError{1, QStringLiteral("第一行应为 \"%1\"").arg(QLatin1String(FileHeader))};
        doc.m_items.reserve(std::size_t(m_lines.size()));
        // Stores the line as read and not the copy in `first`, which has lost its byte-order mark;
        // this way a rewrite puts the mark back.
        doc.m_items.push_back(Item{ItemKind::Verbatim, {m_lines.first()}, false, {}});

        bool inSection = false, inOurs = false;
        for (m_at = 1; m_at < m_lines.size(); ++m_at) {
            const QString line = text(m_lines[m_at], m_at).trimmed();
            Item item;
            item.lines = {m_lines[m_at]};
            if (line.isEmpty() || line.startsWith(u';')) {
                item.kind = ItemKind::Verbatim;
            } else if (line.startsWith(u'[')) {
                if (!line.endsWith(u']'))
                    error(QStringLiteral("项名缺少结尾的 \"]\""));
                item.kind = ItemKind::Section;
                // The answer holds for the values below until the next header. The key may have
                // several sections, and the values of all of them count.
                item.ours = sameName(line.mid(1, line.size() - 2), m_section);
                inSection = true;
                inOurs = item.ours;
            } else if (line.startsWith(u'"') || line.startsWith(u'@')) {
                if (!inSection)
                    error(QStringLiteral("值不在任何项之下"));
                item.kind = ItemKind::Value;
                item.ours = inOurs;
                // May move m_at over continuation lines, which are then part of this item; the
                // loop goes on with the line after them.
                parseValue(line, item);
            } else {
                error(QStringLiteral("无法识别这一行"));
            }
            doc.m_items.push_back(std::move(item));
        }
    }

private:
    // Gives one line as text without the '\r' of a CRLF end; the raw bytes stay in m_lines.
    // `index` counts from 0, while the error counts lines from 1.
    QString text(const QByteArray &line, qsizetype index) const
    {
        // Most lines are ASCII, which needs no decoder (a large file has 100,000 of them).
        const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii) {
            QString result = QString::fromLatin1(line);
            if (result.endsWith(u'\r'))
                result.chop(1);
            return result;
        }
        // Stateless makes a sequence cut off at the end of the line an error, where a decoder with
        // state would wait for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString result = decoder(line);
        if (decoder.hasError())
            throw ParseError{int(index) + 1, QStringLiteral("不是有效的 UTF-8 文本")};
        if (result.endsWith(u'\r'))
            result.chop(1);
        return result;
    }

    [[noreturn]] void error(const QString &reason) const { throw ParseError{int(m_at) + 1, reason}; }

    // Reads a quoted text starting at `pos` (on the opening quote); returns the
    // position after the closing quote.
    qsizetype quotedText(QStringView line, qsizetype pos, QString &out, const QString &what) const
    {
        for (++pos; pos < line.size(); ++pos) {
            // Plain characters go over in one piece, up to the next quote or escape.
            qsizetype plain = pos;
            while (plain < line.size() && line[plain] != u'"' && line[plain] != u'\\' && !line[plain].isNull())
                ++plain;
            out += line.mid(pos, plain - pos);
            pos = plain;
            // The line ended before a closing quote, which the error after the loop reports.
            if (pos == line.size())
                break;
            const QChar c = line[pos];
            if (c == u'"')
                return pos + 1;
            // The text would end there for whoever reads it: never cut it silently.
            if (c.isNull())
                error(QStringLiteral("%1中含有 NUL 字符").arg(what));
            if (c == u'\\') {
                if (pos + 1 < line.size() && (line[pos + 1] == u'\\' || line[pos + 1] == u'"')) {
                    // Takes the escaped character and leaves out the backslash; the loop's own
                    // step then moves past it. So a\"b is read as a"b, and the quote does not end
                    // the text.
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
        Value &value = item.value;
        // Right for "@", which leaves value.name empty. A quoted name sets its own end: in
        // "count"=dword:0000000a quotedText() returns 7, the place of the equals sign.
        qsizetype pos = 1;
        if (line.startsWith(u'"'))
            pos = quotedText(line, 0, value.name, QStringLiteral("值名称"));
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] != u'=')
            error(QStringLiteral("值名称后缺少 \"=\""));
        const QStringView rest = QStringView(line).mid(pos + 1).trimmed();

        if (rest.startsWith(u'"')) {
            value.type = StringType;
            // A text without escapes is converted straight from the line,
            // saving a copy of what may be megabytes.
            const QStringView inside = rest.mid(1, rest.size() - 2);
            // The size test keeps a lone quote from passing as both the opening and the closing
            // one. Anything with a quote, backslash or NUL inside goes to quotedText(), which
            // resolves escapes and names the error.
            if (rest.size() >= 2 && rest.endsWith(u'"') && std::none_of(inside.begin(), inside.end(), [](QChar c) {
                    return c == u'"' || c == u'\\' || c.isNull();
                })) {
                value.data = stringData(inside);
                return;
            }
            QString text;
            const qsizetype end = quotedText(rest, 0, text, QStringLiteral("字符串"));
            // The closing quote must be the last character: for "a"b the end is 3 of 4, and the
            // line is refused.
            if (end != rest.size())
                error(QStringLiteral("字符串后有多余的字符"));
            value.data = stringData(text);
        } else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = rest.mid(6).toString();
            if (!isHexNumber(digits, 8))
                error(QStringLiteral("无效的 dword 数据 \"%1\"").arg(digits));
            value.type = DwordType;
            value.data = QByteArray(4, '\0');
            // Stored lowest byte first on any machine, so 0000000a becomes 0a 00 00 00. Shorter
            // numbers such as "a" give the same four bytes.
            qToLittleEndian(digits.toUInt(nullptr, 16), value.data.data());
        } else if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            const qsizetype colon = rest.indexOf(u':');
            if (colon < 0)
                error(QStringLiteral("无法识别的数据类型"));
            // What stands between "hex" and the colon: nothing for binary data, or "(2)" in
            // hex(2):. The number is itself hexadecimal, so hex(b) is type 11, and empty
            // parentheses fail in isHexNumber().
            const QString tag = rest.left(colon).mid(3).toString();
            if (!tag.isEmpty() && !(tag.startsWith(u'(') && tag.endsWith(u')')))
                error(QStringLiteral("无法识别的数据类型"));
            if (tag.isEmpty()) {
                value.type = BinaryType;
            } else {
                const QString number = tag.mid(1, tag.size() - 2);
                if (!isHexNumber(number, 8))
                    error(QStringLiteral("无效的数据类型 \"hex%1\"").arg(tag));
                value.type = number.toUInt(nullptr, 16);
            }
            hexList(rest.mid(colon + 1).toString(), item);
        } else {
            error(QStringLiteral("无法识别的数据"));
        }
    }

    // Bytes separated by commas; a line that ends in '\' goes on in the next.
    void hexList(QString piece, Item &item)
    {
        // Each round reads one line of the file. "01,02,\" loses the backslash and then the comma
        // before it, leaving two bytes. On a line that does not go on the comma stays, so "01,"
        // splits into "01" and an empty byte and is refused.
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
                    item.value.data += char(digits.toUInt(nullptr, 16));
                }
            }
            if (!goesOn)
                return;
            if (m_at + 1 >= m_lines.size())
                error(QStringLiteral("数据在续行处中断"));
            // The counter is the one parse() loops over: errors now name the continuation line,
            // and parse() resumes behind it. The raw line joins the item, so an unchanged value
            // keeps its wrapping.
            ++m_at;
            item.lines += m_lines[m_at];
            piece = text(m_lines[m_at], m_at);
        }
    }

    QList<QByteArray> m_lines;
    QString m_section;
    qsizetype m_at = 0;
};

// Fills a local document, so a ParseError leaves the caller with no half-read one. Empty input
// gives a document without items, for which set() later writes the header.
Document Document::parse(const QByteArray &bytes, const QString &section)
{
    Document doc;
    doc.m_section = section;
    // A UTF-8 byte-order mark alone is an emptied file, as some editors save
    // one, and counts as empty (as a UTF-16 one does, below).
    if (bytes.isEmpty() || bytes == Utf8Bom)
        return doc;
    QByteArray utf8 = bytes;
    if (bytes.startsWith(Utf16Bom) || bytes.startsWith(Utf16BeBom)) {
        // Remembered for toBytes(). Everything in between works on UTF-8 only, including the lines
        // that set() adds.
        doc.m_utf16 = true;
        doc.m_bigEndian = bytes.startsWith(Utf16BeBom);
        utf8 = utf8OfUtf16(bytes.mid(2), doc.m_bigEndian);
        // A byte-order mark alone holds nothing to lose, like an empty file;
        // new lines end as the registry editor ends them.
        if (utf8.isEmpty()) {
            doc.m_crlf = true;
            return doc;
        }
    }
    Parser(utf8, section).parse(doc);
    doc.reindex();
    return doc;
}

// Names match as sameName() matches them.
QString Document::indexName(const QString &name)
{
    return name.toCaseFolded();
}

// Rebuilds the whole index, because an insert or erase shifts the positions behind it. Going front
// to back, a later value of the same name overwrites the earlier entry and is the one find()
// returns.
void Document::reindex()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].kind == ItemKind::Value && m_items[i].ours)
            m_index.insert(indexName(m_items[i].value.name), i);
}

// Null if the key has no such value. The pointer leads into m_items, so it must not be used after
// the next set() or beyond the life of the document.
const Value *Document::find(const QString &name) const
{
    const auto at = m_index.constFind(indexName(name));
    return at == m_index.cend() ? nullptr : &m_items[*at].value;
}

QList<QString> Document::names() const
{
    QList<QString> names;
    for (const Item &item : m_items) {
        if (item.kind != ItemKind::Value || !item.ours)
            continue;
        // The first spelling stays: with "A" and later "a" in the file the list holds "A", while
        // find() returns the data of the later one.
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const QString &name) { return sameName(name, item.value.name); });
        if (!seen)
            names += item.value.name;
    }
    return names;
}

// ---- writing -------------------------------------------------------------------

namespace {

QByteArray escaped(const QString &text)
{
    QString out = text;
    // Backslashes go first. In the other order the backslash put before a quote would be doubled
    // too, and the quote would end the text early when read back.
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
    const QString text = textOfStringData(data);
    // textOfStringData() stops at the first NUL, so a shorter text means a NUL in the middle: 61
    // 00 00 00 62 00 00 00 gives one unit, and 4 bytes are not 8. Such data goes out as hex(1) to
    // keep its tail.
    if ((text.size() + 1) * 2 != data.size() || !QStringView(text).isValidUtf16())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20)
            return false;
    return true;
}

// The lines of a value without line ends, which set() adds. Data that does not suit its type falls
// through to a hex list: a string that is not plain becomes hex(1), and a dword of other than four
// bytes becomes hex(4). Empty data gives a single line with nothing after the colon, which reads
// back as empty.
QList<QByteArray> valueLines(const Value &value)
{
    const QByteArray head = nameText(value.name) + '=';
    if (value.type == StringType && isPlainText(value.data))
        return {head + '"' + escaped(textOfStringData(value.data)) + '"'};
    if (value.type == DwordType && value.data.size() == 4)
        return {head + "dword:"
                + QByteArray::number(qFromLittleEndian<quint32>(value.data.constData()), 16).rightJustified(8, '0')};

    QList<QByteArray> lines;
    QByteArray line =
        head + (value.type == BinaryType ? QByteArray("hex:") : "hex(" + QByteArray::number(value.type, 16) + "):");
    const qsizetype firstByteAt = line.size();
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        const bool last = i + 1 == value.data.size();
        const QByteArray byte =
            QByteArray::number(std::uint8_t(value.data[i]), 16).rightJustified(2, '0') + (last ? "" : ",");
        const bool hasBytes = lines.isEmpty() ? line.size() > firstByteAt : line.size() > 2;
        // Leaves room for the comma and the backslash. After "data"=hex: (11 characters) 22 bytes
        // bring the line to 77, and one more would need 81, so it closes at 78. The last byte
        // needs neither sign and may still fit. hasBytes keeps a long name from closing a line
        // that holds no byte yet.
        if (hasBytes && line.size() + byte.size() + (last ? 0 : 1) > HexLineWidth) {
            lines += line + '\\';
            line = "  ";
        }
        line += byte;
    }
    lines += line;
    return lines;
}

} // namespace

bool Document::set(const Value &value)
{
    // The file has one line per value (hex lists aside); a name cannot break it.
    for (QChar c : value.name)
        if (c.unicode() < 0x20)
            return false;

    // Takes its own copy of the value before m_items changes, so a value obtained from find() on
    // this document can be passed in.
    Item item{ItemKind::Value, valueLines(value), true, value};
    if (m_crlf)
        for (QByteArray &line : item.lines)
            line += '\r';

    std::vector<std::size_t> same;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].kind == ItemKind::Value && m_items[i].ours && sameName(m_items[i].value.name, value.name))
            same.push_back(i);
    // The new item takes the place of the first value of that name, so the order of the file and
    // the comments around it stay.
    if (!same.empty()) {
        m_items[same.front()] = std::move(item);
        // From the back, so that the positions still to come remain right, and stopping before the
        // first: for 3, 5 and 8 it erases 8, then 5, and keeps the replaced 3.
        for (auto i = same.rbegin(); i + 1 != same.rend(); ++i)
            m_items.erase(m_items.begin() + std::ptrdiff_t(*i));
        reindex();
        return true;
    }
    for (std::size_t s = 0; s < m_items.size(); ++s) {
        if (m_items[s].kind != ItemKind::Section || !m_items[s].ours)
            continue;
        // Directly below the header if the section has no values; otherwise after the last one,
        // which leaves trailing blank lines and comments between it and the next section.
        std::size_t at = s + 1;
        for (std::size_t i = s + 1; i < m_items.size() && m_items[i].kind != ItemKind::Section; ++i)
            if (m_items[i].kind == ItemKind::Value)
                at = i + 1;
        m_items.insert(m_items.begin() + std::ptrdiff_t(at), std::move(item));
        reindex();
        return true;
    }
    const QByteArray lineEnd = m_crlf ? "\r" : "";
    if (m_items.empty())
        m_items.push_back(Item{ItemKind::Verbatim, {FileHeader + lineEnd}, false, {}});
    const Item &last = m_items.back();
    // One blank line goes before the new section unless the file already ends with one. `last` is
    // not used after this test, because push_back() may move the items.
    if (!(last.kind == ItemKind::Verbatim && last.lines.size() == 1 && last.lines.first().trimmed().isEmpty()))
        m_items.push_back(Item{ItemKind::Verbatim, {lineEnd}, false, {}});
    m_items.push_back(Item{ItemKind::Section, {'[' + m_section.toUtf8() + ']' + lineEnd}, true, {}});
    m_items.push_back(std::move(item));
    reindex();
    return true;
}

// Ends each line with a newline, so a file that lacked one at its end gains it. The '\r' of CRLF
// files is already part of the lines.
QByteArray Document::toBytes() const
{
    QByteArray bytes;
    for (const Item &item : m_items)
        for (const QByteArray &line : item.lines)
            bytes += line + '\n';
    return m_utf16 ? utf16OfUtf8(bytes, m_bigEndian) : bytes;
}

} // namespace platform::notation
