/*
 * Builds and runs four modal password prompts in code, without form files. The constructors lay
 * out fixed German texts and masked entry fields; execute then fills in what varies, empties the
 * entries, puts the focus in the first one and blocks in exec() until the dialog closes. The typed
 * text goes back as the return value, so there is no separate result to fetch. Three prompts
 * answer a cancelled dialog with an empty text, the SQLite prompt with its kCancel marker. A
 * dialog can be run again, as nothing from the last entry is shown.
 */
#include "app/shell/password_dialogs.h"

#include "app/shell/dialog_rows.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto {

namespace {

const QString kCaptionEnterPassword = QStringLiteral("Bitte Kennwort eingeben");
const QString kAdminTitle = QStringLiteral("Administratorkennwort");
const QString kPromptText = QStringLiteral(
    "Die gewünschte Funktion ist nur für Personen mit entsprechender Berechtigung verfügbar. "
    "Bitte geben Sie das gültige Kennwort ein.");
const QString kDbHeader = QStringLiteral(" Datenbank öffnen ");
const QString kDbTitle = QStringLiteral("Datenbankkennwort");
const QString kDbText = QStringLiteral("Bitte geben Sie zum Öffnen der Datenbank das "
                                       "\"Datenbankkennwort\" ein, das zum Schutz der Daten "
                                       "vergeben wurde.");
const QString kDbLabel = QStringLiteral("Datenbank: ");
const QString kChangeCaption = QStringLiteral("Kennwort ändern");
const QString kChangeHeader = QStringLiteral(" Kennwort ändern ");
const QString kNewPassword = QStringLiteral("Neues Kennwort");
const QString kRepeatPassword = QStringLiteral("Neues Kennwort   (Wiederholung)");
const QString kFileHeader = QStringLiteral(" Datei öffnen ");
const QString kFileTitle = QStringLiteral("Dateikennwort");
const QString kFileText = QStringLiteral("Bitte geben Sie zum Öffnen der Datei das "
                                         "\"Dateikennwort\" ein, das beim Speichern der Datei "
                                         "vergeben wurde.");
const QString kOk = QStringLiteral("&OK");
const QString kWeiter = QStringLiteral("Weiter");
const QString kSpeichern = QStringLiteral("Speichern");

QLabel* Header(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setObjectName(QStringLiteral("Header"));
    return l;
}

QLabel* BigTitle(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    // The title scales with the font the label starts with instead of using a fixed size: 10
    // points become 15.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    l->setFont(f);
    l->setObjectName(QStringLiteral("Title"));
    return l;
}

QLineEdit* PasswordField(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// There is no Cancel button here; Esc or the window frame ends the dialog as rejected.
TfrmKtGetKennwort::TfrmKtGetKennwort(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kCaptionEnterPassword);
    auto* l = new QVBoxLayout(this);
    FTitle = BigTitle(kAdminTitle, this);
    FText = new QLabel(kPromptText, this);
    FText->setWordWrap(true);
    FEdit = PasswordField(this);
    FOk = new QPushButton(kOk, this);
    // The default button makes Enter in the password field act as OK.
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    l->addWidget(FTitle);
    l->addWidget(FText);
    l->addWidget(FEdit);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(FOk);
    l->addLayout(row);
}

// An empty `aText` brings back the standard prompt, which also replaces a text left by an earlier
// call. `aTitel` has no such fallback: an empty one leaves the title blank. OK on an empty field
// answers an empty text too, so a caller testing isEmpty() treats it like a cancel.
QString TfrmKtGetKennwort::execute(const QString& aTitel, const QString& aText) {
    FTitle->setText(aTitel);
    FText->setText(aText.isEmpty() ? kPromptText : aText);
    FEdit->clear();
    FEdit->setFocus();
    return exec() == QDialog::Accepted ? FEdit->text() : QString();
}

TfrmKtPasswordGetDB::TfrmKtPasswordGetDB(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kCaptionEnterPassword);
    // Window flags belong here, before the first show: Qt hides a visible widget when its flags
    // change.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Header(kDbHeader, this));
    l->addWidget(BigTitle(kDbTitle, this));
    auto* text = new QLabel(kDbText, this);
    text->setWordWrap(true);
    l->addWidget(text);
    FDatabase = new QLabel(this);
    l->addWidget(FDatabase);
    FEdit = PasswordField(this);
    l->addWidget(FEdit);
    OkCancelRow(this, l, kWeiter, FOk, FCancel);
}

