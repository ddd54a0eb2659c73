// Display records of special text: change reports (only on change, with
// the right reformat flag), the linked values (double underline, marker
// colours, hot effects), hidden kinds through the document's set, copying
// for print and assignment, and the tag marker texts.
#include "doc_fixture.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

// The arguments of one change report. The sender is checked in the callback and therefore not
// kept.
struct Report {
    TWPSpecialCharacterAttrKind what;
    bool reformat;
};

// A record whose reports are collected.
class Watched {
public:
    // The callback captures this and compares the sender with the address of attr, so a Watched
    // has to stay where it was constructed and must not be copied or moved.
    explicit Watched(TWPSpecialCharacterAttrKind kind) : attr(kind) {
        attr._OnAttributeChanged = [this](TCharacterAttr* sender, TWPSpecialCharacterAttrKind what,
                                          bool reformat) {
            EXPECT_EQ(sender, &attr);
            reports.push_back({what, reformat});
        };
    }
    TCharacterAttrTags attr;
    std::vector<Report> reports;
};

// A new record leaves text styles at tsIgnore, has the hot look off and belongs to no document.
// Later tests build on these starting values.
TEST(SpecialTextAttr, CreatedWithPrintAndCharsetDefaults) {
    TCharacterAttr a(wpBookmarkedText);
    EXPECT_EQ(a.CharStyle(), wpBookmarkedText);
    EXPECT_TRUE(a.AlsoUseForPrintout());
    EXPECT_EQ(a.CodeTextCharset(), 1);
    EXPECT_EQ(a.Bold(), tsIgnore);
    EXPECT_FALSE(a.HotStyleIsActive());
    EXPECT_EQ(a.HotEffect(), wpeffNone);
    EXPECT_EQ(a.RTFDataCollection(), nullptr);
}

