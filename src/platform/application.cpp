#include "application.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>

namespace Application {

namespace {
bool terminated = false;
// The title of the program's own message boxes.
const QString BoxTitle = QStringLiteral("Moravel");
} // namespace

void ShowException(const std::exception &error)
{
    QMessageBox::critical(QApplication::activeWindow(), BoxTitle, QString::fromUtf8(error.what()));
}

void ShowMessage(const QString &text)
{
    QMessageBox::information(QApplication::activeWindow(), BoxTitle, text);
}

void Terminate()
{
    terminated = true;
    QCoreApplication::quit();
}

bool Terminated()
{
    return terminated;
}

void InstallFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("隶书"),
                               {QStringLiteral("AR PL UKai CN"), QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("DejaVu Sans")});
}

QFont FormFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

} // namespace Application
