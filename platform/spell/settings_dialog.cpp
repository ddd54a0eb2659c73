/*
 * Shows the checker's options as check boxes and the user's words as a list, and hands both back
 * to the caller. The constructor builds the boxes from two caption tables and files each under its
 * option in a map; setting and reading the options both go through that map. Nothing is stored
 * here: the caller fills the dialog, runs it, and reads it back once it was accepted.
 */
#include "platform/spell/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto::platform {

namespace {
// One check box: the option it stands for and its label in UTF-8. A new row in a table below gets
// a box that is set and read like the others.
struct Caption {
    TSpellOption Option;
    const char* Text;
};
const Caption kLive[] = {
    {soLiveSpelling, "Rechtschreibung während der Eingabe prüfen"},
    {soLiveCorrect, "Während der Eingabe automatisch korrigieren"},
};
const Caption kIgnore[] = {
    {soUpcase, "Wörter in Großbuchstaben ignorieren"},
    {soNumbers, "Wörter mit Zahlen ignorieren"},
    {soHTML, "HTML-Code ignorieren"},
    {soInternet, "Internet- und E-Mail-Adressen ignorieren"},
    {soQuoted, "Zitierte Zeilen (mit „>“ am Anfang) ignorieren"},
    {soAbbreviations, "Abkürzungen ignorieren"},
    {soPrimaryOnly, "Nur das Hauptwörterbuch verwenden"},
    {soRepeated, "Doppelte Wörter melden"},
    {soDUalCaps, "Zwei Großbuchstaben am Wortanfang melden"},
};
} // namespace

TSpellSettingsDialog::TSpellSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Rechtschreibprüfung Einstellungen"));
    auto* layout = new QVBoxLayout(this);
    // The captions come in as a reference to the array itself, so one lambda serves tables of
    // different lengths.
    auto group = [&](const QString& title, const auto& captions) {
        auto* box = new QGroupBox(title, this);
        auto* v = new QVBoxLayout(box);
        for (const Caption& c : captions) {
            auto* check = new QCheckBox(QString::fromUtf8(c.Text), box);
            v->addWidget(check);
            FBoxes[c.Option] = check;
        }
        layout->addWidget(box);
    };
    group(QStringLiteral("Während der Eingabe"), kLive);
    group(QStringLiteral("Optionen"), kIgnore);

    auto* words = new QGroupBox(QStringLiteral("Eigene Wörter"), this);
    auto* h = new QHBoxLayout(words);
    FWords = new QListWidget(words);
    FWords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FWords->setMinimumHeight(90);
    FRemove = new QPushButton(QStringLiteral("Entfernen"), words);
    // selectedItems() gives a list of its own, so deleting the items, which takes them out of the
    // widget, does not disturb the loop.
    connect(FRemove, &QPushButton::clicked, this, [this] { qDeleteAll(FWords->selectedItems()); });
    h->addWidget(FWords, 1);
    h->addWidget(FRemove, 0, Qt::AlignTop);
    layout->addWidget(words);

    auto* buttons = new QDialogButtonBox(this);
    FOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Sets the boxes both ways: an option absent from the set is unchecked, whatever its box showed
// before.
void TSpellSettingsDialog::SetOptions(TSpellOptions options) {
    for (auto& [option, box] : FBoxes)
        box->setChecked(options.contains(option));
}

// Built from the boxes alone: an option without a box does not come back, even if SetOptions was
// given it.
TSpellOptions TSpellSettingsDialog::Options() const {
    TSpellOptions o;
    for (const auto& [option, box] : FBoxes)
        if (box->isChecked()) o.insert(option);
    return o;
}

void TSpellSettingsDialog::SetUserWords(const QStringList& words) {
    FWords->clear();
    FWords->addItems(words);
}

QStringList TSpellSettingsDialog::UserWords() const {
    QStringList out;
    for (int i = 0; i < FWords->count(); ++i)
        out << FWords->item(i)->text();
    return out;
}

// Null for an option that has no box.
QCheckBox* TSpellSettingsDialog::OptionBox(TSpellOption option) const {
    const auto it = FBoxes.find(option);
    return it == FBoxes.end() ? nullptr : it->second;
}

} // namespace kesto::platform
