/*
 * Exercises a text block through its content views: the string list from Lines(), the formatted
 * text from RtfText(), and a separate object that keeps contents as bytes and exchanges them with
 * an engine. The fixture gives each test a document with a body block and an attached recording
 * engine. Tests usually set the paragraphs with Fill, act through one view and read the paragraphs
 * back with BlockTexts, so a view cannot merely agree with itself. The static members of
 * LinesReader and LinesWriter are shared by all tests; they force a failing parse or show what the
 * last save did.
 */
#include "engine/document/block_contents.h"

#include "doc_fixture.h"
#include "lines_format.h"

#include "engine/document/document_collection.h"
#include "engine/document/engine_basis.h"
#include "engine/document/text_block.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace verbora {
namespace {
using testing::BlockTexts;
using testing::LinesFormatScope;
using testing::LinesReader;
using testing::LinesWriter;
using testing::RecordingEngine;

// Members are destroyed in reverse order of declaration, so their order below is part of the
// setup.
class BlockContentsTest : public ::testing::Test {
protected:
    // The properties are made before the engine is attached and the body is fetched. The body
    // pointer is borrowed from the document.
    BlockContentsTest() {
        doc.MakeRTFProps();
        engine.SetRTFDataOrProps(&doc, nullptr);
        body = doc.Get(wpIsBody, wpraOnAllPages, QString());
    }
    // Replaces the whole content with one paragraph per string, so a test can call it again
    // halfway to start from a known state.
    void Fill(const QStringList& texts) {
        body->Clear(true);
        for (const QString& t : texts)
            body->AppendNewPar(true)->SetText(t);
    }
    // Counts over everything the engine has recorded so far. Fill and earlier steps may add to it,
    // so tests compare with a value taken before the step they check.
    int Reformats() const {
        const auto codes = engine.Codes();
        return int(std::count(codes.begin(), codes.end(), WPMSG_Reformat));
    }
    // Declared first and therefore destroyed last, after the engine and the document.
    LinesFormatScope formats;
    TWPRTFDataCollectionBase doc;
    RecordingEngine engine; // leaves the document before it goes
    TWPRTFDataBlock* body = nullptr;
};

// ---------------------------------------------------------------------
// String view

TEST_F(BlockContentsTest, StringsInsertAddDeleteKeepParagraphOrder) {
    struct Case {
        const char* what;
        std::function<void(TWPRtfStrings&)> op;
        QStringList expected;
    };
    // Each operation starts from the lines A and B. Insert at 7 is past the end and appends
    // instead of throwing, unlike Put and Delete with a wrong index. Add returns the index of the
    // new line, here 2.
    const std::vector<Case> cases = {
        {"insert in the middle", [](TWPRtfStrings& s) { s.Insert(1, "s"); }, {"A", "s", "B"}},
        {"insert at 0", [](TWPRtfStrings& s) { s.Insert(0, "s"); }, {"s", "A", "B"}},
        {"insert past the end", [](TWPRtfStrings& s) { s.Insert(7, "s"); }, {"A", "B", "s"}},
        {"add", [](TWPRtfStrings& s) { EXPECT_EQ(s.Add("s"), 2); }, {"A", "B", "s"}},
        {"add strings",
         [](TWPRtfStrings& s) {
             s.AddStrings({"x", "y"});
         },
         {"A", "B", "x", "y"}},
        {"delete", [](TWPRtfStrings& s) { s.Delete(0); }, {"B"}},
        {"put", [](TWPRtfStrings& s) { s.Put(1, "b2"); }, {"A", "b2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled on every pass, so no case sees the changes of the one before.
        Fill({"A", "B"});
        TWPRtfStrings* lines = body->Lines();
        c.op(*lines);
        EXPECT_EQ(BlockTexts(body), c.expected);
        // Count and ToStringList must agree with the paragraphs themselves, not only with each
        // other.
        EXPECT_EQ(lines->Count(), c.expected.size());
        EXPECT_EQ(lines->ToStringList(), c.expected);
    }
}

TEST_F(BlockContentsTest, StringsRejectWrongIndexes) {
    Fill({"A", "B"});
    TWPRtfStrings* lines = body->Lines();
    // With two lines the valid indexes are 0 and 1, so 2 is the first one past the end.
    for (int32_t bad : {-1, 2, 100}) {
        SCOPED_TRACE(bad);
        try {
            lines->Get(bad);
            // Reached only if Get returns. The explicit try is needed because the message is
            // compared as well, not just the exception type.
            ADD_FAILURE() << "no exception";
        } catch (const EWPException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(WPMsgWrongIndex));
        }
        EXPECT_THROW(lines->Put(bad, "x"), EWPException);
        EXPECT_THROW(lines->Delete(bad), EWPException);
    }
    // A rejected call must not have changed part of the block before it threw.
    EXPECT_EQ(BlockTexts(body), QStringList({"A", "B"}));
    // An empty block has nothing to delete.
    body->Clear(true);
    // The index check does not apply to an empty block: 5 passes quietly here, although an index
    // past the end throws as soon as there are lines.
    EXPECT_NO_THROW(lines->Delete(5));
    EXPECT_EQ(lines->Count(), 0);
}

TEST_F(BlockContentsTest, StringsCountATableOnceAndLeaveItsText) {
    Fill({"A"});
    TParagraph* table = body->CreateTable(body->_FFirstPar());
    table->AppendNewRow();
    TParagraph* cell = table->RowFirst()->AppendNewCell();
    cell->SetText("cell");
    TWPRtfStrings* lines = body->Lines();
    // One text paragraph and one table make two lines; the row and the cell inside the table add
    // nothing to the count.
    ASSERT_EQ(lines->Count(), 2);
    const int before = Reformats();
    // Index 1 is the table. Put neither throws nor writes into it, yet it still asks for a
    // reformat.
    lines->Put(1, "replaced");
    EXPECT_EQ(cell->Text(), "cell");
    EXPECT_EQ(table->ParagraphType(), wpIsTable);
    EXPECT_GT(Reformats(), before);
}

TEST_F(BlockContentsTest, StringsReformatOnlyWhenTheUpdateEnds) {
    Fill({"A"});
    TWPRtfStrings* lines = body->Lines();
    // Taken after Fill, so messages from the setup do not count.
    const int before = Reformats();
    lines->BeginUpdate();
    lines->Add("x");
    lines->Insert(0, "y");
    EXPECT_EQ(Reformats(), before);
    lines->EndUpdate();
    // Two changes inside the bracket lead to exactly one message, sent by EndUpdate.
    EXPECT_EQ(Reformats(), before + 1);
    EXPECT_EQ(BlockTexts(body), QStringList({"y", "A", "x"}));
}

TEST_F(BlockContentsTest, StringsConvertToAndFromTheCodePage) {
    Fill({QString::fromUtf8("Preis 5 €")});
    TWPRtfStrings* lines = body->Lines();
    lines->SetCodepage(1252);
    // With a code page set, each character of the string carries one byte of that code page. The
    // euro sign is 0x80 in 1252, hence the Latin-1 literal.
    EXPECT_EQ(lines->Get(0), QString::fromLatin1("Preis 5 \x80"));
    lines->Put(0, QString::fromLatin1("\x80 und \xe4"));
    // Code page 0 shows the stored Unicode text, which proves that Put converted 0x80 and 0xE4 on
    // the way in.
    lines->SetCodepage(0);
    EXPECT_EQ(lines->Get(0), QString::fromUtf8("€ und ä"));
}

// ---------------------------------------------------------------------
// Contents as formatted text

TEST_F(BlockContentsTest, ContentsRoundTripThroughTheChosenReader) {
    Fill({"eins", QString::fromUtf8("zwei ä")});
    TWPRTFDataContents* contents = body->RtfText();
    contents->SetFormat("LINES");
    const QByteArray text = contents->AsString();
    EXPECT_EQ(text, QByteArray("#LINES\neins\nzwei \xe4\n"));

    // Different text first, so the expected lines can only come from the load.
    Fill({"other"});
    const int blocks = doc.Count();
    contents->SetAsString(text); // the reader is chosen by content
    EXPECT_EQ(BlockTexts(body), QStringList({"eins", QString::fromUtf8("zwei ä")}));
    // Loading must not leave an additional block in the document.
    EXPECT_EQ(doc.Count(), blocks);
    const auto codes = engine.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), WPMSG_LoadFinished), codes.end());
}

