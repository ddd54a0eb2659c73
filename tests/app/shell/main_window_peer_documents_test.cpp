// Documents as other programs write them, opened through the main window
// and exported with "Als PDF speichern": body text at RTF's own default
// size, a block of cells merged over rows whose cells have different
// edges, a list that goes on after another list, and a heading level
// without a number that stays without one once the program saved it.
#include "jpeg_orientation.h"
#include "main_window_pdf_fixture.h"
#include "modal_dialogs.h"

#include "app/school/editor_forms_registry.h"
#include "app/school/field_dialogs.h"
#include "engine/accessories/border_dialog.h"
#include "engine/accessories/header_footer_manager.h"
#include "engine/accessories/one_style_dialog.h"
#include "engine/accessories/speed_button.h"
#include "engine/accessories/style_list_dialog.h"
#include "engine/accessories/tool_bar.h"

#include "engine/editor/rtf_engine_edit.h"
#include "engine/layout/inplace_editors.h"
#include "engine/model/wp_messages.h"
#include "platform/codepage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

class PeerDocuments : public MainWindowPdfFixture {
protected:
    // Opens the file in a new window and exports it as the menu does; the
    // PDF and a picture of the window are kept for a look.
    QString OpenAndExport(const QString& file) {
        Window.reset();
        Open({file});
        const QString stem = QFileInfo(file).completeBaseName();
        const QString pdf = SavePdf(stem + QStringLiteral(".pdf"));
        QString report;
        EXPECT_TRUE(PdfChecks(pdf, &report)) << report.toStdString();
        Grab(stem);
        return pdf;
    }
    // Saves the window's document under `file` through "Speichern unter".
    void SaveAs(const QString& file) {
        QFile::remove(file);
        SetSaveAs(file);
        Window->mnuFileSaveAsClick();
        PumpEvents();
        SetSaveAs({});
        // Kept for reading back in other programs.
        Keep(file);
    }
    // Puts the picture file in at the caret as the menu does ("Bild... >
    // an Cursorposition in Text einfügen", the file chosen in its dialog).
    void InsertPictureFile(const QString& file) {
        OnNextModal([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->selectFile(file);
            static_cast<QDialog*>(d)->accept();
        });
        for (QAction* a : Window->findChildren<QAction*>())
            if (a->text() == QStringLiteral("an Cursorposition in Text einfügen")) a->trigger();
        PumpEvents();
    }
    // The width on the page in inches of the widest picture of `pdf`: its
    // pixels by its pixels per inch as pdfimages gives them (another program
    // may store fewer pixels); 0 without one.
    static double WidestPictureInches(const QString& pdf) {
        double widest = 0;
        for (const QString& line : PdfImageList(pdf)) {
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            if (f.size() > 12 && f[2] == QLatin1String("image") && f[12].toDouble() > 0)
                widest = std::max(widest, f[3].toDouble() / f[12].toDouble());
        }
        return widest;
    }
    // A copy of a document of the looks check (LibreOffice's files) in the
    // out folder under the name `as`, to be edited and saved.
    QString LooksCopy(const QString& name, const QString& as) {
        const QString file = Out() + as;
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(qEnvironmentVariable("KESTO_SOURCE_DIR") +
                                    QStringLiteral("/tests/peers/looks/") + name,
                                file));
        return file;
    }
    // Opens the file in a new window whose editor has the keyboard.
    void OpenForKeys(const QString& file) {
        Window.reset();
        Open({file});
        QApplication::setActiveWindow(Window.get());
        Editor()->SetFocus();
        PumpEvents();
    }
    // Saves the document under `file` through "Speichern unter" and opens
    // that file in a new window, as a user does to see what was kept.
    void SaveAndOpenAgain(const QString& file) {
        SaveAs(file);
        OpenForKeys(file);
    }
    // A key pressed in the editor; `text` is what it types.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(Editor(), &e);
        PumpEvents();
    }
    void Type(const QString& text) {
        for (const QChar c : text)
            Key(c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
    }
    // The first paragraph, tables' cells included, whose text starts with
    // `start`; null when there is none.
    TParagraph* ParStartingWith(const QString& start) {
        TParagraph* p = Editor()->Memo()->Body()->FirstPar();
        while (p && !p->Text().startsWith(start))
            p = p->Next();
        return p;
    }
    // Cuts with Ctrl+X from the start of `from` down `lines` lines (Shift+Down),
    // as a teacher takes a heading or item with the text under it.
    void CutLinesFrom(TParagraph* from, int lines) {
        Editor()->TextCursor()->MoveTo(from, 0);
        for (int i = 0; i < lines; ++i)
            Key(Qt::Key_Down, Qt::ShiftModifier);
        Key(Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
    }
    // The window's PDF ("Als PDF speichern") and another program's view of
    // the document saved as RTF, each given to `check`; the PDF, the saved
    // file and a picture of the window are kept under `stem`. The saved
    // file's name is given back.
    template <class Check> QString CheckPdfAndSavedRtf(const QString& stem, Check check) {
        const QString pdf = SavePdf(stem + QStringLiteral(".pdf"));
        Grab(stem);
        check(pdf);
        const QString saved = Out() + stem + QStringLiteral("-saved.rtf");
        SaveAs(saved);
        check(PeerPdfOf(saved));
        return saved;
    }
    // LibreOffice's PDF of `file` in the root folder: how another program
    // shows what was saved.
    QString PeerPdfOf(const QString& file) {
        RunTool(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=file://") + Root() +
                     QStringLiteral("/lo-profile"),
                 QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                 QStringLiteral("pdf"), QStringLiteral("--outdir"), Root(), file});
        return Root() + QLatin1Char('/') + QFileInfo(file).completeBaseName() +
               QStringLiteral(".pdf");
    }
};

// "Arabische" in Liberation Serif is 48.6 points wide at 12 points and
// 44.8 at 11: RTF's size after "plain", and the Normal style ("s0") the
// text asks for, are 12 points.
TEST_F(PeerDocuments, BodyTextHasTheSizeTheFileGives) {
    for (const char* name : {"normal-style-size-ignored.rtf", "plain-default-size.rtf"}) {
        SCOPED_TRACE(name);
        const QString pdf = OpenAndExport(Reproducer(name));
        const auto words = PdfWords(pdf);
        const auto arabic = FindPdfWord(words, QStringLiteral("Arabische"));
        ASSERT_TRUE(arabic.has_value()) << PdfText(pdf).toStdString();
        EXPECT_NEAR(arabic->XMax - arabic->XMin, 48.6, 1.0);
        // Saved as RTF and opened again, it stays at 12 points.
        const QString saved = Out() + QLatin1String(name);
        SaveAs(saved);
        const QString again = OpenAndExport(saved);
        const auto reread = FindPdfWord(PdfWords(again), QStringLiteral("Arabische"));
        ASSERT_TRUE(reread.has_value());
        EXPECT_NEAR(reread->XMax - reread->XMin, 48.6, 1.0);
    }
}

// The yellow cell "Kunst" is merged down into the second row, whose cells
// have other edges to its left: the second row's part under it is yellow
// too, and stays so once saved as RTF and opened again.
TEST_F(PeerDocuments, ACellMergedDownCoversTheRowsBelow) {
    const QString file = Reproducer("vmerge-uneven-rows.rtf");
    const QString saved = Root() + QStringLiteral("/out/vmerge-saved.rtf");
    for (const QString& source : {file, saved}) {
        SCOPED_TRACE(source.toStdString());
        const QString pdf = OpenAndExport(source);
        const auto words = PdfWords(pdf);
        const auto art = FindPdfWord(words, QStringLiteral("Kunst"));
        const auto music = FindPdfWord(words, QStringLiteral("Musik"));
        ASSERT_TRUE(art && music) << PdfText(pdf).toStdString();
        const QImage page = PdfPagePixels(pdf, 1);
        ASSERT_FALSE(page.isNull());
        // In the second row, under "Kunst" and in the line of "Musik".
        const QColor below = page.pixelColor(int(art->XMin + (art->XMax - art->XMin) / 2),
                                             int((music->YMin + music->YMax) / 2));
        EXPECT_TRUE(below.red() > 200 && below.green() > 200 && below.blue() < 80)
            << below.name().toStdString();
        // "Mathe" stays in the last column, right of the merged block.
        const auto maths = FindPdfWord(words, QStringLiteral("Mathe"));
        ASSERT_TRUE(maths.has_value());
        EXPECT_GT(maths->XMin, art->XMax);
        if (source == file) SaveAs(saved);
    }
}

// Two lists, the second between the parts of the first: the first goes
// on with 3 after the second.
TEST_F(PeerDocuments, AListGoesOnAfterAnotherList) {
    const QString pdf = OpenAndExport(Reproducer("outline-after-other-list.rtf"));
    QStringList lines;
    for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
        if (!line.simplified().isEmpty()) lines << line.simplified();
    const std::string all = lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("1. Kapitel A"))) << all;
    EXPECT_TRUE(lines.contains(QStringLiteral("2. Kapitel B"))) << all;
    EXPECT_TRUE(lines.contains(QStringLiteral("1) Punkt x"))) << all;
    EXPECT_TRUE(lines.contains(QStringLiteral("2) Punkt y"))) << all;
    EXPECT_TRUE(lines.contains(QStringLiteral("3. Kapitel C (3.)"))) << all;
    SaveAs(Root() + QStringLiteral("/out/lists-saved.rtf"));
}

// A timetable of LibreOffice's whose "Sport" is merged down into the row
// of "Dritte Stunde": the caret goes on from "Dritte Stunde" with the
// arrow key, with Tab, and back with Shift+Tab from "Mathematik", and what
// is typed then is shown and saved. Before, the caret went into the cell
// the merge covers, and the word typed there was in no page and no other
// program's view of the saved file.
TEST_F(PeerDocuments, WhatIsTypedBesideACellMergedDownIsShown) {
    const QString file =
        LooksCopy(QStringLiteral("table-cells.rtf"), QStringLiteral("timetable.rtf"));
    struct Way {
        const char* name;
        const char* from;
        bool atEnd;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Way ways[] = {{"right", "Dritte Stunde", true, Qt::Key_Right, Qt::NoModifier},
                        {"tab", "Dritte Stunde", true, Qt::Key_Tab, Qt::NoModifier},
                        {"shift-tab", "Mathematik", false, Qt::Key_Tab, Qt::ShiftModifier}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        OpenForKeys(file);
        TParagraph* from = ParStartingWith(QLatin1String(way.from));
        ASSERT_NE(from, nullptr);
        Editor()->TextCursor()->MoveTo(from, way.atEnd ? from->CharCount : 0);
        Key(way.key, way.modifiers, {});
        Type(QStringLiteral("Englisch"));
        const QString pdf = SavePdf(QStringLiteral("timetable-") + QLatin1String(way.name) +
                                    QStringLiteral(".pdf"));
        Grab(QStringLiteral("timetable-") + QLatin1String(way.name));
        EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Englisch")))
            << PdfText(pdf).toStdString();
        if (way.key == Qt::Key_Right) {
            // Saved, another program shows it too.
            const QString saved = Out() + QStringLiteral("timetable-typed.rtf");
            SaveAs(saved);
            const QString peer = PeerPdfOf(saved);
            EXPECT_TRUE(PdfText(peer).contains(QStringLiteral("Englisch")))
                << PdfText(peer).toStdString();
        }
    }
}

// Tab at the start of an item of LibreOffice's lists moves it a level
// down, where both lists number "1.": the window, its PDF and the saved
// file say "1. Zimmer beziehen" and "1. Taschenlampe", and Shift+Tab gives
// the first its "2." back. Before, from the second key on the window kept
// the number an item had counted at its old level ("2. Taschenlampe")
// until the whole document was laid out again, while the PDF and the saved
// file said "1.".
TEST_F(PeerDocuments, AListItemMovedALevelIsCountedThere) {
    const QString file = LooksCopy(QStringLiteral("lists.rtf"), QStringLiteral("packing-list.rtf"));
    // Tab at the item's start; the number the window draws before it.
    const auto tab = [this](const char* text, Qt::KeyboardModifiers m) {
        QApplication::setActiveWindow(Window.get());
        Editor()->SetFocus();
        PumpEvents();
        TParagraph* item = ParStartingWith(QLatin1String(text));
        if (!item) return -1;
        Editor()->TextCursor()->MoveTo(item, 0);
        Key(Qt::Key_Tab, m);
        return item->Number();
    };
    // The PDF's lines that hold the items.
    const auto itemLines = [](const QString& pdf) {
        QStringList lines;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("Zimmer")) || line.contains(QLatin1String("Taschen")))
                lines << line.simplified();
        return lines.join(QLatin1Char('/')).toStdString();
    };
    Window.reset();
    Open({file});
    EXPECT_EQ(tab("Zimmer beziehen", Qt::NoModifier), 1);
    EXPECT_EQ(tab("Taschenlampe", Qt::NoModifier), 1);
    Grab(QStringLiteral("packing-list-tab"));
    const std::string moved = "1. Taschenlampe/1. Zimmer beziehen";
    EXPECT_EQ(itemLines(SavePdf(QStringLiteral("packing-list-tab.pdf"))), moved);
    const QString saved = Out() + QStringLiteral("packing-list-saved.rtf");
    SaveAndOpenAgain(saved);
    EXPECT_EQ(itemLines(SavePdf(QStringLiteral("packing-list-saved.pdf"))), moved);
    EXPECT_EQ(tab("Taschenlampe", Qt::ShiftModifier), 2);
    EXPECT_EQ(tab("Zimmer beziehen", Qt::ShiftModifier), 2);
    EXPECT_EQ(itemLines(SavePdf(QStringLiteral("packing-list-back.pdf"))),
              "\u2022 Taschenlampe/2. Zimmer beziehen");
}

// A word typed in bold (Ctrl+B) into LibreOffice's web page keeps its
// bold when the page is saved as a web page and opened again: the PDF has
// the same faces before and after. Before, the web page lost it: the typed
// word's style word says "bold" without a mask word, which the web page's
// writer read as "not bold".
TEST_F(PeerDocuments, BoldTypedIntoAWebPageIsSavedBold) {
    const QString file = LooksCopy(QStringLiteral("headings.html"), QStringLiteral("trip.html"));
    OpenForKeys(file);
    TParagraph* bus = ParStartingWith(QLatin1String("Bus:"));
    ASSERT_NE(bus, nullptr);
    // After "Bus:" by the arrow keys, as the user gets there.
    Editor()->TextCursor()->MoveTo(bus, 0);
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Right, Qt::NoModifier);
    Key(Qt::Key_B, Qt::ControlModifier);
    Type(QStringLiteral("fett"));
    const std::string typed = PdfFaceNames(SavePdf(QStringLiteral("trip-typed.pdf")));
    EXPECT_NE(typed.find("LiberationMono-Bold"), std::string::npos) << typed;
    const QString saved = Out() + QStringLiteral("trip-saved.html");
    SaveAndOpenAgain(saved);
    EXPECT_EQ(PdfFaceNames(SavePdf(QStringLiteral("trip-saved.pdf"))), typed);
}

// A heading's list level without a number is saved as one without a
// number: other programs would show a bullet for the bullet format.
TEST_F(PeerDocuments, AHeadingWithoutANumberIsSavedWithoutOne) {
    const QString pdf = OpenAndExport(Reproducer("heading-nonumber-list.rtf"));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Ueberschrift")));
    const QString saved = Root() + QStringLiteral("/out/heading-saved.rtf");
    SaveAs(saved);
    const QByteArray rtf = ReadFile(saved);
    EXPECT_TRUE(rtf.contains("\\levelnfc255")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\levelnfc23")) << rtf.toStdString();
    // Read again, the heading still shows no number.
    const QString again = OpenAndExport(saved);
    QStringList lines;
    for (const QString& line : PdfText(again).split(QLatin1Char('\n')))
        if (!line.simplified().isEmpty()) lines << line.simplified();
    EXPECT_EQ(lines.value(0), QStringLiteral("Ueberschrift")) << lines.join('\n').toStdString();
}

// A table of contents as other programs write it: each entry's page is a
// reference to the bookmark of its heading. The entries show the pages the
// headings stand on, in the PDF and after saving in the own format.
TEST_F(PeerDocuments, TableOfContentsEntriesShowThePagesOfTheirHeadings) {
    const QString file =
        WriteRtf(QStringLiteral("inhalt.rtf"),
                 "\\pard Inhalt\\par"
                 "\\pard\\tqr\\tx8000 Anfang\\tab {\\field{\\*\\fldinst PAGEREF KapA "
                 "\\\\h}{\\fldrslt 9}}\\par"
                 "\\pard\\tqr\\tx8000 Schluss\\tab {\\field{\\*\\fldinst PAGEREF KapB "
                 "\\\\h}{\\fldrslt 9}}\\par"
                 "\\pard {\\*\\bkmkstart KapA}Kapitel Anfang{\\*\\bkmkend KapA}\\par"
                 "\\pard Text\\par\\page"
                 "\\pard {\\*\\bkmkstart KapB}Kapitel Schluss{\\*\\bkmkend KapB}\\par"
                 "\\pard Ende\\par");
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "saved in the own format and opened again" : "opened");
        if (own)
            SaveNativeAndReopen(QStringLiteral("inhalt.kestodoc"));
        else
            Open({file});
        const QString pdf =
            SavePdf(own ? QStringLiteral("inhalt-own.pdf") : QStringLiteral("inhalt.pdf"));
        ASSERT_EQ(PdfPages(pdf).size(), size_t(2));
        const auto words = PdfWords(pdf);
        QStringList lines;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
            lines << line.simplified();
        const std::string all = lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Anfang 1"))) << all;
        EXPECT_TRUE(lines.contains(QStringLiteral("Schluss 2"))) << all;
        // The headings stand on the pages the entries name.
        int anfang = -1, schluss = -1;
        for (const TPdfWord& w : words)
            if (w.Text == QLatin1String("Kapitel")) (anfang < 0 ? anfang : schluss) = w.Page;
        EXPECT_EQ(anfang, 0);
        EXPECT_EQ(schluss, 1);
    }
}

// Delete at the end of a cell and Backspace (or Ctrl+Backspace) at the
// start of one, in LibreOffice's tables: the cells keep their text and their places, and
// what is typed then stands in the cell the caret was in, on the screen
// the PDF shows, in the saved file and in another program's view of it.
// Before, the next or the previous cell was taken in: "ZeitMontag" stood
// in the first column, the row lost a cell; beside a cell merged down the
// text "Drei" went into the covered cell and was shown nowhere.
TEST_F(PeerDocuments, DeleteAndBackspaceAtACellsEdgeKeepTheCells) {
    struct Case {
        const char* name;
        const char* file;
        const char* cell;
        bool atEnd;
        int key;
        Qt::KeyboardModifiers modifiers;
        // The PDF's line that holds the cell, as the teacher sees it after
        // typing "X": the cells and their order.
        const char* line;
    };
    const Case cases[] = {
        {"delete-end", "table-cells.rtf", "Zeit", true, Qt::Key_Delete, Qt::NoModifier,
         "ZeitX Montag Dienstag"},
        {"backspace-start", "table-cells.rtf", "Montag", false, Qt::Key_Backspace, Qt::NoModifier,
         "Zeit XMontag Dienstag"},
        {"delete-end-merged", "merged-cells.rtf", "Block", true, Qt::Key_Delete, Qt::NoModifier,
         "BlockX Eins Zwei"},
        {"backspace-beside-merged", "merged-cells.rtf", "Drei", false, Qt::Key_Backspace,
         Qt::NoModifier, "XDrei Vier"},
        {"ctrl-backspace-beside-merged", "merged-cells.rtf", "Drei", false, Qt::Key_Backspace,
         Qt::ControlModifier, "XDrei Vier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file =
            LooksCopy(QLatin1String(c.file), QLatin1String(c.name) + QStringLiteral(".rtf"));
        OpenForKeys(file);
        TParagraph* cell = ParStartingWith(QLatin1String(c.cell));
        ASSERT_NE(cell, nullptr);
        Editor()->TextCursor()->MoveTo(cell, c.atEnd ? cell->CharCount : 0);
        Key(c.key, c.modifiers, {});
        Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("X"));
        const auto hasLine = [&c](const QString& pdf) {
            for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
                if (line.simplified() == QLatin1String(c.line)) return true;
            return false;
        };
        const QString pdf = SavePdf(QLatin1String(c.name) + QStringLiteral(".pdf"));
        Grab(QLatin1String(c.name));
        EXPECT_TRUE(hasLine(pdf)) << PdfText(pdf).toStdString();
        // Saved, the file holds the row as it was; another program shows it.
        const QString saved = Out() + QLatin1String(c.name) + QStringLiteral("-saved.rtf");
        SaveAs(saved);
        const QString peer = PeerPdfOf(saved);
        EXPECT_TRUE(hasLine(peer)) << PdfText(peer).toStdString();
    }
}

// Ctrl+B, Ctrl+I and Ctrl+U on a word selected in LibreOffice's text: the
// word turns bold, italic or underlined on the screen, in the PDF and in
// the saved file, the words beside it stay as they were, and Ctrl+Z gives
// the word its look back. Before, the keys only changed the look of the
// text typed next: the selected word stayed as it was.
TEST_F(PeerDocuments, CtrlBIUChangeTheSelectedWord) {
    const QString file =
        LooksCopy(QStringLiteral("headings.rtf"), QStringLiteral("letter-keys.rtf"));
    struct Case {
        const char* name;
        int key;
    };
    const Case cases[] = {{"bold", Qt::Key_B}, {"italic", Qt::Key_I}, {"underline", Qt::Key_U}};
    // The width of "Wir" and of "treffen", and whether a line runs under
    // "Wir" (dark pixels below its base line).
    struct Look {
        double wir = 0, treffen = 0;
        bool underlined = false;
    };
    const auto look = [](const QString& pdf) {
        Look l;
        const auto words = PdfWords(pdf);
        const auto wir = FindPdfWord(words, QStringLiteral("Wir"));
        const auto treffen = FindPdfWord(words, QStringLiteral("treffen"));
        if (!wir || !treffen) return l;
        l.wir = wir->XMax - wir->XMin;
        l.treffen = treffen->XMax - treffen->XMin;
        const QImage page = PdfPagePixels(pdf, wir->Page + 1);
        const QRect under(int(wir->XMin) + 1, int(wir->YMax) - 3, int(l.wir) - 2, 5);
        l.underlined = ShadesIn(page, under).Dark > 0.1;
        return l;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenForKeys(file);
        const Look before = look(SavePdf(QLatin1String(c.name) + QStringLiteral("-before.pdf")));
        ASSERT_GT(before.wir, 0);
        TParagraph* par = ParStartingWith(QLatin1String("Wir treffen"));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, 0);
        for (int i = 0; i < 3; ++i)
            Key(Qt::Key_Right, Qt::ShiftModifier);
        Key(c.key, Qt::ControlModifier);
        const QString pdf = SavePdf(QLatin1String(c.name) + QStringLiteral(".pdf"));
        Grab(QStringLiteral("letter-keys-") + QLatin1String(c.name));
        const Look after = look(pdf);
        if (c.key == Qt::Key_U) {
            EXPECT_TRUE(after.underlined);
            EXPECT_NEAR(after.wir, before.wir, 0.3);
        } else {
            // Bold and italic letters of the serif font have other widths.
            EXPECT_GT(std::abs(after.wir - before.wir), 0.5) << after.wir;
        }
        EXPECT_NEAR(after.treffen, before.treffen, 0.3);
        // Saved, another program shows the word so too.
        const QString saved =
            Out() + QStringLiteral("letter-keys-") + QLatin1String(c.name) + QStringLiteral(".rtf");
        SaveAs(saved);
        const Look peer = look(PeerPdfOf(saved));
        EXPECT_NEAR(peer.wir, after.wir, 0.5);
        EXPECT_EQ(peer.underlined, after.underlined);
        // Undone, the word looks as before.
        Key(Qt::Key_Z, Qt::ControlModifier);
        const Look undone = look(SavePdf(QLatin1String(c.name) + QStringLiteral("-undone.pdf")));
        EXPECT_NEAR(undone.wir, before.wir, 0.3);
        EXPECT_EQ(undone.underlined, before.underlined);
    }
}

// "Zeilen löschen" on the row of LibreOffice's timetable whose "Sport" is
// merged down into the row of "Dritte Stunde": the row goes, the part of
// "Sport" below it becomes a cell of its own, and "Dritte Stunde" stands
// below the whole cell "Projekttag" of the row above, in the window's PDF
// and in another program's view of the saved file. Before, that part
// joined "Projekttag", which then reached down beside "Dritte Stunde".
TEST_F(PeerDocuments, DeletingARowWithACellMergedDownLeavesTheRowsBelowAlone) {
    const QString file =
        LooksCopy(QStringLiteral("table-cells.rtf"), QStringLiteral("timetable-rows.rtf"));
    Window.reset();
    Open({file});
    TParagraph* sport = ParStartingWith(QLatin1String("Sport"));
    ASSERT_NE(sport, nullptr);
    Editor()->TextCursor()->MoveTo(sport, 0);
    QAction* deleteRows = nullptr;
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Zeilen löschen")) deleteRows = a;
    ASSERT_NE(deleteRows, nullptr);
    deleteRows->trigger();
    PumpEvents();
    // "Dritte Stunde" and "Mathematik" stand below the last line of
    // "Projekttag", and "Sport" is gone.
    const auto check = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto third = FindPdfWord(words, QStringLiteral("Dritte"));
        const auto maths = FindPdfWord(words, QStringLiteral("Mathematik"));
        const auto noon = FindPdfWord(words, QStringLiteral("Mittag"));
        ASSERT_TRUE(third && maths && noon) << PdfText(pdf).toStdString();
        EXPECT_GT(third->YMin, noon->YMax) << PdfText(pdf).toStdString();
        EXPECT_GT(maths->YMin, noon->YMax);
        EXPECT_FALSE(FindPdfWord(words, QStringLiteral("Sport")).has_value());
    };
    CheckPdfAndSavedRtf(QStringLiteral("timetable-rows"), check);
}

