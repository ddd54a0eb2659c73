/*
 * Checks how an object standing in a paragraph, such as a page number, date, footnote, check box,
 * image or field tag, becomes shown text and a size in pixels. The test engine is both the
 * measuring engine and the link the measuring code calls back, and it forwards each request to a
 * TWPObjectMeasure made for that call. Typically a test puts an object into a new paragraph,
 * measures it without a canvas as in layout, then with one as in painting. Layout may store text
 * and size in the object, so the order of the two matters. Cases of one test share document,
 * engine and device, so events and options must be reset between them.
 */
#include "engine/layout/object_measure.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/virt_page.h"
#include "engine/model/wp_object.h"
#include "measure_fixture.h"
#include "platform/date_time.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace verbora;
using verbora::testing::TestMeasuringEngine;

namespace {

// The measuring engine of the layout tests with the object-measuring link:
// page numbers are plain decimals marked with "#" so that a test sees they
// went through the engine's page-number text.
class ObjectEngine : public TestMeasuringEngine, public TWPObjectMeasureLink {
public:
    // The link hands back the same object, so the measuring state that tests set on the engine is
    // what the measuring code sees.
    TWPMeasureEngineLink& ObjectMeasureEngine() override { return *this; }
    void GetPageNumberText(int32_t Number, TWPTextObj*, QString& Result, int32_t) override {
        Result = QLatin1Char('#') + QString::number(Number);
    }
    TWPPaintModes ObjectMeasurePaintModes() override { return PaintModes; }
    int32_t OverridePageCount() override { return OvCount; }
    int32_t OverridePageOffset() override { return OvOffset; }
    // Text and size are reported separately, each as present only if a test has set its function;
    // HasClass alone decides whether the object counts as having a class.
    bool ObjectClassEvents(TWPTextObj*, bool& hasText, bool& hasSize) override {
        hasText = bool(ClassText);
        hasSize = bool(ClassSize);
        return HasClass;
    }
    bool ObjectClassText(TWPTextObj* obj, QString& text, int32_t) override {
        return ClassText && ClassText(obj, text);
    }
    // Without a size function the outputs stay as the caller set them.
    void ObjectClassCalcSize(TWPTextObj*, kesto::platform::Canvas*, int32_t, int32_t, int32_t,
                             int32_t& Distance, int32_t& Width, int32_t& ExtraWidth,
                             int32_t& Height, int32_t& ExtraHeight) override {
        if (ClassSize) ClassSize(Distance, Width, ExtraWidth, Height, ExtraHeight);
    }
    QString MeasureObject(TWPMeasureObjectMode Mode, TParagraph* Par, int32_t posinpar,
                          int32_t PageNumber, int32_t xoff, int32_t maxx, int32_t YOff,
                          int32_t maxy, TWPVirtPage* curr_page, int32_t& w, int32_t& h,
                          TWPTextObj*& PaintObject, kesto::platform::Canvas* PaintCanvas,
                          int32_t SectionID, bool& LockWidth) override {
        // The measuring object lives for this one call, so whatever has to last from one
        // measurement to the next is kept in the engine, the document or the measured object.
        return TWPObjectMeasure(*this).MeasureObject(Mode, Par, posinpar, PageNumber, xoff, maxx,
                                                     YOff, maxy, curr_page, w, h, PaintObject,
                                                     PaintCanvas, SectionID, LockWidth);
    }

    TWPPaintModes PaintModes;
    // Zero means no override: the cases that leave both at 0 get the numbers of the document
    // itself.
    int32_t OvCount = 0, OvOffset = 0;
    bool HasClass = false;
    std::function<bool(TWPTextObj*, QString&)> ClassText;
    std::function<void(int32_t&, int32_t&, int32_t&, int32_t&, int32_t&)> ClassSize;
};

// A document at 600 dpi whose body is the displayed text with three laid
// out pages; the widest page count seen so far is 12.
class ObjectMeasure : public ::testing::Test {
protected:
    ObjectMeasure() {
        doc.MakeRTFProps();
        // Document, engine and device all work at 600 dpi, so one twip is 600 / 1440 pixels: 1440
        // twips become 600 pixels and 36 become 15.
        doc.RTFProps()->FXPixelsPerInchCache = doc.RTFProps()->FYPixelsPerInchCache = 600;
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.SetDisplayedText(body);
        engine.Device = &device;
        engine.FCurrentXPixelsPerInch = engine.FCurrentYPixelsPerInch = 600;
        // Page numbers count from 0 in the text but from 1 within the section, so the last page is
        // number 2 here and shows as 3.
        for (int i = 0; i < 3; ++i) {
            auto page = std::make_unique<TWPVirtPage>(body);
            page->SetRTFPageNr(i);
            page->FRTFPageNrInSection = i + 1;
            body->AppendFormattedPage(std::move(page));
        }
        // Twelve differs from the three real pages and has two digits, so a test can tell the room
        // kept during layout from the number painted.
        body->SetLastPageCount(12);
    }

