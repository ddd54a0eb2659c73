#pragma once
// Small helpers the HTML reader's units share.
#include "engine/document/markup_tag.h"
#include "engine/model/paragraph.h"

#include <QString>
#include <cstring>

namespace verbora::html_reader {

// The names under which the text of a style block and of a script is
// collected; a script's name goes on with its language.
inline constexpr char kStyleSheetMarker[] = "_STLYESHEET_";
inline constexpr char kScriptVariable[] = "Script_";
// HTML's own default font, as browsers draw text no style names a font
// for: a serif face ("Times New Roman" is drawn with its metric twin on
// Linux) at the medium size of 12 pt, in 1/100 pt.
inline constexpr char kDefaultFontName[] = "Times New Roman";
inline constexpr int32_t kDefaultFontSize = 1200;

// A tag or code name against a lower-case literal: the length decides
// most comparisons, the rest is compared in line without a call.
template <size_t N> inline bool Is(const QString& a, const char (&b)[N]) {
    if (a.size() != qsizetype(N - 1)) return false;
    const QChar* d = a.constData();
    for (size_t i = 0; i + 1 < N; ++i)
        if (d[i].unicode() != char16_t(uchar(b[i]))) return false;
    return true;
}

inline bool IsParagraphLike(const QString& n) {
    if (n.size() == 1) return n[0] == QLatin1Char('p');
    return n.size() == 2 &&
           ((n[0] == QLatin1Char('l') && n[1] == QLatin1Char('i')) ||
            (n[0] == QLatin1Char('h') && n[1] >= QLatin1Char('1') && n[1] <= QLatin1Char('6')));
}

// The same by the number of a tag's shared name: every paragraph-like
// name is a shared one.
inline bool IsParagraphLike(TWPMarkupName id) {
    switch (id) {
    case wpmn_p:
    case wpmn_li:
    case wpmn_h1:
    case wpmn_h2:
    case wpmn_h3:
    case wpmn_h4:
    case wpmn_h5:
    case wpmn_h6:
        return true;
    default:
        return false;
    }
}

// The vertical alignment of a "valign" value, lower-case: 0 top, 1 middle,
// 2 bottom; -1 for any other value.
inline int VertAlignOf(const QString& valign) {
    if (Is(valign, "top")) return 0;
    if (Is(valign, "middle")) return 1;
    if (Is(valign, "bottom")) return 2;
    return -1;
}

// A table cell: a paragraph flagged as cell directly below a row.
inline bool IsCellPar(const TParagraph* p) {
    return p && p->prop.contains(paprIsTable) && p->ParagraphType() == wpIsSTDPar &&
           p->ParentPar() && p->ParentPar()->ParagraphType() == wpIsTableRow;
}

// A paragraph of the DIV tree that holds the content of a block element.
inline bool IsContainer(const TParagraph* p) {
    return p && (p->ParagraphType() == wpIsHTML_DIV || p->ParagraphType() == wpIsHTML_UOL);
}

// How deep a paragraph lies in its block.
inline int32_t LevelOf(const TParagraph* p) {
    int32_t level = 0;
    for (const TParagraph* q = p ? p->ParentPar() : nullptr; q; q = q->ParentPar())
        ++level;
    return level;
}

inline bool IsTableOrRow(const TParagraph* p) {
    return p && (p->ParagraphType() == wpIsTable || p->ParagraphType() == wpIsTableRow);
}

// The attributes of one set copied over those of another (string
// properties stay), its tab stops added to the other's.
inline void MergeAttrs(TWPTextStyle* from, TWPTextStyle* to) {
    if (!from || !to) return;
    for (int i = 0; i < from->_AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t value = 0;
        if (from->_AGetWPAT_GetValue(i, code, value) && code >= 1 && code <= 179)
            to->ASet(code, value);
    }
    for (int i = 0; i < from->TabstopCount(); ++i) {
        int32_t pos = 0, color = 0;
        TTabFill fill = tkNoFill;
        TTabKind kind = tkLeft;
        if (from->TabstopGet(i, pos, color, fill, kind)) to->TabstopAdd(pos, kind, fill, color);
    }
}

// A parameter of a tag by its lower-case name, found without building a
// lower-case copy of the name for every question (the tag reader stores
// the names lower-cased); -1 when the tag has none of that name.
inline int ParamAt(const TWPCustomHTMLTag& tag, const char* lowerName) {
    const int n = tag.ParamCount();
    for (int i = 0; i < n; ++i) {
        // Compared up to the end of either, without measuring the literal.
        const QString& name = tag.ParamName(i);
        const qsizetype length = name.size();
        const QChar* d = name.constData();
        qsizetype k = 0;
        while (k < length && lowerName[k] && d[k].unicode() == char16_t(uchar(lowerName[k])))
            ++k;
        if (k == length && !lowerName[k]) return i;
    }
    return -1;
}

inline bool HasParamL(const TWPCustomHTMLTag& tag, const char* lowerName) {
    return ParamAt(tag, lowerName) >= 0;
}

// The same for a parameter of a shared name, found by its number.
inline int ParamAt(const TWPCustomHTMLTag& tag, TWPMarkupName id) {
    return tag.ParamIndex(id);
}

inline bool HasParamL(const TWPCustomHTMLTag& tag, TWPMarkupName id) {
    return tag.ParamIndex(id) >= 0;
}

// The value of the parameter at i as the tag's ParamString gives it: one
// pair of quotes off; empty for i < 0.
inline QString ParamLAt(const TWPCustomHTMLTag& tag, int i) {
    if (i < 0) return QString();
    const QString& v = tag.ParamRawValue(i);
    auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    qsizetype from = 0, to = v.size();
    if (to > 0 && quote(v[0])) ++from;
    if (to > from && quote(v[to - 1])) --to;
    // A value without quotes is shared, not copied.
    return from == 0 && to == v.size() ? v : v.mid(from, to - from);
}

inline QString ParamL(const TWPCustomHTMLTag& tag, const char* lowerName) {
    return ParamLAt(tag, ParamAt(tag, lowerName));
}

inline QString ParamL(const TWPCustomHTMLTag& tag, TWPMarkupName id) {
    return ParamLAt(tag, tag.ParamIndex(id));
}

} // namespace verbora::html_reader
