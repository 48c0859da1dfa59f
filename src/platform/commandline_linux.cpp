#include "commandline.h"
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

QString CommandLine::OptionsLocation(Language language)
{
    const QString file = QLatin1String(Settings::FilePath);
    switch (language) {
    case Language::English:
        break;
    case Language::Simplified:
        return QStringLiteral("选项保存在 ~/.config/%1（$XDG_CONFIG_HOME/%1）中；详见 moravel(1)。").arg(file);
    case Language::Traditional:
        return QStringLiteral("選項儲存在 ~/.config/%1（$XDG_CONFIG_HOME/%1）中；詳見 moravel(1)。").arg(file);
    }
    return QStringLiteral("The options are kept in ~/.config/%1 ($XDG_CONFIG_HOME/%1); see moravel(1).").arg(file);
}

// A path may well be "/?" here; only the options with dashes ask for help.
QStringList CommandLine::Arguments(const QStringList &arguments)
{
    return arguments;
}

// A program started from a terminal writes to it: Qt's parser answers there.
void CommandLine::Process(QCommandLineParser &parser, const QCoreApplication &app)
{
    Q_UNUSED(app);
    parser.process(Arguments(QCoreApplication::arguments()));
}
