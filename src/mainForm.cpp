/*
 * Runs a timed number-typing drill in which five entry boxes are checked against five target
 * numbers. The first showing opens the chooser, and the mode it leaves starts an exercise or a
 * test; both load the settings, restart the clock, clear the counts and draw a new row. Key
 * presses pass through eventFilter to CheckEntry, which keeps the counts, while Timer1 refreshes
 * the figures and opens the result when time is up. CreateForms must run first, since the handlers
 * use the shared window pointers unchecked.
 */
#include "mainForm.h"

#include "About.h"
#include "Korlib.h"
#include "decisionForm.h"
#include "figures.h"
#include "generator.h"
#include "otForm.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "resultForm.h"
#include "timeForm.h"
#include "ui_mainForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>

// These pointers are valid between CreateForms and DestroyForms and null outside that span.
TfrmMain *frmMain = nullptr;
TfrmDecision *frmDecision = nullptr;
TfrmOtSet *frmOtSet = nullptr;
TfrmResult *frmResult = nullptr;
TfrmTime *frmTime = nullptr;
TAboutBox *AboutBox = nullptr;

namespace {

// Return and keypad Enter both confirm an entry.
constexpr std::uint16_t VK_RETURN = 13;

// Reduces a Qt key to 16 bits. CheckEntry only asks whether the result is VK_RETURN, so the other
// values just mean "some other key".
std::uint16_t virtualKey(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return VK_RETURN;
    const auto code = static_cast<std::uint16_t>(event->key());
    // Cutting a key code to its low 16 bits could leave 13 by chance, as 0x0100000D would; 0 keeps
    // such a key from confirming an entry.
    return code == VK_RETURN ? 0 : code;
}

// Serves both the targets and the keypad's decimal key, so that what is typed can match what is
// shown.
QString decimalSeparator()
{
    const QString separator = QLocale::system().decimalPoint();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

// Only the Tab and Shift+Tab that the window takes to move the focus; with
// Ctrl or Alt held, Tab is an ordinary key.
bool movesFocus(const QKeyEvent *event)
{
    // Qt reports Shift+Tab as Key_Backtab, hence the two codes.
    return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The keypad's decimal key: "." or "," as the layout has it.
bool isKeypadDecimal(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma)
           && (event->modifiers() & Qt::KeypadModifier)
           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TfrmMain>())
{
    ui->setupUi(this);
    setFont(Application::FormFont());
    // This replaces the whole set of flags; the maximize button is left out.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    move(272, 217);
    createTimers();
    connectButtons();
    watchEntryBoxes();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::createTimers()
{
    // Precise timers: the coarse kind fires up to 5 % early, which would end
    // drills a tick too soon.
    Timer1.setInterval(1000);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, [this] { Application::Guard([this] { Timer1Timer(); }); });

    Timer2.setInterval(100);
    Timer2.setTimerType(Qt::PreciseTimer);
    connect(&Timer2, &QTimer::timeout, this, [this] { Application::Guard([this] { Timer2Timer(); }); });
    // The clock runs from the start, while Timer1 waits for a drill.
    Timer2.start();
}

void TfrmMain::connectButtons()
{
    const auto handle = [this](QPushButton *button, void (TfrmMain::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Application::Guard([this, handler] { (this->*handler)(); }); });
    };
    handle(ui->bbtnExercise, &TfrmMain::bbtnExerciseClick);
    handle(ui->bbtnTest, &TfrmMain::bbtnTestClick);
    handle(ui->bbtnOT, &TfrmMain::bbtnOTClick);
    handle(ui->bbtnAbout, &TfrmMain::bbtnAboutClick);
    handle(ui->bbtnExit, &TfrmMain::bbtnExitClick);
}

// The entry boxes report each key before the box acts on it, so the check
// sees the text as it was; the key then goes on to the box unchanged.
void TfrmMain::watchEntryBoxes()
{
    for (QLineEdit *box : {ui->edtNum1, ui->edtNum2, ui->edtNum3, ui->edtNum4, ui->edtNum5})
        box->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    // Leaves before the check, so moving the focus never counts as a keystroke.
    if (movesFocus(keyEvent))
        return false;
    std::uint16_t key = virtualKey(keyEvent);
    Application::Guard([&] {
        if (watched == ui->edtNum1)
            edtNum1KeyDown(key);
        else if (watched == ui->edtNum2)
            edtNum2KeyDown(key);
        else if (watched == ui->edtNum3)
            edtNum3KeyDown(key);
        else if (watched == ui->edtNum4)
            edtNum4KeyDown(key);
        else if (watched == ui->edtNum5)
            edtNum5KeyDown(key);
    });
    if (!isKeypadDecimal(keyEvent))
        return false;
    // The keypad's decimal key types the separator that the targets show,
    // whatever the keyboard layout puts on it.
    if (auto *box = qobject_cast<QLineEdit *>(watched))
        box->insert(decimalSeparator());
    // The separator is already in the box; passing the key on as well would let the box type its
    // own character too.
    return true;
}

// ---- Start-up ---------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_activated is set once and never cleared here, so a later showing, such as after a restore,
    // opens no chooser and starts no drill.
    if (m_activated)
        return;
    Application::Guard([this] { FormShow(); });
    // The first activation follows once the window is on screen; hanging it on
    // window-manager activation events would make it fire never or twice.
    QTimer::singleShot(0, this, [this] {
        // Choosing exit in the chooser also leads here, and must not start a drill.
        if (m_activated || Application::Terminated())
            return;
        m_activated = true;
        activateWindow();
        Application::Guard([this] { FormActivate(); });
    });
}

