/*
 * Loads short texts into a document collection and compares the resulting blocks, cursor, engine
 * messages and return values with literal expectations. A typical test fills doc, places the
 * cursor, calls Load and reads the blocks back through DumpBlock; cursor and format string
 * together decide what the load replaces. engine collects the messages, so a test clears them just
 * before the load it examines. Handlers set in BeforeLoadFromStream capture locals by reference
 * and are replaced or cleared before those go. The last test forks a child short of memory, using
 * the replaced allocation functions in sanitizer builds and an address-space limit otherwise.
 */
#include "document_dump.h"
#include "load_fixture.h"
#include "qt_printers.h"

#include "engine/document/document_collection.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Running out of memory in a child process. A plain build lowers the
// child's address-space limit (setrlimit), so the real allocator fails. The
// address sanitizer reserves terabytes of shadow memory and ends the process
// instead of throwing when an allocation fails, so there the test's own
// global allocation functions fail once a byte budget set in the child is
// spent. They allocate with malloc and free (all variants alike, so the
// sanitizer still sees every block) and have no budget unless the child
// sets one.
#if defined(__SANITIZE_ADDRESS__)
#define KESTO_TEST_ALLOCATION_BUDGET 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for __has_feature sits in its own nested condition because a preprocessor that lacks it
// could not parse the call inside a combined expression.
#define KESTO_TEST_ALLOCATION_BUDGET 1
#endif
#endif

#ifdef KESTO_TEST_ALLOCATION_BUDGET
namespace {
// Bytes that may still be in use; negative: no limit. Blocks count with
// their usable size, taken on allocation and given back on freeing.
std::atomic<int64_t> gAllocationBudget{-1};

// Allocates first and charges afterwards, because the usable size is known only once the block
// exists. A block that does not fit is freed again and handled like a failed malloc: null for the
// nothrow variants, std::bad_alloc for the others.
void* BudgetedAllocate(std::size_t size, std::size_t alignment, bool nothrow) {
    // A request for zero bytes still has to yield a distinct non-null pointer, so it is served as
    // one byte.
    const std::size_t n = size ? size : 1;
    // The variants without an alignment pass 0 and therefore take malloc. For aligned_alloc the
    // size is rounded up to a multiple of the alignment: 100 bytes at alignment 64 become (100 +
    // 63) / 64 * 64 = 128.
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment)
                  : std::malloc(n);
    // With the budget at its initial -1 nothing is counted, so the parent process and the other
    // tests run without a limit. A budget of exactly 0 still counts as a limit.
    if (p && gAllocationBudget.load(std::memory_order_relaxed) >= 0) {
        const auto used = int64_t(malloc_usable_size(p));
        // fetch_sub returns the value from before the subtraction. With 100 bytes left and a block
        // of 120, it returns 100, which is less than 120, so the charge is put back and the block
        // released. A block of exactly 100 passes and leaves 0.
        if (gAllocationBudget.fetch_sub(used, std::memory_order_relaxed) < used) {
            gAllocationBudget.fetch_add(used, std::memory_order_relaxed);
            std::free(p);
            p = nullptr;
        }
    }
    // The nothrow variants are noexcept, so an exception leaving here would end the process
    // instead of reporting the failure.
    if (!p && !nothrow) throw std::bad_alloc();
    return p;
}

// Gives back the same measure that BudgetedAllocate took, the usable size and not the requested
// one. Blocks allocated before the budget was set are credited as well, so freeing them raises
// what the child may still allocate.
void BudgetedFree(void* p) {
    // The size has to be read before the block is freed, since malloc_usable_size needs a live
    // block. A null pointer adds nothing.
    if (p && gAllocationBudget.load(std::memory_order_relaxed) >= 0)
        gAllocationBudget.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
} // namespace

