// What a home on a slow network costs the window: the real main window's
// StartTest, and the save that the options dialog's "确定" makes, each timed
// offscreen in the options folder that XDG_CONFIG_HOME names (bench/slowhome.py
// puts it on a FUSE mount whose every operation is delayed). The window's
// thread does this work, so each figure is how long the window stands still.
//
//   moravel_slowhome [rounds]
//
// Prints for every step of every round "step NAME BEGIN END" (CLOCK_MONOTONIC
// seconds), so that the mount's log can be cut into steps. Before and after
// each step it also looks for "/moravel-step/NAME" and "/moravel-step/end",
// a mark that a trace of the program's calls (strace) shows.
//
// The steps of a round: the first use (no options file), the first start
// after another program changed the file, a later start and the one after
// it, the save, and the start that follows the save once the chooser was
// answered.

#include "Korlib.h"
#include "exception.h"
#include "mainForm.h"
#include "settings.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#include <unistd.h>

namespace {

double monotonicS()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void mark(const char *name)
{
    (void)::access((QByteArray("/moravel-step/") + name).constData(), F_OK);
}

void step(const char *name, const std::function<void()> &work)
{
    mark(name);
    const double begin = monotonicS();
    try {
        work();
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        std::exit(1);
    }
    const double end = monotonicS();
    mark("end");
    std::printf("step %s %.6f %.6f\n", name, begin, end);
    std::fflush(stdout);
}

QString optionsFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvorn/Moravel.reg");
}

// Another program's change: a new file renamed over the old one, as its save does.
void changeElsewhere(const QString &delay)
{
    QByteArray text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\";
    text += QByteArray(Settings::KeyPath) + "]\n";
    for (const Settings::Default &value : Settings::Defaults)
        text += '"' + QByteArray(value.name) + "\"=\""
                + (QByteArray(value.name) == "tmDelay" ? delay.toUtf8() : QByteArray(value.text)) + "\"\n";
    QFile file(optionsFile() + ".other");
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
        qFatal("cannot write the options file");
    file.close();
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(optionsFile()).constData()) != 0)
        qFatal("cannot replace the options file");
}

// A person takes longer than this to click; a file changed more recently is
// read afresh at every step, as it may still be changing.
void personsPause()
{
    QThread::msleep(50);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
        std::fprintf(stderr, "XDG_CONFIG_HOME must name the folder to measure\n");
        return 2;
    }
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    CreateForms();

    for (int round = 0; round < rounds; ++round) {
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvorn")).removeRecursively();
        step("first-use", [] { frmMain->StartTest(); });
        personsPause();
        changeElsewhere(QStringLiteral("150"));
        personsPause();
        step("start-after-a-change", [] { frmMain->StartTest(); });
        // A drill lasts longer than the two seconds within which a change
        // leaves the same stamps on file systems that keep whole seconds
        // (sshfs): only then may a kept parse serve the next start.
        QThread::msleep(2100);
        step("later-start", [] { frmMain->StartTest(); });
        personsPause();
        // Where stamps keep whole seconds, the start after a change could not
        // keep its parse (the file was too new); the one after it did.
        step("start-after-that", [] { frmMain->StartTest(); });
        personsPause();
        // What "确定" writes: the four options in one write.
        step("save", [] {
            TReg reg = OpenSettings();
            reg.WriteValues({{Settings::dataOT, "2"},
                             {Settings::speedOT, "1"},
                             {Settings::tmTest, "600"},
                             {Settings::tmDelay, "100"}});
        });
        personsPause();
        step("start-after-the-save", [] { frmMain->StartTest(); });
    }
    DestroyForms();
    return 0;
}