void TfrmMain::FormShow()
{
    // Blocks until the chooser closes, so mode is settled before the activation step is queued.
    frmDecision->exec();
}

void TfrmMain::FormActivate()
{
    ui->stFlagError->hide();
    RunChosenMode();
    UpdateStatus(speedKind);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program at once, whatever is open.
    event->accept();
    Application::Terminate();
}

void TfrmMain::RunChosenMode()
{
    // The values are those ApplyChoice writes; with any other mode no drill starts until a button
    // is pressed.
    if (mode == 1)
        StartExercise();
    else if (mode == 2)
        StartTest();
}

// ---- Command buttons --------------------------------------------------------

void TfrmMain::bbtnExerciseClick()
{
    StartExercise();
}

void TfrmMain::bbtnTestClick()
{
    StartTest();
}

void TfrmMain::bbtnOTClick()
{
    frmOtSet->exec();
}

void TfrmMain::bbtnAboutClick()
{
    AboutBox->exec();
}

void TfrmMain::bbtnExitClick()
{
    // Goes through closeEvent, so the button and the window's own close control end the program
    // the same way.
    close();
}

// ---- Drill state and timing -------------------------------------------------

void TfrmMain::enableTimer1()
{
    // Enabling a running timer must keep its rhythm, as start() would restart it.
    if (!Timer1.isActive())
        Timer1.start();
}

void TfrmMain::StartTest()
{
    LoadSettings();
    startTick = timeGetTime();
    {
        TReg reg = OpenSettings();
        // Takes the place of the limit LoadSettings set; text that is not a number gives 600.
        timeLimit = static_cast<std::uint32_t>(StrToIntDef(reg.ReadValue(QStringLiteral("tmTest"), 0), 600));
    }
    enableTimer1();
    ClearBoxes();
    NewRow();
    ui->edtNum1->setFocus();
    UpdateStatus(speedKind);
}

void TfrmMain::StartExercise()
{
    LoadSettings();
    frmTime->exec();
    // The clock starts only after the time dialog has closed, so the time spent in it is not
    // charged to the drill.
    startTick = timeGetTime();
    // The dialog's choice overrides the test limit that LoadSettings put here.
    timeLimit = frmTime->seconds;
    enableTimer1();
    ClearBoxes();
    NewRow();
    ui->edtNum1->setFocus();
    UpdateStatus(speedKind);
}

bool TfrmMain::IsTimeUp()
{
    // The difference is taken modulo 2^32, so it survives a wrap of the tick counter: a start at
    // 4294967000 and a current tick of 704 give 1000 ms.
    usedMs = ElapsedMs(timeGetTime(), startTick);
    // Only whole seconds count: with a limit of 600, 599999 ms is not yet up and 600000 ms is.
    return TimeIsUp(usedMs, timeLimit);
}

void TfrmMain::Timer1Timer()
{
    UpdateStatus(speedKind);
    if (!IsTimeUp())
        return;
    // Stopped before the result opens, because the timer would go on firing in the dialog's modal
    // loop and open the result again.
    Timer1.stop();
    frmResult->ShowResult(speedKind);
    frmResult->exec();
}

