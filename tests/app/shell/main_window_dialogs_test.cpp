// The engine's formatting dialogs reached through the main window's menu:
// each opens headless in the configuration the window gives it and, closed
// with Cancel, leaves the document as it was; the symbol window inserts in
// the font of the caret's text, and the symbol and numbering windows speak
// German.
#include "main_window_fixture.h"
#include "modal_dialogs.h"
#include "pdf_tools.h"
#include "test_strings.h"

#include "app/shell/language_module.h"
#include "app/shell/main_window_export.h"
#include "engine/accessories/border_dialog.h"
#include "engine/accessories/bullet_dialog.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/outline_def_dialog.h"
#include "engine/accessories/page_setup_dialog.h"
#include "engine/accessories/paragraph_dialog.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/accessories/tabs_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_block_names.h"
#include "engine/model/wp_messages.h"
#include "platform/graphics/recording_canvas.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;
using verbora::testing::S;

namespace {

class MainWindowDialogsTest : public MainWindowFixture {
protected:
    QAction* Entry(const QString& top, const QString& caption) {
        for (QAction* t : Window->menuBar()->actions())
            if (t->text() == top && t->menu())
                for (QAction* a : t->menu()->actions())
                    if (a->text() == caption) return a;
        return nullptr;
    }
    QAction* SymbolEntry() {
        for (QAction* t : Window->menuBar()->actions())
            if (t->menu())
                for (QAction* e : t->menu()->actions())
                    if (e->text() == QStringLiteral("Symb&ol / Sonderzeichen...")) return e;
        return nullptr;
    }
    // "Als PDF speichern" into the file, the viewer not started.
    void SavePdf(const QString& file) {
        const TWPPDFLaunchProc oldLaunch = PDFLaunchHook();
        const TPdfSaveDialog oldDialog = PdfSaveDialog();
        PDFLaunchHook() = [](const QString&) {};
        PdfSaveDialog() = [file](QWidget*, const QString&, const QString&) { return file; };
        Menus().mnuSavePDF->trigger();
        PumpEvents(3);
        PDFLaunchHook() = oldLaunch;
        PdfSaveDialog() = oldDialog;
    }
};

// The captions a dialog shows, one "name=caption" line each: its title
// first, then every visible label, button and group box by object name.
// What the program writes into a label while it runs is left out.
QStringList VisibleCaptions(QWidget* form, const QStringList& changing = {}) {
    QStringList out{QStringLiteral("=") + form->windowTitle()};
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || changing.contains(name) ||
            !w->isVisibleTo(form))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            out << name + u'=' + l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << name + u'=' + b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            out << name + u'=' + g->title();
    }
    return out;
}

// What the forms showed before they had German texts.
const QStringList kEnglishCaptions = {"Insert Symbol", "Font:",
                                      "Subset:",       "Cancel",
                                      "Numbering",     " Type ",
                                      "Simple List",   "Hierarchic List",
                                      "Type:",         "Size:",
                                      "Indent:",       "Distance:",
                                      "Start with:",   "Show higher levels (legal numbering)",
                                      " Level "};

// The program's German engine texts, as its start-up loads them; the
// engine's English texts are put back for the tests after this one.
struct ProgramTexts {
    struct EnglishBack {
        ~EnglishBack() {
            WPConstsStartup();
            ResetTextBlockKindNames();
        }
    } Back; // goes after the language module
    kesto::TDataWPLanguage Language;
};

