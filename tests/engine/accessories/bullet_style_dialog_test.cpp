/*
 * Tests the bullet style form, which edits the numbering codes of a text style record, and the
 * rule functions that translate between its type list and the stored modes. The rules are checked
 * by tables. The form tests fill a record in BulletStyleFixture, let Run open the form on it with
 * a callback that plays the user, and then read the codes back. The record changes on OK only, so
 * the result of Run and the codes are checked together.
 */
#include "../editor/rtf_edit_fixture.h"
#include "german_texts.h"
#include "modal_dialogs.h"

#include "engine/accessories/bullet_style_dialog.h"
#include "engine/accessories/outline_def_dialog.h"
#include "engine/accessories/symbol_dialog.h"
#include "engine/accessories/value_edit.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"
#include "engine/model/text_style.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verbora {
namespace {

TEST(BulletStyleRules, TypeItemsModesAndTheBullet) {
    struct ItemCase {
        std::optional<int32_t> mode;
        int item;
    };
    // Modes 1, 3 and 5 sit two places further down the list, so 3 gives item 5, while 24 and 19
    // take items 1 and 2. Modes 7, 15 and 23 have no item and give -1, meaning no selection. A
    // missing mode and values such as 9, 25 or -3 fall back to the blank item 0.
    const ItemCase items[] = {
        {std::nullopt, 0}, {0, 0},   {1, 3},   {3, 5}, {5, 7},  {24, 1}, {19, 2},
        {7, -1},           {15, -1}, {23, -1}, {9, 0}, {25, 0}, {-3, 0}};
    for (const ItemCase& c : items)
        EXPECT_EQ(BulletStyleItemOfMode(c.mode), c.item) << c.mode.value_or(-99);
    struct ModeCase {
        int item;
        int32_t stored, written;
    };
    // The reverse way: item 0 writes 0 even over a stored 5, and no selection (-1) writes the
    // stored mode back, so opening and confirming the form does not lose a mode the list cannot
    // show.
    const ModeCase modes[] = {{0, 5, 0}, {1, 0, 24}, {2, 0, 19}, {3, 0, 1},  {4, 0, 2},
                              {5, 0, 3}, {6, 0, 4},  {7, 0, 5},  {-1, 7, 7}, {-1, 23, 23}};
    for (const ModeCase& c : modes)
        EXPECT_EQ(BulletStyleModeOfItem(c.item, c.stored), c.written) << c.item;
    const QString bullet(QChar(u'\u2022'));
    // Items 1 and 2 supply a bullet only when the text before is empty. A text already there is
    // kept, and other items leave an empty text empty.
    EXPECT_EQ(BulletStyleTextBeforeForItem(1, QString()), bullet);
    EXPECT_EQ(BulletStyleTextBeforeForItem(2, QString()), bullet);
    EXPECT_EQ(BulletStyleTextBeforeForItem(2, QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(BulletStyleTextBeforeForItem(3, QString()), QString());
    EXPECT_EQ(BulletStyleTextBeforeForItem(0, QString()), QString());
}

struct BulletStyleFixture {
    BulletStyleFixture() : record(&props) {}
    // Runs EditStyleNums with act driving the shown form.
    bool Run(const std::function<void(TWPBulletStyleDialog*)>& act) {
        // Each run uses a new form. The handler is queued before EditStyleNums blocks, and it
        // cancels a form the callback left open. The result is true after OK.
        auto form = MakeWPForm<TWPBulletStyleDialog>();
        OnNextModal([act](QWidget* w) {
            auto* f = dynamic_cast<TWPBulletStyleDialog*>(w);
            ASSERT_NE(f, nullptr);
            act(f);
            if (f->isVisible()) f->btnCancel->click();
        });
        return form->EditStyleNums(&record);
    }
    void FillRecord() {
        record.ASet(WPAT_NumberMode, 3);
        record.ASetStringProp(WPAT_NumberTEXTB, QStringLiteral("("));
        record.ASetStringProp(WPAT_NumberTEXTA, QStringLiteral(")"));
        // The record stores the font as an index into the font table of props, so reading it back
        // needs the same props.
        record.ASet(WPAT_NumberFONT, props.AddFontName(QStringLiteral("Wingdings")));
        // The size is kept in hundredths: 1200 is shown as 12 in the form, and choosing 9 stores
        // 900.
        record.ASet(WPAT_NumberFONTSIZE, 1200);
        record.ASetColor(WPAT_NumberFONTColor, TColor(0x0000FF));
        record.ASet(WPAT_NumberINDENT, 360);
        record.ASet(WPAT_NumberFLAGS, 2);
        // Not a numbering code. It is here to show that the form leaves other attributes alone.
        record.ASet(WPAT_IndentLeft, 720);
    }
    QString Str(uint8_t code) {
        QString t;
        // A marker text is returned for a missing string, so it cannot be mistaken for an empty
        // one.
        return record.AGetStringProp(code, t) ? t : QStringLiteral("<none>");
    }
    // Must stay above the record, which receives its address on construction and has to be
    // destroyed first.
    TWPRTFProps props;
    TWPTextStyle record;
};

TEST(BulletStyleForm, BlankTypeRemovesEveryNumberingCode) {
    BulletStyleFixture fx;
    fx.FillRecord();
    fx.record.ASet(WPAT_Number_Group, 4);
    fx.record.ASet(WPAT_Number_STARTAT, 3);
    EXPECT_TRUE(fx.Run([](TWPBulletStyleDialog* f) {
        f->SetStyle(0);
        f->btnOK->click();
    }));
    // Walks the code range from WPAT_NumberMode to WPAT_Number_RES3, so the codes set only in this
    // test are covered too. The left indent lies outside it and stays.
    for (int code = WPAT_NumberMode; code <= WPAT_Number_RES3; ++code)
        EXPECT_FALSE(fx.record.AHasAttrib(uint8_t(code))) << code;
    EXPECT_EQ(fx.record.AGetDef(WPAT_IndentLeft, 0), 720);
}

TEST(BulletStyleForm, UnchangedOkWritesTheSameCodesBack) {
    BulletStyleFixture fx;
    fx.FillRecord();
    QString type, before, after, font, size;
    bool legal = false;
    EXPECT_TRUE(fx.Run([&](TWPBulletStyleDialog* f) {
        type = f->SelectType->currentText();
        before = f->EditTextB->text();
        after = f->EditTextA->text();
        font = f->GetFontName();
        size = f->cbxFontSize->currentText();
        legal = f->CheckUsePrev->isChecked();
        // The indent is shown in centimetres; unchanged, it is not read
        // back through that rounding.
        f->btnOK->click();
    }));
    // Mode 3 selects item 5 of the list, shown with this text. Flag 2 appears as the ticked check
    // box.
    EXPECT_EQ(type, QStringLiteral("i ii iii iv"));
    EXPECT_EQ(before, QStringLiteral("("));
    EXPECT_EQ(after, QStringLiteral(")"));
    EXPECT_EQ(font, QStringLiteral("Wingdings"));
    EXPECT_EQ(size, QStringLiteral("12"));
    EXPECT_TRUE(legal);
    EXPECT_EQ(fx.record.AGetDef(WPAT_NumberMode, 0), 3);
    EXPECT_EQ(fx.Str(WPAT_NumberTEXTB), QStringLiteral("("));
    EXPECT_EQ(fx.Str(WPAT_NumberTEXTA), QStringLiteral(")"));
    EXPECT_EQ(fx.props.GetFontName(fx.record.AGetDef(WPAT_NumberFONT, -1)),
              QStringLiteral("Wingdings"));
    EXPECT_EQ(fx.record.AGetDef(WPAT_NumberFONTSIZE, 0), 1200);
    EXPECT_EQ(fx.record.AGetColor(WPAT_NumberFONTColor), TColor(0x0000FF));
    EXPECT_EQ(fx.record.AGetDef(WPAT_NumberINDENT, 0), 360);
    EXPECT_EQ(fx.record.AGetDef(WPAT_NumberFLAGS, 0), 2);
}

TEST(BulletStyleForm, CancelLeavesTheRecord) {
    BulletStyleFixture fx;
    fx.FillRecord();
    // The copy shares the font table with the record, so equal font indexes mean equal fonts in
    // the comparison.
    TWPTextStyle copy(&fx.props);
    copy.Assign(&fx.record);
    EXPECT_FALSE(fx.Run([](TWPBulletStyleDialog* f) {
        f->SetStyle(6);
        f->EditTextA->setText(QStringLiteral("]"));
        f->EditIndent->SetValueAndNotify(1440);
        f->SetUsePrev(false);
        f->btnCancel->click();
    }));
    EXPECT_TRUE(fx.record.AIsEqual(&copy));
}

TEST(BulletStyleForm, TypeChoiceFontCharsetAndAKindBeyondTheList) {
    BulletStyleFixture fx;
    QString bulletAfterStar, keptAfterPlus;
    int starCharset = 0, arialCharset = 0;
    EXPECT_TRUE(fx.Run([&](TWPBulletStyleDialog* f) {
        f->SelectType->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which Qt sends only for a choice by
        // the user, so the signal is emitted by hand to run the form's handler.
        Q_EMIT f->SelectType->activated(1);
        bulletAfterStar = f->EditTextB->text();
        f->EditTextB->setText(QStringLiteral("-"));
        f->SelectType->setCurrentIndex(2);
        Q_EMIT f->SelectType->activated(2);
        keptAfterPlus = f->EditTextB->text();
        // A symbol font switches the edits to the symbol charset, and clearing the name returns
        // them to the default one. Since the name ends up empty, no font code is written.
        f->SetFontName(QStringLiteral("Wingdings"));
        starCharset = f->EditTextB->property(kEditCharsetProperty).toInt();
        f->SetFontName(QString());
        arialCharset = f->EditTextA->property(kEditCharsetProperty).toInt();
        // The unit is set to twips first, so that 500 is taken as it is and not read in the unit
        // shown before.
        f->EditIndent->SetUnitType(euTwips);
        f->EditIndent->SetValueAndNotify(500);
        f->cbxFontSize->setCurrentIndex(f->cbxFontSize->findText(QStringLiteral("9")));
        f->btnOK->click();
    }));
    EXPECT_EQ(bulletAfterStar, QString(QChar(u'\u2022')));
    EXPECT_EQ(keptAfterPlus, QStringLiteral("-"));
    EXPECT_EQ(starCharset, kSymbolCharset);
    EXPECT_EQ(arialCharset, kDefaultCharset);
    EXPECT_EQ(fx.record.AGetDef(WPAT_NumberMode, 0), 19);
    EXPECT_EQ(fx.Str(WPAT_NumberTEXTB), QStringLiteral("-"));
    EXPECT_FALSE(fx.record.AHasAttrib(WPAT_NumberTEXTA));
    EXPECT_FALSE(fx.record.AHasAttrib(WPAT_NumberFONT));
    EXPECT_FALSE(fx.record.AHasAttrib(WPAT_NumberFONTColor));
    EXPECT_EQ(fx.record.AGetDef(WPAT_NumberINDENT, 0), 500);
    EXPECT_EQ(fx.record.AGetDef(WPAT_NumberFONTSIZE, 0), 900);

    // A stored mode whose item the list does not show stays what it was.
    BulletStyleFixture seven;
    seven.record.ASet(WPAT_NumberMode, 7);
    int shown = 0;
    EXPECT_TRUE(seven.Run([&](TWPBulletStyleDialog* f) {
        shown = f->SelectType->currentIndex();
        f->btnOK->click();
    }));
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(seven.record.AGetDef(WPAT_NumberMode, 0), 7);
}

TEST(BulletStyleForm, SymbolAndColourButtons) {
    BulletStyleFixture fx;
    fx.record.ASet(WPAT_NumberMode, 24);
    EXPECT_TRUE(fx.Run([&](TWPBulletStyleDialog* f) {
        uint32_t start = 0;
        // Queued inside the callback because the button opens the symbol chooser on top of this
        // form. The click returns only after that dialog has closed, so start is set by then.
        OnNextModal([&start](QWidget* w) {
            auto* s = dynamic_cast<TWPSymbolDialogEx*>(w);
            ASSERT_NE(s, nullptr);
            start = s->FCurrentChar;
            s->SelectFont(QStringLiteral("Symbol"));
            s->FCurrentChar = 0xB7;
            s->OKButton->click();
        });
        f->btnSelectSymbol->click();
        EXPECT_EQ(start, uint32_t('1'));
        OnNextModal([](QWidget* w) {
            auto* c = dynamic_cast<QColorDialog*>(w);
            ASSERT_NE(c, nullptr);
            c->setCurrentColor(QColor(0, 128, 0));
            c->accept();
        });
        // Despite its name this button opens the colour dialog. The colour chosen there shows at
        // once in the edit, but reaches the record only with OK.
        f->btnSelectFont->click();
        EXPECT_EQ(f->EditTextA->palette().color(QPalette::Text), QColor(0, 128, 0));
        f->btnOK->click();
    }));
    EXPECT_EQ(fx.Str(WPAT_NumberTEXTB), QString(QChar(0xB7)));
    EXPECT_EQ(fx.props.GetFontName(fx.record.AGetDef(WPAT_NumberFONT, -1)),
              QStringLiteral("Symbol"));
    EXPECT_EQ(ColorToQColor(fx.record.AGetColor(WPAT_NumberFONTColor)), QColor(0, 128, 0));
    EXPECT_EQ(fx.record.AGetDef(WPAT_NumberMode, 0), 24);
}

TEST(BulletStyleForm, GermanForm) {
    testing::GermanTexts german;
    BulletStyleFixture fx;
    fx.FillRecord();
    // The texts are copied inside the callback because the form is local to Run and gone when it
    // returns.
    QString title, legal, cancel;
    fx.Run([&](TWPBulletStyleDialog* f) {
        title = f->windowTitle();
        legal = f->CheckUsePrev->text();
        cancel = f->btnCancel->text();
        testing::Pump(5);
        testing::GrabToPng(f, QStringLiteral("bullet_style"));
        f->btnCancel->click();
    });
    EXPECT_EQ(title, QStringLiteral("Aufzählungszeichen"));
    EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));
    EXPECT_TRUE(legal.startsWith(QStringLiteral("Gegliedert")));
}

} // namespace
} // namespace verbora
