// The engine base: binding to a document, its exceptions, twips and screen
// pixels, load and save names, the protection counter and IsProtected.
#include "cursor_fixture.h"
#include "engine/document/engine_basis.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_pos_array.h"
#include "engine/model/paragraph_list.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/wp_exception.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// An engine that counts what the document tells it.
class CountingEngine : public TWPRTFEngineBasis {
public:
    // Records the code and then passes the message on, so the engine still reacts to it as the
    // base class does.
    void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) override {
        Codes.push_back(Code);
        TWPRTFEngineBasis::BroadcastMsg(Sender, Code, param);
    }
    std::vector<int32_t> Codes;
};

// Returns the message of an EWPException, or an empty string if nothing was thrown. Other
// exception types are not caught and fail the test.
std::string ExceptionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const EWPException& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(EngineBasis, FirstAccessMakesAndRegistersOneDocument) {
    CountingEngine engine;
    // Asking whether there is data does not create any; the first call that needs the document
    // does.
    EXPECT_FALSE(engine.HasData());
    EXPECT_EQ(engine.Cursor() != nullptr, true); // creates through RTFData
    TWPRTFDataCollectionBase* doc = engine.RTFData();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(engine.HasData());
    // Later accesses return the same document and do not register the engine again, so the count
    // stays at 1.
    EXPECT_EQ(engine.RTFData(), doc);
    EXPECT_EQ(doc->RTFEngineCount(), 1);
    EXPECT_NE(doc->RTFProps(), nullptr);
    // A body is found (made) through the document.
    TWPRTFDataBlock* body = engine.Body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Kind(), wpIsBody);
}

TEST(EngineBasis, LockedEngineWithoutDocumentRaises) {
    CountingEngine engine;
    // The lock forbids making a document on demand. The access raises an error, and the engine is
    // left without data.
    engine._LockRTFData = true;
    EXPECT_EQ(ExceptionText([&] { engine.RTFData(); }), "RTFData object has not been assigned yet");
    EXPECT_FALSE(engine.HasData());
}

TEST(EngineBasis, ForeignDocumentAndItsDestruction) {
    CountingEngine engine;
    auto doc = std::make_unique<TWPRTFDataCollectionBase>();
    doc->MakeRTFProps();
    // The document belongs to the test. The engine merely registers with it, which the engine
    // count shows.
    engine.SetRTFDataOrProps(doc.get(), nullptr);
    EXPECT_EQ(engine.RTFData(), doc.get());
    EXPECT_EQ(doc->RTFEngineCount(), 1);
    // The dying document has to tell its engines, or the engine would keep a pointer to freed
    // memory and still report data.
    doc.reset();
    EXPECT_FALSE(engine.HasData());
}

TEST(EngineBasis, EngineLeavesItsForeignDocumentsWhenSwitchedOrDestroyed) {
    TWPRTFDataCollectionBase first, second;
    first.MakeRTFProps();
    second.MakeRTFProps();
    {
        // The inner scope ends the engine's life while both documents live on.
        CountingEngine engine;
        engine.SetRTFDataOrProps(&first, nullptr);
        // Switching signs the engine off from the first document before it serves the second, so
        // only one of them counts it.
        engine.SetRTFDataOrProps(&second, nullptr);
        EXPECT_EQ(first.RTFEngineCount(), 0);
        EXPECT_EQ(second.RTFEngineCount(), 1);
    }
    // The destroyed engine is no longer told anything.
    EXPECT_EQ(second.RTFEngineCount(), 0);
    // There is nothing to compare here: if the destroyed engine were still registered, this
    // broadcast would call into a dead object.
    second.BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
}

TEST(EngineBasis, ForeignDocumentIgnoredWhenOwnExists) {
    CountingEngine engine;
    // The access makes the engine's own document. From then on a foreign one is ignored and does
    // not register the engine.
    TWPRTFDataCollectionBase* own = engine.RTFData();
    TWPRTFDataCollectionBase other;
    engine.SetRTFDataOrProps(&other, nullptr);
    EXPECT_EQ(engine.RTFData(), own);
    EXPECT_EQ(other.RTFEngineCount(), 0);
}

TEST(EngineBasis, InitializeEventMaySupplyTheDocument) {
    CountingEngine engine;
    TWPRTFDataCollectionBase supplied;
    supplied.MakeRTFProps();
    // The event runs during the first access and stores the foreign document directly in the
    // field. The engine then takes it, and registers with it, where it would otherwise make its
    // own.
    engine._OnInitializeRTFDataObject = [&](TWPRTFEngineBasis* e) {
        e->FForeignRTFData = &supplied;
    };
    EXPECT_EQ(engine.RTFData(), &supplied);
    EXPECT_EQ(supplied.RTFEngineCount(), 1);
    // Signs the engine off but leaves the supplied document alive, since it is a local of the
    // test.
    engine.RemoveRTFData();
    EXPECT_EQ(supplied.RTFEngineCount(), 0);
}

TEST(EngineBasis, SetEnvironmentTooLateRaises) {
    CountingEngine engine;
    // The access alone creates the document, which is enough to make SetEnvironment too late.
    engine.RTFData();
    EXPECT_EQ(ExceptionText([&] { engine.SetEnvironment(nullptr); }),
              "SetEnvironment must be called before any access to RTFData");
}

