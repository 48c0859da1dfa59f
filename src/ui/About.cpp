#include "About.h"

#include "application.h"
#include "config.h"
#include "look.h"
#include "mainForm.h"
#include "placement.h"
#include "shell.h"
#include "ui_About.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>

FormPointer<TAboutBox> AboutBox([] { return new TAboutBox(frmMain); });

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
    // Centred already before the first showing, where the showing's first
    // fit to the monitor looks (before showEvent centres it again): a place
    // left elsewhere would be taken for the one the showing gave it.
    Placement::CentreOnPrimary(this);
    Placement::KeepOnScreen(this);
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

// The emblem is a 61 x 53 picture of the program's icon (53 x 53, 4 pixels
// in) on the box's colour; the image stretches it. The icon is rendered from
// the same SVG as the window icon at build time, for screens of several
// scales (resources/CMakeLists.txt); the box takes, when it opens, the
// rendering for its screen's pixels, or the next larger one scaled down.
void TAboutBox::showEmblem()
{
    // The sides it was rendered at, as the resources name them (emblem-53.png, ...).
    static const QList<int> renderedSides = [] {
        QList<int> sides;
        for (const QString &name : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("emblem-*.png")}))
            sides << name.sliced(7, name.size() - 11).toInt();
        std::sort(sides.begin(), sides.end());
        return sides;
    }();
    const qreal ratio = devicePixelRatioF();
    if (ratio == m_emblemRatio || renderedSides.isEmpty())
        return;
    m_emblemRatio = ratio;
    const int side = qRound(53 * ratio);
    int rendered = renderedSides.last();
    for (int candidate : renderedSides)
        if (candidate >= side) {
            rendered = candidate;
            break;
        }
    QImage icon(QStringLiteral(":/icons/emblem-%1.png").arg(rendered));
    if (rendered != side)
        icon = icon.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage emblem(QSize(61, 53) * ratio, QImage::Format_RGB888);
    emblem.fill(Look::Shown(Look::DialogFace));
    QPainter painter(&emblem);
    painter.drawImage(QPoint(qRound(4 * ratio), 0), icon);
    painter.end();
    emblem.setDevicePixelRatio(ratio);
    ui->ProgramIcon->setPixmap(QPixmap::fromImage(emblem));
}

void TAboutBox::connectHandlers()
{
    Application::ConnectGuarded(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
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
        // On the screen means on the primary monitor, wherever the main
        // window is.
        Placement::CentreOnPrimary(this);
        // On a screen with a panel the centre may still not fit its free area.
        Placement::FitOnScreen(this);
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
