#pragma once
// The RTF control words: one table for the whole process, built at the
// reader unit's start-up, with the value a word carries when no number
// follows it (or always), its kind and the action number its reader
// dispatches on. Lookups go through a hash index built once, with the
// hash and the length compared before the name, so a parse never sorts or
// scans the table. Words of up to eight letters, nearly all a document
// holds, are also found by their letters packed into one number, which a
// reader builds while it reads them.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

// What a control word is.
enum TWPRTFTagAction : int32_t {
    wpTagChar = 1,           // ActionID is the character (UTF-16 code)
    wpTagDestination = 2,    // opens a destination in the current group
    wpTagCommand = 3,        // a command
    wpTagSectionCommand = 4, // a command that only changes the section
};

struct TWPRTFTagParams {
    QByteArray Name;          // lower case, without the backslash
    int32_t DefaultValue = 0; // value without a number (or always)
    bool UseDefaultValue = false;
    int32_t TagAction = 0;
    int32_t ActionID = 0;
    // What the reader may do with the word without its general dispatch
    // (kRTFWord...), set when the index is built.
    uint8_t ReaderFlags = 0;

    // The value handed on: the default when it is always used or when no
    // number followed the word, else the number.
    int32_t ValueFor(bool hasNumber, int32_t number) const {
        return (UseDefaultValue || !hasNumber) ? DefaultValue : number;
    }
};

// ReaderFlags: a command that changes only the character format (or a style
// being read), nothing of the group; a command whose result on the
// attribute index depends on the index, the word and its value alone.
inline constexpr uint8_t kRTFWordFormatOnly = 1;
inline constexpr uint8_t kRTFWordFormatStep = 2;

// Longest word name a reader collects; longer words are cut.
inline constexpr int kRTFMaxTagLength = 60;

// The global list of control words and its lookup index.
class TWPRTFTagList {
public:
    // Appends an entry; raises EWPException "RTF tag <name> is not
    // lowercase!" for a name with upper-case letters.
    void AddRTFTag(const char* Name, int32_t DefaultValue, bool UseDefaultValue, int32_t ActionID,
                   int32_t TagAction);
    // Sorts the entries (ordinal, case-sensitive) and builds the first-byte
    // buckets. Called once after the last AddRTFTag.
    void BuildIndex();

    // The entry of the word (already lower case), or nullptr. A word of
    // length 0 is never found.
    const TWPRTFTagParams* FindRTFTag(const char* Word, int Length) const {
        return FindRTFTag(Word, Length, HashName(Word, Length));
    }
    // The same with the word's hash, which a reader computes while it
    // collects the letters (HashStep from HashStart, letter by letter).
    const TWPRTFTagParams* FindRTFTag(const char* Word, int Length, uint32_t Hash) const {
        if (Length <= 0 || FSlots.empty()) return nullptr;
        for (uint32_t at = Hash & FSlotMask;; at = (at + 1) & FSlotMask) {
            const Slot& s = FSlots[at];
            if (!s.Tag) return nullptr;
            if (s.Hash == Hash && s.Length == Length && SameName(s.Name, Word, Length))
                return s.Tag;
        }
    }
    static constexpr uint32_t HashStart = 2166136261u; // FNV-1a
    static uint32_t HashStep(uint32_t h, uint8_t c) { return (h ^ c) * 16777619u; }
    static uint32_t HashName(const char* Word, int Length) {
        uint32_t h = HashStart;
        for (int i = 0; i < Length; ++i)
            h = HashStep(h, uint8_t(Word[i]));
        return h;
    }

    // Words of 1 to 8 letters by their letters packed into one number, the
    // first letter in the lowest byte (ShortKey); nullptr when no word has
    // them.
    static constexpr int kShortKeyLetters = 8;
    static uint64_t ShortKeyStep(uint64_t key, int index, uint8_t c) {
        return key | (uint64_t(c) << (8 * index));
    }
    static uint64_t ShortKey(const char* Word, int Length) {
        uint64_t key = 0;
        for (int i = 0; i < Length && i < kShortKeyLetters; ++i)
            key = ShortKeyStep(key, i, uint8_t(Word[i]));
        return key;
    }
    const TWPRTFTagParams* FindShortRTFTag(uint64_t key) const {
        if (FShortSlots.empty()) return nullptr;
        for (uint32_t at = ShortSlotOf(key);; at = (at + 1) & FShortMask) {
            const ShortSlot& s = FShortSlots[at];
            if (s.Key == key) return s.Tag;
            if (!s.Tag) return nullptr;
        }
    }

    int Count() const { return int(FTags.size()); }
    // Entries in the order they were added.
    const TWPRTFTagParams& Item(int i) const { return *FTags[size_t(i)]; }
    // Entries in sorted order (after BuildIndex).
    const TWPRTFTagParams& Sorted(int i) const { return *FSorted[size_t(i)]; }

private:
    std::vector<std::unique_ptr<TWPRTFTagParams>> FTags;
    std::vector<const TWPRTFTagParams*> FSorted;
    // Open addressing over the names: per slot the name's hash and its
    // sorted position (-1: empty). A name that occurs twice is entered once,
    // at its first sorted position.
    struct Slot {
        uint32_t Hash = 0;
        int32_t Length = 0;
        const char* Name = nullptr;
        const TWPRTFTagParams* Tag = nullptr; // nullptr: empty
    };
    std::vector<Slot> FSlots;
    uint32_t FSlotMask = 0;
    // Open addressing over the packed letters of the short words. An empty
    // slot has key 0, which no word packs to.
    struct ShortSlot {
        uint64_t Key = 0;
        const TWPRTFTagParams* Tag = nullptr;
    };
    std::vector<ShortSlot> FShortSlots;
    uint32_t FShortMask = 0;
    int FShortShift = 64;
    uint32_t ShortSlotOf(uint64_t key) const {
        return uint32_t((key * 0x9E3779B97F4A7C15ull) >> FShortShift);
    }
    static bool SameName(const char* a, const char* b, int n) {
        for (int i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
};

// Builds the table once (a second call does nothing) and frees it.
void BuildRTFTagList();
void FreeRTFTagList();
// The table; nullptr before BuildRTFTagList.
const TWPRTFTagList* RTFTagList();
// Compares two names for sorting: ordinal and case-sensitive.
int CompareRTFTags(const QByteArray& a, const QByteArray& b);

// Whether a command changes only the character format (or a style being
// read) and nothing of the group, and whether its result on the attribute
// index depends on the index, the word and its value alone (in document
// text, with the font and colour tables as they are).
bool RTFCharFormatOnly(int32_t actionID);
bool RTFCharFormatStep(int32_t actionID);

// Action numbers the reader's parser itself needs.
inline constexpr int32_t kRTFActBin = 1;
inline constexpr int32_t kRTFActPlain = 5;
inline constexpr int32_t kRTFActFont = 11;
inline constexpr int32_t kRTFActFontTable = 18;
inline constexpr int32_t kRTFActColorTable = 19;
inline constexpr int32_t kRTFActPar = 318;
inline constexpr int32_t kRTFActCharStyle = 501;
inline constexpr int32_t kRTFActUnicode = 544;
inline constexpr int32_t kRTFActFieldLock = 550;

} // namespace verbora