TEST_F(BlockContentsTest, FailedLoadsLeaveTheBlockAsItWas) {
    Fill({"keep", "me"});
    TWPRTFDataContents* contents = body->RtfText();
    const int blocks = doc.Count();

    // Set directly before the load it has to break. The header is known, so the failure happens in
    // the reader and not in the choice of one.
    LinesReader::FailNextParse = true;
    EXPECT_FALSE(contents->LoadFromString("#LINES\nnew\n", QString()));
    EXPECT_EQ(BlockTexts(body), QStringList({"keep", "me"}));
    EXPECT_EQ(doc.Count(), blocks); // the half-made block is gone too

    EXPECT_FALSE(contents->LoadFromString("no reader knows this", QString()));
    EXPECT_EQ(BlockTexts(body), QStringList({"keep", "me"}));

    // Contents without a block report failure from loading and saving instead of throwing.
    TWPRTFDataContents orphan(nullptr);
    EXPECT_FALSE(orphan.LoadFromString("#LINES\nx\n", QString()));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_FALSE(orphan.SaveToStream(&out, "LINES"));
}

TEST_F(BlockContentsTest, StoredDataIsWrittenByTheAutoChoiceWhateverTheFormat) {
    TWPRTFDataContents* contents = body->RtfText();
    body->Clear(true);
    EXPECT_FALSE(contents->HasStoredData());
    Fill({"stored"});
    contents->SetFormat("LINES");
    ASSERT_TRUE(contents->HasStoredData());
    // Reset after HasStoredData, so the count covers the StoredData call alone.
    LinesWriter::Writes = 0;
    const QByteArray data = contents->StoredData();
    // The format is set to LINES, yet the header is that of the RTF choice: StoredData does not
    // follow SetFormat.
    EXPECT_EQ(data, QByteArray("#LINES-RTF\nstored\n"));
    EXPECT_EQ(LinesWriter::Writes, 1);
    // The save format is taken as the extension of an "AUTO" choice: a
    // known one picks its writer, an unknown one falls back to RTF.
    EXPECT_EQ(contents->AsANSIString("LINES"), QByteArray("#LINES\nstored\n"));
    EXPECT_EQ(contents->AsANSIString("UNKNOWN"), data);

    Fill({"x"});
    contents->SetStoredData(data);
    EXPECT_EQ(BlockTexts(body), QStringList({"stored"}));
}

