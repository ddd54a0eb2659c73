// The text-module list: its report variables as a table, the report laid
// out on A4 pages, the preview's filters, page deletion, printing and the
// PDF read back with the PDF tools.
#include "pdf_tools.h"
#include "school_test_support.h"

#include "engine/layout/layout_dump.h"

#include "app/school/rtf_message_window.h"
#include "app/school/tb_list_preview.h"
#include "app/school/tb_list_report.h"
#include "app/school/tb_table_rules.h"
#include "app/school/tb_table_window.h"
#include "app/shell/kt_date.h"
#include "app/shell/main_program.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/preview.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_edit.h"
#include "engine/merge/pdf_export.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/print/qt_print_device.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "modal_dialogs.h"

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// A block as lines: paragraphs by their visible text, tables as
// "[a|b/c|d]".
QString VisibleText(TParagraph* p) {
    // Character objects such as fields are left out, so the footer reads "Seite " here, without a
    // page number after it.
    QString out;
    for (int32_t i = 0; i < p->CharCount; ++i)
        if (!p->IsCharObject(i)) out += QChar(p->CharItem[size_t(i)]);
    return out;
}
// A null block gives an empty list. A block with one empty paragraph gives a list holding one
// empty string, and the test with no modules relies on telling the two apart.
QStringList BlockLines(TWPRTFDataBlock* b) {
    QStringList out;
    for (TParagraph* p = b ? b->_FFirstPar() : nullptr; p; p = p->NextPar()) {
        if (p->ParagraphType() != wpIsTable) {
            out << VisibleText(p);
            continue;
        }
        // The table's children are its rows, and the children of a row are its cells. A cell is
        // read by its own text only, so a table nested in a cell would not show up.
        QStringList rows;
        for (TParagraph* r = p->ChildPar(); r; r = r->NextPar()) {
            QStringList cells;
            for (TParagraph* c = r->ChildPar(); c; c = c->NextPar())
                cells << VisibleText(c);
            rows << cells.join(u'|');
        }
        out << u'[' + rows.join(u'/') + u']';
    }
    return out;
}

QStringList PageTexts(const QString& pdf) {
    QStringList pages = PdfText(pdf).split(QChar(u'\f'));
    // A form feed after the last page leaves a blank piece at the end of the split. It goes,
    // because the tests compare the size of this list with the page count. Just one such piece is
    // removed.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// Fixture with a database and the running engine. Exports go to a documents folder below Root(),
// and the PDF launch hook records file names instead of opening them. Each test starts with
// collection 1, no area and rating 0, which together let all modules of the collection through.
class TBListTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        KtEngineStartup();
        StartWithDatabase();
        // (a documents folder that is missing would be the user's own)
        QDir().mkpath(Root() + QStringLiteral("/Dokumente"));
        KtProg()->SetADir(Root() + QStringLiteral("/Dokumente"));
        // The hook is global, so the old one is kept for TearDown. The replacement captures this
        // fixture and must not outlive it.
        FOldLaunch = PDFLaunchHook();
        PDFLaunchHook() = [this](const QString& file) { Launched << file; };
        Store().ASammlungID = 1;
        Store().ABereich.clear();
        Store().AWertung = 0;
    }
    // Takes back the global state a test may have changed: the launch hook, the print device,
    // which can point to a printer local to the test, and the date provider. The engine goes last,
    // after the base fixture has been torn down.
    void TearDown() override {
        PDFLaunchHook() = FOldLaunch;
        platform::SetGlobalPrintDevice(nullptr);
        SetWPNoPrinterInstalled(true);
        SetTodayProvider({});
        StoreFixture::TearDown();
        KtEngineShutdown();
    }
    // n modules "K001".. in one transaction, areas by tens.
    void Many(int n, int sammlung = 1) {
        Data->DBConnection.StartTransaction();
        // The number is padded to three digits so that order by code is also order by number.
        // Areas change every 40 modules: 1 to 40 are in Bereich0, 41 to 80 in Bereich1. Ratings
        // run 1, 2, 3, 0 and start again.
        for (int i = 1; i <= n; ++i)
            Insert(sammlung, QStringLiteral("K%1").arg(i, 3, 10, QChar(u'0')),
                   QStringLiteral("Baustein %1 über Größe und Übung").arg(i),
                   QStringLiteral("Bereich%1").arg((i - 1) / 40), i % 4);
        Data->DBConnection.Commit();
        Store().SetSammlungen();
        Store().SetFachbereiche();
    }
    // Files handed to the launch hook, in order; a test that exports twice clears it in between.
    QStringList Launched;

