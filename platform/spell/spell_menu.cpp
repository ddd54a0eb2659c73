// The suggestion menu of a misspelt word: the dictionary's suggestions,
// then the entries the caller allows.
#include "platform/spell/spell_engine.h"

#include <QMenu>

namespace kesto::platform {

namespace {
const QString kNoSuggestions = QStringLiteral("(keine Vorschläge)");
const QString kIgnore = QStringLiteral("Ignorieren");
const QString kIgnoreAll = QStringLiteral("Alle ignorieren");
const QString kAdd = QStringLiteral("Hinzufügen");
const QString kAutoCorrect = QStringLiteral("AutoKorrektur");
const QString kDialog = QStringLiteral("Rechtschreibprüfung...");
} // namespace

TSpellPopupOption TAddictSpell::ShowPopupMenu(TControlParser2& parser, TSpellPopupOptions options,
                                              int x, int y, const QString& word) {
    const QStringList suggestions = Suggest(word);
    // No parent: the control may go while the menu is open, and a child
    // menu would go with it in the middle of its own loop.
    QMenu menu;
    menu.setObjectName(QStringLiteral("spellSuggestions"));
    TSpellPopupOption chosen = spCancel;
    QString replacement;
    auto entry = [&](QMenu* m, const QString& text, TSpellPopupOption option,
                     const QString& to = QString()) {
        QAction* a = m->addAction(text);
        QObject::connect(a, &QAction::triggered, &menu, [&, option, to] {
            chosen = option;
            replacement = to;
            menu.close();
        });
        return a;
    };
    if (suggestions.isEmpty()) menu.addAction(kNoSuggestions)->setEnabled(false);
    for (const QString& s : suggestions)
        entry(&menu, s, spReplace, s);
    menu.addSeparator();
    if (options.contains(spIgnore)) entry(&menu, kIgnore, spIgnore);
    if (options.contains(spIgnoreAll)) entry(&menu, kIgnoreAll, spIgnoreAll);
    if (options.contains(spAdd)) entry(&menu, kAdd, spAdd);
    if (options.contains(spAutoCorrect)) {
        QMenu* sub = menu.addMenu(kAutoCorrect);
        sub->setEnabled(!suggestions.isEmpty());
        for (const QString& s : suggestions)
            entry(sub, s, spAutoCorrect, s);
    }
    if (options.contains(spDialog)) {
        menu.addSeparator();
        entry(&menu, kDialog, spDialog);
    }
    QPointer<QWidget> control(parser.GetControl());
    menu.exec(QPoint(x, y));
    // The control may have gone while the menu was open.
    if (!control) return spCancel;
    switch (chosen) {
    case spReplace:
        parser.ReplaceWord(replacement, 0);
        break;
    case spAutoCorrect:
        AddAutoCorrection(word, replacement);
        parser.ReplaceWord(replacement, 0);
        break;
    case spIgnoreAll:
        IgnoreAll(word);
        break;
    case spAdd:
        AddToUserDictionary(word);
        break;
    default:
        break;
    }
    return chosen;
}

} // namespace kesto::platform
