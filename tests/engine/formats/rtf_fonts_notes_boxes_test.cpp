// What LibreOffice and other word processors write into RTF and Kesto drew
// wrongly: a font table entry's alternative name ("\falt") for a font this
// machine lacks, an endnote ("\ftnalt" right after "\footnote"), and a
// paragraph framed on all four sides ("\box"). Read from the files in
// looks/, laid out with the font files and painted; the pages are kept as
// /tmp/kesto_rtf_looks_*.png and .pdf for a look.
#include "rtf_a5_page.h"

#include "engine/document/virt_page.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

QByteArray LooksFile(const char* name) {
    QFile f(SourceRoot() + QStringLiteral("/tests/engine/formats/looks/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LooksPage : public RtfA5Page {
public:
    explicit LooksPage(const QByteArray& rtf) : RtfA5Page(rtf) {}
    // The page as PNG and PDF, painted as the screen and the export do.
    QImage Keep(const QString& name) {
        QImage img(3496, 2480, QImage::Format_ARGB32);
        img.fill(Qt::white);
        {
            kesto::platform::PainterCanvas canvas(img, 600, 600);
            TWPPagePaintRequest r = Request(&canvas, {wppWhiteIsTransparent});
            TWPPagePainter(link).PaintRTFPage(r);
        }
        img.save(QStringLiteral("/tmp/kesto_rtf_looks_%1.png").arg(name));
        QPdfWriter writer(QStringLiteral("/tmp/kesto_rtf_looks_%1.pdf").arg(name));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QSizeF(8391 / 20.0, 5953 / 20.0), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        kesto::platform::PainterCanvas pdf(writer, kesto::platform::CanvasOutput::Pdf);
        TWPPagePaintRequest r = Request(&pdf, {wppOutputToPDF});
        TWPPagePainter(link).PaintRTFPage(r);
        return img;
    }
};

// The font file each written run that holds `word` was drawn with.
QStringList FilesOf(const kesto::platform::RecordingCanvas& c, const QString& word) {
    QStringList out;
    for (const auto* r : PaintFixture::Records(c, kesto::platform::CanvasOp::Text)) {
        const kesto::platform::PlacedText& t = r->placed();
        if (t.run.text.contains(word))
            out << (t.files.isEmpty() ? QString() : QFileInfo(t.files.front()).fileName());
    }
    return out;
}

bool Dark(QColor c) {
    return c.lightness() < 160;
}

// How many of the `n` points from `from` in steps of `step` have a dark
// pixel within three pixels across the run.
int DarkRun(const QImage& img, QPoint from, QPoint step, int n) {
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint p = from + step * i;
        for (int d = -3; d <= 3; ++d) {
            const QPoint q = step.x() ? p + QPoint(0, d) : p + QPoint(d, 0);
            if (img.rect().contains(q) && Dark(img.pixelColor(q))) {
                ++k;
                break;
            }
        }
    }
    return k;
}

} // namespace

// A missing font is drawn with the alternative its entry names when that
// one is here (also a Windows name with its twin), else by its class; a
// font that is here keeps its own face.
TEST(RtfFontsNotesBoxes, AMissingFontIsDrawnWithItsAlternativeName) {
    FormatUnits units;
    LooksPage f(LooksFile("font-alternative-name.rtf"));
    ASSERT_NE(f.body, nullptr);
    TWPRTFProps* props = f.doc.RTFProps();
    struct Entry {
        const char* name;
        const char* alt;
    };
    for (const Entry& e : {Entry{"Gibt Es Nicht Grotesk", "Liberation Mono"},
                           Entry{"Gibt Es Nicht Antiqua", "Courier New"},
                           Entry{"Gibt Es Auch Nicht", "Fehlt Ebenfalls"},
                           Entry{"DejaVu Serif", "Liberation Mono"}}) {
        SCOPED_TRACE(e.name);
        const int i = props->AddFontName(QString::fromLatin1(e.name));
        EXPECT_EQ(props->GetFontAltName(i), QString::fromLatin1(e.alt));
    }
    struct Case {
        const char* word;
        const char* file;
    };
    const Case cases[] = {
        {"Eins", "LiberationMono-Regular.ttf"},
        {"Zwei", "LiberationMono-Regular.ttf"}, // Courier New's twin
        {"Drei", "LiberationSans-Regular.ttf"}, // the alternative is missing too: the class
        {"Vier", "DejaVuSerif.ttf"},            // here: its own face
    };
    const auto canvas = f.Paint();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FilesOf(*canvas, QString::fromLatin1(c.word)),
                  QStringList{QString::fromLatin1(c.file)});
    }
    f.Keep(QStringLiteral("font_alternative"));
    // Written again, the entries keep their alternative names.
    const QByteArray again = WriteAs(f.doc, QStringLiteral("RTF"));
    EXPECT_TRUE(again.contains("Gibt Es Nicht Grotesk{\\*\\falt Liberation Mono};"))
        << again.constData();
    EXPECT_TRUE(again.contains("Gibt Es Nicht Antiqua{\\*\\falt Courier New};"));
    EXPECT_TRUE(again.contains("DejaVu Serif{\\*\\falt Liberation Mono};"));
    EXPECT_FALSE(again.contains("Liberation Serif{\\*\\falt"));
}

