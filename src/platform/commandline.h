#pragma once

// What the command line needs from the platform: where the options live, for
// the help text, how a Windows user asks for help, and where the answers to
// --help and --version (and the complaint about an unknown option) go. The
// texts themselves, in the program's language, are shared
// (commandline.cpp); one file per platform implements the rest.

#include <QString>
#include <QStringList>

class QCommandLineParser;
class QCoreApplication;
class QLocale;

namespace CommandLine {

// The language the command line answers in: Chinese, like the program, in
// the script of the locale; English under an English locale or the bare C
// locale of a terminal that could not show Chinese anyway.
enum class Language { English, Simplified, Traditional };
Language LanguageOf(const QLocale &locale);

// Where the options are kept, one sentence.
QString OptionsLocation(Language language);

// The arguments as the parser is to read them: on Windows "/?" asks for the
// help, as it does of Windows' own commands.
QStringList Arguments(const QStringList &arguments);

// Describes the program and its options to the parser and gives the parser's
// own texts (the usage line, its complaints) in the system locale's language,
// from now until the application object ends.
void Describe(QCommandLineParser &parser);

// Parses the application's arguments; answers --help and --version, or
// reports an unknown option, where the program was started, and then ends
// the program. Returns when there is nothing to answer.
void Process(QCommandLineParser &parser, const QCoreApplication &app);

} // namespace CommandLine
