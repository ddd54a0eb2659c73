// RTF files read, written as RTF and read again: what the first reading
// found comes back from the second, not only the body's text but also the
// text of headers and footers, bookmarks, hyperlinks, fields with the text
// they hold, footnotes, pictures by count and size, document variables and
// the cells of every table row. The files are the RTF fuzz corpus and the
// files of other programs beside these tests.
#include "format_fixture.h"

#include "engine/document/document_variables.h"
#include "engine/layout/image_object.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/string_list.h"
#include "test_strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace verbora {
namespace {

using testing::Document;
using testing::ReadAs;
using testing::S;
using testing::WriteAs;

// What a reading found, as lines of text. The forms that writing and
// reading again give back on purpose in another shape are brought to one
// form: dashes and bullets written as named words read back as "UNICODEC"
// objects and count as their characters; an emoji counts as its code point
// whether it came as a symbol object or as characters; the empty last
// paragraph of a cell that ends with a nested table (the cell's mark also
// ends a paragraph) does not count; nor does a first page's header or
// footer that is the one of all pages.
struct Facts {
    TWPRTFDataCollectionBase& doc;
    QStringList lines;
    // Pairs by their tag, numbered in the order met.
    std::map<int32_t, int> pairs;
    // Open pairs with the text collected inside them so far.
    std::map<int32_t, QString> inside;

    QString Pair(TWPTextObj* o) {
        if (!o->Mode().contains(wpobjUsedPairwise)) return QStringLiteral("single");
        auto [it, added] = pairs.emplace(o->Tag(), int(pairs.size()));
        return QStringLiteral("%1%2")
            .arg(o->IsClosing() ? QStringLiteral("close") : QStringLiteral("open"))
            .arg(it->second);
    }

    // A symbol object of a code point, with the rest of a joined sequence
    // (skin tone, gender, more code points), as the characters it stands for.
    static QString Emoji(TWPTextObj* o) {
        if (o->ObjType() != wpobjTextObject || !o->NameIs(QStringLiteral("SYMBOL")))
            return QString();
        const QString src = o->StoredSource().trimmed();
        bool number = false;
        const uint code = src.mid(src.lastIndexOf(QLatin1Char(' ')) + 1).toUInt(&number);
        if (!number || code == 0 || code > 0x10FFFF) return QString();
        std::u32string text(1, char32_t(code));
        const int tone = o->CParam() & 0xFF;
        if (tone >= 1 && tone <= 5) text += char32_t(0x1F3FA + tone);
        if (o->CParam() & 0x100) text += U"\u200D\u2640";
        if (o->CParam() & 0x200) text += U"\u200D\u2642";
        // A half of a surrogate pair that a reader joined is no character:
        // it is not written.
        for (int i = 0; o->Extra() && i < o->Extra()->Count(); ++i) {
            const uint more = o->Extra()->Strings(i).toUInt(&number);
            if (!number || more == 0 || more > 0x10FFFF || QChar::isSurrogate(more)) continue;
            if (more < 0x1F3FB || more > 0x1F3FF) text += U'\u200D';
            text += char32_t(more);
        }
        return QString::fromStdU32String(text);
    }

    void Text(const QString& t) {
        for (auto& [tag, text] : inside)
            text += t;
    }

