// The image object: kinds, sizes, loading, saving to streams and files,
// and loading over HTTP through the host's access hooks.
#include "engine/layout/image_object.h"
#include "platform/save_file.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_resources.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/layout/image_codecs.h"
#include "engine/layout/shape_object.h"
#include "engine/model/document_link.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"
#include "platform/streams.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cmath>
#include <map>
#include <thread>

namespace verbora {

namespace {

// Serialises the test for the last saved file and the writing of image
// files across all images of the process.
std::mutex& ImageSaveLock() {
    static std::mutex lock;
    return lock;
}

std::atomic<int32_t>& ImageThreads() {
    static std::atomic<int32_t> count{0};
    return count;
}

// The rename formats count up to here at most; a format whose numbers all
// exist by then takes the last candidate.
constexpr int32_t kMaxRenameCandidates = 1000000;
// The log code of an HTTP request.
constexpr int32_t kHTTPLogRequest = 2;
constexpr char kHTTPAgent[] = "Verbora";

bool Is(const QString& ext, const char* name) {
    return ext.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Everything from the device's position to its end, bounded: false when
// there is more than a linked resource may hold.
bool ReadBounded(QIODevice* source, QByteArray& out) {
    out.clear();
    if (!source) return false;
    std::optional<QByteArray> data = kesto::platform::ReadToEnd(*source, kMaxLinkedResourceSize);
    if (!data) return false;
    out = std::move(*data);
    return true;
}

// Answers from web servers that are pages rather than pictures: a "<"
// among the first bytes (all of them when there are at most 30).
bool LooksLikeMarkup(const QByteArray& data) {
    const qsizetype n = data.size() <= 30 ? data.size() : 10;
    for (qsizetype i = 0; i < n; ++i)
        if (data[i] == '<') return true;
    return false;
}

// The physical resolution of a decoded picture, 0 when it has none. Files
// store whole dots per inch that the toolkit keeps as dots per metre;
// values within 0.05 of a whole number are taken as that number.
double DotsPerInch(int dotsPerMeter) {
    if (dotsPerMeter <= 0) return 0;
    const double dpi = dotsPerMeter * 0.0254;
    const double whole = std::nearbyint(dpi);
    return std::abs(dpi - whole) < 0.05 ? whole : dpi;
}

int32_t RoundToInt(double v) {
    if (!(v == v)) return 0;
    return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
}

// Formats one counter into a rename format such as "_%.4d": only integer
// conversions are understood, everything else is copied as it stands, so a
// format from a document can never read beyond its arguments.
QString FormatCounter(const QString& format, int32_t n) {
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (j < format.size() && format[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        bool left = false, zero = false;
        while (j < format.size() && (format[j] == u'-' || format[j] == u'0')) {
            (format[j] == u'-' ? left : zero) = true;
            ++j;
        }
        int width = 0, precision = -1;
        while (j < format.size() && format[j].isDigit() && width < 100)
            width = width * 10 + format[j++].digitValue();
        if (j < format.size() && format[j] == u'.') {
            precision = 0;
            ++j;
            while (j < format.size() && format[j].isDigit() && precision < 100)
                precision = precision * 10 + format[j++].digitValue();
        }
        if (j >= format.size() || (format[j] != u'd' && format[j] != u'u')) {
            out += c; // not a conversion we know: literal
            continue;
        }
        QString digits = QString::number(std::abs(int64_t(n)));
        if (precision > digits.size()) digits = QString(precision - digits.size(), u'0') + digits;
        if (n < 0) digits.prepend(u'-');
        if (width > digits.size()) {
            const QString pad(width - digits.size(), zero && !left ? u'0' : u' ');
            digits = left ? digits + pad : pad + digits;
        }
        out += digits;
        i = j;
    }
    return out;
}

// The bytes a bitmap graphic saves as (a BMP file).
QByteArray BitmapFileBytes(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return out;
}

bool WriteAll(QIODevice* dest, const QByteArray& bytes) {
    return dest && dest->write(bytes) == bytes.size();
}

} // namespace

std::shared_ptr<ImagePixelBudget> DocumentPixelBudget(const TWPDocumentLink* document) {
    if (!document) return nullptr;
    // Keyed by address: a budget outlives its document only while pictures
    // of it still hold pixels, and a new document at the same address then
    // shares what is left, which keeps the total only stricter.
    static std::mutex lock;
    static std::map<const TWPDocumentLink*, std::weak_ptr<ImagePixelBudget>> budgets;
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = budgets.begin(); it != budgets.end();)
        it = it->second.expired() ? budgets.erase(it) : std::next(it);
    std::shared_ptr<ImagePixelBudget> budget = budgets[document].lock();
    if (!budget) {
        budget = std::make_shared<ImagePixelBudget>();
        budgets[document] = budget;
    }
    return budget;
}

// A running HTTP load: what the worker needs, and the image it loads into
// while that image exists (cleared when the image goes or starts another
// load).
struct TWPOCustomImage::LoadState {
    std::mutex Lock;
    TWPOCustomImage* Image = nullptr;
    TWPHTTPAccessService Service;
    void* Connection = nullptr;
    QString Url;
    std::atomic<bool> Terminated{false};
};

TWPOCustomImage::TWPOCustomImage(TWPDocumentLink* RTFData) : TWPObject(RTFData) {}

TWPOCustomImage::~TWPOCustomImage() {
    FGPImage.reset();
    if (FLoadThread) {
        std::lock_guard<std::mutex> guard(FLoadThread->Lock);
        FLoadThread->Image = nullptr;
        FLoadThread->Terminated = true;
    }
}

int32_t TWPOCustomImage::ImageThreadCount() {
    return ImageThreads().load();
}

// ----------------------------------------------------------------------
// The picture holder and the stored data

TWPImageGraphicKind TWPOCustomImage::GraphicKind() const {
    if (FGraphicKind != TWPImageGraphicKind::None) return FGraphicKind;
    // A graphic put into the holder through the base class is a bitmap.
    return TWPObject::GetGraphic() ? TWPImageGraphicKind::Bitmap : TWPImageGraphicKind::None;
}

const QImage* TWPOCustomImage::GetGraphic() const {
    if (FGPImage) return nullptr;
    if (FGraphicKind == TWPImageGraphicKind::Metafile) return nullptr; // no raster to give
    return TWPObject::GetGraphic();
}

void TWPOCustomImage::SetGraphic(const QImage* value) {
    ClearGraphic();
    if (value && !value->isNull()) {
        TWPObject::SetGraphic(value);
        FGraphicKind = TWPImageGraphicKind::Bitmap;
    }
}

void TWPOCustomImage::SetGraphicData(TWPImageGraphicKind kind, const QImage& image,
                                     const QByteArray& bytes) {
    ClearGraphic();
    FGraphicKind = kind;
    FGraphicBytes = bytes;
    if (kind == TWPImageGraphicKind::Metafile)
        ReadMetafileHeader(bytes, FMetafileHeader);
    else
        TWPObject::SetGraphic(&image);
}

void TWPOCustomImage::ClearGraphic() {
    TWPObject::SetGraphic(nullptr);
    FGraphicKind = TWPImageGraphicKind::None;
    FGraphicBytes.clear();
    FMetafileHeader = MetafileHeader{};
    // A decoded image made from the old graphic would still be drawn.
    if (!FHasStoredData) FGPImage.reset();
    ForgetLastSave();
}

void TWPOCustomImage::SetStoredData(const QByteArray& data) {
    FCompressedStream = data;
    FHasStoredData = true;
    FGPImage.reset(); // decoded again from the new bytes when asked
    ForgetLastSave();
}

void TWPOCustomImage::ReleaseStoredData() {
    FCompressedStream.clear();
    FHasStoredData = false;
}

void TWPOCustomImage::ForgetLastSave() {
    FLastSavePath.clear();
    FLastSaveName.clear();
    FLastSaveFileName.clear();
}

std::vector<std::pair<const char*, QString*>> TWPOCustomImage::MoreTextProperties() {
    return {{"FileName", FileNameField()}, {"url", urlField()}};
}

std::vector<TWPObjectProperty> TWPOCustomImage::MoreProperties() {
    // Transparency and its colour are stored only for a transparent image;
    // Rotation always, through the base's setter that normalises it.
    const auto transparent = [this] { return Transparent(); };
    return {
        {"Transparent",
         TWPObjectPropertyKind::Boolean,
         [this] { return int64_t(Transparent()); },
         [this](int64_t v) { SetTransparent(v != 0); },
         {},
         transparent},
        {"TransparentColor",
         TWPObjectPropertyKind::Color,
         [this] { return int64_t(FTransparentColor); },
         [this](int64_t v) { FTransparentColor = uint32_t(v); },
         {},
         transparent},
        {"Rotation", TWPObjectPropertyKind::Integer, [this] { return int64_t(Rotation()); },
         [this](int64_t v) { SetRotation(int32_t(v)); }},
    };
}

// ----------------------------------------------------------------------
// Kinds and sizes

QString TWPOCustomImage::CurrentExt() const {
    switch (GraphicKind()) {
    case TWPImageGraphicKind::Png:
        return QStringLiteral("PNG");
    case TWPImageGraphicKind::Jpeg:
        return QStringLiteral("JPG");
    case TWPImageGraphicKind::Bitmap:
        return QStringLiteral("BMP");
    case TWPImageGraphicKind::Metafile:
        return QStringLiteral("EMF");
    case TWPImageGraphicKind::None:
        break;
    }
    return FileExtensionField();
}

bool TWPOCustomImage::IsBitmap() const {
    const TWPImageGraphicKind k = GraphicKind();
    return k == TWPImageGraphicKind::Bitmap || k == TWPImageGraphicKind::Png ||
           k == TWPImageGraphicKind::Jpeg;
}

bool TWPOCustomImage::IsTransparent() const {
    if (TWPObject::IsTransparent()) return true;
    const QImage* g = TWPObject::GetGraphic();
    return GraphicKind() == TWPImageGraphicKind::Png && g && g->hasAlphaChannel();
}

QString TWPOCustomImage::WritePlaceHolderStr() const {
    return QStringLiteral(" [") + FLastSaveFileName + QStringLiteral("] ");
}

bool TWPOCustomImage::NeedTempBitmapStretchDraw() const {
    return GraphicKind() == TWPImageGraphicKind::Png || TWPObject::NeedTempBitmapStretchDraw();
}

const uint8_t* TWPOCustomImage::DataPtr() const {
    return FHasStoredData && !FCompressedStream.isEmpty()
               ? reinterpret_cast<const uint8_t*>(FCompressedStream.constData())
               : nullptr;
}

int64_t TWPOCustomImage::DataLen() const {
    return FHasStoredData ? FCompressedStream.size() : 0;
}

int32_t TWPOCustomImage::BitmapBitsPerPixel() const {
    const QImage* g = TWPObject::GetGraphic();
    if (GraphicKind() != TWPImageGraphicKind::Bitmap || !g) return 0;
    switch (g->format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
        // A colour table that four bits address is what a 4-bit file gives.
        return g->colorCount() <= 16 ? 4 : 8;
    case QImage::Format_Grayscale8:
        return 8;
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
    case QImage::Format_RGB444:
        return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
        return 24;
    default:
        return 32;
    }
}

bool TWPOCustomImage::MetafileIsRasterOnly() const {
    if (GraphicKind() != TWPImageGraphicKind::Metafile) return false;
    return WalkMetafileRecords(FGraphicBytes) == MetafileContents::RasterOnly;
}

void TWPOCustomImage::AttachPixelBudget() {
    FPixelShare.Attach(DocumentPixelBudget(ParentDataCollection()));
}

bool TWPOCustomImage::HasGPPImage(TWPObject*& obj) {
    if (!FGPImage) {
        const QImage* g = TWPObject::GetGraphic();
        if (FHasStoredData) {
            AttachPixelBudget();
            FGPImage =
                std::make_unique<QImage>(DecodeImageData(FCompressedStream, nullptr, &FPixelShare));
        } else if (GraphicKind() == TWPImageGraphicKind::Metafile) {
            FGPImage = std::make_unique<QImage>(); // no player: nothing decoded
        } else if (g) {
            FGPImage = std::make_unique<QImage>(*g);
        }
    }
    obj = FGPImage ? this : nullptr;
    return FGPImage != nullptr;
}

const QImage* TWPOCustomImage::GPPImage() const {
    return FGPImage && !FGPImage->isNull() ? FGPImage.get() : nullptr;
}

void TWPOCustomImage::AssignBitmap(const QImage& Source) {
    if (Source.isNull()) {
        ClearGraphic();
        return;
    }
    SetGraphic(&Source);
    FGPImage.reset();
    if (WidthTW() == 0 || HeightTW() == 0) {
        const int32_t res = WPScreenResolution() > 0 ? WPScreenResolution() : 96;
        SetWidthTW(kesto::platform::MulDiv(Source.width(), 1440, res));
        SetHeightTW(kesto::platform::MulDiv(Source.height(), 1440, res));
    }
}

void TWPOCustomImage::GetContentsWH(int32_t& w, int32_t& h, bool phys) {
    if (GraphicKind() == TWPImageGraphicKind::Metafile && !FHasStoredData) {
        // The frame in 0.01 mm, as twips.
        w = RoundToInt(FMetafileHeader.MMWidth * 1440.0 / 2540.0);
        h = RoundToInt(FMetafileHeader.MMHeight * 1440.0 / 2540.0);
        return;
    }
    if (!FGPImage) {
        TWPObject::GetContentsWH(w, h, phys);
        return;
    }
    const double xres = FGPImage->isNull() ? 0 : DotsPerInch(FGPImage->dotsPerMeterX());
    const double yres = FGPImage->isNull() ? 0 : DotsPerInch(FGPImage->dotsPerMeterY());
    if (xres == 0 || yres == 0) return;
    w = RoundToInt(FGPImage->width() * 1440.0 / xres);
    h = RoundToInt(FGPImage->height() * 1440.0 / yres);
}

void TWPOCustomImage::GetContentsWHPix(int32_t& w, int32_t& h) const {
    if (FGPImage && !(GraphicKind() == TWPImageGraphicKind::Metafile && !FHasStoredData)) {
        w = FGPImage->isNull() ? 0 : FGPImage->width();
        h = FGPImage->isNull() ? 0 : FGPImage->height();
        return;
    }
    if (GraphicKind() == TWPImageGraphicKind::Metafile) {
        w = FMetafileHeader.Width;
        h = FMetafileHeader.Height;
        return;
    }
    TWPObject::GetContentsWHPix(w, h);
}

// ----------------------------------------------------------------------
// Loading

bool TWPOCustomImage::LoadFromStream(QIODevice* Source) {
    FContentsRefused = false;
    ReleaseStoredData();
    ForgetLastSave();
    if (!Source) return false;
    const qint64 start = Source->pos();
    QString ext = FileExtensionField();
    if (ext.size() > 1 && ext.startsWith(u'.')) {
        ext.remove(0, 1);
        SetFileExtension(ext);
    }
    bool result = false;
    try {
        if (!Is(ext, "EMF") && !Is(ext, "WMF")) {
            // Every raster file: the bytes are the stored data.
            QByteArray data;
            if (!ReadBounded(Source, data)) return false;
            ClearGraphic();
            // Bytes that came without a name take the format they show:
            // without one a compressing save would convert them to JPEG.
            if (ext.isEmpty()) {
                if (LooksLikePng(data))
                    SetFileExtension(QStringLiteral("PNG"));
                else if (LooksLikeJpeg(data))
                    SetFileExtension(QStringLiteral("JPG"));
            }
            SetStoredData(data);
            FGPImage.reset();
            TWPObject* unused = nullptr;
            HasGPPImage(unused);
            // The bytes stay for saving; only the picture cannot be shown.
            FContentsRefused = FGPImage && FGPImage->isNull();
            return true;
        }
        const QByteArray head = Source->peek(10);
        if (head.size() < 5) return false;
        QByteArray data;
        if (!ReadBounded(Source, data)) return false;
        if (!(uint8_t(head[1]) == 'P' && head[2] == 'N' && head[3] == 'G')) {
            MetafileHeader header;
            if (!ReadMetafileHeader(data, header)) return false;
            FGPImage.reset();
            SetGraphicData(TWPImageGraphicKind::Metafile, QImage(), data);
            return true;
        }
        QByteArray format;
        AttachPixelBudget();
        const QImage png = DecodeImageData(data, &format, &FPixelShare);
        if (png.isNull() || format != "png") {
            FContentsRefused = true;
            return false;
        }
        FGPImage.reset();
        SetGraphicData(TWPImageGraphicKind::Png, png, data);
        SetFileExtension(QStringLiteral("PNG"));
        SetStoredData(data);
        result = true;
    } catch (...) {
        // Decoding errors only show in the result.
        result = false;
    }
    (void)start;
    return result;
}

// ----------------------------------------------------------------------
// Saving to a stream

bool TWPOCustomImage::SaveToStream(QIODevice* Dest) const {
    auto* self = const_cast<TWPOCustomImage*>(this);
    QString ext = FileExtension().toUpper();
    self->SetFileExtension(ext);
    const TWPImageGraphicKind kind = GraphicKind();
    const bool holder = HasPicture() || kind != TWPImageGraphicKind::None;
    const bool bitmap = kind == TWPImageGraphicKind::Bitmap;
    if ((holder && kind == TWPImageGraphicKind::None) ||
        (FHasStoredData &&
         ((bitmap && ext == u"JPG") || ext == u"JPEG" || (bitmap && ext == u"PNG")))) {
        if (!FHasStoredData || ext.isEmpty()) return false;
        return WriteAll(Dest, FCompressedStream);
    }
    switch (kind) {
    case TWPImageGraphicKind::Png:
        // With stored data under another extension the stored bytes go out;
        // a PNG read from a metafile stream keeps both and its own bytes
        // are the same picture.
        self->SetFileExtension(QStringLiteral("PNG"));
        return WriteAll(Dest, FHasStoredData && ext != u"PNG" ? FCompressedStream : FGraphicBytes);
    case TWPImageGraphicKind::Jpeg:
        self->SetFileExtension(QStringLiteral("JPG"));
        return WriteAll(Dest, FGraphicBytes);
    case TWPImageGraphicKind::Bitmap: {
        self->SetFileExtension(QStringLiteral("BMP"));
        const QImage* g = TWPObject::GetGraphic();
        return g && WriteAll(Dest, BitmapFileBytes(*g));
    }
    case TWPImageGraphicKind::Metafile:
        // No conversion: the original bytes under their own extension.
        self->SetFileExtension(MetafileExtension(FMetafileHeader));
        return WriteAll(Dest, FGraphicBytes);
    case TWPImageGraphicKind::None:
        break;
    }
    if (!FHasStoredData || ext.isEmpty()) return false;
    return WriteAll(Dest, FCompressedStream);
}

// ----------------------------------------------------------------------
// Saving to a file

QString TWPOCustomImage::MakeImageSaveName(const QString& path, const QString& base,
                                           const QString& format, const QString& ext) const {
    if (!path.isEmpty()) QDir().mkpath(path);
    if (format.isEmpty()) return path + base + u'.' + ext;
    QString previous;
    QString candidate;
    for (int32_t n = 1; n <= kMaxRenameCandidates; ++n) {
        const QString formatted = FormatCounter(format, n);
        candidate = path + base + formatted + u'.' + ext;
        if (n > 1 && formatted == previous) return candidate; // a format without a number
        if (!QFileInfo::exists(candidate)) return candidate;
        previous = formatted;
    }
    return candidate;
}

QString TWPOCustomImage::SaveToFile(const QString& path, const QString& FileName,
                                    const QString& RenameFormatString, bool Compress,
                                    QIODevice* DestStream) {
    {
        std::lock_guard<std::mutex> guard(ImageSaveLock());
        if (path == FLastSavePath && FileName == FLastSaveName && !FLastSaveFileName.isEmpty() &&
            QFileInfo::exists(FLastSaveFileName))
            return FLastSaveFileName;
    }
    const QString requestPath = path, requestName = FileName;
    QString dir = path;
    if (!dir.isEmpty() && !dir.endsWith(u'\\') && !dir.endsWith(u'/')) dir += u'/';
    QString base = FileName;
    const qsizetype dot = base.lastIndexOf(u'.');
    if (dot >= 0) base.truncate(dot);

    QByteArray fresh;
    QString freshExt;
    const QString ext = FileExtension();
    if (Compress && !Is(ext, "JPG") && !Is(ext, "PNG") && !Is(ext, "GIF") && !Is(ext, "JPEG")) {
        bool keep = true;
        freshExt = ext;
        CompressEx(freshExt, fresh, keep, true, kImageCompressDpi);
        if (!fresh.isEmpty() && keep) {
            SetStoredData(fresh);
            SetFileExtension(freshExt);
            fresh.clear();
        } else if (fresh.isEmpty() && freshExt != ext) {
            // The picture's own data was made over (a decoded picture drawn
            // into a JPEG): it is written, and known from now on, as what it
            // has become.
            SetFileExtension(freshExt);
        }
    }

    QString result;
    {
        std::lock_guard<std::mutex> guard(ImageSaveLock());
        try {
            QByteArray bytes;
            QString saveExt;
            if (!fresh.isEmpty() && !freshExt.isEmpty()) {
                bytes = fresh;
                saveExt = freshExt;
            } else if (FHasStoredData && !FCompressedStream.isEmpty() &&
                       !FileExtension().isEmpty()) {
                bytes = FCompressedStream;
                saveExt = FileExtension();
            } else if (GraphicKind() != TWPImageGraphicKind::None && !FileExtension().isEmpty()) {
                saveExt = GraphicKind() == TWPImageGraphicKind::Metafile
                              ? MetafileExtension(FMetafileHeader)
                              : FileExtension();
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                const QString keptExt = FileExtensionField();
                const bool saved = SaveToStream(&buffer);
                SetFileExtension(keptExt);
                if (!saved) bytes.clear();
            }
            if (!bytes.isEmpty()) {
                const QString name = MakeImageSaveName(dir, base, RenameFormatString, saveExt);
                if (DestStream) {
                    if (!WriteAll(DestStream, bytes)) throw std::runtime_error("write failed");
                } else {
                    kesto::platform::SaveFile file(name);
                    if (!file.open(QIODevice::WriteOnly) || !WriteAll(&file, bytes) ||
                        !file.commit())
                        throw std::runtime_error("write failed");
                }
                result = name;
            }
        } catch (...) {
            result.clear();
        }
        FLastSavePath = requestPath;
        FLastSaveName = requestName;
        FLastSaveFileName = result;
    }
    return result;
}

// ----------------------------------------------------------------------
// Loading over HTTP

void TWPOCustomImage::LoadFetchedData(const QByteArray& data) {
    if (data.isEmpty() || LooksLikeMarkup(data)) return;
    try {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        LoadFromStream(&buffer);
        if (auto* doc = dynamic_cast<TWPRTFDataCollectionBase*>(ParentDataCollection())) {
            TWPTextObjModes modes;
            modes.insert(wpobjImageNotLoaded);
            doc->UpdateObjWidths(this, modes);
            doc->BroadcastToEngines(WPBROADCAST_REFORMAT);
        }
    } catch (...) {
        // A picture that does not load leaves the document as it was.
    }
}

bool TWPOCustomImage::LoadHTTPFromThread(TWPObject* obj, TWPDocumentLink* RTFData,
                                         const QString& url, bool threaded) {
    (void)obj, (void)RTFData;
    const TWPHTTPAccessService& service = WPHTTPAccessService();
    if (!service.Installed()) return false;
    if (threaded) {
        if (FLoadThread) {
            std::lock_guard<std::mutex> guard(FLoadThread->Lock);
            FLoadThread->Image = nullptr;
            FLoadThread->Terminated = true;
        }
        FLoadThread.reset();
        void* connection = service.Open(QString::fromLatin1(kHTTPAgent));
        if (!connection) return false;
        SetLocationURL(FileName());
        auto state = std::make_shared<LoadState>();
        state->Image = this;
        state->Service = service;
        state->Connection = connection;
        state->Url = FileName();
        FLoadThread = state;
        ImageThreads().fetch_add(1);
        std::thread([state] {
            QByteArray data;
            try {
                if (state->Service.Log) state->Service.Log(kHTTPLogRequest, state->Url);
                if (!state->Terminated && state->Service.Request(state->Connection, state->Url)) {
                    QByteArray chunk;
                    while (!state->Terminated && state->Service.Read(state->Connection, chunk) &&
                           !chunk.isEmpty()) {
                        data += chunk;
                        if (data.size() > kMaxLinkedResourceSize) {
                            data.clear();
                            break;
                        }
                        chunk.clear();
                    }
                }
                state->Service.Close(state->Connection);
            } catch (...) {
                data.clear();
            }
            // The picture is loaded on the thread that paints it.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [state, data] {
                        TWPOCustomImage* image = nullptr;
                        {
                            std::lock_guard<std::mutex> guard(state->Lock);
                            image = state->Image;
                            state->Image = nullptr;
                        }
                        if (!image) return;
                        image->LoadFetchedData(data);
                        if (image->FLoadThread == state) image->FLoadThread.reset();
                    },
                    Qt::QueuedConnection);
            ImageThreads().fetch_sub(1);
        }).detach();
        return true;
    }
    if (service.Log) service.Log(kHTTPLogRequest, url);
    if (FileName().isEmpty()) {
        SetFileName(url);
        SetFileExtension(QFileInfo(QUrl(url).path()).suffix());
    }
    void* connection = service.Open(QString::fromLatin1(kHTTPAgent));
    if (!connection) return false;
    bool result = false;
    try {
        QByteArray data;
        if (service.Request(connection, FileName())) {
            QByteArray chunk;
            while (service.Read(connection, chunk) && !chunk.isEmpty()) {
                data += chunk;
                if (data.size() > kMaxLinkedResourceSize) {
                    data.clear();
                    break;
                }
                chunk.clear();
            }
        }
        if (!data.isEmpty() && !LooksLikeMarkup(data)) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            LoadFromStream(&buffer);
            SetWidthTW(ContentsWidth());
            SetHeightTW(ContentsHeight());
            result = true;
        }
    } catch (...) {
        result = false;
    }
    service.Close(connection);
    return result;
}

