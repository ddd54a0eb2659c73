// The data-field, form-field and check-box dialogs on the main window's
// real editor: what they offer, what "Einfügen" puts into the text, the one
// instance the glue keeps, and a look at the three windows.
#include "app/school/field_dialogs.h"

#include "app/school/school_data.h"
#include "app/shell/main_window_export.h"
#include "app/shell/main_window_fixture.h"
#include "engine/document/block_contents.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/text_obj.h"
#include "pdf_tools.h"
#include "platform/graphics/recording_canvas.h"
#include "test_strings.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;
using verbora::testing::S;

namespace {

class FieldDialogsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        RegisterFieldDialogs();
    }
    void TearDown() override {
        for (QWidget* w : {DatenfeldDialog(), FormularfeldDialog(), AnkreuzfeldDialog()})
            delete w;
        KtForms().Datenfeld = {};
        KtForms().Formularfeld = {};
        KtForms().Ankreuzfeld = {};
        MainWindowFixture::TearDown();
    }
    TfrmWPDatenfeld* Data() {
        Menus().mnuDatenfeld->trigger();
        PumpEvents();
        return dynamic_cast<TfrmWPDatenfeld*>(DatenfeldDialog());
    }
    TfrmWPFormularfeld* Form() {
        Menus().mnuFormularfeld->trigger();
        PumpEvents();
        return dynamic_cast<TfrmWPFormularfeld*>(FormularfeldDialog());
    }
    TfrmWPAnkreuzfeld* Box() {
        Menus().mnuAnkreuzfelder->trigger();
        PumpEvents();
        return dynamic_cast<TfrmWPAnkreuzfeld*>(AnkreuzfeldDialog());
    }
    static QStringList Items(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // The text objects of the body in order: "type:name:source:params".
    QStringList Objects() {
        QStringList out;
        for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->Next())
            for (int32_t i = 0; i < p->CharCount; ++i)
                if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr)
                    out << QStringLiteral("%1:%2:%3:%4%5")
                               .arg(int(o->ObjType()))
                               .arg(o->Name(), o->StoredSource(), o->Params(),
                                    o->IsClosing() ? QStringLiteral("/") : QString());
        return out;
    }
};

