// What other programs (or other runs of this one) may put on the clipboard,
// pasted into an editor: no crash, no hang, nothing read or allocated
// beyond the data, and every paste one undo step. The first byte chooses
// the type the rest is offered as:
//   0: "VERBORA_X_Format" (the count and the enciphered native format)
//   1: "VERBORA_X_Styles" (the attribute text split at character 1)
//   2: text/html, 3: text/rtf, 4: text/plain
//   5: "VERBORA_X_Format" whose count is the data's own length, the rest
//      enciphered with this run's key (so the native reader sees it).
#include "engine/document/data_cursor.h"
#include "engine/document/document_calc.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/clipboard_formats.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/formats/formats_startup.h"
#include "engine/model/paragraph.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A paste makes paragraphs and objects: keep a run short.
constexpr size_t kMaxBytes = 64 * 1024;

verbora::TWPCustomRtfEdit& Editor() {
    static int argc = 1;
    static char name[] = "clipboard_payload_fuzz";
    static char* argv[] = {name, nullptr};
    static bool env = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    (void)env;
    static QApplication app(argc, argv);
    static bool started =
        (verbora::VerboraEditingEngineStartup(), verbora::VerboraFormatsStartup(), true);
    (void)started;
    static std::unique_ptr<verbora::TWPCustomRtfEdit> edit = [] {
        auto e = std::make_unique<verbora::TWPCustomRtfEdit>();
        e->CheckHasBody();
        e->SetEditOptions({verbora::wpActivateUndo, verbora::wpActivateRedo});
        return e;
    }();
    return *edit;
}

// The text of every paragraph: what one undo step must give back.
QString Texts(verbora::TWPRTFDataBlock* body) {
    QString out;
    for (verbora::TParagraph* p = body->FirstPar(); p; p = p->globalnext())
        out += p->Text() + QLatin1Char('|');
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxBytes) return 0;
    verbora::TWPCustomRtfEdit& edit = Editor();
    verbora::TWPRTFDataCollectionBase* doc = edit.GetRTData();
    verbora::TWPRTFDataBlock* body = edit.Memo()->Body();
    verbora::TParagraph* fresh = body->Clear(false);
    fresh->SetText(QStringLiteral("ab"));
    doc->Cursor()->MoveTo(fresh, 1);
    doc->UndoClear();
    edit.ReformatAll(true, false);
    const QString before = Texts(body);

    // An exact copy of the bytes, so that reading past them is caught.
    QByteArray payload(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto mime = [](const char* name) { return verbora::WPClipboardMimeType(name); };
    auto mimeData = std::make_unique<QMimeData>();
    switch (data[0] % 6) {
    case 0:
        mimeData->setData(mime("VERBORA_X_Format"), payload);
        break;
    case 1:
        mimeData->setData(mime("VERBORA_X_Styles"), payload);
        break;
    case 2:
        mimeData->setData(mime("HTML Format"), payload);
        break;
    case 3:
        mimeData->setData(mime("Rich Text Format"), payload);
        break;
    case 4:
        mimeData->setData(QString::fromLatin1(verbora::kMimePlainText), payload);
        break;
    default: {
        QByteArray block(4, '\0');
        const uint32_t n = uint32_t(payload.size());
        for (int i = 0; i < 4; ++i)
            block[i] = char((n >> (8 * i)) & 0xFF);
        verbora::ScrambleClipboardData(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
        mimeData->setData(mime("VERBORA_X_Format"), block + payload);
        break;
    }
    }
    QGuiApplication::clipboard()->setMimeData(mimeData.release());
    bool pasted = false;
    try {
        pasted = edit.PasteFromClipboard();
    } catch (...) {
        // A reader may refuse its input; the paste state must be reset.
    }
    if (edit.PasteMode() != verbora::wpPasteStandard) std::abort();
    // One paste is one undo step (the attribute text changes no text).
    if (pasted && Texts(body) != before) {
        edit.Undo();
        if (Texts(body) != before) std::abort();
    }
    return 0;
}
