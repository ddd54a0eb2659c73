// The program's small editor dialogs, each reached through the main
// window's command as the user reaches it and answered off screen; the
// form background's text forms as plain functions.
#include "school_test_support.h"

#include "app/school/editor_dialogs.h"
#include "app/school/watermark_dialog.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/main_window_export.h"
#include "app/shell/main_window_fixture.h"
#include "engine/document/data_cursor.h"
#include "engine/document/format_options.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"
#include "pdf_tools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// Answers the next modal dialog of type W.
template <class W> void WhenModal(std::function<void(W&)> act) {
    // A zero timer fires once an event loop runs, so this must be called before the command that
    // opens the dialog. The answer then runs inside the dialog's own modal loop, while Run is
    // still blocked in trigger().
    QTimer::singleShot(0, [act] {
        auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (!window) {
            // No modal widget yet, or one of another type: the timer is set again on each pass
            // until a W is active. A caller should therefore arm one answer per dialog it opens,
            // as one left over would answer the next W.
            WhenModal<W>(act);
            return;
        }
        act(*window);
    });
}

// Each test arms its answer with WhenModal, then calls Run with the command's text. Run returns
// only after the dialog has closed, so locals captured by reference stay alive and the checks can
// follow directly.
class EditorDialogsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The unit and text module tables and the view flags are global to the process; TearDown
        // puts them back so that no test sees another's entries.
        RegisterSchoolUnits();
        // The dialogs' pictures go here for looking at. No test checks them, and QPixmap::save
        // only returns false when the folder is missing.
        QDir().mkpath("/tmp/mw_png");
    }
    void TearDown() override {
        KtViewFlags() = TKtViewFlags{};
        MainWindowFixture::TearDown();
        // Emptied after the base TearDown, so that whatever it takes down still finds the entries
        // it was set up with.
        KtUnitEntries() = {};
        KtTextModules() = {};
    }
    QAction* Command(const QString& text) {
        // The text must match exactly, including the three dots of "Auswahltext...", and the first
        // match wins. A missing command is a non-fatal failure: Run then skips the trigger and the
        // test goes on to its own checks.
        for (QAction* a : Window->findChildren<QAction*>())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no command " << text.toStdString();
        return nullptr;
    }
    void Run(const QString& text) {
        if (QAction* a = Command(text)) a->trigger();
        // Handles events still queued after the dialog has closed, before the caller looks at the
        // document.
        PumpEvents();
    }
    static bool Same(const TKtViewFlags& a, const TKtViewFlags& b) {
        // Compares field by field, so a switch added to TKtViewFlags has to be added here too, or
        // a change in it goes unnoticed.
        return a.TPKAZ == b.TPKAZ && a.Formatzeichen == b.Formatzeichen &&
               a.Leerzeichen == b.Leerzeichen && a.Gitterlinien == b.Gitterlinien &&
               a.Feldmarkierungen == b.Feldmarkierungen && a.Textmarken == b.Textmarken &&
               a.Werkzeugleiste == b.Werkzeugleiste;
    }
};

} // namespace

TEST(WatermarkVars, TextFormsAsTables) {
    // The first text is file;x;y;b;h and the second left;top;right;bottom. In "a.bmp;x;;-5" the
    // "x" and the empty part become 0, -5 lands in B, and the absent H is 0. In the last row the
    // numbers too long for 32 bits also become 0, while the parts after them keep their places.
    const struct {
        const char* hg;
        const char* rm4;
        const char* file;
        int32_t x, y, b, h, l, t, r, u;
    } cases[] = {
        {"bild.png;100;200;300;400", "10;20;30;40", "bild.png", 100, 200, 300, 400, 10, 20, 30, 40},
        {"", "", "", 0, 0, 0, 0, 0, 0, 0, 0},
        {"a.bmp;x;;-5", "1;2", "a.bmp", 0, 0, -5, 0, 1, 2, 0, 0},
        {"b.jpg;1234567890123456789012345678901234567890;7", "-3;99999999999999999999999999999;4;5",
         "b.jpg", 0, 7, 0, 0, -3, 0, 4, 5},
    };
    for (const auto& c : cases) {
        const WatermarkVars v = KtParseWatermarkVars(c.hg, c.rm4);
        EXPECT_EQ(v.File, QString::fromLatin1(c.file)) << c.hg;
        // Compared as one vector, so a failure prints all eight numbers together and a shift by
        // one place is easy to see.
        EXPECT_EQ((std::vector<int32_t>{v.X, v.Y, v.B, v.H, v.Links, v.Oben, v.Rechts, v.Unten}),
                  (std::vector<int32_t>{c.x, c.y, c.b, c.h, c.l, c.t, c.r, c.u}))
            << c.hg << " " << c.rm4;
    }
    // 10,000 parts: the first five count.
    QStringList many{"viel.png"};
    // The list is viel.png, 1, 2, ... 9999. The fifth part is thus 4 and becomes H; without the
    // file name the fourth part is 4 and becomes Unten.
    for (int i = 1; i < 10000; ++i)
        many << QString::number(i);
    const WatermarkVars v = KtParseWatermarkVars(many.join(';'), many.mid(1).join(';'));
    EXPECT_EQ(v.File, "viel.png");
    EXPECT_EQ(v.H, 4);
    EXPECT_EQ(v.Unten, 4);

    // The file name is trimmed, "x" is written as 0, and a negative number is kept.
    EXPECT_EQ(KtWatermarkText(" bild.png ", "100", "x", "3", "-4"), "bild.png;100;0;3;-4");
    // The entry "<kein>" stands for no picture, so the whole text is empty whatever the numbers
    // are.
    EXPECT_EQ(KtWatermarkText("<kein>", "1", "2", "3", "4"), QString());
    EXPECT_EQ(KtFrameText(10, 20, 30, 40), "10;20;30;40");
    // A frame needs all four distances above 0; a single 0 or negative one empties the text.
    EXPECT_EQ(KtFrameText(10, 0, 30, 40), QString());
    EXPECT_EQ(KtFrameText(10, 20, -1, 40), QString());
}

