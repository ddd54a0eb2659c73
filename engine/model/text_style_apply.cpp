// Queued attribute changes, the numbering level and the layout queries of an
// attribute set.
#include "engine/model/text_style.h"

#include "engine/model/document_link.h"
#include "engine/model/number_levels.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style_p.h"
#include "platform/numbers.h"

#include <algorithm>
#include <climits>

namespace verbora {

namespace {
// Default tab step when the document gives none, and the margin kept free at
// the right when indenting.
constexpr int32_t kFallbackTabstop = 360;
// With a text area of 9000 and no right indent, wpIncIndent moves the left indent to 8640 at most.
constexpr int32_t kRightIndentReserve = 360;
constexpr int32_t kDefaultNumberStep = 360;

// Takes 64 bits so that signed C and unsigned B arrive unchanged, before the callers narrow them
// to uint8_t. Without this test 257 would be narrowed to 1 and change a different attribute.
bool ValidCode(int64_t code) {
    return code >= 1 && code <= 255;
}
} // namespace

// ---------------------------------------------------------------------------
// Document, layout queries

TWPDocumentLink* TWPTextStyle::OwnerDocument() {
    // The first attached document stands for the owner. The result is null for a set without
    // properties or with nothing attached, so callers test it.
    return (FRTFProps && FRTFProps->AttachedRTFDataCount() > 0) ? FRTFProps->AttachedRTFData(0)
                                                                : nullptr;
}

int32_t TWPTextStyle::TextAreaWidth() {
    TWPDocumentLink* doc = (FRTFProps && FRTFProps->AttachedRTFDataCount() > 0)
                               ? FRTFProps->AttachedRTFData(0)
                               : nullptr;
    // Without a document the width is INT32_MAX, so the right-hand limit in wpIncIndent has
    // practically no effect.
    return doc ? doc->PageTextAreaWidth() : INT32_MAX;
}

// first is both input and result. A negative value only becomes 0. Otherwise the step comes from
// the number indent, then from the first indent, and with neither a positive left gives -left,
// which replaces first instead of being added to it.
void TWPTextStyle::Frm_CalcIndent(int32_t& first, int32_t left) {
    if (first < 0) {
        first = 0;
        return;
    }
    int32_t step = AGetDef(WPAT_NumberINDENT, 0);
    if (step == 0) step = AGetDef(WPAT_IndentFirst, 0);
    if (step == 0) {
        if (left > 0) {
            first = -left;
            return;
        }
        step = kDefaultNumberStep;
    }
    // The step is in 1/1440 inch and is converted to pixels before it is added: 360 at 96 pixels
    // per inch adds 360 * 96 / 1440 = 24.
    const int32_t ppi = FRTFProps ? FRTFProps->FXPixelsPerInchCache : 96;
    first += kesto::platform::MulDivTrunc(step, ppi, 1440);
}

// ---------------------------------------------------------------------------
// Numbering

TWPTextStyle* TWPTextStyle::GetNumberStyleEx(int32_t& level, bool& skipNumber,
                                             TWPRTFStyleElement*& element) {
    // The outputs are reset first, so they hold defined values on each return path, the early ones
    // included.
    level = 0;
    skipNumber = false;
    element = nullptr;
    // Only a paragraph belongs to a document whose options count here.
    TWPDocumentLink* doc = IsParagraphSet() ? OwnerDocument() : nullptr;
    // In this mode the result is a set from the base style chain and element stays null.
    // GetNumberStyleEle therefore returns null here even when IsNumbered is true.
    if (doc && doc->NumberingControlledByStyles()) {
        // Numbering by paragraph styles: the nearest set with a numbering mode.
        TWPTextStyle* style = this;
        // The search starts with this set itself. The depth limit ends it when base styles refer
        // to each other in a circle.
        for (int depth = 0; style && depth < kMaxBaseStyleDepth; ++depth) {
            if (style->AGetDef(WPAT_NumberMode, 0) > 0) {
                level = style->AGetDef(WPAT_NumberLevel, 0);
                return style;
            }
            style = style->ABaseStyle();
        }
        skipNumber = true;
        return nullptr;
    }
    TWPRTFNumberStyleCollection* numbers = FRTFProps ? FRTFProps->NumberStyles() : nullptr;
    if (!numbers) return nullptr;
    // The lookup also receives level and skipNumber, so both can differ from their reset values
    // when it returns.
    element = numbers->FindParNumberStyle(this, level, skipNumber);
    return element ? element->TextStyle() : nullptr;
}

TWPTextStyle* TWPTextStyle::GetNumberStyle(int32_t& level, bool& skipNumber) {
    TWPRTFStyleElement* element = nullptr;
    return GetNumberStyleEx(level, skipNumber, element);
}

TWPRTFStyleElement* TWPTextStyle::GetNumberStyleEle() {
    int32_t level = 0;
    bool skip = false;
    TWPRTFStyleElement* element = nullptr;
    GetNumberStyleEx(level, skip, element);
    return element;
}

bool TWPTextStyle::IsNumbered() {
    int32_t level = 0;
    bool skip = false;
    // Both tests are needed: a numbering style can be found while the paragraph is still marked to
    // go without its number.
    return GetNumberStyle(level, skip) != nullptr && !skip;
}

// A stored level other than 0 wins. Without one, a numbering style that belongs to a group counts
// as level 1, and anything else as 0.
int32_t TWPTextStyle::NumberingLevel() {
    const int32_t level = AGetDef(WPAT_NumberLevel, 0);
    if (level != 0) return level;
    const int32_t id = AGetDef(WPAT_NumberStyle, 0);
    TWPRTFNumberStyleCollection* numbers = FRTFProps ? FRTFProps->NumberStyles() : nullptr;
    TWPRTFStyleElement* e = (numbers && id != 0) ? numbers->GetStyle(id) : nullptr;
    return (e && e->Group() > 0) ? 1 : 0;
}

void TWPTextStyle::SetNumberingLevel(int32_t level) {
    const int32_t current = NumberingLevel();
    // Levels outside 0 to kMaxNumberLevel are ignored, and so is the current one. As a grouped
    // style without a stored level already reads as 1, asking for 1 there writes nothing.
    if (level < 0 || level > kMaxNumberLevel || level == current) return;
    TWPRTFNumberStyleCollection* numbers = FRTFProps ? FRTFProps->NumberStyles() : nullptr;
    // A group item is assigned only on the step from unnumbered to numbered. Going from level 2 to
    // 3 keeps the numbering style and changes the level alone. The group array is set up before an
    // item is taken from it.
    if (level > 0 && current == 0 && numbers) {
        numbers->InitGroupArray(-1);
        if (TWPRTFStyleElement* item = numbers->GetGroupItem(level))
            ASet(WPAT_NumberStyle, item->id());
    }
    ASet(WPAT_NumberLevel, level);
    // This follows the writes above because GetNumberStyleEle looks the style up from this set, so
    // the indents have to match the new style and level. The reformat is needed even when no
    // numbering collection exists.
    if (IsParagraphSet()) {
        if (numbers)
            if (TWPRTFStyleElement* e = GetNumberStyleEle()) numbers->ApplyIndents(e, this);
        MarkForReformat();
    }
}

// ---------------------------------------------------------------------------
// Background image

void TWPTextStyle::SetBackgroundImage(TWPObject* image) {
    // Clearing the image on a set that has no rare block leaves it without one.
    if (FStyleRare || image) StyleRare().BackgroundImage = image;
    if (!image || !RTFDataBlock()) return;
    if (TWPDocumentLink* doc = OwnerDocument()) doc->RegisterReferencedObject(image);
}

// Returns 0 on each path, whether or not an image was stored. Without a data block or a document
// nothing is requested and the present image stays.
int TWPTextStyle::BackgroundImageLoad(TWPCustomTextReader* reader, const QString& loadPath,
                                      const QString& url) {
    if (!RTFDataBlock()) return 0;
    TWPDocumentLink* doc = OwnerDocument();
    if (!doc) return 0;
    SetBackgroundImage(doc->RequestImageObject(reader, loadPath, url));
    return 0;
}

// ---------------------------------------------------------------------------
// Queued changes

void TWPTextStyle::ApplyChanges(const std::vector<TWPTextStyleApplyRec>& changes, int highIndex,
                                bool charAttr, int count) {
    // highIndex is the last index to apply, not a count: 4 with three records gives 3, and -1
    // gives 0. The sum is made in 64 bits so that INT_MAX does not overflow.
    int n = std::min<int64_t>(int64_t(highIndex) + 1, int64_t(changes.size()));
    // A negative count sets no further limit. With five records, highIndex 4 and count 2, the
    // first two are applied.
    if (count >= 0) n = std::min(n, count);
    if (n <= 0) return;

    const bool isPar = IsParagraphSet();
    TWPDocumentLink* doc = isPar ? OwnerDocument() : nullptr;
    // Kept as a function because wpAutoIndent asks for the document's step again after q may have
    // been replaced.
    auto documentTabstop = [&] {
        const int32_t q = doc ? doc->DefaultTabstop() : 0;
        return q > 0 ? q : kFallbackTabstop;
    };
    // q lasts for the whole queue. A wpAutoIndent record replaces it, and later wpIncIndent
    // records then work with that step.
    int32_t q = isPar ? documentTabstop() : kFallbackTabstop;
    const bool numberAware = isPar && !(doc && doc->NumberingIndentsOff());
    TWPRTFNumberStyleCollection* numbers = FRTFProps ? FRTFProps->NumberStyles() : nullptr;

    // Takes left and first indent from a numbering style that holds both.
    auto takeNumberIndents = [&](TWPTextStyle* numStyle) {
        // Both indents must be present, otherwise nothing is written and the caller falls back to
        // tab stops. Taking only one would mix the numbering's indent with the paragraph's own.
        if (!numStyle || !numStyle->AHasAttrib(WPAT_IndentLeft) ||
            !numStyle->AHasAttrib(WPAT_IndentFirst))
            return false;
        ASetNeutral(WPAT_IndentFirst, numStyle->AGetDef(WPAT_IndentFirst, 0));
        ASetNeutral(WPAT_IndentLeft, numStyle->AGetDef(WPAT_IndentLeft, 0));
        return true;
    };

    // Records are applied in order on the live set, so each one sees the values left by those
    // before it.
    for (int i = 0; i < n; ++i) {
        const TWPTextStyleApplyRec& rec = changes[i];
        const int32_t A = rec.AValue;
        const uint32_t B = rec.BValue;
        // The fields change roles with the operation. In most attribute operations C is the code
        // and A or B the value, but in wpStyleAInc B is the code and A the step.
        const int32_t C = rec.CValue;
        switch (rec.Op) {
        case wpStyleAClear:
            // Undo is recorded while the old values still exist. The swap then empties the array
            // and frees its storage, and because it bypasses the setters the update has to be
            // requested by hand.
            RecordUndo();
            TWPCompactArray<uint32_t>().swap(FParAttrVal);
            ANeedUpdateProps();
            break;
        case wpStyleASetBaseStyle:
            ASetBaseStyle(A);
            break;
        case wpStyleASet:
            if (ValidCode(C)) ASet(uint8_t(C), A);
            break;
        case wpStyleADel:
            if (ValidCode(C)) ADel(uint8_t(C));
            break;
        case wpStyleAAdd:
            if (ValidCode(C)) ASetAdd(uint8_t(C), int32_t(B));
            break;
        case wpStyleASub:
            if (ValidCode(C)) ASetDel(uint8_t(C), int32_t(B));
            break;
        case wpStyleAInc:
            if (B == WPAT_NumberLevel) {
                // C is the lower bound. From an inherited level 2 with C = 0, a step of -1 gives
                // 1, while -3 gives max(-1, 0) = 0, which removes the numbering below.
                int32_t level = std::max(AGetDefInherited(WPAT_NumberLevel, 0) + A, C);
                TWPRTFStyleElement* e = GetNumberStyleEle();
                if ((!e || e->Group() == 0) && level > 0 && numbers &&
                    numbers->InitGroupArray(-1) > 0)
                    if (TWPRTFStyleElement* item = numbers->GetGroupItem(level))
                        ASet(WPAT_NumberStyle, item->id());
                if (level < 1) {
                    ADel(WPAT_NumberLevel);
                    ADel(WPAT_NumberStyle);
                    // Where numbering governs the indents, the first indent goes together with the
                    // number, so no hanging line is left behind.
                    if (numberAware) ADel(WPAT_IndentFirst);
                } else if (level <= kMaxNumberLevel) {
                    ASet(WPAT_NumberLevel, level);
                }
            } else if (B == WPAT_CharFontSize) {
                // An increment needs a size to start from. If neither the set nor its base styles
                // give one, the document's size is stored first, in hundredths of a point: 11 pt
                // becomes 1100.
                if (AGetDefInherited(WPAT_CharFontSize, 0) <= 0) {
                    if (TWPDocumentLink* d = OwnerDocument()) {
                        int32_t size = 0;
                        if (!d->ANSITextAttrFontSize(size))
                            size = int32_t(
                                kesto::platform::RoundHalfEven(d->DefaultFontSizePt() * 100.0));
                        if (size > 0) ASet(WPAT_CharFontSize, size);
                    }
                }
                AInc(WPAT_CharFontSize, A, C);
            } else if (ValidCode(B)) {
                AInc(uint8_t(B), A, C);
            }
            break;
        case wpCharAClear:
            // charAttr guards the wpCharA operations only. wpClearCharAttr further down clears the
            // same range without asking for it.
            if (charAttr) ADelAllFromTo(WPAT_CharFont, WPAT_CharStyleSheet);
            break;
        case wpCharASet:
            if (charAttr && ValidCode(C)) ASet(uint8_t(C), A);
            break;
        case wpCharAAdd:
        case wpCharASub:
            if (charAttr && ValidCode(C)) {
                // Style bits switched either way become decided bits.
                if (C == WPAT_CharStyleON) ASetAdd(WPAT_CharStyleMask, int32_t(B));
                if (rec.Op == wpCharAAdd)
                    ASetAdd(uint8_t(C), int32_t(B));
                else
                    ASetDel(uint8_t(C), int32_t(B));
            }
            break;
        case wpCharADel:
            if (charAttr && ValidCode(C)) ADel(uint8_t(C));
            break;
        case wpCharAMask:
            if (charAttr) {
                // Here C is not an attribute code but the value for the style bits, and A is the
                // mask that goes with it.
                ASet(WPAT_CharStyleMask, A);
                ASet(WPAT_CharStyleON, C);
            }
            break;
        case wpCharAIncrement:
            break;
        case wpTabClear:
            TabstopClear();
            break;
        case wpTabSet:
            TabstopSet(A, B);
            break;
        case wpTabMove:
            TabstopMove(A, C);
            break;
        case wpTabDel:
            TabstopDelete(A);
            break;
        case wpSetStyle:
            SetStyle(A, (B & 1u) != 0, (B & 2u) != 0);
            break;
        case wpAddCAFS:
        case wpDelCAFS:
            break;
        case wpSetNumberIndent:
            if (numbers)
                if (TWPRTFStyleElement* e = GetNumberStyleEle()) numbers->ApplyIndents(e, this);
            break;
        // Only the sign of A counts: negative goes to the previous stop, zero or positive to the
        // next.
        case wpIncIndent: {
            bool fromNumbering = false;
            if (numberAware) {
                TWPRTFStyleElement* e = GetNumberStyleEle();
                if (e && e->Group() > 0) fromNumbering = takeNumberIndents(e->TextStyle());
            }
            if (!fromNumbering) {
                const int32_t L = AGetDef(WPAT_IndentLeft, 0);
                TTabKind kind = tkLeft;
                int32_t pos = 0;
                if (A < 0) {
                    TabstopGetPrev(L, pos, q, kind);
                    // A stop more than three steps away is too far for one command, so a single
                    // step is used. With L = 2000, q = 360 and a stop at 500, the distance 1500
                    // exceeds 1080 and pos becomes 1640.
                    if (int64_t(L) - pos > 3 * int64_t(q)) pos = L - q;
                    if (pos < 1) {
                        // No indent is left to take away. The entries after
                        // this one still apply.
                        ADel(WPAT_IndentLeft);
                        // Leaves the switch, so the normalisation below is skipped as well.
                        break;
                    }
                    ASet(WPAT_IndentLeft, pos);
                } else {
                    pos = L;
                    TabstopGetNext(L, INT32_MAX, q, kind, pos);
                    if (int64_t(pos) - L > 3 * int64_t(q)) pos = L + q;
                    // Worked out in 64 bits, since a negative right indent could push INT32_MAX
                    // over the edge.
                    const int64_t limit = int64_t(TextAreaWidth()) -
                                          AGetDefInherited(WPAT_IndentRight, 0) -
                                          kRightIndentReserve;
                    if (pos > limit) {
                        // Already at the right: the indent stays as it is.
                    } else if (pos < 1) {
                        ADel(WPAT_IndentLeft);
                    } else {
                        ASet(WPAT_IndentLeft, pos);
                    }
                }
            }
            // Normalisation: a hanging first line never reaches left of the
            // page, and a numbered paragraph keeps the number's indent.
            int32_t L = AGetDef(WPAT_IndentLeft, 0);
            int32_t F = AGetDef(WPAT_IndentFirst, 0);
            int32_t level = 0;
            bool skip = false;
            TWPTextStyle* numStyle = GetNumberStyle(level, skip);
            // With F = -360 and L = 0 the left indent becomes 360, so the first line starts at 0
            // instead of left of it.
            if (F < 0 && L == 0) {
                L = -F;
            } else if (numStyle && numStyle->AGetDef(WPAT_IndentLeft, q) > L) {
                L = numStyle->AGetDef(WPAT_IndentLeft, q);
                F = -L;
                ASet(WPAT_IndentFirst, F);
            }
            if (L < 0) L = 0;
            ASet(WPAT_IndentLeft, L);
            // Limits the hang to the left indent: L = 360 with F = -500 would start at -140, so F
            // becomes -360.
            if (F < 0 && int64_t(L) + F < 0) ASet(WPAT_IndentFirst, -L);
            break;
        }
        case wpAutoIndent: {
            q = A > 0 ? A : (isPar ? documentTabstop() : kFallbackTabstop);
            int32_t level = 0;
            bool skip = false;
            // Unlike wpIncIndent, this accepts a numbering style without a group. When it supplies
            // both indents the tab stops are not consulted.
            if (numberAware && takeNumberIndents(GetNumberStyle(level, skip))) break;
            const int32_t L = AGetDef(WPAT_IndentLeft, 0);
            TTabKind kind = tkLeft;
            int32_t P = 0;
            TabstopGetPrev(L, P, q, kind);
            // Without an earlier stop the left indent moves on to the next one and the first line
            // stays where it was. From L = 0 to a stop at 360, left becomes 360 and first -360.
            // The limit for a far stop is four steps here, not three.
            if (P == 0) {
                P = L;
                TabstopGetNext(L, INT32_MAX, q, kind, P);
                if (int64_t(P) - L > 4 * int64_t(q)) P = L + q;
                ASet(WPAT_IndentLeft, P);
            }
            ASet(WPAT_IndentFirst,
                 int32_t(std::clamp<int64_t>(int64_t(L) - P, INT32_MIN, INT32_MAX)));
            break;
        }
        case wpClearParAttr:
            ADelAllFromTo(WPAT_IndentLeft, WPAT_GROUPLEVEL);
            break;
        case wpClearCharAttr:
            ADelAllFromTo(WPAT_CharFont, WPAT_CharStyleSheet);
            break;
        case wpClearParAttrOverride:
            ADelAllDefinedIn(ABaseStyle());
            break;
        case wpClearCharAttrOverride:
            break;
        case wpParSetWPCSS:
            // Cleared first: no merge, no keep.
            // Short names are read too; long names are always understood.
            if (FRTFProps) ASetWPSS(FRTFProps->FCurrentWPCSS, false, true, false);
            break;
        }
    }
}

} // namespace verbora
