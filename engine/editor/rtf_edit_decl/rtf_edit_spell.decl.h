// A piece of TWPCustomRtfEdit's declaration: the class body in
// engine/editor/rtf_edit.h includes it, and nothing else does (so it has no
// include guard and includes nothing). Its members are defined in
// rtf_edit_spell.cpp and rtf_edit_print.cpp, one block each, headed by the
// file's name; each block states its access first.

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
bool PrintPages(int32_t FromPage, int32_t ToPage, kesto::platform::PrintDevice* aPrinter = nullptr);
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
