#include "decisionForm.h"

#include "application.h"
#include "look.h"
#include "mainForm.h"
#include "placement.h"
#include "shell.h"
#include "ui_decisionForm.h"

#include <QLabel>

#include <algorithm>

FormPointer<TfrmDecision> frmDecision([] { return new TfrmDecision; });

TfrmDecision::TfrmDecision(QWidget *parent) : TForm(parent), ui(std::make_unique<Ui::TfrmDecision>())
{
    ui->setupUi(this);
    setLook();
    placeWindow();
    showContactLinks();
    connectHandlers();
    // A screen reader speaks the prompt with the window's title.
    setAccessibleDescription(ui->StaticText1->text());
}

TfrmDecision::~TfrmDecision() = default;

void TfrmDecision::placeWindow()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(size());
    Placement::PlaceAsDesigned(this, QPoint(299, 177));
    Placement::KeepOnScreen(this);
}

void TfrmDecision::setLook()
{
    setFont(Application::FormFont());
    Look::Fill(this, palette().color(QPalette::Button));
    Look::Fill(ui->Panel1, palette().color(QPalette::Button));
    Look::Fill(ui->titleName, Look::TitleStrip);
    ui->titleName->setFont(Look::Face(Look::Clerical, 37, true));
    Look::Fill(ui->Panel2, Look::DialogFace);
    ui->StaticText1->setFont(Look::Face(Look::Clerical, 27));
    for (QWidget *choice : {ui->rbExercise, ui->rbTest, ui->rbExit})
        choice->setFont(Look::Face(Look::SansSerif, 16));
    Look::Link(ui->StaticText2, Look::Face(Look::SansSerif, 24));
    Look::Link(ui->StaticText3, Look::Face(Look::SansSerif, 24));
    Look::Fill(ui->StaticText3, Look::DialogFace);
}

void TfrmDecision::showContactLinks()
{
    ui->StaticText2->setText(ui->StaticText2->text() + Shell::ContactEmail());
    ui->StaticText3->setText(ui->StaticText3->text() + Shell::ContactWeb());
    // A configured address longer than the designed room widens its link
    // rather than being cut off.
    for (QLabel *link : {ui->StaticText2, ui->StaticText3}) {
        link->ensurePolished();
        link->resize(std::max(link->width(), link->sizeHint().width()), link->height());
    }
}

void TfrmDecision::connectHandlers()
{
    // A choice counts when its button becomes selected, by mouse or keyboard.
    const auto onSelected = [this](QRadioButton *button, void (TfrmDecision::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                Application::Guard([this, handler] { (this->*handler)(); });
        });
    };
    onSelected(ui->rbExercise, &TfrmDecision::rbExerciseClick);
    onSelected(ui->rbTest, &TfrmDecision::rbTestClick);
    onSelected(ui->rbExit, &TfrmDecision::rbExitClick);

    WatchContactLinks(this, ui->StaticText2, ui->StaticText3, ui->Panel2,
                      {[this] { StaticText2Click(); }, [this] { StaticText3Click(); },
                       [this] { StaticText2MouseMove(); }, [this] { StaticText3MouseMove(); },
                       [this] {
                           Panel2MouseMove();
                       }});
}

void TfrmDecision::ApplyChoice()
{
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
