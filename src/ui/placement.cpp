#include "placement.h"

#include "windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // While a window manager reparents a window, Qt can briefly report an
    // empty frame around it: no frame is known then.
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return {};
    return frame;
}

// The frame as Qt knows it, else as the window manager tells it.
QMargins knownFrameOf(const QWidget *window)
{
    const QMargins frame = frameOf(window);
    return frame.isNull() ? WindowFrame::FromWindowManager(window) : frame;
}

// The screens that are monitors of their own. A screen that encloses another
// one (the whole desktop that some X servers list beside its monitors, or the
// larger of two mirrored screens) shows no more than the screens inside it.
QList<QScreen *> monitors()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QScreen *> result;
    for (QScreen *screen : screens) {
        const bool enclosesAnother = std::any_of(screens.cbegin(), screens.cend(), [&](const QScreen *other) {
            return other != screen && screen->geometry().contains(other->geometry())
                   && screen->geometry() != other->geometry();
        });
        if (!enclosesAnother)
            result.append(screen);
    }
    return result;
}

// The monitor a window of that outer place belongs on: the one under its
// centre, else the one that shows most of it, else the nearest.
QScreen *monitorFor(const QRect &outer, QScreen *fallback)
{
    const QList<QScreen *> candidates = monitors();
    QScreen *best = nullptr;
    qint64 bestScore = 0;
    for (QScreen *screen : candidates) {
        const QRect area = screen->geometry();
        if (area.contains(outer.center()))
            return screen;
        const QRect shown = area.intersected(outer);
        const qint64 score = shown.isEmpty() ? 0 : qint64(shown.width()) * shown.height();
        if (score > bestScore) {
            best = screen;
            bestScore = score;
        }
    }
    if (best)
        return best;
    int nearest = std::numeric_limits<int>::max();
    for (QScreen *screen : candidates) {
        const QRect area = screen->geometry();
        const QPoint inside(std::clamp(outer.center().x(), area.left(), area.right()),
                            std::clamp(outer.center().y(), area.top(), area.bottom()));
        const int distance = (inside - outer.center()).manhattanLength();
        if (distance < nearest) {
            nearest = distance;
            best = screen;
        }
    }
    return best ? best : fallback;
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
        switch (event->type()) {
        case QEvent::Show:
            m_frame = knownFrameOf(m_window);
            FitOnScreen(m_window);
            m_place = m_window->pos();
            // Window managers set a frame's parts one after the other, and
            // the last (a border at the bottom) can come with no move or
            // resize of the window: look again a little later.
            for (int ms : {100, 400, 1000, 2500})
                QTimer::singleShot(ms, this, [this] { settle(true); });
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            settle(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // `again`: fit the window even if its frame is the one it had.
    void settle(bool again)
    {
        if (!m_window->isVisible())
            return;
        // A window moved while the window manager maps it can be placed
        // right on screen while Qt takes it to be at 0,0 (seen at scales
        // other than 1), and tells assistive technology so: it is given its
        // place again.
        if (m_place && *m_place != QPoint(0, 0) && m_window->geometry().topLeft() == QPoint(0, 0)
            && m_window->pos() != *m_place)
            m_window->move(*m_place);
        // While the window manager maps the window it can still place it
        // by its inside, the frame off the monitor (seen with a frame Qt
        // already knew from an earlier showing): the timed looks of a
        // showing fit it again. Not at every move: on Windows at 144 DPI the
        // moves of a dialog being shown pass through places that a fit
        // would make worse. Later moves by the user with a known frame are
        // left as they are.
        const QMargins frame = knownFrameOf(m_window);
        if (frame != m_frame || again) {
            m_frame = frame;
            const QPoint before = m_window->pos();
            FitOnScreen(m_window);
            if (m_window->pos() != before)
                m_place = m_window->pos();
        }
    }

    QWidget *m_window;
    QMargins m_frame;
    std::optional<QPoint> m_place; // where this showing put the window
};

// Where the window system draws more of the window than the frame Qt counts
// (Windows' sizing borders, under Wine) and that part lies off the area, the
// window gives way as it does for its frame, that part taken as frame.
void giveWayToUncounted(QWidget *window, const QRect &area, const QRect &outer)
{
    const QMargins over = WindowFrame::Overhang(window);
    if (over.isNull())
        return;
    const QRect drawn = outer.marginsAdded(over);
    const QSize extra = drawn.size() - window->size();
    const QSize fitting =
        Shrunk(area.size(), drawn.size(), window->minimumSize() + extra, window->maximumSize() + extra);
    if (fitting != drawn.size())
        window->resize(window->size() + (fitting - drawn.size()));
    const QPoint place = Within(area, drawn.topLeft(), fitting);
    if (place != drawn.topLeft())
        window->move(window->pos() + (place - drawn.topLeft()));
}

} // namespace

int PrimaryIndex(const QList<QRect> &monitors, const QRect &primary)
{
    if (const qsizetype same = monitors.indexOf(primary); same >= 0)
        return int(same);
    // The primary screen is the whole desktop (Xvfb's one output, or a
    // server that lists the desktop beside its monitors): the monitors in
    // it stand for it, and the one nearest its origin most of all.
    QList<int> candidates;
    for (int i = 0; i < monitors.size(); ++i)
        if (primary.contains(monitors[i]))
            candidates << i;
    if (candidates.isEmpty())
        for (int i = 0; i < monitors.size(); ++i)
            candidates << i;
    int best = -1;
    int nearest = std::numeric_limits<int>::max();
    for (int i : candidates) {
        const QRect &area = monitors[i];
        const QPoint origin = primary.topLeft();
        const QPoint inside(std::clamp(origin.x(), area.left(), area.right()),
                            std::clamp(origin.y(), area.top(), area.bottom()));
        const int distance = (inside - origin).manhattanLength();
        if (distance < nearest) {
            nearest = distance;
            best = i;
        }
    }
    return best;
}

QScreen *PrimaryMonitor()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return nullptr;
    const QList<QScreen *> candidates = monitors();
    QList<QRect> areas;
    for (const QScreen *screen : candidates)
        areas << screen->geometry();
    const int index = PrimaryIndex(areas, primary->geometry());
    return index < 0 ? primary : candidates[index];
}

