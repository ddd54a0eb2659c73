#pragma once
// TWPCustomRtfEdit: the window in which a document is shown and edited. It
// owns one paint engine (painting on the viewport), a caret and a few
// helpers, forwards most properties to the engine or the document, and turns
// every change into deferred update work: an operation asks for an update
// code, the window posts itself one update event per pending code, and the
// code's action runs when the event loop reaches it, so a burst of edits
// costs one reformat and one repaint.
//
// One class, its definitions by concern. Each concern declares its members
// (public, protected and private together) in one block headed by its source
// file's name, and states its access first, so moving a block never changes
// another's access. The blocks stand in nine groups, each under a banner of
// #-lines; the index below lists the groups in the class's order with their
// sources. The class is the one header over the usual 1,500 lines: the design
// gives the editor this many members, and the banners and the index are its
// map. The nested types stay in this file; the enums, constants and event
// types declared before the class are in rtf_edit_types.h, which code that
// needs only them includes instead of this header, and code that only names
// editors includes rtf_edit_fwd.h.
//
// The window itself, the document it is bound to and its properties:
//   rtf_edit.cpp             creation, destruction, the window handle, the owned objects and the
//                            properties that live in the window or go straight to the engine
//   rtf_edit_binding.cpp     the document and format tables the engine is bound to, the design
//                            values held until a document exists, the active text and the
//                            document's resource hooks
//   rtf_edit_properties.cpp  view, layout, option and attribute-set properties kept in the engine
//                            or the document, with the display work a change needs
// The view: zoom, scrolling, window points, updates and painting:
//   rtf_edit_view.cpp        zoom, resize, focus, scroll bars, update and screen locks
//   rtf_edit_view_points.cpp
//                            window points, touch gestures and the dynamic objects (drag markers)
//   rtf_edit_view_items.cpp  the cursor to the next item of a kind
//   rtf_edit_updates.cpp     update requests, the update event, broadcasts and the window timer
//   rtf_edit_paint.cpp       the paint event, the page hint and painting onto other canvases
// The cursor, selections, the change frame and attributes:
//   rtf_edit_cursor.cpp      hit testing, cursor moves, the caret and scrolling into view
//   rtf_edit_geometry.cpp    cursor and selection geometry, pages and counts
//   rtf_edit_positions.cpp   the cursor's position, paragraphs and characters
//   rtf_edit_select.cpp      selections by unit
//   rtf_edit_select_input.cpp
//                            the selection and input operations the link, contents and search
//                            commands are built on
//   rtf_edit_changes.cpp     the change frame
//   rtf_edit_attr.cpp        attribute codes and tab stops of the selection or of the text typed
//                            next, the default attribute record and the style name at the cursor
//   rtf_edit_brush.cpp       the format brush, one for the whole program, and its clipboard text
// Keys, edit-control messages, scroll bars, the wheel, input methods:
//   rtf_edit_keyboard.cpp    key events, typed text, typed links and the history of typed
//                            characters
//   rtf_edit_messages.cpp    the edit-control messages (text, selection and character format for
//                            screen readers and dictation)
//   rtf_edit_scroll.cpp      scroll events of the two scroll bars
//   rtf_edit_wheel.cpp       the mouse wheel
//   rtf_edit_ime.cpp         input-method composition
//   rtf_edit_accessible.cpp  the accessibility bridge
// The mouse, drag and drop and the clipboard:
//   rtf_edit_mouse.cpp       mouse presses and releases, clicks on links and objects, the mouse
//                            state the handlers keep
//   rtf_edit_mouse_move.cpp  mouse moves
//   rtf_edit_mouse_drags.cpp
//                            table-border drags, objects moved and sized through the frame
//   rtf_edit_mouse_markers.cpp
//                            the markers over a page (cursor and selection markers, sort and
//                            collapse symbols) and the preview mark
//   rtf_edit_dragdrop.cpp    drag and drop between editors and files dropped from the desktop
//   rtf_edit_clipboard.cpp   copy, cut and paste
// Codes, fields, the merge, links, contents and find:
//   rtf_edit_codes.cpp       codes and text objects
//   rtf_edit_fields.cpp      merge fields and edit fields
//   rtf_edit_merge.cpp       the mail merge over the document
//   rtf_edit_links.cpp       hyperlinks, bookmarks, footnotes and object lists
//   rtf_edit_toc.cpp         the table of contents
//   rtf_edit_find.cpp        find and replace
// Tables:
//   rtf_edit_tables.cpp      commands on every table of the document, and a row inserted at the
//                            cursor
//   rtf_edit_table_interface.cpp
//                            the table, row and cell at the cursor, moves to cells and tables,
//                            named paragraphs, sorting and filtering rows
//   rtf_edit_table_commands.cpp
//                            table commands
//   rtf_edit_borders.cpp     borders and shading of cells
//   rtf_edit_table_text.cpp  tables written out as plain paragraphs
//   rtf_edit_table_add.cpp   making tables at the cursor
//   rtf_edit_grid.cpp        data-bound grids
// The document as a whole: clean-up, blocks, loading, saving, program input:
//   rtf_edit_cleanup.cpp     clean-up after a merge or an import, font lists, characters deleted
//                            and counted
//   rtf_edit_blocks.cpp      clearing, header and footer blocks, display settings of another
//                            editor, the paragraph styles
//   rtf_edit_load.cpp        loading files, streams and strings, the remembered file name, another
//                            editor's document, CSS style sheets
//   rtf_edit_save.cpp        saving files, streams and strings, CSS style sheets
//   rtf_edit_program_input.cpp
//                            text put in by program code
//   rtf_edit_input_append.cpp
//                            objects at the cursor, leaving a header, other editors' text appended,
//                            colours
// Spelling, undo and printing:
//   rtf_edit_spell.cpp       the spell checker's interface, undo and redo
//   rtf_edit_print.cpp       printing
// What only these sources share (the mouse handlers' guard and hit record)
// is in rtf_edit_p.h, which nothing else includes.
#include "engine/document/attr_emulator.h"
#include "engine/document/document_calc.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/load_save_types.h"
#include "engine/document/rtf_control_base.h"
#include "engine/editor/edit_control_messages.h"
#include "engine/editor/field_types.h"
#include "engine/editor/key_codes.h"
#include "engine/editor/links_find_types.h"
#include "engine/editor/print_types.h"
#include "engine/editor/rtf_edit_types.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/editor/shift_state.h"
#include "engine/editor/table_add_types.h"
#include "engine/editor/table_command_types.h"
#include "engine/model/guarded_text_obj.h"
#include "engine/model/paragraph_list.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_list.h"
#include "platform/enum_set.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class QIODevice;
class QKeyEvent;
class QMouseEvent;
class QContextMenuEvent;
class QGestureEvent;
class QWheelEvent;
class QInputMethodEvent;
class QEnterEvent;
class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDragLeaveEvent;
class QDropEvent;

namespace kesto::platform {
class Canvas;
class StringList;
} // namespace kesto::platform

namespace verbora {

class TWPCaret;
class TWPDrawFrameVar;
class TWPPaperDefinitionCollection;
class TWPEditBoxLinkCollection;
class TWPRTFBlobContents;
class TTextHeader;
class TWPRTFExtraDataCollection;
class TWPPrintParameter;
class TWPFont;
class TWPAbstractCustomSyntax;
class TWPRTFDataBlock;
class TWPCursorCharAttrInterface;
class TWPSelectedTextAttrInterface;
class IWPEditLinkCheck;
class TWPObjectEnv;
class TWPTextFinder;
class TWPEnvironmentLink;
class TWPCustomTextReader;
class TWPCustomTextWriter;
class TWPCustomRtfEdit;
class TWPRTFSectionProps;
class TWPVirtPage;
class TWPDynamicObject;
class TWPAbstractCharAttrInterface;
class TWPMMInsertTextContents;
class TWPInplaceEditorList;

class TWPCustomRtfEdit : public QAbstractScrollArea, public TWPCustomRTFControl {
    // =======================================================================
    // Types: the nested types the declarations below use.
    // =======================================================================
public:
    // What lies under a window point, all in one: the page and its margin
    // area first, then the hit test in that page's twips.
    struct WindowHit {
        int32_t PaintPageNr = -1;
        int32_t X = 0, Y = 0; // twips of the page
        TWPMouseMarginArea MarginArea = wpInsidePaintPage;
        TWPRTFDataBlock* RTFData = nullptr;
        TParagraph* Par = nullptr;
        int32_t PosInPar = 0;
        TWPFrameBorder FrameBorder;
        TWPTextObj* TextObject = nullptr;
        TWPPaintSizerRects SizerElement = wpSizerNone;
        TWPPageHoverRects* PageHoverLink = nullptr;
        bool Found = false; // the hit test's answer
    };
    // How a drag leaves this editor: by default QDrag::exec; tests put a
    // drop of their own in its place.
    using DragExecFunction = std::function<Qt::DropAction(QDrag* drag)>;
    // An edit box that grows with its text is about to take a new size.
    using TWPChangeBoxEvent = std::function<void(TWPCustomRtfEdit* Sender, int32_t& NewWidth,
                                                 int32_t& NewHeight, bool& Change)>;
    using TWPMailMergeGetTextEditEvent = std::function<void(
        TWPCustomRtfEdit* Sender, const QString& inspname, TWPMMInsertTextContents* Contents)>;
    enum TWPSaveToFileState : int { wpInSaveTextToFile, wpInSaveSelectionToFile };
    enum TWPInputSectionModeItem : int { wpCreateParAtStartOfText, wpWithoutUNDO, wpStartNewPage };
    using TWPInputSectionMode = kesto::platform::EnumSet<TWPInputSectionModeItem>;
    enum TWPAppendAsSectionOption : int {
        wpDontSetPageBreak,
        wpRemovePageBreak,
        wpUseAttributeEvenIfSingleParagraph
    };
    using TWPAppendAsSectionOptions = kesto::platform::EnumSet<TWPAppendAsSectionOption>;
    enum TWPFastAppendTextModeItem : int {
        wpCreateNewPage,
        wpReuseLastPar,
        wpCombineTableIfPossible
    };
    using TWPFastAppendTextMode = kesto::platform::EnumSet<TWPFastAppendTextModeItem>;

private:
    // One paragraph looked at for a contents entry.
    struct TocState;
    // The counts of one pass over a text (rtf_edit_geometry.cpp).
    struct TextCounts;
    // The pieces the mouse handlers share, defined in rtf_edit_p.h.
    struct MouseHandlerGuard;
    struct MouseHit;
    friend class QuietAfterLoadText;

    // #######################################################################
    // The window itself, the document it is bound to and its properties.
    // #######################################################################

