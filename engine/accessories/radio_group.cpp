/*
 * Keeps one QRadioButton per item text in a vertical layout and works out the chosen index from
 * the buttons' own checked state, so no separate index can go stale.
 */
#include "engine/accessories/radio_group.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace verbora {

TWPRadioGroup::TWPRadioGroup(QWidget* parent) : QGroupBox(parent), FLayout(new QVBoxLayout(this)) {}

QStringList TWPRadioGroup::Items() const {
    QStringList items;
    for (const QRadioButton* b : FButtons)
        items << b->text();
    return items;
}

void TWPRadioGroup::SetItems(const QStringList& items) {
    // Read before the old buttons are deleted; a list that became too short ends with none chosen.
    const int index = ItemIndex();
    qDeleteAll(FButtons);
    FButtons.clear();
    for (const QString& text : items) {
        auto* b = new QRadioButton(text, this);
        FLayout->addWidget(b);
        FButtons << b;
    }
    SetItemIndex(index);
}

void TWPRadioGroup::SetItem(int index, const QString& text) {
    if (index < 0 || index >= FButtons.size()) return;
    FButtons[index]->setText(text);
}

int TWPRadioGroup::ItemIndex() const {
    for (int i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]->isChecked()) return i;
    return -1;
}

void TWPRadioGroup::SetItemIndex(int index) {
    if (index < 0 || index >= FButtons.size()) {
        for (QRadioButton* b : FButtons) {
            // Qt does not let the checked button of an exclusive group be unchecked, so
            // exclusivity is lifted for the moment.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
        return;
    }
    FButtons[index]->setChecked(true);
}

} // namespace verbora
