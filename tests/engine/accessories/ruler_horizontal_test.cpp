// The horizontal ruler on a real editor: its scale as painted, margins,
// indents and tab stops dragged and clicked with real mouse events, tables,
// double clicks and the marker images.
#include "ruler_fixture.h"

#include "engine/editor/rtf_engine_paint.h"

#include <QDir>
#include <QMap>

#include <cmath>
#include <set>

namespace verbora::testing {
namespace {

using kesto::platform::CanvasOp;
using kesto::platform::RecordingCanvas;

class HorizontalRulerTest : public RulerFixture {};

// Twips from the text origin of a number of centimetres.
int32_t Cm(double cm) {
    // 1440 / 2.54 twips to the centimetre, rounded to whole twips: Cm(1) is 567, Cm(2) is 1134 and
    // Cm(0.25) is 142.
    return int32_t(std::nearbyint(cm * 566.929));
}

// Collects what was painted and compares it with positions worked out from the page size, once
// with numbers and quarter ticks and once at a zoom with bare whole-centimetre ticks.
TEST_F(HorizontalRulerTest, ScaleNumbersAndTicksFollowTheZoom) {
    struct Case {
        double zoom;
        bool numbers;
        double tickStep; // cm between two ticks (numbers stand at whole cm)
    } cases[] = {{1.0, true, 0.25}, {0.25, false, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        ruler->SetZoom(c.zoom);
        RecordingCanvas canvas(ruler->size());
        ruler->PaintTo(canvas);
        QMap<int, QString> texts; // centre x -> text
        std::map<int, int> ticks; // x -> length
        for (const auto& r : canvas.records()) {
            // The font picks out the scale's numbers. They are stored by the middle of the text,
            // since that is what stands on the position.
            if (r.op == CanvasOp::Text && r.font().name == QStringLiteral("Tahoma"))
                texts[r.from.x() + r.placed().width / 2] = r.string();
            // Ticks are told from other lines by being vertical, starting below y 3, ending above
            // y 20 and not lying left of the page's edge.
            if (r.op == CanvasOp::Line && r.from.x() == r.to.x() && r.from.y() > 3 &&
                r.to.y() < 20 && r.from.x() >= ruler->Offset())
                ticks[r.from.x()] = r.to.y() - r.from.y();
        }
        // Rightwards to the page's end (19 cm of text origin), leftwards over
        // the 2 cm margin.
        std::set<int> expectTicks;
        QMap<int, QString> expectTexts;
        for (int sign : {1, -1}) {
            // To the right (11906 - 1134) / 566.929 gives just over 19 cm, to the left 1134 /
            // 566.929 just over 2 cm, so the whole numbers 19 and 2 are still inside.
            const double limit = sign > 0 ? (kA4Width - kMargin) / 566.929 : kMargin / 566.929;
            // The leftward pass starts one step out because the rightward one has already covered
            // the origin.
            for (double v = sign > 0 ? 0 : c.tickStep; v <= limit + 1e-9; v += c.tickStep) {
                const int x = ruler->TwipsToX(sign * Cm(v));
                const bool whole = std::abs(v - std::round(v)) < 1e-9;
                // A number takes the place of its tick. The origin has no number and so keeps a
                // tick, and without numbers the whole centimetres get ticks too.
                if (whole && c.numbers && v > 0)
                    expectTexts[x] = QString::number(int(std::round(v)));
                else
                    expectTicks.insert(x);
            }
        }
        if (c.numbers) {
            // At 100 % these are 19 numbers right of the origin and 2 left of it, the latter
            // without a sign.
            ASSERT_EQ(texts.size(), expectTexts.size());
            for (auto it = expectTexts.begin(); it != expectTexts.end(); ++it) {
                // Centred on the position within the rounding of the width.
                auto found = texts.lowerBound(it.key() - 1);
                ASSERT_NE(found, texts.end()) << it.value().toStdString();
                EXPECT_LE(std::abs(found.key() - it.key()), 1) << it.value().toStdString();
                EXPECT_EQ(found.value(), it.value());
            }
        } else {
            EXPECT_TRUE(texts.isEmpty());
        }
        std::set<int> seen;
        for (auto [x, len] : ticks)
            seen.insert(x);
        // Comparing whole sets also fails on a tick too many, not just on a missing one.
        EXPECT_EQ(seen, expectTicks);
        if (c.numbers) {
            // The half centimetre has the longer tick.
            EXPECT_EQ(ticks[ruler->TwipsToX(Cm(2.5))], 7);
            // A tick that was not painted would read as length 0 here and fail.
            EXPECT_EQ(ticks[ruler->TwipsToX(Cm(2.25))], 5);
        }
    }
}

TEST_F(HorizontalRulerTest, LeftMarginEdgeAndHoverOnIt) {
    // 1134 twips are 75.6 pixels, rounded to 76, which puts the edge at x 106 behind the offset of
    // 30.
    const int edge = 30 + int(std::nearbyint(1134 / 1440.0 * 96));
    RecordingCanvas canvas(ruler->size());
    ruler->PaintTo(canvas);
    bool paper = false;
    for (const auto& r : canvas.records())
        if (r.op == CanvasOp::FillRect && r.color == QColor(Qt::white) && r.rect.left() == edge)
            paper = true;
    EXPECT_TRUE(paper) << "the text area begins at the left margin edge";
    // Hovering alone takes the capture, before any button is down; five pixels further left it has
    // to be given back.
    Hover(ruler.get(), QPoint(edge - 1, 12));
    EXPECT_EQ(ruler->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_TRUE(ruler->HasCapture());
    Hover(ruler.get(), QPoint(edge - 6, 12));
    EXPECT_FALSE(ruler->HasCapture());
}

// The refused case has to come first: it leaves the margin at its default, which the second case
// starts from.
TEST_F(HorizontalRulerTest, RightMarginKeepsHalfAnInchOfText) {
    struct Case {
        int32_t pageX; // twips from the page's left edge the margin is dragged to
        int32_t expectRight;
    } cases[] = {
        {kMargin + 700, kMargin}, // within 720 of the left margin: left alone
        {9900, kA4Width - 9900},  // taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageX);
        Refresh();
        // The width of the text counted from the text origin, which is where the right margin
        // begins.
        const int edge =
            ruler->TwipsToX(ruler->PageWidth() - ruler->LeftMargin() - ruler->RightMargin());
        const int to = 30 + int(std::nearbyint(c.pageX / 1440.0 * 96));
        // Lets pending layout work finish first, so that a reformat flagged after the drag can
        // come from the drag alone.
        Pump();
        ASSERT_FALSE(edit->PendingUpdate(WPUPD_Reformat));
        Drag(ruler.get(), QPoint(edge + 1, 12), QPoint(to, 12));
        // A margin taken lays the text out anew.
        if (c.expectRight != kMargin) {
            EXPECT_TRUE(edit->PendingUpdate(WPUPD_Reformat));
        }
        EXPECT_EQ(doc()->Header()->RightMargin(), c.expectRight);
        EXPECT_EQ(ruler->RightMargin(), c.expectRight);
    }
}

// The limit lies between 3 and 4 pixels below the ruler: with a height of 26, a release at y 29
// still moves the tab stop and one at y 30 deletes it.
TEST_F(HorizontalRulerTest, TabDraggedOffIsDeletedAndJustBelowIsMoved) {
    struct Case {
        int below;
        bool deleted;
    } cases[] = {{4, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        // Both cases need the same single tab stop, whatever the one before has left.
        edit->TabstopClear();
        edit->TabstopAdd(2000, tkLeft, tkNoFill, 0);
        Refresh();
        ASSERT_NE(Item(wprulTabLeft), nullptr);
        const QPoint from = MarkerCentre(wprulTabLeft);
        // 38 pixels are 570 twips, so the tab stop lands near 2570; asking for more than 2500
        // leaves room for snapping to the scale.
        const QPoint to(from.x() + 38, ruler->height() + c.below);
        // Gets past the lock that the drag of the previous case has left behind.
        clock.Advance(1000);
        Drag(ruler.get(), from, to);
        const std::vector<int32_t> tabs = Tabs(firstPar());
        if (c.deleted) {
            EXPECT_TRUE(tabs.empty());
        } else {
            ASSERT_EQ(tabs.size(), 1u);
            EXPECT_GT(tabs[0], 2000 + 500);
        }
        // Deleting and moving must both end the drag completely, with no guide line and no capture
        // left.
        EXPECT_EQ(ruler->GuideLine(), nullptr);
        EXPECT_FALSE(ruler->HasCapture());
    }
}

TEST_F(HorizontalRulerTest, ClicksAddTabStopsOfTheKindAfterANewUndoLevel) {
    edit->TabstopClear();
    Refresh();
    const int x = ruler->TwipsToX(3000);
    // Too near the top.
    Click(ruler.get(), QPoint(x, 3));
    EXPECT_TRUE(Tabs(firstPar()).empty());
    // The kind is set on the ruler and applies to tab stops added from then on.
    ruler->SetTabKind(tkRight);
    Click(ruler.get(), QPoint(x, 14));
    ASSERT_EQ(Tabs(firstPar()).size(), 1u);
    int32_t pos = 0, color = 0;
    TTabFill fill = tkNoFill;
    TTabKind kind = tkLeft;
    firstPar()->TabstopGet(0, pos, color, fill, kind);
    EXPECT_EQ(kind, tkRight);
    // 15 twips are one pixel, the finest step a click can express.
    EXPECT_NEAR(pos, 3000, 15);
    // The click is one undo step.
    EXPECT_TRUE(edit->Undo());
    EXPECT_TRUE(Tabs(firstPar()).empty());
    Refresh();

    // A drag locks clicks for half a second.
    edit->TabstopAdd(5000, tkLeft, tkNoFill, 0);
    Refresh();
    const QPoint tab = MarkerCentre(wprulTabLeft);
    Drag(ruler.get(), tab, tab + QPoint(19, 0));
    // 400 ms after the drag the click is swallowed; at 600 ms it counts. The swallowed click does
    // not start the lock anew, or the second one, 200 ms later, would fail as well.
    clock.Advance(400);
    Click(ruler.get(), QPoint(ruler->TwipsToX(8000), 14));
    EXPECT_EQ(Tabs(firstPar()).size(), 1u);
    clock.Advance(200);
    Click(ruler.get(), QPoint(ruler->TwipsToX(8000), 14));
    EXPECT_EQ(Tabs(firstPar()).size(), 2u);
}

TEST_F(HorizontalRulerTest, TabSelectorCyclesBackToLeft) {
    // Painted first, as for the markers, before a rectangle is read from the ruler.
    ruler->grab();
    const QPoint p = ruler->TabSelectorRect().center();
    // The ruler starts on left tabs, so four clicks go once round all kinds.
    const TTabKind expect[] = {tkRight, tkCenter, tkDecimal, tkLeft};
    for (TTabKind k : expect) {
        Click(ruler.get(), p);
        EXPECT_EQ(ruler->TabKind(), k);
    }
    EXPECT_TRUE(Tabs(firstPar()).empty()) << "the selector adds no tab stop";
}

// The option locks the markers only: tab stop and indent stay put under a drag, while a click on
// the free scale still adds a tab stop to the document.
TEST_F(HorizontalRulerTest, ReadOnlyRulerDragsNothingButClicksAdd) {
    edit->TabstopAdd(2000, tkLeft, tkNoFill, 0);
    Refresh();
    // Added to the options in force, so that the rest of the ruler behaves as before.
    ruler->SetOptions(ruler->Options() | TWPRulerOptions{wpRulerReadOnly});
    const QPoint tab = MarkerCentre(wprulTabLeft);
    Drag(ruler.get(), tab, tab + QPoint(57, 0));
    EXPECT_EQ(Tabs(firstPar()), std::vector<int32_t>{2000});
    const QPoint left = MarkerCentre(wprulLeftIndent);
    Drag(ruler.get(), left, left + QPoint(40, 0));
    EXPECT_EQ(Indent(firstPar(), WPAT_IndentLeft), 0);
    clock.Advance(1000);
    Click(ruler.get(), QPoint(ruler->TwipsToX(6000), 14));
    EXPECT_EQ(Tabs(firstPar()).size(), 2u);
}

// The first-line indent is stored relative to the left indent. Moving the left marker alone
// therefore has to rewrite it, while taking the first line along leaves the stored value as it is.
TEST_F(HorizontalRulerTest, LeftIndentTakesTheFirstLineAlongInTheLowerHalf) {
    struct Case {
        const char* name;
        int y;
        Qt::KeyboardModifiers mods;
        bool firstMoves;
    } cases[] = {
        {"lower half", 22, {}, true},
        {"upper half", 14, {}, false},
        {"lower half with shift", 22, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        firstPar()->ASet(WPAT_IndentLeft, 0);
        firstPar()->ASet(WPAT_IndentFirst, 567);
        Refresh();
        // Item values are absolute positions from the text origin, unlike the indents in the
        // paragraph.
        const int32_t firstBefore = Item(wprulFirstIndent)->FValue;
        const QPoint from = MarkerCentre(wprulLeftIndent);
        ASSERT_GE(from.x(), 0);
        clock.Advance(1000);
        // 2 cm to the right (snapped to quarters of a centimetre).
        Hover(ruler.get(), QPoint(from.x(), c.y), c.mods);
        // The drag is spelled out instead of using Drag, because the markers are also checked
        // while the button is still down.
        Press(ruler.get(), QPoint(from.x(), c.y), c.mods);
        DragMove(ruler.get(), QPoint(from.x() + 76, c.y), c.mods);
        if (!c.firstMoves)
            EXPECT_EQ(Item(wprulFirstIndent)->FValue, firstBefore);
        else
            EXPECT_EQ(Item(wprulFirstIndent)->FValue, firstBefore + Item(wprulLeftIndent)->FValue);
        Release(ruler.get(), QPoint(from.x() + 76, c.y), c.mods);
        const int32_t left = Indent(firstPar(), WPAT_IndentLeft);
        // 76 pixels are 1140 twips, which snap to 2 cm, that is 1134.
        EXPECT_EQ(left, Cm(2));
        // The first line's absolute position: kept, or moved along.
        const int32_t firstAbs = left + Indent(firstPar(), WPAT_IndentFirst);
        // Kept in place, the first line stays at 567, so -567 is stored beside a left indent of
        // 1134. Moved along, 567 stays stored and the sum is 1701.
        EXPECT_EQ(firstAbs, c.firstMoves ? 567 + Cm(2) : 567);
    }
}

TEST_F(HorizontalRulerTest, RightIndentStaysRightOfTheLeft) {
    firstPar()->ASet(WPAT_IndentLeft, 3000);
    Refresh();
    const QPoint from = MarkerCentre(wprulRightIndent);
    // The target at 1000 lies left of the left indent at 3000, so the marker has to stop on the
    // way.
    Drag(ruler.get(), from, QPoint(ruler->TwipsToX(1000), from.y()));
    const int32_t textWidth = kA4Width - 2 * kMargin;
    // The marker stops 140 twips short of the left indent, at 3140 from the text origin. The right
    // indent counts from the other side: 9638 - 3140 = 6498.
    EXPECT_EQ(textWidth - Indent(firstPar(), WPAT_IndentRight), 3000 + 140);
}

TEST_F(HorizontalRulerTest, RefusingEditorKeepsTheDocumentAndTheRuler) {
    firstPar()->ASet(WPAT_IndentLeft, 0);
    edit->TabstopAdd(2000, tkLeft, tkNoFill, 0);
    Refresh();
    // Here the editor refuses, not the ruler: the ruler has no read-only option set, so after the
    // drag it must go back to what the document says.
    edit->SetReadonly(true);
    std::vector<TWPRulerElement> changed;
    ruler->OnChanged = [&](TWPCustomRuler*, TWPRulerElement e) { changed.push_back(e); };
    const QPoint left = MarkerCentre(wprulLeftIndent);
    Drag(ruler.get(), left, left + QPoint(76, 0));
    EXPECT_EQ(Indent(firstPar(), WPAT_IndentLeft), 0);
    EXPECT_EQ(Item(wprulLeftIndent)->FValue, 0) << "the ruler shows the old state again";
    const QPoint tab = MarkerCentre(wprulTabLeft);
    clock.Advance(1000);
    Drag(ruler.get(), tab, tab + QPoint(76, 0));
    EXPECT_EQ(Tabs(firstPar()), std::vector<int32_t>{2000});
    EXPECT_EQ(Item(wprulTabLeft)->FValue, 2000);
    // A refused change is no change, so the event must not fire for either drag.
    EXPECT_TRUE(changed.empty());
}

TEST_F(HorizontalRulerTest, ChangedMarksModifiedAndTellsTheEditor) {
    int changes = 0;
    edit->OnChange = [&](TWPCustomRtfEdit*) { ++changes; };
    // Building the document may have marked it, so the flag is cleared to make sure that the drag
    // sets it.
    doc()->SetModified(false);
    std::vector<TWPRulerElement> seen;
    ruler->OnChanged = [&](TWPCustomRuler*, TWPRulerElement e) { seen.push_back(e); };
    const QPoint first = MarkerCentre(wprulFirstIndent);
    Drag(ruler.get(), first, first + QPoint(38, 0));
    // 38 pixels are 570 twips, snapped to 1 cm, that is 567.
    EXPECT_EQ(Indent(firstPar(), WPAT_IndentFirst), Cm(1));
    EXPECT_TRUE(doc()->Modified());
    EXPECT_EQ(changes, 1) << "message 1041 reached the editor";
    // One event for the whole drag, naming the element that moved.
    EXPECT_EQ(seen, std::vector<TWPRulerElement>{wprulerFirstIndent});
}

// The place decides the dialog: a marker first, otherwise the position along the scale and,
// outside the text, the margin. The editor is asked first, and the ruler's own event is the
// fallback.
TEST_F(HorizontalRulerTest, DoubleClickOpensTheDialogOfThePlace) {
    edit->TabstopAdd(2000, tkLeft, tkNoFill, 0);
    Refresh();
    ruler->grab();
    // Counted from the text origin, this is the page's right edge: 1134 + 10772 = 11906.
    const int end = ruler->TwipsToX(kA4Width - kMargin);
    struct Case {
        const char* name;
        QPoint at;
        TWPCustomRtfEditDialog expect;
    } cases[] = {
        {"tab stop", MarkerCentre(wprulTabLeft), wpdiaTabstops},
        {"first-line marker", MarkerCentre(wprulFirstIndent), wpdiaParagraphProp},
        {"top beyond the text", QPoint(end + 3, 3), wpdiaPageSetup},
        {"top left of the origin", QPoint(ruler->TwipsToX(-500), 3), wpdiaPageSetup},
        {"top over the text", QPoint(ruler->TwipsToX(4000), 3), wpdiaTabstops},
        {"text area", QPoint(ruler->TwipsToX(4000), 14), wpdiaTabstops},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TWPCustomRtfEditDialog> asked;
        edit->OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog d, bool& handled) {
            asked.push_back(d);
            handled = true;
        };
        // Fresh for each place; the handler set below counts into it.
        int own = 0;
        ruler->OnDblClick = [&](TWPCustomRuler*) { ++own; };
        DoubleClick(ruler.get(), c.at);
        EXPECT_EQ(asked, std::vector<TWPCustomRtfEditDialog>{c.expect});
        // A dialog the editor has handled must keep the ruler's own event from firing too.
        EXPECT_EQ(own, 0);
        // An editor that opens nothing: the ruler's own event, once.
        edit->OnOpenDialog = [&](TWPCustomRtfEdit*, TWPCustomRtfEditDialog, bool& handled) {
            handled = false;
        };
        clock.Advance(1000);
        DoubleClick(ruler.get(), c.at);
        EXPECT_EQ(own, 1);
        clock.Advance(1000);
    }
}

// With neither editor nor document there is nothing to write to, so drags change the ruler's item
// list itself and still report through OnChanged.
TEST_F(HorizontalRulerTest, RulerWithoutEditorKeepsItsOwnList) {
    TWPRuler bare;
    bare.resize(600, 26);
    bare.show();
    TWPRulerItem tab;
    tab.FTyp = wprulTabLeft;
    tab.FValue = 1440;
    tab.FMin = -1134;
    tab.FMax = 9000;
    bare.AddItem(tab);
    // The same tab stop twice, at the same place: dragging one off must leave the other in the
    // list.
    bare.AddItem(tab);
    std::vector<TWPRulerElement> seen;
    bare.OnChanged = [&](TWPCustomRuler*, TWPRulerElement e) { seen.push_back(e); };
    bare.grab();
    const QPoint p = bare.Items()[0].r.center();
    // 10 pixels below the ruler is well past the limit for deleting.
    Drag(&bare, p, QPoint(p.x() + 20, bare.height() + 10));
    EXPECT_EQ(bare.Items().size(), 1u);
    EXPECT_EQ(seen, std::vector<TWPRulerElement>{wprulerTab});
    clock.Advance(1000);
    // The list has changed, so the ruler is painted again before the remaining item's rectangle is
    // read.
    bare.grab();
    const QPoint q = bare.Items()[0].r.center();
    Drag(&bare, q, QPoint(q.x() + 48, 12));
    ASSERT_EQ(bare.Items().size(), 1u);
    EXPECT_GT(bare.Items()[0].FValue, 1440);
    // Clicks on a ruler without document add nothing.
    clock.Advance(1000);
    Click(&bare, QPoint(400, 14));
    EXPECT_EQ(bare.Items().size(), 1u);
}

// The ruler holds on to an editor it does not own. When that goes in the middle of a drag, the
// ruler has to drop its pointers and end the drag by itself.
TEST_F(HorizontalRulerTest, EditorGoneDuringADragReleasesCaptureAndGuideLine) {
    const QPoint from = MarkerCentre(wprulFirstIndent);
    Hover(ruler.get(), from);
    Press(ruler.get(), from);
    DragMove(ruler.get(), from + QPoint(30, 0));
    // Makes sure that a drag is really under way; otherwise the checks after the reset would prove
    // nothing.
    ASSERT_NE(ruler->GuideLine(), nullptr);
    ASSERT_TRUE(ruler->HasCapture());
    edit.reset();
    EXPECT_EQ(ruler->GuideLine(), nullptr);
    EXPECT_FALSE(ruler->HasCapture());
    EXPECT_EQ(ruler->EditBox(), nullptr);
    // The rest of the drag goes nowhere.
    DragMove(ruler.get(), from + QPoint(60, 0));
    // Moving and releasing now must not reach for the destroyed editor or its document.
    Release(ruler.get(), from + QPoint(60, 0));
    EXPECT_EQ(ruler->Document(), nullptr);
}

TEST_F(HorizontalRulerTest, EditorGivesItsPageOffsetAndTheCursorsParagraph) {
    QWidget host;
    host.resize(960, 560);
    ruler->setParent(&host);
    // The ruler starts at x 0 of the host, so an x in the host is also an x on the ruler.
    ruler->setGeometry(0, 0, 960, 26);
    edit->setParent(&host);
    edit->setGeometry(26, 26, 900, 500);
    host.show();
    Pump();
    edit->SetWPRuler(ruler.get());
    TParagraph* second = firstPar()->NextPar();
    ASSERT_NE(second, nullptr);
    second->ASet(WPAT_IndentLeft, 1701);
    // No Refresh here: once bound with SetWPRuler, the editor has to bring the ruler up to date
    // when the cursor moves.
    doc()->Cursor()->MoveTo(second, 0);
    Pump();
    ASSERT_NE(Item(wprulLeftIndent), nullptr);
    EXPECT_EQ(Item(wprulLeftIndent)->FValue, 1701) << "the ruler followed the cursor";
    TWPRTFEnginePaint* memo = edit->Memo();
    // The page's corner in the viewport is its place in the painted layout less the scrolled
    // distance; mapTo then adds where the viewport sits in the host.
    const QPoint page(memo->GetPaintPageLeft(0) - memo->LeftOffset(),
                      memo->GetPaintPageTop(0) - memo->TopOffset());
    EXPECT_EQ(ruler->Offset(), edit->viewport()->mapTo(&host, page).x());
    EXPECT_DOUBLE_EQ(ruler->Zoom(), double(memo->CurrentZooming()));
    edit->SetWPRuler(nullptr);
    // A parent deletes its children in Qt. Both widgets belong to the fixture's unique_ptrs, so
    // they have to leave the host before it is destroyed at the end of the test.
    ruler->setParent(nullptr);
    edit->setParent(nullptr);
}

// The background is painted first, so the kind of the first record tells which way it was drawn.
TEST_F(HorizontalRulerTest, BackgroundKinds) {
    struct Case {
        const char* name;
        TWPRulerDrawOption option;
        CanvasOp first;
    } cases[] = {
        {"page shade", wpDrawPageShade, CanvasOp::FillRect},
        {"themed", wpDrawThemedBackground, CanvasOp::Image},
        {"shaded", wrShadedBackground, CanvasOp::Gradient},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ruler->SetDrawOptions(TWPRulerDrawOptions{c.option});
        RecordingCanvas canvas(ruler->size());
        ruler->PaintTo(canvas);
        const auto& first = canvas.records().front();
        EXPECT_EQ(first.op, c.first);
        // An image or a gradient has no single colour to compare.
        if (c.first != CanvasOp::FillRect) continue;
        EXPECT_EQ(first.color, ruler->ColorBack());
        EXPECT_NE(ruler->ColorBack(), QColor(0xF0, 0xF0, 0xF0)) << "the desk colour";
    }
    // With no option set, the back colour falls back to the desk colour.
    ruler->SetDrawOptions({});
    EXPECT_EQ(ruler->ColorBack(), QColor(0xF0, 0xF0, 0xF0));
}

// The reverse of the editor going first: a ruler that is destroyed must clear the pointer the
// editor keeps to it.
TEST_F(HorizontalRulerTest, RulerGoneBeforeItsEditorIsUnbound) {
    edit->SetWPRuler(ruler.get());
    edit->SetVRuler(vruler.get());
    ruler.reset();
    vruler.reset();
    EXPECT_EQ(edit->WPRuler(), nullptr);
    EXPECT_EQ(edit->VRuler(), nullptr);
    // The editor goes on moving its cursor without rulers.
    doc()->Cursor()->MoveTo(firstPar()->NextPar(), 0);
    Pump();
    // Cursor move, event loop and focus update are where the editor would otherwise go on to its
    // rulers.
    edit->SetFocusValues(true);
}

// A table of three cells of 2000 twips each, the cursor in the middle cell.
class RulerTableTest : public RulerFixture {
protected:
    // Returns the middle cell, which belongs to the document. It has a neighbour on both sides, so
    // its left edge is not the table's.
    TParagraph* MakeTable() {
        TParagraph* table = firstPar()->AppendNewTable();
        TParagraph* row = table->AppendNewRow();
        TParagraph* mid = nullptr;
        for (int i = 0; i < 3; ++i) {
            TParagraph* cell = row->AppendNewCell();
            cell->ASet(WPAT_COLWIDTH, 2000);
            cell->SetText(QStringLiteral("Zelle %1").arg(i + 1));
            if (i == 1) mid = cell;
        }
        // The table is laid out before the cursor moves, and Refresh comes last because the ruler
        // shows the paragraph the cursor is in.
        doc()->NeedReformat(true);
        edit->ReformatAll(true, false);
        doc()->Cursor()->MoveTo(mid, 0);
        Refresh();
        return mid;
    }
};

TEST_F(RulerTableTest, CellRelativeIndentsAndColumnMarkers) {
    TParagraph* cell = MakeTable();
    cell->ASet(WPAT_IndentLeft, 300);
    Refresh();
    ASSERT_TRUE(ruler->InTable());
    const int32_t cellLeft = ruler->CellLeft();
    EXPECT_GT(cellLeft, 0);
    // The laid-out width counts if there is one, otherwise the 2000 asked for.
    EXPECT_EQ(ruler->CellRight() - cellLeft,
              cell->CellWidthTwips() > 0 ? cell->CellWidthTwips() : 2000);
    // The ruler shows the indent from the text origin, the paragraph stores it from the cell: with
    // a cell starting at 2000, the stored 300 would stand at 2300.
    EXPECT_EQ(Item(wprulLeftIndent)->FValue, cellLeft + 300);
    int borders = 0, columns = 0;
    for (const TWPRulerItem& it : ruler->Items()) {
        borders += it.FTyp == wprulTableBorder;
        columns += it.FTyp == wprulTableColumn;
    }
    // Three cells have four edges: the two outer ones are the table's borders, the two between
    // cells are columns.
    EXPECT_EQ(borders, 2);
    EXPECT_EQ(columns, 2);
    // A column marker stays in its range and writes nothing.
    const TWPRulerItem* col = Item(wprulTableColumn);
    // Copied before the drag, so that the limits compared are those from before it.
    const int32_t min = col->FMin, max = col->FMax;
    const QPoint from = MarkerCentre(wprulTableColumn);
    Hover(ruler.get(), from);
    Press(ruler.get(), from);
    // -3000 lies left of the page and 20000 beyond its right edge, so both moves run into the
    // item's limits.
    DragMove(ruler.get(), QPoint(ruler->TwipsToX(-3000), from.y()));
    EXPECT_EQ(Item(wprulTableColumn)->FValue, min);
    DragMove(ruler.get(), QPoint(ruler->TwipsToX(20000), from.y()));
    EXPECT_EQ(Item(wprulTableColumn)->FValue, max);
    Release(ruler.get(), QPoint(ruler->TwipsToX(20000), from.y()));
    EXPECT_EQ(cell->AGetDef(WPAT_COLWIDTH, 0), 2000);
    // Dragging the left indent writes it relative to the cell (unsnapped:
    // the cell's edge need not lie on the scale's steps).
    clock.Advance(1000);
    // Takes one option away and keeps the rest, so the marker follows the mouse pixel by pixel.
    ruler->SetOptions(ruler->Options() - TWPRulerOptions{wpUseIntervalls});
    const QPoint left = MarkerCentre(wprulLeftIndent);
    Drag(ruler.get(), QPoint(left.x(), 22), QPoint(ruler->TwipsToX(cellLeft + Cm(1)), 22));
    // Half a pixel, 7.5 twips, is the most that rounding can shift it. A value written without
    // taking the cell's left edge off would be far outside.
    EXPECT_NEAR(cell->AGetDef(WPAT_IndentLeft, 0), Cm(1), 8);
}

// Inside a nested table the ruler counts from the inner table's left edge, so the widths of the
// enclosing row and the box margin move into the ruler's margins.
TEST_F(RulerTableTest, NestedTablesCountFromTheEnclosingCells) {
    // Three cells of 3000 twips, in the middle one a table of two cells of
    // 1000 twips after a left box margin of 100, the cursor in its second.
    TParagraph* outer = firstPar()->AppendNewTable();
    TParagraph* row = outer->AppendNewRow();
    TParagraph* host = nullptr;
    for (int i = 0; i < 3; ++i) {
        TParagraph* cell = row->AppendNewCell();
        cell->ASet(WPAT_COLWIDTH, 3000);
        if (i == 1) host = cell;
    }
    // The inner table is created inside the middle cell, not after it.
    TParagraph* inner = TParagraph::CreateTable(host);
    inner->ASet(WPAT_BoxMarginLeft, 100);
    TParagraph* innerRow = inner->AppendNewRow(true);
    TParagraph* target = nullptr;
    for (int i = 0; i < 2; ++i) {
        // Overwritten on each pass, so the second cell is the one left for the cursor.
        target = innerRow->AppendNewCell(true);
        target->ASet(WPAT_COLWIDTH, 1000);
        target->SetText(QStringLiteral("innen"));
    }
    doc()->Cursor()->MoveTo(target, 0);
    Refresh();
    auto width = [](TParagraph* c) {
        // This document is not laid out again after the tables are built, so the width may have to
        // come from the attribute.
        return c->CellWidthTwips() > 0 ? c->CellWidthTwips() : c->AGetDef(WPAT_COLWIDTH, 0);
    };
    const TParagraph* first = host->PrevPar();
    ASSERT_NE(first, nullptr);
    // With the widths as set, the left margin is 1134 + 3000 + 100 = 4234 and the cell runs from
    // 1000 to 2000. The enclosing cell ends at 1134 + 6000 = 7134, which leaves a right margin of
    // 4772.
    EXPECT_EQ(ruler->LeftMargin(), kMargin + width(host->PrevPar()) + 100);
    EXPECT_EQ(ruler->CellLeft(), width(target->PrevPar()));
    EXPECT_EQ(ruler->CellRight(), ruler->CellLeft() + width(target));
    // The inner table ends at the enclosing cell's right edge.
    EXPECT_EQ(ruler->PageWidth() - ruler->RightMargin(),
              kMargin + width(host->PrevPar()) + width(host));
}

TEST_F(HorizontalRulerTest, MarkersComeFromTheSheetInTheDesignColourElseFromBitmaps) {
    struct Case {
        TWPRulerDesign design;
        QColor body;
    } cases[] = {{wpRulerBlue, QColor(0x75, 0x96, 0xc0)},
                 {wpRulerOrange, QColor(0xff, 0xaf, 0x38)},
                 {wpRulerYellow, QColor(0xff, 0xff, 0x59)}};
    // The fixture's startup has loaded the sheet; without it the loop would test the bitmaps
    // instead.
    ASSERT_NE(RulerImageList(), nullptr);
    // A paragraph without a left indent of its own shows the disabled look.
    firstPar()->ASet(WPAT_IndentLeft, 0);
    Refresh();
    // Paints first and then looks for the image drawn exactly into the marker's rectangle. If
    // there is none, the null image fails the check at the caller.
    auto leftIndentImage = [&]() -> QImage {
        RecordingCanvas canvas(ruler->size());
        ruler->PaintTo(canvas);
        const QRect r = Item(wprulLeftIndent)->r;
        for (const auto& rec : canvas.records())
            if (rec.op == CanvasOp::Image && rec.rect == r) return rec.image();
        return {};
    };
    auto hasColour = [](const QImage& img, QColor c) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor p = img.pixelColor(x, y);
                // Fully opaque pixels only, since blended edges have mixed colours; two steps per
                // channel allow for rounding.
                if (p.alpha() == 255 && std::abs(p.red() - c.red()) <= 2 &&
                    std::abs(p.green() - c.green()) <= 2 && std::abs(p.blue() - c.blue()) <= 2)
                    return true;
            }
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.design));
        ruler->SetDesign(c.design);
        // A close-up for a look.
        QDir().mkpath(QStringLiteral("/tmp/ruler_png"));
        const QImage shot = ruler->grab(QRect(0, 0, 420, 26)).toImage();
        shot.scaled(shot.size() * 4)
            .save(QStringLiteral("/tmp/ruler_png/ruler_design_%1.png").arg(int(c.design)));
        const QImage img = leftIndentImage();
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(hasColour(img, c.body));
    }
    // Without the sheet: the 11 x 15 bitmap cells through the mask.
    VerboraRulersShutdown();
    // The loop ended on another design, so blue is set again to compare the same colour as with
    // the sheet.
    ruler->SetDesign(wpRulerBlue);
    const QImage img = leftIndentImage();
    ASSERT_FALSE(img.isNull());
    // The size shows that the bitmap was used, and the colour below that it still follows the
    // design.
    EXPECT_EQ(img.size(), QSize(11, 15));
    EXPECT_TRUE(hasColour(img, QColor(0x75, 0x96, 0xc0)));
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0) << "outside the mask is transparent";
}

} // namespace
} // namespace verbora::testing
