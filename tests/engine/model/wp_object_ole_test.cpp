// Embedded objects: writing and reading object streams (SaveVCL, LoadVCL,
// ReadObjectStream), the OLE records of RTF object groups in raw and hex
// form, binary OLE records, the stream list and the reader's holders.
#include "engine/model/document_link.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"
#include "engine/model/wp_read_data.h"
#include "image_object_fixture.h"

#include <QBuffer>
#include <QtEndian>

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// A document that makes test images for their class name or "PNG" and
// fetches linked data by name.
class ObjectDocument : public TWPDocumentLink {
public:
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override {}
    void MarkAllForReformat() override {}
    void BroadcastToEngines(int) override {}
    // Logs the request before trying anything, so refused names appear in asked too. The extra
    // hook goes first, and a null from it falls through to the built-in names.
    std::unique_ptr<TWPObject> CreateObjectForExtension(const QString& Name) override {
        asked.append(Name);
        if (extra)
            if (std::unique_ptr<TWPObject> made = extra(Name)) return made;
        if (TestImageObject::Accepts(Name)) return std::make_unique<TestImageObject>(this);
        if (Name.compare("TWPTempSaveTextObjHelper", Qt::CaseInsensitive) == 0)
            return std::make_unique<TWPTempSaveTextObjHelper>(this);
        return nullptr;
    }
    // Supplies a 2 by 2 picture whatever the name, and reports through done that the data has been
    // delivered.
    void TextObjectLoadStream(TWPObject* o, const QString& name, bool& done) override {
        fetched.append(name);
        o->Assign(TestPicture(2, 2));
        done = true;
    }
    bool IgnoreObjStreamNames() override { return ignoreNames; }
    QStringList asked;
    QStringList fetched;
    bool ignoreNames = false;
    // Lets a test add classes of its own without deriving another document; an empty function is
    // skipped.
    std::function<std::unique_ptr<TWPObject>(const QString&)> extra;
};

// Returns the bytes the object writes as its object stream. With alwaysEmbed the data goes in even
// if the object has a stream name.
QByteArray SaveVCL(TWPObject& o, bool alwaysEmbed = false) {
    QByteArray data;
    QBuffer b(&data);
    b.open(QIODevice::WriteOnly);
    o.SaveVCL(&b, alwaysEmbed);
    return data;
}

// A missing image on either side counts as different, even if both are missing. Converting to one
// format first keeps a mere difference in storage format from failing the comparison.
bool SamePixels(const QImage* a, const QImage* b) {
    return a && b &&
           a->convertToFormat(QImage::Format_RGB32) == b->convertToFormat(QImage::Format_RGB32);
}

TEST(ObjectStreamSave, SaveThenLoadGivesAnEqualObjectAndTheSameBytes) {
    // Declared before the objects so that it is destroyed after them: they keep a pointer to it as
    // their parent.
    ObjectDocument doc;
    TestImageObject src(&doc);
    src.Assign(TestPicture(16, 8));
    src.SetWidthTW(2400);
    src.SetHeightTW(1200);
    src.Setobjname("Logo");
    src.SetObjTag(42);
    src.SetExtra("Rand=1");
    src.SetWriteRTFMode(wobBoth);
    src.SetUsePageWidth(true);
    src.SetCustomHTMLWriteAttribute("class=\"x\"");
    // Text outside ASCII shows that the caption survives the stream's string encoding.
    src.Caption = QStringLiteral("Schullogo ÄÖÜ");
    const QByteArray bytes = SaveVCL(src);
    EXPECT_TRUE(bytes.contains("TPF0"));
    EXPECT_EQ(src.FileExtension(), QStringLiteral("PNG"));

    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    TestImageObject back(&doc);
    back.LoadVCL(&in, false);
    EXPECT_EQ(back.WidthTW(), 2400);
    EXPECT_EQ(back.HeightTW(), 1200);
    EXPECT_EQ(back.objname(), QStringLiteral("Logo"));
    EXPECT_EQ(back.ObjTag(), 42);
    EXPECT_EQ(back.Extra(), QStringLiteral("Rand=1"));
    EXPECT_EQ(back.WriteRTFMode(), wobBoth);
    EXPECT_TRUE(back.UsePageWidth());
    EXPECT_EQ(back.CustomHTMLWriteAttribute(), QStringLiteral("class=\"x\""));
    EXPECT_EQ(back.Caption, src.Caption);
    EXPECT_TRUE(SamePixels(back.Graphic(), src.Graphic()));
    EXPECT_TRUE(back.LoadStreamDone());
    // Saving the loaded object again must give identical bytes, which also catches a stored
    // property that the checks above do not name.
    EXPECT_EQ(SaveVCL(back), bytes);

    // The same through ReadObjectStream, which makes the object by class.
    int32_t tag = 0, w = 0, h = 0;
    QString name;
    // The class name in the stream decides which object is made; tag, name and size come back
    // through the reference arguments. The buffer is handed over as LoadVCL() left it, without a
    // rewind here.
    std::unique_ptr<TWPObject> made = ReadObjectStream(&doc, &in, tag, name, w, h);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassName(), QStringLiteral("TWPOTestPng"));
    EXPECT_EQ(tag, 42);
    EXPECT_EQ(name, QStringLiteral("Logo"));
    EXPECT_EQ(w, 2400);
    EXPECT_EQ(h, 1200);
    EXPECT_EQ(made->ParentDataCollection(), &doc);
    EXPECT_TRUE(SamePixels(made->Graphic(), src.Graphic()));
}

