// The main window: its start with the command-line document, its two view
// modes, caption and status bar, closing with the save question, and the
// view settings kept between runs.
#include "main_window_fixture.h"

#include "app/shell/kt_file.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/document_collection.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/model/edit_units.h"

#include "engine/accessories/language_control.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/layout/tab_stops.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Adds nothing to the fixture but a suite name. GoogleTest builds a new object for each test, so
// what one test leaves in the fixture's members does not reach the next.
class MainWindowTest : public MainWindowFixture {};

// The name is handed over in two arguments, as a shell splits it at the blank. The window has to
// join them with one blank to reach "docs/Brief neu.rtf", the path WriteRtf returned; either part
// alone names no file written here.
TEST_F(MainWindowTest, OpensTheCommandLineDocumentJoinedByBlanks) {
    const QString file = WriteRtf("Brief neu.rtf", "Sehr geehrte Eltern,\\par bitte.\\par");
    Open({Root() + "/docs/Brief", "neu.rtf"});
    EXPECT_EQ(Window->FileName(), file);
    EXPECT_EQ(Window->windowTitle(), "Kesto Text [Brief neu.rtf]");
    EXPECT_FALSE(Editor()->IsEmpty());
    EXPECT_FALSE(Editor()->Modified());
    // The program object records the joined name too, not only the window.
    EXPECT_EQ(KtProg()->AFileName(), file);
    EXPECT_EQ(Window->View(), vmNormal);
    EXPECT_TRUE(Ui.AllShown().isEmpty()) << Ui.AllShown().join("|").toStdString();
    Grab("main_window_document");
}

// Names on the command line that open no document: the window starts with
// an empty "[neues Dokument]" and one German message naming the file and
// the reason, without blocking on a pipe or reading a device or a huge file;
// an empty file is an empty document of its name.
TEST_F(MainWindowTest, CommandLineFilesThatOpenNoDocumentAreSaidSo) {
    const QString docs = Root() + "/docs/";
    // A folder with a document's extension: the ending of the name alone must not decide that it
    // can be loaded.
    QDir().mkpath(docs + "ordner.rtf");
    // Nothing ever opens this pipe for writing, so a plain blocking open for reading would wait
    // forever. The kind of file has to be looked at before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(docs + "fifo.rtf").constData(), 0600), 0);
    WriteFile(docs + "leer.txt", "");
    {
        // The block closes the file before a window tries to open it.
        QFile sparse(docs + "riesig.txt");
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // 2 << 30 is 2147483648 bytes, the 2048 MB the expected message names. The cast comes
        // first because that value does not fit an int. Resizing without writing leaves a sparse
        // file that has the size but takes hardly any disk space.
        ASSERT_TRUE(sparse.resize(qint64(2) << 30));
    }
    // A name whose bytes are no UTF-8: what the program is given for it.
    const QByteArray rawName = QFile::encodeName(docs) + "caf\xe9.txt";
    {
        // Created with the POSIX call, which takes the bytes as they are; a QFile name would go
        // through a QString first, where the lone byte E9 may not survive.
        const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "Text", 4), 4);
        ::close(fd);
    }
    WriteFile(docs + "gesperrt.rtf", "{\\rtf1 Text}");
    // An empty permission set takes away the owner's right to read as well, so opening the file
    // fails for an ordinary user.
    QFile::setPermissions(docs + "gesperrt.rtf", QFileDevice::Permissions());
    struct Case {
        QString file;
        const char* reason; // empty: an empty document of that name
    };
    // Each reason is only a part of the message and is looked for with contains(), so the text
    // around it may vary. The pipe and the device share one reason, since neither is a regular
    // file.
    std::vector<Case> cases = {
        {docs + "fehlt.rtf", "Die Datei ist nicht vorhanden."},
        {docs + "ordner.rtf", "Das ist ein Ordner und keine Datei."},
        {docs + "fifo.rtf", "Das ist keine gewöhnliche Datei"},
        {"/dev/zero", "Das ist keine gewöhnliche Datei"},
        {docs + "riesig.txt", "Die Datei ist 2048 MB groß"},
        {docs + "leer.txt", ""},
    };
    // Root reads every file whatever its permissions say.
    if (geteuid() != 0) cases.push_back({docs + "gesperrt.rtf", "keine Berechtigung"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A new recorder for each case, so that the count of one message below belongs to this
        // file alone.
        Ui = TRecordingUi();
        QElapsedTimer took;
        took.start();
        Open({c.file});
        // The limit catches a slow read, such as going through the whole 2 GB. A start that hangs
        // for good would never get to this line.
        EXPECT_LT(took.elapsed(), 20000) << "no waiting on the file";
        EXPECT_TRUE(Editor()->IsEmpty());
        // An empty reason begins with the terminating zero, so this is false for "leer.txt" and
        // true for the other cases.
        const bool fails = *c.reason != 0;
        EXPECT_EQ(Window->windowTitle(), fails
                                             ? QString("Kesto Text [neues Dokument]")
                                             : "Kesto Text [" + QFileInfo(c.file).fileName() + "]");
        // A name that could not be opened is not kept by the program either: it stays empty, in
        // step with the caption "[neues Dokument]".
        EXPECT_EQ(KtProg()->AFileName(), fails ? QString() : c.file);
        if (fails) {
            ASSERT_EQ(Ui.AllShown().size(), 1) << Ui.AllShown().join("|").toStdString();
            const QString shown = Ui.AllShown().first();
            EXPECT_TRUE(shown.startsWith("Die Datei „" + QFileInfo(c.file).absoluteFilePath() +
                                         "“ kann nicht geöffnet werden."))
                << shown.toStdString();
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason))) << shown.toStdString();
        } else {
            EXPECT_TRUE(Ui.AllShown().isEmpty()) << Ui.AllShown().join("|").toStdString();
        }
        // Destroys the window here, so that the next Open starts from none.
        Window.reset();
    }
    QFile::setPermissions(docs + "gesperrt.rtf", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The name of invalid bytes opens the file it names, or says it cannot.
    Ui = TRecordingUi();
    // Decoding may replace the invalid byte, and encoding the result then names another file. Both
    // outcomes are therefore accepted: with no message the text must be there and the name must
    // encode back to the same bytes, otherwise there must be one message and an empty document.
    const QString decoded = QFile::decodeName(rawName);
    Open({decoded});
    if (Ui.AllShown().isEmpty()) {
        EXPECT_EQ(Editor()->text().trimmed(), "Text");
        EXPECT_EQ(QFile::encodeName(Editor()->LastFileName()), rawName);
    } else {
        EXPECT_EQ(Ui.AllShown().size(), 1);
        EXPECT_TRUE(Editor()->IsEmpty());
        EXPECT_TRUE(Ui.AllShown().first().startsWith("Die Datei „"));
    }
}

