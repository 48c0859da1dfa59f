#include "windowframe.h"

#include <QWidget>

#include <windows.h>

#include <dwmapi.h>

#include <cmath>

// Windows draws the frame itself, and Qt knows it as soon as the window exists.
QMargins WindowFrame::FromWindowManager(const QWidget *)
{
    return {};
}

QMargins WindowFrame::Overhang(const QWidget *window)
{
    // A maximised or full-screen window is placed by Windows itself.
    if (!window->testAttribute(Qt::WA_WState_Created) || !window->isVisible() || window->isMaximized()
        || window->isFullScreen())
        return {};
    const auto handle = reinterpret_cast<HWND>(window->winId());
    // Where the desktop window manager composes the window, what it shows
    // is the extended frame (the sizing borders left out, which may lie off
    // the screen as a snapped window's do); elsewhere the whole window
    // rectangle is drawn. Both in the monitor's own pixels, as the work
    // area is, for a process aware of each monitor's scale.
    RECT drawn{};
    if (FAILED(::DwmGetWindowAttribute(handle, DWMWA_EXTENDED_FRAME_BOUNDS, &drawn, sizeof drawn))
        || ::IsRectEmpty(&drawn)) {
        if (!::GetWindowRect(handle, &drawn))
            return {};
    }
    const POINT centre{drawn.left + (drawn.right - drawn.left) / 2, drawn.top + (drawn.bottom - drawn.top) / 2};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST), &monitor))
        return {};
    const RECT &area = monitor.rcWork;
    const qreal scale = window->devicePixelRatioF();
    const auto beyond = [scale](LONG pixels) {
        return pixels > 0 ? int(std::ceil(pixels / scale)) : 0;
    };
    return QMargins(beyond(area.left - drawn.left), beyond(area.top - drawn.top), beyond(drawn.right - area.right),
                    beyond(drawn.bottom - area.bottom));
}
