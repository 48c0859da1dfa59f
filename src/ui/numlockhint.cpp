#include "numlockhint.h"

#include "accessibility.h"
#include "keys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

constexpr int ShownMs = 10000;

bool isKeypadDigit(const QKeyEvent *event)
{
    return event->modifiers().testFlag(Qt::KeypadModifier) && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9;
}

} // namespace

const QString NumLockHint::Text = QStringLiteral("小键盘的数字锁定(NumLock)已关闭，按键不会输入数字。\n请按一下 NumLock 键，再输入数字。");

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
    default:
        break;
    }
    return false;
}

void NumLockHint::showAt(QWidget *box)
{
    if (!m_tip) {
        // A window of its own, as a tooltip is: it lays over the designed
        // window without changing it, and takes no focus.
        m_tip = new QLabel(Text);
        m_tip->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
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

    // Under the box, or over it where the screen ends first; always on the
    // screen that shows the box.
    const QRect area = box->screen()->availableGeometry();
    const QPoint below = box->mapToGlobal(QPoint(0, box->height() + 2));
    QRect place(below, m_tip->size());
    if (place.bottom() > area.bottom())
        place.moveBottom(box->mapToGlobal(QPoint(0, -2)).y());
    place.moveLeft(qBound(area.left(), place.left(), qMax(area.left(), area.right() - place.width() + 1)));
    place.moveTop(qBound(area.top(), place.top(), qMax(area.top(), area.bottom() - place.height() + 1)));
    m_tip->move(place.topLeft());
    m_tip->show();
    Accessibility::Announce(m_tip);
    m_shownFor.start(ShownMs);
}

void NumLockHint::withdraw()
{
    m_shownFor.stop();
    if (m_tip)
        m_tip->hide();
}
