// The manager's changes: resizing and moving objects, changing their
// placement, inserting objects of every kind; and the form check boxes.
#include "engine/document/object_manager.h"

#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_resources.h"
#include "engine/document/document_startup.h"
#include "engine/document/engine_basis.h"
#include "engine/document/environment.h"
#include "engine/document/text_reader.h"
#include "engine/document/virt_page.h"
#include "engine/model/char_attr.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_messages.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace verbora {

namespace {
// New objects replace what is selected: a selected text is deleted, the
// caret goes to where it began. A selection that cannot be deleted
// (protected) is only given up.
void ClearCursorSelection(TWPRTFDataCursor* cursor) {
    // The short circuit means ClearSelection runs only when something is selected. HideSelection
    // then covers both other outcomes: nothing was selected, or the deletion was refused.
    if (cursor->IsSelected() && cursor->ClearSelection(false, false, true)) return;
    cursor->HideSelection();
}
// These codes are written into CharItem at the slot an object occupies: 1 for an object that
// stands alone, 2 and 3 for the two ends of a pair.
constexpr char16_t kObjSingle = 1;
constexpr char16_t kObjOpening = 2;
constexpr char16_t kObjClosing = 3;

// One undo level around a change when undo is active.
class UndoLevel {
public:
    // The flag is taken once, at construction, so the end call matches the start call even if the
    // undo option changes in between. The destructor closes the level on early returns too.
    UndoLevel(TWPRTFDataCollectionBase* doc, bool active) : FDoc(doc), FActive(active) {
        if (FActive) FDoc->StartUndolevel();
    }
    ~UndoLevel() {
        if (FActive) FDoc->EndUndolevel();
    }
    // A copy would end the same level a second time.
    UndoLevel(const UndoLevel&) = delete;
    UndoLevel& operator=(const UndoLevel&) = delete;

private:
    TWPRTFDataCollectionBase* FDoc;
    bool FActive;
};

// The record is addressed by paragraph and character position, not by pointer. An object that has
// no paragraph, or is not found in its own, is skipped silently. Call this before changing the
// property that undo must bring back.
void SaveObjectForUndo(TWPRTFDataCollectionBase* doc, TWPTextObj* obj) {
    TParagraph* par = obj->ParentPar();
    const int32_t pos = par ? par->PositionOfObject(obj) : -1;
    if (pos >= 0) doc->UndoBufferSaveTo(par, wpuSetObjectData, wputChangeObject, pos);
}

void MarkPar(TParagraph* par) {
    par->prop.insert(paprMustReformat);
    par->prop.insert(paprMustInit);
}

// The result is null when there is no global environment, so callers test it before reading its
// Create function.
const TWPObjectClass* ObjectClassFor(TWPRTFDataCollectionBase* doc, const QString& name) {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    return env ? env->GetWPObjectForExtension(doc, name) : nullptr;
}
} // namespace

// The undo option belongs to the engine at the cursor, so a collection without such an engine
// records nothing.
bool TWPObjectEnv::UndoActive() const {
    TWPRTFEngineBasis* engine = FRTFData ? FRTFData->Cursor()->RTFEngine() : nullptr;
    return engine && engine->EditOptions().contains(wpActivateUndo);
}

void TWPObjectEnv::MarkModified() {
    if (FRTFData) FRTFData->SetModified(true);
}

// ---------------------------------------------------------------------
// Sizes and places

void TWPObjectEnv::TextObjectBounds(TWPTextObj* textobj, int32_t w, int32_t h) {
    if (!textobj || !FRTFData) return;
    // Leaving here when the size is the same avoids an undo step that changes nothing.
    if (textobj->Width() == w && textobj->Height() == h) return;
    // SaveObjectForUndo needs a paragraph to address the object, so a free object is resized
    // without opening a level.
    const bool undo = textobj->ParentPar() && UndoActive();
    UndoLevel level(FRTFData, undo);
    if (undo) SaveObjectForUndo(FRTFData, textobj);
    textobj->SetWidth(w);
    textobj->SetHeight(h);
}

