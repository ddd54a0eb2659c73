#pragma once
// Small pieces every part of the PDF writer uses: numbers written the PDF
// way (never through the process locale), strings and names escaped,
// deflate, and the hashes that make the document ID and the subset tags.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct libdeflate_compressor;

namespace kesto::pdfengine {

// The most entries an array may hold in PDF/A-1 (the implementation limit
// of PDF 1.4): longer lists (the pages, the top-level elements, the keys
// of the parent tree) are written as trees of arrays no longer than this.
inline constexpr size_t kMaxArrayLength = 8191;

// A number with at most four decimals and no exponent; "0" for tiny values.
std::string Num(double v);
// The same put at the end of `out`, without a string of its own.
void AppendNum(std::string& out, double v);
// A factor of a transform, with seven decimals: a scale of four decimals
// (0.1601 for 0.160063) stretched a page's content by up to half a point.
std::string Factor(double v);
std::string Int(int64_t v);
// A literal string "(...)" with the bytes escaped.
std::string LiteralString(std::string_view bytes);
// A text string: plain bytes when every character is printable ASCII, else
// UTF-16BE with its byte-order mark, as a hex string.
std::string TextString(const std::u16string& text);
std::string HexString(std::string_view bytes);
// A name "/..." with the characters a name cannot hold escaped as #xx.
std::string Name(std::string_view name);

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// Windows-1252 bytes to UTF-16.
std::u16string Latin1ToUtf16(std::string_view s);

// Deflate in zlib's format, one stream after the other. The compressor
// (some hundreds of KB of tables) is made once for all streams: made
// afresh for every page, that memory was fresh pages written to for every
// page. Empty input gives a valid empty stream.
class Deflater {
public:
    // At the default level, or the fastest.
    enum class Level { Default, Fast };
    Deflater() = default;
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    void setLevel(Level level);
    Level level() const { return FLevel; }
    // The data deflated; empty when no memory is left for the compressor.
    std::string pack(std::string_view data);

private:
    void release();
    Level FLevel = Level::Default;
    libdeflate_compressor* FState = nullptr;
};

// 64-bit FNV-1a, chained: the same input gives the same value everywhere.
uint64_t Hash64(std::string_view data, uint64_t seed = 0xcbf29ce484222325ull);

// Two 64-bit hashes of a stream of bytes, taken eight bytes at a time in
// two lanes that do not wait for each other: the document ID is made from
// every byte of the file, and FNV-1a's byte at a time (and a second pass
// over the file read back) took longer than writing it. The bytes may come
// in pieces of any size: the value is that of them all one after the
// other, the same everywhere.
class StreamHash {
public:
    void add(std::string_view bytes);
    // The two hashes of the bytes added so far.
    std::pair<uint64_t, uint64_t> value() const;

private:
    void mix(uint64_t word) {
        FA = (FA ^ word) * 0x9e3779b97f4a7c15ull;
        FA ^= FA >> 32;
        FB = (FB + word) * 0xc2b2ae3d27d4eb4full;
        FB = (FB << 31) | (FB >> 33);
    }
    uint64_t FA = 0x243f6a8885a308d3ull, FB = 0x13198a2e03707344ull;
    uint64_t FLength = 0;
    // The bytes of a word not yet complete, the first in the lowest byte.
    uint64_t FPending = 0;
};

// The "D:YYYYMMDDHHmmSS" date as XMP writes it ("YYYY-MM-DDTHH:mm:SS");
// empty when the text is no such date.
std::string XmpDate(std::string_view pdfDate);
// Escapes XML's special characters.
std::string XmlEscape(std::string_view utf8);

} // namespace kesto::pdfengine
