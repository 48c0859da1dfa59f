#include "placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Placement {

namespace {

// The frame that the window manager last put around a window of ours. Until
// it has framed a window, Qt does not know the frame's size; the next window
// is then expected to get the same frame.
QMargins lastFrame;

QMargins frameOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

class ScreenKeeper : public QObject
{
public:
    explicit ScreenKeeper(QWidget *window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show) {
            m_frame = frameOf(m_window);
            FitOnScreen(m_window);
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_window->isVisible()) {
            // The frame arrives after the window is mapped; moves by the user
            // with a known frame are left as they are.
            const QMargins frame = frameOf(m_window);
            if (frame != m_frame) {
                m_frame = frame;
                FitOnScreen(m_window);
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    QMargins m_frame;
};

} // namespace

QPoint Within(const QRect &area, QPoint wanted, QSize outer)
{
    const auto axis = [](int wantedStart, int size, int areaStart, int areaSize) {
        return std::max(areaStart, std::min(wantedStart, areaStart + areaSize - size));
    };
    return {axis(wanted.x(), outer.width(), area.x(), area.width()),
            axis(wanted.y(), outer.height(), area.y(), area.height())};
}

void FitOnScreen(QWidget *window)
{
    QRect outer = window->frameGeometry();
    QMargins frame = frameOf(window);
    if (!frame.isNull())
        lastFrame = frame;
    else if (!window->windowFlags().testFlag(Qt::FramelessWindowHint))
        outer = outer.marginsAdded(lastFrame).translated(lastFrame.left(), lastFrame.top());
    const QScreen *screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    // At a scale that is not whole, Qt rounds the screen's size and the
    // window's to whole pixels each on its own, up as often as not: a pixel
    // to spare keeps the device pixels on the screen too.
    const qreal scale = screen->devicePixelRatio();
    if (scale != std::floor(scale))
        area.adjust(0, 0, -1, -1);
    const QPoint place = Within(area, outer.topLeft(), outer.size());
    if (place != outer.topLeft())
        window->move(place); // a window's position is that of its frame
}

void KeepOnScreen(QWidget *window)
{
    new ScreenKeeper(window);
}

} // namespace Placement