TEST(ObjectStreamSave, LinkedObjectsKeepTheirDataOutside) {
    ObjectDocument doc;
    TestImageObject src(&doc);
    src.Assign(TestPicture(4, 4));
    src.SetStreamName("extern/bild.png");
    const QByteArray linked = SaveVCL(src);
    QByteArray header;
    {
        QBuffer b(&header);
        b.open(QIODevice::WriteOnly);
        // Builds the expected start of the stream by hand, class name first and then the
        // properties, in the order SaveVCL() uses.
        WriteClassNameHeader(src.ClassName(), &b);
        src.WriteProperties(&b);
    }
    // After the properties a linked object writes four zero bytes and no picture data.
    EXPECT_EQ(linked, header + QByteArray(4, '\0'));
    // Embedding forced, or stream names ignored: the data is stored.
    EXPECT_GT(SaveVCL(src, true).size(), linked.size() + 20);
    doc.ignoreNames = true;
    EXPECT_EQ(SaveVCL(src), SaveVCL(src, true));
    doc.ignoreNames = false;

    // Reading asks the document for the data, unless names are ignored.
    class NoExt : public TestImageObject {
    public:
        using TestImageObject::TestImageObject;
        QString CurrentExt() const override { return QString(); }
    };
    for (bool ignore : {false, true}) {
        doc.ignoreNames = ignore;
        doc.fetched.clear();
        QByteArray data = linked;
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        NoExt back(&doc);
        back.LoadVCL(&in, false);
        EXPECT_EQ(back.StreamName(), QStringLiteral("extern/bild.png"));
        // This is true in both rounds, so it says that loading is over, not that a picture
        // arrived; the graphic checked below tells the two cases apart.
        EXPECT_TRUE(back.LoadStreamDone());
        EXPECT_EQ(doc.fetched, ignore ? QStringList() : QStringList{"extern/bild.png"});
        EXPECT_EQ(back.Graphic() != nullptr, !ignore);
    }
}

