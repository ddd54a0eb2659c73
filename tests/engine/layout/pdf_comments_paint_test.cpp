// The comments a page painted for the PDF engine carries: the structure of
// a tagged PDF, layout artifacts, character spacing, hyperlinks and
// bookmarks, read back from the recording canvas's comment channel and
// compared byte for byte with what the comment writers produce.
#include "paint_fixture.h"
#include "table_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/number_styles.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasOutput;
using kesto::platform::RecordingCanvas;

namespace {

// One structure record as the painter writes it.
struct Tag {
    int kind;
    int sub;
    QByteArray tag;
    QByteArray text;
    int32_t own = 0;
    int32_t parent = 0;
};

Tag Decode(const kesto::platform::CanvasRecord& r) {
    auto at = [&](int o) {
        int32_t v = 0;
        std::memcpy(&v, r.bytes().constData() + o, 4);
        return v;
    };
    Tag t{r.kind, at(36), r.bytes().mid(44, 16), r.bytes().mid(kGdiCommentTagHeaderSize),
          at(28), at(32)};
    t.tag.truncate(t.tag.indexOf('\0'));
    return t;
}

class PdfFixture : public PaintFixture {
public:
    std::unique_ptr<RecordingCanvas> PaintPdf(int32_t run, TWPPaintModes modes = {}) {
        link.FPDFTaggedRun = run;
        modes.insert(wppOutputToPDF);
        return Paint(modes, -1, -1, 0, CanvasOutput::Pdf);
    }
    static std::vector<const kesto::platform::CanvasRecord*>
    Comments(const RecordingCanvas& c, std::initializer_list<int> kinds) {
        std::vector<const kesto::platform::CanvasRecord*> out;
        for (const auto* r : Records(c, CanvasOp::Comment))
            for (int k : kinds)
                if (r->kind == k) out.push_back(r);
        return out;
    }
    static std::vector<Tag> Tags(const RecordingCanvas& c) {
        std::vector<Tag> out;
        for (const auto* r :
             Comments(c, {gcStructElement, gcBeginMarkedContent, gcEndMarkedContent}))
            out.push_back(Decode(*r));
        return out;
    }
    static int Count(const std::vector<Tag>& tags, int kind, const char* name) {
        int n = 0;
        for (const Tag& t : tags)
            if (t.kind == kind && t.tag == name) ++n;
        return n;
    }
    // Every marked content opened is closed again.
    static bool Balanced(const std::vector<Tag>& tags) {
        int open = 0;
        for (const Tag& t : tags) {
            if (t.kind == gcBeginMarkedContent) ++open;
            if (t.kind == gcEndMarkedContent && --open < 0) return false;
        }
        return open == 0;
    }
};

class TablePdf : public PdfFixture {
public:
    TablePdf() {
        table = body->FirstPar();
        table->SetParagraphType(wpIsTable);
        for (int r = 0; r < 2; ++r)
            TableFixture::AddRow(table, 2,
                                 [r](int c) { return QStringLiteral("r%1c%2").arg(r).arg(c); });
    }
    TParagraph* table = nullptr;
};

} // namespace

