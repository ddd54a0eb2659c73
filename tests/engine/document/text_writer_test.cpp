// The format writer base: output primitives, escapes and encodings, content
// ids, image names, and the walk over blocks, tables and selections, seen
// through a small writer that writes a token for every hook it gets.
#include "engine/document/text_writer.h"

#include "doc_fixture.h"
#include "engine/document/text_block.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <thread>

namespace verbora {
namespace {

using testing::DocumentFixture;

// The enum value itself is the index into the list, so the seven names have to stay in the order
// of TWPPagePropertyKind; a kind inserted in the enum shifts the names after it.
QString KindName(TWPPagePropertyKind k) {
    static const char* names[] = {"body", "header", "footer", "note", "loaded", "deleted", "own"};
    return QString::fromLatin1(names[k]);
}

// Writes a token for each hook; characters go through the base WriteChar.
class TokenWriter : public TWPCustomTextWriter {
public:
    using TWPCustomTextWriter::TWPCustomTextWriter;

    // Returning false refuses the block for now. The walk offers a refused block again once the
    // body is out, when FWrittenBody is set, so a kind in RefuseBeforeBody ends up after the body
    // text.
    bool StartElement(TWPRTFDataBlock* b) override {
        if (RefuseBeforeBody.contains(b->Kind()) && !FWrittenBody) return false;
        WriteString("[" + KindName(b->Kind()) + ":" + b->Name() + "]");
        return true;
    }
    bool EndElement(TWPRTFDataBlock*) override { return WriteString(QStringLiteral("[/]")); }
    // Comes once after the blocks of a kind, not after each block: two headers give two "[/]"
    // tokens but one "[end header]".
    void EndElementKind(TWPRTFDataBlock* b) override {
        WriteString("[end " + KindName(b->Kind()) + "]");
    }
    bool WriteTable(TParagraph*, TWPTextStyle*, bool start) override {
        return WriteString(start ? "<T>" : "</T>");
    }
    bool WriteRow(TParagraph*, TWPTextStyle*, bool start, bool) override {
        return WriteString(start ? "<R>" : "</R>");
    }
    bool WriteCell(TParagraph*, TWPTextStyle*, bool start) override {
        return WriteString(start ? "<C>" : "</C>");
    }
    bool WriteParagraphStart(TParagraph*, TWPParagraphType, TWPTextStyle*) override {
        return WriteString("<P>");
    }
    bool WriteParagraphEnd(TParagraph*, TWPParagraphType, bool) override {
        return WriteString("</P>");
    }
    // With SkipPairs an opening object still writes its own token, then the flag makes the walk
    // drop the text up to the matching closing object, which arrives here again: {L}cd{/L} becomes
    // {L}{/L}.
    bool WriteObject(TWPTextObj* o, TParagraph*, int32_t) override {
        if (SkipPairs && o->IsOpening()) SkipToClosingObj = true;
        return WriteString("{" + o->Name() + "}");
    }
    // Puts the base class's output for the run between parentheses, led by the attribute index, so
    // "ab" with index 5 reads "(5:ab)". The walk comes here when bWriteSubTexts is set.
    bool WriteCharRange(TParagraph* par, int32_t from, uint32_t idx, int32_t to) override {
        WriteString("(" + QByteArray::number(idx) + ":");
        TWPCustomTextWriter::WriteCharRange(par, from, idx, to);
        return WriteString(")");
    }
    // Returns true for index 0 although nothing is written, because false would report a failed
    // write to the walk.
    bool UpdateCharAttrEx(uint32_t idx, TParagraph*, int32_t) override {
        if (idx == 0) return true; // plain text: keeps the expectations short
        return WriteString("|" + QByteArray::number(idx) + "|");
    }
    bool WriteHyphen() override { return WriteString("~"); }

    // Kinds that StartElement turns down until the body has been written.
    TWPPagePropertyKinds RefuseBeforeBody;
    bool SkipPairs = false;
};

// Gives each test a fresh document whose body holds the single paragraph "Text", plus helpers that
// run a writer over it and build tables.
class WriterFixture : public ::testing::Test, public DocumentFixture {
public:
    WriterFixture() {
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
        body->FirstPar()->SetText(QStringLiteral("Text"));
    }
    // Null paragraphs with zero positions stand for the whole document, and a null block for the
    // body. The bytes come back as the result while the success flag goes to ok, so a test checks
    // ok right after the run it belongs to.
    QByteArray Run(TokenWriter& w, TWPRTFDataBlock* block = nullptr, TParagraph* s = nullptr,
                   TParagraph* e = nullptr, int32_t sp = 0, int32_t ep = 0) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ok = w.WriteText(&out, block ? block : body, s, e, sp, ep);
        return out.data();
    }
    // A table after the body's paragraph: rows x cols, cell text "rc".
    TParagraph* Table(int rows, int cols) {
        // The first cell is made from the row, and each further cell is appended to the cell
        // before it as its sibling. That is why column 0 skips the append; without the test each
        // row would get one cell too many.
        TParagraph* table = body->CreateTable(body->LastPar());
        for (int r = 0; r < rows; ++r) {
            TParagraph* row = table->AppendNewRow(true);
            TParagraph* cell = row->AppendNewCell(true);
            for (int c = 0; c < cols; ++c) {
                if (c > 0) cell = cell->AppendNewCell(true);
                cell->SetText(QString::number(r) + QString::number(c));
            }
        }
        return table;
    }
    // Row and column count from 0 and are not checked against the table's size.
    TParagraph* CellAt(TParagraph* table, int r, int c) { return table->Children(r)->Children(c); }

