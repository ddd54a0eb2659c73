/*
 * Checks an interface that reads and changes attributes at the caret, or at a paragraph and
 * position given explicitly. Character codes pass through a word per character whose index bits
 * select a record in the document's attribute cache; paragraph codes go to the paragraph or to its
 * table cell. The fixture places the caret in a short text, and the tests change attributes and
 * then look up the record behind the word. BeginUpdate and EndUpdate gather character changes into
 * one write, and the document notes each undo record requested on the way.
 */
#include "engine/document/caret_attr_interface.h"

#include "doc_fixture.h"
#include "engine/document/data_cursor.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"

#include <gtest/gtest.h>

#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

// A document that keeps a list of what would be recorded for undo.
class UndoWatchingDocument : public TWPRTFDataCollectionBase {
public:
    UndoWatchingDocument() { MakeRTFProps(); }
    // Notes the request and does not call the base class. Position and redo flag are dropped, as
    // no test looks at them.
    void UndoBufferSaveTo(TWPTextStyle* aStyle, TWPUndoType Typ, TWPUndoKind Kind, int posinpar,
                          bool SaveInRedoBuffer) override {
        (void)posinpar, (void)SaveInRedoBuffer;
        Records.push_back({aStyle, Typ, Kind});
    }
    struct Record {
        // Not owned; tests compare it by address to see whether the paragraph or the cell was
        // recorded.
        TWPTextStyle* style;
        TWPUndoType typ;
        TWPUndoKind kind;
    };
    std::vector<Record> Records;
};

// All three bits lie in the top byte, clear of the low bits that hold the cache index.
constexpr uint32_t kDeleted = 0x80000000u, kLink = 0x40000000u, kHyphen = 0x01000000u;

class CursorAttrInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        // The trailing \r ends the first paragraph, which leaves "Hallo" with five characters and
        // an empty paragraph after it.
        body->InsertText(0, QStringLiteral("Hallo\r"));
        par = body->FirstPar();
        ASSERT_NE(par, nullptr);
        // The tests index CharAttr directly, so the array has to exist before any of them runs.
        ASSERT_TRUE(par->NeedAttr());
        empty = par->NextPar();
        ASSERT_NE(empty, nullptr);
        ASSERT_EQ(empty->CharCount, 0);
        doc.Cursor()->SetRTFData(body);
        doc.SetRTFEngine(&engine, true);
        doc.Cursor()->SetRTFEngine(&engine);
        // Changes are recorded for undo only while the engine has this option.
        engine.SetEditOptions(TWPEditOptionsSet{wpActivateUndo});
        // Position 1 is the default caret, which is why most tests look at CharAttr[1].
        Caret(par, 1);
    }
    // Writes the cursor fields directly and checks nothing, so tests can also place the caret
    // outside the text or on no paragraph.
    void Caret(TParagraph* p, int32_t pos) {
        doc.Cursor()->active_paragraph = p;
        doc.Cursor()->active_posinpar = pos;
    }
    // Resolves a word to the attributes it stands for. Tests compare these and not the index,
    // which depends on what the cache already holds.
    TWPCharAttr RecordOf(uint32_t word) {
        TWPCharAttr ca;
        doc.RTFProps()->Attributes()->GetCharAttr(word, ca);
        return ca;
    }

    RecordingEngine engine; // outlives the document, which talks to it when freed
    UndoWatchingDocument doc;
    TWPRTFDataBlock* body = nullptr;
    TParagraph* par = nullptr;
    TParagraph* empty = nullptr;
    // Must stay below doc: members are initialized in order of declaration, and this one takes the
    // document's cursor.
    TWPCursorCharAttrInterface attr{doc.Cursor()};
};

TEST_F(CursorAttrInterfaceTest, ReadsTheCharacterAtTheCaret) {
    TWPCharAttr big;
    // Font sizes are stored in hundredths of a point, so 1800 reads as 18.0.
    big.SetCode(WPAT_CharFontSize, 1800);
    doc.RTFProps()->Attributes()->SetCharAttr(par->CharAttr[1], big);
    EXPECT_EQ(attr.RTFProps(), doc.RTFProps());
    float size = 0;
    ASSERT_TRUE(attr.GetFontSize(size));
    EXPECT_FLOAT_EQ(size, 18.0f);
    Caret(par, 0);
    EXPECT_FALSE(attr.GetFontSize(size));
    // Outside the text and without a paragraph: no values, word 0.
    for (int32_t pos : {-1, 5, 99}) {
        Caret(par, pos);
        EXPECT_FALSE(attr.GetFontSize(size)) << pos;
        EXPECT_EQ(attr.CharAttr(), 0u) << pos;
    }
    Caret(nullptr, 0);
    EXPECT_FALSE(attr.GetFontSize(size));
    EXPECT_EQ(attr.CharAttr(), 0u);
    attr.SetFontSize(30); // nothing to change
    EXPECT_EQ(attr.GetStyle(), 0);
    int32_t v = 0;
    EXPECT_FALSE(attr.AGetBaseStyle(v));
    // A word whose index the cache does not hold reads as undefined.
    Caret(par, 2);
    // Written past the interface, because no regular change would produce an index unknown to the
    // cache.
    par->CharAttr[2] = 0x00ABCDEFu;
    EXPECT_FALSE(attr.GetFontSize(size));
}

