#pragma once
// "Hilfsmittel - Tabelle mit Ankreuzfeldern erstellen": the table's
// properties on page 1, titles and row texts in a grid on page 2, and on
// page 3 a preview in which the boxes can already be clicked. "Einfügen"
// inserts the table into the target editor and leaves the dialog open;
// " Als Textbaustein speichern" hands it to the new-module dialog. Every
// setting goes back into the settings store however the dialog closes.
#include "app/school/checkbox_table.h"
#include "app/shell/school_forms.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace verbora {
class ROZUrarEziz;
class TWPDialogCollection;
class TWPTextObj;
} // namespace verbora

namespace kesto {

// The table name of the last run, emptied when a run starts and at the
// units' shut-down.
QString& KtCheckBoxTableNameText();

class TfrmKtVUVTabelleAnkreuzfelder : public QDialog, public TKtEditorForm {
public:
    explicit TfrmKtVUVTabelleAnkreuzfelder(QWidget* owner = nullptr);
    ~TfrmKtVUVTabelleAnkreuzfelder() override;
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    // True when closed with "Schließen".
    bool execute() override;

    // The settings and texts as the controls hold them, and back.
    TKtCheckBoxTableSettings Settings() const;
    void SetSettings(const TKtCheckBoxTableSettings& s);
    TKtCheckBoxGrid Grid() const;
    // Builds the preview from the controls (the grid's title row first).
    void BuildPreview();
    // "Einfügen".
    void Insert();
    // " Als Textbaustein speichern".
    void SaveAsTextModule();
    // The grid menu.
    void InsertRow();
    void DeleteRow();
    void CopyToClipboard();
    void PasteFromClipboard();
    void SaveEntries();
    void LoadEntries();
    // The font buttons.
    void ChooseFontTitel();
    void ChooseFontText();
    // A click on a text object of the preview (the editor's event).
    void PreviewObjectClick(verbora::TWPTextObj* obj, bool& ignore);

    // The dialogs the user answers; tests put their own answers here.
    static std::function<bool(QWidget* owner, QFont& font)>& FontDialog();
    static std::function<QString(QWidget* owner, const QString& title, const QString& folder,
                                 bool save)>&
    FileDialog();

    QTabWidget* Pages;
    QSpinBox *eAnzahlZeilen, *eAnzahlSpalten, *eSizeCheckbox, *eShadingAKFTitel;
    QDoubleSpinBox *eWidthTabelle, *eWidthNoten, *eHeightZeile, *eHeightZeileHeader;
    QCheckBox *eFixedRowHeight, *eFixedRowHeightHeader, *eRahmenTextSpalte, *eRahmenAnkreuzSpalten,
        *eRahmenTitel, *eFachFillTab, *eTitelzeileRotate, *eHeader;
    QComboBox* cbFormatAKF;
    QPushButton *btFontTitel, *btFontText;
    QLabel *lbFontTitel, *lbFontText;
    QLineEdit *eUeberschrift, *eZusatztextfeld, *eTabellenName;
    QTableWidget* sgDaten;
    QToolButton *btGridMenu, *btPreviewMenu;
    QMenu *pmGrid, *pmPreview;
    verbora::ROZUrarEziz* vuvResult;
    QPushButton *btAlsTextbaustein, *btEinfuegen, *btSchliessen;
    QFont FFontTitel, FFontText;
    // The grid's title row as it was last taken (AKF-SP).
    QString FRowTitel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PageChanged(int index);
    void LayoutGrid();
    void TakeTitleRow();
    void ShowFont(QLabel* label, const QFont& font);
    void BindPreview();
    void PreviewCommand(int kind);
    std::unique_ptr<verbora::TWPDialogCollection> FDialogs;
    QString FEntryDir;
    bool FLayingOut = false;
};

} // namespace kesto