TEST(EngineBasis, DisplayedTextAndFirstPar) {
    CountingEngine engine;
    TWPRTFDataBlock* body = engine.Body();
    body->FirstPar()->SetText("x");
    // Besides the block itself the engine remembers its kind.
    engine.SetDisplayedText(body);
    EXPECT_EQ(engine.FLastDisplayTextKind, wpIsBody);
    TParagraph* first = engine.FirstPar();
    ASSERT_NE(first, nullptr);
    // The paragraph already belongs to the displayed block, and linking it a second time is
    // refused with an exception.
    EXPECT_EQ(ExceptionText([&] { engine.SetFirstPar(first); }),
              "The paragraph is already linked to the TWPRTFDataBlock");
    // 1014 after the block was removed forgets it.
    engine.RTFData()->DeleteRTFData(body);
    // The block is gone, so body must not be used any more. The message is sent by hand, and the
    // engine then has to return null and not the old pointer.
    engine.BroadcastMsg(engine.RTFData(), WPMSG_ClearEnds, nullptr);
    EXPECT_EQ(engine.DisplayedText(), nullptr);
}

TEST(EngineBasis, ProtectionCounter) {
    CountingEngine engine;
    // The calls nest: protection is back on only after as many enabling calls as disabling ones.
    engine.DisableProtection();
    engine.DisableProtection();
    engine.EnableProtection();
    engine.EnableProtection();
    EXPECT_EQ(engine.NotingIsProtectedCount(), 0);
    // The surplus call raises an error and leaves the counter at 0. If it went to -1, the next
    // DisableProtection would only bring it back to 0 and protection would stay on.
    EXPECT_EQ(ExceptionText([&] { engine.EnableProtection(); }), "too many EnableProtection()!");
    // The surplus call must not keep a following DisableProtection from
    // switching protection off.
    engine.DisableProtection();
    EXPECT_EQ(engine.NotingIsProtectedCount(), 1);
    // A paragraph outside any block will do, as the check needs only its own properties.
    TParagraph par(engine.RTFData()->RTFProps(), nullptr);
    par.SetParProtected(true);
    // The paragraph's flag counts only while the engine has this option.
    engine.SetProtectedProp(TProtectProp{ppParProtected});
    // With the counter at 1 the answer is empty although both flag and option are set; at 0 the
    // same question gives full protection.
    EXPECT_TRUE(engine.IsProtected(&par, 0, false).empty());
    engine.EnableProtection();
    EXPECT_EQ(engine.IsProtected(&par, 0, false), WPProtectedAll);
}

// At zoom 1 a pixel is 15 twips (1440 / 96), at zoom 0.5 it is 30. So 45 / 30 = 1.5 becomes 2 and
// 75 / 30 = 2.5 becomes 2 as well. Rounding halves up would give 3 for 75 and 1 for 15.
TEST(EngineBasis, TwipsAndScreenRoundHalvesToEven) {
    CountingEngine engine;
    struct Case {
        long double zoom;
        int32_t twips, pixels;
    };
    // zoom 0.5: pixels = twips / 30; halves go to the even neighbour.
    for (const Case& c : {Case{0.5L, 15, 0}, Case{0.5L, 45, 2}, Case{0.5L, 75, 2},
                          Case{0.5L, 105, 4}, Case{1.0L, 1440, 96}, Case{0.5L, -45, -2}}) {
        engine.SetCurrentZooming(c.zoom);
        EXPECT_EQ(engine.TwipToScreen(c.twips), c.pixels) << c.twips;
    }
    // zoom 30: twips = pixels / 2.
    engine.SetCurrentZooming(30.0L);
    // The same rule the other way: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(engine.ScreenToTwip(1), 0);
    EXPECT_EQ(engine.ScreenToTwip(3), 2);
    EXPECT_EQ(engine.ScreenToTwip(5), 2);
    EXPECT_EQ(engine.ScreenToTwip(7), 4);
}

// The suffix of the format name chooses how the bytes are reduced. In these cases zap2 drops the
// first byte of each pair whatever its value, and zap1 drops the zero bytes. The suffix is found
// in upper case too.
TEST(EngineBasis, ZapSwitchesSqueezeTheSource) {
    struct Case {
        const char* format;
        QByteArray in, out;
        // Tells whether the name held a switch, not whether bytes were removed: empty data with
        // zap1 still gives true.
        bool zapped;
    };
    // The lengths are given explicitly because the zero bytes in the data would otherwise end the
    // strings. With zap2 the odd last byte of "abc" has no partner and is dropped, which leaves
    // "b".
    const Case cases[] = {
        {"TEXT-zap2", QByteArray("a\0b\0", 4), QByteArray("\0\0", 2), true},
        {"TEXT-ZAP2", QByteArray("\0a\0b", 4), QByteArray("ab"), true},
        {"TEXT-zap1", QByteArray("x\0\0a", 4), QByteArray("xa"), true},
        {"TEXT-zap2", QByteArray("abc"), QByteArray("b"), true},
        {"TEXT-zap1", QByteArray(), QByteArray(), true},
        {"TEXT", QByteArray("ab"), QByteArray("ab"), false},
    };
    for (const Case& c : cases) {
        QByteArray data = c.in;
        EXPECT_EQ(WPZapLoadData(QString::fromLatin1(c.format), data), c.zapped) << c.format;
        EXPECT_EQ(data, c.out) << c.format;
    }
}

