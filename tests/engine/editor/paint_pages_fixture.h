#pragma once
// A body of A4 pages at 600 dpi, formatted by hand, shown by a painting
// engine in an 800 x 600 window: the page arrangement, the offsets and the
// desktop work from it.
#include "editor_fixture.h"

#include "engine/document/section_props.h"
#include "engine/document/virt_page.h"
#include "platform/numbers.h"

#include <vector>

namespace verbora::testing {

inline constexpr int32_t A4WidthTw = 11906;
inline constexpr int32_t A4HeightTw = 16838;

// The last printed line of each page, in layout pixels (600 dpi).
inline std::vector<int32_t> DefaultLastLines(int pages) {
    std::vector<int32_t> ys;
    for (int i = 0; i < pages; ++i)
        ys.push_back(i + 1 < pages ? 9000 : 3000); // the last page is short
    return ys;
}

template <typename Engine = TWPRTFEnginePaint> struct A4Pages {
    explicit A4Pages(int pages = 3) : A4Pages(DefaultLastLines(pages)) {}
    explicit A4Pages(const std::vector<int32_t>& lastLines) {
        f.doc.RTFProps()->FXPixelsPerInchCache = 600;
        f.doc.RTFProps()->FYPixelsPerInchCache = 600;
        f.doc.Header()->SetPageWidth(A4WidthTw);
        f.doc.Header()->SetPageHeight(A4HeightTw);
        f.doc.Header()->SetLeftMargin(1440);
        f.doc.Header()->SetTopMargin(1440);
        f.doc.Header()->SetRightMargin(1440);
        f.doc.Header()->SetBottomMargin(1440);
        f.AddPar(QStringLiteral("text"));
        for (size_t i = 0; i < lastLines.size(); ++i) {
            TWPVirtPage* page = f.body->GetPages(int32_t(i));
            page->SetLastPrintedYPos(lastLines[i]);
            page->SetLastPrintedXPos(4000);
        }
        f.body->SetLastPageCount(int32_t(lastLines.size()));
        engine.SetRTFDataOrProps(&f.doc, nullptr);
        engine.SetDisplayedText(f.body);
        engine.SetWindowWidth(800);
        engine.SetWindowHeight(600);
    }
    ~A4Pages() { engine.RemoveRTFData(); }
    // Builds and places the list.
    void Arrange() {
        engine.InitializePaintPages();
        engine.ReorderPaintPages();
    }
    static int32_t px(int32_t twips) { return kesto::platform::MulDiv(twips, 96, 1440); }

    EditorDocFixture f;
    Engine engine;
};

} // namespace verbora::testing