// The replacements form one set: as every form of new ends in malloc or aligned_alloc, every form
// of delete can end in free. Leaving one out could pair a block from here with a foreign
// deallocator or let it escape the count.
void* operator new(std::size_t n) {
    return BudgetedAllocate(n, 0, false);
}
void* operator new[](std::size_t n) {
    return BudgetedAllocate(n, 0, false);
}
// Passes nothrow on, so an exhausted budget reaches the caller as a null pointer.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return BudgetedAllocate(n, 0, true);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return BudgetedAllocate(n, 0, true);
}
// Chosen by the compiler for types aligned more strictly than the default new guarantees; the
// alignment decides between malloc and aligned_alloc.
void* operator new(std::size_t n, std::align_val_t a) {
    return BudgetedAllocate(n, std::size_t(a), false);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return BudgetedAllocate(n, std::size_t(a), false);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return BudgetedAllocate(n, std::size_t(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return BudgetedAllocate(n, std::size_t(a), true);
}
// Needs no knowledge of which new made the block, because free accepts memory from malloc and from
// aligned_alloc alike.
void operator delete(void* p) noexcept {
    BudgetedFree(p);
}
void operator delete[](void* p) noexcept {
    BudgetedFree(p);
}
// The size the compiler hands over is ignored: it is the requested size, while the budget was
// charged with the usable size.
void operator delete(void* p, std::size_t) noexcept {
    BudgetedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    BudgetedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    BudgetedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    BudgetedFree(p);
}
// The alignment is not needed for freeing, so the aligned forms share the plain path.
void operator delete(void* p, std::align_val_t) noexcept {
    BudgetedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    BudgetedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    BudgetedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    BudgetedFree(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    BudgetedFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    BudgetedFree(p);
}
#endif

using namespace verbora;
using namespace verbora::testing;

namespace {

// Each row gives the content, format name and extension, and expects the class name of the reader
// picked from them. The order shows in rows where they disagree: a known format name beats the
// content, and the extension .tag does not keep RTF content from the RTF reader.
TEST_F(LoadTest, ReaderChoice) {
    // The literal is split because "\xFEa" would be read as one longer hex escape. The length 6 is
    // given explicitly, as the text contains zero bytes: two bytes of mark, then two characters of
    // two bytes each.
    const QByteArray ffFe("\xFF\xFE"
                          "a\0b\0",
                          6);
    // The position tells whether choosing consumed anything. Only the Unicode reader leaves the
    // stream behind the two-byte mark; with the same bytes but the format "RTF" the stream stays
    // at 0.
    struct Case {
        QByteArray data;
        const char* format;
        const char* ext;
        const char* expected;
        qint64 pos; // stream position afterwards
    } cases[] = {
        {"<tt>x", "AUTO", "", "TTagTestReader", 0},    // HTML class demoted
        {"<html>x", "AUTO", "", "THTMLTestReader", 0}, // the only one accepting
        {"<tt>x", "TAGTEXT", "", "TTagTestReader", 0},
        {"<tt>x", ".TAG-onlybody,", "", "TTagTestReader", 0},
        {"<tt>x", "RTF", "", "TRtfTestReader", 0},    // the name wins over content
        {"<tt>x", "NOSUCH", "", "TTagTestReader", 0}, // unknown name: content
        {ffFe, "AUTO", "", "TUnicodeTestReader", 2},
        {ffFe, "TXT", "", "TUnicodeTestReader", 2},
        {ffFe, "auto", "", "TAnsiTestReader", 0}, // exact "AUTO" only
        {ffFe, "RTF", "", "TRtfTestReader", 0},
        {"<tt>x", "AUTO", ".xml", "TXmlTestReader", 0},      // no content test
        {"<tt>x", "AUTO", ".XmlTags", "TAnsiTestReader", 0}, // no content test either
        {"plain", "AUTO", ".rtf", "TRtfTestReader", 0},
        {"plain", "AUTO", "DOC", "TRtfTestReader", 0},
        {"plain", "AUTO", ".htm", "THTMLTestReader", 0},
        {"plain", "AUTO", ".tag", "TTagTestReader", 0}, // offered by extension
        {"plain", "AUTO", ".zzz", "TAnsiTestReader", 0},
        {"plain", "", "", "TAnsiTestReader", 0},
        {QByteArray("ZZ\0\0", 4), "AUTO", "", "TZeroTestReader", 0},
        {"{\\rtf1", "AUTO", ".tag", "TRtfTestReader", 0},
    };
    for (const Case& c : cases) {
        qint64 pos = -1;
        EXPECT_EQ(
            ChosenReader(c.data, QString::fromLatin1(c.format), QString::fromLatin1(c.ext), &pos),
            QString::fromLatin1(c.expected))
            << c.format << " " << c.ext << " " << c.data.constData();
        // Checked apart from the class, since a reader started at the wrong offset would lose its
        // first bytes or read the mark as text.
        EXPECT_EQ(pos, c.pos) << c.format << " " << c.data.constData();
    }
    // Without format tables there is no reader.
    TWPRTFDataCollectionBase bare;
    // The same content and format name find TTagTestReader in the table above, so the null result
    // here comes from the collection alone.
    QByteArray bytes("<tt>x");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(bare.GetReaderClass(&buffer, QStringLiteral("TAGTEXT"), QString()), nullptr);
}

// The writer has no content to go by, so just the format name and the extension count. An empty
// format and extension give the RTF writer, but an empty format with an unknown extension gives
// none.
TEST_F(LoadTest, WriterChoice) {
    struct Case {
        const char* format;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"TAGTEXT", "", "TTagTestWriter"},
        {".tag-nostyles,", "", "TTagTestWriter"},
        {"AUTO", ".tag", "TTagTestWriter"},
        {"auto", "tagtext", "TTagTestWriter"},
        {"", "", "TRtfTestWriter"},
        {"AUTO", "", "TRtfTestWriter"},
        {"AUTO", ".zzz", "TRtfTestWriter"}, // RTF fallback for "AUTO" only
        {"", ".zzz", "-"},
        {"NOSUCH", "", "-"},
        {"AUTO", ".htm", "THtmlTestWriter"},
        {"HTM", "", "THtmlTestWriter"},
    };
    for (const Case& c : cases) {
        // GetWriterClass returns null when nothing fits; the table writes that as "-" so that both
        // outcomes compare as strings.
        const TVerboraReaderWriterClass* w =
            doc.GetWriterClass(QString::fromLatin1(c.format), QString::fromLatin1(c.ext));
        EXPECT_EQ(w ? w->ClassName : QStringLiteral("-"), QString::fromLatin1(c.expected))
            << c.format << " " << c.ext;
    }
}

// Covers two refusals that happen before any text is read: a collection that never had
// MakeRTFProps called, and input for which no reader is left.
TEST_F(LoadTest, ErrorTexts) {
    TWPRTFDataCollectionBase bare;
    QByteArray bytes("x");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        // ADD_FAILURE after the call catches the case that nothing is thrown, which the catch
        // block alone would let pass unnoticed.
        bare.LoadFromStream(&buffer, QStringLiteral("TAGTEXT"));
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("RTFProps were not initialized!\nIs call to MakeRTFProps missing?"));
    }

    // The ANSI reader is the one that takes plain content in ReaderChoice, so without it the text
    // below finds no reader. It is registered again before the remaining checks.
    env->UnRegisterReader({ansi.get()});
    engine.Messages.clear();
    try {
        Load("nothing accepts this", QStringLiteral("AUTO"), false);
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No matching reader class was found for input data!"));
    }
    env->RegisterReader({ansi.get()});
    // A load that throws has to undo its own lock and transaction, otherwise the document would
    // stay blocked for editing and painting.
    EXPECT_FALSE(doc.Cursor()->Locked());
    EXPECT_FALSE(doc.InTransaction());
    // Compares the whole message list: after a failed load the engine hears reformat and repaint,
    // in this order, and nothing else, so no report of a finished load.
    EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{WPMSG_Reformat, WPMSG_Repaint}));
}

