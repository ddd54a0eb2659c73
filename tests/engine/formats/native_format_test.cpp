// The native tag format: the fixture document's round trip and fixed
// point, escapes, embedded data, switches, numbering and style sections,
// and the reader's repairs and limits.
#include "document_dump.h"
#include "format_fixture.h"
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "engine/document/column_widths.h"
#include "engine/document/document_variables.h"
#include "engine/formats/native_format.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object_kinds.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::BlobObject;
using testing::CountOf;
using testing::Document;
using testing::DumpBlock;
using testing::DumpDocument;
using testing::DumpLevel;
using testing::ReadAs;
using testing::WriteAs;

// GoogleTest builds a fresh fixture object for each test, so units exists before the test body
// runs and is destroyed after it. Every test below relies on that without naming the member.
class NativeFormat : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

// Clear comes first, so the result depends on the arguments alone. An empty font name leaves the
// font unset, which lets a run take its font from elsewhere. The number is made through props, so
// callers pass the props of the document that will hold the text.
uint32_t CharAttr(TWPRTFProps* props, bool bold, bool italic, const QString& font = QString()) {
    TWPStoredCharAttrInterface a(props);
    a.Clear();
    if (!font.isEmpty()) a.SetFontName(font);
    if (bold) a.IncludeStyle(afsBold);
    if (italic) a.IncludeStyle(afsItalic);
    return a.CharAttr();
}

// Inserting at CharCount means appending, so a series of calls yields runs in text order. The
// callers pass 0 for text without character attributes of its own.
void AddText(TParagraph* p, const QString& text, uint32_t attr) {
    p->InsertQuickly(p->CharCount, text, attr);
}

// Builds an opening and a closing half that belong together by an equal tag. The opening half must
// get its tag first, because the closing half copies it. The inner text goes into the open
// paragraph before the closing half is appended, so with open equal to close the text stands
// between the halves. The opening half is returned for further settings.
TWPTextObj* AddPair(TParagraph* open, TParagraph* close, TWPTextObjType type, const QString& name,
                    const QString& inner) {
    TWPTextObj* o = open->Append(type, false, name, QStringLiteral("src ") + name, 0);
    o->NewTag();
    AddText(open, inner, 0);
    TWPTextObj* c = close->Append(type, true, name, QStringLiteral("src ") + name, 0);
    c->SetTag(o->Tag());
    return o;
}

// Three paragraphs with runs, a 2 x 2 table, a three-level outline list, a
// style with a base style, merge-field and bookmark pairs, a header on all
// pages, a text and a binary variable and an embedded object.
void BuildFixture(Document& d) {
    TWPRTFProps* props = d.props();
    d.doc.DefaultAttr()->SetFontName(QStringLiteral("Arial"));
    d.doc.DefaultAttr()->SetFontSize(11);
    // The base style is added before the heading style, since the heading refers to it by id and,
    // as next style, by name.
    TWPRTFStyleElement* standard = props->ParStyles()->Add(QStringLiteral("Standard"));
    standard->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    TWPRTFStyleElement* heading = props->ParStyles()->Add(QStringLiteral("Überschrift"));
    heading->TextStyle()->ASet(WPAT_IndentLeft, 360);
    heading->TextStyle()->ASetBaseStyle(standard->id());
    heading->SetNextStyleName(QStringLiteral("Standard"));

    TWPRTFNumberStyleCollection* nums = props->NumberStyles();
    // One group number is drawn for all three levels; that and the level numbers 1 to 3 make them
    // one outline. The loop also steps one argument through 360, 720 and 1080, so a mix-up of
    // levels shows in the dump.
    const int32_t group = props->NewOutlineGroup();
    int32_t levelIds[3];
    for (int l = 0; l < 3; ++l)
        levelIds[l] = nums->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(),
                                           360 * (l + 1), 0, l > 0, group, l + 1);

    TWPRTFDataBlock* body = d.body();
    TParagraph* p1 = body->FirstPar();
    p1->ASetBaseStyle(heading->id());
    // The two runs differ in weight, slant and font, so they need separate character definitions.
    // The second also holds an umlaut, angle brackets, an ampersand and quotes, so the round trip
    // passes through the escaping too.
    AddText(p1, QStringLiteral("Zeugnis "), CharAttr(props, true, false, QStringLiteral("Arial")));
    AddText(p1, QStringLiteral("für <Klasse> & \"Eltern\""), CharAttr(props, false, true));
    TParagraph* p2 = p1->AppendNewPar(true);
    p2->ASetBaseStyle(standard->id());
    AddText(p2, QStringLiteral("Sehr geehrte "), 0);
    TWPTextObj* field =
        AddPair(p2, p2, wpobjMergeField, QStringLiteral("Anrede"), QStringLiteral("Frau"));
    // MakeStyle has to run before Style is used, because the next line dereferences its result.
    // Sizes in attributes count hundredths of a point: the StandardFont test reads 1200 as 12, so
    // 1400 here is 14 points.
    field->SetStyleName(QStringLiteral("Standard"));
    field->MakeStyle(true);
    field->Style()->ASet(WPAT_CharFontSize, 1400);
    AddText(p2, QStringLiteral(", siehe "), 0);
    {
        // A run that uses a paragraph style as its character style sheet.
        TWPStoredCharAttrInterface sheet(props);
        sheet.Clear();
        sheet.SetCharStyleSheet(heading->id());
        AddText(p2, QStringLiteral("Gru\u00df"), sheet.CharAttr());
    }
    TParagraph* p3 = p2->AppendNewPar(true);
    // The bookmark opens in the second paragraph and closes in the third.
    TWPTextObj* bm = p2->Append(wpobjBookmark, false, QStringLiteral("Marke"), QString(), 0);
    // The tag is drawn here and copied to the closing half in the next paragraph, so reader and
    // writer have to keep open pairs across a paragraph end.
    bm->NewTag();
    AddText(p3, QStringLiteral("markiert"), CharAttr(props, true, true));
    p3->Append(wpobjBookmark, true, QStringLiteral("Marke"), QString(), 0)->SetTag(bm->Tag());
    AddText(p3, QStringLiteral(" Ende\tTab"), 0);
    TWPTextObj* obj = p3->Append(wpobjImage, QStringLiteral("Bild"), 0);
    // The text object gets a plain pointer, and release then hands the blob over to props. The
    // order matters: after release the unique_ptr is empty and blob.get() would give null.
    auto blob = std::make_unique<BlobObject>(&d.doc);
    // The length is given because the data begins with a zero byte; without it the array would end
    // there and be empty. The seven bytes also include values above 127.
    blob->Bytes = QByteArray("\x00\x01\xFE\xFF\x80zz", 7);
    obj->SetObjRef(blob.get());
    props->AddReferencedObject(blob.release());
    obj->SetWidth(1440);
    obj->SetHeight(720);

    // The table becomes the sibling that follows p3, not a child of it, as the table template test
    // shows when it finds the table through NextPar.
    TParagraph* table = TParagraph::CreateTable(p3);
    for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        // Called on the row, AppendNewCell makes the first cell below it; called on a cell, as in
        // the loop, it makes the next cell beside it. The cells read "Zelle 0/0" to "Zelle 1/1",
        // so a swap of rows and columns would show.
        TParagraph* cell = row->AppendNewCell(true);
        for (int c = 0; c < 2; ++c) {
            if (c > 0) cell = cell->AppendNewCell(true);
            cell->SetText(QStringLiteral("Zelle %1/%2").arg(r).arg(c));
        }
    }
    // Starting from the table puts the first list paragraph after it on the top level. Each pass
    // then appends to the paragraph made before, which keeps the items in the order of their
    // levels.
    TParagraph* last = table;
    for (int l = 0; l < 3; ++l) {
        last = last->AppendNewPar(true);
        last->ASet(WPAT_NumberStyle, levelIds[l]);
        last->ASet(WPAT_NumberLevel, l + 1);
        AddText(last, QStringLiteral("Punkt %1").arg(l + 1), 0);
    }

    // The result is used unchecked, so Get has to supply the header on a fresh document. Find is
    // different: it gives null for a missing block, which the "-onlybody" test relies on.
    TWPRTFDataBlock* header = d.doc.Get(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("Kopfzeile Schule"));

    // The title holds typographic quotes and one character beyond 16 bits. fromUcs4 is told one
    // code point, which becomes two UTF-16 units in the string.
    d.doc.RTFVariables()->AddString(
        QStringLiteral("Titel"),
        QStringLiteral("Zeugnis „2026“ ") + QString::fromUcs4(U"\U0001F600", 1), false);
    QByteArray bytes("\x01\x02\x03\xFF", 4);
    QBuffer data(&bytes);
    data.open(QIODevice::ReadOnly);
    d.doc.RTFVariables()->AddStreamItem(QStringLiteral("Daten"))->Setdata(&data);
}

// The chain is original, first, second, out2, third, out3. The first output is judged by the dump
// of what it reads back to, while byte equality is asked from the second writing on, between out2
// and out3. A change that alters only the very first output therefore passes here as long as the
// document content stays the same.
TEST_F(NativeFormat, FixtureSurvivesRoundTripAndBecomesFixedPoint) {
    Document original;
    BuildFixture(original);
    const QByteArray first = WriteAs(original.doc, QStringLiteral("VERBORA"));
    ASSERT_TRUE(first.startsWith(kNativeHeader)) << first.left(80).constData();

    Document second;
    QStringList problems;
    ASSERT_NE(ReadAs(second.doc, first, QStringLiteral("VERBORA"), &problems), nullptr);
    // The program's own output must not set off any of the reader's repairs, so the list has to be
    // empty, not merely free of certain messages.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(DumpDocument(second.doc).toStdString(), DumpDocument(original.doc).toStdString());

    const QByteArray out2 = WriteAs(second.doc, QStringLiteral("VERBORA"));
    Document third;
    ReadAs(third.doc, out2, QStringLiteral("VERBORA"));
    const QByteArray out3 = WriteAs(third.doc, QStringLiteral("VERBORA"));
    EXPECT_EQ(out3.toStdString(), out2.toStdString());
    EXPECT_EQ(DumpDocument(third.doc).toStdString(), DumpDocument(original.doc).toStdString());
}

