#pragma once
// The subject-area rename dialog of the text-module table window: the old
// name chosen from the collection's areas (or typed), the new name typed;
// renaming to an area that exists merges the two.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kesto {

class TKtTextbausteine;

class TfrmBereichRename : public QDialog {
public:
    explicit TfrmBereichRename(TKtTextbausteine& store, QWidget* parent = nullptr);
    // True on "Ausführen"; the trimmed names are then in BezeichnungAlt and
    // BezeichnungNeu.
    bool execute(const QString& ABezeichnungAlt);

    QString BezeichnungAlt;
    QString BezeichnungNeu;
    QLabel* lbTitel;
    QComboBox* cbAlt;
    QLineEdit* edNeu;
    QPushButton* btnAusfuehren;
    QPushButton* btnAbbrechen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();

    TKtTextbausteine& FStore;
};

} // namespace kesto
