#pragma once

/*
 * The notation of a Windows registry export, as the Linux registry keeps a key
 * in it: bytes in, bytes out, no file. registry_file.cpp decides where the
 * bytes live and how they are replaced.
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
 * UTF-8 with an optional byte-order mark, or UTF-16LE with its byte-order mark
 * as the Windows registry editor exports it (UTF-16BE too, which other tools
 * make of it); a rewrite keeps the encoding. A NUL inside a quoted text is an
 * error of its line, never a text cut short. A
 * text is written "quoted" with \\ and \" escaped; a text holding a control
 * character (a newline, say) is written as hex(1), UTF-16LE with its NUL, as
 * regedit does, so every text comes back exactly. Other types are hex lists
 * (hex: binary, hex(N): type N) split over lines with a trailing "\" like
 * regedit; dword: takes one to eight hex digits. "@" names the unnamed value.
 * Comments (';'), blank lines, the line ends (LF or CRLF) and sections of
 * other keys are kept as they are. Names match without regard to case; when a
 * name occurs twice, the later one counts (as when regedit imports the file)
 * and a write leaves only one. Empty bytes are a key without values.
 */

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace platform::notation {

// Bytes that are not the notation: the line (counted from 1) and why.
struct ParseError
{
    int line;
    QString reason;
};

struct Value
{
    QString name; // empty: the unnamed value
    std::uint32_t type = 0;
    QByteArray data;
};

class Document
{
public:
    // The values of `section` (the key's full name without brackets, e.g.
    // "HKEY_CURRENT_USER\Software\Halvorn\Moravel"). Throws ParseError.
    static Document parse(const QByteArray &bytes, const QString &section);

    // The value of that name in the key, the one an import would keep.
    const Value *find(const QString &name) const;
    // The names of the key's values, each once, in the order of the file.
    QList<QString> names() const;

    // Replaces the first value of that name and drops any later ones; a new
    // value goes after the last value of the key's first section, and a new
    // section at the end. A name cannot hold a control character: false, and
    // nothing changes.
    bool set(const Value &value);

    QByteArray toBytes() const;

private:
    enum class ItemKind { Verbatim, Section, Value };
    // One element of the file: a line kept as it is (the header, a blank line,
    // a comment), a section header, or a value with its continuation lines.
    struct Item
    {
        ItemKind kind = ItemKind::Verbatim;
        QList<QByteArray> lines; // UTF-8, as in the file, without '\n' (a '\r' stays)
        bool ours = false;       // a section of our key, or a value in one
        Value value;
    };
    friend class Parser;

    static QString indexName(const QString &name);
    void reindex();

    std::vector<Item> m_items;
    // The item of each value name of our key that counts (the last of that name).
    QHash<QString, std::size_t> m_index;
    QString m_section;
    bool m_crlf = false;      // new lines follow the file's line ends
    bool m_utf16 = false;     // UTF-16 with a byte-order mark
    bool m_bigEndian = false; // that UTF-16 is big-endian
};

// A text as string data (UTF-16LE with its terminating NUL), and back: the
// units up to the first NUL or the end.
QByteArray stringData(QStringView text);
QString textOfStringData(const QByteArray &data);

} // namespace platform::notation
