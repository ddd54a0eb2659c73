// In-place field editors: registration, the check box (state, clicks,
// radio groups, painting), the seven paint stages, GUI properties and the
// XML form of the settings.
#include "table_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/layout/inplace_editors.h"
#include "engine/layout/paint_link.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasRecord;
using kesto::platform::RecordingCanvas;

namespace {

// The pointers lead into the canvas's own records, so they hold only while that canvas lives and
// records nothing more. Records come out in drawing order.
std::vector<const CanvasRecord*> Ops(const RecordingCanvas& c, CanvasOp op) {
    std::vector<const CanvasRecord*> out;
    for (const CanvasRecord& r : c.records())
        if (r.op == op) out.push_back(&r);
    return out;
}

// The paragraph's check boxes attached in order.
std::vector<TVerboraInplaceCheckBox*> AddBoxes(TParagraph* par, std::initializer_list<int> groups,
                                               uint32_t scope) {
    // The boxes belong to the paragraph once appended. These raw pointers only watch them and must
    // not be used after the paragraph is gone.
    std::vector<TVerboraInplaceCheckBox*> out;
    for (int g : groups) {
        auto cb = std::make_unique<TVerboraInplaceCheckBox>(WPPAROBJ_INPLACEDITOR);
        cb->group = g;
        // The scope goes on each box, not just the first, so a test may click whichever it likes
        // and find the same scope there.
        cb->SetGUIProp(WPINPL_RADIOSCOPE, scope);
        // The pointer has to be taken before the move, which leaves cb empty.
        out.push_back(cb.get());
        par->AppendParagraphObject(std::move(cb));
    }
    return out;
}

// One character a box, in the order of the vector: with boxes 1 and 3 of four checked the result
// is "-x-x". A failed comparison then shows the whole group at once.
QString States(const std::vector<TVerboraInplaceCheckBox*>& boxes) {
    QString s;
    for (auto* b : boxes)
        s += b->Checked() ? u'x' : u'-';
    return s;
}

// Follows the registration through its whole life: the classes are there while a LayoutStarted
// exists, they can be found by identifier and can make editors, and the list is empty again once
// that object is gone.
TEST(InplaceEditors, ElevenClassesRegisterInOrderWithTheirIdentifiers) {
    VerboraDocumentStartup();
    {
        // Lives in a block of its own so that its destructor runs before the check for the empty
        // list, and before the document shutdown.
        LayoutStarted layout;
        const auto& list = GlobalVerboraEnvironment()->ParEditorList();
        const QStringList expected = {
            "inkmoor.edit",     "inkmoor.check",     "inkmoor.combo",        "inkmoor.numberedit",
            "inkmoor.realedit", "inkmoor.dateedit",  "inkmoor.datetimeedit", "inkmoor.timeedit",
            "inkmoor.ibanedit", "inkmoor.twipsedit", "inkmoor.coloredit"};
        // Collected as a list and compared element by element, so a class that is missing, added
        // or registered at another place in the order fails the test.
        QStringList ids;
        for (const auto* c : list)
            ids << c->InplaceClass;
        EXPECT_EQ(ids, expected);
        const auto* check = GlobalVerboraEnvironment()->FindParEditor("inkmoor.check");
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->ClassName, QStringLiteral("TVerboraInplaceCheckBox"));
        // The name alone would not show that the registered class makes the right type, so one
        // object is made and its dynamic type checked.
        auto made = check->Create(WPPAROBJ_INPLACEDITOR);
        EXPECT_NE(dynamic_cast<TVerboraInplaceCheckBox*>(made.get()), nullptr);
        // A paragraph makes the editor its attribute names.
        FormatFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("Feld"));
        TVerboraInplaceEditorAbstractBase* e =
            p->CreateInplaceEditor(QStringLiteral("inkmoor.check"));
        ASSERT_NE(dynamic_cast<TVerboraInplaceCheckBox*>(e), nullptr);
        // The paragraph enters itself as the editor's parent while creating it; the test sets no
        // parent.
        EXPECT_EQ(e->ParentPar(), p);
    }
    EXPECT_TRUE(GlobalVerboraEnvironment()->ParEditorList().empty());
    VerboraDocumentShutdown();
}