private:
    TWPPDFLaunchProc FOldLaunch;
};

} // namespace

TEST_F(TBListTest, ReportVariablesAsTable) {
    // A fixed day with a one-digit day and month, so that the leading zeros in "07.03.2026" and
    // "03" are tested too.
    SetTodayProvider([] { return QDate(2026, 3, 7); });
    // Differs from the "Deutsch" of two rows below, so a mix-up of TB.Bereich, taken from the row,
    // and TB.ABereich, taken from the store, would be noticed.
    Store().ABereich = "Mathe";
    Store().ASammlungID = 4;
    KtProg()->PVersion = "2.5";
    const TBListRow plain{"gut", "Arbeitet gut.", "", "Deutsch", 3};
    // Text with RTF in it is not printed; the cell shows "[Textblock]" and the code instead.
    const TBListRow block{"blk", "{\\rtf1 x}", "", "Deutsch", 0};
    // The text is plain here, so it is the kind "VRB" that makes this row a text block. The
    // negative rating must come out empty, as 0 does.
    const TBListRow vrb{"v", "text", "VRB", "Mathe", -2};
    struct Case {
        const char* name;
        const TBListRow* row;
        QString value;
    };
    // Names after "TB." are matched without regard to case, and so are the names without a prefix.
    // With a null row the row's own values are empty, while TB.ABereich still answers because it
    // does not need a row.
    const Case cases[] = {
        {"TB.KZ", &plain, "gut"},
        {"TB.kz", &plain, "gut"},
        {"TB.Kz", &plain, "gut"},
        {"TB.Text", &plain, "Arbeitet gut."},
        {"TB.TEXT", &block, "[Textblock] blk"},
        {"TB.Text", &vrb, "[Textblock] v"},
        {"TB.Bereich", &plain, "Deutsch"},
        {"TB.ABereich", &plain, "Mathe"},
        {"TB.ABereich", nullptr, "Mathe"},
        {"TB.Wertung", &plain, "3"},
        {"TB.Wertung", &block, ""},
        {"TB.Wertung", &vrb, ""},
        {"TB.DataFile", &plain, ""},
        {"TB.Unbekannt", &plain, ""},
        {"TB.KZ", nullptr, ""},
        // Only "TB" exactly opens the row's values.
        {"tb.KZ", &plain, ""},
        {"Datum", nullptr, "07.03.2026"},
        {"jahr", nullptr, "2026"},
        {"MONAT", nullptr, "03"},
        {"PName", nullptr, KtProg()->PName},
        {"PVersion", nullptr, "2.5"},
        {"TBGruppenbezeichnung", nullptr, "Fachbereich"},
        {"tbbausteinsammlung", nullptr, "4"},
        {"Unbekannt", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBListReportValue(QString::fromUtf8(c.name), c.row, Store()), c.value) << c.name;
    // A lookup that fails gives the empty value, and the report goes on.
    SetTodayProvider([]() -> QDate { throw std::runtime_error("Uhr defekt"); });
    EXPECT_EQ(TBListReportValue("Datum", nullptr, Store()), QString());
    EXPECT_EQ(TBListReportValue("Jahr", nullptr, Store()), QString());
    TWPRTFDataCollection dest;
    dest.MakeRTFProps();
    // Run while the date provider still throws: the headings and the module row must come out
    // complete.
    RunTBListReport({plain}, Store(), dest);
    EXPECT_EQ(BlockLines(dest.Body()),
              QStringList{"[Kürzel|Text|Fachbereich/gut|Arbeitet gut.|Deutsch|3]"});
}

TEST_F(TBListTest, PageHeaderNamesTheAreaFilter) {
    const TBListRow row{"a", "b", "", "", 0};
    struct Case {
        QString area, header;
    };
    // Without an area the header keeps both blanks before the tab. The store is changed before
    // each run, and the header is then read from the block for all pages in the destination.
    for (const Case& c : {Case{"", "Textbausteine  \t" + KtProg()->PName},
                          Case{"Mathe", "Textbausteine  Mathe\t" + KtProg()->PName}}) {
        Store().ABereich = c.area;
        TWPRTFDataCollection dest;
        dest.MakeRTFProps();
        RunTBListReport({row}, Store(), dest);
        EXPECT_EQ(BlockLines(dest.Find(wpIsHeader, wpraOnAllPages, QString(), 0)),
                  QStringList{c.header});
    }
}

TEST_F(TBListTest, TheTemplateIsABandTemplateOfTheReportEngine) {
    TWPRTFDataCollection tpl;
    tpl.MakeRTFProps();
    TWPSuperMerge merge;
    // No destination is set, since the template is only built here and never run.
    merge.SetSourceDest(&tpl, nullptr);
    BuildTBListTemplate(merge);
    // Page header band, its line, the group of modules, page footer band,
    // its line; the group: header band with the headings, data band with
    // the module row.
    std::vector<TWPParagraphType> top, inGroup;
    TParagraph* group = nullptr;
    // NextPar() stays on one level, so this lists the outer bands only; the bands inside the group
    // are walked separately below.
    for (TParagraph* p = tpl.Body()->FirstPar(); p; p = p->NextPar()) {
        top.push_back(p->ParagraphType());
        if (p->ParagraphType() == wpIsReportGroup) group = p;
    }
    EXPECT_EQ(top, (std::vector<TWPParagraphType>{wpIsReportHeaderBand, wpIsSTDPar, wpIsReportGroup,
                                                  wpIsSTDPar, wpIsReportFooterBand, wpIsSTDPar}));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(GetParagraphBand(group)->FName, kTBListGroup);
    for (TParagraph* p = group->ChildPar(); p; p = p->NextPar())
        inGroup.push_back(p->ParagraphType());
    EXPECT_EQ(inGroup, (std::vector<TWPParagraphType>{wpIsReportHeaderBand, wpIsTable,
                                                      wpIsReportDataBand, wpIsTable}));
    TWPBand* headings = GetParagraphBand(group->ChildPar());
    // The headings band is bound to two conditions at once, outside the data and between the data.
    // The test of the finished report checks that the headings still come out just once.
    EXPECT_EQ(headings->FCond, MergeBit(wpmOutsideData) | MergeBit(wpmBetweenData));
    EXPECT_EQ(GetParagraphBand(tpl.Body()->FirstPar())->FShowOnPage, wpmShowAll);
    // The module row holds the four fields of the row's variables.
    QStringList fields;
    // From the group's last child, the table with the module row, down to its first row and then
    // along that row's cells. Closing field objects are skipped, otherwise a field with an opening
    // and a closing object would be counted twice.
    for (TParagraph* c = group->LastChild()->ChildPar()->ChildPar(); c; c = c->NextPar())
        for (int32_t i = 0; i < c->CharCount; ++i)
            if (TWPTextObj* o = c->IsCharObject(i) ? c->GetObjectRef(i) : nullptr)
                if (o->ObjType() == wpobjMergeField && !o->IsClosing()) fields << o->Name();
    EXPECT_EQ(fields, (QStringList{"TB.KZ", "TB.Text", "TB.Bereich", "TB.Wertung"}));
    // Detaches the merge from the local template before both go out of scope.
    merge.SetSourceDest(nullptr, nullptr);
}

TEST_F(TBListTest, TheReportRunsTheGroupOncePerModule) {
    // The store's group name becomes the third heading, so the expected tables below have "Fach"
    // where other tests have "Fachbereich".
    Store().Gruppenbezeichnung = "Fach";
    struct Case {
        std::vector<TBListRow> rows;
        QStringList body;
    };
    // No rows leave a single empty paragraph and no headings. In the last case b2 has its RTF in
    // the middle of the text and c3 has the kind "RTF" with plain text; both are listed as text
    // blocks. The rating 0 of a1 gives an empty cell.
    const Case cases[] = {
        {{}, {""}},
        {{{"a1", "Eins", "", "Deutsch", 0}}, {"[Kürzel|Text|Fach/a1|Eins|Deutsch|]"}},
        {{{"a1", "Eins", "", "Deutsch", 0},
          {"b2", "Zwei {\\rtf1 x}", "", "Mathe", 2},
          {"c3", "Drei", "RTF", "Mathe", 9}},
         {"[Kürzel|Text|Fach/a1|Eins|Deutsch|/b2|[Textblock] b2|Mathe|2/c3|[Textblock] "
          "c3|Mathe|9]"}},
    };
    for (const Case& c : cases) {
        TWPRTFDataCollection dest;
        dest.MakeRTFProps();
        RunTBListReport(c.rows, Store(), dest);
        EXPECT_EQ(BlockLines(dest.Body()), c.body) << c.rows.size();
        EXPECT_EQ(BlockLines(dest.Find(wpIsFooter, wpraOnAllPages, QString(), 0)),
                  QStringList{"Bausteinsammlung Nr. 1\tSeite "})
            << c.rows.size();
        // Only the headings repeat on every page.
        TParagraph* table = dest.Body()->FirstPar();
        // An empty report has no table, so there are no heading rows to count.
        if (c.rows.empty()) continue;
        ASSERT_EQ(table->ParagraphType(), wpIsTable);
        // One heading row must be marked, and it must be the first. A marked module row would be
        // repeated on every page as well.
        int headers = 0;
        for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
            headers += r->prop.contains(paprIsHeader) ? 1 : 0;
        EXPECT_EQ(headers, 1);
        EXPECT_TRUE(table->ChildPar()->prop.contains(paprIsHeader));
    }
}

// The rows are inserted as r0, r3, blk and come back by code as blk, r0, r3; the module of
// collection 2 is left out. The list is read completely, so the store's query must be closed
// afterwards.
TEST_F(TBListTest, RowsOfTheListAndTheirCells) {
    Insert(1, "r0", "Ohne Wertung", "Deutsch", 0);
    Insert(1, "r3", "Mit Wertung", "Deutsch", 3);
    Insert(1, "blk", "<!Verbora_Format V=800/><div>x</div>", "Deutsch", 1);
    Insert(2, "x", "andere Sammlung", "Deutsch", 1);
    const auto rows = TBListRows(Store());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].KZ, "blk");
    // Text that starts with the engine's own format mark counts as a text block, just as RTF does.
    EXPECT_EQ(TBListReportValue("TB.Text", &rows[0], Store()), "[Textblock] blk");
    EXPECT_EQ(TBListReportValue("TB.Wertung", &rows[1], Store()), QString());
    EXPECT_EQ(TBListReportValue("TB.Wertung", &rows[2], Store()), "3");
    EXPECT_FALSE(Store().QY.Active());
}

