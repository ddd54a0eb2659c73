#pragma once
// The text-module table window: the modules of one collection, filtered by
// subject area and rating, with the commands that create, copy, edit,
// delete, mark, move, rename, import, export and print them. Every command
// that changes modules asks the administrator check first and is not
// available in read-only mode.
#include <QDialog>
#include <QPixmap>
#include <QString>

#include <cstdint>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableWidget;

namespace kesto {

class TKtTextbausteine;

// The collection chosen in a collection box (its number; 1 for a text that
// is none) with its subject areas read anew. A failed read leaves the
// areas as they were; a database error has been shown already, any other
// is shown here.
void TBSelectCollection(TKtTextbausteine& store, const QString& boxText);

class TfrmTBTabelle : public QDialog {
public:
    // Roles of the grid's items: the module's ID (column 0) and its mark
    // (column 2).
    static constexpr int kIDRole = Qt::UserRole;
    static constexpr int kMarkRole = Qt::UserRole + 1;

    explicit TfrmTBTabelle(TKtTextbausteine& store, QWidget* parent = nullptr);
    bool execute();
    // Sets the window up as execute does, without showing it.
    void Prepare();

    void FillGrid();
    void FillFilters();
    // The ID of the selected row, -1 when none.
    int32_t SelectedID() const;
    // Selects the first row whose code is `code`.
    void SelectCode(const QString& code);

    // --- the commands ---
    void NewClick();
    void CopyClick();
    void EditClick();
    // Asks first unless `ask` is false (Ctrl with the delete button).
    void DeleteClick(bool ask = true);
    void MarkClick();
    void RatingKey(int rating);
    void ImportFileClick();
    void PasteTableClick();
    void OtherProgramsClick();
    void SampleImportClick();
    void ExportClick();
    void RenameClick();
    void MoveClick();
    void DeleteCollectionClick();
    void DeleteGroupClick();
    void DeleteMarkedClick();
    void PrintClick();
    void HelpClick();
    void SammlungChanged();

    int32_t FTBID = -1;
    QString FMusterbausteindatei;

    QMenuBar* mnuMain;
    QMenu* mnuBearbeiten;
    QMenu* mnuImport;
    QMenu* mnuLoeschen;
    QMenu* pmGrid;
    QAction* actNeu;
    QAction* actBearbeiten;
    QAction* actKopieren;
    QAction* actLoeschen;
    QAction* actImportFile;
    QAction* actPasteTable;
    QAction* actOtherPrograms;
    QAction* actSample;
    QAction* actDownload;
    QAction* actExport;
    QAction* actPrint;
    QAction* actRename;
    QAction* actMove;
    QAction* actDeleteCollection;
    QAction* actDeleteGroup;
    QAction* actDeleteMarked;
    QAction* actBeenden;
    QAction* actHilfe;
    QPushButton* btnNeu;
    QPushButton* btnBearbeiten;
    QPushButton* btnLoeschen;
    QPushButton* btnKopieren;
    QPushButton* btnMark;
    QPushButton* btnPrint;
    QComboBox* cbSammlung;
    QLabel* lbBereich;
    QComboBox* cbBereich;
    QComboBox* cbWertung;
    QTableWidget* sgTB;
    QLabel* lbStatus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Read-only mode and the administrator check: whether a changing
    // command may run.
    bool MayChange();
    // Runs a command; a failure is shown (database failures have been by
    // the data module) and the grid refilled from what the database holds.
    template <typename F> void Guarded(F command);
    void FillGridGuarded();
    void SetCollectionsGuarded();
    void UpdateCommands(bool any);
    void ResizeRows();
    void TakeSelected();

    TKtTextbausteine& FStore;
    QString FLastImportDir;
    bool FFilling = false;
    bool FRowsPending = false;
    Qt::KeyboardModifiers FDeleteModifiers;
};

// The table window over the sender's place (the main window's when null);
// answers nothing.
QString ShowTBTable(QWidget* SenderForm);

} // namespace kesto
