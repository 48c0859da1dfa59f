#include "otForm.h"

#include "Korlib.h"
#include "application.h"
#include "convert.h"
#include "decisionForm.h"
#include "look.h"
#include "mainForm.h"
#include "numlockhint.h"
#include "placement.h"
#include "ui_otForm.h"

#include <QPushButton>

FormPointer<TfrmOtSet> frmOtSet([] { return new TfrmOtSet(frmMain); });

TfrmOtSet::TfrmOtSet(QWidget *parent) : TForm(parent), ui(std::make_unique<Ui::TfrmOtSet>())
{
    ui->setupUi(this);
    setLook();
    placeWindow();
    watchNumberBoxes();
    tieLabelsToBoxes();
    connectHandlers();
}

TfrmOtSet::~TfrmOtSet() = default;

void TfrmOtSet::setLook()
{
    setFont(Application::FormFont());
    Look::Fill(this, Look::DialogFace);
    Look::Fill(ui->Panel1, Look::DialogFace);
    for (QGroupBox *group : {ui->GroupBox1, ui->GroupBox2, ui->GroupBox3})
        Look::PlaceGroupTitles(group);
}

void TfrmOtSet::placeWindow()
{
    useDialogFrame();
    Placement::PlaceAsDesigned(this, QPoint(245, 177));
    Placement::KeepOnScreen(this);
    ui->btnConfirm->setFocus(); // first in the tab order
}

// The two lengths are typed on the keypad, as the drill is: they keep the
// desktop's input method out (a full-width "３０" would break every later
// drill start), and with it the blank its width key would type, and say when
// NumLock is off.
void TfrmOtSet::watchNumberBoxes()
{
    auto *numLockHint = new NumLockHint(this);
    for (QLineEdit *box : {ui->edtTimeTest, ui->edtTimeDelay}) {
        TurnInputMethodOff(box);
        IgnoreWidthToggle(box);
        numLockHint->watch(box);
    }
}

// Assistive technology reads each length's name and unit with its box.
void TfrmOtSet::tieLabelsToBoxes()
{
    ui->StaticText1->setBuddy(ui->edtTimeTest);
    ui->StaticText3->setBuddy(ui->edtTimeTest);
    ui->StaticText2->setBuddy(ui->edtTimeDelay);
    ui->StaticText4->setBuddy(ui->edtTimeDelay);
}

void TfrmOtSet::connectHandlers()
{
    Application::ConnectGuarded(ui->btnConfirm, &QPushButton::clicked, this, &TfrmOtSet::btnConfirmClick);
}

void TfrmOtSet::SelectDataKind(int kind)
{
    QRadioButton *const buttons[] = {ui->rbAllNumWithoutDot, ui->rbPartNumWithDot, ui->rbAllNumWithDot,
                                     ui->rbAllNumWithDot5, ui->rbPartNumWithDot5};
    if (kind >= 1 && kind <= 5)
        buttons[kind - 1]->setChecked(true);
}

void TfrmOtSet::SelectSpeedKind(int kind)
{
    if (kind == 1)
        ui->rbClickSpeed->setChecked(true);
    else if (kind == 2)
        ui->rbWordSpeed->setChecked(true);
}

void TfrmOtSet::SetTimeTestText(const QString &text)
{
    ui->edtTimeTest->setText(text);
}

void TfrmOtSet::SetTimeDelayText(const QString &text)
{
    ui->edtTimeDelay->setText(text);
}

void TfrmOtSet::btnConfirmClick()
{
    QList<QPair<QString, QString>> values;
    const std::pair<QRadioButton *, const char *> formats[] = {
        {ui->rbAllNumWithoutDot, "1"}, {ui->rbPartNumWithDot, "2"},  {ui->rbAllNumWithDot, "3"},
        {ui->rbAllNumWithDot5, "4"},   {ui->rbPartNumWithDot5, "5"},
    };
    for (const auto &[button, value] : formats) {
        if (button->isChecked())
            values.append({Settings::dataOT, QString::fromLatin1(value)});
    }
    if (ui->rbClickSpeed->isChecked())
        values.append({Settings::speedOT, QStringLiteral("1")});
    if (ui->rbWordSpeed->isChecked())
        values.append({Settings::speedOT, QStringLiteral("2")});

    // Stored as typed; the drill start that loads them reports what is wrong.
    // Full-width digits, pasted in, are stored as the digits they are.
    const QString testTime = HalfWidthDigits(ui->edtTimeTest->text());
    const QString delayTime = HalfWidthDigits(ui->edtTimeDelay->text());
    if (!testTime.isEmpty())
        values.append({Settings::tmTest, testTime});
    if (!delayTime.isEmpty())
        values.append({Settings::tmDelay, delayTime});

    // One write: a program killed meanwhile keeps all the old values or
    // stores all the new ones.
    if (!values.isEmpty()) {
        TReg reg = OpenSettings();
        reg.WriteValues(values);
    }

    // Hiding a modal dialog also ends its showing, as soon as this handler
    // returns; with the chooser held in a unique_ptr, a drill start that fails
    // (the guard then shows why) leaves neither a dead showing nor a chooser.
    hide();
    auto chooser = std::make_unique<TfrmDecision>();
    chooser->exec();
    frmMain->RunChosenMode();
    chooser.reset();
    done(QDialog::Rejected); // closes the dialog
}
