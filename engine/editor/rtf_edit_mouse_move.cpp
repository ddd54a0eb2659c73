// Mouse moves over the editor: the hover shape of the pointer over text,
// links, objects, table borders and the page margins, the hover range of hot
// styles, auto-scroll and middle-button scrolling, and the selection that a
// held button drags out. The presses and releases are in rtf_edit_mouse.cpp.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/caret.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/editor/flag_scope.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_p.h"
#include "engine/editor/text_object_classes.h"
#include "engine/layout/object_measure.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_modes.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/clock.h"
#include "platform/numbers.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace verbora {

using kesto::platform::TickCount;

// ---------------------------------------------------------------------------
// MouseMove
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    // A move can still arrive while the editor is being torn down, so FMemo is tested before
    // anything below uses it.
    if (FNowDestroy || !FMemo) return;
    MouseHandlerGuard guard(*this);
    // A move of a double click is passed to the host and nothing else, so it neither changes the
    // hover state nor drags a selection.
    if (Shift.contains(ssDouble)) {
        if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
        return;
    }
    // A move that comes in while a press is still being handled is dropped whole; unlike the other
    // early returns here, the host does not hear of it.
    if (FInMouseDown || _3rdParty_MouseLock) return;
    // Middle-button scrolling.
    if (FMiddleButtonScroll) {
        // If StartMiddleButtonScroll declines the move, control falls to the next test of
        // ssMiddle, which still ends it after telling the host.
        if (Shift.contains(ssMiddle)) {
            if (StartMiddleButtonScroll(Y)) return;
        } else {
            // The middle button is no longer down although the mode is still on, so the mode ends
            // here and the same move goes on as an ordinary one.
            FMiddleButtonScroll = false;
            SetScreenCursor(crDefault);
            Invalidate();
        }
    }
    if (Shift.contains(ssMiddle)) {
        if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
        return;
    }
    // Beyond the edges while selecting the text scrolls.
    if ((FLastMouseWasDrag || FMemo->_FMouseDown) &&
        !FMemo->EditOptionsEx().contains(wpNoAutoScroll)) {
        // A scroll that starts takes the whole move: neither the selection code nor the host's
        // event runs for it. An object being sized or dragged does not scroll the text this way.
        if (!FTextObjectSizing && !FDragingObject && StartAutoScroll(X, Y)) return;
    } else {
        FAutoScrollActive = false;
        FAutoScrollSpeed = 1;
    }
    if (!FMemo->HasData()) {
        if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
        return;
    }
    TWPRTFDataCursor* cur = FMemo->Cursor();
    const int32_t page = CalcMousePageAtXY(X, Y, false);
    // The markers over the page take the move while one is hovered or held.
    if (DynamicObjectMouseMove(Shift, X, Y)) {
        // The marker has the move, so the page hover, the pointer shapes and the selection code
        // below must not act on it too.
        if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
        return;
    }
    if (FMemo->LayoutMode() > wplayShowManualPageBreaks && page < 0 && !FMemo->_FMouseDown)
        SetScreenCursor(crArrow);
    // Page hover.
    if (FMemo->EditOptionsEx2().contains(wpShowPageHoverframe) ||
        (FMemo->LayoutMode() == wpThumbNailView &&
         FMemo->ViewOptionsEx().contains(wpAutoThumbnailMode))) {
        // A repaint is asked for on a change of page, not on every move within one. A negative
        // page means the mouse is over none and clears FHasPageHover.
        if (FMemo->HooverPage() != page) {
            FMemo->SetHooverPage(page);
            Invalidate();
        }
        FHasPageHover = page >= 0;
    }
    // Either sign of a held button counts here. The selection code at the end asks for _FMouseDown
    // itself, so ssLeft alone never extends a selection.
    const bool leftDown = Shift.contains(ssLeft) || FMemo->_FMouseDown;
    // One of four paths takes the move: hovering, an active object frame, table sizing, or the
    // first move that decides what a press starts. The frame and the sizing come before the last
    // one because they are drags already under way and must not begin another.
    if (!leftDown) {
        // Hover.
        MouseHit hit = HitAtMouse({wpLocateDisplacedImages});
        cur->_FTextObjectUnderMouse = hit.obj;
        // When the object event takes the move, the pointer shape, the hot styles and the host's
        // OnMouseMove are all skipped.
        if (TextObjectMouseEvent(mbLeft, Shift, 1, hit.obj, X, Y)) return;
        if (FMemo->ViewOptionsEx().contains(wpCursorPreview) && hit.par) {
            // A dotted cursor where a click would put it, for a moment.
            ShowPreviewMark(hit.par, hit.pos);
            DelayedHideCaret();
        }
        // The order matters: this call sets the pointer shape for objects and borders, and
        // HoverHotStyles may then replace it with the link pointer. The other way round the link
        // pointer would be lost.
        HoverCursorAndBorders(Shift, hit);
        HoverHotStyles(hit);
        if (FMemo->EditOptionsEx2().contains(wpTextObjectMoving)) {
            // A text object takes its frame while the mouse is over it, so
            // that a press drags it; elsewhere the frame goes again.
            TWPTextObj* movable =
                hit.obj && hit.obj->ObjType() == wpobjTextObject && hit.obj->ParentPar() ? hit.obj
                                                                                         : nullptr;
            // Going straight from one object to another ends the old frame here and starts the new
            // one below in the same move. Over the same object neither test holds, so the frame is
            // not restarted.
            if (FFrameVar->active() && FFrameVar->WorkObj() != movable) {
                FFrameVar->SetActive(false);
                FDragingObject = false;
                PopOverrideCursors();
                viewport()->update();
            }
            if (movable && !FFrameVar->active()) StartObjectFrame(movable, false);
        }
    } else if (FFrameVar->active()) {
        // The frame follows the mouse.
        const int32_t dx = X - FCurrentWindowMouseX, dy = Y - FCurrentWindowMouseY;
        // The frame itself is what is applied on release.
        int32_t accA = 0, accB = 0;
        if (FTextObjectSizing) {
            const int32_t grip = FTextObjectSizingMode;
            const bool corner = grip == wpSizerTopLeft || grip == wpSizerTopRight ||
                                grip == wpSizerBottomRight || grip == wpSizerBottomLeft;
            if (corner) {
                // The frame would keep the ratio at its corners; the mouse
                // sizes freely and the release applies the ratio where
                // the options ask for it: a corner is its two edges.
                const bool left = grip == wpSizerTopLeft || grip == wpSizerBottomLeft;
                const bool top = grip == wpSizerTopLeft || grip == wpSizerTopRight;
                // Each edge gets its own axis and zero for the other. With the top left grip, dx =
                // -5 and dy = -3, the left edge is sized by -5 and then the top edge by -3.
                FFrameVar->Size(dx, 0, left ? wpSizerLeft : wpSizerRight, accA, accB);
                FFrameVar->Size(0, dy, top ? wpSizerTop : wpSizerBottom, accA, accB);
            } else {
                FFrameVar->Size(dx, dy, grip, accA, accB);
            }
        } else if (EditOptions().contains(wpObjectMoving)) {
            FFrameVar->Move(dx, dy, accA, accB);
        }
        // The deltas above are taken from the last move, not from the press, so the position must
        // be brought up to date every time. X going 100, 104, 109 gives dx 4 and then 5, together
        // the 9 pixels travelled; without this the second step would add 9 again.
        FCurrentWindowMouseX = X;
        FCurrentWindowMouseY = Y;
        FLastMovedObject = FFrameVar->WorkObj();
        // The flag marks the press as a drag: later moves pass the auto-scroll test at the top and
        // no longer enter the branch that chooses what to start.
        FLastMouseWasDrag = true;
        // An object of the text goes where the text is: the dotted mark
        // shows that place.
        TWPTextObj* moved = FFrameVar->WorkObj();
        if (!FTextObjectSizing && moved && moved->PositionMode() == wpotChar) {
            const MouseHit at = HitAtMouse();
            ShowPreviewMark(at.par, at.pos);
        }
        viewport()->update();
    } else if (FTableSizing || FMouseSizeing) {
        if (SaveChanging()) {
            // A row line follows Y without limits, while a column line is held to a range below.
            if (FMouseSizeLine.contains(wpLineBottom)) {
                DrawFrameLine(wpHorzFrameLine, Y);
            } else if (X >= FMouseSizeMinX && X <= FMouseSizeMaxX) {
                // Outside FMouseSizeMinX to FMouseSizeMaxX nothing is stored or drawn, so osize_x
                // keeps its last allowed value. With a range of 50 to 300, a move to 320 after one
                // to 290 leaves it at 290.
                osize_x = X;
                DrawFrameLine(wpVertFrameLine, X);
            }
        }
        FLastMouseWasDrag = true;
    } else if (!FLastMouseWasDrag &&
               (std::abs(X - FCurrentWindowMouseX) > 1 || std::abs(Y - FCurrentWindowMouseY) > 1)) {
        // The first real move of a press.
        const int64_t now = TickCount();
        // Getting here takes more than one pixel on either axis: from X = 100, a move to 101 is
        // ignored and one to 102 counts. The choices below are tried in order: a whole field, the
        // selected object, the selected text, and last a new selection.
        MouseHit hit = HitAtMouse();
        TWPTextObj* selected = cur->SelectedObject();
        // Where field names are shown, a field is dragged whole.
        TWPTextObj* field = nullptr;
        if (FMemo->_sf && hit.par &&
            !FMemo->EditOptionsEx2().contains(wpDisableDragDropInShowFieldsMode))
            field = hit.obj && hit.obj->ObjType() == wpobjMergeField
                        ? hit.obj
                        : FMemo->OpenCodeAt(hit.par, hit.pos, {wpobjMergeField});
        // The host's edit link on the paragraph under the mouse may keep
        // the press from dragging anything out of it: it then selects.
        IWPEditLinkCheck* link = nullptr;
        // Without a paragraph or an edit link dragging is allowed; otherwise DropCheck decides.
        // The order of the tests keeps link from being used before GetEditLink has filled it.
        const bool mayDrag = !hit.par || !hit.par->GetEditLink(link) || !link ||
                             link->DropCheck(this, hit.par, hit.pos);
        // With field cleared and mayDrag tested in the other drag branches, a refusal leads to the
        // two last branches, which drag nothing.
        if (!mayDrag) field = nullptr;
        if (field) {
            // The mouse may be on either tag of the field, so a closing tag is first traced back
            // to its opening one.
            TWPTextObj* open = field->IsClosing() && field->StartTag() ? field->StartTag() : field;
            TWPTextObj* close = open->EndTag();
            TParagraph* sp = open->ParentPar();
            TParagraph* ep = close ? close->ParentPar() : nullptr;
            cur->HideSelection();
            if (sp && ep) {
                // The selection takes in both tags, hence the + 1 after the closing one: tags at
                // positions 4 and 10 select from 4 up to, but not including, 11. A field lacking a
                // placed end tag falls back to the word under the mouse.
                cur->MoveTo(ep, ep->PositionOfObject(close) + 1);
                cur->SelectFromHere(sp, sp->PositionOfObject(open));
                cur->SelectToHere(ep, ep->PositionOfObject(close) + 1);
            } else {
                cur->SelectWord(hit.par, hit.pos, false);
            }
            cur->SetSelectText(false);
            bool doIt = true;
            // The host can set doIt to false. Then no drag starts, but the field stays selected
            // and the press still counts as a drag.
            DoQueryDrag(doIt, X, Y);
            if (doIt) DoStartDrag(X, Y);
        } else if (mayDrag && selected &&
                   (selected == hit.obj || selected == FLastSelectedObject) &&
                   EditOptions().contains(wpObjectMoving)) {
            StartObjectFrame(selected, false);
        } else if (mayDrag && now >= FLastSelectionChange && IsSelected() &&
                   !FMemo->EditOptionsEx().contains(wpDisableSelection) && hit.par &&
                   cur->IsTextSelected(hit.par, hit.pos) && !OnlyCellsSelected(cur)) {
            // A drag from inside the selection drags it, unless the host
            // says no.
            bool doIt = true;
            // Text is dragged once the time in FLastSelectionChange has passed, so a selection
            // made a moment ago is extended rather than picked up. A selection made of cells alone
            // is not dragged here.
            DoQueryDrag(doIt, X, Y);
            if (doIt) DoStartDrag(X, Y);
        } else if (FMemo->_FMouseDown) {
            // Nothing is there to drag, so the press selects. The block at the end of the method
            // extends the selection in this same move.
            cur->SetSelectText(true);
        } else {
            // The event reports the left button, but the memo has recorded no press of its own.
            // The selection is locked and FIgnoreMouse keeps the block below from acting.
            cur->SetSelectText(false);
            cur->SetLockSelection(true);
            FIgnoreMouse = true;
        }
        FLastMouseWasDrag = true;
    }
    // With the left button down the selection follows the mouse.
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    // These flags are read after the host's event has run, so whatever the host changes in its
    // handler already applies to this move.
    if (leftDown && !FIgnoreMouse && !FMemo->EditOptionsEx().contains(wpDisableSelection) &&
        !_FAfterTextObjectClick && !FFrameVar->active() && FMemo->_FMouseDown) {
        if (FDisableSelection) {
            cur->SetSelectText(false);
        } else if (!FMouseSizeing && !FTableSizing) {
            // The end and direction are saved before MoveCursor, since moving the cursor while
            // selecting may replace them.
            TParagraph* endPar = cur->block_e_par;
            const int32_t endPos = cur->block_e_posinpar;
            const bool forward = !cur->block_reverse;
            // Off the pages there is no place to move to, and the cursor stays where it was.
            if (page >= 0) FMemo->MoveCursor(page, FMouseX, FMouseY, true);
            if ((FMouseMarginArea == wpBottomMargin || FMouseMarginArea == wpAfterTextBody) &&
                forward && endPar) {
                // Below the text a forward selection keeps its end.
                cur->block_e_par = endPar;
                cur->block_e_posinpar = endPos;
            } else if (FMouseMarginArea == wpTopMargin && !forward && endPar) {
                // Above the text a backward selection gets the same care: the cursor returns to
                // the end saved before the move.
                cur->MoveTo(endPar, endPos);
            }
            // FLastSelectionChange holds a time ahead of the change, not the time of the change:
            // at tick 5000 it becomes 5000 + kSelectionLock. Until then the first-move branch will
            // not start a text drag.
            if (cur->SelectText()) FLastSelectionChange = TickCount() + kSelectionLock;
        }
    }
}

