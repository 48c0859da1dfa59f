#include "windowframe.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t frameExtentsAtom(xcb_connection_t *connection)
{
    static const xcb_atom_t atom = [connection] {
        constexpr char name[] = "_NET_FRAME_EXTENTS";
        const ReplyPointer<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return atom;
}

} // namespace

QMargins WindowFrame::FromWindowManager(const QWidget *window)
{
    // Only on X (not on Wayland or the offscreen platform, where the
    // interface is there but holds no connection).
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection()
        || !window->testAttribute(Qt::WA_WState_Created))
        return {};
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t atom = frameExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return {};
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, xcb_window_t(window->winId()), atom, XCB_ATOM_CARDINAL, 0, 4),
            nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return {};
    // Left, right, top, bottom, in the screen's pixels.
    const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    const qreal scale = window->devicePixelRatioF();
    return QMargins(qRound(sides[0] / scale), qRound(sides[2] / scale), qRound(sides[1] / scale),
                    qRound(sides[3] / scale));
}

// The window manager's frame is the whole of what is drawn, and the
// placement counts it already.
QMargins WindowFrame::Overhang(const QWidget *)
{
    return {};
}
