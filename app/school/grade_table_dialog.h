#pragma once
// "Hilfsmittel - Tabelle mit Zensurenfeldern erstellen": the settings of
// the grade table on one page, the subjects and their codes in a grid on a
// second; "Einfügen" builds the table at the editor's cursor and closes.
#include "app/school/grade_table.h"
#include "app/shell/school_forms.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace kesto {

class TfrmKtVUVNotentabelleInsert : public QDialog, public TKtEditorForm {
public:
    explicit TfrmKtVUVNotentabelleInsert(QWidget* owner = nullptr);
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    // Shows the dialog for Editor; true when the table was inserted.
    bool execute() override;

    // The settings and entries as the controls hold them.
    TKtGradeTableSettings Settings() const;
    TKtGradeEntries Entries() const;
    void SetEntries(const TKtGradeEntries& entries);
    // "Einfügen": builds the table and closes with OK.
    void Insert();
    // The grid's pop-up menu.
    void CopyToClipboard();
    void PasteFromClipboard();
    void SaveEntries();
    void LoadEntries();
    // The font buttons.
    void ChooseFontFach();
    void ChooseFontNoten();

    // The dialogs the user answers; tests put their own answers here.
    static std::function<bool(QWidget* owner, QFont& font)>& FontDialog();
    // A file name, empty when cancelled.
    static std::function<QString(QWidget* owner, const QString& title, const QString& folder,
                                 bool save)>&
    FileDialog();

    QTabWidget* Pages;
    QSpinBox *eAnzahlFaecher, *eAnzahlSpalten, *eShadingNotenfelder;
    QDoubleSpinBox *eWidthFach, *eWidthNoten, *eWidthMittelabstand, *eHeightZeile, *eHeightAbstand;
    QCheckBox *eRahmenNoten, *eRahmenFach, *eFachFillTab, *cbMittellinie;
    QPushButton *btFontFach, *btFontNoten;
    QLabel *lbFontFach, *lbFontNoten;
    QTableWidget* sgDaten;
    QToolButton* btZusatz;
    QMenu* pmDaten;
    QPushButton *btEinfuegen, *btAbbrechen;
    QFont FFontFach, FFontNoten;

private:
    void LayoutGrid();
    void ShowFont(QLabel* label, const QFont& font);
    QString FEntryDir;
};

} // namespace kesto