TEST(EngineBasis, LoadSaveOptionsFollowTheFormatName) {
    CountingEngine engine;
    // These options are added to the format name of later load and save calls.
    engine.SetTextLoadSaveOptions("-onlybody,");
    EXPECT_EQ(engine.EffectiveFormatName("HTML", false), "HTML-onlybody,");
    // Options already in the name stay in front, and a comma is put between them and the added
    // ones.
    EXPECT_EQ(engine.EffectiveFormatName("HTML-nofonts", false), "HTML-nofonts,-onlybody,");
    // An empty name becomes "AUTO" here before the options are added.
    EXPECT_EQ(engine.EffectiveFormatName("", true), "AUTO-onlybody,");
    // During a clipboard operation the options of the engine are left out, and the name passes
    // through as given.
    engine._InClipboardOP = true;
    EXPECT_EQ(engine.EffectiveFormatName("HTML", false), "HTML");
    engine.SetFileLoadPath("/home/a/");
    // The trailing slash is removed when the path is set or read.
    EXPECT_EQ(engine.FileLoadPath(), "/home/a");
}

TEST(EngineBasis, ColoursAndOrder) {
    CountingEngine engine;
    TWPRTFDataCollectionBase* doc = engine.RTFData();
    const int idx = engine.AddColor(0x123456);
    // A known index ignores the second argument, so 7 does not show up.
    EXPECT_EQ(engine.IndexToColor(idx, 7), 0x123456);
    // Index 0 means that no colour is set, and the second argument is the answer. Only if that is
    // clNoColor as well does entry 0 of the colour table step in.
    EXPECT_EQ(engine.IndexToColor(0, int32_t(clNoColor)),
              int32_t(doc->RTFProps()->GetColorTable(0)));
    EXPECT_EQ(engine.IndexToColor(0, 42), 42);

    TWPRTFDataBlock* body = engine.Body();
    TParagraph* a = body->FirstPar();
    TParagraph* b = body->AppendNewPar(true);
    // Inside one paragraph the positions decide, and equal positions count as in order.
    EXPECT_EQ(engine.ParListedBefore(a, a, 3, 3), tsTRUE);
    EXPECT_EQ(engine.ParListedBefore(a, a, 4, 3), tsFALSE);
    // In different paragraphs only their order in the block matters: position 9 in the first is
    // still before position 0 in the second.
    EXPECT_EQ(engine.ParListedBefore(a, b, 9, 0), tsTRUE);
    EXPECT_EQ(engine.ParListedBefore(b, a, 0, 0), tsFALSE);
    TWPRTFDataBlock* header = doc->Append(wpIsHeader, wpraOnAllPages, QString());
    // Paragraphs of different blocks have no order, and neither has a null paragraph. The third
    // value keeps both cases apart from a plain no.
    EXPECT_EQ(engine.ParListedBefore(a, header->FirstPar(), 0, 0), tsIgnore);
    EXPECT_EQ(engine.ParListedBefore(nullptr, a, 0, 0), tsIgnore);
}

// ---------------------------------------------------------------------
// IsProtected

namespace {

class Protection : public ::testing::Test, public CursorFixture {
protected:
    // Sets the style bits in both the mask and the on value and returns the index of that
    // attribute set in the document's table, the form in which InsertQuickly takes it.
    uint32_t StyleIndex(uint16_t bits) {
        TWPCharAttr ca;
        ca.SetCode(WPCharAttrStyleMaskCode, bits);
        ca.SetCode(WPCharAttrStyleOnCode, bits);
        return uint32_t(doc.RTFProps()->Attributes()->GetIndex(ca));
    }
    // "ab" + "PP" (protected) + "cd" + "HH" (hidden).
    TParagraph* StyledPar() {
        TParagraph* p = AddPar("ab");
        // Each run is inserted at the current length, so the positions are: "ab" 0 and 1, "PP" 2
        // and 3, "cd" 4 and 5, "HH" 6 and 7.
        p->InsertQuickly(2, "PP", StyleIndex(WPSTY_PROTECTED));
        p->InsertQuickly(4, "cd", 0);
        p->InsertQuickly(6, "HH", StyleIndex(WPSTY_HIDDEN));
        return p;
    }
    // The tests do not attach this engine to the document. IsProtected works from the paragraph
    // passed in and the options set here.
    TWPRTFEngineBasis eng;
};

} // namespace