// A load without inserting replaces the body and the unnamed header, while a header with a name
// survives. The second pass runs on the result of the first, so a block that was added instead of
// replaced would show up in the counts.
TEST_F(LoadTest, ReplaceBodyAndUnnamedHeaders) {
    Body()->FirstPar()->SetText(QStringLiteral("old body"));
    doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("old head"));
    doc.Get(wpIsHeader, wpraOnAllPages, QStringLiteral("Named"))
        ->FirstPar()
        ->SetText(QStringLiteral("kept"));
    // Once with the cursor in the body, once without any cursor block.
    for (bool cursorInBody : {true, false}) {
        // The cursor's block is the target of the load. With none set the content still goes to
        // the body, but WPMSG_BodyReplaced is not sent, as the check further down expects.
        if (cursorInBody)
            doc.Cursor()->MoveTo(Body()->FirstPar(), 0);
        else
            doc.Cursor()->SetRTFData(nullptr);
        engine.Messages.clear();
        ASSERT_TRUE(
            Load("#header\nnew head\n#body\nnew 1\nnew 2\n", QStringLiteral("TAGTEXT"), false));
        // Counted over all blocks, because Find returns a single block and would not reveal a
        // duplicate.
        int bodies = 0, unnamedHeaders = 0;
        for (int i = 0; i < doc.Count(); ++i) {
            bodies += doc.Items(i)->Kind() == wpIsBody;
            unnamedHeaders += doc.Items(i)->Kind() == wpIsHeader && doc.Items(i)->Name().isEmpty();
        }
        EXPECT_EQ(bodies, 1);
        EXPECT_EQ(unnamedHeaders, 1);
        EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("new 1|new 2"));
        EXPECT_EQ(Body()->Range(), wpraOnAllPages);
        EXPECT_EQ(DumpBlock(doc.Find(wpIsHeader, wpraOnAllPages, QString()), DumpLevel::Objects),
                  QStringLiteral("new head"));
        EXPECT_EQ(DumpBlock(doc.Find(wpIsHeader, wpraOnAllPages, QStringLiteral("Named")),
                            DumpLevel::Objects),
                  QStringLiteral("kept"));
        EXPECT_TRUE(Heard(WPMSG_LoadFinished));
        EXPECT_EQ(Heard(WPMSG_BodyReplaced), cursorInBody);
        const auto codes = engine.Codes();
        // The size is asserted first: size() is unsigned, so subtracting 2 from a shorter list
        // would wrap around and index far out of range.
        ASSERT_GE(codes.size(), 2u);
        EXPECT_EQ(codes[codes.size() - 2], WPMSG_Reformat);
        EXPECT_EQ(codes.back(), WPMSG_Repaint);
        EXPECT_FALSE(doc.InTransaction());
        EXPECT_FALSE(doc.Cursor()->Locked());
    }
}

// Loaded without a target, or in place of the body as a window opens a
// file, a title page shows no header of all pages.
TEST_F(LoadTest, TitlePageGetsEmptyFirstPageHeader) {
    // Both passes use the same document, so the second starts with the title page flag cleared by
    // the plain load at the end of the first.
    for (bool intoBody : {false, true}) {
        SCOPED_TRACE(intoBody ? "in place of the body" : "no target");
        Body()->FirstPar()->SetText(QStringLiteral("x"));
        doc.Cursor()->MoveTo(Body()->FirstPar(), 0);
        if (!intoBody) doc.Cursor()->SetRTFData(nullptr);
        ASSERT_TRUE(
            Load("#titlepage\n#header\nall pages\n#body\ntext\n", QStringLiteral("TAG"), false));
        EXPECT_TRUE(doc.Header()->hasTitlePg());
        TWPRTFDataBlock* first = doc.Find(wpIsHeader, wpraOnFirstPage, QString());
        ASSERT_NE(first, nullptr);
        // The first page gets a header of its own that is empty, and this keeps the header of all
        // pages from showing there. A footer is not created, because the input has none to hide.
        EXPECT_TRUE(first->Empty());
        EXPECT_EQ(doc.Find(wpIsFooter, wpraOnFirstPage, QString()), nullptr); // no footer at all
        // Without a title page the flag of the previous load does not stay.
        ASSERT_TRUE(Load("text\n", QStringLiteral("TAG"), false));
        EXPECT_FALSE(doc.Header()->hasTitlePg());
    }
}

// The caret ends behind the inserted text, in the paragraph that took the last loaded line. "big"
// at position 6 gives 6 + 3 = 9 in the same paragraph; "big" and "small" give paragraph 1,
// position 5, in front of the old "world".
TEST_F(LoadTest, InsertAtCursor) {
    struct Case {
        const char* data;
        const char* format;
        int pos;
        const char* expected;
        int caretPar; // index of the caret's paragraph in the body
        int caretPos;
    } cases[] = {
        {"big\n", "TAG", 6, "Hello bigworld|Tail", 0, 9},
        {"big\nsmall\n", "TAG", 6, "Hello big|smallworld|Tail", 1, 5},
        {"a\nb\nc\n", "TAG", 0, "a|b|cHello world|Tail", 2, 1},
        {"end\n", "TAG", 11, "Hello worldend|Tail", 0, 14},
    };
    for (const Case& c : cases) {
        // Every case starts from an emptied document, as the expected strings hold the complete
        // body.
        doc.Clear(false, false);
        TParagraph* p = Body()->FirstPar();
        p->SetText(QStringLiteral("Hello world"));
        Body()->AppendNewPar(true)->SetText(QStringLiteral("Tail"));
        doc.Cursor()->MoveTo(p, c.pos);
        ASSERT_TRUE(Load(c.data, QString::fromLatin1(c.format), true)) << c.data;
        EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QString::fromLatin1(c.expected)) << c.data;
        TParagraph* caretPar = Body()->FirstPar();
        // Stops at the end of the body, so a result with too few paragraphs fails the comparison
        // below instead of following a null pointer.
        for (int i = 0; i < c.caretPar && caretPar; ++i)
            caretPar = caretPar->NextPar();
        EXPECT_EQ(doc.Cursor()->active_paragraph, caretPar) << c.data;
        EXPECT_EQ(doc.Cursor()->active_posinpar, c.caretPos) << c.data;
        // The temporary block is gone.
        EXPECT_EQ(doc.Count(), 1) << c.data;
    }
}