// Within one paragraph the character is simply moved. Between paragraphs the object is taken out
// of its slot, inserted at the destination, and given back its old slot code. A null DestPar means
// the object's own paragraph.
bool TWPObjectEnv::MoveCharObjectTo(TWPTextObj* textobj, TParagraph* DestPar,
                                    int32_t DestPosInPar) {
    if (!textobj || !FRTFData) return false;
    TParagraph* source = textobj->ParentPar();
    if (!DestPar) DestPar = source;
    if (!DestPar) return false;
    const bool undo = UndoActive();
    UndoLevel level(FRTFData, undo);
    // The whole source text is saved before it changes. For a move inside one paragraph this
    // single record is enough; a different destination gets its own record below.
    if (undo && source) FRTFData->UndoBufferSaveTo(source, wpuReplaceParText, wputChangeObject);
    const int32_t pos = source ? source->PositionOfObject(textobj) : -1;
    if (source == DestPar && pos >= 0) {
        source->MoveChar(pos, source, DestPosInPar);
    } else {
        char16_t code = kObjSingle;
        uint32_t attr = 0;
        // The slot's code and attribute are read before the slot is deleted. CharAttr may be
        // shorter than the text, in which case the attribute is 0. The deleted mark is dropped so
        // that the object does not arrive marked as deleted.
        if (pos >= 0) {
            code = source->CharItem[size_t(pos)];
            attr = pos < int32_t(source->CharAttr.size()) ? source->CharAttr[size_t(pos)] : 0;
            attr &= ~WPCharAttrDeletedMark;
        }
        // The object is detached before its old slot is deleted, because it has to outlive that
        // slot and is inserted again below.
        textobj->Unlink();
        if (pos >= 0) {
            source->DeleteChar(pos);
            MarkPar(source);
        }
        if (undo) FRTFData->UndoBufferSaveTo(DestPar, wpuReplaceParText, wputChangeObject);
        // Positions outside the text are pulled to its ends: 50 in a paragraph of 12 characters
        // becomes 12, which appends the object.
        const int32_t at = std::clamp(DestPosInPar, 0, DestPar->CharCount);
        DestPar->Insert(at, textobj, attr);
        // The parent link is the test for a successful insert. After this failure the caller's
        // pointer is no longer valid, whereas the early returns above leave the object alone.
        if (textobj->ParentPar() != DestPar) {
            // No slot was free: the object cannot live anywhere.
            delete textobj;
            return false;
        }
        // Insert receives only the object and its attribute, so the code is restored afterwards.
        // Without this an opening or closing object would lose its place in the pair.
        DestPar->CharItem[size_t(at)] = code;
    }
    MarkPar(DestPar);
    MarkModified();
    return true;
}

