#pragma once

// What assistive technology is told beyond the widgets' own accessibility:
// a label that flags a mistake is an alert, so a screen reader speaks it as
// soon as it shows.

class QLabel;

namespace Accessibility {

// Gives the label the accessible role of an alert, named by its text. Call
// before the label is first shown.
void MakeAlert(QLabel *label);

// Tells assistive technology that the alert has just been raised.
void Announce(QLabel *alert);

} // namespace Accessibility