// Enter at the end of a numbered heading of LibreOffice's minutes, whose
// level is its style's, and a line typed: the new line is text after the
// heading, without a number, and the headings after it keep theirs, in the
// window's PDF and in another program's view of the saved file. Before,
// the line was counted on the first level ("3. Neuer Bericht") and the
// headings after it were numbered from 3 on ("3.1.1 Personal ...").
TEST_F(PeerDocuments, TextTypedAfterAHeadingIsNotCountedInItsOutline) {
    const QString file =
        LooksCopy(QStringLiteral("minutes-outline.rtf"), QStringLiteral("minutes.rtf"));
    OpenForKeys(file);
    TParagraph* heading = ParStartingWith(QLatin1String("Bericht der Schulleitung"));
    ASSERT_NE(heading, nullptr);
    Editor()->TextCursor()->MoveTo(heading, heading->CharCount);
    Key(Qt::Key_Return);
    Type(QStringLiteral("Neuer Bericht"));
    const auto lines = [](const QString& pdf) {
        QStringList found;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
            for (const char* text : {"Bericht der Schulleitung", "Neuer Bericht", "Personal und",
                                     "Baumaßnahmen", "Beratung und"})
                if (line.contains(QString::fromUtf8(text))) found << line.simplified();
        return found.join(QLatin1Char('/')).toStdString();
    };
    const std::string expected =
        "2.1 Bericht der Schulleitung/Neuer Bericht/2.1.1 Personal und "
        "Unterrichtsversorgung/2.1.2 Baumaßnahmen/3. Beratung und Beschlüsse";
    const QString pdf = SavePdf(QStringLiteral("minutes-typed.pdf"));
    Grab(QStringLiteral("minutes-typed"));
    EXPECT_EQ(lines(pdf), expected);
    const QString saved = Out() + QStringLiteral("minutes-typed-saved.rtf");
    SaveAs(saved);
    EXPECT_EQ(lines(PeerPdfOf(saved)), expected);
}

// A word typed on the upright first page of LibreOffice's minutes whose
// appendix is a landscape section with its own footer: the footer
// "Anlage · Seite 2 von 2" stays centred on the landscape page in the
// window's PDF. Before, from the first key on it was laid out on an
// upright page and stood 116 points too far left (304.7 for 420.9).
TEST_F(PeerDocuments, ALandscapeSectionsFooterStaysCentredWhileTyping) {
    const QString file = LooksCopy(QStringLiteral("pages-fields-landscape.rtf"),
                                   QStringLiteral("landscape-footer.rtf"));
    OpenForKeys(file);
    // The middle of the footer's words on the second page, and its width.
    const auto footer = [](const QString& pdf) {
        double left = 1e9, right = -1;
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Page == 1 && w.YMin > 450) {
                left = std::min(left, w.XMin);
                right = std::max(right, w.XMax);
            }
        return std::pair{(left + right) / 2, PdfPages(pdf).size() > 1 ? PdfPages(pdf)[1].Width : 0};
    };
    const auto before = footer(SavePdf(QStringLiteral("landscape-footer-before.pdf")));
    TParagraph* par = ParStartingWith(QLatin1String("Punkt 6"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("X"));
    const auto after = footer(SavePdf(QStringLiteral("landscape-footer-typed.pdf")));
    Grab(QStringLiteral("landscape-footer-typed"));
    ASSERT_GT(before.second, 800);
    // Centred between the landscape page's margins, as before the key.
    EXPECT_NEAR(after.first, before.first, 1.0);
    EXPECT_NEAR(after.first, before.second / 2, 20);
}

// LibreOffice's minutes with a page break put before "Punkt 2" by Ctrl+Enter
// and taken away again, by Delete at the end of the paragraph before the
// break or by Backspace at the start of "Punkt 2": the paragraph is back on
// the first page of the window's PDF, which has its pages of before. Before,
// Delete took the break out of the document but not off the pages: "Punkt 2"
// stayed at the top of a page of its own, on the screen and in the PDF,
// until something laid out the whole text anew.
TEST_F(PeerDocuments, APageBreakTakenAwayByAKeyIsGoneFromThePages) {
    struct Case {
        const char* name;
        bool backspace;
    };
    const Case cases[] = {{"delete", false}, {"backspace", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stem = QStringLiteral("minutes-break-") + QLatin1String(c.name);
        OpenForKeys(LooksCopy(QStringLiteral("pages-fields-landscape.rtf"), stem + ".rtf"));
        const size_t pages = PdfPages(SavePdf(stem + "-before.pdf")).size();
        TParagraph* par = ParStartingWith(QStringLiteral("Punkt 2"));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, 0);
        Key(Qt::Key_Return, Qt::ControlModifier);
        const auto broken = FindPdfWord(PdfWords(SavePdf(stem + "-break.pdf")), "2:");
        ASSERT_TRUE(broken);
        ASSERT_EQ(broken->Page, 1);
        if (c.backspace) {
            Key(Qt::Key_Backspace);
        } else {
            Key(Qt::Key_Up);
            Key(Qt::Key_End);
            Key(Qt::Key_Delete);
        }
        const QString pdf = SavePdf(stem + ".pdf");
        Grab(stem);
        const auto word = FindPdfWord(PdfWords(pdf), "2:");
        ASSERT_TRUE(word);
        EXPECT_EQ(word->Page, 0);
        EXPECT_EQ(PdfPages(pdf).size(), pages);
    }
}

// LibreOffice's class list, whose cells take their 9-point text from a
// paragraph style: a pupil added below the last row with the toolbar's
// "insert row" button, and a column added with its "insert column" button.
// The new row's name has the size of the names above it, and the rows keep
// their height, in the window's PDF and in another program's view of the
// saved file. Before, the new cells lost the style: the name came out at
// 12 points and the empty cells of a new column made every row taller.
TEST_F(PeerDocuments, NewRowsAndColumnsLookLikeTheRowsOfTheirTable) {
    const QString file = LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                                   QStringLiteral("class-list-rows.rtf"));
    OpenForKeys(file);
    const auto press = [this](const char* button) {
        // No modifier held: with Ctrl the row would go above.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &release);
        TWPToolbar* bar = Window->WPToolBar();
        for (int s = 1; s <= bar->UsedSlots(); ++s)
            if (bar->Slot(s).name == QLatin1String(button) && bar->Slot(s).Face) {
                bar->Slot(s).Face->click();
                PumpEvents();
                return;
            }
        ADD_FAILURE() << "no button " << button;
    };
    const auto place = [this](const char* cell) {
        TParagraph* par = ParStartingWith(QLatin1String(cell));
        ASSERT_NE(par, nullptr) << cell;
        Editor()->TextCursor()->MoveTo(par, par->CharCount);
        PumpEvents();
    };
    // The height of a word's box: the size of its letters.
    const auto height = [](const std::vector<TPdfWord>& words, const char* text) {
        const auto w = FindPdfWord(words, QLatin1String(text));
        return w ? w->YMax - w->YMin : 0.0;
    };
    // How far one row stands below the one above it.
    const auto pitch = [](const std::vector<TPdfWord>& words) {
        const auto above = FindPdfWord(words, QStringLiteral("Deniz"));
        const auto below = FindPdfWord(words, QStringLiteral("Luca"));
        return above && below ? below->YMin - above->YMin : 0.0;
    };
    const double rowPitch = pitch(PdfWords(SavePdf(QStringLiteral("class-list-rows-before.pdf"))));
    ASSERT_GT(rowPitch, 5);

    place("Zimmermann");
    press("WPI_INSROW");
    Type(QStringLiteral("25"));
    Key(Qt::Key_Tab);
    Type(QStringLiteral("Zander"));
    place("Hannah");
    press("WPI_INSCOL");
    const QString pdf = SavePdf(QStringLiteral("class-list-rows.pdf"));
    Grab(QStringLiteral("class-list-rows"));
    const auto check = [&](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto zander = FindPdfWord(words, QStringLiteral("Zander"));
        const auto zimmermann = FindPdfWord(words, QStringLiteral("Zimmermann"));
        ASSERT_TRUE(zander && zimmermann) << PdfText(pdf).toStdString();
        EXPECT_GT(zander->YMin, zimmermann->YMax);
        EXPECT_NEAR(height(words, "Zander"), height(words, "Zimmermann"), 0.2);
        EXPECT_NEAR(height(words, "25"), height(words, "24"), 0.2);
        EXPECT_NEAR(pitch(words), rowPitch, 0.5);
    };
    check(pdf);
    const QString saved = Out() + QStringLiteral("class-list-rows-saved.rtf");
    SaveAs(saved);
    const QString peer = PeerPdfOf(saved);
    const auto peerWords = PdfWords(peer);
    ASSERT_TRUE(FindPdfWord(peerWords, QStringLiteral("Zander")).has_value())
        << PdfText(peer).toStdString();
    EXPECT_NEAR(height(peerWords, "Zander"), height(peerWords, "Zimmermann"), 0.2);
}

// Enter at the end of a cell of LibreOffice's tables and a word typed: the
// new line stands below the cell's text, at its left edge, one line lower;
// and when the cell's shading is taken away through "Rahmen und
// Schattierung...", it goes from the new line too. Before, the new line
// took the cell's inner margins and shading as its own: "Physik" stood 14
// points further right and 8 points lower than a line below "Mittwoch",
// and a grey box stayed around "Zeile" once the cell was white.
TEST_F(PeerDocuments, ANewLineInACellStandsInTheCellsBox) {
    const auto enterAndType = [this](const char* cell, const char* text) {
        TParagraph* par = ParStartingWith(QLatin1String(cell));
        ASSERT_NE(par, nullptr) << cell;
        // End, as the teacher goes there: the writing attributes are the text's.
        Editor()->TextCursor()->MoveTo(par, 0);
        Key(Qt::Key_End);
        Key(Qt::Key_Return);
        Type(QLatin1String(text));
    };
    // The padded cells: "Physik" below "Mittwoch" as "Deutsch" below "Montag".
    OpenForKeys(
        LooksCopy(QStringLiteral("tables-cell-padding.rtf"), QStringLiteral("cell-new-line.rtf")));
    enterAndType("Mittwoch", "Physik");
    const auto placed = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto montag = FindPdfWord(words, QStringLiteral("Montag"));
        const auto deutsch = FindPdfWord(words, QStringLiteral("Deutsch"));
        const auto mittwoch = FindPdfWord(words, QStringLiteral("Mittwoch"));
        const auto physik = FindPdfWord(words, QStringLiteral("Physik"));
        ASSERT_TRUE(montag && deutsch && mittwoch && physik) << PdfText(pdf).toStdString();
        EXPECT_NEAR(physik->XMin, mittwoch->XMin, 0.5);
        EXPECT_NEAR(physik->YMin - mittwoch->YMin, deutsch->YMin - montag->YMin, 0.5);
    };
    placed(SavePdf(QStringLiteral("cell-new-line.pdf")));
    Grab(QStringLiteral("cell-new-line"));
    const QString saved = Out() + QStringLiteral("cell-new-line-saved.rtf");
    SaveAs(saved);
    placed(PeerPdfOf(saved));

    // The class list's shaded row: the cell made white, "Zeile" on white.
    OpenForKeys(LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                          QStringLiteral("cell-new-line-shading.rtf")));
    enterAndType("zahlt in zwei Raten", "Zeile");
    TParagraph* par = ParStartingWith(QLatin1String("zahlt in zwei Raten"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, 0);
    QAction* borders = nullptr;
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Rahmen und Schattierung..."))
            borders = a;
    ASSERT_NE(borders, nullptr);
    OnNextModal([](QWidget* w) {
        auto* dialog = dynamic_cast<TWPParagraphBord2*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->SelectApplyMode(wpapCell);
        // The first colour of the list: no shading.
        dialog->cbxShading->setCurrentIndex(0);
        dialog->cbxShadingChange();
        dialog->ButOK->click();
    });
    borders->trigger();
    PumpEvents();
    const QString pdf = SavePdf(QStringLiteral("cell-new-line-shading.pdf"));
    Grab(QStringLiteral("cell-new-line-shading"));
    const auto zeile = FindPdfWord(PdfWords(pdf), QStringLiteral("Zeile"));
    ASSERT_TRUE(zeile.has_value()) << PdfText(pdf).toStdString();
    // Beside the word, within the cell, the page is white.
    const QImage page = PdfPagePixels(pdf, zeile->Page + 1);
    const QRect beside(int(zeile->XMax) + 3, int(zeile->YMin) + 1, 30,
                       int(zeile->YMax - zeile->YMin) - 2);
    int grey = 0;
    for (int y = beside.top(); y <= beside.bottom(); ++y)
        for (int x = beside.left(); x <= beside.right(); ++x)
            if (qGray(page.pixel(x, y)) < 250) ++grey;
    EXPECT_EQ(grey, 0);
}

// A teacher cuts the heading "2.1.2 Baumaßnahmen" of LibreOffice's minutes
// together with the text under it (from the heading's start down to the
// start of the next heading, Shift+Down twice, Ctrl+X): the next heading
// stays "3. Beratung und Beschlüsse" in its own large type, and its
// subheading stays "3.1", in the window's PDF and in another program's
// view of the saved file. Before, the next heading took the cut heading's
// style and became "2.1.2 Beratung und Beschlüsse" in small italics, and
// "3.1" became "2.2".
TEST_F(PeerDocuments, CuttingAHeadingWithItsTextLeavesTheNextHeadingAsItWas) {
    const QString file =
        LooksCopy(QStringLiteral("minutes-outline.rtf"), QStringLiteral("minutes-cut.rtf"));
    OpenForKeys(file);
    TParagraph* heading = ParStartingWith(QStringLiteral("Baumaßnahmen"));
    ASSERT_NE(heading, nullptr);
    CutLinesFrom(heading, 2);
    const auto check = [](const QString& pdf) {
        QStringList found;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
            for (const char* end : {"Unterrichtsversorgung", "Baumaßnahmen", "Sommer 2027.",
                                    "Beschlüsse", "Jahrgang 5"})
                if (line.simplified().endsWith(QString::fromUtf8(end))) found << line.simplified();
        EXPECT_EQ(found.join(QLatin1Char('/')).toStdString(),
                  "2.1.1 Personal und Unterrichtsversorgung/3. Beratung und Beschlüsse/"
                  "3.1 Methodentage im Jahrgang 5");
        // As large as the other heading of its level.
        const auto words = PdfWords(pdf);
        const auto chapter = FindPdfWord(words, QStringLiteral("Beratung"));
        const auto other = FindPdfWord(words, QStringLiteral("Berichte"));
        ASSERT_TRUE(chapter && other);
        EXPECT_NEAR(chapter->YMax - chapter->YMin, other->YMax - other->YMin, 0.3);
    };
    CheckPdfAndSavedRtf(QStringLiteral("minutes-cut"), check);
}

// A teacher moves the item "Kapitel B" of LibreOffice's outline, with its
// subitems, to the end: from its start to the start of "Kapitel C"
// (Shift+Down three times), Ctrl+X, then Ctrl+V at the start of the plain
// line "Ende der Gliederung.". The moved item stays numbered ("3. Kapitel
// B" with "a) Punkt x" and "b) Punkt y" under it) and the line stays
// plain, in the window's PDF and in another program's view of the saved
// file. Before, the item came out without its number and the plain line
// got it: "Kapitel B" ... "3. Ende der Gliederung.".
TEST_F(PeerDocuments, ItemsMovedBeforePlainTextKeepTheirNumbers) {
    const QString file =
        LooksCopy(QStringLiteral("list-continued.rtf"), QStringLiteral("outline-moved.rtf"));
    OpenForKeys(file);
    TParagraph* item = ParStartingWith(QStringLiteral("Kapitel B"));
    ASSERT_NE(item, nullptr);
    CutLinesFrom(item, 3);
    TParagraph* end = ParStartingWith(QStringLiteral("Ende der"));
    ASSERT_NE(end, nullptr);
    Editor()->TextCursor()->MoveTo(end, 0);
    Key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    const auto lines = [](const QString& pdf) {
        QStringList found;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
            if (!line.simplified().isEmpty()) found << line.simplified();
        return found.join(QLatin1Char('/')).toStdString();
    };
    const std::string expected = "1. Kapitel A/2. Kapitel C/3. Kapitel B/a) Punkt x/b) Punkt y/"
                                 "Ende der Gliederung.";
    const QString pdf = SavePdf(QStringLiteral("outline-moved.pdf"));
    Grab(QStringLiteral("outline-moved"));
    EXPECT_EQ(lines(pdf), expected);
    const QString saved = Out() + QStringLiteral("outline-moved-saved.rtf");
    SaveAs(saved);
    EXPECT_EQ(lines(PeerPdfOf(saved)), expected);
}

// LibreOffice's worksheet saved as a web page ("Speichern unter"): its
// headings "Teil A: Grundlagen" and "Ankreuzaufgabe" belong to an outline
// whose levels show no number, and stay without one when the page is
// opened again and in another program's view of it, while the tasks under
// them keep "1." to "3.". Before, every such heading was written as a list
// item and came back as "1. Teil A: Grundlagen" and "1. Ankreuzaufgabe".
TEST_F(PeerDocuments, HeadingsWithoutNumbersStaySoInASavedWebPage) {
    const QString file =
        LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-web.rtf"));
    Window.reset();
    Open({file});
    const QString saved = Out() + QStringLiteral("worksheet-web.html");
    SaveAs(saved);
    const auto lines = [](const QString& pdf) {
        QStringList found;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
            for (const char* end : {"Grundlagen", "möglich.", "Bruch an.", "Ankreuzaufgabe"})
                if (line.simplified().endsWith(QString::fromUtf8(end))) found << line.simplified();
        return found.join(QLatin1Char('/')).toStdString();
    };
    const std::string expected =
        "Teil A: Grundlagen/1. Kürze die folgenden Brüche so weit wie möglich./2. Berechne und "
        "gib das Ergebnis als gekürzten Bruch an./Ankreuzaufgabe";
    const QString again = OpenAndExport(saved);
    EXPECT_EQ(lines(again), expected);
    EXPECT_EQ(lines(PeerPdfOf(saved)), expected);
}

// LibreOffice's web pages shown at 100 % ("Ansicht > 100 %"): the double
// line under the class list's heading shows its two lines, and the short
// line above the worksheet's footnote shows, in the window as in the PDF
// of "Als PDF speichern". Before, the window left out one line of the
// double line and the whole footnote line: at 100 % they are thinner than
// a pixel of the screen, and they fell between two.
TEST_F(PeerDocuments, ThinLinesShowInTheWindowAsInThePdf) {
    struct Case {
        const char* file;
        const char* above; // the word right above the lines
        const char* below; // the word below them
        double from, to;   // the strip between the words that is looked at, 0 to 1
        int lines;         // lines across the strip
    };
    const Case cases[] = {
        {"table-borders-heights.html", "Klasse", "Klassenliste", 0, 1, 2},
        {"worksheet.html", "Ankreuzaufgabe", "Tipp:", 0.5, 1, 1},
    };
    // The dark runs down a column of a picture between two rows.
    const auto runs = [](const QImage& img, int x, int top, int bottom) {
        int count = 0;
        bool dark = false;
        for (int y = std::max(0, top); y <= std::min(bottom, img.height() - 1); ++y) {
            const bool d = qGray(img.pixel(x, y)) < 160;
            if (d && !dark) ++count;
            dark = d;
        }
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = LooksCopy(QLatin1String(c.file), QLatin1String(c.file));
        Window.reset();
        Open({file});
        Window->resize(1100, 1300);
        PumpEvents();
        Menus().mnuZoom100->trigger();
        PumpEvents();
        const QString pdf = SavePdf(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
        const auto words = PdfWords(pdf);
        const auto below = FindPdfWord(words, QLatin1String(c.below));
        ASSERT_TRUE(below && below->Page == 0) << PdfText(pdf).toStdString();
        // The last word so reading above it (the worksheet's table row, not
        // its heading).
        std::optional<TPdfWord> above;
        for (const TPdfWord& w : words)
            if (w.Page == 0 && w.Text == QLatin1String(c.above) && w.YMax < below->YMin) above = w;
        ASSERT_TRUE(above.has_value()) << PdfText(pdf).toStdString();
        // The strip in points, and a column through it left of the word
        // below, where the lines run.
        const double top = above->YMax + (below->YMin - above->YMax) * c.from;
        const double bottom = above->YMax + (below->YMin - above->YMax) * c.to - 0.5;
        const double x = below->XMin + 4;
        // The PDF's page at four times the points.
        const QString stem = Out() + QFileInfo(file).completeBaseName() + QStringLiteral("-288");
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("288"),
                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, stem});
        const QImage printed(stem + QStringLiteral(".png"));
        ASSERT_FALSE(printed.isNull());
        EXPECT_EQ(runs(printed, int(x * 4), int(top * 4), int(bottom * 4)), c.lines);
        // The window's first page, where the window shows it.
        TWPRTFEngineEdit* engine = Editor()->Memo();
        TWPRTFEnginePaintPages page;
        ASSERT_TRUE(engine->GetPaintPage(0, page));
        EXPECT_EQ(Editor()->CurrentZooming(), 100);
        const QImage view = Editor()->viewport()->grab().toImage();
        Grab(QStringLiteral("thin-lines-") + QFileInfo(file).completeBaseName());
        const double scale = double(page.Right - page.Left) / PdfPages(pdf)[0].Width;
        const auto at = [&](double points, int origin) { return int(origin + points * scale); };
        const int left = page.Left - engine->LeftOffset(), upper = page.Top - engine->TopOffset();
        EXPECT_EQ(runs(view, at(x, left), at(top, upper), at(bottom, upper)), c.lines);
    }
}

// Paragraphs typed with Enter into the two columns of LibreOffice's parents'
// letter, after "Absatz 3", until the columns reach a second page: they
// stand in the columns, the second column and the next page take the text
// on, in the window's PDF and in another program's view of the saved file.
// Before, each new paragraph ran over the page's whole width (across the
// space between the columns) and ended the columns above it.
TEST_F(PeerDocuments, ParagraphsTypedInColumnsStayInTheColumns) {
    const QString file =
        LooksCopy(QStringLiteral("columns.rtf"), QStringLiteral("columns-typed.rtf"));
    OpenForKeys(file);
    TParagraph* par = ParStartingWith(QLatin1String("Absatz 3"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    const int typed = 40;
    for (int i = 0; i < typed; ++i) {
        Key(Qt::Key_Return);
        Type(QStringLiteral("Neu %1: Mit dem Bus zum Museum am Hafen.").arg(i));
    }
    // The page's columns in points: margins of 1417 and 1134 twips on A4,
    // 566 twips between the columns.
    const double left = 1417 / 20.0, right = 595.3 - 1134 / 20.0, space = 566 / 20.0;
    const double gapStart = left + (right - left - space) / 2, gapEnd = gapStart + space;
    const auto check = [&](const QString& pdf) {
        const auto words = PdfWords(pdf);
        ASSERT_GE(PdfPages(pdf).size(), 2u) << PdfText(pdf).toStdString();
        int seen = 0, secondColumn = 0, nextPage = 0;
        for (const TPdfWord& w : words) {
            if (w.Text != QStringLiteral("Museum") && w.Text != QStringLiteral("Hafen.")) continue;
            ++seen;
            EXPECT_FALSE(w.XMin < gapEnd - 1 && w.XMax > gapStart + 1)
                << w.Text.toStdString() << " on page " << w.Page + 1 << " at " << w.XMin << "-"
                << w.XMax;
            if (w.XMin >= gapEnd - 1) ++secondColumn;
            if (w.Page > 0) ++nextPage;
        }
        EXPECT_EQ(seen, 2 * typed) << PdfText(pdf).toStdString();
        EXPECT_GT(secondColumn, 0);
        EXPECT_GT(nextPage, 0);
    };
    CheckPdfAndSavedRtf(QStringLiteral("columns-typed"), check);
}

// Enter at the start of a paragraph of LibreOffice's that begins with the
// anchor of a picture (a mark of no width), or with a bookmark, and a line
// typed into the new empty paragraph above: the line stands above the
// paragraph, and the pictures are all there, in the window's PDF and in
// another program's view of the saved file. Before, Enter did nothing
// there and the line was typed into the paragraph's first word.
TEST_F(PeerDocuments, EnterBeforeAPicturesAnchorOrABookmarkMakesANewLine) {
    struct Case {
        const char* file;
        const char* start;  // the paragraph Enter is pressed at the start of
        const char* before; // a word of the line above it
        const char* word;   // a word of the paragraph, once only in the file
        int pictures;
    };
    const Case cases[] = {
        {"pictures-distance.rtf", "Links steht", nullptr, "Links", 2},
        {"fields-link-check-boxes.rtf", "Ziel ist", "Bezahlt:", "hier.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QStringLiteral("enter-") + QLatin1String(c.file);
        OpenForKeys(LooksCopy(QLatin1String(c.file), name));
        TParagraph* par = ParStartingWith(QLatin1String(c.start));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, 3);
        Key(Qt::Key_Home);
        Key(Qt::Key_Return);
        Key(Qt::Key_Up);
        Type(QStringLiteral("Neue Zeile"));
        const auto check = [&](const QString& pdf) {
            const auto words = PdfWords(pdf);
            const auto added = FindPdfWord(words, QStringLiteral("Zeile"));
            const auto word = FindPdfWord(words, QLatin1String(c.word));
            ASSERT_TRUE(added && word) << PdfText(pdf).toStdString();
            // A line (of 12 points) lower each time.
            EXPECT_GT(word->YMin - added->YMin, 10) << PdfText(pdf).toStdString();
            if (c.before) {
                const auto above = FindPdfWord(words, QLatin1String(c.before));
                ASSERT_TRUE(above.has_value());
                EXPECT_GT(added->YMin - above->YMin, 10);
            }
            EXPECT_EQ(PdfImageList(pdf).size(), size_t(c.pictures))
                << PdfImageList(pdf).join(QLatin1Char('\n')).toStdString();
        };
        const QString pdf = SavePdf(name + QStringLiteral(".pdf"));
        Grab(name);
        check(pdf);
        const QString saved = Out() + name + QStringLiteral("-saved.rtf");
        SaveAs(saved);
        check(PeerPdfOf(saved));
    }
}

// The photo of LibreOffice's page of pictures, clicked and turned with
// "Bild 90 Grad drehen" of "Bildposition und Textumbruch ändern": the
// window's PDF shows it turned in its place between "Ausflug:" and "und",
// and so does the PDF of the saved file opened again. Before, the PDF
// had the picture outside its place, cut away: the place stood empty.
TEST_F(PeerDocuments, ATurnedPictureIsInThePdf) {
    OpenForKeys(LooksCopy(QStringLiteral("pictures.rtf"), QStringLiteral("turned.rtf")));
    TParagraph* par = ParStartingWith(QLatin1String("Ein Foto"));
    ASSERT_NE(par, nullptr);
    TWPTextObj* photo = nullptr;
    for (int32_t i = 0; i < par->CharCount && !photo; ++i)
        if (TWPTextObj* o = par->GetObjectRef(i); o && o->IsImage()) photo = o;
    ASSERT_NE(photo, nullptr);
    // A click into the picture, above the foot of its line.
    Editor()->TextCursor()->MoveTo(par, photo->ParentPosInPar());
    PumpEvents();
    int32_t x = 0, y = 0, w = 0, h = 0;
    Editor()->Memo()->GetCursorXYWH(x, y, w, h);
    ClickAt(QPoint(x + 30, y + h / 2 - 20));
    ASSERT_EQ(Editor()->SelectedObject(), photo);
    const auto old = PopupMenuExec();
    PopupMenuExec() = [](QMenu* menu, QPoint) {
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Bild 90 Grad drehen")) a->trigger();
    };
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Bildposition und Textumbruch ändern")) a->trigger();
    PopupMenuExec() = old;
    PumpEvents();
    // The share of the picture's place, between the words and up from the
    // foot of their line, that is not white.
    const auto covered = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto before = FindPdfWord(words, QStringLiteral("Ausflug:"));
        const auto after = FindPdfWord(words, QStringLiteral("und"));
        EXPECT_TRUE(before && after) << PdfText(pdf).toStdString();
        if (!before || !after) return 0.0;
        const QImage page = PdfPagePixels(pdf, 1);
        int inked = 0, all = 0;
        for (int px = int(before->XMax) + 3; px < int(after->XMin) - 3; ++px)
            for (int py = int(after->YMax) - 40; py < int(after->YMax) - 3; ++py, ++all)
                if (page.pixelColor(px, py).lightness() < 235) ++inked;
        return all ? double(inked) / all : 0.0;
    };
    const QString pdf = SavePdf(QStringLiteral("turned.pdf"));
    Grab(QStringLiteral("turned"));
    EXPECT_GT(covered(pdf), 0.3);
    const QString saved = Out() + QStringLiteral("turned-saved.rtf");
    SaveAndOpenAgain(saved);
    EXPECT_GT(covered(SavePdf(QStringLiteral("turned-again.pdf"))), 0.3);
}

// LibreOffice's tables of black half-point lines shown at 100 %: the line
// left of a cell's word is black in the window, as in the PDF of "Als PDF
// speichern". Before, the window drew it mid grey (93 of 255): the line is
// thinner than a pixel, and the screen made it paler instead of one pixel
// wide.
TEST_F(PeerDocuments, ThinTableLinesKeepTheirColourInTheWindow) {
    struct Case {
        const char* file;
        const char* word; // a word in a cell with a line on its left
    };
    const Case cases[] = {{"minutes-outline.rtf", "Schulleiterin"},
                          {"table-cells.rtf", "Mathematik"}};
    // The darkest grey in a row of a picture between two columns.
    const auto darkest = [](const QImage& img, int left, int right, int y) {
        int dark = 255;
        for (int x = std::max(0, left); x <= std::min(right, img.width() - 1); ++x)
            dark = std::min(dark, qGray(img.pixel(x, y)));
        return dark;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = LooksCopy(QLatin1String(c.file), QLatin1String(c.file));
        Window.reset();
        Open({file});
        Window->resize(1100, 1300);
        PumpEvents();
        Menus().mnuZoom100->trigger();
        PumpEvents();
        const QString pdf = SavePdf(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
        const auto word = FindPdfWord(PdfWords(pdf), QLatin1String(c.word));
        ASSERT_TRUE(word && word->Page == 0) << PdfText(pdf).toStdString();
        // Left of the word, in the middle of its line, in points.
        const double left = word->XMin - 10, right = word->XMin - 1;
        const double middle = (word->YMin + word->YMax) / 2;
        // The PDF's page at twice the points, where the line is a pixel wide.
        const QString stem = Out() + QFileInfo(file).completeBaseName() + QStringLiteral("-144");
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("144"),
                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                 QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, stem});
        const QImage printed(stem + QStringLiteral(".png"));
        ASSERT_FALSE(printed.isNull());
        EXPECT_LT(darkest(printed, int(left * 2), int(right * 2), int(middle * 2)), 60);
        TWPRTFEngineEdit* engine = Editor()->Memo();
        TWPRTFEnginePaintPages page;
        ASSERT_TRUE(engine->GetPaintPage(0, page));
        EXPECT_EQ(Editor()->CurrentZooming(), 100);
        const QImage view = Editor()->viewport()->grab().toImage();
        Grab(QStringLiteral("table-lines-") + QFileInfo(file).completeBaseName());
        const double scale = double(page.Right - page.Left) / PdfPages(pdf)[0].Width;
        const int x0 = page.Left - engine->LeftOffset(), y0 = page.Top - engine->TopOffset();
        EXPECT_LT(darkest(view, int(x0 + left * scale), int(x0 + right * scale),
                          int(y0 + middle * scale)),
                  60);
    }
}

