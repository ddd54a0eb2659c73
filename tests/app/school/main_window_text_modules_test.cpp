// The main window's text-module commands against the real store: the
// school units registered, the program started, modules in the settings
// database of a temporary program.
#include "school_test_support.h"

#include "app/school/tb_table_window.h"
#include "app/school/text_module_dialogs.h"
#include "app/shell/main_window_fixture.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "pdf_tools.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Runs the text-module commands from a stored row to the text in the document. A test puts modules
// straight into the database, opens a text, queues a callback for the window it expects and then
// triggers the command, which blocks until that window closes. The waiting helper queues itself
// again until a modal window of the wanted type is active, so it must be set up before the trigger
// and the callback has to close the window. Results are read from the document as one flat string,
// or from the store.
template <class W> void WhenModal(std::function<void(W&)> act) {
    QTimer::singleShot(0, [act] {
        auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (!window) {
            WhenModal<W>(act);
            return;
        }
        act(*window);
    });
}

class MainWindowTextModulesTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        RegisterSchoolUnits();
        Open();
        ASSERT_TRUE(KtTextbausteine());
        // Insert() uses Data and its connection without asking, so a missing or closed database
        // has to stop the test here.
        ASSERT_TRUE(Data && Data->DBConnection.IsOpen());
        TfrmTBSelect::ForgetBounds();
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        KtUnitEntries() = {};
        KtTextModules() = {};
    }
    // Writes the row past the store, into collection 1. Code and text are bound as parameters, so
    // quotes, angle brackets and "#" arrive unchanged.
    void Insert(const QString& code, const QString& text) {
        platform::SqlQuery q(&Data->DBConnection);
        q.SetSQL("INSERT INTO Textbausteine (SammlungID, KZ, Text, Fachbereich, Wertung, M) "
                 "VALUES (1, :K, :T, '', 0, 0)");
        q.BindText("K", code);
        q.BindText("T", text);
        q.ExecSQL();
    }
    // Flattens the document for comparison: "|" between paragraphs and "#" for each object
    // character. A "#" that is really in the text looks the same, so a test using both has to know
    // which is which. Pending keystrokes are flushed first, or typed text could be missing.
    QString Body() {
        Editor()->FlushInputBuffer();
        QStringList pars;
        for (TParagraph* p = Par(0); p; p = p->NextPar()) {
            QString s;
            for (int32_t i = 0; i < p->CharCount; ++i)
                s += p->IsCharObject(i) ? QChar(u'#') : QChar(p->CharItem[size_t(i)]);
            pars << s;
        }
        return pars.join('|');
    }
    void TypeIntoEditor(const QString& text) {
        for (QChar c : text) {
            // The key code is the upper-case character, which for letters equals Qt's key
            // constant, while the event text keeps the case typed: "m" is sent as key M with text
            // "m".
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Editor(), &press);
            QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier,
                              QString(c));
            QCoreApplication::sendEvent(Editor(), &release);
        }
        Editor()->FlushInputBuffer();
    }
    // Goes through the paragraphs in document order and returns the first text object, passing
    // over objects of other kinds; null if there is none.
    TWPTextObj* FirstTextObject() {
        for (TParagraph* p = Par(0); p; p = p->NextPar())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
                    o && o->ObjType() == wpobjTextObject)
                    return o;
        return nullptr;
    }
};

} // namespace

TEST_F(MainWindowTextModulesTest, F12InsertsTheExpandedModulesOfTheCodesTyped) {
    Insert("gr", "<Er/Sie> grüßt");
    Insert("ende", "herzlich.");
    OpenText({"Hallo Welt!"});
    EXPECT_EQ(KtTextbausteine()->GetTBText("gr"), QStringLiteral("<Er/Sie> grüßt"));
    // Positions count from 0, so 6 and length 4 select "Welt" and leave the "!". The inserted text
    // replaces the selection.
    Editor()->SetSelPosLen(6, 4, true);
    WhenModal<TfrmTBNummer>([](TfrmTBNummer& d) {
        d.edTBCode->setText("gr+ende");
        d.btnOK->click();
    });
    Menus().mnuTextbausteinEinfuegen->trigger();
    // "gr+ende" names two modules, joined by a blank. "<Er/Sie>" became "Er", while the list of
    // last modules checked next keeps the joined text with its placeholder.
    EXPECT_EQ(Body(), QStringLiteral("Hallo Er grüßt herzlich.!"));
    EXPECT_EQ(KtTextbausteine()->ListeLetzteBausteine, QStringList{"<Er/Sie> grüßt herzlich."});
}

