// Feeds arbitrary bytes to the object stream reader (class-name header,
// published properties, extension, data) and to the Base64 decoder: nothing
// may crash, and properties written back must read back the same.
#include "engine/model/base64_decode.h"
#include "engine/model/wp_object.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Keeps an object's data as raw bytes, so no input is refused for its content.
class FuzzObject : public verbora::TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QStringLiteral("TWPOFuzz"); }
    bool LoadFromStream(QIODevice* s) override {
        // Reads from the current position to the end; an empty rest still counts as loaded.
        data = s->readAll();
        return true;
    }
    QByteArray data;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    FuzzObject obj(nullptr);
    obj.LoadVCL(&in, false);
    in.seek(0);
    (void)verbora::ReadClassNameHeader(&in);
    in.seek(0);
    // Reads into the object LoadVCL has already filled, so the values compared below may stem from
    // both passes.
    obj.ReadProperties(&in);

    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::ReadWrite);
    obj.WriteProperties(&out);
    // Writing leaves the position at the end; without the rewind the second object would find
    // nothing to read.
    out.seek(0);
    // A fresh object, so a value that differs from the defaults can only come from the written
    // bytes.
    FuzzObject back(nullptr);
    back.ReadProperties(&out);
    if (back.WidthTW() != obj.WidthTW() || back.HeightTW() != obj.HeightTW() ||
        back.ObjTag() != obj.ObjTag() || back.StreamName() != obj.StreamName() ||
        back.Extra() != obj.Extra() || back.objname() != obj.objname() ||
        back.WriteRTFMode() != obj.WriteRTFMode() || back.UsePageWidth() != obj.UsePageWidth() ||
        back.CustomHTMLWriteAttribute() != obj.CustomHTMLWriteAttribute())
        std::abort();

    QByteArray decoded;
    QBuffer dest(&decoded);
    dest.open(QIODevice::WriteOnly);
    in.seek(0);
    const int64_t n = verbora::Base64DecodeStream(&in, &dest);
    // Base64 turns four characters into at most three bytes, so 8 input bytes give no more than 6.
    if (n != decoded.size() || n > int64_t(size)) std::abort();
    return 0;
}
