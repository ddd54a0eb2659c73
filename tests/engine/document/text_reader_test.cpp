/*
 * Checks the reader base class that format readers build on, from taking bytes out of a device up
 * to the paragraphs made of them. Input is attached with InitReadBuffer or Parse; text needs a
 * selected block and a current paragraph before it can be appended. Many tests run the same bytes
 * from memory and in pieces of several sizes, since the result must not depend on where a piece
 * ends. Quick routes, such as appending a run, are held against a slower reference: a twin
 * paragraph, byte-by-byte reading or an expected text kept alongside. The later tests cover the
 * nesting of merge command groups and the attributes that new paragraphs take from the cursor's
 * paragraph.
 */
#include "document_dump.h"
#include "engine/document/markup_tag.h"
#include "engine/document/reader_limits.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"
#include "reader_fixture.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace verbora {
namespace {

using testing::ChunkedDevice;
using testing::LineTextReader;

// The parameter chooses the input: 0 reads from memory, a positive number is the size of the
// pieces, and a negative one gives such pieces from a device that cannot seek. A test here must
// hold for all of them.
class ReaderInput : public ::testing::TestWithParam<int> {
protected:
    // Attaches `data` as a chunked device (param > 0) or a memory buffer (0).
    TWPCustomTextReader& Attach(const QByteArray& data) {
        // Assigning the device destroys that of an earlier Attach, so the reader gets the new one
        // at once, before anything is read. Reading then starts again at position 0.
        dev = testing::InputDevice(data, GetParam(), bytes);
        reader.InitReadBuffer(dev.get());
        return reader;
    }
    QString ReadAll() {
        QString s;
        for (int32_t c; (c = reader.ReadChar()) >= 0;)
            s.append(QChar(char16_t(c)));
        return s;
    }
    testing::UnitScope unit;
    testing::DocumentFixture f;
    // Takes the address of the fixture's document, which therefore has to be declared before the
    // reader.
    TWPCustomTextReader reader{&f.doc};
    // Declared before the device: members are destroyed in reverse order, so a device reading from
    // these bytes goes first.
    QByteArray bytes;
    std::unique_ptr<QIODevice> dev;
};

TEST_P(ReaderInput, PushBackAcrossRefills) {
    QByteArray data;
    // 20,000 bytes are more than twice the largest piece of 8192, so the push-back below also
    // falls on the seams between pieces.
    for (int i = 0; i < 20000; ++i)
        data.append(char('a' + i % 26));
    Attach(data);
    // Read three, push back two, over and over: every byte comes out in order.
    QByteArray out;
    while (true) {
        const int32_t a = reader.ReadChar();
        if (a < 0) break;
        const int32_t b = reader.ReadChar();
        const int32_t c = reader.ReadChar();
        out.append(char(a));
        // Just the reads that gave a byte are taken back. With two bytes left, c is -1 and one
        // byte goes back; with one left, nothing does. Counting a failed read would give a byte
        // out twice.
        reader.UnreadChars((b >= 0) + (c >= 0));
    }
    EXPECT_EQ(out, data);
    // Reading on at the end stays at the end, however often it is tried.
    EXPECT_EQ(reader.ReadChar(), -1);
    EXPECT_EQ(reader.ReadChar(), -1);
    // A look-ahead as long as the HTML reader's (501 bytes) over many
    // refills goes back whole, on every kind of stream.
    Attach(data);
    // The rounds start at 0, 600 and 1200. In each, 501 bytes are read and put back, then 600 are
    // read for good, which leaves the position at 1800.
    for (int at = 0; at < 3; ++at) {
        QByteArray ahead;
        for (int i = 0; i < 501; ++i)
            ahead.append(char(reader.ReadChar()));
        EXPECT_EQ(ahead, data.mid(at * 600, 501));
        reader.UnreadChars(501);
        EXPECT_EQ(reader.GetReadPosition(), at * 600);
        for (int i = 0; i < 600; ++i)
            reader.ReadChar();
    }
    EXPECT_EQ(reader.GetReadPosition(), 1800);
}

TEST_P(ReaderInput, HistoryOfTheLastThreeCharacters) {
    Attach("abc");
    reader.ReadChar();
    reader.ReadChar();
    reader.ReadChar();
    EXPECT_EQ(reader.CurrChar(), u'c');
    EXPECT_EQ(reader.LastChar(), u'b');
    EXPECT_EQ(reader.LastLastChar(), u'a');
    // The end reads as $FFFF.
    EXPECT_EQ(reader.ReadChar(), -1);
    EXPECT_EQ(reader.CurrChar(), char16_t(0xFFFF));
    EXPECT_EQ(reader.LastChar(), u'c');
    // Without history it stays as it was.
    reader.FDontUseHistory = true;
    // The failed read took no byte, so one step back from the end leads to c.
    reader.UnreadChars(1);
    EXPECT_EQ(reader.ReadChar(), 'c');
    EXPECT_EQ(reader.CurrChar(), char16_t(0xFFFF));
}

// Bytes taken from those at hand come out as ReadByte would give them: the
// next read continues after them, the history holds their last three, and
// push-back reaches back into them.
TEST_P(ReaderInput, BytesAtHandAreTakenAsReadByteTakesThem) {
    const QByteArray data = "abcdefghijklmnopqrstuvwxyz";
    // 100 is more than the 25 bytes behind the a: skipping takes no more than what is at hand.
    for (int skip : {0, 1, 2, 3, 5, 100}) {
        SCOPED_TRACE(skip);
        // Attached anew in each round, since the round before left the reader in the middle of the
        // text.
        Attach(data);
        ASSERT_EQ(reader.ReadChar(), 'a');
        int32_t count = -1;
        const uint8_t* p = reader.BytesAtHand(count);
        // Memory holds the whole rest, a buffer what it was filled with.
        if (GetParam() == 0)
            ASSERT_EQ(count, 25);
        else
            ASSERT_TRUE(count >= 0 && count <= 25) << count;
        // With no byte at hand the pointer must not be read, so the check depends on the count.
        if (count > 0) {
            EXPECT_EQ(p[0], 'b');
        }
        // With all 25 bytes at hand and a skip of 3, the bytes b, c and d are taken and the next
        // read gives e, which is 'b' + 3. If fewer are at hand, the expected letter moves back
        // accordingly.
        const int32_t taken = std::min(skip, count);
        reader.SkipBytesAtHand(skip);
        // The 1 is the a read before the skip; equality with the length means that nothing is left
        // to read.
        if (1 + taken < data.size()) {
            const char next = char('b' + taken);
            EXPECT_EQ(reader.ReadChar(), next);
            EXPECT_EQ(reader.CurrChar(), char16_t(next));
            EXPECT_EQ(reader.LastChar(), char16_t(next - 1));
            // With nothing skipped, b is the second character read and there is none two places
            // before it.
            if (taken >= 1) {
                EXPECT_EQ(reader.LastLastChar(), char16_t(next - 2));
            }
            // Goes back over the skipped bytes and the one read after them, so that b comes next.
            // In the other branch the last read failed and took nothing, so the skipped bytes
            // alone are put back.
            reader.UnreadChars(taken + 1);
        } else {
            // Everything taken: the input ends.
            EXPECT_EQ(reader.ReadChar(), -1);
            EXPECT_EQ(reader.LastChar(), u'z');
            EXPECT_EQ(reader.LastLastChar(), u'y');
            reader.UnreadChars(taken);
        }
        EXPECT_EQ(reader.ReadChar(), 'b');
    }
}

TEST_P(ReaderInput, LexicalOperations) {
    // One input is used up from left to right, so each check depends on where the previous
    // operation stopped. An operation that takes a byte too many or too few shows up in the reads
    // after it.
    Attach("-12-x1234567890,4g41 abc\n>rest<!-- QUJD -->X");
    // The number ends at the second minus sign, which stays in the input for the next read.
    EXPECT_EQ(reader.ReadInteger(), -12);
    EXPECT_EQ(reader.ReadChar(), '-');
    EXPECT_EQ(reader.ReadChar(), 'x');
    // Nine digits make the number. The tenth, the 0, is read but left out of the value, as the
    // comma after it shows.
    EXPECT_EQ(reader.ReadInteger(), 123456789);
    EXPECT_EQ(reader.ReadChar(), ',');
    int32_t v = -1;
    // "4g" is no hex byte, and both characters are still there afterwards.
    EXPECT_FALSE(reader.ReadHexByte(v));
    EXPECT_EQ(reader.ReadChar(), '4');
    EXPECT_EQ(reader.ReadChar(), 'g');
    EXPECT_TRUE(reader.ReadHexByte(v));
    EXPECT_EQ(v, 0x41);
    EXPECT_EQ(reader.ReadChar(), ' ');
    QString text = QStringLiteral("x");
    // A line feed comes before the '>'. The old content of the string is cleared, nothing is put
    // in, and the input still stands at the a.
    reader.ReadStringUntil('>', text);
    EXPECT_TRUE(text.isEmpty());
    // The comparison ignores case and takes nothing from the input. The second search looks at six
    // characters, a, b, c, the line feed, '>' and r, and "rest" reaches beyond them.
    EXPECT_TRUE(reader.LookAheadFor(QStringLiteral("ABC"), 3));
    EXPECT_FALSE(reader.LookAheadFor(QStringLiteral("rest"), 6));
    EXPECT_EQ(reader.ReadChar(), 'a');
    EXPECT_EQ(reader.ReadChar(), 'b');
    EXPECT_EQ(reader.ReadChar(), 'c');
    EXPECT_EQ(reader.ReadChar(), '\n');
    reader.ReadStringUntil('<', text);
    EXPECT_EQ(text, QStringLiteral(">rest"));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // "QUJD" is Base64 for "ABC". The markup around the block is passed over with it, so the X is
    // next.
    EXPECT_EQ(reader.ReadBase64Block(&sink), 3);
    EXPECT_EQ(sink.data(), QByteArray("ABC"));
    EXPECT_EQ(reader.ReadChar(), 'X');
}

TEST_P(ReaderInput, ReadIntegerEdges) {
    // Two minus signs give a positive number, while a lone one is used up and gives 0. Without
    // sign or digit nothing is taken. Digits beyond the ninth are swallowed, so eleven nines give
    // a value of nine nines and the input is at its end.
    struct {
        const char* In;
        int32_t Value;
        int32_t Next;
    } cases[] = {
        {"--5;", 5, ';'},
        {"x", 0, 'x'},
        {"-", 0, -1},
        {"007a", 7, 'a'},
        {"99999999999", 999999999, -1},
    };
    for (const auto& c : cases) {
        Attach(c.In);
        EXPECT_EQ(reader.ReadInteger(), c.Value) << c.In;
        EXPECT_EQ(reader.ReadChar(), c.Next) << c.In;
    }
}

TEST_P(ReaderInput, Base64BlocksWithAndWithoutPadding) {
    // Four characters carry three bytes, a rest of three carries two and a rest of two carries
    // one. "QUJDRA" is thus "ABC" from the first four and "D" from the last two. Blanks and line
    // feeds count for nothing, even behind the last character.
    struct {
        const char* In;
        QByteArray Out;
    } cases[] = {
        {"QQ==", "A"},   {"QQ", "A"},        {"QUI=", "AB"},        {"QUI", "AB"},
        {"QUJD", "ABC"}, {"QUJDRA", "ABCD"}, {" Q U\nJ D ", "ABC"}, {"", ""},
    };
    for (const auto& c : cases) {
        // The '#' belongs to no Base64 text and marks the place where the block has to stop.
        Attach(QByteArray(c.In) + "#");
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        EXPECT_EQ(reader.ReadBase64Block(&sink), c.Out.size()) << c.In;
        EXPECT_EQ(sink.data(), c.Out) << c.In;
        EXPECT_EQ(reader.ReadChar(), '#') << c.In; // padding never stays behind
    }
}

TEST_P(ReaderInput, UnicodeModeAndWords) {
    // The length is given because the text has a zero byte in it, at which a plain C string would
    // end. The four bytes are two UTF-16 units with the low byte first.
    Attach(QByteArray("A\0\xAC\x20", 4));
    reader.FOptUnicode = true;
    EXPECT_EQ(reader.ReadChar(), 'A');
    EXPECT_EQ(reader.ReadChar(), 0x20AC);
    // In this mode one character is two bytes, so both bytes of the euro sign go back.
    reader.UnreadChars(1);
    EXPECT_EQ(reader.ReadChar(), 0x20AC);
    EXPECT_EQ(reader.ReadChar(), -1);
    reader.FOptUnicode = false;
    Attach(QByteArray("\x12\x34\x56", 3));
    // The first two bytes form the word with the high byte in front. One byte is left after that,
    // too few for a word, and the result is -1.
    EXPECT_EQ(reader.ReadWordBE(), 0x1234);
    EXPECT_EQ(reader.ReadWordLE(), -1);
}

TEST_P(ReaderInput, Utf8BomAndBytesToStream) {
    Attach("\xEF\xBB\xBFok");
    EXPECT_TRUE(reader.SkipUTF8BOM());
    EXPECT_EQ(reader.ReadChar(), 'o');
    // The third byte does not complete the mark, so the two that matched are put back and come out
    // as ordinary characters.
    Attach("\xEF\xBBx");
    EXPECT_FALSE(reader.SkipUTF8BOM());
    EXPECT_EQ(reader.ReadChar(), 0xEF);
    Attach("0123456789");
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // This call returns false and takes no byte: the copy after it still begins with 0.
    EXPECT_FALSE(reader.ReadBytesToStream(&sink, 4, true));
    EXPECT_TRUE(reader.ReadBytesToStream(&sink, 4, false));
    EXPECT_EQ(sink.data(), QByteArray("0123"));
    // The input ends first: the bytes there were are copied, and the short
    // read is told.
    EXPECT_FALSE(reader.ReadBytesToStream(&sink, 1000, false));
    EXPECT_EQ(sink.data(), QByteArray("0123456789"));
    // Copying nothing succeeds even with the input used up.
    EXPECT_TRUE(reader.ReadBytesToStream(&sink, 0, false));
    EXPECT_EQ(reader.ReadChar(), -1);
}

// Negative: pieces of a stream that cannot seek.
INSTANTIATE_TEST_SUITE_P(Chunks, ReaderInput, ::testing::Values(0, 1, 3, 7, 8192, -1, -7, -8192));

// Pushed back further than the buffer keeps: a stream that seeks is read
// again from there; one that cannot gives back what the buffer holds, and
// nothing after it is lost.
TEST(ReaderInputBuffered, PushBackBeforeTheBuffer) {
    QByteArray data;
    for (int i = 0; i < 3000; ++i)
        data.append(char('a' + i % 26));
    for (const bool sequential : {false, true}) {
        SCOPED_TRACE(sequential);
        testing::DocumentFixture f;
        TWPCustomTextReader reader(&f.doc);
        ChunkedDevice dev(data, 4, sequential);
        reader.InitReadBuffer(&dev);
        // 2000 bytes in pieces of 4 leave the start of the data far behind, so the 1500 taken back
        // next reach beyond what has to be kept.
        for (int i = 0; i < 2000; ++i)
            reader.ReadChar();
        EXPECT_EQ(reader.GetReadPosition(), 2000);
        reader.UnreadChars(1500);
        // The position is asked for instead of assumed, because a device that cannot seek goes
        // back as far as the buffer allows. What is read afterwards must fit this very position.
        const int64_t at = reader.GetReadPosition();
        if (!sequential) {
            EXPECT_EQ(at, 500);
        } else {
            // Less than the 1500 was possible, but at least kReadBufferKeep bytes could be taken
            // back from 2000.
            EXPECT_GT(at, 500);
            EXPECT_LE(at, 2000 - TWPCustomTextReader::kReadBufferKeep);
        }
        QByteArray rest;
        for (int32_t c; (c = reader.ReadChar()) >= 0;)
            rest.append(char(c));
        EXPECT_EQ(rest, data.mid(at));
        EXPECT_EQ(reader.GetReadPosition(), 3000);
        // The device has been read ahead of the reader. RestoreStreamPosition sets it to where the
        // reader stands: 3000 less the 10 put back.
        reader.UnreadChars(10);
        reader.RestoreStreamPosition();
        if (!sequential) {
            EXPECT_EQ(dev.pos(), 2990);
        }
    }
}

TEST(ReaderInputBuffered, EmptyMemoryStreamEndsAtOnce) {
    testing::DocumentFixture f;
    TWPCustomTextReader reader(&f.doc);
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    reader.InitReadBuffer(&empty);
    EXPECT_EQ(reader.ReadChar(), -1);
    // The failed read does not count as a step.
    EXPECT_EQ(reader.GetReadPosition(), 0);
}

// ---------------------------------------------------------------------------
// Building paragraphs

class ReaderDocument : public ::testing::Test {
protected:
    // The order matters: Parse begins the load, here without any input, SelectTextBlock gives the
    // block to fill, and NewParagraph needs that block. The tests then append to the current
    // paragraph directly.
    ReaderDocument() {
        reader.Parse(nullptr);
        reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        reader.NewParagraph(10);
    }
    TParagraph* par() { return reader.CurrentParagraphOrNone(); }
    testing::UnitScope unit;
    testing::DocumentFixture f;
    TWPCustomTextReader reader{&f.doc};
};

TEST_F(ReaderDocument, Cp1252DecodesToRealCharacters) {
    // The bytes 0x84, 0x93, 0x96, 0x85 and 0x80 are quotes, dash, ellipsis and euro sign in
    // cp1252. Taken over as code points they would be control characters.
    reader.AppendAnsiString(QByteArray("\x84"
                                       "Hallo\x93 \x96 \x85 \x80 \xE4"));
    EXPECT_EQ(par()->Text(), QStringLiteral(u"\u201EHallo\u201C \u2013 \u2026 \u20AC \u00E4"));
    // A stored document that carries C1 controls reads them as cp1252.
    reader.AppendChar(0x80);
    reader.AppendChar(0x81); // undefined in cp1252: stays
    EXPECT_TRUE(par()->Text().endsWith(QStringLiteral(u"\u20AC\u0081")));
}

TEST_F(ReaderDocument, DoubleByteCodePages) {
    // 0x82 opens a pair and adds no character yet; with 0xA0 it becomes U+3042. The a that follows
    // is a character by itself, so the lead byte has been used up.
    reader.AppendCodePageChar(0x82, 932);
    reader.AppendCodePageChar(0xA0, 932);
    reader.AppendCodePageChar('a', 932);
    EXPECT_EQ(par()->Text(), QStringLiteral(u"\u3042a"));
    reader.NewParagraph(10);
    reader.FAlwaysDBCS = true;
    // The blank between the two pairs must come through as a single byte and must not swallow the
    // lead byte after it.
    for (uint8_t b : {0x82, 0xA0, 0x20, 0x82, 0xA2})
        reader.AppendCodePageCharEx(b, 932);
    EXPECT_EQ(par()->Text(), QStringLiteral(u"\u3042 \u3044"));
    reader.FAlwaysDBCS = false;
    reader.NewParagraph(10);
    // The bytes form two pairs in code page 936: C4 E3 is U+4F60 and BA C3 is U+597D.
    for (uint8_t b : {0xC4, 0xE3, 0xBA, 0xC3})
        reader.AppendCodePageCharEx(b, 936);
    EXPECT_EQ(par()->Text(), QStringLiteral(u"\u4F60\u597D"));
    reader.NewParagraph(10);
    // 1251 has one byte per character, so 0xC0 gives its letter at once.
    reader.AppendCodePageChar(0xC0, 1251);
    EXPECT_EQ(par()->Text(), QStringLiteral(u"\u0410"));
}

TEST_F(ReaderDocument, WhiteSpaceCollapseHyphenAndDeletedMarks) {
    reader.FSkipWhiteSpace = true;
    // The loop runs over the whole array, so the closing zero of the literal is handed over too
    // and leaves no character. Blanks, carriage return and line feed together shrink to one blank.
    for (char16_t c : u"a  \r\n b")
        reader.AppendChar(c);
    EXPECT_EQ(par()->Text(), QStringLiteral("a b"));
    reader.FSkipWhiteSpace = false;
    reader.SetCurrentCharAttr(5);
    reader.FLastWasHyphen = true;
    reader.FLoadAsDeletedText = true;
    reader.AppendChar('x');
    reader.AppendChar('y');
    // The hyphen mark goes to the next character alone, the x at index 3, and is used up by it.
    // The deleted mark stays on until its flag is cleared, so the y and the objects after it have
    // it too.
    EXPECT_EQ(par()->CharAttr[3], 5u | WPCharAttrHyphenMark | WPCharAttrDeletedMark);
    EXPECT_EQ(par()->CharAttr[4], 5u | WPCharAttrDeletedMark);
    TWPTextObj* open =
        reader.AppendTextObject(wpobjHyperlink, QStringLiteral("l"), false, true, QString());
    ASSERT_NE(open, nullptr);
    // An object stands in the text as one character whose code tells its role: 2 opens a pair, 3
    // closes it and 1 is a single object.
    EXPECT_EQ(par()->CharItem[5], 2);
    EXPECT_TRUE(par()->CharAttr[5] & WPCharAttrDeletedMark);
    EXPECT_EQ(par()->GetObjectRef(5), open);
    EXPECT_TRUE(open->IsOpening());
    TWPTextObj* close =
        reader.AppendTextObject(wpobjHyperlink, QStringLiteral("l"), true, true, QString());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(par()->CharItem[6], 3);
    EXPECT_TRUE(close->IsClosing());
    TWPTextObj* field = reader.AppendTextObject(wpobjMergeField, QStringLiteral("\"Name\""), false,
                                                false, QString());
    ASSERT_NE(field, nullptr);
    // The quotes around the given name are not part of the field's name.
    EXPECT_EQ(field->Name(), QStringLiteral("Name"));
    EXPECT_EQ(par()->CharItem[7], 1);
}

// Characters appended one by one leave the paragraph exactly as inserting
// each at the end of the text does, whatever state the paragraph is in.
TEST_F(ReaderDocument, AppendedCharactersKeepTheArraysAsInsertingDoes) {
    // The preparation is applied to the reader's paragraph and to its twin alike. Capacity 0
    // leaves it to the appending to make room.
    struct Case {
        const char* what;
        int32_t capacity;
        std::function<void(TParagraph&)> prepare;
        bool varyAttr;
    };
    const Case cases[] = {
        {"fresh", 10, [](TParagraph&) {}, false},
        {"without room", 0, [](TParagraph&) {}, false},
        {"attributes change", 10, [](TParagraph&) {}, true},
        {"positions measured", 10,
         [](TParagraph& p) {
             p.InsertQuickly(0, QStringLiteral("xy"), 4);
             p.NeedCharPos();
         },
         false},
        {"object slot before", 10,
         [](TParagraph& p) {
             p.InsertQuickly(0, QString(QChar(1)), 0);
             p.SetObjectIndex(0, 7);
         },
         true},
        {"text with another attribute", 3,
         [](TParagraph& p) { p.InsertQuickly(0, QStringLiteral("abc"), 9); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TParagraph* p = reader.NewParagraph(c.capacity);
        ASSERT_NE(p, nullptr);
        // The twin is never handed to the reader. It has the same properties and block, so a
        // difference at the end can only come from the way the characters went in.
        TParagraph twin(p->RTFProps(), reader.WorkBlock());
        if (c.capacity > 0) twin.SetCapacity(c.capacity);
        c.prepare(*p);
        c.prepare(twin);
        for (int i = 0; i < 70; ++i) {
            // Each third character is the euro sign, which does not fit into eight bits; the
            // others are small letters.
            const char16_t ch = char16_t(i % 3 == 0 ? 0x20AC : 'a' + i % 26);
            // When varied, the attribute changes after eight characters and goes round: 0 to 7
            // have 0, 8 to 15 have 1, 16 to 23 have 2, then 0 again.
            const uint32_t attr = c.varyAttr ? uint32_t(i / 8 % 3) : 2u;
            reader.SetCurrentCharAttr(attr);
            reader.AppendChar(ch);
            // Room is made as the reader is expected to make it: doubled once one more character
            // would reach the limit, but to at least 15. An empty paragraph gets 15, one with 20
            // characters 40. CharMax is compared below, so this rule must match the reader's.
            if (twin.CharCount + 1 >= twin.CharMax())
                twin.SetCapacity(std::max(15, twin.CharCount * 2));
            twin.InsertQuickly(twin.CharCount, QString(QChar(ch)), attr);
        }
        EXPECT_EQ(p->Text(), twin.Text());
        EXPECT_EQ(p->CharCount, twin.CharCount);
        EXPECT_EQ(p->CharMax(), twin.CharMax());
        EXPECT_EQ(std::as_const(p->CharAttr), std::as_const(twin.CharAttr));
        EXPECT_EQ(p->CharPos.size(), twin.CharPos.size());
        // The index ranges are copied into vectors to be compared by content.
        EXPECT_EQ(
            std::vector<uint16_t>(p->CharObjectIndex().begin(), p->CharObjectIndex().end()),
            std::vector<uint16_t>(twin.CharObjectIndex().begin(), twin.CharObjectIndex().end()));
        EXPECT_EQ(p->prop, twin.prop);
    }
}

// Whatever is pending stops a character on its way to the paragraph, one
// state at a time, whether it comes as a character or as a cp1252 byte; with
// nothing pending, every byte but 0 is stored as its character.
TEST_F(ReaderDocument, EachPendingStateStopsTheQuickStore) {
    // What is pending has to come out before the x, so a queued q gives "qx". The deleted and
    // hyphen states add no text but mark the attribute word of the x.
    struct Case {
        const char* what;
        std::function<void(TWPCustomTextReader&)> set;
        const char16_t* text; // after "x" arrives
        uint32_t attr;        // of the "x"
    } cases[] = {
        {"nothing", [](TWPCustomTextReader&) {}, u"x", 3},
        {"queued character", [](TWPCustomTextReader& r) { r.BufferChar('q'); }, u"qx", 3},
        {"pending code point", [](TWPCustomTextReader& r) { r.cLastReadUnicode = 0x263A; },
         u"\u263Ax", 3},
        {"skipped blank", [](TWPCustomTextReader& r) { r.FScippedChar = 32; }, u" x", 3},
        {"blanks skipped", [](TWPCustomTextReader& r) { r.FSkipWhiteSpace = true; }, u"x", 3},
        {"deleted text", [](TWPCustomTextReader& r) { r.FLoadAsDeletedText = true; }, u"x",
         3 | WPCharAttrDeletedMark},
        {"hyphen", [](TWPCustomTextReader& r) { r.FLastWasHyphen = true; }, u"x",
         3 | WPCharAttrHyphenMark},
    };
    // Code page 0 is tried beside 1252 because both store a plain byte directly, and both must
    // give way to pending work.
    enum class Way { Char, Cp1252, Cp0 };
    for (const Case& cs : cases)
        for (Way way : {Way::Char, Way::Cp1252, Way::Cp0}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(cs.what).arg(int(way)).toStdString());
            reader.NewParagraph(10);
            reader.SetCurrentCharAttr(3);
            // Set after the paragraph and the attribute, so that the x is the first thing to meet
            // the state.
            cs.set(reader);
            if (way == Way::Char)
                reader.AppendChar('x');
            else
                reader.AppendCodePageChar('x', way == Way::Cp1252 ? 1252 : 0);
            EXPECT_EQ(par()->Text(), QString::fromUtf16(cs.text));
            ASSERT_GT(par()->CharCount, 0);
            // The x is the last character whatever came out before it, so its attribute word is
            // the last one.
            EXPECT_EQ(std::as_const(*par()).CharAttr[size_t(par()->CharCount - 1)], cs.attr);
            // These two stay on until they are switched off and would spoil the next round. The
            // queue, the code point, the blank and the hyphen are used up by the x.
            reader.FSkipWhiteSpace = false;
            reader.FLoadAsDeletedText = false;
        }
    // Nothing pending: each byte is its cp1252 character, 0 is dropped.
    reader.NewParagraph(300);
    QString expected;
    for (int b = 0; b < 256; ++b) {
        reader.AppendCodePageChar(uint8_t(b), 1252);
        if (b != 0) expected += QChar(kesto::platform::Cp1252ToUnicode(uint8_t(b)));
    }
    // The raw characters are compared, since the bytes 1 to 3 have the codes of object characters.
    EXPECT_EQ(par()->CharItem.Mid(0, size_t(par()->CharCount)), expected);
}

// ---------------------------------------------------------------------------
// Runs of plain text

// What a reader of lines builds from `data` (read in pieces of `chunk`
// bytes, or from memory for 0): each "x" starts a new attribute index and
// each line feed a paragraph, everything else is appended through the code
// page, in runs or byte by byte. The trace holds the read position and the
// history at every stop byte and at the end.
struct LinesRead {
    QStringList texts;
    std::vector<std::vector<uint32_t>> attrs;
    QStringList trace;
    QStringList checks; // of the paragraphs' arrays
};

LinesRead ReadLines(const QByteArray& data, int chunk, bool runs, int32_t codePage,
                    const std::function<void(TParagraph&)>& prepare = {}) {
    // The bytes at which a run has to stop: the line feed and the x that changes the attribute.
    static constexpr TWPByteSet kStops{10, 'x'};
    testing::DocumentFixture f;
    TWPCustomTextReader reader(&f.doc);
    QByteArray bytes;
    const std::unique_ptr<QIODevice> dev = testing::InputDevice(data, chunk, bytes);
    TWPRTFDataBlock* block = reader.Parse(dev.get());
    reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
    // Room for four characters, so that nearly all of the inputs make the paragraph grow while it
    // is filled.
    TParagraph* first = reader.NewParagraph(4);
    // The preparation comes before the first byte and touches the first paragraph alone; an empty
    // function is skipped.
    if (prepare) prepare(*first);
    uint32_t attr = 1;
    reader.SetCurrentCharAttr(attr);
    LinesRead out;
    // Taken right after a read, so CurrChar is the stop byte itself and the two others are what
    // came before it, even if a run took those.
    auto note = [&] {
        out.trace << QStringLiteral("%1:%2,%3,%4")
                         .arg(reader.GetReadPosition())
                         .arg(int(reader.CurrChar()))
                         .arg(int(reader.LastChar()))
                         .arg(int(reader.LastLastChar()));
    };
    for (;;) {
        // A run leaves the stop byte unread. The ReadChar after it therefore gives the stop byte,
        // the end of input or, with a device, a byte at which the bytes at hand ran out.
        if (runs) reader.AppendCodePageRun(kStops, codePage);
        const int32_t c = reader.ReadChar();
        if (c < 0) {
            note();
            break;
        }
        if (!kStops.Has(uint8_t(c))) {
            // From memory the whole input is at hand, so a run has no reason to end before a stop
            // byte. In pieces it may, and the byte then goes the single way without being noted.
            EXPECT_FALSE(runs && chunk == 0) << "a run stopped before byte " << c;
            reader.AppendCodePageChar(uint8_t(c), codePage);
            continue;
        }
        note();
        if (c == 10) {
            reader.NewParagraph(4);
        } else {
            // The new attribute is set before the x is appended, so the x is the first character
            // to have it. In "drei x" the x has the next number and the five characters before it
            // keep the old one.
            reader.SetCurrentCharAttr(++attr);
            reader.AppendCodePageChar(uint8_t(c), codePage);
        }
    }
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar()) {
        out.texts << p->Text();
        std::vector<uint32_t> words;
        for (int32_t i = 0; i < p->CharCount; ++i)
            words.push_back(std::as_const(*p).CharAttr[size_t(i)]);
        out.attrs.push_back(words);
        out.checks << p->CheckCharArrays();
    }
    return out;
}

class CharacterRuns : public ::testing::TestWithParam<int> {
protected:
    testing::UnitScope unit;
};

// Text taken in runs comes out exactly as byte by byte: the same paragraphs
// with the same attribute words, the same read position and history at
// every stop byte, wherever the input's pieces end.
TEST_P(CharacterRuns, ReadAsByteByByte) {
    // Zero is left out here and has a case of its own, since it is dropped and not stored.
    QByteArray allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes.append(char(b));
    QByteArray shortRuns;
    // Each fourth byte is an x: three letters, then a new attribute, 750 times in one paragraph.
    for (int i = 0; i < 3000; ++i)
        shortRuns.append(i % 4 == 3 ? 'x' : char('a' + i % 26));
    // The line has 8002 bytes, two of them beyond ASCII. Two such lines with a line feed between
    // them are 16,005 bytes, so runs are cut by the end of the buffer as well as by the line feed.
    const QByteArray longLine = QByteArray(5000, 'k') + "\xE4\x80" + QByteArray(3000, 'l');
    struct Case {
        const char* what;
        QByteArray data;
        std::function<void(TParagraph&)> prepare;
    } cases[] = {
        {"empty", QByteArray(), {}},
        {"one line", "Die Sch\xFCler der 5a", {}},
        {"lines", "eins\nzwei\n\n\nxdrei x\n", {}},
        {"every byte", allBytes, {}},
        {"zero bytes", QByteArray("a\0b\0\0c", 6), {}},
        {"short runs into one paragraph", shortRuns, {}},
        {"lines longer than a buffer", longLine + "\n" + longLine, {}},
        {"positions measured", "abcdefghijklmnopqrstuvwxyz",
         [](TParagraph& p) {
             p.InsertQuickly(0, QStringLiteral("xy"), 4);
             p.NeedCharPos();
         }},
        {"object slot before", "abcdefghijklmnopqrstuvwxyz",
         [](TParagraph& p) {
             p.InsertQuickly(0, QString(QChar(1)), 0);
             p.SetObjectIndex(0, 7);
         }},
        {"text with another attribute", "abcdefghijklmnopqrstuvwxyz",
         [](TParagraph& p) { p.InsertQuickly(0, QStringLiteral("abc"), 9); }},
    };
    for (const Case& c : cases)
        for (int32_t cp : {1252, 0}) {
            SCOPED_TRACE(QStringLiteral("%1, code page %2").arg(c.what).arg(cp).toStdString());
            // Reading byte by byte is the reference. Both readings use the same pieces and the
            // same preparation, so the runs are the one difference.
            const LinesRead byByte = ReadLines(c.data, GetParam(), false, cp, c.prepare);
            const LinesRead inRuns = ReadLines(c.data, GetParam(), true, cp, c.prepare);
            EXPECT_EQ(inRuns.texts, byByte.texts);
            EXPECT_EQ(inRuns.attrs, byByte.attrs);
            EXPECT_EQ(inRuns.trace, byByte.trace);
            EXPECT_EQ(inRuns.checks, byByte.checks);
            // (The object slot without object is the only fault there is.)
            if (!c.prepare) {
                EXPECT_EQ(inRuns.checks.join(QString()), QString());
            }
            // Two empty results would be equal as well. Even the empty input has the paragraph
            // made before reading.
            EXPECT_FALSE(byByte.texts.isEmpty());
        }
}

INSTANTIATE_TEST_SUITE_P(Chunks, CharacterRuns, ::testing::Values(0, 1, 3, 7, 8192, -3, -8192));

// A reader over "abc|def" in the body, with an empty paragraph or none.
struct RunInput {
    // The members are complete before this body runs, so the buffer already points to its bytes.
    // Without the paragraph the reader has a block but nothing to append to.
    explicit RunInput(bool paragraph) {
        buf.open(QIODevice::ReadOnly);
        reader.Parse(&buf);
        reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        if (paragraph) reader.NewParagraph(10);
    }
    testing::DocumentFixture f;
    TWPCustomTextReader reader{&f.doc};
    // Comes before the buffer, which holds a pointer to it.
    QByteArray bytes{"abc|def"};
    QBuffer buf{&bytes};
};

// A run takes nothing where the bytes cannot go as plain characters: the
// byte path handles what is pending, UTF-16 input, other code pages and a
// reader without paragraph; and the stop byte itself stays unread.
TEST(CharacterRunsRefused, LeaveTheBytesToTheBytePath) {
    testing::UnitScope unit;
    static constexpr TWPByteSet kStops{'|'};
    // The table has the state to set, the code page of the run and whether there is a paragraph.
    // One of the three stands in the way in each case.
    struct Case {
        const char* what;
        std::function<void(TWPCustomTextReader&)> set;
        int32_t codePage;
        bool paragraph;
    } cases[] = {
        {"queued character", [](TWPCustomTextReader& r) { r.BufferChar('q'); }, 1252, true},
        {"pending code point", [](TWPCustomTextReader& r) { r.cLastReadUnicode = 0x263A; }, 1252,
         true},
        {"skipped blank", [](TWPCustomTextReader& r) { r.FScippedChar = 32; }, 1252, true},
        {"blanks skipped", [](TWPCustomTextReader& r) { r.FSkipWhiteSpace = true; }, 1252, true},
        {"deleted text", [](TWPCustomTextReader& r) { r.FLoadAsDeletedText = true; }, 1252, true},
        {"hyphen", [](TWPCustomTextReader& r) { r.FLastWasHyphen = true; }, 1252, true},
        {"UTF-16 input", [](TWPCustomTextReader& r) { r.FOptUnicode = true; }, 1252, true},
        {"another code page", [](TWPCustomTextReader&) {}, 1251, true},
        {"double-byte code page", [](TWPCustomTextReader&) {}, 932, true},
        {"no paragraph", [](TWPCustomTextReader&) {}, 1252, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunInput in(c.paragraph);
        TWPCustomTextReader& reader = in.reader;
        c.set(reader);
        // The result is the number of bytes taken. A 0 must also mean that the position has not
        // moved, or the byte path would lose text.
        EXPECT_EQ(reader.AppendCodePageRun(kStops, c.codePage), 0);
        EXPECT_EQ(reader.GetReadPosition(), 0);
        if (c.paragraph) {
            EXPECT_EQ(reader.CurrentParagraphOrNone()->CharCount, 0);
        }
    }
    // Taken: up to the stop byte, which the next read gives.
    RunInput in(true);
    TWPCustomTextReader& reader = in.reader;
    // The first run takes "abc" and stands before the '|', so a second one takes nothing. Once the
    // stop byte is read, the next run takes "def" and ends with the input.
    EXPECT_EQ(reader.AppendCodePageRun(kStops, 1252), 3);
    EXPECT_EQ(reader.AppendCodePageRun(kStops, 1252), 0);
    EXPECT_EQ(reader.ReadChar(), '|');
    EXPECT_EQ(reader.AppendCodePageRun(kStops, 1252), 3);
    EXPECT_EQ(reader.CurrentParagraphOrNone()->Text(), QStringLiteral("abcdef"));
    EXPECT_EQ(reader.ReadChar(), -1);
}

// The text generation moves with characters appended by a reader, so that a
// position cached before the load does not survive it.
TEST_F(ReaderDocument, AppendingMovesTheTextGeneration) {
    // The value belongs to the class and not to one paragraph, so it is compared with itself from
    // before and no fixed number is expected.
    const uint64_t before = TParagraph::TextGeneration();
    reader.AppendChar('a');
    EXPECT_NE(TParagraph::TextGeneration(), before);
}

TEST_F(ReaderDocument, CharacterQueueKeepsEachCharactersAttributes) {
    reader.SetCurrentCharAttr(1);
    // The queue notes the attribute that is current at this moment. The later change to 2 must not
    // reach the a.
    reader.BufferChar('a');
    reader.SetCurrentCharAttr(2);
    reader.BufferChar('b');
    for (int i = 0; i < 250; ++i)
        reader.BufferChar('c'); // grows past its steps
    // A third value is set before the flush, which has to go through the noted attributes.
    // Afterwards the 9 must be current again, and no queued character may have received it.
    reader.SetCurrentCharAttr(9);
    reader.FlushCharBuffer();
    ASSERT_EQ(par()->CharCount, 252);
    EXPECT_EQ(par()->CharAttr[0], 1u);
    EXPECT_EQ(par()->CharAttr[1], 2u);
    EXPECT_EQ(reader.CurrentCharAttr(), 9u);
    reader.AppendChar('z'); // nothing left queued
    EXPECT_EQ(par()->CharCount, 253);
}

TEST_F(ReaderDocument, CodePointsBeyondThePlaneBecomeSymbolObjects) {
    // A code point that fits into 16 bits is stored as a plain character and takes index 0.
    reader.AppendCodePoint('A');
    TWPTextObj* face = reader.AppendCodePoint(0x1F44D); // thumbs up
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Name(), QStringLiteral("SYMBOL"));
    // The source holds the code point as a decimal number: 0x1F44D is 128077.
    EXPECT_EQ(face->Source(), QStringLiteral("128077"));
    // A skin tone belongs to the symbol before it: no new object, just a number from the row that
    // starts at 127995, so 127997 is the third.
    EXPECT_EQ(reader.AppendCodePoint(127997), face); // skin tone 3
    EXPECT_EQ(face->CParam() & 0xFF, 3);
    EXPECT_EQ(reader.AppendCodePoint(65039), face); // sequence ends
    TWPTextObj* next = reader.AppendCodePoint(0x1F600);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, face);
    // A joiner sequence: gender sign and extra code points join the object.
    EXPECT_EQ(reader.AppendCodePoint(8205), next);
    EXPECT_EQ(reader.AppendCodePoint(9792), next);
    EXPECT_EQ(next->CParam(), 0x100);
    EXPECT_EQ(reader.AppendCodePoint(8205), next);
    // The gender sign became a bit in CParam; this code point has no such place and is kept as
    // text in Extra, again in decimal.
    EXPECT_EQ(reader.AppendCodePoint(0x1F466), next);
    ASSERT_NE(next->Extra(), nullptr);
    ASSERT_EQ(next->Extra()->Count(), 1);
    EXPECT_EQ(next->Extra()->Strings(0), QStringLiteral("128102"));
    // The letter and the two objects: tones, joiners and joined signs took no place in the
    // paragraph.
    EXPECT_EQ(par()->CharCount, 3);
    EXPECT_EQ(par()->CharItem[0], 'A');
}

