#pragma once
// The three text-module windows: the code entry dialog, the pick window
// with its filters and the module editor with its placeholder menu. Each is
// made for one use, shown modally and released by its caller; they read and
// write the store's shared state (collection, subject area, rating, working
// record).
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kesto {

class TKtTextbausteine;

// --- the key rules ---
// What the code entry field takes for a typed character: "+" for ",", "-",
// ".", "/" and the codes 9 to 42, else the character itself.
QChar TBNummerKeyChar(QChar c);
// Whether the editor's code field takes the character: backspace, digits,
// ASCII letters, "_", U+00C4..U+00DC, U+00DF and U+00E4..U+00FC.
bool TBCodeKeyAccepted(QChar c);
// The rating a released key chooses (Qt key code, main keyboard or number
// pad): 0 to 9, -1 for any other key.
int TBRatingKey(int qtKey);

// The code entry dialog ("Textbaustein einfügen").
class TfrmTBNummer : public QDialog {
public:
    explicit TfrmTBNummer(TKtTextbausteine& store, QWidget* parent = nullptr);
    // True on OK; the codes are in edTBCode.
    bool execute();

    QLabel* lbSammlung;
    QLineEdit* edTBCode;
    QLabel* lbHint;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKtTextbausteine& FStore;
};

// The pick window ("Textbausteine auswählen").
class TfrmTBSelect : public QDialog {
public:
    explicit TfrmTBSelect(TKtTextbausteine& store, QWidget* parent = nullptr);
    ~TfrmTBSelect() override;
    // True when OK was chosen with at least one row ticked; aTBCode holds
    // the codes.
    bool execute();
    // The ticked rows' codes from top to bottom joined with "+"; each
    // ticked row's text goes to the recent list.
    QString GetTBCode();
    // Clears and fills the grid from the store with the current filters.
    void FillGrid();
    // The task message of the collection label (bound to no control).
    void lbSammlungIDClick();
    void ShowHelp();

    // The one pick window while it exists, else null.
    static TfrmTBSelect* Current();
    // Forgets the bounds remembered in this run (the next window is placed
    // by rule).
    static void ForgetBounds();

    QString aTBCode;
    QComboBox* cbSammlung;
    QLabel* lbBereich;
    QComboBox* cbBereich;
    QComboBox* cbWertung;
    QTableWidget* sgTB;
    QPushButton* btnUebernehmen;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void ChooseRow(int row);
    void FillGridGuarded();
    void WatchKeys();

    TKtTextbausteine& FStore;
    bool FFilling = false;
    bool FRowsPending = false;
};

// The module editor.
class TfrmTBEditEx : public QDialog {
public:
    static constexpr int32_t kNew = -1;
    static constexpr int32_t kNewFromText = -99;

    explicit TfrmTBEditEx(TKtTextbausteine& store, QWidget* parent = nullptr);
    // Edits the store's working record as module aTBID (kNew, kNewFromText
    // or an ID); true when it was saved.
    bool Execute(int32_t aTBID, bool OnlyTextChange);
    // Saves the fields into the store; closes with OK when that worked.
    void Save();
    // Inserts a placeholder at the caret of the text field.
    void InsertVariable(const QString& caption);
    // The entries of the placeholder menu, "-" for a separator, by submenu.
    static const std::vector<std::pair<QString, QStringList>>& VariableMenu();
    // Shows the placeholder menu where the button asks for it.
    void ShowVariableMenu();

    int32_t FTBID = kNew;
    QLineEdit* edCode;
    QLineEdit* edSammlung;
    QLabel* lbBereich;
    QComboBox* cbBereich;
    QComboBox* cbWertung;
    QPlainTextEdit* edText;
    QSpinBox* sbFontSize;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QPushButton* btnVariable;
    QPushButton* btnNeu;
    QMenu* pmVariablen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateSave();
    void ApplyFontSize(int size);

    TKtTextbausteine& FStore;
};

} // namespace kesto
