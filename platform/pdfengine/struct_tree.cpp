#include "platform/pdfengine/struct_tree.h"

#include <algorithm>
#include <stdexcept>

namespace kesto::pdfengine {

namespace {

size_t SlotOf(int32_t id, size_t mask) {
    // Ids mostly come in runs; the multiplication spreads them.
    return size_t((uint64_t(uint32_t(id)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

constexpr uint32_t kKindShift = 30;

uint32_t Checked(uint32_t value) {
    if (value > StructTree::kMaxValue)
        throw std::length_error("Too many structure elements or marked contents");
    return value;
}

} // namespace

uint32_t CountingList::operator[](size_t i) const {
    auto startOf = [this](size_t r) { return FRuns[r].at; };
    const Run& run = FRuns[RunOf(FRuns.size(), startOf, i, FHint)];
    return run.first + uint32_t(i - run.at);
}

size_t StructTree::searchSegment(uint32_t e) const {
    auto startOf = [this](size_t s) { return FSegments[s].first; };
    return RunOf(FSegments.size(), startOf, e, FSegmentHint);
}

StructTree::Elem StructTree::record(uint32_t e) const {
    const Segment& s = FSegments[segmentOf(e)];
    const uint32_t k = e - s.first;
    if (!s.plain) return FElems[s.at + k];
    Elem r;
    r.id = int32_t(int64_t(s.firstId) + k);
    r.parent = FPerGroup ? kGroupMark | ((s.at + k) / FPerGroup) : kNone;
    r.lastKid = (uint32_t(Kid::Kind::Marked) << kKindShift) | (s.firstSerial + k);
    r.attached = 1;
    r.soleKid = 1;
    return r;
}

StructTree::Elem& StructTree::change(uint32_t e) {
    const size_t i = segmentOf(e);
    const Segment s = FSegments[i];
    const uint32_t k = e - s.first;
    if (!s.plain) return FElems[s.at + k];
    const uint32_t slot = uint32_t(FElems.size());
    FElems.push_back(record(e));
    // The run around it stays a run on either side.
    Segment parts[3];
    size_t n = 0;
    if (k > 0) {
        parts[n] = s;
        parts[n++].count = k;
    }
    parts[n++] = Segment{e, 1, slot, 0, 0, false};
    if (k + 1 < s.count) {
        Segment& right = parts[n++];
        right = s;
        right.first = e + 1;
        right.count = s.count - k - 1;
        right.at = s.at + k + 1;
        right.firstId = int32_t(int64_t(s.firstId) + k + 1);
        right.firstSerial = s.firstSerial + k + 1;
    }
    FSegments[i] = parts[0];
    FSegments.insert(FSegments.begin() + std::ptrdiff_t(i) + 1, parts + 1, parts + n);
    return FElems[slot];
}

bool StructTree::plainRecord(const Elem& r) const {
    return r.tag == 0 && r.parent == kNone && r.attached && !r.hasAlt && r.soleKid &&
           (r.lastKid >> kKindShift) == uint32_t(Kid::Kind::Marked) && FPerGroup == 0;
}

void StructTree::joinRun(uint32_t e) {
    const size_t last = FSegments.size() - 1;
    const Segment s = FSegments[last];
    // Its record is the last one, and the element the last top-level one.
    if (s.plain || s.at + s.count != FElems.size() || e == 0) return;
    const Elem r = FElems[FElems.size() - 1];
    const size_t roots = FRoots.size();
    if (!plainRecord(r) || roots == 0 || FRoots[roots - 1] != e) return;
    const uint32_t serial = r.lastKid & kMaxValue;
    const uint32_t root = uint32_t(roots - 1);
    if (s.count == 1 && last > 0 && FSegments[last - 1].plain) {
        Segment& run = FSegments[last - 1];
        if (int64_t(run.firstId) + run.count != r.id || run.firstSerial + run.count != serial ||
            run.at + run.count != root)
            return;
        ++run.count;
        FElems.pop_back();
        FSegments.pop_back();
        return;
    }
    // The element before: the record before this one, the last of its
    // segment.
    if (root == 0 || FElems.size() < 2 || (s.count == 1 && last == 0)) return;
    const Segment& before = s.count >= 2 ? s : FSegments[last - 1];
    if (before.plain ||
        before.at + before.count != uint32_t(FElems.size()) - (s.count >= 2 ? 0 : 1))
        return;
    const Elem q = FElems[FElems.size() - 2];
    if (!plainRecord(q) || int64_t(q.id) + 1 != r.id || (q.lastKid & kMaxValue) + 1 != serial ||
        FRoots[root - 1] != e - 1)
        return;
    FElems.pop_back();
    FElems.pop_back();
    for (int gone = 0; gone < 2; ++gone)
        if (--FSegments.back().count == 0) FSegments.pop_back();
    FSegments.push_back(Segment{e - 1, 2, root - 1, q.id, serial - 1, true});
}

uint32_t StructTree::findSorted(int32_t id) const {
    // A new paragraph's id is above all before it.
    if (FSortedEnd == 0 || this->id(uint32_t(FSortedEnd - 1)) < id) return kNone;
    size_t lo = 0, hi = FSortedEnd;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (this->id(uint32_t(mid)) < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < FSortedEnd && this->id(uint32_t(lo)) == id ? uint32_t(lo) : kNone;
}

uint32_t StructTree::findHashed(int32_t id) const {
    if (FSlots.empty()) return kNone;
    const size_t mask = FSlots.size() - 1;
    for (size_t s = SlotOf(id, mask);; s = (s + 1) & mask) {
        const uint32_t slot = FSlots[s];
        if (slot == 0) return kNone;
        if (this->id(slot - 1) == id) return slot - 1;
    }
}

uint32_t StructTree::find(int32_t id) const {
    if (FLast != kNone && this->id(FLast) == id) return FLast;
    uint32_t e = findSorted(id);
    if (e == kNone) e = findHashed(id);
    if (e != kNone) FLast = e;
    return e;
}

uint32_t StructTree::get(int32_t id, bool& made) {
    if (const uint32_t e = find(id); e != kNone) {
        made = false;
        return e;
    }
    made = true;
    const uint32_t e = Checked(FCount);
    Elem fresh;
    fresh.id = id;
    const uint32_t slot = uint32_t(FElems.size());
    FElems.push_back(fresh);
    if (!FSegments.empty() && !FSegments.back().plain &&
        FSegments.back().at + FSegments.back().count == slot)
        ++FSegments.back().count;
    else
        FSegments.push_back(Segment{e, 1, slot, 0, 0, false});
    ++FCount;
    if (FSortedEnd == e && (e == 0 || this->id(e - 1) < id))
        ++FSortedEnd;
    else
        hash(e);
    FLast = e;
    return e;
}

void StructTree::hash(uint32_t e) {
    if ((FCount - FSortedEnd + 1) * 2 > FSlots.size()) growHash();
    const size_t mask = FSlots.size() - 1;
    size_t s = SlotOf(id(e), mask);
    while (FSlots[s] != 0)
        s = (s + 1) & mask;
    FSlots[s] = e + 1;
}

void StructTree::growHash() {
    std::vector<uint32_t> table(std::max<size_t>(64, FSlots.size() * 2), 0);
    const size_t mask = table.size() - 1;
    // The element being added is not in the table yet: it is hashed after.
    for (size_t i = FSortedEnd; i + 1 < FCount; ++i) {
        size_t s = SlotOf(id(uint32_t(i)), mask);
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
    // An element of a run is a "P" (tag 0) and stays in its run as one.
    if (!FSegments[segmentOf(e)].plain || it->second != 0) change(e).tag = it->second;
}

void StructTree::setAlt(uint32_t e, const std::string& text) {
    FAlts[e] = text;
    change(e).hasAlt = 1;
}

void StructTree::setParent(uint32_t e, uint32_t parent) {
    if (!FSegments[segmentOf(e)].plain || record(e).parent != parent) change(e).parent = parent;
}

void StructTree::setAttached(uint32_t e) {
    // An element of a run is attached.
    if (!FSegments[segmentOf(e)].plain) change(e).attached = 1;
}

const std::string* StructTree::alt(uint32_t e) const {
    if (!record(e).hasAlt) return nullptr;
    const auto it = FAlts.find(e);
    return it == FAlts.end() ? nullptr : &it->second;
}

void StructTree::addKid(uint32_t e, Kid kid) {
    const uint32_t value = (uint32_t(kid.kind) << kKindShift) | Checked(kid.value);
    Elem& elem = change(e);
    if (elem.lastKid == kNone && !elem.soleKid) {
        elem.lastKid = value;
        elem.soleKid = 1;
        if (e + 1 == FCount) joinRun(e);
        return;
    }
    uint32_t prev = elem.lastKid;
    if (elem.soleKid) {
        // The only kid so far goes into a record of its own before the
        // second.
        prev = Checked(uint32_t(FKids.size()));
        FKids.push_back(KidNode{elem.lastKid, kNone});
        elem.soleKid = 0;
    }
    const uint32_t k = Checked(uint32_t(FKids.size()));
    FKids.push_back(KidNode{value, prev});
    elem.lastKid = k;
}

void StructTree::kids(uint32_t e, std::vector<Kid>& out) const {
    out.clear();
    const auto decoded = [](uint32_t v) { return Kid{Kid::Kind(v >> kKindShift), v & kMaxValue}; };
    const Elem r = record(e);
    if (r.soleKid) {
        out.push_back(decoded(r.lastKid));
        return;
    }
    for (uint32_t k = r.lastKid; k != kNone; k = FKids[k].prev)
        out.push_back(decoded(FKids[k].value));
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

void StructTree::groupRoots(size_t perGroup) {
    // The parent of an element of a run follows from its place.
    FPerGroup = uint32_t(perGroup);
    for (size_t i = 0; i < FRoots.size(); ++i) {
        const uint32_t e = FRoots[i];
        const Segment& s = FSegments[segmentOf(e)];
        if (!s.plain) FElems[s.at + (e - s.first)].parent = kGroupMark | uint32_t(i / perGroup);
    }
}

std::vector<uint32_t> StructTree::idOrder() const {
    std::vector<uint32_t> order(FCount);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    // Ids are unique, so the order is that of a stable sort as well.
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return id(a) < id(b); });
    return order;
}

std::vector<uint32_t> StructTree::ranks() const {
    if (FSortedEnd == FCount) return {};
    std::vector<uint32_t> rank = idOrder();
    // The order turned inside out, in place: rank[e] is e's place. Each
    // cycle of the permutation is followed once, its entries marked by
    // the top bit while they wait.
    constexpr uint32_t kDone = 0x80000000u;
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
