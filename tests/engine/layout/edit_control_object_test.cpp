// The edit-field object on the recording canvas: its in-place editor on a
// private paragraph, the frame on screen, the field definition it writes
// for the PDF engine, and the hook that turns form-field text objects into
// PDF check boxes and text fields.
#include "measure_fixture.h"
#include "paint_fixture.h"

#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/layout/edit_control_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/attr_codes.h"
#include "engine/model/document_link.h"
#include "engine/model/gdi_comments.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/codepage.h"
#include "platform/graphics/painter_canvas.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <algorithm>

using namespace verbora;
using namespace verbora::testing;
using kesto::platform::CanvasOp;
using kesto::platform::CanvasOutput;
using kesto::platform::RecordingCanvas;

namespace {

// The document and layout units for the life of the object.
struct Units {
    // The document unit comes up before the layout unit. Layout startup puts the edit-field class
    // into the document environment and installs the form-field hook, so tests that use editors by
    // class name or the hook through the painter need this object first.
    Units() {
        VerboraDocumentStartup();
        VerboraLayoutStartup();
    }
    // Shutdown runs in reverse order. The tests declare this object before their fixtures and
    // fields, so C++ destroys it last, when fields, editors and documents are already gone.
    ~Units() {
        VerboraLayoutShutdown();
        VerboraDocumentShutdown();
    }
};

// A measuring engine that notes the messages its document sends it.
class NotedEngine : public TestMeasuringEngine {
public:
    // The code is noted before the base class handles it, so the list keeps the order of arrival
    // even if handling one message sends another.
    void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) override {
        Codes.push_back(Code);
        TestMeasuringEngine::BroadcastMsg(Sender, Code, param);
    }
    // Repeated codes are kept and the class does not clear the list, so a test can count how often
    // a message came.
    std::vector<int32_t> Codes;
};

// A decoded copy of one comment record. It holds its own text, so it stays valid after the canvas
// it was read from is gone, which PdfDefinition relies on.
struct Comment {
    int32_t kind;
    QRect rect;
    QString text;
    int32_t magic;
};

// The comment records of the canvas, read back.
std::vector<Comment> Comments(const RecordingCanvas& c) {
    std::vector<Comment> out;
    for (const auto& r : c.records()) {
        if (r.op != CanvasOp::Comment) continue;
        WPGdiCommentRecord rec;
        // A comment that cannot be read back is dropped without a word, so a broken record shows
        // up as a missing entry. Tests check the size of the list before they index it.
        if (!ReadGdiCommentRecord(r.bytes(), rec)) continue;
        // The magic of the record decides the decoding. Field definitions carry the UTF-8 magic,
        // while check box records carry the ANSI one and are read as cp1252.
        const QString text = rec.Magic == kGdiCommentMagicUTF8
                                 ? QString::fromUtf8(rec.Data)
                                 : kesto::platform::FromCp1252(rec.Data);
        out.push_back({rec.Comm, rec.Rect.ToQRect(), text, rec.Magic});
    }
    return out;
}

// Flattens each record to its kind, a blank and its text, such as "518 SIZE=10", so that one list
// comparison checks number, order and content together. Rectangle and magic are not part of it and
// need checks of their own.
QStringList KindsAndTexts(const std::vector<Comment>& cs) {
    QStringList out;
    for (const Comment& c : cs)
        out << QString::number(c.kind) + u' ' + c.text;
    return out;
}

// The field painted for the PDF engine, without an editor.
std::vector<Comment> PdfDefinition(TWPOEditControl& field, QRect at = QRect(10, 20, 300, 40)) {
    // Paint gets no engine, and that is what makes the field write its definition. PaintEx with an
    // engine goes through the field's editor instead, if it has one.
    RecordingCanvas canvas(QSize(1000, 1000), 96, 96, CanvasOutput::Pdf);
    field.Paint(&canvas, at, nullptr, {wpPaintObjDestIsPDF});
    return Comments(canvas);
}

// The number after "FIELD" in a 519 text "@FIELDn=...".
int FieldNumber(const QString& text) {
    // The prefix "@FIELD" is six characters long. For "@FIELD12=" the equals sign is at 8, so two
    // characters from position 6 are taken and give 12.
    const int eq = text.indexOf(u'=');
    return text.mid(6, eq - 6).toInt();
}

TEST(EditControlObject, FontSizeSwitchesAutomaticSizeOff) {
    // A positive font size wins over everything else. Without one, automatic size writes no SIZE
    // at all, and with automatic size off the size comes from the height divided by 24: 480 gives
    // 20, 1200 gives 50, and 0 gives 0.
    struct Case {
        bool autosize;
        int32_t fontSize;
        int32_t heightTW;
        const char* size; // the SIZE option written, or nullptr for none
    } const cases[] = {
        {true, 12, 0, "SIZE=12"},     {false, 0, 480, "SIZE=20"}, {true, 0, 480, nullptr},
        {false, -3, 1200, "SIZE=50"}, {false, 0, 0, "SIZE=0"},
    };
    for (const Case& c : cases) {
        TWPOEditControl field(nullptr);
        // A new field starts with automatic size on, so only the cases without it have to change
        // the options.
        EXPECT_TRUE(field.PDFOptions().contains(wpecAutosizeFont));
        if (!c.autosize) field.SetPDFOptions({});
        field.SetHeightTW(c.heightTW);
        field.SetFontSize(c.fontSize);
        EXPECT_EQ(field.FontSize(), c.fontSize);
        // The option survives only if it was on and the size is not positive. With 12 it is
        // switched off by SetFontSize, with 0 it stays, and in the case with -3 it had been
        // cleared before.
        EXPECT_EQ(field.PDFOptions().contains(wpecAutosizeFont), c.fontSize <= 0 && c.autosize);
        // The sizes are collected in a list, so a SIZE option written twice fails the comparison
        // just as a missing one does.
        QStringList sizes;
        for (const Comment& cm : PdfDefinition(field))
            if (cm.text.startsWith(QLatin1String("SIZE="))) sizes << cm.text;
        EXPECT_EQ(sizes, c.size ? QStringList{QString::fromLatin1(c.size)} : QStringList())
            << c.fontSize << " " << c.heightTW;
    }
}