// Chooses the pointer shape from what was hit, in the order section link, object, table border.
// Besides the shape it records the border line, the cell and the paragraph concerned; MouseMove
// reads FMouseSizeLine later to tell a row drag from a column drag.
void TWPCustomRtfEdit::HoverCursorAndBorders(TShiftState Shift, const MouseHit& hit) {
    TWPRTFDataCursor* cur = FMemo->Cursor();
    // Cleared before any return below, so a border passed earlier cannot stay recorded once the
    // mouse is over an object or plain text.
    FMouseSizeLine = {};
    FMouseSelectCell = nullptr;
    cur->_FMouseSizePar = nullptr;
    if (hit.link && FMemo->EditOptionsEx().contains(wpTriggerOpenDialogForSectionProps)) {
        SetScreenCursor(crHandPoint);
        return;
    }
    if (hit.obj && !cur->HasFieldSelection()) {
        // Sizing is off unless this very move finds a grip of the selected object, which sets both
        // fields again further down.
        FTextObjectSizing = false;
        FTextObjectSizingMode = wpSizerNone;
        if (OnTextObjectMouseMove)
            OnTextObjectMouseMove(this, hit.obj, TWPTextObj::ObjRef(hit.obj), mbLeft, Shift,
                                  FClientMouseX, FClientMouseY);
        // The flag is read after the host's event; when it is set the pointer is left as it is.
        if (FIgnoreMouse) return;
        if (hit.sizer != wpSizerNone && hit.obj == cur->SelectedObject()) {
            // Indexed by the grip's value, so the entries must keep the order of the wpSizer
            // constants and the value must lie in 0 to 8. Opposite grips are four apart and share
            // a shape: 1 and 5 are both crSizeNWSE, 2 and 6 both crSizeNS.
            static constexpr TCursor bySizer[] = {crSizeAll,  crSizeNWSE, crSizeNS,
                                                  crSizeNESW, crSizeWE,   crSizeNWSE,
                                                  crSizeNS,   crSizeNESW, crSizeWE};
            FTextObjectSizing = true;
            FTextObjectSizingMode = hit.sizer;
            SetScreenCursor(bySizer[hit.sizer]);
        } else {
            SetScreenCursor(FTextObjectCursor);
        }
        return;
    }
    const TWPFrameBorder b = hit.border;
    const bool protectedEditing = FMemo->NotingIsProtectedCount() == 0 &&
                                  FMemo->ProtectedProp().contains(ppAllExceptForEditFields);
    TCursor shape = crDefault;
    const TWPEditOptionsSet eo = EditOptions();
    // The whole set is compared, so the corner counts when it is the sole flag. The later tests
    // look for single flags and go from the special to the general: a right line with
    // wpIsTableBorder is caught before the plain right line.
    if (b == TWPFrameBorder{wpLineBottomLeft}) {
        if (!FMemo->EditOptionsEx().contains(wpIgnoreSingleCellSelection) && !protectedEditing &&
            !FMemo->EditOptionsEx().contains(wpDisableSelection)) {
            shape = crWPArrowTopRight;
            FMouseSizeLine = b;
            FMouseSelectCell = hit.par;
        }
    } else if (b.contains(wpIsTableOuterLeftBorder)) {
        shape = crWPArrowRight;
        FMouseSizeLine = b;
        FMouseSelectCell = hit.par;
    } else if (b.contains(wpLineTop) && b.contains(wpIsTableBorder)) {
        shape = crWPArrowDown;
        FMouseSizeLine = b;
        FMouseSelectCell = hit.par;
    } else if ((b.contains(wpLineLeft) || b.contains(wpLineRight)) && b.contains(wpIsTableBorder)) {
        // With the option off the branch is still taken, so an outer border does not fall through
        // to column resizing.
        if (eo.contains(wpTableResizing)) {
            shape = crSizeWE;
            FMouseSizeLine = b;
            cur->_FMouseSizePar = hit.par;
        }
    } else if (b.contains(wpLineRight)) {
        if (eo.contains(wpTableColumnResizing)) {
            shape = crHSplit;
            FMouseSizeLine = b;
            cur->_FMouseSizePar = hit.par;
        }
    } else if (b.contains(wpLineBottom)) {
        // With the CTRL option set, the key alone decides and wpTableRowResizing is not asked.
        const bool allowed = FMemo->EditOptionsEx2().contains(wpTableRowResizingWithCTRL)
                                 ? Shift.contains(ssCtrl)
                                 : eo.contains(wpTableRowResizing);
        if (allowed) {
            shape = crVSplit;
            FMouseSizeLine = b;
            cur->_FMouseSizePar = hit.par;
        }
    }
    // Where an option forbids the action, shape is still crDefault and no line was recorded, so
    // the pointer and the recorded state agree.
    SetScreenCursor(shape);
}

