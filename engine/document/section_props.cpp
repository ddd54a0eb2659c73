/*
 * Holds page sizes, margins and related settings in twips, for single sections and for the
 * document defaults, and derives the pixel layout from them. A section owns a group of settings
 * only while that group is in FSelect; otherwise For reads, and Target writes, the defaults in the
 * header, which is its own FHeader. Most setters end in ChangeStep on the object that received the
 * value, and this recalculates the pixels and reformats the document, or waits for EndUpdate. The
 * text form is written from the selected groups, and reading it rebuilds the selection without
 * recalculating anything.
 */
#include "engine/document/section_props.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/string_builder.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace verbora {

using kesto::platform::AsciiSameText;
using kesto::platform::MulDivTrunc;

namespace {

// Indexed by TWPPageSettings, so the rows must keep the order of that enum. Rows marked true give
// their size in centimetres, the others in inches, followed by the same size in twips: 8.5 in x
// 1440 = 12240, and 21 cm / 2.54 x 1440 rounds to 11906.
const std::array<TWPPageSizeInfo, 10> kPageSizes = {{
    {0, true, 21, 29.7, 11906, 16838, "Custom"},
    {1, false, 8.5, 11, 12240, 15840, "Letter 8 1/2 x 11 in"},
    {5, false, 8.5, 14, 12240, 20160, "Legal 8 1/2 x 14 in"},
    {7, false, 7.25, 10.5, 10440, 15120, "Executive 7.25 x 10.5 in"},
    {0, true, 59.4, 84, 33676, 47622, "DIN A1 594 x 840 mm"},
    {0, true, 42, 59.4, 23811, 33676, "DIN A2 420 x 594 mm"},
    {8, true, 29.7, 42, 16838, 23811, "DIN A3 297 x 420 mm"},
    {9, true, 21, 29.7, 11906, 16838, "DIN A4 210 x 297 mm"},
    {11, true, 14.8, 21, 8391, 11906, "DIN A5 148 x 210 mm"},
    {70, true, 10.5, 14.8, 5953, 8391, "DIN A6 105 x 148 mm"},
}};

// Keys of the text form.
constexpr char kKeyLandscape[] = "landscape";
// AGetWPSS writes these names and ASetWPSS looks for them. If one changes, text stored earlier
// loses that setting silently, because unknown names are passed over.
constexpr char kKeyPaperW[] = "paperw";
constexpr char kKeyPaperH[] = "paperh";
constexpr char kKeyMargR[] = "margr";
constexpr char kKeyMargL[] = "margl";
constexpr char kKeyMargT[] = "margt";
constexpr char kKeyMargB[] = "margb";
constexpr char kKeyMargHeader[] = "marg_header";
constexpr char kKeyMargFooter[] = "marg_footer";
constexpr char kKeyDefTabStop[] = "deftabstop";
constexpr char kKeyMarginMirror[] = "marginmirror";
constexpr char kKeyPageNumberingMode[] = "pagenumberingmode";
constexpr char kKeySelectNewHdr[] = "selectnewhdr";
constexpr char kKeyResetOutlNum[] = "resetoutlnum";
constexpr char kKeyResetPagNum[] = "resetpagnum";
constexpr char kKeyFootnoteNumbering[] = "footnotenumbering";
constexpr char kKeyEndnoteNumbering[] = "endnotenumbering";

// The number comes from text, so it is checked before the cast; zero, negative and too large
// values all give the default.
TWPNoteNumbering NoteNumberingOf(int32_t value) {
    return value > 0 && value <= int32_t(WPLastNoteNumbering) ? TWPNoteNumbering(value)
                                                              : wpNoteNumberDefault;
}

// Negative sizes become 0 and large ones stop at the limit, which bounds the later conversion to
// pixels.
int32_t CapPageSize(int32_t value) {
    return std::clamp(value, 0, WPMaxPageSizeTw);
}

} // namespace

// A value beyond the table gets row 0, the custom entry, so the reference is always valid.
const TWPPageSizeInfo& WPPageSizeInfo(TWPPageSettings size) {
    const size_t i = size_t(size);
    return kPageSizes[i < kPageSizes.size() ? i : 0];
}