    // =======================================================================
    // rtf_edit.cpp: creation, destruction, the window handle, the owned objects and the properties
    // that live in the window or go straight to the engine.
    // =======================================================================
public:
    explicit TWPCustomRtfEdit(QWidget* parent = nullptr);
    ~TWPCustomRtfEdit() override;
    // An editor made at run time without an owner: its update requests are
    // recorded and run later instead of being posted.
    static std::unique_ptr<TWPCustomRtfEdit> CreateDynamic();
    void _MakeDynamic();
    void _MakeEditable();
    // The part of destruction that must run while the object is whole.
    virtual void BeforeDestruction();
    // Clears every pending-update flag.
    void _RefreshMsglist();
    TWPRTFDataCollectionBase* GetRTData() override;
    TWPRTFEngineBasis* GetRTFEngine() override;
    // Tells the linking collections of loads, saves, clears and focus.
    void DoUpdateState(TWPEditBoxLinkMsg State) override;
    // The widget counts as having a window from its first show until
    // destruction begins.
    bool HandleAllocated() const { return FHandleAllocated && !FNowDestroy; }
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Design values moved into the document once.
    virtual void Loaded();
    TWPRTFEnginePaint* Memo() const { return FMemo.get(); }
    TWPCaret* Caret() const { return FCaret.get(); }
    TWPDrawFrameVar* FrameVar() const { return FFrameVar.get(); }
    TWPPaperDefinitionCollection* PaperDefs() const { return FPaperDefs.get(); }
    TWPRTFBlobContents* RTFText() const { return FRTFText.get(); }
    TWPFont* Font() const { return FFont.get(); }
    TWPAbstractCustomSyntax* CustomSyntax() const { return FCustomSyntax.get(); }
    void SetCustomSyntax(std::unique_ptr<TWPAbstractCustomSyntax> value);
    // The edit-box link collections this editor belongs to.
    const std::vector<TWPEditBoxLinkCollection*>& EditBoxLinkCollections() const {
        return FEditBoxLinkCollections;
    }
    void AddEditBoxLinkCollection(TWPEditBoxLinkCollection* collection);
    void RemoveEditBoxLinkCollection(TWPEditBoxLinkCollection* collection);
    // The MIME types of the five clipboard formats, in registration order.
    const QString& FormatVUV() const { return FFormatVUV; }
    const QString& FormatVUVSec() const { return FFormatVUVSec; }
    const QString& FormatVUVStyle() const { return FFormatVUVStyle; }
    const QString& FormatHTM() const { return FFormatHTM; }
    const QString& FormatRTF() const { return FFormatRTF; }
    // Stored in the engine; while Readonly holds the getter hides the
    // options that move, size or select things.
    TWPEditOptionsSet EditOptions() const;
    void SetEditOptions(TWPEditOptionsSet value);
    TWPEditOptionsEx EditOptionsEx() const { return FMemo->EditOptionsEx(); }
    // wpDisableCaret disables the caret.
    void SetEditOptionsEx(TWPEditOptionsEx value);
    TWPViewOptions ViewOptions() const { return FMemo->ViewOptions(); }
    void SetViewOptions(TWPViewOptions value);
    TWPViewOptionsEx ViewOptionsEx() const { return FMemo->ViewOptionsEx(); }
    void SetViewOptionsEx(TWPViewOptionsEx value) { FMemo->SetViewOptionsEx(value); }
    // False while the engine's protection is switched off.
    virtual bool GetReadonly() const;
    virtual void SetReadonly(bool value);
    bool Readonly() const { return GetReadonly(); }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    int32_t XOffset() const { return FMemo->XOffset(); }
    void SetXOffset(int32_t v);
    int32_t YOffset() const { return FMemo->YOffset(); }
    void SetYOffset(int32_t v);
    int32_t XBetween() const { return FMemo->XBetween(); }
    void SetXBetween(int32_t v);
    int32_t YBetween() const { return FMemo->YBetween(); }
    void SetYBetween(int32_t v);
    int32_t Zooming() const { return FMemo->Zooming(); }
    // At most WPMaxZooming.
    virtual void SetZooming(int32_t v);
    TWPLayoutMode LayoutMode() const { return FMemo->LayoutMode(); }
    virtual void SetLayoutMode(TWPLayoutMode v);
    TWPAutoZoom AutoZoom() const { return FMemo->AutoZoom(); }
    virtual void SetAutoZoom(TWPAutoZoom v);
    void SetScrollBars(TScrollStyle value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    void SetAcceptFiles(bool value);
    // Kept in the engine; a transparent editor fills no background.
    bool Transparent() const { return FMemo->_Transparent; }
    void SetTransparent(bool value);
    TCursor TextObjectCursor() const { return FTextObjectCursor; }
    void SetTextObjectCursor(TCursor v) { FTextObjectCursor = v; }
    TWPTextObjTypes ClickableCodes() const { return FClickableCodes; }
    void SetClickableCodes(TWPTextObjTypes v) { FClickableCodes = v; }
    TWPCustomRtfEditDialogs AvailableDialogs() const { return FAvailableDialogs; }
    void SetAvailableDialogs(TWPCustomRtfEditDialogs v) { FAvailableDialogs = v; }
    int32_t DefaultNumberIndent() const { return FDefaultNumberIndent; }
    float ScrollHMulti() const { return FScrollHMulti; }
    void SetBackgroundImage(const QImage& image);
    bool InWaitForPaintEditor() const { return FInWaitForPaintEditor; }
    // Writing false also stops a running timer.
    void SetInWaitForPaintEditor(bool value);
    bool IsDynamic() const { return FIsDynamic; }
    bool NowDestroying() const { return FNowDestroy; }
    bool IDEValueLoaded() const { return FIDEValueLoaded; }
    bool CaretDisabled() const;
    bool AlwaysShowCaret() const { return FAlwaysShowCaret; }
    void SetAlwaysShowCaret(bool v) { FAlwaysShowCaret = v; }
    // The zero-based number of the page at the top of the view, and the
    // number of pages of the displayed text.
    int32_t Pagenumber() const;
    int32_t PageCount() const;
    // The editor a preview shows; the preview attached to this editor.
    TWPCustomRtfEdit* AttachedEditBox() const { return FAttachedEditBox; }
    virtual void SetAttachedEditBox(TWPCustomRtfEdit* value);
    TWPCustomRtfEdit* Preview() const { return FPreview; }
    int32_t LockedCount() const { return FLocked; }
    // A print job of this editor is open.
    bool Printing() const { return FPrinting > 0; }
    // For design time: both the held header and the document's are written.
    bool DesignTime() const { return FDesignTime; }
    void SetDesignTime(bool v) { FDesignTime = v; }
    bool ShowMergeFieldNames() const { return FMemo->_sf; }
    int32_t PrintingCount() const { return FPrinting; }
    TWPEditLeaveRTFDataBlockEvent OnLeaveRTFDataBlock;
    TWPEditNotifyEvent OnChangeZooming;
    // Zoom, automatic zoom, layout or word wrap changed.
    TWPEditNotifyEvent OnChangeViewMode;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BindEngine();
    std::vector<TWPEditBoxLinkCollection*> FEditBoxLinkCollections;
    std::unique_ptr<TWPDrawFrameVar> FFrameVar;
    std::unique_ptr<TWPRTFEnginePaint> FMemo;
    std::unique_ptr<TWPCaret> FCaret;
    std::unique_ptr<TWPPaperDefinitionCollection> FPaperDefs;
    std::vector<uint32_t> FAttrStack;
    // The old-style attribute view at the cursor, made on first use.
    TWPSelectedTextAttrInterface* AttrTarget();
    std::unique_ptr<TWPTAttrEmulator> FCPAttr;
    TWPRTFDataCursor* FCPAttrCursor = nullptr;
    std::unique_ptr<TWPRTFBlobContents> FRTFText;
    std::unique_ptr<TTextHeader> FIDETextHeader;
    std::unique_ptr<TWPRTFExtraDataCollection> FIDERTFVariables;
    std::unique_ptr<TWPPrintParameter> FIDEPrintParameter;
    std::unique_ptr<TWPAbstractCustomSyntax> FCustomSyntax;
    std::unique_ptr<TWPFont> FFont;
    QString FFormatVUV, FFormatVUVSec, FFormatVUVStyle, FFormatHTM, FFormatRTF;
    bool FNowDestroy = false;
    bool FIsDynamic = false;
    bool FIDEValueLoaded = false;
    bool FNeedInitRTFData = false;
    bool FHandleAllocated = false;
    bool FInResize = false;
    int32_t FSuspended = 0;
    int32_t FLocked = 0;
    int32_t FPrinting = 0;
    int32_t FLockDestroy = 0;
    bool FDeleteAfterPump = false;
    bool FWin9X = false;
    kesto::platform::Canvas* FBufferCanvas = nullptr; // the engine's, on its buffer
    TWPCustomRtfEdit* FAttachedEditBox = nullptr;
    TWPCustomRtfEdit* FPreview = nullptr;
    bool FInWaitForPaintEditor = false;
    int32_t FVKLeftMouseButton = 1;
    bool FDesignTime = false;
    int32_t FDefaultNumberIndent = 360;
    bool FReadonly = false;
    bool FAlwaysShowCaret = false;
    TBorderStyle FBorderStyle = bsNone;
    TCursor FTextObjectCursor = crHandPoint;
    TWPTextObjTypes FClickableCodes{wpobjHyperlink};
    TWPCustomRtfEditDialogs FAvailableDialogs{wpStartPrint};

    // =======================================================================
    // rtf_edit_binding.cpp: the document and format tables the engine is bound to, the design
    // values held until a document exists, the active text and the document's resource hooks.
    // =======================================================================
public:
    // Both go to the engine's binding.
    void SetRTFDataOrProps(TWPRTFDataCollectionBase* NewRTFData, TWPRTFProps* NewRTFProps);
    // Binds the engine to a document (an engine that made its own keeps
    // it): its body is shown and the cursor placed in it; an attached
    // preview shows the same document.
    void SetRTFData(TWPRTFDataCollectionBase* RTFData);
    void RemoveRTFData();
    // A second document shown instead of the own one; nil drops the
    // engine's document. Reads nil once that document has gone.
    TWPRTFDataCollectionBase* ViewRTFData() const;
    void SetViewRTFData(TWPRTFDataCollectionBase* value);
    // Shared format tables; the owner tells the editor through
    // Notification before it frees them.
    TWPRTFProps* WPRTFPropsComponent() const { return FWPRTFPropsComponent; }
    void SetWPRTFPropsComponent(TWPRTFProps* value);
    // A component the editor refers to goes away (opRemove).
    void Notification(const void* AComponent, int32_t Operation);
    // The engine asks for a document, and a document was made for it.
    virtual void DoInitializeRTFDataObject();
    virtual void DoInitializedRTFData();
    // The design values into the document, in their fixed order.
    void LoadPropertiesFromDFM();
    // Design values: the held copies until they are loaded, the
    // document's objects afterwards; the setters copy.
    TTextHeader* Header() const;
    void SetHeader(const TTextHeader* value);
    TWPRTFExtraDataCollection* RTFVariables() const;
    void SetRTFVariables(const TWPRTFExtraDataCollection* value);
    TWPPrintParameter* PrintParameter() const;
    void SetPrintParameter(const TWPPrintParameter* value);
    TWPFormatOptions FormatOptions() const;
    void SetFormatOptions(TWPFormatOptions value);
    TWPFormatOptionsEx FormatOptionsEx() const;
    void SetFormatOptionsEx(TWPFormatOptionsEx value);
    TWPFormatOptionsEx2 FormatOptionsEx2() const;
    void SetFormatOptionsEx2(TWPFormatOptionsEx2 value);
    TWPObjectWriteRTFModeGlobal WriteObjectMode() const;
    void SetWriteObjectMode(TWPObjectWriteRTFModeGlobal value);
    TWPWebPageFormat AsWebpage() const;
    void SetAsWebpage(TWPWebPageFormat value);
    // The cursor's block, else the displayed text.
    TWPRTFDataBlock* GetActiveText();
    TWPRTFDataBlock* ActiveText() { return GetActiveText(); }
    // In a page layout showing the body only the cursor moves; otherwise
    // the block is shown too.
    void SetActiveText(TWPRTFDataBlock* value);
    bool AllowActiveText(TWPRTFDataBlock* value);
    TWPRTFDataBlock* CursorOnText();
    void SetCursorOnText(TWPRTFDataBlock* value);
    TWPRTFDataBlock* DisplayedText() const;
    void SetDisplayedText(TWPRTFDataBlock* value);
    // The paragraph at the window's top left corner, else the first.
    TParagraph* TopVisiblePar();
    void SetTopVisiblePar(TParagraph*) {}
    TWPRTFDataCollectionBase* RTFData() { return GetRTData(); }
    TWPRTFDataCollectionBase* HeaderFooter() { return GetRTData(); }
    // Raises without a body.
    TWPRTFDataBlock* BodyText();
    TWPObjectEnv* TextObjects();
    TWPTextFinder* Finder();
    // The environment of the document's format tables; raises without one.
    TWPEnvironmentLink* Enviroment();
    void SetShowMergeFieldNames(bool value);
    // Copied, never shared.
    void SetFont(const TWPFont& value);
    QMenu* GraphicPopupMenu() const { return FGraphicPopupMenu; }
    void SetGraphicPopupMenu(QMenu* value) { FGraphicPopupMenu = value; }
    // The active text as 8-bit text, every paragraph (not tables or rows)
    // ended by byte 13; the count of it. At most BufSize bytes are written;
    // nothing is terminated.
    int32_t GetTextBuf(char* Buffer, int32_t BufSize);
    int32_t GetTextLen() { return GetTextBuf(nullptr, 0); }
    void DoToolBarSelection(void* Sender, int32_t Typ, const QString& str, int32_t num);
    // The document's resource hooks, bound on its first initialisation.
    virtual void DoRequestHTTPString(TWPRTFDataCollectionBase* Sender, TWPCustomTextReader* Reader,
                                     const QString& LoadPath, const QString& URL, QByteArray& Text,
                                     bool& Ok);
    virtual void DoRequestHTTPImage(TWPRTFDataCollectionBase* Sender, TWPCustomTextReader* Reader,
                                    const QString& LoadPath, const QString& URL,
                                    TWPTextObj* TextObject, bool& Ok);
    virtual void DoPrepareImageforSaving(TWPRTFDataCollectionBase* Sender,
                                         TWPCustomTextWriter* Writer, TWPTextObj* TextObject,
                                         bool& DontSave);
    virtual void DoAfterImageSaving(TWPRTFDataCollectionBase* Sender, TWPCustomTextWriter* Writer,
                                    TWPTextObj* TextObject);
    // OnEditFieldFocus, then the internal hook unless a handler aborted.
    virtual void DoEditFieldFocus(const QString& InspName, bool Enter, TWPTextObj* FieldObject,
                                  bool& Abort);
    // Every paragraph: the high byte of each attribute word cleared and the
    // paragraph measured again.
    void CleanTemporaryCharAttr();
    std::function<void(TWPCustomRtfEdit* Sender, TWPRTFDataCollectionBase*& RTFDataObject,
                       TWPRTFProps*& RTFPropsObject)>
        OnInitializeRTFDataObject;
    std::function<void(TWPCustomRtfEdit* Sender, TWPRTFDataCollectionBase* RTFDataObject,
                       TWPRTFProps* RTFPropsObject)>
        OnInitializedRTFData;
    std::function<void(void* Sender, int32_t Typ, const QString& str, int32_t num)>
        OnToolBarSelection;
    TWPRTFDataCollectionBase::TWPRequestHTTPStringEvent OnRequestHTTPString;
    TWPRTFDataCollectionBase::TWPRequestHTTPImageEvent OnRequestHTTPImage;
    TWPRTFDataCollectionBase::TWPPrepareImageEvent OnPrepareImageforSaving;
    TWPRTFDataCollectionBase::TWPAfterImageSavingEvent AfterImageSaving;
    // The design value handed to every document's style requests.
    decltype(TWPRTFDataCollectionBase::OnRequestStyle) OnRequestStyle;
    std::function<void(TWPCustomRtfEdit* Sender, const QString& InspName, bool Enter,
                       TWPTextObj* FieldObject, bool& Abort)>
        OnEditFieldFocus;
    std::function<void(TWPCustomRtfEdit* Sender, const QString& InspName, bool Enter,
                       TWPTextObj* FieldObject, bool& Abort)>
        _InternalOnEditFieldFocus;

private:
    TWPRTFDataCollectionBase* FViewRTFData = nullptr;
    TWPRTFProps* FWPRTFPropsComponent = nullptr;
    QPointer<QMenu> FGraphicPopupMenu;
    TWPFormatOptions FIDEFormatOptions{wpDisableAutosizeTables};
    TWPFormatOptionsEx FIDEFormatOptionsEx;
    TWPFormatOptionsEx2 FIDEFormatOptionsEx2{wpfNewKeepNSupport};
    TWPObjectWriteRTFModeGlobal FIDEWriteObjectMode = wobRTF;
    TWPWebPageFormat FIDEAsWebpage{};

    // =======================================================================
    // rtf_edit_properties.cpp: view, layout, option and attribute-set properties kept in the engine
    // or the document, with the display work a change needs.
    // =======================================================================
public:
    // Kept by the editor until Loaded, read from the document afterwards.
    TWPFormatOptionsEx3 FormatOptionsEx3() const;
    void SetFormatOptionsEx3(TWPFormatOptionsEx3 value);
    // Values below 0 show the first page.
    void SetPagenumber(int32_t value);
    // Edit fields only (ppAllExceptForEditFields), insert points shown as
    // "[" and "]"; off: "«" and "»".
    bool FormCompletion() const;
    void SetFormCompletion(bool value);
    // The active text block as lines (the body becomes active when no
    // block is); raises when there is still none.
    TWPRtfStrings* Lines();
    void SetLines(const QStringList& value);
    // The view and layout values the engine keeps, with the display work a
    // change needs.
    int32_t Resizing() const;
    void SetResizing(int32_t value);
    int32_t YOffsetNormal() const { return FYOffsetNormal; }
    void SetYOffsetNormal(int32_t value);
    int32_t PageColumns() const;
    void SetPageColumns(int32_t value);
    int32_t PageMinCount() const;
    void SetPageMinCount(int32_t value);
    int32_t PageMaxCount() const;
    void SetPageMaxCount(int32_t value);
    bool SinglePageMode() const;
    void SetSinglePageMode(bool value);
    int32_t TopOffset() const;
    void SetTopOffset(int32_t value);
    int32_t LeftOffset() const;
    void SetLeftOffset(int32_t value);
    TColor PaperColor() const;
    void SetPaperColor(TColor value);
    TColor ColorDesktop() const { return FColorDesktop; }
    void SetColorDesktop(TColor value);
    TColor ColorDesktopTo() const { return FColorDesktopTo; }
    void SetColorDesktopTo(TColor value);
    bool DeskGradientHorizontal() const;
    void SetDeskGradientHorizontal(bool value);
    TColor HighLightColor() const;
    void SetHighLightColor(TColor value);
    TColor HighLightTextColor() const;
    void SetHighLightTextColor(TColor value);
    TWPHideTableBordersMode HideTableBorders() const;
    void SetHideTableBorders(TWPHideTableBordersMode value);
    bool ShowPagenumber() const;
    void SetShowPagenumber(bool value);
    TWPEditBoxModes EditBoxModes() const;
    void SetEditBoxModes(TWPEditBoxModes value);
    void SetCaretDisabled(bool value);
    bool Inserting() const;
    void SetInserting(bool value);
    TProtectProp ProtectedProp() const;
    void SetProtectedProp(TProtectProp value);
    TWPViewOptionsEx2 ViewOptionsEx2() const;
    void SetViewOptionsEx2(TWPViewOptionsEx2 value);
    // The zoom in use (after automatic zoom) in percent.
    int32_t CurrentZooming() const;
    TWPTextObjectClasses* WPTextObjectClasses() const;
    void SetWPTextObjectClasses(TWPTextObjectClasses* value);
    // Views of the document's special text attributes; writing copies.
    TCharacterAttrTags* InsertPointAttr() const;
    void SetInsertPointAttr(const TCharacterAttr* value);
    TCharacterAttrTags* HyperlinkTextAttr() const;
    void SetHyperlinkTextAttr(const TCharacterAttr* value);
    TCharacterAttrTags* BookmarkTextAttr() const;
    void SetBookmarkTextAttr(const TCharacterAttr* value);
    TCharacterAttrTags* SPANObjectTextAttr() const;
    void SetSPANObjectTextAttr(const TCharacterAttr* value);
    TCharacterAttr* HiddenTextAttr() const;
    void SetHiddenTextAttr(const TCharacterAttr* value);
    TCharacterAttr* AutomaticTextAttr() const;
    void SetAutomaticTextAttr(const TCharacterAttr* value);
    TCharacterAttr* ProtectedTextAttr() const;
    void SetProtectedTextAttr(const TCharacterAttr* value);
    TCharacterAttr* FieldObjectTextAttr() const;
    void SetFieldObjectTextAttr(const TCharacterAttr* value);
    // Handlers the paint engine keeps and fires.
    void SetOnCalcPageNr(TWPCalcPageNrEvent value);
    void SetOnGetAttributeColor(TWPGetAttributeColorEvent value);
    void SetBeforeDestroyPaintPage(TWPBeforeDestroyPaintPageEvent value);
    void SetOnEditFieldCheckInputString(TWPEditFieldCheckInputStringEvent value);
    void SetBeforeInitializePar(TWPInitializeParEvent value);
    // The automatic capitals, then BeforeInitializePar; the engine calls
    // it before a paragraph is measured.
    virtual void DoBeforeInitializePar(TWPRTFEngineBasis* RTFEngine, TWPRTFDataBlock* RTFDataBlock,
                                       TParagraph* Par);

private:
    TWPFormatOptionsEx3 FIDEFormatOptionsEx3;
    int32_t FYOffsetNormal = 0;
    TColor FColorDesktop = 0, FColorDesktopTo = 0;

    // #######################################################################
    // The view: zoom, scrolling, window points, updates and painting.
    // #######################################################################

    // =======================================================================
    // rtf_edit_view.cpp: zoom, resize, focus, scroll bars, update and screen locks.
    // =======================================================================
public:
    void _BeforeChangeTopLeftOffset(int32_t offset_top, int32_t offset_left) override;
    // Plain setters; the value it already has changes nothing.
    TScrollStyle ScrollBars() const { return FScrollBars; }
    TWPAutoZoom SetZoomMode_AutoZoom() const { return FSetZoomMode_AutoZoom; }
    TWPLayoutMode SetZoomMode_PageLayout() const { return FSetZoomMode_PageLayout; }
    float ScrollVMulti() const { return FScrollVMulti; }
    // The presets of the zoom shortcuts; 0 only remembers the defaults.
    void SetZoomMode(int32_t ZoomShortcutValue);
    // Takes over the viewport's size, arranges the pages and sizes the
    // scroll bars.
    virtual void Resize();
    // An edit box (EditBoxModes wpemAutoSizeWidth, wpemAutoSizeHeight, in
    // the normal layouts) takes the size of its text; nothing for others.
    virtual void UpdateEditBox();
    virtual void GotFocus();
    virtual void LostFocus();
    bool Focused() const;
    // Gives this editor the keyboard focus.
    void SetFocus();
    // Scroll-bar ranges from the desktop size.
    void UpdateHorzScrollBar();
    void UpdateVertScrollBar();
    // Range, page and position of one bar: desktop pixels, scaled down to
    // at most 20000 steps (ScrollHMulti, ScrollVMulti); told to
    // OnUpdateExternScrollbar, shown when ScrollBars shows that bar.
    void SetScrollBarSize(bool horz);
    virtual void UpdateScrollBar(bool horz);
    // Reformat later: marks the document and asks for codes 1, 4 and 6 and
    // a repaint (nothing while updates or the screen are locked). Without
    // `repaintAll` (a key typed: the typing repaints its own lines) the
    // reformat repaints only the lines it changes on screen, or everything
    // when the pages moved.
    void DelayedReformat(bool repaintAll = true);
    // Bulk changes: while the count is above 0 update codes are recorded,
    // not run, and ReformatAll does nothing.
    void BeginUpdate();
    void EndUpdate();
    // Runs the recorded codes 1, 2, 6, 3, 4, 5, 8 in this order, then
    // forgets every record.
    void ProcessDelayedUpdates();
    bool ReformatAll(bool InitializeAll = false, bool RepaintMemo = false,
                     TWPAbstractRTFDataBlockFormatter* ReformatProcedure = nullptr);
    // Makes sure the document has a body; false when it cannot.
    bool CheckHasBody();
    int32_t LockScreenCount() const { return FLockScreen; }
    // The number before the first "%" becomes Zooming; no number or 0
    // changes nothing.
    void SetZoom(const QString& ZoomValue);
    // Wrap and position of the selected object; nothing without one.
    void SetImageMode(TWPSetImageMode Mode);
    // Locks painting (unless allowpaint) and remembers the view; nests,
    // only the outermost unlock restores. An unlock without a lock does
    // nothing.
    void LockScreen(bool allowpaint, bool lock_cursorpos);
    void UnLockScreen(bool RestoreScrollPosition);
    // The edit-box mode wpemLimitTextWidth: lines break at the window.
    bool WordWrap() const;
    virtual void SetWordWrap(bool value);
    // The engine's page columns and rows, stored without an update.
    int32_t Columns() const;
    virtual void SetColumns(int32_t value);
    int32_t Rows() const;
    void SetRows(int32_t value);
    // The link collections get wpAfterGetFocus when Always or focused.
    virtual void SetFocusValues(bool Always);
    // Filled by the full editor component.
    virtual void DeleteFocusValues() {}
    virtual void UpdateRulerValues() {}
    // Asks the host (OnOpenDialog) to open a dialog while the window is
    // visible; true when it did.
    virtual bool OpenDialog(TWPCustomRtfEditDialog DialogType, int32_t Param = 0);
    int32_t GetLineFromXYPaintPage() const { return aGetLineFromXYPaintPage; }
    TWPEditNotifyEvent OnResize;
    TWPEditNotifyEvent BeforeResize;
    std::function<void(TWPCustomRtfEdit* Sender, TWPCustomRtfEditDialog DialogType, bool& Handled)>
        OnOpenDialog;
    std::function<void(TWPCustomRtfEdit* Sender, TScrollStyle Bar, int32_t Range, int32_t Page,
                       int32_t Position)>
        OnUpdateExternScrollbar;
    TWPChangeBoxEvent OnEditBoxChangeWidth;
    TWPChangeBoxEvent OnEditBoxChangeHeight;
    TWPEditNotifyEvent OnSetFocus;
    TWPEditNotifyEvent OnEnter;
    int64_t LastEnterTick() const { return FLastEnterTick; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int64_t FLastEnterTick = 0;
    std::array<bool, WPUPD_MaxMergedCode + 1> FBeginEndUpdateFlags{};
    bool FInProcessDelayedUpdates = false;
    // A reformat asked for without a repaint of everything is pending.
    bool FReformatRepaintsLines = false;
    int32_t FLockScreen = 0;
    // The view remembered by the outermost LockScreen.
    int32_t FLockScreenScrollPos = 0, FLockScreenTopOffset = 0, FLockScreenLeftOffset = 0;
    long double FLockScreenZoom = 1.0L;
    int32_t FLockScreenCPPos = -1, FLockScreenSelStart = 0, FLockScreenSelLength = 0;
    TWPAutoZoom FSetZoomMode_AutoZoom = wpAutoZoomAdjustColumnCount;
    TWPLayoutMode FSetZoomMode_PageLayout = wplayFullLayout;
    float FScrollVMulti = 1.0f, FScrollHMulti = 1.0f;
    TScrollStyle FScrollBars = ssBoth;

    // =======================================================================
    // rtf_edit_view_points.cpp: window points, touch gestures and the dynamic objects (drag
    // markers).
    // =======================================================================
public:
    // The mouse is ignored until the next press; the object under it is
    // forgotten.
    void IgnoreMouse();
    bool IgnoreMouseMove() const { return FIgnoreMouseMove; }
    // The moving frame line at a screen position (client position for the
    // other modes).
    void FrameLine(TWPFrameLineMode Mode, int32_t ScreenPos);
    // A section hover rectangle opens its page setup.
    bool ClickPageHoverRect(TWPPageHoverRects* HoverRect);
    // The section OpenDialog(wpdiaSectionPageSetup) works on, while set.
    TWPRTFSectionProps* CurrentSection() const { return _CurrentSection; }
    // The cursor to the text at a window point.
    bool CPMoveTo(int32_t X, int32_t Y, bool DontLeaveDataBlock);
    bool GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& X, int32_t& Y, int32_t& W,
                           int32_t& H, bool CharOffset);
    bool ScreenToRTFPage(int32_t ScreenX, int32_t ScreenY, int32_t& X, int32_t& Y,
                         int32_t& RTFPageNr, bool IgnoreX);
    bool GetLineFromXY(int32_t ScreenX, int32_t ScreenY, TParagraph*& par, int32_t& posinpar);
    bool GetLineFromXY(int32_t ScreenX, int32_t ScreenY, TParagraph*& par, int32_t& posinpar,
                       int32_t& RTFPageNr, TWPVirtPage*& RTFPage, TWPRTFDataBlock*& ARTFData,
                       TWPFrameBorder& FrameBorder, TWPTextObj*& TextObject,
                       TWPPaintSizerRects& SizerElement);
    // PageNr stays -1 also when a page is found.
    bool GetPageXYfromXY(int32_t ScreenX, int32_t ScreenY, int32_t& PageNr, int32_t& PageXTW,
                         int32_t& PageYTW, TParagraph*& par);
    bool GetObjectFromXY(int32_t ScreenX, int32_t ScreenY, TWPTextObj*& TextObject);
    // Touch gestures: pinch zoom, pan, two-finger tap (values in window
    // pixels).
    virtual void DoGesture(const TWPGestureEventInfo& EventInfo, bool& Handled);
    virtual void DoGetGestureOptions(TWPInteractiveGestures& Gestures,
                                     TWPInteractiveGestureOptions& Options);
    // The dynamic object of a paint page under a window point becomes the
    // engine's hover object; nullptr when none (touch widens the objects).
    TWPDynamicObject* DynamicObjectAtXY(int32_t X, int32_t Y, bool Touch, int32_t PaintPageNr);
    // Whether the object is still in the list of the paint page's page.
    bool DynamicObjectOnPage(const TWPDynamicObject* Obj, int32_t PaintPageNr);
    // The cursor, selection-start and selection-end markers act at a
    // position; false for other kinds.
    bool DynamicObjectAction(TWPDynamicObject* Obj, TParagraph* par, int32_t posinpar);

protected:
    // Pinch and pan from the platform, handed to DoGesture.
    bool GestureEvent(QGestureEvent* e);

private:
    QPoint FLastPanPoint;
    int32_t FLastDistance = 0;
    bool FIgnoreMouseMove = false;
    int32_t aGetLineFromXYPaintPage = -1;
    TWPRTFSectionProps* _CurrentSection = nullptr;

    // =======================================================================
    // rtf_edit_view_items.cpp: the cursor to the next item of a kind.
    // =======================================================================
public:
    // The cursor to the next (previous) item of a kind; true when found.
    bool CPMoveToItem(TWPMoveItemMode Mode, bool Previous);
    TWPMoveItemMode LastMoveToItem() const { return FLastMoveToItem; }

private:
    TWPMoveItemMode FLastMoveToItem = wpMoveNextItem;

    // =======================================================================
    // rtf_edit_updates.cpp: update requests, the update event, broadcasts and the window timer.
    // =======================================================================
public:
    virtual void StartUpdate(int32_t WPUPD_Code, int32_t Param);
    bool PendingUpdate(int32_t WPUPD_Code) const;
    // Whether a code was recorded while updates were locked.
    bool RecordedUpdate(int32_t WPUPD_Code) const;
    virtual void DoDelayedUpdate(int32_t WPUPD_Code, int32_t Param);
    // The update message; answers the message result (code 12 only).
    int32_t WMVerboraUpdate(int32_t Code, int32_t Param);
    virtual void HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param);
    virtual void ShowCursor();
    virtual void DoUpdateParAttr() {}
    virtual void DoUpdateCharAttr() {}
    void DoUpdateEditState();
    virtual void DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty);
    virtual void DoUpdateUndoState();
    virtual void DoChangeCursorPos();
    virtual void DoChangeSelection();
    virtual void DoClear();
    // One turn of the event loop unless destruction has begun; a deletion
    // asked for meanwhile waits until the pump is done.
    void SafeProcessMessages();
    // An 800 ms wait, then a repaint (code 17) or code 70 (other codes).
    void DelayedInvalidate(int32_t Code);
    // A 100 ms wait, then the cursor-preview mark is erased.
    void DelayedHideCaret();
    // The timer: whether it runs and when (on TickCount()) it is due.
    bool TimerActive() const { return FTimerActive; }
    int64_t TimerDue() const { return FTimerDue; }
    // Runs the timer's work when it is due; what the timer calls.
    void CheckTimer();
    // The window timer's message.
    void WMTimer();
    // Deletes the editor later when a pump is running, else at once.
    void SafeDelete();
    bool NowReformat() const { return FNowReformat; }
    TWPOnDelayedUpdate OnDelayedUpdate;
    TWPOnDelayedUpdate AfterDelayedUpdate;
    TEditStateEvent OnEditStateChanged;
    TWPEditNotifyEvent OnUndoStateChanged;
    TWPEditNotifyEvent OnWorkOnTextChanged;
    TWPNewRTFDataBlockEvent OnNewRTFDataBlock;
    TWPAbortNotifyEvent BeforeEditBoxNeedFocus;
    TWPEditNotifyEvent OnChangeSelection;
    TWPEditNotifyEvent OnChangeCursorPos;
    TWPEditNotifyEvent OnClear;
    // Public switch: every update runs at once instead of being posted.
    bool _NoDelayedUpdate = false;

protected:
    bool event(QEvent* e) override;

private:
    // The reformat update (codes 1 and 16 of an editor without edit-box
    // modes).
    void RunReformatUpdate(TWPRTFDataCollectionBase* doc);
    void RunUpdateAction(int32_t code, int32_t param);
    void AutoScrollStep(int32_t code);
    void SyncObjectFrame();
    void StartTimer(int32_t ms);
    void StopTimer();
    QTimer* FTimer = nullptr; // a child of the widget
    bool FTimerActive = false;
    int64_t FTimerDue = 0;
    bool WAIT_WPUPD_DELAYEDINVALIDATE = false;
    bool WAIT_WPUPD_SYNCRONIZE = false;
    bool WAIT_WPUPD_HIDECARET = false;
    std::array<bool, WPUPD_MaxMergedCode + 1> FWM_VERBORAUPDATEFlags{};
    bool FNowReformat = false;
    bool FShowCursorAfterReformat = false;
    TParagraph* FLastCurrPar = nullptr;
    // Above 0 while a load of this editor inserts into a filled text or
    // fires AfterLoadText itself: the document's load-finished broadcast
    // then leaves AfterLoadText out.
    int32_t FQuietAfterLoadText = 0;
    // The table row the cursor was in at the last cursor change.
    TParagraph* FLastCursorRow = nullptr;