// The same document through the document's own save and load: the writer
// chosen by name, the reader by content ("AUTO") and by file extension.
TEST_F(NativeFormat, DocumentSavesAndLoadsThroughTheRegisteredClasses) {
    // This test goes through the document's SaveToStream, LoadFromStream and LoadFromFile instead
    // of the ReadAs and WriteAs helpers, so it also fails when the format classes cannot be found
    // by name, content or file.
    Document original;
    BuildFixture(original);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(original.doc.SaveToStream(&out, QStringLiteral("VERBORA")));
    ASSERT_TRUE(bytes.startsWith(kNativeHeader));

    Document byContent;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(byContent.doc.LoadFromStream(&in, QStringLiteral("AUTO")));
    EXPECT_EQ(DumpDocument(byContent.doc).toStdString(), DumpDocument(original.doc).toStdString());

    // The directory and the file in it are removed when dir goes out of scope, also when an ASSERT
    // leaves the test early.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Zeugnis.kestodoc"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes what QFile still buffers. Without it the load below could meet an empty or
    // shortened file.
    f.close();
    Document byFile;
    ASSERT_TRUE(byFile.doc.LoadFromFile(file, QString()));
    EXPECT_EQ(DumpDocument(byFile.doc).toStdString(), DumpDocument(original.doc).toStdString());
}

// Checks fragments of the raw output, so a change of attribute order, spacing or line ends fails
// here even if the reader still copes. The final count searches by prefix: "<cs nr=1" also matches
// nr=10, so a fixture that grows to ten character definitions needs a longer search text.
TEST_F(NativeFormat, FixtureOutputHasTheDocumentSections) {
    Document d;
    BuildFixture(d);
    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
    for (const char* part :
         {"<GlobalPageFormat wpcss=\"", "<StandardFont wpcss=\"", "<variables>",
          "<variable name=\"Daten\" data=\"binary\">", "<numberstyles>", "<stylesheet>",
          "kind=\"Header\" Range=\"OnAllPages\">", "<table>", "<tr>", "<td>", "</td>\r\n",
          "data=\"wpvcl-binary\" type=\"TKestoTestBlob\">", "<begin Tag=", "<end Tag="}) {
        EXPECT_TRUE(out.contains(part)) << part;
    }
    // Each character definition is written once, at its first use.
    EXPECT_EQ(CountOf(out, "<cs nr=1"), 1);
}

// The lengths 1, 2 and 4 are not multiples of three, so their base64 forms need padding: "QQ==",
// "QUI=" and "AP8QIA==". A reader that took padding for data would return too many bytes.
TEST_F(NativeFormat, EmbeddedObjectsKeepTheirExactLength) {
    for (const QByteArray& bytes :
         {QByteArray("\x41", 1), QByteArray("\x41\x42", 2), QByteArray("\x00\xFF\x10\x20", 4)}) {
        Document d;
        TParagraph* p = d.body()->FirstPar();
        TWPTextObj* obj = p->Append(wpobjImage, QStringLiteral("o"), 0);
        auto blob = std::make_unique<BlobObject>(&d.doc);
        blob->Bytes = bytes;
        obj->SetObjRef(blob.get());
        d.props()->AddReferencedObject(blob.release());
        const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
        Document back;
        TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
        ASSERT_TRUE(block && block->_FFirstPar());
        // An embedded object takes up one character position. The paragraph holds nothing else, so
        // the object is at index 0.
        TWPTextObj* read = block->_FFirstPar()->GetObjectRef(0);
        ASSERT_NE(read, nullptr) << bytes.size();
        auto* readBlob = dynamic_cast<BlobObject*>(read->ObjRef());
        ASSERT_NE(readBlob, nullptr) << bytes.size();
        // Comparing hex text keeps zero bytes and values above 127 readable in a failure message.
        EXPECT_EQ(readBlob->Bytes.toHex().toStdString(), bytes.toHex().toStdString());
    }
}

// A picture class registered for the extension "PNG" (and its own name):
// a "type" that names a picture kind finds it.
class PictureBlob : public BlobObject {
public:
    using BlobObject::BlobObject;
    // Both ClassName and the class record below use this one constant. They have to agree, since
    // an object is saved under its class name and looked up by that name on the next load.
    static constexpr char kPictureClassName[] = "TKestoTestPicture";
    QString ClassName() const override { return QLatin1String(kPictureClassName); }

protected:
    // Makes a PictureBlob, so that an instance obtained from an existing one reports the same
    // class name and is saved under it.
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* RTFData) const override {
        return std::make_unique<PictureBlob>(RTFData);
    }
};

// The function-local static gives one record with a fixed address. Registering and unregistering
// both pass this pointer, so the two calls speak of the same class.
const TWPObjectClass* PictureBlobClass() {
    static const TWPObjectClass cls{
        QLatin1String(PictureBlob::kPictureClassName),
        [](const QString& ext) {
            // This is what lets a type of "PNG" in a file find the class although it is not the
            // class name. Letter case does not matter.
            return ext.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0;
        },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TWPObject> {
            return std::make_unique<PictureBlob>(doc);
        }};
    return &cls;
}

// Gives one view of the data whether the object was made by a test class or kept as an unknown
// one. Null and other classes yield the marker text "(no object)", so a comparison with real data
// fails visibly instead of crashing.
QByteArray KeptBytes(const TWPObject* obj) {
    if (auto* blob = dynamic_cast<const BlobObject*>(obj)) return blob->Bytes;
    if (auto* kept = dynamic_cast<const TWPOUnknownObject*>(obj)) return kept->Data();
    return QByteArray("(no object)");
}

// The embedded objects of the first paragraph, in text order.
std::vector<TWPObject*> EmbeddedObjects(TWPRTFDataBlock* block) {
    // Plain characters give no object and are passed over, so the result has one entry per text
    // object, in text order. An entry may itself be null when a text object holds no embedded
    // object; KeptBytes copes with that. A null block or a block without paragraphs gives an empty
    // list.
    std::vector<TWPObject*> out;
    TParagraph* p = block ? block->_FFirstPar() : nullptr;
    for (int32_t i = 0; p && i < p->CharCount; ++i)
        if (TWPTextObj* o = p->GetObjectRef(i)) out.push_back(o->ObjRef());
    return out;
}

// An object's data survives load, save and load byte for byte, whether its
// class is registered by name, found as a picture kind, or not known at all
// (then it is kept unread, written back under its own class name, and the
// load says so once).
TEST_F(NativeFormat, EmbeddedObjectsOfEveryClassSurviveLoadSaveLoad) {
    GlobalVerboraEnvironment()->RegisterWPObject({PictureBlobClass()});
    // ASSERT macros return from the test at once, so the class is unregistered by a destructor and
    // not by a last statement. Otherwise a failure here would leave it registered for the tests
    // that follow.
    struct Unregister {
        ~Unregister() { GlobalVerboraEnvironment()->UnRegisterWPObject({PictureBlobClass()}); }
    } unregister;
    QByteArray png;
    {
        QImage image(3, 2, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it is filled before it is encoded.
        image.fill(Qt::red);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buf, "PNG"));
    }
    // The bytes run 11, 48, 85 and so on, modulo 256. Because 37 is odd, the 100 values all
    // differ, so lost, doubled or moved bytes cannot go unnoticed. In base64 they make 136
    // characters, the last two being padding.
    QByteArray hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(char((i * 37 + 11) & 0xFF));
    // type is what the input file says, writtenType what the writer must put out. They differ for
    // "PNG": the object found by picture kind is saved as "TKestoTestPicture", so the second load
    // finds it by class name. The unknown "XYZ" has to keep its name.
    struct Case {
        const char* type;
        QByteArray data;
        const char* writtenType;
        bool unknown;
    } cases[] = {
        {"TKestoTestBlob", QByteArray("\x00\x01blob\xFF", 7), "TKestoTestBlob", false},
        {"PNG", png, PictureBlob::kPictureClassName, false},
        {"XYZ", hundred, "XYZ", true},
    };
    for (const Case& c : cases) {
        const QByteArray object =
            QByteArray("<txtobj wpsty=[[Type:12;]] data=\"wpvcl-binary\" type=\"") + c.type +
            "\">\r\n<!--" + c.data.toBase64() + "-->\r\n</txtobj>";
        // Twice, so that an unknown class is told of once.
        const QByteArray input = "<div>a" + object + "b" + object + "c</div>";
        Document first;
        QStringList problems;
        TWPRTFDataBlock* block = ReadAs(first.doc, input, QStringLiteral("VERBORA"), &problems);
        std::vector<TWPObject*> objects = EmbeddedObjects(block);
        ASSERT_EQ(objects.size(), 2u) << c.type;
        for (TWPObject* o : objects)
            EXPECT_EQ(KeptBytes(o).toHex().toStdString(), c.data.toHex().toStdString()) << c.type;
        // The message text has a place for the class name. Although the input holds the object
        // twice, the list must contain exactly one message for the unknown class and none for the
        // known ones.
        const QStringList expected =
            c.unknown ? QStringList{QString::fromLatin1(kMsgNativeUnknownObjectClass)
                                        .arg(QLatin1String(c.type))}
                      : QStringList{};
        EXPECT_EQ(problems, expected) << c.type;

        const QByteArray saved = WriteAs(first.doc, QStringLiteral("VERBORA"));
        EXPECT_EQ(CountOf(saved, QByteArray("type=\"") + c.writtenType + "\""), 2) << c.type;
        Document second;
        // Cleared so that the comparison after the second load sees the messages of that load
        // alone. An unknown class must be reported again there, because it is a new load.
        problems.clear();
        block = ReadAs(second.doc, saved, QStringLiteral("VERBORA"), &problems);
        objects = EmbeddedObjects(block);
        ASSERT_EQ(objects.size(), 2u) << c.type;
        for (TWPObject* o : objects)
            EXPECT_EQ(KeptBytes(o).toHex().toStdString(), c.data.toHex().toStdString()) << c.type;
        EXPECT_EQ(problems, expected) << c.type;
        if (c.unknown) {
            // Both objects were already counted, so index 0 is valid. The cast proves that the
            // data was kept by the class for unknown objects and not taken over by some registered
            // one.
            auto* kept = dynamic_cast<TWPOUnknownObject*>(objects[0]);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->TypeName(), QLatin1String(c.type));
        }
        // Saving again writes the same file.
        EXPECT_EQ(WriteAs(second.doc, QStringLiteral("VERBORA")), saved) << c.type;
    }
}