    TWPRTFDataBlock* body = nullptr;
    bool ok = false;
};

// ---- primitives --------------------------------------------------------

// Captures what a writer's primitives produce between Begin and End.
class Capture {
public:
    // Leaves the writer open on the buffer, so a test can call single primitives without a full
    // WriteText run. The writer is held by reference and has to outlive this object.
    explicit Capture(TWPCustomTextWriter& w) : w(w) {
        buf.open(QIODevice::WriteOnly);
        w.BeginWriting(&buf);
    }
    QByteArray Take() {
        // Writing is ended before the buffer is read, so that bytes the writer still holds back
        // are in the result.
        w.EndWriting(&buf);
        QByteArray r = buf.data();
        // Both steps are needed before the next round: clearing drops the old bytes but leaves the
        // device position where it was, and the next write has to start at 0. The copy in r keeps
        // its own data.
        buf.buffer().clear();
        buf.seek(0);
        w.BeginWriting(&buf);
        return r;
    }
    TWPCustomTextWriter& w;
    QBuffer buf;
};

// The constructor itself has to throw when the collection carries no format tables, so no
// half-usable writer exists. The message is compared too, because another EWPException would
// otherwise pass.
TEST(TextWriter, NeedsADocumentWithFormatTables) {
    TWPRTFDataCollectionBase bare;
    try {
        TokenWriter w(&bare);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(WPMsgNeedDataAndProps));
    }
}

// Floats come out with two decimals and no grouping, as in -1234.50.
TEST(TextWriter, NumbersStringsAndWideCharacters) {
    DocumentFixture f;
    TokenWriter w(&f.doc);
    Capture c(w);
    w.WriteInteger(-305);
    w.WriteString(' ');
    w.WriteFloat(2.5);
    w.WriteString(' ');
    w.WriteFloat(-1234.5);
    EXPECT_EQ(c.Take(), "-305 2.50 -1234.50");
    EXPECT_FALSE(w.FNeedSpace);
    // The name and its value are joined without a gap. What changes is FNeedSpace: the plain
    // numbers and strings before left it false, this call sets it, and the space itself is not in
    // the output yet.
    w.WriteStringAndValue("fs", 24);
    EXPECT_TRUE(w.FNeedSpace);
    EXPECT_EQ(c.Take(), "fs24");
    // Text is encoded as cp1252: the euro sign is the byte 0x80.
    w.WriteString(QStringLiteral("ä€"));
    EXPECT_EQ(c.Take(), QByteArray("\xE4\x80"));
    // UTF-16: low byte first; cp1252 bytes become their characters.
    w.WriteWideChar(u'A');
    w.WriteWideChar(0x80);
    w.WriteWideChar(0x20AC);
    // The length is passed because the expected bytes contain a zero, at which the constructor
    // without a length would stop.
    EXPECT_EQ(c.Take(), QByteArray("A\0\xAC\x20\xAC\x20", 6));
    w.LittleEndian = true; // the UTF-16 writer's switch: high byte first
    w.WriteWideChar(0x20AC);
    EXPECT_EQ(c.Take(), QByteArray("\x20\xAC"));
    w.LittleEndian = false;
    // From here byte strings and digits also go out as two bytes per character, and 0x80 is first
    // turned into the euro sign, 0x20AC.
    w.FOptUnicode = true;
    w.WriteInteger(12);
    w.WriteString(QByteArray("\x80"));
    // The literal is split after the first zero because "\02" would be read as one octal escape
    // instead of a zero byte and the digit 2.
    EXPECT_EQ(c.Take(), QByteArray("1\0"
                                   "2\0\xAC\x20",
                                   6));
}