    // =======================================================================
    // rtf_edit_paint.cpp: the paint event, the page hint and painting onto other canvases.
    // =======================================================================
public:
    // A picture drawn stretched over the whole window behind the pages.
    const QImage& BackgroundImage() const { return _BackGroundImgRef; }
    bool IsPreview() const { return _ThisIsWPPreview; }
    void SetIsPreview(bool v) { _ThisIsWPPreview = v; }
    void SetStartMiddleButton(int32_t x, int32_t y) {
        FStartMiddleButtonX = x;
        FStartMiddleButtonY = y;
    }
    // The window's paint handler, painting onto the canvas of the viewport.
    virtual void Paint(kesto::platform::Canvas* canvas);
    virtual void DoPaint();
    virtual void DoPaintBuffered();
    virtual void DoStartPaint(QImage* buffer);
    virtual void DoEndPaint();
    virtual void PaintPageHint();
    virtual void DoPaintDesktopBackground(kesto::platform::Canvas* canvas, const QRect& R);
    void Invalidate();
    // Asks for a paint of a part of the desktop (desktop pixels) that the
    // engine marked stale in its buffer.
    void InvalidateDesktopRect(const QRect& desktop);
    void Repaint();
    void Refresh(bool SpellCheck = false);
    // The window's content drawn at (X, Y) onto the canvas.
    void PaintTo(kesto::platform::Canvas* canvas, int32_t X, int32_t Y);
    // The canvas of the paint running now; nullptr outside one.
    kesto::platform::Canvas* PaintCanvas() const { return FPaintCanvas; }
    // The engine's buffer between the start and end of a paint.
    QImage* CurrentDoubleBuffer() const { return FCurrentDoubleBuffer; }
    // The viewport drawn as it would show now.
    QImage GrabViewport();
    // The document as one strip into the band R of the canvas at a zoom in
    // percent (0 counts as 100), from starty on; what the engine's Draw
    // answers.
    int32_t Draw(kesto::platform::Canvas* outCanvas, const QRect& R, int32_t zoom, int32_t starty,
                 bool HandlePageBreaks);
    int32_t Draw(kesto::platform::Canvas* outCanvas, int32_t X, int32_t Y, int32_t H, int32_t xres,
                 int32_t yres, int32_t starty, bool HandlePageBreaks);
    // The resolutions Draw paints a zoom at on a canvas: its dots per inch
    // scaled by the zoom and by its viewport to window extent.
    static void DrawResolution(const kesto::platform::Canvas& canvas, int32_t zoom, int32_t& xres,
                               int32_t& yres);
    // The lowest point the last Draw reached, in twips.
    int32_t PrintBottomPos() const;
    // One paint page (zero-based) onto a canvas; false for an index out of
    // range. przooming 0 or 100 paints at the screen resolution.
    bool PrintPageOnCanvas(kesto::platform::Canvas* toCanvas, const QRect& R, int32_t Pagenumber,
                           TPrintPageModes Mode, int32_t przooming = 0);
    // The paint modes PrintPageOnCanvas builds from its options.
    static TWPPaintModes PrintPageModes(TPrintPageModes Mode);
    // One paint page with every argument of the page painter; raises for a
    // nil canvas, false for an index out of range.
    bool PaintPageOnCanvas(int32_t PaintPageNr, int32_t X, int32_t Y, int32_t pw, int32_t ph,
                           kesto::platform::Canvas* DestCanvas, const TWPPaintModes& PaintMode,
                           int32_t DestXRes, int32_t DestYRes, int32_t ClipY = -1,
                           int32_t ClipH = -1, TWPRTFEnginePaintPagesModes PaintPageMode = {});
    bool RefreshAniImages();
    TWPPaintPageHintEvent OnPaintPageHint;
    TWPOnPaintDesktopBackground OnPaintDesktopBackground;
    TWPOnPaintDesktopBackground AfterPaintDesktopBackground;
    // Handlers draw on PaintCanvas(): the buffer while it is prepared, else
    // the window.
    TWPEditNotifyEvent OnPaint;

protected:
    bool viewportEvent(QEvent* e) override;

private:
    void PaintMiddleButtonMarker(kesto::platform::Canvas* canvas);
    void PaintCursorMark(kesto::platform::Canvas* canvas);
    void PaintEvent();
    QImage* FCurrentDoubleBuffer = nullptr;
    kesto::platform::Canvas* FPaintCanvas = nullptr;
    bool FDidTriggerPaintEvent = false;
    bool FNeedUpdateControlsPosition = false;
    QImage _BackGroundImgRef;
    int32_t FStartMiddleButtonX = 0, FStartMiddleButtonY = 0;
    bool _ThisIsWPPreview = false;

    // #######################################################################
    // The cursor, selections, the change frame and attributes.
    // #######################################################################

