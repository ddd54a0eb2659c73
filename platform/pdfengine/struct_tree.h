#pragma once
// The structure elements of a tagged document while its pages are drawn.
// A document has one element for every paragraph, so an element is a small
// record: its tag a number in a table of the tag names met, its kids in one
// list shared by all elements, and the element found by its id through an
// open hash table. Elements are visited in the order of their ids, as the
// structure tree is written.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kesto::pdfengine {

class StructTree {
public:
    // A kid: an element (by id) or marked content (page index, MCID).
    struct Kid {
        bool element = false;
        int32_t id = 0;
        int page = 0, mcid = 0;
    };
    struct Elem {
        int32_t id = 0;
        int32_t parent = 0;
        int object = 0;
        uint32_t tag = 0;
        uint32_t firstKid = kNone, lastKid = kNone;
        bool attached = false;
    };
    static constexpr uint32_t kNone = UINT32_MAX;

    // Tag 0 is "P", the tag of an element nothing names.
    StructTree() { FTagIndex.emplace(FTags.emplace_back("P"), 0); }

    bool empty() const { return FElems.empty(); }
    size_t size() const { return FElems.size(); }
    // The element of `id` (not 0), made when missing; `made` says whether
    // it was. The reference holds until the next element is made.
    Elem& get(int32_t id, bool& made);
    Elem* find(int32_t id);
    const Elem* find(int32_t id) const { return const_cast<StructTree*>(this)->find(id); }
    void setTag(Elem& e, const std::string& tag);
    const std::string& tag(const Elem& e) const { return FTags[e.tag]; }
    void addKid(Elem& e, const Kid& kid);
    // Calls f(kid) for each kid of `e` in order.
    template <typename F> void forKids(const Elem& e, F f) const {
        for (uint32_t k = e.firstKid; k != kNone; k = FKids[k].next)
            f(FKids[k].kid);
    }
    // The elements in the order of their ids.
    std::vector<Elem*> inIdOrder();

private:
    struct KidNode {
        Kid kid;
        uint32_t next = kNone;
    };
    void grow();

    std::vector<Elem> FElems;
    std::vector<KidNode> FKids;
    std::vector<std::string> FTags;
    std::unordered_map<std::string, uint32_t> FTagIndex;
    // Open addressing: element index + 1, 0 for a free slot; the size is a
    // power of two at least twice the element count.
    std::vector<uint32_t> FSlots;
};

} // namespace kesto::pdfengine
