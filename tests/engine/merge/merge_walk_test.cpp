// The merge walk over one block: which fields it finds, what the holder
// holds at each event, how each kind of answer goes into the field, and
// what a read-only walk leaves (everything).
#include "merge_walk_fixture.h"

#include "engine/merge/merge_field_command.h"
#include "engine/model/wp_object.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace verbora {
namespace {

using testing::MergeWalkTest;
using testing::RecordingReader;

// The factory counts the holders it makes, so the test can tell a walk that has nothing to report,
// which must make none, from one that reaches a usable field.
TEST_F(MergeWalkTest, FieldsWithoutClosingEmptyBlocksAndNoEventCreateNothing) {
    int made = 0;
    const TWPMMInsertTextContentsClass counting = [&made](TWPRTFDataCollectionBase* d) {
        ++made;
        return std::make_unique<TWPMMInsertTextContents>(d);
    };
    answer = [](const QString&, TWPMMInsertTextContents* c) {
        c->SetStringValue(QStringLiteral("v"));
    };
    // An empty block: no holder, no event.
    EXPECT_FALSE(Walk(false, {}, {}, nullptr, nullptr, counting));
    EXPECT_EQ(made, 0);
    // No event anywhere: no holder either.
    Build(Par(0), ".a {A .x }A");
    // The function is called directly here so that the event can be passed empty. Field A is
    // complete and the walk may write, so the absent event alone has to keep the holder from being
    // made and the x from being replaced.
    EXPECT_FALSE(MergeBlockText(Body(), this, {}, false, {}, {}, nullptr, nullptr, counting,
                                wpobjMergeField, {}));
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{x}"));
    // An opening without its closing (another tag, another type) is skipped
    // and keeps its text; the next field is filled.
    Par(0)->ClearText(true);
    Build(Par(0), ".a {Lost .x {B .y }B");
    // This closing has the tag of the opening Lost but is a bookmark, not a merge field. A pairing
    // by tag alone would accept it and report Lost as a field, so the walk has to compare the type
    // as well.
    Par(0)
        ->Append(wpobjBookmark, true, QStringLiteral("Lost"), QString(), 0)
        ->SetTag(open["Lost"]->Tag());
    // The read-only pass has to come first. It must leave the y in place, and the writing pass
    // then turns that same y into v; in the other order the read-only pass would already find v.
    for (bool readonly : {true, false}) {
        SCOPED_TRACE(readonly);
        seen.clear();
        EXPECT_EQ(Walk(readonly, {}, {}, nullptr, nullptr, counting), !readonly);
        EXPECT_EQ(SeenNames(), QStringList{"B"});
        // B lies between the opening Lost and the bookmark's closing, hence the nested braces. The
        // x in front of B belongs to the skipped opening and stays in both passes, while only B's
        // own text changes.
        EXPECT_EQ(Shape(Par(0)), readonly ? QStringLiteral("a{x{y}}") : QStringLiteral("a{x{v}}"));
    }
    EXPECT_EQ(made, 2) << "one holder per walk";
}

// Each case runs once read-only and once writing over a freshly built block. Name and command are
// matched without regard to case and against the whole string: "name" finds Name but not Adr.Name,
// and "cmd*" finds cmd1 and cmd2 but not x.
TEST_F(MergeWalkTest, NameCommandTypeAndFlagFilters) {
    struct Case {
        const char* name;
        const char* command;
        TWPTextObjType type;
        bool requireFlag;
        QStringList seen;
    };
    const Case cases[] = {
        {"", "", wpobjMergeField, false, {"Name", "Adr.Name", "Other"}},
        {"name", "", wpobjMergeField, false, {"Name"}},
        // The "*" stands for at least one character.
        {"*name", "", wpobjMergeField, false, {"Adr.Name"}},
        {"adr.*", "", wpobjMergeField, false, {"Adr.Name"}},
        {"", "cmd*", wpobjMergeField, false, {"Name", "Other"}},
        {"", "", wpobjMergeField, true, {"Other"}},
        {"", "", wpobjBookmark, false, {"Mark"}},
    };
    for (const Case& c : cases) {
        for (bool readonly : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + "/" + c.command + (readonly ? " readonly" : ""));
            Body()->Clear();
            open.clear();
            Build(Par(0), "{Name|cmd1 .a }Name {Adr.Name|x .b }Adr.Name {Other|cmd2 .c }Other");
            // The bookmark shares the paragraph with the merge fields, so the cases for
            // wpobjMergeField also show that Mark is passed over, and the wpobjBookmark case shows
            // the reverse.
            Build(Par(0), "{Mark .d }Mark", wpobjBookmark);
            // Only Other gets the mailmerge flag. It is still found by the cases that do not ask
            // for the flag, so the flag narrows the walk only together with wprequireMergeFlag.
            TWPTextObjModes m = open["Other"]->Mode();
            m.insert(wpobjUseForMailmerge);
            open["Other"]->SetMode(m);
            // The full dump is taken after the flag is set and before the walk. The answer sets an
            // upper-case value in the read-only pass too, so an equal dump afterwards proves that
            // the value was discarded.
            const QString before = testing::DumpBlock(Body(), testing::DumpLevel::Full);
            seen.clear();
            answer = [](const QString& n, TWPMMInsertTextContents* h) {
                h->SetStringValue(n.toUpper());
            };
            TWPMergeTextOptions o;
            if (c.requireFlag) o.insert(wprequireMergeFlag);
            const bool changed =
                Walk(readonly, QString::fromLatin1(c.name), QString::fromLatin1(c.command), nullptr,
                     nullptr, {}, c.type, o);
            EXPECT_EQ(SeenNames(), c.seen);
            EXPECT_EQ(changed, !readonly);
            if (readonly) {
                EXPECT_EQ(testing::DumpBlock(Body(), testing::DumpLevel::Full), before);
            }
        }
    }
}

