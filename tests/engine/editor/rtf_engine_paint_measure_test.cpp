/*
 * Runs paragraph measuring and the calls around it against a device with fixed character sizes, so
 * that widths, heights and lock counts can be checked as exact numbers. A document fixture
 * supplies paragraphs, its format tables carry the resolution and the measuring device, and the
 * engine writes its results into the paragraph's character positions. Event handlers placed in the
 * middle of measuring look at the engine lock or throw, which shows who holds it and that it is
 * given back. Further tests cover object classes that supply text, size and painting, and small
 * text services such as font mapping, link marks and numbering text.
 */
#include "editor_fixture.h"

#include "engine/editor/rtf_engine_paint.h"
#include "engine/editor/text_object_classes.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace verbora;
using verbora::testing::EditingEngineUnit;
using verbora::testing::EditorDocFixture;

namespace {

// Counts the engine lock; it measures on a fixed-metric device given to
// the document's format tables.
using MeasuringProbe = verbora::testing::LockProbe;

// The document, the counting engine and the device for one test. The engine needs the document
// before it can measure, and the resolution and device are put into the document's format tables,
// not into the engine.
struct MeasuringSetup {
    EditorDocFixture f;
    MeasuringProbe engine;
    kesto::platform::FixedMetricMeasureDevice device;
    MeasuringSetup() {
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        // The resolution of the reference device, as the environment gives it.
        f.doc.RTFProps()->FXPixelsPerInchCache = f.doc.RTFProps()->FYPixelsPerInchCache = 600;
        f.doc.RTFProps()->_SpecialRefCanvas = &device;
    }
    // The format tables hold a bare pointer to the device. Members are destroyed in reverse order,
    // so the device goes before the document; clearing the pointer first keeps the document from
    // being torn down with a dangling one.
    ~MeasuringSetup() { f.doc.RTFProps()->_SpecialRefCanvas = nullptr; }
    // AddPar creates the paragraph, then SetText writes the same text again with a font and a
    // size. The size is in hundredths of a point, so 1100 is 11 pt, and the measured font height
    // follows from it.
    TParagraph* Par(const QString& text) {
        TWPCharAttr a;
        a.SetCode(WPAT_CharFont, f.doc.RTFProps()->AddFontName(QStringLiteral("Arial")));
        a.SetCode(WPAT_CharFontSize, 1100);
        TParagraph* p = f.AddPar(text);
        p->SetText(text, a);
        return p;
    }
};

} // namespace

// One character gets a width of its own, so the two results differ: 'a' keeps the device's default
// of 10 and 'b' gives 17. This shows that each position is measured by its own character.
TEST(RtfEnginePaintMeasure, InitializeParMeasuresOnTheReferenceDevice) {
    MeasuringSetup s;
    s.device.setCharWidth(U'b', 17);
    TParagraph* p = s.Par(QStringLiteral("ab"));
    s.engine.InitializePar(s.f.body, p, 0, 1);
    // An ASSERT, because the next lines index CharPos and must not run on a shorter array.
    ASSERT_GE(p->CharPos.size(), 2u);
    EXPECT_EQ(p->CharPos[0].Width, 10);
    EXPECT_EQ(p->CharPos[1].Width, 17);
    EXPECT_EQ(p->CharPos[1].Height, 20);
    // 11 pt at the format tables' resolution.
    EXPECT_EQ(s.engine.FCurrentYPixelsPerInch, 600);
    // 11 pt at 600 dpi is 11 * 600 / 72 = 91.67, rounded to 92 and stored with a negative sign.
    EXPECT_EQ(s.engine.InputValue->InputValues.CurrFontHeight, -92);
    EXPECT_FALSE(p->prop.contains(paprMustInit));
    // Both characters carry the same font and size, so they share a single entry in the font
    // cache.
    EXPECT_EQ(s.f.doc.RTFProps()->FontCache()->Count(), 1);
}

