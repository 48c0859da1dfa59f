#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

QString CommandLine::OptionsLocation()
{
    return QStringLiteral("The options are kept in ~/.config/Halvorn/Moravel.reg "
                          "($XDG_CONFIG_HOME/Halvorn/Moravel.reg); see moravel(1).");
}

// A program started from a terminal writes to it: Qt's parser answers there.
void CommandLine::Process(QCommandLineParser &parser, const QCoreApplication &app)
{
    parser.process(app);
}
