/*
 * Reads and changes text formatting for three subjects: the selection (or the character at the
 * caret), the text found last, and the attributes for text typed next. Reading is lazy: while
 * FNeedReadCA is set, a getter's call to ReadAttributes walks the subject, fills ca and sty from
 * the first run and paragraph, and strips what later ones do not share. Writing queues entries in
 * StyleChanges; Flush hands them to the virtual ApplyChangeList and sets FNeedReadCA, so the next
 * getter reads again. An open BeginUpdate bracket holds Flush back until its EndUpdate. The
 * derived classes keep the queue but replace how the subject is read and how the list is applied.
 */
#include "engine/document/cursor_attr_interfaces.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_finder.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"

#include <algorithm>
#include <climits>

namespace verbora {

namespace {

// Yields nullptr when either the cursor or its document is absent, so callers test one pointer
// instead of two.
TWPRTFProps* PropsOf(const TWPRTFDataCursor* c) {
    return c && c->RTFDataCollection() ? c->RTFDataCollection()->RTFProps() : nullptr;
}

TWPRTFDataCollectionBase* DocOf(const TWPRTFDataCursor* c) {
    return c ? c->RTFDataCollection() : nullptr;
}

// The codes a first run completes from its paragraph, and that later runs
// drop when a paragraph inherits something else.
constexpr int kInheritedCodes[] = {1, 2, 3, 4, 8, 9, 10, 11, 14};

// The range test comes first because code - 1 indexes WPCharAttrMaskBits; code 0 or a paragraph
// code gives false instead of reading outside the table.
bool InMask(uint32_t mask, int code) {
    return code >= 1 && code <= WPCharAttrCodeCount && (mask & WPCharAttrMaskBits[code - 1]) != 0;
}

// A paragraph's inherited value as a record stores it.
bool InheritedValue(TParagraph* p, int code, uint16_t& value) {
    // A negative inherited value is stored as 0. When nothing is inherited, value is left as the
    // caller set it.
    int32_t v = 0;
    if (!p->AGetInherited(uint8_t(code), v)) return false;
    value = uint16_t(v < 0 ? 0 : (v & 0xFFFFFF));
    return true;
}

// The record of the character at pos, or the stored record of an empty
// paragraph.
uint32_t IndexAt(const TParagraph* p, int32_t pos) {
    if (!p) return 0;
    if (p->CharCount == 0) return p->LoadedCharAttr() & 0xFFFFFFu;
    // A caret behind the last character reads that last character: with CharCount 5, position 5
    // becomes 4. Only the low 24 bits of a CharAttr word are the record index, so the upper bits
    // are masked off.
    pos = std::clamp(pos, 0, p->CharCount - 1);
    return size_t(pos) < p->CharAttr.size() ? p->CharAttr[size_t(pos)] & 0xFFFFFFu : 0;
}

// Lists each tab stop as its position and one packed number: kind in the low 3 bits, fill in the
// next 3, colour above. Kind 1, fill 2 and colour 3 give 1 + 16 + 192 = 209.
std::vector<std::pair<int32_t, uint32_t>> TabList(TWPTextStyle* s) {
    std::vector<std::pair<int32_t, uint32_t>> out;
    const int n = s->TabstopCount();
    for (int i = 0; i < n; ++i) {
        int32_t pos = 0, color = 0;
        TTabFill fill{};
        TTabKind kind{};
        if (s->TabstopGet(i, pos, color, fill, kind))
            out.emplace_back(pos,
                             uint32_t(kind) + 8u * uint32_t(fill) + 64u * uint32_t(color & 255));
    }
    return out;
}

// Reverses the packing of TabList: 209 gives kind 209 & 7 = 1, fill (209 >> 3) & 7 = 2 and colour
// 209 >> 6 = 3.
void AddTab(TWPTextStyle* s, int32_t pos, uint32_t packed) {
    s->TabstopAdd(pos, TTabKind(packed & 7), TTabFill((packed >> 3) & 7), int32_t(packed >> 6));
}

} // namespace

// ---------------------------------------------------------------------
// The selected text

TWPSelectedTextAttrInterface::TWPSelectedTextAttrInterface(TWPRTFDataCursor* Cursor)
    : FAssignedCursor(Cursor) {
    sty = std::make_unique<TWPTextStyle>(PropsOf(Cursor));
    FSelectedTabArray = std::make_unique<TWPTextStyle>(PropsOf(Cursor));
}

TWPSelectedTextAttrInterface::~TWPSelectedTextAttrInterface() = default;

TWPRTFProps* TWPSelectedTextAttrInterface::RTFProps() const {
    return PropsOf(FAssignedCursor);
}

// Must run before any MergeParagraph or ReadRun of a new read, because both decide by FMergedAny
// and FGetFirstAttr whether they fill the result or narrow it. FNeedReadCA is left alone; the
// readers clear it once they have succeeded.
void TWPSelectedTextAttrInterface::StartRead() {
    TWPRTFProps* props = RTFProps();
    sty->Clear();
    sty->SetRTFProps(props);
    FSelectedTabArray->Clear();
    FSelectedTabArray->SetRTFProps(props);
    FStyleNr = 0;
    FMergedAny = false;
    FBaseStyleIsDifferent = false;
    FNumbering.clear();
    ca.Clear();
    ca_locked = 0;
    FGetFirstAttr = true;
    FDoCharAttrCallbackLastCheckedPar = nullptr;
}

// The first paragraph after StartRead is copied whole into sty; each later one can only take
// settings away, except that FNumbering and the list of differing tabs grow.
void TWPSelectedTextAttrInterface::MergeParagraph(TParagraph* p) {
    // Only the paragraph merged last is remembered, which covers the caret's paragraph being
    // merged ahead of the walk and then reported first by it.
    if (!p || p == FDoCharAttrCallbackLastCheckedPar) return;
    FDoCharAttrCallbackLastCheckedPar = p;
    if (!FMergedAny) {
        sty->Clear();
        sty->ACopy(p, 1, 179);
        sty->TabstopAssign(p);
        FStyleNr = p->Style();
        FSelectedTabArray->TabstopClear();
        FBaseStyleIsDifferent = false;
        FMergedAny = true;
    } else {
        // Tabs are matched by position alone. With 500 and 1000 in sty and 1000 and 1500 in p, 500
        // moves to FSelectedTabArray, 1000 stays common, and 1500 joins the differing tabs only
        // when FAddAllDiffTabs is set.
        if (!sty->TabstopEqual(p)) {
            // Both lists are snapshots, since the loop below deletes tab stops from sty while it
            // goes through them.
            const auto mine = TabList(sty.get());
            const auto theirs = TabList(p);
            auto has = [](const auto& list, int32_t pos) {
                return std::any_of(list.begin(), list.end(),
                                   [&](const auto& t) { return t.first == pos; });
            };
            for (const auto& t : mine)
                if (!has(theirs, t.first)) {
                    AddTab(FSelectedTabArray.get(), t.first, t.second);
                    sty->TabstopDelete(t.first);
                }
            if (FAddAllDiffTabs)
                for (const auto& t : theirs)
                    if (!has(mine, t.first)) AddTab(FSelectedTabArray.get(), t.first, t.second);
        }
        sty->ADeleteDifferentSettings(p);
        // The flag is needed beside the number because 0 is also what an unstyled paragraph
        // compares equal to. Styles 5, 7 and 0 in turn set FStyleNr to 0 at the second paragraph;
        // the third then matches, yet the flag still reports a mixture.
        if (p->Style() != FStyleNr) {
            FStyleNr = 0;
            FBaseStyleIsDifferent = true;
        }
    }
    // A union, not an intersection: one numbered paragraph is enough to set wpHasNumbers for the
    // whole read, and wpHasOutlines needs a level above 0 as well.
    if (p->AGetDef(WPAT_NumberStyle, 0) > 0) {
        FNumbering.insert(wpHasNumbers);
        if (p->AGetDef(WPAT_NumberLevel, 0) > 0) FNumbering.insert(wpHasOutlines);
    }
}

// The first run fills ca and completes it from its paragraph; every later run only removes codes
// from ca. Without a cache or a paragraph the run is ignored and FGetFirstAttr stays set, so the
// next run counts as the first.
void TWPSelectedTextAttrInterface::ReadRun(TParagraph* p, uint32_t index) {
    TWPRTFProps* props = RTFProps();
    TWPAttrCache* cache = props ? props->Attributes() : nullptr;
    if (!cache || !p) return;
    index &= 0xFFFFFFu;
    if (FGetFirstAttr) {
        // Index 0 means the run has no record of its own, so ca stays empty and takes its values
        // from the paragraph alone.
        if (index != 0) cache->GetCharAttr(index, ca);
        for (int code : kInheritedCodes) {
            if (ca.HasCode(code) || InMask(ca_locked, code)) continue;
            uint16_t v = 0;
            if (InheritedValue(p, code, v)) ca.SetCode(code, v);
        }
        // Style bits are merged one by one, and the run's own mask wins over the paragraph. With
        // on 0, mask 1 and b and c both 3, on becomes 0 | (3 & ~1) = 2 and mask becomes 3: bit 1
        // stays switched off by the run, bit 2 comes from the paragraph.
        const int32_t b = p->AGetDefInherited(WPAT_CharStyleON, 0);
        const int32_t c = p->AGetDefInherited(WPAT_CharStyleMask, 0);
        if (b != 0 || c != 0) {
            const uint16_t on = ca.Value(WPCharAttrStyleOnCode);
            const uint16_t mask = ca.Value(WPCharAttrStyleMaskCode);
            ca.SetCode(WPCharAttrStyleOnCode, on | (b & ~mask));
            ca.SetCode(WPCharAttrStyleMaskCode, mask | c | b);
        }
        // Remembers which codes the first run supplied. If a later run removes one of them from
        // ca, ReadAttributes must not mistake the gap for a value nobody set and fill in the
        // default.
        ca_locked |= ca.Mask();
        FGetFirstAttr = false;
        return;
    }
    TWPCharAttr other;
    if (index != 0) {
        // A later run without a record is compared through the document's ANSITextAttr values,
        // when there are any, instead of an empty record.
        cache->GetCharAttr(index, other);
    } else if (TWPRTFDataCollectionBase* doc = DocOf(FAssignedCursor); doc && doc->ANSITextAttr()) {
        other = doc->ANSITextAttr()->CA();
    }
    cache->RemoveDifferentProps(ca, other);
    // A code the run itself lacks is judged by what its paragraph inherits: if ca holds 1200 and
    // the paragraph inherits 1000, the code is dropped. Where the paragraph inherits nothing, this
    // loop leaves the code in place.
    for (int code : kInheritedCodes) {
        if (!ca.HasCode(code)) continue;
        uint16_t v = 0;
        if (!other.HasCode(code) && InheritedValue(p, code, v) && v != ca.Value(code))
            ca.RemoveCode(code);
    }
}

// Answers from the last read unless Force or FNeedReadCA asks for a new one. A false return comes
// before FNeedReadCA is cleared, so a pending read is tried again by the next getter.
bool TWPSelectedTextAttrInterface::ReadAttributes(bool Force) {
    if (!Force && !FNeedReadCA) return true;
    StartRead();
    TWPRTFProps* props = RTFProps();
    TWPRTFDataCursor* c = FAssignedCursor;
    if (!c || !props || !props->Attributes()) return false;
    if (!c->IsSelected(true)) {
        // Without a selection the character at the caret stands for it.
        TParagraph* p = c->active_paragraph;
        if (!p) return false;
        FAddAllDiffTabs = false;
        MergeParagraph(p);
        ReadRun(p, IndexAt(p, c->active_posinpar));
    } else {
        int32_t epos = 0;
        TParagraph* epar = c->GetBlockEnd(epos);
        TParagraph* cp = c->active_paragraph;
        FAddAllDiffTabs = false;
        // When the selection ends before the first character of the caret's paragraph, nothing of
        // that paragraph is selected, and its settings must not narrow the result.
        if (cp && !(cp == epar && epos < 1)) {
            // Inside a table cell, only tabs that drop out of the common set are listed as
            // differing; tabs that later paragraphs add are left out.
            FAddAllDiffTabs = !cp->IsCell() && !cp->ParentCell();
            MergeParagraph(cp);
        }
        bool anyRun = false;
        c->CallForSelectedText(
            this, TWPCallForSelectedTextOptions{wpReportUniqueCharAttr, wpDontReportEmptyLastPar},
            [&](void*, TParagraph* p, bool IsParent, int32_t from, int32_t to, bool&) {
                // Parents are reported as well as the selected paragraphs themselves; merging them
                // would mix in settings of the enclosing structure.
                if (IsParent) return;
                MergeParagraph(p);
                // An empty paragraph, or an empty range in one, reads the
                // paragraph's stored record.
                if (p->CharCount == 0 || from >= std::min(to, p->CharCount)) {
                    if (p->CharCount == 0) {
                        ReadRun(p, p->LoadedCharAttr());
                        anyRun = true;
                    }
                }
            },
            [&](void*, uint32_t& word, TParagraph* p, int32_t, bool&) {
                // The word arrives by reference, but a read must leave it unchanged; ReadRun takes
                // a copy and masks the index out of it.
                ReadRun(p, word);
                anyRun = true;
            },
            {}, {});
        // When the walk reported neither a character run nor an empty paragraph, the caret's
        // character supplies the values, so ca is not left without a source.
        if (!anyRun && cp) ReadRun(cp, IndexAt(cp, c->active_posinpar));
    }
    FNeedReadCA = false;
    TWPRTFEngineBasis* engine = c->RTFEngine();
    TWPRTFDataCollectionBase* doc = DocOf(c);
    // Fills codes that are still open from the document's default text attributes, unless the
    // engine option forbids it. Codes in ca_locked are skipped: they are missing because the runs
    // disagree, and a default there would hide the mixture.
    if (!(engine && engine->EditOptionsEx().contains(wpDontInitSelTextAttrWithDefaultFont)) &&
        doc && doc->ANSITextAttr()) {
        const TWPCharAttr& ansi = doc->ANSITextAttr()->CA();
        for (int code : {1, 3, 8, 9, 2})
            if (!ca.HasCode(code) && !InMask(ca_locked, code) && ansi.HasCode(code))
                ca.SetCode(code, ansi.Value(code));
    }
    sty->TabStopSort();
    FSelectedTabArray->TabStopSort();
    return true;
}

// False with Value 0 means that no common value exists or the read failed. Codes above the
// character range go to AGet, which sends character codes back here, where ca answers them.
bool TWPSelectedTextAttrInterface::GetIntValue(int Index, int32_t& Value) {
    Value = 0;
    if (!ReadAttributes(false)) return false;
    if (Index >= 1 && Index <= WPCharAttrCodeCount) {
        if (!ca.HasCode(Index)) return false;
        Value = ca.Value(Index);
        return true;
    }
    return AGet(uint8_t(Index), Value);
}

bool TWPSelectedTextAttrInterface::AGet(uint8_t WPAT_Code, int32_t& Value) {
    Value = 0;
    if (!ReadAttributes(false)) return false;
    if (WPAT_Code >= 1 && WPAT_Code <= WPCharAttrCodeCount) return GetIntValue(WPAT_Code, Value);
    return sty->AGet(WPAT_Code, Value);
}

// Looks first at the common value, then at the base style of sty, then at the caret's paragraph.
// For a mixed selection the answer can therefore come from the caret's paragraph alone.
bool TWPSelectedTextAttrInterface::AGetInherited(uint8_t WPAT_Code, int32_t& Value) {
    if (AGet(WPAT_Code, Value)) return true;
    if (TWPTextStyle* base = sty->ABaseStyle())
        if (base->AGetInherited(WPAT_Code, Value)) return true;
    TParagraph* p = FAssignedCursor ? FAssignedCursor->active_paragraph : nullptr;
    return p && p->AGetInherited(WPAT_Code, Value);
}

// Returns false both for a failed read and for mixed styles. GetStyle differs: it returns FStyleNr
// as it stands, without triggering a read.
bool TWPSelectedTextAttrInterface::AGetBaseStyle(int32_t& StyleNr) {
    StyleNr = 0;
    if (!ReadAttributes(false) || FBaseStyleIsDifferent) return false;
    StyleNr = FStyleNr;
    return true;
}

int TWPSelectedTextAttrInterface::TabstopCount() {
    if (!ReadAttributes(false)) return 0;
    return sty->TabstopCount();
}

bool TWPSelectedTextAttrInterface::TabstopGet(int nr, int32_t& Value, TTabKind& Kind,
                                              TTabFill& FillMode, int32_t& FillColor) {
    if (!ReadAttributes(false)) return false;
    return sty->TabstopGet(nr, Value, FillColor, FillMode, Kind);
}

int TWPSelectedTextAttrInterface::TabstopDiffCount() {
    if (!ReadAttributes(false)) return 0;
    return FSelectedTabArray->TabstopCount();
}

bool TWPSelectedTextAttrInterface::TabstopDiffGet(int nr, int32_t& Value, TTabKind& Kind,
                                                  TTabFill& FillMode, int32_t& FillColor) {
    if (!ReadAttributes(false)) return false;
    return FSelectedTabArray->TabstopGet(nr, Value, FillColor, FillMode, Kind);
}

// Turns the common values into a record index through the attribute cache. 0 is returned when
// there is no cache or the read fails.
uint32_t TWPSelectedTextAttrInterface::CharAttr() {
    TWPRTFProps* props = RTFProps();
    if (!props || !props->Attributes() || !ReadAttributes(false)) return 0;
    return uint32_t(props->Attributes()->GetIndex(ca));
}

// Sets only the codes the record holds, so other attributes of the text survive. The bracket
// collects one entry per code and applies them together.
void TWPSelectedTextAttrInterface::SetCharAttr(uint32_t value) {
    TWPRTFProps* props = RTFProps();
    if (!props || !props->Attributes()) return;
    TWPCharAttr rec;
    props->Attributes()->GetCharAttr(value, rec);
    BeginUpdate();
    for (int code = 1; code <= WPCharAttrCodeCount; ++code)
        if (rec.HasCode(code)) SetIntValue(code, rec.Value(code));
    EndUpdate();
}

// ---------------------------------------------------------------------
// Writing: every change becomes an entry of the change list

void TWPSelectedTextAttrInterface::AddEntry(TWPTextStyleApplyRecOp Op, int32_t A, uint32_t B,
                                            int32_t C) {
    // The meaning of the three values depends on Op. Many entries carry the attribute code in
    // CValue, but wpStyleAInc carries it in BValue and its minimum in CValue.
    TWPTextStyleApplyRec e;
    e.Op = Op;
    e.AValue = A;
    e.BValue = B;
    e.CValue = C;
    StyleChanges.push_back(e);
}

// The gate for the setters that queue: inside a bracket it returns at once and the entries wait,
// unless Apply has set FApplyMode.
void TWPSelectedTextAttrInterface::Flush() {
    if (FLocked > 0 && !FApplyMode) return;
    // Style bits are gathered in two masks and become entries only now, behind everything queued
    // before. Addition precedes removal, which is why the setters keep a bit out of both masks at
    // once.
    if (AddStyles != 0) AddEntry(wpCharAAdd, 0, uint32_t(AddStyles), WPCharAttrStyleOnCode);
    if (DelStyles != 0) AddEntry(wpCharASub, 0, uint32_t(DelStyles), WPCharAttrStyleOnCode);
    AddStyles = DelStyles = 0;
    ApplyChangeList();
    // After Apply the list must survive, because EndUpdate uses FApplyMode to see that it was
    // already handed over and empties it then.
    if (!FApplyMode) StyleChanges.clear();
    // The values read earlier describe the text before the change, so the next getter must read
    // again.
    FNeedReadCA = true;
    if (!FReformatNotRequired)
        if (TWPRTFDataCollectionBase* doc = DocOf(FAssignedCursor)) {
            doc->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
            doc->BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
        }
}

void TWPSelectedTextAttrInterface::ApplyChangeList() {
    TWPRTFDataCursor* c = FAssignedCursor;
    if (!c || StyleChanges.empty()) return;
    if (c->IsSelected(true)) {
        c->ApplyChangesRec(true, true, wpRecordForUndo, StyleChanges);
    } else if (TParagraph* p = c->active_paragraph) {
        // Without a selection the character at the caret changes.
        const int32_t pos = std::clamp(c->active_posinpar, 0, std::max(p->CharCount - 1, 0));
        // The range runs up to, but not including, its end. With 5 characters and the caret at 5,
        // pos is 4 and the range 4 to 5 covers the last character, the same one IndexAt reads. An
        // empty paragraph gets the range 0 to 0.
        c->ApplyChangesRec(true, true, wpRecordForUndo, StyleChanges, -1, p, p, pos,
                           p->CharCount == 0 ? 0 : pos + 1);
    }
}

// A negative Value deletes the attribute, while 0 is a value to be stored. Codes above the
// character range are queued as paragraph entries through ASet or ADel; codes below 1 are ignored.
void TWPSelectedTextAttrInterface::SetIntValue(int Index, int32_t Value) {
    if (Index < 1) return;
    if (Index > WPCharAttrCodeCount) {
        if (Value < 0)
            ADel(uint8_t(Index));
        else
            ASet(uint8_t(Index), Value);
        return;
    }
    if (Value >= 0)
        AddEntry(wpCharASet, Value, 0, Index);
    else
        AddEntry(wpCharADel, 0, 0, Index);
    Flush();
}

void TWPSelectedTextAttrInterface::DelIntValue(int Index) {
    SetIntValue(Index, -1);
}

// Character codes are diverted to SetIntValue, which turns a negative value into a deletion. For
// paragraph codes the value is queued as it is, negative or not.
void TWPSelectedTextAttrInterface::ASet(uint8_t WPAT_Code, int32_t Value) {
    if (WPAT_Code >= 1 && WPAT_Code <= WPCharAttrCodeCount) return SetIntValue(WPAT_Code, Value);
    AddEntry(wpStyleASet, Value, 0, WPAT_Code);
    Flush();
}

void TWPSelectedTextAttrInterface::ADel(uint8_t WPAT_Code) {
    if (WPAT_Code >= 1 && WPAT_Code <= WPCharAttrCodeCount) return DelIntValue(WPAT_Code);
    AddEntry(wpStyleADel, 0, 0, WPAT_Code);
    Flush();
}

// Value is a set of bits and travels in BValue. Unlike ASet, there is no diversion for character
// codes: the entry is queued as a paragraph operation whatever the code.
void TWPSelectedTextAttrInterface::ASetAdd(uint8_t WPAT_Code, uint32_t Value) {
    AddEntry(wpStyleAAdd, 0, Value, WPAT_Code);
    Flush();
}

void TWPSelectedTextAttrInterface::ASetDel(uint8_t WPAT_Code, uint32_t Value) {
    AddEntry(wpStyleASub, 0, Value, WPAT_Code);
    Flush();
}

// The attribute stores an index from AddColor, not the colour. Index 0 stands for no colour, so
// clNoColor, or a cursor without properties, deletes the attribute instead of storing 0.
void TWPSelectedTextAttrInterface::ASetColor(uint8_t WPAT_Code, TColor Value) {
    TWPRTFProps* props = RTFProps();
    const int idx = (Value == clNoColor || !props) ? 0 : props->AddColor(Value);
    if (idx == 0)
        ADel(WPAT_Code);
    else
        ASet(WPAT_Code, idx);
}

void TWPSelectedTextAttrInterface::ASetNeutral(uint8_t WPAT_Code, int32_t Value) {
    if (Value == 0)
        ADel(WPAT_Code);
    else
        ASet(WPAT_Code, Value);
}

// The two operations lay out their values differently: the character one keeps the code in CValue
// and the minimum in BValue, the paragraph one the reverse. Code that handles these entries must
// follow the same layout.
void TWPSelectedTextAttrInterface::AInc(uint8_t WPAT_Code, int32_t Offset, int32_t MinValue) {
    if (WPAT_Code >= 1 && WPAT_Code <= WPCharAttrCodeCount)
        AddEntry(wpCharAIncrement, Offset, uint32_t(MinValue), WPAT_Code);
    else
        AddEntry(wpStyleAInc, Offset, WPAT_Code, MinValue);
    Flush();
}

void TWPSelectedTextAttrInterface::ASetBaseStyle(int32_t StyleNr) {
    AddEntry(wpStyleASetBaseStyle, StyleNr, 0, 0);
    Flush();
}

void TWPSelectedTextAttrInterface::SetStyle(int32_t ParStyleNr, bool ClearParStyles,
                                            bool ClearCharStyles) {
    // Bit 1 clears paragraph styles and bit 2 character styles, so asking for both sends 3.
    const uint32_t flags = (ClearParStyles ? 1u : 0u) | (ClearCharStyles ? 2u : 0u);
    AddEntry(wpSetStyle, ParStyleNr, flags, 0);
    Flush();
}

void TWPSelectedTextAttrInterface::SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) {
    AddEntry(wpCharAMask, WPSTY_mask, 0, WPSTY_on);
    Flush();
}

