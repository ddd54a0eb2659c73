// The one-line text form of text objects.
#include "engine/model/text_obj.h"

#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"
#include "platform/string_list.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

TEST(TextObjText, EntriesByType) {
    TWPTextObj bm;
    bm.SetObjType(wpobjBookmark);
    bm.SetMode({wpobjUsedPairwise, wpobjIsOpening});
    bm.SetName(QStringLiteral("In\"tro"));
    // The quote inside the name is dropped on writing, since a quote ends the value. The two mode
    // flags add up to 3.
    EXPECT_EQ(bm.AGetWPSS(false), QByteArray("Type:3;Mode:3;Name:\"Intro\";"));

    TWPTextObj img;
    img.SetObjType(wpobjImage);
    img.SetWidth(100);
    img.SetHeight(50);
    img.SetSource(QStringLiteral("a[[b]]"));
    // Source stands between double brackets, so bracket pairs inside it are split with a space,
    // and one more space keeps the last bracket apart from the closing pair. Otherwise the value
    // would seem to end early.
    EXPECT_EQ(img.AGetWPSS(false),
              QByteArray("Type:12;Source:[[a[ [b] ] ]];Width:100;Height:50;Wrap:0;"));

    TWPTextObj uni;
    uni.SetObjType(wpobjTextObject);
    uni.SetName(QStringLiteral("UNICODEC"));
    // The name match is case-sensitive: this spelling leaves out the size entries, while the
    // lower-case one below gets them even at zero.
    EXPECT_FALSE(uni.AGetWPSS(false).contains("Width"));
    uni.SetName(QStringLiteral("unicodec"));
    EXPECT_TRUE(uni.AGetWPSS(false).contains("Width:0;Height:0;Wrap:0;"));
}

TEST(TextObjText, ReadsBackWhatItWrites) {
    TWPRTFProps props;
    TParagraph par(&props, nullptr);
    par.SetText(QStringLiteral("x"));
    TWPTextObj* src = par.Append(wpobjTextObject, QStringLiteral("Feld \u00e4"), 0);
    ASSERT_NE(src, nullptr);
    src->SetMode({wpobjUsedPairwise, wpobjIsClosing});
    src->SetObjClass(QStringLiteral("inkmoor.check"));
    src->SetStyleName(QStringLiteral("Kursiv"));
    src->SetSource(QStringLiteral("Quelle [[mit]] Klammern"));
    src->SetParams(QStringLiteral("p=1"));
    src->SetIParam(-4);
    src->SetCParam(9);
    src->SetWidth(300);
    src->SetRelX(20);
    src->SetWrap(wpwrBoth);
    src->MakeExtra(true);
    src->Extra()->Add(QStringLiteral("a=1"));
    src->Extra()->Add(QStringLiteral("b=2"));
    src->MakeStyle(true);
    src->Style()->ASet(8, 3);
    const QByteArray text = src->AGetWPSS(false);

    TWPTextObj* back = par.Append(wpobjCustom, QString(), 0);
    // The target starts with another type and an empty name, so equal text afterwards shows that
    // the entries themselves carried the values over.
    back->ASetWPSS(text);
    EXPECT_EQ(back->AGetWPSS(false), text);
    EXPECT_EQ(back->Name(), QStringLiteral("Feld \u00e4"));
    // Splitting the bracket pairs is not undone on reading, so the stored source differs from the
    // one first set.
    EXPECT_EQ(back->StoredSource(), QStringLiteral("Quelle [ [mit] ] Klammern"));
    EXPECT_EQ(back->Extra()->Count(), 2);
    // Absent entries leave the fields alone.
    back->ASetWPSS("Width:7;");
    EXPECT_EQ(back->Name(), QStringLiteral("Feld \u00e4"));
    EXPECT_EQ(back->Width(), 7);
    // Type and wrap keep the low byte of the number.
    back->ASetWPSS("Type:259;Wrap:258;Mode:3;");
    // 259 is 256 + 3 and 258 is 256 + 2, so 3 and 2 remain.
    EXPECT_EQ(int(back->ObjType()), 3);
    EXPECT_EQ(int(back->Wrap()), 2);
    EXPECT_TRUE(back->IsOpening());
}

} // namespace
} // namespace verbora