    void Object(TWPTextObj* o, QString& text) {
        if (o->ObjType() == wpobjTextObject && o->NameIs(QStringLiteral("UNICODEC"))) {
            text += QChar(char16_t(o->CParam()));
            Text(QChar(char16_t(o->CParam())));
            return;
        }
        const QString emoji = Emoji(o);
        if (!emoji.isEmpty()) {
            text += emoji;
            Text(emoji);
            return;
        }
        const bool closing = o->IsClosing() && o->Mode().contains(wpobjUsedPairwise);
        QString line;
        switch (o->ObjType()) {
        case wpobjBookmark:
            line = QStringLiteral("bookmark %1 %2").arg(Pair(o), o->Name());
            break;
        // The closing half of a field or hyperlink is written as the end of
        // the opening's group: what it says of its own does not come back.
        case wpobjHyperlink:
            line = closing ? QStringLiteral("hyperlink ") + Pair(o)
                           : QStringLiteral("hyperlink %1 %2 -> %3")
                                 .arg(Pair(o), o->Name(), o->StoredSource());
            break;
        case wpobjMergeField:
            line = closing ? QStringLiteral("field ") + Pair(o)
                           : QStringLiteral("field %1 %2 src=%3 par=%4")
                                 .arg(Pair(o), o->Name(), o->StoredSource(), o->Params());
            break;
        case wpobjTextObject:
        case wpobjReference:
        case wpobjFootnote:
            line = QStringLiteral("object%1 %2 %3 src=%4 par=%5")
                       .arg(int(o->ObjType()))
                       .arg(Pair(o), o->Name(), o->StoredSource(), o->Params());
            break;
        case wpobjImage:
            line = QStringLiteral("picture %1x%2 %3")
                       .arg(o->Width())
                       .arg(o->Height())
                       .arg(o->ObjRef() ? o->ObjRef()->ClassName() : QStringLiteral("no-object"));
            break;
        default:
            line = QStringLiteral("object%1 %2 %3").arg(int(o->ObjType())).arg(Pair(o), o->Name());
            break;
        }
        if (o->IsClosing() && o->Mode().contains(wpobjUsedPairwise)) {
            auto it = inside.find(o->Tag());
            if (it != inside.end()) {
                line += QStringLiteral(" text=\"%1\"").arg(it->second);
                inside.erase(it);
            }
        }
        lines.append(QStringLiteral("  ") + line);
        if (o->IsOpening() && o->Mode().contains(wpobjUsedPairwise)) inside[o->Tag()] = QString();
    }

    // A table by its rows and the cells of each, nested tables inside.
    void Table(TParagraph* table, int depth) {
        QString shape;
        for (TParagraph* row = table->ChildPar(); row; row = row->NextPar()) {
            int cells = 0;
            for (TParagraph* c = row->ChildPar(); c; c = c->NextPar())
                ++cells;
            shape += QStringLiteral(" %1").arg(cells);
        }
        lines.append(QStringLiteral("  table depth%1 cells%2").arg(depth).arg(shape));
    }

    void Paragraphs(TParagraph* p, int depth) {
        for (; p; p = p->NextPar()) {
            if (p->ParagraphType() == wpIsTable) Table(p, depth);
            if (p->CharCount == 0 && !p->IsTable() && !p->HasChildren() && p->ParentPar() &&
                !p->NextPar() && p->PrevPar() && p->PrevPar()->ParagraphType() == wpIsTable)
                continue;
            QString text;
            for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharItem.size(); ++i) {
                if (p->IsCharObject(i)) {
                    if (TWPTextObj* o = p->GetObjectRef(i)) Object(o, text);
                    continue;
                }
                const char16_t c = p->CharItem[size_t(i)];
                if (c > WPObjCharClosing && c != 13) {
                    text += QChar(c);
                    Text(QChar(c));
                }
            }
            if (!p->IsTable()) lines.append(QStringLiteral("  \"") + text + QLatin1Char('"'));
            Paragraphs(p->ChildPar(), p->ParagraphType() == wpIsTable ? depth + 1 : depth);
        }
    }

