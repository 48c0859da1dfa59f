#include "shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace Shell {

void OpenLink(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace Shell