TEST_F(FieldDialogsTest, DataFieldDialogOffersTheVocabularyAndInsertsMergedFields) {
    OpenText({QStringLiteral("Brief an")});
    // A date field in the header: every insertion fills it anew.
    TWPRTFDataCollectionBase* doc = Editor()->GetRTData();
    doc->Get(wpIsHeader, wpraOnAllPages, QString())
        ->RtfText()
        ->SetAsString(
            "<!Verbora_Format V=800/><div><mergefield name=\"Datum\">alt</mergefield></div>");
    // Display switches of the protection setting: off during the walk, back
    // afterwards.
    const TProtectProp protection{ppIsInsertpoint, ppIsMergedText};
    Editor()->SetProtectedProp(protection);
    Editor()->SetCPPosition(5);

    TfrmWPDatenfeld* d = Data();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral(" Datenfeld einfügen"));
    EXPECT_EQ(Items(d->cbDatenquelle),
              (QStringList{"schule", "schueler", "zeugnis", "adressbuch", "adresse", "brief"}));
    EXPECT_EQ(d->cbDatenquelle->currentText(), QStringLiteral("schueler"));
    QStringList pupil;
    for (const TKtFieldSource& s : KtFieldSources())
        if (s.Source == QLatin1String("schueler")) pupil = s.Names;
    EXPECT_EQ(pupil.size(), 78);
    EXPECT_EQ(Items(d->cbFeldname), pupil);
    EXPECT_EQ(d->cbFeldname->currentText(), QStringLiteral("SNR"));
    EXPECT_EQ(d->lbFeldname->text(), QStringLiteral("SNR@schueler"));

    d->btEinfuegen->click();
    PumpEvents();
    EXPECT_TRUE(Editor()->FieldExists(QStringLiteral("SNR@schueler")));
    EXPECT_EQ(Editor()->FieldReadText(QStringLiteral("SNR@schueler")), QString());
    EXPECT_EQ(Editor()->ProtectedProp(), protection) << "the protection comes back";
    EXPECT_TRUE(Editor()->Modified());
    // The walk ran over the header too: the window's answer dated it.
    QString header;
    for (TParagraph* p = doc->Get(wpIsHeader, wpraOnAllPages, QString())->FirstPar(); p;
         p = p->NextPar())
        header += p->Text();
    EXPECT_TRUE(header.contains(QStringLiteral("05.03.2025"))) << header.toStdString();

    // A typed source the vocabulary does not know: no names, the typed
    // field name goes in as typed.
    d->cbDatenquelle->setEditText(QStringLiteral("xyz"));
    EXPECT_EQ(d->cbFeldname->count(), 0);
    d->cbFeldname->setEditText(QStringLiteral("Foo"));
    EXPECT_EQ(d->lbFeldname->text(), QStringLiteral("Foo@xyz"));
    d->btEinfuegen->click();
    EXPECT_TRUE(Editor()->FieldExists(QStringLiteral("Foo@xyz")));
    d->cbFeldname->setEditText(QString());
    d->btEinfuegen->click();
    EXPECT_TRUE(Editor()->FieldExists(QStringLiteral("Feld")));

    // Read only: nothing.
    const QStringList before = Objects();
    Editor()->SetReadonly(true);
    d->cbFeldname->setEditText(QStringLiteral("Neu"));
    d->btEinfuegen->click();
    EXPECT_EQ(Objects(), before);
    Editor()->SetReadonly(false);

    // One instance; closing frees it and the next starts afresh.
    d->cbDatenquelle->setCurrentIndex(0);
    EXPECT_EQ(Data(), d);
    QPointer<QWidget> gone = d;
    d->close();
    PumpEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    TfrmWPDatenfeld* again = Data();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, d);
    EXPECT_EQ(again->cbDatenquelle->currentText(), QStringLiteral("schueler"));
}

// Text typed after a data field put in follows the field at once: the
// caret stands right behind the field's end, also before a tab. Before, it
// went one step further, past the tab.
TEST_F(FieldDialogsTest, TheCaretStandsRightBehindAnInsertedDataField) {
    OpenText({QStringLiteral("Name:\tKlasse:")});
    Editor()->SetCPPosition(5);
    TfrmWPDatenfeld* d = Data();
    ASSERT_NE(d, nullptr);
    d->btEinfuegen->click();
    TParagraph* par = Editor()->Memo()->Body()->FirstPar();
    TWPTextObj* opening = par->GetObjectRef(5);
    ASSERT_NE(opening, nullptr);
    ASSERT_NE(opening->EndTag(), nullptr);
    EXPECT_EQ(Editor()->ActiveParagraph(), par);
    EXPECT_EQ(Editor()->TextCursor()->active_posinpar, opening->EndTag()->ParentPosInPar() + 1);
}

TEST_F(FieldDialogsTest, FormFieldDialogInsertsEditFields) {
    OpenText({QStringLiteral("Zeugnis")});
    Editor()->SetCPPosition(7);
    TfrmWPFormularfeld* f = Form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cbFeldname->currentIndex(), -1);
    const std::pair<QPushButton*, const char*> kinds[] = {{f->btNeuTextfeld, "Text_XX@zeugnis"},
                                                          {f->btNeuNotenfeld, "Note_XX@zeugnis"},
                                                          {f->btNeuFach, "Fach_XX@zeugnis"},
                                                          {f->btNeuKurs, "Kurs_XX@zeugnis"}};
    for (const auto& [button, name] : kinds) {
        button->click();
        EXPECT_EQ(f->cbFeldname->currentText(), QString::fromLatin1(name));
    }
    f->cbFeldname->setEditText(QStringLiteral("Note_D@zeugnis"));
    f->btEinfuegen->click();
    f->cbFeldname->setEditText(QString());
    f->btEinfuegen->click();
    QStringList edits;
    for (TParagraph* p = Editor()->Memo()->Body()->FirstPar(); p; p = p->Next())
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr) {
                EXPECT_EQ(o->ObjType(), wpobjMergeField);
                EXPECT_TRUE(o->Mode().contains(wpobjWithinEditable));
                if (o->IsOpening()) edits << o->Name();
            }
    EXPECT_EQ(edits.size(), 2);
    EXPECT_TRUE(edits.contains(QStringLiteral("Note_D@zeugnis")));
    EXPECT_TRUE(edits.contains(QStringLiteral("Feld")));
    EXPECT_TRUE(Editor()->Modified());
}

