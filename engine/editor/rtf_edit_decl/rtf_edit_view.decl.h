// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit_view.cpp, rtf_edit_view_points.cpp, rtf_edit_view_items.cpp,
// rtf_edit_updates.cpp and rtf_edit_paint.cpp, one block each, headed by the
// file's name; each block states its access first.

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
bool ScreenToRTFPage(int32_t ScreenX, int32_t ScreenY, int32_t& X, int32_t& Y, int32_t& RTFPageNr,
                     bool IgnoreX);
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
                       int32_t DestXRes, int32_t DestYRes, int32_t ClipY = -1, int32_t ClipH = -1,
                       TWPRTFEnginePaintPagesModes PaintPageMode = {});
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
