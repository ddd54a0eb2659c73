// The image object's RTF picture data: reading the picture the RTF reader
// collected (sizes, scaling, cropping, the picture kinds) and writing the
// picture back as one \pict group (in a shape wrapper when it is placed,
// inside its field's result when it is linked).
#include "engine/document/text_writer.h"
#include "engine/layout/image_codecs.h"
#include "engine/layout/image_object.h"
#include "engine/layout/metafile.h"
#include "engine/model/object_names.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_read_data.h"
#include "engine/model/wp_units.h"
#include "engine/model/wrap_distance.h"
#include "platform/numbers.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// The control words and texts of the picture group.
constexpr char kCrLf[] = "\r\n";
constexpr char kPict[] = "\\pict";
constexpr char kRotation[] = "\\shprotation";
constexpr char kJpegBlip[] = "\\jpegblip";
constexpr char kPngBlip[] = "\\pngblip";
constexpr char kEmfBlip[] = "\\emfblip";
constexpr char kWMetafile8[] = "\\wmetafile8";
constexpr char kDIBitmap[] = "\\dibitmap0";
constexpr char kBitsPixel[] = "\\wbmbitspixel";
constexpr char kPlanes[] = "\\wbmplanes";
constexpr char kWidthBytes[] = "\\wbmwidthbytes";
constexpr char kPicW[] = "\\picw";
constexpr char kPicH[] = "\\pich";
constexpr char kPicWGoal[] = "\\picwgoal";
constexpr char kPicHGoal[] = "\\pichgoal";
constexpr char kBin[] = "\\bin";
constexpr char kShapeStart[] = "{\\shp{\\*\\shpinst";
constexpr char kShpLeft[] = "\\shpleft";
constexpr char kShpTop[] = "\\shptop";
constexpr char kShpRight[] = "\\shpright";
constexpr char kShpBottom[] = "\\shpbottom";
// A picture that moves with its paragraph stands from the start of its
// lines, at the margin: other programs measure it from the column there.
constexpr char kByParagraph[] = "\\shpbypara\\shpbxcolumn";
constexpr char kByPage[] = "\\shpbxpage\\shpbypage";
constexpr char kShapeTypeFrame[] = "{\\sp{\\sn shapeType}{\\sv 75}}";
constexpr char kPictureProperty[] = "{\\sp{\\sn pib}{\\sv{";
constexpr char kShapeEnd[] = "}}}}";
constexpr char kWrapAutomatic[] = "\\shpwr2\\shpwrk3";
constexpr char kWrapLeft[] = "\\shpwr2\\shpwrk1";
constexpr char kWrapRight[] = "\\shpwr2\\shpwrk2";
constexpr char kWrapNone[] = "\\shpwr3";
constexpr char kWrapBoth[] = "\\shpwr2\\shpwrk0";
constexpr char kWrapWholeLine[] = "\\shpwr1";
constexpr char kPosInMargin[] = "\\wpshppos1";
constexpr char kPosAtCenter[] = "\\wpshppos2";
constexpr char kPosAtRight[] = "\\wpshppos3";
// A picture's description and name among its shape properties, as word
// processors keep them; an inline picture has them in its own group.
constexpr char kPictureProps[] = "{\\*\\picprop";
constexpr char kPropStart[] = "{\\sp{\\sn ";
constexpr char kPropValue[] = "}{\\sv ";
constexpr char kPropEnd[] = "}}";
constexpr char kDescriptionProperty[] = "wzDescription";
constexpr char kNameProperty[] = "wzName";
constexpr char kFieldStart[] = "{\\field{";
constexpr char kIncludePicture[] = "\\*\\fldinst{INCLUDEPICTURE ";
constexpr char kMergeFormat[] = " MERGEFORMAT \\\\d";
constexpr char kFieldWidth[] = " \\\\w";
constexpr char kFieldHeight[] = " \\\\h";
constexpr char kFieldPosMode[] = " \\\\pm";
constexpr char kFieldPosX[] = " \\\\px";
constexpr char kFieldPosY[] = " \\\\py";
constexpr char kFieldWrap[] = " \\\\pw";
constexpr char kFieldInstEnd[] = "}}";
constexpr char kFieldResult[] = "{\\fldrslt{";
constexpr char kFieldResultEnd[] = "}}}";

constexpr uint16_t kWmfHeaderWords = 9;
constexpr int kFileHeaderSize = 14;
constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;
constexpr uint32_t kBiRGB = 0, kBiBitfields = 3;
// Sizes beyond this many inches are not believed.
constexpr int64_t kMaxInches = 65535;