// The alternative name stands inside its entry only; the same word outside
// the font table, an empty one and one without its ";" read safely.
TEST(RtfFontsNotesBoxes, AlternativeNamesAreReadFromTheirEntryOnly) {
    FormatUnits units;
    struct Case {
        const char* rtf;
        const char* font;
        const char* alt;
        const char* text;
    };
    const Case cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss Eins{\\*\\falt Zwei};}}\\f0 Text\\par}", "Eins", "Zwei",
         "Text"},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss Eins{\\*\\falt  Zwei ;}}}\\f0 Text\\par}", "Eins", "Zwei",
         "Text"},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss Eins{\\*\\falt};}}\\f0 Text\\par}", "Eins", "", "Text"},
        {"{\\rtf1{\\fonttbl{\\f0 Eins;}}\\f0 Te{\\*\\falt Zwei}xt\\par}", "Eins", "", "Text"},
        {"{\\rtf1{\\fonttbl{\\f0 Eins{\\*\\falt Zwei};}{\\f1 Drei;}}\\f1 Text\\par}", "Drei", "",
         "Text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        Document d;
        TWPRTFDataBlock* body = ReadAs(d.doc, QByteArray(c.rtf), QStringLiteral("RTF"));
        ASSERT_NE(body, nullptr);
        const int i = d.props()->AddFontName(QString::fromLatin1(c.font));
        EXPECT_EQ(d.props()->GetFontAltName(i), QString::fromLatin1(c.alt));
        EXPECT_EQ(body->FirstPar()->Text(), QString::fromLatin1(c.text));
    }
}

namespace {

// The note objects of a block in text order.
std::vector<TWPTextObj*> Notes(TWPRTFDataBlock* body) {
    std::vector<TWPTextObj*> out;
    for (TParagraph* p = body->FirstPar(); p; p = p->NextPar())
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
                o && o->ObjType() == wpobjFootnote)
                out.push_back(o);
    return out;
}

// The frame of the note whose text holds `text` on page `pg`.
const TWPVirtPageRTFDataFrame* NoteFrame(const TWPVirtPage* pg, const QString& text) {
    for (int32_t i = 0; i < pg->RTFDataFrameCount(); ++i)
        if (const TWPVirtPageRTFDataFrame* fr = pg->RTFDataFrame(i);
            fr && fr->RTFData && fr->RTFData->Kind() == wpIsFootnote &&
            fr->RTFData->FirstPar()->Text().contains(text))
            return fr;
    return nullptr;
}

} // namespace

// LibreOffice writes an endnote as "{\\*\\footnote\\ftnalt \\chftn ...}" inside
// the group of its mark: it reads as an endnote, numbered "i", and stands
// at the top of a page of its own after the text, as LibreOffice sets it,
// while the footnote stands at the foot of the text's page. Each note's
// text keeps the tab after its number and its paragraph's hanging indent
// ("li340\\fi-340"), which the tab reaches.
TEST(RtfFontsNotesBoxes, LibreOfficeEndnotesStayEndnotes) {
    FormatUnits units;
    LooksPage f(LooksFile("libreoffice-endnote-and-boxes.rtf"));
    ASSERT_NE(f.body, nullptr);
    const std::vector<TWPTextObj*> notes = Notes(f.body);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->Source(), QStringLiteral("\tText der Fussnote."));
    EXPECT_NE(notes[0]->IParam(), WPNoteIsEndnote);
    EXPECT_EQ(notes[1]->Source(), QStringLiteral("\tText der Endnote."));
    EXPECT_EQ(notes[1]->IParam(), WPNoteIsEndnote);
    ASSERT_EQ(f.body->_PageListCount(), 2);
    const TWPVirtPage* pg = f.body->GetAPage(0);
    const TWPVirtPage* after = f.body->GetAPage(1);
    const TWPVirtPageRTFDataFrame* foot = NoteFrame(pg, QStringLiteral("Fussnote"));
    const TWPVirtPageRTFDataFrame* end = NoteFrame(after, QStringLiteral("Endnote"));
    ASSERT_NE(foot, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(NoteFrame(pg, QStringLiteral("Endnote")), nullptr);
    EXPECT_EQ(end->RTFData->FirstPar()->Text(), QStringLiteral("i\tText der Endnote."));
    EXPECT_EQ(foot->RTFData->FirstPar()->Text(), QStringLiteral("1\tText der Fussnote."));
    for (const TWPVirtPageRTFDataFrame* fr : {foot, end}) {
        EXPECT_EQ(fr->RTFData->FirstPar()->AGetDef(WPAT_IndentLeft, 0), 340);
        EXPECT_EQ(fr->RTFData->FirstPar()->AGetDef(WPAT_IndentFirst, 0), -340);
    }
    EXPECT_EQ(after->LineCount(), 0);
    EXPECT_EQ(end->Y, after->margintop());
    EXPECT_EQ(foot->Y + foot->h, 2480 - 300);
    f.Keep(QStringLiteral("notes_and_boxes"));
    // Written again and read back, the endnote stays one.
    const QByteArray again = WriteAs(f.doc, QStringLiteral("RTF"));
    Document d;
    TWPRTFDataBlock* back = ReadAs(d.doc, again, QStringLiteral("RTF"));
    ASSERT_NE(back, nullptr);
    const std::vector<TWPTextObj*> backNotes = Notes(back);
    ASSERT_EQ(backNotes.size(), 2u);
    EXPECT_NE(backNotes[0]->IParam(), WPNoteIsEndnote);
    EXPECT_EQ(backNotes[1]->IParam(), WPNoteIsEndnote);
    // So do the notes' texts and indents.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(backNotes[i]->Source(), notes[i]->Source()) << again.constData();
        TWPTextStyle* own = backNotes[i]->Style();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->AGetDef(WPAT_IndentLeft, 0), 340);
        EXPECT_EQ(own->AGetDef(WPAT_IndentFirst, 0), -340);
    }
}