TWPRTFSectionProps::TWPRTFSectionProps(TWPRTFDataCollectionBase* RTFData, TTextHeader* header)
    : FHeader(header), FRTFData(RTFData) {}

// The cast brings both pointers to the base type before they are compared. Only the header points
// to itself; an object without a header is not the defaults.
bool TWPRTFSectionProps::IsDefaults() const {
    return static_cast<const TWPRTFSectionProps*>(FHeader) == this;
}

// Decides for one group where reading takes place. A section that has selected only its margins
// reads those from itself and its page size from the header.
const TWPRTFSectionProps& TWPRTFSectionProps::For(TWPRTFSectionPropsSelectItem group) const {
    if (!FHeader || IsDefaults() || FSelect.contains(group)) return *this;
    return *FHeader;
}

// Writing to a group the section has not selected changes the document defaults, and with them
// every section that relies on them. Select the group first to change one section alone. A section
// with _Locked set writes to the defaults even for selected groups.
TWPRTFSectionProps& TWPRTFSectionProps::Target(TWPRTFSectionPropsSelectItem group) {
    if (!FHeader || IsDefaults()) return *this;
    if (_Locked || !FSelect.contains(group)) return *FHeader;
    return *this;
}

// The defaults keep their selection whatever is passed. For a section only the choice changes: no
// values are copied and nothing is recalculated.
void TWPRTFSectionProps::SetSelect(TWPRTFSectionPropsSelect value) {
    if (!IsDefaults()) FSelect = value;
}

// ---------------------------------------------------------------------
// Settings

int32_t TWPRTFSectionProps::PageWidth() const {
    // The stored sides do not turn with the page; the flag swaps them on reading. With paperw
    // 11906 and paperh 16838, a landscape page is 16838 wide.
    const TWPLayout& l = For(wpsec_PageSize)._Layout;
    return l.landscape ? l.paperh : l.paperw;
}

int32_t TWPRTFSectionProps::PageHeight() const {
    const TWPLayout& l = For(wpsec_PageSize)._Layout;
    return l.landscape ? l.paperw : l.paperh;
}

// Writes the side that PageWidth reads, so in landscape the value lands in paperh. The flag is
// taken from the object written to, not from this one.
void TWPRTFSectionProps::SetPageWidth(int32_t value) {
    TWPRTFSectionProps& t = Target(wpsec_PageSize);
    TWPLayout& l = t._Layout;
    (l.landscape ? l.paperh : l.paperw) = CapPageSize(value);
    t.ChangeStep();
}

void TWPRTFSectionProps::SetPageHeight(int32_t value) {
    TWPRTFSectionProps& t = Target(wpsec_PageSize);
    TWPLayout& l = t._Layout;
    (l.landscape ? l.paperw : l.paperh) = CapPageSize(value);
    t.ChangeStep();
}

template <typename T>
void TWPRTFSectionProps::SetLayoutValue(TWPRTFSectionPropsSelectItem group, T TWPLayout::*field,
                                        T value) {
    // The change step runs on the receiver, which can be the header with its own update lock.
    // Equal values are not filtered out, so setting the same margin again still recalculates.
    TWPRTFSectionProps& t = Target(group);
    t._Layout.*field = value;
    t.ChangeStep();
}

// Sets the stored side directly, whatever the orientation; in landscape this is the page height.
void TWPRTFSectionProps::SetLogPageWidth(int32_t value) {
    SetLayoutValue(wpsec_PageSize, &TWPLayout::paperw, CapPageSize(value));
}

void TWPRTFSectionProps::SetLogPageHeight(int32_t value) {
    SetLayoutValue(wpsec_PageSize, &TWPLayout::paperh, CapPageSize(value));
}

void TWPRTFSectionProps::SetLandscape(bool value) {
    TWPRTFSectionProps& t = Target(wpsec_PageSize);
    // Returns early because a change step reformats the whole document.
    if (t._Layout.landscape == value) return;
    t._Layout.landscape = value;
    t.ChangeStep();
}

void TWPRTFSectionProps::SetPageSize(TWPPageSettings value) {
    // The custom entry keeps the current measures and only records the choice. For a named size
    // the two setters each cause a change step, so callers can wrap the call in BeginUpdate and
    // EndUpdate.
    if (value != wp_Custom) {
        const TWPPageSizeInfo& info = WPPageSizeInfo(value);
        SetPageWidth(info.WidthTW);
        SetPageHeight(info.HeightTW);
    }
    Target(wpsec_PageSize).FPageSize = value;
}

