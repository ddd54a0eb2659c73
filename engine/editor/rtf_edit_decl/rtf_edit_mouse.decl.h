// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit_mouse.cpp, rtf_edit_mouse_move.cpp, rtf_edit_mouse_drags.cpp,
// rtf_edit_mouse_markers.cpp, rtf_edit_dragdrop.cpp and
// rtf_edit_clipboard.cpp, one block each, headed by the file's name; each
// block states its access first.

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