TEST_F(ReaderDocument, EmojiFontMakesSymbolObjectsOfEveryCodePoint) {
    TWPCharAttr attr;
    attr.SetCode(WPAT_CharFont, f.doc.RTFProps()->AddFontName(WPEmojiFontInUse()));
    // The font must be part of the current attribute before the code point arrives, because the
    // choice between character and object depends on it. 0x263A fits into 16 bits and would
    // otherwise be a plain character.
    reader.SetCurrentCharAttr(uint32_t(f.doc.RTFProps()->Attributes()->GetIndex(attr)));
    TWPTextObj* obj = reader.AppendCodePoint(0x263A);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->Source(), QStringLiteral("\\f \"Segoe UI Emoji\" 9786"));
}

TEST_F(ReaderDocument, ParagraphLevelsAndTemplates) {
    TParagraph* top = par();
    // The request for a page break waits for the next paragraph made, whatever its level; here
    // that is the child.
    reader.FNextParNeedsPageBreak = true;
    TParagraph* child = reader.NewChildParagraph(5);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->ParentPar(), top);
    EXPECT_EQ(reader.FParLevel, 1);
    EXPECT_TRUE(child->prop.contains(paprNewPage));
    // A new paragraph stays on the level reached: it follows the child and has the same parent.
    TParagraph* sibling = reader.NewParagraph(5);
    EXPECT_EQ(sibling->ParentPar(), top);
    EXPECT_EQ(child->NextPar(), sibling);
    // Leaving the level makes the parent current again. On the top level there is nothing to
    // leave, and the second call says so by returning false.
    EXPECT_TRUE(reader.EndChildLevel());
    EXPECT_EQ(reader.CurrentParagraphOrNone(), top);
    EXPECT_EQ(reader.FParLevel, 0);
    EXPECT_FALSE(reader.EndChildLevel());
    // A template hangs on the current paragraph by a link of its own and has it as parent. The
    // first paragraph of the block stays the same.
    TParagraph* t1 = reader.NewTemplateParagraph();
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(top->TemplatePar(), t1);
    EXPECT_EQ(t1->ParentPar(), top);
    EXPECT_EQ(reader.FirstLoadedFirstPar(), top);
    EXPECT_EQ(reader.LoadedBlock()->FirstPar(), top);
}

