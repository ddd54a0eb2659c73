#pragma once
// The school's master-data form: five pages over the global school object;
// OK writes the controls back, updates the global report card and saves
// the data file.
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace kesto {

class TfrmSchuldaten : public QDialog {
public:
    explicit TfrmSchuldaten(QWidget* owner = nullptr);
    // Fills the form from the global school object, shows it modally and
    // on OK writes it back and saves; true on OK.
    bool execute();

    // The school years offered: "2000/2001" up to the one after today's.
    static QStringList SchoolYears();
    static const QStringList& Bundeslaender();

    // --- pages ---
    QTabWidget* Pages;
    // "Hauptdaten"
    QComboBox* cbBundesland;
    QLabel* lbBundesland;
    QLineEdit *eSchulnummer, *eSchulname1, *eSchulname2, *eSchulname3, *eStrasse, *ePLZ, *eOrt,
        *eOrtsteil, *eTelefon, *eFax, *eEMail, *eInternet, *eSchulformen, *eStufeVon, *eStufeBis;
    QToolButton* btSchulformen;
    QComboBox* cbGruppenbezeichnung;
    // "Zusatzdaten"
    QComboBox* cbLeitungAnrede;
    QLineEdit *eLeitungName, *eSchultraeger, *eLandkreis, *eBezirksregierung, *eUnfallverband,
        *eUnfallverbandNr, *eKontoInhaber, *eKontoNr, *eKontoBLZ, *eKontoBank, *eKontoIBAN,
        *eKontoBIC;
    // "Briefe"
    QLineEdit *eBriefkopfZ1, *eBriefkopfZ2, *eBriefkopfZ3, *eBriefAdresszeile;
    QPlainTextEdit* eBriefPostanschrift;
    QComboBox* cbBriefUnterschrift;
    // "Termine"
    QComboBox *cbSchuljahr, *cbHalbjahr;
    QTableWidget* sgTermine;
    QToolButton *btTerminPlus, *btTerminMinus;
    QPushButton *btOK, *btAbbrechen;

    // The twelve event rows of the date grid.
    static constexpr int kDateRows = 12;

    // Actions of the form, as the controls run them.
    void SchuljahrChosen(const QString& year);
    void ClearCurrentDate();
    void AddDate();
    void ChooseSchulformen();

private:
    void FillGrid();
    void FillControls();
    void WriteBack();
    QString FSchuljahr;
};

} // namespace kesto
