// Documents written as RTF and read back with this program's reader: the
// document comes back with the same text, effective character and
// paragraph attributes, styles, numbering, tables, objects, blocks and
// variables. Attributes are compared by what they do, not by their raw
// records: words written to switch something off read back as explicit
// "off" values, which do the same as no value.
#include "format_fixture.h"

#include "engine/document/document_variables.h"
#include "engine/document/section_props.h"
#include "engine/document/wp_object_factory.h"
#include "engine/formats/format_objects.h"
#include "engine/layout/image_object.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace verbora {
namespace {

using testing::Document;
using testing::ReadAs;
using testing::WriteAs;

// A text picture of what a document does: the values that are "off" (0,
// no colour, underline mode none) are left out, RGB colours and font names
// stand for palette and font indexes, styles and numbering are named by
// what they are, characters written as named words (the dashes and the
// bullet) stand as their characters, and a first page's header or footer
// that is the one of all pages counts as none.
struct Effective {
    TWPRTFDataCollectionBase& doc;
    QString out;
    // Tags are replaced by the order in which they are first met, so two documents that hand out
    // different tags still print the same pair numbers. The map is not emptied between blocks, so
    // the count runs on through the whole document: the first pair is 0, the second 1.
    std::map<int32_t, int> pairs;
    // Sections by the order their first paragraphs come in the body.
    std::map<int32_t, int> sections;

    TWPRTFProps* props() { return doc.RTFProps(); }

    // Describes one character attribute entry as parts that each begin with a blank, or as an
    // empty string for plain text. An index has a meaning only inside its own document's RTFProps,
    // so the two documents have to be compared through this text and not by index.
    QString Char(uint32_t index) {
        TWPStoredCharAttrInterface a(props());
        a.SetCharAttr(index & 0x00FFFFFFu);
        QString t;
        // Text without a font or size is in the engine's default, Arial 11 pt,
        // which is also what the writer's first font entry and size mean.
        QString font;
        if (a.GetFontName(font) && !font.isEmpty() && font != QLatin1String("Arial"))
            t += QStringLiteral(" font=") + font;
        float size = 0;
        if (a.GetFontSize(size) && size > 0 && size != 11)
            t += QStringLiteral(" size=%1").arg(size);
        // The mask is fetched but not looked at, so a style that is explicitly off and a style
        // nobody set both stay out of the text.
        WrtStyle on, mask;
        a.GetStylesEx(on, mask);
        int32_t ul = 0;
        a.GetUnderlineMode(ul);
        // Mode 1 is the plain underline; 200 switches it off.
        if (ul == 1) on.insert(afsUnderline);
        // From here on a plain underline is the same whether it was set as a style or as mode 1:
        // both print as the number of afsUnderline. Mode 200 has to take the style out again, or
        // an underline that was switched off would still be listed.
        if (ul == 200) on.erase(afsUnderline);
        for (int s = afsBold; s <= afsUserdefined; ++s)
            if (on.contains(TOneWrtStyle(s))) t += QStringLiteral(" s%1").arg(s);
        // Modes 1 and 200 are already settled in the style set above, so this prints the remaining
        // kinds. The double underline of the tests, mode 6, gives " ul=6".
        if (ul > 1 && ul != 200) t += QStringLiteral(" ul=%1").arg(ul);
        TColor c = 0;
        if (a.GetColor(c) && c != clNoColor) t += QStringLiteral(" color=%1").arg(c, 0, 16);
        if (a.GetBGColor(c) && c != clNoColor) t += QStringLiteral(" bg=%1").arg(c, 0, 16);
        int32_t sheet = 0;
        // The style is printed by name because its number depends on the order in which the
        // document's style collection was filled.
        if (a.GetCharStyleSheet(sheet) && sheet > 0)
            t += QStringLiteral(" cs=") + props()->ParStyles()->GetStyleName(sheet);
        return t;
    }

    // A numbering by its kind and its number text, with the placeholder of
    // the level; a style without a group counts as level 1.
    QString Numbering(TWPTextStyle* p) {
        int32_t level = 0;
        bool skip = false;
        TWPRTFStyleElement* e = props()->NumberStyles()->FindParNumberStyle(p, level, skip);
        if (!e) return QString();
        TWPTextStyle* s = e->TextStyle();
        // The level is used below as a character code minus one. A level of 0 would turn into -1
        // and so into the character 0xFFFF, which stands for no placeholder.
        level = std::max(level, 1);
        QString text;
        // A complete number text wins. Without one the text is put together from the part before,
        // the placeholder and the part after, so both ways of storing the same numbering print
        // alike. At level 1 the placeholder is the character with code 0, and an after part of "."
        // ends up as "#." once the placeholder is replaced.
        if (!s->AGetStringProp(WPAT_NumberTEXT, text) || text.isEmpty()) {
            QString b, a;
            s->AGetStringProp(WPAT_NumberTEXTB, b);
            s->AGetStringProp(WPAT_NumberTEXTA, a);
            text = b + QChar(char16_t(level - 1)) + a;
        }
        // Just the placeholder of this style's own level becomes "#". Placeholders of other levels
        // in the same text keep their control characters, so a text that refers to the wrong level
        // still shows up as a difference.
        text.replace(QChar(char16_t(level - 1)), QLatin1Char('#'));
        return QStringLiteral(" num(level%1 mode%2 %3)")
            .arg(level)
            .arg(s->AGetDef(WPAT_NumberMode, 0))
            .arg(text);
    }

    // Builds the paragraph's description from inherited values, so an attribute that comes from
    // the style and the same one set directly print alike. The parts appear in a fixed order:
    // plain values, drawn border sides, shading and remaining border values, widths, tab stops and
    // last the numbering.
    QString Par(TWPTextStyle* p) {
        QString t;
        // Indents, spacing, alignment, shading, borders and cell widths.
        for (int code = WPAT_IndentLeft; code <= WPAT_VertAlignment; ++code) {
            int32_t v = 0;
            // Zero is dropped because the reader may leave an explicit zero where the source has
            // no value at all. The loop goes through the codes by number, so an attribute that
            // gets a code between these two limits is compared without further work.
            if (p->AGetInherited(uint8_t(code), v) && v != 0)
                t += QStringLiteral(" a%1=%2").arg(code).arg(v);
        }
        for (uint8_t code : {WPAT_ParProtected, WPAT_ParKeep, WPAT_ParKeepN}) {
            int32_t v = 0;
            if (p->AGetInherited(code, v) && v != 0)
                t += QStringLiteral(" a%1=%2").arg(code).arg(v);
        }
        // The four sides by what they draw: a side's own type, width and
        // colour, else those of all sides.
        bool sideCode[256] = {};
        // The flags are brought to one form before anything is printed. A box that comes back as
        // 512 | 15 becomes 15, the same as a source that has just the four side bits, and a lone
        // 512 becomes 15 as well. Bits other than these are kept.
        int32_t flags = p->AGetDefInherited(WPAT_BorderFlags, 0);
        // Bit 512 draws all four lines, as the four side bits do.
        if (flags & 512) flags = (flags & ~512) | 15;
        for (int side = brdLeft; side <= brdBottom; ++side) {
            // The side's codes are marked before the test for a drawn line. That way a width or
            // colour left on a side without a line is also kept out of the general loop further
            // down, as it draws nothing.
            for (const uint8_t* codes :
                 {WPBrdLineTypeCodes, WPBrdLineWidthCodes, WPBrdLineColorCodes})
                sideCode[codes[side]] = true;
            if (!(flags & WPBrdLineFlags[side])) continue;
            int32_t type = 0, width = 0;
            // The side's own value is asked for first and the common one only when that fails. A
            // border with one common width and a border with four equal side widths therefore
            // print the same.
            if (!p->AGetInherited(WPBrdLineTypeCodes[side], type))
                p->AGetInherited(WPAT_BorderType, type);
            if (!p->AGetInherited(WPBrdLineWidthCodes[side], width))
                p->AGetInherited(WPAT_BorderWidth, width);
            int32_t c = 0;
            // Remembers which code supplied the colour, since AGetColor has to be asked with that
            // code to turn the palette index into RGB. The value 0 means that neither the side nor
            // the common attribute has a colour, and the side then prints colour 0.
            const uint8_t colour = p->AGetInherited(WPBrdLineColorCodes[side], c)
                                       ? WPBrdLineColorCodes[side]
                                   : p->AGetInherited(WPAT_BorderColor, c) ? WPAT_BorderColor
                                                                           : 0;
            t += QStringLiteral(" side%1(%2 %3 %4)")
                     .arg(side)
                     .arg(type)
                     .arg(width)
                     .arg(colour && c ? p->AGetColor(colour) : 0, 0, 16);
        }
        // The common type, width and colour have already gone into the side entries above.
        // Printing them again would make a box with common values differ from one with the same
        // values on each side.
        sideCode[WPAT_BorderType] = sideCode[WPAT_BorderWidth] = sideCode[WPAT_BorderColor] = true;
        for (int code = WPAT_BGColor; code <= WPAT_BorderFlags; ++code) {
            // Jumps over the codes between the shading and the border attributes. They lie inside
            // the loop's range but belong to neither group.
            if (code > WPAT_ShadingType && code < WPAT_BorderTypeL) continue;
            if (sideCode[code]) continue;
            int32_t v = 0;
            if (!p->AGetInherited(uint8_t(code), v) || v == 0) continue;
            // These codes hold palette indexes, and the two documents may have numbered their
            // palettes differently. They are printed as RGB in base 16 with a "c" in front, while
            // plain numbers get an "a".
            if (code == WPAT_BGColor || code == WPAT_FGColor ||
                (code >= WPAT_BorderColorL && code <= WPAT_BorderColorDiaTRBL) ||
                code == WPAT_BorderColorH || code == WPAT_BorderColorV ||
                code == WPAT_BorderColorBar || code == WPAT_BorderColor) {
                t += QStringLiteral(" c%1=%2").arg(code).arg(p->AGetColor(uint8_t(code)), 0, 16);
                continue;
            }
            // Prints the flags in the form worked out above and not the raw value just read, or
            // the 512 bit would bring back the difference that was removed there.
            if (code == WPAT_BorderFlags) v = flags;
            t += QStringLiteral(" a%1=%2").arg(code).arg(v);
        }
        // The widths are read with AGet and not with AGetInherited: they count where the cell
        // itself carries them.
        for (uint8_t code : {uint8_t(WPAT_COLWIDTH), uint8_t(WPAT_COLWIDTH_PC)}) {
            int32_t v = 0;
            if (p->AGet(code, v) && v != 0) t += QStringLiteral(" w%1=%2").arg(code).arg(v);
        }
        for (int i = 0; i < p->TabstopCount(); ++i) {
            int32_t pos = 0, color = 0;
            TTabFill fill{};
            TTabKind kind{};
            // Position, fill and kind are compared. The colour is fetched because TabstopGet hands
            // it out, but it does not go into the text, so a changed tab colour does not fail a
            // test.
            if (p->TabstopGet(i, pos, color, fill, kind))
                t += QStringLiteral(" tab%1/%2/%3").arg(pos).arg(int(fill)).arg(int(kind));
        }
        return t + Numbering(p);
    }