// Anchors the object in DestPar, or in the paragraph found at the given point, then sets its
// offsets from RtfX and RtfY. Both are in pixels and are converted to twips only at the end.
bool TWPObjectEnv::MoveParObjectTo(TWPTextObj* textobj, TParagraph* DestPar, int32_t RTFPageNr,
                                   int32_t RtfX, int32_t RtfY, TTextObjWrap NewWrapMode) {
    if (!textobj || !FRTFData) return false;
    bool result = false;
    if (!DestPar) {
        // The point decides the paragraph through the formatted page.
        TParagraph* own = textobj->ParentPar();
        TWPRTFDataBlock* block = own ? own->RTFDataBlock() : nullptr;
        // An object without a paragraph or block counts as having 0 pages, so no destination is
        // found and the result is false. Otherwise the page number is clamped: page 7 of 3 pages
        // becomes index 2.
        const int32_t pages = block ? block->_PageListCount() : 0;
        TWPVirtPage* page =
            pages > 0 ? block->GetAPage(std::clamp(RTFPageNr, 0, pages - 1)) : nullptr;
        if (page) {
            const bool pageRelative = textobj->PositionMode() == wpotPage;
            int32_t startY = 0;
            DestPar = page->FindParBeforeY(RtfY, startY, false);
            if (DestPar) {
                // An object that is not placed by page measures Y from its paragraph, so the
                // paragraph's start is subtracted: RtfY 500 with startY 420 leaves 80. A
                // page-relative object keeps the page value.
                if (!pageRelative) RtfY -= startY;
            } else {
                // With no paragraph found for the point, the first text paragraph becomes the
                // anchor. Y then becomes 0 unless the object is page-relative or stands in a
                // header or footer.
                DestPar = page->FindFirstTextParStart(false);
                if (!pageRelative && block->Kind() != wpIsHeader && block->Kind() != wpIsFooter)
                    RtfY = 0;
            }
        }
    }
    if (DestPar) {
        // Tables and rows are only containers here, so the anchor goes down to the first row and
        // then its first cell. Starting from a row, the first step already reaches the cell. A
        // missing child leaves the anchor where it is.
        if (DestPar->ParagraphType() == wpIsTable || DestPar->ParagraphType() == wpIsTableRow) {
            if (TParagraph* child = DestPar->ChildPar()) DestPar = child;
            if (DestPar->ParagraphType() == wpIsTableRow)
                if (TParagraph* cell = DestPar->ChildPar()) DestPar = cell;
        }
        // In its own paragraph the object keeps its character position and only the offsets
        // change. In another paragraph it goes to the start.
        const int32_t pos =
            DestPar == textobj->ParentPar() ? DestPar->PositionOfObject(textobj) : 0;
        const bool undo = UndoActive();
        UndoLevel level(FRTFData, undo);
        // MoveCharObjectTo opens its own undo level inside this one. If it fails the object may be
        // gone, so nothing below may touch it then.
        if (MoveCharObjectTo(textobj, DestPar, pos)) {
            // This record follows the move because it needs the new paragraph and position, and
            // precedes the setters because it must hold the old offsets and wrap.
            if (undo) SaveObjectForUndo(FRTFData, textobj);
            TWPRTFProps* props = FRTFData->RTFProps();
            const int32_t xres = props ? props->FXPixelsPerInchCache : 96;
            const int32_t yres = props ? props->FYPixelsPerInchCache : 96;
            // An inch has 1440 twips, so 48 pixels at 96 per inch become 720. A resolution of zero
            // or less is replaced by 96, which also prevents a division by zero.
            textobj->SetRelX(kesto::platform::MulDivTrunc(RtfX, 1440, xres > 0 ? xres : 96));
            textobj->SetRelY(kesto::platform::MulDivTrunc(RtfY, 1440, yres > 0 ? yres : 96));
            if (NewWrapMode != wpwrUnchanged) textobj->SetWrap(NewWrapMode);
            result = true;
        }
    }
    MarkModified();
    return result;
}

TWPTextObj* TWPObjectEnv::TextObjectAtXY(int32_t RTFPageNr, int32_t x, int32_t Y) {
    if (!FRTFData) return nullptr;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    TWPRTFDataBlock* block = nullptr;
    if (TWPRTFEngineBasis* engine = cursor->RTFEngine()) block = engine->DisplayedText();
    // The text shown by the engine is preferred, but only if the collection still confirms the
    // block; otherwise the cursor's text is searched.
    if (!block || !FRTFData->Verify(block)) block = cursor->RTFData();
    // Here a page number out of range finds nothing, unlike in MoveParObjectTo, where it is
    // clamped.
    if (!block || RTFPageNr < 0 || RTFPageNr >= block->PageCount()) return nullptr;
    TWPVirtPage* page = block->GetAPage(RTFPageNr);
    TWPVirtPageImage* image = page ? page->FindImageXY(x, Y, tsIgnore) : nullptr;
    return image ? image->textobj : nullptr;
}

void TWPObjectEnv::ChangePositionMode(TWPTextObj* textobj, TTextObjType NewPositionMode,
                                      TTextObjWrap NewWrapMode) {
    if (!textobj || !FRTFData) return;
    const bool undo = UndoActive();
    UndoLevel level(FRTFData, undo);
    // The state is saved before the first setter, so wrap and position mode come back together.
    if (undo) SaveObjectForUndo(FRTFData, textobj);
    if (NewWrapMode != wpwrUnchanged) textobj->SetWrap(NewWrapMode);
    // An object that stops being a character in the line moves to the start of its paragraph. The
    // test reads the old mode, so SetPositionMode has to come after it.
    if (textobj->PositionMode() == wpotChar && NewPositionMode != wpotChar)
        MoveCharObjectTo(textobj, textobj->ParentPar(), 0);
    textobj->SetPositionMode(NewPositionMode);
    MarkModified();
}

