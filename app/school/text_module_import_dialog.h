#pragma once
// The dialog that sets up a text-module import: the collection the modules
// go into, the subject area they get and whether the collection is emptied
// first.
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kesto {

class TfrmDLGTBImport : public QDialog {
public:
    static inline const QString kFromFile = QStringLiteral("<Angaben aus Datei übernehmen>");

    TfrmDLGTBImport(QWidget* owner, int sammlungID, const QStringList& bereiche,
                    const QString& gruppenbezeichnung);

    // True on "Weiter".
    bool execute(const QString& AFile);

    QLineEdit* eBausteinsammlungID = nullptr;
    QComboBox* cbFachbereich = nullptr;
    QCheckBox* cbDelete = nullptr;
    QLabel* lFile = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

private:
    void UpdateDeleteBox();
};

} // namespace kesto