void TWPSelectedTextAttrInterface::IncludeStyle(TOneWrtStyle Element) {
    IncludeStyles(WrtStyle{Element});
}

// The bracket keeps the deletion of the underline mode and the new bits in one change. Taking the
// bits out of DelStyles lets the last call win: after an exclude and an include of the same style
// in one bracket, only the addition remains.
void TWPSelectedTextAttrInterface::IncludeStyles(WrtStyle Elements) {
    const int32_t bits = int32_t(Elements.bits());
    BeginUpdate();
    if (Elements.contains(afsUnderline)) DelIntValue(WPAT_UnderlineMode);
    AddStyles |= bits;
    DelStyles &= ~bits;
    EndUpdate();
}

void TWPSelectedTextAttrInterface::ExcludeStyle(TOneWrtStyle Element) {
    ExcludeStyles(WrtStyle{Element});
}

// Mirrors IncludeStyles. Removing the underline also deletes its mode and colour, so neither stays
// behind in the text.
void TWPSelectedTextAttrInterface::ExcludeStyles(WrtStyle Elements) {
    const int32_t bits = int32_t(Elements.bits());
    BeginUpdate();
    DelStyles |= bits;
    AddStyles &= ~bits;
    if (Elements.contains(afsUnderline)) {
        DelIntValue(WPAT_UnderlineMode);
        DelIntValue(WPAT_UnderlineColor);
    }
    EndUpdate();
}

