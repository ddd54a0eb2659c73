#pragma once
// Lists that carry paragraphs outside the tree. TWPParagraphList is a list
// of paragraph references with a cursor and a value slot;
// TWPParagraphPosList adds a vertical position per entry;
// TWPListOfParagraphList splits the rows of a table into header rows,
// footer rows and groups of data rows so that the groups can be sorted and
// filtered as units and written back in their new order. None of the lists
// owns the paragraphs it holds.
#include "platform/enum_set.h"

#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TParagraph;

enum TWPParagraphCompareMode : int {
    wpCompareSortReverse,
    wpCompareCasesensitive,
    wpCompareNumbers,
    wpCompareIgnoreText,
    wpSortSubElements,
};
using TWPParagraphCompareModes = kesto::platform::EnumSet<TWPParagraphCompareMode>;

// True keeps the paragraph visible.
using TWPParagraphListCheckFilter =
    std::function<bool(TParagraph* ThisPar, int32_t param, void* CheckData)>;
// True stops the walk with Value.
using TWPParagraphListCalcValue =
    std::function<bool(TParagraph* ThisPar, int32_t param, void* CheckData, QVariant& Value)>;
// Negative, zero or positive.
using TWPParagraphListCompareObj =
    std::function<int32_t(TParagraph* Index1, TParagraph* Index2, int32_t param,
                          TWPParagraphCompareModes mode, void* SortData)>;
using TWPParagraphListCompare =
    std::function<int32_t(int32_t param, int32_t Column, TParagraph* Index1, TParagraph* Index2)>;

class TWPParagraphList {
public:
    TWPParagraphList() = default;
    virtual ~TWPParagraphList() = default;
    TWPParagraphList(const TWPParagraphList&) = delete;
    TWPParagraphList& operator=(const TWPParagraphList&) = delete;

    int32_t Count() const { return int32_t(FItems.size()); }
    // nullptr outside the list; writing outside the list does nothing.
    TParagraph* Items(int32_t i) const;
    void SetItems(int32_t i, TParagraph* par);
    TParagraph* operator[](int32_t i) const { return Items(i); }
    virtual int32_t Add(TParagraph* par);
    int32_t IndexOf(const TParagraph* par) const;
    virtual void Delete(int32_t i);
    virtual void Clear();
    void SetCapacity(int32_t capacity);

    // The cursor.
    bool ToStart();
    bool ToEnd();
    bool NextPar();
    bool PrevPar();
    TParagraph* Current() const { return Items(FCurrentNr); }
    int32_t CurrentNr() const { return FCurrentNr; }

    // The first entry, or with a template the first made from it.
    TParagraph* First(TParagraph* TemplatePar = nullptr) const;
    void Filter(int32_t Param, void* CheckData, const TWPParagraphListCheckFilter& SFilterFkt,
                bool Additiv, TParagraph* TemplatePar = nullptr);
    void CalcValue(int32_t Param, void* CheckData, const TWPParagraphListCalcValue& SCalcValue);
    const QVariant& Value() const { return FValue; }

    // Sorting; equal entries keep their order (the position decides).
    void SortEx(int32_t param, int32_t Column, const TWPParagraphListCompare& SCompare);
    void SortEx(int32_t L, int32_t r, int32_t param, int32_t Column,
                const TWPParagraphListCompare& SCompare);
    void SortEx(int32_t L, int32_t r, int32_t param, TWPParagraphCompareModes mode, void* SortData,
                const TWPParagraphListCompareObj& SCompare);

    // Appends the linked row and then every entry to Dest; empties this.
    void MoveAllTo(TWPParagraphList* Dest);

    TParagraph* LinkedWithNext() const { return FLinkedWithNext; }
    void SetLinkedWithNext(TParagraph* par) { FLinkedWithNext = par; }

    // A group so marked sorts after every unmarked group.
    bool ToBottom = false;

protected:
    std::vector<TParagraph*> FItems;
    int32_t FCurrentNr = 0;
    QVariant FValue;
    TParagraph* FLinkedWithNext = nullptr;

private:
    bool ClampRange(int32_t& L, int32_t& r) const;
};

class TWPParagraphPosList : public TWPParagraphList {
public:
    // An entry with its vertical position.
    int32_t Add(TParagraph* par, int32_t y);
    int32_t Add(TParagraph* par) override { return Add(par, -1); }
    void Delete(int32_t i) override;
    void Clear() override;
    // -1 outside the positions.
    int32_t Y(int32_t i) const;

private:
    std::vector<int32_t> FYPos;
};

// How LoadItems distributes a table's rows (bit n is flag n).
enum TWPListLoadItemsFlag : int {
    wpListIgnoreHeaderRows,
    wpListIgnoreFooterRows,
    wpListSimpleDataRows,
    wpListCompareRowNames,
    wpListCompareRowIDs,
    wpListSubListOnGROUPLEVEL,
    wpListSubListOnRowMerge,
    wpListSubListOnTextInColumn,
    wpListSameColumnCount,
};
using TWPListLoadItemsMode = kesto::platform::EnumSet<TWPListLoadItemsFlag>;
// The mode of the editor's table sort.
inline constexpr TWPListLoadItemsMode WPListEditorSortMode{
    wpListCompareRowIDs, wpListSubListOnGROUPLEVEL, wpListSubListOnRowMerge};

class TWPListOfParagraphList {
public:
    TWPListOfParagraphList();
    ~TWPListOfParagraphList();
    TWPListOfParagraphList(const TWPListOfParagraphList&) = delete;
    TWPListOfParagraphList& operator=(const TWPListOfParagraphList&) = delete;

    int32_t Count() const { return int32_t(FGroups.size()); }
    // nullptr outside the list.
    TWPParagraphList* Items(int32_t i) const;
    TWPParagraphList* HeaderList() const { return FHeaderList.get(); }
    TWPParagraphList* FooterList() const { return FFooterList.get(); }
    TWPParagraphList* DataList() const { return FDataList.get(); }
    TParagraph* SelectByTemplatePar() const { return FSelectByTemplatePar; }

    // Distributes the rows of Source (in table order) and empties it.
    void LoadItems(TWPParagraphList* Source, TWPListLoadItemsMode Mode, int32_t ColumnNr);
    void Sort(const TWPParagraphListCompareObj& SCompare, int32_t Param,
              TWPParagraphCompareModes mode, void* SortData, TParagraph* TemplateRow);
    void Filter(int32_t Param, void* CheckData, const TWPParagraphListCheckFilter& SFilterFkt,
                bool Additiv, TParagraph* TemplateRow);
    int32_t CountAll() const;
    // Header rows, data rows, the groups in order, footer rows; empties all.
    void WriteItems(TWPParagraphList* Dest);

private:
    // Forgets the selecting template also when a callback raises.
    struct TemplateScope;

    std::vector<std::unique_ptr<TWPParagraphList>> FGroups;
    std::unique_ptr<TWPParagraphList> FHeaderList;
    std::unique_ptr<TWPParagraphList> FFooterList;
    std::unique_ptr<TWPParagraphList> FDataList;
    TParagraph* FSelectByTemplatePar = nullptr;
};

} // namespace verbora