TEST_F(Protection, CaseTable) {
    TParagraph* p = StyledPar();
    TParagraph* q = AddPar("xy");
    // An edit field in the third paragraph: "f" [ "in" ] "g".
    TParagraph* f = AddPar("f");
    // The positions in f are: "f" at 0, the opening object at 1, "in" at 2 and 3, the closing
    // object at 4, "g" at 5, and the end of the text at 6.
    TWPTextObj* open = f->AppendNewObjectPair(wpobjMergeField, "in", 0);
    f->Append("g");
    // The mode is added to the existing ones, and the closing object gets it below too, so both
    // ends mark the field as editable.
    open->SetMode(open->Mode() | TWPTextObjModes{wpobjWithinEditable});
    TWPTextObj* close = open->EndTag();
    ASSERT_NE(close, nullptr);
    close->SetMode(close->Mode() | TWPTextObjModes{wpobjWithinEditable});

    const TWPProtectedMode none;
    // On the first character of a protected run, typing is still allowed, since the new text lands
    // in front of the run. Only changing the character itself is barred.
    const TWPProtectedMode noChange{wpNoOverwrite, wpNoDeleteChar};
    // With a protected character before the position as well, inserted text would split the run,
    // so inserting is barred too.
    const TWPProtectedMode noChangeInside{wpNoOverwrite, wpNoDeleteChar, wpNoInsertPar,
                                          wpNoInsertChar};
    struct Case {
        const char* what;
        TProtectProp props;
        TParagraph* par;
        int32_t pos;
        TWPProtectedMode expected;
    };
    // At the closing object of an edit field wpNoInsertChar is missing from the answer, so text
    // can still be added to the end of the field while the object can't be overwritten or deleted.
    // One position further, outside the field, everything is barred. ppAllowEditAtTextEnd gives
    // the end of the text the same answer as the closing object.
    const Case cases[] = {
        {"plain text", {ppProtected, ppHidden}, p, 0, none},
        {"first protected char", {ppProtected}, p, 2, noChange},
        {"second protected char", {ppProtected}, p, 3, noChangeInside},
        {"protected bits ignored without option", {ppHidden}, p, 3, none},
        {"hidden char", {ppHidden}, p, 6, noChange},
        {"hidden ignored without option", {ppProtected}, p, 7, none},
        {"negative position", {ppProtected, ppHidden}, p, -1, none},
        {"past the end", {ppProtected}, p, 8, none},
        {"edit fields: plain text", {ppAllExceptForEditFields}, q, 1, WPProtectedAll},
        {"edit fields: inside", {ppAllExceptForEditFields}, f, 2, none},
        {"edit fields: closing",
         {ppAllExceptForEditFields},
         f,
         4,
         TWPProtectedMode{wpNoOverwrite, wpNoDeletePar, wpNoDeleteChar}},
        {"edit fields: after", {ppAllExceptForEditFields}, f, 5, WPProtectedAll},
        {"edit fields: text end", {ppAllExceptForEditFields}, f, 6, WPProtectedAll},
        {"edit fields, edit at text end",
         {ppAllExceptForEditFields, ppAllowEditAtTextEnd},
         f,
         6,
         TWPProtectedMode{wpNoOverwrite, wpNoDeletePar, wpNoDeleteChar}},
        {"no new paragraphs in fields",
         {ppNoNewParagraphsInEditFields},
         f,
         2,
         TWPProtectedMode{wpNoInsertPar, wpNoDeletePar}},
        {"merged text", {ppIsMergedText}, f, 2, WPProtectedAll},
        {"merged text at closing",
         {ppIsMergedText},
         f,
         4,
         TWPProtectedMode{wpNoOverwrite, wpNoInsertPar, wpNoInsertChar, wpNoDeletePar}},
        {"insert point object", {ppIsInsertpoint}, f, 1, noChange},
    };
    for (const Case& c : cases) {
        // Replaces the whole option set, so no option of the case before is left over.
        eng.SetProtectedProp(c.props);
        EXPECT_EQ(eng.IsProtected(c.par, c.pos, false), c.expected) << c.what;
    }
}

TEST_F(Protection, ParagraphProtectionAndNegativePositions) {
    TParagraph* p = AddPar("abc");
    TParagraph* table = AddTable(p, 1, 2);
    TParagraph* cell = Cell(table, 0, 1);
    // Only the table carries the flag; cell and row have to find it by going up through their
    // parents.
    table->SetParProtected(true);
    eng.SetProtectedProp(TProtectProp{ppParProtected});
    // A cell inherits the protection of its table through the row.
    EXPECT_EQ(eng.IsProtected(cell, 0, false), WPProtectedAll);
    // A negative position stands for no character, so only the protection of the paragraph itself
    // counts. The cell is still protected and p is not.
    EXPECT_EQ(eng.IsProtected(cell, -1, false), WPProtectedAll);
    EXPECT_TRUE(eng.IsProtected(p, -1, false).empty());
    EXPECT_TRUE(eng.IsProtectedRow(table->ChildPar(), false));
    // The flag on the table remains, but without the option it no longer has an effect on cell or
    // row.
    eng.SetProtectedProp(TProtectProp{});
    EXPECT_TRUE(eng.IsProtected(cell, 0, false).empty());
    EXPECT_FALSE(eng.IsProtectedRow(table->ChildPar(), false));
}

TEST_F(Protection, ProtectedEndOfPreviousParagraphBlocksTypingAtStart) {
    TParagraph* p = AddPar("a");
    // Puts a protected character at the very end, directly before the start of the next paragraph.
    p->InsertQuickly(1, "P", StyleIndex(WPSTY_PROTECTED));
    TParagraph* q = AddPar("");
    q->InsertQuickly(0, "Q", StyleIndex(WPSTY_PROTECTED));
    eng.SetProtectedProp(TProtectProp{ppProtected});
    // The first protected character of a paragraph normally allows typing before it. Here the text
    // before it is protected too, across the paragraph border, so wpNoInsertChar is added.
    EXPECT_EQ(eng.IsProtected(q, 0, false),
              (TWPProtectedMode{wpNoOverwrite, wpNoDeleteChar, wpNoInsertChar}));
    // Ends in a plain character, so typing at the start of r is allowed again.
    TParagraph* z = AddPar("z");
    TParagraph* r = AddPar("");
    r->InsertQuickly(0, "R", StyleIndex(WPSTY_PROTECTED));
    (void)z;
    EXPECT_EQ(eng.IsProtected(r, 0, false), (TWPProtectedMode{wpNoOverwrite, wpNoDeleteChar}));
    // With this option the neighbour no longer matters: typing directly before protected text is
    // barred even after the plain "z".
    eng.SetProtectedProp(TProtectProp{ppProtected, ppNoEditBeforeProtection});
    EXPECT_EQ(eng.IsProtected(r, 0, false),
              (TWPProtectedMode{wpNoOverwrite, wpNoDeleteChar, wpNoInsertChar}));
}

