/*
 * Looks up synonyms in a MyThes thesaurus and puts the chosen one into a text. LookupParser reads
 * the word at the parser's position, asks Lookup for its meanings, runs the dialog and writes the
 * result back through the parser. In the dialog each choice drives the next: the current meaning
 * fills the synonyms, and the current synonym fills the replacement field, which the user may
 * still edit. Without thesaurus files Lookup returns nothing and LookupParser shows a message.
 */
#include "platform/spell/thesaurus.h"

#include "platform/spell/spell_rules.h"
#include "platform/widgets/message_box.h"

#include <mythes.hxx>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace kesto::platform {

namespace {
const QString kSystemThesauri = QStringLiteral("/usr/share/mythes");
const QString kGermanThesaurus = QStringLiteral("th_de_DE_v2");
const QString kMissing = QStringLiteral("Der Thesaurus „%1“ wurde nicht gefunden.");
const QString kNoWord = QStringLiteral("Für „%1“ enthält der Thesaurus keine Einträge.");

// Marks count so that a letter followed by a combining accent stays in one word, and the hyphen so
// that "Nord-Süd" is read whole.
bool IsWordChar(char16_t c) {
    const QChar q(c);
    return q.isLetterOrNumber() || q.isMark() || c == u'-';
}
} // namespace

// Drops remarks in brackets, nested ones too: "Wagen (ugs.)" gives "Wagen". A stray closing
// bracket leaves the depth at 0, since a negative depth would swallow the rest; after an unclosed
// opening one everything is dropped. simplified() then closes the double blank that a remark in
// the middle leaves.
QString ThesaurusReplacementText(const QString& synonym) {
    QString out;
    int depth = 0;
    for (QChar c : synonym) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            depth = std::max(0, depth - 1);
        else if (depth == 0)
            out.append(c);
    }
    return out.simplified();
}

TThesaurusDialog::TThesaurusDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Thesaurus"));
    auto* grid = new QGridLayout(this);
    FWord = new QLineEdit(this);
    FWord->setReadOnly(true);
    FMeanings = new QListWidget(this);
    FSynonyms = new QListWidget(this);
    FReplaceWith = new QLineEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("Nachschlagen:"), this), 0, 0);
    grid->addWidget(FWord, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Ersetzen durch:"), this), 0, 1);
    grid->addWidget(FReplaceWith, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bedeutungen:"), this), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Synonyme:"), this), 2, 1);
    grid->addWidget(FMeanings, 3, 0);
    grid->addWidget(FSynonyms, 3, 1);
    auto* buttons = new QDialogButtonBox(this);
    FReplace = buttons->addButton(QStringLiteral("Ersetzen"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 4, 0, 1, 2);
    connect(FMeanings, &QListWidget::currentRowChanged, this, [this](int r) { ShowMeaning(r); });
    // A newly current synonym overwrites whatever the user has typed in the field.
    connect(FSynonyms, &QListWidget::currentTextChanged, this,
            [this](const QString& s) { FReplaceWith->setText(ThesaurusReplacementText(s)); });
}

void TThesaurusDialog::SetEntries(const QString& word,
                                  const std::vector<ThesaurusMeaning>& meanings) {
    // Must be stored before the list gets a current row: setCurrentRow(0) below calls ShowMeaning,
    // which reads FEntries. Row and index match because the definitions are added in the same
    // order.
    FEntries = meanings;
    FWord->setText(word);
    FMeanings->clear();
    for (const ThesaurusMeaning& m : meanings)
        FMeanings->addItem(m.Definition);
    if (!meanings.empty()) FMeanings->setCurrentRow(0);
}

void TThesaurusDialog::ShowMeaning(int row) {
    FSynonyms->clear();
    // The list reports row -1 when no item is current.
    if (row < 0 || size_t(row) >= FEntries.size()) return;
    FSynonyms->addItems(FEntries[size_t(row)].Synonyms);
    // Making the first synonym current also fills the replacement field through the signal.
    if (FSynonyms->count() > 0) FSynonyms->setCurrentRow(0);
}

QString TThesaurusDialog::Replacement() const {
    return FReplaceWith->text().trimmed();
}

TAddictThesaurus::TAddictThesaurus(QObject* parent)
    : TAddictThesaurus({kSystemThesauri}, kGermanThesaurus, parent) {}