TEST_F(ReaderDocument, LoadOptionsAreMarkedAsGiven) {
    EXPECT_FALSE(reader.LoadOptionsGiven());
    reader.SetLoadOptions(0x5);
    // Zero is a value like any other here. Whether options were given is noted apart from their
    // value, so it counts as given.
    reader.SetLoadHTMLOptions(0);
    EXPECT_TRUE(reader.LoadOptionsGiven());
    EXPECT_TRUE(reader.LoadHTMLOptionsGiven());
    EXPECT_EQ(reader.LoadOptions(), 0x5u);
}

TEST_F(ReaderDocument, HeaderBlocksAreFetchedAndCleared) {
    ASSERT_TRUE(reader.SelectTextBlock(wpIsHeader, wpraOnFirstPage, QString()));
    TWPRTFDataBlock* header = reader.WorkBlock();
    EXPECT_EQ(header->Kind(), wpIsHeader);
    reader.NewParagraph(4);
    reader.AppendWideString(QStringLiteral("Kopf"));
    // Choosing the same kind and range again gives the same block, emptied of "Kopf" and without a
    // current paragraph, so a header loaded twice does not hold both texts.
    ASSERT_TRUE(reader.SelectTextBlock(wpIsHeader, wpraOnFirstPage, QString()));
    EXPECT_EQ(reader.WorkBlock(), header);
    EXPECT_EQ(reader.CurrentParagraphOrNone(), nullptr);
    EXPECT_TRUE(header->FirstPar() == nullptr || header->FirstPar()->Text().isEmpty());
    // Going back to the body gives the block of the load itself.
    ASSERT_TRUE(reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString()));
    EXPECT_EQ(reader.WorkBlock(), reader.LoadedBlock());
}