TEST_F(CursorAttrInterfaceTest, ChangesKeepTheCharacterFlags) {
    // Deletion mark, link and hyphenation point live in the high byte and
    // must survive every way the interface writes the word.
    struct Case {
        const char* what;
        std::function<void()> change;
        // True if the change must leave index 0, meaning no attributes, while the flags stay.
        bool clears;
    };
    const Case cases[] = {
        {"SetIntValue", [&] { attr.SetFontSize(14); }, false},
        {"SetCharStyles", [&] { attr.SetCharStyles(WPSTY_BOLD, WPSTY_BOLD); }, false},
        {"EndUpdate",
         [&] {
             attr.BeginUpdate();
             attr.SetCharLevel(2);
             attr.EndUpdate();
         },
         false},
        {"Clear", [&] { attr.Clear(); }, true},
        {"CharAttr write", [&] { attr.SetCharAttr(0x7F000000u | 1u); }, false},
    };
    for (const Case& c : cases) {
        // Starts each case with the flags and index 0; SetCharLevel then gives the word a record,
        // so Clear has something to remove.
        par->CharAttr[1] = kDeleted | kLink | kHyphen;
        attr.SetCharLevel(5); // something to clear
        c.change();
        EXPECT_EQ(par->CharAttr[1] & WPCharAttrFlagBits, kDeleted | kLink | kHyphen) << c.what;
        EXPECT_EQ((par->CharAttr[1] & WPCharAttrIndexBits) == 0, c.clears) << c.what;
    }
    // Neighbours are not touched.
    EXPECT_EQ(par->CharAttr[0], 0u);
    EXPECT_EQ(par->CharAttr[2], 0u);
}

TEST_F(CursorAttrInterfaceTest, BracketCollectsChangesInOnePlace) {
    attr.BeginUpdate();
    // Brackets nest. Only the EndUpdate that closes the outermost one writes and returns true.
    attr.BeginUpdate();
    attr.SetFontSize(12);
    attr.IncludeStyle(afsBold);
    attr.SetColor(0x0000FF);
    EXPECT_EQ(par->CharAttr[1], 0u); // not yet written
    int32_t v = 0;
    // Reading inside the bracket sees the collected values although the word in the paragraph is
    // still 0.
    ASSERT_TRUE(attr.GetIntValue(WPAT_CharFontSize, v)); // pending values read back
    EXPECT_EQ(v, 1200);
    EXPECT_FALSE(attr.EndUpdate());
    EXPECT_EQ(par->CharAttr[1], 0u);
    EXPECT_TRUE(doc.Records.empty());
    EXPECT_TRUE(attr.EndUpdate());
    const TWPCharAttr ca = RecordOf(par->CharAttr[1]);
    EXPECT_EQ(ca.Value(WPAT_CharFontSize), 1200);
    EXPECT_EQ(ca.Value(WPAT_CharStyleON), WPSTY_BOLD);
    EXPECT_TRUE(ca.HasCode(WPAT_CharColor));
    // Three changes make one undo record, because the paragraph is written once.
    ASSERT_EQ(doc.Records.size(), 1u);
    EXPECT_EQ(doc.Records[0].style, par);
    EXPECT_EQ(doc.Records[0].typ, wpuReplaceParText);
    EXPECT_EQ(doc.Records[0].kind, wputChangeAttributes);
    EXPECT_TRUE(par->prop.contains(paprMustInit));
    EXPECT_FALSE(attr.EndUpdate()); // no bracket open
    // A bracket without changes writes nothing.
    attr.BeginUpdate();
    // False again, this time because nothing was collected.
    EXPECT_FALSE(attr.EndUpdate());
    EXPECT_EQ(doc.Records.size(), 1u);
}