// The short inputs cover a last group of one byte (two "="), of two bytes (one "=") and a full
// one, and show that a short text gets no line break at its end.
TEST(TextWriter, Base64PadsTheLastGroupAndBreaksLines) {
    DocumentFixture f;
    TokenWriter w(&f.doc);
    Capture c(w);
    struct Case {
        QByteArray in, out;
    } cases[] = {{"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"Mann", "TWFubg=="}};
    for (const Case& k : cases) {
        // QBuffer works on a QByteArray it may change, so the constant input is copied first.
        QByteArray data = k.in;
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        w.WriteBase64Encoded(&b);
        EXPECT_EQ(c.Take(), k.out) << k.in.constData();
    }
    // 30 groups make a line; the 31st group starts the next one.
    QByteArray data(93, 'x');
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    w.WriteBase64Encoded(&b);
    const QByteArray out = c.Take();
    // 93 bytes are 31 groups of three. Thirty of them fill a line of 120 characters, then follow
    // the two bytes of the line break and the last group of four.
    ASSERT_EQ(out.size(), 120 + 2 + 4);
    EXPECT_EQ(out.mid(120, 2), "\r\n");
    EXPECT_EQ(QByteArray::fromBase64(out.left(120) + out.mid(122)), data);
}

// Objects of 1, 2 and 4 bytes, written among text and read back: the
// decoded data has exactly the original length (no zero bytes grow on).
TEST(TextWriter, Base64DataSurvivesAWriteAndARead) {
    DocumentFixture f;
    // Lengths 1, 2 and 4 leave one or two bytes over for the last group. The fourth, 91, fills one
    // line of 90 bytes and leaves a single byte for the next line, so a break and padding meet in
    // one output.
    for (int len : {1, 2, 4, 3 * 30 + 1}) {
        TokenWriter w(&f.doc);
        Capture c(w);
        QByteArray data;
        for (int i = 0; i < len; ++i)
            data.append(char(0xF0 + i));
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        w.WriteString("<data>");
        w.WriteBase64Encoded(&b);
        w.WriteString("</data>");
        const QByteArray file = c.Take();
        // The first ">" ends the opening tag and the first "</" starts the closing one; neither
        // character belongs to the Base64 alphabet, so the data cannot end the search early.
        const qsizetype s = file.indexOf('>') + 1;
        QByteArray text = file.mid(s, file.indexOf("</") - s);
        text.replace("\r\n", "");
        // Strict decoding fails on any foreign character, where the default would skip it. That is
        // why the line breaks are taken out first, and why stray bytes among the data would be
        // noticed.
        const auto decoded =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(decoded) << len;
        EXPECT_EQ(*decoded, data) << len;
    }
}

// The offsets count from the start of the stream, not from where the last call stopped: the buffer
// has been read to its end, yet offset 2 still yields 7f10 and offset 1 the last three bytes.
TEST(TextWriter, HexAndStreams) {
    DocumentFixture f;
    TokenWriter w(&f.doc);
    Capture c(w);
    QByteArray data("\x00\xAB\x7F\x10", 4);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    w.WriteHexEncoded(&b, 0);
    EXPECT_EQ(c.Take(), "00ab7f10");
    w.WriteStream(&b, true, 2);
    EXPECT_EQ(c.Take(), "7f10");
    w.WriteStream(&b, false, 1);
    EXPECT_EQ(c.Take(), QByteArray("\xAB\x7F\x10"));
    // The last argument selects hex digits, here 41 and 5a for "A" and "Z".
    w.WriteBuffer("AZ", 2, true);
    EXPECT_EQ(c.Take(), "415a");
    QByteArray empty;
    QBuffer e(&empty);
    e.open(QIODevice::ReadOnly);
    w.WriteHexEncoded(&e, 0);
    w.WriteHexEncoded(&b, 10); // offset past the end
    EXPECT_EQ(c.Take(), "");
}

// WriteHTMLString and WriteHTMLStringW differ in their rules. The first uses named entities such
// as &pound; and, with UTF-8 on, writes raw bytes; the second keeps to decimal references for such
// characters and leaves quotes and tabs alone. Both join a surrogate pair into one number, so
// U+1F600 is &#128512; and not two references.
TEST(TextWriter, HtmlEscapes) {
    DocumentFixture f;
    TokenWriter w(&f.doc);
    Capture c(w);
    struct Case {
        const char16_t* in;
        bool utf8;
        QByteArray html, htmlW;
    } cases[] = {
        {u"<a href=\"x\">&</a>", false, "&lt;a href=&#34;x&#34;&gt;&amp;&lt;/a&gt;",
         "&lt;a href=\"x\"&gt;&#38;&lt;/a&gt;"},
        {u"ä", false, "&#228;", "&#228;"},
        {u"ä", true, "\xC3\xA4", "&#228;"},
        {u"100%", false, "100&#37;", "100&#37;"},
        {u"\u00A3\u00A0'", false, "&pound;&nbsp;&#39;", "&#163;&#160;'"},
        {u"\u20AC\u2013", false, "&#8364;&#8211;", "&#8364;&#8211;"},
        {u"\U0001F600", false, "&#128512;", "&#128512;"},
        {u"\U0001F600", true, "\xF0\x9F\x98\x80", "&#128512;"},
        {u"a\tb", false, "a&#9;b", "a\tb"},
    };
    for (const Case& k : cases) {
        w.Switches.FOptUTF8 = k.utf8;
        const QString s = QString::fromUtf16(k.in);
        w.WriteHTMLString(s);
        EXPECT_EQ(c.Take(), k.html) << s.toStdString();
        w.WriteHTMLStringW(s);
        EXPECT_EQ(c.Take(), k.htmlW) << s.toStdString();
    }
    w.Switches.FOptUTF8 = false;
    w.WriteHTMLChar8('<');
    w.WriteHTMLChar8(160);
    w.WriteHTMLChar8('"');
    // The byte version escapes markup characters and 160, but passes 0xE4 through as it is, where
    // the string version would write &#228;.
    w.WriteHTMLChar8(0xE4);
    EXPECT_EQ(c.Take(), QByteArray("&lt;&nbsp;&#34;\xE4"));
}

// A character the code page lacks becomes "?", as 0x3042 does in 1252 and 1251, while 932 gives it
// two bytes. With FOptUTF8 set the code page no longer matters: 0xE4 is C3 A4 despite 1252.
TEST(TextWriter, CharactersByCodePage) {
    DocumentFixture f;
    TokenWriter w(&f.doc);
    Capture c(w);
    struct Case {
        int32_t cp;
        bool utf8;
        char16_t ch;
        QByteArray out;
    } cases[] = {
        {1252, false, u'a', "a"},       {1252, false, 0xE4, "\xE4"},
        {1252, false, 0x20AC, "\x80"},  {1252, false, 0x201E, "\x84"},
        {1252, false, 0x3042, "?"},     {932, false, 0x3042, "\x82\xA0"},
        {1251, false, 0x0416, "\xC6"},  {1251, false, 0x3042, "?"},
        {1252, true, 0xE4, "\xC3\xA4"}, {-1, false, 0xE4, "\xE4"},
    };
    for (const Case& k : cases) {
        w.Switches.FOptCodePage = k.cp;
        w.Switches.FOptUTF8 = k.utf8;
        w.WriteChar(k.ch);
        EXPECT_EQ(c.Take(), k.out) << k.cp << " " << int(k.ch);
    }
    // UTF-8: a pair of surrogates is one sequence; a lone half becomes the
    // replacement character.
    w.Switches.FOptUTF8 = true;
    for (char16_t ch :
         {char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDE00), char16_t(0xD83D), char16_t(u'a')})
        w.WriteChar(ch);
    // The five calls give four characters: the pair, then a low half without a partner, then a
    // high half that is known to be alone only when "a" arrives. The writer therefore has to carry
    // a high half from one call to the next. The literal is split so that "a" is not taken as
    // another hex digit of \xBD.
    EXPECT_EQ(c.Take(), QByteArray("\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD"
                                   "a"));
}

// WriteXMLTag returns how many tags are open after it, and that number can be kept as a mark:
// CloseXMLTags(1) closes the innermost tags first, c and then b, until one is left.
TEST(TextWriter, XmlTagsCloseDownToAnIndex) {
    DocumentFixture f;
    TokenWriter w(&f.doc);
    Capture c(w);
    EXPECT_EQ(w.WriteXMLTag("a"), 1);
    EXPECT_EQ(w.WriteXMLTag("b", {"x=\"1\"", "y"}), 2);
    EXPECT_EQ(w.WriteXMLTag("c"), 3);
    EXPECT_EQ(w.CloseXMLTags(1), 1);
    EXPECT_EQ(c.Take(), "<a><b x=\"1\" y><c></c></b>");
    // A target below zero counts as zero, so the remaining tag is closed and nothing beyond it.
    EXPECT_EQ(w.CloseXMLTags(-5), 0);
    EXPECT_EQ(c.Take(), "</a>");
}

// Mixes 3000 pieces of two to five bytes with three blocks of 5000, 6000 and 7000 bytes. A long
// write must not overtake short ones that are still waiting in the buffer.
TEST(TextWriter, BufferPassesLongAndManyWritesInOrder) {
    DocumentFixture f;
    TokenWriter w(&f.doc);
    Capture c(w);
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray piece = QByteArray::number(i) + ',';
        w.WriteString(piece);
        expected += piece;
        if (i % 1000 == 0) {
            const QByteArray big(5000 + i, char('a' + i % 26));
            w.WriteString(big);
            expected += big;
        }
    }
    // Asked before Take ends the writing, so the position has to include bytes that have not
    // reached the stream yet.
    EXPECT_EQ(w.GetWritePosition(), expected.size());
    EXPECT_EQ(c.Take(), expected);
}

