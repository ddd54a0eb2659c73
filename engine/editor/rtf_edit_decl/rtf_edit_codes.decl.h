// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit_codes.cpp, rtf_edit_fields.cpp, rtf_edit_merge.cpp,
// rtf_edit_links.cpp, rtf_edit_toc.cpp and rtf_edit_find.cpp, one block
// each, headed by the file's name; each block states its access first.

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
                TWPTextObjType Code, TWPTextObjModes CmpModes, TWPCodeLocateOptions LocateOptions,
                const QString& CmpStr2 = QString());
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
                              const QString& TitleText = QString(), TParagraph* FirstPar = nullptr);

private:
void TocExamine(TParagraph* p, TocState& st);

// =======================================================================
// rtf_edit_find.cpp: find and replace.
// =======================================================================
public:
// True when an occurrence was found and selected. Messages go to
// OnSearchReplaceMessage, else to the message route.
virtual bool FindTextMethod(const QString& FindText, TWPFindTextMethodOptions Options,
                            QChar WildCard = QLatin1Char('*'), QWidget* ShowMessageBox = nullptr);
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