// LibreOffice frames a paragraph with "\box\brdrs\brdrw10\brdrcf1\brsp57":
// all four sides are drawn, with and without shading. Two such paragraphs
// in a row share one frame: its top above the first, its bottom below the
// second, its sides along both.
TEST(RtfFontsNotesBoxes, LibreOfficeBoxedParagraphsShowAllFourSides) {
    FormatUnits units;
    LooksPage f(LooksFile("libreoffice-endnote-and-boxes.rtf"));
    ASSERT_NE(f.body, nullptr);
    const QImage img = f.Keep(QStringLiteral("notes_and_boxes"));
    const TWPVirtPage* pg = f.body->GetAPage(0);
    std::vector<QRect> boxes;
    for (TParagraph* p = f.body->FirstPar(); p; p = p->NextPar()) {
        if (!p->Text().startsWith(QLatin1String("Ein umrahmter"))) continue;
        SCOPED_TRACE(p->Text().toStdString());
        TBorder border;
        ASSERT_TRUE(p->AGetBorder(border, false, true, true));
        for (TOneBorderType side : {BlLeft, BlTop, BlRight, BLBottom})
            EXPECT_TRUE(border.LineType.contains(side)) << int(side);
        EXPECT_EQ(p->ParagraphLines(), 15);
        const TWPVirtPageImageLineRef* line = nullptr;
        for (int32_t i = 0; i < pg->LineCount(); ++i)
            if (pg->LineAt(i)->Par == p) line = pg->LineAt(i);
        ASSERT_NE(line, nullptr);
        // The frame stands at the text area's edges, the text inside it by
        // the border's width and its distance.
        const int32_t padL = p->PaddingL(), padR = p->PaddingR();
        EXPECT_GT(padL, 0);
        EXPECT_GT(padR, 0);
        boxes.emplace_back(line->x - padL, line->Y, line->w + padL + padR, line->h);
    }
    ASSERT_EQ(boxes.size(), 2u);
    const QRect first = boxes[0], second = boxes[1];
    const int w = first.width() - 80;
    EXPECT_GT(DarkRun(img, QPoint(first.left() + 40, first.top()), QPoint(1, 0), w), w / 2)
        << "top";
    EXPECT_GT(DarkRun(img, QPoint(second.left() + 40, second.bottom()), QPoint(1, 0), w), w / 2)
        << "bottom";
    for (const QRect& r : boxes) {
        const int h = r.height() - 20;
        EXPECT_GT(DarkRun(img, QPoint(r.left(), r.top() + 10), QPoint(0, 1), h), h / 2) << "left";
        EXPECT_GT(DarkRun(img, QPoint(r.right(), r.top() + 10), QPoint(0, 1), h), h / 2) << "right";
    }
    // The paragraph after them has no frame.
    TParagraph* after = f.body->FirstPar();
    while (after && !after->Text().startsWith(QLatin1String("Danach")))
        after = after->NextPar();
    ASSERT_NE(after, nullptr);
    TBorder none;
    EXPECT_FALSE(after->AGetBorder(none, false, true, true));
}
