// Feeds arbitrary bytes to the edit-field object's published properties
// (the component stream: value lines, hint, multi-line flag, font size, PDF
// font and options, name). Nothing may crash; properties written back must
// read back the same; the field painted for the PDF engine must write a
// definition whose records read back, the field's own record last, with
// its value in UTF-8.
#include "engine/layout/edit_control_object.h"
#include "engine/model/gdi_comments.h"
#include "platform/graphics/recording_canvas.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace verbora;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TWPOEditControl field(nullptr);
    field.ReadProperties(&in);

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    field.WriteProperties(&out);
    out.seek(0);
    TWPOEditControl back(nullptr);
    back.ReadProperties(&out);
    if (back.Text() != field.Text() || back.Hint() != field.Hint() ||
        back.Multiline() != field.Multiline() || back.FontSize() != field.FontSize() ||
        back.PDFFont() != field.PDFFont() || back.PDFOptions() != field.PDFOptions() ||
        back.objname() != field.objname() || back.WidthTW() != field.WidthTW() ||
        back.HeightTW() != field.HeightTW())
        std::abort();

    const QRect at(10, 20, 300, 40);
    kesto::platform::RecordingCanvas canvas(QSize(400, 200), 96, 96,
                                            kesto::platform::CanvasOutput::Pdf);
    field.Paint(&canvas, at, nullptr, {wpPaintObjDestIsPDF});
    int records = 0;
    WPGdiCommentRecord last;
    for (const auto& r : canvas.records()) {
        if (r.op != kesto::platform::CanvasOp::Comment) continue;
        if (!ReadGdiCommentRecord(r.bytes(), last)) std::abort();
        ++records;
    }
    if (records == 0 || last.Comm != 519 || last.Rect.ToQRect() != at ||
        last.Magic != kGdiCommentMagicUTF8)
        std::abort();
    const QString definition = QString::fromUtf8(last.Data);
    QString value;
    for (const QString& line : field.Text())
        value += line + QStringLiteral("\r\n");
    // Unpaired surrogates cannot be UTF-8: they arrive as replacement
    // characters, as they would anywhere.
    value = QString::fromUtf8(value.toUtf8());
    if (!definition.startsWith(u'@') || !definition.contains(u'=' + value)) std::abort();
    return 0;
}
