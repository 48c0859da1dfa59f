// Helper of the registry tests: another program writing the settings key, at
// the same time as others, under a file-size limit, or killed mid-write.
//
//   regwriter <prefix> <count>    writes "<prefix>-0" .. "<prefix>-<count-1>",
//                                 each the text of its number, one write each
//   regwriter --set <text> <count>
//                                 prints "writing", then writes "v0" ..
//                                 "v<count-1>", each <text>
//   regwriter --write <name> <text>
//                                 one write
//   regwriter --read <name>       prints the value's text, as a drill start reads it
//   regwriter --batch <text> <count>
//                                 prints "writing", then <count> times writes
//                                 the four options of the options dialog, all
//                                 <text>-<round>, in one write each
//   regwriter --hold-lock         takes the key's write lock, prints "locked"
//                                 and waits to be killed
//   regwriter --where <key path>  opens the key without creating it and
//                                 prints why it cannot (naming its file);
//                                 prints "opened" and writes nothing if it can
//
// Exit code 1 and the error's message on stderr when a write fails.

#include "Korlib.h"
#include "exception.h"
#include "registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>

namespace {

int holdLock()
{
    TReg reg = OpenSettings(); // makes the folder
    const QByteArray path = QFile::encodeName(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Halvorn/Moravel.reg.lock");
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 2;
    std::puts("locked");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

int where(const QString &keyPath)
{
    auto registry = platform::createRegistry();
    registry->setRootKey(platform::RootKey::CurrentUser);
    if (registry->openKey(keyPath.toStdString(), false)) {
        std::puts("opened");
        return 0;
    }
    registry->writeString("v", "x"); // throws the open's reason
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args == QStringList{QStringLiteral("--hold-lock")})
            return holdLock();
        if (args.size() == 2 && args[0] == QStringLiteral("--where"))
            return where(args[1]);
        if (args.size() == 3 && args[0] == QStringLiteral("--write")) {
            OpenSettings().WriteValue(args[1], args[2]);
            return 0;
        }
        if (args.size() == 2 && args[0] == QStringLiteral("--read")) {
            std::puts(OpenSettings().ReadValue(args[1], 0).toUtf8().constData());
            return 0;
        }
        if (args.size() == 3 && args[0] == QStringLiteral("--batch")) {
            std::puts("writing");
            std::fflush(stdout);
            for (int i = 0; i < args[2].toInt(); ++i) {
                const QString text = args[1] + u'-' + QString::number(i);
                OpenSettings().WriteValues({{Settings::dataOT, text},
                                            {Settings::speedOT, text},
                                            {Settings::tmTest, text},
                                            {Settings::tmDelay, text}});
            }
            return 0;
        }
        if (args.size() == 3 && args[0] == QStringLiteral("--set")) {
            std::puts("writing");
            std::fflush(stdout);
            for (int i = 0; i < args[2].toInt(); ++i)
                OpenSettings().WriteValue(QString("v%1").arg(i), args[1]);
            return 0;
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
