/*
 * Puts one spelling question at a time to the user and waits for the answer. Ask fills the
 * widgets, shows the window and runs a local event loop; the buttons, a double click on a
 * suggestion and reject all go through Answer, which stores the action with the replacement text
 * and ends that loop. FLoop points to the loop only while a question waits. Answering by button
 * leaves the window open, so the next question can reuse it.
 */
#include "platform/spell/check_dialog.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto::platform {

namespace {
const QString kTitle = QStringLiteral("Rechtschreibprüfung");
const QString kSuggestionsCaption = QStringLiteral("Vorschläge:");
const QString kChangeToCaption = QStringLiteral("Ändern in:");
} // namespace

TSpellCheckDialog::TSpellCheckDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kTitle);
    auto* grid = new QGridLayout(this);
    FCaption = new QLabel(this);
    FWord = new QLineEdit(this);
    FWord->setReadOnly(true);
    auto* changeLabel = new QLabel(kChangeToCaption, this);
    FChangeTo = new QLineEdit(this);
    auto* suggestLabel = new QLabel(kSuggestionsCaption, this);
    FSuggestions = new QListWidget(this);
    FSuggestions->setMinimumHeight(120);
    grid->addWidget(FCaption, 0, 0);
    grid->addWidget(FWord, 1, 0);
    grid->addWidget(changeLabel, 2, 0);
    grid->addWidget(FChangeTo, 3, 0);
    grid->addWidget(suggestLabel, 4, 0);
    grid->addWidget(FSuggestions, 5, 0);
    auto* buttons = new QVBoxLayout;
    auto make = [&](const QString& caption, TSpellDialogAction action) {
        auto* b = new QPushButton(caption, this);
        // Otherwise a focused button would take over as the default; this way Return stays with
        // the Change button.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] { Answer(action); });
        buttons->addWidget(b);
        return b;
    };
    FIgnore = make(QStringLiteral("Ignorieren"), TSpellDialogAction::Ignore);
    FIgnoreAll = make(QStringLiteral("Alle ignorieren"), TSpellDialogAction::IgnoreAll);
    FAdd = make(QStringLiteral("Hinzufügen"), TSpellDialogAction::Add);
    buttons->addSpacing(12);
    FChange = make(QStringLiteral("Ändern"), TSpellDialogAction::Change);
    FChangeAll = make(QStringLiteral("Alle ändern"), TSpellDialogAction::ChangeAll);
    buttons->addStretch(1);
    FCancel = make(QStringLiteral("Abbrechen"), TSpellDialogAction::Cancel);
    grid->addLayout(buttons, 0, 1, 6, 1);
    FChange->setDefault(true);
    // Whichever suggestion becomes current is copied into the edit field, and Answer reads the
    // replacement from that field alone.
    connect(FSuggestions, &QListWidget::currentTextChanged, FChangeTo, &QLineEdit::setText);
    connect(FSuggestions, &QListWidget::itemDoubleClicked, this,
            [this] { Answer(TSpellDialogAction::Change); });
}

TSpellCheckDialog::~TSpellCheckDialog() {
    // A dialog that goes while a word waits ends the wait as Cancel.
    if (FLoop) FLoop->exit(0);
}

TSpellAnswer TSpellCheckDialog::Ask(const TSpellQuestion& question) {
    FCaption->setText(question.Caption);
    FWord->setText(question.Word);
    FSuggestions->clear();
    FSuggestions->addItems(question.Suggestions);
    // Done after the list is refilled, because clearing the list can itself overwrite FChangeTo
    // through the signal. For a repeated word the field starts empty; otherwise selecting row 0
    // fills in the first suggestion, and without suggestions the word itself is offered for
    // editing.
    if (question.Repeated)
        FChangeTo->clear();
    else if (!question.Suggestions.isEmpty())
        FSuggestions->setCurrentRow(0);
    else
        FChangeTo->setText(question.Word);
    FIgnoreAll->setEnabled(!question.Repeated);
    FAdd->setEnabled(!question.Repeated);
    FChangeAll->setEnabled(!question.Repeated);
    // Only the caption differs: deleting a repeated word is still answered as Change, with an
    // empty replacement unless the user types one.
    FChange->setText(question.Repeated ? QStringLiteral("Löschen") : QStringLiteral("Ändern"));
    // Drops the previous answer, so that it can't be returned for this question.
    FAnswer = {};
    if (!isVisible()) show();
    raise();
    // The dialog may be destroyed while the loop runs. The loop itself is on the stack and
    // outlives it, but no member may be touched afterwards, hence the fresh answer returned below.
    QPointer<TSpellCheckDialog> alive(this);
    QEventLoop loop;
    FLoop = &loop;
    ++FAskCount;
    loop.exec();
    if (!alive) return {};
    // The loop ends with this call; a later Answer or the destructor must not reach it.
    FLoop = nullptr;
    return FAnswer;
}

void TSpellCheckDialog::Answer(TSpellDialogAction action) {
    FAnswer.Action = action;
    FAnswer.Replacement = FChangeTo->text();
    // exit only asks the loop to stop: Ask goes on once the running handler has returned.
    if (FLoop) FLoop->exit(0);
}

// Escape and closing the window arrive here. The base call also hides the dialog, and the next Ask
// shows it again.
void TSpellCheckDialog::reject() {
    Answer(TSpellDialogAction::Cancel);
    QDialog::reject();
}

QString TSpellCheckDialog::NotFoundWord() const {
    return FWord->text();
}
QString TSpellCheckDialog::CaptionText() const {
    return FCaption->text();
}

QStringList TSpellCheckDialog::Suggestions() const {
    QStringList out;
    for (int i = 0; i < FSuggestions->count(); ++i)
        out << FSuggestions->item(i)->text();
    return out;
}

QPushButton* TSpellCheckDialog::Button(TSpellDialogAction action) const {
    switch (action) {
    case TSpellDialogAction::Ignore:
        return FIgnore;
    case TSpellDialogAction::IgnoreAll:
        return FIgnoreAll;
    case TSpellDialogAction::Add:
        return FAdd;
    case TSpellDialogAction::Change:
        return FChange;
    case TSpellDialogAction::ChangeAll:
        return FChangeAll;
    case TSpellDialogAction::Cancel:
        return FCancel;
    }
    return nullptr;
}

} // namespace kesto::platform
