/*
 * Checks the symbol dialog from its helper functions up to the running form. The first tests call
 * the plain rules directly: subset names, labels, the recent list, the emoji list and the reading
 * of a font's character map. The later ones build an editor with one short paragraph, set the font
 * and insert mode on the dialog object, call Execute and then work the form's grid and buttons,
 * reading the result back from the paragraph. A modal run needs its handler registered before
 * Execute, because Execute returns only once the dialog is closed. Registered fonts, font
 * substitutions and the colour-font hook belong to the whole process, not to one test.
 */
#include "dialog_test_fixture.h"
#include "german_texts.h"
#include "gui_app_env.h"
#include "modal_dialogs.h"

#include "engine/accessories/font_cmap.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/document/attr_emulator.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::FillAndFormat;
using testing::ShownEditor;

// Pins the count, both ends and two names inside the table, so an entry that is added, dropped,
// moved to an end or renamed shows up here. The names are also what the subset box displays and
// what later tests search by.
TEST(SymbolDialogRules, SubsetTable) {
    const std::vector<TWinSubset> s = WPUnicodeSubsets();
    ASSERT_EQ(s.size(), 123u);
    EXPECT_EQ(s[0].Name, QStringLiteral("Basic Latin"));
    EXPECT_EQ(s[0].Last, 0x7Fu);
    EXPECT_EQ(s.back().Name, QStringLiteral("Syloti Nagri"));
    const auto hangul = std::find_if(s.begin(), s.end(), [](const TWinSubset& x) {
        return x.Name == QStringLiteral("Hangul Surrogates");
    });
    ASSERT_NE(hangul, s.end());
    EXPECT_EQ(hangul->First, 0xD800u);
    const auto cjk = std::find_if(s.begin(), s.end(), [](const TWinSubset& x) {
        return x.Name.startsWith(QStringLiteral("Chinese, Japanese"));
    });
    ASSERT_NE(cjk, s.end());
    EXPECT_EQ(cjk->Name,
              QStringLiteral("Chinese, Japanese, and Korean (CJK) Symbols and Punctuation"));
}

TEST(SymbolDialogRules, SubsetsNamedByTheFontsRanges) {
    struct Case {
        const char* what;
        std::vector<TWPUnicodeRange> ranges;
        QStringList names;
        // For each expected name, the position in CodePoints at which that subset begins.
        std::vector<int> indexes;
    };
    // A subset is named only when start plus count stays below its last code point. Basic Latin
    // ends at 0x7F: 0x20 + 95 is 0x7F and names nothing, 0x20 + 94 is 0x7E and does. In the third
    // case the two Latin ranges fill places 0 to 35, so Greek begins at 10 + 26 = 36. The range
    // from 0x70 runs past 0x7F and names no subset.
    const Case cases[] = {
        // The last code point of a subset counts as outside.
        {"ends at the last", {{0x20, 95}}, {}, {}},
        {"inside", {{0x20, 94}}, {QStringLiteral("Basic Latin")}, {0}},
        {"two ranges, one subset once",
         {{0x20, 10}, {0x41, 26}, {0x391, 20}},
         {QStringLiteral("Basic Latin"), QStringLiteral("Greek and Coptic")},
         {0, 36}},
        {"range across subsets", {{0x70, 0x40}}, {}, {}},
    };
    for (const Case& c : cases) {
        // ListForRanges writes each Index into the table it is given, so every case starts with a
        // fresh one.
        std::vector<TWinSubset> subsets = WPUnicodeSubsets();
        const SymbolListing l = ListForRanges(c.ranges, subsets);
        EXPECT_EQ(l.SubsetNames, c.names) << c.what;
        // Characters are listed even when no subset is named for them, so the list is as long as
        // all the counts together.
        size_t total = 0;
        for (const auto& r : c.ranges)
            total += r.Count;
        EXPECT_EQ(l.CodePoints.size(), total) << c.what;
        for (int i = 0; i < c.names.size(); ++i) {
            const auto it = std::find_if(subsets.begin(), subsets.end(),
                                         [&](const TWinSubset& s) { return s.Name == c.names[i]; });
            ASSERT_NE(it, subsets.end());
            EXPECT_EQ(it->Index, c.indexes[size_t(i)]) << c.what;
        }
    }
}

