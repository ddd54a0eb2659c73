// Embedded objects: Base64 decoding, the class-name header, the published
// properties in the component stream form, and reading object streams.
#include "engine/model/base64_decode.h"
#include "engine/model/colors_text.h"
#include "engine/model/document_link.h"
#include "engine/model/wp_object.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace verbora;

namespace {

// Decodes through two buffers, copying the const text first because QBuffer needs a pointer it may
// modify. The byte count returned must match what was written, so every row of the table below
// checks that as well.
QByteArray Decode(const QByteArray& text) {
    QByteArray src = text, out;
    QBuffer in(&src), dest(&out);
    in.open(QIODevice::ReadOnly);
    dest.open(QIODevice::WriteOnly);
    const int64_t n = Base64DecodeStream(&in, &dest);
    EXPECT_EQ(n, out.size());
    return out;
}

// Line breaks and spaces inside the text are passed over, so "QU\r\nJD RA==" decodes like
// "QUJDRA==". A lone "Q" carries only six bits, which is not a whole byte, and gives nothing.
// "/+8=" uses the two non-alphanumeric digits: 63, 62 and 60 make the bits of FF EF.
TEST(Base64Decode, Table) {
    struct Case {
        QByteArray text;
        QByteArray bytes;
    } cases[] = {
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QU\r\nJD RA==", "ABCD"},
        {"QUJD=QUJD", "ABC"}, // "=" closes the data
        {"", ""},
        {"!!!", ""},
        {"Q", ""},
        {"/+8=", QByteArray("\xff\xef", 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.text), c.bytes) << c.text.constData();
    QByteArray out;
    QBuffer dest(&out);
    dest.open(QIODevice::WriteOnly);
    // The start position counts from 1: 3 skips both "x" characters. They are valid Base64 digits
    // themselves, so starting anywhere else would change the bytes.
    EXPECT_EQ(Base64DecodeString(QStringLiteral("xxQUI="), 3, &dest), 2);
    EXPECT_EQ(out, QByteArray("AB"));
    // A null source counts as empty input and returns 0.
    EXPECT_EQ(Base64DecodeStream(nullptr, &dest), 0);
}

TEST(ClassNameHeader, WriteReadAndLimits) {
    QByteArray data;
    QBuffer b(&data);
    b.open(QIODevice::ReadWrite);
    WriteClassNameHeader(QStringLiteral("TWPOPngImage"), &b);
    // Four bytes of tag and length, then the 12 characters of the name plus one more byte. The
    // reader must consume all 17, because the next part of the stream follows directly.
    EXPECT_EQ(data.size(), 4 + 13);
    b.seek(0);
    EXPECT_EQ(ReadClassNameHeader(&b), QStringLiteral("TWPOPngImage"));
    EXPECT_EQ(b.pos(), 17);

    data.clear();
    // Clearing the array does not move the buffer's position, so it has to be rewound before
    // writing again.
    b.seek(0);
    // The name is cut to 98 characters, which together with the extra byte fills the longest field
    // of 99.
    WriteClassNameHeader(QString(120, u'X'), &b);
    b.seek(0);
    EXPECT_EQ(ReadClassNameHeader(&b), QString(98, u'X'));

    // A field longer than 99, a wrong tag or too little data: no header.
    for (const auto& [tag, len] :
         {std::pair<uint16_t, uint16_t>{3601, 100}, {3600, 5}, {3601, 0}, {3601, 50}}) {
        // Tag and length are little-endian 16-bit values, followed here by just four bytes of
        // name. A length of 50 therefore promises more than the stream holds.
        QByteArray raw(4, '\0');
        qToLittleEndian<uint16_t>(tag, raw.data());
        qToLittleEndian<uint16_t>(len, raw.data() + 2);
        raw += "Name";
        QBuffer r(&raw);
        r.open(QIODevice::ReadOnly);
        EXPECT_EQ(ReadClassNameHeader(&r), QString()) << tag << " " << len;
    }
}

// An object that keeps its data as bytes.
class DataObject : public TWPObject {
public:
    using TWPObject::TWPObject;
    QString ClassName() const override { return QStringLiteral("TWPOTestImage"); }
    // Takes everything from the current position to the end, so the caller must already have read
    // the header, the properties and the extension.
    bool LoadFromStream(QIODevice* s) override {
        data = s->readAll();
        ++loads;
        return true;
    }
    // A short or failed write returns a count other than the data size and so reports false.
    bool SaveToStream(QIODevice* d) const override { return d->write(data) == data.size(); }
    QByteArray data;
    // Counts calls of LoadFromStream, which tells data read from a stream apart from data the
    // document put in directly.
    int loads = 0;

protected:
    // Gives copying an empty object to fill, attached to the target document. A subclass that is
    // to be copied as its own type needs its own override.
    std::unique_ptr<TWPObject> NewInstance(TWPDocumentLink* doc) const override {
        return std::make_unique<DataObject>(doc);
    }
};

// Returns the property block alone, without the class-name header that precedes it in a full
// object stream.
QByteArray Props(const TWPObject& o) {
    QByteArray data;
    QBuffer b(&data);
    b.open(QIODevice::WriteOnly);
    o.WriteProperties(&b);
    return data;
}

TEST(ObjectProperties, RoundTripAndPlacement) {
    DataObject src(nullptr);
    // The sizes cover different integer widths: 70000 does not fit in 16 bits, and -300 needs a
    // sign and more than one byte.
    src.SetWidthTW(70000);
    src.SetHeightTW(-300);
    src.SetObjTag(5);
    src.SetWriteRTFMode(wobOnlyRTF);
    src.SetStreamName(QStringLiteral("bild.png"));
    src.SetExtra(QStringLiteral("Größe ✓")); // not in the ANSI code page
    src.Setobjname(QStringLiteral("Logo"));
    src.SetCustomHTMLWriteAttribute(QStringLiteral("class=\"x\""));
    src.SetUsePageWidth(true);
    // Bytes after the block show that reading stops exactly at its end. Reading one byte too many
    // or too few would spoil the "TAIL" check below.
    QByteArray data = Props(src) + "TAIL";
    EXPECT_TRUE(data.startsWith("TPF0"));
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    DataObject dst(nullptr);
    EXPECT_TRUE(dst.ReadProperties(&b));
    EXPECT_EQ(b.read(4), QByteArray("TAIL")); // left just after the block
    EXPECT_EQ(dst.WidthTW(), 70000);
    EXPECT_EQ(dst.HeightTW(), -300);
    EXPECT_EQ(dst.ObjTag(), 5);
    EXPECT_EQ(dst.WriteRTFMode(), wobOnlyRTF);
    EXPECT_EQ(dst.StreamName(), QStringLiteral("bild.png"));
    EXPECT_EQ(dst.Extra(), QStringLiteral("Größe ✓"));
    EXPECT_EQ(dst.objname(), QStringLiteral("Logo"));
    EXPECT_EQ(dst.CustomHTMLWriteAttribute(), QStringLiteral("class=\"x\""));
    EXPECT_TRUE(dst.UsePageWidth());
}

TEST(ObjectProperties, UnknownPropertiesAreSkippedAndDamageEndsQuietly) {
    // A block with properties of many kinds before a known one.
    QByteArray block("TPF0");
    // Short strings are one length byte followed by the characters. The same form serves names and
    // short text values.
    auto sstr = [&](const QByteArray& s) {
        block.append(char(s.size()));
        block.append(s);
    };
    sstr("TWPOTestImage");
    // The object name, empty here, follows the class name. After it come the properties as name,
    // kind byte and value.
    sstr("");
    sstr("Data");
    block.append(char(10)); // binary
    // A four-byte little-endian count of 3, then the three bytes. A reader that does not know
    // "Data" still has to use the count to find the next property.
    block.append(QByteArray("\x03\0\0\0abc", 7));
    sstr("Items");
    block.append(char(14)); // collection of one item with an order value
    // Kind 2 is a one-byte integer, here the order value 0. The 1 after the value opens the item's
    // own property list.
    block.append(char(2));
    block.append(char(0));
    block.append(char(1));
    sstr("Caption");
    block.append(char(6));
    sstr("x");
    block.append(char(0)); // end of item properties
    block.append(char(0)); // end of collection
    sstr("Strings");
    block.append(char(1)); // list of a double and a set
    block.append(char(21));
    // The double's eight bytes are all non-zero, so they cannot pass for an end marker.
    block.append(QByteArray(8, '\1'));
    block.append(char(11));
    sstr("a");
    // An empty name ends the set; the zero byte after it ends the surrounding list.
    sstr("");
    block.append(char(0));
    sstr("WidthTW");
    block.append(char(3));
    block.append(QByteArray("\x10\x27", 2)); // 10000
    sstr("HeightTW");
    block.append(char(6)); // a text where a number belongs: skipped
    sstr("12");
    // The first zero ends the properties, the second the list of child components. Both belong to
    // the block and must be consumed.
    block.append(char(0));
    block.append(char(0));
    {
        QBuffer b(&block);
        b.open(QIODevice::ReadOnly);
        DataObject o(nullptr);
        // A value set beforehand shows that the mismatched text "12" is neither converted nor
        // stored as 0.
        o.SetHeightTW(77);
        EXPECT_TRUE(o.ReadProperties(&b));
        EXPECT_EQ(o.WidthTW(), 10000);
        EXPECT_EQ(o.HeightTW(), 77);
        EXPECT_TRUE(b.atEnd());
    }
    // Every truncation of the block reads without harm and keeps what came
    // before the cut.
    for (qsizetype cut = 0; cut < block.size(); ++cut) {
        QByteArray part = block.left(cut);
        QBuffer b(&part);
        b.open(QIODevice::ReadOnly);
        DataObject o(nullptr);
        // Damage is not reported through the result: even an empty block, with cut at 0, returns
        // true.
        EXPECT_TRUE(o.ReadProperties(&b));
        EXPECT_LE(b.pos(), cut);
    }
}

// An object publishing one typed property of each kind.
class TypedObject : public DataObject {
public:
    using DataObject::DataObject;
    int32_t number = 0;
    bool flag = false;
    int64_t color = 0;
    int64_t shape = 0;
    int64_t options = 0;
    // Feeds the stored rule of "Flag": when false, the property is left out of the written block.
    bool storeFlag = true;

protected:
    // The descriptors hold pointers to the fields and capture this, so they must not be used after
    // the object is gone. For "Shape" the value is an index into the names, so 2 is stEllipse. For
    // "Options" each name stands for one bit, so 5 is opA and opC.
    std::vector<TWPObjectProperty> MoreProperties() override {
        // Wraps fields of different types in getters that all return int64_t. The field is read
        // when the getter is called, not when the list is built.
        auto get = [](auto* f) { return [f] { return int64_t(*f); }; };
        return {
            {"Number", TWPObjectPropertyKind::Integer, get(&number),
             [this](int64_t v) { number = int32_t(v); }},
            {"Flag",
             TWPObjectPropertyKind::Boolean,
             get(&flag),
             [this](int64_t v) { flag = v != 0; },
             {},
             [this] { return storeFlag; }},
            {"Brush.Color", TWPObjectPropertyKind::Color, get(&color),
             [this](int64_t v) { color = v; }},
            {"Shape",
             TWPObjectPropertyKind::Enumeration,
             get(&shape),
             [this](int64_t v) { shape = v; },
             {"stRectangle", "stSquare", "stEllipse"}},
            {"Options",
             TWPObjectPropertyKind::Set,
             get(&options),
             [this](int64_t v) { options = v; },
             {"opA", "opB", "opC"}},
        };
    }
};

TEST(ObjectProperties, TypedPropertiesRoundTripByKind) {
    struct Case {
        int32_t number;
        bool flag;
        // Colours with the top bit set are kept as unsigned 32-bit values, so they stay positive
        // in 64 bits. Sign extension on reading would break the comparison.
        int64_t color;
        int64_t shape;
        int64_t options;
        // The explicit lengths keep the closing zero byte, which a plain C string would drop. Some
        // literals are split because a hex escape takes in every hex digit after it: "\x0B"
        // directly before "Brush" would swallow the "B".
        QByteArray mustHold; // a piece of the written block
    } cases[] = {
        {0, false, 0x0000FF, 0, 0,
         QByteArray("\x0B"
                    "Brush.Color\x07\x05"
                    "clRed",
                    19)},
        {-5, true, 0x123456, 2, 5, QByteArray("\x05Shape\x07\x09stEllipse", 17)},
        {70000, true, int64_t(uint32_t(0xFF00000A)), 1, 2,
         QByteArray("\x07Options\x0B\x03opB\x00", 14)},
        {-200, false, int64_t(uint32_t(clNoColor)), 0, 7,
         QByteArray("\x03opA\x03opB\x03opC\x00", 13)},
    };
    for (const Case& c : cases) {
        TypedObject src(nullptr);
        src.number = c.number;
        src.flag = c.flag;
        src.color = c.color;
        src.shape = c.shape;
        src.options = c.options;
        QByteArray data = Props(src) + "TAIL";
        EXPECT_TRUE(data.contains(c.mustHold)) << c.number;
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        TypedObject dst(nullptr);
        // These start values differ from the zeros in the first case, so a property that was never
        // written or read back would show.
        dst.color = 99;
        dst.shape = 1;
        dst.options = 1;
        EXPECT_TRUE(dst.ReadProperties(&b));
        EXPECT_EQ(b.read(4), QByteArray("TAIL")) << c.number;
        EXPECT_EQ(dst.number, c.number);
        EXPECT_EQ(dst.flag, c.flag);
        EXPECT_EQ(dst.color, c.color) << c.number;
        EXPECT_EQ(dst.shape, c.shape);
        EXPECT_EQ(dst.options, c.options);
    }
}

// An object publishing a string list.
class ListObject : public DataObject {
public:
    using DataObject::DataObject;
    QStringList lines;

protected:
    std::vector<TWPObjectProperty> MoreProperties() override {
        TWPObjectProperty p;
        p.Name = "Text";
        p.Kind = TWPObjectPropertyKind::Strings;
        // The Strings kind passes whole lists through its own pair of functions instead of the
        // integer getter and setter.
        p.GetStrings = [this] { return lines; };
        p.SetStrings = [this](const QStringList& v) { lines = v; };
        return {p};
    }
};

TEST(ObjectProperties, StringListsAsListsOfTexts) {
    struct Case {
        QStringList lines;
        // In "Text.Strings", byte 1 opens the list, 6 marks a text with a one-byte length and 0
        // closes the list. An empty text is still an entry, written as 6 and 0. The Polish word
        // takes kind 18: a four-byte count of 4 characters, then UTF-16 little-endian, so U+0141
        // appears as 41 01.
        QByteArray mustHold; // a piece of the written block, or nothing written
    } cases[] = {
        {{}, QByteArray()},
        {{QStringLiteral("a")},
         QByteArray("\x0CText.Strings\x01\x06\x01"
                    "a\x00",
                    18)},
        {{QString(), QStringLiteral("zwei")}, QByteArray("\x01\x06\x00\x06\x04zwei\x00", 10)},
        {{QStringLiteral("Gr\u00FC\u00DFe"), QStringLiteral("\u0141\u00F3d\u017A")},
         QByteArray("\x12\x04\x00\x00\x00\x41\x01", 7)},
    };
    for (const Case& c : cases) {
        ListObject src(nullptr);
        src.lines = c.lines;
        QByteArray data = Props(src) + "TAIL";
        // An empty list is not written at all. Reading such a block therefore leaves the target's
        // "old" entry in place, as the last check of the loop expects.
        EXPECT_EQ(data.contains("Text.Strings"), !c.lines.isEmpty())
            << c.lines.join('|').toStdString();
        if (!c.mustHold.isEmpty()) {
            EXPECT_TRUE(data.contains(c.mustHold)) << data.toHex().toStdString();
        }
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        ListObject dst(nullptr);
        dst.lines = {QStringLiteral("old")};
        EXPECT_TRUE(dst.ReadProperties(&b));
        EXPECT_EQ(b.read(4), QByteArray("TAIL"));
        EXPECT_EQ(dst.lines, c.lines.isEmpty() ? QStringList{QStringLiteral("old")} : c.lines);
    }
    // A list holding something other than texts, or cut short, ends the
    // block without touching the list.
    for (const QByteArray& body : {QByteArray("\x01\x06\x01"
                                              "a\x02\x05\x00",
                                              7),
                                   QByteArray("\x01\x06\x01"
                                              "a",
                                              4)}) {
        // The block stops right after the property name, so each body supplies the value. In both,
        // the text "a" is read before the trouble comes, so the list may be handed over only once
        // it has been read completely.
        QByteArray block("TPF0\x0ATWPOListOb\x00\x0CText.Strings", 29);
        block += body;
        QBuffer b(&block);
        b.open(QIODevice::ReadOnly);
        ListObject dst(nullptr);
        dst.lines = {QStringLiteral("old")};
        dst.ReadProperties(&b);
        EXPECT_EQ(dst.lines, QStringList{QStringLiteral("old")});
    }
}

TEST(ObjectProperties, TypedPropertiesStoredRuleAndWrongKinds) {
    TypedObject src(nullptr);
    src.flag = true;
    src.storeFlag = false;
    EXPECT_FALSE(Props(src).contains("Flag"));
    src.storeFlag = true;
    // Kind 9 is the value true itself; no data byte follows it.
    EXPECT_TRUE(Props(src).contains(QByteArray("\x04"
                                               "Flag\x09",
                                               6)));
    // An enumeration value without an identifier is not written.
    src.shape = 7;
    EXPECT_FALSE(Props(src).contains("Shape"));

    // Values of the wrong kind and unknown identifiers leave the fields.
    QByteArray block("TPF0");
    auto sstr = [&](const QByteArray& s) {
        block.append(char(s.size()));
        block.append(s);
    };
    sstr("TWPOTestImage");
    sstr("");
    sstr("number"); // names are found in any case
    block.append(char(6));
    sstr("12");
    sstr("Flag");
    // An integer 1 is not accepted for a Boolean, so the flag stays false.
    block.append(char(2));
    block.append(char(1));
    sstr("Brush.Color");
    block.append(char(7));
    sstr("clNoSuchColour");
    sstr("Shape");
    block.append(char(7));
    sstr("stTriangle");
    sstr("Options");
    // A single identifier is not a set, even though "opA" is one of the known names.
    block.append(char(7));
    sstr("opA");
    sstr("WidthTW");
    block.append(char(2));
    block.append(char(42));
    block.append(char(0));
    block.append(char(0));
    QBuffer b(&block);
    b.open(QIODevice::ReadOnly);
    TypedObject o(nullptr);
    // Starting values that no skipped property would produce, so any wrong assignment becomes
    // visible.
    o.number = 3;
    o.color = 4;
    o.shape = 1;
    o.options = 2;
    EXPECT_TRUE(o.ReadProperties(&b));
    EXPECT_EQ(o.number, 3);
    EXPECT_FALSE(o.flag);
    EXPECT_EQ(o.color, 4);
    EXPECT_EQ(o.shape, 1);
    EXPECT_EQ(o.options, 2);
    EXPECT_EQ(o.WidthTW(), 42); // reading went on after them
    EXPECT_TRUE(b.atEnd());
}

class StreamDocument : public TWPDocumentLink {
public:
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override {}
    void MarkAllForReformat() override {}
    void BroadcastToEngines(int) override {}
    // Stands in for a document that supplies linked data. It fills the object directly, without
    // LoadFromStream, and sets done to tell the caller that the data is there. The cast requires
    // every object loaded with this document to be a DataObject.
    void TextObjectLoadStream(TWPObject* o, const QString& name, bool& done) override {
        asked.append(name);
        static_cast<DataObject*>(o)->data = "fetched";
        done = true;
    }
    // The counter is raised before use, so the first name is "_AUTO_1".
    QString NewAutoObjectName() override { return QStringLiteral("_AUTO_%1").arg(++counter); }
    QStringList asked;
    int counter = 0;
};

// Builds a full object stream in the order LoadVCL reads it: class-name header, properties,
// extension, data. The extension must be exactly four bytes, padded with zeros, since no length is
// stored with it. The payload comes from the argument, not from the object's own data.
QByteArray ObjectStream(const DataObject& o, const QByteArray& ext4, const QByteArray& payload) {
    QByteArray data;
    QBuffer b(&data);
    b.open(QIODevice::WriteOnly);
    WriteClassNameHeader(o.ClassName(), &b);
    o.WriteProperties(&b);
    b.write(ext4);
    b.write(payload);
    return data;
}

// An object whose data is never stored with it unless it has an extension.
class LinkedObject : public DataObject {
public:
    using DataObject::DataObject;
    QString CurrentExt() const override { return QString(); }
};

TEST(ObjectStream, LoadVCLWithHeaderRawAndLinked) {
    StreamDocument doc;
    DataObject src(&doc);
    src.SetWidthTW(1440);
    src.Setobjname("Bild");
    QByteArray data = ObjectStream(src, QByteArray("PNG\0", 4), "payload");
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    DataObject o(&doc);
    o.LoadVCL(&b, false);
    EXPECT_EQ(o.WidthTW(), 1440);
    EXPECT_EQ(o.objname(), QStringLiteral("Bild"));
    EXPECT_EQ(o.FileExtension(), QStringLiteral("PNG"));
    EXPECT_EQ(o.data, QByteArray("payload"));
    EXPECT_TRUE(o.LoadStreamDone());
    // The first load has used up the buffer, so this call shows the effect of the second argument:
    // with true, "Bild" gives way to a name from the document.
    o.LoadVCL(&b, true);
    EXPECT_EQ(o.objname(), QStringLiteral("_AUTO_1"));

    // Raw data: no header, so the whole stream is the data.
    QByteArray raw("\x89PNG\r\n\x1a\n....", 12);
    QBuffer r(&raw);
    r.open(QIODevice::ReadOnly);
    DataObject p(&doc);
    p.LoadVCL(&r, false);
    // The first bytes must be part of the data too, so whatever was read while looking for a
    // header has to be given back.
    EXPECT_EQ(p.data, raw);
    EXPECT_EQ(p.WidthTW(), 0);

    // A linked object: four zero bytes, no data, fetched by the document.
    LinkedObject linkedSrc(&doc);
    linkedSrc.SetStreamName("extern.png");
    QByteArray linked;
    {
        // The inner scope closes the writing buffer before another one opens on the same array.
        QBuffer w(&linked);
        w.open(QIODevice::WriteOnly);
        WriteClassNameHeader(linkedSrc.ClassName(), &w);
        linkedSrc.WriteProperties(&w);
        w.write(QByteArray(4, '\0'));
    }
    QBuffer l(&linked);
    l.open(QIODevice::ReadOnly);
    LinkedObject q(&doc);
    q.LoadVCL(&l, false);
    EXPECT_EQ(doc.asked, QStringList{"extern.png"});
    EXPECT_EQ(q.data, QByteArray("fetched"));
    // The bytes came from the document, so LoadFromStream was never called.
    EXPECT_EQ(q.loads, 0);
    EXPECT_TRUE(q.LoadStreamDone());
    // Once done, the document is not asked again.
    l.seek(0);
    q.LoadVCL(&l, false);
    EXPECT_EQ(doc.asked.size(), 1);
}

TEST(ObjectStream, AssignAndCreateCopyGoThroughTheStreams) {
    // Declared before the objects, so both documents outlive the source and the copy that point to
    // them.
    StreamDocument a, b;
    DataObject src(&a);
    src.SetWidthTW(100);
    src.SetHeightTW(200);
    src.SetObjTag(3);
    src.SetFileExtension("PNG");
    src.data = "bytes";
    // The copy belongs to the second document, not to that of its source, while its size, tag,
    // extension and data match.
    std::unique_ptr<TWPObject> copy = src.CreateCopy(&b);
    auto* c = dynamic_cast<DataObject*>(copy.get());
    // Has to stop the test on failure, because the following lines use the pointer.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ParentDataCollection(), &b);
    EXPECT_EQ(c->WidthTW(), 100);
    EXPECT_EQ(c->HeightTW(), 200);
    EXPECT_EQ(c->ObjTag(), 3);
    EXPECT_EQ(c->FileExtension(), QStringLiteral("PNG"));
    EXPECT_EQ(c->data, QByteArray("bytes"));
}

} // namespace
