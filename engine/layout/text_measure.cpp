// Measuring a paragraph: fonts from attributes, the shared font cache, and
// the widths, heights and base lines of every character.
#include "engine/layout/text_measure.h"
#include "engine/document/text_defaults.h"

#include "engine/layout/paragraph_char_props.h"

#include "engine/document/custom_syntax.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/format_options.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/char_attr_stack.h"
#include "engine/model/control_chars.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "platform/codepage.h"
#include "platform/graphics/font_resolver.h"
#include "platform/graphics/measure_device.h"
#include "platform/numbers.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace verbora {

namespace {

using kesto::platform::DEFAULT_CHARSET;
using kesto::platform::MeasureDevice;
using kesto::platform::MeasureFont;
using kesto::platform::MulDiv;
using kesto::platform::SYMBOL_CHARSET;

const QString kArial = QStringLiteral("Arial");
// The family classes of the font table (the Windows family codes).
constexpr int32_t kFontFamilyRoman = 0x10;
constexpr int32_t kFontFamilySwiss = 0x20;
constexpr int32_t kFontFamilyModern = 0x30;
const QString kMSSansSerif = QStringLiteral("MS Sans Serif");
const QString kCambriaMath = QStringLiteral("Cambria Math");
// Measured in place of a text whose own extent the device can't give, so that such a text still
// gets a plausible width.
const QString kWidthSample = QStringLiteral("A");

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// Changing this rule would shift font heights by a pixel at exact halves.
int32_t RoundHalfEven(long double v) {
    // Ties to even as nearbyint rounds them, without its saving and
    // restoring of the floating-point state: painting rounds the height
    // of every run's font.
    return int32_t(std::lrint(v));
}

// Twips to pixels of a resolution.
int32_t TwipsToPixels(int32_t twips, int32_t resolution) {
    // An inch has 1440 twips, so 720 twips at 96 pixels per inch give 48 pixels.
    return MulDiv(twips, resolution, 1440);
}

// The fixed line height of the XML and report kinds, in twips; 0 for none.
int32_t FixedLineHeightTwips(TWPParagraphType kind) {
    // Callers take 0 as "use the font's height"; another value replaces both height and base of
    // the text characters. At 96 pixels per inch the 300 twips of a report band make 20 pixels.
    switch (kind) {
    case wpIsXMLTopLevel:
        return 250;
    case wpIsXMLSubLevel:
    case wpIsXMLDataLevel:
        return 200;
    case wpIsReportGroup:
    case wpIsReportHeaderBand:
    case wpIsReportDataBand:
    case wpIsReportFooterBand:
        return 300;
    default:
        return 0;
    }
}

// One hit makes InitializePar turn kerning off and measure the paragraph from its start.
// Right-to-left placing needs the paragraph's direction as well.
bool IsArabicOrHebrew(char16_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFEFC) ||
           (c >= 0x05B0 && c <= 0x05E8);
}

// Thai marks that sit on the previous character.
bool IsThaiCombiningMark(char32_t c) {
    // MeasureCharacter gives these marks a width of 1 rather than their own extent, so they hardly
    // move the text that follows.
    return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

char16_t ConvertCase(char16_t c, int32_t capitalisation) {
    // The codes are those PropsToFontValues sets: 1 capitals, 2 small capitals, 3 lower case. One
    // code unit always gives one code unit here, unlike the conversion of a whole string in
    // MeasureTextRun, which can grow.
    if (capitalisation == 1 || capitalisation == 2) return QChar(c).toUpper().unicode();
    if (capitalisation == 3) return QChar(c).toLower().unicode();
    return c;
}

// Position records hold 16-bit values. Without the clamp a width of -3 would wrap to 65533; here
// it becomes 0, and 70000 becomes 65535.
uint16_t Clamp16(int32_t v) {
    return uint16_t(std::clamp<int32_t>(v, 0, 65535));
}

// A record without the code yields an empty set, so callers can test single styles without first
// asking whether any style is given.
WrtStyle StyleOn(const TWPCharAttr& a) {
    return a.HasCode(WPAT_CharStyleON) ? WrtStyle::fromBits(a.Value(WPAT_CharStyleON)) : WrtStyle();
}

} // namespace

QString WPMapFontNameDefault(const QString& FontName) {
    // Asked for every run painted: a name of another length is none of its
    // spellings (each folds to one code unit), and the comparison that
    // ignores case is left for the few that could be.
    return FontName.size() == kMSSansSerif.size() &&
                   FontName.compare(kMSSansSerif, Qt::CaseInsensitive) == 0
               ? kArial
               : FontName;
}

// ---------------------------------------------------------------------------

TWPMeasureLock::TWPMeasureLock(TWPMeasureEngineLink* engine, int32_t inPaintRTFPage)
    : FEngine(engine) {
    // While a page is being painted the lock is not taken here. FLocked notes what was done, so
    // the destructor releases just what this object took, even if the caller's paint counter has
    // changed by then.
    if (FEngine && inPaintRTFPage <= 0) {
        FEngine->_Lock();
        FLocked = true;
    }
}

TWPMeasureLock::~TWPMeasureLock() {
    if (FLocked) FEngine->_Unlock();
}

// Working state of one measuring pass over one paragraph, handed from LoadAttributes through
// ApplyAttributeChange to the measuring methods. E is null until the first attribute change is
// applied, which is why its readers fall back to F.InputValue. It is not owned, and may point at
// F.InputValue itself, whose contents change with the next request.
struct TWPTextMeasure::ParState {
    const TWPFontCacheObject* E = nullptr;
    int32_t count = 0;
    int32_t fixedHeight = 0;
    bool rtl = false;
    bool kerning = false;
    bool ignoreSpans = false;
    bool attrChanged = false;
    bool hasSpacing = false;
    // First position not yet handed to MeasureTextRun. It has to move on whenever a run is closed,
    // or characters would be shaped twice, the second time in the wrong font.
    int32_t runStart = 0;
    // The run holds a character drawn as another one (a no-break hyphen).
    bool runDrawnOther = false;
    // Extra space per character in twips, negative when condensed; spacingRest is the part too
    // small for a whole pixel so far.
    int32_t spacing = 0;
    int32_t spacingRest = 0;
    // Running widths of the current word and line, and the largest seen. The two maxima end up as
    // the paragraph's minimum and maximum width.
    int32_t word = 0, line = 0, maxWord = 0, maxLine = 0;
    // Attribute index the font was last selected for.
    int32_t selectedFor = -2;
    // Kinds of the spans open at the current position. They take part in deciding whether text is
    // hidden, so each object met has to update them.
    TWPSpecialCharacterAttrKinds inherited;
    TWPCharAttrStack* stack = nullptr;
    // What the paragraph and its style give the characters, found once.
    bool parCharsKnown = false;
    // Whether parChars holds anything. It means something only once parCharsKnown is set, which
    // LoadAttributes does at its first real load.
    bool hasParChars = false;
    TWPCharAttr parChars;
};

TWPTextMeasure::TWPTextMeasure(TWPMeasureEngineLink& engine)
    : FEngine(engine), F(engine.MeasureFields()) {}

TWPTextMeasure::~TWPTextMeasure() = default;

// Null without an engine or while the engine has no data, so callers test the result before using
// it.
TWPRTFDataCollectionBase* TWPTextMeasure::Document() const {
    TWPRTFEngineBasis* e = FEngine.MeasuringEngine();
    return e && e->HasData() ? e->RTFData() : nullptr;
}

TWPRTFProps* TWPTextMeasure::RTFProps() const {
    TWPRTFDataCollectionBase* doc = Document();
    return doc ? doc->RTFProps() : nullptr;
}

// ---------------------------------------------------------------------------
// Font requests

