// Drag and drop of text inside an editor and between editors, and files
// dropped from the desktop. The dragged text travels in the native format;
// the drop side takes it from the source editor itself and removes it
// there when it moves, so the drag is always reported as a copy.
#include "engine/document/block_contents.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_resources.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/editor/caret.h"
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_p.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_modes.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/numbers.h"

#include <QBuffer>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <memory>

namespace verbora {

namespace {

// The load format of dropped text: whatever the readers recognise, in the
// fonts of the place it lands.
constexpr char kDropLoadFormat[] = "AUTO-nodefaultfont,";
constexpr char kDropIgnoreFonts[] = "-ignorefonts,-ignorefontsize";
// The extensions of dropped files that open as documents.
constexpr const char* kDocumentExtensions[] = {"RTF", "HTM", "HTML", "TXT"};

// The drag data of an editor: it names the editor the drag started in.
// Data of another process is plain QMimeData and names nobody.
class EditorDragData : public QMimeData {
public:
    QPointer<TWPCustomRtfEdit> Source;
};

bool IsBlank(const TParagraph* p, int32_t i) {
    return p && i >= 0 && i < p->CharCount && p->CharItem[size_t(i)] == u' ';
}
bool IsWordChar(const TParagraph* p, int32_t i) {
    return p && i >= 0 && i < p->CharCount && p->CharItem[size_t(i)] != u' ' && !p->GetObjectRef(i);
}

// An undo level or an undo stream that is closed on every way out.
class DropUndo {
public:
    // A stream records the whole text of the cursor's block; `otherBlock`
    // (a paragraph of the block a cross-block drop lands in) is recorded
    // with it, so that one undo takes the text out there too.
    DropUndo(TWPRTFDataCollectionBase* doc, bool stream, TParagraph* otherBlock = nullptr)
        : FDoc(doc), FStream(stream) {
        if (!FDoc) return;
        if (FStream) {
            // One level for both records; the other one first, as the
            // stream locks further records once it started.
            if (otherBlock) {
                FDoc->StartUndolevel();
                FDoc->UndoBufferSaveTo(otherBlock, wpuReplaceCompleteText, wputDragAndDrop);
            }
            FDoc->UndoStreamStart(wputDragAndDrop);
            if (otherBlock) FDoc->EndUndolevel();
        } else {
            FDoc->StartUndolevel();
        }
    }
    ~DropUndo() {
        if (!FDoc) return;
        if (FStream)
            FDoc->UndoStreamEnd();
        else
            FDoc->EndUndolevel();
    }
    DropUndo(const DropUndo&) = delete;
    DropUndo& operator=(const DropUndo&) = delete;

private:
    TWPRTFDataCollectionBase* FDoc;
    bool FStream;
};

// Deleting records its undo only while the block's switch is on, as typing
// turns it on: for the time of a drop in an editor that records undo.
class BlockUndoSwitch {
public:
    BlockUndoSwitch(TWPRTFDataBlock* block, bool on)
        : FBlock(block), FWas(block && block->ActivateUNDO()) {
        if (FBlock && on) FBlock->SetActivateUNDO(true);
    }
    ~BlockUndoSwitch() {
        if (FBlock) FBlock->SetActivateUNDO(FWas);
    }
    BlockUndoSwitch(const BlockUndoSwitch&) = delete;
    BlockUndoSwitch& operator=(const BlockUndoSwitch&) = delete;

private:
    TWPRTFDataBlock* FBlock;
    bool FWas;
};

// A paragraph-relative object dropped at (px, py) of a formatted page (in
// the page's pixels): its offsets in twips from where the layout anchors
// the paragraph's objects on that page (the line start, and the paragraph's
// top). A point above that anchor (in the margin above) leaves the object
// at the anchor: the page position instead would put it as far below the
// paragraph as the point lies on the page.
void PlaceAtDropPoint(TWPTextObj* obj, TParagraph* par, int32_t pageNr, int32_t px, int32_t py) {
    TWPRTFDataBlock* block = par ? par->RTFDataBlock() : nullptr;
    if (!obj || !block || pageNr < 0 || pageNr >= block->_PageListCount()) return;
    TWPVirtPage* page = block->GetAPage(pageNr);
    if (!page) return;
    const TWPVirtPageImageLineRef* first = nullptr;
    for (int32_t i = 0; i < page->LineCount(); ++i) {
        const TWPVirtPageImageLineRef* l = page->LineAt(i);
        if (l && l->Par == par && (!first || l->Y < first->Y)) first = l;
    }
    const int32_t parX = first ? first->x : 0;
    const int32_t parY = first ? first->Y : 0;
    const int32_t xres = std::max(1, page->XPixelsPerInch());
    const int32_t yres = std::max(1, page->YPixelsPerInch());
    obj->SetRelX(kesto::platform::MulDiv(px - parX, 1440, xres));
    obj->SetRelY(parY < py ? kesto::platform::MulDiv(py - parY, 1440, yres) : 0);
}

} // namespace

TWPCustomRtfEdit::DragExecFunction& TWPCustomRtfEdit::DragExec() {
    static DragExecFunction exec = [](QDrag* drag) {
        return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    };
    return exec;
}

TWPCustomRtfEdit* TWPCustomRtfEdit::DragSourceOf(const QDropEvent* e) {
    if (!e) return nullptr;
    if (auto* ed = dynamic_cast<TWPCustomRtfEdit*>(e->source())) return ed;
    // The viewport of an editor is the widget a drag starts in.
    if (QObject* s = e->source())
        if (auto* ed = dynamic_cast<TWPCustomRtfEdit*>(s->parent())) return ed;
    if (auto* data = dynamic_cast<const EditorDragData*>(e->mimeData())) return data->Source;
    return nullptr;
}

QByteArray TWPCustomRtfEdit::DragText() {
    if (!FMemo || !FMemo->HasData() || !FMemo->Cursor()->IsSelected(true)) return {};
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (!FMemo->SaveSelectionToStream(&out, QString::fromLatin1(WPNativeFormatName))) return {};
    return bytes;
}

void TWPCustomRtfEdit::DoQueryDrag(bool& doIt, int32_t X, int32_t Y) {
    if (OnQueryDrag) OnQueryDrag(this, doIt, X, Y);
}

void TWPCustomRtfEdit::DoStartDrag(int32_t X, int32_t Y) {
    // The press becomes the drag: the rest of it is no selection.
    FIgnoreMouse = true;
    if (!FMemo || !FMemo->HasData()) return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    const QByteArray text = DragText();
    if (text.isEmpty()) return;
    // The selection stays while the cursor follows the drag.
    cur->SetSelectText(false);
    cur->SetLockSelection(true);
    auto* data = new EditorDragData;
    data->Source = this;
    data->setData(FFormatVUV, text);
    data->setText(cur->GetSelTextW());
    // The drag runs its own event loop: not inside the mouse handler that
    // started it, and whatever it does to this editor is looked at after.
    QPointer<TWPCustomRtfEdit> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, data, X, Y] {
            if (!self) {
                delete data;
                return;
            }
            QPointer<QDrag> drag = new QDrag(self->viewport());
            drag->setMimeData(data);
            DragExec()(drag);
            if (drag) drag->deleteLater();
            if (!self) return;
            QObject* target = drag ? drag->target() : nullptr;
            // The release went to the drag: the press ends here.
            self->FMemo->_FMouseDown = false;
            self->FIgnoreMouse = false;
            self->DoEndDrag(target, X, Y);
        },
        Qt::QueuedConnection);
}