// Reads the state a plain start leaves behind and changes nothing after Open. The conditions are
// worked out while the table is built; the loop then reports each row that is false, so one wrong
// setting does not hide the others.
TEST_F(MainWindowTest, EditorSetUp) {
    Open();
    ROZUrarEziz* e = Editor();
    TWPRTFDataCollectionBase* doc = e->GetRTData();
    TTextHeader* h = doc->Header();
    TCharacterAttr* marks = doc->SpecialTextAttr(wpInsertpoints);
    struct Row {
        const char* what;
        bool ok;
    };
    // Lengths are in twips, 1440 to the inch: 567 is 1 cm, and 11906 by 16838 is A4. The row of
    // edit options takes out the two that only text view adds and compares the rest exactly, so an
    // option too many fails as well as one missing; the next row checks those two. The
    // insertion-point marks are compared with their view flag, not with a fixed value.
    const Row rows[] = {
        {"headers and footers on all pages",
         doc->PrintParameter()->PrintHeaderFooter() == wprOnAllPages},
        {"insertion-point marks shown", !marks->Hidden() == KtViewFlags().Feldmarkierungen},
        {"code marks", marks->CodeOpeningText() == "[" && marks->CodeClosingText() == "]"},
        {"code colour 255", marks->CodeTextColor() == 255},
        {"load format AUTO", e->TextLoadFormat() == "AUTO"},
        {"save format VERBORA", e->TextSaveFormat() == "VERBORA"},
        {"header and footer margins 567", h->MarginHeader() == 567 && h->MarginFooter() == 567 &&
                                              h->DefaultMarginHeader() == 567 &&
                                              h->DefaultMarginFooter() == 567},
        {"A4", h->PageSize() == wp_DinA4 && h->PageWidth() == 11906 && h->PageHeight() == 16838},
        {"side margins 1440", h->LeftMargin() == 1440 && h->RightMargin() == 1440},
        {"edit options",
         e->EditOptions() - TWPEditOptionsSet{wpTableRowResizing, wpObjectDeletion} ==
             TWPEditOptionsSet{wpTableResizing, wpTableColumnResizing, wpClearAttrOnStyleChange,
                               wpNoAutoWordSelection, wpObjectResizingWidth, wpObjectResizingHeight,
                               wpObjectResizingKeepRatio, wpObjectSelecting,
                               wpSpreadsheetCursorMovement, wpAutoInsertRow,
                               wpBreakTableOnReturnInRow, wpActivateUndo, wpActivateUndoHotkey,
                               wpMoveCPOnPageUpDown, wpDontSelectCompleteField, wpActivateRedo,
                               wpActivateRedoHotkey}},
        {"text view adds row resizing and deletion",
         e->EditOptions().contains(wpTableRowResizing) &&
             e->EditOptions().contains(wpObjectDeletion)},
        {"extended edit options",
         e->EditOptionsEx() ==
             TWPEditOptionsEx{wpNoAutoWordStartEndFieldSelection, wpDblClickCreateHeaderFooter,
                              wpSetDefaultAttrInNew, wpDisableXPosLineUpDown,
                              wpDontSelectCellOnSpreadsheetMovement, wpZoomWithMouseWheel}},
        {"format options",
         e->FormatOptions() == TWPFormatOptions{wpDisableAutosizeTables, wpfDontBreakTableRows,
                                                wpfAvoidWidows, wpfAvoidOrphans, wpUseHyphenation}},
        {"extended format options",
         e->FormatOptionsEx2() ==
             TWPFormatOptionsEx2{wpfSectionsRestartPageNumbers, wpfUseKerning, wpfNewKeepNSupport}},
        {"protection",
         e->Memo()->ProtectedProp() == TProtectProp{ppProtected, ppHidden, ppIsInvisible}},
        {"data model view options", e->ViewOptions().contains(wpTraditionalMisspellMarkers) &&
                                        e->ViewOptions().contains(wpCenterPaintPages)},
        {"decimal tab", DefaultDecimalTabChar() == u','},
        {"default tab stop 850", h->DefaultTabstop() == 850},
        {"zoom page width", e->AutoZoom() == wpAutoZoomWidth},
        {"merge source and destination",
         Window->WPSuperMerge.GetSource() == doc && Window->WPSuperMerge.GetDestination() == doc},
        {"merge settings",
         Window->WPSuperMerge.Mode == wpIgnorePageHeightMode &&
             Window->WPSuperMerge.Bands.FBandHeightTW == 283 &&
             Window->WPSuperMerge.Bands.Font().family() == "Arial" &&
             Window->WPSuperMerge.Bands.Font().pixelSize() == 15 &&
             Window->WPSuperMerge.Databases == QStringList{"Schueler", "Zeugnis"}},
        {"toolbar bound",
         Window->WPToolBar()->RtfEdit() == e && e->WPToolBar() == Window->WPToolBar()},
        {"toolbar configuration",
         Window->WPToolBar()->ConfigString() ==
             "1a1b1c1d1e1fB4B5B6B7B8B9|C1C2C3C4|F7F8F9Fa|E1|H1H3H4H5H6H7H8HiHj|CaCb"},
        {"rulers bound", Window->wpRh()->EditBox() == e && Window->wpRV()->EditBox() == e},
        {"database opened", KtProg()->DBOpen},
        {"letterhead", KtLetterheadFile() == KtProg()->DataDir() + "Briefkopf.stv" &&
                           KtLetterheadFileCopy() == KtLetterheadFile()},
        {"unit of entry fields", DefaultDialogUnit() == euCm},
    };
    for (const Row& r : rows)
        EXPECT_TRUE(r.ok) << r.what;
}

