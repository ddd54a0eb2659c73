/*
 * Passes calls on to one shared table of callbacks that is filled at run time. The table is
 * created on first use, and each wrapper looks its entry up anew, so callers need no null check
 * and a later registration takes effect at once.
 */
#include "app/shell/school_interface.h"

namespace kesto {

TKtTextModuleInterface& KtTextModules() {
    static TKtTextModuleInterface modules;
    return modules;
}

QString KtGetTB() {
    return KtTextModules().GetTB ? KtTextModules().GetTB() : QString();
}

QString KtGetTBFromCode(const QString& code) {
    return KtTextModules().GetTBFromCode ? KtTextModules().GetTBFromCode(code) : QString();
}

QString KtGetTBTextFromTable(bool multi) {
    return KtTextModules().GetTBTextFromTable ? KtTextModules().GetTBTextFromTable(multi)
                                              : QString();
}

QString KtShowTBTable(QWidget* owner) {
    return KtTextModules().ShowTBTable ? KtTextModules().ShowTBTable(owner) : QString();
}

// Without an entry the answer is false and the three reference arguments keep their values.
bool KtDLGTBNewFromText(QWidget* owner, const QString& text, QString& code, QString& collection,
                        QString& group) {
    return KtTextModules().DLGTBNewFromText &&
           KtTextModules().DLGTBNewFromText(owner, text, code, collection, group);
}

QWidget* KtTBSelect() {
    return KtTextModules().TBSelect ? KtTextModules().TBSelect() : nullptr;
}

} // namespace kesto
