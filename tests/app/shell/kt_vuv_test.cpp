// The editor glue: text fields, check boxes, document variables and
// loading files into an editor or into native text.
#include "main_window_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/recording_canvas.h"

#include <QMouseEvent>

#include <sys/stat.h>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

class KtVUVTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetTodayProvider([] { return QDate(2025, 3, 5); }); // a Wednesday
        SetTimeProvider([] { return QTime(9, 5); });
    }
    void TearDown() override {
        SetTimeProvider({});
        SetRandomSource({});
        MainWindowFixture::TearDown();
    }
    std::unique_ptr<TWPTextObj> Obj(const QString& name, const QString& source = {},
                                    const QString& params = {},
                                    TWPTextObjType type = wpobjTextObject) {
        auto o = std::make_unique<TWPTextObj>();
        o->SetObjType(type);
        o->SetName(name);
        o->SetSource(source);
        o->SetParams(params);
        return o;
    }
    QString Text(const QString& name, platform::Canvas* canvas = nullptr) {
        auto o = Obj(name);
        QString text = QStringLiteral("engine");
        EXPECT_TRUE(TextObjGetText(Editor(), canvas, o.get(), text)) << name.toStdString();
        return text;
    }
};

TEST_F(KtVUVTest, TextFieldsShowTheirValues) {
    const QString file = WriteRtf("Zeugnis.rtf", "eins zwei drei\\par\\page vier\\par");
    Open({file});
    const struct {
        const char* name;
        QString text;
    } rows[] = {
        {"DATUM", "5.3.2025"},
        {"DATUM_LANG", "5. März 2025"},
        {"WOCHENTAG", "Mittwoch"},
        {"ZEIT", "09:05"},
        {"JAHR", "2025"},
        {"MONAT", "März"},
        {"DATEINAME", "Zeugnis.rtf"},
        {"SEITENZAHL", QString::number(Editor()->CountPages())},
        {"WORTZAHL", "4"},
        {"SCHULJAHR", "2024/2025"},
        {"HALBJAHR", "2"},
        {"SONSTWAS", "engine"}, // any other name: the engine's own text
        {"datum", "engine"},    // names compare exactly
    };
    for (const auto& r : rows)
        EXPECT_EQ(Text(r.name), r.text) << r.name;
    EXPECT_EQ(Editor()->CountPages(), 2);
    Editor()->GetRTData()->_CurrentPaintPageNr = 1;
    EXPECT_EQ(Text("NEXTPAGE"), "2");
}

// What a field shows is kept as its result, which a saved file carries for
// programs that do not know the field; check boxes keep their state there.
// "NEXTPAGE" outside a painting that names its page shows the layout's
// number (the page after the one laid out), not 0.
TEST_F(KtVUVTest, ShownValueBecomesTheFieldsResult) {
    Open({WriteRtf("Zeugnis.rtf", "eins zwei drei\\par\\page vier\\par")});
    const struct {
        const char* name;
        const char* source;
        const char* params; // as read from a file
        const char* shown;  // what the engine's own text was
        const char* text;   // none: a mark of the symbol font
        const char* result;
    } rows[] = {
        {"DATUM_LANG", "", "", "", "5. März 2025", "5. März 2025"},
        {"ZEIT", "", "08:00", "", "09:05", "09:05"},
        {"WORTZAHL", "", "", "", "4", "4"},
        {"DATEINAME", "", "alt.rtf", "", "Zeugnis.rtf", "Zeugnis.rtf"},
        {"NEXTPAGE", "", "", "2", "2", "2"},
        {"ANKREUZFELD", "_KestoAKF", "true", "", nullptr, "true"},
        {"TEXTBLOCKAUSWAHLFELD", "", "", "", "[TEXTBLOCK auswählen]", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto o = Obj(r.name, r.source, r.params);
        QString text = QString::fromUtf8(r.shown);
        EXPECT_TRUE(TextObjGetText(Editor(), nullptr, o.get(), text));
        if (r.text) EXPECT_EQ(text, QString::fromUtf8(r.text));
        EXPECT_EQ(o->Params(), QString::fromUtf8(r.result));
    }
    // A field locked in its file keeps the value it was locked with: that is
    // what a file keeps of it, whatever the day it is shown on.
    auto locked = Obj(QStringLiteral("DATUM_LANG"), {}, QStringLiteral("14. März 2026"));
    TWPTextObjModes modes = locked->Mode();
    modes.insert(wpobjLockEmbeddedText);
    locked->SetMode(modes);
    QString text;
    EXPECT_TRUE(TextObjGetText(Editor(), nullptr, locked.get(), text));
    EXPECT_EQ(locked->Params(), QStringLiteral("14. März 2026"));
}

// A letter whose date field is locked in the document (Kesto's own file
// keeps the lock), shown on another day and saved as RTF: the file keeps
// the locked date as the field's result, which other programs show.
TEST_F(KtVUVTest, ALockedDateFieldIsSavedWithItsDate) {
    Open({WriteRtf("Brief.rtf", "Datum: {\\field{\\*\\fldinst DATUM_LANG}"
                                "{\\fldrslt 14. M\\'e4rz 2026}}\\par")});
    TParagraph* par = Editor()->FirstPar();
    ASSERT_NE(par, nullptr);
    TWPTextObj* field = nullptr;
    for (int32_t i = 0; i < par->CharCount && !field; ++i)
        if (TWPTextObj* o = par->GetObjectRef(i); o && o->Name() == QLatin1String("DATUM_LANG"))
            field = o;
    ASSERT_NE(field, nullptr);
    field->SetParams(QStringLiteral("14. März 2026"));
    TWPTextObjModes modes = field->Mode();
    modes.insert(wpobjLockEmbeddedText);
    field->SetMode(modes);
    Editor()->ReformatAll(true, true);
    PumpEvents();
    QDir().mkpath(Root() + QStringLiteral("/out"));
    const QString saved = Root() + QStringLiteral("/out/Brief.rtf");
    SetSaveAs(saved);
    Window->mnuFileSaveAsClick();
    PumpEvents();
    SetSaveAs({});
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.contains("\\fldlock")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("fldrslt{14. M")) << rtf.toStdString();
}

