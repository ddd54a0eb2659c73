// Embedded objects: the default behaviour of the base class.
#include "engine/model/wp_object.h"

#include <QBuffer>

namespace verbora {

TWPObject::TWPObject(TWPDocumentLink* RTFData) : FDataCollection(RTFData) {}

TWPObject::~TWPObject() {
    if (FOwnedBy) FOwnedBy->RemoveReferencedObject(this);
}

std::unique_ptr<TWPObject> TWPObject::CreateCopy(TWPDocumentLink* NewRTFData) const {
    std::unique_ptr<TWPObject> copy = NewInstance(NewRTFData);
    // A failing Assign passes on; the unique_ptr frees the copy.
    copy->Assign(this);
    return copy;
}

void TWPObject::Assign(const TWPObject* Source) {
    if (!Source || Source == this) return;
    // Through the streams, as the properties and data are stored.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadWrite);
    Source->WriteProperties(&buffer);
    buffer.seek(0);
    ReadProperties(&buffer);
    buffer.close();
    data.clear();
    buffer.open(QIODevice::ReadWrite);
    if (Source->SaveToStream(&buffer)) {
        FFileExtension = Source->FFileExtension;
        buffer.seek(0);
        LoadFromStream(&buffer);
    }
}

int32_t TWPObject::ContentsWidth() {
    int32_t w = 0, h = 0;
    GetContentsWH(w, h, false);
    return w;
}

int32_t TWPObject::ContentsHeight() {
    int32_t w = 0, h = 0;
    GetContentsWH(w, h, false);
    return h;
}

bool TWPObject::MayFree() {
    if (FUsedInMemo) FUsedInMemo->RemoveDrawRect(this);
    FUsedInMemo = nullptr;
    return true;
}

} // namespace verbora