// The description (the text of the picture's text object) and the name of
// a picture, the properties a picture has of them.
std::vector<std::pair<const char*, QString>> PictureProps(const TWPTextObj* AliasTextObj,
                                                          const TWPObject& picture) {
    std::vector<std::pair<const char*, QString>> props;
    const QString description = AliasTextObj ? AliasTextObj->Name().trimmed() : QString();
    if (!description.isEmpty()) props.emplace_back(kDescriptionProperty, description);
    if (!WPIsAutoObjectName(picture.objname()) && !picture.objname().trimmed().isEmpty())
        props.emplace_back(kNameProperty, picture.objname().trimmed());
    return props;
}

void WritePictureProps(TWPCustomTextWriter* Writer,
                       const std::vector<std::pair<const char*, QString>>& props) {
    for (const auto& [property, value] : props) {
        Writer->WriteString(kPropStart);
        Writer->WriteString(property);
        Writer->WriteString(kPropValue);
        Writer->WriteTranslatedString(value);
        Writer->WriteString(kPropEnd);
    }
}

// The room a placed picture keeps free of text, among its shape's
// properties, where word processors read it. Beside a picture that gives
// none the text keeps the layout's gap; said so, since a shape that says
// nothing means an eighth of an inch.
void WriteWrapDistances(TWPCustomTextWriter* Writer, const TWPTextObj* AliasTextObj) {
    for (TWPWrapSide side :
         {TWPWrapSide::Left, TWPWrapSide::Right, TWPWrapSide::Top, TWPWrapSide::Bottom}) {
        int64_t emu = WPWrapDistanceEmu(AliasTextObj, side);
        if (emu < 0 && (side == TWPWrapSide::Left || side == TWPWrapSide::Right))
            emu = WPLayoutWrapGapEmu;
        if (emu < 0) continue;
        Writer->WriteString(kPropStart);
        Writer->WriteString(WPWrapDistanceName(side));
        Writer->WriteString(kPropValue);
        Writer->WriteString(QByteArray::number(qlonglong(emu)));
        Writer->WriteString(kPropEnd);
    }
}

bool Is(const QString& ext, const char* name) {
    return ext.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

int32_t ScreenRes() {
    const int res = WPScreenResolution();
    return res > 0 ? res : 96;
}

int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

bool HasPlaceableKey(const QByteArray& bytes) {
    return bytes.size() >= 4 && qFromLittleEndian<uint32_t>(bytes.constData()) == kPlaceableKey;
}

// The bits of a Windows metafile begin with its standard header.
bool LooksLikeWmfBits(const QByteArray& b) {
    if (b.size() < kWmfHeaderSize) return false;
    const uint16_t type = qFromLittleEndian<uint16_t>(b.constData());
    const uint16_t words = qFromLittleEndian<uint16_t>(b.constData() + 2);
    const uint16_t version = qFromLittleEndian<uint16_t>(b.constData() + 4);
    return (type == 1 || type == 2) && words == kWmfHeaderWords &&
           (version == 0x0100 || version == 0x0300);
}

// A placeable header for a picture of w x h units at `inch` units per
// inch; sizes beyond 16 bits are scaled down together with the inch.
QByteArray PlaceableHeader(int32_t w, int32_t h, int32_t inch) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    int32_t k = 1;
    while ((w / k > 32767 || h / k > 32767) && inch / k > 1)
        ++k;
    const int16_t right = int16_t(std::min(w / k, 32767));
    const int16_t bottom = int16_t(std::min(h / k, 32767));
    const uint16_t units = uint16_t(std::max(inch / k, 1));
    QByteArray b(kPlaceableHeaderSize, '\0');
    char* d = b.data();
    qToLittleEndian<uint32_t>(kPlaceableKey, d);
    qToLittleEndian<int16_t>(right, d + 10);
    qToLittleEndian<int16_t>(bottom, d + 12);
    qToLittleEndian<uint16_t>(units, d + 14);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<uint16_t>(d + 2 * i);
    qToLittleEndian<uint16_t>(sum, d + 20);
    return b;
}

