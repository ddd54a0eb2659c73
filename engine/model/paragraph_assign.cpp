// Copying one paragraph's attributes (and optionally its text) into another,
// also across format tables; removing character attributes that a style
// already defines; assigning styles to paragraphs.
#include "engine/model/attr_cache.h"
#include "engine/model/block_link.h"
#include "engine/model/char_attr.h"
#include "engine/model/char_attr_mapper.h"
#include "engine/model/line_generation.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_change_log.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace verbora {

// The base class copies the style attributes, and the rest applies only when Source is itself a
// paragraph. Without TextToo just the attribute for newly typed text is carried over. With it, the
// paragraph's objects, text and text objects are replaced. Assigning a paragraph to itself copies
// nothing and just requests initialisation.
void TParagraph::Assign(TWPTextStyle* Source, bool TextToo, TWPTextObjTypes SkipObjects,
                        bool IgnoreParagraphObjects) {
    if (!Source) return;
    if (Source != this) TWPTextStyle::Assign(Source);
    auto* src = dynamic_cast<TParagraph*>(Source);
    if (src && src != this) {
        // Attribute words hold an index into the cache of their own format tables, so a word from
        // another document has to be translated before it means the same here.
        CharAttrMapper mapper(src->FRTFProps, FRTFProps);
        if (!TextToo) {
            // The first character that is not an object supplies the attribute, since that is how
            // the source's text looks. An empty source, or one holding nothing but objects, falls
            // back to its FLoadedCharAttr.
            uint32_t word = src->FLoadedCharAttr;
            for (int32_t i = 0; i < src->CharCount; ++i)
                if (!src->IsCharObject(i)) {
                    word = i < int32_t(src->CharAttr.size()) ? src->CharAttr[size_t(i)] : 0;
                    break;
                }
            FLoadedCharAttr = mapper.Map(word);
        } else {
            FLoadedCharAttr = mapper.Map(src->FLoadedCharAttr);
            if (!IgnoreParagraphObjects) {
                ParagraphObjClear();
                // Copies keep the order of the source's chain.
                TCustomParagraphObj** tail =
                    src->ParagraphObjects() ? &Rare().CustomParagraphObjects : nullptr;
                for (TCustomParagraphObj* o = src->ParagraphObjects(); o; o = o->Next()) {
                    std::unique_ptr<TCustomParagraphObj> copy = o->CreateCopy();
                    // A paragraph object may decline to be copied. The chain then simply closes
                    // over the gap, because tail has not moved.
                    if (!copy) continue;
                    // The parent is set before the copy is linked, and FNext is cleared so that
                    // the new chain cannot run on into the source's.
                    copy->FParentPar = this;
                    copy->FNext = nullptr;
                    *tail = copy.release();
                    tail = &(*tail)->FNext;
                }
            }
            // The old text has to go first: the slow path below appends at CharCount, which must
            // start at 0 for the copy to match the source.
            ClearText(false);
            Lines.clear();
            LinesChangedOf(this);
            const bool sameTables = src->FRTFProps == FRTFProps;
            const bool skipping = !SkipObjects.empty() && src->HasObjects();
            // Sharing whole blocks works only if every word and every character can be taken over
            // unchanged. Foreign tables need each word mapped, and skipped object types leave
            // holes, so both cases go character by character.
            if (!sameTables || skipping) {
                for (int32_t i = 0; i < src->CharCount; ++i) {
                    TWPTextObj* obj = src->GetObjectRef(i);
                    // The object's character is dropped together with the object. With characters
                    // a, object, b and the object's type in SkipObjects, the copy holds a and b.
                    if (obj && skipping && TypeInSet(SkipObjects, obj->ObjType())) continue;
                    uint32_t word =
                        i < int32_t(src->CharAttr.size()) ? src->CharAttr[size_t(i)] : 0;
                    if (!sameTables) word = mapper.Map(word);
                    if (!obj) word &= ~WPCharFlagNotCopied;
                    // The target position is read from CharCount and not from i, because the two
                    // drift apart once an object has been skipped.
                    const int32_t at = CharCount;
                    InsertQuickly(at, QString(QChar(src->CharItem[size_t(i)])), word);
                    if (obj) {
                        auto* copy = new TWPTextObj();
                        const int32_t slot = copy->Attach(this);
                        // Slot 0 means that the paragraph did not take the object, so it still
                        // belongs to this code and is deleted here. With any other slot the
                        // paragraph keeps it.
                        if (slot == 0) {
                            delete copy;
                        } else {
                            // The character is tied to its slot before the object is filled, so
                            // that the object already has its place in the paragraph when Assign
                            // runs.
                            SetObjectIndex(at, uint16_t(slot));
                            copy->Assign(obj);
                        }
                    }
                }
            } else {
                // Same tables: the text and the attribute words share the
                // source's blocks until one of the two paragraphs writes
                // into them, so that a copy of the document (the PDF
                // export's) holds no second text while it is laid out and
                // painted. Reading them through std::as_const keeps them
                // shared.
                CharItem.ShareFrom(src->CharItem);
                CharAttr.ShareFrom(src->CharAttr);
                CharPos = src->CharPos;
                // The index is written when the source has one, or when this paragraph has side
                // data that could still hold an old one. A plain paragraph with neither is left
                // without.
                if (FSide || !src->CharObjectIndex().empty())
                    WritableCharObjectIndex() = src->CharObjectIndex();
                CharCount = src->CharCount;
                TextChanged();
                NoteTextChangeOf(this);
                if (FSide) FSide->TextObjectRefs.clear();
                FFreeSlotHint = 0;
                const TObjectRefs& from = src->ObjectRefs();
                // The list gets the source's size, empty entries included, because the object
                // index copied above refers to slots by number. With objects in the first and
                // third entry, the copies land in the first and third entry too. This call also
                // creates the side data that the loop writes to.
                if (!from.empty()) Side().TextObjectRefs.resize(from.size());
                for (size_t k = 0; k < from.size(); ++k) {
                    TWPTextObj* o = from[k].get();
                    if (!o) continue;
                    // In its paragraph before it is filled, so the copy finds
                    // the document that takes over its picture or shape.
                    auto copy = std::make_unique<TWPTextObj>();
                    copy->FParentParObj = this;
                    copy->Assign(o);
                    FSide->TextObjectRefs[k] = std::move(copy);
                }
                ClearRTLCursorPos();
                SetCustomParameters(src->RareOrNull() ? src->RareOrNull()->CustomParameters.get()
                                                      : nullptr);
            }
            // The spell marks are not copied (ClearText dropped this
            // paragraph's): they are the checker's answers for the text a
            // window shows, and a copy that is shown (an undo step put back,
            // pasted text) is checked when it is laid out. The PDF export's
            // copy of a document holds none.
            prop.insert(paprMustReformat);
        }
    }
    prop.insert(paprMustInit);
}

