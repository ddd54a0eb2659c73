// The painting engine: its defaults, the answer to the document's
// broadcasts (page measuring for word-wrapped and one-page views among
// them), the code page of typed text and the measuring lock.
#include "engine/editor/rtf_engine_paint.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/section_props.h"
#include "engine/document/virt_page.h"
#include "engine/model/colors_text.h"
#include "engine/model/wp_units.h"
#include "platform/codepage.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <algorithm>
#include <cmath>

namespace verbora {

namespace {

constexpr TColor kDefaultHighLightColor = 15908791;
constexpr TColor kPaperWhite = 0xFFFFFF;
constexpr int32_t kDefaultHighLightCellShading = 60;
// Becomes the starting value of both FCurrentXPixelsPerInch and FCurrentYPixelsPerInch in the
// constructor.
constexpr int32_t kLayoutResolution = 600;
// A word-wrapped page is never narrower than this (twips, about 1 cm).
constexpr int32_t kMinWrappedPageWidth = 566;
// Kept free at the right edge of a word-wrapped page (twips).
constexpr int32_t kWrappedPageRightGap = 14;
constexpr int32_t kArabicCodePage = 1256;
constexpr int32_t kArabicCharset = 178;
using kesto::platform::kAnsiCodePage;

// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4. The result must fit 32 bits, since nothing clamps it.
int32_t RoundHalfEven(long double v) {
    return int32_t(std::nearbyint(v));
}

// Window pixels at a zoom to twips.
int32_t WindowToTwips(int32_t pixels, long double zoom) {
    // At 96 dpi, 800 pixels at zoom 0.5 give 800 / 0.5 * 1440 / 96 = 24000 twips. The zoom must be
    // positive; MeasurePage tests that before it calls.
    return RoundHalfEven((long double)pixels / zoom * 1440.0L / WPScreenResolution());
}

} // namespace

// ---------------------------------------------------------------------
// Code page of typed text

TWPInputLanguageSource& WPInputLanguageSource() {
    // Built on first use and returned by reference, so an assignment to the result replaces the
    // source that InputLanguage asks next.
    static TWPInputLanguageSource source;
    return source;
}

// Decides by language alone, except where one language is written in several scripts; there the
// script, and for Chinese also the territory, picks the page.
int32_t WPAnsiCodePageOfLanguage(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::Albanian:
    case QLocale::Croatian:
    case QLocale::Czech:
    case QLocale::Hungarian:
    case QLocale::Polish:
    case QLocale::Romanian:
    case QLocale::Slovak:
    case QLocale::Slovenian:
    case QLocale::Turkmen:
        return 1250;
    case QLocale::Bosnian:
    case QLocale::Serbian:
        return locale.script() == QLocale::CyrillicScript ? 1251 : 1250;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Mongolian:
    case QLocale::Tatar:
    case QLocale::Bashkir:
    case QLocale::Tajik:
        return 1251;
    case QLocale::Greek:
        return 1253;
    case QLocale::Turkish:
        return 1254;
    case QLocale::Azerbaijani:
    case QLocale::Uzbek:
        return locale.script() == QLocale::CyrillicScript ? 1251 : 1254;
    case QLocale::Hebrew:
        return 1255;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Vietnamese:
        return 1258;
    case QLocale::Thai:
        return 874;
    case QLocale::Japanese:
        return 932;
    case QLocale::Korean:
        return 949;
    case QLocale::Chinese:
        // Either sign is enough: the traditional script, or one of the three territories whatever
        // the script. Other Chinese locales get 936.
        if (locale.script() == QLocale::TraditionalChineseScript ||
            locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
            locale.territory() == QLocale::Macao)
            return 950;
        return 936;
    default:
        return kAnsiCodePage;
    }
}

namespace {

// The language typed text comes in: the injected source, else the input
// method of a running GUI application; C (no language) otherwise.
QLocale InputLanguage() {
    // An empty std::function tests false, which is how an unset source falls through to the input
    // method.
    if (const TWPInputLanguageSource& source = WPInputLanguageSource()) return source();
    // The cast also gives null when no application object exists or when it is not a GUI one, so
    // the input method is not asked then.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QInputMethod* im = QGuiApplication::inputMethod()) return im->locale();
    // UpdateCodePage turns this locale into kAnsiCodePage.
    return QLocale::c();
}

} // namespace

// ---------------------------------------------------------------------
// Life

