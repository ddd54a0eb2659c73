/*
 * Decodes the bytes of a page stream into a list of drawing records, and the comment records
 * carried inside them into fields. ReadPageStream checks the magic and the page header, then steps
 * from record to record by their stated lengths. It gives ReadRecord a cursor limited to one
 * payload, so a damaged record cannot read into its neighbour. Failure is a flag inside the
 * cursor, tested once after a run of reads. The comment and tag readers are separate later steps:
 * ReadCommentRecord takes a comment's raw bytes, and ReadTagRecord takes the data which that
 * yields.
 */
#include "platform/pdfengine/page_stream.h"

#include <cstring>

namespace kesto::pdfengine {

namespace {

// Failure sticks: after one read that does not fit, later reads return zero or empty and the
// position stays put. Callers can therefore read a row of fields and ask ok() at the end.
class Cursor {
public:
    Cursor(const uint8_t* p, size_t n) : FP(p), FLeft(n) {}
    bool ok() const { return FOk; }
    size_t left() const { return FLeft; }
    bool need(size_t n) {
        // Compared with the bytes left rather than by adding to the pointer, which a huge n could
        // carry past the end of the buffer.
        if (!FOk || n > FLeft) FOk = false;
        return FOk;
    }
    uint8_t u8() {
        if (!need(1)) return 0;
        uint8_t v = *FP;
        advance(1);
        return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v =
            uint32_t(FP[0]) | uint32_t(FP[1]) << 8 | uint32_t(FP[2]) << 16 | uint32_t(FP[3]) << 24;
        advance(4);
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t(FP[0] | FP[1] << 8);
        advance(2);
        return v;
    }
    double f64() {
        if (!need(8)) return 0;
        uint64_t bits = 0;
        // From the highest byte down, so the little-endian value comes out the same whatever the
        // machine's byte order.
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | FP[i];
        advance(8);
        double v;
        std::memcpy(&v, &bits, 8);
        // A number that is no number draws nothing sensible; keep it finite.
        if (v != v || v > 1e12 || v < -1e12) v = 0;
        return v;
    }
    std::string bytes(size_t n) {
        if (!need(n)) return std::string();
        std::string s(reinterpret_cast<const char*>(FP), n);
        advance(n);
        return s;
    }
    std::string str() { return bytes(u32()); }
    // A string of the stream where it lies.
    std::string_view view() {
        const uint32_t n = u32();
        if (!need(n)) return std::string_view();
        const std::string_view v(reinterpret_cast<const char*>(FP), n);
        advance(n);
        return v;
    }
    // Where the cursor is; the bytes from there on are `left()` long.
    const uint8_t* here() const { return FP; }
    void skip(size_t n) {
        if (need(n)) advance(n);
    }
    PsRect rect() {
        PsRect r;
        r.x = i32();
        r.y = i32();
        r.w = i32();
        r.h = i32();
        return r;
    }
    PsPen pen() {
        PsPen p;
        p.color = u32();
        p.width = i32();
        p.style = u8();
        p.mode = u8();
        if (p.style > 5) p.style = 0;
        return p;
    }
    PsBrush brush() {
        PsBrush b;
        b.color = u32();
        b.style = u8();
        return b;
    }
    // A count of items of `itemSize` bytes each that must fit in what is left.
    uint32_t count(size_t itemSize) {
        uint32_t n = u32();
        // Multiplied in 64 bits: 536870912 items of 8 bytes make 4294967296, which in 32 bits
        // would wrap to 0 and pass. The items themselves are not consumed here, and a failure
        // gives 0, so callers size their lists to nothing.
        if (FOk && uint64_t(n) * itemSize > FLeft) FOk = false;
        return FOk ? n : 0;
    }
    void fail() { FOk = false; }

private:
    void advance(size_t n) {
        FP += n;
        FLeft -= n;
    }
    const uint8_t* FP;
    size_t FLeft;
    bool FOk = true;
};

void ReadPixels(Cursor& c, PsRecord& r) {
    r.iw = c.i32();
    r.ih = c.i32();
    // The signs are tested first, since a negative side would turn into a huge unsigned one. Even
    // two sides of 2147483647 times 4 stay below 2 to the 64th, so the product cannot wrap. An
    // image of 2 by 3 needs 24 bytes.
    if (r.iw <= 0 || r.ih <= 0 || uint64_t(r.iw) * uint64_t(r.ih) * 4 > c.left()) {
        c.fail();
        return;
    }
    const size_t n = size_t(r.iw) * size_t(r.ih);
    r.pixels.resize(n);
    const uint8_t* p = c.here();
    for (size_t i = 0; i < n; ++i, p += 4)
        r.pixels[i] =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    c.skip(n * 4);
}

void ReadPoints(Cursor& c, PsRecord& r) {
    // A point is two 4-byte values, so 3 points take 24 bytes and fill 6 entries.
    uint32_t n = c.count(8);
    r.points.resize(size_t(n) * 2);
    for (auto& v : r.points)
        v = c.i32();
}

// Expects a fresh record: fields that the kind does not carry keep what they held. The order of
// the reads is the layout of the payload, so swapping two of them misreads the rest.
bool ReadRecord(uint8_t kind, Cursor& c, PsRecord& r) {
    r.kind = kind;
    switch (kind) {
    case WPPDF_PS_FILLRECT:
        r.rect = c.rect();
        r.color = c.u32();
        break;
    case WPPDF_PS_RECTANGLE:
    case WPPDF_PS_ELLIPSE:
        r.rect = c.rect();
        r.pen = c.pen();
        r.brush = c.brush();
        break;
    case WPPDF_PS_LINE:
        r.x1 = c.i32();
        r.y1 = c.i32();
        r.x2 = c.i32();
        r.y2 = c.i32();
        r.pen = c.pen();
        break;
    case WPPDF_PS_PIXEL:
        r.x1 = c.i32();
        r.y1 = c.i32();
        r.color = c.u32();
        break;
    case WPPDF_PS_IMAGE:
        r.rect = c.rect();
        r.smooth = c.u8() != 0;
        ReadPixels(c, r);
        break;
    case WPPDF_PS_COMMENT:
        r.commentKind = c.i32();
        r.rect = c.rect();
        r.bytes = c.str();
        break;
    case WPPDF_PS_TEXT: {
        r.fontFile = c.view();
        r.face = c.i32();
        r.pixelSize = c.i32();
        r.color = c.u32();
        r.x1 = c.i32();
        r.y1 = c.i32();
        r.orientation = c.i32();
        r.flags = c.u8();
        r.rect = c.rect();
        r.color2 = c.u32();
        r.pen = c.pen();
        // Six bytes a character: first the 4-byte positions of the whole run, then its 2-byte
        // characters. With n = 5 the characters start 20 bytes in and the run ends at 30. Both
        // views must be taken before the skip moves the cursor.
        const uint32_t n = c.count(6);
        r.xs = PsLittleEndian<int32_t>(c.here(), n);
        r.text = PsLittleEndian<char16_t>(c.here() + size_t(n) * 4, n);
        c.skip(size_t(n) * 6);
        break;
    }
    case WPPDF_PS_CLIP: {
        r.hasClip = c.u8() != 0;
        // The count is present even when the flag is off, so it is read either way.
        const uint32_t n = c.count(16);
        r.clip.resize(n);
        for (auto& rc : r.clip)
            rc = c.rect();
        break;
    }
    case WPPDF_PS_SAVE:
    case WPPDF_PS_RESTORE:
        break;
    case WPPDF_PS_ROUNDRECT:
        r.rect = c.rect();
        r.x2 = c.i32();
        r.y2 = c.i32();
        r.pen = c.pen();
        r.brush = c.brush();
        break;
    case WPPDF_PS_POLYLINE:
        r.pen = c.pen();
        ReadPoints(c, r);
        break;
    case WPPDF_PS_POLYGON:
        r.pen = c.pen();
        r.brush = c.brush();
        ReadPoints(c, r);
        break;
    case WPPDF_PS_FOCUSRECT:
    case WPPDF_PS_INVERT:
        r.rect = c.rect();
        break;
    case WPPDF_PS_TRANSFORM:
        for (double& v : r.m)
            v = c.f64();
        break;
    case WPPDF_PS_ROTIMAGE:
        r.x1 = c.i32();
        r.y1 = c.i32();
        r.x2 = c.i32();
        r.y2 = c.i32();
        r.angle = c.f64();
        r.smooth = c.u8() != 0;
        ReadPixels(c, r);
        break;
    case WPPDF_PS_GRADIENT:
        r.rect = c.rect();
        r.color = c.u32();
        r.color2 = c.u32();
        r.angle = c.f64();
        break;
    default:
        return false; // skipped by its length
    }
    // Payload bytes beyond the fields read are no failure; only too few are.
    return c.ok();
}

// The caller makes sure that four bytes lie at `at`. Each goes through uint8_t because char may be
// signed, and a sign-extended 0xFF would overwrite the higher bytes.
int32_t Le32(const std::string& s, size_t at) {
    return int32_t(uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
                   uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24);
}

} // namespace

bool ReadPageStream(const void* data, size_t size, PageStream& page) {
    // The list of records keeps its room: a page's records are some
    // hundred kilobytes, written into memory used before instead of fresh
    // pages for every page.
    page.width = page.height = page.xres = page.yres = 0;
    page.fallbackFont.clear();
    page.records.clear();
    if (!data || size < 4 || std::memcmp(data, WPPDF_PAGESTREAM_MAGIC, 4) != 0) return false;
    Cursor c(static_cast<const uint8_t*>(data) + 4, size - 4);
    page.width = c.i32();
    page.height = c.i32();
    page.xres = c.i32();
    page.yres = c.i32();
    page.fallbackFont = c.str();
    if (!c.ok()) return false;
    // The records counted first, so that their list is made once at its
    // size: a record is large, and a list growing by doubling would move
    // every one of them and write fresh memory several times a page.
    size_t count = 0;
    // Works on a cursor of its own, leaving `c` at the first record. A round takes at least 5
    // bytes or fails, which keeps the count in proportion to the stream's size. Payloads of 8 and
    // 5 bytes make 23 bytes and count 2. A bad length merely ends the count; the loop below
    // rejects it.
    for (Cursor skim(c.here(), c.left()); skim.left() > 0 && skim.ok(); ++count) {
        skim.u8();
        skim.skip(skim.u32());
    }
    page.records.reserve(count);
    while (c.left() > 0) {
        const uint8_t kind = c.u8();
        const uint32_t length = c.u32();
        if (!c.need(length)) return false;
        // The payload read where it lies, into the record at the end.
        Cursor inner(c.here(), length);
        // Moves on by the stated length, however much of the payload the record reader uses.
        c.skip(length);
        PsRecord& r = page.records.emplace_back();
        if (!ReadRecord(kind, inner, r)) {
            page.records.pop_back();
            // Larger kinds are dropped and reading goes on. A kind added above this bound must
            // raise it, or its damaged records would vanish silently.
            if (kind <= WPPDF_PS_GRADIENT) {
                // A known kind whose payload does not hold what it says.
                page.records.clear();
                return false;
            }
        }
    }
    return true;
}

bool ReadCommentRecord(const std::string& bytes, CommentRecord& record) {
    // Seven 4-byte numbers come before the data.
    if (bytes.size() < 28) return false;
    record.kind = Le32(bytes, 0);
    record.magic = Le32(bytes, 4);
    record.left = Le32(bytes, 8);
    record.top = Le32(bytes, 12);
    record.right = Le32(bytes, 16);
    record.bottom = Le32(bytes, 20);
    const int32_t n = Le32(bytes, 24);
    // The sign is tested before the conversion to size_t. Of 40 bytes at most 12 can be data;
    // bytes after the data are ignored. On failure here the fields above are already overwritten.
    if (n < 0 || size_t(n) > bytes.size() - 28) return false;
    record.data = bytes.substr(28, size_t(n));
    return true;
}

bool ReadTagRecord(const CommentRecord& record, TagRecord& tag) {
    const std::string& d = record.data;
    // Three numbers, four bytes left unread, then a 16-byte tag name. The record's kind is not
    // checked here, so the caller must choose the right ones.
    if (d.size() < 32) return false;
    tag.ownId = Le32(d, 0);
    tag.parentId = Le32(d, 4);
    tag.value = Le32(d, 8);
    std::string t = d.substr(16, 16);
    // Cuts the zero padding: "H1" and 14 zeros become 2 characters, while a name filling all 16
    // stays whole because the string adds its own terminator.
    t.resize(std::strlen(t.c_str()));
    tag.tag = t;
    // With exactly 32 bytes this is an empty text, not an error.
    tag.text = d.substr(32);
    return true;
}

} // namespace kesto::pdfengine