TEST_F(BlockContentsTest, AssignCopiesTextOrClearsToOneEmptyParagraph) {
    Fill({"a", "b"});
    TWPRTFDataBlock* other = doc.Append(wpIsHeader, wpraOnAllPages, QString());
    other->AppendNewPar(true)->SetText("old");
    body->RtfText()->SetFormat("LINES");
    // Assign takes over the format together with the text, as the check on Format shows.
    other->RtfText()->Assign(body);
    EXPECT_EQ(BlockTexts(other), QStringList({"a", "b"}));
    EXPECT_EQ(other->RtfText()->Format(), "LINES");

    // The cast picks the overload for a block. A null source leaves one empty paragraph, not a
    // block without paragraphs.
    other->RtfText()->Assign(static_cast<const TWPRTFDataBlock*>(nullptr));
    EXPECT_EQ(BlockTexts(other), QStringList({""}));
}

// ---------------------------------------------------------------------
// Contents kept as bytes

TEST_F(BlockContentsTest, BlobApplyNeedsAnEngineOnlyForData) {
    TWPRTFBlobContents blob;
    EXPECT_NO_THROW(blob.Apply()); // empty: nothing, even without an engine
    blob.SetAsString("#LINES\nx\n");
    try {
        blob.Apply();
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(WPMsgApplyNotPossible));
    }
    EXPECT_THROW(blob.ApplyDontLoadVars(), EWPException);
    try {
        blob.Update();
        ADD_FAILURE() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(WPMsgUpdateNotPossible));
    }
    int fired = 0;
    // With a handler set, Apply calls it once with the blob itself and no longer throws for the
    // lack of an engine.
    blob.OnApply = [&](TWPRTFBlobContents* s) {
        EXPECT_EQ(s, &blob);
        ++fired;
    };
    blob.Apply();
    EXPECT_EQ(fired, 1);
}

TEST_F(BlockContentsTest, BlobAppliesToAndUpdatesFromItsEngine) {
    TWPRTFBlobContents blob(&engine);
    blob.SetAsString("#LINES\nfrom\nblob\n");
    blob.Apply();
    // Looked up again, so the test does not depend on the fixture's pointer outliving the load.
    TWPRTFDataBlock* loaded = doc.Find(wpIsBody, wpraOnAllPages, QString());
    EXPECT_EQ(BlockTexts(loaded), QStringList({"from", "blob"}));

    blob.SetFormat("LINES");
    // Set to the opposite of the expected value, so that only a real save can turn it to true.
    LinesWriter::LastOptions = false;
    blob.Update();
    EXPECT_EQ(blob.AsString(), QByteArray("#LINES\nfrom\nblob\n"));
    EXPECT_TRUE(LinesWriter::LastOptions); // page size left out while saving
    // The option belongs to the save alone; the engine's own set must not carry it afterwards.
    EXPECT_FALSE(engine.StoreOptions().contains(soNoPageFormatInRTF));
    blob.Update(true);
    // The flag was still true from the save before, so false proves that Update(true) wrote again
    // and kept the page size.
    EXPECT_FALSE(LinesWriter::LastOptions);

    blob.SetAsString("#LINES\nfresh\n");
    blob.ApplyDontLoadVars();
    EXPECT_EQ(BlockTexts(doc.Find(wpIsBody, wpraOnAllPages, QString())), QStringList({"fresh"}));
}