TEST_F(TBListTest, TheReportAsksForEachRowAsItRunsIt) {
    // Row k is asked for when the rows before k - 1 are listed: the report
    // holds the row it runs and the one after it, never the whole list.
    TWPRTFDataCollection dest;
    dest.MakeRTFProps();
    // Counts the modules already in the destination. Next() also reaches the paragraphs inside
    // table cells, where the texts stand; NextPar() would stay on the outer level.
    auto listed = [&dest] {
        int n = 0;
        for (TParagraph* p = dest.Body() ? dest.Body()->FirstPar() : nullptr; p; p = p->Next())
            n += VisibleText(p).startsWith(QStringLiteral("Zeile ")) ? 1 : 0;
        return n;
    };
    constexpr int kRows = 6;
    std::vector<int> listedWhenAsked;
    const int32_t runs = RunTBListReport(
        [&](TBListRow& row) {
            const int k = int(listedWhenAsked.size());
            // The call after the last row ends the report. It returns before anything is noted, so
            // the vector keeps one entry per row.
            if (k == kRows) return false;
            listedWhenAsked.push_back(listed());
            row = {QStringLiteral("z%1").arg(k), QStringLiteral("Zeile %1").arg(k), QString(),
                   QStringLiteral("Deutsch"), k};
            return true;
        },
        Store(), dest);
    EXPECT_EQ(runs, kRows);
    ASSERT_EQ(listedWhenAsked.size(), size_t(kRows));
    // Rows 0 and 1 are asked for while nothing is listed, row 2 when one row is listed, and row 5
    // when four are. max() covers row 0, where k - 1 would be -1.
    for (int k = 0; k < kRows; ++k)
        EXPECT_EQ(listedWhenAsked[size_t(k)], std::max(0, k - 1)) << k;
    EXPECT_EQ(listed(), kRows);

    // From the store's query: its rows in list order, the query closed
    // before the layout.
    Insert(1, "b", "Zweiter", "Deutsch", 2);
    Insert(1, "a", "Erster", "Deutsch", 1);
    Insert(2, "x", "andere Sammlung", "Deutsch", 1);
    std::unique_ptr<TWPCustomRtfEdit> editor = TWPCustomRtfEdit::CreateDynamic();
    // The query is open and on its first row as soon as the object exists. It uses the store's own
    // QY, which is why the store shows it as active.
    TTBListQuery query(Store());
    EXPECT_TRUE(Store().QY.Active());
    EXPECT_FALSE(query.AtEnd());
    // Inserted as b, a and listed as a, b. The layout uses the query up and closes it; AtEnd()
    // without Failed() tells a complete list from one that broke off.
    EXPECT_EQ(LayOutTBListReport(query, Store(), *editor), 2);
    EXPECT_FALSE(Store().QY.Active());
    EXPECT_TRUE(query.AtEnd());
    EXPECT_FALSE(query.Failed());
    EXPECT_EQ(BlockLines(editor->RTFData()->Body()),
              QStringList{"[Kürzel|Text|Fachbereich/a|Erster|Deutsch|1/b|Zweiter|Deutsch|2]"});
}