TEST_F(ReaderDocument, TextWithoutBlockIsDropped) {
    reader.FLoadBodyOnly = true;
    // The refusal also takes away the body chosen before. From here on there is no block, so
    // paragraphs and objects come back as null and the character goes nowhere.
    EXPECT_FALSE(reader.SelectTextBlock(wpIsHeader, wpraOnAllPages, QString()));
    EXPECT_EQ(reader.NewParagraph(10), nullptr);
    reader.AppendChar('x');
    EXPECT_EQ(
        reader.AppendTextObject(wpobjMergeField, QStringLiteral("f"), false, false, QString()),
        nullptr);
    EXPECT_EQ(reader.NewTemplateParagraph(), nullptr);
}

TEST_F(ReaderDocument, BlockFromTagRange) {
    // The texts begin behind the '<', where the tag is read from. Range names ignore case and a
    // tag without a range means all pages. With an unknown range the result is false, yet a block
    // with the range wpraIgnored is selected.
    struct {
        const char* Tag;
        TWPPagePropertyRange Range;
        bool Ok;
    } cases[] = {
        {"header range=onallpages>", wpraOnAllPages, true},
        {"header range=OnFirstPage>", wpraOnFirstPage, true},
        {"header>", wpraOnAllPages, true},
        {"header range=bogus>", wpraIgnored, false},
    };
    for (const auto& c : cases) {
        QByteArray data(c.Tag);
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        // This exchanges just the input. Document and blocks stay, so the cases run one after
        // another in the same document.
        reader.InitReadBuffer(&buf);
        TWPCustomHTMLTag tag;
        tag.ReadCreate(&reader);
        EXPECT_EQ(reader.SelectTextBlockFromTag(&tag, wpIsHeader, QString(), true), c.Ok) << c.Tag;
        ASSERT_NE(reader.WorkBlock(), nullptr);
        EXPECT_EQ(reader.WorkBlock()->Range(), c.Range) << c.Tag;
    }
}