TEST(EditControlObject, DefinitionCommentsInOrder) {
    TWPOEditControl field(nullptr);
    // The blanks around the name are trimmed in the definition, which starts with "@Klasse=".
    field.Setobjname(QStringLiteral("  Klasse "));
    field.SetPDFFont(wpecCourier);
    // With both alignments set, right wins: a single 517 record with 2 is written. Centre alone
    // gives 1, as the next test shows.
    field.SetPDFOptions({wpecAlignRight, wpecAlignCenter, wpecDrawBorder});
    field.SetMultiline(true);
    field.SetFontSize(10);
    // Every line of the value is ended with CR LF, the last one too, so the hint marker follows
    // directly after a line end.
    field.SetText({QStringLiteral("7b"), QStringLiteral("Raum 12")});
    field.SetHint(QStringLiteral("Klasse eintragen"));
    const QRect at(40, 50, 300, 60);
    const auto cs = PdfDefinition(field, at);
    EXPECT_EQ(
        KindsAndTexts(cs),
        (QStringList{"518 RESET=1", "516 Cour", "517 2", "518 BORDER=1", "518 MULTI=1",
                     "518 SIZE=10", "519 @Klasse=7b\r\nRaum 12\r\n@@HINT@@Klasse eintragen"}));
    // Options have an empty rectangle, the field its own, in UTF-8.
    for (size_t i = 0; i + 1 < cs.size(); ++i)
        EXPECT_TRUE(cs[i].rect.isNull()) << i;
    // The definition itself comes last, after the options that apply to it. It is the record that
    // carries the field's place on the canvas.
    EXPECT_EQ(cs.back().rect, at);
    EXPECT_EQ(cs.back().magic, kGdiCommentMagicUTF8);
}

TEST(EditControlObject, FontsAndAlignmentOptions) {
    // Defaults are left out of the output: Helvetica writes no 516 record and a field without an
    // alignment no 517. Automatic size is on in each case, which keeps SIZE away, and an empty
    // value without a hint ends right after the equals sign.
    struct Case {
        TWPOEditControlPDFFont font;
        TWPOEditControlPDF options;
        QStringList expected;
    } const cases[] = {
        {wpecHelvetica, {wpecAutosizeFont}, {"518 RESET=1", "519 @F="}},
        {wpecTimes,
         {wpecAutosizeFont, wpecAlignCenter},
         {"518 RESET=1", "516 Times", "517 1", "519 @F="}},
        {wpecZapfDingbats, {wpecAutosizeFont}, {"518 RESET=1", "516 ZaDb", "519 @F="}},
    };
    for (const Case& c : cases) {
        TWPOEditControl field(nullptr);
        field.Setobjname(QStringLiteral("F"));
        field.SetPDFFont(c.font);
        field.SetPDFOptions(c.options);
        EXPECT_EQ(KindsAndTexts(PdfDefinition(field)), c.expected);
    }
}

TEST(EditControlObject, UnnamedFieldsGetCounterNames) {
    // A name of blanks only counts as no name, because names are trimmed before they are used.
    TWPOEditControl a(nullptr), b(nullptr);
    b.Setobjname(QStringLiteral("   "));
    // The number is drawn when the field is painted, so the order of these two paints decides
    // which field gets the lower one. Only differences are compared, since the counter is shared
    // and earlier paints in the same process may have moved it.
    const auto ca = PdfDefinition(a);
    const auto cb = PdfDefinition(b);
    ASSERT_FALSE(ca.empty());
    ASSERT_FALSE(cb.empty());
    EXPECT_TRUE(ca.back().text.startsWith(QLatin1String("@FIELD")));
    EXPECT_TRUE(cb.back().text.startsWith(QLatin1String("@FIELD")));
    EXPECT_EQ(FieldNumber(cb.back().text), FieldNumber(ca.back().text) + 1);
    // The text objects' hook counts on the same counter.
    TWPTextObj obj;
    // Neither source nor parameters are set, so the hook has no name for the field and has to take
    // the next number.
    obj.SetObjType(wpobjTextObject);
    obj.SetName(QStringLiteral("FORMEDITFIELD"));
    RecordingCanvas canvas(QSize(100, 100), 96, 96, CanvasOutput::Pdf);
    bool handled = false;
    PaintFormFieldPDF(&canvas, &obj, QRect(0, 0, 50, 20), handled);
    const auto cc = Comments(canvas);
    ASSERT_FALSE(cc.empty());
    EXPECT_EQ(FieldNumber(cc.back().text), FieldNumber(cb.back().text) + 1);
}

