// The consistency checker of a paragraph's character arrays. Tests run it
// after every operation that changes a paragraph; it names the first rule
// that does not hold.
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

namespace verbora {

QString TParagraph::CheckCharArrays() const {
    auto fail = [](const char* rule, qsizetype at = -1) {
        QString s = QString::fromLatin1(rule);
        if (at >= 0) s += QStringLiteral(" at %1").arg(at);
        return s;
    };
    // 1. Count within capacity (the character array's length).
    if (CharCount < 0 || CharCount > CharMax()) return fail("CharCount outside 0..CharMax");
    // 2. One attribute word per character slot (may be absent when the
    //    format tables do without attributes).
    const bool noAttr = FRTFProps && FRTFProps->NoAttrUse;
    if (qsizetype(CharAttr.size()) != CharMax() && !(noAttr && CharAttr.empty()))
        return fail("CharAttr length differs from CharMax");
    // 3. Layout metrics absent or exactly CharMax long.
    if (!CharPos.empty() && qsizetype(CharPos.size()) != CharMax())
        return fail("CharPos length differs from CharMax");
    // 4. The object index array is at most CharMax + 1 long.
    const TWPCompactArray<uint16_t>& indexes = CharObjectIndex();
    if (qsizetype(indexes.size()) > qsizetype(CharMax()) + 1)
        return fail("_CharObjectIndex longer than CharMax + 1");
    // 5. Object positions hold object characters; indexes name real slots.
    for (int32_t p = 0; p < CharCount && p < int32_t(indexes.size()); ++p) {
        const uint16_t k = indexes[size_t(p)];
        if (k == 0) continue;
        if (k > ObjectRefs().size()) return fail("object index beyond the object slots", p);
        if (ObjectRefs()[k - 1] && (CharItem[size_t(p)] < 1 || CharItem[size_t(p)] > 3))
            return fail("object position without object character", p);
    }
    // 6. Every referenced object names this paragraph as its parent.
    for (size_t i = 0; i < ObjectRefs().size(); ++i)
        if (ObjectRefs()[i] && ObjectRefs()[i]->ParentPar() != this)
            return fail("object slot whose object has another parent", qsizetype(i));
    // The search for a free object slot may start at its hint: no slot
    // below it is free.
    for (size_t i = 0; i < FFreeSlotHint && i < ObjectRefs().size(); ++i)
        if (!ObjectRefs()[i]) return fail("free object slot below the search hint", qsizetype(i));
    // 7. Slots beyond the text hold no characters and no object indexes.
    for (int32_t p = CharCount; p < CharMax(); ++p)
        if (CharItem[size_t(p)] != 0) return fail("character beyond CharCount", p);
    for (size_t p = size_t(CharCount); p < indexes.size(); ++p)
        if (indexes[p] != 0) return fail("object index beyond CharCount", qsizetype(p));
    // 8 (flag bits survive attribute changes) is a property of the
    // operations, checked by their tests.
    return QString();
}

} // namespace verbora
