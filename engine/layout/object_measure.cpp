/*
 * Works out the text, width and height of an object that stands as a character in a paragraph,
 * both for layout (no paint canvas) and for painting (with one). MeasureObject clears its answers,
 * lets a measure event take over, then runs one MeasureStep: the text is chosen by object type and
 * field name, class and text events may replace it, sizes are stored in the object during layout,
 * and extra room and rotation come last. The steps share the text, w and h by reference, and
 * several read a width of 0 as not measured yet, so their order matters. Widths and heights here
 * are pixels, while the objects store twips.
 */
#include "engine/layout/object_measure.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/engine_basis.h"
#include "engine/document/environment.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/layout/text_measure.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/field_commands.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_units.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/measure_device.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// Half the width of this two-letter sample serves as the average character width given to the
// edit-field size events.
const QString kAverageSample = QStringLiteral("Aa");

// Field names, compared exactly.
const QString kPAGE = QStringLiteral("PAGE");
const QString kSECTIONPAGE = QStringLiteral("SECTIONPAGE");
const QString kNEXTPAGE = QStringLiteral("NEXTPAGE");
const QString kPRIORPAGE = QStringLiteral("PRIORPAGE");
const QString kNUMPAGES = QStringLiteral("NUMPAGES");
const QString kSECTIONPAGES = QStringLiteral("SECTIONPAGES");
const QString kPARNUM = QStringLiteral("PARNUM");
const QString kCALC = QStringLiteral("CALC");
const QString kPAINT_CALC = QStringLiteral("PAINT_CALC");
const QString kDATE = QStringLiteral("DATE");
const QString kTIME = QStringLiteral("TIME");
const QString kFORMEDITFIELD = QStringLiteral("FORMEDITFIELD");
const QString kFORMCHECKBOX = QStringLiteral("FORMCHECKBOX");
const QString kSYMBOL = QStringLiteral("SYMBOL");
const QString kUNICODEC = QStringLiteral("UNICODEC");

// The date and time switch in its three spellings, tried in this order.
const QString kDateSwitches[] = {QStringLiteral("@"), QStringLiteral("\\@"),
                                 QStringLiteral("\\\\@")};
const QString kFontSwitch = QStringLiteral("f");
const QString kSizeSwitch = QStringLiteral("s");

// An inch is 1440 twips, so 720 twips at 96 pixels per inch give 48 pixels. With a resolution of 0
// or less the twips come back unscaled.
int32_t ToPixels(int32_t twips, int32_t res) {
    return res > 0 ? MulDiv(twips, res, 1440) : twips;
}

// The way back: 48 pixels at 96 per inch give 720 twips. The resolution is the divisor here, so 0
// must not reach MulDiv. One pixel at 96 per inch is 15 twips, so a value sent to pixels and back
// can change.
int32_t ToTwips(int32_t pixels, int32_t res) {
    return res > 0 ? MulDiv(pixels, 1440, res) : pixels;
}

// Decides whether a font switch selects the symbol character set. Symbol and Marlett must match in
// full, the others by their beginning, so "Wingdings 2" counts as well; case is ignored.
bool IsSymbolFontName(const QString& name) {
    return name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0 ||
           name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("Webdings"), Qt::CaseInsensitive) ||
           name.compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0 ||
           name.startsWith(QLatin1String("ZapfDingbats"), Qt::CaseInsensitive);
}

// What a check-box field shows for its value.
QString CheckboxText(const QString& value) {
    // Lower case is for comparing only, so "TRUE" and "true" show the same mark.
    const QString v = value.toLower();
    if (v == QLatin1String("true") || v == QLatin1String("t") || v == QLatin1String("yes") ||
        v == QLatin1String("1"))
        return QString(QChar(WPCheckboxChecked));
    // An empty value counts as unchecked, so a field nobody has set still shows a box.
    if (v.isEmpty() || v == QLatin1String("false") || v == QLatin1String("f") ||
        v == QLatin1String("no") || v == QLatin1String("0"))
        return QString(QChar(WPCheckboxUnchecked));
    if (v == QLatin1String("on")) return QString(QChar(WPCheckboxOn));
    if (v == QLatin1String("off")) return QString(QChar(WPCheckboxOff));
    // An unknown value is shown as given, in its own case.
    return value;
}

// The canvas the object is measured on: the paint canvas, or the format
// tables' reference device with the object's character attributes as
// they print. Made once per call, when first needed.
class ObjectCanvas {
public:
    // Only keeps the arguments; the font and device are fetched by Ensure, which the methods that
    // need them call first.
    ObjectCanvas(TWPMeasureEngineLink& link, kesto::platform::Canvas* paint, TParagraph* par,
                 int32_t pos, TWPTextObj* obj)
        : FLink(link), FPaint(paint), FPar(par), FPos(pos), FObj(obj) {}