void TWPRTFSectionProps::SetLeftMargin(int32_t v) {
    SetLayoutValue(wpsec_Margins, &TWPLayout::margl, v);
}

void TWPRTFSectionProps::SetRightMargin(int32_t v) {
    SetLayoutValue(wpsec_Margins, &TWPLayout::margr, v);
}

void TWPRTFSectionProps::SetTopMargin(int32_t v) {
    SetLayoutValue(wpsec_Margins, &TWPLayout::margt, v);
}

void TWPRTFSectionProps::SetBottomMargin(int32_t v) {
    SetLayoutValue(wpsec_Margins, &TWPLayout::margb, v);
}

void TWPRTFSectionProps::SetMarginMirror(bool v) {
    SetLayoutValue(wpsec_PageMirror, &TWPLayout::marginmirror, v);
}

void TWPRTFSectionProps::SetDefaultTabstop(int32_t v) {
    TWPRTFSectionProps& t = Target(wpsec_TabDefault);
    if (t._Layout.deftabstop == v) return;
    t._Layout.deftabstop = v;
    if (t.FRTFData) t.ChangeStep();
}

void TWPRTFSectionProps::SetPageNumberingMode(TWPRTFSectionNumbering v) {
    SetLayoutValue(wpsec_PageNumberingMode, &TWPLayout::PageNumberingMode, v);
}

// The image is stored in this object even if it is a section, as no settings group covers it. Null
// removes it without registering anything.
void TWPRTFSectionProps::SetBackgroundImage(TWPObject* value) {
    FBackgroundImage = value;
    if (value && FRTFData) FRTFData->RegisterReferencedObject(value);
}

// ---------------------------------------------------------------------
// Updates and the pixel layout

void TWPRTFSectionProps::ChangeStep() {
    // While locked, a change is only noted, and any number of changes ends in one recalculation.
    if (FLocked > 0) {
        FNeedUpdate = true;
        return;
    }
    FNeedUpdate = false;
    _UpdatedPageSize = true;
    RecalcLayout();
}

void TWPRTFSectionProps::BeginUpdate() {
    // Only the outermost call resets the mark, so a nested one does not lose a change already
    // noted. The lock covers this object alone: changes that Target passes on to the header are
    // not held back by a section's lock.
    if (FLocked == 0) FNeedUpdate = false;
    ++FLocked;
}

bool TWPRTFSectionProps::EndUpdate() {
    // Read before ChangeStep clears it, so the caller learns whether something was pending. In a
    // nested call the lock still holds, and ChangeStep merely sets the mark again.
    const bool was = FNeedUpdate;
    if (FLocked > 0) --FLocked;
    if (FNeedUpdate) ChangeStep();
    return was;
}

void TWPRTFSectionProps::RecalcLayout() {
    // Without format tables there is no resolution to convert with, and the pixel layout stays as
    // it was.
    TWPRTFProps* props = FRTFData ? FRTFData->RTFProps() : nullptr;
    if (!props) return;
    TWPLayout& l = _Layout;
    // The minimum is written back to the twips layout, so a smaller stored distance is really
    // raised, not just in pixels.
    l.marg_header = std::max(l.marg_header, WPMinHeaderFooterDistanceTw);
    l.marg_footer = std::max(l.marg_footer, WPMinHeaderFooterDistanceTw);
    // In landscape the stored width runs down the paper.
    const int32_t rx = l.landscape ? props->FYPixelsPerInchCache : props->FXPixelsPerInchCache;
    const int32_t ry = l.landscape ? props->FXPixelsPerInchCache : props->FYPixelsPerInchCache;
    // 64-bit products: a sheet of 10,000 inches at printer resolution
    // overflows 32 bits before the division.
    auto px = [](int32_t tw, int32_t res) { return MulDivTrunc(tw, res, 1440); };
    TWPLayout& p = LayoutPIX;
    // Copying first brings over the fields that are no lengths, such as the landscape flag; the
    // lengths are then replaced one by one. At 96 pixels per inch, 11906 twips give 793, the
    // fraction being cut off.
    p = l;
    p.paperw = px(l.paperw, rx);
    p.margl = px(l.margl, rx);
    p.margr = px(l.margr, rx);
    p.deftabstop = px(l.deftabstop, rx);
    p.paperh = px(l.paperh, ry);
    p.margt = px(l.margt, ry);
    p.margb = px(l.margb, ry);
    p.marg_header = px(l.marg_header, ry);
    p.marg_footer = px(l.marg_footer, ry);
    // Computed from the pixel values already cut, so the parts add up exactly to the paper size:
    // 793 with margins of 96 on both sides leaves 601. These are the stored sides, not the turned
    // ones.
    papWidth = p.paperw - p.margl - p.margr;
    papHeight = p.paperh - p.margt - p.margb;
    // Must come last, so that the text is laid out with the new measures.
    FRTFData->ReformatAll(false);
}