TEST_F(Protection, CheckEventHasTheLastWord) {
    TParagraph* p = StyledPar();
    eng.SetProtectedProp(TProtectProp{ppProtected});
    int calls = 0;
    // The handler gets the answer by reference and may change it; clearing it lifts the
    // protection.
    eng.FOnCheckProtection = [&](TWPRTFEngineBasis*, TParagraph*, int32_t, TWPProtectedMode& r,
                                 bool) {
        ++calls;
        r.clear();
    };
    // Position 2 is the first protected character, so without the handler the answer would not be
    // empty.
    EXPECT_TRUE(eng.IsProtected(p, 2, false).empty());
    EXPECT_TRUE(eng.IsProtected(p, 0, false).empty());
    EXPECT_EQ(calls, 1); // only asked for a protected position without ppCheckAllText
}

// The table a checking scope uses must give the answers of the walk.
TEST_F(Protection, ScopedOpenCodeTablesAgreeWithTheWalk) {
    // Two separate sets are asked in turn, so that the answers for one must not be mixed up with
    // those for the other.
    const TWPTextObjTypes fields{wpobjMergeField};
    const TWPTextObjTypes spans{wpobjBookmark, wpobjHyperlink};
    // Nested and crossing pairs over several paragraphs.
    TParagraph* a = AddPar("a");
    // Opens a field that stays open over two further paragraphs and is closed at position 1 of d.
    // The bookmark runs from the end of a to the end of b, with the inner field inside it.
    TWPTextObj* outer = a->AppendNewObject(wpobjMergeField, true, false, 0);
    a->Append("bc");
    TWPTextObj* mark = a->AppendNewObject(wpobjBookmark, true, false, 0);
    TParagraph* b = AddPar("d");
    TWPTextObj* inner = b->AppendNewObject(wpobjMergeField, true, false, 0);
    b->Append("e");
    b->AppendNewObject(wpobjMergeField, true, true, 0);
    b->AppendNewObject(wpobjBookmark, true, true, 0);
    AddPar("plain");
    TParagraph* d = AddPar("f");
    d->AppendNewObject(wpobjMergeField, true, true, 0); // closes outer
    d->AppendNewObject(wpobjMergeField, true, true, 0); // unmatched
    d->Append("g");
    ASSERT_TRUE(outer && mark && inner);

    // Collected without a scope, so these answers come from the plain walk and serve as the
    // reference. The positions run from -1 to one past the end, to cover questions outside the
    // text as well.
    std::vector<TWPTextObj*> walked;
    for (TParagraph* p = body->FirstPar(); p; p = p->Next())
        for (int32_t i = -1; i <= p->CharCount + 1; ++i) {
            walked.push_back(eng.OpenCodeAt(p, i, fields));
            walked.push_back(eng.OpenCodeAt(p, i, spans));
        }
    // Probe the paragraphs in reverse so that the table is built from the
    // middle of the document.
    std::vector<TWPTextObj*> cached;
    {
        // While this object lives, the engine may answer from its table. The text must not change
        // in the meantime, and the table ends with the block.
        TWPRTFEngineBasis::ProtectionCheckScope scope(&eng);
        // The closing object stands at position 1, so at 0 the field opened three paragraphs
        // earlier is still open.
        EXPECT_EQ(eng.OpenCodeAt(d, 0, fields), outer);
        for (TParagraph* p = body->FirstPar(); p; p = p->Next())
            for (int32_t i = -1; i <= p->CharCount + 1; ++i) {
                cached.push_back(eng.OpenCodeAt(p, i, fields));
                cached.push_back(eng.OpenCodeAt(p, i, spans));
            }
    }
    // Both loops ask the same questions in the same order, so the lists can be compared entry by
    // entry.
    EXPECT_EQ(walked, cached);
    EXPECT_EQ(eng.OpenCodeAt(b, 2, fields), inner);
    EXPECT_EQ(eng.OpenCodeAt(b, 1, fields), outer); // the object at the start is skipped
    // Position 4 holds the closing bookmark itself, and the pair still counts as open there.
    EXPECT_EQ(eng.OpenCodeAt(b, 4, spans), mark);
    // Behind both closing objects nothing is open; the unmatched one neither opens a field nor
    // revives an earlier one.
    EXPECT_EQ(eng.OpenCodeAt(d, 3, fields), nullptr);
}

// ---------------------------------------------------------------------
// Blocks, preparing paragraphs, hidden embedded text, draw rectangles

TEST(EngineBasis, LastParAndExitEditor) {
    CountingEngine engine;
    TWPRTFDataBlock* body = engine.Body();
    body->FirstPar()->SetText("a");
    TParagraph* b = body->AppendNewPar(true);
    TParagraph* kid = new TParagraph(body);
    b->AppendChild(kid);
    engine.SetDisplayedText(body);
    // The search goes down into children: b is the last paragraph of the block, but its child
    // comes after it.
    EXPECT_EQ(engine.LastPar(), kid);

    TWPRTFDataBlock* header = engine.RTFData()->Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText("h");
    // Simulates editing in the header. ExitEditor takes the cursor back to the body and returns
    // true only when it had to move, so the second call gives false.
    engine.Cursor()->SetRTFData(header);
    EXPECT_TRUE(engine.ExitEditor());
    EXPECT_EQ(engine.Cursor()->RTFData(), body);
    EXPECT_FALSE(engine.ExitEditor());
}

