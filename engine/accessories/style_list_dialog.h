#pragma once
// The style list dialog: every paragraph style of a document (or of a style
// sheet component, or of a set of format tables) in a list painted in each
// style's own look, with a font preview and a paragraph preview of the
// selected style. Styles are created, changed and deleted, style files
// loaded and saved, all on a copy held by the form's template editor; only
// OK writes the copy back. Finding the paragraphs of a style and removing
// hand-made formatting act on the document at once.
//
// The decisions of the file buttons (which reader a file goes to, which
// writer a name goes to) live in plain functions, so that they can be
// checked as tables and fuzzed without a form.
#include "engine/accessories/dialog_framework.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace verbora {

class IWPDialogCollection;
class TWPCustomRtfEdit;
class TWPOneStyleDlg;
class TWPRTFProps;
class TWPStyleCollection;
class TWPStyleDlg;

// The exact text of the failure without any source of styles.
inline constexpr char kStyleListNeedsSource[] =
    "Need Style Collection or Editor or runtime property RTFProps!";

// How many bytes at the start of a style file decide its form.
inline constexpr int kStyleFileProbeSize = 300;

// The reader a style file goes to: the paragraph styles' own form
// ("name=codes" lines) or the style sheet component (INI with its header
// line, or CSS).
enum class TWPStyleFileForm { OwnForm, StyleSheet };
// Decided by the first bytes, read as single-byte text: the own form when
// there are more than 10 of them, they do not begin with "[", hold a "=",
// and either hold neither "{" nor "[" or have the first "=" before the
// first "{" (before the first "[" when there is no "{"). Only the first
// kStyleFileProbeSize bytes are looked at.
TWPStyleFileForm DetectStyleFileForm(const QByteArray& head);
// Whether the first bytes are text: no NUL and no control bytes other than
// tab, line feed, form feed, carriage return and end-of-file; a UTF-16
// byte-order mark makes them text.
bool StyleFileLooksLikeText(const QByteArray& head);

// The writer a file name goes to: ".wpcss" always, and ".css" when the
// component saves CSS names in the own form, take the paragraph styles'
// own form; any other name the style sheet component, which chooses by
// the extension.
TWPStyleFileForm StyleSaveFormFor(const QString& fileName, bool saveCSSAsWPCSS);

// Reads a style file into the paragraph styles of the format tables: its
// form decided by its first bytes, then read through that form's bounded
// reader. A missing, empty, special or binary file, one that no reader
// takes or that holds no style raises EWPException and leaves the styles
// as they were. Styles of the file replace those of the same name; the
// others stay.
void WPLoadStyleFile(TWPRTFProps* props, const QString& fileName);
// The same for bytes already read (the fuzz target's way in).
void WPLoadStyleBytes(TWPRTFProps* props, const QByteArray& bytes);

// The events before a style is changed or deleted; CancelOperation stops it.
using TWPOnBeforeChangeStyleEvent =
    std::function<void(QObject* Sender, const QString& ThisStyleName, bool& CancelOperation)>;

// The form of the style list dialog.
class TWPStyleDefinition : public TWPShadedForm {
public:
    explicit TWPStyleDefinition(QObject* aOwner);
    ~TWPStyleDefinition() override;

    QListWidget* ListBox1 = nullptr;
    QLabel* labName = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLabel* labBasedOn = nullptr;
    QLineEdit* BasedOn = nullptr;
    QLabel* labFontPreview = nullptr;
    // The template editor: the font preview, holding the copy of the styles.
    TWPCustomRtfEdit* TemplateWP_A = nullptr;
    // The paragraph preview.
    TWPCustomRtfEdit* ROReriRoru1 = nullptr;
    QPlainTextEdit* ValueLines = nullptr;
    QToolButton* NewStyle = nullptr;
    QToolButton* DelStyle = nullptr;
    QToolButton* LoadStyleSheet = nullptr;
    QToolButton* SaveStyleSheet = nullptr;
    QToolButton* LocateThisStyleInText = nullptr;
    QMenu* LocateMenu = nullptr;
    QAction* mnuNormalizeThis = nullptr;
    QAction* mnuNormalizeAll = nullptr;
    QPushButton* btnChangeStyle = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Hidden labels holding texts.
    QLabel* labPreviewText = nullptr;
    QLabel* labNewStyle = nullptr;
    QLabel* labReplace = nullptr;
    // The style definition dialog the change and new buttons run.
    std::unique_ptr<TWPOneStyleDlg> FOneStyleDlg;

