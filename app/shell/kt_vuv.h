#pragma once
// The glue between the editor component and the program: the view-option
// flags the main window and the editor options share, the letterhead file
// names, document variables, loading a file into an editor or into native
// text, the display texts of the program's text fields and check boxes,
// the table-properties and rotated-text routines and the wrappers that
// show the program's editor dialogs for an editor.
//   kt_vuv.cpp          flags, letterhead names, variables, loading
//   kt_vuv_text.cpp     text fields and check boxes
//   kt_vuv_dialogs.cpp  dialog wrappers, table properties, rotated text
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace kesto::platform {
class Canvas;
}
namespace verbora {
class TWPCustomRtfEdit;
class TWPCustomRichText;
class TWPTextObj;
} // namespace verbora

namespace kesto {

// The view-option flags, named after their keys in section "Ansicht".
struct TKtViewFlags {
    bool TPKAZ = true;
    bool Formatzeichen = false;
    bool Leerzeichen = true;
    bool Gitterlinien = false;
    bool Feldmarkierungen = false;
    bool Textmarken = false;
    bool Werkzeugleiste = true;
    bool Lineale = true;
    bool Statuszeile = true;
};
TKtViewFlags& KtViewFlags();

// The letterhead file, its copy used by the letterhead command, and
// whether a new document from a template gets the own letterhead.
QString& KtLetterheadFile();
QString& KtLetterheadFileCopy();
bool& KtInsertOwnLetterhead();

// The unit's start values; the shut-down clears the texts.
void KtVUVStartup();
void KtVUVShutdown();

// --- document variables -----------------------------------------------------
QString ReadRTFVariable(verbora::TWPCustomRtfEdit* editor, const QString& name);
void WriteRTFVariable(verbora::TWPCustomRtfEdit* editor, const QString& name, const QString& value);

// --- loading ----------------------------------------------------------------
// A text module's text as the new selection of the editor. A formatted
// block (native format or RTF) is read by its own reader; any other text
// is plain text, whatever it holds: a "<" in it never makes it HTML, and
// each line break ("#" of the module) starts a new paragraph.
void KtInsertModuleText(verbora::TWPCustomRtfEdit* editor, const QString& text);
// The file loaded into a hidden editor and given back in the native format;
// empty when the file is missing or on any error.
QString LoadFileAsNativeText(const QString& fileName);
// False when the file does not exist (nothing changes then); else the
// editor is cleared, loads the file, works on the body, is unmodified and
// reformatted; true when the document is not empty. Load errors of an
// existing file travel on.
bool LoadDocument(verbora::TWPCustomRtfEdit* editor, const QString& fileName);
// The same, and what the readers said about the file while they read it
// (input cut off, parts skipped, kept unread or refused), in their words:
// a document with such messages was not loaded completely.
bool LoadDocument(verbora::TWPCustomRtfEdit* editor, const QString& fileName,
                  QStringList& readerMessages);
// Why a file cannot be opened as a document, as a German sentence; empty
// when it can be read. Refused are: a missing file, a folder, anything
// that is not a regular file (a pipe must not block the program, a device
// has no end), a file that cannot be read, a file too large to hold, and a
// file that no reader recognises by its content and that is not text.
QString DocumentFileRefusal(const QString& fileName);
// The format of a document with formatting that the file holds, by its
// contents: "RTF", "HTML" or the program's own format; empty for plain
// text, an empty file and a file that cannot be read.
QString FormattedDocumentFormatOf(const QString& fileName);
// Files larger than this are refused before any reading.
inline constexpr qint64 kMaxDocumentFileSize = qint64(1) << 30;
// True when the editor's document is still laid out as the last
// LoadDocument left it: nothing changed since that the layout depends on
// (text, tree, attributes, lines, page set-up, format options, hidden
// kinds, layout mode, zoom) and nothing waits to be laid out. A refresh
// right after the load can leave out its own pass over the whole document
// then. Answers once per load; later calls are false.
bool TakeCurrentLoadLayout(verbora::TWPCustomRtfEdit* editor);

// --- text fields and check boxes ---------------------------------------------
// Check-box marks (font "Wingdings").
inline constexpr char16_t kWingdingsChecked = 0x00FE;
inline constexpr char16_t kWingdingsUnchecked = 0x00A8;
inline constexpr char16_t kWingdingsCircleMarked = 0x00A4;
inline constexpr char16_t kWingdingsCircleEmpty = 0x00A1;
inline const QString kWingdingsFont = QStringLiteral("Wingdings");

// The random source of "RANDOM10" and "RANDOM100": a number from 0 to
// bound - 1; tests set their own (empty: the system's generator).
void SetRandomSource(std::function<int(int bound)> source);

// The display text of a program text field; false for objects that are
// not text objects. The canvas (may be null) takes font and brush; without
// one a check-box mark comes as the character its Wingdings code stands for.
bool TextObjGetText(verbora::TWPCustomRtfEdit* editor, kesto::platform::Canvas* canvas,
                    verbora::TWPTextObj* obj, QString& text);
QString GetCheckboxText(kesto::platform::Canvas* canvas, verbora::TWPTextObj* obj);
QString GetAnkreuzfeldText(kesto::platform::Canvas* canvas, verbora::TWPTextObj* obj);
// What a check box ("ANKREUZFELD", "CHECKBOX") shows, for the files other
// programs read: its mark as a character ("☑", "○") or its text ("X",
// "Richtig"); empty for any other field.
QString CheckBoxResultText(const verbora::TWPTextObj* obj);
bool IsObjChecked(const verbora::TWPTextObj* obj);
// The editor's word count, kept until its text changes: "WORTZAHL" is
// answered per field and per paint and the status bar asks after every
// click, while a count walks the whole document. 0 without an editor.
int KtCountWords(const verbora::TWPCustomRtfEdit* editor);
// The editor's line count, kept with the words until the text changes or
// the formatter rebuilds lines. 0 without an editor.
int KtCountLines(const verbora::TWPCustomRtfEdit* editor);
// How often the words and the lines were counted (diagnostics and tests),
// and how many paragraphs had their words read for it.
long long KtWordCountWalks();
long long KtLineCountWalks();
long long KtWordCountParagraphs();
void SetObjChecked(verbora::TWPTextObj* obj, bool checked);

// The results of the document's "DATEINAME" fields, which a saved file
// keeps for them, set to the name of `file` while the object lives: a
// document saved under a new name carries that name, as its fields show it
// once the save gave the document the name. Unless kept, the fields get
// their former results back (a failed save leaves the document under its
// old name). Fields locked in their file keep theirs.
class FileNameFieldResults {
public:
    FileNameFieldResults(verbora::TWPCustomRtfEdit* editor, const QString& file);
    ~FileNameFieldResults();
    FileNameFieldResults(const FileNameFieldResults&) = delete;
    FileNameFieldResults& operator=(const FileNameFieldResults&) = delete;
    // The save succeeded: the fields keep the new name. True when there
    // were any: their text changed and wants laying out again.
    bool Keep() {
        const bool any = !FFormer.empty();
        FFormer.clear();
        return any;
    }

private:
    std::vector<std::pair<verbora::TWPTextObj*, QString>> FFormer;
};

// --- the program's editor dialogs (forms of school_forms.h) -------------------
// Each modal wrapper makes its form, shows it and frees it, also on an
// error; without a registered form it does nothing (as Cancel).
void DLGRTFVariableSet(verbora::TWPCustomRtfEdit* editor);
// True on OK.
bool DLGEditorOptions(QWidget* owner, verbora::TWPCustomRtfEdit* editor);
void DLGAuswahltextInsert(verbora::TWPCustomRtfEdit* editor);
void DLGAbsatzkontrolle(verbora::TWPCustomRtfEdit* editor);
void DLGWatermark(verbora::TWPCustomRtfEdit* editor, const QString& text);
void DLGNotentabelleInsert(QWidget* owner, verbora::TWPCustomRtfEdit* editor);
void DLGTabelleAnkreuzfelderInsert(QWidget* owner, verbora::TWPCustomRtfEdit* editor);
// The modeless field dialogs: one instance each, made on first use (and
// again after the form freed itself), shown without blocking.
void ShowFormularfeldDialog(verbora::TWPCustomRtfEdit* editor, const QStringList* fieldNames);
void ShowDatenfeldDialog(verbora::TWPCustomRtfEdit* editor);
void ShowAnkreuzfeldDialog(verbora::TWPCustomRtfEdit* editor);
QWidget* FormularfeldDialog();
QWidget* DatenfeldDialog();
QWidget* AnkreuzfeldDialog();

// Table properties of the table at the caret (see the messages below).
void DLGTabelleneigenschaften(QWidget* owner, verbora::TWPCustomRtfEdit* editor);
// The cell at the caret gets the text rotated by 90, 180 or 270 degrees;
// an empty text is asked for.
void TableInsertTextRotate(verbora::TWPCustomRtfEdit* editor, const QString& text, int angle);

inline const QString kNoTable = QStringLiteral("Keine Tabelle ausgewählt");
inline const QString kPutCursorInTable =
    QStringLiteral("Bitte setzen Sie zunächst den Cursor in die Tabelle");
inline const QString kPutCursorInCell =
    QStringLiteral("Bitte setzen Sie zunächst den Cursor in die Tabellenzelle");

// Renames the paragraph style found by the old name; false when none.
bool RenameParStyle(verbora::TWPCustomRtfEdit* editor, const QString& oldName,
                    const QString& newName);

} // namespace kesto
