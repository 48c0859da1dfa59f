#pragma once

// What assistive technology is told beyond the widgets' own accessibility:
// a label that flags a mistake is an alert, and is also spoken, as screen
// readers speak only notifications that appear; a plain widget can take the
// role it plays (the main window a window, its panels panes); and on the
// X11 accessibility bus the keypad's digits reach the program, not the
// screen reader's own keypad commands.

#include <QAccessible>
#include <QString>

class QLabel;
class QWidget;

namespace Accessibility {

// Gives the label the accessible role of an alert, named by its text. Call
// before the label is first shown.
void MakeAlert(QLabel *label);

// Tells assistive technology that the alert has just been raised, and has a
// screen reader speak its text even if it comes down at once.
void Announce(QLabel *alert);

// Gives a widget that Qt describes only by its class (a QWidget, a QFrame)
// the role it plays. Call before assistive technology first asks for it.
void SetRole(QWidget *widget, QAccessible::Role role);

// Sets the widget's description without telling assistive technology, which
// reads it when it next asks (a screen reader's "where am I"): a reader speaks
// every change of the focused widget's description at once.
void DescribeQuietly(QWidget *widget, const QString &description);

// Has a screen reader speak the text now, as a notification of the window.
void Say(QWidget *window, const QString &text);

// Keypad keys typed with NumLock on go to the program without passing
// through the screen reader. Qt hands every key to the accessibility bus
// first, describing it without NumLock (Qt has no such modifier), so a
// reader takes the keypad's digits and Enter for its own review commands.
// Call again after the accessibility bridge may have started anew (a drill's
// start): the keys pass here before they reach the bridge.
void LetKeypadThrough();

// Every window draws the focus from its first showing (Qt's styles draw it
// only once a key has moved it), so a keyboard user sees where keys go.
void ShowFocusFromTheStart();

// Draws a ring inside the frameless box while it has the focus, in the
// palette's highlight where that stands out from the box (else black or
// white); unfocused, the box is drawn as before.
void RingWhenFocused(QWidget *box);

// Makes the label a link to assistive technology (named by its text, with a
// press action that sends it Enter) and a stop of the Tab key, marked by a
// ring around its text while it has the focus. A click does not take the
// focus, so the mouse sees it as before.
void MakeLink(QLabel *label);

} // namespace Accessibility
