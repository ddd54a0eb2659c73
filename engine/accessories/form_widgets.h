#pragma once
// Named controls of the engine's dialog forms. The object name is the one
// under which the localisation store finds a control's texts, so every
// control is made with it.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace verbora {

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text,
                         QWidget* buddy = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (buddy) l->setBuddy(buddy);
    return l;
}

inline QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text,
                            const QString& hint = QString()) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) c->setToolTip(hint);
    return c;
}

// Buttons of a form never take Enter from its default button.
inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace verbora
