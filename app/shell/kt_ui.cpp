/*
 * Supplies the default presenter, which builds a fresh dialog for each question, and the switch to
 * another presenter. KtUi hands out the installed one or else the default; SetKtUi passes its
 * choice on to the platform's message presenter too. The wait cursor works on Qt's stack of
 * override cursors, which the whole application shares.
 */
#include "app/shell/kt_ui.h"

#include "app/shell/password_dialogs.h"
#include "app/shell/task_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kesto {

namespace {

// The presenter that shows the program's own dialogs.
class DialogUi final : public TKtUi, public platform::TDialogMessagePresenter {
public:
    int ShowTask(QWidget* owner, const TTaskMessage& message) override {
        TKtTaskDialog d(owner);
        d.SetMessage(message);
        return d.Execute();
    }
    QString GetKennwort(const QString& title, const QString& text) override {
        TfrmKtGetKennwort d;
        return d.execute(title, text);
    }
    QString GetSQLitePassword(const QString& programName, const QString& fileName) override {
        TfrmKtPasswordGetSQLite d;
        return d.execute(programName, fileName);
    }
    QString GetDBPassword(const QString& programName, const QString& database) override {
        TfrmKtPasswordGetDB d;
        d.ProgramName = programName;
        d.DatabaseName = database;
        return d.execute();
    }
    QString KennwortChange(const QString& programName, const QString& title,
                           const QString& database) override {
        TfrmKtKennwortChange d;
        d.ProgramName = programName;
        d.TitleLabel()->setText(title);
        d.DatabaseLabel()->setText(database);
        return d.execute();
    }
    void Beep() override { QApplication::beep(); }
    TKtAnswer AskYesNoCancel(QWidget* owner, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Question, caption, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
        // Only the labels change; the standard button identifiers stay, so the switch below still
        // tells the buttons apart.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
        box.setEscapeButton(QMessageBox::Cancel);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return TKtAnswer::Yes;
        case QMessageBox::No:
            return TKtAnswer::No;
        default:
            return TKtAnswer::Cancel;
        }
    }
};

TKtUi* g_installed = nullptr;

} // namespace

TKtUi& KtUi() {
    if (g_installed) return *g_installed;
    // Built on the first call that finds nothing installed, so a presenter installed beforehand
    // keeps it from being created.
    static DialogUi dialogs;
    return dialogs;
}

// The presenter must stay alive until another one or nullptr is installed.
void SetKtUi(TKtUi* ui) {
    g_installed = ui;
    platform::SetMessagePresenter(ui);
}

TWaitCursor::TWaitCursor() {
    // The cast gives null for a plain QCoreApplication and for no application at all; FActive then
    // stays false and the destructor pops nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FActive = true;
    }
}

TWaitCursor::~TWaitCursor() {
    if (FActive) QApplication::restoreOverrideCursor();
}

void RestoreDefaultCursor() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Nested TWaitCursor scopes each push a cursor, so a single restore could leave the hourglass
    // showing. Their destructors may later find the stack empty, where Qt's restore does nothing.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace kesto
