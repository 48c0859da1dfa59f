#include "look.h"
#include "fontrendering.h"

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Look {

namespace {

// Group box titles where the designed look has them, a little in from the
// platform style's place.
class GroupTitleStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control == CC_GroupBox && (part == SC_GroupBoxLabel || part == SC_GroupBoxCheckBox))
            rect.translate(2, 1);
        return rect;
    }
};

// Text reads on its background from this contrast up (WCAG's level AA).
constexpr double ReadableContrast = 4.5;

bool systemColours = false;

double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The role's colour made readable on the fill, in the groups a shown window
// uses (a disabled text is meant to read faintly).
void makeReadable(QPalette &palette, QPalette::ColorRole role, const QColor &fill)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, role, ReadableOn(fill, palette.color(group, role)));
}

// A round choice's indicator is drawn in the palette's base, its dot in the
// text colour. A dark desktop's dark base on a fixed light fill makes every
// indicator a dark disc, which reads as chosen: the choices on a light fill
// get the light look's white base and black dot. Light palettes stay as they are.
void keepChoicesLight(QWidget *widget)
{
    if (relativeLuminance(widget->palette().color(QPalette::Window)) < 0.5)
        return; // not a light fill
    for (QRadioButton *choice : widget->findChildren<QRadioButton *>()) {
        QPalette own = choice->palette();
        if (relativeLuminance(own.color(QPalette::Base)) >= relativeLuminance(own.color(QPalette::Text)))
            continue; // the base is the lighter already
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            own.setColor(group, QPalette::Base, Qt::white);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            own.setColor(group, QPalette::Text, Qt::black);
        choice->setPalette(own);
    }
}

} // namespace

void UseSystemColours(bool use)
{
    systemColours = use;
    // Windows' visual style draws its own light buttons and boxes whatever
    // the system's colours; Qt's classic style draws them in the palette's.
    if (use)
        QApplication::setStyle(QStringLiteral("windows"));
}

bool UsesSystemColours()
{
    return systemColours;
}

QColor Shown(const QColor &designed)
{
    return systemColours ? QApplication::palette().color(QPalette::Window) : designed;
}

double Contrast(const QColor &a, const QColor &b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

namespace {

QColor standingOut(const QColor &fill, const QColor &colour, double enough)
{
    if (Contrast(fill, colour) >= enough)
        return colour;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return Contrast(fill, black) >= Contrast(fill, white) ? black : white;
}

} // namespace

QColor ReadableOn(const QColor &fill, const QColor &text)
{
    return standingOut(fill, text, ReadableContrast);
}

QColor VisibleOn(const QColor &fill, const QColor &mark)
{
    // What WCAG asks of the parts of a control that tell its state.
    constexpr double visibleContrast = 3.0;
    return standingOut(fill, mark, visibleContrast);
}

void PlaceGroupTitles(QGroupBox *group)
{
    static QStyle *const style = [] {
        // Over the application's style (Qt's classic one in high contrast),
        // not the desktop's, which a proxy takes by default.
        auto *made = new GroupTitleStyle(QApplication::style()->name());
        made->setParent(qApp); // lives as long as the application
        return made;
    }();
    group->setStyle(style);
}

QFont Face(const QString &family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    const QFont::HintingPreference hinting = FontRendering::CarriedSansHinting();
    if (hinting != QFont::PreferDefaultHinting && QFontInfo(font).family() == CarriedSans)
        font.setHintingPreference(hinting);
    return font;
}

void Fill(QWidget *widget, const QColor &colour)
{
    if (systemColours) {
        // The palette is the system's: the widget paints its window colour.
        widget->setAutoFillBackground(true);
        return;
    }
    // The bevel of a panel takes its shades from the colour.
    QPalette palette = widget->palette();
    palette.setColor(widget->backgroundRole(), colour);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Light, colour.lighter(115));
    palette.setColor(QPalette::Midlight, colour.lighter(107));
    palette.setColor(QPalette::Dark, colour.darker(150));
    palette.setColor(QPalette::Shadow, colour.darker(300));
    makeReadable(palette, QPalette::WindowText, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    keepChoicesLight(widget);
    // The controls on it keep their own colours: a button's edge is drawn
    // from the colour around it, which would otherwise be this one.
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->testAttribute(Qt::WA_SetPalette)) {
            QPalette own = QApplication::palette(child);
            // Labels, choices and group titles draw on this fill.
            makeReadable(own, QPalette::WindowText, colour);
            own.setResolveMask(~QPalette::ResolveMask(0));
            child->setPalette(own);
        }
}

void Ink(QWidget *widget, const QColor &colour)
{
    if (systemColours)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    if (qobject_cast<QLineEdit *>(widget))
        makeReadable(palette, QPalette::Base, colour);
    widget->setPalette(palette);
}

void Mark(QWidget *widget, const QColor &colour)
{
    if (!systemColours) {
        Ink(widget, colour);
        return;
    }
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor highlight = palette.color(group, QPalette::Highlight);
        palette.setColor(group, QPalette::Window, highlight);
        palette.setColor(group, QPalette::WindowText,
                         ReadableOn(highlight, palette.color(group, QPalette::HighlightedText)));
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void Link(QWidget *widget, QFont face)
{
    face.setUnderline(true);
    widget->setFont(face);
    if (!systemColours) {
        Ink(widget, Qt::blue);
        return;
    }
    // The system's link colour where it reads on the window, as Windows'
    // own links in high contrast; the underline tells it from the text.
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText,
                         ReadableOn(palette.color(group, QPalette::Window), palette.color(group, QPalette::Link)));
    widget->setPalette(palette);
}

} // namespace Look
