#include "numlockhint.h"

#include "accessibility.h"
#include "keys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <tuple>

namespace {

constexpr int ShownMs = 10000;
constexpr int Gap = 2; // between the box and the hint

QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

qint64 coveredArea(const QRect &place, const QList<QRect> &rects)
{
    qint64 area = 0;
    for (const QRect &rect : rects) {
        const QRect common = place.intersected(rect);
        if (!common.isEmpty())
            area += qint64(common.width()) * common.height();
    }
    return area;
}

bool isKeypadDigit(const QKeyEvent *event)
{
    return event->modifiers().testFlag(Qt::KeypadModifier) && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9;
}

} // namespace

const QString NumLockHint::Text =
    QStringLiteral("小键盘的数字锁定(NumLock)已关闭，按键不会输入数字。\n请按一下 NumLock 键，再输入数字。");

NumLockHint::NumLockHint(QObject *parent) : QObject(parent)
{
    m_shownFor.setSingleShot(true);
    connect(&m_shownFor, &QTimer::timeout, this, &NumLockHint::withdraw);
}

NumLockHint::~NumLockHint()
{
    delete m_tip;
}

void NumLockHint::watch(QWidget *box)
{
    box->installEventFilter(this);
}

void NumLockHint::arm()
{
    m_armed = true;
}

QLabel *NumLockHint::shown() const
{
    return m_tip && m_tip->isVisible() ? m_tip.data() : nullptr;
}

bool NumLockHint::eventFilter(QObject *watched, QEvent *event)
{
    // The window of a shown hint: it keeps to its box when the window moves.
    if (watched == m_window) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            place();
        return false;
    }
    auto *box = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (Keys::IsKeypadNavigation(key->key(), key->modifiers())) {
            if (m_armed && box) {
                m_armed = false;
                showAt(box);
            }
        } else if (isKeypadDigit(key) || key->key() == Qt::Key_NumLock) {
            withdraw();
        }
        break;
    }
    case QEvent::Show: // each showing of a dialog tells once
        m_armed = true;
        break;
    case QEvent::Hide:
    case QEvent::FocusOut:
        withdraw();
        break;
    case QEvent::Move: // laid out afresh in a resized window
    case QEvent::Resize:
        if (watched == m_box)
            place();
        break;
    default:
        break;
    }
    return false;
}

void NumLockHint::showAt(QWidget *box)
{
    QWidget *window = box->window();
    if (m_tip && m_tip->parentWidget() != window)
        delete m_tip;
    if (!m_tip) {
        // A tooltip of the box's window, as a tooltip is: it lays over the
        // designed window without changing it, takes no focus, and the window
        // system keeps it with that window (Wayland places it only relative
        // to its window).
        m_tip = new QLabel(Text, window, Qt::ToolTip | Qt::FramelessWindowHint);
        m_tip->setAttribute(Qt::WA_ShowWithoutActivating);
        m_tip->setPalette(QToolTip::palette());
        m_tip->setFont(QToolTip::font());
        m_tip->setForegroundRole(QPalette::ToolTipText);
        m_tip->setBackgroundRole(QPalette::ToolTipBase);
        m_tip->setAutoFillBackground(true);
        m_tip->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_tip->setMargin(4);
        Accessibility::MakeAlert(m_tip);
    }
    m_tip->adjustSize();
    m_box = box;
    if (m_window != window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        window->installEventFilter(this);
    }
    place();
    m_tip->show();
    Accessibility::Announce(m_tip);
    m_shownFor.start(ShownMs);
}

// Beside the box, keeping clear of the window's texts and controls: the
// error flag may come up under it at the next Enter.
void NumLockHint::place()
{
    if (!m_tip || !m_box)
        return;
    QWidget *window = m_box->window();
    QList<QRect> texts;
    QList<QRect> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget == m_box || widget->window() != window || m_box->isAncestorOf(widget))
            continue;
        if (qobject_cast<QLabel *>(widget))
            texts << onScreen(widget);
        else if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractButton *>(widget)
                 || qobject_cast<QComboBox *>(widget))
            controls << onScreen(widget);
    }
    m_tip->move(Place(onScreen(m_box), m_tip->size(), m_box->screen()->availableGeometry(), texts, controls).topLeft());
}

QRect NumLockHint::Place(const QRect &box, const QSize &size, const QRect &area, const QList<QRect> &texts,
                         const QList<QRect> &controls)
{
    const QRect below(QPoint(box.left(), box.bottom() + 1 + Gap), size);
    const QRect above(QPoint(box.left(), box.top() - Gap - size.height()), size);
    QRect best;
    std::tuple<bool, qint64, qint64> bestCost;
    for (const QRect &wanted : {below, above}) {
        QRect place = wanted;
        place.moveLeft(qBound(area.left(), place.left(), qMax(area.left(), area.right() - place.width() + 1)));
        place.moveTop(qBound(area.top(), place.top(), qMax(area.top(), area.bottom() - place.height() + 1)));
        const std::tuple cost{place.top() != wanted.top(), coveredArea(place, texts), coveredArea(place, controls)};
        if (best.isNull() || cost < bestCost) {
            best = place;
            bestCost = cost;
        }
    }
    return best;
}

void NumLockHint::withdraw()
{
    m_shownFor.stop();
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    m_box = nullptr;
    if (m_tip)
        m_tip->hide();
}
