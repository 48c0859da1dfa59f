#include "commandline.h"

QString CommandLine::OptionsLocation()
{
    return QStringLiteral("The options are kept in ~/.config/Halvorn/Moravel.reg "
                          "($XDG_CONFIG_HOME/Halvorn/Moravel.reg); see moravel(1).");
}

// A program started from a terminal writes to it already.
void CommandLine::UseParentConsole() {}
