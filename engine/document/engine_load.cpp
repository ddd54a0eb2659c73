// The engine's document binding and its loads and saves, which go through
// the document with the engine's default formats.
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"

namespace verbora {

void TWPRTFEngineBasis::SetRTFDataOrProps(TWPRTFDataCollectionBase* NewRTFData) {
    if (NewRTFData == FForeignRTFData) return;
    if (FForeignRTFData) FForeignRTFData->SetRTFEngine(this, false);
    FForeignRTFData = NewRTFData;
    if (NewRTFData) NewRTFData->SetRTFEngine(this, true);
}

bool TWPRTFEngineBasis::LoadFromStream(QIODevice* Source, const QString& FormatName) {
    TWPRTFDataCollectionBase* doc = RTFData();
    if (!doc) return false;
    const QString name = FormatName.isEmpty() ? FTextLoadFormat : FormatName;
    return doc->LoadFromStream(Source, name);
}

bool TWPRTFEngineBasis::SaveToStream(QIODevice* Destination, const QString& FormatName) {
    TWPRTFDataCollectionBase* doc = RTFData();
    if (!doc) return false;
    const QString name = FormatName.isEmpty() ? FTextSaveFormat : FormatName;
    return doc->SaveToStream(nullptr, Destination, name, QString(), FStoreOptions);
}

} // namespace verbora