// Measuring leaves its resolution in the engine's input values. ReformatAll has to reset it to 0
// and the attribute index to -1, so that values kept from an earlier run are not taken for current
// ones.
TEST(RtfEnginePaintMeasure, ReformatAllForcesANewFontLookUp) {
    MeasuringSetup s;
    s.engine.InitializePar(s.f.body, s.Par(QStringLiteral("a")), 0, 0);
    // Makes sure there is something to reset; without it the zero checked below could simply be
    // the starting value.
    ASSERT_NE(s.engine.InputValue->InputValues.Resolution, 0);
    s.engine.ReformatAll(false, false);
    EXPECT_EQ(s.engine.InputValue->InputValues.Resolution, 0);
    EXPECT_EQ(s.engine.AttrIndex, -1);
}

// Runs once without a paragraph and once with position 0 of "ab", which is a plain character. Both
// must give empty text and reset every output argument.
TEST(RtfEnginePaintMeasure, APositionWithoutAnObjectShowsNothing) {
    MeasuringSetup s;
    TParagraph* p = s.Par(QStringLiteral("ab"));
    for (TParagraph* par : {static_cast<TParagraph*>(nullptr), p}) {
        int32_t w = 123, h = 45;
        // The outputs start with values that differ from the expected ones, so an output left
        // untouched would fail. This pointer only has to be non-null; it does not point to a text
        // object and must not be dereferenced.
        TWPTextObj* paint = reinterpret_cast<TWPTextObj*>(&s);
        bool lock = true;
        const QString text = s.engine.MeasureObject({wpMeasureInInit}, par, 0, -1, 0, 0, 0, 0,
                                                    nullptr, w, h, paint, nullptr, 0, lock);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(paint, nullptr);
        EXPECT_FALSE(lock);
    }
}

TEST(RtfEnginePaintMeasure, FieldsGoThroughTheEnginesPageNumbersAndObjectClasses) {
    MeasuringSetup s;
    TParagraph* p = s.Par(QStringLiteral("ab"));
    TWPTextObj* page = p->InsertNewObject(1, wpobjTextObject, false, false, 0);
    page->SetName(QStringLiteral("PAGE"));
    page->SetSource(QStringLiteral("PAGE ROMAN"));
    int32_t w = 0, h = 0;
    TWPTextObj* paint = nullptr;
    bool lock = false;
    // Page 4 painted: upper-case roman numerals from the field's source.
    kesto::platform::RecordingCanvas canvas(QSize(100, 100), 600, 600);
    // The page number passed in counts from 0: 3 is the fourth page, hence "IV".
    EXPECT_EQ(s.engine.MeasureObject({wpMeasureInPaint}, p, 1, 3, 0, 0, 0, 0, nullptr, w, h, paint,
                                     &canvas, 0, lock),
              QStringLiteral("IV"));

    // A registered class names the text and adds room.
    TWPTextObjectClasses classes;
    TWPTextObjectClass* cls = classes.Items().Add();
    cls->ObjName = QStringLiteral("PAGE");
    cls->ObjTypeRequired = {wpobjTextObject};
    // Setting handled makes the class's text replace the page number that the field would
    // otherwise show.
    cls->OnObjectClassGetText = [](void*, TWPRTFEngineBasis*, int32_t, TWPTextObjectClass*,
                                   TWPTextObj*, QString& text, int32_t, bool& handled) {
        text = QStringLiteral("Seite");
        handled = true;
    };
    // The size event receives the width already measured for the text and may change it, which is
    // why it adds to the value instead of setting it.
    cls->OnObjectClassCalcSize = [](void*, TWPRTFEngineBasis*, kesto::platform::Canvas*, int32_t,
                                    TWPTextObjectClass*, TWPTextObj*, int32_t, int32_t, int32_t,
                                    int32_t&, int32_t& width, int32_t&, int32_t&,
                                    int32_t&) { width += 1000; };
    s.engine.SetWPTextObjectClasses(&classes);
    EXPECT_EQ(s.engine.MeasureObject({wpMeasureInInit}, p, 1, 3, 0, 0, 0, 0, nullptr, w, h, paint,
                                     nullptr, 0, lock),
              QStringLiteral("Seite"));
    EXPECT_EQ(w, 50 + 1000); // five characters of 10 pixels, then the class's room
    // The class list is declared after the setup and so is destroyed before it. Taking it out of
    // the engine here keeps the engine from ending with a pointer to a dead list.
    s.engine.SetWPTextObjectClasses(nullptr);
}

