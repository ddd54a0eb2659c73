/*
 * Tracks nested character styles by saving the whole current record at an opening object and
 * restoring it at the matching close. Handle drives this: it pushes, tags the new entry, then
 * merges styles into ca, so inner styles build on outer ones. Both vectors are indexed by cacount,
 * which is the real depth; their sizes are only room.
 */
#include "engine/model/char_attr_stack.h"

#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"

namespace verbora {

namespace {
constexpr size_t kStackGrowth = 10;
} // namespace

void TWPCharAttrStack::Push() {
    if (size_t(cacount) >= castack.size()) {
        castack.resize(castack.size() + kStackGrowth);
        castackids.resize(castack.size());
    }
    castack[size_t(cacount)] = ca;
    castackids[size_t(cacount)] = 0;
    ++cacount;
}

bool TWPCharAttrStack::Pop() {
    if (cacount <= 0) return false;
    --cacount;
    ca = castack[size_t(cacount)];
    return true;
}

void TWPCharAttrStack::Clear() {
    cacount = 0;
    ca.Clear();
    FUsed = false;
}

bool TWPCharAttrStack::Handle(TWPTextObj* obj) {
    if (!obj) return false;
    const bool checkCode =
        obj->ObjType() == wpobjCode && FCollection &&
        FCollection->HasFormatOption(TWPDocFormatOption::CodeObjectCheckParStyles);
    if (!obj->IsOpening() || (!obj->Style() && obj->StyleName().isEmpty() && !checkCode)) {
        // Only the top entry is compared: with tags 5 and then 7 open, a closing 5 pops nothing
        // and returns false.
        if (obj->IsClosing() && cacount > 0 && castackids[size_t(cacount - 1)] == obj->Tag()) {
            Pop();
            return true;
        }
        return false;
    }
    // Pushed before any style is looked up, so the closing object has an entry to pop even when no
    // style is found and the result is false.
    Push();
    castackids[size_t(cacount - 1)] = obj->Tag();
    TParagraph* par = obj->ParentPar();
    TWPRTFProps* props = par ? par->RTFProps() : nullptr;
    TWPRTFStyleCollection* styles = props ? props->ParStyles() : nullptr;
    TWPTextStyle* style = nullptr;
    if (styles) {
        if (checkCode) {
            style = styles->FindTextStyle(obj->Name());
        } else if (!obj->StyleName().isEmpty()) {
            switch (obj->ObjType()) {
            case wpobjHyperlink:
            case wpobjBookmark:
                // The lookup with "A" goes first and the plain name is the fallback, which the
                // SPAN case does not have.
                style = styles->FindTextStyle(obj->StyleName(), QStringLiteral("A"));
                if (!style) style = styles->FindTextStyle(obj->StyleName());
                break;
            case wpobjSPANStyle:
                style = styles->FindTextStyle(obj->StyleName(), QStringLiteral("SPAN"));
                break;
            default:
                style = styles->FindTextStyle(obj->StyleName());
                break;
            }
        }
    }
    if (style) style->AGetCharProps(ca, true, true);
    // The object's own style set comes last and wins.
    if (TWPTextStyle* own = obj->Style()) {
        own->AGetCharProps(ca, true, true);
        return true;
    }
    return style != nullptr;
}

} // namespace verbora