// Runs the same checks with and without PV=1 in setup.ini. The setting decides whether the user's
// spelling files lie under the program folder or under the home folder.
TEST_F(MainWindowTest, SpellCheckConfigurationForBothVariants) {
    for (const bool portable : {false, true}) {
        // Removed before the program starts in either pass, so the first runs without the file and
        // the second with exactly the content written below.
        QFile::remove(ProgDir() + "setup.ini");
        if (portable) WriteFile(ProgDir() + "setup.ini", "[SETUP]\r\nPV=1\r\n");
        ASSERT_TRUE(StartProgram());
        KtProg()->SetProofDir(ProgDir() + "Rechtschreibung/");
        const TKtSpellConfig c = MakeSpellConfig(*KtProg(), "anna");
        const QString folder = portable ? ProgDir() + "Rechtschreibung/"
                                        : Root() + "/home/data/Kestel Software/Rechtschreibung/";
        EXPECT_EQ(c.ConfigFile, folder + "KestoRechtschreibung.cfg") << portable;
        EXPECT_EQ(c.LearningDictionary, folder + "anna_sp.adl");
        // The comparison includes order and duplicates. In the portable pass "folder" is the proof
        // folder itself, so that path is expected twice in a row, before the system's hunspell
        // folder.
        EXPECT_EQ(c.DictionaryFolders, (QStringList{ProgDir(), ProgDir() + "Rechtschreibung/",
                                                    folder, "/usr/share/hunspell/"}));
        EXPECT_EQ(c.MainDictionaries, QStringList{"de_DE"});
        // The custom dictionary is a bare file name, while the learning dictionary above carries
        // its full path.
        EXPECT_EQ(c.CustomDictionaries, QStringList{"anna_sp.adu"});
        // Ends the program state, so that the next pass reads the changed setup.ini in a new
        // start.
        KtProgShutdown();
    }
}

