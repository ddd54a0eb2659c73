// The band painter: band and group paragraphs drawn on the recording canvas
// at screen and printer resolution (bars, captions, markers, icon cells,
// bookmarks), and a template's bands painted into an image.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/merge/band_display.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include "../../qt_printers.h"

#include <QImage>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

// PaintBand takes the paint modes as a plain bit value, so the set is converted once here. Passing
// 0 instead leaves out the desktop flag, which is how the printing test asks for paper output.
const int32_t Desktop = int32_t(TWPPaintModes{wppInPaintDesktop}.bits());

// Shared ground for the band tests: one document serves the merge as source and destination, and
// bands are made by giving paragraphs a type. Paint then draws a single band on a recording
// canvas, and Only and Texts sift the records.
class BandDisplayTest : public ::testing::Test {
protected:
    // The order counts: the document startup comes before the properties are made, and top can be
    // fetched only once the document has its body text.
    void SetUp() override {
        VerboraDocumentStartup();
        // TearDown has no merge counterpart to this call, so a later test in the same program may
        // find the merge already started.
        if (!VerboraMergeStarted()) VerboraMergeStartup();
        doc.MakeRTFProps();
        merge.SetSourceDest(&doc, &doc);
        top = doc.Get(wpIsBody, wpraOnAllPages, QString())->FirstPar();
    }
    void TearDown() override {
        // The merge lets go of the document while it still exists; both members are destroyed only
        // after TearDown.
        merge.SetSourceDest(nullptr, nullptr);
        VerboraDocumentShutdown();
    }

    // A band paragraph of the type under `depth` nested groups.
    TParagraph* Band(TWPParagraphType type, int depth = 0) {
        // Calls work on the same top paragraph and change its type. A depth of 2 with a header
        // type gives group, group, header, and the innermost paragraph is returned. With a depth
        // above 0 each call appends a new chain of children and leaves earlier ones in place.
        TParagraph* p = top;
        p->SetParagraphType(depth > 0 || type == wpIsReportGroup ? wpIsReportGroup : type);
        for (int i = 0; i < depth; ++i) {
            p = p->AppendChild();
            // Only the last round, where i + 1 equals depth, sets the wanted type; the rounds
            // before it make the enclosing groups.
            p->SetParagraphType(i + 1 < depth || type == wpIsReportGroup ? wpIsReportGroup : type);
        }
        return p;
    }

    std::vector<CanvasRecord> Paint(TParagraph* p, int dpi, QRect r, int32_t modes = Desktop,
                                    int32_t mode = wpBandNormal) {
        // 8000 pixels hold the widest rectangle used, 8 inches at 600 dpi or 4800 pixels.
        RecordingCanvas c(QSize(8000, 8000), dpi, dpi);
        // PaintBand wants mode before modes, the reverse of this helper's parameters. Both are
        // int32_t, so the compiler would not notice a swap.
        merge.PaintBand(nullptr, &c, p, r, mode, modes);
        // The records are returned by value because the canvas ends with this function.
        return c.records();
    }
    static std::vector<CanvasRecord> Only(const std::vector<CanvasRecord>& all, CanvasOp op) {
        std::vector<CanvasRecord> out;
        for (const CanvasRecord& r : all)
            if (r.op == op) out.push_back(r);
        return out;
    }
    static QStringList Texts(const std::vector<CanvasRecord>& all) {
        QStringList out;
        for (const CanvasRecord& r : Only(all, CanvasOp::Text))
            out << r.string();
        return out;
    }
    // Height n units at dpi.
    static int U(int n, int dpi) { return n * dpi / 96; }

    // Declared before merge, so that it is destroyed after it.
    TWPRTFDataCollectionBase doc;
    TWPSuperMerge merge;
    TParagraph* top = nullptr;
};

