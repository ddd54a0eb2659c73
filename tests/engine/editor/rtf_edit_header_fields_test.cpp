// Page fields in headers and footers: the header and footer lines stand on
// their block's one page, but what they show counts the page being painted.
#include "rtf_edit_fixture.h"
#include "table_commands_fixture.h"

#include "engine/editor/rtf_engine_paint.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;
using testing::EditingEngineUnit;
using testing::FormatsUnit;
using testing::LayoutUnit;

// Everything written on one paint page, the runs joined.
QString PageText(TWPCustomRtfEdit& e, int32_t page) {
    // Records the drawing calls instead of making pixels, so the painted text can be read back run
    // by run.
    RecordingCanvas c(QSize(2000, 3000));
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE(e.PaintPageOnCanvas(page, 0, 0, 0, 0, &c, TWPPaintModes{}, 96, 96, -1, -1, {}));
    QString text;
    for (const CanvasRecord& r : c.records())
        if (r.op == CanvasOp::Text) text += r.placed().run.text;
    return text;
}

TEST(RtfEditHeaderFields, PageFieldsInHeaderAndFooterCountThePaintedPage) {
    EditingEngineUnit unit;
    LayoutUnit layout;
    FormatsUnit formats;
    std::unique_ptr<TWPCustomRtfEdit> e = TWPCustomRtfEdit::CreateDynamic();
    // Every field carries the stored result 9, which no expected text contains, so a field painted
    // from its stored result fails the test. The two page breaks give three pages.
    e->LoadFromString(
        QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                   "{\\header\\pard Kopf {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}\\par}"
                   "{\\footer\\pard Seite {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}"
                   " von {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}\\par}"
                   "eins\\page zwei\\page drei\\par}"),
        QStringLiteral("RTF"), true);
    e->ReformatAll(true, false);
    e->Memo()->InitializePaintPages();
    // The loop paints pages 0 to 2, so any other count has to stop the test here.
    ASSERT_EQ(e->Memo()->PaintPageCount(), 3);
    const char* body[] = {"eins", "zwei", "drei"};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString text = PageText(*e, i);
        EXPECT_TRUE(text.contains(QString::fromLatin1(body[i]))) << text.toStdString();
        // Page indexes start at 0 and shown numbers at 1: index 2 must read "Kopf 3" and "Seite 3
        // von 3".
        EXPECT_TRUE(text.contains(QStringLiteral("Kopf %1").arg(i + 1))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Seite %1 von 3").arg(i + 1)))
            << text.toStdString();
    }
}

} // namespace
} // namespace verbora
