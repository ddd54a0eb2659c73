/*
 * Checks how borders are kept as separate attribute codes and turned into a TBorder and back. A
 * flag word tells which lines exist, and each line has codes for type, colour and width, with a
 * further trio that stands for all lines at once. Queries look at the set's own flags and codes
 * first and then at the base style. Writing collapses equal values into the shared codes, and
 * reading spreads them out again. The last test covers comparing, hashing and deleting groups of
 * attributes, with a document that counts undo saves.
 */
#include "engine/model/document_link.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <gtest/gtest.h>

#include <map>

using namespace verbora;

namespace {

// Copies the set into a map sorted by code, so that whole contents can be compared regardless of
// storage order.
std::map<int, int32_t> Words(TWPTextStyle& s) {
    std::map<int, int32_t> m;
    for (int i = 0; i < s._AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t value = 0;
        s._AGetWPAT_GetValue(i, code, value);
        m[code] = value;
    }
    return m;
}

class CountingDocument : public TWPDocumentLink {
public:
    // Counts calls, which shows that a deletion saves for undo once and not once per removed code.
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override { ++undo; }
    void MarkAllForReformat() override {}
    void BroadcastToEngines(int) override {}
    int undo = 0;
};

} // namespace

TEST(Borders, CodeTablesAndFlagBits) {
    struct Row {
        TWPBrdLine line;
        uint8_t type, color, width;
        int32_t flag;
    };
    // The columns are type, colour and width, but the width codes lie below the colour codes: 66
    // and 72 for the left line. The tables are indexed by the line's enum value, so reordering the
    // enum would break them.
    const Row rows[] = {
        {brdLeft, 60, 72, 66, 0x001},    {brdTop, 61, 73, 67, 0x002},
        {brdRight, 62, 74, 68, 0x004},   {brdBottom, 63, 75, 69, 0x008},
        {brdInsideV, 81, 83, 82, 0x080}, {brdInsideH, 78, 80, 79, 0x100},
        {brdDiagLB, 64, 76, 70, 0x010},  {brdDiagRB, 65, 77, 71, 0x020},
        {brdBar, 84, 86, 85, 0x040},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(WPBrdLineTypeCodes[r.line], r.type);
        EXPECT_EQ(WPBrdLineColorCodes[r.line], r.color);
        EXPECT_EQ(WPBrdLineWidthCodes[r.line], r.width);
        EXPECT_EQ(WPBrdLineFlags[r.line], r.flag);
    }
    // Slots 9 and 10 hold 0, meaning that they have no codes. Slot 11 holds the trio for all
    // lines, 87 to 89.
    for (const uint8_t* codes : {WPBrdLineTypeCodes, WPBrdLineColorCodes, WPBrdLineWidthCodes}) {
        EXPECT_EQ(codes[9], 0);
        EXPECT_EQ(codes[10], 0);
    }
    EXPECT_EQ(WPBrdLineTypeCodes[11], 87);
    EXPECT_EQ(WPBrdLineColorCodes[11], 89);
    EXPECT_EQ(WPBrdLineWidthCodes[11], 88);
}

TEST(Borders, SingleLineQueriesThroughCodesBitsAndBaseStyle) {
    TWPRTFProps props;
    TWPTextStyle* base = props.ParStyles()->AddStyle(QStringLiteral("Boxed"));
    base->ASet(WPAT_BorderFlags, 0x004 | 0x008);
    base->ASet(WPAT_BorderTypeR, 5);
    base->ASet(WPAT_BorderWidthB, 40);
    // Colours are stored as an index into the table of props, not as a colour value; the query
    // translates it back.
    const int red = props.AddColor(0x0000FF);
    base->ASet(WPAT_BorderColorR, red);

    TWPTextStyle s(&props);
    s.ASet(WPAT_BorderFlags, 0x001 | 0x002 | 0x040);
    s.ASet(WPAT_BorderTypeL, 1);
    s.ASet(WPAT_BorderType, 3);
    s.ASet(WPAT_BorderWidthL, 10); // a hairline counts as no width
    s.ASet(WPAT_BorderWidth, 30);
    s.ASet(WPAT_BorderColorT, 0);
    s.ASetBaseStyle(props.ParStyles()->GetID(base));

    struct Row {
        TWPBrdLine line;
        int32_t type, width;
        TColor color;
    };
    // The line's own code comes before the one for all lines, so the left width is read as 10 and
    // reported as 0 and does not fall back to 30. A line found through the base style takes its
    // values from there: the bottom line has type 0 although the set itself has 3 for all lines. A
    // result of -1 means the line does not exist, 0 that it exists without a value.
    const Row rows[] = {
        {brdLeft, 1, 0, clNoColor}, // own type; width 10 reads 0; no colour code at all
        {brdTop, 3, 30, 0},         // all-lines type and width; colour index 0 is 0
        {brdBar, 3, 30, clNoColor},
        {brdRight, 5, 0, 0x0000FF},      // from the base style
        {brdBottom, 0, 40, clNoColor},   // base style has the bit but no type
        {brdInsideH, -1, -1, clNoColor}, // nobody has the bit
    };
    for (const Row& r : rows) {
        EXPECT_EQ(s.AGetBorderType(r.line), r.type) << r.line;
        EXPECT_EQ(s.AGetBorderWidth(r.line), r.width) << r.line;
        EXPECT_EQ(s.AGetBorderColor(r.line), r.color) << r.line;
    }
    // Values outside the tables must give the "no line" answers and not index past either end.
    EXPECT_EQ(s.AGetBorderType(TWPBrdLine(12)), -1);
    EXPECT_EQ(s.AGetBorderColor(TWPBrdLine(-1)), clNoColor);
}

