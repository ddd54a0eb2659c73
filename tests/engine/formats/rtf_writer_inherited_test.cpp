// The inherited attribute values the RTF writer remembers while writing
// are those the paragraphs give when asked one by one: for every paragraph
// of deeply nested tables with values set at different levels, and of every
// file of the RTF fuzz corpus, and for every attribute code.
#include "format_fixture.h"

#include "engine/formats/rtf_writer_inherited.h"
#include "engine/model/paragraph.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>

namespace verbora {
namespace {

using testing::Document;
using testing::ReadAs;

// Compares every paragraph and code; counts the paragraphs.
void ExpectSameAsAsked(TWPRTFDataBlock* block, const std::string& what, int& paragraphs) {
    TWPInheritedValues remembered;
    paragraphs = 0;
    // Twice, so that the second round answers from what the first left.
    for (int round = 0; round < 2; ++round) {
        for (TParagraph* p = block ? block->FirstPar() : nullptr; p; p = p->Next()) {
            if (round == 0) ++paragraphs;
            for (int code = 1; code < 256; ++code) {
                int32_t asked = 0, got = 0;
                const bool has = p->AGetInherited(uint8_t(code), asked);
                const bool hasGot = remembered.Get(p, uint8_t(code), got);
                ASSERT_EQ(hasGot, has) << what << ": code " << code;
                if (has) {
                    ASSERT_EQ(got, asked) << what << ": code " << code;
                }
            }
        }
    }
}

// Tables nested `depth` deep, each level with a paragraph of a style before
// the next table; `words` go where the depth given with them is reached.
QByteArray NestedTables(int depth, const std::map<int, QByteArray>& words) {
    QByteArray rtf = "{\\rtf1{\\stylesheet{\\s1\\keep Kept;}{\\s2\\qc Centred;}}";
    for (int d = 1; d <= depth; ++d) {
        const auto it = words.find(d);
        rtf += "\\pard\\intbl\\itap" + QByteArray::number(d) + (d % 2 ? "\\s1" : "\\s2") +
               (it != words.end() ? it->second : QByteArray()) + " level\\par";
    }
    for (int d = depth; d > 1; --d)
        rtf += "\\pard\\intbl\\itap" + QByteArray::number(d) +
               " x\\nestcell{\\*\\nesttableprops\\trowd\\clcbpat2\\cellx100\\nestrow}";
    rtf += "\\pard\\intbl x\\cell\\row\\pard\\par}";
    return rtf;
}

class RtfWriterInherited : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

TEST_F(RtfWriterInherited, DeeplyNestedTablesAnswerAsAsked) {
    struct Case {
        const char* what;
        int depth;
        std::map<int, QByteArray> words;
    };
    const Case cases[] = {
        {"nothing set above", 20, {}},
        {"keep with next at the top", 20, {{1, "\\keepn\\wpparprot1"}}},
        {"values at several levels",
         30,
         {{2, "\\keepn"},
          {7, "\\li400\\sb120"},
          {15, "\\wpparprot1\\qr"},
          {29, "\\sl360\\slmult1"}}},
        {"values only deep down", 40, {{38, "\\keepn\\ri200"}}},
    };
    for (const Case& c : cases) {
        Document doc;
        TWPRTFDataBlock* block =
            ReadAs(doc.doc, NestedTables(c.depth, c.words), QStringLiteral("RTF"));
        ASSERT_TRUE(block) << c.what;
        int paragraphs = 0;
        ExpectSameAsAsked(block, c.what, paragraphs);
        // Each level is a table, a row, a cell and its paragraphs.
        EXPECT_GT(paragraphs, 3 * c.depth) << c.what;
    }
}

TEST_F(RtfWriterInherited, CorpusFilesAnswerAsAsked) {
    const QDir dir(testing::SourceRoot() + QStringLiteral("/fuzz/corpus/rtf_reader"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << dir.path().toStdString();
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        // The first byte of a fuzz input picks reader switches.
        const QByteArray rtf = f.readAll().mid(1);
        Document doc;
        TWPRTFDataBlock* block = ReadAs(doc.doc, rtf, QStringLiteral("RTF"));
        if (!block) continue;
        int paragraphs = 0;
        ExpectSameAsAsked(block, name.toStdString(), paragraphs);
    }
}

} // namespace
} // namespace verbora