    // While painting, the canvas's current font is the starting point, FDevice stays null and
    // FHidden stays false. While laying out, the reference device is fetched and the font is
    // worked out from the character attributes. FReady is set before the work, so a device that
    // turns out null is not asked for again.
    void Ensure() {
        if (FReady) return;
        FReady = true;
        if (FPaint) {
            FFont = FPaint->font();
            return;
        }
        FDevice = FLink.GetRefCanvas();
        // The attributes after a closing object are those of its field's end.
        const int32_t pos = FObj && FObj->IsClosing() ? FPos + 1 : FPos;
        // SetCanvasAttr puts the attributes on a canvas, and layout has none, so a one-pixel
        // recording canvas takes them. Only its font and the hidden flag are used afterwards.
        kesto::platform::RecordingCanvas scratch(QSize(1, 1), 96, 96);
        TWPPaintExtraParams params;
        TWPTextMeasure(FLink).SetCanvasAttr(FPar, pos, &scratch, false, true, params, nullptr,
                                            false, false, 0);
        FFont = scratch.font();
        FHidden = params.IsHidden;
    }
    // The object's own characters are hidden (known while laying out).
    bool Hidden() {
        Ensure();
        return FHidden;
    }
    // True when Width and TextHeight have something to measure on; otherwise Width gives 0 and
    // TextHeight a fixed height.
    bool HasDevice() {
        Ensure();
        return FPaint || FDevice;
    }
    // Null while painting, because the reference device is fetched only without a paint canvas.
    // The events are handed this value and so get null then.
    kesto::platform::MeasureDevice* Device() {
        Ensure();
        return FDevice;
    }
    // Empty text is 0 wide without touching a device. The font is selected again before each
    // measurement, so a font set on the canvas or device in between does not spoil the result. No
    // device, or no extent from it, also gives 0.
    int32_t Width(const QString& text) {
        Ensure();
        if (text.isEmpty()) return 0;
        if (FPaint) {
            FPaint->setFont(FFont);
            return FPaint->textWidth(text);
        }
        if (!FDevice) return 0;
        Select();
        const auto e = FDevice->textExtent(text);
        return e ? e->width : 0;
    }
    // On a paint canvas the height comes from the font alone: an em height of 20 gives 20 + 20 / 5
    // = 24. A font height of 0 or less, a missing device or a failed measurement falls back to
    // WPTextHeightWithoutCanvas, so the answer does not depend on a device being there.
    int32_t TextHeight() {
        Ensure();
        if (FPaint) {
            // The canvas's em height plus a fifth for the descent, as the
            // reference devices report "Ag".
            return FFont.height > 0 ? FFont.height + FFont.height / 5 : WPTextHeightWithoutCanvas;
        }
        if (!FDevice) return WPTextHeightWithoutCanvas;
        Select();
        const auto e = FDevice->textExtent(kHeightSample);
        return e && e->height > 0 ? e->height : WPTextHeightWithoutCanvas;
    }
    // The name reaches the paint canvas at once, but the character set is read only by Select and
    // so matters only while laying out.
    void SetName(const QString& name, int charset) {
        Ensure();
        FFont.name = name;
        FCharset = charset;
        Apply();
    }
    // Needs no Apply, since the paint canvas's font does not carry the character set.
    void SetCharset(int charset) {
        Ensure();
        FCharset = charset;
    }
    // A positive em height in pixels.
    void SetHeight(int32_t height) {
        Ensure();
        FFont.height = height;
        Apply();
    }
    void SetColor(TColor color) {
        Ensure();
        FFont.color = ColorToQColor(color);
        Apply();
    }
    void SetNoStyle() {
        Ensure();
        FFont.bold = FFont.italic = FFont.underline = FFont.strikeOut = false;
        Apply();
    }
    // Does nothing while laying out, where there is no canvas to fill on.
    void SetBrush(TColor color, bool none) {
        if (!FPaint) return;
        kesto::platform::Brush brush;
        brush.style =
            none ? kesto::platform::BrushStyle::Clear : kesto::platform::BrushStyle::Solid;
        if (!none) brush.color = ColorToQColor(color);
        FPaint->setBrush(brush);
    }

private:
    // While painting, the changed font stays on the canvas after the measuring. While laying out
    // nothing is pushed, because Select hands over the font before each measurement.
    void Apply() {
        if (FPaint) FPaint->setFont(FFont);
    }
    // Callers check FDevice first. The height is passed negative, as Windows fonts do to mean the
    // em height and not the cell height; FFont itself holds it positive.
    void Select() {
        kesto::platform::MeasureFont f;
        f.name = FFont.name;
        f.charset = FCharset;
        f.height = -FFont.height;
        f.bold = FFont.bold;
        f.italic = FFont.italic;
        FDevice->selectFont(f);
    }

    TWPMeasureEngineLink& FLink;
    kesto::platform::Canvas* FPaint;
    TParagraph* FPar;
    int32_t FPos;
    TWPTextObj* FObj;
    bool FReady = false;
    bool FHidden = false;
    kesto::platform::MeasureDevice* FDevice = nullptr;
    // The working font: filled once by Ensure, then changed by the setters, and the one source for
    // both the paint canvas and the reference device.
    kesto::platform::Font FFont;
    int FCharset = kesto::platform::DEFAULT_CHARSET;
};

// Clears the page being measured when the call ends, on every path.
class CurrPageScope {
public:
    explicit CurrPageScope(TWPObjectMeasureLink& link) : FLink(link) {}
    ~CurrPageScope() { FLink._MeasureObjectCurrPage = nullptr; }
    // A copy would clear the page when it died, while the call that set it was still running, so
    // copying is barred.
    CurrPageScope(const CurrPageScope&) = delete;
    CurrPageScope& operator=(const CurrPageScope&) = delete;

private:
    TWPObjectMeasureLink& FLink;
};

// A negative count gives an empty string.
QString Blanks(int count) {
    return QString(std::max(0, count), QLatin1Char(' '));
}

// Counts the characters of the decimal form: 12 gives 2 and 0 gives 1.
int Digits(int32_t n) {
    return int(QString::number(n).size());
}

} // namespace

TWPObjectMeasure::TWPObjectMeasure(TWPObjectMeasureLink& engine) : FLink(engine) {}

// True for a footnote object whose mark is empty or "#". A note with its own mark, such as "*",
// neither shows a number nor uses one up for the notes after it.
bool WPFootnoteNumbered(const TWPTextObj* obj) {
    if (!obj || obj->ObjType() != wpobjFootnote) return false;
    const QString mark = obj->Params();
    return mark.isEmpty() || mark == QLatin1String("#");
}

// Counts the numbered notes from the start of the text up to and including pos. With two such
// notes in earlier paragraphs, the first one in par gets 3. The answer is at least 1, also for a
// null paragraph or one the walk does not reach.
int32_t WPFootnoteNumber(TParagraph* par, int32_t pos) {
    if (!par) return 1;
    const TWPTextObj* self = par->IsCharObject(pos) ? par->GetObjectRef(pos) : nullptr;
    // Footnotes and endnotes are counted apart, so the kind of the note at pos decides which
    // others count.
    const bool endnote = WPNoteIsEndnoteObj(self);
    auto counts = [endnote](const TWPTextObj* o) {
        return WPFootnoteNumbered(o) && WPNoteIsEndnoteObj(o) == endnote;
    };
    // The start is found by climbing to the outermost parent and then going back to its first
    // sibling. From there Next() has to lead to par, nested or not; if the walk ends without
    // meeting it, the answer is 1.
    TParagraph* p = par;
    while (p->ParentPar())
        p = p->ParentPar();
    while (p->PrevPar())
        p = p->PrevPar();
    int32_t n = 0;
    // Earlier paragraphs count in full, so going through their object slots is enough and their
    // characters need not be scanned. Slots are numbered from 1.
    for (; p && p != par; p = p->Next())
        for (int32_t s = 1; p->HasObjects() && s <= p->ObjectSlotCount(); ++s)
            if (counts(p->ObjectSlot(s))) ++n;
    if (!p) return 1;
    // In the paragraph itself only notes up to pos count, so the characters are walked in order.
    for (int32_t i = 0; i <= pos && i < par->CharCount; ++i)
        if (par->IsCharObject(i) && counts(par->GetObjectRef(i))) ++n;
    // A note with its own mark is not counted, so the sum can be 0 at this point.
    return std::max(n, 1);
}

