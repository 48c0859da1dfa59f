#pragma once

// Moravel drills touch typing on the numeric keypad. The program is put
// together from these units:
//   mainForm      the main window (this file): start-up flow, drill state and
//                 timing, target rows, entry checking, live statistics and
//                 loading the options;
//   startup       making the windows, the start-up chooser ahead of the main
//                 window, and destroying them at the end;
//   decisionForm  the mode chooser (exercise, test or exit);
//   otForm        the options dialog;  timeForm  the exercise length dialog;
//   resultForm    the result window and rating;  About  the About box;
//                 each window's unit holds its global pointer (frmOtSet, ...);
//   Korlib        the settings key wrapper TReg and the error-flag wait Delay;
//   generator, figures  the widget-free arithmetic behind the targets and
//                 the statistics;
//   platform/     clocks, conversions, key codes, the registry file, links,
//                 the application's error box and the alert role for
//                 assistive technology.

#include "platform/convert.h"
#include "platform/formpointer.h"

#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QLineEdit;
class QLabel;

namespace Ui {
class TfrmMain;
}

// The window's form (forms/mainForm.ui): the title strip and the drill area
// keep their heights along the top edge, the button bar fills the rest, and
// the controls on them keep their designed places. The status texts lie over
// the drill area.
class TfrmMain : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Drill state. Every field is 0 until a drill sets it.
    double hitCount = 0;  // keys (keystroke speed) or entries (word speed)
    double errCount = 0;  // confirmed entries that were wrong
    double wordCount = 0; // confirmed entries
    std::int32_t corrRate = 0;
    std::int32_t speed = 0;
    std::uint32_t startTick = 0;
    std::uint32_t usedMs = 0;
    std::uint32_t timeLimit = 0; // seconds
    std::int32_t mode = 0;       // 1 exercise, 2 test, as last chosen
    std::int32_t speedKind = 0;  // 1 keystrokes, 2 confirmed entries
    std::uint32_t errDelay = 0;  // milliseconds the error flag stays up
    std::int32_t dataKind = 0;   // number format 1 to 5

    QTimer Timer1; // drill timer, 1000 ms, running only while a drill runs
    QTimer Timer2; // wall clock, 100 ms

    void UpdateStatus(int speedKind);
    void ClearBoxes();
    void NewRow();
    QString MakeNumber(int kind);
    bool IsTimeUp();
    void StartTest();
    void StartExercise();
    void RunChosenMode();
    void WriteDefaultSettings();
    void LoadSettings();
    void CheckEntry(QLineEdit *target, QLineEdit *entry, int box, std::uint16_t key);

    // Event handlers, connected in the constructor.
    void Timer1Timer();
    void edtNum1KeyDown(std::uint16_t &key);
    void edtNum2KeyDown(std::uint16_t &key);
    void edtNum3KeyDown(std::uint16_t &key);
    void edtNum4KeyDown(std::uint16_t &key);
    void edtNum5KeyDown(std::uint16_t &key);
    void bbtnExitClick();
    void bbtnOTClick();
    void bbtnExerciseClick();
    void bbtnAboutClick();
    void bbtnTestClick();
    void Timer2Timer();
    void FormActivate();
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLook();
    // One pair of boxes: a target and the entry box beneath it, with the entry
    // box's key-down handler.
    struct BoxPair
    {
        QLineEdit *target;
        QLineEdit *entry;
        void (TfrmMain::*keyDown)(std::uint16_t &key);
    };

    void listBoxPairs();
    void createTimers();
    void connectButtons();
    void watchEntryBoxes();
    void describeForAssistiveTechnology();
    void enableTimer1();
    void beginDrill();
    void checkPair(int box, std::uint16_t key);
    void setStatusText(QLabel *label, const QString &text);

    std::unique_ptr<Ui::TfrmMain> ui;
    std::array<BoxPair, 5> m_pairs{}; // left to right: pair N is m_pairs[N - 1]
    bool m_activated = false;         // the first activation after start-up has run
    // The desktop's locale, read once: the separator the targets show (and
    // the keypad's decimal key types), and the clock's format.
    QLocale m_locale = QLocale::system();
    QString m_decimalSeparator;
    QString m_clockFormat = LongTimeFormat(m_locale);
    qint64 m_clockSecond = -1; // the second the clock shows
};

// The main window, made when code first reaches it (start-up makes it; see
// startup.h) and living until DestroyForms.
extern FormPointer<TfrmMain> frmMain;
