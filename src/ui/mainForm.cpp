#include "mainForm.h"

#include "About.h"
#include "Korlib.h"
#include "accessibility.h"
#include "application.h"
#include "clock.h"
#include "convert.h"
#include "decisionForm.h"
#include "figures.h"
#include "form.h"
#include "generator.h"
#include "keys.h"
#include "look.h"
#include "numlockhint.h"
#include "otForm.h"
#include "placement.h"
#include "resultForm.h"
#include "startup.h"
#include "statusfit.h"
#include "statustexts.h"
#include "timeForm.h"
#include "ui_mainForm.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>

#include <vector>

namespace {

QString decimalSeparatorOf(const QLocale &locale)
{
    const QString separator = locale.decimalPoint();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

// Only the Tab and Shift+Tab that the window takes to move the focus; with
// Ctrl or Alt held, Tab is an ordinary key.
bool movesFocus(const QKeyEvent *event)
{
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

FormPointer<TfrmMain> frmMain([] { return new TfrmMain; });

TfrmMain::TfrmMain(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmMain>()), m_decimalSeparator(decimalSeparatorOf(m_locale))
{
    ui->setupUi(this);
    setLook();
    chooseClockFormat();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    Placement::PlaceAsDesigned(this, QPoint(272, 217));
    Placement::KeepOnScreen(this);
    listBoxPairs();
    createTimers();
    connectButtons();
    watchEntryBoxes();
    typeWithoutInputMethod();
    describeForAssistiveTechnology();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::setLook()
{
    setFont(Application::FormFont());
    Look::Fill(ui->Panel3, palette().color(QPalette::Button));
    Look::Fill(ui->titleName, Look::TitleStrip);
    ui->titleName->setFont(Look::Face(Look::Clerical, 37, true));
    Look::Fill(ui->Panel1, Look::DrillArea);
    Look::Fill(ui->Panel2, Look::TitleStrip);
    for (QLabel *status : {ui->stTime, ui->stSpeed, ui->stCorrRate, ui->stWordNum, ui->stSysTime}) {
        Look::Fill(status, Look::DrillArea);
        status->setFont(Look::Face(Look::Clerical, StatusFit::DesignedPixels));
    }
    Look::Fill(ui->stFlagError, Look::DrillArea);
    Look::Mark(ui->stFlagError, Qt::red);
    ui->stFlagError->setFont(Look::Face(Look::Clerical, 37));
    for (QLineEdit *box : ui->Panel1->findChildren<QLineEdit *>()) {
        box->setFont(Look::Face(Look::SansSerif, 16, true));
        // In the system's base, the same as the window's in high contrast,
        // a box shows only by its edge.
        if (Look::UsesSystemColours())
            box->setFrame(true);
    }
    if (Look::UsesSystemColours())
        return; // the boxes in the system's base and text
    // Every box of the drill in one look: the desktop's base and text where
    // target 1's fixed black reads on that base (the designed look, on a
    // light desktop), else black on white, as designed, for all of them.
    const QColor boxBase = Look::ReadableOn(Qt::black, palette().color(QPalette::Base));
    for (QLineEdit *box : ui->Panel1->findChildren<QLineEdit *>()) {
        QPalette colours = box->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            colours.setColor(group, QPalette::Base, boxBase);
            colours.setColor(group, QPalette::Text, Look::ReadableOn(boxBase, colours.color(group, QPalette::Text)));
        }
        box->setPalette(colours);
    }
    Look::Ink(ui->edtRONum1, Qt::black);
}

// The clock shows the locale's long time where it fits between its place and
// the window's right edge, else a shorter form of the same time.
void TfrmMain::chooseClockFormat()
{
    const int left = ui->stSysTime->mapTo(this, QPoint(0, 0)).x();
    m_clockForm = StatusFit::FittingClockForm(m_locale, ui->stSysTime, width() - left);
}

// The only place that names the boxes of the five pairs.
void TfrmMain::listBoxPairs()
{
    m_pairs = {{
        {ui->edtRONum1, ui->edtNum1, &TfrmMain::edtNum1KeyDown},
        {ui->edtRONum2, ui->edtNum2, &TfrmMain::edtNum2KeyDown},
        {ui->edtRONum3, ui->edtNum3, &TfrmMain::edtNum3KeyDown},
        {ui->edtRONum4, ui->edtNum4, &TfrmMain::edtNum4KeyDown},
        {ui->edtRONum5, ui->edtNum5, &TfrmMain::edtNum5KeyDown},
    }};
}

void TfrmMain::createTimers()
{
    // Precise timers: the coarse kind fires up to 5 % early, which would end
    // drills a tick too soon.
    Timer1.setInterval(1000);
    Timer1.setTimerType(Qt::PreciseTimer);
    Application::ConnectGuarded(&Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    Timer2.setInterval(100);
    Timer2.setTimerType(Qt::PreciseTimer);
    Application::ConnectGuarded(&Timer2, &QTimer::timeout, this, &TfrmMain::Timer2Timer);
    Timer2.start();
}

void TfrmMain::connectButtons()
{
    const auto handle = [this](QPushButton *button, void (TfrmMain::*handler)()) {
        Application::ConnectGuarded(button, &QPushButton::clicked, this, handler);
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
    m_numLockHint = new NumLockHint(this);
    for (const BoxPair &pair : m_pairs) {
        pair.entry->installEventFilter(this);
        m_numLockHint->watch(pair.entry);
    }
}

// A screen reader takes the window for a window (a plain widget would be a
// filler, and its panels frames, which a reader takes for inactive windows
// and then follows no focus in it), speaks the error flag when it shows, and
// says what to type in an entry box when it gets the focus.
void TfrmMain::describeForAssistiveTechnology()
{
    Accessibility::SetRole(this, QAccessible::Window);
    for (QWidget *panel : {ui->Panel1, ui->Panel2, ui->Panel3})
        Accessibility::SetRole(panel, QAccessible::Pane);
    Accessibility::MakeAlert(ui->stFlagError);
    // The first activation hides the flag; down already when the window maps,
    // it is neither seen nor announced at start.
    ui->stFlagError->hide();
    for (const BoxPair &pair : m_pairs)
        describeEntry(pair);
    // The boxes have no frame that could show the focus.
    Accessibility::ShowFocusFromTheStart();
    for (const BoxPair &pair : m_pairs) {
        Accessibility::RingWhenFocused(pair.target);
        Accessibility::RingWhenFocused(pair.entry);
    }
}

// What a screen reader says after an entry box's name when the box gets the
// focus, and on request ("where am I"): what came of the last check, the
// target's number and the figures shown.
void TfrmMain::describeEntry(const BoxPair &pair)
{
    pair.entry->setAccessibleDescription(entryDescription(pair));
}

QString TfrmMain::entryDescription(const BoxPair &pair) const
{
    const QString number = pair.target->text();
    QString description = m_lastCheckNews;
    description += number.isEmpty() ? QStringLiteral("目标已空") : QStringLiteral("目标 %1").arg(number);
    for (const QLabel *figure : {ui->stTime, ui->stSpeed, ui->stCorrRate, ui->stWordNum})
        if (!figure->text().isEmpty())
            description += QStringLiteral("，") + figure->text();
    return description;
}

// Digits typed on the keypad arrive as digits, whatever input method the
// desktop runs.
void TfrmMain::typeWithoutInputMethod()
{
    for (const BoxPair &pair : m_pairs) {
        TurnInputMethodOff(pair.target);
        TurnInputMethodOff(pair.entry);
    }
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (const BoxPair &pair : m_pairs)
            if (watched == pair.entry)
                describeEntry(pair);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (movesFocus(keyEvent))
        return false;
    std::uint16_t key = Keys::VirtualKey(keyEvent->key());
    Application::Guard([&] {
        for (const BoxPair &pair : m_pairs)
            if (watched == pair.entry)
                (this->*pair.keyDown)(key);
    });
    if (!isKeypadDecimal(keyEvent))
        return false;
    // The keypad's decimal key types the separator that the targets show,
    // whatever the keyboard layout puts on it.
    if (auto *box = qobject_cast<QLineEdit *>(watched))
        box->insert(m_decimalSeparator);
    return true;
}

// ---- Start-up ---------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_activated)
        return;
    Application::Guard([this] { FormShow(); });
    // The first activation follows once the window is on screen; hanging it on
    // window-manager activation events would make it fire never or twice.
    QTimer::singleShot(0, this, [this] {
        if (m_activated || Application::Terminated())
            return;
        m_activated = true;
        Accessibility::LetKeypadThrough();
        activateWindow();
        Application::Guard([this] { FormActivate(); });
    });
}

void TfrmMain::FormShow()
{
    if (!ChooserShownAtStartUp())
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
    close();
}

// ---- Drill state and timing -------------------------------------------------

void TfrmMain::enableTimer1()
{
    // Enabling a running timer must keep its rhythm, as start() would restart it.
    if (Timer1.isActive())
        return;
    Timer1.start();
    // The clock's ticks start again with it, so that every tenth comes due
    // with the drill's second and one wake-up serves both.
    Timer2.start();
}

void TfrmMain::StartTest()
{
    {
        // The load and the second reading of the length share one look at
        // the options file: on a home on the network each look is a round
        // trip that the window waits for.
        TReg reg = OpenSettings();
        const TReg::ReadsTogether together(reg);
        LoadSettings(reg);
        timeLimit =
            static_cast<std::uint32_t>(StrToIntDef(reg.ReadValue(Settings::tmTest, 0), Settings::TestTimeFallback));
    }
    // Taken once the options are read, however long a large file takes: the
    // test's time is the person's.
    startTick = Clock::timeGetTime();
    beginDrill();
}

void TfrmMain::StartExercise()
{
    LoadSettings();
    frmTime->exec();
    startTick = Clock::timeGetTime();
    timeLimit = frmTime->seconds;
    beginDrill();
}

// Both starts end alike once the length is known.
void TfrmMain::beginDrill()
{
    m_numLockHint->arm();
    Accessibility::LetKeypadThrough();
    enableTimer1();
    ClearBoxes();
    NewRow();
    UpdateStatus(speedKind);
    m_lastCheckNews.clear();
    // The figures are current when the first box tells them.
    const BoxPair &first = m_pairs.front();
    if (first.entry->hasFocus())
        describeEntry(first);
    first.entry->setFocus();
}

bool TfrmMain::IsTimeUp()
{
    usedMs = ElapsedMs(Clock::timeGetTime(), startTick);
    return TimeIsUp(usedMs, timeLimit);
}

void TfrmMain::Timer1Timer()
{
    UpdateStatus(speedKind);
    if (!IsTimeUp())
        return;
    Timer1.stop();
    frmResult->ShowResult(speedKind);
    frmResult->exec();
}

void TfrmMain::Timer2Timer()
{
    // Ten ticks a second and one new text: a tick within the second already
    // shown does nothing, not even the conversion to local time.
    const qint64 now = WallClockMs();
    if (now / 1000 == m_clockSecond)
        return;
    m_clockSecond = now / 1000;
    setStatusText(ui->stSysTime,
                  m_clockForm.locale.toString(QDateTime::fromMSecsSinceEpoch(now).time(), m_clockForm.format));
}

// ---- Target numbers ---------------------------------------------------------

QString TfrmMain::MakeNumber(int kind)
{
    return NumberText(DrawNumber(kind), m_decimalSeparator);
}

void TfrmMain::NewRow()
{
    for (const BoxPair &pair : m_pairs)
        pair.target->setText(MakeNumber(dataKind));
}

void TfrmMain::ClearBoxes()
{
    hitCount = 0;
    errCount = 0;
    wordCount = 0;
    for (const BoxPair &pair : m_pairs)
        pair.entry->setText(QString());
}

// ---- Entry checking ---------------------------------------------------------

void TfrmMain::edtNum1KeyDown(std::uint16_t &key)
{
    checkPair(1, key);
}

void TfrmMain::edtNum2KeyDown(std::uint16_t &key)
{
    checkPair(2, key);
}

void TfrmMain::edtNum3KeyDown(std::uint16_t &key)
{
    checkPair(3, key);
}

void TfrmMain::edtNum4KeyDown(std::uint16_t &key)
{
    checkPair(4, key);
}

void TfrmMain::edtNum5KeyDown(std::uint16_t &key)
{
    checkPair(5, key);
}

void TfrmMain::checkPair(int box, std::uint16_t key)
{
    const BoxPair &pair = m_pairs.at(box - 1);
    CheckEntry(pair.target, pair.entry, box, key);
}

void TfrmMain::CheckEntry(QLineEdit *target, QLineEdit *entry, int box, std::uint16_t key)
{
    if (entry->text().isEmpty())
        return;

    if (speedKind == 1) {
        hitCount += 1;
        if (key == Keys::VK_RETURN)
            wordCount += 1;
    } else if (speedKind == 2 && key == Keys::VK_RETURN) {
        hitCount += 1;
        wordCount += 1;
    }
    if (key != Keys::VK_RETURN)
        return;

    const bool wrong = target->text() != entry->text();
    if (wrong) {
        errCount += 1;
        ui->stFlagError->show();
        Accessibility::Announce(ui->stFlagError);
    }
    if (wrong && DelayRunning()) {
        // A wrong entry checked while the flag is up (an Enter in the box
        // being checked, or in one the mouse chose) waits with the running
        // check, so the focus stays put until the flag comes down, and it
        // returns at once, so the stack does not grow with every key. A right
        // one has nothing to wait for and ends below, as it would at any time.
        m_waitingChecks.push_back({target, entry, box});
        return;
    }
    if (wrong) {
        Delay(errDelay);
        // The checks made during the wait end as nested ones would: the
        // innermost first, this one last.
        std::vector<WaitingCheck> waiting;
        waiting.swap(m_waitingChecks);
        for (auto check = waiting.rbegin(); check != waiting.rend(); ++check)
            finishCheck(check->target, check->entry, check->box, true);
    }
    finishCheck(target, entry, box, wrong);
}

void TfrmMain::finishCheck(QLineEdit *target, QLineEdit *entry, int box, bool flagged)
{
    if (flagged)
        ui->stFlagError->hide();
    entry->setText(QString());
    target->setText(QString());
    if (box == 5)
        NewRow();
    UpdateStatus(speedKind);
    // The next box tells a screen reader, before its target, what came of
    // this check: the flag may be down before the reader has said it.
    m_lastCheckNews = flagged ? QStringLiteral("输入错误。") : QString();
    if (box == 5)
        m_lastCheckNews += QStringLiteral("新的一行。");
    const BoxPair &next = m_pairs.at(box % m_pairs.size()); // after pair 5 the first again
    if (next.entry->hasFocus())
        describeEntry(next);
    next.entry->setFocus();
}

// ---- Live statistics --------------------------------------------------------

void TfrmMain::setStatusText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return; // the clock rewrites its text ten times a second
    label->setText(text);
    StatusFit::Fit(label, {ui->stTime, ui->stSpeed, ui->stCorrRate, ui->stWordNum, ui->stSysTime});
}

void TfrmMain::UpdateStatus(int speedKind)
{
    usedMs = ElapsedMs(Clock::timeGetTime(), startTick);
    setStatusText(ui->stTime, StatusTexts::TimeLeft(RemainingSeconds(usedMs, timeLimit)));

    if (speedKind == 1 || speedKind == 2) {
        if (usedMs > 0) {
            speed = SpeedPerMinute(hitCount, usedMs);
            setStatusText(ui->stSpeed, StatusTexts::Speed(speedKind, speed));
        }
        setStatusText(ui->stWordNum, StatusTexts::Count(speedKind, hitCount, wordCount));
    }

    corrRate = CorrectRate(wordCount, errCount);
    setStatusText(ui->stCorrRate, StatusTexts::CorrectRate(corrRate));

    // The boxes tell the figures as they are now when a screen reader asks,
    // without it speaking them every second.
    for (const BoxPair &pair : m_pairs)
        Accessibility::DescribeQuietly(pair.entry, entryDescription(pair));
}

// ---- Settings ---------------------------------------------------------------

void TfrmMain::LoadSettings()
{
    TReg reg = OpenSettings();
    const TReg::ReadsTogether together(reg);
    LoadSettings(reg);
}

void TfrmMain::LoadSettings(TReg &reg)
{
    // An editor saving the file in place can show it empty for a moment; the
    // defaults go in only if isFirstUse is still missing when they are
    // written, and the values are loaded as usual otherwise.
    if (reg.ReadValue(Settings::isFirstUse, 0).isEmpty() && WriteDefaultSettings())
        return;

    const int data = OptionToInt(reg, Settings::dataOT, reg.ReadValue(Settings::dataOT, 0));
    if (data >= 1 && data <= 5) {
        frmOtSet->SelectDataKind(data);
        dataKind = data;
    }

    const int speedOption = OptionToInt(reg, Settings::speedOT, reg.ReadValue(Settings::speedOT, 0));
    if (speedOption == 1 || speedOption == 2) {
        frmOtSet->SelectSpeedKind(speedOption);
        speedKind = speedOption;
    }

    const QString testTime = reg.ReadValue(Settings::tmTest, 0);
    frmOtSet->SetTimeTestText(testTime);
    timeLimit = static_cast<std::uint32_t>(OptionToInt(reg, Settings::tmTest, testTime));

    const QString delayTime = reg.ReadValue(Settings::tmDelay, 0);
    frmOtSet->SetTimeDelayText(delayTime);
    errDelay = static_cast<std::uint32_t>(OptionToInt(reg, Settings::tmDelay, delayTime));
}

bool TfrmMain::WriteDefaultSettings()
{
    errDelay = Settings::FirstDrillErrDelay;
    timeLimit = Settings::FirstDrillTimeLimit;
    dataKind = 1;
    speedKind = 1;

    // All six in one write: a program killed meanwhile leaves all or none.
    QList<QPair<QString, QString>> defaults;
    for (const Settings::Default &value : Settings::Defaults)
        defaults.append({QString::fromLatin1(value.name), QString::fromUtf8(value.text)});
    TReg reg = OpenSettings();
    return reg.WriteValues(defaults, Settings::isFirstUse);
}