// With no common value, on stays 0 and the style is included everywhere. For a code of several
// bits, one set bit is enough to exclude them all: code 3 with on 1 removes both.
void TWPSelectedTextAttrInterface::ToggleCharstyle(int32_t WPSTY_code) {
    int32_t on = 0;
    GetIntValue(WPCharAttrStyleOnCode, on);
    WrtStyle elements = WrtStyle::fromBits(uint64_t(uint32_t(WPSTY_code) & 0xFFFFu));
    if (on & WPSTY_code)
        ExcludeStyles(elements);
    else
        IncludeStyles(elements);
}

void TWPSelectedTextAttrInterface::SetCAFSStyle(uint32_t AddStyle, uint32_t DelStyle) {
    if (AddStyle == 0 && DelStyle == 0) return;
    if (AddStyle != 0) AddEntry(wpAddCAFS, 0, AddStyle, 0);
    if (DelStyle != 0) AddEntry(wpDelCAFS, 0, DelStyle, 0);
    Flush();
}

void TWPSelectedTextAttrInterface::ClearAttr(bool ParAttr, bool CharAttr) {
    if (ParAttr) AddEntry(wpClearParAttr, 0, 0, 0);
    if (CharAttr) AddEntry(wpClearCharAttr, 0, 0, 0);
    Flush();
}

