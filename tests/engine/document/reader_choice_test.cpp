/*
 * Checks which registered class a document picks for reading or writing, given a format name, a
 * file extension and, for readers, the first bytes of the data. The fixture registers small fake
 * classes that differ in the names and content markers they accept, and the tests compare the
 * address of the chosen class with the expected one. No text is parsed or written. Registration
 * order matters, because several classes can accept the same input.
 */
#include "doc_fixture.h"
#include "lines_format.h"

#include "engine/document/document_collection.h"
#include "engine/document/environment.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace verbora {
namespace {
using testing::LineTextReader;
using testing::UnitScope;

// Reader and writer classes that accept a name, and content starting with
// a marker.
TVerboraReaderWriterClass Named(const char* className, QStringList names, QByteArray marker = {}) {
    // An empty marker means that the class never recognizes content. Names must match in full
    // apart from case. The factory makes a LineTextReader even for the writer entries, which is
    // enough because only the class address is compared.
    return TVerboraReaderWriterClass{
        QString::fromLatin1(className),
        [marker](const QByteArray& head) { return !marker.isEmpty() && head.startsWith(marker); },
        [names](const QString& n) { return names.contains(n, Qt::CaseInsensitive); },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<LineTextReader>(doc);
        }};
}

class ReaderChoiceTest : public ::testing::Test {
protected:
    ReaderChoiceTest() {
        doc.MakeRTFProps();
        // html comes before xml although both accept content starting with "<", so the choice of
        // xml for "<x>" cannot come from the order.
        env()->RegisterReader({&html, &rtf, &unicode, &xml, &ansi, &other});
        env()->RegisterWriter({&wrtf, &whtml});
    }
    // The environment was given addresses of members, so they are taken out before the members are
    // destroyed.
    ~ReaderChoiceTest() override {
        env()->UnRegisterReader({&html, &rtf, &unicode, &xml, &ansi, &other});
        env()->UnRegisterWriter({&wrtf, &whtml});
    }
    static TVerboraBasicEnviroment* env() { return GlobalVerboraEnvironment(); }
    // Runs the choice over a fresh buffer and reports where it left the read position, which is
    // where a reader would start.
    const TVerboraReaderWriterClass* Reader(const QByteArray& data, const QString& format,
                                            const QString& ext, qint64* posAfter = nullptr) {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const TVerboraReaderWriterClass* c = doc.GetReaderClass(&buffer, format, ext);
        if (posAfter) *posAfter = buffer.pos();
        return c;
    }
    // Declared first, so the unit is started before the document is built and shut down after it
    // is gone.
    UnitScope unit;
    TWPRTFDataCollectionBase doc;
    TVerboraReaderWriterClass html = Named("THTMLReader", {"HTML"}, "<");
    TVerboraReaderWriterClass rtf = Named("TRTFReader", {"RTF"}, "{\\rtf");
    TVerboraReaderWriterClass unicode = Named("TUnicodeReader", {"UNICODE"});
    TVerboraReaderWriterClass xml = Named("TXMLReader", {"XML"}, "<");
    TVerboraReaderWriterClass ansi = Named("TANSIReader", {"ANSI", "TXT"});
    TVerboraReaderWriterClass other = Named("TOtherReader", {"ODT"});
    TVerboraReaderWriterClass wrtf = Named("TRTFWriter", {"RTF"});
    TVerboraReaderWriterClass whtml = Named("THTMLWriter", {"HTML"});
};

TEST_F(ReaderChoiceTest, ReadersByNameMarkContentAndExtension) {
    struct Case {
        const char* what;
        QByteArray data;
        const char* format;
        const char* ext;
        const TVerboraReaderWriterClass* expected;
    };
    // The fake classes know just the bare names, so ".odt" shows that the dot is removed and
    // ".htm" that it is taken as HTML.
    const std::vector<Case> cases = {
        {"by name", "{\\rtf1}", "RTF-onlybody", "", &rtf},
        {"leading dot", "x", ".odt", "", &other},
        {"content", "{\\rtf1}", "AUTO", "", &rtf},
        {"HTML readers only when no other accepts", "<x>", "AUTO", "", &xml},
        {"no content test for xml", "{\\rtf1}", "AUTO", ".XML", &xml},
        {"extension", "plain", "AUTO", ".htm", &html},
        {"extension asked of the readers", "plain", "", "odt", &other},
        {"plain text", "plain", "", "", &ansi},
        {"unicode mark", QByteArray("\xff\xfeH\0", 4), "AUTO", "", &unicode},
        {"mark with another name", QByteArray("\xff\xfeH\0", 4), "RTF", "", &rtf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 pos = -1;
        EXPECT_EQ(Reader(c.data, c.format, c.ext, &pos), c.expected);
        // Choosing the unicode reader skips the two mark bytes FF FE; in the other cases the data
        // is left at its start, even when marked data goes to the reader named "RTF".
        EXPECT_EQ(pos, c.expected == &unicode ? 2 : 0);
    }
    // With xml gone no other reader accepts "<", and html gets its turn.
    env()->UnRegisterReader({&xml});
    EXPECT_EQ(Reader("<x>", "AUTO", ""), &html);
}

TEST_F(ReaderChoiceTest, WritersByNameExtensionAndTheRTFFallback) {
    struct Case {
        const char* format;
        const char* ext;
        const TVerboraReaderWriterClass* expected;
    };
    // An unknown extension falls back to RTF under "AUTO", but gives null under an empty format.
    // With both empty RTF is used again, while a named format without a writer gives null.
    for (const Case& c :
         {Case{"HTML", "", &whtml}, Case{"AUTO", ".htm", &whtml}, Case{"AUTO", "", &wrtf},
          Case{"AUTO", "xyz", &wrtf}, Case{"", "xyz", nullptr}, Case{"", "", &wrtf},
          Case{"ODT-x", "", nullptr}})
        EXPECT_EQ(doc.GetWriterClass(c.format, c.ext), c.expected) << c.format << " " << c.ext;
}

} // namespace
} // namespace verbora
