#pragma once
// The structure elements of a tagged document while its pages are drawn.
// A document has one element for every paragraph, held until the file is
// written, so the records are small and all of one kind: an element is
// sixteen bytes (its id, its parent's index, its last kid, its tag as a
// number in a table of the tag names met), a kid eight (what it is and a
// link to the kid before it), the owners of the marked contents and the
// top-level elements in runs of one after the other. Elements, kids and marked
// contents are named by their index in these lists, which never changes;
// an alternate description, which few elements have, is kept beside.
//
// An element is found by its id: while ids come in ascending order (a
// document's paragraphs mostly do) by a binary search over the elements
// themselves; the elements made after the first one out of order are
// found through an open hash table of their own. The records of a long
// document run into millions, so they live in blocks (block_list.h).
#include "platform/pdfengine/block_list.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kesto::pdfengine {

// An append-only list of numbers that mostly go up by one from each to the
// next, as the owners of the marked contents and the top-level elements of
// a document of paragraphs do: kept as runs of such numbers, eight bytes a
// run (a page of plain paragraphs is one or two runs), at most twice the
// room of a plain list when none follows the one before.
class CountingList {
public:
    size_t size() const { return FSize; }
    void push_back(uint32_t value) {
        if (FRuns.empty() || value != FLast + 1) FRuns.push_back(Run{uint32_t(FSize), value});
        FLast = value;
        ++FSize;
    }
    // Entry `i`; reading the entries in order finds each run at once.
    uint32_t operator[](size_t i) const;

private:
    struct Run {
        uint32_t at = 0;    // the index of its first entry
        uint32_t first = 0; // and that entry
    };
    BlockList<Run> FRuns;
    size_t FSize = 0;
    uint32_t FLast = 0;
    mutable size_t FHint = 0; // the run of the entry read last
};

class StructTree {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    // A kid: an element (its index), a marked content (its number among
    // all marked contents, see addMarked) or an annotation (its object).
    struct Kid {
        enum class Kind : uint8_t { Element, Marked, Annotation };
        Kind kind = Kind::Element;
        uint32_t value = 0;
        static Kid element(uint32_t e) { return {Kind::Element, e}; }
        static Kid marked(uint32_t serial) { return {Kind::Marked, serial}; }
        static Kid annotation(uint32_t object) { return {Kind::Annotation, object}; }
        bool operator==(const Kid&) const = default;
    };
    // The most of each the records can name (two bits of a kid tell its
    // kind).
    static constexpr uint32_t kMaxValue = (1u << 30) - 1;

    // Tag 0 is "P", the tag of an element nothing names.
    StructTree() { FTagIndex.emplace(FTags.emplace_back("P"), 0); }

    bool empty() const { return FElems.empty(); }
    uint32_t size() const { return uint32_t(FElems.size()); }
    // The element of `id` (not 0), kNone when there is none.
    uint32_t find(int32_t id) const;
    // The element of `id`, made when missing (a "P" below nothing, not yet
    // attached); `made` says whether it was.
    uint32_t get(int32_t id, bool& made);
    int32_t id(uint32_t e) const { return FElems[e].id; }

    void setTag(uint32_t e, std::string_view tag);
    const std::string& tag(uint32_t e) const { return FTags[FElems[e].tag]; }
    // The alternate description (UTF-8) a reader speaks for the element.
    void setAlt(uint32_t e, const std::string& text);
    const std::string* alt(uint32_t e) const;

    // The parent element, kNone for a top-level one. Once the top-level
    // elements are grouped (groupRoots) theirs is their group.
    uint32_t parent(uint32_t e) const { return FElems[e].parent; }
    void setParent(uint32_t e, uint32_t parent) { FElems[e].parent = parent; }
    // Whether the element has its place in the tree (below its parent, or
    // among the top-level elements).
    bool attached(uint32_t e) const { return FElems[e].attached; }
    void setAttached(uint32_t e) { FElems[e].attached = 1; }

    void addKid(uint32_t e, Kid kid);
    // The kids of `e` in the order they were added.
    void kids(uint32_t e, std::vector<Kid>& out) const;

    // A marked content of element `e`: the number of it among all marked
    // contents, counted from 0 in the order they are made.
    uint32_t addMarked(uint32_t e);
    uint32_t markedCount() const { return uint32_t(FOwners.size()); }
    uint32_t owner(uint32_t serial) const { return FOwners[serial]; }

    // The top-level elements in the order they were placed there.
    void addRoot(uint32_t e);
    size_t rootCount() const { return FRoots.size(); }
    uint32_t root(size_t i) const { return FRoots[i]; }
    // Puts the top-level elements into groups of `perGroup` in their
    // order: the parent of each is then a group mark (isGroup, group).
    void groupRoots(size_t perGroup);
    static bool isGroup(uint32_t parent) { return parent != kNone && (parent & kGroupMark); }
    static uint32_t group(uint32_t parent) { return parent & ~kGroupMark; }

    // Calls f(e) for each element in the order of their ids.
    template <typename F> void forInIdOrder(F f) const {
        if (FSortedEnd == FElems.size()) {
            for (uint32_t e = 0; e < size(); ++e)
                f(e);
            return;
        }
        for (uint32_t e : idOrder())
            f(e);
    }
    // The place of each element in the order of their ids, for their
    // object numbers; empty when that is the order they were made in.
    std::vector<uint32_t> ranks() const;

private:
    struct Elem {
        int32_t id = 0;
        uint32_t parent = kNone;
        uint32_t lastKid = kNone;
        uint32_t tag : 24 = 0;
        uint32_t attached : 1 = 0;
        uint32_t hasAlt : 1 = 0;
    };
    static_assert(sizeof(Elem) == 16);
    // A kid as stored: its kind in the two top bits of `value`, and the
    // kid added before it to the same element.
    struct KidNode {
        uint32_t value = 0;
        uint32_t prev = kNone;
    };
    static constexpr uint32_t kGroupMark = 0x80000000u;
    // The elements in the order of their ids.
    std::vector<uint32_t> idOrder() const;
    uint32_t findSorted(int32_t id) const;
    uint32_t findHashed(int32_t id) const;
    void hash(uint32_t e);
    void growHash();

    BlockList<Elem> FElems;
    BlockList<KidNode> FKids;
    CountingList FOwners;
    CountingList FRoots;
    std::vector<std::string> FTags;
    std::unordered_map<std::string, uint32_t> FTagIndex;
    std::unordered_map<uint32_t, std::string> FAlts;
    // Elements [0, FSortedEnd) stand in ascending order of their ids.
    size_t FSortedEnd = 0;
    // The element found last: a paragraph is asked for again and again
    // while its lines are drawn.
    mutable uint32_t FLast = kNone;
    // Open addressing over the elements from FSortedEnd on: element index
    // + 1, 0 for a free slot; a power of two at least twice their count.
    std::vector<uint32_t> FSlots;
};

} // namespace kesto::pdfengine