TEST(SymbolDialogRules, LabelsEmojiAndRecentList) {
    // The label shows the decimal value, two blanks and the hex value with at least four digits. A
    // recent line pads the hex value to eight digits instead.
    EXPECT_EQ(SymbolCodeLabel(65), QStringLiteral("65  $0041"));
    EXPECT_EQ(SymbolCodeLabel(0x1F600), QStringLiteral("128512  $1F600"));
    EXPECT_EQ(RecentLine(QStringLiteral("Arial"), 0x41), QStringLiteral("Arial=$00000041"));
    QString font;
    uint32_t cp = 0;
    EXPECT_TRUE(ParseRecentLine(QStringLiteral("Wingdings=$0000004A"), font, cp));
    EXPECT_EQ(font, QStringLiteral("Wingdings"));
    EXPECT_EQ(cp, 0x4Au);
    EXPECT_FALSE(ParseRecentLine(QStringLiteral("nothing"), font, cp));

    const std::vector<uint32_t> emoji = EmojiListing();
    ASSERT_FALSE(emoji.empty());
    EXPECT_LE(emoji.size(), 8192u);
    for (uint32_t e : emoji) {
        EXPECT_GT(e, 0x1F2FFu);
        EXPECT_TRUE(IsEmojiCodePoint(e));
    }
    // Equal addresses mean that the function hands out one kept list and does not search the fonts
    // again.
    EXPECT_EQ(&EmojiListing(), &EmojiListing()) << "found once, then kept";

    // The list may grow to 14 lines. A fifteenth pushes one out and goes to the end, so the newest
    // line is always last in this run.
    QStringList list;
    for (int i = 0; i < 14; ++i)
        AddRecentLine(list, RecentLine(QStringLiteral("Arial"), 0x41 + i));
    EXPECT_EQ(list.size(), 14);
    AddRecentLine(list, RecentLine(QStringLiteral("Arial"), 0x100));
    EXPECT_EQ(list.size(), 14);
    EXPECT_EQ(list.back(), RecentLine(QStringLiteral("Arial"), 0x100));
    // Adding a line that is already there does not make a second one.
    QStringList same;
    AddRecentLine(same, RecentLine(QStringLiteral("Arial"), 0x41));
    AddRecentLine(same, RecentLine(QStringLiteral("Arial"), 0x41));
    EXPECT_EQ(same.size(), 1);
}

// A "cmap" table of one format 4 subtable with the given segments.
QByteArray Format4Table(const std::vector<std::pair<uint16_t, uint16_t>>& segs) {
    QByteArray b;
    // Font tables are big-endian, so the high byte goes first whatever the machine's own order is.
    auto u16 = [&b](uint16_t v) { b.append(char(v >> 8)).append(char(v & 0xFF)); };
    auto u32 = [&](uint32_t v) {
        u16(uint16_t(v >> 16));
        u16(uint16_t(v));
    };
    // The table header takes 4 bytes and its single subtable record 8, so the subtable starts at
    // offset 12.
    u16(0);
    u16(1);
    u16(3);
    u16(1);
    u32(12);
    std::vector<std::pair<uint16_t, uint16_t>> all = segs;
    // Format 4 requires a closing segment at 0xFFFF. The reader is expected to leave it out of the
    // ranges it returns.
    all.push_back({0xFFFF, 0xFFFF});
    const uint16_t n = uint16_t(all.size());
    u16(4);
    // Eight 2-byte fields, counting the pad word, make 16 bytes, and the four arrays take 2 bytes
    // each per segment. Two segments and the closing one give 16 + 8 x 3 = 40.
    u16(uint16_t(16 + 8 * n));
    u16(0);
    // The format stores twice the number of segments. The three search fields after it stay 0.
    u16(uint16_t(2 * n));
    u16(0);
    u16(0);
    u16(0);
    for (auto& s : all)
        u16(s.second);
    // The pad word stands between the end codes and the start codes; without it every start would
    // be read one place off.
    u16(0);
    for (auto& s : all)
        u16(s.first);
    // Deltas and range offsets are all 0, which maps each character to the glyph of the same
    // number.
    for (size_t i = 0; i < all.size(); ++i)
        u16(0);
    for (size_t i = 0; i < all.size(); ++i)
        u16(0);
    return b;
}