// An insert takes just the body text unless the format carries "-complete". The caret moves along:
// it starts at 4 behind "body", stands behind "X" after the first load, and so the second load
// yields "bodyXY" without another MoveTo.
TEST_F(LoadTest, InsertLoadsHeadersOnlyWithComplete) {
    Body()->FirstPar()->SetText(QStringLiteral("body"));
    doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("old"));
    doc.Cursor()->MoveTo(Body()->FirstPar(), 4);
    ASSERT_TRUE(Load("#header\nhead\n#body\nX\n", QStringLiteral("TAG"), true));
    EXPECT_EQ(DumpBlock(doc.Find(wpIsHeader, wpraOnAllPages, QString()), DumpLevel::Objects),
              QStringLiteral("old"));
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("bodyX"));
    ASSERT_TRUE(Load("#header\nhead\n#body\nY\n", QStringLiteral("TAG-complete"), true));
    EXPECT_EQ(DumpBlock(doc.Find(wpIsHeader, wpraOnAllPages, QString()), DumpLevel::Objects),
              QStringLiteral("head"));
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("bodyXY"));
    EXPECT_EQ(doc.Count(), 2); // the loaded header took the old one's place
}

// The input names no block, so its text goes to the block the cursor stands in. The header is
// replaced whole, although the cursor is at position 1, and the body is left alone.
TEST_F(LoadTest, IntoHeaderWithoutInserting) {
    Body()->FirstPar()->SetText(QStringLiteral("body"));
    TWPRTFDataBlock* header = doc.Get(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("old"));
    doc.Cursor()->MoveTo(header->FirstPar(), 1);
    ASSERT_TRUE(Load("one\ntwo\n", QStringLiteral("TAG"), false));
    EXPECT_EQ(DumpBlock(header, DumpLevel::Objects), QStringLiteral("one|two"));
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("body"));
    // Body and header only: the temporary block of the load may not remain beside them.
    EXPECT_EQ(doc.Count(), 2);
}

// A reader that fails and a handler that aborts leave document and cursor
// as they were, and the engines still hear that the load is over.
TEST_F(LoadTest, FailureAndAbortLeaveDocumentAsItWas) {
    // The rows pair the three ways a load can go (replacing, inserting at the cursor, filling a
    // bookmark) with the two ways it can end early.
    struct Case {
        const char* format;
        bool insert;
        bool abort;
    } cases[] = {
        {"TAG", false, false}, {"TAG", true, false}, {"b:bm=TAG", false, false},
        {"TAG", false, true},  {"TAG", true, true},  {"b:bm=TAG", false, true},
    };
    for (const Case& c : cases) {
        doc.Clear(false, false);
        TParagraph* p = MakeBookmarkBody();
        doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("H"));
        doc.Cursor()->MoveTo(p, 8);
        // The dump covers all blocks, so a change to the header counts as much as one to the body.
        // The block count is kept too and compared separately.
        const QString before = DumpBlocks(doc, DumpLevel::Objects);
        const int blocks = doc.Count();
        // The handler runs before the reader starts, so setting abort means that the #fail line in
        // the data is never reached.
        doc.BeforeLoadFromStream = [&](TWPRTFDataCollectionBase*, QIODevice*, TWPCustomTextReader*,
                                       bool, bool& abort) { abort = c.abort; };
        engine.Messages.clear();
        bool result = true;
        bool threw = false;
        try {
            // #fail stands last on purpose: header and body text have already been read when the
            // reader throws, so there is something to roll back.
            result = Load("#header\nnew head\n#body\nnew text\n#fail\n",
                          QString::fromLatin1(c.format), c.insert);
        } catch (const EWPException& e) {
            threw = true;
            EXPECT_EQ(e.Message(), QString::fromLatin1(TestReaderFailure));
        }
        // The two endings differ for the caller: a failing reader throws, while an abort by the
        // handler returns false without an exception.
        EXPECT_EQ(threw, !c.abort) << c.format;
        if (!threw) {
            EXPECT_FALSE(result) << c.format;
        }
        EXPECT_EQ(DumpBlocks(doc, DumpLevel::Objects), before) << c.format;
        EXPECT_EQ(doc.Count(), blocks) << c.format;
        // Compares the paragraph by address, so replacing it with an equal copy would fail here
        // even though the dump is the same.
        EXPECT_EQ(doc.Cursor()->active_paragraph, p) << c.format;
        EXPECT_EQ(doc.Cursor()->active_posinpar, 8) << c.format;
        EXPECT_FALSE(doc.Cursor()->Locked());
        EXPECT_FALSE(doc.InTransaction());
        EXPECT_TRUE(Heard(WPMSG_Reformat) && Heard(WPMSG_Repaint)) << c.format;
        // Reformat and repaint arrive either way, as the engine has to resume work, but a finished
        // load may be reported only if one took place.
        EXPECT_FALSE(Heard(WPMSG_LoadFinished)) << c.format;
    }
    // The handler refers to locals of this test and may not stay in the document after they are
    // gone.
    doc.BeforeLoadFromStream = nullptr;
}

// "b:" looks for a bookmark by its name, "B:" by its source and "@:" for a paragraph by its name.
// What follows "=" is the format; without it the reader is chosen by content. A location that is
// not found returns false and changes nothing.
TEST_F(LoadTest, LocationPrefixes) {
    struct Case {
        const char* format;
        const char* data;
        bool result;
        const char* expected;
    } cases[] = {
        {"b:bm=TAG", "new\n", true,
         "Hello {+bm @0 mark src=src}new{-bm @0 mark src=src} world|Tail"},
        {"B:src=TAG", "new\n", true,
         "Hello {+bm @0 mark src=src}new{-bm @0 mark src=src} world|Tail"},
        {"B:bm=TAG", "new\n", false,
         "Hello {+bm @0 mark src=src}old{-bm @0 mark src=src} world|Tail"}, // "bm" is no source
        {"b:other=TAG", "new\n", false,
         "Hello {+bm @0 mark src=src}old{-bm @0 mark src=src} world|Tail"},
        {"b:bm", "<tt>by content\n", true,
         "Hello {+bm @0 mark src=src}by content{-bm @0 mark src=src} world|Tail"},
        {"b:bm=TAG", "one\ntwo\n", true,
         "Hello {+bm @0 mark src=src}one|two{-bm @0 mark src=src} world|Tail"},
        {"@:second=TAG", "X\n", true,
         "Hello {+bm @0 mark src=src}old{-bm @0 mark src=src} world|X"},
        {"@:nobody=TAG", "X\n", false,
         "Hello {+bm @0 mark src=src}old{-bm @0 mark src=src} world|Tail"},
    };
    for (const Case& c : cases) {
        doc.Clear(false, false);
        MakeBookmarkBody();
        // Names the paragraph "Tail", which the rows with "@:second" address. Its text is replaced
        // and the bookmark in the paragraph before stays as it was.
        Body()->FirstPar()->NextPar()->ASetStringProp(WPAT_PAR_NAME, QStringLiteral("second"));
        EXPECT_EQ(Load(c.data, QString::fromLatin1(c.format), false), c.result) << c.format;
        EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QString::fromLatin1(c.expected))
            << c.format;
        EXPECT_EQ(doc.Count(), 1) << c.format;
    }
}

