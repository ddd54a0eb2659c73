#pragma once
// The set-up the layout benchmarks share: the editing and layout units
// started, a document with its format tables at 600 dpi measured with the
// real fonts, an engine bound to it, and the body. Page sizes and text are
// each benchmark's own.
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/font_file_measure_device.h"

namespace verbora::bench {

struct LayoutBenchDoc {
    TWPRTFDataCollection doc;
    TWPRTFEnginePaint engine;
    kesto::platform::FontFileMeasureDevice device;
    TWPRTFDataBlock* body = nullptr;

    LayoutBenchDoc() {
        VerboraEditingEngineStartup();
        VerboraLayoutStartup();
        doc.MakeRTFProps();
        TWPRTFProps* props = doc.RTFProps();
        props->FXPixelsPerInchCache = props->FYPixelsPerInchCache = 600;
        props->_SpecialRefCanvas = &device;
        engine.SetRTFDataOrProps(&doc, nullptr);
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    }
    ~LayoutBenchDoc() {
        doc.RTFProps()->_SpecialRefCanvas = nullptr;
        VerboraLayoutShutdown();
        VerboraEditingEngineShutdown();
    }
    LayoutBenchDoc(const LayoutBenchDoc&) = delete;
    LayoutBenchDoc& operator=(const LayoutBenchDoc&) = delete;

    // A4 with the given margins in twips.
    void SetA4(int32_t left, int32_t right, int32_t top, int32_t bottom) {
        TTextHeader* h = doc.Header();
        h->SetPageWidth(11906);
        h->SetPageHeight(16838);
        h->SetLeftMargin(left);
        h->SetRightMargin(right);
        h->SetTopMargin(top);
        h->SetBottomMargin(bottom);
    }
};

} // namespace verbora::bench