TEST(MergeCommandGroups, NestBetweenStartAndEnd) {
    // A letter is a paragraph of text, '[' the start marker of a group and ']' its end marker. In
    // the tree '|' separates the paragraphs and a blank stands for one level. End markers vanish:
    // "[B[C]D]F" becomes a group with B, an inner group with C, then D, and F outside. Without its
    // end a group reaches to the end of the text, and an end without a start just goes.
    struct {
        const char* Script;
        const char* Tree;
    } cases[] = {
        {"A[BC]D", "A|group:| B| C|D"},
        {"[B[C]D]F", "group:| B| group:|  C| D|F"},
        {"[BC", "group:| B| C"},
        {"A]B", "A|B"},
        {"[]", "group:"},
        {"[A[B]C[D]]E", "group:| A| group:|  B| C| group:|  D|E"},
        {"[[[A", "group:| group:|  group:|   A"},
        {"A][B]]C", "A|group:| B|C"},
        {"[A]]B[", "group:| A|B|group:"},
    };
    for (const auto& c : cases) {
        testing::DocumentFixture f;
        TWPCustomTextReader reader(&f.doc);
        reader.Parse(nullptr);
        reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        for (const char* s = c.Script; *s; ++s) {
            // All paragraphs are made on one level first. The nesting is done afterwards in one
            // pass over the finished row.
            TParagraph* p = reader.NewParagraph(4);
            if (*s == '[' || *s == ']') {
                p->SetParagraphType(wpIsReportGroup);
                p->prop.insert(*s == '[' ? paprIsMergeCommandStart : paprIsMergeCommandEnd);
                p->ASet(WPAT_ParProtected, 1);
            } else {
                reader.AppendChar(char16_t(*s));
            }
        }
        reader.NestMergeCommandGroups();
        EXPECT_EQ(testing::DumpTree(reader.LoadedBlock()->FirstPar()), QString::fromLatin1(c.Tree))
            << c.Script;
    }
}