TEST_F(MainWindowTextModulesTest, F11InsertsTheModuleChosenInThePickWindow) {
    Insert("a", "Erster#Zweiter");
    OpenText({"Text "});
    Editor()->SetCPPosition(5);
    // The table's signal is emitted directly, as if row 0 had been double-clicked. The "#" in the
    // module becomes a paragraph break, which Body() shows as "|".
    WhenModal<TfrmTBSelect>([](TfrmTBSelect& w) { w.sgTB->cellDoubleClicked(0, 2); });
    Menus().mnuTextbausteineTabelle->trigger();
    EXPECT_EQ(Body(), QStringLiteral("Text Erster|Zweiter"));
}

TEST_F(MainWindowTextModulesTest, HashAfterACodeExpandsIt) {
    Insert("MFG", "Mit freundlichen Grüßen");
    OpenText({""});
    // The code is stored as "MFG" and typed in lower case, so the lookup must ignore case. The
    // typed code and its "#" are both replaced by the module.
    TypeIntoEditor("mfg#");
    EXPECT_EQ(Body(), QStringLiteral("Mit freundlichen Grüßen"));
    // An unknown word types the "#".
    OpenText({""});
    TypeIntoEditor("xyz#");
    EXPECT_EQ(Body(), QStringLiteral("xyz#"));
}

TEST_F(MainWindowTextModulesTest, SelectionSavedAsAModuleThroughTheEditor) {
    OpenText({"  Viele Grüße  "});
    // All 15 characters are selected: two blanks, the eleven of "Viele Grüße" and two blanks. The
    // editor window is expected to show the eleven without the outer blanks.
    Editor()->SetSelPosLen(0, 15, true);
    WhenModal<TfrmTBEditEx>([](TfrmTBEditEx& e) {
        EXPECT_EQ(e.edText->toPlainText(), QStringLiteral("Viele Grüße"));
        EXPECT_TRUE(e.edCode->text().isEmpty());
        // Saving is blocked while the code is empty; setting one has to enable the button before
        // the click can store the module.
        EXPECT_FALSE(e.btnSave->isEnabled());
        e.edCode->setText("vg");
        e.btnSave->click();
    });
    Menus().pmnuTBNurText->trigger();
    EXPECT_EQ(KtTextbausteine()->GetTBText("vg"), QStringLiteral("Viele Grüße"));
}

TEST_F(MainWindowTextModulesTest, ChoiceFieldTakesTheRawModuleText) {
    Insert("f", "Fehlt oft#");
    OpenText({"Vorher  nachher"});
    Editor()->SetCPPosition(7);
    Menus().mnuTextblockauswahlfeld->trigger();
    TWPTextObj* field = FirstTextObject();
    ASSERT_TRUE(field);
    ASSERT_EQ(field->Name(), QStringLiteral("TEXTBLOCKAUSWAHLFELD"));
    // The cursor is moved away from the field, so the result shows that the text goes in at the
    // field and not at the cursor.
    Editor()->SetCPPosition(0);
    WhenModal<TfrmTBSelect>([](TfrmTBSelect& w) { w.sgTB->cellDoubleClicked(0, 1); });
    bool ignore = false;
    // The click handler is called directly and opens the pick window, which is why the callback is
    // queued above. Afterwards the field's name is empty, so it no longer counts as an unfilled
    // choice field.
    Editor()->OnTextObjectClick(Editor(), field, nullptr, ignore);
    EXPECT_TRUE(field->Name().isEmpty());
    // Not expanded: the "#" is still there.
    EXPECT_EQ(Body(), QStringLiteral("Vorher #Fehlt oft# nachher"));
    EXPECT_EQ(KtTextbausteine()->ListeLetzteBausteine, QStringList{"Fehlt oft#"});
}