TEST_F(CursorAttrInterfaceTest, EmptyParagraphKeepsItsRecord) {
    // There is no character whose word could be written, so the paragraph's LoadedCharAttr takes
    // the attributes instead.
    Caret(empty, 0);
    attr.BeginUpdate();
    attr.SetFontSize(16);
    attr.IncludeStyle(afsItalic);
    EXPECT_TRUE(attr.EndUpdate());
    TWPCharAttr ca = RecordOf(empty->LoadedCharAttr());
    EXPECT_EQ(ca.Value(WPAT_CharFontSize), 1600);
    EXPECT_EQ(ca.Value(WPAT_CharStyleON), WPSTY_ITALIC);
    // Outside a bracket too, and the record is read back from there.
    attr.SetCharLevel(3);
    ca = RecordOf(empty->LoadedCharAttr());
    EXPECT_EQ(ca.Value(WPAT_CharLevel), 3);
    EXPECT_EQ(ca.Value(WPAT_CharFontSize), 1600);
    attr.SetCharAttr(0);
    EXPECT_EQ(empty->LoadedCharAttr(), 0u);
}

TEST_F(CursorAttrInterfaceTest, UndoOnlyWithTheEnginesOptionAndWithoutWorkPar) {
    attr.SetFontSize(12);
    EXPECT_EQ(doc.Records.size(), 1u);
    // The option is looked up at each change, so removing it works at once for an interface that
    // already exists.
    engine.SetEditOptions(TWPEditOptionsSet{});
    attr.SetFontSize(13);
    EXPECT_EQ(doc.Records.size(), 1u);
    engine.SetEditOptions(TWPEditOptionsSet{wpActivateUndo});
    // Given its own paragraph and position, the interface writes no undo record even with the
    // option on.
    TWPCursorCharAttrInterface explicitPar(doc.Cursor(), 3, par);
    explicitPar.SetFontSize(9);
    EXPECT_EQ(doc.Records.size(), 1u);
    EXPECT_EQ(RecordOf(par->CharAttr[3]).Value(WPAT_CharFontSize), 900);
    // The explicit paragraph is used, not the caret.
    EXPECT_EQ(RecordOf(par->CharAttr[1]).Value(WPAT_CharFontSize), 1300);
}

TEST_F(CursorAttrInterfaceTest, ParagraphCodesGoToTheParagraphOrCell) {
    // SetIntValue sorts by code: an indent belongs to the paragraph, so no character word is
    // involved.
    attr.SetIntValue(WPAT_IndentLeft, 720);
    EXPECT_EQ(par->AGetDef(WPAT_IndentLeft, 0), 720);
    EXPECT_TRUE(par->prop.contains(paprMustInit));
    int32_t v = 0;
    ASSERT_TRUE(attr.AGet(WPAT_IndentLeft, v));
    EXPECT_EQ(v, 720);

    TParagraph* table = TParagraph::CreateTable(empty);
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    // A paragraph inside the cell, so that both can hold an indent and the test can tell which one
    // was changed.
    TParagraph* inCell = cell->AppendChild();
    inCell->InsertQuickly(0, "x", 0);
    Caret(inCell, 0);
    attr.SetModifyCellsOnly(false);
    attr.ASet(WPAT_IndentRight, 100);
    EXPECT_EQ(inCell->AGetDef(WPAT_IndentRight, 0), 100);
    EXPECT_EQ(cell->AGetDef(WPAT_IndentRight, 0), 0);
    // From here on the enclosing cell is the target. The paragraph keeps its 100 while the cell
    // gets 200.
    attr.SetModifyCellsOnly(true);
    doc.Records.clear();
    attr.ASet(WPAT_IndentRight, 200);
    EXPECT_EQ(cell->AGetDef(WPAT_IndentRight, 0), 200);
    EXPECT_EQ(inCell->AGetDef(WPAT_IndentRight, 0), 100);
    ASSERT_EQ(doc.Records.size(), 1u);
    EXPECT_EQ(doc.Records[0].style, cell);
    EXPECT_EQ(doc.Records[0].typ, wpuUpdateAttr);
    // An explicit paragraph ignores ModifyCellsOnly.
    TWPCursorCharAttrInterface explicitPar(doc.Cursor(), 0, inCell);
    explicitPar.SetModifyCellsOnly(true);
    explicitPar.ASet(WPAT_IndentRight, 300);
    EXPECT_EQ(inCell->AGetDef(WPAT_IndentRight, 0), 300);
    // This interface still works on cells only, so the cell's value goes.
    attr.ADel(WPAT_IndentRight);
    EXPECT_FALSE(cell->AHasAttrib(WPAT_IndentRight));
}