    // Appends one object to the text. Objects that are just another way to store a character are
    // printed as that character and return early; the rest become an entry in braces with their
    // fields, pair number, picture data and span style. The order of the checks matters, because
    // the early returns skip everything below them.
    void Object(TWPTextObj* o) {
        // The closing half of a pair carries only its name of its own.
        if (o->IsClosing() && o->Mode().contains(wpobjUsedPairwise)) {
            // If the tag is known, emplace leaves the map alone and returns the number the opening
            // half got. A closing half whose tag matches no opening gets a new number, which makes
            // a broken pair visible. Its source, parameters and modes are not printed and so not
            // compared.
            auto [it, added] = pairs.emplace(o->Tag(), int(pairs.size()));
            out += QStringLiteral("{type%1 close%2 %3}")
                       .arg(int(o->ObjType()))
                       .arg(it->second)
                       .arg(o->Name());
            return;
        }
        // An object with the code 0x2013 prints as an en dash, exactly as if the dash stood in the
        // text as a character. The test thus accepts either form from the reader.
        if (o->ObjType() == wpobjTextObject && o->Name() == QLatin1String("UNICODEC")) {
            out += QChar(char16_t(o->CParam()));
            return;
        }
        if (o->ObjType() == wpobjTextObject && o->Name() == QLatin1String("SYMBOL")) {
            // An emoji is a symbol of the emoji font, or only its code point.
            const QString src = o->Source().trimmed();
            // The source is split at its last blank, so font names may contain blanks themselves.
            // "Wingdings 74" gives the font "Wingdings" and the code 74, and goes on to the
            // general entry below. "128512" has no blank, so the whole text is the code and the
            // font is empty: it prints as U+1F600.
            const int blank = src.lastIndexOf(QLatin1Char(' '));
            bool number = false;
            const uint code = src.mid(blank + 1).toUInt(&number);
            const QString font = blank < 0 ? QString() : src.left(blank).trimmed();
            if (number && (font.isEmpty() || font == QLatin1String(WPEmojiFontName))) {
                // A code point above 0xFFFF becomes two 16-bit units here. Paragraphs prints text
                // unit by unit, so an emoji stored as two characters and one stored as an object
                // give the same output.
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
                return;
            }
        }
        out += QStringLiteral("{type%1 %2 src=%3 par=%4 c=%5 frame=%6")
                   .arg(int(o->ObjType()))
                   .arg(o->Name(), o->Source(), o->Params())
                   .arg(o->CParam())
                   .arg(int(o->Frame().bits()));
        // Modes outside this list, such as wpobjRelativeToPage, get no entry of their own. A new
        // mode that the file is meant to carry has to be added here, or its loss would go
        // unnoticed unless another printed field changes with it.
        TWPTextObjModes m = o->Mode();
        for (TWPTextObjMode k :
             {wpobjWithinEditable, wpobjObjectUnderText, wpobjPositionAtRight,
              wpobjPositionAtCenter, wpobjPositionInMargin, wpobjLockedPos, wpobjSizingDisabled,
              wpobjSizingAspectRatio, wpobjReadSourceFromEmbeddedText})
            if (m.contains(k)) out += QStringLiteral(" m%1").arg(int(k));
        if (m.contains(wpobjUsedPairwise)) {
            auto [it, added] = pairs.emplace(o->Tag(), int(pairs.size()));
            out += QStringLiteral(" %1%2")
                       .arg(o->IsOpening() ? QStringLiteral("open") : QStringLiteral("close"))
                       .arg(it->second);
        }
        if (o->ObjType() == wpobjImage) {
            // A picture by its size, place and what its object holds.
            out += QStringLiteral(" %1x%2 at%3/%4/%5/%6")
                       .arg(o->Width())
                       .arg(o->Height())
                       .arg(int(o->PositionMode()))
                       .arg(o->RelX())
                       .arg(o->RelY())
                       .arg(int(o->Wrap()));
            // The object is saved to memory and printed as its class name and a hash of the bytes.
            // This keeps the dump short and still shows a difference when a single byte of the
            // picture changes.
            if (TWPObject* ref = o->ObjRef()) {
                QByteArray bytes;
                QBuffer buf(&bytes);
                buf.open(QIODevice::WriteOnly);
                ref->SaveToStream(&buf);
                out += QStringLiteral(" %1/%2").arg(
                    ref->ClassName(),
                    QString::fromLatin1(
                        QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
            } else {
                out += QStringLiteral(" no-object");
            }
        }
        if (TWPTextStyle* st = o->Style()) {
            // Span styles: every attribute they carry.
            out += QStringLiteral(" style(");
            // The counter is an int because a uint8_t could not reach 256 and the loop would not
            // end. Unlike in Par, values of 0 are printed too, and colours appear as raw numbers.
            for (int code = 1; code < 256; ++code) {
                int32_t v = 0;
                if (st->AGet(uint8_t(code), v)) out += QStringLiteral(" %1=%2").arg(code).arg(v);
            }
            out += QLatin1Char(')');
        }
        out += QLatin1Char('}');
    }

    // The page settings that apply: the section's own where it selects
    // them, else the document's. The page is compared as printed: a page
    // wider than high reads back as a landscape page, which prints the
    // same. A section that restarts the page numbers and one whose first
    // paragraph does are the same.
    QString Page(TWPRTFSectionProps* s, bool restart = false) {
        // A section number without properties is printed and not treated as an error, so the
        // comparison shows it in its place in the text.
        if (!s) return QStringLiteral("(none)");
        // The selection shows up through its effects: restarted page numbers, restarted outline
        // numbers and own headers and footers each add a word. The page size and margin selections
        // are not printed, as the numbers in front already show what they lead to.
        const TWPRTFSectionPropsSelect sel = s->Select();
        return QStringLiteral("(%1x%2%3 margins %4/%5/%6/%7 hf %8/%9%10%11%12)")
            .arg(s->PageWidth())
            .arg(s->PageHeight())
            .arg(QString())
            .arg(s->LeftMargin())
            .arg(s->RightMargin())
            .arg(s->TopMargin())
            .arg(s->BottomMargin())
            .arg(s->MarginHeader())
            .arg(s->MarginFooter())
            .arg(restart || sel.contains(wpsec_ResetPageNumber) ? QStringLiteral(" restart")
                                                                : QString())
            .arg(sel.contains(wpsec_ResetOutlineNums) ? QStringLiteral(" outline") : QString())
            .arg(sel.contains(wpsec_SelectHeaderFooter) ? QStringLiteral(" own-hf") : QString());
    }

    // Describes what starts at this paragraph. A restart of the page numbers is handed to Page
    // when a section begins here, so that it reads the same as a restart set on the section.
    // Without a new section it stands alone as " pgrestart".
    QString Section(TParagraph* p) {
        QString t;
        if (p->prop.contains(paprNewPage)) t += QStringLiteral(" newpage");
        const bool restart = p->prop.contains(paprPagenrRestart);
        if (p->prop.contains(paprNewSection) && p->SectionID != 0)
            t += QStringLiteral(" section%1 ").arg(SectionNumber(p->SectionID)) +
                 Page(doc.GetSectionProps(p->SectionID), restart);
        else if (restart)
            t += QStringLiteral(" pgrestart");
        return t;
    }

    // Turns a section id into its place in the body, so that different ids in the two documents do
    // not matter. The map has to be filled first, which Document does before it prints any block.
    // An id that no body paragraph starts comes out as "?" with the raw id.
    QString SectionNumber(int32_t id) {
        if (id == 0) return QStringLiteral("0");
        auto it = sections.find(id);
        return it == sections.end() ? QStringLiteral("?%1").arg(id) : QString::number(it->second);
    }

    // Prints a chain of siblings and, after each one's own text, its children one step further in.
    // Tables need no code of their own: rows are children of the table, cells children of the row,
    // and a nested table lies below its cell in the same way.
    void Paragraphs(TParagraph* p, int depth) {
        for (; p; p = p->NextPar()) {
            out += QString(depth * 2, QLatin1Char(' '));
            // The arguments fill the placeholders by number and not by place in the text: the
            // fifth, the paragraph attributes, lands behind the bracket, and the sixth, the
            // section, inside it.
            out += QStringLiteral("[%1%2 name=%3 style=%4%6]%5\n")
                       .arg(WPParagraphTypeTag(p->ParagraphType()))
                       .arg(p->prop.contains(paprIsTable) && p->ParagraphType() < wpIsTable
                                ? QStringLiteral(" cell")
                                : QString())
                       .arg(p->Name())
                       .arg(props()->ParStyles()->GetStyleName(p->Style()))
                       .arg(Par(p))
                       .arg(Section(p));
            out += QString(depth * 2 + 2, QLatin1Char(' '));
            // Char returns either an empty string or one that begins with a blank, so "?" equals
            // none of its results. The first character therefore prints its attributes even when
            // they are empty.
            QString last = QStringLiteral("?");
            for (int32_t i = 0; i < p->CharCount; ++i) {
                // An empty CharAttr means that all characters have entry 0. Otherwise the vector
                // is read in step with CharItem and needs an entry for each of the CharCount
                // characters.
                const QString a =
                    Char(p->CharAttr.empty() ? 0 : p->CharAttr[size_t(i)] & 0x00FFFFFFu);
                // Runs are split by what the attributes do and not by their index. Two
                // neighbouring entries with the same effect become one run, so it does not matter
                // how finely the reader cuts the text.
                if (a != last) {
                    out += QLatin1Char('<') + a + QLatin1Char('>');
                    last = a;
                }
                if (p->IsCharObject(i)) {
                    // The character says that an object belongs here, but there is none behind it.
                    // Writing "{lost}" makes this a visible difference in the dump; skipping it
                    // would hide the place.
                    if (TWPTextObj* o = p->GetObjectRef(i))
                        Object(o);
                    else
                        out += QStringLiteral("{lost}");
                } else {
                    out += QChar(p->CharItem[size_t(i)]);
                }
            }
            out += QLatin1Char('\n');
            Paragraphs(p->ChildPar(), depth + 1);
        }
    }

    // Builds the whole dump in a fixed order: blocks, page, styles, variables. The section numbers
    // come first because both the block lines and the paragraphs use them.
    QString Document() {
        // Blocks by kind, range and name, not by the order they were made in.
        QStringList blocks;
        // Numbers the sections from 1 in the order the body reaches them. For an id that turns up
        // again emplace changes nothing, so the number of its first paragraph stays.
        for (int i = 0; i < doc.Count(); ++i)
            if (doc.Items(i)->Kind() == wpIsBody)
                for (TParagraph* p = doc.Items(i)->_FFirstPar(); p; p = p->globalnext())
                    if (p->prop.contains(paprNewSection) && p->SectionID != 0)
                        sections.emplace(p->SectionID, int(sections.size()) + 1);
        // Each block with what it holds.
        std::vector<std::tuple<TWPRTFDataBlock*, QString, QString>> found;
        for (int i = 0; i < doc.Count(); ++i) {
            TWPRTFDataBlock* b = doc.Items(i);
            // Blocks nobody wrote anything into are not written.
            TParagraph* first = b->_FFirstPar();
            // A block counts as empty when it has a single paragraph without characters and
            // without children. Attributes set on that paragraph do not save it. The body is kept
            // even when it is empty.
            if (b->Kind() != wpIsBody && first && !first->NextPar() && first->CharCount == 0 &&
                !first->ChildPar())
                continue;
            const QString name = QStringLiteral("block %1 %2 %3 ro%4 section%5\n")
                                     .arg(WPPagePropertyKindName(b->Kind()))
                                     .arg(WPPagePropertyRangeName(b->Range()))
                                     .arg(b->Name())
                                     .arg(b->Readonly())
                                     .arg(SectionNumber(b->UsedForSectionID()));
            // Paragraphs and Object append to the shared member out, so it has to be cleared for
            // each block and copied into found before the next one starts. After the loop the same
            // member takes the final text.
            out.clear();
            Paragraphs(first, 1);
            found.emplace_back(b, name, out);
        }
        // A title page's header or footer that is the one of all pages: the
        // first page shows the same either way (written as the first page's
        // too, it comes back as such).
        const auto sameAsAllPages = [&](TWPRTFDataBlock* b, const QString& text) {
            // Headers and footers with a name are left alone. For the rest, kind, section and
            // complete text must all agree, so a first page that differs in a single attribute
            // keeps its entry. The check has to wait until every block is in found, as the block
            // for all pages may come later.
            if (b->Range() != wpraOnFirstPage || !b->Name().isEmpty()) return false;
            for (const auto& [other, otherName, otherText] : found)
                if (other->Range() == wpraOnAllPages && other->Kind() == b->Kind() &&
                    other->Name().isEmpty() && other->UsedForSectionID() == b->UsedForSectionID() &&
                    otherText == text)
                    return true;
            return false;
        };
        for (const auto& [b, name, text] : found)
            if (!sameAsAllPages(b, text)) blocks.append(name + text);
        // Sorting by the finished text takes the order of creation out of the comparison. The
        // entries end in a line break, so they can be joined without a separator.
        blocks.sort();
        out = blocks.join(QString());
        out += QStringLiteral("page ") + Page(doc.Header()) + QLatin1Char('\n');
        TWPRTFStyleCollection* styles = props()->ParStyles();
        for (int i = 0; i < styles->Count(); ++i) {
            // Styles are listed in the order of the collection, so a changed order fails the
            // comparison. Base and next style are given by name.
            TWPRTFStyleElement* e = styles->Items(i);
            // What a style does shows in the paragraphs that use it.
            out += QStringLiteral("style %1 base=%2 next=%3\n")
                       .arg(e->Name())
                       .arg(styles->GetStyleName(e->TextStyle()->Style()))
                       .arg(e->NextStyleName());
        }
        if (TWPRTFExtraDataCollection* vars = doc.RTFVariables())
            for (int i = 0; i < vars->Count(); ++i) {
                // The reader keeps the name of the program that wrote the file.
                if (vars->Items(i)->Name().compare(QLatin1String("generator"),
                                                   Qt::CaseInsensitive) == 0)
                    continue;
                // The name is compared without regard to case and the value twice, as text and as
                // bytes in hexadecimal. A binary variable whose text form says little is thus
                // still checked byte by byte.
                out += QStringLiteral("var %1 %2 %3\n")
                           .arg(vars->Items(i)->Name().toLower())
                           .arg(vars->Items(i)->text())
                           .arg(QString::fromLatin1(vars->Items(i)->DataBytes().toHex()));
            }
        return out;
    }
};

// Each call starts with empty maps, so pairs and sections are counted from the beginning for each
// document. Sharing one Effective between two documents would carry the numbers of the first into
// the second.
QString EffectiveDump(TWPRTFDataCollectionBase& doc) {
    Effective e{doc, {}, {}, {}};
    return e.Document();
}

// Holds the source document a test fills and the check that sends it through the writer and the
// reader. A test with several cases calls Fresh before each one, unless it means to go on with the
// document it has.
class RtfRoundTrip : public ::testing::Test {
protected:
    // Declared before src, so it is set up before the first document is made and is still there
    // when the last one is destroyed.
    testing::FormatUnits units;
    std::unique_ptr<Document> src = std::make_unique<Document>();
    TWPRTFProps* props() { return src->props(); }
    TParagraph* First() { return src->body()->FirstPar(); }
    // Returns the index for a set of attributes, starting from a cleared state so that nothing
    // from an earlier call leaks in. The index belongs to the current source document and must not
    // be kept across Fresh.
    uint32_t Attr(const std::function<void(TWPStoredCharAttrInterface&)>& set) {
        TWPStoredCharAttrInterface a(props());
        a.Clear();
        set(a);
        return a.CharAttr();
    }
    // Writes the source document, reads the RTF into a new document and
    // expects both to do the same.
    void ExpectRoundTrip(const QString& what, const QString& options = QString()) {
        // The options are glued straight to the format name, so they bring their own dash:
        // "-codepage1250" makes "RTF-codepage1250".
        const QByteArray rtf = WriteAs(src->doc, QStringLiteral("RTF") + options);
        Document back;
        QStringList problems;
        // ASSERT_TRUE leaves this method and not the test that called it. When one case cannot be
        // read, the loop of the test goes on with the next.
        ASSERT_TRUE(
            ReadAs(back.doc, rtf, QStringLiteral("RTF"), &problems, testing::PageWords::ToDocument))
            << what.toStdString();
        // Both dumps are compared as one string, so a failure shows the differing lines. Setting
        // KESTO_SHOW_RTF to any value adds the RTF itself to the message.
        EXPECT_EQ(EffectiveDump(back.doc).toStdString(), EffectiveDump(src->doc).toStdString())
            << what.toStdString() << "\n"
            << (qEnvironmentVariableIsSet("KESTO_SHOW_RTF") ? rtf.toStdString() : std::string());
        // Equal documents are not enough: a reader that gets the right result but reports a
        // problem on the way fails as well.
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // Each case is also a fixture of the peer check.
        QString name =
            QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            QLatin1Char('-') + what;
        // A run of other characters becomes one underscore, so "underline mode 1" in
        // CharacterAttributes gives "CharacterAttributes-underline_mode_1". Two cases of one test
        // whose names differ just in such characters would end up with the same name.
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]+")), QStringLiteral("_"));
        EXPECT_TRUE(testing::KeepForPeers(name, rtf, src->body())) << what.toStdString();
    }
    // The old document goes away with this call. Paragraph pointers, props and attribute indexes
    // taken from it are invalid afterwards and have to be fetched again.
    void Fresh() { src = std::make_unique<Document>(); }
};

// ---- text and characters ----------------------------------------------------------

TEST_F(RtfRoundTrip, CharacterAttributes) {
    struct Case {
        const char* what;
        std::function<void(TWPStoredCharAttrInterface&)> set;
    };
    const Case cases[] = {
        {"bold", [](auto& a) { a.IncludeStyle(afsBold); }},
        {"italic", [](auto& a) { a.IncludeStyle(afsItalic); }},
        {"underline", [](auto& a) { a.IncludeStyle(afsUnderline); }},
        {"underline mode 1", [](auto& a) { a.SetUnderlineMode(1); }},
        {"double underline", [](auto& a) { a.SetUnderlineMode(6); }},
        {"strike-out", [](auto& a) { a.IncludeStyle(afsStrikeOut); }},
        {"double strike-out", [](auto& a) { a.IncludeStyle(afsDoubleStrikeOut); }},
        {"superscript", [](auto& a) { a.IncludeStyle(afsSuper); }},
        {"subscript", [](auto& a) { a.IncludeStyle(afsSub); }},
        {"hidden", [](auto& a) { a.IncludeStyle(afsHidden); }},
        {"caps", [](auto& a) { a.IncludeStyle(afsUppercaseStyle); }},
        {"font", [](auto& a) { a.SetFontName(QStringLiteral("Times New Roman")); }},
        {"size", [](auto& a) { a.SetFontSize(14); }},
        {"colour", [](auto& a) { a.SetColor(TColor(0x0000FF)); }},
        {"background", [](auto& a) { a.SetBGColor(TColor(0x00FF00)); }},
        {"all together",
         [](auto& a) {
             a.IncludeStyle(afsBold);
             a.IncludeStyle(afsItalic);
             // Arial is the default font and so does not appear in the dump. What this case has to
             // bring back visibly is bold, italic, size 9 and the colour.
             a.SetFontName(QStringLiteral("Arial"));
             a.SetFontSize(9);
             a.SetColor(TColor(0x123456));
         }},
    };
    for (const Case& c : cases) {
        Fresh();
        TParagraph* p = First();
        // The attribute stands between two plain runs: "vor " fills the places 0 to 3, "mit" 4 to
        // 6, and " nach" starts at 7. The last run shows that the attribute is also switched off
        // again at the right character.
        p->InsertQuickly(0, QStringLiteral("vor "), 0);
        p->InsertQuickly(4, QStringLiteral("mit"), Attr(c.set));
        p->InsertQuickly(7, QStringLiteral(" nach"), 0);
        ExpectRoundTrip(QString::fromLatin1(c.what));
    }
}

TEST_F(RtfRoundTrip, TextUnderCodePages) {
    struct Case {
        const char* what;
        QString text;
        const char* options;
    };
    // The texts are chosen for what the writer must treat specially: characters outside ASCII, the
    // backslash and braces that are RTF syntax, the tab and line break, and an emoji that takes
    // two 16-bit units. The two cases with options repeat non-ASCII text under a named code page
    // and in ASCII mode.
    const Case cases[] = {
        {"latin", QStringLiteral("Gr\u00fc\u00dfe \u20ac \u00b1\u00bc\u00bd"), ""},
        {"escapes", QStringLiteral("a\\b{c}d"), ""},
        {"cyrillic", QStringLiteral("\u0416\u0438\u0437\u043d\u044c"), ""},
        {"tab and line", QStringLiteral("a\tb\nc"), ""},
        {"1250", QStringLiteral("Stra\u00dfe \u20ac \u0159"), "-codepage1250"},
        {"ascii", QStringLiteral("\u00fc\u00e9\u20ac"), "-asciimode"},
        {"emoji", QStringLiteral("x\U0001F600y"), ""},
    };
    for (const Case& c : cases) {
        Fresh();
        First()->SetText(c.text);
        ExpectRoundTrip(QString::fromLatin1(c.what), QString::fromLatin1(c.options));
    }
}

// ---- paragraphs, styles, numbering -------------------------------------------------

TEST_F(RtfRoundTrip, ParagraphAttributes) {
    struct Case {
        const char* what;
        std::function<void(TParagraph*)> set;
    };
    const Case cases[] = {
        {"indents",
         [](TParagraph* p) {
             p->ASet(WPAT_IndentLeft, 720);
             // Negative against a left indent of 720, so the first line starts at 360 and hangs
             // out to the left. This checks that the sign survives.
             p->ASet(WPAT_IndentFirst, -360);
             p->ASet(WPAT_IndentRight, 240);
         }},
        {"spacing",
         [](TParagraph* p) {
             p->ASet(WPAT_SpaceBefore, 120);
             p->ASet(WPAT_SpaceAfter, 240);
         }},
        {"line spacing", [](TParagraph* p) { p->ASet(WPAT_LineHeight, 150); }},
        {"centred", [](TParagraph* p) { p->ASet(WPAT_Alignment, 1); }},
        {"right", [](TParagraph* p) { p->ASet(WPAT_Alignment, 2); }},
        {"justified", [](TParagraph* p) { p->ASet(WPAT_Alignment, 3); }},
        {"tab stops",
         [](TParagraph* p) {
             p->TabstopAdd(1440, tkLeft);
             p->TabstopAdd(4320, tkRight, tkDots);
         }},
        // Three sides: all four are written as a box, which reads back
        // with the box flag of its own.
        {"borders",
         [](TParagraph* p) {
             p->ASet(WPAT_BorderFlags, 1 | 2 | 8);
             for (uint8_t w : {WPAT_BorderWidthL, WPAT_BorderWidthT, WPAT_BorderWidthB})
                 p->ASet(w, 20);
         }},
        // All four: written as a box, read back with the all-lines bit
        // beside the four side bits.
        {"box",
         [](TParagraph* p) {
             // Reads back as 512 | 15, which Par brings to 15, the value set here. The width is
             // the common one, so each side finds it through the fallback in Par.
             p->ASet(WPAT_BorderFlags, 1 | 2 | 4 | 8);
             p->ASet(WPAT_BorderWidth, 15);
         }},
        {"shading",
         [](TParagraph* p) {
             p->ASet(WPAT_ShadingValue, 20);
             p->ASetColor(WPAT_BGColor, TColor(0x00FFFF));
         }},
        // Words without an "off" form: only \pard takes them back.
        {"protected", [](TParagraph* p) { p->ASet(WPAT_ParProtected, 1); }},
        {"keep together", [](TParagraph* p) { p->ASet(WPAT_ParKeep, 1); }},
        {"keep with next", [](TParagraph* p) { p->ASet(WPAT_ParKeepN, 1); }},
    };
    for (const Case& c : cases) {
        Fresh();
        TParagraph* p1 = First();
        p1->SetText(QStringLiteral("eins"));
        c.set(p1);
        // The same again, then a plain paragraph that takes it all back.
        TParagraph* p2 = p1->AppendNewPar(true);
        p2->SetText(QStringLiteral("zwei"));
        c.set(p2);
        // If the reader carried an attribute past its paragraph, it would appear in the line of
        // "drei". The second paragraph checks the opposite: the attributes must not be lost when
        // two paragraphs in a row have the same ones.
        p2->AppendNewPar(true)->SetText(QStringLiteral("drei"));
        ExpectRoundTrip(QString::fromLatin1(c.what));
    }
}

TEST_F(RtfRoundTrip, ParagraphAndCharacterStyles) {
    TWPRTFStyleCollection* styles = props()->ParStyles();
    TWPRTFStyleElement* standard = styles->Add(QStringLiteral("Standard"));
    standard->TextStyle()->ASet(WPAT_SpaceAfter, 120);
    TWPRTFStyleElement* heading = styles->Add(QStringLiteral("\u00dcberschrift"));
    heading->TextStyle()->ASet(WPAT_IndentLeft, 360);
    // The base style is stored by id, so "Standard" has to be in the collection before this line.
    // ASetBaseStyle is also what gives a paragraph its style further down.
    heading->TextStyle()->ASetBaseStyle(standard->id());
    heading->SetNextStyleName(QStringLiteral("Standard"));
    // This style gets no attributes, so the run that uses it can be recognised by its name alone,
    // printed as " cs=Betont".
    TWPRTFStyleElement* mark = styles->Add(QStringLiteral("Betont"));
    First()->SetText(QStringLiteral("Titel"));
    First()->ASetBaseStyle(heading->id());
    TParagraph* p2 = First()->AppendNewPar(true);
    p2->ASetBaseStyle(standard->id());
    p2->InsertQuickly(0, QStringLiteral("Text "), 0);
    TWPStoredCharAttrInterface a(props());
    a.Clear();
    a.SetCharStyleSheet(mark->id());
    p2->InsertQuickly(5, QStringLiteral("betont"), a.CharAttr());
    ExpectRoundTrip(QStringLiteral("styles"));
}

// An outline group no numbering style uses yet (the defaults take some).
int32_t FreshGroup(TWPRTFProps* props) {
    for (;;) {
        // The loop asks for a new group until no numbering style carries it. It relies on
        // NewOutlineGroup moving on with each call; the same taken number again and again would
        // keep it running. Entries of the collection that are null are passed over.
        const int32_t g = props->NewOutlineGroup();
        bool taken = false;
        for (int i = 0; i < props->NumberStyles()->Count() && !taken; ++i)
            taken =
                props->NumberStyles()->Items(i) && props->NumberStyles()->Items(i)->Group() == g;
        if (!taken) return g;
    }
}

TEST_F(RtfRoundTrip, NumberingKinds) {
    // Every kind comes back as itself; the bullet-like ones as bullets.
    const TWPNumberStyle kinds[] = {wp_1,   wp_lg_i, wp_i,     wp_lg_a, wp_a,
                                    wp_1st, wp_One,  wp_First, wp_01,   wp_bullet};
    for (TWPNumberStyle kind : kinds) {
        Fresh();
        // Group and level are both 0, so this is a simple list, which Numbering counts as level 1.
        const int32_t id = props()->NumberStyles()->AddNumberStyle(
            kind, QString(), QStringLiteral("."), QString(), 360, 0, false, 0, 0);
        First()->SetText(QStringLiteral("Punkt"));
        First()->ASet(WPAT_NumberStyle, id);
        ExpectRoundTrip(QStringLiteral("kind %1").arg(int(kind)));
    }
    // Two levels of one outline group.
    Fresh();
    TWPRTFNumberStyleCollection* nums = props()->NumberStyles();
    // Both levels must share one group that no default style uses, or the paragraphs could be
    // matched with a style that was there before.
    const int32_t group = FreshGroup(props());
    const int32_t l1 = nums->AddNumberStyle(wp_1, QString(), QStringLiteral("."), QString(), 360, 0,
                                            false, group, 1);
    const int32_t l2 = nums->AddNumberStyle(wp_a, QString(), QStringLiteral(")"), QString(), 720, 0,
                                            false, group, 2);
    First()->SetText(QStringLiteral("erster"));
    First()->ASet(WPAT_NumberStyle, l1);
    // The level is set on the paragraph as well as in the numbering style, and the two agree: 1
    // with l1 here, 2 with l2 below.
    First()->ASet(WPAT_NumberLevel, 1);
    TParagraph* p2 = First()->AppendNewPar(true);
    p2->SetText(QStringLiteral("zweiter"));
    p2->ASet(WPAT_NumberStyle, l2);
    p2->ASet(WPAT_NumberLevel, 2);
    ExpectRoundTrip(QStringLiteral("outline"));
}

// ---- tables -------------------------------------------------------------------------

TParagraph* AddTable(TParagraph* after, int rows, int cols, int width) {
    TParagraph* table = TParagraph::CreateTable(after);
    for (int r = 0; r < rows; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        TParagraph* cell = nullptr;
        for (int c = 0; c < cols; ++c) {
            // The first cell is made from the row and each further one from the cell before it,
            // which keeps them in order. The text names the place: row 1, column 2 reads "Z12".
            cell = cell ? cell->AppendNewCell(true) : row->AppendNewCell(true);
            cell->SetText(QStringLiteral("Z%1%2").arg(r).arg(c));
            cell->ASet(WPAT_COLWIDTH, width);
        }
    }
    return table;
}

TParagraph* CellAt(TParagraph* table, int r, int c) {
    // Steps from the table to its first row and from there along the siblings, counting from 0.
    // There is no check for the end, so the row and column must exist. Merged cells still count,
    // because merging sets a flag and removes no cell.
    TParagraph* row = table->ChildPar();
    for (int i = 0; i < r; ++i)
        row = row->NextPar();
    TParagraph* cell = row->ChildPar();
    for (int i = 0; i < c; ++i)
        cell = cell->NextPar();
    return cell;
}

TEST_F(RtfRoundTrip, Tables) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = AddTable(First(), 2, 3, 1500);
    table->AppendNewPar(true)->SetText(QStringLiteral("nach"));
    ExpectRoundTrip(QStringLiteral("plain table"));

