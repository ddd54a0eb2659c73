#pragma once
// Reading a page stream (the format is described in wppdf.h). A stream is
// read whole before anything of it is drawn, so that a truncated or corrupt
// page draws nothing at all. Nothing read is trusted: every count is bounded
// by the bytes that are left.
#include "platform/pdfengine/wppdf.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::pdfengine {

struct PsRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
struct PsPen {
    uint32_t color = 0xFF000000u;
    int32_t width = 0;
    uint8_t style = 0; // 0 solid, 1 dot, 2 dash, 3 clear, 4 dash-dot, 5 dash-dot-dot
    uint8_t mode = 0;
};
struct PsBrush {
    uint32_t color = 0xFFFFFFFFu;
    uint8_t style = 0; // 0 solid, 1 clear
};

// Little-endian values lying in the page stream's bytes, read where they
// lie: a page has hundreds of text records, and a copy of each one's
// positions and characters was most of what reading a page cost.
template <class T> class PsLittleEndian {
public:
    PsLittleEndian() = default;
    PsLittleEndian(const uint8_t* p, size_t n) : FP(p), FN(n) {}
    size_t size() const { return FN; }
    bool empty() const { return FN == 0; }
    T operator[](size_t i) const {
        const uint8_t* b = FP + i * sizeof(T);
        uint32_t v = 0;
        for (size_t k = sizeof(T); k-- > 0;)
            v = v << 8 | b[k];
        return T(v);
    }

private:
    const uint8_t* FP = nullptr;
    size_t FN = 0;
};

// A record of a page stream. Its font file, positions and characters are
// views into the stream's bytes: they are valid while those are.
struct PsRecord {
    uint8_t kind = 0;
    PsRect rect;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // points; round-rectangle corner in x2, y2
    uint32_t color = 0, color2 = 0;
    PsPen pen;
    PsBrush brush;
    double angle = 0;
    double m[6] = {1, 0, 0, 1, 0, 0};
    bool smooth = false;
    // Images.
    int32_t iw = 0, ih = 0;
    std::vector<uint32_t> pixels;
    // Figures.
    std::vector<int32_t> points; // x, y pairs
    // Clip (device pixels); none: the whole page.
    bool hasClip = false;
    std::vector<PsRect> clip;
    // Comments: the kind and the whole comment record.
    int32_t commentKind = 0;
    std::string bytes;
    // Text.
    std::string_view fontFile;
    int32_t face = 0;
    int32_t pixelSize = 0;
    int32_t orientation = 0;
    uint8_t flags = 0;
    PsLittleEndian<int32_t> xs;
    PsLittleEndian<char16_t> text;
};

struct PageStream {
    int32_t width = 0, height = 0, xres = 0, yres = 0;
    std::string fallbackFont;
    std::vector<PsRecord> records;
};

// False (and `page` holds nothing usable) when the bytes are no complete
// page stream. The records refer to `data`, which must outlive them. What
// `page` held before is replaced; its list keeps its room for the next
// page.
bool ReadPageStream(const void* data, size_t size, PageStream& page);

// A comment record as the page painting writes it.
struct CommentRecord {
    int32_t kind = 0;
    int32_t magic = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::string data;
};
bool ReadCommentRecord(const std::string& bytes, CommentRecord& record);

// The structure-tag variant of a comment record (kinds 3013 to 3015).
struct TagRecord {
    int32_t ownId = 0, parentId = 0, value = 0;
    std::string tag;
    std::string text;
};
bool ReadTagRecord(const CommentRecord& record, TagRecord& tag);

constexpr int32_t kCommentMagicUtf8 = 120270;

} // namespace kesto::pdfengine