void TfrmMain::Timer2Timer()
{
    setStatusText(ui->stSysTime, TimeToStr(QTime::currentTime()));
}

// ---- Target numbers ---------------------------------------------------------

QString TfrmMain::MakeNumber(int kind)
{
    // A drawn 37.5 becomes "37.5", or "37,5" where the system locale uses a comma.
    return NumberText(DrawNumber(kind), decimalSeparator());
}

void TfrmMain::NewRow()
{
    for (QLineEdit *target : {ui->edtRONum1, ui->edtRONum2, ui->edtRONum3, ui->edtRONum4, ui->edtRONum5})
        target->setText(MakeNumber(dataKind));
}

void TfrmMain::ClearBoxes()
{
    // The three counts start together from zero, since the speed and the correct rate are worked
    // out from them.
    hitCount = 0;
    errCount = 0;
    wordCount = 0;
    for (QLineEdit *entry : {ui->edtNum1, ui->edtNum2, ui->edtNum3, ui->edtNum4, ui->edtNum5})
        entry->setText(QString());
}

// ---- Entry checking ---------------------------------------------------------

void TfrmMain::edtNum1KeyDown(std::uint16_t &key)
{
    CheckEntry(ui->edtRONum1, ui->edtNum1, 1, key);
}

void TfrmMain::edtNum2KeyDown(std::uint16_t &key)
{
    CheckEntry(ui->edtRONum2, ui->edtNum2, 2, key);
}

void TfrmMain::edtNum3KeyDown(std::uint16_t &key)
{
    CheckEntry(ui->edtRONum3, ui->edtNum3, 3, key);
}

void TfrmMain::edtNum4KeyDown(std::uint16_t &key)
{
    CheckEntry(ui->edtRONum4, ui->edtNum4, 4, key);
}

void TfrmMain::edtNum5KeyDown(std::uint16_t &key)
{
    CheckEntry(ui->edtRONum5, ui->edtNum5, 5, key);
}

void TfrmMain::CheckEntry(QLineEdit *target, QLineEdit *entry, int box, std::uint16_t key)
{
    // The key has not reached the box yet, so the first character of an entry is not counted and
    // Enter in an empty box does nothing.
    if (entry->text().isEmpty())
        return;

    // Kind 1 counts keys, Backspace included; kind 2 counts confirmed entries. Typing 37.5 and
    // Enter adds 4 to hitCount under kind 1, as the 3 meets an empty box, and 1 under kind 2. Both
    // add 1 to wordCount.
    if (speedKind == 1) {
        hitCount += 1;
        if (key == VK_RETURN)
            wordCount += 1;
    } else if (speedKind == 2 && key == VK_RETURN) {
        hitCount += 1;
        wordCount += 1;
    }
    if (key != VK_RETURN)
        return;

    // The texts are compared, not the values: "7.50" is wrong for a target of "7.5".
    if (target->text() != entry->text()) {
        errCount += 1;
        ui->stFlagError->show();
        // The wrong entry and its target stay in place for the delay, as they are cleared only
        // afterwards.
        Delay(errDelay);
        ui->stFlagError->hide();
    }

    // Right or wrong, the entry is finished; a wrong one is not asked again.
    entry->setText(QString());
    target->setText(QString());
    QLineEdit *const next[] = {ui->edtNum2, ui->edtNum3, ui->edtNum4, ui->edtNum5, ui->edtNum1};
    // box counts from 1: box 2 picks next[1], which is edtNum3, and box 5 wraps round to edtNum1.
    next[box - 1]->setFocus();
    if (box == 5)
        NewRow();
    UpdateStatus(speedKind);
}

// ---- Live statistics --------------------------------------------------------

void TfrmMain::setStatusText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return; // the clock rewrites its text ten times a second
    label->setText(text);
    label->adjustSize(); // the status texts size themselves to their text
}

