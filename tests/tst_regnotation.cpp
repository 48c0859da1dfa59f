// The notation of the settings file, bytes in and bytes out: files exported
// by the Windows registry editor (UTF-16LE, byte-order mark, CRLF) read, and
// keep their encoding and line ends when a value is written.

#include "testrun.h"

#include "registry_notation.h"
#include "settings.h"

#include <QTest>

using platform::notation::Document;
using platform::notation::ParseError;
using platform::notation::Value;

namespace {

// The full name including the root, without the brackets. It has to match the section spelled out
// in Export, or parsing would find no values for the key.
const QString Section = QString::fromLatin1(Settings::KeyName);

// Low byte first after the mark FF FE, so 名 (U+540D) becomes 0D 54. A character outside the BMP is
// two QChars and is written as its surrogates one after the other.
QByteArray utf16(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// What other tools make of a regedit export when they convert it.
QByteArray utf16be(const QString &text)
{
    // The same text with the bytes of each unit swapped, mark included: 名 becomes 54 0D.
    QByteArray bytes("\xFE\xFF");
    for (QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

// Expects text with bare newlines. Used on text that has CRLF already, it would turn each line end
// into \r\r\n.
QString crlf(QString text)
{
    return text.replace(u'\n', QLatin1String("\r\n"));
}

// What the registry editor of Windows exports for the settings key.
const QString Export = QStringLiteral("Windows Registry Editor Version 5.00\n"
                                      "\n"
                                      "[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n"
                                      "\"dataOT\"=\"3\"\n"
                                      "\"tmTest\"=\"600\"\n"
                                      "\"名称\"=\"全部数字😀\"\n"
                                      "\"count\"=dword:0000000a\n"
                                      "\"blob\"=hex:01,02,\\\n"
                                      "  03\n"
                                      "\n");

// A missing value gives a null text, which fails the comparisons below instead of crashing them.
// The type isn't looked at, so it is meant for text values.
QString textOf(const Document &doc, const QString &name)
{
    const Value *value = doc.find(name);
    return value ? platform::notation::textOfStringData(value->data) : QString();
}

// Type 1 is text, the same number as in hex(1). The data has to be built by stringData(), as a
// Value holds raw bytes whatever its type.
Value text(const QString &name, const QString &text)
{
    return {name, 1, platform::notation::stringData(text)};
}

} // namespace

class TestRegNotation : public TestCase
{
    Q_OBJECT

private slots:
    void exportsOfEveryEncodingRead_data();
    void exportsOfEveryEncodingRead();
    void writeKeepsEncodingAndLineEnds_data();
    void writeKeepsEncodingAndLineEnds();
    void brokenUtf16IsRefusedWithItsLine_data();
    void brokenUtf16IsRefusedWithItsLine();
    void nulInsideATextIsAnErrorOfItsLine_data();
    void nulInsideATextIsAnErrorOfItsLine();
};

// The same text in five encodings; the test expects identical values from each and the original
// bytes back.
void TestRegNotation::exportsOfEveryEncodingRead_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("UTF-8, LF") << Export.toUtf8();
    QTest::newRow("UTF-8 with byte-order mark, CRLF") << "\xEF\xBB\xBF" + crlf(Export).toUtf8();
    QTest::newRow("UTF-16LE with byte-order mark, CRLF (regedit)") << utf16(crlf(Export));
    QTest::newRow("UTF-16LE with byte-order mark, LF") << utf16(Export);
    QTest::newRow("UTF-16BE with byte-order mark, CRLF") << utf16be(crlf(Export));
}

void TestRegNotation::exportsOfEveryEncodingRead()
{
    QFETCH(QByteArray, bytes);

    const Document doc = Document::parse(bytes, Section);
    // Names come in file order and with the spelling of the file. Checking them first also makes
    // sure that the pointers from find() used below aren't null.
    QCOMPARE(doc.names(), (QList<QString>{"dataOT", "tmTest", "名称", "count", "blob"}));
    // Looked up in upper case on purpose: find() ignores case, though names() preserves it.
    QCOMPARE(textOf(doc, "DATAOT"), "3");
    QCOMPARE(textOf(doc, "名称"), "全部数字😀");
    QCOMPARE(doc.find("count")->type, 4u);
    // 0000000a is 10, kept with the low byte first. The order of the data doesn't depend on the
    // encoding of the file, not even for UTF-16BE.
    QCOMPARE(doc.find("count")->data, QByteArray("\x0a\0\0\0", 4));
    QCOMPARE(doc.find("blob")->data, QByteArray("\x01\x02\x03"));
    // An unchanged document gives back its input byte for byte, including mark, line ends and the
    // wrapping of blob.
    QCOMPARE(doc.toBytes(), bytes);
}

void TestRegNotation::writeKeepsEncodingAndLineEnds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // dataOT replaced in place, a new value after the last one of the key.
    QString changed = Export;
    changed.replace(QLatin1String("\"dataOT\"=\"3\""), QLatin1String("\"dataOT\"=\"5\""));
    // The last value, blob, spans two lines, so the new one has to go below its continuation line
    // and above the blank line at the end. Put after the first line of blob, it would cut that
    // value in two.
    changed.replace(QStringLiteral("  03\n"), QStringLiteral("  03\n\"新\"=\"值\"\n"));

    QTest::newRow("UTF-8, LF") << Export.toUtf8() << changed.toUtf8();
    QTest::newRow("UTF-8, CRLF") << crlf(Export).toUtf8() << crlf(changed).toUtf8();
    QTest::newRow("UTF-16LE, CRLF (regedit)") << utf16(crlf(Export)) << utf16(crlf(changed));
    QTest::newRow("UTF-16LE, LF") << utf16(Export) << utf16(changed);
    QTest::newRow("UTF-16BE, CRLF") << utf16be(crlf(Export)) << utf16be(crlf(changed));

    // The file has a section, but not ours, so both values are new and a section must be added
    // first, after a blank line.
    const QString otherKey =
        QStringLiteral("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\X]\n");
    QTest::newRow("UTF-16LE, CRLF, a new section")
        << utf16(crlf(otherKey)) << utf16(crlf(otherKey + "\n[" + Section + "]\n\"dataOT\"=\"5\"\n\"新\"=\"值\"\n"));
    // Two bytes are enough to settle the encoding of everything written later. With no line to
    // copy the line end from, this file gets CRLF.
    QTest::newRow("UTF-16LE byte-order mark alone")
        << QByteArray("\xFF\xFE")
        << utf16(crlf("Windows Registry Editor Version 5.00\n\n[" + Section + "]\n\"dataOT\"=\"5\"\n\"新\"=\"值\"\n"));
}

void TestRegNotation::writeKeepsEncodingAndLineEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    Document doc = Document::parse(before, Section);
    // set() returns true in both cases, for the value it replaces as well as for the one it adds.
    QVERIFY(doc.set(text("dataOT", "5")));
    QVERIFY(doc.set(text("新", "值")));
    QCOMPARE(doc.toBytes(), after);
    // Parsing the result again shows that it isn't just the expected bytes but also a file the
    // program can read.
    const Document again = Document::parse(doc.toBytes(), Section);
    QCOMPARE(textOf(again, "dataOT"), "5");
    QCOMPARE(textOf(again, "新"), "值");
}