TEST(WatermarkVars, PictureListInGroups) {
    QTemporaryDir dir;
    for (const char* name : {"b.png", "a.jpg", "c.BMP", "d.wmf", "e.txt", "f.gif"})
        WriteFile(dir.filePath(name), "x");
    // The .txt and .gif files are left out, and the upper-case ending of c.BMP still counts. Of
    // six files four remain, plus "<kein>" in front.
    const QStringList list = KtWatermarkPictures(dir.path());
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0], "<kein>");
    // The order goes by file type first: bmp, wmf, jpg, png. That is why a.jpg comes after d.wmf.
    EXPECT_EQ(list[1], "c.BMP");
    EXPECT_EQ(list[2], "d.wmf");
    EXPECT_EQ(list[3], "a.jpg");
    EXPECT_EQ(list[4], "b.png");
    // Without a folder only "<kein>" is offered; the working directory is not listed instead.
    EXPECT_EQ(KtWatermarkPictures(QString()), QStringList{"<kein>"});
}

TEST_F(EditorDialogsTest, EditorOptionsStandardValues) {
    Open();
    // Each switch starts opposite to its standard value, so an applied or a discarded reset shows
    // in every one of them. The exception is Werkzeugleiste, which the reset leaves alone and
    // which starts off.
    TKtViewFlags before;
    before.Formatzeichen = false;
    before.Leerzeichen = false;
    before.Gitterlinien = false;
    before.Feldmarkierungen = true;
    before.TPKAZ = false;
    before.Textmarken = true;
    before.Werkzeugleiste = false;
    KtViewFlags() = before;
    // "Standardwerte", then "Abbrechen": nothing changes.
    Ui.TaskAnswer = kTaskFirstCommandLink; // "Einstellungen zurücksetzen"
    bool recommendedShown = false;
    int beeps = Ui.Beeps;
    WhenModal<TfrmKtVUVOptions>([&](TfrmKtVUVOptions& f) {
        // The click asks its question at once and Ui.TaskAnswer answers it, so the boxes can be
        // read on the next line.
        f.btStandard->click();
        recommendedShown = f.cbShowCR->isChecked() && f.cbShowGridlines->isChecked() &&
                           !f.cbShowFields->isChecked() && !f.cbShowToolbar->isChecked();
        f.btAbbrechen->click();
    });
    Run(QStringLiteral("Textverarbeitung anpassen..."));
    // The beeps of a run with the reset accepted, taken as a difference because Ui.Beeps keeps
    // counting. The declined run below must give exactly one fewer.
    const int resetBeeps = Ui.Beeps - beeps;
    EXPECT_TRUE(recommendedShown);
    EXPECT_TRUE(Same(KtViewFlags(), before));
    // Fatal on another count, as the next line reads element 0.
    ASSERT_EQ(Ui.Instructions.size(), 1);
    EXPECT_EQ(Ui.Instructions[0], "Einstellungen zurücksetzen");
    EXPECT_EQ(Ui.Tasks[0].CommandLinks, (QStringList{"Einstellungen zurücksetzen", "Abbrechen"}));
    // The preselected button is the second link, "Abbrechen", so confirming without a choice does
    // not reset anything.
    EXPECT_EQ(Ui.Tasks[0].DefaultButton, kTaskFirstCommandLink + 1);

    // Declining the question leaves the boxes, and the reset's beep is
    // not heard.
    Ui.TaskAnswer = kTaskFirstCommandLink + 1;
    bool unchanged = false;
    beeps = Ui.Beeps;
    WhenModal<TfrmKtVUVOptions>([&](TfrmKtVUVOptions& f) {
        f.btStandard->click();
        unchanged = !f.cbShowCR->isChecked() && f.cbShowFields->isChecked();
        f.btOK->click();
    });
    Run(QStringLiteral("Textverarbeitung anpassen..."));
    EXPECT_TRUE(unchanged);
    EXPECT_TRUE(Same(KtViewFlags(), before));
    EXPECT_EQ(Ui.Beeps - beeps, resetBeeps - 1);

    // "Standardwerte", then OK.
    Ui.TaskAnswer = kTaskFirstCommandLink;
    WhenModal<TfrmKtVUVOptions>([&](TfrmKtVUVOptions& f) {
        f.btStandard->click();
        f.grab().save("/tmp/mw_png/optionen.png");
        f.btOK->click();
    });
    Run(QStringLiteral("Textverarbeitung anpassen..."));
    const TKtViewFlags& now = KtViewFlags();
    EXPECT_TRUE(now.Formatzeichen);
    EXPECT_TRUE(now.Leerzeichen);
    EXPECT_TRUE(now.Gitterlinien);
    EXPECT_TRUE(now.TPKAZ);
    EXPECT_FALSE(now.Feldmarkierungen);
    EXPECT_FALSE(now.Textmarken);
    EXPECT_FALSE(now.Werkzeugleiste) << "the toolbar box stays";
}

