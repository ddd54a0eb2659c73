/*
 * Implements one dialog class that serves as the find dialog or, with extra controls, as the
 * replace dialog. The two accessors at the end create and hand out one shared instance of each. An
 * editor binds itself to a dialog, the buttons turn the boxes into option sets, and the bound
 * editor does the actual searching and replacing. The dialog keeps only the last result.
 */
#include "engine/editor/find_replace_dialogs.h"

#include "engine/editor/rtf_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace verbora {

namespace {
// A QPointer becomes null when its dialog is destroyed, so the holder never hands out a dangling
// pointer and the next creating call makes a new one.
QPointer<TWPFindDialog>& FindHolder() {
    static QPointer<TWPFindDialog> dialog;
    return dialog;
}
QPointer<TWPFindDialog>& ReplaceHolder() {
    static QPointer<TWPFindDialog> dialog;
    return dialog;
}
} // namespace

TWPFindDialog::TWPFindDialog(bool WithReplace, QWidget* parent)
    : QDialog(parent), FWithReplace(WithReplace) {
    setWindowTitle(WithReplace ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    setModal(false);
    auto* grid = new QGridLayout;
    FFind = new QLineEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("Suchen nach:"), this), 0, 0);
    grid->addWidget(FFind, 0, 1);
    // In the find dialog FReplace and both replace buttons stay null, so users of these pointers
    // must check them.
    if (WithReplace) {
        FReplace = new QLineEdit(this);
        grid->addWidget(new QLabel(QStringLiteral("Ersetzen durch:"), this), 1, 0);
        grid->addWidget(FReplace, 1, 1);
    }
    FMatchCase = new QCheckBox(QStringLiteral("Groß-/Kleinschreibung beachten"), this);
    FWholeWord = new QCheckBox(QStringLiteral("Nur ganzes Wort suchen"), this);
    FDown = new QRadioButton(QStringLiteral("Abwärts"), this);
    FUp = new QRadioButton(QStringLiteral("Aufwärts"), this);
    // Both kinds of dialog start downwards. The two radio buttons share this dialog as parent,
    // which makes them exclusive: checking one clears the other.
    FDown->setChecked(true);
    auto* options = new QVBoxLayout;
    options->addWidget(FMatchCase);
    options->addWidget(FWholeWord);
    auto* direction = new QHBoxLayout;
    direction->addWidget(FUp);
    direction->addWidget(FDown);
    options->addLayout(direction);
    auto* buttons = new QVBoxLayout;
    FFindButton = new QPushButton(QStringLiteral("Weitersuchen"), this);
    // Enter in a text field then starts the search.
    FFindButton->setDefault(true);
    buttons->addWidget(FFindButton);
    connect(FFindButton, &QPushButton::clicked, this, [this] { DoFind(); });
    if (WithReplace) {
        FReplaceButton = new QPushButton(QStringLiteral("Ersetzen"), this);
        FReplaceAllButton = new QPushButton(QStringLiteral("Alle ersetzen"), this);
        buttons->addWidget(FReplaceButton);
        buttons->addWidget(FReplaceAllButton);
        connect(FReplaceButton, &QPushButton::clicked, this, [this] { DoReplace(false); });
        connect(FReplaceAllButton, &QPushButton::clicked, this, [this] { DoReplace(true); });
    }
    auto* close = new QPushButton(QStringLiteral("Abbrechen"), this);
    // reject() hides the dialog without deleting it, so the entered text and options are still
    // there when it is shown again.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    // Passing this installs the layout on the dialog; the layouts built above without a parent get
    // their owner by being added to it.
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(buttons);
}

TWPFindDialog::~TWPFindDialog() = default;

TWPFindTextMethodOptions TWPFindDialog::FindOptions() const {
    TWPFindTextMethodOptions options;
    if (FMatchCase->isChecked()) options.insert(wpedFindMatchCase);
    if (FWholeWord->isChecked()) options.insert(wpedFindWholeWord);
    // Only the downward button is read, and anything else means backwards. wpedFindFromStart and
    // wpedFindNext are not set here.
    if (!FDown->isChecked()) options.insert(wpedFindBackwards);
    return options;
}

// The direction buttons play no part, as the replace options have no member for searching
// backwards.
TWPReplaceTextMethodOptions TWPFindDialog::ReplaceOptions(bool All) const {
    TWPReplaceTextMethodOptions options;
    if (FMatchCase->isChecked()) options.insert(wpedMatchCase);
    if (FWholeWord->isChecked()) options.insert(wpedWholeWord);
    if (All) options.insert(wpedReplaceAll);
    return options;
}

// Both members refer to the same editor. The QPointer notices when the widget is destroyed, and
// Editor() tests it before giving out the raw pointer. Binding another editor replaces the former
// one.
void TWPFindDialog::Bind(TWPCustomRtfEdit* Editor) {
    FEditor = Editor;
    FEditorWidget = Editor;
}

void TWPFindDialog::DoFind() {
    TWPCustomRtfEdit* editor = Editor();
    // Without a bound editor the answer becomes false, so no earlier success lingers.
    FLastFound =
        editor && editor->FindTextMethod(FFind->text(), FindOptions(), QLatin1Char('*'), this);
}

void TWPFindDialog::DoReplace(bool All) {
    TWPCustomRtfEdit* editor = Editor();
    // Here an early return leaves FLastReplaced at its former count, unlike DoFind. The FReplace
    // check covers a call on the find dialog.
    if (!editor || !FReplace) return;
    // Memo() belongs to the editor, so this has to stay below the null check. With the suppress
    // option set, the editor gets no owner widget.
    QWidget* owner =
        editor->Memo()->EditOptionsEx2().contains(wpSuppressReplaceWordsMessage) ? nullptr : this;
    FLastReplaced = editor->ReplaceTextMethod(FFind->text(), FReplace->text(), ReplaceOptions(All),
                                              QLatin1Char('*'), QString(), owner);
}

// With Create false this only looks: it returns the existing dialog or nullptr, so a caller can
// check for one without building it.
TWPFindDialog* WPFindDialog(bool Create) {
    QPointer<TWPFindDialog>& d = FindHolder();
    // Owned by the application: it lives until the program ends.
    if (!d && Create) d = new TWPFindDialog(false);
    return d;
}

// Kept apart from the find dialog, so each has its own search text, options and bound editor.
TWPFindDialog* WPReplaceDialog(bool Create) {
    QPointer<TWPFindDialog>& d = ReplaceHolder();
    if (!d && Create) d = new TWPFindDialog(true);
    return d;
}

} // namespace verbora