    // Puts an object between the letters of "ab" in a paragraph of its own, so its position is 1,
    // the one Measure passes on. Earlier objects stay in the text, which matters where objects are
    // counted, as footnotes are. An empty source is not set at all, while the parameters are set
    // even when empty.
    TWPTextObj* Put(TWPTextObjType type, const QString& name = QString(),
                    const QString& source = QString(), const QString& params = QString(),
                    TWPRTFDataBlock* block = nullptr) {
        block = block ? block : body;
        TParagraph* p = block->_FFirstPar() ? block->AppendNewPar(true) : block->FirstPar();
        p->SetText(QStringLiteral("ab"), TWPCharAttr{});
        TWPTextObj* obj = p->InsertNewObject(1, type, false, false, 0);
        obj->SetName(name);
        if (!source.isEmpty()) obj->SetSource(source);
        obj->SetParams(params);
        return obj;
    }
    struct Result {
        QString text;
        int32_t w = 0, h = 0;
        bool lock = false;
        TWPTextObj* paint = nullptr;
    };
    // Measured while laying out (no canvas) or painting (on canvas).
    Result Measure(TWPTextObj* obj, int32_t pageNumber = 1, TWPVirtPage* page = nullptr,
                   kesto::platform::Canvas* canvas = nullptr, int32_t section = 0) {
        Result r;
        // A height of 77 is a value no case expects, so a height of 0 in the result proves that
        // the measuring wrote it.
        r.h = 77;
        TParagraph* p = obj->ParentPar();
        r.text = engine.MeasureObject(
            canvas ? TWPMeasureObjectMode{wpMeasureInPaint} : TWPMeasureObjectMode{wpMeasureInInit},
            p, 1, pageNumber, 0, 0, 0, 0, page, r.w, r.h, r.paint, canvas, section, r.lock);
        return r;
    }
    QString Layout(TWPTextObj* obj, int32_t pageNumber = 1, TWPVirtPage* page = nullptr) {
        return Measure(obj, pageNumber, page).text;
    }
    // Paints on a throwaway canvas, for tests that only compare the text; those that look at the
    // font or brush afterwards bring their own canvas.
    QString Paint(TWPTextObj* obj, int32_t pageNumber = 1, TWPVirtPage* page = nullptr) {
        kesto::platform::RecordingCanvas canvas(QSize(100, 100), 600, 600);
        return Measure(obj, pageNumber, page, &canvas).text;
    }

    TWPRTFDataCollectionBase doc;
    ObjectEngine engine;
    kesto::platform::FixedMetricMeasureDevice device;
    TWPRTFDataBlock* body = nullptr;
};

QString Ch(char16_t c) {
    return QString(QChar(c));
}

} // namespace

TEST_F(ObjectMeasure, TextObjectsByName) {
    // Page 2 of 3 (page number 1), second page of its section.
    struct Case {
        const char* name;
        const char* source;
        const char* params;
        int32_t cparam;
        QString layout, paint;
    };
    // The page passed in is number 1, shown as 2, so its neighbours are 3 and 1. A code point
    // above U+FFFF becomes a surrogate pair, a negative one gives no text, and an edit field shows
    // its parameters up to the first "@@". A name that is not known, including "page" in small
    // letters, shows its stored parameters.
    const Case cases[] = {
        // Laid out, "PAGE" and "NUMPAGES" keep the room of the widest count.
        {"PAGE", "", "", 0, "#12", "#2"},
        {"NUMPAGES", "", "", 0, "#12", "#3"},
        {"SECTIONPAGE", "", "", 0, "#2", "#2"},
        {"NEXTPAGE", "", "", 0, "#3", "#3"},
        {"PRIORPAGE", "", "", 0, "#1", "#1"},
        {"SECTIONPAGES", "", "", 0, "#3", "#3"},
        {"CALC", "", "7,5", 0, "7,5", "7,5"},
        {"UNICODEC", "", "", 0x20AC, QString(QChar(0x20AC)), QString(QChar(0x20AC))},
        {"UNICODEC", "", "", 0x1F600, QString::fromUcs4(U"\U0001F600"),
         QString::fromUcs4(U"\U0001F600")},
        {"UNICODEC", "", "", -5, "", ""},
        {"FORMEDITFIELD", "", "Name@@HINT@@Bitte ausfüllen", 0, "Name", "Name"},
        {"SYMBOL", "SYMBOL 65 \\f \"Symbol\"", "", 0, "A", "A"},
        {"page", "", "kept", 0, "kept", "kept"}, // names compare exactly
        {"MYFIELD", "", "own", 0, "own", "own"},
    };
    auto page = std::make_unique<TWPVirtPage>(body);
    page->SetRTFPageNr(1);
    page->FRTFPageNrInSection = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWPTextObj* obj = Put(wpobjTextObject, QString::fromUtf8(c.name),
                              QString::fromUtf8(c.source), QString::fromUtf8(c.params));
        obj->SetCParam(c.cparam);
        EXPECT_EQ(Layout(obj, 1, page.get()), c.layout);
        EXPECT_EQ(Paint(obj, 1, page.get()), c.paint);
    }
    TWPTextObj* parnum = Put(wpobjTextObject, QStringLiteral("PARNUM"));
    // Compared with the paragraph's own number, since the objects put in before decide how many
    // paragraphs come first.
    EXPECT_EQ(Layout(parnum), QString::number(parnum->ParentPar()->ParNr()));
}

