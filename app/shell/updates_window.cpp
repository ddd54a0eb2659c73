/*
 * Shows the update window after a password check and runs the online update from it through a
 * small wizard. ShowUpdates is the way in: it creates the window and calls execute, which copies
 * the server and control file path into the one TWebUpdate the window owns. A click on the search
 * button adds what depends on the program object (versions, folders, the notice to post) and
 * passes that same TWebUpdate by reference to the wizard. The wizard's Start then blocks in Run
 * and shows the message it returns. So execute has to come before the click, or Run has no server
 * to ask.
 */
#include "app/shell/updates_window.h"

#include "app/shell/info_dialogs.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kesto {

namespace {

const QString kTitle = QStringLiteral("Softwareupdates");
const QString kPageProgrammUpdate = QStringLiteral("Programmupdate");
const QString kInstalledVersion = QStringLiteral("Installierte Version:    ");
const QString kInfoText = QStringLiteral(
    "Unsere Programme werden ständig weiterentwickelt. Programmupdates und neue Formulare "
    "können Sie kostenlos aus dem Internet herunterladen.\n\n"
    "Für die Installation eines Programmupdates sind die Administratorrechte des Systems "
    "nötig; die Paketinstallation des Systems fragt danach. Formulare können alle Benutzer "
    "herunterladen.\n\n"
    "Ohne Internetverbindung erhalten Sie die aktuelle Version bei Ihrer Systembetreuung.");

} // namespace

// --- wizard ------------------------------------------------------------------

WebUpdateWizard::WebUpdateWizard(TWebUpdate& update, QWidget* parent)
    : QDialog(parent), FUpdate(update) {
    setWindowTitle(kWebUpdateWizardCaption);
    setModal(true);
    FStatus = new QLabel(kWebUpdateStartText, this);
    FStatus->setWordWrap(true);
    FStatus->setMinimumWidth(360);
    FStart = new QPushButton(QStringLiteral("Start"), this);
    FClose = new QPushButton(QStringLiteral("Schließen"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FStart);
    buttons->addWidget(FClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FStatus);
    layout->addStretch();
    layout->addLayout(buttons);
    // Goes through Start, so a click and a direct call behave alike; the returned result is
    // dropped here because Start has already shown its message.
    connect(FStart, &QPushButton::clicked, this, [this] { Start(); });
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);
}

TWebUpdateResult WebUpdateWizard::Start() {
    // Disabled before Run, because Run waits in nested event loops while this window stays open.
    FStart->setEnabled(false);
    // Must be set before Run: those loops still handle paint events, which is how the text gets on
    // screen during the wait.
    FStatus->setText(QStringLiteral("Bitte warten ..."));
    const TWebUpdateResult r = FUpdate.Run();
    FStatus->setText(r.Message);
    // A failed attempt may be repeated; a handed-over update is done.
    FStart->setEnabled(r.Outcome != TWebUpdateOutcome::Handed);
    return r;
}

QString WebUpdateWizard::StatusText() const {
    return FStatus->text();
}

// --- window --------------------------------------------------------------------

