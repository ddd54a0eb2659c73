// The editor window's life: creation with its defaults and engine hooks,
// destruction in a fixed order, the window handle and the properties that
// live in the window or go straight to the engine.
#include "engine/editor/rtf_edit.h"

#include "engine/document/block_contents.h"
#include "engine/document/custom_syntax.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/font_facade.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/editor/caret.h"
#include "engine/editor/clipboard_formats.h"
#include "engine/editor/draw_frame_var.h"
#include "engine/editor/edit_box_links.h"
#include "engine/editor/editor_environment.h"
#include "engine/editor/paper_definitions.h"

#include <QFrame>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace verbora {

// Returns a reference to one static string, so assigning through it changes the page hint format
// for the whole program. The string is built from the default on the first call.
QString& WPPageHintFormat() {
    static QString format = QString::fromLatin1(WPDefaultPageHintFormat);
    return format;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TWPCustomRtfEdit::TWPCustomRtfEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    // The window: framed by BorderStyle, mouse moves reported, keyboard
    // focus by click and tab. The engine paints every pixel of the viewport.
    SetScrollBars(ssBoth);
    // Set directly because FBorderStyle already starts as bsNone and SetBorderStyle returns early
    // for an unchanged value; the scroll area's own default frame would otherwise stay.
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Text dragged from editors lands on the viewport.
    viewport()->setAcceptDrops(true);
    // Pinch zooms and a pan scrolls (DoGesture).
    grabGesture(Qt::PinchGesture);
    grabGesture(Qt::PanGesture);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Input methods compose into the editor; the bars' actions become
    // scroll codes.
    setAttribute(Qt::WA_InputMethodEnabled);
    ConnectScrollBars();
    WPInstallEditAccessibleFactory();

    // The engine has to exist before BindEngine, the caret and the offset setters below, which all
    // use FMemo without testing it.
    FMemo = std::make_unique<TWPRTFEnginePaint>();
    FVKLeftMouseButton = 1;
    FMemo->_AfterPrepareDoubleBuffer = [this](void*, kesto::platform::Canvas* buffer) {
        // The hook draws on the canvas the engine paints its buffer with.
        kesto::platform::Canvas* previous = FBufferCanvas;
        FBufferCanvas = buffer;
        // Puts the previous canvas back when the hook is left, also when DoPaintBuffered throws,
        // so FBufferCanvas never keeps pointing at a buffer whose preparation is over.
        struct Restore {
            kesto::platform::Canvas*& slot;
            kesto::platform::Canvas* value;
            ~Restore() { slot = value; }
        } restore{FBufferCanvas, previous};
        DoPaintBuffered();
    };

    // Every editor offers the same formats.
    FFormatVUV = QString::fromLatin1(kClipboardFormats[0].MimeType);
    FFormatVUVSec = QString::fromLatin1(kClipboardFormats[1].MimeType);
    FFormatVUVStyle = QString::fromLatin1(kClipboardFormats[2].MimeType);
    FFormatHTM = QString::fromLatin1(kClipboardFormats[3].MimeType);
    FFormatRTF = QString::fromLatin1(kClipboardFormats[4].MimeType);

    FWantTabs = true;
    FWantReturns = true;
    FPaperDefs = std::make_unique<TWPPaperDefinitionCollection>(this);
    FFrameVar = std::make_unique<TWPDrawFrameVar>(this);
    FDefaultNumberIndent = 360;

    BindEngine();

    FCaret = std::make_unique<TWPCaret>(this, FMemo.get());
    // A saved blink time at or above kCaretNoBlinkTime gives a steady caret.
    FCaret->SetBlink(WPSavedCaretBlinkTime() < kCaretNoBlinkTime);

    FHyperLinkCursor = crArrow;
    FTextObjectCursor = crHandPoint;
    FRTFText = std::make_unique<TWPRTFBlobContents>(FMemo.get());
    FIDETextHeader = std::make_unique<TTextHeader>(nullptr);
    FIDERTFVariables = std::make_unique<TWPRTFExtraDataCollection>();
    FIDEPrintParameter = std::make_unique<TWPPrintParameter>();
    FClickableCodes = TWPTextObjTypes{wpobjHyperlink};
    FScrollVMulti = 1.0f;
    FScrollHMulti = 1.0f;
    FFont = std::make_unique<TWPFont>();

    SetXOffset(144);
    SetXBetween(144);
    SetYOffset(144);
    SetYBetween(144);
    SetZoomMode(0);
    FAvailableDialogs = TWPCustomRtfEditDialogs{wpStartPrint};

    // As a child of the widget the timer is deleted by Qt, which is why the destructor only stops
    // it. Being single-shot, it calls CheckTimer once for each start.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    QObject::connect(FTimer, &QTimer::timeout, this, [this] { CheckTimer(); });
}