void TWPTextMeasure::PropsToFontValues(const TWPCharAttr& Props,
                                       TWPSpecialCharacterAttrKinds SpecialTextFlags,
                                       TWPFontCacheInput& InputValues) {
    // The request is reset first, so that nothing of an earlier character, such as its style or a
    // computed height, stays in it.
    InputValues = TWPFontCacheInput{};
    TWPRTFDataCollectionBase* doc = Document();
    if (Props.HasCode(WPAT_CharFontSize)) {
        InputValues.AFontSize = Props.Value(WPAT_CharFontSize);
    } else {
        // The size comes from the characters, else from the document's defaults if positive, else
        // from the built-in default.
        const TWPCharAttr defaults = WPTextDefaults(doc);
        if (defaults.HasCode(WPAT_CharFontSize) && defaults.Value(WPAT_CharFontSize) > 0)
            InputValues.AFontSize = defaults.Value(WPAT_CharFontSize);
        else
            InputValues.AFontSize = WPDefaultFontSize;
    }
    // The limit compares the absolute size, so a negative size is capped too and then becomes
    // positive. A limit of 0 or less means none.
    if (F._MaxFontHeight > 0 && F._MaxFontHeight < std::abs(InputValues.AFontSize))
        InputValues.AFontSize = F._MaxFontHeight;
    // AFontSize keeps the nominal size while Size is what the font height is computed from. Small
    // capitals change only Size and so can start from the nominal value again for each letter.
    InputValues.Size = InputValues.AFontSize;

    InputValues.Font = Props.HasCode(WPAT_CharFont) ? Props.Value(WPAT_CharFont) : -1;
    InputValues.Spacing = Props.HasCode(WPAT_CharSpacing) ? Props.Value(WPAT_CharSpacing) : 0;
    InputValues.DefCharSet =
        Props.HasCode(WPAT_CharCharset) ? Props.Value(WPAT_CharCharset) : DEFAULT_CHARSET;
    // A font known to be a symbol font overrides the character set of the attributes. The index is
    // checked against the font table first. The symbol set also makes GetFontCacheEntry bypass the
    // cache.
    if (TWPRTFProps* props = RTFProps(); props && InputValues.Font >= 0 &&
                                         InputValues.Font < props->FontMaxAnz() &&
                                         props->GetFontIsSymbol(InputValues.Font))
        InputValues.DefCharSet = SYMBOL_CHARSET;

    const WrtStyle on = StyleOn(Props);
    InputValues.IsBold = on.contains(afsBold);
    InputValues.IsItalic = on.contains(afsItalic);
    // Styles set together are resolved in this order: capitals win over small capitals, and those
    // over lower case.
    InputValues.Capitalisation = on.contains(afsUppercaseStyle)   ? 1
                                 : on.contains(afsSmallCaps)      ? 2
                                 : on.contains(afsLowercaseStyle) ? 3
                                                                  : 0;
    InputValues.IsSuperOrSub = on.contains(afsSuper) || on.contains(afsSub);

    // Text is hidden either by an open span of a kind hidden at present, or by its own hidden
    // style if hidden text is among those kinds.
    InputValues.IsHidden =
        !(SpecialTextFlags & F.FCurrentHiddenAtttrFlags).empty() ||
        (on.contains(afsHidden) && F.FCurrentHiddenAtttrFlags.contains(wpHiddenText));
    if (F._sf) {
        // Field names are shown instead of what the fields produced.
        if (SpecialTextFlags.contains(wpAutomaticText))
            InputValues.IsHidden = true;
        else if (SpecialTextFlags.contains(wpInsertpoints))
            InputValues.IsHidden = false;
    }
    // Part of the request because FillEntry computes its synthetic line height from it.
    InputValues.Resolution = F.FCurrentYPixelsPerInch;
}

QString TWPTextMeasure::FontNameOfInput(const TWPFontCacheInput& InputValues) {
    TWPRTFProps* props = RTFProps();
    if (props && InputValues.Font >= 0 && InputValues.Font < props->FontMaxAnz()) {
        const QString name = FEngine.MapFontName(props->GetFontName(InputValues.Font));
        // A font this machine lacks is drawn with the alternative the
        // document names for it, else from a face of the class the document
        // gives it (serif, sans, monospaced) rather than from the fallback
        // list; measuring and painting both take this name.
        const int32_t family = props->GetFontFamily(InputValues.Font);
        // With neither a family nor an alternative there is nothing to choose from, so the name is
        // returned without asking the resolver.
        const QString alt = props->GetFontAltName(InputValues.Font);
        if (family == 0 && alt.isEmpty()) return name;
        const kesto::platform::FontResolver& resolver = kesto::platform::FontResolver::Instance();
        if (resolver.hasOwnFile(name, InputValues.IsBold, InputValues.IsItalic)) return name;
        if (!alt.isEmpty()) {
            const QString altName = FEngine.MapFontName(alt);
            if (resolver.hasOwnFile(altName, InputValues.IsBold, InputValues.IsItalic))
                return altName;
        }
        switch (family) {
        case kFontFamilyRoman:
            return QStringLiteral("Times New Roman");
        case kFontFamilyModern:
            return QStringLiteral("Courier New");
        case kFontFamilySwiss:
            return kArial;
        default:
            return name;
        }
    }
    // Reached for a font index of -1 or one outside the font table: the document's default font
    // comes first, and Arial if that has no name.
    TWPRTFDataCollectionBase* doc = Document();
    const TWPCharAttr defaults = WPTextDefaults(doc);
    if (TWPRTFProps* props = RTFProps(); props && defaults.HasCode(WPAT_CharFont)) {
        const QString name = props->GetFontName(defaults.Value(WPAT_CharFont));
        if (!name.isEmpty()) return FEngine.MapFontName(name);
    }
    return kArial;
}

int32_t TWPTextMeasure::FontHeightOfInput(const TWPFontCacheInput& InputValues) const {
    // Sizes are hundredths of a point, hence 7200 = 100 * 72 to the inch. Size 1200 at 96 pixels
    // per inch without zoom gives 1200 * 96 / 7200 = 16, returned as -16. As superscript it is
    // 1200 * 96 * 2 / 21600 = 10.67, returned as -11. The minus sign is the one Windows font
    // requests use for a character height instead of a cell height.
    const long double scaled =
        (long double)InputValues.Size * F.FCurrentResizing * F.FCurrentYPixelsPerInch;
    // Super- and subscript take two thirds of the size.
    return InputValues.IsSuperOrSub ? -RoundHalfEven(scaled * 2 / 21600)
                                    : -RoundHalfEven(scaled / 7200);
}

void TWPTextMeasure::SelectFontFromInput(TWPFontCacheInput& InputValues, MeasureDevice* device) {
    if (!device) return;
    MeasureFont font;
    font.bold = InputValues.IsBold;
    font.italic = InputValues.IsItalic;
    // A negative override means none is set. Symbol fonts keep their own set even under an
    // override, since their codes mean nothing in another one.
    font.charset = (InputValues.DefCharSet == SYMBOL_CHARSET || F._OverrideCharset < 0)
                       ? InputValues.DefCharSet
                       : F._OverrideCharset;
    font.name = FontNameOfInput(InputValues);
    // Stored back into the request, because callers and FSelected read the height from there.
    InputValues.CurrFontHeight = FontHeightOfInput(InputValues);
    font.height = InputValues.CurrFontHeight;
    device->selectFont(font);
    // Only a selection on the measuring device is remembered. Noting one made on another device
    // would let Select skip a selection that FDevice still needs.
    if (device == FDevice) {
        FSelected = InputValues;
        FHasSelection = true;
    }
}

bool TWPTextMeasure::SameAsSelected(const TWPFontCacheInput& in) const {
    // The memory holds only while nobody else changes the device's font. Code that does so, or
    // can't tell, has to clear FHasSelection, or the next text would be measured in the wrong
    // font.
    return FHasSelection && TWPFontCacheObject::SameFont(in, FSelected);
}

