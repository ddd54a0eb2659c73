// Paragraph-level attribute rules: assigning one paragraph's attributes (and
// optionally its text) to another, and the neutral setter that respects the
// parent node.
#include "engine/model/attr_cache.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

namespace verbora {

namespace {

// Carries a character attribute word from one set of format tables to
// another: the record's font and colours are entered in the target tables
// under their names and values, the record is looked up in the target
// cache, and the flag byte travels unchanged. A zero word stays zero.
class CharAttrMapper {
public:
    CharAttrMapper(TWPRTFProps* from, TWPRTFProps* to) : FFrom(from), FTo(to) {}

    uint32_t Map(uint32_t word) {
        if (FFrom == FTo) return word;
        const uint32_t index = word & WPCharAttrIndexBits;
        if (index == 0) return word;
        if (index == FLastIndex) return (word & WPCharAttrFlagBits) | FLastResult;
        uint32_t result = 0;
        TWPCharAttr rec;
        if (FFrom && FTo && FFrom->Attributes() && FTo->Attributes() &&
            FFrom->Attributes()->GetCharAttr(index, rec)) {
            if (rec.HasCode(WPAT_CharFont))
                rec.SetCode(WPAT_CharFont,
                            FTo->AddFontName(FFrom->GetFontName(rec.Value(WPAT_CharFont))));
            for (int code : {int(WPAT_CharColor), int(WPAT_CharBGColor)})
                if (rec.HasCode(code))
                    rec.SetCode(code, FTo->AddColor(FFrom->GetColor(rec.Value(code))));
            // The underline colour is stored as colour index + 1.
            if (rec.HasCode(WPAT_UnderlineColor) && rec.Value(WPAT_UnderlineColor) > 0)
                rec.SetCode(WPAT_UnderlineColor,
                            FTo->AddColor(FFrom->GetColor(rec.Value(WPAT_UnderlineColor) - 1)) + 1);
            result = uint32_t(FTo->Attributes()->GetIndex(rec)) & WPCharAttrIndexBits;
        }
        FLastIndex = index;
        FLastResult = result;
        return (word & WPCharAttrFlagBits) | result;
    }

private:
    TWPRTFProps* FFrom;
    TWPRTFProps* FTo;
    uint32_t FLastIndex = 0;
    uint32_t FLastResult = 0;
};

} // namespace

void TParagraph::Assign(TWPTextStyle* Source, bool TextToo, TWPTextObjTypes SkipObjects,
                        bool IgnoreParagraphObjects) {
    (void)IgnoreParagraphObjects; // paragraph objects are not copied yet
    if (!Source) return;
    if (Source != this) TWPTextStyle::Assign(Source);
    auto* src = dynamic_cast<TParagraph*>(Source);
    if (src && src != this) {
        CharAttrMapper mapper(src->FRTFProps, FRTFProps);
        if (!TextToo) {
            uint32_t word = src->FLoadedCharAttr;
            for (int32_t i = 0; i < src->CharCount; ++i)
                if (!src->IsCharObject(i)) {
                    word = i < int32_t(src->CharAttr.size()) ? src->CharAttr[size_t(i)] : 0;
                    break;
                }
            FLoadedCharAttr = mapper.Map(word);
        } else {
            FLoadedCharAttr = mapper.Map(src->FLoadedCharAttr);
            ClearText(false);
            Lines.clear();
            const bool sameTables = src->FRTFProps == FRTFProps;
            const bool skipping = !SkipObjects.empty() && src->HasObjects();
            for (int32_t i = 0; i < src->CharCount; ++i) {
                TWPTextObj* obj = src->GetObjectRef(i);
                if (obj && skipping && TypeInSet(SkipObjects, obj->ObjType())) continue;
                uint32_t word = i < int32_t(src->CharAttr.size()) ? src->CharAttr[size_t(i)] : 0;
                if (!sameTables) {
                    word = mapper.Map(word);
                    if (!obj) word &= ~WPCharFlagNotCopied;
                }
                const int32_t at = CharCount;
                InsertQuickly(at, QString(QChar(src->CharItem[size_t(i)])), word);
                if (obj) {
                    auto* copy = new TWPTextObj();
                    const int32_t slot = copy->Attach(this);
                    if (slot == 0) {
                        delete copy;
                    } else {
                        SetObjectIndex(at, uint16_t(slot));
                        copy->Assign(obj);
                    }
                }
            }
            prop.insert(paprMustReformat);
        }
    }
    prop.insert(paprMustInit);
}

void TParagraph::ASetNeutral(uint8_t code, int32_t value) {
    int32_t parentValue = 0;
    if (value == 0 && !(FParentPar && FParentPar->AGet(code, parentValue)))
        ADel(code);
    else
        ASet(code, value);
}

} // namespace verbora
