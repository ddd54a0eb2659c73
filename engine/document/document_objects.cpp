// The document and its embedded objects: automatic object names and the
// text area an object is fitted into.
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/model/object_names.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"

#include <QSet>

namespace verbora {

bool TWPRTFDataCollectionBase::ObjectNameUsed(const QString& name) {
    bool used = false;
    ForEachParagraph([&](TParagraph* par) {
        if (used || !par) return;
        for (int32_t slot = 1; slot <= par->ObjectSlotCount() && !used; ++slot) {
            const TWPTextObj* obj = par->ObjectSlot(slot);
            if (!obj) continue;
            used =
                obj->Name().compare(name, Qt::CaseInsensitive) == 0 ||
                (obj->ObjRef() && obj->ObjRef()->objname().compare(name, Qt::CaseInsensitive) == 0);
        }
    });
    return used;
}

QString TWPRTFDataCollectionBase::NewAutoObjectName() {
    // One walk collects the automatic names in use (in the text and among
    // the document's embedded objects); then the counter moves
    // on until it gives a free one, which takes at most that many steps.
    QSet<QString> used;
    auto note = [&used](const QString& n) {
        if (WPIsAutoObjectName(n)) used.insert(n.toUpper());
    };
    ForEachParagraph([&](TParagraph* par) {
        if (!par) return;
        for (int32_t slot = 1; slot <= par->ObjectSlotCount(); ++slot)
            if (const TWPTextObj* obj = par->ObjectSlot(slot)) {
                note(obj->Name());
                if (obj->ObjRef()) note(obj->ObjRef()->objname());
            }
    });
    for (const TWPObject* o : FReferencedObjects)
        if (o) note(o->objname());
    for (;;) {
        _FAutoNr = _FAutoNr == INT32_MAX ? 1 : _FAutoNr + 1;
        const QString name = QLatin1String(WPAutoObjectNamePrefix) + QString::number(_FAutoNr);
        if (!used.contains(name.toUpper())) return name;
    }
}

void TWPRTFDataCollectionBase::TextObjectLoadStream(TWPObject* object, const QString& streamName,
                                                    bool& done) {
    if (FWPIgnoreObjStreamNames) {
        done = true;
        return;
    }
    if (OnTextObjectLoadStream) OnTextObjectLoadStream(object, streamName, wobLoading, done);
}

int32_t TWPRTFDataCollectionBase::PageTextAreaHeight() {
    return Header()->PageHeight() - Header()->TopMargin() - Header()->BottomMargin();
}

} // namespace verbora
