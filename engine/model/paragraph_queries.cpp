// Read-only questions asked of a paragraph's text: its text in plain and
// simple HTML form, substrings, searching and comparing, reading it as a
// number, whether it holds visible text, and which character attributes
// apply at a position (where newly typed text takes its attributes from).
#include "engine/model/attr_cache.h"
#include "engine/model/block_link.h"
#include "engine/model/control_chars.h"
#include "engine/model/document_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "platform/codepage.h"

#include <QChar>
#include <algorithm>
#include <utility>

namespace verbora {

namespace {

// The paragraph kind of a hyperlink anchor and the other tags of the HTML
// form.
constexpr char kImgTag[] = "<img/>";
constexpr char kAnchorStart[] = "<a href=\"";
constexpr char kAnchorEnd[] = "</a>";
constexpr char kBreakTag[] = "<br/>";
constexpr char kCrLf[] = "\r\n";

// Closing order of the HTML style tags; opening runs backwards.
struct StyleTag {
    uint16_t bit;
    const char* open;
    const char* close;
};
constexpr StyleTag kCloseOrder[] = {
    {WPSTY_BOLD, "<b>", "</b>"},
    {WPSTY_ITALIC, "<i>", "</i>"},
    {WPSTY_UNDERLINE, "<u>", "</u>"},
    {WPSTY_STRIKEOUT, "<s>", "</s>"},
    {WPSTY_SUPERSCRIPT, "<sup>", "</sup>"},
    {WPSTY_SUBSCRIPT, "<sub>", "</sub>"},
};
// Has to list the same bits as kCloseOrder: a bit held here alone would make GetText close and
// reopen the tags without writing one for it.
constexpr uint16_t kHtmlStyles = WPSTY_BOLD | WPSTY_ITALIC | WPSTY_UNDERLINE | WPSTY_STRIKEOUT |
                                 WPSTY_SUPERSCRIPT | WPSTY_SUBSCRIPT;

void CloseStyles(QString& out, uint16_t styles) {
    for (const StyleTag& t : kCloseOrder)
        if (styles & t.bit) out += QLatin1String(t.close);
}
// The reverse order keeps the tags nested: bold with italic opens italic first and bold second,
// and CloseStyles then ends bold first.
void OpenStyles(QString& out, uint16_t styles) {
    for (int i = int(std::size(kCloseOrder)) - 1; i >= 0; --i)
        if (styles & kCloseOrder[i].bit) out += QLatin1String(kCloseOrder[i].open);
}

void AppendEscaped(QString& out, QChar c) {
    switch (c.unicode()) {
    case u'&':
        out += QLatin1String("&amp;");
        break;
    case u'<':
        out += QLatin1String("&lt;");
        break;
    case u'>':
        out += QLatin1String("&gt;");
        break;
    default:
        out += c;
    }
}

// An attribute value inside double quotes: a quote in a link source must
// not end the attribute early.
QString EscapeAttribute(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u'"')
            out += QLatin1String("&quot;");
        else
            AppendEscaped(out, c);
    }
    return out;
}

// Maps one code unit to one code unit, so positions and lengths stay as they are when text is
// compared in lower case.
char16_t Lower(char16_t c) {
    return QChar(c).toLower().unicode();
}

} // namespace

// ---------------------------------------------------------------------------
// Texts

QString TParagraph::GetText(bool ObjectSymbol, bool NumberText, bool SimpleHTML) {
    QString out;
    if (NumberText) {
        const QString num = GetNumberText();
        if (!num.isEmpty()) out += num + QLatin1Char(' ');
    }
    if (!SimpleHTML) {
        out.reserve(out.size() + CharCount);
        for (int32_t i = 0; i < CharCount; ++i) {
            if (IsCharObject(i)) {
                if (ObjectSymbol) out += QLatin1String(kImgTag);
            } else {
                out += QChar(CharItem[size_t(i)]);
            }
        }
        return out;
    }
    TWPAttrCache* cache = RTFProps() ? RTFProps()->Attributes() : nullptr;
    uint16_t current = 0;
    for (int32_t i = 0; i < CharCount; ++i) {
        uint16_t styles = 0;
        // There can be fewer attribute words than characters; a character without a word, or a
        // paragraph without a cache, counts as having no style.
        if (cache && i < int32_t(CharAttr.size())) {
            TWPCharAttr rec;
            if (cache->GetCharAttr(std::as_const(CharAttr)[size_t(i)] & WPCharAttrIndexBits, rec) &&
                rec.HasCode(WPAT_CharStyleON))
                styles = rec.Value(WPAT_CharStyleON) & kHtmlStyles;
        }
        // On a change all open styles are closed and the new set is opened afresh, so style tags
        // cannot overlap. Going from bold to bold with italic closes bold, then opens italic and
        // bold.
        if (styles != current) {
            CloseStyles(out, current);
            OpenStyles(out, styles);
            current = styles;
        }
        if (TWPTextObj* obj = IsCharObject(i) ? GetObjectRef(i) : nullptr) {
            if (obj->ObjType() == wpobjHyperlink) {
                if (obj->IsOpening())
                    out += QLatin1String(kAnchorStart) + EscapeAttribute(obj->Source()) +
                           QLatin1String("\">");
                else if (obj->IsClosing())
                    out += QLatin1String(kAnchorEnd);
            } else if (ObjectSymbol) {
                out += QLatin1String(kImgTag);
            }
            continue;
        }
        AppendEscaped(out, QChar(CharItem[size_t(i)]));
    }
    CloseStyles(out, current);
    return out;
}