TEST(ObjectStreamSave, RawDataHorizontalLinesAndUnknownClasses) {
    ObjectDocument doc;
    // No header: the whole stream is the picture.
    QByteArray png = PngBytes(TestPicture(5, 3));
    QBuffer raw(&png);
    raw.open(QIODevice::ReadOnly);
    TestImageObject obj(&doc);
    obj.LoadVCL(&raw, false);
    ASSERT_NE(obj.Graphic(), nullptr);
    EXPECT_EQ(obj.Graphic()->size(), QSize(5, 3));
    int32_t tag = 0, w = 0, h = 0;
    QString name;
    // The same bytes give no object here: LoadVCL() already has an object to fill, whereas
    // ReadObjectStream() needs a class name to make one.
    EXPECT_EQ(ReadObjectStream(&doc, &raw, tag, name, w, h), nullptr);

    TWPODummyObject line(&doc);
    QByteArray lineBytes;
    {
        QBuffer b(&lineBytes);
        b.open(QIODevice::WriteOnly);
        // The lower-case spelling is deliberate: the class is recognised regardless of case, and
        // the new object still reports the name as "TWPOHorzLine".
        WriteClassNameHeader("twpohorzline", &b);
        line.WriteProperties(&b);
    }
    QBuffer lb(&lineBytes);
    lb.open(QIODevice::ReadOnly);
    std::unique_ptr<TWPObject> dummy = ReadObjectStream(&doc, &lb, tag, name, w, h);
    ASSERT_NE(dummy, nullptr);
    EXPECT_NE(dynamic_cast<TWPODummyObject*>(dummy.get()), nullptr);
    EXPECT_EQ(dummy->ComponentName(), QStringLiteral("TWPOHorzLine"));

    // A JPEG class nobody registers by name is retried by its extension;
    // here "PNG" is the registered one.
    class PngByOtherName : public TestImageObject {
    public:
        using TestImageObject::TestImageObject;
        QString ClassName() const override { return QStringLiteral("TWPOPngImage"); }
    };
    PngByOtherName other(&doc);
    other.Assign(TestPicture(3, 2));
    QByteArray otherBytes = SaveVCL(other);
    QBuffer ob(&otherBytes);
    ob.open(QIODevice::ReadOnly);
    doc.asked.clear();
    std::unique_ptr<TWPObject> retried = ReadObjectStream(&doc, &ob, tag, name, w, h);
    ASSERT_NE(retried, nullptr);
    // The document refused the class name and was then asked for the extension, in that order.
    // Logging both requests proves that the second one produced the object.
    EXPECT_EQ(doc.asked, (QStringList{"TWPOPngImage", "PNG"}));
    EXPECT_EQ(retried->Graphic()->size(), QSize(3, 2));

    QByteArray unknown;
    {
        QBuffer b(&unknown);
        b.open(QIODevice::WriteOnly);
        WriteClassNameHeader("TWPOSomething", &b);
    }
    QBuffer ub(&unknown);
    ub.open(QIODevice::ReadOnly);
    // A well-formed header is not enough: if no class can be made for its name, the result is
    // null.
    EXPECT_EQ(ReadObjectStream(&doc, &ub, tag, name, w, h), nullptr);
}

TEST(ObjectStreamSave, TempSaveHelperCarriesATextForm) {
    ObjectDocument doc;
    TWPTempSaveTextObjHelper helper(&doc);
    // The helper has no picture; its content is the text in Extra, which must come back unchanged,
    // quotes and semicolons included.
    helper.SetExtra("Type:7;Name:\"PAGE\";");
    QByteArray bytes = SaveVCL(helper);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    int32_t tag = 0, w = 0, h = 0;
    QString name;
    std::unique_ptr<TWPObject> back = ReadObjectStream(&doc, &in, tag, name, w, h);
    ASSERT_NE(dynamic_cast<TWPTempSaveTextObjHelper*>(back.get()), nullptr);
    EXPECT_EQ(back->Extra(), QStringLiteral("Type:7;Name:\"PAGE\";"));
}

// ---------------------------------------------------------------------------
// OLE records

QByteArray U32(uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian<uint32_t>(v, b.data());
    return b;
}

// Lays out one OLE record as expected in an RTF object group: magic, format, name length, name,
// two more values, data length, data. The name length counts the closing zero byte, so "Paint" is
// stored with length 6.
QByteArray Record(uint32_t magic, const QByteArray& name, const QByteArray& data,
                  uint32_t format = 2, uint32_t r1 = 0, uint32_t r2 = 0) {
    return U32(magic) + U32(format) + U32(uint32_t(name.size() + 1)) + name + QByteArray(1, '\0') +
           U32(r1) + U32(r2) + U32(uint32_t(data.size())) + data;
}

// Makes a stream that carries three values beside its bytes. It is returned as the base type that
// AddOLEStream() takes, so reading the values back later needs a dynamic_cast.
std::unique_ptr<TWPMemoryStream> Stream(const QByteArray& data, uint32_t a, uint32_t b,
                                        uint32_t c) {
    auto s = std::make_unique<TWPObjectDataStream>();
    s->write(data);
    s->val_a = a, s->val_b = b, s->val_c = c;
    return s;
}

// Passes the bytes to the object the way the RTF reader does, through the objdata of a
// TWPReadOleData holder.
bool ReadRecords(TWPObject& obj, const QByteArray& bytes) {
    TWPRTFProps props;
    TWPReadOleData ole(&props);
    ole.objdata.write(bytes);
    return obj.ReadRTFOLE(nullptr, &ole);
}

