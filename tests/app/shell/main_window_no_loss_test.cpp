// What the window's document holds reaches the PDF of "Als PDF speichern"
// and comes back from the program's own format: a locked date field keeps
// its date, white text on a black background stays white on black, on the
// screen, in the PDF and after saving and opening again; the export leaves
// the window's document as it was. A large document of bookmarks, check
// boxes and a locked field in a table in a text box goes the same way.
#include "main_window_pdf_fixture.h"

#include "bench/large_window_document.h"

#include "app/shell/main_window_export.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/edit_control_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// A word of the PDF's text layer with its box, in points.
struct PdfWord {
    QString Text;
    QRectF Box;
    int Page = 0;
};

std::vector<PdfWord> PdfWords(const QString& file) {
    std::vector<PdfWord> out;
    const TToolRun r =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = 0;
    for (const QString& line : r.Output.split(u'\n')) {
        if (line.contains(QLatin1String("<page "))) ++page;
        const auto m = word.match(line);
        if (!m.hasMatch()) continue;
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        out.push_back(
            {m.captured(5),
             QRectF(QPointF(x0, y0), QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
             page});
    }
    return out;
}

// The first page as the editor paints it for the screen, at 96 dpi.
QImage ScreenPage(TWPCustomRtfEdit* editor, const QString& look) {
    TWPRTFEnginePaintPages page;
    if (!editor->Memo()->GetPaintPage(0, page)) return QImage();
    QImage img(page.Width, page.Height, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        platform::PainterCanvas canvas(img, 96, 96);
        editor->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{}, 96, 96, -1, -1, {});
    }
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    img.save(QStringLiteral("/tmp/mw_png/") + look + QStringLiteral(".png"));
    return img;
}

// The texts the editor writes when it paints the first page.
QString PaintedText(TWPCustomRtfEdit* editor) {
    platform::RecordingCanvas canvas(QSize(800, 1200), 96, 96, platform::CanvasOutput::Pdf);
    editor->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{wppOutputToPDF}, 96, 96);
    QString text;
    for (const platform::CanvasRecord& r : canvas.records())
        if (r.op == platform::CanvasOp::Text) text += r.string();
    return text;
}

// Everything about the body's characters and objects that the two
// reproducers are about: the field with its lock and result, and the
// colours of each word's characters by meaning.
QString BodyFacts(TWPCustomRtfEdit* editor) {
    TWPRTFDataCollectionBase* doc = editor->GetRTData();
    TWPRTFProps* props = doc->RTFProps();
    QStringList out;
    for (TParagraph* p = editor->Memo()->Body()->FirstPar(); p; p = p->NextPar()) {
        QString line;
        QString last;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            if (TWPTextObj* o = p->GetObjectRef(i)) {
                line += QStringLiteral("{%1 '%2' locked=%3}")
                            .arg(o->Name(), o->Params())
                            .arg(o->Mode().contains(wpobjLockEmbeddedText));
                continue;
            }
            TWPStoredCharAttrInterface a(props);
            a.SetCharAttr(p->CharAttr[size_t(i)]);
            int32_t fg = -1, bg = -1;
            a.GetIntValue(WPAT_CharColor, fg);
            a.GetIntValue(WPAT_CharBGColor, bg);
            const auto name = [&](int32_t c) {
                return c < 0    ? QStringLiteral("-")
                       : c == 0 ? QStringLiteral("auto")
                                : ColorToHTML(props->GetColorTable(c));
            };
            const QString colours = name(fg) + u'/' + name(bg);
            if (colours != last) line += u'<' + colours + u'>';
            last = colours;
            line += QChar(p->CharItem[size_t(i)]);
        }
        out << line;
    }
    return out.join(u'\n');
}

class MainWindowNoLossTest : public MainWindowPdfFixture {};