TEST(FontCmap, ReadsFormatFourAndTwelveAndRefusesDamage) {
    // Both ends of a segment belong to it: 0x7E - 0x20 + 1 is 95 and 0xFF - 0xA0 + 1 is 96.
    const QByteArray t = Format4Table({{0x20, 0x7E}, {0xA0, 0xFF}});
    EXPECT_EQ(ReadCmapRanges(t), (std::vector<TWPUnicodeRange>{{0x20, 95}, {0xA0, 96}}));
    // Cut short, an offset past the end, a segment count larger than the table.
    EXPECT_TRUE(ReadCmapRanges(t.left(20)).empty());
    QByteArray far = t;
    // Byte 8 is the top byte of the subtable offset, which turns 12 into 0x7F00000C, far past the
    // end of the table.
    far[8] = char(0x7F);
    EXPECT_TRUE(ReadCmapRanges(far).empty());
    QByteArray many = t;
    // Six bytes into the subtable stands the doubled segment count. It changes from 6 to 0x7F06,
    // which stands for 16,259 segments in a table of 52 bytes.
    many[12 + 6] = char(0x7F);
    EXPECT_TRUE(ReadCmapRanges(many).empty());
    EXPECT_TRUE(ReadCmapRanges(QByteArray()).empty());
    // A real font's map.
    QFile f(::TestFontPath("dejavu/DejaVuSans.ttf"));
    const int id = QFontDatabase::addApplicationFont(f.fileName());
    ASSERT_GE(id, 0);
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    // The reference is kept on purpose: the last check compares its address with that of a second
    // call.
    const std::vector<TWPUnicodeRange>& r = FontUnicodeRanges(family);
    ASSERT_FALSE(r.empty());
    uint64_t covered = 0;
    for (const auto& x : r)
        covered += x.Count;
    EXPECT_GT(covered, 3000u);
    EXPECT_EQ(&FontUnicodeRanges(family), &r) << "kept per family";
}

// An editor holding the single letter x with the cursor behind it, so whatever the dialog inserts
// is appended to the paragraph. Both test fonts are registered from files, so the tests do not
// depend on what is installed.
struct SymFixture {
    SymFixture() {
        edit = ShownEditor::Make<TWPCustomRichText>();
        FillAndFormat(*edit, {QStringLiteral("x")}, 12240, 15840, &device);
        par = edit->Memo()->Body()->FirstPar();
        edit->TextCursor()->MoveTo(par, 1);
        dlg.SetEditBox(edit.get());
        const int id = QFontDatabase::addApplicationFont(::TestFontPath("noto/NotoColorEmoji.ttf"));
        emojiFamily = QFontDatabase::applicationFontFamilies(id).value(0);
        // The dialog asks for the emoji font by its fixed name, and this leads the name to the
        // font loaded from the file. The substitution stays in force after the fixture is gone.
        QFont::insertSubstitution(QString::fromLatin1(WPEmojiFontName), emojiFamily);
        const int dejavu =
            QFontDatabase::addApplicationFont(::TestFontPath("dejavu/DejaVuSans.ttf"));
        textFamily = QFontDatabase::applicationFontFamilies(dejavu).value(0);
    }
    testing::EditingEngineUnit unit;
    testing::LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
    TParagraph* par = nullptr;
    // Members are destroyed in reverse order, so the dialog goes before the editor it points to,
    // and the editor before the measuring device it was formatted with.
    TWPSymbolDlgEx dlg;
    QString emojiFamily;
    QString textFamily;
};