// Each paragraph moves once, straight into its group: the link changes
// (the tree generation) grow with the paragraphs, not with paragraphs
// times the groups around them. Before, 2,000 nested groups (164 KB of
// RTF) took 43 s, every group moving all that followed it and every end
// marker all that followed it again, and 100,000 bands in one group 73 s.
// Groups nested beyond kMaxGroupDepth keep their paragraphs in the deepest
// group below the bound.
TEST(MergeCommandGroups, NestingMovesEachParagraphOnce) {
    const int depth = int(kMaxGroupDepth);
    struct Case {
        const char* name;
        QString script;
        QString tree;
    };
    // Builds the expected start of deep trees: one group per level, each a blank further in. Two
    // levels give "group:| group:|" followed by the innermost text.
    const auto nestedTree = [](int levels, const QString& innermost) {
        QString t;
        for (int i = 0; i < levels; ++i)
            t += QString(i, u' ') + QStringLiteral("group:|");
        return t + innermost;
    };
    // In the third case D, x and y are separated by the ends of the two surplus groups. Those ends
    // must be matched with their own starts: if the first one closed the deepest permitted group,
    // x and y would come out a level too high.
    const Case cases[] = {
        {"nested groups", QString(depth, u'[') + u'D' + QString(depth, u']') + u'E',
         nestedTree(depth, QString(depth, u' ') + QStringLiteral("D|E"))},
        {"bands in one group", u'[' + QString(20000, u'B') + QStringLiteral("]E"),
         QStringLiteral("group:|") + QStringLiteral(" B|").repeated(20000) + u'E'},
        {"nested beyond the bound",
         QString(depth + 2, u'[') + QStringLiteral("D]x]y]") + QString(depth - 1, u']') + u'E',
         // The two groups beyond the bound stay in the deepest one, empty,
         // and so do their paragraphs.
         nestedTree(depth, QString(depth, u' ') + QStringLiteral("group:|") + QString(depth, u' ') +
                               QStringLiteral("group:|") + QString(depth, u' ') +
                               QStringLiteral("D|") + QString(depth, u' ') + QStringLiteral("x|") +
                               QString(depth, u' ') + QStringLiteral("y|E"))},
    };
    for (const Case& c : cases) {
        testing::DocumentFixture f;
        TWPCustomTextReader reader(&f.doc);
        reader.Parse(nullptr);
        reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        int ends = 0;
        for (QChar ch : c.script) {
            TParagraph* p = reader.NewParagraph(4);
            if (ch == u'[' || ch == u']') {
                // Counted because end markers are gone after the nesting, which the number of
                // paragraphs walked has to reflect.
                ends += ch == u']';
                p->SetParagraphType(wpIsReportGroup);
                p->prop.insert(ch == u'[' ? paprIsMergeCommandStart : paprIsMergeCommandEnd);
            } else {
                reader.AppendChar(ch.unicode());
            }
        }
        // Taken after the paragraphs were made, so the links set while building do not count.
        const uint64_t before = TParagraph::TreeGeneration();
        reader.NestMergeCommandGroups();
        // Three changes per paragraph are allowed. The 20,000 bands with their markers and the E
        // are 20,003 paragraphs, which makes 60,009 at most, while moving the rest of the row for
        // each marker or band would go far beyond.
        EXPECT_LE(TParagraph::TreeGeneration() - before, uint64_t(3 * c.script.size())) << c.name;
        EXPECT_EQ(testing::DumpTree(reader.LoadedBlock()->FirstPar()), c.tree) << c.name;
        // The walk in document order climbs by the parent links.
        int walked = 0;
        for (TParagraph* p = reader.LoadedBlock()->FirstPar(); p; p = p->Next())
            ++walked;
        EXPECT_EQ(walked, int(c.script.size()) - ends) << c.name;
    }
}