// The body becomes P0, P1, a table of one row with the cells C1 and C2, and then P3. The names
// follow document order, so the expected lists show exactly which paragraphs a walk entered.
TEST_F(MergeWalkTest, StartAndLastParagraphAndATableWalkedWhole) {
    Build(Par(0), "{P0 .a }P0");
    Body()->AppendNewPar(true);
    Build(Par(1), "{P1 .b }P1");
    TParagraph* table = Body()->CreateTable(Par(1));
    TParagraph* cell = table->AppendNewRow()->AppendNewCell();
    Build(cell, "{C1 .c }C1");
    Build(cell->ParentPar()->AppendNewCell(), "{C2 .d }C2");
    TParagraph* after = table->AppendNewPar(true);
    Build(after, "{P3 .e }P3");
    struct Case {
        const char* label;
        TParagraph* start;
        TParagraph* last;
        QStringList seen;
    };
    // A null start means the beginning of the block and a null last its end. Both limits are
    // included: P1 as start and last still gives P1. A table given as both limits is walked
    // through its cells, although these are paragraphs below it and not the limit itself.
    const Case cases[] = {
        {"all", nullptr, nullptr, {"P0", "P1", "C1", "C2", "P3"}},
        {"from P1", Par(1), nullptr, {"P1", "C1", "C2", "P3"}},
        {"only P0", nullptr, Par(0), {"P0"}},
        {"P1 alone", Par(1), Par(1), {"P1"}},
        {"the table", table, table, {"C1", "C2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        seen.clear();
        // The walk is read-only, so one layout serves all five cases and the paragraph pointers in
        // the table stay valid.
        Walk(true, {}, {}, c.start, c.last);
        EXPECT_EQ(SeenNames(), c.seen);
    }
}

// Each case puts one answer into the paragraph a{x}b, where the braces stand for the field's
// opening and closing. A value replaces the x between them; removing the field takes the two
// objects away and leaves whatever text lies between.
TEST_F(MergeWalkTest, ValuesGoIntoTheirField) {
    struct Case {
        const char* label;
        std::function<void(TWPMMInsertTextContents*)> answer;
        QString text; // the field's text afterwards
        // This is what a writing walk returns. It tells about values and not about objects: a
        // field that is merely removed turns a{x}b into axb and still gives false.
        bool changed;
        const char* shape;
    };
    const Case cases[] = {
        {"no change", [](auto*) {}, "x", false, "a{x}b"},
        {"no change, field removed", [](auto* h) { h->Options.insert(mmDeleteThisField); }, "",
         false, "axb"},
        {"null keeps the old text",
         [](auto* h) {
             // The value is set first and the null mark afterwards, so the mark has to cancel a
             // value that the holder already has.
             h->SetStringValue(QStringLiteral("v"));
             h->SetIsNull(wpFieldIsNull);
         },
         "x", false, "a{x}b"},
        {"8-bit, code page 0", [](auto* h) { h->SetStringValue(QByteArray("\xA5")); }, "\u00A5",
         true, "a{\u00A5}b"},
        {"8-bit, code page 1252",
         [](auto* h) {
             h->SetCodePage(1252);
             h->SetStringValue(QByteArray("\xA5"));
         },
         "\u00A5", true, "a{\u00A5}b"},
        {"8-bit, code page 1250",
         [](auto* h) {
             // The byte A5 is the yen sign in code page 1252 and a capital A with ogonek in 1250.
             // The same byte with two results proves that the holder's code page is used; code
             // page 0 gives the yen sign here, as 1252 does.
             h->SetCodePage(1250);
             h->SetStringValue(QByteArray("\xA5"));
         },
         "\u0104", true, "a{\u0104}b"},
        {"the wide text wins",
         [](auto* h) {
             // The wide text is set before the 8-bit one, so it wins by its kind and not by being
             // the last value set.
             h->SetWideStringValue(QStringLiteral("breit"));
             h->SetStringValue(QByteArray("acht"));
         },
         "breit", true, "a{breit}b"},
        {"wide", [](auto* h) { h->SetWideStringValue(QStringLiteral("\u03A9")); }, "\u03A9", true,
         "a{\u03A9}b"},
        {"currency", [](auto* h) { h->SetCurrencyValue(1234.5); }, "1234.50", true, "a{1234.50}b"},
        {"trimmed",
         [](auto* h) {
             // Blanks at both ends go, and the inner run of blank, two tabs and blank shrinks to
             // one blank, so "  a \t\t b  " becomes "a b".
             h->Options.insert(mmMergeTrim);
             h->Options.insert(mmMergeTrimSpaces);
             h->SetStringValue(QStringLiteral("  a \t\t b  "));
         },
         "a b", true, "a{a b}b"},
        {"trimmed lines",
         [](auto* h) {
             // The line break survives trimming. The two blanks behind it are treated as an inner
             // run and become one, so the second line still starts with a blank.
             h->Options.insert(mmMergeTrim);
             h->Options.insert(mmMergeTrimSpaces);
             h->SetWideStringValue(QStringLiteral("a\r\n  b"));
         },
         "a\r\n b", true, "a{a\r\n b}b"},
        {"value and removal",
         [](auto* h) {
             // Both requests are honoured: the value replaces the x first, and then the field's
             // objects go, so a{x}b ends as aneub.
             h->SetStringValue(QStringLiteral("neu"));
             h->Options.insert(mmDeleteThisField);
         },
         "", true, "aneub"},
        {"hyperlink",
         [](auto* h) {
             h->SetStringValue(QStringLiteral("hier"));
             h->SetHyperlink(QStringLiteral("https://example.org"));
             h->SetHyperlinkName(QStringLiteral("Link"));
         },
         "{hier}", true, "a{{hier}}b"},
        {"the event's readonly",
         [](auto* h) {
             // The walk itself may write in the second pass, yet the holder's own readonly mark is
             // enough to keep the x and to report no change.
             h->SetStringValue(QStringLiteral("v"));
             h->SetReadonly(true);
         },
         "x", false, "a{x}b"},
    };
    for (const Case& c : cases) {
        for (bool readonly : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (readonly ? " readonly" : ""));
            Body()->Clear();
            open.clear();
            Build(Par(0), ".a {F .x }F .b");
            TWPTextObj* field = open["F"];
            answer = [&c](const QString&, TWPMMInsertTextContents* h) { c.answer(h); };
            // The read-only pass must return false even for answers that would change the text,
            // since the result reports changes made and not changes wanted.
            EXPECT_EQ(Walk(readonly), c.changed && !readonly);
            if (readonly) {
                EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{x}b"));
                continue;
            }
            EXPECT_EQ(Shape(Par(0)), c.shape);
            // The field pointer was taken before the walk and is used only if the expected shape
            // has exactly one opening. In the removal cases the shape has none and the object is
            // gone from the paragraph; in the hyperlink case there are two, and the shape already
            // covers the nesting.
            if (QString(c.shape).count(QLatin1Char('{')) == 1) {
                EXPECT_EQ(field->EmbeddedText(), c.text);
            }
            CheckParagraphs();
        }
    }
    // The hyperlink's objects carry the holder's name and target, one tag.
    Body()->Clear();
    Build(Par(0), ".a {F .x }F");
    answer = [](const QString&, TWPMMInsertTextContents* h) {
        h->SetStringValue(QStringLiteral("hier"));
        h->SetHyperlink(QStringLiteral("https://example.org"));
        h->SetHyperlinkName(QStringLiteral("Link"));
    };
    ASSERT_TRUE(Walk());
    // After the walk the paragraph holds a at 0, the field's opening at 1, the link's opening at
    // 2, the letters h, i, e, r at 3 to 6, the link's closing at 7 and the field's closing at 8.
    TWPTextObj* link = Par(0)->GetObjectRef(2);
    TWPTextObj* end = Par(0)->GetObjectRef(7);
    ASSERT_TRUE(link && end);
    EXPECT_EQ(link->ObjType(), wpobjHyperlink);
    EXPECT_TRUE(link->IsOpening());
    EXPECT_EQ(link->Name(), QStringLiteral("Link"));
    EXPECT_EQ(link->Source(), QStringLiteral("https://example.org"));
    EXPECT_EQ(end->ObjType(), wpobjHyperlink);
    EXPECT_TRUE(end->IsClosing());
    EXPECT_EQ(end->Tag(), link->Tag());
}

// The first event changes code page, options, hyperlink and value, and the second one looks at
// what is left of that in the same holder. Only the code page may carry over to the next field.
TEST_F(MergeWalkTest, HolderStateAtTheEventsAndBetweenFields) {
    Build(Par(0), "{Adr.Name|cmd .x }Adr.Name {Name .y }Name");
    answer = [](const QString& n, TWPMMInsertTextContents* h) {
        if (n == QLatin1String("Adr.Name")) {
            // The name is split at the dot and both parts are given in upper case: Adr.Name yields
            // ADR and NAME, while Name has an empty dataset part.
            EXPECT_EQ(h->FieldnamePart(), QStringLiteral("NAME"));
            EXPECT_EQ(h->DatasetnamePart(), QStringLiteral("ADR"));
            // The dataset is compared without regard to case. An empty argument matches only a
            // field without a dataset, so it fails here and succeeds for the second field.
            EXPECT_TRUE(h->DatasetIs(QStringLiteral("adr")));
            EXPECT_FALSE(h->DatasetIs(QString()));
            EXPECT_EQ(h->Command(), QStringLiteral("cmd"));
            h->SetCodePage(1250);
            h->Options.insert(mmMergeTrim);
            h->SetHyperlink(QStringLiteral("x"));
            h->SetStringValue(QByteArray("\xA5"));
        } else {
            EXPECT_EQ(h->FieldnamePart(), QStringLiteral("NAME"));
            EXPECT_EQ(h->DatasetnamePart(), QString());
            EXPECT_TRUE(h->DatasetIs(QString()));
            EXPECT_FALSE(h->DatasetIs(QStringLiteral("adr")));
            EXPECT_EQ(h->Hyperlink(), QString()) << "Clear resets the rest";
            EXPECT_FALSE(h->Modified());
            EXPECT_EQ(h->c(), QChar(0xAB));
        }
    };
    EXPECT_TRUE(Walk());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].oldText, QStringLiteral("x"));
    EXPECT_EQ(seen[1].codePage, 1250) << "the code page stays for the whole walk";
    // The first answer had inserted mmMergeTrim and set a value. Zero options and wpconNoChange
    // show that neither of them leaks into the next field, where it would trim or replace text
    // unasked.
    EXPECT_EQ(seen[1].options, 0u);
    EXPECT_EQ(seen[1].mode, wpconNoChange);
    EXPECT_TRUE(seen[1].plain);
}