    // Goes on with the table of the plain case, without Fresh. The first two cells of row 0 are
    // merged sideways and the last cells of both rows downwards, so that the two kinds of merge
    // stand in one table.
    CellAt(table, 0, 0)->prop.insert(paprColMergeFirst);
    CellAt(table, 0, 1)->prop.insert(paprColMerge);
    CellAt(table, 0, 2)->prop.insert(paprRowMergeFirst);
    CellAt(table, 1, 2)->prop.insert(paprRowMerge);
    // The fixed width is taken out before the percentage is set. Par prints both codes, so a cell
    // with both would be a different case from the one meant here.
    CellAt(table, 1, 0)->ADel(WPAT_COLWIDTH);
    CellAt(table, 1, 0)->ASet(WPAT_COLWIDTH_PC, 5000);
    ExpectRoundTrip(QStringLiteral("merges and widths"));

    Fresh();
    First()->SetText(QStringLiteral("vor"));
    TParagraph* outer = AddTable(First(), 1, 2, 3000);
    // The cell gets a child paragraph first and the inner table is placed after it. The cell's own
    // text "Z00" stays, so text and nested table are checked together in one cell.
    AddTable(CellAt(outer, 0, 0)->AppendChild(), 2, 2, 1000);
    outer->AppendNewPar(true)->SetText(QStringLiteral("nach"));
    ExpectRoundTrip(QStringLiteral("nested"));
}

// ---- objects --------------------------------------------------------------------------

TEST_F(RtfRoundTrip, FieldsLinksAndBookmarks) {
    struct Case {
        const char* what;
        TWPTextObjType type;
        QString name, source;
        int32_t cparam;
        bool editable;
    };
    const Case cases[] = {
        {"merge field", wpobjMergeField, QStringLiteral("Name"), QString(), 0, false},
        {"merge field with blank", wpobjMergeField, QStringLiteral("Vor Name"), QString(), 0,
         false},
        {"form field", wpobjMergeField, QStringLiteral("Eingabe"), QString(), 0, true},
        {"hyperlink", wpobjHyperlink, QStringLiteral("Ziel"), QStringLiteral("https://x.de/"), 0,
         false},
        {"anchor link", wpobjHyperlink, QString(), QStringLiteral("marke"), 1108, false},
        {"bookmark", wpobjBookmark, QStringLiteral("Marke"), QString(), 0, false},
        {"hostile name", wpobjBookmark, QStringLiteral("a}\\{\u00df\u20ac"), QString(), 0, false},
    };
    for (const Case& c : cases) {
        Fresh();
        TParagraph* p = First();
        p->SetText(QStringLiteral("vor "));
        TWPTextObj* open = p->Append(c.type, false, c.name, c.source, 0);
        // The opening half draws a new tag and the closing half takes the same one over. The tag
        // is what ties the two together; Object turns it into a pair number.
        open->NewTag();
        open->SetCParam(c.cparam);
        p->InsertQuickly(p->CharCount, QStringLiteral("Inhalt"), 0);
        TWPTextObj* close = p->Append(c.type, true, c.name, c.source, 0);
        close->SetTag(open->Tag());
        close->SetCParam(c.cparam);
        if (c.editable) {
            // Adds to the modes that are already set and does not replace them, since the mode
            // that marks an object as one of a pair is among them.
            open->SetMode(open->Mode() | TWPTextObjModes{wpobjWithinEditable});
            close->SetMode(close->Mode() | TWPTextObjModes{wpobjWithinEditable});
        }
        p->InsertQuickly(p->CharCount, QStringLiteral(" nach"), 0);
        ExpectRoundTrip(QString::fromLatin1(c.what));
    }
}

TEST_F(RtfRoundTrip, TextObjectsAndFootnotes) {
    struct Case {
        const char* what;
        TWPTextObjType type;
        QString name, source, params;
        int32_t cparam;
    };
    // The three UNICODEC cases are compared as the characters they stand for. The symbol has a
    // font of its own and is therefore compared as an object, with name and source.
    const Case cases[] = {
        {"en dash", wpobjTextObject, QStringLiteral("UNICODEC"), QString(), QString(), 0x2013},
        {"em dash", wpobjTextObject, QStringLiteral("UNICODEC"), QString(), QString(), 0x2014},
        {"bullet", wpobjTextObject, QStringLiteral("UNICODEC"), QString(), QString(), 0x2022},
        {"page", wpobjTextObject, QStringLiteral("PAGE"), QString(), QStringLiteral("3"), 0},
        {"symbol", wpobjTextObject, QStringLiteral("SYMBOL"), QStringLiteral("Wingdings 74"),
         QString(), 0},
        // The shown page number is the reference's source.
        {"page reference", wpobjReference, QStringLiteral("Marke"), QStringLiteral("12"), QString(),
         0},
        {"page reference not laid out", wpobjReference, QStringLiteral("Marke 2"), QString(),
         QString(), 0},
        {"footnote", wpobjFootnote, QString(), QStringLiteral("Fu\u00dfnote {x}"),
         QStringLiteral("1"), 0},
    };
    for (const Case& c : cases) {
        Fresh();
        TParagraph* p = First();
        p->SetText(QStringLiteral("a"));
        TWPTextObj* o = p->Append(c.type, c.name, 0);
        o->SetSource(c.source);
        o->SetParams(c.params);
        o->SetCParam(c.cparam);
        // The footnote's mark is the character before its object.
        p->InsertQuickly(p->CharCount, QStringLiteral("b"), 0);
        ExpectRoundTrip(QString::fromLatin1(c.what));
    }
}

TEST_F(RtfRoundTrip, FieldModesAndFrames) {
    // Each mode the file can carry, and the frames, on a merge field pair
    // and on a single text object.
    const TWPTextObjMode modes[] = {wpobjObjectUnderText,   wpobjPositionAtRight,
                                    wpobjPositionAtCenter,  wpobjPositionInMargin,
                                    wpobjLockedPos,         wpobjSizingDisabled,
                                    wpobjSizingAspectRatio, wpobjReadSourceFromEmbeddedText};
    // Runs through the modes that Object prints, except wpobjWithinEditable, which the form field
    // cases cover. With two object types for each of the eight modes this makes sixteen documents.
    for (TWPTextObjMode mode : modes) {
        for (TWPTextObjType type : {wpobjMergeField, wpobjTextObject}) {
            Fresh();
            TParagraph* p = First();
            p->SetText(QStringLiteral("a"));
            TWPTextObj* o = type == wpobjMergeField
                                ? p->Append(type, false, QStringLiteral("Feld"), QString(), 0)
                                : p->Append(type, QStringLiteral("DATE"), 0);
            o->SetMode(o->Mode() | TWPTextObjModes{mode});
            o->SetFrame({wpframe1pt, wpframeShadow});
            if (type == wpobjMergeField) {
                o->NewTag();
                p->InsertQuickly(p->CharCount, QStringLiteral("x"), 0);
                // The closing half gets neither the mode nor the frame. Object prints a closing
                // half by type, number and name, so whatever the reader puts on it beyond that
                // makes no difference.
                p->Append(type, true, QStringLiteral("Feld"), QString(), 0)->SetTag(o->Tag());
            }
            ExpectRoundTrip(QStringLiteral("mode %1 type %2").arg(int(mode)).arg(int(type)));
        }
    }
    // What a field in one step was given stays with it, not with the next.
    Fresh();
    TParagraph* p = First();
    p->SetText(QStringLiteral("a"));
    TWPTextObj* page = p->Append(wpobjTextObject, QStringLiteral("PAGE"), 0);
    // Just the PAGE field has a frame and a lock. A reader that kept them waiting for the next
    // object would put them on DATE or on the merge field, and the dump would show frame and mode
    // there.
    page->SetFrame({wpframe2pt});
    page->SetMode(page->Mode() | TWPTextObjModes{wpobjLockedPos});
    p->Append(wpobjTextObject, QStringLiteral("DATE"), 0);
    TWPTextObj* open = p->Append(wpobjMergeField, false, QStringLiteral("Feld"), QString(), 0);
    open->NewTag();
    p->Append(wpobjMergeField, true, QStringLiteral("Feld"), QString(), 0)->SetTag(open->Tag());
    ExpectRoundTrip(QStringLiteral("no carry-over"));
}

TEST_F(RtfRoundTrip, MergeFieldsInTableCells) {
    First()->SetText(QStringLiteral("vor"));
    TParagraph* table = AddTable(First(), 2, 2, 2000);
    for (int r = 0; r < 2; ++r) {
        // Each row has a field in its second cell, so the end of a cell and the end of a row both
        // follow directly on a closed field.
        TParagraph* cell = CellAt(table, r, 1);
        TWPTextObj* open =
            cell->Append(wpobjMergeField, false, QStringLiteral("Feld"), QString(), 0);
        open->NewTag();
        cell->InsertQuickly(cell->CharCount, QStringLiteral("Wert"), 0);
        cell->Append(wpobjMergeField, true, QStringLiteral("Feld"), QString(), 0)
            ->SetTag(open->Tag());
    }
    // A field right after the table, and one in a nested table's cell.
    TParagraph* after = table->AppendNewPar(true);
    TWPTextObj* open = after->Append(wpobjMergeField, false, QStringLiteral("Nach"), QString(), 0);
    open->NewTag();
    after->InsertQuickly(after->CharCount, QStringLiteral("nach"), 0);
    after->Append(wpobjMergeField, true, QStringLiteral("Nach"), QString(), 0)->SetTag(open->Tag());
    // The inner table goes into the first cell of the second row, beside a cell that has a field
    // of its own. The field "Innen" has nothing between its halves, so an empty pair is covered as
    // well.
    TParagraph* inner = AddTable(CellAt(table, 1, 0)->AppendChild(), 1, 2, 800);
    TParagraph* cell = CellAt(inner, 0, 1);
    open = cell->Append(wpobjMergeField, false, QStringLiteral("Innen"), QString(), 0);
    open->NewTag();
    cell->Append(wpobjMergeField, true, QStringLiteral("Innen"), QString(), 0)->SetTag(open->Tag());
    ExpectRoundTrip(QStringLiteral("fields in cells"));
}

// ---- blocks, sections, variables -------------------------------------------------------

TEST_F(RtfRoundTrip, HeadersFootersAndVariables) {
    First()->SetText(QStringLiteral("Text"));
    auto block = [&](TWPPagePropertyKind kind, TWPPagePropertyRange range, const char* text,
                     const QString& name = QString()) {
        // Fetches the block by kind, range and name and gives its first paragraph a text. The text
        // must not be empty: Document leaves out headers and footers without content, and the
        // block would drop out of the comparison.
        TWPRTFDataBlock* b = src->doc.Get(kind, range, name);
        b->FirstPar()->SetText(QLatin1String(text));
        return b;
    };
    block(wpIsHeader, wpraOnAllPages, "Alle");
    block(wpIsFooter, wpraOnOddPages, "Ungerade");
    block(wpIsFooter, wpraOnEvenPages, "Gerade");
    // The brace in the name would end an RTF group if it were written as it is. The same block
    // also carries the read-only mark, which is printed as "ro1".
    block(wpIsHeader, wpraOnLastPage, "Letzte", QStringLiteral("Brief}"))->SetReadonly(true);
    TWPRTFExtraDataCollection* vars = src->doc.RTFVariables();
    vars->AddString(QStringLiteral("Title"), QStringLiteral("Zeugnis {1}"), false);
    vars->AddString(QStringLiteral("Klasse"), QStringLiteral("5a \u00df\u20ac"), false);
    // The length is given because the data is binary and not text. It is compared through the
    // hexadecimal form "01ab".
    vars->AddStreamItem(QStringLiteral("Blob"))->data()->write(QByteArray("\x01\xAB", 2));
    ExpectRoundTrip(QStringLiteral("blocks and variables"));
}

// ---- sections ---------------------------------------------------------------------------

TEST_F(RtfRoundTrip, Sections) {
    struct Case {
        const char* what;
        std::function<void(TWPRTFDataCollectionBase&, TParagraph*, TWPRTFSectionProps*)> set;
    };
    // Takes a copy of the selection, adds one item and writes it back, so items chosen earlier
    // stay selected. Values set on a section need the matching item to count as the section's own.
    auto select = [](TWPRTFSectionProps* s, TWPRTFSectionPropsSelectItem item) {
        TWPRTFSectionPropsSelect sel = s->Select();
        sel.insert(item);
        s->SetSelect(sel);
    };
    const Case cases[] = {
        {"plain", [](auto&, TParagraph*, TWPRTFSectionProps*) {}},
        {"no page break",
         [](auto&, TParagraph* p, TWPRTFSectionProps*) { p->SetIsNewPage(false); }},
        {"page size",
         [&](auto&, TParagraph*, TWPRTFSectionProps* s) {
             select(s, wpsec_PageSize);
             // Wider than high, 11906 by 8391, without the landscape flag being set. This is the
             // case where the page comes back as a landscape page and has to compare as equal all
             // the same.
             s->SetLogPageWidth(11906);
             s->SetLogPageHeight(8391);
         }},
        {"landscape",
         [&](auto&, TParagraph*, TWPRTFSectionProps* s) {
             select(s, wpsec_PageSize);
             // The same figures as the document's own page, so the landscape flag is the one thing
             // that sets this section apart.
             s->SetLogPageWidth(11906);
             s->SetLogPageHeight(16838);
             s->SetLandscape(true);
         }},
        {"margins",
         [&](auto&, TParagraph*, TWPRTFSectionProps* s) {
             select(s, wpsec_Margins);
             s->SetLeftMargin(1000);
             s->SetRightMargin(1100);
             s->SetTopMargin(1200);
             s->SetBottomMargin(1300);
             s->SetMarginHeader(400);
             s->SetMarginFooter(500);
         }},
        {"restarts page numbers",
         [&](auto&, TParagraph*, TWPRTFSectionProps* s) { select(s, wpsec_ResetPageNumber); }},
        {"paragraph restarts page numbers",
         [](auto&, TParagraph* p, TWPRTFSectionProps*) { p->prop.insert(paprPagenrRestart); }},
        {"restarts outline numbers",
         [&](auto&, TParagraph*, TWPRTFSectionProps* s) { select(s, wpsec_ResetOutlineNums); }},
        {"own headers and footers",
         [&](TWPRTFDataCollectionBase& doc, TParagraph*, TWPRTFSectionProps* s) {
             select(s, wpsec_SelectHeaderFooter);
             // The id makes the blocks belong to this section, and the dump prints them with its
             // number, 1. The footer for the first page has no counterpart for all pages, so it
             // keeps an entry of its own.
             doc.Append(wpIsHeader, wpraOnAllPages, QString(), s->SectionID())
                 ->FirstPar()
                 ->SetText(QStringLiteral("Kopf 2"));
             doc.Append(wpIsFooter, wpraOnFirstPage, QString(), s->SectionID())
                 ->FirstPar()
                 ->SetText(QStringLiteral("Fu\u00df 2"));
         }},
    };
    for (const Case& c : cases) {
        Fresh();
        TTextHeader* page = src->doc.Header();
        page->SetLogPageWidth(11906);
        page->SetLogPageHeight(16838);
        page->SetLeftMargin(1418);
        page->SetRightMargin(1134);
        // The document's own header, before the sections.
        src->doc.Get(wpIsHeader, wpraOnAllPages, QString())
            ->FirstPar()
            ->SetText(QStringLiteral("Kopf"));
        TParagraph* p1 = First();
        p1->SetText(QStringLiteral("eins"));
        TParagraph* p2 = p1->AppendNewPar(true);
        p2->SetText(QStringLiteral("zwei"));
        const int32_t id = p2->StartNewSection(false);
        // An id of 0 stands for no section. Going on with it would hand the case's function
        // properties that belong to no section of the body.
        ASSERT_GT(id, 0);
        // Set before the case's own function runs, so that the case "no page break" can take it
        // back.
        p2->SetIsNewPage(true);
        c.set(src->doc, p2, src->doc.GetSectionProps(id));
        p2->AppendNewPar(true)->SetText(QStringLiteral("drei"));
        ExpectRoundTrip(QString::fromLatin1(c.what));
    }
    // Two sections after each other, each with its own page.
    Fresh();
    TParagraph* p = First();
    p->SetText(QStringLiteral("eins"));
    for (int32_t width : {8391, 16838}) {
        // p moves on to the new paragraph each time, so the sections follow one another in the
        // body. The first page is higher than wide, 8391 by 11906, and the second wider than high,
        // 16838 by 11906, so the reader has to change direction between them.
        p = p->AppendNewPar(true);
        p->SetText(QStringLiteral("Abschnitt %1").arg(width));
        TWPRTFSectionProps* s = src->doc.GetSectionProps(p->StartNewSection(false));
        ASSERT_NE(s, nullptr);
        p->SetIsNewPage(true);
        select(s, wpsec_PageSize);
        s->SetLogPageWidth(width);
        s->SetLogPageHeight(11906);
    }
    ExpectRoundTrip(QStringLiteral("two sections"));
}

// ---- pictures and the engine's own objects ---------------------------------------------

// A 2 x 1 PNG.
QByteArray Png() {
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/"
        "wEHAAH/4iOeWQAAAABJRU5ErkJggg==");
}