QString TParagraph::GetAllText(bool ObjectSymbol, bool NumberText) {
    QString out = GetText(ObjectSymbol, NumberText, false);
    if (!FChildPar) return out;
    // An empty standard paragraph still contributes its line break before its children, while an
    // empty paragraph of another kind does not: an empty row holding cells A and B gives A, a
    // break, B.
    if (FParagraphType == wpIsSTDPar || !out.isEmpty()) out += QLatin1String(kCrLf);
    bool first = true;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar) {
        if (!first) out += QLatin1String(kCrLf);
        first = false;
        out += c->GetAllText(ObjectSymbol, NumberText);
    }
    return out;
}

// The paragraph's own text is not part of the result. Break tags separate the texts in the HTML
// form alone; in the plain form they are joined with nothing between.
QString TParagraph::GetTextOfChildren(bool ObjectSymbol, bool NumberText, bool SimpleHTML,
                                      bool Recursive) {
    QString out;
    for (TParagraph* c = FChildPar; c; c = c->FNextPar) {
        if (SimpleHTML && c != FChildPar) out += QLatin1String(kBreakTag);
        // Recursive: the child's text and then the texts below it; taking
        // only the texts below would drop every leaf and give nothing.
        out += c->GetText(ObjectSymbol, NumberText, SimpleHTML);
        if (Recursive && c->FChildPar) {
            if (SimpleHTML) out += QLatin1String(kBreakTag);
            out += c->GetTextOfChildren(ObjectSymbol, NumberText, SimpleHTML, true);
        }
    }
    return out;
}

QString TParagraph::GetSubText(int32_t posinpar, int32_t len, bool ExcludeObjCodes) const {
    QString out;
    if (len <= 0 || posinpar < 0 || posinpar >= CharCount) return out;
    // The remaining length is compared rather than posinpar + len, so a huge len cannot overflow:
    // from 3 in a text of 10, the largest int gives end = 10.
    const int32_t end = posinpar + std::min(len, CharCount - posinpar);
    out.reserve(end - posinpar);
    for (int32_t i = posinpar; i < end; ++i) {
        const char16_t c = CharItem[size_t(i)];
        // Goes by the character code, not by IsCharObject, so such a code is left out even when no
        // object is attached to it.
        if (ExcludeObjCodes && c >= WPObjCharSingle && c <= WPObjCharClosing) continue;
        out += QChar(c);
    }
    return out;
}

QByteArray TParagraph::GetMultibyteText(int32_t Codepage) const {
    if (CharCount == 0) return QByteArray();
    const QString text = CharItem.Mid(0, size_t(CharCount));
    const char* name = kesto::platform::CodePageName(Codepage);
    if (!name) return kesto::platform::ToCp1252(text);
    return kesto::platform::EncodeCodePage(text, name);
}

QString TParagraph::GetLineText(int32_t LineNr) {
    if (LineNr < 0 || LineNr >= LineCount()) return QString();
    TLine& line = Lines[size_t(LineNr)];
    if (line.CharPLen < 1 || line.CharStart < 0 || line.CharStart >= CharCount) return QString();
    // Shortens the stored line itself, which is why the method is not const: a line starting at 8
    // with length 5 in a text of 10 keeps length 2.
    if (line.CharStart + line.CharPLen > CharCount) line.CharPLen = CharCount - line.CharStart;
    return CharItem.Mid(size_t(line.CharStart), size_t(line.CharPLen));
}