TWPRTFEnginePaint::TWPRTFEnginePaint() {
    _SpeedReformatOffset = 2;
    _SpeedReformatCount = 4;
    _LocatePosition = -1;
    FGridLinesH = FGridLinesV = 0.5f;
    FCurrentResizing = 1.0L;
    FCurrentStretchValue = 1.0;
    _WP6RowBrdFunct = false;
    FOwnResizing = 100;
    FSelectedPage = -1;
    SetEditOptions(TWPEditOptionsSet{
        wpTableResizing, wpTableColumnResizing, wpClearAttrOnStyleChange, wpObjectMoving,
        wpObjectResizingWidth, wpObjectResizingHeight, wpObjectResizingKeepRatio, wpObjectSelecting,
        wpObjectDeletion, wpSpreadsheetCursorMovement, wpActivateUndo, wpActivateUndoHotkey,
        wpMoveCPOnPageUpDown});
    dbuffer = QImage();
    FDeskColor = clBtnShadow;
    FGridLineColor = clBtnFace;
    FPaperColor = kPaperWhite;
    FStdTextColor = 0;
    FHighLightTextColor = 0;
    FHighLightColor = kDefaultHighLightColor;
    FHighLightCellShading = kDefaultHighLightCellShading;
    ScreenPixelsPerInch = WPScreenResolution();
    FHooverPage = -1;
    FDeskColorTo = clNoColor;
    FDeskGradientHorizontal = false;
    FCurrentXPixelsPerInch = FCurrentYPixelsPerInch = kLayoutResolution;
    _OverrideCharset = -1;
    // A virtual call made in a constructor runs this class's version, even when a derived engine
    // is being built. _ForcedArabicCharset starts false, so the input language decides the first
    // code page.
    UpdateCodePage();
}

TWPRTFEnginePaint::~TWPRTFEnginePaint() {
    // The next engine must not take the shared buffer's pixels for its own
    // (another engine may be made at this address).
    if (TVerboraBasicEnviroment* env = GlobalVerboraEnvironment())
        env->ReleaseSharedDoubleBuffer(this);
}

// ---------------------------------------------------------------------
// Properties

bool TWPRTFEnginePaint::_RTLSupport() const {
    // Without a document the answer is false, which also keeps UpdateCodePage away from its forced
    // Arabic branch.
    if (!HasData()) return false;
    return const_cast<TWPRTFEnginePaint*>(this)->RTFData()->FormatOptionsEx().contains(
        wpfMixRTLText);
}

// The flag lives in the document's options, not in the engine, so it holds for the document as a
// whole. The set is copied, changed in this one flag and written back; without a document the
// request is dropped.
void TWPRTFEnginePaint::Set_RTLSupport(bool v) {
    TWPRTFDataCollectionBase* doc = RTFData();
    if (!doc) return;
    TWPFormatOptionsEx opts = doc->FormatOptionsEx();
    if (v)
        opts.insert(wpfMixRTLText);
    else
        opts.erase(wpfMixRTLText);
    doc->SetFormatOptionsEx(opts);
}

bool TWPRTFEnginePaint::IsPageSelected(int32_t PaintPageNr) {
    // Stays false when no handler is set or the handler leaves it alone.
    bool selected = false;
    if (OnGetPageIsSelected) OnGetPageIsSelected(FHostControl, PaintPageNr, selected);
    return selected;
}

// Forced Arabic wins over the input language, but only while the document mixes right-to-left
// text. Otherwise the language is asked anew on each call, and _CodePage and _CharSet change
// together.
int32_t TWPRTFEnginePaint::UpdateCodePage() {
    if (_RTLSupport() && _ForcedArabicCharset) {
        _CodePage = kArabicCodePage;
        _CharSet = kArabicCharset;
        return kArabicCodePage;
    }
    const QLocale language = InputLanguage();
    const int32_t cp =
        language.language() == QLocale::C ? kAnsiCodePage : WPAnsiCodePageOfLanguage(language);
    if (cp != _CodePage) {
        _CodePage = cp;
        const int charset = CodePageToCharset(cp);
        // A negative answer means no charset was found for the code page; 1 is the Windows default
        // charset.
        _CharSet = charset < 0 ? 1 : charset;
    }
    return _CodePage;
}

// ---------------------------------------------------------------------
// Broadcasts

void TWPRTFEnginePaint::Repaint() {
    // The broadcast below comes back to this engine too, and the base class answers it with
    // Repaint. This test ends that circle.
    if (FInRepaint) return;
    FInRepaint = true;
    try {
        // Cleared before the broadcast, because the painting happens inside it, and done even
        // without a document.
        _DBufferIsValid = false;
        if (HasData()) RTFData()->BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
    } catch (...) {
        // Left set, the flag would make every later Repaint return at once.
        FInRepaint = false;
        throw;
    }
    FInRepaint = false;
}

