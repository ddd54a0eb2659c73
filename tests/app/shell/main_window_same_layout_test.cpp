// The same text opened in two windows of one process lays out the same:
// nothing the first window sets up (the measuring reference is made on its
// first layout) may change how the next one breaks its lines.
#include "bench/school_document.h"
#include "main_window_fixture.h"

#include <utility>
#include <vector>

namespace {

using namespace kesto;
using namespace kesto::test;

// The page count and where every line of the body begins: the paragraph's
// number and the line's first character.
struct Breaks {
    int32_t Pages = 0;
    std::vector<std::pair<int, int32_t>> Lines;
};

Breaks BreaksOf(verbora::ROZUrarEziz* editor) {
    Breaks b;
    b.Pages = editor->PageCount();
    int n = 0;
    for (verbora::TParagraph* p = editor->Memo()->Body()->FirstPar(); p; p = p->NextPar(), ++n)
        for (const verbora::TLine& l : p->Lines)
            b.Lines.emplace_back(n, l.CharStart);
    return b;
}

class MainWindowSameLayoutTest : public MainWindowFixture {};

TEST_F(MainWindowSameLayoutTest, TheSameTextLaysOutTheSameInASecondWindow) {
    const QString path = Root() + QStringLiteral("/docs/schule.rtf");
    WriteFile(path, verbora::bench::SchoolRtf(60));
    Open({path});
    const Breaks first = BreaksOf(Editor());
    ASSERT_GT(first.Pages, 1);
    auto second = std::make_unique<TfrmText>(QStringList{path});
    second->show();
    PumpEvents();
    const Breaks again = BreaksOf(second->Editor());
    EXPECT_EQ(again.Pages, first.Pages);
    ASSERT_EQ(again.Lines.size(), first.Lines.size());
    for (size_t i = 0; i < first.Lines.size(); ++i)
        if (again.Lines[i] != first.Lines[i]) {
            ADD_FAILURE() << "line " << i << ": paragraph " << first.Lines[i].first << " at "
                          << first.Lines[i].second << " in the first window, paragraph "
                          << again.Lines[i].first << " at " << again.Lines[i].second
                          << " in the second";
            break;
        }
    EXPECT_EQ(second->Editor()->GetRTData()->RTFProps()->FXPixelsPerInchCache,
              Editor()->GetRTData()->RTFProps()->FXPixelsPerInchCache);
}

} // namespace
