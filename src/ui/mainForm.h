#pragma once

// The main window: the start-up flow, drill state and timing, target rows,
// entry checking, live statistics and loading the options; the status texts'
// words and how they fit their rows are statustexts' and statusfit's. The
// README's Layout maps every unit of the program.

#include "convert.h"
#include "formpointer.h"
#include "statusfit.h"

#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QLineEdit;
class QLabel;
class NumLockHint;
class TReg;

namespace Ui {
class TfrmMain;
}

// The window's form (forms/mainForm.ui): the title strip and the drill area
// keep their heights along the top edge, the button bar fills the rest, and
// the controls on them keep their designed places. The status texts lie over
// the drill area. A window made lower than designed (a small screen at a
// large scale) gives up the bar's room below the buttons, then the drill
// area's empty foot below the lower status row, and no more: the buttons
// move up with the bar and every control stays whole.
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
    // Whether it wrote them: not when isFirstUse turned up meanwhile.
    bool WriteDefaultSettings();
    void LoadSettings();
    // The same, through a key that the caller holds open (and reads again).
    void LoadSettings(TReg &reg);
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
    void chooseClockFormat();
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
    void typeWithoutInputMethod();
    void describeForAssistiveTechnology();
    void describeEntry(const BoxPair &pair);
    QString entryDescription(const BoxPair &pair) const;
    void enableTimer1();
    void beginDrill();
    void checkPair(int box, std::uint16_t key);
    // A check's steps from hiding the flag on: emptying its pair, moving on,
    // a new row after pair 5, the status texts.
    void finishCheck(QLineEdit *target, QLineEdit *entry, int box, bool flagged);
    void setStatusText(QLabel *label, const QString &text);

    std::unique_ptr<Ui::TfrmMain> ui;
    NumLockHint *m_numLockHint = nullptr; // says so once a drill when NumLock is off
    std::array<BoxPair, 5> m_pairs{};     // left to right: pair N is m_pairs[N - 1]
    bool m_activated = false;             // the first activation after start-up has run
    // The desktop's locale (the default one, which tests may set), read
    // once: the separator the targets show (and the keypad's decimal key
    // types), and the clock's format.
    QLocale m_locale;
    QString m_decimalSeparator;
    StatusFit::ClockForm m_clockForm;
    qint64 m_clockSecond = -1; // the second the clock shows
    QString m_lastCheckNews;   // what entry boxes tell a screen reader first: a flag, a new row

    // A wrong entry checked while the error flag's wait runs, waiting for its end.
    struct WaitingCheck
    {
        QLineEdit *target;
        QLineEdit *entry;
        int box;
    };
    std::vector<WaitingCheck> m_waitingChecks; // in the order they were made
};

// The main window, made when code first reaches it (start-up makes it; see
// startup.h) and living until DestroyForms.
extern FormPointer<TfrmMain> frmMain;