// Every hook captures this editor as a plain pointer, which works because the editor owns the
// engine. A hook the engine could still fire while it is being destroyed must also be cleared in
// the destructor.
void TWPCustomRtfEdit::BindEngine() {
    TWPRTFEnginePaint* e = FMemo.get();
    e->_EditBox = this;
    e->FHostControl = static_cast<TWPCustomRtfEdit*>(this);
    // The event member is read when the hook fires, not when it is bound, so a handler may be
    // assigned at any later time. Without one, allowed keeps the engine's value.
    e->OnLeaveRTFDataBlock = [this](void*, TWPRTFDataBlock* from, TWPRTFDataBlock* to,
                                    bool& allowed) {
        if (OnLeaveRTFDataBlock) OnLeaveRTFDataBlock(this, from, to, allowed);
    };
    e->_OnInitializeRTFDataObject = [this](TWPRTFEngineBasis*) { DoInitializeRTFDataObject(); };
    // The design values go into the first document once.
    e->_OnInitializedRTFData = [this](TWPRTFEngineBasis*) { DoInitializedRTFData(); };
    e->OnEditFieldFocus = [this](void*, const QString& name, bool enter, TWPTextObj* field,
                                 bool& abort) { DoEditFieldFocus(name, enter, field, abort); };
    e->OnChangeZooming = [this](TWPRTFEngineEdit*) {
        if (OnChangeZooming) OnChangeZooming(this);
    };
    e->_OnStartPaint = [this](void*, QImage* buffer) { DoStartPaint(buffer); };
    e->_OnEndPaint = [this](void*) { DoEndPaint(); };
    // The code is passed on by reference, so what HandleBroadcastMsg writes into it reaches the
    // sending engine.
    e->_OnBroadcastMsg = [this](TWPRTFEngineEdit* sender, int32_t& code, void* param) {
        HandleBroadcastMsg(sender, code, param);
    };
    e->FOnPaintDesktopBackground = [this](void*, kesto::platform::Canvas* canvas, const QRect& r) {
        DoPaintDesktopBackground(canvas, r);
    };
    // Only the bar of the changed axis is updated; the engine's last argument is left as it came.
    e->OnChangeScrollPosition = [this](void*, TWPRTFEngineEdit*, bool horz, bool&) {
        if (horz)
            UpdateHorzScrollBar();
        else
            UpdateVertScrollBar();
    };
    // The automatic capitals run as the engine prepares a paragraph.
    e->_InternBeforeInitializePar = [this](void*, TWPRTFEngineBasis* engine, TWPRTFDataBlock* block,
                                           TParagraph* par) {
        DoBeforeInitializePar(engine, block, par);
    };
    BindCursorHooks();
}

std::unique_ptr<TWPCustomRtfEdit> TWPCustomRtfEdit::CreateDynamic() {
    auto edit = std::make_unique<TWPCustomRtfEdit>();
    edit->_MakeDynamic();
    return edit;
}

// With FIDEValueLoaded set, CreateWnd skips Loaded. Such an editor, if shown, is therefore not
// cleared, gets no grid data hook from there and sends no wpAfterLoaded.
void TWPCustomRtfEdit::_MakeDynamic() {
    FIDEValueLoaded = true;
    FIsDynamic = true;
}

// Ends the dynamic state but still counts the design values as loaded, so showing the editor later
// does not run Loaded over text it already holds.
void TWPCustomRtfEdit::_MakeEditable() {
    FIDEValueLoaded = true;
    FIsDynamic = false;
}

