// Embedded objects: the default behaviour of the base class, sizes, the
// picture holder, shape parameters and loading from files.
#include "engine/model/wp_object.h"

#include "engine/model/document_link.h"
#include "engine/model/wp_units.h"
#include "platform/string_list.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace verbora {

using kesto::platform::StringList;

// Each hook slot here is a function-local static, built on the first call, so it exists even when
// another file's start-up code installs a hook early. The reference is the slot itself: assigning
// to the result installs the hook. Calling an empty std::function throws, so callers test it
// first.
TWPObjectPaintProc& WPObjectPaintProc() {
    static TWPObjectPaintProc proc;
    return proc;
}

TWPTextObjectPaintCalcProc& WPTextObjectPaintCalcProc() {
    static TWPTextObjectPaintCalcProc proc;
    return proc;
}

TWPParagraphBackgroundProc& WPParagraphBackgroundProc() {
    static TWPParagraphBackgroundProc proc;
    return proc;
}

TWPColorFontTextProc& WPColorFontTextProc() {
    static TWPColorFontTextProc proc;
    return proc;
}

TWPGradientRectProc& WPGradientRectProc() {
    static TWPGradientRectProc proc;
    return proc;
}

bool& WPColorEmojiFontAvailable() {
    static bool available = false;
    return available;
}

bool& WPMetafilesThroughImageHook() {
    static bool on = false;
    return on;
}

TWPDynamicObjectPaintProc& WPDynamicObjectPaintProc() {
    static TWPDynamicObjectPaintProc proc;
    return proc;
}

TWPPDFFormFieldProc& WPPDFFormFieldProc() {
    static TWPPDFFormFieldProc proc;
    return proc;
}

TWPObject::TWPObject(TWPDocumentLink* RTFData) : FDataCollection(RTFData) {}

TWPObject::TWPObject(TWPDocumentLink* RTFData, const QImage& aGraphic) : FDataCollection(RTFData) {
    // During construction this virtual call reaches TWPObject::SetGraphic, even when a derived
    // class is being built.
    SetGraphic(&aGraphic);
}

TWPObject::TWPObject(TWPDocumentLink* RTFData, QWidget* aControl) : FDataCollection(RTFData) {
    // Not stored: the wrapper classes decide whether and how they keep it.
    (void)aControl;
}

TWPObject::~TWPObject() {
    ClearOLEStreams();
    // The derived parts are already gone here, so the owner can use the pointer only to find its
    // list entry. An owner that dies first must reset FOwnedBy, or this call hits a dangling
    // pointer.
    if (FOwnedBy) FOwnedBy->RemoveReferencedObject(this);
}

std::unique_ptr<TWPObject> TWPObject::CreateCopy(TWPDocumentLink* NewRTFData) const {
    // The virtual NewInstance picks the class, so a class that doesn't override it is copied as a
    // plain TWPObject.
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
    // Reopening ReadWrite doesn't truncate. Without this, property bytes longer than the new data
    // would remain behind it and be read as data.
    data.clear();
    buffer.open(QIODevice::ReadWrite);
    if (Source->SaveToStream(&buffer)) {
        // Copied as the raw field, so an unset extension still falls back to CurrentExt, and set
        // before loading so that LoadFromStream can consult it.
        FFileExtension = Source->FFileExtension;
        buffer.seek(0);
        LoadFromStream(&buffer);
    }
}

void TWPObject::Assign(const QImage& Source) {
    Picture() = Source;
}

void TWPObject::SetRotation(int32_t value) {
    // Normalised into 0..359 (the remainder of a C++ division keeps the
    // sign, so negative values are lifted first).
    int64_t v = value;
    while (v < 0)
        v += 360;
    // For example, -90 is lifted to 270, and 725 becomes 5. The comparison below uses the
    // normalised angle, so setting 360 on an unrotated object causes no repaint.
    v %= 360;
    if (int32_t(v) == fRotation) return;
    fRotation = int32_t(v);
    if (FDataCollection) FDataCollection->BroadcastToEngines(WPBROADCAST_REPAINT);
}

QImage& TWPObject::Picture() {
    if (!FPicture) FPicture = std::make_unique<QImage>();
    return *FPicture;
}

const QImage* TWPObject::GetGraphic() const {
    // A holder may exist with a null image, after Picture() or SetGraphic(nullptr), so HasPicture
    // can be true while this answers nullptr.
    return (FPicture && !FPicture->isNull()) ? FPicture.get() : nullptr;
}

void TWPObject::SetGraphic(const QImage* value) {
    if (!value) {
        if (FPicture) *FPicture = QImage();
        return;
    }
    Picture() = *value;
}

StringList& TWPObject::ShapeParam() {
    if (!FShapeParam) FShapeParam = std::make_unique<StringList>();
    return *FShapeParam;
}

void TWPObject::SetShapeParam(const StringList* value) {
    if (!value) {
        FShapeParam.reset();
        return;
    }
    // Given its own list, the Clear below would empty the source before it is copied.
    if (value == FShapeParam.get()) return;
    StringList& list = ShapeParam();
    list.Clear();
    for (int i = 0; i < value->Count(); ++i)
        list.Add(value->Strings(i));
}

