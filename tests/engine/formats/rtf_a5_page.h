#pragma once
// An RTF document (or one in another format the readers know) read into a
// paint fixture and laid out on an A5 landscape page with margins of half an
// inch (300 pixels at 600 dpi), measured with the font files, so that what a
// test paints does not depend on the fonts the machine would pick.
#include "../layout/paint_fixture.h"
#include "format_fixture.h"

#include "platform/graphics/font_file_measure_device.h"

namespace verbora::testing {

class RtfA5Page : public PaintFixture {
public:
    explicit RtfA5Page(const QByteArray& rtf, PageWords page = PageWords::ReaderOnly,
                       const QString& format = QStringLiteral("RTF")) {
        TWPRTFDataBlock* read = ReadAs(doc, rtf, format, nullptr, page);
        if (read && read != body) {
            body = read;
            engine.SetDisplayedText(body);
        }
        engine.Device = &Device;
        TTextHeader* h = doc.Header();
        h->SetPageWidth(8391);
        h->SetPageHeight(5953);
        for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetTopMargin,
                         &TTextHeader::SetRightMargin, &TTextHeader::SetBottomMargin})
            (h->*set)(720);
        Layout();
    }
    kesto::platform::FontFileMeasureDevice Device;
};

} // namespace verbora::testing
