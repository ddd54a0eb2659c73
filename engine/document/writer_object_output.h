#pragma once
// Lets embedded objects write their OLE records and data through a format
// writer's buffered output (raw, or as lower-case hex).
#include "engine/document/text_writer.h"
#include "engine/model/wp_object.h"

namespace verbora {

class TWPWriterObjectOutput : public TWPObjectOutput {
public:
    explicit TWPWriterObjectOutput(TWPCustomTextWriter& writer) : FWriter(writer) {}
    void WriteBytes(const char* data, int64_t len, bool AsHex) override {
        FWriter.WriteBuffer(data, len, AsHex);
    }

private:
    TWPCustomTextWriter& FWriter;
};

} // namespace verbora
