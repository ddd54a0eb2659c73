// Document variables: lookup by name and mode, text and data items, the
// data stream form, and what clearing the document does to them.
#include "doc_fixture.h"
#include "engine/document/document_variables.h"
#include "platform/streams.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

QByteArray Pattern(qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 31 + 7) & 0xFF);
    return b;
}

QByteArray Header(uint32_t magic, int32_t length) {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    kesto::platform::WriteLE(buf, magic);
    kesto::platform::WriteLE(buf, length);
    return b;
}

TEST(DocumentVariables, TextAndDataItemsShareANameButNotAMode) {
    TWPRTFExtraDataCollection vars;
    vars.AddString(QStringLiteral("Logo"), QStringLiteral("Schulwappen"), false);
    vars.AddStream(QStringLiteral("logo"))->write("PNG");
    ASSERT_EQ(vars.Count(), 2);
    EXPECT_EQ(vars.GetString(QStringLiteral("LOGO")), QStringLiteral("Schulwappen"));
    ASSERT_NE(vars.GetStream(QStringLiteral("Logo")), nullptr);
    EXPECT_EQ(vars.GetStream(QStringLiteral("Logo"))->buffer(), QByteArray("PNG"));
    EXPECT_EQ(vars.GetVarItem(QStringLiteral("logo")), vars.Items(0));
    EXPECT_EQ(vars.Find(QStringLiteral("logo"), wpxData), vars.Items(1));
    EXPECT_EQ(vars.AddStreamItem(QStringLiteral("LOGO")), vars.Items(1));
    EXPECT_EQ(vars.GetStream(QStringLiteral("Unbekannt")), nullptr);
    EXPECT_TRUE(vars.GetString(QStringLiteral("Unbekannt")).isEmpty());
}

TEST(DocumentVariables, SettingAndAddingTexts) {
    TWPRTFExtraDataCollection vars;
    vars.SetString(QStringLiteral("Author"), QString());
    EXPECT_EQ(vars.Count(), 0);
    vars.SetString(QStringLiteral("Author"), QStringLiteral("X"));
    EXPECT_EQ(vars.GetString(QStringLiteral("AUTHOR")), QStringLiteral("X"));
    vars.SetString(QStringLiteral("author"), QStringLiteral("Y"));
    EXPECT_EQ(vars.Count(), 1);
    EXPECT_EQ(vars.GetString(QStringLiteral("Author")), QStringLiteral("Y"));

    vars.AddString(QStringLiteral("Notiz"), QStringLiteral("ab"), true);
    vars.AddString(QStringLiteral("notiz"), QStringLiteral("cd"), true);
    EXPECT_EQ(vars.GetString(QStringLiteral("Notiz")), QStringLiteral("abcd"));
    vars.AddString(QStringLiteral("Notiz"), QStringLiteral("ef"), false);
    EXPECT_EQ(vars.GetString(QStringLiteral("Notiz")), QStringLiteral("ef"));

    TWPRTFExtraDataItem* made = vars.GetVarItem(QStringLiteral("Neu"));
    EXPECT_EQ(made->Mode(), wpxText);
    EXPECT_EQ(made->Options(), (TWPRTFExtraDataOptions{wpxSaveToRTF, wpxLoadFromRTF}));
    EXPECT_EQ(vars.FindVar(QStringLiteral("no"), true), vars.Items(1));
    EXPECT_EQ(vars.FindVar(QStringLiteral("no"), false), nullptr);
}

TEST(DocumentVariables, StandardInformationNamesAndDisplayNames) {
    TWPRTFExtraDataCollection vars;
    TWPRTFExtraDataItem* title = vars.GetVarItem(QStringLiteral("TITLE"));
    TWPRTFExtraDataItem* own = vars.GetVarItem(QStringLiteral("Titel"));
    EXPECT_TRUE(title->IsStandardRTFInfo());
    EXPECT_FALSE(own->IsStandardRTFInfo());
    EXPECT_EQ(title->GetDisplayName(), QStringLiteral("TITLE <empty>"));
    title->Settext(QStringLiteral("Brief"));
    EXPECT_EQ(title->GetDisplayName(), QStringLiteral("TITLE= \"Brief\""));
    TWPRTFExtraDataItem* logo = vars.AddStreamItem(QStringLiteral("Logo"));
    EXPECT_EQ(logo->GetDisplayName(), QStringLiteral("Logo <empty>"));
    logo->data()->write(Pattern(10));
    EXPECT_EQ(logo->GetDisplayName(), QStringLiteral("Logo (10 Bytes)"));
}

TEST(DocumentVariables, DataStreamRoundTripsAnySize) {
    // Sizes around the old load limit and beyond it come back whole.
    for (qsizetype size :
         {qsizetype(1), qsizetype(2999999), qsizetype(3000000), qsizetype(3500001)}) {
        SCOPED_TRACE(size);
        TWPRTFExtraDataCollection vars;
        TWPRTFExtraDataItem* item = vars.AddStreamItem(QStringLiteral("Blob"));
        const QByteArray payload = Pattern(size);
        item->data()->write(payload);
        QByteArray stored;
        QBuffer out(&stored);
        out.open(QIODevice::WriteOnly);
        item->SaveToStream(out);
        EXPECT_EQ(stored.left(8), Header(WPExtraDataMagic, int32_t(size)));
        EXPECT_EQ(stored.size(), size + 8);

        TWPRTFExtraDataItem* back = vars.AddStreamItem(QStringLiteral("Back"));
        QBuffer in(&stored);
        in.open(QIODevice::ReadOnly);
        EXPECT_TRUE(back->LoadFromStream(in));
        EXPECT_EQ(back->DataBytes(), payload);
    }
}