TEST_F(TBListTest, TheListIsLaidOutAsAFullReinitialisationLaysItOut) {
    // Every paragraph of the report is new and is initialised when the
    // layout meets it, without a walk over the whole list first: laying it
    // out again with every paragraph marked for initialisation gives the
    // same pages, lines and positions.
    Many(120);
    // This code sorts last, after K120, and its long text puts a wrapped row into the comparison.
    Insert(1, "K121",
           "Zeile mit \u00fcberlangem Text, der in der Zelle umbrechen muss, weil er "
           "breiter ist als die Spalte des Textes im Bericht der Liste.",
           "Bereich9", 3);
    std::unique_ptr<TWPCustomRtfEdit> editor = TWPCustomRtfEdit::CreateDynamic();
    TTBListQuery query(Store());
    ASSERT_EQ(LayOutTBListReport(query, Store(), *editor), 121);
    TWPRTFDataBlock* body = editor->RTFData()->Body();
    // The dump and the page count are taken now, because the second layout works on the same body.
    const QStringList laidOut = verbora::testing::LayoutDump(body);
    const int pages = editor->PageCount();
    // With one page only, the comparison would say nothing about page breaks and repeated
    // headings.
    ASSERT_GE(pages, 2);
    editor->ReformatAll(true, false);
    EXPECT_EQ(editor->PageCount(), pages);
    EXPECT_EQ(verbora::testing::LayoutDump(body), laidOut);
}