    QString All() {
        // The text of each block, its first line naming the block.
        std::vector<std::pair<TWPRTFDataBlock*, QStringList>> found;
        for (int i = 0; i < doc.Count(); ++i) {
            TWPRTFDataBlock* b = doc.Items(i);
            // Blocks that do not print are not written.
            if (b->Kind() == wpIsDeleted || b->Range() == wpraIgnored) continue;
            TParagraph* first = b->_FFirstPar();
            if (b->Kind() != wpIsBody &&
                (!first || (!first->NextPar() && first->CharCount == 0 && !first->ChildPar())))
                continue;
            lines = {QStringLiteral("block %1 %2 %3")
                         .arg(int(b->Kind()))
                         .arg(int(b->Range()))
                         .arg(b->Name())};
            pairs.clear();
            inside.clear();
            Paragraphs(first, 0);
            found.emplace_back(b, lines);
        }
        // A title page's header or footer that is the one of all pages: the
        // first page shows the same either way (written as the first page's
        // too, it comes back as such).
        const auto sameAsAllPages = [&](TWPRTFDataBlock* b, const QStringList& text) {
            if (b->Range() != wpraOnFirstPage || !b->Name().isEmpty()) return false;
            for (const auto& [other, otherText] : found)
                if (other->Range() == wpraOnAllPages && other->Kind() == b->Kind() &&
                    other->Name().isEmpty() && other->UsedForSectionID() == b->UsedForSectionID() &&
                    otherText.mid(1) == text.mid(1))
                    return true;
            return false;
        };
        QStringList blocks;
        for (const auto& [b, text] : found)
            if (!sameAsAllPages(b, text)) blocks.append(text.join(QLatin1Char('\n')));
        blocks.sort();
        QStringList vars;
        if (TWPRTFExtraDataCollection* v = doc.RTFVariables())
            for (int i = 0; i < v->Count(); ++i) {
                TWPRTFExtraDataItem* item = v->Items(i);
                // The reader keeps the name of the program that wrote the file.
                if (item->Name().compare(QLatin1String("generator"), Qt::CaseInsensitive) == 0)
                    continue;
                vars.append(QStringLiteral("var %1 mode%2 type%3 \"%4\" %5")
                                .arg(item->Name().toLower())
                                .arg(int(item->Mode()))
                                .arg(int(item->SubType()))
                                .arg(item->text())
                                .arg(QString::fromLatin1(item->DataBytes().toHex())));
            }
        vars.sort();
        return blocks.join(QLatin1Char('\n')) + QLatin1Char('\n') + vars.join(QLatin1Char('\n'));
    }
};

} // namespace

QString RereadFactsOf(TWPRTFDataCollectionBase& doc) {
    Facts f{doc, {}, {}, {}};
    return f.All();
}

