#pragma once
// The style definition dialog: creates or changes one named paragraph style
// (name, base style, next style, font, size, bold, italic, underline, text
// and background colour, outline flag and number level, and through its
// format menu spacing, borders, tab stops and numbering) on a one-paragraph
// preview editor. It works on the paragraph styles of an editor, on a style
// sheet component, or on a list of attribute values held by the component.
// Nothing reaches the styles before OK.
//
// The format menu opens the paragraph, borders and tab dialogs of the
// dialog collection on the preview editor, and the form's own numbering
// gallery (outlines not editable) or, where numbering follows the styles,
// the bullet style form on the record, so that they change the edited
// record and nothing else.
//
// The rules the form applies live in plain functions, so that they can be
// checked without a form.
#include "engine/accessories/dialog_framework.h"
#include "engine/model/value_list.h"
#include "engine/model/wp_types.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace verbora {

class IWPDialogCollection;
class TParagraph;
class TWPBulletDlg;
class TWPCustomRtfEdit;
class TWPOneStyleDlg;
class TWPRTFNumberStyleCollection;
class TWPStyleCollection;
class TWPTextStyle;

// The exact text of the failure without editor and style sheet.
inline constexpr char kOneStyleNeedsEditBox[] = "Please assign EditBox";

// The items of the size list.
QStringList StyleSizeItems();
// Whether the size list takes a typed character: digits, ",", "." and
// Backspace.
bool StyleSizeKeyAccepted(QChar c);

// What a size text does to WPAT_CharFontSize.
struct StyleSizeChange {
    enum Kind { Keep, Set, Delete } kind = Keep;
    int32_t value = 0; // 1/100 pt for Set
};
// An empty text deletes the size; a decimal number ("10,5" or "10.5") sets
// it in 1/100 pt, rounded; a text that is no positive number changes
// nothing.
StyleSizeChange StyleSizeFromText(const QString& text);
// The size text of a record: the size in points as a decimal text with
// the German separator, empty without a size.
QString StyleSizeText(std::optional<int32_t> size);

// "OK" may be pressed: the trimmed name is not empty and is not the name
// shown for a new style.
bool StyleNameAcceptable(const QString& name, const QString& newStyleName);

// Whether the overwrite box shows: only when asked to show it and neither
// the names are protected nor a value list is edited.
bool StyleOverwriteBoxVisible(bool showOption, bool protectNames, bool useStyleDef);

// A three-state box (Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked)
// as the character-style state it writes, and back.
TThreeState StyleCheckToState(int checkState);
int StyleStateToCheck(TThreeState state);

// Number level item n of the level list on a record: 1..9 sets
// WPAT_NumberLevel, and a record without WPAT_NumberStyle gets the style
// of that level of outline group 1 (when there is one); 0 deletes the
// level.
void ApplyStyleNumberLevel(TWPTextStyle* record, int item, TWPRTFNumberStyleCollection* numbers);

// Whether basing the style `name` on `base` closes a loop of base styles:
// the base is the style itself, or its chain of bases (baseOf gives the
// base name of a style, empty for none) comes back to it. Names compare
// without case; a chain that loops without the style ends the walk.
bool StyleBaseMakesLoop(const QString& name, const QString& base,
                        const std::function<QString(const QString&)>& baseOf);

// The short-code text of a record as the lines of the value list (one
// "code:value" entry per line), and the lines back as one short-code text.
// Entries are split only at ";" outside quotes, so font names with blanks
// or commas travel unchanged.
QStringList StyleDefLinesFromText(const QByteArray& text);
QByteArray StyleDefTextFromLines(const QStringList& lines);

// The form of the style definition dialog.
class TWPOneStyleDefinition : public TWPShadedForm {
public:
    explicit TWPOneStyleDefinition(QObject* aOwner);
    ~TWPOneStyleDefinition() override;

    QLabel* labName = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLabel* labBasedOn = nullptr;
    QComboBox* BasedOnSel = nullptr;
    QLabel* labNext = nullptr;
    QComboBox* NextSel = nullptr;
    QLabel* labFont = nullptr;
    QComboBox* FontCombo = nullptr;
    QLabel* labSize = nullptr;
    QComboBox* SizeCombo = nullptr;
    QCheckBox* BoldCheck = nullptr;
    QCheckBox* ItalicCheck = nullptr;
    QCheckBox* UnderCheck = nullptr;
    QLabel* labColors = nullptr;
    QPushButton* BtnFontColor = nullptr;
    QPushButton* BtnBkColor = nullptr;
    QCheckBox* IsOutline = nullptr;
    QLabel* labLevel = nullptr;
    QComboBox* LevelSel = nullptr;
    QLabel* labNone = nullptr;
    QCheckBox* ckOverwriteParProps = nullptr;
    QPushButton* ModifyEntry = nullptr;
    QMenu* FormatMenu = nullptr;
    QAction* mnuParagraph = nullptr;
    QAction* mnuBorders = nullptr;
    QAction* mnuTabs = nullptr;
    QAction* mnuNumbering = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Hidden: the colour lists the buttons stand in for, and the memo that
    // shows the record's text on a Ctrl-click.
    QComboBox* FontColor = nullptr;
    QComboBox* BKColor = nullptr;
    QPlainTextEdit* ValueMemo = nullptr;
    // The preview: one paragraph of filler text, the edited record.
    TWPCustomRtfEdit* TemplateWP = nullptr;