// A class name that needs escaping in an attribute (a quote, markup
// characters, a percent sign) is written escaped and read back unchanged;
// written raw, a quote would end the attribute early.
TEST_F(NativeFormat, ObjectTypeNamesAreEscapedAndReadBack) {
    // The values start 7, 60, 113 and continue modulo 256, all different since 53 is odd. The data
    // matters as much as the name here: a wrongly ended attribute would also disturb what follows
    // it.
    QByteArray hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(char((i * 53 + 7) & 0xFF));
    struct Case {
        const char* written; // the type attribute as it stands in the file
        QString name;
    } cases[] = {
        {"Quote&quot;Name", QStringLiteral("Quote\"Name")},
        {"a&lt;b&gt;&amp;c", QStringLiteral("a<b>&c")},
        {"Rate&#37;", QStringLiteral("Rate%")},
        {"T&quot; bad=&quot;1", QStringLiteral("T\" bad=\"1")},
    };
    // In the last case the name is T" bad="1. Written raw it would read as type "T" followed by a
    // second attribute, so it shows whether the quote is escaped and not just tolerated.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const QByteArray input =
            QByteArray("<div>a<txtobj wpsty=[[Type:12;]] data=\"wpvcl-binary\" type=\"") +
            c.written + "\">\r\n<!--" + hundred.toBase64() + "-->\r\n</txtobj>b</div>";
        Document first;
        TWPRTFDataBlock* block = ReadAs(first.doc, input, QStringLiteral("VERBORA"));
        std::vector<TWPObject*> objects = EmbeddedObjects(block);
        ASSERT_EQ(objects.size(), 1u);
        auto* kept = dynamic_cast<TWPOUnknownObject*>(objects[0]);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->TypeName(), c.name);

        // The saved spelling is not compared with the hand-written input, since a quote may be
        // escaped as a name or a number. What must hold is that the second load gives the same
        // name and data, and that saving once more gives the same bytes.
        const QByteArray saved = WriteAs(first.doc, QStringLiteral("VERBORA"));
        Document second;
        block = ReadAs(second.doc, saved, QStringLiteral("VERBORA"));
        objects = EmbeddedObjects(block);
        ASSERT_EQ(objects.size(), 1u);
        kept = dynamic_cast<TWPOUnknownObject*>(objects[0]);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->TypeName(), c.name);
        EXPECT_EQ(kept->Data().toHex().toStdString(), hundred.toHex().toStdString());
        EXPECT_EQ(WriteAs(second.doc, QStringLiteral("VERBORA")), saved);
    }
}

// The reader records an image text object only once it holds its embedded
// object: one without data, or one removed under "-noimages", is no
// processed image (the list would keep a pointer to a freed object).
TEST_F(NativeFormat, ProcessedImagesAreTheObjectsThatGotTheirData) {
    // The input has two image text objects. The first carries "QUJD", which is base64 for "ABC";
    // the second closes itself and has no data. That is why the count without switches is 1 and
    // not 2.
    const QByteArray input = "<div>a<txtobj wpsty=[[Type:12;]] data=\"wpvcl-binary\" "
                             "type=\"TKestoTestBlob\">\r\n<!--QUJD-->\r\n</txtobj>b"
                             "<txtobj wpsty=[[Type:12;]] ch=1/>c</div>";
    struct Case {
        const char* options;
        int32_t count;
    } cases[] = {{"VERBORA", 1}, {"VERBORA-noimages", 0}};
    for (const Case& c : cases) {
        Document d;
        // The reader is used directly, because the list of processed images belongs to it and has
        // to be asked for after Parse while the reader still exists.
        TVERBORAReader reader(&d.doc);
        reader.SetOptions(QLatin1String(c.options));
        // QBuffer needs a pointer to a modifiable array and input is const, so each case reads
        // from its own copy.
        QByteArray copy = input;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        ASSERT_NE(reader.Parse(&buf), nullptr) << c.options;
        // This has to be an ASSERT, since the loop below uses the expected count as its index
        // range.
        ASSERT_EQ(reader.ProcessedImageCount(), c.count) << c.options;
        for (int32_t i = 0; i < c.count; ++i) {
            auto* blob = dynamic_cast<BlobObject*>(reader.ProcessedImage(i));
            ASSERT_NE(blob, nullptr) << c.options;
            EXPECT_EQ(blob->Bytes, QByteArray("ABC"));
        }
    }
}

TEST_F(NativeFormat, TextIsEscapedAndReadBack) {
    Document d;
    const QString text = QStringLiteral("a<b&c>d\u00e9\u20ac\te\"f'g%h\u00a0\u00a3") +
                         QString::fromUcs4(U"\U0001F600", 1);
    // Outside ASCII and for markup characters the writer uses references, while the percent sign
    // stays as it is in text. U+1F600 is written as its two UTF-16 halves: 0xD83D is 55357 and
    // 0xDE00 is 56832.
    d.body()->FirstPar()->SetText(text);
    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
    EXPECT_TRUE(out.contains("a&lt;b&amp;c&gt;d&#233;&#8364;&#9;e&#34;f&#39;g%h&nbsp;&pound;"
                             "&#55357;&#56832;"))
        << out.constData();
    // The whole output has to be plain ASCII. The cast is needed because char may be signed, and a
    // byte above 127 would then be negative and pass the comparison.
    for (char c : out)
        EXPECT_LT(uchar(c), 128u);
    Document back;
    TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
    ASSERT_TRUE(block && block->_FFirstPar());
    EXPECT_EQ(block->_FFirstPar()->Text(), text);
}

// Covers what the reader takes leniently. A known name or a number needs no closing semicolon,
// while a lone ampersand and an unknown name stay in the text as written. A character beyond 16
// bits may come as one number, 128512, or as two halves. Numbers that stand for no usable
// character are dropped: 0, and 1114112, which is 0x110000 and one past the last Unicode code
// point.
TEST_F(NativeFormat, ReaderEntityAndReferenceCases) {
    struct Case {
        const char* input;
        QString text;
    } cases[] = {
        {"&lt;&amp;&gt;&#233;", QStringLiteral("<&>\u00e9")},
        {"&#8364;", QStringLiteral("\u20ac")},
        {"&ampx", QStringLiteral("&x")},
        {"& x", QStringLiteral("& x")},
        {"&zz;", QStringLiteral("&zz;")},
        {"&#128512;", QString::fromUcs4(U"\U0001F600", 1)},
        {"&#55357;&#56832;", QString::fromUcs4(U"\U0001F600", 1)},
        {"a&#1114112;b&#0;c", QStringLiteral("abc")},
        {"x&#65", QStringLiteral("xA")},
    };
    for (const Case& c : cases) {
        Document d;
        TWPRTFDataBlock* block =
            ReadAs(d.doc, QByteArray("<div>") + c.input + "</div>", QStringLiteral("VERBORA"));
        ASSERT_TRUE(block && block->_FFirstPar()) << c.input;
        EXPECT_EQ(block->_FFirstPar()->Text(), c.text) << c.input;
    }
}

// Each case sets a single bit. Turning the paragraph's properties back into a number must give the
// same value, so a bit that also set another mapped property would fail, as would one that got
// lost.
TEST_F(NativeFormat, ModeBitsReadBackAsTheirPropertyOnly) {
    struct Case {
        uint32_t mode;
        TParOneProp prop;
    } cases[] = {{4096, paprHidden},
                 {8192, paprGridTable},
                 {65536, paprIsCellLabel},
                 {0x40, paprNewPage},
                 {0x8, paprIsHeader}};
    for (const Case& c : cases) {
        Document d;
        // The attribute value is written without quotes, the same form that the output check below
        // looks for.
        TWPRTFDataBlock* block =
            ReadAs(d.doc, QByteArray("<div mode=") + QByteArray::number(c.mode) + ">x</div>",
                   QStringLiteral("VERBORA"));
        TParagraph* p = block->_FFirstPar();
        ASSERT_NE(p, nullptr);
        TParProp expected;
        expected.insert(c.prop);
        EXPECT_EQ(WPNativeModeFromProps(p->prop, false), c.mode);
        // Written back with the same number.
        const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
        EXPECT_TRUE(out.contains(QByteArray("<div mode=") + QByteArray::number(c.mode)))
            << out.constData();
    }
    Document d;
    d.body()->FirstPar()->SetText(QStringLiteral("x"));
    // Several switches are joined by commas, and a trailing comma is accepted. With font and page
    // settings off, the output is small enough to compare a whole stretch: the definition nr=1
    // comes just before its first use, and a paragraph without mode bits gets no mode attribute.
    const QByteArray plain = WriteAs(d.doc, QStringLiteral("VERBORA-nodefaultfont,-nopageinfo,"));
    EXPECT_TRUE(plain.contains("<stylesheet></stylesheet><div><cs nr=1/><c nr=1/>x</div>\r\n"))
        << plain.constData();
}

