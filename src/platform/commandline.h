#pragma once

// What the command line needs from the platform: where the options live, for
// the help text, and a place for the answers to --help and --version (and
// complaints about the command line) where the program was started. One file
// per platform implements it.

#include <QString>

namespace CommandLine {

// Where the options are kept, one sentence.
QString OptionsLocation();

// Makes what Qt's command-line parser prints reach the console that started
// the program. Where there is no such console the parser answers in a message
// box.
void UseParentConsole();

} // namespace CommandLine
