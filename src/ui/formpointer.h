#pragma once

// The global pointer of a window, as the units share them (frmMain,
// AboutBox, ...). The window is made the first time code reaches it, so a
// window nobody opens costs nothing at start-up, and a caller never meets a
// window that is not there. It converts to a plain pointer to the window.

#include <QPointer>

template <typename Window> class FormPointer
{
public:
    using Maker = Window *(*)();

    explicit FormPointer(Maker make) : m_make(make) {}
    FormPointer(const FormPointer &) = delete;
    FormPointer &operator=(const FormPointer &) = delete;

    Window *get()
    {
        if (!m_window)
            m_window = m_make();
        return m_window;
    }
    Window *operator->() { return get(); }
    operator Window *() { return get(); }

    // Whether the window is there now; does not make it.
    bool made() const { return !m_window.isNull(); }

    // Destroys the window if it is there; the next use makes a new one.
    void destroy() { delete m_window.data(); }

private:
    Maker m_make;
    QPointer<Window> m_window; // empties itself when an owner destroys the window
};
