#pragma once
// Encoding and decoding of the picture data the image object keeps:
// decoding by content with a bound on what a header may make us allocate,
// JPEG through libjpeg-turbo (the bytes the PDF engine receives, and the
// grey test of its records) and PNG through libpng, which offers what the
// compressed pictures need and the toolkit's writer does not: interlacing,
// a transparent colour and compressed text chunks.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRgb>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace verbora {

// Decoded pictures larger than this (in MiB of pixels) are refused before
// anything is allocated.
inline constexpr int kImageDecodeLimitMiB = 256;

// The pixels the decoded pictures of one document may hold together: eight
// times the largest single picture, 2 GiB at four bytes a pixel. Pictures
// beyond it are shown as missing rather than taking the machine's memory.
inline constexpr int64_t kDocumentPixelLimit = int64_t(kImageDecodeLimitMiB) << 21;

// A count of decoded pixels that the pictures of one document share.
class ImagePixelBudget {
public:
    explicit ImagePixelBudget(int64_t limit = kDocumentPixelLimit) : FLimit(limit) {}
    int64_t Limit() const;
    // A lower limit leaves pictures already decoded as they are.
    void SetLimit(int64_t limit);
    int64_t Used() const;
    // False, and nothing taken, when the pixels do not fit.
    bool Take(int64_t pixels);
    void Give(int64_t pixels);

private:
    mutable std::mutex FLock;
    int64_t FLimit;
    int64_t FUsed = 0;
};

// The part of a budget one picture holds: what its decoded picture takes.
// It goes back to the budget when the picture is decoded again, released
// or destroyed.
class ImagePixelShare {
public:
    ImagePixelShare() = default;
    ~ImagePixelShare() { Release(); }
    ImagePixelShare(const ImagePixelShare&) = delete;
    ImagePixelShare& operator=(const ImagePixelShare&) = delete;
    // Gives back what is held and draws on `budget` from now on (none: no
    // total applies).
    void Attach(std::shared_ptr<ImagePixelBudget> budget);
    // Gives back what is held, then takes `pixels`; false when they do not
    // fit (nothing is held then).
    bool Reserve(int64_t pixels);
    void Release();
    int64_t Pixels() const { return FPixels; }

private:
    std::shared_ptr<ImagePixelBudget> FBudget;
    int64_t FPixels = 0;
};

// The picture the bytes hold, recognised by content; a null image when no
// decoder takes them, when they are damaged or cut, when they are far too
// short for the pixels their header states, when the declared size is
// beyond the limit, or when `share` cannot take its pixels. Format receives
// the decoder's name ("png", "jpeg", ...).
QImage DecodeImageData(const QByteArray& data, QByteArray* Format = nullptr,
                       ImagePixelShare* share = nullptr);

// The least number of bytes a file of the format ("png", "gif", ...) needs
// for the pixels it states: no encoding the decoder knows packs more pixels
// into a byte. Formats without a known packing are held to the densest one.
int64_t LeastImageDataSize(const QByteArray& format, QSize pixels);

// False when the JPEG's compressed data ends early or is damaged: libjpeg
// would fill what is missing with grey or draw the damage as blocks.
bool JpegDataIsWhole(QByteArrayView jpeg);

// A bitmap file ("BM") whose uncompressed bits stop more than a row short
// of the rows its header states is a cut picture: the copy returned states
// the rows that are there (a few bytes can claim millions of empty rows).
// Any other data comes back as it is.
QByteArray CutBitmapFile(const QByteArray& file);

// What the header of a JPEG file says; false when it is no JPEG.
struct JpegHeader {
    int Width = 0;
    int Height = 0;
    int Components = 0; // 1 grey, 3 colour, 4 CMYK
};
bool ReadJpegHeader(QByteArrayView jpeg, JpegHeader& header);
bool LooksLikeJpeg(QByteArrayView data);
bool LooksLikePng(QByteArrayView data);

// A baseline JPEG of the picture (transparency dropped onto white), at the
// quality the picture classes use by default. Grey pictures stay grey.
inline constexpr int kDefaultJpegQuality = 90;
// Whether the JPEG states the picture's resolution (in whole dots per inch,
// from the picture's dots per metre) or leaves it out.
enum class JpegResolution { Unstated, Stated };
QByteArray EncodeJpeg(const QImage& image, int quality = kDefaultJpegQuality,
                      JpegResolution resolution = JpegResolution::Unstated);

// A JPEG whose EXIF data says that its pixels stand turned or mirrored (a
// phone stores a photo as its camera held it and says how to turn it): the
// upright picture as a new JPEG at `quality`, its resolution kept (crosswise
// after a quarter turn). Empty when the data is no whole JPEG, stands
// upright already or cannot be decoded within the limit.
inline constexpr int kUprightJpegQuality = 95;
QByteArray UprightJpegData(const QByteArray& jpeg, int quality = kUprightJpegQuality);

// How a PNG is written.
enum class PngColorType {
    Truecolor8,  // RGB, 8 bits a sample
    Truecolor16, // RGB, 16 bits a sample
    Palette,     // the picture's own colour table, at 1, 2, 4 or 8 bits
};
struct PngTextChunk {
    QByteArray Keyword; // Latin-1
    QByteArray Text;    // Latin-1
};
struct PngWriteOptions {
    PngColorType ColorType = PngColorType::Truecolor8;
    // For Palette: 1, 2, 4 or 8; 0 takes the least the colour table needs.
    int PaletteBits = 0;
    bool Interlaced = false; // Adam7
    std::optional<QRgb> TransparentColor;
    std::vector<PngTextChunk> CompressedTexts; // zTXt
    // The largest IDAT chunk; smaller requests are raised to 65535.
    int MaxIdatSize = 65535;
};
// The PNG file; throws the engine exception when libpng refuses.
QByteArray EncodePng(const QImage& image, const PngWriteOptions& options);

} // namespace verbora
