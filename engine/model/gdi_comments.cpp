/*
 * Builds binary comment records and sends them through the canvas, and parses such bytes back. The
 * Write functions turn the QRect into exclusive edges, let one of the two Make functions lay out
 * the bytes, and pass the result to the canvas together with its kind. Both layouts share the
 * first 28 bytes, so ReadGdiCommentRecord accepts either and leaves the extra fields of a tag
 * record at the front of Data.
 */
#include "engine/model/gdi_comments.h"

#include "platform/graphics/canvas.h"

#include <QtEndian>

#include <algorithm>
#include <climits>

namespace verbora {

namespace {

// Writes little-endian whatever the host is. There is no bounds check: the caller must have sized
// the buffer for offset + 4 bytes.
void PutInt(QByteArray& buf, int offset, int32_t v) {
    qToLittleEndian<int32_t>(v, buf.data() + offset);
}

int32_t GetInt(QByteArrayView buf, int offset) {
    return qFromLittleEndian<int32_t>(buf.data() + offset);
}

// Returns a view into the caller's characters, not a copy. The second emptiness test matters for a
// text that is a single quote, which the first step has already used up.
template <typename View> View Unquoted(View s) {
    if (!s.isEmpty() && s.front() == '"') s = s.sliced(1);
    if (!s.isEmpty() && s.back() == '"') s.chop(1);
    return s;
}

// Records are handed over as one block with a 32-bit length; anything
// longer cannot be described and is cut.
constexpr qsizetype kMaxData = INT_MAX - 2 * kGdiCommentTagHeaderSize;

void Emit(Canvas& canvas, int32_t Comm, const WPGdiRect& r, const QByteArray& record) {
    canvas.comment(Comm, r.ToQRect(), record);
}

} // namespace

QByteArray MakeGdiCommentRecord(int32_t Comm, int32_t magic, const WPGdiRect& r,
                                QByteArrayView data) {
    const qsizetype n = std::min(data.size(), kMaxData);
    QByteArray buf(kGdiCommentHeaderSize + n, '\0');
    PutInt(buf, 0, Comm);
    PutInt(buf, 4, magic);
    PutInt(buf, 8, r.Left);
    PutInt(buf, 12, r.Top);
    PutInt(buf, 16, r.Right);
    PutInt(buf, 20, r.Bottom);
    PutInt(buf, 24, int32_t(n));
    std::copy_n(data.data(), n, buf.data() + kGdiCommentHeaderSize);
    return buf;
}

QByteArray MakeGdiCommentTagRecord(int32_t Comm, int32_t value, int32_t ownId, int32_t parentId,
                                   const WPGdiRect& r, QByteArrayView tag, QByteArrayView text) {
    const qsizetype n = std::min(text.size(), kMaxData);
    // The zero fill also pads the tag field, so only the tag's own bytes need copying below.
    QByteArray buf(kGdiCommentTagHeaderSize + n, '\0');
    PutInt(buf, 0, Comm);
    PutInt(buf, 4, kGdiCommentMagicAnsi);
    PutInt(buf, 8, r.Left);
    PutInt(buf, 12, r.Top);
    PutInt(buf, 16, r.Right);
    PutInt(buf, 20, r.Bottom);
    // The length counts everything after byte 28: the 32 bytes of tag fields (28 to 59) plus the
    // text. Five bytes of text give 37, and 28 + 37 is the record size of 65.
    PutInt(buf, 24, int32_t(n + 32));
    PutInt(buf, 28, ownId);
    PutInt(buf, 32, parentId);
    PutInt(buf, 36, value);
    PutInt(buf, 40, 0);
    // The tag field keeps a terminating zero within its 16 bytes.
    const qsizetype tagLength = std::min<qsizetype>(tag.size(), kGdiCommentTagMaxLength);
    std::copy_n(tag.data(), tagLength, buf.data() + 44);
    std::copy_n(text.data(), n, buf.data() + kGdiCommentTagHeaderSize);
    return buf;
}

void WriteGdiComment(Canvas& canvas, int32_t Comm, const QRect& r, QByteArrayView text) {
    const WPGdiRect rect = WPGdiRect::FromQRect(r);
    Emit(canvas, Comm, rect,
         MakeGdiCommentRecord(Comm, kGdiCommentMagicAnsi, rect, Unquoted(text)));
}

void WriteGdiCommentW(Canvas& canvas, int32_t Comm, const QRect& r, QStringView text) {
    const WPGdiRect rect = WPGdiRect::FromQRect(r);
    Emit(canvas, Comm, rect,
         MakeGdiCommentRecord(Comm, kGdiCommentMagicUTF8, rect, Unquoted(text).toUtf8()));
}

void WriteGdiCommentTag(Canvas& canvas, int32_t Comm, int32_t value, int32_t ownId,
                        int32_t parentId, const QRect& r, QByteArrayView tag, QByteArrayView text) {
    const WPGdiRect rect = WPGdiRect::FromQRect(r);
    Emit(canvas, Comm, rect,
         MakeGdiCommentTagRecord(Comm, value, ownId, parentId, rect, tag, text));
}

// Quotes are not stripped here, since a byte 34 at either end of raw data belongs to the data.
void WriteGdiCommentData(Canvas& canvas, int32_t Comm, const QRect& r, QByteArrayView data) {
    const WPGdiRect rect = WPGdiRect::FromQRect(r);
    Emit(canvas, Comm, rect, MakeGdiCommentRecord(Comm, kGdiCommentMagicAnsi, rect, data));
}

void WriteGdiCommentImageData(Canvas& canvas, int32_t imageNumber, int32_t colorSpace,
                              int32_t pixelWidth, int32_t pixelHeight, QByteArrayView jpeg) {
    const WPGdiRect fields{imageNumber, colorSpace, pixelWidth, pixelHeight};
    // The canvas gets an empty rectangle because the four fields hold image properties, not a
    // position.
    canvas.comment(gcImageData, QRect(),
                   MakeGdiCommentRecord(gcImageData, kGdiCommentMagicAnsi, fields, jpeg));
}

bool ReadGdiCommentRecord(QByteArrayView bytes, WPGdiCommentRecord& record) {
    if (bytes.size() < kGdiCommentHeaderSize) return false;
    const int32_t length = GetInt(bytes, 24);
    // Subtracting from the known size avoids the overflow that adding 28 to a huge length could
    // cause. Bytes after the stated length are ignored, and on failure the record stays untouched.
    if (length < 0 || length > bytes.size() - kGdiCommentHeaderSize) return false;
    record.Comm = GetInt(bytes, 0);
    record.Magic = GetInt(bytes, 4);
    record.Rect = {GetInt(bytes, 8), GetInt(bytes, 12), GetInt(bytes, 16), GetInt(bytes, 20)};
    // Copies the data, so the record may outlive the bytes it was read from.
    record.Data = bytes.sliced(kGdiCommentHeaderSize, length).toByteArray();
    return true;
}

} // namespace verbora
