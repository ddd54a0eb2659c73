// Typing in the main window of a long document: a key repaints the lines it
// changed and the caret, not the whole view, and the status bar's counts
// are taken from what was kept for the paragraphs the key did not touch.
#include "main_window_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"

#include "app/shell/kt_vuv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// The area the paint events of one widget covered.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* w) : FWidget(w) { w->installEventFilter(this); }
    ~PaintRecorder() override {
        if (FWidget) FWidget->removeEventFilter(this);
    }
    QRegion Painted;
    int Paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* ev) override {
        if (o == FWidget && ev->type() == QEvent::Paint) {
            ++Paints;
            Painted += static_cast<QPaintEvent*>(ev)->region();
        }
        return false;
    }

private:
    QPointer<QWidget> FWidget;
};

class MainWindowTyping : public MainWindowFixture {
protected:
    // A document of `count` paragraphs of some lines each, laid out, the
    // window shown at a fixed size.
    void OpenLong(int count) {
        Open();
        Window->resize(1000, 800);
        PumpEvents();
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += QLatin1Char('\r');
            text += QStringLiteral("Absatz %1: ").arg(i);
            for (int w = 0; w < 40; ++w)
                text += QStringLiteral("Wort%1 ").arg(w);
        }
        Editor()->Clear();
        Editor()->InputString(text);
        Editor()->ReformatAll(true, true);
        Editor()->SetModified(false);
        PumpEvents();
    }
    // Puts the caret into the middle of a line of paragraph `n` (not its
    // last line) and lets the window settle with it in view.
    TParagraph* CaretInto(int n) {
        TParagraph* par = Par(n);
        if (!par || par->Lines.size() < 2) return nullptr;
        const TLine& line = par->Lines[0];
        int32_t pos = line.CharStart + line.CharPLen / 2;
        while (pos > line.CharStart && !par->IsSpace(pos - 1))
            --pos;
        Editor()->TextCursor()->MoveTo(par, pos);
        Editor()->setFocus();
        Editor()->ShowCursor();
        PumpEvents();
        Editor()->viewport()->repaint();
        PumpEvents();
        return par;
    }
    // Posts a key to the editor as the window system does and runs the
    // event loop until its paint is done.
    void PostKey(QChar c) {
        QCoreApplication::postEvent(Editor(),
                                    new QKeyEvent(QEvent::KeyPress, int(c.toUpper().unicode()),
                                                  Qt::NoModifier, QString(c)));
        PumpEvents(20);
    }
    // The editor's pixels as the screen holds them (not painted anew).
    QImage Shown() {
        const QPoint at = Editor()->viewport()->mapTo(Window.get(), QPoint(0, 0));
        return Window->screen()
            ->grabWindow(Window->winId())
            .toImage()
            .copy(QRect(at, Editor()->viewport()->size()));
    }
    QRect CaretRect() {
        int32_t x = 0, y = 0, w = 0, h = 0;
        Editor()->Memo()->GetCursorXYWH(x, y, w, h);
        return QRect(x, y, std::max(1, w), std::max(1, h));
    }
};

// A key in the middle of a long document that does not move a line break
// repaints a band of its own line's height around the caret, and the text
// shows the character afterwards (the paint is not lost). A key that makes
// the paragraph one line longer moves everything below it: then the rest
// of the view is painted.
TEST_F(MainWindowTyping, AKeyRepaintsOnlyTheLinesItChanged) {
    OpenLong(300);
    ASSERT_GT(Editor()->PageCount(), 15);
    TParagraph* par = CaretInto(150);
    ASSERT_TRUE(par);
    const QRect view = Editor()->viewport()->rect();
    const QRect before = CaretRect();
    ASSERT_TRUE(view.intersects(before)) << "the caret is in view";

    PaintRecorder rec(Editor()->viewport());
    PostKey(QLatin1Char('x'));
    Editor()->FlushInputBuffer();
    ASSERT_GE(rec.Paints, 1);
    const QRect painted = rec.Painted.boundingRect();
    EXPECT_TRUE(painted.contains(before.center())) << "the changed line is painted";
    // The lines of the paragraph typed into (five at most here) and a
    // margin for what reaches out of them.
    EXPECT_LE(painted.height(), 8 * before.height())
        << "painted " << painted.height() << " of " << view.height() << " pixels in height";
    EXPECT_LT(int64_t(painted.width()) * painted.height(),
              int64_t(view.width()) * view.height() / 4);

    // What the screen shows after the partial paint is what a full paint
    // shows.
    const QImage partial = Shown();
    Editor()->Repaint();
    PumpEvents();
    const QImage full = Shown();
    ASSERT_FALSE(full.isNull());
    EXPECT_TRUE(partial == full) << "the partial paint left something stale";
}

