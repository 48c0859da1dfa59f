#include "timeForm.h"

#include "platform/application.h"
#include "platform/convert.h"
#include "ui_timeForm.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {
constexpr std::uint16_t VK_RETURN = 13;
}

TfrmTime::TfrmTime(QWidget *parent) : TForm(parent), ui(std::make_unique<Ui::TfrmTime>())
{
    ui->setupUi(this);
    placeWindow();
    keepTypedText();
    connectHandlers();
}

TfrmTime::~TfrmTime() = default;

void TfrmTime::placeWindow()
{
    useDialogFrame();
    move(441, 291);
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
    connect(ui->btnConfirm, &QPushButton::clicked, this, [this] { Application::Guard([this] { btnConfirmClick(); }); });
    // The combo box reports each key before it acts on it.
    ui->cbxTime->installEventFilter(this);
}

bool TfrmTime::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->cbxTime && event->type() == QEvent::KeyPress) {
        const int qtKey = static_cast<QKeyEvent *>(event)->key();
        // Return and keypad Enter are both key 13; Qt has no key of that code.
        std::uint16_t key =
            qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter ? VK_RETURN : static_cast<std::uint16_t>(qtKey);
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
    if (key == VK_RETURN)
        btnConfirmClick();
}
