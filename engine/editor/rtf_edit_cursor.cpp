// The editor window's side of hit testing, cursor moves and the caret: the
// engine computes pages, positions and rectangles; the window adds what it
// owes around them (the body when a header may not keep the cursor, the
// caret and the scroll bars following a scroll, its own hover events).
#include "engine/editor/rtf_edit.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/caret.h"

#include <algorithm>
#include <iterator>

namespace verbora {

// The handlers are looked up when the engine fires, not when they are bound here, so one assigned
// or cleared later takes effect without binding again. FMemo is used unchecked: the engine must
// exist before this call.
void TWPCustomRtfEdit::BindCursorHooks() {
    TWPRTFEnginePaint* e = FMemo.get();
    // The engine names its host as sender; the window's handlers get the
    // window itself.
    e->OnActivatingHotStyle = [this](void*, TParagraph* par, int32_t posinpar) {
        // Once FNowDestroy is set the event is dropped, so no handler is handed a window in the
        // middle of its destruction.
        if (OnActivatingHotStyle && !FNowDestroy) OnActivatingHotStyle(this, par, posinpar);
    };
    e->OnDeactivateHotStyle = [this](void*, TParagraph* par, int32_t posinpar) {
        if (OnDeactivateHotStyle && !FNowDestroy) OnDeactivateHotStyle(this, par, posinpar);
    };
}

// ---------------------------------------------------------------------------
// Hit testing
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::GetPageAtXY(int32_t& X, int32_t& Y, bool FindNextPage, bool UseMargins) {
    // X and Y go to the engine by reference and may come back changed; on this early exit they
    // keep the caller's values, and -1 stands for no page.
    if (!FMemo || FNowDestroy) return -1;
    return FMemo->GetPageAtXY(X, Y, FindNextPage, UseMargins);
}

int32_t TWPCustomRtfEdit::GetPageAtXY(int32_t& X, int32_t& Y, TWPMouseMarginArea& marginarea,
                                      bool UseMargins) {
    // Set ahead of the guard, so the caller reads a defined area even when there is no engine to
    // ask.
    marginarea = wpInsidePaintPage;
    if (!FMemo || FNowDestroy) return -1;
    return FMemo->GetPageAtXY(X, Y, marginarea, UseMargins);
}

bool TWPCustomRtfEdit::GetRTFPositionAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                          TWPRTFDataBlock*& aRTFData, TParagraph*& par,
                                          int32_t& pos_in_par, TWPFrameBorder& FrameBorder,
                                          TWPTextObj*& TextObject, TWPPaintSizerRects& SizerElement,
                                          TWPPageHoverRects*& PageHoverLink, bool XYAsTwips,
                                          TWPRTFPositionAtXYModes Modes) {
    // Without an engine each output is reset by hand, so a caller that ignores the false result
    // still finds null pointers and no stale hit.
    if (!FMemo || FNowDestroy) {
        aRTFData = nullptr;
        par = nullptr;
        pos_in_par = 0;
        FrameBorder = {};
        TextObject = nullptr;
        SizerElement = wpSizerNone;
        PageHoverLink = nullptr;
        return false;
    }
    return FMemo->GetRTFPositionAtXY(PaintPageNr, X, Y, aRTFData, par, pos_in_par, FrameBorder,
                                     TextObject, SizerElement, PageHoverLink, XYAsTwips, Modes);
}

// Chains the two searches: the page first, then the position on it. It works on copies of X and Y,
// because the page search may rewrite them and the caller's window coordinates must survive.
TWPCustomRtfEdit::WindowHit TWPCustomRtfEdit::HitAtWindowXY(int32_t X, int32_t Y,
                                                            TWPRTFPositionAtXYModes Modes) {
    WindowHit h;
    h.X = X;
    h.Y = Y;
    h.PaintPageNr = GetPageAtXY(h.X, h.Y, h.MarginArea, false);
    // With no page hit the position search is skipped; the coordinates, page number and margin
    // area are filled in, and the other fields keep their initial values.
    if (h.PaintPageNr < 0) return h;
    // Must follow the page search: h.X and h.Y are read here as that search left them, and the
    // true argument declares them to be twips.
    h.Found =
        GetRTFPositionAtXY(h.PaintPageNr, h.X, h.Y, h.RTFData, h.Par, h.PosInPar, h.FrameBorder,
                           h.TextObject, h.SizerElement, h.PageHoverLink, true, Modes);
    return h;
}

bool TWPCustomRtfEdit::GetParAtXY(int32_t X, int32_t Y, TParagraph*& par, int32_t& posinpar,
                                  bool XNotImportant, bool FindNextPage) {
    par = nullptr;
    posinpar = 0;
    if (!FMemo || FNowDestroy) return false;
    return FMemo->GetParAtXY(X, Y, par, posinpar, XNotImportant, FindNextPage);
}

