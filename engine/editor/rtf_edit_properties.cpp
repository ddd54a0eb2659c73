// The view, layout, option and attribute-set properties of the editor
// window: each forwards to the paint engine or to the document and posts
// the display work the change needs (1 reformat, 2 page arrangement, 3
// repaint, 19 scroll bars). Also the automatic capitals, which run as the
// engine prepares the cursor's paragraph.
#include "engine/editor/rtf_edit.h"

#include "engine/document/block_contents.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_change_log.h"
#include "engine/model/wp_units.h"

#include <cmath>

namespace verbora {

namespace {

// The insert-point marks of form completion and of ordinary editing.
constexpr char16_t kFormOpening = u'[';
constexpr char16_t kFormClosing = u']';
constexpr char16_t kEditOpening = u'\u00AB';
constexpr char16_t kEditClosing = u'\u00BB';

// Folds both empty cases, no paint engine and an engine without data, into one null result, so
// that callers need to test a single pointer. The options, the insert mode and the special
// attributes below all reach the document this way.
TWPRTFDataCollectionBase* DocumentOf(TWPRTFEnginePaint* memo) {
    return memo && memo->HasData() ? memo->RTFData() : nullptr;
}

// Walks every block of the document and, from its first paragraph on, the globalnext() chain. This
// sets the marks and nothing more: the caller must still ask for the reformat afterwards. `doc`
// must not be null.
void MarkAllForInit(TWPRTFDataCollectionBase* doc) {
    for (int i = 0; i < doc->Count(); ++i)
        for (TParagraph* p = doc->Items(i)->FirstPar(); p; p = p->globalnext())
            p->prop.insert(paprMustInit);
}

} // namespace

// ---------------------------------------------------------------------------
// Document-held options
// ---------------------------------------------------------------------------

TWPFormatOptionsEx3 TWPCustomRtfEdit::FormatOptionsEx3() const {
    TWPRTFDataCollectionBase* doc = DocumentOf(FMemo.get());
    // Uses the same test as the setter, so a value set before loading, or without a document, is
    // read back from the field it was stored in.
    return FIDEValueLoaded && doc ? doc->FormatOptionsEx3() : FIDEFormatOptionsEx3;
}

void TWPCustomRtfEdit::SetFormatOptionsEx3(TWPFormatOptionsEx3 value) {
    // Before Loaded (and without a document) the value stays with the
    // control: it is not among those handed to a new document.
    TWPRTFDataCollectionBase* doc = DocumentOf(FMemo.get());
    if (!FIDEValueLoaded || !doc) {
        FIDEFormatOptionsEx3 = value;
        return;
    }
    // An equal value ends here, since going on would mark every paragraph of the document and
    // request a reformat for nothing.
    if (doc->FormatOptionsEx3() == value) return;
    // The order matters: the document holds the new options and all paragraphs are marked before
    // the reformat is requested, so it finds both in place.
    doc->SetFormatOptionsEx3(value);
    MarkAllForInit(doc);
    DelayedReformat();
}

// ---------------------------------------------------------------------------
// View and layout
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::Resizing() const {
    return FMemo->Resizing();
}

void TWPCustomRtfEdit::SetResizing(int32_t value) {
    if (value == FMemo->Resizing()) return;
    FMemo->SetResizing(value);
    StartUpdate(WPUPD_Reformat, 0);
}

// There is no test for an equal value here, so the page arrangement is requested on every call.
void TWPCustomRtfEdit::SetYOffsetNormal(int32_t value) {
    FYOffsetNormal = value;
    StartUpdate(WPUPD_PageOrder, 0);
}

int32_t TWPCustomRtfEdit::PageColumns() const {
    return FMemo->PageColumns();
}

void TWPCustomRtfEdit::SetPageColumns(int32_t value) {
    FMemo->SetPageColumns(value);
    StartUpdate(WPUPD_PageOrder, 0);
    StartUpdate(WPUPD_Repaint, 0);
}

int32_t TWPCustomRtfEdit::PageMinCount() const {
    return FMemo->PageMinCount;
}

// Reformats at once just when the text has fewer pages than the new minimum. With 3 pages, a
// minimum of 5 reformats, while 2 is merely stored. Zero or a negative value is stored without a
// reformat.
void TWPCustomRtfEdit::SetPageMinCount(int32_t value) {
    if (value == FMemo->PageMinCount) return;
    FMemo->PageMinCount = value;
    if (value > 0 && PageCount() < value) ReformatAll(false, true);
}

int32_t TWPCustomRtfEdit::PageMaxCount() const {
    return FMemo->PageMaxCount;
}

// The counterpart of SetPageMinCount: with 10 pages, a maximum of 4 reformats at once, while 20 is
// merely stored, as is zero or a negative value.
void TWPCustomRtfEdit::SetPageMaxCount(int32_t value) {
    if (value == FMemo->PageMaxCount) return;
    FMemo->PageMaxCount = value;
    if (value > 0 && PageCount() > value) ReformatAll(false, true);
}

bool TWPCustomRtfEdit::SinglePageMode() const {
    return FMemo->SinglePageMode();
}

void TWPCustomRtfEdit::SetSinglePageMode(bool value) {
    FMemo->SetSinglePageMode(value);
}

int32_t TWPCustomRtfEdit::TopOffset() const {
    return FMemo->TopOffset();
}

void TWPCustomRtfEdit::SetTopOffset(int32_t value) {
    if (value == FMemo->TopOffset()) return;
    // Scrolling changes neither lines nor page arrangement, so no update is posted. The buffered
    // image does show the old position, though, and must be given up before the window is painted
    // again.
    FMemo->_DBufferIsValid = false;
    FMemo->SetTopOffset(value);
    Invalidate();
}

int32_t TWPCustomRtfEdit::LeftOffset() const {
    return FMemo->LeftOffset();
}

void TWPCustomRtfEdit::SetLeftOffset(int32_t value) {
    if (value == FMemo->LeftOffset()) return;
    FMemo->_DBufferIsValid = false;
    FMemo->SetLeftOffset(value);
    Invalidate();
}

void TWPCustomRtfEdit::SetPagenumber(int32_t value) {
    // The number is a zero-based index into the paint pages. A negative value becomes 0 here, and
    // a value past the end becomes the last page below: with 3 pages, 7 gives index 2.
    value = std::max(0, value);
    const int32_t count = FMemo->PaintPageCount();
    // Without paint pages there is no position to compute and the offset stays, but the repaint
    // and the scroll bar update below are still requested.
    if (count > 0) {
        const int32_t index = std::min(value, count - 1);
        // The offset is measured from the top of the first page, so index 0 gives 0 wherever that
        // page starts. With page tops at 20 and 1020, index 1 scrolls to 1000. The horizontal
        // offset is left alone.
        FMemo->SetTopOffset(FMemo->_PaintPages[size_t(index)].Top - FMemo->_PaintPages[0].Top);
    }
    FMemo->_DBufferIsValid = false;
    Invalidate();
    StartUpdate(WPUPD_ScrollBarsAfterReformat, 0);
}

TColor TWPCustomRtfEdit::PaperColor() const {
    return FMemo->PaperColor();
}

// Colours of the pages and the desktop: the buffer, the page images and
// their arrangement are made anew.
#define KESTO_PAINT_VALUE_CHANGED                                                                  \
    FMemo->_DBufferIsValid = false;                                                                \
    StartUpdate(WPUPD_PageOrder, 0);                                                               \
    StartUpdate(WPUPD_Repaint, 0)

void TWPCustomRtfEdit::SetPaperColor(TColor value) {
    if (value == FMemo->PaperColor()) return;
    FMemo->SetPaperColor(value);
    KESTO_PAINT_VALUE_CHANGED;
}

// The two desktop colours are fields of this control, unlike the paper colour, which the engine
// holds. The display work after a change is the same for all three.
void TWPCustomRtfEdit::SetColorDesktop(TColor value) {
    if (value == FColorDesktop) return;
    FColorDesktop = value;
    KESTO_PAINT_VALUE_CHANGED;
}

void TWPCustomRtfEdit::SetColorDesktopTo(TColor value) {
    if (value == FColorDesktopTo) return;
    FColorDesktopTo = value;
    KESTO_PAINT_VALUE_CHANGED;
}

bool TWPCustomRtfEdit::DeskGradientHorizontal() const {
    return FMemo->DeskGradientHorizontal();
}

void TWPCustomRtfEdit::SetDeskGradientHorizontal(bool value) {
    if (value == FMemo->DeskGradientHorizontal()) return;
    FMemo->SetDeskGradientHorizontal(value);
    KESTO_PAINT_VALUE_CHANGED;
}
#undef KESTO_PAINT_VALUE_CHANGED

TColor TWPCustomRtfEdit::HighLightColor() const {
    return FMemo->HighLightColor();
}

// Hands the value on without comparing it or posting display work from here; the setters for the
// highlighted text colour and the hidden table borders do the same.
void TWPCustomRtfEdit::SetHighLightColor(TColor value) {
    FMemo->SetHighLightColor(value);
}

TColor TWPCustomRtfEdit::HighLightTextColor() const {
    return FMemo->HighLightTextColor();
}

void TWPCustomRtfEdit::SetHighLightTextColor(TColor value) {
    FMemo->SetHighLightTextColor(value);
}

TWPHideTableBordersMode TWPCustomRtfEdit::HideTableBorders() const {
    return FMemo->HideTableBorders();
}

void TWPCustomRtfEdit::SetHideTableBorders(TWPHideTableBordersMode value) {
    FMemo->SetHideTableBorders(value);
}

bool TWPCustomRtfEdit::ShowPagenumber() const {
    return ViewOptions().contains(wpShowPageNRinGap);
}

// There is no separate field for this: the flag is one member of the view options. The whole set
// is read, changed and written back through SetViewOptions, so the other options keep their
// values.
void TWPCustomRtfEdit::SetShowPagenumber(bool value) {
    TWPViewOptions v = ViewOptions();
    if (value)
        v.insert(wpShowPageNRinGap);
    else
        v.erase(wpShowPageNRinGap);
    SetViewOptions(v);
}

TWPEditBoxModes TWPCustomRtfEdit::EditBoxModes() const {
    return FMemo->FEditBoxModes;
}

// The engine takes the modes even without a document. With one, the document is flagged as needing
// a reformat before the update is posted.
void TWPCustomRtfEdit::SetEditBoxModes(TWPEditBoxModes value) {
    FMemo->FEditBoxModes = value;
    if (TWPRTFDataCollectionBase* doc = DocumentOf(FMemo.get())) {
        doc->NeedReformat(true);
        StartUpdate(WPUPD_Reformat, 0);
    }
}

void TWPCustomRtfEdit::SetCaretDisabled(bool value) {
    TWPEditOptionsEx ex = EditOptionsEx();
    if (value)
        ex.insert(wpDisableCaret);
    else
        ex.erase(wpDisableCaret);
    SetEditOptionsEx(ex);
    // Without the focus no caret update is posted; the option itself is changed in either case.
    if (Focused()) StartUpdate(WPUPD_Caret, 0);
}

// Without a document or a cursor the answer is true, so insert mode counts as the default.
bool TWPCustomRtfEdit::Inserting() const {
    TWPRTFDataCollectionBase* doc = DocumentOf(FMemo.get());
    return !doc || !doc->Cursor() || doc->Cursor()->Inserting();
}

void TWPCustomRtfEdit::SetInserting(bool value) {
    TWPRTFDataCollectionBase* doc = DocumentOf(FMemo.get());
    // Without a document or cursor the value is dropped, not kept for later, and Inserting() goes
    // on answering true.
    if (!doc || !doc->Cursor() || doc->Cursor()->Inserting() == value) return;
    doc->Cursor()->SetInserting(value);
    StartUpdate(WPUPD_Caret, 0);
}

TProtectProp TWPCustomRtfEdit::ProtectedProp() const {
    return FMemo->ProtectedProp();
}

void TWPCustomRtfEdit::SetProtectedProp(TProtectProp value) {
    FMemo->SetProtectedProp(value);
}

TWPViewOptionsEx2 TWPCustomRtfEdit::ViewOptionsEx2() const {
    return FMemo->ViewOptionsEx2();
}

void TWPCustomRtfEdit::SetViewOptionsEx2(TWPViewOptionsEx2 value) {
    if (value == FMemo->ViewOptionsEx2()) return;
    FMemo->SetViewOptionsEx2(value);
    StartUpdate(WPUPD_Repaint, 0);
}

int32_t TWPCustomRtfEdit::CurrentZooming() const {
    // The engine's zoom is a factor, the result a percentage: 0.75 gives 75. Rounding matters
    // because a factor such as 1.15 may be held as 1.1499999, which truncation would turn into
    // 114.
    return int32_t(std::lround(double(FMemo->CurrentZooming()) * 100.0));
}

TWPTextObjectClasses* TWPCustomRtfEdit::WPTextObjectClasses() const {
    return FMemo->WPTextObjectClasses();
}

void TWPCustomRtfEdit::SetWPTextObjectClasses(TWPTextObjectClasses* value) {
    FMemo->SetWPTextObjectClasses(value);
}

// ---------------------------------------------------------------------------
// Form completion and the lines of the active text
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::FormCompletion() const {
    return ProtectedProp().contains(ppAllExceptForEditFields);
}

// The state lives in the protection set, where FormCompletion() reads it back. The signs around
// insert points follow it: square brackets while a form is filled in, guillemets in ordinary
// editing.
void TWPCustomRtfEdit::SetFormCompletion(bool value) {
    TProtectProp p = ProtectedProp();
    if (value)
        p.insert(ppAllExceptForEditFields);
    else
        p.erase(ppAllExceptForEditFields);
    SetProtectedProp(p);
    // Null without a document; the protection is then changed all the same and the signs are left
    // alone. The reformat comes last, after both changes.
    if (TCharacterAttrTags* marks = InsertPointAttr()) {
        marks->SetCodeOpeningText(QString(QChar(value ? kFormOpening : kEditOpening)));
        marks->SetCodeClosingText(QString(QChar(value ? kFormClosing : kEditClosing)));
    }
    ReformatAll(true, true);
}

// Reading can change the display: when no text is active but there is data, the body is made the
// displayed text and the block is looked up again. If that yields no block either, an EWPException
// is thrown, so callers get no null for a missing text.
TWPRtfStrings* TWPCustomRtfEdit::Lines() {
    TWPRTFDataBlock* block = GetActiveText();
    if (!block && FMemo->HasData()) {
        FMemo->SetDisplayedText(FMemo->Body());
        block = GetActiveText();
    }
    if (!block) throw EWPException(QString::fromLatin1(WPMsgUndefinedActiveText));
    return block->Lines();
}

void TWPCustomRtfEdit::SetLines(const QStringList& value) {
    TWPRtfStrings* lines = Lines();
    lines->BeginUpdate();
    // A cleared block keeps one empty paragraph: the first line goes there.
    lines->Clear();
    for (qsizetype i = 0; i < value.size(); ++i) {
        // For the list "a", "b" the first goes into the empty paragraph left by Clear and the
        // second is added. Adding both would leave an empty line on top. An empty list just clears
        // the text.
        if (i == 0 && lines->Count() == 1 && lines->Get(0).isEmpty())
            lines->Put(0, value[i]);
        else
            lines->Add(value[i]);
    }
    lines->EndUpdate();
}

// ---------------------------------------------------------------------------
// Special text attributes: views of the document's sets
// ---------------------------------------------------------------------------

#define KESTO_SPECIAL_ATTR(Type, Name, Kind)                                                       \
    Type* TWPCustomRtfEdit::Name() const {                                                         \
        TWPRTFDataCollectionBase* doc = DocumentOf(FMemo.get());                                   \
        return doc ? dynamic_cast<Type*>(doc->SpecialTextAttr(Kind)) : nullptr;                    \
    }                                                                                              \
    void TWPCustomRtfEdit::Set##Name(const TCharacterAttr* value) {                                \
        if (TWPRTFDataCollectionBase* doc = DocumentOf(FMemo.get()))                               \
            doc->SetSpecialTextAttr(Kind, value);                                                  \
    }