TEST(EditControlObject, ValuesTheRecordFormatCouldLose) {
    // Characters beyond cp1252, separators of the record and quotes at the
    // ends come through the UTF-8 record unchanged.
    const QString values[] = {
        QStringLiteral("Zo\u0142\u0105dek \u011F\u0131\u015F"),
        QStringLiteral("a=b=c"),
        QStringLiteral("vor@@HINT@@nach"),
        QStringLiteral("\"zitiert\""),
        QString::fromUtf8("Daumen \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"),
        QStringLiteral("Zeile\rmit CR"),
    };
    // Each string serves as name and as value, so both sides of the equals sign are tried with the
    // same difficult characters.
    for (const QString& v : values) {
        TWPOEditControl field(nullptr);
        field.Setobjname(v);
        field.SetText({v});
        const auto cs = PdfDefinition(field);
        ASSERT_FALSE(cs.empty());
        // Only the name is trimmed, and the line end is added to the value. For "a=b=c" the text
        // is "@a=b=c=a=b=c" and CR LF, so the name cannot be found by looking for the first equals
        // sign.
        EXPECT_EQ(cs.back().text, u'@' + v.trimmed() + u'=' + v + QStringLiteral("\r\n"));

        // The same string goes through the hook for text objects, where the source is the field's
        // name and the parameters are its value.
        TWPTextObj obj;
        obj.SetObjType(wpobjTextObject);
        obj.SetName(QStringLiteral("FORMEDITFIELD"));
        obj.SetSource(v);
        obj.SetParams(v);
        RecordingCanvas canvas(QSize(100, 100), 96, 96, CanvasOutput::Pdf);
        bool handled = false;
        PaintFormFieldPDF(&canvas, &obj, QRect(0, 0, 50, 20), handled);
        const auto ts = Comments(canvas);
        ASSERT_FALSE(ts.empty());
        // The hook writes the parameters as they are. Unlike the edit field, which holds a list of
        // lines, it adds no line end.
        EXPECT_EQ(ts.back().text, u'@' + v.trimmed() + u'=' + v);
    }
}

TEST(EditControlObject, FramedOnScreenAndPaperWithoutAnEditor) {
    for (CanvasOutput out : {CanvasOutput::Raster, CanvasOutput::Printer}) {
        TWPOEditControl field(nullptr);
        RecordingCanvas canvas(QSize(500, 500), 96, 96, out);
        // A pen that differs from the expected frame in colour, width and style shows that the
        // field sets all three itself and does not draw with what it finds.
        canvas.setPen({QColor(Qt::green), 3, kesto::platform::PenStyle::Dash});
        const QRect at(10, 10, 120, 30);
        field.Paint(&canvas, at, nullptr, {wpPaintObjInEditor});
        // The pointers refer to the canvas's own records, so the canvas must not be cleared or
        // painted on while they are in use.
        std::vector<const kesto::platform::CanvasRecord*> rects;
        for (const auto& r : canvas.records())
            if (r.op == CanvasOp::Rectangle) rects.push_back(&r);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0]->rect, at);
        EXPECT_EQ(rects[0]->pen.color, QColor(255, 0, 0));
        EXPECT_EQ(rects[0]->pen.width, 0);
        EXPECT_EQ(rects[0]->pen.style, kesto::platform::PenStyle::Solid);
        EXPECT_EQ(rects[0]->brush.style, kesto::platform::BrushStyle::Clear);
        // The pen is black afterwards, not the green one from before: Paint does not put the
        // caller's pen back. Whoever draws on after a field has to set the pen again.
        EXPECT_EQ(canvas.pen().color, QColor(Qt::black));
        EXPECT_TRUE(Comments(canvas).empty());
    }
}

TEST(EditControlObject, EditorOnAPrivateParagraph) {
    Units units;
    MeasureFixture f;
    TWPOEditControl field(&f.doc);
    EXPECT_EQ(field.GetState(), TWPObjectStates{wpobjAdjustToTextHeight});

    // No editor class of that identifier: no editor, and no flag left.
    EXPECT_EQ(field.InplaceEditor(QStringLiteral("inkmoor.nothing")), nullptr);
    // The private paragraph exists although the request failed. It is made when an editor is asked
    // for, not only when one is found.
    ASSERT_NE(field.LocalParagraph(), nullptr);
    int32_t flags = 0;
    field.LocalParagraph()->AGet(WPAT_ParFlags, flags);
    // This flag bit marks a paragraph with an in-place editor. It is clear after the failed
    // request and set after the successful one below, so a paragraph without an editor is not
    // taken for one that has it.
    EXPECT_EQ(flags & 0x20000, 0);

    TVerboraInplaceEditorAbstractBase* e = field.InplaceEditor(QStringLiteral("inkmoor.edit"));
    // A dynamic_cast of a null pointer gives null, so this one check covers both a missing editor
    // and one of the wrong type.
    ASSERT_NE(dynamic_cast<TVerboraInplaceEdit*>(e), nullptr);
    TParagraph* par = field.LocalParagraph();
    EXPECT_EQ(e->ParentPar(), par);
    // The paragraph has no parent, so it hangs in no part of the document's paragraph tree. The
    // editor reaches it only through ParentPar.
    EXPECT_EQ(par->ParentPar(), nullptr);
    EXPECT_EQ(par->AGetDef(WPAT_ParFlags, 0) & 0x20000, 0x20000);
    QString cls;
    EXPECT_TRUE(par->AGetStringProp(WPAT_ParInplace, cls));
    EXPECT_EQ(cls, QStringLiteral("inkmoor.edit"));
    // The field sets these modes on the editor it creates. They have to be set again on each
    // replacement, which the check at the end of the test covers for the popup mode.
    EXPECT_TRUE(e->mode.contains(wpinplaceDontCreatePopups));
    EXPECT_TRUE(e->mode.contains(wpinplaceDontAutoActivate));
    EXPECT_TRUE(field.GetState().contains(wpobjIsInplaceEditor));
    // Asked again, or without a class, the same editor answers.
    EXPECT_EQ(field.InplaceEditor(QStringLiteral("inkmoor.edit")), e);
    EXPECT_EQ(field.InplaceEditor(QString()), e);
    // Another class replaces it.
    TVerboraInplaceEditorAbstractBase* box = field.InplaceEditor(QStringLiteral("inkmoor.check"));
    ASSERT_NE(dynamic_cast<TVerboraInplaceCheckBox*>(box), nullptr);
    // The new editor took the place of the old one and was not added beside it. The pointer to the
    // old editor is not used again after the replacement.
    EXPECT_EQ(par->ParagraphObjCount(), 1);
    EXPECT_TRUE(box->mode.contains(wpinplaceDontCreatePopups));
}