TEST(PdfCommentsPaint, TableStructureOncePerTaggedRun) {
    TablePdf f;
    f.Layout();
    TParagraph* cell = TableFixture::Cell(f.table, 0, 0);
    TParagraph* row = TableFixture::Row(f.table, 0);
    ASSERT_NE(cell, nullptr);

    auto first = f.PaintPdf(1);
    const std::vector<Tag> tags = PdfFixture::Tags(*first);
    EXPECT_EQ(PdfFixture::Count(tags, gcStructElement, "Table"), 1);
    EXPECT_EQ(PdfFixture::Count(tags, gcStructElement, "TR"), 2);
    EXPECT_EQ(PdfFixture::Count(tags, gcStructElement, "TD"), 4);
    EXPECT_EQ(PdfFixture::Count(tags, gcStructElement, "P"), 0);
    // Every cell's text is marked content of its "TD".
    EXPECT_EQ(PdfFixture::Count(tags, gcBeginMarkedContent, "TD"), 4);
    EXPECT_TRUE(PdfFixture::Balanced(tags));
    // The first records byte for byte: the table hangs below nothing, the
    // row below the table, the cell below the row.
    const auto structure = PdfFixture::Comments(*first, {gcStructElement});
    ASSERT_GE(structure.size(), 3u);
    EXPECT_EQ(
        structure[0]->bytes(),
        MakeGdiCommentTagRecord(gcStructElement, 0, int32_t(f.table->IDPTR()), 0, {}, "Table", {}));
    EXPECT_EQ(structure[1]->bytes(),
              MakeGdiCommentTagRecord(gcStructElement, 0, int32_t(row->IDPTR()),
                                      int32_t(f.table->IDPTR()), {}, "TR", {}));
    EXPECT_EQ(structure[2]->bytes(),
              MakeGdiCommentTagRecord(gcStructElement, 0, int32_t(cell->IDPTR()),
                                      int32_t(row->IDPTR()), {}, "TD", {}));

    // Painted again in the same run: no structure elements a second time.
    auto again = f.PaintPdf(1);
    const std::vector<Tag> tags2 = PdfFixture::Tags(*again);
    EXPECT_EQ(PdfFixture::Comments(*again, {gcStructElement}).size(), 0u);
    EXPECT_EQ(PdfFixture::Count(tags2, gcBeginMarkedContent, "TD"), 4);

    // A new run writes them again.
    auto next = f.PaintPdf(2);
    const std::vector<Tag> tags3 = PdfFixture::Tags(*next);
    EXPECT_EQ(PdfFixture::Count(tags3, gcStructElement, "Table"), 1);
    EXPECT_EQ(PdfFixture::Count(tags3, gcStructElement, "TD"), 4);

    // Paragraphs only: one "P" per cell, no table structure.
    f.link.FPDFTagOnlyParagraphs = true;
    auto ponly = f.PaintPdf(3);
    const std::vector<Tag> tags4 = PdfFixture::Tags(*ponly);
    EXPECT_EQ(PdfFixture::Count(tags4, gcStructElement, "P"), 4);
    EXPECT_EQ(PdfFixture::Comments(*ponly, {gcStructElement}).size(), 4u);
    EXPECT_EQ(PdfFixture::Count(tags4, gcBeginMarkedContent, "P"), 4);
    EXPECT_EQ(PdfFixture::Count(tags4, gcBeginMarkedContent, "TD"), 0);

    // Without a tagged run, and on the screen, no structure at all.
    auto untagged = f.PaintPdf(0);
    EXPECT_TRUE(PdfFixture::Tags(*untagged).empty());
    f.link.FPDFTaggedRun = 9;
    auto screen = f.Paint();
    EXPECT_TRUE(PdfFixture::Tags(*screen).empty());
}

TEST(PdfCommentsPaint, ParagraphTagCarriesItsStyleNumber) {
    PdfFixture f;
    TParagraph* plain = f.AddPar(QStringLiteral("eins"));
    TParagraph* styled = f.AddPar(QStringLiteral("zwei"));
    TWPRTFStyleCollection* styles = f.props()->ParStyles();
    for (int i = 0; i < 5 && styles->GetID(styles->AddStyle(QStringLiteral("S%1").arg(i))) < 3;
         ++i) {
    }
    styled->ASetBaseStyle(3);
    ASSERT_EQ(styled->Style(), 3);
    f.AddPar(QString()); // a line without characters leaves no tag open
    f.Layout();
    auto c = f.PaintPdf(1);
    const auto marked = PdfFixture::Comments(*c, {gcBeginMarkedContent});
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0]->bytes(), MakeGdiCommentTagRecord(gcBeginMarkedContent, 8,
                                                          int32_t(plain->IDPTR()), 0, {}, "P", {}));
    EXPECT_EQ(marked[1]->bytes(),
              MakeGdiCommentTagRecord(gcBeginMarkedContent, 8, int32_t(styled->IDPTR()), 0, {}, "P",
                                      "/StyNo 3;"));
    EXPECT_TRUE(PdfFixture::Balanced(PdfFixture::Tags(*c)));
    // Paragraphs outside tables are not marked as written: the mark would
    // give each of them a block of layout values, and no structure above
    // them is written anyway.
    EXPECT_EQ(plain->RunID(), 0);
    EXPECT_EQ(styled->RunID(), 0);
    auto again = f.PaintPdf(1);
    EXPECT_EQ(PdfFixture::Tags(*again).size(), PdfFixture::Tags(*c).size());
}

