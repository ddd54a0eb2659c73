// Feeds arbitrary bytes through the load path that chooses the reader: the
// byte-order mark, the format name (with a location prefix), the sniff of
// the input's head and the file extension, then the load itself inside its
// transaction. A load that fails or raises leaves the document as it was;
// one that succeeds leaves a well-formed tree and no open transaction.
// The first byte picks the format name and how the text goes in, the
// second the extension and the file name.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/reader_writer_base.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/model/paragraph.h"
#include "fuzz/fuzz_document.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

using namespace verbora;

namespace {

const char* const kFormats[] = {
    "",
    "AUTO",
    "VERBORA",
    "VRB",
    "ANSI",
    "ANSI-utf8,",
    "TXT",
    "UNICODE",
    "UNICODE-bigendian,",
    "RTF",
    "HTML",
    "AUTO-complete,",
    "VERBORA-onlybody,",
    "b:b=AUTO",
    "B:nichtda=ANSI",
    "@:nichtda=AUTO",
};

const char* const kExtensions[] = {"",     ".txt", ".TXT",     ".rtf",    ".htm", ".HTML",
                                   ".xml", ".doc", ".xmltags", ".vrb",    "vrb",  ".xyz",
                                   ".",    "TXT",  ".wpt",     ".VERBORA"};

const char* const kFileNames[] = {"", "brief.txt", "http://schule.example/seite.php?x=1.2",
                                  "ordner.neu/ohne"};

// A document with a body of plain and marked text, a table and a header,
// so that insertions and locations have something to land in.
const char kSetup[] = "<!Verbora_Format V=800/>\r\n"
                      "<element kind=\"Header\" Range=\"OnAllPages\"><div>Kopf</div></element>"
                      "<div>Vorher <begin Tag=1 wpsty=[[Type:3;Mode:3;Name:&#34;b&#34;;]] ch=2/>"
                      "Marke<end Tag=1 ch=3/> Ende</div><div>zweite Zeile</div>"
                      "<table><tr><td>A1</td><td>B1</td></tr></table>";

// The blocks with their text, paragraph by paragraph.
QString Dump(const TWPRTFDataCollectionBase& doc) {
    QString out;
    for (int i = 0; i < doc.Count(); ++i) {
        const TWPRTFDataBlock* b = doc.Items(i);
        out += QStringLiteral("[%1 %2 %3]").arg(int(b->Kind())).arg(int(b->Range())).arg(b->Name());
        for (const TParagraph* p = TWPRTFDataBlock::_FirstPar(b); p; p = p->Next())
            out += QStringLiteral("{%1:%2}").arg(int(p->ParagraphType())).arg(p->Text());
    }
    return out;
}

void CheckTree(const TParagraph* first, const TParagraph* parent, int depth) {
    if (depth > 1000) std::abort();
    const TParagraph* prev = nullptr;
    for (const TParagraph* p = first; p; p = p->NextPar()) {
        if (p->PrevPar() != prev || p->ParentPar() != parent) std::abort();
        if (!p->CheckCharArrays().isEmpty()) std::abort();
        CheckTree(p->ChildPar(), p, depth + 1);
        prev = p;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (VerboraDocumentStartup(), VerboraFormatsStartup(), true);
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    if (size < 2 || size > (1 << 20)) return 0;
    const uint8_t how = data[0];
    const uint8_t where = data[1];
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const QString format = QLatin1String(kFormats[how & 15]);
    const bool insert = how & 16;
    const bool splitPar = how & 32;
    const QString ext = QLatin1String(kExtensions[where & 15]);
    const QString fileName = QLatin1String(kFileNames[(where >> 4) & 3]);

    const auto lease = reused.Take();
    TWPRTFDataCollectionBase& doc = *lease;
    if (!doc.SetANSIString(QByteArray(kSetup), QStringLiteral("VERBORA"))) std::abort();
    if (how & 64) {
        // The caret in the second paragraph, inside its text.
        for (int i = 0; i < doc.Count(); ++i) {
            TWPRTFDataBlock* b = doc.Items(i);
            TParagraph* first = b->Kind() == wpIsBody ? b->FirstPar() : nullptr;
            if (first && first->NextPar()) doc.Cursor()->MoveTo(first->NextPar(), 3, false);
        }
    }

    // The choice of reader reads nothing but a byte-order mark.
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    // No reader may be found (a format name no reader takes); the load
    // then fails below.
    (void)doc.GetReaderClass(&in, format, ext);
    if (in.pos() != 0 && in.pos() != 2) std::abort();
    in.seek(where & 128 ? in.pos() : 0);

    const QString before = Dump(doc);
    bool loaded = false;
    bool raised = false;
    try {
        loaded = doc.LoadFromStream(&in, insert, format, splitPar, nullptr, fileName, ext,
                                    QString(), 0, 0, 0, nullptr, {}, nullptr);
    } catch (const std::exception&) {
        raised = true;
    }
    if (doc.InTransaction()) std::abort();
    if (!loaded || raised) {
        if (Dump(doc) != before) std::abort();
        return 0;
    }
    for (int i = 0; i < doc.Count(); ++i)
        CheckTree(TWPRTFDataBlock::_FirstPar(doc.Items(i)), nullptr, 0);
    return 0;
}