void TestRegNotation::brokenUtf16IsRefusedWithItsLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    const QByteArray good = utf16(crlf(Export));
    QTest::newRow("odd number of bytes (torn copy)") << good + 'x' << 11 << "不是有效的 UTF-16 文本: 字节数为奇数";
    QTest::newRow("lone high surrogate in a value")
        << utf16(crlf(Export).replace(QStringLiteral("😀"), QString(QChar(0xD83D)))) << 6 << "不是有效的 UTF-16 文本";
    // The bytes 00 DC are the unit U+DC00, the second half of a pair without a first one.
    QTest::newRow("lone low surrogate at the end")
        << good + QByteArray("\x00\xDC", 2) << 11 << "不是有效的 UTF-16 文本";
    // Without the mark nothing says UTF-16, so the bytes are read as something else and already
    // the first line doesn't match.
    QTest::newRow("UTF-16LE without a byte-order mark")
        << utf16(crlf(Export)).mid(2) << 1 << "第一行应为 \"Windows Registry Editor Version 5.00\"";
    // A valid mark and one complete character, W. The encoding is fine here, so the complaint is
    // about the first line instead.
    QTest::newRow("UTF-16BE torn after one character")
        << QByteArray("\xFE\xFF\0W", 4) << 1 << "第一行应为 \"Windows Registry Editor Version 5.00\"";
    QTest::newRow("UTF-16BE odd number of bytes")
        << utf16be(crlf(Export)) + 'x' << 11 << "不是有效的 UTF-16 文本: 字节数为奇数";
}

void TestRegNotation::brokenUtf16IsRefusedWithItsLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, reason);

    try {
        Document::parse(bytes, Section);
        // Reached just when parse() accepts the bytes; without it a parser that refuses nothing
        // would pass the test.
        QFAIL("parsed");
    } catch (const ParseError &error) {
        // The whole reason is compared here. It contains neither file nor line: the error carries
        // the line separately, and the document knows only bytes.
        QCOMPARE(error.reason, reason);
        QCOMPARE(error.line, line);
    }
}

void TestRegNotation::nulInsideATextIsAnErrorOfItsLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    const QByteArray head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n"
                            "\"dataOT\"=\"1\"\n";
    QTest::newRow("in a value's text (UTF-8)")
        << head + QByteArray("\"tmTest\"=\"3\0 0\"\n", 14) << 5 << "字符串中含有 NUL 字符";
    // The length of 14 takes in the NUL and all that follows it; without it the literal would end
    // after tm. Names are checked like texts, but have a message of their own.
    QTest::newRow("in a value's name (UTF-8)")
        << head + QByteArray("\"tm\0Test\"=\"3\"\n", 14) << 5 << "值名称中含有 NUL 字符";
    // In UTF-16 zero bytes are ordinary, as 3 is stored as 33 00. Just a whole unit of zero is a
    // NUL, so the check has to look at characters and not at bytes.
    QTest::newRow("in a value's text (UTF-16LE)")
        << utf16(crlf(QString::fromUtf8(head) + QStringLiteral("\"tmTest\"=\"3") + QChar(0) + QStringLiteral(" 0\"\n")))
        << 5 << "字符串中含有 NUL 字符";
}

void TestRegNotation::nulInsideATextIsAnErrorOfItsLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, reason);

    try {
        const Document doc = Document::parse(bytes, Section);
        // Shows what tmTest was read as, which tells a text cut off at the NUL from one that kept
        // it.
        QFAIL(qPrintable("parsed, tmTest reading " + textOf(doc, "tmTest")));
    } catch (const ParseError &error) {
        QCOMPARE(error.reason, reason);
        QCOMPARE(error.line, line);
    }
}

// Works on bytes in memory, without files, processes or an event loop, so no application object is
// needed.
QTEST_APPLESS_MAIN(TestRegNotation)
#include "tst_regnotation.moc"
