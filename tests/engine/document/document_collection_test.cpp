/*
 * Drives a document through making and finding blocks, section settings, update locks,
 * transactions, clearing and shared format tables, and checks the state left behind.
 * DocumentFixture gives the document its own format tables. Where messages matter, a
 * RecordingEngine is attached and its list of codes is compared as a whole, so a missing, extra or
 * misplaced message fails. That list keeps growing, so it is emptied before a step whose messages
 * are checked alone. Blocks belong to the document: after a clear, a change of kind, a rollback or
 * a commit, an old pointer may only be compared or handed to Verify.
 */
#include "doc_fixture.h"

#include "engine/model/char_attr.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <functional>

#include "platform/wp_exception.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

TEST(DocumentCollection, FreshDocumentAndBody) {
    // Declared before the fixture and therefore destroyed after it, so the document's pointer to
    // the engine stays valid for as long as the document lives.
    RecordingEngine engine;
    DocumentFixture f;
    f.doc.SetRTFEngine(&engine, true);
    EXPECT_EQ(f.doc.Count(), 0);
    EXPECT_EQ(f.doc.FirstPar(), nullptr);
    EXPECT_EQ(f.doc.FirstBodyPar(), nullptr);
    EXPECT_TRUE(f.doc.Empty());
    EXPECT_TRUE(f.doc.FormatOptions().contains(wpDisableAutosizeTables));
    EXPECT_TRUE(f.doc.FormatOptionsEx2().contains(wpfNewKeepNSupport));
    EXPECT_EQ(f.doc.WriteObjectMode(), wobRTF);
    f.doc.SetWriteObjectMode(wobStandardNoBinary);
    EXPECT_EQ(f.doc.WriteObjectMode(), wobStandardNoBinary);

    // Get makes the block when none matches, while Find only looks. Making it also marks the
    // document for reformatting.
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(f.doc.Body(), body);
    EXPECT_TRUE(f.doc.RTFEngineParams.NeedReformat);
    // Append's 1031 with the block, then the reformat request.
    ASSERT_EQ(engine.Codes(), (std::vector<int32_t>{1031, 1006, 1000}));
    EXPECT_EQ(engine.Messages[0].second, body);

    engine.Messages.clear();
    EXPECT_EQ(f.doc.Get(wpIsBody, wpraOnAllPages, QString()), body);
    EXPECT_TRUE(engine.Messages.empty()) << "an existing block is not made again";
}

// A block is matched by kind, page range, name and section together. The ids grow in the order of
// creation, which the last comparison of the first group relies on.
TEST(DocumentCollection, FindMatchesKindRangeNameAndSection) {
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Append(wpIsBody, wpraIgnored, QString());
    TWPRTFDataBlock* h1 = f.doc.Append(wpIsHeader, wpraOnAllPages, QStringLiteral("Kopf"));
    TWPRTFDataBlock* h2 = f.doc.Append(wpIsHeader, wpraOnAllPages, QString(), 3);
    EXPECT_EQ(f.doc.Find(wpIsBody, wpraOnOddPages, QString()), body) << "range ignored for bodies";
    // Names are compared without regard to case, so "kopf" finds "Kopf".
    EXPECT_EQ(f.doc.Find(wpIsHeader, wpraOnAllPages, QStringLiteral("kopf")), h1);
    // The name "*" accepts whatever name the block has, but the section still has to match.
    EXPECT_EQ(f.doc.Find(wpIsHeader, wpraOnAllPages, QStringLiteral("*"), 3), h2);
    // Neither header fits: h1 has a name where an empty one is asked for, and h2 belongs to
    // section 3.
    EXPECT_EQ(f.doc.Find(wpIsHeader, wpraOnAllPages, QString(), 0), nullptr);
    EXPECT_EQ(f.doc.FindAnyName(QStringLiteral("KOPF")), h1);
    EXPECT_EQ(f.doc.FindItemID(h2->id()), h2);
    EXPECT_EQ(f.doc.FindItemID(-4), nullptr);
    EXPECT_LT(body->id(), h1->id());

    // A search for the last page's footer that finds nothing also resets the remembered height,
    // here from 500 to 0. Find is therefore not free of side effects.
    f.doc.FLastPageFootHeight = 500;
    EXPECT_EQ(f.doc.Find(wpIsFooter, wpraOnLastPage, QStringLiteral("*")), nullptr);
    EXPECT_EQ(f.doc.FLastPageFootHeight, 0);
}

