// Everything a document holds survives the program's own format: each
// character attribute code with values that matter (0 where it differs
// from "not set", the colour index 0 against black, the underline colour
// kept as index + 1, a lowered baseline), each paragraph attribute code on
// a paragraph, a table, a row and a cell, each paragraph property, and each
// property and state of a text object (a field's lock, its result, modes,
// frames, sizes, positions, its own style), written, read into a new
// document and compared with the original by what they mean, not by the
// numbers of the document's tables.
#include "format_fixture.h"

#include "engine/formats/native_format.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/number_styles.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <functional>

namespace verbora {
namespace {

using testing::Document;
using testing::ReadAs;
using testing::WriteAs;

// Builds small documents in memory, writes them as VERBORA, reads the bytes into a fresh document
// and compares text pictures of both. The picture functions turn table indices into names, colours
// and nested style text, because two documents may number the same font or colour differently.
// Each test fills a list of cases, and ExpectAllKept runs them one by one through RoundTrip.
// RoundTrip takes one picture before the case's change, one after it and one of the reread
// document. Cases run long after they are listed, so their functions hold copies and look up
// indices in the document handed to them. The last test starts from RTF text instead of a case.
class NativeRoundTrip : public ::testing::Test {
protected:
    testing::FormatUnits units;
};

// ---- pictures by meaning -----------------------------------------------------

// A colour index as what it shows: the automatic colour, the table's black,
// or the colour.
QString ColorMeaning(TWPRTFProps* props, int32_t index) {
    // Index 0 and the table's black are answered before the colour value is looked up, which keeps
    // automatic and black apart in the picture. Other indices become their HTML colour, so the
    // same colour at index 5 in one document and 8 in another compares equal.
    if (index == 0) return QStringLiteral("auto");
    if (index == props->BlackColorIndex) return QStringLiteral("black");
    return ColorToHTML(props->GetColorTable(index));
}

// Only codes that answer HasCode appear, so a code set to 0 reads "code=0" while an unset one
// leaves no trace. The zero cases depend on that difference: a writer that drops a 0 as if it were
// unset changes the picture.
QString CharMeaning(TWPRTFProps* props, const TWPCharAttr& ca) {
    QStringList out;
    for (int code = 1; code <= WPCharAttrCodeCount; ++code) {
        if (!ca.HasCode(code)) continue;
        const int32_t v = ca.Value(code);
        QString value = QString::number(v);
        // Fonts, colours and styles are numbers into tables of one document, so the name or colour
        // is printed instead of the number. The underline colour is stored one higher than its
        // index: 0 reads "text", 1 reads "auto", and BlackColorIndex + 1 reads "black".
        if (code == WPAT_CharFont)
            value = props->GetFontName(v);
        else if (code == WPAT_CharColor || code == WPAT_CharBGColor)
            value = ColorMeaning(props, v);
        else if (code == WPAT_UnderlineColor)
            value = v == 0 ? QStringLiteral("text") : ColorMeaning(props, v - 1);
        else if (code == WPAT_CharStyleSheet && props->ParStyles())
            value = props->ParStyles()->GetStyle(v) ? props->ParStyles()->GetStyle(v)->Name()
                                                    : QStringLiteral("?");
        out << QString::number(code) + u'=' + value;
    }
    return out.join(u',');
}

// The word refers to attributes kept by the given props, so it must come from the same document.
// Without index bits the result is empty and the flags are not looked at. Otherwise the top eight
// bits are added as a plain number: a word with 0x02 in its highest byte ends in "flags=2".
QString CharMeaning(TWPRTFProps* props, uint32_t word) {
    if ((word & WPCharAttrIndexBits) == 0) return QString();
    TWPStoredCharAttrInterface a(props);
    a.SetCharAttr(word);
    return CharMeaning(props, a.CA()) + QStringLiteral(" flags=") + QString::number(word >> 24);
}

// Declared ahead because the two functions call each other: WordMeaning writes out a numbering
// style through StyleMeaning, and StyleMeaning uses WordMeaning for each of its values.
QString StyleMeaning(TWPTextStyle* style);

// Codes with a reading of their own are tested first, then those whose record in the code table
// names a kind of value. What is left prints as a number. A code added with a table index as its
// value needs a branch here, or equal documents may compare as different.
QString WordMeaning(TWPTextStyle* style, uint8_t code, int32_t v) {
    TWPRTFProps* props = style->RTFProps();
    const TWPCodeNameRec* rec = WPCodeNameRec(code);
    // The id of a numbering style may change on reading, so the content of the style stands in the
    // picture in place of the id. A level or bracket lost inside the style therefore shows at the
    // paragraph that uses it.
    if (code == WPAT_NumberStyle) {
        TWPRTFStyleElement* e = props->NumberStyles()->GetStyle(v);
        return e ? QStringLiteral("num(") + StyleMeaning(e->TextStyle()) + u')'
                 : QStringLiteral("num?");
    }
    if (code == WPAT_CharStyleSheet) {
        TWPRTFStyleElement* e = props->ParStyles()->GetStyle(v);
        return e ? e->Name() : QStringLiteral("?");
    }
    if (code == WPAT_UnderlineColor)
        return v == 0 ? QStringLiteral("text") : ColorMeaning(props, v - 1);
    // Codes without a record end here, so the lines below may use rec without a further test.
    if (!rec) return QString::number(v);
    if (rec->exp == wpexFONT) return props->GetFontName(v);
    if (rec->exp == wpexCOLOR || code == WPAT_NumberFONTColor) return ColorMeaning(props, v);
    if (rec->exp == wpexSTRING || code == WPAT_STYLE_NEXT || code == WPAT_STYLE_BASE_NAME)
        return u'\'' + style->ANumberToString(v) + u'\'';
    return QString::number(v);
}

// Accepts null and answers with empty text, which lets ObjectMeaning pass the style of an object
// that has none.
QString StyleMeaning(TWPTextStyle* style) {
    if (!style) return QString();
    QStringList out;
    for (int i = 0; i < style->_AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t v = 0;
        style->_AGetWPAT_GetValue(i, code, v);
        out << QString::number(code) + u'=' + WordMeaning(style, code, v);
    }
    // The order in which a style stores its attributes carries no meaning and may differ after
    // reading. The sort is by text, so "10=" comes before "9=", which does no harm as both
    // pictures are sorted alike. Tab stops are added after the sort and keep their stored order,
    // so a changed order of tabs counts as a difference.
    out.sort();
    for (int i = 0; i < style->TabstopCount(); ++i) {
        int32_t pos = 0, color = 0;
        TTabFill fill{};
        TTabKind kind{};
        style->TabstopGet(i, pos, color, fill, kind);
        // The parts are position, kind, fill and colour. The first stop of the "tab stops" case
        // starts with "tab720/" and ends in "/black"; the second, with colour index 0, ends in
        // "/auto".
        out << QStringLiteral("tab%1/%2/%3/%4")
                   .arg(pos)
                   .arg(int(kind))
                   .arg(int(fill))
                   .arg(ColorMeaning(style->RTFProps(), color));
    }
    // The base style is given by name, since its id belongs to the tables of one document.
    if (style->ABaseStyle()) out << QStringLiteral("base=") + style->ABaseStyleName();
    return out.join(u';');
}

// Every field of an object; flags by their numbers, so that a flag the
// text form has no code for still shows.
QString ObjectMeaning(TWPTextObj* o) {
    QStringList modes;
    for (int m = 0; m < WPTextObjModeCount; ++m)
        if (o->Mode().contains(TWPTextObjMode(m))) modes << QString::number(m);
    QStringList frames;
    for (int f = 0; f <= int(wpframeCrossedOut); ++f)
        if (o->Frame().contains(TWPTextObjFrame(f))) frames << QString::number(f);
    QStringList render;
    for (int r = 0; r <= int(wpPrintTextUsingD2D); ++r)
        if (o->RenderMode().contains(TWPTextObjTextRenderModeItem(r))) render << QString::number(r);
    // The eight strings go into one arg call on purpose. Qt fills their places in a single pass
    // and does not search inserted text for place markers, so a name or parameter holding a
    // percent sign cannot shift the later fields. The tag is not printed, so pairs that get new
    // numbers on reading still compare equal.
    QString text = QStringLiteral("{type=%1 modes=%2 frames=%3 render=%4 name='%5' class='%6' "
                                  "style='%7' src='%8' par='%9'")
                       .arg(int(o->ObjType()))
                       .arg(modes.join(u'.'), frames.join(u'.'), render.join(u'.'), o->Name(),
                            o->ObjClass(), o->StyleName(), o->StoredSource(), o->Params());
    // A missing list of extra properties and an empty one both print as extra='', so the picture
    // does not tell them apart.
    text += QStringLiteral(" extra='%1' i=%2 c=%3 w=%4 h=%5 x=%6 y=%7 wrap=%8 own=(%9)")
                .arg(o->Extra() ? o->Extra()->CommaText() : QString())
                .arg(o->IParam())
                .arg(o->CParam())
                .arg(o->Width())
                .arg(o->Height())
                .arg(o->RelX())
                .arg(o->RelY())
                .arg(int(o->Wrap()))
                .arg(StyleMeaning(o->Style()));
    return text + u'}';
}

// The flags that say what a paragraph is; the rest are layout and
// selection marks of the moment.
const TParProp kKeptFlags{paprNewPage,
                          paprNewSection,
                          paprPagenrRestart,
                          paprNewColumn,
                          paprInActive,
                          paprIsTable,
                          paprIsPositioned,
                          paprColMerge,
                          paprRowMerge,
                          paprIsHeader,
                          paprIsFooter,
                          paprGridTable,
                          paprGridDataRow,
                          paprGridDataRowNeedData,
                          paprAutoFit,
                          paprReadFromHTML,
                          paprRightToLeft,
                          paprDisableHyphenation,
                          paprIsMergeCommandStart,
                          paprIsMergeCommandEnd,
                          paprIsCollapsed,
                          paprHidden,
                          paprIsCellLabel};

// Writes one line for each paragraph of the chain, then its template, then its children, each
// level indented further. The indent makes the nesting part of the comparison: a cell that ends up
// beside its row instead of below it changes the text. A null start writes nothing, so ChildPar is
// passed on unchecked.
void ParagraphMeaning(TParagraph* p, int depth, QStringList& out) {
    for (; p; p = p->NextPar()) {
        TWPRTFProps* props = p->RTFProps();
        QStringList flags;
        // A flag counts only if it is also in kKeptFlags; a flag outside that set may differ
        // between the two documents without failing a test. A new lasting flag has to be added
        // there to be compared.
        for (int f = 0; f <= int(paprIsCellLabel); ++f)
            if (kKeptFlags.contains(TParOneProp(f)) && p->prop.contains(TParOneProp(f)))
                flags << QString::number(f);
        TWPRTFStyleElement* style = props->ParStyles()->GetStyle(p->Style());
        QString line = QString(depth, u' ') +
                       QStringLiteral("[type=%1 flags=%2 name='%3' style='%4' end=(%5) attr=(%6)] ")
                           .arg(int(p->ParagraphType()))
                           .arg(flags.join(u'.'), p->Name(), style ? style->Name() : QString(),
                                CharMeaning(props, p->LoadedCharAttr()), StyleMeaning(p));
        // The start value is a text CharMeaning cannot return, since its result is either empty or
        // contains "flags=". The first character therefore always writes its attributes, even
        // empty ones: plain "Text" followed by a formatted "mehr" reads "<>Text<...>mehr".
        QString last = QStringLiteral("-");
        for (int32_t i = 0; i < p->CharCount; ++i) {
            const QString attr = CharMeaning(props, p->CharAttr[size_t(i)]);
            if (attr != last) line += u'<' + attr + u'>';
            last = attr;
            // A position that holds an object prints the object's fields instead of its character,
            // so a lost object, or one moved by a single place, shows in the line.
            if (TWPTextObj* o = p->GetObjectRef(i))
                line += ObjectMeaning(o);
            else
                line += QChar(p->CharItem[size_t(i)]);
        }
        out << line;
        // The marker line keeps template paragraphs apart from children. Without it, a template
        // read back as a child could look much the same in the picture.
        if (TParagraph* t = p->TemplatePar()) {
            out << QString(depth + 1, u' ') + QStringLiteral("~template");
            ParagraphMeaning(t, depth + 2, out);
        }
        ParagraphMeaning(p->ChildPar(), depth + 1, out);
    }
}

// Joins the blocks in their stored order and adds the default attributes as the last line. Blocks
// of kind wpIsLoadedBody are passed over, so one that exists on only one side is no difference.
QString DocumentMeaning(TWPRTFDataCollectionBase& doc) {
    QStringList out;
    for (int i = 0; i < doc.Count(); ++i) {
        TWPRTFDataBlock* b = doc.Items(i);
        if (b->Kind() == wpIsLoadedBody) continue;
        out << QStringLiteral("block %1/%2 '%3' ro=%4")
                   .arg(int(b->Kind()))
                   .arg(int(b->Range()))
                   .arg(b->Name())
                   .arg(b->Readonly());
        ParagraphMeaning(b->FirstPar(), 1, out);
    }
    if (TWPOwnedCharAttrInterface* def = doc.DefaultAttr())
        out << QStringLiteral("default ") + CharMeaning(doc.RTFProps(), def->CA());
    return out.join(u'\n');
}

// ---- the cases -----------------------------------------------------------------

struct Case {
    // Labels the failure output, so it should name the code and the place it was set on.
    QString Name;
    // Gets the fresh document and its first paragraph, which already holds "Text". Indices of
    // fonts, colours and styles have to be made inside the function, from the document it
    // receives, as each case runs on a document of its own.
    std::function<void(Document&, TParagraph*)> Set;
};

// A document of one paragraph "Text" given to the case.
QString RoundTrip(const Case& c, QString* original, QString* plain) {
    // Both output pointers may be null. The reread document is a second, new one, so nothing set
    // by the case can reach the result except through the written bytes.
    Document before;
    // The writer gives a document without a font of its own the default
    // font and size: the document starts with them.
    before.doc.DefaultAttr()->SetFontName(QStringLiteral("Arial"));
    before.doc.DefaultAttr()->SetFontSize(11);
    TParagraph* par = before.body()->FirstPar();
    par->SetText(QStringLiteral("Text"));
    // Taken after the defaults and the text are set but before the case runs, so the difference
    // between plain and original is the work of the case alone.
    if (plain) *plain = DocumentMeaning(before.doc);
    c.Set(before, par);
    if (original) *original = DocumentMeaning(before.doc);
    const QByteArray file = WriteAs(before.doc, QStringLiteral("VERBORA"));
    Document after;
    ReadAs(after.doc, file, QStringLiteral("VERBORA"));
    return DocumentMeaning(after.doc);
}

// Uses EXPECT throughout, so one lost value does not hide the cases after it; the name printed
// with a failure tells which case it was.
void ExpectAllKept(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        QString original, plain;
        const QString read = RoundTrip(c, &original, &plain);
        // A case that changes nothing could not catch a loss.
        EXPECT_NE(original.toStdString(), plain.toStdString()) << c.Name.toStdString();
        EXPECT_EQ(read.toStdString(), original.toStdString()) << c.Name.toStdString();
    }
}

// Fills an attribute set, stores it through the document's props and returns the word that stands
// for it. The word has a meaning only in that document, so it must go to a paragraph of the same
// d.
uint32_t Record(Document& d, const std::function<void(TWPCharAttr&)>& set) {
    TWPStoredCharAttrInterface a(d.props());
    TWPCharAttr ca;
    set(ca);
    a.SetCA(ca);
    return a.CharAttr();
}

// The values of each character code worth a case: 0 where it differs from
// "not set", the ends of the range, colours by index 0, black and others.
std::vector<std::pair<int, std::function<int32_t(Document&)>>> CharValues() {
    using V = std::function<int32_t(Document&)>;
    // Wraps a fixed number as a function, so that plain values fit in the same list as those that
    // need a document.
    const auto n = [](int32_t v) { return V([v](Document&) { return v; }); };
    // Colour indices are looked up when the case runs, because the document they belong to does
    // not exist while the list is being built.
    const V black = [](Document& d) { return d.props()->BlackColorIndex; };
    const V yellow = [](Document& d) { return d.props()->AddColor(TColor(0x00FFFF)); };
    const V own = [](Document& d) { return d.props()->AddColor(TColor(0x563412)); };
    const V white = [](Document& d) { return d.props()->AddColor(TColor(0xFFFFFF)); };
    std::vector<std::pair<int, V>> v = {
        {WPAT_CharFont,
         [](Document& d) { return d.props()->AddFontName(QStringLiteral("Liberation Serif")); }},
        {WPAT_CharFont,
         [](Document& d) { return d.props()->AddFontName(QStringLiteral("Schöne Schrift")); }},
        {WPAT_CharCharset, n(0)},
        {WPAT_CharCharset, n(2)},
        {WPAT_CharCharset, n(238)},
        {WPAT_CharFontSize, n(1)},
        {WPAT_CharFontSize, n(2450)},
        {WPAT_CharFontSize, n(65534)},
        {WPAT_CharWidth, n(0)},
        {WPAT_CharWidth, n(150)},
        {WPAT_CharEffect, n(0)},
        {WPAT_CharEffect, n(64)},
        {WPAT_CharSpacing, n(0)},
        {WPAT_CharSpacing, n(40)},
        {WPAT_CharSpacing, n(32788)},
        {WPAT_CharLevel, n(0)},
        {WPAT_CharLevel, n(6)},
        {WPAT_CharLevel, n(65534)},
        {WPAT_CharHighlight, n(0)},
        {WPAT_CharHighlight, n(1)},
        {WPAT_UnderlineMode, n(0)},
        {WPAT_UnderlineMode, n(3)},
        {WPAT_TextLanguage, n(0)},
        {WPAT_TextLanguage, n(1031)},
        {WPAT_CharColor, n(0)},
        {WPAT_CharColor, black},
        {WPAT_CharColor, white},
        {WPAT_CharColor, own},
        {WPAT_CharBGColor, n(0)},
        {WPAT_CharBGColor, black},
        {WPAT_CharBGColor, yellow},
        {WPAT_CharBGColor, own},
        {WPAT_UnderlineColor, n(0)},
        {WPAT_UnderlineColor, [](Document& d) { return d.props()->BlackColorIndex + 1; }},
        {WPAT_UnderlineColor,
         [](Document& d) { return d.props()->AddColor(TColor(0x563412)) + 1; }},
    };
    return v;
}

TEST_F(NativeRoundTrip, EveryCharacterAttributeCodeAndValueIsKept) {
    std::vector<Case> cases;
    // Each entry gives a case on text and one at the paragraph end, and codes above
    // WPAT_CharFontSize a third one by default. The code and the value function are copied into
    // the cases, since these run after the loop and its list are gone.
    for (const auto& entry : CharValues()) {
        const int code = entry.first;
        const auto value = entry.second;
        const QString name = QStringLiteral("char code %1").arg(code);
        // On characters, as the paragraph-end attributes and as the
        // document's default attributes.
        cases.push_back(
            {name + QStringLiteral(" on text"), [code, value](Document& d, TParagraph* p) {
                 const int32_t v = value(d);
                 // Inserting at CharCount puts "mehr" behind the plain "Text". The line then holds
                 // two attribute runs, so formatting that spreads to the neighbouring text is
                 // caught as well as formatting that is lost.
                 p->InsertQuickly(p->CharCount, QStringLiteral("mehr"),
                                  Record(d, [&](TWPCharAttr& ca) { ca.SetCode(code, v); }));
             }});
        cases.push_back(
            {name + QStringLiteral(" at the end"), [code, value](Document& d, TParagraph* p) {
                 const int32_t v = value(d);
                 p->SetLoadedCharAttr(Record(d, [&](TWPCharAttr& ca) { ca.SetCode(code, v); }));
             }});
        // RoundTrip already gives every document a default font and size, so the codes up to the
        // font size get no default case here.
        if (code > WPAT_CharFontSize)
            cases.push_back(
                {name + QStringLiteral(" by default"), [code, value](Document& d, TParagraph*) {
                     d.doc.DefaultAttr()->SetIntValue(code, value(d));
                 }});
    }
    // Style bits: decided off (not bold against a bold style), every bit
    // on, hidden and protected text.
    for (const auto& bits :
         std::vector<std::pair<int, int>>{{WPSTY_BOLD, 0},
                                          {0x3FF, 0x3FF},
                                          {WPSTY_HIDDEN, WPSTY_HIDDEN},
                                          {WPSTY_PROTECTED, WPSTY_PROTECTED},
                                          {WPSTY_BOLD | WPSTY_ITALIC, WPSTY_ITALIC}}) {
        // The mask names the bits that are decided, and the second value says which of these are
        // on. With bold and italic in the mask and only italic on, bold is firmly off and not
        // merely unset; the pair bold and 0 says "not bold" by itself.
        const int mask = bits.first, on = bits.second;
        cases.push_back({QStringLiteral("style bits %1/%2").arg(mask).arg(on),
                         [mask, on](Document& d, TParagraph* p) {
                             p->InsertQuickly(p->CharCount, QStringLiteral("mehr"),
                                              Record(d, [&](TWPCharAttr& ca) {
                                                  ca.SetCode(WPAT_CharStyleMask, mask);
                                                  ca.SetCode(WPAT_CharStyleON, on);
                                              }));
                         }});
    }
    cases.push_back(
        {QStringLiteral("character style"), [](Document& d, TParagraph* p) {
             // The style is added first because its id goes into the attribute record. After
             // reading, the id may be another one; CharMeaning compares the name "Zitat".
             TWPRTFStyleElement* e = d.props()->ParStyles()->Add(QStringLiteral("Zitat"));
             e->TextStyle()->ASet(WPAT_CharFontSize, 1400);
             p->InsertQuickly(p->CharCount, QStringLiteral("mehr"), Record(d, [&](TWPCharAttr& ca) {
                                  ca.SetCode(WPAT_CharStyleSheet, e->id());
                                  ca.SetCode(WPAT_CharBGColor, d.props()->BlackColorIndex);
                              }));
         }});
    ExpectAllKept(cases);
}

// The value of a paragraph code worth a case besides 0.
int32_t ParValue(Document& d, uint8_t code) {
    TWPRTFProps* props = d.props();
    const TWPCodeNameRec* rec = WPCodeNameRec(code);
    // Has to come before the general colour branch, as this code holds the index plus one; the
    // plain index would stand for a different colour.
    if (code == WPAT_UnderlineColor) return props->AddColor(TColor(0x563412)) + 1;
    if (rec && rec->exp == wpexFONT) return props->AddFontName(QStringLiteral("Liberation Mono"));
    if ((rec && rec->exp == wpexCOLOR) || code == WPAT_NumberFONTColor)
        return props->AddColor(TColor(0x563412));
    // The code number is part of the string, so two string attributes exchanged on the way show as
    // different texts.
    if ((rec && rec->exp == wpexSTRING) || code == WPAT_STYLE_NEXT || code == WPAT_STYLE_BASE_NAME)
        return props->AStringToNumber(QStringLiteral("Wert %1 äö").arg(code));
    // Numbers are derived from the code, so neighbouring codes get different values and a mix-up
    // between them shows. A code of 120 above the character range, for example, gets 220.
    if (code <= WPCharAttrCodeCount) return 7 + code;
    return 100 + code;
}

// Codes the paragraph cases leave to cases of their own: the numbering
// style (a reference into the numbering styles), the character style of a
// paragraph, the flag word that announces an editor element, the band
// settings text rebuilt from the band object, and the width of a box that
// the reader drops when negative.
bool SpecialParCode(uint8_t code) {
    return code == WPAT_NumberStyle || code == WPAT_CharStyleSheet || code == WPAT_ParFlags ||
           code == WPAT_STYLE_NEXT || code == WPAT_STYLE_BASE_NAME;
}

// Makes a table of one row with the cells "Zelle" and "Zwei" from p and hands back the row and the
// first cell. Both output pointers are written without a test, so they must not be null. The
// second cell is reached through NextPar of the first.
TParagraph* TableIn(TParagraph* p, TParagraph** row, TParagraph** cell) {
    TParagraph* table = TParagraph::CreateTable(p);
    *row = table->AppendNewRow(true);
    *cell = (*row)->AppendNewCell(true);
    (*cell)->SetText(QStringLiteral("Zelle"));
    (*cell)->AppendNewCell(true)->SetText(QStringLiteral("Zwei"));
    return table;
}

TEST_F(NativeRoundTrip, EveryParagraphAttributeCodeIsKeptOnParagraphsTablesRowsAndCells) {
    std::vector<uint8_t> codes;
    for (int code = 1; code <= WPAT_CodeCount; ++code)
        if (!SpecialParCode(uint8_t(code))) codes.push_back(uint8_t(code));
    for (uint8_t code : {WPAT_STYLE_FLAGS, WPAT_ROW_SPAN, WPAT_CELL_SPAN})
        codes.push_back(code);
    // A few codes a case: each case's picture shows every code by itself,
    // so a lost one shows by its number.
    constexpr size_t kCodesPerCase = 8;
    std::vector<Case> cases;
    // Steps through the codes eight at a time, and the min lets the last group be shorter: 20
    // codes give groups of 8, 8 and 4. Each group makes eight cases, four targets with and without
    // zero values.
    for (size_t first = 0; first < codes.size(); first += kCodesPerCase) {
        const std::vector<uint8_t> group(
            codes.begin() + std::ptrdiff_t(first),
            codes.begin() + std::ptrdiff_t(std::min(codes.size(), first + kCodesPerCase)));
        // Target 0 is the paragraph itself, 1 the table, 2 its row and 3 the row's first cell.
        for (int target = 0; target < 4; ++target) {
            for (bool zero : {false, true}) {
                // Colour 0 is the automatic colour, not "no value": both
                // must come back.
                cases.push_back({QStringLiteral("par codes from %1 target %2 zero %3")
                                     .arg(group.front())
                                     .arg(target)
                                     .arg(zero),
                                 [group, target, zero](Document& d, TParagraph* p) {
                                     // For target 0 no table is made and both stay null; the
                                     // choice below does not touch them then.
                                     TParagraph *row = nullptr, *cell = nullptr;
                                     TParagraph* table = target ? TableIn(p, &row, &cell) : p;
                                     TParagraph* at = target == 0   ? p
                                                      : target == 1 ? table
                                                      : target == 2 ? row
                                                                    : cell;
                                     for (uint8_t code : group)
                                         at->ASet(code, zero ? 0 : ParValue(d, code));
                                 }});
            }
        }
    }
    cases.push_back({QStringLiteral("numbering"), [](Document& d, TParagraph* p) {
                         TWPRTFNumberStyleCollection* nums = d.props()->NumberStyles();
                         // The id is made in the numbering styles of this document and set on the
                         // paragraph. The picture replaces it by the content of the style, so the
                         // reader is free to number its styles differently.
                         const int32_t id =
                             nums->AddNumberStyle(wp_1, QStringLiteral("("), QStringLiteral(")"),
                                                  QString(), 360, 0, false, 0, 0);
                         p->ASet(WPAT_NumberStyle, id);
                         p->ASet(WPAT_NumberLevel, 0);
                     }});
    cases.push_back({QStringLiteral("tab stops"), [](Document& d, TParagraph* p) {
                         // The three stops differ in position, kind, fill and colour, with black,
                         // automatic and a colour of its own, so a value swapped between two stops
                         // or a black turned automatic is seen.
                         p->TabstopAdd(720, tkLeft, tkDots, d.props()->BlackColorIndex);
                         p->TabstopAdd(2880, tkDecimal, tkNoFill, 0);
                         p->TabstopAdd(4000, tkRight, tkUnderline,
                                       d.props()->AddColor(TColor(0x563412)));
                     }});
    ExpectAllKept(cases);
}

TEST_F(NativeRoundTrip, EveryParagraphPropertyIsKept) {
    std::vector<Case> cases;
    for (int f = 0; f <= int(paprIsCellLabel); ++f) {
        const TParOneProp flag = TParOneProp(f);
        // A new section needs its section; it has a case of its own.
        if (!kKeptFlags.contains(flag) || flag == paprNewSection || flag == paprIsTable) continue;
        // The flag goes on a second paragraph while the first stays plain, so a flag that lands on
        // the wrong paragraph shows as well as a lost one.
        cases.push_back({QStringLiteral("flag %1").arg(f), [flag](Document&, TParagraph* p) {
                             TParagraph* next = p->AppendNewPar(true);
                             next->SetText(QStringLiteral("Zweiter"));
                             next->prop.insert(flag);
                         }});
    }
    cases.push_back({QStringLiteral("name and style"), [](Document& d, TParagraph* p) {
                         TWPRTFStyleElement* e =
                             d.props()->ParStyles()->Add(QStringLiteral("Titel"));
                         e->TextStyle()->ASet(WPAT_SpaceAfter, 0);
                         e->TextStyle()->ASet(WPAT_CharColor, d.props()->BlackColorIndex);
                         p->ASetBaseStyle(e->id());
                         // Quotes and angle brackets also delimit attributes and elements in the
                         // written form, so this name survives only if they are escaped on writing
                         // and restored on reading.
                         p->SetName(QStringLiteral("Absatz \"1\" <a>"));
                     }});
    cases.push_back({QStringLiteral("merged cells"), [](Document&, TParagraph* p) {
                         TParagraph *row = nullptr, *cell = nullptr;
                         TableIn(p, &row, &cell);
                         // NextPar is the cell "Zwei", which is merged to the side. The second row
                         // gets one cell merged downward and one marked as header, so each of the
                         // four cells differs from the others.
                         cell->NextPar()->prop.insert(paprColMerge);
                         TParagraph* row2 = row->AppendNewRow(true);
                         TParagraph* below = row2->AppendNewCell(true);
                         below->prop.insert(paprRowMerge);
                         below->AppendNewCell(true)->prop.insert(paprIsHeader);
                     }});
    ExpectAllKept(cases);
}

// An object of `type` after the text, made by `set`.
Case ObjectCase(const QString& name, TWPTextObjType type,
                std::function<void(Document&, TWPTextObj*)> set) {
    // The object is appended behind "Text" and then handed to the setter. The setter is copied
    // into the case because it is called only when the case runs.
    return {name, [type, set](Document& d, TParagraph* p) {
                TWPTextObj* o = p->Append(type, QStringLiteral("Feld"), 0);
                set(d, o);
            }};
}

TEST_F(NativeRoundTrip, EveryTextObjectPropertyAndStateIsKept) {
    std::vector<Case> cases;
    // Flags of the moment: the selection, the use counter, a picture not
    // loaded yet; the pair flags have cases of their own.
    const TWPTextObjModes transient{wpobjIsSelected,   wpobjIsUsed,    wpobjImageNotLoaded,
                                    wpobjUsedPairwise, wpobjIsOpening, wpobjIsClosing};
    for (int m = 0; m < WPTextObjModeCount; ++m) {
        const TWPTextObjMode mode = TWPTextObjMode(m);
        if (transient.contains(mode)) continue;
        // Each lasting mode is tried on a text object and on a picture, so a mode kept for just
        // one of the two types is noticed.
        for (TWPTextObjType type : {wpobjTextObject, wpobjImage}) {
            cases.push_back(ObjectCase(QStringLiteral("mode %1 type %2").arg(m).arg(int(type)),
                                       type, [mode](Document&, TWPTextObj* o) {
                                           // Starts from the modes the new object already has and
                                           // adds one; setting a set with only the new mode would
                                           // drop the others.
                                           TWPTextObjModes modes = o->Mode();
                                           modes.insert(mode);
                                           o->SetMode(modes);
                                       }));
        }
    }
    for (int f = 0; f <= int(wpframeCrossedOut); ++f)
        cases.push_back(ObjectCase(
            QStringLiteral("frame %1").arg(f), wpobjImage,
            [f](Document&, TWPTextObj* o) { o->SetFrame(TWPTextObjFrames{TWPTextObjFrame(f)}); }));
    for (int r : {int(wpPrintAsBitmap), int(wpTextRotate90), int(wpTextRotate180),
                  int(wpTextRotate270), int(wpPrintTextUsingD2D)})
        cases.push_back(ObjectCase(
            QStringLiteral("render %1").arg(r), wpobjImage, [r](Document&, TWPTextObj* o) {
                o->SetRenderMode(TWPTextObjTextRenderMode{TWPTextObjTextRenderModeItem(r)});
            }));
    // The skip relies on the pair types standing next to each other in the enum, from
    // wpobjMergeField to wpobjSPANStyle. A new pair type belongs in that range and in the list of
    // the pair loop further down.
    for (int t = 0; t < WPTextObjTypeCount; ++t) {
        // Pairs are made by their own cases.
        if (t >= wpobjMergeField && t <= wpobjSPANStyle) continue;
        cases.push_back(ObjectCase(
            QStringLiteral("type %1").arg(t), TWPTextObjType(t),
            [](Document&, TWPTextObj* o) { o->SetParams(QStringLiteral("[Name] \"q\" 'x' %")); }));
    }
    // The values are picked to strain the text form: backslashes and a blank in the source, a
    // comma and quotes in the extra properties, whose list is itself comma separated, negative
    // numbers, and 65536, which no longer fits in 16 bits.
    cases.push_back(ObjectCase(QStringLiteral("fields"), wpobjImage, [](Document&, TWPTextObj* o) {
        o->SetName(QStringLiteral("Bild Ä"));
        o->SetObjClass(QStringLiteral("Klasse"));
        o->SetSource(QStringLiteral("C:\\Bilder\\a b.png"));
        o->SetExtraProp(QStringLiteral("Breite"), QStringLiteral("3,5 cm"));
        o->SetExtraProp(QStringLiteral("Text"), QStringLiteral("a, \"b\""));
        o->SetIParam(-7);
        o->SetCParam(65536);
        o->SetWidth(1440);
        o->SetHeight(2);
        o->SetRelX(-360);
        o->SetRelY(7200);
        o->SetWrap(wpwrBoth);
    }));
    cases.push_back(
        ObjectCase(QStringLiteral("zero size"), wpobjImage, [](Document&, TWPTextObj* o) {
            // The picture reads "w=0 h=0", so a size the writer leaves out passes only if a newly
            // read object starts at 0 too.
            o->SetWidth(0);
            o->SetHeight(0);
            o->SetWrap(wpwrUseWholeLine);
        }));
    cases.push_back(
        ObjectCase(QStringLiteral("own style"), wpobjTextObject, [](Document& d, TWPTextObj* o) {
            // The style is made before it is used, as an object may have none. Black background
            // and automatic text colour stand side by side here and must not be taken for each
            // other.
            o->MakeStyle(true);
            o->Style()->ASet(WPAT_CharBGColor, d.props()->BlackColorIndex);
            o->Style()->ASet(WPAT_CharColor, 0);
            o->Style()->ASet(WPAT_CharLevel, 0);
        }));
    // The locked date field of an RTF file: its result is the text it was
    // saved with.
    cases.push_back(
        ObjectCase(QStringLiteral("locked date"), wpobjTextObject, [](Document&, TWPTextObj* o) {
            o->SetName(QStringLiteral("DATE"));
            o->SetSource(QStringLiteral("\\@ \"dd.MM.yyyy\""));
            o->SetParams(QStringLiteral("15.03.2024"));
            TWPTextObjModes m = o->Mode();
            m.insert(wpobjLockEmbeddedText);
            o->SetMode(m);
        }));
    for (TWPTextObjType type :
         {wpobjMergeField, wpobjHyperlink, wpobjBookmark, wpobjTextProtection, wpobjSPANStyle}) {
        cases.push_back(
            {QStringLiteral("pair %1").arg(int(type)), [type](Document&, TParagraph* p) {
                 TWPTextObj* open =
                     p->Append(type, false, QStringLiteral("Marke"), QStringLiteral("Quelle"), 0);
                 // The opening half gets its number first and the closing half takes it over
                 // below. The reader joins halves by tag, so a closing half with another number
                 // would find no partner.
                 open->NewTag();
                 TWPTextObjModes m = open->Mode();
                 m.insert(wpobjWithinEditable);
                 open->SetMode(m);
                 open->SetParams(QStringLiteral("x=1"));
                 p->InsertQuickly(p->CharCount, QStringLiteral("innen"), 0);
                 TWPTextObj* close =
                     p->Append(type, true, QStringLiteral("Marke"), QStringLiteral("Quelle"), 0);
                 close->SetTag(open->Tag());
                 // The mode is set on each half by itself, so a loss on the closing half alone is
                 // seen too.
                 TWPTextObjModes cm = close->Mode();
                 cm.insert(wpobjWithinEditable);
                 close->SetMode(cm);
             }});
    }
    cases.push_back({QStringLiteral("locked field in a cell"), [](Document&, TParagraph* p) {
                         TParagraph *row = nullptr, *cell = nullptr;
                         TableIn(p, &row, &cell);
                         TWPTextObj* o = cell->Append(wpobjTextObject, QStringLiteral("DATE"), 0);
                         o->SetParams(QStringLiteral("15.03.2024"));
                         // Replaces the whole mode set instead of adding to it, so the lock is the
                         // only mode given to this object.
                         o->SetMode(TWPTextObjModes{wpobjLockEmbeddedText});
                     }});
    ExpectAllKept(cases);
}

// The two losses found through the window's export, as the RTF reader
// leaves them in the document.
TEST_F(NativeRoundTrip, LockedDateAndBlackBackgroundOfRtfFilesAreKept) {
    // The colour table starts with an empty entry for the automatic colour, so \chcbpat1 means
    // black behind the text and \cf2 white letters. Backslashes are escaped twice in the date
    // format: four in the source are two in the RTF text, which stand for one in the field.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;"
        "\\red255\\green255\\blue255;}\\pard Musterstadt, {\\field\\fldlock{\\*\\fldinst DATE "
        "\\\\@ "
        "\"dd.MM.yyyy\"}{\\fldrslt 15.03.2024}} {\\cf2\\chcbpat1 Schwarz}\\par}";
    Document original;
    ASSERT_NE(ReadAs(original.doc, rtf, QStringLiteral("RTF")), nullptr);
    const QString before = DocumentMeaning(original.doc);
    // Both checks make sure the RTF reader delivered the date and the black colour at all; if it
    // had lost them, the comparison at the end could pass without testing anything. The second one
    // looks for the code=value form of CharMeaning and so depends on the number of the attribute
    // code staying 9.
    ASSERT_TRUE(before.contains(QLatin1String("15.03.2024"))) << before.toStdString();
    ASSERT_TRUE(before.contains(QLatin1String("9=black"))) << before.toStdString();
    Document copy;
    ReadAs(copy.doc, WriteAs(original.doc, QStringLiteral("VERBORA")), QStringLiteral("VERBORA"));
    EXPECT_EQ(DocumentMeaning(copy.doc).toStdString(), before.toStdString());
}

} // namespace
} // namespace verbora
