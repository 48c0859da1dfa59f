#pragma once

// What the program's dialogs share: none has a cancel button, so Esc never
// closes one; Enter on a focused push button presses it, as Space does; and
// the end of a showing restores the default cursor that a contact link may
// have changed.

#include <QDialog>

#include <functional>

class QLabel;

class TForm : public QDialog
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);

protected:
    // A fixed dialog frame with a close box and neither minimise nor maximise
    // button, at the designed size.
    void useDialogFrame();

    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

// The boxes that the designed layout gives a named input method fall back to
// the plain keyboard layout, as they would where that input method is
// missing: the desktop's input method (ibus, fcitx) stays out of them, so
// keys arrive as the layout types them, never full-width and never as a
// preedit or a list of candidates.
void TurnInputMethodOff(QWidget *box);

// Shift+Space types nothing in the box. With the input method off, the
// full/half-width key that Chinese input-method users press by habit would
// type a blank into a number; every other key reaches the box as before.
void IgnoreWidthToggle(QWidget *box);

// The handlers of a window's two contact links and of the panel that holds
// them; each runs inside the application's guard.
struct ContactLinkHandlers
{
    std::function<void()> mailClick;
    std::function<void()> webClick;
    std::function<void()> mailMouseMove;
    std::function<void()> webMouseMove;
    std::function<void()> panelMouseMove; // moves over the panel's own surface only
};

// Labels have no click or mouse-move signals: this watches the two links and
// their panel and calls the handlers. The links become Tab stops that Enter
// and Space open as a click does. The watcher belongs to `window`.
void WatchContactLinks(QWidget *window, QLabel *mailLink, QLabel *webLink, QWidget *panel,
                       ContactLinkHandlers handlers);
