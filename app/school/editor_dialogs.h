#pragma once
// The program's small editor dialogs behind the main window's commands:
// editor options, link (also selection-text fields), line and page break
// control, document variable and table properties. The form background
// dialog lives in watermark_dialog.h. Each implements its interface of
// school_forms.h; the glue creates one per command through KtForms().
#include "app/shell/school_forms.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kesto {

struct TKtViewFlags;

// OK (default) and "Abbrechen" under a white panel of controls.
class SmallDialog : public QDialog {
public:
    SmallDialog(QWidget* owner, const QString& caption);
    QPushButton* btOK;
    QPushButton* btAbbrechen;

protected:
    QVBoxLayout* Panel() const { return FPanel; }

private:
    QVBoxLayout* FPanel;
};

// "Textverarbeitung anpassen": the view options of the main window.
class TfrmKtVUVOptions : public SmallDialog, public TKtOptionsForm {
public:
    explicit TfrmKtVUVOptions(QWidget* owner = nullptr);
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    bool execute() override;
    // "Standardwerte": asks, then sets the recommended values in the boxes.
    void Standardwerte();
    // The recommended values (the toolbar box stays as it is).
    static void SetRecommended(TKtViewFlags& flags);
    QCheckBox *cbShowCR, *cbShowSPC, *cbKorrektAnfuehrungszeichen, *cbShowFields, *cbShowBookmarks,
        *cbShowGridlines, *cbShowToolbar;
    QPushButton* btStandard;

private:
    void Show(const TKtViewFlags& flags);
    void Read(TKtViewFlags& flags) const;
};

// "Link einfügen": a text and a link; true only with OK and both filled.
class TfrmKtVUVHyperlink : public SmallDialog, public TKtHyperlinkForm {
public:
    explicit TfrmKtVUVHyperlink(QWidget* owner = nullptr);
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    bool execute() override;
    QLabel *lbTextLabel, *lbLinkLabel;
    QLineEdit *edLinkText, *edLinkURL;
};

// "Zeilen- und Seitenumbruch": widow control and the keep attributes of
// the paragraph at the cursor or of every selected one.
class TfrmKtVUVAbsatzkontrolle : public SmallDialog, public TKtEditorForm {
public:
    explicit TfrmKtVUVAbsatzkontrolle(QWidget* owner = nullptr);
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    bool execute() override;
    // Step after the dialog: writes the boxes into Editor.
    void Apply();
    QCheckBox *cbAKOrphans, *cbAKKeepN, *cbAKKeep;

private:
    void Fill();
    // The switches as Fill showed them: those of the cursor paragraph.
    bool FShownKeepN = false, FShownKeep = false;
};

// " Dokumentvariable einfügen": a name and a value.
class TfrmKtWPRTFVariableSet : public SmallDialog, public TKtRTFVariableSetForm {
public:
    explicit TfrmKtWPRTFVariableSet(QWidget* owner = nullptr);
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    bool execute() override;
    QLineEdit *eName, *eWert;
};

// "Tabelleneigenschaften": the glue fills the values and applies them.
class TfrmKtVUVTabelleneigenschaften : public SmallDialog, public TKtTablePropertiesForm {
public:
    explicit TfrmKtVUVTabelleneigenschaften(QWidget* owner = nullptr);
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    bool execute() override;
    QLineEdit* edTableName;
    QDoubleSpinBox *edTableWidth, *edCellWidth, *edRowHeight;
    QComboBox *cbTableAlign, *cbRowFormat, *cbVAlign;
    QGroupBox *gbTabelle, *gbSpalten, *gbZeilen;
};

} // namespace kesto