TEST_F(TBListTest, ManyModulesFillSeveralPagesEachWithHeadingsAndFooter) {
    Many(120);
    TfrmTBPreviewFR form(Store());
    form.Prepare();
    EXPECT_EQ(form.windowTitle(), TfrmTBPreviewFR::kCaption);
    EXPECT_EQ(form.Records(), 120);
    EXPECT_EQ(form.StatusPanel(1)->text(), QStringLiteral("120 Textbausteine"));
    EXPECT_EQ(form.StatusPanel(0)->text(), QString());
    const int pages = form.PageCount();
    // Several pages are needed for the enabled delete action and the red frame. The filter test
    // below checks the other case: with one page the action is off and the frame is dark blue.
    ASSERT_GE(pages, 2);
    EXPECT_TRUE(form.ActionDeletePage()->isEnabled());
    EXPECT_EQ(form.ActiveFrameColor(), QColor(Qt::red));
    form.resize(900, 1000);
    // Pages are counted from 0, so this shows the second page.
    form.SetActivePage(1);
    form.show();
    QApplication::processEvents();
    QDir().mkpath("/tmp/school_png");
    form.grab().save("/tmp/school_png/tb_list_preview_page2.png");

    // The PDF: checked, informed, fonts embedded, every page with the
    // headings, the footer and the rows in list order.
    ASSERT_TRUE(form.ExportPdf());
    const QString pdf = Root() + QStringLiteral("/Dokumente/Textbausteine.pdf");
    EXPECT_EQ(Launched, QStringList{pdf});
    QString report;
    EXPECT_TRUE(PdfChecks(pdf, &report)) << report.toStdString();
    EXPECT_EQ(PdfInfoValue(pdf, "Title"), QStringLiteral("Textbausteinsammlung"));
    EXPECT_EQ(PdfInfoValue(pdf, "Author"), QStringLiteral("Kesto"));
    const auto fonts = PdfFonts(pdf);
    ASSERT_FALSE(fonts.empty());
    for (const TPdfFont& f : fonts)
        EXPECT_TRUE(f.Embedded) << f.Name.toStdString();
    const QStringList texts = PageTexts(pdf);
    ASSERT_EQ(texts.size(), pages);
    QStringList codes;
    // The word boundaries let only a K with exactly three digits count, so words such as "Kürzel"
    // are not taken for codes.
    static const QRegularExpression code(QStringLiteral("\\bK(\\d{3})\\b"));
    for (int p = 0; p < texts.size(); ++p) {
        SCOPED_TRACE(p);
        const QString& t = texts[p];
        EXPECT_TRUE(t.contains(QStringLiteral("Textbausteine")));
        EXPECT_TRUE(t.contains(QStringLiteral("Bausteinsammlung Nr. 1")));
        EXPECT_TRUE(t.contains(QStringLiteral("Seite %1").arg(p + 1)));
        // The headings come before the first module of the page.
        const qsizetype heading = t.indexOf(QStringLiteral("Kürzel"));
        ASSERT_GE(heading, 0);
        auto it = code.globalMatch(t);
        ASSERT_TRUE(it.hasNext());
        // Peeking does not move the iterator on, so the loop below still collects this first code.
        const auto first = it.peekNext();
        EXPECT_LT(heading, first.capturedStart());
        while (it.hasNext())
            codes << it.next().captured(0);
    }
    QStringList expected;
    for (int i = 1; i <= 120; ++i)
        expected << QStringLiteral("K%1").arg(i, 3, 10, QChar(u'0'));
    // Comparing the whole sequence finds a module that was lost, doubled or moved at a page break.
    EXPECT_EQ(codes, expected);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Baustein 1 über Größe und Übung")));
    // QFile::copy() does not overwrite, so the copy of an earlier run has to go first.
    QFile::remove("/tmp/school_png/tb_list.pdf");
    QFile::copy(pdf, "/tmp/school_png/tb_list.pdf");
    EXPECT_FALSE(form.isVisible()); // PDF closes the preview
}