// Mode 64 is 0x40, the new-page bit of the test above. The switch has to work on both sides, in
// reading and in writing.
TEST_F(NativeFormat, NoPageBreaksDropsTheNewPageBit) {
    Document d;
    TWPRTFDataBlock* block =
        ReadAs(d.doc, "<div mode=64>x</div>", QStringLiteral("VERBORA-nopagebreaks"));
    EXPECT_FALSE(block->_FFirstPar()->prop.contains(paprNewPage));
    // Set by hand because the reader has just dropped it. Otherwise the writer check below would
    // pass even if the writer ignored the switch.
    block->_FFirstPar()->prop.insert(paprNewPage);
    EXPECT_FALSE(WriteAs(d.doc, QStringLiteral("VERBORA-nopagebreaks")).contains("mode=64"));
}

TEST_F(NativeFormat, TableRepairs) {
    {
        // A cell with nothing around it gets both a table and a row made for it, but only one
        // message is given. The tree must have the usual shape: table, row, cell.
        Document d;
        QStringList problems;
        TWPRTFDataBlock* block = ReadAs(d.doc, "<td>x</td>", QStringLiteral("VERBORA"), &problems);
        EXPECT_EQ(problems, QStringList{QString::fromLatin1(kMsgNativeTRMissing)});
        TParagraph* table = block->_FFirstPar();
        ASSERT_TRUE(table && table->ParagraphType() == wpIsTable);
        TParagraph* row = table->ChildPar();
        ASSERT_TRUE(row && row->ParagraphType() == wpIsTableRow);
        ASSERT_TRUE(row->ChildPar() && row->ChildPar()->prop.contains(paprIsTable));
        EXPECT_EQ(row->ChildPar()->Text(), QStringLiteral("x"));
    }
    {
        // A cell that opens inside an unclosed one ends the first, so "a" and "b" become
        // neighbours and not parent and child. The paragraph after the table checks that the
        // repair left the nesting right: "n" has to follow the table, not land inside it.
        Document d;
        QStringList problems;
        TWPRTFDataBlock* block =
            ReadAs(d.doc, "<table><tr><td>a<td>b</td></tr></table><div>n</div>",
                   QStringLiteral("VERBORA"), &problems);
        EXPECT_EQ(problems, QStringList{QString::fromLatin1(kMsgNativeEndTDMissing)});
        TParagraph* row = block->_FFirstPar()->ChildPar();
        ASSERT_TRUE(row && row->ChildPar() && row->ChildPar()->NextPar());
        EXPECT_EQ(row->ChildPar()->Text(), QStringLiteral("a"));
        EXPECT_EQ(row->ChildPar()->NextPar()->Text(), QStringLiteral("b"));
        ASSERT_TRUE(block->_FFirstPar()->NextPar());
        EXPECT_EQ(block->_FFirstPar()->NextPar()->Text(), QStringLiteral("n"));
    }
    {
        // An end tag without an open cell is reported, and the load goes on.
        Document d;
        QStringList problems;
        ReadAs(d.doc, "<div>a</td></div>", QStringLiteral("VERBORA"), &problems);
        EXPECT_EQ(problems, QStringList{QString::fromLatin1(kMsgNativeTDMissing)});
    }
    {
        // A row left open without cells is removed when its table closes.
        Document d;
        TWPRTFDataBlock* block =
            ReadAs(d.doc, "<table><tr><td>a</td></tr><tr></table>", QStringLiteral("VERBORA"));
        TParagraph* table = block->_FFirstPar();
        ASSERT_TRUE(table && table->ChildPar());
        EXPECT_EQ(table->ChildPar()->NextPar(), nullptr);
    }
}

// The numbers come from the file and must be treated as keys, not as sizes: a table stretched to
// 2000000000 entries would exhaust memory. The same large number is used for a character
// definition and a paragraph style, so the two kinds also have to be kept apart. Numbers that were
// not defined, 77 and the negative -5, must be harmless.
TEST_F(NativeFormat, HugeDefinitionNumbersCostOneEntry) {
    Document d;
    const QByteArray input = "<cs nr=2000000000 wpsty=[[CharStyleON:1;CharStyleMask:1;]]/>"
                             "<pstyle name=\"S\" nr=2000000000 wpsty=[[IndentLeft:5;]]/>"
                             "<div base=2000000000><c nr=2000000000/>b<c nr=77/>b<c nr=-5/>b</div>";
    TWPRTFDataBlock* block = ReadAs(d.doc, input, QStringLiteral("VERBORA"));
    TParagraph* p = block->_FFirstPar();
    ASSERT_TRUE(p && p->CharCount == 3);
    // The comparison covers the low 24 bits of the attribute value; what may stand in the upper
    // eight does not count. Nonzero means that the definition with the huge number was found and
    // applied.
    EXPECT_NE(p->CharAttr[0] & 0xFFFFFF, 0u);
    // Undefined numbers keep the attributes of the text before.
    EXPECT_EQ(p->CharAttr[1], p->CharAttr[0]);
    EXPECT_EQ(p->CharAttr[2], p->CharAttr[0]);
    // The base attribute names a file number, not an id of this document, so the check goes
    // through the style name.
    EXPECT_EQ(d.props()->ParStyles()->GetStyleName(p->Style()), QStringLiteral("S"));
}

TEST_F(NativeFormat, AbbreviatedAndNumberingForms) {
    Document d;
    TWPRTFNumberStyleCollection* nums = d.props()->NumberStyles();
    // A fresh document already has numbering styles, as the next test shows. They are removed so
    // that the three added here get the file numbers 1, 2 and 3.
    nums->Clear();
    // Written in collection order with the numbers 1, 2, 3 and the groups
    // 1 and 2, whatever ids and groups the session gave them.
    auto* abstractStyle = static_cast<TWPRTFNumberingStyle*>(nums->_Add(7));
    abstractStyle->SetIsAbstract(true);
    abstractStyle->TextStyle()->ASet(WPAT_NumberMode, 3);
    TWPRTFStyleElement* first = nums->_Add(8);
    // Groups 5 and 3 are chosen out of order. In the file they are numbered by first appearance,
    // so 5 becomes 1 and 3 becomes 2; sorting them by value would turn that around.
    first->SetGroup(5);
    first->SetLevelInGroup(1);
    first->TextStyle()->ASet(WPAT_NumberMode, 2);
    TWPRTFStyleElement* grouped = nums->_Add(9);
    grouped->SetGroup(3);
    grouped->SetLevelInGroup(2);
    grouped->TextStyle()->ASet(WPAT_NumberMode, 4);
    TWPRTFStyleElement* s = d.props()->ParStyles()->Add(QStringLiteral("Brief"));
    s->TextStyle()->ASet(WPAT_IndentLeft, 100);
    TParagraph* p = d.body()->FirstPar();
    p->ASetBaseStyle(s->id());
    p->ASet(WPAT_IndentRight, 50);
    p->InsertQuickly(0, QStringLiteral("x"), CharAttr(d.props(), true, false));
    TParagraph* a = p->AppendNewPar(true);
    // The paragraphs use session ids 7 and 9. Those do not appear as style ids in the expected
    // output, where the abstract style is -1 and the third is 3, so the writer has to translate
    // the references along with the styles.
    a->ASet(WPAT_NumberStyle, 7);
    a->SetText(QStringLiteral("a"));
    TParagraph* b = a->AppendNewPar(true);
    b->ASet(WPAT_NumberStyle, 9);
    b->SetText(QStringLiteral("b"));

    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA-abbreviated"));
    EXPECT_TRUE(out.contains("<nstyle id=-1 abstract=1 nid=1 wpsty=[[")) << out.constData();
    EXPECT_TRUE(out.contains("<nstyle id=2 group=1 level=1 wpsty=[[")) << out.constData();
    EXPECT_TRUE(out.contains("<nstyle id=3 group=1  ngroup=2 level=2 wpsty=[[")) << out.constData();
    // With the switch on, the short attribute name must be used for each kind of element. The
    // first element of each kind is cut out up to its closing bracket, so a hit elsewhere in the
    // file does not count. The short name is not contained in the long one, so the two checks
    // cannot confuse them.
    for (const char* tag : {"<pstyle", "<cs", "<div"}) {
        const qsizetype at = out.indexOf(tag);
        ASSERT_GE(at, 0) << tag;
        const QByteArray element = out.mid(at, out.indexOf('>', at) - at);
        EXPECT_TRUE(element.contains("wsty=[[")) << element.constData();
        EXPECT_FALSE(element.contains("wpsty")) << element.constData();
    }
    EXPECT_FALSE(WriteAs(d.doc, QStringLiteral("VERBORA")).contains("wsty=[["));

    // Read back: the abstract style by its file number, the second group
    // with group 2; the paragraphs name the new styles.
    Document back;
    // Emptied here as well, so that the styles read from the file are not mixed with those of a
    // fresh document.
    back.props()->NumberStyles()->Clear();
    TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
    TParagraph* ra = block->_FFirstPar()->NextPar();
    ASSERT_TRUE(ra && ra->NextPar());
    // The ids in the new document need not be 7 and 9, so the styles are fetched through the
    // paragraph's own attribute. An attribute that is missing gives 0.
    TWPRTFStyleElement* ea =
        back.props()->NumberStyles()->GetStyle(ra->AGetDef(WPAT_NumberStyle, 0));
    TWPRTFStyleElement* eb =
        back.props()->NumberStyles()->GetStyle(ra->NextPar()->AGetDef(WPAT_NumberStyle, 0));
    ASSERT_TRUE(ea && eb);
    EXPECT_TRUE(TWPRTFNumberStyleCollection::IsAbstract(ea));
    // Group 2 is the number from the file; the original group was 3. Here the target has no groups
    // of its own.
    EXPECT_EQ(eb->Group(), 2);
    EXPECT_EQ(eb->LevelInGroup(), 2);
    EXPECT_EQ(eb->TextStyle()->AGetDef(WPAT_NumberMode, 0), 4);
    EXPECT_EQ(DumpBlock(block, DumpLevel::Attributes), DumpBlock(d.body(), DumpLevel::Attributes));
}