// ---------------------------------------------------------------------
// Inserting

TWPTextObj* TWPObjectEnv::InsertClass(const QString& ClassName, int32_t w, int32_t h,
                                      TWPTextObjPairMode Mode, TParagraph* Par, int32_t posinpar) {
    if (!FRTFData) return nullptr;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    // Only a call without a paragraph works at the caret and replaces the selection. With Par
    // given, selection and caret are left as they are.
    const bool atCursor = !Par;
    if (atCursor) {
        ClearCursorSelection(cursor);
        Par = cursor->active_paragraph;
        posinpar = cursor->active_posinpar;
    }
    if (!Par) return nullptr;

    std::unique_ptr<TWPObject> embedded;
    auto obj = std::make_unique<TWPTextObj>();
    // The class name selects one of three cases: a horizontal line, an object with embedded data
    // made by a registered class, or, for an empty name or TWPTextObj, a plain custom object.
    if (ClassName.compare(QLatin1String("TWPOHorzLine"), Qt::CaseInsensitive) == 0) {
        obj->SetObjType(wpobjHorizontalLine);
    } else if (!ClassName.isEmpty() && ClassName != QLatin1String("TWPTextObj")) {
        const TWPObjectClass* cls = ObjectClassFor(FRTFData, ClassName);
        // The two specific picture names fall back to the general image class when they have no
        // class of their own.
        if (!cls && (ClassName == QLatin1String("TWPOJpgImage") ||
                     ClassName == QLatin1String("TWPOGifImage")))
            cls = ObjectClassFor(FRTFData, QStringLiteral("TWPOImage"));
        if (cls && cls->Create) embedded = cls->Create(FRTFData);
        // An unknown class ends the call before any object enters the text.
        if (!embedded) return nullptr;
        obj->SetObjType(wpobjImage);
        embedded->SetWidthTW(w);
        embedded->SetHeightTW(h);
    } else {
        obj->SetObjType(wpobjCustom);
    }

    TWPRTFDataBlock* block = Par->RTFDataBlock();
    const bool oldUndo = block ? block->ActivateUNDO() : false;
    // The block's own undo flag is switched for this insertion only and stays off while data is
    // being saved for redo. The guard below puts the old value back on every return.
    if (block) block->SetActivateUNDO(UndoActive() && !FRTFData->FInSaveForRedo);
    struct RestoreUndo {
        TWPRTFDataBlock* block;
        bool value;
        ~RestoreUndo() {
            if (block) block->SetActivateUNDO(value);
        }
    } restore{block, oldUndo};

    obj->SetWidth(w);
    obj->SetHeight(h);
    char16_t code = kObjSingle;
    // The mode flags and the slot code describe the same pairing and must agree: an opening object
    // gets wpobjIsOpening with code 2, a closing one wpobjIsClosing with code 3.
    TWPTextObjModes mode = obj->Mode();
    if (Mode == wpobjOpening) {
        mode.insert(wpobjUsedPairwise);
        mode.insert(wpobjIsOpening);
        code = kObjOpening;
    } else if (Mode == wpobjClosing) {
        mode.insert(wpobjUsedPairwise);
        mode.insert(wpobjIsClosing);
        code = kObjClosing;
    }
    obj->SetMode(mode);
    TWPCharAttr attr;
    FRTFData->DefaultCharAttr(attr);
    const int32_t at = std::clamp(posinpar, 0, Par->CharCount);
    // Ownership is given up before Insert, since the paragraph holds the object once it is linked.
    // If the link is missing, the object is still ours and is deleted here.
    TWPTextObj* inserted = obj.release();
    Par->Insert(at, inserted, attr);
    if (inserted->ParentPar() != Par) {
        delete inserted;
        return nullptr;
    }
    Par->CharItem[size_t(at)] = code;
    MarkPar(Par);
    // The caret moves behind the new object, so typing continues after it.
    if (atCursor && cursor->active_paragraph == Par) cursor->active_posinpar = at + 1;
    FRTFData->ReformatAll(false);
    // Until this line the local pointer owns the embedded data, so the failed insert above frees
    // it.
    if (embedded) inserted->SetObjRef(embedded.release());
    MarkModified();
    return inserted;
}

