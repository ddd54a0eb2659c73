/*
 * Pins the bytes that TTbsWriter puts out and how TTbsReader takes them back. Tables pair a value
 * with its expected hex; each value is written, compared as hex so that a mismatch is readable,
 * and read again from the same bytes. One further test feeds the reader hand-made bytes, good and
 * bad; the last passes a whole module through TBS_Save and TBS_Load, which must agree on the order
 * of the values.
 */
#include "app/school/tbs_stream.h"
#include "app/school/text_modules.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace kesto;

namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Low byte first: 日 (U+65E5) becomes e5 65.
QByteArray Utf16(const QString& s) {
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

} // namespace

TEST(TbsStream, TextsTakeTheShortestForm) {
    const QString jp = QString::fromUtf8("日本語");
    const QString kaese = QString::fromUtf8("Käse");
    const QString long300(300, u'x');
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // The number after the tag is a length, low byte first where it takes four bytes: 2c010000 is
    // 300. 255 characters still fit the one-byte length, 300 do not. "Käse" counts 5 UTF-8 bytes,
    // while "日本語" counts 3 UTF-16 units, not 6 bytes.
    const Case cases[] = {
        {"abc", Hex("0603") + "abc"},
        {kaese, Hex("1405000000") + kaese.toUtf8()},
        {long300, Hex("0c2c010000") + long300.toLatin1()},
        {QString(255, u'y'), Hex("06ff") + QByteArray(255, 'y')},
        {"", Hex("1200000000")},
        {jp, Hex("1203000000") + Utf16(jp)},
    };
    for (const Case& c : cases) {
        TTbsWriter w;
        w.WriteString(c.text);
        EXPECT_EQ(w.Data().toHex(), c.bytes.toHex()) << c.text.left(20).toStdString();
        TTbsReader r(w.Data());
        EXPECT_EQ(r.ReadString(), c.text);
        EXPECT_TRUE(r.EndOfData());
    }
}

TEST(TbsStream, IntegersTakeTheShortestForm) {
    struct Case {
        int32_t value;
        const char* hex;
    };
    // The values sit around the width limits: 127 and -128 take one byte, 200 and -129 two. -129
    // is ff7f, stored as 7f ff; 70000 is 00011170, stored as 70 11 01 00.
    const Case cases[] = {
        {5, "0205"},      {-128, "0280"},    {127, "027f"},         {200, "03c800"},
        {-129, "037fff"}, {32767, "03ff7f"}, {70000, "0470110100"}, {-70000, "0490eefeff"},
    };
    for (const Case& c : cases) {
        TTbsWriter w;
        w.WriteInteger(c.value);
        EXPECT_EQ(w.Data().toHex(), QByteArray(c.hex)) << c.value;
        TTbsReader r(w.Data());
        EXPECT_EQ(r.ReadInteger(), c.value);
    }
}

TEST(TbsStream, ReaderAcceptsCp1252TextsAndRejectsWhatDoesNotFit) {
    const QByteArray cp1252 = Hex("0602e4df");
    TTbsReader ok(cp1252);
    EXPECT_EQ(ok.ReadString(), QString::fromUtf8("äß"));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Signed 32-bit arithmetic would go wrong on two of these: 7fffffff wide units mean twice as
    // many bytes, which overflows, and ffffffff would become -1.
    const Case bad[] = {
        {"length beyond the end", Hex("0c10000000") + "abc"},
        {"wide count beyond the end", Hex("12ffffff7f") + "ab"},
        {"utf8 length beyond the end", Hex("14ffffffff")},
        {"integer where a text is", Hex("0205")},
        {"unknown tag", Hex("09")},
        {"nothing", QByteArray()},
    };
    for (const Case& c : bad) {
        TTbsReader r(c.bytes);
        EXPECT_THROW(r.ReadString(), ETbsReadError) << c.name;
        // every error consumed input, so a loop over values ends
        EXPECT_TRUE(c.bytes.isEmpty() || r.Position() > 0) << c.name;
    }
    const QByteArray abc = Hex("0603") + "abc";
    TTbsReader text(abc);
    EXPECT_THROW(text.ReadInteger(), ETbsReadError);
}

TEST(TbsStream, ModuleWritesItsSixValues) {
    TKtTextbaustein m;
    m.Code = "kz";
    m.Text = "Text";
    m.Bereich = "";
    m.Wertung = 3;
    m.GruppeVon = 5;
    m.GruppeBis = 13;
    TTbsWriter w;
    m.TBS_Save(w);
    // The last literal is joined from two pieces: 0203, 0205 and 020d are Wertung 3, GruppeVon 5
    // and GruppeBis 13. The empty Bereich is still written, so the count of values stays fixed.
    EXPECT_EQ(w.Data().toHex(), (Hex("06026b7a") + Hex("0604") + "Text" + Hex("1200000000") +
                                 Hex("020302050"
                                     "20d"))
                                    .toHex());
    TTbsReader r(w.Data());
    TKtTextbaustein back;
    back.TBS_Load(r);
    EXPECT_EQ(back.Code, m.Code);
    EXPECT_EQ(back.Text, m.Text);
    EXPECT_EQ(back.Wertung, 3);
    EXPECT_EQ(back.GruppeVon, 5);
    EXPECT_EQ(back.GruppeBis, 13);
}
