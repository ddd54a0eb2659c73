/*
 * Checks how the painting engine answers the document's broadcasts, adjusts the size offered for a
 * page, picks the code page for typed text, fills the desktop and paints a very long paragraph. A
 * broadcast first passes the editor's handler, which may change its code, and the engine then acts
 * on the code that is left. The broadcast tests use ProbeEngine, whose Log lists the calls it
 * records. Engines hold on to documents and canvases, so the tests detach an engine before the
 * document goes; one test lets the document go first on purpose.
 */
#include "editor_fixture.h"

#include "engine/document/section_props.h"
#include "engine/document/virt_page.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/colors_text.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace verbora {
namespace {

using testing::EditorDocFixture;
using testing::ProbeEngine;

// ---------------------------------------------------------------------
// Broadcasts

// An engine on a document, the cursor in the body; a second block to be
// displayed.
struct BroadcastSetup {
    // The second block is only appended and not shown. A case that needs it displayed calls
    // SetDisplayedText itself and then clears the log of what that caused.
    BroadcastSetup() {
        f.AddPar(QStringLiteral("text"));
        other = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
        engine.SetRTFDataOrProps(&f.doc, nullptr);
    }
    // Detaches while both sides still exist. The canvas is the last member and so is destroyed
    // first, before the engine that may remember it as its last one.
    ~BroadcastSetup() { engine.RemoveRTFData(); }
    EditorDocFixture f;
    TWPRTFDataBlock* other = nullptr;
    ProbeEngine engine;
    kesto::platform::RecordingCanvas canvas;
};

struct BroadcastCase {
    std::string name;
    int32_t code;
    // Prepares the engine and gives the message's parameter.
    std::function<void*(BroadcastSetup&)> prepare;
    // What the editor's handler does to the code (none: no handler).
    std::function<void(int32_t&)> handler;
    // Compared as a whole and in order, so a call too many fails the case just like a missing one.
    QStringList log;
    // Checked after the message.
    std::function<void(BroadcastSetup&)> check;
};

TEST(RtfEnginePaint, BroadcastMsgReactions) {
    const std::vector<BroadcastCase> cases = {
        {"1029 reformats",
         WPMSG_PageLayoutChanged,
         nullptr,
         nullptr,
         {"ReformatAll(0,0)"},
         nullptr},
        {"1006 reformats", WPMSG_Reformat, nullptr, nullptr, {"ReformatAll(0,0)"}, nullptr},
        {"1006 set to 0 by the handler stops the reformat",
         WPMSG_Reformat,
         nullptr,
         [](int32_t& code) { code = 0; },
         {},
         nullptr},
        {"the handler may turn 1006 into 1024",
         WPMSG_Reformat,
         nullptr,
         [](int32_t& code) { code = WPMSG_ReformatInitAll; },
         {"ReformatAll(1,0)"},
         nullptr},
        {"1024 re-measures everything",
         WPMSG_ReformatInitAll,
         nullptr,
         nullptr,
         {"ReformatAll(1,0)"},
         nullptr},
        {"1002 rebuilds the paint pages",
         WPMSG_InitializePaintPages,
         nullptr,
         nullptr,
         {"InitializePaintPages"},
         nullptr},
        {"1003 places them",
         WPMSG_ReorderPaintPages,
         nullptr,
         nullptr,
         {"ReorderPaintPages"},
         nullptr},
        {"1020 invalidates the double buffer",
         WPMSG_InvalidateDoubleBuffer,
         [](BroadcastSetup& s) -> void* {
             // Set to valid first, since a buffer that was invalid from the start would pass the
             // check without any reaction.
             s.engine._DBufferIsValid = true;
             return nullptr;
         },
         nullptr,
         {},
         [](BroadcastSetup& s) { EXPECT_FALSE(s.engine._DBufferIsValid); }},
        {"1009 shows the body",
         WPMSG_SelectBody,
         [](BroadcastSetup& s) -> void* {
             // With the header displayed, the message has something to change. Clearing the log
             // drops what this preparation wrote, so only the reaction is compared.
             s.engine.SetDisplayedText(s.other);
             s.engine.Log.clear();
             return nullptr;
         },
         nullptr,
         {"ReformatAll(0,0)"},
         [](BroadcastSetup& s) { EXPECT_EQ(s.engine.DisplayedText(), s.f.body); }},
        {"1012 forgets the displayed block when it is the parameter",
         WPMSG_BlockDestroyed,
         [](BroadcastSetup& s) -> void* {
             // Here the parameter is the displayed block, in the next case it is another one. Only
             // a match makes the engine drop its pointer, which would otherwise lead to a
             // destroyed block.
             s.engine.SetDisplayedText(s.other);
             s.engine.Log.clear();
             return s.other;
         },
         nullptr,
         {},
         [](BroadcastSetup& s) { EXPECT_EQ(s.engine.DisplayedText(), nullptr); }},
        {"1012 keeps it for another block",
         WPMSG_BlockDestroyed,
         [](BroadcastSetup& s) -> void* {
             s.engine.SetDisplayedText(s.other);
             s.engine.Log.clear();
             return s.f.body;
         },
         nullptr,
         {},
         [](BroadcastSetup& s) { EXPECT_EQ(s.engine.DisplayedText(), s.other); }},
        {"1000 without a last canvas paints nothing", WPMSG_Repaint, nullptr, nullptr, {}, nullptr},
        {"1000 repaints the desktop on the last canvas",
         WPMSG_Repaint,
         [](BroadcastSetup& s) -> void* {
             // The engine remembers a canvas only when it has a window size, so the size comes
             // before the paint. That first paint leaves its canvas and modes behind, and the
             // repaint adds wpClearDoubleBuffer to the remembered wpDontPaintImages.
             s.engine.SetWindowWidth(300);
             s.engine.SetWindowHeight(200);
             s.engine.PaintDesktop(&s.canvas, 300, 200, TWPPaintDesktopModes{wpDontPaintImages});
             s.engine.Log.clear();
             return nullptr;
         },
         nullptr,
         {QStringLiteral("PaintDesktop(300x200,%1)")
              .arg(TWPPaintDesktopModes{wpDontPaintImages, wpClearDoubleBuffer}.bits(), 0, 16)},
         nullptr},
        {"other codes end with the base", 1001, nullptr, nullptr, {}, nullptr},
    };
    for (const BroadcastCase& c : cases) {
        BroadcastSetup s;
        // Preparation comes before the handler is installed, so a broadcast it might set off is
        // not altered by the handler.
        void* param = c.prepare ? c.prepare(s) : nullptr;
        if (c.handler)
            s.engine._OnBroadcastMsg = [&](TWPRTFEngineEdit* sender, int32_t& code, void*) {
                EXPECT_EQ(sender, &s.engine);
                // The code comes by reference, so the engine acts on what the case writes here: 0
                // ends a reformat, and WPMSG_ReformatInitAll turns it into one that measures
                // everything again.
                c.handler(code);
            };
        s.engine.BroadcastMsg(&s.f.doc, c.code, param);
        EXPECT_EQ(s.engine.Log, c.log) << c.name;
        if (c.check) c.check(s);
    }
}

TEST(RtfEnginePaint, ForeignDocumentGoingAwayClearsPagesPopupsAndDisplayedBlock) {
    // Declared outside the inner block so that it outlives the document. The engine has to let go
    // by itself when the document is destroyed at the end of that block.
    ProbeEngine engine;
    QPointer<QObject> watermark = new QObject;
    {
        EditorDocFixture f;
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        engine.SetDisplayedText(f.body);
        TWPRTFEnginePaintPages page;
        // DontFreeWatermarkRef is not set, so the object belongs to the list and must be deleted
        // when the list is cleared. The QPointer turning null proves it.
        page.WatermarkRef = watermark;
        engine._PaintPages = {page, TWPRTFEnginePaintPages{}};
        engine.FPopupRect.resize(2);
        // The count is kept apart from the size of the vector, so clearing has to reset it as
        // well.
        engine.FPopupRectCount = 2;
    }
    EXPECT_EQ(engine.PaintPageCount(), 0);
    EXPECT_TRUE(watermark.isNull());
    EXPECT_EQ(engine.FPopupRectCount, 0);
    EXPECT_EQ(engine.DisplayedText(), nullptr);
    EXPECT_FALSE(engine.HasData());
}

TEST(RtfEnginePaint, RepaintInvalidatesTheBufferAndTellsEveryEngineOnce) {
    BroadcastSetup s;
    ProbeEngine second;
    second.SetRTFDataOrProps(&s.f.doc, nullptr);
    // A first paint gives each engine a canvas to come back to, as a repaint message without one
    // paints nothing. The empty mode set makes sure that wpClearDoubleBuffer in the expected log
    // comes from the repaint.
    for (ProbeEngine* e : {&s.engine, &second}) {
        e->SetWindowWidth(100);
        e->SetWindowHeight(50);
        e->PaintDesktop(&s.canvas, 100, 50, {});
        e->Log.clear();
    }
    s.engine._DBufferIsValid = true;
    // A call on the first engine reaches the second through the shared document. Each log must
    // hold a single entry, so the calling engine may not paint once directly and again for the
    // broadcast.
    s.engine.Repaint();
    // The broadcast painted the desktop afresh at once, into the buffer.
    EXPECT_TRUE(s.engine._DBufferIsValid);
    const QString repaint = QStringLiteral("PaintDesktop(100x50,%1)")
                                .arg(TWPPaintDesktopModes{wpClearDoubleBuffer}.bits(), 0, 16);
    EXPECT_EQ(s.engine.Log, QStringList({repaint}));
    EXPECT_EQ(second.Log, QStringList({repaint}));
    // The second engine has no setup struct to detach it, so this is done by hand before the
    // document goes.
    second.RemoveRTFData();
}

// ---------------------------------------------------------------------
// Page measuring (broadcast 1018)

struct MeasureCase {
    // The rows below fill these fields by position. A field added or moved in the middle shifts
    // the numbers behind it, often without a compiler error.
    std::string name;
    TWPEditBoxModes boxModes;
    TWPAutoZoom autoZoom = wpAutoZoomOff;
    int32_t zooming = 100;
    long double currentZoom = 1.0L;
    int32_t windowWidth = 0, windowHeight = 0;
    bool onlyOnePage = false;
    // Compared with pagenr: in one-page display the engine adjusts the page with this number and
    // leaves others as offered.
    int32_t onlyPage = 0;
    int32_t pagenr = 0;
    bool autoSizeWidth = false;
    // Expected width, height, left, top, right and bottom margin, changed.
    int32_t w, h, ml, mt, mr, mb;
    bool changed;
};

// Word wrap turns the window width into the page width: 800 pixels * 15 twips = 12000, less 14,
// gives 11986, with margins of 0. At 200 %, 803 pixels are 12045 / 2 = 6022.5, rounded to the even
// 6022, less 14 gives 6008. A window of 20 pixels would give 286, so the lower limit of 566
// applies.
TEST(RtfEnginePaint, PageMeasuring) {
    const TWPEditBoxModes wrap{wpemLimitTextWidth};
    // The second mode matters for a single shown page, whose height then follows the window too.
    // Such a page keeps its margins and has them added: 12000 + 1000 + 1200 = 14200 wide and 9000
    // + 1100 + 1300 = 11400 high.
    const TWPEditBoxModes wrapAndCut{wpemLimitTextWidth, wpemLimitTextHeight};
    // Auto size needs this mode and the engine's _UseAutoSizeWidth together. With the mode alone
    // the window decides, as in plain wrapping.
    const TWPEditBoxModes wrapAutoSize{wpemLimitTextWidth, wpemAutoSizeWidth};
    // The page offered: 12240 x 15840 twips, margins 1000, 1100, 1200, 1300.
    const std::vector<MeasureCase> cases = {
        {"800 pixels wide", wrap, wpAutoZoomOff, 100, 1, 800, 0, false, 0, 0, false, 11986, 15840,
         0, 0, 0, 0, true},
        {"20 pixels: at least 566", wrap, wpAutoZoomOff, 100, 1, 20, 0, false, 0, 0, false, 566,
         15840, 0, 0, 0, 0, true},
        {"zoom 200 %, halves round to even", wrap, wpAutoZoomOff, 200, 1, 803, 0, false, 0, 0,
         false, 6008, 15840, 0, 0, 0, 0, true},
        {"another automatic zoom uses the current zoom", wrap, wpAutoZoomAdjustColumnCount, 100,
         0.5L, 800, 0, false, 0, 0, false, 23986, 15840, 0, 0, 0, 0, true},
        {"not word-wrapped: unchanged",
         {},
         wpAutoZoomOff,
         100,
         1,
         800,
         600,
         false,
         0,
         0,
         false,
         12240,
         15840,
         1000,
         1100,
         1200,
         1300,
         false},
        {"window width unknown: unchanged", wrap, wpAutoZoomOff, 100, 1, 0, 0, false, 0, 0, false,
         12240, 15840, 1000, 1100, 1200, 1300, false},
        {"zoom to width: unchanged", wrap, wpAutoZoomWidth, 100, 1, 800, 0, false, 0, 0, false,
         12240, 15840, 1000, 1100, 1200, 1300, false},
        {"full-page zoom: unchanged", wrap, wpAutoZoomFullPage, 100, 1, 800, 0, false, 0, 0, false,
         12240, 15840, 1000, 1100, 1200, 1300, false},
        {"auto size keeps the document's width", wrapAutoSize, wpAutoZoomOff, 100, 1, 800, 0, false,
         0, 0, true, 9000, 15840, 0, 0, 0, 0, true},
        {"auto size without the engine switch wraps", wrapAutoSize, wpAutoZoomOff, 100, 1, 800, 0,
         false, 0, 0, false, 11986, 15840, 0, 0, 0, 0, true},
        {"one page: the shown page fits the window plus its margins", wrapAndCut, wpAutoZoomOff,
         100, 1, 800, 600, true, 2, 2, false, 12000 + 2200, 9000 + 2400, 1000, 1100, 1200, 1300,
         true},
        {"one page: only width", wrap, wpAutoZoomOff, 100, 1, 800, 600, true, 2, 2, false, 14200,
         15840, 1000, 1100, 1200, 1300, true},
        {"one page: flags even without a box mode",
         {},
         wpAutoZoomOff,
         100,
         1,
         800,
         600,
         true,
         2,
         2,
         false,
         12240,
         15840,
         1000,
         1100,
         1200,
         1300,
         true},
        {"one page: another page is not changed", wrapAndCut, wpAutoZoomOff, 100, 1, 800, 600, true,
         2, 3, false, 12240, 15840, 1000, 1100, 1200, 1300, false},
    };
    for (const MeasureCase& c : cases) {
        EditorDocFixture f;
        // Differs from the 12240 offered below, so the auto size case can show that its width came
        // from the document's header and not from the offered page.
        f.doc.Header()->SetPageWidth(9000);
        TWPRTFEnginePaint engine;
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        engine.FEditBoxModes = c.boxModes;
        engine.SetAutoZoom(c.autoZoom);
        engine.SetZooming(c.zooming);
        // Kept apart from the zoom setting to show which of the two counts. In the case with 0.5
        // the result is 12000 / 0.5 - 14 = 23986, whereas the setting of 100 would give 11986.
        engine.SetCurrentZooming(c.currentZoom);
        engine.SetWindowWidth(c.windowWidth);
        engine.SetWindowHeight(c.windowHeight);
        engine.FDisplayOnlyOnePage = c.onlyOnePage;
        engine.FDisplayOnlyPage = c.onlyPage;
        engine._UseAutoSizeWidth = c.autoSizeWidth;
        // One record goes in and comes back: it starts as the page offered, the engine overwrites
        // what it changes, and the event and the test then read the same record.
        TWPMeasurePageParam p;
        p.pagenr = c.pagenr;
        p.WidthTW = 12240;
        p.HeightTW = 15840;
        p.marginleft = 1000;
        p.margintop = 1100;
        p.marginright = 1200;
        p.marginbottom = 1300;
        // Counts the event, because the checks inside it would go unnoticed if it were not called
        // at all.
        int calls = 0;
        engine.OnMeasureTextPage = [&](void*, TWPMeasurePageParam& seen) {
            ++calls;
            // Called last: it sees the engine's result.
            EXPECT_EQ(seen.WidthTW, c.w) << c.name;
            EXPECT_EQ(seen.changed, c.changed) << c.name;
        };
        engine.BroadcastMsg(&f.doc, WPMSG_MeasurePage, &p);
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(p.WidthTW, c.w) << c.name;
        EXPECT_EQ(p.HeightTW, c.h) << c.name;
        EXPECT_EQ(p.marginleft, c.ml) << c.name;
        EXPECT_EQ(p.margintop, c.mt) << c.name;
        EXPECT_EQ(p.marginright, c.mr) << c.name;
        EXPECT_EQ(p.marginbottom, c.mb) << c.name;
        EXPECT_EQ(p.changed, c.changed) << c.name;
        // Both flags agree here because the event leaves the record alone. They can be set
        // although no size differs, as for the shown page without a box mode.
        EXPECT_EQ(p._InternalChanged, c.changed) << c.name;
        engine.RemoveRTFData();
    }
}

TEST(RtfEnginePaint, TheOnePageRemembersItsEngine) {
    EditorDocFixture f;
    TWPRTFEnginePaint engine;
    engine.SetRTFDataOrProps(&f.doc, nullptr);
    engine.FDisplayOnlyOnePage = true;
    engine.FDisplayOnlyPage = 1;
    TWPVirtPage shown(f.body), other(f.body);
    // Two pages on the same body, told apart by the number sent along: 1 equals FDisplayOnlyPage
    // and its page is given the engine, 0 does not and its page stays without one.
    for (auto [page, nr] : {std::pair{&shown, 1}, std::pair{&other, 0}}) {
        TWPMeasurePageParam p;
        p.pagenr = nr;
        p.RTFpage = page;
        engine.BroadcastMsg(&f.doc, WPMSG_MeasurePage, &p);
    }
    EXPECT_EQ(shown.OnePageRTFEngine(), &engine);
    EXPECT_EQ(other.OnePageRTFEngine(), nullptr);
    engine.RemoveRTFData();
}

TEST(RtfEnginePaint, PageMeasuringThroughTheDocument) {
    // The document's page hook reaches the engine and takes its result.
    EditorDocFixture f;
    TWPRTFEnginePaint engine;
    engine.SetRTFDataOrProps(&f.doc, nullptr);
    engine.FEditBoxModes = TWPEditBoxModes{wpemLimitTextWidth};
    engine.SetWindowWidth(800);
    TWPVirtPage page(f.body);
    // The document hands these on by reference and they come back changed. The width is 800 * 15 -
    // 14 = 11986, just as with the direct message, the height stays as offered and the four
    // margins become 0.
    int32_t w = 12240, h = 15840, ml = 1440, mt = 1440, mr = 1440, mb = 1440, cols = 1, flags = 0;
    f.doc.MeasurePage(&page, 0, w, h, ml, mt, mr, mb, cols, flags);
    EXPECT_EQ(w, 11986);
    EXPECT_EQ(h, 15840);
    EXPECT_EQ(ml + mt + mr + mb, 0);
    engine.RemoveRTFData();
}

// ---------------------------------------------------------------------
// Code page of typed text

class InputLanguage {
public:
    // The source is one setting for the whole process. This guard installs it and its destructor
    // clears it again, so a test that ends early does not leave its language to the next one.
    explicit InputLanguage(std::function<QLocale()> source) {
        WPInputLanguageSource() = std::move(source);
    }
    ~InputLanguage() { WPInputLanguageSource() = nullptr; }
};

struct CodePageCase {
    std::string name;
    // More than the language counts: Serbian gives 1251 in Cyrillic and 1250 in Latin script, and
    // Chinese gives 936 for China but 950 for Taiwan.
    QLocale language;
    bool rtl;
    bool forcedArabic;
    int32_t codePage;
    int32_t charset;
};

TEST(RtfEnginePaint, UpdateCodePage) {
    const std::vector<CodePageCase> cases = {
        {"German", QLocale(QLocale::German, QLocale::Germany), false, false, 1252, 0},
        {"Russian", QLocale(QLocale::Russian), false, false, 1251, 204},
        {"Polish", QLocale(QLocale::Polish), false, false, 1250, 238},
        {"Czech", QLocale(QLocale::Czech), false, false, 1250, 238},
        {"Greek", QLocale(QLocale::Greek), false, false, 1253, 161},
        {"Turkish", QLocale(QLocale::Turkish), false, false, 1254, 162},
        {"Hebrew", QLocale(QLocale::Hebrew), false, false, 1255, 177},
        {"Arabic", QLocale(QLocale::Arabic), false, false, 1256, 178},
        {"Lithuanian", QLocale(QLocale::Lithuanian), false, false, 1257, 186},
        {"Vietnamese", QLocale(QLocale::Vietnamese), false, false, 1258, 163},
        {"Thai", QLocale(QLocale::Thai), false, false, 874, 222},
        {"Japanese", QLocale(QLocale::Japanese), false, false, 932, 128},
        {"Korean", QLocale(QLocale::Korean), false, false, 949, 129},
        {"Chinese (China)", QLocale(QLocale::Chinese, QLocale::China), false, false, 936, 134},
        {"Chinese (Taiwan)", QLocale(QLocale::Chinese, QLocale::Taiwan), false, false, 950, 136},
        {"Serbian in Cyrillic", QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia),
         false, false, 1251, 204},
        {"Serbian in Latin", QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia),
         false, false, 1250, 238},
        {"French", QLocale(QLocale::French), false, false, 1252, 0},
        {"no input language", QLocale::c(), false, false, 1252, 0},
        {"forced Arabic with right-to-left support", QLocale(QLocale::German), true, true, 1256,
         178},
        {"forced Arabic without right-to-left support", QLocale(QLocale::German), false, true, 1252,
         0},
        {"right-to-left support alone", QLocale(QLocale::German), true, false, 1252, 0},
    };
    for (const CodePageCase& c : cases) {
        // Declared before the engine, because the engine's constructor already asks for the
        // language. The lambda refers to the current row, so the guard must end with the loop
        // body.
        InputLanguage lang([&] { return c.language; });
        TWPRTFEnginePaint engine;
        // Arabic is forced only when both switches are on. With one of them alone, the German
        // input language keeps its 1252.
        engine.Set_RTLSupport(c.rtl);
        engine._ForcedArabicCharset = c.forcedArabic;
        // Start from another code page so that the change shows.
        engine._CodePage = 437;
        engine._CharSet = 255;
        EXPECT_EQ(engine.UpdateCodePage(), c.codePage) << c.name;
        EXPECT_EQ(engine._CodePage, c.codePage) << c.name;
        EXPECT_EQ(engine._CharSet, c.charset) << c.name;
    }
}

