#pragma once
// Shared pieces of the paragraph attribute tests: a document that answers
// format options, sections and plain-text attributes, and a table builder.
#include "engine/model/char_attr.h"
#include "paragraph_fixture.h"

#include <map>
#include <set>

namespace verbora::testing {

class OptionsDocument : public RecordingDocument {
public:
    bool HasFormatOption(TWPDocFormatOption option) override { return options.count(option) > 0; }
    bool NumberingControlledByStyles() override { return byStyles; }
    int32_t AddSection() override {
        const int32_t id = ++lastSection;
        sectionWidths[id] = 9000 + id;
        return id;
    }
    int32_t SectionTextAreaWidth(int32_t id) override {
        auto it = sectionWidths.find(id);
        return it == sectionWidths.end() ? PageTextAreaWidth() : it->second;
    }
    int32_t PageTextAreaWidth() override { return 8480; }
    bool PlainTextCharAttr(TWPCharAttr& attr) override {
        if (!plainAttr.Mask()) return false;
        attr = plainAttr;
        return true;
    }

    std::set<TWPDocFormatOption> options;
    bool byStyles = false;
    int32_t lastSection = 0;
    std::map<int32_t, int32_t> sectionWidths;
    TWPCharAttr plainAttr;
};

// A block attached to an OptionsDocument, with a block style number.
class OptionsBlock : public TestBlock {
public:
    explicit OptionsBlock(TWPRTFProps* props = nullptr) : TestBlock(props) { document = &doc; }
    int32_t BlockStyleNr() const override { return blockStyle; }
    void ReformatAll() override { ++reformatAll; }
    int32_t PageCount() const override { return int32_t(pageLines.size()); }
    bool PageListsLine(int32_t page, const TParagraph* par, int32_t lin) const override {
        if (page < 0 || page >= int32_t(pageLines.size())) return false;
        return pageLines[size_t(page)].count({par, lin}) > 0;
    }

    OptionsDocument doc;
    int32_t blockStyle = 0;
    int reformatAll = 0;
    std::vector<std::set<std::pair<const TParagraph*, int32_t>>> pageLines;
};

// A table of `rows` rows with `cols` cells each after `after`, cell texts
// "r.c".
inline TParagraph* MakeGrid(TParagraph* after, int rows, int cols) {
    TParagraph* table = TParagraph::CreateTable(after);
    for (int r = 0; r < rows; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < cols; ++c)
            row->AppendNewCell(true)->InsertQuickly(0, QStringLiteral("%1.%2").arg(r).arg(c), 0);
    }
    return table;
}

} // namespace verbora::testing
