/*
 * Opens addresses through the desktop handler and fills the failure format's %d with a result
 * code.
 */
#include "platform/WebLink.h"

#include <QDesktopServices>

bool DesktopWebLink::Open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QString WebLinkFailureText(int resultCode) {
    return QString::fromUtf16(kWebLinkFailureFormat)
        .replace(QStringLiteral("%d"), QString::number(resultCode));
}