TEST(RtfEnginePaint, UpdateCodePageLeavesAnUnchangedCodePageAlone) {
    InputLanguage lang([] { return QLocale(QLocale::German); });
    TWPRTFEnginePaint engine;
    // Already the code page that German leads to. The character set is written only together with
    // a new code page, so a value chosen elsewhere survives repeated calls in the same language.
    engine._CodePage = 1252;
    engine._CharSet = 77; // not 1252's own: kept because the code page did not change
    EXPECT_EQ(engine.UpdateCodePage(), 1252);
    EXPECT_EQ(engine._CharSet, 77);
}

TEST(RtfEnginePaint, UpdateCodePageIgnoresTheProcessLocale) {
    // Holds the default locale of the process, which is changed next and must be put back for
    // later tests. EXPECT checks go on after a failure, so the restoring line is still reached.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian));
    TWPRTFEnginePaint engine; // no input language: no GUI application here
    // Russian as the default locale would give 1251 if it were consulted. The answer of 1252 is
    // the one used when there is no input language.
    EXPECT_EQ(engine.UpdateCodePage(), 1252);
    EXPECT_EQ(engine._CharSet, 0);
    QLocale::setDefault(before);
}

TEST(RtfEnginePaint, ConstructorAsksForTheCodePageLast) {
    InputLanguage lang([] { return QLocale(QLocale::Greek); });
    // UpdateCodePage is not called by the test: both values must be in place as soon as the
    // constructor is done.
    TWPRTFEnginePaint engine;
    EXPECT_EQ(engine._CodePage, 1253);
    EXPECT_EQ(engine._CharSet, 161);
}