// ----------------------------------------------------------------------
// The published class and the unit

bool TWPOImage::UseForExtension(const QString& Extension) {
    if (Is(Extension, kOImageClass)) return true;
    // GIF too: web pages and the HTML of word processors hold GIF pictures,
    // which the decoder reads as it reads the others.
    for (const char* n : {"WMF", "EMF", "BMP", "PNG", "JPG", "JPEG", "GIF"})
        if (Is(Extension, n)) return true;
    return false;
}

const TWPObjectClass* TWPOImage::Class() {
    static const TWPObjectClass cls{
        QString::fromLatin1(kOImageClass), &TWPOImage::UseForExtension,
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TWPObject> {
            return std::make_unique<TWPOImage>(doc);
        }};
    return &cls;
}

namespace {
int gImageUnitStarted = 0;
} // namespace

void VerboraImageObjectStartup() {
    if (gImageUnitStarted++ > 0) return;
    if (TVerboraBasicEnviroment* env = GlobalVerboraEnvironment())
        env->RegisterWPObject({TWPOImage::Class(), TWPOShape::Class()});
}

void VerboraImageObjectShutdown() {
    if (gImageUnitStarted <= 0 || --gImageUnitStarted > 0) return;
    if (TVerboraBasicEnviroment* env = GlobalVerboraEnvironment())
        env->UnRegisterWPObject({TWPOImage::Class(), TWPOShape::Class()});
}

} // namespace verbora