void TWPCustomRtfEdit::DoEndDrag(QObject* Target, int32_t X, int32_t Y) {
    (void)Target, (void)X, (void)Y;
    if (FMemo && FMemo->HasData()) FMemo->Cursor()->SetLockSelection(false);
    FLastMouseWasDrag = false;
}

bool TWPCustomRtfEdit::AcceptsDropFrom(TWPCustomRtfEdit* Source) {
    if (Readonly() || FClipboardOptions.contains(wpcoNoInternalDragAndDrop)) return false;
    if (FClipboardOptions.contains(wpcoNoDragAndDropFromOutside) && Source != this) return false;
    return Source != nullptr;
}

// ---------------------------------------------------------------------------
// While dragging
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DragOver(QObject* Source, int32_t X, int32_t Y, TDragState State,
                                bool& Accept) {
    if (FNowDestroy || !FMemo) return;
    auto* source = dynamic_cast<TWPCustomRtfEdit*>(Source);
    Accept = AcceptsDropFrom(source) && FMemo->HasData();
    if (State == dsDragLeave) {
        ShowPreviewMark(nullptr, 0);
        Accept = false;
        if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
        return;
    }
    if (Accept && !FMemo->EditOptionsEx().contains(wpAllowDrawDropBetweenTextBlocks)) {
        CalcMousePageAtXY(X, Y, false);
        const MouseHit hit = HitAtMouse();
        TWPRTFDataBlock* block = hit.par ? hit.par->RTFDataBlock() : nullptr;
        if (block && block != FMemo->Cursor()->RTFData()) Accept = false;
        if (StartAutoScroll(X, Y)) return;
    }
    if (Accept && !FClipboardOptions.contains(wpcoDontMoveCursorDuringDrag)) {
        TWPRTFDataCursor* cur = FMemo->Cursor();
        if (!CPMoveTo(X, Y, source == this)) {
            Accept = false;
        } else {
            TParagraph* par = cur->active_paragraph;
            int32_t pos = cur->active_posinpar;
            TWPTextObj* field = par ? FMemo->OpenCodeAt(par, pos, {wpobjMergeField}) : nullptr;
            if (field && FMemo->_sf) {
                // In show-fields mode text goes before the field.
                cur->MoveTo(field, false, false);
                par = cur->active_paragraph;
                pos = cur->active_posinpar;
                field = nullptr;
            }
            if (par && FMemo->IsProtected(par, pos, true).contains(wpNoInsertChar)) Accept = false;
            if (Accept && field) {
                const TWPEditOptionsEx2 ex2 = FMemo->EditOptionsEx2();
                const TWPSelectionContents what = source->FMemo->HasData()
                                                      ? source->FMemo->Cursor()->SelectionContents()
                                                      : TWPSelectionContents{};
                if (ex2.contains(wpDontAllowDragTextInFields) ||
                    (ex2.contains(wpDontAllowDragImagesInFields) && what.contains(wpImages)) ||
                    (!ex2.contains(wpEnableDragFieldsInFields) && what.contains(wpMergeFields)))
                    Accept = false;
            }
            if (Accept && par) ShowPreviewMark(par, pos);
        }
    }
    if (!Accept) {
        ShowPreviewMark(nullptr, 0);
        // The class library's own test may still take it.
        if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
    }
}