// With a check box inside the field, the holder reads and writes the box's parameters in place of
// the field's text. Without one, the same option makes the walk create a box.
TEST_F(MergeWalkTest, CheckBoxesTakeStringsAsParameters) {
    // A field with a check box: its params take the string.
    Build(Par(0), "{F #FORMCHECKBOX }F {G .x }G");
    open["FORMCHECKBOX"]->SetParams(QStringLiteral("0"));
    answer = [](const QString& n, TWPMMInsertTextContents* h) {
        if (n == QLatin1String("F")) {
            EXPECT_TRUE(h->Options.contains(mmHandleFORMCHECKBOX));
            // The old text is the parameter string "0" and not the field's text, and the same
            // string reads as false through GetBoolean.
            EXPECT_EQ(h->OldText(), QStringLiteral("0"));
            EXPECT_FALSE(h->GetBoolean(wpcvFormCheckbox));
            h->SetStringValue(QStringLiteral("1"));
            EXPECT_EQ(h->ReplaceMode(), wpconObjectParams);
        } else {
            // No check box here: one is made with the value as parameters.
            EXPECT_FALSE(h->Options.contains(mmHandleFORMCHECKBOX));
            // The first field came with this option set because a box was found. Here the event
            // sets it, which asks for a new box.
            h->Options.insert(mmHandleFORMCHECKBOX);
            h->SetStringValue(QStringLiteral("1"));
        }
    };
    EXPECT_TRUE(Walk());
    EXPECT_EQ(open["FORMCHECKBOX"]->Params(), QStringLiteral("1"));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("{#}{#x}"));
    // The objects count as opening F at 0, its box at 1, closing at 2, opening G at 3 and the new
    // box at 4. The box goes in front of the old x, which stays, as the shape {#x} shows.
    TWPTextObj* made = Par(0)->GetObjectRef(4);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsFORMCHECKBOX());
    EXPECT_EQ(made->Params(), QStringLiteral("1"));
    // SetBoolean on the box in the field, and a new box without one.
    Body()->Clear();
    open.clear();
    Build(Par(0), "{F #FORMCHECKBOX }F {G .y }G");
    answer = [](const QString& n, TWPMMInsertTextContents* h) {
        // F gets true and G gets false. The false value must still create a box in G, so an
        // unchecked box is not mistaken for no value.
        h->SetBoolean(n == QLatin1String("F"), wpcvFormCheckbox);
        if (n == QLatin1String("F")) {
            EXPECT_TRUE(h->GetBoolean(wpcvFormCheckbox));
        }
    };
    Walk();
    EXPECT_TRUE(GetFormCheckboxState(open["FORMCHECKBOX"], true));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("{#}{#y}"));
}

