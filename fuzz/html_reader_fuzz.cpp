// Feeds arbitrary bytes to the HTML reader: no crash, no hang, bounded
// memory. The first byte picks the mode: plain, BBCode, UTF-8, fragment or
// span objects, each flat or as the DIV tree (by the next choice of the
// first byte). The document is kept between inputs and cleared.
// What was read is then written as HTML or XHTML (by the choice after that)
// and read again: no crash, and the body's words are the same.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/html_reader.h"
#include "engine/formats/html_writer.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "fuzz/fuzz_document.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Reading costs memory in proportion to the input.
constexpr size_t kMaxInput = size_t(4) << 20;

const QString& Options(uint8_t flags) {
    static const QString table[] = {
        QStringLiteral("HTML"),
        QStringLiteral("HTML-usebbcodes"),
        QStringLiteral("HTML-utf8"),
        QStringLiteral("HTML-waitforfragment"),
        QStringLiteral("HTML-spanobjects,-ignoreemptyspan"),
    };
    return table[flags % 5];
}

// The words of a body. Where writing and reading again by design do not
// give the text back, both sides are brought to the same form here:
// - the second of two blanks and a TAB at the start of a paragraph are
//   written as non-breaking blanks and read back as such: U+00A0 counts
//   as a blank, and the comparison is by words;
// - CR is written as nothing; soft hyphens (U+00AD) are hyphenation points;
//   XHTML writes a hyphenation point as "-", which reads back as text
//   (`hyphenAsDash`);
// - what a cell covered by a row span (or an empty one covered by a column
//   span) holds is not written;
// - text objects are written as characters, markup or the engine's own
//   elements (SYMBOL, UNICODEC, HTMLCODE, footnotes, text objects, images
//   whose picture cannot be read back): a document that has any of them is
//   not compared (`comparable` is cleared);
// - HTML has no place for text in a table outside its cells: a table that
//   holds something other than rows, or a row that holds text or something
//   other than cells, is written in document order and read back with that
//   text moved before the table, so such documents are not compared either.
QString Words(verbora::TWPRTFDataBlock* block, bool hyphenAsDash, bool& comparable) {
    using namespace verbora;
    QString text;
    for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->Next()) {
        const TWPParagraphType kind = p->ParagraphType();
        if (kind == wpIsTable || kind == wpIsTableRow) {
            if (kind == wpIsTableRow && p->CharCount > 0) comparable = false;
            for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
                if (kind == wpIsTable
                        ? c->ParagraphType() != wpIsTableRow
                        : !c->prop.contains(paprIsTable) || c->ParagraphType() == wpIsTable ||
                              c->ParagraphType() == wpIsTableRow)
                    comparable = false;
        }
        bool covered = false;
        for (TParagraph* c = p; c; c = c->ParentPar())
            if (c->prop.contains(paprRowMerge) ||
                (c->prop.contains(paprColMerge) && c->CharCount == 0))
                covered = true;
        if (covered) continue;
        for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharItem.size(); ++i) {
            if (p->IsCharObject(i)) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (o && o->ObjType() != wpobjMergeField && o->ObjType() != wpobjHyperlink &&
                    o->ObjType() != wpobjBookmark && o->ObjType() != wpobjSPANStyle)
                    comparable = false;
                continue;
            }
            const char16_t c = p->CharItem[size_t(i)];
            if (c <= verbora::WPObjCharClosing) continue;
            if (hyphenAsDash && size_t(i) < p->CharAttr.size() &&
                (p->CharAttr[size_t(i)] & WPCharFlagHyphenPoint))
                text += QLatin1Char('-');
            if (c == 0xA0 || c < 32)
                text += QLatin1Char(' ');
            else if (c != 0xAD)
                text += QChar(c);
        }
        text += QLatin1Char(' ');
    }
    return text.simplified();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started =
        (verbora::VerboraDocumentStartup(), verbora::VerboraFormatsStartup(), true);
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    if (size == 0 || size > kMaxInput) return 0;
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto lease = reused.Take();
    verbora::TWPRTFDataCollectionBase& doc = *lease;
    verbora::TWPFormatOptionsEx2 tree = doc.FormatOptionsEx2();
    if ((data[0] / 5) % 2)
        tree.insert(verbora::wpUseDIVTree);
    else
        tree.erase(verbora::wpUseDIVTree);
    doc.SetFormatOptionsEx2(tree);
    verbora::TWPHTMLReader reader(&doc);
    reader.SetOptions(Options(data[0]));
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    verbora::TWPRTFDataBlock* block = nullptr;
    try {
        block = reader.Parse(&in);
        if (!block) abort();
    } catch (const std::exception&) {
        // The reader refuses no input: any exception is a fault.
        abort();
    }

    static kesto::fuzz::ReusedDocument again;
    const bool xhtml = (data[0] / 10) % 2 == 1;
    QByteArray html;
    {
        verbora::TWPHTMLWriter writer(&doc);
        writer.SetOptions(xhtml ? QStringLiteral("XHTML") : QStringLiteral("HTML"));
        QBuffer out(&html);
        out.open(QIODevice::WriteOnly);
        if (!writer.WriteText(&out, block, nullptr, nullptr, 0, 0)) abort();
    }
    const auto lease2 = again.Take();
    verbora::TWPHTMLReader second(lease2.get());
    second.SetOptions(QStringLiteral("HTML"));
    QBuffer back;
    back.setData(html);
    back.open(QIODevice::ReadOnly);
    verbora::TWPRTFDataBlock* block2 = nullptr;
    try {
        block2 = second.Parse(&back);
        if (!block2) abort();
    } catch (const std::exception&) {
        abort();
    }
    bool comparable = true;
    const QString first = Words(block, xhtml, comparable);
    const QString written = Words(block2, false, comparable);
    if (comparable && first != written) {
        fprintf(stderr, "first:   %s\nwritten: %s\nhtml:    %s\n", qPrintable(first),
                qPrintable(written), html.constData());
        abort();
    }
    return 0;
}