TEST_F(MainWindowDialogsTest, FormattingDialogsOpenFromTheMenuAndCancelChangesNothing) {
    struct Case {
        const char* caption;
        int slot;
        const char* form;
    };
    const Case cases[] = {
        {"&Absatz...", wpdkParagraphDialog, "WPParagraphProp"},
        {"Ta&bulator...", wpdkTabDialog, "WPTabDialog"},
        {"&Seite einrichten...", wpdkPageDialog, "WPPageProp"},
        {"&Rahmen und Schattierung...", wpdkBorderDialog, "WPParagraphBord2"},
    };

    OpenText({"Eins", "Zwei"});
    Par(0)->ASet(WPAT_IndentLeft, 567);
    const int32_t pageWidth = Editor()->Header()->LogPageWidth();
    for (const Case& c : cases) {
        ASSERT_NE(Window->WPDialogCollection.Slot(c.slot), nullptr) << c.caption;
        QAction* a = Entry(QStringLiteral("Forma&t"), QString::fromUtf8(c.caption));
        ASSERT_NE(a, nullptr) << c.caption;
        Editor()->SetModified(false);
        QString shown;
        OnNextModal([&](QWidget* w) {
            shown = w->objectName();
            if (auto* p = dynamic_cast<TWPParagraphProp*>(w)) {
                // The window's configuration: no tabs, no Apply, no control sheet.
                EXPECT_FALSE(p->PageControl->tabBar()->isVisible());
                EXPECT_FALSE(p->ButUpdate->isVisible());
                EXPECT_FALSE(p->ControlUsable());
                p->LeftIndent->SetValueAndNotify(1134);
                p->ButCancel->click();
            } else if (auto* t = dynamic_cast<TWPTabDialog*>(w)) {
                t->veInsertTab->SetValueAndNotify(1134);
                t->btnInsert->click();
                t->btnCancel->click();
            } else if (auto* g = dynamic_cast<TWPPageProp*>(w)) {
                // "headerfootermargins": the window prints headers and
                // footers, so their distances are offered; no section at
                // the cursor, so the document's page with its preview.
                EXPECT_TRUE(g->HeaderFooterShown());
                EXPECT_FALSE(g->FSectionMode);
                EXPECT_FALSE(g->PreviewPanel->isHidden());
                g->PW->SetValueAndNotify(5000);
                g->btnCancel->click();
            } else if (auto* b = dynamic_cast<TWPParagraphBord2*>(w)) {
                // The window's component starts with its own target.
                EXPECT_EQ(b->FState->fCurrApply, wpapSelection);
                b->LineClick(wpblLeft);
                b->ButCancel->click();
            } else {
                w->close();
            }
        });
        a->trigger();
        PumpEvents(3);
        EXPECT_EQ(shown, QString::fromLatin1(c.form)) << c.caption;
        EXPECT_EQ(Par(0)->AGetDef(WPAT_IndentLeft, 0), 567) << c.caption;
        EXPECT_EQ(Par(0)->TabstopCount(), 0) << c.caption;
        EXPECT_EQ(Par(0)->AGetDef(WPAT_BorderFlags, 0), 0) << c.caption;
        EXPECT_EQ(Editor()->Header()->LogPageWidth(), pageWidth) << c.caption;
        EXPECT_FALSE(Editor()->Modified()) << c.caption;
    }
}

TEST_F(MainWindowDialogsTest, ParagraphDialogByKindWritesOnOk) {
    OpenText({"Eins", "Zwei"});
    OnNextModal([](QWidget* w) {
        auto* p = dynamic_cast<TWPParagraphProp*>(w);
        ASSERT_NE(p, nullptr);
        p->LeftIndent->SetValueAndNotify(1134);
        p->ButOK->click();
    });
    EXPECT_TRUE(Window->WPDialogCollection.ExecuteFor(wpdiaParagraphProp, Editor(), QString()));
    EXPECT_EQ(Par(0)->AGetDef(WPAT_IndentLeft, 0), 1134);
    EXPECT_TRUE(Editor()->Modified());
}

TEST_F(MainWindowDialogsTest, BorderDialogByKindWritesOnOk) {
    OpenText({"Eins", "Zwei"});
    OnNextModal([](QWidget* w) {
        auto* b = dynamic_cast<TWPParagraphBord2*>(w);
        ASSERT_NE(b, nullptr);
        b->LineClick(wpblLeft);
        b->LineClick(wpblBottom);
        b->ButOK->click();
    });
    EXPECT_TRUE(Window->WPDialogCollection.ExecuteFor(wpdiaBorders, Editor(), QString()));
    EXPECT_EQ(Par(0)->AGetDef(WPAT_BorderFlags, 0) & 15, 9);
    EXPECT_EQ(Par(1)->AGetDef(WPAT_BorderFlags, 0), 0);
    EXPECT_TRUE(Editor()->Modified());
}

} // namespace