TEST_F(FieldDialogsTest, CheckBoxDialogInsertsMarkedObjects) {
    OpenText({QStringLiteral("Aufgabe")});
    TfrmWPAnkreuzfeld* b = Box();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->cbFormatAKF->count(), 15);
    EXPECT_EQ(b->cbFormatAKF->currentText(), QStringLiteral("Ankreuzfeld (Quadrat)"));
    const std::pair<const char*, const char*> table[] = {
        {"Ankreuzfeld (Quadrat)", "_KestoAKF"},
        {"Ankreuzfeld (Kreis)", "_KestoAKFR"},
        {"X oder Leer", "X# "},
        {"1 oder 0", "1#0"},
        {"[X] oder  [ ]", "[X]#[ ]"},
        {"[X] oder  [-]", "[X]#[-]"},
        {"[OK] oder [  ]", "[OK]#[  ]"},
        {"[1] oder  [0]", "[1]#[0]"},
        {"Richtig oder Falsch", "Richtig#Falsch"},
        {"Erf\xc3\xbcllt oder Nicht erf\xc3\xbcllt", "Erf\xc3\xbcllt#Nicht erf\xc3\xbcllt"},
        {"+ oder -", "+#-"},
        {"Plus oder Minus", "Plus#Minus"},
        {"Gut oder Schlecht", "Gut#Schlecht"},
        {"AN oder AUS", "AN#AUS"},
    };
    for (const auto& [entry, source] : table) {
        SCOPED_TRACE(entry);
        OpenText({QStringLiteral("Aufgabe")});
        Editor()->SetCPPosition(7);
        b->cbFormatAKF->setCurrentText(QString::fromUtf8(entry));
        ASSERT_EQ(b->cbFormatAKF->currentText(), QString::fromUtf8(entry));
        b->eFeldName->clear();
        b->btEinfuegen->click();
        EXPECT_EQ(
            Objects(),
            QStringList{QStringLiteral("7:ANKREUZFELD:%1:false").arg(QString::fromUtf8(source))});
    }
    OpenText({QStringLiteral("Aufgabe")});
    Editor()->SetCPPosition(7);
    b->cbFormatAKF->setCurrentText(QStringLiteral("X oder Leer"));
    b->eFeldName->setText(QStringLiteral(" Aufgabe1 "));
    b->btEinfuegen->click();
    EXPECT_EQ(Objects(), QStringList{"7:ANKREUZFELD:X# #Aufgabe1:false"});
    OpenText({QStringLiteral("Aufgabe")});
    Editor()->SetCPPosition(7);
    b->cbFormatAKF->setCurrentText(QStringLiteral("Check-Box"));
    b->eFeldName->setText(QStringLiteral("Frage"));
    b->btEinfuegen->click();
    EXPECT_EQ(Objects(), QStringList{"7:FORMCHECKBOX:_Check##Frage:false"});
    EXPECT_TRUE(Editor()->Modified());
    // Read only: nothing.
    Editor()->SetReadonly(true);
    b->btEinfuegen->click();
    EXPECT_EQ(Objects().size(), 1);
    Editor()->SetReadonly(false);
}