void TWPTextMeasure::Select(TWPFontCacheInput& in) {
    // Spares the device a repeated selection. The height is copied because only
    // SelectFontFromInput would otherwise compute it for this request.
    if (SameAsSelected(in)) {
        in.CurrFontHeight = FSelected.CurrFontHeight;
        return;
    }
    SelectFontFromInput(in, FDevice);
}

int32_t TWPTextMeasure::TextExtentWidth(MeasureDevice* device, const QString& text) {
    if (!device) return -1;
    // -1 tells "could not be measured" apart from a true width of 0; callers replace it or raise
    // it to 0.
    const auto extent = device->textExtent(text);
    return extent ? extent->width : -1;
}

// Height, base and (for cached fonts) the widths of the selected font.
void TWPTextMeasure::FillEntry(TWPFontCacheObject& entry, bool withWidths) {
    TWPFontCacheInput& in = entry.InputValues;
    // Selecting also writes CurrFontHeight into the entry's request, and leaves the device holding
    // this font.
    SelectFontFromInput(in, FDevice);
    std::optional<kesto::platform::MeasureMetrics> tm = FDevice->metrics();
    // 1.2 times the size in pixels: a point has 20 twips, so 24 twips stand for each point. Size
    // 1200 at 96 pixels per inch gives 12 * 24 * 96 / 1440 = 19.2, thus 19, which as a made-up
    // metric splits into an ascent of 15 and a descent of 4.
    const int32_t synthetic = RoundHalfEven((long double)in.Size / 100 * 24 * in.Resolution / 1440);
    const bool cambria =
        withWidths && FDevice->selectedFont().name.compare(kCambriaMath, Qt::CaseInsensitive) == 0;
    if (!tm || cambria) {
        // 1.2 times the font size; the device's answer for this font is
        // not usable for line heights.
        kesto::platform::MeasureMetrics made;
        made.height = synthetic;
        made.ascent = MulDiv(synthetic, 4, 5);
        made.descent = made.height - made.ascent;
        made.charset = tm ? tm->charset : 0;
        tm = made;
    }
    // What the device reports is written into the font table, so later requests for this font
    // index ask for the symbol set in PropsToFontValues. The entry being filled keeps the request
    // it was made with.
    if (withWidths && !F._DontDetectSymbolFonts) {
        TWPRTFProps* props = RTFProps();
        if (props && in.Font >= 0 && in.Font < props->FontMaxAnz())
            props->SetFontIsSymbol(in.Font, tm->charset == SYMBOL_CHARSET);
    }
    TWPRTFDataCollectionBase* doc = Document();
    // The absolute height takes precedence over the leading option. Base is the ascent in all
    // three cases, so these options change the line height but not the base line.
    if (doc && doc->FormatOptions().contains(wpUseAbsoluteFontHeight))
        entry.OutputValues.Height = synthetic;
    else if (doc && doc->FormatOptionsEx().contains(wpDontAddExternalFontLeading))
        entry.OutputValues.Height = tm->height;
    else
        entry.OutputValues.Height = tm->height + tm->externalLeading;
    entry.OutputValues.Base = tm->ascent;
    entry.OutputValues.Width.fill(0);
    if (!withWidths) return;
    // Without an answer the table stays zero. A zero means "not known" to MeasureCharacter, which
    // then asks the device for that character.
    if (const auto widths = FDevice->charWidths()) {
        for (int c = 0; c < 256; ++c)
            entry.OutputValues.Width[size_t(c)] = (*widths)[size_t(c)];
        entry.OutputValues.Width[9] = entry.OutputValues.Width[32];
        // Fractions on such a device: measured one by one.
        if (tm->charset == DEFAULT_CHARSET)
            entry.OutputValues.Width[188] = entry.OutputValues.Width[189] =
                entry.OutputValues.Width[190] = 0;
    }
}

// Answers the request standing in F.InputValue. The result is an entry owned by the font cache or
// F.InputValue itself; in the second case the next request overwrites it, so values needed longer
// must be copied out. A cache hit leaves the device's font alone, so callers that go on to measure
// must call Select.
const TWPFontCacheObject* TWPTextMeasure::GetFontCacheEntry() {
    TWPMeasureLock lock(&FEngine, F.FInPaintRTFPage);
    if (!FDevice) return &F.InputValue;
    TWPRTFProps* props = RTFProps();
    if (props && F.InputValue.InputValues.DefCharSet == DEFAULT_CHARSET) {
        TWPCacheList* cache = props->FontCache();
        if (auto* hit = dynamic_cast<TWPFontCacheObject*>(cache->Lookup(&F.InputValue))) return hit;
        auto entry = std::make_unique<TWPFontCacheObject>();
        entry->InputValues = F.InputValue.InputValues;
        FillEntry(*entry, true);
        // FillEntry worked on the entry's copy of the request, so the height it found is brought
        // back to the shared one.
        F.InputValue.InputValues.CurrFontHeight = entry->InputValues.CurrFontHeight;
        // The plain pointer is taken before the move, since afterwards the cache owns the entry
        // and the local pointer is empty.
        const TWPFontCacheObject* result = entry.get();
        cache->Add(std::move(entry));
        return result;
    }
    // Fonts with a character set of their own are not cached: every
    // character is measured by itself.
    FillEntry(F.InputValue, false);
    return &F.InputValue;
}

// ---------------------------------------------------------------------------
// Paragraphs

