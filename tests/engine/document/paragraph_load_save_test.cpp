// Loading content into a paragraph and saving a paragraph through the
// environment's registries, with a small line reader and line writer of
// our own; the saved bytes are read back in the writer's encoding.
#include "doc_fixture.h"
#include "document_dump.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_reader.h"
#include "engine/document/text_writer.h"
#include "platform/codepage.h"
#include "qt_printers.h"
#include "reader_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringEncoder>
#include <optional>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The format string the last reader was given.
QString gLastReaderFormat;

// Each line of the input becomes a paragraph indented by 720 twips; empty
// input gives no paragraph at all.
class IndentedLineReader : public TWPCustomTextReader {
public:
    using TWPCustomTextReader::TWPCustomTextReader;
    // Keeps the format string for the test that looks for switches in it, then passes it on so
    // that the base class still evaluates it.
    void SetOptions(const QString& optstr) override {
        gLastReaderFormat = optstr;
        TWPCustomTextReader::SetOptions(optstr);
    }
    // The base class has to run first, as it sets up the block that is returned. Characters are
    // then read until ReadChar gives a negative value.
    TWPRTFDataBlock* Parse(QIODevice* datastream) override {
        TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        bool open = false;
        for (int32_t c; (c = ReadChar()) >= 0;) {
            // A paragraph is opened by the first character of a line and not by the line end
            // before it. "a\nb" gives two paragraphs, a line end at the very end adds no empty
            // one, and an empty line in between still becomes a paragraph.
            if (!open) {
                NewParagraph(100)->ASet(WPAT_IndentLeft, 720);
                open = true;
            }
            if (c == 10)
                open = false;
            else if (c != 13)
                AppendCodePageChar(uint8_t(c), 1252);
        }
        return block;
    }
    // The class record is a static object, so registering and unregistering use the same pointer.
    // It accepts content that does not start with a brace, and the format name LINES in any case.
    static const TVerboraReaderWriterClass* Class() {
        static const TVerboraReaderWriterClass cls{
            QStringLiteral("TIndentedLineReader"),
            [](const QByteArray& head) { return !head.startsWith('{'); },
            [](const QString& name) {
                return name.compare(QLatin1String("LINES"), Qt::CaseInsensitive) == 0;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
                return std::make_unique<IndentedLineReader>(doc);
            }};
        return &cls;
    }
};

// Writes every paragraph of the range as a line: UTF-16LE for the Unicode
// format, UTF-8 with "-utf8", cp1252 otherwise.
class LineWriter : public TWPCustomTextWriter {
public:
    LineWriter(TWPRTFDataCollectionBase* doc, bool unicode)
        : TWPCustomTextWriter(doc), FUnicode(unicode) {}
    // Walks from s to e in document order, which takes in child paragraphs, and stops after e has
    // been added. The two positions are ignored, so whole paragraphs are written even for a
    // partial range.
    bool WriteText(QIODevice* out, TWPRTFDataBlock*, TParagraph* s, TParagraph* e, int32_t,
                   int32_t) override {
        QString text;
        for (TParagraph* p = s; p; p = p->Next()) {
            text += p->Text() + QLatin1Char('\n');
            if (p == e) break;
        }
        QByteArray bytes;
        // The Unicode format comes first and ignores the UTF-8 switch, which matters for the plain
        // writer alone.
        if (FUnicode) {
            QStringEncoder enc(QStringEncoder::Utf16LE);
            bytes = enc(text);
        } else if (OptUTF8()) {
            bytes = text.toUtf8();
        } else {
            bytes = kesto::platform::ToCp1252(text);
        }
        // A short write counts as failure, because the number of bytes written has to match.
        return out->write(bytes) == bytes.size();
    }
    // Two records share the writer class and differ in format name and in the flag given to the
    // constructor. They have no content test, so a writer is chosen by its name.
    static const TVerboraReaderWriterClass* Class(bool unicode) {
        static const TVerboraReaderWriterClass plain{
            QStringLiteral("TLineWriter"),
            {},
            [](const QString& name) {
                return name.compare(QLatin1String("LINES"), Qt::CaseInsensitive) == 0;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
                return std::make_unique<LineWriter>(doc, false);
            }};
        static const TVerboraReaderWriterClass wide{
            QStringLiteral("TUnicodeLineWriter"),
            {},
            [](const QString& name) {
                return name.compare(QLatin1String("UNICODELINES"), Qt::CaseInsensitive) == 0;
            },
            [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
                return std::make_unique<LineWriter>(doc, true);
            }};
        return unicode ? &wide : &plain;
    }

private:
    bool FUnicode;
};

