#pragma once
// The program's task dialog: a title, a bold instruction, an HTML-like
// content text with links, an icon by kind and either one OK button or
// command-link buttons numbered from 100.
#include "app/shell/kt_ui.h"

#include <QDialog>

class QLabel;
class QVBoxLayout;
class QPushButton;

namespace kesto {

class TKtTaskDialog : public QDialog {
public:
    explicit TKtTaskDialog(QWidget* parent = nullptr);

    void SetMessage(const TTaskMessage& message);
    // The identifier of the pressed button (kTaskOk, 100, 101, ...), or
    // kTaskClosed when the dialog was closed otherwise.
    int Execute();
    int Result() const { return FResult; }

    QLabel* InstructionLabel() const { return FInstruction; }
    QLabel* ContentLabel() const { return FContent; }
    QLabel* IconLabel() const { return FIcon; }
    // The buttons in order (the OK button or the command links).
    const QList<QPushButton*>& Buttons() const { return FButtons; }

private:
    void Press(int id);

    QLabel* FIcon = nullptr;
    QLabel* FInstruction = nullptr;
    QLabel* FContent = nullptr;
    QVBoxLayout* FButtonBox = nullptr;
    QList<QPushButton*> FButtons;
    int FResult = kTaskClosed;
};

} // namespace kesto