// ---------------------------------------------------------------------------
// The drop
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DragDrop(QObject* Source, int32_t X, int32_t Y) {
    if (FNowDestroy || !FMemo) return;
    ShowPreviewMark(nullptr, 0);
    SaveChanging();
    FDropHandled = false;
    if (OnDragDrop) {
        bool handled = true;
        OnDragDrop(this, Source, X, Y, handled);
        FDropHandled = handled;
    }
    if (FIgnoreNextVCLDrop || FDropHandled) {
        FIgnoreNextVCLDrop = false;
        return;
    }
    auto* source = dynamic_cast<TWPCustomRtfEdit*>(Source);
    if (!AcceptsDropFrom(source) || !FMemo->HasData() || !source->FMemo ||
        !source->FMemo->HasData())
        return;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataCursor* scur = source->FMemo->Cursor();
    const bool fieldSelection = cur->HasFieldSelection();
    // Where it lands.
    const bool between = FMemo->EditOptionsEx().contains(wpAllowDrawDropBetweenTextBlocks);
    CalcMousePageAtXY(X, Y, false);
    TWPRTFPositionAtXYModes modes;
    if (between) modes.insert(wpRTFData_HasPriority);
    const MouseHit hit = HitAtMouse(modes);
    if (!hit.par) return;
    TWPRTFDataBlock* active = cur->RTFData();
    TWPRTFDataBlock* dropBlock = hit.block ? hit.block : hit.par->RTFDataBlock();
    if (!between && dropBlock && dropBlock != active) return;
    const bool crossBlock = between && source == this && dropBlock && dropBlock != active;
    bool abort = false;
    if (BeforeDropText) BeforeDropText(this, X, Y, hit.par, hit.pos, source, abort);
    if (abort) return;
    if (!crossBlock) {
        TWPRTFDataBlock* block = cur->RTFData();
        const bool dontLeave = block && block->Kind() == wpIsBody &&
                               (FMemo->EditOptionsEx().contains(wpDisableEditOfNonBodyDataBlocks) ||
                                FMemo->LayoutMode() == wplayLayout);
        if (FMemo->MoveCursor(FMousePage, FMouseX, FMouseY, dontLeave)) {
            if (FCaret) FCaret->UpdatePos();
            AddHistoryChar(0);
        }
    }
    if (!scur->IsSelected(true)) return;
    // Whole words take a blank along, so that the words stay apart.
    if (!crossBlock && !FClipboardOptions.contains(wpcoNoAutoSelSpaceExtension) &&
        !scur->HasFieldSelection()) {
        int32_t s = 0, e = 0;
        TParagraph* sp = scur->GetBlockStart(s);
        TParagraph* ep = scur->GetBlockEnd(e);
        TParagraph* dp = cur->active_paragraph;
        const int32_t d = cur->active_posinpar;
        if (sp && ep && dp && IsBlank(sp, s - 1) && IsWordChar(sp, s) && IsWordChar(ep, e - 1) &&
            IsBlank(ep, e)) {
            int32_t from = -1, to = -1;
            if (IsBlank(dp, d - 1) && IsWordChar(dp, d)) {
                from = s;
                to = e + 1;
            } else if (IsBlank(dp, d) && IsWordChar(dp, d - 1)) {
                from = s - 1;
                to = e;
            }
            if (from >= 0) {
                const bool locked = scur->LockSelection();
                scur->SetLockSelection(false);
                scur->HideSelection();
                scur->SelectFromHere(sp, from);
                scur->SelectToHere(ep, to);
                scur->SetSelectText(false);
                scur->SetLockSelection(locked);
                // Selecting moved the cursor: in the same editor it goes
                // back to the drop point.
                if (scur == cur) cur->MoveTo(dp, d);
            }
        }
    }
    // Where inserting is forbidden, or onto itself, nothing happens.
    if (!crossBlock) {
        TParagraph* dp = cur->active_paragraph;
        const int32_t d = cur->active_posinpar;
        if (!dp || FMemo->IsProtected(dp, d, true).contains(wpNoInsertChar)) return;
        if (source == this) {
            int32_t s = 0, e = 0;
            TParagraph* sp = cur->GetBlockStart(s);
            TParagraph* ep = cur->GetBlockEnd(e);
            TWPRTFDataBlock* block = dp->RTFDataBlock();
            if (sp && ep && block && sp->RTFDataBlock() == block) {
                const int32_t at = block->GetPosition(dp, d);
                if (at >= block->GetPosition(sp, s) && at <= block->GetPosition(ep, e)) {
                    cur->SetLockSelection(false);
                    return;
                }
            }
        }
        IWPEditLinkCheck* link = nullptr;
        if (dp->GetEditLink(link) && link && !link->DropCheck(this, dp, d)) return;
    }
    TWPRTFDataCollectionBase* doc = FMemo->RTFData();
    DropUndo undo(doc, crossBlock || scur->SelectionContents().contains(wpSelTableCells),
                  crossBlock ? hit.par : nullptr);
    const QByteArray text = source->DragText();
    if (text.isEmpty()) return;
    // The drop point as a position of its block, to find it again once the
    // dragged text is gone from the same block.
    TWPRTFDataBlock* block =
        cur->active_paragraph ? cur->active_paragraph->RTFDataBlock() : nullptr;
    int32_t dropAt = block ? block->GetPosition(cur->active_paragraph, cur->active_posinpar) : 0;
    const bool remove = FClipboardOptions.contains(wpcoAlwaysDeleteInDragSource) || source == this;
    TWPRTFDataBlock* sourceBlock = scur->RTFData();
    BlockUndoSwitch undoSwitch(sourceBlock,
                               remove && source->EditOptions().contains(wpActivateUndo));
    if (remove) {
        scur->SetLockSelection(false);
        int32_t s = 0, e = 0;
        TParagraph* sp = scur->GetBlockStart(s);
        TParagraph* ep = scur->GetBlockEnd(e);
        if (source == this && block && sp && sp->RTFDataBlock() == block && !crossBlock) {
            const int32_t from = block->GetPosition(sp, s), to = block->GetPosition(ep, e);
            if (dropAt > to) dropAt -= to - from;
        }
        const TWPSelectionContents what = scur->SelectionContents();
        if (what.contains(wpSelCompleteTable) && scur->active_paragraph &&
            scur->active_paragraph->ParentPar()) {
            source->DeleteTable();
        } else if (what.contains(wpMergeFields) &&
                   source->FMemo->ProtectedProp().contains(ppIsInsertpoint) && source == this) {
            scur->ClearSelection(true, true, true);
        } else {
            scur->ClearSelection(false, false, true);
        }
        if (source != this) {
            source->ChangeApplied();
            source->DelayedReformat();
        }
    } else {
        cur->HideSelection();
    }
    if (crossBlock) {
        // The other block becomes the active text; the cursor must get to
        // the point found there.
        cur->SetRTFData(dropBlock);
        if (!hit.par || hit.par->RTFDataBlock() != dropBlock ||
            !cur->MoveTo(hit.par, std::clamp(hit.pos, 0, hit.par->CharCount)) ||
            cur->RTFData() != dropBlock) {
            cur->SetRTFData(active);
            doc->UndoStreamEnd();
            doc->Undo();
            doc->UndoStreamStart(wputDragAndDrop);
            return;
        }
        block = dropBlock;
        dropAt = block->GetPosition(cur->active_paragraph, cur->active_posinpar);
    } else if (block && remove && source == this) {
        int32_t pos = 0;
        if (TParagraph* p = block->SetPosition(dropAt, pos)) cur->MoveTo(p, pos);
    }
    InsertFormattedText(text);
    if (source == this && block) {
        // What was dropped is the selection now.
        cur->SetLockSelection(false);
        int32_t pos = 0;
        TParagraph* startPar = block->SetPosition(dropAt, pos);
        TParagraph* endPar = cur->active_paragraph;
        const int32_t endPos = cur->active_posinpar;
        if (startPar && endPar) {
            cur->HideSelection();
            cur->SelectFromHere(startPar, pos);
            cur->SelectToHere(endPar, endPos);
            cur->SetHasFieldSelection(fieldSelection);
        }
    }
    ChangeApplied();
    ReformatAll(false, true, nullptr);
}