TEST_F(BlockContentsTest, ApplyDontLoadVarsKeepsTheVariables) {
    doc.RTFVariables()->SetString(QStringLiteral("Schule"), QStringLiteral("Nord"));
    TWPRTFBlobContents blob(&engine);
    blob.SetAsString("#LINES\nneu\n");
    blob.ApplyDontLoadVars();
    EXPECT_EQ(BlockTexts(doc.Find(wpIsBody, wpraOnAllPages, QString())), QStringList({"neu"}));
    EXPECT_EQ(doc.RTFVariables()->GetString(QStringLiteral("Schule")), QStringLiteral("Nord"));
    // Catches a load that locks the variables to protect them and does not release them.
    EXPECT_FALSE(doc.RTFVariables()->Locked());
    // Also a failing load leaves them, and unlocked.
    testing::LinesReader::FailNextParse = true;
    // A failed load surfaces as an exception here, whereas LoadFromString on block contents
    // returns false.
    EXPECT_ANY_THROW(blob.ApplyDontLoadVars());
    EXPECT_EQ(doc.RTFVariables()->GetString(QStringLiteral("Schule")), QStringLiteral("Nord"));
    EXPECT_FALSE(doc.RTFVariables()->Locked());
    // A plain apply of the same data does not protect them.
    doc.Clear(true, true);
    EXPECT_TRUE(doc.RTFVariables()->GetString(QStringLiteral("Schule")).isEmpty());
}

TEST_F(BlockContentsTest, BlobFilesAndAssignments) {
    QTemporaryDir dir;
    TWPRTFBlobContents blob;
    blob.SetAsString("#LINES\nfile\n");
    const QString name = dir.filePath("blob.txt");
    ASSERT_TRUE(blob.SaveToFile(name));
    TWPRTFBlobContents copy;
    ASSERT_TRUE(copy.LoadFromFile(name));
    EXPECT_EQ(copy.AsString(), blob.AsString());
    EXPECT_FALSE(copy.LoadFromFile(dir.filePath("missing")));

    copy.SetFormat("X");
    blob.Assign(&copy);
    EXPECT_EQ(blob.Format(), "X");

    Fill({"body"});
    body->RtfText()->SetFormat("LINES");
    // Assigning from block contents stores them as bytes written in the format of that source,
    // which was set to LINES just before.
    blob.Assign(body->RtfText());
    EXPECT_EQ(blob.AsString(), QByteArray("#LINES\nbody\n"));
    blob.SetEmpty(true);
    EXPECT_TRUE(blob.Empty());
}

TEST_F(BlockContentsTest, BlobDescriptionNamesSizeAndKind) {
    struct Case {
        QByteArray data;
        QString expected;
    };
    // 7 + 3000 = 3007 bytes. The expected 2 KB shows division by 1024 with the rest cut off, not
    // rounded.
    const QByteArray big = QByteArray("{\\rtf1 ") + QByteArray(3000, 'x');
    // The kind depends on how the data begins: "RTF \RTF" contains the word but does not open with
    // "{\rtf", so it counts as plain text.
    const std::vector<Case> cases = {
        {"{\\rtf1 x}", "9 Bytes RTF-Text"},    {"<html><body>", "12 Bytes HTML-Text"},
        {"<Verbora>", "9 Bytes Verbora-Text"}, {"plain", "5 Bytes Text"},
        {"RTF \\RTF", "8 Bytes Text"},         {big, "2 KB RTF-Text"},
    };
    TWPRTFBlobContents blob;
    EXPECT_TRUE(blob.GetDescription().startsWith("Empty [V"));
    for (const Case& c : cases) {
        blob.SetAsString(c.data);
        // Only the first 20 bytes go into the failure message, because one case is 3007 bytes
        // long.
        EXPECT_EQ(blob.GetDescription(), c.expected) << c.data.left(20).constData();
    }
}

} // namespace
} // namespace verbora