// Inserts through the paragraph's own InsertNewObject, with the attribute of the current writing
// position. The selection is only hidden; its text stays, unlike in InsertClass.
TWPTextObj* TWPObjectEnv::InsertNewObject(TWPTextObjType ObjType, bool HasClosing, bool IsClosing) {
    if (!FRTFData) return nullptr;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    cursor->HideSelection();
    TParagraph* par = cursor->active_paragraph;
    if (!par) return nullptr;
    const uint32_t attr = cursor->WritingTextAttr() ? cursor->WritingTextAttr()->CharAttr() : 0;
    const int32_t at = std::clamp(cursor->active_posinpar, 0, par->CharCount);
    TWPTextObj* obj = par->InsertNewObject(at, ObjType, HasClosing, IsClosing, attr);
    if (!obj) return nullptr;
    cursor->active_posinpar = at + 1;
    MarkModified();
    return obj;
}

TWPTextObj* TWPObjectEnv::InsertNewObject(TWPTextObjType ObjType) {
    return InsertNewObject(ObjType, false, false);
}

TWPTextObj* TWPObjectEnv::InsertNewObject(TWPTextObjType ObjType, const QString& ParamSource) {
    TWPTextObj* obj = InsertNewObject(ObjType, false, false);
    if (obj) obj->SetSource(ParamSource);
    return obj;
}

// Returns the position used, or -1 if there is no caret paragraph or the object was not linked.
// After -1 the object still belongs to the caller. FRTFData must have been checked before.
int32_t TWPObjectEnv::InsertAtCursor(TWPTextObj* obj, char16_t code) {
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    TParagraph* par = cursor->active_paragraph;
    if (!par) return -1;
    TWPCharAttr attr;
    FRTFData->DefaultCharAttr(attr);
    const int32_t at = std::clamp(cursor->active_posinpar, 0, par->CharCount);
    par->Insert(at, obj, attr);
    if (obj->ParentPar() != par) return -1;
    par->CharItem[size_t(at)] = code;
    return at;
}

TWPTextObj* TWPObjectEnv::NewSingleAtCursor(int32_t& at) {
    auto obj = std::make_unique<TWPTextObj>();
    // The plain pointer is kept because release gives up ownership before the outcome is known;
    // the failure branch needs it to delete the object.
    TWPTextObj* t = obj.get();
    at = InsertAtCursor(obj.release(), kObjSingle);
    if (at < 0) {
        delete t;
        return nullptr;
    }
    return t;
}

// The paragraph is marked first, so that the reformat message finds it due for layout. Repaint and
// caret messages follow, as both depend on the new layout.
void TWPObjectEnv::AfterInsert(TParagraph* par) {
    MarkPar(par);
    FRTFData->BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
    FRTFData->BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
    FRTFData->BroadcastToEngines(WPMSG_CaretMoved, nullptr, nullptr);
    MarkModified();
}

