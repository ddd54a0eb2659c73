#pragma once
// Answers the spell checker's windows as a user would, without a person:
// a timer looks for a check dialog waiting for a new question, an open
// suggestion menu, or the settings or thesaurus dialog, and hands each to
// the test's action once.
#include "platform/spell/check_dialog.h"
#include "platform/spell/settings_dialog.h"
#include "platform/spell/thesaurus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace kesto::test {

class SpellDriver {
public:
    SpellDriver() {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start();
    }
    std::function<void(platform::TSpellCheckDialog&)> OnDialog;
    std::function<void(QMenu&)> OnMenu;
    std::function<void(platform::TSpellSettingsDialog&)> OnSettings;
    std::function<void(platform::TThesaurusDialog&)> OnThesaurus;
    // What the check dialog asked, in order.
    QStringList Asked;
    int Menus = 0;

    // The entry of a menu (or of its sub-menus) with that text.
    static QAction* FindAction(QMenu& menu, const QString& text) {
        if (text.isEmpty()) return nullptr;
        for (QAction* a : menu.actions()) {
            if (a->text() == text) return a;
            if (a->menu())
                if (QAction* sub = FindAction(*a->menu(), text)) return sub;
        }
        return nullptr;
    }
    static QStringList Entries(QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }

private:
    void Poll() {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            menu && menu != FLastMenu) {
            FLastMenu = menu;
            ++Menus;
            if (OnMenu)
                OnMenu(*menu);
            else
                menu->close();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = dynamic_cast<platform::TSpellCheckDialog*>(w);
                d && d->Waiting() && d->isVisible() &&
                (d != FLastDialog || d->AskCount() != FLastAsk)) {
                FLastDialog = d;
                FLastAsk = d->AskCount();
                Asked << d->NotFoundWord();
                if (OnDialog)
                    OnDialog(*d);
                else
                    d->Button(platform::TSpellDialogAction::Cancel)->click();
                return;
            }
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* s = dynamic_cast<platform::TSpellSettingsDialog*>(modal); s && s != FLastModal) {
            FLastModal = s;
            if (OnSettings)
                OnSettings(*s);
            else
                s->reject();
        } else if (auto* t = dynamic_cast<platform::TThesaurusDialog*>(modal);
                   t && t != FLastModal) {
            FLastModal = t;
            if (OnThesaurus)
                OnThesaurus(*t);
            else
                t->reject();
        }
    }

    QTimer FTimer;
    QPointer<QMenu> FLastMenu;
    QPointer<QWidget> FLastModal;
    QPointer<QWidget> FLastDialog;
    int FLastAsk = 0;
};

} // namespace kesto::test