bool TWPCustomRtfEdit::InsertFormattedText(const QByteArray& text) {
    if (!FMemo || !FMemo->HasData() || text.isEmpty()) return false;
    QString format = QString::fromLatin1(kDropLoadFormat);
    if (FMemo->EditOptionsEx2().contains(wpAttrChangeOperateOnParAttr))
        format += QString::fromLatin1(kDropIgnoreFonts);
    QByteArray bytes = text;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return FMemo->LoadFromStream(&in, true, format);
}

// ---------------------------------------------------------------------------
// Files from the desktop
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DropFiles(const QStringList& FileNames, int32_t X, int32_t Y) {
    if (!FAcceptFiles || FileNames.isEmpty() || !FMemo) return;
    // Whatever happens, the change is announced.
    struct Applied {
        TWPCustomRtfEdit& E;
        ~Applied() { E.ChangeApplied(); }
    } applied{*this};
    const QString fileName = FileNames.first();
    Changing();
    if (FMemo->HasData()) CPMoveTo(X, Y, false);
    bool proceed = true;
    if (OnDropFile) OnDropFile(this, fileName, proceed);
    if (!proceed) return;
    const QString path = WPLocalResourcePath(fileName, QString());
    const QString ext = QFileInfo(path).suffix().toUpper();
    for (const char* doc : kDocumentExtensions)
        if (ext == QLatin1String(doc)) {
            // Only regular local files of a bounded size are read; the
            // dropped document replaces the text.
            QByteArray data;
            if (WPReadLocalResource(path, data) && FMemo) {
                QBuffer in(&data);
                in.open(QIODevice::ReadOnly);
                FMemo->LoadFromStream(&in, false, QString());
                StartUpdate(WPUPD_Reformat, 0);
            }
            Invalidate();
            return;
        }
    const bool link = FAcceptFilesOptions.contains(wpDropCreatesLinkedImage);
    // A picture is read only from a regular file of a bounded size; a
    // linked one needs no reading now.
    const QFileInfo fi(path);
    if (!link && (!fi.isFile() || fi.size() > kMaxLinkedResourceSize)) return;
    if (!FMemo->HasData()) return;
    try {
        std::unique_ptr<TWPObject> obj = CreateImageObjectForFile(this, path, link);
        if (!obj) return;
        obj->SetWriteRTFMode(wobAutomatic);
        TWPObjectEnv* objects = TextObjects();
        if (!objects) return;
        const bool movable = FAcceptFilesOptions.contains(wpDropCreatesMovableParObject) ||
                             FAcceptFilesOptions.contains(wpDropCreatesMovablePageObject);
        if (movable) {
            int32_t px = 0, py = 0, page = 0;
            const bool onPage = ScreenToRTFPage(X, Y, px, py, page, false);
            TWPRTFDataCursor* cur = FMemo->Cursor();
            if (onPage && cur->active_paragraph) cur->MoveTo(cur->active_paragraph, 0);
            TWPTextObj* placed = objects->InsertMovableImage(std::move(obj));
            if (placed) {
                const TTextObjWrap wrap =
                    FAcceptFilesOptions.contains(wpDropCreatesNoWrapImage) ? wpwrNone : wpwrBoth;
                placed->SetWrap(wrap);
                if (FAcceptFilesOptions.contains(wpDropCreatesMovablePageObject))
                    objects->ChangePositionMode(placed, wpotPage, wrap);
                // Placed where it was dropped, relative to its paragraph or
                // its page.
                if (onPage) {
                    if (placed->PositionMode() == wpotPar)
                        PlaceAtDropPoint(placed, cur->active_paragraph, page, px, py);
                    else
                        objects->MoveParObjectTo(placed, cur->active_paragraph, page, px, py, wrap);
                }
            }
        } else {
            const int32_t w = obj->WidthTW(), h = obj->HeightTW();
            objects->Insert(std::move(obj), w, h);
            ReformatAll(false, true, nullptr);
        }
    } catch (const std::exception&) {
        // A picture that cannot be made inserts nothing.
    }
    Invalidate();
}

