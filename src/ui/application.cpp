#include "application.h"
#include "fontrendering.h"
#include "look.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

#include <new>
#include <optional>

namespace Application {

namespace {
bool terminated = false;
// The title of the program's own message boxes.
const QString BoxTitle = QStringLiteral("Moravel");

// A box over one of the dialogs is set in the dialog's font, as the rest of
// what the dialog opens.
void showBox(QMessageBox::Icon icon, const QString &text)
{
    QWidget *parent = QApplication::activeWindow();
    QMessageBox box(icon, BoxTitle, text, QMessageBox::Ok, parent);
    if (qobject_cast<QDialog *>(parent))
        box.setFont(parent->font());
    // Windows' visual style paints the box's text area in a light colour of
    // its own, whatever the system's colours: the text must read on that.
    const QColor behindText = PaintedColour(&box, QPoint(2, 2));
    QPalette palette = box.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            palette.setColor(group, role, Look::ReadableOn(behindText, palette.color(group, role)));
    box.setPalette(palette);
    box.exec();
}

QPointer<QTranslator> qtTranslator;

// Qt translates itself into Chinese twice, as zh_TW (Traditional characters)
// and zh_CN (Simplified); a Chinese locale reads the one in its script, so
// Hong Kong and Macau get Traditional Chinese rather than English.
QLocale qtTranslationLocale(const QLocale &locale)
{
    if (locale.language() != QLocale::Chinese)
        return locale; // keeps the desktop's list of languages (LANGUAGE)
    if (locale.script() == QLocale::TraditionalHanScript)
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
    return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
}

// The application's text of a role made to read on a colour the style
// paints, where it does not already. With fillRole, the fill's own role takes
// that colour too, so that what draws it from the palette looks the same.
void readOn(const QColor &painted, QPalette::ColorRole textRole,
            std::optional<QPalette::ColorRole> fillRole = std::nullopt)
{
    QPalette palette = QApplication::palette();
    bool changed = false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = palette.color(group, textRole);
        const QColor readable = Look::ReadableOn(painted, text);
        if (readable != text) {
            palette.setColor(group, textRole, readable);
            if (fillRole)
                palette.setColor(group, *fillRole, painted);
            changed = true;
        }
    }
    if (changed)
        QApplication::setPalette(palette);
}

} // namespace

bool InstallQtTranslations(const QLocale &locale)
{
    delete qtTranslator; // leaves the application's translators as it goes
    qtTranslator = new QTranslator(qApp);
    // A Windows build carries Qt's translations; elsewhere they are the system's.
    const QString carried = QStringLiteral(":/qt-translations");
    const QString folder = QDir(carried).exists() ? carried : QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qtTranslator->load(qtTranslationLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        return QCoreApplication::installTranslator(qtTranslator);
    return false;
}

void ShowException(const std::exception &error)
{
    // The library's own text for it would be "std::bad_alloc".
    if (dynamic_cast<const std::bad_alloc *>(&error))
        showBox(QMessageBox::Critical, QStringLiteral("内存不足，操作未能完成"));
    else
        showBox(QMessageBox::Critical, QString::fromUtf8(error.what()));
}

void ShowMessage(const QString &text)
{
    showBox(QMessageBox::Information, text);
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

QColor PaintedColour(QWidget *widget, QPoint at)
{
    if (widget->size().isEmpty())
        widget->resize(widget->sizeHint().expandedTo(QSize(at.x() + 1, at.y() + 1)));
    const QImage picture = widget->grab().toImage();
    return picture.valid(at) ? picture.pixelColor(at) : widget->palette().color(widget->backgroundRole());
}

void MakeControlsReadable()
{
    // Empty controls, as the style paints them: Windows' visual style draws
    // light button faces and edit boxes even when the system's colours give
    // light text (and a dark base to the lists that draw their own).
    QPushButton button;
    button.resize(80, 25);
    readOn(PaintedColour(&button, QPoint(40, 12)), QPalette::ButtonText);
    QLineEdit edit;
    edit.resize(80, 21);
    readOn(PaintedColour(&edit, QPoint(40, 10)), QPalette::Text, QPalette::Base);
}

void InstallFontSubstitutes()
{
    // The program's own cut of the clerical face; should it fail to load,
    // an installed copy of the whole face or the next substitute takes its place.
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/clerical.ttf"));
    QFont::insertSubstitutions(
        QStringLiteral("隶书"),
        {QStringLiteral("Moravel Clerical"), QStringLiteral("AR PL UKai CN"), QStringLiteral("WenQuanYi Zen Hei")});
    // The same for the ordinary face, cut to the program's own texts; drawn
    // with other settings it would not look the same, so without them the
    // installed face is used.
    const bool sansCarried = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/sans.ttf")) >= 0
                             && FontRendering::SetForCarriedSans();
    QStringList sans{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("DejaVu Sans")};
    if (sansCarried)
        sans.prepend(Look::CarriedSans);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
}

QFont FormFont()
{
    return Look::Face(Look::SansSerif, 11);
}

} // namespace Application