// The word counts only as the first argument and only in capitals: {"EDIT"} shows the menu, while
// {"edit"} and {"x", "EDIT"} leave it hidden.
TEST_F(MainWindowTest, FirstArgumentEditShowsTheSpecialMenu) {
    const struct {
        QStringList args;
        bool visible;
    } cases[] = {{{"EDIT"}, true}, {{"edit"}, false}, {{}, false}, {{"x", "EDIT"}, false}};
    for (const auto& c : cases) {
        Open(c.args);
        EXPECT_EQ(Menus().mnuSpezial->isVisible(), c.visible) << c.args.join(' ').toStdString();
        Window.reset();
    }
}

// Switches the view back and forth and checks after each switch that options, menus, bars and
// toolbar belong to the new mode, with nothing left over from the mode before.
TEST_F(MainWindowTest, SetViewSwitchesFormAndTextView) {
    Open();
    // With these flags off, text view would hide the same marks as form view and the comparison
    // would show nothing. Leerzeichen and Gitterlinien are not set here, so the checks for spaces
    // and grid lines rest on the values they have after the start.
    KtViewFlags().Formatzeichen = true;
    KtViewFlags().Textmarken = true;
    const TWPViewOptions marks{wpShowGridlines, wpShowCR, wpShowNL, wpShowSPC, wpShowTAB};
    // The window opens in text view, so this order covers text to form, form to text, and form
    // again. The last pass shows that what text view added is taken away again.
    for (const TViewMode mode : {vmFormular, vmNormal, vmFormular}) {
        Window->SetView(mode);
        const bool form = mode == vmFormular;
        ROZUrarEziz* e = Editor();
        SCOPED_TRACE(form ? "form view" : "text view");
        EXPECT_EQ(Window->View(), mode);
        EXPECT_EQ(e->Memo()->ProtectedProp().contains(ppAllExceptForEditFields), form);
        EXPECT_EQ(e->Memo()->ProtectedProp().contains(ppIsInsertpoint), form);
        // Two checks, because one would let a partial set through: text view must have all five
        // marks, form view none. With three of them left on in form view, this line would still
        // pass and the next would fail.
        EXPECT_EQ((e->ViewOptions() & marks) == marks, !form);
        EXPECT_EQ((e->ViewOptions() & marks) == TWPViewOptions{}, form);
        EXPECT_EQ(e->EditOptions().contains(wpTableRowResizing), !form);
        EXPECT_EQ(e->EditOptions().contains(wpObjectDeletion), !form);
        // One of the options that must survive the switch: it is expected in both views, so
        // SetView may not simply replace the whole set with one that lacks it.
        EXPECT_TRUE(e->EditOptions().contains(wpDontSelectCompleteField));
        for (auto o :
             {wpDisableEditOfNonBodyDataBlocks, wpTABMovesToNextEditField, wpRepaintOnFieldMove})
            EXPECT_EQ(e->EditOptionsEx().contains(o), form);
        EXPECT_EQ(e->EditOptionsEx().contains(wpDblClickCreateHeaderFooter), !form);
        EXPECT_TRUE(e->EditOptionsEx().contains(wpZoomWithMouseWheel));
        EXPECT_TRUE(e->Memo()->EditOptionsEx2().contains(wpDisableDoubleclickSelectsMarker));
        // Form view hides the marks of bookmarks, never the text they mark.
        EXPECT_EQ(e->FormatOptions().contains(wpShowBookmarkCodes), !form);
        EXPECT_FALSE(e->GetRTData()->SpecialTextAttr(wpBookmarkedText)->Hidden());
        for (QAction* a : {Menus().mnuKopfFuss, Menus().mnuEinfuegen, Menus().mnuTabellen,
                           Menus().mnuSelectAll, Menus().mnuDatenfeld, Menus().mnuFormularfeld,
                           Menus().mnuLueckentext, Menus().mnuTextmarke})
            EXPECT_EQ(a->isEnabled(), !form) << a->text().toStdString();
        // A hidden entry answers disabled; its own switch follows the view.
        EXPECT_EQ(Menus().mnuFeldLoeschen->isEnabled(),
                  !form && Menus().mnuFeldLoeschen->isVisible());
        if (form) {
            EXPECT_FALSE(Menus().mnuKopfFuss->isChecked());
        }
        EXPECT_EQ(Menus().mnuFormularModus->isChecked(), form);
        EXPECT_EQ(Window->StatusText(1), form ? "FM" : "TX");
        // The tool panel and the rulers change places: the panel belongs to form view, the two
        // rulers to text view.
        EXPECT_EQ(Window->pnTools()->isHidden(), !form);
        EXPECT_EQ(Window->wpRh()->isHidden(), form);
        EXPECT_EQ(Window->wpRV()->isHidden(), form);
        const TWPToolbar* t = Window->WPToolBar();
        EXPECT_EQ(t->sel_ActionIcons().contains(SelFitWidth), !form);
        EXPECT_EQ(t->sel_ActionIcons().contains(SelFitHeight), !form);
        EXPECT_TRUE(t->sel_ActionIcons().contains(SelZoomIn));
        EXPECT_EQ(t->sel_TableIcons().empty(), form);
        EXPECT_EQ(t->sel_TableIcons().contains(SelBBottom), !form);
        // What is built: form view has no table and no fit buttons.
        int tableButtons = 0, fitButtons = 0, zoomButtons = 0;
        // Slots are numbered from 1, and the last one is UsedSlots() itself. Each comparison adds
        // 1 for a match, so the three sums count the buttons really built, whatever the selected
        // icon sets above say.
        for (int32_t s = 1; s <= t->UsedSlots(); ++s) {
            const auto& slot = t->Slot(s);
            tableButtons += slot.group == 2048;
            fitButtons += slot.group == 1280 && (slot.number == 3 || slot.number == 4);
            zoomButtons += slot.group == 1280 && (slot.number == 5 || slot.number == 6);
        }
        EXPECT_EQ(tableButtons > 0, !form);
        EXPECT_EQ(fitButtons, form ? 0 : 2);
        EXPECT_EQ(zoomButtons, 2);
        // The popup entry has no rule of its own: it is visible exactly when the main menu's entry
        // is enabled.
        EXPECT_EQ(Menus().pmnuSelectAll->isVisible(), Menus().mnuSelectAll->isEnabled());
    }
}