TEST(TextWriter, ContentIdsCountAcrossWriters) {
    DocumentFixture f;
    TokenWriter a(&f.doc), b(&f.doc);
    // The counter belongs to the process and not to a writer or a document, so the test works
    // relative to the value it finds.
    const uint32_t before = WPContentIdCounter();
    a.AddEmbeddedData();
    TWPTextReaderWriterEmbeddedData* e = b.AddEmbeddedData();
    // An id is "CID", the shared counter as eight upper-case hex digits, and the element's number
    // within its own writer in four digits. Writer a took before + 1, so b gets before + 2 but
    // still ends in 0001.
    EXPECT_EQ(e->FCid,
              "CID" + QStringLiteral("%1").arg(before + 2, 8, 16, QChar('0')).toUpper() + "0001");
    TWPTextReaderWriterEmbeddedData* e2 = a.AddEmbeddedData();
    EXPECT_EQ(e2->FCid.size(), 15);
    EXPECT_TRUE(e2->FCid.endsWith("0002"));
    EXPECT_EQ(e2->FCid.mid(3, 8).toUInt(nullptr, 16), before + 3);

    // The counter is shared by writers on several threads.
    std::vector<std::unique_ptr<TokenWriter>> writers;
    // Each thread gets a writer of its own, made before the threads start, so the counter is what
    // they share.
    for (int i = 0; i < 4; ++i)
        writers.push_back(std::make_unique<TokenWriter>(&f.doc));
    std::vector<std::thread> threads;
    for (auto& w : writers)
        threads.emplace_back([&w] {
            for (int i = 0; i < 500; ++i)
                w->AddEmbeddedData();
        });
    for (auto& t : threads)
        t.join();
    // Compares just the counter part of the ids. The last four digits repeat from writer to
    // writer, and with them a duplicate counter value could stay hidden.
    std::set<QString> ids;
    for (auto& w : writers)
        for (auto& el : w->EmbeddedImageElements())
            ids.insert(el->FCid.mid(3, 8));
    EXPECT_EQ(ids.size(), 2000u);
    // Three ids were taken before the threads and 4 * 500 by them; a lost increment would leave
    // the counter short.
    EXPECT_EQ(WPContentIdCounter(), before + 3 + 2000);
}

// ---- failures and locking ------------------------------------------------

TEST_F(WriterFixture, LockedWritingWritesNothingAndSucceeds) {
    TokenWriter w(&doc);
    w.LockWriting = 1;
    EXPECT_EQ(Run(w), "");
    EXPECT_TRUE(ok);
}

TEST_F(WriterFixture, AFailedStreamWriteIsReported) {
    TokenWriter w(&doc);
    QBuffer out;
    out.open(QIODevice::ReadOnly); // takes no bytes
    EXPECT_FALSE(w.WriteText(&out, body, nullptr, nullptr, 0, 0));
    EXPECT_TRUE(w.WriteError());
    // A writer whose header fails writes nothing else.
    struct NoHeader : TokenWriter {
        using TokenWriter::TokenWriter;
        // Run has to give no output and a false result here, so the walk must stop before the
        // first block instead of going on without a header.
        bool WriteHeader() override { return false; }
    } h(&doc);
    EXPECT_EQ(Run(h), "");
    EXPECT_FALSE(ok);
}

// ---- blocks ---------------------------------------------------------------

TEST_F(WriterFixture, BlocksInKindOrderAndRefusedOnesAfterTheBody) {
    // The blocks are appended out of order on purpose: the output goes by kind (header, footer,
    // note, then the body), and within a kind by the order of appending. The deleted block never
    // appears.
    doc.Append(wpIsFooter, wpraOnAllPages, "F")->FirstPar()->SetText("f");
    doc.Append(wpIsHeader, wpraOnAllPages, "H1")->FirstPar()->SetText("h1");
    doc.Append(wpIsFootnote, wpraOnAllPages, "N")->FirstPar()->SetText("n");
    doc.Append(wpIsHeader, wpraOnFirstPage, "H2")->FirstPar()->SetText("h2");
    doc.Append(wpIsDeleted, wpraOnAllPages, "D")->FirstPar()->SetText("d");
    {
        TokenWriter w(&doc);
        EXPECT_EQ(Run(w), "[header:H1]<P>h1[/][header:H2]<P>h2[/][end header]"
                          "[footer:F]<P>f[/][end footer][note:N]<P>n[/][end note]<P>Text");
        EXPECT_TRUE(ok);
    }
    {
        TokenWriter w(&doc);
        // The first pass still closes the header kind, although both headers were refused, and the
        // second pass after the body closes it again. A kind in DontSaveElements leaves no trace,
        // not even its end token.
        w.RefuseBeforeBody = {wpIsHeader};
        w.DontSaveElements.insert(wpIsFootnote);
        EXPECT_EQ(Run(w), "[end header][footer:F]<P>f[/][end footer]<P>Text"
                          "[header:H1]<P>h1[/][header:H2]<P>h2[/][end header]");
    }
    {
        // Blocks of another section are left out; a selection of the body
        // writes no elements.
        doc.Append(wpIsHeader, wpraOnAllPages, "S", 3)->FirstPar()->SetText("s");
        TokenWriter w(&doc);
        w.FGlobalSectionID = 3;
        EXPECT_EQ(Run(w), "[header:S]<P>s[/][end header]<P>Text");
        TokenWriter sel(&doc);
        sel.WriteOnlySelection = true;
        // Positions count characters from 0 and the end is exclusive: 1 to 3 of "Text" is "ex".
        EXPECT_EQ(Run(sel, body, body->FirstPar(), body->FirstPar(), 1, 3), "<P>ex");
    }
}