void TWPRTFSectionProps::CopyLayoutData(const TWPRTFSectionProps* Source) {
    if (!Source || Source == this) return;
    // Goes into this object's own layout and not through Target. Groups that are not selected
    // therefore still read from the header.
    _Layout = Source->_Layout;
    ChangeStep();
}

// ---------------------------------------------------------------------
// Clearing and copying

void TWPRTFSectionProps::Clear() {
    // The defaults return to the FDefault values. The cast is valid because only a header passes
    // this test.
    if (IsDefaults()) {
        const auto* h = static_cast<const TTextHeader*>(this);
        _Layout.paperw = h->FDefaultPageWidth;
        _Layout.paperh = h->FDefaultPageHeight;
        _Layout.margl = h->FDefaultLeftMargin;
        _Layout.margr = h->FDefaultRightMargin;
        _Layout.margt = h->FDefaultTopMargin;
        _Layout.margb = h->FDefaultBottomMargin;
        _Layout.marg_header = h->FDefaultMarginHeader;
        _Layout.marg_footer = h->FDefaultMarginFooter;
        _Layout.landscape = h->FDefaultLandscape;
    } else {
        // A section gives up all its groups but takes over the header's values, so selecting a
        // group later starts from the current defaults.
        FSelect = {};
        const TWPRTFSectionProps& d = FHeader ? static_cast<TWPRTFSectionProps&>(*FHeader) : *this;
        _Layout.paperw = d._Layout.paperw;
        _Layout.paperh = d._Layout.paperh;
        _Layout.landscape = d._Layout.landscape;
        _Layout.margl = d._Layout.margl;
        _Layout.margr = d._Layout.margr;
        _Layout.margt = d._Layout.margt;
        _Layout.margb = d._Layout.margb;
        _Layout.marg_header = d._Layout.marg_header;
        _Layout.marg_footer = d._Layout.marg_footer;
        _Layout.deftabstop = d._Layout.deftabstop;
        _Layout.marginmirror = d._Layout.marginmirror;
        FPageSize = d.FPageSize;
    }
    FPageFrame = {};
    // The page keeps its landscape dimensions without the flag.
    if (_Layout.landscape) {
        // A stored 11906 by 16838 in landscape becomes 16838 by 11906 without the flag; PageWidth
        // and PageHeight answer the same as before.
        std::swap(_Layout.paperw, _Layout.paperh);
        _Layout.landscape = false;
    }
    if (FRTFData && FRTFData->RTFProps()) ChangeStep();
}

void TWPRTFSectionProps::Assign(const TWPRTFSectionProps* Source) {
    if (!Source || Source == this) return;
    // The selection has to be in place before the layout is copied, since the copy already
    // triggers the reformatting.
    FSelect = Source->FSelect;
    CopyLayoutData(Source);
}

// ---------------------------------------------------------------------
// Size and margins at once

