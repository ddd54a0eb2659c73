/*
 * Drives an editor through loading, saving, string forms and document copying, and checks the
 * text, caret, file name and events afterwards. Each test is built on LoadSaveTest, which
 * registers extra readers and writers and supplies a temporary folder. Make fills the editor under
 * test, while round trips go into a second shown editor so that nothing of the source can leak
 * into the result. Many tests run a table of cases and build the editor anew for each. Where a
 * hook or event is checked, it is attached before the load or save it has to observe.
 */
#include "rtf_edit_load_save_fixture.h"

#include "engine/document/section_props.h"
#include "engine/editor/edit_box_links.h"
#include "engine/model/attr_text_forms.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

#include <QBuffer>

#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

namespace verbora {
namespace {

using testing::DumpBlock;
using testing::DumpLevel;
using testing::LoadSaveTest;

// The whole document in the native format.
QByteArray Native(TWPCustomRtfEdit& e) {
    // The buffer writes straight into this array, so the bytes are complete as soon as the save
    // returns; no close or copy is needed first.
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    e.SaveToStream(&out, QStringLiteral("VERBORA"));
    return data;
}

// A load names the document only when the file becomes the whole document: the editor was empty,
// or was cleared first. With the caret after "ab" in "abcd" and no clear, the file text "neu" is
// inserted to give "abneucd", and the old name stays.
TEST_F(LoadSaveTest, LoadingAFileIntoAnEmptyOrAFilledEditor) {
    // The fixture's tag reader recognises contents that start with "<tt>". The closing line break
    // must not add a second paragraph: each expected list has just one entry.
    Write(QStringLiteral("t.txt"), "<tt>neu\n");
    struct Case {
        QStringList start; // empty: an empty editor
        bool withClear;
        QStringList expected;
        bool named; // LastFileName and AfterLoadText
    };
    const Case cases[] = {
        {{QString()}, false, {QStringLiteral("neu")}, true},
        {{QStringLiteral("abcd")}, false, {QStringLiteral("abneucd")}, false},
        {{QStringLiteral("abcd")}, true, {QStringLiteral("neu")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.join('|').toStdString() + (c.withClear ? " clear" : ""));
        Make(c.start);
        cur->MoveTo(Body()->FirstPar(), 2);
        // A name set beforehand makes both outcomes visible: it is either replaced by the loaded
        // path or still there unchanged.
        edit->SetLastFileName(QStringLiteral("/vorher.txt"));
        int afterLoad = 0;
        edit->AfterLoadText = [&](TWPCustomRtfEdit* sender) {
            EXPECT_EQ(sender, edit.get());
            ++afterLoad;
        };
        // The load has to succeed in all three cases; they differ only in whether the file counts
        // as the document or as inserted text.
        ASSERT_TRUE(edit->LoadFromFile(Path(QStringLiteral("t.txt")), c.withClear, QString()));
        // The count is read only after pumping, so that an event delivered late is counted too.
        testing::Pump();
        EXPECT_EQ(afterLoad, c.named ? 1 : 0);
        EXPECT_EQ(TopTexts(), c.expected);
        EXPECT_EQ(edit->LastFileName(),
                  c.named ? Path(QStringLiteral("t.txt")) : QStringLiteral("/vorher.txt"));
        // The path ends with a slash here, unlike the folder checked below. The second case
        // expects it empty although the first one set it, so Make must leave no path behind from
        // the case before.
        EXPECT_EQ(edit->LastLoadPath(), c.named ? dir.path() + QLatin1Char('/') : QString());
        // The folder without its separator and the name, for the readers.
        EXPECT_EQ(edit->Memo()->FileLoadPath(), dir.path());
        // These two are set for an insertion as well: a reader may need to know where the file
        // lies even when the document keeps its old name.
        EXPECT_EQ(edit->Memo()->FileLoadNameAndPath(), Path(QStringLiteral("t.txt")));
    }
}

// Saves a document with an unusual page size, then loads it into an empty editor twice. Plainly
// named, the format brings page width and margin along; with "-ignorepagesize" added to the name,
// the text arrives but the editor keeps its own page.
TEST_F(LoadSaveTest, AnEmptyEditorTakesThePageSizeOfTheFile) {
    Make({QStringLiteral("Quelle")});
    Doc()->Header()->SetPageWidth(9000);
    Doc()->Header()->SetLeftMargin(1111);
    Write(QStringLiteral("q.kestodoc"), Native(*edit));
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        Make({QString()});
        const int32_t width = Doc()->Header()->PageWidth();
        // Guards the test itself: were the default width already 9000, the two runs could not be
        // told apart.
        ASSERT_NE(width, 9000);
        // The option travels inside the format string, appended to the name with a hyphen, so it
        // must not stop the name from being matched.
        ASSERT_TRUE(edit->LoadFromFile(Path(QStringLiteral("q.kestodoc")), false,
                                       ignore ? QStringLiteral("VERBORA-ignorepagesize")
                                              : QStringLiteral("VERBORA")));
        EXPECT_EQ(TopTexts(), QStringList{QStringLiteral("Quelle")});
        EXPECT_EQ(Doc()->Header()->PageWidth(), ignore ? width : 9000);
        // Compares two truths: without the option the margin must be 1111, with it anything but
        // 1111.
        EXPECT_EQ(Doc()->Header()->LeftMargin() == 1111, !ignore);
    }
}

// A load that fails throws, and the old file name survives every case. The document and caret
// survive too, unless a clear was asked for and the reader itself failed afterwards.
TEST_F(LoadSaveTest, FilesThatCannotBeReadChangeNothing) {
    Write(QStringLiteral("gesperrt.txt"), "<tt>x\n");
    ::chmod(QFile::encodeName(Path(QStringLiteral("gesperrt.txt"))).constData(), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so a load that simply
    // opened it would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("fifo"))).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("ordner"));
    // The good line before "#fail" matters: the reader has had text to deliver by the time it
    // fails, and without a clear none of it may remain in the document.
    Write(QStringLiteral("kaputt.txt"), "<tt>x\n#fail\n");
    struct Case {
        const char* file;
        bool withClear;
        bool clearedAfter; // the reader failed after the clear
    };
    // The first four entries ask for a clear and yet expect the document untouched, so the file
    // must be found readable before anything is cleared. Only "kaputt.txt" gets as far as the
    // reader.
    const Case cases[] = {
        {"fehlt.txt", true, false},    {"ordner", true, false},      {"fifo", true, false},
        {"gesperrt.txt", true, false}, {"kaputt.txt", false, false}, {"kaputt.txt", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Root reads files without read permission.
        if (QByteArray(c.file) == "gesperrt.txt" && ::geteuid() == 0) continue;
        Make({QStringLiteral("eins"), QStringLiteral("zwei")});
        cur->MoveTo(Top(1), 2);
        edit->SetLastFileName(QStringLiteral("/vorher.txt"));
        // Taken after the caret and the name are set, so that the comparison below covers just
        // what the load does.
        const QString before = Dump();
        EXPECT_THROW(edit->LoadFromFile(Path(QString::fromLatin1(c.file)), c.withClear, QString()),
                     EWPException);
        EXPECT_EQ(edit->LastFileName(), QStringLiteral("/vorher.txt"));
        if (c.clearedAfter) {
            // The clear is not undone by the failure: what remains is one empty paragraph, not an
            // empty list.
            EXPECT_EQ(TopTexts(), QStringList{QString()});
            continue;
        }
        EXPECT_EQ(Dump(), before);
        // Compares the paragraph object itself, not its text: a failed load must not swap the
        // paragraph for an equal copy, or the caret would point elsewhere.
        EXPECT_EQ(cur->active_paragraph, Top(1));
        EXPECT_EQ(cur->active_posinpar, 2);
    }
}

// Loading from a stream never touches the file name, even when a path is passed as the format. The
// second half checks an option in the format string that drops the numbering styles.
TEST_F(LoadSaveTest, StreamLoadsNameNothingAndMayDropNumberStyles) {
    Make({QStringLiteral("abc")});
    edit->SetLastFileName(QStringLiteral("/vorher.txt"));
    // One counter serves three events, because none of them may fire; a single zero below settles
    // them all.
    int events = 0;
    edit->OnChangeLastFileName = [&](TWPCustomRtfEdit*) { ++events; };
    edit->OnClear = [&](TWPCustomRtfEdit*) { ++events; };
    // Text going into a filled editor is no new document.
    edit->AfterLoadText = [&](TWPCustomRtfEdit*) { ++events; };
    QByteArray bytes = "<tt>neu\n";
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    // The second argument looks like a file path, but the name checked at the end must still be
    // "/vorher.txt".
    ASSERT_TRUE(edit->LoadFromStream(&in, QStringLiteral("/ordner/datei.tag"), false));
    EXPECT_EQ(TopTexts(), QStringList{QStringLiteral("neuabc")});
    // The first load has read the buffer to its end, so each further load has to rewind it.
    in.seek(0);
    ASSERT_TRUE(edit->LoadSelectionFromStream(&in, QStringLiteral("TAG"), false));
    EXPECT_EQ(TopTexts(), QStringList{QStringLiteral("neuneuabc")});
    testing::Pump();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(edit->LastFileName(), QStringLiteral("/vorher.txt"));

    // "-allnumberstyles" empties the numbering styles before the load.
    TWPRTFNumberStyleCollection* numbers = edit->NumberStyles();
    ASSERT_NE(numbers, nullptr);
    ASSERT_NE(numbers->_Add(77), nullptr);
    // Proves the style is there to begin with; otherwise finding it gone later would mean nothing.
    ASSERT_NE(numbers->GetStyle(77), nullptr);
    // The order matters: the plain load runs first and must leave style 77 alone, so that the
    // second load still has something to remove.
    for (const bool all : {false, true}) {
        in.seek(0);
        edit->LoadFromStream(
            &in, all ? QStringLiteral("TAG-allnumberstyles") : QStringLiteral("TAG"), false);
        EXPECT_EQ(numbers->GetStyle(77) == nullptr, all);
    }
}

// A link collection hears of each save, clear and load of an editor added to it, in pairs of
// before and after. The clear belonging to a load is finished before the load itself is announced.
TEST_F(LoadSaveTest, LoadsAndSavesReachTheLinkCollections) {
    Make({QStringLiteral("abc")});
    int owner = 0;
    // The owner's address is only a marker: it must come back unchanged as the sender of each
    // message.
    TWPEditBoxLinkCollection links(&owner);
    links.Add(edit.get());
    std::vector<TWPEditBoxLinkMsg> heard;
    links.OnOnUpdateState = [&](void* sender, TWPCustomRtfEdit* box, TWPEditBoxLinkMsg state) {
        EXPECT_EQ(sender, &owner);
        EXPECT_EQ(box, edit.get());
        // The tool controls' refresh after a load is not what is asked here.
        if (state != wpAfterGetFocus) heard.push_back(state);
    };
    QByteArray bytes;
    {
        // The inner block destroys this buffer before the bytes are opened again for reading.
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(edit->SaveToStream(&out, QStringLiteral("ANSI")));
    }
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(edit->LoadFromStream(&in, QStringLiteral("ANSI"), true));
    EXPECT_EQ(heard, (std::vector<TWPEditBoxLinkMsg>{wpBeforeSave, wpAfterSave, wpBeforeClear,
                                                     wpAfterClear, wpBeforeLoad, wpAfterLoad}));
}

// The save format is fixed to the native one, while the reading editor is set to "AUTO" and has to
// recognise the string by itself. The characters outside ASCII show that passing through a string
// loses nothing.
TEST_F(LoadSaveTest, AsStringReadsBackToTheSameDocument) {
    Make({QStringLiteral("„Zitat“ – €"), QStringLiteral("zwei")});
    edit->SetTextSaveFormat(QStringLiteral("VERBORA"));
    edit->SetTextLoadFormat(QStringLiteral("AUTO"));
    const QString text = edit->AsString();
    auto other = testing::ShownEditor::Make();
    other->SetTextLoadFormat(QStringLiteral("AUTO"));
    other->SetAsString(text);
    // Compares full dumps rather than texts, so that a difference beyond the plain characters
    // shows up as well.
    EXPECT_EQ(DumpBlock(other->Memo()->Body(), DumpLevel::Full),
              DumpBlock(Body(), DumpLevel::Full));
}

TEST_F(LoadSaveTest, SelectionAsStringAsksForRTFUnderAuto) {
    Make({QStringLiteral("eins zwei")});
    // Positions 0 to 3 are "eins"; the space and "zwei" lie outside and must not reach the string.
    edit->SetSelPosLen(0, 4);
    // An empty save format has to act just like "AUTO" and give RTF.
    for (const QString& format : {QStringLiteral("AUTO"), QString()}) {
        edit->SetTextSaveFormat(format);
        const QString text = edit->SelectionAsString();
        // The RTF writer of the formats unit answers "RTF".
        EXPECT_TRUE(text.startsWith(QStringLiteral("{\\rtf1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("eins")));
        EXPECT_FALSE(text.contains(QStringLiteral("zwei")));
    }
}

// Replaces the global style reader with a stub that notes the text it gets and returns a chosen
// number. The editor must pass the text on unchanged, return that number, and lay out again only
// when it is above zero.
TEST_F(LoadSaveTest, LoadCSSheetHandsTheTextToTheStyleReader) {
    Make({QStringLiteral("abc")});
    // The hook is a plain function pointer, so the lambda cannot capture anything; statics carry
    // the text out and the answer in.
    static QString seen;
    static int32_t answer = 0;
    // The hook is global and outlives this test, so the old one is kept here and put back at the
    // end.
    const TWPCSSParserHook old = CSSParserHook;
    CSSParserHook = [](bool, TWPRTFProps*, const QString& css) {
        seen = css;
        return answer;
    };
    testing::UpdateLog log;
    log.Attach(*edit);
    for (const int32_t n : {0, 2}) {
        answer = n;
        seen.clear();
        // Pending updates are let through and the log emptied first, so that only what this sheet
        // causes is counted.
        testing::Pump();
        log.Clear();
        EXPECT_EQ(edit->LoadCSSheet(QStringLiteral("p{color:red} /* ä */"), true), n);
        EXPECT_EQ(seen, QStringLiteral("p{color:red} /* ä */"));
        // A style read lays the text out anew.
        testing::Pump();
        EXPECT_EQ(log.Count(WPUPD_ScrollBarsAfterReformat) > 0, n > 0);
    }
    Write(QStringLiteral("s.css"), "h1{font-size:12pt}\r\nh2{}\r\n");
    answer = 1;
    // The file form must reach the same hook. The two rules are looked for separately, which
    // leaves open how the line breaks between them arrive.
    EXPECT_EQ(edit->LoadCSSFile(Path(QStringLiteral("s.css")), false), 1);
    EXPECT_TRUE(seen.contains(QStringLiteral("h1{font-size:12pt}")));
    EXPECT_TRUE(seen.contains(QStringLiteral("h2{}")));
    CSSParserHook = old;
}

// Text saved to a string and read back in the same format keeps each character the format can
// hold. The "ANSI" case with "Ω" shows the limit: the loss happens on saving, so "?mega" is found
// in the string already and again after loading.
TEST_F(LoadSaveTest, StringFormsKeepTheirCharacters) {
    const QString quote = QStringLiteral("„Zitat“ – €");
    struct Case {
        const char* format;
        QString text;
        QString back; // what the text reads as afterwards
    };
    const Case cases[] = {
        {"ANSI", quote, quote},
        {"UNICODE", quote, quote},
        {"UNICODE", QStringLiteral("Ωmega ☺"), QStringLiteral("Ωmega ☺")},
        // cp1252 cannot hold these: the ANSI writer writes "?".
        {"ANSI", QStringLiteral("Ωmega"), QStringLiteral("?mega")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Make({c.text});
        const QString format = QString::fromLatin1(c.format);
        const QString saved = edit->SaveToString(format, false);
        EXPECT_TRUE(saved.contains(c.back)) << saved.toStdString();
        auto other = testing::ShownEditor::Make();
        ASSERT_TRUE(other->LoadFromString(saved, format, true));
        // GetTextFast separates paragraphs with a carriage return, so the first piece is the first
        // paragraph without whatever follows it.
        EXPECT_EQ(other->GetTextFast().split(QLatin1Char('\r')).first(), c.back);
    }
    // GetUNICODE and SetUNICODE.
    Make({quote, QStringLiteral("zwei")});
    const QString uni = edit->GetUNICODE(false);
    EXPECT_TRUE(uni.contains(quote));
    auto other = testing::ShownEditor::Make();
    other->SetUNICODE(uni, false);
    EXPECT_TRUE(other->GetTextFast().startsWith(quote + QStringLiteral("\rzwei")))
        << other->GetTextFast().toStdString();
    // Setting an empty string empties the editor rather than being ignored.
    other->SetUNICODE(QString(), false);
    EXPECT_EQ(other->GetTextFast(), QString());
    // text reads as ANSI in cp1252.
    EXPECT_TRUE(edit->text().startsWith(quote)) << edit->text().toStdString();
}

// The last argument asks for cells as paragraphs for this one save. The writer must see the option
// while it runs, and the editor's own store options must be the same afterwards.
TEST_F(LoadSaveTest, CellsAsParagraphsIsForOneSaveOnly) {
    Make({QStringLiteral("vor"), QStringLiteral("nach")});
    AddTextTable(Body()->FirstPar(), 1, 2);
    const TStoreOptions before = edit->Memo()->StoreOptions();
    std::vector<bool> during;
    // The option can only be observed during the save, so this hook reads it from the writer just
    // before writing starts.
    Doc()->BeforeSaveToStream = [&](TWPRTFDataCollectionBase*, TWPCustomTextWriter* w, QIODevice*,
                                    TWPRTFDataBlock*, TParagraph*, TParagraph*, int32_t, int32_t) {
        during.push_back(w->FStoreOptions.contains(soWriteCellsAsParagraphs));
    };
    // The result is not needed here: the call is made so that the hook records a save without the
    // option, the false in the expected pair.
    edit->AsANSIString(QStringLiteral("ANSI"), false, false);
    const QByteArray cells = edit->AsANSIString(QStringLiteral("ANSI"), false, true);
    EXPECT_EQ(edit->Memo()->StoreOptions(), before);
    EXPECT_EQ(during, (std::vector<bool>{false, true}));
    EXPECT_TRUE(cells.contains("00")) << cells.constData();
    EXPECT_TRUE(cells.contains("01"));
}

// Loading at a bare caret inserts, loading over a selection replaces it, and the flag decides
// whether the new text is selected afterwards.
TEST_F(LoadSaveTest, LoadSelectionFromStreamReplacesAndMaySelect) {
    struct Case {
        int selFrom, selLen; // selLen 0: no selection, cursor at selFrom
        bool selectText;
        QStringList expected;
        QString selected;
    };
    const Case cases[] = {
        {2, 0, false, {QStringLiteral("abneucd"), QStringLiteral("xy")}, QString()},
        {2, 0, true, {QStringLiteral("abneucd"), QStringLiteral("xy")}, QStringLiteral("neu")},
        {1, 2, true, {QStringLiteral("aneud"), QStringLiteral("xy")}, QStringLiteral("neu")},
        // Across the paragraph end: "cd" + end + "x" go.
        {2, 4, true, {QStringLiteral("abneuy")}, QStringLiteral("neu")},
    };
    for (const Case& c : cases) {
        // Packs the case into one number: start 2, length 4 and selecting give 241.
        SCOPED_TRACE(c.selFrom * 100 + c.selLen * 10 + int(c.selectText));
        Make({QStringLiteral("abcd"), QStringLiteral("xy")});
        if (c.selLen > 0)
            edit->SetSelPosLen(c.selFrom, c.selLen);
        else
            cur->MoveTo(Top(0), c.selFrom);
        QByteArray bytes = "<tt>neu\n";
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(edit->LoadSelectionFromStream(&in, QStringLiteral("TAG"), c.selectText));
        EXPECT_EQ(TopTexts(), c.expected);
        EXPECT_EQ(edit->SelText(), c.selected);
        // The caret stands after what went in.
        EXPECT_EQ(cur->active_paragraph, Top(0));
        // "neu" is three characters long, so a start at 2 leaves the caret at 5 and a start at 1
        // leaves it at 4, whether or not the text is selected.
        EXPECT_EQ(cur->active_posinpar, c.selFrom + 3);
    }
}

// No format is given, so the value's contents must decide how it is read. In the RTF case the
// space after "\ansi" only ends the control word; taken as text, it would leave two spaces after
// "eins".
TEST_F(LoadSaveTest, SelectionAsStringWriteReplacesTheSelection) {
    struct Case {
        QString value;
        QStringList expected;
    };
    const Case cases[] = {
        // Plain text, recognised by its contents.
        {QStringLiteral("neu"), {QStringLiteral("eins neu drei")}},
        {QStringLiteral("„Zitat“ – €"), {QStringLiteral("eins „Zitat“ – € drei")}},
        // RTF, recognised by its contents.
        {QStringLiteral("{\\rtf1\\ansi neu}"), {QStringLiteral("eins neu drei")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        Make({QStringLiteral("eins zwei drei")});
        // In "eins zwei drei" position 5 is the "z", and four characters cover "zwei" without the
        // spaces around it.
        edit->SetSelPosLen(5, 4);
        edit->SetSelectionAsString(c.value);
        EXPECT_EQ(TopTexts(), c.expected);
    }
}

// Assign takes over text, table, header, page size and view options, but which kind of block is
// shown stays the target's own choice.
TEST_F(LoadSaveTest, AssignCopiesTheDocumentAndShowsTheSameBlock) {
    Make({QStringLiteral("„Zitat“ – €"), QStringLiteral("zwei")});
    AddTextTable(Top(0), 1, 2);
    Doc()->Header()->SetPageWidth(9000);
    TWPRTFDataBlock* header = Doc()->Get(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("Kopf"));
    edit->SetViewOptions({wpShowGridlines});
    auto other = testing::ShownEditor::Make();
    // Old text in the target shows that Assign replaces the contents instead of adding to them.
    other->InputStringW(QStringLiteral("alt"));
    // The source shows its body first and then its header; the target must stay on its body both
    // times. The second pass also assigns over a target that already holds a copy.
    for (const bool showHeader : {false, true}) {
        SCOPED_TRACE(showHeader);
        edit->Memo()->SetDisplayedText(showHeader ? header : Body());
        // The target shows its body: the block it showed before is shown
        // again; without one the source's.
        other->Assign(edit.get());
        EXPECT_EQ(DumpBlock(other->Memo()->Body(), DumpLevel::Full),
                  DumpBlock(Body(), DumpLevel::Full));
        EXPECT_EQ(other->GetRTData()->Header()->PageWidth(), 9000);
        EXPECT_TRUE(other->ViewOptions().contains(wpShowGridlines));
        TWPRTFDataBlock* shown = other->Memo()->DisplayedText();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Kind(), wpIsBody);
    }
    // A target that shows its header shows the copied header afterwards.
    TWPRTFDataBlock* otherHeader = other->GetRTData()->Get(wpIsHeader, wpraOnAllPages, QString());
    // Different header text, so that the comparison below can only succeed if the header was
    // really copied.
    otherHeader->FirstPar()->SetText(QStringLiteral("alter Kopf"));
    other->Memo()->SetDisplayedText(otherHeader);
    other->Assign(edit.get());
    // Asked for afresh after the copy, and not compared with the old pointer, since Assign may
    // have put another block in its place.
    TWPRTFDataBlock* shown = other->Memo()->DisplayedText();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Kind(), wpIsHeader);
    EXPECT_EQ(shown->Range(), wpraOnAllPages);
    EXPECT_EQ(DumpBlock(shown, DumpLevel::Full), DumpBlock(header, DumpLevel::Full));
    // The cursor has to move to the same block as the display, or typing would go into text that
    // is not shown.
    EXPECT_EQ(other->Memo()->Cursor()->RTFData(), shown);
    EXPECT_EQ(DumpBlock(other->Memo()->Body(), DumpLevel::Full),
              DumpBlock(Body(), DumpLevel::Full));
}

// The file name lives in the document, not in the editor, so a name set through one editor is read
// through the other. The change is reported by the editor that set it.
TEST_F(LoadSaveTest, TwoEditorsOnOneDocumentShareItsFileName) {
    // Declared before the editors and therefore destroyed after them, so the document outlives
    // both of its users.
    testing::EditorDocFixture f;
    f.AddPar("ab");
    TWPCustomRtfEdit a, b;
    a.SetRTFData(&f.doc);
    b.SetRTFData(&f.doc);
    ASSERT_EQ(a.GetRTData(), b.GetRTData());
    int heardA = 0, heardB = 0;
    a.OnChangeLastFileName = [&](TWPCustomRtfEdit*) { ++heardA; };
    b.OnChangeLastFileName = [&](TWPCustomRtfEdit*) { ++heardB; };
    a.SetLastFileName(QStringLiteral("/schule/brief.rtf"));
    EXPECT_EQ(b.LastFileName(), QStringLiteral("/schule/brief.rtf"));
    EXPECT_EQ(f.doc.FLastFileName, QStringLiteral("/schule/brief.rtf"));
    EXPECT_EQ(heardA, 1);
    // The same value again from the other editor: nothing fires.
    b.SetLastFileName(QStringLiteral("/schule/brief.rtf"));
    // Still zero after two calls: the change made through a was not reported to b, and setting an
    // equal name reports nothing.
    EXPECT_EQ(heardB, 0);
    b.SetLastFileName(QStringLiteral("/schule/zeugnis.rtf"));
    EXPECT_EQ(a.LastFileName(), QStringLiteral("/schule/zeugnis.rtf"));
    EXPECT_EQ(heardB, 1);
    // Without a document the name is empty and cannot be set.
    TWPCustomRtfEdit none;
    none.SetLastFileName(QStringLiteral("/x"));
    EXPECT_EQ(none.LastFileName(), QString());
}

// A web page's empty paragraphs are not shown and not saved, but one the
// user makes is the user's: a line made with Enter at the start of a
// paragraph, or a paragraph whose text was taken away, is shown and saved,
// and opened again each line is as high as it was.
TEST_F(LoadSaveTest, AnEmptyLineMadeInAWebPageIsShownAndSaved) {
    struct Case {
        const char* name;
        const char* body;
        std::function<void(TWPCustomRtfEdit*)> edit;
        std::string shown; // the paragraphs shown afterwards
    };
    // Counting includes the paragraph end: "Aaa" takes 0 to 2, its end is 3, and "Bbb" starts at
    // 4. Enter there leaves an empty paragraph between the two, hence "Aaa||Bbb".
    const auto enterAt = [](int pos) {
        return [pos](TWPCustomRtfEdit* e) {
            e->SetCPPosition(pos);
            e->InputString(QStringLiteral("\r"));
        };
    };
    const Case cases[] = {
        {"Enter at the start of a paragraph", "<p>Aaa</p><p>Bbb</p>", enterAt(4), "Aaa||Bbb"},
        {"a paragraph's text taken away", "<p>Aaa</p><p>Bbb</p>",
         [](TWPCustomRtfEdit* e) {
             // Takes away the three letters but not the paragraph end, so an empty paragraph stays
             // in front of "Bbb".
             e->SetSelStart(0);
             e->SetSelLength(3);
             e->ClearSelection();
         },
         "|Bbb"},
        {"Enter after a paragraph in a larger size",
         "<p style=\"font-size:20pt\">Aaa</p><p>Bbb</p>", enterAt(4), "Aaa||Bbb"},
    };
    // The text and the line height of every paragraph shown.
    const auto shownOf = [](TWPCustomRtfEdit* e) {
        // Hidden paragraphs are skipped, so an empty line that is wrongly hidden is missing from
        // the text, and its height from the list.
        QStringList text, heights;
        for (TParagraph* p = e->FirstPar(); p; p = p->NextPar())
            if (!p->Hidden()) {
                text << p->Text();
                heights << QString::number(p->_DefaultHeight);
            }
        return std::make_pair(text.join(QLatin1Char('|')), heights.join(QLatin1Char(' ')));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = testing::ShownEditor::Make();
        ASSERT_TRUE(e->LoadFromString(
            QStringLiteral("<html><body>%1</body></html>").arg(QString::fromLatin1(c.body)),
            QStringLiteral("HTML"), true));
        c.edit(e.get());
        // The line heights come from the layout, so both editors are laid out again before they
        // are measured.
        e->ReformatAll(false, true);
        const auto shown = shownOf(e.get());
        EXPECT_EQ(shown.first.toStdString(), c.shown);
        // Both formats must keep the empty line visible and at its height; the comparison is with
        // the edited page, not with fixed numbers.
        for (const char* format : {"RTF", "VERBORA"}) {
            SCOPED_TRACE(format);
            auto other = testing::ShownEditor::Make();
            ASSERT_TRUE(other->LoadFromString(e->SaveToString(QString::fromLatin1(format), false),
                                              QString::fromLatin1(format), true));
            other->ReformatAll(false, true);
            const auto again = shownOf(other.get());
            EXPECT_EQ(again.first, shown.first);
            EXPECT_EQ(again.second, shown.second);
        }
    }
}

} // namespace
} // namespace verbora
