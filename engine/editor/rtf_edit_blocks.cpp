// The editor's document blocks and style requests: clearing, the header
// and footer blocks, recalculation, display settings taken from another
// editor, and what the style dialogs ask of the paragraph styles.
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/graphics/canvas.h"

#include <functional>

namespace verbora {

namespace {

// The name of a header or footer block made for one page.
constexpr char kGivenPageNrPrefix[] = "#";
// The text of an unknown style's sample stands one pixel inside.
constexpr int32_t kSampleTextInset = 1;

// The special text attributes that change what is printed.
constexpr TWPSpecialCharacterAttrKind kPrintRelevantAttrs[] = {
    wpInsertpoints,  wpHyperlink,     wpBookmarkedText,   wpSPANStyle,
    wpAutomaticText, wpProtectedText, wpFieldTextObjects,
};

// Visits every paragraph of every block, cells included.
void ForEveryParagraph(TWPRTFDataCollectionBase* doc, const std::function<void(TParagraph*)>& f) {
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* block = doc->Items(i);
        if (!block) continue;
        // The step to globalnext happens after f returns, so f must leave p linked in its block.
        // Both callers below only change properties of p, which keeps the walk intact.
        for (TParagraph* p = block->FirstPar(); p; p = p->globalnext())
            f(p);
    }
}

} // namespace

void TWPCustomRtfEdit::Clear() {
    ClearEx(false, false, false);
}

// Only the body block is emptied; header and footer blocks are not touched. Without a body the
// method returns before it asks for a reformat or a repaint.
void TWPCustomRtfEdit::ClearBody() {
    if (!CheckHasBody()) return;
    TWPRTFDataBlock* body = FMemo->Body();
    body->Clear();
    if (TParagraph* first = body->FirstPar()) {
        // A first paragraph that is still there after Clear could carry its old properties into
        // the empty text, so they are removed as well.
        first->ClearProps();
        // The cursor is put at the start only when it works in the body. A cursor in a header or
        // footer keeps its place, since that text has not changed.
        if (TWPRTFDataCursor* cur = FMemo->Cursor(); cur && cur->RTFData() == body)
            cur->MoveTo(first, 0);
    }
    FMemo->SetTopOffset(0);
    FMemo->SetLeftOffset(0);
    // The buffer flag and the reformat request are both set before Repaint, so that the repaint
    // already meets them.
    FMemo->_DBufferIsValid = false;
    GetRTData()->NeedReformat(true);
    Repaint();
}

// ---------------------------------------------------------------------------
// Header and footer blocks
// ---------------------------------------------------------------------------

namespace {

// Shared lookup behind HeaderText and FooterText, which differ only in the kind they pass. It goes
// through Get, while the deleting overloads below use Find or DeleteText. The result can be null,
// and the assigning methods test for that.
TWPRTFDataBlock* SpecialText(TWPCustomRtfEdit& e, TWPPagePropertyKind Kind,
                             TWPPagePropertyRange Range) {
    if (!e.CheckHasBody()) return nullptr;
    TWPRTFDataCollectionBase* doc = e.GetRTData();
    // A block for one page is keyed by name, not by section. CPPage() is raised by one for the
    // name, so a value of 4 gives "#5". AssignToHeader and AssignToFooter build the same name to
    // delete the block, so the three places must stay in step.
    if (Range == wpraOnGivenPageNr)
        return doc->Get(Kind, Range,
                        QString::fromLatin1(kGivenPageNrPrefix) + QString::number(e.CPPage() + 1));
    TWPRTFDataCursor* cur = e.Memo()->Cursor();
    // The other ranges belong to the section the cursor stands in. Without a cursor or an active
    // paragraph, section 0 is used.
    const int32_t section =
        cur && cur->active_paragraph ? cur->active_paragraph->CurrentSectionID() : 0;
    return doc->Get(Kind, Range, section);
}

int32_t CursorSection(TWPCustomRtfEdit& e) {
    // HasData is tested before the cursor is asked for, so an editor without a document gives
    // section 0.
    TWPRTFDataCursor* cur = e.Memo()->HasData() ? e.Memo()->Cursor() : nullptr;
    return cur && cur->active_paragraph ? cur->active_paragraph->CurrentSectionID() : 0;
}

} // namespace