TEST_F(RtfRoundTrip, PngPictures) {
    // Encloses the whole loop, since image objects are needed on both sides: the source makes one
    // for each case, and the document read back must hold one of the same class and content.
    VerboraImageObjectStartup();
    struct Case {
        const char* what;
        QString name, source;
        std::function<void(TWPTextObj*)> set;
        const char* options;
    };
    const Case cases[] = {
        {"in the text", QString(), QString(), [](TWPTextObj*) {}, ""},
        {"named", QStringLiteral("Logo {1}"), QStringLiteral("bilder\\logo \u00df.png"),
         [](TWPTextObj*) {}, ""},
        {"as hexadecimal", QStringLiteral("Logo"), QString(), [](TWPTextObj*) {}, "-nobinary,"},
        {"framed and locked", QString(), QString(),
         [](TWPTextObj* o) {
             o->SetFrame({wpframe1pt});
             o->SetMode(o->Mode() | TWPTextObjModes{wpobjLockedPos});
         },
         ""},
        {"placed on the page", QString(), QString(),
         [](TWPTextObj* o) {
             o->SetPositionMode(wpotPage);
             o->SetRelX(1440);
             o->SetRelY(2880);
         },
         ""},
    };
    // The writer keeps a copy of each picture without a file name in its
    // image folder: a folder of the test's own.
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    // The path is quoted and the option ends with a comma, so the options of a case can follow
    // directly, as "-nobinary," does.
    const QString folder = QStringLiteral("-imgpath:\"%1/\",").arg(images.path());
    for (const Case& c : cases) {
        Fresh();
        TParagraph* p = First();
        p->SetText(QStringLiteral("vor "));
        std::unique_ptr<TWPObject> image =
            CreateObjectForExtension(&src->doc, QStringLiteral("PNG"));
        ASSERT_NE(image, nullptr);
        // QBuffer keeps a pointer to the byte array and no copy, so the array needs a name and has
        // to live as long as the buffer.
        QByteArray png = Png();
        QBuffer in(&png);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(image->LoadFromStream(&in));
        TWPTextObj* o = p->Append(wpobjImage, c.name, 0);
        o->SetSource(c.source);
        // The raw pointer is passed on before release empties the unique_ptr in the next line.
        // Until then the unique_ptr still owns the object, so a failed assertion above frees it.
        o->SetObjRef(image.get());
        props()->AddReferencedObject(image.release());
        // Twice as wide as high, like the picture with its 2 x 1 pixels, so the shape is not
        // distorted.
        o->SetWidth(1440);
        o->SetHeight(720);
        c.set(o);
        p->InsertQuickly(p->CharCount, QStringLiteral(" nach"), 0);
        ExpectRoundTrip(QString::fromLatin1(c.what), folder + QString::fromLatin1(c.options));
    }
    VerboraImageObjectShutdown();
}

