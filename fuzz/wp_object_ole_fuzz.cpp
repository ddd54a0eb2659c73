// Feeds arbitrary bytes to the readers of OLE records (RTF and binary
// form) and to ReadObjectStream: nothing may crash or read past the input,
// and whatever was read must write and read back the same.
#include "engine/model/document_link.h"
#include "engine/model/wp_object.h"
#include "platform/codepage.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzObject : public verbora::TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QStringLiteral("TWPOFuzz"); }
    QString CurrentExt() const override { return QStringLiteral("BIN"); }
    bool LoadFromStream(QIODevice* s) override {
        data = s->readAll();
        return true;
    }
    bool SaveToStream(QIODevice* d) const override { return d->write(data) == data.size(); }
    QByteArray data;
};

class FuzzDocument : public verbora::TWPDocumentLink {
public:
    void UndoBufferSaveTo(verbora::TWPTextStyle*, verbora::TWPUndoType, verbora::TWPUndoKind, int,
                          bool) override {}
    void MarkAllForReformat() override {}
    void BroadcastToEngines(int) override {}
    std::unique_ptr<verbora::TWPObject> CreateObjectForExtension(const QString& Name) override {
        if (Name.compare(QLatin1String("TWPOFuzz"), Qt::CaseInsensitive) == 0)
            return std::make_unique<FuzzObject>(this);
        return nullptr;
    }
};

class Collect : public verbora::TWPObjectOutput {
public:
    void WriteBytes(const char* d, int64_t len, bool) override { out.append(d, qsizetype(len)); }
    QByteArray out;
};

// The streams of two objects are the same by name, data and values.
void CheckSame(const verbora::TWPObject& a, const verbora::TWPObject& b, bool values) {
    if (a.OLEStreamCount() != b.OLEStreamCount()) std::abort();
    for (int32_t i = 0; i < a.OLEStreamCount(); ++i) {
        const QString name = a.OLEStreamName(i);
        // Bytes the ANSI code page leaves undefined do not come back.
        if (kesto::platform::FromCp1252(kesto::platform::ToCp1252(name)) != name) continue;
        verbora::TWPMemoryStream* x = a.GetOLEData(name);
        verbora::TWPMemoryStream* y = b.GetOLEData(name);
        if (!x || !y || x->data() != y->data()) std::abort();
        if (!values) continue;
        auto* dx = dynamic_cast<verbora::TWPObjectDataStream*>(x);
        auto* dy = dynamic_cast<verbora::TWPObjectDataStream*>(y);
        if (!dx || !dy || dx->val_a != dy->val_a || dx->val_b != dy->val_b ||
            dx->val_c != dy->val_c)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);

    // RTF OLE records: read, write raw, read again.
    FuzzObject obj(nullptr);
    obj.ReadOLERecords(&in);
    int64_t total = 0;
    for (int32_t i = 0; i < obj.OLEStreamCount(); ++i)
        total += obj.GetOLEData(obj.OLEStreamName(i))->size();
    if (total > int64_t(size)) std::abort();
    QBuffer raw;
    raw.open(QIODevice::ReadWrite);
    obj.SaveRTFOLE(&raw, false);
    FuzzObject back(nullptr);
    back.ReadOLERecords(&raw);
    // Names are cut at their first zero byte, so duplicates may merge;
    // only a reading that kept every name is compared.
    if (back.OLEStreamCount() == obj.OLEStreamCount()) CheckSame(obj, back, true);

    // Binary records.
    in.seek(0);
    FuzzObject bin(nullptr);
    bin.LoadOLEBinary(&in);
    if (in.pos() > int64_t(size)) std::abort();
    Collect out;
    bin.SaveOLEBinary(&out, false);
    QBuffer again(&out.out);
    again.open(QIODevice::ReadOnly);
    FuzzObject bin2(nullptr);
    bin2.LoadOLEBinary(&again);
    if (bin2.OLEStreamCount() == bin.OLEStreamCount()) CheckSame(bin, bin2, true);

    // Object streams made by class name, written back and read again.
    FuzzDocument doc;
    int32_t tag = 0, w = 0, h = 0;
    QString name;
    std::unique_ptr<verbora::TWPObject> made =
        verbora::ReadObjectStream(&doc, &in, tag, name, w, h);
    if (made) {
        QBuffer vcl;
        vcl.open(QIODevice::ReadWrite);
        made->SaveVCL(&vcl, true);
        FuzzObject reread(&doc);
        reread.LoadVCL(&vcl, false);
        if (reread.WidthTW() != made->WidthTW() || reread.ObjTag() != made->ObjTag() ||
            reread.objname() != made->objname())
            std::abort();
    }
    return 0;
}
