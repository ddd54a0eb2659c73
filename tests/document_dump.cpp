/*
 * Turns a document's paragraphs into readable strings, so that two states of a text can be
 * compared as plain text. The public functions hand a paragraph, or the first of a chain, to a
 * Dumper, which walks siblings, templates and children and writes one entry per paragraph. The
 * level decides how much is written, from bare text through objects and attributes to the raw
 * numbers. Below the full level, numbers that belong to one document, such as style numbers and
 * object tags, are replaced by names, contents or a running count. Pair numbers are shared by all
 * entries of one Dumper, so an entry can depend on those before it.
 */
#include "document_dump.h"

#include "engine/model/attr_codes.h"
#include "engine/model/block_link.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"

#include <QBuffer>
#include <QStringList>

#include <iterator>
#include <map>

namespace verbora::testing {
namespace {

// A character's attribute word: the index of its attributes in the
// document's table, and flag bits above it, of which the hyphenation point
// is one that readers and writers keep.
constexpr uint32_t kAttrIndexMask = 0x00FFFFFFu;
constexpr uint32_t kHyphenBit = 0x01000000u;
constexpr qsizetype kEmbeddedBytesShown = 32;

// Ties a paragraph flag to the word Head prints for it; the table's order is the order of the
// printed words.
struct FlagName {
    TParOneProp prop;
    const char* name;
};
// The flags a paragraph keeps through saving and undo. The ones layout and
// selection set on the fly are left out: two pictures of one text would
// differ by them.
constexpr FlagName kFlagNames[] = {
    {paprNewPage, "newpage"},
    {paprNewSection, "newsection"},
    {paprPagenrRestart, "pagenrrestart"},
    {paprNewColumn, "newcolumn"},
    {paprIsTable, "table"},
    {paprColMerge, "colmerge"},
    {paprColMergeFirst, "colmergefirst"},
    {paprRowMerge, "rowmerge"},
    {paprRowMergeFirst, "rowmergefirst"},
    {paprIsHeader, "header"},
    {paprIsFooter, "footer"},
    {paprIsMergeCommandStart, "mcstart"},
    {paprIsMergeCommandEnd, "mcend"},
    {paprIsCollapsed, "collapsed"},
    {paprHidden, "hidden"},
    {paprRightToLeft, "rtl"},
    {paprDisableHyphenation, "nohyphen"},
    {paprIsCellLabel, "label"},
};

// An object's kind by its type number.
constexpr const char* kObjectKinds[] = {
    "custom", "field",    "link",      "mark", "prot",  "span", "code",    "text",
    "ref",    "pagesize", "pageprops", "note", "image", "hr",   "comment",
};
// Structure indexes the table by type number, so a new type without an entry stops the build. Only
// the count is checked: the order of the names has to be kept in step by hand.
static_assert(std::size(kObjectKinds) == size_t(WPTextObjTypeCount));

} // namespace

// Gives one letter per character, so position i in the result is character i of the paragraph. The
// marks are compared as whole values, not bit by bit: a misspelt bit without the checked bit, or
// an unexpected combination, shows as a question mark. A null paragraph gives an empty string.
QString DumpSpellMarks(const TParagraph* par) {
    QString out;
    if (!par) return out;
    for (int32_t i = 0; i < par->CharCount; ++i) {
        const uint32_t m = par->SpellMarks.At(i);
        out += m == 0                                                 ? u'.'
               : m == WPCharFlagSpellChecked                          ? u'c'
               : m == (WPCharFlagSpellChecked | WPCharFlagMisspelled) ? u'm'
               : m == WPCharFlagCheckMark2                            ? u'k'
                                                                      : u'?';
    }
    return out;
}

// A number style is stored as a number looked up in the document's own collection, which says
// nothing outside it. The number is therefore taken out of the codes and the properties of the
// style it refers to are written in its place. A null style gives an empty string.
QString DumpAttributes(TWPTextStyle* style) {
    if (!style) return QString();
    int32_t num = 0;
    if (!style->AGet(WPAT_NumberStyle, num))
        return QString::fromUtf8(style->AGetWPSS(false, true, true, false, false));
    // The number style is deleted from a copy, so that dumping leaves the paragraph or style as it
    // was.
    TWPTextStyle copy(style->RTFProps());
    copy.Assign(style);
    copy.ADel(WPAT_NumberStyle);
    QString text = QString::fromUtf8(copy.AGetWPSS(false, true, true, false, false));
    TWPRTFProps* props = style->RTFProps();
    TWPRTFStyleElement* e = props ? props->NumberStyles()->GetStyle(num) : nullptr;
    if (!e) return text + QStringLiteral("num(missing)");
    // The group is reduced to 1 or 0, so group 7 and group 3 print alike. The style's codes are
    // filled in last: a percent sign with a digit inside them would otherwise be taken for a
    // placeholder by a later arg.
    return text +
           QStringLiteral("num(group=%1 level=%2 inGroup=%3 abstract=%4 %5)")
               .arg(e->Group() > 0 ? 1 : 0)
               .arg(style->AGetDef(WPAT_NumberLevel, 0))
               .arg(e->LevelInGroup())
               .arg(TWPRTFNumberStyleCollection::IsAbstract(e))
               .arg(QString::fromUtf8(e->TextStyle()->AGetWPSS(false, true, true, false, false)));
}

namespace {

// An embedded object by its class, and a small one by the bytes it saves
// too. A larger one (a picture) by its class only: its bytes would fill
// the picture, and a reader may store them anew.
QString EmbeddedText(const TWPObject* obj) {
    QString text = QStringLiteral(" obj=") + obj->ClassName();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The save has to come first, since it fills the bytes whose size is then tested. An object of
    // 32 bytes is shown in hex, one of 33 by its class alone, as is one that fails to save.
    if (obj->SaveToStream(&buffer) && bytes.size() <= kEmbeddedBytesShown)
        text += QLatin1Char(':') + QString::fromLatin1(bytes.toHex());
    return text;
}

// Holds the state of one dump. A new Dumper starts its pair numbers at 0 again, so paragraphs that
// are to share numbering must go through the same one.
class Dumper {
public:
    explicit Dumper(DumpLevel level) : FLevel(level) {}

