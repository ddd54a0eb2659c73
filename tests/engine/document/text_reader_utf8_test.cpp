#include "engine/document/markup_tag.h"
#include "engine/document/text_reader_utf8.h"
#include "reader_fixture.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

namespace verbora {
namespace {

// One decoder for text and attribute values: each row is read under both
// stray-byte rules, straight from the decoder and, for the attribute rule,
// as a tag's attribute value (a quote after the bytes ends the value).
struct Utf8Case {
    const char* name;
    QByteArray bytes; // the lead byte first
    char32_t text;    // code point under Utf8StrayByte::Cp1252
    char32_t value;   // code point under Utf8StrayByte::Replacement
    int32_t next;     // the byte read after the sequence (-1: none)
};

const Utf8Case kCases[] = {
    {"two bytes", "\xC3\xBC", U'\u00FC', U'\u00FC', -1},
    {"three bytes", "\xE2\x82\xAC", U'\u20AC', U'\u20AC', -1},
    {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', U'\U0001F600', -1},
    {"stray continuation byte", "\x80x", U'\u20AC', U'\uFFFD', 'x'},
    {"stray 11111xxx byte", "\xFFx", U'\u00FF', U'\uFFFD', 'x'},
    {"cut by a quote", "\xC3\"", U'\uFFFD', U'\uFFFD', '"'},
    {"cut by a tag", "\xE2\x82<", U'\uFFFD', U'\uFFFD', '<'},
    {"cut by the end", "\xE2\x82", U'\uFFFD', U'\uFFFD', -1},
    {"surrogate", "\xED\xA0\x80", U'\uFFFD', U'\uFFFD', -1},
    {"above U+10FFFF", "\xF4\x90\x80\x80", U'\uFFFD', U'\uFFFD', -1},
};

class Utf8Decoder : public ::testing::TestWithParam<int> {
protected:
    TWPCustomTextReader& Attach(const QByteArray& data) {
        dev = testing::InputDevice(data, GetParam(), holder);
        reader.InitReadBuffer(dev.get());
        return reader;
    }
    testing::UnitScope unit;
    testing::DocumentFixture f;
    TWPCustomTextReader reader{&f.doc};
    QByteArray holder;
    std::unique_ptr<QIODevice> dev;
};

TEST_P(Utf8Decoder, EachRuleDecodesTheSameSequences) {
    for (const Utf8Case& c : kCases) {
        for (const auto& [rule, expected] : {std::pair{Utf8StrayByte::Cp1252, c.text},
                                             std::pair{Utf8StrayByte::Replacement, c.value}}) {
            TWPCustomTextReader& r = Attach(c.bytes);
            const int32_t lead = r.ReadChar();
            EXPECT_EQ(ReadUtf8Rest(r, lead, rule), expected) << c.name;
            EXPECT_EQ(r.ReadChar(), c.next) << c.name;
        }
    }
}

// The attribute use: the value keeps the decoder's answer, and the byte
// that cut a sequence still ends the value or follows in it.
TEST_P(Utf8Decoder, AttributeValuesUseTheReplacementRule) {
    reader.FNowUTF8 = true;
    for (const Utf8Case& c : kCases) {
        if (c.next == '<') continue; // a "<" inside a quoted value is part of it
        Attach("p title=\"" + c.bytes + "\">");
        TWPCustomHTMLTag tag;
        tag.ReadCreate(&reader);
        QString expected = QString::fromUcs4(&c.value, 1);
        if (c.next > 0 && c.next != '"') expected += QChar(char16_t(c.next));
        EXPECT_EQ(tag.ParamString(QStringLiteral("title"), QString()), expected) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, Utf8Decoder, ::testing::Values(0, 1, 2));

} // namespace
} // namespace verbora
