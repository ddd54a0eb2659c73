#pragma once
// Tables in the formatter fixture (fixed-metric device, 600 dpi, a text
// area of 600 x 600 pixels at (300, 300); one screen pixel is 7 pixels).
#include "formatter_fixture.h"

#include "engine/document/virt_page.h"
#include "engine/layout/table_format.h"
#include "engine/model/attr_codes.h"

#include <QString>

#include <functional>
#include <vector>

namespace verbora::testing {

class TableFixture : public FormatFixture {
public:
    static constexpr int32_t TextX = 300, TextY = 300, TextW = 600, TextH = 600;
    static constexpr int32_t ScreenPixel = 7;
    static constexpr int32_t LineH = 20;

    // A table after the paragraphs so far (the first paragraph of an empty
    // body becomes the table): `rows` rows of `cols` cells with `text`.
    TParagraph* AddTable(int rows, int cols,
                         const std::function<QString(int, int)>& text = nullptr) {
        TParagraph* t = body->_FFirstPar() && (body->FirstPar()->CharCount > 0 ||
                                               body->FirstPar()->ParagraphType() != wpIsSTDPar ||
                                               body->FirstPar()->NextPar())
                            ? body->AppendNewPar(true)
                            : body->FirstPar();
        t->SetParagraphType(wpIsTable);
        for (int r = 0; r < rows; ++r)
            AddRow(t, cols, [&](int c) {
                return text ? text(r, c) : QStringLiteral("r%1c%2").arg(r).arg(c);
            });
        return t;
    }
    static TParagraph* AddRow(TParagraph* table, int cols,
                              const std::function<QString(int)>& text) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < cols; ++c)
            row->AppendNewCell(true)->InsertQuickly(0, text(c), 0);
        return row;
    }
    static TParagraph* Cell(TParagraph* table, int r, int c) {
        TParagraph* row = table->ChildPar();
        for (int i = 0; row && i < r; ++i)
            row = row->NextPar();
        TParagraph* cell = row ? row->ChildPar() : nullptr;
        for (int i = 0; cell && i < c; ++i)
            cell = cell->NextPar();
        return cell;
    }
    static TParagraph* Row(TParagraph* table, int r) {
        TParagraph* row = table->ChildPar();
        for (int i = 0; row && i < r; ++i)
            row = row->NextPar();
        return row;
    }

    // The line records of a page that belong to `par`: text lines, or the
    // frames (flag 2) when `frames`.
    std::vector<const TWPVirtPageImageLineRef*> LinesOf(int32_t page, const TParagraph* par,
                                                        bool frames = false) const {
        std::vector<const TWPVirtPageImageLineRef*> out;
        const TWPVirtPage* pg = body->GetAPage(page);
        for (int32_t i = 0; pg && i < pg->LineCount(); ++i) {
            const TWPVirtPageImageLineRef* l = pg->LineAt(i);
            if (l->Par == par && ((l->lineflags & WPLineFlagFrame) != 0) == frames)
                out.push_back(l);
        }
        return out;
    }
    const TWPVirtPageImageLineRef* FrameOf(int32_t page, const TParagraph* par) const {
        auto v = LinesOf(page, par, true);
        return v.empty() ? nullptr : v.front();
    }
    int32_t PageCount() const { return body->_PageListCount(); }

    void SetOption(TWPFormatOption o) {
        TWPFormatOptions s = doc.FormatOptions();
        s.insert(o);
        doc.SetFormatOptions(s);
    }
    void ClearOption(TWPFormatOption o) {
        TWPFormatOptions s = doc.FormatOptions();
        s.erase(o);
        doc.SetFormatOptions(s);
    }
    void SetOption(TWPFormatOptionEx o) {
        TWPFormatOptionsEx s = doc.FormatOptionsEx();
        s.insert(o);
        doc.SetFormatOptionsEx(s);
    }
    void SetOption(TWPFormatOptionEx2 o) {
        TWPFormatOptionsEx2 s = doc.FormatOptionsEx2();
        s.insert(o);
        doc.SetFormatOptionsEx2(s);
    }
};

// "abcdefghi " repeated: `count` lines of the full text width.
inline QString FullLines(int count) {
    return QStringLiteral("abcdefghi ").repeated(count * 6);
}

} // namespace verbora::testing