// A picture linked to a file that is not there has no object: it keeps
// its link, size and place.
TEST_F(RtfRoundTrip, LinkedPictureWithoutItsFile) {
    struct Case {
        const char* what;
        const char* file;
        std::function<void(TWPTextObj*)> set;
    };
    const Case cases[] = {
        {"sized", "bilder\\fehlt.png", [](TWPTextObj*) {}},
        {"on the page", "\\\\server\\fehlt {1}.png",
         [](TWPTextObj* o) {
             o->SetMode(o->Mode() | TWPTextObjModes{wpobjRelativeToPage});
             o->SetRelX(1440);
             o->SetRelY(720);
             o->SetWrap(TTextObjWrap(3));
         }},
        // Its frame and the modes the engine's own words carry.
        {"framed", "bilder\\rahmen.png",
         [](TWPTextObj* o) {
             o->SetFrame(TWPTextObjFrames{wpframe2pt, wpframeShadow});
         }},
        {"locked at the right, under the text", "bilder\\fest.png",
         [](TWPTextObj* o) {
             o->SetMode(o->Mode() | TWPTextObjModes{wpobjRelativeToParagraph, wpobjPositionAtRight,
                                                    wpobjObjectUnderText, wpobjLockedPos,
                                                    wpobjSizingAspectRatio});
             o->SetFrame(TWPTextObjFrames{wpframeFine});
             o->SetRelY(360);
         }},
    };
    for (const Case& c : cases) {
        Fresh();
        TParagraph* p = First();
        p->SetText(QStringLiteral("vor "));
        // Named as the reader names a linked picture: by the file name as
        // its field states it, backslashes doubled.
        const QString file = QString::fromLatin1(c.file);
        // The replacement works on a copy because replace changes the string in place, and
        // SetSource needs the path as it was. For the first case the name becomes
        // "bilder\\\\fehlt.png" with two backslashes, while the source keeps one.
        TWPTextObj* o = p->Append(
            wpobjImage, QString(file).replace(QLatin1String("\\"), QLatin1String("\\\\")), 0);
        o->SetSource(file);
        o->SetWidth(1440);
        o->SetHeight(720);
        c.set(o);
        p->InsertQuickly(p->CharCount, QStringLiteral(" nach"), 0);
        ExpectRoundTrip(QString::fromLatin1(c.what));
    }
}

