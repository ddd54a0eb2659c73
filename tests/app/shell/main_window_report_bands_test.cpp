// A report template in the main window: the window's report engine paints
// the band paragraphs of the document the editor shows (bars in the band
// colours, captions, icons). KESTO_BANDS_PNG names a file for the grabbed
// window.
#include "main_window_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/colors_text.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kesto::test {
namespace {

using namespace verbora;

class MainWindowReportBandsTest : public MainWindowFixture {};

TEST_F(MainWindowReportBandsTest, TheWindowsEnginePaintsTheTemplatesBands) {
    Open();
    TWPRTFDataCollectionBase* doc = Editor()->GetRTData();
    ASSERT_EQ(Window->WPSuperMerge.GetSource(), doc);
    ASSERT_TRUE(doc->PaintBandHandled());
    TParagraph* group = doc->Body()->FirstPar();
    group->SetParagraphType(wpIsReportGroup);
    GetParagraphBand(group)->FName = QStringLiteral("Klasse");
    GetParagraphBand(group)->FAlias = QStringLiteral("Schueler");
    auto band = [&](TWPParagraphType type, const QString& text) {
        TParagraph* b = group->AppendChild();
        b->SetParagraphType(type);
        TParagraph* t = group->AppendChild();
        t->SetText(text);
        return GetParagraphBand(b);
    };
    band(wpIsReportHeaderBand, QStringLiteral("Schülerliste der Klasse"))->FCond =
        MergeBit(wpmOutsideData);
    band(wpIsReportDataBand, QStringLiteral("Name, Vorname"))->FOptions = MergeBit(wppNewPageAfter);
    band(wpIsReportFooterBand, QStringLiteral("Ende der Liste"))->FCond =
        MergeBit(wpmBetweenData);
    doc->Body()->AppendNewPar()->SetText(QStringLiteral("Mit freundlichen Grüßen"));
    Editor()->ReformatAll(true, true);
    PumpEvents(20);
    const QImage shot = Window->grab().toImage();
    if (qEnvironmentVariableIsSet("KESTO_BANDS_PNG"))
        shot.save(qEnvironmentVariable("KESTO_BANDS_PNG"));
    auto count = [&](TColor c) {
        const QRgb want = ColorToQColor(c).rgb();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == want) ++n;
        return n;
    };
    // The bars of the header and the data band stand in the window.
    EXPECT_GT(count(Window->WPSuperMerge.Bands.FHeaderColor), 200);
    EXPECT_GT(count(Window->WPSuperMerge.Bands.FDataColor), 200);
    EXPECT_GT(count(Window->WPSuperMerge.Bands.FFooterColor), 200);
}

} // namespace
} // namespace kesto::test
