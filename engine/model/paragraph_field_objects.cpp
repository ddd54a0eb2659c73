// Fields and embedded objects appended to a paragraph's text.
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"

namespace verbora {

// Appends fields and embedded objects, each as one object character made by AppendNewObject.
// Fields are objects with a name, parameters and a render mode, and both a free name and a field
// type end up in the same method. Embedded objects are created by the owner document and then
// linked to the character. A null result means that no object character was added.
TWPTextObj* TParagraph::AppendTextObject(const QString& aName, uint32_t CharAttrIndex,
                                         const QString& aText,
                                         TWPTextObjTextRenderMode aRenderMode) {
    TWPTextObj* obj = AppendNewObject(wpobjTextObject, false, false, CharAttrIndex);
    if (!obj) return nullptr;
    obj->SetName(aName);
    obj->SetParams(aText);
    obj->SetRenderMode(aRenderMode);
    return obj;
}

TWPTextObj* TParagraph::SetTextObject(const QString& aName, const QString& aText,
                                      TWPTextObjTextRenderMode aRenderMode,
                                      uint32_t CharAttrIndex) {
    ClearText(true);
    return AppendTextObject(aName, CharAttrIndex, aText, aRenderMode);
}

TWPTextObj* TParagraph::Append(TWPTextFieldType TextFieldType, uint32_t CharAttrIndex) {
    const int i = int(TextFieldType);
    // The number is checked because it indexes the table of field names.
    if (i < 0 || i >= WPTextFieldNameCount) return nullptr;
    return AppendTextObject(QString::fromLatin1(WPTextFieldNames[i]), CharAttrIndex, QString(), {});
}

TWPTextObj* TParagraph::AppendObject(const QString& wpobjclass, uint32_t CharAttrIndex) {
    TWPDocumentLink* doc = OwnerDocument();
    if (!doc) return nullptr;
    std::unique_ptr<TWPObject> object = doc->CreateObjectForExtension(wpobjclass);
    if (!object) return nullptr;
    TWPTextObj* obj = AppendNewObject(wpobjImage, false, false, CharAttrIndex);
    if (!obj) return nullptr;
    obj->SetObjRef(object.get());
    // SetObjRef has to come first, since ownership is judged by whether the object has an owner
    // afterwards. Without one, the character just appended, the last in the text, is removed and
    // the unique_ptr frees the object.
    if (!object->OwnedBy()) {
        // Nobody took the object over: no image refers to a freed object.
        obj->SetObjRef(nullptr);
        DeleteChar(CharCount - 1);
        return nullptr;
    }
    object.release(); // owned by the list that registered it
    return obj;
}

} // namespace verbora
