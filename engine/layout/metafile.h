#pragma once
// Windows metafiles (enhanced and placeable ones) as the image object keeps
// them: there is no player for them here, so their bytes are kept as they
// came, their size is read from the header, the raster-only test walks the
// records, and wherever a metafile would be played a placeholder is drawn.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRect>

#include <cstdint>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

enum class MetafileKind { None, Enhanced, Placeable };

// The placeable header in front of Windows-metafile bits: its key and its
// size; the standard header after it: type, size in words, version.
inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr int kPlaceableHeaderSize = 22;
inline constexpr int kWmfHeaderSize = 18;

struct MetafileHeader {
    MetafileKind Kind = MetafileKind::None;
    // The picture frame in 0.01 mm (the enhanced header's frame; the
    // placeable header's box over its units per inch).
    int32_t MMWidth = 0;
    int32_t MMHeight = 0;
    // The size in pixels of the screen (96 per inch).
    int32_t Width = 0;
    int32_t Height = 0;
};

// False when the bytes hold neither an enhanced metafile nor a placeable
// Windows metafile with a usable header.
bool ReadMetafileHeader(QByteArrayView data, MetafileHeader& header);

// The result of walking the records: no drawing record but pictures, a
// drawing record (lines, shapes, text), or records that do not fit the
// data (a size of 0, not a multiple of the record unit, or past the end).
enum class MetafileContents { RasterOnly, Drawing, Damaged };
MetafileContents WalkMetafileRecords(QByteArrayView data);

// The stand-in for a metafile picture: a frame with a diagonal.
void DrawMetafilePlaceholder(kesto::platform::Canvas& canvas, const QRect& r);
void DrawMetafilePlaceholder(QImage& image);

// The extension a metafile's signature gives: "EMF" or "WMF".
QString MetafileExtension(const MetafileHeader& header);

} // namespace verbora