void TWPTextMeasure::InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par, int32_t from_pos,
                                   int32_t to_pos) {
    if (!par) return;
    // A custom syntax that computes attributes needs its visit of the
    // paragraph first, even for the number.
    if (RTFDataBlock && RTFDataBlock->_TestNumberOnly && par->Number() > 0 &&
        !(F._AbstractCustomSyntax && F._AbstractCustomSyntax->_NeedCalcAttr)) {
        MeasureNumberOnlyAtStart(RTFDataBlock, par);
        return;
    }
    TWPRTFEngineBasis* engine = FEngine.MeasuringEngine();
    TWPRTFDataCollectionBase* doc = Document();

    if (engine && engine->ViewOptionsEx().contains(wpUnderlineWebLinks)) FEngine.MarkWebLinks(par);
    par->InitRTLCursorPos();

    bool whole = false;
    // The syntax sees the whole paragraph in order, whatever range was asked for. If it computes
    // attributes, measuring starts at 0 too, because LoadAttributes calls CalcAttr position by
    // position.
    if (TWPAbstractCustomSyntax* syntax = F._AbstractCustomSyntax) {
        syntax->StartPar(par);
        for (int32_t i = 0; i < par->CharCount; ++i)
            syntax->NextChar(par, i);
        syntax->EndPar(par);
        if (syntax->_NeedCalcAttr) whole = true;
    }

    ParState st;
    // The smaller of the stated count and the characters really held, never negative, so that
    // later indexing stays inside CharItem.
    st.count = std::clamp<int32_t>(par->CharCount, 0, int32_t(par->CharItem.size()));
    // The direction follows the document's option alone; what the paragraph held before is
    // replaced either way.
    if (doc && doc->FormatOptions().contains(wpWriteRightToLeft))
        par->prop.insert(paprRightToLeft);
    else
        par->prop.erase(paprRightToLeft);
    TParOneParStateSet state = par->State();
    state.erase(wpstHasArabicText);
    if (!F._VRB5TextOutMethod) {
        for (int32_t i = 0; i < st.count; ++i)
            if (IsArabicOrHebrew(par->CharItem[size_t(i)])) {
                state.insert(wpstHasArabicText);
                break;
            }
    }
    par->SetState(state);
    const bool arabic = state.contains(wpstHasArabicText);
    // The option by itself is not enough: a paragraph without Arabic or Hebrew characters is
    // measured from left to right like the others.
    st.rtl = par->prop.contains(paprRightToLeft) && arabic;
    st.kerning = RTFDataBlock && !st.rtl && !F._VRB5TextOutMethod && !arabic && doc &&
                 doc->FormatOptionsEx2().contains(wpfUseKerning);
    // Widths here depend on neighbours or on what went before: shaping and kerning look at whole
    // runs, and spacing carries fractions of a pixel along from the first character. Starting in
    // the middle would give other widths than a full pass.
    if (F._sf || st.kerning || st.rtl || par->prop.contains(paprHasCharSpacing) || arabic)
        whole = true;
    st.ignoreSpans = par->prop.contains(paprIgnoreSPANStyles);
    // Both marks have been read above and are cleared for this pass. ApplyAttributeChange sets the
    // spacing mark again where it meets spacing, so erasing it any earlier would lose the reason
    // for measuring the whole paragraph.
    par->prop.erase(paprHasCharSpacing);
    par->prop.erase(paprIgnoreSPANStyles);

    TWPRTFProps* props = RTFProps();
    const int32_t fixedTwips = FixedLineHeightTwips(par->ParagraphType());
    par->_DefaultHeight =
        Clamp16(fixedTwips && props ? TwipsToPixels(fixedTwips, props->FYPixelsPerInchCache) : 0);
    // Naming the class calls its own implementation directly, not an override.
    if (engine) engine->TWPRTFEngineBasis::InitializePar(RTFDataBlock, par, from_pos, to_pos);
    // Read back after the engine's call, so a default height changed there counts. Anything above
    // 0 becomes the height of all text characters of the paragraph.
    st.fixedHeight = par->_DefaultHeight;

    // Right-to-left text can be forced into one font: each character takes the attribute index of
    // the first, while its flag bits stay as they were.
    if (st.rtl && F._FixAttrInRTLMode && st.count > 0 && !par->CharAttr.empty()) {
        const uint32_t first = par->CharAttr[0] & WPCharAttrIndexBits;
        const int32_t n = std::min<int32_t>(st.count, int32_t(par->CharAttr.size()));
        for (int32_t i = 0; i < n; ++i)
            par->CharAttr[size_t(i)] = (par->CharAttr[size_t(i)] & WPCharAttrFlagBits) | first;
    }

    TWPCharAttrStack stack(doc);
    st.stack = &stack;
    if (whole) {
        from_pos = 0;
        to_pos = st.count - 1;
    }
    // Right-to-left text is always measured to the end. The range is then held within the
    // characters; an empty paragraph leaves to_pos at -1, which is handled further down.
    if (st.rtl || to_pos >= st.count) to_pos = st.count - 1;
    from_pos = std::max(0, from_pos);

    if (engine) {
        const TWPSpellCheckStrategie strategy = engine->SpellCheckStrategie();
        const bool edited = doc && doc->_TextWasManuallyEdited;
        // Checking is put off to painting, either always or as long as the text has not been
        // edited by hand. Otherwise it is done now, and a true result widens the range to the
        // whole paragraph.
        if (strategy == wpspCheckInPaint || (strategy == wpspCheckInInitAndPaint && !edited))
            par->prop.insert(paprNeedSpellCheckBeforePaint);
        else if (engine->SpellcheckPar(par, false, false)) {
            from_pos = 0;
            to_pos = st.count - 1;
        }
    }

    FDevice = FEngine.GetRefCanvas();
    if (!FDevice || !props) {
        par->_SetMinMaxWidth(0, 0);
        return;
    }
    // For a single painted paragraph the resolution already set in the shared fields is kept.
    if (!F.FPaintSinglePar) {
        F.FCurrentXPixelsPerInch = props->FXPixelsPerInchCache;
        F.FCurrentYPixelsPerInch = props->FYPixelsPerInchCache;
    }
    // An empty set hides nothing, which is how invisible text gets shown.
    F.FCurrentHiddenAtttrFlags = doc && !doc->FormatOptions().contains(wpShowInvisibleText)
                                     ? doc->HiddenAtttrFlags()
                                     : TWPSpecialCharacterAttrKinds();
    // With field names shown, the text the fields produced is hidden and the field marks
    // themselves become visible.
    if (F._sf) {
        F.FCurrentHiddenAtttrFlags.insert(wpAutomaticText);
        F.FCurrentHiddenAtttrFlags.erase(wpInsertpoints);
    }
    // The zoom is a percentage: 150 gives a factor of 1.5. Zero or a negative value counts as 100.
    const int32_t resizing = doc ? doc->RTFEngineParams.Resizing : 100;
    F.FCurrentResizing = resizing > 0 ? resizing / 100.0L : 1.0L;
    if (F.FCurrentYPixelsPerInch == 0) return;

    TWPMeasureLock lock(&FEngine, F.FInPaintRTFPage);
    // No attribute index is -1, so the first position always loads its attributes. The device may
    // still hold a font from elsewhere, so the remembered selection is dropped too.
    F.AttrIndex = -1;
    FHasSelection = false;

    // No characters to measure: only the height and base of the empty line are found.
    if (to_pos < 0) {
        DefaultsFromAttributes(par, st);
        par->_SetMinMaxWidth(0, 0);
        // An empty numbered paragraph still shows its number: the number
        // takes the font of the paragraph's end mark, just loaded.
        if (RTFDataBlock && RTFDataBlock->_TestNumberOnly && par->Number() > 0)
            MeasureNumberOnly(RTFDataBlock, par);
        return;
    }

    // Spans open before the first measured position.
    st.inherited = par->InheritedFlags();
    // Passes over the objects before the range without measuring them, to bring the open span
    // kinds and the style stack to the state a full pass would have at from_pos.
    for (int32_t i = 0; i < from_pos && i < st.count; ++i) {
        if (!par->IsCharObject(i)) continue;
        if (TWPTextObj* obj = par->GetObjectRef(i)) {
            obj->UpdateSpecialTextFlags(st.inherited, true, true);
            if (!st.ignoreSpans) stack.Handle(obj);
        }
    }
    st.runStart = from_pos;
    // Attributes are loaded first but applied only after an object has updated the open span
    // kinds, as these decide whether the text is hidden.
    for (int32_t pos = from_pos; pos <= to_pos; ++pos) {
        LoadAttributes(par, pos, stack, st);
        if (RTFDataBlock && RTFDataBlock->_TestNumberOnly && par->Number() > 0) {
            MeasureNumberOnly(RTFDataBlock, par);
            return;
        }
        const char16_t c = par->CharItem[size_t(pos)];
        // Objects stand on low character codes, so ordinary text is told apart by one comparison
        // and never looked up.
        TWPTextObj* obj =
            c <= WPLastNonTextChar && par->IsCharObject(pos) ? par->GetObjectRef(pos) : nullptr;
        if (obj) {
            // Text in front of the object is finished here, since an object never belongs to a
            // shaped run.
            MeasureTextRun(par, st, pos);
            st.runStart = pos + 1;
            obj->UpdateSpecialTextFlags(st.inherited, true, true);
            // Closing objects reach the stack before being measured, opening ones after it.
            // MeasureObjectAt resets the attribute index, so the next character loads its
            // attributes with the changed stack.
            if (!obj->IsOpening() && !st.ignoreSpans) stack.Handle(obj);
            if (st.attrChanged) ApplyAttributeChange(par, pos, st);
            MeasureObjectAt(par, pos, obj, st);
            if (obj->IsOpening() && !st.ignoreSpans) stack.Handle(obj);
            continue;
        }
        if (st.attrChanged) ApplyAttributeChange(par, pos, st);
        MeasureCharacter(par, pos, c, st);
    }
    // The last run has no following change to close it.
    MeasureTextRun(par, st, to_pos + 1);
    // Covers the whole paragraph even if only a part was measured, because the smallest height may
    // lie outside that part.
    ApplyMinimumHeight(par, 0, st.count - 1);
    // The last word and line end without a separator, so they are compared here. Leaving this out
    // would give a one-word paragraph a minimum width of 0.
    st.maxWord = std::max(st.maxWord, st.word);
    st.maxLine = std::max(st.maxLine, st.line);
    par->_SetMinMaxWidth(st.maxWord, st.maxLine);
}