TEST(SymbolDialog, EmojiFontBySymbolOrAsText) {
    {
        SymFixture f;
        // With the colour-font output installed the emoji cells are drawn
        // once and kept.
        struct Hook {
            Hook() {
                // Returning true claims that the text was drawn although nothing is painted, so
                // the cells go through the caching path without a real colour font output.
                WPColorFontTextProc() = [](kesto::platform::Canvas*, int32_t, int32_t, const QRect&,
                                           const QString&) { return true; };
            }
            // The hook is process-wide. Clearing it in a destructor covers a failed ASSERT too,
            // which leaves the test early.
            ~Hook() { WPColorFontTextProc() = nullptr; }
        } hook;
        f.dlg.InsertMode = wpInsertEmojiAsSymbol;
        f.dlg.InitialFontName = QString::fromLatin1(WPEmojiFontName);
        ASSERT_TRUE(f.dlg.Execute());
        // The emoji glyphs are not painted here (see the hook above).
        f.edit->hide();
        TWPSymbolDialogEx* form = f.dlg.Form();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        const auto& list = form->CharacterGrid->CodePoints();
        ASSERT_FALSE(list.empty());
        EXPECT_LE(list.size(), 8192u);
        EXPECT_GT(*std::min_element(list.begin(), list.end()), 0x1F2FFu);
        EXPECT_TRUE(form->cmSubsets->isHidden());
        // The count before the insertion is also the index of the first new character, which is
        // where the object is looked up below.
        const int before = f.par->CharCount;
        form->DoubleClickCell(0);
        EXPECT_EQ(f.par->CharCount, before + 1) << "one symbol object";
        EXPECT_NE(f.par->GetObjectRef(before), nullptr);
        // Each visible cell is drawn once, then taken from the kept drawings.
        QImage page(form->CharacterGrid->viewport()->size(), QImage::Format_RGB32);
        {
            QPainter p(&page);
            form->CharacterGrid->PaintCells(p);
        }
        const int kept = int(form->CharacterGrid->FBitmapCache.size());
        EXPECT_EQ(kept, form->CharacterGrid->PaintedCells());
        EXPECT_TRUE(form->CharacterGrid->FBitmapCache.contains(list[0]));
        // A 1 x 1 drawing serves as a marker. If the second painting drew the cell again, the
        // marker would be replaced by a drawing of another size.
        form->CharacterGrid->FBitmapCache[list[0]] = QPixmap(1, 1);
        {
            QPainter p(&page);
            form->CharacterGrid->PaintCells(p);
        }
        EXPECT_EQ(int(form->CharacterGrid->FBitmapCache.size()), kept);
        EXPECT_EQ(form->CharacterGrid->FBitmapCache[list[0]].width(), 1)
            << "taken, not drawn again";
        form->close();
    }
    {
        SymFixture f;
        f.dlg.InsertMode = wpInsertAsText;
        f.dlg.InitialFontName = QString::fromLatin1(WPEmojiFontName);
        ASSERT_TRUE(f.dlg.Execute());
        f.edit->hide();
        TWPSymbolDialogEx* form = f.dlg.Form();
        form->hide();
        // isHidden tells whether the box itself was hidden, so the answer holds although the form
        // around it is not shown; isVisible would be false here in any case.
        EXPECT_FALSE(form->cmSubsets->isHidden());
        EXPECT_GT(form->cmSubsets->count(), 0);
        // A character above U+FFFF goes in as its surrogate pair.
        const auto& list = form->CharacterGrid->CodePoints();
        const auto it = std::find(list.begin(), list.end(), 0x1F600u);
        ASSERT_NE(it, list.end());
        const QString before = f.par->Text();
        form->DoubleClickCell(int(it - list.begin()));
        // The expected text grows by two UTF-16 units for the one character.
        EXPECT_EQ(f.par->Text(), before + QString::fromUtf16(u"\U0001F600"));
        form->close();
    }
}

TEST(SymbolDialog, RecentRowBackspaceAndTheCodeLabel) {
    SymFixture f;
    f.dlg.InitialFontName = f.textFamily;
    f.dlg.InsertMode = wpInsertAsText;
    ASSERT_TRUE(f.dlg.Execute());
    TWPSymbolDialogEx* form = f.dlg.Form();
    const auto& list = form->CharacterGrid->CodePoints();
    ASSERT_GE(list.size(), 20u);
    for (int i = 0; i < 14; ++i)
        form->DoubleClickCell(i);
    EXPECT_EQ(f.dlg.FMRUList.size(), 14);
    // The row shows 13 of the 14 remembered characters, and the newest one is the last of them.
    EXPECT_EQ(form->LastCharGrid->CodePoints().size(), 13u);
    EXPECT_EQ(form->LastCharGrid->CodePoints().back(), list[13]);
    // The next insertion first drops down to 13, then adds only a new line.
    form->DoubleClickCell(13);
    EXPECT_EQ(f.dlg.FMRUList.size(), 13);
    // Cell 13 was already the newest line. The list is cut to 13 first and the line is then found
    // in it, so nothing is added.
    EXPECT_EQ(f.dlg.FMRUList.count(RecentLine(f.textFamily, list[13])), 1);
    form->close();

    // "<<" after three insertions, three times.
    SymFixture g;
    g.dlg.InitialFontName = g.textFamily;
    ASSERT_TRUE(g.dlg.Execute());
    TWPSymbolDialogEx* h = g.dlg.Form();
    const QString start = g.par->Text();
    for (int i = 0; i < 3; ++i)
        h->DoubleClickCell(i);
    int presses = 0;
    // The button is enabled only while there is an insertion left to take back. The limit of 10
    // ends the loop if it never becomes disabled.
    while (h->BackSpace->isEnabled() && presses < 10) {
        h->BackSpace->click();
        ++presses;
    }
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(g.par->Text(), start);
    // Choosing a cell only selects it and updates the label; the paragraph is not changed.
    h->ChooseCell(0);
    EXPECT_EQ(h->CharCode->text(), SymbolCodeLabel(h->CharacterGrid->CodePointAt(0)));
    h->close();
}