// A device-dependent bitmap of w x h pixels from its rows. Only one plane
// is understood; the 4 and 8 bit kinds carry no colours and become grey.
QImage DeviceBitmap(const QByteArray& bytes, int32_t w, int32_t h, int32_t planes, int32_t bits,
                    int32_t widthBytes) {
    if (w <= 0 || h <= 0 || planes != 1) return QImage();
    // Compared without the factor 4 so that the product of two huge sizes
    // cannot overflow.
    if (int64_t(w) * h > (int64_t(kImageDecodeLimitMiB) << 20) / 4) return QImage();
    int64_t stride = widthBytes > 0 ? widthBytes : (int64_t(w) * bits + 15) / 16 * 2;
    if (stride * 8 < int64_t(w) * bits) return QImage(); // rows shorter than the pixels
    if (stride * h > bytes.size()) return QImage();
    QImage image;
    switch (bits) {
    case 1:
        image = QImage(w, h, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        break;
    case 4:
    case 8:
        image = QImage(w, h, QImage::Format_Indexed8);
        {
            QList<QRgb> grey;
            const int n = 1 << bits;
            for (int i = 0; i < n; ++i) {
                const int v = i * 255 / (n - 1);
                grey.append(qRgb(v, v, v));
            }
            image.setColorTable(grey);
        }
        break;
    case 16:
    case 24:
    case 32:
        image = QImage(w, h, QImage::Format_RGB32);
        break;
    default:
        return QImage();
    }
    if (image.isNull()) return QImage();
    const auto* src = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + stride * y;
        uchar* out = image.scanLine(y);
        switch (bits) {
        case 1:
            std::copy(row, row + (w + 7) / 8, out);
            break;
        case 4:
            for (int32_t x = 0; x < w; ++x)
                out[x] = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
            break;
        case 8:
            std::copy(row, row + w, out);
            break;
        default: {
            auto* px = reinterpret_cast<QRgb*>(out);
            for (int32_t x = 0; x < w; ++x) {
                if (bits == 16) {
                    const uint16_t v = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
                    px[x] = qRgb((v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31,
                                 (v & 31) * 255 / 31);
                } else {
                    const uint8_t* p = row + x * (bits / 8);
                    px[x] = qRgb(p[2], p[1], p[0]);
                }
            }
        }
        }
    }
    return image;
}

// A bitmap file made from a device-independent bitmap (info header,
// colour table, bits): the image size is set from the rows and a "BM"
// file header is put in front. Empty when the header cannot be made.
QByteArray BitmapFileFromDib(const QByteArray& dib) {
    if (dib.size() < 4) return QByteArray();
    const uint32_t headerSize = qFromLittleEndian<uint32_t>(dib.constData());
    if (headerSize < uint32_t(kCoreHeaderSize) || headerSize > uint32_t(dib.size()))
        return QByteArray();
    int64_t width = 0, height = 0;
    int bits = 0;
    uint32_t compression = kBiRGB, colours = 0;
    int entry = 4;
    if (headerSize == uint32_t(kCoreHeaderSize)) {
        width = qFromLittleEndian<uint16_t>(dib.constData() + 4);
        height = qFromLittleEndian<uint16_t>(dib.constData() + 6);
        bits = qFromLittleEndian<uint16_t>(dib.constData() + 10);
        entry = 3;
    } else {
        if (headerSize < 16) return QByteArray();
        width = qFromLittleEndian<int32_t>(dib.constData() + 4);
        height = qFromLittleEndian<int32_t>(dib.constData() + 8);
        bits = qFromLittleEndian<uint16_t>(dib.constData() + 14);
        if (headerSize >= 20) compression = qFromLittleEndian<uint32_t>(dib.constData() + 16);
        if (headerSize >= 36) colours = qFromLittleEndian<uint32_t>(dib.constData() + 32);
    }
    // A row longer than any picture can hold is refused before the rows are
    // multiplied: width and bit count alone can reach 10^13 bytes a row.
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    if (width < 0 || rowBytes < 0 || rowBytes > std::numeric_limits<int32_t>::max())
        return QByteArray();
    int64_t imageSize = rowBytes * (height < 0 ? -height : height);
    if (imageSize > std::numeric_limits<int32_t>::max()) return QByteArray();
    if (colours == 0 && bits >= 1 && bits <= 8) colours = 1u << bits;
    int64_t offset = kFileHeaderSize + int64_t(headerSize) + int64_t(colours) * entry;
    if (compression == kBiBitfields && headerSize == uint32_t(kInfoHeaderSize)) offset += 12;
    const int64_t fileSize = kFileHeaderSize + int64_t(dib.size());
    QByteArray file(kFileHeaderSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<uint32_t>(uint32_t(fileSize), file.data() + 2);
    // A colour table that runs past the data leaves the bits offset at the
    // end: the loader then finds no bits and refuses the picture.
    qToLittleEndian<uint32_t>(uint32_t(std::min(offset, fileSize)), file.data() + 10);
    file += dib;
    const bool plain = compression == kBiRGB || compression == kBiBitfields;
    if (headerSize >= 24 && plain)
        qToLittleEndian<uint32_t>(uint32_t(imageSize), file.data() + kFileHeaderSize + 20);
    // Bits cut short of the rows stated keep the rows that are there.
    return CutBitmapFile(file);
}

// The bytes of a bitmap file for a bitmap.
QByteArray BmpFile(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) out.clear();
    return out;
}

QByteArray PngFile(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) out.clear();
    return out;
}