TEST(PdfCommentsPaint, UnderlineIsALayoutArtifactInsideItsParagraph) {
    PdfFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("ab cd"), f.Attr(QStringLiteral("Arial")));
    TWPCharAttr ul = f.Attr(QStringLiteral("Arial"));
    ul.SetCode(WPAT_UnderlineMode, 1);
    uint32_t word = 0;
    f.props()->Attributes()->SetCharAttr(word, ul);
    for (int i = 3; i < 5; ++i)
        p->CharAttr[size_t(i)] = word;
    f.Layout();
    auto c = f.PaintPdf(1);
    const std::vector<Tag> tags = PdfFixture::Tags(*c);
    ASSERT_EQ(tags.size(), 6u);
    EXPECT_EQ(tags[0].kind, gcBeginMarkedContent);
    EXPECT_EQ(tags[0].sub, 8);
    EXPECT_EQ(tags[1].kind, gcEndMarkedContent);
    EXPECT_EQ(tags[2].kind, gcBeginMarkedContent);
    EXPECT_EQ(tags[2].sub, 4);
    EXPECT_EQ(tags[2].tag, "Layout");
    EXPECT_EQ(tags[3].kind, gcEndMarkedContent);
    // The paragraph goes on, without its style text.
    EXPECT_EQ(tags[4].kind, gcBeginMarkedContent);
    EXPECT_EQ(tags[4].sub, 8);
    EXPECT_EQ(tags[4].tag, "P");
    EXPECT_EQ(tags[4].own, int32_t(p->IDPTR()));
    EXPECT_TRUE(tags[4].text.isEmpty());
    EXPECT_EQ(tags[5].kind, gcEndMarkedContent);
    // The underline is drawn between the Layout records.
    const auto& recs = c->records();
    int layoutAt = -1, lineAt = -1, endAt = -1;
    for (int i = 0; i < int(recs.size()); ++i) {
        if (recs[size_t(i)].op == CanvasOp::Comment &&
            recs[size_t(i)].kind == gcBeginMarkedContent && Decode(recs[size_t(i)]).sub == 4)
            layoutAt = i;
        if (layoutAt >= 0 && lineAt < 0 && recs[size_t(i)].op == CanvasOp::Line) lineAt = i;
        if (lineAt >= 0 && endAt < 0 && recs[size_t(i)].op == CanvasOp::Comment &&
            recs[size_t(i)].kind == gcEndMarkedContent)
            endAt = i;
    }
    EXPECT_TRUE(layoutAt >= 0 && lineAt > layoutAt && endAt > lineAt);
}

TEST(PdfCommentsPaint, CharacterSpacingStateChangesAndEndsWithThePage) {
    PdfFixture f;
    // Measuring marks the paragraphs whose characters are spaced.
    TWPCharAttr spaced = f.Attr(QStringLiteral("Arial"));
    spaced.SetCode(WPAT_CharSpacing, 40);
    f.AddPar(QStringLiteral("eins"));
    f.AddPar(QStringLiteral("zwei"), spaced);
    f.AddPar(QStringLiteral("drei"), spaced);
    f.AddPar(QStringLiteral("vier"));
    f.AddPar(QStringLiteral("fuenf"), spaced);
    f.Layout();
    ASSERT_TRUE(f.body->FirstPar()->NextPar()->prop.contains(paprHasCharSpacing));
    auto c = f.PaintPdf(0);
    std::vector<int> kinds;
    for (const auto* r : PdfFixture::Comments(*c, {gcCharSpacingBegin, gcCharSpacingEnd})) {
        kinds.push_back(r->kind);
        EXPECT_EQ(r->bytes(), MakeGdiCommentRecord(r->kind, kGdiCommentMagicAnsi, {}, {}));
    }
    EXPECT_EQ(kinds, (std::vector<int>{604, 605, 604, 605}));
    // On the screen no spacing comments.
    auto screen = f.Paint();
    EXPECT_TRUE(PdfFixture::Comments(*screen, {gcCharSpacingBegin, gcCharSpacingEnd}).empty());
}

