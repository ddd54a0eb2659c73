// Footnote texts at the foot of the page of their mark: the room they take
// comes off the page's text area, a line whose notes no longer fit goes to
// the next page with them, several notes stack in the order of their marks
// and each page shows its own; the painter draws them below a separator
// (fixed-metric device: characters 10 x 20 pixels at 600 dpi, text area
// 600 x 600 pixels at (300, 300); the separator takes 600 / 8 = 75 pixels).
#include "paint_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/layout/footnote_area.h"
#include "engine/layout/object_measure.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;

namespace {

constexpr int32_t TextTop = 300, TextBottom = 900, LineH = 20, Separator = 75;

TWPTextObj* AddNote(TParagraph* p, const QString& text, const QString& mark = QString()) {
    TWPTextObj* obj = p->AppendNewObject(wpobjFootnote, false, false, 0);
    obj->SetSource(text);
    if (!mark.isEmpty()) obj->SetParams(mark);
    return obj;
}

// The page of the first line of `par`.
int32_t PageOf(const FormatFixture& f, const TParagraph* par) {
    for (int32_t i = 0; i < f.body->_PageListCount(); ++i) {
        const TWPVirtPage* pg = f.body->GetAPage(i);
        for (int32_t k = 0; pg && k < pg->LineCount(); ++k)
            if (pg->LineAt(k)->Par == par) return i;
    }
    return -1;
}

struct NoteFrame {
    int32_t y, h;
    QString text;
};

// The note frames of a page, top to bottom, with the text of their blocks.
std::vector<NoteFrame> NoteFrames(const FormatFixture& f, int32_t page) {
    std::vector<NoteFrame> out;
    TWPVirtPage* pg = f.body->GetAPage(page);
    for (int32_t i = 0; pg && i < pg->RTFDataFrameCount(); ++i) {
        const TWPVirtPageRTFDataFrame* fr = pg->RTFDataFrame(i);
        if (!fr || !fr->RTFData || fr->RTFData->Kind() != wpIsFootnote) continue;
        QString t;
        for (TParagraph* p = fr->RTFData->_FFirstPar(); p; p = p->NextPar()) {
            if (!t.isEmpty()) t += QLatin1Char('/');
            t += p->Text();
        }
        out.push_back({fr->Y, fr->h, t});
    }
    return out;
}

} // namespace

TEST(FootnoteArea, NotesStandAtTheFootOfThePageOfTheirMarks) {
    PaintFixture f;
    TParagraph* a = f.body->FirstPar();
    a->SetText(QStringLiteral("Erster Satz"), TWPCharAttr{});
    AddNote(a, QStringLiteral(" Anmerkung eins"));
    TParagraph* b = f.AddPar(QStringLiteral("Zweiter Satz"));
    AddNote(b, QStringLiteral("Zeile A\nZeile B"));
    TParagraph* c = f.AddPar(QStringLiteral("Dritter Satz"));
    AddNote(c, QStringLiteral("Eigenes Zeichen"), QStringLiteral("*"));
    f.Layout();
    ASSERT_EQ(f.body->_PageListCount(), 1);
    const std::vector<NoteFrame> notes = NoteFrames(f, 0);
    ASSERT_EQ(notes.size(), 3u);
    // Numbered in the order of their marks; a note with a mark of its own
    // keeps it; the text follows the mark as the note holds it (a blank
    // only where the text has one); a line break of the text starts a
    // paragraph.
    EXPECT_EQ(notes[0].text, QStringLiteral("1 Anmerkung eins"));
    EXPECT_EQ(notes[1].text, QStringLiteral("2Zeile A/Zeile B"));
    EXPECT_EQ(notes[2].text, QStringLiteral("*Eigenes Zeichen"));
    // Stacked from the foot of the text area upwards.
    EXPECT_EQ(notes[0].h, LineH);
    EXPECT_EQ(notes[1].h, 2 * LineH);
    EXPECT_EQ(notes[2].y + notes[2].h, TextBottom);
    EXPECT_EQ(notes[1].y + notes[1].h, notes[2].y);
    EXPECT_EQ(notes[0].y + notes[0].h, notes[1].y);
}