    QStringList entries;

    // Siblings are taken by the loop and deeper levels by recursion, each adding one leading
    // space: a child's child has two. A paragraph's entry comes first, then its templates, then
    // its children. A null pointer adds nothing.
    void Tree(const TParagraph* p, int depth, bool templates) {
        for (; p; p = p->NextPar()) {
            entries << QString(depth, QLatin1Char(' ')) +
                           (templates ? QStringLiteral("~") : QString()) + Paragraph(p);
            // The tilde marks only the chain of templates itself; children of a template are
            // written without it, being known by their indentation.
            if (FLevel >= DumpLevel::Attributes) Tree(p->TemplatePar(), depth + 1, true);
            Tree(p->ChildPar(), depth + 1, false);
        }
    }

    QString Paragraph(const TParagraph* p) {
        QString out = Kind(p);
        if (FLevel >= DumpLevel::Attributes) out += Head(p);
        // Word 0 decodes to an empty text, so this starting pair is consistent and a paragraph
        // that begins without attributes gets no tag.
        uint32_t lastWord = 0;
        QString lastText;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            const char16_t c = p->CharItem[size_t(i)];
            if (FLevel == DumpLevel::Text && c <= WPLastNonTextChar) continue;
            if (FLevel >= DumpLevel::Attributes) {
                // Characters beyond the end of the attribute array count as having no attributes.
                const uint32_t word = size_t(i) < p->CharAttr.size() ? p->CharAttr[size_t(i)] : 0;
                // Words repeat from character to character: only a new one is
                // decoded.
                const QString text = word == lastWord ? lastText : CharAttrText(p, word);
                // Below the full level the decoded texts are compared, so two table indexes with
                // the same meaning make no tag between them. The full level compares the words and
                // shows such a change. Going back to no attributes prints an empty tag, or "#0" in
                // the full form.
                if (FLevel == DumpLevel::Full ? word != lastWord : text != lastText) {
                    out += QLatin1Char('<');
                    if (FLevel == DumpLevel::Full)
                        out += QStringLiteral("#%1").arg(word, 0, 16) +
                               (text.isEmpty() ? QString() : QStringLiteral(" "));
                    out += text + QLatin1Char('>');
                }
                // Both are moved on together, because the next character reuses the text whenever
                // its word is the same.
                lastWord = word;
                lastText = text;
            }
            if (c > WPLastNonTextChar)
                out += QChar(c);
            else if (c == WPObjCharSingle || c == WPObjCharOpening || c == WPObjCharClosing)
                out += Object(p->GetObjectRef(i), c);
            else
                out += QStringLiteral("\\%1").arg(int(c));
        }
        return out;
    }

private:
    // A standard paragraph has no prefix unless it carries the table flag; other types are named
    // by their tag.
    static QString Kind(const TParagraph* p) {
        if (p->ParagraphType() == wpIsSTDPar)
            return p->prop.contains(paprIsTable) ? QStringLiteral("td:") : QString();
        return WPParagraphTypeTag(p->ParagraphType()) + QLatin1Char(':');
    }

