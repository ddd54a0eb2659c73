/*
 * Converts between the document model and the texts the native format stores: paragraph properties
 * to and from a bit mask, a paragraph to its element name, and character attributes to and from a
 * list of "key:value;" entries. One table drives both directions of the mask, so a bit and its
 * property cannot drift apart. Attribute text goes out through the colour and font tables of
 * TWPRTFProps and comes back through an attribute interface that holds its own, so fonts and
 * colours travel by name where they can and not by an index that means something in one document
 * only.
 */
#include "engine/formats/native_format.h"

#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/colors_text.h"
#include "engine/model/rtf_props.h"

#include <iterator>

namespace verbora {

namespace {
// Files store these bits, so an entry must keep its value and property; a new property needs a bit
// not yet used. Each entry has one bit of its own: a mode of 0x9 is paprIsPositioned together with
// paprIsHeader.
constexpr NativeModeBit kModeBits[] = {
    {0x1, paprIsPositioned},
    {0x2, paprColMerge},
    {0x4, paprRowMerge},
    {0x8, paprIsHeader},
    {0x10, paprIsFooter},
    {0x20, paprReadFromHTML},
    {0x40, paprNewPage},
    {0x80, paprPagenrRestart},
    {0x100, paprInActive},
    {0x200, paprIsCollapsed},
    {0x400, paprRightToLeft},
    {0x800, paprNewColumn},
    {0x1000, paprHidden},
    {0x2000, paprGridTable},
    {0x4000, paprGridDataRow},
    {0x8000, paprGridDataRowNeedData},
    {0x10000, paprIsCellLabel},
    // Properties the readers set beyond the first table: a table row that
    // fits its contents, the marks of merge command paragraphs, a paragraph
    // kept from hyphenation.
    {0x20000, paprAutoFit},
    {0x40000, paprIsMergeCommandStart},
    {0x80000, paprIsMergeCommandEnd},
    {0x100000, paprDisableHyphenation},
};
} // namespace

// The pointer leads to the static table, which callers neither change nor free.
const NativeModeBit* WPNativeModeBits(int& count) {
    count = int(std::size(kModeBits));
    return kModeBits;
}

// A property without a table entry leaves no trace in the result. paprColMerge with paprNewPage
// gives 0x42, or 0x2 when NoPageBreaks is set.
uint32_t WPNativeModeFromProps(const TParProp& props, bool NoPageBreaks) {
    uint32_t mode = 0;
    for (const NativeModeBit& b : kModeBits) {
        if (NoPageBreaks && b.Prop == paprNewPage) continue;
        if (props.contains(b.Prop)) mode |= b.Bit;
    }
    return mode;
}

// Bits only add: a bit that is 0 does not remove a property already in the set, and bits without a
// table entry are ignored.
void WPNativeApplyMode(TParProp& props, uint32_t mode, bool NoPageBreaks) {
    for (const NativeModeBit& b : kModeBits) {
        if (NoPageBreaks && b.Prop == paprNewPage) continue;
        if (mode & b.Bit) props.insert(b.Prop);
    }
}

// The paprIsTable property makes a cell, not the paragraph type. Tables and rows are excepted, so
// one that carries the property still gets the tag of its type.
QString WPNativeParagraphTag(const TParagraph* par, bool CellsAsParagraphs) {
    if (!par) return QString();
    const TWPParagraphType type = par->ParagraphType();
    if (par->prop.contains(paprIsTable) && type != wpIsTable && type != wpIsTableRow) {
        if (CellsAsParagraphs) return QStringLiteral("div");
        return par->prop.contains(paprIsHeader) ? QStringLiteral("th") : QStringLiteral("td");
    }
    return WPParagraphTypeTag(type);
}

namespace {

constexpr int kLastWrittenCharCode = 15;

bool IsCharColorCode(int code) {
    return code == WPAT_CharColor || code == WPAT_CharBGColor;
}

// The character code a key names: "P" and the code, the short name (only
// in abbreviated text, exact case) or the long name (any case); 0 for none.
int CharCodeOfKey(const QByteArray& key, bool Abbreviated) {
    // "P12" gives code 12. A "P" without a digit from 1 to 9 behind it falls through to the name
    // search, while "P1x" is taken for a bad number and gives 0.
    if (key.size() >= 2 && key[0] == 'P' && key[1] >= '1' && key[1] <= '9') {
        bool ok = false;
        const int code = key.mid(1).toInt(&ok);
        return ok && code >= 1 && code <= WPCharAttrCodeCount ? code : 0;
    }
    for (int code = 1; code <= WPCharAttrCodeCount; ++code) {
        const TWPCodeNameRec* rec = WPCodeNameRec(code);
        if (!rec) continue;
        if (Abbreviated && key == rec->abr) return code;
        if (key.compare(QByteArray(rec->name), Qt::CaseInsensitive) == 0) return code;
    }
    return 0;
}

// The colour index a colour text stands for in `props`, -1 for "none" and
// texts that are no colour. Black is the table's own black, not the
// automatic colour at index 0, which is written as the number 0.
int ColorIndexOfText(TWPRTFProps* props, const QString& text) {
    if (!props) return -1;
    const QString t = text.trimmed();
    TColor color = ColorStringToColor(QStringView(t), clNoColor);
    if (color == clNoColor && !t.startsWith(QLatin1Char('#')))
        color = ColorStringToColor(QString(QLatin1Char('#') + t), clNoColor);
    if (color == clNoColor) return -1;
    return color == 0 ? props->BlackColorIndex : props->AddColor(color);
}

} // namespace

QByteArray WPNativeCharAttrText(const TWPCharAttr& ca, TWPRTFProps* props, bool Abbreviated) {
    QByteArray out;
    for (int code = 1; code <= kLastWrittenCharCode; ++code) {
        if (!ca.HasCode(code)) continue;
        const TWPCodeNameRec* rec = WPCodeNameRec(code);
        if (!rec) continue;
        const int32_t v = ca.Value(code);
        out += Abbreviated ? rec->abr : rec->name;
        out += ':';
        const QString font = code == WPAT_CharFont && props ? props->GetFontName(v) : QString();
        if (!font.isEmpty()) {
            QString name = font;
            // The reader ends a quoted value at the next matching quote, so an apostrophe inside
            // the name would cut it short. A font index without a name is written as its number
            // instead.
            name.remove(QLatin1Char('\''));
            out += '\'' + name.toUtf8() + '\'';
        } else if ((IsCharColorCode(code) || code == WPAT_UnderlineColor) && v != 0 && props) {
            // The underline colour keeps the colour index plus one.
            const int index = code == WPAT_UnderlineColor ? v - 1 : v;
            // An underline value of 6 looks up colour index 5. Value 0 does not get here; it is
            // written as a number and reads back unchanged.
            out += ColorToHTML(props->GetColorTable(index)).toLatin1();
        } else {
            out += QByteArray::number(v);
        }
        out += ';';
    }
    return out;
}

// Scans entry by entry: a key up to ":", then a quoted value or one that runs to ";". Unknown
// keys, empty values and bad numbers are skipped and later entries still count; a rest without ":"
// ends the loop by break, so that EndUpdate is still reached.
void WPNativeReadCharAttrText(TWPAbstractCharAttrInterface& attr, const QByteArray& text,
                              bool Abbreviated) {
    attr.BeginUpdate();
    attr.Clear();
    TWPRTFProps* props = attr.RTFProps();
    bool haveMask = false, haveOn = false;
    int32_t on = 0;
    // Mirrors the writer: colour index 5 is stored as 6 for the underline colour. Text that names
    // no colour leaves the attribute unset.
    const auto setColor = [&](int code, const QString& value) {
        const int index = ColorIndexOfText(props, value);
        if (index < 0) return;
        attr.SetIntValue(code, code == WPAT_UnderlineColor ? index + 1 : index);
    };
    const auto setNumber = [&](int code, int32_t v) {
        if (code == WPAT_CharStyleMask) haveMask = true;
        if (code == WPAT_CharStyleON) {
            haveOn = true;
            on = v & 0xFFFF;
        }
        // The record keeps 16 bits: a lowered baseline written as -2 is the
        // same value as 65534.
        attr.SetIntValue(code, v & 0xFFFF);
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // The cast matters where char is signed: bytes of UTF-8 text above 127 would be negative
        // and be skipped as blanks.
        while (i < n && uchar(text[i]) < 33)
            ++i;
        const qsizetype colon = text.indexOf(':', i);
        if (colon < 0) break;
        const QByteArray key = text.mid(i, colon - i).trimmed();
        i = colon + 1;
        while (i < n && uchar(text[i]) < 33)
            ++i;
        const int code = CharCodeOfKey(key, Abbreviated);
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i];
            qsizetype end = text.indexOf(quote, i + 1);
            if (end < 0) end = n;
            const QByteArray raw = text.mid(i + 1, end - i - 1);
            // Searching from the closing quote keeps a ";" inside a font name from splitting the
            // entry. An unclosed quote takes the whole rest of the text as its value.
            const qsizetype semi = text.indexOf(';', end);
            i = semi < 0 ? n : semi + 1;
            if (code == WPAT_CharFont) {
                attr.SetFontName(QString::fromUtf8(raw));
            } else if (IsCharColorCode(code) || code == WPAT_UnderlineColor) {
                setColor(code, QString::fromUtf8(raw));
            } else if (code == WPAT_CharFontSize) {
                bool ok = false;
                const int32_t v = raw.trimmed().toInt(&ok);
                setNumber(code, ok ? v : WPDefaultFontSizeHundredths);
            }
            continue;
        }
        qsizetype semi = text.indexOf(';', i);
        if (semi < 0) semi = n;
        const QByteArray value = text.mid(i, semi - i).trimmed();
        i = semi + 1;
        if (code == 0 || value.isEmpty()) continue;
        if ((value[0] >= '0' && value[0] <= '9') || value[0] == '-') {
            bool ok = false;
            const int32_t v = value.toInt(&ok);
            if (ok) setNumber(code, v);
        } else if (IsCharColorCode(code) || code == WPAT_UnderlineColor) {
            setColor(code, QString::fromUtf8(value));
        }
    }
    // Text of older writers may name the styles switched on only.
    if (!haveMask && haveOn) attr.SetIntValue(WPAT_CharStyleMask, on);
    attr.EndUpdate();
}

} // namespace verbora