TEST_F(RtfRoundTrip, EngineObjects) {
    struct Case {
        const char* what;
        TWPTextObjType type;
        QString name, source, params;
        bool pair;
    };
    const Case cases[] = {
        {"code", wpobjCode, QStringLiteral("Code"), QStringLiteral("x"), QStringLiteral("1"),
         false},
        {"code pair", wpobjCode, QStringLiteral("Block"), QString(), QString(), true},
        {"custom", wpobjCustom, QStringLiteral("Eigen"), QString(), QStringLiteral("a=1"), false},
        // Texts the object text form carries (it pads double brackets).
        {"hostile texts", wpobjCode, QStringLiteral("a}\\{\u00df\u20ac"),
         QStringLiteral("\"q\" ; [x] {y}"), QStringLiteral("}{\\;:"), false},
        {"nested pairs", wpobjCode, QStringLiteral("Aussen"), QString(), QString(), true},
    };
    for (const Case& c : cases) {
        Fresh();
        TParagraph* p = First();
        p->SetText(QStringLiteral("a"));
        // Makes one half of a pair or a single object, depending on the case, and gives it source
        // and parameters. Tags are left to the caller, because the closing half has to take the
        // one of its opening.
        auto add = [&](bool closing, const QString& name) {
            TWPTextObj* o =
                c.pair ? p->Append(c.type, closing, name, c.source, 0) : p->Append(c.type, name, 0);
            o->SetSource(c.source);
            o->SetParams(c.params);
            return o;
        };
        TWPTextObj* open = add(false, c.name);
        if (c.pair) {
            open->NewTag();
            p->InsertQuickly(p->CharCount, QStringLiteral("innen"), 0);
            // The nested case is recognised by its text in the table above. Renaming it there
            // without changing this line would turn it into a second simple pair, and the test
            // would still pass.
            if (QLatin1String(c.what) == QLatin1String("nested pairs")) {
                TWPTextObj* inner = add(false, QStringLiteral("Innen"));
                inner->NewTag();
                p->InsertQuickly(p->CharCount, QStringLiteral("x"), 0);
                // The inner pair is closed before the outer one, so the pairs lie inside each
                // other. In the dump the numbers read open 0, open 1, close 1, close 0, and a
                // reader that mixed up the ends would change that order.
                add(true, QStringLiteral("Innen"))->SetTag(inner->Tag());
            }
            add(true, c.name)->SetTag(open->Tag());
        }
        p->InsertQuickly(p->CharCount, QStringLiteral("b"), 0);
        ExpectRoundTrip(QString::fromLatin1(c.what));
    }
}

