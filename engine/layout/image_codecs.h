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

#include <optional>
#include <vector>

namespace verbora {

// Decoded pictures larger than this (in MiB of pixels) are refused before
// anything is allocated.
inline constexpr int kImageDecodeLimitMiB = 256;

// The picture the bytes hold, recognised by content; a null image when no
// decoder takes them, when they are damaged or when the declared size is
// beyond the limit. Format receives the decoder's name ("png", "jpeg", ...).
QImage DecodeImageData(const QByteArray& data, QByteArray* Format = nullptr);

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
QByteArray EncodeJpeg(const QImage& image, int quality = kDefaultJpegQuality);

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
