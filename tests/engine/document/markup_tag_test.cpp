/*
 * Checks how a markup tag is read from bytes into a tag object and how its parameters are then
 * looked up, converted and decoded. Two ways of reading are held against each other: ReadCreate,
 * which pulls the tag through a text reader, and ReadSimple, which works on a plain byte block and
 * returns 0 for a tag it declines. Most tests read one tag, then drain the reader, so that the
 * bytes taken are checked along with type, name and parameters. Others read many tags into one
 * object, to show that nothing of an earlier tag remains and that values handed out earlier do not
 * change.
 */
#include "engine/document/markup_tag.h"
#include "engine/model/text_obj.h"
#include "platform/wp_exception.h"
#include "reader_fixture.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace verbora {
namespace {

// The test parameter chooses the input device: 0 puts the whole text into a QBuffer, a positive
// number hands it out through a ChunkedDevice with chunks of that size.
class MarkupTag : public ::testing::TestWithParam<int> {
protected:
    // Reads one tag from `text` (which starts after the "<"); the rest of the
    // input is left in `rest`.
    TWPCustomHTMLTag& Read(const QByteArray& text) {
        if (GetParam() > 0) {
            dev = std::make_unique<testing::ChunkedDevice>(text, GetParam());
        } else {
            // QBuffer works on the byte array it is pointed to and does not copy it, so the text
            // goes into a member that lives as long as the device.
            data = text;
            auto b = std::make_unique<QBuffer>(&data);
            b->open(QIODevice::ReadOnly);
            dev = std::move(b);
        }
        // One reader serves the whole test and is set to the new device before each tag. The
        // returned reference is good until the next Read, which replaces the tag object.
        reader.InitReadBuffer(dev.get());
        tag = std::make_unique<TWPCustomHTMLTag>();
        tag->ReadCreate(&reader);
        rest.clear();
        // ReadChar gives a negative number at the end of the input. Bytes that ReadCreate pushed
        // back come out here again, which is how the tests see that a refused tag was left whole.
        for (int32_t c; (c = reader.ReadChar()) >= 0;)
            rest.append(char(c));
        return *tag;
    }
    // GetParam gives a parameter as name=value with the quotes of the value still on it; one
    // written without a value, such as nowrap, comes out as "nowrap=".
    QStringList Params() const {
        QStringList out;
        for (int i = 0; i < tag->ParamCount(); ++i)
            out << tag->GetParam(i);
        return out;
    }
    // The order of the members matters: the reader is given the address of f.doc, and dev may
    // point into data. Members are destroyed in reverse order, so the device goes before its bytes
    // and the reader before the document.
    testing::DocumentFixture f;
    TWPCustomTextReader reader{&f.doc};
    QByteArray data;
    std::unique_ptr<QIODevice> dev;
    std::unique_ptr<TWPCustomHTMLTag> tag;
    QByteArray rest;
};

TEST_P(MarkupTag, ReadCreateTable) {
    struct Case {
        const char* In;
        TWPCustomHTMLTagTyp Typ;
        const char* Name;
        QStringList Params;
        // What must still be readable after the tag. For a tag that is not recognised this is the
        // whole input, as with "/>x".
        const char* Rest;
    };
    // Some rows fix less obvious results. A parameter with "=" but no value is dropped (href=),
    // while one without "=" is kept. A slash closes the tag only right before ">", so "checked/
    // name=x" stays an opening tag. Inner [[ ]] pairs are counted, so "[[a [[b]] c]]" gives "a
    // [[b]] c". In 'it''s' the value ends at the second quote; the stray quotes then become
    // parameters with an empty name, which gives the two "=" entries around "s=".
    const Case cases[] = {
        {"br/>x", wpXMLClosedTag, "br", {}, "x"},
        {"img src=a.png/>x", wpXMLClosedTag, "img", {"src=a.png"}, "x"},
        {"FONT SIZE=3 COLOR=red>x", wpXMLOpeningTag, "FONT", {"size=3", "color=red"}, "x"},
        {"p class=\"big\">", wpXMLOpeningTag, "p", {"class=\"big\""}, ""},
        {"/p>x", wpXMLClosingTag, "p", {}, "x"},
        {"?xml version=\"1.0\"?>x", wpXMLParams, "?xml", {}, ""}, // see below
        {"td nowrap width=\"5\">x", wpXMLOpeningTag, "td", {"nowrap=", "width=\"5\""}, "x"},
        {"a href=>x", wpXMLOpeningTag, "a", {}, "x"},
        {"a title='it''s' b=1>", wpXMLOpeningTag, "a", {"title='it'", "=", "s=", "=", "b=1"}, ""},
        {"x data[[a [[b]] c]] y=2>", wpXMLOpeningTag, "x", {"data=a [[b]] c", "y=2"}, ""},
        {"x data [[a]]]>", wpXMLOpeningTag, "x", {"data=a]"}, ""},
        {"x data[[never", wpXMLOpeningTag, "x", {"data=never"}, ""},
        {"x wpsty=[[CharFont:'Times New Roman';]] y=2/>",
         wpXMLClosedTag,
         "x",
         {"wpsty=CharFont:'Times New Roman';", "y=2"},
         ""},
        {"x a= [[b [[c]] d]]>z", wpXMLOpeningTag, "x", {"a=b [[c]] d"}, "z"},
        {"input checked/ name=x>", wpXMLOpeningTag, "input", {"checked=", "name=x"}, ""},
        {"!DOCTYPE html>x", wpXMLOpeningTag, "DOCTYPE", {"html="}, "x"},
        {" b>", wpXMLUndefined, "", {}, " b>"},
        {"/>x", wpXMLUndefined, "", {}, "/>x"},
        {"/", wpXMLUndefined, "", {}, "/"},
        {"", wpXMLUndefined, "", {}, ""},
        {"p a=\"open", wpXMLOpeningTag, "p", {"a=\"open"}, ""},
        {"p a=1", wpXMLOpeningTag, "p", {"a=1"}, ""},
    };
    for (const Case& c : cases) {
        Read(c.In);
        // Of the "?xml" row only the input is used. The expected values stand here: the name comes
        // without its question mark, the version is a parameter, and the "?" before ">" is taken
        // with the tag.
        if (QByteArray(c.In).startsWith("?xml")) {
            EXPECT_EQ(tag->Typ(), wpXMLParams);
            EXPECT_EQ(tag->Name(), QStringLiteral("xml"));
            EXPECT_EQ(Params(), QStringList{"version=\"1.0\""});
            EXPECT_EQ(rest, QByteArray("x"));
            continue;
        }
        EXPECT_EQ(tag->Typ(), c.Typ) << c.In;
        EXPECT_EQ(tag->Name(), QString::fromLatin1(c.Name)) << c.In;
        EXPECT_EQ(Params(), c.Params) << c.In;
        // Comparing the rest catches a reader that finds the right tag but takes a byte too many
        // or too few.
        EXPECT_EQ(rest, QByteArray(c.Rest)) << c.In;
    }
}

// A name may have up to 49 characters. At 50 the tag is left undefined and every byte goes back to
// the reader, so that the caller can treat the text as something other than a tag.
TEST_P(MarkupTag, LongNamesArePushedBack) {
    const QByteArray name49(49, 'a'), name50(50, 'b');
    Read(name49 + ">");
    EXPECT_EQ(tag->Typ(), wpXMLOpeningTag);
    EXPECT_EQ(tag->Name().size(), 49);
    Read(name50 + ">x");
    EXPECT_EQ(tag->Typ(), wpXMLUndefined);
    EXPECT_EQ(rest, name50 + ">x");
    // Here the slash was read before the name turned out too long; it must come back as well, in
    // front of the name.
    Read("/" + name50 + ">");
    EXPECT_EQ(tag->Typ(), wpXMLUndefined);
    EXPECT_EQ(rest, "/" + name50 + ">");
}

// Text between "<!--" and "-->" is kept in the tag's string list, in pieces, rather than as
// parameters.
TEST_P(MarkupTag, CommentsAndSections) {
    Read("!--StartFragment-->x");
    EXPECT_EQ(tag->Typ(), wpXMLStartFragment);
    EXPECT_EQ(tag->Strings(0), QStringLiteral("StartFragment"));
    EXPECT_EQ(rest, QByteArray("x"));
    // The lower-case spelling must be recognised too, so the fragment marks are compared without
    // regard to case.
    Read("!--endfragment-->");
    EXPECT_EQ(tag->Typ(), wpXMLEndFragment);
    // Dashes inside the comment do not end it, not even two in a row; "-->" does. The blanks at
    // both ends are kept.
    Read("!-- a - b -- c -->x");
    EXPECT_EQ(tag->Typ(), wpXMLComment);
    EXPECT_EQ(tag->Strings(0), QStringLiteral(" a - b -- c "));
    EXPECT_EQ(rest, QByteArray("x"));
    // Long text is cut into strings of 999 characters: 2100 gives 999, 999 and a last one of 102,
    // hence three strings.
    QByteArray longText(2100, 'z');
    Read("!--" + longText + "-->");
    ASSERT_EQ(tag->Count(), 3);
    EXPECT_EQ(tag->Strings(0).size(), 999);
    EXPECT_EQ(tag->Strings(2).size(), 2100 - 2 * 999);
    // When the input ends before "-->", the text read so far is still kept.
    Read("!--never closed");
    EXPECT_EQ(tag->Strings(0), QStringLiteral("never closed"));
    // A CDATA section is given the comment type. Its text keeps the brackets but loses the "!" in
    // front and the final ">".
    Read("![CDATA[x]]>y");
    EXPECT_EQ(tag->Typ(), wpXMLComment);
    QString joined;
    // The pieces are joined before comparing, so the test does not depend on where the text is
    // split.
    for (int i = 0; i < tag->Count(); ++i)
        joined += tag->Strings(i);
    EXPECT_EQ(joined, QStringLiteral("[CDATA[x]]"));
    EXPECT_EQ(rest, QByteArray("y"));
}

TEST_P(MarkupTag, Utf8Values) {
    // The encoding is a setting of the reader, not of the tag. It is set before Read and must
    // survive InitReadBuffer.
    reader.FNowUTF8 = true;
    Read("p title=\"Gr\xC3\xBC\xC3\x9F\xF0\x9F\x98\x80\">");
    // ParamString takes off the quotes. The four bytes F0 9F 98 80 must become one code point,
    // which a QString holds as two units, also when they arrive in separate chunks.
    EXPECT_EQ(tag->ParamString(QStringLiteral("title"), QString()),
              QStringLiteral(u"Grü\u00DF\U0001F600"));
    // With UTF-8 off, each byte is one cp1252 character, so 0x80 becomes the euro sign.
    reader.FNowUTF8 = false;
    Read("p title=\"\x80\">");
    EXPECT_EQ(tag->ParamString(QStringLiteral("title"), QString()), QStringLiteral(u"\u20AC"));
}

// Chunks of one and two bytes put a chunk border inside pairs such as "/>" and "]]" and inside
// multi-byte characters, where a reader that looks ahead within one chunk would go wrong.
INSTANTIATE_TEST_SUITE_P(Chunks, MarkupTag, ::testing::Values(0, 1, 2));

// A tag that lies whole in memory is read from the bytes at hand; one
// that comes a byte at a time is read character by character. Both ways
// give the same tag and leave the same rest, whatever the tag holds.
TEST(MarkupTagAtHand, SameTagAsCharacterSteps) {
    // The table holds no expected results, since the two ways of reading are compared with each
    // other. Texts with a zero byte are given with their length, because a plain literal would end
    // at the zero: "p a=\0>x" counts 7 bytes.
    const QByteArray cases[] = {
        "b>x",
        "/b>x",
        "br/>x",
        "br />x",
        "/br/>x",
        "BR>x",
        "p class=text>x",
        "p class = text >x",
        "P CLASS=Text ID=A1>x",
        "a href=\"https://s.example/p\">x",
        "a href='x' title=\"A&amp;B\">x",
        "span style=\"color:#336699\">x",
        "img src=a.png/>x",
        "img src=a/b.png>x",
        "img src=a/b.png/ x>",
        "img src=a?b>x",
        "p a=x?>y",
        "td nowrap width=\"5\">x",
        "td nowrap>x",
        "x 5 y=1>",
        "x \"q\">x",
        "p a=\"open",
        "p a=1",
        "p a=",
        "p a",
        "p ",
        "p a=>x",
        "p a==b>x",
        "p a= =b>x",
        "p a=\"\">x",
        "p a=''>x",
        "p\ta=1\r\nb=\"2\"\n>x",
        "p a=\"x>y\">z",
        "p a=[[b]]>x",
        "p a[[b]]>x",
        "p a=[b>x",
        "p title=\"Gr\xC3\xBC\xC3\x9F\">x",
        "p title=Gr\xC3\xBC>x",
        "\xC3\xBC>x",
        "p\xC3\xBC a=1>x",
        QByteArray("p a=\0>x", 7),
        QByteArray("p\0>x", 4),
        QByteArray("p a=\"\0\">x", 9),
        "p!>x",
        "p\\>x",
        "p/x>y",
        "p / >x",
        "p a/>x",
        "p a/b>x",
        "p data-x=1 aria-label=\"y\">x",
        "?xml version=\"1.0\"?>x",
        "!-- c -->x",
        "!DOCTYPE html>x",
        "/>x",
        " b>",
        "",
        QByteArray(49, 'a') + ">x",
        QByteArray(50, 'b') + ">x",
        "p " + QByteArray(50, 'n') + "=1>x",
        "p " + QByteArray(49, 'n') + "=1>x",
        "p a='it''s' b=1>x",
        "p a=\"1\"b=2>x",
        "p a=1\"b>x",
        "p =1>x",
        // Quoted values scanned in steps of sixteen bytes.
        "p a=\"0123456789abcdef\">x",
        "p a=\"0123456789abcde\">x",
        "p a=\"0123456789abcdefg\">x",
        "p a=\"0123456789abcdefghijklmnopq\xC3\xBC\">x",
        "p a='0123456789abcdef\"ghijklmnop'>x",
        "p a=\"0123456789abcdefghijklmnop",
        "p a=\"0123456789abcdef\x80\">x",
        // Names packed eight bytes at a time, with room after them and
        // without; values written sixteen at a time into earlier room.
        "td cellpadding=1 cellspacing=2 colspan=3 http-equiv=4 abcdefghijkl=5 ABCDEFGH=6>x",
        "p textboxcode=1 blockquote=\"0123456789abcdef0123456789abcdefXYZ\" b=\"q\">x",
        "p cellspacing=2>",
        "p cellspacing",
        "p CellPadding=7 data-Noframes=8 x=\xC3\xBC>x",
        "blockquote cite=0123456789abcdef0123456789abcdefXYZ>x",
        "basefont>x",
        "textboxcode>x",
    };
    testing::DocumentFixture f;
    struct Result {
        TWPCustomHTMLTagTyp typ;
        QString name;
        QStringList params;
        QByteArray rest;
    };
    // Reads one tag with a new reader and a new tag object, so that no state passes from one case
    // to the next. `whole` picks the buffer or the device that gives one byte at a time; both are
    // built from the same text.
    auto read = [&](const QByteArray& text, bool whole, bool utf8) {
        TWPCustomTextReader reader(&f.doc);
        reader.FNowUTF8 = utf8;
        QByteArray data = text;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        testing::ChunkedDevice chunked(text, 1);
        // The cast gives both branches the same pointer type, which the conditional needs as the
        // two devices are different classes.
        reader.InitReadBuffer(whole ? static_cast<QIODevice*>(&buffer) : &chunked);
        TWPCustomHTMLTag tag;
        tag.ReadCreate(&reader);
        Result r{tag.Typ(), tag.Name(), {}, {}};
        for (int i = 0; i < tag.ParamCount(); ++i)
            r.params << tag.GetParam(i);
        for (int32_t c; (c = reader.ReadChar()) >= 0;)
            r.rest.append(char(c));
        return r;
    };
    // Each text is read with both encodings, since bytes above 0x7F take a different path to
    // characters in each.
    for (bool utf8 : {false, true})
        for (const QByteArray& text : cases) {
            const Result a = read(text, true, utf8), b = read(text, false, utf8);
            // The message stops at the first zero byte, so the cases containing one are printed
            // shortened.
            EXPECT_EQ(a.typ, b.typ) << text.constData();
            EXPECT_EQ(a.name, b.name) << text.constData();
            EXPECT_EQ(a.params, b.params) << text.constData();
            EXPECT_EQ(a.rest, b.rest) << text.constData();
        }
    // The common tags are the ones read from the bytes at hand.
    const Result r = read("a href=\"u\" title=t>x", true, false);
    // Agreement alone would not show what was read, so one ordinary tag is also compared with
    // fixed values; the quotes around u belong to the value.
    EXPECT_EQ(r.params, (QStringList{"href=\"u\"", "title=t"}));
    EXPECT_EQ(r.rest, QByteArray("x"));
}

// The common tags read without a reader: a tag of ASCII text that lies
// whole in the bytes reads as ReadCreate reads it, taking the same bytes;
// any other tag is declined, to be read by ReadCreate.
TEST(MarkupTagAtHand, SimpleTagsReadAsReadCreateReadsThem) {
    struct Case {
        const char* In;
        // True when ReadSimple must take the tag, false when it must return 0.
        bool Simple;
    };
    // Declined are tags without a closing ">", tags without a name ("/>", "//b>"), comments, "?"
    // tags and names with a byte outside ASCII. What follows the ">" does not count: "z9a0>" is
    // taken although non-ASCII bytes come after it. Odd characters such as "b`" or "b:" are no
    // ground for declining.
    const Case cases[] = {
        {"b>x", true},
        {"/b>x", true},
        {"h1>", true},
        {"/textobj>x", true},
        {"x5>x", true},
        {"5>x", true},
        {"abcdefghijkl>x", true},
        {"abcdefghijklm>x", true},
        {"B>x", true},
        {"b x>", true},
        {"b/>x", true},
        {"b", false},
        {"/>x", false},
        {">x", false},
        {"", false},
        {"/", false},
        {"br/>", true},
        {"p\xC3\xBC>x", false},
        {"!-- c -->x", false},
        {"?x>", false},
        {"sp-an>x", true},
        // Followed by more than eight bytes: the name's bytes are looked at
        // eight at a time.
        {"b>Klasse 5a", true},
        {"/b>Klasse 5a", true},
        {"h2>Bericht 1", true},
        {"abcdefg>rest of it", true},
        {"abcdefgh>rest of it", true},
        {"abcdefghi>rest of it", true},
        {"abcdefghijkl>rest of it", true},
        {"abcdefghijklm>rest of it", true},
        {"/abcdefgh>rest of it", true},
        {"z9a0>\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", true},
        {"p\xC3\xBC>rest of it", false},
        {"b\x80>rest of it", false},
        {"\xFF>rest of it", false},
        {"b`>rest of it", true},
        {"b{>rest of it", true},
        {"b/>rest of it", true},
        {"b:>rest of it", true},
        {"b >rest of it", true},
        {"bB>rest of it", true},
        {"/>rest of it", false},
        {">rest of it", false},
        {"b\t>rest of it", true},
        {"abcdefgh", false},
        {"abcdefgh ijk>", true},
        {"//b>rest of it", false},
    };
    testing::DocumentFixture f;
    for (const Case& c : cases) {
        const QByteArray text(c.In);
        TWPCustomTextReader reader(&f.doc);
        QByteArray data = text;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        reader.InitReadBuffer(&buffer);
        TWPCustomHTMLTag created;
        created.ReadCreate(&reader);
        // The position is taken right after the tag, so it is the number of bytes ReadCreate used;
        // for "b>x" that is 2.
        const int64_t taken = reader.GetReadPosition();

        // Read into an object that held a tag with parameters before.
        TWPCustomHTMLTag simple(QStringLiteral("td"), wpXMLOpeningTag);
        simple.AddParam(QStringLiteral("width"), QStringLiteral("5"));
        const int32_t used = simple.ReadSimple(reinterpret_cast<const uint8_t*>(text.constData()),
                                               int32_t(text.size()));
        EXPECT_EQ(used > 0, c.Simple) << c.In;
        // After a return of 0 the contents of the object are not compared, as the tag then has to
        // be read by ReadCreate.
        if (used > 0) {
            EXPECT_EQ(used, taken) << c.In;
            EXPECT_EQ(simple.Typ(), created.Typ()) << c.In;
            EXPECT_EQ(simple.Name(), created.Name()) << c.In;
            EXPECT_EQ(simple.LowercaseName(), created.LowercaseName()) << c.In;
            EXPECT_EQ(simple.NameId(), created.NameId()) << c.In;
            // A width=5 left over from the object's earlier tag would show here as one parameter
            // too many. The assertion also keeps the loop below within the parameters of both
            // tags.
            ASSERT_EQ(simple.ParamCount(), created.ParamCount()) << c.In;
            for (int i = 0; i < simple.ParamCount(); ++i)
                EXPECT_EQ(simple.GetParam(i), created.GetParam(i)) << c.In;
        }
    }
}

// A reader reads every tag into the same object: each tag then reads as a
// fresh object reads it, and a value taken from an earlier tag stays as
// it was.
TEST(MarkupTagReuse, TagReadIntoAgainReadsAsANewOne) {
    // The order counts. The first tag supplies the "text" that is watched through the rest of the
    // loop. After that, tags with several parameters are followed by tags with none, and long
    // values by short ones and the reverse, so that leftovers have a chance to show.
    const QByteArray tags[] = {
        "p class=text id=a1 title=\"Long title of a paragraph\">",
        "b>",
        "a href=\"https://s.example/p\" TITLE=t>",
        "td colspan=2 rowspan=3 width=40>",
        "/td>",
        "x-own a=1 bb=\"2\" ccc=3 dddd=4>",
        "p CLASS=Other>",
        "br/>",
        "p a=\"\xC3\xBC\">",
        "i>",
        "p title=\"0123456789abcdef0123456789abcdefXYZ\" class=\"0123456789abcdefg\">",
        "p title=ab class=\"x\">",
        "p title=0123456789abcdef0123456789abcdefXYZ>",
    };
    testing::DocumentFixture f;
    auto read = [&](TWPCustomHTMLTag& tag, const QByteArray& text) {
        TWPCustomTextReader reader(&f.doc);
        QByteArray data = text;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        reader.InitReadBuffer(&buffer);
        tag.ReadCreate(&reader);
        // Type and name numbers go into the same list as the strings, so one comparison covers the
        // whole tag, including a number that was not renewed for the new name.
        QStringList out{tag.Name(), QString::number(tag.Typ()), QString::number(tag.NameId())};
        for (int i = 0; i < tag.ParamCount(); ++i)
            out << tag.GetParam(i) << QString::number(tag.ParamNameId(i));
        return out;
    };
    TWPCustomHTMLTag reused;
    // Stays null until a value has been taken, which is how the loop knows whether there is
    // something to check.
    QString kept;
    for (const QByteArray& text : tags) {
        TWPCustomHTMLTag fresh;
        EXPECT_EQ(read(reused, text), read(fresh, text)) << text.constData();
        // Checked after the read and before kept is set below, so the first check happens once the
        // second tag has been written into the same object.
        if (!kept.isNull()) {
            EXPECT_EQ(kept, QStringLiteral("text"));
        }
        if (kept.isNull() && reused.ParamCount() > 0) kept = reused.ParamRawValue(0);
    }
}

// A reader that offered a tag to ReadSimple first tells ReadCreate so: the
// tag reader then reads every tag, the commonest included, as it would
// have, and takes the same bytes.
TEST(MarkupTagReuse, TagAlreadyOfferedToReadSimpleReadsTheSame) {
    // A mixture of tags ReadSimple takes, such as "p>", and tags it declines, such as the comment,
    // the unfinished "p" and the value outside ASCII.
    const QByteArray tags[] = {
        "p>rest",
        "/p>rest",
        "h2>x",
        "/h2>",
        "b>",
        "td>",
        "textboxcode>",
        "spans>",
        "p class=text>r",
        "a href=\"https://s.example/p\">x",
        "span style=\"color:#336699\">",
        "br/>",
        "Strong>",
        "/B>",
        "p a=\"\xC3\xBC\">",
        "!-- c -->",
        "p",
        "p class=",
    };
    testing::DocumentFixture f;
    auto read = [&](const QByteArray& text, TWPSimpleTagTried simple) {
        TWPCustomTextReader reader(&f.doc);
        QByteArray data = text;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        reader.InitReadBuffer(&buffer);
        TWPCustomHTMLTag tag;
        // ReadSimple is not called in this test; Yes merely says that it was tried. The result
        // must therefore be right even for a tag ReadSimple would have accepted.
        tag.ReadCreate(&reader, simple);
        QStringList out{tag.Name(), QString::number(tag.Typ()), QString::number(tag.NameId())};
        for (int i = 0; i < tag.ParamCount(); ++i)
            out << tag.GetParam(i) << QString::number(tag.ParamNameId(i));
        // Each remaining byte becomes one character, undecoded, so the rest can be added to the
        // same list and compared with it.
        QString rest;
        for (int32_t c; (c = reader.ReadChar()) >= 0;)
            rest.append(QChar(c));
        out << rest;
        return out;
    };
    for (const QByteArray& text : tags)
        EXPECT_EQ(read(text, TWPSimpleTagTried::Yes), read(text, TWPSimpleTagTried::No))
            << text.constData();
}

// ReadSimple on the bytes alone (held in a block of exactly their size, so
// that reading past them is caught) reads a tag as the character steps
// read it and takes the same bytes; a tag it declines is one the
// character steps must read. The values' lengths lie around the sixteen
// bytes of a widening step, some with the tag's end at the end of the bytes.
TEST(MarkupTagSimple, ReadSimpleReadsAsTheCharacterSteps) {
    struct Case {
        QByteArray In;
        // True when ReadSimple must return 0; otherwise its result must match that of ReadCreate.
        bool Declined;
    };
    // Values of 15, 16 and 17 characters lie just below, on and above one step of sixteen; those
    // of 31 and 35 need a second step or a remainder. An attribute without a value is declined
    // here when another follows it (nowrap width=5), though "b x>" in the earlier table is taken.
    // "br/>" is taken, "hr / >" is not.
    const Case cases[] = {
        {"p>rest", false},
        {"/h2>", false},
        {"textboxcode>", false},
        {"abcdefghijkl>", false},
        {"abcdefghijklmnopq>x", false},
        {"p class=text>Die", false},
        {"P CLASS=Text ID=a1>", false},
        {"span style=\"color:#336699\">W", false},
        {"a href=\"https://schule.example/projekt\">der", false},
        {"a href='x' title=\"\">", false},
        {"td colspan=2 rowspan=3 width=40>", false},
        {"img src=a.png/>x", false},
        {"br/>", false},
        {"hr / >", true},
        {"x-own a=1 bb=\"2\" ccc=3 dddd=4>", false},
        {"p a=\"0123456789abcde\">", false},
        {"p a=\"0123456789abcdef\">", false},
        {"p a=\"0123456789abcdefg\">", false},
        {"p a=0123456789abcdef0123456789abcdefXYZ>", false},
        {"p a=\"0123456789abcdef0123456789abcde\" b=0123456789abcdef0>", false},
        {"p a==b>", false},
        {"p a= \"b c\">", false},
        {"!-- c -->", true},
        {"!DOCTYPE html>", true},
        {"?xml version=\"1.0\"?>", true},
        {"x data[[a]]>", true},
        {"p a=\"\xC3\xBC\">", true},
        {"p\xC3\xBC>", true},
        {"td nowrap width=5>", true},
        {"p a=\"open", true},
        {"p class=text", true},
        {"p", true},
        {"/", true},
        {"", true},
    };
    testing::DocumentFixture f;
    // Puts the number of bytes used beside the contents, so a tag read correctly but with the
    // wrong length fails too.
    auto describe = [](const TWPCustomHTMLTag& tag, int32_t used) {
        QStringList out{tag.Name(), QString::number(tag.Typ()), QString::number(tag.NameId()),
                        QString::number(used)};
        for (int i = 0; i < tag.ParamCount(); ++i)
            out << tag.GetParam(i) << QString::number(tag.ParamNameId(i));
        return out;
    };
    // One object for every tag, as the HTML reader uses it, and one of its own.
    TWPCustomHTMLTag reused;
    for (const Case& c : cases) {
        TWPCustomTextReader reader(&f.doc);
        QByteArray data = c.In;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        reader.InitReadBuffer(&buffer);
        TWPCustomHTMLTag steps;
        steps.ReadCreate(&reader, TWPSimpleTagTried::Yes);
        int32_t rest = 0;
        // The bytes used follow from what is left: "p>rest" has 6 bytes, 4 remain, so 2 were
        // taken.
        while (reader.ReadChar() >= 0)
            ++rest;
        const QStringList expected = describe(steps, int32_t(c.In.size()) - rest);

        // For the empty case data() may be a null pointer, so ReadSimple has to go by the length
        // of 0 before it looks at a byte.
        const std::vector<uint8_t> bytes(c.In.begin(), c.In.end());
        TWPCustomHTMLTag fresh;
        // The reused object still holds whatever the case before left in it, the fresh one holds
        // nothing; both must give the same answer.
        for (TWPCustomHTMLTag* tag : {&reused, &fresh}) {
            const int32_t used = tag->ReadSimple(bytes.data(), int32_t(bytes.size()));
            if (c.Declined)
                EXPECT_EQ(used, 0) << c.In.constData();
            else
                EXPECT_EQ(describe(*tag, used), expected) << c.In.constData();
        }
    }
}

// A value written into the room an earlier one left: every length from 1
// to 40 up and down again, into a tag object read into again, the bytes
// ending right after the tag; a value taken out of the tag in between
// keeps what it had. A place whose string has just room for three
// characters (given by hand) takes a short value without writing past it.
TEST(MarkupTagReuse, ValuesOfEveryLengthInTheRoomOfTheEarlierOnes) {
    TWPCustomHTMLTag tag;
    QString kept;
    std::vector<int> lengths;
    // Going up, each value is longer than the one before and may need more room; going down, it is
    // shorter and leaves old characters behind its end.
    for (int n = 1; n <= 40; ++n)
        lengths.push_back(n);
    for (int n = 40; n >= 1; --n)
        lengths.push_back(n);
    for (int n : lengths) {
        // The characters change with the length, so one left over from the neighbouring length is
        // seen: 3 gives "ddd" and "333", 4 gives "eeee" and "4444".
        const QByteArray a(n, 'a' + char(n % 26));
        const QByteArray b(n, '0' + char(n % 10));
        // The text is 10 + 2n bytes long, 16 for n = 3, and ends with the ">" directly after the
        // unquoted value. A wide read at that value would run past the block.
        const QByteArray text = "p a=\"" + a + "\" b=" + b + ">";
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        ASSERT_EQ(tag.ReadSimple(bytes.data(), int32_t(bytes.size())), int32_t(text.size())) << n;
        ASSERT_EQ(tag.ParamCount(), 2) << n;
        EXPECT_EQ(tag.ParamRawValue(0), QString::fromLatin1("\"" + a + "\"")) << n;
        EXPECT_EQ(tag.ParamRawValue(1), QString::fromLatin1(b)) << n;
        // Comparing strings looks at n characters and no further, so the closing zero is checked
        // by itself. On the way down, a character of the longer value would otherwise still stand
        // there.
        EXPECT_EQ(tag.ParamRawValue(1).constData()[n], QChar(0)) << n;
        // Length 20 gives twenty times '0', as 20 % 10 is 0. The next values are made of other
        // digits, so any write into this string would show. It is taken a second time on the way
        // down.
        if (n == 20) kept = tag.ParamRawValue(1);
        if (!kept.isNull()) {
            EXPECT_EQ(kept, QString(20, QLatin1Char('0'))) << n;
        }
    }
    TWPCustomHTMLTag byHand(QStringLiteral("p"), wpXMLOpeningTag);
    byHand.AddParam(QStringLiteral("a"), QString::fromLatin1("xyz"));
    // The tag takes 14 bytes and 32 more follow. Sixteen bytes can thus be read from the start of
    // either value, and the limit that has to hold is the room in the string written to.
    const QByteArray text = "p a=abc b=\"d\">0123456789abcdef0123456789abcdef";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    ASSERT_EQ(byHand.ReadSimple(bytes.data(), int32_t(bytes.size())), 14);
    EXPECT_EQ(byHand.GetParam(0), QStringLiteral("a=abc"));
    EXPECT_EQ(byHand.GetParam(1), QStringLiteral("b=\"d\""));
}

// Known tag and attribute names have a number, so callers can compare numbers instead of strings.
// Case does not matter, and a closing tag has the number of its name.
TEST(MarkupTagReuse, SharedNamesHaveTheirNumbers) {
    struct Case {
        const char* In;
        TWPMarkupName Name;
        std::vector<TWPMarkupName> Params;
    };
    // Unknown names get wpmnNone. The whole name must match: "spans" is not taken for "span".
    const Case cases[] = {
        {"a href=u>", wpmn_a, {wpmn_href}},
        {"SPAN Style=\"c\" foo=1 class=x>", wpmn_span, {wpmn_style, wpmnNone, wpmn_class}},
        {"td colspan=2 rowspan=3 nowrap>", wpmn_td, {wpmn_colspan, wpmn_rowspan, wpmn_nowrap}},
        {"basefont face=x>", wpmn_basefont, {wpmn_face}},
        {"textboxcode>", wpmn_textboxcode, {}},
        {"spans>", wpmnNone, {}},
        {"/Strike>", wpmn_strike, {}},
    };
    testing::DocumentFixture f;
    for (const Case& c : cases) {
        TWPCustomTextReader reader(&f.doc);
        QByteArray data(c.In);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        reader.InitReadBuffer(&buffer);
        TWPCustomHTMLTag tag;
        tag.ReadCreate(&reader);
        EXPECT_EQ(tag.NameId(), c.Name) << c.In;
        // The sizes must agree before the loop uses the same index for both lists.
        ASSERT_EQ(tag.ParamCount(), int32_t(c.Params.size())) << c.In;
        for (int32_t i = 0; i < tag.ParamCount(); ++i)
            EXPECT_EQ(tag.ParamNameId(i), c.Params[size_t(i)]) << c.In << " " << i;
    }
    // Made by hand: the name's number all the same.
    TWPCustomHTMLTag made(QStringLiteral("TD"), wpXMLOpeningTag);
    made.AddParam(QStringLiteral("ColSpan"), QStringLiteral("4x"));
    EXPECT_EQ(made.NameId(), wpmn_td);
    EXPECT_EQ(made.ParamIndex(wpmn_colspan), 0);
    // Lookup by number and lookup by name must lead to the same parameter. From "4x" the leading
    // digits are used, giving 4; a parameter that is not there gives the default, 7 for rowspan.
    EXPECT_EQ(made.ParamValue(wpmn_colspan, 1), made.ParamValue(QStringLiteral("colspan"), 1));
    EXPECT_EQ(made.ParamValue(wpmn_colspan, 1), 4);
    EXPECT_EQ(made.ParamValue(wpmn_rowspan, 7), 7);
}

// Records the calls of the virtual method, so the test can see which namespaces were announced
// while the tag was being read.
class NamespaceTag : public TWPCustomHTMLTag {
public:
    void NamespaceDeclared(const QString& Prefix, const QString& Value) override {
        Declared << Prefix + QLatin1Char('|') + Value;
    }
    QStringList Declared;
};

TEST(MarkupTagPrefix, NamespacesAreAnnounced) {
    testing::DocumentFixture f;
    TWPCustomTextReader reader(&f.doc);
    // Has to be set before the tag is read, as the declarations are announced during ReadCreate.
    reader.fXMLExpectPrefix = true;
    QByteArray data("w:doc xmlns:w=\"urn:w\" w:val=2>");
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    reader.InitReadBuffer(&b);
    NamespaceTag tag;
    tag.ReadCreate(&reader);
    EXPECT_EQ(tag.Name(), QStringLiteral("w:doc"));
    // One announcement for xmlns:w, with the bare prefix and the value without quotes. The
    // prefixed parameter w:val is not a declaration and causes none.
    EXPECT_EQ(tag.Declared, QStringList{"w|urn:w"});
    EXPECT_EQ(tag.ParamValue(QStringLiteral("w:val"), 0), 2);
}

TEST(MarkupTagParams, Accessors) {
    TWPCustomHTMLTag tag(QStringLiteral("TD"), wpXMLOpeningTag);
    EXPECT_TRUE(tag.NameEqual(QStringLiteral("td")));
    // Names are stored in lower case and found in any case. Values keep their quotes and are
    // stripped by the accessor that reads them.
    tag.AddParam(QStringLiteral("Width"), QStringLiteral("\"12px\""));
    tag.AddParam(QStringLiteral("color"), QStringLiteral("$1F"));
    tag.AddParam(QStringLiteral("name"), QStringLiteral("abc"));
    tag.AddParam(QStringLiteral("flag"), QStringLiteral("'TRUE'"));
    tag.AddParam(QStringLiteral("off"), QStringLiteral("0"));
    tag.AddParam(QStringLiteral("twice"), QStringLiteral("\"'x'\""));
    tag.AddParam(QStringLiteral("pct"), QStringLiteral("50%"));
    EXPECT_EQ(tag.ParamCount(), 7);
    EXPECT_EQ(tag.ParamIndex(QStringLiteral("WIDTH")), 0);
    EXPECT_EQ(tag.ParamName(0), QStringLiteral("width"));
    EXPECT_EQ(tag.ParamName(99), QString());
    // By name, the unit is cut off: "12px" gives 12, and "50%" below gives 50. A "$" marks a
    // hexadecimal number, so $1F is 31. A value without a number, such as abc, gives the default.
    EXPECT_EQ(tag.ParamValue(QStringLiteral("width"), -1), 12);
    EXPECT_EQ(tag.ParamValue(QStringLiteral("color"), -1), 31);
    EXPECT_EQ(tag.ParamValue(QStringLiteral("name"), -1), -1);
    EXPECT_EQ(tag.ParamValue(QStringLiteral("pct"), -1), 50);
    EXPECT_EQ(tag.ParamValue(QStringLiteral("missing"), 7), 7);
    EXPECT_EQ(tag.ParamValue(0, -1), -1); // by index: no cutting of the unit
    EXPECT_EQ(tag.ParamValue(1, -1), 31);
    EXPECT_EQ(tag.ParamValue(-1, -5), -5);
    // ParamString takes off one pair of quotes and leaves the inner one; ParamStringValue, on the
    // same value, takes off both.
    EXPECT_EQ(tag.ParamString(QStringLiteral("twice"), QString()), QStringLiteral("'x'"));
    EXPECT_EQ(tag.ParamStringValue(5), QStringLiteral("x"));
    EXPECT_EQ(tag.ParamStringValue(-1), QString());
    // The value is written in quotes and upper case and still counts as true.
    EXPECT_TRUE(tag.ParamEqualsTrue(QStringLiteral("flag")));
    EXPECT_TRUE(tag.ParamEqualsFalse(QStringLiteral("off")));
    EXPECT_FALSE(tag.ParamEqualsTrue(QStringLiteral("off")));
    EXPECT_TRUE(tag.ParamEqual(QStringLiteral("name"), QStringLiteral("ABC")));
    const QStringList kinds{"none", "abc", "def", "abc"};
    // The last argument affects where a match is looked for: with 0 the "abc" at index 1 is found,
    // with 1 the one at index 3, so the entry at the given index is not itself the result. A value
    // missing from the list gives 0 here, as the third argument is false.
    EXPECT_EQ(tag.ParamStringInArray(QStringLiteral("name"), kinds, false, 0), 1);
    EXPECT_EQ(tag.ParamStringInArray(QStringLiteral("name"), kinds, false, 1), 3);
    EXPECT_EQ(tag.ParamStringInArray(QStringLiteral("off"), kinds, false, 0), 0);
    try {
        // With the third argument true, an unexpected value throws instead. FAIL is reached only
        // if nothing was thrown.
        tag.ParamStringInArray(QStringLiteral("off"), kinds, true, 0);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Param off in <TD> has unexpected value 0!"));
    }
    try {
        // A missing parameter throws as well, with a message of its own. Both messages show the
        // tag name as it was given, in upper case.
        tag.ParamStringInArray(QStringLiteral("gone"), kinds, true, 0);
        FAIL();
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Param gone not found in <TD>!"));
    }
    TWPTextObj obj;
    // The entry uses the spelling passed in, "Name", and not the stored lower-case name. The
    // missing parameter on the next line adds nothing, so the count stays at 1.
    tag.AddExtraParamToObject(QStringLiteral("Name"), &obj);
    tag.AddExtraParamToObject(QStringLiteral("missing"), &obj);
    ASSERT_NE(obj.Extra(), nullptr);
    ASSERT_EQ(obj.Extra()->Count(), 1);
    EXPECT_EQ(obj.Extra()->Strings(0), QStringLiteral("Name=abc"));
}

TEST(MarkupTagParams, NormalizedParamString) {
    struct {
        const char* Value;
        // Result when the last argument is false. Both results are byte arrays because an entity
        // can produce a zero byte, which a C string could not hold.
        QByteArray Utf8;
        // Result when the last argument is true. Entities become cp1252 bytes (&uuml; is FC),
        // while %XX escapes give the bytes they name: %C3%BC stays two bytes here.
        QByteArray Ansi;
    } cases[] = {
        {"a%20b&amp;c", "a b&c", "a b&c"},
        {"100%%x", "100%x", "100%x"},
        {"100%%", "100%%", "100%%"},
        {"x%zz", "xzz", "xzz"},
        {"end%4", "end%4", "end%4"},
        {"&uuml;", "\xC3\xBC", "\xFC"},
        {"&unknown;x", "&unknown;x", "&unknown;x"},
        {"a&#0;b", QByteArray("a\0b", 3), QByteArray("a\0b", 3)},
        {"a&#0;", "a&#0;", "a&#0;"},
        {"&lt", "<", "<"},
        {"%C3%BC", "\xC3\xBC", "\xC3\xBC"},
        // Escaped bytes that are not UTF-8 are read as cp1252.
        {"caf%C3%A9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf%E9", "caf\xC3\xA9", "caf\xE9"},
        {"caf%e9%20x", "caf\xC3\xA9 x", "caf\xE9 x"},
        {"%80", "\xE2\x82\xAC", "\x80"},
        {"%C3", "\xC3\x83", "\xC3"},
        {"%C3%A9%E9", "\xC3\xA9\xC3\xA9", "\xC3\xA9\xE9"},
        {"%E9&amp;%A9", "\xC3\xA9&\xC2\xA9", "\xE9&\xA9"},
        {"%F0%9F%98%80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"%ED%A0%80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "\xED\xA0\x80"},
    };
    // Position matters for some values. "%%" becomes "%" when text follows but stays as it is at
    // the end, and the same holds for "&#0;". A "%" without hex digits after it is dropped ("x%zz"
    // gives "xzz"), unless the text ends too early, as in "end%4". An encoded surrogate,
    // %ED%A0%80, is not valid UTF-8, so its three bytes are read as three cp1252 characters.
    for (const auto& c : cases) {
        TWPCustomHTMLTag tag(QStringLiteral("a"), wpXMLOpeningTag);
        tag.AddParam(QStringLiteral("v"),
                     QLatin1Char('"') + QString::fromLatin1(c.Value) + QLatin1Char('"'));
        EXPECT_EQ(tag.NormalizedParamString(QStringLiteral("v"), QString(), false), c.Utf8)
            << c.Value;
        EXPECT_EQ(tag.NormalizedParamString(QStringLiteral("v"), QString(), true), c.Ansi)
            << c.Value;
    }
    TWPCustomHTMLTag tag(QStringLiteral("a"), wpXMLOpeningTag);
    // The parameter is missing, so the default is used, and it is decoded like a value: %41 is
    // "A".
    EXPECT_EQ(tag.NormalizedParamString(QStringLiteral("v"), QStringLiteral("d%41"), true),
              QByteArray("dA"));
}

} // namespace
} // namespace verbora