TEST_F(ObjectMeasure, PageNumberSources) {
    // The environment is global, so a fresh one is put in for this test and the previous one goes
    // back at the end.
    std::unique_ptr<TVerboraBasicEnviroment> saved =
        SetGlobalVerboraEnvironment(std::make_unique<TVerboraBasicEnviroment>());
    GlobalVerboraEnvironment()->_globale_PrintingPageNr = 41;
    GlobalVerboraEnvironment()->CombinedPrintPageCount = 50;
    struct Case {
        const char* what;
        int32_t defined, offset, count;
        bool printNumbers, currentNumber, calcEvent;
        const char* name;
        QString layout, paint;
    };
    // With the offset override, painting gives page 2 plus 10, so 12, while layout takes the
    // override count of 30. The event adds 100 to the number it is given: the page gives 102, the
    // count 112 laid out (12 + 100) and 103 painted (3 + 100).
    const Case cases[] = {
        {"the page's own number", 7, 0, 0, false, false, false, "PAGE", "#7", "#7"},
        {"an offset override", 0, 10, 30, false, false, false, "PAGE", "#30", "#12"},
        {"printing numbers", 0, 0, 0, true, false, false, "PAGE", "#41", "#41"},
        {"printing counts", 0, 0, 0, true, false, false, "NUMPAGES", "#50", "#50"},
        {"the override count", 0, 0, 30, false, false, false, "NUMPAGES", "#30", "#30"},
        {"the current number laid out", 0, 0, 0, false, true, false, "PAGE", "#2", "#2"},
        {"the page-number event", 0, 0, 0, false, true, true, "PAGE", "#102", "#102"},
        {"the event for counts", 0, 0, 0, false, false, true, "NUMPAGES", "#112", "#103"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = std::make_unique<TWPVirtPage>(body);
        page->SetRTFPageNr(1);
        page->FPagenrAsDefined = c.defined;
        engine.OvOffset = c.offset;
        engine.OvCount = c.count;
        // Set on every pass, empty modes included, so the printing cases do not carry over into
        // the ones after them.
        engine.PaintModes =
            c.printNumbers ? TWPPaintModes{wppUsePrintPageNumberFromEnviroment} : TWPPaintModes{};
        // With this flag layout uses the current page, 2, instead of the room for the widest
        // count, 12.
        engine._MeasureCurrentPageNumber = c.currentNumber;
        int32_t seenPage = -1;
        // The handler of the previous case captured variables of a finished pass, so it is removed
        // before anything is measured.
        engine.FOnCalcPageNr = nullptr;
        if (c.calcEvent)
            engine.FOnCalcPageNr = [&](void*, TWPTextObj*, int32_t RTFPageNr, int32_t,
                                       int32_t& printed) {
                seenPage = RTFPageNr;
                printed += 100;
            };
        TWPTextObj* obj = Put(wpobjTextObject, QString::fromUtf8(c.name));
        EXPECT_EQ(Layout(obj, 1, page.get()), c.layout);
        EXPECT_EQ(Paint(obj, 1, page.get()), c.paint);
        if (c.calcEvent) {
            // The event is told the page number counted from 0, although the number it may change
            // is the one shown.
            EXPECT_EQ(seenPage, 1);
        }
    }
    SetGlobalVerboraEnvironment(std::move(saved));
}

TEST_F(ObjectMeasure, PageFieldsAtTheEdgesKeepTheirRoomOnlyInHeaders) {
    TWPRTFDataBlock* header = doc.Get(wpIsHeader, wpraOnAllPages, QString());
    ASSERT_NE(header, nullptr);
    struct Case {
        const char* name;
        bool inHeader;
        int32_t pageNumber;
        QString shown;
    };
    // Of the pages 0 to 2 the last has no next page and the first no prior one; page 1 has both.
    // At an edge the header shows blanks instead of a number and the body an empty text, in layout
    // and painting alike.
    const Case cases[] = {
        {"NEXTPAGE", true, 2, "  "},    // last page "3": twice its one digit
        {"NEXTPAGE", false, 2, ""},     // the body shows nothing
        {"PRIORPAGE", true, 0, "    "}, // the last page count 12: twice two digits
        {"PRIORPAGE", false, 0, ""},    {"NEXTPAGE", true, 1, "#3"}, {"PRIORPAGE", true, 1, "#1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.inHeader ? " in a header" : " in the body"));
        TWPTextObj* obj =
            Put(wpobjTextObject, QString::fromUtf8(c.name), {}, {}, c.inHeader ? header : body);
        EXPECT_EQ(Layout(obj, c.pageNumber), c.shown);
        EXPECT_EQ(Paint(obj, c.pageNumber), c.shown);
    }
}

TEST_F(ObjectMeasure, PageCountsWithoutPagesOrText) {
    TWPTextObj* sectionPages = Put(wpobjTextObject, QStringLiteral("SECTIONPAGES"));
    // No page belongs to section 9, so the count becomes two blanks rather than a number.
    EXPECT_EQ(Measure(sectionPages, 0, nullptr, nullptr, 9).text, QStringLiteral("  "));
    TWPTextObj* numPages =
        Put(wpobjTextObject, QStringLiteral("NUMPAGES"), {}, QStringLiteral("4"));
    // No pages laid out yet: the stored text stays.
    auto pages = body->TakeVirtPages();
    EXPECT_EQ(Layout(numPages), QStringLiteral("4"));
    // The pages go back before the next checks, which are about printing and a missing text, not
    // about missing pages.
    body->SetVirtPages(std::move(pages));
    // Printing with an empty count: a single space.
    std::unique_ptr<TVerboraBasicEnviroment> saved =
        SetGlobalVerboraEnvironment(std::make_unique<TVerboraBasicEnviroment>());
    engine.PaintModes = {wppUsePrintPageNumberFromEnviroment};
    EXPECT_EQ(Paint(numPages), QStringLiteral(" "));
    engine.PaintModes = {};
    SetGlobalVerboraEnvironment(std::move(saved));
    // Without a displayed text.
    engine.SetDisplayedText(nullptr);
    // With no text to count the pages of, the field shows 99 instead of its stored parameters.
    EXPECT_EQ(Layout(numPages), QStringLiteral("#99"));
}

TEST_F(ObjectMeasure, PaintCalcAsksTheEventThenTheGlobalHook) {
    TWPRTFDataBlock* header = doc.Get(wpIsHeader, wpraOnAllPages, QString());
    struct Case {
        const char* what;
        bool onBody, eventAnswers, hookAnswers;
        const char* shown;
        int eventCalls, hookCalls;
    };
    // The event comes first and the hook is called only if the event leaves useIt unset. If
    // neither answers, the stored parameters are shown. On a header's page neither is asked, even
    // though both would answer.
    const Case cases[] = {
        {"the event answers", true, true, true, "event", 1, 0},
        {"the hook answers", true, false, true, "hook", 1, 1},
        {"nobody answers", true, false, false, "stored", 1, 1},
        {"not on a body page", false, true, true, "stored", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int eventCalls = 0, hookCalls = 0;
        engine.FOnTextObjectPaintCalc = [&](void*, TWPTextObj*, TParagraph*, TWPVirtPage*, int32_t,
                                            TWPRTFDataBlock*, QString& text,
                                            kesto::platform::Canvas*, bool& useIt) {
            ++eventCalls;
            if (c.eventAnswers) {
                text = QStringLiteral("event");
                useIt = true;
            }
        };
        WPTextObjectPaintCalcProc() = [&](TWPRTFEngineBasis*, TWPTextObj*, TParagraph*,
                                          TWPVirtPage*, int32_t, TWPRTFDataBlock*, QString& text,
                                          kesto::platform::Canvas*) {
            ++hookCalls;
            if (c.hookAnswers) text = QStringLiteral("hook");
            // The return value plays the part that useIt plays for the event: false means the text
            // is not to be used.
            return c.hookAnswers;
        };
        TWPTextObj* obj =
            Put(wpobjTextObject, QStringLiteral("PAINT_CALC"), {}, QStringLiteral("stored"));
        TWPVirtPage page(c.onBody ? body : header);
        EXPECT_EQ(Paint(obj, 0, &page), QString::fromLatin1(c.shown));
        EXPECT_EQ(eventCalls, c.eventCalls);
        EXPECT_EQ(hookCalls, c.hookCalls);
    }
    // The hook is global and its closure refers to the counters of a finished pass, so it must not
    // outlive this test.
    WPTextObjectPaintCalcProc() = nullptr;
}

TEST_F(ObjectMeasure, DatesAndTimes) {
    // Friday 15 March 2024, 12:05.
    kesto::platform::ManualDateTimeClock clock(45366.5 + 5.0 / 1440);
    struct Case {
        const char* name;
        const char* source;
        const char* shown;
    };
    // The date switch may have one, two or three backslashes in the field's source; the literals
    // here double each of them. If two spellings occur, the one with a single backslash wins, so
    // the year is shown and not the day.
    const Case cases[] = {
        {"DATE", "DATE \\@ \"dddd, d. mmmm yyyy\"", "Freitag, 15. März 2024"},
        {"DATE", "DATE \\\\@ \"d.m.yy\"", "15.3.24"},
        {"DATE", "DATE \\\\\\@ \"yyyy\"", "2024"},
        {"DATE", "DATE \\@ \"yyyy\" \\\\@ \"dd\"", "2024"}, // the first spelling first
        {"TIME", "TIME \\@ \"hh:mm\"", "12:05"},            // minutes after the hour
        {"DATE", "DATE", "15.03.2024"},                     // the short forms
        {"TIME", "TIME", "12:05"},
        {"DATE", "DATE \\@ \"''\"", "15.03.2024"}, // a pattern that shows nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TWPTextObj* obj =
            Put(wpobjTextObject, QString::fromUtf8(c.name), QString::fromUtf8(c.source));
        EXPECT_EQ(Layout(obj), QString::fromUtf8(c.shown));
        // Layout writes the shown text back into the parameters, where a locked date finds it
        // later.
        EXPECT_EQ(obj->Params(), QString::fromUtf8(c.shown));
        EXPECT_EQ(Paint(obj), QString::fromUtf8(c.shown));
    }
}

TEST_F(ObjectMeasure, LockedDatesKeepTheLastUnlockedText) {
    kesto::platform::ManualDateTimeClock clock(45366.5);
    TWPTextObj* obj = Put(wpobjTextObject, QStringLiteral("DATE"));
    EXPECT_EQ(Layout(obj), QStringLiteral("15.03.2024"));
    doc.SetRTFViewOptions({wpLockDATEandTIME});
    // 34 days on from 15 March is 18 April. Under the lock neither layout nor painting may show
    // it.
    clock.Set(45400.5);
    EXPECT_EQ(Layout(obj), QStringLiteral("15.03.2024"));
    EXPECT_EQ(Paint(obj), QStringLiteral("15.03.2024"));
    doc.SetRTFViewOptions({});
    // Painting alone picks up the new date once the lock is gone; no layout is needed in between.
    EXPECT_EQ(Paint(obj), QStringLiteral("18.04.2024"));
}

// A field locked on its own (as a file marks it) keeps the text it was
// read with; an unlocked one beside it shows the day.
TEST_F(ObjectMeasure, ALockedFieldKeepsItsResult) {
    kesto::platform::ManualDateTimeClock clock(45400.5);
    struct Case {
        const char* name;
        bool locked;
        const char* shown;
    };
    // The locked TIME field holds a date on purpose: showing it proves that the stored text is
    // used and nothing is worked out from the clock. Unlocked, half a day gives 12:00.
    const Case cases[] = {
        {"DATE", true, "15.03.2024"},
        {"TIME", true, "15.03.2024"},
        {"DATE", false, "18.04.2024"},
        {"TIME", false, "12:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.locked ? " locked" : " unlocked"));
        TWPTextObj* obj = Put(wpobjTextObject, QString::fromUtf8(c.name));
        obj->SetParams(QStringLiteral("15.03.2024"));
        if (c.locked) {
            // The lock is added to the modes the object already has, so setting it does not drop
            // the others.
            TWPTextObjModes m = obj->Mode();
            m.insert(wpobjLockEmbeddedText);
            obj->SetMode(m);
        }
        EXPECT_EQ(Layout(obj), QString::fromUtf8(c.shown));
        EXPECT_EQ(obj->Params(), QString::fromUtf8(c.shown));
        EXPECT_EQ(Paint(obj), QString::fromUtf8(c.shown));
    }
}

// A footnote with a mark of its own shows that mark; one without (none,
// or the "#" of a new note and of a file's automatic number) shows its
// number among the numbered notes of its text, counted in reading order.
TEST_F(ObjectMeasure, FootnotesShowTheirNumbers) {
    struct Case {
        const char* mark;
        const char* shown;
    };
    // Only "#" and the empty mark count: the notes marked "*" and "a" show their marks and use up
    // no number, so the fourth note is 3 and the last one 4.
    const Case cases[] = {{"#", "1"}, {"", "2"}, {"*", "*"}, {"#", "3"}, {"a", "a"}, {"", "4"}};
    std::vector<TWPTextObj*> notes;
    for (const Case& c : cases)
        notes.push_back(
            Put(wpobjFootnote, QString(), QStringLiteral("Text"), QString::fromUtf8(c.mark)));
    // Measured only after all the notes are in the text, so that a number is seen to depend on the
    // place in the text and not on how many notes exist at that moment.
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Layout(notes[i]), QString::fromUtf8(cases[i].shown));
        EXPECT_EQ(Paint(notes[i]), QString::fromUtf8(cases[i].shown));
    }
}

TEST_F(ObjectMeasure, CheckBoxesShowWingdingsGlyphs) {
    struct Case {
        const char* value;
        QString shown;
    };
    // Glyph 253 stands for the yes values, 112 for the no values and the empty one, 164 for on and
    // 161 for off. Capitals make no difference in the spellings tried here. Other values such as
    // "ja" or "2" are shown as they are, yet still in the Wingdings font.
    const Case cases[] = {
        {"true", Ch(253)}, {"T", Ch(253)},     {"Yes", Ch(253)}, {"YES", Ch(253)}, {"1", Ch(253)},
        {"", Ch(112)},     {"false", Ch(112)}, {"f", Ch(112)},   {"No", Ch(112)},  {"0", Ch(112)},
        {"on", Ch(164)},   {"OFF", Ch(161)},   {"ja", "ja"},     {"2", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TWPTextObj* obj =
            Put(wpobjTextObject, QStringLiteral("FORMCHECKBOX"), {}, QString::fromUtf8(c.value));
        // Cleared so that the last selection belongs to this box; the assertion below keeps back()
        // from being called on an empty list.
        device.clearSelections();
        Result r = Measure(obj);
        EXPECT_EQ(r.text, c.shown);
        ASSERT_FALSE(device.selections().empty());
        EXPECT_EQ(device.selections().back().name, QStringLiteral("Wingdings"));
        EXPECT_EQ(device.selections().back().charset, kesto::platform::SYMBOL_CHARSET);
        kesto::platform::RecordingCanvas canvas(QSize(100, 100), 600, 600);
        EXPECT_EQ(Measure(obj, 1, nullptr, &canvas).text, c.shown);
        EXPECT_EQ(canvas.font().name, QStringLiteral("Wingdings"));
        // The check box's value is its own: not overwritten by the glyph.
        EXPECT_EQ(obj->Params(), QString::fromUtf8(c.value));
    }
}

TEST_F(ObjectMeasure, FontAndSizeSwitches) {
    struct Case {
        const char* source;
        const char* font;
        int charset;
        int height; // of the last selection, 0: not checked
    };
    // The font switch takes a name with or without quotes. Wingdings is selected with the symbol
    // character set, the other fonts with the default one, and "MS Sans Serif" is replaced by
    // Arial. The size is in points: 7.5 times 600 / 72 is 62.5.
    const Case cases[] = {
        {"SYMBOL 65 \\f \"Wingdings\"", "Wingdings", kesto::platform::SYMBOL_CHARSET, 0},
        {"SYMBOL 65 \\f \"Segoe UI Emoji\"", "Segoe UI Emoji", kesto::platform::DEFAULT_CHARSET, 0},
        {"SYMBOL 65 \\f \"MS Sans Serif\"", "Arial", kesto::platform::DEFAULT_CHARSET, 0},
        // 12 pt at 600 dpi: 100 pixels.
        {"SYMBOL 65 \\f \"Arial\" \\s 12", "Arial", kesto::platform::DEFAULT_CHARSET, -100},
        {"SYMBOL 65 \\f Arial \\s 7.5", "Arial", kesto::platform::DEFAULT_CHARSET,
         -62}, // 62.5: ties to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        TWPTextObj* obj =
            Put(wpobjTextObject, QStringLiteral("SYMBOL"), QString::fromUtf8(c.source));
        device.clearSelections();
        EXPECT_EQ(Layout(obj), QStringLiteral("A"));
        ASSERT_FALSE(device.selections().empty());
        const auto& sel = device.selections().back();
        EXPECT_EQ(sel.name, QString::fromUtf8(c.font));
        EXPECT_EQ(sel.charset, c.charset);
        if (c.height != 0) {
            EXPECT_EQ(sel.height, c.height);
        }
    }
}

TEST_F(ObjectMeasure, MinimumWidthAndStoredSizes) {
    TWPTextObj* obj = Put(wpobjTextObject, QStringLiteral("CALC"), {}, QStringLiteral("12"));
    obj->SetIParam(1440); // one inch
    // Marks the paragraph as needing a new layout, so that the check further down can see the
    // measuring take the mark away.
    obj->ParentPar()->prop.insert(paprMustInit);
    Result laidOut = Measure(obj);
    // The text "12" is only 20 pixels wide, so the minimum of 1440 twips, 600 pixels, decides.
    EXPECT_EQ(laidOut.w, 600);
    EXPECT_EQ(laidOut.h, 20); // "Ag" on the reference device
    EXPECT_EQ(obj->GetWidth(), 1440);
    // 20 pixels times 1440 / 600 are 48 twips.
    EXPECT_EQ(obj->GetHeight(), 48);
    EXPECT_FALSE(obj->ParentPar()->prop.contains(paprMustInit));

    // Without a minimum: the text's width, stored in twips.
    TWPTextObj* plain = Put(wpobjTextObject, QStringLiteral("CALC"), {}, QStringLiteral("123"));
    Result r = Measure(plain);
    EXPECT_EQ(r.w, 30);
    // Three characters of 10 pixels are 30 pixels, which are 72 twips.
    EXPECT_EQ(plain->GetWidth(), 72);

    // Painting leaves the stored size alone.
    plain->SetWidth(5);
    kesto::platform::RecordingCanvas canvas(QSize(100, 100), 600, 600);
    Measure(plain, 1, nullptr, &canvas);
    EXPECT_EQ(plain->GetWidth(), 5);
}

TEST_F(ObjectMeasure, OtherKinds) {
    TCharacterAttr* insertpoints = doc.SpecialTextAttr(wpInsertpoints);
    // The placeholders stand for name, source, style name and parameters. The name comes twice on
    // purpose: only its first placeholder is replaced, so the second "%N" is still there in the
    // expected text.
    insertpoints->SetCodeOpeningText(QStringLiteral("<%N|%S|%Y|%P %N>"));
    doc.SpecialTextAttr(wpHyperlink)->SetCodeSingularText(QStringLiteral("{%N}"));
    doc.SpecialTextAttr(wpBookmarkedText)->SetCodeSingularText(QStringLiteral("[%N]"));
    doc.SpecialTextAttr(wpProtectedText)->SetCodeSingularText(QStringLiteral("(%N)"));
    doc.SpecialTextAttr(wpSPANStyle)->SetCodeSingularText(QStringLiteral("/%N/"));
    // The bookmark index as the formatter fills it: "Ziel" on page 5,
    // pages counted from 1.
    body->BookmarkList().AddObject(QStringLiteral("Ziel"), reinterpret_cast<void*>(intptr_t(5)));

    struct Case {
        const char* what;
        TWPTextObjType type;
        const char* name;
        TWPTextObjModes mode;
        std::function<void()> options;
        QString shown;
    };
    // Tags other than merge fields show nothing until their option is on. A code object has three
    // forms, opening, closing and single, which differ in brackets and blanks. A reference shows
    // the page of its bookmark, or its stored source, "src", when there is no such bookmark.
    const Case cases[] = {
        {"footnote", wpobjFootnote, "", {}, nullptr, "5"},
        {"merge field",
         wpobjMergeField,
         "Vorname",
         {wpobjIsOpening},
         nullptr,
         "<Vorname|src|sty|par %N>"},
        {"hyperlink hidden", wpobjHyperlink, "link", {}, nullptr, ""},
        {"hyperlink shown",
         wpobjHyperlink,
         "link",
         {},
         [&] { doc.SetFormatOptions({wpShowHyperlinkCodes}); },
         "{link}"},
        {"bookmark hidden", wpobjBookmark, "mark", {}, nullptr, ""},
        {"bookmark shown",
         wpobjBookmark,
         "mark",
         {},
         [&] { doc.SetFormatOptions({wpShowBookmarkCodes}); },
         "[mark]"},
        {"protection shown",
         wpobjTextProtection,
         "p",
         {},
         [&] { doc.SetFormatOptionsEx2({wpfShowProtectionObjects}); },
         "(p)"},
        {"span shown",
         wpobjSPANStyle,
         "s",
         {},
         [&] { doc.SetFormatOptions({wpShowSPANCodes}); },
         "/s/"},
        {"code not shown", wpobjCode, "b", {wpobjIsOpening}, nullptr, ""},
        {"code opening",
         wpobjCode,
         "b",
         {wpobjIsOpening},
         [&] { doc.SetFormatOptionsEx2({wpfCodeObjectAsXMLTags}); },
         "  [b["},
        {"code closing",
         wpobjCode,
         "b",
         {wpobjIsClosing},
         [&] { doc.SetFormatOptionsEx2({wpfCodeObjectAsXMLTags}); },
         "]b] "},
        {"code single",
         wpobjCode,
         "b",
         {},
         [&] { doc.SetFormatOptionsEx2({wpfCodeObjectAsXMLTags}); },
         " [b] "},
        {"reference", wpobjReference, "Ziel", {}, nullptr, "5"},
        {"reference to nothing", wpobjReference, "Fehlt", {}, nullptr, "src"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both option sets are emptied first, so a case without options of its own really runs
        // with the codes hidden.
        doc.SetFormatOptions({});
        doc.SetFormatOptionsEx2({});
        if (c.options) c.options();
        TWPTextObj* obj =
            Put(c.type, QString::fromUtf8(c.name), QStringLiteral("src"), QStringLiteral("par"));
        // A footnote takes its mark from the parameters; of "5x" only the 5 is shown.
        if (c.type == wpobjFootnote) obj->SetParams(QStringLiteral("5x"));
        obj->SetStyleName(QStringLiteral("sty"));
        obj->SetMode(c.mode);
        EXPECT_EQ(Layout(obj), c.shown);
        EXPECT_EQ(Paint(obj), c.shown);
        if (c.type == wpobjReference && c.shown == QStringLiteral("5")) {
            // A reference that was found stores its page as the new source, in place of "src".
            EXPECT_EQ(obj->Source(), QStringLiteral("5"));
        }
    }
}

TEST_F(ObjectMeasure, MergeFieldsThatShowNothing) {
    struct Case {
        const char* what;
        const char* name;
        bool hidden;
    };
    // The marker shows nothing because of its name, with no kind of code hidden; the other field
    // has an ordinary name and vanishes only because insertion points are hidden.
    const Case cases[] = {
        {"the table-of-contents marker", "__TOC__", false},
        {"hidden merge fields", "Name", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.FCurrentHiddenAtttrFlags = c.hidden ? TWPSpecialCharacterAttrKinds{wpInsertpoints}
                                                   : TWPSpecialCharacterAttrKinds{};
        TWPTextObj* obj = Put(wpobjMergeField, QString::fromUtf8(c.name));
        obj->SetMode({wpobjIsOpening});
        Result r = Measure(obj);
        EXPECT_EQ(r.text, QString());
        EXPECT_EQ(r.w, 0);
        // Measure starts with a height of 77, so 0 shows that the height was cleared and not just
        // left alone.
        EXPECT_EQ(r.h, 0);
    }
}

TEST_F(ObjectMeasure, LinesImagesAndRotation) {
    TWPTextObj* line = Put(wpobjHorizontalLine);
    Result r = Measure(line);
    EXPECT_EQ(r.w, 36);
    EXPECT_EQ(r.h, 15); // 36 twips at 600 dpi
    line->SetHeight(144);
    // A height of its own replaces the 36 twips: 144 twips are 60 pixels.
    EXPECT_EQ(Measure(line).h, 60);

    // The line's brush: the object's own colour, else none.
    line->SetIParam(0x0000FF);
    kesto::platform::RecordingCanvas canvas(QSize(100, 100), 600, 600);
    Measure(line, 1, nullptr, &canvas);
    EXPECT_EQ(canvas.brush().style, kesto::platform::BrushStyle::Solid);
    EXPECT_EQ(canvas.brush().color, QColor(255, 0, 0));
    // Zero means no colour of its own, not black, so the brush is cleared.
    line->SetIParam(0);
    Measure(line, 1, nullptr, &canvas);
    EXPECT_EQ(canvas.brush().style, kesto::platform::BrushStyle::Clear);

    TWPTextObj* image = Put(wpobjImage);
    image->SetWidth(1440);
    image->SetHeight(720);
    r = Measure(image);
    EXPECT_EQ(r.w, 600);
    EXPECT_EQ(r.h, 300);
    EXPECT_EQ(r.paint, image);
    image->SetRenderMode({wpTextRotate90});
    r = Measure(image);
    // A quarter turn swaps width and height: the 600 x 300 pixels become 300 x 600.
    EXPECT_EQ(r.w, 300);
    EXPECT_EQ(r.h, 600);

    TWPTextObj* text = Put(wpobjTextObject, QStringLiteral("CALC"), {}, QStringLiteral("1234"));
    text->SetRenderMode({wpTextRotate270});
    r = Measure(text);
    // Text turns the same way: four characters are 40 x 20 pixels upright and 20 x 40 turned.
    EXPECT_EQ(r.w, 20);
    EXPECT_EQ(r.h, 40);
}

TEST_F(ObjectMeasure, EditFieldEndMarkTakesTheRequestedWidth) {
    struct Case {
        const char* what;
        bool internal, publicEvent, internalLocks, checkbox;
        int32_t requestTw;
        int32_t width; // pixels, -1: no fixed width
        int publicCalls;
    };
    // The requested width is in twips: 2880 give 1200 pixels and 720 give 300, while a negative
    // request counts as 0. When the internal event locks the width, the public event is not called
    // at all.
    const Case cases[] = {
        {"the public event", false, true, false, false, 2880, 1200, 1},
        {"the internal event", true, true, false, false, 1440, 600, 1},
        {"the internal event locks", true, true, true, false, 720, 300, 0},
        {"a negative request", false, true, false, false, -50, 0, 1},
        {"a check box inside", false, true, false, true, 2880, 1200, 1},
        {"no event", false, false, false, false, 2880, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TParagraph* p = body->AppendNewPar(true);
        p->SetText(QStringLiteral("xy"), TWPCharAttr{});
        // The tags go in back to front, each at position 1, pushing the earlier ones along. The
        // text ends up as x, opening tag, check box if there is one, end tag, y.
        TWPTextObj* close = p->InsertNewObject(1, wpobjMergeField, false, true, 0);
        if (c.checkbox) {
            TWPTextObj* box = p->InsertNewObject(1, wpobjTextObject, false, false, 0);
            box->SetName(QStringLiteral("FORMCHECKBOX"));
        }
        TWPTextObj* open = p->InsertNewObject(1, wpobjMergeField, false, false, 0);
        open->SetName(QStringLiteral("Feld"));
        open->SetMode({wpobjIsOpening, wpobjUsedPairwise, wpobjWithinEditable});
        close->SetName(QStringLiteral("Feld"));
        close->SetMode({wpobjIsClosing, wpobjUsedPairwise});
        // The same name and the pairwise modes join the two tags; the width cases below depend on
        // that link.
        ASSERT_EQ(open->EndTag(), close);
        int publicCalls = 0;
        int32_t option = -1;
        // The engine serves all the cases, so both events are removed before the ones this case
        // needs are set.
        engine._InternalOnEditFieldGetSize = nullptr;
        engine.FOnEditFieldGetSize = nullptr;
        if (c.internal)
            engine._InternalOnEditFieldGetSize =
                [&](void*, const QString&, int32_t& endmark, int32_t&, int32_t, int32_t,
                    TParagraph*, int32_t, TWPTextObj*, bool& lock, int32_t charW, int32_t) {
                    EXPECT_EQ(charW, 24); // "Aa": 20 pixels, 48 twips, halved
                    endmark = c.requestTw;
                    lock = c.internalLocks;
                };
        if (c.publicEvent)
            engine.FOnEditFieldGetSize = [&](void*, const QString& name, int32_t& endmark,
                                             int32_t& opt, int32_t, int32_t, TParagraph*, int32_t,
                                             TWPTextObj* field) {
                ++publicCalls;
                EXPECT_EQ(name, QStringLiteral("Feld"));
                EXPECT_EQ(field, open);
                option = opt;
                // With both events set the public one leaves the width alone, so the result shows
                // that the internal event's width survives the second call.
                if (!c.internal) endmark = c.requestTw;
            };
        // The opening tag passes its editable state on to its end first.
        int32_t w = 0, h = 0;
        TWPTextObj* paint = nullptr;
        bool lock = false;
        const int32_t openPos = 1;
        engine.MeasureObject({wpMeasureInInit}, p, openPos, 0, 0, 0, 0, 0, nullptr, w, h, paint,
                             nullptr, 0, lock);
        ASSERT_TRUE(close->Mode().contains(wpobjWithinEditable));
        // The check box sits between the tags and moves the end tag from position 2 to 3.
        const int32_t closePos = c.checkbox ? 3 : 2;
        ASSERT_EQ(p->GetObjectRef(closePos), close);
        engine.MeasureObject({wpMeasureInInit}, p, closePos, 0, 0, 0, 0, 0, nullptr, w, h, paint,
                             nullptr, 0, lock);
        EXPECT_EQ(publicCalls, c.publicCalls);
        if (c.width >= 0) {
            EXPECT_EQ(w, c.width);
            EXPECT_TRUE(lock);
            EXPECT_TRUE(close->Mode().contains(wpobjUseFixedWidthAndPaintObj));
            // The width is kept in twips as requested, apart from negative ones, which are stored
            // as 0.
            EXPECT_EQ(close->GetWidth(), std::max(0, c.requestTw));
            EXPECT_EQ(h, 20);
        } else {
            EXPECT_FALSE(close->Mode().contains(wpobjUseFixedWidthAndPaintObj));
        }
        if (c.publicCalls > 0) {
            // Only the check-box bit is compared, since the option value may hold other bits too;
            // without a call to the public event there is no value to look at.
            EXPECT_EQ(option & WPEditFieldHoldsCheckbox, c.checkbox ? WPEditFieldHoldsCheckbox : 0);
        }
    }
}

TEST_F(ObjectMeasure, EventsAndClasses) {
    TWPTextObj* obj = Put(wpobjTextObject, QStringLiteral("CALC"), {}, QStringLiteral("abc"));
    // The measuring event ends the measurement when it handles it.
    engine.FOnMeasureObjectEvent =
        [](void*, TParagraph*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, TWPVirtPage*,
           int32_t& w, int32_t&, TWPTextObj*&, kesto::platform::Canvas*, int32_t, bool&,
           kesto::platform::MeasureDevice*, QString& text, bool& handled) {
            text = QStringLiteral("event");
            w = 99;
            handled = true;
        };
    Result r = Measure(obj);
    EXPECT_EQ(r.text, QStringLiteral("event"));
    EXPECT_EQ(r.w, 99);
    // An event that handles the object ends the measuring there, so its text is not written into
    // the stored parameters.
    EXPECT_EQ(obj->Params(), QStringLiteral("abc"));
    engine.FOnMeasureObjectEvent = nullptr;

    // The class's text and room.
    engine.HasClass = true;
    engine.ClassText = [](TWPTextObj*, QString& text) {
        text = QStringLiteral("klasse");
        return true;
    };
    engine.ClassSize = [](int32_t& distance, int32_t&, int32_t& extraW, int32_t&, int32_t& extraH) {
        distance = 5;
        extraW = 7;
        extraH = 3;
    };
    r = Measure(obj);
    EXPECT_EQ(r.text, QStringLiteral("klasse"));
    // "klasse" has six characters of 10 pixels, to which distance and extra width are added; the
    // height of 20 grows by the extra height.
    EXPECT_EQ(r.w, 60 + 5 + 7);
    EXPECT_EQ(r.h, 20 + 3);

    // The text event may fix the width.
    engine.HasClass = false;
    engine.FOnTextObjGetText = [](kesto::platform::MeasureDevice*, TWPTextObj*, QString& text,
                                  int32_t& w, int32_t& h, TWPTextObj*&, int32_t, int32_t) {
        text = QStringLiteral("x");
        w = 123;
        // A negative height asks for none, so the measured 20 stays, whereas the positive width is
        // taken over and locked.
        h = -1;
    };
    r = Measure(obj);
    EXPECT_EQ(r.text, QStringLiteral("x"));
    EXPECT_EQ(r.w, 123);
    EXPECT_EQ(r.h, 20);
    EXPECT_TRUE(r.lock);
}

TEST_F(ObjectMeasure, TheLockAndThePageAreReleasedOnEveryPath) {
    struct Case {
        const char* what;
        bool measureEventThrows, textEventThrows;
    };
    // Exceptions come from two different depths: from the event asked before anything is measured,
    // and from the one asked for the text.
    const Case cases[] = {
        {"a plain measurement", false, false},
        {"the measuring event throws", true, false},
        {"the text event throws", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPTextObj* obj = Put(wpobjTextObject, QStringLiteral("DATE"));
        TWPVirtPage page(body);
        engine.FOnMeasureObjectEvent = nullptr;
        engine.FOnTextObjGetText = nullptr;
        TWPVirtPage* seen = nullptr;
        if (c.measureEventThrows)
            engine.FOnMeasureObjectEvent = [&](auto&&...) {
                seen = engine._MeasureObjectCurrPage;
                throw std::runtime_error("measure");
            };
        if (c.textEventThrows)
            engine.FOnTextObjGetText = [&](auto&&...) {
                seen = engine._MeasureObjectCurrPage;
                throw std::runtime_error("text");
            };
        const int locks = engine.Locks;
        if (c.measureEventThrows || c.textEventThrows) {
            EXPECT_THROW(Measure(obj, 0, &page), std::runtime_error);
            // The page seen inside the event proves that it had been set when the exception was
            // thrown, so finding null below means it was really taken back.
            EXPECT_EQ(seen, &page);
        } else {
            Measure(obj, 0, &page);
        }
        // Locks counts the locks taken so far and LockDepth those still open: exactly one was
        // taken, and it was given back even when an exception passed through. The page lives on
        // this pass's stack, so a pointer left behind would dangle.
        EXPECT_EQ(engine.Locks, locks + 1);
        EXPECT_EQ(engine.LockDepth, 0);
        EXPECT_EQ(engine._MeasureObjectCurrPage, nullptr);
    }
    // The last handlers refer to variables of a finished pass and must not be called again.
    engine.FOnMeasureObjectEvent = nullptr;
    engine.FOnTextObjGetText = nullptr;
}

TEST_F(ObjectMeasure, HostileFields) {
    kesto::platform::ManualDateTimeClock clock(45366.5);
    // The "dd" becomes the two digits of the day and each x stands for itself, so 10,002
    // characters are shown.
    const QString longSwitch =
        QStringLiteral("DATE \\@ \"dd") + QString(10000, QLatin1Char('x')) + QLatin1Char('"');
    struct Case {
        const char* what;
        QString name, source;
        qsizetype length; // of the shown text; -1: any
    };
    // 1114112 is one more than the highest code point, U+10FFFF, and gives no text. 55296 is the
    // first surrogate, for which only a size that is not negative is asked. 1e400 is too large for
    // a double, while 1e308 still fits and would make a gigantic font.
    const Case cases[] = {
        {"a symbol without source", "SYMBOL", "", 0},
        {"a symbol without number", "SYMBOL", "SYMBOL \\f", 0},
        {"a garbled symbol", "SYMBOL", "SYMBOL \"\\\\\\ \\f \\s -3 \\s 1e400 99999999999", 0},
        {"a symbol beyond Unicode", "SYMBOL", "SYMBOL 1114112", 0},
        {"a surrogate symbol", "SYMBOL", "SYMBOL 55296 \\s 1e308", -1},
        {"a date switch of 10,000 characters", "DATE", longSwitch, 10002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPTextObj* obj = Put(wpobjTextObject, c.name, c.source);
        Result laidOut = Measure(obj);
        if (c.length >= 0) {
            EXPECT_EQ(laidOut.text.size(), c.length);
        }
        // Checked for every case, since a huge or garbled size switch that overflowed would show
        // up as a negative width or height.
        EXPECT_GE(laidOut.w, 0);
        EXPECT_GE(laidOut.h, 0);
        kesto::platform::RecordingCanvas canvas(QSize(100, 100), 600, 600);
        const QString painted = Measure(obj, 1, nullptr, &canvas).text;
        if (c.length >= 0) {
            EXPECT_EQ(painted.size(), c.length);
        }
    }
}
