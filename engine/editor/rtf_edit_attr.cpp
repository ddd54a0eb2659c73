// The editor's thin attribute interface: attribute codes and tab stops of
// the selection or of the text about to be typed, the old-style default
// attribute record with its save stack, and the style name at the cursor.
#include "engine/editor/rtf_edit.h"

#include "engine/document/attr_emulator.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "platform/wp_exception.h"

#include <stdexcept>

namespace verbora {

namespace {
// Any style kind may be found or made under a typed name.
constexpr uint32_t kAnyStyleUse = 0xFFFFFFFFu;
// Codes travel as one byte. AHasStyleDef() takes a wider integer and checks it against this limit
// before narrowing it.
constexpr int32_t kHighestCode = 255;
} // namespace

// Null while there is no engine; the methods below test for it and then do nothing or return an
// empty result.
TWPRTFDataCursor* TWPCustomRtfEdit::TextCursor() {
    return FMemo ? FMemo->Cursor() : nullptr;
}

bool TWPCustomRtfEdit::IsSelected() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur && cur->IsSelected(true);
}

TWPTAttrEmulator* TWPCustomRtfEdit::CPAttr() {
    TWPRTFDataCursor* cur = TextCursor();
    // The emulator is tied to one cursor and is made anew when the engine's cursor is a different
    // one. A pointer returned earlier is dangling after that, so fetch it again for each use and
    // do not store it.
    if (!FCPAttr || FCPAttrCursor != cur) {
        FCPAttr = std::make_unique<TWPTAttrEmulator>(cur);
        FCPAttrCursor = cur;
    }
    return FCPAttr.get();
}

TWPCursorCharAttrInterface* TWPCustomRtfEdit::CurrentCharAttr() {
    TWPRTFDataCursor* cur = TextCursor();
    return cur ? cur->CurrentCharAttr() : nullptr;
}

// The one place that decides where attribute changes go: to the selected text, or without a
// selection to the attributes of the text typed next.
TWPSelectedTextAttrInterface* TWPCustomRtfEdit::AttrTarget() {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return nullptr;
    if (IsSelected()) return cur->SelectedTextAttr();
    return cur->WritingTextAttr();
}

bool TWPCustomRtfEdit::AGet(uint8_t WPAT_Code, int32_t& Value) {
    Value = 0;
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur) return false;
    // Without a selection this answer is final. The fallback to the paragraph below serves
    // selected text only.
    if (!IsSelected()) return cur->WritingTextAttr()->AGet(WPAT_Code, Value);
    if (cur->SelectedTextAttr()->AGet(WPAT_Code, Value)) return true;
    // The characters differ: the paragraph's own (or inherited) value.
    TParagraph* par = cur->active_paragraph;
    return par && par->AGetInherited(WPAT_Code, Value);
}

void TWPCustomRtfEdit::ASet(uint8_t WPAT_Code, int32_t Value) {
    // Here and in the setters that follow, SaveChanging() comes before the attributes change, and
    // the target is looked up after it. Without a cursor the call then ends quietly.
    SaveChanging();
    if (TWPSelectedTextAttrInterface* t = AttrTarget()) t->ASet(WPAT_Code, Value);
}

void TWPCustomRtfEdit::ADel(uint8_t WPAT_Code) {
    SaveChanging();
    if (TWPSelectedTextAttrInterface* t = AttrTarget()) t->ADel(WPAT_Code);
}

void TWPCustomRtfEdit::ASetAdd(uint8_t WPAT_Code, uint32_t Value) {
    SaveChanging();
    if (TWPSelectedTextAttrInterface* t = AttrTarget()) t->ASetAdd(WPAT_Code, Value);
}

void TWPCustomRtfEdit::ASetDel(uint8_t WPAT_Code, uint32_t Value) {
    SaveChanging();
    if (TWPSelectedTextAttrInterface* t = AttrTarget()) t->ASetDel(WPAT_Code, Value);
}

bool TWPCustomRtfEdit::TabstopAdd(int32_t PosInTwips, TTabKind Kind, TTabFill FillMode,
                                  int32_t FillColor) {
    SaveChanging();
    TWPSelectedTextAttrInterface* t = AttrTarget();
    // False means either that there was no cursor or that the target itself returned false.
    return t && t->TabstopAdd(PosInTwips, Kind, FillMode, FillColor);
}

bool TWPCustomRtfEdit::TabstopDelete(int32_t PosInTwips) {
    SaveChanging();
    TWPSelectedTextAttrInterface* t = AttrTarget();
    return t && t->TabstopDelete(PosInTwips);
}

void TWPCustomRtfEdit::TabstopClear() {
    SaveChanging();
    if (TWPSelectedTextAttrInterface* t = AttrTarget()) t->TabstopClear();
}

bool TWPCustomRtfEdit::AHasStyleDef(int32_t WPAT_Code) {
    if (IsSelected()) return false;
    TWPRTFDataCursor* cur = TextCursor();
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) {
        // CheckHasBody() gets a chance to provide a paragraph, so the cursor is read a second
        // time. Only if there is still none does the call throw.
        CheckHasBody();
        par = cur ? cur->active_paragraph : nullptr;
        if (!par)
            throw kesto::platform::EWPException(QString::fromLatin1(WPMsgActiveParagraphNotSet));
    }
    TWPTextStyle* base = par->ABaseStyle();
    if (!base) return false;
    // The check has to precede the cast: 256 narrowed to uint8_t would become 0 and ask for
    // another attribute. It is reached only when the paragraph has a base style.
    if (WPAT_Code < 0 || WPAT_Code > kHighestCode)
        throw std::out_of_range("AHasStyleDef: attribute code out of range");
    int32_t v = 0;
    if (base->AGetInherited(uint8_t(WPAT_Code), v)) return true;
    // Either kind of line spacing counts as a line height.
    return WPAT_Code == WPAT_LineHeight && base->AGetInherited(WPAT_SpaceBetween, v);
}

