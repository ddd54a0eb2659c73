// A report template and the report run from it, laid out and painted by
// the page painter into images: the template's band paragraphs through the
// engine's band painter, the report's page with its header. KESTO_REPORT_PNG
// names a file prefix for both images.
#include "../layout/paint_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/colors_text.h"
#include "platform/graphics/painter_canvas.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace verbora::testing {
namespace {

class A4Fixture : public PaintFixture {
public:
    A4Fixture() {
        TTextHeader* h = doc.Header();
        h->SetPageWidth(11906);
        h->SetPageHeight(16838);
        h->SetLeftMargin(1134);
        h->SetRightMargin(1134);
        h->SetTopMargin(1134);
        h->SetBottomMargin(1134);
    }
    QImage Picture(TWPPaintModes modes) {
        Layout();
        // The page at 600 dpi (the layout's resolution), looked at at 150.
        QImage img(4961, 7016, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            kesto::platform::PainterCanvas c(img, 600, 600);
            TWPPagePaintRequest r = Request(&c, modes);
            r.PaintPageNr = 0;
            TWPPagePainter(link).PaintRTFPage(r);
        }
        return img.scaled(1240, 1754, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
};

int Count(const QImage& img, TColor color) {
    const QRgb want = ColorToQColor(color).rgb();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == want) ++n;
    return n;
}

TEST(ReportPages, TheTemplatesBandsAndTheReportsPage) {
    LayoutStarted layout;
    if (!VerboraMergeStarted()) VerboraMergeStartup();
    struct EditingUnit {
        EditingUnit() { VerboraEditingEngineStartup(); }
        ~EditingUnit() { VerboraEditingEngineShutdown(); }
    } editing;
    A4Fixture tpl, out;
    // The template: a page header band, then a group of pupils with a
    // header, a data and a footer band.
    TParagraph* h = tpl.AddPar(QString());
    h->SetParagraphType(wpIsReportHeaderBand);
    GetParagraphBand(h)->FName = QStringLiteral("Briefkopf");
    tpl.AddPar(QStringLiteral("Grundschule am Park - Klasse 3b"));
    TParagraph* g = tpl.AddPar(QString());
    g->SetParagraphType(wpIsReportGroup);
    GetParagraphBand(g)->FAlias = QStringLiteral("Schueler");
    auto band = [&](TWPParagraphType type, const QString& text) {
        TParagraph* b = g->AppendChild();
        b->SetParagraphType(type);
        TParagraph* t = g->AppendChild();
        t->SetText(text, TWPCharAttr{});
        return t;
    };
    band(wpIsReportHeaderBand, QStringLiteral("Schuelerliste"));
    GetParagraphBand(g->ChildPar())->FCond = MergeBit(wpmOutsideData);
    TParagraph* line = band(wpIsReportDataBand, QStringLiteral("Name: "));
    TWPTextObj* o = line->Append(wpobjMergeField, false, QStringLiteral("Name"), QString(), 0);
    o->NewTag();
    line->Append(QStringLiteral("?"));
    line->Append(wpobjMergeField, true, QStringLiteral("Name"), QString(), 0)->SetTag(o->Tag());
    TParagraph* footer = band(wpIsReportFooterBand, QStringLiteral("Ende der Liste"));
    GetParagraphBand(footer->PrevPar())->FCond = MergeBit(wpmOutsideData);
    tpl.AddPar(QStringLiteral("Mit freundlichen Gruessen"));

    // The report goes into an editing engine's document (its blocks fill
    // merge fields) on the page's format tables; the page is laid out from
    // a copy of its body and header.
    TWPRTFDataCollection report;
    report.SetRTFProps(out.doc.RTFProps());
    TWPSuperMerge merge;
    merge.SetSourceDest(&tpl.doc, &report);
    const QImage bands = tpl.Picture({wppInPaintDesktop});
    const QStringList names{QStringLiteral("Anna Berger"), QStringLiteral("Ben Cakir"),
                            QStringLiteral("Clara Dietz")};
    merge.BeforeProcessGroup = [&](TWPSuperMerge*, TWPBand*, int32_t Count,
                                   std::unique_ptr<TWPReportDataObject>&, bool&,
                                   bool& IsLastRun) { IsLastRun = Count >= names.size(); };
    merge.OnMailMergeGetText = [&](void*, const QString& name, TWPMMInsertTextContents* c) {
        if (name == QLatin1String("Name")) c->SetStringValue(names[merge.Stack()->FCount - 1]);
    };
    merge.Execute(false);
    out.doc.Body()->Assign(report.Body());
    if (TWPRTFDataBlock* header = report.Find(wpIsHeader, wpraOnAllPages, QString(), 0))
        out.doc.Get(wpIsHeader, wpraOnAllPages, QString(), 0)->Assign(header);
    const QImage page = out.Picture({});
    if (qEnvironmentVariableIsSet("KESTO_REPORT_PNG")) {
        bands.save(qEnvironmentVariable("KESTO_REPORT_PNG") + QStringLiteral("_template.png"));
        page.save(qEnvironmentVariable("KESTO_REPORT_PNG") + QStringLiteral("_page.png"));
    }
    // The template shows the band bars, the report none of them.
    EXPECT_GT(Count(bands, merge.Bands.FHeaderColor), 1000);
    EXPECT_GT(Count(bands, merge.Bands.FDataColor), 1000);
    EXPECT_GT(Count(bands, merge.Bands.FFooterColor), 1000);
    EXPECT_EQ(Count(page, merge.Bands.FDataColor), 0);
    QStringList texts;
    for (TParagraph* p = out.doc.Body()->_FFirstPar(); p; p = p->NextPar())
        texts << p->Text().remove(QRegularExpression(QStringLiteral("[^ -~]")));
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("Schuelerliste"), QStringLiteral("Name: Anna Berger"),
                           QStringLiteral("Name: Ben Cakir"), QStringLiteral("Name: Clara Dietz"),
                           QStringLiteral("Ende der Liste"),
                           QStringLiteral("Mit freundlichen Gruessen")}));
    merge.SetSourceDest(nullptr, nullptr);
}

} // namespace
} // namespace verbora::testing