// Gives a test the paragraph "alt" followed by its sibling "danach". The sibling is there to show
// that loading into the first one leaves its neighbour alone.
class ParagraphLoadSave : public ::testing::Test {
protected:
    ParagraphLoadSave() {
        env = GlobalVerboraEnvironment();
        env->RegisterReader({IndentedLineReader::Class()});
        env->RegisterWriter({LineWriter::Class(false), LineWriter::Class(true)});
        // The document is created once reader and writers are registered, and the destructor
        // reverses this order. Holding it in an optional allows it to be destroyed before the
        // classes are taken out of the registry.
        f.emplace();
        body = f->doc.Append(wpIsBody, wpraIgnored, QString());
        par = body->FirstPar();
        par->InsertQuickly(0, "alt", 0);
        after = new TParagraph(body);
        after->InsertQuickly(0, "danach", 0);
        par->SetNextPar(after);
    }
    ~ParagraphLoadSave() override {
        f.reset();
        env->UnRegisterReader({IndentedLineReader::Class()});
        env->UnRegisterWriter({LineWriter::Class(false), LineWriter::Class(true)});
    }
    // Dumps the body with a bar between paragraphs and a leading space for a child, so "eins|
    // zwei|danach" is a paragraph with one child and then a sibling.
    QString Tree() { return DumpTree(body->FirstPar()); }
    UnitScope unit;
    TVerboraBasicEnviroment* env = nullptr;
    std::optional<DocumentFixture> f;
    TWPRTFDataBlock* body = nullptr;
    TParagraph* par = nullptr;
    TParagraph* after = nullptr;
};

// The steps build on one another. Without options the first line replaces the paragraph's own text
// and the rest become its children; with wploadpar_AsChildrenPar the text stays and all lines
// become children. In both cases the old children go.
TEST_F(ParagraphLoadSave, LoadingReplacesOrAddsChildren) {
    EXPECT_TRUE(par->LoadFromString("nur", "LINES", QString(), {}));
    EXPECT_EQ(Tree(), "nur|danach");
    EXPECT_TRUE(par->LoadFromString("eins\nzwei\ndrei", "LINES", QString(), {}));
    EXPECT_EQ(Tree(), "eins| zwei| drei|danach");
    EXPECT_TRUE(par->LoadFromString("x\ny", "LINES", QString(), {wploadpar_AsChildrenPar}));
    EXPECT_EQ(Tree(), "eins| x| y|danach");
    EXPECT_EQ(par->ChildPar()->AGetDef(WPAT_IndentLeft, 0), 720);
    EXPECT_TRUE(par->LoadFromString("x\ny", "LINES", QString(),
                                    {wploadpar_AsChildrenPar, wploadpar_ClearIndents}));
    // The reader indents its paragraphs by 720, so a value of 0 shows that wploadpar_ClearIndents
    // removed the indent after reading.
    EXPECT_EQ(par->ChildPar()->AGetDef(WPAT_IndentLeft, 0), 0);
    // Content without a paragraph: false, and one empty child when asked.
    EXPECT_FALSE(par->LoadFromString("", "LINES", QString(),
                                     {wploadpar_AsChildrenPar, wploadpar_MinOneChild}));
    EXPECT_EQ(Tree(), "eins| |danach");
    // An unknown format name falls back to the content; content no reader
    // accepts changes nothing.
    EXPECT_FALSE(par->LoadFromString("{rtf", "NOSUCHFORMAT", QString(), {}));
    EXPECT_EQ(Tree(), "eins| |danach");
    // By content.
    EXPECT_TRUE(par->LoadFromString("auto", {}));
    EXPECT_EQ(Tree(), "auto|danach");
    EXPECT_FALSE(par->LoadFromString("{rtf", {}));
    // The temporary blocks are gone again.
    for (int i = 0; i < f->doc.Count(); ++i)
        EXPECT_NE(f->doc.Items(i)->Kind(), wpIsLoadedBody);
    // The paragraph itself was filled and not exchanged, so its place in the tree and the link to
    // its sibling are as before.
    EXPECT_EQ(par->ParentPar(), nullptr);
    EXPECT_EQ(par->NextPar(), after);
}

