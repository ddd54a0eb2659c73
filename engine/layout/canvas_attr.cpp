// The paint attributes of a text position: colours, underline, strike-out,
// capitalisation, hidden state and the special-text styles in force, and
// the canvas font, brush and text colour that follow from them.
#include "engine/document/custom_syntax.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_defaults.h"
#include "engine/layout/paragraph_char_props.h"
#include "engine/layout/text_measure.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/char_attr_stack.h"
#include "engine/model/colors_text.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "platform/codepage.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <QChar>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace verbora {

namespace {

// Bounds the loop over the special-text kinds in SetCanvasAttr, where the counter serves both as
// the kind and as the argument of SpecialTextAttr. A kind numbered 13 or higher would get no style
// there.
constexpr int kSpecialKindCount = 13;
// Bit 9 of CharEffect: the text is drawn as an outline.
constexpr uint16_t kCharEffectOutline = 1u << 9;

// The positions of the object characters of one paragraph, found so far
// from its start. Painting asks for the objects before every run it
// starts; looking from the paragraph start each time made a long
// paragraph cost the square of its length. The scan goes on from where it
// stopped and is kept for the paragraph last asked about, as long as no
// text or tree change happened and no object slot was added since.
struct ObjectScan {
    // The pointer is compared together with the id, because the address of a deleted paragraph can
    // be reused by another one.
    const TParagraph* par = nullptr;
    uint32_t id = 0;
    uint64_t textGeneration = 0;
    uint64_t treeGeneration = 0;
    int32_t slotCount = 0;
    int32_t scanned = 0; // positions below this one were looked at
    // Ascending, because the scan appends while moving forward; the binary search in SetCanvasAttr
    // relies on this.
    std::vector<int32_t> positions;
};

// Counts the positions looked at on this thread. It is never reset here, so a caller measuring
// work has to take the difference of two readings.
thread_local int64_t tObjectScanSteps = 0;

// Every object position below `pos` (and possibly some beyond), ascending.
const std::vector<int32_t>& ObjectsBefore(const TParagraph* par, int32_t pos) {
    // One scan per thread, so no lock is needed. The returned reference points into it, and the
    // next call on the same thread may clear or extend the list.
    thread_local ObjectScan scan;
    const uint64_t text = TParagraph::TextGeneration();
    const uint64_t tree = TParagraph::TreeGeneration();
    if (scan.par != par || scan.id != par->IDPTR() || scan.textGeneration != text ||
        scan.treeGeneration != tree || scan.slotCount != par->ObjectSlotCount()) {
        scan.par = par;
        scan.id = par->IDPTR();
        scan.textGeneration = text;
        scan.treeGeneration = tree;
        scan.slotCount = par->ObjectSlotCount();
        scan.scanned = 0;
        scan.positions.clear();
    }
    // A first call with pos 100 looks at 0 to 99, and a second with pos 150 just at 100 to 149. A
    // call with pos 40 after that looks at nothing and still returns objects up to 149, so the
    // caller must cut the list at its own position.
    const int32_t until = std::min(pos, par->CharCount);
    tObjectScanSteps += std::max(0, until - scan.scanned);
    // The character comparison comes first, so IsCharObject is asked just for characters low
    // enough to stand for an object.
    for (int32_t i = scan.scanned; i < until; ++i)
        if (par->CharItem[size_t(i)] <= WPLastNonTextChar && par->IsCharObject(i))
            scan.positions.push_back(i);
    // Must not move backwards when an earlier position is asked for, or the next scan would append
    // the same positions twice.
    scan.scanned = std::max(scan.scanned, until);
    return scan.positions;
}

} // namespace

int64_t WPObjectScanSteps() {
    return tObjectScanSteps;
}

// Also writes the computed height back into InputValues, from where SetCanvasAttr reports it.
// Without a canvas it returns first and the height stays as it was.
void TWPTextMeasure::SelectFontFromInput(TWPFontCacheInput& InputValues,
                                         kesto::platform::Canvas* canvas, TColor color) {
    if (!canvas) return;
    kesto::platform::Font font;
    font.name = FontNameOfInput(InputValues);
    InputValues.CurrFontHeight = FontHeightOfInput(InputValues);
    font.height = -InputValues.CurrFontHeight;
    font.bold = InputValues.IsBold;
    font.italic = InputValues.IsItalic;
    font.color = ColorToQColor(color);
    canvas->setFont(font);
}

