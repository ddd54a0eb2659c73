// The text form of text objects: the exact entries written, every key read
// back, padding of bracketed values, quotes, UTF-8 and ANSI values, and
// what missing or malformed entries do. Also the list of in-place editors.
#include "engine/model/attr_text_forms.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/inplace_editor_list.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "paragraph_fixture.h"
#include "platform/string_list.h"
#include "platform/wp_exception.h"

using namespace verbora;
using namespace verbora::testing;

namespace {

// Restores the engine-wide encoding switch of the text forms.
class Utf8Switch {
public:
    // WPAttrTextFormsUseUTF8() yields something assignable, so the constructor reads the current
    // setting and the destructor writes it back. Because the restore sits in a destructor, it also
    // runs when an ASSERT returns early from the test.
    Utf8Switch() : FSaved(WPAttrTextFormsUseUTF8()) {}
    ~Utf8Switch() { WPAttrTextFormsUseUTF8() = FSaved; }

private:
    bool FSaved;
};

// Puts one placeholder character at index at, then hangs a new object on it. The insertion comes
// first because SetObjectRef addresses the character by that same index. Callers keep the returned
// pointer, since a later insertion further left shifts positions.
TWPTextObj* PutObject(TParagraph* p, int32_t at) {
    p->InsertQuickly(at, QString(QChar(WPObjCharSingle)), 0);
    auto* obj = new TWPTextObj();
    p->SetObjectRef(at, obj);
    return obj;
}

} // namespace

TEST(TextObjTextForm, OpeningBookmarkIsWrittenExactly) {
    TWPTextObj obj;
    obj.SetObjType(wpobjBookmark);
    obj.SetMode({wpobjUsedPairwise, wpobjIsOpening});
    obj.SetName("Intro");
    // Comparing the whole text also proves that no size, wrap or position entry is written for a
    // bookmark. The two mode flags together give the number 3.
    EXPECT_EQ(obj.AGetWPSS(false), QByteArray("Type:3;Mode:3;Name:\"Intro\";"));
}

TEST(TextObjTextForm, SizeEntriesDependOnTheKind) {
    struct Case {
        TWPTextObjType type;
        QString name;
        int32_t relX;
        bool hasSize;
        bool hasRelX;
    };
    // The merge field has an offset of 100 and still gets no RelX, so the kind decides first. For
    // images an offset of 0 is left out and -40 is written. The text object rows differ only in
    // case: "UNICODEC" suppresses the size, "unicodec" does not.
    const Case cases[] = {
        {wpobjHyperlink, "", 0, false, false},
        {wpobjMergeField, "", 100, false, false},
        {wpobjSPANStyle, "", 0, false, false},
        {wpobjImage, "", 0, true, false},
        {wpobjImage, "", -40, true, true},
        {wpobjTextObject, "UNICODEC", 0, false, false},
        {wpobjTextObject, "unicodec", 0, true, false},
        {wpobjCode, "", 0, true, false},
    };
    for (const Case& c : cases) {
        TWPTextObj obj;
        obj.SetObjType(c.type);
        obj.SetName(c.name);
        obj.SetWidth(1440);
        obj.SetHeight(720);
        obj._SetRelXUntranslated(c.relX);
        const QByteArray text = obj.AGetWPSS(false);
        SCOPED_TRACE(text.toStdString());
        // One search string for both entries also fixes their order, with Height directly after
        // Width.
        EXPECT_EQ(text.contains("Width:1440;Height:720;"), c.hasSize);
        EXPECT_EQ(text.contains("Wrap:0;"), c.hasSize);
        EXPECT_EQ(text.contains("RelX:"), c.hasRelX);
        if (c.hasRelX) {
            // The literal fits the only row that expects RelX; a further row with another offset
            // would need its own expected text.
            EXPECT_TRUE(text.contains("RelX:-40;"));
        }
    }
}