TEST(FootnoteArea, TheNotesRoomComesOffThePage) {
    struct Case {
        const char* name;
        int notePar;  // 1-based paragraph holding the note (0: none)
        int pars;     // one-line paragraphs
        int onFirst;  // of them on the first page
        int notePage; // the page of the note
    };
    // 30 lines fill a page. A note takes its line (20) and the separator
    // (75): a page with one note holds 25 lines; a mark in the 26th line
    // takes its line to the next page.
    const Case cases[] = {
        {"without notes", 0, 30, 30, -1},
        {"a note in the first line", 1, 30, 25, 0},
        {"a note in the 25th line stays", 25, 30, 25, 0},
        {"a note in the 26th line moves its line on", 26, 30, 25, 1},
        {"a note in the last line moves its line on", 30, 30, 29, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        std::vector<TParagraph*> pars;
        for (int i = 1; i <= c.pars; ++i) {
            TParagraph* p = f.AddPar(QStringLiteral("Zeile %1").arg(i));
            if (i == c.notePar) AddNote(p, QStringLiteral("Die Anmerkung"));
            pars.push_back(p);
        }
        f.Layout();
        int onFirst = 0;
        for (TParagraph* p : pars)
            onFirst += PageOf(f, p) == 0;
        EXPECT_EQ(onFirst, c.onFirst);
        for (int32_t pg = 0; pg < f.body->_PageListCount(); ++pg) {
            const auto notes = NoteFrames(f, pg);
            if (pg == c.notePage) {
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_EQ(notes[0].y + notes[0].h, TextBottom);
                // The mark's line stands on the page of its note.
                EXPECT_EQ(PageOf(f, pars[size_t(c.notePar - 1)]), pg);
            } else {
                EXPECT_TRUE(notes.empty()) << "page " << pg;
            }
        }
        // No text line reaches into the notes.
        const TWPVirtPage* page = f.body->GetAPage(std::max(0, c.notePage));
        const auto notes = NoteFrames(f, std::max(0, c.notePage));
        for (int32_t k = 0; !notes.empty() && k < page->LineCount(); ++k)
            EXPECT_LE(page->LineAt(k)->Y + page->LineAt(k)->h, notes[0].y - Separator);
    }
}

TEST(FootnoteArea, EachPageShowsItsOwnNotesAndNumbersGoOn) {
    PaintFixture f;
    std::vector<TParagraph*> pars;
    for (int i = 1; i <= 40; ++i) {
        TParagraph* p = f.AddPar(QStringLiteral("Zeile %1").arg(i));
        if (i == 2 || i == 35) AddNote(p, QStringLiteral("Fussnote zu %1").arg(i));
        pars.push_back(p);
    }
    f.Layout();
    ASSERT_EQ(f.body->_PageListCount(), 2);
    const auto first = NoteFrames(f, 0), second = NoteFrames(f, 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].text, QStringLiteral("1Fussnote zu 2"));
    EXPECT_EQ(second[0].text, QStringLiteral("2Fussnote zu 35"));
    EXPECT_EQ(PageOf(f, pars[34]), 1);

    // Deleting the first note's mark renumbers the second and empties the
    // first page's foot.
    TParagraph* p2 = pars[1];
    p2->DeleteChar(p2->CharCount - 1);
    p2->prop.insert(paprMustInit);
    f.Layout();
    EXPECT_TRUE(NoteFrames(f, 0).empty());
    const int32_t last = f.body->_PageListCount() - 1;
    const auto moved = NoteFrames(f, last);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].text, QStringLiteral("1Fussnote zu 35"));
}

TEST(FootnoteArea, ANoteTallerThanThePageStaysBelowItsLine) {
    PaintFixture f;
    TParagraph* a = f.body->FirstPar();
    a->SetText(QStringLiteral("Kurz"), TWPCharAttr{});
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    AddNote(a, lines.join(QLatin1Char('\n')));
    TParagraph* b = f.AddPar(QStringLiteral("Danach"));
    f.Layout();
    const auto notes = NoteFrames(f, 0);
    ASSERT_EQ(notes.size(), 1u);
    // The mark's line stays at the top; the note starts below it and the
    // separator, never over the text.
    EXPECT_EQ(PageOf(f, a), 0);
    EXPECT_GE(notes[0].y, TextTop + LineH + Separator);
    EXPECT_GT(PageOf(f, b), 0);
}

TEST(FootnoteArea, ThePainterDrawsTheNotesBelowASeparator) {
    for (const auto output :
         {kesto::platform::CanvasOutput::Raster, kesto::platform::CanvasOutput::Pdf}) {
        SCOPED_TRACE(output == kesto::platform::CanvasOutput::Pdf ? "pdf" : "raster");
        PaintFixture f;
        TParagraph* a = f.body->FirstPar();
        a->SetText(QStringLiteral("Satz"), TWPCharAttr{});
        AddNote(a, QStringLiteral("Anmerkung"));
        f.Layout();
        auto canvas = f.Paint({}, -1, -1, 0, output);
        const QString texts = PaintFixture::Texts(*canvas);
        EXPECT_TRUE(texts.contains(QStringLiteral("Anmerkung"))) << texts.toStdString();
        // The text of the note is written at the foot of the page.
        int32_t noteY = -1;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::Text))
            if (r->placed().run.text.contains(QStringLiteral("Anmerkung"))) noteY = r->from.y();
        EXPECT_GT(noteY, TextBottom - LineH);
        EXPECT_LE(noteY, TextBottom);
        // A black bar a quarter of the text width above the notes, as word
        // processors draw it, half a point thick (600 / 144 = 4 pixels), a
        // millimetre (24 pixels) above the notes' first line.
        int separators = 0;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect)) {
            if (r->rect.width() != 150 || r->color != QColor(Qt::black)) continue;
            ++separators;
            EXPECT_EQ(r->rect.left(), TextTop);
            EXPECT_EQ(r->rect.height(), 4);
            EXPECT_EQ(r->rect.top() + r->rect.height(), TextBottom - LineH - 24);
        }
        EXPECT_EQ(separators, 1);
    }
}

