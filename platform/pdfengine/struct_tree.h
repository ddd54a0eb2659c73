#pragma once
// The structure elements of a tagged document while its pages are drawn.
// A document has one element for every paragraph, so an element is a small
// record: its tag a number in a table of the tag names met, its kids in one
// list shared by all elements (twelve bytes a kid), and the element found
// by its id through an open hash table. Elements are visited in the order
// of their ids, as the structure tree is written. The records of a long
// document run into millions and are held until the file is written, so
// they live in blocks (block_list.h).
#include "platform/pdfengine/block_list.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kesto::pdfengine {

class StructTree {
public:
    // A kid: an element (by id), marked content (page index, MCID) or an
    // annotation (its object number in `id`, with `annotation` set).
    struct Kid {
        bool element = false;
        int32_t id = 0;
        int page = 0, mcid = 0;
        bool annotation = false;
    };
    struct Elem {
        int32_t id = 0;
        int32_t parent = 0;
        int object = 0;
        uint32_t tag = 0;
        uint32_t firstKid = kNone, lastKid = kNone;
        // Index of its alternate description, kNone for none.
        uint32_t alt = kNone;
        bool attached = false;
    };
    static constexpr uint32_t kNone = UINT32_MAX;

    // Tag 0 is "P", the tag of an element nothing names.
    StructTree() { FTagIndex.emplace(FTags.emplace_back("P"), 0); }

    bool empty() const { return FElems.empty(); }
    size_t size() const { return FElems.size(); }
    // The element of `id` (not 0), made when missing; `made` says whether
    // it was.
    Elem& get(int32_t id, bool& made);
    Elem* find(int32_t id);
    const Elem* find(int32_t id) const { return const_cast<StructTree*>(this)->find(id); }
    void setTag(Elem& e, const std::string& tag);
    const std::string& tag(const Elem& e) const { return FTags[e.tag]; }
    void addKid(Elem& e, const Kid& kid);
    // The alternate description (UTF-8) a reader speaks for the element.
    void setAlt(Elem& e, const std::string& text);
    const std::string* alt(const Elem& e) const { return e.alt == kNone ? nullptr : &FAlts[e.alt]; }
    // Calls f(kid) for each kid of `e` in order.
    template <typename F> void forKids(const Elem& e, F f) const {
        for (uint32_t k = e.firstKid; k != kNone; k = FKids[k].next)
            f(FKids[k].kid());
    }
    // Calls f(element) for each element in the order of their ids.
    template <typename F> void forInIdOrder(F f) {
        // Paragraphs are met in the order of their ids, mostly: then the
        // elements are visited where they stand, without an index of them.
        if (const std::vector<uint32_t> order = idOrder(); order.empty())
            for (size_t i = 0; i < FElems.size(); ++i)
                f(FElems[i]);
        else
            for (uint32_t i : order)
                f(FElems[i]);
    }

private:
    // A kid as stored: an element's id with kElementMark in `b`, an
    // annotation's object with kAnnotationMark, or the page index and MCID
    // (both below kElementMark).
    struct KidNode {
        static constexpr uint32_t kElementMark = 0x80000000u;
        static constexpr uint32_t kAnnotationMark = 0x80000001u;
        uint32_t a = 0, b = 0;
        uint32_t next = kNone;
        static KidNode of(const Kid& kid) {
            if (kid.annotation) return KidNode{uint32_t(kid.id), kAnnotationMark, kNone};
            return kid.element ? KidNode{uint32_t(kid.id), kElementMark, kNone}
                               : KidNode{uint32_t(kid.page), uint32_t(kid.mcid), kNone};
        }
        Kid kid() const {
            if (b == kAnnotationMark) return Kid{false, int32_t(a), 0, 0, true};
            return b == kElementMark ? Kid{true, int32_t(a), 0, 0} : Kid{false, 0, int(a), int(b)};
        }
    };
    void grow();
    // The element indices in the order of their ids; empty when the
    // elements already stand in that order.
    std::vector<uint32_t> idOrder() const;

    BlockList<Elem> FElems;
    BlockList<KidNode> FKids;
    std::vector<std::string> FTags;
    std::vector<std::string> FAlts;
    std::unordered_map<std::string, uint32_t> FTagIndex;
    // Open addressing: element index + 1, 0 for a free slot; the size is a
    // power of two at least twice the element count.
    std::vector<uint32_t> FSlots;
};

} // namespace kesto::pdfengine
