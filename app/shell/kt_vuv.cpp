#include "app/shell/kt_vuv.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/line_generation.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_style.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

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

namespace {

// What a layout of the whole document rests on beyond its paragraphs (the
// page set-up, format options, hidden kinds, layout mode, zoom), the
// stamps the engine moves with every change of any paragraph's text, of
// the tree, of attributes, and with every line the formatter rebuilds, and
// how many paragraphs are marked to be measured or laid out again. The
// formatter leaves some marks it has no use for (table rows hold no text
// of their own); without a layout in between, marks are only added, so an
// equal count means no paragraph was marked since.
struct LayoutState {
    const TWPCustomRtfEdit* Editor = nullptr;
    const void* Data = nullptr;
    const void* Block = nullptr;
    uint64_t Tree = 0, Text = 0, Attrs = 0, Lines = 0, Marked = 0;
    uint64_t Options = 0, OptionsEx = 0, OptionsEx2 = 0, Hidden = 0, EditBox = 0;
    int32_t Page[9] = {};
    int32_t HeaderFooter = 0, LayoutMode = 0, Zooming = 0;
    bool operator==(const LayoutState&) const = default;
};

LayoutState CurrentLayoutState(TWPCustomRtfEdit* editor) {
    LayoutState s;
    TWPRTFDataCollectionBase* doc = editor->GetRTData();
    s.Editor = editor;
    s.Data = doc;
    s.Block = editor->DisplayedText();
    s.Tree = TParagraph::TreeGeneration();
    s.Text = TParagraph::TextGeneration();
    s.Attrs = WPAttrGeneration();
    s.Lines = LineGeneration();
    if (doc) {
        s.Options = doc->FormatOptions().bits();
        s.OptionsEx = doc->FormatOptionsEx().bits();
        s.OptionsEx2 = doc->FormatOptionsEx2().bits();
        s.Hidden = doc->HiddenAtttrFlags().bits();
        if (const TTextHeader* h = doc->Header()) {
            const int32_t page[9] = {h->PageWidth(),   h->PageHeight(),   h->LeftMargin(),
                                     h->RightMargin(), h->TopMargin(),    h->BottomMargin(),
                                     h->MarginHeader(), h->MarginFooter(), h->DefaultTabstop()};
            std::copy(std::begin(page), std::end(page), s.Page);
        }
        if (const TWPPrintParameter* print = doc->PrintParameter())
            s.HeaderFooter = int32_t(print->PrintHeaderFooter());
        for (TParagraph* p = doc->FirstPar(); p; p = p->globalnext())
            if (p->prop.contains(paprMustInit) || p->prop.contains(paprMustReformat)) ++s.Marked;
    }
    if (TWPRTFEnginePaint* memo = editor->Memo()) {
        s.EditBox = memo->FEditBoxModes.bits();
        s.LayoutMode = int32_t(memo->LayoutMode());
        s.Zooming = memo->Zooming();
    }
    return s;
}

// The state right after the last LoadDocument laid its document out.
thread_local std::optional<LayoutState> tLoadLayout;

} // namespace

bool TakeCurrentLoadLayout(TWPCustomRtfEdit* editor) {
    std::optional<LayoutState> kept;
    kept.swap(tLoadLayout);
    // A reformat asked for since would lay the document out anew.
    TWPRTFDataCollectionBase* doc = editor ? editor->GetRTData() : nullptr;
    return doc && kept && !doc->RTFEngineParams.NeedReformat && *kept == CurrentLayoutState(editor);
}

bool LoadDocument(TWPCustomRtfEdit* editor, const QString& fileName) {
    tLoadLayout.reset();
    if (!editor || fileName.isEmpty() || !QFileInfo::exists(fileName)) return false;
    editor->Clear();
    editor->LoadFromFile(fileName, true);
    if (auto* rich = dynamic_cast<TWPCustomRichText*>(editor)) rich->SetWorkOnText(wpIsBody);
    editor->SetModified(false);
    editor->SetCPPosition(0);
    // The reformat of the whole document arranges the pages and repaints;
    // the refresh that follows only needs the scroll bars set. Its own
    // layout pass would lay out the document just laid out once more.
    editor->ReformatAll(true, true);
    editor->UpdateVertScrollBar();
    editor->UpdateHorzScrollBar();
    tLoadLayout = CurrentLayoutState(editor);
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
