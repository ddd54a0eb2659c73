// A report template in the main window: the window's report engine paints
// the group and band paragraphs of its document as coloured bars with
// captions. The window is grabbed to a PNG, and each band's colour is
// looked for in the rows of the screen where its paragraph lies.
#include "main_window_fixture.h"

#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/colors_text.h"

#include <QDir>
#include <QImage>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

class ReportTemplateWindowTest : public MainWindowFixture {};

// Pixels of the row y of img in the colour.
int InRow(const QImage& img, int y, const QColor& color) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y).rgb() == color.rgb()) ++n;
    return n;
}

TEST_F(ReportTemplateWindowTest, BandParagraphsShowAsBarsInTheirKindsColours) {
    OpenText({QStringLiteral("Klassenliste 3b")});
    Window->resize(1200, 900);
    TWPSuperMerge& merge = Window->WPSuperMerge;
    // A group of pupils with a header, a data and a footer band, each with
    // its table, after the first paragraph.
    TParagraph* group = merge.AddReportGroup(
        QStringLiteral("Schueler"),
        {wpCreateBorders, wpCreateHeaderRow, wpCreateDataRow, wpCreateFooterRow},
        QStringLiteral("Name,Vorname,Geburtsdatum"), {}, 1);
    ASSERT_NE(group, nullptr);
    GetParagraphBand(group)->FName = QStringLiteral("Schueler");
    std::vector<TParagraph*> bands{group};
    for (TParagraph* p = group->ChildPar(); p; p = p->NextPar())
        if (IsBandParagraph(p)) bands.push_back(p);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[1]->ParagraphType(), wpIsReportHeaderBand);
    EXPECT_EQ(bands[2]->ParagraphType(), wpIsReportDataBand);
    EXPECT_EQ(bands[3]->ParagraphType(), wpIsReportFooterBand);
    Editor()->ReformatAll(true, true);
    Editor()->SetCPPosition(0);
    PumpEvents();
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    Grab(QStringLiteral("report_template"));
    const QImage img = Editor()->grab().toImage();

    // Each band paragraph's rows on the screen, found through the editor's
    // own hit test down the middle of the page.
    const TWPBandManager& b = merge.Bands;
    const QColor colours[4] = {ColorToQColor(b.FGroupColor), ColorToQColor(b.FHeaderColor),
                               ColorToQColor(b.FDataColor), ColorToQColor(b.FFooterColor)};
    const QColor captionColours[4] = {
        ColorToQColor(b.FGroupFontColor), ColorToQColor(b.FHeaderFontColor),
        ColorToQColor(b.FDataFontColor), ColorToQColor(b.FFooterFontColor)};
    // Rows of each band paragraph, rows with a bar of its colour, rows
    // with caption ink in its font colour inside the caption box.
    int first[4] = {-1, -1, -1, -1}, last[4] = {-1, -1, -1, -1};
    int hits[4] = {0, 0, 0, 0};
    int barRows[4] = {0, 0, 0, 0};
    int captionRows[4] = {0, 0, 0, 0};
    std::vector<int> colourRows[4];
    const int x = img.width() / 2;
    for (int y = 0; y < img.height(); ++y) {
        for (size_t k = 1; k < 4; ++k)
            if (InRow(img, y, colours[k]) > 150) colourRows[k].push_back(y);
        TParagraph* par = nullptr;
        int32_t pos = 0;
        if (!Editor()->GetLineFromXY(x, y, par, pos) || !par) continue;
        const auto it = std::find(bands.begin(), bands.end(), par);
        if (it == bands.end()) continue;
        const size_t k = size_t(it - bands.begin());
        if (first[k] < 0) first[k] = y;
        last[k] = y;
        ++hits[k];
        if (InRow(img, y, colours[k]) > 150) ++barRows[k];
        if (InRow(img, y, captionColours[k]) > 2) ++captionRows[k];
    }
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_GE(first[k], 0);
        // A bar of the band height (283 twips, 19 screen pixels at 100 %)
        // and a caption of about a seventh of an inch (13 pixels).
        EXPECT_GE(barRows[k], 15) << hits[k];
        EXPECT_GE(captionRows[k], 7);
        // The band colour shows at its own paragraph and nowhere else (the
        // hit test and the painted line may differ by a few pixel rows).
        if (k == 0) continue;
        ASSERT_FALSE(colourRows[k].empty());
        const int middle = colourRows[k][colourRows[k].size() / 2];
        EXPECT_GE(middle, first[k]);
        EXPECT_LE(middle, last[k]);
        for (int y : colourRows[k]) {
            EXPECT_GE(y, first[k] - 6);
            EXPECT_LE(y, last[k] + 6);
        }
    }
    // The bars follow the template's order.
    EXPECT_LT(first[0], first[1]);
    EXPECT_LT(first[1], first[2]);
    EXPECT_LT(first[2], first[3]);
}

} // namespace