TEST_F(NativeFormat, EqualSingleNumberingStyleIsShared) {
    Document d;
    TWPRTFNumberStyleCollection* nums = d.props()->NumberStyles();
    const int before = nums->Count();
    // Takes a style that the fresh document already has. It must stand alone, with group 0,
    // because the test is about single styles and not about levels of an outline.
    TWPRTFStyleElement* existing = nums->Count() > 0 ? nums->Items(0) : nullptr;
    ASSERT_NE(existing, nullptr);
    ASSERT_EQ(existing->Group(), 0);
    // The attribute text is produced by the style itself, so the style in the input equals the
    // existing one whatever its settings are.
    const QByteArray attrs = existing->TextStyle()->AGetWPSS(false, true, true, false, false);
    const QByteArray input = "<numberstyles><nstyle id=55 wpsty=[[" + attrs +
                             "]]/></numberstyles><div wpsty=[[NumberStyle:55;]]>x</div>";
    TWPRTFDataBlock* block = ReadAs(d.doc, input, QStringLiteral("VERBORA"));
    // The file's style 55 must not be added a second time. The paragraph's reference to 55 then
    // has to lead to the id of the existing style, or the text would lose its numbering.
    EXPECT_EQ(nums->Count(), before);
    EXPECT_EQ(block->_FFirstPar()->AGetDef(WPAT_NumberStyle, 0), existing->id());
}

TEST_F(NativeFormat, PairsAndSkippedContent) {
    {
        // END closes its own pair even when another opened in between.
        Document d;
        TWPRTFDataBlock* block = ReadAs(
            d.doc,
            "<div>a<begin Tag=5 wpsty=[[Type:3;Name:\"one\";]] ch=2/>b<begin Tag=6 wpsty=[[Type:3;"
            "Name:\"two\";]] ch=2/>c<END Tag=5/>d</div>",
            QStringLiteral("VERBORA"));
        TParagraph* p = block->_FFirstPar();
        // Each half takes one position, so the seven are a, begin 5, b, begin 6, c, end 5, d. The
        // opening half of "one" is at 1 and the closing half at 5.
        ASSERT_TRUE(p && p->CharCount == 7);
        TWPTextObj* one = p->GetObjectRef(1);
        TWPTextObj* close = p->GetObjectRef(5);
        ASSERT_TRUE(one && close);
        EXPECT_TRUE(close->IsClosing());
        EXPECT_EQ(close->Tag(), one->Tag());
        // The end tag carries only a number. Its name is taken over from the opening half with
        // that number; closing simply the last one opened would give "two". The end tag is in
        // capitals here, which the reader has to accept too.
        EXPECT_EQ(close->Name(), QStringLiteral("one"));
    }
    {
        // The switch removes the two halves but keeps the text between them.
        Document d;
        TWPRTFDataBlock* block = ReadAs(
            d.doc, "<div><begin Tag=1 wpsty=[[Type:1;Name:\"F\";]] ch=2/>x<end Tag=1 ch=3/></div>",
            QStringLiteral("VERBORA-nomergefields"));
        EXPECT_EQ(block->_FFirstPar()->Text(), QStringLiteral("x"));
    }
    {
        // A header is skipped as a whole, with another element nested in it. The skip has to count
        // the nesting: stopping at the first closing tag would let the rest of the header into the
        // body.
        Document d;
        TWPRTFDataBlock* block =
            ReadAs(d.doc,
                   "<element kind=\"Header\" Range=\"OnAllPages\"><div>H<element "
                   "kind=\"Footer\"></element>"
                   "</div></element><div>B</div>",
                   QStringLiteral("VERBORA-onlybody"));
        EXPECT_EQ(block->_FFirstPar()->Text(), QStringLiteral("B"));
        EXPECT_EQ(d.doc.Find(wpIsHeader, wpraOnAllPages, QString()), nullptr);
    }
    {
        // The content of the foot element is skipped, and the loose text after it joins the last
        // paragraph, giving "az".
        Document d;
        TWPRTFDataBlock* block =
            ReadAs(d.doc, "<div>a</div><foot><div>f</div></foot>z", QStringLiteral("VERBORA"));
        EXPECT_EQ(block->_FFirstPar()->Text(), QStringLiteral("az"));
    }
}

TEST_F(NativeFormat, OpenPairGetsEndAtBlockEnd) {
    Document d;
    TParagraph* p = d.body()->FirstPar();
    TWPTextObj* o = p->Append(wpobjBookmark, false, QStringLiteral("offen"), QString(), 0);
    o->NewTag();
    AddText(p, QStringLiteral("t"), 0);
    // The writer supplies the missing end after the last paragraph of the block, in capitals,
    // while a pair closed in the text ends with a lower-case tag. The expected text also shows
    // that the first pair gets tag 1 and that quotes inside the attribute text are escaped.
    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
    EXPECT_TRUE(out.endsWith("<begin Tag=1 wpsty=[[Type:3;Mode:3;Name:&#34;offen&#34;;]] ch=2/>\r\n"
                             "t</div>\r\n<END Tag=1/>"))
        << out.constData();
    // A closing half without its opening half is left out.
    Document e;
    TParagraph* q = e.body()->FirstPar();
    // No opening half has the tag 99, so the writer has nothing to pair it with.
    q->Append(wpobjBookmark, true, QStringLiteral("zu"), QString(), 0)->SetTag(99);
    EXPECT_FALSE(WriteAs(e.doc, QStringLiteral("VERBORA")).contains("<end"));
}

TEST_F(NativeFormat, EmptyAndHeaderlessInput) {
    Document d;
    TWPRTFDataBlock* block = ReadAs(d.doc, QByteArray(), QStringLiteral("VERBORA"));
    ASSERT_NE(block, nullptr);
    // An empty input still yields a block, but one without a first paragraph. Callers have to
    // check the paragraph and not only the block.
    EXPECT_EQ(block->_FFirstPar(), nullptr);
    Document e;
    // The format is named by the caller here, so the header line is not needed for reading.
    block = ReadAs(e.doc, "<div>ohne Kopf</div>", QStringLiteral("VERBORA"));
    EXPECT_EQ(block->_FFirstPar()->Text(), QStringLiteral("ohne Kopf"));
    Document f;
    f.body();
    const QByteArray empty = WriteAs(f.doc, QStringLiteral("VERBORA"));
    EXPECT_TRUE(empty.startsWith(kNativeHeader));
}

TEST_F(NativeFormat, NamesAndContentTest) {
    EXPECT_TRUE(TVERBORAReader::AcceptsFormatName(QStringLiteral("vrb")));
    EXPECT_TRUE(TVERBORAReader::AcceptsFormatName(QStringLiteral("Verbora")));
    EXPECT_TRUE(TVERBORAWriter::AcceptsFormatName(QStringLiteral("TVERBORAWriter")));
    EXPECT_FALSE(TVERBORAWriter::AcceptsFormatName(QStringLiteral("RTF")));
    EXPECT_TRUE(TVERBORAReader::AcceptsContents("\r\n<!Verbora_Format V=800/>"));
    // White space before the header is allowed, as the line above shows, but just a limited
    // stretch at the start of the data is looked at. After 500 blanks the header is no longer
    // found.
    EXPECT_FALSE(TVERBORAReader::AcceptsContents(QByteArray(500, ' ') + "<!Verbora_Format"));
}

TEST_F(NativeFormat, SelectionIsWrittenAndRead) {
    Document d;
    TParagraph* p = d.body()->FirstPar();
    p->SetText(QStringLiteral("eins zwei"));
    TParagraph* q = p->AppendNewPar(true);
    q->SetText(QStringLiteral("drei vier"));
    // The writer is used directly because the selection goes in through WriteText. The option text
    // and WriteOnlySelection have to be set before that call.
    TVERBORAWriter w(&d.doc);
    w.SetOptions(QStringLiteral("VERBORA"));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    w.WriteOnlySelection = true;
    // The selection runs from position 5 in the first paragraph to position 4 in the last. The
    // start is included and the end is not: "eins zwei" from 5 gives "zwei", and "drei vier" up to
    // 4 gives "drei".
    ASSERT_TRUE(w.WriteText(&buf, d.body(), p, q, 5, 4));
    Document back;
    TWPRTFDataBlock* block = ReadAs(back.doc, bytes, QStringLiteral("VERBORA"));
    ASSERT_TRUE(block->_FFirstPar() && block->_FFirstPar()->NextPar());
    EXPECT_EQ(block->_FFirstPar()->Text(), QStringLiteral("zwei"));
    EXPECT_EQ(block->_FFirstPar()->NextPar()->Text(), QStringLiteral("drei"));
}