// Endnotes follow the text on pages of their own, from the top of the
// first page after its last, with no separator there; footnotes stay at
// the foot of their pages. A page that is full goes on to the next.
TEST(FootnoteArea, EndnotesFollowTheTextOnPagesOfTheirOwn) {
    PaintFixture f;
    TParagraph* a = f.body->FirstPar();
    a->SetText(QStringLiteral("Eins"), TWPCharAttr{});
    AddNote(a, QStringLiteral("Die Endnote"))->SetIParam(WPNoteIsEndnote);
    TParagraph* b = f.AddPar(QStringLiteral("Zwei"));
    AddNote(b, QStringLiteral("Die Fussnote"));
    f.AddPar(QStringLiteral("Drei"));
    f.Layout();
    ASSERT_EQ(f.body->_PageListCount(), 2);
    // Endnotes count apart from footnotes, in small roman numbers.
    const auto onText = NoteFrames(f, 0);
    ASSERT_EQ(onText.size(), 1u);
    EXPECT_EQ(onText[0].text, QStringLiteral("1Die Fussnote"));
    EXPECT_EQ(onText[0].y + onText[0].h, TextBottom);
    const auto after = NoteFrames(f, 1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].text, QStringLiteral("iDie Endnote"));
    EXPECT_EQ(after[0].y, TextTop);
    EXPECT_EQ(f.body->GetAPage(0)->LineCount(), 3);
    EXPECT_EQ(f.body->GetAPage(1)->LineCount(), 0);
    // The page is numbered with the others.
    EXPECT_EQ(f.body->GetAPage(1)->PageNr(), 2);
    // The endnotes' page has no separator; the text's page has one above
    // its footnote.
    for (const int page : {0, 1}) {
        SCOPED_TRACE(page);
        auto canvas = f.Paint({}, -1, -1, page);
        bool separator = false;
        for (const auto* r : PaintFixture::Records(*canvas, CanvasOp::FillRect))
            separator = separator || (r->rect.width() == 150 && r->color == QColor(Qt::black));
        EXPECT_EQ(separator, page == 0);
    }

    // 35 endnotes of one line each: 30 fill the first page of notes.
    PaintFixture g;
    TParagraph* first = g.body->FirstPar();
    first->SetText(QStringLiteral("Text"), TWPCharAttr{});
    for (int i = 0; i < 35; ++i)
        AddNote(first, QStringLiteral("Endnote %1").arg(i + 1))->SetIParam(WPNoteIsEndnote);
    g.Layout();
    ASSERT_EQ(g.body->_PageListCount(), 3);
    EXPECT_TRUE(NoteFrames(g, 0).empty());
    const auto full = NoteFrames(g, 1);
    const auto rest = NoteFrames(g, 2);
    EXPECT_EQ(full.size() + rest.size(), 35u);
    ASSERT_FALSE(full.empty());
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(full.front().text, QStringLiteral("iEndnote 1"));
    EXPECT_LE(full.back().y + full.back().h, TextBottom);
    EXPECT_EQ(rest.front().y, TextTop);
    EXPECT_EQ(rest.back().text, QStringLiteral("xxxvEndnote 35"));
    // Without the endnotes their pages go again.
    while (first->CharCount > 0 && first->IsCharObject(first->CharCount - 1))
        first->DeleteChar(first->CharCount - 1);
    first->prop.insert(paprMustInit);
    g.Layout();
    EXPECT_EQ(g.body->_PageListCount(), 1);
    EXPECT_TRUE(NoteFrames(g, 0).empty());
}

