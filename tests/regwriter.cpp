// Helper of tst_registry: another program writing the settings key at the same
// time as others.
//
//   regwriter <prefix> <count>   writes "<prefix>-0" .. "<prefix>-<count-1>",
//                                each the text of its number, one write each
//   regwriter --hold-lock        takes the key's write lock, prints "locked"
//                                and waits to be killed

#include "Korlib.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args == QStringList{QStringLiteral("--hold-lock")}) {
            TReg reg = OpenSettings(); // makes the folder
            QLockFile lock(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvorn/Moravel.reg.lock"));
            if (!lock.lock())
                return 2;
            std::puts("locked");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
        if (args.size() != 2)
            return 2;
        const int count = args[1].toInt();
        for (int i = 0; i < count; ++i) {
            TReg reg = OpenSettings();
            reg.WriteValue(args[0] + u'-' + QString::number(i), QString::number(i));
        }
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
