#pragma once
// The dialog that chooses which text modules an export writes and where.
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace kesto {

class TfrmDLGTBExport : public QDialog {
public:
    static inline const QString kAll = QStringLiteral("<alle>");

    TfrmDLGTBExport(QWidget* owner, int sammlungID, const QStringList& sammlungen,
                    const QStringList& bereiche, const QString& gruppenbezeichnung);

    // True after a file was chosen.
    bool execute(const QString& AFachbereich);

    // The results.
    int SammlungID = 0;
    QString Fachbereich;
    QString ExportFile;
    int Wertungsstufe = 0;
    bool NurMarkierte = false;

    QComboBox* cbSammlung = nullptr;
    QComboBox* cbFachbereich = nullptr;
    QComboBox* cbWertung = nullptr;
    QCheckBox* cbNurMarkierte = nullptr;
    QLabel* lStar = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bCancel = nullptr;

    // The file name the save dialog proposes for a collection (0: all).
    static QString ProposedName(int sammlung);

private:
    void Save();
    int ChosenSammlung() const;
};

} // namespace kesto