// ---------------------------------------------------------------------
// Desktop background

TEST(RtfEnginePaint, DesktopPaintWithoutWindowSizeOnlyFillsAndIsNotRemembered) {
    // Without a window size the engine fills the area it is given but does not keep the canvas, so
    // a later repaint message would find none and paint nothing.
    TWPRTFEnginePaint engine;
    kesto::platform::RecordingCanvas canvas;
    engine.PaintDesktop(&canvas, 40, 30, {});
    EXPECT_EQ(engine.FLastScreenCanvas, nullptr);
    // Ends the test here if the count is wrong, so the indexed reads below cannot run past the
    // records.
    ASSERT_EQ(canvas.records().size(), 1u);
    EXPECT_EQ(canvas.records()[0].rect, QRect(0, 0, 40, 30));
    EXPECT_EQ(canvas.records()[0].color, ColorToQColor(clBtnShadow));
}

TEST(RtfEnginePaint, DesktopBackgroundByLayout) {
    struct Case {
        std::string name;
        TWPLayoutMode layout;
        // The second colour of a gradient. With clNoColor, or with a themed background, the
        // desktop gets one plain fill.
        TColor deskTo;
        bool themed;
        bool dontFill;
        QStringList fills;
    };
    const QString paper = ColorToQColor(0xFFFFFF).name();
    const QString desk = ColorToQColor(clBtnShadow).name();
    const std::vector<Case> cases = {
        {"strip layouts on paper", wplayNormal, clNoColor, false, false, {paper}},
        {"page layouts on the desk colour", wplayFullLayout, clNoColor, false, false, {desk}},
        {"themed background has no second colour", wplayFullLayout, 0x0000FF, true, false, {desk}},
        {"wpDontFillDesktop fills nothing", wplayFullLayout, clNoColor, false, true, {}},
        // The model core's gradient: each stripe one step further, the
        // last one the second colour.
        {"a gradient in rows",
         wplayFullLayout,
         0x000000,
         false,
         false,
         {QColor(ColorToQColor(clBtnShadow).red() / 2, ColorToQColor(clBtnShadow).green() / 2,
                 ColorToQColor(clBtnShadow).blue() / 2)
              .name(),
          ColorToQColor(0x000000).name()}},
    };
    for (const Case& c : cases) {
        TWPRTFEnginePaint engine;
        engine.SetLayoutMode(c.layout);
        engine.SetDeskColorTo(c.deskTo);
        TWPViewOptionsEx ex;
        if (c.themed) ex.insert(wpPaintThemedBackground);
        engine.SetViewOptionsEx(ex);
        TWPViewOptionsEx2 ex2;
        if (c.dontFill) ex2.insert(wpDontFillDesktop);
        engine.SetViewOptionsEx2(ex2);
        kesto::platform::RecordingCanvas canvas;
        // The area is two pixels high, so the gradient has two stripes: the first halfway from the
        // desk colour to black, the second black itself.
        engine.PaintDesktopBackground(&canvas, QRect(0, 0, 10, 2));
        QStringList fills;
        // Takes the colour of each record, whatever drew it, so an extra operation lengthens the
        // list and fails the case.
        for (const auto& r : canvas.records())
            fills << r.color.name();
        EXPECT_EQ(fills, c.fills) << c.name;
    }
}