    static TWPRTFStyleCollection* ParStyles(const TParagraph* p) {
        TWPRTFProps* props = p->RTFProps();
        return props ? props->ParStyles() : nullptr;
    }

    // Collects the paragraph's properties in a fixed order and returns nothing, not even brackets,
    // when there are none.
    QString Head(const TParagraph* p) const {
        QStringList items;
        if (!p->Name().isEmpty()) items << QStringLiteral("name=") + p->Name();
        if (p->Style()) {
            TWPRTFStyleCollection* styles = ParStyles(p);
            items << QStringLiteral("style=") +
                         (styles ? styles->GetStyleName(p->Style()) : QStringLiteral("?"));
        }
        // A cell's kind, "td:", says it has the table flag.
        const bool cell = p->ParagraphType() == wpIsSTDPar;
        QStringList flags;
        // The table flag is left out only where Kind has already written "td:"; a paragraph of
        // another type still lists it.
        for (const FlagName& f : kFlagNames)
            if (p->prop.contains(f.prop) && !(f.prop == paprIsTable && cell))
                flags << QLatin1String(f.name);
        if (!flags.isEmpty()) items << QStringLiteral("flags=") + flags.join(QLatin1Char(','));
        const QString attrs = DumpAttributes(const_cast<TParagraph*>(p));
        if (!attrs.isEmpty()) items << attrs;
        if (p->LoadedCharAttr()) {
            const QString end = CharAttrText(p, p->LoadedCharAttr());
            if (!end.isEmpty()) items << QStringLiteral("end=") + end;
        }
        // Raw numbers get a leading # and appear at this level only, as they may differ between
        // documents that read the same.
        if (FLevel == DumpLevel::Full) {
            if (p->Style()) items << QStringLiteral("#style=%1").arg(p->Style());
            if (p->SectionID) items << QStringLiteral("#sec=%1").arg(p->SectionID);
            int32_t num = 0;
            if (const_cast<TParagraph*>(p)->AGet(WPAT_NumberStyle, num))
                items << QStringLiteral("#num=%1").arg(num);
            if (p->LoadedCharAttr())
                items << QStringLiteral("#end=%1").arg(p->LoadedCharAttr(), 0, 16);
        }
        return items.isEmpty() ? QString()
                               : QLatin1Char('[') + items.join(QLatin1Char(' ')) + QLatin1Char(']');
    }

