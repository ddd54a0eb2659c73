#pragma once
// TfrmUpdates: the window behind "Updates...". It looks for a newer program
// version on the download server and hands it to the system's package
// installer (TWebUpdate, run by the wizard WebUpdateWizard). Only an
// administrator opens it: ShowUpdates asks for the administrator password
// first. The part for downloading forms is present but switched off.
#include "app/shell/web_update.h"

#include <QDialog>
#include <QString>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QPlainTextEdit;

namespace kesto {

// The wizard: a start text, "Start" runs the update and shows its answer.
class WebUpdateWizard : public QDialog {
public:
    WebUpdateWizard(TWebUpdate& update, QWidget* parent = nullptr);

    // Runs the update; its answer is shown and returned.
    TWebUpdateResult Start();
    QString StatusText() const;
    QPushButton* ButtonStart() const { return FStart; }

private:
    TWebUpdate& FUpdate;
    QLabel* FStatus;
    QPushButton *FStart, *FClose;
};

class TfrmUpdates : public QDialog {
public:
    explicit TfrmUpdates(QWidget* parent = nullptr);
    ~TfrmUpdates() override;

    // Sets the window up for the running program and shows it modally;
    // true when closed with " Schließen". `area` names the page to show;
    // there is one.
    bool execute(int area = 0);

    void btProgrammUpdateClick();
    void btCloseClick();
    void btFormularDownloadClick();
    void btNeuerungenClick();
    // The control file's path prefixes for the running program's folders.
    QString WebUpdateConvertPrefix(const QString& path) const;

    TWebUpdate& WebUpdate() { return *FWebUpdate; }
    QLabel* lbAktuelleVersion() const { return FAktuelleVersion; }
    QPushButton* btProgrammUpdate() const { return FProgrammUpdate; }
    QPushButton* btClose() const { return FClose; }
    QPushButton* btFormularDownload() const { return FFormularDownload; }
    QLabel* lbFormularNr() const { return FFormularNr; }
    QTabWidget* Pages() const { return FPages; }

private:
    void FormCreate();

    std::unique_ptr<TWebUpdate> FWebUpdate;
    QTabWidget* FPages;
    QPushButton *FProgrammUpdate, *FClose, *FFormularDownload, *FNeuerungen;
    QLabel *FAktuelleVersion, *FFormularNr;
    QLineEdit* FFormularNrEdit;
    QGroupBox *FFormulare, *FNews;
    QPlainTextEdit* FInfo;
};

// The menu entry "Updates...": the window, once the administrator password
// check passed; false when it failed or the window was not closed with
// " Schließen".
bool ShowUpdates(QWidget* parent);

} // namespace kesto
