// Text objects: loading the embedded object from a file, a stream or a
// graphic. Failures are reported by the result; a new object that fails to
// load is freed.
#include "engine/model/base64_decode.h"
#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/note_census.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace verbora {

namespace {
const QLatin1String kClearPrefix("clear:");
const QLatin1String kAddPrefix("add:");

// The extension of a file name, with its dot; empty when the last dot
// belongs to a folder name.
QString FileNameExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('\\'));
    return dot > slash ? name.mid(dot) : QString();
}

// The extension the loaders are asked for: paths use "\", and a text that
// looks like a file name is reduced to its extension.
QString NormalisedExtension(QString ext) {
    ext.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (ext.indexOf(QLatin1Char('.'), 1) >= 1) ext = FileNameExtension(ext);
    return ext;
}

QString WithoutDot(const QString& ext) {
    return ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
}
} // namespace

QString WPPictureKindExtension(const QString& kind) {
    const QString upper = kind.toUpper();
    if (upper == QLatin1String("JPEG")) return QStringLiteral("JPG");
    if (upper == QLatin1String("GIF") || upper == QLatin1String("PNG") ||
        upper == QLatin1String("BMP"))
        return kind;
    return QString();
}

bool TWPTextObj::LoadObjFromFile(const QString& FileName, TWPDocumentLink* DataCollection) {
    try {
        if (FileName.startsWith(kClearPrefix, Qt::CaseInsensitive))
            return FObjRef ? FObjRef->ClearSubImages() : false;
        QString file = FileName;
        QString prefix;
        if (FileName.startsWith(kAddPrefix, Qt::CaseInsensitive)) {
            if (!FObjRef) return false;
            const qsizetype eq = FileName.indexOf(QLatin1Char('='));
            if (eq < 0) return false;
            prefix = FileName.left(eq + 1);
            file = FileName.mid(eq + 1);
        }
        if (!QFileInfo(file).isFile()) return false;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QString suffix = QFileInfo(file).suffix();
        const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        return LoadObjFromStream(prefix + ext, &f, DataCollection);
    } catch (...) {
        return false;
    }
}

bool TWPTextObj::LoadObjFromStream(const QString& FileExt, QIODevice* Stream,
                                   TWPDocumentLink* DataCollection) {
    if (!Stream) return false;
    TWPDocumentLink* doc = DataCollection;
    if (!doc) {
        if (!FParentParObj) throw EWPException(QString::fromLatin1(WPMsgLoadNeedsParagraph));
        doc = Document();
    }
    if (FileExt.startsWith(kClearPrefix, Qt::CaseInsensitive))
        return FObjRef ? FObjRef->ClearSubImages() : false;
    QString ext = FileExt;
    QString subName;
    const bool adding = FileExt.startsWith(kAddPrefix, Qt::CaseInsensitive);
    if (adding) {
        if (!FObjRef) return false;
        const qsizetype eq = FileExt.indexOf(QLatin1Char('='));
        if (eq < 0) return false;
        subName = FileExt.mid(kAddPrefix.size(), eq - kAddPrefix.size());
        ext = FileExt.mid(eq + 1);
    }
    ext = NormalisedExtension(ext);
    if (!doc) return false;
    try {
        Stream->seek(0);
        std::unique_ptr<TWPObject> object = doc->CreateObjectForExtension(ext);
        if (!object) return false;
        object->SetFileExtension(WithoutDot(ext));
        object->LoadFromStream(Stream);
        if (adding) return FObjRef->AddSubImage(subName, std::move(object));
        // Registered objects belong to their list's owner; one that no list
        // took is freed here rather than lost with this text object.
        if (!RegisterObject(doc, object.get())) return false;
        FObjRef = object.release();
    } catch (...) {
        // The new object is already freed.
        return false;
    }
    if (FWidth == 0 || FHeight == 0) {
        int32_t w = 0, h = 0;
        FObjRef->GetContentsWH(w, h, false);
        FWidth = w;
        FHeight = h;
    }
    if (FParentParObj) {
        MarkParentMustInit();
        ReformatDocument();
    }
    return true;
}

bool TWPTextObj::LoadObjFromGraphic(const QImage& Graphic, TWPDocumentLink* DataCollection) {
    TWPDocumentLink* doc = DataCollection;
    if (!doc) {
        if (!FParentParObj) throw EWPException(QString::fromLatin1(WPMsgLoadNeedsParagraph));
        doc = Document();
    }
    if (!doc) return false;
    try {
        // Metafiles have no image form here: every graphic is a bitmap.
        std::unique_ptr<TWPObject> object = doc->CreateObjectForExtension(QStringLiteral("BMP"));
        if (!object) return false;
        object->AssignBitmap(Graphic);
        if (!RegisterObject(doc, object.get())) return false;
        TWPObject* loaded = object.release();
        FObjRef = loaded;
        WPSetCountedObjType(FObjType, wpobjImage);
        int32_t w = 0, h = 0;
        loaded->GetContentsWH(w, h, false);
        FWidth = w;
        FHeight = h;
        if (FParentParObj) {
            MarkParentMustInit();
            ReformatDocument();
        }
        return true;
    } catch (...) {
        return false;
    }
}

TWPObject* TWPTextObj::LoadVCL(const QString& objclassname, QIODevice* Source, VCLSource kind) {
    if (!FParentParObj) return nullptr;
    TWPDocumentLink* doc = Document();
    if (!doc) return nullptr;
    std::unique_ptr<TWPObject> object = doc->CreateObjectForExtension(objclassname);
    if (!object) return nullptr;
    object->SetCreatedForClassName(objclassname);
    const bool autoName = FObjMode.contains(wpobjCreateAutoName);
    if (kind == VCLSource::Binary) {
        if (Source) object->LoadVCL(Source, autoName);
    } else {
        QByteArray bytes;
        QBuffer decoded(&bytes);
        decoded.open(QIODevice::ReadWrite);
        Base64DecodeStream(Source, &decoded);
        const QString ext = WPPictureKindExtension(objclassname);
        if (!ext.isEmpty()) object->SetFileExtension(ext);
        object->LoadVCL(&decoded, autoName);
    }
    SetObjRef(object.get());
    // The document's list owns it now; one no list took is not kept.
    if (!object->OwnedBy()) {
        FObjRef = nullptr;
        return nullptr;
    }
    return object.release();
}

TWPObject* TWPTextObj::LoadVCLBase64(const QString& objclassname, QIODevice* Source) {
    return LoadVCL(objclassname, Source, VCLSource::Base64);
}

TWPObject* TWPTextObj::LoadVCLBinary(const QString& objclassname, QIODevice* Source) {
    return LoadVCL(objclassname, Source, VCLSource::Binary);
}

} // namespace verbora