// The base class is there to be derived from: asked for a control, it throws with a fixed message.
// Its other answers stay harmless, an empty class identifier and an unchecked state.
TEST(InplaceEditors, BaseClassCannotMakeAControl) {
    TVerboraBaseWinControlInplaceEditor base(WPPAROBJ_INPLACEDITOR);
    try {
        base.NeedEditor(true);
        // Reached only if NeedEditor returns normally; without it a missing exception would let
        // the test pass.
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_STREQ(e.what(), kMsgInplaceBaseUsedDirectly);
    }
    EXPECT_EQ(base.InplaceClass(), QString());
    EXPECT_FALSE(base.Checked());
}

// The check box reads its state out of its text, and only the exact spellings "X" and "true" count
// as checked. The comparison minds upper and lower case, so "True" and "x" are unchecked, as are a
// blank, the empty text and "1".
TEST(InplaceEditors, CheckBoxStateIsItsText) {
    struct Case {
        const char* text;
        bool checked;
    } const cases[] = {{"X", true},  {"true", true}, {"True", false}, {"x", false},
                       {" ", false}, {"", false},    {"1", false}};
    for (const Case& c : cases) {
        // A new box for each text, so that no state is left from the case before.
        TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
        cb.AssignValueText(QString::fromLatin1(c.text));
        EXPECT_EQ(cb.Checked(), c.checked) << c.text;
    }
    // A check box never turns into a control by mouse movement.
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    // The constructor sets this mode; nothing in the test does. The mouse move below is therefore
    // left unhandled and no control comes into being.
    EXPECT_TRUE(cb.mode.contains(wpinplaceDontAutoActivate));
    TWPParagraphObjMessage m;
    m.Msg = WPINPL_WM_MOUSEMOVE;
    EXPECT_FALSE(cb.HandleMessage(m));
    EXPECT_EQ(cb.Control(), nullptr);
}

// Shows that one press and release changes the state once: the press toggles and is reported as
// handled, the release does nothing and returns false. If both toggled, a click would end where it
// began.
TEST(InplaceEditors, CheckedBoxPaintsItsMarkAndAClickClearsIt) {
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    cb.AssignValueText(QStringLiteral("true"));
    auto marks = [&] {
        // A fresh canvas at each call, since the records of an earlier painting would otherwise be
        // counted again.
        RecordingCanvas canvas(QSize(400, 200), 96, 96);
        QRect bounds(0, 0, 100, 100);
        QVariant data;
        cb.InternalPaint(&canvas, bounds, 10, wpPaintData, data, 1.0, 1.0);
        return Ops(canvas, CanvasOp::Line).size(); // the default mark is a cross
    };
    EXPECT_EQ(marks(), 2u);
    TWPCustomParagraphObjMouseMessages down{wmevMouseDown};
    EXPECT_TRUE(cb.MouseEvent(nullptr, 5, 5, down));
    // Unchecking writes one blank, not the empty text, though both read as unchecked.
    EXPECT_EQ(cb.Text(), QStringLiteral(" "));
    // No line is left at all, so the two counted before belonged to the mark and not to the frame.
    EXPECT_EQ(marks(), 0u);
    EXPECT_FALSE(cb.MouseEvent(nullptr, 5, 5, {wmevMouseUp}));
    EXPECT_EQ(cb.Text(), QStringLiteral(" "));
}

TEST(InplaceEditors, RadioGroupInOneParagraph) {
    FormatFixture f;
    TParagraph* p = f.AddPar(QStringLiteral("Wahl"));
    // Three boxes of group 1 and one of group 2, all with scope 2. The last box is there to show
    // that a click leaves other groups alone.
    auto boxes = AddBoxes(p, {1, 1, 1, 2}, 2);
    boxes[0]->AssignChecked(true);
    boxes[3]->AssignChecked(true);
    // Starts from "x--x". The click checks box 1 and clears box 0, its partner in group 1, while
    // box 3 of group 2 keeps its mark: "-x-x".
    EXPECT_TRUE(boxes[1]->HandleClick(0, 0, nullptr));
    EXPECT_EQ(States(boxes), QStringLiteral("-x-x"));
    boxes[2]->HandleClick(0, 0, nullptr);
    EXPECT_EQ(States(boxes), QStringLiteral("--xx"));
}