// The bookmark marks themselves survive, and the text between them goes, including the paragraph
// breaks. With one loaded line the three paragraphs become one, so " world" moves up behind "new";
// with two loaded lines it follows "two".
TEST_F(LoadTest, LocationAcrossParagraphsIsReplacedWhole) {
    struct Case {
        const char* data;
        const char* expected;
    } cases[] = {
        {"new\n", "Hello {+bm @0 mark src=src}new{-bm @0 mark src=src} world|Tail"},
        {"one\ntwo\n", "Hello {+bm @0 mark src=src}one|two{-bm @0 mark src=src} world|Tail"},
    };
    for (const Case& c : cases) {
        doc.Clear(false, false);
        // The bookmark opens in the first paragraph and closes in the third.
        TParagraph* p = Body()->FirstPar();
        p->SetText(QStringLiteral("Hello "));
        // The second argument tells the closing mark from the opening one: false here, true for
        // the mark in the third paragraph. Both carry the same name and source so that they form a
        // pair.
        p->Append(wpobjBookmark, false, QStringLiteral("bm"), QStringLiteral("src"), 0);
        p->Append(QStringLiteral("old"));
        Body()->AppendNewPar(true)->SetText(QStringLiteral("middle"));
        TParagraph* q = Body()->AppendNewPar(true);
        q->SetText(QStringLiteral("end"));
        q->Append(wpobjBookmark, true, QStringLiteral("bm"), QStringLiteral("src"), 0);
        q->Append(QStringLiteral(" world"));
        Body()->AppendNewPar(true)->SetText(QStringLiteral("Tail"));
        // Makes sure the starting text is built as intended, since otherwise a wrong result could
        // not be blamed on the load.
        ASSERT_EQ(DumpBlock(Body(), DumpLevel::Objects),
                  QStringLiteral(
                      "Hello {+bm @0 mark src=src}old|middle|end{-bm @0 mark src=src} world|Tail"));
        EXPECT_TRUE(Load(c.data, QStringLiteral("b:bm=TAG"), false)) << c.data;
        EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QString::fromLatin1(c.expected)) << c.data;
        EXPECT_EQ(doc.Count(), 1);
    }
}

// The path ends with a slash. A last segment with a dot counts as a page and is dropped together
// with its query, while one without a dot, such as "folder", counts as a directory and is kept.
TEST_F(LoadTest, LoadPathFromFileNameOrUrl) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"/home/lehrer/briefe/brief.tag", "/home/lehrer/briefe/"},
        {"http://example.org/docs/page.html?x=1.rtf", "http://example.org/docs/"},
        {"https://example.org/docs/page.html?x=1", "https://example.org/docs/"},
        {"HTTPS://example.org/cgi/run.php5", "HTTPS://example.org/cgi/"},
        {"https://example.org/docs/folder", "https://example.org/docs/folder/"},
        {"https://example.org/", "https://example.org/"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load("<tt>x\n", QStringLiteral("AUTO"), false, QString::fromLatin1(c.name)));
        EXPECT_EQ(doc.LastLoadPath(), QString::fromLatin1(c.path)) << c.name;
    }
    // A web address counts as an HTML page: plain content goes to the HTML
    // reader, for "https://" as for "http://".
    for (const char* url : {"http://example.org/x", "https://example.org/x", "/tmp/x.htm"}) {
        QString chosen;
        doc.BeforeLoadFromStream = [&](TWPRTFDataCollectionBase*, QIODevice*,
                                       TWPCustomTextReader* r, bool, bool&) {
            // The cast is unchecked and relies on the reader picked here being a TagTextReader.
            // ChosenClass is read in the handler because the reader can be gone once Load returns.
            chosen = static_cast<TagTextReader*>(r)->ChosenClass;
        };
        ASSERT_TRUE(Load("plain\n", QStringLiteral("AUTO"), false, QString::fromLatin1(url)));
        EXPECT_EQ(chosen, QStringLiteral("THTMLTestReader")) << url;
    }
    // The variable the handler writes to lives for a single pass of the loop, so the handler is
    // replaced in each pass and removed here.
    doc.BeforeLoadFromStream = nullptr;
}

// Goes through the other ways to load: a block of its own beside the document, a byte string, and
// a file.
TEST_F(LoadTest, LoadedBlockAndStringsAndFiles) {
    QByteArray bytes("one\ntwo\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TWPRTFDataBlock* block =
        doc.LoadRTFDataBlock(&buffer, QStringLiteral("TAG"), QStringLiteral("/tmp/x/y.tag"), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Kind(), wpIsOwnerSelected);
    EXPECT_EQ(DumpBlock(block, DumpLevel::Objects), QStringLiteral("one|two"));
    EXPECT_EQ(doc.LastLoadPath(), QStringLiteral("/tmp/x/"));
    // Counted after the first block was loaded, because that one stays in the document and would
    // otherwise look like a leftover of the failing load.
    const int blocks = doc.Count();
    QByteArray broken("x\n#fail\n");
    QBuffer bad(&broken);
    bad.open(QIODevice::ReadOnly);
    EXPECT_THROW(doc.LoadRTFDataBlock(&bad, QStringLiteral("TAG"), QString(), 0), EWPException);
    EXPECT_EQ(doc.Count(), blocks); // nothing half-read stays behind

    ASSERT_TRUE(doc.SetANSIString("alpha\nbeta\n", QStringLiteral("TAG")));
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("alpha|beta"));
    // Writing with the same format gives back the exact bytes, including the final line break,
    // though the body holds just two paragraphs.
    EXPECT_EQ(doc.AsANSIString(QStringLiteral("TAG")), QByteArray("alpha\nbeta\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brief.tag"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("from file\n");
    // Closing writes out what QFile still buffers; before that the load could find an empty file.
    f.close();
    ASSERT_TRUE(doc.LoadFromFile(path, QStringLiteral("TAG")));
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("from file"));
    // A missing file is reported by an exception and not by the return value.
    EXPECT_THROW(
        doc.LoadFromFile(dir.filePath(QStringLiteral("missing.tag")), QStringLiteral("TAG")),
        EWPException);
}

// The mark makes the "AUTO" choice fall on the Unicode reader, and as the choice moves the stream
// past it, the mark does not turn up in the text.
TEST_F(LoadTest, UnicodeFileWithByteOrderMark) {
    const QString text = QStringLiteral("Grüße\nzwei\n");
    QByteArray bytes("\xFF\xFE", 2);
    // utf16() gives the units in the byte order of the machine, which matches the mark FF FE on a
    // little-endian one. Each unit takes two bytes: 11 units make 22 bytes, 24 with the mark.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(doc.LoadFromStream(&buffer, QStringLiteral("AUTO")));
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("Grüße|zwei"));
}