TEST(OLEData, RTFRecordsRawAndHexRoundTrip) {
    TWPObject obj(nullptr);
    auto a = Stream(QByteArray(100, 'x'), 2, 7, 9);
    obj.AddOLEStream("Word.Document.8", a);
    // AddOLEStream() takes the stream over and leaves the caller's pointer empty.
    EXPECT_EQ(a, nullptr);
    std::unique_ptr<TWPMemoryStream> plain = std::make_unique<TWPMemoryStream>();
    plain->write("abc");
    obj.AddOLEStream("Paint", plain);
    std::unique_ptr<TWPMemoryStream> empty = std::make_unique<TWPMemoryStream>();
    obj.AddOLEStream("Empty", empty);

    QByteArray raw;
    QBuffer rb(&raw);
    rb.open(QIODevice::WriteOnly);
    EXPECT_TRUE(obj.SaveRTFOLE(&rb, false));
    // val_a is written as the format and val_b and val_c as the two values after the name. A plain
    // stream has none of these and gets 2, 0, 0, and the empty stream is left out entirely.
    EXPECT_EQ(raw, Record(1281, "Word.Document.8", QByteArray(100, 'x'), 2, 7, 9) +
                       Record(1281, "Paint", "abc", 2, 0, 0));

    QByteArray hex;
    QBuffer hb(&hex);
    hb.open(QIODevice::WriteOnly);
    EXPECT_TRUE(obj.SaveRTFOLE(&hb, true));
    // Splitting at the line feed leaves the carriage return on each piece and an empty piece after
    // the last line, which the decoding loop skips.
    const QList<QByteArray> lines = hex.split('\n');
    EXPECT_EQ(lines[0], QByteArray("01050000\r"));
    EXPECT_EQ(lines[1], QByteArray("02000000\r"));
    // "Word.Document.8" has 15 characters, and with its zero byte 16, which is 0x10.
    EXPECT_EQ(lines[2], QByteArray("10000000\r"));
    EXPECT_EQ(lines[3], QByteArray("576f72642e446f63756d656e742e3800\r"));
    EXPECT_EQ(lines[6], QByteArray("64000000\r"));
    // Data is broken after 39 bytes, giving 78 hex digits a line, while the header fields above
    // have a line each.
    EXPECT_EQ(lines[7], QByteArray(39, 'x').toHex() + "\r");
    EXPECT_EQ(lines[9].size(), 22 * 2 + 1); // 100 = 39 + 39 + 22 bytes
    // Every line ends with CR LF and the hex decodes to the raw form.
    QByteArray decoded;
    for (QByteArray l : lines) {
        if (l.isEmpty()) continue;
        ASSERT_TRUE(l.endsWith('\r'));
        l.chop(1);
        decoded += QByteArray::fromHex(l);
    }
    EXPECT_EQ(decoded, raw);

    TWPObject back(nullptr);
    EXPECT_TRUE(ReadRecords(back, raw));
    ASSERT_EQ(back.OLEStreamCount(), 2);
    auto* word = dynamic_cast<TWPObjectDataStream*>(back.GetOLEData("word.document.8"));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->data(), QByteArray(100, 'x'));
    // The three values survive only in a TWPObjectDataStream, hence the cast above; the lookup by
    // name ignores case.
    EXPECT_EQ(word->val_a, 2u);
    EXPECT_EQ(word->val_b, 7u);
    EXPECT_EQ(word->val_c, 9u);
    EXPECT_EQ(back.GetOLEData("Paint")->readAll(), QByteArray("abc"));
}