bool TWPRTFSectionProps::SetPageWH(int32_t WidthTW, int32_t HeightTW, int32_t margl, int32_t margr,
                                   int32_t margt, int32_t margb, int32_t ToleranceTW) {
    // A locked section hands over the whole call, so comparing, locking and notifying all happen
    // on the object that holds the values.
    if (_Locked && FHeader && !IsDefaults())
        return FHeader->SetPageWH(WidthTW, HeightTW, margl, margr, margt, margb, ToleranceTW);
    const int32_t oldW = PageWidth(), oldH = PageHeight();
    const int32_t oldL = LeftMargin(), oldR = RightMargin(), oldT = TopMargin(),
                  oldB = BottomMargin();
    // A difference must exceed the tolerance to count: with 10, a width of 11900 leaves 11906
    // alone. The subtraction uses 64 bits so that far apart values do not overflow.
    auto differs = [ToleranceTW](int32_t a, int32_t b) {
        return std::llabs(int64_t(a) - int64_t(b)) > ToleranceTW;
    };
    bool set = false;
    BeginUpdate();
    try {
        // Zero or less means that the size is to stay. For margins only a negative value means
        // this, as 0 is a real margin.
        if (WidthTW > 0 && differs(WidthTW, oldW)) {
            SetPageWidth(WidthTW);
            set = true;
        }
        if (HeightTW > 0 && differs(HeightTW, oldH)) {
            SetPageHeight(HeightTW);
            set = true;
        }
        if (margl >= 0 && differs(margl, oldL)) {
            SetLeftMargin(margl);
            set = true;
        }
        if (margr >= 0 && differs(margr, oldR)) {
            SetRightMargin(margr);
            set = true;
        }
        if (margt >= 0 && differs(margt, oldT)) {
            SetTopMargin(margt);
            set = true;
        }
        if (margb >= 0 && differs(margb, oldB)) {
            SetBottomMargin(margb);
            set = true;
        }
    } catch (...) {
        // Puts all six measures back while the lock still holds, then releases it and passes the
        // exception on.
        SetPageWidth(oldW);
        SetPageHeight(oldH);
        SetLeftMargin(oldL);
        SetRightMargin(oldR);
        SetTopMargin(oldT);
        SetBottomMargin(oldB);
        EndUpdate();
        throw;
    }
    EndUpdate();
    // Follows EndUpdate, which does the pending recalculation when this is the outermost lock, and
    // is left out if no measure changed.
    if (set && FRTFData) FRTFData->BroadcastToEngines(WPMSG_PageLayoutChanged, nullptr, nullptr);
    return set;
}