// Returns the style to apply, or null for none. After an event the result can be the shared
// FEventCharacterAttr, whose contents last until the next call that fires the event. Without that
// object the handler works on Input itself.
TCharacterAttr* TWPTextMeasure::GetSpecialTextStyle(TCharacterAttr* Input, bool Printing,
                                                    TParagraph* par, int32_t posinpar) {
    TCharacterAttr* result = Input;
    if (Input && Input->UseOnGetAttrColorEvent() && F.FOnGetAttrColor && *F.FOnGetAttrColor) {
        // The handler gets a copy it may change or replace.
        if (F.FEventCharacterAttr) {
            F.FEventCharacterAttr->Assign(Input);
            F.FEventCharacterAttr->__SetFCharStyle(Input->CharStyle());
            result = F.FEventCharacterAttr;
        }
        void* sender =
            FEngine.MeasuringEngine() ? FEngine.MeasuringEngine()->FHostControl : nullptr;
        (*F.FOnGetAttrColor)(sender, result, par, posinpar);
        // The caller has tested the original style for printing, but the handler may have changed
        // the flag or put another style in its place, so the result is tested again.
        if (result && Printing && !result->AlsoUseForPrintout()) result = nullptr;
    }
    return result;
}

// Works in layers: gather the special-text kinds, merge the attributes, fill the output from them,
// lay the special-text styles over it, then set up the canvas. aCanvas may be null, in which case
// just CanvasExtraParams is filled. A stack passed as BaseCA must already be positioned, since no
// objects are replayed into it here.
void TWPTextMeasure::SetCanvasAttr(TParagraph* par, int32_t pos_in_par,
                                   kesto::platform::Canvas* aCanvas, bool ChooseHotStyle,
                                   bool Printing, TWPPaintExtraParams& CanvasExtraParams,
                                   TWPCharAttrStack* BaseCA, bool DontCheckObjects,
                                   bool CheckOnlyThisObject, char16_t cw) {
    CanvasExtraParams = TWPPaintExtraParams{};
    if (!par) return;
    TWPRTFDataCollectionBase* doc = Document();
    TWPRTFProps* props = RTFProps();
    TWPRTFEngineBasis* engine = FEngine.MeasuringEngine();
    const TWPViewOptionsEx view = engine ? engine->ViewOptionsEx() : TWPViewOptionsEx{};
    TWPAttrCache* cache = props ? props->Attributes() : nullptr;

    // A stack of our own when the caller has none; positioned below.
    // On the stack: this is asked at every run of every line painted.
    std::optional<TWPCharAttrStack> ownStack;
    TWPCharAttrStack* stack = BaseCA ? BaseCA : &ownStack.emplace(doc);

    // False also for the position at CharCount, which takes the paragraph's LoadedCharAttr instead
    // of a character's word.
    const bool inText = pos_in_par >= 0 && pos_in_par < par->CharCount;
    {
        // Special-text kinds start from those inherited by the paragraph.
        TWPSpecialCharacterAttrKinds& kinds = CanvasExtraParams.SpecialTextFlags;
        kinds = par->InheritedFlags();
        if (DontCheckObjects) {
            if (CheckOnlyThisObject && inText)
                if (TWPTextObj* obj = par->GetObjectRef(pos_in_par))
                    obj->UpdateSpecialTextFlags(kinds, true, true);
        } else if (par->HasObjects()) {
            const std::vector<int32_t>& known = ObjectsBefore(par, pos_in_par);
            // Objects at the position itself are left out. With objects at 3, 8 and 12 and
            // position 8, just the one at 3 is replayed.
            const auto end = std::lower_bound(known.begin(), known.end(), pos_in_par);
            auto first = known.begin();
            // Far into a paragraph with many objects just the nearest ones are replayed, which
            // limits the work per run. An object further back then has no effect on the kinds or
            // the own stack.
            if (pos_in_par > WPShortObjectReplayFrom && end - first > WPShortObjectReplayCount)
                first = end - WPShortObjectReplayCount;
            // A copy: what the objects do must not meet a scan changed under it.
            const std::vector<int32_t> objects(first, end);
            for (int32_t at : objects) {
                TWPTextObj* obj = par->GetObjectRef(at);
                if (!obj || obj->ObjType() == wpobjFootnote) continue;
                obj->UpdateSpecialTextFlags(kinds, true, true);
                // paprIgnoreSPANStyles keeps the object's attributes off the stack, while the
                // kinds above are updated all the same.
                if (ownStack && !par->prop.contains(paprIgnoreSPANStyles)) ownStack->Handle(obj);
            }
        }
    }
    TWPSpecialCharacterAttrKinds& kinds = CanvasExtraParams.SpecialTextFlags;

    // The attribute word of the position, or of the paragraph end.
    uint32_t word = inText && par->HasAttr() && size_t(pos_in_par) < par->CharAttr.size()
                        ? std::as_const(par->CharAttr)[size_t(pos_in_par)]
                        : par->LoadedCharAttr();
    // The spell marks are kept beside the words.
    if (inText) word |= par->SpellMarks.At(pos_in_par);
    // Comes after the spell marks are added, because CalcAttr replaces the whole word: the
    // attribute index and the web-link and spelling flags read below all come from its result.
    if (F._AbstractCustomSyntax && F._AbstractCustomSyntax->_NeedCalcAttr)
        word = F._AbstractCustomSyntax->CalcAttr(word, par);
    // Index 0 means the character has no attributes of its own. The remaining bits of the word are
    // flags, tested separately further down.
    const uint32_t index = word & WPCharAttrIndexBits;
    TWPCharAttr defaults = WPTextDefaults(doc);
    // The paragraph's style lies between the document's defaults and the
    // characters' own attributes, as in measuring.
    TWPCharAttr parChars;
    const bool hasParChars = cache && WPParagraphCharProps(par, parChars);
    if (hasParChars) {
        TWPCharAttr merged;
        cache->MergeCharAttr(defaults, parChars, merged);
        defaults = merged;
    }
    TWPCharAttr attr;
    // With a used stack its attributes are the base in place of the document defaults; the
    // paragraph's and then the character's own are merged over them.
    if (stack->Used() && cache) {
        if (hasParChars) {
            TWPCharAttr own = parChars;
            if (index != 0) cache->MergeCharAttr(parChars, index, own);
            cache->MergeCharAttr(stack->ca, own, attr);
        } else {
            cache->MergeCharAttr(stack->ca, index, attr);
        }
    } else if (index == 0) {
        attr = defaults;
    } else if (F.FUseANSITextAttr && cache) {
        cache->MergeCharAttr(defaults, index, attr);
    } else if (!cache || !cache->GetCharAttr(index, attr)) {
        attr = defaults;
    } else if (hasParChars) {
        // Rebuilds attr from the paragraph's properties and the character's own. The document
        // defaults are not merged in on this path.
        cache->MergeCharAttr(parChars, index, attr);
    }

    // Looked up after the merging, so a character style number that came from the stack or the
    // paragraph counts too.
    if (!view.contains(wpDisableCharacterStyles) && attr.HasCode(WPAT_CharStyleSheet) && props &&
        props->ParStyles())
        if (TWPTextStyle* style = props->ParStyles()->GetTextStyle(attr.Value(WPAT_CharStyleSheet)))
            style->AGetCharProps(attr, true, false);

    TWPFontCacheInput request;
    // The kinds hold just the inherited and replayed ones at this point. Those inserted further
    // down, such as wpFootnote or wpHiddenText, come too late to influence the font request.
    PropsToFontValues(attr, kinds, request);
    TWPPaintExtraParams& out = CanvasExtraParams;
    out.CurrFontSize = request.Size;
    const WrtStyle on = attr.HasCode(WPAT_CharStyleON)
                            ? WrtStyle::fromBits(attr.Value(WPAT_CharStyleON))
                            : WrtStyle();
    if (on.contains(afsUnderline)) out.UnderlineMode = 1;
    if (on.contains(afsStrikeOut))
        out.StrikeOut = 1;
    else if (on.contains(afsDoubleStrikeOut))
        out.StrikeOut = 2;
    // A nonzero mode replaces the 1 set from the underline bit, while a stored 0 leaves that
    // underline in place.
    if (attr.HasCode(WPAT_UnderlineMode) && attr.Value(WPAT_UnderlineMode) != 0)
        out.UnderlineMode = attr.Value(WPAT_UnderlineMode);
    if (attr.HasCode(WPAT_UnderlineColor) && props) {
        // The record keeps the colour index plus one.
        out.UnderlineColor = props->GetColorTable(int32_t(attr.Value(WPAT_UnderlineColor)) - 1);
        out.UseUnderlineColor = true;
    }
    if (on.contains(afsSuper))
        out.SuperScript = true;
    else if (on.contains(afsSub))
        out.SubScript = true;
    out.Capitalisation = request.Capitalisation;
    out.OutlineDraw =
        attr.HasCode(WPAT_CharEffect) && (attr.Value(WPAT_CharEffect) & kCharEffectOutline) != 0;
    // Unlike the underline colour, this index is used without a shift, and 0 stands for no
    // background.
    if (attr.HasCode(WPAT_CharBGColor) && attr.Value(WPAT_CharBGColor) != 0 && props) {
        out.BackgroundColor = props->GetColorTable(attr.Value(WPAT_CharBGColor));
        out.UseBackgroundColor = true;
    } else {
        out.BackgroundColor = clNoColor;
        out.UseBackgroundColor = false;
    }
    out.TextColor = attr.HasCode(WPAT_CharColor) && attr.Value(WPAT_CharColor) != 0 && props
                        ? props->GetColorTable(attr.Value(WPAT_CharColor))
                        : F.FStdTextColor;

    // Kinds from the object at the position and from the attribute word.
    if (inText)
        if (TWPTextObj* obj = par->GetObjectRef(pos_in_par)) {
            if (obj->ObjType() == wpobjFootnote) {
                kinds.insert(wpFootnote);
            } else if (obj->ObjType() == wpobjMergeField) {
                if (obj->Name().contains(WPTableOfContentsFieldMark)) {
                    kinds.insert(wpTableOfContents);
                } else {
                    // The field character itself counts as an insert point, even where the
                    // surrounding text was marked as automatic.
                    kinds.erase(wpAutomaticText);
                    kinds.insert(wpInsertpoints);
                }
            } else if (obj->ObjType() == wpobjTextObject) {
                kinds.insert(wpFieldTextObjects);
            }
        }
    if (word & WPCharFlagWebLink)
        kinds.insert(view.contains(wpUnderlineWebLinks) ? wpHyperlink : wpWordHighlight);
    if (on.contains(afsHidden)) kinds.insert(wpHiddenText);
    if (on.contains(afsProtected)) kinds.insert(wpProtectedText);

    const TWPSpecialCharacterAttrKinds hiddenKinds = F.FCurrentHiddenAtttrFlags;
    // Text with the hidden style disappears only while wpHiddenText is among the current hidden
    // flags; a hidden state from the font request applies regardless.
    out.IsHidden =
        (on.contains(afsHidden) && hiddenKinds.contains(wpHiddenText)) || request.IsHidden;

    if (!view.contains(wpDisableAllSpecialAttributes) && doc) {
        const TWPCharAttr& spans = stack->ca;
        // Kinds are applied in ascending order and a later one overwrites an earlier one: if kinds
        // 2 and 5 both set a text colour, that of 5 remains.
        for (int k = 0; k < kSpecialKindCount; ++k) {
            const auto kind = TWPSpecialCharacterAttrKind(k);
            if (!kinds.contains(kind) && !F.FSpecialTextFlagsForAllText.contains(kind)) continue;
            TCharacterAttr* style = doc->SpecialTextAttr(k);
            if (!style) continue;
            if (Printing && !style->AlsoUseForPrintout()) continue;
            TCharacterAttr* r = GetSpecialTextStyle(style, Printing, par, pos_in_par);
            if (!r) {
                // Just this kind is skipped; what earlier kinds have put into the output stays.
                out.current_cpa = nullptr;
                continue;
            }
            out.current_cpa = r;
            // The hot colour applies even over a colour from the spans, whereas the normal one
            // gives way to it. The background below follows the same rule.
            if (ChooseHotStyle && r->UseHotTextColor())
                out.TextColor = r->HotTextColor();
            else if (r->UseTextColor() && !spans.HasCode(WPAT_CharColor))
                out.TextColor = r->TextColor();
            if (ChooseHotStyle) {
                out.Effect = r->HotEffect();
                out.EffectColor = r->HotEffectColor();
            }
            if (ChooseHotStyle && r->UseHotBackgroundColor()) {
                out.BackgroundColor = r->HotBackgroundColor();
                out.UseBackgroundColor = true;
            } else if (r->UseBackgroundColor() && !spans.HasCode(WPAT_CharBGColor)) {
                out.BackgroundColor = r->BackgroundColor();
                out.UseBackgroundColor = true;
            }
            if (r->UseUnderlineColor() && !spans.HasCode(WPAT_UnderlineMode)) {
                out.UnderlineColor = r->UnderlineColor();
                out.UseUnderlineColor = true;
            }
            // The hot setting counts unless it is tsIgnore. If the resulting value is tsIgnore as
            // well, the underline found in the attributes stays.
            const TThreeState underline = ChooseHotStyle && r->HotUnderline() != tsIgnore
                                              ? r->HotUnderline()
                                              : r->Underline();
            if (underline == tsFALSE) {
                out.UnderlineMode = 0;
            } else if (underline == tsTRUE) {
                out.UnderlineMode = r->DoubleUnderline() ? 6 : 1;
                if (r->UseUnderlineColor()) {
                    out.UnderlineColor = r->UnderlineColor();
                    out.UseUnderlineColor = true;
                }
            }
            const WrtStyle spanMask = spans.HasCode(WPAT_CharStyleMask)
                                          ? WrtStyle::fromBits(spans.Value(WPAT_CharStyleMask))
                                          : WrtStyle();
            // Either bit in the span's mask protects both settings, so a span that decides
            // superscript also keeps the style from changing subscript.
            if (!spanMask.contains(afsSuper) && !spanMask.contains(afsSub)) {
                if (r->SuperScript() != tsIgnore) out.SuperScript = r->SuperScript() == tsTRUE;
                if (r->SubScript() != tsIgnore) out.SubScript = r->SubScript() == tsTRUE;
                // Superscript wins. Text that is subscript by its attributes and gets a style with
                // superscript on and subscript on tsIgnore would otherwise carry both.
                if (out.SuperScript && out.SubScript) out.SubScript = false;
            }
            const bool hiddenShown = kind == wpHiddenText && !hiddenKinds.contains(wpHiddenText);
            // Once hidden, the text cannot be shown again by a later kind. While hidden text is
            // being displayed, the Hidden setting of its own style and the event are passed over.
            if (!out.IsHidden && !hiddenShown) {
                bool hidden = r->Hidden();
                if (kind == wpInsertpoints && F._sf) hidden = false;
                if (F.FOnGetAttrHiddenEvent && *F.FOnGetAttrHiddenEvent) {
                    void* sender = engine ? engine->FHostControl : nullptr;
                    (*F.FOnGetAttrHiddenEvent)(sender, kind, hidden, par, pos_in_par);
                }
                out.IsHidden = hidden;
            }
        }
    }

    // Done after the styles, which may have changed either flag, and before the font is selected
    // from the request.
    if (out.SuperScript || out.SubScript) request.IsSuperOrSub = true;
    // Letters that have a capital form are drawn at 85 percent: for size 20, "a" gets 17 and "A"
    // stays at 20. Codes 127 to 255 are first read as code page 1252, so that the capital is
    // looked up for the right character.
    if (request.Capitalisation == 2) {
        char16_t c = cw;
        if (c >= 127 && c <= 255) c = kesto::platform::Cp1252ToUnicode(uint8_t(c));
        if (QChar(c).toUpper().unicode() != c)
            request.Size = kesto::platform::MulDiv(request.AFontSize, 85, 100);
        // Set for capitals too, because the size depends on the character and not just on its
        // attributes.
        out.NeedNextCharAttr = true;
    }
    // Must follow the style loop to override its colours. Dropping the underline colour makes the
    // underline take the text colour below.
    if (kinds.contains(wpTableOfContents) && view.contains(wpDisableColorInTableOfContents)) {
        out.TextColor = 0;
        out.UseUnderlineColor = false;
    }
    // The misspelling mark takes precedence when both marks are set.
    out.SpellcheckMode = (word & WPCharFlagMisspelled) ? 1 : (word & WPCharFlagCheckMark2) ? 2 : 0;
    if (!out.UseUnderlineColor) out.UnderlineColor = out.TextColor;

    if (aCanvas) {
        // For hidden text the canvas keeps its previous font, and the reported height stays as the
        // request had it.
        if (!out.IsHidden) SelectFontFromInput(request, aCanvas, out.TextColor);
        kesto::platform::Brush brush;
        if (out.UseBackgroundColor) {
            brush.color = ColorToQColor(out.BackgroundColor);
            brush.style = kesto::platform::BrushStyle::Solid;
        } else {
            brush.style = kesto::platform::BrushStyle::Clear;
        }
        aCanvas->setBrush(brush);
        // Read back from the canvas so that the text colour is set even where no font was
        // selected. For hidden text the reported name is therefore that of the font already there.
        kesto::platform::Font font = aCanvas->font();
        font.color = ColorToQColor(out.TextColor);
        aCanvas->setFont(font);
        out.CurrFontName = font.name;
    }
    out.CurrFontHeight = request.CurrFontHeight;
}

} // namespace verbora