// Text typed after "Einfügen" follows the box at once: the caret stands
// right behind it, in the middle of a line and at the end of a paragraph
// that another follows. Before, the caret went one step further: typing
// went past the next character, or into the next paragraph.
TEST_F(FieldDialogsTest, TheCaretStandsRightBehindAnInsertedCheckBox) {
    const struct {
        const char* entry;
        int32_t at; // where the box goes in "Ja  Nein"
    } rows[] = {
        {"Ankreuzfeld (Quadrat)", 3}, {"X oder Leer", 3},         {"Check-Box", 3},
        {"Ankreuzfeld (Kreis)", 8},   {"Richtig oder Falsch", 8}, {"Check-Box", 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.entry) + " at " + std::to_string(r.at));
        OpenText({QStringLiteral("Ja  Nein"), QStringLiteral("Weiter")});
        Editor()->SetCPPosition(r.at);
        TfrmWPAnkreuzfeld* b = Box();
        ASSERT_NE(b, nullptr);
        b->cbFormatAKF->setCurrentText(QString::fromUtf8(r.entry));
        b->eFeldName->clear();
        b->btEinfuegen->click();
        TParagraph* first = Editor()->Memo()->Body()->FirstPar();
        ASSERT_NE(first->GetObjectRef(r.at), nullptr);
        EXPECT_EQ(Editor()->ActiveParagraph(), first);
        EXPECT_EQ(Editor()->TextCursor()->active_posinpar, r.at + 1);
    }
}

// The box of a check box, as the window shows it: the dark pixels of the
// editor around the object at `pos` of the first paragraph (its width, from
// a line height above the base line to a little below it).
struct BoxPixels {
    int Dark = 0;
    QRect Bounds; // of the dark pixels
};

