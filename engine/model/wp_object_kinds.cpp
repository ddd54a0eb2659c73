// The helper that carries a text object's text form through an object
// stream, and the keeper of objects of unknown classes.
#include "engine/model/wp_object_kinds.h"

#include "engine/model/attr_text_forms.h"
#include "engine/model/text_obj.h"
#include "platform/codepage.h"
#include "platform/graphics/canvas.h"

#include <QIODevice>

namespace verbora {

namespace {
// Neutral: readable on white and on coloured backgrounds, in print too.
const QColor kUnknownObjectFrameColor(128, 128, 128);
} // namespace

// Takes the bytes from the current position to the end and replaces whatever was held before. A
// source with nothing left still answers true and leaves the data empty.
bool TWPOUnknownObject::LoadFromStream(QIODevice* Source) {
    if (!Source) return false;
    FData = Source->readAll();
    return true;
}

// True only when the device took the whole block; a short write or a null device gives false.
// Empty data writes zero bytes and counts as success.
bool TWPOUnknownObject::SaveToStream(QIODevice* Dest) const {
    return Dest && Dest->write(FData) == FData.size();
}

void TWPOUnknownObject::Paint(kesto::platform::Canvas* toCanvas, const QRect& BoundCanvas,
                              TWPTextObj* ParentTxtObj, TWPTextObjectPaintModes PaintMode) {
    (void)ParentTxtObj, (void)PaintMode;
    if (!toCanvas || BoundCanvas.isEmpty()) return;
    // Saved and restored around the drawing so that the pen and brush set here do not reach what
    // is painted next.
    toCanvas->save();
    toCanvas->setPen({kUnknownObjectFrameColor, 0, kesto::platform::PenStyle::Solid});
    toCanvas->setBrush({Qt::white, kesto::platform::BrushStyle::Clear});
    toCanvas->rectangle(BoundCanvas);
    toCanvas->restore();
}

std::unique_ptr<TWPTempSaveTextObjHelper> MakeTempSaveTextObjHelper(const TWPTextObj& TextObj,
                                                                    TWPDocumentLink* RTFData) {
    auto helper = std::make_unique<TWPTempSaveTextObjHelper>(RTFData);
    // The encoding of the form follows WPAttrTextFormsUseUTF8(), and ApplyTempSaveTextObjHelper
    // asks the same switch when it turns Extra back into bytes, so both sides must run under the
    // same setting.
    const QByteArray form = TextObj.AGetWPSS(false);
    helper->SetExtra(WPAttrTextFormsUseUTF8() ? QString::fromUtf8(form)
                                              : kesto::platform::FromCp1252(form));
    return helper;
}

bool ApplyTempSaveTextObjHelper(TWPTextObj& TextObj, const TWPObject* obj) {
    // A null obj fails this cast too and gives false.
    if (!dynamic_cast<const TWPTempSaveTextObjHelper*>(obj)) return false;
    const QString& form = obj->Extra();
    TextObj.ASetWPSS(WPAttrTextFormsUseUTF8() ? form.toUtf8() : kesto::platform::ToCp1252(form));
    return true;
}

} // namespace verbora