// Sets the flags directly, without going through the menu, and expects one RefreshView to carry
// them to the editor, the document's text attributes and the menu check.
TEST_F(MainWindowTest, RefreshViewFollowsTheFlagsInTextView) {
    Open();
    struct Case {
        bool formatzeichen, leerzeichen, gitterlinien, feldmarkierungen, textmarken;
    };
    // The second row has only Formatzeichen on: line ends and tabs must show, while both kinds of
    // space and the grid lines stay off. The third row is nearly its reverse. Between them they
    // show that no flag brings another's marks along.
    const Case cases[] = {
        {true, true, true, true, true},   {true, false, false, false, false},
        {false, true, true, false, true}, {false, false, false, true, false},
        {true, true, false, true, false},
    };
    for (const Case& c : cases) {
        // A reference to the shared flags, not a copy, so the assignments below are what
        // RefreshView reads.
        TKtViewFlags& f = KtViewFlags();
        f.Formatzeichen = c.formatzeichen;
        f.Leerzeichen = c.leerzeichen;
        f.Gitterlinien = c.gitterlinien;
        f.Feldmarkierungen = c.feldmarkierungen;
        f.Textmarken = c.textmarken;
        Window->RefreshView();
        const TWPViewOptions v = Editor()->ViewOptions();
        TWPRTFDataCollectionBase* doc = Editor()->GetRTData();
        EXPECT_EQ(v.contains(wpShowCR), c.formatzeichen);
        EXPECT_EQ(v.contains(wpShowNL), c.formatzeichen);
        EXPECT_EQ(v.contains(wpShowTAB), c.formatzeichen);
        EXPECT_EQ(v.contains(wpShowSPC), c.leerzeichen);
        EXPECT_EQ(v.contains(wpShowHardSPC), c.leerzeichen);
        EXPECT_EQ(v.contains(wpShowGridlines), c.gitterlinien); // decided last
        // The attribute stores "hidden" and the flag says "shown", so the value is inverted.
        EXPECT_EQ(doc->SpecialTextAttr(wpInsertpoints)->Hidden(), !c.feldmarkierungen);
        EXPECT_EQ(Editor()->FormatOptions().contains(wpShowBookmarkCodes), c.textmarken);
        EXPECT_FALSE(doc->SpecialTextAttr(wpBookmarkedText)->Hidden());
        EXPECT_EQ(Menus().mnuGitterlinien->isChecked(), c.gitterlinien);
    }
    EXPECT_FALSE(Menus().mnuFormularModus->isVisible());
    EXPECT_FALSE(Menus().mnuTexteingabeHilfen->isVisible());
    // Form view keeps its own options.
    Window->SetView(vmFormular);
    // Set explicitly although the last case left it on: the check below means something only while
    // the flag asks for the marks and form view still leaves them out.
    KtViewFlags().Formatzeichen = true;
    Window->RefreshView();
    EXPECT_FALSE(Editor()->ViewOptions().contains(wpShowCR));
}

