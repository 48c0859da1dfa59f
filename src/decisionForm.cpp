/*
 * Shows a frameless chooser with three radio buttons and acts as soon as one is selected. Exercise
 * and test go through ApplyChoice, which records the choice in frmMain->mode, and then accept the
 * dialog, which ends its modal loop; exit ends the program instead. Two link labels and the panel
 * report their mouse events through eventFilter, which changes the cursor and opens the links.
 * frmMain must be set before a choice is made, since ApplyChoice writes through it unchecked.
 */
#include "decisionForm.h"

#include "mainForm.h"
#include "platform/application.h"
#include "platform/shell.h"
#include "ui_decisionForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

TfrmDecision::TfrmDecision(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmDecision>())
{
    ui->setupUi(this);
    placeWindow();
    showContactLinks();
    connectHandlers();
}

TfrmDecision::~TfrmDecision() = default;

void TfrmDecision::placeWindow()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Freezes the size that setupUi gave the dialog, so this has to run after it.
    setFixedSize(size());
    move(299, 177);
}

void TfrmDecision::showContactLinks()
{
    // The address is appended to the designed text, so a second call would show it twice.
    ui->StaticText2->setText(ui->StaticText2->text() + Shell::ContactEmail());
    ui->StaticText3->setText(ui->StaticText3->text() + Shell::ContactWeb());
    // A configured address longer than the designed room widens its link
    // rather than being cut off.
    for (QLabel *link : {ui->StaticText2, ui->StaticText3}) {
        // The size hint depends on the final font and style, which are applied here first.
        link->ensurePolished();
        link->resize(std::max(link->width(), link->sizeHint().width()), link->height());
    }
}

void TfrmDecision::connectHandlers()
{
    // A choice counts when its button becomes selected, by mouse or keyboard.
    const auto onSelected = [this](QRadioButton *button, void (TfrmDecision::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            // toggled also fires for the button that goes off; without this test, moving between
            // choices would run both handlers.
            if (checked)
                Application::Guard([this, handler] { (this->*handler)(); });
        });
    };
    onSelected(ui->rbExercise, &TfrmDecision::rbExerciseClick);
    onSelected(ui->rbTest, &TfrmDecision::rbTestClick);
    onSelected(ui->rbExit, &TfrmDecision::rbExitClick);

    // Labels have no click or move signals; the dialog watches them.
    ui->StaticText2->installEventFilter(this);
    ui->StaticText3->installEventFilter(this);
    ui->Panel2->installEventFilter(this);
}

bool TfrmDecision::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == ui->StaticText2)
            Application::Guard([this] { StaticText2MouseMove(); });
        else if (watched == ui->StaticText3)
            Application::Guard([this] { StaticText3MouseMove(); });
        // Moves over a control on the panel reach the panel too; only its
        // own surface counts.
        else if (watched == ui->Panel2 && !ui->Panel2->childAt(mouse->position().toPoint()))
            Application::Guard([this] { Panel2MouseMove(); });
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *label = qobject_cast<QWidget *>(watched);
        // The release goes to the label that was pressed, even when the pointer has left it, so
        // the rectangle test lets the user drag off a link to cancel.
        const bool click =
            mouse->button() == Qt::LeftButton && label && label->rect().contains(mouse->position().toPoint());
        if (click && watched == ui->StaticText2)
            Application::Guard([this] { StaticText2Click(); });
        else if (click && watched == ui->StaticText3)
            Application::Guard([this] { StaticText3Click(); });
    }
    // The event is not swallowed, so the watched widget still handles it.
    return QDialog::eventFilter(watched, event);
}

void TfrmDecision::keyPressEvent(QKeyEvent *event)
{
    // No cancel choice: Esc leaves the chooser open.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // QDialog would turn Esc into a rejection; other keys keep their usual effect.
    QDialog::keyPressEvent(event);
}

void TfrmDecision::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    Screen::SetCursor(Qt::ArrowCursor); // the end of a modal showing restores the cursor
}

void TfrmDecision::ApplyChoice()
{
    // With neither button checked, mode keeps its earlier value.
    if (ui->rbExercise->isChecked())
        frmMain->mode = 1;
    if (ui->rbTest->isChecked())
        frmMain->mode = 2;
}

void TfrmDecision::rbExerciseClick()
{
    ApplyChoice();
    accept();
}

void TfrmDecision::rbTestClick()
{
    ApplyChoice();
    accept();
}

void TfrmDecision::rbExitClick()
{
    // Leaves mode alone; the main window tests for termination before it starts a drill.
    Application::Terminate();
}

void TfrmDecision::StaticText2Click()
{
    Shell::OpenLink(Shell::MailLinkUrl());
}

void TfrmDecision::StaticText3Click()
{
    Shell::OpenLink(Shell::WebLinkUrl());
}

void TfrmDecision::StaticText2MouseMove()
{
    Screen::SetCursor(Qt::PointingHandCursor);
}

void TfrmDecision::StaticText3MouseMove()
{
    Screen::SetCursor(Qt::PointingHandCursor);
}

void TfrmDecision::Panel2MouseMove()
{
    Screen::SetCursor(Qt::ArrowCursor);
}