// The order is fixed: clearing for a dying foreign document, the base class, the reformat after a
// page layout change, the _OnBroadcastMsg handler, and last this engine's own answer in the
// switch. The handler therefore runs before the repaint or measuring done there.
void TWPRTFEnginePaint::BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) {
    // A foreign document that goes takes its pages with it.
    if (Code == WPMSG_DocumentDestroyed && Sender && Sender == FForeignRTFData) {
        ClearPaintPages();
        ClearPopupRects();
    }
    if (Code == WPMSG_Repaint && !FInRepaint) {
        // The base answers 1000 with Repaint, which would send 1000 to
        // every engine again: each would paint its desktop twice.
        FInRepaint = true;
        try {
            TWPRTFEngineBasis::BroadcastMsg(Sender, Code, param);
        } catch (...) {
            FInRepaint = false;
            throw;
        }
        FInRepaint = false;
    } else {
        TWPRTFEngineBasis::BroadcastMsg(Sender, Code, param);
    }
    // Runs ahead of the handler, unlike the ReformatAll for WPMSG_Reformat, which follows it.
    if (Code == WPMSG_PageLayoutChanged) ReformatAll(false, false);
    if (_OnBroadcastMsg) _OnBroadcastMsg(this, Code, param);
    switch (Code) {
    case WPMSG_Repaint:
        // Before the first desktop paint there is no canvas to repaint. Later the remembered
        // pointer is used as it is, so that canvas must still exist when the message comes.
        if (FLastScreenCanvas) {
            TWPPaintDesktopModes modes = FLastPaintDesktopModes;
            // PaintDesktop remembers its modes without this one, so it has to be added for each
            // repaint.
            modes.insert(wpClearDoubleBuffer);
            PaintDesktop(FLastScreenCanvas, FLastScreenWidth, FLastScreenHeight, modes);
        }
        break;
    case WPMSG_InitializePaintPages:
        InitializePaintPages();
        break;
    case WPMSG_ReorderPaintPages:
        ReorderPaintPages();
        break;
    case WPMSG_Reformat:
        ReformatAll(false, false);
        break;
    case WPMSG_SelectBody:
        SetDisplayedText(Body());
        break;
    case WPMSG_BlockDestroyed:
        // Only the addresses are compared, so the dying block is not read here.
        if (param && param == DisplayedText()) SetDisplayedText(nullptr);
        break;
    case WPMSG_MeasurePage:
        // The sender must pass a TWPMeasurePageParam with this code; the measured values go back
        // to it through the same record.
        if (param) MeasurePage(*static_cast<TWPMeasurePageParam*>(param));
        break;
    case WPMSG_InvalidateDoubleBuffer:
        _DBufferIsValid = false;
        break;
    case WPMSG_ReformatInitAll:
        ReformatAll(true, false);
        break;
    default:
        break;
    }
}

// Fits the page to the window by changing p in place. Width and full-page auto zoom skip the
// fitting, so there only the OnMeasureTextPage handler can change the page.
void TWPRTFEnginePaint::MeasurePage(TWPMeasurePageParam& p) {
    if (FAutoZoom != wpAutoZoomWidth && FAutoZoom != wpAutoZoomFullPage) {
        // With auto zoom off FZooming is a percentage, so 150 becomes 1.5; the remaining auto
        // modes use the current zoom.
        const long double zoom =
            FAutoZoom != wpAutoZoomOff ? CurrentZooming() : (long double)FZooming / 100.0L;
        const bool limitWidth = FEditBoxModes.contains(wpemLimitTextWidth) && FWindowWidth > 0;
        const bool autoSizeWidth = _UseAutoSizeWidth && FEditBoxModes.contains(wpemAutoSizeWidth);
        // Falls back to the width already in p when there is no document or no header.
        auto documentPageWidth = [&]() {
            TWPRTFDataCollectionBase* doc = HasData() ? RTFData() : nullptr;
            return doc && doc->Header() ? doc->Header()->PageWidth() : p.WidthTW;
        };
        if (zoom <= 0) {
            // No zoom yet: nothing to fit the page to.
        } else if (!FDisplayOnlyOnePage) {
            if (limitWidth) {
                // At zoom 1 and 96 dpi an 800 pixel window gives 12000 - 14 = 11986 twips. One of
                // 30 pixels gives 450 - 14 = 436, which is raised to 566.
                p.WidthTW = autoSizeWidth
                                ? documentPageWidth()
                                : std::max(kMinWrappedPageWidth, WindowToTwips(FWindowWidth, zoom) -
                                                                     kWrappedPageRightGap);
                // With no margins the text takes the full wrapped width.
                p.marginleft = p.margintop = p.marginright = p.marginbottom = 0;
                p.changed = p._InternalChanged = true;
            }
        } else if (p.pagenr == FDisplayOnlyPage) {
            // Only the page on display is tied to this engine and fitted; other pages keep their
            // size.
            if (p.RTFpage) p.RTFpage->SetOnePageRTFEngine(this);
            // The margins are added on top so that the text area, not the page, matches the
            // window: 12000 twips of window with margins of 1440 on both sides make a page 14880
            // wide.
            if (limitWidth)
                p.WidthTW = autoSizeWidth
                                ? documentPageWidth()
                                : WindowToTwips(FWindowWidth, zoom) + p.marginleft + p.marginright;
            if (FEditBoxModes.contains(wpemLimitTextHeight) && FWindowHeight > 0)
                p.HeightTW = WindowToTwips(FWindowHeight, zoom) + p.margintop + p.marginbottom;
            // Set for the displayed page even when neither limit applied.
            p.changed = p._InternalChanged = true;
        }
    }
    // Called last and in every zoom mode, so the host sees the fitted values and can still
    // override them.
    if (OnMeasureTextPage) OnMeasureTextPage(FHostControl, p);
}

} // namespace verbora