// The new number is one above the highest in use. For headers, 1 and 7 count (case is ignored), so
// the answer is Header8. Header20 is a footer and MyHeader30 does not start with the prefix, so
// neither raises it. With no match at all, numbering starts at 1.
TEST(DocumentCollection, UniqueNameCountsOnlyThatKindAndPrefix) {
    DocumentFixture f;
    f.doc.Append(wpIsHeader, wpraNamed, QStringLiteral("Header1"));
    f.doc.Append(wpIsHeader, wpraNamed, QStringLiteral("header7"));
    f.doc.Append(wpIsFooter, wpraNamed, QStringLiteral("Header20"));
    f.doc.Append(wpIsHeader, wpraNamed, QStringLiteral("MyHeader30"));
    EXPECT_EQ(f.doc.UniqueName(wpIsHeader, QStringLiteral("Header")), QStringLiteral("Header8"));
    EXPECT_EQ(f.doc.UniqueName(wpIsFooter, QStringLiteral("Footer")), QStringLiteral("Footer1"));
}

// Text is loaded into a block of its own kind and then turned into the body. The change of kind
// removes the existing unnamed body, so a single block remains, and `body` must not be used after
// it.
TEST(DocumentCollection, SetKindBodyReplacesUnnamedBody) {
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    body->InsertText(0, QStringLiteral("alt"));
    TWPRTFDataBlock* loaded = f.doc.Append(wpIsLoadedBody, wpraIgnored, QString());
    loaded->SetKind(wpIsBody);
    EXPECT_EQ(f.doc.Count(), 1);
    EXPECT_EQ(f.doc.Items(0), loaded);
    // The block was appended with wpraIgnored; becoming the body gives it the range of a normal
    // body.
    EXPECT_EQ(loaded->Range(), wpraOnAllPages);
    EXPECT_EQ(f.doc.Body(), nullptr) << "the freed body is forgotten";
}

TEST(DocumentCollection, SectionsByIdAndByIndex) {
    DocumentFixture f;
    // Id 0 and negative ids stand for the page defaults kept in Header(), so no section record is
    // made for them.
    EXPECT_EQ(f.doc.GetSectionProps(0), f.doc.Header());
    EXPECT_EQ(f.doc.GetSectionProps(-5), f.doc.Header());
    // An unknown positive id creates the section, and asking again returns the same record. A
    // caller who only wants to look must not use this call.
    TWPRTFSectionProps* s7 = f.doc.GetSectionProps(7);
    ASSERT_NE(s7, nullptr);
    EXPECT_EQ(s7->SectionID(), 7);
    EXPECT_EQ(f.doc.SectionPropertyCount(), 1);
    EXPECT_EQ(f.doc.GetSectionProps(7), s7);
    // AddSectionProps hands out its own next number, 1, although section 7 already exists; ids do
    // not follow the position in the list.
    TWPRTFSectionProps* added = f.doc.AddSectionProps();
    EXPECT_EQ(added->SectionID(), 1);
    EXPECT_EQ(f.doc.LastSectionID(), 1);
    // Access by position starts at 0: section 7 is at 0, the added one at 1. Index 2 is past the
    // end and throws instead of creating a record.
    EXPECT_EQ(f.doc.SectionProperty(1), added);
    try {
        f.doc.SectionProperty(2);
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromLatin1(WPMsgWrongSectionIndex));
    }
    // A section without its own margins answers with the defaults.
    f.doc.Header()->SetLeftMargin(1000);
    EXPECT_EQ(s7->LeftMargin(), 1000);
    // From here on the section answers with its own margins; changing them leaves the page
    // defaults at 1000.
    s7->SetSelect({wpsec_Margins});
    s7->SetLeftMargin(2000);
    EXPECT_EQ(s7->LeftMargin(), 2000);
    EXPECT_EQ(f.doc.Header()->LeftMargin(), 1000);
    f.doc.DeleteSectionProps(7);
    EXPECT_EQ(f.doc.SectionPropertyCount(), 1);
}

