// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit_cursor.cpp, rtf_edit_geometry.cpp, rtf_edit_positions.cpp,
// rtf_edit_select.cpp, rtf_edit_select_input.cpp, rtf_edit_changes.cpp,
// rtf_edit_attr.cpp and rtf_edit_brush.cpp, one block each, headed by the
// file's name; each block states its access first.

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
                                TWPRTFDataBlock*& aRTFData, TParagraph*& par, int32_t& pos_in_par,
                                TWPFrameBorder& FrameBorder, TWPTextObj*& TextObject,
                                TWPPaintSizerRects& SizerElement, TWPPageHoverRects*& PageHoverLink,
                                bool XYAsTwips, TWPRTFPositionAtXYModes Modes);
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
bool GetSelStartEnd(TParagraph*& startpar, int32_t& startpos, TParagraph*& endpar, int32_t& endpos);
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
