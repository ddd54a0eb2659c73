/*
 * Paints the pages of an attached editor from that editor's own document, with a separate engine
 * that keeps its own paint pages and displayed block. SetROReriRoru stores the editor, and once
 * Loaded has run, Couple hands the editor's document to the preview's engine. Paint then brings
 * the shown block and the page list into step with the editor before the base draws.
 * HandleBroadcastMsg follows a change of the displayed block. On detaching, the document is given
 * up first and the reference after it, and destruction takes the same path.
 */
#include "engine/editor/preview.h"

#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_engine_paint.h"

namespace verbora {

TWPPreview::TWPPreview(QWidget* parent) : TWPCustomRtfEdit(parent) {
    SetIsPreview(true);
    SetReadonly(true);
    TWPViewOptions view = ViewOptions();
    view.insert(wpHideSelection);
    view.insert(wpDisableMisspellMarkers);
    view.insert(wpDontGrayHeaderFooterInLayout);
    view.insert(wpUseOwnDoubleBuffer);
    SetViewOptions(view);
    SetEditOptions({});
    SetEditOptionsEx({wpDisableSelection, wpDisableCaret});
}

TWPPreview::~TWPPreview() {
    // Inside a destructor this call resolves to TWPPreview's own version, which detaches the
    // editor, so the shared document has left the engine before the clean-up below.
    BeforeDestruction();
    // Whatever the engine still holds is the preview's own.
    if (Memo()) Memo()->RemoveRTFData();
}

void TWPPreview::BeforeDestruction() {
    TWPCustomRtfEdit::BeforeDestruction();
    SetROReriRoru(nullptr);
}

void TWPPreview::SetConfiguration(TWPPreviewConfiguration value) {
    if (value == FConfiguration) return;
    FConfiguration = value;
    if (value != wpPreviewThumbnails) return;
    SetLayoutMode(wpThumbNailView);
    // The options are read, extended and written back, so those set in the constructor stay.
    TWPViewOptions view = ViewOptions();
    view.insert(wpCenterPaintPages);
    SetViewOptions(view);
    TWPViewOptionsEx viewEx = ViewOptionsEx();
    viewEx.insert(wpAutoThumbnailMode);
    viewEx.insert(wpDisable2PassPaint);
    SetViewOptionsEx(viewEx);
    SetScrollBars(ssVertical);
}

void TWPPreview::SetROReriRoru(TWPCustomRtfEdit* value) {
    // A refused editor becomes null and is not simply ignored: the call then detaches the present
    // editor.
    if (value && (value == this || value->IsPreview())) value = nullptr;
    TWPCustomRtfEdit* old = AttachedEditBox();
    if (value == old) return;
    if (old) {
        // The old editor's document forgets this engine; the base clears
        // the references both ways.
        Memo()->RemoveRTFData();
        // The base is called by name because the override in this class leads back here and would
        // recurse.
        TWPCustomRtfEdit::SetAttachedEditBox(nullptr);
        // Nothing of the old editor's pages may be shown from the buffer.
        Memo()->_DBufferIsValid = false;
        if (!NowDestroying()) Invalidate();
    }
    if (!value) return;
    TWPCustomRtfEdit::SetAttachedEditBox(value);
    // Before Loaded the editor is only remembered.
    if (FLoaded) Couple();
}

void TWPPreview::Couple() {
    TWPCustomRtfEdit* editor = AttachedEditBox();
    if (!editor) return;
    TWPRTFDataCollectionBase* doc = editor->GetRTData();
    Memo()->RemoveRTFData();
    if (doc) Memo()->SetRTFDataOrProps(doc, nullptr);
    // Attaching may have been undone by a detach in between: the editor's
    // reference is set again.
    if (editor->Preview() != this) TWPCustomRtfEdit::SetAttachedEditBox(editor);
}

void TWPPreview::Loaded() {
    TWPCustomRtfEdit::Loaded();
    FLoaded = true;
    if (AttachedEditBox()) Couple();
}

void TWPPreview::CreateWnd() {
    TWPCustomRtfEdit::CreateWnd();
    TWPCustomRtfEdit* editor = AttachedEditBox();
    // Before Loaded the engine does not yet hold the editor's document, so there is no block of it
    // to show.
    if (editor && FLoaded && Memo()->HasData())
        Memo()->SetDisplayedText(editor->Memo()->DisplayedText());
    StartUpdate(WPUPD_PageOrder, 0);
    StartUpdate(WPUPD_Repaint, 0);
}

void TWPPreview::RebuildPaintPages() {
    Memo()->InitializePaintPages();
    Memo()->ReorderPaintPages();
}

void TWPPreview::Paint(kesto::platform::Canvas* canvas) {
    TWPCustomRtfEdit* editor = AttachedEditBox();
    if (!FLoaded || NowDestroying()) return;
    if (editor && (editor->NowDestroying() || editor->Printing())) return;
    TWPRTFEnginePaint* memo = Memo();
    if (editor && memo->HasData()) {
        TWPRTFDataCollectionBase* doc = memo->RTFData();
        TWPRTFDataBlock* shown = memo->DisplayedText();
        if (!shown || !doc->Verify(shown))
            memo->SetDisplayedText(doc->Get(wpIsBody, wpraOnAllPages, QStringLiteral("*")));
        // FInPaintProc stops a paint that is triggered by the rebuild from rebuilding again; such
        // a nested call goes straight to the base.
        if (!FInPaintProc && memo->DisplayedText() &&
            memo->DisplayedText() == editor->Memo()->DisplayedText()) {
            FInPaintProc = true;
            try {
                TTextHeader* header = doc->Header();
                const bool resized = header && header->_UpdatedPageSize;
                // The flag sits in the document's header and is used up here, so one size change
                // gives one rebuild. Without it the page counts decide: 10 here against 12 in the
                // editor rebuilds, 12 against 12 does not.
                if (resized) header->_UpdatedPageSize = false;
                if (resized || memo->PaintPageCount() != editor->Memo()->PaintPageCount())
                    RebuildPaintPages();
            } catch (...) {
                FInPaintProc = false;
                throw;
            }
            FInPaintProc = false;
        }
    }
    TWPCustomRtfEdit::Paint(canvas);
}

void TWPPreview::Refresh(bool SpellCheck) {
    if (!AttachedEditBox()) {
        TWPCustomRtfEdit::Refresh(SpellCheck);
        return;
    }
    if (NowDestroying() || !Memo()->HasData()) return;
    // Unlike Paint this does not compare page counts, because a layout can change while the number
    // of pages stays the same.
    RebuildPaintPages();
    Invalidate();
}

void TWPPreview::DoClickPage() {
    // A click handler replaces the built-in scrolling of the attached editor.
    if (OnClickPage) {
        TWPCustomRtfEdit::DoClickPage();
        return;
    }
    TWPCustomRtfEdit* editor = AttachedEditBox();
    if (FConfiguration == wpPreviewThumbnails && editor && MousePage() >= 0)
        editor->Memo()->SetPageNumber(MousePage());
}

void TWPPreview::HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param) {
    if (NowDestroying()) return;
    // Code is passed by reference, so the test below sees whatever value the base leaves in it.
    TWPCustomRtfEdit::HandleBroadcastMsg(Sender, Code, Param);
    TWPCustomRtfEdit* editor = AttachedEditBox();
    // The engine is cast to TWPRTFEngineBasis before void*, since the address of a base part can
    // differ from that of the whole object. The sender has to pass the same type.
    if (Code == WPMSG_DisplayedTextChanged && editor && Param &&
        Param == static_cast<void*>(static_cast<TWPRTFEngineBasis*>(editor->Memo()))) {
        Memo()->SetDisplayedText(editor->Memo()->DisplayedText());
        Invalidate();
    }
}

} // namespace verbora
