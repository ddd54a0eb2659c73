/*
 * Checks the state that the two engine classes keep outside of text editing: their defaults, the
 * attached document, the engine lock, the list of paint pages and the broadcasts. An engine starts
 * with a document of its own, takes another through SetRTFDataOrProps and gives it up through
 * RemoveRTFData, which also drops the pages and popups that belong to it. The lock is shared by
 * the engines and exists only while the editing engine is started, which is why most lock tests
 * create an EditingEngineUnit first. Probes, counters and logs stand in for real painting.
 */
#include "editor_fixture.h"

#include "engine/document/special_text_attr.h"
#include "engine/editor/rtf_engine_edit.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/colors_text.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::EditorDocFixture;
using testing::LockProbe;

// One expected default. Enums, option sets, colours and flags are all widened to long long so that
// one table can hold them; the name tells which entry failed.
struct DefaultCase {
    std::string name;
    long long actual;
    long long expected;
};

TEST(RtfEngineEdit, CreationDefaults) {
    TWPRTFEngineEdit edit;
    TWPRTFEnginePaint paint;
    // The options expected of the painting engine alone; the plain edit engine must start with
    // none.
    const TWPEditOptionsSet editOptions{wpTableResizing,
                                        wpTableColumnResizing,
                                        wpClearAttrOnStyleChange,
                                        wpObjectMoving,
                                        wpObjectResizingWidth,
                                        wpObjectResizingHeight,
                                        wpObjectResizingKeepRatio,
                                        wpObjectSelecting,
                                        wpObjectDeletion,
                                        wpSpreadsheetCursorMovement,
                                        wpActivateUndo,
                                        wpActivateUndoHotkey,
                                        wpMoveCPOnPageUpDown};
    const TWPTextObjTypes spellIgnored{wpobjMergeField, wpobjHyperlink};
    // Fractions are entered times 1000, so 0.5 becomes 500, and a pointer that has to exist is
    // entered as the comparison with null, expected as 1.
    const std::vector<DefaultCase> cases = {
        {"FThumbWidth", edit.FThumbWidth, 1440},
        {"FThumbHeight", edit.FThumbHeight, 2000},
        {"AutoZoom", edit.AutoZoom(), wpAutoZoomOff},
        {"LayoutMode", edit.LayoutMode(), wplayFullLayout},
        {"XOffset", edit.XOffset(), 72},
        {"YOffset", edit.YOffset(), 72},
        {"XBetween", edit.XBetween(), 72},
        {"YBetween", edit.YBetween(), 72},
        {"FYPageGapBetween", edit.FYPageGapBetween, 200},
        {"Zooming", edit.Zooming(), 100},
        {"PageColumns", edit.PageColumns(), 1},
        {"PageRows", edit.PageRows(), 1},
        {"PaintPageCount", edit.PaintPageCount(), 0},
        {"FSpellIgnoredForObj", (long long)edit.SpellIgnoredForObj().bits(),
         (long long)spellIgnored.bits()},
        {"pre_codepage", edit.pre_codepage, -1},
        {"FEventCharacterAttr", edit.FEventCharacterAttr != nullptr, 1},
        {"edit engine FEditOptions", (long long)edit.EditOptions().bits(), 0},
        {"paint: FThumbWidth", paint.FThumbWidth, 1440},
        {"paint: Zooming", paint.Zooming(), 100},
        {"paint: pre_codepage", paint.pre_codepage, -1},
        {"_SpeedReformatOffset", paint._SpeedReformatOffset, 2},
        {"_SpeedReformatCount", paint._SpeedReformatCount, 4},
        {"_LocatePosition", paint._LocatePosition, -1},
        {"FGridLinesH x1000", (long long)(paint.FGridLinesH * 1000), 500},
        {"FGridLinesV x1000", (long long)(paint.FGridLinesV * 1000), 500},
        {"SelectedPage", paint.SelectedPage(), -1},
        {"HooverPage", paint.HooverPage(), -1},
        {"HighLightColor", paint.HighLightColor(), 15908791},
        {"HighLightCellShading", paint.HighLightCellShading(), 60},
        {"HighLightTextColor", paint.HighLightTextColor(), 0},
        {"TextColor", paint.TextColor(), 0},
        {"PaperColor", paint.PaperColor(), 0xFFFFFF},
        {"DeskColor", paint.DeskColor(), clBtnShadow},
        {"FGridLineColor", paint.FGridLineColor, clBtnFace},
        {"DeskColorTo", paint.DeskColorTo(), 536870911},
        {"DeskGradientHorizontal", paint.DeskGradientHorizontal(), 0},
        {"CurrentXPixelsPerInch", paint.CurrentXPixelsPerInch(), 600},
        {"CurrentYPixelsPerInch", paint.CurrentYPixelsPerInch(), 600},
        {"_OverrideCharset", paint._OverrideCharset, -1},
        {"ScreenPixelsPerInch", paint.ScreenPixelsPerInch, 96},
        {"Resizing", paint.Resizing(), 100},
        {"FThisRTFPage", paint.FThisRTFPage, -1},
        {"FCurrentStretchValue x1000", (long long)(paint.FCurrentStretchValue * 1000), 1000},
        {"FEditOptions", (long long)paint.EditOptions().bits(), (long long)editOptions.bits()},
    };
    for (const DefaultCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    // Thirteen edit options, no more.
    int set = 0;
    // Tries each value between the two enum names, so these have to remain the first and the last
    // option; one added behind the last would not be counted.
    for (int o = wpTableResizing; o <= wpSelectCompleteFieldAlsoWhenInside; ++o)
        set += paint.EditOptions().contains(TWPEditOptions(o)) ? 1 : 0;
    EXPECT_EQ(set, 13);
}

TEST(RtfEngineEdit, ZoomingBelowOneBecomesOne) {
    TWPRTFEngineEdit edit;
    // 1 is the lowest value that stays as it is, and 250 shows that a zoom above 100 is not cut
    // off.
    for (const auto& [in, out] :
         std::vector<std::pair<int, int>>{{0, 1}, {-5, 1}, {1, 1}, {250, 250}}) {
        edit.SetZooming(in);
        EXPECT_EQ(edit.Zooming(), out) << in;
    }
}

TEST(RtfEngineEdit, LayoutResolutionFollowsFormatTablesWhenUnset) {
    TWPRTFEngineEdit edit;
    EditorDocFixture f;
    // The two directions get different values, so that a mix-up of X and Y would fail.
    f.doc.RTFProps()->FXPixelsPerInchCache = 300;
    f.doc.RTFProps()->FYPixelsPerInchCache = 200;
    edit.SetRTFDataOrProps(&f.doc, nullptr);
    EXPECT_EQ(edit.CurrentXPixelsPerInch(), 300);
    EXPECT_EQ(edit.CurrentYPixelsPerInch(), 200);
    // A resolution set on the engine itself wins over the 300 of the format tables.
    edit.FCurrentXPixelsPerInch = 600;
    EXPECT_EQ(edit.CurrentXPixelsPerInch(), 600);
    // The fixture is declared after the engine and is destroyed first, so the engine has to let go
    // of the document while it still exists.
    edit.RemoveRTFData();
}

TEST(RtfEngineEdit, ResizingIsTheDocumentsOnceAttached) {
    TWPRTFEngineEdit edit;
    EditorDocFixture f;
    // Set before attaching on purpose: the engine must still answer its own 100 until the document
    // is attached, and 125 from then on.
    f.doc.RTFEngineParams.Resizing = 125;
    EXPECT_EQ(edit.Resizing(), 100);
    edit.SetRTFDataOrProps(&f.doc, nullptr);
    EXPECT_EQ(edit.Resizing(), 125);
    edit.RemoveRTFData();
}

TEST(RtfEngineEdit, OwnDocumentIsARuntimeDocumentOfEditorBlocks) {
    TWPRTFEngineEdit edit;
    // The casts test the type at run time: a document or block of another class would give null.
    // Nothing is attached here, so this is the document the engine made for itself.
    auto* doc = dynamic_cast<TWPRTFDataCollection*>(edit.RTFData());
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<TWPRTFDataBlockEd*>(edit.Body()), nullptr);
}