TEST(SpecialTextAttr, ReportsOnlyOnChangeWithTheReformatFlag) {
    struct Case {
        const char* name;
        std::function<void(TCharacterAttr&)> write;
        bool reformat;
    };
    // Bold, italic, superscript and subscript must ask for a reformat. Underline, strikeout and
    // the colour settings report a change but leave the flag false.
    const Case cases[] = {
        {"Bold", [](TCharacterAttr& a) { a.SetBold(tsTRUE); }, true},
        {"Italic", [](TCharacterAttr& a) { a.SetItalic(tsFALSE); }, true},
        {"SuperScript", [](TCharacterAttr& a) { a.SetSuperScript(tsTRUE); }, true},
        {"SubScript", [](TCharacterAttr& a) { a.SetSubScript(tsTRUE); }, true},
        {"Underline", [](TCharacterAttr& a) { a.SetUnderline(tsTRUE); }, false},
        {"StrikeOut", [](TCharacterAttr& a) { a.SetStrikeOut(tsTRUE); }, false},
        {"UseTextColor", [](TCharacterAttr& a) { a.SetUseTextColor(true); }, false},
        {"UseBackgroundColor", [](TCharacterAttr& a) { a.SetUseBackgroundColor(true); }, false},
        {"UnderlineColor", [](TCharacterAttr& a) { a.SetUnderlineColor(255); }, false},
        {"BackgroundColor", [](TCharacterAttr& a) { a.SetBackgroundColor(255); }, false},
        {"TextColor", [](TCharacterAttr& a) { a.SetTextColor(255); }, false},
        {"DoubleUnderline", [](TCharacterAttr& a) { a.SetDoubleUnderline(true); }, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh record, so the first write really differs from the default. A
        // shared record could already hold the value and would then report nothing.
        Watched w(wpHyperlink);
        c.write(w.attr);
        ASSERT_EQ(w.reports.size(), 1u) << c.name;
        EXPECT_EQ(w.reports[0].what, wpHyperlink) << c.name;
        EXPECT_EQ(w.reports[0].reformat, c.reformat) << c.name;
        c.write(w.attr); // the same value again
        EXPECT_EQ(w.reports.size(), 1u) << c.name;
    }
    // Writes without reports.
    Watched w(wpHyperlink);
    // These setters change values too, yet stay silent. Code that needs a repaint after them
    // cannot rely on the callback.
    w.attr.SetCodeTextColor(5);
    w.attr.SetHotTextColor(7);
    w.attr.SetHotEffect(wpeffOutline);
    w.attr.SetNotUsedForSpellAsYouGo(true);
    w.attr.SetStrikeOutColor(9);
    EXPECT_TRUE(w.reports.empty());
}

TEST(SpecialTextAttr, UnderlineColourReportsOnlyWhileUnderlined) {
    for (TThreeState u : {tsIgnore, tsFALSE, tsTRUE}) {
        Watched w(wpHyperlink);
        w.attr.SetUnderline(u);
        // Setting the underline state can itself send a report, so the list is emptied to leave
        // only what the next call sends.
        w.reports.clear();
        w.attr.SetUseUnderlineColor(true);
        // The value is stored in all three underline states. Only the report depends on the text
        // being underlined.
        EXPECT_TRUE(w.attr.UseUnderlineColor());
        EXPECT_EQ(w.reports.size(), u == tsTRUE ? 1u : 0u) << int(u);
        if (!w.reports.empty()) {
            EXPECT_FALSE(w.reports[0].reformat);
        }
    }
}

TEST(SpecialTextAttr, LinkedValues) {
    Watched w(wpHyperlink);
    // Starts from an explicit tsFALSE so that the forced change to tsTRUE can be seen.
    w.attr.SetUnderline(tsFALSE);
    w.reports.clear();
    w.attr.SetDoubleUnderline(true);
    EXPECT_EQ(w.attr.Underline(), tsTRUE);
    // Two values changed, the double underline and the underline it forces, but listeners get a
    // single report.
    EXPECT_EQ(w.reports.size(), 1u);
    w.attr.SetDoubleUnderline(false);
    // The link works one way: switching the double underline off leaves the single underline on.
    EXPECT_EQ(w.attr.Underline(), tsTRUE);

    // Marker and text colour move together for three kinds only.
    for (TWPSpecialCharacterAttrKind k : {wpFootnote, wpInsertpoints, wpFieldTextObjects}) {
        // The pair is tested in both directions, since each setter has to carry its value over to
        // the other colour.
        TCharacterAttr a(k);
        a.SetTextColor(255);
        EXPECT_EQ(a.CodeTextColor(), TColor(255)) << int(k);
        a.SetCodeTextColor(0x8000);
        EXPECT_EQ(a.TextColor(), TColor(0x8000)) << int(k);
    }
    TCharacterAttr link(wpHyperlink);
    link.SetTextColor(255);
    // A hyperlink record keeps the two colours apart: the marker colour stays 0 when the text
    // becomes 255, and the text stays 255 when the marker becomes 0x80.
    EXPECT_EQ(link.CodeTextColor(), TColor(0));
    link.SetCodeTextColor(0x80);
    EXPECT_EQ(link.TextColor(), TColor(255));

    // Hot colours switch the hot look on, even with the same value.
    TCharacterAttr hot(wpHyperlink);
    // Writes back the colour already held. The setter must not return early on an equal value,
    // because activating the hot look is part of its work.
    hot.SetHotTextColor(hot.HotTextColor());
    EXPECT_TRUE(hot.HotStyleIsActive());
    TCharacterAttr hotBack(wpHyperlink);
    hotBack.SetHotBackgroundColor(3);
    EXPECT_TRUE(hotBack.HotStyleIsActive());
    EXPECT_EQ(hotBack.HotBackgroundColor(), TColor(3));

    // Effects pick their colour; none changes nothing else.
    TCharacterAttr fx(wpHyperlink);
    fx.SetHotEffect(wpeffPopup);
    EXPECT_TRUE(fx.HotStyleIsActive());
    EXPECT_EQ(fx.HotEffectColor(), TColor(0xFF00000F));
    // Choosing no effect neither turns the hot look off nor resets the colour that the popup
    // effect chose.
    fx.SetHotEffect(wpeffNone);
    EXPECT_TRUE(fx.HotStyleIsActive());
    EXPECT_EQ(fx.HotEffectColor(), TColor(0xFF00000F));
    fx.SetHotEffect(wpeffOutline);
    EXPECT_EQ(fx.HotEffectColor(), TColor(0x00FFFF));
    // The text colour effect brings no colour of its own, so a colour set beforehand survives.
    // Popup and outline replace the colour instead.
    fx.SetHotEffectColor(0x123);
    fx.SetHotEffect(wpeffTextColor);
    EXPECT_EQ(fx.HotEffectColor(), TColor(0x123));
}

TEST(SpecialTextAttr, HiddenLivesInTheDocumentsSet) {
    TCharacterAttr loose(wpProtectedText);
    int reports = 0;
    loose._OnAttributeChanged = [&](TCharacterAttr*, TWPSpecialCharacterAttrKind, bool) {
        ++reports;
    };
    // Hidden is stored in a document's set. A record without a document has nowhere to keep it, so
    // the write has no effect and sends no report.
    loose.SetHidden(true);
    EXPECT_FALSE(loose.Hidden());
    EXPECT_EQ(reports, 0);

    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* plain = body->FirstPar();
    plain->SetText("plain");
    TParagraph* withObj = body->AppendNewPar(true);
    withObj->SetText("x");
    // The placeholder character must be in the text before SetObjectRef can tie an object to it.
    // Inserted at 0, it moves the "x" to position 1.
    withObj->InsertQuickly(0, QString(QChar(WPObjCharSingle)), 0);
    withObj->SetObjectRef(0, new TWPTextObj());
    ASSERT_FALSE(withObj->CharObjectIndex().empty());
    // New paragraphs may already carry paprMustInit. Clearing it everywhere means that any mark
    // found later was set by SetHidden.
    for (TParagraph* p = f.doc.FirstPar(); p; p = p->globalnext())
        p->prop.erase(paprMustInit);

    TCharacterAttr a(wpProtectedText);
    a.SetRTFDataCollection(&f.doc);
    std::vector<bool> flags;
    a._OnAttributeChanged = [&](TCharacterAttr*, TWPSpecialCharacterAttrKind what, bool r) {
        EXPECT_EQ(what, wpProtectedText);
        flags.push_back(r);
    };
    a.SetHidden(true);
    EXPECT_TRUE(a.Hidden());
    EXPECT_TRUE(f.doc.HiddenAtttrFlags().contains(wpProtectedText));
    EXPECT_EQ(flags, std::vector<bool>{true});
    // Hiding a kind marks the paragraph that holds an object for a new initialisation, while the
    // paragraph with plain text keeps its state.
    EXPECT_TRUE(withObj->prop.contains(paprMustInit));
    EXPECT_FALSE(plain->prop.contains(paprMustInit));
    // Repeating the same value finds the kind already in the set and sends no second report.
    a.SetHidden(true);
    EXPECT_EQ(flags.size(), 1u);
    // The set is the one truth.
    TWPSpecialCharacterAttrKinds set = f.doc.HiddenAtttrFlags();
    set.erase(wpProtectedText);
    f.doc.SetHiddenAtttrFlags(set);
    // The set was changed without going through the record, and the record follows at once because
    // Hidden reads the set and keeps no copy.
    EXPECT_FALSE(a.Hidden());
}

TEST(SpecialTextAttr, CopyPrintPropsAndAssignKeepWhatTheyShould) {
    DocumentFixture f;
    TCharacterAttrTags src(wpHyperlink);
    src.SetRTFDataCollection(&f.doc);
    src.SetBold(tsTRUE);
    src.SetUnderline(tsFALSE);
    src.SetUseTextColor(true);
    src.SetTextColor(0x11);
    src.SetBackgroundColor(0x22);
    src.SetAlsoUseForPrintout(false);
    // Puts only wpHyperlink into the document's set. The print record below has another kind, so
    // it is still visible until the copy hides it as well.
    src.SetHidden(true);
    // Comes after SetUnderline(tsFALSE) and overrides it, so the source ends up with tsTRUE for
    // its underline.
    src.SetDoubleUnderline(true);
    src.SetStrikeOutColor(0x33);
    src.SetHotTextColor(0x44);
    src.SetUseHotTextColor(true);
    src.SetHotBackgroundColor(0x55);
    src.SetHotEffect(wpeffPopup);
    src.SetCodeOpeningText("[x]");

    TCharacterAttrTags print(wpBookmarkedText);
    print.SetRTFDataCollection(&f.doc);
    int reports = 0;
    print._OnAttributeChanged = [&](TCharacterAttr*, TWPSpecialCharacterAttrKind, bool) {
        ++reports;
    };
    print.CopyPrintProps(&src);
    EXPECT_EQ(print.Bold(), tsTRUE);
    EXPECT_EQ(print.Underline(), tsTRUE); // the source's double underline forced it
    EXPECT_EQ(print.TextColor(), TColor(0x11));
    EXPECT_EQ(print.BackgroundColor(), TColor(0x22));
    EXPECT_FALSE(print.AlsoUseForPrintout());
    EXPECT_TRUE(print.Hidden());
    // Bold, underline and colours changed as well but were copied without reports. Hidden is the
    // exception, as it changes the document's set.
    EXPECT_EQ(reports, 1); // only the hidden change reports
    // Double underline, hot colours and strikeout colour are not part of the print copy and keep
    // the defaults of the new record.
    EXPECT_FALSE(print.DoubleUnderline());
    EXPECT_EQ(print.HotTextColor(), TColor(0));
    EXPECT_EQ(print.StrikeOutColor(), TColor(0));

    TCharacterAttrTags target(wpBookmarkedText);
    target.SetCodeOpeningText("[b]");
    target.SetStrikeOutColor(0x66);
    // Assign takes the hot colours and the active hot look, which the print copy leaves out. The
    // target keeps its own kind, marker texts, strikeout colour, hot effect and double underline.
    target.Assign(&src);
    EXPECT_EQ(target.CharStyle(), wpBookmarkedText);
    EXPECT_EQ(target.CodeOpeningText(), QStringLiteral("[b]"));
    EXPECT_EQ(target.StrikeOutColor(), TColor(0x66));
    EXPECT_EQ(target.HotEffect(), wpeffNone);
    EXPECT_FALSE(target.DoubleUnderline());
    EXPECT_EQ(target.HotTextColor(), TColor(0x44));
    EXPECT_TRUE(target.UseHotTextColor());
    EXPECT_EQ(target.HotBackgroundColor(), TColor(0x55));
    EXPECT_TRUE(target.HotStyleIsActive());
    EXPECT_FALSE(target.Hidden()); // no document: cannot be hidden
    // A null source is accepted and leaves the values as they were.
    target.Assign(nullptr);
    EXPECT_EQ(target.HotTextColor(), TColor(0x44));
    // Since Assign keeps the kind, changing it takes this separate call.
    target.__SetFCharStyle(wpHyperlink);
    EXPECT_EQ(target.CharStyle(), wpHyperlink);
}

// The object's mode picks the template: pairwise and opening, pairwise and closing, or the single
// text when no mode is set. %N, %S, %Y and %P then stand for name, source, style name and
// parameters.
TEST(SpecialTextAttr, MarkerTextsFillTheFirstPlaceholders) {
    TCharacterAttrTags a(wpSPANStyle);
    a.SetCodeOpeningText("[%N|%S|%Y|%P|%N]");
    a.SetCodeClosingText("[/%N]");
    a.SetCodeSingularText("[single]");
    TWPTextObj obj;
    obj.SetName("Intro");
    obj.SetSource("http://x/%N");
    obj.SetStyleName("Rot");
    obj.SetParams("p=1");
    obj.SetMode({wpobjUsedPairwise, wpobjIsOpening});
    // Only the first %N is filled with "Intro". The one at the end stays, and so does the one that
    // arrives inside the source text, so inserted values are not expanded again.
    EXPECT_EQ(a.CodeText(&obj), QStringLiteral("[Intro|http://x/%N|Rot|p=1|%N]"));
    obj.SetMode({wpobjUsedPairwise, wpobjIsClosing});
    EXPECT_EQ(a.CodeText(&obj), QStringLiteral("[/Intro]"));
    obj.SetMode({});
    EXPECT_EQ(a.CodeText(&obj), QStringLiteral("[single]"));
    // Without an object there is no mode to choose a template by, and the result is an empty
    // string, not the single text.
    EXPECT_EQ(a.CodeText(nullptr), QString());
}

} // namespace
