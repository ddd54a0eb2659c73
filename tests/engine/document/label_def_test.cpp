// The label-sheet definition: defaults, the text form, setters and the
// fitting of label sizes.
#include "doc_fixture.h"
#include "engine/document/label_def.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

using namespace verbora;
using namespace verbora::testing;

namespace {

// Writes a record as two lower-case hex digits per byte, the form that follows the "=" in a label
// text. It lets a test produce texts from records with values the setters would refuse, such as
// zero columns.
QString HexOf(const TWPLabelDefRec& r) {
    QString hex;
    for (uint8_t b : r.ToBytes())
        hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return hex;
}

// Counts how often one message code was sent, so a test can tell one reformat from two.
int Count(const std::vector<int32_t>& codes, int32_t code) {
    return int(std::count(codes.begin(), codes.end(), code));
}

TEST(LabelDef, DefaultsAndTheirTextForm) {
    TWPLabelDef d;
    EXPECT_EQ(d.ColumnCount(), 3);
    EXPECT_EQ(d.RowCount(), 6);
    EXPECT_FALSE(d.UnitIsInch());
    EXPECT_FALSE(d.Active());
    EXPECT_EQ(d.StartNr(), 0);
    EXPECT_TRUE(d.Caption().isEmpty());
    EXPECT_FLOAT_EQ(d.SheetHeight(), 29.7f);
    EXPECT_EQ(d.AsText(), QStringLiteral("2x6 - Din A4=030600000000003f0000003f0000c03f0000c03f0"
                                         "0000000000000000000a8419a99ed41cdcccc3e"));
    // 21 - 1 = 20 cm for three labels; 29.7 - 3 = 26.7 cm for six rows.
    EXPECT_NEAR(d.LabelWidth(), 20.0 / 3, 1e-5);
    EXPECT_NEAR(d.LabelHeight(), 26.7 / 6, 1e-5);
}

// The floats are compared exactly, not with a tolerance: a copy that rounded 0.7f or 0.15f on its
// way would fail.
TEST(LabelDef, TextFormRoundTripsThroughAssign) {
    TWPLabelDef a, b;
    a.SetName(QStringLiteral("Avery 3x8"));
    a.SetColumnCount(3);
    a.SetRowCount(8);
    a.SetLeft(0.7f);
    a.SetVertical(0.25f);
    a.SetPadding(0.15f);
    b.Assign(&a);
    EXPECT_EQ(b.Name(), a.Name());
    EXPECT_EQ(b.RowCount(), 8);
    EXPECT_EQ(b.Left(), a.Left());
    EXPECT_EQ(b.Vertical(), a.Vertical());
    EXPECT_EQ(b.AsText(), a.AsText());
}

TEST(LabelDef, TextsThatAreNotARecordChangeOnlyTheName) {
    // Cuts off the name and the "=", leaving the bare record of 40 bytes, which is 80 digits. The
    // cases below damage this text or replace it.
    const QString good = TWPLabelDef().AsText().mid(QStringLiteral("2x6 - Din A4=").size());
    ASSERT_EQ(good.size(), 80);
    TWPLabelDefRec zeroCols;
    zeroCols.ColumnCount = 0;
    TWPLabelDefRec zeroRows;
    zeroRows.RowCount = 0;
    TWPLabelDefRec nanWidth;
    nanWidth.SheetWidth = std::bit_cast<float>(0x7fc00000u);
    TWPLabelDefRec infGap;
    infGap.Horizontal = std::bit_cast<float>(0x7f800000u);
    TWPLabelDefRec hugeInch; // finite in inches, too big in centimetres
    hugeInch.UnitIsInch = 1;
    // Converted to centimetres this would be 7.62e38, above the largest float of about 3.4e38, so
    // the value becomes infinite only during the conversion.
    hugeInch.SheetWidth = 3.0e38f;
    struct Case {
        const char* what;
        QString digits;
    } cases[] = {
        {"79 digits", good.left(79)},
        {"not hexadecimal", good.left(10) + QStringLiteral("zz") + good.mid(12)},
        {"sign in a pair", good.left(40) + QStringLiteral("-1") + good.mid(42)},
        {"no columns", HexOf(zeroCols)},
        {"no rows", HexOf(zeroRows)},
        {"width not a number", HexOf(nanWidth)},
        {"infinite gap", HexOf(infGap)},
        {"overflows when converted", HexOf(hugeInch)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPLabelDef d;
        // Values other than the defaults, so that a refused text which reset the definition would
        // be noticed as well as one that was partly taken over.
        d.SetColumnCount(2);
        d.SetSheetWidth(20.0f);
        // Skips the 13 characters of "2x6 - Din A4="; after the call the name is "Neu", so there 4
        // characters are skipped and only the digits are compared.
        const QString before = d.AsText().mid(13);
        d.SetAsText(QStringLiteral("Neu=") + c.digits);
        EXPECT_EQ(d.Name(), QStringLiteral("Neu"));
        EXPECT_EQ(d.AsText().mid(4), before);
        EXPECT_GT(d.LabelWidth(), 0.0f);
    }
    // Without "=" nothing changes at all, not even the name.
    TWPLabelDef d;
    // The digits alone are valid here, so it is the missing "=" that makes the call do nothing.
    d.SetAsText(good);
    EXPECT_EQ(d.Name(), QString::fromLatin1(WPLabelDefDefaultName));
}

// The receiving definition keeps its unit and the lengths are converted to it: 21 cm become about
// 8.268 inches. Counts such as the number of columns are not scaled.
TEST(LabelDef, CentimetreTextOnAnInchDefinitionIsConverted) {
    TWPLabelDef cm;
    TWPLabelDef inch;
    inch.SetUnitIsInch(true);
    inch.SetAsText(cm.AsText());
    EXPECT_TRUE(inch.UnitIsInch());
    EXPECT_EQ(inch.ColumnCount(), 3);
    EXPECT_NEAR(inch.SheetWidth(), 21.0 / 2.54, 1e-5);
    EXPECT_NEAR(inch.SheetHeight(), 29.7 / 2.54, 1e-5);
    EXPECT_NEAR(inch.Top(), 1.5 / 2.54, 1e-6);
    EXPECT_NEAR(inch.Padding(), 0.4 / 2.54, 1e-6);
    // And back: an inch text on a centimetre definition multiplies.
    TWPLabelDef back;
    back.SetAsText(inch.AsText());
    EXPECT_FALSE(back.UnitIsInch());
    // The tolerance is wider than above because the width has been rounded to a float on both
    // conversions.
    EXPECT_NEAR(back.SheetWidth(), 21.0, 1e-4);
}

// Counts and sheet sizes must be above zero, while a margin or start number may be zero:
// SetLeft(0) takes effect, SetSheetWidth(0) does not.
TEST(LabelDef, SettersIgnoreValuesOutOfRange) {
    TWPLabelDef d;
    d.SetColumnCount(0);
    d.SetRowCount(-2);
    d.SetSheetWidth(0);
    d.SetSheetHeight(-1);
    d.SetTop(-0.5f);
    d.SetStartNr(-1);
    d.SetLeft(0);
    EXPECT_EQ(d.ColumnCount(), 3);
    EXPECT_EQ(d.RowCount(), 6);
    EXPECT_FLOAT_EQ(d.SheetWidth(), 21.0f);
    EXPECT_FLOAT_EQ(d.SheetHeight(), 29.7f);
    EXPECT_FLOAT_EQ(d.Top(), 1.5f);
    EXPECT_EQ(d.StartNr(), 0);
    EXPECT_EQ(d.Left(), 0.0f);
    d.SetColumnCount(1000); // a byte field: the most it holds
    EXPECT_EQ(d.ColumnCount(), 255);
}

TEST(LabelDef, LabelSizeFitsLabelsAndSpreadsTheRest) {
    TWPLabelDef d;
    // 20 cm are usable, so three labels of 6.5 cm fit and the remaining 0.5 cm is shared by the
    // two gaps between them, 0.25 cm each.
    d.SetLabelWidth(6.5f);
    EXPECT_EQ(d.ColumnCount(), 3);
    EXPECT_NEAR(d.Horizontal(), 0.25, 1e-5);
    EXPECT_NEAR(d.LabelWidth(), 6.5, 1e-5);
    d.SetLabelWidth(15.0f); // one column: no gap
    EXPECT_EQ(d.ColumnCount(), 1);
    EXPECT_EQ(d.Horizontal(), 0.0f);
    d.SetLabelWidth(25.0f); // wider than the sheet: ignored
    EXPECT_EQ(d.ColumnCount(), 1);
    d.SetLabelWidth(0.01f); // 2000 would not fit the byte
    EXPECT_EQ(d.ColumnCount(), 255);
    // Five rows take 25 cm, which leaves 1.7 cm for four gaps.
    d.SetLabelHeight(5.0f); // 26.7 cm: five rows, gaps of 0.425
    EXPECT_EQ(d.RowCount(), 5);
    EXPECT_NEAR(d.Vertical(), 0.425, 1e-5);
}

TEST(LabelDef, ClearTakesThePageOfTheDocument) {
    DocumentFixture f;
    TWPLabelDef* d = f.doc.LabelDef();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Owner(), &f.doc);
    d->SetStartNr(4);
    d->SetCaption(QStringLiteral("Klasse 5b"));
    // Clear resets the layout to a single label without margins that fills the page, and the start
    // number to 0, but the caption is kept.
    d->Clear();
    EXPECT_EQ(d->StartNr(), 0);
    EXPECT_EQ(d->ColumnCount(), 1);
    EXPECT_EQ(d->RowCount(), 1);
    EXPECT_EQ(d->Left() + d->Right() + d->Top() + d->Bottom() + d->Padding(), 0.0f);
    EXPECT_EQ(d->Caption(), QStringLiteral("Klasse 5b"));
    // Page sizes of the document are in twips, 1440 to the inch; a width of 11906 gives about 21
    // cm.
    const double pw = f.doc.Header()->PageWidth(), ph = f.doc.Header()->PageHeight();
    EXPECT_NEAR(d->SheetWidth(), pw / 1440 * 2.54, 1e-4);
    EXPECT_NEAR(d->SheetHeight(), ph / 1440 * 2.54, 1e-4);
    // Clear keeps the unit, so the same page now comes out in inches, without the factor 2.54.
    d->SetUnitIsInch(true);
    d->Clear();
    EXPECT_NEAR(d->SheetWidth(), pw / 1440, 1e-5);
}

TEST(LabelDef, ChangesReformatOnlyAnActiveDefinition) {
    DocumentFixture f;
    RecordingEngine engine;
    f.doc.SetRTFEngine(&engine, true);
    TWPLabelDef* d = f.doc.LabelDef();
    // Drops whatever was sent while the engine was attached, so that only the setters below are
    // counted.
    engine.Messages.clear();
    d->SetCaption(QStringLiteral("x"));
    d->SetColumnCount(2);
    EXPECT_EQ(Count(engine.Codes(), WPMSG_Reformat), 0);
    d->SetActive(true);
    // Switching to active may send messages of its own; they are not part of the count.
    engine.Messages.clear();
    d->SetColumnCount(4);
    d->SetColumnCount(4); // unchanged: no second reformat
    d->SetName(QStringLiteral("no reformat"));
    d->SetLabelWidth(3.0f); // quiet setter
    EXPECT_EQ(Count(engine.Codes(), WPMSG_Reformat), 1);
    // The engine is declared after the fixture and is destroyed before it, so the document has to
    // let go of it here.
    f.doc.SetRTFEngine(&engine, false);
}

TEST(LabelDef, ActiveSheetKeepsSectionIdOfReformatAtZero) {
    DocumentFixture f;
    f.doc.SetNewSectionIDInReformat(3);
    EXPECT_EQ(f.doc.NewSectionIDInReformat(), 3);
    f.doc.LabelDef()->SetActive(true);
    // While the label sheet is active the setter stores 0 whatever it is given; before, the 3 was
    // kept.
    f.doc.SetNewSectionIDInReformat(4);
    EXPECT_EQ(f.doc.NewSectionIDInReformat(), 0);
}

} // namespace