// The format name handed to the reader consists of the format and one "-ignore..." switch with a
// trailing comma for each such option. The format comes from an option or, without one, from the
// start of the value.
TEST_F(MergeWalkTest, FormattedValuesAreReadWithTheirSwitches) {
    struct Case {
        const char* label;
        std::vector<TWPMailMergeContinueOption> options;
        const char* value;
        const char* format;
    };
    // The switches are expected as fonts, size, styles although the case lists its options in
    // another order. In the same way HTML wins over RTF when both are set, even with RTF listed
    // first.
    const Case cases[] = {
        {"all three switches",
         {mmMergeAsVERBORA, mmIgnoreLoadedFontStyles, mmIgnoreLoadedFonts, mmIgnoreLoadedFontSize},
         "x",
         "VERBORA-ignorefonts,-ignorefontsize,-ignorefontstyle,"},
        {"as HTML, any string", {mmMergeAsHTML}, "plain", "HTML"},
        {"HTML before RTF", {mmMergeAsRTF, mmMergeAsHTML}, "plain", "HTML"},
        {"RTF by its start", {mmIgnoreLoadedFonts}, "{\\rtf1 a}", "RTF-ignorefonts,"},
    };
    // The recording reader stands in for each of the named formats.
    recording->AcceptsFormatName = [](const QString&) { return true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Body()->Clear();
        open.clear();
        Build(Par(0), ".a {F .x }F .b");
        Par(0)->SetCharAttr(1, 0); // the opening's attribute
        // The list of formats is shared by all recording readers, so it is emptied for each case;
        // otherwise the last entry could stem from the case before.
        RecordingReader::Formats().clear();
        const uint32_t defaults = doc.DefaultAttr()->CharAttr();
        answer = [&c](const QString&, TWPMMInsertTextContents* h) {
            for (TWPMailMergeContinueOption o : c.options)
                h->Options.insert(o);
            h->SetStringValue(QString::fromLatin1(c.value));
        };
        EXPECT_TRUE(Walk());
        // This has to be an ASSERT, because back() on an empty list is undefined. An empty list
        // means that the value went in as plain text without any reader.
        ASSERT_FALSE(RecordingReader::Formats().empty());
        EXPECT_EQ(RecordingReader::Formats().back(), QString::fromLatin1(c.format));
        EXPECT_EQ(doc.DefaultAttr()->CharAttr(), defaults) << "the default attribute comes back";
        // The recording reader inserts the characters as they are, so even the RTF value appears
        // literally between the field's braces.
        EXPECT_EQ(Shape(Par(0)), QStringLiteral("a{") + QString::fromLatin1(c.value) + "}b");
    }
}