TEST_F(LoadTest, StyleLockAndEngineOptionsReachTheReader) {
    // This lock is translated into load options: the reader sees the 0x100 passed by the caller
    // plus the two flags about styles, combined and not replaced.
    doc.RTFProps()->ParStyles()->SetLockMode({wpNeverLoadStyles});
    uint32_t seen = 0;
    int32_t custom = 0;
    void* param = nullptr;
    int marker = 0;
    doc.BeforeLoadFromStream = [&](TWPRTFDataCollectionBase*, QIODevice*, TWPCustomTextReader* r,
                                   bool, bool&) {
        // The values are copied while the reader exists, before it parses. They start as 0 and
        // null, so a handler that is not called would fail the checks below.
        seen = r->LoadOptions();
        custom = r->FCustomLoadOptions;
        param = r->FParamObj;
    };
    QByteArray bytes("x\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(doc.LoadFromStream(&buffer, false, QStringLiteral("TAG"), false, nullptr, QString(),
                                   QString(), QString(), 0x100, 0, 7, nullptr, {}, &marker));
    EXPECT_EQ(seen, 0x100u | WPLoadOptIgnoreUnknownStyles | WPLoadOptDontOverwriteExistingStyles);
    EXPECT_EQ(custom, 7);
    // Only the address is compared; the pointer has to reach the reader unchanged.
    EXPECT_EQ(param, &marker);
    doc.BeforeLoadFromStream = nullptr;
}

} // namespace

namespace {

// A location that is the whole content of a text box: the box's paragraphs
// are replaced by the loaded ones.
TEST_F(LoadTest, WholeTextBoxContent) {
    Body()->FirstPar()->SetText(QStringLiteral("vorher"));
    TParagraph* box = Body()->AppendNewPar(true);
    // The box is a paragraph whose content is a chain of child paragraphs, so "@:box" has to
    // replace the children and not a text of the box itself.
    box->SetParagraphType(wpIsTextBoxPar);
    box->ASetStringProp(WPAT_PAR_NAME, QStringLiteral("box"));
    box->AppendChild()->SetText(QStringLiteral("a"));
    box->AppendChild()->SetText(QStringLiteral("b"));
    Body()->AppendNewPar(true)->SetText(QStringLiteral("nachher"));
    ASSERT_TRUE(Load("x\ny\nz\n", QStringLiteral("@:box=TAG"), false));
    QStringList inner;
    for (TParagraph* c = box->ChildPar(); c; c = c->NextPar())
        inner << c->Text();
    EXPECT_EQ(inner.join(QLatin1Char('|')), QStringLiteral("x|y|z"));
    EXPECT_EQ(Body()->FirstPar()->Text(), QStringLiteral("vorher"));
    EXPECT_EQ(box->NextPar()->Text(), QStringLiteral("nachher"));
    // The new paragraphs must hang under the same box: the walk over ChildPar and NextPar would
    // look right even with a wrong parent link.
    EXPECT_EQ(box->ChildPar()->ParentPar(), box);
}

// A reader handed in by the caller is used as it is and stays the caller's.
TEST_F(LoadTest, GivenReaderIsUsedAndKept) {
    // Lives on the stack of the test, so the load may neither delete it nor take it over; it is
    // still asked for its block afterwards.
    TagTextReader reader(&doc);
    reader.SetOptions(QStringLiteral("TAG"));
    QByteArray bytes("eigener\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    bool sawOwnReader = false;
    // The format "NOSUCH" shows that no reader is looked up when one is given. The input is read
    // by the options set on the reader above.
    ASSERT_TRUE(doc.LoadFromStream(
        &buffer, false, QStringLiteral("NOSUCH"), false, &reader, QString(), QString(), QString(),
        0, 0, 0, nullptr,
        [&](TWPRTFDataCollectionBase*, QIODevice*, TWPCustomTextReader* r, bool,
            TWPRTFDataBlock*&) { sawOwnReader = r == &reader; },
        nullptr));
    EXPECT_TRUE(sawOwnReader);
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects), QStringLiteral("eigener"));
    // The block the reader filled is the body now, not a copy of it. Body() is asked again after
    // the load because the old body was replaced.
    EXPECT_EQ(reader.LoadedBlock(), Body());
}

} // namespace

namespace {

// The text of a location that spans paragraphs goes as a whole.
TEST_F(LoadTest, LocationAcrossParagraphs) {
    TParagraph* p = Body()->FirstPar();
    p->SetText(QStringLiteral("A "));
    p->Append(wpobjBookmark, false, QStringLiteral("bm"), QString(), 0);
    p->Append(QStringLiteral("eins"));
    Body()->AppendNewPar(true)->SetText(QStringLiteral("zwei"));
    TParagraph* last = Body()->AppendNewPar(true);
    last->SetText(QStringLiteral("drei"));
    last->Append(wpobjBookmark, true, QStringLiteral("bm"), QString(), 0);
    last->Append(QStringLiteral(" Z"));
    ASSERT_TRUE(Load("neu\n", QStringLiteral("b:bm=TAG"), false));
    EXPECT_EQ(DumpBlock(Body(), DumpLevel::Objects),
              QStringLiteral("A {+bm @0 mark}neu{-bm @0 mark} Z"));
    // p is used after the load, so the first paragraph has to survive the replacement. An empty
    // result means the check found no mismatch in its character arrays.
    EXPECT_EQ(p->CheckCharArrays(), QString());
}

} // namespace