// ---------------------------------------------------------------------
// One long paragraph

// A paragraph without a line end (a pasted text) is laid out whole and
// painted whole, page after page: every character is in some line, and
// every character is drawn on exactly one page. With characters a tenth
// of a point wide a page holds tens of thousands of them; with characters
// of about a 12-point face a few thousand.
TEST(RtfEnginePaint, ALongParagraphIsLaidOutAndPaintedWhole) {
    struct Case {
        const char* what;
        kesto::platform::FixedMetrics metrics; // at 600 dpi
        int32_t chars;
        // A lower bound only: it proves that the text runs over many pages, 60000 characters over
        // at least 15, without fixing the exact layout.
        int32_t minPages;
    };
    const Case cases[] = {
        {"tiny characters", {10, 16, 4, 0}, 200000, 2},
        {"12-point characters", {50, 80, 20, 0}, 60000, 15},
    };
    // The formatter and the painting need the engines started, as the
    // program starts them.
    VerboraEditingEngineStartup();
    VerboraLayoutStartup();
    // A local object does the shutdown, so it also runs when an ASSERT leaves the test early. It
    // stands before the loop, so document and engine are gone by then, and the two parts go down
    // in the reverse order of their start.
    struct Shutdown {
        ~Shutdown() {
            VerboraLayoutShutdown();
            VerboraEditingEngineShutdown();
        }
    } shutdown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the document, whose properties keep a plain pointer to it in
        // _SpecialRefCanvas. It is therefore destroyed after the document.
        kesto::platform::FixedMetricMeasureDevice device(c.metrics);
        TWPRTFDataCollection doc;
        doc.MakeRTFProps();
        TWPRTFProps* props = doc.RTFProps();
        // Has to match the resolution the metrics are given for, or the characters would come out
        // at another size on the page and the page counts would shift.
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        props->_SpecialRefCanvas = &device;
        TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        const QString words = QStringLiteral("Die Klasse fährt am Montag ins Schullandheim. ");
        QString text;
        while (text.size() < c.chars)
            text += words;
        // The loop overshoots by part of a sentence. Cutting leaves exactly c.chars characters, if
        // need be in the middle of a word, so the checks below can ask for equality.
        text.truncate(c.chars);
        TParagraph* par = body->FirstPar();
        par->SetText(text);
        TWPRTFEnginePaint engine;
        engine.SetRTFDataOrProps(&doc, nullptr);
        engine.SetDisplayedText(body);
        // The order matters: the reformat makes lines and pages, InitializePaintPages then lists
        // those pages for painting, and PaintPageCount below reads that list.
        engine.ReformatAll(true, false);
        engine.InitializePaintPages();

        ASSERT_EQ(par->CharCount, c.chars);
        // The text must still be one paragraph. Layout divides it into lines and pages, and the
        // line sum below would miss whatever had moved to a following paragraph.
        ASSERT_EQ(par->NextPar(), nullptr);
        int64_t laidOut = 0;
        for (int32_t line = 0; line < par->LineCount(); ++line)
            laidOut += par->LineLength(line);
        EXPECT_EQ(laidOut, c.chars);

        const int32_t pages = engine.PaintPageCount();
        EXPECT_GE(pages, c.minPages);
        // Spaces are left out on both sides of the comparison, because they leave no mark and one
        // at a line's end need not be drawn.
        const auto letters = [](QStringView s) {
            return std::count_if(s.begin(), s.end(), [](QChar ch) { return !ch.isSpace(); });
        };
        int64_t painted = 0;
        for (int32_t page = 0; page < pages; ++page) {
            // A new canvas for each page, so that the records of one page are not counted again
            // with the next.
            kesto::platform::RecordingCanvas canvas;
            engine.PaintRTFPage(page, 0, 0, 0, 0, &canvas, {wppOutputToPrinter}, 96, 96, -1, -1, {},
                                nullptr);
            // A line may reach the canvas in several pieces, so the letters of all text records
            // are added up instead of comparing strings.
            for (const kesto::platform::CanvasRecord& r : canvas.records())
                if (r.op == kesto::platform::CanvasOp::Text) painted += letters(r.string());
        }
        EXPECT_EQ(painted, letters(text));
        // Done inside the loop, while the document and the measuring device of this round still
        // exist.
        engine.RemoveRTFData();
    }
}

} // namespace
} // namespace verbora