TAddictThesaurus::TAddictThesaurus(const QStringList& folders, const QString& name, QObject* parent)
    : QObject(parent) {
    // The first folder that holds both the index and the data file wins. When none does, FThes
    // stays null, which the look-ups test for.
    for (const QString& folder : folders) {
        const QString base = QDir::cleanPath(folder + u'/' + name);
        if (QFileInfo(base + ".idx").isFile() && QFileInfo(base + ".dat").isFile()) {
            FThes = std::make_unique<MyThes>(QFile::encodeName(base + ".idx").constData(),
                                             QFile::encodeName(base + ".dat").constData());
            const char* enc = FThes->get_th_encoding();
            FEncoding = enc ? QString::fromLatin1(enc) : QStringLiteral("UTF-8");
            break;
        }
    }
}

TAddictThesaurus::~TAddictThesaurus() {
    // The dialog is made without a parent, so no other object deletes it along with this one.
    if (FDialog) delete FDialog.data();
}

// Meanings keep the order of the thesaurus. The result is empty for a blank or overlong word, an
// encoding Qt does not know, or a word the encoding cannot express.
std::vector<ThesaurusMeaning> TAddictThesaurus::Lookup(const QString& word) {
    std::vector<ThesaurusMeaning> out;
    const QString key = word.trimmed().toLower();
    if (!FThes || key.isEmpty() || key.size() > kMaxSpellWordLength) return out;
    QStringEncoder encode(FEncoding.toLatin1().constData());
    QStringDecoder decode(FEncoding.toLatin1().constData());
    if (!encode.isValid() || !decode.isValid()) return out;
    // The conversion runs when the QByteArray is made; with auto here, hasError() would be asked
    // before anything was encoded.
    const QByteArray bytes = encode(key);
    if (encode.hasError()) return out;
    mentry* entries = nullptr;
    const int n = FThes->Lookup(bytes.constData(), int(bytes.size()), &entries);
    for (int i = 0; i < n && entries; ++i) {
        ThesaurusMeaning m;
        m.Definition = decode(QByteArrayView(entries[i].defn ? entries[i].defn : ""));
        for (int k = 0; k < entries[i].count; ++k) {
            const QString s = decode(QByteArrayView(entries[i].psyns[k]));
            // Repeated synonyms are dropped, the first one keeping its place.
            if (!s.isEmpty() && !m.Synonyms.contains(s)) m.Synonyms << s;
        }
        out.push_back(std::move(m));
    }
    // MyThes allocated the entries and frees them here, with the same count it returned. By now
    // their strings have been decoded into QStrings.
    if (entries) FThes->CleanUpAfterLookup(&entries, n);
    return out;
}

void TAddictThesaurus::LookupParser(TControlParser2& parser) {
    if (!FThes) {
        ShowErrorMessage(kMissing.arg(kGermanThesaurus));
        return;
    }
    // The word around the position: back to its start, then read it.
    while (parser.MovePrevious())
        if (!IsWordChar(parser.GetChar())) {
            // The loop has gone one character too far, onto the one before the word. From the "u"
            // in "das Haus" it runs back to the blank and this returns to the "H". At the start of
            // the text MovePrevious() fails and no step forward is needed.
            parser.MoveNext();
            break;
        }
    QString word;
    while (IsWordChar(parser.GetChar())) {
        word.append(QChar(parser.GetChar()));
        if (!parser.MoveNext()) break;
    }
    // With no word at the position nothing happens, not even a message.
    if (word.isEmpty()) return;
    const std::vector<ThesaurusMeaning> meanings = Lookup(word);
    if (meanings.empty()) {
        ShowPlainMessage(kNoWord.arg(word));
        return;
    }
    // exec() runs its own event loop, in which the control may be destroyed; the pointer then
    // turns null and the parser is left alone.
    QPointer<QWidget> control(parser.GetControl());
    parser.SelectWord(int(word.size()));
    FDialog = new TThesaurusDialog(nullptr);
    FDialog->SetEntries(word, meanings);
    const int result = FDialog->exec();
    // Read before the dialog is released; the dialog itself may also be gone by now.
    const QString replacement = FDialog ? FDialog->Replacement() : QString();
    if (FDialog) FDialog->deleteLater();
    if (!control || result != QDialog::Accepted || replacement.isEmpty() || replacement == word)
        return;
    parser.ReplaceWord(replacement, 0);
}

} // namespace kesto::platform