namespace {

TEST_F(MainWindowDialogsTest, SymbolWindowStaysOpenOnTopAndIsReused) {
    OpenText({"Eins"});
    QAction* a = nullptr;
    for (QAction* t : Window->menuBar()->actions())
        if (t->menu())
            for (QAction* e : t->menu()->actions())
                if (e->text() == QStringLiteral("Symb&ol / Sonderzeichen...")) a = e;
    ASSERT_NE(a, nullptr);
    auto* symbol = dynamic_cast<TWPSymbolDlgEx*>(Window->WPDialogCollection.InsertSymbol());
    ASSERT_NE(symbol, nullptr);
    Editor()->SetModified(false);
    NoDialogGuard guard;
    a->trigger();
    PumpEvents(3);
    // "modeless": no modal loop, the window shows on top and stays.
    EXPECT_EQ(guard.Shown, 0);
    QPointer<TWPSymbolDialogEx> form = symbol->Form();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    // "okbutton": the OK button is offered.
    EXPECT_FALSE(form->OKButton->isHidden());
    form->btnCancel->click();
    PumpEvents(3);
    a->trigger();
    PumpEvents(3);
    EXPECT_EQ(symbol->Form(), form.data()) << "the form is kept and reused";
    form->btnCancel->click();
    EXPECT_EQ(Par(0)->Text(), QStringLiteral("Eins"));
    EXPECT_FALSE(Editor()->Modified());
}

// A cell whose font comes from its paragraph style names no font at the
// caret: the symbol window starts in the font the cell's text is drawn in,
// so "½" is "½" in that font (not the Wingdings picture of its code), on
// the page and in the PDF, and the text typed after it stays in that font.
TEST_F(MainWindowDialogsTest, SymbolWindowInsertsInTheFontOfAStyledCell) {
    const QString file = Root() + QStringLiteral("/docs/zelle.rtf");
    WriteFile(file, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                    "{\\stylesheet{\\s0 Normal;}{\\s15\\f1\\fs28 Zelle;}}"
                    "\\trowd\\cellx4000\\cellx8000\\pard\\plain\\intbl\\s15 Note \\cell"
                    "\\pard\\plain\\intbl\\s15 Fach\\cell\\row\\pard\\plain Ende\\par}");
    Open({file});
    TParagraph* cell = Editor()->Memo()->Body()->FirstPar();
    while (cell && cell->Text() != QStringLiteral("Note "))
        cell = cell->Next();
    ASSERT_NE(cell, nullptr);
    Editor()->TextCursor()->MoveTo(cell, 5);
    QAction* a = SymbolEntry();
    ASSERT_NE(a, nullptr);
    a->trigger();
    PumpEvents(3);
    auto* symbol = dynamic_cast<TWPSymbolDlgEx*>(Window->WPDialogCollection.InsertSymbol());
    ASSERT_NE(symbol, nullptr);
    TWPSymbolDialogEx* form = symbol->Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FFontName, QStringLiteral("Times New Roman"));
    const std::vector<uint32_t>& listed = form->CharacterGrid->CodePoints();
    const auto half = std::find(listed.begin(), listed.end(), 0xBDu);
    ASSERT_NE(half, listed.end());
    form->ChooseCell(int(half - listed.begin()));
    form->OKButton->click();
    PumpEvents(3);
    Editor()->InputString(QStringLiteral("x"));
    Editor()->ReformatAll(true, true);
    PumpEvents(3);
    EXPECT_EQ(cell->Text(), QStringLiteral("Note \u00BDx"));
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    Grab(QStringLiteral("symbol_half_in_cell"));