// The limit lies between 2 and 3 units, that is 12 and 18 pixels at 600 dpi. Up to 2 units the
// whole rectangle is one fill without caption or icons.
TEST_F(BandDisplayTest, ThinBarsAreOneFillInTheKindColour) {
    struct Case {
        TWPParagraphType type;
        TWPBandColor color;
    };
    for (int dpi : {96, 600})
        for (const Case& c : {Case{wpIsReportDataBand, merge.Bands.FDataColor},
                              Case{wpIsReportHeaderBand, merge.Bands.FHeaderColor},
                              Case{wpIsReportFooterBand, merge.Bands.FFooterColor}}) {
            TParagraph* p = Band(c.type);
            const auto rec = Paint(p, dpi, QRect(10, 10, 500, U(2, dpi)));
            ASSERT_EQ(rec.size(), 1u) << dpi;
            EXPECT_EQ(rec[0].op, CanvasOp::FillRect);
            EXPECT_EQ(rec[0].color, ColorToQColor(c.color)) << dpi << " " << int(c.type);
            EXPECT_EQ(rec[0].rect, QRect(10, 10, 500, U(2, dpi)));
            // Three units high is a whole bar.
            EXPECT_GT(Paint(p, dpi, QRect(10, 10, 500, U(3, dpi))).size(), 1u);
        }
}

// A name replaces the word for the kind, and a display name wins over the name. Groups add their
// alias in quotes, where the display alias wins in turn: "Klasse" with "Schueler" and "Schüler"
// reads Klasse "Schüler".
TEST_F(BandDisplayTest, CaptionsByNameKindAndAlias) {
    struct Case {
        TWPParagraphType type;
        const char *name, *display, *alias, *displayAlias, *want;
    };
    const Case cases[] = {
        {wpIsReportDataBand, "", "", "", "", "Data"},
        {wpIsReportHeaderBand, "", "", "", "", "Header"},
        {wpIsReportFooterBand, "", "", "", "", "Footer"},
        {wpIsReportGroup, "", "", "", "", "Group"},
        {wpIsReportDataBand, "Zeile", "", "", "", "Zeile"},
        {wpIsReportDataBand, "Zeile", "Schülerzeile", "", "", "Schülerzeile"},
        {wpIsReportGroup, "", "", "Schueler", "", "Group \"Schueler\""},
        {wpIsReportGroup, "Klasse", "", "Schueler", "Schüler", "Klasse \"Schüler\""},
    };
    for (int dpi : {96, 600})
        for (const Case& c : cases) {
            TParagraph* p = Band(c.type);
            TWPBand* b = GetParagraphBand(p);
            // All four texts are written in every round because Band hands back the same
            // paragraph, and a value from the case before could otherwise show up in the caption.
            b->FName = QString::fromUtf8(c.name);
            b->FDisplayName = QString::fromUtf8(c.display);
            b->FAlias = QString::fromUtf8(c.alias);
            b->FDisplayAlias = QString::fromUtf8(c.displayAlias);
            EXPECT_EQ(Texts(Paint(p, dpi, QRect(0, 0, 6 * dpi, U(20, dpi)))),
                      QStringList{QString::fromUtf8(c.want)})
                << c.want << " " << dpi;
        }
}

// The grey is 235 less 50 for each enclosing group, held at 0: depth 1 gives 185, depth 4 gives
// 35, and depth 5 would be -15 and so becomes black.
TEST_F(BandDisplayTest, GroupMarkersGreyByDepth) {
    struct Case {
        int depth;
        int grey;
    };
    for (const Case& c : {Case{0, 235}, Case{1, 185}, Case{4, 35}, Case{5, 0}, Case{7, 0}}) {
        TParagraph* g = Band(wpIsReportGroup, c.depth);
        // One polygon is expected at any of these depths, since PaintBand is given the innermost
        // group and the groups around it add no markers of their own.
        const auto polys = Only(Paint(g, 96, QRect(0, 0, 600, 20)), CanvasOp::Polygon);
        ASSERT_EQ(polys.size(), 1u) << c.depth;
        EXPECT_EQ(polys[0].brush.color, QColor(c.grey, c.grey, c.grey)) << c.depth;
        // Pointing down: two corners at the top, the apex below.
        const auto& pt = polys[0].points();
        ASSERT_EQ(pt.size(), 3u);
        EXPECT_EQ(pt[0].y(), pt[1].y());
        EXPECT_GT(pt[2].y(), pt[0].y());
        const auto up =
            Only(Paint(g, 96, QRect(0, 0, 600, 20), Desktop, wpBandEnd), CanvasOp::Polygon);
        ASSERT_EQ(up.size(), 1u);
        // In the downward marker points 0 and 1 are level, so a marker that was not turned round
        // would fail here.
        EXPECT_LT(up[0].points()[1].y(), up[0].points()[0].y());
    }
}