TEST(DocumentCollection, EngineMessagesOfClearEndUpdateAndRollback) {
    RecordingEngine engine;
    DocumentFixture f;
    f.doc.SetRTFEngine(&engine, true);
    // Attaching the same engine twice must count once, or it would hear each message twice.
    f.doc.SetRTFEngine(&engine, true);
    EXPECT_EQ(f.doc.RTFEngineCount(), 1);

    // EndUpdate without BeginUpdate sends nothing and stays at 0.
    f.doc.EndUpdate();
    EXPECT_TRUE(engine.Messages.empty());
    EXPECT_EQ(f.doc.FLocked, 0);
    // Locks nest. The inner EndUpdate stays silent, and the outer one sends a single 1006 for the
    // whole group of changes.
    f.doc.BeginUpdate();
    f.doc.BeginUpdate();
    f.doc.EndUpdate();
    EXPECT_TRUE(engine.Messages.empty());
    f.doc.EndUpdate();
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1006});

    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    engine.Messages.clear();
    f.doc.Clear(true, true);
    // Clear begins, the body goes, the cleared page defaults reformat,
    // Clear ends.
    ASSERT_EQ(engine.Codes(), (std::vector<int32_t>{1013, 1012, 1006, 1000, 1014}));
    EXPECT_EQ(engine.Messages[1].second, body);
    EXPECT_EQ(f.doc.Count(), 0);

    TWPRTFDataBlock* keep = f.doc.Append(wpIsBody, wpraOnAllPages, QString());
    // Blocks appended from here carry the transaction's id. `keep` was made before and has id 0,
    // which is how the rollback tells what to leave alone.
    f.doc.TransactionStart();
    TWPRTFDataBlock* a = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* b = f.doc.Append(wpIsFooter, wpraOnAllPages, QString());
    EXPECT_EQ(a->TransactionID(), f.doc.TransactionID());
    EXPECT_EQ(keep->TransactionID(), 0);
    // Drops the messages sent by the two Append calls, so that just the deletions of the rollback
    // remain.
    engine.Messages.clear();
    f.doc.TransactionRollback();
    ASSERT_EQ(engine.Codes(), (std::vector<int32_t>{1012, 1012}));
    EXPECT_EQ(engine.Messages[0].second, b) << "last block first";
    EXPECT_EQ(engine.Messages[1].second, a);
    EXPECT_FALSE(f.doc.InTransaction());
    EXPECT_EQ(f.doc.Count(), 1);

    // Detaching is the same call with false; a later reformat request then reaches no engine.
    f.doc.SetRTFEngine(&engine, false);
    engine.Messages.clear();
    f.doc.ReformatAll(true);
    EXPECT_TRUE(engine.Messages.empty());
}

// The commit drops the old unnamed header even though its range, all pages, differs from that of
// the new one, first page. A name protects a block from this. The surviving new header gets
// transaction id 0, so a later transaction does not take it for its own.
TEST(DocumentCollection, TransactionCommitRemovesOldUnnamedHeaders) {
    DocumentFixture f;
    TWPRTFDataBlock* oldHeader = f.doc.Append(wpIsHeader, wpraOnAllPages, QString());
    TWPRTFDataBlock* named = f.doc.Append(wpIsHeader, wpraOnAllPages, QStringLiteral("Name"));
    f.doc.TransactionStart();
    TWPRTFDataBlock* newHeader = f.doc.Append(wpIsHeader, wpraOnFirstPage, QString());
    f.doc.TransactionCommit(true, false);
    // The block may be gone at this point, so its address is passed to Verify and nothing is read
    // through it.
    EXPECT_FALSE(f.doc.Verify(oldHeader));
    EXPECT_TRUE(f.doc.Verify(named));
    EXPECT_TRUE(f.doc.Verify(newHeader));
    EXPECT_EQ(newHeader->TransactionID(), 0);
    EXPECT_FALSE(f.doc.InTransaction());
}