TEST_F(TBListTest, FiltersWriteTheStoreAndEmptySelectionsShowAnEmptyPreview) {
    // Collection 1 gets 40 modules in Bereich0 and 10 in Bereich1; collection 2 gets three, all in
    // Bereich0.
    Many(50);
    Many(3, 2);
    TfrmTBPreviewFR form(Store());
    form.Prepare();
    EXPECT_EQ(form.cbSammlung->currentText(), "1");
    EXPECT_EQ(form.cbBereich->currentText(), kTBAlle);
    form.cbWertung->setCurrentIndex(2);
    // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test sends it itself.
    Q_EMIT form.cbWertung->activated(2);
    EXPECT_EQ(Store().AWertung, 2);
    // Rating 2 belongs to the numbers 2, 6, 10 up to 50, which makes 13. Within Bereich1, numbers
    // 41 to 50, these are 42, 46 and 50, hence the 3 further down.
    EXPECT_EQ(form.Records(), 13);
    const int area = form.cbBereich->findText("Bereich1");
    form.cbBereich->setCurrentIndex(area);
    Q_EMIT form.cbBereich->activated(area);
    EXPECT_EQ(Store().ABereich, "Bereich1");
    EXPECT_EQ(form.Records(), 3);
    EXPECT_EQ(form.PageCount(), 1);
    EXPECT_FALSE(form.ActionDeletePage()->isEnabled());
    EXPECT_EQ(form.ActiveFrameColor(), QColor(0, 0, 0x80));
    form.cbSammlung->setCurrentIndex(form.cbSammlung->findText("2"));
    Q_EMIT form.cbSammlung->activated(form.cbSammlung->currentIndex());
    EXPECT_EQ(Store().ASammlungID, 2);
    // Collection 2 has no area "Bereich1": the box goes back to all.
    EXPECT_EQ(form.cbBereich->currentText(), kTBAlle);
    EXPECT_EQ(form.Records(), 1); // rating 2 still chosen
    // Many() gives ratings from 0 to 3 only, so this choice finds nothing. The preview must then
    // be empty, without even the headings.
    form.cbWertung->setCurrentIndex(9);
    Q_EMIT form.cbWertung->activated(9);
    EXPECT_EQ(form.Records(), 0);
    EXPECT_EQ(form.StatusPanel(1)->text(), QStringLiteral("0 Textbausteine"));
    EXPECT_FALSE(form.Report()->GetUNICODE(false).contains(QStringLiteral("Kürzel")));
}