// ProgramName and DatabaseName are read at this point, so the caller sets them before the call.
// The caption from the constructor is replaced by the program name.
QString TfrmKtPasswordGetDB::execute() {
    setWindowTitle(ProgramName);
    FDatabase->setText(kDbLabel + DatabaseName);
    FEdit->clear();
    FEdit->setFocus();
    return exec() == QDialog::Accepted ? FEdit->text() : QString();
}

TfrmKtKennwortChange::TfrmKtKennwortChange(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kChangeCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Header(kChangeHeader, this));
    // The title and the database line stay empty here and are not filled by execute either; a
    // caller sets them through TitleLabel() and DatabaseLabel().
    FTitle = BigTitle(QString(), this);
    l->addWidget(FTitle);
    FDatabase = new QLabel(this);
    l->addWidget(FDatabase);
    l->addWidget(new QLabel(kNewPassword, this));
    FNew = PasswordField(this);
    l->addWidget(FNew);
    l->addWidget(new QLabel(kRepeatPassword, this));
    FRepeat = PasswordField(this);
    l->addWidget(FRepeat);
    QPushButton* cancel = nullptr;
    OkCancelRow(this, l, kSpeichern, FSave, cancel);
    // Needed for the first run: clearing a field that is already empty emits no textChanged, so
    // UpdateSave would not run and the button would start enabled.
    FSave->setEnabled(false);
    connect(FNew, &QLineEdit::textChanged, this, [this] { UpdateSave(); });
    connect(FRepeat, &QLineEdit::textChanged, this, [this] { UpdateSave(); });
}

// Runs on each change in either field, so the button follows the entries while typing. "abc" with
// "ab" keeps it disabled, "abc" with "abc" enables it, and two empty fields agree but still do not
// count.
void TfrmKtKennwortChange::UpdateSave() {
    FSave->setEnabled(!FNew->text().isEmpty() && FNew->text() == FRepeat->text());
}

QString TfrmKtKennwortChange::execute() {
    setWindowTitle(u' ' + ProgramName);
    FNew->clear();
    FRepeat->clear();
    FNew->setFocus();
    // Enter must not save entries that do not agree.
    return exec() == QDialog::Accepted && FSave->isEnabled() ? FNew->text() : QString();
}

TfrmKtPasswordGetSQLite::TfrmKtPasswordGetSQLite(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kCaptionEnterPassword);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Header(kFileHeader, this));
    l->addWidget(BigTitle(kFileTitle, this));
    auto* text = new QLabel(kFileText, this);
    text->setWordWrap(true);
    l->addWidget(text);
    FFile = new QLabel(this);
    QFont f = FFile->font();
    f.setBold(true);
    FFile->setFont(f);
    FFile->setStyleSheet(QStringLiteral("color: red"));
    l->addWidget(FFile);
    FEdit = PasswordField(this);
    l->addWidget(FEdit);
    QPushButton* cancel = nullptr;
    OkCancelRow(this, l, kWeiter, FOk, cancel);
}

// Takes a full path but shows just the last part: "data/export.db" appears as "export.db". The
// path is only split as text, the file is not opened. Because a cancel gives kCancel, the caller
// can tell it from OK on an empty field and must compare with kCancel before using the answer as a
// key.
QString TfrmKtPasswordGetSQLite::execute(const QString& programName, const QString& fileName) {
    setWindowTitle(programName);
    FFile->setText(QFileInfo(fileName).fileName());
    FEdit->clear();
    FEdit->setFocus();
    return exec() == QDialog::Accepted ? FEdit->text() : kCancel;
}

} // namespace kesto