TEST(EditControlObject, ClicksReachTheEditorAndRepaint) {
    Units units;
    MeasureFixture f;
    NotedEngine engine;
    // The engine is attached to the field's document, because that is the way a broadcast from the
    // field reaches it.
    engine.SetRTFDataOrProps(&f.doc, nullptr);
    TWPOEditControl field(&f.doc);
    EXPECT_FALSE(field.HandleClickEvent(1, 1, nullptr));
    // A plain edit field does nothing with a click.
    field.InplaceEditor(QStringLiteral("inkmoor.edit"));
    EXPECT_FALSE(field.HandleClickEvent(1, 1, nullptr));
    // The list is still empty, so neither creating the editor nor a click that was not handled
    // sent a message to this engine.
    EXPECT_TRUE(engine.Codes.empty());
    // A check box toggles, and every engine repaints.
    auto* box = dynamic_cast<TVerboraInplaceCheckBox*>(
        field.InplaceEditor(QStringLiteral("inkmoor.check")));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(field.HandleClickEvent(1, 1, nullptr));
    EXPECT_TRUE(box->Checked());
    // Only the repaint message is counted. Creating or toggling the check box may send other
    // codes, but one click must ask for exactly one repaint.
    EXPECT_EQ(std::count(engine.Codes.begin(), engine.Codes.end(), WPBROADCAST_REPAINT), 1);
    // The locals are destroyed in reverse order: first the field, then the engine, then the
    // fixture with the document. Detaching here makes sure that no link between engine and
    // document is left when that starts.
    engine.SetRTFDataOrProps(nullptr, nullptr);
}

TEST(EditControlObject, EditFocusesTheEditorsControl) {
    Units units;
    MeasureFixture f;
    TWPOEditControl field(&f.doc);
    EXPECT_FALSE(field.Edit()); // no editor: nothing
    TVerboraInplaceEditorAbstractBase* e = field.InplaceEditor(QStringLiteral("inkmoor.edit"));
    // Edit returns false with an editor as well, so its result does not tell whether anything
    // happened. The effect is seen on the editor, which now has its line edit and asks for the
    // focus.
    EXPECT_FALSE(field.Edit());
    // The static_cast relies on the class identifier: "inkmoor.edit" gives a TVerboraInplaceEdit,
    // which the test of the private paragraph checks with a dynamic_cast.
    auto* editor = static_cast<TVerboraInplaceEdit*>(e);
    EXPECT_NE(qobject_cast<QLineEdit*>(editor->Control()), nullptr);
    EXPECT_TRUE(editor->NeedFocus());
}

TEST(EditControlObject, PaintedThroughTheEditorWhileAnEngineDraws) {
    Units units;
    MeasureFixture f;
    TWPOEditControl field(&f.doc);
    auto* e =
        static_cast<TVerboraInplaceEdit*>(field.InplaceEditor(QStringLiteral("inkmoor.edit")));
    ASSERT_NE(e, nullptr);
    e->AssignValueText(QStringLiteral("Wert"));
    const QRect at(30, 40, 200, 24);

    // Without a window control the editor paints itself virtually: its
    // text in blue, and no frame and no PDF field.
    RecordingCanvas canvas(QSize(500, 500), 96, 96, CanvasOutput::Pdf);
    kesto::platform::Font font = canvas.font();
    font.name = QStringLiteral("Arial");
    font.height = 16;
    font.bold = true;
    canvas.setFont(font);
    // The engine in the last argument sends the painting through the editor, although canvas and
    // options both say PDF. That is why no field definition may appear among the records.
    field.PaintEx(&canvas, at, nullptr, {wpPaintObjDestIsPDF}, 96, 96, &f.engine);
    bool text = false;
    for (const auto& r : canvas.records())
        if (r.op == CanvasOp::Text && r.placed().run.text == QStringLiteral("Wert")) {
            text = true;
            EXPECT_EQ(r.placed().font.color, QColor(0, 0, 255));
        }
    EXPECT_TRUE(text);
    EXPECT_TRUE(Comments(canvas).empty());

    // With a window control it is handed the place on the canvas.
    e->NeedEditor(true);
    ASSERT_NE(e->Control(), nullptr);
    // Clearing drops the records but keeps the font, which the checks of the editor's place below
    // depend on.
    canvas.clear();
    field.PaintEx(&canvas, at, nullptr, {wpPaintObjInEditor}, 96, 96, &f.engine);
    // PaintEx fills this rectangle for the window control. Canvas and call both use 96 dpi, so the
    // multipliers are 1.0 and the screen rectangle equals the one passed in. Font name, height and
    // style are taken from the canvas as it is at the time of the paint.
    const TWPPopupParagraphObjRect& r = field.InplaceEditorRect;
    EXPECT_EQ(QRect(r.X, r.Y, r.W, r.H), at);
    EXPECT_EQ(r.scRect, at);
    EXPECT_EQ(r.Mode, 1);
    EXPECT_DOUBLE_EQ(r.scXMult, 1.0);
    EXPECT_DOUBLE_EQ(r.scYMult, 1.0);
    EXPECT_EQ(r.CanvasFontHeight, 16);
    EXPECT_EQ(r.CanvasFontName, QStringLiteral("Arial"));
    EXPECT_EQ(r.CanvasFontStyle, WPSTY_BOLD);

    // Without an engine the field goes to the PDF as its definition.
    canvas.clear();
    // The field still has its editor and window control here. The missing engine alone decides
    // that the definition is written.
    field.Paint(&canvas, at, nullptr, {wpPaintObjDestIsPDF});
    EXPECT_FALSE(Comments(canvas).empty());
}