void TWPSelectedTextAttrInterface::ClearAttrOverride() {
    AddEntry(wpClearParAttrOverride, 0, 0, 0);
    AddEntry(wpClearCharAttrOverride, 0, 0, 0);
    Flush();
}

// Packs kind, fill and colour as TabList does, keeping the low 8 bits of the colour number. True
// says that the entry was queued or handed on, not that a tab stop was created.
bool TWPSelectedTextAttrInterface::TabstopAdd(int32_t Value, TTabKind Kind, TTabFill Fill,
                                              int32_t ColorNr) {
    AddEntry(wpTabSet, Value, uint32_t(Kind) + 8u * uint32_t(Fill) + 64u * uint32_t(ColorNr & 255),
             0);
    Flush();
    return true;
}

bool TWPSelectedTextAttrInterface::TabstopDelete(int32_t Value) {
    AddEntry(wpTabDel, Value, 0, 0);
    Flush();
    return true;
}

void TWPSelectedTextAttrInterface::TabstopMove(int32_t OldValue, int32_t NewValue) {
    AddEntry(wpTabMove, OldValue, 0, NewValue);
    Flush();
}

void TWPSelectedTextAttrInterface::TabstopClear() {
    AddEntry(wpTabClear, 0, 0, 0);
    Flush();
}

