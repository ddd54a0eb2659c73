#include "engine/document/environment.h"

#include "engine/document/document_collection.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_units.h"

#include <algorithm>

namespace verbora {

namespace {

template <class T>
void RemoveFirstOf(std::vector<const T*>& list, std::initializer_list<const T*> classes) {
    for (const T* c : classes) {
        auto it = std::find(list.begin(), list.end(), c);
        if (it != list.end()) list.erase(it);
    }
}

constexpr char kBaseObjectClass[] = "TWPObject";

} // namespace

const TWPObjectClass* TWPObjectBaseClass() {
    // The base class holds no data of its own; it answers to its own name.
    static const TWPObjectClass base{
        QString::fromLatin1(kBaseObjectClass),
        [](const QString& ext) {
            return ext.compare(QLatin1String(kBaseObjectClass), Qt::CaseInsensitive) == 0;
        },
        [](TWPRTFDataCollectionBase* RTFData) -> std::unique_ptr<TWPObject> {
            return std::make_unique<TWPObject>(RTFData);
        }};
    return &base;
}

TVerboraBasicEnviroment::TVerboraBasicEnviroment() = default;

TVerboraBasicEnviroment::~TVerboraBasicEnviroment() {
    _global_doublebuffer_reference = nullptr;
    _globale_PaperDEFCodes.clear();
    _globale_PaperDEFSizes.clear();
}

QImage& TVerboraBasicEnviroment::SharedDoubleBuffer(const TWPRTFEngineBasis* Engine,
                                                    bool& TakenOver) {
    TakenOver = _global_doublebuffer_reference != Engine;
    _global_doublebuffer_reference = const_cast<TWPRTFEngineBasis*>(Engine);
    return _global_doublebuffer;
}

void TVerboraBasicEnviroment::ReleaseSharedDoubleBuffer(const TWPRTFEngineBasis* Engine) {
    if (_global_doublebuffer_reference == Engine) _global_doublebuffer_reference = nullptr;
}

void TVerboraBasicEnviroment::Loaded() {
    if (OnCreate) OnCreate(this);
}

void TVerboraBasicEnviroment::Assign(const TVerboraBasicEnviroment* Source) {
    if (!Source || Source == this) return;
    FReaderList = Source->FReaderList;
    FWriterList = Source->FWriterList;
    FWPObjectList = Source->FWPObjectList;
    OnCreate = Source->OnCreate;
    OnCreateObject = Source->OnCreateObject;
}

void TVerboraBasicEnviroment::RegisterReader(
    std::initializer_list<const TVerboraReaderWriterClass*> AClasses) {
    FReaderList.insert(FReaderList.end(), AClasses.begin(), AClasses.end());
}
void TVerboraBasicEnviroment::RegisterWriter(
    std::initializer_list<const TVerboraReaderWriterClass*> AClasses) {
    FWriterList.insert(FWriterList.end(), AClasses.begin(), AClasses.end());
}
void TVerboraBasicEnviroment::RegisterWPObject(
    std::initializer_list<const TWPObjectClass*> AClasses) {
    FWPObjectList.insert(FWPObjectList.end(), AClasses.begin(), AClasses.end());
}
void TVerboraBasicEnviroment::RegisterParEditor(
    std::initializer_list<const TVerboraInplaceEditorAbstractBaseClass*> AClasses) {
    FParEditorList.insert(FParEditorList.end(), AClasses.begin(), AClasses.end());
}
void TVerboraBasicEnviroment::UnRegisterReader(
    std::initializer_list<const TVerboraReaderWriterClass*> AClasses) {
    RemoveFirstOf(FReaderList, AClasses);
}
void TVerboraBasicEnviroment::UnRegisterWriter(
    std::initializer_list<const TVerboraReaderWriterClass*> AClasses) {
    RemoveFirstOf(FWriterList, AClasses);
}
void TVerboraBasicEnviroment::UnRegisterWPObject(
    std::initializer_list<const TWPObjectClass*> AClasses) {
    RemoveFirstOf(FWPObjectList, AClasses);
}
void TVerboraBasicEnviroment::UnRegisterParEditor(
    std::initializer_list<const TVerboraInplaceEditorAbstractBaseClass*> AClasses) {
    RemoveFirstOf(FParEditorList, AClasses);
}

bool TVerboraBasicEnviroment::HasWPObject(const QString& className) const {
    return std::any_of(FWPObjectList.begin(), FWPObjectList.end(),
                       [&](const TWPObjectClass* c) { return c && c->ClassName == className; });
}

const TVerboraInplaceEditorAbstractBaseClass*
TVerboraBasicEnviroment::FindParEditor(const QString& InplaceClass) const {
    for (const TVerboraInplaceEditorAbstractBaseClass* c : FParEditorList)
        if (c && c->InplaceClass == InplaceClass) return c;
    return nullptr;
}

int32_t TVerboraBasicEnviroment::GetScreenCanvasPX() {
    return WPScreenResolution();
}
int32_t TVerboraBasicEnviroment::GetScreenCanvasPY() {
    return WPScreenResolution();
}
int32_t TVerboraBasicEnviroment::GetPrinterCanvasPX() {
    return WPScreenResolution();
}
int32_t TVerboraBasicEnviroment::GetPrinterCanvasPY() {
    return WPScreenResolution();
}

const TWPObjectClass*
TVerboraBasicEnviroment::GetWPObjectForExtension(TWPRTFDataCollectionBase* RTFData,
                                                 const QString& FileExtension) {
    const TWPObjectClass* result = nullptr;
    QString ext = FileExtension;
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (OnCreateObject) OnCreateObject(RTFData, ext, result);
    if (!result && !ext.isEmpty())
        // The last accepting class wins, so later units can override.
        for (const TWPObjectClass* c : FWPObjectList)
            if (c && c->UseForExtension && c->UseForExtension(ext)) result = c;
    if (!result && ext.compare(QLatin1String(kBaseObjectClass), Qt::CaseInsensitive) == 0)
        result = TWPObjectBaseClass();
    return result;
}

} // namespace verbora
