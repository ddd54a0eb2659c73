/*
 * Collects the elements of a document's structure, their kids and the owners of its marked
 * contents in append-only lists, and looks elements up by id. get finds or makes an element and
 * returns its index, which the other methods take. Lookup goes from the last hit to the ascending
 * stretch of elements and then to the hash table. Once all top-level elements are in, groupRoots
 * can replace their parents by group marks, and ranks gives the places by id.
 */
#include "platform/pdfengine/struct_tree.h"

#include <algorithm>
#include <stdexcept>

namespace kesto::pdfengine {

namespace {

// The mask has to be a power of two less one. Going through uint32_t keeps a negative id from
// being widened with ones.
size_t SlotOf(int32_t id, size_t mask) {
    // Ids mostly come in runs; the multiplication spreads them.
    return size_t((uint64_t(uint32_t(id)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

constexpr uint32_t kKindShift = 30;

// Staying within 30 bits keeps an index clear of the kind bits, the group mark and kNone.
uint32_t Checked(uint32_t value) {
    if (value > StructTree::kMaxValue)
        throw std::length_error("Too many structure elements or marked contents");
    return value;
}

} // namespace

// Pushing 5, 6, 7, 20 makes the runs {0, 5} and {3, 20}; entry 2 is then 5 + (2 - 0) = 7. The
// index must be below size().
uint32_t CountingList::operator[](size_t i) const {
    auto startOf = [this](size_t r) { return FRuns[r].at; };
    const Run& run = FRuns[RunOf(FRuns.size(), startOf, i, FHint)];
    return run.first + uint32_t(i - run.at);
}

uint32_t StructTree::findSorted(int32_t id) const {
    size_t lo = 0, hi = FSortedEnd;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (FElems[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    // `lo` is now the first element whose id is not smaller, or the end of the stretch.
    return lo < FSortedEnd && FElems[lo].id == id ? uint32_t(lo) : kNone;
}

uint32_t StructTree::findHashed(int32_t id) const {
    if (FSlots.empty()) return kNone;
    const size_t mask = FSlots.size() - 1;
    for (size_t s = SlotOf(id, mask);; s = (s + 1) & mask) {
        const uint32_t slot = FSlots[s];
        // A free slot ends the probe. hash keeps at least half of the table free, so one is always
        // reached.
        if (slot == 0) return kNone;
        if (FElems[slot - 1].id == id) return slot - 1;
    }
}

uint32_t StructTree::find(int32_t id) const {
    if (FLast != kNone && FElems[FLast].id == id) return FLast;
    uint32_t e = findSorted(id);
    if (e == kNone) e = findHashed(id);
    // A miss leaves the last hit in place. Since this writes to a const object, lookups on one
    // tree must not run in parallel.
    if (e != kNone) FLast = e;
    return e;
}

uint32_t StructTree::get(int32_t id, bool& made) {
    if (const uint32_t e = find(id); e != kNone) {
        made = false;
        return e;
    }
    made = true;
    const uint32_t e = Checked(uint32_t(FElems.size()));
    Elem fresh;
    fresh.id = id;
    FElems.push_back(fresh);
    // The stretch grows only while nothing has broken it: for ids 3, 5, 9, 7, 12 it stops after 9,
    // and 12 is hashed along with 7.
    if (FSortedEnd == e && (e == 0 || FElems[e - 1].id < id))
        ++FSortedEnd;
    else
        hash(e);
    FLast = e;
    return e;
}

void StructTree::hash(uint32_t e) {
    // The new element is already in FElems and so in the count. The 32nd hashed one makes the
    // table grow from 64 to 128 slots.
    if ((FElems.size() - FSortedEnd + 1) * 2 > FSlots.size()) growHash();
    const size_t mask = FSlots.size() - 1;
    size_t s = SlotOf(FElems[e].id, mask);
    while (FSlots[s] != 0)
        s = (s + 1) & mask;
    FSlots[s] = e + 1;
}

// A slot depends on the mask, so every element is placed anew rather than copied. Starting at 64
// and doubling keeps the size a power of two.
void StructTree::growHash() {
    std::vector<uint32_t> table(std::max<size_t>(64, FSlots.size() * 2), 0);
    const size_t mask = table.size() - 1;
    // The element being added is not in the table yet: it is hashed after.
    for (size_t i = FSortedEnd; i + 1 < FElems.size(); ++i) {
        size_t s = SlotOf(FElems[i].id, mask);
        while (table[s] != 0)
            s = (s + 1) & mask;
        table[s] = uint32_t(i + 1);
    }
    FSlots.swap(table);
}

void StructTree::setTag(uint32_t e, std::string_view tag) {
    auto it = FTagIndex.find(std::string(tag));
    if (it == FTagIndex.end()) {
        // Tags are the few names of the painter's roles; a number beyond
        // the field's room would be the sign of a damaged page stream.
        if (FTags.size() >= (1u << 24)) return;
        it = FTagIndex.emplace(std::string(tag), uint32_t(FTags.size())).first;
        FTags.emplace_back(tag);
    }
    // Elements share one stored copy of each name, and the index stays valid because names are
    // only ever appended.
    FElems[e].tag = it->second;
}

void StructTree::setAlt(uint32_t e, const std::string& text) {
    FAlts[e] = text;
    FElems[e].hasAlt = 1;
}

const std::string* StructTree::alt(uint32_t e) const {
    if (!FElems[e].hasAlt) return nullptr;
    const auto it = FAlts.find(e);
    return it == FAlts.end() ? nullptr : &it->second;
}

void StructTree::addKid(uint32_t e, Kid kid) {
    const uint32_t k = Checked(uint32_t(FKids.size()));
    // Each new kid links to the one before it, so adding costs the same however many there are.
    // Annotation 7 is stored as 2 << 30 | 7, that is 0x80000007.
    FKids.push_back(
        KidNode{(uint32_t(kid.kind) << kKindShift) | Checked(kid.value), FElems[e].lastKid});
    FElems[e].lastKid = k;
}

void StructTree::kids(uint32_t e, std::vector<Kid>& out) const {
    out.clear();
    for (uint32_t k = FElems[e].lastKid; k != kNone; k = FKids[k].prev) {
        const uint32_t v = FKids[k].value;
        out.push_back(Kid{Kid::Kind(v >> kKindShift), v & kMaxValue});
    }
    // The links run from the last kid back to the first.
    std::reverse(out.begin(), out.end());
}

uint32_t StructTree::addMarked(uint32_t e) {
    const uint32_t serial = Checked(uint32_t(FOwners.size()));
    FOwners.push_back(e);
    return serial;
}

void StructTree::addRoot(uint32_t e) {
    FRoots.push_back(e);
}

// This overwrites the parents, so it has to come after the last addRoot, and perGroup must not be
// 0. Five elements in groups of 2 get the groups 0, 0, 1, 1, 2.
void StructTree::groupRoots(size_t perGroup) {
    for (size_t i = 0; i < FRoots.size(); ++i)
        FElems[FRoots[i]].parent = kGroupMark | uint32_t(i / perGroup);
}

std::vector<uint32_t> StructTree::idOrder() const {
    // Indexes are sorted and not the elements, whose places other records refer to.
    std::vector<uint32_t> order(FElems.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    // Ids are unique, so the order is that of a stable sort as well.
    std::sort(order.begin(), order.end(),
              [this](uint32_t a, uint32_t b) { return FElems[a].id < FElems[b].id; });
    return order;
}

std::vector<uint32_t> StructTree::ranks() const {
    if (FSortedEnd == FElems.size()) return {};
    std::vector<uint32_t> rank = idOrder();
    // The order turned inside out, in place: rank[e] is e's place. Each
    // cycle of the permutation is followed once, its entries marked by
    // the top bit while they wait.
    constexpr uint32_t kDone = 0x80000000u;
    // Ids 30, 10, 20 sort to the order 1, 2, 0. Following the cycle from 0 sets rank[1] = 0,
    // rank[2] = 1 and, after the loop, rank[0] = 2. The mark cannot clash with an index, as those
    // stay below 2^30.
    for (uint32_t start = 0; start < rank.size(); ++start) {
        if (rank[start] & kDone) continue;
        uint32_t place = start, e = rank[start];
        while (!(rank[e] & kDone) && e != start) {
            const uint32_t next = rank[e];
            rank[e] = place | kDone;
            place = e;
            e = next;
        }
        rank[e] = place | kDone;
    }
    for (uint32_t& r : rank)
        r &= ~kDone;
    return rank;
}

} // namespace kesto::pdfengine