TEST(OLEData, RecordsThatDoNotFitEndTheReading) {
    const QByteArray good = Record(1281, "A", "data");
    struct Case {
        const char* what;
        QByteArray bytes;
        int streams;
    };
    // The claimed name length, 0xFFFFFFF0, is far larger than the 40 bytes that follow. It has to
    // be checked against what is left before it is used to move on.
    QByteArray hugeBuf = U32(1281) + U32(2) + U32(0xFFFFFFF0u) + QByteArray(40, 'n');
    // Here the name is valid and the data length is the impossible one, with just four bytes
    // behind it.
    QByteArray hugeSize = U32(1281) + U32(2) + U32(2) + QByteArray("B\0", 2) + U32(0) + U32(0) +
                          U32(0xFFFFFFFFu) + "tail";
    // The good record comes first in most rows, to show that a bad successor ends the reading
    // without losing what was read before. In the last row the empty record comes first and is
    // merely skipped, so "A" is still found.
    const Case cases[] = {
        {"one record", good, 1},
        {"second cut short", good + good.left(good.size() - 1), 1},
        {"second with wrong magic", good + Record(1282, "B", "x"), 1},
        {"fewer than 24 bytes", good + QByteArray(23, '\0'), 1},
        {"BufSize past the end", good + hugeBuf, 1},
        {"Size past the end", good + hugeSize, 1},
        {"nothing", QByteArray(), 0},
        {"record without data", Record(1281, "C", QByteArray()) + good, 1},
    };
    for (const Case& c : cases) {
        TWPObject obj(nullptr);
        // A stream that was there before the reading must be gone afterwards, even when nothing is
        // read: the row "nothing" expects a count of 0.
        std::unique_ptr<TWPMemoryStream> old = std::make_unique<TWPMemoryStream>();
        old->write("old");
        obj.AddOLEStream("Old", old);
        // The result says whether at least one stream was read, not whether the input was
        // complete.
        EXPECT_EQ(ReadRecords(obj, c.bytes), c.streams > 0) << c.what;
        EXPECT_EQ(obj.OLEStreamCount(), c.streams) << c.what;
        if (c.streams) {
            EXPECT_EQ(obj.GetOLEData("A")->readAll(), QByteArray("data")) << c.what;
        }
    }
}

// Gathers the output in memory. Hex is produced without line breaks, so the hex form of a whole
// file must equal the hex of its raw form.
class CollectingOutput : public TWPObjectOutput {
public:
    void WriteBytes(const char* data, int64_t len, bool AsHex) override {
        const QByteArray bytes(data, qsizetype(len));
        out += AsHex ? bytes.toHex() : bytes;
    }
    QByteArray out;
};

TEST(OLEData, BinaryRecords) {
    TWPObject obj(nullptr);
    auto a = Stream("first", 5, 6, 7);
    // The name has 40 characters but its field holds 32 bytes, so it is cut to 31 and a zero byte,
    // and is later found under the shortened name.
    obj.AddOLEStream(QString(40, u'N'), a);
    std::unique_ptr<TWPMemoryStream> plain = std::make_unique<TWPMemoryStream>();
    plain->write("second!");
    obj.AddOLEStream("Plain", plain);
    CollectingOutput raw, hex;
    EXPECT_TRUE(obj.SaveOLEBinary(&raw, false));
    EXPECT_TRUE(obj.SaveOLEBinary(&hex, true));
    EXPECT_EQ(hex.out, raw.out.toHex());
    // Each record has a 52 byte header: magic 4, name 32, then four values of 4 bytes. With 5 and
    // 7 bytes of data the total is 116.
    ASSERT_EQ(raw.out.size(), 52 + 5 + 52 + 7);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(raw.out.constData()), 1281445u);
    EXPECT_EQ(raw.out.mid(4, 32), QByteArray(31, 'N') + QByteArray(1, '\0'));
    // Offset 36 holds the data length and offset 40 holds val_a, so val_b and val_c take the last
    // eight bytes of the header.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(raw.out.constData() + 36), 5u);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(raw.out.constData() + 40), 5u);

    // Read back, with a truncated third record that is dropped.
    QByteArray data = raw.out + raw.out.left(54);
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    TWPObject back(nullptr);
    // The third record has its full header but 2 of its 5 data bytes. The two complete ones are
    // kept and the result is still true.
    EXPECT_TRUE(back.LoadOLEBinary(&in));
    ASSERT_EQ(back.OLEStreamCount(), 2);
    EXPECT_EQ(back.OLEStreamName(0), QString(31, u'N'));
    auto* first = dynamic_cast<TWPObjectDataStream*>(back.GetOLEData(QString(31, u'N')));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data(), QByteArray("first"));
    EXPECT_EQ(first->val_b, 6u);
    EXPECT_EQ(first->val_c, 7u);
    auto* second = dynamic_cast<TWPObjectDataStream*>(back.GetOLEData("plain"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->data(), QByteArray("second!"));
    EXPECT_EQ(second->val_a, 0u);
    // The device goes back to 116, where the rejected record starts, so that a caller can continue
    // reading from there.
    EXPECT_EQ(in.pos(), raw.out.size()); // at the start of the rejected header

    // A length near 4 GB cannot wrap the bound.
    QByteArray crafted = raw.out.left(52) + "xx";
    // In 32 bits, 52 + 0xFFFFFFFF would wrap to 51 and appear to fit into the 54 bytes present.
    qToLittleEndian<uint32_t>(0xFFFFFFFFu, crafted.data() + 36);
    QBuffer cb(&crafted);
    cb.open(QIODevice::ReadOnly);
    EXPECT_FALSE(back.LoadOLEBinary(&cb));
    // The two streams loaded earlier are gone as well: a load replaces the list even if it finds
    // nothing usable.
    EXPECT_EQ(back.OLEStreamCount(), 0);
    EXPECT_EQ(cb.pos(), 0);
}