// LibreOffice's letter whose footer is a table of the school's addresses
// (written as the table and a paragraph reset after it): in the window's PDF
// the footer's first line stands where LibreOffice draws it, on both pages.
// Before, the footer ended with the table and its lines stood 9 points
// lower, nearer the page's edge.
TEST_F(PeerDocuments, AFooterEndingWithATableStandsWhereLibreOfficeDrawsIt) {
    const QString file = LooksCopy(QStringLiteral("letterhead-footer-table.rtf"),
                                   QStringLiteral("letterhead-footer.rtf"));
    OpenForKeys(file);
    const QString pdf = SavePdf(QStringLiteral("letterhead-footer.pdf"));
    Grab(QStringLiteral("letterhead-footer"));
    // The top of the footer's first line on every page: its highest word
    // below the body text.
    const auto footerTops = [](const QString& pdf) {
        std::vector<double> tops;
        for (const TPdfWord& w : PdfWords(pdf)) {
            if (w.YMin < 760) continue;
            if (tops.size() <= size_t(w.Page)) tops.resize(size_t(w.Page) + 1, 1e9);
            tops[size_t(w.Page)] = std::min(tops[size_t(w.Page)], w.YMin);
        }
        return tops;
    };
    const std::vector<double> ours = footerTops(pdf);
    const std::vector<double> peer = footerTops(PeerPdfOf(file));
    ASSERT_EQ(peer.size(), 2u);
    ASSERT_EQ(ours.size(), peer.size());
    for (size_t page = 0; page < peer.size(); ++page)
        EXPECT_NEAR(ours[page], peer[page], 2.0) << "page " << page + 1;
}

// A paragraph begun by Enter at the end of a paragraph of LibreOffice's
// letter saved as a web page: its words come in the paragraph's font
// (Liberation Sans 11 of the class "western"), as tall as the words before
// them, in the window's PDF and once the letter is saved as a web page and
// opened again. Before, the new paragraph lost the class and its text came
// in the page's default font, Times New Roman 12.
TEST_F(PeerDocuments, AParagraphBegunInAWebPageLetterKeepsItsFont) {
    const QString file = LooksCopy(QStringLiteral("letterhead-footer-table.html"),
                                   QStringLiteral("trip-letter.html"));
    LooksCopy(QStringLiteral("letterhead-footer-table_html_f479b9bf42400516.gif"),
              QStringLiteral("letterhead-footer-table_html_f479b9bf42400516.gif"));
    OpenForKeys(file);
    TParagraph* par = ParStartingWith(QStringLiteral("Liebe Eltern"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    Key(Qt::Key_Return);
    Type(QStringLiteral("Bitte beachten Sie"));
    const auto height = [](const std::vector<TPdfWord>& words, const QString& text) {
        const auto w = FindPdfWord(words, text);
        return w ? w->YMax - w->YMin : -1.0;
    };
    const QString saved = Out() + QStringLiteral("trip-letter-saved.html");
    SaveAs(saved);
    for (const QString& pdf :
         {SavePdf(QStringLiteral("trip-letter-typed.pdf")), OpenAndExport(saved)}) {
        SCOPED_TRACE(pdf.toStdString());
        const std::vector<TPdfWord> words = PdfWords(pdf);
        const double before = height(words, QStringLiteral("Liebe"));
        ASSERT_GT(before, 0);
        EXPECT_NEAR(height(words, QStringLiteral("beachten")), before, 0.2);
    }
    Grab(QStringLiteral("trip-letter-typed"));
}

// "Fünf" and "Sechs" of LibreOffice's merged cells selected with Shift+Right
// and joined with "Zellen verbinden": "Sechs" stands below "Fünf" at the
// cell's left edge, in the window's PDF and in another program's view of
// the saved file. Before, the text of the second cell kept that cell's
// inner margins as its own and stood 3.4 points further right.
TEST_F(PeerDocuments, CellsJoinedByTheMenuKeepTheirTextAtTheCellsEdge) {
    OpenForKeys(LooksCopy(QStringLiteral("merged-cells.rtf"), QStringLiteral("cells-joined.rtf")));
    TParagraph* par = ParStartingWith(QString::fromUtf8("Fünf"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, 0);
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    QAction* join = nullptr;
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Zellen verbinden")) join = a;
    ASSERT_NE(join, nullptr);
    join->trigger();
    PumpEvents();
    const auto check = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto five = FindPdfWord(words, QString::fromUtf8("Fünf"));
        const auto six = FindPdfWord(words, QStringLiteral("Sechs"));
        ASSERT_TRUE(five && six) << PdfText(pdf).toStdString();
        EXPECT_NEAR(six->XMin, five->XMin, 0.5);
        EXPECT_GT(six->YMin, five->YMax);
    };
    check(SavePdf(QStringLiteral("cells-joined.pdf")));
    Grab(QStringLiteral("cells-joined"));
    const QString saved = Out() + QStringLiteral("cells-joined-saved.rtf");
    SaveAs(saved);
    check(PeerPdfOf(saved));
}

// A teacher selects the first task of LibreOffice's worksheet with its
// parts a) to c) and switches their numbers off with the toolbar's
// numbering button: every line keeps its place (the task at the margin of
// its heading, the parts indented below it), in the window's PDF and in
// another program's view of the saved file, and one Ctrl+Z brings "1." and
// "a)" to "c)" back. Before, all four lines stood 0.3 inch left of the
// page's margin, and Ctrl+Z took back one attribute at a time.
TEST_F(PeerDocuments, NumbersSwitchedOffForAListKeepItsLinesInPlace) {
    const QString file =
        LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-plain.rtf"));
    OpenForKeys(file);
    TParagraph* task = ParStartingWith(QStringLiteral("Kürze die"));
    ASSERT_NE(task, nullptr);
    Editor()->TextCursor()->MoveTo(task, 0);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_End, Qt::ShiftModifier);
    TWPSpeedButton* numbers = nullptr;
    for (int32_t s = 1; s <= Window->WPToolBar()->UsedSlots(); ++s) {
        const TWPSpeedButtonRec& slot = Window->WPToolBar()->Slot(s);
        if (slot.group == wptgNumbering && slot.number == 2) numbers = slot.Face;
    }
    ASSERT_NE(numbers, nullptr);
    numbers->click();
    PumpEvents();
    const auto check = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto heading = FindPdfWord(words, QStringLiteral("Teil"));
        const auto first = FindPdfWord(words, QStringLiteral("Kürze"));
        const auto part = FindPdfWord(words, QStringLiteral("6/8"));
        ASSERT_TRUE(heading && first && part) << PdfText(pdf).toStdString();
        EXPECT_NEAR(first->XMin, heading->XMin, 1.0);
        EXPECT_GT(part->XMin, first->XMin + 10);
        EXPECT_FALSE(PdfText(pdf).contains(QStringLiteral("a) 6/8")));
    };
    CheckPdfAndSavedRtf(QStringLiteral("worksheet-plain"), check);
    Key(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    QStringList undone;
    for (const QString& line :
         PdfText(SavePdf(QStringLiteral("worksheet-plain-undone.pdf"))).split(QLatin1Char('\n')))
        undone << line.simplified();
    for (const char* line :
         {"1. Kürze die folgenden Brüche so weit wie möglich.", "a) 6/8 =", "c) 12/36 ="})
        EXPECT_TRUE(undone.contains(QString::fromUtf8(line)))
            << line << "\n"
            << undone.join(QLatin1Char('\n')).toStdString();
}

// Delete at the start of LibreOffice's paragraph "Ziel ist hier.", which
// begins with a bookmark, and Backspace right after the link "Abschnitt
// Ziel": the "Z" and the link's last letter go, the bookmark and the link
// stay, in the window's PDF and in another program's view of the saved
// file. Before, Delete did nothing there however often it was pressed, and
// Backspace only moved the caret over the link's end.
TEST_F(PeerDocuments, DeleteAndBackspaceBesideABookmarkOrALinkDeleteTheLetter) {
    OpenForKeys(
        LooksCopy(QStringLiteral("fields-link-check-boxes.rtf"), QStringLiteral("keys-marks.rtf")));
    TParagraph* target = ParStartingWith(QLatin1String("Ziel ist"));
    TParagraph* link = ParStartingWith(QLatin1String("Siehe"));
    ASSERT_TRUE(target && link);
    Editor()->TextCursor()->MoveTo(target, 3);
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    // Right after the link's end mark, behind "Abschnitt Ziel".
    int32_t end = -1;
    for (int32_t i = 0; i < link->CharCount; ++i)
        if (TWPTextObj* o = link->GetObjectRef(i);
            o && o->ObjType() == wpobjHyperlink && o->IsClosing())
            end = i;
    ASSERT_GT(end, 0);
    Editor()->TextCursor()->MoveTo(link, end + 1);
    Key(Qt::Key_Backspace);
    const auto check = [](const QString& pdf) {
        const QString text = PdfText(pdf).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Siehe Abschnitt Zie weiter unten.")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Bezahlt: nein iel ist hier.")))
            << text.toStdString();
    };
    const QString saved = CheckPdfAndSavedRtf(QStringLiteral("keys-marks"), check);
    // The link and the bookmark are still there.
    Window.reset();
    Open({saved});
    TParagraph* again = ParStartingWith(QLatin1String("Siehe"));
    TParagraph* mark = ParStartingWith(QLatin1String("iel ist"));
    ASSERT_TRUE(again && mark);
    int links = 0, bookmarks = 0;
    for (TParagraph* p : {again, mark})
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* o = p->GetObjectRef(i)) {
                links += o->ObjType() == wpobjHyperlink;
                bookmarks += o->ObjType() == wpobjBookmark && o->Name() == QStringLiteral("Ziel");
            }
    EXPECT_EQ(links, 2);
    EXPECT_EQ(bookmarks, 2);
}

// A teacher moves the section "Abfahrt und Rückkehr" of LibreOffice's
// letter to its end: from the heading's start to the start of the "Code"
// line "Bus: ...", Ctrl+X, then a new line after the greeting, Ctrl+V, and
// a word typed on the line after the pasted text. The word is body text in
// the letter's 12 points, in the window's PDF and in another program's
// view of the saved file. Before, the line after the pasted text took the
// look of the line that had followed the section, and the word came out
// in the 10-point "Code" type.
TEST_F(PeerDocuments, TextTypedAfterPastedParagraphsIsBodyText) {
    const QString file =
        LooksCopy(QStringLiteral("headings.rtf"), QStringLiteral("letter-moved.rtf"));
    OpenForKeys(file);
    TParagraph* heading = ParStartingWith(QStringLiteral("Abfahrt und"));
    ASSERT_NE(heading, nullptr);
    CutLinesFrom(heading, 3);
    TParagraph* greeting = ParStartingWith(QStringLiteral("Mit freundlichen"));
    ASSERT_NE(greeting, nullptr);
    Editor()->TextCursor()->MoveTo(greeting, greeting->CharCount);
    Key(Qt::Key_Return);
    Key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    Type(QStringLiteral("Nachtrag"));
    const auto check = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto typed = FindPdfWord(words, QStringLiteral("Nachtrag"));
        const auto body = FindPdfWord(words, QStringLiteral("Mit"));
        const auto code = FindPdfWord(words, QStringLiteral("Bus:"));
        ASSERT_TRUE(typed && body && code) << PdfText(pdf).toStdString();
        EXPECT_NEAR(typed->YMax - typed->YMin, body->YMax - body->YMin, 0.3);
        EXPECT_GT(typed->YMax - typed->YMin, code->YMax - code->YMin + 1);
        // The moved section is below the greeting.
        const auto moved = FindPdfWord(words, QStringLiteral("Haupteingang"));
        ASSERT_TRUE(moved.has_value());
        EXPECT_GT(moved->YMin, body->YMax);
    };
    CheckPdfAndSavedRtf(QStringLiteral("letter-moved"), check);
}

// AbiWord's web page of a letter whose heading is bold by its class: the
// toolbar's bold button on the heading's first word makes it plain, and it
// stays plain once the page is saved as a web page or as RTF and opened
// again, and where LibreOffice reads the saved file. Before, both saved
// files left the word to the heading's style, which made it bold again.
TEST_F(PeerDocuments, AWordOfABoldHeadingMadePlainStaysPlainWhenSaved) {
    const auto width = [](const QString& pdf) {
        const auto w = FindPdfWord(PdfWords(pdf), QStringLiteral("Mitteilung"));
        EXPECT_TRUE(w.has_value()) << PdfText(pdf).toStdString();
        return w ? w->XMax - w->XMin : 0.0;
    };
    for (const char* ext : {".html", ".rtf"}) {
        SCOPED_TRACE(ext);
        OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.abiword.html"),
                              QStringLiteral("notice.html")));
        const double bold = width(SavePdf(QStringLiteral("notice-before.pdf")));
        TParagraph* heading = ParStartingWith(QStringLiteral("Mitteilung"));
        ASSERT_NE(heading, nullptr);
        Editor()->TextCursor()->MoveTo(heading, 0);
        for (int i = 0; i < 10; ++i)
            Key(Qt::Key_Right, Qt::ShiftModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &release);
        TWPToolbar* bar = Window->WPToolBar();
        for (int s = 1; s <= bar->UsedSlots(); ++s)
            if (bar->Slot(s).name == QLatin1String("WPI_BOLD") && bar->Slot(s).Face)
                bar->Slot(s).Face->click();
        PumpEvents();
        const double plain = width(SavePdf(QStringLiteral("notice-plain.pdf")));
        Grab(QStringLiteral("notice-plain"));
        ASSERT_LT(plain, bold - 3);
        const QString saved = Out() + QStringLiteral("notice-saved") + QLatin1String(ext);
        SaveAndOpenAgain(saved);
        EXPECT_NEAR(width(SavePdf(QStringLiteral("notice-again.pdf"))), plain, 0.3);
        EXPECT_LT(width(PeerPdfOf(saved)), bold - 3);
    }
}

// AbiWord's packing list, whose items take their spacing from the page's
// rule for "li": an item added by Enter at the end of "Taschenlampe" stands
// as far from the items around it as they stand from each other, and where
// it stood once the page is saved as a web page and opened again. Before,
// the new item had none of the rule's spacing until the page was read again.
TEST_F(PeerDocuments, AListItemAddedToAWebPageIsSpacedAsTheItems) {
    OpenForKeys(LooksCopy(QStringLiteral("lists.abiword.html"), QStringLiteral("packing.html")));
    TParagraph* item = ParStartingWith(QStringLiteral("Taschenlampe"));
    ASSERT_NE(item, nullptr);
    Editor()->TextCursor()->MoveTo(item, item->CharCount);
    Key(Qt::Key_Return);
    Type(QStringLiteral("Zahnbuerste"));
    const auto top = [](const std::vector<TPdfWord>& words, const char* text) {
        const auto w = FindPdfWord(words, QLatin1String(text));
        EXPECT_TRUE(w.has_value()) << text;
        return w ? w->YMin : 0.0;
    };
    const auto typed = PdfWords(SavePdf(QStringLiteral("packing-typed.pdf")));
    Grab(QStringLiteral("packing-typed"));
    const double pitch = top(typed, "Taschenlampe") - top(typed, "Schlafsack");
    ASSERT_GT(pitch, 14);
    EXPECT_NEAR(top(typed, "Zahnbuerste") - top(typed, "Taschenlampe"), pitch, 0.3);
    EXPECT_NEAR(top(typed, "Wanderschuhe") - top(typed, "Zahnbuerste"), pitch, 0.3);
    const QString saved = Out() + QStringLiteral("packing-saved.html");
    SaveAndOpenAgain(saved);
    const auto again = PdfWords(SavePdf(QStringLiteral("packing-again.pdf")));
    for (const char* word : {"Zahnbuerste", "Wanderschuhe", "Ende"})
        EXPECT_NEAR(top(again, word), top(typed, word), 0.3) << word;
}

// LibreOffice's timetable as a web page, whose "Sport" is merged down over
// the row of "Dritte Stunde": a row added below that row by the toolbar's
// button, filled by keys. The new middle cell has the lines and padding of
// the cells above it: "Musik" stands below "Turnhalle", at the height of
// "Vierte Stunde", in the window's PDF and once the page is saved as a web
// page or as RTF and opened again. Before, the cell was a copy of the
// covered cell, which a web page leaves without lines or padding.
TEST_F(PeerDocuments, ANewRowBelowAMergedCellHasTheLinesOfTheTable) {
    const auto placed = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto musik = FindPdfWord(words, QStringLiteral("Musik"));
        const auto turnhalle = FindPdfWord(words, QStringLiteral("Turnhalle"));
        const auto vierte = FindPdfWord(words, QStringLiteral("Vierte"));
        EXPECT_TRUE(musik && turnhalle && vierte) << PdfText(pdf).toStdString();
        if (!musik || !turnhalle || !vierte) return;
        EXPECT_NEAR(musik->XMin, turnhalle->XMin, 0.5);
        EXPECT_NEAR(musik->YMin, vierte->YMin, 0.5);
    };
    for (const char* ext : {".html", ".rtf"}) {
        SCOPED_TRACE(ext);
        OpenForKeys(
            LooksCopy(QStringLiteral("table-cells.html"), QStringLiteral("timetable-row.html")));
        TParagraph* par = ParStartingWith(QStringLiteral("Mathematik"));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, par->CharCount);
        PumpEvents();
        // No modifier held: with Ctrl the row would go above.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::sendEvent(Editor(), &release);
        TWPToolbar* bar = Window->WPToolBar();
        for (int s = 1; s <= bar->UsedSlots(); ++s)
            if (bar->Slot(s).name == QLatin1String("WPI_INSROW") && bar->Slot(s).Face)
                bar->Slot(s).Face->click();
        PumpEvents();
        Type(QStringLiteral("Vierte Stunde"));
        Key(Qt::Key_Tab);
        Type(QStringLiteral("Musik"));
        placed(SavePdf(QStringLiteral("timetable-row.pdf")));
        Grab(QStringLiteral("timetable-row"));
        const QString saved = Out() + QStringLiteral("timetable-row-saved") + QLatin1String(ext);
        SaveAndOpenAgain(saved);
        placed(SavePdf(QStringLiteral("timetable-row-again.pdf")));
    }
}

// LibreOffice's letter repeats the font of its Normal style in every
// paragraph, the header's and the footer's too. The teacher gives Normal
// another font through "Stilvorlagen...": the header "Grundschule am
// Park" and the footer "Seite 1" change with the body, in the window's
// PDF, once saved and opened again, and in another program's view of the
// saved file. Before, the header and footer kept Liberation Serif.
TEST_F(PeerDocuments, ANewFontOfTheNormalStyleReachesHeaderAndFooter) {
    OpenForKeys(
        LooksCopy(QStringLiteral("letter-header-footer.rtf"), QStringLiteral("style-font.rtf")));
    bool changed = false;
    OnNextModal([&](QWidget*) {
        TWPStyleDefinition* list = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TWPStyleDefinition*>(w); f && f->isVisible()) list = f;
        ASSERT_NE(list, nullptr);
        list->SelectStyle(QStringLiteral("Normal"));
        OnNextModal([&](QWidget* w) {
            auto* one = dynamic_cast<TWPOneStyleDefinition*>(w);
            ASSERT_NE(one, nullptr);
            EXPECT_EQ(one->FontCombo->currentText(), QStringLiteral("Liberation Serif"));
            one->FontCombo->setEditText(QStringLiteral("DejaVu Serif"));
            one->btnOK->click();
            changed = true;
        });
        list->btnChangeStyle->click();
        list->btnOK->click();
    });
    QAction* styles = nullptr;
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Stilvorlagen...")) styles = a;
    ASSERT_NE(styles, nullptr);
    styles->trigger();
    PumpEvents();
    ASSERT_TRUE(changed);
    const auto check = [](const QString& pdf) {
        const std::string faces = PdfFaceNames(pdf);
        EXPECT_NE(faces.find("DejaVuSerif"), std::string::npos) << faces;
        EXPECT_EQ(faces.find("LiberationSerif"), std::string::npos) << faces;
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Grundschule am Park"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Seite 1"))) << text.toStdString();
    };
    check(SavePdf(QStringLiteral("style-font.pdf")));
    Grab(QStringLiteral("style-font"));
    const QString saved = Out() + QStringLiteral("style-font-saved.rtf");
    SaveAs(saved);
    check(PeerPdfOf(saved));
    check(OpenAndExport(saved));
}

// The words of `p` the live spelling marks as misspelt, joined by ",".
QString MisspeltWords(const TParagraph* p) {
    QStringList out;
    QString word;
    for (int32_t i = 0; p && i <= p->CharCount; ++i) {
        if (i < p->CharCount && (p->SpellMarks.At(i) & WPCharFlagMisspelled))
            word += QChar(p->CharItem[size_t(i)]);
        else if (!word.isEmpty())
            out << std::exchange(word, QString());
    }
    return out.join(QLatin1Char(','));
}