// Asking for a number's width ends at the paragraph's first position, with
// the attributes loaded there: what measuring sets up for the text (web
// links, the custom syntax, scripts, spelling, the engine's events) has
// nothing to do with the number, and the formatter asks once for every
// numbered paragraph of every pass.
void TWPTextMeasure::MeasureNumberOnlyAtStart(TWPRTFDataBlock* block, TParagraph* par) {
    TWPRTFDataCollectionBase* doc = Document();
    TWPRTFProps* props = RTFProps();
    FDevice = FEngine.GetRefCanvas();
    if (!FDevice || !props) return;
    if (!F.FPaintSinglePar) {
        F.FCurrentXPixelsPerInch = props->FXPixelsPerInchCache;
        F.FCurrentYPixelsPerInch = props->FYPixelsPerInchCache;
    }
    if (F.FCurrentYPixelsPerInch == 0) return;
    const int32_t resizing = doc ? doc->RTFEngineParams.Resizing : 100;
    F.FCurrentResizing = resizing > 0 ? resizing / 100.0L : 1.0L;
    TWPMeasureLock lock(&FEngine, F.FInPaintRTFPage);
    // Forces the attributes of the first position to be loaded, as MeasureNumberOnly reads them
    // from F.AttrProps.
    F.AttrIndex = -1;
    FHasSelection = false;
    ParState st;
    st.count = std::clamp<int32_t>(par->CharCount, 0, int32_t(par->CharItem.size()));
    const int32_t fixedTwips = FixedLineHeightTwips(par->ParagraphType());
    st.fixedHeight =
        fixedTwips ? Clamp16(TwipsToPixels(fixedTwips, props->FYPixelsPerInchCache)) : 0;
    TWPCharAttrStack stack(doc);
    st.stack = &stack;
    if (st.count == 0)
        DefaultsFromAttributes(par, st);
    else
        LoadAttributes(par, 0, stack, st);
    MeasureNumberOnly(block, par);
}

// The width a paragraph's number takes: the gap after the number and the
// number text in the font of its numbering style.
void TWPTextMeasure::MeasureNumberOnly(TWPRTFDataBlock* block, TParagraph* par) {
    TWPTextStyle* style = nullptr;
    // GetNumberText also delivers the numbering style. It can stay null, so each use below tests
    // it.
    const QString text = FEngine.GetNumberText(par, style);
    // A level that shows no number (the "no number" format the headings of
    // an outline without numbers have) leaves nothing to keep the text
    // clear of: the text stands where it would without the list.
    if (text.isEmpty()) {
        block->_TestNumberOnlyWidth = 0;
        return;
    }
    TWPRTFDataCollectionBase* doc = Document();
    TWPRTFProps* props = RTFProps();
    const bool byStyles = doc && doc->FormatOptionsEx().contains(wpfNumberingControlledByStyles);
    // A missing or zero gap is replaced by the default, so a visible number never touches the text
    // for lack of a setting.
    int32_t gap = style ? style->AGetDef(WPAT_Number_SPACE, 0) : 0;
    if (gap == 0) gap = WPDefaultNumberSpace;
    // A style that names no font or size takes those of the paragraph's
    // first character.
    int32_t font = F.AttrProps.HasCode(WPAT_CharFont) ? F.AttrProps.Value(WPAT_CharFont) : -1;
    TWPFontCacheInput first;
    PropsToFontValues(F.AttrProps, TWPSpecialCharacterAttrKinds(), first);
    int32_t size = first.AFontSize;
    if (style) {
        // With numbering controlled by styles the number has font and size codes of its own;
        // otherwise the style's ordinary character codes count. The values found for the first
        // character serve as defaults.
        font = style->AGetDef(byStyles ? WPAT_NumberFONT : WPAT_CharFont, font);
        size = style->AGetDef(byStyles ? WPAT_NumberFONTSIZE : WPAT_CharFontSize, size);
    }
    TWPFontCacheInput in;
    in.Font = font;
    MeasureFont mf;
    mf.name = FontNameOfInput(in);
    mf.charset = props && font >= 0 && font < props->FontMaxAnz() && props->GetFontIsSymbol(font)
                     ? SYMBOL_CHARSET
                     : DEFAULT_CHARSET;
    // The same conversion from hundredths of a point as in FontHeightOfInput, without the zoom
    // factor: size 1000 at 96 pixels per inch gives 13.33, thus -13.
    mf.height = -RoundHalfEven((long double)size * F.FCurrentYPixelsPerInch / 7200);
    FDevice->selectFont(mf);
    FHasSelection = false; // the device no longer holds the last request's font
    int32_t width = TextExtentWidth(FDevice, text);
    if (width < 0) width = std::max(0, TextExtentWidth(FDevice, kWidthSample));
    // The gap is in twips, the text in pixels. A gap of 360 twips at 96 pixels per inch and a
    // number 15 pixels wide give 24 + 15 = 39.
    block->_TestNumberOnlyWidth = MulDiv(gap, F.FCurrentXPixelsPerInch, 1440) + width;
}

void TWPTextMeasure::DefaultsFromAttributes(TParagraph* par, ParState& st) {
    // An empty cell that only holds a table, and the lower parts of a
    // vertical merge, have no line of their own.
    if ((par->prop.contains(paprIsTable) && par->ChildPar() &&
         par->ChildPar()->ParagraphType() == wpIsTable) ||
        par->prop.contains(paprRowMerge)) {
        par->_DefaultHeight = par->_DefaultBase = 0;
        return;
    }
    if (st.fixedHeight > 0) {
        par->_DefaultHeight = par->_DefaultBase = Clamp16(st.fixedHeight);
        return;
    }
    TWPRTFProps* props = RTFProps();
    TWPCharAttr attr;
    bool have = false;
    // An index of 0 means no record was loaded for the paragraph, and an empty record counts as
    // none, so that the later sources get their turn.
    if (par->LoadedCharAttr() != 0 && props && props->Attributes())
        have = props->Attributes()->GetCharAttr(par->LoadedCharAttr(), attr) && !attr.IsEmpty();
    TWPCharAttr parChars;
    if (have && props && props->Attributes() && WPParagraphCharProps(par, parChars)) {
        TWPCharAttr merged;
        props->Attributes()->MergeCharAttr(parChars, attr, merged);
        attr = merged;
    }
    if (!have) {
        int32_t size = 0, font = 0;
        // Second source: the size the paragraph inherits. The font is looked up only together with
        // a size; without one the document's defaults are taken below.
        if (par->AGetInherited(WPAT_CharFontSize, size)) {
            attr.SetCode(WPAT_CharFontSize, size);
            if (par->AGetInherited(WPAT_CharFont, font)) attr.SetCode(WPAT_CharFont, font);
            have = true;
        }
    }
    if (!have) {
        TWPRTFDataCollectionBase* doc = Document();
        if (doc) attr = WPTextDefaults(doc);
    }
    // Stays in the shared fields after the return: InitializePar measures an empty paragraph's
    // number from it.
    F.AttrProps = attr;
    PropsToFontValues(attr, par->InheritedFlags(), F.InputValue.InputValues);
    const TWPFontCacheObject* E = GetFontCacheEntry();
    par->_DefaultHeight = Clamp16(E->OutputValues.Height);
    par->_DefaultBase = Clamp16(E->OutputValues.Base);
}