void TWPSelectedTextAttrInterface::AutoIndentFirst(int32_t DefaultValue) {
    AddEntry(wpAutoIndent, DefaultValue, 0, 0);
    Flush();
}

void TWPSelectedTextAttrInterface::SetNumberIndent() {
    AddEntry(wpSetNumberIndent, 0, 0, 0);
    Flush();
}

// IncIndent and DecIndent share one operation; the sign in AValue gives the direction.
void TWPSelectedTextAttrInterface::IncIndent() {
    AddEntry(wpIncIndent, 1, 0, 0);
    Flush();
}

void TWPSelectedTextAttrInterface::DecIndent() {
    AddEntry(wpIncIndent, -1, 0, 0);
    Flush();
}

// The level change and the new indent are queued before the single Flush, so both travel in one
// list even without a bracket.
void TWPSelectedTextAttrInterface::IncNumberingLevel() {
    AddEntry(wpStyleAInc, 1, WPAT_NumberLevel, 0);
    AddEntry(wpSetNumberIndent, 0, 0, 0);
    Flush();
}

void TWPSelectedTextAttrInterface::DecNumberingLevel() {
    AddEntry(wpStyleAInc, -1, WPAT_NumberLevel, 0);
    AddEntry(wpSetNumberIndent, 0, 0, 0);
    Flush();
}

