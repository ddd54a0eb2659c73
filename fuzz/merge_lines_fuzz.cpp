// The extra lines of merge fields come from documents: random condition
// and command lines on the fields of a small document, merged with the
// field-command handler installed and values, null states and switches
// chosen by the input. No crash, no hang, the paragraphs hang together,
// and "\loadimage" and "\loadtext" open no file here.
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/merge/merge_field_command.h"
#include "engine/merge/merge_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "fuzz/fuzz_document.h"
#include "platform/string_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace verbora;

namespace {

// The paragraphs in walk order, each linked both ways and within its size.
void CheckParagraphs(TWPRTFDataBlock* block) {
    int count = 0;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next()) {
        if (++count > 10000 || p->CharCount < 0 || p->CharCount > p->CharMax()) std::abort();
        if (p->NextPar() && p->NextPar()->PrevPar() != p) std::abort();
        if (p->ChildPar() && p->ChildPar()->ParentPar() != p) std::abort();
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (p->IsCharObject(i) && !p->GetObjectRef(i)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    static bool started = [] {
        VerboraDocumentStartup();
        MergeFieldCommandFileAccess() = false;
        MergeFieldCommandHook() = DefaultMergeFieldCommand;
        return true;
    }();
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    const uint8_t mode = data[0], nulls = data[1], opts = data[2], values = data[3];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    const QStringList lines = text.split(QLatin1Char('\n'));

    const auto lease = reused.Take();
    TWPRTFDataCollectionBase& doc = *lease;
    TWPRTFDataBlock* block = doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* par = block->FirstPar();
    // Three fields over two paragraphs, the lines shared out among them.
    TWPTextObj* fields[3] = {};
    for (int f = 0; f < 3; ++f) {
        if (f == 2) par = block->AppendNewPar(true);
        par->Append(QStringLiteral("vor "));
        TWPTextObj* o =
            par->Append(wpobjMergeField, false, QStringLiteral("F%1").arg(f), QString(), 0);
        o->NewTag();
        par->Append(QStringLiteral("alt"));
        par->Append(wpobjMergeField, true, o->Name(), QString(), 0)->SetTag(o->Tag());
        o->MakeExtra(true);
        fields[f] = o;
    }
    for (qsizetype i = 0; i < lines.size() && i < 64; ++i)
        fields[i % 3]->Extra()->Add(lines[i]);
    const TWPMailMergeGetTextEvent event = [&](void*, const QString& name,
                                               TWPMMInsertTextContents* h) {
        const int k = int(qHash(name) % 8);
        h->SetIsNull(TWPMMInsertTextContentsNull((nulls >> (k % 4)) % 5));
        h->Options = TWPMailMergeContinueOptions::fromBits(uint64_t(opts) << (k % 3) * 7);
        switch ((values >> (k % 4)) & 3) {
        case 0:
            break;
        case 1:
            h->SetStringValue(name.isEmpty() ? QStringLiteral(" ") : name.left(8));
            break;
        case 2:
            h->SetWideStringValue(text.left(16));
            break;
        default:
            h->SetStringValue(QString());
            break;
        }
    };
    MergeBlockText(block, nullptr, event, mode & 1, QString(), QString(), nullptr, nullptr, {},
                   wpobjMergeField, {});
    doc.RTFEngineParams.AbortMerge = false;
    doc.Cursor()->HideSelection();
    CheckParagraphs(block);
    return 0;
}