// The caption shows the last file name without its folder, and the placeholder when that name is
// empty. Only the name is set here; the file need not exist, since RefreshView takes the caption
// from the editor.
TEST_F(MainWindowTest, CaptionAndShowEntries) {
    Open();
    Editor()->SetLastFileName("/x/Brief.kestodoc");
    Window->RefreshView();
    EXPECT_EQ(Window->windowTitle(), "Kesto Text [Brief.kestodoc]");
    Editor()->SetLastFileName(QString());
    Window->RefreshView();
    EXPECT_EQ(Window->windowTitle(), "Kesto Text [neues Dokument]");
    // The entries invert their flag and the window follows.
    for (QAction* a : {Menus().mnuWerkzeugleiste, Menus().mnuLineale, Menus().mnuStatuszeile}) {
        // Compares with the state before the click. The checks after the loop expect all three
        // bars hidden and their flags false after one click each, so they also rely on all three
        // being shown at the start.
        const bool before = a->isChecked();
        a->trigger();
        EXPECT_EQ(a->isChecked(), !before) << a->text().toStdString();
    }
    EXPECT_TRUE(Window->WPToolBar()->isHidden());
    EXPECT_TRUE(Window->wpRh()->isHidden());
    EXPECT_TRUE(Window->wpStatus()->isHidden());
    EXPECT_FALSE(KtViewFlags().Werkzeugleiste);
    EXPECT_FALSE(KtViewFlags().Lineale);
    EXPECT_FALSE(KtViewFlags().Statuszeile);
}

// The two \page commands split the text into three pages with five words in all: Eins, zwei, Drei,
// Vier, fünf.
TEST_F(MainWindowTest, StatusBarShowsDatePageAndCounts) {
    const QString file =
        WriteRtf("drei.rtf", "Eins zwei\\par\\page Drei\\par\\page Vier f\\'fcnf\\par");
    Open({file});
    ASSERT_EQ(Editor()->PageCount(), 3);
    // Pages are counted from 0 here and from 1 in the status bar, so page 1 is shown as "Seite 2
    // von 3".
    Editor()->SetCPPage(1);
    Window->UpdateStatus();
    EXPECT_EQ(Window->StatusText(0), "5.3.2025");
    EXPECT_EQ(Window->StatusText(2), " Seite 2 von 3");
    EXPECT_EQ(Window->StatusText(3), QString(" Wörter: %1     Zeilen: %2")
                                         .arg(Editor()->CountWords())
                                         .arg(Editor()->CountLines()));
    EXPECT_EQ(Editor()->CountWords(), 5);
    Grab("main_window_three_pages");
    // Hidden, the status bar keeps its texts.
    Menus().mnuStatuszeile->trigger();
    // Both the date and the page change while the bar is hidden. Had UpdateStatus written its
    // texts, they would read 24.12.2025 and page 3; the old ones must stand.
    SetTodayProvider([] { return QDate(2025, 12, 24); });
    Editor()->SetCPPage(2);
    Window->UpdateStatus();
    EXPECT_EQ(Window->StatusText(0), "5.3.2025");
    EXPECT_EQ(Window->StatusText(2), " Seite 2 von 3");
}