// The text itself is left in the shared FCurrentWPCSS, and the entry only says that it is to be
// used. Two calls in one bracket would leave two entries but only the second text.
void TWPSelectedTextAttrInterface::SelParSetWPSS(const QString& WPCSS) {
    if (TWPRTFProps* props = RTFProps()) props->FCurrentWPCSS = WPCSS;
    AddEntry(wpParSetWPCSS, 0, 0, 0);
    Flush();
}

// Discards queued changes without applying them; the document is not touched. FLocked is kept, so
// an open bracket still needs its EndUpdate.
void TWPSelectedTextAttrInterface::Clear() {
    FNeedReadCA = true;
    FApplyMode = false;
    FUpdateCA.Clear();
    AddStyles = DelStyles = 0;
    StyleChanges.clear();
}

void TWPSelectedTextAttrInterface::BeginUpdate() {
    ++FLocked;
    FApplyMode = false;
}

// True only when this call closed the outermost bracket and flushed. An inner or unmatched call,
// or a bracket whose list Apply already handed over, gives false.
bool TWPSelectedTextAttrInterface::EndUpdate() {
    if (FLocked <= 0) return false;
    if (--FLocked > 0) return false;
    if (FApplyMode) {
        // Apply already handed the list over.
        FApplyMode = false;
        StyleChanges.clear();
        return false;
    }
    Flush();
    return true;
}

