#pragma once
// Every message box of the program goes through one presenter: the engine
// (sort and filter errors, search reports) and the program services alike.
// Nothing installed shows real boxes; tests install a presenter that
// records what would have been shown and answers questions, so no test
// ever opens a window that waits for a person.
#include <QString>

class QWidget;

namespace kesto::platform {

class TMessagePresenter {
public:
    virtual ~TMessagePresenter() = default;
    // A plain message box (OK).
    virtual void ShowPlainMessage(const QString& text) = 0;
    // A message box with the error icon and OK.
    virtual void ShowErrorMessage(const QString& text) = 0;
    // A confirmation with Yes and No; true for Yes. An empty title shows the
    // application's name.
    virtual bool AskYesNo(const QString& title, const QString& text) = 0;
    // An input box with OK and Cancel, starting with value; false when
    // closed without OK (value unchanged then).
    virtual bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                            QString& value) = 0;
};

// The presenter that shows modal QMessageBox dialogs with German buttons.
class TDialogMessagePresenter : public virtual TMessagePresenter {
public:
    void ShowPlainMessage(const QString& text) override;
    void ShowErrorMessage(const QString& text) override;
    bool AskYesNo(const QString& title, const QString& text) override;
    bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                    QString& value) override;
};

// The installed presenter, else the dialog one.
TMessagePresenter& MessagePresenter();
// Installs a presenter (not owned); nullptr goes back to the dialogs.
void SetMessagePresenter(TMessagePresenter* presenter);

// Shorthands for the installed presenter.
void ShowPlainMessage(const QString& text);
void ShowErrorMessage(const QString& text);
bool AskYesNo(const QString& title, const QString& text);
bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value);

} // namespace kesto::platform