// ---------------------------------------------------------------------------
// Character attributes of the characters

void TParagraph::ClearCharAttributes(bool ClearParAttrToo) {
    // The base call removes the paragraph's own character attributes. The loop then clears the
    // attribute index of each character but keeps its flag bits, which describe the character and
    // not its look.
    if (ClearParAttrToo) TWPTextStyle::ClearCharAttributes(false);
    for (size_t i = 0; i < CharAttr.size(); ++i)
        CharAttr.Set(i, std::as_const(CharAttr)[i] & WPCharAttrFlagBits);
    FLoadedCharAttr = 0;
    prop.insert(paprMustInit);
}

// Sets one character attribute on the whole text. Codes outside 1 to 16 are not character
// attributes and are ignored. For each word the cache returns the index of a record that equals
// the old one except for this code, so other attributes of the character survive.
void TParagraph::ASetAttrInAllCharsAttr(uint8_t code, int32_t value) {
    if (code < 1 || code > 16 || !FRTFProps || !FRTFProps->Attributes()) return;
    TWPAttrCache* cache = FRTFProps->Attributes();
    NeedAttr();
    const int32_t n = std::min<int32_t>(CharCount, int32_t(CharAttr.size()));
    for (int32_t i = 0; i < n; ++i)
        CharAttr.Set(size_t(i),
                     cache->GetNewIndex(std::as_const(CharAttr)[size_t(i)], code, value));
    // The attribute for new text changes too, so an empty paragraph also remembers the setting.
    FLoadedCharAttr = cache->GetNewIndex(FLoadedCharAttr, code, value);
    prop.insert(paprMustInit);
}