// Words written as control word plus number.
void Word(QByteArray& out, const char* word, int64_t value) {
    out += word;
    out += QByteArray::number(value);
}

} // namespace

// One picture as the writer puts it out: the kind and size words (ending in
// a line break), whether the rotation is written again after them, and the
// data from an offset. Built before anything is written, so that a picture
// without bytes leaves nothing in the output.
struct TWPOCustomImage::RTFPicture {
    QByteArray Words;
    bool RotationAgain = false;
    QByteArray Data;
    qsizetype Offset = 0;
    bool Valid() const { return Data.size() > Offset; }

    // The bitmap kept for the writer (FWriteBitmap): the picture drawn on
    // a new bitmap when compression is not wanted.
    QImage WriteBitmap;

    static int32_t ObjWidth(const TWPOCustomImage& img, const TWPTextObj* obj) {
        return obj ? obj->Width() : img.WidthTW();
    }
    static int32_t ObjHeight(const TWPOCustomImage& img, const TWPTextObj* obj) {
        return obj ? obj->Height() : img.HeightTW();
    }
    void GoalWords(const TWPOCustomImage& img, const TWPTextObj* obj) {
        Word(Words, kPicWGoal, ObjWidth(img, obj));
        Word(Words, kPicHGoal, ObjHeight(img, obj));
        Words += kCrLf;
    }

    // The decoded picture of the image: its bitmap, or its data decoded.
    static QImage Decoded(TWPOCustomImage& img) {
        if (const QImage* g = img.TWPObject::GetGraphic(); g && !g->isNull()) return *g;
        if (img.FHasStoredData) return DecodeImageData(img.FCompressedStream);
        return QImage();
    }

    // The JPEG and PNG kinds. False (with WriteBitmap set when the picture
    // is to go out uncompressed) for anything else.
    bool Bitmap(TWPOCustomImage& img, TWPCustomTextWriter* writer, const TWPTextObj* obj) {
        const QString ext = img.FileExtension();
        const TWPImageGraphicKind kind = img.GraphicKind();
        const bool stored = img.FHasStoredData && !img.FCompressedStream.isEmpty();
        const bool noCompression = writer && writer->OptNoCompression();
        if ((Is(ext, "JPG") || Is(ext, "JPEG")) && (kind == TWPImageGraphicKind::Jpeg || stored)) {
            if (noCompression) {
                WriteBitmap = Decoded(img).convertToFormat(QImage::Format_RGB32);
                return false;
            }
            const QImage* g = img.TWPObject::GetGraphic();
            const bool holder = g && !g->isNull();
            Words = kJpegBlip;
            Word(Words, kPicW,
                 holder ? MulDiv(g->width(), WPTwipsPerInch, 96) : ObjWidth(img, obj));
            Word(Words, kPicH,
                 holder ? MulDiv(g->height(), WPTwipsPerInch, 96) : ObjHeight(img, obj));
            GoalWords(img, obj);
            Data = stored ? img.FCompressedStream : img.FGraphicBytes;
            return true;
        }
        const bool gif = Is(ext, "GIF");
        if ((Is(ext, "PNG") || gif) && stored) {
            if (noCompression && kind != TWPImageGraphicKind::None) {
                WriteBitmap = Decoded(img).convertToFormat(QImage::Format_RGB32);
                return false;
            }
            TWPObject* unused = nullptr;
            img.HasGPPImage(unused);
            int32_t pw = 0, ph = 0;
            img.GetContentsWHPix(pw, ph);
            Words = kPngBlip;
            Word(Words, kPicW, MulDiv(pw, WPTwipsPerInch, 96));
            Word(Words, kPicH, MulDiv(ph, WPTwipsPerInch, 96));
            GoalWords(img, obj);
            // GIF bytes are no PNG: readers decode \pngblip as PNG, so the
            // picture goes out re-encoded (the image keeps its GIF data).
            Data = gif ? PngFile(Decoded(img)) : img.FCompressedStream;
            return true;
        }
        return false;
    }