// Finds the range under the mouse that a hot style applies to. The field, link and bookmark around
// the position are looked up first, then the first rule whose kind is active marks its range; if
// none does, the earlier mark is removed and plain web addresses are tried.
void TWPCustomRtfEdit::HoverHotStyles(const MouseHit& hit) {
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    auto active = [&](TWPSpecialCharacterAttrKind kind) -> bool {
        TCharacterAttr* a = doc->SpecialTextAttr(int(kind));
        if (!a || a->Hidden()) return false;
        // A kind without a hot style still counts when it raises hint events and the host listens
        // for them.
        return a->HotStyleIsActive() || (a->OnHintEventIsActive() && OnActivateHint);
    };
    TParagraph* par = hit.par;
    const int32_t pos = hit.pos;
    bool applied = false;
    auto apply = [&](TParagraph* sp, int32_t s, TParagraph* ep, int32_t e, TWPTextObj* obj) {
        // SetHOTStyle takes both paragraphs first and then both positions, unlike this lambda. The
        // hint event is raised even when the range did not change and no repaint is needed.
        if (FMemo->SetHOTStyle(sp, ep, s, e, 0)) Invalidate();
        if (OnActivateHint) OnActivateHint(this, obj, par, pos);
        applied = true;
    };
    // An object from its opening tag to its closing one.
    auto applyObject = [&](TWPTextObj* obj) {
        TWPTextObj* open = obj->IsClosing() && obj->StartTag() ? obj->StartTag() : obj;
        // An object without an end tag is its own end, so one at position 7 gives the range 7 to
        // 8.
        TWPTextObj* close = open->EndTag() ? open->EndTag() : open;
        TParagraph* sp = open->ParentPar();
        TParagraph* ep = close->ParentPar() ? close->ParentPar() : sp;
        apply(sp, sp->PositionOfObject(open), ep, ep->PositionOfObject(close) + 1, open);
    };
    // The object of `type` whose range holds the position in its paragraph.
    auto around = [&](TWPTextObjType type) -> TWPTextObj* {
        if (!par) return nullptr;
        if (hit.obj && hit.obj->ObjType() == type && hit.obj->ParentPar()) return hit.obj;
        // The scan goes left from the position; an empty paragraph starts it at -1 and finds
        // nothing. With tags at 3 and 8, position 6 reaches the opening tag at 3, while position 9
        // meets the closing tag at 8 first and so lies outside. A range opened in an earlier
        // paragraph is not found.
        for (int32_t i = std::min(pos, par->CharCount - 1); i >= 0; --i) {
            TWPTextObj* o = par->IsCharObject(i) ? par->GetObjectRef(i) : nullptr;
            if (!o || o->ObjType() != type) continue;
            if (o->IsClosing() && i != pos) return nullptr;
            if (o->IsOpening()) return o;
        }
        return nullptr;
    };
    // The run of characters around the position with a style flag.
    TWPAttrCache* cache = doc->RTFProps() ? doc->RTFProps()->Attributes() : nullptr;
    auto flagged = [&](int32_t i, uint16_t flag) {
        if (!cache || i < 0 || i >= par->CharCount || size_t(i) >= par->CharAttr.size())
            return false;
        TWPCharAttr ca;
        cache->GetCharAttr(par->CharAttr[size_t(i)], ca);
        // A style bit counts when the mask says it is defined and the value says it is on. With
        // mask 12 and value 4, flag 4 passes, but flag 8 gives 12 & 4 & 8 = 0.
        return (ca.Value(WPCharAttrStyleMaskCode) & ca.Value(WPCharAttrStyleOnCode) & flag) != 0;
    };
    auto applyRun = [&](uint16_t flag) {
        // The callers have already found the flag at pos, so the run holds at least that
        // character, and e is one past its end. With characters 5 to 9 flagged and pos 7, s
        // becomes 5 and e becomes 10.
        int32_t s = pos, e = pos + 1;
        while (s > 0 && flagged(s - 1, flag))
            --s;
        while (e < par->CharCount && flagged(e, flag))
            ++e;
        apply(par, s, par, e, nullptr);
    };
    // False at the paragraph's end and without a paragraph. It must come before every call of
    // flagged, which uses par untested.
    const bool onChar = par && pos >= 0 && pos < par->CharCount;
    TWPTextObj* field = around(wpobjMergeField);
    // This field has two rules below: wpInsertpoints comes ahead of protected text, hidden text
    // and links, wpAutomaticText after them. A link inside the field therefore wins over the
    // second but not over the first.
    const bool toc = field && field->Name() == QLatin1String(WPTocMergeFieldName);
    TWPTextObj* link = onChar ? around(wpobjHyperlink) : nullptr;
    TWPTextObj* bookmark = onChar ? around(wpobjBookmark) : nullptr;
    // The first rule that matches.
    if (hit.obj && hit.obj->ObjType() == wpobjTextObject && hit.obj->ParentPar() &&
        active(wpFieldTextObjects)) {
        applyObject(hit.obj);
    } else if (toc && active(wpInsertpoints)) {
        applyObject(field);
    } else if (onChar && flagged(pos, WPSTY_PROTECTED) && active(wpProtectedText)) {
        applyRun(WPSTY_PROTECTED);
    } else if (onChar && flagged(pos, WPSTY_HIDDEN) && active(wpHiddenText)) {
        applyRun(WPSTY_HIDDEN);
    } else if (link && active(wpHyperlink)) {
        applyObject(link);
        SetScreenCursor(FHyperLinkCursor);
    } else if (toc && active(wpAutomaticText)) {
        applyObject(field);
    } else if (bookmark && active(wpBookmarkedText)) {
        applyObject(bookmark);
    }
    if (!applied) {
        // The empty range takes away the mark of the previous hover, which would otherwise stay
        // after the mouse has left it.
        if (FMemo->SetHOTStyle(nullptr, nullptr, 0, 0, 0)) Invalidate();
        if (par && (OnTestForLinkEvent || FMemo->ViewOptionsEx().contains(wpUnderlineWebLinks))) {
            QString text;
            if (!GetWebLinkAt(par, pos, text).isEmpty()) SetScreenCursor(FHyperLinkCursor);
        }
    }
}

} // namespace verbora