namespace verbora {

TEST(MarkupTagParams, AttributeSetsReadANumberFromATag) {
    // The style is given the address of props, so props is declared first and destroyed last.
    TWPRTFProps props;
    TWPTextStyle set(&props);
    TWPCustomHTMLTag tag(QStringLiteral("TD"), wpXMLOpeningTag);
    tag.AddParam(QStringLiteral("width"), QStringLiteral("\"1440px\""));
    // The name is found in any case, and the quotes and the unit are left out of the number:
    // "1440px" is stored as 1440.
    EXPECT_TRUE(set.ASetFromHTMLTag(WPAT_COLWIDTH, &tag, QStringLiteral("WIDTH")));
    EXPECT_EQ(set.AGetDef(WPAT_COLWIDTH, 0), 1440);
    // Without the parameter the call returns false and the attribute stays unset, rather than
    // being stored as 0. A null tag is accepted and gives false as well.
    EXPECT_FALSE(set.ASetFromHTMLTag(WPAT_BoxHeight, &tag, QStringLiteral("height")));
    EXPECT_FALSE(set.AHasAttrib(WPAT_BoxHeight));
    EXPECT_FALSE(set.ASetFromHTMLTag(WPAT_BoxHeight, nullptr, QStringLiteral("height")));
}

} // namespace verbora
