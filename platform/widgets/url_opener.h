#pragma once
// The program's one way of handing an address or a file to the desktop
// (the browser, the PDF viewer, the package installer). It is replaceable
// so that tests record what would have been opened instead of starting
// programs.
#include <QUrl>

#include <functional>

namespace kesto::platform {

// Opens `url`; true when the desktop took it.
using TUrlOpener = std::function<bool(const QUrl& url)>;

// The installed opener; an empty one stands for the desktop's own
// (QDesktopServices::openUrl).
TUrlOpener& UrlOpenerHook();

// Hands `url` to the installed opener, else to the desktop.
bool OpenUrl(const QUrl& url);

} // namespace kesto::platform