bool TWPRTFSectionProps::SetPageWHPix(int32_t Width, int32_t Height, int32_t margl, int32_t margr,
                                      int32_t margt, int32_t margb, int32_t ToleranceTW) {
    // The lower bound prevents a division by zero. At 96 pixels per inch, 96 pixels become 1440
    // twips and -1 becomes -15, which still means "leave as it is".
    const int32_t res = std::max(1, WPScreenResolution());
    auto tw = [res](int32_t px) { return MulDivTrunc(px, 1440, res); };
    BeginUpdate();
    bool result = false;
    try {
        result = SetPageWH(tw(Width), tw(Height), tw(margl), tw(margr), tw(margt), tw(margb),
                           ToleranceTW);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return result;
}

bool TWPRTFSectionProps::SetPageWHCentimeter(float WidthTW, float HeightTW, float margl,
                                             float margr, float margt, float margb) {
    auto tw = [](float cm) {
        const double v = double(cm) / 2.54 * 1440;
        // Nonsense input stays out: it reads as "no value" for the setter.
        if (!std::isfinite(v) || v > double(INT32_MAX) || v < double(INT32_MIN)) return -1;
        return int32_t(kesto::platform::RoundHalfEven(v));
    };
    // The tolerance is 0, so a difference of a single twip is applied.
    return SetPageWH(tw(WidthTW), tw(HeightTW), tw(margl), tw(margr), tw(margt), tw(margb), 0);
}

int32_t TWPRTFSectionProps::RoundTwips(int32_t tw) const {
    TWPRTFProps* props = FRTFData ? FRTFData->RTFProps() : nullptr;
    if (!props || !props->FRoundTabs || props->FXPixelsPerInchCache == 0) return tw;
    // The unit selects which of the two grid steps is used; without a header it is centimetres. A
    // step of zero turns rounding off for that unit.
    const TWPUnit unit = FHeader ? FHeader->UsedUnit() : UnitCm;
    int32_t step = 0;
    if (unit != UnitCm && props->FRoundTabsDivForInch != 0)
        step = props->FRoundTabsDivForInch;
    else if (unit == UnitCm && props->FRoundTabsDivForCm != 0)
        step = props->FRoundTabsDivForCm;
    if (step <= 0) return tw;
    int32_t result;
    // Small positions move up to the first grid line instead of falling to zero: with a step of
    // 144, 10 gives 144, while 4 gives 0. Others go to the nearest line: 200 gives 144 and 220
    // gives 288.
    if (tw > 4 && tw < step)
        result = step;
    else
        result = int32_t((int64_t(tw) + step / 2) / step * step);
    // Near the right edge the text width wins over the grid. With 9026 twips of text and a step of
    // 144, 9050 rounds to 9072, which is less than one step away, so the result is 9026.
    const int32_t textWidth = PageWidth() - LeftMargin() - RightMargin();
    if (std::llabs(int64_t(result) - textWidth) < step) return textWidth;
    return result;
}

// ---------------------------------------------------------------------
// Text form

QByteArray TWPRTFSectionProps::AGetWPSS() const {
    TWPStringBuilder sb(500, 1252);
    auto entry = [&sb](const char* key, int32_t value) {
        sb.Append(key);
        sb.AppendChar(u':');
        sb.Append(int(value));
        sb.AppendChar(u';');
    };
    // An object without a header has nothing to fall back on and writes every group. The others,
    // the header included, write only what they have selected, for example
    // "landscape:0;paperw:11906;paperh:16838;".
    const bool all = !FHeader;
    const TWPLayout& l = _Layout;
    if (all || FSelect.contains(wpsec_PageSize)) {
        entry(kKeyLandscape, l.landscape ? 1 : 0);
        entry(kKeyPaperW, l.paperw);
        entry(kKeyPaperH, l.paperh);
    }
    if (all || FSelect.contains(wpsec_Margins)) {
        entry(kKeyMargR, l.margr);
        entry(kKeyMargL, l.margl);
        entry(kKeyMargT, l.margt);
        entry(kKeyMargB, l.margb);
        entry(kKeyMargHeader, l.marg_header);
        entry(kKeyMargFooter, l.marg_footer);
    }
    if (all || FSelect.contains(wpsec_TabDefault)) entry(kKeyDefTabStop, l.deftabstop);
    if (all || FSelect.contains(wpsec_PageMirror)) entry(kKeyMarginMirror, l.marginmirror ? 1 : 0);
    if (all || FSelect.contains(wpsec_PageNumberingMode))
        entry(kKeyPageNumberingMode, int32_t(l.PageNumberingMode));
    // These three have no value in the layout; being selected is the whole setting, so the number
    // written is 1.
    if (all || FSelect.contains(wpsec_SelectHeaderFooter)) entry(kKeySelectNewHdr, 1);
    if (all || FSelect.contains(wpsec_ResetOutlineNums)) entry(kKeyResetOutlNum, 1);
    if (all || FSelect.contains(wpsec_ResetPageNumber)) entry(kKeyResetPagNum, 1);
    // The numbering of the notes belongs to the whole document.
    if (const auto* defaults = dynamic_cast<const TTextHeader*>(this)) {
        // The default is left out, so missing keys stand for it.
        if (defaults->FootnoteNumbering() != wpNoteNumberDefault)
            entry(kKeyFootnoteNumbering, int32_t(defaults->FootnoteNumbering()));
        if (defaults->EndnoteNumbering() != wpNoteNumberDefault)
            entry(kKeyEndnoteNumbering, int32_t(defaults->EndnoteNumbering()));
    }
    return kesto::platform::ToCp1252(sb.GetString());
}

void TWPRTFSectionProps::ASetWPSS(const QByteArray& aWPCSSString) {
    // The selection is rebuilt from the keys found, and stays empty if the text cannot be parsed.
    // Layout values without a key keep what they had.
    FSelect = {};
    TWPStringBuilder sb(aWPCSSString.size() + 1, 1252);
    sb.Append(QByteArrayView(aWPCSSString));
    if (!sb.InitCSS()) return;
    TWPLayout& l = _Layout;
    for (TWPStringBuilderCSSElement kind = sb.NextCSSType(); kind != wpcssNone;
         kind = sb.NextCSSType()) {
        if (kind != wpcssValue) continue;
        const QString name = QString::fromLatin1(sb.CSSName()).trimmed();
        const int32_t v = sb.CSSValue();
        auto is = [&name](const char* key) {
            return AsciiSameText(name, QString::fromLatin1(key));
        };
        // Here the value counts, not the mere presence of the key: 0 removes the group from the
        // selection.
        auto flag = [this, v](TWPRTFSectionPropsSelectItem group) {
            if (v != 0)
                FSelect.insert(group);
            else
                FSelect.erase(group);
        };
        if (is(kKeyLandscape)) {
            l.landscape = v != 0;
            // One key selects its whole group. After "paperw:12240;" alone, the section also uses
            // its own height and orientation as they stood before.
            FSelect.insert(wpsec_PageSize);
        } else if (is(kKeyPaperW)) {
            // Capped like the setters do: the layout multiplies these.
            l.paperw = CapPageSize(v);
            FSelect.insert(wpsec_PageSize);
        } else if (is(kKeyPaperH)) {
            l.paperh = CapPageSize(v);
            FSelect.insert(wpsec_PageSize);
        } else if (is(kKeyMargR) || is(kKeyMargL) || is(kKeyMargT) || is(kKeyMargB) ||
                   is(kKeyMargHeader) || is(kKeyMargFooter)) {
            // All six margins share one branch; the reference picks the field, with the footer
            // distance as the remaining case.
            int32_t& field = is(kKeyMargR)        ? l.margr
                             : is(kKeyMargL)      ? l.margl
                             : is(kKeyMargT)      ? l.margt
                             : is(kKeyMargB)      ? l.margb
                             : is(kKeyMargHeader) ? l.marg_header
                                                  : l.marg_footer;
            field = v;
            FSelect.insert(wpsec_Margins);
        } else if (is(kKeyDefTabStop)) {
            l.deftabstop = v;
            FSelect.insert(wpsec_TabDefault);
        } else if (is(kKeyMarginMirror)) {
            l.marginmirror = v != 0;
            FSelect.insert(wpsec_PageMirror);
        } else if (is(kKeyPageNumberingMode)) {
            l.PageNumberingMode = TWPRTFSectionNumbering(v & 0xFF);
            FSelect.insert(wpsec_PageNumberingMode);
        } else if (is(kKeySelectNewHdr)) {
            flag(wpsec_SelectHeaderFooter);
        } else if (is(kKeyResetOutlNum)) {
            flag(wpsec_ResetOutlineNums);
        } else if (is(kKeyResetPagNum)) {
            flag(wpsec_ResetPageNumber);
        } else if (is(kKeyFootnoteNumbering) || is(kKeyEndnoteNumbering)) {
            // A single section ignores these keys, because only the header has the fields.
            if (auto* defaults = dynamic_cast<TTextHeader*>(this)) {
                if (is(kKeyFootnoteNumbering))
                    defaults->SetFootnoteNumbering(NoteNumberingOf(v));
                else
                    defaults->SetEndnoteNumbering(NoteNumberingOf(v));
            }
        }
    }
}

// ---------------------------------------------------------------------
// Queries

int32_t TWPRTFSectionProps::PageCount() {
    TWPRTFDataBlock* body =
        FRTFData ? FRTFData->Find(wpIsBody, wpraOnAllPages, QString()) : nullptr;
    if (!body) {
        FLastCount = 0;
        return 0;
    }
    const int32_t n = body->_PageListCount();
    // With no pages laid out the last count is given instead of 0, so the answer holds while the
    // page list is empty. Without a body the remembered count is reset as well.
    if (n > 0) {
        int32_t count = 0;
        for (int32_t i = 0; i < n; ++i)
            if (const TWPVirtPage* p = body->GetAPage(i); p && p->SectionID() == FSectionID)
                ++count;
        FLastCount = count;
    }
    return FLastCount;
}

TParagraph* TWPRTFSectionProps::UsedByPar() const {
    TWPRTFDataBlock* body =
        FRTFData ? FRTFData->Find(wpIsBody, wpraOnAllPages, QString()) : nullptr;
    if (!body) return nullptr;
    // The section number alone is not enough: later paragraphs may carry it too, and only the one
    // marked as a section start is wanted. Null means that no paragraph starts this section.
    for (TParagraph* p = body->_FFirstPar(); p; p = p->Next())
        if (p->SectionID == FSectionID && p->prop.contains(paprNewSection)) return p;
    return nullptr;
}

// Compares the sizes as seen, so 11906 by 16838 in landscape equals 16838 by 11906 in portrait. A
// null section never matches.
bool TWPRTFSectionProps::SamePageSize(const TWPRTFSectionProps* AsSection) const {
    return AsSection && PageWidth() == AsSection->PageWidth() &&
           PageHeight() == AsSection->PageHeight();
}

// ---------------------------------------------------------------------
// The document defaults

TTextHeader::TTextHeader(TWPRTFDataCollectionBase* RTFData) : TWPRTFSectionProps(RTFData, nullptr) {
    // Must precede Clear, which uses this pointer to recognise the defaults and would otherwise
    // take the branch for sections.
    FHeader = this;
    FSelect = {wpsec_PageSize, wpsec_Margins, wpsec_TabDefault, wpsec_PageMirror,
               wpsec_PageNumberingMode};
    Clear();
    // Clear does not touch the tab stop of the defaults, so its starting value of half an inch is
    // set here, and a later Clear keeps whatever is set then.
    _Layout.deftabstop = 720;
}

void TTextHeader::Clear() {
    FSelect = {wpsec_PageSize, wpsec_Margins, wpsec_TabDefault, wpsec_PageMirror};
    FFootnoteNumbering = FEndnoteNumbering = wpNoteNumberDefault;
    // A page always leaves some room between its margins.
    FDefaultPageWidth = std::max(FDefaultPageWidth, FDefaultLeftMargin + FDefaultRightMargin + 100);
    // Top and bottom margins of 1440 require a height of at least 2980. A smaller default is
    // raised for good, since the default itself is changed.
    FDefaultPageHeight =
        std::max(FDefaultPageHeight, FDefaultTopMargin + FDefaultBottomMargin + 100);
    BeginUpdate();
    TWPRTFSectionProps::Clear();
    EndUpdate();
}

void TTextHeader::Assign(const TWPRTFSectionProps* Source) {
    const auto* src = dynamic_cast<const TTextHeader*>(Source);
    // A plain section has no FDefault values to offer, so only its selection and layout are taken.
    // Null also ends up here and is turned away by the base method.
    if (!src) {
        TWPRTFSectionProps::Assign(Source);
        return;
    }
    if (src == this) return;
    const int32_t tab = src->_Layout.deftabstop;
    _Layout = src->_Layout;
    // The defaults come along with the layout; otherwise the next Clear would return to the page
    // this object had before.
    FDefaultPageWidth = src->FDefaultPageWidth;
    FDefaultPageHeight = src->FDefaultPageHeight;
    FDefaultTopMargin = src->FDefaultTopMargin;
    FDefaultBottomMargin = src->FDefaultBottomMargin;
    FDefaultRightMargin = src->FDefaultRightMargin;
    FDefaultLeftMargin = src->FDefaultLeftMargin;
    FDefaultLandscape = src->FDefaultLandscape;
    FDefaultMarginHeader = src->FDefaultMarginHeader;
    FDefaultMarginFooter = src->FDefaultMarginFooter;
    FDefaultPageSize = src->FDefaultPageSize;
    _Layout.deftabstop = tab;
    FPrintHeaderFooterInPageMargins = src->FPrintHeaderFooterInPageMargins;
    FFootnoteNumbering = src->FFootnoteNumbering;
    FEndnoteNumbering = src->FEndnoteNumbering;
    ChangeStep();
}

void TTextHeader::SetDefaultWH(const TWPRTFSectionProps* SourcePW) {
    if (!SourcePW) return;
    // Reads the source's own layout even for groups it has not selected. The current page does not
    // change; the values take effect at the next Clear, which also resolves the landscape flag
    // copied with them.
    const TWPLayout& l = SourcePW->_Layout;
    FDefaultPageWidth = l.paperw;
    FDefaultPageHeight = l.paperh;
    FDefaultLeftMargin = l.margl;
    FDefaultRightMargin = l.margr;
    FDefaultTopMargin = l.margt;
    FDefaultBottomMargin = l.margb;
    FDefaultLandscape = l.landscape;
    FDefaultMarginHeader = l.marg_header;
    FDefaultMarginFooter = l.marg_footer;
}

} // namespace verbora
