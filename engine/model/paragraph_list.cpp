// Paragraph lists: the cursor list, the list with vertical positions and
// the grouping of table rows that the editor's table sort and filter use.
#include "engine/model/paragraph_list.h"

#include "engine/model/paragraph.h"

#include <algorithm>
#include <map>

namespace verbora {

// ---------------------------------------------------------------------------
// TWPParagraphList

TParagraph* TWPParagraphList::Items(int32_t i) const {
    // An index outside the list gives null, so callers may probe without testing Count first. A
    // null can also be a stored entry.
    return i >= 0 && i < Count() ? FItems[size_t(i)] : nullptr;
}

void TWPParagraphList::SetItems(int32_t i, TParagraph* par) {
    // A position outside the list is ignored; the list does not grow.
    if (i >= 0 && i < Count()) FItems[size_t(i)] = par;
}

int32_t TWPParagraphList::Add(TParagraph* par) {
    FItems.push_back(par);
    return Count() - 1;
}

int32_t TWPParagraphList::IndexOf(const TParagraph* par) const {
    auto it = std::find(FItems.begin(), FItems.end(), par);
    // Reports the first match when a paragraph was added more than once, and -1 when it is absent.
    return it == FItems.end() ? -1 : int32_t(it - FItems.begin());
}

void TWPParagraphList::Delete(int32_t i) {
    // Removes the entry, not the paragraph it points to.
    if (i >= 0 && i < Count()) FItems.erase(FItems.begin() + i);
}

void TWPParagraphList::Clear() {
    FItems.clear();
    FCurrentNr = 0;
}

void TWPParagraphList::SetCapacity(int32_t capacity) {
    // Only ever enlarges the reserve; smaller values have no effect, and Count stays as it is.
    if (capacity > Count()) FItems.reserve(size_t(capacity));
}

bool TWPParagraphList::ToStart() {
    FCurrentNr = 0;
    return Count() > 0;
}

bool TWPParagraphList::ToEnd() {
    FCurrentNr = Count() - 1;
    return Count() > 0;
}

bool TWPParagraphList::NextPar() {
    if (FCurrentNr >= Count()) return false;
    ++FCurrentNr;
    return true;
}

bool TWPParagraphList::PrevPar() {
    --FCurrentNr;
    return FCurrentNr > 0 && FCurrentNr < Count();
}

TParagraph* TWPParagraphList::First(TParagraph* TemplatePar) const {
    // Without a template the answer is entry 0, or null for an empty list. With one, it is the
    // first row made from that template, which may stand anywhere in the list.
    if (!TemplatePar) return Items(0);
    for (TParagraph* p : FItems)
        if (p && p->SourceTemplate() == TemplatePar) return p;
    return nullptr;
}

namespace {

void SetHidden(TParagraph* p, bool hidden) {
    if (!p) return;
    if (hidden)
        p->prop.insert(paprHidden);
    else
        p->prop.erase(paprHidden);
}

} // namespace

void TWPParagraphList::Filter(int32_t Param, void* CheckData,
                              const TWPParagraphListCheckFilter& SFilterFkt, bool Additiv,
                              TParagraph* TemplatePar) {
    if (!SFilterFkt) return;
    // Each paragraph is judged by itself here. An additive pass can hide but not show again, so
    // successive filters combine: if the first keeps A and B and an additive second accepts B and
    // C, only B stays visible.
    if (!TemplatePar) {
        for (TParagraph* p : FItems) {
            if (!p) continue;
            if (!SFilterFkt(p, Param, CheckData))
                SetHidden(p, true);
            else if (!Additiv)
                SetHidden(p, false);
        }
        return;
    }
    // With a template, one row speaks for the entire list: all entries are hidden or shown by its
    // result. A list without such a row is left unchanged.
    TParagraph* test = First(TemplatePar);
    if (!test) return;
    if (!SFilterFkt(test, Param, CheckData)) {
        for (TParagraph* p : FItems)
            SetHidden(p, true);
    } else if (!Additiv) {
        for (TParagraph* p : FItems)
            SetHidden(p, false);
    }
}

void TWPParagraphList::CalcValue(int32_t Param, void* CheckData,
                                 const TWPParagraphListCalcValue& SCalcValue) {
    // The result is the integer 0 until the callback returns true. The first paragraph for which
    // it does supplies the value, and the rest are not asked.
    FValue = QVariant(int(0));
    if (!SCalcValue) return;
    for (TParagraph* p : FItems) {
        QVariant v;
        if (SCalcValue(p, Param, CheckData, v)) {
            FValue = v;
            return;
        }
    }
}

// Changes the caller's bounds in place. With five entries, L = -3 and r = 99 become 0 and 4. False
// means that fewer than two entries remain, so there is nothing to sort.
bool TWPParagraphList::ClampRange(int32_t& L, int32_t& r) const {
    L = std::max(L, 0);
    r = std::min(r, Count() - 1);
    return r > L;
}

// The sorts are stable merges: equal entries keep their order, which is
// the tie-break by position, and a compare function that contradicts
// itself can upset the order but never reach outside the list.
void TWPParagraphList::SortEx(int32_t param, int32_t Column,
                              const TWPParagraphListCompare& SCompare) {
    SortEx(0, Count() - 1, param, Column, SCompare);
}

void TWPParagraphList::SortEx(int32_t L, int32_t r, int32_t param, int32_t Column,
                              const TWPParagraphListCompare& SCompare) {
    if (!SCompare || !ClampRange(L, r)) return;
    // r is the last index to be sorted, hence the + 1 for the exclusive end iterator. The
    // three-way result becomes the "less than" that the algorithm expects; zero counts as equal.
    std::stable_sort(FItems.begin() + L, FItems.begin() + r + 1, [&](TParagraph* a, TParagraph* b) {
        return SCompare(param, Column, a, b) < 0;
    });
}

void TWPParagraphList::SortEx(int32_t L, int32_t r, int32_t param, TWPParagraphCompareModes mode,
                              void* SortData, const TWPParagraphListCompareObj& SCompare) {
    if (!SCompare || !ClampRange(L, r)) return;
    // Works as above, but the callback takes the paragraphs first and is also given the mode and
    // SortData, which are passed through untouched.
    std::stable_sort(FItems.begin() + L, FItems.begin() + r + 1, [&](TParagraph* a, TParagraph* b) {
        return SCompare(a, b, param, mode, SortData) < 0;
    });
}

void TWPParagraphList::MoveAllTo(TWPParagraphList* Dest) {
    // Moving a list to itself has to stop here, since the loop would append to the very vector it
    // is walking.
    if (!Dest || Dest == this) return;
    Dest->SetCapacity(Dest->Count() + Count() + (FLinkedWithNext ? 1 : 0));
    // The row kept apart by LoadItems goes ahead of the group's other rows, so it returns to the
    // flat list as the group's first row.
    if (FLinkedWithNext) Dest->Add(FLinkedWithNext);
    for (TParagraph* p : FItems)
        Dest->Add(p);
    Clear();
    // Clear does not reset this pointer. If it stayed set, a second move would write the row
    // again.
    FLinkedWithNext = nullptr;
}

// ---------------------------------------------------------------------------
// TWPParagraphPosList

int32_t TWPParagraphPosList::Add(TParagraph* par, int32_t y) {
    // FYPos runs parallel to the base class's items: entry i of one belongs to entry i of the
    // other. Add, Delete and Clear therefore change both.
    FYPos.push_back(y);
    return TWPParagraphList::Add(par);
}

void TWPParagraphPosList::Delete(int32_t i) {
    if (i >= 0 && i < int32_t(FYPos.size())) FYPos.erase(FYPos.begin() + i);
    TWPParagraphList::Delete(i);
}

void TWPParagraphPosList::Clear() {
    FYPos.clear();
    TWPParagraphList::Clear();
}

int32_t TWPParagraphPosList::Y(int32_t i) const {
    // -1 stands for "no such entry".
    return i >= 0 && i < int32_t(FYPos.size()) ? FYPos[size_t(i)] : -1;
}

// ---------------------------------------------------------------------------
// TWPListOfParagraphList

struct TWPListOfParagraphList::TemplateScope {
    // Sets the selected template row for the duration of one sort or filter. The destructor resets
    // it even if a callback throws. It resets to null rather than to an earlier value, so scopes
    // must not be nested.
    TemplateScope(TWPListOfParagraphList* owner, TParagraph* row) : Owner(owner) {
        Owner->FSelectByTemplatePar = row;
    }
    ~TemplateScope() { Owner->FSelectByTemplatePar = nullptr; }
    TWPListOfParagraphList* Owner;
};

// The three fixed lists exist from the start, so the methods below use them without a null test.
// Groups are created by LoadItems as needed.
TWPListOfParagraphList::TWPListOfParagraphList()
    : FHeaderList(std::make_unique<TWPParagraphList>()),
      FFooterList(std::make_unique<TWPParagraphList>()),
      FDataList(std::make_unique<TWPParagraphList>()) {}

TWPListOfParagraphList::~TWPListOfParagraphList() = default;

TWPParagraphList* TWPListOfParagraphList::Items(int32_t i) const {
    return i >= 0 && i < Count() ? FGroups[size_t(i)].get() : nullptr;
}

namespace {

constexpr int32_t kRowLinkedWithNextFlag = 0x4000;

// The mark may sit on the row itself or on the template it was made from. The cast yields null for
// a row without a source template, and the row then counts as unmarked.
bool IsHeaderRow(TParagraph* row) {
    if (row->prop.contains(paprIsHeader)) return true;
    auto* tpl = dynamic_cast<TParagraph*>(row->SourceTemplate());
    return tpl && tpl->prop.contains(paprIsHeader);
}

bool IsFooterRow(TParagraph* row) {
    if (row->prop.contains(paprIsFooter)) return true;
    auto* tpl = dynamic_cast<TParagraph*>(row->SourceTemplate());
    return tpl && tpl->prop.contains(paprIsFooter);
}

QString ShortName(const QString& name) {
    // Keeps what precedes the first '=': "City=Rome" gives "City", and a name without '=' is
    // returned whole.
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    return eq < 0 ? name : name.left(eq);
}

bool ColumnIsNumber(TParagraph* row, int32_t ColumnNr) {
    return TParagraph::IsNumber(row->cols(ColumnNr));
}

bool HasRowMergeCell(TParagraph* row) {
    // Looks at the row's direct children only, not at anything nested inside them.
    for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
        if (c->prop.contains(paprRowMerge)) return true;
    return false;
}

// The keys a group's first row decides.
struct GroupKeys {
    int32_t id = 0;
    QString name;
    int32_t level = 0;
    int32_t cols = 0;
    bool number = false;
};

} // namespace

void TWPListOfParagraphList::LoadItems(TWPParagraphList* Source, TWPListLoadItemsMode Mode,
                                       int32_t ColumnNr) {
    if (!Source) return;
    const int32_t n = Source->Count();
    int32_t start = 0, end = n;
    auto row = [Source](int32_t i) { return Source->Items(i); };
    // Only an unbroken run at the top is taken; a header row further down is treated as data. With
    // the ignore mode set, header rows are not dropped but stay among the data rows.
    if (!Mode.contains(wpListIgnoreHeaderRows))
        while (start < end && row(start) && IsHeaderRow(row(start)))
            FHeaderList->Add(row(start++));
    if (!Mode.contains(wpListIgnoreFooterRows)) {
        // The footer run is found from the bottom up but added from the top down, which keeps its
        // order. It cannot reach below start, so a row already taken as header is not added twice.
        int32_t f = end;
        while (f > start && row(f - 1) && IsFooterRow(row(f - 1)))
            --f;
        for (int32_t i = f; i < end; ++i)
            FFooterList->Add(row(i));
        end = f;
    }
    // In this mode no groups are formed; the rows go into FDataList as one flat list.
    if (Mode.contains(wpListSimpleDataRows)) {
        for (int32_t i = start; i < end; ++i)
            FDataList->Add(row(i));
        Source->Clear();
        return;
    }

    const bool byNames = Mode.contains(wpListCompareRowNames);
    const bool byIDs = Mode.contains(wpListCompareRowIDs);
    const bool byLevel = Mode.contains(wpListSubListOnGROUPLEVEL);
    const bool byMerge = Mode.contains(wpListSubListOnRowMerge);
    const bool byNumber = Mode.contains(wpListSubListOnTextInColumn);
    const bool byCols = Mode.contains(wpListSameColumnCount);
    // True when names, IDs or levels decide, and also when neither number nor column count was
    // asked for. In this state a row needs a reason to join, so with no grouping mode set each row
    // gets its own group. Otherwise rows join until the column count or number state changes.
    const bool ruleBased = byNames || byIDs || byLevel || (!byNumber && !byCols);

    std::map<int32_t, QString> levelNames; // shortened name met first per level
    // Once set it stays set: the remaining rows join without further comparison, and a group
    // started from then on is marked ToBottom.
    bool levelFired = false;
    TWPParagraphList* group = nullptr;
    GroupKeys keys;
    bool startNew = true;
    for (int32_t i = start; i < end; ++i) {
        TParagraph* r = row(i);
        if (!r) continue;
        if (startNew || !group) {
            FGroups.push_back(std::make_unique<TWPParagraphList>());
            group = FGroups.back().get();
            group->ToBottom = levelFired;
            // The keys come from the group's first row and stay fixed. Later rows are compared
            // with that row, not with their direct predecessor.
            keys.id = r->AGetDef(WPAT_ParID, 0);
            keys.name = r->Name();
            keys.level = r->AGetDef(WPAT_GROUPLEVEL, 0);
            keys.cols = r->ColCount();
            keys.number = ColumnIsNumber(r, ColumnNr);
            // The first non-empty name seen on a level from 0 to 99 is remembered as the pattern
            // for that level.
            if (byLevel && keys.level >= 0 && keys.level <= 99 && !keys.name.isEmpty() &&
                !levelNames.count(keys.level))
                levelNames[keys.level] = ShortName(keys.name);
        }
        // The first row of a group with this flag is held beside the list, so Count and the sorts
        // within the group leave it out. Another flagged row in the same group is added normally.
        if ((r->AGetDef(WPAT_ParFlags, 0) & kRowLinkedWithNextFlag) && !group->LinkedWithNext())
            group->SetLinkedWithNext(r);
        else
            group->Add(r);

        if (i + 1 >= end) break;
        TParagraph* next = row(i + 1);
        if (!next) continue;
        bool join;
        if (levelFired) {
            // These two tests overrule the rules below: a row with the same ID still starts a new
            // group if its column count differs.
            join = true;
        } else if ((byCols && next->ColCount() != keys.cols) ||
                   (byNumber && ColumnIsNumber(next, ColumnNr) != keys.number)) {
            join = false;
        } else if (ruleBased) {
            // A row without an ID reads as 0, so with byIDs two rows lacking one match each other.
            // Names are compared in full here, not shortened.
            join = (byIDs && next->AGetDef(WPAT_ParID, 0) == keys.id) ||
                   (byNames && next->Name() == keys.name);
            if (!join && byLevel) {
                // Example with levels only, starting at level 1 with "Item=1": a level 2 row is
                // deeper and joins. "Item=2" on level 1 starts an ordinary new group, since both
                // names shorten to "Item". "Sum" on level 1 differs from the pattern and opens the
                // group that stays at the bottom, where later rows collect. A lower level simply
                // starts a new group.
                const int32_t level = next->AGetDef(WPAT_GROUPLEVEL, 0);
                if (level > keys.level) {
                    join = true;
                } else if (level == keys.level) {
                    auto it = levelNames.find(level);
                    if (it != levelNames.end() && it->second != ShortName(next->Name())) {
                        levelNames.erase(it);
                        levelFired = true;
                        join = false;
                    }
                }
            }
        } else {
            join = true;
        }
        // Placed last so that it wins over every test above: a row with a merged cell must not be
        // parted from the row before it.
        if (byMerge && HasRowMergeCell(next)) join = true;
        startNew = !join;
    }
    // The rows now stand in this object's lists. WriteItems brings them back, and the emptied
    // Source can serve as its destination.
    Source->Clear();
}

void TWPListOfParagraphList::Sort(const TWPParagraphListCompareObj& SCompare, int32_t Param,
                                  TWPParagraphCompareModes mode, void* SortData,
                                  TParagraph* TemplateRow) {
    if (!SCompare) return;
    TemplateScope scope(this, TemplateRow);
    FDataList->SortEx(0, FDataList->Count() - 1, Param, mode, SortData, SCompare);
    // In this mode the rows inside each group are sorted and the groups keep their places.
    if (mode.contains(wpSortSubElements)) {
        for (auto& g : FGroups) {
            // Param doubles as the column number here. A group whose representative row has no
            // number in that column keeps its order.
            if (mode.contains(wpCompareNumbers)) {
                TParagraph* first = g->First(TemplateRow);
                if (!first || !TParagraph::IsNumber(first->cols(Param))) continue;
            }
            g->SortEx(0, g->Count() - 1, Param, mode, SortData, SCompare);
        }
        return;
    }
    // Each group is compared by its representative row, looked up once; the
    // groups are then put into the sorted order in one move.
    struct Key {
        TParagraph* row;
        bool bottom;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(FGroups.size());
    for (size_t i = 0; i < FGroups.size(); ++i)
        keys.push_back({FGroups[i]->First(TemplateRow), FGroups[i]->ToBottom, i});
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        // A bottom group comes after every other group, whatever the callback would say. Bottom
        // groups compare as equal and so keep their order among themselves.
        if (a.bottom != b.bottom) return b.bottom;
        if (a.bottom || !a.row || !b.row) return false;
        return SCompare(a.row, b.row, Param, mode, SortData) < 0;
    });
    std::vector<std::unique_ptr<TWPParagraphList>> sorted;
    sorted.reserve(FGroups.size());
    // The sort rearranged only the keys. Each index occurs once, so every group is moved out of
    // FGroups exactly once.
    for (const Key& k : keys)
        sorted.push_back(std::move(FGroups[k.index]));
    FGroups = std::move(sorted);
}

