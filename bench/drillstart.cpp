// What a large options file costs a drill start: the real main window's
// StartTest (the options loaded, the test's length read, the first row drawn)
// timed offscreen with the options file as a first start leaves it, and with
// the same options among 100,000 other values (about 2 MB), the first start
// after the file was changed and the starts after it; then how soon a file
// beyond the size limit is refused.
//
//   build/moravel_drillstart [rounds]        prints the medians, in ms

#include "Korlib.h"
#include "mainForm.h"
#include "exception.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QString optionsFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Halvorn/Moravel.reg");
}

void putOptions(int extraValues, qint64 padTo = 0)
{
    QByteArray text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\";
    text += QByteArray(Settings::KeyPath) + "]\n";
    for (const Settings::Default &value : Settings::Defaults)
        text += '"' + QByteArray(value.name) + "\"=\"" + QByteArray(value.text) + "\"\n";
    for (int i = 0; i < extraValues; ++i)
        text += "\"extra" + QByteArray::number(i) + "\"=\"" + QByteArray::number(i * 7919) + "\"\n";
    QDir().mkpath(QFileInfo(optionsFile()).absolutePath());
    QFile file(optionsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write the options file");
    file.close();
    if (padTo > 0)
        QFile::resize(optionsFile(), padTo);
    // A file changed a moment ago is read afresh at every step (it may still
    // be changing); a person's edit is older than that by the time they click.
    QThread::msleep(50);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall time, and the processor time the process used: on a busy machine the
// wall time carries everyone else's work too.
struct Timing
{
    double wall, cpu;
};

Timing startMs()
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    frmMain->StartTest();
    return {double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpu};
}

struct Figures
{
    Timing first, later;
    qint64 size;
};

Figures measure(int extraValues, int rounds)
{
    std::vector<double> firstWall, firstCpu, laterWall, laterCpu;
    for (int round = 0; round < rounds; ++round) {
        putOptions(extraValues);
        const Timing first = startMs(), later = startMs();
        firstWall.push_back(first.wall);
        firstCpu.push_back(first.cpu);
        laterWall.push_back(later.wall);
        laterCpu.push_back(later.cpu);
    }
    return {
        {median(firstWall), median(firstCpu)}, {median(laterWall), median(laterCpu)}, QFileInfo(optionsFile()).size()};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    CreateForms();

    putOptions(0);
    frmMain->StartTest(); // warms up fonts and the rest of the first paint's work

    const Figures plain = measure(0, rounds);
    const Figures large = measure(100000, rounds);
    std::printf("median of %d rounds, ms (wall / processor)\n", rounds);
    std::printf("options file              first start after a change   later starts\n");
    for (const auto &[name, figures] : {std::pair{"as a first use", plain}, std::pair{"100,000 values", large}})
        std::printf("%-15s %7lld B   %7.1f / %7.1f            %7.1f / %7.1f\n", name, figures.size, figures.first.wall,
                    figures.first.cpu, figures.later.wall, figures.later.cpu);
    std::printf("the large file costs %.1f ms more wall time (%.1f ms more processor time) at the first start after "
                "a change (goal: at most 100)\n",
                large.first.wall - plain.first.wall, large.first.cpu - plain.first.cpu);

    putOptions(0, 17 * 1024 * 1024);
    std::vector<double> refusals;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        try {
            frmMain->StartTest();
        } catch (const Exception &) {
        }
        refusals.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("a 17 MB file is refused in %.1f ms\n", median(refusals));
    DestroyForms();
    return 0;
}