// ---------------------------------------------------------------------
// The engine lock

TEST(RtfEngineLock, DoesNothingBeforeTheLockExists) {
    // Asserted and not just expected, because the calls below prove nothing once a lock exists. An
    // EditingEngineUnit alive at this point would break the test.
    ASSERT_FALSE(VerboraEditingEngineStarted());
    ASSERT_EQ(WPRTFEngineLock(), nullptr);
    TWPRTFEnginePaint engine;
    engine._Lock();
    engine._Unlock();
    { TWPRTFEnginePaint::MeasureLock lock(&engine); }
    // None of the calls above may create the lock on demand.
    EXPECT_EQ(WPRTFEngineLock(), nullptr);
}

TEST(RtfEngineLock, MeasuringOutsidePagePaintingHoldsTheLock) {
    EditingEngineUnit unit;
    LockProbe engine;
    {
        // The lock lives as long as this object. The inner braces end it before the checks that
        // follow, which need the lock to be free again.
        TWPRTFEnginePaint::MeasureLock lock(&engine);
        EXPECT_TRUE(testing::EngineLockHeldElsewhere());
        EXPECT_EQ(engine.Locks, 1);
    }
    EXPECT_FALSE(testing::EngineLockHeldElsewhere());
    EXPECT_EQ(engine.Unlocks, 1);
}