    // The gallery the numbering entry opens on the preview.
    std::unique_ptr<TWPBulletDlg> FBulletDlg;

    TWPOneStyleDlg* FDialog = nullptr;
    // The collection the format menu opens its dialogs from.
    IWPDialogCollection* FDialogCollection = nullptr;

    void LoadLocStrings() override;
    // The record: the preview's first paragraph.
    TParagraph* Record() const;
    // Shows the record in the controls (the form's show step).
    void ShowRecord();
    // Clears the preview and writes the filler paragraph.
    void PrepareTemplate();

    // OK: a base style that would close a loop is refused with a message
    // and the form stays open.
    void btnOKClick();
    void NameEditChange();
    void FontComboChange();
    void SizeComboChange();
    void StyleCheckClick(QCheckBox* box);
    void BtnFontColorClick();
    void BtnBkColorClick();
    void IsOutlineClick();
    void LevelSelChange();
    void ModifyEntryClick();
    void FormatDialog(int kind);
    void BulletsClick();
    void ColorListChange(QComboBox* list);
    // The record in the short-code form, as the memo shows it.
    QString RecordText();
    // Lays the preview out again and repaints it.
    void UpdatePreview();

protected:
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetColor(uint8_t code, bool chosen, TColor colour);
    void PaintColorButtons();
    bool FReading = false;
};

// The component: dialog kind 8, the StyleDialog slot.
class TWPOneStyleDlg : public TWPCustomAttrDlg {
public:
    explicit TWPOneStyleDlg(QObject* aOwner = nullptr);
    ~TWPOneStyleDlg() override;
    QString ClassName() const override { return QStringLiteral("TWPOneStyleDlg"); }

    // Setting the editor clears the style sheet, and the other way round.
    void SetEditBox(TWPCustomRtfEdit* Value) override;
    TWPStyleCollection* StyleCollection() const { return FStyleCollection; }
    void SetStyleCollection(TWPStyleCollection* Value);
    // The style to edit; while the form is open, the name edit's text.
    QString StyleName() const;
    void SetStyleName(const QString& Value) { FStyleName = Value; }
    // Kept for the callers that set them; the dialog reads neither.
    QString StyleBasedOn, StyleNext;
    bool ProcessUpdate = false;
    bool OverwriteMode_Show = true;
    bool OverwriteMode_Preset = false;
    bool ProtectNames = false;
    bool UseStyleDef = false;
    TWPValueList StyleDef;
    int WindowLeft = 0, WindowTop = 0;
    // The collection whose dialogs the format menu opens; without one the
    // editor's (when it is a rich-text editor).
    IWPDialogCollection* DialogCollection() const;
    void SetDialogCollection(IWPDialogCollection* Value) { FDialogCollection = Value; }

    // True when a style was defined or the value list changed. Opened
    // through the dialog collection, the word "new" among the parameters
    // defines a new style and "edit" edits the active one with the
    // overwrite choice remembered for the run.
    bool Execute() override;
    bool CreateNewStyleDlg();

    // The form while Execute runs.
    TWPOneStyleDefinition* Form() const { return FForm; }
    // The name of the style the last Execute defined; empty when it did
    // not define one.
    const QString& DefinedStyleName() const { return FDefinedName; }
    // Whether the style may be based on `base` (no loop of bases).
    bool BaseAcceptable(const QString& name, const QString& base) const;

private:
    bool Run();
    QPointer<TWPOneStyleDefinition> FForm;
    TWPStyleCollection* FStyleCollection = nullptr;
    IWPDialogCollection* FDialogCollection = nullptr;
    QString FStyleName;
    QString FDefinedName;
    bool FCreateNew = false;
};

// The overwrite choice of the "edit current style" requests, remembered
// for the whole run (false at start).
bool OneStyleOverwritePreset();
void SetOneStyleOverwritePreset(bool value);

// The handler of an editor's dialog requests: a new style or the current
// style through a temporary dialog on that editor; other requests are left
// unhandled.
void WPOneStyleOpenDialog(QObject* Owner, TWPCustomRtfEdit* Editor,
                          TWPCustomRtfEditDialog DialogType, bool& Handled);

} // namespace verbora