// Opened through the window, LibreOffice's minutes and class list are
// checked with the German dictionary as they are shown: "Dr." before a
// name and "Nr." at the head of the list's column are abbreviations the
// dictionary lists and carry no red mark; names it does not know, and
// "Stellv." which it does not list, keep theirs. Before, every "Dr" and
// "Nr" was marked.
TEST_F(PeerDocuments, AbbreviationsOfTheDictionaryAreNotMarkedAsMisspelt) {
    struct Case {
        const char* file;
        const char* paragraph;
        const char* marked;
    };
    const Case cases[] = {
        {"minutes-outline.rtf", "Dr. Annette", "Brückner"},
        {"minutes-outline.rtf", "Vorsitz: Dr.", "Brückner,Fahrenholz"},
        {"minutes-outline.rtf", "Stellv.", "Stellv"},
        {"reply-slip-class-list.rtf", "Nr.", ""},
        {"minutes-outline.html", "Dr. Annette", "Brückner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.paragraph);
        OpenForKeys(LooksCopy(QLatin1String(c.file), QStringLiteral("spell-") + c.file));
        Editor()->ReformatAll(true, true);
        PumpEvents();
        TParagraph* p = ParStartingWith(QString::fromUtf8(c.paragraph));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(MisspeltWords(p).toStdString(), c.marked);
        Editor()->viewport()->repaint();
        Grab(QStringLiteral("spell-") + QLatin1String(c.file));
    }
}

// A letter with a worksheet or minutes inserted by "Dokument einfügen":
// both were written by LibreOffice and share the names of their styles
// ("Normal", "Heading 1") with other looks. The letter's page stays as it
// was and the inserted pages are those of the file alone (but for the page
// numbers, which count on through the letter).
TEST_F(PeerDocuments, AnInsertedDocumentAndTheLetterKeepTheirLooks) {
    const TKtOpenDialog oldOpen = OpenFileDialog();
    struct Restore {
        const TKtOpenDialog& old;
        ~Restore() { OpenFileDialog() = old; }
    } restore{oldOpen};
    const auto placedAlike = [](const std::vector<TPdfWord>& want, const std::vector<TPdfWord>& got,
                                int pageOffset, int pages) {
        std::map<std::tuple<int, QString, long, long>, int> left;
        for (const TPdfWord& w : got)
            ++left[{w.Page, w.Text, std::lround(w.XMin), std::lround(w.YMin)}];
        QStringList missing;
        for (const TPdfWord& w : want) {
            if (w.Page >= pages) continue;
            bool digits = true;
            for (const QChar c : w.Text)
                digits = digits && c.isDigit();
            if (digits) continue; // page numbers
            auto it =
                left.find({w.Page + pageOffset, w.Text, std::lround(w.XMin), std::lround(w.YMin)});
            if (it == left.end() || it->second == 0)
                missing << QStringLiteral("%1@%2,%3 p%4")
                               .arg(w.Text)
                               .arg(w.XMin)
                               .arg(w.YMin)
                               .arg(w.Page + 1);
            else
                --it->second;
        }
        return missing.mid(0, 8).join(QLatin1String("; ")).toStdString();
    };
    for (const char* name : {"worksheet.rtf", "minutes-outline.rtf"}) {
        SCOPED_TRACE(name);
        const QString part = LooksCopy(QLatin1String(name), QStringLiteral("anlage.rtf"));
        Window.reset();
        Open({part});
        const auto alone = PdfWords(SavePdf(QStringLiteral("anlage-alone.pdf")));
        const QString letter =
            LooksCopy(QStringLiteral("letter-sender-window.rtf"), QStringLiteral("brief.rtf"));
        Window.reset();
        Open({letter});
        const auto before = PdfWords(SavePdf(QStringLiteral("brief-before.pdf")));
        ASSERT_FALSE(before.empty());
        const int letterPages = before.back().Page + 1;
        OpenFileDialog() = [part](QWidget*, const QString&, const QString&, const QString&) {
            return part;
        };
        Menus().mnuDateiEinfuegen->trigger();
        PumpEvents();
        const QString pdf = SavePdf(QStringLiteral("brief-mit-anlage.pdf"));
        Grab(QStringLiteral("brief-mit-anlage"));
        const auto joined = PdfWords(pdf);
        ASSERT_FALSE(joined.empty() || alone.empty());
        EXPECT_EQ(joined.back().Page + 1, letterPages + alone.back().Page + 1);
        EXPECT_EQ(placedAlike(before, joined, 0, letterPages), "") << "the letter";
        EXPECT_EQ(placedAlike(alone, joined, letterPages, alone.back().Page + 1), "")
            << "the inserted file";
    }
}

// Numbers count on through the document: a worksheet, a list or minutes
// inserted into a copy of themselves, whose lists are numbered alike, count
// the inserted part's numbers from its own start again, on the window's
// PDF and once saved as RTF and opened again.
TEST_F(PeerDocuments, ListsOfAnInsertedDocumentCountFromTheirOwnStart) {
    const TKtOpenDialog oldOpen = OpenFileDialog();
    struct Restore {
        const TKtOpenDialog& old;
        ~Restore() { OpenFileDialog() = old; }
    } restore{oldOpen};
    // How often each number ("3.", "1.2") stands in the PDF.
    const auto numbers = [](const QString& pdf) {
        static const QRegularExpression number(QStringLiteral("^\\d+\\.(\\d+)?$"));
        QMap<QString, int> seen;
        for (const TPdfWord& w : PdfWords(pdf))
            if (number.match(w.Text).hasMatch()) ++seen[w.Text];
        return seen;
    };
    for (const char* name : {"lists.rtf", "worksheet.rtf", "minutes-outline.rtf"}) {
        SCOPED_TRACE(name);
        const QString part = LooksCopy(QLatin1String(name), QStringLiteral("teil.rtf"));
        const QString whole = LooksCopy(QLatin1String(name), QStringLiteral("ganz.rtf"));
        Window.reset();
        Open({whole});
        QMap<QString, int> twice = numbers(SavePdf(QStringLiteral("teil-allein.pdf")));
        ASSERT_FALSE(twice.isEmpty());
        for (int& n : twice)
            n *= 2;
        OpenFileDialog() = [part](QWidget*, const QString&, const QString&, const QString&) {
            return part;
        };
        Menus().mnuDateiEinfuegen->trigger();
        PumpEvents();
        EXPECT_EQ(numbers(SavePdf(QStringLiteral("ganz-doppelt.pdf"))), twice);
        const QString saved = Out() + QStringLiteral("ganz-doppelt.rtf");
        SaveAndOpenAgain(saved);
        EXPECT_EQ(numbers(SavePdf(QStringLiteral("ganz-doppelt-wieder.pdf"))), twice);
    }
}

// LibreOffice's minutes, as LibreOffice puts them on the clipboard (RTF),
// pasted by Ctrl+V into an empty line made by Enter after a justified
// paragraph with a first-line indent of the letter: the title, which its
// style "Title" centres, stays centred between the letter's margins (2.5 cm
// and 2 cm of 21 cm paper) in the window's PDF, once saved as RTF and opened
// again, and as LibreOffice draws the saved file. Undo gives back the
// letter. Before, the title took the line's justification and indent and
// stood at the left.
TEST_F(PeerDocuments, ATitlePastedIntoAnEmptyLineKeepsItsStylesCentring) {
    const double centre = (1417.0 / 20 + (11906.0 - 1134.0) / 20) / 2;
    const auto centred = [centre](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto left = FindPdfWord(words, QStringLiteral("Protokoll"));
        const auto right = FindPdfWord(words, QStringLiteral("Gesamtkonferenz"));
        ASSERT_TRUE(left && right) << PdfText(pdf).toStdString();
        EXPECT_NEAR((left->XMin + right->XMax) / 2, centre, 2.0);
    };
    QFile minutes(qEnvironmentVariable("KESTO_SOURCE_DIR") +
                  QStringLiteral("/tests/peers/looks/minutes-outline.rtf"));
    ASSERT_TRUE(minutes.open(QIODevice::ReadOnly));
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/rtf"), minutes.readAll());
    QApplication::clipboard()->setMimeData(mime);
    OpenForKeys(LooksCopy(QStringLiteral("letter-sender-window.rtf"),
                          QStringLiteral("letter-pasted-minutes.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("F\u00fcr Eltern"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    Key(Qt::Key_Return);
    QStringList before;
    for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->Next())
        before << p->Text();
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(ParStartingWith(QStringLiteral("Protokoll der")), nullptr);
    centred(SavePdf(QStringLiteral("letter-pasted-minutes.pdf")));
    Grab(QStringLiteral("letter-pasted-minutes"));
    const QString saved = Out() + QStringLiteral("letter-pasted-minutes-saved.rtf");
    SaveAs(saved);
    centred(PeerPdfOf(saved));
    Editor()->Undo();
    PumpEvents();
    QStringList after;
    for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->Next())
        after << p->Text();
    EXPECT_EQ(after, before);
    Window.reset();
    Open({saved});
    centred(SavePdf(QStringLiteral("letter-pasted-minutes-again.pdf")));
}

// Text pasted at the end of a letter leaves the letter's own text where it
// was: the letter and the pasted documents both have a style "Normal", the
// letter's with 2 mm after each paragraph, LibreOffice's reply slip's
// without. Pasted as LibreOffice puts it on the clipboard (RTF) and copied
// from another window of the program, the letter's opening lines stand
// where they stood before, in the window's PDF and in the saved file as
// LibreOffice draws it. Before, the pasted sheet's "Normal" replaced the
// letter's and every paragraph above the paste moved up.
TEST_F(PeerDocuments, PastedTextLeavesTheLettersOwnStylesAlone) {
    const QString letter = LooksCopy(QStringLiteral("letter-sender-window.rtf"),
                                     QStringLiteral("letter-own-styles.rtf"));
    const QString slip =
        LooksCopy(QStringLiteral("reply-slip-class-list.rtf"), QStringLiteral("slip-to-copy.rtf"));
    Window.reset();
    Open({letter});
    const auto opened = PdfWords(SavePdf(QStringLiteral("letter-own-styles-opened.pdf")));
    const auto same = [&opened](const QString& pdf) {
        const auto words = PdfWords(pdf);
        for (const char* word : {"Donnerstag,", "Sekretariat", "Termin", "Freitag,"}) {
            SCOPED_TRACE(word);
            const auto before = FindPdfWord(opened, QLatin1String(word));
            const auto now = FindPdfWord(words, QLatin1String(word));
            ASSERT_TRUE(before && now) << PdfText(pdf).toStdString();
            EXPECT_NEAR(now->YMin, before->YMin, 0.3);
        }
    };
    // LibreOffice's RTF on the clipboard, or the program's own copy of the
    // whole sheet (Ctrl+A, Ctrl+C in its window).
    for (const bool ownCopy : {false, true}) {
        SCOPED_TRACE(ownCopy);
        if (ownCopy) {
            OpenForKeys(slip);
            Key(Qt::Key_A, Qt::ControlModifier);
            Key(Qt::Key_C, Qt::ControlModifier);
        } else {
            QFile f(slip);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            auto* mime = new QMimeData;
            mime->setData(QStringLiteral("text/rtf"), f.readAll());
            QApplication::clipboard()->setMimeData(mime);
        }
        OpenForKeys(letter);
        TParagraph* par = ParStartingWith(QStringLiteral("F\u00fcr Eltern"));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, par->CharCount);
        PumpEvents();
        Key(Qt::Key_Return);
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_NE(ParStartingWith(QStringLiteral("Klassenliste 7b")), nullptr);
        same(SavePdf(QStringLiteral("letter-own-styles.pdf")));
        Grab(QStringLiteral("letter-own-styles"));
        const QString saved = Out() + QStringLiteral("letter-own-styles-saved.rtf");
        SaveAs(saved);
        // LibreOffice draws the letter's lines as it draws the letter.
        if (!ownCopy) {
            const auto theirs = PdfWords(PeerPdfOf(letter));
            const auto savedTheirs = PdfWords(PeerPdfOf(saved));
            for (const char* word : {"Donnerstag,", "Termin"}) {
                const auto a = FindPdfWord(theirs, QLatin1String(word));
                const auto b = FindPdfWord(savedTheirs, QLatin1String(word));
                ASSERT_TRUE(a && b) << word;
                EXPECT_NEAR(b->YMin, a->YMin, 0.3) << word;
            }
        }
    }
}

// Words of the minutes as a browser puts them on the clipboard: a web
// page's colour and weight (700) stand in the "style" of a "span". Pasted
// by Ctrl+V into the middle of a paragraph of the worksheet,
// "beschlussfähig" is bold and dark red as on the page, in the window's PDF
// and once saved as RTF and opened again. Before, the spans were passed
// over and the word came out black and plain, and a weight written as a
// number was not read.
TEST_F(PeerDocuments, ABrowsersColouredWordsKeepTheirColourWhenPasted) {
    const QByteArray html =
        "<html><body><!--StartFragment--><p>die Konferenz ist damit <span "
        "style=\"color: rgb(165, 0, 33); font-weight: 700;\">beschlussf&auml;hig</span> und "
        "die Anwesenheit</p><!--EndFragment--></body></html>";
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/html"), html);
    QApplication::clipboard()->setMimeData(mime);
    const QString sheet =
        LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-pasted-span.rtf"));
    OpenForKeys(sheet);
    TParagraph* par = ParStartingWith(QStringLiteral("Ein Bruch besteht"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, 10);
    PumpEvents();
    Key(Qt::Key_V, Qt::ControlModifier);
    const auto red = [](const QString& pdf) {
        const auto word = FindPdfWord(PdfWords(pdf), QStringLiteral("beschlussf\u00e4hig"));
        ASSERT_TRUE(word.has_value()) << PdfText(pdf).toStdString();
        const QImage page = PdfPagePixels(pdf, 1);
        ASSERT_FALSE(page.isNull());
        int reddish = 0;
        for (int x = int(word->XMin); x <= int(word->XMax); ++x)
            for (int y = int(word->YMin); y <= int(word->YMax); ++y) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 110 && c.green() < 90 && c.blue() < 90) ++reddish;
            }
        EXPECT_GT(reddish, 20);
        // Bold: 74.0 points wide at 12 points, 70.7 in the regular face.
        EXPECT_NEAR(word->XMax - word->XMin, 74.0, 0.5);
    };
    red(SavePdf(QStringLiteral("worksheet-pasted-span.pdf")));
    Grab(QStringLiteral("worksheet-pasted-span"));
    const QString saved = Out() + QStringLiteral("worksheet-pasted-span-saved.rtf");
    SaveAndOpenAgain(saved);
    red(SavePdf(QStringLiteral("worksheet-pasted-span-again.pdf")));
}

// The long date and the next page's number inserted through "Textfeld" into
// LibreOffice's minutes show their values in the window's PDF, in
// LibreOffice's drawing of the saved RTF and in the saved web page, and the
// program reads its own files back with the fields as fields. Before, the
// next page showed "0" in the PDF, and both files held the date field with
// an empty result: LibreOffice showed "Stand: , weiter", the web page
// nothing for the date.
TEST_F(PeerDocuments, TextFieldsFromTheMenuShowTheirValuesWhereverSaved) {
    const QString file = LooksCopy(QStringLiteral("pages-fields-landscape.rtf"),
                                   QStringLiteral("minutes-fields.rtf"));
    OpenForKeys(file);
    TParagraph* par = ParStartingWith(QStringLiteral("Protokoll"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    Key(Qt::Key_Return);
    const auto insert = [this](const char* caption) {
        for (QAction* entry : Menus().mnuTextfeld->menu()->actions())
            if (entry->text() == QString::fromUtf8(caption)) entry->trigger();
        PumpEvents();
    };
    Type(QStringLiteral("Stand: "));
    insert("Datum lang");
    Type(QStringLiteral(", weiter auf Seite "));
    insert("Nächste Seite (n+1)");
    const std::string line = "Stand: 5. März 2025, weiter auf Seite 2";
    const auto shown = [](const QString& pdf) {
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            if (l.contains(QLatin1String("Stand:"))) return l.simplified().toStdString();
        return std::string();
    };
    const auto fields = [this] {
        QStringList names;
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->Next())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->GetObjectRef(i); o && o->ObjType() == wpobjTextObject)
                    if (o->Name() == QLatin1String("DATUM_LANG") ||
                        o->Name() == QLatin1String("NEXTPAGE"))
                        names << o->Name();
        return names.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(shown(SavePdf(QStringLiteral("minutes-fields.pdf"))), line);
    Grab(QStringLiteral("minutes-fields"));
    const QString rtf = Out() + QStringLiteral("minutes-fields-saved.rtf");
    const QString html = Out() + QStringLiteral("minutes-fields-saved.html");
    SaveAs(rtf);
    SaveAs(html);
    EXPECT_EQ(shown(PeerPdfOf(rtf)), line);
    for (const QString& saved : {rtf, html}) {
        SCOPED_TRACE(saved.toStdString());
        OpenForKeys(saved);
        EXPECT_EQ(fields(), "DATUM_LANG NEXTPAGE");
        EXPECT_EQ(shown(SavePdf(QFileInfo(saved).fileName() + QStringLiteral(".pdf"))), line);
    }
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The value inside the field's element, which browsers show.
    EXPECT_TRUE(
        page.readAll().contains("<textobj name=\"DATUM_LANG\">5. M&#228;rz 2025</textobj>"));
}

// A check box put into LibreOffice's worksheet through "Check-Box" and
// ticked is there, ticked, when the worksheet saved as RTF is opened again:
// in the window's PDF "ausgegeben am 14.03.2026 ☒". Before, the file kept the
// box's object but not its editor: opened again it was a bare field, a red
// frame on the screen and no box in the PDF.
TEST_F(PeerDocuments, ACheckBoxSavedAsRtfIsACheckBoxWhenOpenedAgain) {
    const QString file =
        LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-box.rtf"));
    OpenForKeys(file);
    TParagraph* par = ParStartingWith(QStringLiteral("Mathematik"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    Menus().mnuCheckBox->trigger();
    PumpEvents();
    TWPTextObj* box = nullptr;
    for (int32_t i = 0; i < par->CharCount && !box; ++i)
        if (TWPTextObj* o = par->GetObjectRef(i); o && o->ObjRef()) box = o;
    ASSERT_NE(box, nullptr);
    auto* editor = dynamic_cast<TVerboraBaseWinControlInplaceEditor*>(box->InplaceEditor());
    ASSERT_NE(editor, nullptr);
    editor->AssignChecked(true);
    const auto line = [](const QString& pdf) {
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            if (l.contains(QLatin1String("ausgegeben am"))) return l.simplified().toStdString();
        return std::string();
    };
    const std::string ticked = "Mathematik, Klasse 6 – ausgegeben am 14.03.2026 ☒";
    EXPECT_EQ(line(SavePdf(QStringLiteral("worksheet-box.pdf"))), ticked);
    const QString saved = Out() + QStringLiteral("worksheet-box-saved.rtf");
    SaveAndOpenAgain(saved);
    EXPECT_EQ(line(SavePdf(QStringLiteral("worksheet-box-again.pdf"))), ticked);
    Grab(QStringLiteral("worksheet-box-again"));
}

// LibreOffice's minutes as a web page: the paragraph before the attendance
// table deleted with its end (Shift+Right over it, Delete) leaves an empty
// line, which stands as high in the window's PDF as after Save as a web page
// and opening again. Before, the empty line took the table's cell padding
// and stood 6 points taller until the page was saved and read again.
TEST_F(PeerDocuments, AnEmptyLineLeftBeforeATableIsNoTallerThanOnceSaved) {
    OpenForKeys(
        LooksCopy(QStringLiteral("minutes-outline.html"), QStringLiteral("minutes-empty.html")));
    TParagraph* par = ParStartingWith(QStringLiteral("Die Schulleiterin"));
    ASSERT_NE(par, nullptr);
    ASSERT_NE(par->NextPar(), nullptr);
    ASSERT_EQ(par->NextPar()->ParagraphType(), wpIsTable);
    Editor()->TextCursor()->MoveTo(par, 0);
    PumpEvents();
    for (int32_t i = 0; i <= par->CharCount; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Delete);
    const auto name = [](const QString& pdf) {
        const auto word = FindPdfWord(PdfWords(pdf), QStringLiteral("Name"));
        EXPECT_TRUE(word.has_value());
        return word ? word->YMin : -1.0;
    };
    const double deleted = name(SavePdf(QStringLiteral("minutes-empty.pdf")));
    Grab(QStringLiteral("minutes-empty"));
    const QString saved = Out() + QStringLiteral("minutes-empty-saved.html");
    SaveAndOpenAgain(saved);
    EXPECT_NEAR(name(SavePdf(QStringLiteral("minutes-empty-again.pdf"))), deleted, 1.0);
}

// LibreOffice's outline and list put into themselves by "Dokument
// einfügen": the inserted outline counts from 1 again in Kesto, and saved
// as RTF LibreOffice counts it as Kesto does. Before, LibreOffice counted
// the second outline on (4., 5., 6.) across its start.
TEST_F(PeerDocuments, AnOutlineInsertedIntoItselfCountsFromOneInTheSavedRtf) {
    const TKtOpenDialog oldOpen = OpenFileDialog();
    struct Restore {
        const TKtOpenDialog& old;
        ~Restore() { OpenFileDialog() = old; }
    } restore{oldOpen};
    // How often each number ("3.", "1.2") stands in the PDF.
    const auto numbers = [](const QString& pdf) {
        static const QRegularExpression number(QStringLiteral("^\\d+\\.(\\d+)?$"));
        std::map<std::string, int> seen;
        for (const TPdfWord& w : PdfWords(pdf))
            if (number.match(w.Text).hasMatch()) ++seen[w.Text.toStdString()];
        return seen;
    };
    for (const char* name : {"lists.rtf", "minutes-outline.rtf"}) {
        SCOPED_TRACE(name);
        const QString part = LooksCopy(QLatin1String(name), QStringLiteral("gliederung-teil.rtf"));
        const QString whole = LooksCopy(QLatin1String(name), QStringLiteral("gliederung.rtf"));
        Window.reset();
        Open({whole});
        OpenFileDialog() = [part](QWidget*, const QString&, const QString&, const QString&) {
            return part;
        };
        Menus().mnuDateiEinfuegen->trigger();
        PumpEvents();
        const std::map<std::string, int> kesto =
            numbers(SavePdf(QStringLiteral("gliederung-doppelt.pdf")));
        ASSERT_FALSE(kesto.empty());
        const QString saved = Out() + QStringLiteral("gliederung-doppelt.rtf");
        SaveAs(saved);
        const QString peer = PeerPdfOf(saved);
        EXPECT_EQ(numbers(peer), kesto) << PdfText(peer).toStdString();
    }
}

// A class list copied from a spreadsheet as plain text (cells separated by
// tabs, one row a line) and pasted by Ctrl+V at the end of a cell of
// LibreOffice's class list: every pasted line starts at the cell's left
// edge, as the cell's own text does, in the window's PDF and once saved;
// and in another program's view of the saved file no frame is drawn
// inside the cell below the pasted lines. Before, each pasted line took
// the cell's inner margins and lines: it stood 2.5 points to the right and
// the last, empty one was saved with a frame of its own.
TEST_F(PeerDocuments, LinesPastedIntoACellStandAtTheCellsEdge) {
    auto* mime = new QMimeData;
    mime->setData(
        QStringLiteral("text/plain"),
        QStringLiteral("Nr.\tName\tVorname\tR\u00fcckmeldung\n1\t\u00d6zdemir\tAylin\tja\n"
                       "2\tBrandt\tJonas\t\n3\tWei\u00dfenfels\tMarie\tnein\n")
            .toUtf8());
    QApplication::clipboard()->setMimeData(mime);
    OpenForKeys(LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                          QStringLiteral("class-list-pasted-lines.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Jonas"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, 0);
    Key(Qt::Key_End);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(ParStartingWith(QStringLiteral("3\tWei\u00dfenfels")), nullptr);
    // The left end of every line in the cell, from "JonasNr." down to the
    // next row ("Çelik").
    struct Cell {
        double Left = 0, Top = 0, Bottom = 0;
        std::map<int, double> LineStarts;
        int Page = 0;
    };
    const auto cellOf = [](const QString& pdf) {
        Cell cell;
        const auto words = PdfWords(pdf);
        const auto first = FindPdfWord(words, QStringLiteral("JonasNr."));
        const auto next = FindPdfWord(words, QStringLiteral("\u00c7elik"));
        EXPECT_TRUE(first && next) << PdfText(pdf).toStdString();
        if (!first || !next) return cell;
        cell = {first->XMin, first->YMin, next->YMin, {}, first->Page};
        for (const TPdfWord& w : words)
            if (w.Page == first->Page && w.YMin >= first->YMin - 0.5 && w.YMax < next->YMin &&
                w.XMin > first->XMin - 20 && w.XMin < first->XMin + 60) {
                const int line = int(std::lround(w.YMin));
                const auto at = cell.LineStarts.find(line);
                if (at == cell.LineStarts.end() || w.XMin < at->second)
                    cell.LineStarts[line] = w.XMin;
            }
        EXPECT_GE(cell.LineStarts.size(), 5u);
        return cell;
    };
    const auto atTheEdge = [&cellOf](const QString& pdf) {
        const Cell cell = cellOf(pdf);
        for (const auto& [y, x] : cell.LineStarts)
            EXPECT_NEAR(x, cell.Left, 0.5) << "line at " << y;
    };
    atTheEdge(SavePdf(QStringLiteral("class-list-pasted-lines.pdf")));
    Grab(QStringLiteral("class-list-pasted-lines"));
    const QString saved = Out() + QStringLiteral("class-list-pasted-lines-saved.rtf");
    SaveAs(saved);
    // Another program breaks the lines at the tabs; below the last pasted
    // line ("nein") it shows the cell shaded, without lines.
    const QString peer = PeerPdfOf(saved);
    const auto words = PdfWords(peer);
    const auto nein = FindPdfWord(words, QStringLiteral("nein"));
    const Cell cell = cellOf(peer);
    ASSERT_TRUE(nein.has_value()) << PdfText(peer).toStdString();
    const QImage page = PdfPagePixels(peer, cell.Page + 1);
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    for (int y = int(nein->YMax) - 2; y < int(cell.Bottom) - 4; ++y)
        for (int x = int(cell.Left) + 2; x < int(cell.Left) + 40; ++x)
            if (qGray(page.pixel(x, y)) < 128) ++dark;
    EXPECT_EQ(dark, 0);
    Window.reset();
    Open({saved});
    atTheEdge(SavePdf(QStringLiteral("class-list-pasted-lines-again.pdf")));
}

// A column of LibreOffice's class list selected with Shift+Down (the names
// of three pupils) and copied with Ctrl+C: the plain text other
// programs take from the clipboard holds one name a line, as a spreadsheet needs it to put them
// below each other; a block of two columns keeps its tabs between the cells of a row. Before, the
// cells of the column were joined by tabs into one line, and a spreadsheet put the names side by
// side.
TEST_F(PeerDocuments, ACopiedColumnOfCellsIsOneCellALineAsText) {
    struct Case {
        const char* from;
        bool right; // the next column too
        QString text;
    } cases[] = {
        {"Albrecht", false, QStringLiteral("Albrecht\nBergmann\n\u00c7elik\n")},
        {"Albrecht", true, QStringLiteral("Albrecht\tHannah\nBergmann\tJonas\n\u00c7elik\tElif\n")},
    };
    const QString file = LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                                   QStringLiteral("class-list-copied-column.rtf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        OpenForKeys(file);
        TParagraph* par = ParStartingWith(QLatin1String(c.from));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, 0);
        for (int row = 0; row < 3; ++row)
            Key(Qt::Key_Down, Qt::ShiftModifier);
        if (c.right) Key(Qt::Key_Right, Qt::ShiftModifier);
        Key(Qt::Key_End, Qt::ShiftModifier);
        Key(Qt::Key_C, Qt::ControlModifier);
        Grab(QStringLiteral("class-list-copied-column"));
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(QString::fromUtf8(copied->data(QStringLiteral("text/plain"))), c.text);
    }
}

// Two lines pasted by Ctrl+V into an empty cell of LibreOffice's class list
// ("Bemerkung" beside Hannah Albrecht), as plain text and as rich text:
// the first line stands at the cell's inner margin, as "zahlt in zwei
// Raten" in the same column does, in the window's PDF and in another
// program's view of the saved file. Before, the cell lost its inner margins
// (and the shading of a shaded row) to the pasted text, which stood 2
// points to the left, at the cell's line.
TEST_F(PeerDocuments, TextPastedIntoAnEmptyCellKeepsTheCellsMargins) {
    const std::pair<const char*, QByteArray> clips[] = {
        {"text/plain", QByteArray("Bus f\xc3\xa4hrt um 7:30\nTreffpunkt Schulhof\n")},
        {"text/rtf", QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs18 Bus "
                                "f\\'e4hrt um 7:30\\par Treffpunkt Schulhof\\par}")},
    };
    const auto sameColumn = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto pasted = FindPdfWord(words, QStringLiteral("Bus"));
        const auto other = FindPdfWord(words, QStringLiteral("zahlt"));
        ASSERT_TRUE(pasted && other) << PdfText(pdf).toStdString();
        EXPECT_NEAR(pasted->XMin, other->XMin, 0.5);
    };
    for (const auto& [type, data] : clips) {
        SCOPED_TRACE(type);
        auto* mime = new QMimeData;
        mime->setData(QLatin1String(type), data);
        QApplication::clipboard()->setMimeData(mime);
        OpenForKeys(LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                              QStringLiteral("class-list-empty-cell.rtf")));
        TParagraph* name = ParStartingWith(QStringLiteral("Hannah"));
        ASSERT_NE(name, nullptr);
        TParagraph* cell = name->NextPar() && name->NextPar()->NextPar()
                               ? name->NextPar()->NextPar()->NextPar()
                               : nullptr;
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell->Text().isEmpty());
        Editor()->TextCursor()->MoveTo(cell, 0);
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_NE(ParStartingWith(QStringLiteral("Bus f\u00e4hrt")), nullptr);
        sameColumn(SavePdf(QStringLiteral("class-list-empty-cell.pdf")));
        Grab(QStringLiteral("class-list-empty-cell"));
        const QString saved = Out() + QStringLiteral("class-list-empty-cell-saved.rtf");
        SaveAs(saved);
        sameColumn(PeerPdfOf(saved));
    }
}