TEST_F(BandDisplayTest, PrintingIsNarrowerAndPlain) {
    for (int dpi : {96, 600}) {
        TParagraph* p = Band(wpIsReportDataBand);
        // Printing takes half an inch off each side of this rectangle. At 96 dpi it is 768 wide
        // with its right edge at 767, so the printed fills reach from 48 to 719.
        const QRect r(0, 0, 8 * dpi, U(20, dpi));
        const auto screen = Only(Paint(p, dpi, r, Desktop), CanvasOp::FillRect);
        const auto print = Only(Paint(p, dpi, r, 0), CanvasOp::FillRect);
        ASSERT_FALSE(screen.empty());
        ASSERT_FALSE(print.empty());
        EXPECT_EQ(screen.front().rect.left(), 0);
        EXPECT_EQ(print.front().rect.left(), dpi / 2) << dpi;
        // The bar may consist of several fills, so the right edge is the largest one found among
        // them.
        int right = 0;
        for (const CanvasRecord& f : print)
            right = std::max(right, f.rect.right());
        EXPECT_EQ(right, r.right() - dpi / 2) << dpi;
    }
}

TEST_F(BandDisplayTest, IconCellsComeFromTheirStripRectangles) {
    const QImage* show = WPBandIconStrip(BandIconStrip::Show);
    const QImage* cond = WPBandIconStrip(BandIconStrip::Cond);
    const QImage* condF = WPBandIconStrip(BandIconStrip::CondFooter);
    // The strips are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(show && cond && condF);
    EXPECT_EQ(show->size(), QSize(420, 14));
    EXPECT_EQ(cond->size(), QSize(124, 14));
    // The cells are not evenly spaced and cannot be had from n * 13 throughout: cell 4 is 15 wide
    // and covers columns 52 to 66, while cell 5 already starts at 66.
    EXPECT_EQ(WPBandCondCell(3), QRect(39, 0, 13, 14));
    EXPECT_EQ(WPBandCondCell(4), QRect(52, 0, 15, 14));
    EXPECT_EQ(WPBandCondCell(5), QRect(66, 0, 14, 14));
    EXPECT_EQ(WPBandCondCell(6), QRect(80, 0, 13, 14));
    for (int dpi : {96, 600}) {
        // A top-level header band shows its placement.
        TParagraph* h = Band(wpIsReportHeaderBand);
        // h is the top paragraph itself, which the footer part below turns into a group, so the
        // header has to be checked first.
        for (int n = 0; n <= 6; ++n) {
            GetParagraphBand(h)->FShowOnPage = TWPMergeShowOptions(n);
            const auto images =
                Only(Paint(h, dpi, QRect(0, 0, 6 * dpi, U(20, dpi))), CanvasOp::Image);
            ASSERT_EQ(images.size(), 1u) << n;
            // The recorded image is the cell in its own pixels at both resolutions. Only the
            // target rectangle is scaled, to 250 by 87 pixels at 600 dpi.
            EXPECT_EQ(images[0].image(), show->copy(WPBandShowCell(n))) << n;
            EXPECT_EQ(images[0].rect.size(), QSize(U(40, dpi), U(14, dpi)));
        }
        // A footer band in a group shows outside, between and repeat cells.
        TParagraph* f = Band(wpIsReportFooterBand, 1);
        // The two conditions choose their cells independently: a is 0 with the outside condition
        // and 1 without, b is 2 with the between condition and 3 without. The third cell is 5 in
        // each case.
        struct Case {
            TWPMergeConditions cond;
            int a, b;
        };
        for (const Case& c :
             {Case{0, 1, 3}, Case{MergeBit(wpmOutsideData), 0, 3},
              Case{MergeBit(wpmBetweenData), 1, 2},
              Case{uint8_t(MergeBit(wpmOutsideData) | MergeBit(wpmBetweenData)), 0, 2}}) {
            GetParagraphBand(f)->FCond = c.cond;
            const auto images =
                Only(Paint(f, dpi, QRect(0, 0, 6 * dpi, U(20, dpi))), CanvasOp::Image);
            ASSERT_EQ(images.size(), 3u);
            EXPECT_EQ(images[0].image(), condF->copy(WPBandCondCell(c.a)));
            EXPECT_EQ(images[1].image(), condF->copy(WPBandCondCell(c.b)));
            EXPECT_EQ(images[2].image(), condF->copy(WPBandCondCell(5)));
            // The cells sit 13 units apart, which makes 81 pixels at 600 dpi.
            EXPECT_EQ(images[1].rect.left() - images[0].rect.left(), U(13, dpi));
        }
        // Below 10 units no icons.
        EXPECT_TRUE(Only(Paint(f, dpi, QRect(0, 0, 6 * dpi, U(9, dpi))), CanvasOp::Image).empty());
    }
}