// The first matching line wins and lines without '=' are skipped. Only the first '=' splits:
// "Fill=a=b" gives "a=b" for "fill". Unlike ShapeParam(), a lookup doesn't create the list.
QString TWPObject::GetShapeParamValue(const QString& aName, const QString& aDef) const {
    if (!FShapeParam) return aDef;
    for (int i = 0; i < FShapeParam->Count(); ++i) {
        const QString line = FShapeParam->Strings(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (QStringView(line).left(eq).compare(aName, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return aDef;
}

void TWPObject::SetShapeParamValue(const QString& aName, const QString& Value) {
    ShapeParam().SetValues(aName, Value);
}

void TWPObject::ScaleWH(int32_t w, int32_t h, bool UseContentsSize) {
    const double refW = UseContentsSize ? ContentsWidth() : FWidthTW;
    const double refH = UseContentsSize ? ContentsHeight() : FHeightTW;
    const double fw = w > 0 ? refW / w : 1.0;
    const double fh = h > 0 ? refH / h : 1.0;
    // The larger divisor makes both sides fit: 2880 x 1440 into 1440 x 1440 gives 2 and 1, hence
    // 1440 x 720. A limit of zero or less counts as 1.0. If both limits exceed the reference size,
    // f is below 1 and the object grows.
    const double f = std::max(fw, fh);
    if (f <= 0) return; // nothing to scale from
    FWidthTW = int32_t(std::nearbyint(refW / f));
    FHeightTW = int32_t(std::nearbyint(refH / f));
}

bool TWPObject::MayFree() {
    // The host is told while the link still stands; clearing it afterwards makes a second call
    // harmless.
    if (FUsedInMemo) FUsedInMemo->RemoveDrawRect(this);
    FUsedInMemo = nullptr;
    return true;
}

void TWPObject::GetContentsWHPix(int32_t& w, int32_t& h) const {
    const QImage* g = Graphic();
    w = g ? g->width() : 0;
    h = g ? g->height() : 0;
}

void TWPObject::GetContentsWH(int32_t& w, int32_t& h, bool phys) {
    const QImage* g = Graphic();
    if (!g) {
        w = 0;
        h = 0;
        return;
    }
    const int res = WPScreenResolution() > 0 ? WPScreenResolution() : 96;
    // Pixels to twips, 1440 to the inch: 96 pixels at 96 dpi give 1440. The 64-bit product keeps
    // very wide images from overflowing.
    w = int32_t(int64_t(std::abs(g->width())) * 1440 / res);
    h = int32_t(int64_t(std::abs(g->height())) * 1440 / res);
    if (phys || !FDataCollection || w == 0 || h == 0) return;
    const int32_t availW = FDataCollection->PageTextAreaWidth();
    const int32_t availH = FDataCollection->PageTextAreaHeight();
    // A 12000 x 6000 content in a 9000 x 12000 area gives factors 0.75 and 2; the smaller yields
    // 9000 x 4500. An area without room leaves the size unscaled.
    if (w > availW || h > availH) {
        // The object fits the text area with its proportions kept.
        const float f = std::min(float(availW) / float(w), float(availH) / float(h));
        if (f <= 0) return;
        w = int32_t(std::nearbyint(w * f));
        h = int32_t(std::nearbyint(h * f));
    }
}

int32_t TWPObject::ContentsWidth() {
    int32_t w = 0, h = 0;
    // GetContentsWH is virtual, so overriding it alone also changes both content getters, ScaleWH
    // by contents and the default size in LoadFromFile.
    GetContentsWH(w, h, false);
    return w;
}

int32_t TWPObject::ContentsHeight() {
    int32_t w = 0, h = 0;
    GetContentsWH(w, h, false);
    return h;
}

bool TWPObject::LoadFromString(const QByteArray& Source) {
    QByteArray copy = Source;
    QBuffer stream(&copy);
    stream.open(QIODevice::ReadOnly);
    return LoadFromStream(&stream);
}

bool TWPObject::LoadFromFile(const QString& FileName) {
    // Set before the file is checked, so the new extension stays even when loading fails.
    FFileExtension = QFileInfo(FileName).suffix();
    bool result = false;
    if (QFileInfo(FileName).isFile()) {
        try {
            QFile f(FileName);
            result = f.open(QIODevice::ReadOnly) && LoadFromStream(&f);
        } catch (...) {
            result = false;
        }
    }
    // Runs after a failed load too. One zero side is enough to replace both, so a width set
    // without a height is lost.
    if (FWidthTW == 0 || FHeightTW == 0) {
        int32_t w = 0, h = 0;
        GetContentsWH(w, h, false);
        FWidthTW = w;
        FHeightTW = h;
    }
    return result;
}

QString TWPObject::SaveToFile(const QString& FileName) {
    const QFileInfo fi(FileName);
    // Splits "dir/a.png" into "dir" and "a.png"; a bare name gets the path ".". The work is done
    // by the virtual overload that classes override.
    return SaveToFile(fi.path(), fi.fileName(), QString(), false, nullptr);
}

bool TWPObject::DataIs(const QString& Ext) const {
    // A substring test, not equality: an object with extension "jpeg" also answers true for "JPE".
    return FileExtension().toUpper().contains(Ext.toUpper());
}

} // namespace verbora