// A text file in UTF-8 without a byte-order mark, as many programs write
// it, opened with "Text öffnen": the window and its PDF show the letters the
// file holds, as they do for the same text in the Windows code page.
// Before, every umlaut of the UTF-8 file showed as two characters ("RÃ¼ck").
TEST_F(PeerDocuments, ATextFileInUtf8WithoutAMarkShowsItsLetters) {
    const TKtOpenDialog oldOpen = OpenFileDialog();
    struct Restore {
        const TKtOpenDialog& old;
        ~Restore() { OpenFileDialog() = old; }
    } restore{oldOpen};
    const QStringList lines = {QStringLiteral("Rückmeldung zur Klassenfahrt – Klasse 7b"),
                               QStringLiteral("Betrag\t185,00 €"),
                               QStringLiteral("Mit freundlichen Grüßen, Frau Schäfer")};
    const QString text = lines.join(QStringLiteral("\r\n"));
    const std::pair<const char*, QByteArray> files[] = {
        {"rueckmeldung-utf8.txt", text.toUtf8()},
        {"rueckmeldung-cp1252.txt", platform::EncodeCodePage(text, "windows-1252")},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString file = Out() + QLatin1String(name);
        WriteFile(file, bytes);
        Window.reset();
        Open();
        OpenFileDialog() = [file](QWidget*, const QString&, const QString&, const QString&) {
            return file;
        };
        Window->mnuFileOpenClick();
        PumpEvents();
        QStringList shown;
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->NextPar())
            shown << p->Text();
        EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(),
                  lines.join(QLatin1Char('\n')).toStdString());
        const QString pdf = SavePdf(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
        Grab(QFileInfo(file).completeBaseName());
        const QString printed = PdfText(pdf).simplified();
        for (const char* words :
             {"Rückmeldung zur Klassenfahrt – Klasse 7b", "185,00 €", "Grüßen, Frau Schäfer"})
            EXPECT_TRUE(printed.contains(QString::fromUtf8(words))) << printed.toStdString();
    }
}

// LibreOffice's documents opened one after the other in one window: the
// document saved in Kesto's own format holds its own lists only, and opened
// again and saved it keeps as many. Before, each document took the lists of
// all opened before it along, and each own-format file opened again doubled
// them: after twenty documents a 20 KB letter was saved as 14 MB and took
// minutes to open.
TEST_F(PeerDocuments, DocumentsOpenedOneAfterAnotherKeepOnlyTheirOwnLists) {
    const TKtOpenDialog oldOpen = OpenFileDialog();
    struct Restore {
        const TKtOpenDialog& old;
        ~Restore() { OpenFileDialog() = old; }
    } restore{oldOpen};
    const auto openByMenu = [this](const QString& file) {
        OpenFileDialog() = [file](QWidget*, const QString&, const QString&, const QString&) {
            return file;
        };
        Window->mnuFileOpenClick();
        PumpEvents();
    };
    const auto lists = [](const QString& file) {
        return QString::fromUtf8(ReadFile(file)).count(QStringLiteral("<nstyle "));
    };
    const QString last =
        LooksCopy(QStringLiteral("minutes-outline.rtf"), QStringLiteral("protokoll.rtf"));
    Window.reset();
    Open({last});
    const QString alone = Out() + QStringLiteral("protokoll-allein.kestodoc");
    SaveAs(alone);
    const QString alonePdf = PdfText(SavePdf(QStringLiteral("protokoll-allein.pdf")));
    Window.reset();
    Open();
    for (const char* name : {"lists.rtf", "list-continued.rtf", "merged-cells.rtf"})
        openByMenu(LooksCopy(QLatin1String(name), QLatin1String(name)));
    openByMenu(last);
    QString saved = Out() + QStringLiteral("protokoll-0.kestodoc");
    SaveAs(saved);
    EXPECT_EQ(lists(saved), lists(alone));
    for (int again = 1; again <= 2; ++again) {
        openByMenu(saved);
        saved = Out() + QStringLiteral("protokoll-%1.kestodoc").arg(again);
        SaveAs(saved);
        EXPECT_EQ(lists(saved), lists(alone)) << again;
    }
    EXPECT_EQ(PdfText(SavePdf(QStringLiteral("protokoll-wieder.pdf"))), alonePdf);
    Grab(QStringLiteral("protokoll-wieder"));
}

// LibreOffice's reply slip and class list saved as "Nur Text": the saved
// file holds every letter and box of the window, as UTF-8 marked as such,
// and the file opened again in Kesto and in LibreOffice shows them. A
// letter whose text the Windows code page holds is saved in that code page
// as before. Before, "Yılmaz" was saved as "Y?lmaz" and every ticked and
// empty box as "?".
TEST_F(PeerDocuments, TextSavedAsPlainTextKeepsLettersAndBoxesTheCodePageLacks) {
    struct Case {
        const char* name;
        bool utf8;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {"reply-slip-class-list.rtf",
         true,
         {"Herrn Yılmaz in die Jugendherberge", "☒ Mein Kind nimmt an der Klassenfahrt teil",
          "☐ Mein Kind nimmt nicht teil.", "23\tYılmaz\tDeniz\t✓\t✓", "✂"}},
        {"letter-header-footer.rtf", false, {"Absatz 40: Die Schulkonferenz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stem = QFileInfo(QLatin1String(c.name)).completeBaseName();
        OpenForKeys(LooksCopy(QLatin1String(c.name), QLatin1String(c.name)));
        const QString saved = Out() + stem + QStringLiteral("-nur-text.txt");
        SaveAs(saved);
        const QByteArray bytes = ReadFile(saved);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), c.utf8);
        const QString text = c.utf8 ? QString::fromUtf8(bytes.mid(3)) : QString::fromLatin1(bytes);
        for (const char* words : c.words)
            EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
        if (!c.utf8) continue;
        // Opened again: the window, its PDF and LibreOffice show them.
        Window.reset();
        Open({saved});
        const QString pdf = SavePdf(stem + QStringLiteral("-nur-text.pdf"));
        Grab(stem + QStringLiteral("-nur-text"));
        for (const QString& shown : {PdfText(pdf), PdfText(PeerPdfOf(saved))}) {
            const QString lines = shown.simplified();
            for (const char* words : {"Herrn Yılmaz in die", "☒ Mein Kind nimmt an"})
                EXPECT_TRUE(lines.contains(QString::fromUtf8(words))) << words << "\n"
                                                                      << lines.toStdString();
        }
    }
}

// LibreOffice's worksheet with the date it was handed out in a date field,
// saved as "Nur Text": the line holds the date the window and its PDF show.
// Before, the saved line ended "ausgegeben am " without the date.
TEST_F(PeerDocuments, AFieldsDateIsInTheDocumentSavedAsPlainText) {
    OpenForKeys(LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("arbeitsblatt.rtf")));
    const QString line = QStringLiteral("Mathematik, Klasse 6 – ausgegeben am 14.03.2026");
    EXPECT_TRUE(PdfText(SavePdf(QStringLiteral("arbeitsblatt.pdf"))).contains(line));
    const QString saved = Out() + QStringLiteral("arbeitsblatt.txt");
    SaveAs(saved);
    // UTF-8: the worksheet's boxes and minus signs are no letters of the
    // Windows code page.
    const QByteArray bytes = ReadFile(saved);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.contains(line)) << lines.join(QLatin1Char('\n')).toStdString();
}

// A UTF-16 text file opened with "Text öffnen", its mark saying high byte
// first (as an editor's "Unicode big endian" writes it) or low byte first
// (as LibreOffice writes it): the window and its PDF show its letters.
// Before, the first showed "þÿ" and every dash and euro sign broken.
TEST_F(PeerDocuments, AUtf16TextFileShowsItsLettersInEitherByteOrder) {
    const TKtOpenDialog oldOpen = OpenFileDialog();
    struct Restore {
        const TKtOpenDialog& old;
        ~Restore() { OpenFileDialog() = old; }
    } restore{oldOpen};
    const QString text = QStringLiteral("\ufeffElternbrief – Größe 5 €\r\nMit freundlichen Grüßen");
    for (const bool highFirst : {true, false}) {
        SCOPED_TRACE(highFirst);
        QByteArray bytes;
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(highFirst ? high : low).append(highFirst ? low : high);
        }
        const QString file = Out() + (highFirst ? QStringLiteral("brief-utf16be.txt")
                                                : QStringLiteral("brief-utf16le.txt"));
        WriteFile(file, bytes);
        Window.reset();
        Open();
        OpenFileDialog() = [file](QWidget*, const QString&, const QString&, const QString&) {
            return file;
        };
        Window->mnuFileOpenClick();
        PumpEvents();
        ASSERT_TRUE(ParStartingWith(QStringLiteral("Elternbrief – Größe 5 €")));
        ASSERT_TRUE(ParStartingWith(QStringLiteral("Mit freundlichen Grüßen")));
        const QString pdf = SavePdf(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
        Grab(QFileInfo(file).completeBaseName());
        const QString printed = PdfText(pdf);
        EXPECT_TRUE(printed.contains(QStringLiteral("Elternbrief – Größe 5 €")) &&
                    printed.contains(QStringLiteral("Mit freundlichen Grüßen")) &&
                    !printed.contains(QStringLiteral("þÿ")))
            << printed.toStdString();
    }
}

// LibreOffice's minutes as RTF under a name ending ".txt", opened, changed
// and saved with "Speichern": the file stays RTF, so that its tables and
// looks are there when it is opened again. Before, the save replaced the
// 42 KB document with 3 KB of its plain text without asking.
TEST_F(PeerDocuments, SavingAnRtfNamedAsTextKeepsItsFormatting) {
    const QString file =
        LooksCopy(QStringLiteral("minutes-outline.rtf"), QStringLiteral("protokoll.txt"));
    OpenForKeys(file);
    TParagraph* par = ParStartingWith(QStringLiteral("Protokoll der"));
    ASSERT_TRUE(par);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    Type(QStringLiteral(" (Entwurf)"));
    const QString edited = PdfText(SavePdf(QStringLiteral("protokoll-txt-bearbeitet.pdf")));
    ASSERT_TRUE(edited.contains(QStringLiteral("(Entwurf)")));
    Menus().mnuFileSave->trigger();
    PumpEvents();
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_TRUE(ReadFile(file).startsWith("{\\rtf")) << ReadFile(file).left(80).constData();
    Keep(file);
    Window.reset();
    Open({file});
    EXPECT_EQ(PdfText(SavePdf(QStringLiteral("protokoll-txt-wieder.pdf"))), edited);
    Grab(QStringLiteral("protokoll-txt-wieder"));
}

// LibreOffice's letter with a header and a page-number footer on every page
// gets the school's letterhead ("Einfügen › Briefkopf"): the first page shows
// the letterhead over the letter's own footer in the window's PDF, in
// LibreOffice's view of the saved RTF and in that RTF opened again. Before,
// the saved RTF left the first page without its footer.
TEST_F(PeerDocuments, ALetterheadLeavesTheFirstPageItsFooterInTheSavedRtf) {
    OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"),
                          QStringLiteral("letter-letterhead.rtf")));
    QFile letterhead(KtLetterheadFileCopy());
    QDir().mkpath(QFileInfo(letterhead).absolutePath());
    letterhead.remove();
    ASSERT_TRUE(letterhead.open(QIODevice::WriteOnly));
    letterhead.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs32\\b Gymnasium am See\\par}");
    letterhead.close();
    Menus().mnuBriefkopf->trigger();
    PumpEvents();
    const auto check = [](const QString& pdf) {
        QStringList first;
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Page == 0) first << w.Text;
        EXPECT_TRUE(first.contains(QStringLiteral("Gymnasium"))) << first.join(' ').toStdString();
        EXPECT_FALSE(first.contains(QStringLiteral("Grundschule")))
            << first.join(' ').toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("Seite"))) << pdf.toStdString();
    };
    const QString saved = CheckPdfAndSavedRtf(QStringLiteral("letter-letterhead"), check);
    Window.reset();
    Open({saved});
    check(SavePdf(QStringLiteral("letter-letterhead-again.pdf")));
}

} // namespace

// LibreOffice's letter given a footer of its own on the first page by the
// header and footer manager ("First page only"): the first page keeps the
// letter's header, in the window's PDF, once saved as RTF and opened again,
// and in LibreOffice's view of the saved file. Before, the saved RTF said
// "title page" without a first-page header: opened again (in Kesto and in
// LibreOffice) the first page had lost the school's header line.
TEST_F(PeerDocuments, AFirstPageFooterLeavesTheHeaderOnTheFirstPageOnceSaved) {
    OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"),
                          QStringLiteral("first-page-footer.rtf")));
    Menus().mnuKopfFuss->trigger();
    PumpEvents();
    TWPManageHeaderFooter* manager = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = dynamic_cast<TWPManageHeaderFooter*>(w); m && m->isVisible()) manager = m;
    ASSERT_NE(manager, nullptr);
    QAction* firstPage = nullptr;
    for (QAction* a : manager->BuildAddMenu(2)->actions())
        if (a->text() == GetPageRangeCaption(wpraOnFirstPage)) firstPage = a;
    ASSERT_NE(firstPage, nullptr);
    firstPage->trigger();
    PumpEvents();
    Type(QStringLiteral("Nur auf Seite eins"));
    manager->GoToBody();
    manager->btnClose->click();
    PumpEvents();
    // The header's and the first page's footer's words on each page.
    const auto check = [](const QString& pdf) {
        SCOPED_TRACE(pdf.toStdString());
        const auto words = PdfWords(pdf);
        for (int page : {0, 1}) {
            bool header = false, own = false;
            for (const TPdfWord& w : words)
                if (w.Page == page) {
                    header = header || (w.Text == QStringLiteral("Grundschule") && w.YMin < 100);
                    own = own || w.Text == QStringLiteral("eins");
                }
            EXPECT_TRUE(header) << "page " << page + 1;
            EXPECT_EQ(own, page == 0) << "page " << page + 1;
        }
    };
    const QString saved = CheckPdfAndSavedRtf(QStringLiteral("first-page-footer"), check);
    Window.reset();
    Open({saved});
    check(SavePdf(QStringLiteral("first-page-footer-again.pdf")));
}

// LibreOffice's letter with a new section ("Neuer Abschnitt") given a footer
// of its own by the header and footer manager: the section's pages show
// that footer and not the letter's header, in the window's PDF and in
// LibreOffice's view of the saved RTF. Before, LibreOffice showed the
// letter's header on the section's pages, which Kesto does not show there.
TEST_F(PeerDocuments, ASectionsOwnFooterLeavesItsPagesWithoutTheLettersHeaderOnceSaved) {
    OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"),
                          QStringLiteral("section-footer.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Absatz 6"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, 0);
    PumpEvents();
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Neuer Abschnitt")) a->trigger();
    PumpEvents();
    ASSERT_GT(Editor()->TextCursor()->active_paragraph->SectionID, 0);
    Menus().mnuKopfFuss->trigger();
    PumpEvents();
    TWPManageHeaderFooter* manager = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = dynamic_cast<TWPManageHeaderFooter*>(w); m && m->isVisible()) manager = m;
    ASSERT_NE(manager, nullptr);
    // The section's entry (not the document's "..."), all pages.
    QAction* allPages = nullptr;
    for (QAction* entry : manager->BuildAddMenu(2)->actions())
        if (entry->menu() && entry->text() != QStringLiteral("..."))
            for (QAction* a : entry->menu()->actions())
                if (a->text() == GetPageRangeCaption(wpraOnAllPages)) allPages = a;
    ASSERT_NE(allPages, nullptr);
    allPages->trigger();
    PumpEvents();
    Type(QStringLiteral("Fuss des Abschnitts"));
    manager->GoToBody();
    manager->btnClose->click();
    PumpEvents();
    // The letter's header on the first page only, the section's footer on
    // the pages after it.
    const auto check = [](const QString& pdf) {
        SCOPED_TRACE(pdf.toStdString());
        const auto words = PdfWords(pdf);
        const size_t pages = PdfPages(pdf).size();
        ASSERT_GE(pages, 2u);
        for (int page = 0; page < int(pages); ++page) {
            bool header = false, own = false;
            for (const TPdfWord& w : words)
                if (w.Page == page) {
                    header = header || (w.Text == QStringLiteral("Grundschule") && w.YMin < 100);
                    own = own || w.Text == QStringLiteral("Abschnitts");
                }
            EXPECT_EQ(header, page == 0) << "page " << page + 1;
            EXPECT_EQ(own, page > 0) << "page " << page + 1;
        }
    };
    CheckPdfAndSavedRtf(QStringLiteral("section-footer"), check);
}

// LibreOffice's letter whose footer is a table of the school's addresses,
// saved as RTF: LibreOffice draws the saved footer where it draws the
// footer of its own file. Before, the empty paragraph after the table was
// written without its spacing and LibreOffice gave it the space after of
// the letter's "Normal": the footer stood 6 points higher.
TEST_F(PeerDocuments, AFooterTableOfTheSavedRtfStandsWhereLibreOfficeDrawsItsOwn) {
    const QString file = LooksCopy(QStringLiteral("letterhead-footer-table.rtf"),
                                   QStringLiteral("footer-table.rtf"));
    // The footer's last line of its first column on each page (the
    // letter's address above holds the same number).
    const auto lastLine = [](const QString& pdf) {
        std::vector<double> at;
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Text == QStringLiteral("50667") && w.YMin > 700) at.push_back(w.YMax);
        return at;
    };
    const std::vector<double> own = lastLine(PeerPdfOf(file));
    ASSERT_FALSE(own.empty());
    OpenForKeys(file);
    const QString saved = Out() + QStringLiteral("footer-table-saved.rtf");
    SaveAs(saved);
    const std::vector<double> again = lastLine(PeerPdfOf(saved));
    ASSERT_EQ(again.size(), own.size());
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_NEAR(again[i], own[i], 1.0) << "page " << i + 1;
}

// LibreOffice's minutes number their headings "1." to "5." with text and a
// table between them; saved as a web page, the headings keep their numbers
// when the page is opened again and in another program's view of it.
// Before, every heading after the first came back as "1." (each list of the
// page counted from 1 again).
TEST_F(PeerDocuments, HeadingNumbersStayInASavedWebPage) {
    Window.reset();
    Open({LooksCopy(QStringLiteral("minutes-outline.rtf"), QStringLiteral("minutes-web.rtf"))});
    const QString saved = Out() + QStringLiteral("minutes-web.html");
    SaveAs(saved);
    // The number in front of each heading, as the PDF's text shows it.
    const auto numbers = [](const QString& pdf) {
        QStringList found;
        static const QRegularExpression numbered(QStringLiteral("^(\\d+)\\.\\s*(.*)$"));
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = numbered.match(line.simplified());
            if (m.hasMatch() && QStringList{"Eröffnung und Formalia", "Berichte",
                                            "Beratung und Beschlüsse", "Verschiedenes", "Anlagen"}
                                    .contains(m.captured(2)))
                found << m.captured(1) + QLatin1Char(' ') + m.captured(2);
        }
        return found.join(QLatin1Char('/')).toStdString();
    };
    const std::string expected = "1 Eröffnung und Formalia/2 Berichte/3 Beratung und "
                                 "Beschlüsse/4 Verschiedenes/5 Anlagen";
    EXPECT_EQ(numbers(OpenAndExport(saved)), expected);
    EXPECT_EQ(numbers(PeerPdfOf(saved)), expected);
}

// LibreOffice's packing list, once saved as PDF: its three bullet items
// selected and their left indent dragged on the ruler 1 cm to the right.
// Bullets and items stand 1 cm further right in the window's next PDF as
// in another program's view of the saved RTF. Before, after the first PDF
// the window and every further PDF kept them where they were (a change of
// paragraph attributes to a selection left the layout's kept pages
// standing), and only the saved file showed the new indent.
TEST_F(PeerDocuments, AnIndentDraggedOnTheRulerForSelectedItemsMovesThem) {
    OpenForKeys(LooksCopy(QStringLiteral("lists.rtf"), QStringLiteral("list-ruler.rtf")));
    // Where the bullet of "Schlafsack" and the word stand in a PDF.
    const auto where = [](const QString& pdf) {
        const std::vector<TPdfWord> words = PdfWords(pdf);
        const auto word = FindPdfWord(words, QStringLiteral("Schlafsack"));
        const auto bullet = FindPdfWord(words, QStringLiteral("•"));
        return std::pair{bullet ? bullet->XMin : -1.0, word ? word->XMin : -1.0};
    };
    const std::pair<double, double> before = where(SavePdf(QStringLiteral("list-ruler-1.pdf")));
    const double bulletBefore = before.first, wordBefore = before.second;
    ASSERT_GT(bulletBefore, 0);
    ASSERT_GT(wordBefore, bulletBefore);
    Editor()->TextCursor()->MoveTo(ParStartingWith(QStringLiteral("Schlafsack")), 0);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_End, Qt::ShiftModifier);
    // The left indent's marker dragged as the mouse does it, 1 cm (567
    // twips) to the right.
    TWPRuler* ruler = Window->wpRh();
    ruler->grab();
    const TWPRulerItem* left = nullptr;
    for (const TWPRulerItem& item : ruler->Items())
        if (item.FTyp == wprulLeftIndent) left = &item;
    ASSERT_NE(left, nullptr);
    const QPoint from = left->r.center();
    const QPoint to =
        from + QPoint(ruler->TwipsToX(left->FValue + 567) - ruler->TwipsToX(left->FValue), 0);
    const auto mouse = [ruler](QEvent::Type type, QPoint at, Qt::MouseButton button,
                               Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), ruler->mapToGlobal(QPointF(at)), button, buttons, {});
        QCoreApplication::sendEvent(ruler, &e);
    };
    mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    PumpEvents(3);
    // The ruler puts the marker on its quarter-centimetre steps.
    const int32_t indent =
        ParStartingWith(QStringLiteral("Schlafsack"))->AGetDef(WPAT_IndentLeft, 0);
    ASSERT_NEAR(indent, 720 + 567, 40);
    for (const char* item : {"Taschenlampe", "Wanderschuhe"})
        ASSERT_EQ(ParStartingWith(QString::fromUtf8(item))->AGetDef(WPAT_IndentLeft, 0), indent)
            << item;
    const double moved = (indent - 720) / 20.0;
    CheckPdfAndSavedRtf(QStringLiteral("list-ruler-2"), [&](const QString& pdf) {
        const auto [bullet, word] = where(pdf);
        EXPECT_NEAR(bullet, bulletBefore + moved, 0.5) << pdf.toStdString();
        EXPECT_NEAR(word, wordBefore + moved, 0.5) << pdf.toStdString();
    });
}

// The file's name put by "Dateiname" after the endnote of LibreOffice's
// report, saved as RTF and opened as a copy under another name, stands in
// the window's PDF as it reads, the words after it in their own place:
// "Anmerkung i (Bericht.rtf) im ersten Absatz.". Before, the field took up
// the number the endnote before it was saved with as its smallest width and
// kept the room of the name it was saved with ("notes-name.rtf"): the new
// name was drawn spread over that room ("B e r i c h t . r t f"), a longer
// one squeezed into it over the words after it, on the screen as well.
TEST_F(PeerDocuments, AFieldAfterAnEndnoteShowsItsValueInFullWhenOpenedAgain) {
    const QString file =
        LooksCopy(QStringLiteral("pages-endnotes.rtf"), QStringLiteral("notes-name.rtf"));
    OpenForKeys(file);
    TParagraph* par = ParStartingWith(QStringLiteral("Der Bericht"));
    ASSERT_NE(par, nullptr);
    const int32_t afterNote =
        int32_t(QStringLiteral("Der Bericht nennt eine Anmerkung").size()) + 1;
    ASSERT_NE(par->GetObjectRef(afterNote - 1), nullptr);
    Editor()->TextCursor()->MoveTo(par, afterNote);
    Type(QStringLiteral(" ("));
    for (QAction* entry : Menus().mnuTextfeld->menu()->actions())
        if (entry->text() == QStringLiteral("Dateiname")) entry->trigger();
    PumpEvents();
    Type(QStringLiteral(")"));
    const QString saved = Out() + QStringLiteral("notes-name-saved.rtf");
    SaveAs(saved);
    // A copy under another name, opened in a window of a teacher's screen.
    const QString copy = Out() + QStringLiteral("Bericht.rtf");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(saved, copy));
    OpenForKeys(copy);
    Window->resize(1100, 900);
    PumpEvents();
    const QString pdf = SavePdf(QStringLiteral("notes-name-copy.pdf"));
    Grab(QStringLiteral("notes-name-copy"));
    // The words of the first line, left to right.
    std::vector<TPdfWord> line;
    std::optional<TPdfWord> first = FindPdfWord(PdfWords(pdf), QStringLiteral("Bericht"));
    ASSERT_TRUE(first.has_value());
    for (const TPdfWord& w : PdfWords(pdf))
        if (const double mid = (w.YMin + w.YMax) / 2;
            w.Page == 0 && mid > first->YMin && mid < first->YMax)
            line.push_back(w);
    std::sort(line.begin(), line.end(),
              [](const TPdfWord& a, const TPdfWord& b) { return a.XMin < b.XMin; });
    QStringList words;
    for (const TPdfWord& w : line)
        words << w.Text;
    EXPECT_EQ(words.join(QLatin1Char(' ')).toStdString(),
              "Der Bericht nennt eine Anmerkung i (Bericht.rtf) im ersten Absatz.");
    for (size_t i = 1; i < line.size(); ++i)
        EXPECT_GE(line[i].XMin, line[i - 1].XMax - 0.5)
            << line[i - 1].Text.toStdString() << " | " << line[i].Text.toStdString();
}

