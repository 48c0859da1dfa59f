#include "About.h"

#include "config.h"
#include "platform/application.h"
#include "platform/look.h"
#include "platform/shell.h"
#include "ui_About.h"

#include <QImage>
#include <QScreen>

#include <cmath>

TAboutBox::TAboutBox(QWidget *parent) : TForm(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setLook();
    placeWindow();
    showTexts();
    connectHandlers();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::setLook()
{
    setFont(Application::FormFont());
    Look::Fill(this, Look::DialogFace);
    Look::Fill(ui->Panel1, Look::DialogFace);
    Look::Link(ui->StaticText2, Application::FormFont());
    Look::Link(ui->StaticText3, Application::FormFont());
    Look::Fill(ui->StaticText3, Look::DialogFace);
}

void TAboutBox::placeWindow()
{
    useDialogFrame();
    ui->OKButton->setFocus();
}

void TAboutBox::showTexts()
{
    ui->StaticText5->setText(ui->StaticText5->text() + QStringLiteral(MORAVEL_VERSION));
    ui->StaticText1->setText(ui->StaticText1->text() + QString::fromUtf8(MORAVEL_AUTHOR));
    ui->StaticText2->setText(ui->StaticText2->text() + Shell::ContactEmail());
    ui->StaticText3->setText(ui->StaticText3->text() + Shell::ContactWeb());
    // The texts size themselves to their fonts.
    for (QLabel *text : {ui->StaticText1, ui->StaticText2, ui->StaticText3, ui->StaticText4, ui->StaticText5}) {
        text->ensurePolished();
        text->resize(text->sizeHint());
    }
}

// The emblem is a 61 x 53 picture of the program's icon on the box's colour,
// rendered from the same SVG as the window icon at build time for several
// screen scales; the image stretches it. It is set when the box opens, with
// as many pixels as the screen has for it: the rendering for the screen's
// scale, or the next larger one scaled down.
void TAboutBox::showEmblem()
{
    static const int RenderedPercents[] = {100, 125, 150, 175, 200, 250, 300};
    const qreal ratio = devicePixelRatioF();
    if (ratio == m_emblemRatio)
        return;
    m_emblemRatio = ratio;
    int percent = RenderedPercents[std::size(RenderedPercents) - 1];
    for (int rendered : RenderedPercents)
        if (rendered >= std::lround(ratio * 100)) {
            percent = rendered;
            break;
        }
    QImage emblem(QStringLiteral(":/icons/emblem-%1.png").arg(percent));
    const QSize wanted = QSize(61, 53) * ratio;
    if (emblem.size() != wanted)
        emblem = emblem.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    emblem.setDevicePixelRatio(ratio);
    ui->ProgramIcon->setPixmap(QPixmap::fromImage(emblem));
}

void TAboutBox::connectHandlers()
{
    connect(ui->OKButton, &QPushButton::clicked, this, [this] { Application::Guard([this] { OKButtonClick(); }); });
    WatchContactLinks(this, ui->StaticText2, ui->StaticText3, ui->Panel1,
                      {[this] { StaticText2Click(); }, [this] { StaticText3Click(); },
                       [this] { StaticText2MouseMove(); }, [this] { StaticText3MouseMove(); },
                       [this] {
                           Panel1MouseMove();
                       }});
}

void TAboutBox::showEvent(QShowEvent *event)
{
    showEmblem();
    if (!m_placed) {
        m_placed = true;
        // The frame is centred where the window system has told its size
        // already; otherwise the client area is.
        if (const QScreen *screen = this->screen()) {
            const QRect area = screen->geometry();
            const QSize outer = frameGeometry().size();
            move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
        }
    }
    TForm::showEvent(event);
}

void TAboutBox::StaticText2Click()
{
    Shell::OpenLink(Shell::MailLinkUrl());
}

void TAboutBox::StaticText3Click()
{
    Shell::OpenLink(Shell::WebLinkUrl());
}

void TAboutBox::StaticText2MouseMove()
{
    Screen::SetCursor(Qt::PointingHandCursor);
}

void TAboutBox::StaticText3MouseMove()
{
    Screen::SetCursor(Qt::PointingHandCursor);
}

void TAboutBox::Panel1MouseMove()
{
    Screen::SetCursor(Qt::ArrowCursor);
}

void TAboutBox::OKButtonClick()
{
    accept();
}
