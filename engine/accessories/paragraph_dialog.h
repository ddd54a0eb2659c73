#pragma once
// The paragraph dialog: indents, spacing, line spacing, alignment and
// outline level of the current paragraph or of every selected paragraph,
// and (when the options ask for it) the page break, new-section, keep,
// no-spell-check and no-wrap switches of the current paragraph, with a
// live preview of three filler paragraphs whose middle one carries the
// values being edited.
//
// The rules of what is read and what is written live in plain functions
// over ParagraphPropValues, so that they can be checked without a form.
#include "engine/accessories/dialog_framework.h"
#include "platform/enum_set.h"

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace verbora {

class TParagraph;
class TWPCustomRtfEdit;
class TWPValueEdit;

enum TWPParagraphPropDlgOption : int {
    wpShowParControl = 0,
    wpShowSectionProps = 1,
    wpShowKeepControl = 2,
    wpShowNoProof = 3,
    wpShowNoWordWrap = 4,
};
using TWPParagraphPropDlgOptions = kesto::platform::EnumSet<TWPParagraphPropDlgOption>;

// The spacing-type list: item 0 is blank, then the three kinds.
enum TWPSpacingTypeItem : int {
    wpSpacingNone = -1,
    wpSpacingBlank = 0,
    wpSpacingMultiple = 1,
    wpSpacingAtLeast = 2,
    wpSpacingExactly = 3,
};

// One measurement edit as the rules see it: a value when defined, and
// whether the user cleared it (the edit's changed-to-undefined state).
struct ParEditValue {
    std::optional<int32_t> value;
    bool cleared = false;
    // The value shown grey (inherited) when not defined.
    std::optional<int32_t> undefinedValue;
};

// The values of the dialog: the five indent and spacing edits in the
// order of kParagraphDialogLengthCodes, the line spacing (240 per line for
// "multiple", twips otherwise), and the alignment and outline items
// (-1: no item).
struct ParagraphPropValues {
    ParEditValue lengths[5];
    int spacingType = wpSpacingNone;
    ParEditValue spacing;
    int alignmentItem = -1;
    int outlineItem = -1;
};

// WPAT_IndentLeft, WPAT_IndentRight, WPAT_IndentFirst, WPAT_SpaceBefore,
// WPAT_SpaceAfter.
extern const uint8_t kParagraphDialogLengthCodes[5];

// "multiple" is held as 240 per line; the attribute is a percentage.
int32_t LineHeightToSpacingValue(int32_t percent);
int32_t SpacingValueToLineHeight(int32_t value);

// Where the rules read from and write to.
struct ParAttrAccess {
    std::function<bool(uint8_t code, int32_t& value)> Get;
    std::function<void(uint8_t code, int32_t value)> Set;
    std::function<void(uint8_t code)> Del;
};

// Reads the state: `own` is the editor's AGet (selection or current
// paragraph); `inherited` reads the reference paragraph's inherited values
// and is empty when there is a selection.
ParagraphPropValues
ReadParagraphPropValues(const std::function<bool(uint8_t, int32_t&)>& own,
                        const std::function<bool(uint8_t, int32_t&)>& inherited);

// Which way the line spacing's blank type is written.
enum class ParWriteTarget { Preview, Editor };

// Writes the values: defined edits set their code, edits the user cleared
// delete it, others stay; the line spacing and the two lists by their rules.
void WriteParagraphPropValues(const ParagraphPropValues& values, const ParAttrAccess& to);

class TWPParagraphPropDlg;

// The form of the paragraph dialog.
class TWPParagraphProp : public TWPShadedForm {
public:
    explicit TWPParagraphProp(QObject* aOwner);
    ~TWPParagraphProp() override;

    TWPParagraphPropDlg* FDialog = nullptr;
    TWPCustomRtfEdit* FEditBox = nullptr;
    TWPCustomRtfEdit* FPreview = nullptr;
    TParagraph* FDemoPar = nullptr;
    std::function<void(QObject* Sender)> OnEditTabsClick;
    TWPParagraphPropDlgOptions FOptions;

    QTabWidget* PageControl;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QComboBox* cbxAlignment;
    QComboBox* cbxOutlineLevel;
    TWPValueEdit* LeftIndent;
    TWPValueEdit* RightIndent;
    TWPValueEdit* FirstIndent;
    TWPValueEdit* SpacingBefore;
    TWPValueEdit* SpacingAfter;
    QComboBox* SpacingType;
    TWPValueEdit* SpacingBetween;
    QCheckBox* chkPageBreak;
    QCheckBox* chkNewSection;
    QPushButton* btnSectionProps;
    QCheckBox* chkKeep;
    QCheckBox* chkKeepN;
    QCheckBox* chkNoProof;
    QCheckBox* chkNoWordwrap;
    QPushButton* ButOpenTabs;
    QPushButton* ButUpdate;
    QPushButton* ButOK;
    QPushButton* ButCancel;

    void LoadLocStrings() override;
    // Fills the lists, prepares the preview and reads the editor's state.
    void Prepare();
    void FormActivate();
    void UpdateExample();
    void SpacingTypeClick();
    void SpacingBetweenUnitChange(TWPValueEdit* Sender);
    void ButUpdateClick();
    void ButOKClick();
    void ButOpenTabsClick();
    void chkPageBreakClick();

    // The state of the edits and lists as the rules take it.
    ParagraphPropValues Values() const;
    // The "Control" sheet's tab is shown and the editor works in the body.
    bool ControlUsable() const { return FControlUsable; }

private:
    TWPValueEdit* const* Edits() const;
    void PreparePreview();
    void ApplyControlSheet();
    bool FControlUsable = false;
    bool FReading = false;
    TWPValueEdit* FEdits[6] = {};
};

// The component: bound to an editor, opened by Execute (dialog kind 5).
class TWPParagraphPropDlg : public TWPCustomAttrDlg {
public:
    explicit TWPParagraphPropDlg(QObject* aOwner = nullptr);
    QString ClassName() const override { return QStringLiteral("TWPParagraphPropDlg"); }

    bool AutoUpdate = false;
    TWPParagraphPropDlgOptions Options;
    std::function<void(QObject* Sender)> OnSectionPropsClick;
    std::function<void(QObject* Sender)> OnEditTabsClick;
    // Called with the form after it was prepared and before it shows (tests
    // and the program's own hooks use it like OnShowDialog).
    bool Execute() override;

    // The form while Execute runs.
    TWPParagraphProp* Form() const { return FForm; }

private:
    TWPParagraphProp* FForm = nullptr;
};

} // namespace verbora