// A check box inserted through "Einfügen > Ankreuzfelder" shows the box
// its Wingdings code stands for, in every state: on the screen, in the
// page the window paints, and in the PDF of "Als PDF speichern" and its
// text. A click through the window toggles it.
TEST_F(FieldDialogsTest, CheckBoxesShowTheirBoxesOnThePageAndInThePdf) {
    // The PDF's text holds the square's marks; the circle and the form check
    // box come as drawings and a form field there, never as the letters.
    const struct {
        const char* entry;
        const char16_t* off;
        const char16_t* on;
        bool pdfText;
    } rows[] = {
        {"Ankreuzfeld (Quadrat)", u"\u2610", u"\u2611", true},
        {"Ankreuzfeld (Kreis)", u"\u25CB", u"\u25C9", false},
        {"Check-Box", u"\u2610", u"\u2611", false},
    };
    // The Latin letters the Wingdings codes are.
    const QString letters = QString::fromUtf16(u"\u00A8\u00FE\u00A1\u00A4\u00FDp");
    const TWPPDFLaunchProc oldLaunch = PDFLaunchHook();
    const TPdfSaveDialog oldDialog = PdfSaveDialog();
    PDFLaunchHook() = [](const QString&) {};
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    const QString label = QStringLiteral("Teilnahme: ");
    int shot = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        OpenText({label});
        Editor()->SetCPPosition(int32_t(label.size()));
        TfrmWPAnkreuzfeld* b = Box();
        ASSERT_NE(b, nullptr);
        b->cbFormatAKF->setCurrentText(QString::fromUtf8(r.entry));
        b->eFeldName->clear();
        b->btEinfuegen->click();
        b->hide();
        TParagraph* par = Editor()->Memo()->Body()->FirstPar();
        TWPTextObj* box = par->GetObjectRef(int32_t(label.size()));
        ASSERT_NE(box, nullptr);
        Editor()->ReformatAll(true, true);
        PumpEvents();
        // Where the window shows the box.
        int32_t k = -1, x0 = 0, x1 = 0, base = 0, y = 0;
        ASSERT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, par, int32_t(label.size()), k, x0,
                                                         base, {wpUseBaseline, wpCalcScrolling}));
        ASSERT_TRUE(Editor()->Memo()->GetXYPositionAtRTF(nullptr, par, int32_t(label.size()) + 1, k,
                                                         x1, y, {wpUseBaseline, wpCalcScrolling}));
        ASSERT_GT(x1, x0);
        const auto pixels = [&] {
            const QImage img = Editor()->viewport()->grab().toImage();
            img.save(QStringLiteral("/tmp/mw_png/checkbox_%1.png").arg(++shot));
            BoxPixels p;
            for (int py = std::max(0, base - 24); py < std::min(img.height(), base + 6); ++py)
                for (int px = x0; px < std::min(img.width(), x1); ++px)
                    if (qGray(img.pixel(px, py)) < 192) {
                        ++p.Dark;
                        p.Bounds |= QRect(px, py, 1, 1);
                    }
            return p;
        };
        // What the window paints and what the PDF holds.
        const auto painted = [&] {
            kesto::platform::RecordingCanvas canvas(QSize(800, 1200), 96, 96,
                                                    kesto::platform::CanvasOutput::Printer);
            Editor()->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{}, 96, 96);
            QString text;
            for (const kesto::platform::CanvasRecord& c : canvas.records())
                if (c.op == kesto::platform::CanvasOp::Text) text += c.string();
            return text;
        };
        const auto pdfText = [&](const char* name) {
            const QString file = Root() + QStringLiteral("/%1.pdf").arg(QLatin1String(name));
            PdfSaveDialog() = [file](QWidget*, const QString&, const QString&) { return file; };
            Menus().mnuSavePDF->trigger();
            PumpEvents(3);
            return PdfText(file).simplified();
        };
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(checked);
            const QString mark = QString::fromUtf16(checked ? r.on : r.off);
            const QString text = painted();
            EXPECT_TRUE(text.contains(mark)) << S(text);
            for (const QChar c : letters)
                EXPECT_FALSE(text.contains(c)) << S(text);
            const QString pdf = pdfText(checked ? "an" : "aus");
            EXPECT_TRUE(pdf.startsWith(label.trimmed())) << S(pdf);
            if (r.pdfText) EXPECT_TRUE(pdf.contains(label + mark)) << S(pdf);
            for (const QChar c : letters)
                EXPECT_FALSE(pdf.contains(c)) << S(pdf);
            // A box, not two dots or a thorn: about as high as it is wide.
            const BoxPixels p = pixels();
            EXPECT_GT(p.Dark, 8) << p.Dark;
            EXPECT_GE(p.Bounds.height(), 4);
            EXPECT_LE(std::abs(p.Bounds.height() - p.Bounds.width()), p.Bounds.width() / 3 + 1)
                << p.Bounds.width() << "x" << p.Bounds.height();
            if (checked) break;
            // A click on the box, as the user gives it.
            ClickAt(QPoint((x0 + x1) / 2, base - 4));
            ASSERT_EQ(box->Params(), QStringLiteral("true"));
        }
    }
    PDFLaunchHook() = oldLaunch;
    PdfSaveDialog() = oldDialog;
}

TEST_F(FieldDialogsTest, TheThreeWindowsBesideADocument) {
    OpenText({QStringLiteral("Sehr geehrte Eltern von"), QStringLiteral("Ihr Kind")});
    Editor()->SetCPPosition(24);
    Editor()->InputMergeField(QStringLiteral("Vorname@schueler"), QStringLiteral("Anna"));
    QDir().mkpath(QStringLiteral("/tmp/mw_png"));
    Grab(QStringLiteral("field_dialogs_document"));
    for (QWidget* w : std::initializer_list<QWidget*>{Data(), Form(), Box()}) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::Tool));
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(w->font().pointSize(), 9);
        EXPECT_EQ(w->font().family(), QStringLiteral("Liberation Sans"));
        w->grab().toImage().save(QStringLiteral("/tmp/mw_png/field_dialog_") +
                                 w->windowTitle().trimmed().section(u' ', 0, 0) + ".png");
    }
}

} // namespace
