#pragma once
// What the document needs to fetch linked resources: the network access
// service another component may install (nothing in the engine does, so
// without it nothing goes to the network), and the rules for local files.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace verbora {

// The largest linked resource read into memory (style sheets, images).
inline constexpr int64_t kMaxLinkedResourceSize = 64 * 1024 * 1024;

struct TWPHTTPAccessService {
    // A session opened with an agent text; nullptr when it fails.
    std::function<void*(const QString& Agent)> Open;
    std::function<bool(void* Session, const QString& Url)> Request;
    // The next piece of the answer; false or an empty piece at the end.
    std::function<bool(void* Session, QByteArray& Chunk)> Read;
    std::function<void(void* Session)> Close;
    // Told of every request (code 2 and the URL); optional.
    std::function<void(int32_t Code, const QString& Text)> Log;
    bool Installed() const { return Open && Request && Read && Close; }
};
TWPHTTPAccessService& WPHTTPAccessService();
// Everything (up to kMaxLinkedResourceSize bytes) the installed service
// delivers for the URL; empty without a service or when it fails.
QByteArray WPFetchLinkedResource(const QString& url);

// "url(x.png)", "url('x.png')" and "url(\"x.png\")" give x.png; characters
// up to code 13 are dropped from any link.
QString WPStripCssUrl(const QString& url);
// A link as a local file name: "file:" URLs decoded, backslashes turned
// into slashes, relative names resolved against LoadPath (the working
// directory is never changed).
QString WPLocalResourcePath(const QString& link, const QString& LoadPath);
// Reads a regular file of at most kMaxLinkedResourceSize bytes; devices,
// pipes, folders and larger files are refused.
bool WPReadLocalResource(const QString& path, QByteArray& data);

} // namespace verbora
