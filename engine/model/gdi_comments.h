#pragma once
// Comment records embedded into a painted page for the PDF export. The
// painter, the image and form-field objects and the PDF bridge write them
// through the canvas's comment channel; the PDF engine reads them back to
// make hyperlinks, bookmarks, form fields, images and tagged structure.
//
// Record layout (32-bit little-endian integers):
//   0 kind, 4 magic, 8 left, 12 top, 16 right, 20 bottom, 24 data length,
//   28 data. The structure-tag variant has 32 + text length as data length
//   and then own id (28), parent id (32), value (36), 0 (40), the tag in 16
//   zero-padded bytes (44, at most 11 characters) and the text (60).
#include <QByteArray>
#include <QByteArrayView>
#include <QRect>
#include <QString>

#include <cstdint>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

using kesto::platform::Canvas;

// Magic numbers of the two data encodings.
constexpr int32_t kGdiCommentMagicAnsi = 120269; // 8-bit text or raw data
constexpr int32_t kGdiCommentMagicUTF8 = 120270; // UTF-8 text

constexpr int kGdiCommentHeaderSize = 28;
constexpr int kGdiCommentTagHeaderSize = 60;
constexpr int kGdiCommentTagMaxLength = 11;

// The record kinds the system writes.
enum WPGdiCommentKind : int32_t {
    gcHyperlink = 501,      // link target; rectangle in device units
    gcBookmark = 502,       // bookmark name
    gcBookmarkGlobal = 507, // bookmark name, while the painter's global bookmark option is set
    gcCheckBox = 515,       // "name=1" or "name=0"
    gcFieldFont = 516,      // font short name
    gcFieldAlignment = 517, // "2" right, "1" centred
    gcFieldProperty = 518,  // "RESET=1", "BORDER=1", "MULTI=1", "SIZE=..", "CODEPAGE=.."
    gcField = 519,          // "@name=text" [+ "@@HINT@@" + hint]
    gcSaveDC = 520,         // device state saved; the clip box
    gcRestoreDC = 521,      // device state restored; the saved clip box
    gcFieldFontName = 530,  // the font's full name
    gcCharSpacingBegin = 604,
    gcCharSpacingEnd = 605,
    gcPageStart = 606,           // the engine's version text
    gcImagePlacement = 2001,     // "VerboraJIF_" + image number
    gcHyperlinkPoints = 2501,    // link target; rectangle in 1/72 inch
    gcImageData = 3001,          // JPEG bytes; see WriteGdiCommentImageData
    gcStructElement = 3013,      // tag record
    gcBeginMarkedContent = 3014, // tag record
    gcEndMarkedContent = 3015,
};

inline constexpr const char* kGdiImagePlacementPrefix = "VerboraJIF_";

// The four rectangle fields of a record. Right and bottom are exclusive, as
// the device rectangles of the painter are.
struct WPGdiRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    static WPGdiRect FromQRect(const QRect& r) {
        return r.isNull()
                   ? WPGdiRect{}
                   : WPGdiRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

// The record bytes themselves.
QByteArray MakeGdiCommentRecord(int32_t Comm, int32_t magic, const WPGdiRect& r,
                                QByteArrayView data);
QByteArray MakeGdiCommentTagRecord(int32_t Comm, int32_t value, int32_t ownId, int32_t parentId,
                                   const WPGdiRect& r, QByteArrayView tag, QByteArrayView text);

// Writers. Text is given without its enclosing double quotes (one leading
// and one trailing quote are removed).
void WriteGdiComment(Canvas& canvas, int32_t Comm, const QRect& r, QByteArrayView text);
void WriteGdiCommentW(Canvas& canvas, int32_t Comm, const QRect& r, QStringView text);
void WriteGdiCommentTag(Canvas& canvas, int32_t Comm, int32_t value, int32_t ownId,
                        int32_t parentId, const QRect& r, QByteArrayView tag, QByteArrayView text);
void WriteGdiCommentData(Canvas& canvas, int32_t Comm, const QRect& r, QByteArrayView data);
// Kind 3001: the rectangle fields carry the image number, the colour space
// (2 colour, 7 grey), and the pixel width and height; the data is the JPEG.
void WriteGdiCommentImageData(Canvas& canvas, int32_t imageNumber, int32_t colorSpace,
                              int32_t pixelWidth, int32_t pixelHeight, QByteArrayView jpeg);

// Reads a record back (the PDF bridge and tests do); false when `bytes` is
// not a complete record.
struct WPGdiCommentRecord {
    int32_t Comm = 0;
    int32_t Magic = 0;
    WPGdiRect Rect;
    QByteArray Data;
};
bool ReadGdiCommentRecord(QByteArrayView bytes, WPGdiCommentRecord& record);

} // namespace verbora
