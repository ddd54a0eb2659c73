// The hash of the document ID: bytes given in pieces of any size hash as
// the whole, and a file that differs in one byte, in its length or in the
// order of two bytes gets another value in both halves.
#include "platform/pdfengine/pdf_util.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using kesto::pdfengine::StreamHash;

namespace {

std::pair<uint64_t, uint64_t> HashOf(const std::vector<std::string>& pieces) {
    StreamHash h;
    for (const std::string& piece : pieces)
        h.add(piece);
    return h.value();
}

// Bytes that look like a file: a header, then text that repeats.
std::string FileBytes(size_t n) {
    std::string s = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    for (size_t i = 0; s.size() < n; ++i)
        s += "1 0 obj\n<< /Length " + std::to_string(i) + " >>\nendobj\n";
    s.resize(n);
    return s;
}

TEST(PdfStreamHash, PiecesOfAnySizeHashAsTheWhole) {
    const std::string whole = FileBytes(1000);
    const auto expected = HashOf({whole});
    for (const size_t piece :
         {size_t(1), size_t(3), size_t(7), size_t(8), size_t(9), size_t(64), size_t(999)}) {
        SCOPED_TRACE(piece);
        std::vector<std::string> pieces;
        for (size_t at = 0; at < whole.size(); at += piece)
            pieces.push_back(whole.substr(at, piece));
        pieces.insert(pieces.begin() + 1, std::string()); // an empty piece changes nothing
        EXPECT_EQ(HashOf(pieces), expected);
    }
}

TEST(PdfStreamHash, AnotherFileGetsAnotherValueInBothHalves) {
    const std::string file = FileBytes(1000);
    const auto hashOfFile = HashOf({file});
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    std::string oneByte = file, swapped = file, lastByte = file;
    oneByte[500] ^= 0x01;
    std::swap(swapped[16], swapped[17]);
    lastByte.back() ^= 0x20;
    const Case cases[] = {
        {"one bit of a byte in the middle", oneByte},
        {"two bytes in the other order", swapped},
        {"the last byte", lastByte},
        {"a byte of zero added", file + std::string(1, '\0')},
        {"eight bytes of zero added", file + std::string(8, '\0')},
        {"one byte less", file.substr(0, file.size() - 1)},
        {"nothing", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto h = HashOf({c.Bytes});
        EXPECT_NE(h.first, hashOfFile.first);
        EXPECT_NE(h.second, hashOfFile.second);
    }
}

} // namespace
