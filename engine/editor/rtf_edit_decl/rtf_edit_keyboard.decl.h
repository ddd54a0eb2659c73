// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit_keyboard.cpp, rtf_edit_messages.cpp, rtf_edit_scroll.cpp,
// rtf_edit_wheel.cpp, rtf_edit_ime.cpp and rtf_edit_accessible.cpp, one
// block each, headed by the file's name; each block states its access first.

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