TEST(PdfCommentsPaint, HyperlinksPerLineAndBookmarks) {
    PdfFixture f;
    TParagraph* p = f.AddPar(QString());
    // 70 characters inside the link: it goes on over the line end.
    TWPTextObj* link = p->AppendNewObjectPair(wpobjHyperlink, QString(70, u'x'), 0);
    ASSERT_NE(link, nullptr);
    link->SetSource(QStringLiteral("https://schule.example/plan"));
    p->Append(wpobjBookmark, false, QStringLiteral("Anfang"), QString(), 0);
    f.Layout();
    ASSERT_GE(p->Lines.size(), 2u);
    auto c = f.PaintPdf(0);
    const auto links = PdfFixture::Comments(*c, {gcHyperlink, gcHyperlinkPoints});
    ASSERT_EQ(links.size(), 4u);
    for (size_t i = 0; i < links.size(); i += 2) {
        EXPECT_EQ(links[i]->kind, gcHyperlinkPoints);
        EXPECT_EQ(links[i + 1]->kind, gcHyperlink);
        WPGdiCommentRecord pts, dev;
        ASSERT_TRUE(ReadGdiCommentRecord(links[i]->bytes(), pts));
        ASSERT_TRUE(ReadGdiCommentRecord(links[i + 1]->bytes(), dev));
        EXPECT_EQ(dev.Data, "https://schule.example/plan");
        EXPECT_EQ(pts.Data, dev.Data);
        // The rectangle in points: 72 / 600 of the device rectangle.
        EXPECT_EQ(pts.Rect.Left, kesto::platform::MulDiv(dev.Rect.Left, 72, 600));
        EXPECT_EQ(pts.Rect.Top, kesto::platform::MulDiv(dev.Rect.Top, 72, 600));
        EXPECT_EQ(pts.Rect.Bottom, kesto::platform::MulDiv(dev.Rect.Bottom, 72, 600));
        EXPECT_GT(dev.Rect.Right, dev.Rect.Left);
    }
    WPGdiCommentRecord first, second;
    ASSERT_TRUE(ReadGdiCommentRecord(links[1]->bytes(), first));
    ASSERT_TRUE(ReadGdiCommentRecord(links[3]->bytes(), second));
    // One rectangle per line, one line apart.
    EXPECT_EQ(second.Rect.Top - first.Rect.Top, f.Line(0, 1)->Y - f.Line(0, 0)->Y);
    EXPECT_EQ(f.link.FPaintLastHyperlinkTag, 0);

    const auto marks = PdfFixture::Comments(*c, {gcBookmark});
    ASSERT_EQ(marks.size(), 1u);
    WPGdiCommentRecord mark;
    ASSERT_TRUE(ReadGdiCommentRecord(marks[0]->bytes(), mark));
    EXPECT_EQ(mark.Data, "Anfang");

    // The screen gets no link comments.
    auto screen = f.Paint();
    EXPECT_TRUE(
        PdfFixture::Comments(*screen, {gcHyperlink, gcHyperlinkPoints, gcBookmark}).empty());
}