// The kept word count follows every kind of change to the text, also those
// that leave every paragraph's length as it was; the field and the status
// bar show the same number.
TEST_F(KtVUVTest, KeptWordCountFollowsEdits) {
    Open({WriteRtf("Worte.rtf", "eins zwei drei\\par")});
    ROZUrarEziz* ed = Editor();
    ASSERT_EQ(KtCountWords(ed), 3);
    const struct {
        const char* edit;
        std::function<void()> apply;
        int words;
    } rows[] = {
        {"typed at the caret", [&] { ed->InputString(QStringLiteral("null ")); }, 4},
        {"same-length replace of a blank",
         [&] { ed->FirstPar()->ReplaceW(4, 1, QStringLiteral("x")); }, 3},
        {"overwrite in place", [&] { ed->FirstPar()->Overwrite(0, QStringLiteral("a b "), 0); }, 5},
        {"one character set", [&] { ed->FirstPar()->SetANSIChr(1, 'x'); }, 4},
        {"new paragraph typed", [&] { ed->InputString(QStringLiteral("\rneu")); }, 5},
        {"cleared", [&] { ed->Clear(); }, 0},
    };
    for (const auto& r : rows) {
        const int before = KtCountWords(ed); // the count is kept before each edit
        r.apply();
        EXPECT_EQ(ed->CountWords(), r.words) << r.edit;
        EXPECT_EQ(KtCountWords(ed), r.words) << r.edit << " (was " << before << ")";
        EXPECT_EQ(Text("WORTZAHL"), QString::number(r.words)) << r.edit;
        Window->UpdateStatus();
        EXPECT_TRUE(Window->StatusText(3).startsWith(QStringLiteral(" Wörter: %1 ").arg(r.words)))
            << r.edit << ": " << Window->StatusText(3).toStdString();
    }
    EXPECT_EQ(KtCountWords(nullptr), 0);
}