TEST_F(ParagraphLoadSave, LoadingIntoACellJoinsTheFirstLine) {
    TParagraph* table = TParagraph::CreateTable(par);
    TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
    EXPECT_TRUE(cell->LoadFromString("a\nb", "LINES", QString(), {}));
    EXPECT_EQ(cell->Text(), "a");
    ASSERT_NE(cell->ChildPar(), nullptr);
    EXPECT_EQ(cell->ChildPar()->Text(), "b");
    EXPECT_EQ(cell->AGetDef(WPAT_IndentLeft, 0), 720); // codes 1 to 59 of the first line
    // Taking over the attributes of the first line must not cost the cell its table property, or
    // it would turn into ordinary text within the row.
    EXPECT_TRUE(cell->prop.contains(paprIsTable));
}

// The option reaches the reader as a switch in its format string. The string is overwritten by the
// next load, so it is checked directly after each one.
TEST_F(ParagraphLoadSave, WritingAttributesSwitch) {
    par->LoadFromString("a", "LINES", QString(), {wploadpar_UseWritingAttr});
    EXPECT_TRUE(gLastReaderFormat.contains("-usewriteattr")) << gLastReaderFormat.toStdString();
    par->LoadFromString("a", "LINES", QString(), {});
    EXPECT_FALSE(gLastReaderFormat.contains("-usewriteattr")) << gLastReaderFormat.toStdString();
}

TEST_F(ParagraphLoadSave, SavedTextKeepsEveryCharacterInTheWritersEncoding) {
    par->SetText(QString::fromUtf8("Grüße €"));
    par->AppendChild()->SetText(QString::fromUtf8("Ωmega ł"));
    par->AppendChild()->SetText("zwei");
    // The suffix on the format name is an option for the writer, here the one for UTF-8. The first
    // argument decides whether the paragraph itself is saved: false includes it, true saves just
    // its children.
    EXPECT_EQ(par->SaveToString(false, "LINES-utf8"),
              QString::fromUtf8("Grüße €\nΩmega ł\nzwei\n"));
    EXPECT_EQ(par->SaveToString(true, "UNICODELINES"), QString::fromUtf8("Ωmega ł\nzwei\n"));
    // cp1252 holds the first line; the rest comes back as the writer's
    // replacement characters.
    const QString ansi = par->SaveToString(false, "LINES");
    // Only the beginning is compared: cp1252 has the umlaut, the sharp s and the euro sign, but
    // neither the omega nor the Polish letter of the second line.
    EXPECT_TRUE(ansi.startsWith(QString::fromUtf8("Grüße €\n"))) << ansi.toStdString();
    EXPECT_EQ(after->SaveToString(true, "LINES"), "");
    EXPECT_EQ(TParagraph::SaveToString(nullptr, false, "LINES"), "");
    EXPECT_EQ(par->SaveToString(false, "NOSUCHFORMAT"), "");

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving to a stream leaves the writer's bytes as they are, with no decoding back to a string,
    // so the result is compared as bytes.
    EXPECT_EQ(after->SaveToStream(&buffer, false, "LINES-utf8"), 1);
    EXPECT_EQ(bytes, QByteArray("danach\n"));
}

} // namespace