// How far a click reaches is read off the boxes it clears. All the others start checked, so each
// '-' after the first character marks a box inside the scope. With scope 4, "x-xxx" means that
// only cell (0, 1), the neighbour in the row, was cleared; with scope 5, "xx-xx" means cell (1,
// 0), the one below.
TEST(InplaceEditors, RadioScopesInATable) {
    // A 2 x 2 table with one box of group 1 in each cell and one in a
    // paragraph after it; the box of cell (0, 0) is clicked.
    struct Case {
        uint32_t scope;
        const char* expected; // cells (0,0) (0,1) (1,0) (1,1), then the paragraph
    } const cases[] = {
        {1, "-xxxx"}, // paragraph scope needs a text object: a plain toggle
        {2, "xxxxx"}, // the cell paragraph only (it has no children)
        {3, "xxxxx"}, // the cell
        {4, "x-xxx"}, // the row
        {5, "xx-xx"}, // the column
        {6, "x---x"}, // the table
        {7, "x---x"}, // not nested: the table
        {8, "x----"}, // the whole document
    };
    for (const Case& c : cases) {
        TableFixture f;
        TParagraph* t = f.AddTable(2, 2);
        TParagraph* after = f.body->AppendNewPar(true);
        std::vector<TVerboraInplaceCheckBox*> boxes;
        for (TParagraph* p : {TableFixture::Cell(t, 0, 0), TableFixture::Cell(t, 0, 1),
                              TableFixture::Cell(t, 1, 0), TableFixture::Cell(t, 1, 1), after}) {
            // Stops here if the table lacks a cell, before the pointer is used.
            ASSERT_NE(p, nullptr);
            // The paragraphs are visited in the order the expected strings are written in, so
            // position in the vector and position in the string agree.
            boxes.push_back(AddBoxes(p, {1}, c.scope)[0]);
        }
        for (auto* b : boxes)
            b->AssignChecked(true);
        // For the radio scopes the clicked box starts unchecked, so that its 'x' afterwards is the
        // work of the click.
        boxes[0]->AssignChecked(c.scope == 1); // a toggle then clears it
        boxes[0]->HandleClick(0, 0, nullptr);
        EXPECT_EQ(States(boxes), QString::fromLatin1(c.expected)) << "scope " << c.scope;
    }
}

// Scopes 3, 4, 6 and 7 name a part of a table. Without one they act on the clicked box's own
// paragraph: the second box there is cleared. Scope 5 finds no boxes, and then the click does not
// even check the box it hit, so the state stays "-x-".
TEST(InplaceEditors, RadioScopesOutsideATableFallBackToTheParagraph) {
    struct Case {
        uint32_t scope;
        const char* expected; // the clicked box, a second box there, a box in the next paragraph
    } const cases[] = {
        {3, "x--"}, {4, "x--"}, {6, "x--"}, {7, "x--"}, {5, "-x-"} /* no box is reached */,
    };
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("a"));
        TParagraph* q = f.AddPar(QStringLiteral("b"));
        auto boxes = AddBoxes(p, {1, 1}, c.scope);
        boxes.push_back(AddBoxes(q, {1}, c.scope)[0]);
        // The start is "-x-". A cleared second box thus shows that the paragraph was reached, and
        // the unchecked third box shows whether the click wrongly set one in the next paragraph.
        boxes[1]->AssignChecked(true);
        boxes[2]->AssignChecked(false);
        boxes[0]->HandleClick(0, 0, nullptr);
        EXPECT_EQ(States(boxes).left(2) + (boxes[2]->Checked() ? "x" : "-"),
                  QString::fromLatin1(c.expected))
            << "scope " << c.scope;
    }
}