namespace {

struct Reread {
    QString first, again;
    QByteArray rtf;
    bool read = false;
};

// Reads `data`, writes the document as RTF and reads that again.
Reread ReadWriteRead(const QByteArray& data) {
    Reread r;
    Document one;
    TWPRTFDataBlock* body = ReadAs(one.doc, data, QStringLiteral("RTF"));
    if (!body) return r;
    r.first = RereadFactsOf(one.doc);
    r.rtf = WriteAs(one.doc, QStringLiteral("RTF"));
    Document two;
    if (!ReadAs(two.doc, r.rtf, QStringLiteral("RTF"))) return r;
    r.again = RereadFactsOf(two.doc);
    r.read = true;
    return r;
}

QByteArray FileBytes(const QString& relative) {
    QFile f(QDir(testing::SourceRoot()).filePath(relative));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    QByteArray data = f.readAll();
    // A fuzz input begins with the byte that picks the reader's switches;
    // in some the "{" of the RTF text stands for it.
    if (relative.startsWith(QLatin1String("fuzz/")) && !data.startsWith("{\\rtf"))
        data.remove(0, 1);
    return data;
}

class RtfReread : public ::testing::Test {
protected:
    void SetUp() override { VerboraImageObjectStartup(); }
    void TearDown() override { VerboraImageObjectShutdown(); }
    testing::FormatUnits units;
};

// Files that come back whole. The others of the corpus hold what RTF
// cannot say as it was read: a field or hyperlink left open (written, it
// closes at the end of its paragraph), a field that reaches beyond the
// end of its cell, a table inside a table without a row and a cell around
// it (written, it gets them).
TEST_F(RtfReread, FilesComeBackWhole) {
    const char* const files[] = {
        "fuzz/corpus/rtf_reader/ansicpg",
        "fuzz/corpus/rtf_reader/bininfo",
        "fuzz/corpus/rtf_reader/bookmark",
        "fuzz/corpus/rtf_reader/cell_styles_formfields",
        "fuzz/corpus/rtf_reader/charwords",
        "fuzz/corpus/rtf_reader/clipboard",
        "fuzz/corpus/rtf_reader/colortbl",
        "fuzz/corpus/rtf_reader/cut_hex",
        "fuzz/corpus/rtf_reader/emoji-skin-tone-joined-after-a-lone-half",
        "fuzz/corpus/rtf_reader/emoji_in_field_group",
        "fuzz/corpus/rtf_reader/emoji_sequences",
        "fuzz/corpus/rtf_reader/empty-last-nested-cell-written-without-its-cell-end",
        "fuzz/corpus/rtf_reader/engine",
        "fuzz/corpus/rtf_reader/escapes",
        "fuzz/corpus/rtf_reader/field",
        "fuzz/corpus/rtf_reader/field_engine_pairs",
        "fuzz/corpus/rtf_reader/field_kinds",
        "fuzz/corpus/rtf_reader/field_merge",
        "fuzz/corpus/rtf_reader/field_old_insert",
        "fuzz/corpus/rtf_reader/fonttbl",
        "fuzz/corpus/rtf_reader/footnote",
        "fuzz/corpus/rtf_reader/footnote_mark",
        "fuzz/corpus/rtf_reader/footnote_without_mark",
        "fuzz/corpus/rtf_reader/header",
        "fuzz/corpus/rtf_reader/hostile_numbers",
        "fuzz/corpus/rtf_reader/info",
        "fuzz/corpus/rtf_reader/lists_ls",
        "fuzz/corpus/rtf_reader/listtable",
        ("fuzz/corpus/rtf_reader/"
         "merge-group-after-others-ending-its-cell-read-back-with-an-empty-paragraph"),
        "fuzz/corpus/rtf_reader/merge-group-ending-its-cell-lost-its-paragraph-mark",
        "fuzz/corpus/rtf_reader/merge-group-settings-lost-when-a-field-ends-after-its-mark",
        "fuzz/corpus/rtf_reader/nested-cell-and-row-end-after-text-left-nested-table",
        "fuzz/corpus/rtf_reader/nested-cell-end-after-pard-puts-text-in-row",
        "fuzz/corpus/rtf_reader/nested-cell-end-in-a-cell-the-text-had-left-put-text-in-row",
        "fuzz/corpus/rtf_reader/nested-cell-end-of-a-table-begun-outside-a-cell-put-text-in-row",
        "fuzz/corpus/rtf_reader/nested-row-end-after-pard-puts-text-in-table",
        "fuzz/corpus/rtf_reader/nested_skip",
        "fuzz/corpus/rtf_reader/object_char_as_text",
        "fuzz/corpus/rtf_reader/parwords",
        "fuzz/corpus/rtf_reader/pict",
        "fuzz/corpus/rtf_reader/pict_bin",
        "fuzz/corpus/rtf_reader/pict_hex",
        "fuzz/corpus/rtf_reader/plain",
        "fuzz/corpus/rtf_reader/pn_groups",
        "fuzz/corpus/rtf_reader/row_end_after_table",
        "fuzz/corpus/rtf_reader/rows-of-unequal-cell-count-read-back-as-two-tables",
        "fuzz/corpus/rtf_reader/section-break-cell-in-row-written-without-its-cell-end",
        "fuzz/corpus/rtf_reader/sections",
        "fuzz/corpus/rtf_reader/shape",
        "fuzz/corpus/rtf_reader/shape_position",
        "fuzz/corpus/rtf_reader/styles_used",
        "fuzz/corpus/rtf_reader/stylesheet",
        "fuzz/corpus/rtf_reader/table_ends_nested_cell",
        "fuzz/corpus/rtf_reader/table_nested",
        "fuzz/corpus/rtf_reader/table_nested_deep",
        "fuzz/corpus/rtf_reader/table_nested_three_levels",
        "fuzz/corpus/rtf_reader/table_page",
        "fuzz/corpus/rtf_reader/table_rows",
        "fuzz/corpus/rtf_reader/unbalanced",
        "fuzz/corpus/rtf_reader/unclosed",
        "fuzz/corpus/rtf_reader/userprops",
        "fuzz/corpus/rtf_reader/verbora_stream",
        "tests/engine/formats/rtf_peers/abiword.rtf",
        "tests/engine/formats/rtf_peers/libreoffice.rtf",
        "tests/engine/formats/rtf_peers/original.rtf",
        "tests/engine/formats/rtf_peers/pandoc.rtf",
    };
    for (const char* name : files) {
        const QString file = QLatin1String(name);
        const QByteArray data = FileBytes(file);
        ASSERT_FALSE(data.isEmpty()) << name;
        const Reread r = ReadWriteRead(data);
        ASSERT_TRUE(r.read) << name;
        EXPECT_EQ(S(r.again), S(r.first)) << name << "\n" << r.rtf.toStdString();
    }
}

} // namespace
} // namespace verbora