TEST(SymbolDialog, DetachedChooserReturnsItsStartWithoutAClick) {
    TWPSymbolDlgEx dlg;
    // Without an editor the dialog acts as a plain chooser: Character and FontName carry the start
    // value in and the choice out.
    dlg.NotAttachedToEditBox = true;
    dlg.Modal = true;
    dlg.Character = '1';
    dlg.FontName = QStringLiteral("Wingdings");
    // The handler presses OK without touching a cell, so Execute must report success and hand back
    // exactly what it was given.
    OnNextModal([](QWidget* w) {
        auto* f = dynamic_cast<TWPSymbolDialogEx*>(w);
        ASSERT_NE(f, nullptr);
        f->OKButton->click();
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.Character, uint32_t('1'));
    EXPECT_EQ(dlg.FontName, QStringLiteral("Wingdings"));
}

TEST(SymbolDialog, WritingAttributesComeBackAfterTheDialog) {
    SymFixture f;
    f.dlg.Modal = true;
    f.dlg.InitialFontName = f.textFamily;
    // The record is packed: its fields are read into plain values.
    const int32_t before = f.edit->Attr().Font;
    // Starts out equal to before, so the later check for a difference also fails if the handler
    // never ran.
    int32_t during = before;
    OnNextModal([&](QWidget* w) {
        auto* form = dynamic_cast<TWPSymbolDialogEx*>(w);
        ASSERT_NE(form, nullptr);
        // The record the dialog works on is changed while it runs.
        TWPTAttrEmulator::TAttr changed = f.edit->Attr();
        changed.Font = before + 1;
        // The change is made while the dialog is open and the dialog is then cancelled. The old
        // attributes must come back even so.
        f.edit->SetAttr(changed);
        during = f.edit->Attr().Font;
        form->btnCancel->click();
    });
    f.dlg.Execute();
    const int32_t after = f.edit->Attr().Font;
    EXPECT_NE(during, before);
    EXPECT_EQ(after, before);
}

TEST(SymbolDialog, SubsetChoiceScrollsToItsFirstCharacter) {
    SymFixture f;
    QFile file(::TestFontPath("dejavu/DejaVuSans.ttf"));
    const int id = QFontDatabase::addApplicationFont(file.fileName());
    f.dlg.InitialFontName = QFontDatabase::applicationFontFamilies(id).value(0);
    ASSERT_TRUE(f.dlg.Execute());
    TWPSymbolDialogEx* form = f.dlg.Form();
    // With several subsets the last one starts well down the list, so the grid really has to
    // scroll.
    ASSERT_GT(form->cmSubsets->count(), 3);
    const int last = form->cmSubsets->count() - 1;
    const QString name = form->cmSubsets->itemText(last);
    form->cmSubsets->setCurrentIndex(last);
    // The handler is called directly, so it runs whichever of the box's signals the form listens
    // to.
    form->cmSubsetsChange();
    int index = -1;
    for (const TWinSubset& s : form->FWinSubsets)
        if (s.Name == name) index = s.Index;
    ASSERT_GE(index, 0);
    // The grid fills row by row, so the whole-number quotient is the row: with 20 columns, index
    // 105 stands in row 5. The scroll bar's maximum limits it, because a subset near the end
    // cannot reach the top of the view.
    const int row = index / form->CharacterGrid->Columns();
    EXPECT_EQ(form->CharacterGrid->TopRow(),
              std::min(row, form->CharacterGrid->verticalScrollBar()->maximum()));
    form->close();
}

TEST(SymbolDialog, RefusedWithoutEditorOrReadOnly) {
    // Execute refuses when there is no editor and the detached mode is off, and also when the
    // editor is read-only.
    TWPSymbolDlgEx none;
    EXPECT_FALSE(none.Execute());
    SymFixture f;
    f.edit->SetReadonly(true);
    EXPECT_FALSE(f.dlg.Execute());
}

} // namespace
} // namespace verbora

namespace verbora {
namespace {

TEST(SymbolDialog, PictureOfTheGridWithATextFont) {
    SymFixture f;
    f.dlg.InitialFontName = f.textFamily;
    ASSERT_TRUE(f.dlg.Execute());
    TWPSymbolDialogEx* form = f.dlg.Form();
    form->DoubleClickCell(33);
    form->ChooseCell(40);
    testing::Pump(5);
    testing::GrabToPng(form, QStringLiteral("symbol"));
    // Only the visible cells are painted.
    EXPECT_LE(form->CharacterGrid->PaintedCells(),
              form->CharacterGrid->Columns() *
                  (form->CharacterGrid->viewport()->height() / TWPSymbolGrid::kCell + 1));
    EXPECT_GT(form->CharacterGrid->PaintedCells(), 0);
    form->close();
}

} // namespace
} // namespace verbora
