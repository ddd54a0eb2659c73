/*
 * Loads small texts into a document through an engine, saves them again and compares bytes and
 * paragraph texts, covering format choice, store options, 16-bit input, partial saves, copying and
 * a failed load. The fixture adds line-based reader and writer classes under the native format
 * name to the global environment, then attaches the engine to a fresh document. Load and Save wrap
 * byte arrays in buffers, and the format name decides which reader or writer runs. OptionsWriter
 * leaves its options in a static field, so a test has to save under the native name before it
 * looks there.
 */
#include "doc_fixture.h"
#include "lines_format.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace verbora {
namespace {
using testing::BlockTexts;
using testing::LinesFormatScope;
using testing::LinesReader;
using testing::LinesWriter;
using testing::RecordingEngine;

// The line format registered a second time under the native format's name,
// and a writer that remembers the store options it was given.
class OptionsWriter : public LinesWriter {
public:
    using LinesWriter::LinesWriter;
    bool WriteHeader() override {
        Seen = FStoreOptions;
        return LinesWriter::WriteHeader();
    }
    // Static because the writer is made by the factory below and the test never holds it. The
    // value survives from one test to the next until another header is written.
    static inline TStoreOptions Seen;
};

// The function-local static gives the same address on each call, so the pointer unregistered in
// the destructor is the one the constructor registered. The empty second entry leaves out the
// check on file contents.
const TVerboraReaderWriterClass* NativeReader() {
    static const TVerboraReaderWriterClass cls{
        QStringLiteral("TNativeLinesReader"),
        {},
        [](const QString& n) {
            return n.compare(QLatin1String("VERBORA"), Qt::CaseInsensitive) == 0;
        },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<LinesReader>(doc);
        }};
    return &cls;
}
const TVerboraReaderWriterClass* NativeWriter() {
    static const TVerboraReaderWriterClass cls{
        QStringLiteral("TNativeLinesWriter"),
        {},
        [](const QString& n) {
            return n.compare(QLatin1String("VERBORA"), Qt::CaseInsensitive) == 0;
        },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<OptionsWriter>(doc);
        }};
    return &cls;
}

class EngineLoadSaveTest : public ::testing::Test {
protected:
    // The document gets its RTF properties before the engine is attached to it.
    EngineLoadSaveTest() {
        GlobalVerboraEnvironment()->RegisterReader({NativeReader()});
        GlobalVerboraEnvironment()->RegisterWriter({NativeWriter()});
        doc.MakeRTFProps();
        engine.SetRTFDataOrProps(&doc, nullptr);
    }
    // The environment is global and would carry these entries into the next test. This body runs
    // before the members are destroyed, so the native classes go first and the formats scope ends
    // last.
    ~EngineLoadSaveTest() override {
        GlobalVerboraEnvironment()->UnRegisterReader({NativeReader()});
        GlobalVerboraEnvironment()->UnRegisterWriter({NativeWriter()});
    }
    // The data is taken by value because QBuffer needs a modifiable array that lives as long as
    // the read. Exceptions from the reader pass through to the caller.
    static bool Load(TWPRTFEngineBasis& e, QByteArray data, const QString& format = QString()) {
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        return e.LoadFromStream(&in, false, format);
    }
    // EXPECT is used since a fatal ASSERT cannot stand in a function that returns a value. After a
    // failed save the caller still gets whatever bytes were written.
    static QByteArray Save(TWPRTFEngineBasis& e, const QString& format = QString()) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(e.SaveToStream(&buffer, format));
        return out;
    }
    TWPRTFDataBlock* BodyBlock() { return doc.Find(wpIsBody, wpraOnAllPages, QString()); }

    // The order matters: members are destroyed from the bottom up, so the engine goes before the
    // document it points to.
    LinesFormatScope formats;
    TWPRTFDataCollectionBase doc;
    RecordingEngine engine;
};

TEST_F(EngineLoadSaveTest, EmptyNamesUseTheEngineFormatsAndTheBodyIsShown) {
    engine.SetTextLoadFormat(QStringLiteral("LINES"));
    engine.SetTextSaveFormat(QStringLiteral("LINES"));
    // Neither a name nor a "#LINES" head line is given, so the reader can only come from the
    // engine's load format.
    ASSERT_TRUE(Load(engine, "eins\nzwei"));
    EXPECT_EQ(BlockTexts(BodyBlock()), QStringList({"eins", "zwei"}));
    EXPECT_EQ(engine.DisplayedText(), BodyBlock());
    EXPECT_EQ(Save(engine), QByteArray("#LINES\neins\nzwei\n"));
    // An explicit name wins over the default.
    EXPECT_EQ(Save(engine, QStringLiteral("RTF")), QByteArray("#LINES-RTF\neins\nzwei\n"));
}