// ---- paragraphs and tables ----------------------------------------------

TEST_F(WriterFixture, WholeDocumentWithATable) {
    Table(2, 2);
    body->LastPar()->AppendNewPar(true)->SetText("x");
    TokenWriter w(&doc);
    EXPECT_EQ(Run(w), "<P>Text<T><R><C><P>00</C><C><P>01</C></R><R><C><P>10</C><C><P>11</C></R>"
                      "</T><P>x");
    TokenWriter e(&doc);
    e.FNeedEndPar = true;
    e.FDontSeparateTables = true;
    // Table, rows and cells as plain paragraphs, each closed twice (once
    // for its text, once after its children).
    EXPECT_EQ(Run(e), "<P>Text</P></P>"
                      "<P></P><P></P><P>00</P></P><P>01</P></P></P>"
                      "<P></P><P>10</P></P><P>11</P></P></P></P>"
                      "<P>x</P></P>");
}

TEST_F(WriterFixture, RangesWithinAndAcrossParagraphs) {
    TParagraph* second = body->FirstPar()->AppendNewPar(true);
    second->SetText("Zwei");
    second->AppendNewPar(true)->SetText("Drei");
    TokenWriter w(&doc);
    w.FNeedEndPar = true;
    // The first paragraph is ended because the range runs on past it. The last one is cut after
    // three of its four characters and stays open, even with FNeedEndPar set.
    EXPECT_EQ(Run(w, body, body->FirstPar(), second, 2, 3), "<P>xt</P><P>Zwe");
    TokenWriter one(&doc);
    // End position 99 is cut to the length of the text. As the range then covers the whole
    // paragraph, it gets its end without FNeedEndPar; a text writer, below, does not.
    EXPECT_EQ(Run(one, body, second, second, 0, 99), "<P>Zwei</P>"); // whole paragraph: ended
    TokenWriter text(&doc);
    text.fIsTextWriter = true;
    EXPECT_EQ(Run(text, body, second, second, 0, 99), "<P>Zwei");
    text.FNeedEndParInSelections = true;
    // With this switch a part of a paragraph is ended too: 1 to 2 of "Zwei" is "w" followed by its
    // end.
    EXPECT_EQ(Run(text, body, second, second, 1, 2), "<P>w</P>");
}

// A selection from a cell to a cell of another row of the same table
// writes whole rows, in one table start and end, and nothing after them.
TEST_F(WriterFixture, SelectionAcrossCellsWritesWholeRows) {
    TParagraph* table = Table(3, 2);
    body->LastPar()->AppendNewPar(true)->SetText("after");
    TokenWriter w(&doc);
    w.WriteOnlySelection = true;
    // The positions 1 and 1 lose their meaning when the range grows to rows: cells 00 and 11,
    // outside the selection, are written in full, while the third row and "after" stay out.
    EXPECT_EQ(Run(w, body, CellAt(table, 0, 1), CellAt(table, 1, 0), 1, 1),
              "<T><R><C><P>00</C><C><P>01</C></R><R><C><P>10</C><C><P>11</C></R></T>");
    // With cells written as paragraphs the range is not widened.
    TokenWriter p(&doc);
    p.WriteOnlySelection = true;
    p.FStoreOptions.insert(soWriteCellsAsParagraphs);
    // Writing starts at position 1 of cell "01", which leaves "1", and nothing of the second row
    // follows.
    EXPECT_EQ(Run(p, body, CellAt(table, 0, 1), CellAt(table, 1, 0), 1, 1), "<C><P>1</C>");
}

TEST_F(WriterFixture, CellSelectionWritesTheSelectedCellsOnly) {
    TParagraph* table = Table(3, 3);
    for (auto [r, c] : {std::pair{0, 1}, {0, 2}, {2, 0}, {2, 2}})
        CellAt(table, r, c)->prop.insert(paprCellIsSelected);
    TokenWriter w(&doc);
    w.WriteOnlySelection = true;
    w.WriteCellSelection = true;
    // Row 1 has no selected cell; in row 2 the run stops at the unselected
    // middle cell.
    EXPECT_EQ(Run(w, body, CellAt(table, 0, 1), CellAt(table, 2, 2), 0, 2),
              "<T><R><C><P>01</C><C><P>02</C></R><R><C><P>20</C></R></T>");
    // The last row was left before its last cell, so this checks that the nesting count still came
    // back to zero.
    EXPECT_EQ(w.TableLevel(), 0);
}

