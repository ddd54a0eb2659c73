// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit.cpp, rtf_edit_binding.cpp and rtf_edit_properties.cpp, one block
// each, headed by the file's name; each block states its access first.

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
                                const QString& LoadPath, const QString& URL, TWPTextObj* TextObject,
                                bool& Ok);
virtual void DoPrepareImageforSaving(TWPRTFDataCollectionBase* Sender, TWPCustomTextWriter* Writer,
                                     TWPTextObj* TextObject, bool& DontSave);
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
std::function<void(void* Sender, int32_t Typ, const QString& str, int32_t num)> OnToolBarSelection;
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