// ---------------------------------------------------------------------------
// Destruction
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::BeforeDestruction() {
    // Set first: from here HandleAllocated answers false, showEvent creates no window and the grid
    // data hook no longer asks for an adapter.
    FNowDestroy = true;
    if (FCaret) {
        FCaret->SetActive(false);
        FCaret->SetVisible(false);
    }
    _RefreshMsglist();
    if (FPreview) {
        TWPCustomRtfEdit* preview = FPreview;
        // Cleared before the call, so this editor no longer names the preview while
        // SetAttachedEditBox, which descendants may override, is running. It also makes a second
        // pass skip this block.
        FPreview = nullptr;
        try {
            preview->SetAttachedEditBox(nullptr);
        } catch (...) {
            // A preview that fails to let go must not stop the editor going;
            // it must not keep a reference to it either.
            if (preview->FAttachedEditBox == this) preview->FAttachedEditBox = nullptr;
        }
    }
}

// The virtual call below reaches only this class's BeforeDestruction, since the descendant's part
// is already gone. Code that needs an override to run must call it before deleting the editor; the
// repeated call here then finds FPreview already null.
TWPCustomRtfEdit::~TWPCustomRtfEdit() {
    BeforeDestruction();
    FNowDestroy = true;
    // The timer object lives until the base class destructor, so it is stopped before the engine
    // and caret go.
    StopTimer();
    _RefreshMsglist();
    if (FAttachedEditBox) {
        // A preview going away: its editor forgets it.
        if (FAttachedEditBox->FPreview == this) FAttachedEditBox->FPreview = nullptr;
        FAttachedEditBox = nullptr;
    }
    if (TVerboraEnviroment* env = GlobalEditorEnvironment())
        if (env->LastFocusedEditor == this) env->LastFocusedEditor = nullptr;
    // Each collection removes its links to this editor; it then asks the
    // editor to forget it, so work on a copy of the list.
    const std::vector<TWPEditBoxLinkCollection*> linked = FEditBoxLinkCollections;
    for (TWPEditBoxLinkCollection* c : linked)
        c->Remove(this);
    FEditBoxLinkCollections.clear();
    FFrameVar.reset();
    // The engine must not call back into a half-destroyed window.
    if (FMemo) {
        // A document shared with other editors outlives this one.
        if (FMemo->HasData()) FMemo->RTFData()->OnGridUpdateGetDataAdapter = nullptr;
        FMemo->_OnBroadcastMsg = nullptr;
        FMemo->_InternBeforeInitializePar = nullptr;
        FMemo->_OnStartPaint = nullptr;
        FMemo->_OnEndPaint = nullptr;
        FMemo->_AfterPrepareDoubleBuffer = nullptr;
        FMemo->FOnPaintDesktopBackground = nullptr;
        FMemo->OnChangeScrollPosition = nullptr;
        FMemo->_EditBox = nullptr;
        FMemo->FHostControl = nullptr;
    }
    // reset nulls FMemo before it deletes the engine, so GetRTData and GetRTFEngine answer nullptr
    // to anything that asks during the engine's destruction.
    FMemo.reset();
    // The caret was built with plain pointers to the editor and the engine, and the engine no
    // longer exists at this point.
    if (FCaret) FCaret->Detach();
    // Moved out first, so Caret() already answers nullptr while the caret's destructor runs. The
    // syntax and the font below go the same way.
    std::unique_ptr<TWPCaret> caret = std::move(FCaret);
    caret.reset();
    FPaperDefs.reset();
    FAttrStack.clear();
    FRTFText.reset();
    FIDETextHeader.reset();
    FIDERTFVariables.reset();
    FIDEPrintParameter.reset();
    std::unique_ptr<TWPAbstractCustomSyntax> syntax = std::move(FCustomSyntax);
    syntax.reset();
    std::unique_ptr<TWPFont> font = std::move(FFont);
    font.reset();
}

void TWPCustomRtfEdit::_RefreshMsglist() {
    FWM_VERBORAUPDATEFlags.fill(false);
}

// ---------------------------------------------------------------------------
// The control base
// ---------------------------------------------------------------------------

TWPRTFDataCollectionBase* TWPCustomRtfEdit::GetRTData() {
    return FMemo ? FMemo->RTFData() : nullptr;
}

TWPRTFEngineBasis* TWPCustomRtfEdit::GetRTFEngine() {
    return FMemo.get();
}