    TWPStyleDlg* FDialog = nullptr;
    TWPCustomRtfEdit* FEditBox = nullptr;
    bool FNeedFromStart = false;
    // Load and save dialogs start here and use this filter (Qt's form).
    QString FStyleDir;
    QStringList FFilter;

    void LoadLocStrings() override;
    // The list from the template's paragraph styles.
    void UpdateList();
    // The selection display: name, base, font and paragraph preview.
    void ListBox1Click();
    // The selected style's name; empty without a selection.
    QString SelectedStyle() const;
    void SelectStyle(const QString& name);

    void btnChangeStyleClick();
    void NewStyleClick();
    void DelStyleClick();
    void LoadStyleSheetClick();
    void SaveStyleSheetClick();
    // The loading and saving behind the buttons, without the file dialogs.
    bool LoadStyleFile(const QString& fileName);
    bool SaveStyleFile(const QString& fileName);
    void LocateThisStyleInTextClick();
    void NormalizeThisParagraph();
    void NormalizeAllParagraphs();

    // The number of sample paintings of the list since the count was reset
    // (one per visible entry and paint).
    int StylePaintCount() const { return FStylePaints; }
    void ResetStylePaintCount() { FStylePaints = 0; }
    void CountStylePaint() { ++FStylePaints; }

protected:
    void DoShow() override;
    // The previews wrap at their own width: a new size lays them out again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FStylePaints = 0;
};

// The component: dialog kind 7, the StylesheetDialog slot.
class TWPStyleDlg : public TWPCustomAttrDlg {
public:
    explicit TWPStyleDlg(QObject* aOwner = nullptr);
    ~TWPStyleDlg() override;
    QString ClassName() const override { return QStringLiteral("TWPStyleDlg"); }

    // Setting the editor clears the style sheet, and the other way round.
    void SetEditBox(TWPCustomRtfEdit* Value) override;
    TWPStyleCollection* StyleCollection() const { return FStyleCollection; }
    void SetStyleCollection(TWPStyleCollection* Value);
    TWPRTFProps* WPRTFPropsComponent() const { return FRTFPropsComponent; }
    void SetWPRTFPropsComponent(TWPRTFProps* Value) { FRTFPropsComponent = Value; }

    TWPOnBeforeChangeStyleEvent OnBeforeStyleDelete;
    TWPOnBeforeChangeStyleEvent OnBeforeStyleEdit;
    // The filter of the load and save dialogs ("desc|*.a;*.b"); empty: the
    // engine's style-sheet filter.
    QString FilterString;
    bool ShowValueList = false;
    bool SaveCSSAsWPCSS = false;
    bool OverwriteAttr = false;
    // The styles changed or made during the last Execute.
    QStringList ChangedStyles;

    // True when the user left with OK. Opened through the dialog
    // collection, the words "novaluelist", "nocss" and "nooverwrite" (and
    // "valuelist", "css", "overwrite") set the three switches for the run.
    bool Execute() override;

    // The form while Execute runs.
    TWPStyleDefinition* Form() const { return FForm; }
    // The collection whose dialogs the style definition's format menu opens.
    IWPDialogCollection* DialogCollection() const;

private:
    QPointer<TWPStyleDefinition> FForm;
    TWPStyleCollection* FStyleCollection = nullptr;
    TWPRTFProps* FRTFPropsComponent = nullptr;
};

} // namespace verbora
