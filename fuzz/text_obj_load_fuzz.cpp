// Feeds arbitrary bytes to the loaders of a text object's embedded object:
// an object stream as Base64 text (LoadVCLBase64) or as bytes
// (LoadVCLBinary), and the data of a file by its extension
// (LoadObjFromStream, with the "clear:" and "add:" forms). The text object
// sits in a paragraph of a document, as the readers leave it. No crash, no
// leak; a loaded object is the text object's and owned by the document.
// The first byte picks the loader, the class name or extension and the
// object's modes.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "fuzz/fuzz_document.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace verbora;

namespace {

constexpr char kBlobClass[] = "TWPOFuzzBlob";

// An object class that keeps what it reads, as a picture class keeps its
// file: it answers to its class name and to a few picture extensions.
class FuzzBlob : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QLatin1String(kBlobClass); }
    QString CurrentExt() const override { return QStringLiteral("PNG"); }
    bool LoadFromStream(QIODevice* Source) override {
        if (!Source) return false;
        FBytes = Source->readAll();
        return !FBytes.isEmpty();
    }
    bool SaveToStream(QIODevice* Dest) const override {
        return Dest && Dest->write(FBytes) == FBytes.size();
    }
    bool AddSubImage(const QString& Name, std::unique_ptr<TWPObject> SubObj) override {
        if (!SubObj || FSubImages.size() >= 8) return false;
        FSubImages.push_back({Name, std::move(SubObj)});
        return true;
    }
    bool ClearSubImages() override {
        FSubImages.clear();
        return true;
    }

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<FuzzBlob>(RTFData);
    }

private:
    QByteArray FBytes;
    std::vector<std::pair<QString, std::unique_ptr<TWPObject>>> FSubImages;
};

const TWPObjectClass* BlobClass() {
    static const TWPObjectClass cls{
        QLatin1String(kBlobClass),
        [](const QString& ext) {
            for (const char* name : {kBlobClass, "PNG", "JPG", "JPEG", "BMP", "GIF"})
                if (ext.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
            return false;
        },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TWPObject> {
            return std::make_unique<FuzzBlob>(doc);
        }};
    return &cls;
}

const char* const kClassNames[] = {
    kBlobClass, "PNG", "jpeg", "GIF", "BMP", "TWPObject", "TWPTempSaveTextObjHelper", "XYZ"};
const char* const kExtensions[] = {".png",     "PNG",      "bild.JPG",   "ordner.x/datei.gif",
                                   ".xyz",     "",         "clear:",     "add:zwei=.png",
                                   "add:=bmp", "add:ohne", "CLEAR:.png", ".TWPObject"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        VerboraDocumentStartup();
        GlobalVerboraEnvironment()->RegisterWPObject({BlobClass()});
        return true;
    }();
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    if (size == 0 || size > (1 << 20)) return 0;
    const uint8_t how = data[0];
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto lease = reused.Take();
    TWPRTFDataCollectionBase& doc = *lease;
    TWPRTFDataBlock* block = doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* par = block->FirstPar();
    TWPTextObj* obj = par->AppendNewObject(wpobjImage, false, false, 0);
    if (!obj) std::abort();
    if (how & 64) {
        TWPTextObjModes modes = obj->Mode();
        modes.insert(wpobjCreateAutoName);
        obj->SetMode(modes);
    }
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);

    // A second load replaces or adds to the first: the first, by the
    // object's own class, always takes the bytes.
    if (how & 128) {
        QBuffer first;
        first.setData(QByteArrayLiteral("erstes Bild"));
        first.open(QIODevice::ReadOnly);
        if (!obj->LoadObjFromStream(QStringLiteral(".png"), &first, &doc)) std::abort();
    }

    const QString name = QLatin1String(kClassNames[(how >> 2) & 7]);
    TWPObject* loaded = nullptr;
    switch (how & 3) {
    case 0:
        loaded = obj->LoadVCLBase64(name, &in);
        break;
    case 1:
        loaded = obj->LoadVCLBinary(name, &in);
        break;
    default: {
        const QString ext = QLatin1String(kExtensions[((how >> 2) & 15) % std::size(kExtensions)]);
        if (obj->LoadObjFromStream(ext, &in, (how & 32) ? &doc : nullptr)) {
            if (!obj->ObjRef()) std::abort();
        }
        break;
    }
    }
    if (loaded && (obj->ObjRef() != loaded || !loaded->OwnedBy())) std::abort();
    if (obj->ObjRef() && !obj->ObjRef()->OwnedBy()) std::abort();
    if (!par->CheckCharArrays().isEmpty()) std::abort();
    return 0;
}
