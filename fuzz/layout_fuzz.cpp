// Reads arbitrary bytes (after a first byte kept free, as in the reader's
// own target, whose corpus seeds this one) as a native-format document and lays every block of
// it out in full: no crash, no hang, bounded memory. A bad document ends
// with the formatter's own exceptions ("Problem in Text", "Page too
// small ["), raised by its step and page limits; the page limit is lowered
// here so that such inputs end quickly. Characters are measured with the
// fixed-metric device, so the run needs no fonts.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/formats/formats_startup.h"
#include "engine/formats/native_reader.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Reading and laying out cost time and memory in proportion to the input,
// about a second per 64 KB of dense table under the sanitizers (a 1 MB
// grid took 12 s): at 32 KB no input comes near the run's time limit, and
// the committed documents (up to 24 KB) all fit.
constexpr size_t kMaxInput = size_t(32) << 10;
constexpr int32_t kPageLimit = 200;

bool Expected(const kesto::platform::EWPException& e) {
    return e.Message() == QLatin1String(verbora::WPMsgProblemInText) ||
           e.Message().startsWith(QLatin1String(verbora::WPMsgPageTooSmall));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (verbora::VerboraDocumentStartup(), verbora::VerboraFormatsStartup(),
                           verbora::VerboraEditingEngineStartup(), verbora::VerboraLayoutStartup(),
                           verbora::WPReformatPageLimit() = kPageLimit, true);
    (void)started;
    if (size == 0 || size > kMaxInput) return 0;
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    kesto::platform::FixedMetricMeasureDevice device;
    verbora::TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    verbora::TWPRTFProps* props = doc.RTFProps();
    props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
    props->_SpecialRefCanvas = &device;
    verbora::TWPRTFEnginePaint engine;
    engine.SetRTFDataOrProps(&doc, nullptr);
    struct Unbind {
        verbora::TWPRTFProps* props;
        ~Unbind() { props->_SpecialRefCanvas = nullptr; }
    } unbind{props};

    verbora::TVERBORAReader reader(&doc);
    reader.SetOptions(QStringLiteral("VERBORA"));
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    try {
        if (!reader.Parse(&in)) return 0;
    } catch (const std::exception&) {
        return 0; // the reader's failures are its fuzz target's concern
    }
    for (int i = 0; i < doc.Count(); ++i) {
        verbora::TWPRTFDataBlock* block = doc.Items(i);
        try {
            block->Reformat();
        } catch (const kesto::platform::EWPException& e) {
            if (!Expected(e)) abort();
        }
        // Whatever way the run ended, it let go of its run state.
        if (block->FCurrentFormatPar) abort();
    }
    return 0;
}