TWPRTFDataBlock* TWPCustomRtfEdit::HeaderText(TWPPagePropertyRange Range) {
    return SpecialText(*this, wpIsHeader, Range);
}

TWPRTFDataBlock* TWPCustomRtfEdit::FooterText(TWPPagePropertyRange Range) {
    return SpecialText(*this, wpIsFooter, Range);
}

// A null source means that the header is deleted, not left as an empty block. The update is
// requested even when no matching block was found.
void TWPCustomRtfEdit::AssignToHeader(std::nullptr_t, TWPPagePropertyRange Range) {
    if (!FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = GetRTData();
    if (Range == wpraOnGivenPageNr) {
        // The block of one page is found by its name.
        if (TWPRTFDataBlock* b =
                doc->Find(wpIsHeader, Range,
                          QString::fromLatin1(kGivenPageNrPrefix) + QString::number(CPPage() + 1)))
            doc->DeleteRTFData(b);
    } else {
        doc->DeleteText(wpIsHeader, Range, CursorSection(*this));
    }
    StartUpdate(WPUPD_Reformat, 0);
}

// Passes on the active text of the other editor, whichever block that is. If there is none, the
// block overload receives null and deletes the header. The cast makes sure that the overload for
// blocks is chosen.
void TWPCustomRtfEdit::AssignToHeader(TWPCustomRtfEdit* Source, TWPPagePropertyRange Range) {
    if (!Source) return AssignToHeader(nullptr, Range);
    AssignToHeader(static_cast<const TWPRTFDataBlock*>(Source->ActiveText()), Range);
}

void TWPCustomRtfEdit::AssignToHeader(const TWPRTFDataBlock* Source, TWPPagePropertyRange Range) {
    if (!Source) return AssignToHeader(nullptr, Range);
    if (TWPRTFDataBlock* block = HeaderText(Range)) {
        // The source may be the very block that is to be filled, for instance when an editor whose
        // active text is this header is passed in. Assigning it to itself is skipped, but the
        // reformat is still requested.
        if (block != Source) block->Assign(Source);
        GetRTData()->NeedReformat(true);
    }
    StartUpdate(WPUPD_Reformat, 0);
}

void TWPCustomRtfEdit::AssignToFooter(std::nullptr_t, TWPPagePropertyRange Range) {
    if (!FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = GetRTData();
    if (Range == wpraOnGivenPageNr) {
        if (TWPRTFDataBlock* b =
                doc->Find(wpIsFooter, Range,
                          QString::fromLatin1(kGivenPageNrPrefix) + QString::number(CPPage() + 1)))
            doc->DeleteRTFData(b);
    } else {
        // As with the header, the ranges other than a given page are deleted for the section of
        // the cursor.
        doc->DeleteText(wpIsFooter, Range, CursorSection(*this));
    }
    StartUpdate(WPUPD_Reformat, 0);
}

void TWPCustomRtfEdit::AssignToFooter(TWPCustomRtfEdit* Source, TWPPagePropertyRange Range) {
    if (!Source) return AssignToFooter(nullptr, Range);
    AssignToFooter(static_cast<const TWPRTFDataBlock*>(Source->ActiveText()), Range);
}

void TWPCustomRtfEdit::AssignToFooter(const TWPRTFDataBlock* Source, TWPPagePropertyRange Range) {
    if (!Source) return AssignToFooter(nullptr, Range);
    if (TWPRTFDataBlock* block = FooterText(Range)) {
        // The same guard as for the header: a footer that is its own source is not assigned to
        // itself.
        if (block != Source) block->Assign(Source);
        GetRTData()->NeedReformat(true);
    }
    StartUpdate(WPUPD_Reformat, 0);
}

void TWPCustomRtfEdit::ClearHeaderFooter() {
    if (!FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = GetRTData();
    // The walk goes from the end down, so deleting a block does not shift the ones still to be
    // visited.
    for (int i = doc->Count() - 1; i >= 0; --i) {
        TWPRTFDataBlock* b = doc->Items(i);
        if (b && (b->Kind() == wpIsHeader || b->Kind() == wpIsFooter)) doc->DeleteRTFData(b);
    }
    // The cursor may have stood in one of them.
    if (FMemo->DisplayedText() && !doc->Verify(FMemo->DisplayedText()))
        FMemo->SetDisplayedText(FMemo->Body());
    StartUpdate(WPUPD_Reformat, 0);
}

// The result is the document's own answer. The reformat is requested whatever that answer is,
// except when there is no document at all.
bool TWPCustomRtfEdit::RecalcText(bool pars, bool fields) {
    if (!FMemo->HasData()) return false;
    const bool result = GetRTData()->RecalcText(pars, fields);
    DelayedReformat();
    return result;
}

// ---------------------------------------------------------------------------
// Display settings of another editor
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::AssignPrintProperties(TWPCustomRtfEdit* Source) {
    if (!Source || Source == this) return;
    TWPRTFDataCollectionBase* mine = FMemo->HasData() ? GetRTData() : nullptr;
    TWPRTFDataCollectionBase* theirs =
        Source->FMemo && Source->FMemo->HasData() ? Source->GetRTData() : nullptr;
    // The document settings are copied only between two different documents. When one side has no
    // data, or both editors show the same document, this part is skipped and the view options and
    // handlers below are still taken over.
    if (mine && theirs && mine != theirs) {
        for (TWPSpecialCharacterAttrKind kind : kPrintRelevantAttrs)
            mine->SetSpecialTextAttr(kind, theirs->SpecialTextAttr(kind));
        SetFormatOptions(Source->FormatOptions());
        SetFormatOptionsEx(Source->FormatOptionsEx());
    }
    SetViewOptions(Source->ViewOptions());
    TWPRTFEnginePaint* from = Source->FMemo.get();
    // These are plain assignments: a handler that is not set in the source ends up not set here
    // either, and replaces one that was.
    FMemo->OnCustomLinePaintBefore = from->OnCustomLinePaintBefore;
    FMemo->OnCustomLinePaintAfter = from->OnCustomLinePaintAfter;
    FMemo->OnGetAttributeColor = from->OnGetAttributeColor;
    FMemo->FOnTextObjGetText = from->FOnTextObjGetText;
    FMemo->OnPaintWatermark = from->OnPaintWatermark;
}

// ---------------------------------------------------------------------------
// Style requests
// ---------------------------------------------------------------------------

TWPRTFStyleCollection* TWPCustomRtfEdit::ParStyles() {
    // The result is null without a document or without its property tables, so callers have to
    // test it, as StyleNumber and ParStylePaint do.
    if (!FMemo->HasData() || !GetRTData()->RTFProps()) return nullptr;
    return GetRTData()->RTFProps()->ParStyles();
}

TWPRTFNumberStyleCollection* TWPCustomRtfEdit::NumberStyles() {
    if (!FMemo->HasData() || !GetRTData()->RTFProps()) return nullptr;
    return GetRTData()->RTFProps()->NumberStyles();
}

namespace {

// The number of the named paragraph style; 0 when there is none.
int32_t StyleNumber(TWPCustomRtfEdit& e, const QString& StyleName) {
    TWPRTFStyleCollection* styles = e.ParStyles();
    if (!styles || StyleName.isEmpty()) return 0;
    return styles->GetID(StyleName);
}

} // namespace

// Returns a height in both cases: what the single-paragraph painter reports for a style of the
// document, or the height of the canvas font for an unknown name. Without a canvas the result is
// 0.
int32_t TWPCustomRtfEdit::ParStylePaint(const QString& StyleName, kesto::platform::Canvas* toCanvas,
                                        const QRect& r) {
    if (!toCanvas) return 0;
    // A style of the document is drawn in its own look by the paint
    // engine's single-paragraph painter, with its name as the sample text.
    TWPRTFStyleCollection* styles = ParStyles();
    TWPTextStyle* style =
        styles && !StyleName.isEmpty() ? styles->FindTextStyle(StyleName) : nullptr;
    if (style && FMemo)
        return FMemo->PaintSinglePar(style, toCanvas, r, FMemo->ScreenPixelsPerInch,
                                     FMemo->ScreenPixelsPerInch, StyleName, false);
    // An unknown style shows its name as plain text.
    if (r.width() > 0) {
        // Written from the top of the character cell, as a window writes.
        const kesto::platform::TextAlign align = toCanvas->textAlign();
        toCanvas->setTextAlign(
            {kesto::platform::TextAlignH::Left, kesto::platform::TextAlignV::Top});
        toCanvas->drawText(r.left() + kSampleTextInset, r.top() + kSampleTextInset, StyleName);
        toCanvas->setTextAlign(align);
    }
    // This is reached even when r has no width and nothing was drawn, so a caller can measure with
    // an empty rectangle.
    return toCanvas->font().height;
}

int32_t TWPCustomRtfEdit::ParStyleNormalizePar(const QString& StyleName) {
    const int32_t nr = StyleNumber(*this, StyleName);
    // An unknown name arrives here as 0. Without this test it would match paragraphs whose Style()
    // is 0 and clear their attributes.
    if (nr <= 0) return 0;
    int32_t count = 0;
    ForEveryParagraph(GetRTData(), [&](TParagraph* p) {
        if (p->Style() != nr) return;
        p->ClearCharAttr(false);
        ++count;
    });
    // A reformat is requested only when a paragraph was changed. The returned count tells the
    // caller how many there were.
    if (count > 0) DelayedReformat();
    return count;
}

// Only marks the paragraphs and counts them. Unlike ParStyleNormalizePar it requests no reformat,
// so the caller has to start one for the marks to take effect.
int32_t TWPCustomRtfEdit::ParStyleMarkForReformat(const QString& StyleName) {
    const int32_t nr = StyleNumber(*this, StyleName);
    if (nr <= 0) return 0;
    int32_t count = 0;
    ForEveryParagraph(GetRTData(), [&](TParagraph* p) {
        if (p->Style() != nr) return;
        p->prop.insert(paprMustInit);
        ++count;
    });
    return count;
}

// Searches forward from startpar, which is itself tested, and does not wrap round. With a null
// startpar the search begins at the first paragraph of the active text. When nothing matches,
// cursor and selection stay as they were.
bool TWPCustomRtfEdit::ParStyleLocateFirst(const QString& StyleName, TParagraph* startpar) {
    const int32_t nr = StyleNumber(*this, StyleName);
    if (nr <= 0 || !CheckHasBody()) return false;
    TWPRTFDataBlock* text = ActiveText();
    if (!startpar) startpar = text ? text->FirstPar() : nullptr;
    for (TParagraph* p = startpar; p; p = p->globalnext()) {
        if (p->Style() != nr) continue;
        TWPRTFDataCursor* cur = FMemo->Cursor();
        cur->MoveTo(p, 0);
        cur->SelectParagraph(p);
        ShowCursor();
        return true;
    }
    return false;
}

// Searches behind the cursor's paragraph first and then once more from the start, so repeated
// calls go round. With the style on paragraphs 2 and 7 and the cursor in 2, the first call goes to
// 7 and the next one back to 2. If only the current paragraph has the style, the second search
// finds it again.
bool TWPCustomRtfEdit::ParStyleCPMoveTo(const QString& StyleName) {
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TParagraph* next = cur && cur->active_paragraph ? cur->active_paragraph->globalnext() : nullptr;
    if (next && ParStyleLocateFirst(StyleName, next)) return true;
    return ParStyleLocateFirst(StyleName, nullptr);
}

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DoClickCreateHeaderFooter(TWPPagePropertyKind Kind,
                                                 TWPPagePropertyRange& Range) {
    // Range is passed by reference, so the handler can change the range for the caller. Without a
    // handler it keeps its value.
    if (OnClickCreateHeaderFooter) OnClickCreateHeaderFooter(this, Kind, Range);
}

TWPDataSetAbstractAdapter* TWPCustomRtfEdit::DoGetDataAdapter() {
    // The hook is asked first. When it is not set, or returns null, the adapter stored in the
    // editor is used.
    if (_InternalGetDataAdapter)
        if (TWPDataSetAbstractAdapter* adapter = _InternalGetDataAdapter(this)) return adapter;
    return FWPDataSetAdapter;
}

} // namespace verbora