// New format tables can be passed to Clear only when both flags are true. The check comes before
// anything is removed, so after the exception the body is still there.
TEST(DocumentCollection, ClearWithNewPropsNeedsEverythingCleared) {
    DocumentFixture f;
    TWPRTFProps other;
    f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    EXPECT_THROW(f.doc.Clear(true, false, &other), EWPException);
    EXPECT_EQ(f.doc.Count(), 1) << "nothing changed before the exception";
    EXPECT_NO_THROW(f.doc.Clear(true, true, &other));
}

// Each document attached to shared format tables occupies a bit in a 32-bit value. The destructor
// has to release it, and the inner scope ends the document's life before the count is checked.
TEST(DocumentCollection, DestroyedDocumentGivesBackItsFormatTableSlot) {
    TWPRTFProps shared;
    shared.Init();
    uint32_t firstBit = 0;
    {
        TWPRTFDataCollectionBase doc;
        doc.SetRTFProps(&shared);
        firstBit = doc.InRTFProps();
        EXPECT_NE(firstBit, 0u);
        EXPECT_EQ(shared.AttachedRTFDataCount(), 1);
        // Gives the document real content to tear down, rather than testing an empty one.
        doc.Get(wpIsBody, wpraOnAllPages, QString())->InsertText(0, QStringLiteral("x"));
    }
    EXPECT_EQ(shared.AttachedRTFDataCount(), 0);
    // 40 documents one after the other each find a slot: none stays taken.
    for (int i = 0; i < 40; ++i) {
        TWPRTFDataCollectionBase doc;
        doc.SetRTFProps(&shared);
        EXPECT_EQ(doc.InRTFProps(), firstBit);
    }
    shared.ReformatAll(); // must not reach a freed document
}

