// Feeds arbitrary bytes to the RTF reader: no crash, no hang, bounded
// memory. The first byte picks switches of the reader; one of them writes
// the result again in the native format, else it is written as RTF and
// read again: no crash, and the body's text is the same. Inputs above
// 64 KB are refused: every structure the reader sizes from the input is
// bounded by what the input holds, so small inputs find the same faults
// faster.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/formats/format_objects.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_writer.h"
#include "engine/formats/rtf_reader.h"
#include "engine/formats/rtf_writer.h"
#include "engine/layout/image_object.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "fuzz/fuzz_document.h"

#include <QBuffer>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kMaxInput = size_t(64) << 10;

const QString& Options(uint8_t flags) {
    static const auto table = [] {
        std::array<QString, 256> t;
        for (int f = 0; f < 256; ++f) {
            QString o = QStringLiteral("RTF-");
            if (f & 1) o += QStringLiteral("-clipboardoperation,");
            if (f & 2) o += QStringLiteral("-onlybody,");
            if (f & 4) o += QStringLiteral("-nostyles,");
            if (f & 8) o += QStringLiteral("-dontfixattr,");
            if (f & 16) o += QStringLiteral("-singlelevelbookmarks,-parasnewline,");
            if (f & 64) o += QStringLiteral("-hieditfields,-readvrb4fields,");
            if (f & 128) o += QStringLiteral("-nomergefields,-ignoresections,");
            t[size_t(f)] = o;
        }
        return t;
    }();
    return table[flags];
}

// The text of a body, paragraph by paragraph. Where writing and reading
// again by design do not give the text back, both sides are brought to the
// same form here:
// - en dash, em dash and bullet are written as control words that read
//   back as "UNICODEC" objects: such objects count as their character;
// - an emoji is a "SYMBOL" object, which counts as the characters it
//   stands for, its skin tone and joined code points included;
// - the mark that ends a cell also ends a paragraph, so a cell that ends
//   with a nested table reads back with an empty paragraph after it: a
//   last paragraph of a cell that follows a table and holds no text (at
//   most the end of a field never closed, which the writer closes inside
//   the nested cell) does not count;
// - a table that holds something other than rows, or a row that holds a
//   table or a row, has no RTF form: the writer gives it rows and cells,
//   so such documents are compared without their paragraph ends
//   (`comparable` is cleared): the text is all there, in its order;
// - a cell that is itself a report group or band (a merge mark on the
//   cell's own paragraph) is read as a mark that ends its table, so the
//   cells after it come back in a table of their own, and text after a
//   table nested in it joins the cell's own text: such documents are
//   compared by their characters alone (`ordered` is cleared too);
// - characters 1 to 3 stand for objects and are not written as text, nor
//   is CR (the paragraph end is its own mark): neither counts.
// With `shape` each paragraph is preceded by its kind and depth, to show
// where two texts part.
bool NoText(verbora::TParagraph* p) {
    for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharItem.size(); ++i) {
        if (p->IsCharObject(i)) {
            // Objects that stand for characters are text.
            const verbora::TWPTextObj* o = p->GetObjectRef(i);
            if (o && ((o->ObjType() == verbora::wpobjTextObject &&
                       o->NameIs(QStringLiteral("UNICODEC"))) ||
                      !verbora::WPSymbolText(o).empty()))
                return false;
        } else if (p->CharItem[size_t(i)] > verbora::WPObjCharClosing &&
                   p->CharItem[size_t(i)] != 13) {
            return false;
        }
    }
    return true;
}

bool IsReportPar(const verbora::TParagraph* p) {
    return p->ParagraphType() >= verbora::wpIsReportGroup &&
           p->ParagraphType() <= verbora::wpIsReportFooterBand;
}

