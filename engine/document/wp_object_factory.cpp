// Making embedded objects through the environment's registry.
#include "engine/document/wp_object_factory.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_object.h"

#include <QFileInfo>
#include <QSet>
#include <QtDebug>

#include <mutex>

namespace verbora {

namespace {

constexpr char kBitmapExtension[] = "BMP";

// Names whose object class raised once; guarded because objects may be
// looked up from loader threads.
struct FailedNames {
    // Held while a class makes its object; being recursive, it lets that code ask for a further
    // object on the same thread without a deadlock.
    std::recursive_mutex Lock;
    QSet<QString> Names;
};

FailedNames& Failed() {
    static FailedNames failed;
    return failed;
}

// Falls back to the global environment when the document is null, has no format tables or holds an
// environment of another type.
TVerboraBasicEnviroment* EnvironmentOf(TWPRTFDataCollectionBase* RTFData) {
    if (RTFData && RTFData->RTFProps())
        if (auto* env = dynamic_cast<TVerboraBasicEnviroment*>(RTFData->RTFProps()->Enviroment()))
            return env;
    return GlobalVerboraEnvironment();
}

} // namespace

std::unique_ptr<TWPObject> CreateObjectForExtension(TWPRTFDataCollectionBase* RTFData,
                                                    const QString& Name) {
    FailedNames& failed = Failed();
    std::lock_guard<std::recursive_mutex> lock(failed.Lock);
    if (failed.Names.contains(Name)) return nullptr;
    TVerboraBasicEnviroment* env = EnvironmentOf(RTFData);
    if (!env) return nullptr;
    // An object stream names its class; other callers name an extension.
    const TWPObjectClass* cls = nullptr;
    // The loop runs on after a match, so the class registered last wins. A class name goes before
    // an extension.
    for (const TWPObjectClass* c : env->WPObjectList())
        if (c && c->Create && !c->ClassName.isEmpty() &&
            c->ClassName.compare(Name, Qt::CaseInsensitive) == 0)
            cls = c;
    if (!cls) cls = env->GetWPObjectForExtension(RTFData, Name);
    if (!cls || !cls->Create) return nullptr;
    try {
        std::unique_ptr<TWPObject> obj = cls->Create(RTFData);
        if (obj) obj->SetCreatedForClassName(Name);
        return obj;
    } catch (...) {
        // Only an exception bars the name, in the spelling given; a null result is not remembered
        // and the next call tries again.
        failed.Names.insert(Name);
        throw;
    }
}

void ResetFailedObjectClassNames() {
    FailedNames& failed = Failed();
    std::lock_guard<std::recursive_mutex> lock(failed.Lock);
    failed.Names.clear();
}

std::unique_ptr<TWPObject> CreateObjectForGraphic(TWPRTFDataCollectionBase* RTFData,
                                                  const QImage& Graphic) {
    std::unique_ptr<TWPObject> obj =
        CreateObjectForExtension(RTFData, QString::fromLatin1(kBitmapExtension));
    if (obj) obj->Assign(Graphic);
    return obj;
}

std::unique_ptr<TWPObject> CreateObjectFromFile(TWPRTFDataCollectionBase* RTFData,
                                                const QString& FileName, bool LinkOnly) {
    const QFileInfo fi(FileName);
    // The suffix is the part after the last dot, without the dot: "a.b.png" asks for "png".
    std::unique_ptr<TWPObject> obj = CreateObjectForExtension(RTFData, fi.suffix());
    if (!obj) return nullptr;
    // Starts from zero so that a side still zero after loading shows that the loader gave no size
    // for it.
    obj->SetWidthTW(0);
    obj->SetHeightTW(0);
    // A link is not checked for existence and keeps the zero size. Without LinkOnly a missing file
    // also gives an object, empty and without an error.
    if (LinkOnly) {
        obj->SetStreamName(FileName);
    } else if (fi.isFile()) {
        obj->LoadFromFile(FileName);
        if (obj->WidthTW() == 0 || obj->HeightTW() == 0) {
            int32_t w = 0, h = 0;
            obj->GetContentsWH(w, h, false);
            // Only the missing side is filled in: a loaded width of 1440 with height 0 keeps its
            // width.
            if (obj->WidthTW() == 0) obj->SetWidthTW(w);
            if (obj->HeightTW() == 0) obj->SetHeightTW(h);
        }
    }
    return obj;
}

QString FloatToStrFixed2(double Value) {
    // Never the locale: "." and no grouping.
    return QString::number(Value, 'f', 2);
}

QString TwipsToInchStr(int32_t Twips) {
    // Dividing by a floating-point number keeps the fraction: 720 twips give "0.50in".
    return FloatToStrFixed2(double(Twips) / 1440.0) + QStringLiteral("in");
}

void OutputDebugText(const QString& Text) {
    // Without noquote the text would appear in quotes, with special characters escaped.
    qDebug().noquote() << Text;
}

} // namespace verbora
