#pragma once
// The check dialog: the word not found, the suggestions, and the buttons
// ignore, ignore all, add, change, change all and cancel. It stays open for
// a whole check; each word waits in a local event loop for a button.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kesto::platform {

enum class TSpellDialogAction { Ignore, IgnoreAll, Add, Change, ChangeAll, Cancel };

struct TSpellQuestion {
    // "Nicht im Wörterbuch:", "Doppeltes Wort:" or "Großbuchstaben am Wortanfang:".
    QString Caption;
    QString Word;
    QStringList Suggestions;
    // A repeated word offers deleting it: "Ändern" with an empty text.
    bool Repeated = false;
};

struct TSpellAnswer {
    TSpellDialogAction Action = TSpellDialogAction::Cancel;
    QString Replacement; // for Change and ChangeAll
};

class TSpellCheckDialog : public QDialog {
public:
    explicit TSpellCheckDialog(QWidget* parent = nullptr);
    ~TSpellCheckDialog() override;

    // Shows the question and waits for a button; closing the dialog (or
    // the dialog going away) is Cancel.
    TSpellAnswer Ask(const TSpellQuestion& question);
    bool Waiting() const { return FLoop != nullptr; }
    // How many questions it has asked; a new one waits when it grows.
    int AskCount() const { return FAskCount; }

    // For a look and for driving it without a person.
    QString NotFoundWord() const;
    QString CaptionText() const;
    QStringList Suggestions() const;
    QLineEdit* ChangeTo() const { return FChangeTo; }
    QPushButton* Button(TSpellDialogAction action) const;

protected:
    void reject() override;

private:
    void Answer(TSpellDialogAction action);

    QLabel* FCaption = nullptr;
    QLineEdit* FWord = nullptr;
    QLineEdit* FChangeTo = nullptr;
    QListWidget* FSuggestions = nullptr;
    QPushButton *FIgnore = nullptr, *FIgnoreAll = nullptr, *FAdd = nullptr, *FChange = nullptr,
                *FChangeAll = nullptr, *FCancel = nullptr;
    QEventLoop* FLoop = nullptr;
    TSpellAnswer FAnswer;
    int FAskCount = 0;
};

} // namespace kesto::platform