    // A bitmap file as a device-independent bitmap group.
    bool DIBitmap(const TWPOCustomImage& img, const TWPTextObj* obj, const QByteArray& file) {
        if (file.size() < kFileHeaderSize + 16) return false;
        const char* h = file.constData() + kFileHeaderSize;
        const uint32_t headerSize = qFromLittleEndian<uint32_t>(h);
        int64_t width = 0, height = 0;
        int planes = 0, bits = 0;
        if (headerSize == uint32_t(kCoreHeaderSize)) {
            width = qFromLittleEndian<uint16_t>(h + 4);
            height = qFromLittleEndian<uint16_t>(h + 6);
            planes = qFromLittleEndian<uint16_t>(h + 8);
            bits = qFromLittleEndian<uint16_t>(h + 10);
        } else {
            width = qFromLittleEndian<int32_t>(h + 4);
            height = qFromLittleEndian<int32_t>(h + 8);
            planes = qFromLittleEndian<uint16_t>(h + 12);
            bits = qFromLittleEndian<uint16_t>(h + 14);
        }
        Words = kDIBitmap;
        Word(Words, kBitsPixel, bits);
        Word(Words, kPlanes, planes);
        Word(Words, kWidthBytes, (width * bits + 7) / 8);
        Word(Words, kPicW, width);
        Word(Words, kPicH, height);
        GoalWords(img, obj);
        RotationAgain = true;
        Data = file;
        Offset = kFileHeaderSize;
        return true;
    }

    // A metafile: WMF bits under \wmetafile8 (without the placeable
    // header when there is one), an enhanced metafile under \emfblip with
    // its own bytes (there is no converter to WMF).
    bool Metafile(const TWPOCustomImage& img, const TWPTextObj* obj, const QByteArray& bytes) {
        if (bytes.isEmpty()) return false;
        MetafileHeader header;
        const bool enhanced =
            ReadMetafileHeader(bytes, header) && header.Kind == MetafileKind::Enhanced;
        Words = enhanced ? kEmfBlip : kWMetafile8;
        Word(Words, kPicW, MulDiv(ObjWidth(img, obj), 254, 144));
        Word(Words, kPicH, MulDiv(ObjHeight(img, obj), 254, 144));
        GoalWords(img, obj);
        RotationAgain = true;
        Data = bytes;
        Offset = !enhanced && HasPlaceableKey(bytes) ? kPlaceableHeaderSize : 0;
        return Valid();
    }

    // What the image writes, tried in the writer's order.
    bool Any(TWPOCustomImage& img, TWPCustomTextWriter* writer, const TWPTextObj* obj) {
        if (Bitmap(img, writer, obj)) return Valid();
        Words.clear();
        const TWPImageGraphicKind kind = img.GraphicKind();
        // Metafile bytes kept only as stored data count as the metafile.
        const QString ext = img.FileExtension();
        if (kind == TWPImageGraphicKind::Metafile) return Metafile(img, obj, img.FGraphicBytes);
        if (kind == TWPImageGraphicKind::None && img.FHasStoredData &&
            (Is(ext, "EMF") || Is(ext, "WMF"))) {
            MetafileHeader header;
            if (ReadMetafileHeader(img.FCompressedStream, header) ||
                LooksLikeWmfBits(img.FCompressedStream))
                return Metafile(img, obj, img.FCompressedStream);
            return false;
        }
        if (kind == TWPImageGraphicKind::Bitmap) {
            const QImage* g = img.TWPObject::GetGraphic();
            return g && DIBitmap(img, obj, BmpFile(*g));
        }
        if (!WriteBitmap.isNull()) {
            const QByteArray file = BmpFile(WriteBitmap);
            WriteBitmap = QImage(); // used once
            return DIBitmap(img, obj, file);
        }
        if (img.FHasStoredData && Is(ext, "BMP") && img.FCompressedStream.startsWith("BM"))
            return DIBitmap(img, obj, img.FCompressedStream);
        return false;
    }

    void Emit(TWPCustomTextWriter* writer, int32_t rotation, bool allowBinary) const {
        writer->WriteString(Words);
        if (RotationAgain && rotation != 0) {
            writer->WriteString(kRotation);
            writer->WriteInteger(rotation);
        }
        const int64_t count = Data.size() - Offset;
        if (allowBinary) {
            writer->WriteString(kBin);
            writer->WriteInteger(count);
            writer->WriteString(' ');
        }
        writer->WriteBuffer(Data.constData() + Offset, count, !allowBinary);
    }
};

int32_t TWPOCustomImage::AlignedRowBytes(int32_t i) {
    return int32_t((int64_t(i) + 31) / 32 * 4);
}