TEST(TextObjTextForm, EveryKeyReadsBackToAnEqualObject) {
    // The objects live in a paragraph here because reading a Style entry into an unattached object
    // throws, as StyleNeedsAParagraph shows.
    TestBlock block;
    TParagraph* p = block.Append("ab");
    TWPTextObj* obj = PutObject(p, 1);
    obj->SetObjType(wpobjImage);
    obj->SetMode({wpobjRelativeToParagraph, wpobjSizingAspectRatio, wpobjObjectUnderText});
    obj->SetRenderMode({wpPrintAsBitmap, wpTextRotate180});
    obj->SetFrame({wpframe1pt, wpframeShadow});
    obj->SetName("Bild 1");
    obj->SetObjClass("TWPOImage");
    obj->SetStyleName("Rahmen");
    obj->SetSource("images\\logo.png");
    obj->MakeStyle(true);
    obj->Style()->ASet(WPAT_CharFontSize, 1200);
    // The comma inside this value must survive next to a second property, so it may not be taken
    // for a separator.
    obj->SetExtraProp("alt", "Logo, farbig");
    obj->SetExtraProp("title", "Schule");
    // The semicolon normally ends an entry. Inside the double brackets around Params it has to be
    // read as part of the value.
    obj->SetParams("p=1;q=2");
    obj->SetIParam(-7);
    obj->SetCParam(99);
    obj->SetWidth(2880);
    obj->SetHeight(1440);
    obj->_SetRelXUntranslated(360);
    obj->_SetRelYUntranslated(-180);
    obj->SetWrap(wpwrBoth);
    const QByteArray text = obj->AGetWPSS(false);

    // Inserting at 0 moves the first object's character to the right; the test goes on using obj
    // by pointer, not by index.
    TWPTextObj* back = PutObject(p, 0);
    back->ASetWPSS(text);
    EXPECT_EQ(back->ObjType(), wpobjImage);
    EXPECT_EQ(back->Mode(), obj->Mode());
    EXPECT_EQ(back->RenderMode(), obj->RenderMode());
    EXPECT_EQ(back->Frame(), obj->Frame());
    EXPECT_EQ(back->Name(), QStringLiteral("Bild 1"));
    EXPECT_EQ(back->ObjClass(), QStringLiteral("TWPOImage"));
    EXPECT_EQ(back->StyleName(), QStringLiteral("Rahmen"));
    EXPECT_EQ(back->StoredSource(), QStringLiteral("images\\logo.png"));
    // ASSERT stops the test here, because the next lines dereference the style.
    ASSERT_NE(back->Style(), nullptr);
    int32_t size = 0;
    EXPECT_TRUE(back->Style()->AGet(WPAT_CharFontSize, size));
    EXPECT_EQ(size, 1200);
    EXPECT_EQ(back->GetExtraProp("alt"), QStringLiteral("Logo, farbig"));
    EXPECT_EQ(back->GetExtraProp("title"), QStringLiteral("Schule"));
    EXPECT_EQ(back->Params(), QStringLiteral("p=1;q=2"));
    EXPECT_EQ(back->IParam(), -7);
    EXPECT_EQ(back->CParam(), 99);
    EXPECT_EQ(back->Width(), 2880);
    EXPECT_EQ(back->Height(), 1440);
    EXPECT_EQ(back->RelX(), 360);
    EXPECT_EQ(back->RelY(), -180);
    EXPECT_EQ(back->Wrap(), wpwrBoth);
    // The same object writes the same text.
    EXPECT_EQ(back->AGetWPSS(false), text);
    // Without class and style neither the style name nor its attributes.
    const QByteArray bare = obj->AGetWPSS(true);
    // The search includes the value because "Class:" alone would also match inside "ObjClass:",
    // which is still written.
    EXPECT_FALSE(bare.contains("Class:\"Rahmen\""));
    EXPECT_FALSE(bare.contains("Style:"));
    EXPECT_TRUE(bare.contains("ObjClass:\"TWPOImage\";"));
}

TEST(TextObjTextForm, QuotesAndBracketsArePadded) {
    TWPTextObj obj;
    obj.SetObjType(wpobjHyperlink);
    obj.SetName("say \"hi\"");
    obj.SetSource("a[[b]]c]");
    const QByteArray text = obj.AGetWPSS(false);
    // Double quotes delimit the name, so quotes inside it are dropped when writing and do not come
    // back on reading.
    EXPECT_TRUE(text.contains("Name:\"say hi\";")) << text.toStdString();
    // A space separates two equal brackets in a row, and one follows a bracket at the end of the
    // value. So "a[[b]]c]" becomes "a[ [b] ]c] ", and no "]]" appears before the real terminator.
    EXPECT_TRUE(text.contains("Source:[[a[ [b] ]c] ]];")) << text.toStdString();
    TWPTextObj back;
    back.ASetWPSS(text);
    EXPECT_EQ(back.Name(), QStringLiteral("say hi"));
    // Reading does not strip the padding, so the stored source differs from the one first set.
    EXPECT_EQ(back.StoredSource(), QStringLiteral("a[ [b] ]c] "));
    // A source that starts with "[" does not touch the opening brackets.
    obj.SetSource("[x");
    EXPECT_TRUE(obj.AGetWPSS(false).contains("Source:[[ [x]];"));
}

TEST(TextObjTextForm, ValuesAreUtf8OrAnsi) {
    Utf8Switch restore;
    TWPTextObj obj;
    obj.SetObjType(wpobjMergeField);
    obj.SetName(QStringLiteral("Größe"));
    obj.SetParams(QStringLiteral("€"));
    WPAttrTextFormsUseUTF8() = true;
    const QByteArray utf8 = obj.AGetWPSS(false);
    EXPECT_TRUE(utf8.contains(QStringLiteral("Name:\"Größe\";").toUtf8()));
    TWPTextObj back;
    // Each text is read under the same switch setting it was written with, since the text itself
    // carries no mark of its encoding.
    back.ASetWPSS(utf8);
    EXPECT_EQ(back.Name(), QStringLiteral("Größe"));
    EXPECT_EQ(back.Params(), QStringLiteral("€"));

    WPAttrTextFormsUseUTF8() = false;
    const QByteArray ansi = obj.AGetWPSS(false);
    // The literal is split after \xDF because the following "e" is a hex digit and would otherwise
    // be absorbed into the escape.
    EXPECT_TRUE(ansi.contains(QByteArray("Name:\"Gr\xF6\xDF"
                                         "e\";")));
    // Byte 0x80 is the euro sign in Windows-1252, whereas Latin-1 has no euro sign.
    EXPECT_TRUE(ansi.contains(QByteArray("Params:[[\x80]];")));
    TWPTextObj back2;
    back2.ASetWPSS(ansi);
    EXPECT_EQ(back2.Name(), QStringLiteral("Größe"));
    EXPECT_EQ(back2.Params(), QStringLiteral("€"));
}

