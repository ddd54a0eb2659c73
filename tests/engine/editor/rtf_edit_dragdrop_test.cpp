// Drag and drop between editor windows shown off screen: the acceptance
// test and the drop driven as the class library calls them, the drag that
// a press and move in the selection starts (its drop delivered as Qt's
// drag events to the other window), and files dropped from the desktop.
#include "../document/doc_fixture.h"
#include "../document/picture_object_fixture.h"
#include "rtf_edit_fixture.h"
#include "table_commands_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_modes.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/text_obj.h"
#include "platform/clock.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace verbora {
namespace {

using kesto::platform::ManualClock;
using testing::EditingEngineUnit;
using testing::LayoutUnit;
using testing::Pump;
using testing::ShownEditor;

// The edit link a host hangs on a cell's template: it answers the drop
// check as told and records where it was asked.
class DropEditLink : public TCustomParagraphObj, public IWPEditLinkCheck {
public:
    DropEditLink() : TCustomParagraphObj(125) {}
    // Every call overwrites the last one, so the fields tell about the latest question while asked
    // counts them all. An editor may ask more than once during a drag, which is why the tests want
    // asked to be above zero and not an exact number.
    bool DropCheck(QObject* sender, TParagraph* par, int32_t pos) override {
        ++asked;
        lastSender = sender;
        lastPar = par;
        lastPos = pos;
        return allow;
    }
    bool allow = true;
    int asked = 0;
    QObject* lastSender = nullptr;
    TParagraph* lastPar = nullptr;
    // Starts at a value that is no text position, so a link that was never asked can't pass for
    // one asked at position 0.
    int32_t lastPos = -1;
};

// Two shown editors, a and b, with helpers that fill them, select in them and turn text positions
// into mouse points. A usual test calls Fill, then Select, then PointOf and Drop, in that order:
// Fill replaces the paragraphs, so paragraph pointers and points taken before it no longer count.
// DragExec is shared by all editors, so the fixture saves it on construction and puts it back in
// TearDown.
class DragDropTest : public ::testing::Test {
protected:
    // The clock is made and the metrics are set before the editors exist. TearDown goes the other
    // way round and drops the clock last.
    void SetUp() override {
        clock = std::make_unique<ManualClock>(1'000'000);
        // One fixed width for the characters keeps line breaks and mouse points independent of the
        // fonts installed on the machine.
        kesto::platform::FixedMetrics m;
        m.width = 60;
        m.ascent = 96;
        m.descent = 24;
        device.setFixedMetrics(m);
        a = Make();
        b = Make();
    }
    void TearDown() override {
        // Tests put lambdas here that capture their own locals by reference. Those locals are gone
        // once the test body returns, so the old function must be back before anything else can
        // start a drag.
        TWPCustomRtfEdit::DragExec() = saved;
        a.reset();
        b.reset();
        clock.reset();
    }
    std::unique_ptr<TWPCustomRtfEdit> Make() {
        auto e = ShownEditor::Make();
        // The resize is pumped through at once, so that the window has its final size before a
        // test asks for points in it.
        e->resize(800, 600);
        Pump();
        return e;
    }
    // Formats the text with the fixture's device, then rebuilds the paint pages from that layout;
    // points asked for earlier would belong to the old pages. Undo is switched on only after the
    // text is in. On an editor that is filled a second time it is on already, so tests that look
    // at undo steps call UndoClear after Fill.
    void Fill(TWPCustomRtfEdit& e, const QStringList& pars) {
        testing::FillAndFormat(e, pars, 11520, 11520, &device);
        e.Memo()->SetLayoutMode(wplayLayout);
        e.Memo()->InitializePaintPages();
        e.Resize();
        e.SetEditOptions({wpActivateUndo});
        Pump();
    }
    // Counts from 0 along NextPar, so a table counts as one paragraph and its cells are not
    // reached; FirstCell is there for those. Returns null when the body has fewer paragraphs.
    static TParagraph* Par(TWPCustomRtfEdit& e, int i) {
        TParagraph* p = e.Memo()->Body()->FirstPar();
        for (int k = 0; k < i && p; ++k)
            p = p->NextPar();
        return p;
    }
    static TWPRTFDataCursor* Cur(TWPCustomRtfEdit& e) { return e.Memo()->Cursor(); }
    // The y that comes back is the baseline, so 3 pixels up puts the point inside the line, and 1
    // pixel right puts it just past the edge where pos begins. The result is in viewport
    // coordinates, as DragOver and DragDrop take it. When the position can't be found the test is
    // marked as failed, but the point (1, -3) is still returned.
    static QPoint PointOf(TWPCustomRtfEdit& e, TParagraph* par, int32_t pos) {
        int32_t k = -1, x = 0, y = 0;
        EXPECT_TRUE(e.Memo()->GetXYPositionAtRTF(nullptr, par, pos, k, x, y,
                                                 {wpUseBaseline, wpCalcScrolling}));
        return QPoint(x + 1, y - 3);
    }
    // Selects from s up to but not including end: in "eins zwei drei", 5 to 9 is "zwei" and 5 to
    // 10 is "zwei " with its blank. The old selection is hidden first so that nothing of it is
    // carried over.
    static void Select(TWPCustomRtfEdit& e, int par, int32_t s, int32_t end) {
        TParagraph* p = Par(e, par);
        Cur(e)->HideSelection();
        Cur(e)->MoveTo(p, end);
        Cur(e)->SelectFromHere(p, s);
        Cur(e)->SelectToHere(p, end);
        Cur(e)->SetSelectText(false);
    }
    // The acceptance test at the point, then the drop when it accepted.
    static bool Drop(TWPCustomRtfEdit& dest, TWPCustomRtfEdit& source, QPoint at) {
        // Starts as false, so a DragOver that leaves it alone counts as a refusal and no drop
        // follows.
        bool accept = false;
        dest.DragOver(&source, at.x(), at.y(), dsDragMove, accept);
        if (accept) dest.DragDrop(&source, at.x(), at.y());
        return accept;
    }
    // A table of one cell holding `text` after the first paragraph of e,
    // whose template (the first paragraph) carries a new edit link.
    DropEditLink* CellWithLink(TWPCustomRtfEdit& e, const QString& text) {
        // The table is added after the document was laid out, so the helper has to end with a
        // reformat before the cell has a point on screen. Callers only look at the link through
        // the returned pointer and never delete it.
        TParagraph* table = TParagraph::CreateTable(Par(e, 0));
        TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
        cell->SetText(text);
        cell->ASet(WPAT_COLWIDTH, 2880);
        auto* link = new DropEditLink();
        Par(e, 0)->ParagraphObjAdd(link);
        // The link hangs on the template, not on the cell itself. The editor has to go from the
        // cell to its source template to find it, yet must report the cell as the paragraph asked
        // about.
        cell->SetSourceTemplate(Par(e, 0));
        e.GetRTData()->NeedReformat(true);
        e.ReformatAll(true, false);
        Pump();
        return link;
    }
    static TParagraph* FirstCell(TWPCustomRtfEdit& e) {
        // globalnext also steps into tables. The table and its row have child paragraphs and are
        // passed over by the first condition, plain body paragraphs by the second, so the first
        // match is a cell. Returns null when there is no table.
        for (TParagraph* p = e.Memo()->Body()->FirstPar(); p; p = p->globalnext())
            if (!p->ChildPar() && p->Cell()) return p;
        return nullptr;
    }
    // The body's text as document_dump.h shows it.
    static QString Text(TWPCustomRtfEdit& e) { return testing::DumpBlock(e.Memo()->Body()); }