// The type named here is the one the getter casts to: it returns null if the document's set is of
// another class, or if there is no document. SetFormCompletion needs the tag type for the insert
// points, to set their opening and closing texts. The setters do nothing without a document and
// post no display work.
KESTO_SPECIAL_ATTR(TCharacterAttrTags, InsertPointAttr, wpInsertpoints)
KESTO_SPECIAL_ATTR(TCharacterAttrTags, HyperlinkTextAttr, wpHyperlink)
KESTO_SPECIAL_ATTR(TCharacterAttrTags, BookmarkTextAttr, wpBookmarkedText)
KESTO_SPECIAL_ATTR(TCharacterAttrTags, SPANObjectTextAttr, wpSPANStyle)
KESTO_SPECIAL_ATTR(TCharacterAttr, HiddenTextAttr, wpHiddenText)
KESTO_SPECIAL_ATTR(TCharacterAttr, AutomaticTextAttr, wpAutomaticText)
KESTO_SPECIAL_ATTR(TCharacterAttr, ProtectedTextAttr, wpProtectedText)
KESTO_SPECIAL_ATTR(TCharacterAttr, FieldObjectTextAttr, wpFieldTextObjects)
#undef KESTO_SPECIAL_ATTR

// ---------------------------------------------------------------------------
// Handlers the engine keeps
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::SetOnCalcPageNr(TWPCalcPageNrEvent value) {
    // The handler is moved into the engine and no copy stays in the control. Setting it starts no
    // recalculation or repaint here; this holds for the other handlers below too.
    FMemo->OnCalcPageNr = std::move(value);
}