TEST(EditControlObject, ClassAndHookLiveWithTheUnit) {
    // The units are started by hand and not through the guard struct, because the checks at the
    // end have to run between the two shutdowns.
    VerboraDocumentStartup();
    VerboraLayoutStartup();
    // The environment belongs to the document unit. The pointer stays usable after layout
    // shutdown, but must not be used once the document unit is down.
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(env->HasWPObject(QStringLiteral("TWPOEditControl")));
    EXPECT_EQ(env->GetWPObjectForExtension(nullptr, QStringLiteral("TWPOEditControl")),
              TWPOEditControl::Class());
    auto made = TWPOEditControl::Class()->Create(nullptr);
    EXPECT_NE(dynamic_cast<TWPOEditControl*>(made.get()), nullptr);
    // The hook is a callable that is empty while the layout unit is down, so callers have to test
    // it before calling.
    EXPECT_TRUE(bool(WPPDFFormFieldProc()));
    VerboraLayoutShutdown();
    EXPECT_FALSE(env->HasWPObject(QStringLiteral("TWPOEditControl")));
    EXPECT_FALSE(bool(WPPDFFormFieldProc()));
    VerboraDocumentShutdown();
}

TEST(EditControlObject, PublishedPropertiesStreamAndCopy) {
    TWPOEditControl field(nullptr);
    field.SetHint(QStringLiteral("Bitte ausf\u00FCllen"));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    field.WriteProperties(&buffer);
    // Writing leaves the position at the end of the buffer, so it must be set back before the same
    // buffer is read.
    buffer.seek(0);
    TWPOEditControl back(nullptr);
    back.ReadProperties(&buffer);
    EXPECT_EQ(back.Hint(), field.Hint());

    // These values are set after the stream was written, so the stream part above covers the hint
    // alone and the copy below has to carry the rest.
    field.SetText({QStringLiteral("a"), QStringLiteral("b")});
    field.SetMultiline(true);
    field.SetFontSize(9);
    field.SetPDFFont(wpecTimes);
    auto copy = field.CreateCopy(nullptr);
    auto* c = dynamic_cast<TWPOEditControl*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Text(), field.Text());
    EXPECT_EQ(c->Hint(), field.Hint());
    EXPECT_TRUE(c->Multiline());
    EXPECT_EQ(c->FontSize(), 9);
    EXPECT_EQ(c->PDFFont(), wpecTimes);
    // Setting the size to 9 took automatic size out of the options, so this also shows that the
    // copy does not fall back to the options of a new field.
    EXPECT_EQ(c->PDFOptions(), field.PDFOptions());
}

