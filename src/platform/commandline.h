#pragma once

// What the command line needs from the platform: where the options live, for
// the help text, and where the answers to --help and --version (and the
// complaint about an unknown option) go. One file per platform implements it.

#include <QString>

class QCommandLineParser;
class QCoreApplication;

namespace CommandLine {

// Where the options are kept, one sentence.
QString OptionsLocation();

// Parses the application's arguments; answers --help and --version, or
// reports an unknown option, where the program was started, and then ends
// the program. Returns when there is nothing to answer.
void Process(QCommandLineParser &parser, const QCoreApplication &app);

} // namespace CommandLine
