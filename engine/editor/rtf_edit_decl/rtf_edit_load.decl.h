// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit_cleanup.cpp, rtf_edit_blocks.cpp, rtf_edit_load.cpp,
// rtf_edit_save.cpp, rtf_edit_program_input.cpp and
// rtf_edit_input_append.cpp, one block each, headed by the file's name; each
// block states its access first.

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
int32_t ParStylePaint(const QString& StyleName, kesto::platform::Canvas* toCanvas, const QRect& r);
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
virtual QByteArray AsANSIString(const QString& FormatName = QString(), bool OnlySelection = false,
                                bool CellsAsParagraphs = false);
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