TEST_F(NativeFormat, SingleBlockAndSwitches) {
    Document d;
    BuildFixture(d);
    TWPRTFDataBlock* header = d.doc.Find(wpIsHeader, wpraOnAllPages, QString());
    // Naming a block writes that block even though it is a header and the switch asks for the body
    // alone. Text of the body and the document's variables stay out.
    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA-onlybody"), header);
    EXPECT_TRUE(out.contains("Kopfzeile Schule"));
    EXPECT_FALSE(out.contains("Zeugnis "));
    EXPECT_FALSE(out.contains("<variables>"));

    const QByteArray bare =
        WriteAs(d.doc, QStringLiteral("VERBORA-nopageinfo,-nodefaultfont,-novariables,-nonumstyles,"
                                      "-nostyles,-noparnames,"));
    for (const char* absent : {"GlobalPageFormat", "StandardFont", "<variables>", "<numberstyles>",
                               "<stylesheet>", "<pstyle"})
        EXPECT_FALSE(bare.contains(absent)) << absent;
    // Merge fields and bookmarks are the only pairs in the fixture, so with both switched off no
    // begin tag may be left.
    const QByteArray noMerge =
        WriteAs(d.doc, QStringLiteral("VERBORA-nomergefields,-nobookmarks,"));
    EXPECT_FALSE(noMerge.contains("<begin"));
    EXPECT_FALSE(WriteAs(d.doc, QStringLiteral("VERBORA-noimages")).contains("TKestoTestBlob"));
    // With this switch paragraphs name their style in a class attribute. The name begins with an
    // umlaut, and the check accepts it as written in this source or as the single byte 0xDC.
    const QByteArray base = WriteAs(d.doc, QStringLiteral("VERBORA-basetext"));
    EXPECT_TRUE(base.contains("class=\"Überschrift\"") || base.contains("class=\"\xDC"));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// The 5000 open elements are not closed either, so the reader has to end them all at the end of
// the input. The limit protects code that walks the tree by recursion, such as writing it and
// reading it back.
TEST_F(NativeFormat, DeepNestingIsBounded) {
    Document d;
    QByteArray input;
    for (int i = 0; i < 5000; ++i)
        input += "<div>";
    input += "x";
    TWPRTFDataBlock* block = ReadAs(d.doc, input, QStringLiteral("VERBORA"));
    int depth = 0;
    TParagraph* deepest = block->_FFirstPar();
    // Counts the levels by following first children from the top paragraph. The bound of 201 is an
    // upper limit; a smaller depth passes as well.
    for (TParagraph* p = deepest; p; p = p->ChildPar()) {
        deepest = p;
        ++depth;
    }
    EXPECT_LE(depth, 201);
    // Written and read again without trouble.
    Document back;
    ReadAs(back.doc, WriteAs(d.doc, QStringLiteral("VERBORA")), QStringLiteral("VERBORA"));
    // The last block of the document is the one examined, and it must still hold a paragraph after
    // the second reading.
    EXPECT_EQ(back.doc.Items(back.doc.Count() - 1)->_FFirstPar() != nullptr, true);
}

} // namespace
} // namespace verbora

#include "engine/model/paragraph_obj.h"

namespace verbora {
namespace {

// Stands for the report engine's band object: its settings as text.
class BandSettings : public TCustomParagraphObj {
public:
    // The text is taken by value and moved, so the object holds its own copy and does not depend
    // on the caller's string.
    explicit BandSettings(QString text) : TCustomParagraphObj(101), FText(std::move(text)) {}
    QString GetAsString() const override { return FText; }

private:
    QString FText;
};

TEST_F(NativeFormat, BandSettingsAreSavedInTheAttributeText) {
    Document d;
    TParagraph* band = d.body()->FirstPar();
    band->SetParagraphType(wpIsReportDataBand);
    band->SetText(QStringLiteral("Daten"));
    // The band takes over the object through the unique_ptr, so the test must not keep a pointer
    // to it.
    band->AppendParagraphObject(std::make_unique<BandSettings>(QStringLiteral("ALIAS=Schueler")));
    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
    EXPECT_TRUE(out.contains("<data wpsty=[[")) << out.constData();
    EXPECT_TRUE(out.contains("ALIAS=Schueler")) << out.constData();
    Document back;
    TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
    TParagraph* p = block->_FFirstPar();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ParagraphType(), wpIsReportDataBand);
    // The settings do not come back as a BandSettings object. They are found as an attribute whose
    // number stands for a string, which ANumberToString looks up in the paragraph's document.
    EXPECT_EQ(p->ANumberToString(p->AGetDef(WPAT_BANDPAR_STR, 0)),
              QStringLiteral("ALIAS=Schueler"));
}

} // namespace
} // namespace verbora

#include "engine/layout/edit_control_object.h"
#include "engine/layout/inplace_editors.h"
#include "engine/model/inplace_editor_base.h"

namespace verbora {
namespace {

// A paragraph editor that keeps its properties as opaque XML text.
class NoteEditor : public TVerboraInplaceEditorAbstractBase {
public:
    using TVerboraInplaceEditorAbstractBase::TVerboraInplaceEditorAbstractBase;
    // The editor has two names. The file and CreateInplaceEditor use the one from InplaceClass,
    // "kesto.note", as the expected classname attribute below shows; this one does not appear
    // there.
    QString GetObjClassName() const override { return QStringLiteral("TKestoNoteEditor"); }
    QString InplaceClass() const override { return QStringLiteral("kesto.note"); }
    QByteArray GetPropsAsXML() const override { return Props; }
    void SetPropsAsXML(const QByteArray& value) override { Props = value; }
    // The properties are kept byte for byte and not parsed, so any difference after a round trip
    // comes from the format and not from the editor.
    QByteArray Props;
};

// As with PictureBlobClass, one static record serves both registering and unregistering.
const TVerboraInplaceEditorAbstractBaseClass* NoteEditorClass() {
    static const TVerboraInplaceEditorAbstractBaseClass cls = InplaceEditorClassOf<NoteEditor>();
    return &cls;
}

TEST_F(NativeFormat, ParagraphEditorsTravelWithTheirProperties) {
    // Has to come before CreateInplaceEditor and before the reading, since both find the editor by
    // its class name.
    GlobalVerboraEnvironment()->RegisterParEditor({NoteEditorClass()});
    Document d;
    TParagraph* p = d.body()->FirstPar();
    p->SetText(QStringLiteral("Notiz"));
    auto* editor = dynamic_cast<NoteEditor*>(p->CreateInplaceEditor(QStringLiteral("kesto.note")));
    ASSERT_NE(editor, nullptr);
    // The properties hold markup, quotes and the UTF-8 bytes of an umlaut, which would disturb the
    // surrounding tags if they were written as they are.
    editor->Props = "<note a=\"1\">\xC3\xA4</note>";
    editor->name = QStringLiteral("feld1");
    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
    EXPECT_TRUE(out.contains("<editor version=\"1\" name=\"feld1\" parent=\"par\" "
                             "data=\"wpinplace-binary\" classname=\"kesto.note\">"))
        << out.constData();
    Document back;
    TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
    TParagraph* q = block->_FFirstPar();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Text(), QStringLiteral("Notiz"));
    auto* readEditor = dynamic_cast<NoteEditor*>(q->InplaceEditor());
    ASSERT_NE(readEditor, nullptr);
    EXPECT_EQ(readEditor->Props, editor->Props);
    EXPECT_EQ(readEditor->name, QStringLiteral("feld1"));