bool WPParagraphCharProps(TParagraph* par, TWPCharAttr& record) {
    bool any = false;
    // Parent links are followed a bounded number of times: a damaged tree
    // must not hold the measuring up.
    int depth = 0;
    // Starts at the paragraph itself and goes on to its parents, all adding to the same record.
    // The result tells whether any of them gave something.
    for (TParagraph* p = par; p && depth < 64; p = p->ParentPar(), ++depth)
        any |= p->AGetCharProps(record, true, false);
    return any;
}

void TWPTextMeasure::LoadAttributes(TParagraph* par, int32_t pos, TWPCharAttrStack& stack,
                                    ParState& st) {
    int32_t index = 0;
    if (par->HasAttr()) {
        uint32_t word =
            size_t(pos) < par->CharAttr.size() ? std::as_const(par->CharAttr)[size_t(pos)] : 0;
        // The syntax is asked at each position, before the index is compared, so a colour or font
        // change it computes is noticed even where the stored words are equal.
        if (F._AbstractCustomSyntax && F._AbstractCustomSyntax->_NeedCalcAttr)
            word = F._AbstractCustomSyntax->CalcAttr(word, par);
        index = int32_t(word & WPCharAttrIndexBits);
    } else if (F.AttrIndex == 0) {
        return; // the default attributes are loaded once
    }
    // Asked for every character: the rest only where the attributes change.
    if (index == F.AttrIndex) return;
    TWPRTFProps* props = RTFProps();
    TWPRTFDataCollectionBase* doc = Document();
    // The run so far has to be measured before the attributes change, because MeasureTextRun works
    // with the font still selected and with the current request.
    MeasureTextRun(par, st, pos);
    st.runStart = pos;
    F.AttrIndex = index;
    TWPCharAttr defaults = WPTextDefaults(doc);
    TWPCharAttr attr;
    TWPAttrCache* cache = props ? props->Attributes() : nullptr;
    if (!st.parCharsKnown) {
        st.parCharsKnown = true;
        st.hasParChars = WPParagraphCharProps(par, st.parChars);
    }
    // The paragraph's style lies between the document's defaults and the
    // characters' own attributes.
    TWPCharAttr parChars;
    // The merged record replaces the plain defaults for characters without attributes, while
    // parChars keeps the paragraph's part alone for merging with an indexed record.
    if (st.hasParChars && cache) {
        cache->MergeCharAttr(defaults, st.parChars, attr);
        defaults = attr;
        parChars = st.parChars;
    }
    if (index == 0) {
        attr = defaults;
    } else if (cache) {
        // An indexed record is completed from the full defaults if F.FUseANSITextAttr is set, else
        // only from what the paragraph gives. With neither it stays as the cache holds it, and
        // PropsToFontValues fills the gaps.
        if (!cache->GetCharAttr(uint32_t(index), attr))
            attr = defaults; // an index the cache does not hold
        else if (F.FUseANSITextAttr)
            cache->MergeCharAttr(defaults, uint32_t(index), attr);
        else if (st.hasParChars)
            cache->MergeCharAttr(parChars, uint32_t(index), attr);
    }
    if (stack.Used() && cache) {
        TWPCharAttr merged;
        cache->MergeCharAttr(stack.ca, attr, merged);
        attr = merged;
    }
    F.AttrProps = attr;
    // Only noted here. The font is chosen in ApplyAttributeChange, once a possible object at this
    // position has been taken into account.
    st.attrChanged = true;
}

void TWPTextMeasure::ApplyAttributeChange(TParagraph* par, int32_t pos, ParState& st) {
    st.attrChanged = false;
    TWPRTFProps* props = RTFProps();
    TWPCharAttr& attr = F.AttrProps;
    if (attr.HasCode(WPAT_CharStyleSheet) && props && props->ParStyles())
        if (TWPTextStyle* style = props->ParStyles()->GetTextStyle(attr.Value(WPAT_CharStyleSheet)))
            style->AGetCharProps(attr, true, false);
    TWPFontCacheInput& in = F.InputValue.InputValues;
    PropsToFontValues(attr, st.inherited, in);
    if (F.FOnGetAttrHiddenEvent && *F.FOnGetAttrHiddenEvent) {
        void* sender =
            FEngine.MeasuringEngine() ? FEngine.MeasuringEngine()->FHostControl : nullptr;
        // The handler is asked once for each open kind, after the request's own answer is known.
        // The loop relies on the order of the enumeration between its two ends; a kind placed
        // outside them would not be asked about.
        for (int k = wpHiddenText; k <= wpTableOfContents; ++k)
            if (st.inherited.contains(TWPSpecialCharacterAttrKind(k)))
                (*F.FOnGetAttrHiddenEvent)(sender, TWPSpecialCharacterAttrKind(k), in.IsHidden, par,
                                           pos);
    }
    if (pos == 0 && in.IsSuperOrSub && st.fixedHeight == 0) {
        // The first raised or lowered character does not make the
        // paragraph's empty line smaller.
        const TWPFontCacheInput keep = in;
        // GetFontCacheEntry reads the shared request, so the flag is cleared in place and the
        // saved copy put back afterwards. The metrics are copied into the paragraph at once, since
        // the entry may be that very request.
        in.IsSuperOrSub = false;
        const TWPFontCacheObject* full = GetFontCacheEntry();
        par->_DefaultHeight = Clamp16(full->OutputValues.Height);
        par->_DefaultBase = Clamp16(full->OutputValues.Base);
        in = keep;
    }
    st.E = GetFontCacheEntry();
    // Needed even after the cache call, because a hit there does not select the font on the
    // device.
    Select(in);
    st.selectedFor = F.AttrIndex;
    if (attr.HasCode(WPAT_CharSpacing)) {
        const int32_t v = attr.Value(WPAT_CharSpacing);
        // Values from 32768 on stand for negative spacing: 32788 gives 32768 - 32788 = -20 twips.
        st.spacing = v < 32768 ? v : 32768 - v;
        // Stays set for the rest of the pass, so later runs keep their single widths, and shaping
        // does not overwrite what StoreWidth has added.
        st.hasSpacing = true;
        par->prop.insert(paprHasCharSpacing);
    } else {
        st.spacing = 0;
        st.spacingRest = 0;
    }
    if (st.fixedHeight > 0) {
        // A fixed height wins over all else. Without one, the first font applied sets the height
        // of the empty line, and later fonts leave it alone.
        par->_DefaultHeight = par->_DefaultBase = Clamp16(st.fixedHeight);
    } else if (par->_DefaultHeight == 0) {
        par->_DefaultHeight = Clamp16(st.E->OutputValues.Height);
        par->_DefaultBase = Clamp16(st.E->OutputValues.Base);
    }
}