TEST(MergeCommandGroups, StartGroupWithChildrenIsRefused) {
    testing::DocumentFixture f;
    TWPCustomTextReader reader(&f.doc);
    reader.Parse(nullptr);
    reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
    TParagraph* g = reader.NewParagraph(4);
    g->SetParagraphType(wpIsReportGroup);
    g->prop.insert(paprIsMergeCommandStart);
    // Gives the start marker a child before any nesting, the state that must be refused.
    reader.NewChildParagraph(4);
    try {
        reader.NestMergeCommandGroups();
        // Reached just when nothing was thrown. The message is compared as well, so another
        // exception of the same type does not pass.
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Group contains sub paragraph"));
    }
}

TEST(ReaderInherit, NewParagraphsTakeTheCursorParagraphsAttributesWhenAsked) {
    for (bool inherit : {false, true}) {
        testing::DocumentFixture f;
        TParagraph* cursorPar = f.doc.Body() ? f.doc.Body()->FirstPar() : nullptr;
        // A document without a first paragraph in its body gets one, since the cursor needs a
        // paragraph to take the attributes from.
        if (!cursorPar) cursorPar = f.doc.Get(wpIsBody, wpraOnAllPages, QString())->AppendPar();
        ASSERT_NE(f.doc.Cursor(), nullptr);
        cursorPar->ASet(WPAT_IndentLeft, 720);
        f.doc.Cursor()->active_paragraph = cursorPar;
        TWPCustomTextReader reader(&f.doc);
        // The option is part of the format string and is set before Parse.
        if (inherit) reader.SetOptions(QStringLiteral("X-inheritparattr"));
        reader.Parse(nullptr);
        reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        TParagraph* par = reader.NewParagraph(10);
        // Stays 0 when the paragraph has no such attribute, so both outcomes can be checked with
        // one variable.
        int32_t indent = 0;
        EXPECT_EQ(par->AGet(WPAT_IndentLeft, indent), inherit);
        EXPECT_EQ(indent, inherit ? 720 : 0);
        EXPECT_EQ(par->CharCount, 0);
    }
}

// Lines of plain text pasted into a table cell take the cell's other
// attributes, not its box: the inner margins, shading and lines are the
// cell's. With them each line stood moved right by the cell's margins and
// the last one was drawn with a frame of its own inside the cell.
TEST(ReaderInherit, NewParagraphsLeaveACellsBoxToTheCell) {
    struct Box {
        uint8_t code;
        int32_t value;
    };
    // These codes make up the box: inner margins, background, shading and lines. The values do not
    // matter, since the check asks whether the attribute is there.
    const Box box[] = {{WPAT_PaddingLeft, 283},  {WPAT_PaddingRight, 113}, {WPAT_PaddingTop, 170},
                       {WPAT_PaddingBottom, 57}, {WPAT_PaddingAll, 40},    {WPAT_BGColor, 18},
                       {WPAT_ShadingValue, 20},  {WPAT_BorderTypeL, 1},    {WPAT_BorderFlags, 15}};
    for (const bool cell : {false, true}) {
        SCOPED_TRACE(cell);
        testing::DocumentFixture f;
        TParagraph* cursorPar = f.doc.Get(wpIsBody, wpraOnAllPages, QString())->AppendPar();
        // This mark alone turns the cursor's paragraph into a cell; its attributes are the same in
        // both rounds.
        if (cell) cursorPar->prop.insert(paprIsTable);
        // Indent and alignment are not part of the box and have to arrive in both rounds.
        cursorPar->ASet(WPAT_IndentLeft, 100);
        cursorPar->ASet(WPAT_Alignment, 2);
        for (const Box& b : box)
            cursorPar->ASet(b.code, b.value);
        f.doc.Cursor()->active_paragraph = cursorPar;
        TWPCustomTextReader reader(&f.doc);
        reader.SetOptions(QStringLiteral("X-inheritparattr"));
        reader.Parse(nullptr);
        reader.SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        TParagraph* par = reader.NewParagraph(10);
        ASSERT_NE(par, nullptr);
        EXPECT_EQ(par->AGetDef(WPAT_IndentLeft, 0), 100);
        EXPECT_EQ(par->AGetDef(WPAT_Alignment, 0), 2);
        // A paragraph's own box is passed on as before.
        for (const Box& b : box)
            EXPECT_EQ(par->AHasAttrib(b.code), !cell) << int(b.code);
    }
}

TEST(LineReader, ParsesChunkedFileIntoParagraphs) {
    testing::UnitScope unit;
    testing::DocumentFixture f;
    LineTextReader reader(&f.doc);
    reader.SetOptions(QStringLiteral("LINES-codepage1252"));
    // Two kinds of line break occur, and neither leaves a character in the text. The last line has
    // no break and still becomes a paragraph. Pieces of five bytes cut through the words.
    ChunkedDevice dev("Erste Zeile\r\nZweite \x80\nDritte", 5);
    TWPRTFDataBlock* block = reader.Parse(&dev);
    ASSERT_NE(block, nullptr);
    QStringList lines;
    for (TParagraph* p = block->FirstPar(); p; p = p->NextPar())
        lines << p->Text();
    EXPECT_EQ(lines, (QStringList{"Erste Zeile", QStringLiteral(u"Zweite \u20AC"), "Dritte"}));
}