    // =======================================================================
    // rtf_edit_cursor.cpp: hit testing, cursor moves, the caret and scrolling into view: the
    // engine's answers for window points of this editor.
    // =======================================================================
public:
    // The paint page under a window point, -1 none; X and Y become twips of
    // that page.
    int32_t GetPageAtXY(int32_t& X, int32_t& Y, bool FindNextPage, bool UseMargins);
    int32_t GetPageAtXY(int32_t& X, int32_t& Y, TWPMouseMarginArea& marginarea, bool UseMargins);
    // The text position, object, sizing handle, link or table border under
    // a point of a paint page (page pixels, or page twips with XYAsTwips).
    virtual bool GetRTFPositionAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                    TWPRTFDataBlock*& aRTFData, TParagraph*& par,
                                    int32_t& pos_in_par, TWPFrameBorder& FrameBorder,
                                    TWPTextObj*& TextObject, TWPPaintSizerRects& SizerElement,
                                    TWPPageHoverRects*& PageHoverLink, bool XYAsTwips,
                                    TWPRTFPositionAtXYModes Modes);
    WindowHit HitAtWindowXY(int32_t X, int32_t Y, TWPRTFPositionAtXYModes Modes = {});
    bool GetParAtXY(int32_t X, int32_t Y, TParagraph*& par, int32_t& posinpar, bool XNotImportant,
                    bool FindNextPage);
    // The paint page that shows a position, -1 none.
    int32_t GetPageWithPar(TParagraph* par, int32_t pos_in_par);
    // The window point of a position, Y on the base line, in the position's
    // own text block; false (0, 0) when it is not shown.
    bool GetParXYBaselineScreen(TParagraph* par, int32_t posinpar, int32_t& X, int32_t& Y);
    // The window rectangle of an object's image.
    bool ObjectWindowRect(TWPTextObj* TextObject, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                          int32_t CurrentPaintPageNr = -1);
    // One move of the cursor by mode; with DoSelection the selection grows
    // with it. From a header or footer that may not be entered the cursor
    // first returns to the body and nothing else moves.
    virtual bool MovePosition(TWPMoveMode how, bool DoSelection);
    // The cursor to the text at a point of a paint page (twips).
    virtual bool MoveCursor(int32_t PaintPageNr, int32_t X, int32_t Y, bool DontLeaveDataBlock);
    // The cursor to the text at a window point; nothing when there is none.
    void SetPositionXY(int32_t X, int32_t Y);
    // The body becomes the cursor's block at the first (LastLine: last) text
    // of the page the cursor is on.
    void GotoBody(bool LastLine);
    // The caret rectangle in window pixels; nullptr par is the cursor.
    bool GetCursorXYWH(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, TParagraph* par = nullptr,
                       int32_t posinpar = 0);
    // Without LimitScrolling the position's line becomes the window's top
    // line; with it the view scrolls only when the position lies outside
    // the visible band. True when an offset changed.
    virtual bool ScrollLinePos(TParagraph* par, int32_t posinpar, bool LimitScrolling);
    // The hover range; both paragraphs nullptr clear it.
    bool SetHOTStyle(TParagraph* start_par, TParagraph* end_par, int32_t start_posinpar,
                     int32_t end_posinpar, int32_t HotMode);
    // The hover range starts (at its first position) and ends.
    std::function<void(TWPCustomRtfEdit* Sender, TParagraph* par, int32_t posinpar)>
        OnActivatingHotStyle;
    std::function<void(TWPCustomRtfEdit* Sender, TParagraph* par, int32_t posinpar)>
        OnDeactivateHotStyle;

private:
    void BindCursorHooks();
    // MovePosition in form-completion mode (rtf_edit_cursor.cpp).
    bool MoveInForm(TWPMoveMode how, bool DoSelection);

    // =======================================================================
    // rtf_edit_geometry.cpp: cursor and selection geometry, pages and counts: window pixels unless
    // said; -1, false, nullptr or (0, 0) when the engine has no layout for the position.
    // =======================================================================
public:
    // The point of an object's character, Y at its line's bottom, X at its
    // left (right_pos: right) edge.
    bool GetObjXYBottomlineScreen(TWPTextObj* obj, int32_t& X, int32_t& Y, bool right_pos);
    // The image under a window point and its window rectangle; the outputs
    // are untouched when there is none.
    TWPTextObj* GetImageAtXY(int32_t X, int32_t Y, int32_t& img_x, int32_t& img_y, int32_t& img_w,
                             int32_t& img_h);
    // The top of the cursor's line at its left edge.
    int32_t CPXPos();
    int32_t CPYPos();
    // From the selection's first character to the bottom of its last one
    // (the cursor without a selection); Left <= Right.
    QRect SelRect();
    // The cursor's point on the screen; false (untouched) when none.
    bool GetCPXYPoint(QPoint& ScreenPoint);
    QPoint GetPointFromParLin(TParagraph* par, int32_t posinpar);
    // Twips from the left edge of the text area and from the page's top.
    int32_t GetXPositionTw();
    int32_t GetYPositionTw();
    // The extent of all pages at a resolution (0: layout pixels).
    int32_t TextWidth(int32_t resolution);
    int32_t TextHeight(int32_t resolution);
    // The paint page of the cursor; writing scrolls there and puts the
    // cursor on the page's first text line.
    int32_t CPPage();
    void SetCPPage(int32_t value);
    // The number printed on the cursor's page.
    int32_t CPPagenrAsDisplayed();
    int32_t ViewPage() const;
    void SetViewPage(int32_t value);
    // The cursor's line counted from the first text line of its page.
    virtual int32_t CPPageLineNr();
    // Counted anew on every call over the shown text (else the body).
    int32_t CountLines() const;
    int32_t CountWords() const;
    // The words of the shown text (else the body) paragraph by paragraph:
    // `each` gets every paragraph counted with its words; the total. A
    // caller that keeps the numbers recounts a changed paragraph with
    // WordsOf.
    int32_t CountWordsEach(const std::function<void(const TParagraph*, int32_t)>& each) const;
    // The words of one paragraph as the counts take them; 0 for one the
    // counts leave out.
    static int32_t WordsOf(const TParagraph* par);
    int32_t CountPages() const;
    int32_t CountParagraphs() const;

private:
    // Geometry helpers (rtf_edit_geometry.cpp).
    bool CursorDesktopPoint(int32_t& X, int32_t& Y);
    TWPRTFDataBlock* CountedBlock() const;
    TextCounts CountText(bool words) const;

    // =======================================================================
    // rtf_edit_positions.cpp: the cursor's position, paragraphs and characters.
    // =======================================================================
public:
    // No document: true; else false once a body, header or footer holds
    // anything.
    bool IsEmpty();
    bool IsFirstLine();
    bool IsLastLine();
    bool Bof();
    bool Eof();
    // Makes a body when there is none; nil when that fails.
    TParagraph* ActiveParagraph();
    // Sets the cursor paragraph directly (no move, the block stays).
    void SetActiveParagraph(TParagraph* value);
    // Raises when even a new body gives no cursor paragraph.
    virtual TParagraph* ActivePar();
    // Splits at the cursor without undo and returns the empty paragraph
    // left between the two halves; the cursor and the layout stay.
    TParagraph* InsertPar();
    TParagraph* FirstPar();
    void SetFirstPar(TParagraph* value);
    // The last paragraph on the top level of the displayed text.
    TParagraph* LastPar();
    TParagraph* ActiveFirstPar();
    int32_t ActivePosInPar();
    void SetActivePosInPar(int32_t value);
    int32_t ActiveLineStart();
    int32_t ActiveLineLen();
    // Absolute positions: CharCount + 1 per paragraph in walk order.
    int32_t CPPosition();
    void SetCPPosition(int32_t value);
    int32_t SelStart();
    void SetSelStart(int32_t value);
    int32_t SelLength();
    void SetSelLength(int32_t value);
    int32_t CPParNr();
    void SetCPParNr(int32_t value);
    int32_t CPLineNr();
    void SetCPLineNr(int32_t value);
    virtual int32_t CPLineNrLog();
    int32_t CPPosInPar();
    void SetCPPosInPar(int32_t value);
    int32_t CPColNr();
    void SetCPColNr(int32_t value);
    int32_t CPLogicalParagraphEnd();
    QString CPPar();
    void SetCPPar(const QString& value);
    QString CPLine();
    void SetCPLine(const QString& value);
    // The word at or before the cursor; writing it replaces that word,
    // measures the paragraph and asks for a reformat (no undo).
    QString CPWord();
    void SetCPWord(const QString& value);
    int32_t GetCPWordFoundPos() const { return FGetCPWordFoundPos; }
    int32_t GetCPWordFoundLen() const { return FGetCPWordFoundLen; }
    bool SpaceAtGetCPWordFoundPos() const { return FSpaceAtGetCPWordFoundPos; }
    TWPTextObj* CPObj();
    TWPTextObj* SelectedObject();
    void SetSelectedObject(TWPTextObj* value);
    // Characters: 0 without a cursor paragraph, 13 outside its characters.
    char16_t CPWideChar();
    void SetCPWideChar(char16_t value);
    char16_t CPChar();
    void SetCPChar(char16_t value);
    char16_t CPPrevWideChar();
    void SetCPPrevWideChar(char16_t value);
    char16_t CPPrevChar();
    void SetCPPrevChar(char16_t value);
    char16_t GetCPCharPlusIndex(int32_t index);
    void SetCPCharPlusIndex(int32_t index, char16_t C);
    uint32_t CPCharAttr();
    void SetCPCharAttr(uint32_t value);
    bool CPMoveNext();
    bool CPMoveBack();
    bool CPMoveDownLine();
    bool CPMoveDownPar();
    bool CPMoveUpLine();
    bool CPMoveUpPar();
    // Characters (no paragraph ends), lines and paragraphs before the
    // cursor in the active text, and its place in its paragraph.
    void GetPosition(int32_t& Pos, int32_t& lin, int32_t& par, int32_t& pos_in_par);
    // A non-zero topos (or all zero) is an absolute position; else a line,
    // else a paragraph number and a position in it.
    void SetPosition(int32_t topos, int32_t tolin, int32_t topar, int32_t topos_in_par);
    // Drops the selection (and a shown sizing line); true when there was one.
    bool HideSelection();

private:
    int32_t FGetCPWordFoundPos = 0;
    int32_t FGetCPWordFoundLen = 0;
    bool FSpaceAtGetCPWordFoundPos = false;

    // =======================================================================
    // rtf_edit_select.cpp: selections by unit: everything, a word, a line, pages and table cells.
    // =======================================================================
public:
    // Nothing under wpDisableSelectAll; in form-completion mode the edit
    // field at the cursor, else everything.
    void SelectAll();
    // The word at the cursor (a cursor just behind a word takes that word).
    void SelectWord();
    void SelectLine();
    // Page numbers count from 0; false when the start page does not exist.
    bool SelectPages(int32_t startpage, int32_t endpage);
    bool SelectPage(int32_t PageNr) { return SelectPages(PageNr, PageNr); }
    // The pages as AsANSIString text; the selection is hidden again.
    QString GetPagesAsString(int32_t FromPage, int32_t ToPage, const QString& format);
    // nullptr: the cursor's cell. With Add a cell of the same table is
    // toggled; the selection is rebuilt from the marked cells.
    void SelectCell(TParagraph* par, bool Add);
    bool GetSelStartEnd(TParagraph*& startpar, int32_t& startpos, TParagraph*& endpar,
                        int32_t& endpos);
    // The absolute position Pos shown at window pixel (RelX, RelY).
    void ScrollToPosition(int32_t Pos, int32_t RelX, int32_t RelY);

    // =======================================================================
    // rtf_edit_select_input.cpp: the selection and input operations the link, contents and search
    // commands are built on.
    // =======================================================================
public:
    // Text typed at the cursor as the keyboard would, in the engine's code
    // page; true when something was inserted.
    bool InputString(const QString& Text);
    // Text typed at the cursor (a carriage return breaks the paragraph),
    // then a delayed reformat; false without a body or when nothing went in.
    bool InputStringW(const QString& Text);
    // One object character at the cursor, recorded for undo; the cursor
    // steps behind it in insert mode. nullptr without a body.
    TWPTextObj* InputNewObject(TWPTextObjType objtype, bool HasClosing, bool IsClosing,
                               uint32_t CharAttrIndex);
    // Deletes the selection (undo recorded with wpActivateUndo); a part of
    // a table's cells only during a cut. Always a delayed reformat.
    virtual bool ClearSelection(bool OverwriteProtection = false, bool UpdateCursorPosition = true);
    void SelectParagraph(TParagraph* par);
    // Selects len characters from the absolute position Pos.
    void SetSelPosLen(int32_t Pos, int32_t len, bool UpdateDisplay = false);
    bool GetSelPosLen(int32_t& Pos, int32_t& len);
    // The selected text in the engine's code page, "" without a selection;
    // writing replaces the selection (or inserts at the cursor) and
    // selects what went in.
    QString SelText();
    void SetSelText(const QString& Value);
    // Selects the merge field at the cursor with or without its objects.
    bool SelectFieldAtCP(bool IncludingTags, bool PlaceCursorBetweenTags);
    // The attribute text of the last CopyAttr (or atr) onto the selection,
    // else onto the writing attributes; CopyAttr remembers the character
    // attributes at the cursor.
    QString CopyAttr();
    void PasteAttr(const QString& atr = QString());

private:
    bool FInSelectFieldAtCP = false;
    QString FCopiedAttr;

    // =======================================================================
    // rtf_edit_changes.cpp: the change frame: whether the document may change now, and what follows
    // every change.
    // =======================================================================
public:
    // May the document be changed now? Only the outermost call checks.
    virtual bool Changing();
    // After every change: modified, OnChange, update code 22.
    virtual void ChangeApplied();
    bool Modified() const;
    void SetModified(bool value);
    // Before attribute changes: marks the document modified and asks the
    // edit link; the read-only flag and BeforeChange are not consulted.
    virtual bool SaveChanging();
    // A hook for data-aware descendants.
    virtual bool DBChanging() { return true; }
    // The edit link of the active paragraph's template cell, if any.
    virtual bool GetEditLink(IWPEditLinkCheck*& link);
    std::function<void(TWPCustomRtfEdit* Sender, bool& AllowChange)> BeforeChange;
    TWPEditNotifyEvent OnChange;
    int32_t _ModifiedTick = 0;

private:
    int32_t FInChanging = 0;
    bool FInBeforeChange = false;

    // =======================================================================
    // rtf_edit_attr.cpp: attribute codes and tab stops of the selection or of the text typed next,
    // the default attribute record and the style name at the cursor.
    // =======================================================================
public:
    // The cursor has a selection of at least one character.
    bool IsSelected();
    TWPRTFDataCursor* TextCursor();
    TWPTAttrEmulator* CPAttr();
    TWPCursorCharAttrInterface* CurrentCharAttr();
    // Attribute codes of the selection, or of the text typed next.
    bool AGet(uint8_t WPAT_Code, int32_t& Value);
    void ASet(uint8_t WPAT_Code, int32_t Value);
    void ADel(uint8_t WPAT_Code);
    void ASetAdd(uint8_t WPAT_Code, uint32_t Value);
    void ASetDel(uint8_t WPAT_Code, uint32_t Value);
    bool TabstopAdd(int32_t PosInTwips, TTabKind Kind, TTabFill FillMode, int32_t FillColor);
    bool TabstopDelete(int32_t PosInTwips);
    void TabstopClear();
    // Whether the paragraph style at the cursor defines the code; a code
    // above 255 raises std::out_of_range.
    bool AHasStyleDef(int32_t WPAT_Code);
    // The document's default attribute as the old record, and a stack to
    // save and restore it.
    TWPTAttrEmulator::TAttr Attr();
    void SetAttr(const TWPTAttrEmulator::TAttr& value);
    void PushAttr();
    void PopAttr();
    QString ActiveStyleName();
    virtual void SetActiveStyleName(const QString& Value);

    // =======================================================================
    // rtf_edit_brush.cpp: the format brush, one for the whole program, and its clipboard text.
    // =======================================================================
public:
    // The format brush, one for the whole program (rtf_edit_brush.cpp):
    // started at the formatting to copy, applied to the next selection made
    // in any editor, ended by Escape or after one use unless it continues.
    void BrushStart(TWPFormatBrushMode Mode);
    static void BrushEnd();
    void BrushApply();
    static TWPFormatBrushMode BrushMode();
    // The format brush's attributes as 8-bit text on the clipboard.
    void CopyToClipboardAttr(TWPFormatBrushMode Mode);
    // The text CopyToClipboardAttr places, without the terminating zero.
    QByteArray ClipboardAttrText(TWPFormatBrushMode Mode);
    // The pointer entered or left the editor (the brush cursor follows it).
    TWPEditNotifyEvent OnMouseEnter;
    TWPEditNotifyEvent OnMouseLeave;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // The brush cursor was put on this editor when the pointer entered.
    bool FBrushCursorOnEnter = false;

    // #######################################################################
    // Keys, edit-control messages, scroll bars, the wheel, input methods.
    // #######################################################################

    // =======================================================================
    // rtf_edit_keyboard.cpp: key events, typed text, typed links and the history of typed
    // characters.
    // =======================================================================
public:
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v) { FWantTabs = v; }
    // The edit link's key check for `Key` at the cursor; true without a link.
    bool EditLinkAllowsKey(int32_t Key);
    // Keys without a character (virtual-key codes) and typed characters.
    // OnKeyDown and OnKeyPress see and may change the key first; a key set
    // to 0 does nothing more.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    // The last typed characters, oldest first, at most |Count|; a negative
    // Count stops before a blank or one of "!(),?" (the trailing word).
    QString GetHistoryChars(int32_t Count) const;
    // Records a typed character; 0 is a barrier reading stops at, 8 erases
    // the newest entry.
    void AddHistoryChar(char16_t C);
    // The word-completion hooks, run when a word ends; they may change the
    // character.
    virtual void DoAfterCompleteWord(char16_t& lastchar);
    // Wraps the last Len typed characters into a hyperlink whose target is
    // its own text; the cursor stays inside it.
    void MakeTypedHyperlink(int32_t Len);
    // Closes a hyperlink made while typing (trailing punctuation leaves it).
    void FinishTypedHyperlink();
    void MoveCursorLeft(TShiftState Shift);
    void MoveCursorRight(TShiftState Shift);
    // Inserts the characters typed but not inserted yet; true when there
    // were any. Runs before every editing call, a mouse press, a key
    // without a character and the loss of the focus.
    bool FlushInputBuffer();
    // A flush event is posted and has not run yet.
    bool FlushPosted() const { return FFlushPosted; }
    TShiftState CurrShiftState() const { return FCurrShiftState; }
    // While set (a modal input of the component is open) keys are ignored.
    bool KeyInLock() const { return FKeyInLock; }
    void SetKeyInLock(bool v) { FKeyInLock = v; }
    bool JustCreatedAutomaticHyperlink() const { return FJustCreatedAutomaticHyperlink; }
    // Set by the word replacement of the completion hooks.
    bool CPWordModified() const { return FCPWordModified; }
    void SetCPWordModified(bool v) { FCPWordModified = v; }
    bool InAfterCompleteWordEvent() const { return FInAfterCompleteWordEvent; }
    std::function<void(TWPCustomRtfEdit* Sender, uint16_t& Key, TShiftState Shift)> OnKeyDown;
    std::function<void(TWPCustomRtfEdit* Sender, char16_t& Key)> OnKeyPress;
    // The completion hook of a coupled component runs first; with
    // ignoreextern set AfterCompleteWordEvent is skipped.
    std::function<void(TWPCustomRtfEdit* Sender, char16_t& lastchar, bool& ignoreextern)>
        _3RDParty_AfterCompleteWord;
    std::function<void(TWPCustomRtfEdit* Sender, char16_t& lastchar)> AfterCompleteWordEvent;