TEST(OLEData, StreamListReplacesAndDeletesByName) {
    TWPObject obj(nullptr);
    // Both rounds use one name, so the second stream takes the place of the first instead of
    // joining it.
    for (const char* d : {"one", "two"}) {
        std::unique_ptr<TWPMemoryStream> s = std::make_unique<TWPMemoryStream>();
        s->write(d);
        obj.AddOLEStream(QStringLiteral("Name"), s);
    }
    ASSERT_EQ(obj.OLEStreamCount(), 1);
    EXPECT_EQ(obj.GetOLEData("NAME")->readAll(), QByteArray("two"));
    EXPECT_EQ(obj.GetOLEData("NAME")->pos(), 0); // rewound each time
    EXPECT_EQ(obj.GetOLEData("other"), nullptr);
    obj.DeleteOLEData("name");
    EXPECT_EQ(obj.OLEStreamCount(), 0);
    // An index past the end gives an empty name.
    EXPECT_EQ(obj.OLEStreamName(0), QString());
    CollectingOutput out;
    // With no streams there is nothing to write, and this is reported as false.
    EXPECT_FALSE(obj.SaveOLEBinary(&out, false));
    // Two digits for each of the three bytes, with no room for a closing zero, which is why the
    // length is given explicitly below.
    char buf[6] = {};
    const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    HexEncodeLower(bytes, buf, 3);
    EXPECT_EQ(QByteArray(buf, 6), QByteArray("00ab7f"));
}

TEST(ReadData, PictureBufferOnlyGrowsAndFieldsReset) {
    TWPRTFProps props;
    TWPReadPictData pict(&props);
    EXPECT_EQ(pict.FMaxData, 100000);
    EXPECT_GE(pict.pData.Capacity(), 100000);
    pict.pData.write(QByteArray(150000, 'p'));
    pict.pType = wpreadPictPNG;
    pict.w = 10;
    pict.pUID = "id";
    pict.wpextradata = std::make_unique<TWPMemoryStream>();
    pict.ASet(WPAT_CharFontSize, 1100);
    pict.Clear();
    // The mark has risen from 100000 to the largest size seen. Clear() drops the content but keeps
    // the memory, so the next big picture need not grow the buffer again.
    EXPECT_EQ(pict.FMaxData, 150000);
    EXPECT_EQ(pict.pData.size(), 0);
    EXPECT_GE(pict.pData.Capacity(), 150000);
    EXPECT_EQ(pict.pType, wpreadPictUndefined);
    EXPECT_EQ(pict.w, 0);
    // These two fields go back to 1, not to 0 like the width.
    EXPECT_EQ(pict.bPixels, 1);
    EXPECT_EQ(pict.pMetafile, 1);
    EXPECT_TRUE(pict.pUID.isEmpty());
    EXPECT_EQ(pict.wpextradata, nullptr);
    int32_t v = 0;
    // Attributes set on the holder are cleared along with its own fields.
    EXPECT_FALSE(pict.AGet(WPAT_CharFontSize, v));
    pict.pData.write("small");
    pict.Clear();
    // Five bytes do not bring the mark down again.
    EXPECT_EQ(pict.FMaxData, 150000);

    TWPReadOleData ole(&props);
    ole.objclassname = "Paint";
    ole.objw = 5;
    ole.objdata.write("x");
    ole.Clear();
    EXPECT_TRUE(ole.objclassname.isEmpty());
    EXPECT_EQ(ole.objw, 0);
    EXPECT_EQ(ole.objdata.size(), 0);
}

} // namespace