TEST_F(MainWindowNoLossTest, LockedDateFieldKeepsItsDateInThePdfAndInTheOwnFormat) {
    Open({Reproducer("locked-date-field.rtf")});
    // The day of the test is 5 March 2025: the field shows its own date.
    ASSERT_TRUE(BodyFacts(Editor()).contains(QLatin1String("locked=1")))
        << BodyFacts(Editor()).toStdString();
    EXPECT_TRUE(PaintedText(Editor()).contains(QLatin1String("15.03.2024")));

    const QString pdf = SavePdf(QStringLiteral("locked-date-field.pdf"));
    const QString text = PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QLatin1String("Musterstadt, 15.03.2024"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("2025"))) << text.toStdString();

    const QString before = BodyFacts(Editor());
    SaveNativeAndReopen(QStringLiteral("datum.kestodoc"));
    EXPECT_EQ(BodyFacts(Editor()).toStdString(), before.toStdString());
    EXPECT_TRUE(PaintedText(Editor()).contains(QLatin1String("15.03.2024")));
    EXPECT_FALSE(PaintedText(Editor()).contains(QLatin1String("2025")));
    const QString again = PdfText(SavePdf(QStringLiteral("locked-date-field-native.pdf")));
    EXPECT_TRUE(again.contains(QLatin1String("15.03.2024"))) << again.toStdString();
}

TEST_F(MainWindowNoLossTest, BlackCharacterBackgroundStaysBlackInThePdfAndInTheOwnFormat) {
    Open({Reproducer("black-character-background-export.rtf")});
    const QString facts = BodyFacts(Editor());
    ASSERT_TRUE(facts.contains(QLatin1String("<white/black>Schwarz"))) << facts.toStdString();
    const QImage screen = ScreenPage(Editor(), QStringLiteral("black-background-screen"));

    for (const QString& name :
         {QStringLiteral("black-background.pdf"), QStringLiteral("black-background-native.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        if (name.contains(QLatin1String("native"))) {
            SaveNativeAndReopen(QStringLiteral("schwarz.kestodoc"));
            EXPECT_EQ(BodyFacts(Editor()).toStdString(), facts.toStdString());
            // The screen paints the dark grounds again: as much dark as
            // before (the black ground of "Schwarz" alone is a third of it).
            const QImage reopened =
                ScreenPage(Editor(), QStringLiteral("black-background-reopened"));
            const double before = ShadesIn(screen, screen.rect()).Dark;
            EXPECT_NEAR(ShadesIn(reopened, reopened.rect()).Dark, before, before * 0.1);
        }
        const QString pdf = SavePdf(name);
        const QImage page = PdfPagePixels(pdf, 1);
        ASSERT_FALSE(page.isNull());
        page.save(QStringLiteral("/tmp/mw_png/") + name + QStringLiteral(".png"));
        bool found = false;
        for (const PdfWord& w : PdfWords(pdf)) {
            if (w.Text != QLatin1String("Schwarz") && w.Text != QLatin1String("Blau") &&
                w.Text != QLatin1String("Normal"))
                continue;
            const Shades s = ShadesIn(page, w.Box.toAlignedRect());
            if (w.Text == QLatin1String("Normal")) {
                // Black letters on the white page.
                EXPECT_GT(s.Light, 0.5) << w.Text.toStdString();
            } else {
                // White letters on a dark ground: the ground is most of the box.
                EXPECT_GT(s.Dark, 0.5) << w.Text.toStdString();
                EXPECT_GT(s.Light, 0.05) << w.Text.toStdString();
            }
            found = found || w.Text == QLatin1String("Schwarz");
        }
        EXPECT_TRUE(found) << PdfText(pdf).toStdString();
    }
}

// The export paints a copy: the window's document, its layout, caret,
// selection and modified flag stay as they were.
TEST_F(MainWindowNoLossTest, ExportLeavesTheWindowsDocumentAsItWas) {
    Open({Reproducer("black-character-background-export.rtf")});
    Editor()->SetSelPosLen(3, 9, false);
    Editor()->SetModified(true);
    TWPRTFDataCursor* cur = Editor()->Memo()->Cursor();
    const auto layout = [&] {
        QStringList lines;
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->NextPar())
            for (const TLine& l : p->Lines)
                lines << QStringLiteral("%1+%2 w%3 h%4 p%5 n%6")
                             .arg(l.CharStart)
                             .arg(l.CharPLen)
                             .arg(l.RectWidth)
                             .arg(l.Height)
                             .arg(l.PageNum)
                             .arg(l.PageLineNr);
        return lines.join(u';');
    };
    const QString facts = BodyFacts(Editor()), lines = layout();
    TParagraph* caretPar = cur->active_paragraph;
    const int32_t caretPos = cur->active_posinpar;
    const QString selected = Editor()->SelText();
    const QByteArray native = Editor()->AsANSIString(QStringLiteral("VERBORA"));
    const QImage screen = ScreenPage(Editor(), QStringLiteral("before-export"));

    SavePdf(QStringLiteral("unveraendert.pdf"));

    EXPECT_EQ(BodyFacts(Editor()), facts);
    EXPECT_EQ(layout(), lines);
    EXPECT_EQ(cur->active_paragraph, caretPar);
    EXPECT_EQ(cur->active_posinpar, caretPos);
    EXPECT_EQ(Editor()->SelText(), selected);
    EXPECT_TRUE(Editor()->Modified());
    EXPECT_EQ(Editor()->AsANSIString(QStringLiteral("VERBORA")), native);
    EXPECT_EQ(ScreenPage(Editor(), QStringLiteral("after-export")), screen);
}

