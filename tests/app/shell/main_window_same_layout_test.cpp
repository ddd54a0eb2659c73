// The same text opened in two windows of one process lays out the same,
// and so does the copy "Als PDF speichern" lays out: nothing the first
// layout sets up (the measuring reference made on its first layout, the
// widths of the runs it shaped) may change how a later one breaks its
// lines or places its characters.
#include "bench/school_document.h"
#include "main_window_fixture.h"

#include "app/shell/main_window_export.h"
#include "engine/document/virt_page.h"

#include <tuple>
#include <vector>

namespace {

using namespace kesto;
using namespace kesto::test;

// What a page holds of one line of text: its place and size on the page,
// which characters of the paragraph it shows, and every character's width
// and distance from the one before.
struct LineRecord {
    int32_t Page = 0, X = 0, Y = 0, W = 0, H = 0, Base = 0;
    uint32_t Flags = 0;
    QString Text;
    std::vector<std::pair<uint16_t, uint16_t>> Chars; // Width, xoff
    bool operator==(const LineRecord&) const = default;
};

struct Layout {
    int32_t Pages = 0;
    std::vector<LineRecord> Lines;
};

Layout LayoutOf(verbora::TWPCustomRtfEdit& editor) {
    Layout l;
    l.Pages = editor.PageCount();
    verbora::TWPRTFDataBlock* body = editor.Memo()->Body();
    for (int32_t page = 0; page < body->_PageListCount(); ++page) {
        verbora::TWPVirtPage* p = body->GetAPage(page);
        for (int32_t i = 0; p && i < p->LineCount(); ++i) {
            const verbora::TWPVirtPageImageLineRef* ref = p->LineAt(i);
            if (!ref || !ref->Par || ref->LineNr >= ref->Par->Lines.size()) continue;
            verbora::TParagraph* par = ref->Par;
            const verbora::TLine& line = par->Lines[ref->LineNr];
            LineRecord r{page, ref->x, ref->Y, ref->w, ref->h, ref->tybase, ref->lineflags, {}, {}};
            for (int32_t c = line.CharStart;
                 c < line.CharStart + line.CharPLen && c < par->CharCount; ++c) {
                r.Text.append(QChar(par->CharItem[size_t(c)]));
                if (size_t(c) < par->CharPos.size())
                    r.Chars.emplace_back(par->CharPos[size_t(c)].Width,
                                         par->CharPos[size_t(c)].xoff);
            }
            l.Lines.push_back(std::move(r));
        }
    }
    return l;
}

// Both layouts have the same pages and every line the same record; the
// first line that differs is named.
void ExpectSameLayout(const Layout& first, const Layout& again, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(again.Pages, first.Pages);
    ASSERT_EQ(again.Lines.size(), first.Lines.size());
    for (size_t i = 0; i < first.Lines.size(); ++i) {
        const LineRecord& a = first.Lines[i];
        const LineRecord& b = again.Lines[i];
        if (a == b) continue;
        ADD_FAILURE() << "line " << i << " \"" << qPrintable(a.Text) << "\": page " << a.Page
                      << " at " << a.X << "," << a.Y << " width " << a.W << " first, page "
                      << b.Page << " at " << b.X << "," << b.Y << " width " << b.W << " \""
                      << qPrintable(b.Text) << "\""
                      << (a.Chars != b.Chars ? " (character widths differ)" : "");
        return;
    }
}

class MainWindowSameLayoutTest : public MainWindowFixture {};

TEST_F(MainWindowSameLayoutTest, TheSameTextLaysOutTheSameInASecondWindowAndInTheExport) {
    const QString path = Root() + QStringLiteral("/docs/schule.rtf");
    WriteFile(path, verbora::bench::SchoolRtf(60));
    Open({path});
    const Layout first = LayoutOf(*Editor());
    ASSERT_GT(first.Pages, 1);
    // Kerned runs in the text (pairs such as "Te" and "Wo" of the school
    // words), so that the widths of shaped runs count.
    ASSERT_GT(first.Lines.size(), size_t(first.Pages) * 20);
    auto second = std::make_unique<TfrmText>(QStringList{path});
    second->show();
    PumpEvents();
    ExpectSameLayout(first, LayoutOf(*second->Editor()), "second window");
    EXPECT_EQ(second->Editor()->GetRTData()->RTFProps()->FXPixelsPerInchCache,
              Editor()->GetRTData()->RTFProps()->FXPixelsPerInchCache);
    // The copy the export lays out, from either window.
    for (TfrmText* window : {Window.get(), second.get()}) {
        auto hidden = verbora::TWPCustomRtfEdit::CreateDynamic();
        PrepareExportEditor(*hidden, *window->Editor(), TPdfExportKind::View);
        ExpectSameLayout(first, LayoutOf(*hidden), "export");
    }
}

} // namespace