// The status bar's line count is kept with the words and is right after
// every change that can move lines: typing, and a reformat without any
// text change (page size, margins). Words stay kept over a reformat; a
// click into the unchanged document walks nothing.
TEST_F(KtVUVTest, KeptLineCountFollowsTextAndLayout) {
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("Wort%1 ").arg(i);
    Open({WriteRtf("Zeilen.rtf", (text + "\\par zwei\\par").toUtf8())});
    ROZUrarEziz* ed = Editor();
    ed->ReformatAll(true, false);
    const auto shownLines = [&] {
        Window->UpdateStatus();
        const QString status = Window->StatusText(3);
        const qsizetype at = status.indexOf(QStringLiteral("Zeilen: "));
        return at < 0 ? -1 : status.mid(at + 8).toInt();
    };
    const struct {
        const char* change;
        std::function<void()> apply;
        bool textChanged;
    } rows[] = {
        {"typed until the line wraps",
         [&] {
             ed->SetCPPosition(0);
             ed->InputString(text);
         },
         true},
        {"new paragraphs typed", [&] { ed->InputString(QStringLiteral("\reins\rzwei\r")); }, true},
        {"narrower page", [&] { ed->Header()->SetPageWidth(ed->Header()->PageWidth() / 2); },
         false},
        {"wider left margin", [&] { ed->Header()->SetLeftMargin(ed->Header()->LeftMargin() * 3); },
         false},
        {"wider page", [&] { ed->Header()->SetPageWidth(ed->Header()->PageWidth() * 4); }, false},
    };
    for (const auto& r : rows) {
        const int before = shownLines(); // the count is kept before each change
        const int words = KtCountWords(ed);
        r.apply();
        ed->ReformatAll(true, false);
        const long long wordWalks = KtWordCountWalks(), lineWalks = KtLineCountWalks();
        if (!r.textChanged) {
            EXPECT_EQ(KtCountWords(ed), words) << r.change; // kept over the reformat
        }
        const int lines = ed->CountLines();
        EXPECT_NE(lines, before) << r.change << ": the change moves lines";
        EXPECT_EQ(KtCountLines(ed), lines) << r.change;
        EXPECT_EQ(shownLines(), lines) << r.change;
        EXPECT_EQ(KtWordCountWalks() - wordWalks, r.textChanged ? 1 : 0) << r.change;
        EXPECT_LE(KtLineCountWalks() - lineWalks, 1) << r.change << ": one walk per change";
    }

    // A click reads what was kept.
    const QString status = Window->StatusText(3);
    const long long wordWalks = KtWordCountWalks(), lineWalks = KtLineCountWalks();
    bool ignore = false;
    ASSERT_TRUE(ed->OnClick);
    for (int i = 0; i < 3; ++i)
        ed->OnClick(ed, 0, 10, 10, ignore);
    EXPECT_EQ(KtWordCountWalks(), wordWalks);
    EXPECT_EQ(KtLineCountWalks(), lineWalks);
    EXPECT_EQ(Window->StatusText(3), status);
    // A real click into the text, through the editor's mouse handling.
    const QPoint at(ed->width() / 2, ed->height() / 3);
    const QPointF global(ed->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      {});
    QCoreApplication::sendEvent(ed, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(ed, &release);
    PumpEvents();
    EXPECT_EQ(KtWordCountWalks(), wordWalks);
    EXPECT_EQ(KtLineCountWalks(), lineWalks);
    EXPECT_EQ(KtCountLines(nullptr), 0);
}

// A page full of "WORTZAHL" fields is painted with one walk of the
// document; an edit costs one walk more, shared by the status bar and the
// paint, and the fields show the new count.
TEST_F(KtVUVTest, PaintingManyWordCountFieldsCountsOnce) {
    Open({WriteRtf("Felder.rtf", "eins zwei drei\\par")});
    ROZUrarEziz* ed = Editor();
    // The window's own text handler would count while the fields go in;
    // this test installs its counting one below.
    ed->Memo()->FOnTextObjGetText = nullptr;
    constexpr int kFields = 40;
    for (int i = 0; i < kFields; ++i) {
        ASSERT_NE(ed->InputTextFieldName(QStringLiteral("WORTZAHL")), nullptr);
        ed->InputString(QStringLiteral(" "));
    }
    int asked = 0;
    QStringList shown;
    ed->Memo()->FOnTextObjGetText = [&](kesto::platform::MeasureDevice*, TWPTextObj* obj,
                                        QString& text, int32_t&, int32_t&, TWPTextObj*&, int32_t,
                                        int32_t) {
        ++asked;
        TextObjGetText(ed, nullptr, obj, text);
        shown << text;
    };
    const auto paint = [&] {
        asked = 0;
        shown.clear();
        ed->ReformatAll(true, false);
        Window->grab();
    };
    long long walks = KtWordCountWalks();
    paint();
    EXPECT_GE(asked, kFields);
    EXPECT_EQ(KtWordCountWalks() - walks, 1);
    const QString words = QString::number(ed->CountWords());
    EXPECT_EQ(shown.count(words), shown.size()) << shown.join(',').toStdString();

    // The window's status bar may count at the change already: the paint
    // then reads what it kept.
    walks = KtWordCountWalks();
    ed->InputString(QStringLiteral("vier fünf "));
    Window->UpdateStatus();
    paint();
    EXPECT_GE(asked, kFields);
    EXPECT_EQ(KtWordCountWalks() - walks, 1);
    EXPECT_NE(QString::number(ed->CountWords()), words);
    EXPECT_EQ(shown.count(QString::number(ed->CountWords())), shown.size());
    ed->Memo()->FOnTextObjGetText = nullptr;
}

TEST_F(KtVUVTest, HalfYearOfEveryMonth) {
    Open();
    for (int month = 1; month <= 12; ++month) {
        SetTodayProvider([month] { return QDate(2025, month, 15); });
        const bool first = month >= 8 || month == 1;
        EXPECT_EQ(Text("HALBJAHR12"), first ? "1." : "1. und 2.") << month;
        EXPECT_EQ(Text("HALBJAHR"), first ? "1" : "2") << month;
    }
}

TEST_F(KtVUVTest, RandomFieldsStayInTheirRange) {
    Open();
    for (const int answer : {0, 9, 99, 10, -1, 12345}) {
        SetRandomSource([answer](int) { return answer; });
        const int r10 = Text("RANDOM10").toInt(), r100 = Text("RANDOM100").toInt();
        EXPECT_TRUE(r10 >= 0 && r10 <= 9) << answer;
        EXPECT_TRUE(r100 >= 0 && r100 <= 99) << answer;
    }
    SetRandomSource({});
    for (int i = 0; i < 200; ++i) {
        const int r = Text("RANDOM10").toInt();
        ASSERT_TRUE(r >= 0 && r <= 9);
    }
}

TEST_F(KtVUVTest, TextBlockChoiceFieldIsYellowAndOtherKindsAreNotAnswered) {
    Open();
    platform::RecordingCanvas canvas;
    EXPECT_EQ(Text("TEXTBLOCKAUSWAHLFELD", &canvas), "[TEXTBLOCK auswählen]");
    EXPECT_EQ(canvas.brush().color, QColor(255, 255, 0));
    auto link = Obj("DATUM", {}, {}, wpobjHyperlink);
    QString text = "x";
    EXPECT_FALSE(TextObjGetText(Editor(), &canvas, link.get(), text));
    EXPECT_EQ(text, "x");
    EXPECT_FALSE(TextObjGetText(Editor(), &canvas, nullptr, text));
}

TEST_F(KtVUVTest, CheckBoxesShowTheirState) {
    const QString checked(QChar(0x00FE)), empty(QChar(0x00A8)), marked(QChar(0x00A4)),
        circle(QChar(0x00A1));
    const struct {
        const char* name;
        const char* source;
        const char* params;
        QString text;
        bool wingdings;
        bool isChecked;
    } rows[] = {
        {"CHECKBOX", "", "true", checked, true, true},
        {"FORMCHECKBOX", "", "yes", checked, true, true},
        {"CHECKBOX", "", "false", empty, true, false},
        {"CHECKBOX", "", "TRUE", empty, true, false},
        {"ANKREUZFELD", "_KestoAKFR", "true", marked, true, true},
        {"ANKREUZFELD", "_KestoAKFR", "yes", circle, true, true},
        {"ANKREUZFELD", "_KestoAKFR", "", circle, true, false},
        {"ANKREUZFELD", "_KestoAKF", "true", checked, true, true},
        {"ANKREUZFELD", "_KestoAKF", "yes", empty, true, true}, // the square counts only "true"
        {"ANKREUZFELD", "_KestoAKF", "false", empty, true, false},
        {"ANKREUZFELD", "ja#nein", "true", "ja", false, true},
        {"ANKREUZFELD", "ja#nein", "yes", "ja", false, true},
        {"ANKREUZFELD", "ja#nein", "false", "nein", false, false},
        {"ANKREUZFELD", " Richtig # Falsch ", "", "Falsch", false, false},
        {"ANKREUZFELD", "X# ", "false", " ", false, false}, // empty gives one blank
        {"ANKREUZFELD", "ganz", "true", "ganz", false, true},
        {"ANKREUZFELD", "ganz", "false", " ", false, false},
    };
    Open();
    for (const auto& r : rows) {
        platform::RecordingCanvas canvas;
        canvas.setFont(platform::Font{QStringLiteral("Arial")});
        auto o = Obj(r.name, r.source, r.params);
        QString text;
        ASSERT_TRUE(TextObjGetText(Editor(), &canvas, o.get(), text));
        EXPECT_EQ(text, r.text) << r.source << "/" << r.params;
        EXPECT_EQ(canvas.font().name == "Wingdings", r.wingdings) << r.source;
        EXPECT_EQ(IsObjChecked(o.get()), r.isChecked) << r.source << "/" << r.params;
    }
    auto o = Obj("CHECKBOX");
    SetObjChecked(o.get(), true);
    EXPECT_EQ(o->Params(), "true");
    SetObjChecked(o.get(), false);
    EXPECT_EQ(o->Params(), "false");
}

TEST_F(KtVUVTest, DocumentVariables) {
    Open();
    EXPECT_EQ(ReadRTFVariable(Editor(), "MOD"), "");
    EXPECT_FALSE(Editor()->Modified());
    WriteRTFVariable(Editor(), "MOD", "");
    EXPECT_TRUE(Editor()->Modified());
    EXPECT_EQ(Editor()->RTFVariables()->Find("MOD", wpxText), nullptr); // not made by ""
    WriteRTFVariable(Editor(), "MOD", "FM");
    EXPECT_EQ(ReadRTFVariable(Editor(), "MOD"), "FM");
    WriteRTFVariable(Editor(), "MOD", "");
    EXPECT_EQ(ReadRTFVariable(Editor(), "MOD"), "");
}

TEST_F(KtVUVTest, LoadingFiles) {
    Open();
    const QString rtf = WriteRtf("a.rtf", "Text \\b fett\\par");
    const QString empty = WriteRtf("leer.rtf", "");
    QDir().mkpath(Root() + "/docs/ordner.rtf");
    EXPECT_EQ(LoadFileAsNativeText(Root() + "/docs/fehlt.rtf"), "");
    EXPECT_EQ(LoadFileAsNativeText(Root() + "/docs/ordner.rtf"), "");
    EXPECT_TRUE(LoadFileAsNativeText(rtf).startsWith("<!Verbora_Format V=800/>"));
    EXPECT_TRUE(LoadFileAsNativeText(rtf).contains("fett"));

    EXPECT_FALSE(LoadDocument(Editor(), Root() + "/docs/fehlt.rtf"));
    EXPECT_FALSE(LoadDocument(Editor(), empty));
    Editor()->SetModified(true);
    EXPECT_TRUE(LoadDocument(Editor(), rtf));
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_FALSE(Editor()->IsEmpty());
    EXPECT_GE(Editor()->PageCount(), 1);
}

TEST_F(KtVUVTest, RenameParStyle) {
    Open();
    TWPRTFStyleCollection* styles = Editor()->GetRTData()->RTFProps()->ParStyles();
    styles->Add("Fächer");
    EXPECT_FALSE(RenameParStyle(Editor(), "Unbekannt", "X"));
    EXPECT_TRUE(RenameParStyle(Editor(), "Fächer", "Faecher"));
    EXPECT_NE(styles->GetStyle("Faecher"), nullptr);
    EXPECT_EQ(styles->GetStyle("Fächer"), nullptr);
}

} // namespace

namespace {

// The format a file holds by its contents, whatever its name: RTF, a web
// page or the program's own format; plain text, an empty or missing file
// hold none.
TEST_F(KtVUVTest, TheFormatAFileHoldsIsKnownByItsContents) {
    Open();
    const std::pair<QByteArray, const char*> cases[] = {
        {"{\\rtf1\\ansi Brief}", "RTF"},
        {"<html><body><p>Brief</p></body></html>", "HTML"},
        {"<!Verbora_Format V=800/><div>Brief</div>", "VERBORA"},
        {"Brief an die Eltern\r\nZweite Zeile", ""},
        {"", ""},
    };
    int n = 0;
    for (const auto& [bytes, format] : cases) {
        SCOPED_TRACE(bytes.constData());
        const QString file = Root() + QStringLiteral("/docs/brief-%1.txt").arg(++n);
        WriteFile(file, bytes);
        EXPECT_EQ(FormattedDocumentFormatOf(file).toStdString(), format);
    }
    EXPECT_EQ(FormattedDocumentFormatOf(Root() + QStringLiteral("/docs/fehlt.txt")), QString());
}

} // namespace
