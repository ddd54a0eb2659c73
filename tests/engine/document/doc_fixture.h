#pragma once
// Small helpers shared by the document tests: a document with its own
// format tables, an engine that records the messages it hears, and a
// formatter that lays out a fixed number of pages. Trees are compared
// through document_dump.h.
#include "document_dump.h"
#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/model/rtf_props.h"

#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace verbora::testing {

class RecordingEngine : public TWPRTFEngineBasis {
public:
    void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) override {
        Messages.emplace_back(Code, param);
        TWPRTFEngineBasis::BroadcastMsg(Sender, Code, param);
    }
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> out;
        for (const auto& m : Messages)
            out.push_back(m.first);
        return out;
    }
    std::vector<std::pair<int32_t, void*>> Messages;
};

// Lays out a body into `Pages` pages through the block's GetPages, and
// gives headers and footers a fixed height in device pixels.
class PageFormatter : public TWPAbstractRTFDataBlockFormatter {
public:
    void Format(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
                void* rowparams) override {
        (void)FromPage, (void)ToPage, (void)rowparams;
        ++Calls;
        if (block->Kind() == wpIsBody) {
            for (int32_t i = 0; i < Pages; ++i)
                block->GetPages(i);
            block->SetLastPageCount(Pages);
        } else {
            block->FTextHeight = SpecialHeightPx;
            block->FAbsoluteTextHeight = SpecialHeightPx;
        }
    }
    int32_t Pages = 1;
    int32_t SpecialHeightPx = 0;
    int Calls = 0;
};

class DocumentFixture {
public:
    DocumentFixture() { doc.MakeRTFProps(); }
    TWPRTFDataCollectionBase doc;
};

} // namespace verbora::testing
