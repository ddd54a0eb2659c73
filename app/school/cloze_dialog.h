#pragma once
// "Lückentext": the search word whose every occurrence the main window
// turns into a gap.
#include "app/shell/school_forms.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kesto {

class TfrmLueckentext : public QDialog, public TKtLueckentextForm {
public:
    explicit TfrmLueckentext(QWidget* owner = nullptr);
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    // True only with OK and a word; edSuchwort holds it then.
    bool execute() override;
    QLineEdit* eSuchwort;
    QPushButton *btOK, *btAbbrechen;
};

} // namespace kesto