void TWPTextMeasure::MeasureCharacter(TParagraph* par, int32_t pos, char16_t c, ParState& st) {
    const TWPFontCacheObject* E = st.E ? st.E : &F.InputValue;
    TWPFontCacheInput& in = F.InputValue.InputValues;
    int32_t W = 0;
    // Codes up to this limit have no glyph and keep a width of 0 here.
    if (c > WPLastNonTextChar) {
        // A no-break hyphen is measured as the font's hyphen.
        const bool drawnOther = c == kNoBreakHyphen;
        const char16_t drawn = drawnOther ? WPDrawnChar(c) : c;
        const char16_t cm = ConvertCase(drawn, in.Capitalisation);
        // Closes the run before this character when it has grown too long or, with kerning, at a
        // space. The new run then begins with the space, which MeasureTextRun skips.
        if ((st.rtl || st.kerning) &&
            (pos - st.runStart >= WPMaxMeasureRun || (st.kerning && c == u' '))) {
            MeasureTextRun(par, st, pos);
            st.runStart = pos;
        }
        if (drawnOther) st.runDrawnOther = true;
        // The cached width of "A" (code 65) replaces a failed measurement without asking the
        // device again. Uncached fonts have 0 there, so the sample is measured for them.
        const int32_t widthOfA = E->OutputValues.Width[65];
        auto extentOr = [&](const QString& text) {
            const int32_t w = TextExtentWidth(FDevice, text);
            if (w >= 0) return w;
            return widthOfA > 0 ? widthOfA : std::max(0, TextExtentWidth(FDevice, kWidthSample));
        };
        if (QChar::isLowSurrogate(c) && pos > 0 &&
            QChar::isHighSurrogate(par->CharItem[size_t(pos - 1)])) {
            W = 0; // measured with its first half
        } else if (in.Capitalisation == 2) {
            // Characters that are their own capital, such as digits, keep the full size.
            if (cm == drawn) {
                Select(in);
                W = extentOr(QString(QChar(drawn)));
            } else {
                TWPFontCacheInput small = in;
                // The others are measured as capitals at 85 percent: 1200 becomes 1020. The
                // full-size font is selected again afterwards for the characters that follow.
                small.Size = MulDiv(in.AFontSize, 85, 100);
                Select(small);
                W = extentOr(QString(QChar(cm)));
                Select(in);
            }
        } else if (cm <= 255 && E->OutputValues.Width[cm] != 0) {
            // The usual case for cached fonts, with no call to the device.
            W = E->OutputValues.Width[cm];
        } else {
            char32_t q = cm;
            // Codes 127 to 255 are read as Windows-1252, so 0x80 is measured as the euro sign
            // U+20AC.
            if (cm >= 127 && cm <= 255) q = kesto::platform::Cp1252ToUnicode(uint8_t(cm));
            // The metrics may have come from the cache, or another font may have been selected
            // since, so the right one is ensured before measuring.
            if (st.selectedFor != F.AttrIndex || !SameAsSelected(in)) {
                Select(in);
                st.selectedFor = F.AttrIndex;
            }
            QString text = QString(QChar(char16_t(q)));
            // Both halves of a surrogate pair are measured together and the width goes to the
            // first; the second gets 0 above.
            if (QChar::isHighSurrogate(cm) && pos + 1 < st.count &&
                QChar::isLowSurrogate(par->CharItem[size_t(pos + 1)]))
                text.append(QChar(par->CharItem[size_t(pos + 1)]));
            W = extentOr(text);
            // U+0E33, the Thai vowel am, gets half its extent.
            if (q == 0x0E33)
                W /= 2;
            else if (IsThaiCombiningMark(q))
                W = 1;
            // A width of 0 marks a character as empty for ApplyMinimumHeight, so a measured
            // character gets at least one pixel.
            if (W == 0) W = 1;
        }
    }
    const int32_t H = st.fixedHeight > 0 ? st.fixedHeight : E->OutputValues.Height;
    const int32_t B = st.fixedHeight > 0 ? st.fixedHeight : E->OutputValues.Base;
    // A lone character, or a line break at the start, decides the paragraph's default height and
    // base, even if an earlier font had set them.
    if (st.count == 1 || (pos == 0 && c == 10)) {
        par->_DefaultHeight = Clamp16(H);
        par->_DefaultBase = Clamp16(B);
    }
    // Word and line widths for table auto-fit.
    if (c == 10) {
        st.maxWord = std::max(st.maxWord, st.word);
        st.maxLine = std::max(st.maxLine, st.line + W);
        st.word = st.line = 0;
    } else if (c > 32) {
        st.word += W;
        st.line += W;
    } else {
        st.maxWord = std::max(st.maxWord, st.word);
        st.word = 0;
        st.line += W;
    }
    StoreWidth(par, pos, W, H, B, false, st);
}

void TWPTextMeasure::StoreWidth(TParagraph* par, int32_t pos, int32_t W, int32_t H, int32_t B,
                                bool isObject, ParState& st) {
    // Position records are made on demand. If they still don't reach this position the width is
    // dropped rather than written past the end.
    if (size_t(pos) >= par->CharPos.size()) par->NeedCharPos();
    if (size_t(pos) >= par->CharPos.size()) return;
    int32_t stored = W;
    if (!isObject) {
        if (F.InputValue.InputValues.IsHidden) {
            stored = 0;
        } else if (st.spacing != 0 && F.FCurrentXPixelsPerInch > 0) {
            // Fractions of a pixel are carried along the paragraph: a pixel
            // is added once enough twips have gathered for a whole one.
            st.spacingRest += st.spacing;
            // With 20 twips at 96 pixels per inch (15 twips to a pixel) the first character gets 1
            // pixel and leaves 5, the second 1 and leaves 10, the third 2 and leaves 0. Three
            // characters thus get 4 pixels, exactly 60 twips. The 64-bit product keeps large
            // values from overflowing.
            const int32_t px = int32_t(int64_t(st.spacingRest) * F.FCurrentXPixelsPerInch / 1440);
            st.spacingRest -= int32_t(int64_t(px) * 1440 / F.FCurrentXPixelsPerInch);
            stored = W + px;
        }
    }
    TWPCharPos& cp = par->CharPos[size_t(pos)];
    // Strong negative spacing can push the sum below 0; the clamp then stores 0.
    cp.Width = Clamp16(stored);
    cp.Height = Clamp16(H);
    cp.BASE = Clamp16(B);
}