TEST(RtfEngineLock, MeasuringInsidePagePaintingDoesNotLockAgain) {
    EditingEngineUnit unit;
    LockProbe engine;
    // Stands for a page being painted. MeasureLock must then leave the lock alone at both ends: an
    // unlock without its lock would upset the balance, hence the check of both counters.
    engine.FInPaintRTFPage = 1;
    {
        TWPRTFEnginePaint::MeasureLock lock(&engine);
        EXPECT_FALSE(testing::EngineLockHeldElsewhere());
    }
    EXPECT_EQ(engine.Locks, 0);
    EXPECT_EQ(engine.Unlocks, 0);
}

TEST(RtfEngineLock, BalancedWhenAnAttributeColourEventThrowsWhileMeasuring) {
    EditingEngineUnit unit;
    LockProbe engine;
    // The handler is user code called in the middle of measuring, so the lock may not depend on
    // its normal return.
    engine.OnGetAttributeColor = [](void*, TCharacterAttr*&, TParagraph*, int32_t) {
        throw std::runtime_error("colour");
    };
    EXPECT_THROW(
        {
            TWPRTFEnginePaint::MeasureLock lock(&engine);
            TCharacterAttr* style = engine.FEventCharacterAttr.get();
            engine.OnGetAttributeColor(engine.FHostControl, style, nullptr, 0);
        },
        std::runtime_error);
    // Leaving the block through the exception still runs the destructor of MeasureLock, which
    // gives one unlock for the one lock.
    EXPECT_EQ(engine.Locks, 1);
    EXPECT_EQ(engine.Unlocks, 1);
    EXPECT_FALSE(testing::EngineLockHeldElsewhere());
}

TEST(RtfEngineLock, OneLockForAllEngines) {
    EditingEngineUnit unit;
    TWPRTFEnginePaint a, b;
    a._Lock();
    b._Lock(); // the same thread may enter again
    EXPECT_TRUE(testing::EngineLockHeldElsewhere());
    // Two locks need two unlocks: after the first the lock is still held, though it was taken
    // through the other engine.
    b._Unlock();
    EXPECT_TRUE(testing::EngineLockHeldElsewhere());
    a._Unlock();
    EXPECT_FALSE(testing::EngineLockHeldElsewhere());
}

// ---------------------------------------------------------------------
// Paint pages

TEST(RtfEngineEdit, ClearPaintPagesFreesOwnedExtraPagesOnly) {
    TWPRTFEngineEdit edit;
    QObject keptExtern;
    // A QPointer turns null when its object is deleted, so the test can see the deletion without
    // touching the object.
    QPointer<QObject> owned = new QObject;
    QPointer<QObject> ownedWatermark = new QObject;
    TWPRTFEnginePaintPages a;
    a.ExternPageRef = owned;
    a.WatermarkRef = ownedWatermark;
    // This page refers to an object on the stack, which must not be deleted; DontFreeExternPageRef
    // says so.
    TWPRTFEnginePaintPages b;
    b.ExternPageRef = &keptExtern;
    b.DontFreeExternPageRef = true;
    TWPRTFEnginePaintPages plain;
    // Three pages, but the last has neither object, so the handler is asked twice.
    edit._PaintPages = {a, b, plain};
    int asked = 0;
    edit.BeforeDestroyPaintPage = [&](void*, TWPRTFEngineEdit* e, QObject*&, QObject*&) {
        EXPECT_EQ(e, &edit);
        ++asked;
    };
    edit.ClearPaintPages();
    EXPECT_EQ(asked, 2); // only pages with an extra page or watermark
    EXPECT_TRUE(owned.isNull());
    EXPECT_TRUE(ownedWatermark.isNull());
    EXPECT_EQ(edit.PaintPageCount(), 0);
}