// An embedded object that shows its value with a check box, as the
// edit-field object does.
class CheckFieldObject : public TWPObject, public IWPInplaceEditorHolder {
public:
    // The group goes straight into the box, because the radio logic compares the boxes' groups and
    // not the objects that hold them.
    explicit CheckFieldObject(TWPDocumentLink* doc, int g) : TWPObject(doc) { Box.group = g; }
    using TWPObject::InplaceEditor;
    // The interface asks for a non-const editor from a const method, hence the cast. It is valid
    // because the objects are created non-const. The using declaration above keeps the base
    // class's functions of this name visible, which the override would otherwise hide.
    TVerboraInplaceEditorAbstractBase* InplaceEditor() const override {
        return const_cast<TVerboraInplaceCheckBox*>(&Box);
    }
    // Part of the object itself: a pointer handed out by InplaceEditor ends with the object.
    TVerboraInplaceCheckBox Box{WPPAROBJ_INPLACEDITOR};
};

// Here the boxes sit in objects embedded in the text, and the click names the text object it hit.
// The box attached to the paragraph is in group 1 as well and starts checked; it stays so in each
// case, which shows that the search goes through the text objects only.
TEST(InplaceEditors, BoxesOfTextObjectsInTheClickedParagraph) {
    struct Case {
        uint32_t scope, onlyChecked;
        const char* expected; // three fields of group 1, one of group 2, the attached box
    } const cases[] = {
        {1, 0, "-x-xx"}, // the paragraph: fields of the group; attached boxes are not visited
        {0, 1, "-x--x"}, // the only checked field of the paragraph, any group
        {0, 0, "x-xxx"}, // a plain toggle of the clicked one (it was checked: now not)
    };
    for (const Case& c : cases) {
        FormatFixture f;
        TParagraph* p = f.AddPar(QStringLiteral("Felder"));
        std::vector<std::unique_ptr<CheckFieldObject>> fields;
        std::vector<TVerboraInplaceCheckBox*> boxes;
        for (int i = 0; i < 4; ++i) {
            // One placeholder character for each field. They must be in the text first, because
            // SetObjectRef below ties an object to a character by its index.
            p->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
        }
        std::vector<TWPTextObj*> texts;
        for (int i = 0; i < 4; ++i) {
            // Fields 0 to 2 are in group 1, field 3 in group 2.
            fields.push_back(std::make_unique<CheckFieldObject>(&f.doc, i == 3 ? 2 : 1));
            auto* t = new TWPTextObj();
            p->SetObjectRef(i, t);
            // The text object only refers to the field; the field itself stays owned by the
            // vector.
            t->SetObjRef(fields.back().get());
            texts.push_back(t);
            boxes.push_back(&fields.back()->Box);
            fields.back()->Box.SetGUIProp(WPINPL_RADIOSCOPE, c.scope);
            fields.back()->Box.SetGUIProp(WPINPL_ONLYCHECKED, c.onlyChecked);
        }
        boxes.push_back(AddBoxes(p, {1}, c.scope)[0]);
        for (auto* b : boxes)
            b->AssignChecked(true);
        // In the first two cases the clicked box starts unchecked, giving "x-xxx" before the
        // click. In the third it starts checked, and the plain toggle clears it. For scope 1 the
        // click turns "x-xxx" into "-x-xx": fields 0 and 2 share the group and are cleared, field
        // 3 does not.
        boxes[1]->AssignChecked(c.onlyChecked == 0 && c.scope == 0);
        boxes[1]->HandleClick(0, 0, texts[1]);
        EXPECT_EQ(States(boxes), QString::fromLatin1(c.expected)) << c.scope << c.onlyChecked;
        // The fields are declared after the fixture and so are destroyed before it. Without this
        // step the text objects would still point to dead fields while the document is taken down.
        for (TWPTextObj* t : texts)
            t->SetObjRef(nullptr);
    }
}

