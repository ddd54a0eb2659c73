/*
 * Adds to the base editor the built-in answers to dialog requests, the links to tool bar, gutter,
 * rulers and action lists, and some operations that walk the paragraphs of the document. A request
 * enters through OpenDialog; if the base does not handle it, OpenBuiltInDialog runs an editor
 * operation or passes it to FWPDialogCollection. SetFocusValues then carries the new state outward
 * to rulers, tool bar and command state. The paragraph walks change the data first and ask once
 * for a delayed reformat at the end. FDestroying, set first in the destructor, stops the outward
 * updates.
 */
#include "engine/editor/rich_text.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <map>
#include <optional>
#include <tuple>

namespace verbora {

namespace {
// The prefixes the collection's search dialog takes before the text.
constexpr char kFindParamPrefix[] = "@@<FIND>@@=";
constexpr char kReplaceParamPrefix[] = "=";
// The same text as WPPrintRangeDefault in print_types.h; a change to one needs the same change in
// the other.
constexpr char kDefaultPrintRange[] = "@@DEFAULT@@";
} // namespace

TWPCustomRichText::TWPCustomRichText(QWidget* parent)
    : TWPCustomRtfEdit(parent), FCurrAttr(std::make_unique<TWPSetModeControl>(this)) {
    resize(100, 100);
    SetAvailableDialogs({wpStartPrint, wpdiaPrint, wpdiaPrinterSetup, wpStartSave, wpdiaSaveAs,
                         wpdiaLoad, wpdiaCanClose, wpStartNewDocument, wpEditHyperlink, wpdiaFind,
                         wpdiaReplace, wpdiaEditMergefield, wpdiaFontSelect});
    Memo()->_AllowInplaceEdits = true;
    // The values a form relies on when it does not set them.
    SetXOffset(144);
    SetYOffset(144);
    SetXBetween(144);
    SetYBetween(144);
    Memo()->SetSpellIgnoredForObj({wpobjMergeField, wpobjHyperlink});
    SetViewOptions({wpTraditionalMisspellMarkers});
}

TWPCustomRichText::~TWPCustomRichText() {
    // Goes first, because BindActionList, SetFocusValues and DoDelayedUpdate test this flag and
    // then leave out their updates of actions, rulers and tool bar.
    FDestroying = true;
    SetWPToolBar(nullptr);
    FRuler = FVRuler = nullptr;
    SetActionList(nullptr);
    SetActionList2(nullptr);
    // Done through the setter so that a gutter still pointing at this editor has its reference
    // cleared.
    SetWPGutter(nullptr);
}

void TWPCustomRichText::BindActionList(QPointer<TWPActionList>& slot, TWPActionList* value) {
    if (slot.data() == value) return;
    // Only actions whose target is this editor are released; one that meanwhile serves another
    // editor keeps it. The dynamic_cast also skips plain actions and entries whose action is
    // already deleted, as it yields null for both.
    if (TWPActionList* old = slot.data())
        for (const QPointer<QAction>& a : old->Actions)
            if (auto* action = dynamic_cast<TWPCustomAction*>(a.data());
                action && action->UpdateTarget() == this)
                action->SetUpdateTarget(nullptr);
    slot = value;
    if (FDestroying || !value) return;
    // The new actions are refreshed here but not yet aimed at this editor; UpdateBoundActions sets
    // their target.
    for (const QPointer<QAction>& a : value->Actions)
        if (auto* action = dynamic_cast<TWPCustomAction*>(a.data())) action->Update();
}

void TWPCustomRichText::UpdateBoundActions() {
    for (TWPActionList* list : {FActionList.data(), FActionList2.data()}) {
        if (!list) continue;
        // A copy: an update may change the list.
        const QList<QPointer<QAction>> actions = list->Actions;
        for (const QPointer<QAction>& a : actions)
            if (auto* action = dynamic_cast<TWPCustomAction*>(a.data())) {
                // The editor that called this last owns the action, which lets several editors
                // share one list. The target is set before Update so that the action reads the
                // state of this editor.
                action->SetUpdateTarget(this);
                if (FUpdateActionStateAtOnce) action->Update();
            }
    }
}

void TWPCustomRichText::SetWPToolBar(IWPCustomToolCtrlInterface* value) {
    IToolBar = value;
    if (IToolBar) IToolBar->SetRTFedit(this);
}

void TWPCustomRichText::SetWPGutter(IWPRulerCoupling* value) {
    // A gutter that another editor has taken over in the meantime is left with that editor.
    if (FGutter && FGutter->EditBox() == this) FGutter->SetEditBox(nullptr);
    FGutter = value;
    if (FGutter) {
        FGutter->SetEditBox(this);
        FGutter->Invalidate();
    }
}

// ---------------------------------------------------------------------------
// The block being edited
// ---------------------------------------------------------------------------

TWPPagePropertyKind TWPCustomRichText::WorkOnText() {
    // wpIsDeleted stands for "no block at all" here; SetHeaderFooterTextRange relies on it to skip
    // the switch.
    if (!Memo()->HasData() || !Memo()->Cursor()->RTFData()) return wpIsDeleted;
    return Memo()->Cursor()->RTFData()->Kind();
}

void TWPCustomRichText::SetWorkOnText(TWPPagePropertyKind value) {
    if (!Memo()->HasData()) return;
    TWPRTFDataCollectionBase* doc = Memo()->RTFData();
    // The count is taken before Get, which may add the block it is asked for. If the document had
    // 1 block and has 2 afterwards, the block is new and has to be laid out even if nothing else
    // changes.
    const int blocks = doc->Count();
    TWPRTFDataBlock* block = value == wpIsBody ? doc->Get(wpIsBody, wpraOnAllPages, QString())
                                               : doc->Get(value, FHeaderFooterTextRange, QString());
    if (!block) return;
    TWPRTFDataCursor* cur = Memo()->Cursor();
    bool changed = doc->Count() != blocks;
    if (cur->RTFData() != block) {
        // The selection is hidden while the cursor still stands in the old block.
        cur->HideSelection();
        cur->MoveTo(block->FirstPar(), 0, true, false);
        changed = true;
    }
    // The page layouts show every block on its page; the others only one.
    if (LayoutMode() < wplayLayout && Memo()->DisplayedText() != block) {
        SetDisplayedText(block);
        changed = true;
    }
    // The event is raised also when nothing changed, and before the layout is requested, so a
    // handler can rely on the cursor's block but not on new page positions.
    if (OnWorkOnTextChanged) OnWorkOnTextChanged(this);
    // A block made, entered or shown now is laid out. Choosing the block
    // the cursor is in and that is shown already changes nothing to lay
    // out: a reformat then would lay out the whole document for nothing
    // (the main window chooses the body after every load and view change).
    if (changed) {
        DelayedReformat();
    } else {
        StartUpdate(WPUPD_Attributes, 0);
        StartUpdate(WPUPD_Cursor, 0);
        Invalidate();
    }
}

TWPPagePropertyRange TWPCustomRichText::HeaderFooterTextRange() {
    // The answer comes from the block the cursor is in, not from FHeaderFooterTextRange, so it can
    // differ from the value last set, for instance while the cursor is in the body.
    if (!Memo()->HasData() || !Memo()->Cursor()->RTFData()) return wpraIgnored;
    return Memo()->Cursor()->RTFData()->Range();
}

void TWPCustomRichText::SetHeaderFooterTextRange(TWPPagePropertyRange value) {
    // Stored before the switch because SetWorkOnText reads it to choose the block. With the cursor
    // in the body the value is merely remembered, since the body is looked up for all pages.
    FHeaderFooterTextRange = value;
    const TWPPagePropertyKind now = WorkOnText();
    if (now != wpIsDeleted) SetWorkOnText(now);
}

// ---------------------------------------------------------------------------
// OpenDialog
// ---------------------------------------------------------------------------

bool TWPCustomRichText::OpenDialog(TWPCustomRtfEditDialog DialogType, int32_t Param) {
    (void)Param;
    return OpenDialog(DialogType, QString());
}

bool TWPCustomRichText::OpenDialog(TWPCustomRtfEditDialog DialogType, const QString& Param) {
    FNeedAfterExecuteAction = true;
    // The refresh and AfterExecuteAction follow every dialog, also one
    // that throws.
    struct After {
        TWPCustomRichText* e;
        ~After() {
            // Once destruction has begun, neither the refresh nor the handler runs.
            if (e->FDestroying) return;
            e->SetFocusValues(true);
            // Cleared before the handler is called, so the handler finds the request finished.
            e->FNeedAfterExecuteAction = false;
            if (e->AfterExecuteAction) e->AfterExecuteAction(e);
        }
    } after{this};
    // The base's version takes a number and gets 0; the text reaches only the built-in dialogs. A
    // true answer from the base ends the request, while false means it is tried here.
    if (TWPCustomRtfEdit::OpenDialog(DialogType, 0)) return true;
    return OpenBuiltInDialog(DialogType, Param);
}

bool TWPCustomRichText::CollectionDialog(TWPCustomRtfEditDialog DialogType, const QString& Param) {
    // False means either that there is no collection or that its dialog answered no; callers
    // cannot tell the two apart.
    return FWPDialogCollection && FWPDialogCollection->ExecuteFor(DialogType, this, Param);
}

bool TWPCustomRichText::OpenBuiltInDialog(TWPCustomRtfEditDialog DialogType, const QString& Param) {
    switch (DialogType) {
    case wpStartPrint:
        return Print(QString::fromLatin1(kDefaultPrintRange));
    case wpdiaCanClose:
        return CanClose();
    case wpStartNewDocument: {
        const TWPEditOptionsEx ex = EditOptionsEx();
        // The three flags come from the editor's extended options, so the user's settings decide
        // what of styles, page size and default attributes outlives the old text.
        ClearEx(ex.contains(wpDontClearStylesInNew), ex.contains(wpDontResetPagesizeInNew),
                ex.contains(wpSetDefaultAttrInNew));
        // The cursor is placed anew at the start of the first paragraph, because the one it stood
        // in belonged to the text just cleared.
        if (Memo()->HasData())
            if (TParagraph* first = ActiveFirstPar()) Memo()->Cursor()->MoveTo(first, 0, true);
        SetLastFileName(QString());
        Invalidate();
        ShowCursor();
        return true;
    }
    case wpEditHyperlink: {
        // Changing asks whether an edit is allowed, and ChangeApplied reports it. The second call
        // is made only after the hyperlink was really edited, so a cancelled dialog does not count
        // as a change.
        if (!Changing()) return false;
        const bool done = EditHyperlink(QString());
        if (done) ChangeApplied();
        return done;
    }
    case wpdiaFind:
        // A dialog in the collection takes precedence, and its answer is final even if it is
        // false; FindDialog is used only if the collection has none. Searching for "abc" hands the
        // collection "@@<FIND>@@=abc", and the replace case below hands it "=abc".
        if (FWPDialogCollection && FWPDialogCollection->HasDialogFor(DialogType))
            return CollectionDialog(DialogType, QString::fromLatin1(kFindParamPrefix) + Param);
        return FindDialog(Param);
    case wpdiaReplace:
        if (FWPDialogCollection && FWPDialogCollection->HasDialogFor(DialogType))
            return CollectionDialog(DialogType, QString::fromLatin1(kReplaceParamPrefix) + Param);
        return ReplaceDialog(Param);
    case wpdiaEditCurrentStyle:
        // The collection gets a fixed text here and in the next two cases; the caller's Param is
        // dropped.
        return CollectionDialog(DialogType, QStringLiteral("edit"));
    case wpdiaCreateNewStyle:
        return CollectionDialog(DialogType, QStringLiteral("new"));
    case wpdiaSectionPageSetup:
        return CollectionDialog(DialogType, QStringLiteral("@SECT@"));
    case wpdiaEditMergefield:
        return EditMergeField(QString()) != nullptr;
    case wpdiaFontSelect:
        return FontSelect();
    case wpdiaSaveAsPDF:
    case wpdiaSpellCheck:
    case wpdiaThesaurus:
    case wpdiaEditStyleSheet:
    case wpdiaSpellCheckSetup:
    case wpdiaPageSetup:
    case wpdiaTabstops:
    case wpdiaInsertSymbol:
    case wpdiaManageHeaderFooter:
    case wpdiaBulletOutline:
    case wpdiaBorders:
    case wpdiaParagraphProp:
    case wpdiaPreview:
    case wpdiaReportBands:
    case wpdiaFormula:
    case wpdiaTable:
        return CollectionDialog(DialogType, QString());
    case wpdiaSendByEMail:
    case wpdiaInsertCode:
    case wpdiaSwitchEditmode:
    case wpdiaImageProperties:
        // Reached only if the base did not handle these requests, for which there is no built-in
        // dialog.
        return false;
    case wpdiaPrint:
        return PrintDialog(QString());
    case wpdiaPrinterSetup:
        return PrinterSetup();
    case wpStartSave:
        return Save(QString(), QString());
    case wpdiaSaveAs:
        return SaveAs(QString(), QString());
    case wpdiaLoad:
        return Load(QString(), QString());
    case wpdiaInsertGraphic:
        return InsertGraphicDialog(QString(), false, QString(), {}) != nullptr;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Document operations
// ---------------------------------------------------------------------------

bool TWPCustomRichText::DeleteMarkedChar(bool InAllText, bool DeleteEmptyParAndTables) {
    if (!Memo()->HasData()) return false;
    TWPRTFDataCollectionBase* doc = Memo()->RTFData();
    std::vector<TWPRTFDataBlock*> blocks;
    if (InAllText) {
        // The block pointers are gathered before any text is touched, so both modes share the loop
        // below.
        for (int i = 0; i < doc->Count(); ++i)
            blocks.push_back(doc->Items(i));
    } else if (TWPRTFDataBlock* block = Memo()->Cursor()->RTFData(); block && block->_FFirstPar()) {
        blocks.push_back(block);
    }
    bool deleted = false;
    for (TWPRTFDataBlock* block : blocks) {
        if (!DeleteEmptyParAndTables) {
            // Next steps through child paragraphs as well, so table cells are covered without any
            // recursion.
            for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
                if (p->DeleteMarkedChar(false)) deleted = true;
            continue;
        }
        // Along the top level; a paragraph left empty by the deletion
        // (with empty children) goes too.
        for (TParagraph* p = block->_FFirstPar(); p;) {
            // Fetched before the deletion, since p can be gone by the end of this pass.
            TParagraph* next = p->NextPar();
            if (p->DeleteMarkedChar(true)) {
                deleted = true;
                bool empty = p->CharCount == 0;
                // Next runs on beyond the children of p, so HasParent ends the search at the first
                // paragraph outside. A table whose cells hold 0, 0 and 3 characters stays; one
                // with 0, 0 and 0 goes.
                for (TParagraph* c = p->ChildPar(); empty && c; c = c->Next()) {
                    if (!c->HasParent(p)) break;
                    if (c->CharCount != 0) empty = false;
                }
                // The only paragraph of a block stays.
                if (empty && (p->PrevPar() || next)) {
                    // The cursor has to leave p while p still exists. next is null if p is the
                    // last paragraph, but then the test above guarantees a previous one.
                    Memo()->Cursor()->ParagraphLeaving(p, next);
                    p->DeleteParagraph();
                }
            }
            p = next;
        }
    }
    if (deleted) DelayedReformat();
    return deleted;
}

int32_t TWPCustomRichText::SetCharacterSet(char16_t FromChar, char16_t ToChar, int32_t CharSet,
                                           const QString& FontName) {
    if (!Memo()->HasData()) return 0;
    TWPRTFDataCollectionBase* doc = Memo()->RTFData();
    TWPRTFProps* props = doc->RTFProps();
    TWPRTFDataBlock* body = doc->Body();
    if (!props || !props->Attributes() || !body) return 0;
    TWPAttrCache* cache = props->Attributes();
    // -1 keeps each character's own font; only a given name is added to the font table.
    int32_t fontNr = -1;
    if (!FontName.isEmpty()) fontNr = props->AddFontName(FontName);
    // Each attribute index is derived once.
    std::map<uint32_t, uint32_t> derived;
    int32_t count = 0;
    // Only the body is walked; headers, footers and other blocks keep their attributes.
    for (TParagraph* p = body->_FFirstPar(); p; p = p->Next()) {
        bool changed = false;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            const char16_t c = p->CharItem[size_t(i)];
            if (c < FromChar || c > ToChar) continue;
            // A paragraph may hold fewer attribute words than characters. NeedAttr is asked to
            // supply them, and if the array is still too short the rest of the paragraph is left
            // alone.
            if (size_t(i) >= p->CharAttr.size()) p->NeedAttr();
            if (size_t(i) >= p->CharAttr.size()) break;
            const uint32_t word = p->CharAttr[size_t(i)];
            // The index without the flags is the key of the map, so characters that differ only in
            // their flags share one entry. For "aXbX" with the range X to X and equal attributes,
            // the cache is asked for a new index once and count ends at 2.
            const uint32_t index = word & WPCharAttrIndexBits;
            auto it = derived.find(index);
            if (it == derived.end()) {
                TWPCharAttr ca;
                // The new set starts from the existing one, so properties other than font,
                // character set and colour are carried over.
                cache->GetCharAttr(index, ca);
                if (fontNr >= 0) ca.SetCode(WPAT_CharFont, uint16_t(fontNr));
                ca.SetCode(WPAT_CharCharset, uint16_t(CharSet));
                ca.SetCode(WPAT_CharColor, 255);
                it = derived.emplace(index, uint32_t(cache->GetIndex(ca)) & WPCharAttrIndexBits)
                         .first;
            }
            // The flag byte of the word stays.
            p->CharAttr[size_t(i)] = (word & ~WPCharAttrIndexBits) | it->second;
            changed = true;
            ++count;
        }
        // Marked only where a character was changed, so that untouched paragraphs are not flagged
        // for the reformat.
        if (changed) p->prop.insert(paprMustInit);
    }
    if (count > 0) DelayedReformat();
    return count;
}

bool TWPCustomRichText::SetTabPos(int32_t PosInTwips, TTabKind Kind, int32_t FillColor,
                                  TTabFill FillMode, bool Delete) {
    if (Delete) return TabstopDelete(PosInTwips);
    // TabstopAdd takes the fill mode before the colour, the reverse of this method's order.
    return TabstopAdd(PosInTwips, Kind, FillMode, FillColor);
}

// ---------------------------------------------------------------------------
// State feedback
// ---------------------------------------------------------------------------

// DoUpdateCharAttr, DoUpdateParAttr and the command state: rich_text_commands.cpp.

void TWPCustomRichText::SetFocusValues(bool Always) {
    TWPCustomRtfEdit::SetFocusValues(Always);
    if (FDestroying) return;
    UpdateRulerValues();
    // Repeated on each refresh so that a tool bar shared by several editors follows the one
    // updated last.
    if (IToolBar) IToolBar->SetRTFedit(this);
    DoUpdateCharAttr();
    DoUpdateEditState();
}

void TWPCustomRichText::UpdateRulerValues() {
    if (!Memo()->HasData() || !GetActiveText() || !DisplayedText()) return;
    // With one ruler for several split views, only the editor focused last may write to it;
    // otherwise the views would overwrite each other's values. This holds for the gutter too.
    if (Memo()->EditOptionsEx2().contains(wpRulerSharedBySplitscreenEditors)) {
        TVerboraEnviroment* env = GlobalEditorEnvironment();
        if (env && env->LastFocusedEditor != this) return;
    }
    if (FGutter && !FGutter->Destroying()) {
        FGutter->SetEditBox(this);
        FGutter->Invalidate();
        // Update is left out while a reformat is pending, since the line positions would still be
        // the old ones; the Invalidate above is enough until then.
        if (!PendingUpdate(WPUPD_Reformat)) FGutter->Update();
    }
    if (!FRuler && !FVRuler) return;
    TWPRTFDataCollectionBase* doc = Memo()->RTFData();
    TWPRTFEnginePaint* memo = Memo();
    const double desktopZoom = double(memo->CurrentZooming());
    // Without a usable zoom from the engine, the editor's percentage is turned into a factor: 150
    // becomes 1.5.
    const double zoom = desktopZoom > 0 ? desktopZoom : Zooming() / 100.0;
    TWPRTFDataCursor* cur = memo->Cursor();
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) {
        // Without a paragraph at the cursor the rulers get the document but no editor.
        for (IWPRulerCoupling* ruler : {FRuler, FVRuler})
            if (ruler && !ruler->Destroying()) ruler->UpdateFrom(doc, nullptr, nullptr);
        return;
    }
    // The cursor's page on screen: the rulers count from its edges.
    std::optional<QPoint> page;
    TWPRTFDataBlock* block = nullptr;
    int32_t rtfPage = -1;
    // A negative k means the cursor's place is on no paint page. page then stays empty and the
    // rulers keep their former offset.
    const int32_t k = memo->GetPageWithParEx(par, cur->active_posinpar, block, rtfPage);
    if (k >= 0) {
        // Page positions count from the start of the whole view, so the scroll offset is taken
        // off: a page at 200 with an offset of 50 lies at 150 in the viewport.
        QPoint at(memo->GetPaintPageLeft(k) - memo->LeftOffset(),
                  memo->GetPaintPageTop(k) - memo->TopOffset());
        page = viewport()->mapToGlobal(at);
    }
    // Each ruler comes with the lowest layout mode in which it gets margins and with its
    // direction, which picks x or y of the page corner.
    for (auto [ruler, pageLayout, horizontal] : {std::tuple{FRuler, wplayExtendedPageGap, true},
                                                 std::tuple{FVRuler, wplayLayout, false}}) {
        if (!ruler || ruler->Destroying()) continue;
        ruler->SetZoom(zoom);
        if (page) {
            if (auto* w = dynamic_cast<QWidget*>(ruler)) {
                // The corner goes through screen coordinates because ruler and viewport are
                // different widgets, each with its own origin. A ruler that is no QWidget cannot
                // be mapped and keeps its offset.
                const QPoint local = w->mapFromGlobal(*page);
                ruler->FOffset(horizontal ? local.x() : local.y());
            }
        }
        ruler->SetMargins(LayoutMode() >= pageLayout ? 3 : 0);
        ruler->UpdateFrom(doc, this, nullptr);
    }
}

void TWPCustomRichText::DoDelayedUpdate(int32_t WPUPD_Code, int32_t Param) {
    TWPCustomRtfEdit::DoDelayedUpdate(WPUPD_Code, Param);
    if (FDestroying || (WPUPD_Code != WPUPD_Rulers && WPUPD_Code != WPUPD_RulersCursor)) return;
    // The rulers are measured from the layout, so they wait while a reformat is still to come.
    if (PendingUpdate(WPUPD_Reformat) || !Memo()->HasData()) return;
    TWPRTFDataBlock* shown = Memo()->DisplayedText();
    // A block without pages has not been laid out, which leaves the rulers nothing to measure.
    if (shown && shown->_PageListCount() > 0) UpdateRulerValues();
}

bool TWPCustomRichText::ScrollLinePos(TParagraph* par, int32_t posinpar, bool LimitScrolling) {
    const bool moved = TWPCustomRtfEdit::ScrollLinePos(par, posinpar, LimitScrolling);
    // Gutter and vertical ruler follow the vertical position, so they are redrawn whether or not
    // the base reports a move.
    if (FGutter) FGutter->Invalidate();
    if (FVRuler) FVRuler->Invalidate();
    return moved;
}

// ---------------------------------------------------------------------------
// The editor of the accessories' dialogs
// ---------------------------------------------------------------------------

TWPCustomRtfEdit* ActiveEditBox(TWPCustomRtfEdit* Editor) {
    // A given editor wins here and the focused one is the fallback; LastFocusedEditBox ranks them
    // the other way round. With A passed in and B focused last, this returns A and the other
    // returns B.
    if (Editor) return Editor;
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    return env ? env->LastFocusedEditor : nullptr;
}

TWPCustomRtfEdit* LastFocusedEditBox(TWPCustomRtfEdit* Editor) {
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    if (env && env->LastFocusedEditor) return env->LastFocusedEditor;
    // Also the answer when there is no environment, so the result is null only if Editor is null
    // as well.
    return Editor;
}

bool HasActiveEditBox(TWPCustomRtfEdit* Editor) {
    return ActiveEditBox(Editor) != nullptr || LastFocusedEditBox(Editor) != nullptr;
}

} // namespace verbora