TEST(EditControlObject, EveryPublishedPropertyStreams) {
    // The value, the options and the font of a field come back from the
    // component stream, whatever combination was set.
    struct Case {
        const char* what;
        QStringList text;
        bool multiline;
        int32_t fontSize;
        TWPOEditControlPDFFont font;
        TWPOEditControlPDF options;
    };
    const Case cases[] = {
        {"defaults", {}, false, 0, wpecHelvetica, {wpecAutosizeFont}},
        {"value with umlauts and Polish letters",
         {QStringLiteral("M\u00FCller"), QStringLiteral("\u0141\u00F3d\u017A"), QString()},
         true,
         0,
         wpecCourier,
         {wpecAutosizeFont, wpecDrawBorder}},
        {"fixed size",
         {QStringLiteral("a=b@@HINT@@c")},
         false,
         12,
         wpecZapfDingbats,
         {wpecAlignCenter}},
        {"size with the automatic size put back",
         {QStringLiteral("x")},
         false,
         9,
         wpecTimes,
         {wpecAutosizeFont, wpecAlignRight}},
        {"no options at all", {}, true, 0, wpecHelvetica, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPOEditControl field(nullptr);
        field.SetText(c.text);
        field.SetMultiline(c.multiline);
        field.SetFontSize(c.fontSize);
        field.SetPDFFont(c.font);
        // The options are set after the font size because a positive size switches automatic size
        // off. In the case with size 9 and automatic size, the other order would lose the option.
        field.SetPDFOptions(c.options);
        field.SetHint(QStringLiteral("Hinweis"));
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        field.WriteProperties(&buffer);
        buffer.seek(0);
        TWPOEditControl back(nullptr);
        // The target starts with a text of its own, to show what reading does when the stream
        // holds no text.
        back.SetText({QStringLiteral("old")});
        back.ReadProperties(&buffer);
        EXPECT_EQ(buffer.pos(), buffer.size()) << "the whole block read";
        // An empty text does not overwrite the target: "old" stays. Reading into a field that is
        // already in use therefore does not clear its value.
        EXPECT_EQ(back.Text(), c.text.isEmpty() ? QStringList{QStringLiteral("old")} : c.text);
        EXPECT_EQ(back.Multiline(), c.multiline);
        // One case has size 9 together with automatic size. Both must come back, so restoring the
        // size must not cost the option.
        EXPECT_EQ(back.FontSize(), c.fontSize);
        EXPECT_EQ(back.PDFFont(), c.font);
        // A new field has automatic size on, so the case without options passes only if the empty
        // set is really restored over that default.
        EXPECT_EQ(back.PDFOptions(), c.options);
        EXPECT_EQ(back.Hint(), field.Hint());
    }
}

// The field's editor comes back from the stream with its class and state:
// a file that keeps only the stream (RTF) read back a check box as a bare
// field, framed on screen and a text field in the PDF.
TEST(EditControlObject, EditorAndItsStateStream) {
    Units units;
    MeasureFixture f;
    struct Case {
        const char* cls; // none: a field without an editor
        bool checked;
    };
    const Case cases[] = {
        {nullptr, false},
        {"inkmoor.check", false},
        {"inkmoor.check", true},
        {"inkmoor.edit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls ? std::string(c.cls) + (c.checked ? " checked" : "") : "none");
        TWPOEditControl field(&f.doc);
        if (c.cls) {
            TVerboraInplaceEditorAbstractBase* e = field.InplaceEditor(QString::fromLatin1(c.cls));
            ASSERT_NE(e, nullptr);
            if (c.checked)
                dynamic_cast<TVerboraBaseWinControlInplaceEditor*>(e)->AssignChecked(true);
        }
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        field.WriteProperties(&buffer);
        buffer.seek(0);
        // The second field shares the document but gets a private paragraph and an editor of its
        // own, so its state can come only from the stream.
        TWPOEditControl back(&f.doc);
        back.ReadProperties(&buffer);
        EXPECT_EQ(buffer.pos(), buffer.size()) << "the whole block read";
        // A field that never had an editor may have no private paragraph, so that pointer is
        // tested before it is followed.
        TVerboraInplaceEditorAbstractBase* editor =
            back.LocalParagraph() ? back.LocalParagraph()->InplaceEditor() : nullptr;
        // Comparing the two conditions checks both directions: a streamed editor must come back,
        // and a bare field must not gain one.
        ASSERT_EQ(editor != nullptr, c.cls != nullptr);
        if (!editor) continue;
        EXPECT_EQ(editor->InplaceClass(), QString::fromLatin1(c.cls));
        EXPECT_EQ(editor->GetChecked(), c.checked);
        EXPECT_TRUE(back.GetState().contains(wpobjIsInplaceEditor));
    }
}

// ---------------------------------------------------------------------------
// Form-field text objects

TEST(FormFieldPDF, CheckBoxes) {
    // "Yes", "t", "T", "on", "1" and "true" switch the box on. Other texts leave it off, among
    // them "x" and "01", so a number is not evaluated but compared as text.
    struct Case {
        const char* state;
        bool on;
    } const cases[] = {
        {"Yes", true},  {"x", false}, {"t", true},    {"T", true},   {"on", true},
        {"off", false}, {"1", true},  {"true", true}, {"01", false}, {"", false},
    };
    for (const Case& c : cases) {
        TWPTextObj obj;
        obj.SetObjType(wpobjTextObject);
        obj.SetName(QStringLiteral("FORMCHECKBOX"));
        obj.SetSource(QStringLiteral(" Zustimmung "));
        obj.SetParams(QString::fromLatin1(c.state));
        RecordingCanvas canvas(QSize(1000, 1000), 96, 96, CanvasOutput::Pdf);
        bool handled = false;
        // The square takes the width as its side and is centred in the height: (300 - 200) / 2 =
        // 50 moves the top from 100 to 150.
        PaintFormFieldPDF(&canvas, &obj, QRect(100, 100, 200, 300), handled);
        EXPECT_TRUE(handled);
        const auto cs = Comments(canvas);
        ASSERT_EQ(cs.size(), 1u);
        EXPECT_EQ(cs[0].kind, gcCheckBox);
        EXPECT_EQ(cs[0].magic, kGdiCommentMagicAnsi);
        EXPECT_EQ(cs[0].text, QString::fromLatin1(c.on ? "Zustimmung=1" : "Zustimmung=0"))
            << c.state;
        // Taller than wide: a square in the middle.
        EXPECT_EQ(cs[0].rect, QRect(100, 150, 200, 200));
    }
    // Wider than tall stays as it is.
    TWPTextObj obj;
    obj.SetObjType(wpobjTextObject);
    obj.SetName(QStringLiteral("FORMCHECKBOX"));
    obj.SetSource(QStringLiteral("B"));
    RecordingCanvas canvas(QSize(1000, 1000), 96, 96, CanvasOutput::Pdf);
    bool handled = false;
    // Only a box taller than wide is cut to a square. At 300 x 100 the rectangle goes to the
    // record unchanged.
    PaintFormFieldPDF(&canvas, &obj, QRect(0, 0, 300, 100), handled);
    ASSERT_EQ(Comments(canvas).size(), 1u);
    EXPECT_EQ(Comments(canvas)[0].rect, QRect(0, 0, 300, 100));
}

TEST(FormFieldPDF, EditFields) {
    // The size is converted from pixels to points, height * 72 / 96: 16 gives 12, 20 gives 15 and
    // 12 gives 9. The font's own name goes out as 530 in each case. The 516 record with the base
    // font is added for Courier and serif faces, and Arial gets none.
    struct Case {
        const char* font;
        int height; // pixels at 96 dpi
        QStringList expected;
    } const cases[] = {
        {"Courier New",
         16,
         {"518 RESET=1", "530 Courier New", "516 cour", "518 SIZE=12", "518 CODEPAGE=1252",
          "519 @Name=Max@@HINT@@Vorname"}},
        {"Times New Roman",
         20,
         {"518 RESET=1", "530 Times New Roman", "516 times", "518 SIZE=15", "518 CODEPAGE=1252",
          "519 @Name=Max@@HINT@@Vorname"}},
        {"DejaVu Serif",
         12,
         {"518 RESET=1", "530 DejaVu Serif", "516 times", "518 SIZE=9", "518 CODEPAGE=1252",
          "519 @Name=Max@@HINT@@Vorname"}},
        {"Arial",
         16,
         {"518 RESET=1", "530 Arial", "518 SIZE=12", "518 CODEPAGE=1252",
          "519 @Name=Max@@HINT@@Vorname"}},
    };
    for (const Case& c : cases) {
        TWPTextObj obj;
        obj.SetObjType(wpobjTextObject);
        obj.SetName(QStringLiteral("FORMEDITFIELD"));
        obj.SetSource(QStringLiteral("Name"));
        // Value and hint arrive in one string, already joined by the marker, and the hook passes
        // it on as it is.
        obj.SetParams(QStringLiteral("Max@@HINT@@Vorname"));
        RecordingCanvas canvas(QSize(1000, 1000), 96, 96, CanvasOutput::Pdf);
        kesto::platform::Font f = canvas.font();
        f.name = QString::fromLatin1(c.font);
        f.height = c.height;
        canvas.setFont(f);
        bool handled = false;
        const QRect at(5, 6, 200, 30);
        PaintFormFieldPDF(&canvas, &obj, at, handled);
        EXPECT_TRUE(handled);
        const auto cs = Comments(canvas);
        EXPECT_EQ(KindsAndTexts(cs), c.expected) << c.font;
        ASSERT_FALSE(cs.empty());
        EXPECT_EQ(cs.back().rect, at);
        EXPECT_EQ(cs.back().magic, kGdiCommentMagicUTF8);
    }
}

TEST(FormFieldPDF, OtherObjectsAreNotHandled) {
    // An object is a form field only if it is a text object and its name matches exactly,
    // including upper case. A merge field of the same name is left alone.
    struct Case {
        const char* name;
        TWPTextObjType type;
    } const cases[] = {{"DATE", wpobjTextObject},
                       {"formcheckbox", wpobjTextObject},
                       {"", wpobjTextObject},
                       {"FORMCHECKBOX", wpobjMergeField},
                       {"FORMEDITFIELD", wpobjMergeField}};
    for (const Case& c : cases) {
        const char* name = c.name;
        TWPTextObj obj;
        obj.SetObjType(c.type);
        obj.SetName(QString::fromLatin1(name));
        RecordingCanvas canvas(QSize(100, 100), 96, 96, CanvasOutput::Pdf);
        // Starting with true shows that the hook itself resets the flag. If it left the value
        // untouched, an ordinary object could be skipped by the painter.
        bool handled = true;
        PaintFormFieldPDF(&canvas, &obj, QRect(0, 0, 10, 10), handled);
        EXPECT_FALSE(handled) << name;
        EXPECT_TRUE(canvas.records().empty()) << name;
    }
}

// The page painter hands form fields to the hook while it paints for the
// PDF engine; a handled field is drawn no further.
TEST(FormFieldPDF, PagePainterLeavesHandledFieldsToTheHook) {
    Units units;
    struct Case {
        const char* name;
        bool handled;
    } const cases[] = {{"FORMCHECKBOX", true}, {"FORMEDITFIELD", true}, {"DATE", false}};
    for (const Case& c : cases) {
        PaintFixture f;
        TParagraph* par = f.AddPar(QStringLiteral("ab"), f.Attr(QStringLiteral("Courier New")));
        // The placeholder character goes in at index 1, between "a" and "b". The object is
        // attached to that same index afterwards, so the character has to be there first.
        par->InsertQuickly(1, QString(QChar(WPObjCharSingle)), par->CharAttr[0]);
        auto* obj = new TWPTextObj();
        obj->SetObjType(wpobjTextObject);
        obj->SetName(QString::fromLatin1(c.name));
        obj->SetSource(QStringLiteral("F"));
        obj->SetParams(QStringLiteral("1"));
        par->SetObjectRef(1, obj);
        f.engine.ObjectWidth = 120;
        // The engine supplies this text for objects it draws itself, so finding it on the canvas
        // tells that the painter went on with the normal drawing.
        f.engine.ObjectText = QStringLiteral("XYZ");
        f.Layout();
        auto canvas = f.Paint({wppOutputToPDF}, -1, -1, 0, CanvasOutput::Pdf);
        int fields = 0;
        for (const Comment& cm : Comments(*canvas))
            if (cm.kind == gcCheckBox || cm.kind == gcField) ++fields;
        EXPECT_EQ(fields, c.handled ? 1 : 0) << c.name;
        bool drawn = false;
        for (const auto& r : canvas->records())
            if (r.op == CanvasOp::Text && r.placed().run.text.contains(QStringLiteral("XYZ")))
                drawn = true;
        // Hook and normal drawing exclude each other: a form field leaves one definition and no
        // text, the date leaves its text and no definition.
        EXPECT_EQ(drawn, !c.handled) << c.name;
    }
}

} // namespace

namespace {

// Counts the pixels of exactly this colour. QRect's right and bottom are the last coordinates
// inside the rectangle, hence the inclusive loops. Pixels blended by antialiasing do not match,
// and the area has to lie within the image.
int CountColour(const QImage& image, const QRect& area, QColor c) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == c) ++n;
    return n;
}

