// Feeds picture records as the RTF reader fills them to the image object:
// the first bytes give the record's numbers (kind, \picw and \pich, goal
// sizes, scales, crops, mapping mode, bits and planes, row width, rotation,
// whether it is linked), the rest is the picture data. Nothing may crash or
// read past the data; the size must stay within what a page can hold, and
// the picture written back as a \pict group (hex and binary, also as the
// result of its link's field) must leave no group open.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_writer.h"
#include "engine/layout/image_object.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_read_data.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace verbora;

class PictWriter : public TWPCustomTextWriter {
public:
    explicit PictWriter(TWPRTFDataCollectionBase* doc) : TWPCustomTextWriter(doc) {
        FBuffer.open(QIODevice::ReadWrite);
        BeginWriting(&FBuffer);
    }
    QByteArray Output() {
        WriteBufferFlush();
        return FBuffer.data();
    }

private:
    QBuffer FBuffer;
};

// Reads the fuzzed numbers one after the other; missing bytes read as 0.
struct Numbers {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int32_t Next() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | (pos < size ? data[pos++] : 0);
        // Mostly small values, sometimes the extremes.
        switch (v >> 30) {
        case 0:
            return int32_t(v & 0x3FFF);
        case 1:
            return -int32_t(v & 0x3FFF);
        default:
            return int32_t(v);
        }
    }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
};

// Braces balance outside escapes and \bin data, and never go below zero.
bool Balanced(const QByteArray& rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            if (rtf.mid(i, 4) == "\\bin") {
                qsizetype j = i + 4;
                qint64 n = 0;
                while (j < rtf.size() && rtf[j] >= '0' && rtf[j] <= '9' && n < (1LL << 40))
                    n = n * 10 + (rtf[j++] - '0');
                if (j < rtf.size() && rtf[j] == ' ') ++j;
                if (j + n > rtf.size()) return false; // a count past the output
                i = j + n - 1;
                continue;
            }
            ++i;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

struct Units {
    Units() {
        VerboraDocumentStartup();
        VerboraLayoutStartup();
        doc.MakeRTFProps();
    }
    TWPRTFDataCollectionBase doc;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Units units;
    Numbers n{data, size};
    TWPReadPictData pict(units.doc.RTFProps());
    pict.Clear();
    pict.pType = TWPRTFPictType(n.Byte() % (wpreadShape + 1));
    const uint8_t flags = n.Byte();
    pict.HasWH = flags & 1;
    pict.wpDrawAsBitmap = flags & 2;
    const bool linked = flags & 4;
    pict.w = n.Next();
    pict.h = n.Next();
    pict.pGoalWidth = n.Next();
    pict.pGoalHeight = n.Next();
    pict.pScaleWidth = n.Next();
    pict.pScaleHeight = n.Next();
    pict.pCropL = n.Next();
    pict.pCropT = n.Next();
    pict.pCropR = n.Next();
    pict.pCropB = n.Next();
    pict.mMetafile = n.Next();
    pict.bPixels = n.Next();
    pict.WPlanes = n.Next();
    pict.WWidthBytes = n.Next();
    pict.fRotation = n.Next();
    if (linked) pict.SetName(QStringLiteral("bilder/foto.png"));
    const size_t rest = n.pos < size ? size - n.pos : 0;
    pict.pData.write(reinterpret_cast<const char*>(data + n.pos), qint64(rest));

    TWPOImage image(&units.doc);
    image.ReadRTFData(nullptr, &pict);
    if (image.WidthTW() / 1440 > 65535 || image.HeightTW() / 1440 > 65535) std::abort();
    int32_t w = 0, h = 0;
    image.GetContentsWH(w, h, true);
    image.GetContentsWHPix(w, h);

    TWPTextObj obj;
    obj.SetWidth(image.WidthTW());
    obj.SetHeight(image.HeightTW());
    // A picture that also links its file goes out as the field's result.
    if (flags & 64) obj.SetSource(QStringLiteral("bilder/foto.png"));
    if (flags & 8) {
        TWPTextObjModes modes;
        modes.insert(flags & 16 ? wpobjRelativeToPage : wpobjRelativeToParagraph);
        obj.SetMode(modes);
    }
    for (const bool binary : {false, true}) {
        PictWriter writer(&units.doc);
        writer.Switches.FOptNoCompression = flags & 32;
        image.WriteRTFData(&writer, &obj, binary, QString());
        if (!Balanced(writer.Output())) std::abort();
    }
    return 0;
}