TEST_F(EditorDialogsTest, SelectionTextThroughTheLinkDialog) {
    OpenText({QStringLiteral("Gruß: ")});
    // "Gruß: " has six characters, so position 6 is the end of the text.
    Editor()->SetCPPosition(6);
    // Something is inserted only with OK and both texts filled; the rows leave out one of the
    // three conditions at a time.
    const struct {
        const char* text;
        const char* link;
        bool ok;
        bool inserted;
    } cases[] = {
        {"Guten Tag", "Hallo,Tach,\"Moin Moin\"", true, true},
        {"Guten Tag", "", true, false},
        {"", "Hallo", true, false},
        {"Guten Tag", "Hallo", false, false},
    };
    for (const auto& c : cases) {
        // Puts the plain text back, otherwise the link inserted by an earlier row would be counted
        // in the later ones.
        Editor()->SetAsString(QStringLiteral("Gruß: "));
        Editor()->SetCPPosition(6);
        QString caption, label1, label2;
        WhenModal<TfrmKtVUVHyperlink>([&](TfrmKtVUVHyperlink& f) {
            caption = f.windowTitle();
            label1 = f.lbTextLabel->text();
            label2 = f.lbLinkLabel->text();
            f.edLinkText->setText(QString::fromUtf8(c.text));
            f.edLinkURL->setText(QString::fromUtf8(c.link));
            if (c.ok) f.grab().save("/tmp/mw_png/auswahltext.png");
            (c.ok ? f.btOK : f.btAbbrechen)->click();
        });
        Run(QStringLiteral("Auswahltext..."));
        EXPECT_EQ(caption, "Auswahltext einfügen");
        EXPECT_EQ(label1, "Standardtext");
        EXPECT_EQ(label2, "Auswahlmöglichkeiten (durch Komma getrennt)");
        int links = 0;
        QString url;
        // A link in the text has an opening and a closing object. Only the opening one is counted,
        // so one inserted link gives 1 and not 2, and its Source is the text typed as the link.
        for (TParagraph* p = Par(0); p; p = p->NextPar())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr)
                    if (o->ObjType() == wpobjHyperlink && !o->IsClosing()) {
                        ++links;
                        url = o->Source();
                    }
        EXPECT_EQ(links, c.inserted ? 1 : 0) << c.text << "|" << c.link << "|" << c.ok;
        if (c.inserted) {
            EXPECT_EQ(url, QString::fromUtf8(c.link));
        }
    }
}

