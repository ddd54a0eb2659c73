#pragma once
// A titled group of radio buttons made from a list of item texts, as the
// engine's dialog forms use it; the localisation replaces its items.
#include <QGroupBox>
#include <QStringList>

class QRadioButton;
class QVBoxLayout;

namespace verbora {

class TWPRadioGroup : public QGroupBox {
public:
    explicit TWPRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const;
    // Rebuilds the buttons; the chosen index stays when it still exists.
    void SetItems(const QStringList& items);
    // Replaces the text of one item; ignored outside the list.
    void SetItem(int index, const QString& text);
    // -1 when none is chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);

private:
    QVBoxLayout* FLayout;
    QList<QRadioButton*> FButtons;
};

} // namespace verbora