// In the cases with a box its side is the height less twice the vertical margin: 100 - 2 * 8 = 84.
// Position 0 sets it the horizontal margin away from the left edge, position 2 the same distance
// from the right: 300 - 8 - 84 = 208. Negative margins count as 0 and position -1 as left. A
// vertical margin that leaves no room gives an empty rectangle.
TEST(InplaceEditors, CentredBoxGeometry) {
    struct Case {
        int32_t pos, v, h;
        QRect bounds, box;
    } const cases[] = {
        {1, 8, 8, {0, 0, 300, 100}, {100, 8, 84, 84}},
        {0, 8, 8, {0, 0, 300, 100}, {8, 8, 84, 84}},
        {2, 8, 8, {0, 0, 300, 100}, {300 - 8 - 84, 8, 84, 84}},
        {0, 0, 0, {10, 20, 50, 30}, {10, 20, 30, 30}},
        // Values a document may carry that would have stopped painting:
        {-1, -1, -1, {0, 0, 300, 100}, {0, 0, 100, 100}},
        {0, 0x7FFFFFFF, 0, {0, 0, 300, 100}, {}},
        // A horizontal margin larger than the vertical one keeps the box
        // inside its rectangle.
        {0, 0, 8, {0, 0, 300, 100}, {8, 0, 100, 100}},
        {2, 2, 20, {0, 0, 300, 100}, {300 - 20 - 96, 2, 96, 96}},
    };
    for (const Case& c : cases) {
        TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
        // Properties are passed unsigned, so -1 goes in as 0xFFFFFFFF; the expected rectangles
        // show that BoxRect takes it as a negative number again.
        cb.SetGUIProp(WPINPL_BOXPOS, uint32_t(c.pos));
        cb.SetGUIProp(WPINPL_MARGIN_V, uint32_t(c.v));
        cb.SetGUIProp(WPINPL_MARGIN_H, uint32_t(c.h));
        EXPECT_EQ(cb.BoxRect(c.bounds), c.box) << c.pos << " " << c.v << " " << c.h;
    }
}

// One style number decides which shape is drawn, whether it is filled and how large it is. Over a
// square of 100, styles 1 and 4 fill the inner half, 25 to 75, while 0, 2 and 3 use all of it.
// Styles 5 and 6 draw two lines. The numbers just outside the range, -1 and 7, draw nothing.
TEST(InplaceEditors, FrameAndMarkStyles) {
    struct Case {
        int32_t style;
        CanvasOp op;
        int count;
        bool filled;
        QRect rect;
    } const cases[] = {
        {0, CanvasOp::Rectangle, 1, false, {0, 0, 100, 100}},
        {1, CanvasOp::FillRect, 1, true, {25, 25, 50, 50}},
        {2, CanvasOp::Ellipse, 1, false, {0, 0, 100, 100}},
        {3, CanvasOp::Ellipse, 1, true, {0, 0, 100, 100}},
        {4, CanvasOp::Ellipse, 1, true, {25, 25, 50, 50}},
        {5, CanvasOp::Line, 2, false, {}},
        {6, CanvasOp::Line, 2, false, {}},
        {7, CanvasOp::Line, 0, false, {}},
        {-1, CanvasOp::Line, 0, false, {}},
    };
    // Counted together in each case, so that a style which draws its own shape and another one
    // besides is caught too.
    const CanvasOp drawing[] = {CanvasOp::Rectangle, CanvasOp::FillRect, CanvasOp::Ellipse,
                                CanvasOp::Line};
    for (const Case& c : cases) {
        TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
        // The box stays unchecked, so what is drawn is the frame alone.
        cb.SetGUIProp(WPINPL_BOXSTYLE, uint32_t(c.style));
        RecordingCanvas canvas(QSize(400, 200), 96, 96);
        QRect bounds(0, 0, 100, 100);
        QVariant data;
        cb.InternalPaint(&canvas, bounds, 10, wpPaintData, data, 1.0, 1.0);
        int all = 0;
        for (CanvasOp op : drawing)
            all += int(Ops(canvas, op).size());
        EXPECT_EQ(all, c.count) << c.style;
        const auto rec = Ops(canvas, c.op);
        // Must be an ASSERT: rec[0] is read below and would not exist if nothing was drawn.
        ASSERT_EQ(int(rec.size()), c.count) << c.style;
        // Lines have no expected rectangle in the table, and with a count of 0 there is no record
        // to look at.
        if (c.op == CanvasOp::Line || c.count == 0) continue;
        EXPECT_EQ(rec[0]->rect, c.rect) << c.style;
        // The brush is compared only for the two shapes that can be either outlined or solid; a
        // FillRect is filled by its nature.
        if (c.op == CanvasOp::Ellipse || c.op == CanvasOp::Rectangle) {
            EXPECT_EQ(rec[0]->brush.style == kesto::platform::BrushStyle::Solid, c.filled)
                << c.style;
        }
    }
    // The mark uses the same styles over the same square, only when checked.
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    cb.SetGUIProp(WPINPL_BOXSTYLE, 0);
    // Frame and mark get different shapes so that they can be told apart: the one rectangle is the
    // frame, the one ellipse the mark.
    cb.SetGUIProp(WPINPL_MARKSTYLE, 3);
    cb.AssignChecked(true);
    RecordingCanvas canvas(QSize(400, 200), 96, 96);
    QRect bounds(0, 0, 100, 100);
    QVariant data;
    cb.InternalPaint(&canvas, bounds, 10, wpPaintData, data, 1.0, 1.0);
    EXPECT_EQ(Ops(canvas, CanvasOp::Rectangle).size(), 1u);
    EXPECT_EQ(Ops(canvas, CanvasOp::Ellipse).size(), 1u);
}

