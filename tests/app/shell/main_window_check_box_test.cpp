// The check box of "Einfügen > Check-Box" in the main window: drawn on
// screen, on paper and in the PDF of "Als PDF speichern", and toggled by a
// click where it stands.
#include "main_window_pdf_fixture.h"

#include "engine/layout/edit_control_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

class MainWindowCheckBoxTest : public MainWindowPdfFixture {
protected:
    // The check box editor of the text object at `pos` of the first
    // paragraph; null when there is none.
    TVerboraInplaceCheckBox* BoxAt(int32_t pos) {
        TWPTextObj* obj = Par(0) ? Par(0)->GetObjectRef(pos) : nullptr;
        auto* control = dynamic_cast<TWPOEditControl*>(TWPTextObj::ObjRef(obj));
        return control && control->LocalParagraph()
                   ? dynamic_cast<TVerboraInplaceCheckBox*>(
                         control->LocalParagraph()->InplaceEditor())
                   : nullptr;
    }
    // Where the object at `pos` of the first paragraph stands in the
    // viewport: its left and its baseline.
    QPoint PointOf(int32_t pos) {
        int32_t k = -1, x = 0, y = 0;
        EXPECT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, Par(0), pos, k, x, y,
                                                         {wpUseBaseline, wpCalcScrolling}));
        return QPoint(x, y);
    }
    // The share of inked (not light) pixels right of `word` on the first
    // page of the PDF, in a square as high as the word's box: the check
    // box's frame and mark.
    static double InkRightOf(const QString& pdf, const QString& word, const QString& look) {
        const QImage page = PdfPagePixels(pdf, 1);
        page.save(LookFolder() + look + QStringLiteral(".png"));
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Text == word) {
                const double h = w.YMax - w.YMin;
                const QRect box = QRectF(QPointF(w.XMax + 1, w.YMin - h / 2),
                                         QPointF(w.XMax + 2 + 2 * h, w.YMax + h / 2))
                                      .toAlignedRect();
                return 1.0 - ShadesIn(page, box).Light;
            }
        return -1;
    }
};

// Einfügen > Check-Box puts an empty box behind the caret. It is drawn on
// screen and in the PDF; a click on it checks it, the next one clears it,
// and the mark shows on screen and in the PDF each time.
TEST_F(MainWindowCheckBoxTest, ACheckBoxIsDrawnEverywhereAndAClickTogglesIt) {
    OpenText({"Teilnahme: "});
    Editor()->SetCPPosition(11);
    Menus().mnuCheckBox->trigger();
    Editor()->SetCPPosition(0);
    PumpEvents();
    TVerboraInplaceCheckBox* box = BoxAt(11);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->GetChecked());
    // The box on screen: the object's place, from its left to its width.
    const QPoint at = PointOf(11);
    const int32_t width = PointOf(12).x() - at.x();
    const auto screenDark = [&](const QString& look) {
        const QImage shown = Editor()->GrabViewport();
        shown.save(LookFolder() + look + QStringLiteral(".png"));
        return ShadesIn(shown, QRect(at.x(), at.y() - width, width, width)).Dark;
    };
    const double emptyOnScreen = screenDark(QStringLiteral("checkbox-screen"));
    const double emptyInPdf =
        InkRightOf(SavePdf(QStringLiteral("checkbox.pdf")), QStringLiteral("Teilnahme:"),
                   QStringLiteral("checkbox-pdf"));
    EXPECT_GT(emptyOnScreen, 0.05) << "no box on screen";
    EXPECT_GT(emptyInPdf, 0.02) << "no box in the PDF";

    const QPoint inside = at + QPoint(width / 2, -width / 2);
    ClickAt(inside);
    EXPECT_TRUE(box->GetChecked()) << "the click did not check the box";
    const double checkedOnScreen = screenDark(QStringLiteral("checkbox-screen-checked"));
    const double checkedInPdf =
        InkRightOf(SavePdf(QStringLiteral("checkbox-checked.pdf")), QStringLiteral("Teilnahme:"),
                   QStringLiteral("checkbox-pdf-checked"));
    EXPECT_GT(checkedOnScreen, emptyOnScreen * 1.3) << "no mark on screen";
    EXPECT_GT(checkedInPdf, emptyInPdf * 1.3) << "no mark in the PDF";
    EXPECT_TRUE(Editor()->Modified());

    // The PDF's text says how the box stands.
    EXPECT_TRUE(
        PdfText(Out() + QStringLiteral("checkbox.pdf")).contains(QStringLiteral("Teilnahme: ☐")));
    EXPECT_TRUE(PdfText(Out() + QStringLiteral("checkbox-checked.pdf"))
                    .contains(QStringLiteral("Teilnahme: ☒")));

    // The next click clears it again.
    ClickAt(inside);
    EXPECT_FALSE(box->GetChecked());
    EXPECT_LT(screenDark(QStringLiteral("checkbox-screen-cleared")), checkedOnScreen);
}

} // namespace