// The parameter hides the field of the same name, so the body follows the kind passed in.
void TfrmMain::UpdateStatus(int speedKind)
{
    usedMs = ElapsedMs(timeGetTime(), startTick);
    setStatusText(ui->stTime, QStringLiteral("剩余时间:%1 秒").arg(RemainingSeconds(usedMs, timeLimit)));

    if (speedKind == 1 || speedKind == 2) {
        // SpeedPerMinute must not be given 0 ms; right at the start of a drill the earlier speed
        // text stays.
        if (usedMs > 0) {
            // hitCount serves both kinds, as CheckEntry raises it per key or per confirmed entry:
            // 90 in 45000 ms shows 120.
            speed = SpeedPerMinute(hitCount, usedMs);
            const QString label = speedKind == 1 ? QStringLiteral("击键速度:") : QStringLiteral("单词速度:");
            setStatusText(ui->stSpeed, label + QString::number(speed) + QStringLiteral("/分"));
        }
        if (speedKind == 1)
            setStatusText(ui->stWordNum, QStringLiteral("击键数:") + QString::number(hitCount, 'f', 0));
        else
            setStatusText(ui->stWordNum, QStringLiteral("单词数:") + QString::number(wordCount, 'f', 0));
    }

    // Ten confirmed entries with three wrong give 70.
    corrRate = CorrectRate(wordCount, errCount);
    setStatusText(ui->stCorrRate, QStringLiteral("正确率:") + QString::number(corrRate) + QStringLiteral("%"));
}

// ---- Settings ---------------------------------------------------------------

void TfrmMain::LoadSettings()
{
    TReg reg = OpenSettings();
    // No stored isFirstUse means no settings yet; the defaults go straight into the fields, so
    // nothing has to be read back.
    if (reg.ReadValue(QStringLiteral("isFirstUse"), 0).isEmpty()) {
        WriteDefaultSettings();
        return;
    }

    const int data = StrToInt(reg.ReadValue(QStringLiteral("dataOT"), 0));
    // A value outside the range leaves both the settings window and the current kind as they were.
    if (data >= 1 && data <= 5) {
        frmOtSet->SelectDataKind(data);
        dataKind = data;
    }

    const int speedOption = StrToInt(reg.ReadValue(QStringLiteral("speedOT"), 0));
    if (speedOption == 1 || speedOption == 2) {
        frmOtSet->SelectSpeedKind(speedOption);
        speedKind = speedOption;
    }

    const QString testTime = reg.ReadValue(QStringLiteral("tmTest"), 0);
    // The settings window gets the text as stored; the number is taken from the same text.
    frmOtSet->SetTimeTestText(testTime);
    timeLimit = static_cast<std::uint32_t>(StrToInt(testTime));

    const QString delayTime = reg.ReadValue(QStringLiteral("tmDelay"), 0);
    frmOtSet->SetTimeDelayText(delayTime);
    errDelay = static_cast<std::uint32_t>(StrToInt(delayTime));
}

void TfrmMain::WriteDefaultSettings()
{
    errDelay = 200;
    timeLimit = 600;
    dataKind = 1;
    speedKind = 1;

    TReg reg = OpenSettings();
    reg.WriteValue(QStringLiteral("dataOT"), QStringLiteral("1"));
    reg.WriteValue(QStringLiteral("speedOT"), QStringLiteral("1"));
    reg.WriteValue(QStringLiteral("isMaskNotNumKey"), QStringLiteral("true"));
    reg.WriteValue(QStringLiteral("tmTest"), QStringLiteral("600"));
    reg.WriteValue(QStringLiteral("tmDelay"), QStringLiteral("100"));
    // Written last, so that if an earlier write fails by throwing, the next load still finds no
    // mark and writes the defaults again.
    reg.WriteValue(QStringLiteral("isFirstUse"), QStringLiteral("false"));
}

// ---- The six windows --------------------------------------------------------

void CreateForms()
{
    // Comes first because the other windows take it as their parent.
    frmMain = new TfrmMain;
    frmDecision = new TfrmDecision(frmMain);
    frmOtSet = new TfrmOtSet(frmMain);
    frmResult = new TfrmResult(frmMain);
    frmTime = new TfrmTime(frmMain);
    AboutBox = new TAboutBox(frmMain);
}

void DestroyForms()
{
    delete frmMain; // owns the other five
    // Deleting the parent has destroyed the children too, so the pointers are cleared rather than
    // left dangling; a second call then deletes null, which does nothing.
    frmMain = nullptr;
    frmDecision = nullptr;
    frmOtSet = nullptr;
    frmResult = nullptr;
    frmTime = nullptr;
    AboutBox = nullptr;
}