// A loaded value brings paragraph and character attributes of its own. The options decide whether
// the field's paragraph takes over those of the first loaded line and whether the further loaded
// paragraphs keep theirs.
TEST_F(MergeWalkTest, AfterLoadAdjustsTheFieldParagraphAndTheLoadedOnes) {
    recording->AcceptsFormatName = [](const QString&) { return true; };
    // What the loaded paragraphs carry.
    RecordingReader::LoadedWords() = {{WPAT_IndentLeft, 720},
                                      {WPAT_CharFontSize, 2400},
                                      {WPAT_BorderFlags, 15},
                                      {WPAT_ParKeepN, 1}};
    struct Case {
        const char* label;
        std::vector<TWPMailMergeContinueOption> options;
        const char* prefix; // text before the field
        // The field columns hold what Par(0) must have after the walk, with 0 for an attribute
        // that is not set. With mmUseFirstLoadedParProps alone the indent goes from 100 to 720
        // while borders and keep stay 0; with mmUseFirst_AlsoBorders they become 15 and 1.
        int32_t fieldIndent, fieldBorders, fieldKeepN;
        // These belong to the second loaded line. An ignore option gives it the field paragraph's
        // values, 100 or 1100, in place of the loaded 720 or 2400.
        int32_t loadedIndent, loadedSize;
    };
    // The field paragraph starts with indent 100, size 1100, no borders.
    const Case cases[] = {
        {"nothing", {}, "a", 100, 0, 0, 720, 2400},
        {"first props", {mmUseFirstLoadedParProps}, "a", 720, 0, 0, 720, 2400},
        {"first props with borders",
         {mmUseFirstLoadedParProps, mmUseFirst_AlsoBorders},
         "a",
         720,
         15,
         1,
         720,
         2400},
        {"auto after blanks", {mmUseFirstLoadedParPropsAuto}, "_", 720, 15, 1, 720, 2400},
        {"auto after text", {mmUseFirstLoadedParPropsAuto}, "a", 100, 0, 0, 720, 2400},
        {"keep par attributes", {mmIgnoreNewParAttr}, "a", 100, 0, 0, 100, 2400},
        // The character codes run to 17, the left indent.
        {"keep char attributes", {mmIgnoreNewCharAttr}, "a", 100, 0, 0, 100, 1100},
        {"keep both", {mmIgnoreNewParAttr, mmIgnoreNewCharAttr}, "a", 100, 0, 0, 100, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Body()->Clear();
        open.clear();
        Build(Par(0), QStringLiteral(".%1 {F .x }F").arg(QString::fromLatin1(c.prefix)));
        Par(0)->ASet(WPAT_IndentLeft, 100);
        Par(0)->ASet(WPAT_CharFontSize, 1100);
        TParagraph* loadedFirst = nullptr;
        answer = [&](const QString&, TWPMMInsertTextContents* h) {
            for (TWPMailMergeContinueOption o : c.options)
                h->Options.insert(o);
            // No format option is set, so the value is taken as formatted text by its start alone.
            // The line feed makes it two lines, which is needed to have a loaded paragraph besides
            // the field's own.
            h->SetStringValue(QStringLiteral("<html>eins\nzwei"));
        };
        auto after = doc.AfterLoadFromStream;
        EXPECT_TRUE(Walk());
        TParagraph* field = Par(0);
        EXPECT_EQ(field->AGetDef(WPAT_IndentLeft, 0), c.fieldIndent);
        EXPECT_EQ(field->AGetDef(WPAT_BorderFlags, 0), c.fieldBorders);
        EXPECT_EQ(field->AGetDef(WPAT_ParKeepN, 0), c.fieldKeepN);
        // Two loaded lines: the first joins the field's paragraph, the
        // second stands as a paragraph of its own.
        loadedFirst = Par(1);
        ASSERT_NE(loadedFirst, nullptr) << Shapes().toStdString();
        EXPECT_EQ(loadedFirst->AGetDef(WPAT_IndentLeft, 0), c.loadedIndent);
        EXPECT_EQ(loadedFirst->AGetDef(WPAT_CharFontSize, 0), c.loadedSize);
        CheckParagraphs();
    }
}

// Removing a field can leave paragraphs with nothing in them. These go as well, except where a
// table cell would lose its paragraph.
TEST_F(MergeWalkTest, DeletingFieldsTakesEmptyParagraphsAndMovesTheirPageBreak) {
    // "{F" alone in the first paragraph (with a page break), "mitte", the
    // closing alone in the third; a field with no text in a table cell.
    Build(Par(0), "{F");
    Par(0)->prop.insert(paprNewPage);
    Body()->AppendNewPar(true)->Append(QStringLiteral("mitte"));
    Build(Body()->AppendNewPar(true), "}F");
    TParagraph* table = Body()->CreateTable(Par(2));
    TParagraph* cell = table->AppendNewRow()->AppendNewCell();
    Build(cell, "{C }C");
    // The walk starts at the very paragraph that it will delete. The caller's pointer is dead
    // afterwards, and deletedStart is how the caller learns of it.
    TParagraph* start = Par(0);
    answer = [](const QString&, TWPMMInsertTextContents* h) {
        h->Options.insert(mmDeleteThisField);
    };
    bool deletedStart = false;
    EXPECT_FALSE(MergeBlockText(Body(), this, event, false, {}, {}, start, nullptr, {},
                                wpobjMergeField, {}, &deletedStart))
        << "only the objects went";
    EXPECT_TRUE(deletedStart) << Shapes().toStdString();
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("mitte")) << Shapes().toStdString();
    EXPECT_TRUE(Par(0)->prop.contains(paprNewPage)) << "the page break moved on";
    // The body had four children with the table at index 3. Both paragraphs that held nothing but
    // an end of the field are gone, which brings the table to index 1.
    EXPECT_EQ(Par(1), table) << "the closing's emptied paragraph went";
    EXPECT_EQ(Shape(cell), QString()) << "the cell stays although empty";
    EXPECT_EQ(cell->ParentPar()->ChildPar(), cell);
    CheckParagraphs();
}

