#include "engine/document/cursor_attr_interfaces.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/model/attr_cache.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <algorithm>
#include <functional>

namespace verbora {

namespace {
TWPRTFProps* PropsOf(const TWPRTFDataCursor* c) {
    return c && c->RTFDataCollection() ? c->RTFDataCollection()->RTFProps() : nullptr;
}

// The record of the character at pos, or the stored record of an empty
// paragraph.
TWPCharAttr RecordAt(TWPRTFProps* props, const TParagraph* p, int32_t pos) {
    TWPCharAttr rec;
    if (!props || !props->Attributes() || !p) return rec;
    uint32_t word = 0;
    if (p->CharCount > 0) {
        pos = std::clamp(pos, 0, p->CharCount - 1);
        if (size_t(pos) < p->CharAttr.size()) word = p->CharAttr[size_t(pos)];
    } else {
        word = p->LoadedCharAttr();
    }
    props->Attributes()->GetCharAttr(word, rec);
    return rec;
}

void WriteAt(TWPRTFProps* props, TParagraph* p, int32_t pos, const TWPCharAttr& rec) {
    if (!props || !props->Attributes() || !p) return;
    if (p->CharCount > 0) {
        if (!p->NeedAttr()) return;
        pos = std::clamp(pos, 0, p->CharCount - 1);
        if (size_t(pos) < p->CharAttr.size())
            props->Attributes()->SetCharAttr(p->CharAttr[size_t(pos)], rec);
    } else {
        p->SetLoadedCharAttr(uint32_t(props->Attributes()->GetIndex(rec)));
    }
    p->prop.insert(paprMustInit);
    p->prop.insert(paprMustReformat);
}

bool ValueOf(const TWPCharAttr& rec, int Index, int32_t& Value) {
    Value = 0;
    if (!rec.HasCode(Index)) return false;
    Value = rec.Value(Index);
    return true;
}

// Calls f for every run of selected characters: (paragraph, from, to);
// an empty range stands for the paragraph's stored record.
void ForEachSelected(const TWPRTFDataCursor* c,
                     const std::function<void(TParagraph*, int32_t, int32_t)>& f) {
    int32_t ss = 0, ee = 0;
    TParagraph* sp = c->GetBlockStart(ss);
    TParagraph* ep = c->GetBlockEnd(ee);
    if (!sp || !ep) return;
    for (TParagraph* p = sp; p; p = p->Next()) {
        if (c->parblock_count > 0) {
            if (p->prop.contains(paprIsSelected)) f(p, 0, p->CharCount);
        } else if (p->ParagraphType() != wpIsTable && p->ParagraphType() != wpIsTableRow) {
            const int32_t from = p == sp ? std::clamp(ss, 0, p->CharCount) : 0;
            const int32_t to = p == ep ? std::clamp(ee, 0, p->CharCount) : p->CharCount;
            if (from < to || (p->CharCount == 0 && p != ep)) f(p, from, std::max(from, to));
        }
        if (p == ep) break;
    }
}
} // namespace

// ---------------------------------------------------------------------
// The selected text

TWPRTFProps* TWPSelectedTextAttrInterface::RTFProps() const {
    return PropsOf(FAssignedCursor);
}

bool TWPSelectedTextAttrInterface::ReadAttributes(bool Force) {
    if (!FNeedReadCA && !Force) return true;
    ca.Clear();
    TWPRTFProps* props = RTFProps();
    if (!FAssignedCursor || !props || !props->Attributes()) return false;
    bool first = true;
    if (FAssignedCursor->IsSelected(true)) {
        ForEachSelected(FAssignedCursor, [&](TParagraph* p, int32_t from, int32_t to) {
            const int32_t last = std::max(from + 1, to); // an empty run reads once
            for (int32_t i = from; i < last; ++i) {
                const TWPCharAttr rec = RecordAt(props, p, i);
                if (first)
                    ca = rec;
                else
                    props->Attributes()->RemoveDifferentProps(ca, rec);
                first = false;
            }
        });
    }
    if (first && FAssignedCursor->active_paragraph)
        ca = RecordAt(props, FAssignedCursor->active_paragraph, FAssignedCursor->active_posinpar);
    FNeedReadCA = false;
    return true;
}

bool TWPSelectedTextAttrInterface::GetIntValue(int Index, int32_t& Value) {
    ReadAttributes(false);
    return ValueOf(ca, Index, Value);
}

void TWPSelectedTextAttrInterface::AddChange(const Change& c) {
    StyleChanges.push_back(c);
    if (FLocked == 0) {
        ApplyChangeList();
        StyleChanges.clear();
        FNeedReadCA = true;
    }
}

void TWPSelectedTextAttrInterface::SetIntValue(int Index, int32_t Value) {
    if (Index < 1 || Index > WPCharAttrCodeCount) return;
    AddChange({false, Index, Value, 0});
}

void TWPSelectedTextAttrInterface::SetCharStyles(int32_t WPSTY_mask, int32_t WPSTY_on) {
    AddChange({true, 0, WPSTY_mask, WPSTY_on});
}

void TWPSelectedTextAttrInterface::Clear() {
    StyleChanges.clear();
    ca.Clear();
    FNeedReadCA = true;
}

void TWPSelectedTextAttrInterface::BeginUpdate() {
    ++FLocked;
}

bool TWPSelectedTextAttrInterface::EndUpdate() {
    if (FLocked <= 0) return false;
    if (--FLocked > 0) return false;
    if (StyleChanges.empty()) return false;
    ApplyChangeList();
    StyleChanges.clear();
    FNeedReadCA = true;
    return true;
}

void TWPSelectedTextAttrInterface::ApplyChangeList() {
    TWPRTFProps* props = RTFProps();
    if (!FAssignedCursor || !props || StyleChanges.empty()) return;
    auto change = [&](TWPCharAttr& rec) {
        for (const Change& c : StyleChanges) {
            if (c.styles)
                ApplyStyles(rec, c.a, c.b);
            else
                ApplyValue(rec, c.code, c.a);
        }
    };
    auto changeRun = [&](TParagraph* p, int32_t from, int32_t to) {
        if (p->BlockLink() && p->BlockLink()->UndoActive() && p->BlockLink()->DocumentLink())
            p->BlockLink()->DocumentLink()->UndoBufferSaveTo(p, wpuReplaceParText,
                                                             wputChangeAttributes);
        const int32_t last = p->CharCount == 0 ? from + 1 : to;
        for (int32_t i = from; i < last; ++i) {
            TWPCharAttr rec = RecordAt(props, p, i);
            change(rec);
            WriteAt(props, p, i, rec);
        }
        p->NotifyChanged();
    };
    if (FAssignedCursor->IsSelected(true)) {
        ForEachSelected(FAssignedCursor, changeRun);
    } else if (TParagraph* p = FAssignedCursor->active_paragraph) {
        // Without a selection the character at the caret changes.
        const int32_t pos =
            std::clamp(FAssignedCursor->active_posinpar, 0, std::max(p->CharCount - 1, 0));
        changeRun(p, pos, pos + 1);
    }
    if (TWPRTFDataCollectionBase* doc = FAssignedCursor->RTFDataCollection())
        doc->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
}

// ---------------------------------------------------------------------
// The attributes for new text

uint32_t TWPCurrentWritingmodeAttrInterface::CharAttr() {
    TWPRTFDataCollectionBase* doc =
        FAssignedCursor ? FAssignedCursor->RTFDataCollection() : nullptr;
    return doc && doc->DefaultAttr() ? doc->DefaultAttr()->CharAttr() : 0;
}

void TWPCurrentWritingmodeAttrInterface::SetCharAttr(uint32_t value) {
    TWPRTFDataCollectionBase* doc =
        FAssignedCursor ? FAssignedCursor->RTFDataCollection() : nullptr;
    if (!doc || !doc->DefaultAttr()) return;
    doc->DefaultAttr()->SetCharAttr(value);
    FNeedReadCA = true;
}

bool TWPCurrentWritingmodeAttrInterface::ReadAttributes(bool Force) {
    if (!FNeedReadCA && !Force) return true;
    ca.Clear();
    TWPRTFProps* props = RTFProps();
    if (!props || !props->Attributes()) return false;
    props->Attributes()->GetCharAttr(CharAttr(), ca);
    FNeedReadCA = false;
    return true;
}

void TWPCurrentWritingmodeAttrInterface::Clear() {
    TWPSelectedTextAttrInterface::Clear();
    SetCharAttr(0);
}

void TWPCurrentWritingmodeAttrInterface::ApplyChangeList() {
    TWPRTFProps* props = RTFProps();
    if (!props || !props->Attributes()) return;
    TWPCharAttr rec;
    props->Attributes()->GetCharAttr(CharAttr(), rec);
    for (const Change& c : StyleChanges) {
        if (c.styles)
            ApplyStyles(rec, c.a, c.b);
        else
            ApplyValue(rec, c.code, c.a);
    }
    SetCharAttr(uint32_t(props->Attributes()->GetIndex(rec)));
}

} // namespace verbora