TEST(LinkDialog, ReturnsTrueOnlyWithOkAndBothTexts) {
    const struct {
        const char* text;
        const char* link;
        bool ok;
        bool result;
    } cases[] = {{"a", "b", true, true},
                 {"a", "", true, false},
                 {"", "b", true, false},
                 {"a", "b", false, false}};
    for (const auto& c : cases) {
        TfrmKtVUVHyperlink form;
        // The form's own captions; the "Auswahltext..." command shows others in their place.
        EXPECT_EQ(form.lbText, "Text");
        EXPECT_EQ(form.lbLink, "Link");
        // The form is at hand here, so a plain timer is enough. It is set before execute(), whose
        // modal loop lets it fire.
        QTimer::singleShot(0, [&] {
            form.edLinkText->setText(c.text);
            form.edLinkURL->setText(c.link);
            (c.ok ? form.btOK : form.btAbbrechen)->click();
        });
        EXPECT_EQ(form.execute(), c.result) << c.text << "|" << c.link << "|" << c.ok;
        // Both texts are handed back even after "Abbrechen" or with one of them empty, so a caller
        // has to go by the result of execute().
        EXPECT_EQ(form.LinkText, QString::fromLatin1(c.text));
        EXPECT_EQ(form.LinkURL, QString::fromLatin1(c.link));
    }
}

TEST_F(EditorDialogsTest, LineAndPageBreakControlOnSeveralParagraphs) {
    OpenText({QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei"),
              QStringLiteral("vier")});
    // FormatOptions gives a set to change and hand back with SetFormatOptions. It starts opposite
    // to what the dialog should leave: keeping ignored, widows and orphans not avoided.
    TWPFormatOptions options = Editor()->FormatOptions();
    options.insert(wpfIgnoreKeep);
    options.insert(wpfIgnoreKeepN);
    options.erase(wpfAvoidWidows);
    options.erase(wpfAvoidOrphans);
    Editor()->SetFormatOptions(options);
    // "zwei" to "drei" selected.
    Editor()->SetSelStart(6);
    // Each paragraph end counts as one position, so "zwei" starts at 5 and "drei" at 10. Start 6
    // with length 8 reaches from inside "zwei" to 14, the end of "drei".
    Editor()->SetSelLength(8);
    ASSERT_TRUE(Editor()->IsSelected());
    // Starts as the opposite of the expected value, so the check also fails if the answer never
    // ran.
    bool orphansShown = true;
    WhenModal<TfrmKtVUVAbsatzkontrolle>([&](TfrmKtVUVAbsatzkontrolle& f) {
        orphansShown = f.cbAKOrphans->isChecked();
        f.cbAKOrphans->setChecked(true);
        f.cbAKKeepN->setChecked(true);
        f.cbAKKeep->setChecked(true);
        f.grab().save("/tmp/mw_png/absatzkontrolle.png");
        f.btOK->click();
    });
    Run(QStringLiteral("Zeilen- und Seitenumbruch..."));
    EXPECT_FALSE(orphansShown);
    // Two digits, keep with next and then keep together; an attribute the paragraph does not hold
    // counts as 0. "01" thus means keep together only.
    const auto keep = [this](int n) {
        int32_t a = 0, b = 0;
        return QStringLiteral("%1%2")
            .arg(Par(n)->AGet(WPAT_ParKeepN, a) ? a : 0)
            .arg(Par(n)->AGet(WPAT_ParKeep, b) ? b : 0);
    };
    EXPECT_EQ(keep(0), "00");
    EXPECT_EQ(keep(1), "11");
    EXPECT_EQ(keep(2), "11");
    EXPECT_EQ(keep(3), "00");
    options = Editor()->FormatOptions();
    // One box, cbAKOrphans, drives both the widow and the orphan option. The wpfIgnore options
    // must go as well, since the switches set on the paragraphs are ignored while they are in the
    // set.
    EXPECT_TRUE(options.contains(wpfAvoidWidows));
    EXPECT_TRUE(options.contains(wpfAvoidOrphans));
    EXPECT_FALSE(options.contains(wpfIgnoreKeep));
    EXPECT_FALSE(options.contains(wpfIgnoreKeepN));

    // Removed again from both, shown checked from the cursor paragraph.
    options.insert(wpfIgnoreKeepN);
    Editor()->SetFormatOptions(options);
    Editor()->SetSelStart(6);
    Editor()->SetSelLength(8);
    bool keepShown = false;
    WhenModal<TfrmKtVUVAbsatzkontrolle>([&](TfrmKtVUVAbsatzkontrolle& f) {
        keepShown =
            f.cbAKKeepN->isChecked() && f.cbAKKeep->isChecked() && f.cbAKOrphans->isChecked();
        f.cbAKOrphans->setChecked(false);
        f.cbAKKeepN->setChecked(false);
        f.cbAKKeep->setChecked(false);
        f.btOK->click();
    });
    Run(QStringLiteral("Zeilen- und Seitenumbruch..."));
    EXPECT_TRUE(keepShown);
    EXPECT_EQ(keep(1), "00");
    EXPECT_EQ(keep(2), "00");
    options = Editor()->FormatOptions();
    EXPECT_FALSE(options.contains(wpfAvoidWidows));
    // The ignore option put back above is cleared even though this time the box was switched off.
    EXPECT_FALSE(options.contains(wpfIgnoreKeepN));

    // Without a selection: only the cursor's paragraph.
    Editor()->HideSelection();
    // "vier" starts at 15, so 16 lies inside the last paragraph.
    Editor()->SetCPPosition(16);
    ASSERT_FALSE(Editor()->IsSelected());
    WhenModal<TfrmKtVUVAbsatzkontrolle>([&](TfrmKtVUVAbsatzkontrolle& f) {
        f.cbAKKeep->setChecked(true);
        f.btOK->click();
    });
    Run(QStringLiteral("Zeilen- und Seitenumbruch..."));
    // "drei" was part of the earlier selection and must not be touched now.
    EXPECT_EQ(keep(2), "00");
    EXPECT_EQ(keep(3), "01");
}