namespace {

// What the steps of one MeasureObject call share: its parameters, the
// object, the options of the document and engine, the canvas the object
// is measured on and the answers (result, w, h, PaintObject, LockWidth).
struct MeasureStep {
    TWPObjectMeasureLink& FLink;
    TWPMeasureEngineLink& link;
    const TWPMeasureFields& F;
    TWPRTFEngineBasis* engine;
    void* sender;
    TParagraph* Par;
    int32_t posinpar;
    int32_t PageNumber;
    int32_t xoff;
    TWPVirtPage* curr_page;
    kesto::platform::Canvas* PaintCanvas;
    int32_t SectionID;
    // The h the caller passed in, saved before it is cleared. AskTextEvents gives it back as the
    // height of an object that ends up without width.
    int32_t entryH;
    TWPTextObj* obj;
    TWPTextObjType type;
    int32_t xres, yres;
    // True with a paint canvas. Sizes are stored only when this is false, and page fields then
    // also reserve room for wider numbers.
    bool painting;
    ObjectCanvas& canvas;
    bool hasClass, classHasText, classHasSize;
    TWPRTFDataCollectionBase* doc;
    // The text whose pages are counted and whose bookmarks are looked up; null without an engine,
    // so each use checks it.
    TWPRTFDataBlock* displayed;
    // Also true for a paragraph without a block. Outside the body, next-page and prior-page fields
    // with no page to name keep their room as blanks.
    bool inBody;
    TVerboraBasicEnviroment* env;
    // True only if env is set, so code that has tested this may use env without a check of its
    // own.
    bool printNumbers;
    TWPSpecialCharacterAttrKinds hiddenKinds;
    TWPFormatOptions formatOptions;
    TWPFormatOptionsEx2 formatOptionsEx2;
    TWPViewOptionsEx viewOptions;
    // These five refer to variables of MeasureObject and its caller: each step works on what the
    // earlier ones left, and the last values are the answer.
    QString& result;
    int32_t& w;
    int32_t& h;
    TWPTextObj*& PaintObject;
    bool& LockWidth;
    // Set when a code object is shown as a tag, so that StoreSizes stores its size; a code object
    // that shows nothing stores none.
    bool showsCodeTags = false;
    // Room after the text an edit field asked for.
    int32_t distance = 0;

    // The page-number text of a value, after the page-number event.
    QString pageText(int32_t number);
    int32_t pageCount() const;
    // Code texts: the marker of a special-text kind with its font.
    QString buildCodeText(TWPSpecialCharacterAttrKind kind);