QString Text(verbora::TWPRTFDataBlock* block, bool& comparable, bool& ordered, bool shape = false) {
    using namespace verbora;
    QString text;
    for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->Next()) {
        const TWPParagraphType kind = p->ParagraphType();
        if (kind == wpIsTable || kind == wpIsTableRow)
            for (TParagraph* c = p->ChildPar(); c; c = c->NextPar()) {
                if (kind == wpIsTable ? c->ParagraphType() != wpIsTableRow
                                      : c->IsTable() || IsReportPar(c))
                    comparable = false;
                if (kind == wpIsTableRow && IsReportPar(c)) ordered = false;
            }
        if (NoText(p) && !p->IsTable() && !p->HasChildren() && p->ParentPar() && !p->NextPar() &&
            p->PrevPar() && p->PrevPar()->ParagraphType() == wpIsTable)
            continue;
        if (shape) {
            int depth = 0;
            for (TParagraph* c = p->ParentPar(); c; c = c->ParentPar())
                ++depth;
            text += QStringLiteral("[%1/%2] ").arg(int(p->ParagraphType())).arg(depth);
        }
        for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharItem.size(); ++i) {
            if (p->IsCharObject(i)) {
                TWPTextObj* o = p->GetObjectRef(i);
                if (o && o->ObjType() == wpobjTextObject && o->NameIs(QStringLiteral("UNICODEC")))
                    text += QChar(char16_t(o->CParam()));
                const std::u32string symbol = WPSymbolText(o);
                if (!symbol.empty())
                    text += QString::fromUcs4(symbol.data(), qsizetype(symbol.size()));
                continue;
            }
            const char16_t c = p->CharItem[size_t(i)];
            if (c > WPObjCharClosing && c != 13) text += QChar(c);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (verbora::VerboraDocumentStartup(), verbora::VerboraFormatsStartup(),
                           verbora::VerboraImageObjectStartup(), true);
    (void)started;
    static kesto::fuzz::ReusedDocument reused;
    if (size == 0 || size > kMaxInput) return 0;
    const uint8_t flags = data[0];
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto lease = reused.Take();
    verbora::TWPRTFDataCollectionBase& doc = *lease;
    verbora::TWPRTFReader reader(&doc);
    reader.SetOptions(Options(flags));
    // As the document's load does: the page words reach its defaults.
    reader.FCurrentSectionProps = doc.Header();
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    verbora::TWPRTFDataBlock* block = nullptr;
    try {
        block = reader.Parse(&in);
    } catch (const std::exception&) {
        // A failure is reported to the caller, never a crash.
        if (!reader.FReadingError) abort();
        return 0;
    }
    if (!block) abort();
    if (flags & 32) {
        verbora::TVERBORAWriter writer(&doc);
        // Without pictures: the writer would save each one as a file.
        writer.SetOptions(QStringLiteral("VERBORA-noimages"));
        QByteArray out;
        QBuffer sink(&out);
        sink.open(QIODevice::WriteOnly);
        writer.WriteText(&sink, block, nullptr, nullptr, 0, 0);
        return 0;
    }

    QByteArray rtf;
    {
        verbora::TWPRTFWriter writer(&doc);
        writer.SetOptions(QStringLiteral("RTF"));
        // Pictures go into the RTF; without a file name the writer would
        // also save each one as a file in the working folder.
        writer.ImageServices.SaveToFile = nullptr;
        QBuffer out(&rtf);
        out.open(QIODevice::WriteOnly);
        if (!writer.WriteText(&out, block, nullptr, nullptr, 0, 0)) abort();
    }
    static kesto::fuzz::ReusedDocument again;
    const auto lease2 = again.Take();
    verbora::TWPRTFReader second(lease2.get());
    // A clipboard read lets the text end with a table, a document read adds
    // an empty paragraph after it: the text goes back in the way it came.
    second.SetOptions(flags & 1 ? QStringLiteral("RTF--clipboardoperation,")
                                : QStringLiteral("RTF"));
    second.FCurrentSectionProps = lease2->Header();
    QBuffer back;
    back.setData(rtf);
    back.open(QIODevice::ReadOnly);
    verbora::TWPRTFDataBlock* block2 = nullptr;
    try {
        block2 = second.Parse(&back);
    } catch (const std::exception& e) {
        // What the writer wrote is read without failure.
        fprintf(stderr, "reading again failed: %s\nrtf: %s\n", e.what(), rtf.constData());
        abort();
    }
    if (!block2) abort();
    bool comparable = true, ordered = true;
    const QString first = Text(block, comparable, ordered);
    const QString written = Text(block2, comparable, ordered);
    QString firstText = first, writtenText = written;
    if (!comparable) {
        firstText.remove(QLatin1Char('\n'));
        writtenText.remove(QLatin1Char('\n'));
    }
    if (!ordered) {
        std::sort(firstText.begin(), firstText.end());
        std::sort(writtenText.begin(), writtenText.end());
    }
    if (firstText != writtenText) {
        // Where the two part, by code unit: not every difference prints.
        qsizetype at = 0;
        while (at < firstText.size() && at < writtenText.size() && firstText[at] == writtenText[at])
            ++at;
        const auto unit = [](const QString& s, qsizetype i) {
            return i < s.size() ? int(s[i].unicode()) : -1;
        };
        fprintf(stderr, "parting at %lld: %04x / %04x\n", (long long)at, unit(firstText, at),
                unit(writtenText, at));
        fprintf(stderr, "first:\n%s\nwritten:\n%s\nrtf:\n%s\n",
                qPrintable(Text(block, comparable, ordered, true)),
                qPrintable(Text(block2, comparable, ordered, true)), rtf.constData());
        abort();
    }
    return 0;
}
