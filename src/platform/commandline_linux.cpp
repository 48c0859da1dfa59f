#include "commandline.h"
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

QString CommandLine::OptionsLocation()
{
    const QString file = QLatin1String(Settings::FilePath);
    return QStringLiteral("The options are kept in ~/.config/%1 ($XDG_CONFIG_HOME/%1); see moravel(1).").arg(file);
}

// A program started from a terminal writes to it: Qt's parser answers there.
void CommandLine::Process(QCommandLineParser &parser, const QCoreApplication &app)
{
    parser.process(app);
}