TEST_F(WriterFixture, ObjectsAttributesAndHyphens) {
    TParagraph* p = body->FirstPar();
    p->SetText(QString());
    p->InsertQuickly(0, "ab", 5);
    p->InsertQuickly(2, "cd", 6);
    // The flag shares the value with the attribute index. The index must be read without it, or
    // "b" would look like a change of attributes and get a mark of its own.
    p->CharAttr[1] |= WPCharFlagHyphenPoint;
    // An object takes up one character of the text: the placeholder goes in first, then the
    // reference is attached at the same position. Each insertion moves what follows, so the calls
    // below go from left to right, and 5 and 6 already count the placeholders before them.
    auto add = [&](int32_t at, TWPTextObjType t, const QString& name, TWPTextObjMode m) {
        p->InsertQuickly(at,
                         QString(QChar(m == wpobjIsClosing   ? WPObjCharClosing
                                       : m == wpobjIsOpening ? WPObjCharOpening
                                                             : WPObjCharSingle)),
                         6);
        auto* o = new TWPTextObj();
        o->SetObjType(t);
        o->SetName(name);
        o->SetMode({m});
        p->SetObjectRef(at, o);
    };
    add(2, wpobjHyperlink, "L", wpobjIsOpening);
    add(5, wpobjHyperlink, "/L", wpobjIsClosing);
    add(6, wpobjMergeField, "M", wpobjDrawAsText);
    // a b {L} c d {/L} {M}
    TokenWriter w(&doc);
    // Index 6 is announced before {L} because the placeholder carries it too; "c" and "d" have the
    // same index and get no new mark.
    EXPECT_EQ(Run(w), "<P>|5|a~b|6|{L}cd{/L}{M}");
    TokenWriter skip(&doc);
    // These switches drop the objects but not the text between a pair, so "cd" stays.
    skip.Switches.FOptNoHyperlinks = true;
    skip.Switches.FOptNoMergeFields = true;
    EXPECT_EQ(Run(skip), "<P>|5|a~b|6|cd");
    TokenWriter jump(&doc);
    jump.SkipPairs = true;
    EXPECT_EQ(Run(jump), "<P>|5|a~b|6|{L}{/L}{M}");
    TokenWriter runs(&doc);
    runs.bWriteSubTexts = true;
    // Runs are cut at each object, and the characters go out as a whole: neither the attribute
    // marks nor the hyphen point show up.
    EXPECT_EQ(Run(runs), "<P>(5:ab){L}(6:cd){/L}{M}");
}

TEST_F(WriterFixture, SoftLineBreaksAndCollapsedParagraphs) {
    TParagraph* p = body->FirstPar();
    p->SetText("eins zwei");
    TLine l1, l2;
    l1.CharStart = 0;
    l1.CharPLen = 5;
    l2.CharStart = 5;
    l2.CharPLen = 4;
    // Two lines over the nine characters: 0 to 5 is "eins " with its space, 5 to 9 is "zwei". The
    // break is written where the second line starts, and none follows the last line.
    p->Lines = {l1, l2};
    TokenWriter w(&doc);
    w.Switches.FOptSoftlinebreaks = true;
    EXPECT_EQ(Run(w), "<P>eins \nzwei");
    p->AppendNewPar(true)->SetText("zu");
    p->NextPar()->prop.insert(paprIsCollapsed);
    TokenWriter c(&doc);
    c.Switches.FOptIgnoreCollapsedPar = true;
    // This writer does not ask for soft breaks, so the same lines leave no newline, and the
    // collapsed paragraph is missing down to its start token.
    EXPECT_EQ(Run(c), "<P>eins zwei");
}

// Writers that mark attribute runs get a start for each change and one end
// after the text; writers that update get a reset at the paragraph end.
TEST_F(WriterFixture, AttributeMarksAndUpdates) {
    struct Marks : TokenWriter {
        using TokenWriter::TokenWriter;
        bool MarkCharAttrAt(bool start, uint32_t idx, int32_t pos, TParagraph*) override {
            return WriteString((start ? "+" : "-") + QByteArray::number(idx) + "@" +
                               QByteArray::number(pos));
        }
    };
    TParagraph* p = body->FirstPar();
    p->SetText(QString());
    p->InsertQuickly(0, "ab", 4);
    p->InsertQuickly(2, "c", 9);
    Marks m(&doc);
    m.WriterModes = {wpwpMarkCharAttr};
    // Index 9 starts at position 2 without an end for index 4 before it; the single end comes at
    // 3, the length of the text, and names the last index.
    EXPECT_EQ(Run(m), "<P>+4@0ab+9@2c-9@3");
    TokenWriter u(&doc);
    u.WriterModes = {wpwpUpdateCharAttrAtParEnd};
    u.FNeedEndPar = true;
    EXPECT_EQ(Run(u), "<P>|4|ab|9|c</P>"); // the reset to 0 is not shown
}

// A range from a parent paragraph into its children writes the parent
// without its children first, then the children up to the end.
TEST_F(WriterFixture, RangeFromAParentIntoItsChildren) {
    TParagraph* parent = body->FirstPar();
    parent->SetText("Eltern");
    TParagraph* k1 = parent->AppendChild();
    k1->SetText("Kind1");
    TParagraph* k2 = parent->AppendChild();
    k2->SetText("Kind2");
    TokenWriter w(&doc);
    w.FNeedEndPar = true;
    // Position 3 of "Eltern" leaves "ern". The first child lies inside the range and is written
    // whole, and the second stops after four characters, without an end.
    EXPECT_EQ(Run(w, body, parent, k2, 3, 4), "<P>ern</P><P>Kind1</P><P>Kind");
    TokenWriter all(&doc);
    all.FNeedEndPar = true;
    EXPECT_EQ(Run(all), "<P>Eltern</P><P>Kind1</P><P>Kind2</P>");
}

// A template list of a table is written when the format carries them.
TEST_F(WriterFixture, TableTemplateLists) {
    TParagraph* table = Table(1, 1);
    auto* tpl = new TParagraph(body);
    tpl->SetText("vorlage");
    // The template hangs on the table as a reference beside its children. It is no row, so a
    // writer without template support passes over it.
    table->SetTemplatePar(tpl);
    TokenWriter w(&doc);
    EXPECT_EQ(Run(w), "<P>Text<T><R><C><P>00</C></R></T>");
    TokenWriter t(&doc);
    t.FSupportTableTemplate = true;
    // The template stands inside the table, before the first row, and its paragraph is ended
    // although FNeedEndPar is not set.
    EXPECT_EQ(Run(t), "<P>Text<T><P><P>vorlage</P><R><C><P>00</C></R></T>");
}