void TWPCustomRtfEdit::DoUpdateState(TWPEditBoxLinkMsg State) {
    // A copy, because a handler may add or remove collections while the loop runs. One added
    // during the pass is first told at the next call.
    const std::vector<TWPEditBoxLinkCollection*> linked = FEditBoxLinkCollections;
    for (TWPEditBoxLinkCollection* c : linked)
        if (c->OnOnUpdateState) c->OnOnUpdateState(c->Owner(), this, State);
}

// Null is ignored and a collection is entered once only, so DoUpdateState tells it of each state a
// single time.
void TWPCustomRtfEdit::AddEditBoxLinkCollection(TWPEditBoxLinkCollection* collection) {
    if (!collection) return;
    if (std::find(FEditBoxLinkCollections.begin(), FEditBoxLinkCollections.end(), collection) ==
        FEditBoxLinkCollections.end())
        FEditBoxLinkCollections.push_back(collection);
}

void TWPCustomRtfEdit::RemoveEditBoxLinkCollection(TWPEditBoxLinkCollection* collection) {
    FEditBoxLinkCollections.erase(
        std::remove(FEditBoxLinkCollections.begin(), FEditBoxLinkCollections.end(), collection),
        FEditBoxLinkCollections.end());
}

// ---------------------------------------------------------------------------
// Window handle
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    // Showing the editor again after hiding it finds the flag set and does nothing; after
    // DestroyWnd the next show builds the window state anew.
    if (!FHandleAllocated && !FNowDestroy) CreateWnd();
}

void TWPCustomRtfEdit::CreateWnd() {
    // Set before the work below, so code that asks HandleAllocated during it already gets true.
    FHandleAllocated = true;
    // Has to run before the FNeedInitRTFData test below, because Loaded is what sets that flag
    // when a stored document is there.
    if (!FIDEValueLoaded) Loaded();
    Resize();
    if (FCaret) FCaret->SetVisible(true);
    if (FNeedInitRTFData) {
        CheckHasBody();
        Invalidate();
        FNeedInitRTFData = false;
    }
    StartUpdate(WPUPD_Reformat, 0);
    StartUpdate(WPUPD_Repaint, 0);
}

// Only the window state goes. The document, the engine and FIDEValueLoaded stay, so a later
// CreateWnd keeps the text instead of running Loaded again.
void TWPCustomRtfEdit::DestroyWnd() {
    if (FCaret) {
        FCaret->SetActive(false);
        FCaret->SetVisible(false);
    }
    FHandleAllocated = false;
    _RefreshMsglist();
}