// The status bar's word count after keys in a long document reads the
// words of the paragraphs typed into only, and stays the count a walk over
// the whole text gives: after a word is split and joined again, after a
// new paragraph (other paragraphs: everything is counted once more) and
// after an undo.
TEST_F(MainWindowTyping, WordCountReadsOnlyTheParagraphsTypedInto) {
    OpenLong(300);
    ASSERT_TRUE(CaretInto(150));
    ROZUrarEziz* ed = Editor();
    const auto count = [&] {
        Window->UpdateStatus();
        return KtCountWords(ed);
    };
    EXPECT_EQ(count(), ed->CountWords());
    const struct {
        const char* edit;
        std::function<void()> apply;
        bool otherParagraphs; // the edit links or unlinks paragraphs
    } rows[] = {
        {"a word typed",
         [&] {
             for (QChar c : QStringLiteral("neu "))
                 PostKey(c);
         },
         false},
        {"a word split",
         [&] {
             ed->CPMoveBack();
             ed->CPMoveBack();
             PostKey(QLatin1Char(' '));
         },
         false},
        {"the split taken back", [&] { ed->InputString(QString(QChar(8))); }, false},
        {"a new paragraph", [&] { ed->InputString(QStringLiteral("\rnoch ein Absatz")); }, true},
        {"typed into another paragraph",
         [&] {
             ed->TextCursor()->MoveTo(Par(10), 0);
             PostKey(QLatin1Char('x'));
             PostKey(QLatin1Char(' '));
         },
         false},
    };
    for (const auto& r : rows) {
        const long long read = KtWordCountParagraphs();
        r.apply();
        ed->FlushInputBuffer();
        PumpEvents();
        const int words = count();
        EXPECT_EQ(words, ed->CountWords()) << r.edit;
        const long long paragraphs = KtWordCountParagraphs() - read;
        if (r.otherParagraphs)
            EXPECT_GE(paragraphs, 300) << r.edit;
        else
            EXPECT_LE(paragraphs, 8) << r.edit << ": " << paragraphs << " paragraphs read";
    }
}

