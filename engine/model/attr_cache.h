#pragma once
// The shared table of distinct character attribute records. Each character
// carries a 32-bit attribute word whose low 24 bits index this table (0 means
// no attributes) and whose high 8 bits are per-character flags.
#include "engine/model/char_attr.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace kesto::platform {
class StringList;
}

namespace verbora {

class TWPDocumentLink;

class TWPRTFProps;

// Bits 0..23 of a character attribute word: the cache index.
inline constexpr uint32_t WPCharAttrIndexBits = 0x00FFFFFF;
// Bits 24..31: flags of the character that survive any change of its index.
inline constexpr uint32_t WPCharAttrFlagBits = 0xFF000000;

// Called for every stored record; the record may be changed in place.
using TWPEnumCharAttrProc = std::function<void(int32_t index, TWPCharAttr& attr, void* param)>;

class TWPAttrCache {
public:
    // The format tables that own the cache; only remembered, never used here.
    explicit TWPAttrCache(TWPRTFProps* rtfProps = nullptr);
    TWPAttrCache(const TWPAttrCache&) = delete;
    TWPAttrCache& operator=(const TWPAttrCache&) = delete;

    // Forgets every record: every index handed out becomes invalid.
    void Clear();

    // Index of a record equal to attr (mask and values), storing it when new.
    // 0 for a record without any defined code.
    int32_t GetIndex(const TWPCharAttr& attr);
    // Replaces the index part of the word, keeping its flag byte.
    void SetCharAttr(uint32_t& charAttr, const TWPCharAttr& attr);
    // Index 0 gives an empty record and true, a stored index its record and
    // true, anything else an empty record and false.
    bool GetCharAttr(uint32_t charAttr, TWPCharAttr& attr) const;
    // The word's record with one code changed (a negative value removes it),
    // as a word with the original flag byte.
    uint32_t GetNewIndex(uint32_t charAttr, int code, int32_t value);
    // Changes a stored record in place, and so every character using it.
    // Indexes that are not stored are ignored.
    void OverrideCharAttr(int32_t index, const TWPCharAttr& attr);

    // base with the codes of source laid over it, the style codes combined.
    // False (and result = base) when the source defines nothing.
    bool MergeCharAttr(const TWPCharAttr& base, const TWPCharAttr& source,
                       TWPCharAttr& result) const;
    bool MergeCharAttr(const TWPCharAttr& base, uint32_t sourceCharAttr, TWPCharAttr& result) const;

    // Narrows source to what it has in common with other.
    void RemoveDifferentProps(TWPCharAttr& source, const TWPCharAttr& other) const;
    void RemoveDifferentProps(TWPCharAttr& source, uint32_t otherCharAttr) const;

    // Hands every stored record to proc by reference, then refreshes the
    // record's value hash and the lookup table.
    void EnumCharAttr(void* param, const TWPEnumCharAttrProc& proc);

    // The (font name, character set) pairs a writer's font table needs for
    // `document` into `names` (the character set as each entry's object),
    // and in `map` the entry of every stored record (-1 for a record without
    // font). Options: bit 0 names only (no character-set variants, no map),
    // bit 1 leaves out the paragraph and numbering styles. Raises when the
    // map is too small or there is no list.
    void GetFontCharsetList(TWPDocumentLink* document, kesto::platform::StringList* names,
                            int32_t options, std::vector<int32_t>& map);

    TWPRTFProps* RTFProps() const { return FRTFProps; }
    // The next free index (1 when empty).
    int32_t CacheCount() const { return FCacheCount; }
    // The highest index the array can hold without growing.
    int32_t CacheMax() const { return FCacheMax; }
    // Entries of the record array (CacheMax() + 1; entry 0 is unused).
    int32_t CacheEntries() const { return int32_t(FCache.size()); }
    const QStringList& UsedFontList() const { return FUsedFontList; }
    // The use count of each entry of UsedFontList.
    const std::vector<int32_t>& UsedFontCounts() const { return FUsedFontCounts; }
    // Counts how often each font is used by the characters of the body,
    // header and footer paragraphs of `document` (the fonts of its default
    // and plain-text attributes count most), refills UsedFontList with the
    // used fonts, most used first, and adds the first `count` names to
    // `names`.
    void GetFontFavorites(TWPDocumentLink* document, QStringList* names, int32_t count);

private:
    bool IsStored(int32_t index) const { return index >= 1 && index < FCacheCount; }
    const TWPCharAttr* StoredRecord(uint32_t charAttr) const;
    int32_t FindStored(const TWPCharAttr& attr, uint64_t key) const;
    void IndexRecord(int32_t index, uint64_t key);
    void UnindexRecord(int32_t index, uint64_t key);
    void Reset();

    TWPRTFProps* FRTFProps = nullptr;
    std::vector<TWPCharAttr> FCache;
    int32_t FCacheCount = 1;
    int32_t FCacheMax = 0;
    TWPCharAttr FLastCharAttr;
    bool FLastCharAttrValid = false;
    int32_t FLastCharAttrIndex = 0;
    // Kept for the format tables' optimised cache, which nothing fills yet.
    int32_t FCacheIndexCount = 0;
    std::vector<int32_t> FCacheIndex;
    std::vector<TWPCharAttr> FOptimizedCache;
    QStringList FUsedFontList;
    std::vector<int32_t> FUsedFontCounts;

    // Finds stored records by a hash of mask and values, so that a lookup
    // does not scan the whole table. Several indexes may share a key (hash
    // collisions, or records made equal in place); the lowest equal one wins.
    std::unordered_multimap<uint64_t, int32_t> FLookup;
};

// Hash of what lookups compare: the mask and the 16 value words.
uint64_t CharAttrLookupKey(const TWPCharAttr& attr);

} // namespace verbora
