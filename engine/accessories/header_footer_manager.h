#pragma once
// The header and footer manager: a small window on top of the document
// window listing every header and footer of the document with its page
// range, name and section. From it the user creates texts for a range (of
// the document or of one section), opens one in the editor, switches
// between page layout and normal view, goes back to the body, deletes,
// loads, saves and copies texts, and starts a new section with headers and
// footers of its own.
#include "engine/accessories/dialog_framework.h"
#include "engine/document/page_kinds.h"
#include "engine/editor/rtf_engine_edit.h"
#include "platform/enum_set.h"

#include <QPointer>
#include <QString>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace verbora {

class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;
class TWPManageHeaderFooterDlg;

using TWPPagePropertyRanges = kesto::platform::EnumSet<TWPPagePropertyRange>;

// The ranges a new component offers: all pages to "not on last page".
TWPPagePropertyRanges WPDefaultHeaderFooterRanges();

// The form: a stay-on-top tool window, shown without blocking the editor.
class TWPManageHeaderFooter : public TWPShadedForm {
public:
    explicit TWPManageHeaderFooter(TWPManageHeaderFooterDlg* owner);
    ~TWPManageHeaderFooter() override;

    // The editor worked on; "property ROReriRoru has not been assigned"
    // when the form is shown without one.
    TWPCustomRtfEdit* Editor() const { return FEditor; }
    void SetEditor(TWPCustomRtfEdit* editor);
    TWPPagePropertyRanges PossibleRanges() const { return FPossibleRanges; }
    void SetPossibleRanges(TWPPagePropertyRanges ranges);

    // The list: all headers, then all footers, in document order (only
    // the current section's while "for section" is pressed); each entry
    // keeps its text's id.
    void FillTextList();
    // Selects the entry of the text holding the cursor (none in the body)
    // and enables "Options" by it.
    void SelectCursorText();
    // The menu of "Add Header" (kind 1) or "Add Footer" (kind 2), rebuilt.
    QMenu* BuildAddMenu(int kind);
    // A range chosen in the add menu: the text of the document or of the
    // section (0: the document), made when missing, opened in the editor.
    void AddHeaderFooterText(int kind, TWPPagePropertyRange range, int32_t sectionId,
                             bool forSection);
    // Opens the text of the selected entry as a click on it does.
    bool OpenSelectedText();
    void GoToBody();
    void EditInPageLayout();
    void EditInNormalMode();
    // The options.
    void DeleteText();
    void LoadText();
    void SaveText();
    void CopyText();
    void ReplaceWithCopiedText();
    // The section menu: moves the cursor to the start of a section; false
    // when the section does not exist.
    bool SelectSection(int32_t sectionId);
    void NewSection();
    QMenu* BuildSectionMenu();
    // Closes: the body active, the layout mode of the showing, hidden.
    void CloseManager();
    // The editor gets the keys: its window is activated beside the manager.
    void FocusEditor();

    // The controls, by the names the localisation data uses.
    QListWidget* AllHeaderFooter = nullptr;
    QPushButton* btnAddHeader = nullptr;
    QPushButton* btnAddFooter = nullptr;
    QPushButton* btnGoToBody = nullptr;
    QPushButton* btnOptions = nullptr;
    QPushButton* btnClose = nullptr;
    QToolButton* btnPageLayout = nullptr;
    QToolButton* btnNormalMode = nullptr;
    QToolButton* btnForSection = nullptr;
    QToolButton* btnForBody = nullptr;
    QToolButton* btnSectionDropdown = nullptr;
    QLabel* labNewSection = nullptr;
    QMenu* AddMenu = nullptr;
    QMenu* OptionsMenu = nullptr;
    QMenu* SectionDropdown = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuLoadText = nullptr;
    QAction* mnuSaveText = nullptr;
    QAction* mnuCopyText = nullptr;
    QAction* mnuReplaceText = nullptr;

    TWPLayoutMode StartLayoutMode = wplayNormal;
    TWPLayoutMode StoredLayoutMode = wplayNormal;
    // Normal view switched on for a text that no page shows.
    bool bAutoLayout = false;
    // Where the caret stood in the body when the manager was shown: going
    // back to the body goes back there, not to the first line.
    int32_t FBodyCPPosition = -1;
    QString FCopyText;

    // Escape closes as "Close" does.
    void reject() override { CloseManager(); }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TWPRTFDataCollectionBase* Document() const;
    TWPRTFDataBlock* SelectedText() const;
    // Opens a text in the editor: a read-only text says so, one that is
    // gone says so and refills the list.
    bool OpenText(int32_t id);
    // Shows the text where it stands or, in the page views, switches to
    // normal view for one that no page shows.
    void DisplayText(TWPRTFDataBlock* text, bool createFirstPar);
    void UndoAutoLayout();
    // Presses "for section" (only the current section's texts listed) or
    // "for body" (all).
    void SetForSection(bool onlySection);
    void UpdateLayoutButtons();
    void UpdateOptions();
    void PrepareOptionsMenu();
    int32_t CurrentSectionId() const;

    TWPManageHeaderFooterDlg* FOwner = nullptr;
    QPointer<TWPCustomRtfEdit> FEditor;
    TWPPagePropertyRanges FPossibleRanges;
    int FAddKind = 1;
};

// The component: the main window holds one bound to its editor and calls
// Execute from its header and footer command.
class TWPManageHeaderFooterDlg : public TWPCustomAttrDlg {
public:
    explicit TWPManageHeaderFooterDlg(QObject* aOwner = nullptr);
    ~TWPManageHeaderFooterDlg() override;

    QString ClassName() const override { return QStringLiteral("TWPManageHeaderFooterDlg"); }

    TWPPagePropertyRanges PossibleRanges = WPDefaultHeaderFooterRanges();
    bool ShowSectionOptions = false;

    // Shows the manager (made on the first call); true.
    bool Execute() override;
    // Reads the ranges offered (by their names in the native format) and
    // "sectionoptions" from the parameters, then executes.
    bool ExecuteFor(QObject* ROReriRoru, const QString& Params) override;
    void Close() override;
    TWPManageHeaderFooter* Form() const { return FForm; }

private:
    QPointer<TWPManageHeaderFooter> FForm;
};

} // namespace verbora
