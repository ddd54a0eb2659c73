// What text objects, embedded objects and attribute sets ask of their
// document: the cursor's selection, page geometry, embedded objects made by
// class name and owned by the document, automatic object names, data kept
// outside the document, and the bracket around replacing embedded text.
#include "engine/document/document_collection.h"
#include "engine/document/environment.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace verbora {

namespace {

// Names for which creating an object failed once; they are not tried again
// while the program runs. Shared by all documents, hence the lock.
struct FailedObjectNames {
    std::mutex lock;
    kesto::platform::StringList names;
};
FailedObjectNames& FailedNames() {
    static FailedObjectNames f;
    return f;
}

const TWPRTFSectionProps* SectionOf(TWPRTFDataCollectionBase* doc, TParagraph* par) {
    const int32_t id = par ? par->CurrentSectionID() : 0;
    for (int i = 0; id > 0 && i < doc->SectionPropertyCount(); ++i)
        if (TWPRTFSectionProps* s = doc->SectionProperty(i); s && s->SectionID() == id) return s;
    return doc->Header();
}

} // namespace

// ---------------------------------------------------------------------------
// Replacing embedded text

void TWPRTFDataCollectionBase::BeginEmbeddedTextChange() {
    if (FEmbeddedTextChangeLevel++ == 0) {
        FEmbeddedTextOldInserting = FCursor->Inserting();
        FCursor->SetInserting(true);
    }
}

void TWPRTFDataCollectionBase::EndEmbeddedTextChange() {
    if (FEmbeddedTextChangeLevel <= 0) return; // unbalanced: nothing to restore
    if (--FEmbeddedTextChangeLevel == 0) FCursor->SetInserting(FEmbeddedTextOldInserting);
}

// ---------------------------------------------------------------------------
// The cursor

bool TWPRTFDataCollectionBase::CursorSelectText(TParagraph* startPar, int32_t startPos,
                                                TParagraph* endPar, int32_t endPos) {
    if (!startPar || !endPar || !VerifyPar(startPar) || !VerifyPar(endPar)) return false;
    if (startPar->BlockLink() != endPar->BlockLink()) return false;
    if (!FCursor->MoveTo(startPar, startPos)) return false;
    FCursor->SelectFromHere(startPar, startPos);
    FCursor->SelectToHere(endPar, endPos);
    return FCursor->IsSelected(false);
}

TWPTextObj* TWPRTFDataCollectionBase::CursorSelectedObject() {
    return FCursor->SelectedObject();
}

bool TWPRTFDataCollectionBase::CursorSelection(TParagraph*& startPar, int32_t& startPos,
                                               TParagraph*& endPar, int32_t& endPos) {
    startPar = endPar = nullptr;
    startPos = endPos = 0;
    if (!FCursor->IsSelected(false)) return false;
    startPar = FCursor->GetBlockStart(startPos);
    endPar = FCursor->GetBlockEnd(endPos);
    return startPar && endPar;
}

// ---------------------------------------------------------------------------
// Page geometry and defaults

double TWPRTFDataCollectionBase::DefaultFontSizePt() {
    return WPDefaultFontSizeHundredths / 100.0;
}

int32_t TWPRTFDataCollectionBase::DefaultPageWidth() {
    return FHeader->PageWidth();
}

int32_t TWPRTFDataCollectionBase::SectionLeftMargin(TParagraph* par) {
    return SectionOf(this, par)->LeftMargin();
}

int32_t TWPRTFDataCollectionBase::SectionTopMargin(TParagraph* par) {
    return SectionOf(this, par)->TopMargin();
}

// ---------------------------------------------------------------------------
// Embedded objects

bool TWPRTFDataCollectionBase::RegisterReferencedObject(TWPObject* object) {
    if (!object) return false;
    if (FFormatOptionsEx.contains(wpfStoreWPObjectsInRTFDataProps) && FRTFProps) {
        FRTFProps->AddReferencedObject(object);
        return true;
    }
    if (std::find(FReferencedObjects.begin(), FReferencedObjects.end(), object) !=
        FReferencedObjects.end())
        return true;
    if (TWPReferencedObjectOwner* old = object->OwnedBy()) old->RemoveReferencedObject(object);
    object->SetOwnedBy(&FObjectOwner);
    FReferencedObjects.push_back(object);
    return true;
}

void TWPRTFDataCollectionBase::RemoveReferencedObject(TWPObject* object) {
    std::erase(FReferencedObjects, object);
}

std::unique_ptr<TWPObject> TWPRTFDataCollectionBase::CreateObjectForExtension(const QString& Name) {
    FailedObjectNames& failed = FailedNames();
    const TWPObjectClass* cls = nullptr;
    {
        std::lock_guard<std::mutex> guard(failed.lock);
        if (failed.names.IndexOf(Name) >= 0) return nullptr;
        auto* env = dynamic_cast<TVerboraBasicEnviroment*>(FRTFProps ? FRTFProps->Enviroment()
                                                                     : WPGlobalEnvironmentLink());
        if (env) cls = env->GetWPObjectForExtension(this, Name);
    }
    if (!cls || !cls->Create) return nullptr;
    try {
        std::unique_ptr<TWPObject> object = cls->Create(this);
        if (object) object->SetCreatedForClassName(Name);
        return object;
    } catch (...) {
        std::lock_guard<std::mutex> guard(failed.lock);
        if (failed.names.IndexOf(Name) < 0) failed.names.Add(Name);
        throw;
    }
}

void TWPRTFDataCollectionBase::TextObjectLoadStream(TWPObject* object, const QString& streamName,
                                                    bool& done) {
    if (WPIgnoreObjStreamNames) {
        done = true;
        return;
    }
    if (OnTextObjectLoadStream) OnTextObjectLoadStream(this, streamName, object, done);
}

QString TWPRTFDataCollectionBase::NewAutoObjectName() {
    auto used = [this](const QString& name) {
        for (TWPObject* o : FReferencedObjects)
            if (o && o->objname().compare(name, Qt::CaseInsensitive) == 0) return true;
        for (int b = 0; b < Count(); ++b)
            for (TParagraph* p = Items(b)->_FFirstPar(); p; p = p->Next()) {
                if (!p->HasObjects()) continue;
                for (int32_t i = 0; i < p->CharCount; ++i) {
                    const TWPTextObj* t = p->GetObjectRef(i);
                    if (!t) continue;
                    if (t->Name().compare(name, Qt::CaseInsensitive) == 0) return true;
                    if (const TWPObject* o = t->ObjRef();
                        o && o->objname().compare(name, Qt::CaseInsensitive) == 0)
                        return true;
                }
            }
        return false;
    };
    QString name;
    do {
        ++_FAutoNr;
        name = QStringLiteral("_AUTO_") + QString::number(_FAutoNr);
    } while (used(name));
    return name;
}

} // namespace verbora