void TWPCustomRtfEdit::SetOnGetAttributeColor(TWPGetAttributeColorEvent value) {
    FMemo->OnGetAttributeColor = std::move(value);
}

void TWPCustomRtfEdit::SetBeforeDestroyPaintPage(TWPBeforeDestroyPaintPageEvent value) {
    FMemo->BeforeDestroyPaintPage = std::move(value);
}

void TWPCustomRtfEdit::SetOnEditFieldCheckInputString(TWPEditFieldCheckInputStringEvent value) {
    FMemo->OnEditFieldCheckInputString = std::move(value);
}

void TWPCustomRtfEdit::SetBeforeInitializePar(TWPInitializeParEvent value) {
    FMemo->FBeforeInitializePar = std::move(value);
}

// ---------------------------------------------------------------------------
// Automatic capitals
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DoBeforeInitializePar(TWPRTFEngineBasis* RTFEngine,
                                             TWPRTFDataBlock* RTFDataBlock, TParagraph* Par) {
    (void)RTFEngine, (void)RTFDataBlock;
    TWPRTFDataCursor* cur = FMemo && FMemo->HasData() ? FMemo->Cursor() : nullptr;
    // Only the paragraph with the cursor is looked at, so initialising the rest of the document
    // leaves its capitals alone.
    if (!Par || !cur || cur->active_paragraph != Par ||
        !EditOptionsEx().contains(wpAutoCaptitalize))
        return;
    // Gives 0 outside the text, so the tests of a neighbouring character below need no bounds
    // checks: a word at the very end of the paragraph is simply not followed by a blank.
    const auto at = [Par](int32_t i) -> char16_t {
        return i >= 0 && i < Par->CharCount ? Par->CharItem[size_t(i)] : char16_t(0);
    };
    // Starts left of the cursor, limited to the text length, and steps back over blanks. In "ok.
    // next " with the cursor at 9, i goes from 8 to 7, the final "t".
    int32_t i = std::min(cur->active_posinpar, Par->CharCount) - 1;
    while (i >= 0 && at(i) == u' ')
        --i;
    // A word has just been finished: its last character is followed by a
    // blank.
    if (i < 0 || Par->IsWordDelimiter(i) || at(i + 1) != u' ') return;
    // Finds the word's first character, w = 4 in "ok. next ".
    int32_t w = i;
    while (w > 0 && !Par->IsWordDelimiter(w - 1))
        --w;
    // Finds the last character before the word that is not a blank, p = 2 in the example, the full
    // stop. For a word at index 0, p is -1.
    int32_t p = w - 1;
    while (p > 0 && at(p) == u' ')
        --p;
    // The word must follow a sentence end and at least one blank. In the example the "k" before
    // the full stop is lower case, so "next" gets its capital. A digit is not lower case either,
    // so "1. next " stays as it is. After "!" or "?" the character before is not examined.
    if (p > 0) {
        const char16_t end = at(p);
        if ((end != u'.' && end != u'!' && end != u'?') || at(p + 1) != u' ') return;
        // "A. next": a full stop after a capital or an initial ends no
        // sentence.
        if (end == u'.' && !QChar(at(p - 1)).isLower()) return;
    }
    // With p at 0 or below no sentence end was found, and the word passes as the start of the text
    // just at index 0 or 1. In "a next " w is 2 and p is 0, so nothing changes.
    if (w > 1 && p <= 0) return;
    const QString first(QChar(at(w)));
    const QString upper = ChangeTextCase(first, true);
    // One character is replaced in place, so a capital form of another length is refused; the text
    // length and the cursor position stay valid. A character that is already a capital, or has
    // none, ends here too, so initialising the paragraph again reports no further change.
    if (upper.size() == 1 && upper != first) {
        Par->CharItem[size_t(w)] = upper.at(0).unicode();
        TParagraph::TextChanged();
        NoteTextChangeOf(Par);
    }
}

} // namespace verbora