    // The text of a field object (wpobjTextObject) and its font switches.
    void TextObjectText();
    // The page-number fields; false for other names.
    bool PageFieldText(const QString& name);
    // The text or size of the other kinds; false when the object shows
    // nothing at all.
    bool OtherObjectText();
    // The text the object class or the engine's text events give.
    void AskTextEvents();
    // The sizes objects keep, only while laying out; an edit field's end
    // mark asks for its width.
    void StoreSizes();
    // The room the class adds, rotation, and the fixed width kept.
    QString Finish();
};

// The event comes before the formatting so that a number it changes is the one shown. The
// parameter is a copy, so a change touches this text only.
QString MeasureStep::pageText(int32_t number) {
    if (FLink.FOnCalcPageNr)
        FLink.FOnCalcPageNr(sender, obj, PageNumber, FLink._CurrPaintedObjPageNumber, number);
    QString text;
    FLink.GetPageNumberText(number, obj, text, SectionID);
    return text;
}

// An override above 0 wins, then the combined count of a print job, then the displayed text's own
// count; 0 means that no count is known.
int32_t MeasureStep::pageCount() const {
    if (FLink.OverridePageCount() > 0) return FLink.OverridePageCount();
    if (printNumbers) return env->CombinedPrintPageCount;
    return displayed ? displayed->PageCount() : 0;
}

// Besides returning the marker, this leaves its colour, font and character set on the canvas, with
// bold, italic and lines off, so later measuring uses them. Without a style the text is empty and
// the canvas untouched.
QString MeasureStep::buildCodeText(TWPSpecialCharacterAttrKind kind) {
    TCharacterAttr* style = doc ? doc->SpecialTextAttr(kind) : nullptr;
    if (!style) return QString();
    const QString text = style->CodeText(obj);
    // Switching the special attributes off drops only the colour; the marker's text and font stay.
    if (!viewOptions.contains(wpDisableAllSpecialAttributes) && style->CodeTextColor() != clNoColor)
        canvas.SetColor(style->CodeTextColor());
    if (!style->CodeTextFont().isEmpty())
        canvas.SetName(link.MapFontName(style->CodeTextFont()), style->CodeTextCharset());
    else
        canvas.SetCharset(style->CodeTextCharset());
    canvas.SetNoStyle();
    return text;
}

// The field name picks the text, the text is written back to the object's parameters, the font
// switches are applied, and then a minimum width may be set. Names are compared exactly, and an
// unknown one shows its stored parameters.
void MeasureStep::TextObjectText() {
    const QString& name = obj->Name();
    std::unique_ptr<TWPWordCommands> commands;
    // The source is parsed at first use and then shared by the date, symbol and font steps. A
    // painted calculation that was answered never needs it.
    auto cmds = [&]() -> TWPWordCommands& {
        if (!commands) commands = std::make_unique<TWPWordCommands>(obj->Source());
        return *commands;
    };
    // fontStepOnly keeps the shown text out of the parameters and skips the minimum width, but
    // still applies the font switches. skipFontStep leaves out the switches and the write-back,
    // but the minimum width still applies.
    bool fontStepOnly = false, skipFontStep = false;
    QString fontSwitchName;
    if (name == kUNICODEC) {
        const uint32_t code = uint32_t(obj->CParam());
        // Only real Unicode characters pass: 1 to 0x10FFFF without the surrogates 0xD800 to
        // 0xDFFF. Any other code leaves the text empty, and an empty text is not written back.
        if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t c = code;
            result = QString::fromUcs4(&c, 1);
        }
    } else if (PageFieldText(name)) {
        // The page-number fields set the text themselves.
    } else if (name == kPARNUM) {
        result = QString::number(Par->ParNr());
    } else if (name == kCALC) {
        result = obj->Params();
    } else if (name == kPAINT_CALC) {
        // Only pages of the body text are calculated; elsewhere the stored parameters are shown.
        const bool bodyPage =
            curr_page && curr_page->RTFData() && curr_page->RTFData()->Kind() == wpIsBody;
        bool useIt = false;
        if (bodyPage) {
            if (FLink.FOnTextObjectPaintCalc)
                FLink.FOnTextObjectPaintCalc(sender, obj, Par, curr_page, PageNumber,
                                             curr_page->RTFData(), result, PaintCanvas, useIt);
            // The global procedure is asked only if the event did not take the field. The text is
            // cleared first so that nothing the event left is mixed in.
            if (!useIt && WPTextObjectPaintCalcProc()) {
                result.clear();
                useIt = WPTextObjectPaintCalcProc()(engine, obj, Par, curr_page, PageNumber,
                                                    curr_page->RTFData(), result, PaintCanvas);
            }
        }
        // An answer holds for this page only, so it is not written into the parameters, which
        // remain the fallback for other calls.
        if (useIt)
            skipFontStep = true;
        else
            result = obj->Params();
    } else if (name == kDATE || name == kTIME) {
        // A field locked in its file keeps its result, as does every
        // date of a document that locks them all.
        if ((doc && doc->RTFViewOptions().contains(wpLockDATEandTIME)) ||
            obj->Mode().contains(wpobjLockEmbeddedText)) {
            result = obj->Params();
        } else {
            // Read once, so the pattern and the fallback below format the same moment.
            const double now = kesto::platform::NowDateTime();
            // The first spelling with a pattern that is not empty wins.
            for (const QString& sw : kDateSwitches) {
                QString pattern;
                if (!cmds().GetValue(sw, pattern) || pattern.isEmpty()) continue;
                result = kesto::platform::FormatDateTime(pattern, now);
                break;
            }
            // Without a usable pattern the short German date or time format is used.
            if (result.isEmpty()) {
                const auto& fs = kesto::platform::GermanFormatSettings();
                result = kesto::platform::FormatDateTime(
                    name == kDATE ? fs.ShortDateFormat : fs.ShortTimeFormat, now);
            }
        }
    } else if (name == kFORMEDITFIELD) {
        // Only the part before the hint mark is shown. Writing that shortened text back would lose
        // the hint, so fontStepOnly is set.
        const qsizetype hint = obj->Params().indexOf(QLatin1String(WPFormEditFieldHintMark));
        result = hint < 0 ? obj->Params() : obj->Params().left(hint);
        fontStepOnly = true;
    } else if (name == kFORMCHECKBOX) {
        // The box is a character of a symbol font, so that font is set before the text is chosen;
        // a font switch can still replace it below. The parameters must keep the value: for "1"
        // the checked mark is shown and "1" stays stored.
        canvas.SetName(QLatin1String(WPCheckboxFont), kesto::platform::SYMBOL_CHARSET);
        result = CheckboxText(obj->Params());
        fontStepOnly = true;
    } else if (name == kSYMBOL) {
        // One flag serves the symbol and its modifier, so both are mapped or neither is.
        const bool mapped = FLink._EnableEmojiMapping;
        result = mapped ? cmds().GetSymbolMapped(obj) : cmds().GetSymbol();
        result += TWPWordCommands::GetSymbolModifier(obj->CParam(), obj->Extra(), mapped, false);
    } else {
        result = obj->Params();
    }

    if (!fontStepOnly && !skipFontStep) {
        // The text is kept as the last known one; a page-count field falls back on it as long as
        // no pages are listed. An empty result leaves the old text in place.
        if (!result.isEmpty()) obj->SetParams(result);
    }
    if (!skipFontStep) {
        const QString font = cmds().GetValue(kFontSwitch);
        if (!font.isEmpty()) {
            // The emoji font keeps its name and the default character set.
            if (font.compare(QLatin1String(WPEmojiFontName), Qt::CaseInsensitive) == 0)
                canvas.SetName(font, kesto::platform::DEFAULT_CHARSET);
            else if (IsSymbolFontName(font))
                canvas.SetName(link.MapFontName(font), kesto::platform::SYMBOL_CHARSET);
            else
                canvas.SetName(link.MapFontName(font), kesto::platform::DEFAULT_CHARSET);
        }
        // The size is in points and is scaled by FCurrentResizing and the resolution: 12 points at
        // a factor of 1 and 96 pixels per inch give 12 * 96 / 72 = 16 pixels. Sizes of 0 or less,
        // or from 4000 up, are ignored.
        const double size = cmds().GetValueF(kSizeSwitch);
        if (size > 0 && size < 4000) {
            const double px = size * double(F.FCurrentResizing) * yres / 72.0;
            canvas.SetHeight(int32_t(kesto::platform::RoundHalfEven(px)));
        }
    }
    // IParam is a minimum width in twips: 1440 at 96 pixels per inch makes the field at least 96
    // pixels wide, while a text of 120 pixels keeps its 120. This runs after the switches so that
    // the text is measured in its final font.
    if (!fontStepOnly && obj->IParam() > 0) {
        w = std::max(w, canvas.Width(result));
        w = std::max(w, ToPixels(obj->IParam(), xres));
    }
}