// Three ways to end a walk early are tried: an abort, an exception from the event and one from the
// reader. In each, the fields before keep their new text, the current field keeps its old one and
// the cursor lock is free again.
TEST_F(MergeWalkTest, AbortExceptionsAndTheCursorLock) {
    Build(Par(0), "{A .x }A {B .y }B {C .z }C");
    // Abort in the second field: its value is not applied.
    answer = [](const QString& n, TWPMMInsertTextContents* h) {
        // The value is set before the abort on purpose, so B has a complete answer when the walk
        // stops and must still keep its y.
        h->SetStringValue(n + n);
        if (n == QLatin1String("B")) h->Abort();
    };
    EXPECT_TRUE(Walk());
    EXPECT_EQ(SeenNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("{AA}{y}{z}"));
    EXPECT_FALSE(doc.Cursor()->NoManualChange());
    // The abort mark is kept in the document's parameters and outlives the walk, so it is taken
    // back before the same document is walked again.
    doc.RTFEngineParams.AbortMerge = false;
    // A throwing event: the exception reaches the caller, the fields before
    // keep their values, the lock is released.
    Body()->Clear();
    Build(Par(0), "{A .x }A {B .y }B {C .z }C");
    seen.clear();
    answer = [this](const QString& n, TWPMMInsertTextContents* h) {
        // The lock is held while the event runs, which is why an exception leaving the event has
        // to release it on its way out.
        EXPECT_TRUE(doc.Cursor()->NoManualChange());
        if (n == QLatin1String("B")) throw std::runtime_error("event");
        h->SetStringValue(n + n);
    };
    EXPECT_THROW(Walk(), std::runtime_error);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("{AA}{y}{z}"));
    EXPECT_FALSE(doc.Cursor()->NoManualChange());
    // A formatted value the reader rejects: the same.
    Body()->Clear();
    Build(Par(0), "{A .x }A {B .y }B");
    answer = [](const QString& n, TWPMMInsertTextContents* h) {
        if (n == QLatin1String("A")) h->SetStringValue(QStringLiteral("AA"));
        // This event returns normally and the failure comes later, while the value is being read
        // into the field. The y must survive, so the old text may not be lost to a load that
        // fails.
        if (n == QLatin1String("B")) h->SetStringValue(QStringLiteral("<html>\n#fail"));
    };
    EXPECT_THROW(Walk(), std::exception);
    EXPECT_EQ(Shape(Par(0)), QStringLiteral("{AA}{y}"));
    EXPECT_FALSE(doc.Cursor()->NoManualChange());
    CheckParagraphs();
}

