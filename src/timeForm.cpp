#include "timeForm.h"

#include "platform/application.h"
#include "platform/convert.h"
#include "platform/shell.h"
#include "ui_timeForm.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {
constexpr std::uint16_t VK_RETURN = 13;
}

TfrmTime::TfrmTime(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmTime>())
{
    ui->setupUi(this);
    placeWindow();
    connectHandlers();
}

TfrmTime::~TfrmTime() = default;

void TfrmTime::placeWindow()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    move(441, 291);
    // "确定" leads the tab order, so the first showing starts there.
    ui->btnConfirm->setFocus();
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
    return QDialog::eventFilter(watched, event);
}

void TfrmTime::keyPressEvent(QKeyEvent *event)
{
    // No cancel button: Esc leaves the dialog open.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // No default button either, so Enter in a box does nothing; but Enter on
    // the focused button presses it, as Space does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            event->accept();
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TfrmTime::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    Screen::SetCursor(Qt::ArrowCursor); // the end of a modal showing restores the cursor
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
