// Feeds arbitrary bytes to the image object under each extension it takes
// (the first byte picks the extension): loading, the metafile header and
// record walk, sizes, saving and painting on a recording canvas. Nothing may
// crash, and saved data must load again.
#include "engine/layout/image_object.h"
#include "platform/graphics/recording_canvas.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kExtensions[] = {"png", "jpg", "bmp", "gif", "emf", "wmf", ""};
    if (size == 0) return 0;
    const char* ext = kExtensions[data[0] % (sizeof(kExtensions) / sizeof(kExtensions[0]))];
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);

    verbora::TWPOImage image(nullptr);
    image.SetFileExtension(QString::fromLatin1(ext));
    image.LoadFromStream(&in);
    int32_t w = 0, h = 0;
    image.GetContentsWH(w, h, true);
    image.GetContentsWHPix(w, h);
    (void)image.MetafileIsRasterOnly();
    (void)image.CurrentExt();

    kesto::platform::RecordingCanvas canvas(QSize(200, 200));
    for (verbora::TWPTextObjectPaintMode mode :
         {verbora::wpPaintObjInEditor, verbora::wpPaintObjDestIsPrinter,
          verbora::wpPaintObjDestIsPDF}) {
        verbora::TWPTextObjectPaintModes modes;
        modes.insert(mode);
        image.Paint(&canvas, QRect(0, 0, 40, 30), nullptr, modes);
    }

    QByteArray saved;
    QBuffer out(&saved);
    out.open(QIODevice::WriteOnly);
    if (image.SaveToStream(&out)) {
        verbora::TWPOImage back(nullptr);
        back.SetFileExtension(image.FileExtension());
        QBuffer again(&saved);
        again.open(QIODevice::ReadOnly);
        if (!back.LoadFromStream(&again)) std::abort();
    }
    return 0;
}