    // With editors switched off the element has to be skipped cleanly: no editor is made, and the
    // paragraph keeps its text.
    Document none;
    block = ReadAs(none.doc, out, QStringLiteral("VERBORA-noinplaceeditors,"));
    EXPECT_EQ(block->_FFirstPar()->InplaceEditor(), nullptr);
    EXPECT_EQ(block->_FFirstPar()->Text(), QStringLiteral("Notiz"));
    GlobalVerboraEnvironment()->UnRegisterParEditor({NoteEditorClass()});
}

// An in-place check box on an edit-field object, as the "Check-Box" command
// makes it: the field keeps its name (the editor has none), and the box its
// group, number and interface properties.
TEST_F(NativeFormat, CheckBoxFieldsKeepTheirNameAndProperties) {
    RegisterInplaceEditors();
    GlobalVerboraEnvironment()->RegisterWPObject({TWPOEditControl::Class()});
    // Runs once with an unnamed and once with a named editor, because the name of the field after
    // loading depends on it.
    for (const QString& editorName : {QString(), QStringLiteral("box")}) {
        SCOPED_TRACE(editorName.toStdString());
        Document d;
        TParagraph* p = d.body()->FirstPar();
        p->SetText(QStringLiteral("Ja "));
        TWPTextObj* obj = p->AppendObject(QString::fromLatin1(kEditControlObjectClass), 0);
        ASSERT_NE(obj, nullptr);
        obj->SetObjClass(QStringLiteral("inkmoor.check"));
        obj->SetName(QStringLiteral("CB_"));
        obj->SetWidth(283);
        obj->SetHeight(220);
        // The editor belongs to the embedded object, not to the paragraph. It is asked for by the
        // same class name that was set on the text object above.
        auto* box = dynamic_cast<TVerboraInplaceCheckBox*>(
            obj->ObjRef()->InplaceEditor(QStringLiteral("inkmoor.check")));
        ASSERT_NE(box, nullptr);
        box->name = editorName;
        box->group = 1;
        box->number = 1;
        box->SetGUIProp(WPINPL_BOXPOS, 2);
        box->SetGUIProp(WPINPL_MARGIN_V, 8);
        box->SetGUIProp(WPINPL_MARGIN_H, 8);
        box->SetGUIProp(WPINPL_CHECKED, 1);

        const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
        Document back;
        TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
        TParagraph* q = block->_FFirstPar();
        ASSERT_NE(q, nullptr);
        // "Ja " takes the positions 0 to 2 and the object position 3, which makes four characters.
        ASSERT_EQ(q->CharCount, 4) << out.constData();
        TWPTextObj* read = q->GetObjectRef(3);
        ASSERT_NE(read, nullptr);
        // The file's name attribute serves both. A named editor passes its name on to the field,
        // here "box"; without one the field keeps "CB_" and the editor stays unnamed.
        EXPECT_EQ(read->Name(), editorName.isEmpty() ? QStringLiteral("CB_") : editorName);
        EXPECT_EQ(read->ObjClass(), QStringLiteral("inkmoor.check"));
        EXPECT_EQ(read->Width(), 283);
        ASSERT_NE(read->ObjRef(), nullptr);
        auto* readBox = dynamic_cast<TVerboraInplaceCheckBox*>(
            read->ObjRef()->InplaceEditor(QStringLiteral("inkmoor.check")));
        ASSERT_NE(readBox, nullptr);
        EXPECT_EQ(readBox->name, editorName);
        EXPECT_EQ(readBox->group, 1);
        EXPECT_EQ(readBox->number, 1);
        EXPECT_TRUE(readBox->Checked());
        // Compares all the properties at once, so it also covers the box position and the margins,
        // which have no check of their own above.
        EXPECT_EQ(readBox->GetPropsAsXML(), box->GetPropsAsXML());
    }
    GlobalVerboraEnvironment()->UnRegisterWPObject({TWPOEditControl::Class()});
    UnregisterInplaceEditors();
}

// A name is the user's text: quotes and brackets in it must neither end the
// attribute early nor open a tag, and the paragraph after it must survive.
TEST_F(NativeFormat, EditorNamesWithMarkupCharactersRoundTrip) {
    GlobalVerboraEnvironment()->RegisterParEditor({NoteEditorClass()});
    // The names cover double quotes, angle brackets with an ampersand, and umlauts with single
    // quotes. Each one is run through a complete document, not through the escaping alone.
    for (const QString& name : {QStringLiteral("Feld \"Name\""), QStringLiteral("a<b>&c"),
                                QStringLiteral("Gr\u00f6\u00dfe 'x'")}) {
        SCOPED_TRACE(name.toStdString());
        Document d;
        TParagraph* p = d.body()->FirstPar();
        p->SetText(QStringLiteral("Notiz"));
        auto* editor =
            dynamic_cast<NoteEditor*>(p->CreateInplaceEditor(QStringLiteral("kesto.note")));
        ASSERT_NE(editor, nullptr);
        editor->Props = "<p/>";
        editor->name = name;
        // The second paragraph shows whether the reader found the end of the editor element. If
        // the name broke the tag, this text would be lost or would end up elsewhere.
        TParagraph* after = d.body()->AppendNewPar(false);
        after->SetText(QStringLiteral("danach"));
        const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
        Document back;
        TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
        TParagraph* q = block->_FFirstPar();
        ASSERT_NE(q, nullptr);
        auto* readEditor = dynamic_cast<NoteEditor*>(q->InplaceEditor());
        ASSERT_NE(readEditor, nullptr) << out.constData();
        EXPECT_EQ(readEditor->name, name);
        EXPECT_EQ(readEditor->Props, editor->Props);
        ASSERT_NE(q->NextPar(), nullptr);
        EXPECT_EQ(q->NextPar()->Text(), QStringLiteral("danach"));
    }
    GlobalVerboraEnvironment()->UnRegisterParEditor({NoteEditorClass()});
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

// Both objects carry a Style with its own double brackets inside the attribute text. Each is
// dropped without a trace in the text, and the end tag of the dropped pair must not leave a half
// behind either.
TEST_F(NativeFormat, ObjectWhoseTextFormFailsIsLeftOut) {
    Document d;
    TWPRTFDataBlock* block =
        ReadAs(d.doc,
               "<div>a<txtobj wpsty=[[Type:7;Style:[[CharFontSize:100;]];]] ch=1/>b"
               "<begin Tag=1 wpsty=[[Style:[[x]];]]/>c<end Tag=1/></div>",
               QStringLiteral("VERBORA"));
    EXPECT_EQ(block->_FFirstPar()->Text(), QStringLiteral("abc"));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST_F(NativeFormat, SectionsKeepTheirPageSettingsAndParagraphs) {
    Document d;
    TParagraph* p = d.body()->FirstPar();
    p->SetText(QStringLiteral("eins"));
    TParagraph* q = p->AppendNewPar(true);
    q->SetText(QStringLiteral("zwei"));
    // The section starts at the second paragraph, so the first one stays outside. The id it
    // returns links three things: the paragraph, the page settings and the header.
    const int32_t id = q->StartNewSection(false);
    ASSERT_GT(id, 0);
    TWPRTFSectionProps* s = d.doc.GetSectionProps(id);
    ASSERT_NE(s, nullptr);
    s->SetSelect({wpsec_PageSize});
    s->_Layout.landscape = true;
    TWPRTFDataBlock* header = d.doc.Append(wpIsHeader, wpraOnAllPages, QString(), 0);
    // The header has the same kind and range as an ordinary one; the section id is what ties it to
    // this section. It must survive along with the paragraph's own id.
    header->SetUsedForSectionID(id);
    header->AppendPar()->SetText(QStringLiteral("Kopf quer"));

    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
    EXPECT_TRUE(out.contains(QByteArray("<SectionPageFormat id=") + QByteArray::number(id) +
                             " wpcss=\"landscape:1;"))
        << out.constData();
    EXPECT_TRUE(out.contains(QByteArray("section=") + QByteArray::number(id))) << out.constData();

    Document back;
    TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
    TParagraph* rq = block->_FFirstPar()->NextPar();
    ASSERT_NE(rq, nullptr);
    EXPECT_TRUE(rq->prop.contains(paprNewSection));
    // The lookup uses the id that the paragraph has after loading, not the original one, because a
    // load may number the sections anew. What counts is that paragraph, settings and header agree
    // with each other.
    TWPRTFSectionProps* rs = back.doc.GetSectionProps(rq->SectionID);
    ASSERT_NE(rs, nullptr);
    EXPECT_TRUE(rs->Landscape());
    EXPECT_EQ(rs->AGetWPSS(), s->AGetWPSS());
    // Searches by kind, since the header belongs to a section and its id is what the test is about
    // to check.
    TWPRTFDataBlock* rh = nullptr;
    for (int i = 0; i < back.doc.Count(); ++i)
        if (back.doc.Items(i)->Kind() == wpIsHeader) rh = back.doc.Items(i);
    ASSERT_NE(rh, nullptr);
    EXPECT_EQ(rh->UsedForSectionID(), rq->SectionID);
    EXPECT_EQ(rh->_FFirstPar()->Text(), QStringLiteral("Kopf quer"));
}

TEST_F(NativeFormat, EmbeddedBinaryDataIsReadByItsSize) {
    Document d;
    QByteArray input = "<div>a<txtobj wpsty=[[Type:12;]] data=\"wpvcl-binary-embedded\" size=5 "
                       "type=\"TKestoTestBlob\">";
    // The five bytes include a zero, 0xFF and the start of an end tag. Nothing in the data marks
    // its end, so the reader must go by the size alone and resume right after it, where the real
    // end tag stands.
    input += QByteArray("<\x00\xFF</", 5);
    input += "</txtobj>b</div>";
    TWPRTFDataBlock* block = ReadAs(d.doc, input, QStringLiteral("VERBORA"));
    TParagraph* p = block->_FFirstPar();
    ASSERT_TRUE(p && p->CharCount == 3);
    auto* blob = dynamic_cast<testing::BlobObject*>(p->GetObjectRef(1)->ObjRef());
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->Bytes, QByteArray("<\x00\xFF</", 5));
    // A size beyond the input reads what there is.
    Document e;
    // Two bytes are left where the size promises 99999999. The reader has to stop at the end of
    // the input and must not reserve memory by the size alone. The text object stays as the one
    // character of the paragraph.
    block = ReadAs(e.doc, "<div><txtobj wpsty=[[Type:12;]] data=\"x-embedded\" size=99999999>ab",
                   QStringLiteral("VERBORA"));
    EXPECT_EQ(block->_FFirstPar()->CharCount, 1);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST_F(NativeFormat, TruncatedInputKeepsTheTextAndReportsTheProblem) {
    // The first input breaks off inside the base64 data, the second inside a skipped element. Each
    // must give exactly one message, and the text read before the break has to be kept.
    struct Case {
        const char* input;
        const char* problem;
    } cases[] = {
        {"<div>Anfang<txtobj wpsty=[[Type:12;]] ch=1 data=\"wpvcl-binary\" type=\"X\">\r\n<!--QUJ",
         kMsgNativeDataNotClosed},
        {"<div>Anfang</div><foot><div>f", kMsgNativeSkipNotClosed},
    };
    for (const Case& c : cases) {
        Document d;
        QStringList problems;
        TWPRTFDataBlock* block = ReadAs(d.doc, c.input, QStringLiteral("VERBORA"), &problems);
        ASSERT_TRUE(block && block->_FFirstPar()) << c.input;
        // Only the start is compared, because in the first case the unfinished object may still
        // hold a position after the text.
        EXPECT_TRUE(block->_FFirstPar()->Text().startsWith(QStringLiteral("Anfang")));
        EXPECT_EQ(problems, QStringList{QLatin1String(c.problem)}) << c.input;
    }
}

TEST_F(NativeFormat, MergeFieldElementsMakeAPair) {
    Document d;
    TWPRTFDataBlock* block = ReadAs(
        d.doc, "<div>Hallo <mergefield name=\"Name\" command=\"UPPER\">Max</mergefield>!</div>",
        QStringLiteral("VERBORA"));
    TParagraph* p = block->_FFirstPar();
    // "Hallo " fills the positions 0 to 5, the opening half is at 6, "Max" at 7 to 9, the closing
    // half at 10 and the exclamation mark at 11.
    ASSERT_TRUE(p && p->CharCount == 12);
    TWPTextObj* open = p->GetObjectRef(6);
    TWPTextObj* close = p->GetObjectRef(10);
    ASSERT_TRUE(open && close);
    EXPECT_EQ(open->ObjType(), wpobjMergeField);
    EXPECT_TRUE(open->IsOpening());
    EXPECT_TRUE(close->IsClosing());
    EXPECT_EQ(open->Tag(), close->Tag());
    EXPECT_EQ(open->StoredSource(), QStringLiteral("UPPER"));
    EXPECT_EQ(open->Name(), QStringLiteral("Name"));
    // The end tag has no attributes, so the name and the tag number must come from the opening
    // half. The command attribute ends up as the stored source of the opening half.
    EXPECT_EQ(close->Name(), QStringLiteral("Name"));
    Document e;
    block = ReadAs(e.doc, "<div><mergefield name=\"N\">x</mergefield></div>",
                   QStringLiteral("VERBORA-nomergefields,"));
    EXPECT_EQ(block->_FFirstPar()->Text(), QStringLiteral("x"));
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST_F(NativeFormat, TableTemplatesAreWrittenBeforeTheRows) {
    Document d;
    TParagraph* table = TParagraph::CreateTable(d.body()->FirstPar());
    TParagraph* row = table->AppendNewRow(true);
    row->AppendNewCell(true)->SetText(QStringLiteral("Daten"));
    // The template row is a paragraph of its own that is not among the rows. It is handed to the
    // table as a plain pointer and not deleted here, so the table is its owner from SetTemplatePar
    // on.
    auto* templ = new TParagraph(d.props(), d.body());
    templ->SetParagraphType(wpIsTableRow);
    table->SetTemplatePar(templ);
    TParagraph* cell = templ->AppendNewCell(true);
    cell->SetText(QStringLiteral("Vorlage"));
    const QByteArray out = WriteAs(d.doc, QStringLiteral("VERBORA"));
    // The template is written first, so the character definition nr=1 stands there and the real
    // row merely refers to it. If the template were written after the rows, the definition would
    // have to move with it.
    EXPECT_TRUE(out.contains("<table><template><tr><td><cs nr=1/><c nr=1/>Vorlage</td>\r\n</tr>\r\n"
                             "</template>\r\n<tr><td><c nr=1/>Daten</td>"))
        << out.constData();
    Document back;
    TWPRTFDataBlock* block = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
    TParagraph* rt = block->_FFirstPar()->NextPar();
    ASSERT_TRUE(rt && rt->ParagraphType() == wpIsTable);
    EXPECT_TRUE(rt->prop.contains(paprGridTable));
    ASSERT_TRUE(rt->TemplatePar() && rt->TemplatePar()->ChildPar());
    EXPECT_EQ(rt->TemplatePar()->ChildPar()->Text(), QStringLiteral("Vorlage"));
    ASSERT_TRUE(rt->ChildPar() && rt->ChildPar()->ChildPar());
    EXPECT_EQ(rt->ChildPar()->ChildPar()->Text(), QStringLiteral("Daten"));
    // The template must not come back as a further row of the table.
    EXPECT_EQ(rt->ChildPar()->NextPar(), nullptr);
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST_F(NativeFormat, StandardFontIsReadAndRepaired) {
    // The first case is well formed: 1200 hundredths give 12 points. In the second the quote after
    // the font name is missing and dollar signs stand in the way; the reader still has to find
    // "Tahoma" and 1050, which is 10.5 points. The third checks that the switch leaves the default
    // font alone.
    struct Case {
        const char* input;
        const char* format;
        QString font;
        float size;
    } cases[] = {
        {"<StandardFont wpcss=\"CharFont:'Verdana';CharFontSize:1200;\"/>", "VERBORA",
         QStringLiteral("Verdana"), 12},
        {"<StandardFont wpcss=\"CharFont:'Tahoma$x:$1050$;\"/>", "VERBORA",
         QStringLiteral("Tahoma"), 10.5f},
        {"<StandardFont wpcss=\"CharFont:'Verdana';\"/>", "VERBORA-nodefaultfont,", QString(), 0},
    };
    for (const Case& c : cases) {
        Document d;
        ReadAs(d.doc, c.input, QLatin1String(c.format));
        QString font;
        // Set beforehand, because the case with the switch expects exactly these starting values
        // if the document has no font name or size to give.
        float size = 0;
        d.doc.DefaultAttr()->GetFontName(font);
        d.doc.DefaultAttr()->GetFontSize(size);
        EXPECT_EQ(font, c.font) << c.input;
        EXPECT_FLOAT_EQ(size, c.size) << c.input;
    }
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST_F(NativeFormat, OlderElementsAndWrongBlockParameters) {
    {
        Document d;
        QStringList problems;
        ReadAs(d.doc, "<element kind=\"Footer\" Range=\"Bogus\"><div>F</div></element>",
               QStringLiteral("VERBORA"), &problems);
        EXPECT_EQ(problems, QStringList{QString::fromLatin1(kMsgNativeWrongElement)});
        // The unknown range does not cost the block. It is kept under wpraIgnored with its text,
        // and the message tells of it.
        TWPRTFDataBlock* footer = d.doc.Find(wpIsFooter, wpraIgnored, QString());
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->_FFirstPar()->Text(), QStringLiteral("F"));
    }
    {
        // "newsection" starts a section at a new paragraph with a page break;
        // the page format after it belongs to that section.
        Document d;
        TWPRTFDataBlock* block = ReadAs(
            d.doc,
            "<div>a</div><newsection/><GlobalPageFormat wpcss=\"landscape:1;\"/><div>b</div>",
            QStringLiteral("VERBORA"));
        TParagraph* a = block->_FFirstPar();
        ASSERT_TRUE(a && a->NextPar());
        TParagraph* s = a->NextPar();
        EXPECT_TRUE(s->prop.contains(paprNewSection));
        EXPECT_TRUE(s->prop.contains(paprNewPage));
        EXPECT_EQ(s->Text(), QStringLiteral("b"));
        // The paragraph made for the new section is the one that takes the next div. Were a second
        // one opened inside it, "b" would sit one level too deep.
        EXPECT_EQ(s->ChildPar(), nullptr);
        TWPRTFSectionProps* props = d.doc.GetSectionProps(s->SectionID);
        ASSERT_NE(props, nullptr);
        EXPECT_TRUE(props->Landscape());
        // The document's own page settings must stay as they were; the landscape format is meant
        // for the new section alone.
        EXPECT_FALSE(d.doc.Header()->Landscape());
    }
}

// Text columns of their own widths, kept with the paragraphs of their
// section, come back from the program's own format as they were read from
// RTF: count, space, the line between and each column's width and space;
// equal columns stay equal, and the paragraphs after the section keep none.
TEST_F(NativeFormat, ColumnsOfTheirOwnWidthsComeBack) {
    struct Case {
        const char* name;
        QByteArray words;
        int32_t count;
        TWPColumnWidths widths; // empty: equal columns
    };
    // The widths are pairs of column width and following space, so 2000 and 567, then 4383 and 0
    // for the last. The second case uses 16383 and 1023, the largest values of 14 and 10 bits,
    // next to the smallest ones. With four columns the count is kept but the single widths are
    // not, so an empty list is expected.
    const Case cases[] = {
        {"two columns with a line between",
         "\\cols2\\colsx567\\linebetcol\\colno1\\colw2000\\colsr567\\colno2\\colw4383",
         2,
         {{2000, 567}, {4383, 0}}},
        {"three columns, the widest and widest space kept",
         "\\cols3\\colno1\\colw16383\\colsr1023\\colno2\\colw1\\colsr0\\colno3\\colw700",
         3,
         {{16383, 1023}, {1, 0}, {700, 0}}},
        {"equal columns", "\\cols2\\colsx720", 2, {}},
        {"four columns (more than keep their widths)",
         "\\cols4\\colno1\\colw1000\\colno2\\colw1100\\colno3\\colw1200\\colno4\\colw1300",
         4,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section holds two paragraphs and ends with \sect; the third paragraph follows in a
        // new section without columns. This is why the loop below treats n less than 2 as inside.
        const QByteArray rtf = "{\\rtf1\\ansi\\sectd" + c.words +
                               "\\pard Eins\\par Zwei\\par\\sect\\sectd\\sbknone\\pard "
                               "Danach\\par}";
        Document read;
        TWPRTFDataBlock* block = ReadAs(read.doc, rtf, QStringLiteral("RTF"));
        ASSERT_NE(block, nullptr);
        const QByteArray out = WriteAs(read.doc, QStringLiteral("VERBORA"));
        // Checks the file itself as well. Columns of their own widths must leave an attribute in
        // it, so that a reader which gets them back from elsewhere cannot hide a writer that drops
        // them.
        if (!c.widths.empty()) {
            EXPECT_TRUE(out.contains("COLRES1:")) << out.constData();
        }
        Document back;
        TWPRTFDataBlock* again = ReadAs(back.doc, out, QStringLiteral("VERBORA"));
        ASSERT_NE(again, nullptr);
        TParagraph* p = block->FirstPar();
        TParagraph* q = again->FirstPar();
        int n = 0;
        // Both documents are walked side by side. The loop ends at the shorter one, so the checks
        // after it are needed: three paragraphs counted and both pointers at the end.
        for (; p && q; p = p->NextPar(), q = q->NextPar(), ++n) {
            SCOPED_TRACE(p->Text().toStdString());
            EXPECT_EQ(q->Text(), p->Text());
            const bool inSection = n < 2;
            // Outside the section the attribute has to be missing or 1, as the default stands for
            // one column. The defaults -1 and 0 below work alike and tell a missing value on one
            // side from a set one on the other.
            EXPECT_EQ(q->AGetDef(WPAT_COLUMNS, 1), inSection ? c.count : 1);
            EXPECT_EQ(q->AGetDef(WPAT_COLUMN_X, -1), p->AGetDef(WPAT_COLUMN_X, -1));
            EXPECT_EQ(q->AGetDef(WPAT_COLFLAGS, 0), p->AGetDef(WPAT_COLFLAGS, 0));
            EXPECT_EQ(WPColumnWidthsOf(q, c.count), inSection ? c.widths : TWPColumnWidths{});
            // The line above compares the reloaded paragraph with the table, this one the
            // paragraph read from RTF with the reloaded one. Together they show that the widths
            // were right before saving too.
            EXPECT_EQ(WPColumnWidthsOf(p, c.count), WPColumnWidthsOf(q, c.count));
        }
        EXPECT_EQ(n, 3);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(q, nullptr);
    }
}

} // namespace
} // namespace verbora