// A key in a document of about 300 pages (chapters that begin pages), in
// the middle of a line at page 150 and at the end of a paragraph near the
// start where it makes the line wrap: the view is painted over the changed lines only (a wrap moves
// the lines below it: the view below the caret), the formatter lays out
// the paragraphs around the key, not the document, and the status bar
// reads only the paragraph typed into for its word count and the
// paragraphs laid out again for its line count.
TEST_F(MainWindowTyping, AKeyInA300PageDocumentDoesNotWalkIt) {
    Open();
    Window->resize(1000, 800);
    PumpEvents();
    ROZUrarEziz* ed = Editor();
    ed->Clear();
    TWPRTFDataBlock* body = ed->Memo()->Body();
    ASSERT_TRUE(body);
    // Paragraphs of 60 words; every eighth a heading kept with the next
    // that begins a page (a chapter): a line more on one page leaves the
    // pages after it as they are.
    for (int n = 0; n < 2400; ++n) {
        TParagraph* p = n == 0 ? body->FirstPar() : body->AppendNewPar(true);
        if (n % 8 == 0) {
            p->Insert(0, QStringLiteral("Abschnitt %1").arg(n / 8), 0);
            p->ASet(WPAT_ParKeepN, 1);
            if (n > 0) p->prop.insert(paprNewPage);
            continue;
        }
        QString text = QStringLiteral("Absatz %1:").arg(n);
        for (int w = 0; w < 60; ++w)
            text += QStringLiteral(" Wort%1").arg(w);
        p->Insert(0, text, 0);
    }
    ed->ReformatAll(true, false);
    ed->SetModified(false);
    PumpEvents();
    ASSERT_GE(ed->PageCount(), 250);
    // The paragraph begun on a page, not a heading.
    const auto onPage = [&](int page) -> TParagraph* {
        for (TParagraph* p = body->FirstPar(); p; p = p->NextPar())
            if (p->LineCount() > 2 && !p->Lines.empty() && p->Lines[0].PageNum >= page - 1)
                return p;
        return nullptr;
    };
    constexpr int32_t NotLaidOut = -5;
    struct Case {
        const char* name;
        int page;
        bool wrap; // typed at the paragraph's end until its lines grow
    };
    const Case cases[] = {{"mid-line at page 150", 150, false},
                          {"wrapping near the start", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParagraph* par = onPage(c.page);
        ASSERT_TRUE(par);
        const TLine& line = par->Lines[0];
        int32_t pos = c.wrap ? par->CharCount : line.CharStart + line.CharPLen / 2;
        while (!c.wrap && pos > line.CharStart && !par->IsSpace(pos - 1))
            --pos;
        ed->TextCursor()->MoveTo(par, pos);
        ed->setFocus();
        ed->ShowCursor();
        PumpEvents();
        ed->viewport()->repaint();
        PumpEvents();
        Window->UpdateStatus();
        const int32_t lines = par->LineCount();
        const QRect caret = CaretRect();
        const QRect view = ed->viewport()->rect();
        ASSERT_TRUE(view.intersects(caret)) << "the caret is in view";
        // One key at a time: the second in the middle of the line, for the
        // wrap until the paragraph has a line more. What the last key did
        // is counted.
        int laidOut = 0;
        long long words = 0, lineWalks = 0;
        QRegion painted;
        for (int k = 0; k < 200; ++k) {
            for (TParagraph* p = body->FirstPar(); p; p = p->Next())
                p->pagenr = NotLaidOut;
            const long long wordsBefore = KtWordCountParagraphs();
            const long long lineWalksBefore = KtLineCountWalks();
            PaintRecorder rec(ed->viewport());
            PostKey(QLatin1Char('x'));
            ed->FlushInputBuffer();
            PumpEvents();
            Window->UpdateStatus();
            painted = rec.Painted;
            laidOut = 0;
            for (TParagraph* p = body->FirstPar(); p; p = p->Next())
                laidOut += p->pagenr != NotLaidOut;
            words = KtWordCountParagraphs() - wordsBefore;
            lineWalks = KtLineCountWalks() - lineWalksBefore;
            if (c.wrap ? par->LineCount() != lines : k == 1) break;
        }
        ASSERT_EQ(par->LineCount(), c.wrap ? lines + 1 : lines);
        EXPECT_EQ(Window->StatusText(3).section(QLatin1Char(' '), 2, 2).toInt(), ed->CountWords());
        EXPECT_LE(words, 2) << "paragraphs read for the word count";
        EXPECT_EQ(Window->StatusText(3).section(QLatin1Char(' '), -1).toInt(), ed->CountLines());
        EXPECT_EQ(lineWalks, 0) << "walks for the line count";
        // The paragraphs of about two pages of some 2,400.
        EXPECT_LE(laidOut, 40) << "paragraphs laid out";
        const QRect box = painted.boundingRect();
        EXPECT_TRUE(box.contains(caret.center())) << "the changed line is painted";
        if (c.wrap)
            EXPECT_GE(box.top(), caret.top() - 8 * caret.height()) << "painted above the caret";
        else
            EXPECT_LE(box.height(), 8 * caret.height()) << "painted " << box.height();
    }
}

// Objects inserted through the menus show on the screen at once, as a
// paint of everything shows them: the check box and the line ("Linie",
// Ctrl+L) between two paragraphs. The screen is read as it is (not painted
// anew for the look), and both states are written for a look.
TEST_F(MainWindowTyping, InsertedObjectsShowAtOnce) {
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    const auto entry = [&](const QString& caption) -> QAction* {
        for (QAction* a : Window->menuBar()->findChildren<QAction*>())
            if (a->text() == caption) return a;
        return nullptr;
    };
    const struct {
        const char* name;
        QString caption;
    } rows[] = {
        {"checkbox", QStringLiteral("Check-Box")},
        {"line", QStringLiteral("&Linie")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        OpenText({QStringLiteral("Erster Absatz mit etwas Text davor"),
                  QStringLiteral("Zweiter Absatz darunter mit Text")});
        Window->resize(1000, 800);
        Editor()->setFocus();
        Editor()->TextCursor()->MoveTo(Par(0), 13);
        PumpEvents();
        Editor()->viewport()->repaint();
        PumpEvents();
        QAction* a = entry(r.caption);
        ASSERT_TRUE(a);
        a->trigger();
        PumpEvents(20);
        const QImage shown = Shown();
        shown.save(QStringLiteral("/tmp/mw_png/inserted_%1_shown.png").arg(r.name));
        Editor()->Repaint();
        PumpEvents();
        const QImage full = Shown();
        full.save(QStringLiteral("/tmp/mw_png/inserted_%1_full.png").arg(r.name));
        EXPECT_TRUE(shown == full) << "the screen does not show what was inserted";
    }
}

} // namespace

// The first words of a new letter and of a one-paragraph document: the
// count follows every word typed into the paragraph, before any Return.
TEST_F(MainWindowTyping, WordCountFollowsTypingInTheOnlyParagraph) {
    const struct {
        const char* name;
        QString start;
        int before;
    } rows[] = {{"empty letter", QString(), 0}, {"one paragraph", QStringLiteral("Guten Tag"), 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Window.reset();
        Open();
        Editor()->Clear();
        if (!r.start.isEmpty()) Editor()->InputString(r.start);
        Editor()->ReformatAll(true, true);
        Editor()->setFocus();
        PumpEvents();
        Window->UpdateStatus();
        EXPECT_TRUE(Window->StatusText(3).startsWith(QStringLiteral(" Wörter: %1 ").arg(r.before)))
            << Window->StatusText(3).toStdString();
        for (QChar c : QStringLiteral(" Liebe Eltern"))
            PostKey(c);
        Editor()->FlushInputBuffer();
        PumpEvents();
        Window->UpdateStatus();
        EXPECT_TRUE(
            Window->StatusText(3).startsWith(QStringLiteral(" Wörter: %1 ").arg(r.before + 2)))
            << Window->StatusText(3).toStdString();
    }
}