// ----------------------------------------------------------------------
// Reading

bool TWPOCustomImage::LoadWMFBits(const QByteArray& bytes, int32_t w, int32_t mapmode, int32_t h) {
    const bool logical = mapmode >= 6 && mapmode <= 8;
    if (mapmode == 6) {
        SetWidthTW(w);
        SetHeightTW(h);
    } else if (logical) {
        SetWidthTW(MulDiv(w, 144, 254));
        SetHeightTW(MulDiv(h, 144, 254));
    } else {
        SetWidthTW(MulDiv(w, ScreenRes(), 96));
        SetHeightTW(MulDiv(h, ScreenRes(), 96));
    }
    if (!LooksLikeWmfBits(bytes)) return false;
    // The bits stay as they came; a placeable header in front makes them a
    // Windows-metafile file that knows its size, and the writer leaves it
    // out again, so a read picture is written back byte for byte.
    const QByteArray header = logical ? PlaceableHeader(WidthTW(), HeightTW(), WPTwipsPerInch)
                                      : PlaceableHeader(w, h, 96);
    ReleaseStoredData();
    FGPImage.reset();
    SetGraphicData(TWPImageGraphicKind::Metafile, QImage(), header + bytes);
    return true;
}

bool TWPOCustomImage::ReadRTFData(TWPCustomTextReader* Reader, TWPReadPictData* ReadPicData) {
    FContentsRefused = false;
    if (TWPObject::ReadRTFData(Reader, ReadPicData)) return true;
    if (!ReadPicData) return false;
    TWPReadPictData& d = *ReadPicData;
    const QByteArray bytes = d.pData.data();
    if (bytes.isEmpty()) return false;
    switch (d.pType) {
    case wpreadPictBMPFile:
    case wpreadPictEMF:
    case wpreadPictPNG:
    case wpreadPictJPEG:
    case wpreadPictWMetafile:
    case wpreadPictPMMetafile:
    case wpreadPictDBitmap:
    case wpreadPictWBitmap:
        break;
    default:
        return false; // other kinds are not pictures of this class
    }
    // A device-dependent bitmap's \picw and \pich are its pixels; the size
    // preparation below turns them into twips.
    const int32_t pixelW = d.w, pixelH = d.h;

    auto prepare = [&](int32_t& goal, int32_t& scale, int32_t& value) {
        if (scale != 0 && goal > 0) {
            goal = MulDiv(goal, scale, 100);
        } else if (d.HasWH) {
            if (scale != 0)
                goal = MulDiv(value, scale, 100);
            else if (goal == 0)
                goal = value;
            value = goal;
            scale = 0;
        }
    };
    prepare(d.pGoalWidth, d.pScaleWidth, d.w);
    prepare(d.pGoalHeight, d.pScaleHeight, d.h);

    const int32_t res = ScreenRes();
    bool result = true;
    if (!d.Name().isEmpty()) {
        // A linked picture: the name is where the data lives.
        SetStreamName(d.Name());
        SetWidthTW(d.w);
        SetHeightTW(d.h);
    } else {
        QByteArray data = bytes;
        switch (d.pType) {
        case wpreadPictWBitmap: {
            AttachPixelBudget();
            QImage bitmap;
            if (FPixelShare.Reserve(int64_t(std::max(pixelW, 0)) * std::max(pixelH, 0)))
                bitmap = DeviceBitmap(data, pixelW, pixelH, d.WPlanes, d.bPixels, d.WWidthBytes);
            ReleaseStoredData();
            FContentsRefused = bitmap.isNull();
            if (bitmap.isNull())
                ClearGraphic();
            else
                AssignBitmap(bitmap);
            break;
        }
        case wpreadPictDBitmap: {
            const QByteArray file = BitmapFileFromDib(data);
            if (file.isEmpty()) {
                result = false;
                break;
            }
            // A bitmap the loader refuses leaves the object without one.
            AttachPixelBudget();
            const QImage bitmap = DecodeImageData(file, nullptr, &FPixelShare);
            ReleaseStoredData();
            FGPImage.reset();
            FContentsRefused = bitmap.isNull();
            if (bitmap.isNull()) {
                ClearGraphic();
            } else {
                SetGraphic(&bitmap);
                SetWidthTW(MulDiv(bitmap.width(), WPTwipsPerInch, res));
                SetHeightTW(MulDiv(bitmap.height(), WPTwipsPerInch, res));
            }
            d.pData.seek(0);
            break;
        }
        case wpreadPictWMetafile:
        case wpreadPictPMMetafile:
            // Bits that make no metafile leave no graphic; the sizes come
            // from the record.
            if (!LoadWMFBits(data, d.w, d.mMetafile, d.h)) ClearGraphic();
            ExportAsAsBitmap = d.wpDrawAsBitmap;
            break;
        case wpreadPictBMPFile: {
            // The bitmap is drawn stretched into the object's size, so it
            // is kept at its own pixels.
            AttachPixelBudget();
            const QImage bitmap = DecodeImageData(data, nullptr, &FPixelShare);
            ReleaseStoredData();
            FGPImage.reset();
            FContentsRefused = bitmap.isNull();
            if (bitmap.isNull())
                ClearGraphic();
            else
                SetGraphic(&bitmap);
            SetWidthTW(MulDiv(d.w, WPTwipsPerInch, res));
            SetHeightTW(MulDiv(d.h, WPTwipsPerInch, res));
            break;
        }
        default: { // EMF, PNG, JPEG
            SetFileExtension(QString::fromLatin1(d.pType == wpreadPictEMF   ? "EMF"
                                                 : d.pType == wpreadPictPNG ? "PNG"
                                                                            : "JPG"));
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            result = LoadFromStream(&buffer);
            int32_t pw = 0, ph = 0;
            if (result) GetContentsWHPix(pw, ph);
            if ((d.w == 0 || d.h == 0) && !d.HasWH && pw > 0 && ph > 0) {
                SetWidthTW(MulDiv(pw, WPTwipsPerInch, res));
                SetHeightTW(MulDiv(ph, WPTwipsPerInch, res));
            } else {
                SetWidthTW(MulDiv(d.w, WPTwipsPerInch, res));
                SetHeightTW(MulDiv(d.h, WPTwipsPerInch, res));
            }
            break;
        }
        }
    }

    if (d.pGoalWidth != 0 && d.pGoalHeight != 0) {
        SetWidthTW(Clamp32(int64_t(d.pGoalWidth) - d.pCropL - d.pCropR));
        SetHeightTW(Clamp32(int64_t(d.pGoalHeight) - d.pCropB - d.pCropT));
    } else {
        if (d.pScaleWidth != 0) SetWidthTW(MulDiv(WidthTW(), d.pScaleWidth, 100));
        if (d.pScaleHeight != 0) SetHeightTW(MulDiv(HeightTW(), d.pScaleHeight, 100));
    }
    SetRotation(d.fRotation);
    if (HeightTW() < 0 || HeightTW() / WPTwipsPerInch > kMaxInches) SetHeightTW(ContentsHeight());
    if (WidthTW() < 0 || WidthTW() / WPTwipsPerInch > kMaxInches) SetWidthTW(ContentsWidth());
    // The contents may claim an absurd size too (a metafile header, a
    // bitmap's pixel count): the picture never grows past the bound.
    const auto bounded = [](int32_t v) {
        return int32_t(std::clamp<int64_t>(v, 0, kMaxInches * WPTwipsPerInch));
    };
    SetWidthTW(bounded(WidthTW()));
    SetHeightTW(bounded(HeightTW()));
    return result;
}