// FApplyMode lets Flush pass an open bracket and keep the list. It stays set until BeginUpdate,
// Clear or the outermost EndUpdate resets it.
void TWPSelectedTextAttrInterface::Apply() {
    FApplyMode = true;
    Flush();
}

// ---------------------------------------------------------------------
// The text found last

bool TWPFoundTextAttrInterface::FoundRange(TParagraph*& sp, int32_t& ss, TParagraph*& ep,
                                           int32_t& ee) const {
    // A match lies within one paragraph, so start and end paragraph are the same. The end is cut
    // to the paragraph's length: start 8 and length 5 in 10 characters give 10, not 13.
    TWPTextFinder* finder = FAssignedCursor ? FAssignedCursor->Finder() : nullptr;
    if (!finder || !finder->Found() || !finder->FoundParagraph()) return false;
    sp = ep = finder->FoundParagraph();
    ss = finder->FoundPosInPar();
    ee = std::min(ss + finder->FoundLength(), sp->CharCount);
    return true;
}

// Walks only the character runs of the match. No paragraph is merged, so sty stays empty and
// paragraph codes and tab stops have no value here. Without a match it returns false and leaves
// FNeedReadCA as it was.
bool TWPFoundTextAttrInterface::ReadAttributes(bool Force) {
    if (!Force && !FNeedReadCA) return true;
    StartRead();
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t ss = 0, ee = 0;
    if (!RTFProps() || !FoundRange(sp, ss, ep, ee)) return false;
    FAssignedCursor->CallForSelectedText(
        this, TWPCallForSelectedTextOptions{wpReportUniqueCharAttr}, {},
        [&](void*, uint32_t& word, TParagraph* p, int32_t, bool&) { ReadRun(p, word); }, {}, {}, sp,
        ep, ss, ee);
    FNeedReadCA = false;
    return true;
}

// Passes the found range explicitly, so the selection does not decide what changes. Without a
// match nothing is applied.
void TWPFoundTextAttrInterface::ApplyChangeList() {
    TParagraph *sp = nullptr, *ep = nullptr;
    int32_t ss = 0, ee = 0;
    if (StyleChanges.empty() || !FoundRange(sp, ss, ep, ee)) return;
    FAssignedCursor->ApplyChangesRec(true, true, wpRecordForUndo, StyleChanges, -1, sp, ep, ss, ee);
}

// ---------------------------------------------------------------------
// The attributes for new text

uint32_t TWPCurrentWritingmodeAttrInterface::CharAttr() {
    // Bypasses ca and asks the document's default attributes directly; 0 stands for no document or
    // no default attributes.
    TWPRTFDataCollectionBase* doc = DocOf(FAssignedCursor);
    return doc && doc->DefaultAttr() ? doc->DefaultAttr()->CharAttr() : 0;
}

// Writes straight to the default attributes, without the change list, a bracket or undo, so the
// read values have to be marked stale here instead of in Flush.
void TWPCurrentWritingmodeAttrInterface::SetCharAttr(uint32_t value) {
    TWPRTFDataCollectionBase* doc = DocOf(FAssignedCursor);
    if (!doc || !doc->DefaultAttr()) return;
    doc->DefaultAttr()->SetCharAttr(value);
    FNeedReadCA = true;
}

// Character values come from the document's default attributes, paragraph values from the caret's
// paragraph. ReadRun is not used, so ca receives nothing that the paragraph inherits.
bool TWPCurrentWritingmodeAttrInterface::ReadAttributes(bool Force) {
    if (!Force && !FNeedReadCA) return true;
    StartRead();
    TWPRTFDataCollectionBase* doc = DocOf(FAssignedCursor);
    TWPRTFProps* props = RTFProps();
    if (!doc || !props || !props->Attributes() || !doc->DefaultAttr()) return false;
    doc->DefaultAttr()->ReadAttributes(Force);
    props->Attributes()->GetCharAttr(doc->DefaultAttr()->CharAttr(), ca);
    TParagraph* p = FAssignedCursor->active_paragraph;
    if (!p) return false;
    FAddAllDiffTabs = false;
    MergeParagraph(p);
    sty->TabStopSort();
    FNeedReadCA = false;
    return true;
}

// Goes further than the inherited Clear: the document's default attributes are cleared too, which
// affects the text typed next.
void TWPCurrentWritingmodeAttrInterface::Clear() {
    TWPSelectedTextAttrInterface::Clear();
    if (TWPRTFDataCollectionBase* doc = DocOf(FAssignedCursor); doc && doc->DefaultAttr())
        doc->DefaultAttr()->Clear();
}

void TWPCurrentWritingmodeAttrInterface::ToggleCharstyle(int32_t WPSTY_code) {
    if (TWPRTFDataCollectionBase* doc = DocOf(FAssignedCursor); doc && doc->DefaultAttr())
        doc->DefaultAttr()->ToggleCharstyle(WPSTY_code);
    FNeedReadCA = true;
}

// Continues at the base style of the caret's paragraph, where the inherited version would first
// look at the base style of sty and then ask the paragraph itself.
bool TWPCurrentWritingmodeAttrInterface::AGetInherited(uint8_t WPAT_Code, int32_t& Value) {
    if (AGet(WPAT_Code, Value)) return true;
    TParagraph* p = FAssignedCursor ? FAssignedCursor->active_paragraph : nullptr;
    TWPTextStyle* base = p ? p->ABaseStyle() : nullptr;
    return base && base->AGetInherited(WPAT_Code, Value);
}

