#include "accessibility.h"

#include "look.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFocusFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace {

constexpr const char *RoleProperty = "moravelAccessibleRole";
constexpr const char *AnnouncerName = "moravelAnnouncer";

// A label in another role keeps its text as its name, as a plain label has.
class AccessibleLabel : public QAccessibleWidget
{
public:
    AccessibleLabel(QLabel *label, QAccessible::Role role) : QAccessibleWidget(label, role) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

class AccessibleLink : public AccessibleLabel
{
public:
    explicit AccessibleLink(QLabel *label) : AccessibleLabel(label, QAccessible::Link) {}

    QStringList actionNames() const override { return QStringList(pressAction()) + AccessibleLabel::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action != pressAction()) {
            AccessibleLabel::doAction(action);
            return;
        }
        // As the keyboard opens it, through the window's own handling.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(widget(), &key);
        }
    }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    const auto kind = static_cast<QAccessible::Role>(role.toInt());
    if (auto *label = qobject_cast<QLabel *>(widget); label && kind == QAccessible::Link)
        return new AccessibleLink(label);
    if (auto *label = qobject_cast<QLabel *>(widget); label && kind == QAccessible::AlertMessage)
        return new AccessibleLabel(label, kind);
    return new QAccessibleWidget(widget, kind);
}

// With NumLock on, X11 sets the second modifier of the key's state.
constexpr quint32 X11NumLockMask = 0x10;

bool typedWithNumLockOn(const QKeyEvent *event)
{
    if (!event->modifiers().testFlag(Qt::KeypadModifier))
        return false;
    const int key = event->key();
    // A digit or the decimal key from the keypad means NumLock is on; Enter
    // and the operators are the same either way.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Period || key == Qt::Key_Comma)
        return true;
    return (event->nativeModifiers() & X11NumLockMask) != 0;
}

// Sends the keypad's keys on as the program's own (not spontaneous) events,
// which Qt's accessibility bridge does not offer to the screen reader.
class KeypadPass : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !event->spontaneous())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!typedWithNumLockOn(key))
            return false;
        QKeyEvent own(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                      key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count(), key->device());
        QCoreApplication::sendEvent(watched, &own);
        event->setAccepted(own.isAccepted());
        return true;
    }
};

class FocusShown : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow())
                widget->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        return false;
    }
};

constexpr int RingWidth = 2;

// A focus ring along the inside of the rectangle, in the highlight where it
// stands out from the fill (a high-contrast palette's may not, on a box of
// the designed colour), else in a colour that does.
void drawRing(QPainter &painter, const QRect &rect, const QColor &fill, const QColor &highlight)
{
    QPen pen(Look::VisibleOn(fill, highlight), RingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = RingWidth / 2.0;
    painter.drawRect(QRectF(rect).adjusted(half, half, -half, -half));
}

// A ring over the box's edges, drawn after the box while it has the focus.
class FocusRing : public QObject
{
public:
    explicit FocusRing(QWidget *box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_box->update();
        if (event->type() != QEvent::Paint || !m_box->hasFocus())
            return false;
        // The box paints itself first, then the ring goes over it.
        static_cast<QObject *>(m_box)->event(event);
        QPainter painter(m_box);
        const QPalette &colours = m_box->palette();
        drawRing(painter, m_box->rect(), colours.color(QPalette::Active, m_box->backgroundRole()),
                 colours.color(QPalette::Active, QPalette::Highlight));
        return true;
    }

private:
    QWidget *m_box;
};

// A ring around a link's text while the link has the focus. The link's own
// rectangle may hold no room around its text, and the chooser's two links
// touch, so the ring is a widget of its own over the link's parent, shown
// only then. It is a QFocusFrame because assistive technology leaves those
// out; it follows the link's focus itself.
class LinkFocusRing : public QFocusFrame
{
public:
    explicit LinkFocusRing(QLabel *link) : QFocusFrame(link->parentWidget()), m_link(link)
    {
        hide();
        link->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_link)
            return QFocusFrame::eventFilter(watched, event);
        if (event->type() == QEvent::FocusIn) {
            setGeometry(around(textRect().translated(m_link->pos())));
            raise();
            show();
            // A label that sees the focus come turns to laying its text out
            // as a document, from then on a pixel off where it was drawn.
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            hide();
            return true;
        }
        if (event->type() == QEvent::Hide)
            hide();
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        // Drawn on the fill behind the link, as the boxes' rings on theirs.
        QPainter painter(this);
        drawRing(painter, rect(), parentWidget()->palette().color(QPalette::Active, parentWidget()->backgroundRole()),
                 palette().color(QPalette::Active, QPalette::Highlight));
    }

private:
    static constexpr int Gap = 1; // between the text and the ring

    QRect textRect() const
    {
        return m_link->style()->itemTextRect(m_link->fontMetrics(), m_link->contentsRect(), m_link->alignment(),
                                             m_link->isEnabled(), m_link->text());
    }

    static QRect around(const QRect &text)
    {
        const int out = Gap + RingWidth;
        return text.adjusted(-out, -out, out, out);
    }

    QLabel *m_link;
};

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setRoleProperty(QWidget *widget, QAccessible::Role role)
{
    install();
    widget->setProperty(RoleProperty, static_cast<int>(role));
    // Building the widget may already have made it an interface of its
    // class; drop that, so the next query makes the one of its role.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

} // namespace

namespace Accessibility {

void MakeAlert(QLabel *label)
{
    setRoleProperty(label, QAccessible::AlertMessage);
}

void SetRole(QWidget *widget, QAccessible::Role role)
{
    setRoleProperty(widget, role);
}

void Announce(QLabel *alert)
{
    QAccessibleEvent event(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    Say(alert->window(), alert->text());
}

void DescribeQuietly(QWidget *widget, const QString &description)
{
    if (widget->accessibleDescription() == description)
        return;
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
    widget->setAccessibleDescription(description);
    QAccessible::installUpdateHandler(previous);
}

void Say(QWidget *window, const QString &text)
{
    if (!QAccessible::isActive())
        return;
    // Screen readers speak a notification when it appears, and only then: a
    // widget that draws nothing, in the window, appears anew for each text
    // and stays, so that what it says never depends on how long anything is
    // shown.
    auto *announcer = window->findChild<QWidget *>(QLatin1String(AnnouncerName), Qt::FindDirectChildrenOnly);
    if (!announcer) {
        announcer = new QWidget(window);
        announcer->setObjectName(QLatin1String(AnnouncerName));
        announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
        announcer->setFocusPolicy(Qt::NoFocus);
        announcer->setGeometry(0, 0, 0, 0);
        setRoleProperty(announcer, QAccessible::Notification);
    }
    announcer->hide();
    announcer->setAccessibleName(text);
    announcer->show();
}

void ShowFocusFromTheStart()
{
    static QPointer<FocusShown> shown;
    if (!shown) {
        shown = new FocusShown(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(shown);
    }
}

void RingWhenFocused(QWidget *box)
{
    new FocusRing(box);
}

void MakeLink(QLabel *label)
{
    setRoleProperty(label, QAccessible::Link);
    label->setFocusPolicy(Qt::TabFocus);
    new LinkFocusRing(label);
}

void LetKeypadThrough()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    static QPointer<KeypadPass> pass;
    if (!pass)
        pass = new KeypadPass(QCoreApplication::instance());
    // The filter installed last sees the events first.
    QCoreApplication::instance()->installEventFilter(pass);
}

} // namespace Accessibility