// A reader that appends through every route of the base, while the
// paragraph is also changed through the model in between (as the RTF and
// HTML readers do to the paragraph they fill): whatever the model did,
// the next characters land after the text with their attributes and the
// arrays stay consistent. The expected text and attribute words are kept
// beside the paragraph step by step.
TEST_F(ReaderDocument, AppendingAfterTheModelChangedTheParagraph) {
    // A plain model of the paragraph. Text and attributes must stay equally long, one word per
    // character, so a change below has to alter both or, as with a new attribute, neither length.
    struct Expected {
        std::u16string text;
        std::vector<uint32_t> attrs;
        void Add(std::u16string_view s, uint32_t attr) {
            text += s;
            attrs.insert(attrs.end(), s.size(), attr);
        }
    };
    using Route = std::function<void(TWPCustomTextReader&, Expected&)>;
    // A route appends its characters and enters the same ones in the model, with the attribute
    // current at that moment.
    const std::pair<const char*, Route> routes[] = {
        {"AppendChar",
         [](TWPCustomTextReader& r, Expected& e) {
             for (char16_t c : std::u16string_view(u"ab\u00E4"))
                 r.AppendChar(c);
             e.Add(u"ab\u00E4", r.CurrentCharAttr());
         }},
        {"cp1252 bytes",
         [](TWPCustomTextReader& r, Expected& e) {
             for (uint8_t b : {uint8_t('c'), uint8_t(0x80), uint8_t(0xFC)})
                 r.AppendCodePageChar(b, 1252);
             e.Add(u"c\u20AC\u00FC", r.CurrentCharAttr());
         }},
        {"wide string",
         [](TWPCustomTextReader& r, Expected& e) {
             r.AppendWideString(QStringLiteral("de"));
             e.Add(u"de", r.CurrentCharAttr());
         }},
        {"ANSI string",
         [](TWPCustomTextReader& r, Expected& e) {
             r.AppendAnsiString(QByteArray("fg"));
             e.Add(u"fg", r.CurrentCharAttr());
         }},
        {"queued characters",
         [](TWPCustomTextReader& r, Expected& e) {
             r.BufferChar('h');
             r.BufferChar('i');
             r.FlushCharBuffer();
             e.Add(u"hi", r.CurrentCharAttr());
         }},
        {"code point",
         [](TWPCustomTextReader& r, Expected& e) {
             r.AppendCodePoint(0x263A);
             e.Add(u"\u263A", r.CurrentCharAttr());
         }},
        {"text object",
         [](TWPCustomTextReader& r, Expected& e) {
             // The assertion leaves just this lambda when it fails, and the model then has one
             // character less than the text should have. The object itself counts as one character
             // with code 1.
             ASSERT_NE(
                 r.AppendTextObject(wpobjTextObject, QStringLiteral("o"), false, false, QString()),
                 nullptr);
             e.Add(u"\u0001", r.CurrentCharAttr());
         }},
    };
    using Touch = std::function<void(TParagraph&, Expected&)>;
    // A touch is applied right after a route, so there is at least one character and the indexes 0
    // and CharCount - 1 exist. This holds after clearing too, because another route follows before
    // the next touch.
    const std::pair<const char*, Touch> touches[] = {
        {"nothing", [](TParagraph&, Expected&) {}},
        {"attribute of an earlier character",
         [](TParagraph& p, Expected& e) {
             p.SetCharAttr(0, 9);
             e.attrs[0] = 9;
         }},
        {"attribute words written in place",
         [](TParagraph& p, Expected& e) {
             // Changes the word of the last character, beside which the next one is appended. That
             // next character must get the current attribute, not the 11.
             p.CharAttr.Set(size_t(p.CharCount - 1), 11);
             e.attrs.back() = 11;
         }},
        {"positions measured", [](TParagraph& p, Expected&) { p.NeedCharPos(); }},
        {"room grown", [](TParagraph& p, Expected&) { p.SetCapacity(p.CharMax() + 40); }},
        {"trimmed", [](TParagraph& p, Expected&) { p.Optimize(); }},
        {"first character deleted",
         [](TParagraph& p, Expected& e) {
             p.DeleteChar(0);
             e.text.erase(0, 1);
             e.attrs.erase(e.attrs.begin());
         }},
        {"inserted at the start",
         [](TParagraph& p, Expected& e) {
             p.InsertQuickly(0, QStringLiteral("Z"), 5);
             e.text.insert(0, u"Z");
             e.attrs.insert(e.attrs.begin(), 5);
         }},
        {"cleared",
         [](TParagraph& p, Expected& e) {
             // Removes all characters; the model is replaced by an empty one, and appending starts
             // again at index 0.
             p.ClearText(false);
             e = Expected();
         }},
    };
    for (const auto& [routeName, route] : routes) {
        for (const auto& [touchName, touch] : touches) {
            SCOPED_TRACE(std::string(routeName) + " / " + touchName);
            // No room at all, room that is soon used up, and room for all the characters.
            for (const int32_t capacity : {0, 4, 100}) {
                TParagraph* p = reader.NewParagraph(capacity);
                ASSERT_NE(p, nullptr);
                Expected e;
                // The routes run with the attributes 0, 7, 3 and 0 in turn, so after each touch
                // the new text has a different attribute from the text appended before it.
                for (const uint32_t attr : {0u, 3u}) {
                    reader.SetCurrentCharAttr(attr);
                    route(reader, e);
                    touch(*p, e);
                    reader.SetCurrentCharAttr(attr == 0 ? 7u : 0u);
                    route(reader, e);
                    // One more character by the direct way shows that no route leaves something
                    // behind that would disturb the next append.
                    reader.AppendChar('.');
                    e.Add(u".", reader.CurrentCharAttr());
                }
                ASSERT_EQ(par(), p);
                // The raw characters: Text() leaves the object characters out.
                EXPECT_EQ(p->CharItem.Mid(0, size_t(p->CharCount)),
                          QString::fromStdU16String(e.text))
                    << capacity;
                // Has to hold before the loop, which uses the paragraph's count as index into the
                // model's attributes.
                ASSERT_EQ(p->CharCount, int32_t(e.attrs.size()));
                for (int32_t i = 0; i < p->CharCount; ++i)
                    EXPECT_EQ(p->GetCharAttr(i), e.attrs[size_t(i)]) << capacity << " at " << i;
                EXPECT_EQ(p->CheckCharArrays(), QString()) << capacity;
            }
        }
    }
}

// Lines of every length around the paragraphs' first room and around the
// input buffer's size, from memory and handed out in pieces that end
// anywhere: each line becomes its paragraph, decoded, with consistent arrays.
TEST(LineReader, LinesAcrossBufferRefillsAndParagraphGrowth) {
    testing::UnitScope unit;
    QByteArray data;
    QStringList expected;
    // 99 to 101 lie around a paragraph's first room, 8191 to 8193 around the buffer's size. 20,000
    // needs several refills for one line, and the 3 after it shows that a short line is read
    // properly again.
    for (const int length : {0, 1, 99, 100, 101, 250, 8191, 8192, 8193, 20000, 3}) {
        QByteArray line;
        QString text;
        for (int i = 0; i < length; ++i) {
            // Each eleventh byte is one from 0x80 to 0x84: index 10 gives 0x80, index 21 gives
            // 0x81. The others are letters, so no line break can get into a line by chance.
            const uint8_t b = i % 11 == 10 ? uint8_t(0x80 + i % 5) : uint8_t('a' + i % 26);
            line += char(b);
            text += QChar(kesto::platform::Cp1252ToUnicode(b));
        }
        // Odd lengths end with carriage return and line feed, even ones with a line feed alone.
        // Both kinds thus fall on the seams between pieces.
        data += line + (length % 2 ? "\r\n" : "\n");
        expected << text;
    }
    expected << QString(); // after the last line break
    for (const int chunk : {0, 1, 7, 4096, 8191, 8192, 8193}) {
        SCOPED_TRACE(chunk);
        testing::DocumentFixture f;
        LineTextReader reader(&f.doc);
        reader.SetOptions(QStringLiteral("LINES-codepage1252"));
        // Outlives the device, which is declared after it and may read from it.
        QByteArray bytes;
        const std::unique_ptr<QIODevice> dev = testing::InputDevice(data, chunk, bytes);
        TWPRTFDataBlock* block = reader.Parse(dev.get());
        ASSERT_NE(block, nullptr);
        QStringList lines;
        for (TParagraph* p = block->FirstPar(); p; p = p->NextPar()) {
            lines << p->Text();
            // The number in the message is the line just added, counted from 1.
            EXPECT_EQ(p->CheckCharArrays(), QString()) << lines.size();
        }
        EXPECT_EQ(lines, expected);
    }
}

} // namespace
} // namespace verbora
