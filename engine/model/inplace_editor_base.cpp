/*
 * Keeps the GUI properties of an in-place editor in a store of owned entries, one for each id, and
 * copies them along with the editor's public fields when an editor is assigned. The setters go
 * through FindOrAddProp, so an id is not entered twice; the getters search the same store and fall
 * back to the caller's default. The operations that depend on the kind of editor raise
 * EWPAbstractError here instead of being pure virtual, because NewInstance makes objects of this
 * very class.
 */
#include "engine/model/inplace_editor_base.h"

#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

namespace verbora {

TVerboraInplaceEditorAbstractBase::TVerboraInplaceEditorAbstractBase(int32_t Typ)
    : TCustomParagraphObj(Typ) {
    // Typ arrives from NewInstance and from the registered Create functions; a wrong type number
    // ends the construction, so no editor can exist with it.
    if (Typ != WPPAROBJ_INPLACEDITOR) throw EWPException(WPMsgInplaceEditorTyp);
}

TVerboraInplaceEditorAbstractBase::~TVerboraInplaceEditorAbstractBase() = default;

void TVerboraInplaceEditorAbstractBase::Assign(const TCustomParagraphObj* Source) {
    TCustomParagraphObj::Assign(Source);
    auto* src = dynamic_cast<const TVerboraInplaceEditorAbstractBase*>(Source);
    // Must come before ClearGUIProps: an editor assigned to itself would otherwise lose its
    // properties before they are copied.
    if (src == this) return;
    ClearGUIProps();
    // A source that is no editor leaves the store empty, while state, mode, name, group and number
    // keep their values.
    if (!src) return;
    FProps.reserve(src->FProps.size());
    for (const auto& p : src->FProps)
        FProps.push_back(std::make_unique<TVerboraInplaceEditorProperty>(*p));
    state = src->state;
    mode = src->mode;
    name = src->name;
    group = src->group;
    number = src->number;
}

bool TVerboraInplaceEditorAbstractBase::GetChecked() const {
    throw EWPAbstractError();
}

bool TVerboraInplaceEditorAbstractBase::InternalPaint(kesto::platform::Canvas*, QRect&, int32_t,
                                                      TVerboraInplaceEditorPaintStage, QVariant&,
                                                      double, double) {
    throw EWPAbstractError();
}

bool TVerboraInplaceEditorAbstractBase::Key(void*, TParagraph*, int32_t,
                                            TWPCustomParagraphObjMouseMessages, char16_t&,
                                            TVerboraInplaceEditorKeyStage) {
    throw EWPAbstractError();
}

bool TVerboraInplaceEditorAbstractBase::Event(void*, TParagraph*, TVerboraInplaceEditorEvents,
                                              bool&) {
    throw EWPAbstractError();
}

bool TVerboraInplaceEditorAbstractBase::IsValidChar(void*, TParagraph*, int32_t, char16_t) {
    throw EWPAbstractError();
}

bool TVerboraInplaceEditorAbstractBase::GetCursorPos(void*, TParagraph*, int32_t, int32_t&,
                                                     int32_t&, int32_t&, int32_t&) {
    throw EWPAbstractError();
}

bool TVerboraInplaceEditorAbstractBase::SetProp(TParagraph*, const QString&, const QString&) {
    throw EWPAbstractError();
}

bool TVerboraInplaceEditorAbstractBase::GetProp(TParagraph*, const QString&, QString&) {
    throw EWPAbstractError();
}

QString TVerboraInplaceEditorAbstractBase::ReadSelectableItems() {
    QString items;
    if (TParagraph* par = ParentPar()) par->AGetStringProp(WPAT_ParOptions, items);
    return items;
}

// Entries are allocated singly, so the reference stays good while the store grows, until
// ClearGUIProps or Assign empties it.
TVerboraInplaceEditorProperty& TVerboraInplaceEditorAbstractBase::FindOrAddProp(int32_t id) {
    for (auto& p : FProps)
        if (p->id == id) return *p;
    FProps.push_back(std::make_unique<TVerboraInplaceEditorProperty>());
    FProps.back()->id = id;
    return *FProps.back();
}

// An id holds a number or a text, not both. After SetGUIProp(7, 5) and SetGUIStrProp(7, "a"),
// GetGUIProp(7, 9) gives 0 and not the default 9, since the entry exists.
void TVerboraInplaceEditorAbstractBase::SetGUIProp(int32_t id, uint32_t Value) {
    TVerboraInplaceEditorProperty& p = FindOrAddProp(id);
    p.IValue = Value;
    p.SValue.clear();
}

void TVerboraInplaceEditorAbstractBase::SetGUIStrProp(int32_t id, const QString& Value) {
    TVerboraInplaceEditorProperty& p = FindOrAddProp(id);
    p.SValue = Value;
    p.IValue = 0;
}

uint32_t TVerboraInplaceEditorAbstractBase::GetGUIProp(int32_t id, uint32_t defaultvalue) const {
    for (const auto& p : FProps)
        if (p->id == id) return p->IValue;
    return defaultvalue;
}

QString TVerboraInplaceEditorAbstractBase::GetGUIStrProp(int32_t id,
                                                         const QString& defaultvalue) const {
    for (const auto& p : FProps)
        if (p->id == id) return p->SValue;
    return defaultvalue;
}

const TVerboraInplaceEditorProperty* TVerboraInplaceEditorAbstractBase::GUIPropAt(int32_t i) const {
    if (i < 0 || i >= GUIPropCount()) return nullptr;
    return FProps[size_t(i)].get();
}

} // namespace verbora