TEST_F(MainWindowTest, ZoomButtonsStayRightAligned) {
    Open();
    // The tool panel holding these buttons is hidden in text view, so form view comes first.
    Window->SetView(vmFormular);
    Window->resize(900, 500);
    // Lets the resize reach the panel before its width and the button positions are read.
    PumpEvents();
    const int right = Window->pnTools()->width();
    const auto& m = Menus();
    // QRect::right() is the last pixel inside, so + 1 gives the edge. The buttons hang in a chain
    // from the right: the first ends 10 pixels before the panel's edge, and each further one ends
    // 2 pixels before its neighbour. In a panel 900 wide the first would end at 890.
    EXPECT_EQ(m.btnZoomPage->geometry().right() + 1, right - 10);
    EXPECT_EQ(m.btnZoomWidth->geometry().right() + 1, m.btnZoomPage->x() - 2);
    EXPECT_EQ(m.btnZoom100->geometry().right() + 1, m.btnZoomWidth->x() - 2);
    EXPECT_EQ(m.btnFieldMarks->geometry().right() + 1, m.btnZoom100->x() - 2);
    Grab("main_window_form_view");
}

} // namespace

namespace {

// Hostile command lines: each ends with the window open, an empty document
// and no message, and nothing is overwritten.
TEST_F(MainWindowTest, HostileCommandLineFiles) {
    QDir().mkpath(Root() + "/docs/ordner.rtf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Root() + "/docs/fifo.rtf").constData(), 0600), 0);
    WriteFile(Root() + "/docs/leer.rtf", "");
    // The groups are never closed, and \bin announces 999999999 bytes where only two follow. The
    // reader must stop at the end of the data and not rely on the announced length.
    WriteFile(Root() + "/docs/kaputt.rtf", "{\\rtf1\\ansi {\\*\\x{{{{{{\\bin999999999 \x01\x02");
    WriteFile(Root() + "/docs/gesperrt.rtf", "{\\rtf1 text}");
    QFile::setPermissions(Root() + "/docs/gesperrt.rtf", QFileDevice::Permissions());
    // 1 << 20 makes a variable value of 1048576 characters, which must load without a message.
    const QByteArray big(1 << 20, 'x');
    WriteFile(Root() + "/docs/mod.kestodoc",
              "<!Verbora_Format V=800/><variables><var name=\"MOD\" text=\"" + big +
                  "\"/></variables><div>Text</div>");
    // A file that opens nothing or only in part is said so in one message;
    // the others open without a word (root reads the locked file).
    struct Case {
        const char* name;
        bool said;
    };
    const Case cases[] = {{"ordner.rtf", true},
                          {"fifo.rtf", true},
                          {"leer.rtf", false},
                          {"kaputt.rtf", true},
                          {"gesperrt.rtf", geteuid() != 0},
                          {"mod.kestodoc", false}};
    for (const auto& [name, said] : cases) {
        SCOPED_TRACE(name);
        const QString path = Root() + "/docs/" + name;
        // Only readable regular files are read beforehand: reading the pipe would block, and the
        // locked file cannot be read. For those, and for the empty file, "before" stays empty and
        // the comparison at the end is skipped.
        const QByteArray before = QFileInfo(path).isFile() && QFileInfo(path).isReadable()
                                      ? ReadFile(path)
                                      : QByteArray();
        Ui = TRecordingUi();
        Open({path});
        EXPECT_TRUE(Window->isVisible());
        EXPECT_EQ(Window->View(), vmNormal);
        EXPECT_EQ(Ui.AllShown().size(), said ? 1 : 0) << Ui.AllShown().join("|").toStdString();
        // Holds after a failed or partial load too: otherwise closing the window would raise the
        // save question for a document the user never touched.
        EXPECT_FALSE(Editor()->Modified());
        Window.reset();
        if (!before.isEmpty()) {
            EXPECT_EQ(ReadFile(path), before);
        }
    }
}

} // namespace

namespace {

// The start with a document pays for one load and one layout of it: the
// load lays it out with every paragraph measured, and neither choosing the
// body text again, nor the refresh of the view after the open, nor the
// second refresh at the end of the start lays it out once more, up to the
// first paint. The window without a document lays out its empty text once.
TEST_F(MainWindowTest, TheStartLaysTheDocumentOutOnce) {
    QByteArray body;
    // Paragraphs, and now and then a table.
    for (int i = 0; i < 60; ++i) {
        body += "Die Sch\\'fclerinnen und Sch\\'fcler \\b \\'fcbten\\b0  die Aufgaben der "
                "Klassenarbeit, damit alle Aufgaben gel\\'f6st werden k\\'f6nnen.\\par ";
        // True for i = 10, 30 and 50, which gives three tables of two rows each among the 60
        // paragraphs.
        if (i % 20 == 10)
            body += "\\trowd\\cellx3000\\cellx6000\\intbl Deutsch\\cell 2\\cell\\row "
                    "\\trowd\\cellx3000\\cellx6000\\intbl Mathematik\\cell 1\\cell\\row\\pard ";
    }
    const QString file = WriteRtf("Zeugnis.rtf", body);
    // The units and the data module are started here and the window is built by hand below, so
    // that the counter can be put in place before the constructor loads the document.
    ASSERT_TRUE(StartUnits());
    Data = std::make_unique<TdmData>();
    struct Case {
        const char* what;
        QStringList arguments;
        const char* caption;
        bool pages;
    } cases[] = {
        {"with the document", {file}, "Kesto Text [Zeugnis.rtf]", true},
        {"without a document", {}, "Kesto Text [neues Dokument]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window of the pass before goes first, so nothing it still does is counted for the
        // new one.
        Window.reset();
        CountingFormatter counting;
        Window = std::make_unique<TfrmText>(c.arguments);
        Window->show();
        PumpEvents();
        EXPECT_EQ(Window->windowTitle(), c.caption);
        // Makes sure the document really fills more than one page; with a single page, the count
        // of one layout would say little.
        EXPECT_EQ(Editor()->PageCount() > 1, c.pages);
        EXPECT_FALSE(Editor()->Modified());
        EXPECT_EQ(counting.BodyLayouts, 1);
        // What the window shows is laid out: a repaint finds nothing to
        // lay out.
        Editor()->Repaint();
        PumpEvents();
        EXPECT_EQ(counting.BodyLayouts, 1);
    }
}

// The refresh of the view right after an open keeps the layout the load
// made only while nothing it depends on changed, and only once.
TEST_F(MainWindowTest, TheViewRefreshAfterALoadLaysOutOnlyWhatChanged) {
    QByteArray body;
    for (int i = 0; i < 30; ++i)
        body += "Die Aufgaben der Klassenarbeit wurden von allen gel\\'f6st.\\par ";
    const QString file = WriteRtf("Arbeit.rtf", body);
    Open();
    struct Case {
        const char* what;
        std::function<void(TfrmText&)> change;
        int layouts; // by the refresh of the view
    } cases[] = {
        {"nothing changed", [](TfrmText&) {}, 0},
        {"a paragraph's text",
         [](TfrmText& w) {
             // Sets the text on the paragraph itself and asks for no reformat; the refresh has to
             // find out that the kept layout no longer fits.
             w.Editor()->Memo()->Body()->FirstPar()->SetText(QStringLiteral("Neu"));
         },
         1},
        {"a reformat asked for", [](TfrmText& w) { w.Editor()->DelayedReformat(); }, 1},
        {"the page width",
         [](TfrmText& w) { w.Editor()->GetRTData()->Header()->SetPageWidth(10000); }, 1},
        {"a second refresh", [](TfrmText& w) { w.RefreshView(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loads the file anew for each case, so each begins with an untouched layout and the
        // changes of the case before are gone.
        ASSERT_TRUE(LoadDocument(Editor(), file));
        // The change runs before the counter exists, so only layouts made by the RefreshView below
        // are counted. In "a second refresh" the change is itself a RefreshView: it uses up the
        // layout kept from the load, so the counted one has to lay out once.
        c.change(*Window);
        CountingFormatter counting;
        Window->RefreshView();
        EXPECT_EQ(counting.BodyLayouts, c.layouts);
        // Even where nothing was laid out again, the pages made by the load must still be there.
        EXPECT_GT(Editor()->PageCount(), 0);
    }
}

} // namespace
