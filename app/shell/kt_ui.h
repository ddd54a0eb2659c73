#pragma once
// Everything the program services ask of the user goes through one
// presenter: task dialogs and password prompts here, message boxes through
// the platform's message presenter that the engine shares. The program
// installs nothing and gets the dialogs; tests install a presenter of their
// own that answers and records, so the start-up and the database module run
// headless and without a person at the keyboard.
#include "platform/widgets/message_box.h"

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

// The answer of a Yes, No, Cancel question.
enum class TKtAnswer { Yes, No, Cancel };

// Identifiers a task dialog answers with.
constexpr int kTaskOk = 1;
constexpr int kTaskFirstCommandLink = 100; // then 101, ...
constexpr int kTaskClosed = 2;             // closed without a button

// The message boxes (ShowPlainMessage, ShowErrorMessage, AskYesNo) and the
// input box (InputQuery) are the platform presenter's; the program services
// call them through kesto::platform so that they take the same route as the
// engine's.
class TKtUi : public virtual platform::TMessagePresenter {
public:
    virtual int ShowTask(QWidget* owner, const TTaskMessage& message) = 0;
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
    // A message box with a question icon and the buttons Yes, No and Cancel
    // under the caption; closing it otherwise answers Cancel.
    virtual TKtAnswer AskYesNoCancel(QWidget* owner, const QString& caption,
                                     const QString& text) = 0;
};

// The installed presenter, else the one that shows the program's dialogs.
TKtUi& KtUi();
// Installs a presenter (not owned), also as the platform's message
// presenter; nullptr goes back to the dialogs.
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
