#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <cstring>
#include <iterator>

namespace {

struct ParserText {
    const char *english; // as Qt's parser writes it
    const char *simplified;
    const char *traditional;
};

// Every text of Qt's command-line parser that a person can meet here.
constexpr ParserText parserTexts[] = {
    {"Usage: %1", "用法：%1", "用法：%1"},
    {"[options]", "[选项]", "[選項]"},
    {"Options:", "选项：", "選項："},
    {"Arguments:", "参数：", "參數："},
    {"Displays help on commandline options.", "显示命令行选项的说明。", "顯示命令列選項的說明。"},
    {"Displays help including Qt specific options.", "显示命令行选项的说明，包括 Qt 的选项。",
     "顯示命令列選項的說明，包括 Qt 的選項。"},
    {"Displays version information.", "显示版本。", "顯示版本。"},
    {"Unknown option '%1'.", "未知的选项“%1”。", "未知的選項「%1」。"},
    {"Unknown options: %1.", "未知的选项：%1。", "未知的選項：%1。"},
    {"Missing value after '%1'.", "“%1”后面缺少值。", "「%1」後面缺少值。"},
    {"Unexpected value after '%1'.", "“%1”不带值。", "「%1」不帶值。"},
};

// Qt's parser in Chinese: its texts go through the application's
// translators, and Qt's own translations do not carry them all.
class ParserTranslator : public QTranslator
{
public:
    ParserTranslator(CommandLine::Language language, QObject *parent) : QTranslator(parent), language(language) {}

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (context == nullptr || sourceText == nullptr || std::strcmp(context, "QCommandLineParser") != 0)
            return QString();
        for (const ParserText &text : parserTexts) {
            if (std::strcmp(sourceText, text.english) == 0)
                return QString::fromUtf8(language == CommandLine::Language::Traditional ? text.traditional
                                                                                           : text.simplified);
        }
        return QString();
    }

private:
    CommandLine::Language language;
};

QString describe(CommandLine::Language language)
{
    switch (language) {
    case CommandLine::Language::English:
        return QStringLiteral("Touch typing drills for the numeric keypad.");
    case CommandLine::Language::Simplified:
        return QStringLiteral("数字小键盘的盲打练习。");
    case CommandLine::Language::Traditional:
        return QStringLiteral("數字小鍵盤的盲打練習。");
    }
    return QString();
}

} // namespace

CommandLine::Language CommandLine::LanguageOf(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::English:
    case QLocale::C:
        return Language::English;
    case QLocale::Chinese:
        if (locale.script() == QLocale::TraditionalChineseScript)
            return Language::Traditional;
        return Language::Simplified;
    default:
        return Language::Simplified;
    }
}

void CommandLine::Describe(QCommandLineParser &parser)
{
    const Language language = LanguageOf(QLocale::system());
    if (language != Language::English && QCoreApplication::instance() != nullptr)
        QCoreApplication::installTranslator(new ParserTranslator(language, QCoreApplication::instance()));
    parser.setApplicationDescription(describe(language) + QStringLiteral("\n\n") + OptionsLocation(language));
    parser.addHelpOption();
    parser.addVersionOption();
}
