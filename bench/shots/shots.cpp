// Pictures of every window in the states a person sees them in, taken with
// QWidget::grab on the offscreen platform, so that two builds can be compared
// pixel by pixel (the look must not change when the way it is made does).
//
//   shots OUTDIR              writes OUTDIR/<window>.png
//   shots --compare A B DIFF  compares A/*.png with B/*.png, writes the
//                             differing pixels to DIFF and prints a count each
#include "About.h"
#include "decisionForm.h"
#include "mainForm.h"
#include "otForm.h"
#include "application.h"
#include "resultForm.h"
#include "startup.h"
#include "timeForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Set by main before takeShots runs and read by save; a comparison leaves it empty and works from
// its own arguments.
QString outDir;

// Runs a nested event loop for about ms milliseconds, so that queued events, repaints and due
// timers are handled before a picture is taken.
void settle(int ms = 100)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget *window, const QString &name)
{
    if (!window->grab().save(outDir + QLatin1Char('/') + name + QStringLiteral(".png")))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(name));
}

// Grabs whatever modal window is up in `ms` and closes it.
void grabModalLater(int ms, const QString &name)
{
    // Armed before the modal window opens, because a modal exec holds its caller; the dialog's own
    // event loop then delivers this timer. The name is captured by value, since the caller's
    // temporary string is gone by that time.
    QTimer::singleShot(ms, qApp, [name] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            std::fprintf(stderr, "no modal window for %s\n", qPrintable(name));
            return;
        }
        save(modal, name);
        // Rejecting the dialog ends its loop and lets the held caller go on. A modal widget that
        // is not a QDialog is saved but stays open.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
}

void writeOptions(const QString &configHome)
{
    QDir().mkpath(configHome + QStringLiteral("/Halvorn"));
    QFile file(configHome + QStringLiteral("/Halvorn/Moravel.reg"));
    // The write is tried only if the open succeeded, and it returns -1 on failure. QFile's
    // destructor flushes and closes the file, so the text is handed over before the function
    // returns.
    if (!file.open(QIODevice::WriteOnly)
        || file.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n"
                      "\"dataOT\"=\"3\"\n\"speedOT\"=\"1\"\n\"isMaskNotNumKey\"=\"true\"\n\"tmTest\"=\"600\"\n"
                      "\"tmDelay\"=\"100\"\n\"isFirstUse\"=\"false\"\n")
               < 0)
        std::fprintf(stderr, "cannot write the options\n");
}

int takeShots()
{
    QTemporaryDir config;
    // The variable and the options file are in place before the forms are created, so the run uses
    // these fixed options and not the user's own.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    writeOptions(config.path());
    Application::InstallFontSubstitutes();
    CreateForms();

    grabModalLater(300, QStringLiteral("chooser"));
    frmMain->show(); // the chooser opens; closed without a choice
    settle(200);

    frmMain->StartTest();
    // With both timers stopped, no tick of theirs can come between the texts fixed below and the
    // grab.
    frmMain->Timer1.stop();
    frmMain->Timer2.stop();
    settle(20);
    frmMain->UpdateStatus(frmMain->speedKind); // some time has passed: the speed is shown
    auto *clock = frmMain->findChild<QLabel *>(QStringLiteral("stSysTime"));
    // A fixed time, as the real one would differ between two runs; adjustSize fits the label to
    // the new text.
    clock->setText(QStringLiteral("12:34:56"));
    clock->adjustSize();
    frmMain->findChild<QLineEdit *>(QStringLiteral("edtNum1"))->setText(QStringLiteral("123.4"));
    settle();
    save(frmMain, QStringLiteral("main"));
    auto *flag = frmMain->findChild<QLabel *>(QStringLiteral("stFlagError"));
    flag->show();
    settle();
    save(frmMain, QStringLiteral("main-flag"));
    flag->hide();

    frmOtSet->show();
    settle();
    save(frmOtSet, QStringLiteral("options"));
    frmOtSet->hide();

    frmTime->show();
    settle();
    save(frmTime, QStringLiteral("time"));
    frmTime->findChild<QComboBox *>(QStringLiteral("cbxTime"))->setEditText(QStringLiteral("abc"));
    // Armed before the click, which runs its slots at once and would not return while a message
    // box is open.
    grabModalLater(300, QStringLiteral("time-message"));
    frmTime->findChild<QPushButton *>(QStringLiteral("btnConfirm"))->click();
    settle();
    frmTime->hide();

    frmMain->speed = 123;
    frmMain->corrRate = 97;
    frmMain->timeLimit = 600;
    frmResult->ShowResult(1);
    frmResult->show();
    settle();
    save(frmResult, QStringLiteral("result"));
    frmResult->hide();

    AboutBox->show();
    settle();
    save(AboutBox, QStringLiteral("about"));
    AboutBox->hide();

    // The forms go while the temporary options folder still exists; config removes it on return.
    DestroyForms();
    return 0;
}

// Returns 1 if any picture differs and 0 otherwise, which main passes on as the exit status. The
// names come from folder A; one that is missing in B loads as a null image and is reported as 0x0.
int compare(const QString &a, const QString &b, const QString &diffDir)
{
    QDir().mkpath(diffDir);
    int worst = 0;
    for (const QString &name : QDir(a).entryList({QStringLiteral("*.png")})) {
        // Both sides get the same opaque format, so only colours are compared.
        const QImage left = QImage(a + QLatin1Char('/') + name).convertToFormat(QImage::Format_RGB32);
        const QImage right = QImage(b + QLatin1Char('/') + name).convertToFormat(QImage::Format_RGB32);
        if (left.size() != right.size()) {
            std::printf("%-16s sizes differ: %dx%d and %dx%d\n", qPrintable(name), left.width(), left.height(),
                        right.width(), right.height());
            worst = std::max(worst, 1);
            continue;
        }
        QImage diff(left.size(), QImage::Format_RGB32);
        diff.fill(Qt::white);
        int count = 0;
        for (int y = 0; y < left.height(); ++y)
            for (int x = 0; x < left.width(); ++x)
                if (left.pixel(x, y) != right.pixel(x, y)) {
                    ++count;
                    diff.setPixel(x, y, qRgb(255, 0, 0));
                } else {
                    // Equal pixels become a pale, inverted ghost of the picture on which the red
                    // stands out: black (grey 0) gives 255, white (grey 255) gives 255 - 63 = 192.
                    diff.setPixel(x, y,
                                  qRgb(255 - qGray(left.pixel(x, y)) / 4, 255 - qGray(left.pixel(x, y)) / 4,
                                       255 - qGray(left.pixel(x, y)) / 4));
                }
        if (!diff.save(diffDir + QLatin1Char('/') + name))
            std::fprintf(stderr, "cannot save the difference of %s\n", qPrintable(name));
        std::printf("%-16s %dx%d, %d pixels differ\n", qPrintable(name), left.width(), left.height(), count);
        worst = std::max(worst, count ? 1 : 0);
    }
    return worst;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform is not chosen here: it comes from QT_QPA_PLATFORM or Qt's own -platform option,
    // which QApplication takes out before the arguments are counted.
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--compare"))
        return compare(args[2], args[3], args[4]);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: shots OUTDIR | shots --compare A B DIFF\n");
        return 2;
    }
    outDir = args[1];
    QDir().mkpath(outDir);
    return takeShots();
}
