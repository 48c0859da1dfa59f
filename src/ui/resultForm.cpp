#include "resultForm.h"

#include "application.h"
#include "figures.h"
#include "look.h"
#include "mainForm.h"
#include "placement.h"
#include "ui_resultForm.h"

FormPointer<TfrmResult> frmResult([] { return new TfrmResult(frmMain); });

TfrmResult::TfrmResult(QWidget *parent) : TForm(parent), ui(std::make_unique<Ui::TfrmResult>())
{
    ui->setupUi(this);
    setLook();
    placeWindow();
    for (QLabel *line : {ui->stSpeed, ui->stCorrRate, ui->stTime, ui->stOption})
        setLine(line, line->text());
}

TfrmResult::~TfrmResult() = default;

void TfrmResult::setLook()
{
    setFont(Application::FormFont());
    Look::Fill(this, Look::DialogFace);
    Look::Fill(ui->StaticText1, Look::TitleStrip);
    for (QLabel *line : {ui->StaticText1, ui->stSpeed, ui->stCorrRate, ui->stTime, ui->stOption})
        line->setFont(Look::Face(Look::SansSerif, 16, true));
    Look::Mark(ui->stOption, Qt::red);
}

void TfrmResult::placeWindow()
{
    useDialogFrame();
    Placement::PlaceAsDesigned(this, QPoint(379, 223));
    Placement::KeepOnScreen(this);
}

void TfrmResult::setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    label->ensurePolished(); // the font decides the width
    // The lines keep their height and grow or shrink to their text.
    label->resize(label->sizeHint().width(), label->height());
}

void TfrmResult::ShowResult(int speedKind)
{
    setLine(ui->stSpeed, QStringLiteral("速度: %1/分").arg(frmMain->speed));
    setLine(ui->stCorrRate, QStringLiteral("正确率: %1%").arg(frmMain->corrRate));
    setLine(ui->stTime, QStringLiteral("时间: %1秒").arg(frmMain->timeLimit));
    if (const auto rating = RatingText(speedKind, frmMain->speed, frmMain->corrRate))
        setLine(ui->stOption, *rating);
    // Nothing here takes the focus: a screen reader speaks the window's
    // description with its title when it opens.
    QStringList lines;
    for (const QLabel *line : {ui->stSpeed, ui->stCorrRate, ui->stTime, ui->stOption})
        if (!line->text().isEmpty())
            lines.append(line->text());
    setAccessibleDescription(lines.join(QStringLiteral("，")));
}
