/*
 * Hands addresses to a replaceable function or else to the desktop, refusing invalid ones before
 * either is asked.
 */
#include "platform/widgets/url_opener.h"

#include <QDesktopServices>

namespace kesto::platform {

TUrlOpener& UrlOpenerHook() {
    static TUrlOpener hook;
    return hook;
}

bool OpenUrl(const QUrl& url) {
    if (!url.isValid()) return false;
    if (const TUrlOpener& hook = UrlOpenerHook()) return hook(url);
    return QDesktopServices::openUrl(url);
}

} // namespace kesto::platform