    // Members are destroyed from the last to the first, so the units, the formats and the
    // measuring device declared up here outlive the two editors declared below them.
    EditingEngineUnit unit;
    LayoutUnit layout;
    // The picture class first: the formats register with the environment
    // the document unit holds then.
    testing::ImageClassScope images;
    testing::FormatsUnit formats;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<TWPCustomRtfEdit> a, b;
    // Copied while the fixture is constructed, before a test body can replace the function.
    TWPCustomRtfEdit::DragExecFunction saved = TWPCustomRtfEdit::DragExec();
};

// ---------------------------------------------------------------------------
// Text inside one editor and between two
// ---------------------------------------------------------------------------

TEST_F(DragDropTest, DroppingTheSelectionOntoItselfChangesNothing) {
    Fill(*a, {QStringLiteral("eins zwei drei vier")});
    Select(*a, 0, 5, 9);
    Cur(*a)->SetLockSelection(true);
    const QString before = testing::DumpBlock(a->Memo()->Body(), testing::DumpLevel::Full);
    // Start, middle and end of the selected "zwei", which covers 5 to 9. The end counts as part of
    // the selection here, although the character at 9 is the blank after it.
    for (int32_t pos : {5, 7, 9}) {
        SCOPED_TRACE(pos);
        // Stands in for a drag that is running, since the source keeps its selection locked for
        // that time. The drop has to release it, as checked below, so it must be set again each
        // round.
        Cur(*a)->SetLockSelection(true);
        // The return value is left aside on purpose: whether DragOver refuses the point or
        // DragDrop finds nothing to do, the document must stay the same.
        Drop(*a, *a, PointOf(*a, Par(*a, 0), pos));
        EXPECT_EQ(testing::DumpBlock(a->Memo()->Body(), testing::DumpLevel::Full).toStdString(),
                  before.toStdString());
        EXPECT_FALSE(Cur(*a)->LockSelection());
        // A whole word may have taken its blank along, nothing else.
        EXPECT_TRUE(Cur(*a)->GetSelTextW().startsWith(QStringLiteral("zwei")));
    }
}

// Moves "drei", which covers 10 to 14 of "eins zwei drei vier", to several places in the same
// editor. Within one editor a drop is a move: the text goes from its old place and appears at the
// new one as a single undo step.
TEST_F(DragDropTest, WholeWordsTakeABlankAlongAndOneUndoGivesTheTextBack) {
    struct Row {
        const char* what;
        int32_t dropAt;
        const char* want;
        TWPClipboardOptions options;
    };
    // dropAt counts in the text before the move. At 5, "drei " is taken out, leaving "eins zwei
    // vier", and put in before "zwei". At 4, " drei" is taken and goes in right after "eins",
    // which gives the same text. At 19 only the four letters leave, so the target shifts to 15,
    // the end of "eins zwei  vier", and the two blanks left behind stay.
    const Row rows[] = {
        // Onto the start of "zwei": "drei" takes its trailing blank.
        {"word start", 5, "eins drei zwei vier", {}},
        // Onto the blank after "eins": "drei" takes its leading blank.
        {"blank after a word", 4, "eins drei zwei vier", {}},
        // After the last word: no blank to take.
        {"paragraph end", 19, "eins zwei  vierdrei", {}},
        // Switched off: the word goes alone, its blanks stay behind.
        {"no blank extension", 5, "eins dreizwei  vier", {wpcoNoAutoSelSpaceExtension}},
        {"no blank extension, blank", 4, "einsdrei zwei  vier", {wpcoNoAutoSelSpaceExtension}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fill(*a, {QStringLiteral("eins zwei drei vier")});
        a->SetClipboardOptions(r.options);
        // Filling and earlier rounds may have left steps behind. With the list empty, the one Undo
        // below can only take back the drop.
        a->GetRTData()->UndoClear();
        const QString start = testing::DumpBlock(a->Memo()->Body(), testing::DumpLevel::Full);
        Select(*a, 0, 10, 14);
        Cur(*a)->SetLockSelection(true);
        // Must stop the test on refusal, because the Undo further down would then have no drop to
        // take back.
        ASSERT_TRUE(Drop(*a, *a, PointOf(*a, Par(*a, 0), r.dropAt)));
        EXPECT_EQ(Text(*a), QString::fromUtf8(r.want));
        EXPECT_FALSE(Cur(*a)->LockSelection());
        // The dropped text is the selection now.
        EXPECT_TRUE(Cur(*a)->GetSelTextW().contains(QStringLiteral("drei")));
        ASSERT_EQ(Par(*a, 0)->CheckCharArrays(), QString());
        // One undo step gives the text as it was.
        a->GetRTData()->Undo();
        EXPECT_EQ(testing::DumpBlock(a->Memo()->Body(), testing::DumpLevel::Full).toStdString(),
                  start.toStdString());
    }
}

// Between two editors a drop copies, unlike the move inside one editor. Only
// wpcoAlwaysDeleteInDragSource makes it a move, and it is set on the destination b, not on the
// source that loses the text.
TEST_F(DragDropTest, BetweenEditorsTheTextIsCopiedUnlessTheDestinationDeletes) {
    struct Row {
        bool alwaysDelete;
        const char* source;
    };
    const Row rows[] = {{false, "eins zwei drei"}, {true, "eins drei"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.alwaysDelete);
        Fill(*a, {QStringLiteral("eins zwei drei")});
        Fill(*b, {QStringLiteral("Anfang Ende")});
        b->SetClipboardOptions(r.alwaysDelete ? TWPClipboardOptions{wpcoAlwaysDeleteInDragSource}
                                              : TWPClipboardOptions{});
        // The blank after "zwei" is part of the selection, so what arrives and what is left can be
        // told exactly: "zwei " goes in before "Ende" at 7, and the source keeps either everything
        // or "eins drei".
        Select(*a, 0, 5, 10);
        ASSERT_TRUE(Drop(*b, *a, PointOf(*b, Par(*b, 0), 7)));
        EXPECT_EQ(Text(*b), QStringLiteral("Anfang zwei Ende"));
        EXPECT_EQ(Text(*a), QString::fromUtf8(r.source));
        for (TWPCustomRtfEdit* e : {a.get(), b.get()})
            ASSERT_EQ(Par(*e, 0)->CheckCharArrays(), QString());
    }
}

// Each row's arm function puts one obstacle in the way after the loop has cleared those of the
// round before. The texts of both editors are then compared, so a refusal that had already taken
// text from the source would show.
TEST_F(DragDropTest, RefusedDropsChangeNothing) {
    struct Row {
        const char* what;
        std::function<void()> arm;
        bool fromSelf;
    };
    const Row rows[] = {
        {"read-only destination", [&] { b->SetReadonly(true); }, false},
        {"no drag and drop", [&] { b->SetClipboardOptions({wpcoNoInternalDragAndDrop}); }, false},
        {"nothing from outside", [&] { b->SetClipboardOptions({wpcoNoDragAndDropFromOutside}); },
         false},
        {"protected target",
         [&] {
             // The row sets the attribute on the paragraph and also tells the memo which kind of
             // protection to honour. The loop takes both back: the property before arming, the
             // attribute at the end of the round.
             Par(*b, 0)->ASet(WPAT_ParProtected, 1);
             b->Memo()->SetProtectedProp({ppParProtected});
         },
         false},
        {"aborted by the event",
         [&] {
             // Called before any text is moved, with the window dropped on first and the source
             // later in the list. Setting abort cancels the drop with both texts untouched.
             b->BeforeDropText = [&](TWPCustomRtfEdit* dest, int32_t, int32_t, TParagraph* par,
                                     int32_t, TWPCustomRtfEdit* src, bool& abort) {
                 EXPECT_EQ(dest, b.get());
                 EXPECT_EQ(src, a.get());
                 EXPECT_EQ(par, Par(*b, 0));
                 abort = true;
             };
         },
         false},
        {"ignored once", [&] { b->SetIgnoreNextVCLDrop(true); }, false},
        {"taken by the class library's event",
         [&] {
             // With handled set, the host has dealt with the drop itself, so the editor must not
             // insert the text as well.
             b->OnDragDrop = [](TWPCustomRtfEdit*, QObject*, int32_t, int32_t, bool& handled) {
                 handled = true;
             };
         },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fill(*a, {QStringLiteral("eins zwei drei")});
        Fill(*b, {QStringLiteral("Anfang Ende")});
        b->SetReadonly(false);
        // Starts each round with the option that would make a drop empty the source, so that a
        // drop that slips through shows in both editors. The rows that arm clipboard options of
        // their own replace this set.
        b->SetClipboardOptions({wpcoAlwaysDeleteInDragSource});
        b->Memo()->SetProtectedProp({});
        b->BeforeDropText = nullptr;
        b->OnDragDrop = nullptr;
        // Has to come after Fill: the row for the protected target marks the paragraph that is in
        // b at this moment, and Fill would have replaced it.
        r.arm();
        Select(*a, 0, 5, 10);
        const QPoint at = PointOf(*b, Par(*b, 0), 7);
        bool accept = false;
        b->DragOver(a.get(), at.x(), at.y(), dsDragMove, accept);
        // Called whatever DragOver answered, because DragDrop has to refuse on its own and not
        // rely on the acceptance test having been asked.
        b->DragDrop(a.get(), at.x(), at.y());
        EXPECT_EQ(Text(*b), QStringLiteral("Anfang Ende"));
        EXPECT_EQ(Text(*a), QStringLiteral("eins zwei drei"));
        // The ignore flag holds for one drop only; the drop it swallowed must have cleared it.
        EXPECT_FALSE(b->IgnoreNextVCLDrop());
        Par(*b, 0)->ADel(WPAT_ParProtected);
    }
    // The last row left its OnDragDrop handler in place, since the loop clears up only at the
    // start of a round. Without this, the drop below would be refused for the wrong reason.
    b->SetReadonly(false);
    b->SetClipboardOptions({});
    b->OnDragDrop = nullptr;
    // Only editors are sources.
    Fill(*b, {QStringLiteral("Anfang Ende")});
    QObject stranger;
    // Starts as true here, so DragOver has to clear it actively for a source that is not an
    // editor.
    bool accept = true;
    const QPoint at = PointOf(*b, Par(*b, 0), 7);
    b->DragOver(&stranger, at.x(), at.y(), dsDragMove, accept);
    EXPECT_FALSE(accept);
    b->DragDrop(&stranger, at.x(), at.y());
    EXPECT_EQ(Text(*b), QStringLiteral("Anfang Ende"));
}

// Asks only the acceptance test and never drops, so each row is about what DragOver says for a
// point inside a merge field.
TEST_F(DragDropTest, MergeFieldsRefuseDropsByTheOptions) {
    struct Row {
        const char* what;
        TWPEditOptionsEx2 options;
        bool sourceHasField;
        bool accepted;
        bool sourceHasImage = false;
    };
    // Without options a field is the one content refused, while text and images may go in. The two
    // "Don't" options each close the field to one kind: the last row shows that the image option
    // leaves plain text alone.
    const Row rows[] = {
        {"plain text into a field", {}, false, true},
        {"text into a field, forbidden", {wpDontAllowDragTextInFields}, false, false},
        {"a field into a field", {}, true, false},
        {"a field into a field, allowed", {wpEnableDragFieldsInFields}, true, true},
        {"an image into a field", {}, false, true, true},
        {"an image into a field, forbidden", {wpDontAllowDragImagesInFields}, false, false, true},
        {"text into a field, images forbidden", {wpDontAllowDragImagesInFields}, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // New editors for every row, so no option or field of the row before has a say.
        a = Make();
        b = Make();
        Fill(*a, {QStringLiteral("eins zwei drei")});
        Fill(*b, {QStringLiteral("Anfang Feldtext Ende")});
        // A merge field around "Feldtext" (its tags at 7 and 16).
        TParagraph* p = Par(*b, 0);
        p->SetText(QStringLiteral("Anfang "));
        p->AppendNewObjectPair(wpobjMergeField, QStringLiteral("Feldtext"), 0);
        p->Append(QStringLiteral(" Ende"));
        b->GetRTData()->NeedReformat(true);
        b->ReformatAll(true, false);
        b->Memo()->SetEditOptionsEx2(r.options);
        if (r.sourceHasField) {
            // "eins [zwei] drei": the selection holds the whole field.
            TParagraph* s = Par(*a, 0);
            s->SetText(QStringLiteral("eins "));
            s->AppendNewObjectPair(wpobjMergeField, QStringLiteral("zwei"), 0);
            s->Append(QStringLiteral(" drei"));
            // Each tag takes up one position: the opening tag is at 5, "zwei" at 6 to 9 and the
            // closing tag at 10. Ending at 11 therefore takes in both tags.
            Select(*a, 0, 5, 11);
        } else if (r.sourceHasImage) {
            // "eins [zw#ei] drei": an image inside the selected word.
            TParagraph* s = Par(*a, 0);
            // The image takes position 7 and pushes "ei" to 8 and 9, so the word now ends at 10
            // and not at 9.
            s->InsertNewObject(7, wpobjImage, false, false, s->LoadedCharAttr());
            a->GetRTData()->NeedReformat(true);
            a->ReformatAll(true, false);
            Select(*a, 0, 5, 10);
        } else {
            Select(*a, 0, 5, 9);
        }
        bool accept = false;
        // Position 11 lies between the tags at 7 and 16, before the "d" of "Feldtext".
        const QPoint at = PointOf(*b, p, 11);
        b->DragOver(a.get(), at.x(), at.y(), dsDragMove, accept);
        EXPECT_EQ(accept, r.accepted);
    }
}

// Drags "eins" from the body, where it covers 14 to 18, to the end of "Kopf" in the header of the
// same document. Without the option both blocks keep their text; with it the word moves, and the
// blank before it stays behind in the body.
TEST_F(DragDropTest, ACrossBlockDropLandsInTheHeaderOnlyWithTheOption) {
    struct Row {
        bool option;
        const char* header;
        const char* body;
    };
    const Row rows[] = {{false, "Kopf", "Text im Rumpf eins"},
                        {true, "Kopfeins", "Text im Rumpf "}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.option);
        Fill(*a, {QStringLiteral("Text im Rumpf eins")});
        TWPRTFDataCollectionBase* doc = a->GetRTData();
        TWPRTFDataBlock* header = doc->Get(wpIsHeader, wpraOnAllPages, QString());
        ASSERT_NE(header, nullptr);
        header->FirstPar()->SetText(QStringLiteral("Kopf"));
        // Fill chose wplayLayout. The header needs a place on the page here, because its point is
        // asked for below, so the layout changes and the pages are built again.
        a->Memo()->SetLayoutMode(wplayFullLayout);
        doc->NeedReformat(true);
        a->ReformatAll(true, false);
        a->Memo()->InitializePaintPages();
        a->Resize();
        Pump();
        a->Memo()->SetEditOptionsEx(r.option ? TWPEditOptionsEx{wpAllowDrawDropBetweenTextBlocks}
                                             : TWPEditOptionsEx{});
        doc->UndoClear();
        Select(*a, 0, 14, 18);
        Cur(*a)->SetLockSelection(true);
        int32_t k = -1, x = 0, y = 0;
        ASSERT_TRUE(a->Memo()->GetXYPositionAtRTF(nullptr, header->FirstPar(), 4, k, x, y,
                                                  {wpUseBaseline, wpCalcScrolling}));
        // DragDrop is called without DragOver before it, so the option has to be checked in the
        // drop itself.
        a->DragDrop(a.get(), x + 1, y - 3);
        EXPECT_EQ(header->FirstPar()->Text(), QString::fromUtf8(r.header));
        EXPECT_EQ(Par(*a, 0)->Text(), QString::fromUtf8(r.body));
        if (r.option) {
            // The cursor follows the text into the block it landed in.
            EXPECT_EQ(Cur(*a)->RTFData(), header);
            // One step of undo gives the body its text back and takes it
            // out of the header again.
            doc->Undo();
            EXPECT_EQ(Par(*a, 0)->Text(), QStringLiteral("Text im Rumpf eins"));
            EXPECT_EQ(header->FirstPar()->Text(), QStringLiteral("Kopf"));
            EXPECT_EQ(header->FirstPar()->CheckCharArrays(), QString());
            // The cursor goes back to the body before the next round selects there.
            Cur(*a)->SetRTFData(a->Memo()->Body());
        }
        Cur(*a)->SetLockSelection(false);
    }
}

// Makes the drop fail halfway and checks that it is taken back completely. The BeforeDropText
// handler leaves abort alone, so the drop goes on, but it forbids changes to the cursor, which
// then can't move to the header.
TEST_F(DragDropTest, ACrossBlockDropIsUndoneWhenTheCursorCannotGoThere) {
    Fill(*a, {QStringLiteral("Text im Rumpf eins")});
    TWPRTFDataCollectionBase* doc = a->GetRTData();
    TWPRTFDataBlock* header = doc->Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(header, nullptr);
    header->FirstPar()->SetText(QStringLiteral("Kopf"));
    a->Memo()->SetLayoutMode(wplayFullLayout);
    doc->NeedReformat(true);
    a->ReformatAll(true, false);
    a->Memo()->InitializePaintPages();
    a->Resize();
    Pump();
    a->Memo()->SetEditOptionsEx(TWPEditOptionsEx{wpAllowDrawDropBetweenTextBlocks});
    doc->UndoClear();
    // Both blocks are recorded in full after the reformat and before the selection, so that the
    // state after the failed drop can be compared with them exactly.
    const QString bodyBefore = testing::DumpBlock(a->Memo()->Body(), testing::DumpLevel::Full);
    const QString headerBefore = testing::DumpBlock(header, testing::DumpLevel::Full);
    Select(*a, 0, 14, 18);
    Cur(*a)->SetLockSelection(true);
    int32_t k = -1, x = 0, y = 0;
    ASSERT_TRUE(a->Memo()->GetXYPositionAtRTF(nullptr, header->FirstPar(), 4, k, x, y,
                                              {wpUseBaseline, wpCalcScrolling}));
    // Once the text is gone from the body, the cursor may not move.
    a->BeforeDropText = [&](TWPCustomRtfEdit*, int32_t, int32_t, TParagraph*, int32_t,
                            TWPCustomRtfEdit*, bool&) { Cur(*a)->SetNoManualChange(true); };
    a->DragDrop(a.get(), x + 1, y - 3);
    // The cursor is freed right after the drop, since later calls on it in this test would
    // otherwise meet the same ban.
    Cur(*a)->SetNoManualChange(false);
    a->BeforeDropText = nullptr;
    EXPECT_EQ(testing::DumpBlock(a->Memo()->Body(), testing::DumpLevel::Full).toStdString(),
              bodyBefore.toStdString());
    EXPECT_EQ(testing::DumpBlock(header, testing::DumpLevel::Full).toStdString(),
              headerBefore.toStdString());
    EXPECT_EQ(Cur(*a)->RTFData(), a->Memo()->Body());
    // The failed drop must not leave an undo step, or the user could undo something that never
    // happened.
    EXPECT_EQ(doc->UndoLevelDepth(), 0);
    Cur(*a)->SetLockSelection(false);
}

// The link has no say in DragOver, which accepts in both rounds; its answer counts when the text
// is really dropped.
TEST_F(DragDropTest, TheEditLinkOfTheTargetCellMayRefuseTheDrop) {
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        a = Make();
        b = Make();
        Fill(*a, {QStringLiteral("eins zwei drei")});
        Fill(*b, {QStringLiteral("Anfang")});
        DropEditLink* link = CellWithLink(*b, QStringLiteral("Zelle"));
        link->allow = allow;
        TParagraph* cell = FirstCell(*b);
        ASSERT_NE(cell, nullptr);
        Select(*a, 0, 5, 9);
        const QPoint at = PointOf(*b, cell, 2);
        bool accept = false;
        b->DragOver(a.get(), at.x(), at.y(), dsDragMove, accept);
        EXPECT_TRUE(accept);
        b->DragDrop(a.get(), at.x(), at.y());
        // Dropped at 2, "zwei" splits "Zelle" into "Ze" and "lle", which gives "Zezweille".
        EXPECT_EQ(cell->Text(), allow ? QStringLiteral("Zezweille") : QStringLiteral("Zelle"));
        EXPECT_EQ(Text(*a), QStringLiteral("eins zwei drei"));
        // Asked by the window it lands in, for the point it lands on.
        EXPECT_GT(link->asked, 0);
        EXPECT_EQ(link->lastSender, b.get());
        EXPECT_EQ(link->lastPar, cell);
        EXPECT_EQ(link->lastPos, 2);
        EXPECT_EQ(cell->CheckCharArrays(), QString());
    }
}

// ---------------------------------------------------------------------------
// The drag a press and move in the selection starts
// ---------------------------------------------------------------------------

TEST_F(DragDropTest, TheEditLinkUnderThePressMayKeepTheDragFromStarting) {
    // The same link that guards a cell against drops is also asked when a drag would start in it.
    // The press lies inside the selection, so a refusal by the link is what keeps the drag from
    // starting.
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        a = Make();
        Fill(*a, {QStringLiteral("vor")});
        DropEditLink* link = CellWithLink(*a, QStringLiteral("eins zwei drei"));
        link->allow = allow;
        TParagraph* cell = FirstCell(*a);
        ASSERT_NE(cell, nullptr);
        // Done by hand because Select finds its paragraph through Par, which doesn't reach into
        // tables.
        Cur(*a)->HideSelection();
        Cur(*a)->MoveTo(cell, 9);
        Cur(*a)->SelectFromHere(cell, 5);
        Cur(*a)->SelectToHere(cell, 9);
        Cur(*a)->SetSelectText(false);
        int drags = 0, queried = 0;
        // Replaces the real drag, which would run its own event loop and wait for a mouse that no
        // one moves here.
        TWPCustomRtfEdit::DragExec() = [&](QDrag*) {
            ++drags;
            return Qt::CopyAction;
        };
        a->OnQueryDrag = [&](TWPCustomRtfEdit*, bool& doIt, int32_t, int32_t) {
            ++queried;
            doIt = true;
        };
        clock->Advance(2000);
        QWindow* win = a->window()->windowHandle();
        // PointOf gives viewport coordinates, while the mouse events are sent to the top-level
        // window and need coordinates of that window.
        auto toWin = [&](QPoint q) { return a->viewport()->mapTo(a->window(), q); };
        const QPoint from = PointOf(*a, cell, 6);
        QTest::mousePress(win, Qt::LeftButton, {}, toWin(from));
        QTest::mouseMove(win, toWin(from + QPoint(6, 0)));
        Pump();
        QTest::mouseRelease(win, Qt::LeftButton, {}, toWin(from + QPoint(6, 0)));
        Pump();
        EXPECT_EQ(drags, allow ? 1 : 0);
        // The link is asked before the host: when it refuses, OnQueryDrag isn't called at all.
        EXPECT_EQ(queried, allow ? 1 : 0);
        EXPECT_GT(link->asked, 0);
        EXPECT_EQ(link->lastPar, cell);
        EXPECT_EQ(cell->Text(), QStringLiteral("eins zwei drei"));
        EXPECT_FALSE(Cur(*a)->LockSelection());
        // The handler captures locals of this loop by reference, and the editor lives on after
        // them.
        a->OnQueryDrag = nullptr;
    }
}

// Goes the whole way from the mouse to the other editor. The move makes a ask OnQueryDrag and then
// call DragExec, and the function put there plays the target window by sending an enter and a drop
// event to b's viewport. All of this happens inside the one mouse move, before the source gets
// control back.
TEST_F(DragDropTest, APressAndMoveInTheSelectionDragsItToTheOtherWindow) {
    Fill(*a, {QStringLiteral("eins zwei drei")});
    Fill(*b, {QStringLiteral("Anfang Ende")});
    Select(*a, 0, 5, 9);
    const QPoint drop = PointOf(*b, Par(*b, 0), 7);
    int drags = 0;
    QByteArray carried;
    TWPCustomRtfEdit::DragExec() = [&](QDrag* drag) {
        ++drags;
        // While the drag runs, the source keeps its selection.
        EXPECT_TRUE(Cur(*a)->LockSelection());
        // Copied out during the drag, so that the test can look at it after the drag is over.
        carried = drag->mimeData()->data(QStringLiteral("application/x-verbora-format"));
        QWidget* vp = b->viewport();
        QDragEnterEvent enter(drop, Qt::CopyAction | Qt::MoveAction, drag->mimeData(),
                              Qt::LeftButton, {});
        QCoreApplication::sendEvent(vp, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(drop), Qt::CopyAction | Qt::MoveAction, drag->mimeData(),
                           Qt::LeftButton, {});
        QCoreApplication::sendEvent(vp, &dropped);
        // Both actions are offered, and b has to settle on copying, in line with a source that
        // keeps its text.
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
        return Qt::CopyAction;
    };
    int queried = 0;
    a->OnQueryDrag = [&](TWPCustomRtfEdit*, bool& doIt, int32_t, int32_t) {
        ++queried;
        doIt = true;
    };
    clock->Advance(2000);
    QWindow* win = a->window()->windowHandle();
    const QPoint from = PointOf(*a, Par(*a, 0), 6);
    auto toWin = [&](QPoint p) { return a->viewport()->mapTo(a->window(), p); };
    QTest::mousePress(win, Qt::LeftButton, {}, toWin(from));
    QTest::mouseMove(win, toWin(from + QPoint(6, 0)));
    Pump();
    EXPECT_EQ(queried, 1);
    EXPECT_EQ(drags, 1);
    EXPECT_FALSE(carried.isEmpty());
    // Only "zwei" without a blank was selected, yet the words come out properly separated: the
    // blank was taken along, as it is within one editor.
    EXPECT_EQ(Text(*b), QStringLiteral("Anfang zwei Ende"));
    EXPECT_EQ(Text(*a), QStringLiteral("eins zwei drei"));
    EXPECT_FALSE(Cur(*a)->LockSelection());
    EXPECT_FALSE(a->LastMouseWasDrag());
    QTest::mouseRelease(win, Qt::LeftButton, {}, toWin(from + QPoint(6, 0)));
    // The host may say no: then the move selects.
    a->OnQueryDrag = [](TWPCustomRtfEdit*, bool& doIt, int32_t, int32_t) { doIt = false; };
    Select(*a, 0, 5, 9);
    clock->Advance(2000);
    QTest::mousePress(win, Qt::LeftButton, {}, toWin(from));
    QTest::mouseMove(win, toWin(from + QPoint(6, 0)));
    Pump();
    QTest::mouseRelease(win, Qt::LeftButton, {}, toWin(from + QPoint(6, 0)));
    // The count is still the 1 of the first drag, so the second press and move started none.
    EXPECT_EQ(drags, 1);
}

// Nothing is selected before the press: the drag itself has to pick the whole field. "vor " fills
// 0 to 3, the opening tag is at 4, "NAME" at 5 to 8 and the closing tag at 9, so the press at 6
// lies within the name.
TEST_F(DragDropTest, WithFieldNamesShownAFieldIsDraggedWhole) {
    struct Row {
        const char* what;
        bool disabled;
        int drags;
    };
    const Row rows[] = {{"shown names", false, 1}, {"switched off", true, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fill(*a, {QStringLiteral("vor ")});
        TParagraph* p = Par(*a, 0);
        p->AppendNewObjectPair(wpobjMergeField, QStringLiteral("NAME"), 0);
        p->Append(QStringLiteral(" nach"));
        a->GetRTData()->NeedReformat(true);
        a->ReformatAll(true, false);
        Pump();
        a->Memo()->_sf = true;
        a->Memo()->SetEditOptionsEx2(r.disabled
                                         ? TWPEditOptionsEx2{wpDisableDragDropInShowFieldsMode}
                                         : TWPEditOptionsEx2{});
        int drags = 0;
        QString selected;
        TWPCustomRtfEdit::DragExec() = [&](QDrag*) {
            ++drags;
            // Read while the drag runs, because that is the selection being dragged; it may be
            // another one after the release.
            selected = Cur(*a)->GetSelTextW();
            return Qt::CopyAction;
        };
        clock->Advance(2000);
        QWindow* win = a->window()->windowHandle();
        auto toWin = [&](QPoint q) { return a->viewport()->mapTo(a->window(), q); };
        const QPoint from = PointOf(*a, p, 6);
        QTest::mousePress(win, Qt::LeftButton, {}, toWin(from));
        QTest::mouseMove(win, toWin(from + QPoint(6, 0)));
        Pump();
        QTest::mouseRelease(win, Qt::LeftButton, {}, toWin(from + QPoint(6, 0)));
        EXPECT_EQ(drags, r.drags);
        if (r.drags) {
            // From the opening to the closing tag.
            EXPECT_TRUE(selected.contains(QStringLiteral("NAME")));
            EXPECT_FALSE(selected.contains(QStringLiteral("vor")));
            EXPECT_FALSE(selected.contains(QStringLiteral("nach")));
        }
        a->Memo()->_sf = false;
    }
}

// Uses the same format name as the editor's own drags, but no editor of this process started one.
// The name alone must not be enough, neither for the enter event nor for the drop, which is sent
// although the enter was refused.
TEST_F(DragDropTest, DragDataOfAnotherProcessIsIgnored) {
    Fill(*b, {QStringLiteral("Anfang Ende")});
    QMimeData data;
    data.setData(QStringLiteral("application/x-verbora-format"), QByteArray("<p>fremd</p>"));
    const QPoint at = PointOf(*b, Par(*b, 0), 7);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(b->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(b->viewport(), &dropped);
    EXPECT_EQ(Text(*b), QStringLiteral("Anfang Ende"));
}

// ---------------------------------------------------------------------------
// Files from the desktop
// ---------------------------------------------------------------------------

class DroppedFilesTest : public DragDropTest {
protected:
    // The base class comes first because it makes b. OnChange is hooked up after Fill, so that
    // changes counts what the drops do and not the filling.
    void SetUp() override {
        DragDropTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        Fill(*b, {QStringLiteral("alter Text")});
        b->SetAcceptFiles(true);
        b->OnChange = [this](TWPCustomRtfEdit*) { ++changes; };
    }
    // The file is closed when f goes out of scope, so the data is fully written by the time a
    // caller uses the path.
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // Looks at every character position of every paragraph, cells included, and counts those that
    // hold an object. Pictures placed freely count too, since they are anchored at a character.
    int ObjectCount() {
        int n = 0;
        for (TParagraph* p = b->Memo()->Body()->FirstPar(); p; p = p->globalnext())
            for (int i = 0; i < p->CharCount; ++i)
                if (p->GetObjectRef(i)) ++n;
        return n;
    }
    QTemporaryDir dir;
    int changes = 0;
};

// A dropped document replaces the whole text, and of several files the first one wins. The second
// drop lists the same two files in reverse order, so its result shows that the order decides and
// not the kind of file.
TEST_F(DroppedFilesTest, DocumentsReplaceTheTextOnlyTheFirstFileCounts) {
    // The ending is in mixed case, which must not keep the file from being loaded.
    const QString htm = Write(QStringLiteral("x.Htm"), "Hallo Welt");
    const QString txt = Write(QStringLiteral("y.txt"), "Zweite Datei");
    b->DropFiles({htm, txt}, 20, 20);
    EXPECT_EQ(Text(*b), QStringLiteral("Hallo Welt"));
    EXPECT_EQ(changes, 1);
    // Through Qt: the first local file of the URLs.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(txt), QUrl::fromLocalFile(htm)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(b->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(b->viewport(), &dropped);
    EXPECT_EQ(Text(*b), QStringLiteral("Zweite Datei"));
    // Without AcceptFiles nothing happens.
    b->SetAcceptFiles(false);
    b->DropFiles({htm}, 20, 20);
    EXPECT_EQ(Text(*b), QStringLiteral("Zweite Datei"));
}

// Refusing through proceed keeps the text, but OnChange is still called once, so a handler can't
// take the call as proof that the text changed.
TEST_F(DroppedFilesTest, TheEventMayRefuseAndTheChangeIsStillAnnounced) {
    const QString htm = Write(QStringLiteral("x.htm"), "Hallo Welt");
    QString asked;
    b->OnDropFile = [&](TWPCustomRtfEdit*, const QString& name, bool& proceed) {
        asked = name;
        proceed = false;
    };
    b->DropFiles({htm}, 20, 20);
    EXPECT_EQ(asked, htm);
    EXPECT_EQ(Text(*b), QStringLiteral("alter Text"));
    EXPECT_EQ(changes, 1);
}

TEST_F(DroppedFilesTest, PicturesAreInsertedAtTheDropPoint) {
    // Only the first bytes look like a PNG file. The rows count objects in the text and don't need
    // a picture that can be drawn.
    const QString png = Write(QStringLiteral("bild.png"), QByteArray("\x89PNG fake data", 14));
    const QString unknown = Write(QStringLiteral("daten.xyz"), QByteArray("data"));
    struct Row {
        const char* what;
        QString file;
        TWPAcceptFilesOptions options;
        int objects;
    };
    // A file of unknown kind is left out when its content would have to be embedded, but it can
    // still be put in as a link.
    const Row rows[] = {
        {"a picture", png, {}, 1},
        {"a linked picture", png, {wpDropCreatesLinkedImage}, 1},
        {"an unknown kind", unknown, {}, 0},
        {"an unknown kind, linked", unknown, {wpDropCreatesLinkedImage}, 1},
        {"a movable picture", png, {wpDropCreatesMovableParObject}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fill(*b, {QStringLiteral("alter Text")});
        b->SetAcceptFilesOptions(r.options);
        const QPoint at = PointOf(*b, Par(*b, 0), 6);
        b->DropFiles({r.file}, at.x(), at.y());
        EXPECT_EQ(ObjectCount(), r.objects);
        // Position 6 is the "T" of "alter Text", and an object dropped there takes that place in
        // the text. A movable one is excluded because its anchor need not be at the drop position;
        // the next test looks at where it lands.
        if (r.objects && !r.options.contains(wpDropCreatesMovableParObject)) {
            // In the text where it was dropped.
            EXPECT_NE(Par(*b, 0)->GetObjectRef(6), nullptr);
        }
        for (TParagraph* p = b->Memo()->Body()->FirstPar(); p; p = p->globalnext())
            ASSERT_EQ(p->CheckCharArrays(), QString());
    }
}

// Whether the offset is kept relative to the paragraph or to the page, the picture must appear on
// the page where the mouse let go. So both rows are checked against the same page coordinates.
TEST_F(DroppedFilesTest, AMovablePictureLandsWhereItWasDropped) {
    const QString png = Write(QStringLiteral("bild.png"), QByteArray("\x89PNG fake data", 14));
    struct Row {
        const char* what;
        TWPAcceptFilesOptions options;
        TTextObjType mode;
    };
    const Row rows[] = {
        {"relative to its paragraph", {wpDropCreatesMovableParObject}, wpotPar},
        {"relative to its page", {wpDropCreatesMovablePageObject}, wpotPage},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The point lies in the second paragraph, well below its start.
        Fill(*b, {QStringLiteral("erster Absatz"),
                  QStringLiteral("zweiter Absatz mit so viel Text, dass er auf dieser Seite "
                                 "mehr als eine Zeile und noch eine dritte braucht, damit")});
        b->SetAcceptFilesOptions(r.options);
        const QPoint at = PointOf(*b, Par(*b, 1), 80) + QPoint(40, 0);
        int32_t px = 0, py = 0, page = -1;
        // Worked out before the drop, because inserting the object may change the layout the point
        // refers to.
        ASSERT_TRUE(b->ScreenToRTFPage(at.x(), at.y(), px, py, page, false));
        b->DropFiles({png}, at.x(), at.y());
        TWPTextObj* placed = nullptr;
        for (TParagraph* p = b->Memo()->Body()->FirstPar(); p && !placed; p = p->NextPar())
            for (int i = 0; i < p->CharCount && !placed; ++i)
                if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjRef()) placed = o;
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->PositionMode(), r.mode);
        // Anchored in the paragraph it was dropped on.
        EXPECT_EQ(placed->ParentPar(), Par(*b, 1));
        // The place of the picture on the page is known only after a new layout, so this has to
        // come before FindImage.
        b->GetRTData()->NeedReformat(true);
        b->ReformatAll(true, false);
        TWPVirtPage* vp = b->Memo()->Body()->GetAPage(page);
        ASSERT_NE(vp, nullptr);
        const TWPVirtPageImage* img = vp->FindImage(placed);
        ASSERT_NE(img, nullptr);
        // Where the mouse let it go, give or take the rounding to twips.
        EXPECT_NEAR(img->x, px, 2);
        EXPECT_NEAR(img->y, py, 2);
        for (TParagraph* p = b->Memo()->Body()->FirstPar(); p; p = p->globalnext())
            ASSERT_EQ(p->CheckCharArrays(), QString());
    }
}

// Files that could block, never end or fill the memory when read. Most carry the ending of a known
// picture or document, so the ending can't be the reason for turning them down.
TEST_F(DroppedFilesTest, HostileFilesAreNotRead) {
    const QString fifo = dir.filePath(QStringLiteral("rohr.png"));
    // Opening a named pipe for reading waits until someone writes to it. If the editor tried, the
    // test would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("ordner.png"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A sparse file of 2 GB costs no disk space.
    const QString big = dir.filePath(QStringLiteral("gross.png"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The cast comes first so that the product is worked out in 64 bits: 2 GB is 2147483648,
        // one more than a 32-bit int can hold.
        ASSERT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024));
    }
    const QString bigDoc = dir.filePath(QStringLiteral("gross.txt"));
    {
        QFile f(bigDoc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024));
    }
    const QString fifoDoc = dir.filePath(QStringLiteral("rohr.rtf"));
    ASSERT_EQ(mkfifo(fifoDoc.toLocal8Bit().constData(), 0600), 0);
    // The text isn't filled in again between the files, so each one is dropped on what the ones
    // before it left.
    for (const QString& f : {fifo, folder, big, QStringLiteral("/dev/zero.png"), bigDoc, fifoDoc,
                             QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(f.toStdString());
        b->DropFiles({f}, 20, 20);
        EXPECT_EQ(Text(*b), QStringLiteral("alter Text"));
        EXPECT_EQ(ObjectCount(), 0);
    }
}

} // namespace
} // namespace verbora
