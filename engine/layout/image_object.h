#pragma once
// The image object: every picture placed in a document (PNG, JPEG, GIF,
// BMP, Windows metafiles, bitmaps). It keeps the picture's bytes, reports
// its natural size in twips, paints it for the screen, the printer and the
// PDF engine (embedding JPEG data once per PDF run), compresses it and
// writes it to files.
//
// A picture lives as stored data (the file's own bytes, decoded on demand
// into a QImage), as a graphic in the picture holder (a bitmap, a PNG or
// JPEG with its bytes, or a metafile's bytes), or as both.
#include "engine/layout/image_codecs.h"
#include "engine/layout/metafile.h"
#include "engine/model/wp_object.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace verbora {

class TWPRTFDataCollectionBase;
struct TWPObjectClass;

inline constexpr char kOCustomImageClass[] = "TWPOCustomImage";
inline constexpr char kOImageClass[] = "TWPOImage";
// The texts of the compressed PNG's text chunks.
inline constexpr char kImagePngMadeUsingKey[] = "Made using";
inline constexpr char kImagePngMadeUsingText[] = "Verbora\xAE"; // Latin-1 registered sign
inline constexpr char kImagePngWebsiteKey[] = "Website";
inline constexpr char kImagePngWebsiteText[] = "https://kesto.example.org";
// The resolution pictures are rasterised at for compression.
inline constexpr int32_t kImageCompressDpi = 200;

// What the picture holder holds.
enum class TWPImageGraphicKind { None, Bitmap, Png, Jpeg, Metafile };

class TWPOCustomImage : public TWPObject {
public:
    explicit TWPOCustomImage(TWPDocumentLink* RTFData);
    ~TWPOCustomImage() override;

    QString ClassName() const override { return QString::fromLatin1(kOCustomImageClass); }

    // ------------------------------------------------------------------
    // Kinds and sizes (image_object.cpp)
    QString CurrentExt() const override;
    bool IsBitmap() const override;
    bool IsEmpty() const override { return !IsBitmap(); }
    bool IsAnimated() const override { return false; }
    bool IsTransparent() const override;
    QString WritePlaceHolderStr() const override;
    bool NeedTempBitmapStretchDraw() const override;
    bool HasGPPImage(TWPObject*& obj) override;
    const QImage* GPPImage() const override;
    void AssignBitmap(const QImage& Source) override;
    void GetContentsWH(int32_t& w, int32_t& h, bool phys) override;
    void GetContentsWHPix(int32_t& w, int32_t& h) const override;
    bool RefreshPaint(kesto::platform::Canvas*, const QRect&) override { return false; }
    bool CanSaveAsRTF(TWPTextObj*, bool&) override { return true; }
    const uint8_t* DataPtr() const override;
    int64_t DataLen() const override;

    // What the picture holder holds, and its data.
    TWPImageGraphicKind GraphicKind() const;
    // The encoded bytes of a PNG, JPEG or metafile graphic.
    const QByteArray& GraphicBytes() const { return FGraphicBytes; }
    // The stored data (the picture's encoded bytes); empty when none.
    const QByteArray& StoredData() const { return FCompressedStream; }
    bool HasStoredData() const { return FHasStoredData; }
    bool ContentsRefused() const override { return FContentsRefused; }
    // Bits per pixel of a bitmap graphic (1, 4, 8, 16, 24, 32); 0 otherwise.
    int32_t BitmapBitsPerPixel() const;
    // A metafile graphic's header (kind None otherwise).
    const MetafileHeader& MetafileInfo() const { return FMetafileHeader; }
    // The metafile graphic has no drawing records (answers false for none).
    bool MetafileIsRasterOnly() const;
    bool DisablePaint() const { return bDisablePaint; }
    bool ExportAsAsBitmap = false;
    uint32_t TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(uint32_t value) { FTransparentColor = value; }
    const QString& LastSaveFileName() const { return FLastSaveFileName; }

    // ------------------------------------------------------------------
    // Loading and saving (image_object.cpp)
    bool LoadFromStream(QIODevice* Source) override;
    bool SaveToStream(QIODevice* Dest) const override;
    using TWPObject::SaveToFile;
    QString SaveToFile(const QString& path, const QString& FileName,
                       const QString& RenameFormatString, bool Compress,
                       QIODevice* DestStream) override;
    bool LoadHTTPFromThread(TWPObject* obj, TWPDocumentLink* RTFData, const QString& url,
                            bool threaded) override;

    // ------------------------------------------------------------------
    // Compression (image_object_compress.cpp)
    void Compress() override;
    void CompressWMFToo();
    void CompressOnTheFly(const QString& Format, bool AlsoWMF) override;
    // Makes compact encoded data of the picture into aCompressedStream (or,
    // for a picture held only as decoded data, into the stored data);
    // better_keep_data turns false when a drawing metafile was rasterised.
    // Throws when the PNG cannot be made.
    void CompressEx(QString& aFileExtension, QByteArray& aCompressedStream, bool& better_keep_data,
                    bool MetafilesToo, int32_t dpi);