// Sizes are in hundredths of a point, so 2400 is 24 pt. Space after and indent are read with -1 as
// the fallback, which means a 0 in the table is a value the preset really stores. For size and
// number mode the fallback is 0, so a 0 there can also mean that nothing is stored.
TEST(DocumentCollection, RequestStylePresets) {
    DocumentFixture f;
    struct Case {
        const char* name;
        int32_t size, after, left, mode;
        bool bold;
    };
    const Case cases[] = {
        {"P", 0, 150, 0, 0, false},  {"h1", 2400, 0, 0, 0, true},  {"H3", 1800, 75, 0, 0, true},
        {"h5", 1000, 0, 0, 0, true}, {"ul", 0, 0, 495, 24, false}, {"ol", 0, 0, 495, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = f.doc.RequestStyle(QString::fromLatin1(c.name), 0);
        EXPECT_EQ(s->AGetDef(WPAT_CharFontSize, 0), c.size);
        EXPECT_EQ(s->AGetDef(WPAT_SpaceAfter, -1), c.after);
        EXPECT_EQ(s->AGetDef(WPAT_IndentLeft, -1), c.left);
        EXPECT_EQ(s->AGetDef(WPAT_NumberMode, 0), c.mode);
        EXPECT_EQ(s->AGetCharStyle(WPSTY_BOLD) == tsTRUE, c.bold);
    }
    // "li" has no preset, and the style comes back without attributes instead of as a null
    // pointer.
    EXPECT_EQ(f.doc.RequestStyle(QStringLiteral("li"), 0)->_AGetWPAT_Count(), 0);
}

TEST(DocumentCollection, ClassNamesAndStatus) {
    DocumentFixture f;
    // Numbers start at 1 in the order names are first asked for, and 0 is reserved for the empty
    // name. Case is ignored and the stored name is lower case, so "BOX" finds number 1 and number
    // 1 reads back as "box". An unknown number gives an empty string.
    EXPECT_EQ(f.doc.GetAClassNr(QString()), 0);
    EXPECT_EQ(f.doc.GetAClassNr(QStringLiteral("Box")), 1);
    EXPECT_EQ(f.doc.GetAClassNr(QStringLiteral("other")), 2);
    EXPECT_EQ(f.doc.GetAClassNr(QStringLiteral("BOX")), 1);
    EXPECT_EQ(f.doc.GetAClassName(1), QStringLiteral("box"));
    EXPECT_EQ(f.doc.GetAClassName(3), QString());
    QStringList seen;
    f.doc.OnStatus = [&](TWPRTFDataCollectionBase*, int32_t code, const QString& msg, uint32_t) {
        seen << QString::number(code) + msg;
    };
    // An empty message never reaches the handler, so `seen` holds one entry after two calls.
    f.doc.StatusMsg(1, QString());
    f.doc.StatusMsg(1, QStringLiteral("Loaded"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("1Loaded")});
}

TEST(DocumentCollection, SpecialTextAttributesAndTheirChanges) {
    RecordingEngine engine;
    DocumentFixture f;
    f.doc.SetRTFEngine(&engine, true);
    ASSERT_NE(f.doc.SpecialTextAttr(wpHyperlink), nullptr);
    // An index without a record gives null, so callers have to check. Adding 128 to a valid index
    // still leads to the same record.
    EXPECT_EQ(f.doc.SpecialTextAttr(13), nullptr);
    EXPECT_EQ(f.doc.SpecialTextAttr(128 + wpFootnote), f.doc.SpecialTextAttr(wpFootnote));
    EXPECT_TRUE(f.doc.SpecialTextAttr(wpHiddenText)->Hidden());
    EXPECT_EQ(f.doc.SpecialTextAttr(wpFootnote)->SuperScript(), tsTRUE);
    const TCharacterAttr* link = f.doc.SpecialTextAttr(wpHyperlink);
    // The hyperlink record is of the derived type with tags, the one for protected text is not;
    // code that needs the tags has to test the type first.
    EXPECT_NE(dynamic_cast<const TCharacterAttrTags*>(link), nullptr);
    EXPECT_EQ(dynamic_cast<const TCharacterAttrTags*>(f.doc.SpecialTextAttr(wpProtectedText)),
              nullptr);
    EXPECT_EQ(link->Underline(), tsTRUE);
    EXPECT_EQ(link->UnderlineColor(), TColor(0xFF0000));
    EXPECT_EQ(link->FCodeOpeningText, QStringLiteral("[a]"));
    EXPECT_EQ(f.doc.SpecialTextAttr(wpInsertpoints)->FCodeClosingText, QString(QChar(0xBB)));
    EXPECT_EQ(f.doc.SpecialTextAttr(wpProtectedText)->FCodeTextFont, QStringLiteral("Wingdings 2"));
    EXPECT_EQ(f.doc.SpecialTextAttr(wpBookmarkedText)->CodeTextColor(), TColor(0x8000));
    EXPECT_TRUE(engine.Messages.empty()) << "defaults are set silently";

    // A setter tells the engines only when the value changes: the first call sends 1006, the
    // second, with the same value, sends nothing.
    f.doc.SpecialTextAttr(wpInsertedText)->SetBold(tsTRUE);
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1006});
    engine.Messages.clear();
    f.doc.SpecialTextAttr(wpInsertedText)->SetBold(tsTRUE);
    EXPECT_TRUE(engine.Messages.empty()) << "no change, no message";
    f.doc.SpecialTextAttr(wpProtectedText)->SetHidden(true);
    // The document keeps a set of the styles that are hidden, and changing the record has to
    // update it as well.
    EXPECT_TRUE(f.doc.HiddenAtttrFlags().contains(wpProtectedText));
    EXPECT_EQ(engine.Codes(), std::vector<int32_t>{1006});

    // Writing assigns into the record that is there.
    TCharacterAttr other(wpDeletedText);
    other.SetItalic(tsTRUE);
    TCharacterAttr* before = f.doc.SpecialTextAttr(wpWordHighlight);
    f.doc.SetSpecialTextAttr(wpWordHighlight, &other);
    EXPECT_EQ(f.doc.SpecialTextAttr(wpWordHighlight), before);
    EXPECT_EQ(before->Italic(), tsTRUE);
    // The source was made for wpDeletedText. Its formatting is taken over, but the record keeps
    // its own style, since that ties it to its place in the document.
    EXPECT_EQ(before->CharStyle(), wpWordHighlight);
}