    // The page as the window paints it: every character of the cell in the
    // cell's font.
    kesto::platform::RecordingCanvas canvas(QSize(800, 1200), 96, 96,
                                            kesto::platform::CanvasOutput::Printer);
    Editor()->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{}, 96, 96);
    QStringList fonts;
    for (const kesto::platform::CanvasRecord& r : canvas.records())
        if (r.op == kesto::platform::CanvasOp::Text &&
            (r.string().contains(u'\u00BD') || r.string().contains(u'x')))
            fonts << r.string() + u':' + r.font().name;
    EXPECT_FALSE(fonts.isEmpty());
    for (const QString& f : fonts)
        EXPECT_TRUE(f.endsWith(QStringLiteral(":Times New Roman"))) << S(f);

    // And the PDF: the character as text, no picture font.
    const QString pdf = Root() + QStringLiteral("/zelle.pdf");
    SavePdf(pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Note \u00BDx"))) << S(PdfText(pdf));
    for (const TPdfFont& f : PdfFonts(pdf))
        EXPECT_FALSE(f.Name.contains(QLatin1String("Emoji"), Qt::CaseInsensitive)) << S(f.Name);
    form->btnCancel->click();
}

// The symbol window of the symbol menu and the numbering definition of
// the numbering gallery show their captions in German, as every other
// dialog of the program does.
TEST_F(MainWindowDialogsTest, SymbolAndNumberingWindowsSpeakGerman) {
    ProgramTexts german;
    OpenText({"Eins", "Zwei"});
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));

    QAction* a = SymbolEntry();
    ASSERT_NE(a, nullptr);
    a->trigger();
    PumpEvents(3);
    auto* symbol = dynamic_cast<TWPSymbolDlgEx*>(Window->WPDialogCollection.InsertSymbol());
    ASSERT_NE(symbol, nullptr);
    TWPSymbolDialogEx* form = symbol->Form();
    ASSERT_NE(form, nullptr);
    form->grab().save(QStringLiteral("/tmp/mw_png/symbol_dialog_de.png"));
    const QStringList symbolCaptions = VisibleCaptions(form, {QStringLiteral("CharCode")});
    form->btnCancel->click();
    EXPECT_EQ(S(symbolCaptions),
              S(QStringList{"=Symbol einfügen", "labFont=Schriftart:", "labSubset=Zeichenbereich:",
                            "BackSpace=<<", "OKButton=OK", "btnCancel=Abbrechen"}));

    QStringList numberingCaptions;
    bool definitionShown = false;
    OnNextModal([&](QWidget* w) {
        auto* gallery = dynamic_cast<TWPBulletDialog*>(w);
        ASSERT_NE(gallery, nullptr);
        gallery->PageControl1->setCurrentWidget(gallery->TabSheet3);
        OnNextModal([&](QWidget* d) {
            auto* definition = dynamic_cast<TWPOutlineDefDlg*>(d);
            ASSERT_NE(definition, nullptr);
            definitionShown = true;
            PumpEvents(3);
            definition->grab().save(QStringLiteral("/tmp/mw_png/numbering_dialog_de.png"));
            numberingCaptions = VisibleCaptions(definition);
            definition->btnCancel->click();
        });
        gallery->btnCustomize->click();
        gallery->btnCancel->click();
    });
    QAction* numbering =
        Entry(QStringLiteral("Forma&t"), QStringLiteral("Nummerierung und Aufzählung..."));
    ASSERT_NE(numbering, nullptr);
    numbering->trigger();
    PumpEvents(3);
    ASSERT_TRUE(definitionShown);
    QStringList expected{"=Nummerierung",
                         "gbType= Art ",
                         "rbSimpleList=Einfache Liste",
                         "rbHierarchicList=Gegliederte Liste",
                         "gbDefinition= Definition ",
                         "labType=Art:",
                         "labText=Text:",
                         "labFont=Schriftart:",
                         "labSize=Größe:",
                         "btnSelectFont=...",
                         "btnSymbol=\u00B5",
                         "labIndent=Einzug:",
                         "labSpace=Abstand:",
                         "labStartAt=Beginnen mit:",
                         "chLegalNumbering=Übergeordnete Ebenen anzeigen (1.1.1)",
                         "rgLevel= Ebene ",
                         "btnOK=OK",
                         "btnCancel=Abbrechen"};
    for (int level = 1; level <= 9; ++level)
        expected << QStringLiteral("rbLevel%1=%1").arg(level);
    QStringList sortedShown = numberingCaptions, sortedExpected = expected;
    sortedShown.sort();
    sortedExpected.sort();
    EXPECT_EQ(S(sortedShown), S(sortedExpected));
    for (const QString& english : kEnglishCaptions) {
        for (const QString& line : symbolCaptions + numberingCaptions)
            EXPECT_NE(line.section(u'=', 1), english) << S(line);
    }
}

} // namespace

