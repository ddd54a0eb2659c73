#pragma once
// The thesaurus over MyThes and the German thesaurus of the system, with a
// small dialog of meanings and synonyms.
#include "platform/spell/control_parser.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class MyThes;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kesto::platform {

struct ThesaurusMeaning {
    QString Definition;
    QStringList Synonyms;
};

// The word a synonym stands for in the text: the data's remarks in
// brackets ("Gebäude (Oberbegriff)", "Bude (ugs.)") left out.
QString ThesaurusReplacementText(const QString& synonym);

class TThesaurusDialog : public QDialog {
public:
    explicit TThesaurusDialog(QWidget* parent = nullptr);
    void SetEntries(const QString& word, const std::vector<ThesaurusMeaning>& meanings);
    QString Replacement() const;

    // For driving it without a person.
    QListWidget* Meanings() const { return FMeanings; }
    QListWidget* Synonyms() const { return FSynonyms; }
    QLineEdit* ReplaceWith() const { return FReplaceWith; }
    QPushButton* ReplaceButton() const { return FReplace; }

private:
    void ShowMeaning(int row);

    std::vector<ThesaurusMeaning> FEntries;
    QLineEdit* FWord = nullptr;
    QListWidget* FMeanings = nullptr;
    QListWidget* FSynonyms = nullptr;
    QLineEdit* FReplaceWith = nullptr;
    QPushButton* FReplace = nullptr;
};

class TAddictThesaurus : public QObject {
public:
    // The system's German thesaurus.
    explicit TAddictThesaurus(QObject* parent = nullptr);
    // A thesaurus from the first folder that holds "<name>.idx" and ".dat".
    TAddictThesaurus(const QStringList& folders, const QString& name, QObject* parent = nullptr);
    ~TAddictThesaurus() override;

    bool HasThesaurus() const { return FThes != nullptr; }
    std::vector<ThesaurusMeaning> Lookup(const QString& word);
    // The word at the parser's position (or the selection) looked up in
    // the dialog; the chosen synonym replaces it. Without a thesaurus it
    // says so.
    void LookupParser(TControlParser2& parser);
    // The open dialog, for driving it.
    TThesaurusDialog* Dialog() const { return FDialog; }

private:
    std::unique_ptr<MyThes> FThes;
    QString FEncoding;
    QPointer<TThesaurusDialog> FDialog;
};

} // namespace kesto::platform
