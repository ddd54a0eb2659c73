#include "engine/model/attr_cache.h"

#include "engine/model/attr_hash.h"

#include <cstring>

namespace verbora {

namespace {

// The record array starts with room for this many records and grows by as
// many at a time, so that growth is rare while a document is read.
constexpr int32_t kCacheBlock = 1000;

constexpr int kStyleMaskIndex = WPCharAttrStyleMaskCode - 1;
constexpr int kStyleOnIndex = WPCharAttrStyleOnCode - 1;
constexpr uint32_t kStyleCodeBits =
    WPCharAttrMaskBits[kStyleMaskIndex] | WPCharAttrMaskBits[kStyleOnIndex];

uint64_t Mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

} // namespace

uint64_t CharAttrLookupKey(const TWPCharAttr& attr) {
    uint64_t words[4];
    static_assert(sizeof(words) == sizeof(attr.Values));
    std::memcpy(words, attr.Values, sizeof(words));
    uint64_t h = (uint64_t(attr.Mask()) + 1) * 0x9E3779B97F4A7C15ull;
    for (uint64_t w : words)
        h = Mix(h, w);
    return h;
}

TWPAttrCache::TWPAttrCache(TWPRTFProps* rtfProps) : FRTFProps(rtfProps) {
    Reset();
}

void TWPAttrCache::Reset() {
    FCacheMax = kCacheBlock;
    FCacheCount = 1;
    // A fresh array rather than assign(): Clear should give the memory back.
    std::vector<TWPCharAttr>(size_t(FCacheMax) + 1).swap(FCache);
    FLookup.clear();
    FLastCharAttr = TWPCharAttr{};
    FLastCharAttrValid = false;
    FLastCharAttrIndex = 0;
    FCacheIndexCount = 0;
    FCacheIndex.clear();
    FOptimizedCache.clear();
}

void TWPAttrCache::Clear() {
    Reset();
    FUsedFontList.clear();
    FUsedFontCounts.clear();
}

void TWPAttrCache::IndexRecord(int32_t index, uint64_t key) {
    FLookup.emplace(key, index);
}

void TWPAttrCache::UnindexRecord(int32_t index, uint64_t key) {
    auto [it, end] = FLookup.equal_range(key);
    for (; it != end; ++it) {
        if (it->second == index) {
            FLookup.erase(it);
            return;
        }
    }
}

int32_t TWPAttrCache::FindStored(const TWPCharAttr& attr, uint64_t key) const {
    int32_t best = 0;
    auto [it, end] = FLookup.equal_range(key);
    for (; it != end; ++it) {
        const int32_t index = it->second;
        if ((best == 0 || index < best) && SameCharAttr(FCache[size_t(index)], attr)) best = index;
    }
    return best;
}

const TWPCharAttr* TWPAttrCache::StoredRecord(uint32_t charAttr) const {
    const int32_t index = int32_t(charAttr & WPCharAttrIndexBits);
    return IsStored(index) ? &FCache[size_t(index)] : nullptr;
}

int32_t TWPAttrCache::GetIndex(const TWPCharAttr& attr) {
    if (attr.IsEmpty()) return 0;
    // Neighbouring characters mostly share their formatting.
    if (FLastCharAttrValid && SameCharAttr(FLastCharAttr, attr)) return FLastCharAttrIndex;

    const uint64_t key = CharAttrLookupKey(attr);
    int32_t index = FindStored(attr, key);
    if (index == 0) {
        // An index must fit into the 24 bits of a character's attribute
        // word; beyond that it would run into the flag byte.
        if (FCacheCount > int32_t(WPCharAttrIndexBits)) return 0;
        if (FCacheCount > FCacheMax) {
            FCacheMax += kCacheBlock;
            FCache.resize(size_t(FCacheMax) + 1);
        }
        index = FCacheCount++;
        FCache[size_t(index)] = attr;
        IndexRecord(index, key);
    }
    FLastCharAttr = FCache[size_t(index)];
    FLastCharAttrIndex = index;
    FLastCharAttrValid = true;
    return index;
}

void TWPAttrCache::SetCharAttr(uint32_t& charAttr, const TWPCharAttr& attr) {
    charAttr = (charAttr & WPCharAttrFlagBits) | uint32_t(GetIndex(attr));
}

bool TWPAttrCache::GetCharAttr(uint32_t charAttr, TWPCharAttr& attr) const {
    if (const TWPCharAttr* stored = StoredRecord(charAttr)) {
        attr = *stored;
        return true;
    }
    attr = TWPCharAttr{};
    return (charAttr & WPCharAttrIndexBits) == 0;
}

uint32_t TWPAttrCache::GetNewIndex(uint32_t charAttr, int code, int32_t value) {
    if (code < 1 || code > WPCharAttrCodeCount) return charAttr;
    TWPCharAttr attr;
    GetCharAttr(charAttr, attr);
    if (value < 0)
        attr.RemoveCode(code);
    else
        attr.SetCode(code, value);
    return (charAttr & WPCharAttrFlagBits) | uint32_t(GetIndex(attr));
}

void TWPAttrCache::OverrideCharAttr(int32_t index, const TWPCharAttr& attr) {
    if (!IsStored(index)) return;
    TWPCharAttr& stored = FCache[size_t(index)];
    UnindexRecord(index, CharAttrLookupKey(stored));
    stored = attr;
    IndexRecord(index, CharAttrLookupKey(stored));
    // The last-hit copy may describe the old record, or may now be equal to
    // a lower index that must win.
    FLastCharAttrValid = false;
}

bool TWPAttrCache::MergeCharAttr(const TWPCharAttr& base, const TWPCharAttr& source,
                                 TWPCharAttr& result) const {
    result = base;
    const uint16_t sourceMask = source.Mask();
    if (sourceMask == 0) return false;

    int32_t styleMask = 0; // M: the style bits the source decides
    int32_t styleOn = -1;  // S: the style bits it switches on, -1 when undecided
    for (int i = 0; i < WPCharAttrCodeCount; ++i) {
        if ((sourceMask & WPCharAttrMaskBits[i]) == 0) continue;
        if (i == kStyleMaskIndex) {
            styleMask = source.Values[i];
        } else if (i == kStyleOnIndex) {
            styleOn = source.Values[i];
        } else {
            result.Values[i] = source.Values[i];
            result.MaskHash |= WPCharAttrMaskBits[i];
        }
    }
    // Bits switched on without a mask decide themselves.
    if (styleOn > 0 && styleMask == 0) styleMask = styleOn;
    if (styleMask != 0) {
        result.MaskHash |= kStyleCodeBits;
        result.Values[kStyleMaskIndex] = uint16_t(result.Values[kStyleMaskIndex] | styleMask);
        // With styleOn = -1 this switches every bit of the mask on.
        result.Values[kStyleOnIndex] = uint16_t(
            (result.Values[kStyleOnIndex] & ~(styleMask & ~styleOn)) | (styleOn & styleMask));
    }
    return true;
}

bool TWPAttrCache::MergeCharAttr(const TWPCharAttr& base, uint32_t sourceCharAttr,
                                 TWPCharAttr& result) const {
    if (const TWPCharAttr* source = StoredRecord(sourceCharAttr))
        return MergeCharAttr(base, *source, result);
    result = base;
    return false;
}

void TWPAttrCache::RemoveDifferentProps(TWPCharAttr& source, const TWPCharAttr& other) const {
    uint16_t* v = source.Values;
    const uint16_t* o = other.Values;
    for (int i = 0; i < WPCharAttrCodeCount; ++i) {
        if (i == kStyleMaskIndex) {
            v[kStyleMaskIndex] &= o[kStyleMaskIndex];
        } else if (i == kStyleOnIndex) {
            // Keep only the style bits both decide alike.
            v[kStyleMaskIndex] &= uint16_t(~(v[kStyleOnIndex] ^ o[kStyleOnIndex]));
        } else {
            const uint32_t bit = WPCharAttrMaskBits[i];
            // A code only one side defines is not common either, even when
            // the value happens to match (font 0, underline mode 0 ...).
            const bool differs = v[i] != o[i] || (source.MaskHash & bit) != (other.MaskHash & bit);
            if (differs) {
                v[i] = 0;
                source.MaskHash &= ~(bit | WPCharAttrHashPart);
            }
        }
    }
    v[kStyleOnIndex] &= v[kStyleMaskIndex];
}

void TWPAttrCache::RemoveDifferentProps(TWPCharAttr& source, uint32_t otherCharAttr) const {
    if (const TWPCharAttr* other = StoredRecord(otherCharAttr))
        RemoveDifferentProps(source, *other);
}

void TWPAttrCache::EnumCharAttr(void* param, const TWPEnumCharAttrProc& proc) {
    if (!proc) return;
    const int32_t count = FCacheCount;
    for (int32_t index = 1; index < count; ++index) {
        // The procedure works on a copy: if it stores new records the array
        // may move, and a reference into it would dangle.
        TWPCharAttr attr = FCache[size_t(index)];
        proc(index, attr, param);
        if (!IsStored(index)) break; // the procedure cleared the cache
        TWPCharAttr& stored = FCache[size_t(index)];
        UnindexRecord(index, CharAttrLookupKey(stored));
        attr.MaskHash = (attr.MaskHash & WPCharAttrMaskPart) |
                        (uint32_t(AttrValuesHash(attr.Values, sizeof(attr.Values))) << 16);
        stored = attr;
        IndexRecord(index, CharAttrLookupKey(stored));
        // Also inside the loop: the procedure may look records up itself.
        FLastCharAttrValid = false;
    }
}

} // namespace verbora