// LibreOffice's parents' letter whose footnotes refer to the page of a
// heading ("siehe Seite 1") and whose endnote names it: the window's PDF
// and LibreOffice's view of the letter saved as RTF show each note's whole
// text at the foot and nothing of it beside its mark. Before, the text of a
// note before such a reference was lost (note 3 was "3" alone, note 4 read
// "4 des Briefes."), and the reference and a "#" stood in the paragraph of
// the mark instead: "Fahrt#13 85 Euro", "Bei Fragen#14 wenden Sie sich ...".
TEST_F(PeerDocuments, ANotesReferenceToAPageStaysInTheNote) {
    OpenForKeys(
        LooksCopy(QStringLiteral("notes-references.rtf"), QStringLiteral("notes-references.rtf")));
    const QStringList expected = {
        QStringLiteral("Fahrt3 85 Euro"),
        QStringLiteral("Bei Fragen4 wenden Sie sich bitte an die Klassenleitung."),
        QStringLiteral("3 Mit dem Bus ab der Schule, siehe Seite 1."),
        QStringLiteral("4 Sprechzeiten stehen auf Seite 1 des Briefes."),
        QStringLiteral("ii Mit Vollpension, siehe „Kosten der Fahrt“.")};
    CheckPdfAndSavedRtf(QStringLiteral("notes-references"), [&](const QString& pdf) {
        SCOPED_TRACE(pdf.toStdString());
        // The lines as read, a note's number apart from its text as the
        // two programs set it.
        QStringList lines;
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            lines << l.simplified().replace(
                QRegularExpression(QStringLiteral("^([0-9]+|i+)(?=[A-Z])")),
                QStringLiteral("\\1 "));
        for (const QString& line : expected)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n"
                                              << lines.join(QLatin1Char('\n')).toStdString();
    });
}

// LibreOffice's parents' letter grown by a teacher until the heading it
// refers to stands on page 2: the window's PDF reads "Die Kosten stehen auf
// Seite 2 unter „Kosten der Fahrt“", and so does the PDF of the letter saved
// as a web page and opened again. Before, the web page lost the page of the
// reference: "auf Seite unter".
TEST_F(PeerDocuments, AReferenceToAPageKeepsItsNumberInAWebPage) {
    OpenForKeys(
        LooksCopy(QStringLiteral("notes-references.rtf"), QStringLiteral("references-grown.rtf")));
    TParagraph* item = ParStartingWith(QStringLiteral("Schlafsack"));
    ASSERT_NE(item, nullptr);
    Editor()->TextCursor()->MoveTo(item, item->CharCount);
    for (int i = 0; i < 45; ++i) {
        Key(Qt::Key_Return);
        Type(QStringLiteral("Neu"));
    }
    const QString expected =
        QStringLiteral("Die Kosten stehen auf Seite 2 unter „Kosten der Fahrt“; der Brief");
    const auto line = [&expected](const QString& pdf) {
        const QString text = PdfText(pdf).simplified();
        const qsizetype at = text.indexOf(QLatin1String("Die Kosten"));
        return at < 0 ? std::string() : text.mid(at, expected.size()).toStdString();
    };
    EXPECT_EQ(line(SavePdf(QStringLiteral("references-grown.pdf"))), expected.toStdString());
    const QString page = Out() + QStringLiteral("references-grown-saved.html");
    SaveAndOpenAgain(page);
    EXPECT_EQ(line(SavePdf(QStringLiteral("references-grown-saved.html.pdf"))),
              expected.toStdString());
    Grab(QStringLiteral("references-grown-saved.html"));
}

// LibreOffice's parents' letter whose second footnote holds a bookmarked
// word ("ausgeliehen"): the window's PDF and LibreOffice's view of the
// letter saved as RTF show the note's whole text, and the list item of its
// mark as it reads. Before, the note showed "2 werden." and the item read
// "Schlafsack#2 mitbringen".
TEST_F(PeerDocuments, ABookmarkedWordOfANoteStaysInTheNote) {
    OpenForKeys(
        LooksCopy(QStringLiteral("notes-references.rtf"), QStringLiteral("notes-bookmark.rtf")));
    CheckPdfAndSavedRtf(QStringLiteral("notes-bookmark"), [](const QString& pdf) {
        SCOPED_TRACE(pdf.toStdString());
        QStringList lines;
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            lines << l.simplified();
        const QString text = lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("1. Schlafsack2 mitbringen")))
            << text.toStdString();
        // The note's number apart from its text or not, as each program sets it.
        EXPECT_TRUE(lines.contains(QStringLiteral("2Kann in der Schule ausgeliehen werden.")) ||
                    lines.contains(QStringLiteral("2 Kann in der Schule ausgeliehen werden.")))
            << text.toStdString();
    });
}

// A footnote with page numbers joined by an en dash, as word processors
// write the dash by its RTF word: the window's PDF and LibreOffice's view of
// the document saved as RTF read "1 S. 12–14 im Buch." at the foot and
// "Wie im Buch beschrieben1, so geht es." in the text. Before, the dash
// left the note for the paragraph of its mark: "beschrieben#–1, so geht es."
// and "1 S. 1214 im Buch.".
TEST_F(PeerDocuments, ADashInANoteStaysInTheNote) {
    OpenForKeys(WriteRtf(QStringLiteral("dash-note.rtf"),
                         "\\pard Wie im Buch beschrieben{\\super\\chftn}{\\*\\footnote\\pard\\plain"
                         "\\fs20{\\super\\chftn} S. 12\\endash 14 im Buch.}, so geht es.\\par"));
    CheckPdfAndSavedRtf(QStringLiteral("dash-note"), [](const QString& pdf) {
        QStringList lines;
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            lines << l.simplified();
        const QString text = lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QStringLiteral("Wie im Buch beschrieben1, so geht es.")))
            << text.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("1 S. 12–14 im Buch."))) << text.toStdString();
    });
}

// A teacher puts a phone photo (4000 x 3000 pixels, 41.7 x 31.3 inches at
// the screen's 96 per inch) under LibreOffice's letter through "Bild... >
// an Cursorposition in Text einfügen" and saves the letter as RTF: in
// another program the photo is as wide as in the window's PDF, the width of
// the letter's text, and the letter keeps its pages. Before, the window
// showed the photo fitted to the text but the letter held it at its 41.7
// inches: LibreOffice drew it over the whole page, cut off, and the saved
// web page asked browsers for 41.67 inches.
TEST_F(PeerDocuments, APhonePhotoPutIntoALetterKeepsTheSizeTheWindowShows) {
    const QString photo = Out() + QStringLiteral("phone-photo.jpg");
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        image.fill(QColor(40, 80, 200));
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        ASSERT_TRUE(image.save(photo, "JPEG", 80));
    }
    OpenForKeys(
        LooksCopy(QStringLiteral("letter-header-footer.rtf"), QStringLiteral("letter-photo.rtf")));
    TParagraph* last = Editor()->Memo()->Body()->FirstPar();
    while (last && last->Next())
        last = last->Next();
    ASSERT_NE(last, nullptr);
    Editor()->TextCursor()->MoveTo(last, last->CharCount);
    Key(Qt::Key_Return);
    InsertPictureFile(photo);
    const QString pdf = SavePdf(QStringLiteral("letter-photo.pdf"));
    Grab(QStringLiteral("letter-photo"));
    const double shown = WidestPictureInches(pdf);
    // The letter's text is 6.48 inches wide.
    EXPECT_NEAR(shown, 6.48, 0.05) << PdfImageList(pdf).join(QLatin1Char('\n')).toStdString();
    const QString rtf = Out() + QStringLiteral("letter-photo-saved.rtf");
    const QString html = Out() + QStringLiteral("letter-photo-saved.html");
    SaveAs(rtf);
    SaveAs(html);
    const QString peer = PeerPdfOf(rtf);
    EXPECT_NEAR(WidestPictureInches(peer), shown, 0.05)
        << PdfImageList(peer).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(PdfPages(peer).size(), PdfPages(pdf).size());
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("<img [^>]*style=\"width:([0-9.]+)in;")).match(text);
    ASSERT_TRUE(size.hasMatch()) << text.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), shown, 0.03);
}

// LibreOffice's letter whose first page has the school's letterhead (its
// name, address and logo) and whose other pages a header "Grundschule am
// Lindenhof – Seite n", saved as a web page and opened again: the page
// has the letterhead with its logo at its top, as the letter's first page
// and LibreOffice's own web page of it have. Before, the web page had the
// header of the later pages only: the logo and the school's address were
// gone and the page began with "Seite 1".
TEST_F(PeerDocuments, ALetterheadWithItsLogoStaysInTheSavedWebPage) {
    OpenForKeys(LooksCopy(QStringLiteral("letterhead-footer-table.rtf"),
                          QStringLiteral("letterhead-web.rtf")));
    // What the first page shows above the letter: the words of the
    // letterhead and a picture.
    const auto top = [](const QString& pdf) {
        QStringList words;
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Page == 0 && (w.Text == QStringLiteral("Gemeinschaftsgrundschule") ||
                                w.Text == QStringLiteral("Seite")))
                words << w.Text;
        int pictures = 0;
        for (const QString& line : PdfImageList(pdf))
            if (line.simplified().startsWith(QStringLiteral("1 "))) ++pictures;
        return words.join(QLatin1Char(' ')).toStdString() + " pictures " + std::to_string(pictures);
    };
    const std::string letterhead = "Gemeinschaftsgrundschule pictures 1";
    EXPECT_EQ(top(SavePdf(QStringLiteral("letterhead-web.pdf"))), letterhead);
    const QString page = Out() + QStringLiteral("letterhead-web-saved.html");
    SaveAndOpenAgain(page);
    EXPECT_EQ(top(SavePdf(QStringLiteral("letterhead-web-again.pdf"))), letterhead);
    Grab(QStringLiteral("letterhead-web-again"));
}

// A round logo with clear corners (a PNG with transparency) put through
// "Bild... > an Cursorposition in Text einfügen" behind "Summe" in the
// grey cell of LibreOffice's worksheet: in the window's PDF the cell's grey
// shows around the logo, as in the window. Before, the PDF put the clear
// pixels onto white: a white box stood in the grey cell.
TEST_F(PeerDocuments, TheClearCornersOfALogoShowTheGreyCellInThePdf) {
    const QString logo = Out() + QStringLiteral("round-logo.png");
    {
        QImage image(60, 45, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawEllipse(5, 5, 50, 35);
        p.end();
        ASSERT_TRUE(image.save(logo));
    }
    OpenForKeys(LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-logo.rtf")));
    TParagraph* sum = ParStartingWith(QStringLiteral("Summe"));
    ASSERT_NE(sum, nullptr);
    Editor()->TextCursor()->MoveTo(sum, sum->CharCount);
    InsertPictureFile(logo);
    const QString pdf = SavePdf(QStringLiteral("worksheet-logo.pdf"));
    Grab(QStringLiteral("worksheet-logo"));
    const auto words = PdfWords(pdf);
    const auto label = FindPdfWord(words, QStringLiteral("Summe"));
    ASSERT_TRUE(label) << PdfText(pdf).toStdString();
    const QImage page = PdfPagePixels(pdf, label->Page + 1);
    ASSERT_FALSE(page.isNull());
    // The logo stands on the base line of "Summe", right of it: 45 by 34
    // points; its corners are clear, its middle red.
    const int left = int(label->XMax) + 1, bottom = int(label->YMax) - 3;
    const QColor cell = page.pixelColor(left + 70, bottom - 30);
    EXPECT_LT(cell.lightness(), 240) << cell.name().toStdString();
    for (const QPoint corner : {QPoint(left + 2, bottom - 32), QPoint(left + 42, bottom - 2)})
        EXPECT_EQ(page.pixelColor(corner).name().toStdString(), cell.name().toStdString());
    const QColor middle = page.pixelColor(left + 22, bottom - 17);
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 60);
}

// A bitmap (BMP) put into LibreOffice's letter through "Bild... > an
// Cursorposition in Text einfügen", the letter saved as a web page and then
// as RTF: the web page's picture is a JPEG named so, and the RTF opened
// again shows the picture as the window's PDF does. Before, the web page's
// picture was a JPEG in a file named ".BMP".
TEST_F(PeerDocuments, ABitmapInALetterSavedAsAWebPageIsAJpegByName) {
    const QString bitmap = Out() + QStringLiteral("class-photo.bmp");
    {
        QImage image(400, 300, QImage::Format_RGB888);
        image.fill(QColor(40, 80, 200));
        QPainter p(&image);
        p.fillRect(0, 0, 200, 150, QColor(220, 30, 30));
        p.end();
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        ASSERT_TRUE(image.save(bitmap, "BMP"));
    }
    OpenForKeys(
        LooksCopy(QStringLiteral("letter-header-footer.rtf"), QStringLiteral("letter-bitmap.rtf")));
    TParagraph* last = Editor()->Memo()->Body()->FirstPar();
    while (last && last->Next())
        last = last->Next();
    ASSERT_NE(last, nullptr);
    Editor()->TextCursor()->MoveTo(last, last->CharCount);
    Key(Qt::Key_Return);
    InsertPictureFile(bitmap);
    // The picture on the last page: its red quarter's share of the page.
    const auto red = [](const QString& pdf) {
        const QImage page = PdfPagePixels(pdf, int(PdfPages(pdf).size()));
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++n;
            }
        return page.isNull() ? 0.0 : double(n) / (page.width() * page.height());
    };
    const double shown = red(SavePdf(QStringLiteral("letter-bitmap.pdf")));
    EXPECT_GT(shown, 0.02);
    const QString html = Out() + QStringLiteral("letter-bitmap-saved.html");
    const QString rtf = Out() + QStringLiteral("letter-bitmap-saved.rtf");
    SaveAs(html);
    SaveAs(rtf);
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const QRegularExpressionMatch src =
        QRegularExpression(QStringLiteral("<img src=\"\\./([^\"]+)\"")).match(text);
    ASSERT_TRUE(src.hasMatch()) << text.toStdString();
    EXPECT_TRUE(src.captured(1).endsWith(QStringLiteral(".JPG"))) << src.captured(1).toStdString();
    QFile picture(Out() + src.captured(1));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.read(3) == QByteArray("\xFF\xD8\xFF", 3));
    OpenForKeys(rtf);
    EXPECT_NEAR(red(SavePdf(QStringLiteral("letter-bitmap-again.pdf"))), shown, 0.002);
}

// A phone photo put behind "Summe" in the first column (1.5 inches) of
// LibreOffice's worksheet through "Bild... > an Cursorposition in Text
// einfügen" and the worksheet saved as RTF: LibreOffice shows the photo as
// wide as the window's PDF does, inside the cell. Before, the window showed
// it as wide as the cell but the worksheet held it as wide as the page:
// LibreOffice drew it 6.7 inches wide over the table.
TEST_F(PeerDocuments, APhotoPutIntoACellKeepsTheCellsWidthWhenSaved) {
    const QString photo = Out() + QStringLiteral("cell-photo.jpg");
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        image.fill(QColor(40, 80, 200));
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        ASSERT_TRUE(image.save(photo, "JPEG", 80));
    }
    OpenForKeys(LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-photo.rtf")));
    TParagraph* sum = ParStartingWith(QStringLiteral("Summe"));
    ASSERT_NE(sum, nullptr);
    Editor()->TextCursor()->MoveTo(sum, sum->CharCount);
    InsertPictureFile(photo);
    const QString pdf = SavePdf(QStringLiteral("worksheet-photo.pdf"));
    Grab(QStringLiteral("worksheet-photo"));
    const double shown = WidestPictureInches(pdf);
    EXPECT_GT(shown, 1.2);
    EXPECT_LT(shown, 1.6);
    const QString rtf = Out() + QStringLiteral("worksheet-photo-saved.rtf");
    SaveAs(rtf);
    const QString peer = PeerPdfOf(rtf);
    EXPECT_NEAR(WidestPictureInches(peer), shown, 0.05)
        << PdfImageList(peer).join(QLatin1Char('\n')).toStdString();
}

// LibreOffice's letter, its header 0.79 inches below the paper's edge and
// its text 1.14 inches, saved as a web page and opened again, as it is and
// with a phone photo put into its header through "Bild... > an
// Cursorposition in Text einfügen" while the header was edited: the header,
// the first line of the text and the footer stand where the letter had
// them. Before, the web page's margins were the text's, the page opened
// again put the header and footer there: the header stood 25 points lower,
// the footer 20 points higher, and the text between them lost room (the
// letter took 4 pages instead of 3).
TEST_F(PeerDocuments, ALettersHeaderAndFooterStayWhereTheyWereInASavedWebPage) {
    const QString photo = Out() + QStringLiteral("header-photo.jpg");
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        image.fill(QColor(40, 80, 200));
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        ASSERT_TRUE(image.save(photo, "JPEG", 80));
    }
    struct Case {
        const char* name;
        bool photo;
        // A photo taller than the room above the text pushes the text down:
        // the page's text then starts where the letter's did. Below, the
        // web page has no margin of the text apart from its footer's.
        bool samePages;
    } const cases[] = {{"header-web", false, true}, {"header-photo", true, false}};
    // The first page's header word, first line of the text and footer word:
    // their tops in points.
    const auto places = [](const QString& pdf) {
        std::map<QString, double> at;
        for (const TPdfWord& w : PdfWords(pdf))
            if (w.Page == 0 &&
                (w.Text == QStringLiteral("Grundschule") ||
                 w.Text == QStringLiteral("Mitteilung") || w.Text == QStringLiteral("Seite")))
                at.emplace(w.Text, w.YMin);
        return at;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"), name + ".rtf"));
        if (c.photo) {
            Menus().mnuKopfFuss->trigger();
            PumpEvents();
            TWPManageHeaderFooter* manager = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = dynamic_cast<TWPManageHeaderFooter*>(w); m && m->isVisible())
                    manager = m;
            ASSERT_NE(manager, nullptr);
            manager->AllHeaderFooter->setCurrentRow(0);
            ASSERT_TRUE(manager->OpenSelectedText());
            PumpEvents();
            Key(Qt::Key_End);
            OnNextModal([&](QWidget* w) {
                auto* d = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(d, nullptr);
                d->selectFile(photo);
                static_cast<QDialog*>(d)->accept();
            });
            for (QAction* a : Window->findChildren<QAction*>())
                if (a->text() == QStringLiteral("an Cursorposition in Text einfügen")) a->trigger();
            PumpEvents();
            manager->GoToBody();
            manager->btnClose->click();
            PumpEvents();
        }
        const QString pdf = SavePdf(name + ".pdf");
        Grab(name);
        const QString html = Out() + name + "-saved.html";
        SaveAndOpenAgain(html);
        const QString again = SavePdf(name + "-again.pdf");
        Grab(name + "-again");
        const auto before = places(pdf), after = places(again);
        ASSERT_EQ(before.size(), 3u) << PdfText(pdf).toStdString();
        ASSERT_EQ(after.size(), 3u) << PdfText(again).toStdString();
        for (const auto& [word, y] : before)
            EXPECT_NEAR(after.at(word), y, 6.0) << word.toStdString();
        if (c.samePages) EXPECT_EQ(PdfPages(again).size(), PdfPages(pdf).size());
    }
}

// The grade table ("Tabelle mit Zensurenfeldern einfügen...") put into
// LibreOffice's class list: its grade fields are 20 % grey. They stay grey
// in the window's PDF, in the saved RTF opened again, and in another
// program's view of that RTF, which drew them solid black before (and the
// window lost them on opening the RTF again).
TEST_F(PeerDocuments, GradeFieldsStayGreyInTheSavedRtf) {
    OpenForKeys(LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                          QStringLiteral("class-list-grades.rtf")));
    Key(Qt::Key_End, Qt::ControlModifier);
    // The program fills its dialog registry at start; the window alone does not.
    RegisterEditorForms();
    OnNextModal([](QWidget* w) {
        QPushButton* insert = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Einfügen")) insert = b;
        ASSERT_NE(insert, nullptr);
        insert->click();
    });
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Tabelle mit Zensurenfeldern einfügen...")) a->trigger();
    PumpEvents();
    // Pixels of the pages in the light grey of the fields, and in black.
    struct Areas {
        int Grey = 0, Black = 0;
    };
    const auto areas = [](const QString& pdf) {
        Areas a;
        for (int page = 1; page <= int(PdfPages(pdf).size()); ++page) {
            const QImage img = PdfPagePixels(pdf, page);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb c = img.pixel(x, y);
                    const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) -
                                       std::min({qRed(c), qGreen(c), qBlue(c)});
                    if (spread < 8 && qGray(c) >= 180 && qGray(c) <= 225) ++a.Grey;
                    if (qGray(c) < 40) ++a.Black;
                }
        }
        return a;
    };
    const QString pdf = SavePdf(QStringLiteral("class-list-grades.pdf"));
    Grab(QStringLiteral("class-list-grades"));
    const Areas shown = areas(pdf);
    // A field is about 0.3 by 0.2 inch: several of them make thousands of
    // pixels at 72 dpi.
    ASSERT_GT(shown.Grey, 2000);
    const QString saved = Out() + QStringLiteral("class-list-grades-saved.rtf");
    SaveAs(saved);
    const struct {
        const char* view;
        QString pdf;
    } views[] = {{"opened again", OpenAndExport(saved)}, {"other program", PeerPdfOf(saved)}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        const Areas again = areas(v.pdf);
        EXPECT_GT(again.Grey, shown.Grey * 8 / 10);
        EXPECT_LT(again.Black, shown.Black + shown.Grey / 4);
    }
}

// A "Dateiname" field put into LibreOffice's report (opened as "np33.rtf")
// through "Textfeld", the report saved through "Speichern unter" under new
// names, one after the other in each of the program's formats: every file
// holds the name it was saved under as the field's value, as the window
// shows it once saved; LibreOffice shows it in the saved RTF too. Before,
// each file held the name the document had before the save ("np33.rtf",
// then the name of the file saved before it).
TEST_F(PeerDocuments, AFileNameFieldIsSavedWithTheNameItIsSavedUnder) {
    OpenForKeys(LooksCopy(QStringLiteral("pages-endnotes.rtf"), QStringLiteral("np33.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Absatz 1 "));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    Type(QStringLiteral(" Datei: "));
    for (QAction* entry : Menus().mnuTextfeld->menu()->actions())
        if (entry->text() == QStringLiteral("Dateiname")) entry->trigger();
    PumpEvents();
    // The line of the field in a PDF, from "Datei:" on.
    const auto shown = [](const QString& pdf) {
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            if (const qsizetype at = l.indexOf(QLatin1String("Datei:")); at >= 0)
                return l.mid(at).simplified().toStdString();
        return std::string();
    };
    EXPECT_EQ(shown(SavePdf(QStringLiteral("np33.pdf"))), "Datei: np33.rtf");
    const struct {
        const char* name;
        const char* stored; // the field's value as the file keeps it; %1 the name
    } saves[] = {
        {"np33-bericht.rtf", "\\fldrslt{%1}"},
        {"np33-bericht.html", ">%1</textobj>"},
        {"np33-bericht.kestodoc", "Params:[[%1]]"},
        {"np33-ende.rtf", "\\fldrslt{%1}"},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        const QString name = QString::fromLatin1(s.name);
        const QString saved = Out() + name;
        SaveAs(saved);
        const std::string expected = "Datei: " + name.toStdString();
        Grab(name);
        EXPECT_EQ(shown(SavePdf(name + QStringLiteral(".pdf"))), expected);
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains(QString::fromLatin1(s.stored).arg(name).toUtf8()))
            << bytes.toStdString();
        EXPECT_FALSE(bytes.contains("np33.rtf"));
    }
    Grab(QStringLiteral("np33-ende"));
    const QString last = Out() + QStringLiteral("np33-ende.rtf");
    EXPECT_EQ(shown(PeerPdfOf(last)), "Datei: np33-ende.rtf");
}

// A teacher puts a photo from her phone into a letter ("Bild... > an
// Cursorposition in Text einfügen"). The phone stored it as its camera held
// it, lying on its side, and says in the file's EXIF data that it is to be
// turned a quarter clockwise. The photo stands upright, taller than wide, in
// the PDF, in the saved RTF as LibreOffice draws it, and in the saved web
// page and own file opened again. Before, it lay on its side everywhere.
TEST_F(PeerDocuments, APhonePhotoTakenUprightStandsUprightInTheLetter) {
    const QSize stored(640, 480);
    const QString photo = Out() + QStringLiteral("handy-foto.jpg");
    {
        QImage image = QuarteredImage(stored.width(), stored.height());
        image.setDotsPerMeterX(2835); // 72 per inch, as phones say
        image.setDotsPerMeterY(2835);
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(JpegWithOrientation(image, 6));
    }
    OpenForKeys(
        LooksCopy(QStringLiteral("letter-header-footer.rtf"), QStringLiteral("brief-foto.rtf")));
    TParagraph* last = Editor()->Memo()->Body()->FirstPar();
    while (last && last->Next())
        last = last->Next();
    ASSERT_NE(last, nullptr);
    Editor()->TextCursor()->MoveTo(last, last->CharCount);
    Key(Qt::Key_Return);
    InsertPictureFile(photo);
    // The largest picture of the PDF, as its pixels stand there, against
    // the photo turned as its phone said.
    const auto stands = [&](const QString& pdf) {
        const QString stem = pdf + QStringLiteral("-bild");
        RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, stem});
        QImage largest;
        const QFileInfo info(stem);
        for (const QString& name :
             QDir(info.path()).entryList({info.fileName() + QStringLiteral("-*.png")})) {
            const QImage image(info.path() + QLatin1Char('/') + name);
            if (image.width() * image.height() > largest.width() * largest.height())
                largest = image;
        }
        const QSize upright = stored.transposed();
        // Another program may store fewer pixels; the proportions stay.
        if (!largest.isNull() &&
            std::abs(largest.width() * upright.height() - largest.height() * upright.width()) <
                upright.width() * upright.height() / 50)
            largest = largest.scaled(upright);
        return QuartersStandAsTurned(largest.convertToFormat(QImage::Format_RGB32), stored, 6)
            .toStdString();
    };
    const QString pdf = SavePdf(QStringLiteral("brief-foto.pdf"));
    Grab(QStringLiteral("brief-foto"));
    EXPECT_EQ(stands(pdf), "") << PdfImageList(pdf).join(QLatin1Char('\n')).toStdString();
    const QString rtf = Out() + QStringLiteral("brief-foto-saved.rtf");
    SaveAs(rtf);
    EXPECT_EQ(stands(PeerPdfOf(rtf)), "") << "LibreOffice's view of the saved RTF";
    for (const char* name : {"brief-foto-saved.html", "brief-foto-saved.kestodoc"}) {
        SCOPED_TRACE(name);
        SaveAndOpenAgain(Out() + QLatin1String(name));
        EXPECT_EQ(stands(SavePdf(QLatin1String(name) + QStringLiteral(".pdf"))), "");
    }
}

