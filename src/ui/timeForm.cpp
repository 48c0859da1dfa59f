#include "timeForm.h"

#include "application.h"
#include "convert.h"
#include "keys.h"
#include "look.h"
#include "mainForm.h"
#include "numlockhint.h"
#include "placement.h"
#include "ui_timeForm.h"

#include <QKeyEvent>
#include <QPushButton>

FormPointer<TfrmTime> frmTime([] { return new TfrmTime(frmMain); });

TfrmTime::TfrmTime(QWidget *parent) : TForm(parent), ui(std::make_unique<Ui::TfrmTime>())
{
    ui->setupUi(this);
    setLook();
    placeWindow();
    keepTypedText();
    TurnInputMethodOff(ui->cbxTime);
    (new NumLockHint(this))->watch(ui->cbxTime);
    connectHandlers();
}

TfrmTime::~TfrmTime() = default;

void TfrmTime::setLook()
{
    setFont(Application::FormFont());
    Look::Fill(this, Look::DialogFace);
    Look::Fill(ui->Panel1, Look::DialogFace);
}

void TfrmTime::placeWindow()
{
    useDialogFrame();
    Placement::PlaceAsDesigned(this, QPoint(441, 291));
    Placement::KeepOnScreen(this);
    // "确定" leads the tab order, so the first showing starts there.
    ui->btnConfirm->setFocus();
}

void TfrmTime::keepTypedText()
{
    // The length is the text typed: completing "30" inline to "300" from the
    // list would run a ten times longer exercise. The list stays.
    ui->cbxTime->setCompleter(nullptr);
}

void TfrmTime::connectHandlers()
{
    Application::ConnectGuarded(ui->btnConfirm, &QPushButton::clicked, this, &TfrmTime::btnConfirmClick);
    // The combo box reports each key before it acts on it.
    ui->cbxTime->installEventFilter(this);
}

bool TfrmTime::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->cbxTime && event->type() == QEvent::KeyPress) {
        std::uint16_t key = Keys::VirtualKey(static_cast<QKeyEvent *>(event)->key());
        Application::Guard([&] { cbxTimeKeyDown(key); });
    }
    return TForm::eventFilter(watched, event);
}

void TfrmTime::btnConfirmClick()
{
    try {
        seconds = TruncToLow32(StrToFloat(ui->cbxTime->currentText()));
    } catch (const std::exception &) {
        Application::ShowMessage(QStringLiteral("请确定你的输入是否合法!"));
        return;
    }
    accept();
}

void TfrmTime::cbxTimeKeyDown(std::uint16_t &key)
{
    if (key == Keys::VK_RETURN)
        btnConfirmClick();
}