// PageNumber counts from 0 and the shown numbers from 1, hence the additions of 1 and 2 below.
// Returning false lets TextObjectText try the other field names.
bool MeasureStep::PageFieldText(const QString& name) {
    if (name == kPAGE) {
        int32_t number;
        // The sources are tried from the most specific to the most general: a number set on the
        // page, an override, the print job, and last the page's own position.
        if (curr_page && curr_page->PagenrAsDefined() > 0) {
            number = curr_page->PagenrAsDefined();
        } else if (FLink.OverridePageOffset() != 0) {
            // While laying out, the overridden count stands in so that room for the highest number
            // is kept. While painting, PageNumber 0 with an offset of 10 shows 11.
            number = !painting && displayed ? FLink.OverridePageCount()
                                            : PageNumber + FLink.OverridePageOffset() + 1;
        } else if (printNumbers) {
            number = env->_globale_PrintingPageNr;
        } else if (!painting && displayed && !FLink._MeasureCurrentPageNumber) {
            // Room for the widest number, so the text does not reflow
            // when it is painted on a later page.
            number = std::max(displayed->LastPageCount(), PageNumber + 1);
        } else {
            number = PageNumber + 1;
        }
        result = pageText(number);
    } else if (name == kSECTIONPAGE) {
        // Without a number within the section, the page's position in the whole text is used.
        const int32_t number = curr_page && curr_page->RTFPageNrInSection() > 0
                                   ? curr_page->RTFPageNrInSection()
                                   : PageNumber + 1;
        result = pageText(number);
    } else if (name == kNEXTPAGE) {
        // The next page's number is PageNumber + 2: page 0 of 3 shows 2. For page 2 of 3 it would
        // be 4, which is past the count, so it becomes 0 and no number is shown.
        const int32_t count = pageCount();
        int32_t next = PageNumber + 2;
        if (next > count) next = 0;
        if (next < 1) {
            // On the last page: headers keep the number's room as blanks.
            if (!inBody) result = Blanks(2 * Digits(PageNumber + 1));
        } else {
            result = pageText(next);
        }
    } else if (name == kPRIORPAGE) {
        // Counted from 0, this page's index is already the previous page's number counted from 1;
        // 0 means there is no page before it.
        const int32_t prior = PageNumber;
        if (prior < 1) {
            if (!inBody) result = Blanks(2 * Digits(displayed ? displayed->LastPageCount() : 0));
        } else {
            result = pageText(prior);
        }
    } else if (name == kNUMPAGES) {
        int32_t count = 0;
        bool shown = true;
        if (FLink.OverridePageCount() > 0 || printNumbers) {
            count = pageCount();
        } else if (displayed) {
            // Before any page is listed the count says nothing yet, so the stored text is shown as
            // it is, without passing through pageText again.
            if (displayed->_PageListCount() == 0 && !obj->Params().isEmpty()) {
                result = obj->Params();
                shown = false;
            } else {
                count = displayed->PageCount();
                // Room for the widest count while laying out.
                if (!painting) count = std::max(count, displayed->LastPageCount());
            }
        } else {
            // Without a displayed text there is nothing to count, so a fixed number is shown.
            count = WPNoTextPageCount;
        }
        // An unknown count shows a blank, so the field is not empty.
        if (shown) result = count < 1 ? QStringLiteral(" ") : pageText(count);
    } else if (name == kSECTIONPAGES) {
        // Counts the listed pages that carry this section's number, as the list stands at the time
        // of the call. If there are none, two blanks are shown.
        int32_t count = 0;
        if (displayed) {
            for (int32_t i = 0; i < displayed->_PageListCount(); ++i)
                if (TWPVirtPage* p = displayed->GetAPage(i); p && p->SectionID() == SectionID)
                    ++count;
        }
        result = count < 1 ? QStringLiteral("  ") : pageText(count);
    } else {
        return false;
    }
    return true;
}

// Sets a text for most kinds, and a size for images and horizontal lines. False comes only from a
// merge field that is not to be seen; MeasureObject then returns at once, without events or stored
// sizes.
bool MeasureStep::OtherObjectText() {
    if (type == wpobjFootnote && obj->Name().isEmpty()) {
        // A note without a mark of its own ("#" is the mark a new note and
        // a file's automatic mark get) shows its number.
        result = WPFootnoteNumbered(obj) ? WPNoteNumberText(obj, WPFootnoteNumber(Par, posinpar))
                                         : obj->Params().left(1);
    } else if (type == wpobjMergeField) {
        // Merge fields that bear the table-of-contents name show no marker, whatever the options
        // say.
        if (obj->Name() == QLatin1String(WPTocMergeFieldName) ||
            hiddenKinds.contains(wpInsertpoints)) {
            w = h = 0;
            return false;
        }
        result = buildCodeText(wpInsertpoints);
        // buildCodeText leaves the style's character set behind, so the default one is put back
        // for measuring; the other code kinds do the same.
        canvas.SetCharset(kesto::platform::DEFAULT_CHARSET);
    } else if (type == wpobjHyperlink) {
        // With the option off the text stays empty and the object shows no code; the kinds below
        // work the same way.
        if (formatOptions.contains(wpShowHyperlinkCodes)) {
            result = buildCodeText(wpHyperlink);
            canvas.SetCharset(kesto::platform::DEFAULT_CHARSET);
        }
    } else if (type == wpobjBookmark) {
        if (formatOptions.contains(wpShowBookmarkCodes)) {
            result = buildCodeText(wpBookmarkedText);
            canvas.SetCharset(kesto::platform::DEFAULT_CHARSET);
        }
    } else if (type == wpobjTextProtection) {
        if (formatOptionsEx2.contains(wpfShowProtectionObjects)) {
            result = buildCodeText(wpProtectedText);
            canvas.SetCharset(kesto::platform::DEFAULT_CHARSET);
        }
    } else if (type == wpobjSPANStyle) {
        if (formatOptions.contains(wpShowSPANCodes)) {
            result = buildCodeText(wpSPANStyle);
            canvas.SetCharset(kesto::platform::DEFAULT_CHARSET);
        }
    } else if (type == wpobjCode) {
        if (formatOptionsEx2.contains(wpfCodeObjectAsXMLTags)) {
            // For a name of "b" the opening tag reads "  [b[", the closing one "]b] " and a single
            // one " [b] ", so the direction of the brackets tells them apart.
            showsCodeTags = true;
            if (obj->IsOpening())
                result = QStringLiteral("  [") + obj->Name() + QLatin1Char('[');
            else if (obj->IsClosing())
                result = QLatin1Char(']') + obj->Name() + QStringLiteral("] ");
            else
                result = QStringLiteral(" [") + obj->Name() + QStringLiteral("] ");
        }
    } else if (type == wpobjReference) {
        // The formatter's bookmark index holds pages counted from 1 (0: not
        // laid out on a page); one more showed "3" in a two-page document.
        const int32_t page = displayed ? displayed->GetPageOfBookmark(obj->Name()) : -1;
        // A page that was found is also stored as the source, so the last known number can be
        // shown when the bookmark is on no page.
        if (page > 0) {
            result = QString::number(page);
            obj->SetSource(result);
        } else {
            result = obj->Source();
        }
    } else if (type == wpobjImage) {
        // The stored size is in twips. An image that follows the text height takes only its height
        // from the font; its width stays as stored. PaintObject tells the caller which object to
        // draw.
        w = ToPixels(obj->GetWidth(), xres);
        TWPObject* ref = obj->ObjRef();
        h = ref && ref->GetState().contains(wpobjAdjustToTextHeight)
                ? canvas.TextHeight()
                : ToPixels(obj->GetHeight(), yres);
        PaintObject = obj;
    } else if (type == wpobjHorizontalLine) {
        // The width is a fixed number of pixels, independent of the resolution; only the height is
        // scaled, with a default if none is stored.
        w = WPHorizontalLineWidthPx;
        h = ToPixels(obj->GetHeight() > 0 ? obj->GetHeight() : WPHorizontalLineHeightTw, yres);
        TWPTextStyle* style = obj->Style();
        const TColor fg = style ? style->AGetColor(WPAT_FGColor) : 0;
        // The style's foreground colour comes first, then the object's own value; 0 counts as not
        // set in both, and with neither the brush is clear.
        if (fg != 0)
            canvas.SetBrush(fg, false);
        else if (obj->IParam() > 0)
            canvas.SetBrush(TColor(obj->IParam()), false);
        else
            canvas.SetBrush(0, true);
    }
    return true;
}