// Another program's RTF whose "Merke" paragraph has its box and its yellow
// only from its style (the paragraph names the style and has no shading
// words of its own): LibreOffice draws it boxed and yellow. Opened through
// the window, its PDF shows the paragraph yellow in its box, and so does
// the file saved as RTF, in LibreOffice and opened again. Before, the box
// stood around an unshaded paragraph.
TEST_F(PeerDocuments, AParagraphShadedByItsStyleAloneIsShaded) {
    const QString file = Out() + QStringLiteral("merke-stil.rtf");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue0;\\red0\\green0\\blue255;}"
            "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\cbpat2\\box\\brdrs\\brdrw30\\brdrcf3"
            "\\brsp100 Merkkasten;}}"
            "\\pard\\plain\\s0 Ein gew\\'f6hnlicher Absatz vor dem Kasten.\\par"
            "\\pard\\plain\\s1 Merke: Schattierung und Rahmen kommen aus der Formatvorlage.\\par"
            "\\pard\\plain\\s0 Ein gew\\'f6hnlicher Absatz nach dem Kasten.\\par}");
    }
    // The share of yellow on the line of "Merke:", from the word on.
    const auto yellow = [](const QString& pdf) {
        const auto word = FindPdfWord(PdfWords(pdf), QStringLiteral("Merke:"));
        if (!word) return -1.0;
        const QImage page = PdfPagePixels(pdf, word->Page + 1);
        return ShadesIn(page,
                        QRect(int(word->XMin), int(word->YMin), 300, int(word->YMax - word->YMin)))
            .Yellow;
    };
    ASSERT_GT(yellow(PeerPdfOf(file)), 0.5) << "LibreOffice's view of the file";
    OpenForKeys(file);
    const QString pdf = SavePdf(QStringLiteral("merke-stil.pdf"));
    Grab(QStringLiteral("merke-stil"));
    EXPECT_GT(yellow(pdf), 0.5);
    SaveAndOpenAgain(Out() + QStringLiteral("merke-stil-saved.rtf"));
    EXPECT_GT(yellow(PeerPdfOf(Out() + QStringLiteral("merke-stil-saved.rtf"))), 0.5)
        << "LibreOffice's view of the saved file";
    EXPECT_GT(yellow(SavePdf(QStringLiteral("merke-stil-saved.pdf"))), 0.5) << "opened again";
}

// Names typed into LibreOffice's reply slip as a parent's e-mail spells
// them, the accents as characters of their own after the letter ("e" and
// U+0301): the accents are in the window's PDF, over their letters, as
// they are in the RTF the window saves (LibreOffice's view of it too).
// Before, every such accent was printed as a blank ("Rene e").
TEST_F(PeerDocuments, AccentsTypedAfterTheirLettersArePrintedOverThem) {
    OpenForKeys(LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                          QStringLiteral("reply-slip-accents.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Sabine Sch"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    Key(Qt::Key_Return);
    const QString names = QStringLiteral("Rene\u0301e Andre\u0301 Tra\u0300n Nguye\u0302\u0303n");
    Type(names);
    ASSERT_NE(ParStartingWith(names), nullptr);
    const auto check = [](const QString& pdf) {
        const QString text = PdfText(pdf);
        for (const char* word : {"Rene\u0301e", "Andre\u0301", "Tra\u0300n"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n"
                                                                << text.toStdString();
        // The two accents of "ễ" are both there, between "Nguye" and "n".
        const qsizetype at = text.indexOf(QStringLiteral("Nguye"));
        ASSERT_GE(at, 0) << text.toStdString();
        const QString marks = text.mid(at + 5, 2);
        EXPECT_TRUE(marks.contains(QChar(0x0302)) && marks.contains(QChar(0x0303)))
            << text.toStdString();
    };
    const QString saved = CheckPdfAndSavedRtf(QStringLiteral("reply-slip-accents"), check);
    check(OpenAndExport(saved));
}

// An emoji typed from the keyboard's emoji picker into LibreOffice's
// worksheet comes as one key whose text is a surrogate pair: both halves
// go into the text, so the emoji is in the window's PDF, in the RTF the
// window saves and opened from it again, and in LibreOffice's view of that
// file. Before, only the first half was typed and the PDF had nothing.
TEST_F(PeerDocuments, AnEmojiTypedFromTheKeyboardIsPrintedAndSaved) {
    OpenForKeys(LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-emoji.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Ankreuzaufgabe"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    const QString emoji = QString::fromUtf8("\U0001F600");
    Type(QStringLiteral(" Gut gemacht "));
    Key(Qt::Key_A, Qt::NoModifier, emoji);
    Type(QStringLiteral(" Ende"));
    const QString typed =
        QStringLiteral("Ankreuzaufgabe Gut gemacht ") + emoji + QStringLiteral(" Ende");
    ASSERT_NE(ParStartingWith(typed), nullptr);
    const auto check = [&](const QString& pdf) {
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("gemacht ") + emoji)) << text.toStdString();
        for (const TPdfFont& f : PdfFonts(pdf))
            EXPECT_TRUE(f.Embedded) << f.Name.toStdString();
    };
    const QString saved = CheckPdfAndSavedRtf(QStringLiteral("worksheet-emoji"), check);
    check(OpenAndExport(saved));
}

// A parent's Arabic name in a German sentence of LibreOffice's letter, the
// Latin spelling after it in parentheses: the blank and the opening
// parenthesis after the Arabic words stand after them as typed, in the
// window's PDF and once saved as RTF and opened again. Before, they were
// turned round with the Arabic: a closing parenthesis stood left of the
// name and "Ahmed)" touched it.
TEST_F(PeerDocuments, AnArabicNameInAGermanSentenceKeepsTheParenthesesAfterIt) {
    OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"),
                          QStringLiteral("letter-arabic-name.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Mitteilung der Schulleitung"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    Key(Qt::Key_Return);
    const QString arabic = QStringLiteral("\u0623\u062D\u0645\u062F \u0645\u062D\u0645\u062F");
    Type(QStringLiteral("Elternbrief von ") + arabic + QStringLiteral(" (Ahmed) heute"));
    const auto check = [&](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto von = FindPdfWord(words, QStringLiteral("von"));
        const auto latin = FindPdfWord(words, QStringLiteral("(Ahmed)"));
        ASSERT_TRUE(von && latin) << PdfText(pdf).toStdString();
        // Every Arabic word of the line stands between "von" and "(Ahmed)".
        int between = 0;
        for (const TPdfWord& w : words)
            if (w.Page == von->Page && std::abs(w.YMin - von->YMin) < 3 &&
                w.Text.contains(QChar(0x062D))) {
                EXPECT_GT(w.XMin, von->XMax) << w.Text.toStdString();
                EXPECT_LT(w.XMax, latin->XMin) << w.Text.toStdString();
                ++between;
            }
        EXPECT_EQ(between, 2) << PdfText(pdf).toStdString();
    };
    check(SavePdf(QStringLiteral("letter-arabic-name.pdf")));
    Grab(QStringLiteral("letter-arabic-name"));
    const QString saved = Out() + QStringLiteral("letter-arabic-name-saved.rtf");
    SaveAs(saved);
    check(OpenAndExport(saved));
}

// Words pasted into LibreOffice's reply slip from a parent's e-mail, their
// accents as characters of their own after the letter ("u" and U+0308) or
// with a soft hyphen inside, are the words the dictionary knows and carry
// no red mark; a word it does not know keeps its mark. Before, every such
// word was marked as misspelt.
TEST_F(PeerDocuments, PastedWordsWithAccentsAfterTheLetterAreNotMarkedAsMisspelt) {
    OpenForKeys(LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                          QStringLiteral("reply-slip-spelling.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Sabine Sch"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    Key(Qt::Key_Return);
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("Bu\u0308cher und Gru\u0308\u00dfe, Silben\u00adtrennung im "
                                 "Fussball-Cafe\u0301"));
    QApplication::clipboard()->setMimeData(mime);
    Key(Qt::Key_V, Qt::ControlModifier);
    Editor()->ReformatAll(true, true);
    PumpEvents();
    TParagraph* pasted = ParStartingWith(QStringLiteral("Bu\u0308cher"));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(MisspeltWords(pasted).toStdString(), "Fussball");
    Editor()->viewport()->repaint();
    Grab(QStringLiteral("reply-slip-spelling"));
}

// Two emoji typed into LibreOffice's worksheet, the caret taken back over
// the last word with the arrow key and one emoji deleted with Backspace:
// the emoji goes whole, the other stays, and neither the window's PDF nor
// the saved RTF as LibreOffice reads it holds a broken character. Before,
// the arrow stopped between the halves of an emoji and Backspace took one
// half, leaving a character no program can show.
TEST_F(PeerDocuments, BackspaceAfterAnEmojiTakesItWhole) {
    OpenForKeys(
        LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-emoji-deleted.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Ankreuzaufgabe"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    const QString smile = QString::fromUtf8("\U0001F600"), thumb = QString::fromUtf8("\U0001F44D");
    Type(QStringLiteral(" Gut gemacht "));
    Key(Qt::Key_A, Qt::NoModifier, smile);
    Key(Qt::Key_A, Qt::NoModifier, thumb);
    Type(QStringLiteral(" Ende"));
    for (int i = 0; i < 6; ++i)
        Key(Qt::Key_Left);
    Key(Qt::Key_Backspace);
    const QString kept =
        QStringLiteral("Ankreuzaufgabe Gut gemacht ") + thumb + QStringLiteral(" Ende");
    ASSERT_NE(ParStartingWith(kept), nullptr)
        << ParStartingWith(QStringLiteral("Ankreuz"))->Text().toStdString();
    const auto check = [&](const QString& pdf) {
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("gemacht ") + thumb + QStringLiteral(" Ende")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(smile)) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << text.toStdString();
    };
    const QString saved = CheckPdfAndSavedRtf(QStringLiteral("worksheet-emoji-deleted"), check);
    check(OpenAndExport(saved));
}

// A task copied from a web page whose HTML writes the signs of mathematics
// and the Greek letters by name ("&le;", "&pi;"), pasted into LibreOffice's
// worksheet: the signs are in the window's PDF, in the saved RTF opened
// again and in LibreOffice's view of it. Before, "&le;" and the like stood
// in the text as written.
TEST_F(PeerDocuments, SignsNamedInAPastedWebPageAreShownAsSigns) {
    OpenForKeys(LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-signs.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Ankreuzaufgabe"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    Key(Qt::Key_Return);
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral(
        "<html><body><p>Zusatz: x &le; 3, y &ge; 1, a &ne; b, &pi; &asymp; 3,14, &radic;2 "
        "&rarr; &infin;, &alpha; + &beta; = 90&deg; &hellip;</p></body></html>"));
    QApplication::clipboard()->setMimeData(mime);
    Key(Qt::Key_V, Qt::ControlModifier);
    const QString task = QStringLiteral(
        "Zusatz: x \u2264 3, y \u2265 1, a \u2260 b, \u03C0 \u2248 3,14, \u221A2 \u2192 \u221E, "
        "\u03B1 + \u03B2 = 90\u00B0 \u2026");
    ASSERT_NE(ParStartingWith(task), nullptr)
        << ParStartingWith(QStringLiteral("Zusatz"))->Text().toStdString();
    const auto check = [&](const QString& pdf) {
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(task)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('&'))) << text.toStdString();
    };
    const QString saved = CheckPdfAndSavedRtf(QStringLiteral("worksheet-signs"), check);
    check(OpenAndExport(saved));
}

// The father's Arabic name typed after the first name in a cell of
// LibreOffice's class list (the typed text takes the writing font, the name
// in the cell keeps its own): the blank between "Jonas" and the Arabic name
// stays between them in the window's PDF and once saved as RTF and opened
// again. Before, it went to the far side of the Arabic name, which then
// touched "Jonas".
TEST_F(PeerDocuments, AnArabicNameTypedIntoTheClassListKeepsTheBlankBeforeIt) {
    OpenForKeys(LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                          QStringLiteral("class-list-arabic.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Jonas"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    Type(QStringLiteral(" \u0623\u062D\u0645\u062F (Ahmed)"));
    const auto check = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        const auto jonas = FindPdfWord(words, QStringLiteral("Jonas"));
        ASSERT_TRUE(jonas.has_value()) << PdfText(pdf).toStdString();
        bool found = false;
        for (const TPdfWord& w : words)
            if (w.Page == jonas->Page && std::abs(w.YMin - jonas->YMin) < 3 &&
                w.Text.contains(QChar(0x062D))) {
                found = true;
                // A blank's width apart: 2.25 points at 9 points.
                EXPECT_GT(w.XMin - jonas->XMax, 1.5) << w.Text.toStdString();
            }
        EXPECT_TRUE(found) << PdfText(pdf).toStdString();
    };
    check(SavePdf(QStringLiteral("class-list-arabic.pdf")));
    Grab(QStringLiteral("class-list-arabic"));
    const QString saved = Out() + QStringLiteral("class-list-arabic-saved.rtf");
    SaveAs(saved);
    check(OpenAndExport(saved));
}

// A check box put at the end of the question of LibreOffice's worksheet
// through "Ankreuzfelder..." ("Ankreuzfeld (Quadrat)", "Einfügen"), and
// the answer typed at once: the answer follows the box on its line, in the
// window's PDF and once saved as RTF and opened again. Before, the caret
// went a step past the box, and the answer began the next line.
TEST_F(PeerDocuments, AnAnswerTypedAfterAnInsertedCheckBoxFollowsTheBox) {
    OpenForKeys(LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-answer.rtf")));
    // The program fills its dialog registry at start; the window alone does not.
    RegisterFieldDialogs();
    TParagraph* par = ParStartingWith(QStringLiteral("Welcher Bruch"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    Type(QStringLiteral(" "));
    Menus().mnuAnkreuzfelder->trigger();
    PumpEvents();
    auto* dialog = dynamic_cast<TfrmWPAnkreuzfeld*>(AnkreuzfeldDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->cbFormatAKF->setCurrentText(QStringLiteral("Ankreuzfeld (Quadrat)"));
    dialog->btEinfuegen->click();
    dialog->close();
    PumpEvents();
    QApplication::setActiveWindow(Window.get());
    Editor()->SetFocus();
    Type(QStringLiteral(" keiner"));
    const auto line = [](const QString& pdf) {
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            if (l.contains(QLatin1String("Welcher Bruch"))) return l.simplified().toStdString();
        return std::string();
    };
    const std::string answered = "Welcher Bruch ist größer als 1/2? Kreuze an. ☐ keiner";
    EXPECT_EQ(line(SavePdf(QStringLiteral("worksheet-answer.pdf"))), answered);
    Grab(QStringLiteral("worksheet-answer"));
    SaveAndOpenAgain(Out() + QStringLiteral("worksheet-answer-saved.rtf"));
    EXPECT_EQ(line(SavePdf(QStringLiteral("worksheet-answer-again.pdf"))), answered);
}

// A check box "X oder Leer" put behind the question of LibreOffice's
// worksheet, "keiner" typed after it, and the box ticked with a click in the
// window: the window lays the line out anew at once, so "keiner" stands
// where a fresh layout puts it, right of the "X", and the PDF shows
// "Kreuze an. X keiner". Before, the "X" was drawn in the width of the
// blank it replaced, over the word after it, until the page was laid out
// again.
TEST_F(PeerDocuments, ACheckBoxTickedWithAClickMakesRoomForItsMark) {
    OpenForKeys(LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-ticked.rtf")));
    RegisterFieldDialogs();
    TParagraph* par = ParStartingWith(QStringLiteral("Welcher Bruch"));
    ASSERT_NE(par, nullptr);
    const int32_t at = par->CharCount + 1;
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    Type(QStringLiteral(" "));
    Menus().mnuAnkreuzfelder->trigger();
    PumpEvents();
    auto* dialog = dynamic_cast<TfrmWPAnkreuzfeld*>(AnkreuzfeldDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->cbFormatAKF->setCurrentText(QStringLiteral("X oder Leer"));
    dialog->btEinfuegen->click();
    dialog->close();
    PumpEvents();
    QApplication::setActiveWindow(Window.get());
    Editor()->SetFocus();
    Type(QStringLiteral(" keiner"));
    TWPTextObj* box = par->GetObjectRef(at);
    ASSERT_NE(box, nullptr);
    // Where the box and the blank after it stand in the window.
    const auto xOf = [&](int32_t pos) {
        int32_t k = -1, x = 0, y = 0;
        EXPECT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, par, pos, k, x, y,
                                                         {wpUseBaseline, wpCalcScrolling}));
        return QPoint(x, y);
    };
    const QPoint left = xOf(at), right = xOf(at + 1);
    ClickAt(QPoint((left.x() + right.x()) / 2, left.y() - 4));
    ASSERT_EQ(box->Params(), QStringLiteral("true"));
    Grab(QStringLiteral("worksheet-ticked"));
    const int32_t shown = xOf(at + 1).x();
    Editor()->ReformatAll(true, true);
    PumpEvents();
    EXPECT_EQ(shown, xOf(at + 1).x());
    EXPECT_GT(shown, right.x());
    const auto line = [](const QString& pdf) {
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            if (l.contains(QLatin1String("Welcher Bruch"))) return l.simplified().toStdString();
        return std::string();
    };
    EXPECT_EQ(line(SavePdf(QStringLiteral("worksheet-ticked.pdf"))),
              "Welcher Bruch ist größer als 1/2? Kreuze an. X keiner");
}

// Two check boxes put behind the question of LibreOffice's worksheet
// through "Ankreuzfelder..." ("X oder Leer", then "Ankreuzfeld (Quadrat)"),
// the first ticked with a click, and the worksheet saved as RTF: LibreOffice
// shows the marks the window shows ("Kreuze an. X ☐ keiner"), and the
// program opens the file with the boxes as they were. Before, LibreOffice
// showed the boxes' states as words: "Kreuze an. true false keiner".
TEST_F(PeerDocuments, CheckBoxesSavedAsRtfShowTheirMarksInOtherPrograms) {
    OpenForKeys(LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-marks.rtf")));
    RegisterFieldDialogs();
    TParagraph* par = ParStartingWith(QStringLiteral("Welcher Bruch"));
    ASSERT_NE(par, nullptr);
    const int32_t at = par->CharCount + 1;
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    for (const char* entry : {"X oder Leer", "Ankreuzfeld (Quadrat)"}) {
        Type(QStringLiteral(" "));
        Menus().mnuAnkreuzfelder->trigger();
        PumpEvents();
        auto* dialog = dynamic_cast<TfrmWPAnkreuzfeld*>(AnkreuzfeldDialog());
        ASSERT_NE(dialog, nullptr);
        dialog->cbFormatAKF->setCurrentText(QString::fromUtf8(entry));
        dialog->btEinfuegen->click();
        dialog->close();
        PumpEvents();
        QApplication::setActiveWindow(Window.get());
        Editor()->SetFocus();
    }
    Type(QStringLiteral(" keiner"));
    const auto point = [&](int32_t pos) {
        int32_t k = -1, x = 0, y = 0;
        EXPECT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, par, pos, k, x, y,
                                                         {wpUseBaseline, wpCalcScrolling}));
        return QPoint(x, y);
    };
    const QPoint left = point(at), right = point(at + 1);
    ClickAt(QPoint((left.x() + right.x()) / 2, left.y() - 4));
    ASSERT_EQ(par->GetObjectRef(at)->Params(), QStringLiteral("true"));
    const auto line = [](const QString& pdf) {
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            if (l.contains(QLatin1String("Welcher Bruch"))) return l.simplified().toStdString();
        return std::string();
    };
    const std::string marks = "Welcher Bruch ist größer als 1/2? Kreuze an. X ☐ keiner";
    EXPECT_EQ(line(SavePdf(QStringLiteral("worksheet-marks.pdf"))), marks);
    const QString saved = Out() + QStringLiteral("worksheet-marks-saved.rtf");
    SaveAs(saved);
    EXPECT_EQ(line(PeerPdfOf(saved)), marks);
    OpenForKeys(saved);
    EXPECT_EQ(line(SavePdf(QStringLiteral("worksheet-marks-again.pdf"))), marks);
    Grab(QStringLiteral("worksheet-marks-again"));
}

// AbiWord's programme of a school party, a web page whose numbered items
// stand three levels deep (each item in a list of its own inside the item
// above it), saved through "Speichern unter" as a web page and opened
// again: every item stands where it stood at the first opening. Before,
// the saved page held the numbered lists one after the other, so that
// "Schulleitung", "Rede", "Elternbeirat" and "Aufführung" stood at the
// left margin under "Begrüßung".
TEST_F(PeerDocuments, NestedNumberedItemsOfAWebPageKeepTheirLevelWhenSaved) {
    const QString first = OpenAndExport(LooksCopy(QStringLiteral("html-nested-lists.abiword.html"),
                                                  QStringLiteral("schulfest.html")));
    const QString saved = Out() + QStringLiteral("schulfest-saved.html");
    SaveAs(saved);
    const QString again = OpenAndExport(saved);
    for (const char* item : {"Begrüßung", "Schulleitung", "Rede", "Elternbeirat", "Aufführung"}) {
        SCOPED_TRACE(item);
        const auto before = FindPdfWord(PdfWords(first), QString::fromUtf8(item));
        const auto after = FindPdfWord(PdfWords(again), QString::fromUtf8(item));
        ASSERT_TRUE(before.has_value() && after.has_value()) << PdfText(again).toStdString();
        EXPECT_NEAR(after->XMin, before->XMin, 0.5);
    }
    // The first level at the list's indent, each deeper one further right.
    const auto x = [&](const char* item) {
        return FindPdfWord(PdfWords(again), QString::fromUtf8(item))->XMin;
    };
    EXPECT_LT(x("Begrüßung"), x("Schulleitung"));
    EXPECT_LT(x("Schulleitung"), x("Rede"));
}

// AbiWord's packing list for a class trip, as AbiWord writes a list it
// cannot name in RTF: each item's paragraph inside a list's number text
// group. The window's PDF shows the items, indented as the file gives
// them, and so does another program's view of the document saved as RTF.
// Before, every item was left out as a number text: the PDF held only
// "Was wir mitnehmen:", "Der Ablauf:" and "Ende der Liste.".
TEST_F(PeerDocuments, AbiWordsListItemsAreShownAndSaved) {
    OpenForKeys(LooksCopy(QStringLiteral("lists.abiword.rtf"), QStringLiteral("packliste.rtf")));
    CheckPdfAndSavedRtf(QStringLiteral("packliste"), [](const QString& pdf) {
        SCOPED_TRACE(pdf.toStdString());
        const std::vector<TPdfWord> words = PdfWords(pdf);
        const auto heading = FindPdfWord(words, QStringLiteral("Was"));
        ASSERT_TRUE(heading.has_value()) << PdfText(pdf).toStdString();
        for (const char* item :
             {"Schlafsack", "Taschenlampe", "Wanderschuhe", "Anreise", "Zimmer", "Wanderung"}) {
            const auto word = FindPdfWord(words, QString::fromUtf8(item));
            ASSERT_TRUE(word.has_value()) << item << "\n" << PdfText(pdf).toStdString();
            // At the items' indent, to the right of the text around them.
            EXPECT_GT(word->XMin, heading->XMin + 20) << item;
        }
    });
}

// The saved RTF without the times of saving and the page numbers a field
// last showed: what the document holds.
QString HeldInRtf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromLatin1(f.readAll());
    text.remove(QRegularExpression(QStringLiteral(R"(\{\\(creatim|revtim|printim)[^}]*\})")));
    text.replace(QRegularExpression(QStringLiteral(R"(\{\\fldrslt\{\d+\}\})")),
                 QStringLiteral("{\\fldrslt{#}}"));
    return text;
}

// Where two texts part, with what each has there.
std::string WhereTheyDiffer(const QString& a, const QString& b) {
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size()) return {};
    const qsizetype from = std::max<qsizetype>(0, i - 40);
    return QStringLiteral("at %1: ...%2 | ...%3")
        .arg(i)
        .arg(a.mid(from, 80), b.mid(from, 80))
        .toStdString();
}

// The words of the PDF with their pages and places to a tenth of a point.
QStringList PlacedWords(const QString& pdf) {
    QStringList out;
    for (const TPdfWord& w : PdfWords(pdf))
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(w.Page)
                   .arg(w.Text)
                   .arg(w.XMin, 0, 'f', 1)
                   .arg(w.YMin, 0, 'f', 1);
    return out;
}

// LibreOffice's documents opened through the window, the caret put where
// a teacher works (a selection made with Shift+Down), a dialog of the menu
// opened and left with "OK" without touching anything: the pages of "Als
// PDF speichern" and the saved RTF are as they were before.
TEST_F(PeerDocuments, OkInADialogWithoutAChangeLeavesTheDocumentAsItWas) {
    struct Case {
        const char* file;
        const char* at; // the caret goes to the start of this paragraph
        int lines;      // selected with Shift+Down
        const char* entry;
    } const cases[] = {
        // The headings' styles keep them with the next paragraph.
        {"minutes-outline.rtf", "Protokoll", 0, "Stilvorlagen..."},
        // Lengths the dialogs show rounded to hundredths of a centimetre: a
        // list item's hanging indent of 360 twips, margins of 1637 twips.
        {"html-nested-lists.rtf", "Obst", 0, "Absatz..."},
        {"letter-header-footer.rtf", "Absatz 1", 0, "Seite einrichten..."},
        {"pages-fields-landscape.rtf", "Punkt 1", 0, "Seite einrichten..."},
        // Text in several fonts, sizes and slants, with a word in italics.
        {"body-text-sizes.rtf", "Arabische", 2, "Zeichen"},
        // Paragraphs of different spacing, a heading and table cells.
        {"body-text-sizes.rtf", "Arabische", 2, "Absatz..."},
        {"cells-aligned.rtf", "Aufsicht", 2, "Absatz..."},
        // Centred stops over the grades' decimal stops at the same places.
        {"grades-decimal-nested.rtf", "Fach", 2, "Tabulator..."},
        // A table 9355 twips wide; selected cells of other widths.
        {"table-over-pages.rtf", "Nr.", 0, "Tabelleneigenschaften..."},
        {"merged-cells.rtf", "Ein Block", 2, "Tabelleneigenschaften..."},
        // A title kept with the next paragraph and lines that are not.
        {"minutes-outline.rtf", "Gesamtschule", 2, "Zeilen- und Seitenumbruch..."},
    };
    // The program fills its dialog registry at start; the window alone does not.
    RegisterEditorForms();
    for (const Case& c : cases) {
        const QString stem = QStringLiteral("dialog-ok-%1-%2")
                                 .arg(QFileInfo(QString::fromLatin1(c.file)).completeBaseName(),
                                      QString::fromLatin1(c.entry).remove(
                                          QRegularExpression(QStringLiteral("[^A-Za-z]"))));
        SCOPED_TRACE(stem.toStdString());
        OpenForKeys(LooksCopy(QString::fromLatin1(c.file), stem + QStringLiteral(".rtf")));
        TParagraph* par = ParStartingWith(QString::fromUtf8(c.at));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, 0);
        for (int i = 0; i < c.lines; ++i)
            Key(Qt::Key_Down, Qt::ShiftModifier);
        const QString pdfBefore = SavePdf(stem + QStringLiteral("-before.pdf"));
        // Saved twice: the first save of another program's file orders the
        // font table anew.
        SaveAs(Out() + stem + QStringLiteral("-opened.rtf"));
        const QString before = Out() + stem + QStringLiteral("-before.rtf");
        SaveAs(before);
        QAction* entry = nullptr;
        for (QAction* a : Window->findChildren<QAction*>())
            if (a->text().remove(QLatin1Char('&')) == QString::fromUtf8(c.entry)) entry = a;
        ASSERT_NE(entry, nullptr);
        bool shown = false;
        OnNextModal([&](QWidget* w) {
            shown = true;
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                const QString caption = b->text().remove(QLatin1Char('&'));
                if (b->isVisible() &&
                    caption.compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0)
                    return b->click();
            }
            ADD_FAILURE() << "no OK in " << w->windowTitle().toStdString();
            static_cast<QDialog*>(w)->reject();
        });
        entry->trigger();
        PumpEvents();
        ASSERT_TRUE(shown);
        EXPECT_EQ(
            WhereTheyDiffer(PlacedWords(SavePdf(stem + QStringLiteral("-after.pdf"))).join('\n'),
                            PlacedWords(pdfBefore).join('\n')),
            std::string());
        const QString after = Out() + stem + QStringLiteral("-after.rtf");
        SaveAs(after);
        EXPECT_EQ(WhereTheyDiffer(HeldInRtf(after), HeldInRtf(before)), std::string());
    }
}

// LibreOffice's letter: a teacher adds a word to "Absatz 1" and then puts a
// picture into "Absatz 3" through "Bild... > an Cursorposition in Text
// einfügen", at the caret or over selected words. Ctrl+Z takes the picture
// back (and brings back the words it replaced) and leaves the added word;
// Ctrl+Y puts the picture in again, as the exported PDF shows. Before,
// Ctrl+Z left the picture and took back the added word instead.
TEST_F(PeerDocuments, CtrlZTakesBackAPicturePutInAndCtrlYPutsItInAgain) {
    const QString picture = Out() + QStringLiteral("undo-picture.png");
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(QColor(0, 128, 128));
        ASSERT_TRUE(image.save(picture));
    }
    const auto pictures = [](const QString& pdf) {
        int n = 0;
        for (const QString& line : PdfImageList(pdf))
            if (line.simplified().split(QLatin1Char(' ')).value(2) == QLatin1String("image")) ++n;
        return n;
    };
    const struct {
        const char* name;
        int selected; // characters selected after the caret
    } cases[] = {{"letter-undo-picture", 0}, {"letter-undo-picture-over-words", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"), name + ".rtf"));
        TParagraph* first = ParStartingWith(QStringLiteral("Absatz 1:"));
        ASSERT_NE(first, nullptr);
        Editor()->TextCursor()->MoveTo(first, first->CharCount);
        Type(QStringLiteral(" Nachtrag"));
        TParagraph* third = ParStartingWith(QStringLiteral("Absatz 3:"));
        ASSERT_NE(third, nullptr);
        // Before "Die Schulkonferenz": "Die " is the selected words.
        Editor()->TextCursor()->MoveTo(third, 10);
        for (int i = 0; i < c.selected; ++i)
            Key(Qt::Key_Right, Qt::ShiftModifier);
        InsertPictureFile(picture);
        const QString with = SavePdf(name + QStringLiteral(".pdf"));
        ASSERT_EQ(pictures(with), 1);
        const QString line = QStringLiteral("Absatz 3: Die Schulkonferenz");

        Key(Qt::Key_Z, Qt::ControlModifier);
        const QString undone = SavePdf(name + QStringLiteral("-undone.pdf"));
        Grab(name + QStringLiteral("-undone"));
        EXPECT_EQ(pictures(undone), 0);
        EXPECT_TRUE(PdfText(undone).contains(line)) << PdfText(undone).toStdString();
        EXPECT_TRUE(PdfText(undone).contains(QStringLiteral("Nachtrag")));

        Key(Qt::Key_Y, Qt::ControlModifier);
        const QString redone = SavePdf(name + QStringLiteral("-redone.pdf"));
        EXPECT_EQ(pictures(redone), 1);
        EXPECT_EQ(PdfText(redone), PdfText(with));
    }
}

// LibreOffice's class list: a teacher adds an "X" to "Bergmann", then puts a
// copy of the row of "Albrecht" below it through the pop-up ("Kopie der
// aktuellen Tabellenzeile einfügen"). Ctrl+Z takes the copy out again and
// leaves "BergmannX"; Ctrl+Y puts the copy in again, as the exported PDF
// shows. Before, Ctrl+Z took back the "X" instead, and wrote "Bergmann"
// into the copy of Albrecht's row ("1 Bergmann Hannah").
TEST_F(PeerDocuments, CtrlZTakesBackTheCopyOfATableRowOfThePopUp) {
    OpenForKeys(LooksCopy(QStringLiteral("table-borders-heights.rtf"),
                          QStringLiteral("class-list-row-copy.rtf")));
    TParagraph* name = ParStartingWith(QStringLiteral("Bergmann"));
    ASSERT_NE(name, nullptr);
    Editor()->TextCursor()->MoveTo(name, name->CharCount);
    Type(QStringLiteral("X"));
    TParagraph* first = ParStartingWith(QStringLiteral("Albrecht"));
    ASSERT_NE(first, nullptr);
    Editor()->TextCursor()->MoveTo(first, 2);
    PumpEvents();
    QMenu* popup = Window->pmnuText();
    Q_EMIT popup->aboutToShow();
    QAction* copy = nullptr;
    for (QAction* a : popup->actions())
        if (a->text() == QStringLiteral("Kopie der aktuellen Tabellenzeile einfügen")) copy = a;
    ASSERT_TRUE(copy && copy->isVisible());
    copy->trigger();
    PumpEvents();
    // The rows of the class list as the PDF shows them.
    const auto rows = [](const QString& pdf) {
        QStringList found;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("Hannah")) || line.contains(QStringLiteral("Jonas")))
                found << line.simplified();
        return found;
    };
    const QStringList copied = rows(SavePdf(QStringLiteral("class-list-row-copy.pdf")));
    ASSERT_EQ(copied, (QStringList{"1 Albrecht Hannah", "1 Albrecht Hannah", "2 BergmannX Jonas"}));

    Key(Qt::Key_Z, Qt::ControlModifier);
    const QString undone = SavePdf(QStringLiteral("class-list-row-copy-undone.pdf"));
    Grab(QStringLiteral("class-list-row-copy-undone"));
    EXPECT_EQ(rows(undone), (QStringList{"1 Albrecht Hannah", "2 BergmannX Jonas"}));

    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(rows(SavePdf(QStringLiteral("class-list-row-copy-redone.pdf"))), copied);
}

// LibreOffice's letter: a teacher adds an "X" at the end of "Absatz 5", then
// draws a line below "Absatz 2" with Ctrl+L ("Linie"). Ctrl+Z takes the line
// out again, "Absatz 3" stands where it stood and "Absatz 5" keeps its "X";
// Ctrl+Y draws the line again, as the exported PDF shows. Before, Ctrl+Z
// left the line, took back the "X" instead and wrote the text of "Absatz 5"
// over "Absatz 3".
TEST_F(PeerDocuments, CtrlZTakesBackALineDrawnWithCtrlL) {
    OpenForKeys(
        LooksCopy(QStringLiteral("letter-header-footer.rtf"), QStringLiteral("letter-line.rtf")));
    const auto top = [](const QString& pdf, const QString& word) {
        const auto w = FindPdfWord(PdfWords(pdf), word);
        return w ? w->YMin : -1.0;
    };
    const double third = top(SavePdf(QStringLiteral("letter-line-before.pdf")), "3:");
    ASSERT_GT(third, 0);
    TParagraph* fifth = ParStartingWith(QStringLiteral("Absatz 5:"));
    ASSERT_NE(fifth, nullptr);
    Editor()->TextCursor()->MoveTo(fifth, fifth->CharCount);
    Type(QStringLiteral("X"));
    TParagraph* second = ParStartingWith(QStringLiteral("Absatz 2:"));
    ASSERT_NE(second, nullptr);
    Editor()->TextCursor()->MoveTo(second, 3);
    Key(Qt::Key_L, Qt::ControlModifier);
    const QString drawn = SavePdf(QStringLiteral("letter-line.pdf"));
    ASSERT_GT(top(drawn, "3:"), third + 10);

    Key(Qt::Key_Z, Qt::ControlModifier);
    const QString undone = SavePdf(QStringLiteral("letter-line-undone.pdf"));
    Grab(QStringLiteral("letter-line-undone"));
    EXPECT_NEAR(top(undone, "3:"), third, 0.5);
    const QString text = PdfText(undone);
    EXPECT_EQ(text.count(QStringLiteral("Absatz 5:")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Absatz 3: Die Schulkonferenz")));
    EXPECT_TRUE(text.contains(QStringLiteral("gesichert ist.X")));

    Key(Qt::Key_Y, Qt::ControlModifier);
    const QString redone = SavePdf(QStringLiteral("letter-line-redone.pdf"));
    EXPECT_NEAR(top(redone, "3:"), top(drawn, "3:"), 0.5);
    EXPECT_EQ(PdfText(redone), PdfText(drawn));
}

// LibreOffice's letter: a teacher makes "Absatz 2" bold with Ctrl+B, then
// takes the formatting of the paragraph off again ("Formatierung
// entfernen", the caret in the paragraph or the words selected). Ctrl+Z
// makes the words bold again, as the exported PDF shows. Before, Ctrl+Z
// left the paragraph plain (and at the caret took back the bold instead).
TEST_F(PeerDocuments, CtrlZGivesBackTheFormattingTakenOffAParagraph) {
    // The width of "Absatz" in the line of "2:": wider when bold.
    const auto width = [](const QString& pdf) {
        const auto words = PdfWords(pdf);
        for (size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].Text == QLatin1String("Absatz") &&
                words[i + 1].Text == QLatin1String("2:"))
                return words[i].XMax - words[i].XMin;
        return 0.0;
    };
    const struct {
        const char* name;
        bool selected;
    } cases[] = {{"letter-plain-caret", false}, {"letter-plain-selection", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"), name + ".rtf"));
        const double plain = width(SavePdf(name + QStringLiteral("-before.pdf")));
        ASSERT_GT(plain, 10);
        TParagraph* par = ParStartingWith(QStringLiteral("Absatz 2:"));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, 0);
        for (int i = 0; i < 8; ++i)
            Key(Qt::Key_Right, Qt::ShiftModifier);
        Key(Qt::Key_B, Qt::ControlModifier);
        if (!c.selected) Key(Qt::Key_End);
        const double bold = width(SavePdf(name + QStringLiteral("-bold.pdf")));
        ASSERT_GT(bold, plain + 1);
        for (QAction* a : Window->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Formatierung entfernen")) a->trigger();
        PumpEvents();
        ASSERT_NEAR(width(SavePdf(name + QStringLiteral(".pdf"))), plain, 0.3);
        Key(Qt::Key_Z, Qt::ControlModifier);
        const QString undone = SavePdf(name + QStringLiteral("-undone.pdf"));
        Grab(name + QStringLiteral("-undone"));
        EXPECT_NEAR(width(undone), bold, 0.3);
    }
}

// A line of LibreOffice's letter with an Arabic name in it, selected from
// its start to its end: the window shows the whole line in the selection's
// colour, the Arabic name too. Before, the name stood on white in the
// middle of the selection, as if it were not selected.
TEST_F(PeerDocuments, ASelectedArabicNameIsShownSelected) {
    OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"),
                          QStringLiteral("letter-arabic-selected.rtf")));
    Window->resize(1100, 900);
    PumpEvents();
    TParagraph* par = ParStartingWith(QStringLiteral("Mitteilung der Schulleitung"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    Key(Qt::Key_Return);
    Type(QStringLiteral("Vater: \u0623\u062D\u0645\u062F \u0645\u062D\u0645\u062F (Ahmed)"));
    Key(Qt::Key_Home);
    Key(Qt::Key_End, Qt::ShiftModifier);
    Editor()->viewport()->repaint();
    const QImage shown = Editor()->viewport()->grab().toImage();
    Grab(QStringLiteral("letter-arabic-selected"));
    // The selection's colour: the most frequent colour that is neither
    // white nor grey.
    QMap<QRgb, int> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.saturation() > 40 && c.value() > 150) ++colours[c.rgb()];
        }
    ASSERT_FALSE(colours.isEmpty());
    QRgb selection = colours.firstKey();
    for (auto it = colours.begin(); it != colours.end(); ++it)
        if (it.value() > colours[selection]) selection = it.key();
    // The rows of the selected line and, on them, from the first pixel of
    // that colour to the last: no pure white in between.
    int top = -1, bottom = -1, left = shown.width(), right = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) == selection) {
                if (top < 0) top = y;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(top, 0);
    int white = 0;
    for (int y = top + 2; y < bottom - 1; ++y)
        for (int x = left; x <= right; ++x)
            if (shown.pixel(x, y) == qRgb(255, 255, 255)) ++white;
    EXPECT_EQ(white, 0) << top << ".." << bottom << " x " << left << ".." << right;
}