protected:
    // Key events: KeyDown, then KeyPress for a character (keyboard file).
    void keyPressEvent(QKeyEvent* e) override;
    // Tab stays in the editor while WantTabs holds.
    bool focusNextPrevChild(bool next) override;

private:
    // The keyboard's share of event(): the flush event, shortcut overrides
    // and the loss of the focus; true when the event is done.
    bool KeyboardEvent(QEvent* e);
    TShiftState FCurrShiftState;
    bool FKeyInLock = false;
    bool FJustCreatedAutomaticHyperlink = false;
    bool FCPWordModified = false;
    bool FInAfterCompleteWordEvent = false;
    bool FFlushPosted = false;
    // The ring of typed characters: entries 0..39 are used.
    std::array<char16_t, 49> FHistory{};
    int32_t FHistoryPos = 0;
    bool FWantTabs = true, FWantReturns = true;

    // =======================================================================
    // rtf_edit_messages.cpp: the edit-control messages (text, selection and character format for
    // screen readers and dictation).
    // =======================================================================
public:
    // The edit-control handlers answer (and screen readers see the text)
    // only while this is set.
    bool HandleRichEditMsg() const { return FHandleRichEditMsg; }
    // Bit 0 (wpsrNoCursorMoveOnEmptyRange): an empty EM_EXSETSEL range leaves
    // the cursor.
    int32_t SpeechReconitionInterfaceMode() const { return FSpeechReconitionInterfaceMode; }
    void SetSpeechReconitionInterfaceMode(int32_t v) { FSpeechReconitionInterfaceMode = v; }
    // The correction of positions the last dictation insert left for the
    // next EM_EXSETSEL.
    int32_t PosCorrect() const { return FPosCorrect; }
    // The active block's plain text, paragraphs joined by carriage returns.
    QString GetTextFast();
    // Plain text typed into the document at the cursor.
    void SetText(const QString& value);
    // Empties the document; the body is made anew.
    void ClearEx(bool DontClearStyles, bool DontResetPageSize, bool ResetWritingAttr);
    // The characters of the active block from one cursor position to
    // another (To -1: the end), each paragraph end as a carriage return.
    QString PositionText(int32_t From, int32_t To);
    // The selection's start and end, or the cursor position twice.
    void SelectionRange(int32_t& Start, int32_t& End);
    int32_t WMSetText(const char16_t* text);
    // At most wParam - 1 characters and a terminating zero; without a
    // buffer, the length of the text.
    int32_t WMGetText(int32_t wParam, char16_t* buffer);
    int32_t WMGetTextLength();
    int32_t WMGetDlgCode() const;
    int32_t EMGetSel(uint32_t* Start, uint32_t* End);
    int32_t EMSetSel(int32_t Start, int32_t End);
    int32_t EMReplaceSel(const char16_t* Text);
    int32_t EMExGetSel(TWPCharRange* Range);
    int32_t EMExSetSel(const TWPCharRange* Range);
    // Format points at a character format of Format->cbSize bytes.
    int32_t EMGetCharFormat(int32_t wParam, TWPCharFormatHead* Format);
    int32_t EMSetCharFormat(int32_t wParam, const TWPCharFormatHead* Format);
    int32_t EMGetTextRange(TWPTextRange* Range);
    void WMCut();
    void WMCopy();
    void WMPaste();
    void WMClear();
    // The dictation insert of EM_REPLACESEL (also the accessible text
    // insert); true when the text changed.
    bool DictationInsert(const QString& Text);
    // The document's calculation names and commands.
    void GetCellNames(QStringList& list);
    void GetCellCommands(QStringList& list);

private:
    TWPAbstractCharAttrInterface* CharFormatTarget(bool Selection, bool Writing);
    int32_t TextCursorEnd();
    bool FHandleRichEditMsg = false;
    int32_t FSpeechReconitionInterfaceMode = 0;
    int32_t FPosCorrect = 0;

    // =======================================================================
    // rtf_edit_scroll.cpp: scroll events of the two scroll bars.
    // =======================================================================
public:
    // One scroll-bar code of either bar, inside a screen lock; vertical
    // codes of a preview in single-page mode move page-wise.
    virtual void ProcessScrollEvent(int32_t ScrollCode, int32_t Pos, bool vertical);
    void WMVScroll(int32_t ScrollCode, int32_t Pos);
    void WMHScroll(int32_t ScrollCode, int32_t Pos);

private:
    void ConnectScrollBars();
    void ScrollBarAction(bool vertical, int action);
    void PreviewPageScroll(int32_t ScrollCode, int32_t Pos);
    // A preview in single-page mode of a page layout, attached to an
    // editor, whose vertical bar counts pages.
    bool PreviewScrollsPages() const;
    // The pages of the shown text (not only those arranged now).
    int32_t PreviewPages() const;
    void RepaintAfterScroll();
    bool FScrollBarsConnected = false;

    // =======================================================================
    // rtf_edit_wheel.cpp: the mouse wheel.
    // =======================================================================
public:
    // One wheel step; true when it counted as handled.
    virtual bool DoMouseWheelDown(TShiftState Shift, QPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, QPoint MousePos);
    std::function<void(TWPCustomRtfEdit* Sender, TShiftState Shift, QPoint MousePos, bool& Handled)>
        OnMouseWheelDown;
    std::function<void(TWPCustomRtfEdit* Sender, TShiftState Shift, QPoint MousePos, bool& Handled)>
        OnMouseWheelUp;
    int64_t LastMouseWheel() const { return FLastMouseWheel; }

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    bool WheelStep(bool down, TShiftState Shift, bool handled);
    int64_t FLastMouseWheel = 0;
    bool FHasLastMouseWheel = false;
    int32_t FWheelRemainder = 0;

    // =======================================================================
    // rtf_edit_ime.cpp: input-method composition.
    // =======================================================================
public:
    // The language of the input method (a Windows language id, 0 unknown)
    // as the last composition found it.
    int32_t IMEKeyboard() const { return FIMEKeyboard; }
    // The composition shown at the caret, not part of the text.
    QString PreeditText() const { return FPreeditText; }
    QWidget* PreeditOverlay() const { return FPreeditOverlay; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void CommitInputMethodText(const QString& text);
    void PlacePreeditOverlay();
    // The caret moved: the input method and the preedit overlay follow.
    void InputMethodCursorMoved();
    int32_t FIMEKeyboard = 0;
    int32_t FIMEIGnoreCount = 0;
    QString FPreeditText;
    QWidget* FPreeditOverlay = nullptr; // a child of the widget

    // =======================================================================
    // rtf_edit_accessible.cpp: the accessibility bridge.
    // =======================================================================
public:
    void SetHandleRichEditMsg(bool value);

private:
    // Screen readers hear of the cursor's new place.
    void AccessibleCursorMoved();

    // #######################################################################
    // The mouse, drag and drop and the clipboard.
    // #######################################################################

    // =======================================================================
    // rtf_edit_mouse.cpp: mouse presses and releases, clicks on links and objects, the mouse state
    // the handlers keep.
    // =======================================================================
public:
    bool InScrollTrackMode() const { return FNowInScrollTrackMode; }
    void SetInScrollTrackMode(bool value) { FNowInScrollTrackMode = value; }
    int32_t AutoScrollSpeed() const { return FAutoScrollSpeed; }
    void SetAutoScrollSpeed(int32_t v) { FAutoScrollSpeed = v; }
    bool AutoScrollActive() const { return FAutoScrollActive; }
    void SetAutoScrollActive(bool v) { FAutoScrollActive = v; }
    bool MiddleButtonScroll() const { return FMiddleButtonScroll; }
    void SetMiddleButtonScroll(bool v) { FMiddleButtonScroll = v; }
    // Selects the text of the document page shown as paint page `PageNo`.
    bool SelectPageOfPaintPage(int32_t PageNo);
    // The class library's handlers, in its order: a press fires MouseDown; a
    // release fires Click (when the press counted) and then MouseUp; a double
    // click fires DblClick and then a MouseDown flagged ssDouble, which is
    // ignored. X and Y are client pixels of the viewport.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void Click();
    virtual void DblClick();
    // The single-click action: DoClick, then links.
    virtual void ClickAtPosition(int32_t PageNo, int32_t X, int32_t Y);
    virtual void DoClick(int32_t PageNo, int32_t X, int32_t Y, bool& Ignore);
    // Flags: 1 no OnDblClick, 2 no hyperlinks, 4 act after a drag too, 8 the
    // word without its trailing blank.
    virtual void DoDblClick(int32_t PageNo, int32_t X, int32_t Y, uint8_t Flags);
    virtual void DoClickPage();
    virtual void DoHyperlinkClick(TWPTextObj* obj);
    // The web-link text around a position; empty when there is none.
    virtual QString GetWebLinkAt(TParagraph* par, int32_t posinpar, QString& text);
    // The word event of the spell checker's menu; false when a handler
    // aborted.
    virtual bool DoMouseDownWord(TParagraph* par, int32_t posinpar, int32_t X, int32_t Y,
                                 TShiftState Shift, TMouseButton Button);
    // Kind 0 down, 1 move, 2 up; true when the object's class (or the form
    // check box rule) handled it.
    bool TextObjectMouseEvent(TMouseButton Button, TShiftState Shift, int32_t Kind, TWPTextObj* obj,
                              int32_t X, int32_t Y);
    // Selects the word at a client point (with its trailing blank when
    // Extend); false when no page is there.
    bool SelectWordAtXY(int32_t X, int32_t Y, bool Extend);
    // Remembers the client point and the page under it (twips of the page in
    // MouseX/MouseY); the page, -1 outside.
    int32_t CalcMousePageAtXY(int32_t WindowX, int32_t WindowY, bool UseMargins);
    virtual void ReformatAndRepaint();
    // Ask for an auto-scroll step when the point is beyond an edge (or away
    // from the middle-button start); true when they did.
    bool StartAutoScroll(int32_t X, int32_t Y);
    bool StartMiddleButtonScroll(int32_t Y);
    // The context menu request at a client point ((-1, -1): from the keyboard).
    virtual void DoContextPopup(QPoint MousePos, bool& Handled);
    // The shape the viewport shows now, and whether an override cursor of
    // the mouse handling is in force.
    TCursor ScreenCursor() const { return FScreenCursor; }
    int32_t MouseOverrideCursorDepth() const { return FOverrideCursorDepth; }
    static Qt::CursorShape CursorShapeOf(TCursor c);
    // The mouse state the handlers keep.
    int32_t MousePage() const { return FMousePage; }
    int32_t MouseX() const { return FMouseX; }
    int32_t MouseY() const { return FMouseY; }
    TWPMouseMarginArea MouseMarginArea() const { return FMouseMarginArea; }
    TWPFrameBorder MouseSizeLine() const { return FMouseSizeLine; }
    TParagraph* MouseSelectCell() const { return FMouseSelectCell; }
    bool LastMouseWasDrag() const { return FLastMouseWasDrag; }
    // The tick before which a click does not clear the selection.
    int64_t SelectionLockedUntil() const { return FLastSelectionChange; }
    bool IgnoringMouse() const { return FIgnoreMouse; }
    void SetIgnoreMouse(bool v) { FIgnoreMouse = v; }
    bool InMouseDown() const { return FInMouseDown; }
    TWPTextObj* LastSelectedObject() const { return FLastSelectedObject; }
    TWPTextObj* LastMovedObject() const { return FLastMovedObject; }
    bool OneClickHyperlink() const { return FOneClickHyperlink; }
    void SetOneClickHyperlink(bool v) { FOneClickHyperlink = v; }
    bool MouseLock() const { return _3rdParty_MouseLock; }
    void SetMouseLock(bool v) { _3rdParty_MouseLock = v; }
    // Hyperlink being reported and the web link reported without a handler.
    TWPTextObj* HyperlinkObj() const { return FHyperlinkObj; }
    const QString& HyperlinkURL() const { return FHyperlinkURL; }
    TWPCustomRtfEditClick OnClick;
    TWPCustomRtfEditClick OnDblClick;
    TOnClickPageEvent OnClickPage;
    TWPClickHotTextEvent OnClickHotText;
    TTextObjectMouseEvent OnTextObjectMouseDown;
    TTextObjectMouseEvent OnTextObjectMouseUp;
    TTextObjectClickEvent OnTextObjectClick;
    TTextObjectClickEvent OnTextObjectDblClick;
    TWPTestForLinkEvent OnTestForLinkEvent;
    TWPMouseDownRightEvent OnMouseDownWord;
    TWPMouseDownRightEvent _3RDParty_OnMouseDownWord;
    TWPClickCreateHeaderFooterEvent OnClickCreateHeaderFooter;
    TWPBeforeObjectSelectionEvent BeforeObjectSelection;
    TWPTextObjectNotifyEvent AfterObjectSelection;
    THyperLinkEvent HyperLinkEvent;
    // The class library's own mouse events.
    TWPMouseEvent OnMouseDown;
    TWPMouseEvent OnMouseUp;
    // The control's own context menu: with AutoPopup it pops up for a
    // context request nothing else handled, naming the editor as its
    // "PopupComponent".
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu, bool AutoPopup = true) {
        FPopupMenu = menu;
        FPopupMenuAutoPopup = AutoPopup;
    }

protected:
    // The Qt side of the mouse (rtf_edit_mouse.cpp).
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // The pointer left the viewport: page hover ends.
    void MouseLeave();

private:
    QPointer<QMenu> FPopupMenu;
    bool FPopupMenuAutoPopup = true;
    bool FNowInScrollTrackMode = false;
    MouseHit HitAtMouse(TWPRTFPositionAtXYModes modes = {});
    void SetScreenCursor(TCursor c);
    void PushOverrideCursor(TCursor c);
    void PopOverrideCursors();
    bool PrimaryButtonDown() const;
    bool Editable();
    void DrawFrameLine(TWPFrameLineMode mode, int32_t pos);
    bool SelectObjectAtPress(TWPTextObj* obj);
    bool HeaderFooterOnDblClick(bool top);
    bool ReportLinkAt(TParagraph* par, int32_t pos, TWPTextObj* obj);
    int32_t FMouseX = 0, FMouseY = 0, FMousePage = -1;
    int32_t FMousePageWidthTw = 0, FMousePageHeightTw = 0;
    TWPMouseMarginArea FMouseMarginArea = wpInsidePaintPage;
    bool FMouseNoParFound = false;
    TMouseButton FCurrentMouseButton = mbLeft;
    bool FInMouseDown = false;
    bool FLastMouseWasDrag = false;
    int64_t FMouseDownTime = 0, FLastMouseDownTime = 0, FDblClickTime = 0;
    int64_t FLastSelectionChange = 0, FMouseWasUpInSelection = 0;
    TWPFrameBorder FMouseClickFrameBorder, FMouseSizeLine;
    TParagraph* FMouseSelectCell = nullptr;
    bool FMouseSizeing = false;
    // Guarded: typing, cutting or undo may free them before the next click.
    GuardedTextObj FLastMovedObject;
    GuardedTextObj FLastSelectedObject;
    bool FIgnoreMouse = false;
    bool FDisableSelection = false;
    bool _FAfterTextObjectClick = false;
    bool FNeedToResetCursor = false;
    bool FHasPageHover = false;
    bool FTouchDown = false;
    bool _3rdParty_MouseLock = false;
    bool FOneClickHyperlink = false;
    TWPTextObj* FHyperlinkObj = nullptr;
    QString FHyperlinkURL;
    Qt::MouseButtons FEventButtons; // buttons held, as the last mouse event told
    bool FPressCounted = false;
    TCursor FScreenCursor = crDefault;
    int32_t FOverrideCursorDepth = 0;
    int32_t FClientMouseX = 0, FClientMouseY = 0;
    bool FMiddleButtonScroll = false;
    bool FAutoScrollActive = false;
    int32_t FAutoScrollSpeed = 0;

    // =======================================================================
    // rtf_edit_mouse_move.cpp: mouse moves: hover shapes, hot styles, auto-scroll and selection by
    // a held button.
    // =======================================================================
public:
    TCursor HyperLinkCursor() const { return FHyperLinkCursor; }
    void SetHyperLinkCursor(TCursor v) { FHyperLinkCursor = v; }
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    TTextObjectMouseEvent OnTextObjectMouseMove;
    TWPActivateHintEvent OnActivateHint;
    TWPMouseMoveEvent OnMouseMove;