// InitializePar takes the engine lock itself unless FInPaintRTFPage says that a page is being
// painted. The hidden-attribute event runs in the middle of measuring and records whether the lock
// is held. Locks and unlocks must match in each row, also when the handler throws and the stack is
// unwound.
TEST(RtfEnginePaintMeasure, EngineLock) {
    struct Case {
        const char* what;
        int32_t inPaint;
        bool throwing;
        bool heldDuringMeasuring;
    };
    const Case cases[] = {
        {"outside page painting", 0, false, true},
        {"inside page painting: the painter holds it", 1, false, false},
        {"an event throws while measuring", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditingEngineUnit unit;
        MeasuringSetup s;
        s.engine.FInPaintRTFPage = c.inPaint;
        bool held = false;
        s.engine.FOnGetAttrHiddenEvent = [&](void*, TWPSpecialCharacterAttrKind, bool&, TParagraph*,
                                             int32_t) {
            held = verbora::testing::EngineLockHeldElsewhere();
            if (c.throwing) throw std::runtime_error("handler");
        };
        TParagraph* p = s.Par(QStringLiteral("ab"));
        {
            // This is a copy of the flags; the hyperlink flag reaches the paragraph only through
            // SetInheritedFlags.
            auto inherited = p->InheritedFlags();
            inherited.insert(wpHyperlink);
            p->SetInheritedFlags(inherited);
        }
        if (c.throwing)
            EXPECT_THROW(s.engine.InitializePar(s.f.body, p, 0, 1), std::runtime_error);
        else
            s.engine.InitializePar(s.f.body, p, 0, 1);
        EXPECT_EQ(held, c.heldDuringMeasuring);
        EXPECT_EQ(s.engine.Locks, s.engine.Unlocks);
        // Equal counts alone would also fit one lock and one unlock, so the painting case asks for
        // zero explicitly.
        if (c.inPaint > 0) {
            EXPECT_EQ(s.engine.Locks, 0);
        }
        EXPECT_FALSE(verbora::testing::EngineLockHeldElsewhere());
    }
}

// Here SetCanvasAttr is called directly, not from within measuring. The paragraph is measured
// first without a handler, so the exception can come only from the colour event, and the lock must
// be free afterwards.
TEST(RtfEnginePaintMeasure, AnAttributeColourEventThatThrowsLeavesNoLockBehind) {
    EditingEngineUnit unit;
    MeasuringSetup s;
    TParagraph* p = s.Par(QStringLiteral("ab"));
    s.engine.InitializePar(s.f.body, p, 0, 1);
    {
        auto inherited = p->InheritedFlags();
        inherited.insert(wpProtectedText);
        p->SetInheritedFlags(inherited);
    }
    s.f.doc.SpecialTextAttr(wpProtectedText)->SetUseOnGetAttrColorEvent(true);
    s.engine.OnGetAttributeColor = [](void*, TCharacterAttr*&, TParagraph*, int32_t) {
        throw std::runtime_error("colour");
    };
    TWPPaintExtraParams params;
    EXPECT_THROW(s.engine.SetCanvasAttr(p, 1, nullptr, false, false, params), std::runtime_error);
    EXPECT_EQ(s.engine.Locks, s.engine.Unlocks);
    EXPECT_FALSE(verbora::testing::EngineLockHeldElsewhere());
}

namespace {

// Objects are measured with the paint attributes of their position, set
// as for printing while laying out; that is where an attribute-colour
// event runs in the middle of measuring a paragraph.
class ObjectAttrEngine : public verbora::testing::LockProbe {
public:
    // Notes the state of the lock, then sets the attributes before handing on to the base class.
    // When the colour event throws, the exception leaves from SetCanvasAttr and the base measuring
    // is not reached.
    QString MeasureObject(TWPMeasureObjectMode MeasureObjectMode, TParagraph* Par, int32_t posinpar,
                          int32_t PageNumber, int32_t xoff, int32_t maxx, int32_t YOff,
                          int32_t maxy, TWPVirtPage* curr_page, int32_t& w, int32_t& h,
                          TWPTextObj*& PaintObject, kesto::platform::Canvas* PaintCanvas,
                          int32_t SectionID, bool& LockWidth) override {
        HeldWhileObjectMeasured = verbora::testing::EngineLockHeldElsewhere();
        TWPPaintExtraParams params;
        SetCanvasAttr(Par, posinpar, nullptr, false, true, params);
        return TWPRTFEnginePaint::MeasureObject(MeasureObjectMode, Par, posinpar, PageNumber, xoff,
                                                maxx, YOff, maxy, curr_page, w, h, PaintObject,
                                                PaintCanvas, SectionID, LockWidth);
    }
    bool HeldWhileObjectMeasured = false;
};

} // namespace

// The exception starts two levels down: InitializePar measures the image, the override sets its
// attributes, and that calls the event. A lock taken by InitializePar must be released on the way
// out, and during page painting none may be taken.
TEST(RtfEnginePaintMeasure, ColourEventThrowingFromAnObjectsAttributesLeavesTheLockBalanced) {
    struct Case {
        const char* what;
        int32_t inPaint;
        bool held;
    };
    const Case cases[] = {
        {"outside page painting", 0, true},
        {"inside page painting: the painter's lock is not taken again", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditingEngineUnit unit;
        EditorDocFixture f;
        ObjectAttrEngine engine;
        kesto::platform::FixedMetricMeasureDevice device;
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        f.doc.RTFProps()->FXPixelsPerInchCache = f.doc.RTFProps()->FYPixelsPerInchCache = 600;
        f.doc.RTFProps()->_SpecialRefCanvas = &device;
        engine.FInPaintRTFPage = c.inPaint;
        TParagraph* p = f.AddPar(QStringLiteral("ab"));
        TWPTextObj* image = p->InsertNewObject(1, wpobjImage, false, false, 0);
        image->SetWidth(1440);
        image->SetHeight(1440);
        {
            auto inherited = p->InheritedFlags();
            inherited.insert(wpProtectedText);
            p->SetInheritedFlags(inherited);
        }
        TCharacterAttr* protectedText = f.doc.SpecialTextAttr(wpProtectedText);
        protectedText->SetUseOnGetAttrColorEvent(true);
        // The override sets the attributes as for printing, so the protected-text attribute must
        // also apply to printouts for its colour event to run.
        protectedText->SetAlsoUseForPrintout(true);
        int colourCalls = 0;
        // The value tells the outcomes apart: -1 means the event did not run, -2 that it came for
        // another paragraph, and 1 is the position of the image.
        int32_t colourPos = -1;
        engine.OnGetAttributeColor = [&](void*, TCharacterAttr*&, TParagraph* par, int32_t pos) {
            ++colourCalls;
            colourPos = par == p ? pos : -2;
            throw std::runtime_error("colour");
        };
        EXPECT_THROW(engine.InitializePar(f.body, p, 0, p->CharCount - 1), std::runtime_error);
        // One call is expected, because the first exception ends the measuring of the whole
        // paragraph.
        EXPECT_EQ(colourCalls, 1);
        EXPECT_EQ(colourPos, 1);
        EXPECT_EQ(engine.HeldWhileObjectMeasured, c.held);
        if (c.inPaint > 0)
            EXPECT_EQ(engine.Locks, 0);
        else
            EXPECT_GE(engine.Locks, 1);
        EXPECT_EQ(engine.Locks, engine.Unlocks);
        EXPECT_FALSE(verbora::testing::EngineLockHeldElsewhere());
        // The device is declared after the document and dies before it, so the pointer is cleared
        // by hand here, as the setup's destructor does elsewhere.
        f.doc.RTFProps()->_SpecialRefCanvas = nullptr;
    }
}

// The lookup ignores case, and a name without a replacement comes back unchanged. It works on an
// engine that has no document.
TEST(RtfEnginePaintMeasure, MapFontName) {
    TWPRTFEnginePaint engine;
    EXPECT_EQ(engine.MapFontName(QStringLiteral("ms sans SERIF")), QStringLiteral("Arial"));
    EXPECT_EQ(engine.MapFontName(QStringLiteral("Tahoma")), QStringLiteral("Tahoma"));
}

TEST(RtfEngineEdit, MarkWebLinks) {
    struct Case {
        QString text;
        QString marks; // 'x' where bit 30 is set
    };
    const Case cases[] = {
        {QStringLiteral("see http://a.de now"), QStringLiteral("    xxxxxxxxxxx    ")},
        {QStringLiteral("https://x"), QStringLiteral("xxxxxxxxx")},
        {QStringLiteral("www.ab."), QStringLiteral("xxxxxxx")},
        {QStringLiteral("(www.kesto.de)"), QStringLiteral(" xxxxxxxxxxxx ")},
        {QStringLiteral("http:"), QStringLiteral("     ")},     // nothing after it
        {QStringLiteral("www.a"), QStringLiteral("     ")},     // one character after it
        {QStringLiteral("/www.ab"), QStringLiteral("       ")}, // part of a path
        {QStringLiteral("Http://a"), QStringLiteral("        ")},
        {QStringLiteral("go www."), QStringLiteral("       ")}, // at the very end
        {QStringLiteral("http:x"), QStringLiteral("xxxxxx")},   // one character is enough
        {QStringLiteral("x http://a b"), QStringLiteral("  xxxxxxxx  ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EditorDocFixture f;
        TWPRTFEnginePaint engine;
        TParagraph* p = f.AddPar(c.text);
        // Comes before the loop so that the attribute array is there to be filled. With the bit
        // set everywhere, a blank in the expected marks also shows that the old mark was removed.
        p->NeedAttr();
        for (uint32_t& w : p->CharAttr)
            w |= WPCharFlagWebLink; // old marks go
        engine.MarkWebLinks(p);
        QString marks;
        for (int32_t i = 0; i < p->CharCount; ++i)
            marks += (p->CharAttr[size_t(i)] & WPCharFlagWebLink) ? u'x' : u' ';
        EXPECT_EQ(marks, c.marks);
    }
}

TEST(RtfEngineEdit, GetNumberTextIsTheParagraphs) {
    EditorDocFixture f;
    TWPRTFEnginePaint engine;
    TParagraph* p = f.AddPar(QStringLiteral("x"));
    TWPTextStyle* style = reinterpret_cast<TWPTextStyle*>(&f);
    EXPECT_EQ(engine.GetNumberText(p, style), p->GetNumberText());
    // The style is an output argument. It starts non-null, so that the null checked below can only
    // come from the call without a paragraph.
    TWPTextStyle* none = reinterpret_cast<TWPTextStyle*>(&f);
    EXPECT_EQ(engine.GetNumberText(nullptr, none), QString());
    EXPECT_EQ(none, nullptr);
}

TEST(RtfEnginePaintMeasure, TheObjectClassNamesAFieldShownByName) {
    MeasuringSetup s;
    TWPTextObjectClasses classes;
    TWPTextObjectClass* cls = classes.Items().Add();
    // No ObjName is given here, so the class is found by the object type alone.
    cls->ObjTypeRequired = {wpobjMergeField};
    cls->OnObjectClassGetText = [](void*, TWPRTFEngineBasis*, int32_t, TWPTextObjectClass*,
                                   TWPTextObj*, QString& text, int32_t, bool& handled) {
        text = QStringLiteral("Feld");
        handled = true;
    };
    s.engine.SetWPTextObjectClasses(&classes);
    s.engine._sf = true;
    TParagraph* p = s.Par(QStringLiteral("ab"));
    p->InsertNewObject(1, wpobjMergeField, true, false, 0)->SetName(QStringLiteral("Name"));
    p->InsertNewObject(2, wpobjMergeField, true, true, 0)->SetName(QStringLiteral("Name"));
    s.engine.InitializePar(s.f.body, p, 0, p->CharCount - 1);
    // "Feld" at 10 pixels a character and 600 / 25 more.
    EXPECT_EQ(p->CharPos[1].Width, 64);
    s.engine.SetWPTextObjectClasses(nullptr);
}

// The engine hands an object painted in a line to the class that matches
// it: the background event before (which may paint it or keep its
// rectangle unfilled), the paint event after; objects without a class, and
// an engine without classes, answer that nothing was done.
TEST(RtfEnginePaintMeasure, ObjectClassesPaintTheirObjects) {
    MeasuringSetup s;
    TParagraph* p = s.Par(QStringLiteral("ab"));
    TWPTextObj* field = p->InsertNewObject(1, wpobjTextObject, false, false, 0);
    field->SetName(QStringLiteral("NOTE"));
    TWPTextObj* other = p->InsertNewObject(2, wpobjTextObject, false, false, 0);
    other->SetName(QStringLiteral("DATE"));
    kesto::platform::RecordingCanvas canvas(QSize(100, 100), 600, 600);
    const QRect r(10, 20, 30, 40);
    bool dontFill = false;
    EXPECT_FALSE(s.engine.ObjectClassPaintBefore(field, &canvas, r, 50, 600, 600, dontFill));

    TWPTextObjectClasses classes;
    TWPTextObjectClass* cls = classes.Items().Add();
    cls->ObjName = QStringLiteral("NOTE");
    cls->ObjTypeRequired = {wpobjTextObject};
    struct Seen {
        TWPTextObj* obj = nullptr;
        QRect r;
        int base = 0, calls = 0;
    } before, after;
    // The handler captures this variable by reference and compares against its value at the time
    // of the call, so it can be pointed at another class later.
    TWPTextObjectClass* expected = cls; // the class the engine should find
    cls->OnObjectClassPaintBackground = [&](void*, TWPRTFEngineBasis* memo,
                                            kesto::platform::Canvas* c, TWPTextObjectClass* oc,
                                            TWPTextObj* o, const QRect& rr, int32_t base, int32_t,
                                            int32_t, bool& handled, bool& noFill) {
        EXPECT_EQ(memo, &s.engine);
        EXPECT_EQ(c, &canvas);
        EXPECT_EQ(oc, expected);
        // The braces are evaluated before the assignment, so the old count is read first and calls
        // goes up by one although the whole struct is replaced.
        before = {o, rr, base, before.calls + 1};
        handled = true;
        noFill = true;
    };
    cls->OnObjectClassPaint = [&](void*, TWPRTFEngineBasis*, kesto::platform::Canvas*,
                                  TWPTextObjectClass*, TWPTextObj* o, const QRect& rr, int32_t base,
                                  int32_t, int32_t) {
        after = {o, rr, base, after.calls + 1};
    };
    s.engine.SetWPTextObjectClasses(&classes);
    EXPECT_TRUE(s.engine.ObjectClassPaintBefore(field, &canvas, r, 50, 600, 600, dontFill));
    EXPECT_TRUE(dontFill);
    EXPECT_EQ(before.obj, field);
    EXPECT_EQ(before.r, r);
    EXPECT_EQ(before.base, 50);
    s.engine.ObjectClassPaintAfter(field, &canvas, r, 50, 600, 600);
    EXPECT_EQ(after.calls, 1);
    EXPECT_EQ(after.obj, field);
    // Another object: no class, nothing called.
    dontFill = false;
    EXPECT_FALSE(s.engine.ObjectClassPaintBefore(other, &canvas, r, 50, 600, 600, dontFill));
    s.engine.ObjectClassPaintAfter(other, &canvas, r, 50, 600, 600);
    EXPECT_FALSE(dontFill);
    EXPECT_EQ(before.calls, 1);
    EXPECT_EQ(after.calls, 1);
    // Copies of the classes carry the paint events.
    TWPTextObjectClasses copy;
    copy.SetItems(classes.Items());
    // The copied list has class objects of its own. The expected pointer must change before the
    // next call, or the comparison in the handler would fail.
    expected = copy.Items().Items(0);
    s.engine.SetWPTextObjectClasses(&copy);
    EXPECT_TRUE(s.engine.ObjectClassPaintBefore(field, &canvas, r, 50, 600, 600, dontFill));
    EXPECT_EQ(before.calls, 2);
    s.engine.SetWPTextObjectClasses(nullptr);
}