// ---------------------------------------------------------------------------
// Searching and comparing

int32_t TParagraph::PosOf(const QString& text, bool CaseSensitive) const {
    // QString::indexOf would report an empty text at 0; here it counts as not found, so HasText is
    // false for it too.
    if (text.isEmpty()) return -1;
    const QString own = CharItem.Mid(0, size_t(CharCount));
    return int32_t(CaseSensitive ? own.indexOf(text) : own.toLower().indexOf(text.toLower()));
}

bool TParagraph::HasText(const QString& text, bool AlsoCheckChildren, bool CaseSensitive) const {
    if (PosOf(text, CaseSensitive) >= 0) return true;
    if (AlsoCheckChildren)
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            if (c->HasText(text, true, CaseSensitive)) return true;
    return false;
}

bool TParagraph::HasTextW(const QString& text, bool AlsoCheckChildren, bool IgnoreCase) const {
    // QuickFind lowers just the paragraph's characters, so the searched text has to be in lower
    // case beforehand. The recursion passes the original text and each child lowers it again.
    const QString t = IgnoreCase ? text.toLower() : text;
    if (QuickFind(t, IgnoreCase, 0) >= 0) return true;
    if (AlsoCheckChildren)
        for (TParagraph* c = FChildPar; c; c = c->FNextPar)
            if (c->HasTextW(text, true, IgnoreCase)) return true;
    return false;
}

namespace {

// The first position after the leading blanks (codes up to 32 and 160).
int32_t SkipLeadingBlanks(const TWPTextArray& chars, int32_t count) {
    int32_t i = 0;
    while (i < count && (chars[size_t(i)] <= 32 || chars[size_t(i)] == 160))
        ++i;
    return i;
}

} // namespace