namespace {
// The layout of a selected image that a new one takes over.
struct ReplacedLayout {
    // While this is false the other fields are only defaults and must not be applied.
    bool valid = false;
    TWPTextObjModes mode;
    TTextObjWrap wrap = wpwrAutomatic;
    TWPTextObjFrames frame;
    int32_t w = 0, h = 0, relx = 0, rely = 0;
    TTextObjType position = wpotChar;
};

// Deletes the selected text that a picture takes the place of; with
// `recordIn` (undo active) the deletion is recorded there, so that the
// text comes back with the picture's undo.
void ClearSelectionRecorded(TWPRTFDataCursor* cursor, TWPRTFDataCollectionBase* recordIn) {
    TWPRTFDataBlock* block = cursor->RTFData();
    // The block's flag is forced on only when a record is wanted, and its earlier value is
    // restored afterwards. Without recordIn the deletion runs under whatever setting the block
    // already had.
    const bool was = block && block->ActivateUNDO();
    if (block && recordIn) block->SetActivateUNDO(true);
    ClearCursorSelection(cursor);
    if (block) block->SetActivateUNDO(was);
}

// Returns the layout of a selected image after removing it, or deletes an ordinary selection and
// returns an invalid layout. Both ways the caret ends where the new object belongs.
ReplacedLayout TakeSelectedImage(TWPRTFDataCursor* cursor, TWPRTFDataCollectionBase* recordIn) {
    ReplacedLayout r;
    TWPTextObj* sel = cursor->SelectedObject();
    if (sel && sel->IsImage(false)) {
        // The picture taken out comes back with the undo.
        if (recordIn && sel->ParentPar())
            recordIn->UndoBufferSaveTo(sel->ParentPar(), wpuReplaceParText, wputInsertObject);
        r.valid = true;
        // All values are copied, and the position looked up, before DeleteChar; the old object
        // must not be read after that.
        r.mode = sel->Mode();
        r.wrap = sel->Wrap();
        r.frame = sel->Frame();
        r.w = sel->Width();
        r.h = sel->Height();
        r.relx = sel->RelX();
        r.rely = sel->RelY();
        r.position = sel->PositionMode();
        TParagraph* par = sel->ParentPar();
        const int32_t pos = par ? par->PositionOfObject(sel) : -1;
        cursor->HideSelection();
        if (pos >= 0) {
            // The new image goes where the old one was.
            par->DeleteChar(pos);
            cursor->MoveTo(par, pos);
        }
    } else {
        ClearSelectionRecorded(cursor, recordIn);
    }
    return r;
}

// Records the cursor's paragraph before a picture goes into it.
void SaveCursorParForUndo(TWPRTFDataCursor* cursor, TWPRTFDataCollectionBase* recordIn) {
    if (TParagraph* par = recordIn ? cursor->active_paragraph : nullptr)
        recordIn->UndoBufferSaveTo(par, wpuReplaceParText, wputInsertObject);
}
} // namespace

TWPTextObj* TWPObjectEnv::Insert(std::unique_ptr<TWPObject> data, int32_t w, int32_t h,
                                 const QString& objname, const QString& StreamName) {
    // The object is owned by this call from the start, so each early return frees it.
    if (!data || !FRTFData || !FRTFData->Cursor()->active_paragraph) return nullptr;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    // Undone as one step, with the selection it replaced.
    const bool undo = UndoActive();
    UndoLevel level(FRTFData, undo);
    TWPRTFDataCollectionBase* recordIn = undo ? FRTFData : nullptr;
    // This comes before the paragraph is recorded and the object inserted, because it can move the
    // caret to another place.
    const ReplacedLayout old = TakeSelectedImage(cursor, recordIn);
    // A size of 0 means the object's own size, taken separately for width and height.
    if (w == 0) w = data->WidthTW();
    if (h == 0) h = data->HeightTW();

    SaveCursorParForUndo(cursor, recordIn);
    int32_t at = -1;
    TWPTextObj* t = NewSingleAtCursor(at);
    if (!t) return nullptr;
    TParagraph* par = t->ParentPar();
    t->SetObjType(wpobjImage);
    t->SetWidth(w);
    t->SetHeight(h);
    t->SetName(objname);
    t->SetSource(StreamName);
    // The manager's defaults are set first; a replaced image then overrides its wrap and offsets.
    t->SetWrap(FDefaultWrapMode);
    t->SetPositionMode(FDefaultPositionMode);
    t->SetRelX(FDefaultRelX);
    t->SetRelY(FDefaultRelY);
    if (old.valid) {
        t->SetMode(old.mode);
        t->SetFrame(old.frame);
        // The new picture takes the old width and keeps its own proportions: 2000 by 1000 put in
        // place of an image 3000 wide becomes 3000 by 1500. If either width is not positive, the
        // old size is used unchanged.
        if (old.w > 0 && w > 0) {
            t->SetWidth(old.w);
            t->SetHeight(int32_t(kesto::platform::RoundHalfEven(double(h) * old.w / w)));
        } else {
            t->SetWidth(old.w);
            t->SetHeight(old.h);
        }
        t->SetWrap(old.wrap);
        t->SetRelX(old.relx);
        t->SetRelY(old.rely);
    }
    t->SetObjRef(data.release());
    cursor->MoveTo(par, at + 1);
    AfterInsert(par);
    return t;
}