// Uses the document through the TWPDocumentLink interface that paragraphs see. The options are
// switched on one after another and never off again, so the check for false before each step also
// shows that no earlier option turned on a later one.
TEST(DocumentCollection, AnswersWhatParagraphsAskOfTheirDocument) {
    DocumentFixture f;
    TWPDocumentLink* link = &f.doc;
    struct Case {
        TWPDocFormatOption option;
        std::function<void()> set;
    };
    const Case cases[] = {
        {TWPDocFormatOption::UseDIVTree,
         [&] {
             // The flag is added to the current set, which keeps the options already on, such as
             // wpfNewKeepNSupport in a fresh document.
             f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() |
                                       TWPFormatOptionsEx2{wpUseDIVTree});
         }},
        {TWPDocFormatOption::DontInheritCellAttr,
         [&] {
             f.doc.SetFormatOptionsEx(f.doc.FormatOptionsEx() |
                                      TWPFormatOptionsEx{wpDontInheritCellAttr});
         }},
        {TWPDocFormatOption::HideParagraphWithHiddenText,
         [&] {
             f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() |
                                       TWPFormatOptionsEx2{wpfHideParagraphWithHiddenText});
         }},
        {TWPDocFormatOption::IgnoreHardPagebreaks,
         [&] {
             f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() |
                                       TWPFormatOptionsEx2{wpfIgnoreHardPagebreaks});
         }},
        {TWPDocFormatOption::DontUseSPANStyles,
         [&] {
             f.doc.SetFormatOptionsEx(f.doc.FormatOptionsEx() |
                                      TWPFormatOptionsEx{wpDontUseSPANStyles});
         }},
        {TWPDocFormatOption::KeepNUsesParImages,
         [&] {
             f.doc.SetFormatOptionsEx(f.doc.FormatOptionsEx() |
                                      TWPFormatOptionsEx{wpfKeepNUsesParImages});
         }},
        {TWPDocFormatOption::CodeObjectCheckParStyles,
         [&] {
             f.doc.SetFormatOptionsEx2(f.doc.FormatOptionsEx2() |
                                       TWPFormatOptionsEx2{wpfCodeObjectCheckParStyles});
         }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(link->HasFormatOption(c.option)) << int(c.option);
        c.set();
        EXPECT_TRUE(link->HasFormatOption(c.option)) << int(c.option);
    }

    f.doc.Header()->SetPageWidth(12000);
    f.doc.Header()->SetLeftMargin(1000);
    f.doc.Header()->SetRightMargin(1500);
    // Page width less both margins: 12000 - 1000 - 1500 = 9500.
    EXPECT_EQ(link->SectionTextAreaWidth(0), 9500);
    const int32_t id = link->AddSection();
    EXPECT_GT(id, 0);
    TWPRTFSectionProps* section = f.doc.GetSectionProps(id);
    // Both groups have to be selected for the section's own width to count: 10000 - 500 - 500 =
    // 9000.
    section->SetSelect({wpsec_PageSize, wpsec_Margins});
    section->SetPageWidth(10000);
    section->SetLeftMargin(500);
    section->SetRightMargin(500);
    EXPECT_EQ(link->SectionTextAreaWidth(id), 9000);
    // Counted beforehand because GetSectionProps creates unknown sections, whereas asking for a
    // width must not.
    const int before = f.doc.SectionPropertyCount();
    EXPECT_EQ(link->SectionTextAreaWidth(4711), 9500); // unknown: the page defaults
    EXPECT_EQ(f.doc.SectionPropertyCount(), before);   // and nothing was created

    TWPCharAttr plain;
    // False means that no plain text attributes are set, so the caller has to use its own.
    EXPECT_FALSE(link->PlainTextCharAttr(plain));
    f.doc.ANSITextAttr()->ASet(WPAT_CharFontSize, 1000);
    EXPECT_TRUE(link->PlainTextCharAttr(plain));
    EXPECT_EQ(plain.Value(WPAT_CharFontSize), 1000);
}

