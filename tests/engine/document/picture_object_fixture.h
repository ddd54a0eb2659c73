/*
 * Supplies a stand-alone image object for tests and the scope that makes it known to the
 * environment. The class record pairs a name test with a factory, so code that looks up an object
 * class by name can create the object without knowing its type. The scope starts the document unit
 * before registering and undoes both in reverse order.
 */
#pragma once
// A small picture object registered like the real image classes: it keeps a
// picture, answers its size and is made for "TWPOImage", "BMP" and "PNG".
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/model/wp_object.h"

#include <QIODevice>
#include <QImage>

namespace verbora::testing {

class TestPictureObject : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QStringLiteral("TWPOImage"); }
    bool IsBitmap() const override { return true; }
    void AssignBitmap(const QImage& Source) override { Picture = Source; }
    // Each pixel counts as 15 units: a picture of 20 x 10 answers 300 x 150, an empty one 0 x 0.
    void GetContentsWH(int32_t& w, int32_t& h, bool) override {
        w = Picture.width() * 15;
        h = Picture.height() * 15;
    }
    // Keeps the raw bytes without decoding them, so Picture and the size stay as they were. A null
    // or empty source clears Data and returns false.
    bool LoadFromStream(QIODevice* Source) override {
        Data = Source ? Source->readAll() : QByteArray();
        return !Data.isEmpty();
    }
    QImage Picture;
    QByteArray Data;
    static const TWPObjectClass* Class() {
        // Static, so registering and unregistering pass the same address.
        static const TWPObjectClass cls{
            QStringLiteral("TWPOImage"),
            [](const QString& ext) {
                for (const char* n : {"TWPOImage", "BMP", "PNG"})
                    if (ext.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
                return false;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TWPObject> {
                return std::make_unique<TestPictureObject>(doc);
            }};
        return &cls;
    }

protected:
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* doc) const override {
        return std::make_unique<TestPictureObject>(doc);
    }
};

// The document unit with the picture class registered.
struct ImageClassScope {
    ImageClassScope() {
        VerboraDocumentStartup();
        GlobalVerboraEnvironment()->RegisterWPObject({TestPictureObject::Class()});
    }
    ~ImageClassScope() {
        GlobalVerboraEnvironment()->UnRegisterWPObject({TestPictureObject::Class()});
        VerboraDocumentShutdown();
    }
};

} // namespace verbora::testing