TEST(RtfEngineEdit, BeforeDestroyPaintPageMayTakeTheObjects) {
    TWPRTFEngineEdit edit;
    QObject taken;
    TWPRTFEnginePaintPages a;
    a.ExternPageRef = &taken; // owned by the record until the handler takes it
    edit._PaintPages = {a};
    // The handler gets references to the pointers. Setting one to null takes the object over, and
    // the engine finds nothing left to delete; deleting the stack object here would be fatal.
    edit.BeforeDestroyPaintPage = [](void*, TWPRTFEngineEdit*, QObject*& page, QObject*&) {
        page = nullptr;
    };
    edit.ClearPaintPages();
    EXPECT_EQ(edit.PaintPageCount(), 0);
}

TEST(RtfEngineEdit, PaintPageAccessRejectsBadIndexes) {
    TWPRTFEngineEdit edit;
    TWPRTFEnginePaintPages p;
    p.RTFPageNr = 3;
    edit._PaintPages = {p};
    TWPRTFEnginePaintPages out;
    EXPECT_TRUE(edit.GetPaintPage(0, out));
    EXPECT_EQ(out.RTFPageNr, 3);
    // Both neighbours of the only valid index: -1 below it and 1, which equals the number of
    // pages.
    EXPECT_FALSE(edit.GetPaintPage(-1, out));
    EXPECT_FALSE(edit.GetPaintPage(1, out));
}

TEST(RtfEngineEdit, ReformatAllRebuildsAndReplacesThePaintPagesOfEveryEngine) {
    EditorDocFixture f;
    // Painting engines record the list operations the broadcasts ask for.
    struct Engine : TWPRTFEnginePaint {
        // Only logs and builds no pages, so the test sees the order of the calls without any
        // layout.
        int32_t InitializePaintPages() override {
            Log << QStringLiteral("init");
            return 0;
        }
        int32_t ReorderPaintPages() override {
            Log << QStringLiteral("reorder");
            return 0;
        }
        QStringList Log;
    } edit, other;
    edit.SetRTFDataOrProps(&f.doc, nullptr);
    other.SetRTFDataOrProps(&f.doc, nullptr);
    // Values that the reformat has to reset: the index goes back to -1 and the image list is
    // emptied.
    edit.AttrIndex = 7;
    edit.FDesktopImages.push_back(nullptr);
    edit.ReformatAll(false, false);
    EXPECT_EQ(edit.AttrIndex, -1);
    EXPECT_TRUE(edit.FDesktopImages.empty());
    // Only one engine was told to reformat, yet both logs must match: the request goes out to the
    // engines attached to the document, with the rebuild before the reorder.
    EXPECT_EQ(edit.Log, QStringList({"init", "reorder"}));
    EXPECT_EQ(other.Log, QStringList({"init", "reorder"}));
    edit.RemoveRTFData();
    other.RemoveRTFData();
}

TEST(RtfEngineEdit, RemoveRTFDataForgetsPagesPopupsAndDisplayedBlock) {
    EditorDocFixture f;
    TWPRTFEngineEdit edit;
    edit.SetRTFDataOrProps(&f.doc, nullptr);
    edit.SetDisplayedText(f.body);
    // Filled by hand so that there is something to forget. The popup count is kept apart from the
    // vector, so both have to be reset.
    edit._PaintPages.resize(2);
    edit.FPopupRect.resize(3);
    edit.FPopupRectCount = 3;
    edit.RemoveRTFData();
    EXPECT_EQ(edit.PaintPageCount(), 0);
    EXPECT_EQ(edit.FPopupRectCount, 0);
    EXPECT_TRUE(edit.FPopupRect.empty());
    EXPECT_EQ(edit.DisplayedText(), nullptr);
    EXPECT_FALSE(edit.HasData());
}

TEST(RtfEngineEdit, BroadcastEventReachesTheEditorWithTheEngine) {
    TWPRTFEngineEdit edit;
    edit.BroadcastEvent(WPMSG_PaintPagesReordered); // no handler: nothing
    std::vector<int32_t> heard;
    // The code arrives as a reference and is copied into the list before the handler returns.
    edit._OnBroadcastMsg = [&](TWPRTFEngineEdit* sender, int32_t& code, void*) {
        EXPECT_EQ(sender, &edit);
        heard.push_back(code);
    };
    for (int32_t code :
         {WPMSG_PaintPagesReordered, WPMSG_ScrollPositionChanged, WPMSG_ScrollbarsNeedUpdate})
        edit.BroadcastEvent(code);
    // Compared as plain numbers, so that a renumbering of the constants does not go unnoticed.
    EXPECT_EQ(heard, (std::vector<int32_t>{1023, 1026, 1027}));
}

} // namespace
} // namespace verbora