// Works in two steps: it first collects what Source defines, minus what AndNotDefinedInStyle
// defines, then strips that from each character. With AndEqualValue an attribute goes only if its
// value matches. If Source sets font 3 and colour 5, a character with font 3 and colour 7 loses
// the font and keeps the colour.
void TParagraph::ADelAllCharAttrDefinedIn(TWPTextStyle* Source, bool AndEqualValue,
                                          TWPTextStyle* AndNotDefinedInStyle) {
    if (!Source || !FRTFProps || !FRTFProps->Attributes()) return;
    TWPAttrCache* cache = FRTFProps->Attributes();
    struct Def {
        uint8_t code;
        int32_t value;
    };
    std::vector<Def> defs;
    auto keptByStyle = [&](uint8_t code) {
        return AndNotDefinedInStyle && AndNotDefinedInStyle->AHasAttrib(code);
    };
    int32_t v = 0;
    for (uint8_t code :
         {WPAT_CharFont, WPAT_CharCharset, WPAT_CharFontSize, WPAT_CharColor, WPAT_CharBGColor})
        if (Source->AGet(code, v) && !keptByStyle(code)) defs.push_back({code, v});
    int32_t srcMask = 0, srcOn = 0;
    const bool hasMask = Source->AGet(WPAT_CharStyleMask, srcMask);
    const bool hasOn = Source->AGet(WPAT_CharStyleON, srcOn);
    // A style bit counts as defined if it stands in the mask or in the ON value, so a source that
    // stores just one of the two is covered as well.
    uint16_t bits = uint16_t((hasMask ? srcMask : 0) | (hasOn ? srcOn : 0));
    if (AndNotDefinedInStyle) {
        int32_t styleMask = 0;
        if (AndNotDefinedInStyle->AGet(WPAT_CharStyleMask, styleMask)) bits &= ~uint16_t(styleMask);
    }
    // Underline mode and colour are details of the underline bit, so they are considered only when
    // that bit is being removed.
    if (bits & WPSTY_UNDERLINE)
        for (uint8_t code : {WPAT_UnderlineMode, WPAT_UnderlineColor}) {
            if (keptByStyle(code)) continue;
            if (Source->AGet(code, v))
                defs.push_back({code, v});
            else if (!AndEqualValue)
                defs.push_back({code, -1}); // removed whatever its value
        }
    if (defs.empty() && bits == 0) return;

    auto clean = [&](uint32_t word) -> uint32_t {
        // An index of 0 means no attributes, so there is nothing to look up.
        if ((word & WPCharAttrIndexBits) == 0) return word;
        TWPCharAttr rec;
        if (!cache->GetCharAttr(word, rec)) return word;
        bool changed = false;
        for (const Def& d : defs) {
            if (!rec.HasCode(d.code)) continue;
            if (AndEqualValue && uint16_t(d.value) != rec.Value(d.code)) continue;
            rec.RemoveCode(d.code);
            changed = true;
        }
        if (bits && rec.HasCode(WPAT_CharStyleMask)) {
            uint16_t mask = rec.Value(WPAT_CharStyleMask);
            uint16_t on = rec.Value(WPAT_CharStyleON);
            // Each of the 16 bits is judged alone. Take a character with mask 3 and ON 1, and a
            // source with mask 3 and ON 3. With AndEqualValue bit 1 matches and goes, while bit 2
            // is off here but on in the source and stays. The result is mask 2 with ON 0, an
            // explicit "off". The cast makes b zero after the top bit, which ends the loop.
            for (uint16_t b = 1; b; b = uint16_t(b << 1)) {
                if (!(bits & b) || !(mask & b)) continue;
                if (AndEqualValue && ((on & b) != (uint16_t(srcOn) & b))) continue;
                mask &= ~b;
                on &= ~b;
                changed = true;
            }
            if (mask == 0) {
                rec.RemoveCode(WPAT_CharStyleMask);
                rec.RemoveCode(WPAT_CharStyleON);
            } else {
                rec.SetCode(WPAT_CharStyleMask, mask);
                rec.SetCode(WPAT_CharStyleON, on & mask);
            }
        }
        // Returning the word as it came avoids asking the cache for a record that did not change.
        if (!changed) return word;
        return (word & WPCharAttrFlagBits) | (uint32_t(cache->GetIndex(rec)) & WPCharAttrIndexBits);
    };
    const int32_t n = std::min<int32_t>(CharCount, int32_t(CharAttr.size()));
    for (int32_t i = 0; i < n; ++i)
        CharAttr.Set(size_t(i), clean(std::as_const(CharAttr)[size_t(i)]));
    FLoadedCharAttr = clean(FLoadedCharAttr);
    prop.insert(paprMustInit);
}

void TParagraph::ADeleteEqualSettings(TWPTextStyle* Style) {
    TWPTextStyle::ADeleteEqualSettings(Style);
    ADelAllCharAttrDefinedIn(Style, true, nullptr);
}

// Runs in a fixed order: values equal to the old style are removed while ABaseStyle still returns
// that style, then the new style is set, then character attributes the new style defines are
// removed whatever their value.
void TParagraph::SetStyle(TWPRTFStyleElement* Element, bool ClearParStyles, bool ClearCharStyles) {
    if (ClearParStyles || ClearCharStyles) {
        if (TWPTextStyle* current = ABaseStyle()) {
            // What equals the present style goes, so the new one shows.
            std::vector<uint8_t> drop;
            // Codes are collected first and deleted afterwards, because ADel changes the list this
            // loop walks over. An indent of 720 is dropped if the present style also says 720,
            // while one of 360 stays as a deliberate deviation.
            for (uint32_t w : FParAttrVal) {
                const uint8_t c = WPAttrCode(w);
                const bool isChar = c >= 1 && c <= 16;
                if ((isChar && !ClearCharStyles) || (!isChar && !ClearParStyles)) continue;
                int32_t sv = 0;
                if (current->AGet(c, sv) && WPAttrWord(c, sv) == w) drop.push_back(c);
            }
            for (uint8_t c : drop)
                ADel(c);
            if (ClearCharStyles) ADelAllCharAttrDefinedIn(current, true, nullptr);
        }
    }
    TWPTextStyle::SetStyle(Element, ClearParStyles, ClearCharStyles);
    if (ClearCharStyles && Element && Element->TextStyle())
        ADelAllCharAttrDefinedIn(Element->TextStyle(), false, nullptr);
    prop.insert(paprMustInit);
    prop.insert(paprMustReformat);
}

// The initialisation flag is set before the block reformats, so that the new layout does not use
// stale character data.
void TParagraph::Refresh() {
    prop.insert(paprMustInit);
    TWPTextStyle::Refresh();
    if (FBlock) FBlock->ReformatAll();
}

} // namespace verbora