TEST(EngineBasis, ParagraphPaddings) {
    CountingEngine engine;
    TWPRTFDataBlock* body = engine.Body();
    TParagraph* p = body->FirstPar();
    p->ASet(WPAT_PaddingAll, 1440);
    // The value of a single side wins over the one for all sides: 720 twips give 48 pixels on the
    // left, 1440 give 96 elsewhere.
    p->ASet(WPAT_PaddingLeft, 720);
    engine.InitializePar(body, p, 0, 0);
    EXPECT_EQ(p->PaddingL(), 48);
    EXPECT_EQ(p->PaddingR(), 96);
    EXPECT_EQ(p->PaddingT(), 96);
    EXPECT_EQ(p->PaddingB(), 96);
    // The initialization is marked as done, so the paragraph is not queued for it any longer.
    EXPECT_FALSE(p->prop.contains(paprMustInit));
    // Tables lose their padding with the document option.
    TParagraph* t = TParagraph::CreateTable(p);
    t->AppendNewRow(true)->AppendNewCell(true);
    t->ASet(WPAT_PaddingAll, 1440);
    engine.InitParPadding(body, t);
    EXPECT_EQ(t->PaddingT(), 96);
    engine.RTFData()->SetFormatOptionsEx(TWPFormatOptionsEx{wpDontUseTablePadding});
    // The option does not touch values already computed; the paddings change only when they are
    // worked out again.
    engine.InitParPadding(body, t);
    EXPECT_EQ(t->PaddingT(), 0);
    EXPECT_EQ(t->PaddingL(), 0);
}

TEST(EngineBasis, ReformatAllWithAHeaderDisplayedFormatsOnlyIt) {
    CountingEngine engine;
    PageFormatter formatter;
    formatter.SpecialHeightPx = 17;
    formatter._UseForAllBodyKinds = true;
    TWPRTFDataCollectionBase* doc = engine.RTFData();
    doc->SetFormatter(&formatter);
    // No body block yet: the displayed header is all there is to format.
    TWPRTFDataBlock* header = doc->Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText("head");
    TWPRTFDataBlock* footer = doc->Append(wpIsFooter, wpraOnAllPages, QString());
    // A lowered flag shows afterwards whether the footer was marked for formatting.
    footer->SetNeedReformat(false);
    engine.SetDisplayedText(header);
    // Asks the document directly, because engine.Body() would create the missing body and spoil
    // the case.
    ASSERT_EQ(doc->Body(), nullptr);
    engine.ReformatAll(true, false);
    // One call, for the header alone. Its height of 17 is the one set in the formatter.
    EXPECT_EQ(formatter.Calls, 1);
    EXPECT_EQ(header->FTextHeight, 17);
    EXPECT_FALSE(footer->NeedReformat());
    // With a body, every block is marked and the body formatted.
    TWPRTFDataBlock* body = engine.Body();
    body->FirstPar()->SetText("body");
    engine.SetDisplayedText(body);
    formatter.Calls = 0;
    engine.ReformatAll(true, false);
    EXPECT_GE(formatter.Calls, 1);
    // The footer may be waiting for its turn or already formatted; either one shows that it was
    // included this time.
    EXPECT_TRUE(footer->NeedReformat() || footer->FTextHeight == 17);
    // The formatter is destroyed before the engine and its document, so the document must let go
    // of it here.
    doc->SetFormatter(nullptr);
}

TEST(EngineBasis, ReformatAllAnewDropsPositionsWithoutUnpackingThem) {
    // Paragraphs measured long ago, their positions packed: laying every
    // paragraph out anew must not unpack them only to fill them with zeros
    // (the PDF export's copy of a long text did that to every paragraph).
    CountingEngine engine;
    PageFormatter formatter; // lays out without measuring
    TWPRTFDataCollectionBase* doc = engine.RTFData();
    doc->SetFormatter(&formatter);
    TWPRTFDataBlock* body = engine.Body();
    std::vector<TParagraph*> pars;
    for (int i = 0; i < 40; ++i) {
        TParagraph* p = i == 0 ? body->FirstPar() : body->AppendNewPar(true);
        p->SetText(QStringLiteral("Zeile %1 mit etwas Text").arg(i));
        // Provides the position array for the text, which the loop then fills with nonzero values.
        // Anything left over after the new layout would thus be noticed.
        p->NeedCharPos();
        for (size_t k = 0; k < p->CharPos.size(); ++k)
            p->CharPos[k] = TWPCharPos{50, uint16_t(10 + k % 7), 40, 0};
        p->CharPos.Pack();
        ASSERT_TRUE(p->CharPos.IsPacked());
        pars.push_back(p);
    }
    // Taken after all forty arrays have been packed. Unpacking them during the new layout, and
    // keeping them so, would push the figure above this base.
    const size_t liveBefore = WPCharPosLiveBytes();
    engine.ReformatAll(true, false);
    EXPECT_LE(WPCharPosLiveBytes(), liveBefore);
    for (TParagraph* p : pars) {
        // Each paragraph is marked for a fresh initialization, and its packed positions are gone.
        EXPECT_TRUE(p->prop.contains(paprMustInit));
        EXPECT_FALSE(p->CharPos.IsPacked());
        // Nothing measured before is left: no positions, or only zeros.
        for (const TWPCharPos& c : p->CharPos)
            ASSERT_EQ(c, TWPCharPos{});
    }
    doc->SetFormatter(nullptr);
}