void MeasureStep::AskTextEvents() {
    // The class's text, then the engine's text event.
    bool handled = false;
    // A class that supplies the text keeps the general text event from being asked.
    if (hasClass && classHasText) handled = FLink.ObjectClassText(obj, result, PageNumber);
    const bool checkbox = obj->IsFORMCHECKBOX();
    // Images, hyperlinks and lines do not go to the general text event, nor do merge fields while
    // _sf is set. A check-box field is asked in any case.
    const bool excluded = type == wpobjImage || type == wpobjHyperlink ||
                          type == wpobjHorizontalLine || (F._sf && type == wpobjMergeField);
    const bool hasTextEvent = F.FOnTextObjGetText && *F.FOnTextObjGetText;
    if (!handled && (checkbox || !excluded) && (hasTextEvent || hasClass)) {
        if (canvas.Hidden()) {
            w = 0;
        } else {
            // -1 stands for no answer. A width of 0 or more from the event is taken and locked;
            // otherwise the text is measured, unless an earlier step has already set a width. The
            // block also runs for a class without the event, and then only measures.
            int32_t ww = -1, hh = -1;
            if (hasTextEvent)
                (*F.FOnTextObjGetText)(canvas.Device(), obj, result, ww, hh, PaintObject, xres,
                                       yres);
            if (ww >= 0) {
                w = ww;
                LockWidth = true;
            } else if (w == 0) {
                w = canvas.Width(result);
            }
            // A height from the event wins. Otherwise an object without width gets the caller's
            // height back and any other the height of its font.
            if (hh >= 0)
                h = hh;
            else
                h = w < 1 ? entryH : canvas.TextHeight();
        }
    } else if (type == wpobjHyperlink) {
        // Hyperlinks have their own event, asked only while their codes are shown, with the same
        // rules for its answers. With the codes off the width is set to 0.
        if (formatOptions.contains(wpShowHyperlinkCodes) && FLink.FOnHyperlinkObjGetText) {
            int32_t ww = -1, hh = -1;
            FLink.FOnHyperlinkObjGetText(canvas.Device(), obj, result, ww, hh, PaintObject, xres,
                                         yres);
            if (ww >= 0) {
                w = ww;
                LockWidth = true;
            } else if (w == 0) {
                w = canvas.Width(result);
            }
            if (hh >= 0)
                h = hh;
            else
                h = w < 1 ? entryH : canvas.TextHeight();
        } else if (!formatOptions.contains(wpShowHyperlinkCodes)) {
            w = 0;
        }
    }
}