TEST(DocumentVariables, BrokenDataStreamsLeaveTheDataEmpty) {
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty stream", QByteArray()},
        {"short magic", QByteArray("\x28\x45", 2)},
        {"wrong magic", Header(WPExtraDataMagic + 1, 3) + "abc"},
        {"no length", Header(WPExtraDataMagic, 0).left(6)},
        {"zero length", Header(WPExtraDataMagic, 0)},
        {"negative length", Header(WPExtraDataMagic, -5) + "abcde"},
        {"length beyond the stream", Header(WPExtraDataMagic, 0x7FFFFFF0) + "abc"},
        {"one byte short", Header(WPExtraDataMagic, 4) + "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWPRTFExtraDataItem item;
        item.SetMode(wpxData);
        item.data()->write("old");
        QByteArray bytes = c.bytes;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        EXPECT_FALSE(item.LoadFromStream(in));
        EXPECT_TRUE(item.DataBytes().isEmpty());
    }
    // Text items and empty data items write nothing.
    TWPRTFExtraDataItem text;
    text.Settext(QStringLiteral("x"));
    QByteArray out;
    QBuffer o(&out);
    o.open(QIODevice::WriteOnly);
    text.SaveToStream(o);
    TWPRTFExtraDataItem empty;
    empty.SetMode(wpxData);
    empty.SaveToStream(o);
    EXPECT_TRUE(out.isEmpty());
}

TEST(DocumentVariables, DataIsWrittenAndCopiedWhole) {
    TWPRTFExtraDataItem item;
    item.SetMode(wpxData);
    item.data()->write("stale data that is longer");
    // A source left at its end is still taken from its start, and the
    // item's own position does not matter.
    QByteArray src("fresh");
    QBuffer source(&src);
    source.open(QIODevice::ReadOnly);
    source.seek(5);
    item.Setdata(&source);
    EXPECT_EQ(item.DataBytes(), QByteArray("fresh"));

    TWPRTFExtraDataCollection vars;
    TWPRTFExtraDataItem* a = vars.AddStreamItem(QStringLiteral("A"));
    a->data()->write("0123456789"); // position now at the end
    a->SetOptions({wpxInvisible});
    a->SetSubType(wpxNumber);
    TWPRTFExtraDataItem* b = vars.Add();
    b->Settext(QStringLiteral("gone"));
    b->Assign(*a);
    EXPECT_EQ(b->Name(), QStringLiteral("A"));
    EXPECT_EQ(b->Mode(), wpxData);
    EXPECT_EQ(b->Options(), TWPRTFExtraDataOptions{wpxInvisible});
    EXPECT_EQ(b->SubType(), wpxNumber);
    EXPECT_EQ(b->DataBytes(), QByteArray("0123456789"));
    item.Setdata(nullptr);
    EXPECT_TRUE(item.DataBytes().isEmpty());
    vars.SetItem(1, &item);
    EXPECT_TRUE(b->DataBytes().isEmpty());
    vars.SetItem(7, &item); // a bad index changes nothing
    EXPECT_EQ(vars.Count(), 2);
}

TEST(DocumentVariables, RawDataToAndFromAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("daten.bin"));
    TWPRTFExtraDataItem item;
    item.SetMode(wpxData);
    item.data()->write(Pattern(1000));
    ASSERT_TRUE(item.SaveToFile(path));
    TWPRTFExtraDataItem back;
    back.data()->write("old");
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.DataBytes(), Pattern(1000));
    EXPECT_FALSE(back.LoadFromFile(dir.filePath(QStringLiteral("fehlt.bin"))));
    EXPECT_TRUE(back.DataBytes().isEmpty());
}

TEST(DocumentVariables, ClearingTheDocumentWithItsStyles) {
    DocumentFixture f;
    TWPRTFExtraDataCollection* vars = f.doc.RTFVariables();
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->GetOwner(), &f.doc);
    auto fill = [&] {
        vars->Clear();
        vars->AddString(QStringLiteral("Keep"), QStringLiteral("k"), false);
        vars->Items(0)->SetOptions({wpxDoNotClear});
        vars->AddString(QStringLiteral("Empty"), QStringLiteral("e"), false);
        vars->Items(1)->SetOptions({wpxDoNotRemoveOnClear});
        vars->AddString(QStringLiteral("Gone"), QStringLiteral("g"), false);
        vars->AddStream(QStringLiteral("GoneToo"))->write("x");
    };
    fill();
    f.doc.Clear(true, true);
    ASSERT_EQ(vars->Count(), 2);
    EXPECT_EQ(vars->GetString(QStringLiteral("Keep")), QStringLiteral("k"));
    EXPECT_EQ(vars->Items(1)->Name(), QStringLiteral("Empty"));
    EXPECT_TRUE(vars->Items(1)->text().isEmpty());

    fill();
    vars->SetLocked(true);
    f.doc.Clear(true, true);
    EXPECT_EQ(vars->Count(), 4);
    vars->SetLocked(false);
    f.doc.Clear(false, true); // without styles the variables stay
    EXPECT_EQ(vars->Count(), 4);
}

} // namespace