TEST_F(TBListTest, DeletingThePageShownAndPrinting) {
    Many(200);
    TfrmTBPreviewFR form(Store());
    form.Prepare();
    const int pages = form.PageCount();
    // More than two pages, so that a page is left after the one that is deleted.
    ASSERT_GT(pages, 2);
    // The delete action works on the active page, here the second one.
    form.SetActivePage(1);
    form.ActionDeletePage()->trigger();
    EXPECT_EQ(form.PageCount(), pages - 1);
    const QString printed = Root() + QStringLiteral("/gedruckt.pdf");
    auto printer = platform::QtPrintDevice::ToPdfFile(printed);
    platform::SetGlobalPrintDevice(printer.get());
    SetWPNoPrinterInstalled(false);
    form.show();
    // Set up before the click, because the click does not return until the print dialog has been
    // closed.
    OnNextModal([](QWidget* w) {
        auto* d = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->accept();
    });
    form.ButtonPrint()->click();
    EXPECT_FALSE(form.isVisible());
    // The device is released before the file it wrote is read.
    printer.reset();
    platform::SetGlobalPrintDevice(nullptr);
    const QStringList texts = PageTexts(printed);
    ASSERT_EQ(texts.size(), pages - 1);
    // The page numbers are not counted anew: with the second page gone, the second printed page is
    // the former third and still says "Seite 3".
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Seite 3")));
}