// The documents here have objects that do not pair up as expected. The walk has to end, report the
// fields that can be paired and leave a sound paragraph structure.
TEST_F(MergeWalkTest, HostileDocuments) {
    struct Case {
        const char* label;
        std::function<void()> build;
        QStringList seen;
    };
    const Case cases[] = {
        {"closings without openings",
         [this] {
             Build(Par(0), ".a }X }Y {F .f }F");
             // Object 1 is the closing X, behind the letter a. Its new tag belongs to no opening
             // in the paragraph, so it must not be taken for the end of F.
             Par(0)->GetObjectRef(1)->SetTag(777);
         },
         {"F"}},
        {"two openings with one tag",
         [this] {
             Build(Par(0), "{A .a");
             TWPTextObj* second =
                 Par(0)->Append(wpobjMergeField, false, QStringLiteral("A2"), QString(), 0);
             // Both openings now fit the single closing A. The first one claims it, so A2 lies
             // inside A's text and gets no event of its own.
             second->SetTag(open["A"]->Tag());
             Build(Par(0), ".b }A");
         },
         {"A"}}, // the walk goes on behind the closing object
        {"a field across a table",
         [this] {
             Build(Par(0), ".a {T .t");
             TParagraph* table = Body()->CreateTable(Par(0));
             Build(table->AppendNewRow()->AppendNewCell(), ".in }T {U .u }U");
         },
         // The field's text reaches into the table: replacing it takes the
         // table's text with it.
         {"T"}},
        {"ten thousand unclosed openings",
         [this] {
             // Each opening gets its own tag and has no closing. If every one were searched for up
             // to the paragraph's end, that would come to about fifty million steps, so the case
             // also shows up a slow lookup.
             for (int i = 0; i < 10000; ++i)
                 Par(0)
                     ->Append(wpobjMergeField, false, QStringLiteral("L"), QString(), 0)
                     ->NewTag();
             Build(Par(0), "{F .f }F");
         },
         {"F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Body()->Clear();
        open.clear();
        seen.clear();
        c.build();
        answer = [](const QString& n, TWPMMInsertTextContents* h) {
            h->SetStringValue(n.toLower());
        };
        Walk();
        EXPECT_EQ(SeenNames(), c.seen) << Shapes().toStdString();
        CheckParagraphs();
    }
    // An event that deletes its own field's paragraph.
    Body()->Clear();
    open.clear();
    seen.clear();
    Build(Par(0), "{A .a }A");
    Body()->AppendNewPar(true);
    Build(Par(1), "{B .b }B");
    answer = [this](const QString& n, TWPMMInsertTextContents* h) {
        if (n == QLatin1String("A")) {
            doc.Cursor()->HideSelection();
            // The cursor is moved to the second paragraph before the first one is deleted, so that
            // it does not stand in a paragraph that no longer exists.
            doc.Cursor()->MoveTo(Par(1), 0, false);
            Par(0)->DeleteParagraph();
        }
        // For A the value is set after its paragraph is gone. The walk has to notice this, drop
        // the value and still go on to B.
        h->SetStringValue(n + n);
    };
    Walk();
    EXPECT_EQ(SeenNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(Shapes(), QStringLiteral("{BB}"));
    CheckParagraphs();
}

} // namespace
} // namespace verbora
