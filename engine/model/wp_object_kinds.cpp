// The helper that carries a text object's text form through an object
// stream.
#include "engine/model/wp_object_kinds.h"

#include "engine/model/attr_text_forms.h"
#include "engine/model/text_obj.h"
#include "platform/codepage.h"

namespace verbora {

std::unique_ptr<TWPTempSaveTextObjHelper> MakeTempSaveTextObjHelper(const TWPTextObj& TextObj,
                                                                    TWPDocumentLink* RTFData) {
    auto helper = std::make_unique<TWPTempSaveTextObjHelper>(RTFData);
    const QByteArray form = TextObj.AGetWPSS(false);
    helper->SetExtra(WPAttrTextFormsUseUTF8() ? QString::fromUtf8(form)
                                              : kesto::platform::FromCp1252(form));
    return helper;
}

bool ApplyTempSaveTextObjHelper(TWPTextObj& TextObj, const TWPObject* obj) {
    if (!dynamic_cast<const TWPTempSaveTextObjHelper*>(obj)) return false;
    const QString& form = obj->Extra();
    TextObj.ASetWPSS(WPAttrTextFormsUseUTF8() ? form.toUtf8() : kesto::platform::ToCp1252(form));
    return true;
}

} // namespace verbora
