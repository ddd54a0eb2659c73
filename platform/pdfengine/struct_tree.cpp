#include "platform/pdfengine/struct_tree.h"

#include <algorithm>

namespace kesto::pdfengine {

namespace {

size_t SlotOf(int32_t id, size_t mask) {
    // Ids mostly come in runs; the multiplication spreads them.
    return size_t((uint64_t(uint32_t(id)) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

StructTree::Elem* StructTree::find(int32_t id) {
    if (FSlots.empty()) return nullptr;
    const size_t mask = FSlots.size() - 1;
    for (size_t s = SlotOf(id, mask);; s = (s + 1) & mask) {
        const uint32_t slot = FSlots[s];
        if (slot == 0) return nullptr;
        if (FElems[slot - 1].id == id) return &FElems[slot - 1];
    }
}

StructTree::Elem& StructTree::get(int32_t id, bool& made) {
    if (Elem* e = find(id)) {
        made = false;
        return *e;
    }
    made = true;
    if ((FElems.size() + 1) * 2 > FSlots.size()) grow();
    Elem fresh;
    fresh.id = id;
    Elem& e = FElems.push_back(fresh);
    const size_t mask = FSlots.size() - 1;
    size_t s = SlotOf(id, mask);
    while (FSlots[s] != 0)
        s = (s + 1) & mask;
    FSlots[s] = uint32_t(FElems.size());
    return e;
}

void StructTree::grow() {
    std::vector<uint32_t> table(std::max<size_t>(64, FSlots.size() * 2), 0);
    const size_t mask = table.size() - 1;
    for (size_t i = 0; i < FElems.size(); ++i) {
        size_t s = SlotOf(FElems[i].id, mask);
        while (table[s] != 0)
            s = (s + 1) & mask;
        table[s] = uint32_t(i + 1);
    }
    FSlots.swap(table);
}

void StructTree::setTag(Elem& e, const std::string& tag) {
    auto [it, added] = FTagIndex.try_emplace(tag, uint32_t(FTags.size()));
    if (added) FTags.push_back(tag);
    e.tag = it->second;
}

void StructTree::setAlt(Elem& e, const std::string& text) {
    if (e.alt == kNone) {
        e.alt = uint32_t(FAlts.size());
        FAlts.push_back(text);
    } else {
        FAlts[e.alt] = text;
    }
}

void StructTree::addKid(Elem& e, const Kid& kid) {
    FKids.push_back(KidNode::of(kid));
    const uint32_t k = uint32_t(FKids.size() - 1);
    if (e.lastKid == kNone)
        e.firstKid = k;
    else
        FKids[e.lastKid].next = k;
    e.lastKid = k;
}

std::vector<uint32_t> StructTree::idOrder() const {
    bool sorted = true;
    for (size_t i = 1; i < FElems.size() && sorted; ++i)
        sorted = FElems[i - 1].id < FElems[i].id;
    if (sorted) return {};
    std::vector<uint32_t> order(FElems.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    // Ids are unique, so the order is that of a stable sort as well.
    std::sort(order.begin(), order.end(),
              [this](uint32_t a, uint32_t b) { return FElems[a].id < FElems[b].id; });
    return order;
}

} // namespace kesto::pdfengine