TfrmUpdates::TfrmUpdates(QWidget* parent)
    : QDialog(parent), FWebUpdate(std::make_unique<TWebUpdate>()) {
    // Dialog border without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* title = new QLabel(kTitle, this);
    QFont f = title->font();
    f.setBold(true);
    // Scales the platform's own font size instead of fixing one: 10 points become 14.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    title->setFont(f);

    FPages = new QTabWidget(this);
    auto* page = new QWidget;
    FProgrammUpdate = new QPushButton(QStringLiteral("Programmupdate suchen"), page);
    FProgrammUpdate->setToolTip(QStringLiteral("Automatisches Online-Update starten"));
    FInfo = new QPlainTextEdit(kInfoText, page);
    FInfo->setReadOnly(true);

    FFormulare = new QGroupBox(QStringLiteral("Neue Formulare"), page);
    FFormularDownload = new QPushButton(QStringLiteral(" Formulare herunterladen"), FFormulare);
    FFormularNr = new QLabel(QStringLiteral("Formular-Nr."), FFormulare);
    FFormularNrEdit = new QLineEdit(FFormulare);
    auto* formLayout = new QHBoxLayout(FFormulare);
    formLayout->addWidget(FFormularDownload);
    formLayout->addWidget(FFormularNr);
    formLayout->addWidget(FFormularNrEdit);
    // Hiding the group also keeps its children off the screen, whatever execute later sets for the
    // label inside it.
    FFormulare->hide();

    FNews = new QGroupBox(QStringLiteral("Programm aktualisieren"), page);
    FNeuerungen = new QPushButton(QStringLiteral("Neuerungen"), FNews);
    auto* newsLayout = new QHBoxLayout(FNews);
    newsLayout->addWidget(FNeuerungen);
    FNews->hide();
    // Hidden in its own right as well, so showing the group alone would not bring the button back.
    FNeuerungen->hide();

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(FProgrammUpdate, 0, Qt::AlignLeft);
    pageLayout->addWidget(FInfo);
    pageLayout->addWidget(FFormulare);
    pageLayout->addWidget(FNews);
    FPages->addTab(page, kPageProgrammUpdate);

    FAktuelleVersion = new QLabel(this);
    FClose = new QPushButton(QStringLiteral(" Schließen"), this);
    FClose->setToolTip(QStringLiteral("Fenster schließen"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FAktuelleVersion);
    bottom->addStretch();
    bottom->addWidget(FClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(FPages);
    layout->addLayout(bottom);
    resize(520, 400);

    connect(FProgrammUpdate, &QPushButton::clicked, this, [this] { btProgrammUpdateClick(); });
    connect(FClose, &QPushButton::clicked, this, [this] { btCloseClick(); });
    connect(FFormularDownload, &QPushButton::clicked, this, [this] { btFormularDownloadClick(); });
    connect(FNeuerungen, &QPushButton::clicked, this, [this] { btNeuerungenClick(); });
    // Comes last because it works on the tab widget and needs its page already added.
    FormCreate();
}

TfrmUpdates::~TfrmUpdates() = default;

void TfrmUpdates::FormCreate() {
    // With a single page the tab bar would offer no choice, so only the page's content is shown.
    FPages->tabBar()->hide();
    FPages->setCurrentIndex(0);
}

// Everything shown is read again on each call, so a changed server setting or program object takes
// effect at the next opening. Without a program object the window still opens, with a blank
// caption and no version after the prefix.
bool TfrmUpdates::execute(int area) {
    (void)area;
    TKtProg* prog = KtProg();
    FWebUpdate->Server = WebUpdateServer();
    FWebUpdate->ControlFile = kWebUpdateControlPath;
    const QString name = prog ? prog->PName : QString();
    const QString version = prog ? prog->PVersion : QString();
    setWindowTitle(u' ' + name);
    FAktuelleVersion->setText(kInstalledVersion + version);
    const bool dbOpen = prog && prog->DBOpen;
    FFormularDownload->setEnabled(dbOpen);
    // Follows the button's effective state, not dbOpen itself: isEnabled is also false when a
    // parent widget is disabled.
    FFormularNr->setVisible(FFormularDownload->isEnabled());
    return exec() == QDialog::Accepted;
}

// Does nothing without a program object, since the versions and folders all come from it. The
// fields are set anew on each click, so a second attempt uses the current values; Server and
// ControlFile stay as execute left them.
void TfrmUpdates::btProgrammUpdateClick() {
    TKtProg* prog = KtProg();
    if (!prog) return;
    FWebUpdate->PostUpdateInfo.Action = kWebUpdatePostAction;
    FWebUpdate->PostUpdateInfo.Data = TWebUpdate::PostUpdateData(prog->PName, prog->PVersion);
    // Run sends the notice only when this is set, and only after the desktop has taken the
    // downloaded file.
    FWebUpdate->PostUpdateInfo.Enabled = true;
    FWebUpdate->InstalledVersion = prog->PVersion;
    // The download goes to the program's own temporary folder and the log
    // to the data folder: the program's folder is not writable here.
    FWebUpdate->TempDir = prog->TMPDir();
    // An empty data folder gives an empty log name, which switches logging off; otherwise a bare
    // file name would end up in the current directory.
    FWebUpdate->LogFile =
        prog->DataDir().isEmpty() ? QString() : prog->DataDir() + kWebUpdateLogFile;
    // The wizard keeps only a reference. It lives on the stack and is gone before this method
    // returns, so the window's TWebUpdate outlives it.
    WebUpdateWizard wizard(*FWebUpdate, this);
    wizard.exec();
}

void TfrmUpdates::btCloseClick() {
    // Accepting is what makes execute return true; leaving with Escape rejects the dialog and
    // gives false.
    accept();
}

void TfrmUpdates::btFormularDownloadClick() {
    // Forms are not offered for download.
}

void TfrmUpdates::btNeuerungenClick() {
    if (TKtProg* prog = KtProg()) prog->StartURL(kMakerHomePage);
}

QString TfrmUpdates::WebUpdateConvertPrefix(const QString& path) const {
    TKtProg* prog = KtProg();
    // Without a program object there are no folders to put in, so the path comes back unchanged.
    if (!prog) return path;
    const QString app = prog->ProgDir();
    // The namespace must be written out: inside the class the plain name finds this method, which
    // hides the free function. The folders are passed by position: program, its parent, data,
    // templates.
    return kesto::WebUpdateConvertPrefix(
        path, TUpdateFolders{app, GetParentDir(app), prog->DataDir(), prog->TemplateDir()});
}

bool ShowUpdates(QWidget* parent) {
    TKtProg* prog = KtProg();
    // The null test must stand first, as the password check is a call on the object. The window is
    // not even created when the check fails.
    if (!prog || !prog->CheckPWAdmin()) return false;
    TfrmUpdates window(parent);
    return window.execute(0);
}

} // namespace kesto
