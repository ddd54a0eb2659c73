#pragma once
// Lists of paragraphs outside the tree. They never own the paragraphs
// they hold. TWPParagraphList walks its entries with a cursor;
// TWPParagraphPosList adds a vertical position per entry.
#include <cstdint>
#include <vector>

namespace verbora {

class TParagraph;

class TWPParagraphList {
public:
    virtual ~TWPParagraphList() = default;

    int32_t Count() const { return int32_t(FItems.size()); }
    // nullptr for an index outside the list.
    TParagraph* Items(int32_t i) const {
        return i >= 0 && i < Count() ? FItems[size_t(i)] : nullptr;
    }
    void SetItems(int32_t i, TParagraph* par) {
        if (i >= 0 && i < Count()) FItems[size_t(i)] = par;
    }
    int32_t Add(TParagraph* par) {
        FItems.push_back(par);
        return Count() - 1;
    }
    virtual void Clear() {
        FItems.clear();
        FCurrentNr = 0;
    }

    // The cursor over the entries.
    bool ToStart() {
        FCurrentNr = 0;
        return Count() > 0;
    }
    bool ToEnd() {
        FCurrentNr = Count() - 1;
        return Count() > 0;
    }
    bool NextPar() {
        if (FCurrentNr >= Count()) return false;
        ++FCurrentNr;
        return true;
    }
    bool PrevPar() {
        --FCurrentNr;
        return FCurrentNr > 0 && FCurrentNr < Count();
    }
    TParagraph* Current() const { return Items(FCurrentNr); }

protected:
    std::vector<TParagraph*> FItems;
    int32_t FCurrentNr = 0;
};

class TWPParagraphPosList : public TWPParagraphList {
public:
    // The vertical position of entry i; -1 outside the positions.
    int32_t Y(int32_t i) const {
        return i >= 0 && i < int32_t(FYPos.size()) ? FYPos[size_t(i)] : -1;
    }
    void Clear() override {
        TWPParagraphList::Clear();
        FYPos.clear();
    }
    // Whoever fills the list sets the positions.
    std::vector<int32_t> FYPos;
};

} // namespace verbora