// ---------------------------------------------------------------------------
// The Qt side
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::DragMoveEvent(QDragMoveEvent* e, TDragState State) {
    const QPoint p = e->position().toPoint();
    if (FAcceptFiles && e->mimeData() && e->mimeData()->hasUrls()) {
        const QList<QUrl> urls = e->mimeData()->urls();
        const bool file = !urls.isEmpty() && urls.first().isLocalFile();
        e->setDropAction(Qt::CopyAction);
        e->setAccepted(file);
        return;
    }
    TWPCustomRtfEdit* source = DragSourceOf(e);
    bool accept = false;
    try {
        DragOver(source ? static_cast<QObject*>(source) : e->source(), p.x(), p.y(), State, accept);
    } catch (const std::exception& ex) {
        qWarning("drag handler failed: %s", ex.what());
        accept = false;
    }
    e->setDropAction(Qt::CopyAction);
    e->setAccepted(accept);
}

void TWPCustomRtfEdit::dragEnterEvent(QDragEnterEvent* e) {
    DragMoveEvent(e, dsDragEnter);
}

void TWPCustomRtfEdit::dragMoveEvent(QDragMoveEvent* e) {
    DragMoveEvent(e, dsDragMove);
}

void TWPCustomRtfEdit::dragLeaveEvent(QDragLeaveEvent* e) {
    bool accept = false;
    DragOver(nullptr, -1, -1, dsDragLeave, accept);
    e->accept();
}

void TWPCustomRtfEdit::dropEvent(QDropEvent* e) {
    const QPoint p = e->position().toPoint();
    try {
        if (FAcceptFiles && e->mimeData() && e->mimeData()->hasUrls()) {
            QStringList names;
            for (const QUrl& u : e->mimeData()->urls())
                if (u.isLocalFile()) names << u.toLocalFile();
            DropFiles(names, p.x(), p.y());
        } else {
            TWPCustomRtfEdit* source = DragSourceOf(e);
            DragDrop(source ? static_cast<QObject*>(source) : e->source(), p.x(), p.y());
        }
    } catch (const std::exception& ex) {
        qWarning("drop handler failed: %s", ex.what());
    }
    // The text was taken from the source here: the drag must not delete it.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

} // namespace verbora