TEST(DocumentCollection, DefaultAttributeInterfacesFollowTheFormatTables) {
    DocumentFixture f;
    EXPECT_EQ(f.doc.DefaultAttr()->RTFProps(), f.doc.RTFProps());
    f.doc.DefaultAttr()->SetFontName(QStringLiteral("Georgia"));
    QString name;
    ASSERT_TRUE(f.doc.DefaultAttr()->GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Georgia"));
    // A new body's first paragraph stores the default record.
    TWPRTFDataBlock* b = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    EXPECT_NE(f.doc.DefaultAttr()->CharAttr(), 0u);
    EXPECT_EQ(b->FirstPar()->LoadedCharAttr(), f.doc.DefaultAttr()->CharAttr());

    int32_t size = 0;
    // The result tells whether a size is set at all. After 9.5 points are set, the value comes
    // back in hundredths, as 950.
    EXPECT_FALSE(f.doc.ANSITextAttrFontSize(size));
    f.doc.ANSITextAttr()->SetFontSize(9.5f);
    ASSERT_TRUE(f.doc.ANSITextAttrFontSize(size));
    EXPECT_EQ(size, 950);

    TWPRTFProps other;
    f.doc.SetRTFProps(&other);
    EXPECT_EQ(f.doc.DefaultAttr()->RTFProps(), &other);
    EXPECT_EQ(f.doc.ANSITextAttr()->RTFProps(), &other);
    // `other` is declared after the fixture and destroyed before it, so the document lets go of it
    // here. Without format tables the default attribute is record 0.
    f.doc.SetRTFProps(nullptr);
    EXPECT_EQ(f.doc.DefaultAttr()->CharAttr(), 0u);
}

TEST(DocumentCollection, VisitsEveryParagraphOfEveryBlock) {
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TWPRTFDataBlock* header = f.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    body->AppendNewPar();
    body->AppendNewPar();
    header->AppendNewPar();
    int count = 0;
    f.doc.ForEachParagraph([&](TParagraph*) { ++count; });
    EXPECT_EQ(count, 3);

    // A style that goes away renumbers the paragraphs that used it to 0.
    TWPRTFStyleElement* style = f.doc.RTFProps()->ParStyles()->Add(QStringLiteral("Zitat"));
    TParagraph* p = body->FirstPar();
    p->ASetBaseStyle(style->id());
    // Returns how many paragraphs were changed; a single one used the style.
    EXPECT_EQ(style->OverwritePar(false, false), 1);
}

// Clearing a document with its styles leaves the numbering styles of a new
// document, so that the lists of one document do not go into the next one
// loaded into the same editor; cleared without its styles, it keeps them.
TEST(DocumentCollection, ClearWithStylesLeavesTheNumberingOfANewDocument) {
    // A fresh document supplies the expected count, so the test does not depend on how many
    // numbering styles a new document starts with.
    DocumentFixture fresh;
    TWPRTFNumberStyleCollection* freshNumbers = fresh.doc.RTFProps()->NumberStyles();
    for (const bool styles : {true, false}) {
        SCOPED_TRACE(styles);
        DocumentFixture f;
        TWPRTFNumberStyleCollection* numbers = f.doc.RTFProps()->NumberStyles();
        const int group = f.doc.RTFProps()->NewOutlineGroup();
        // Nine outline levels and one further style make the count differ from that of a fresh
        // document; otherwise the two outcomes could not be told apart.
        for (int level = 1; level <= 9; ++level)
            numbers->AddOutlineStyle(group + 1, level);
        numbers->Add(QString(), WPStyleUsedByAll);
        const int loaded = numbers->Count();
        f.doc.Get(wpIsBody, wpraOnAllPages, QString());
        f.doc.Clear(styles, true);
        EXPECT_EQ(numbers->Count(), styles ? freshNumbers->Count() : loaded);
    }
}