// Wraps the image in an object of the class registered for BMP. It returns null for an empty image
// or a missing class. A w or h of 0 is filled in for the caller.
std::unique_ptr<TWPObject> TWPObjectEnv::NewWPObjectFromData(const QImage& data, int32_t& w,
                                                             int32_t& h) {
    if (data.isNull() || !FRTFData) return nullptr;
    const TWPObjectClass* cls = ObjectClassFor(FRTFData, QStringLiteral("BMP"));
    if (!cls || !cls->Create) return nullptr;
    std::unique_ptr<TWPObject> obj = cls->Create(FRTFData);
    if (!obj) return nullptr;
    obj->SetCreatedForClassName(QStringLiteral("BMP"));
    obj->AssignBitmap(data);
    const int32_t res = WPScreenResolution() > 0 ? WPScreenResolution() : 96;
    // Pixels become twips at the screen resolution: 200 pixels at 96 per inch give 3000.
    if (w == 0) w = kesto::platform::MulDivTrunc(data.width(), 1440, res);
    if (h == 0) h = kesto::platform::MulDivTrunc(data.height(), 1440, res);
    return obj;
}

std::unique_ptr<TWPObject> TWPObjectEnv::MakeEmbeddableObject(const QImage& data) {
    int32_t w = 0, h = 0;
    std::unique_ptr<TWPObject> obj = NewWPObjectFromData(data, w, h);
    // Here a failure is an exception, so callers do not receive null. The computed size is not
    // passed on.
    if (!obj) throw kesto::platform::EWPIOClassError(GetEngineMessage(meObjGraphicNotLinked));
    return obj;
}

TWPTextObj* TWPObjectEnv::Insert(const QImage& data, int32_t w, int32_t h, const QString& objname,
                                 const QString& StreamName) {
    if (!FRTFData || !FRTFData->Cursor()->active_paragraph) return nullptr;
    // Sizes given as 0 come back filled in, so the final Insert need not ask the object for them.
    std::unique_ptr<TWPObject> obj = NewWPObjectFromData(data, w, h);
    // Without a picture class the text still gets an (empty) object.
    if (!obj) obj = std::make_unique<TWPObject>(FRTFData);
    return Insert(std::move(obj), w, h, objname, StreamName);
}

TWPTextObj* TWPObjectEnv::InsertCopy(const QImage& data, int32_t w, int32_t h,
                                     const QString& objname, const QString& StreamName) {
    // Pictures are shared by value: the caller's picture always stays.
    FCopyGraphic = true;
    // The guard clears the flag on every exit, including an exception from Insert.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FCopyGraphic};
    return Insert(data, w, h, objname, StreamName);
}

TWPTextObj* TWPObjectEnv::InsertField(const QString& FieldName, const QString& FieldMask, int32_t w,
                                      int32_t h) {
    if (!FRTFData || !FRTFData->Cursor()->active_paragraph) return nullptr;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    // The returned layout is ignored: a field replacing an image uses the size passed in.
    TakeSelectedImage(cursor, nullptr);
    int32_t at = -1;
    TWPTextObj* t = NewSingleAtCursor(at);
    if (!t) return nullptr;
    TParagraph* par = t->ParentPar();
    t->SetObjType(wpobjTextObject);
    t->SetWidth(w);
    t->SetHeight(h);
    // The field's name and mask are kept in the general name and source properties of the text
    // object.
    t->SetName(FieldName);
    t->SetSource(FieldMask);
    cursor->MoveTo(par, at + 1);
    AfterInsert(par);
    return t;
}

