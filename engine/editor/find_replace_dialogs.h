#pragma once
// The process's find and replace dialogs: modeless, one of each, shared by
// every rich-text component. The editor that last bound itself receives
// their requests.
#include "engine/editor/links_find_types.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace verbora {

class TWPCustomRtfEdit;

class TWPFindDialog : public QDialog {
public:
    explicit TWPFindDialog(bool WithReplace, QWidget* parent = nullptr);
    ~TWPFindDialog() override;

    QLineEdit* FindEdit() const { return FFind; }
    QLineEdit* ReplaceEdit() const { return FReplace; }
    QCheckBox* MatchCaseBox() const { return FMatchCase; }
    QCheckBox* WholeWordBox() const { return FWholeWord; }
    // Searching down (the find dialog starts so, the replace dialog not).
    QRadioButton* DownButton() const { return FDown; }
    QPushButton* FindButton() const { return FFindButton; }
    QPushButton* ReplaceButton() const { return FReplaceButton; }
    QPushButton* ReplaceAllButton() const { return FReplaceAllButton; }
    bool WithReplace() const { return FWithReplace; }

    // The options the boxes stand for.
    TWPFindTextMethodOptions FindOptions() const;
    TWPReplaceTextMethodOptions ReplaceOptions(bool All) const;
    // The editor that receives find and replace; nullptr unbinds.
    void Bind(TWPCustomRtfEdit* Editor);
    TWPCustomRtfEdit* Editor() const { return FEditorWidget ? FEditor : nullptr; }
    // The answer of the last find, the count of the last replace.
    bool LastFound() const { return FLastFound; }
    int32_t LastReplaced() const { return FLastReplaced; }
    void DoFind();
    void DoReplace(bool All);

private:
    bool FWithReplace;
    QLineEdit* FFind = nullptr;
    QLineEdit* FReplace = nullptr;
    QCheckBox* FMatchCase = nullptr;
    QCheckBox* FWholeWord = nullptr;
    QRadioButton* FDown = nullptr;
    QRadioButton* FUp = nullptr;
    QPushButton* FFindButton = nullptr;
    QPushButton* FReplaceButton = nullptr;
    QPushButton* FReplaceAllButton = nullptr;
    QPointer<QWidget> FEditorWidget; // the editor, forgotten when it goes
    TWPCustomRtfEdit* FEditor = nullptr;
    bool FLastFound = false;
    int32_t FLastReplaced = 0;
};

// The two dialogs of the process, made on first use; nullptr before.
TWPFindDialog* WPFindDialog(bool Create);
TWPFindDialog* WPReplaceDialog(bool Create);

} // namespace verbora