private:
    void HoverCursorAndBorders(TShiftState Shift, const MouseHit& hit);
    void HoverHotStyles(const MouseHit& hit);
    int32_t FCurrentWindowMouseX = 0, FCurrentWindowMouseY = 0;
    bool FTextObjectSizing = false;
    TCursor FHyperLinkCursor = crArrow;

    // =======================================================================
    // rtf_edit_mouse_drags.cpp: table-border drags, objects moved and sized through the frame.
    // =======================================================================
public:
    TWPTextObjectNotifyEvent OnTextObjectMove;
    TWPTextObjectNotifyEvent OnTextObjectMovePosition;

private:
    void StartBorderDrag(int32_t X, int32_t Y);
    void FinishBorderDrag(TShiftState Shift, int32_t X, int32_t Y);
    void StartObjectFrame(TWPTextObj* obj, bool sizing);
    void ApplyObjectFrame();
    // Moves an object character to the text position under the mouse; the
    // object there now, nullptr when it could not move.
    TWPTextObj* MoveCharObjectToMouse(TWPTextObj* obj);
    QRect WindowRectOfCell(TParagraph* cell);
    int32_t FMouseSizeStartX = 0, FMouseSizeStartY = 0, FMouseSizeMinX = 0, FMouseSizeMaxX = 0;
    QRect FMouseSizeCellRect; // window pixels of the dragged cell at the press
    bool FTableSizing = false;
    int32_t osize_x = 0;
    TWPPaintSizerRects FTextObjectSizingMode = wpSizerNone;
    bool FDragingObject = false;
    QRect FFrameStartRect; // window pixels of the object when its frame started

    // =======================================================================
    // rtf_edit_mouse_markers.cpp: the markers over a page (cursor and selection markers, sort and
    // collapse symbols) and the preview mark.
    // =======================================================================
public:
    // Hover and drag of the page's markers; true while one is hovered or
    // pressed (the move is then theirs).
    bool DynamicObjectMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    // The release of a pressed sort or collapse symbol of a header row; false
    // when the marker is none of them.
    bool HandleHeaderRowClick(TWPDynamicObject* marker);
    // The column a header cell sorts: that of the data cell of its name in
    // the first data rows, else its own.
    int32_t HeaderSortColumn(TParagraph* cell);
    // The dotted cursor mark shown at a text position (cursor preview, the
    // place an object would move to); nullptr takes it away.
    void ShowPreviewMark(TParagraph* par, int32_t posinpar);

    // =======================================================================
    // rtf_edit_dragdrop.cpp: drag and drop between editors and files dropped from the desktop.
    // =======================================================================