// ---------------------------------------------------------------------------
// The default attribute

TWPTAttrEmulator::TAttr TWPCustomRtfEdit::Attr() {
    // The record starts zeroed and a field is filled only if the default attribute defines it, so
    // 0 can also mean "not set".
    TWPTAttrEmulator::TAttr a{};
    TWPOwnedCharAttrInterface* def =
        FMemo && FMemo->HasData() ? FMemo->RTFData()->DefaultAttr() : nullptr;
    if (!def) return a;
    int32_t v = 0;
    if (def->GetFont(v)) a.Font = v;
    if (def->GetFontCharset(v)) a.CharSet = v;
    float size = 0;
    if (def->GetFontSize(size)) a.Size = size;
    WrtStyle styles;
    if (def->GetStyles(styles)) a.Style = uint16_t(styles.bits());
    if (def->GetColorNr(v)) a.Color = v;
    if (def->GetBGColorNr(v)) a.BGColor = v;
    return a;
}

void TWPCustomRtfEdit::SetAttr(const TWPTAttrEmulator::TAttr& value) {
    TWPOwnedCharAttrInterface* def =
        FMemo && FMemo->HasData() ? FMemo->RTFData()->DefaultAttr() : nullptr;
    if (!def) return;
    // The six setters form one update. All fields are written, including those that Attr() left at
    // 0 because nothing was set, so reading and writing back through this record may not restore
    // the same state; PushAttr() and PopAttr() keep the CharAttr() value instead.
    def->BeginUpdate();
    def->SetFont(value.Font);
    def->SetFontCharSet(value.CharSet);
    def->SetFontSize(value.Size);
    def->SetStyles(WrtStyle::fromBits(value.Style));
    def->SetColorNr(value.Color);
    def->SetBGColorNr(value.BGColor);
    def->EndUpdate();
}

void TWPCustomRtfEdit::PushAttr() {
    if (!FMemo || !FMemo->HasData() || !FMemo->RTFData()->DefaultAttr()) return;
    FAttrStack.push_back(FMemo->RTFData()->DefaultAttr()->CharAttr());
}

void TWPCustomRtfEdit::PopAttr() {
    // When the default attribute is missing, the saved entry stays on the stack for a later call.
    // Entries come back last in, first out: after pushing A and then B, the first pop restores B.
    if (FAttrStack.empty() || !FMemo || !FMemo->HasData() || !FMemo->RTFData()->DefaultAttr())
        return;
    FMemo->RTFData()->DefaultAttr()->SetCharAttr(FAttrStack.back());
    FAttrStack.pop_back();
}

// ---------------------------------------------------------------------------
// The style at the cursor

QString TWPCustomRtfEdit::ActiveStyleName() {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || !FMemo->HasData()) return QString();
    int32_t nr = 0;
    if (cur->IsSelected(false)) {
        nr = cur->SelectedTextAttr()->GetStyle();
    } else if (TParagraph* par = cur->active_paragraph) {
        // The paragraph gives its style name directly. The other two branches yield a style
        // number, which is looked up in the style sheet below, where 0 or less means no style.
        return par->ABaseStyleName();
    } else {
        nr = cur->WritingTextAttr()->GetStyle();
    }
    TWPRTFProps* props = FMemo->RTFData()->RTFProps();
    if (nr <= 0 || !props || !props->ParStyles()) return QString();
    TWPRTFStyleElement* style = props->ParStyles()->GetStyle(nr);
    return style ? style->Name() : QString();
}

void TWPCustomRtfEdit::SetActiveStyleName(const QString& Value) {
    TWPRTFDataCursor* cur = TextCursor();
    if (!cur || !FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    // The new undo level is opened before the first change, so it precedes the style that Add()
    // may put into the sheet.
    doc->AlwaysNewUndolevel();
    int32_t nr = 0;
    // An empty name, or a document without a style sheet, leaves nr at 0, the number
    // ActiveStyleName() reads as no style.
    if (!Value.isEmpty() && doc->RTFProps() && doc->RTFProps()->ParStyles())
        if (TWPRTFStyleElement* style = doc->RTFProps()->ParStyles()->Add(Value, kAnyStyleUse))
            nr = style->id();
    const bool clear = EditOptions().contains(wpClearAttrOnStyleChange);
    if (cur->IsSelected(false)) {
        cur->SelectedTextAttr()->SetStyle(nr, clear, clear);
    } else {
        if (Value.isEmpty()) {
            cur->GetCharAttr(tsIgnore);
        } else if (clear) {
            cur->WritingTextAttr()->ClearAttr(true, true);
            if (doc->DefaultAttr()) doc->DefaultAttr()->Clear();
        }
        // The lock comes after the attributes were reread or cleared and before the style is set;
        // keep this order, since GetCharAttr() above must run while the lock is not yet taken
        // here.
        cur->LockGetCharAttr(true);
        cur->WritingTextAttr()->SetStyle(nr, clear, clear);
    }
    // Both notifications follow in either case, with or without a selection.
    DoUpdateParAttr();
    DoChangeCursorPos();
}

} // namespace verbora