namespace {

TEST(ObjectStreamSave, TextObjectWithoutObjectTravelsInTheHelper) {
    ObjectDocument doc;
    TWPTextObj field;
    field.SetObjType(wpobjTextObject);
    field.SetName(QStringLiteral("Seite"));
    field.SetParams(QStringLiteral("Größe=1"));
    field.SetWidth(300);
    // The field has no object of its own to save, so its settings are packed into a helper object,
    // which can pass through an object stream like a picture.
    std::unique_ptr<TWPTempSaveTextObjHelper> helper = MakeTempSaveTextObjHelper(field, &doc);
    QByteArray bytes = SaveVCL(*helper);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    int32_t tag = 0, w = 0, h = 0;
    QString name;
    std::unique_ptr<TWPObject> back = ReadObjectStream(&doc, &in, tag, name, w, h);
    TWPTextObj restored;
    ASSERT_TRUE(ApplyTempSaveTextObjHelper(restored, back.get()));
    // Comparing the text form covers the settings together, without checking them one by one.
    EXPECT_EQ(restored.AGetWPSS(false), field.AGetWPSS(false));
    EXPECT_EQ(restored.Params(), QStringLiteral("Größe=1"));
    TestImageObject other(&doc);
    // An object of another class, like a null pointer, is refused with false, so a caller can try
    // this on whatever the stream produced.
    EXPECT_FALSE(ApplyTempSaveTextObjHelper(restored, &other));
    EXPECT_FALSE(ApplyTempSaveTextObjHelper(restored, nullptr));
}

} // namespace

namespace {

// Notes whether it was saving into an object stream, and fails to load
// the data "boom".
class Touchy : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QStringLiteral("TWPOTouchy"); }
    QString CurrentExt() const override { return QStringLiteral("DAT"); }
    bool SaveToStream(QIODevice* Dest) const override {
        // Noted during the call because the flag is already down again when SaveVCL() returns. The
        // method is const, so the member has to be mutable.
        savingSeen = SavingBinary();
        return Dest->write(data) == data.size();
    }
    bool LoadFromStream(QIODevice* Source) override {
        data = Source->readAll();
        // The exception comes after the data has been read, as with a damaged picture whose bytes
        // arrive in full.
        if (data == "boom") throw std::runtime_error("cannot read");
        return true;
    }
    QByteArray data;
    mutable bool savingSeen = false;
};

TEST(ObjectStreamSave, SavingFlagAndFailingLoads) {
    ObjectDocument doc;
    // ObjectDocument does not know this class itself. The hook captures doc by reference to pass
    // it on as the parent, and returns null for other names so that the built-in ones still work.
    doc.extra = [&doc](const QString& name) -> std::unique_ptr<TWPObject> {
        if (name == QLatin1String("TWPOTouchy")) return std::make_unique<Touchy>(&doc);
        return nullptr;
    };
    Touchy src(&doc);
    src.data = "fine";
    QByteArray good = SaveVCL(src);
    EXPECT_TRUE(src.savingSeen);
    EXPECT_FALSE(src.SavingBinary()); // only while the data is written
    int32_t tag = 0, w = 0, h = 0;
    QString name;
    QBuffer in(&good);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TWPObject> back = ReadObjectStream(&doc, &in, tag, name, w, h);
    ASSERT_NE(dynamic_cast<Touchy*>(back.get()), nullptr);
    EXPECT_EQ(static_cast<Touchy*>(back.get())->data, QByteArray("fine"));
    EXPECT_EQ(back->FileExtension(), QStringLiteral("DAT"));

    // A failure while the object reads its data gives no object at all.
    src.data = "boom";
    // Saving "boom" succeeds; the failure comes when the data is loaded again.
    QByteArray bad = SaveVCL(src);
    QBuffer badIn(&bad);
    badIn.open(QIODevice::ReadOnly);
    // ReadObjectStream() catches the exception and discards the half-read object, so callers have
    // a single failure to test for: null. A missing source ends the same way.
    EXPECT_EQ(ReadObjectStream(&doc, &badIn, tag, name, w, h), nullptr);
    EXPECT_EQ(ReadObjectStream(&doc, nullptr, tag, name, w, h), nullptr);
}

} // namespace