// The marks of notes, in the text and before the notes' texts, are in the
// numbering the document gives notes of their kind; footnotes and endnotes
// count apart. Without one footnotes count 1, 2 and endnotes i, ii.
TEST(FootnoteArea, NotesAreNumberedAsTheDocumentNumbersThem) {
    const struct {
        TWPNoteNumbering footnotes, endnotes;
        const char* marks; // in the text: footnote, endnote, footnote, endnote
    } cases[] = {
        {wpNoteNumberDefault, wpNoteNumberDefault, "1 i 2 ii"},
        {wpNoteNumberRomanUpperCase, wpNoteNumberArabic, "I 1 II 2"},
        {wpNoteNumberLetterLowerCase, wpNoteNumberLetterUpperCase, "a A b B"},
        {wpNoteNumberArabic, wpNoteNumberRomanLowerCase, "1 i 2 ii"},
        {wpNoteNumberDefault, wpNoteNumberRomanUpperCase, "1 I 2 II"},
    };
    for (const auto& c : cases) {
        const QStringList marks = QString::fromLatin1(c.marks).split(QLatin1Char(' '));
        SCOPED_TRACE(c.marks);
        PaintFixture f;
        f.doc.Header()->SetFootnoteNumbering(c.footnotes);
        f.doc.Header()->SetEndnoteNumbering(c.endnotes);
        TParagraph* a = f.body->FirstPar();
        a->SetText(QStringLiteral("Eins"), TWPCharAttr{});
        AddNote(a, QStringLiteral("Fuss A"));
        AddNote(a, QStringLiteral("End A"))->SetIParam(WPNoteIsEndnote);
        TParagraph* b = f.AddPar(QStringLiteral("Zwei"));
        AddNote(b, QStringLiteral("Fuss B"));
        AddNote(b, QStringLiteral("End B"))->SetIParam(WPNoteIsEndnote);
        f.Layout();
        ASSERT_EQ(f.body->_PageListCount(), 2);
        QStringList footnotes, endnotes;
        for (const NoteFrame& n : NoteFrames(f, 0))
            footnotes << n.text;
        for (const NoteFrame& n : NoteFrames(f, 1))
            endnotes << n.text;
        EXPECT_EQ(footnotes, (QStringList{marks[0] + QStringLiteral("Fuss A"),
                                          marks[2] + QStringLiteral("Fuss B")}));
        EXPECT_EQ(endnotes, (QStringList{marks[1] + QStringLiteral("End A"),
                                         marks[3] + QStringLiteral("End B")}));
        // The marks the notes show in the text, in their order.
        QStringList inText;
        for (TParagraph* p : {a, b})
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (p->IsCharObject(i))
                    inText << WPNoteNumberText(p->GetObjectRef(i), WPFootnoteNumber(p, i));
        EXPECT_EQ(inText, marks);
    }
}

// A long text with a note every few pages, laid out while the pages' line
// records are packed down to the last one used: placing the notes reads
// only the pages with notes, every other page stays packed (but the last
// page laid out), and each note stands where it stands with every page
// live.
TEST(FootnoteArea, PlacingTheNotesOfALongTextLeavesPagesWithoutNotesPacked) {
    struct Placed {
        int32_t pages = 0, withNotes = 0, livePagesWithoutNotes = 0;
        QStringList frames; // page, top, height and text of every note
    };
    auto layOut =
        [](size_t budget) {
            const size_t was = WPPageLinesLiveBudget();
            WPPageLinesLiveBudget() = budget;
            Placed out;
            {
                PaintFixture f;
                // 30 one-line paragraphs fill a page; a note in every 100th.
                for (int i = 1; i <= 1200; ++i) {
                    TParagraph* p = f.AddPar(QStringLiteral("Zeile %1").arg(i));
                    if (i % 100 == 50) AddNote(p, QStringLiteral("Anmerkung %1").arg(i));
                }
                f.Layout();
                out.pages = f.body->_PageListCount();
                for (int32_t pg = 0; pg < out.pages; ++pg) {
                    const std::vector<NoteFrame> notes = NoteFrames(f, pg);
                    if (!notes.empty())
                        ++out.withNotes;
                    else if (!f.body->GetAPage(pg)->LinesPacked())
                        ++out.livePagesWithoutNotes;
                    for (const NoteFrame& n : notes)
                        out.frames
                            << QStringLiteral("%1:%2:%3:%4").arg(pg).arg(n.y).arg(n.h).arg(n.text);
                }
            }
            WPPageLinesLiveBudget() = was;
            return out;
        };
    const Placed packed = layOut(0);
    const Placed live = layOut(SIZE_MAX);
    ASSERT_GE(packed.pages, 40);
    EXPECT_EQ(packed.withNotes, 12);
    EXPECT_LE(packed.livePagesWithoutNotes, 1);
    EXPECT_EQ(live.livePagesWithoutNotes, live.pages - live.withNotes);
    EXPECT_EQ(packed.pages, live.pages);
    EXPECT_EQ(packed.frames, live.frames);
    EXPECT_EQ(packed.frames.size(), 12);
}