// The caption takes the side the box leaves free, after a gap of 2. The box is 40 wide here, the
// full height. On the left it runs from 4 to 44, so the text starts at 46; with the box on the
// right the text starts at the margin plus the gap, at 6.
TEST(InplaceEditors, CaptionBesideTheBox) {
    struct Case {
        int32_t pos;
        int x;
    } const cases[] = {{0, 4 + 40 + 2}, {2, 4 + 2}};
    for (const Case& c : cases) {
        TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
        cb.SetGUIProp(WPINPL_MARGIN_H, 4);
        // Keeps the box at the full height of 40, the number the expected x is worked out with.
        cb.SetGUIProp(WPINPL_MARGIN_V, 0);
        cb.SetGUIProp(WPINPL_BOXPOS, uint32_t(c.pos));
        cb.AssignCaption(QStringLiteral("Ja"));
        RecordingCanvas canvas(QSize(400, 200), 96, 96);
        QRect bounds(0, 0, 200, 40);
        QVariant data;
        cb.InternalPaint(&canvas, bounds, 30, wpPaintData, data, 1.0, 1.0);
        const auto texts = Ops(canvas, CanvasOp::Text);
        ASSERT_EQ(texts.size(), 1u);
        // The 30 given to InternalPaint comes back unchanged as the y of the text.
        EXPECT_EQ(texts[0]->from, QPoint(c.x, 30)) << c.pos;
    }
}

// An engine whose paint link the editors find, with a window for their
// controls.
class InplaceEngine : public TestMeasuringEngine, public TWPPaintEngineLink {
public:
    // The engine is its own paint link, so whatever an editor asks of the link is answered by the
    // members below.
    TWPMeasureEngineLink& PaintMeasureLink() override { return *this; }
    TWPPaintFields PaintFields() override {
        return TWPPaintFields(FInPaintRTFPage, Gray, Stretch, FCurrentXPixelsPerInch,
                              FCurrentYPixelsPerInch);
    }
    // Painting single editors involves no page records, so the answer is a plain false.
    bool PaintPageRecord(int32_t, TWPRTFEnginePaintPages&) override { return false; }
    TWPInplaceEditHost InplaceEditHost() override { return Host; }
    TWPInplaceEditHost Host;
    // Gray and Stretch are here only to fill PaintFields; they stand for painting in colour at
    // natural size.
    bool Gray = false;
    double Stretch = 1.0;
};

