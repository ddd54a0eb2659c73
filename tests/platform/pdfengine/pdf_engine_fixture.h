#pragma once
// Drives the PDF engine library through its C entry points, as the program
// does, with pages recorded on the platform canvas and written as page
// streams. Every message the library reports is collected.
#include "pdf_tools.h"
#include "platform/graphics/page_stream_writer.h"
#include "platform/graphics/recording_canvas.h"
#include "platform/pdfengine/wppdf.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kesto::test {

struct TEngineMessage {
    int32_t Kind = 0;
    int32_t Number = 0;
    std::u16string Text;
};

class TEngineDoc {
public:
    TEngineDoc() { FEnv = WPPDF_Initialize(0, 0, 0, 1, &TEngineDoc::Callback, this); }
    ~TEngineDoc() {
        if (FEnv) WPPDF_Finalize(FEnv);
    }
    TEngineDoc(const TEngineDoc&) = delete;
    TEngineDoc& operator=(const TEngineDoc&) = delete;

    void* env() const { return FEnv; }
    int32_t action(int32_t id, intptr_t value = 0, void* data = nullptr) {
        return WPPDF_Action(FEnv, id, value, data);
    }
    void iprop(int32_t id, int32_t value) { WPPDF_SetIProp(FEnv, id, value); }
    void sprop(int32_t id, const QString& value) {
        WPPDF_SetSPropW(FEnv, id, reinterpret_cast<const char16_t*>(value.utf16()));
    }
    // Starts a document on a file (UTF-16 names) or in memory (empty name).
    int32_t start(const QString& file) {
        iprop(WPPDF_IPROP_UNICODE, 1);
        if (file.isEmpty()) return action(WPPDF_ACT_STARTDOC, 0, nullptr);
        FName = file;
        return action(WPPDF_ACT_STARTDOC, 0, const_cast<ushort*>(FName.utf16()));
    }
    // A page of the canvas's size and resolution with its recorded calls.
    int32_t page(const platform::RecordingCanvas& canvas, const QString& fallback = QString()) {
        TWPPDF_InitRec init{};
        init.pagew = canvas.deviceSize().width();
        init.pageh = canvas.deviceSize().height();
        init.xres = canvas.dpiX();
        init.yres = canvas.dpiY();
        WPPDF_InitializePage(FEnv, 0, &init);
        int32_t r = action(WPPDF_ACT_STARTPAGE);
        if (r != 0) return r;
        r = draw(canvas, fallback);
        action(WPPDF_ACT_ENDPAGE);
        return r;
    }
    int32_t draw(const platform::RecordingCanvas& canvas, const QString& fallback = QString()) {
        const QByteArray stream = platform::WritePageStream(canvas, fallback);
        return drawStream(stream);
    }
    int32_t drawStream(const QByteArray& stream) {
        WPPDF_PageStream handle{stream.constData(), stream.size()};
        return action(WPPDF_ACT_DRAWPAGE, reinterpret_cast<intptr_t>(&handle), nullptr);
    }
    // Ends, saves and closes; the save's result.
    int32_t finish() {
        action(WPPDF_ACT_ENDDOC);
        const int32_t r = action(WPPDF_ACT_SAVE);
        action(WPPDF_ACT_CLOSE);
        return r;
    }
    QByteArray memory() {
        action(WPPDF_ACT_ENDDOC);
        const int32_t n = action(WPPDF_ACT_MEMORY, 0, nullptr);
        QByteArray bytes(n, '\0');
        action(WPPDF_ACT_MEMORY, n, bytes.data());
        return bytes;
    }
    const std::vector<TEngineMessage>& messages() const { return FMessages; }
    bool reported(int32_t number) const {
        for (const auto& m : FMessages)
            if (m.Kind == WPPDF_CB_ERROR && m.Number == number) return true;
        return false;
    }

private:
    static void Callback(void* user, int32_t kind, int32_t number, void* data) {
        auto* self = static_cast<TEngineDoc*>(user);
        TEngineMessage m{kind, number, {}};
        if (data && kind == WPPDF_CB_ERROR) m.Text = static_cast<const char16_t*>(data);
        self->FMessages.push_back(m);
    }
    void* FEnv = nullptr;
    QString FName;
    std::vector<TEngineMessage> FMessages;
};