void PlaceAsDesigned(QWidget *window, QPoint designed)
{
    const QScreen *primary = PrimaryMonitor();
    window->move(primary ? primary->geometry().topLeft() + designed : designed);
}

void CentreOnPrimary(QWidget *window)
{
    const QScreen *primary = PrimaryMonitor();
    if (!primary)
        return;
    const QRect area = primary->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

QPoint Within(const QRect &area, QPoint wanted, QSize outer)
{
    const auto axis = [](int wantedStart, int size, int areaStart, int areaSize) {
        return std::max(areaStart, std::min(wantedStart, areaStart + areaSize - size));
    };
    return {axis(wanted.x(), outer.width(), area.x(), area.width()),
            axis(wanted.y(), outer.height(), area.y(), area.height())};
}

QSize Shrunk(QSize area, QSize outer, QSize minimum, QSize maximum)
{
    if (minimum == maximum)
        return outer; // fixed
    const auto axis = [](int size, int room, int least) {
        return size > room ? std::max(room, least) : size;
    };
    return {axis(outer.width(), area.width(), minimum.width()), axis(outer.height(), area.height(), minimum.height())};
}

void FitOnScreen(QWidget *window)
{
    QMargins frame = frameOf(window);
    QRect outer = frame.isNull() ? window->geometry() : window->frameGeometry();
    // Framed, but Qt has not learned the frame yet: it then places the window
    // by its inside, where the frame's outside is wanted.
    QPoint insideFrame;
    if (frame.isNull() && window->isVisible()) {
        frame = WindowFrame::FromWindowManager(window);
        outer = outer.marginsAdded(frame);
        insideFrame = QPoint(frame.left(), frame.top());
    }
    if (!frame.isNull())
        lastFrame = frame;
    else if (!window->windowFlags().testFlag(Qt::FramelessWindowHint))
        outer = outer.marginsAdded(lastFrame).translated(lastFrame.left(), lastFrame.top());
    const QScreen *screen = monitorFor(outer, window->screen());
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    // At a scale that is not whole, Qt rounds the screen's size and the
    // window's to whole pixels each on its own, up as often as not: a pixel
    // to spare keeps the device pixels on the screen too.
    const qreal scale = screen->devicePixelRatio();
    if (scale != std::floor(scale))
        area.adjust(0, 0, -1, -1);
    // A window that can be resized and is larger than the area is made
    // smaller, down to its minimum; the fixed dialogs are only moved.
    const QSize fitting = Shrunk(area.size(), outer.size(), window->minimumSize() + (outer.size() - window->size()),
                                 window->maximumSize() + (outer.size() - window->size()));
    if (fitting != outer.size()) {
        window->resize(window->size() + (fitting - outer.size()));
        outer.setSize(fitting);
    }
    const QPoint place = Within(area, outer.topLeft(), outer.size());
    if (place != outer.topLeft())
        window->move(place + insideFrame); // a window's position is that of its frame, where Qt knows it
    // A window as large as the area along a side (made so, or more) has no
    // room left for what the window system draws beyond Qt's frame; one with
    // room to spare keeps the place it has always had.
    if (outer.width() >= area.width() || outer.height() >= area.height())
        giveWayToUncounted(window, area, outer.translated(place - outer.topLeft()));
}

void KeepOnScreen(QWidget *window)
{
    new ScreenKeeper(window);
}

} // namespace Placement
