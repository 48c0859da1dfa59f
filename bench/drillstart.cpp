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

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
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

double startMs()
{
    QElapsedTimer timer;
    timer.start();
    frmMain->StartTest();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures
{
    double first, later;
    qint64 size;
};

Figures measure(int extraValues, int rounds)
{
    std::vector<double> first, later;
    for (int round = 0; round < rounds; ++round) {
        putOptions(extraValues);
        first.push_back(startMs());
        later.push_back(startMs());
    }
    return {median(first), median(later), QFileInfo(optionsFile()).size()};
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
    std::printf("options file      size      first start after a change   later starts   (median of %d, ms)\n", rounds);
    std::printf("as a first use    %7lld B  %8.1f                     %8.1f\n", plain.size, plain.first, plain.later);
    std::printf("100,000 values    %7lld B  %8.1f                     %8.1f\n", large.size, large.first, large.later);
    std::printf("the large file costs %.1f ms more at the first start after a change (goal: at most 100)\n",
                large.first - plain.first);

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