// --- a large document ------------------------------------------------------------

// How many bookmarks and check boxes the large document holds: 300 in the
// test run, a few seconds under the sanitizers; KESTO_NO_LOSS_COUNT=10000
// for the full size, which bench/main_window_large_document_bench measures
// optimised.
int LargeCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KESTO_NO_LOSS_COUNT", &ok);
    return ok && n > 0 ? n : 300;
}

TEST_F(MainWindowNoLossTest, LargeDocumentOfBookmarksCheckBoxesAndALockedFieldLosesNothing) {
    // One of each made as the program makes them, repeated.
    Open();
    const int n = LargeCount();
    QString why;
    const QByteArray file = bench::LargeWindowDocument(*Window, n, &why);
    ASSERT_FALSE(file.isEmpty()) << why.toStdString();
    const QString path = Root() + QStringLiteral("/docs/gross.kestodoc");
    WriteFile(path, file);

    QElapsedTimer clock;
    clock.start();
    Window->OpenDocument(path);
    const qint64 opened = clock.restart();
    const bench::LargeDocumentFacts facts = bench::LargeDocumentFacts::Of(Editor());
    EXPECT_EQ(facts.Bookmarks, n + 1) << facts.Show();
    EXPECT_EQ(facts.BookmarkEnds, n + 1) << facts.Show();
    EXPECT_EQ(facts.CheckBoxes, n + 1) << facts.Show();
    EXPECT_EQ(facts.CheckedBoxes, n + 1) << facts.Show();
    EXPECT_EQ(facts.Field, QStringLiteral("15.03.2024 box=1 cell=1 locked=1")) << facts.Show();

    // Shown: the first and the last page painted.
    const int32_t pages = Editor()->Memo()->PaintPageCount();
    ASSERT_GT(pages, 1);
    EXPECT_FALSE(ScreenPage(Editor(), QStringLiteral("large-first")).isNull());
    const qint64 shown = clock.restart();

    const QString pdf = SavePdf(QStringLiteral("gross.pdf"));
    const qint64 exported = clock.restart();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("15.03.2024"))) << "date field missing in the PDF";
    EXPECT_TRUE(text.contains(QStringLiteral("Zeile %1").arg(n - 1))) << "last line missing";
    // Every check box on the pages, checked.
    EXPECT_EQ(text.count(QChar(0x2612)), n + 1) << "check boxes missing in the PDF";
    EXPECT_EQ(int(PdfPages(pdf).size()), pages);
    // The window's document is the one it opened.
    EXPECT_EQ(bench::LargeDocumentFacts::Of(Editor()), facts);

    SaveNativeAndReopen(QStringLiteral("gross-gespeichert.kestodoc"));
    const qint64 saved = clock.restart();
    const bench::LargeDocumentFacts back = bench::LargeDocumentFacts::Of(Editor());
    EXPECT_EQ(back, facts) << back.Show() << " / " << facts.Show();
    EXPECT_EQ(back.Names, facts.Names);
    RecordProperty("count", n);
    RecordProperty("open_ms", int(opened));
    RecordProperty("show_ms", int(shown));
    RecordProperty("export_ms", int(exported));
    RecordProperty("save_and_reopen_ms", int(saved));
    std::printf("large document of %d: open %lld ms, show %lld ms, export %lld ms, save and "
                "open again %lld ms\n",
                n, qint64(opened), qint64(shown), qint64(exported), qint64(saved));
}

} // namespace