// The event is called once for each stage, and its result decides about that stage alone: true
// lets the editor paint it, false leaves it to the handler. Refusing only wpPaintData removes the
// text but keeps the background.
TEST(InplaceEditors, SevenStagesInOrderThroughTheCustomPaintEvent) {
    InplaceEngine engine;
    std::vector<int> stages;
    engine.FOnInplaceeditCustomPaint = [&](TVerboraInplaceEditorAbstractBase*,
                                           kesto::platform::Canvas*, QRect&, int32_t, int stage,
                                           QVariant&, double, double) {
        stages.push_back(stage);
        return stage != wpPaintData; // the handler paints the data itself
    };
    TVerboraInplaceEdit edit(WPPAROBJ_INPLACEDITOR);
    edit.AssignValueText(QStringLiteral("Wert"));
    // Gives the background stage something to draw, so the test can see that a stage which the
    // handler lets through is still painted.
    edit.SetGUIProp(WPINPL_BACKGROUND, 0x00FFFF);
    RecordingCanvas canvas(QSize(400, 200), 96, 96);
    TWPPopupParagraphObjRect r;
    r.X = 10, r.Y = 20, r.W = 100, r.H = 30;
    // With factors of 1 the rectangle is in canvas pixels already, and the expected numbers follow
    // from it directly.
    r.scXMult = r.scYMult = 1.0;
    edit.Paint(&engine, &canvas, r);
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(Ops(canvas, CanvasOp::Text).empty());
    const auto fills = Ops(canvas, CanvasOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    // Left and top rounded and moved in by one, right and bottom truncated.
    EXPECT_EQ(fills[0]->rect, QRect(QPoint(11, 21), QPoint(109, 49)));
    // Without the event every stage paints: the value in blue.
    engine.FOnInplaceeditCustomPaint = nullptr;
    // A second canvas, so that the text found is from this painting and not mixed with the first.
    RecordingCanvas again(QSize(400, 200), 96, 96);
    edit.Paint(&engine, &again, r);
    const auto texts = Ops(again, CanvasOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->placed().run.text, QStringLiteral("Wert"));
    EXPECT_EQ(texts[0]->placed().font.color, QColor(0, 0, 0xFF));
}

// Some properties are more than stored numbers. WPINPL_CHECKED writes the text, "X" for 1, and the
// state is then read from there; WPINPL_TEXT changes the state the same way from the other side.
// WPINPL_HIDDEN sets a flag in the state and can still be read back as a property.
TEST(InplaceEditors, GuiPropertiesReachStateAndText) {
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    cb.SetGUIProp(WPINPL_CHECKED, 1);
    EXPECT_TRUE(cb.Checked());
    EXPECT_EQ(cb.Text(), QStringLiteral("X"));
    cb.SetGUIProp(WPINPL_CHECKED, 0);
    EXPECT_FALSE(cb.Checked());
    cb.SetGUIStrProp(WPINPL_TEXT, QStringLiteral("true"));
    cb.SetGUIStrProp(WPINPL_CAPTION, QStringLiteral("Beschriftung"));
    EXPECT_TRUE(cb.Checked());
    EXPECT_EQ(cb.Caption(), QStringLiteral("Beschriftung"));
    cb.SetGUIProp(WPINPL_HIDDEN, 1);
    EXPECT_TRUE(cb.state.isHidden);
    EXPECT_EQ(cb.GetGUIProp(WPINPL_HIDDEN, 0), 1u);
}

// Writes a box to XML, compares the bytes, and reads them into a second box. The text is compared
// exactly, so the order of the elements, the line ends and the form of empty elements are all
// fixed by this test. The GUI properties come out in the order they were set.
TEST(InplaceEditors, PropsAsXmlRoundTrip) {
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    cb.group = 1;
    cb.number = 1;
    cb.SetGUIProp(WPINPL_BOXPOS, 2);
    cb.SetGUIProp(WPINPL_MARGIN_V, 8);
    cb.SetGUIProp(WPINPL_MARGIN_H, 8);
    cb.AssignCaption(QStringLiteral("Größe"));
    cb.AssignChecked(true);
    const QByteArray xml = cb.GetPropsAsXML();
    // One element a line, none indented.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<props><Caption>Gr\xC3\xB6\xC3\x9F"
        "e</Caption>\r\n<Text>X</Text>\r\n<Checked Value=\"1\"></Checked>\r\n"
        "<Number Value=\"1\"></Number>\r\n<Group Value=\"1\"></Group>\r\n"
        "<Mode Value=\"2\"></Mode>\r\n<gui><p id=\"301\" ival=\"2\"></p>\r\n"
        "<p id=\"102\" ival=\"8\"></p>\r\n<p id=\"103\" ival=\"8\"></p>\r\n</gui>\r\n"
        "</props>\r\n";
    // The UTF-8 bytes of the umlaut and the sharp s are spelled out in the literal. It is split
    // after \x9F because the e that follows is itself a hexadecimal digit and would be taken into
    // the escape.
    EXPECT_EQ(xml, expected) << xml.toStdString();

    TVerboraInplaceCheckBox back(WPPAROBJ_INPLACEDITOR);
    // The constructor sets wpinplaceDontAutoActivate, so the mode is emptied first; finding the
    // flag again then proves that it was read from the XML.
    back.mode = {};
    back.SetPropsAsXML(xml);
    EXPECT_TRUE(back.Checked());
    EXPECT_EQ(back.Caption(), QStringLiteral("Größe"));
    EXPECT_EQ(back.group, 1);
    EXPECT_EQ(back.number, 1);
    EXPECT_TRUE(back.mode.contains(wpinplaceDontAutoActivate));
    EXPECT_EQ(back.GUIPropCount(), 3);
    EXPECT_EQ(back.GetGUIProp(WPINPL_BOXPOS, 0), 2u);
    EXPECT_EQ(back.GetGUIProp(WPINPL_MARGIN_H, 0), 8u);
    // The state comes from the text, not from "Checked".
    QByteArray noChecked = xml;
    noChecked.replace("<Checked Value=\"1\"/>", "");
    TVerboraInplaceCheckBox third(WPPAROBJ_INPLACEDITOR);
    third.SetPropsAsXML(noChecked);
    EXPECT_TRUE(third.Checked());
    QByteArray notChecked = xml;
    // Only the text is changed. The Checked element still says 1, yet the box comes out unchecked
    // because its text is now a blank.
    notChecked.replace("<Text>X</Text>", "<Text> </Text>");
    TVerboraInplaceCheckBox fourth(WPPAROBJ_INPLACEDITOR);
    fourth.SetPropsAsXML(notChecked);
    EXPECT_FALSE(fourth.Checked());
}

// Damaged or odd settings must neither throw nor stop the box from painting. Of the five
// properties in the first case three are kept: values such as -1 are accepted as they are, while
// the identifiers 0 and -3 are dropped. Input that is not XML, or is empty, leaves no properties.
TEST(InplaceEditors, HostilePropsXml) {
    struct Case {
        const char* what;
        QByteArray xml;
        int props;
    } cases[] = {
        {"negative and huge values",
         "<props><gui><p id=\"102\" ival=\"-1\"/><p id=\"301\" ival=\"2147483647\"/><p id=\"304\" "
         "ival=\"-1\"/><p id=\"0\" ival=\"5\"/><p id=\"-3\" ival=\"5\"/></gui></props>",
         3},
        {"not xml", "<<<props", 0},
        {"empty", "", 0},
    };
    QByteArray many = "<props><gui>";
    // i % 500 + 1 runs through 1 to 500, so each identifier comes 20 times. The count of 500 below
    // shows that a repeated identifier replaces its entry and does not add one.
    for (int i = 1; i <= 10000; ++i)
        many += "<p id=\"" + QByteArray::number(i % 500 + 1) + "\" ival=\"1\"/>";
    many += "</gui></props>";
    for (const Case& c : cases) {
        TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
        cb.SetPropsAsXML(c.xml);
        EXPECT_EQ(cb.GUIPropCount(), c.props) << c.what;
        // Whatever was read, the box paints.
        cb.AssignChecked(true);
        RecordingCanvas canvas(QSize(400, 200), 96, 96);
        QRect bounds(0, 0, 300, 100);
        QVariant data;
        // Nothing is compared afterwards; the check is that painting comes back with whatever
        // values were read.
        cb.InternalPaint(&canvas, bounds, 10, wpPaintData, data, 1.0, 1.0);
    }
    TVerboraInplaceCheckBox cb(WPPAROBJ_INPLACEDITOR);
    cb.SetPropsAsXML(many);
    EXPECT_EQ(cb.GUIPropCount(), 500);
}

} // namespace