// Arrays out of step with CharCount (a damaged paragraph) and ranges with
// positions outside the paragraph give output, never a crash.
TEST_F(WriterFixture, DamagedParagraphsAndWildPositions) {
    TParagraph* p = body->FirstPar();
    // One attribute is left for four characters. The text still has to come out whole, with the
    // characters lacking an attribute treated as index 0.
    p->CharAttr.resize(1);
    TokenWriter w(&doc);
    EXPECT_EQ(Run(w), "<P>Text");
    TokenWriter runs(&doc);
    runs.bWriteSubTexts = true;
    EXPECT_EQ(Run(runs), "<P>(0:Text)");
    p->CharItem.resize(2);
    TokenWriter s(&doc);
    EXPECT_EQ(Run(s), "<P>Te");
    TokenWriter r(&doc);
    // -5 is raised to 0 and 1000 lowered to the two characters left, so the range counts as the
    // whole paragraph and is ended. The swapped range in the next run starts the paragraph and
    // writes no text.
    EXPECT_EQ(Run(r, body, p, p, -5, 1000), "<P>Te</P>"); // the whole paragraph
    EXPECT_EQ(Run(r, body, p, p, 1000, -5), "<P>");
    // Both arrays get four entries again before the document is torn down; the two lost characters
    // do not come back.
    p->CharItem.resize(4);
    p->CharAttr.resize(4);
}

// An exception inside a block still ends the cell, row, table and block
// that were started, and the stream is let go.
TEST_F(WriterFixture, ExceptionsEndWhatWasStarted) {
    // The table sits in a header because headers are written before the body: the exception comes
    // while a block, a table, a row and a cell are open.
    TWPRTFDataBlock* header = doc.Append(wpIsHeader, wpraOnAllPages, "H");
    TParagraph* table = header->CreateTable(nullptr);
    table->AppendNewRow(true)->AppendNewCell(true)->SetText("a!b");
    struct Throwing : TokenWriter {
        using TokenWriter::TokenWriter;
        bool WriteChar(uint16_t c) override {
            if (c == '!') throw std::runtime_error("stop");
            return TokenWriter::WriteChar(c);
        }
    } w(&doc);
    // Uses its own buffer instead of Run, which would lose the bytes when the exception passes
    // through it.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_THROW(w.WriteText(&out, body, nullptr, nullptr, 0, 0), std::runtime_error);
    // The ends come from the inside out. Neither "[end header]" nor the body follows, since the
    // exception leaves the walk.
    EXPECT_EQ(out.data(), "[header:H]<T><R><C><P>a</C></R></T>[/]");
    EXPECT_EQ(w.TableLevel(), 0);
    EXPECT_EQ(w.GetWritePosition(), 0); // no stream any more
}

TEST_F(WriterFixture, UnicodeModeWritesEscapesAsUtf16) {
    TokenWriter w(&doc);
    w.FOptUnicode = true;
    Capture c(w);
    w.WriteHTMLString(QStringLiteral("<\u20AC"));
    // Each character of "&lt;" takes two bytes, and the euro sign is written directly, not as
    // &#8364;, which makes ten bytes.
    EXPECT_EQ(c.Take(), QByteArray("&\0l\0t\0;\0\xAC\x20", 10));
    w.WriteChar(0x3042);
    EXPECT_EQ(c.Take(), QByteArray("\x42\x30", 2));
}

// ---- images ---------------------------------------------------------------

class ImageFixture : public WriterFixture {
public:
    ImageFixture() {
        obj.SetObjType(wpobjImage);
        obj.SetName("img");
    }
    // Stands in for the image functions. The lambdas read the fixture's members at call time, so a
    // test can change location, fileName or fail between two saves of the same writer.
    void Install(TWPCustomTextWriter& w) {
        TWPWriterImageServices& s = w.ImageServices;
        s.EmbeddedObject = [this](TWPTextObj* o) { return o == &obj ? fakeObject() : nullptr; };
        // Notes the call before it may fail, so failed saves are listed too. With a stream it
        // writes the data there and returns a bare name; without one it just makes up a path and
        // creates no file. An empty base becomes "doc_0001", whatever the pattern says.
        s.SaveToFile = [this](TWPObject*, const QString& folder, const QString& base,
                              const QString& pattern, bool, QIODevice* stream) -> QString {
            calls.push_back(folder + "|" + base + "|" + pattern);
            if (fail) throw std::runtime_error("disk full");
            if (stream) {
                stream->write("PNGDATA");
                return base + ".png";
            }
            return folder + "/" + (base.isEmpty() ? "doc_0001" : base) + ".png";
        };
        s.LocationURL = [this](TWPObject*) { return location; };
        s.StreamName = [](TWPObject*) { return QString(); };
        s.FileName = [this](TWPObject*) { return fileName; };
    }
    // The embedded object is only handed through; any distinct address does.
    TWPObject* fakeObject() { return reinterpret_cast<TWPObject*>(&marker); }

    TWPTextObj obj;
    int marker = 0;
    QString location;
    QString fileName = QStringLiteral("/x/orig.png");
    bool fail = false;
    QStringList calls;
};