TWPTextObj* TWPObjectEnv::InsertMovableImage(std::unique_ptr<TWPObject> wpobj) {
    // Unlike Insert, this does not take over the layout of a selected image: the object brings its
    // own size, wraps on both sides and is placed relative to its paragraph.
    if (!wpobj || !FRTFData) return nullptr;
    TWPRTFDataCursor* cursor = FRTFData->Cursor();
    const bool undo = UndoActive();
    UndoLevel level(FRTFData, undo);
    TWPRTFDataCollectionBase* recordIn = undo ? FRTFData : nullptr;
    ClearSelectionRecorded(cursor, recordIn);
    SaveCursorParForUndo(cursor, recordIn);
    int32_t at = -1;
    TWPTextObj* t = NewSingleAtCursor(at);
    if (!t) return nullptr;
    TParagraph* par = t->ParentPar();
    t->SetObjType(wpobjImage);
    // Size and names are read before release below, which leaves wpobj null.
    t->SetWidth(wpobj->WidthTW());
    t->SetHeight(wpobj->HeightTW());
    t->SetName(wpobj->objname());
    t->SetSource(wpobj->StreamName());
    t->SetWrap(wpwrBoth);
    t->SetPositionMode(wpotPar);
    t->SetObjRef(wpobj.release());
    cursor->MoveTo(par, at + 1);
    AfterInsert(par);
    return t;
}

TWPTextObj* TWPObjectEnv::InsertFromHTTP(const QString& url, bool threaded) {
    if (!FRTFData) return nullptr;
    // The suffix comes from the path alone, so a query does not disturb it: photo.png?size=2 gives
    // png. Without a suffix no class can be chosen and nothing is inserted.
    const QString ext = QFileInfo(QUrl(url).path()).suffix();
    const TWPObjectClass* cls = ext.isEmpty() ? nullptr : ObjectClassFor(FRTFData, ext);
    if (!cls || !cls->Create) return nullptr;
    std::unique_ptr<TWPObject> obj = cls->Create(FRTFData);
    if (!obj) return nullptr;
    obj->SetCreatedForClassName(ext);
    obj->SetFileExtension(ext);
    obj->SetStreamName(url);
    bool loaded = false;
    // A threaded call fetches nothing here. It inserts the object with its address as stream name
    // and leaves it marked as not loaded.
    if (!threaded) {
        QByteArray data = WPFetchLinkedResource(url);
        if (!data.isEmpty()) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            loaded = obj->LoadFromStream(&buffer);
        }
    }
    TWPTextObj* t = Insert(std::move(obj), 0, 0);
    // The mark covers all three cases: a threaded call, an empty answer, and data the object could
    // not read.
    if (t && !loaded) {
        TWPTextObjModes m = t->Mode();
        m.insert(wpobjImageNotLoaded);
        t->SetMode(m);
    }
    return t;
}

// ---------------------------------------------------------------------
// Form check boxes

bool GetFormCheckboxState(const TWPTextObj* obj, bool NoException) {
    if (!obj || !obj->IsFORMCHECKBOX()) {
        if (NoException) return false;
        throw EWPException(QString::fromLatin1(WPMsgNotFormCheckbox));
    }
    // Any other text, including an empty one, counts as not checked.
    const QString& p = obj->Params();
    for (const char* on : {"on", "true", "yes", "T"})
        if (p.compare(QLatin1String(on), Qt::CaseInsensitive) == 0) return true;
    return p == QLatin1String("1");
}

void SetFormCheckboxState(TWPTextObj* obj, bool State) {
    if (!obj || !obj->IsFORMCHECKBOX())
        throw EWPException(QString::fromLatin1(WPMsgNotFormCheckbox));
    // The present spelling decides how the new state is written: checking a box that holds "no"
    // writes "yes", while an empty or unknown value becomes "true". This keeps the vocabulary the
    // document already uses.
    const QString& p = obj->Params();
    auto is = [&p](const char* a, const char* b) {
        return p.compare(QLatin1String(a), Qt::CaseInsensitive) == 0 ||
               p.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    QString value;
    if (is("on", "off"))
        value = State ? QStringLiteral("on") : QStringLiteral("off");
    else if (is("yes", "no"))
        value = State ? QStringLiteral("yes") : QStringLiteral("no");
    else if (is("t", "f"))
        value = State ? QStringLiteral("T") : QStringLiteral("F");
    else if (p == QLatin1String("1") || p == QLatin1String("0"))
        value = State ? QStringLiteral("1") : QStringLiteral("0");
    else
        value = State ? QStringLiteral("true") : QStringLiteral("false");
    obj->SetParams(value);
}

} // namespace verbora