TEST(Borders, WriteCollapsesEqualLinesAndReadsBack) {
    TWPRTFProps props;
    struct Case {
        const char* name;
        TBorder border;
        std::map<int, int32_t> words;
    };
    TBorder box;
    // BlEnabled is the switch for the whole border. Without it the named lines are not written, as
    // the notEnabled case shows.
    box.LineType = {BlLeft, BlTop, BlRight, BLBottom, BlEnabled};
    for (int l = 0; l < WPBrdLineCount; ++l) {
        box.BorderType[l] = 1;
        box.BorderColor[l] = 4;
        box.BorderWidth[l] = 20;
    }
    TBorder mixed = box;
    mixed.BorderType[brdTop] = 2;
    mixed.BorderWidth[brdBottom] = 60;
    TBorder forcedAll = mixed;
    forcedAll.UseAllBorder = true;
    forcedAll.AllBorderType = 7;
    forcedAll.AllBorderColor = 0;
    forcedAll.AllBorderWidth = 15;
    TBorder notEnabled = box;
    notEnabled.LineType.erase(BlEnabled);

    // 0x00F is left, top, right and bottom: 1 + 2 + 4 + 8. Each kind of value collapses on its
    // own: in the mixed case the equal colours share code 89, while types and widths, which
    // differ, are written line by line.
    const Case cases[] = {
        {"box", box, {{90, 0x00F}, {87, 1}, {89, 4}, {88, 20}}},
        {"mixed",
         mixed,
         {{90, 0x00F},
          {60, 1},
          {61, 2},
          {62, 1},
          {63, 1},
          {89, 4},
          {66, 20},
          {67, 20},
          {68, 20},
          {69, 60}}},
        // Forced to all lines; a zero colour is no colour code.
        {"forcedAll", forcedAll, {{90, 0x00F}, {87, 7}, {88, 15}}},
        {"notEnabled", notEnabled, {}},
    };
    for (const Case& c : cases) {
        TWPTextStyle s(&props);
        // Old values of every kind must not survive.
        s.ASet(WPAT_BorderType, 9);
        s.ASet(WPAT_BorderTypeDiaTLBR, 9);
        s.ASet(WPAT_BorderColorBar, 9);
        s.ASet(WPAT_BorderFlags, 0x1FF);
        s.ASetBorder(c.border);
        EXPECT_EQ(Words(s), c.words) << c.name;

        TBorder back;
        // The third argument clears the border before reading, and the last lets values found
        // overwrite entries already set.
        const bool enabled = s.AGetBorder(back, false, true, false);
        EXPECT_EQ(enabled, c.border.LineType.contains(BlEnabled)) << c.name;
        if (!enabled) continue;
        EXPECT_EQ(back.LineType, c.border.LineType) << c.name;
        for (int l = 0; l < 4; ++l) {
            const int32_t type =
                c.border.UseAllBorder ? c.border.AllBorderType : c.border.BorderType[l];
            const int32_t width =
                c.border.UseAllBorder ? c.border.AllBorderWidth : c.border.BorderWidth[l];
            EXPECT_EQ(back.BorderType[l], type) << c.name << " line " << l;
            EXPECT_EQ(back.BorderWidth[l], width) << c.name << " line " << l;
        }
        // Only the box reads back as one shared border. The forced case has no colour code and so
        // does not, though its lines carry the right type and width.
        EXPECT_EQ(back.UseAllBorder, std::string(c.name) == "box") << c.name;
        EXPECT_FALSE(back.ComesFromStyle);
    }
}