TEST_F(CursorAttrInterfaceTest, ParagraphOperationsAndTabstops) {
    attr.ASetAdd(WPAT_CharStyleMask, WPSTY_BOLD);
    attr.ASetDel(WPAT_CharStyleMask, WPSTY_BOLD);
    // Increments add up on a paragraph without a value: 0 + 100 + 50 = 150.
    attr.AInc(WPAT_IndentFirst, 100, 0);
    attr.AInc(WPAT_IndentFirst, 50, 0);
    EXPECT_EQ(par->AGetDef(WPAT_IndentFirst, 0), 150);
    attr.ASetColor(WPAT_BGColor, 0x00FF00);
    EXPECT_TRUE(par->AHasAttrib(WPAT_BGColor));

    EXPECT_TRUE(attr.TabstopAdd(720, tkLeft, tkNoFill, 0));
    EXPECT_TRUE(attr.TabstopAdd(1440, tkRight, tkNoFill, 0));
    EXPECT_EQ(attr.TabstopCount(), 2);
    int32_t pos = 0, color = 0;
    TTabKind kind = tkLeft;
    TTabFill fill = tkNoFill;
    ASSERT_TRUE(attr.TabstopGet(1, pos, kind, fill, color));
    EXPECT_EQ(pos, 1440);
    EXPECT_EQ(kind, tkRight);
    // Moving replaces the position and keeps the number of stops, so one is left after 1440 is
    // deleted.
    attr.TabstopMove(720, 360);
    EXPECT_TRUE(attr.TabstopDelete(1440));
    // The second call finds no stop at 1440 and reports that with false.
    EXPECT_FALSE(attr.TabstopDelete(1440));
    EXPECT_EQ(attr.TabstopCount(), 1);
    attr.TabstopClear();
    EXPECT_EQ(attr.TabstopCount(), 0);
    // Every change was recorded as an attribute update.
    ASSERT_FALSE(doc.Records.empty());
    for (const auto& r : doc.Records)
        EXPECT_EQ(r.typ, wpuUpdateAttr);

    TWPTextStyle* heading = doc.RTFProps()->ParStyles()->AddStyle(QStringLiteral("Heading"));
    const int32_t id = doc.RTFProps()->ParStyles()->GetID(heading);
    // Must come after the loop above, since a style change is recorded under a type of its own.
    attr.SetStyle(id, false, false);
    EXPECT_EQ(attr.GetStyle(), id);
    int32_t nr = 0;
    ASSERT_TRUE(attr.AGetBaseStyle(nr));
    EXPECT_EQ(nr, id);
    EXPECT_EQ(doc.Records.back().typ, wpuUpdateBaseStyle);
}

TEST_F(CursorAttrInterfaceTest, DeletingAnnouncesOutsideABracket) {
    attr.SetFontSize(12);
    // Drops what SetFontSize sent, so the list below holds only messages from the deletions.
    engine.Messages.clear();
    attr.BeginUpdate();
    attr.DelIntValue(WPAT_CharFontSize);
    EXPECT_TRUE(engine.Messages.empty());
    attr.EndUpdate();
    EXPECT_FALSE(RecordOf(par->CharAttr[1]).HasCode(WPAT_CharFontSize));
    attr.DelIntValue(WPAT_IndentLeft);
    // Compares the complete list, so the number and the order of the messages count. The deletion
    // inside the bracket had sent none by the time it was checked.
    EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{1006, 1000}));
}

TEST_F(CursorAttrInterfaceTest, AssignInsideABracketReplacesTheRecord) {
    attr.SetCharLevel(4);
    attr.SetFontSize(20);
    TWPCursorCharAttrInterface other(doc.Cursor(), 0, par);
    other.SetFontSize(10);
    // The record is replaced, not merged: the source has no level, so the level 4 set above
    // disappears.
    attr.Assign(&other);
    const TWPCharAttr ca = RecordOf(par->CharAttr[1]);
    EXPECT_EQ(ca.Value(WPAT_CharFontSize), 1000);
    EXPECT_FALSE(ca.HasCode(WPAT_CharLevel));
    // The short-code form goes the same way.
    attr.ASetWPSS(QByteArray("cS:1400;cSO:1"), false, true);
    // Short names go in and numbered codes come out: cS:1400 returns as P3:1400, and the single
    // cSO:1 as the pair P6:1 and P7:1.
    EXPECT_EQ(attr.AGetWPSS(true, false), QByteArray("P3:1400;P6:1;P7:1;"));
}

} // namespace