TEST_F(MainWindowTextModulesTest, ClosingThePickWindowFromTheMainWindowCancelsIt) {
    Insert("a", "Text a");
    OpenText({"Hallo"});
    EXPECT_EQ(KtTBSelect(), nullptr);
    WhenModal<TfrmTBSelect>([this](TfrmTBSelect& w) {
        // The global pointer is set while the pick window is open and null before and after.
        // Closing through the main window has to end the command without inserting anything.
        EXPECT_EQ(KtTBSelect(), &w);
        Window->CloseTBSelect();
    });
    Menus().mnuTextbausteineTabelle->trigger();
    EXPECT_EQ(Body(), QStringLiteral("Hallo"));
    EXPECT_EQ(KtTBSelect(), nullptr);
}

TEST_F(MainWindowTextModulesTest, CollectionCommandOpensTheTableWindow) {
    Insert("a", "Text a");
    Insert("b", "Text b");
    OpenText({"Hallo"});
    QStringList codes;
    QString title;
    QRect place;
    WhenModal<TfrmTBTabelle>([&](TfrmTBTabelle& w) {
        // Title, position and codes are read while the window is open, since the checks run after
        // the command has closed it.
        title = w.windowTitle();
        place = w.geometry();
        for (int r = 0; r < w.sgTB->rowCount(); ++r)
            codes << w.sgTB->item(r, 0)->text();
        w.actBeenden->trigger();
    });
    Menus().mnuTextbausteinsammlung->trigger();
    EXPECT_EQ(title, QStringLiteral("Textbausteinsammlung bearbeiten"));
    EXPECT_EQ(codes, (QStringList{"a", "b"}));
    // Over the main window.
    EXPECT_EQ(place.topLeft(), Window->geometry().topLeft());
    EXPECT_EQ(Body(), QStringLiteral("Hallo"));
}

TEST_F(MainWindowTextModulesTest, EachHashOfAModuleIsANewLineOnScreenAndInThePdf) {
    // Texts of a teacher's own collection: something in angle brackets that
    // no placeholder fills looks like markup to a reader that guesses, which
    // read the text as a web page and turned its line breaks into blanks.
    Insert("gruss", QString::fromUtf8("Mit freundlichen Grüßen#<Lehrer>#Klassenleitung"));
    Insert("note", QString::fromUtf8("Die Note ist <gut>#Weiter so!"));
    Insert("zwei", QString::fromUtf8("Erste Zeile#Zweite Zeile – ☐ ja"));
    struct Case {
        const char* code;
        const char* body;
    };
    const Case cases[] = {
        {"gruss", "Mit freundlichen Grüßen|<Lehrer>|Klassenleitung"},
        {"note", "Die Note ist <gut>|Weiter so!"},
        {"zwei", "Erste Zeile|Zweite Zeile – ☐ ja"},
    };
    for (const Case& c : cases) {
        // By the number dialog (F12) and by the code typed with "#".
        for (int how = 0; how < 2; ++how) {
            // A fresh empty document for each pass, so Body() holds just the module inserted in
            // that pass.
            OpenText({""});
            if (how == 0) {
                const QString code = QString::fromLatin1(c.code);
                WhenModal<TfrmTBNummer>([code](TfrmTBNummer& d) {
                    d.edTBCode->setText(code);
                    d.btnOK->click();
                });
                Menus().mnuTextbausteinEinfuegen->trigger();
            } else {
                TypeIntoEditor(QString::fromLatin1(c.code) + "#");
            }
            EXPECT_EQ(Body(), QString::fromUtf8(c.body)) << c.code << " " << how;
        }
    }
    // The first one as the user sees it, and in the PDF: one line each.
    Window->resize(900, 600);
    OpenText({""});
    TypeIntoEditor("gruss#");
    Editor()->ReformatAll(true, true);
    PumpEvents();
    Editor()->viewport()->repaint();
    QDir().mkpath("/tmp/mw_png");
    Window->grab().toImage().save("/tmp/mw_png/text_module_lines.png");
    const QString pdf = Root() + "/gruss.pdf";
    const TWPPDFLaunchProc launch = PDFLaunchHook();
    // Exporting would hand the finished PDF to a viewer; the empty hook keeps that from happening
    // and the old one is put back right after.
    PDFLaunchHook() = [](const QString&) {};
    Window->ExportPDF(pdf);
    PDFLaunchHook() = launch;
    // The list is searched for whole lines, so two module lines run together with a blank between
    // them would not match.
    const QStringList lines = PdfText(pdf).split(u'\n');
    for (const char* line : {"Mit freundlichen Grüßen", "<Lehrer>", "Klassenleitung"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n"
                                                             << lines.join('\n').toStdString();
}