void TWPCustomRtfEdit::Loaded() {
    if (!AllowMultiView()) CheckHasBody();
    // No stored document: the editor starts empty, and says so.
    if (FRTFText && !FRTFText->Empty())
        FNeedInitRTFData = true;
    else
        DoClear();
    // Set only after the body was checked or the text cleared; until then SetLayoutMode stores its
    // value without requesting updates or firing its event.
    FIDEValueLoaded = true;
    // Dynamic tables ask the editor for their data.
    if (TWPRTFDataCollectionBase* doc = FMemo->HasData() ? FMemo->RTFData() : nullptr)
        doc->OnGridUpdateGetDataAdapter =
            [this](TWPRTFDataCollectionBase*, const QString&, TWPDataSetAbstractAdapter*& adapter,
                   TParagraph*, TParagraph*, TParagraph*, TParagraph*, TWPGridUpdateModes) {
                // An adapter supplied by someone else is kept.
                if (!adapter && !FNowDestroy) adapter = DoGetDataAdapter();
            };
    // Sent last, so the linked collections see an editor whose loading is complete.
    DoUpdateState(wpAfterLoaded);
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::SetCustomSyntax(std::unique_ptr<TWPAbstractCustomSyntax> value) {
    // Attributes the old syntax put into the characters must not stay.
    if (FCustomSyntax && FCustomSyntax->_NeedCalcAttr) CleanTemporaryCharAttr();
    // The engine holds a plain pointer to the syntax. It is dropped before the assignment destroys
    // the old object, then set to the new one; a null value leaves the engine without a syntax.
    FMemo->_AbstractCustomSyntax = nullptr;
    FCustomSyntax = std::move(value);
    FMemo->_AbstractCustomSyntax = FCustomSyntax.get();
    if (FMemo->HasData()) ReformatAll(true, true);
}

TWPEditOptionsSet TWPCustomRtfEdit::EditOptions() const {
    // The mask is taken off this copy only. The engine keeps the full set, which shows again as
    // soon as the editor is writable.
    TWPEditOptionsSet options = FMemo->EditOptions();
    // At design time the full set is shown, so that it can be edited.
    if (GetReadonly() && !FDesignTime) options -= WPReadonlyMaskedEditOptions;
    return options;
}

void TWPCustomRtfEdit::SetEditOptions(TWPEditOptionsSet value) {
    FMemo->SetEditOptions(value);
}

void TWPCustomRtfEdit::SetEditOptionsEx(TWPEditOptionsEx value) {
    FMemo->SetEditOptionsEx(value);
    // Keeps the caret in step with CaretDisabled, which reads the option from the engine.
    if (FCaret) FCaret->SetDisabled(value.contains(wpDisableCaret));
}

void TWPCustomRtfEdit::SetViewOptions(TWPViewOptions value) {
    if (value == FMemo->ViewOptions()) return;
    FMemo->SetViewOptions(value);
    StartUpdate(WPUPD_Repaint, 0);
}

bool TWPCustomRtfEdit::GetReadonly() const {
    // Code that switched protection off may write anything.
    if (FMemo && FMemo->NotingIsProtectedCount() != 0) return false;
    return FReadonly;
}

void TWPCustomRtfEdit::SetReadonly(bool value) {
    // The flag is stored even while protection is switched off; GetReadonly then goes on answering
    // false until the engine's count is back at 0.
    FReadonly = value;
    if (FMemo) {
        DoUpdateParAttr();
        DoUpdateCharAttr();
    }
}

// Like the three setters after it, an unchanged value costs nothing and a changed one asks for a
// new page arrangement, not a reformat.
void TWPCustomRtfEdit::SetXOffset(int32_t v) {
    if (v == FMemo->XOffset()) return;
    FMemo->SetXOffset(v);
    StartUpdate(WPUPD_PageOrder, 0);
}

void TWPCustomRtfEdit::SetYOffset(int32_t v) {
    if (v == FMemo->YOffset()) return;
    FMemo->SetYOffset(v);
    StartUpdate(WPUPD_PageOrder, 0);
}

void TWPCustomRtfEdit::SetXBetween(int32_t v) {
    if (v == FMemo->XBetween()) return;
    FMemo->SetXBetween(v);
    StartUpdate(WPUPD_PageOrder, 0);
}

void TWPCustomRtfEdit::SetYBetween(int32_t v) {
    if (v == FMemo->YBetween()) return;
    FMemo->SetYBetween(v);
    StartUpdate(WPUPD_PageOrder, 0);
}

void TWPCustomRtfEdit::SetZooming(int32_t v) {
    // Beyond the largest zoom step the desktop's pixel sizes no longer fit
    // their integers.
    v = std::min(v, WPMaxZooming);
    // Compared after the limit is applied, so asking for more than WPMaxZooming while already
    // there does nothing.
    if (v == FMemo->Zooming()) return;
    FMemo->SetZooming(v);
    // The engine also keeps the zoom as a factor: 150 percent becomes 1.5. It is computed from the
    // value the engine stored, not from the argument.
    FMemo->SetCurrentZooming((long double)FMemo->Zooming() / 100.0L);
    // Wrapped lines break anew at the new zoom.
    if (FMemo->HasData() && WordWrap())
        DelayedReformat();
    else
        StartUpdate(WPUPD_PageOrder, 0);
    StartUpdate(WPUPD_Attributes, 0);
    if (OnChangeViewMode) OnChangeViewMode(this);
}

// Layouts are told apart by their order in the enum: every value after wplayExtendedPageGap counts
// as a page layout here. A new enum value must be placed with that in mind.
void TWPCustomRtfEdit::SetLayoutMode(TWPLayoutMode v) {
    if (v == FMemo->LayoutMode()) return;
    // Page layouts do not break lines at the window.
    if (v > wplayExtendedPageGap && FMemo->FEditBoxModes.contains(wpemLimitTextWidth)) {
        FMemo->FEditBoxModes.erase(wpemLimitTextWidth);
        // Runs while the old layout is still set, directly after the width limit is taken away;
        // the new layout is stored only afterwards.
        ReformatAll(false, false);
    }
    FMemo->SetLayoutMode(v);
    if (FIDEValueLoaded) {
        StartUpdate(WPUPD_PageOrder, 0);
        StartUpdate(WPUPD_Repaint, 0);
        if (OnChangeViewMode) OnChangeViewMode(this);
    }
}

void TWPCustomRtfEdit::SetAutoZoom(TWPAutoZoom v) {
    if (v == FMemo->AutoZoom()) return;
    // Tests the mode being left, so it must come before SetAutoZoom. Without it the column count
    // used under that mode would stay in force in the next one.
    if (FMemo->AutoZoom() == wpAutoZoomAdjustColumnCount) FMemo->SetPageColumns(1);
    FMemo->SetAutoZoom(v);
    StartUpdate(WPUPD_PageOrder, 0);
    StartUpdate(WPUPD_Repaint, 0);
    if (OnChangeViewMode) OnChangeViewMode(this);
}

void TWPCustomRtfEdit::SetScrollBars(TScrollStyle value) {
    // FScrollBars already starts as ssBoth, so the constructor's call would end here if the value
    // alone were compared. Before the window exists the policies are therefore set every time.
    if (value == FScrollBars && FHandleAllocated) return;
    FScrollBars = value;
    // ssVertical, for example, gives h false and v true: the horizontal bar is always off and the
    // vertical one appears when needed.
    const bool h = value == ssHorizontal || value == ssBoth;
    const bool v = value == ssVertical || value == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TWPCustomRtfEdit::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    setFrameShape(value == bsSingle ? QFrame::Box : QFrame::NoFrame);
}

void TWPCustomRtfEdit::SetAcceptFiles(bool value) {
    if (value == FAcceptFiles) return;
    FAcceptFiles = value;
    // Concerns the editor widget only. The viewport keeps the drop acceptance it got in the
    // constructor, so text dragged from editors is still accepted with this off.
    setAcceptDrops(value);
}

void TWPCustomRtfEdit::SetTransparent(bool value) {
    if (value == FMemo->_Transparent) return;
    FMemo->_Transparent = value;
    // The buffer still holds pages painted over the old background, so it must be marked stale or
    // the repaint could show it again.
    FMemo->_DBufferIsValid = false;
    Invalidate();
}

void TWPCustomRtfEdit::SetBackgroundImage(const QImage& image) {
    _BackGroundImgRef = image;
    FMemo->_DBufferIsValid = false;
    Invalidate();
}

void TWPCustomRtfEdit::SetInWaitForPaintEditor(bool value) {
    FInWaitForPaintEditor = value;
    if (!value) StopTimer();
}

bool TWPCustomRtfEdit::CaretDisabled() const {
    return FMemo->EditOptionsEx().contains(wpDisableCaret);
}

int32_t TWPCustomRtfEdit::Pagenumber() const {
    // The page whose rectangle reaches below the top of the view.
    const int32_t top = FMemo->TopOffset();
    for (int32_t i = 0; i < FMemo->PaintPageCount(); ++i) {
        const TWPRTFEnginePaintPages& p = FMemo->_PaintPages[size_t(i)];
        // With page bottoms at 1000 and 2050 and a top of 1000, the first page fails the test and
        // the second is taken. A positive RTFPageNr counts from 1, so 2 answers 1; otherwise the
        // paint page's index is used.
        if (p.Bottom > top) return p.RTFPageNr > 0 ? p.RTFPageNr - 1 : i;
    }
    // Reached when there are no pages or the view starts below the last one.
    return 0;
}

int32_t TWPCustomRtfEdit::PageCount() const {
    return FMemo->PaintPageCount();
}

void TWPCustomRtfEdit::SetAttachedEditBox(TWPCustomRtfEdit* value) {
    if (value == FAttachedEditBox) return;
    // The old editor may have been given another preview since, and that newer link must stay.
    if (FAttachedEditBox && FAttachedEditBox->FPreview == this)
        FAttachedEditBox->FPreview = nullptr;
    FAttachedEditBox = value;
    // Sets the other half of the link. Both sides hold plain pointers, so each editor's
    // destruction has to clear the one that names it.
    if (value) value->FPreview = this;
}

} // namespace verbora