// A negative result means no page; GotoBody relies on that to choose its fallback.
int32_t TWPCustomRtfEdit::GetPageWithPar(TParagraph* par, int32_t pos_in_par) {
    if (!FMemo || FNowDestroy) return -1;
    return FMemo->GetPageWithPar(par, pos_in_par);
}

bool TWPCustomRtfEdit::GetParXYBaselineScreen(TParagraph* par, int32_t posinpar, int32_t& X,
                                              int32_t& Y) {
    X = Y = 0;
    if (!FMemo || FNowDestroy || !par) return false;
    int32_t page = -1;
    // The cast yields null when the paragraph's block link is not a TWPRTFDataBlock, and that null
    // is passed on to the engine.
    auto* block = dynamic_cast<TWPRTFDataBlock*>(par->BlockLink());
    const bool ok = FMemo->GetXYPositionAtRTF(block, par, posinpar, page, X, Y,
                                              {wpUseBaseline, wpCalcScrolling});
    // The engine writes straight into X and Y, so a failed call could leave partial values;
    // clearing them makes failure read as 0, 0.
    if (!ok) X = Y = 0;
    return ok;
}

bool TWPCustomRtfEdit::ObjectWindowRect(TWPTextObj* TextObject, int32_t& X, int32_t& Y, int32_t& W,
                                        int32_t& H, int32_t CurrentPaintPageNr) {
    X = Y = W = H = 0;
    if (!FMemo || FNowDestroy || !TextObject) return false;
    return FMemo->ObjectWindowRect(TextObject, X, Y, W, H, CurrentPaintPageNr);
}

// ---------------------------------------------------------------------------
// Cursor moves
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::GotoBody(bool LastLine) {
    if (!FMemo || FNowDestroy || !FMemo->HasData()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataBlock* body = FMemo->Body();
    if (!cur || !body) return;
    // The page the cursor is on, as the document page of the body.
    int32_t paintPage = cur->active_paragraph
                            ? FMemo->GetPageWithPar(cur->active_paragraph, cur->active_posinpar)
                            : -1;
    // Reached when the cursor has no paragraph or its page was not found; the engine's last body
    // page stands in.
    if (paintPage < 0) paintPage = FMemo->FLastBodyPaintPage;
    TWPRTFEnginePaintPages rec;
    // RTFPageNr counts from one and the lookups below from zero, so 3 becomes 2. A value of 0 or a
    // failed GetPaintPage gives -1, which skips the lookups.
    const int32_t rtfPage =
        FMemo->GetPaintPage(paintPage, rec) && rec.RTFPageNr > 0 ? rec.RTFPageNr - 1 : -1;
    // Comes after the page calculation, which needs the cursor's old paragraph, for instance one
    // in a header, to know which page the user was on.
    cur->SetRTFData(body);
    TParagraph* par = nullptr;
    int32_t pos = 0;
    if (rtfPage >= 0) {
        if (LastLine) FMemo->GetLastParOnPage(rtfPage, par, pos);
        // Serves both cases: the normal one without LastLine, and the fallback when the search for
        // the last paragraph left par null.
        if (!par) FMemo->GetFirstParOnPage(rtfPage, par, pos);
    }
    // If the page offers no paragraph, the cursor stays where SetRTFData put it in the body.
    if (par) cur->MoveTo(par, pos);
    cur->GetCharAttr();
    Invalidate();
}

bool TWPCustomRtfEdit::MovePosition(TWPMoveMode how, bool DoSelection) {
    if (!FMemo || FNowDestroy || !FMemo->HasData()) return false;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataBlock* block = cur ? cur->RTFData() : nullptr;
    if (block) {
        const TWPEditOptionsEx2 ex2 = FMemo->EditOptionsEx2();
        // Each option covers its own kind of block: in a footer, wpDontEnterHeaderOnClick alone
        // does not stop the move. When one applies, the requested move is dropped and false is
        // returned, although the cursor has gone to the body.
        if ((block->Kind() == wpIsHeader && ex2.contains(wpDontEnterHeaderOnClick)) ||
            (block->Kind() == wpIsFooter && ex2.contains(wpDontEnterFooterOnClick))) {
            GotoBody(false);
            return false;
        }
    }
    // MoveInForm uses the cursor unchecked, so a missing cursor has to take the engine's path
    // here.
    if (!InFormCompletion() || !cur) return FMemo->c_move(how, DoSelection);
    return MoveInForm(how, DoSelection);
}

// In form completion the cursor only visits edit fields: a move that would
// leave them all goes on to the next (backwards: the previous) edit field or
// stays put. The cursor's own field handling is off meanwhile, so that the
// fields left and entered are told once, here.
bool TWPCustomRtfEdit::MoveInForm(TWPMoveMode how, bool DoSelection) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    cur->DisableForms();
    struct Forms {
        TWPRTFDataCursor* cur;
        // Running in a destructor, this pairs with DisableForms on each way out, including the
        // early return after a jump to another field.
        ~Forms() { cur->EnableForms(); }
    } forms{cur};
    TParagraph* const oldPar = cur->active_paragraph;
    const int32_t oldPos = cur->active_posinpar;
    const auto inEditField = [this]() -> TWPTextObj* {
        TWPTextObj* field = FieldAtCP(true);
        // A field without wpobjWithinEditable counts as no field, so landing in one is treated
        // like landing in plain text.
        return field && field->Mode().contains(wpobjWithinEditable) ? field : nullptr;
    };
    const auto returnToOld = [&] {
        if (oldPar) cur->MoveTo(oldPar, oldPos, true, false);
    };
    TWPTextObj* const oldField = inEditField();
    bool result = FMemo->c_move(how, DoSelection);
    TWPTextObj* field = inEditField();
    if (!field) {
        // Going back first makes the search for a neighbouring field start from the old position,
        // not from wherever the move ended.
        returnToOld();
        static constexpr TWPMoveMode kBackward[] = {
            wpmLStart,     wpmPagUp, wpmCLeft,      wpmCUp,     wpmWLeft,    wpmStartOfSelection,
            wpmFieldStart, wpmRowUp, wpmColumnLeft, wpmTableUp, wpmPrevLayer};
        const bool backward =
            std::find(std::begin(kBackward), std::end(kBackward), how) != std::end(kBackward);
        // Traced: wpmCLeft is in the list and goes to the previous field; wpmEnd is not, yet also
        // searches backwards, with true; wpmHome searches forwards with true; other modes go
        // forwards with false.
        if (backward)
            MoveToPreviousField(false);
        else if (how == wpmEnd)
            MoveToPreviousField(true);
        else
            MoveToNextField(how == wpmHome);
        // Reports whether the cursor now stands in an edit field, not whether it moved: with no
        // other field to go to, being back in the old one still gives true.
        return inEditField() != nullptr;
    }
    // Fields are compared by pointer, so moving within one field raises no focus event. Otherwise
    // the old field is told of the leave first, and the new one is entered only if that was not
    // aborted.
    if (field != oldField) {
        bool abort = false;
        if (oldField) DoEditFieldFocus(oldField->Name(), false, oldField, abort);
        if (!abort) DoEditFieldFocus(field->Name(), true, field, abort);
        if (abort) {
            // A handler keeps the cursor where it was.
            cur->HideSelection();
            returnToOld();
            result = false;
        }
    }
    return result;
}