// Three fields painted on a page image as the editor shows them: one
// without an editor (framed), an edit field and a checked check box
// through their editors. Written to /tmp to be looked at.
TEST(EditControlObject, FieldsOnAPageImage) {
    Units units;
    MeasureFixture f;
    QImage page(420, 120, QImage::Format_ARGB32);
    page.fill(Qt::white);
    TWPOEditControl bare(&f.doc), edit(&f.doc), check(&f.doc);
    static_cast<TVerboraInplaceEdit*>(edit.InplaceEditor(QStringLiteral("inkmoor.edit")))
        ->AssignValueText(QStringLiteral("Anna M\u00FCller"));
    auto* box = check.InplaceEditor(QStringLiteral("inkmoor.check"));
    ASSERT_NE(box, nullptr);
    // The check box is switched on through the general property interface of the editor, so no
    // cast to its class is needed.
    box->SetGUIProp(WPINPL_CHECKED, 1);
    // The rectangles do not overlap, so each pixel count below belongs to one field.
    const QRect r1(10, 10, 120, 30), r2(150, 10, 160, 30), r3(330, 10, 30, 30);
    {
        // The canvas lives in a block of its own, so that painting has ended before the image is
        // saved and its pixels are read.
        kesto::platform::PainterCanvas canvas(page, 96, 96);
        kesto::platform::Font font = canvas.font();
        font.name = QStringLiteral("Arial");
        font.height = 16;
        canvas.setFont(font);
        bare.PaintEx(&canvas, r1, nullptr, {wpPaintObjInEditor}, 96, 96, &f.engine);
        edit.PaintEx(&canvas, r2, nullptr, {wpPaintObjInEditor}, 96, 96, &f.engine);
        check.PaintEx(&canvas, r3, nullptr, {wpPaintObjInEditor}, 96, 96, &f.engine);
    }
    page.save(QStringLiteral("/tmp/kesto_edit_fields.png"));
    // The bare field's frame in red along its edges, nothing inside.
    EXPECT_GE(CountColour(page, QRect(r1.left(), r1.top(), r1.width(), 1), QColor(255, 0, 0)),
              r1.width() - 2);
    // The area is taken in by two pixels on each side, which leaves the frame itself out of the
    // count.
    EXPECT_EQ(CountColour(page, r1.adjusted(2, 2, -2, -2), QColor(255, 0, 0)), 0);
    // The edit field's value in blue, and no frame.
    int blue = 0;
    for (int y = r2.top(); y <= r2.bottom(); ++y)
        for (int x = r2.left(); x <= r2.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The edges of the letters are blended with the white page, so a range of blue is
            // accepted and not just the pure colour.
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++blue;
        }
    // Font rendering differs between systems. The limit only has to tell written text from an
    // empty field, and the same holds for the dark pixels of the check box.
    EXPECT_GT(blue, 30);
    EXPECT_EQ(CountColour(page, r2, QColor(255, 0, 0)), 0);
    // The check box: a dark square with its cross.
    int dark = 0;
    for (int y = r3.top(); y <= r3.bottom(); ++y)
        for (int x = r3.left(); x <= r3.right(); ++x)
            if (page.pixelColor(x, y).lightness() < 80) ++dark;
    EXPECT_GT(dark, 60);
}

} // namespace