void TWPListOfParagraphList::Filter(int32_t Param, void* CheckData,
                                    const TWPParagraphListCheckFilter& SFilterFkt, bool Additiv,
                                    TParagraph* TemplateRow) {
    if (!SFilterFkt) return;
    TemplateScope scope(this, TemplateRow);
    FDataList->Filter(Param, CheckData, SFilterFkt, Additiv, TemplateRow);
    for (auto& g : FGroups) {
        // Taken without the template, so the first entry of the group decides. A group with no
        // entries is skipped.
        TParagraph* first = g->First();
        if (!first) continue;
        const bool keep = SFilterFkt(first, Param, CheckData);
        g->Filter(Param, CheckData, SFilterFkt, Additiv, TemplateRow);
        // The first row's verdict replaces the single results that g->Filter has just set: a
        // rejected group is hidden whole, an accepted one shown whole. Only in an additive pass
        // over an accepted group do the single results stand.
        if (!keep) {
            for (int32_t i = 0; i < g->Count(); ++i)
                SetHidden(g->Items(i), true);
        } else if (!Additiv) {
            for (int32_t i = 0; i < g->Count(); ++i)
                SetHidden(g->Items(i), false);
        }
    }
}

int32_t TWPListOfParagraphList::CountAll() const {
    int32_t n = FHeaderList->Count() + FFooterList->Count() + FDataList->Count();
    // The row held beside a group's list is not part of its Count and has to be added.
    for (const auto& g : FGroups)
        n += g->Count() + (g->LinkedWithNext() ? 1 : 0);
    return n;
}

void TWPListOfParagraphList::WriteItems(TWPParagraphList* Dest) {
    if (!Dest) return;
    // Appends to Dest without clearing it, in the order header, data, groups, footer. The groups
    // follow their present order, so a preceding Sort takes effect here. Afterwards this object is
    // empty and can be loaded again.
    FHeaderList->MoveAllTo(Dest);
    FDataList->MoveAllTo(Dest);
    for (auto& g : FGroups)
        g->MoveAllTo(Dest);
    // Destroys the group lists, which are empty by now; the paragraphs live on in Dest.
    FGroups.clear();
    FFooterList->MoveAllTo(Dest);
}

} // namespace verbora