// "z. B." and "5 €" typed with the narrow no-break space into LibreOffice's
// letter, the sentence starting a little further on each time so that the
// line's end falls everywhere near them: no line of the window's PDF ends
// with "z." or "5" and lets "B." or "€" begin the next, neither once saved
// as RTF and opened again. Before, the line ended after "z." and around the
// narrow space as at a blank.
TEST_F(PeerDocuments, ANarrowNoBreakSpaceKeepsItsNeighboursOnOneLine) {
    OpenForKeys(LooksCopy(QStringLiteral("letter-header-footer.rtf"),
                          QStringLiteral("letter-narrow-spaces.rtf")));
    TParagraph* par = ParStartingWith(QStringLiteral("Mitteilung der Schulleitung"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, par->CharCount);
    PumpEvents();
    const QString sentence = QStringLiteral(
        " Die Schulkonferenz hat in ihrer Sitzung beschlossen, dass der Unterricht am letzten "
        "Schultag");
    for (const QString& bound : {QStringLiteral("z.\u202FB."), QStringLiteral("5\u202F\u20AC")})
        for (int shift = 0; shift < 6; ++shift) {
            Key(Qt::Key_Return);
            Type(QString(shift, QLatin1Char('x')) + sentence + QLatin1Char(' ') + bound +
                 QStringLiteral(" Ende"));
        }
    const auto check = [](const QString& pdf) {
        const QStringList lines = PdfText(pdf).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString line = lines[i].trimmed(), next = lines[i + 1].trimmed();
            EXPECT_FALSE(line.endsWith(QLatin1String(" z.")) &&
                         next.startsWith(QLatin1String("B.")))
                << line.toStdString() << " / " << next.toStdString();
            EXPECT_FALSE(line.endsWith(QLatin1String(" 5")) && next.startsWith(QChar(0x20AC)))
                << line.toStdString() << " / " << next.toStdString();
        }
        // Every typed sentence is there.
        EXPECT_EQ(lines.join(QLatin1Char(' ')).count(QLatin1String("Ende")), 12);
    };
    check(SavePdf(QStringLiteral("letter-narrow-spaces.pdf")));
    const QString saved = Out() + QStringLiteral("letter-narrow-spaces-saved.rtf");
    SaveAs(saved);
    check(OpenAndExport(saved));
}

// LibreOffice's reply slip made a form: fields put behind "Name des
// Kindes:" and "Unterschrift:" through "Formularfeld einfügen...", then
// filled in "Formular-Modus" as a parent does: the surname, Tab, the
// signature, Shift+Tab back, and the first name put in front of the
// surname. The first name lands in the child's name, in the window's PDF.
// Before, Shift+Tab from the end of the filled signature went to the start
// of the signature, and the first name stood before it.
TEST_F(PeerDocuments, ShiftTabFromAFilledFieldGoesBackToTheFieldBefore) {
    OpenForKeys(LooksCopy(QStringLiteral("reply-slip-class-list.rtf"),
                          QStringLiteral("reply-slip-form.rtf")));
    RegisterFieldDialogs();
    for (const char* label : {"Name des Kindes:", "Unterschrift:"}) {
        TParagraph* par = ParStartingWith(QString::fromUtf8(label));
        ASSERT_NE(par, nullptr);
        Editor()->TextCursor()->MoveTo(par, int32_t(QString::fromUtf8(label).size()));
        Menus().mnuFormularfeld->trigger();
        PumpEvents();
        auto* dialog = dynamic_cast<TfrmWPFormularfeld*>(FormularfeldDialog());
        ASSERT_NE(dialog, nullptr);
        dialog->cbFeldname->setEditText(QString::fromUtf8(label).section(u' ', 0, 0));
        dialog->btEinfuegen->click();
        dialog->close();
        PumpEvents();
    }
    Menus().mnuFormularModus->trigger();
    PumpEvents();
    QApplication::setActiveWindow(Window.get());
    Editor()->SetFocus();
    Key(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(Editor()->CurrentEditField(), QStringLiteral("Name"));
    Type(QStringLiteral("Albrecht"));
    Key(Qt::Key_Tab);
    ASSERT_EQ(Editor()->CurrentEditField(), QStringLiteral("Unterschrift:"));
    Type(QStringLiteral("M. Albrecht"));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Editor()->CurrentEditField(), QStringLiteral("Name"));
    Type(QStringLiteral("Hannah "));
    const auto lineStarting = [](const QString& pdf, const char* start) {
        for (const QString& l : PdfText(pdf).split(QLatin1Char('\n')))
            if (l.simplified().startsWith(QString::fromUtf8(start)))
                return l.simplified().section(u'_', 0, 0).trimmed().toStdString();
        return std::string();
    };
    const QString pdf = SavePdf(QStringLiteral("reply-slip-form.pdf"));
    Grab(QStringLiteral("reply-slip-form"));
    EXPECT_EQ(lineStarting(pdf, "Name des Kindes:"), "Name des Kindes:Hannah Albrecht");
    EXPECT_EQ(lineStarting(pdf, "Unterschrift:"), "Unterschrift:M. Albrecht");
    // Leaving the fields before the window goes.
    Menus().mnuFormularModus->trigger();
    PumpEvents();
}

// "Stilvorlagen...", LibreOffice's "Heading" chosen and "Ändern": the
// style lists of the form show the longest style names whole ("Text Body"
// as the next style). Before, the form kept the width it had before the
// lists were filled and the dialog font set, and showed "ext Bod".
TEST_F(PeerDocuments, TheStyleFormShowsTheNamesOfLibreOfficesStylesWhole) {
    OpenForKeys(
        LooksCopy(QStringLiteral("letter-header-footer.rtf"), QStringLiteral("style-names.rtf")));
    std::vector<std::pair<int, int>> widths; // shown, needed
    QString next;
    OnNextModal([&](QWidget*) {
        TWPStyleDefinition* list = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TWPStyleDefinition*>(w); f && f->isVisible()) list = f;
        ASSERT_NE(list, nullptr);
        list->SelectStyle(QStringLiteral("Heading"));
        OnNextModal([&](QWidget* w) {
            auto* one = dynamic_cast<TWPOneStyleDefinition*>(w);
            ASSERT_NE(one, nullptr);
            PumpEvents(3);
            next = one->NextSel->currentText();
            for (QComboBox* names : {one->BasedOnSel, one->NextSel})
                widths.emplace_back(names->width(), names->sizeHint().width());
            one->grab().save(LookFolder() + QStringLiteral("style-names.png"));
            one->btnCancel->click();
        });
        list->btnChangeStyle->click();
        list->btnCancel->click();
    });
    for (QAction* a : Window->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Stilvorlagen...")) a->trigger();
    PumpEvents();
    EXPECT_EQ(next, QStringLiteral("Text Body"));
    ASSERT_EQ(widths.size(), 2u);
    for (const auto& [shown, needed] : widths)
        EXPECT_GE(shown, needed);
}

// LibreOffice's school handbook of some thirty pages whose footer counts
// "Seite X von Y" with page fields. Opened in the window, the fields have
// the room of two digits at once, as a full layout and the PDF give them:
// the footer was laid out while the first page was made, in the room of
// "1 von 1", and the window showed "Seite 35 von 3" with the 6 cut off
// until the next full layout. After a paragraph typed on page 3 every page
// of the PDF counts right, and the status bar has the PDF's page count.
TEST_F(PeerDocuments, APageCountOfTwoDigitsInAFooterHasItsRoomInTheWindow) {
    OpenForKeys(LooksCopy(QStringLiteral("handbook-long.rtf"), QStringLiteral("handbook.rtf")));
    const auto fieldWidths = [&] {
        QStringList out;
        TWPRTFDataCollectionBase* doc = Editor()->GetRTData();
        for (int i = 0; i < doc->Count(); ++i) {
            TWPRTFDataBlock* b = doc->Items(i);
            if (b->Kind() != wpIsFooter) continue;
            for (TParagraph* p = b->FirstPar(); p; p = p->Next())
                for (int32_t k = 0; k < p->CharCount; ++k)
                    if (TWPTextObj* o = p->GetObjectRef(k); o && o->ObjType() == wpobjTextObject)
                        out << o->Name() + QLatin1Char('=') + QString::number(o->Width());
        }
        return out.join(QLatin1Char(' '));
    };
    const QString opened = fieldWidths();
    ASSERT_TRUE(opened.contains(QStringLiteral("NUMPAGES"))) << opened.toStdString();
    Grab(QStringLiteral("handbook"));
    // What a full layout gives the fields, as the PDF has them.
    Editor()->ReformatAll(true, true);
    PumpEvents();
    EXPECT_EQ(opened, fieldWidths());

    TParagraph* onPage3 = nullptr;
    for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p && !onPage3; p = p->Next())
        if (p->pagenr == 2 && p->Lines.size() > 2) onPage3 = p;
    ASSERT_NE(onPage3, nullptr);
    Editor()->TextCursor()->MoveTo(onPage3, onPage3->CharCount);
    PumpEvents();
    Key(Qt::Key_Return);
    Type(QStringLiteral("Neu: Die Bibliothek ist jeden Tag bis 16 Uhr geöffnet, und die "
                        "Arbeitsgemeinschaften am Nachmittag nehmen noch Kinder auf."));
    const QString pdf = SavePdf(QStringLiteral("handbook-typed.pdf"));
    const int count = int(PdfPages(pdf).size());
    ASSERT_GT(count, 30);
    const QStringList pages = PdfText(pdf).split(QLatin1Char('\f'));
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(pages.value(i).simplified().contains(
            QStringLiteral("Seite %1 von %2").arg(i + 1).arg(count)))
            << i + 1;
    Window->EditorChangeCursorLine();
    PumpEvents();
    EXPECT_TRUE(Window->StatusText(2).endsWith(QStringLiteral(" von %1").arg(count)))
        << Window->StatusText(2).toStdString();
    EXPECT_EQ(opened, fieldWidths());
}

// "Seitenwechsel" typed (Ctrl+Return) before the fourth chapter of
// LibreOffice's handbook, whose headings are numbered 1. to 8.: the chapter
// starts a page as "4. Ganztag und Mensa", and the page before ends with
// its text. Before, the empty line the break left behind kept the
// heading's number: a lone "4." stood at the foot of the page before and
// the chapters counted on as 5. to 9., in the PDF and in the saved RTF as
// LibreOffice draws it.
TEST_F(PeerDocuments, APageBreakBeforeANumberedChapterKeepsTheChaptersNumbers) {
    OpenForKeys(
        LooksCopy(QStringLiteral("handbook-long.rtf"), QStringLiteral("handbook-break.rtf")));
    TParagraph* chapter = ParStartingWith(QStringLiteral("Ganztag und Mensa"));
    ASSERT_NE(chapter, nullptr);
    Editor()->TextCursor()->MoveTo(chapter, 0);
    PumpEvents();
    Key(Qt::Key_Return, Qt::ControlModifier);
    const auto check = [](const QString& pdf) {
        const QStringList pages = PdfText(pdf).split(QLatin1Char('\f'));
        int at = -1;
        for (int i = 0; i < pages.size() && at < 0; ++i)
            if (pages[i].simplified().contains(QStringLiteral("4. Ganztag und Mensa"))) at = i;
        ASSERT_GT(at, 0) << pdf.toStdString();
        // The chapter is the page's first text after the header.
        const QString page = pages[at].simplified();
        EXPECT_LT(page.indexOf(QStringLiteral("4. Ganztag und Mensa")), 60)
            << page.left(200).toStdString();
        // The page before ends with body text, not with a number.
        QStringList before = pages[at - 1].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        before.removeIf([](const QString& l) {
            return l.simplified().isEmpty() || l.contains(QStringLiteral("Seite "));
        });
        ASSERT_FALSE(before.isEmpty());
        EXPECT_FALSE(QRegularExpression(QStringLiteral("^\\d+\\.$"))
                         .match(before.last().simplified())
                         .hasMatch())
            << before.last().toStdString();
        const QString all = PdfText(pdf).simplified();
        EXPECT_TRUE(all.contains(QStringLiteral("5. Schulleben und Feste")));
        EXPECT_TRUE(all.contains(QStringLiteral("8. Organisation und Termine")));
        EXPECT_FALSE(all.contains(QStringLiteral("9. Organisation und Termine")));
    };
    check(SavePdf(QStringLiteral("handbook-break.pdf")));
    Grab(QStringLiteral("handbook-break"));
    const QString saved = Out() + QStringLiteral("handbook-break-saved.rtf");
    SaveAs(saved);
    check(PeerPdfOf(saved));
}

// A data field put behind "Name:" of LibreOffice's worksheet through
// "Datenfeld einfügen..." ("Einfügen" with the offered pupil's field) and a
// letter typed at once: the letter follows the field, before the line's
// underlined tab, in the window's PDF. Before, the caret went a step past
// the field and the letter stood behind the tab's line.
TEST_F(PeerDocuments, TextTypedAfterAnInsertedDataFieldFollowsTheField) {
    OpenForKeys(
        LooksCopy(QStringLiteral("worksheet.rtf"), QStringLiteral("worksheet-datafield.rtf")));
    RegisterFieldDialogs();
    TParagraph* par = ParStartingWith(QStringLiteral("Name:"));
    ASSERT_NE(par, nullptr);
    Editor()->TextCursor()->MoveTo(par, 5);
    Menus().mnuDatenfeld->trigger();
    PumpEvents();
    auto* dialog = dynamic_cast<TfrmWPDatenfeld*>(DatenfeldDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->btEinfuegen->click();
    dialog->close();
    PumpEvents();
    QApplication::setActiveWindow(Window.get());
    Editor()->SetFocus();
    Type(QStringLiteral("X"));
    const QString pdf = SavePdf(QStringLiteral("worksheet-datafield.pdf"));
    Grab(QStringLiteral("worksheet-datafield"));
    const QString first = PdfText(pdf).section(QLatin1Char('\n'), 0, 0).simplified();
    EXPECT_TRUE(first.startsWith(QStringLiteral("Name:X_"))) << first.toStdString();
}