    // ------------------------------------------------------------------
    // Painting (image_object_paint.cpp)
    void Paint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
               TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode) override;
    void PaintEx(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                 TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode, int32_t xres,
                 int32_t yres, TWPRTFEngineBasis* Memo) override;
    // The PDF run and number this image's JPEG was last embedded in.
    uint32_t PDFRun() const { return FPDFRun; }
    uint32_t PDFNr() const { return FPDFNr; }

    // Image-loading threads still running in the process.
    static int32_t ImageThreadCount();
    // The decoded pixels this picture holds of its document's budget.
    int64_t DecodedPixels() const { return FPixelShare.Pixels(); }

    // ------------------------------------------------------------------
    // RTF picture data (image_object_rtf.cpp)
    // Takes over the picture the RTF reader collected; sets WidthTW,
    // HeightTW and Rotation. True when a picture was taken over.
    bool ReadRTFData(TWPCustomTextReader* Reader, TWPReadPictData* ReadPicData) override;
    // Writes the picture as one \pict group (in a shape wrapper when the
    // text object is positioned); a linked one as an INCLUDEPICTURE field
    // whose result is that group. A picture that yields no bytes writes no
    // group (a linked one its field alone).
    void WriteRTFData(TWPCustomTextWriter* Writer, TWPTextObj* AliasTextObj, bool AllowBinary,
                      const QString& LinkedToFile) override;
    // The JPEG and PNG kinds (a GIF goes out as PNG); false for others.
    virtual bool WriteRTFBitmapData(TWPCustomTextWriter* Writer, TWPTextObj* AliasTextObj,
                                    bool AllowBinary);
    // Hooks inside the \pict group: after the data, and before "\pict".
    virtual void WriteExtraRTFData(TWPCustomTextWriter* Writer, TWPTextObj* AliasTextObj,
                                   bool AllowBinary) {
        (void)Writer, (void)AliasTextObj, (void)AllowBinary;
    }
    virtual void WriteObjectRTFData(TWPCustomTextWriter* Writer, TWPTextObj* AliasTextObj,
                                    bool AllowBinary) {
        (void)Writer, (void)AliasTextObj, (void)AllowBinary;
    }
    // (i + 31) div 32 * 4: the bytes of a bitmap row of i bits.
    static int32_t AlignedRowBytes(int32_t i);

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPOCustomImage>(RTFData);
    }
    const QImage* GetGraphic() const override;
    void SetGraphic(const QImage* value) override;
    std::vector<std::pair<const char*, QString*>> MoreTextProperties() override;
    // Transparent, TransparentColor and Rotation in the component stream.
    std::vector<TWPObjectProperty> MoreProperties() override;

    // The picture holder takes a graphic of the kind with its bytes.
    void SetGraphicData(TWPImageGraphicKind kind, const QImage& image, const QByteArray& bytes);
    void ClearGraphic();
    void SetStoredData(const QByteArray& data);
    void ReleaseStoredData();
    void ReleaseGPPImage() { FGPImage.reset(); }
    // The picture changed: a later SaveToFile must write it again.
    void ForgetLastSave();

private:
    struct LoadState;
    friend struct LoadState;
    // The RTF picture code (image_object_rtf.cpp).
    struct RTFPicture;
    friend struct RTFPicture;
    bool LoadWMFBits(const QByteArray& bytes, int32_t w, int32_t mapmode, int32_t h);
    // Painting helpers (image_object_paint.cpp).
    void PaintGuarded(kesto::platform::Canvas* canvas, const QRect& r,
                      TWPTextObjectPaintModes mode);
    void BeginImageRotation(kesto::platform::Canvas* canvas, QRect& r);
    void EndImageRotation(kesto::platform::Canvas* canvas);
    void DrawBitmapBits(kesto::platform::Canvas* canvas, const QRect& r, const QImage& bitmap);
    void FlattenPng(kesto::platform::Canvas* canvas, QRect r, QSize size, bool forPdf);
    void InheritedPaint(kesto::platform::Canvas* canvas, const QRect& r);
    void EmbedJPEGForPDF(kesto::platform::Canvas* canvas, QRect r, const QByteArray& jpeg);
    // The picture painted for a PDF: the decoded picture, null when its
    // data is refused (cut, damaged, beyond a limit).
    const QImage* PdfPicture();
    // Loading helpers.
    void LoadFetchedData(const QByteArray& data);
    // Draws on the budget of the document the picture belongs to.
    void AttachPixelBudget();
    QString MakeImageSaveName(const QString& path, const QString& base, const QString& format,
                              const QString& ext) const;

    uint32_t FPDFRun = 0;
    uint32_t FPDFNr = 0;
    QString FLastSavePath;
    QString FLastSaveName;
    QString FLastSaveFileName;
    uint32_t FTransparentColor = 0;
    bool bDisablePaint = false;
    TWPImageGraphicKind FGraphicKind = TWPImageGraphicKind::None;
    QByteArray FGraphicBytes;
    MetafileHeader FMetafileHeader;
    QByteArray FCompressedStream;
    bool FHasStoredData = false;
    // The last data read was refused by the decoder (see ContentsRefused).
    bool FContentsRefused = false;
    std::unique_ptr<QImage> FGPImage;
    std::shared_ptr<LoadState> FLoadThread;
    // What the last decoded picture takes of the document's budget; given
    // back when the picture is decoded again or the object goes.
    ImagePixelShare FPixelShare;
};

// The budget of decoded pixels the pictures of a document share; none for
// pictures outside a document (each keeps to the limit of one picture).
// Made on first use; it lasts while a picture or a caller holds it.
std::shared_ptr<ImagePixelBudget> DocumentPixelBudget(const TWPDocumentLink* document);

// Publishes the properties and claims the picture extensions.
class TWPOImage : public TWPOCustomImage {
public:
    using TWPOCustomImage::TWPOCustomImage;
    QString ClassName() const override { return QString::fromLatin1(kOImageClass); }
    // The class name, or "WMF", "EMF", "BMP", "PNG", "JPG", "JPEG" in any case.
    static bool UseForExtension(const QString& Extension);
    static const TWPObjectClass* Class();

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<TWPOImage>(RTFData);
    }
};

// The image unit: registers the image class with the global environment
// (when one exists) and removes it again. Counted like the layout unit.
void VerboraImageObjectStartup();
void VerboraImageObjectShutdown();

} // namespace verbora
