#include "look.h"

#include <QApplication>
#include <QGroupBox>
#include <QProxyStyle>
#include <QWidget>

namespace Look {

namespace {

// Group box titles where the designed look has them, a little in from the
// platform style's place.
class GroupTitleStyle : public QProxyStyle
{
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control == CC_GroupBox && (part == SC_GroupBoxLabel || part == SC_GroupBoxCheckBox))
            rect.translate(2, 1);
        return rect;
    }
};

} // namespace

void PlaceGroupTitles(QGroupBox *group)
{
    static QStyle *const style = [] {
        auto *made = new GroupTitleStyle;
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
    return font;
}

void Fill(QWidget *widget, const QColor &colour)
{
    // The bevel of a panel takes its shades from the colour.
    QPalette palette = widget->palette();
    palette.setColor(widget->backgroundRole(), colour);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Light, colour.lighter(115));
    palette.setColor(QPalette::Midlight, colour.lighter(107));
    palette.setColor(QPalette::Dark, colour.darker(150));
    palette.setColor(QPalette::Shadow, colour.darker(300));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    // The controls on it keep their own colours: a button's edge is drawn
    // from the colour around it, which would otherwise be this one.
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->testAttribute(Qt::WA_SetPalette)) {
            QPalette own = QApplication::palette(child);
            own.setResolveMask(~QPalette::ResolveMask(0));
            child->setPalette(own);
        }
}

void Ink(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void Link(QWidget *widget, QFont face)
{
    face.setUnderline(true);
    widget->setFont(face);
    Ink(widget, Qt::blue);
}

} // namespace Look
