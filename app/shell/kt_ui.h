#pragma once
// Everything the program services ask of the user goes through one
// presenter: message boxes, task dialogs and password prompts. The program
// installs nothing and gets the dialogs; tests install a presenter of their
// own that answers and records, so the start-up and the database module run
// headless and without a person at the keyboard.
#include <QString>
#include <QStringList>

class QWidget;

namespace kesto {

enum class TTaskKind { Warning, Error, Information, Question };

struct TTaskMessage {
    QString Title;       // the program name
    QString Instruction; // the bold first line
    QString Content;     // HTML-like text (<b>, <br>, links)
    TTaskKind Kind = TTaskKind::Information;
    QStringList CommandLinks; // empty: one OK button
    int DefaultButton = -1;   // identifier of the default command link
};

// Identifiers a task dialog answers with.
constexpr int kTaskOk = 1;
constexpr int kTaskFirstCommandLink = 100; // then 101, ...
constexpr int kTaskClosed = 2;             // closed without a button

class TKtUi {
public:
    virtual ~TKtUi() = default;
    virtual int ShowTask(QWidget* owner, const TTaskMessage& message) = 0;
    // A plain message box (information icon, OK).
    virtual void ShowPlainMessage(const QString& text) = 0;
    // A message box with the error icon and OK.
    virtual void ShowErrorMessage(const QString& text) = 0;
    // A confirmation with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text) = 0;
    // The password prompt; empty when closed without OK.
    virtual QString GetKennwort(const QString& title, const QString& text) = 0;
    // The key prompt of SQLite exchange files; "***Cancel***" when cancelled.
    virtual QString GetSQLitePassword(const QString& programName, const QString& fileName) = 0;
    // The database password prompt; empty when closed without OK.
    virtual QString GetDBPassword(const QString& programName, const QString& database) = 0;
    // The password change dialog; the new password, empty when cancelled.
    virtual QString KennwortChange(const QString& programName, const QString& title,
                                   const QString& database) = 0;
    virtual void Beep() = 0;
};

// The installed presenter, else the one that shows the program's dialogs.
TKtUi& KtUi();
// Installs a presenter (not owned); nullptr goes back to the dialogs.
void SetKtUi(TKtUi* ui);

// Shows the hourglass for one scope; nothing without a GUI application.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool FActive = false;
};

// Puts the default cursor back (message routines do so before they show).
void RestoreDefaultCursor();

} // namespace kesto