TEST_F(RtfRoundTrip, FormFieldTexts) {
    struct Case {
        const char* what;
        QString name, source, params, text;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("Eingabe"), QString(), QString(), QStringLiteral("Wert")},
        {"empty", QStringLiteral("Leer"), QString(), QString(), QString()},
        {"parameters", QStringLiteral("Note"), QString(), QStringLiteral("1;2;3"),
         QStringLiteral("gut")},
        {"source", QStringLiteral("Datum"), QStringLiteral("\\@ dd.MM.yyyy"), QString(),
         QStringLiteral("01.02.2026")},
        {"name with blank", QStringLiteral("Vor Name"), QString(), QString(),
         QStringLiteral("Anna")},
        {"hostile text", QStringLiteral("a}\\{\u00df\u20ac"), QString(),
         QStringLiteral("}{\\\u00df"), QStringLiteral("x}{\\\u00df\u20ac\u0416y")},
    };
    for (const Case& c : cases) {
        Fresh();
        TParagraph* p = First();
        p->SetText(QStringLiteral("vor "));
        TWPTextObj* open = p->Append(wpobjMergeField, false, c.name, c.source, 0);
        open->NewTag();
        // The parameters are set on the opening half alone, which is the half whose parameters
        // Object prints.
        open->SetParams(c.params);
        // For the case "empty" nothing is inserted, and the closing half follows directly on the
        // opening one. Field and halves still have to come back.
        p->InsertQuickly(p->CharCount, c.text, 0);
        TWPTextObj* close = p->Append(wpobjMergeField, true, c.name, c.source, 0);
        close->SetTag(open->Tag());
        // The mode that makes a merge field a form field goes on both halves. In the dump it shows
        // on the opening one.
        for (TWPTextObj* o : {open, close})
            o->SetMode(o->Mode() | TWPTextObjModes{wpobjWithinEditable});
        p->InsertQuickly(p->CharCount, QStringLiteral(" nach"), 0);
        ExpectRoundTrip(QString::fromLatin1(c.what));
    }
}

} // namespace
} // namespace verbora
