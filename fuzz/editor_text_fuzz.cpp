// The editor's small text parsers on arbitrary input: no crash, no hang,
// bounded memory. The input is UTF-16 (pairs of bytes, little endian, lone
// surrogates and all); the first byte chooses the parser:
//   0: the emoji sequences of InputSymbol(unicodes, "Segoe UI Emoji"),
//      typed into an empty document, every symbol object checked.
//   1: the page-range lists of Print: every entry parsed is checked, and
//      short lists are printed to a recording device, after which no job
//      may be left open.
//   2: the dictation texts of EM_REPLACESEL: the text rules alone at every
//      kind of place, then the insert into a short document, after which
//      the text, the selection messages and the cursor must agree.
// Inputs for parsers a first byte names that are not here yet go to the
// emoji input as well.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/editor/edit_control_messages.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/paragraph.h"
#include "platform/print/recording_print_device.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Each unit may become an object: keep a run short.
constexpr size_t kMaxUnits = 2048;
// Every character typed measures its paragraph again, each symbol object
// in it on a canvas of its own, so typing n units costs n squared: 2048
// units took nearly a minute under the sanitizers, 128 (text between 40
// symbols) three seconds. Emoji sequences are a few units each; 64 reach
// every join rule within a fraction of a second.
constexpr qsizetype kMaxEmojiUnits = 64;

verbora::TWPCustomRtfEdit& Editor() {
    static int argc = 1;
    static char name[] = "editor_text_fuzz";
    static char* argv[] = {name, nullptr};
    static bool env = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    (void)env;
    static QApplication app(argc, argv);
    static bool started = (verbora::VerboraEditingEngineStartup(), true);
    (void)started;
    static std::unique_ptr<verbora::TWPCustomRtfEdit> edit = [] {
        auto e = std::make_unique<verbora::TWPCustomRtfEdit>();
        e->CheckHasBody();
        return e;
    }();
    return *edit;
}

void EmojiInput(verbora::TWPCustomRtfEdit& edit, const QString& text) {
    verbora::TWPRTFDataCollectionBase* doc = edit.GetRTData();
    verbora::TWPRTFDataBlock* body = edit.Memo()->Body();
    verbora::TParagraph* fresh = body->Clear(false);
    doc->Cursor()->MoveTo(fresh, 0);
    edit.InputSymbol(text, QStringLiteral("Segoe UI Emoji"), false);
    // Every object is a symbol with a tone of at most 5 and no other bits
    // than the two signs.
    for (verbora::TParagraph* p = body->FirstPar(); p; p = p->Next())
        for (int32_t i = 0; i < p->CharCount; ++i) {
            verbora::TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
            if (!o) continue;
            if (o->Name() != QLatin1String(verbora::WPSymbolObjectName)) std::abort();
            if ((o->CParam() & 0xFF) > 5 || (o->CParam() & ~0x3FF) != 0) std::abort();
        }
    doc->UndoClear();
}

// Lists this short are also printed; longer ones only parsed, so that a
// run stays short.
constexpr size_t kMaxPrintedUnits = 64;

void PageList(verbora::TWPCustomRtfEdit& edit, const QString& text) {
    for (const verbora::TWPPageListEntry& e : verbora::WPParsePageList(text)) {
        if (e.Error) continue;
        // Entries are ascending and reach a positive page, or print nothing
        // at all (0 to 0).
        if (e.From > e.To || (e.To <= 0 && (e.From != 0 || e.To != 0))) std::abort();
    }
    if (text.size() > qsizetype(kMaxPrintedUnits)) return;
    verbora::SetWPNoPrinterInstalled(false);
    kesto::platform::RecordingPrintDevice printer;
    try {
        edit.Print(text, &printer);
    } catch (const verbora::EWPConvertError&) {
    }
    verbora::TVerboraBasicEnviroment* env = verbora::GlobalVerboraEnvironment();
    if (printer.Printing() || edit.PrintingCount() != 0) std::abort();
    if (env && (env->_globale_Printing != 0 || env->_globale_InPrintPages)) std::abort();
}

void DictationInput(verbora::TWPCustomRtfEdit& edit, const QString& text) {
    using namespace verbora;
    // The rules never add more than the blank before a new sentence and
    // correct by at most the characters they dropped.
    const TWPDictationContext places[] = {{0, 0, 0},       {1, u' ', 0},     {5, u' ', u','},
                                          {5, u' ', u'd'}, {4, u'\n', u'x'}, {9, u'.', u'z'},
                                          {9, u'?', u' '}};
    for (const TWPDictationContext& ctx : places) {
        const TWPDictationResult r = WPDictationText(text, ctx);
        if (r.Text.size() > text.size() + 1) std::abort();
        if (r.PosCorrect > 0 || r.PosCorrect < -text.size() - 1) std::abort();
        if (r.DeleteBlankBefore && !(ctx.PosInPar > 1 && ctx.CharBefore == u' ')) std::abort();
    }
    TWPRTFDataCollectionBase* doc = edit.GetRTData();
    TWPRTFDataBlock* body = edit.Memo()->Body();
    TParagraph* fresh = body->Clear(false);
    fresh->SetText(QStringLiteral("Ein Satz. word "));
    doc->Cursor()->MoveTo(fresh, fresh->CharCount);
    edit.SetHandleRichEditMsg(true);
    // The message takes a zero-terminated text.
    QString sent = text;
    const qsizetype zero = sent.indexOf(QChar(0));
    if (zero >= 0) sent.truncate(zero);
    edit.EMReplaceSel(reinterpret_cast<const char16_t*>(sent.utf16()));
    const int32_t length = edit.WMGetTextLength();
    if (length != int32_t(edit.GetTextFast().size())) std::abort();
    TWPCharRange range{0, -1};
    edit.EMExSetSel(&range);
    uint32_t s = 0, e = 0;
    edit.EMGetSel(&s, &e);
    if (s != 0 || e > uint32_t(edit.PositionText(0, -1).size()) + 1) std::abort();
    // An empty range after the insert keeps the cursor within the text.
    range = TWPCharRange{int32_t(sent.size()), int32_t(sent.size())};
    edit.EMExSetSel(&range);
    if (edit.CPPosition() < 0 || edit.CPPosition() > int32_t(edit.PositionText(0, -1).size()))
        std::abort();
    if (edit.PosCorrect() != 0) std::abort();
    doc->UndoClear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t units = std::min((size - 1) / 2, kMaxUnits);
    QString text(qsizetype(units), Qt::Uninitialized);
    for (size_t i = 0; i < units; ++i)
        text[qsizetype(i)] = QChar(char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
    switch (data[0]) {
    case 1:
        PageList(Editor(), text);
        break;
    case 2:
        DictationInput(Editor(), text);
        break;
    default:
        EmojiInput(Editor(), text.left(kMaxEmojiUnits));
        break;
    }
    return 0;
}