void MeasureStep::StoreSizes() {
    // Stored sizes, only while laying out.
    if (!painting) {
        // The fixed-width mark is cleared at each layout and set again below only if a size event
        // answers, so an old answer does not outlive its handler.
        TWPTextObjModes mode = obj->Mode();
        mode.erase(wpobjUseFixedWidthAndPaintObj);
        obj->SetMode(mode);
        TWPTextObj* start = obj->IsClosing() ? obj->StartTag() : nullptr;
        // An opening merge field hands its editable state to its end tag, because the end mark is
        // tested for that state when its own turn comes.
        if (type == wpobjMergeField && obj->IsOpening() && mode.contains(wpobjWithinEditable)) {
            if (TWPTextObj* end = obj->EndTag()) {
                TWPTextObjModes em = end->Mode();
                em.insert(wpobjWithinEditable);
                end->SetMode(em);
            }
        }
        // Only the closing tag of an editable field asks for a size, and only if its opening tag
        // is editable too.
        const bool endMark = obj->IsClosing() && mode.contains(wpobjWithinEditable) && start &&
                             start->Mode().contains(wpobjWithinEditable);
        bool answered = false;
        if (endMark) {
            h = canvas.TextHeight();
            // A width set by an earlier step, such as one from a text event, is kept.
            const int32_t textW = w > 0 ? w : canvas.Width(result);
            int32_t embeddedW = 0, embeddedLen = 0;
            start->EmbeddedTextWidthAndLength(embeddedW, embeddedLen);
            // Converted before halving, which loses less: 15 pixels at 96 per inch are 225 twips
            // and give 112, while halving the pixels first would give 7 and so 105.
            const int32_t charW = ToTwips(canvas.Width(kAverageSample), xres) / 2;
            const int32_t xoffTw = ToTwips(xoff, xres);
            // These hold twips and are set before the handlers run. FOnEditFieldGetSize does not
            // get the character width or the offset as arguments, so this is where it can find
            // them.
            FLink._CurrEditFieldGetSizeCharWidth = charW;
            FLink._CurrEditFieldGetSizeCharHeight = ToTwips(h, yres);
            FLink._CurrEditFieldGetSizeTextXOFF = xoffTw;
            int32_t option = 0;
            if (TWPTextObj* inner = start->GetContainedObject(TWPTextObjTypes{wpobjTextObject});
                inner && inner->IsFORMCHECKBOX())
                option |= WPEditFieldHoldsCheckbox;
            // Handed over as the end mark's own width and read back as the width asked for.
            int32_t endmarkTw = ToTwips(textW, xres);
            bool locked = false;
            if (FLink._InternalOnEditFieldGetSize) {
                FLink._InternalOnEditFieldGetSize(sender, start->Name(), endmarkTw, option,
                                                  ToTwips(embeddedW, xres), embeddedLen, Par,
                                                  posinpar, start, locked, charW, xoffTw);
                answered = true;
            }
            // The internal handler goes first and can lock its answer; otherwise this one starts
            // from the value the internal one left.
            if (!locked && FLink.FOnEditFieldGetSize) {
                FLink.FOnEditFieldGetSize(sender, start->Name(), endmarkTw, option,
                                          ToTwips(embeddedW, xres), embeddedLen, Par, posinpar,
                                          start);
                answered = true;
            }
            if (answered) {
                // A negative request counts as 0. At 96 pixels per inch, a request of 1440 twips
                // for a text of 30 pixels gives w = 30 and a distance of 66; a request of 225
                // twips gives w = 15 and no distance. Finish adds the distance again.
                const int32_t requested = ToPixels(std::max(0, endmarkTw), xres);
                // The text keeps its width; the rest of the request is room after it.
                const int32_t shown = std::min(canvas.Width(result), requested);
                w = shown;
                distance = requested - shown;
                LockWidth = true;
                // The mode is read again because the handlers had the opening tag and the
                // paragraph in hand and may have changed it. The mark makes Finish store the full
                // width.
                mode = obj->Mode();
                mode.insert(wpobjUseFixedWidthAndPaintObj);
                obj->SetMode(mode);
            }
        }
        // Images and horizontal lines are left out: their stored size is what they are measured
        // from, and writing back rounded pixels would alter it.
        const bool storesSize = type == wpobjMergeField || type == wpobjHyperlink ||
                                type == wpobjBookmark || type == wpobjTextProtection ||
                                type == wpobjSPANStyle || type == wpobjTextObject ||
                                type == wpobjReference || type == wpobjFootnote || showsCodeTags;
        if (!answered && storesSize) {
            // 0 means that no earlier step has measured, so the text and font fill the gap before
            // the size is stored.
            if (w == 0) w = canvas.Width(result);
            if (h == 0) h = canvas.HasDevice() ? canvas.TextHeight() : WPTextHeightWithoutCanvas;
            obj->SetWidth(ToTwips(w, xres));
            obj->SetHeight(ToTwips(h, yres));
            Par->prop.erase(paprMustInit);
        }
    } else if (type == wpobjMergeField && hiddenKinds.contains(wpInsertpoints)) {
        result.clear();
    }
}

// The class sees the plain width and height and returns its additions separately. A quarter turn
// swaps the box before the distance and additions are put on, so these are not turned with it. For
// a fixed-width object the full sum is stored: 30 + 66 pixels at 96 per inch become 1440 twips.
QString MeasureStep::Finish() {
    // The class may add room; rotated objects turn their box.
    int32_t extraW = 0, extraH = 0;
    if (hasClass && classHasSize)
        FLink.ObjectClassCalcSize(obj, PaintCanvas, xoff, xres, yres, distance, w, extraW, h,
                                  extraH);
    if (obj->RenderMode().contains(wpTextRotate90) || obj->RenderMode().contains(wpTextRotate270))
        std::swap(w, h);
    w += distance + extraW;
    h += extraH;
    if (obj->Mode().contains(wpobjUseFixedWidthAndPaintObj)) obj->SetWidth(ToTwips(w, xres));
    return result;
}

// Images that size to their contents take the contents' size while
// laying out.
void SizeImageToContents(TWPMeasureObjectMode MeasureObjectMode, TParagraph* Par, int32_t posinpar,
                         TWPTextObj* obj, bool floating, int32_t xres, int32_t yres) {
    const TWPTextObjType type = obj->ObjType();
    // Painting must not change sizes, since that would call for a new layout in the middle of
    // drawing.
    if (!MeasureObjectMode.contains(wpMeasureInPaint) && type == wpobjImage &&
        obj->Mode().contains(wpobjSizeToContents) && obj->ObjRef()) {
        TWPObject* ref = obj->ObjRef();
        const int32_t cw = ref->ContentsWidth(), ch = ref->ContentsHeight();
        if (cw > 0 && ch > 0 && cw != obj->GetWidth() && ch != obj->GetHeight()) {
            obj->SetWidth(cw);
            obj->SetHeight(ch);
            // The new size can move line breaks, so the paragraph is marked for both steps.
            Par->prop.insert(paprMustInit);
            Par->prop.insert(paprMustReformat);
            if (!floating && size_t(posinpar) < Par->CharPos.size()) {
                TWPCharPos& cp = Par->CharPos[size_t(posinpar)];
                // The character's own entry is updated at once, so the layout under way sees the
                // new size. The fields hold 16 bits, so a larger value is cut to 65535 and does
                // not wrap round. Floating images are left out of this.
                cp.Height = uint16_t(std::clamp(ToPixels(ch, yres), 0, 65535));
                cp.Width = uint16_t(std::clamp(ToPixels(cw, xres), 0, 65535));
                if (size_t(posinpar + 1) < Par->CharPos.size())
                    Par->CharPos[size_t(posinpar + 1)].xoff = int32_t(cp.Width);
            }
        }
    }
}

} // namespace