TEST(EngineBasis, HideEmbeddedTextAndShowItAgain) {
    CountingEngine engine;
    TWPRTFDataBlock* body = engine.Body();
    TParagraph* a = body->FirstPar();
    a->SetText("x");
    // The pair opens at position 1 of a and closes at position 1 of c, so "in", all of b and "y"
    // lie inside it.
    a->AppendNewObject(wpobjHyperlink, true, false, 0);
    a->Append("in");
    TParagraph* b = body->AppendNewPar(true);
    b->SetText("hidden");
    TParagraph* c = body->AppendNewPar(true);
    c->SetText("y");
    c->AppendNewObject(wpobjHyperlink, true, true, 0);
    c->Append("z");
    // The bit in a character's attribute word that marks it as hidden.
    constexpr uint32_t hiddenFlag = 1u << 29;
    // Only a paragraph that lies wholly inside the pair gets the state. In a and c, which are
    // partly inside, the single characters are flagged.
    engine.HideEmbeddedText(true, wpobjHyperlink, wpstHidden);
    EXPECT_FALSE(a->State().contains(wpstHidden));
    EXPECT_TRUE(b->State().contains(wpstHidden));
    EXPECT_FALSE(c->State().contains(wpstHidden));
    // "x" stands before the opening object and stays visible, "i" at position 2 is inside. In c it
    // is the other way round: "y" is hidden and "z", behind the closing object, is not.
    EXPECT_EQ(a->CharAttr[0] & hiddenFlag, 0u);
    EXPECT_NE(a->CharAttr[2] & hiddenFlag, 0u);
    EXPECT_NE(c->CharAttr[0] & hiddenFlag, 0u);
    EXPECT_EQ(c->CharAttr[2] & hiddenFlag, 0u);
    // The same walk with false takes back both the paragraph state and the character flags.
    engine.HideEmbeddedText(false, wpobjHyperlink, wpstHidden);
    EXPECT_FALSE(b->State().contains(wpstHidden));
    EXPECT_EQ(a->CharAttr[2] & hiddenFlag, 0u);
}

TEST(EngineBasis, DrawRectanglesFollowTheirObjects) {
    CountingEngine engine;
    // Created after the engine and therefore destroyed before it, so their rectangles have to be
    // removed by the end of the test.
    TWPObject one(engine.RTFData()), two(engine.RTFData());
    engine.AddDrawRect(std::make_unique<TWPDrawRect>(), &one);
    engine.AddDrawRect(std::make_unique<TWPDrawRect>(), &two);
    engine.AddDrawRect(std::make_unique<TWPDrawRect>(), &one);
    engine.AddDrawRect(std::make_unique<TWPDrawRect>(), nullptr); // not taken
    EXPECT_EQ(engine.DrawRectCount(), 3);
    // Adding a rectangle also makes the object point to the engine that shows it.
    EXPECT_EQ(one.UsedInMemo(), &engine);
    // Takes out both rectangles of the object, 3 - 2 = 1, and clears its link to the engine.
    engine.RemoveDrawRect(&one);
    EXPECT_EQ(engine.DrawRectCount(), 1);
    EXPECT_EQ(one.UsedInMemo(), nullptr);
    engine.ClearDrawRects(false);
    EXPECT_EQ(engine.DrawRectCount(), 0);
    // Clearing the list also undoes the link of the object whose rectangle was still in it.
    EXPECT_EQ(two.UsedInMemo(), nullptr);
}

TEST(EngineBasis, DisplaySwitchesInvalidateTheBuffer) {
    // Counts the repaint requests and draws nothing.
    class RepaintCounter : public TWPRTFEngineBasis {
    public:
        void Repaint() override { ++Repaints; }
        int Repaints = 0;
    } engine;
    EXPECT_TRUE(engine.ViewOptions().contains(wpTraditionalMisspellMarkers));
    // Set by hand, since nothing is painted here; each check needs a valid buffer to start from.
    engine._DBufferIsValid = true;
    // Setting the options already in force changes nothing and keeps the buffer.
    engine.SetViewOptions(engine.ViewOptions());
    EXPECT_TRUE(engine._DBufferIsValid);
    engine.SetViewOptions(TWPViewOptions{wpShowCR});
    EXPECT_FALSE(engine._DBufferIsValid);
    engine._DBufferIsValid = true;
    engine.SetViewOptionsEx2(TWPViewOptionsEx2{wpDontFillDesktop});
    EXPECT_FALSE(engine._DBufferIsValid);
    engine.SetImageRenderMode(wpDefaultImageRenderMode);
    // Still 0 after the option changes above as well: these mark the buffer as invalid without
    // calling Repaint. The render mode asks for a repaint, but only when it differs from the
    // current one.
    EXPECT_EQ(engine.Repaints, 0);
    engine.SetImageRenderMode(wpHideImages);
    EXPECT_EQ(engine.Repaints, 1);
    // The document's cursor tells its engine when it starts serving it.
    engine.RTFData()->Cursor()->SetRTFEngine(&engine);
    EXPECT_TRUE(engine.HasCursor());
    EXPECT_EQ(engine.CursorInRTFEngine(), &engine);
}

