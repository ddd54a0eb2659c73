#pragma once
// TfrmUpdates: the window of "Updates...". For now it shows the installed
// version and closes; the online update itself comes with the web-update
// work.
#include <QDialog>

class QLabel;
class QPushButton;

namespace kesto {

class TKtProg;

class TfrmUpdates : public QDialog {
public:
    explicit TfrmUpdates(QWidget* parent = nullptr);

    // Caption and version from the program services object (may be null),
    // then shown modally; true when closed with " Schließen".
    bool execute(const TKtProg* prog);
    // Sets caption and version label as execute does, without showing.
    void Prepare(const TKtProg* prog);

    QLabel* lbAktuelleVersion() const { return FVersion; }
    QPushButton* btClose() const { return FClose; }

private:
    QLabel* FVersion = nullptr;
    QPushButton* FClose = nullptr;
};

} // namespace kesto