// ----------------------------------------------------------------------
// Writing

bool TWPOCustomImage::WriteRTFBitmapData(TWPCustomTextWriter* Writer, TWPTextObj* AliasTextObj,
                                         bool AllowBinary) {
    if (!Writer) return false;
    RTFPicture pict;
    if (!pict.Bitmap(*this, Writer, AliasTextObj) || !pict.Valid()) return false;
    pict.Emit(Writer, Rotation(), AllowBinary);
    return true;
}

void TWPOCustomImage::WriteRTFData(TWPCustomTextWriter* Writer, TWPTextObj* AliasTextObj,
                                   bool AllowBinary, const QString& LinkedToFile) {
    if (!Writer) return;
    const int32_t width = AliasTextObj ? AliasTextObj->Width() : WidthTW();
    const int32_t height = AliasTextObj ? AliasTextObj->Height() : HeightTW();

    // The picture is made ready first: one that yields no bytes writes
    // no picture, so no group stays open.
    RTFPicture pict;
    const bool picture = (GraphicKind() != TWPImageGraphicKind::None || FHasStoredData) &&
                         pict.Any(*this, Writer, AliasTextObj);

    QString link = LinkedToFile;
    if (link.isEmpty() && AliasTextObj) link = AliasTextObj->Source();
    if (link.isEmpty()) link = StreamName();
    if (Writer->OptAlwaysEmbed()) link.clear();
    const bool linked =
        !link.isEmpty() &&
        (!LinkedToFile.isEmpty() || !Writer->FStoreOptions.contains(soAlwaysEmbedFilesInRTF));
    // The field's result is the picture itself, as it is shown: a reader
    // without the file beside the text (anyone the text is sent to) shows
    // the result, with the picture's place and the room it keeps free.
    // Its bytes go as hexadecimal digits there: other word processors take
    // binary picture data in a field's result for a second, tiny picture.
    const bool binary = AllowBinary && !linked;
    if (linked) {
        Writer->WriteString('\r');
        Writer->WriteString(kFieldStart);
        Writer->WriteString(kIncludePicture);
        Writer->WriteString('"');
        QString escaped = link;
        escaped.replace(QLatin1String("\\"), QLatin1String("\\\\\\\\"));
        Writer->WriteString(escaped);
        Writer->WriteString('"');
        Writer->WriteString(kMergeFormat);
        Writer->WriteString(kFieldWidth);
        Writer->WriteInteger(width);
        Writer->WriteString(kFieldHeight);
        Writer->WriteInteger(height);
        if (AliasTextObj && AliasTextObj->PositionMode() != 0) {
            Writer->WriteString(kFieldPosMode);
            Writer->WriteInteger(int(AliasTextObj->PositionMode()));
            Writer->WriteString(kFieldPosX);
            Writer->WriteInteger(AliasTextObj->RelX());
            Writer->WriteString(kFieldPosY);
            Writer->WriteInteger(AliasTextObj->RelY());
            Writer->WriteString(kFieldWrap);
            Writer->WriteInteger(int(AliasTextObj->Wrap()));
        }
        Writer->WriteString(kFieldInstEnd);
        Writer->WriteString(picture ? kFieldResult : "}");
    }
    if (!picture) return;

    const std::vector<std::pair<const char*, QString>> props = PictureProps(AliasTextObj, *this);
    const TWPTextObjModes modes = AliasTextObj ? AliasTextObj->Mode() : TWPTextObjModes{};
    const bool byPar = modes.contains(wpobjRelativeToParagraph);
    const bool wrapper = byPar || modes.contains(wpobjRelativeToPage);
    if (wrapper) {
        const int32_t relX = AliasTextObj->RelX(), relY = AliasTextObj->RelY();
        QByteArray s = kShapeStart;
        Word(s, kShpLeft, relX);
        Word(s, kShpTop, relY);
        Word(s, kShpRight, int64_t(width) + relX);
        Word(s, kShpBottom, int64_t(height) + relY);
        s += byPar ? kByParagraph : kByPage;
        // The wrap belongs to the shape: inside its picture other word
        // processors do not read it (a picture with text beside it came
        // back with the text above and below it).
        switch (AliasTextObj->Wrap()) {
        case wpwrAutomatic:
            s += kWrapAutomatic;
            break;
        case wpwrLeft:
            s += kWrapLeft;
            break;
        case wpwrRight:
            s += kWrapRight;
            break;
        case wpwrNone:
            s += kWrapNone;
            break;
        case wpwrBoth:
            s += kWrapBoth;
            break;
        case wpwrUseWholeLine:
            s += kWrapWholeLine;
            break;
        case wpwrUnchanged:
            break;
        }
        if (AliasTextObj->Frame().empty()) s += kShapeTypeFrame;
        Writer->WriteString(s);
        WritePictureProps(Writer, props);
        WriteWrapDistances(Writer, AliasTextObj);
        s = kPictureProperty;
        if (modes.contains(wpobjPositionInMargin))
            s += kPosInMargin;
        else if (modes.contains(wpobjPositionAtCenter))
            s += kPosAtCenter;
        else if (modes.contains(wpobjPositionAtRight))
            s += kPosAtRight;
        Writer->WriteString(s);
    } else {
        Writer->WriteString('{');
    }
    WriteObjectRTFData(Writer, AliasTextObj, binary);
    Writer->WriteString(kPict);
    if (!wrapper && !props.empty()) {
        Writer->WriteString(kPictureProps);
        WritePictureProps(Writer, props);
        Writer->WriteString('}');
    }
    if (Rotation() != 0) {
        Writer->WriteString(kRotation);
        Writer->WriteInteger(Rotation());
    }
    pict.Emit(Writer, Rotation(), binary);
    WriteExtraRTFData(Writer, AliasTextObj, binary);
    Writer->WriteString('}');
    if (wrapper) Writer->WriteString(kShapeEnd);
    if (linked) Writer->WriteString(kFieldResultEnd);
}

} // namespace verbora
