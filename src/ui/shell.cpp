#include "shell.h"

#include "config.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace Shell {

void OpenLink(const QString &url)
{
    // Tolerant parsing keeps the percent-encoded parts as they are.
    QDesktopServices::openUrl(QUrl(url));
}

QString ContactEmail()
{
    return QString::fromUtf8(MORAVEL_EMAIL);
}

QString ContactWeb()
{
    return QString::fromUtf8(MORAVEL_WEB);
}

QString MailLinkUrl()
{
    const QString subject = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("谢谢你的回复")));
    const QString body = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("请在这儿写下你的建议或意见！")));
    return QStringLiteral("mailto:") + ContactEmail() + QStringLiteral("?subject=") + subject + QStringLiteral("&body=")
           + body;
}

QString WebLinkUrl()
{
    QString url = ContactWeb();
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

} // namespace Shell

namespace Screen {

void SetCursor(Qt::CursorShape shape)
{
    if (shape == Qt::ArrowCursor) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

} // namespace Screen
