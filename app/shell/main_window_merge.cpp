// The main window's data-field answers (the merge walk over the document's
// merge fields) and its letterhead commands.
#include "app/shell/main_window.h"

#include "app/shell/kt_date.h"
#include "app/shell/kt_text.h"
#include "app/shell/kt_ui.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/school_forms.h"
#include "engine/document/block_contents.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rich_text.h"
#include "engine/merge/merge_text.h"
#include "platform/date_time.h"

#include <QPoint>

#include <exception>

namespace kesto {

using namespace verbora;

namespace {
// A field of this name is a placeholder of the forms: it is never answered.
const QString kUnansweredField = QStringLiteral("Feld");
// Fields of these sources are the school subsystem's; they keep their text.
const QStringList kSchoolSources = {QStringLiteral("schule"), QStringLiteral("zeugnis"),
                                    QStringLiteral("schueler")};
struct DateAnswer {
    const char* name;
    const char* pattern;
};
constexpr DateAnswer kDateAnswers[] = {
    {"Datum", "dd.mm.yyyy"}, {"Jahr", "yyyy"}, {"Monat", "mmmm"}, {"Tag", "dddd"}};
constexpr int kLetterheadOffset = 20;

// The source of a field name: after "@" ("Datum@schule"), else before "."
// ("schueler.Name"); empty without either.
QString FieldSource(const QString& name) {
    if (name.contains(QLatin1Char('@'))) return GetToken(name, QLatin1Char('@'), 2);
    if (name.contains(QLatin1Char('.'))) return GetToken(name, QLatin1Char('.'), 1);
    return {};
}
} // namespace

void KtMergeAnswer(const QString& fieldName, TWPMMInsertTextContents* contents) {
    if (!contents || fieldName == kUnansweredField) return;
    try {
        contents->Options.insert(mmIgnoreNewParAttr);
        contents->Options.insert(mmDeleteUntilFieldEnd);
        QString answer;
        bool dated = false;
        if (!kSchoolSources.contains(FieldSource(fieldName))) {
            for (const DateAnswer& d : kDateAnswers) {
                if (fieldName != QLatin1String(d.name)) continue;
                answer = platform::FormatDateTime(QString::fromLatin1(d.pattern),
                                                  DateToDateTime(KtToday()));
                dated = true;
                break;
            }
        }
        // Every other field gets its present content back as it stands.
        if (!dated) answer = QString::fromLatin1(contents->OldFormattedText());
        contents->SetStringValue(answer);
    } catch (...) {
        // A failing answer empties this field; the walk goes on.
        contents->SetStringValue(QString());
    }
}

void KtMergeFields(TWPCustomRtfEdit* editor) {
    if (!editor) return;
    TWaitCursor hourglass;
    // Put back whatever happens in the walk: a form document that stayed
    // unprotected after a failure could be changed outside its fields.
    struct Restore {
        TWPCustomRtfEdit* editor;
        TProtectProp protection;
        ~Restore() noexcept(false) {
            editor->SetProtectedProp(protection);
            try {
                editor->ReformatAll(true, true);
                editor->Refresh();
            } catch (...) {
                // Not while an error of the walk travels: the next paint
                // reformats all the same.
                if (std::uncaught_exceptions() == 0) throw;
            }
        }
    } restore{editor, editor->ProtectedProp()};
    editor->SetProtectedProp({});
    editor->MergeText(QString(), true);
}

void TfrmText::MergeFields() {
    KtMergeFields(FEditor);
    RefreshView();
}

void SetFirstPageHeaderText(TWPCustomRtfEdit* editor, const QString& nativeText) {
    TWPRTFDataCollectionBase* doc = editor ? editor->GetRTData() : nullptr;
    if (!doc) return;
    TWPRTFDataBlock* header = doc->Get(wpIsHeader, wpraOnFirstPage, QString());
    if (!header) return;
    if (nativeText.isEmpty())
        header->RtfText()->Assign(static_cast<const TWPRTFDataBlock*>(nullptr));
    else
        header->RtfText()->SetAsString(nativeText.toLatin1());
}

void TfrmText::mnuInsertBriefkopfClick() {
    SetFirstPageHeaderText(FEditor, LoadFileAsNativeText(KtLetterheadFileCopy()));
    FEditor->SetModified(true);
}

void TfrmText::mnuBriefkopfEditClick() {
    CloseTBSelect();
    // Without a registered letterhead editor the command ends as Cancel.
    if (!KtForms().Briefkopf) return;
    std::unique_ptr<TKtEditorForm> form = KtForms().Briefkopf(this);
    if (!form) return;
    if (auto* w = dynamic_cast<QWidget*>(form.get()))
        w->move(pos() + QPoint(kLetterheadOffset, kLetterheadOffset));
    form->execute();
}

} // namespace kesto