namespace {

// Painted for the PDF engine on a page, a field without an editor becomes
// its definition at the object's place; with an editor the editor paints.
TEST(EditControlObject, AFieldOnAPdfPage) {
    Units units;
    for (bool withEditor : {false, true}) {
        PaintFixture f;
        TWPTextObj obj;
        obj.SetWidth(1440);
        obj.SetHeight(480);
        TWPOEditControl field(&f.doc);
        field.Setobjname(QStringLiteral("Ort"));
        field.SetText({QStringLiteral("Berlin")});
        if (withEditor) field.InplaceEditor(QStringLiteral("inkmoor.edit"));
        obj.SetObjRef(&field);
        TWPVirtPageImage image;
        image.textobj = &obj;
        // The place comes from the laid-out image, not from the object's own 1440 x 480: the
        // definition is expected at exactly 100, 200 with 240 x 80.
        image.x = 100;
        image.y = 200;
        image.w = 240;
        image.h = 80;
        RecordingCanvas canvas(QSize(1200, 1200), 600, 600, CanvasOutput::Pdf);
        f.link.PaintTextObject({wppOutputToPDF}, 1.0, 0, 0, nullptr, image, QRect(), &canvas, false,
                               nullptr, TWPPaintExtraParams(), QPoint());
        // The object only points to the field, which lives on the stack and is destroyed before
        // it. The reference is taken back here so that the object does not end with a pointer to a
        // field that is gone.
        obj.SetObjRef(nullptr);
        const auto cs = Comments(canvas);
        if (withEditor) {
            EXPECT_TRUE(cs.empty());
            continue;
        }
        ASSERT_FALSE(cs.empty());
        EXPECT_EQ(cs.back().kind, gcField);
        // Without a hint no hint marker is written, and the text ends with the line end of the
        // value.
        EXPECT_EQ(cs.back().text, QStringLiteral("@Ort=Berlin\r\n"));
        EXPECT_EQ(cs.back().rect, QRect(100, 200, 240, 80));
    }
}

} // namespace
