// The font façade over the document's default attributes and the attribute
// emulator over the cursor.
#include "cursor_fixture.h"

#include "engine/document/attr_emulator.h"
#include "engine/document/caret_attr_interface.h"
#include "engine/document/data_cursor.h"
#include "engine/document/font_facade.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::CursorFixture;
using testing::DocumentFixture;

// The font is bound to the document, so each setter writes through to the default attributes,
// which are then read directly to bypass the font's own getters.
TEST(FontFacade, SettersReachTheDocumentDefaults) {
    DocumentFixture f;
    TWPFont font(&f.doc);
    font.SetName(QStringLiteral("Georgia"));
    font.SetSize(14.5f);
    font.SetColor(0x0000FF);
    font.SetBKColor(0x00FF00);
    font.SetStyle(WPSTY_BOLD | WPSTY_UNDERLINE);

    TWPAbstractCharAttrInterface* defaults = f.doc.DefaultAttr();
    QString name;
    ASSERT_TRUE(defaults->GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Georgia"));
    float size = 0;
    ASSERT_TRUE(defaults->GetFontSize(size));
    EXPECT_FLOAT_EQ(size, 14.5f);
    TColor color = 0;
    // The background arrives although UseBKColor was not switched on; that flag matters for
    // AssignTo, tested further down.
    ASSERT_TRUE(defaults->GetBGColor(color));
    EXPECT_EQ(color, 0x00FF00);

    // The getters answer from the document, not from the stored fields.
    defaults->SetFontName(QStringLiteral("Verdana"));
    EXPECT_EQ(font.Name(), QStringLiteral("Verdana"));
    EXPECT_EQ(font.Color(), 0x0000FF);
    EXPECT_EQ(font.Style(), WPSTY_BOLD | WPSTY_UNDERLINE);

    // Apply sends the stored values again.
    defaults->Clear();
    // Clearing the defaults directly takes the name from the document but leaves the font's stored
    // fields untouched, which is what Apply relies on.
    EXPECT_FALSE(defaults->GetFontName(name));
    font.Apply();
    // "Georgia" and not "Verdana": the later name was written straight to the document and did not
    // reach the stored field.
    EXPECT_EQ(font.Name(), QStringLiteral("Georgia"));
    EXPECT_FLOAT_EQ(font.Size(), 14.5f);

    // Clear resets name, size, colours and style in the document too.
    font.Clear();
    EXPECT_EQ(font.Name(), QStringLiteral("Arial"));
    EXPECT_FLOAT_EQ(font.Size(), 11.0f);
    EXPECT_EQ(font.Color(), clNoColor);
    EXPECT_EQ(font.Style(), 0);
    EXPECT_EQ(font.Charset(), -1);
}

// With no document behind it the font answers from its stored fields, starting with the same
// "Arial" that Clear restores.
TEST(FontFacade, WithoutParentKeepsItsOwnValues) {
    TWPFont font;
    EXPECT_EQ(font.Name(), QStringLiteral("Arial"));
    font.SetName(QStringLiteral("Courier New"));
    font.SetSize(9);
    // Two bits, 2 + 4, which come out below as italic and underline; the bold bit, 1, is not set.
    font.SetStyle(0x0006);
    font.Apply(); // no document: nothing to send to
    EXPECT_EQ(font.Name(), QStringLiteral("Courier New"));
    EXPECT_FLOAT_EQ(font.Size(), 9.0f);

    TWPFontDescription desc;
    font.AssignTo(desc);
    EXPECT_EQ(desc.Name, QStringLiteral("Courier New"));
    EXPECT_EQ(desc.Size, 9);
    EXPECT_TRUE(desc.Style.contains(fsItalic));
    EXPECT_TRUE(desc.Style.contains(fsUnderline));
    EXPECT_FALSE(desc.Style.contains(fsBold));

    desc.Name = QStringLiteral("Tahoma");
    desc.Size = 12;
    desc.Color = 0x112233;
    desc.Style = TWPFontStyles{fsBold, fsStrikeOut};
    TWPFont other;
    // A background is set beforehand to show that assigning a description drops it: the colour
    // goes back to clNoColor and the flag goes off.
    other.SetUseBKColor(true);
    other.SetBKColor(0x445566);
    other.Assign(desc);
    EXPECT_EQ(other.Name(), QStringLiteral("Tahoma"));
    EXPECT_FLOAT_EQ(other.Size(), 12.0f);
    EXPECT_EQ(other.Color(), 0x112233);
    EXPECT_EQ(other.BKColor(), clNoColor);
    EXPECT_FALSE(other.UseBKColor());
    // Bold and strikeout as bits: 1 + 8 = 9.
    EXPECT_EQ(other.Style(), 0x0009);

    TWPFont copy;
    // Font to font uses another overload than the description above and takes the same name,
    // colour and style across.
    copy.Assign(other);
    EXPECT_EQ(copy.Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(copy.Color(), 0x112233);
    EXPECT_EQ(copy.Style(), 0x0009);
}

TEST(FontFacade, AssignToAnInterfaceReplacesItsAttributes) {
    DocumentFixture f;
    TWPAbstractCharAttrInterface* plain = f.doc.ANSITextAttr();
    plain->SetCharLevel(3); // cleared first
    TWPFont font;
    font.SetName(QStringLiteral("Georgia"));
    font.SetSize(10);
    // No colour means the attribute is left out, not written as a value, so GetColorNr below
    // reports nothing.
    font.SetColor(clNoColor);
    font.SetBKColor(0x00FF00); // not used: UseBKColor is off
    font.SetStyle(WPSTY_BOLD);
    font.AssignTo(plain);
    int32_t v = 0;
    EXPECT_FALSE(plain->GetCharLevel(v));
    EXPECT_FALSE(plain->GetColorNr(v));
    EXPECT_FALSE(plain->GetBGColorNr(v));
    QString name;
    ASSERT_TRUE(plain->GetFontName(name));
    EXPECT_EQ(name, QStringLiteral("Georgia"));
    EXPECT_TRUE(plain->StyleIsOn(afsBold));
    // Switching the flag on is enough: the colour set earlier was kept while unused and is now
    // written.
    font.SetUseBKColor(true);
    font.AssignTo(plain);
    TColor bg = 0;
    ASSERT_TRUE(plain->GetBGColor(bg));
    EXPECT_EQ(bg, 0x00FF00);
    font.AssignTo(static_cast<TWPAbstractCharAttrInterface*>(nullptr)); // no crash
}

class AttrEmulator : public ::testing::Test, public CursorFixture {
protected:
    // Index 2 is the first "l" of "Hallo"; the tests read and write at this character.
    AttrEmulator() {
        AddPar(QStringLiteral("Hallo Welt"));
        cur->MoveTo(body->FirstPar(), 2, false);
    }
    // The paragraph stores only an index per character; the attribute cache expands it into a full
    // record. Reading this way goes around the emulator, so its writes are checked independently.
    // The position must be below the paragraph's character count.
    TWPCharAttr At(int pos) {
        TWPCharAttr rec;
        doc.RTFProps()->Attributes()->GetCharAttr(body->FirstPar()->CharAttr[size_t(pos)], rec);
        return rec;
    }
    // Has no cursor and serves the checks at the end of the last test.
    TWPTAttrEmulator emu{nullptr};
};

TEST_F(AttrEmulator, ReadsAndWritesTheCharacterAtTheCaret) {
    TWPTAttrEmulator e(cur);
    EXPECT_EQ(e.Ex(), cur->CurrentCharAttr());
    // Nothing defined reads as 0.
    EXPECT_EQ(e.Font(), 0);
    EXPECT_EQ(e.Size(), 0);
    EXPECT_EQ(e.UnderlineMode(), 0);

    TWPTAttrEmulator::TAttr a;
    // The record holds the font as an index into the document's font list, so the name must be
    // added first; FontName turns the index back into the name.
    a.Font = doc.RTFProps()->AddFontName(QStringLiteral("Verdana"));
    a.Size = 12.6f;
    a.Style = WPSTY_BOLD;
    a.Color = 2;
    a.BGColor = 3;
    a.CharSet = 0; // not written
    e.SetAttr(a);
    EXPECT_EQ(e.FontName(), QStringLiteral("Verdana"));
    // The getter rounds 12.6 to 13 but the stored size stays exact, as the record read back below
    // still has 12.6.
    EXPECT_EQ(e.Size(), 13); // whole points
    EXPECT_EQ(e.Color(), 2);
    EXPECT_EQ(e.BGColor(), 3);
    EXPECT_TRUE(e.HasStyle(afsBold));
    EXPECT_FALSE(At(2).HasCode(WPAT_CharCharset));
    EXPECT_EQ(At(2).Value(WPAT_CharColor), 2);
    EXPECT_FALSE(At(3).HasCode(WPAT_CharColor)); // only the caret's character
    // The record is packed: copy its fields before comparing them.
    const TWPTAttrEmulator::TAttr back = e.Attr();
    const int32_t backFont = back.Font, font = a.Font;
    const float backSize = back.Size;
    const uint16_t backStyle = back.Style;
    EXPECT_EQ(backFont, font);
    EXPECT_FLOAT_EQ(backSize, 12.6f);
    EXPECT_EQ(backStyle, WPSTY_BOLD);

    e.ExcludeStyle(afsBold);
    e.IncludeStyle(afsItalic);
    EXPECT_FALSE(e.HasStyle(afsBold));
    EXPECT_TRUE(e.HasStyle(afsItalic));
}

// A mode is kept in two places: the underline style bit and a separate code. Mode 1 needs the bit
// alone, modes 3 and 5 set both, and 0 clears both.
TEST_F(AttrEmulator, UnderlineModeUsesCodeAndStyleBit) {
    TWPTAttrEmulator e(cur);
    struct Case {
        int32_t write;
        int32_t read;
        bool code;
        bool bit;
    };
    // The order tests the changes between modes: writing 1 after 5 has to remove the code that 5
    // left behind, otherwise the mode would still read as 5. Writing 0 after 3 has to remove code
    // and bit.
    for (const Case& c : {Case{1, 1, false, true}, Case{3, 3, true, true}, Case{0, 0, false, false},
                          Case{5, 5, true, true}, Case{1, 1, false, true}}) {
        e.SetUnderlineMode(c.write);
        EXPECT_EQ(e.UnderlineMode(), c.read) << c.write;
        EXPECT_EQ(At(2).HasCode(WPAT_UnderlineMode), c.code) << c.write;
        EXPECT_EQ(e.HasStyle(afsUnderline), c.bit) << c.write;
    }
}

TEST_F(AttrEmulator, TagAndObjectFollowTheCaret) {
    // Holds the cursor, not a position, so the same emulator reports the object at index 2 and
    // nothing once the caret is at 0.
    TWPTAttrEmulator e(cur);
    TParagraph* par = body->FirstPar();
    auto* obj = new TWPTextObj();
    par->Insert(2, obj, 0u);
    cur->MoveTo(par, 2, false);
    EXPECT_TRUE(e.IsObject());
    EXPECT_EQ(e.Object(), obj);
    // Inserting the object gave its character a tag; 0 stands for no tag.
    EXPECT_GT(e.Tag(), 0);
    cur->MoveTo(par, 0, false);
    EXPECT_FALSE(e.IsObject());
    EXPECT_EQ(e.Object(), nullptr);
    EXPECT_EQ(e.Tag(), 0);
    // A 32-bit tag that does not fit the paragraph's 16-bit index is refused.
    e.SetTag(0x10001);
    // Cut to 16 bits, 0x10001 would become 1, so reading 0 proves the value was refused and not
    // shortened.
    EXPECT_EQ(e.Tag(), 0);
    // Past the text nothing is read or written.
    cur->MoveTo(par, par->CharCount, false);
    // The caret now stands one past the last character. The tag 1 would fit the index, so only the
    // position prevents the write.
    e.SetTag(1);
    EXPECT_EQ(e.Tag(), 0);

    // Without a cursor every value is 0 and writes are ignored.
    emu.SetFont(3);
    emu.SetUnderlineMode(2);
    emu.SetAttr(TWPTAttrEmulator::TAttr{});
    EXPECT_EQ(emu.Font(), 0);
    EXPECT_EQ(emu.Tag(), 0);
    EXPECT_FALSE(emu.IsObject());
    EXPECT_EQ(emu.Object(), nullptr);
}

} // namespace
} // namespace verbora