TEST(TextObjTextForm, MissingEntriesKeepFieldsAndModeReplacesTheSet) {
    TWPTextObj obj;
    obj.SetObjType(wpobjTextObject);
    obj.SetName("PAGE");
    // These flags differ from the two in Mode:3, so the check below shows that reading replaces
    // the set instead of merging into it.
    obj.SetMode({wpobjLockEmbeddedText, wpobjDrawAsText});
    obj.SetWidth(500);
    obj.SetIParam(4);
    obj.ASetWPSS("Mode:3;Width:abc;Height:-x;IParam:;Unknown:5;");
    EXPECT_EQ(obj.ObjType(), wpobjTextObject);
    EXPECT_EQ(obj.Name(), QStringLiteral("PAGE"));
    EXPECT_EQ(obj.Mode(), TWPTextObjModes({wpobjUsedPairwise, wpobjIsOpening}));
    EXPECT_TRUE(obj.IsOpening());
    EXPECT_EQ(obj.Width(), 500); // a word where a number belongs is skipped
    EXPECT_EQ(obj.Height(), 0);  // "-" but not a number reads as 0
    EXPECT_EQ(obj.IParam(), 4);  // an empty value is no entry
    obj.ASetWPSS(QByteArray());
    EXPECT_EQ(obj.Name(), QStringLiteral("PAGE"));
}

TEST(TextObjTextForm, StyleNeedsAParagraph) {
    TWPTextObj loose;
    try {
        loose.ASetWPSS("Type:5;Style:[[IL:720;]];");
        // FAIL records the failure and returns; it is reached only if no exception was thrown.
        FAIL() << "no exception";
    } catch (const EWPException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Textobject must be attached to paragraph!"));
    }
}

TEST(InplaceEditorList, EntriesNamesAndOwnedData) {
    // Counts destructions through a pointer, so the counter must outlive every Data object.
    struct Data : TWPInplaceEditorUserData {
        explicit Data(int* c) : counter(c) {}
        ~Data() override { ++*counter; }
        int* counter;
    };
    int freed = 0;
    // Both editors are declared outside the inner block and so outlive the list, whose entries
    // hold only their addresses.
    TVerboraInplaceEditorAbstractBase grid(WPPAROBJ_INPLACEDITOR);
    grid.name = "grid.cell";
    TVerboraInplaceEditorAbstractBase plain(WPPAROBJ_INPLACEDITOR);
    plain.name = "grid";
    {
        TWPInplaceEditorList list;
        EXPECT_EQ(list.First(), nullptr);
        TWPInplaceEditorListItem* a = list.Add();
        a->Editor = &grid;
        a->PosInPar = 3;
        a->UserData = std::make_unique<Data>(&freed);
        TWPInplaceEditorListItem* b = list.Add();
        b->Editor = &plain;
        list.Add(); // no editor
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(list.First(), a);
        EXPECT_EQ(list.GetAItem(1), b);
        // Index 3 equals Count and is the first one out of range; such indexes give null.
        EXPECT_EQ(list.GetAItem(3), nullptr);
        EXPECT_EQ(list.GetAItem(-1), nullptr);
        struct NameCase {
            int index;
            const char* first;
            const char* second;
        };
        // The name is split at the dot: "grid.cell" gives "grid" and "cell", while "grid" has an
        // empty second part. Entry 2 has no editor and index 9 does not exist; both give empty
        // strings.
        const NameCase names[] = {{0, "grid", "cell"}, {1, "grid", ""}, {2, "", ""}, {9, "", ""}};
        for (const NameCase& n : names) {
            EXPECT_EQ(list.FirstNamePart(n.index), QString::fromLatin1(n.first)) << n.index;
            EXPECT_EQ(list.SecondNamePart(n.index), QString::fromLatin1(n.second)) << n.index;
        }
        // Only the first entry carried data, so the counter reaches 1. The pointers a and b must
        // not be used after this.
        list.Clear();
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(list.Count(), 0);
        // This entry is left in place so that the list's destructor, not Clear, has to free its
        // data.
        list.Add()->UserData = std::make_unique<Data>(&freed);
    }
    EXPECT_EQ(freed, 2); // the list frees its entries' data
}
