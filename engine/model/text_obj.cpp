// Text objects: attaching to and unlinking from a paragraph's object slots,
// and the properties whose setters do more than store.
#include "engine/model/text_obj.h"

#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "platform/wp_exception.h"

#include <atomic>

namespace verbora {

namespace {
std::atomic<int32_t> gRunningNr{0};
std::atomic<int32_t> gTagNr{0};
} // namespace

TWPTextObj::TWPTextObj() : FRunningNr(gRunningNr.fetch_add(1, std::memory_order_relaxed) + 1) {}

TWPTextObj::~TWPTextObj() {
    // The paragraph clears the parent before it frees an object; an object
    // freed by anyone else first leaves its paragraph.
    Unlink();
}

void TWPTextObj::MarkParentMustInit() {
    if (FParentParObj) FParentParObj->prop.insert(paprMustInit);
}

int32_t TWPTextObj::Attach(TParagraph* Par) {
    if (!Par) throw EWPException(QString::fromLatin1(WPMsgAttachNil));
    if (FParentParObj == Par) {
        for (size_t i = 0; i < Par->FTextObjectRefs.size(); ++i)
            if (Par->FTextObjectRefs[i].get() == this) return int32_t(i + 1);
        FParentParObj = nullptr;
    }
    if (FParentParObj) return 0;
    // Slot indexes are stored in 16 bits per character.
    auto& refs = Par->FTextObjectRefs;
    for (size_t i = 0; i < refs.size(); ++i)
        if (!refs[i]) {
            refs[i].reset(this);
            FParentParObj = Par;
            return int32_t(i + 1);
        }
    if (refs.size() >= 0xFFFF) return 0;
    refs.emplace_back(this);
    FParentParObj = Par;
    return int32_t(refs.size());
}

TWPTextObj* TWPTextObj::Unlink() {
    TParagraph* par = FParentParObj;
    if (!par) return this;
    if (par->FBlock) {
        FObjMode.erase(wpobjIsSelected);
        par->FBlock->TextObjectUnlinked(this);
    }
    for (size_t i = 0; i < par->FTextObjectRefs.size(); ++i) {
        if (par->FTextObjectRefs[i].get() != this) continue;
        const uint16_t slot = uint16_t(i + 1);
        const int32_t n = std::min<int32_t>(par->CharMax, int32_t(par->_CharObjectIndex.size()));
        for (int32_t p = 0; p < n; ++p) {
            if (par->_CharObjectIndex[p] != slot) continue;
            par->_CharObjectIndex[p] = 0;
            // The orphaned object character is removed later.
            if (p < par->CharCount && par->CharItem[p] < 8) {
                if (p < int32_t(par->CharAttr.size())) par->CharAttr[p] |= WPCharFlagDelete;
                par->prop.insert(paprMustInit);
                par->prop.insert(paprHasMarkedChar);
            }
        }
        (void)par->FTextObjectRefs[i].release();
    }
    FParentParObj = nullptr;
    return this;
}

void TWPTextObj::Assign(TWPTextObj* Source) {
    if (!Source || Source == this) return;
    FObjType = Source->FObjType;
    FObjMode = Source->FObjMode;
    FName = Source->FName;
    FSource = Source->FSource;
    FParams = Source->FParams;
    FTag = Source->FTag;
    FWidth = Source->FWidth;
    FHeight = Source->FHeight;
    IParam = Source->IParam;
    CParam = Source->CParam;
    FExtra = Source->FExtra;
    StyleName = Source->StyleName;
    ObjClass = Source->ObjClass;
    ParentRTFPage = 0;
    MarkParentMustInit();
}

int32_t TWPTextObj::ParentPosInPar() const {
    return FParentParObj ? FParentParObj->PositionOfObject(this) : -1;
}

void TWPTextObj::SetObjType(TWPTextObjType value) {
    FObjType = value;
    if (value == wpobjTextProtection && !FObjMode.contains(wpobjWithinEditable))
        FObjMode.insert(wpobjWithinProtected);
}

void TWPTextObj::SetMode(TWPTextObjModes value) {
    const TWPTextObjModes positioning{wpobjRelativeToParagraph, wpobjRelativeToPage};
    const bool changed = ((FObjMode & positioning) != (value & positioning));
    FObjMode = value;
    if (changed) MarkParentMustInit();
}

bool TWPTextObj::NameIs(const QString& aName) const {
    return FName.compare(aName, Qt::CaseInsensitive) == 0;
}

void TWPTextObj::SetSource(const QString& value) {
    FSource = value;
    TWPTextObjModes m = FObjMode;
    m.erase(wpobjReadSourceFromEmbeddedText);
    SetMode(m);
}

void TWPTextObj::NewTag() {
    FTag = gTagNr.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TWPTextObj::SetWidth(int32_t value) {
    if (value == FWidth) return;
    FWidth = value;
    MarkParentMustInit();
}

void TWPTextObj::SetHeight(int32_t value) {
    if (value == FHeight) return;
    FHeight = value;
    MarkParentMustInit();
}

} // namespace verbora