TEST(EngineBasis, ParagraphsStartingOnAPage) {
    CountingEngine engine;
    TWPRTFDataBlock* body = engine.Body();
    TParagraph* a = body->FirstPar();
    a->SetText("a");
    TParagraph* b = body->AppendNewPar(true);
    b->SetText("b");
    TWPVirtPage* page = body->GetPages(0);
    ASSERT_NE(page, nullptr);
    // No layout has run, so the page and the number of pages are set up by hand.
    body->SetLastPageCount(1);
    page->Init(0, 96, 96, 12240, 15840, 1440, 1440, 1440, 1440);
    // Builds a line entry of a page; the tests below need only the paragraph, the line number, the
    // flags and the vertical position.
    auto line = [](TParagraph* p, uint16_t nr, uint32_t flags, int32_t y) {
        TWPVirtPageImageLineRef r;
        r.Par = p;
        r.LineNr = nr;
        r.lineflags = flags;
        r.Y = y;
        return r;
    };
    page->AppendLine(line(a, 0, 0, 96));  // first line of a: counted
    page->AppendLine(line(a, 1, 0, 110)); // a's second line: not
    page->AppendLine(line(b, 0, 2, 130)); // a frame line: not
    page->AppendLine(line(b, 0, 0, 144)); // b starts here
    TWPParagraphPosList list;
    // An old entry that has to disappear: if it stayed, the count would be 3.
    list.Add(a); // cleared first
    engine.ParagraphsOnPage(0, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), a);
    // The page works at 96 pixels per inch and the list in twips, 15 to the pixel: 96 * 15 = 1440
    // and 144 * 15 = 2160.
    EXPECT_EQ(list.Y(0), 1440);
    EXPECT_EQ(list.Items(1), b);
    EXPECT_EQ(list.Y(1), 2160);
    // An index past the end gives -1 and not an error.
    EXPECT_EQ(list.Y(2), -1);
    // A page that does not exist, on either side of the range, still empties the list.
    engine.ParagraphsOnPage(1, list);
    EXPECT_EQ(list.Count(), 0);
    engine.ParagraphsOnPage(-1, list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(EngineBasis, SetEnvironmentMakesADocumentOfTheEngineWideClass) {
    int made = 0;
    // The factory is global and captures a local by reference, so it must not outlive this test.
    GlobalRTFDataCollectionClass() = [&](TWPRTFDataBlockFactory blocks) {
        ++made;
        return std::make_unique<TWPRTFDataCollectionBase>(std::move(blocks));
    };
    struct Reset {
        // The destructor takes the factory out again however the test is left, so later tests
        // don't get it.
        ~Reset() { GlobalRTFDataCollectionClass() = nullptr; }
    } reset;
    {
        CountingEngine engine;
        int initialized = 0;
        engine._OnInitializedRTFData = [&](TWPRTFEngineBasis*) { ++initialized; };
        // Makes the document at once through the factory, without waiting for the first access,
        // and then reports it through the event.
        engine.SetEnvironment(nullptr);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(initialized, 1);
        EXPECT_TRUE(engine.HasData());
        EXPECT_NE(engine.RTFData()->RTFProps(), nullptr);
        EXPECT_EQ(engine.RTFData()->RTFEngineCount(), 1);
        // Own format tables exist now: a second call is too late.
        EXPECT_EQ(ExceptionText([&] { engine.SetEnvironment(nullptr); }),
                  "SetEnvironment must be called before any access to RTFData");
    }
    // Without an engine-wide class nothing is made.
    GlobalRTFDataCollectionClass() = nullptr;
    CountingEngine plain;
    // A missing factory is no error: the call returns quietly and the engine stays without data.
    plain.SetEnvironment(nullptr);
    EXPECT_FALSE(plain.HasData());
}

// Checking at init and at paint marks paragraphs for the paint-time check
// only until the user edits the document; checking at paint always does.
TEST(EngineBasis, PaintTimeSpellCheckFollowsHandEdits) {
    struct Case {
        TWPSpellCheckStrategie strategy;
        bool edited;
        bool marked;
    } cases[] = {
        {wpspCheckInInit, false, false},        {wpspCheckInPaint, false, true},
        {wpspCheckInPaint, true, true},         {wpspCheckInInitAndPaint, false, true},
        {wpspCheckInInitAndPaint, true, false},
    };
    for (const Case& c : cases) {
        CountingEngine engine;
        TWPRTFDataBlock* body = engine.Body();
        TParagraph* p = body->FirstPar();
        // Removes a mark the paragraph may already have, so that one found later can only come
        // from InitializePar.
        p->prop.erase(paprNeedSpellCheckBeforePaint);
        engine.SetSpellCheckStrategie(c.strategy);
        // Stands for an edit by the user. It has to be set before InitializePar, which decides
        // about the mark.
        engine.RTFData()->_TextWasManuallyEdited = c.edited;
        engine.InitializePar(body, p, 0, 0);
        EXPECT_EQ(p->prop.contains(paprNeedSpellCheckBeforePaint), c.marked)
            << int(c.strategy) << " " << c.edited;
    }
}

// Animated objects repaint at their rectangles shifted by the offset.
TEST(EngineBasis, RefreshAniImagesRepaintsEachRectangle) {
    class Animated : public TWPObject {
    public:
        using TWPObject::TWPObject;
        // Records the rectangle before looking at the canvas, so an empty list proves that the
        // object was not called.
        bool RefreshPaint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas) override {
            Painted.push_back(BoundCanvas);
            return toCanvas != nullptr;
        }
        std::vector<QRect> Painted;
    };
    CountingEngine engine;
    Animated one(engine.RTFData());
    kesto::platform::RecordingCanvas canvas;
    EXPECT_FALSE(engine.RefreshAniImages(&canvas, 0, 0)); // nothing drawn yet
    auto rect = std::make_unique<TWPDrawRect>();
    rect->r = QRect(10, 20, 30, 40);
    engine.AddDrawRect(std::move(rect), &one);
    // Without a canvas the engine returns false and does not even ask the object.
    EXPECT_FALSE(engine.RefreshAniImages(nullptr, 0, 0));
    EXPECT_TRUE(one.Painted.empty());
    EXPECT_TRUE(engine.RefreshAniImages(&canvas, 5, -7));
    ASSERT_EQ(one.Painted.size(), 1u);
    // The offset moves the corner, 10 + 5 = 15 and 20 - 7 = 13, and leaves width and height alone.
    EXPECT_EQ(one.Painted[0], QRect(15, 13, 30, 40));
    // The rectangle refers to an object that is destroyed before the engine, so it is dropped
    // here.
    engine.ClearDrawRects(false);
}