public:
    bool AcceptFiles() const { return FAcceptFiles; }
    TWPQueryDragEvent OnQueryDrag;
    // The acceptance test while something is dragged over the editor and
    // the drop itself; only editors are accepted as sources.
    virtual void DragOver(QObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
    virtual void DragDrop(QObject* Source, int32_t X, int32_t Y);
    // After a drag this editor started: the selection is free again.
    virtual void DoEndDrag(QObject* Target, int32_t X, int32_t Y);
    virtual void DoQueryDrag(bool& doIt, int32_t X, int32_t Y);
    // Files dropped from the desktop (only the first counts; nothing
    // without AcceptFiles): documents replace the text, other files become
    // pictures. X, Y: client pixels of the drop.
    void DropFiles(const QStringList& FileNames, int32_t X, int32_t Y);
    // Inserts text of a known format at the cursor, loaded as a selection.
    bool InsertFormattedText(const QByteArray& text);
    // The selection in the native format, as a drag carries it.
    QByteArray DragText();
    static DragExecFunction& DragExec();
    TWPAcceptFilesOptions AcceptFilesOptions() const { return FAcceptFilesOptions; }
    void SetAcceptFilesOptions(TWPAcceptFilesOptions v) { FAcceptFilesOptions = v; }
    bool IgnoreNextVCLDrop() const { return FIgnoreNextVCLDrop; }
    void SetIgnoreNextVCLDrop(bool v) { FIgnoreNextVCLDrop = v; }
    TWPOnBeforeDropText BeforeDropText;
    TWPOnDropFileEvent OnDropFile;
    TWPDragOverEvent OnDragOver;
    TWPDragDropEvent OnDragDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // Starts dragging the selection (rtf_edit_dragdrop.cpp).
    virtual void DoStartDrag(int32_t X, int32_t Y);

private:
    TWPAcceptFilesOptions FAcceptFilesOptions;
    bool FDropHandled = false;
    bool FIgnoreNextVCLDrop = false;
    // The editor a drag comes from: the event's source, or the editor the
    // drag data names (drags of this process only).
    static TWPCustomRtfEdit* DragSourceOf(const QDropEvent* e);
    void DragMoveEvent(QDragMoveEvent* e, TDragState State);
    bool AcceptsDropFrom(TWPCustomRtfEdit* Source);
    bool FAcceptFiles = false;

    // =======================================================================
    // rtf_edit_clipboard.cpp: copy, cut and paste.
    // =======================================================================
public:
    TWPClipboardOptions ClipboardOptions() const { return FClipboardOptions; }
    void SetClipboardOptions(TWPClipboardOptions v) { FClipboardOptions = v; }
    // The selection (or the whole document) in every format a writer is
    // there for (ClipboardOptions, SecurityOptions).
    virtual void CopyToClipboard(bool CompleteText);
    // Copies the selection, then deletes it (also when copying is not
    // allowed).
    virtual void CutToClipboard();
    // The best format offered, loaded at the cursor in place of the
    // selection as one undo step; a picture when no text format applies.
    // True when something came in.
    virtual bool PasteFromClipboard(TWPPasteTextMode Mode = wpPasteStandard);
    // Deletes the selection as the delete key does (undo included).
    void DeleteSelectionForInput();
    // "RTF", "VERBORA", "HTML", "ANSI" or "UNICODE" for a MIME type the
    // editor exchanges; "" for any other.
    static QString ClipbrdFormatName(const QString& MimeType);
    // Option prefixes of the switches copy and paste add.
    QString TextSaveFormatClipboard, TextLoadFormatClipboard;
    // Joined with the process-wide modes unless wpSecDontUseGlobalSettings.
    TWPSecurityModes SecurityOptions;
    TWPPasteTextMode PasteMode() const { return FPasteMode; }
    bool InCutToClipboard() const { return FInCutToClipboard; }
    std::function<void(TWPCustomRtfEdit* Sender, bool& doIt)> BeforeCopyText;
    std::function<void(TWPCustomRtfEdit* Sender, bool& doIt)> BeforeCutText;
    std::function<void(TWPCustomRtfEdit* Sender, bool InCutToClipboard)> AfterCopyToClipboard;
    std::function<void(TWPCustomRtfEdit* Sender, TWPRTFDataCollectionBase* RTFData, TParagraph* par,
                       QIODevice* Stream, TWPCustomTextReader* Reader, bool OnlyBodyText,
                       TWPRTFDataBlock*& LoadedText)>
        BeforePasteText;
    std::function<void(TWPCustomRtfEdit* Sender, TWPRTFDataCollectionBase* RTFData,
                       std::unique_ptr<TWPObject>& TxtObj)>
        BeforePasteImage;
    std::function<void(TWPCustomRtfEdit* Sender, TWPRTFDataCollectionBase* RTFData,
                       TWPTextObj* pTextObj)>
        AfterPasteImage;

private:
    TWPClipboardOptions FClipboardOptions;
    TWPPasteTextMode FPasteMode = wpPasteStandard;
    bool FInCutToClipboard = false;
    // The steps of a paste (rtf_edit_clipboard.cpp).
    bool LoadClipboardData(const QByteArray& bytes, const QString& format, TWPPasteTextMode Mode);
    void SimplifyPastedBlock(TWPRTFDataBlock* block, TParagraph* cursorPar, uint32_t writing,
                             bool asText);
    void PasteClipboardStyles(const QByteArray& text);
    bool PasteClipboardImage(const QImage& image);
    // The pictures a reader made for a paste, each offered to
    // BeforePasteImage once it is in the text.
    void OfferPastedImages(const std::vector<TWPObject*>& images);

    // #######################################################################
    // Codes, fields, the merge, links, contents and find.
    // #######################################################################

    // =======================================================================
    // rtf_edit_codes.cpp: codes and text objects. A nil paragraph means the cursor; window points
    // are client pixels.
    // =======================================================================
public:
    // The opening objects of the pairs of the types that enclose a position,
    // innermost first into list (may be nullptr; MaxCount above 0 limits
    // it); the innermost one is the result. An object at the position
    // itself does not enclose it.
    TWPTextObj* OpenCodes(TParagraph* par, int32_t posinpar, TWPTextObjList* list,
                          TWPTextObjTypes CheckedCodes, int32_t MaxCount);
    TWPTextObj* OpenCodes(int32_t X, int32_t Y, TWPTextObjList* list, TWPTextObjTypes CheckedCodes,
                          int32_t MaxCount);
    TWPTextObj* OpenCodesAtCP(TWPTextObjList* list, TWPTextObjType Code);
    TWPTextObj* OpenCodesAtCP(TWPTextObjList* list, TWPTextObjTypes Codes);
    // How many pairs of the type enclose the cursor.
    int32_t OpenCodesAtCPDepth(TWPTextObjType Code);
    TWPTextObj* OpenCodeAt(TParagraph* par, int32_t posinpar, TWPTextObjTypes CheckedCodes);
    TWPTextObj* OpenCodeAt(int32_t X, int32_t Y, TWPTextObjTypes CheckedCodes);
    // The opening object of the innermost pair of one type around a
    // position; on a closing object its own opening one.
    TWPTextObj* CodeInsideOf(TParagraph* par, int32_t posinpar, TWPTextObjType objtype);
    TWPTextObj* CodeInsideOf(TWPTextObjType objtype);
    TWPTextObj* CodeInsideOf(int32_t X, int32_t Y, TWPTextObjType objtype, TParagraph*& par,
                             int32_t& pos_in_par);
    TWPTextObj* CodeInsideOf(int32_t X, int32_t Y, TWPTextObjType objtype);
    TWPTextObj* CodeInsideOf(float X, float Y, TWPTextObjType objtype, TParagraph*& par,
                             int32_t& pos_in_par);
    // Every opening and single object of the type named AName ("*ALL*":
    // any name, else compared without case), each opening entry with its
    // closing object; true when the list has entries.
    bool GetCodeTags(TWPTextObjList* list, TWPTextObjType Code, const QString& AName,
                     bool GlobalSearch);
    std::unique_ptr<TWPTextObjList> CodeListTags(TWPTextObjType Code, const QString& AName,
                                                 bool GlobalSearch);
    bool CodeExistInText(TWPTextObjType Code, bool GlobalSearch, TParagraph* startpar = nullptr);
    bool CodeLocate(TParagraph*& ResultPar, int32_t& ResultPosInPar, const QString& AName,
                    TWPTextObjType Code, TWPTextObjModes CmpModes,
                    TWPCodeLocateOptions LocateOptions, const QString& CmpStr2 = QString());
    bool CodeMoveTo(const QString& AName, TWPTextObjType Code, TWPTextObjModes CmpModes,
                    TWPCodeLocateOptions LocateOptions);
    bool CodeSelect(const QString& AName, TWPTextObjType Code, bool OnlyText, bool StopAtParEnd,
                    TWPCodeLocateOptions LocateOptions);
    // Selects the text of a pair, with or without its two objects.
    bool CodeSelectText(TWPTextObj* StartTag, bool IncludingTags);
    // The object at a window point; true for one in the text flow.
    bool CodeObjectAtXY(int32_t X, int32_t Y, TWPTextObj*& Code);
    // Renames the objects of a type; the number renamed.
    int32_t CodeRename(TWPTextObjType objtype, const QString& OldName, const QString& NewName,
                       bool FromAllBlocks, bool CaseSensitive);
    // Saves the text between the pair found by name into Stream, or
    // replaces it with Stream's text (nullptr empties it).
    bool CodeLoadSaveEmbeddedText(QIODevice* Stream, const QString& format, bool SaveText,
                                  const QString& AName, TWPTextObjType Code,
                                  TWPCodeLocateOptions LocateOptions);
    // A pair at the cursor (also in a read-only editor); the opening object.
    TWPTextObj* InputCode(TWPTextObjType Code, const QString& AName, const QString& Command,
                          TWPInputCodeOptions Options);
    TWPTextObj* InputSingleCode(TWPTextObjType Code, const QString& AName, const QString& Command);
    TWPTextObj* InputTextProtection(TWPInputCodeOptions Options);
    TWPTextObj* InputSpanObjects(TWPAbstractCharAttrInterface* Attributes);
    TWPTextObj* InputTextField(TWPTextFieldType Typ, const QString& FieldMask = QString(),
                               const QString& FieldParams = QString());
    TWPTextObj* InputTextFieldName(const QString& FieldName, const QString& FieldMask = QString(),
                                   const QString& FieldParams = QString());
    // A "SYMBOL" object for one code in a font.
    TWPTextObj* InputSymbol(char16_t aChar, const QString& FontName);
    TWPTextObj* InputSymbol(int32_t aChar, const QString& FontName);
    // Text with emoji sequences: emoji become symbol objects (modifiers and
    // joined code points joined onto them), other characters are typed.
    // The last symbol object, nullptr when text came last.
    TWPTextObj* InputSymbol(const QString& unicodes, const QString& FontName, bool SkipLowUnicodes);
    // An edit field of the class registered as "TWPOEditControl".
    TWPTextObj* InputInplaceEdit(const QString& EditName, const QString& InplaceClass,
                                 int32_t FieldWidth, int32_t FieldHeight, const QString& EditText,
                                 const QString& EditCommand, const QString& Params);
    int32_t FixFontsOfText(const QStringList& RelacementFonts, int32_t Charset);
    // The marker the last InputCode left at the inside or outside of its
    // closing object; 0 when it dropped none.
    int32_t _InputCodeMarker = 0;
    // Undo levels of the editor: the document's, nested.
    void StartUndolevel();
    void EndUndolevel();

private:
    // The steps of InputCode between its frame's start and end.
    TWPTextObj* InputCodeInner(TWPTextObjType Code, const QString& AName, const QString& Command,
                               TWPInputCodeOptions Options);

    // =======================================================================
    // rtf_edit_fields.cpp: merge fields and edit fields. A field is a merge-field pair around its
    // text; an edit field's two tags are marked editable.
    // =======================================================================
public:
    // The merge field at the cursor: unless onlyinside an object directly
    // at the cursor counts; just behind a closing object is outside.
    TWPTextObj* FieldAtCP(bool onlyinside);
    // A field pair at the cursor around the selection (if any), with
    // DisplayText typed into it and the cursor behind it; one undo step.
    // nullptr without a body.
    TWPTextObj* InputMergeField(const QString& FieldName, const QString& DisplayText = QString(),
                                const QString& Command = QString(), int32_t format = 0,
                                char16_t DisplayChar = 0);
    // An edit field; the cursor stays inside it when PlaceCaret is set.
    TWPTextObj* InputEditField(const QString& FieldName, const QString& DisplayText = QString(),
                               bool PlaceCaret = false, const QString& Command = QString(),
                               int32_t format = 0);
    void DeleteFields();
    // "*ALL*" matches every field; with Contents the text goes too. The
    // number of pairs removed.
    int32_t DeleteField(const QString& AName, bool Contents = false);
    int32_t CodeDeletePairs(TWPTextObjType ObjType, const QString& AName, bool Contents);
    QString FieldReadText(const QString& FieldName);
    bool FieldExists(const QString& FieldName);
    // Names of the opening field tags in document order, duplicates too.
    void FieldGetNames(kesto::platform::StringList* list, bool FromAllBlock);
    void FieldGetList(TWPTextObjList* list, bool FromAllBlock, const QString& NameStartWith);
    void TextObjectsGetList(TWPTextObjList* list, TWPTextObjType ObjTyp, bool FromAllBlock);
    // Raise "List must be initialized" for a nil list.
    void InplaceEditorGetList(TWPInplaceEditorList* list, bool ParInplace, bool ObjInplace,
                              bool FromAllBlock, TWPLoopAllInplaceEditorModes Modes = {},
                              int32_t GroupFilter = 0);
    void InplaceEditorGetList(TWPInplaceEditorList* list, bool ParInplace, bool ObjInplace,
                              TParagraph* InParagraph, TWPLoopAllInplaceEditorModes Modes = {},
                              int32_t GroupFilter = 0);
    int32_t FieldRename(const QString& OldName, const QString& NewName, bool FromAllBlocks,
                        bool CaseSensitive);
    // The field tag at a position or the field around it.
    TWPTextObj* FieldGetInPar(TParagraph* par, int32_t posinpar);
    QString FieldGetNameInPar(TParagraph* par, int32_t posinpar);
    QString CurrentEditField();
    // FieldAtCP, inside only in form completion.
    bool FieldAtCP(TWPTextObj*& aField);
    TWPTextObj* FieldLocate(const QString& FieldName, const QString& fieldcommand, bool FromStart,
                            TWPFieldLocateOptions Modes);
    bool MoveToField(const QString& FieldName, bool from_start);
    // The name of the field reached, "" when there is none (the cursor stays).
    QString MoveToNextField(bool from_start = false);
    QString MoveToPreviousField(bool from_end = false);
    bool DeleteFieldAtCP();
    // Texts from opening to closing token become fields named
    // FieldPreText + their text; the count.
    int32_t ReplaceTokens(const QString& opening, const QString& closing,
                          const QString& FieldPreText = QString());
    int32_t ReplaceTokensInAllTexts(const QString& opening, const QString& closing,
                                    const QString& FieldPreText = QString());
    // Field focus tracking after cursor moves (wpAlwaysTriggerFieldFocusEvent
    // outside form completion).
    virtual void DoUpdateFieldFocus();

private:
    // The steps of moving to a field once the cursor stands on its tag.
    void FinishFieldMove();
    // The cursor onto a field found by the moves, Enter true told; false
    // (the cursor back) when a handler refuses.
    bool EnterFieldAt(TParagraph* par, int32_t pos, TWPTextObj* field, bool forms_mode);
    bool InFormCompletion() const;
    // The last find of FieldLocate without cursor movement.
    TParagraph* FFieldLocatePar = nullptr;
    int32_t FFieldLocatePos = -1;
    // The field at the cursor as the focus tracking last saw it.
    GuardedTextObj FFocusField;
    QString FFocusFieldName;
    TParagraph* FFocusPar = nullptr;
    int32_t FFocusPos = 0;

    // =======================================================================
    // rtf_edit_merge.cpp: the mail merge over the document.
    // =======================================================================
public:
    // The merge: every field (of the name, when given) is asked for its
    // text through OnMailMergeGetText. True when any text changed.
    virtual bool MergeText(const QString& FieldName = QString(), bool AllTexts = false);
    virtual bool MergeText(const QString& FieldName, const QString& fieldcommand, bool AllTexts);
    virtual bool MergeTextEx(const QString& FieldName, const QString& fieldcommand,
                             TWPTextObjType MergeObjType, TWPMergeTextOptions Options);
    void MergeActiveText(const QString& FieldName);
    // Shows every field to OnMailMergeGetText and changes nothing.
    void MergeEnumFields(const QString& FieldName = QString(), bool AllTexts = true);
    bool MergeEnumOnly() const { return FMergeEnumOnly; }
    virtual void DoMailMergeGetText(const QString& inspname, TWPMMInsertTextContents* Contents);
    TWPMailMergeGetTextEditEvent OnMailMergeGetText;
    TWPMailMergeGetTextEditEvent _InternalOnMailMergeGetText;

private:
    bool FMergeEnumOnly = false;
    int32_t FSelStart = 0;

    // =======================================================================
    // rtf_edit_links.cpp: hyperlinks, bookmarks, footnotes and object lists.
    // =======================================================================
public:
    TWPTextObj* InputHyperlink(const QString& link, const QString& URL);
    TWPTextObj* InputHyperlink(const QString& URL);
    bool ReadHyperlink(QString& link, QString& stamp);
    TWPTextObj* HyperlinkAtCP();
    bool HyperlinkSelect(const QString& URL, bool OnlyText);
    bool HyperlinkMoveTo(const QString& AName);
    void DeleteHyperlink(bool RemoveText);
    int32_t HyperlinkConvertOldVRB3Links(bool OnlyIfHiddenTextWasFound);
    TWPTextObj* BookmarkInput(const QString& AName, bool PlaceCursorBetweenTags = false);
    bool BookmarkSelect(const QString& AName, bool OnlyText);
    bool BookmarkMoveTo(const QString& AName, bool DoGlobalSearch = false);
    bool BookmarkMoveToNext(const QString& AName, bool FindAnyName);
    // The absolute position of the opening object, -1 when none.
    int32_t BookmarkFind(const QString& AName, bool DoGlobalSearch = false);
    void BookmarkDeleteAllMarkers();
    void BookmarkDeleteMarkers(const QString& AName);
    void BookmarkDelete(const QString& AName, bool Marks, bool text);
    bool BookmarkDeleteInPar(const QString& NameStart, TParagraph* par);
    void BookmarkGetList(kesto::platform::StringList* list, bool FromAllBlock);
    void BookmarkGetList(TWPTextObjList* list, bool FromAllBlock);
    bool BookmarkAtXY(int32_t X, int32_t Y, TWPTextObj*& Bookmark);
    TWPTextObj* BookmarkAtCP();
    TWPTextObj* BookmarkFirstObjInPar(TParagraph* par);
    QString BookmarkFirstInPar(TParagraph* par);
    TWPTextObj* BookmarkAtParLin(TParagraph* par, int32_t pos_in_par);
    // The name of par's bookmark; a paragraph without one gets one, named
    // by frmstr with its tag.
    QString BookmarkForceInPar(TParagraph* par, const QString& frmstr);
    TWPTextObj* FootNoteInsert(QChar C, int32_t nr, const QString& str);
    TWPTextObj* FootNoteInsert(int32_t nr, const QString& str);
    TWPTextObj* InputFootnote(const QString& InitText, TWPInputFootnoteModes Mode = {});
    TWPTextObj* InputFootnote(bool PlaceCursor, bool CreateNumber, const QString& InitText);
    TWPTextObj* FootNoteAtCP();
    bool FootnoteFindNext();
    bool FootnoteFindPrior();
    void FootnoteGetList(kesto::platform::StringList* list, bool FromAllBlock);
    void FootnoteGetList(TWPTextObjList* list, bool FromAllBlock);
    void ImageGetList(TWPTextObjList* list, bool FromAllBlock);

    // =======================================================================
    // rtf_edit_toc.cpp: the table of contents.
    // =======================================================================
public:
    // Creates or replaces the contents between the "__TOC__" field objects;
    // the number of entries.
    int32_t CreateTableOfContents(const QString& AName, const QString& BookMarkId,
                                  TWPCreateTableOfContentsMode Mode, TParagraph* StopPar = nullptr,
                                  const QString& TitleText = QString(),
                                  TParagraph* FirstPar = nullptr);

private:
    void TocExamine(TParagraph* p, TocState& st);

    // =======================================================================
    // rtf_edit_find.cpp: find and replace.
    // =======================================================================
public:
    // True when an occurrence was found and selected. Messages go to
    // OnSearchReplaceMessage, else to the message route.
    virtual bool FindTextMethod(const QString& FindText, TWPFindTextMethodOptions Options,
                                QChar WildCard = QLatin1Char('*'),
                                QWidget* ShowMessageBox = nullptr);
    // FindTextMethod with the values of its last call.
    virtual bool FindNext();
    // The number of replacements.
    virtual int32_t ReplaceTextMethod(const QString& FindText, const QString& ReplaceText,
                                      TWPReplaceTextMethodOptions Options,
                                      QChar WildCard = QLatin1Char('*'),
                                      const QString& StyleName = QString(),
                                      QWidget* ShowMessageBox = nullptr);
    TWPSearchReplaceMessageEvent OnSearchReplaceMessage;

private:
    // One replaced occurrence; the length it has now.
    int32_t ReplaceOneOccurrence(TWPTextFinder* finder, const QString& ReplaceText,
                                 TWPReplaceTextMethodOptions Options, const QString& StyleName,
                                 int32_t& L, bool& needReformat, int32_t& replacedLen);
    QString FFindTextMethod_FindText;
    TWPFindTextMethodOptions FFindTextMethod_FindOptions;
    QChar FFindTextMethod_WildCard = QLatin1Char('*');
    QWidget* FFindTextMethod_ShowMessageBox = nullptr;
    bool FReplaceDialog_last_was_search = false;
    int32_t FReplaceDialog_last_sel_start = 0;
    int32_t FReplaceDialog_last_sel_length = 0;

    // #######################################################################
    // Tables.
    // #######################################################################

    // =======================================================================
    // rtf_edit_tables.cpp: commands on every table of the document, and a row inserted at the
    // cursor.
    // =======================================================================
public:
    // The cell widths of every table become percentages; with
    // AlsoSetTableWidthPC the table width too (a share of the text width,
    // of the window's width when word-wrapped, of the parent cell when
    // nested).
    void TableMakeCellWidthPC(bool AlsoSetTableWidthPC);
    bool InTable() { return Table() != nullptr; }
    // A row like the cursor's, with empty cells, after it; the cursor goes
    // to its first cell. False outside a table or when the change is refused.
    bool InsertRow();

    // =======================================================================
    // rtf_edit_table_interface.cpp: the table, row and cell at the cursor, moves to cells and
    // tables, named paragraphs, sorting and filtering rows.
    // =======================================================================
public:
    // The table, row and cell around the cursor paragraph, nullptr outside.
    // Writing one raises "Table expected in assignment!" (and the row and
    // cell texts) for a paragraph of the wrong kind, else moves the cursor
    // there (a table to its first row, a row to its first cell).
    TParagraph* Table();
    void SetTable(TParagraph* value);
    TParagraph* TableRow();
    void SetTableRow(TParagraph* value);
    TParagraph* TableCell();
    void SetTableCell(TParagraph* value);
    // The cursor is in the last inner paragraph of a cell at or after its
    // last character.
    bool TableAtEndOfCell();
    // Counts and 0-based numbers; -1 outside a table. Writing a number that
    // does not exist changes nothing.
    int32_t TableColCount();
    int32_t TableRowCount();
    int32_t TableColNumber();
    void SetTableColNumber(int32_t value);
    int32_t TableRowNumber();
    void SetTableRowNumber(int32_t value);
    // The cursor cell's width in twips (0 outside); writing sets COLWIDTH
    // and drops COLWIDTH_PC.
    int32_t TableCellWidth();
    void SetTableCellWidth(int32_t value);
    TParagraph* GetCell(int32_t RowNr, int32_t ColNr);
    // The cursor to position 0 of a cell of the named table (empty: the
    // cursor's table); false when any step finds nothing.
    bool MoveToCell(int32_t col, int32_t row, const QString& TableName);
    // Empty name: the first top-level table; "{NESTEDTABLE}": the first table
    // in the cursor's cell; "{NEXTTABLE}": the next table on the cursor's
    // level; else the table of that name. The cursor goes to its first cell.
    bool MoveToTable(const QString& TableName);
    TParagraph* FindTable(const QString& TableName);
    TParagraph* FindCell(const QString& paragraphname);
    TParagraph* FindParagraph(const QString& paragraphname);
    TParagraph* FindParWithText(const QString& searchtext);
    // The named text-box paragraph of the active block, made as AutoCreate
    // says when there is none.
    TParagraph* FindTextBoxPar(const QString& name, TWPTextBoxAutoCreate AutoCreate);
    // The default row comparison: cell Param of two rows (0 unless both are
    // rows with more than Param cells), reversed with wpCompareSortReverse.
    virtual int32_t BasisRowCompare(TParagraph* Item1, TParagraph* Item2, int32_t Param,
                                    TWPParagraphCompareModes mode, void* SortData);
    // Sorts and filters the rows of the table of ACell (nullptr: the cursor
    // paragraph) by its column; nothing unless it is a cell. Errors of the
    // compare and filter methods are shown through the message route and
    // swallowed; header and footer rows stay in place.
    void TableFilterSort(TWPParagraphCompareModes CompareMode,
                         const TWPParagraphListCompareObj& RowCompare,
                         const TWPParagraphListCheckFilter& RowFilterMethod, TParagraph* ACell,
                         TWPListLoadItemsMode Mode, void* CompareContext);
    void TableFilterSort(TParagraph* aTable, TWPParagraphCompareModes CompareMode,
                         const TWPParagraphListCompareObj& RowCompare,
                         const TWPParagraphListCheckFilter& RowFilterMethod,
                         TWPListLoadItemsMode Mode, int32_t CompareParam, void* CompareContext,
                         TParagraph* TemplatePar);
    // Every table snaps its cell widths.
    void TableFixAllCellWidths(int32_t SnapValue);
    // The tables of the first block keep their right edge within the page,
    // at least MinimumRightMargin from its edge.
    void TableAdjustCellWidth(int32_t MinimumRightMargin);

    // =======================================================================
    // rtf_edit_table_commands.cpp: table commands. Each answers whether it changed something and
    // records one undo step with wpActivateUndo.
    // =======================================================================
public:
    bool InsertRowAbove();
    bool DeleteRow();
    bool DeleteColumn();
    bool InsertColumn(bool Before);
    bool SplitCells(bool Before);
    bool DeleteTable();
    bool CombineTables();
    bool SplitRow(TWPSplitRowMode mode);
    bool SplitTable();
    bool CombineCells();
    bool CombineCellsVertically();
    bool SplitCellsVertically();
    bool CombineCellsVertHorz();
    // The cursor's selection commands, replacing any selection.
    bool SelectThisRow();
    bool SelectThisColumn();
    bool SelectThisCell();
    bool SelectThisTable();
    // The selected cells of every top-level table; Outer gets the first
    // selected cell of each row and each one whose right neighbour is not
    // selected. Either list may be nullptr.
    void GetSelectedCells(std::vector<TParagraph*>* All, std::vector<TParagraph*>* Outer);
    // Called with every row InsertRow and InsertRowAbove made.
    virtual void DoNewTableRow(TParagraph* row) { (void)row; }

private:
    // A copy of the cursor's row without text, before or after it.
    bool InsertRowAt(bool Above);

    // =======================================================================
    // rtf_edit_borders.cpp: borders and shading of cells.
    // =======================================================================
public:
    // Borders and shading from Outer at the edges and Inner inside.
    void SetBorderProperties(TWPTextStyle* Inner, TWPTextStyle* Outer,
                             TWPParagraphBordApply ApplyMode, TWPUpdateBorderProperties Mode);
    // BorderWidth in twips; below 0 only the lines are switched.
    void SetOuterCellBorders(bool Activate, int32_t BorderWidth, TWPParagraphBordApply Mode);
    void SetInnerCellBorders(bool Activate, int32_t BorderWidth, TWPParagraphBordApply Mode);

    // =======================================================================
    // rtf_edit_table_text.cpp: tables written out as plain paragraphs.
    // =======================================================================
public:
    // Tables as plain paragraphs: every top-level table of the active
    // text (the count), or one table (nullptr: the cursor's).
    int32_t ConvertTablesToText(TWPConversionMode poConversionMode, const QString& psOther);
    bool ConvertTableToText(TWPConversionMode poConversionMode, const QString& psOther,
                            TParagraph* aTable = nullptr);

    // =======================================================================
    // rtf_edit_table_add.cpp: making tables at the cursor.
    // =======================================================================
public:
    // A new table at the cursor (or rows after the cursor row of the
    // cursor's table) with header, footer and summary rows; the callback
    // sees every new cell. The first cell made, or the table for the
    // options that ask for it; nullptr when nothing was asked for. Raises
    // "Undefined ActiveText - please use CheckHasBody()" without a text.
    virtual TParagraph* TableAdd(int32_t colcount, int32_t RowCount, TWPTableAddOptions Options,
                                 TWPTextStyle* StyleForNewCells = nullptr,
                                 TWPTableAddCellEvent CallBackForText = nullptr,
                                 TWPTextStyle* StyleForHeader = nullptr,
                                 TWPTextStyle* StyleForFooter = nullptr,
                                 TParagraph* WidthSourceRow = nullptr, int32_t RowGroupLevel = 0);
    // TableAdd with the cursor paragraph's indents, limited to 360 twips.
    TParagraph* AddTable(int32_t colcount, int32_t lincount, bool Border);
    // The next TableAdd takes the cursor paragraph as the table and names it.
    void BeginTable(const QString& TableName, int32_t trgap, int32_t l, int32_t r);
    void EndTable();
    // The active text; with Create the body is shown when there is none.
    virtual TWPRTFDataBlock* RequireActiveText(bool Create);
    // Set by a cell callback to stop adding data rows (footers still come).
    bool FAbortTableAdd = false;
    bool BeginTableActive() const { return FBeginTable; }
    QString BeginTableName() const { return FBeginTableName; }

private:
    bool FBeginTable = false;
    bool FBeginTableCreate = false;
    QString FBeginTableName;
    int32_t FBeginTableL = 0, FBeginTableR = 0, FBeginTableGR = 0;

    // =======================================================================
    // rtf_edit_grid.cpp: data-bound grids.
    // =======================================================================
public:
    // The template of a data-bound grid from the adapter's columns (or
    // fieldlist), or a sub-grid moved into parent_grid's template.
    virtual TParagraph* AddDynamicGrid(const QString& tablename, TWPDataSetAbstractAdapter* adapter,
                                       TParagraph* parent_grid, int32_t rowheigth,
                                       TWPTableAddOptions Options, const QStringList* fieldlist,
                                       int32_t RowGroupLevel, TWPTextStyle* StyleForCells,
                                       TWPTextStyle* StyleForHeader, TWPTextStyle* StyleForFooter,
                                       TWPPrepareTemplateRow DoPrepareTemplateRow,
                                       TWPTableAddCellEvent TableAddCellCallBack);

private:
    // AddDynamicGrid between entering and leaving the adapter's groups.
    TParagraph* BuildDynamicGrid(TCurrAddDynamicGridProcess& process, const QString& tablename,
                                 TParagraph* parent_grid, int32_t rowheigth,
                                 TWPTableAddOptions Options, const QStringList* fieldlist,
                                 int32_t RowGroupLevel, TWPTextStyle* StyleForCells,
                                 TWPTextStyle* StyleForHeader, TWPTextStyle* StyleForFooter,
                                 const TWPPrepareTemplateRow& DoPrepareTemplateRow);

    // #######################################################################
    // The document as a whole: clean-up, blocks, loading, saving, program input.
    // #######################################################################

    // =======================================================================
    // rtf_edit_cleanup.cpp: clean-up after a merge or an import, font lists, characters deleted and
    // counted.
    // =======================================================================
public:
    // Clean-up after a merge or an import. Only DeleteParagraphBreaks
    // records undo; the others change the text as it stands.
    bool DeleteParWithCondition(const TWPCheckParagraph& Condition);
    bool DeleteParWithEmptyFields();
    bool DeleteParWithText(const QString& FindText);
    bool HideParWithCondition(const TWPCheckParagraph& Condition, bool DontShowOther);
    void DeleteParagraphBreaks(TWPDeleteParagraphBreakModes Mode);
    bool DeleteTrailingSpace(bool EmptyFieldsToo, bool KeepPageBreakAtEnd);
    bool DeleteLeadingSpace(bool EmptyFieldsToo, bool InFirstPar);
    void DeletePage(int32_t index);
    void DeleteChar(int32_t Count);
    void GetCharAttr(TThreeState Lock);
    // Font names for a combo box; the number of favourite entries.
    int32_t FontListAssign(QStringList& list, TWPFontListAssignMode Modes);
    // A count of characters without objects as a cursor position.
    int32_t ConvertToCPPosition(int32_t CountOfChar, int32_t CountForCR);
    TParagraph* GetPar(int32_t ParIndex);
    QString FindInParText() const { return FFindInParText; }

private:
    QString FFindInParText;

    // =======================================================================
    // rtf_edit_blocks.cpp: clearing, header and footer blocks, display settings of another editor,
    // the paragraph styles.
    // =======================================================================
public:
    TWPDataSetAbstractAdapter* WPDataSetAdapter() const { return FWPDataSetAdapter; }
    void SetWPDataSetAdapter(TWPDataSetAbstractAdapter* value) { FWPDataSetAdapter = value; }
    // Empties the document with its styles and page size reset.
    virtual void Clear();
    // Empties the body; its first paragraph loses its properties.
    virtual void ClearBody();
    // The header (footer) block for the range, made when missing: for
    // wpraOnGivenPageNr the block named "#" and the cursor's page counted
    // from 1, else the one of the cursor paragraph's section.
    TWPRTFDataBlock* HeaderText(TWPPagePropertyRange Range);
    TWPRTFDataBlock* FooterText(TWPPagePropertyRange Range);
    // nullptr deletes that header (footer); an editor's active text, or a
    // block, is copied into it. A reformat is asked for.
    void AssignToHeader(std::nullptr_t, TWPPagePropertyRange Range);
    void AssignToHeader(TWPCustomRtfEdit* Source, TWPPagePropertyRange Range);
    void AssignToHeader(const TWPRTFDataBlock* Source, TWPPagePropertyRange Range);
    void AssignToFooter(std::nullptr_t, TWPPagePropertyRange Range);
    void AssignToFooter(TWPCustomRtfEdit* Source, TWPPagePropertyRange Range);
    void AssignToFooter(const TWPRTFDataBlock* Source, TWPPagePropertyRange Range);
    // Deletes every header and footer block.
    void ClearHeaderFooter();
    // The document's recalculation, then a delayed reformat.
    bool RecalcText(bool pars, bool fields);
    // Display and print settings of another editor (handlers always; the
    // special text attributes and format options only when the two have
    // documents of their own).
    virtual void AssignPrintProperties(TWPCustomRtfEdit* Source);
    // The document's style collections; nullptr without a document.
    virtual TWPRTFStyleCollection* ParStyles();
    TWPRTFNumberStyleCollection* NumberStyles();
    // A sample of the style in r; for an unknown style its name. The height
    // drawn.
    int32_t ParStylePaint(const QString& StyleName, kesto::platform::Canvas* toCanvas,
                          const QRect& r);
    // The paragraphs of the style lose their direct character attributes;
    // their number.
    int32_t ParStyleNormalizePar(const QString& StyleName);
    // The paragraphs of the style are marked for initialisation; their
    // number.
    int32_t ParStyleMarkForReformat(const QString& StyleName);
    // Selects the first paragraph of the style from startpar (nullptr: the
    // text's first).
    bool ParStyleLocateFirst(const QString& StyleName, TParagraph* startpar);
    // The next paragraph of the style after the cursor's, else the first.
    bool ParStyleCPMoveTo(const QString& StyleName);
    virtual void DoClickCreateHeaderFooter(TWPPagePropertyKind Kind, TWPPagePropertyRange& Range);
    // The adapter of dynamic tables: the internal hook's, else
    // WPDataSetAdapter.
    virtual TWPDataSetAbstractAdapter* DoGetDataAdapter();
    std::function<TWPDataSetAbstractAdapter*(TWPCustomRtfEdit* Sender)> _InternalGetDataAdapter;

private:
    TWPDataSetAbstractAdapter* FWPDataSetAdapter = nullptr;

    // =======================================================================
    // rtf_edit_load.cpp: loading files, streams and strings, the remembered file name, another
    // editor's document, CSS style sheets.
    // =======================================================================
public:
    // Loads a regular local file (rtf_edit_load.cpp): cleared first with
    // WithClear, else into an empty editor as a whole document or at the
    // cursor. A missing file, a folder, a FIFO or an unreadable file raises
    // before anything changes.
    virtual bool LoadFromFile(const QString& FileName, bool WithClear,
                              const QString& FormatName = QString());
    // Loads from the stream's position; an empty editor loads a whole
    // document, a filled one takes the text in at the cursor. Neither a
    // reformat request nor an event of the load operations.
    virtual bool LoadFromStream(QIODevice* s, const QString& FormatName = QString(),
                                bool WithClear = true);
    // In place of the selection; with SelectText what went in is selected.
    virtual bool LoadSelectionFromStream(QIODevice* s, const QString& FormatName = QString(),
                                         bool SelectText = false);
    bool LoadSelectionFromFile(const QString& aFileName, const QString& FormatName = QString(),
                               bool SelectText = false);
    bool LoadFromBuffer(const QByteArray& Buffer, const QString& FormatName, bool WithClear);
    // Bytes as they are; empty format "AUTO". WithClear loads the whole
    // document, otherwise the text replaces the selection.
    bool LoadFromString(const QByteArray& X, const QString& FormatString, bool WithClear);
    // "UNICODE" formats take the UTF-16 units, "-utf8" formats UTF-8,
    // every other format cp1252.
    bool LoadFromString(const QString& X, const QString& FormatString, bool WithClear);
    void SetUNICODE(const QString& data, bool InsertText);
    void SetAsString(const QString& value);
    void SetSelectionAsString(const QString& value);
    // The document's remembered file name; empty without a document. A new
    // value posts update code 52 and fires OnChangeLastFileName.
    QString LastFileName();
    void SetLastFileName(const QString& value);
    // The folders (with a trailing "/") of the last whole-document load and
    // save.
    QString LastLoadPath() const { return FLastLoadPath; }
    QString LastSavePath() const { return FLastSavePath; }
    QString TextLoadFormat() const;
    void SetTextLoadFormat(const QString& value);
    QString TextSaveFormat() const;
    void SetTextSaveFormat(const QString& value);
    QString TextLoadSaveOptions() const;
    void SetTextLoadSaveOptions(const QString& value);
    // Another editor's document through the native format; the block of the
    // same kind, range and name is shown afterwards.
    void Assign(TWPCustomRtfEdit* Source);
    // CSS text into the paragraph styles; the number of styles read (a
    // reformat follows when it is above 0).
    int32_t LoadCSSheet(const QString& StyleString, bool Merge);
    int32_t LoadCSSFile(const QString& CSSFileName, bool Merge);
    TWPEditNotifyEvent OnChangeLastFileName;

private:
    // What every whole load does once the reader is done: the body shown
    // again when asked, the cursor announced, instant display.
    void AfterStreamLoad(bool returnToBody);
    QString FLastLoadPath, FLastSavePath;

    // =======================================================================
    // rtf_edit_save.cpp: saving files, streams and strings, CSS style sheets.
    // =======================================================================
public:
    // The whole document (from the displayed block) into a stream; an empty
    // format takes TextSaveFormat.
    virtual bool SaveToStream(QIODevice* s, const QString& FormatName = QString());
    virtual bool SaveSelectionToStream(QIODevice* s, const QString& FormatName = QString());
    // Replaces the file only once the writer succeeded (a temporary file in
    // the same folder renamed over it). With wpSaveToFileCreatesBackupfile
    // the old bytes stay as "name.~N~" (first free N). On any failure the
    // old file is untouched and nothing else is left behind.
    virtual bool SaveToFile(const QString& FileName, bool SelectionOnly = false,
                            const QString& FormatName = QString());
    // 8-bit text (cp1252 unless the writer writes UTF-8); with
    // CellsAsParagraphs the cells are written as paragraphs for this save.
    virtual QByteArray AsANSIString(const QString& FormatName = QString(),
                                    bool OnlySelection = false, bool CellsAsParagraphs = false);
    // The saved bytes as text, decoded as LoadFromString encodes.
    QString SaveToString(const QString& FormatName, bool OnlySelection);
    QString GetUNICODE(bool OnlySelection);
    // TextSaveFormat's text of the document; writing loads it anew.
    QString AsString();
    // The selection as RTF (or TextSaveFormat when it names one); writing
    // replaces the selection, the format recognised by the contents.
    QString SelectionAsString();
    // The whole document as plain cp1252 text.
    QString text();
    bool SaveCSSFile(const QString& CSSFileName);
    QString SaveCSSheet();
    std::function<void(TWPCustomRtfEdit* Sender, const QString& FileName, const QString& FormatName,
                       TWPSaveToFileState State, bool& Abort)>
        BeforeOverwriteFile;

    // =======================================================================
    // rtf_edit_program_input.cpp: text put in by program code: sections, paragraphs, numbers, style
    // and font numbers.
    // =======================================================================
public:
    // The cursor paragraph starts a new section selecting Select; its
    // properties, nullptr without a body or when the change is refused.
    TWPRTFSectionProps* InputSection(TWPRTFSectionPropsSelect Select, TWPInputSectionMode Mode);
    // The section of the cursor paragraph; nullptr without a body.
    TWPRTFSectionProps* ActiveSection();
    // Every section of the document is removed.
    void ClearSections();
    // Count new empty paragraphs at the cursor; the last one (nullptr for a
    // Count below 1).
    TParagraph* InputParagraph(int32_t Count);
    void InputStringInt(int32_t Value);
    // The paragraph style's id, 0 when there is none of that name.
    int32_t GetStyleNrForName(const QString& StyleName);
    QString GetStyleNameForNr(int32_t StyleNr);
    int32_t GetFontNr(const QString& AName);
    QString GetFontName(int32_t nr);

    // =======================================================================
    // rtf_edit_input_append.cpp: objects at the cursor, leaving a header, other editors' text
    // appended, colours.
    // =======================================================================
public:
    TWPEditNotifyEvent AfterLoadText;
    // (rtf_edit_input_append.cpp)
    // The object at the cursor in its own size; the text object holding it,
    // nullptr when the change is refused or there is no body.
    virtual TWPTextObj* InputObject(std::unique_ptr<TWPObject> obj);
    // From a header, footer or other block that is not the displayed one
    // back to the body; false when the cursor is not in such a block.
    bool ExitEditor();
    // The other editor's document as a new section at the end; its
    // properties (nullptr without a document on either side).
    TWPRTFSectionProps* AppendAsSection(TWPCustomRtfEdit* FromEditor,
                                        TWPAppendAsSectionOptions Options);
    // Copies of the source's top-level paragraphs at the end of the active
    // text; with AsNewSection the section the first of them starts.
    // "Cannot use FastAppendText with same Object!" for this editor itself.
    TWPRTFSectionProps* FastAppendText(TWPCustomRtfEdit* Source, bool AsNewSection = false,
                                       TWPFastAppendTextMode Mode = {});
    // Copies of every source paragraph; each appended one and every one
    // after it gets ParID id and ParProtected 1 (or loses ParProtected).
    void FastAppendTextParID(TWPCustomRtfEdit* Source, int32_t id, bool ProtectedFlag);
    // Copies of only the source paragraphs whose ParID is id.
    void FastAppendTextWithParID(TWPCustomRtfEdit* Source, int32_t id);
    // A copy of the source cursor's paragraph; the source cursor moves on.
    bool FastAppendActiveLine(TWPCustomRtfEdit* Source);
    // Colour-table indexes; a missing colour is added.
    int32_t GetColorNr(TColor aColor);
    TColor NrToColor(int32_t ColorIndex);
    TColor GetTextColor(int32_t index);
    void SetTextColor(int32_t index, TColor col);
    int32_t TextColorCount();

private:
    // The source's paragraphs from first on (and their successors unless
    // onlyFirst) that pass keep, appended in order as copies; each copy is
    // handed to made. The active text is cleared first when it is empty.
    // Returns the first copy.
    TParagraph* AppendCopies(TParagraph* first, bool onlyFirst,
                             const std::function<bool(TParagraph*)>& keep,
                             const std::function<void(TParagraph*)>& made);

    // #######################################################################
    // Spelling, undo and printing.
    // #######################################################################

    // =======================================================================
    // rtf_edit_spell.cpp: the spell checker's interface, undo and redo.
    // =======================================================================
public:
    // Asks the host (OnStartSpellCheck) or else the environment's
    // spell-check handler; true when one of them was there. Starting and
    // refreshing spell-as-you-go mark and check the paragraphs whatever
    // the answer; stopping clears every mark.
    virtual bool StartSpellCheck(TWPStartSpellcheckMode Mode);
    bool SpellAsYouGoIsActive() const { return FSpellAsYouGo; }
    // The selected word becomes s (through SelectionAsString).
    void Spell_ReplaceWord(const QString& s);
    void Spell_SelectWord();
    void Spell_SelectWordXY(int32_t& X, int32_t& Y);
    // The next word from the cursor, selected; "" at the end of the text.
    QString Spell_GetNextWord();
    void Spell_FromStart();
    void Spell_FromCursorPos();
    // Screen y of the top of the selection.
    int32_t Spell_TopPosition();
    void Spell_RemoveMarkers();
    // Every whole-word occurrence of AWord in the active text loses its
    // spell marks; with MarkCorrect it is marked as accepted.
    void Spell_IgnoreWord(const QString& AWord, bool MarkCorrect);
    // One step of the document's undo (redo) with the display work after
    // it; false when there was nothing to undo (redo).
    bool Undo();
    bool Redo();
    bool CanUndo();
    bool CanRedo();
    void UndoClear();
    void NewUndolevel();
    void UndoBufferSaveTo(TWPTextStyle* aStyle, TWPUndoType Typ, TWPUndoKind Kind);
    std::function<void(TWPCustomRtfEdit* Sender, TWPStartSpellcheckMode Mode)> OnStartSpellCheck;

private:
    // What follows a step of undo or redo on the screen and in the tools.
    void FinishUndoStep();
    bool FSpellAsYouGo = false;

    // =======================================================================
    // rtf_edit_print.cpp: printing. A nil printer means the global one; with no printer installed
    // every operation answers false.
    // =======================================================================
public:
    // Print(PrintRange "@@DEFAULT@@").
    bool Print(kesto::platform::PrintDevice* aPrinter = nullptr);
    // A page list ("1,3,5-7") or "@@DEFAULT@@", "@@ODD@@", "@@EVEN@@"; true
    // when anything printed. Raises EWPConvertError for an entry that is no
    // number, with the job closed and the editor as it was.
    bool Print(const QString& PageRange, kesto::platform::PrintDevice* aPrinter = nullptr);
    // Pages FromPage to ToPage (1-based), downwards when ToPage is smaller;
    // true when pages printed and every one succeeded.
    bool PrintPages(int32_t FromPage, int32_t ToPage,
                    kesto::platform::PrintDevice* aPrinter = nullptr);
    // Opens the job, or only counts when one is open (false then).
    bool BeginPrint(const QString& Title, int32_t StartPageNumber = 0,
                    kesto::platform::PrintDevice* aPrinter = nullptr);
    // Closes the job when the outermost BeginPrint is matched.
    bool EndPrint(kesto::platform::PrintDevice* aPrinter = nullptr);
    // Page n (1-based) on the open page of the printer, shifted by the
    // offsets in printer pixels.
    bool PrintPage(int32_t n, int32_t xoff, int32_t yoff, TWPPrintOptions Options,
                   kesto::platform::PrintDevice* aPrinter = nullptr);
    // Brings the printer's paper, orientation, duplex and tray in line with
    // paint page PaintPageNr (zero-based); pw and ph in twips, below 1 the
    // page's own.
    void UpdatePrinterProperties(kesto::platform::PrintDevice* aPrinter, int32_t PaintPageNr,
                                 int32_t pw = 0, int32_t ph = 0);
    // The printer's trays, each name with its number as the entry's object;
    // a non-empty FirstName comes first.
    void GetPaperBins(kesto::platform::PrintDevice* aPrinter, kesto::platform::StringList& list,
                      const QString& FirstName = QString());
    TWPPrintPageEvent OnPrintPage;
    TWPSetupPrinterEvent OnSetupPrinterEvent;
};

// A picture object for a file, made for the editor's document through the
// class registered for the file's extension (a linked file of unknown kind
// takes the "BMP" class): linked, it keeps the file name and size 0;
// embedded, it is loaded and sized from the picture. nullptr without a
// class; an exception while loading frees the object and is passed on.
std::unique_ptr<TWPObject> CreateImageObjectForFile(TWPCustomRtfEdit* Editor,
                                                    const QString& FileName, bool Link);

} // namespace verbora
