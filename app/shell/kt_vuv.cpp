#include "app/shell/kt_vuv.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"

#include <QFileInfo>

#include <exception>

namespace kesto {

using namespace verbora;

namespace {
struct UnitValues {
    TKtViewFlags Flags;
    QString Letterhead, LetterheadCopy;
    bool InsertOwnLetterhead = false;
};
UnitValues& Values() {
    static UnitValues values;
    return values;
}
} // namespace

TKtViewFlags& KtViewFlags() {
    return Values().Flags;
}
QString& KtLetterheadFile() {
    return Values().Letterhead;
}
QString& KtLetterheadFileCopy() {
    return Values().LetterheadCopy;
}
bool& KtInsertOwnLetterhead() {
    return Values().InsertOwnLetterhead;
}

void KtVUVStartup() {
    Values() = UnitValues();
}

void KtVUVShutdown() {
    Values().Letterhead.clear();
    Values().LetterheadCopy.clear();
}

QString ReadRTFVariable(TWPCustomRtfEdit* editor, const QString& name) {
    if (!editor || !editor->RTFVariables()) return {};
    return editor->RTFVariables()->GetString(name);
}

void WriteRTFVariable(TWPCustomRtfEdit* editor, const QString& name, const QString& value) {
    if (!editor || !editor->RTFVariables()) return;
    editor->RTFVariables()->SetString(name, value);
    editor->SetModified(true);
}

QString LoadFileAsNativeText(const QString& fileName) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return {};
    try {
        TWPCustomRtfEdit hidden;
        if (!hidden.LoadFromFile(fileName, true, QStringLiteral("AUTO"))) return {};
        return QString::fromLatin1(hidden.AsANSIString(QStringLiteral("VERBORA")));
    } catch (...) {
        return {};
    }
}

bool LoadDocument(TWPCustomRtfEdit* editor, const QString& fileName) {
    if (!editor || fileName.isEmpty() || !QFileInfo::exists(fileName)) return false;
    editor->Clear();
    editor->LoadFromFile(fileName, true);
    if (auto* rich = dynamic_cast<TWPCustomRichText*>(editor)) rich->SetWorkOnText(wpIsBody);
    editor->SetModified(false);
    editor->SetCPPosition(0);
    editor->ReformatAll(true, true);
    editor->Refresh();
    return !editor->IsEmpty();
}

} // namespace kesto

namespace kesto {

bool RenameParStyle(verbora::TWPCustomRtfEdit* editor, const QString& oldName,
                    const QString& newName) {
    using namespace verbora;
    if (!editor || !editor->GetRTData() || !editor->GetRTData()->RTFProps()) return false;
    TWPRTFStyleCollection* styles = editor->GetRTData()->RTFProps()->ParStyles();
    TWPRTFStyleElement* style = styles ? styles->GetStyle(oldName) : nullptr;
    if (!style) return false;
    style->SetName(newName);
    return true;
}

} // namespace kesto