// Splits the list: paragraph entries change the caret's paragraph, character entries the
// document's default attributes. With wpAttrChangeOperateOnParAttr, character entries go to the
// paragraph as well.
void TWPCurrentWritingmodeAttrInterface::ApplyChangeList() {
    if (StyleChanges.empty() || !FAssignedCursor) return;
    TWPRTFDataCollectionBase* doc = DocOf(FAssignedCursor);
    TWPRTFEngineBasis* engine = FAssignedCursor->RTFEngine();
    const bool onPar = engine && engine->EditOptionsEx2().contains(wpAttrChangeOperateOnParAttr);
    std::vector<TWPTextStyleApplyRec> parEntries, charEntries;
    for (const TWPTextStyleApplyRec& e : StyleChanges) {
        // Relies on the enumerators from wpCharAClear to wpCharAIncrement being contiguous; an
        // operation inserted between them would count as a character operation.
        const bool isChar =
            (e.Op >= wpCharAClear && e.Op <= wpCharAIncrement) || e.Op == wpClearCharAttrOverride;
        // Clearing character attributes concerns both targets, so this entry is put in both lists.
        if (e.Op == wpClearCharAttr) {
            parEntries.push_back(e);
            charEntries.push_back(e);
        } else if (isChar && !onPar) {
            charEntries.push_back(e);
        } else {
            parEntries.push_back(e);
        }
    }
    if (TParagraph* p = FAssignedCursor->active_paragraph; p && !parEntries.empty()) {
        // Flush tests this flag after ApplyChangeList returns, so a paragraph change sends the
        // reformat and repaint messages even if they had been switched off.
        FReformatNotRequired = false;
        const bool undo = engine && engine->EditOptions().contains(wpActivateUndo) && doc;
        if (undo) {
            doc->StartUndolevel();
            // The paragraph must be saved before ApplyChanges alters it, or undo would restore the
            // changed state. The undo level opened here is closed below under the same condition.
            doc->UndoBufferSaveTo(p, wpuUpdateAttr, wputChangeAttributes);
        }
        if (onPar) {
            p->ClearCharAttributes(false);
            p->ApplyChanges(parEntries, int(parEntries.size()) - 1, true, int(parEntries.size()));
        } else {
            p->ApplyChanges(parEntries, int(parEntries.size()) - 1, false, int(parEntries.size()));
        }
        p->prop.insert(paprMustInit);
        if (undo) doc->EndUndolevel();
    }
    TWPOwnedCharAttrInterface* def = doc ? doc->DefaultAttr() : nullptr;
    if (!def || charEntries.empty()) return;
    def->BeginUpdate();
    for (const TWPTextStyleApplyRec& e : charEntries) {
        // A clear takes effect at its place in the list: entries before it are wiped from the
        // default attributes, entries after it build on the cleared state.
        if (e.Op == wpCharAClear || e.Op == wpClearCharAttr) {
            def->Clear();
            continue;
        }
        const int c = e.CValue;
        if (e.Op == wpCharAMask) {
            if (e.AValue <= 65535) def->SetCharStyles(e.AValue, e.CValue);
            continue;
        }
        // Skips entries without a character code and values too large for the 16 bits of a
        // character attribute; 65535 is the largest accepted.
        if (c < 1 || c > WPCharAttrCodeCount || e.AValue > 65535) continue;
        int32_t cur = 0;
        const bool has = def->GetIntValue(c, cur);
        switch (e.Op) {
        case wpCharASet:
            def->SetIntValue(c, e.AValue);
            break;
        case wpCharADel:
            def->DelIntValue(c);
            break;
        case wpCharAAdd:
        case wpCharASub: {
            // Works on the current bits, or on 0 if the code is unset. With 5 present and BValue
            // 4, adding leaves 5 and subtracting leaves 1.
            const int32_t v = e.Op == wpCharAAdd ? int32_t(uint32_t(has ? cur : 0) | e.BValue)
                                                 : int32_t(uint32_t(has ? cur : 0) & ~e.BValue);
            def->SetIntValue(c, v);
            // The mask gains the bits for removal as well as for addition. A removed style is thus
            // recorded as explicitly off, not as unspecified, the distinction ReadRun makes when
            // it merges the paragraph's styles.
            if (c == WPCharAttrStyleOnCode) {
                int32_t m = 0;
                def->GetIntValue(WPCharAttrStyleMaskCode, m);
                def->SetIntValue(WPCharAttrStyleMaskCode, int32_t(uint32_t(m) | e.BValue));
            }
            break;
        }
        case wpCharAIncrement: {
            int32_t base = 0;
            // An unset code starts from the document's ANSITextAttr value, so that the offset
            // changes a real value instead of counting up from 0.
            if (!has && doc->ANSITextAttr()) doc->ANSITextAttr()->GetIntValue(c, base);
            if (has) base = cur;
            int32_t ansiSize = 0;
            if (base == 0 && c == 3 && doc->ANSITextAttrFontSize(ansiSize))
                base = WPDefaultFontSizeHundredths;
            // The minimum is applied before the upper limit. From 1000 with offset -200 and
            // minimum 900 the result is 900; from 65000 with offset 1000 it is 65535.
            const int32_t v = std::min(std::max(base + e.AValue, int32_t(e.BValue)), 65535);
            def->SetIntValue(c, v);
            break;
        }
        default:
            break;
        }
    }
    def->EndUpdate();
}

} // namespace verbora
