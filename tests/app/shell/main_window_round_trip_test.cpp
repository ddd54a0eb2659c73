// A school letter made in the main window as a user makes it (a header, a
// bulleted list, a table, a picture and a form field), saved in every
// format the window writes and opened again: what each format can hold
// comes back.
#include "main_window_fixture.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "platform/graphics/recording_canvas.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

using namespace kesto;
using namespace kesto::test;
using namespace verbora;

namespace {

// The text of a paragraph without its objects, trimmed.
QString PlainText(TParagraph* p) {
    QString text;
    const int32_t n = std::min<int32_t>(p->CharCount, int32_t(p->CharItem.size()));
    for (int32_t i = 0; i < n; ++i)
        if (!p->IsCharObject(i)) text += QChar(p->CharItem[size_t(i)]);
    return text.trimmed();
}

// What a reader of the letter looks at.
struct LetterFacts {
    QStringList body;                       // paragraphs outside tables
    QStringList numbered;                   // paragraphs with a number or bullet
    QStringList rows;                       // table rows, cells joined by "|"
    QString header;                         // the header of all pages
    int32_t pictureW = 0, pictureH = 0;     // twips
    int32_t pictureWPx = 0, pictureHPx = 0; // the picture's own pixels
    QString fieldName, fieldText;
    bool fieldEditable = false; // a form field, filled in on screen