bool TWPCustomRtfEdit::MoveCursor(int32_t PaintPageNr, int32_t X, int32_t Y,
                                  bool DontLeaveDataBlock) {
    if (!FMemo || FNowDestroy) return false;
    return FMemo->MoveCursor(PaintPageNr, X, Y, DontLeaveDataBlock);
}

void TWPCustomRtfEdit::SetPositionXY(int32_t X, int32_t Y) {
    if (!FMemo || FNowDestroy) return;
    FMemo->c_pos(X, Y, false, false);
}

// ---------------------------------------------------------------------------
// Caret and scrolling into view
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::GetCursorXYWH(int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                                     TParagraph* par, int32_t posinpar) {
    if (!FMemo || FNowDestroy) {
        X = Y = W = H = 0;
        return false;
    }
    return FMemo->GetCursorXYWH(X, Y, W, H, par, posinpar);
}

bool TWPCustomRtfEdit::ScrollLinePos(TParagraph* par, int32_t posinpar, bool LimitScrolling) {
    if (!FMemo || FNowDestroy) return false;
    // The engine's flag has the opposite sense, hence the negation: LimitScrolling true arrives as
    // false.
    const bool changed = FMemo->ScrollLinePos(par, posinpar, nullptr, 0, !LimitScrolling);
    if (changed) {
        // The engine told the scroll bars; the caret stands on new pixels.
        if (FCaret && Focused()) FCaret->UpdatePos();
        // The repaint does not depend on focus, unlike the caret update, since the text has
        // shifted either way.
        Invalidate();
    }
    return changed;
}

// Both paragraphs come first and then both positions, so the arguments are not in start pair, end
// pair order.
bool TWPCustomRtfEdit::SetHOTStyle(TParagraph* start_par, TParagraph* end_par,
                                   int32_t start_posinpar, int32_t end_posinpar, int32_t HotMode) {
    if (!FMemo || FNowDestroy) return false;
    return FMemo->SetHOTStyle(start_par, end_par, start_posinpar, end_posinpar, HotMode);
}

} // namespace verbora
