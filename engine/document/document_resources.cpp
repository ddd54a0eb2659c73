// Linked resources of loaded text (style sheets, images) and the image hooks
// of writers. Resources come from the events, from parts embedded in the
// input, from local files, and from the network only through an installed
// access service.
#include "engine/document/document_resources.h"
#include "engine/document/document_collection.h"
#include "engine/document/path_text.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "engine/model/wp_object.h"
#include "platform/streams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

namespace verbora {

TWPHTTPAccessService& WPHTTPAccessService() {
    // One service for the whole program, built at the first call. A component installs itself by
    // assigning the members through the returned reference; until Open, Request, Read and Close
    // are all set, Installed() is false.
    static TWPHTTPAccessService service;
    return service;
}

namespace {
bool StartsWithCI(const QString& s, const char* prefix) {
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QByteArray FetchFromService(const QString& url) {
    return WPFetchLinkedResource(url);
}
} // namespace

QByteArray WPFetchLinkedResource(const QString& url) {
    TWPHTTPAccessService& service = WPHTTPAccessService();
    if (!service.Installed()) return {};
    void* handle = service.Open(QStringLiteral("Kesto"));
    if (!handle) return {};
    QByteArray data;
    if (service.Request(handle, url)) {
        QByteArray chunk;
        // The size is tested before each read, so the data can pass the limit by no more than the
        // last piece. The test after the loop then drops everything, so a caller gets a complete
        // resource or none, not a cut one.
        while (data.size() <= kMaxLinkedResourceSize && service.Read(handle, chunk) &&
               !chunk.isEmpty()) {
            data += chunk;
            // Emptied so that a Read which returns true without writing anything ends the loop
            // instead of adding the same piece again.
            chunk.clear();
        }
        if (data.size() > kMaxLinkedResourceSize) data.clear();
    }
    // Runs after a refused request too, because the session was already opened.
    service.Close(handle);
    return data;
}

QString WPStripCssUrl(const QString& url) {
    QString s = url.trimmed();
    // Quotes are taken off only inside url(...), and only as a matching pair. For url( 'a b.png' )
    // the steps leave 'a b.png' ), then 'a b.png', then a b.png; the inner space stays.
    if (StartsWithCI(s, "url(")) {
        s = s.mid(4).trimmed();
        if (s.endsWith(QLatin1Char(')'))) s.chop(1);
        s = s.trimmed();
        if (s.size() >= 2 && (s.front() == QLatin1Char('"') || s.front() == QLatin1Char('\'')) &&
            s.back() == s.front())
            s = s.mid(1, s.size() - 2);
    }
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() > 13) out += c;
    return out;
}

QString WPLocalResourcePath(const QString& link, const QString& LoadPath) {
    QString name = link;
    if (StartsWithCI(name, "file:")) {
        const QString local = QUrl(name).toLocalFile();
        if (!local.isEmpty()) {
            name = local;
        } else {
            // The longest prefix comes first, since each shorter one also matches the longer forms
            // and would leave extra slashes in the name.
            for (const char* prefix : {"file:////", "file:///", "file://"})
                if (StartsWithCI(name, prefix)) {
                    name = name.mid(int(strlen(prefix)));
                    break;
                }
        }
    }
    // Documents written on Windows separate folders with backslashes.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty()) return {};
    if (QDir::isRelativePath(name) && !LoadPath.isEmpty()) {
        QString base = LoadPath;
        // The base may be a file URL itself. The inner call gets an empty LoadPath, so it cannot
        // recurse a second time.
        if (StartsWithCI(base, "file:")) base = WPLocalResourcePath(base, QString());
        base.replace(QLatin1Char('\\'), QLatin1Char('/'));
        name = QDir(base).absoluteFilePath(name);
    }
    // Folds the dot parts after joining: ../img/x.png against /docs/a becomes /docs/img/x.png.
    return QDir::cleanPath(name);
}

bool WPReadLocalResource(const QString& path, QByteArray& data) {
    data.clear();
    if (path.isEmpty()) return false;
    struct stat st {};
    // Only regular files: a device or a pipe could block or never end.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxLinkedResourceSize)
        return false;
    // The limit is given again because the file can grow between the size check and the read.
    std::optional<QByteArray> bytes = kesto::platform::ReadWholeFile(path, kMaxLinkedResourceSize);
    if (!bytes) return false;
    data = std::move(*bytes);
    return true;
}

QString TWPRTFDataCollectionBase::HTTPPrepareURL(const QString& url,
                                                 const QString& LoadPath) const {
    const QString path = LoadPath.isEmpty() ? LastLoadPath() : LoadPath;
    if (IsWebAddress(url)) return url;
    // When two slashes meet, one is dropped: base/ and /a.png give base/a.png. In other cases the
    // texts are joined as they stand, so the path has to bring its own closing slash.
    if (path.endsWith(QLatin1Char('/')) && url.startsWith(QLatin1Char('/')))
        return path + url.mid(1);
    return path + url;
}

// Tries the internal hook, the public event, the network service and a local file in that order,
// each only while Ok is still false. An empty result can mean either a failure or a resource that
// is itself empty.
QByteArray TWPRTFDataCollectionBase::RequestHTTPString(TWPCustomTextReader* Reader,
                                                       const QString& LoadPath,
                                                       const QString& url) {
    QByteArray result;
    bool Ok = false;
    try {
        if (_InternOnRequestHTTPString)
            _InternOnRequestHTTPString(this, Reader, LoadPath, url, result, Ok);
        if (!Ok && OnRequestHTTPString)
            OnRequestHTTPString(this, Reader, LoadPath, url, result, Ok);
        // A relative link counts as a web resource when the text it belongs to was loaded from the
        // web, hence the test of LoadPath as well.
        if (!Ok && WPHTTPAccessService().Installed() &&
            (IsWebAddress(url) || IsWebAddress(LoadPath))) {
            result = FetchFromService(IsWebAddress(url) ? url : HTTPPrepareURL(url, LoadPath));
            Ok = !result.isEmpty();
        }
        const QString cssPath = Reader ? Reader->CssPath() : QString();
        if (!Ok && (!url.isEmpty() || !cssPath.isEmpty())) {
            // A style sheet path set on the reader takes the place of url here, which is why this
            // step also runs with an empty url.
            const QString file = WPLocalResourcePath(cssPath.isEmpty() ? url : cssPath, LoadPath);
            Ok = WPReadLocalResource(file, result);
        }
    } catch (...) {
        // A resource that cannot be had is simply missing.
        Ok = false;
    }
    // A hook may have filled the result without reporting success, or thrown halfway; such
    // leftovers must not reach the caller.
    if (!Ok) result.clear();
    return result;
}

// Fills TextObject from the first source that works: a part embedded in the input, the two hooks,
// the network, then a local file. True means a source reported success. Exceptions end here as
// false, so one bad picture does not stop the loading of the text.
bool TWPRTFDataCollectionBase::RequestHTTPImage(TWPCustomTextReader* Reader,
                                                const QString& LoadPath, const QString& url,
                                                TWPTextObj* TextObject) {
    if (!TextObject) return false;
    const QString link = WPStripCssUrl(url);
    TWPDocumentLink* self = this;
    try {
        // Parts carried inside the input (MIME).
        if (Reader && !Reader->EmbeddedImageElements().empty()) {
            TWPTextReaderWriterEmbeddedData* part = Reader->FindEmbeddedData(link);
            // The link is looked up as written first, then without its scheme: cid:img1 is tried
            // again as img1.
            if (!part && StartsWithCI(link, "cid:")) part = Reader->FindEmbeddedData(link.mid(4));
            if (part) {
                const QByteArray& bytes = part->FDataRef ? *part->FDataRef : part->FData;
                if (!bytes.isEmpty()) {
                    QByteArray copy = bytes;
                    QBuffer buffer(&copy);
                    buffer.open(QIODevice::ReadOnly);
                    const QString suffix = QFileInfo(part->FFileName).suffix();
                    // If the embedded part cannot be loaded as a picture, the search goes on with
                    // the hooks below.
                    if (TextObject->LoadObjFromStream(suffix.isEmpty() ? QString()
                                                                       : QLatin1Char('.') + suffix,
                                                      &buffer, self))
                        return true;
                }
            }
        }
        bool Ok = false;
        if (_InternOnRequestHTTPImage)
            _InternOnRequestHTTPImage(this, Reader, LoadPath, link, TextObject, Ok);
        if (!Ok && OnRequestHTTPImage)
            OnRequestHTTPImage(this, Reader, LoadPath, link, TextObject, Ok);
        if (Ok) return true;

        if (WPHTTPAccessService().Installed() && (IsWebAddress(link) || IsWebAddress(LoadPath))) {
            const QString full = HTTPPrepareURL(link, LoadPath);
            TWPObject* known = nullptr;
            // The document is asked for an object under the full URL before anything is fetched,
            // so a known picture is shared and not downloaded again.
            if (LocateWPObject(known, full)) {
                TextObject->SetObjRef(known);
                return true;
            }
            const QByteArray data = FetchFromService(full);
            // An answer that starts like markup is an error page.
            if (!data.isEmpty() && !data.left(10).contains('<')) {
                QByteArray copy = data;
                QBuffer buffer(&copy);
                buffer.open(QIODevice::ReadOnly);
                QString suffix = QFileInfo(QUrl(full).path()).suffix();
                // With a query the path says little about the content, so /pic.php?id=7 is loaded
                // as .jpg, while /a/b.png keeps .png.
                if (full.contains(QLatin1Char('?')) || suffix.isEmpty())
                    suffix = QStringLiteral("jpg");
                if (TextObject->LoadObjFromStream(QLatin1Char('.') + suffix, &buffer, self)) {
                    // The completed URL is recorded, not the link as written; it is the same text
                    // that LocateWPObject is asked for above.
                    if (TextObject->ObjRef()) TextObject->ObjRef()->SetStreamName(full);
                    return true;
                }
            }
            // The other mode flags are kept and the failure is marked on the object. A web link
            // ends here and is not tried as a local file.
            TWPTextObjModes m = TextObject->Mode();
            m.insert(wpobjImageNotLoaded);
            TextObject->SetMode(m);
            return false;
        }

        const QString file = WPLocalResourcePath(link, LoadPath);
        QByteArray data;
        // An empty file is no picture.
        if (!WPReadLocalResource(file, data) || data.isEmpty()) return false;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        const QString suffix = QFileInfo(file).suffix();
        return TextObject->LoadObjFromStream(
            suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix, &buffer, self);
    } catch (...) {
        return false;
    }
}

// Runs the same search for callers that have no object in the text, with a temporary one to
// receive the picture. Its document is set before loading starts. Callers must be ready for
// nullptr.
TWPObject* TWPRTFDataCollectionBase::RequestImageObject(TWPCustomTextReader* reader,
                                                        const QString& loadPath,
                                                        const QString& url) {
    TWPTextObj temp;
    temp.SetDataCollection(this);
    if (!RequestHTTPImage(reader, loadPath, url, &temp)) return nullptr;
    return temp.ObjRef();
}

void TWPRTFDataCollectionBase::PrepareImageforSaving(TWPCustomTextWriter* Writer,
                                                     TWPTextObj* TextObject, bool& DontSave,
                                                     QString& embed_image_name) {
    // Cleared first, so that a name left from the previous picture is not mistaken for one chosen
    // by the hooks below.
    if (Writer) Writer->FCurrentImageName.clear();
    if (_InternOnPrepareImageforSaving) {
        _InternOnPrepareImageforSaving(this, Writer, TextObject, DontSave);
        // A refusal by the internal hook is final: the public event is not raised and
        // embed_image_name stays as the caller passed it.
        if (DontSave) return;
    }
    if (OnPrepareImageforSaving) OnPrepareImageforSaving(this, Writer, TextObject, DontSave);
    if (Writer && !Writer->FCurrentImageName.isEmpty())
        embed_image_name = Writer->FCurrentImageName;
}

void TWPRTFDataCollectionBase::DoAfterImageSaving(TWPCustomTextWriter* Writer,
                                                  TWPTextObj* TextObject) {
    if (_InternAfterImageSaving) _InternAfterImageSaving(this, Writer, TextObject);
    if (AfterImageSaving) AfterImageSaving(this, Writer, TextObject);
}

} // namespace verbora