TEST_F(EngineLoadSaveTest, StoreOptionsReachTheWriter) {
    ASSERT_TRUE(Load(engine, "#LINES\nx"));
    EXPECT_TRUE(engine.StoreOptions().contains(soAllStylesInCollection));
    EXPECT_TRUE(engine.StoreOptions().contains(soWriteObjectsAsRTFBinary));
    // Replaces the whole set: the comparison below would fail if one of the two default options
    // were still there.
    engine.SetStoreOptions(TStoreOptions{soNoPageFormatInRTF});
    Save(engine, QStringLiteral("VERBORA"));
    EXPECT_EQ(OptionsWriter::Seen, TStoreOptions{soNoPageFormatInRTF});
}

TEST_F(EngineLoadSaveTest, SqueezedSixteenBitInput) {
    const QByteArray text("#LINES\nab");
    struct Case {
        const char* format;
        QByteArray input;
    };
    // The first input puts a zero byte before each character, so the 9 characters become 18 bytes.
    // The second starts with the two plain bytes "#?" in place of the widened "#", which is why
    // its loop begins at index 1; it also has 18 bytes.
    QByteArray wide, marked("#?");
    for (char c : text)
        wide.append('\0').append(c);
    for (qsizetype k = 1; k < text.size(); ++k)
        marked.append('\0').append(text[k]);
    const Case cases[] = {{"LINES-zap2", wide}, {"LINES-zap1", marked}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(engine, c.input, QLatin1String(c.format))) << c.format;
        // Both cases load into the same document, so a single "ab" after the second round also
        // shows that loading replaces the old text.
        EXPECT_EQ(BlockTexts(BodyBlock()), QStringList({"ab"})) << c.format;
    }
}

TEST_F(EngineLoadSaveTest, SaveWritesTheShownBlockOrTheWholeBody) {
    ASSERT_TRUE(Load(engine, "#LINES\nbody"));
    TWPRTFDataBlock* header = doc.Get(wpIsHeader, wpraOnAllPages, QString());
    header->Clear(true);
    header->AppendNewPar(true)->SetText(QStringLiteral("kopf"));
    engine.SetDisplayedText(header);
    EXPECT_EQ(Save(engine, QStringLiteral("LINES")), QByteArray("#LINES\nkopf\n"));
    // The header is still the displayed text here; the option after the dash alone switches the
    // output to the body.
    EXPECT_EQ(Save(engine, QStringLiteral("LINES-always_save_complete")),
              QByteArray("#LINES\nbody\n"));
}

TEST_F(EngineLoadSaveTest, SelectionIsSavedAsFragment) {
    ASSERT_TRUE(Load(engine, "#LINES\nHallo\nWelt"));
    TParagraph* p1 = BodyBlock()->FirstPar();
    // Runs from offset 2 in "Hallo" to offset 3 in "Welt", end excluded, which leaves "llo" and
    // "Wel". Unlike a full save, the output has no line break after the last paragraph.
    ASSERT_TRUE(doc.CursorSelectText(p1, 2, p1->NextPar(), 3));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(engine.SaveSelectionToStream(&buffer, QStringLiteral("VERBORA")));
    EXPECT_EQ(out, QByteArray("#LINES\nllo\nWel"));
    EXPECT_TRUE(OptionsWriter::Seen.contains(soWriteFragmentCode));
    // The fragment option is added for this one save and must not stay in the engine's own set, or
    // later full saves would carry it.
    EXPECT_FALSE(engine.StoreOptions().contains(soWriteFragmentCode));
}

TEST_F(EngineLoadSaveTest, AssignCopiesTextAndSpecialAttributes) {
    ASSERT_TRUE(Load(engine, "#LINES\nvon\nhier"));
    // The attributes are set on the document, not on the engine, so finding them in the other
    // document shows that Assign copies the data behind the engine.
    doc.SpecialTextAttr(wpHyperlink)->SetBold(tsTRUE);
    doc.SpecialTextAttr(wpTableOfContents)->SetItalic(tsTRUE);

    TWPRTFDataCollectionBase other;
    other.MakeRTFProps();
    RecordingEngine copy;
    copy.SetRTFDataOrProps(&other, nullptr);
    copy.Assign(&engine);
    EXPECT_EQ(BlockTexts(other.Find(wpIsBody, wpraOnAllPages, QString())),
              QStringList({"von", "hier"}));
    EXPECT_EQ(other.SpecialTextAttr(wpHyperlink)->Bold(), tsTRUE);
    EXPECT_EQ(other.SpecialTextAttr(wpTableOfContents)->Italic(), tsTRUE);
    // The source is left as it was.
    EXPECT_EQ(BlockTexts(BodyBlock()), QStringList({"von", "hier"}));
}

TEST_F(EngineLoadSaveTest, FailedLoadKeepsTheShownBody) {
    ASSERT_TRUE(Load(engine, "#LINES\nbleibt"));
    TWPRTFDataBlock* shown = engine.DisplayedText();
    // Set only after the first load has succeeded, so that the second one is the load that throws.
    LinesReader::FailNextParse = true;
    EXPECT_ANY_THROW(Load(engine, "#LINES\nkaputt"));
    // Compares the pointer as well as the text: the very same block has to stay on display, not an
    // equal copy.
    EXPECT_EQ(engine.DisplayedText(), shown);
    EXPECT_EQ(BlockTexts(BodyBlock()), QStringList({"bleibt"}));
}

} // namespace
} // namespace verbora
