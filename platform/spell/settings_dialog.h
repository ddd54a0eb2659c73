#pragma once
// The settings of the spell checker: live spelling and correction, the
// options, and the user's word list.
#include "platform/spell/spell_types.h"

#include <QDialog>
#include <QStringList>

#include <map>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace kesto::platform {

class TSpellSettingsDialog : public QDialog {
public:
    explicit TSpellSettingsDialog(QWidget* parent = nullptr);

    void SetOptions(TSpellOptions options);
    TSpellOptions Options() const;
    void SetUserWords(const QStringList& words);
    QStringList UserWords() const;

    // For driving it without a person.
    QCheckBox* OptionBox(TSpellOption option) const;
    QListWidget* WordList() const { return FWords; }
    QPushButton* RemoveButton() const { return FRemove; }
    QPushButton* OkButton() const { return FOk; }

private:
    std::map<TSpellOption, QCheckBox*> FBoxes;
    QListWidget* FWords = nullptr;
    QPushButton* FRemove = nullptr;
    QPushButton* FOk = nullptr;
};

} // namespace kesto::platform
