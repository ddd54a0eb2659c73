#pragma once
// What the main window and the editor glue call of the school subsystem
// (text modules, the text-module selection window), which lives above this
// library: the school subsystem fills these entries at start-up. Unfilled,
// they answer as a text-module store without database: empty texts, no
// dialog, no selection window.
#include <QString>

#include <functional>

class QWidget;

namespace kesto {

struct TKtTextModuleInterface {
    // The number dialog; the joined, expanded text of the codes entered.
    std::function<QString()> GetTB;
    std::function<QString(const QString& code)> GetTBFromCode;
    // The module table for choosing; with multi several texts.
    std::function<QString(bool multi)> GetTBTextFromTable;
    // The collection table window.
    std::function<QString(QWidget* owner)> ShowTBTable;
    // The dialog for a new module made from a text; true on OK.
    std::function<bool(QWidget* owner, const QString& text, QString& code, QString& collection,
                       QString& group)>
        DLGTBNewFromText;
    // The one text-module selection window (TfrmTBSelect), null when never
    // made or gone.
    std::function<QWidget*()> TBSelect;
};
TKtTextModuleInterface& KtTextModules();

QString KtGetTB();
QString KtGetTBFromCode(const QString& code);
QString KtGetTBTextFromTable(bool multi);
QString KtShowTBTable(QWidget* owner);
bool KtDLGTBNewFromText(QWidget* owner, const QString& text, QString& code, QString& collection,
                        QString& group);
QWidget* KtTBSelect();

} // namespace kesto