TEST_F(ImageFixture, EmbeddedElementsGetNamesAndContentIds) {
    TokenWriter w(&doc);
    Install(w);
    w._UseImageElements = true;
    bool dontSave = false;
    // The picture goes into an element in memory, and its content id is the name to refer to it
    // by. Once the object has a location, that is returned instead, but the element and its data
    // are still made.
    const QString r1 = w.SaveObjectImage(&obj, dontSave);
    location = "http://example.org/a.png";
    const QString r2 = w.SaveObjectImage(&obj, dontSave);
    ASSERT_EQ(w.EmbeddedImageElements().size(), 2u);
    auto& e1 = *w.EmbeddedImageElements()[0];
    EXPECT_EQ(r1, e1.FCid);
    EXPECT_TRUE(r1.startsWith("CID"));
    EXPECT_EQ(e1.FFileName, "image1.png");
    EXPECT_EQ(e1.FData, "PNGDATA");
    EXPECT_EQ(r2, location);
    EXPECT_EQ(w.EmbeddedImageElements()[1]->FFileName, "image2.png");
    EXPECT_EQ(calls, (QStringList{"|image1|", "|image2|"}));
    // A failing save leaves an empty element and no name.
    fail = true;
    // The exception from the save must not leave SaveObjectImage. The element was added before the
    // save, so it stays in the list without data.
    EXPECT_EQ(w.SaveObjectImage(&obj, dontSave), QString());
    EXPECT_TRUE(w.EmbeddedImageElements()[2]->FData.isEmpty());
    // Without an embedded object nothing is made.
    TWPTextObj plain;
    EXPECT_EQ(w.SaveObjectImage(&plain, dontSave), QString());
    EXPECT_EQ(w.EmbeddedImageElements().size(), 3u);
}

TEST_F(ImageFixture, FilesBesideTheDocumentAndListedNames) {
    TokenWriter w(&doc);
    Install(w);
    w.FilenameAndPath = "/home/l/brief.html";
    w.Switches._DefImgPath = false; // as "-imgpath" sets it
    w.Switches.FImgPath = "\\bilder";
    fileName.clear(); // an object without a file of its own is written out
    bool dontSave = false;
    // The last component of the image path becomes the base name and the document's folder takes
    // the file. The returned name is relative to the document.
    EXPECT_EQ(w.SaveObjectImage(&obj, dontSave), "./bilder.png");
    EXPECT_EQ(calls.last(), "/home/l|bilder|_%.4d");
    // Attachments: named after the document, collected in its list.
    kesto::platform::StringList list;
    TokenWriter a(&doc);
    Install(a);
    a.FilenameAndPath = "/home/l/brief.html";
    // A lone separator gives no base name, so the pattern is built from the document's name:
    // brief.html leads to "brief_%.4d".
    a.Switches.FImgPath = "\\";
    a.ImageServices.UseAttachmentList = true;
    a.ImageServices.AttachmentList = &list;
    fileName = "/x/orig.png";
    // The object has a file of its own here, yet a copy is still written, because attachments are
    // collected in the list.
    EXPECT_EQ(a.SaveObjectImage(&obj, dontSave), "./doc_0001.png");
    EXPECT_EQ(calls.last(), "/home/l||brief_%.4d");
    EXPECT_EQ(list.Count(), 1);
    // Listing reduces the name to the file name.
    TokenWriter l(&doc);
    Install(l);
    l.Switches._ListImages = true;
    l.FilenameAndPath = "/home/l/brief.html";
    l.Switches.FImgPath = "\\";
    // The callback replaces the name with a full path of its own choice; the folders are cut off
    // afterwards.
    l.ImageServices.ListAttachedImages = [](TWPCustomTextWriter*, TWPTextObj*, QString& n) {
        n = "/tmp/a/b/liste.png";
    };
    EXPECT_EQ(l.SaveObjectImage(&obj, dontSave), "liste.png");
}

TEST_F(ImageFixture, WrittenToMemoryWithoutAFolderNoCopyIsSaved) {
    // No file, no save path, no image folder: a copy of a picture without
    // a file of its own has nowhere to go, least of all the working folder.
    fileName.clear();
    TokenWriter w(&doc);
    Install(w);
    bool dontSave = false;
    EXPECT_EQ(w.SaveObjectImage(&obj, dontSave), QString());
    EXPECT_TRUE(calls.isEmpty()) << calls.join(',').toStdString();
    // A save path of the document's own still takes the copy.
    TokenWriter p(&doc);
    Install(p);
    p.FSavePath = QStringLiteral("/home/l/");
    EXPECT_FALSE(p.SaveObjectImage(&obj, dontSave).isEmpty());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls.first().startsWith("/home")) << calls.first().toStdString();
}

TEST_F(ImageFixture, AFolderTargetKeepsThePicturesInThatFolder) {
    // A target ending in a separator is the folder the pictures go into
    // (with no base name); otherwise its last component is the base name.
    struct Row {
        const char* savePath;
        const char* imgPath; // nullptr: none given
        const char* call;    // folder|base|pattern
        const char* result;
    };
    // A trailing separator leaves the base name empty, and backslashes are turned into slashes
    // before the path is split. In the last row "/srv/bilder" has no separator at its end, so it
    // splits into folder "/srv" and base name "bilder".
    const Row rows[] = {
        {"/home/l/briefe/", nullptr, "/home/l/briefe||_%.4d", "./doc_0001.png"},
        {"", "/srv/bilder/", "/srv/bilder||_%.4d", "./doc_0001.png"},
        {"", "C:\\Bilder\\", "C:/Bilder||_%.4d", "./doc_0001.png"},
        {"", "/srv/bilder", "/srv|bilder|_%.4d", "./bilder.png"},
    };
    fileName.clear();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call);
        // The list of calls lives in the fixture and would otherwise carry over from row to row;
        // the check below expects exactly one entry.
        calls.clear();
        TokenWriter w(&doc);
        Install(w);
        w.FSavePath = QString::fromUtf8(r.savePath);
        // A row without an image path leaves the default switch untouched, so that the save path
        // decides the folder.
        if (r.imgPath) {
            w.Switches._DefImgPath = false;
            w.Switches.FImgPath = QString::fromUtf8(r.imgPath);
        }
        bool dontSave = false;
        EXPECT_EQ(w.SaveObjectImage(&obj, dontSave), QString::fromUtf8(r.result));
        EXPECT_EQ(calls, QStringList{QString::fromUtf8(r.call)});
    }
}

} // namespace
} // namespace verbora