namespace {

// The picture of a widget as it paints itself now.
QImage Picture(QWidget* w) {
    return w->grab().toImage();
}

// The Format dialogs in German, as the user sees them: the numbering
// gallery's tabs and title fit its width, the shading field shows "100 %"
// whole, and the paragraph dialog's preview follows the edits.
TEST_F(MainWindowDialogsTest, FormatDialogsShowTheirTextsWholeAndThePreviewFollows) {
    ProgramTexts german;
    OpenText({"Eins", "Zwei"});
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    bool shown = false;
    OnNextModal([&](QWidget* w) {
        auto* g = dynamic_cast<TWPBulletDialog*>(w);
        ASSERT_NE(g, nullptr);
        shown = true;
        PumpEvents(3);
        g->grab().save(QStringLiteral("/tmp/mw_png/numbering_gallery_de.png"));
        EXPECT_LE(g->PageControl1->tabBar()->sizeHint().width(), g->PageControl1->width())
            << "the tabs scroll";
        QFont bold = g->font();
        bold.setBold(true);
        EXPECT_GE(g->width(), QFontMetrics(bold).horizontalAdvance(g->windowTitle()) + 100)
            << g->windowTitle().toStdString();
        g->btnCancel->click();
    });
    Entry(QStringLiteral("Forma&t"), QStringLiteral("Nummerierung und Aufzählung..."))->trigger();
    PumpEvents(3);
    EXPECT_TRUE(shown);

    shown = false;
    OnNextModal([&](QWidget* w) {
        auto* b = dynamic_cast<TWPParagraphBord2*>(w);
        ASSERT_NE(b, nullptr);
        shown = true;
        PumpEvents(3);
        b->grab().save(QStringLiteral("/tmp/mw_png/border_dialog_de.png"));
        TWPValueEdit* e = b->cpxShadingValue;
        EXPECT_EQ(e->text(), QStringLiteral("100 %"));
        // The room left of the spin button (twice the field's height).
        const int room = e->width() - 2 * e->height() - 6;
        EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), room)
            << "the field is " << e->width() << " pixels wide";
        b->ButCancel->click();
    });
    Entry(QStringLiteral("Forma&t"), QStringLiteral("&Rahmen und Schattierung..."))->trigger();
    PumpEvents(3);
    EXPECT_TRUE(shown);

    shown = false;
    OnNextModal([&](QWidget* w) {
        auto* p = dynamic_cast<TWPParagraphProp*>(w);
        ASSERT_NE(p, nullptr);
        shown = true;
        PumpEvents(3);
        QWidget* preview = p->findChild<QWidget*>(QStringLiteral("PreviewEditor"));
        ASSERT_NE(preview, nullptr);
        const QImage before = Picture(preview);
        p->cbxAlignment->setCurrentIndex(2);
        PumpEvents(3);
        const QImage centred = Picture(preview);
        EXPECT_NE(centred, before) << "the preview follows the alignment";
        p->LeftIndent->SetValueAndNotify(1701);
        PumpEvents(3);
        EXPECT_NE(Picture(preview), centred) << "the preview follows the indent";
        p->grab().save(QStringLiteral("/tmp/mw_png/paragraph_dialog_de.png"));
        p->ButCancel->click();
    });
    Entry(QStringLiteral("Forma&t"), QStringLiteral("&Absatz..."))->trigger();
    PumpEvents(3);
    EXPECT_TRUE(shown);
}

} // namespace