// Two selected paragraphs of which one is kept with the next: the boxes
// show the cursor paragraph's switches, and OK without a change leaves
// each paragraph's own as it was.
TEST_F(EditorDialogsTest, LineAndPageBreakControlOkOverMixedParagraphsChangesNothing) {
    // Once the kept paragraph is the one without the cursor and once the one with it. The box
    // shows off in the first pass and on in the second, and neither state may spread to the other
    // paragraph.
    for (int kept : {0, 1}) {
        SCOPED_TRACE(kept);
        OpenText({QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")});
        Par(kept)->ASet(WPAT_ParKeepN, 1);
        // "eins" to "zwei" selected, the cursor in "zwei".
        Editor()->SetSelStart(2);
        // From 2 to 7, that is from inside "eins" to inside "zwei", which starts at 5.
        Editor()->SetSelLength(5);
        ASSERT_TRUE(Editor()->IsSelected());
        WhenModal<TfrmKtVUVAbsatzkontrolle>([&](TfrmKtVUVAbsatzkontrolle& f) { f.btOK->click(); });
        Run(QStringLiteral("Zeilen- und Seitenumbruch..."));
        for (int n = 0; n < 3; ++n) {
            int32_t v = 0;
            // The result of AGet tells whether the paragraph holds the attribute at all, so a
            // stored 0 would fail here too, not only a 1.
            EXPECT_EQ(Par(n)->AGet(WPAT_ParKeepN, v), n == kept) << n;
            EXPECT_FALSE(Par(n)->AGet(WPAT_ParKeep, v)) << n;
        }
        // Closes the window so that the next pass opens its text in a fresh one.
        Window.reset();
    }
}

TEST_F(EditorDialogsTest, DocumentVariable) {
    OpenText({QStringLiteral("x")});
    QString caption;
    WhenModal<TfrmKtWPRTFVariableSet>([&](TfrmKtWPRTFVariableSet& f) {
        caption = f.windowTitle();
        f.eName->setText("Klasse");
        f.eWert->setText("4b");
        f.grab().save("/tmp/mw_png/dokumentvariable.png");
        f.btOK->click();
    });
    Run(QStringLiteral("Dokumentvariable..."));
    // The leading space belongs to the title.
    EXPECT_EQ(caption, " Dokumentvariable einfügen");
    EXPECT_EQ(ReadRTFVariable(Editor(), "Klasse"), "4b");
    // The name already exists with "4b", so a value written despite "Abbrechen" would show as
    // "5a".
    WhenModal<TfrmKtWPRTFVariableSet>([&](TfrmKtWPRTFVariableSet& f) {
        f.eName->setText("Klasse");
        f.eWert->setText("5a");
        f.btAbbrechen->click();
    });
    Run(QStringLiteral("Dokumentvariable..."));
    EXPECT_EQ(ReadRTFVariable(Editor(), "Klasse"), "4b");
}

TEST_F(EditorDialogsTest, FormBackgroundReadsAndWritesTheVariables) {
    OpenText({QStringLiteral("Formular")});
    const QString pictures = Root() + "/vorlagen/bilder";
    // The dialog fills its list from this folder, so it is set and filled before the command runs.
    // The files hold no real picture data; their names are enough for the list.
    KtProg()->SetTemplateImageDir(pictures);
    WriteFile(pictures + "/bild.png", "png");
    WriteFile(pictures + "/logo.jpg", "jpg");
    WriteRTFVariable(Editor(), "HG", "bild.png;100;200;300;400");
    WriteRTFVariable(Editor(), "RM4", "50;60;70;80");
    QString file, x, y, b, h;
    int l = 0, t = 0, r = 0, u = 0, breite = 0;
    bool screen = false, breiteEnabled = true;
    QStringList items;
    WhenModal<TfrmKtVUVWatermark>([&](TfrmKtVUVWatermark& f) {
        file = f.eWasserzeichenFile->currentText();
        for (int i = 0; i < f.eWasserzeichenFile->count(); ++i)
            items << f.eWasserzeichenFile->itemText(i);
        x = f.eWasserzeichenX->text();
        y = f.eWasserzeichenY->text();
        b = f.eWasserzeichenB->text();
        h = f.eWasserzeichenH->text();
        l = f.eRahmenLinks->value();
        t = f.eRahmenOben->value();
        r = f.eRahmenRechts->value();
        u = f.eRahmenUnten->value();
        screen = f.eWasserzeichenScreen->isChecked();
        breite = f.eRahmenBreite->value();
        breiteEnabled = f.eRahmenBreite->isEnabled();
        f.grab().save("/tmp/mw_png/formularhintergrund.png");
        f.btOK->click();
    });
    Run(QStringLiteral("Hintergrundbild / Rahmen..."));
    EXPECT_EQ(file, "bild.png");
    // The jpg group comes before the png group, as in KtWatermarkPictures, although "bild" sorts
    // before "logo".
    EXPECT_EQ(items, (QStringList{"<kein>", "logo.jpg", "bild.png"}));
    EXPECT_EQ((QStringList{x, y, b, h}), (QStringList{"100", "200", "300", "400"}));
    EXPECT_EQ((std::vector<int>{l, t, r, u}), (std::vector<int>{50, 60, 70, 80}));
    // These two controls have no part in "HG" or "RM4", so what is checked is their fixed initial
    // state.
    EXPECT_TRUE(screen);
    EXPECT_EQ(breite, 1);
    EXPECT_FALSE(breiteEnabled);
    // OK without a change writes both texts back exactly as they were read.
    EXPECT_EQ(ReadRTFVariable(Editor(), "HG"), "bild.png;100;200;300;400");
    EXPECT_EQ(ReadRTFVariable(Editor(), "RM4"), "50;60;70;80");

    // Numbers that are none become 0; a frame distance of 0 empties "RM4".
    WhenModal<TfrmKtVUVWatermark>([&](TfrmKtVUVWatermark& f) {
        f.eWasserzeichenX->setText("abc");
        // Not a whole number, so it becomes 0 and not 12.
        f.eWasserzeichenH->setText("12,5");
        f.eRahmenOben->setValue(0);
        f.btOK->click();
    });
    Run(QStringLiteral("Hintergrundbild / Rahmen..."));
    EXPECT_EQ(ReadRTFVariable(Editor(), "HG"), "bild.png;0;200;300;0");
    // The distances were 50, 0, 70 and 80; the single 0 drops the other three as well.
    EXPECT_EQ(ReadRTFVariable(Editor(), "RM4"), QString());

    // A picture no longer in the folder shows "<kein>"; OK empties "HG".
    QFile::remove(pictures + "/bild.png");
    WhenModal<TfrmKtVUVWatermark>([&](TfrmKtVUVWatermark& f) {
        file = f.eWasserzeichenFile->currentText();
        f.btOK->click();
    });
    Run(QStringLiteral("Hintergrundbild / Rahmen..."));
    EXPECT_EQ(file, "<kein>");
    EXPECT_EQ(ReadRTFVariable(Editor(), "HG"), QString());

    // Cancel writes nothing.
    WriteRTFVariable(Editor(), "HG", "logo.jpg;1;2;3;4");
    WhenModal<TfrmKtVUVWatermark>([&](TfrmKtVUVWatermark& f) {
        // Index 0 is "<kein>", which would empty "HG" if OK were pressed.
        f.eWasserzeichenFile->setCurrentIndex(0);
        f.btAbbrechen->click();
    });
    Run(QStringLiteral("Hintergrundbild / Rahmen..."));
    EXPECT_EQ(ReadRTFVariable(Editor(), "HG"), "logo.jpg;1;2;3;4");
}

TEST_F(EditorDialogsTest, TablePropertiesInCentimetres) {
    OpenText({QStringLiteral("x")});
    Editor()->BeginTable("Liste", 0, 0, 0);
    // The function is called for each cell of the two by two table. Two columns of 3.25 cm make
    // the 6.5 cm set on the table, which each cell sets again to the same value.
    Editor()->TableAdd(2, 2, TWPTableAddOptions{}, nullptr, [](int32_t, int32_t, TParagraph* cell) {
        cell->ASet(WPAT_COLWIDTH, CmToTwips(3.25));
        if (TParagraph* t = cell->ParentTable()) t->ASet(WPAT_BoxWidth, CmToTwips(6.5));
    });
    Editor()->EndTable();
    Editor()->ReformatAll(true, true);
    TParagraph* table = nullptr;
    for (TParagraph* p = Par(0); p; p = p->NextPar())
        if (p->Name() == "Liste") table = p;
    ASSERT_TRUE(table);
    // "x" and its paragraph end take positions 0 and 1, so 2 is in the first cell; the next line
    // makes sure of it.
    Editor()->SetCPPosition(2);
    ASSERT_TRUE(Editor()->ActiveParagraph()->ParentTable());
    QString name, width, cell, shownWidth;
    bool rowGroup = false;
    WhenModal<TfrmKtVUVTabelleneigenschaften>([&](TfrmKtVUVTabelleneigenschaften& f) {
        name = f.edTableName->text();
        width = QString::number(f.edTableWidth->value(), 'f', 2);
        cell = QString::number(f.edCellWidth->value(), 'f', 2);
        // The field's text has a decimal comma, while QString::number above always writes a point.
        shownWidth = f.edTableWidth->text();
        rowGroup = f.gbZeilen->isEnabled();
        f.grab().save("/tmp/mw_png/tabelleneigenschaften.png");
        f.edTableName->setText("Neu");
        // The field holds two decimals and rounds to 12.35 on entry, which is the width converted
        // to twips afterwards.
        f.edTableWidth->setValue(12.345);
        f.cbTableAlign->setCurrentIndex(1);
        f.edRowHeight->setValue(1.5);
        f.cbRowFormat->setCurrentIndex(1);
        f.btOK->click();
    });
    Run(QStringLiteral("Tabelleneigenschaften..."));
    EXPECT_EQ(name, "Liste");
    EXPECT_EQ(width, "6.50");
    EXPECT_EQ(shownWidth, "6,50");
    EXPECT_EQ(cell, "3.25");
    EXPECT_TRUE(rowGroup);
    EXPECT_EQ(table->Name(), "Neu");
    int32_t v = 0;
    EXPECT_TRUE(table->AGet(WPAT_BoxWidth, v));
    EXPECT_EQ(v, CmToTwips(12.35)) << "two decimals";
    EXPECT_TRUE(table->AGet(WPAT_Box_Align, v));
    // The stored alignment is a code of its own, 8 for the entry at index 1, not the index.
    EXPECT_EQ(v, 8);
    TParagraph* row = table->ChildPar();
    EXPECT_TRUE(row->AGet(WPAT_BoxMinHeight, v));
    EXPECT_EQ(v, CmToTwips(1.5));
    // With the row format at index 1 the row gets an upper limit besides the minimum height; only
    // its presence is checked.
    EXPECT_TRUE(row->AGet(WPAT_BoxMaxHeight, v));
}

TEST(TablePropertiesForm, ShowsAndReturnsTwoDecimals) {
    // The form without an editor: the caller fills the public members, execute() shows them in the
    // fields and, after OK, puts the fields' values back.
    TfrmKtVUVTabelleneigenschaften form;
    form.eTableName = "T";
    form.eTableWidth = 17.0;
    form.eCellWidth = 4.567;
    form.eRowHeight = 0.6;
    form.cbVertAlign = 2;
    form.TableEnabled = true;
    form.CellEnabled = false;
    form.RowEnabled = true;
    QString shown;
    bool cellGroup = true;
    QTimer::singleShot(0, [&] {
        shown = form.edCellWidth->text();
        cellGroup = form.gbSpalten->isEnabled();
        form.btOK->click();
    });
    ASSERT_TRUE(form.execute());
    EXPECT_EQ(shown, "4,57");
    EXPECT_FALSE(cellGroup);
    // OK alone is enough to turn 4.567 into 4.57, because the value comes back from the field,
    // which rounded it.
    EXPECT_DOUBLE_EQ(form.eCellWidth, 4.57);
    EXPECT_DOUBLE_EQ(form.eTableWidth, 17.0);
    EXPECT_EQ(form.cbVertAlign, 2);
    QTimer::singleShot(0, [&] {
        form.edCellWidth->setValue(9);
        form.btAbbrechen->click();
    });
    EXPECT_FALSE(form.execute());
    // The same form shown a second time: the 9 typed before "Abbrechen" is dropped and the value
    // of the first OK stays.
    EXPECT_DOUBLE_EQ(form.eCellWidth, 4.57);
}

// A heading whose style keeps it with the next paragraph, as LibreOffice's
// heading styles do, at the foot of a page: "Zeilen- und Seitenumbruch"
// shows both of the style's switches as set, and switching "Diesen Absatz
// nicht vom nächsten Absatz trennen" off lets the heading stay at the foot
// of the first page in "Als PDF speichern". Before, the boxes showed only
// what the paragraph held itself (both off), and switching off removed
// nothing, so the heading stayed kept on the second page.
TEST_F(EditorDialogsTest, BreakSwitchesOfAHeadingsStyleAreShownAndCanBeSwitchedOff) {
    // An A4 page in twips with margins of 1134, about 2 cm. The switches \keepn and \keep stand in
    // the style s1 and again on the heading itself, so switching off has to overcome both.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}"
                     "{\\f1\\fswiss Liberation Sans;}}{\\stylesheet{\\s0 Normal;}"
                     "{\\s1\\sbasedon0\\snext0\\keepn\\keep\\sb240\\sa120\\f1\\fs36\\b Heading 1;}}"
                     "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n";
    // Forty-five single lines fill the page down to its foot; they are paragraphs 0 to 44, which
    // makes the heading number 45.
    for (int i = 1; i <= 45; ++i)
        rtf += "\\pard\\plain\\s0\\fs24 Zeile " + QByteArray::number(i) + "\\par\n";
    rtf += "\\pard\\plain\\s1\\keepn\\keep\\sb240\\sa120\\f1\\fs36\\b Schluss\\par\n"
           "\\pard\\plain\\s0\\fs24 ";
    // The paragraph after the heading must run over several lines, so that the heading and its
    // following text do not fit on the first page together.
    for (int i = 0; i < 6; ++i)
        rtf += "Der Text unter der Ueberschrift geht ueber mehrere Zeilen weiter und weiter. ";
    rtf += "\\par}";
    const QString folder = QDir::tempPath() + QStringLiteral("/kesto-keep-style");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/heading-keep.rtf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(rtf);
    out.close();
    Open({file});
    // The page (from 0) "Als PDF speichern" puts the heading on.
    const auto headingPage = [this, &folder](const char* name) {
        const QString pdf = folder + QLatin1Char('/') + QLatin1String(name);
        // Removed first, so that a failed export cannot be taken for the result of an earlier run.
        QFile::remove(pdf);
        // Both hooks are global, so they are kept and put back after the export. In between the
        // save dialog is replaced by a fixed path and no viewer is started.
        const TWPPDFLaunchProc oldLaunch = PDFLaunchHook();
        const TPdfSaveDialog oldDialog = PdfSaveDialog();
        PDFLaunchHook() = [](const QString&) {};
        PdfSaveDialog() = [pdf](QWidget*, const QString&, const QString&) { return pdf; };
        Window->Menus().mnuSavePDF->trigger();
        PumpEvents(3);
        PDFLaunchHook() = oldLaunch;
        PdfSaveDialog() = oldDialog;
        const QString kept = QStringLiteral("/tmp/mw_png/") + QLatin1String(name);
        // QFile::copy does not overwrite, so the copy of an earlier run has to go first.
        QFile::remove(kept);
        QFile::copy(pdf, kept);
        const auto word = FindPdfWord(PdfWords(pdf), QStringLiteral("Schluss"));
        // Without the word the page is -1, which matches neither expected page.
        return word ? word->Page : -1;
    };
    // The heading has to start on the second page, or its place after the change would prove
    // nothing.
    ASSERT_EQ(headingPage("heading-keep-before.pdf"), 1);
    TParagraph* heading = Par(45);
    ASSERT_EQ(heading->Text(), QStringLiteral("Schluss"));
    // No selection is made: the dialog reads and changes the paragraph the cursor is in.
    Editor()->TextCursor()->MoveTo(heading, 0);
    bool keepNextShown = false, keepShown = false;
    WhenModal<TfrmKtVUVAbsatzkontrolle>([&](TfrmKtVUVAbsatzkontrolle& f) {
        keepNextShown = f.cbAKKeepN->isChecked();
        keepShown = f.cbAKKeep->isChecked();
        f.cbAKKeepN->setChecked(false);
        f.btOK->click();
    });
    Run(QStringLiteral("Zeilen- und Seitenumbruch..."));
    EXPECT_TRUE(keepNextShown);
    EXPECT_TRUE(keepShown);
    // The argument picks the switch: true for keeping with the next paragraph, now off, and false
    // for keeping the lines together, which was not touched and must still hold.
    EXPECT_FALSE(Par(45)->AGetParKeep(true));
    EXPECT_TRUE(Par(45)->AGetParKeep(false));
    EXPECT_EQ(headingPage("heading-keep-after.pdf"), 0);
}