    static LetterFacts Of(TWPCustomRtfEdit* editor) {
        LetterFacts f;
        for (TParagraph* p = editor->Memo()->Body()->FirstPar(); p; p = p->NextPar()) {
            if (p->IsTable()) {
                for (TParagraph* row = p->ChildPar(); row; row = row->NextPar()) {
                    QStringList cells;
                    for (TParagraph* cell = row->ChildPar(); cell; cell = cell->NextPar())
                        cells << PlainText(cell);
                    f.rows << cells.join(QLatin1Char('|'));
                }
                continue;
            }
            f.body << PlainText(p);
            if (!p->GetNumberText().isEmpty()) f.numbered << PlainText(p);
            const int32_t n = std::min<int32_t>(p->CharCount, int32_t(p->CharItem.size()));
            for (int32_t i = 0; i < n; ++i) {
                TWPTextObj* o = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
                if (!o) continue;
                if (o->ObjType() == wpobjImage && f.pictureW == 0) {
                    f.pictureW = o->Width();
                    f.pictureH = o->Height();
                    if (o->ObjRef()) o->ObjRef()->GetContentsWHPix(f.pictureWPx, f.pictureHPx);
                } else if (o->ObjType() == wpobjMergeField && o->IsOpening() &&
                           f.fieldName.isEmpty()) {
                    f.fieldName = o->Name();
                    f.fieldText = editor->FieldReadText(o->Name());
                    f.fieldEditable = o->Mode().contains(wpobjWithinEditable);
                }
            }
        }
        TWPRTFDataBlock* h = editor->GetRTData()->Find(wpIsHeader, wpraOnAllPages, QString());
        if (h && h->FirstPar()) f.header = PlainText(h->FirstPar());
        return f;
    }
};

// Whether painting the first page draws a picture.
bool PaintsAPicture(TWPCustomRtfEdit* editor) {
    editor->ReformatAll(true, false);
    kesto::platform::RecordingCanvas canvas(QSize(800, 1200), 96, 96,
                                            kesto::platform::CanvasOutput::Printer);
    editor->PaintPageOnCanvas(0, 0, 0, 0, 0, &canvas, TWPPaintModes{}, 96, 96);
    for (const kesto::platform::CanvasRecord& r : canvas.records())
        if (r.op == kesto::platform::CanvasOp::Image) return true;
    return false;
}

class MainWindowRoundTripTest : public MainWindowFixture {
protected:
    QString Docs() const { return Root() + "/docs/"; }
    QString WritePicture(const QString& name) {
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        const QString path = Docs() + name;
        WriteFile(path, bytes);
        return path;
    }
    void Command(int group, int num) {
        TWpSelNr typ = vuvIconSel;
        Editor()->OnToolBarIconSelection(nullptr, typ, QString(), group, num, 0);
    }
    void MakeLetter() {
        TWPRTFDataCollectionBase* doc = Editor()->GetRTData();
        Editor()->InputString(QStringLiteral("Liebe Eltern,\r"));
        Editor()->InputString(QStringLiteral("bitte denken Sie an:\r"));
        Command(wptgNumbering, 1);
        Editor()->InputString(QStringLiteral("Sportzeug\rTurnschuhe\rTrinkflasche\r"));
        // Numbers on, then off again: the list ends.
        Command(wptgNumbering, 2);
        Command(wptgNumbering, 2);
        Editor()->InputString(QStringLiteral("Die Noten:\r"));
        TWPRTFDataCursor* cur = Editor()->Memo()->Cursor();
        TParagraph* tableAt = cur->active_paragraph;
        Editor()->InputString(QStringLiteral("\rUnser Schulhaus: "));
        Editor()->InsertGraphic(WritePicture("schule.png"), false, {});
        Editor()->InputString(QStringLiteral("\rUnterschrift: "));
        Editor()->InputEditField(QStringLiteral("Text_Unterschrift@zeugnis"),
                                 QStringLiteral("Name"));
        Editor()->InputString(QStringLiteral("\rMit freundlichen Grüßen"));
        cur->MoveTo(tableAt, 0);
        Editor()->AddTable(2, 3, true);
        const char* cells[3][2] = {{"Fach", "Note"}, {"Deutsch", "2"}, {"Mathematik", "1"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c) {
                Editor()->MoveToCell(c, r, QString());
                Editor()->InputString(QString::fromUtf8(cells[r][c]));
            }
        doc->Get(wpIsHeader, wpraOnAllPages, QString())
            ->RtfText()
            ->SetAsString(QByteArray("<!Verbora_Format V=800/><div>Grundschule am Park</div>"));
        Editor()->ReformatAll(true, false);
    }
};

TEST_F(MainWindowRoundTripTest, ALetterComesBackWithWhatEachFormatHolds) {
    struct Row {
        const char* file;
        bool rich;      // lists, tables, pictures and fields
        bool header;    // a header of its own (HTML too: a "div" the reader knows)
        bool formField; // a field stays one to fill in (HTML: a plain field)
    };
    const Row rows[] = {
        {"brief.kestodoc", true, true, true},
        {"brief.rtf", true, true, true},
        {"brief.htm", true, true, false},
        {"brief.txt", false, false, false},
    };
    Open();
    QDir().mkpath(Docs());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        Editor()->Clear();
        Editor()->SetAsString(QString());
        MakeLetter();
        const LetterFacts made = LetterFacts::Of(Editor());
        // The letter as made, so that what follows compares something.
        ASSERT_EQ(made.numbered, (QStringList{"Sportzeug", "Turnschuhe", "Trinkflasche"}));
        ASSERT_EQ(made.rows, (QStringList{"Fach|Note", "Deutsch|2", "Mathematik|1"}));
        ASSERT_EQ(made.header, "Grundschule am Park");
        ASSERT_EQ(made.pictureWPx, 120);
        ASSERT_EQ(made.fieldText, "Name");
        ASSERT_TRUE(made.fieldEditable);

        const QString file = Docs() + r.file;
        SaveAsDialog() = [&](QWidget*, const QString&) { return file; };
        Window->mnuFileSaveAsClick();
        ASSERT_FALSE(Editor()->Modified());
        Window->OpenDocument(file);
        const LetterFacts back = LetterFacts::Of(Editor());

        if (!r.rich) {
            // Text: every line, the table's cells apart by tabs.
            for (const char* t : {"Liebe Eltern,", "Sportzeug", "Trinkflasche", "Fach\tNote",
                                  "Mathematik\t1", "Unterschrift: Name", "Mit freundlichen Grüßen"})
                EXPECT_TRUE(back.body.contains(QString::fromUtf8(t)))
                    << t << "\n"
                    << back.body.join('\n').toStdString();
            continue;
        }
        QStringList body = back.body;
        if (!r.header && !body.isEmpty() && body.first() == made.header) body.removeFirst();
        EXPECT_EQ(body, made.body);
        EXPECT_EQ(back.header, r.header ? made.header : QString());
        // The paragraph after the list stays out of it.
        EXPECT_EQ(back.numbered, made.numbered);
        EXPECT_EQ(back.rows, made.rows);
        // HTML gives sizes in inches to two places: within 1/100 inch.
        EXPECT_NEAR(back.pictureW, made.pictureW, 15);
        EXPECT_NEAR(back.pictureH, made.pictureH, 15);
        EXPECT_EQ(back.pictureWPx, made.pictureWPx);
        EXPECT_EQ(back.pictureHPx, made.pictureHPx);
        EXPECT_TRUE(PaintsAPicture(Editor()));
        EXPECT_EQ(back.fieldName, made.fieldName);
        EXPECT_EQ(back.fieldText, made.fieldText);
        EXPECT_EQ(back.fieldEditable, r.formField);
    }
}

} // namespace