// The band has its bookmark from the start, so the first check shows that the caption stands alone
// until the format option is set.
TEST_F(BandDisplayTest, BookmarksShowOnlyWithBookmarkCodes) {
    TParagraph* d = Band(wpIsReportDataBand);
    GetParagraphBand(d)->FBookmark = QStringLiteral("Liste");
    const QRect r(0, 0, 600, 20);
    EXPECT_EQ(Texts(Paint(d, 96, r)), QStringList{QStringLiteral("Data")});
    // This is a copy; the option counts only after SetFormatOptions has written the set back.
    TWPFormatOptions opts = doc.FormatOptions();
    opts.insert(wpShowBookmarkCodes);
    doc.SetFormatOptions(opts);
    const auto texts = Only(Paint(d, 96, r), CanvasOp::Text);
    // The caption comes first and the bookmark second, which is why the checks below read index 1.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].string(), QStringLiteral("[Liste]"));
    EXPECT_EQ(texts[1].font().name, QStringLiteral("Courier New"));
    EXPECT_EQ(texts[1].font().color, QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(texts[1].font().height, 12);
}

// The four kinds of bands of a small template painted one under the other
// at 100 %; KESTO_BAND_PNG names a file to look at.
TEST_F(BandDisplayTest, ATemplatesBandsPaintedIntoAnImage) {
    top->SetParagraphType(wpIsReportGroup);
    GetParagraphBand(top)->FName = QStringLiteral("Klasse");
    GetParagraphBand(top)->FAlias = QStringLiteral("Schueler");
    TParagraph* h = top->AppendChild();
    h->SetParagraphType(wpIsReportHeaderBand);
    GetParagraphBand(h)->FCond = MergeBit(wpmOutsideData);
    TParagraph* d = top->AppendChild();
    d->SetParagraphType(wpIsReportDataBand);
    GetParagraphBand(d)->FOptions = MergeBit(wppNewPageAfter);
    TParagraph* f = top->AppendChild();
    f->SetParagraphType(wpIsReportFooterBand);
    GetParagraphBand(f)->FCond = MergeBit(wpmBetweenData);
    QImage img(640, 140, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the last check needs the ground outside the bars to
    // be white.
    img.fill(Qt::white);
    {
        // The inner block ends the canvas, and with it the painting on img, before the image is
        // saved and its pixels are read.
        kesto::platform::PainterCanvas c(img, 96, 96);
        int y = 10;
        // The group is painted twice, with its normal marker above its children and with the end
        // marker below them.
        for (auto [p, mode] :
             {std::pair{top, int32_t(wpBandNormal)}, std::pair{h, int32_t(wpBandNormal)},
              std::pair{d, int32_t(wpBandNormal)}, std::pair{f, int32_t(wpBandNormal)},
              std::pair{top, int32_t(wpBandEnd)}}) {
            QRect r(20, y, 600, 22);
            merge.PaintBand(nullptr, &c, p, r, mode, Desktop);
            // Bars of 22 pixels with a gap of 2 start at 10, 34, 58, 82 and 106, so the last one
            // still fits into the height of 140.
            y += 24;
        }
    }
    if (qEnvironmentVariableIsSet("KESTO_BAND_PNG"))
        img.save(qEnvironmentVariable("KESTO_BAND_PNG"));
    // The data band's caption box is in the data colour.
    const QColor data = ColorToQColor(merge.Bands.FDataColor);
    // The row examined is 10 + 2 * 24 + 3 = 61, just inside the data band that starts at 58. The
    // count is a lower bound only, since the coloured part need not fill the row.
    int dataPixels = 0;
    for (int x = 20; x < 620; ++x)
        if (img.pixelColor(x, 10 + 2 * 24 + 3) == data) ++dataPixels;
    EXPECT_GT(dataPixels, 40);
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));
}

} // namespace
} // namespace verbora