void TWPTextMeasure::MeasureObjectAt(TParagraph* par, int32_t pos, TWPTextObj* obj, ParState& st) {
    const TWPFontCacheObject* E = st.E ? st.E : &F.InputValue;
    TWPRTFEngineBasis* engine = FEngine.MeasuringEngine();
    const int32_t xres =
        F.FCurrentXPixelsPerInch > 0 ? F.FCurrentXPixelsPerInch : F.FCurrentYPixelsPerInch;
    const int32_t yres = F.FCurrentYPixelsPerInch;
    int32_t W = 0, H = E->OutputValues.Height, B = E->OutputValues.Base;
    const TWPTextObjType type = obj->ObjType();
    // An object placed relative to the paragraph or page takes no width in the line, but keeps the
    // height and base of the current font.
    const bool floating = obj->Mode().contains(wpobjRelativeToParagraph) ||
                          obj->Mode().contains(wpobjRelativeToPage) ||
                          obj->PositionMode() == wpotPar || obj->PositionMode() == wpotPage;
    if (floating) {
        W = 0;
    } else if (F._sf && type == wpobjMergeField) {
        // A closing field mark adds no width; the name is shown only once, at the other mark.
        if (!obj->IsClosing()) {
            QString name = obj->Name();
            // Long names are cut and marked with a full stop: with a limit of 8, "CustomerName"
            // becomes "Customer.".
            if (F._sfw > 0 && name.length() > F._sfw) name = name.left(F._sfw) + u'.';
            // The object's class, then the engine's handler may change the
            // text; the handler may also give its width.
            QString shown = name;
            FEngine.ObjectClassGetText(obj, shown);
            int32_t w = 0, h = 0;
            TWPTextObj* paintObj = nullptr;
            if (F.FOnTextObjGetText && *F.FOnTextObjGetText)
                (*F.FOnTextObjGetText)(FDevice, obj, shown, w, h, paintObj, xres, yres);
            // A width from the handler is used as it is. Otherwise the text is measured and gets a
            // small margin, 3 pixels at 96 per inch.
            if (w <= 0) {
                Select(F.InputValue.InputValues);
                w = std::max(0, TextExtentWidth(FDevice, shown)) + xres / 25;
            }
            W = w;
            // The object keeps its width in twips, so the pixels are converted back: 48 pixels at
            // 96 per inch are 720 twips.
            if (xres > 0) obj->SetWidth(MulDiv(W, 1440, xres));
        }
    } else {
        W = TwipsToPixels(obj->Width(), yres);
        H = TwipsToPixels(obj->Height(), yres);
        const bool textHigh = type == wpobjMergeField || type == wpobjBookmark;
        if (textHigh) H = E->OutputValues.Height;
        TWPTextObj* paintObj = nullptr;
        bool lockWidth = false;
        QString text;
        if (engine)
            text = engine->MeasureObject(TWPMeasureObjectMode{wpMeasureInInit}, par, pos, -1, 0, 0,
                                         0, 0, nullptr, W, H, paintObj, nullptr, 0, lockWidth);
        // Measuring the object may have selected its own fonts.
        FHasSelection = false;
        // Hidden objects lose width and text, and with an empty text the branch below is skipped.
        if (F.InputValue.InputValues.IsHidden) {
            W = 0;
            text.clear();
        }
        if (!text.isEmpty() && !paintObj && !lockWidth) {
            // The object measured its text in the font it shows it in (a
            // check box in its symbol font, a field with its own font
            // switch); only a text it left unmeasured takes the run's font.
            if (W <= 0) {
                Select(F.InputValue.InputValues);
                W = std::max(0, TextExtentWidth(FDevice, text));
            }
            H = E->OutputValues.Height;
        }
        if (textHigh || type == wpobjTextProtection || type == wpobjSPANStyle)
            H = std::max(H, E->OutputValues.Height);
        // Sizes that don't fit the 16-bit records are replaced by a square inch instead of being
        // clamped to an extreme.
        if (W < 0 || W > 65535 || H < 0 || H > 65535) {
            W = xres;
            H = yres;
        }
    }
    // An object counts as a word of its own: it ends the word before it and is compared alone.
    st.maxWord = std::max({st.maxWord, st.word, W});
    st.word = 0;
    st.line += W;
    StoreWidth(par, pos, W, H, B, true, st);

    // The text after the object: hidden by its own rules again.
    const WrtStyle on = StyleOn(F.AttrProps);
    const auto& hiddenKinds = F.FCurrentHiddenAtttrFlags;
    F.InputValue.InputValues.IsHidden =
        (type == wpobjMergeField && hiddenKinds.contains(wpInsertpoints)) ||
        (on.contains(afsHidden) && hiddenKinds.contains(wpHiddenText)) ||
        !(st.inherited & hiddenKinds).empty();
    // Makes the next character load its attributes anew, since the object may have changed the
    // stack or the open spans.
    F.AttrIndex = -1;
}

void TWPTextMeasure::MeasureTextRun(TParagraph* par, ParState& st, int32_t end) {
    // Taken and cleared before the early returns, so that the mark can't pass on to the next run.
    const bool drawnOther = std::exchange(st.runDrawnOther, false);
    // MeasureCharacter has already stored a width for each character. This step only refines them
    // for shaped or kerned text, so leaving early keeps usable values.
    if (!(st.rtl || st.kerning) || st.hasSpacing || !FDevice) return;
    const int32_t start = std::max(0, st.runStart);
    end = std::min(end, st.count);
    if (end <= start) return;
    if (par->CharPos.size() < size_t(end)) return;
    // A text held in one byte a character is shaped from a UTF-16 copy of
    // the run, in room kept from run to run.
    static thread_local QString scratch;
    const QStringView text = par->CharItem.View(size_t(start), size_t(end - start), scratch);
    // The single widths are overwritten with 0, and the height is taken from a sample text in the
    // selected font.
    if (F.InputValue.InputValues.IsHidden) {
        const auto ag = FDevice->textExtent(kHeightSample);
        for (int32_t i = start; i < end; ++i) {
            par->CharPos[size_t(i)].Width = 0;
            if (ag) par->CharPos[size_t(i)].Height = Clamp16(ag->height);
        }
        return;
    }
    if (st.rtl) {
        const auto placed = FDevice->placeRightToLeft(text);
        // Unless there is exactly one width per character they can't be assigned, and the single
        // widths stay.
        if (!placed || int32_t(placed->widths.size()) != end - start) return;
        const auto ag = FDevice->textExtent(kHeightSample);
        for (int32_t i = start; i < end; ++i) {
            const int32_t w = placed->widths[size_t(i - start)];
            if (w >= 0 && w <= 65534) par->CharPos[size_t(i)].Width = uint16_t(w);
            if (ag) par->CharPos[size_t(i)].Height = Clamp16(ag->height);
        }
        return;
    }
    if (F.FWin98) return;
    // Small capitals stand in two sizes, each letter measured on its own:
    // one kerned run of the stored letters would give every capital the
    // width of its small letter.
    const int32_t capitalisation = F.InputValue.InputValues.Capitalisation;
    if (capitalisation == 2) return;
    int32_t first = start;
    // Leading spaces and control characters are not part of the kerned text; they keep the widths
    // they have.
    while (first < end && par->CharItem[size_t(first)] < 33)
        ++first;
    if (first >= end) return;
    // Capitals and lower case are kerned as they are drawn.
    const QStringView stored = text.mid(first - start);
    QString converted;
    // Converting a whole string may change its length, as German sharp s becomes "SS". Widths
    // would then no longer match positions, so the stored text is measured instead.
    if (capitalisation == 1) converted = stored.toString().toUpper();
    if (capitalisation == 3) converted = stored.toString().toLower();
    if (drawnOther) {
        if (converted.size() != stored.size()) converted = stored.toString();
        for (QChar& ch : converted)
            ch = QChar(WPDrawnChar(ch.unicode()));
    }
    const QStringView shown = converted.size() == stored.size() ? QStringView(converted) : stored;
    // One vector for every run of the paragraphs measured: a layout asks
    // this for each word.
    thread_local std::vector<int> widths;
    if (!FDevice->kernedWidths(shown, widths) || int32_t(widths.size()) != end - first) return;
    // Characters up to 32 inside the run keep their own widths too.
    for (int32_t i = first; i < end; ++i)
        if (par->CharItem[size_t(i)] > 32)
            par->CharPos[size_t(i)].Width = Clamp16(widths[size_t(i - first)]);
}

// Keeps characters without width, such as hidden ones, from making a line higher than its visible
// text. With visible text 20 high, an empty character of height 40 is lowered to 20 and gets a
// base of 16.
void TWPTextMeasure::ApplyMinimumHeight(TParagraph* par, int32_t from, int32_t to) {
    to = std::min<int32_t>(to, int32_t(par->CharPos.size()) - 1);
    if (to < from) return;
    const TWPCharPos* records = std::as_const(par->CharPos).data();
    int32_t least = 0;
    // The tallest character without width: most paragraphs have none taller
    // than their text, and need no second pass.
    int32_t tallestEmpty = 0;
    for (int32_t i = from; i <= to; ++i) {
        const TWPCharPos& cp = records[i];
        if (cp.Width != 0) {
            if (cp.Height != 0 && (least == 0 || cp.Height < least)) least = cp.Height;
        } else if (cp.Height > tallestEmpty) {
            tallestEmpty = cp.Height;
        }
    }
    // Nothing to do without visible text, or when no empty character is taller than the lowest
    // visible one.
    if (least == 0 || tallestEmpty <= least) return;
    for (int32_t i = from; i <= to; ++i) {
        TWPCharPos& cp = par->CharPos[size_t(i)];
        // Line breaks keep their height, since they may stand on a line with no other character to
        // give it one.
        if (cp.Width == 0 && par->CharItem[size_t(i)] != 10 && cp.Height > least) {
            cp.Height = uint16_t(least);
            cp.BASE = uint16_t(MulDiv(least, 4, 5));
        }
    }
}

} // namespace verbora
