// The same text opened in two windows of one process lays out the same,
// and so does the copy "Als PDF speichern" lays out: nothing the first
// layout sets up (the measuring reference made on its first layout, the
// widths of the runs it shaped) may change how a later one breaks its
// lines or places its characters.
#include "bench/school_document.h"
#include "main_window_fixture.h"

#include "app/shell/main_window_export.h"
#include "engine/document/virt_page.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_pos_array.h"

#include <QKeyEvent>

#include <algorithm>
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
    // The number each page shows, and its number within its section.
    std::vector<std::pair<int32_t, int32_t>> PageNumbers;
};

Layout LayoutOf(verbora::TWPCustomRtfEdit& editor) {
    Layout l;
    l.Pages = editor.PageCount();
    verbora::TWPRTFDataBlock* body = editor.Memo()->Body();
    for (int32_t page = 0; page < body->_PageListCount(); ++page) {
        verbora::TWPVirtPage* p = body->GetAPage(page);
        if (p) l.PageNumbers.emplace_back(p->PageNr(), p->RTFPageNrInSection());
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
    EXPECT_EQ(again.PageNumbers, first.PageNumbers);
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

// A long document as a school office writes it: numbered headings, tables
// with borders, a header and a footer with the page number, a second
// section from a new page that restarts the page numbers, and a stretch of
// text in two columns. Edits far into it (a line more, a line less; before,
// in and after the columns) are laid out by the window on the layout it
// had, resuming where the edit is; after each, every page's lines and
// numbers must be those a fresh layout of the document gives (the copy
// "Als PDF speichern" lays out).
TEST_F(MainWindowSameLayoutTest, EditsFarIntoALongDocumentLayOutAsAFreshLayout) {
    QByteArray rtf = verbora::bench::SchoolRtf(600);
    // The second section begins before the heading of paragraph 204.
    const qsizetype heading = rtf.indexOf("Abschnitt 18:");
    ASSERT_GT(heading, 0);
    const qsizetype at = rtf.lastIndexOf("\\pard", heading);
    ASSERT_GT(at, 0);
    rtf.insert(at, "\\sect\\sectd\\sbkpage\\pgnrestart\n");
    const QString path = Root() + QStringLiteral("/docs/lang.rtf");
    WriteFile(path, rtf);
    Open({path});
    // The text paragraphs from n on (no tables).
    const auto textPar = [this](int n) {
        verbora::TParagraph* p = Par(n);
        while (p && p->HasChildren())
            p = p->NextPar();
        return p;
    };
    for (verbora::TParagraph* p = textPar(300); p && p != Par(331); p = p->NextPar()) {
        if (p->HasChildren()) continue;
        p->ASet(verbora::WPAT_COLUMNS, 2);
        p->ASet(verbora::WPAT_COLUMN_X, 360);
    }
    Editor()->ReformatAll(true, true);
    PumpEvents();
    const auto fresh = [this] {
        auto hidden = verbora::TWPCustomRtfEdit::CreateDynamic();
        PrepareExportEditor(*hidden, *Editor(), TPdfExportKind::View);
        return LayoutOf(*hidden);
    };
    const Layout before = LayoutOf(*Editor());
    ASSERT_GT(before.Pages, 60);
    ExpectSameLayout(fresh(), before, "as opened");
    // The second section's pages count within it from 1 again.
    ASSERT_NE(std::find_if(before.PageNumbers.begin() + 1, before.PageNumbers.end(),
                           [](const auto& n) { return n.second == 1; }),
              before.PageNumbers.end());

    const QString sentence =
        QStringLiteral(" Die Klasse besucht am Freitag das Museum und kommt am Abend zurück.");
    struct Case {
        const char* what;
        int par;
    };
    const Case cases[] = {
        {"far into the first section", 150}, {"before the columns", 280}, {"in the columns", 315},
        {"after the columns", 420},          {"near the end", 560},
    };
    for (const Case& c : cases) {
        verbora::TParagraph* p = textPar(c.par);
        ASSERT_NE(p, nullptr) << c.what;
        const size_t lines = p->Lines.size();
        Editor()->TextCursor()->MoveTo(p, p->CharCount);
        Editor()->InputString(sentence + sentence);
        PumpEvents();
        EXPECT_GT(p->Lines.size(), lines) << c.what;
        ExpectSameLayout(fresh(), LayoutOf(*Editor()), c.what);
        // The line goes again.
        for (qsizetype i = 0; i < 2 * sentence.size(); ++i) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(Editor(), &e);
        }
        PumpEvents();
        EXPECT_EQ(p->Lines.size(), lines) << c.what;
        ExpectSameLayout(fresh(), LayoutOf(*Editor()), c.what);
    }
    ExpectSameLayout(before, LayoutOf(*Editor()), "with every edit taken back");
}

// Each sampled position of the body: where the window places it (page) and
// what the hit test finds at that point (paragraph number and position).
QStringList HitsOf(verbora::TWPCustomRtfEdit& editor, int step) {
    QStringList hits;
    int n = 0;
    for (verbora::TParagraph* par = editor.Memo()->Body()->FirstPar(); par;
         par = par->NextPar(), ++n) {
        if (n % step != 0) continue;
        for (int32_t pos = 0; pos < par->CharCount; pos += 17) {
            int32_t k = -1, x = 0, y = 0;
            const bool placed = editor.Memo()->GetXYPositionAtRTF(
                nullptr, par, pos, k, x, y, {verbora::wpUseBaseline, verbora::wpCalcScrolling});
            const auto hit = editor.HitAtWindowXY(x, y);
            hits << QStringLiteral("%1/%2 %3 page %4 -> %5 %6/%7")
                        .arg(n)
                        .arg(pos)
                        .arg(placed)
                        .arg(k)
                        .arg(hit.Found)
                        .arg(hit.Par ? hit.Par->ParNr() : -1)
                        .arg(hit.PosInPar);
        }
    }
    return hits;
}

// A long text whose character positions are all held packed (a budget of
// 0) takes the edits a user makes: one-line paragraphs typed into a second
// line, a long one cut to one line, a paragraph split and two joined. What
// the window then shows (every line's place, characters and widths, and
// what the hit test finds at sampled positions) is what a fresh layout of
// the same text in a second window shows.
TEST_F(MainWindowSameLayoutTest, EditedParagraphsLayOutAsAFreshLayoutOfTheirText) {
    const size_t budget = verbora::WPCharPosLiveBudget();
    verbora::WPCharPosLiveBudget() = 0;
    QStringList paragraphs;
    for (int i = 0; i < 600; ++i) {
        const QString line = QStringLiteral("Die Klassen fahren am Montag ins Heim (%1).").arg(i);
        paragraphs << (i % 3 == 1 ? QStringList(4, line).join(u' ') : line);
    }
    OpenText(paragraphs);
    const auto key = [this](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &e);
    };
    // One line to two, at the end of paragraphs 100 and 250.
    for (int n : {100, 250}) {
        Editor()->TextCursor()->MoveTo(Par(n), Par(n)->CharCount);
        Editor()->InputString(
            QStringLiteral(" Sie kommen am Freitag zurueck, wenn das Wetter gut bleibt."));
        PumpEvents();
    }
    ASSERT_GE(Par(100)->Lines.size(), 2u);
    // Paragraph 301, of several lines, cut to one.
    const size_t longLines = Par(301)->Lines.size();
    ASSERT_GE(longLines, 2u);
    Editor()->TextCursor()->MoveTo(Par(301), 0);
    for (int i = 0; i < 3 * 45; ++i)
        key(Qt::Key_Delete);
    PumpEvents();
    EXPECT_EQ(Par(301)->Lines.size(), 1u);
    // Paragraph 400 split in the middle; the one after 450 joined to it.
    Editor()->TextCursor()->MoveTo(Par(400), 20);
    Editor()->InputString(QStringLiteral("\r"));
    Editor()->TextCursor()->MoveTo(Par(452), 0);
    key(Qt::Key_Backspace);
    PumpEvents();
    QStringList edited;
    for (verbora::TParagraph* p = Par(0); p; p = p->NextPar())
        edited << p->Text();
    ASSERT_EQ(edited.size(), 600);
    auto fresh = std::make_unique<TfrmText>(QStringList{});
    fresh->resize(Window->size());
    fresh->show();
    PumpEvents();
    fresh->Editor()->Clear();
    fresh->Editor()->InputString(edited.join(u'\r'));
    fresh->Editor()->ReformatAll(true, true);
    PumpEvents();
    ExpectSameLayout(LayoutOf(*fresh->Editor()), LayoutOf(*Editor()), "after the edits");
    EXPECT_EQ(HitsOf(*Editor(), 7), HitsOf(*fresh->Editor(), 7));

    // The middle of the document, as the window shows it.
    Editor()->TextCursor()->MoveTo(Par(300), 0);
    Editor()->ShowCursor();
    PumpEvents();
    Grab(QStringLiteral("long_document_middle"));
    verbora::WPCharPosLiveBudget() = budget;
}

} // namespace
