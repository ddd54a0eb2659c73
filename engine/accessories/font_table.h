#pragma once
// What the font lists read of a font's "OS/2" table: the embedding
// licence (fsType) and the code pages the face was made for. The reader
// works on the table's raw bytes and never reads beyond them; a table too
// short for the fields its version promises counts as damaged.
#include <QByteArray>

#include <cstdint>

namespace verbora {

struct TWPFontOS2Facts {
    // False for a missing, short or damaged table.
    bool Valid = false;
    uint16_t Version = 0;
    uint16_t fsType = 0;
    // Version 0 tables end before the code-page fields.
    bool HasCodePages = false;
    uint32_t CodePageRange1 = 0;
};

TWPFontOS2Facts ReadFontOS2Table(const QByteArray& table);

// Bit 1 of fsType: the licence restricts embedding.
bool OS2EmbeddingRestricted(const TWPFontOS2Facts& facts);
// A face made for Shift-JIS, GB2312 or Big5 (code-page bits 17, 18 and
// 20) without Latin 1 (bit 0): the face whose default character set the
// font mapper takes as a Far East one.
bool OS2FarEastCharSet(const TWPFontOS2Facts& facts);

// The flag word of a TrueType face in the font lists.
inline constexpr int32_t WPFontFlagMapped = 1;     // the mapper returns this very face
inline constexpr int32_t WPFontFlagEmbeddable = 2; // embedding is not restricted
inline constexpr int32_t WPFontFlagChecked = 4;
inline constexpr int32_t WPFontQualified = 7;

// The flags of one face from what the system reported: whether asking for
// the face gave this very family, whether the face has outlines ("glyf"
// or "CFF "), and its OS/2 table. No outline, or a damaged table, gives 0.
int32_t FontQualificationFlags(bool sameFamily, bool hasOutline, const QByteArray& os2Table);

} // namespace verbora