namespace {

// Returns the attribute index of character i without the top 8 bits, which are masked off. A null
// paragraph or an index past the end gives 0xFFFFFFFF, a value no masked index can reach, so such
// a case fails a comparison instead of reading out of range.
uint32_t AttrOf(const TParagraph* p, int i) {
    return p && i < int(p->CharAttr.size()) ? p->CharAttr[size_t(i)] & 0x00FFFFFFu : 0xFFFFFFFFu;
}

// Text read without formatting takes the plain-text attributes when it
// replaces the document and the default attributes when it is inserted; an
// extra block can be given its first attribute.
TEST_F(LoadTest, AttributesOfUnformattedText) {
    // The two attributes get different sizes so that their indexes differ; with equal ones the
    // test could not tell which of them the load used. The assertion below guards this.
    doc.ANSITextAttr()->SetIntValue(3, 1300);
    doc.DefaultAttr()->SetIntValue(3, 1700);
    const uint32_t plain = doc.ANSITextAttr()->CharAttr();
    const uint32_t deflt = doc.DefaultAttr()->CharAttr();
    ASSERT_NE(plain, deflt);
    ASSERT_TRUE(Load("abc\n", QStringLiteral("TAG"), false));
    EXPECT_EQ(AttrOf(Body()->FirstPar(), 0), plain);
    // Inserting at 1 turns "abc" into "aXbc". Index 1 is then the new character with the default
    // attribute, and index 2 is the old "b", which keeps the plain-text one.
    doc.Cursor()->MoveTo(Body()->FirstPar(), 1);
    ASSERT_TRUE(Load("X\n", QStringLiteral("TAG"), true));
    EXPECT_EQ(DumpParagraph(Body()->FirstPar(), DumpLevel::Objects), QStringLiteral("aXbc"));
    EXPECT_EQ(AttrOf(Body()->FirstPar(), 1), deflt);
    EXPECT_EQ(AttrOf(Body()->FirstPar(), 2), plain);

    QByteArray bytes("q\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The last argument is the attribute the block's text starts with; other calls in these tests
    // pass 0 there.
    TWPRTFDataBlock* extra = doc.LoadRTFDataBlock(&buffer, QStringLiteral("TAG"), QString(), deflt);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(AttrOf(extra->FirstPar(), 0), deflt);
}

} // namespace

namespace {

// The object search behind location prefixes.
TEST_F(LoadTest, CodeLocateOptions) {
    // An object takes one position like a character, which gives the expected numbers: in p "a" is
    // 0, the opening field 1, "x" 2 and the closing field 3; in q "b" is 0 and the bookmark 1.
    TParagraph* p = Body()->FirstPar();
    p->SetText(QStringLiteral("a"));
    p->Append(wpobjMergeField, false, QStringLiteral("Name"), QStringLiteral("quelle"), 0);
    p->Append(QStringLiteral("x"));
    p->Append(wpobjMergeField, true, QStringLiteral("Name"), QString(), 0);
    TParagraph* q = Body()->AppendNewPar(true);
    q->SetText(QStringLiteral("b"));
    TWPTextObj* tagged = q->Append(wpobjBookmark, false, QStringLiteral("Marke"), QString(), 0);
    tagged->SetTag(12);
    TParagraph* head = doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar();
    head->Append(wpobjMergeField, false, QStringLiteral("Kopf"), QString(), 0);
    doc.Cursor()->MoveTo(p, 0);
    // A null paragraph in a row means not found. Names compare without regard to case, "#12" after
    // a name asks for the tag as well, and the type counts unless wpDontCompareObjType is given.
    struct Case {
        const char* name;
        TWPTextObjType type;
        TWPTextObjModes modes;
        TWPCodeLocateOptions options;
        TParagraph* par;
        int32_t pos;
    } cases[] = {
        {"name", wpobjMergeField, {}, {wpCompareName}, p, 1},
        {"quelle", wpobjMergeField, {}, {wpCompareSource}, p, 1},
        {"Name", wpobjMergeField, {wpobjIsClosing}, {wpCompareName}, p, 3},
        {"", wpobjMergeField, {}, {}, p, 1}, // no comparison: the first of the type
        {"Marke", wpobjMergeField, {}, {wpCompareName}, nullptr, 0},
        {"Marke", wpobjMergeField, {}, {wpCompareName, wpDontCompareObjType}, q, 1},
        {"Marke#12", wpobjBookmark, {}, {wpCompareName, wpCompareObjTag}, q, 1},
        {"Marke#13", wpobjBookmark, {}, {wpCompareName, wpCompareObjTag}, nullptr, 0},
        {"12", wpobjBookmark, {}, {wpCompareObjTag}, q, 1},
        {"Kopf", wpobjMergeField, {}, {wpCompareName}, nullptr, 0}, // the cursor's block only
        {"Kopf", wpobjMergeField, {}, {wpCompareName, wpGlobalSearch}, head, 0},
    };
    for (const Case& c : cases) {
        // Starts from values that no search can return, so the expected null and 0 of an
        // unsuccessful search prove that CodeLocate resets both. The pointer is only compared and
        // never followed.
        TParagraph* par = reinterpret_cast<TParagraph*>(1);
        int32_t pos = -1;
        const bool found =
            doc.CodeLocate(par, pos, QString::fromLatin1(c.name), c.type, c.modes, c.options);
        EXPECT_EQ(found, c.par != nullptr) << c.name;
        EXPECT_EQ(par, c.par) << c.name;
        EXPECT_EQ(pos, c.pos) << c.name;
    }
    // From the cursor on: the opening field at position 1 lies behind.
    doc.Cursor()->MoveTo(p, 2);
    TParagraph* par = nullptr;
    int32_t pos = 0;
    // The closing field at 3 is found although the modes are empty, so an empty set does not
    // restrict the search to opening objects.
    EXPECT_TRUE(doc.CodeLocate(par, pos, QStringLiteral("Name"), wpobjMergeField, {},
                               {wpCompareName, wpStartAtCursorPosition}));
    EXPECT_EQ(pos, 3);
}

// Limits the memory of this (child) process to about `headroom` bytes
// more than it uses now.
void LimitMemory(int64_t headroom) {
#ifdef KESTO_TEST_ALLOCATION_BUDGET
    // Here the budget is the headroom itself, as it counts just what is allocated from now on.
    gAllocationBudget.store(headroom);
#else
    // The first number in statm is the size of the address space in pages. With 50,000 pages of
    // 4,096 bytes and a headroom of 64 MiB the limit is 204,800,000 + 67,108,864 = 271,908,864
    // bytes. If the file cannot be read, pages stays 0 and the limit is the headroom alone.
    int64_t pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        long size = 0;
        if (std::fscanf(f, "%ld", &size) == 1) pages = size;
        std::fclose(f);
    }
    const rlim_t limit = rlim_t(pages * sysconf(_SC_PAGESIZE) + headroom);
    // Sets the soft and the hard limit alike. An ordinary process cannot raise its hard limit
    // again, so this belongs in a child that ends soon and not in the test process.
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
#endif
}

// Has to run before the child examines the document, because those checks build strings and load
// again.
void LiftMemoryLimit() {
#ifdef KESTO_TEST_ALLOCATION_BUDGET
    gAllocationBudget.store(-1);
#endif
    // The hard limit of a plain build stays: nothing after the load needs
    // more than the load gave back.
}

// Reads one paragraph per line as it goes, as the real text readers do, so
// that a long input costs memory for its paragraphs, not for a copy.
class StreamingLineReader : public TWPCustomTextReader {
public:
    using TWPCustomTextReader::TWPCustomTextReader;
    // Takes one character at a time and never holds the whole input, so memory is spent on the
    // paragraphs in the document and runs out in the middle of building them.
    TWPRTFDataBlock* Parse(QIODevice* datastream) override {
        TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
        // The order matters: characters need a paragraph, and the paragraph needs a selected
        // block. The first paragraph is opened before the loop since the first line has no line
        // break in front of it.
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        NewParagraph(0);
        // A negative value marks the end of the input, which is why c is a signed 32-bit number
        // and is narrowed to char16_t only after the check.
        for (int32_t c; (c = ReadChar()) >= 0;) {
            if (c == '\n')
                NewParagraph(0);
            else
                AppendChar(char16_t(c));
        }
        return block;
    }
};

// Registered by its address, so it is a constant at namespace scope that outlives the
// registration. The test selects it by the class name, and its two lists stay empty.
const TVerboraReaderWriterClass StreamingLineReaderClass{
    QStringLiteral("TStreamingLineTestReader"),
    {},
    {},
    [](TWPRTFDataCollectionBase* d) -> std::unique_ptr<TVerboraReaderWriter> {
        // Builds a fresh reader for the given document and hands its ownership to the caller.
        return std::make_unique<StreamingLineReader>(d);
    }};

// A load that runs out of memory throws std::bad_alloc to its caller and
// rolls back: body, header, cursor and transaction are as before. Run in a
// child process, which reports through its exit code.
TEST_F(LoadTest, OutOfMemoryRollsBackAndReachesTheCaller) {
    // The exit code is all that the parent learns from the child, so each way to fail has a number
    // of its own and 0 stands for the full success.
    enum Outcome : int {
        kRolledBack = 0,
        kNoException = 10,
        kOtherException = 11,
        kDocumentChanged = 12,
        kStillInTransaction = 13,
        kCursorMoved = 14,
        kNotLoadableAfterwards = 15,
    };
    // The state to be restored is prepared before the fork, so the child inherits it and both
    // processes can compare with the same dump. The input is made before it too and does not use
    // up the headroom: 64 MiB for 8,000,000 paragraphs would leave about 8 bytes for each.
    TParagraph* p = MakeBookmarkBody();
    doc.Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar()->SetText(QStringLiteral("H"));
    doc.Cursor()->MoveTo(p, 8);
    const QString before = DumpBlocks(doc, DumpLevel::Objects);
    env->RegisterReader({&StreamingLineReaderClass});
    const QString format = StreamingLineReaderClass.ClassName;
    // Far more paragraphs than 64 MB hold.
    const QByteArray input = QByteArray("x\n").repeated(8'000'000);
    // fork copies unwritten stdio buffers as well, so they are emptied first to keep earlier
    // output from appearing twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stays at this value if Load returns normally, whatever it returns, because the load is
        // expected to throw.
        int outcome = kNoException;
        try {
            // Set as late as possible, so that the allocations of the load itself are what hits
            // the limit.
            LimitMemory(64 * 1024 * 1024);
            Load(input, format, false);
        } catch (const std::bad_alloc&) {
            outcome = kRolledBack;
        } catch (...) {
            outcome = kOtherException;
        }
        // The memory of the failed load has been released by now, but the dump and the second load
        // still need room that the budget might refuse.
        LiftMemoryLimit();
        if (outcome == kRolledBack) {
            // The first check that fails decides the code. The last one loads a short text, which
            // shows that the document is not just unchanged but still usable after the rollback.
            if (doc.InTransaction())
                outcome = kStillInTransaction;
            else if (DumpBlocks(doc, DumpLevel::Objects) != before)
                outcome = kDocumentChanged;
            else if (doc.Cursor()->active_paragraph != p || doc.Cursor()->active_posinpar != 8)
                outcome = kCursorMoved;
            else if (!Load("small", format, false) ||
                     Body()->FirstPar()->Text() != QStringLiteral("small"))
                outcome = kNotLoadableAfterwards;
        }
        // No test framework, leak check or exit handlers in the child.
        _exit(outcome);
    }
    int status = 0;
    // Waits for this child, which also keeps it from remaining as a zombie process.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit; a child killed by a signal is reported
    // here with the signal's number.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), int(kRolledBack));
    // The parent's document was never touched.
    EXPECT_EQ(DumpBlocks(doc, DumpLevel::Objects), before);
    // Takes the class out of env again, so that later lookups there do not meet this reader.
    env->UnRegisterReader({&StreamingLineReaderClass});
}

} // namespace