    // Character attributes as their short codes, a character style by its
    // name.
    static QString CharAttrText(const TParagraph* p, uint32_t word) {
        QString text;
        // Index 0 stands for no attributes. The flag bits are masked off before the lookup:
        // 0x01000005 looks up entry 5 and then adds "hy".
        if (word & kAttrIndexMask) {
            if (TWPRTFProps* props = p->RTFProps()) {
                TWPStoredCharAttrInterface a(props);
                a.SetCharAttr(word & kAttrIndexMask);
                text = QString::fromUtf8(a.AGetWPSSNoCharSheets(false));
                int32_t sheet = 0;
                if (a.GetIntValue(WPAT_CharStyleSheet, sheet) && sheet > 0)
                    text += QStringLiteral("sheet=") + props->ParStyles()->GetStyleName(sheet);
            } else {
                text = QStringLiteral("?");
            }
        }
        if (word & kHyphenBit) text += QStringLiteral(" hy");
        return text.trimmed();
    }

    // Text level does not get here, since Paragraph skips these characters before. A character
    // without an object still prints its kind, so the gap shows in the result.
    QString Object(const TWPTextObj* o, char16_t c) {
        if (!o)
            return c == WPObjCharOpening   ? QStringLiteral("{+?}")
                   : c == WPObjCharClosing ? QStringLiteral("{-?}")
                                           : QStringLiteral("{?}");
        QString out = QStringLiteral("{");
        if (o->IsOpening()) out += QLatin1Char('+');
        if (o->IsClosing()) out += QLatin1Char('-');
        out += o->Name();
        if (o->Mode().contains(wpobjUsedPairwise)) {
            // The size is read before the insertion, and a known tag keeps its number. If the
            // first tag met is 4711 it becomes @0, its closing partner finds @0 again, and the
            // next new tag becomes @1.
            auto [it, added] = FPairs.emplace(o->Tag(), int(FPairs.size()));
            out += QStringLiteral(" @%1").arg(it->second);
        }
        if (FLevel == DumpLevel::Objects) {
            out += Structure(o);
        } else {
            // The complete text form holds the kind, source, parameters,
            // number and modes the Objects level shows in short.
            out += QLatin1Char(' ') + QString::fromUtf8(o->AGetWPSS(false));
            if (const TWPObject* obj = o->ObjRef()) out += EmbeddedText(obj);
        }
        if (FLevel == DumpLevel::Full) out += QStringLiteral(" #tag=%1").arg(o->Tag());
        return out + QLatin1Char('}');
    }

    // What an object is and what it points to, in short: its kind, its
    // source, its parameters, its number and whether it stands inside an
    // editable field.
    static QString Structure(const TWPTextObj* o) {
        // A type number beyond the table is printed as a number instead of reading past its end.
        const int type = int(o->ObjType());
        QString out = QLatin1Char(' ') + (type < int(std::size(kObjectKinds))
                                              ? QString::fromLatin1(kObjectKinds[type])
                                              : QStringLiteral("type%1").arg(type));
        if (!o->StoredSource().isEmpty()) out += QStringLiteral(" src=") + o->StoredSource();
        if (!o->Params().isEmpty()) out += QStringLiteral(" par=") + o->Params();
        if (o->CParam()) out += QStringLiteral(" n=%1").arg(o->CParam());
        if (o->Mode().contains(wpobjWithinEditable)) out += QStringLiteral(" edit");
        return out;
    }

    DumpLevel FLevel;
    // Object tag to the order in which it was first met, kept across paragraphs so that a pair
    // spanning several of them still matches.
    std::map<int32_t, int> FPairs;
};

} // namespace

// Writes this paragraph alone, without children or templates, and numbers its pairs from 0.
QString DumpParagraph(const TParagraph* par, DumpLevel level) {
    if (!par) return QString();
    Dumper d(level);
    return d.Paragraph(par);
}

// Starts at the given paragraph and goes on through its following siblings; earlier ones are not
// included.
QStringList DumpEntries(const TParagraph* first, DumpLevel level) {
    Dumper d(level);
    d.Tree(first, 0, false);
    return d.entries;
}

QString DumpTree(const TParagraph* first, DumpLevel level) {
    return DumpEntries(first, level).join(QLatin1Char('|'));
}

// A null block and a block without paragraphs both give an empty string.
QString DumpBlock(const TWPBlockLink* block, DumpLevel level) {
    return block ? DumpTree(block->FirstPar(), level) : QString();
}

} // namespace verbora::testing
