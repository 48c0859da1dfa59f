#pragma once

// What the windows need from the desktop shell: opening a link with the
// desktop's handler for its scheme (nothing is run through a shell, and a
// failure is silent: the caller relies on nothing), the author's two contact
// links, and the application-wide cursor that the links switch to a hand.

#include <QString>
#include <Qt>

namespace Shell {

void OpenLink(const QString &url);

// The author's contact details as configured at build time (config.h).
QString ContactEmail();
QString ContactWeb();

// "mailto:" + address + subject and body. Mail programs here expect the
// subject and body percent-encoded as UTF-8, so they are.
QString MailLinkUrl();
// The web address as a URL ending in "/".
QString WebLinkUrl();

} // namespace Shell

namespace Screen {

// The application-wide cursor, over every window of the program. Any shape
// but the arrow becomes the one override cursor (a second call replaces it
// rather than stacking another); the arrow removes the override.
void SetCursor(Qt::CursorShape shape);

} // namespace Screen