// Returns the text and fills w, h, PaintObject and LockWidth. Without a paragraph or an object at
// posinpar the text is empty and both sizes are 0. On entry h matters too: it is the height handed
// back for objects without width.
QString TWPObjectMeasure::MeasureObject(TWPMeasureObjectMode MeasureObjectMode, TParagraph* Par,
                                        int32_t posinpar, int32_t PageNumber, int32_t xoff,
                                        int32_t maxx, int32_t YOff, int32_t maxy,
                                        TWPVirtPage* curr_page, int32_t& w, int32_t& h,
                                        TWPTextObj*& PaintObject,
                                        kesto::platform::Canvas* PaintCanvas, int32_t SectionID,
                                        bool& LockWidth) {
    TWPMeasureEngineLink& link = FLink.ObjectMeasureEngine();
    TWPMeasureFields F = link.MeasureFields();
    TWPRTFEngineBasis* engine = link.MeasuringEngine();
    void* sender = engine ? engine->FHostControl : nullptr;
    // Has to be read before h is cleared below.
    const int32_t entryH = h;
    QString result;
    w = 0;
    h = 0;
    PaintObject = nullptr;
    LockWidth = false;
    FLink._CurrPaintedObjPageNumber = PageNumber;
    TWPMeasureLock lock(&link, F.FInPaintRTFPage);
    // Stands before the first return, so the page is cleared on every way out.
    CurrPageScope pageScope(FLink);

    TWPTextObj* obj = Par ? Par->GetObjectRef(posinpar) : nullptr;
    if (!obj) return result;
    FLink._MeasureObjectCurrPage = curr_page;
    const TWPTextObjType type = obj->ObjType();
    const bool floating =
        obj->Mode().contains(wpobjRelativeToParagraph) || obj->Mode().contains(wpobjRelativeToPage);
    // Objects other than floating images note the page they are measured for; without a page, the
    // page index takes its place.
    if (!(type == wpobjImage && floating))
        obj->SetParentRTFPage(curr_page ? curr_page->RTFPageNr() : PageNumber);

    // The page's own resolution wins if it has one, so a page laid out for another device is
    // measured in its own pixels.
    const int32_t xres = curr_page && curr_page->XPixelsPerInch() > 0 ? curr_page->XPixelsPerInch()
                                                                      : F.FCurrentXPixelsPerInch;
    const int32_t yres = curr_page && curr_page->YPixelsPerInch() > 0 ? curr_page->YPixelsPerInch()
                                                                      : F.FCurrentYPixelsPerInch;
    const bool painting = PaintCanvas != nullptr;

    SizeImageToContents(MeasureObjectMode, Par, posinpar, obj, floating, xres, yres);

    ObjectCanvas canvas(link, PaintCanvas, Par, posinpar, obj);

    // A handler that takes the object ends the call here: its text is returned and whatever it
    // wrote to w, h and the other answers stands, with no size stored by the steps below.
    if (FLink.FOnMeasureObjectEvent) {
        QString newString;
        bool handled = false;
        FLink.FOnMeasureObjectEvent(sender, Par, posinpar, PageNumber, xoff, maxx, YOff, maxy,
                                    curr_page, w, h, PaintObject, PaintCanvas, SectionID, LockWidth,
                                    canvas.Device(), newString, handled);
        if (handled) return newString;
        // The event may have replaced the object.
        obj = Par->GetObjectRef(posinpar);
        if (!obj) return result;
    }
    bool classHasText = false, classHasSize = false;
    bool hasClass = FLink.ObjectClassEvents(obj, classHasText, classHasSize);
    // A class that offers neither text nor size is treated as no class, so it does not set off the
    // measuring in AskTextEvents.
    if (hasClass && !classHasText && !classHasSize) hasClass = false;

    TWPRTFDataCollectionBase* doc = engine && engine->HasData() ? engine->RTFData() : nullptr;
    TWPRTFDataBlock* displayed = engine ? engine->DisplayedText() : nullptr;
    TWPRTFDataBlock* block = Par->BlockLink() ? Par->BlockLink()->AsRTFDataBlock() : nullptr;
    const bool inBody = !block || block->Kind() == wpIsBody;
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    const TWPPaintModes paintModes = FLink.ObjectMeasurePaintModes();
    // The environment is tested here once; the steps rely on it.
    const bool printNumbers = paintModes.contains(wppUsePrintPageNumberFromEnviroment) && env;
    const TWPSpecialCharacterAttrKinds hiddenKinds = F.FCurrentHiddenAtttrFlags;
    const TWPFormatOptions formatOptions = doc ? doc->FormatOptions() : TWPFormatOptions{};
    const TWPFormatOptionsEx2 formatOptionsEx2 =
        doc ? doc->FormatOptionsEx2() : TWPFormatOptionsEx2{};
    const TWPViewOptionsEx viewOptions = engine ? engine->ViewOptionsEx() : TWPViewOptionsEx{};

    // The step refers to local variables and the caller's answers, so it must not outlive this
    // call.
    MeasureStep step{.FLink = FLink,
                     .link = link,
                     .F = F,
                     .engine = engine,
                     .sender = sender,
                     .Par = Par,
                     .posinpar = posinpar,
                     .PageNumber = PageNumber,
                     .xoff = xoff,
                     .curr_page = curr_page,
                     .PaintCanvas = PaintCanvas,
                     .SectionID = SectionID,
                     .entryH = entryH,
                     .obj = obj,
                     .type = type,
                     .xres = xres,
                     .yres = yres,
                     .painting = painting,
                     .canvas = canvas,
                     .hasClass = hasClass,
                     .classHasText = classHasText,
                     .classHasSize = classHasSize,
                     .doc = doc,
                     .displayed = displayed,
                     .inBody = inBody,
                     .env = env,
                     .printNumbers = printNumbers,
                     .hiddenKinds = hiddenKinds,
                     .formatOptions = formatOptions,
                     .formatOptionsEx2 = formatOptionsEx2,
                     .viewOptions = viewOptions,
                     .result = result,
                     .w = w,
                     .h = h,
                     .PaintObject = PaintObject,
                     .LockWidth = LockWidth};
    // A false answer means that nothing is to be seen: the text is empty and both sizes are 0.
    if (type == wpobjTextObject)
        step.TextObjectText();
    else if (!step.OtherObjectText())
        return QString();
    // Events come after the text because they may replace it, and storing comes after the events
    // so that their sizes are the ones kept. Finish is last: the sizes StoreSizes writes are those
    // before rotation and the class's extra room.
    step.AskTextEvents();
    step.StoreSizes();
    return step.Finish();
}

} // namespace verbora
