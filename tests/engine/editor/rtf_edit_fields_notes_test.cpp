// A letter loaded into the editor from RTF with a locked date, a date that
// follows the day and two footnotes with automatic numbers: the painted page
// shows the locked date as the file gives it, the other one as today, and
// each footnote mark as its number, never "#". The page is also painted
// onto an image kept in the temporary folder for a look.
#include "rtf_edit_fixture.h"
#include "table_commands_fixture.h"

#include "engine/editor/rtf_engine_paint.h"
#include "platform/date_time.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;
using testing::EditingEngineUnit;
using testing::FormatsUnit;
using testing::LayoutUnit;

TEST(RtfEditFieldsAndNotes, LockedDateAndFootnoteNumbersShowOnThePage) {
    EditingEngineUnit unit;
    LayoutUnit layout;
    FormatsUnit formats;
    kesto::platform::ManualDateTimeClock clock(45400.5); // 18.04.2024
    std::unique_ptr<TWPCustomRtfEdit> e = TWPCustomRtfEdit::CreateDynamic();
    e->LoadFromString(
        QByteArray(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
            "\\pard Musterstadt, {\\field\\fldlock{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"}"
            "{\\fldrslt 15.03.2024}}\\par"
            "\\pard Heute: {\\field{\\*\\fldinst DATE \\\\@ \"dd.MM.yyyy\"}"
            "{\\fldrslt 01.01.2000}}\\par"
            "\\pard Wort{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Erste "
            "Fu\\'dfnote.} und Satz{\\super\\chftn}{\\footnote{\\super\\chftn} Zweite.}\\par}"),
        QStringLiteral("RTF"), true);
    e->ReformatAll(true, false);
    e->Memo()->InitializePaintPages();
    ASSERT_GE(e->Memo()->PaintPageCount(), 1);
    RecordingCanvas c(QSize(2000, 3000));
    ASSERT_TRUE(e->PaintPageOnCanvas(0, 0, 0, 0, 0, &c, TWPPaintModes{}, 96, 96, -1, -1, {}));
    QStringList runs;
    for (const CanvasRecord& r : c.records())
        if (r.op == CanvasOp::Text) runs << r.placed().run.text;
    const std::string all = runs.join(QLatin1Char('|')).toStdString();
    const QString text = runs.join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("15.03.2024"))) << all;
    EXPECT_TRUE(text.contains(QStringLiteral("18.04.2024"))) << all;
    EXPECT_FALSE(text.contains(QStringLiteral("01.01.2000"))) << all;
    EXPECT_FALSE(text.contains(QLatin1Char('#'))) << all;
    // The marks stand right after their words.
    EXPECT_TRUE(text.contains(QStringLiteral("Wort1 und Satz2"))) << all;

    // A look at the page at 150 dpi (US letter).
    QImage img(1275, 1650, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        kesto::platform::PainterCanvas painter(img, 150, 150);
        e->PaintPageOnCanvas(0, 0, 0, 0, 0, &painter, TWPPaintModes{}, 150, 150, -1, -1, {});
    }
    img.save(QDir::tempPath() + QStringLiteral("/kesto_fields_notes.png"));
}

} // namespace
} // namespace verbora