// Leading blanks of the paragraph are skipped but those of the given text are not, so a text that
// begins with a blank cannot match. An empty text matches.
bool TParagraph::StartWith(const QString& text, bool CaseSensitive) const {
    const int32_t start = SkipLeadingBlanks(CharItem, CharCount);
    if (CharCount - start < text.size()) return false;
    const QString head = CharItem.Mid(size_t(start), size_t(text.size()));
    return head.compare(text, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool TParagraph::StartWithW(const QString& text) const {
    return StartWith(text, true);
}

namespace {

// The first place from `start` where the n characters of `t` stand in the
// text (compared in lower case when asked), or -1. Works on the characters
// where they are: neither the text nor what is looked for is copied.
template <typename Char>
int32_t FindChars(const Char* chars, int32_t count, const char16_t* t, int32_t n, bool lower,
                  int32_t start) {
    if (n <= 0) return -1;
    const char16_t first = t[0];
    for (int32_t i = std::max(start, 0); i + n <= count; ++i) {
        const char16_t c = lower ? Lower(chars[i]) : char16_t(chars[i]);
        if (c != first) continue;
        int32_t k = 1;
        for (; k < n; ++k) {
            const char16_t d = lower ? Lower(chars[i + k]) : char16_t(chars[i + k]);
            if (d != t[k]) break;
        }
        if (k == n) return i;
    }
    return -1;
}

// FindChars on a paragraph's text, in the form it is held.
int32_t FindChars(const TWPTextArray& chars, int32_t count, const char16_t* t, int32_t n,
                  bool lower, int32_t start) {
    if (const char16_t* wide = chars.WideData()) return FindChars(wide, count, t, n, lower, start);
    return FindChars(chars.NarrowData(), count, t, n, lower, start);
}

// QChar has the size and layout of a char16_t. The pointer is valid only while the string lives
// and is not changed.
const char16_t* Chars(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.constData());
}

} // namespace

// With CompareAsLowercase the caller must pass text already in lower case: an A in it would be
// compared with a lowered a and not be found.
int32_t TParagraph::QuickFind(const QString& text, bool CompareAsLowercase,
                              int32_t StartPos) const {
    return FindChars(CharItem, CharCount, Chars(text), int32_t(text.size()), CompareAsLowercase,
                     StartPos);
}

int32_t TParagraph::QuickFind(const QString& text, int32_t& len, bool CompareAsLowercase,
                              int32_t StartPos, char16_t WildChar) const {
    // The last wild character counts; earlier ones are looked for as they stand. A WildChar of 0
    // turns the feature off.
    const qsizetype wild = WildChar ? text.lastIndexOf(QChar(WildChar)) : -1;
    if (wild < 0) {
        len = int32_t(text.size());
        return QuickFind(text, CompareAsLowercase, StartPos);
    }
    // The parts before and after the wild character, found where they
    // stand in `text`.
    const int32_t before = int32_t(wild);
    const int32_t after = int32_t(text.size() - wild - 1);
    const TWPTextArray& chars = CharItem;
    // FindChars does not find an empty part, so a wild character at either end of the text gives
    // -1. On failure from here on, len keeps its old value.
    const int32_t p =
        FindChars(chars, CharCount, Chars(text), before, CompareAsLowercase, StartPos);
    if (p < 0) return -1;
    // Searching from p + before keeps the parts from overlapping and lets the wild character stand
    // for nothing at all. A later first part need not be tried, since whatever follows it also
    // follows p.
    const int32_t q =
        FindChars(chars, CharCount, Chars(text) + wild + 1, after, CompareAsLowercase, p + before);
    if (q <= 0) return -1;
    // For ab?cd in xabzzcd, with the question mark as the wild character, p is 1, q is 5 and after
    // is 2, so len is 6.
    len = q - p + after;
    return p;
}

// An empty text is no match here, unlike in StartWith, and a range reaching past the end is
// refused before the characters are read.
bool TParagraph::Compare(int32_t StartIndex, const QString& text, bool CaseSensitive) const {
    if (text.isEmpty() || StartIndex < 0 || StartIndex + text.size() > CharCount) return false;
    const QString own = CharItem.Mid(size_t(StartIndex), size_t(text.size()));
    return own.compare(text, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool TParagraph::CompareW(int32_t StartIndex, const QString& text, bool CaseSensitive) const {
    if (text.isEmpty() || StartIndex < 0 || StartIndex + text.size() > CharCount) return false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t a = CharItem[size_t(StartIndex + k)];
        const char16_t b = text.at(k).unicode();
        if (CaseSensitive ? a != b : Lower(a) != Lower(b)) return false;
    }
    return true;
}

// Walks back from the character before pos, so an object at pos itself does not count, unlike in
// OpenObjectAt.
TWPTextObj* TParagraph::InbetweenObjects(int32_t pos, TWPTextObjTypes ObjTypes) const {
    if (!HasObjects()) return nullptr;
    std::vector<int32_t> closedTags;
    for (int32_t i = std::min(pos, CharCount) - 1; i >= 0; --i) {
        TWPTextObj* obj = IsCharObject(i) ? GetObjectRef(i) : nullptr;
        if (!obj || !TypeInSet(ObjTypes, obj->ObjType())) continue;
        if (obj->IsClosing()) {
            closedTags.push_back(obj->Tag());
        } else if (obj->IsOpening()) {
            // An opening whose tag was already met as a closing is finished before pos, and the
            // pair is struck off. For open 1, open 2, close 2 the walk cancels 2 and returns 1.
            auto it = std::find(closedTags.begin(), closedTags.end(), obj->Tag());
            if (it == closedTags.end()) return obj;
            closedTags.erase(it);
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Numbers

bool TParagraph::IsNumber() const {
    int32_t i = 0;
    while (i < CharCount && (CharItem[size_t(i)] == kSpace || CharItem[size_t(i)] == kTab))
        ++i;
    if (i >= CharCount) return false;
    for (; i < CharCount; ++i) {
        const char16_t c = CharItem[size_t(i)];
        // Tests the character set alone: 1-2 passes, and a blank after the digits fails since only
        // leading ones were skipped.
        if (!((c >= u'0' && c <= u'9') || c == u',' || c == u'-' || c == u'.')) return false;
    }
    return true;
}

double TParagraph::AsNumber(char16_t DecSep) const {
    if (DecSep == 0) DecSep = WPUserDecimalSeparator();
    // Digits build one whole number and divisor counts the places after the separator. With a
    // comma as DecSep, -1.234,50 gives 123450 / 100, negated to -1234.5.
    double value = 0, divisor = 1;
    bool negative = false, started = false, decimals = false;
    for (int32_t i = 0; i < CharCount; ++i) {
        const char16_t c = CharItem[size_t(i)];
        const bool digit = c >= u'0' && c <= u'9';
        // Whatever stands before the first digit is skipped, such as a currency sign, and each
        // minus there flips the sign.
        if (!started && !digit) {
            if (c == u'-') negative = !negative;
            continue;
        }
        started = true;
        // Commas and dots that are not the separator are passed over as grouping; another
        // character ends the number. Without a digit the result is zero.
        if (digit) {
            value = value * 10 + (c - u'0');
            if (decimals) divisor *= 10;
        } else if (c == DecSep) {
            decimals = true;
        } else if (c != u',' && c != u'.') {
            break;
        }
    }
    const double result = value / divisor;
    return negative ? -result : result;
}

// ---------------------------------------------------------------------------
// Tests

bool TParagraph::ContainsText(TWPTextObjTypes IgnoreObjects) const {
    // A merged cell also counts the text of the cell that StartSpan gives. The check against this
    // stops the recursion when the cell is its own start.
    if (prop.contains(paprIsTable) && prop.contains(paprRowMerge)) {
        TParagraph* start = StartSpan();
        if (start && start != this && start->ContainsText(IgnoreObjects)) return true;
    }
    for (int32_t i = 0; i < CharCount; ++i) {
        const char16_t c = CharItem[size_t(i)];
        if (c == kTab || c == kLineFeed || c == kSpace) continue;
        if (IsCharObject(i)) {
            const TWPTextObj* obj = GetObjectRef(i);
            // An object of an ignored type is passed over like a blank; another object counts as
            // text.
            if (obj && TypeInSet(IgnoreObjects, obj->ObjType())) continue;
        }
        return true;
    }
    for (TParagraph* c = FChildPar; c; c = c->FNextPar)
        if (c->ContainsText(IgnoreObjects)) return true;
    return false;
}

bool TParagraph::HasObjects(bool AllTypes, TWPTextObjTypes TypeSelection) const {
    if (AllTypes) return HasObjects();
    for (const auto& obj : ObjectRefs())
        if (obj && TypeInSet(TypeSelection, obj->ObjType())) return true;
    return false;
}

int32_t TParagraph::ParagraphLines() {
    int32_t flags = 0;
    if (!AGet(WPAT_BorderFlags, flags) || flags == 0) return 0;
    // Bit 512 gives 15, the four low bits, whatever else is set. Otherwise the low seven bits are
    // returned, so 1025 gives 1.
    if (flags & 512) return 15;
    return flags & 0x7F;
}

int32_t TParagraph::FontSizeAtPosition(int32_t x) {
    constexpr int32_t kDefaultSize = 1100;
    TWPAttrCache* cache = RTFProps() ? RTFProps()->Attributes() : nullptr;
    // An empty paragraph has no character to ask, so its FLoadedCharAttr is used. A size missing
    // from the record is looked up among the inherited attributes, with kDefaultSize as the last
    // resort.
    uint32_t word = FLoadedCharAttr;
    if (CharCount > 0) {
        x = std::clamp(x, 0, CharCount - 1);
        word = x < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(x)] : 0;
    }
    TWPCharAttr rec;
    if (cache && cache->GetCharAttr(word & WPCharAttrIndexBits, rec) &&
        rec.HasCode(WPAT_CharFontSize))
        return rec.Value(WPAT_CharFontSize);
    return AGetDefInherited(WPAT_CharFontSize, kDefaultSize);
}

bool TParagraph::GetEditLink(IWPEditLinkCheck*& editlink) {
    editlink = nullptr;
    TWPDocumentLink* doc = OwnerDocument();
    if (doc && doc->DisableAllEditLinks()) return false;
    TParagraph* holder = this;
    // Rows and tables are asked themselves; other paragraphs use their cell, and outside a cell
    // there is no link.
    if (FParagraphType != wpIsTableRow && FParagraphType != wpIsTable) holder = Cell();
    if (!holder) return false;
    auto* tpl = dynamic_cast<TParagraph*>(holder->SourceTemplate());
    if (!tpl) return false;
    constexpr int32_t kEditLinkObjType = 125;
    editlink = dynamic_cast<IWPEditLinkCheck*>(tpl->ParagraphObjFind(kEditLinkObjType));
    return editlink != nullptr;
}

// ---------------------------------------------------------------------------
// Character attributes at a position

uint32_t TParagraph::GetCharAttr(int32_t posinpar) const {
    if (CharCount == 0) return FLoadedCharAttr;
    posinpar = std::clamp(posinpar, 0, CharCount - 1);
    return posinpar < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(posinpar)] : 0;
}

uint32_t TParagraph::GetFirstCharAttr() const {
    if (CharCount == 0) return FLoadedCharAttr;
    int32_t i = 0;
    // Stops at the last character, so a paragraph made up of objects alone gives the word of its
    // last one.
    while (i < CharCount - 1 && IsCharObject(i))
        ++i;
    return i < int32_t(CharAttr.size()) ? std::as_const(CharAttr)[size_t(i)] : 0;
}

// Finds the attribute word that text typed at posinpar would take. It prefers an unprotected
// character nearby, then the end of earlier paragraphs, then the first text after this one, and
// gives 0 when there is none.
uint32_t TParagraph::GetCharAttrIndexAt(int32_t posinpar,
                                        const TWPInternalCheckProtect& CheckProtection) {
    auto wordAt = [](const TParagraph* par, int32_t i) -> uint32_t {
        return i >= 0 && i < int32_t(par->CharAttr.size()) ? std::as_const(par->CharAttr)[size_t(i)]
                                                           : 0;
    };
    TParagraph* P = this;
    const TWPInternalCheckProtect* check = CheckProtection ? &CheckProtection : nullptr;
    // Each pass of the loop examines one paragraph; an empty or wholly
    // protected start leads back to the end of the paragraph before it.
    for (;;) {
        if (P->CharCount > 0 && P->CharAttr.empty()) return 0;
        auto isProtected = [&](int32_t p) { return check && !(*check)(P, p, false).empty(); };
        int32_t pos = P->CharCount > 0 ? std::clamp(posinpar, 0, P->CharCount - 1) : 0;
        if (check && P->CharCount > 0) {
            // A protected character first hands over to its left neighbour, then the scan runs
            // right. With 5 protected and 4 free the result is 4; with 4 and 5 protected it is the
            // first free one from 6 on.
            int32_t q = pos > 0 && isProtected(pos) ? pos - 1 : pos;
            while (q < P->CharCount && isProtected(q))
                ++q;
            if (q < P->CharCount) {
                pos = q;
            } else {
                q = pos;
                // Nothing is free to the right, so the scan goes left and ends at 0 even when that
                // character is protected, which the test of position 0 below catches.
                while (q > 0 && isProtected(q))
                    --q;
                pos = q;
            }
        }
        if (pos > 0) {
            const char16_t c = P->CharItem[size_t(pos)];
            const char16_t before = P->CharItem[size_t(pos - 1)];
            // On the blank right after a word the word's last character decides, so typing there
            // continues the word: at 2 in "ab cd" the attributes of b are taken.
            if (c <= 32 && before > 32 && !isProtected(pos - 1)) return wordAt(P, pos - 1);
            return wordAt(P, pos);
        }
        if (P->CharCount > 0 && !isProtected(0)) return wordAt(P, 0);
        TParagraph* before = P->prev();
        if (!before) break;
        P = before;
        posinpar = P->CharCount;
    }
    // Starts from this paragraph, not from P, which may have moved to the front by now. Protection
    // is not checked in this direction.
    for (TParagraph* n = Next(); n; n = n->Next()) {
        if (n->CharCount == 0) continue;
        return wordAt(n, 0);
    }
    return 0;
}

void TParagraph::GetCharAttrAt(int32_t posinpar, TWPCharAttr& ca,
                               const TWPInternalCheckProtect& CheckProtection) {
    ca.Clear();
    TWPAttrCache* cache = RTFProps() ? RTFProps()->Attributes() : nullptr;
    // Text without words takes the document's plain attributes instead, and so does a paragraph
    // without a cache. Without a document too, ca stays cleared.
    if ((!CharAttr.empty() || CharCount == 0) && cache) {
        cache->GetCharAttr(GetCharAttrIndexAt(posinpar, CheckProtection) & WPCharAttrIndexBits, ca);
        return;
    }
    if (TWPDocumentLink* doc = OwnerDocument()) doc->PlainTextCharAttr(ca);
}

std::unique_ptr<TWPStoredCharAttrInterface> TParagraph::GetCharAttrInterface(int32_t posinpar) {
    std::unique_ptr<TWPStoredCharAttrInterface> intf;
    if (TWPDocumentLink* doc = OwnerDocument())
        intf = std::make_unique<TWPStoredCharAttrInterface>(doc);
    else
        intf = std::make_unique<TWPStoredCharAttrInterface>(RTFProps());
    // Hands over the whole word, while GetCharAttrAt masks it down to the index bits.
    intf->SetCharAttr(GetCharAttrIndexAt(posinpar));
    return intf;
}

} // namespace verbora