TEST(Borders, ReadFillsFromBaseStyleAndHonoursOverwrite) {
    TWPRTFProps props;
    TWPTextStyle* base = props.ParStyles()->AddStyle(QStringLiteral("Framed"));
    base->ASet(WPAT_BorderFlags, 0x002);
    base->ASet(WPAT_BorderTypeT, 2);
    base->ASet(WPAT_BorderWidthT, 45);
    TWPTextStyle s(&props);
    s.ASetBaseStyle(props.ParStyles()->GetID(base));

    TBorder b;
    // A leftover value that the clearing read has to replace with the base style's 2.
    b.BorderType[brdTop] = 9;
    ASSERT_TRUE(s.AGetBorder(b, false, true, false));
    EXPECT_TRUE(b.ComesFromStyle);
    EXPECT_EQ(b.LineType, (TBorderType{BlTop, BlEnabled}));
    EXPECT_EQ(b.BorderType[brdTop], 2);
    EXPECT_EQ(b.BorderWidth[brdTop], 45);

    // Without clearing, entries already set are kept unless overwrite.
    TBorder keep;
    keep.BorderType[brdTop] = 9;
    s.AGetBorder(keep, false, false, false);
    EXPECT_EQ(keep.BorderType[brdTop], 9);
    TBorder over;
    over.BorderType[brdTop] = 9;
    s.AGetBorder(over, false, false, true);
    EXPECT_EQ(over.BorderType[brdTop], 2);

    // Own borders: the base style is not asked.
    s.ASet(WPAT_BorderFlags, 0x001);
    TBorder own;
    ASSERT_TRUE(s.AGetBorder(own, false, true, false));
    EXPECT_FALSE(own.ComesFromStyle);
    EXPECT_EQ(own.LineType, (TBorderType{BlLeft, BlEnabled}));

    TWPTextStyle none(&props);
    TBorder empty;
    EXPECT_FALSE(none.AGetBorder(empty, false, true, false));
    EXPECT_TRUE(empty.LineType.empty());
}

TEST(Borders, EqualityHashAndDeletingGroups) {
    TWPRTFProps props;
    TWPTextStyle a(&props), b(&props);
    // Both sets get the same content, so each later difference comes from a single change to b.
    for (TWPTextStyle* s : {&a, &b}) {
        s->ASet(WPAT_BorderFlags, 0x00F);
        s->ASet(WPAT_BorderWidth, 20);
        s->ASet(WPAT_BorderTypeL, 1);
    }
    EXPECT_TRUE(a.ABorderEqual(&b, 0x00F));
    EXPECT_FALSE(a.ABorderEqual(&b, 0x010)); // minimum flag missing
    EXPECT_FALSE(a.ABorderEqual(nullptr, 0));
    b.ASet(WPAT_BorderTypeL, 5); // not among the compared codes
    EXPECT_TRUE(a.ABorderEqual(&b, 0));
    // The colour of a single line does count, unlike its type changed just above.
    b.ASet(WPAT_BorderColorB, 3);
    EXPECT_FALSE(a.ABorderEqual(&b, 0));
    EXPECT_NE(a.ABorderHash(), 0);

    CountingDocument doc;
    TWPTextStyle s(&props);
    s.ASet(WPAT_CharFontSize, 1200);
    s.ASet(WPAT_IndentLeft, 720);
    s.ASet(WPAT_BorderFlags, 1);
    s.ASet(WPAT_BorderWidth, 20);
    s.ASet(WPAT_ParKeepN, 1);
    s.ASet(WPAT_BoxWidth, 5000);
    // Set after the attributes are filled in, so that the count covers the deletion alone.
    props._UNDO_RTF_DATA = &doc;
    // The three switches select paragraph, character and border attributes in that order.
    // Keep-with-next, code 94, counts as a paragraph attribute, and the box width, 104, belongs to
    // none of the groups.
    s.ADelAttr(false, false, true);
    EXPECT_EQ(doc.undo, 1);
    EXPECT_EQ(Words(s), (std::map<int, int32_t>{{3, 1200}, {17, 720}, {94, 1}, {104, 5000}}));
    s.ADelAttr(true, false, false);
    EXPECT_EQ(Words(s), (std::map<int, int32_t>{{3, 1200}, {104, 5000}}));
    s.ADelAttr(false, true, false);
    EXPECT_EQ(Words(s), (std::map<int, int32_t>{{104, 5000}}));
    // The pointer must be cleared here, since doc is destroyed before props.
    props._UNDO_RTF_DATA = nullptr;
    s.ASetBorderFlags(0x00F);
    EXPECT_EQ(s.AGetDef(WPAT_BorderFlags, 0), 0x00F);
}