TEST_F(TBListTest, PdfAsksBeforeOverwritingAndLeavesNothingWhereItCannotWrite) {
    Many(5);
    const QString folder = Root() + QStringLiteral("/Dokumente");
    const QString target = folder + QStringLiteral("/Textbausteine.pdf");
    // Known content in the place of the export shows whether the file was touched.
    WriteFile(target, "alt");
    {
        TfrmTBPreviewFR form(Store());
        form.Prepare();
        // Answering no must end the export after a single question, with the old content still
        // there.
        Ui.YesNoAnswer = false;
        EXPECT_FALSE(form.ExportPdf());
        EXPECT_EQ(Ui.YesNoCaptions.size(), 1);
        EXPECT_EQ(ReadFile(target), QByteArray("alt"));
        Ui.YesNoAnswer = true;
        EXPECT_TRUE(form.ExportPdf());
        EXPECT_TRUE(ReadFile(target).startsWith("%PDF"));
    }
    // A target that cannot be written (a folder of that name): a clear
    // error, nothing left behind.
    QFile::remove(target);
    // A folder under the file's name makes writing fail without any change to access rights, which
    // would not stop a test run as root.
    QDir().mkpath(target);
    // The successful export above has left its entry here.
    Launched.clear();
    TfrmTBPreviewFR form(Store());
    form.Prepare();
    Ui.Errors.clear();
    Ui.Plain.clear();
    // With yes as the answer, a question about overwriting cannot be what ends the export.
    Ui.YesNoAnswer = true;
    EXPECT_FALSE(form.ExportPdf());
    // Either kind of message will do, as long as the user is told something.
    EXPECT_FALSE(Ui.Errors.isEmpty() && Ui.Plain.isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(Launched.isEmpty());
    // Lists files only, so the folder made above does not count, but a half-written or temporary
    // file would.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

TEST_F(TBListTest, TableWindowOpensPreviewAndHelp) {
    // All 30 fall into Bereich0, so the chosen area hides none of them.
    Many(30);
    TfrmTBTabelle w(Store());
    w.Prepare();
    const int area = w.cbBereich->findText("Bereich0");
    // The test sends no activated() here. The preview and the store must have the area all the
    // same once printing is chosen.
    w.cbBereich->setCurrentIndex(area);
    QString help;
    // The timer is started first and fires in the event loop of the modal window, because
    // trigger() returns only after that window is closed. The lambda reads what it needs and then
    // closes the window itself.
    QTimer::singleShot(0, [&] {
        if (auto* h = dynamic_cast<TfrmKtRTFMessageVUV*>(QApplication::activeModalWidget())) {
            // The first 13 characters are exactly the word "Textbausteine", the start of the help
            // text.
            help = h->windowTitle() + "|" + h->Editor()->GetUNICODE(false).left(13);
            h->btnSchliessen->click();
        }
    });
    w.actHilfe->trigger();
    EXPECT_EQ(help, KtProg()->PName + " -  Hilfe|Textbausteine");
    // Stays at -1 if no preview opens, which is different from a preview with 0 modules.
    int32_t records = -1;
    QString shownArea;
    QTimer::singleShot(0, [&] {
        if (auto* p = dynamic_cast<TfrmTBPreviewFR*>(QApplication::activeModalWidget())) {
            records = p->Records();
            shownArea = p->cbBereich->currentText();
            p->ButtonClose()->click();
        }
    });
    w.btnPrint->click();
    EXPECT_EQ(shownArea, "Bereich0");
    EXPECT_EQ(records, 30);
    EXPECT_EQ(Store().ABereich, "Bereich0");
}
