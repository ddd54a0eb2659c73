// Small operations of a paragraph over its prop flags (for a whole subtree),
// convenience setters for common attribute codes, the custom parameters,
// recursive attribute changes, the list of paragraph objects, the indents of
// a bordered paragraph group, the base attributes and span styles at a
// position, and the hook that reformats one paragraph.
#include "engine/model/attr_cache.h"
#include "engine/model/block_link.h"
#include "engine/model/char_attr_stack.h"
#include "engine/model/document_link.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/par_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"

#include <algorithm>
#include <climits>

namespace verbora {

namespace {

// Flag numbers accepted by the flag operations: those the 48 bits of prop
// can hold; higher numbers change nothing.
constexpr int kPropBits = 48;
constexpr int32_t kBorderGroupEnd = 1024;

bool ValidFlag(int Flag) {
    return Flag >= 0 && Flag < kPropBits;
}

template <class F> void ForSubtree(TParagraph* root, F&& f) {
    // Iterative, so a deep tree cannot exhaust the stack.
    std::vector<TParagraph*> stack{root};
    while (!stack.empty()) {
        TParagraph* p = stack.back();
        stack.pop_back();
        f(p);
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
            stack.push_back(c);
    }
}

} // namespace

TWPReformatParagraphHook& ReformatParagraphHook() {
    static TWPReformatParagraphHook hook;
    return hook;
}

// ---------------------------------------------------------------------------
// Flags

bool TParagraph::IncludeProp(int Flag) {
    if (!ValidFlag(Flag)) return false;
    const auto f = TParOneProp(Flag);
    bool changed = false;
    ForSubtree(this, [&](TParagraph* p) {
        if (!p->prop.contains(f)) {
            p->prop.insert(f);
            changed = true;
        }
    });
    return changed;
}

bool TParagraph::ExcludeProp(int Flag) {
    if (!ValidFlag(Flag)) return false;
    const auto f = TParOneProp(Flag);
    bool had = false;
    ForSubtree(this, [&](TParagraph* p) {
        if (p->prop.contains(f)) {
            p->prop.erase(f);
            had = true;
        }
    });
    return had;
}

void TParagraph::IncludeProps(TParProp Flags) {
    ForSubtree(this, [&](TParagraph* p) { p->prop |= Flags; });
}

void TParagraph::ExcludeProps(TParProp Flags) {
    ForSubtree(this, [&](TParagraph* p) { p->prop -= Flags; });
}

bool TParagraph::HasProp(int Flag) const {
    if (!ValidFlag(Flag)) return false;
    const auto f = TParOneProp(Flag);
    if (prop.contains(f)) return true;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        if (c->prop.contains(f)) return true;
    return false;
}

void TParagraph::ClearProps() {
    const bool had = !FParAttrVal.empty();
    AClear();
    if (had) prop.insert(paprMustInit);
}

// ---------------------------------------------------------------------------
// Attributes

TParagraph* TParagraph::SetProperty(uint8_t code, int32_t value) {
    ASet(code, value);
    return this;
}

TParagraph* TParagraph::SetStringProperty(uint8_t code, const QString& value) {
    ASetStringProp(code, value);
    return this;
}

TParagraph* TParagraph::SetColorProperty(uint8_t code, TColor value) {
    ASetColor(code, value);
    return this;
}

TParagraph* TParagraph::IsParProtected(bool value) {
    ASet(WPAT_ParProtected, value ? 1 : 0);
    return this;
}

void TParagraph::SetCustomParameters(const kesto::platform::StringList* list) {
    if (!list) {
        if (RareOrNull()) RareOrNull()->CustomParameters.reset();
        return;
    }
    if (RareOrNull() && list == RareOrNull()->CustomParameters.get()) return;
    CustomParameters()->Assign(*list);
}

void TParagraph::ASetRecursive(uint8_t code, int32_t value) {
    ForSubtree(this, [&](TParagraph* p) { p->ASet(code, value); });
}

void TParagraph::ADelRecursive(uint8_t code) {
    ForSubtree(this, [&](TParagraph* p) { p->ADel(code); });
}

void TParagraph::ASetCharStyleRecursive(bool Flag, uint16_t WPSTY_Value) {
    // The bits are always switched on: callers rely on it, whatever the flag.
    (void)Flag;
    ForSubtree(this, [&](TParagraph* p) { p->ASetCharStyle(tsTRUE, WPSTY_Value); });
}

// ---------------------------------------------------------------------------
// Paragraph objects

void TParagraph::ParagraphObjAdd(TCustomParagraphObj* obj) {
    if (!obj) return;
    // An object belongs to one chain: take it out of the one it is in.
    if (obj->FParentPar) obj->FParentPar->ParagraphObjDel(obj);
    obj->FParentPar = this;
    obj->FNext = Rare().CustomParagraphObjects;
    RareOrNull()->CustomParagraphObjects = obj;
}

void TParagraph::ParagraphObjDel(TCustomParagraphObj* obj) {
    if (!obj || !RareOrNull()) return;
    for (TCustomParagraphObj** link = &RareOrNull()->CustomParagraphObjects; *link;
         link = &(*link)->FNext)
        if (*link == obj) {
            *link = obj->FNext;
            obj->FNext = nullptr;
            obj->FParentPar = nullptr;
            return;
        }
}

void TParagraph::ParagraphObjClear() {
    while (TCustomParagraphObj* obj = ParagraphObjects()) {
        RareOrNull()->CustomParagraphObjects = obj->FNext;
        obj->FParentPar = nullptr; // already out of the chain
        delete obj;
    }
}

int32_t TParagraph::ParagraphObjCount() const {
    int32_t n = 0;
    for (TCustomParagraphObj* o = ParagraphObjects(); o; o = o->FNext)
        ++n;
    return n;
}

TCustomParagraphObj* TParagraph::ParagraphObjGet(int32_t Index) const {
    if (Index < 0) return nullptr;
    TCustomParagraphObj* o = ParagraphObjects();
    while (o && Index-- > 0)
        o = o->FNext;
    return o;
}

TCustomParagraphObj* TParagraph::ParagraphObjFind(int32_t Typ) const {
    for (TCustomParagraphObj* o = ParagraphObjects(); o; o = o->FNext)
        if (o->FParagraphObjTyp == Typ) return o;
    return nullptr;
}

// ---------------------------------------------------------------------------
// In-place editors

void TWPBlockLink::CreateInplaceEditor(TParagraph* cell, const QString& className) {
    if (cell) cell->CreateInplaceEditor(className);
}

TVerboraInplaceEditorAbstractBase* TParagraph::InplaceEditor() const {
    TCustomParagraphObj* obj = ParagraphObjFind(WPPAROBJ_INPLACEDITOR);
    if (!obj) return nullptr;
    auto* editor = dynamic_cast<TVerboraInplaceEditorAbstractBase*>(obj);
    if (!editor) throw EWPException(WPMsgParagraphObjWrongTyp);
    return editor;
}

TVerboraInplaceEditorAbstractBase* TParagraph::CreateInplaceEditor(const QString& InplaceClass) {
    // A wrong object in the editor slot is reported before anything changes.
    TVerboraInplaceEditorAbstractBase* existing = InplaceEditor();
    int32_t oldFlags = 0;
    const bool hadFlags = AGet(WPAT_ParFlags, oldFlags);
    ASetAdd(WPAT_ParFlags, kParFlagInplaceEditor);
    QString className = InplaceClass;
    if (className.isEmpty()) AGetStringProp(WPAT_ParInplace, className);

    if (existing) {
        if (existing->InplaceClass() == className) return existing;
        ParagraphObjDel(existing);
        delete existing;
    }

    const TVerboraInplaceEditorAbstractBaseClass* editorClass =
        FBlock ? FBlock->FindParEditor(className) : nullptr;
    std::unique_ptr<TVerboraInplaceEditorAbstractBase> editor;
    if (editorClass && editorClass->Create) editor = editorClass->Create(WPPAROBJ_INPLACEDITOR);
    if (!editor) {
        // The flag goes again; a paragraph that had no flags is left as it
        // was, not with an empty flag word.
        if (hadFlags)
            ASet(WPAT_ParFlags, oldFlags & ~kParFlagInplaceEditor);
        else
            ADel(WPAT_ParFlags);
        return nullptr;
    }
    editor->name = Name();
    editor->InitializeFromPar(this);
    TVerboraInplaceEditorAbstractBase* result = editor.release();
    ParagraphObjAdd(result);
    ASetStringProp(WPAT_ParInplace, className);
    return result;
}

void TParagraph::HideInplaceEditors(bool HideEditors) {
    SetInplaceEditorIProp(WPINPL_HIDDEN, HideEditors ? 1 : 0, true);
}

void TParagraph::SetInplaceEditorIProp(int32_t WPINPL_ID, uint32_t Value, bool Recursive) {
    auto set = [&](TParagraph* p) {
        // An object of the editor type that is no editor is passed over here.
        if (auto* editor = dynamic_cast<TVerboraInplaceEditorAbstractBase*>(
                p->ParagraphObjFind(WPPAROBJ_INPLACEDITOR)))
            editor->SetGUIProp(WPINPL_ID, Value);
    };
    if (Recursive)
        ForSubtree(this, set);
    else
        set(this);
}

// ---------------------------------------------------------------------------
// Indents of a bordered group

bool TParagraph::CalcBorderLeftRightIndent(int32_t& leftind, int32_t& rightind) {
    leftind = 0;
    rightind = 0;
    const int32_t flags = AGetDef(WPAT_BorderFlags, 0);
    if (FParagraphType != wpIsSTDPar || Cell() || ParentTable() || flags == 0) return false;
    int32_t left = INT_MAX, right = INT_MAX;
    // The indents the text is laid at: the paragraph's own or its style's
    // (a class of a web page gives the margin, the paragraph its lines).
    auto fold = [&](TParagraph* p) {
        right = std::min(right, p->AGetDefInherited(WPAT_IndentRight, 0));
        const int32_t il = p->AGetDefInherited(WPAT_IndentLeft, 0);
        const int32_t fi = p->AGetDefInherited(WPAT_IndentFirst, 0);
        const int32_t value = il > 0 ? il + std::min(fi, 0) : 0;
        left = std::min(left, value);
    };
    fold(this);
    auto done = [&] {
        leftind = left;
        rightind = right;
        return true;
    };
    if (left <= 0 && right <= 0) return done();
    if ((flags & kBorderGroupEnd) == 0) {
        for (TParagraph* p = FNextPar; p && (left > 0 || right > 0); p = p->FNextPar) {
            if (p->FParagraphType != wpIsSTDPar) break;
            const int32_t f = p->AGetDef(WPAT_BorderFlags, 0);
            if (f & kBorderGroupEnd) {
                fold(p);
                break;
            }
            if (f != flags) break;
            fold(p);
        }
    }
    const int32_t plain = flags & ~kBorderGroupEnd;
    for (TParagraph* p = FPrevPar; p && (left > 0 || right > 0); p = p->FPrevPar) {
        if (p->FParagraphType != wpIsSTDPar) break;
        if (p->AGetDef(WPAT_BorderFlags, 0) != plain) break;
        fold(p);
    }
    return done();
}

// ---------------------------------------------------------------------------
// Base attributes and spans

void TParagraph::AGetBaseAndSpan(TWPCharAttrStack& stack, int32_t posinpar) {
    stack.Clear();
    TWPDocumentLink* doc = OwnerDocument();
    if (doc) doc->PlainTextCharAttr(stack.ca);
    if (FStyle > 0) {
        TWPCharAttr styleAttr;
        if (AGetStyleCharAttr(styleAttr, true, true) && FRTFProps && FRTFProps->Attributes()) {
            TWPCharAttr merged;
            FRTFProps->Attributes()->MergeCharAttr(stack.ca, styleAttr, merged);
            stack.ca = merged;
            stack.SetUsed(true);
        }
    }
    if ((doc && doc->HasFormatOption(TWPDocFormatOption::DontUseSPANStyles)) ||
        prop.contains(paprIgnoreSPANStyles) || !HasObjects())
        return;
    const int32_t indexes = int32_t(CharObjectIndex().size());
    const int32_t end = std::min({posinpar, indexes, CharCount});
    bool taken = false;
    for (int32_t i = 0; i < end; ++i) {
        if (CharItem[size_t(i)] > WPObjCharClosing) continue;
        if (TWPTextObj* obj = GetObjectRef(i)) taken |= stack.Handle(obj);
    }
    // Nothing here opens a span: later calls need not walk the objects.
    if (!taken && end >= std::min(indexes, CharCount)) prop.insert(paprIgnoreSPANStyles);
}

// ---------------------------------------------------------------------------
// Reformat hook

int32_t TParagraph::Reformat(bool Always, int32_t maxw, int32_t Options) {
    const TWPReformatParagraphHook& hook = ReformatParagraphHook();
    if (!hook || Hidden()) return -1;
    return hook(this, Always, maxw, Options);
}

} // namespace verbora