// A list inside a list item is a list of its own inside that item's body,
// after the item's text; an item that goes back out joins the list it
// stands in again. Lists nest by their items' left indent, then by their
// numbering level (an outline's levels at one indent), as HTML pages and
// word processors set them.
TEST(PdfCommentsPaint, ListsInsideListItemsAreInsideTheirBodies) {
    struct Item {
        const char* text;
        int32_t indent, level; // level 0: a plain list style
    };
    struct Case {
        const char* what;
        std::vector<Item> items;
        // Per item, the item whose body holds its list ("-": a list at the
        // top), and per item the item that started its list.
        const char* parents;
        const char* lists;
    };
    const Case cases[] = {
        {"three levels and back",
         {{"a", 360, 0},
          {"b", 720, 0},
          {"c", 1080, 0},
          {"d", 720, 0},
          {"e", 360, 0},
          {"f", 720, 0}},
         "- a b a - e",
         "a b c b a f"},
        {"outline levels at one indent",
         {{"a", 0, 1}, {"b", 0, 2}, {"c", 0, 2}, {"d", 0, 1}},
         "- a a -",
         "a b b a"},
        // An item further out than the list's first goes on in that list,
        // and items further in than itself go into it.
        {"back out past the first level",
         {{"a", 720, 0}, {"b", 1080, 0}, {"c", 360, 0}, {"d", 720, 0}},
         "- a - c",
         "a b a d"},
        {"one level", {{"a", 360, 0}, {"b", 360, 0}}, "- -", "a a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PdfFixture f;
        TWPRTFNumberStyleCollection* numbers = f.props()->NumberStyles();
        const int32_t bullet =
            numbers->AddNumberStyle(wp_bullet, QString(), QString(), QString(), 0, 0, false, 0, 0);
        std::vector<int32_t> outline(10, 0);
        for (int32_t l = 1; l <= 9; ++l) {
            TWPRTFNumberingStyle* e = numbers->AddOutlineStyle(1, l);
            e->SetStyle(wp_1);
            outline[size_t(l)] = e->id();
        }
        std::map<int32_t, char> items; // paragraph id -> its item's letter
        for (const Item& i : c.items) {
            TParagraph* p = f.AddPar(QLatin1String(i.text));
            p->ASet(WPAT_NumberStyle, i.level ? outline[size_t(i.level)] : bullet);
            if (i.level) p->ASet(WPAT_NumberLevel, i.level);
            p->ASet(WPAT_IndentLeft, i.indent);
            p->ASet(WPAT_IndentFirst, -360);
            items[int32_t(p->IDPTR())] = i.text[0];
        }
        f.Layout();
        auto canvas = f.PaintPdf(1);
        const std::vector<Tag> tags = PdfFixture::Tags(*canvas);
        EXPECT_TRUE(PdfFixture::Balanced(tags));
        // The lists by their ids: the item whose body holds each.
        std::map<int32_t, QString> listParent, listStart;
        QStringList parents, lists;
        for (const Tag& t : tags) {
            if (t.kind != gcStructElement) continue;
            if (t.tag == "L") {
                // A list's parent is the body of an item written before it.
                const auto parent = items.find(t.parent);
                EXPECT_TRUE(t.parent == 0 || parent != items.end()) << t.parent;
                listParent[t.own] = parent == items.end() ? QStringLiteral("-")
                                                          : QString(QLatin1Char(parent->second));
                // Its id is its first item's paragraph id with a bit set.
                for (const auto& [id, letter] : items)
                    if ((uint32_t(t.own) & ~uint32_t(0x70000000)) == uint32_t(id))
                        listStart[t.own] = QString(QLatin1Char(letter));
            }
            if (t.tag == "LI") {
                ASSERT_TRUE(listParent.count(t.parent)) << "an item of no list";
                parents << listParent[t.parent];
                lists << listStart[t.parent];
            }
        }
        EXPECT_EQ(parents.join(' ').toStdString(), c.parents);
        EXPECT_EQ(lists.join(' ').toStdString(), c.lists);
        // Every item has its label and body.
        EXPECT_EQ(PdfFixture::Count(tags, gcStructElement, "Lbl"), int(c.items.size()));
        EXPECT_EQ(PdfFixture::Count(tags, gcStructElement, "LBody"), int(c.items.size()));
    }
}

TEST(PdfCommentsPaint, HostileStructures) {
    // A table nested 20 deep: every element once, the marked content
    // balanced.
    {
        PdfFixture f;
        TParagraph* table = f.body->FirstPar();
        table->SetParagraphType(wpIsTable);
        TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
        cell->InsertQuickly(0, QStringLiteral("0"), 0);
        for (int depth = 1; depth < 20; ++depth) {
            TParagraph* inner = cell->AppendChild();
            inner->SetParagraphType(wpIsTable);
            cell = inner->AppendNewRow(true)->AppendNewCell(true);
            cell->InsertQuickly(0, QString::number(depth), 0);
        }
        f.Layout();
        auto c = f.PaintPdf(1);
        const std::vector<Tag> tags = PdfFixture::Tags(*c);
        EXPECT_TRUE(PdfFixture::Balanced(tags));
        std::set<int32_t> seen;
        for (const Tag& t : tags)
            if (t.kind == gcStructElement) {
                EXPECT_TRUE(seen.insert(t.own).second) << t.tag.data();
            }
        EXPECT_EQ(PdfFixture::Count(tags, gcStructElement, "Table"),
                  PdfFixture::Count(tags, gcStructElement, "TR"));
    }
    // A hyperlink whose closing object is missing: the rectangle reaches
    // the line end, the link stays open for the next line.
    {
        PdfFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("ab"));
        TWPTextObj* open = p->InsertNewObject(1, wpobjHyperlink, false, false, 0);
        ASSERT_NE(open, nullptr);
        open->SetMode({wpobjIsOpening}); // its closing half is missing
        open->NewTag();
        open->SetSource(QStringLiteral("x"));
        f.Layout();
        auto c = f.PaintPdf(0);
        const auto links = PdfFixture::Comments(*c, {gcHyperlink});
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0]->rect.right(), f.Line(0, 0)->x + f.Line(0, 0)->w - 1);
        EXPECT_NE(f.link.FPaintLastHyperlinkTag, 0);
    }
}