// A bookmark `name` at (x, y) of the open page, and a link to it over
// `area`, as the exporter gives them; the library's answers.
inline std::pair<int32_t, int32_t> BookmarkAndLink(TEngineDoc& doc, const char* name, QPoint at,
                                                   const QRect& area) {
    PDFCommandRecord mark{};
    mark.x = at.x();
    mark.y = at.y();
    std::strncpy(mark.bookmark, name, sizeof mark.bookmark - 1);
    PDFCommandRecord link{};
    link.x = area.x();
    link.y = area.y();
    link.w = area.width();
    link.h = area.height();
    std::strncpy(link.bookmark, name, sizeof link.bookmark - 1);
    const int32_t marked = doc.action(WPPDF_ACT_BOOKMARK, 0, &mark);
    return {marked, doc.action(WPPDF_ACT_LINKAREA, 0, &link)};
}

// The dictionary of object `ref` ("N 0 R") in qpdf's JSON (a stream's
// dictionary for a stream).
inline QJsonObject Value(const QJsonObject& objects, const QString& ref) {
    const QJsonObject o = objects.value(QStringLiteral("obj:") + ref).toObject();
    if (o.contains(QStringLiteral("value"))) return o.value(QStringLiteral("value")).toObject();
    return o.value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict")).toObject();
}

// A line of Arial text at 16 pixels.
inline void Text(platform::Canvas& canvas, int y, const QString& text) {
    platform::Font f;
    f.name = QStringLiteral("Arial");
    f.height = 16;
    canvas.setFont(f);
    canvas.drawText(96, y, text);
}

// A watermark form `name` of the page's size with one line of `text`, as
// the exporter makes one before the pages that use it; whether the library
// took all of it.
inline bool WatermarkForm(TEngineDoc& doc, const char* name, QSize page, const QString& text) {
    PDFCommandRecord form{};
    form.w = page.width();
    form.h = page.height();
    std::strncpy(form.name, name, sizeof form.name - 1);
    if (doc.action(WPPDF_ACT_STARTFORM, 0, &form) != 0) return false;
    platform::RecordingCanvas mark(page, 96, 96, platform::CanvasOutput::Pdf);
    Text(mark, 560, text);
    const bool drawn = doc.draw(mark) == 0;
    return doc.action(WPPDF_ACT_ENDFORM) == 0 && drawn;
}

// With KESTO_KEEP_DIR set, a copy of the file goes there to be looked at.
inline void KeepForLooking(const QString& file) {
    const QString dir = qEnvironmentVariable("KESTO_KEEP_DIR");
    if (dir.isEmpty()) return;
    const QString target = dir + QLatin1Char('/') + QFileInfo(file).fileName();
    QFile::remove(target);
    QFile::copy(file, target);
}

// Page `page` of a PDF file rendered by pdftoppm at `dpi`; a null image
// when it cannot be rendered.
inline QImage RenderPdfPage(const QString& file, int dpi, int page = 1,
                            const QString& password = QString()) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    QStringList args{QStringLiteral("-r"),   QString::number(dpi),         QStringLiteral("-f"),
                     QString::number(page),  QStringLiteral("-l"),         QString::number(page),
                     QStringLiteral("-png"), QStringLiteral("-singlefile")};
    if (!password.isEmpty()) args << QStringLiteral("-upw") << password;
    args << file << base;
    if (RunTool(QStringLiteral("pdftoppm"), args).ExitCode != 0) return QImage();
    return QImage(base + QStringLiteral(".png"));
}

// JPEG bytes of a small picture (a colour gradient with a bar).
inline QByteArray TestJpeg(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x / 8) % 2 ? 200 : 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

} // namespace kesto::test
