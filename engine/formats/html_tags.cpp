// The HTML reader's tag handlers for the document frame, blocks, character
// formatting and fields, and the paragraph and attribute operations they
// share with the table, list and object handlers (html_tables.cpp).
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/markup_tag.h"
#include "engine/document/text_block.h"
#include "engine/formats/css_parser.h"
#include "engine/formats/html_reader.h"
#include "engine/formats/html_reader_p.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/borders_tabs.h"
#include "engine/model/colors_text.h"
#include "engine/model/html_entities.h"
#include "engine/model/note_census.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verbora {

using html_reader::HasParamL;
using html_reader::Is;
using html_reader::IsCellPar;
using html_reader::IsContainer;
using html_reader::IsTableOrRow;
using html_reader::kScriptVariable;
using html_reader::kStyleSheetMarker;
using html_reader::LevelOf;
using html_reader::MergeAttrs;
using html_reader::ParamL;

namespace {

constexpr char kTitleVariable[] = "Title";
constexpr char kPreFont[] = "Courier New";
constexpr int kPreFontSize = 1000; // 10 pt
// The indent of one list level (twips).
constexpr int32_t kHtmlListLevelIndent = 720;
// The space around a definition list, however large the text's size.
constexpr int32_t kMaxDefinitionListSpace = 1440;
// Parsed style texts kept for one read; a document with more distinct ones
// starts the cache afresh.
constexpr qsizetype kMaxStyleRules = 512;

// The size of a font tag: "Npt" in points, else the HTML sizes 1 to 7.
int32_t FontTagSize(const QString& size) {
    static constexpr int kSizes[] = {8, 10, 12, 14, 18, 24, 36};
    const QString s = size.trimmed();
    if (s.endsWith(QLatin1String("pt"), Qt::CaseInsensitive)) {
        bool ok = false;
        const double pt = s.chopped(2).trimmed().toDouble(&ok);
        return ok && pt > 0 && pt < 1600 ? int32_t(pt * 100) : 0;
    }
    bool ok = false;
    const int n = s.toInt(&ok);
    return ok && n >= 1 && n <= 7 ? kSizes[n - 1] * 100 : 0;
}

} // namespace

// ---- values -------------------------------------------------------------------

namespace {

// Two attribute records alike in every byte; the mask word decides most
// comparisons.
inline bool SameRecord(const TWPCharAttr& a, const TWPCharAttr& b) {
    if (a.MaskHash != b.MaskHash) return false;
    static_assert(sizeof a.Values == 4 * sizeof(uint64_t));
#if defined(__SSE2__)
    // The values as two blocks of sixteen bytes each.
    const __m128i* x = reinterpret_cast<const __m128i*>(a.Values);
    const __m128i* y = reinterpret_cast<const __m128i*>(b.Values);
    const __m128i same =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(x), _mm_loadu_si128(y)),
                      _mm_cmpeq_epi8(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1)));
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    // The values as four words each, compared in line.
    uint64_t x[4], y[4];
    std::memcpy(x, a.Values, sizeof x);
    std::memcpy(y, b.Values, sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
#endif
}

} // namespace

QString TWPHTMLReader::DecodeBytes(const QByteArray& bytes) const {
    if (FNowUTF8) return QString::fromUtf8(bytes);
    const char* name = WPHTMLCodePageDecoderName(FCodePage);
    if (!*name) return kesto::platform::FromCp1252(bytes);
    QStringDecoder d(name);
    return d.isValid() ? d.decode(bytes) : kesto::platform::FromCp1252(bytes);
}

QString TWPHTMLReader::Value(TWPCustomHTMLTag& tag, const char* name) const {
    return ValueAt(tag, html_reader::ParamAt(tag, name));
}

QString TWPHTMLReader::Value(TWPCustomHTMLTag& tag, TWPMarkupName name) const {
    return ValueAt(tag, tag.ParamIndex(name));
}

QString TWPHTMLReader::ValueAt(TWPCustomHTMLTag& tag, int at) const {
    if (at < 0) return QString();
    {
        // The common value: ASCII without references, read as it stands
        // (one pair of quotes off, as ParamL takes it).
        const QString& v = tag.ParamRawValue(at);
        const char16_t* d = reinterpret_cast<const char16_t*>(v.constData());
        qsizetype from = 0, to = v.size();
        auto quote = [](char16_t c) { return c == u'"' || c == u'\''; };
        if (to > 0 && quote(d[0])) ++from;
        if (to > from && quote(d[to - 1])) --to;
        char16_t any = 0;
        bool reference = false;
        qsizetype k = from;
#if defined(__SSE2__)
        // Eight characters at a time: whether any is "&" and whether any
        // lies above 127.
        unsigned refs = 0, high = 0;
        for (; to - k >= 8; k += 8) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
            refs |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(c, _mm_set1_epi16(short('&')))));
            high |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(
                        _mm_subs_epu16(c, _mm_set1_epi16(0x7F)), _mm_setzero_si128()))) ^
                    0xFFFFu;
        }
        reference = refs != 0;
        if (high) any = 0x80;
#endif
        for (; k < to; ++k) {
            any |= d[k];
            reference |= d[k] == u'&';
        }
        const bool asItStands = FNowUTF8 || (any < 0x80 && !*WPHTMLCodePageDecoderName(FCodePage));
        if (!reference && asItStands)
            return from == 0 && to == v.size() ? v : QString(v.constData() + from, to - from);
    }
    QString raw = html_reader::ParamLAt(tag, at);
    if (raw.isEmpty()) return raw;
    // The tag reader decodes UTF-8 values itself; 8-bit values come as
    // their bytes and are decoded here in the input's code page.
    if (!FNowUTF8) {
        bool bytes = true, ascii = true;
        for (QChar c : raw) {
            if (c.unicode() > 0xFF) bytes = false;
            if (c.unicode() > 0x7F) ascii = false;
        }
        // ASCII reads as itself in windows-1252.
        const bool asItStands = ascii && !*WPHTMLCodePageDecoderName(FCodePage);
        if (bytes && !asItStands) raw = DecodeBytes(raw.toLatin1());
    }
    if (!raw.contains(QLatin1Char('&'))) return raw;
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('&')) {
            const qsizetype semi = raw.indexOf(QLatin1Char(';'), i + 1);
            if (semi > i + 1 && semi - i - 1 <= 32) {
                const int code = HtmlEntityToCode(raw.mid(i + 1, semi - i - 1).toLatin1());
                if (code > 0) {
                    out += CodePointToUTF16(uint32_t(code));
                    i = semi;
                    continue;
                }
            }
        }
        out += raw[i];
    }
    return out;
}

std::shared_ptr<TWPCSSParserStyleWP> TWPHTMLReader::StyleOf(TWPCustomHTMLTag& tag,
                                                            bool charStyle) const {
    if (LoadHTMLOptions() & WPLoadHTMLOptionBit(loIgnoreStyleParameter)) return nullptr;
    const int at = html_reader::ParamAt(tag, wpmn_style);
    if (at < 0) return nullptr;
    // The style text as written again, read the same way: the rule found
    // last, without decoding the text and looking it up.
    const QString& raw = tag.ParamRawValue(at);
    if (raw.size() > kHTMLMaxStyleLength) {
        if (!FStyleTooLongReported) {
            FStyleTooLongReported = true;
            const_cast<TWPHTMLReader*>(this)->Report(kMsgHTMLStyleTooLong);
        }
        return nullptr;
    }
    const bool sameText = FLastStyle.rule && FLastStyle.utf8 == FNowUTF8 &&
                          FLastStyle.codePage == FCodePage && raw.size() == FLastStyle.raw.size() &&
                          std::memcmp(raw.constData(), FLastStyle.raw.constData(),
                                      size_t(raw.size()) * sizeof(QChar)) == 0;
    if (sameText) {
        FLastStyle.rule->IsCharStyle = charStyle;
        return FLastStyle.rule;
    }
    const QString style = Value(tag, wpmn_style);
    if (style.trimmed().isEmpty()) return nullptr;
    // Documents repeat their style texts: each is parsed once.
    std::shared_ptr<TWPCSSParserStyleWP>& cached = FStyleRules[style];
    if (!cached) {
        if (FStyleRules.size() > kMaxStyleRules) {
            FStyleRules.clear();
            return StyleOf(tag, charStyle);
        }
        cached = std::make_shared<TWPCSSParserStyleWP>(const_cast<TWPHTMLReader*>(this));
        cached->SetAsString(style);
    }
    cached->IsCharStyle = charStyle;
    // A copy of its own: the tag's value keeps its room for the next tag.
    FLastStyle = {QStringView(tag.ParamRawValue(at)).toString(), FNowUTF8, FCodePage, cached};
    return cached;
}

void TWPHTMLReader::Report(const char* msg) {
    const QString text = QString::fromLatin1(msg);
    Problems().Add(text);
    FRTFDataCollection->StatusMsg(kStatusHTMLTableRepair, text);
}

namespace {

// Where a record's search in the memo starts: the records met in a
// document mostly lie at their own place, so a lookup compares one.
inline size_t MemoSlot(const TWPCharAttr& a, size_t count) {
    uint64_t x[4];
    std::memcpy(x, a.Values, sizeof x);
    constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
    // Records differ in a few values, mostly in one word: the words are
    // folded, each once.
    uint64_t h = (uint64_t(a.MaskHash) ^ x[0] ^ (x[2] << 7 | x[2] >> 57)) * k;
    h = (h ^ x[1] ^ (x[3] << 7 | x[3] >> 57)) * k;
    return size_t(h >> 40) & (count - 1);
}

} // namespace

void TWPHTMLReader::AttrChanged() {
    // Formatting mostly switches between a few records (bold on and off,
    // a span and the text around it): the indexes of the last few are
    // kept, each checked against the cache's record before it is used.
    // A record is kept at the place its values choose, or the next free
    // one after it; with every place taken the oldest entries go in turn.
    const TWPCharAttr& ca = FAttr->CA();
    TWPAttrCache* cache = FRTFProps ? FRTFProps->Attributes() : nullptr;
    if (cache && ca.IsEmpty()) {
        // No attributes: index 0, as the cache gives it.
        FAttr->SetKnownCharAttr(0);
        SetCurrentCharAttr(0);
        return;
    }
    constexpr size_t kSlots = std::tuple_size_v<decltype(FAttrMemo)>;
    static_assert((kSlots & (kSlots - 1)) == 0);
    const size_t start = cache ? MemoSlot(ca, kSlots) : 0;
    if (cache && FAttrMemoCount > 0) {
        for (size_t k = 0; k < kSlots; ++k) {
            const AttrMemo& m = FAttrMemo[(start + k) & (kSlots - 1)];
            // A place never used ends the search (a record is never kept
            // beyond one).
            if (m.ca.IsEmpty()) break;
            if (!SameRecord(m.ca, ca)) continue;
            TWPCharAttr stored;
            if (!cache->GetCharAttr(m.index, stored) || !SameRecord(stored, ca)) continue;
            FAttr->SetKnownCharAttr(m.index);
            SetCurrentCharAttr(m.index);
            return;
        }
    }
    const uint32_t index = FAttr->CharAttr();
    SetCurrentCharAttr(index);
    if (!cache) return;
    // A new read starts with every place unused.
    if (FAttrMemoCount == 0) FAttrMemo.fill(AttrMemo{});
    size_t slot = kSlots;
    if (FAttrMemoCount < kSlots) {
        for (size_t k = 0; k < kSlots && slot == kSlots; ++k)
            if (FAttrMemo[(start + k) & (kSlots - 1)].ca.IsEmpty())
                slot = (start + k) & (kSlots - 1);
        ++FAttrMemoCount;
    }
    if (slot == kSlots) {
        slot = FAttrMemoNext;
        FAttrMemoNext = (FAttrMemoNext + 1) & (kSlots - 1);
    }
    FAttrMemo[slot] = {ca, index};
}

// ---- paragraphs ---------------------------------------------------------------

TParagraph* TWPHTMLReader::NewHTMLParagraph() {
    FlushRun(kParagraphEnds);
    // Right after a block element of the DIV tree opened, its content
    // starts below it.
    if (FLoadDIVTree && FNeedAutoPar && IsContainer(FCurrentParagraph))
        return NewHTMLChildParagraph();
    // Room comes with its first text (SizeParagraph).
    TParagraph* par = NewParagraph(0);
    if (par) {
        TParOneParStateSet s = par->State();
        s.insert(wpstLoadedFromHTML);
        par->SetState(s);
    }
    return par;
}

void TWPHTMLReader::ForgetParagraph(TParagraph* par) {
    if (FSizedPar == par) FSizedPar = nullptr;
    if (FListItemPar == par) FListItemPar = nullptr;
    if (FCarriedItem == par) FCarriedItem = nullptr;
    TWPCustomTextReader::ForgetParagraph(par);
}

TParagraph* TWPHTMLReader::NewHTMLChildParagraph() {
    FlushRun(kParagraphEnds);
    TParagraph* par = NewChildParagraph(0);
    if (par) {
        TParOneParStateSet s = par->State();
        s.insert(wpstLoadedFromHTML);
        par->SetState(s);
    }
    return par;
}

void TWPHTMLReader::EnsureParagraph() {
    if (FNeedAutoPar) NewHTMLChildParagraph();
    if (FCurrentParagraph && !FNeedPar) return;
    FNeedPar = false;
    TParagraph* par = IsCellPar(FCurrentParagraph) ? NewHTMLChildParagraph() : NewHTMLParagraph();
    if (!par) return;
    for (const auto& s : FBlockStyles)
        MergeAttrs(s.get(), par);
    if (!FBlockStyles.empty() && FBlockStyles.back()->Style() > 0)
        par->ASetBaseStyle(FBlockStyles.back()->Style());
}

// The text written so far in the current paragraph ends in a blank: blanks
// read before the next visible character add none, whatever inline tags
// stand between.
bool TWPHTMLReader::EndsInBlank() const {
    if (FPre || !FCurrentParagraph || FNeedPar) return false;
    if (!FRun.empty() && FRunPar == FCurrentParagraph) return FRun.back() == u' ';
    // Links, bookmarks and spans take no room: the blank before them counts.
    const TParagraph* par = FCurrentParagraph;
    int32_t at = par->CharCount - 1;
    for (; at >= 0; --at) {
        const TWPTextObj* o = par->GetObjectRef(at);
        if (!o) break;
        const TWPTextObjType t = o->ObjType();
        if (t != wpobjHyperlink && t != wpobjBookmark && t != wpobjSPANStyle) return false;
    }
    return at >= 0 && par->CharItem[size_t(at)] == u' ';
}

// At an inline element's end: a blank read inside it and not written yet
// keeps the element's look (the innermost element's, when several end).
void TWPHTMLReader::RememberPendingSpaceLook() {
    if (FHasSPC && !FPendingSpaceAttr) FPendingSpaceAttr = FAttr->CA();
}

// Before text is written straight into the run: a waiting blank that keeps
// the look of an element ended since is written first, in that look.
void TWPHTMLReader::WritePendingSpaceInItsLook() {
    if (!FHasSPC)
        FPendingSpaceAttr.reset();
    else if (FPendingSpaceAttr)
        FlushPendingSpace();
}

void TWPHTMLReader::FlushPendingSpace() {
    const std::optional<TWPCharAttr> look = std::exchange(FPendingSpaceAttr, std::nullopt);
    if (!FHasSPC) return;
    FHasSPC = false;
    // The blank in the look of the element it was read in.
    const auto inLook = [this, &look](auto write) {
        if (!look || SameRecord(*look, FAttr->CA())) {
            write();
            return;
        }
        // The blank is a run of its own; the text after it starts one in
        // the look around it, as text written straight into the run needs.
        const TWPCharAttr now = FAttr->CA();
        FlushRun();
        FAttr->SetCA(*look);
        AttrChanged();
        write();
        FlushRun();
        FAttr->SetCA(now);
        AttrChanged();
        FRunPar = FCurrentParagraph;
        FRunAttr = CurrentCharAttr();
        FRunParts.clear();
    };
    // Blanks between blocks are none: when the next text starts a new
    // paragraph, the blank belongs to neither (an inline tag that opens the
    // next block must not leave it at the end of the last one).
    if (!FCurrentParagraph || FNeedPar) return;
    // A blank already written is the one the run of blanks keeps, also
    // when an inline tag stands between them ("dem <u>  </u> .").
    if (EndsInBlank()) return;
    // Visible text in the run: the paragraph is not empty.
    if (!FRun.empty() && FRunPar == FCurrentParagraph && FRun.back() != u'\n' && RunTakes(u' ')) {
        inLook([this] { AppendToRun(u' '); });
        return;
    }
    FlushRun();
    const TParagraph* par = FCurrentParagraph;
    // A picture placed beside the text ("align") stands in no line: the
    // blank after it is judged by the text before it, so that the line end
    // after such a picture at a paragraph's start is no blank.
    const auto beside = [par](int32_t at) {
        const TWPTextObj* o = par->GetObjectRef(at);
        return o && o->ObjType() == wpobjImage &&
               (o->Mode().contains(wpobjRelativeToParagraph) ||
                o->Mode().contains(wpobjRelativeToPage));
    };
    const int32_t n = par->CharCount;
    int32_t end = n;
    while (end > 0 && beside(end - 1))
        --end;
    // Nor after a line break: text after "br" starts without a blank; nor
    // after a blank with only such pictures after it.
    if (end > 0 && (par->CharItem[size_t(end - 1)] == u'\n' ||
                    (end < n && par->CharItem[size_t(end - 1)] == u' ')))
        return;
    // A visible character at the end (after a link's end, mostly) that is
    // no object: the paragraph is not empty, without looking at the rest.
    if (end == 0 || par->CharItem[size_t(end - 1)] <= 32 || par->IsCharObject(end - 1)) {
        TWPTextObjTypes kinds;
        for (TWPTextObjType t : {wpobjMergeField, wpobjHyperlink, wpobjBookmark,
                                 wpobjTextProtection, wpobjSPANStyle, wpobjCode})
            kinds.insert(t);
        if (end == n) {
            if (par->Empty(kinds, true, false)) return;
        } else {
            bool empty = true;
            for (int32_t at = 0; at < end && empty; ++at)
                if (const TWPTextObj* o = par->GetObjectRef(at))
                    empty = beside(at) || TypeInSet(kinds, o->ObjType());
                else
                    empty = par->CharItem[size_t(at)] <= 32;
            if (empty) return;
        }
    }
    inLook([this] { AppendChar(u' '); });
}

bool TWPHTMLReader::IsOutsideTableFrame() const {
    const TParagraph* p = FCurrentParagraph;
    if (!p) return true;
    if (p->ParagraphType() == wpIsTable) return FTableIsClosed;
    return p->ParagraphType() != wpIsTableRow;
}

void TWPHTMLReader::CopyBorders(TWPTextStyle* from, TWPTextStyle* to) {
    int32_t flags = 0;
    if (!from || !to || !from->AGet(WPAT_BorderFlags, flags)) return;
    for (int c = WPAT_BorderTypeL; c <= WPAT_BorderFlags; ++c) {
        int32_t v = 0;
        if (from->AGet(uint8_t(c), v)) to->ASet(uint8_t(c), v);
    }
}

namespace {

// Two short texts alike, compared in line: tag names, classes and ids.
inline bool SameText(const QString& a, const QString& b) {
    const qsizetype n = a.size();
    if (n != b.size()) return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    if (x == y) return true;
    for (qsizetype k = 0; k < n; ++k)
        if (x[k] != y[k]) return false;
    return true;
}

} // namespace

bool TWPHTMLReader::FindFoundStyle(char kind, const QString& tag, const QString& cls,
                                   const QString& id, TWPRTFStyleElement*& style) const {
    for (auto it = FFoundStyles.rbegin(); it != FFoundStyles.rend(); ++it)
        if (it->kind == kind && SameText(it->tag, tag) && SameText(it->cls, cls) &&
            SameText(it->id, id)) {
            style = it->style;
            return true;
        }
    return false;
}

void TWPHTMLReader::KeepFoundStyle(char kind, const QString& tag, const QString& cls,
                                   const QString& id, TWPRTFStyleElement* style) {
    constexpr size_t kKept = 16;
    if (FFoundStyles.size() >= kKept) FFoundStyles.erase(FFoundStyles.begin());
    FFoundStyles.push_back({kind, tag, cls, id, style});
}

void TWPHTMLReader::ApplyClassStyle(TWPTextStyle* style, const QString& tagName, const QString& cls,
                                    int level, const QString& id) {
    if (!style) return;
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    if (!styles) return;
    const QString& idKey = cls.isEmpty() ? id : cls;
    TWPRTFStyleElement* e = nullptr;
    if (!FindFoundStyle('c', tagName, cls, idKey, e)) {
        if (!cls.isEmpty()) {
            e = styles->FindStyle(tagName + QLatin1Char('.') + cls);
            if (!e) e = styles->FindStyle(cls);
            if (!e) e = styles->FindStyle(QLatin1Char('.') + cls);
        } else if (!id.isEmpty()) {
            e = styles->FindStyle(tagName + QLatin1Char('#') + id);
        }
        if (!e) e = styles->FindStyle(tagName);
        KeepFoundStyle('c', tagName, cls, idKey, e);
    }
    if (e) {
        style->ASetBaseStyle(e->id());
        CopyBorders(e->TextStyle(), style);
        return;
    }
    MergeAttrs(TagTemplate(tagName, level), style);
}

// The document's preset for a tag no style names (asked once per tag).
TWPTextStyle* TWPHTMLReader::TagTemplate(const QString& tagName, int level) {
    const QString lower = tagName.toLower();
    auto it = FStyleTemplates.find(lower);
    if (it != FStyleTemplates.end()) return it.value();
    std::unique_ptr<TWPTextStyle> requested = FRTFDataCollection->RequestStyle(tagName, level);
    // The host's answer may have added styles.
    FFoundStyles.clear();
    TWPTextStyle* tmpl = requested.get();
    if (requested) FOwnedTemplates.push_back(std::move(requested));
    FStyleTemplates.insert(lower, tmpl);
    return tmpl;
}

// A paragraph keeps HTML's distance to the next one unless a style or its
// own "style" gives it margins above or below: a style sheet that only
// names fonts, or a class of its own, leaves the paragraph's margins as
// they are without one.
void TWPHTMLReader::KeepParagraphMargins(TParagraph* par) {
    int32_t v = 0;
    if (par->AGetInherited(WPAT_SpaceBefore, v) || par->AGetInherited(WPAT_SpaceAfter, v)) return;
    TWPTextStyle* tmpl = TagTemplate(QStringLiteral("p"), 0);
    if (!tmpl) return;
    for (uint8_t code : {WPAT_SpaceBefore, WPAT_SpaceAfter})
        if (tmpl->AGet(code, v)) par->ASet(code, v);
}

void TWPHTMLReader::ApplyParagraphParams(TWPCustomHTMLTag& tag, TWPTextStyle* target,
                                         bool skipAlign) {
    ApplyParagraphParamsTo(tag, target, dynamic_cast<TParagraph*>(target), skipAlign, nullptr);
}

void TWPHTMLReader::ApplyParagraphParams(TWPCustomHTMLTag& tag, TParagraph* target, bool skipAlign,
                                         const QString* knownClass) {
    ApplyParagraphParamsTo(tag, target, target, skipAlign, knownClass);
}

void TWPHTMLReader::ApplyParagraphParamsTo(TWPCustomHTMLTag& tag, TWPTextStyle* target,
                                           TParagraph* par, bool skipAlign,
                                           const QString* knownClass) {
    if (!target) return;
    const uint32_t html = LoadHTMLOptions();
    if (!(html & WPLoadHTMLOptionBit(loIgnoreStdHTMLParams))) {
        // Most tags have no alignment: nothing is lower-cased for them.
        if (!skipAlign && HasParamL(tag, wpmn_align)) {
            const QString align = ParamL(tag, wpmn_align).toLower();
            const bool table = par && par->ParagraphType() == wpIsTable;
            int a = -1;
            if (Is(align, "left"))
                a = 0;
            else if (Is(align, "center"))
                a = 1;
            else if (Is(align, "right"))
                a = 2;
            else if (Is(align, "justify") && !table)
                a = 3;
            if (a >= 0) {
                if (table)
                    target->ASet(WPAT_Box_Align, a == 0 ? 2 : a == 1 ? 8 : 16);
                else
                    target->ASet(WPAT_Alignment, a);
                target->ASetAdd(WPAT_HTMLSyntax, 1);
            }
        }
        if (!skipAlign && HasParamL(tag, wpmn_valign)) {
            const int v = html_reader::VertAlignOf(ParamL(tag, wpmn_valign).toLower());
            if (v >= 0) {
                target->ASet(WPAT_VertAlignment, v);
                target->ASetAdd(WPAT_HTMLSyntax, 1);
            }
        }
        if (!(html & WPLoadHTMLOptionBit(loIgnoreShading)) && HasParamL(tag, wpmn_bgcolor)) {
            const TColor c = ColorStringToColor(QStringView(Value(tag, wpmn_bgcolor)), clNoColor);
            if (c != clNoColor) {
                target->ASetColor(WPAT_BGColor, c);
                target->ASet(WPAT_ShadingValue, 100);
                target->ASetAdd(WPAT_HTMLSyntax, 2);
            }
        }
    }
    if (auto rule = StyleOf(tag)) {
        rule->ApplyToPar(FRTFProps, target, 0);
        int32_t flags = 0;
        if (target->AGet(WPAT_ParFlags, flags) && (flags & 256)) {
            // A block whose first paragraph is still to come (a "div" after
            // text) starts the new page with that paragraph; the paragraph
            // before it stays where it is.
            if (FNeedPar && target != FCurrentParagraph)
                FNextParNeedsPageBreak = true;
            else if (FCurrentParagraph)
                FCurrentParagraph->prop.insert(paprNewPage);
            target->ASetDel(WPAT_ParFlags, 256);
        }
        if (!FNeedPar && FCurrentParagraph && target != FCurrentParagraph &&
            FCurrentParagraph->ParagraphType() == wpIsSTDPar && !par)
            MergeAttrs(target, FCurrentParagraph);
    }
    const QString cls = knownClass ? *knownClass : Value(tag, wpmn_class);
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    const bool hasId = cls.isEmpty() && HasParamL(tag, wpmn_id);
    if (styles && (!cls.isEmpty() || hasId)) {
        const QString id = hasId ? Value(tag, wpmn_id) : QString();
        TWPRTFStyleElement* e = nullptr;
        if (!FindFoundStyle(hasId ? 'i' : 'p', tag.Name(), cls, id, e)) {
            const QString upper = tag.Name().toUpper();
            if (!hasId) {
                e = styles->FindStyle(cls, upper);
                if (!e) e = styles->FindStyle(cls);
            } else {
                e = styles->FindStyle(upper + QLatin1Char('#') + id, id);
                if (!e) e = styles->FindStyle(id);
            }
            KeepFoundStyle(hasId ? 'i' : 'p', tag.Name(), cls, id, e);
        }
        if (e) target->ASetBaseStyle(e->id());
    }
    if (const int at = tag.ParamIndex(wpmn_nowrap); at >= 0) {
        const QString nowrap = html_reader::ParamLAt(tag, at);
        if (nowrap == QLatin1String("1") || WPCSSSameText(nowrap, QLatin1String("nowrap")))
            target->ASet(WPAT_NoWrap, 1);
    }
}

// ---- tag dispatch -------------------------------------------------------------

void TWPHTMLReader::ProcessHTMLTag(TWPCustomHTMLTag& tag, bool closing) {
    const TWPMarkupName id = tag.NameId();
    // Character formatting and tables, the tags met most, by the number of
    // their name. None of them writes an object, so none needs the place
    // for objects below.
    switch (id) {
    case wpmn_table:
        closing ? CloseTable(tag) : (tag.Typ() == wpXMLClosedTag ? void() : TableTag(tag));
        return;
    case wpmn_tr:
        closing ? CloseRow(tag) : (tag.Typ() == wpXMLClosedTag ? void() : RowTag(tag));
        return;
    case wpmn_td:
    case wpmn_th:
    case wpmn_tdx:
        closing ? CloseCell(tag)
                : (tag.Typ() == wpXMLClosedTag ? void() : CellTag(tag, tag.LowercaseName()));
        return;
    case wpmn_b:
    case wpmn_strong:
        closing ? CharStyleOff(WPSTY_BOLD) : CharStyle(WPSTY_BOLD, 0);
        return;
    case wpmn_i:
    case wpmn_em:
        closing ? CharStyleOff(WPSTY_ITALIC) : CharStyle(WPSTY_ITALIC, 0);
        return;
    case wpmn_u:
        closing ? CharStyleOff(WPSTY_UNDERLINE) : CharStyle(WPSTY_UNDERLINE, 0);
        return;
    case wpmn_s:
    case wpmn_strike:
        closing ? CharStyleOff(WPSTY_STRIKEOUT) : CharStyle(WPSTY_STRIKEOUT, 0);
        return;
    case wpmn_sub:
        closing ? CharStyleOff(WPSTY_SUBSCRIPT) : CharStyle(WPSTY_SUBSCRIPT, WPSTY_SUPERSCRIPT);
        return;
    case wpmn_sup:
    case wpmn_super:
        closing ? CharStyleOff(WPSTY_SUPERSCRIPT) : CharStyle(WPSTY_SUPERSCRIPT, WPSTY_SUBSCRIPT);
        if (!closing && FInNoteMark && FNoteNumberSeen) FNoteNumberRaised = true;
        return;
    case wpmn_font:
        FontTag(tag, closing);
        return;
    case wpmn_p:
    case wpmn_li:
    case wpmn_h1:
    case wpmn_h2:
    case wpmn_h3:
    case wpmn_h4:
    case wpmn_h5:
    case wpmn_h6:
        // The paragraph-like tags.
        if (!closing && tag.Typ() == wpXMLClosedTag) {
            if (id == wpmn_p) {
                if (FCurrentParagraph && FCurrentParagraph->prop.contains(paprIsTable))
                    NewHTMLChildParagraph();
                else
                    NewHTMLParagraph();
                FUntouched = false;
            }
        } else if (!closing) {
            if (IsOutsideTableFrame()) OpenParagraphTag(tag, tag.LowercaseName());
        } else {
            CloseParagraphTag();
        }
        return;
    default:
        break;
    }
    const QString& name = tag.LowercaseName();
    const bool empty = !closing && tag.Typ() == wpXMLClosedTag;
    const uint32_t html = LoadHTMLOptions();
    const bool bodyOnly = FLoadBodyOnly || OptOnlyBody();

    // An object tag while a table or row is current puts its object into
    // a paragraph of its own rather than into the table's paragraphs.
    struct ObjectPlace {
        TWPHTMLReader* r = nullptr;
        TParagraph* saved = nullptr;
        ~ObjectPlace() {
            if (r) r->LeaveObjectPlace(saved);
        }
    } place;
    if (IsTableOrRow(FCurrentParagraph) && !FReadingHead && !FIgnoreText && !FWaiting) {
        const bool spanObject = id == wpmn_span && !SpanReadAsFont() && !FOptIgnoreSpan &&
                                !(html & WPLoadHTMLOptionBit(loIgnoreSPANTag));
        const TWPTextObj* opener = nullptr;
        bool objectTag = false;
        if (closing) {
            // Only a closing tag that closes an open object writes one.
            if (id == wpmn_a && !FOpenLinks.empty())
                opener = FOpenLinks.back();
            else if (spanObject && !FOpenSpans.empty())
                opener = FOpenSpans.back();
            else if (id == wpmn_mergefield)
                opener = FMergeField;
            objectTag = opener != nullptr;
        } else if (id == wpmn_input) {
            objectTag = WPCSSSameText(ParamL(tag, wpmn_type), QLatin1String("image"));
        } else if (id == wpmn_a) {
            objectTag = !empty || HasParamL(tag, wpmn_name);
        } else if (spanObject) {
            objectTag = !empty && !(FOptIgnoreEmptySpan && !HasParamL(tag, wpmn_style) &&
                                    !HasParamL(tag, wpmn_class) && !HasParamL(tag, wpmn_id));
        } else {
            objectTag = (id == wpmn_img && !OptNoImages()) || id == wpmn_mergefield ||
                        id == wpmn_textobj || id == wpmn_pagenr || id == wpmn_pagecount ||
                        id == wpmn_pageref || id == wpmn_tab;
        }
        if (objectTag) {
            place.r = this;
            place.saved = EnterObjectPlace(opener);
        }
    }

    // Spans and links, which may write objects.
    switch (id) {
    case wpmn_span:
        if (FOptIgnoreSpan || (html & WPLoadHTMLOptionBit(loIgnoreSPANTag))) return;
        if (SpanReadAsFont())
            FontTag(tag, closing);
        else
            SpanObjectTag(tag, closing);
        return;
    case wpmn_a:
        if (NoteMarkTag(tag, closing)) return;
        AnchorTag(tag, closing);
        return;
    default:
        break;
    }
    if (id == wpmn_html) {
        if (!closing) {
            FIgnoreText =
                (html & WPLoadHTMLOptionBit(loIgnoreTextOutsideOfBodyTag)) || FOptOnlyInBodyTag;
        } else {
            FIgnoreText = html & WPLoadHTMLOptionBit(loIgnoreTextOutsideOfHTMLTag);
            FHasSPC = false;
        }
    } else if (id == wpmn_head) {
        if (!closing && !empty) {
            FIgnoreText = true;
            FReadingHead = true;
        } else if (closing) {
            FReadingHead = false;
        }
    } else if (id == wpmn_title) {
        if (!closing && !empty) {
            FCollect = true;
            FCollected.clear();
            FCollectName = QLatin1String(kTitleVariable);
            FCollectEnd = name;
        } else if (closing && FCollect && FCollectEnd == name) {
            EndCollect();
        }
    } else if (id == wpmn_meta) {
        MetaTag(tag);
    } else if (id == wpmn_script || id == wpmn_style) {
        if (!closing && !empty) {
            const bool script = id == wpmn_script;
            FRaw = true;
            FRawEnd = script ? QStringLiteral("</script") : QStringLiteral("</style");
            FCollect = true;
            FCollected.clear();
            FCollectEnd = name;
            FCollectName = script ? QLatin1String(kScriptVariable) +
                                        tag.ParamString(QStringLiteral("language"),
                                                        QStringLiteral("JavaScript"))
                                  : QLatin1String(kStyleSheetMarker);
            (script ? FReadingScript : FReadingStyle) = true;
        } else if (closing) {
            if (FCollect && FCollectEnd == name) EndCollect();
            FReadingScript = FReadingStyle = false;
        }
    } else if (id == wpmn_link) {
        ReadLinkTag(tag);
    } else if (id == wpmn_body || id == wpmn_noframes) {
        if (!closing) {
            FIgnoreText = false;
            FReadingHead = false;
            FHasSPC = false;
            if (id == wpmn_noframes) {
                FNoFramesOpen = true;
            } else {
                if (!bodyOnly && HasParamL(tag, wpmn_basefont))
                    if (auto* def = FRTFDataCollection->ANSITextAttr())
                        def->SetFontName(Value(tag, wpmn_basefont));
                FAttr->Clear();
                AttrChanged();
            }
        } else if (id != wpmn_noframes || FNoFramesOpen) {
            FIgnoreText = html & WPLoadHTMLOptionBit(loIgnoreTextOutsideOfBodyTag);
            if (id == wpmn_noframes) FNoFramesOpen = false;
        }
    } else if (id == wpmn_select || id == wpmn_textboxcode) {
        if (!closing && !empty) FSkipTagsUntil = name;
    } else if (id == wpmn_textbox) {
        if (!closing && !empty) {
            FAttr->Clear();
            AttrChanged();
            SelectTextBlockFromTag(&tag, wpIsOwnerSelected, FLastImageName, false);
            FInTextBox = true;
            FNeedPar = true;
        } else if (closing && FInTextBox) {
            FInTextBox = false;
            SelectTextBlock(wpIsBody, wpraIgnored, QString());
            TParagraph* last = FWorkRTFData ? FWorkRTFData->LastPar() : nullptr;
            while (last && last->LastChild())
                last = last->LastChild();
            FCurrentParagraph = last;
        }
    } else if (id == wpmn_textobj) {
        if (!closing) {
            EnsureParagraph();
            FlushPendingSpace();
            FLastTextObj = AppendTextObject(wpobjTextObject, Value(tag, wpmn_name), false, false,
                                            Value(tag, "source"));
            if (FLastTextObj) FLastTextObj->SetIParam(tag.ParamValue(QStringLiteral("iparam"), 0));
            FLastTextObjParams = Value(tag, "params");
            if (FLastTextObj && !FLastTextObjParams.isEmpty())
                FLastTextObj->SetParams(FLastTextObjParams);
            if (!empty) {
                FCollect = true;
                FCollected.clear();
                FCollectName = name;
                FCollectEnd = name;
            }
        } else if (FCollect && FCollectEnd == name) {
            EndCollect();
        }
    } else if (id == wpmn_div || id == wpmn_center) {
        DivTag(tag, name, closing);
    } else if (id == wpmn_code) {
        // Code within the text: in a monospaced face unless a rule names
        // another, the size the text around it has.
        if (closing) {
            FontTag(tag, true);
        } else if (!empty) {
            const int32_t fontBefore = FAttr->CA().Value(WPAT_CharFont);
            FontTag(tag, false);
            // The style sheet's rule for the element ("code.western").
            if (TWPRTFStyleCollection* styles = FRTFProps->ParStyles()) {
                const QString cls = Value(tag, wpmn_class);
                TWPRTFStyleElement* e =
                    cls.isEmpty() ? nullptr : styles->FindStyle(name + QLatin1Char('.') + cls);
                if (!e) e = styles->FindStyle(name);
                if (e && e->TextStyle()) {
                    TWPCharAttr r = FAttr->CA();
                    e->TextStyle()->AGetCharProps(r, false, true);
                    FAttr->SetCA(r);
                }
            }
            if (FAttr->CA().Value(WPAT_CharFont) == fontBefore)
                FAttr->SetFontName(QLatin1String(kPreFont));
            AttrChanged();
        }
    } else if (id == wpmn_blockquote) {
        if (!closing && !empty) {
            if (!IsOutsideTableFrame() || (id == wpmn_blockquote && FInBlockQuote)) return;
            if (id == wpmn_blockquote) FInBlockQuote = true;
            if (FLoadDIVTree) {
                OpenContainer(tag, name, wpIsHTML_DIV);
                return;
            }
            tag.SetSavedPar(FCurrentParagraph);
            tag.SetSavedLevel(FParLevel);
            if (FCurrentParagraph && FCurrentParagraph->IsEmpty() && FUntouched) {
                // The untouched paragraph holds the block itself.
            } else {
                NewHTMLParagraph();
            }
            FUntouched = false;
            ApplyClassStyle(FCurrentParagraph, name, Value(tag, wpmn_class), 0,
                            Value(tag, wpmn_id));
        } else if (closing) {
            if (id == wpmn_blockquote) FInBlockQuote = false;
            if (FLoadDIVTree) CloseContainer(tag);
            FNeedPar = true;
        }
    } else if (id == wpmn_pre) {
        if (!closing && !empty) {
            TParagraph* cur = FCurrentParagraph;
            const bool tableWithCells =
                cur &&
                (cur->ParagraphType() == wpIsTable || cur->ParagraphType() == wpIsTableRow) &&
                cur->ChildPar();
            if (!tableWithCells && !(cur && FUntouched && cur->IsEmpty())) NewHTMLParagraph();
            FNeedPar = false;
            FUntouched = false;
            FPre = true;
            FPreAtStart = true;
            FPreAfterCR = false;
            FPreLinePending = false;
            FAttr->Clear();
            FAttr->SetFontName(QLatin1String(kPreFont));
            FAttr->SetIntValue(WPAT_CharFontSize, kPreFontSize);
            AttrChanged();
        } else if (closing) {
            FPre = false;
            FPreLinePending = false;
            FAttr->Clear();
            AttrChanged();
            // Text after the block starts its own paragraph.
            FNeedPar = true;
        }
    } else if (id == wpmn_mergefield) {
        if (!closing) {
            EnsureParagraph();
            FlushPendingSpace();
            TWPTextObj* obj = AppendTextObject(wpobjMergeField, Value(tag, wpmn_name), false,
                                               !empty, Value(tag, "command"));
            if (obj && !empty) {
                obj->NewTag();
                FMergeField = obj;
            }
        } else if (FMergeField) {
            TWPTextObj* end = AppendTextObject(wpobjMergeField, FMergeField->Name(), true, true,
                                               FMergeField->Source());
            if (end) end->SetTag(FMergeField->Tag());
            FMergeField = nullptr;
        }
    } else if (id == wpmn_img) {
        if (!closing) ReadImageTag(tag);
    } else if (id == wpmn_input) {
        if (!closing && WPCSSSameText(ParamL(tag, wpmn_type), QLatin1String("image")))
            ReadImageTag(tag);
    } else if (id == wpmn_br) {
        if (closing || !IsOutsideTableFrame()) return;
        if (FCurrentParagraph && FCurrentParagraph->ParagraphType() == wpIsTable) {
            NewHTMLParagraph();
            FTableIsClosed = false;
        }
        EnsureParagraph();
        AppendChar(u'\n');
        FHasSPC = false;
        FNLIsNotSPC = true;
        FUntouched = false;
        FAutoCreatedParagraph = nullptr;
    } else if (id == wpmn_hr) {
        if (!closing) HrTag(tag);
    } else if (id == wpmn_pagenr || id == wpmn_pagecount) {
        if (closing) return;
        EnsureParagraph();
        FlushPendingSpace();
        FUntouched = false;
        AppendTextObject(wpobjTextObject,
                         id == wpmn_pagenr ? QStringLiteral("PAGE") : QStringLiteral("NUMPAGES"),
                         false, false, QString());
    } else if (id == wpmn_pageref) {
        if (closing) return;
        EnsureParagraph();
        FlushPendingSpace();
        FUntouched = false;
        AppendTextObject(wpobjReference, Value(tag, wpmn_name), false, false, Value(tag, "text"));
    } else if (id == wpmn_tab) {
        if (!closing) TabTag(tag);
    } else if (id == wpmn_pagebreak) {
        if (closing) return;
        if (FUntouched && FCurrentParagraph)
            FCurrentParagraph->prop.insert(paprNewPage);
        else
            FNextParNeedsPageBreak = true;
    } else if (id == wpmn_page || id == wpmn_section) {
        if (!closing) PageTag(tag, id == wpmn_section);
    } else if (id == wpmn_ol || id == wpmn_ul) {
        if (!empty) ListTag(tag, id == wpmn_ol, closing);
    } else if (Is(name, "dt") || Is(name, "dd") || Is(name, "figcaption")) {
        // The terms and descriptions of a definition list and the caption
        // of a figure are paragraphs; a description stands indented by
        // 40 pixels unless a rule says otherwise.
        if (empty) return;
        if (closing) {
            CloseParagraphTag();
        } else if (IsOutsideTableFrame()) {
            OpenParagraphTag(tag, name);
            int32_t own = 0;
            if (Is(name, "dd") && FCurrentParagraph &&
                !FCurrentParagraph->AGet(WPAT_IndentLeft, own) &&
                !FCurrentParagraph->AGetInherited(WPAT_IndentLeft, own))
                FCurrentParagraph->ASet(WPAT_IndentLeft, PixelsToTwips(40));
            if (!Is(name, "figcaption")) DefinitionItemOpened(FCurrentParagraph);
        }
    } else if (Is(name, "sdfield")) {
        SdFieldTag(tag, closing);
    } else if (Is(name, "dl") || Is(name, "figure")) {
        // A block around its items: the text before and after it stands
        // in paragraphs of their own.
        if (empty) return;
        const bool outside = IsOutsideTableFrame();
        if (closing && outside) {
            FlushPendingSpace();
            // The paragraph the last item left untouched takes the text.
            TParagraph* cur = FCurrentParagraph;
            if (!(FUntouched && cur && cur->IsEmpty())) FNeedPar = true;
        } else if (!closing && outside && FCurrentParagraph && FCurrentParagraph->CharCount > 0 &&
                   !IsTableOrRow(FCurrentParagraph)) {
            FNeedPar = true;
        }
        if (Is(name, "dl")) DefinitionListTag(closing);
    }
}

// ---- definition lists ------------------------------------------------------------

// A definition list stands one line of the text's size apart from the text
// before and after it, as HTML sets it; one inside another adds none.
int32_t TWPHTMLReader::DefinitionListSpace() {
    int32_t size = html_reader::kDefaultFontSize;
    if (TWPOwnedCharAttrInterface* plain = FRTFDataCollection->ANSITextAttr()) {
        int32_t own = 0;
        if (plain->GetIntValue(WPAT_CharFontSize, own) && own > 0) size = own;
    }
    // Hundredths of a point to twips.
    return std::min(size / 5, kMaxDefinitionListSpace);
}

void TWPHTMLReader::DefinitionListTag(bool closing) {
    if (!closing) {
        if (FDefinitionLists++ == 0) {
            FDefinitionListOpening = true;
            FDefinitionItem = nullptr;
        }
        return;
    }
    if (FDefinitionLists == 0) return;
    if (--FDefinitionLists > 0) return;
    FDefinitionListOpening = false;
    // The list's last item: the paragraph read last, or the one before the
    // untouched paragraph its closing tag left for the text after it (in a
    // cell, the cell itself when that paragraph is its first child).
    TParagraph* last = FCurrentParagraph;
    if (last && FUntouched && last->IsEmpty())
        last = last->PrevPar() ? last->PrevPar() : last->ParentPar();
    if (last && last == FDefinitionItem) {
        const int32_t space = DefinitionListSpace();
        if (last->AGetDefInherited(WPAT_SpaceAfter, 0) < space) last->ASet(WPAT_SpaceAfter, space);
    }
    FDefinitionItem = nullptr;
}

void TWPHTMLReader::DefinitionItemOpened(TParagraph* par) {
    if (!par || FDefinitionLists == 0) return;
    FDefinitionItem = par;
    if (!FDefinitionListOpening) return;
    FDefinitionListOpening = false;
    // The space below the text before the list counts towards the list's,
    // as the larger of two margins that meet is the one kept.
    // A cell's first paragraph is the cell: the one before it is the cell
    // to its left.
    TParagraph* before = IsCellPar(par) ? nullptr : par->PrevPar();
    const int32_t above = before ? before->AGetDefInherited(WPAT_SpaceAfter, 0) : 0;
    const int32_t space = DefinitionListSpace() - std::max(0, above);
    if (par->AGetDefInherited(WPAT_SpaceBefore, 0) < space) par->ASet(WPAT_SpaceBefore, space);
}

// ---- blocks -------------------------------------------------------------------

void TWPHTMLReader::OpenParagraphTag(TWPCustomHTMLTag& tag, const QString& name) {
    FAttr->Clear();
    AttrChanged();
    FNeedPar = false;
    TParagraph* cur = FCurrentParagraph;
    TParagraph* par = nullptr;
    bool made = false;
    // The empty list item this tag closed: its paragraph, number and all,
    // takes the text.
    const bool carried = cur && cur == FCarriedItem;
    if (carried) {
        par = cur;
    } else if (cur && cur->prop.contains(paprIsTable) && cur->ParagraphType() == wpIsSTDPar &&
               cur->ParentPar() && cur->ParentPar()->ParagraphType() == wpIsTableRow) {
        // In a cell: its first paragraph is the cell itself.
        if (FJustEnteredCell && cur->IsEmpty()) {
            par = cur;
        } else {
            par = NewHTMLChildParagraph();
            made = true;
        }
    } else if (cur && FUntouched && cur->ParagraphType() != wpIsTable &&
               cur->ParagraphType() != wpIsTableRow) {
        par = cur;
    } else {
        par = NewHTMLParagraph();
        made = true;
    }
    FJustEnteredCell = false;
    FCarriedItem = nullptr;
    if (!par) return;
    if (made) par->ClearProps();
    FListItemPar = Is(name, "li") ? par : nullptr;
    // What makes it an item outlasts the tag's own style; its "style"
    // attribute may still move it.
    constexpr uint8_t kItemCodes[] = {WPAT_IndentLeft, WPAT_IndentFirst, WPAT_NumberStyle,
                                      WPAT_NumberLevel};
    int32_t item[std::size(kItemCodes)] = {};
    bool itemHas[std::size(kItemCodes)] = {};
    if (carried)
        for (size_t i = 0; i < std::size(kItemCodes); ++i)
            itemHas[i] = par->AGet(kItemCodes[i], item[i]);
    const QString cls = Value(tag, wpmn_class);
    ApplyClassStyle(par, name, cls, 0, Value(tag, wpmn_id));
    for (size_t i = 0; i < std::size(kItemCodes); ++i)
        if (itemHas[i]) par->ASet(kItemCodes[i], item[i]);
    ApplyParagraphParams(tag, par, false, &cls);
    if (Is(name, "p")) KeepParagraphMargins(par);
    if (FCurrentTable && FCurrentTable->FTableHasBorder && par->prop.contains(paprIsTable))
        par->ASet(WPAT_BorderFlags, 15);
    if (Is(name, "li") && !FListStack.empty()) {
        int32_t own = 0;
        // A list level's text stands 1.27 cm further in than the one
        // around it and its number or bullet half of that before the text,
        // as word processors set the lists of a page.
        if (!par->AGet(WPAT_IndentLeft, own))
            par->ASet(WPAT_IndentLeft, (FOpenOL + FOpenUL) * kHtmlListLevelIndent);
        par->ASet(WPAT_IndentFirst, -kHtmlListLevelIndent / 2);
        par->ASet(WPAT_NumberStyle, std::abs(FListStack.back()));
        // An item stands at the depth of the lists around it, bullet and
        // numbered lists alike, as its bullet is chosen: the level keeps
        // the nesting for the programs this document is saved for.
        par->ASet(WPAT_NumberLevel, FOpenOL + FOpenUL);
        if (!FListFirstNumber.empty() && FListFirstNumber.back() > 0) {
            par->ASet(WPAT_NumberStart, FListFirstNumber.back());
            FListFirstNumber.back() = 0;
        }
    }
    FUntouched = false;
    FHasSPC = false;
    FNLIsNotSPC = true;
}

void TWPHTMLReader::CloseParagraphTag() {
    TParagraph* cur = FCurrentParagraph;
    if (cur && (cur->ParagraphType() == wpIsTable || cur->ParagraphType() == wpIsTableRow)) return;
    if (FCarryListItem && cur && cur == FListItemPar && cur->IsEmpty()) {
        FCarriedItem = cur;
        FListItemPar = nullptr;
        FHasSPC = false;
        FNLIsNotSPC = true;
        return;
    }
    FListItemPar = nullptr;
    if (FLoadDIVTree) {
        // The tree keeps the paragraph as it is; the text after it goes
        // into a paragraph of its own.
        if (!FUntouched) FNeedPar = true;
    } else if (!FUntouched) {
        if (cur && cur->prop.contains(paprIsTable) && cur->ParagraphType() == wpIsSTDPar &&
            cur->ParentPar() && cur->ParentPar()->ParagraphType() == wpIsTableRow)
            FAutoCreatedParagraph = NewHTMLChildParagraph();
        else
            FAutoCreatedParagraph = NewHTMLParagraph();
        FUntouched = true;
        FNeedPar = false;
    }
    FHasSPC = false;
    FNLIsNotSPC = true;
}

void TWPHTMLReader::OpenContainer(TWPCustomHTMLTag& tag, const QString& name, TWPParagraphType type,
                                  bool classStyle) {
    TParagraph* cur = FCurrentParagraph;
    TParagraph* par = nullptr;
    if (cur && FUntouched && cur == FAutoCreatedParagraph && cur->IsEmpty() &&
        cur->ParagraphType() == wpIsSTDPar && !IsCellPar(cur) && !cur->ChildPar()) {
        // The untouched paragraph becomes the block itself.
        par = cur;
    } else if (!cur || IsCellPar(cur)) {
        par = NewHTMLChildParagraph();
    } else {
        par = NewHTMLParagraph();
    }
    if (!par) return;
    par->SetParagraphType(type);
    par->SetAClass(name);
    if (classStyle) ApplyClassStyle(par, name, Value(tag, wpmn_class), 0, Value(tag, wpmn_id));
    ApplyParagraphParams(tag, par, false);
    tag.SetSavedPar(par);
    tag.SetSavedLevel(LevelOf(par));
    FAutoCreatedParagraph = nullptr;
    FUntouched = false;
    FNeedPar = false;
    FNeedAutoPar = true;
    FHasSPC = false;
    FNLIsNotSPC = true;
}

void TWPHTMLReader::CloseContainer(TWPCustomHTMLTag& tag) {
    TParagraph* block = tag.SavedPar();
    if (!block || !IsContainer(block)) return;
    FlushPendingSpace();
    FCurrentParagraph = block;
    FParLevel = tag.SavedLevel();
    FNeedAutoPar = false;
    FNeedPar = true;
    FUntouched = false;
    FHasSPC = false;
    FNLIsNotSPC = true;
}

// The header, footer and notes of a page that other word processors write
// into the page as "div" elements go into the document's header, footer and
// note objects instead of the text. True when the tag was taken here.
bool TWPHTMLReader::PageDivTag(TWPCustomHTMLTag& tag, bool closing) {
    if (FPageDivDepth > 0) {
        if (!closing) {
            ++FPageDivDepth;
            return false;
        }
        if (--FPageDivDepth > 0) return false;
        LeavePageDiv();
        return true;
    }
    if (closing || FLoadBodyOnly || OptOnlyBody() || FInTextBox || FCurrentTable || FLoadDIVTree)
        return false;
    const QString title = Value(tag, wpmn_title).trimmed();
    const QString id = Value(tag, wpmn_id).trimmed();
    TWPPagePropertyKind kind = wpIsBody;
    if (WPCSSSameText(title, QLatin1String("header")))
        kind = wpIsHeader;
    else if (WPCSSSameText(title, QLatin1String("footer")))
        kind = wpIsFooter;
    else if (FNoteMarks.contains(id))
        kind = wpIsFootnote;
    if (kind == wpIsBody) return false;
    FlushRun(kParagraphEnds);
    // Nor does a blank before it end the text's last line.
    FHasSPC = false;
    if (kind == wpIsFootnote) {
        // The note's paragraphs are read into a block of their own and
        // become the note's text at the end of the element.
        FNoteObject = FNoteMarks.take(id);
        SetTextBlock(FRTFDataCollection->Append(
            wpIsFootnote, wpraNamed,
            FRTFDataCollection->UniqueName(wpIsFootnote, QStringLiteral("note")), 0));
        FNoteBlock = FWorkRTFData;
    } else {
        SelectTextBlock(kind, wpraOnAllPages, QString());
        // A page written this way keeps its header and footer inside the
        // page's margins: the header starts at the top margin, the footer
        // ends at the bottom margin, and the text stands between them.
        if (TTextHeader* h = FWorkRTFData ? FRTFDataCollection->Header() : nullptr) {
            if (kind == wpIsHeader)
                h->SetMarginHeader(h->TopMargin());
            else
                h->SetMarginFooter(h->BottomMargin());
        }
    }
    if (!FWorkRTFData) {
        // No block to read into: the text stays in the body.
        SelectTextBlock(wpIsBody, wpraIgnored, QString());
        FNoteBlock = nullptr;
        FNoteObject = nullptr;
        return false;
    }
    FPageDivDepth = 1;
    FCurrentParagraph = nullptr;
    FAttr->Clear();
    AttrChanged();
    FNeedPar = true;
    FUntouched = false;
    return true;
}

int32_t TWPHTMLReader::NoteTextSize() const {
    int32_t size = 0;
    for (TParagraph* p = FNoteBlock ? FNoteBlock->_FFirstPar() : nullptr; p; p = p->Next())
        for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharItem.size(); ++i) {
            if (p->IsCharObject(i) || QChar(p->CharItem[size_t(i)]).isSpace()) continue;
            TWPStoredCharAttrInterface a(FRTFProps);
            a.SetCharAttr(p->CharAttr[size_t(i)] & 0x00FFFFFFu);
            if (a.GetIntValue(WPAT_CharFontSize, size) && size > 0) return size;
            size = p->AGetDefInherited(WPAT_CharFontSize, 0);
            if (size > 0) return size;
            TWPOwnedCharAttrInterface* plain = FRTFDataCollection->ANSITextAttr();
            return plain && plain->GetIntValue(WPAT_CharFontSize, size) ? size : 0;
        }
    return 0;
}

void TWPHTMLReader::LeavePageDiv() {
    FlushRun(kParagraphEnds);
    // A blank before the element's end (its source's line end) ends no line
    // of it: taken into the last paragraph in the text's plain font, it
    // would make a line of smaller print higher.
    FHasSPC = false;
    if (FNoteBlock) {
        // The note's text: its paragraphs joined by line breaks, as the RTF
        // reader keeps a note's paragraphs; the block goes again.
        QString text;
        for (TParagraph* p = FNoteBlock->_FFirstPar(); p; p = p->Next()) {
            QString line;
            for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharItem.size(); ++i)
                if (!p->IsCharObject(i)) line += QChar(p->CharItem[size_t(i)]);
            if (!text.isEmpty() || !line.trimmed().isEmpty())
                text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + line.trimmed();
        }
        if (FNoteObject) {
            // The indents of the note's paragraph go with it. A first line
            // that hangs holds the number, the text stands at the indent:
            // a tab after the number reaches it, as the program that
            // writes such notes draws them and writes them as RTF.
            TParagraph* first = FNoteBlock->_FFirstPar();
            const int32_t left = first ? first->AGetDefInherited(WPAT_IndentLeft, 0) : 0;
            const int32_t hang = first ? first->AGetDefInherited(WPAT_IndentFirst, 0) : 0;
            text = text.trimmed();
            if (hang < 0 && !text.isEmpty()) text.prepend(QLatin1Char('\t'));
            FNoteObject->SetSource(text);
            if (FNoteNumberSeen && !FNoteNumberRaised) WPSetNoteNumberRaised(FNoteObject, false);
            // The text keeps the size it was read in: that of its first
            // character, else of its paragraph, else the page's.
            const int32_t size = NoteTextSize();
            if (size > 0 || left != 0 || hang != 0) FNoteObject->MakeStyle(true);
            if (TWPTextStyle* own = FNoteObject->Style()) {
                if (size > 0) own->ASet(WPAT_CharFontSize, size);
                if (left != 0) own->ASet(WPAT_IndentLeft, left);
                if (hang != 0) own->ASet(WPAT_IndentFirst, hang);
            }
        }
        FRTFDataCollection->DeleteRTFData(FNoteBlock);
        FNoteBlock = nullptr;
        FNoteObject = nullptr;
        FNoteNumberSeen = FNoteNumberRaised = false;
    } else if (FWorkRTFData) {
        // An empty paragraph the end of an inner element left behind ends
        // no line of the header or footer.
        TParagraph* last = FWorkRTFData->LastPar();
        if (last && last->IsEmpty() && !last->HasChildren() && !last->ParentPar() &&
            last->ParagraphType() == wpIsSTDPar && last->PrevPar() && last != FListItemPar &&
            last != FCarriedItem && last != FRunPar) {
            if (last == FAutoCreatedParagraph) FAutoCreatedParagraph = nullptr;
            ParagraphsDeleting(last, TDeletedRange::kOnlyThis);
            last->DeleteParagraph();
        }
        // The footer's last line stands on the bottom margin: the margin
        // below its last paragraph is no room of the page.
        if (FWorkRTFData->Kind() == wpIsFooter) {
            if (TParagraph* end = FWorkRTFData->LastPar()) end->ASet(WPAT_SpaceAfter, 0);
            // The top margin of the footer's first paragraph is the whole gap
            // the file leaves between the text and the footer; the page keeps
            // its own room above a footer besides, so that much comes off.
            TParagraph* first = FWorkRTFData->_FFirstPar();
            if (first &&
                !FRTFDataCollection->FormatOptions().contains(wpFooterMinimumDistanceToText)) {
                const int32_t gap = first->AGetDefInherited(WPAT_SpaceBefore, 0);
                if (gap > 0)
                    first->ASet(WPAT_SpaceBefore, std::max(0, gap - kFooterTextDistanceTw));
            }
        }
    }
    FPageDivDepth = 0;
    SelectTextBlock(wpIsBody, wpraIgnored, QString());
    TParagraph* last = FWorkRTFData ? FWorkRTFData->LastPar() : nullptr;
    while (last && last->LastChild())
        last = last->LastChild();
    FCurrentParagraph = last;
    FAttr->Clear();
    AttrChanged();
    FNeedPar = !(last && last->IsEmpty() && last->ParagraphType() == wpIsSTDPar);
    FUntouched = !FNeedPar;
}

// The mark of a note in the text ("a" of class "sdfootnoteanc" or
// "sdendnoteanc" linking to the note) becomes a note object that shows its
// number; the mark in front of the note's own text ("sdfootnotesym",
// "sdendnotesym") is left out. True when the tag was taken here.
bool TWPHTMLReader::NoteMarkTag(TWPCustomHTMLTag& tag, bool closing) {
    if (closing) {
        if (!FInNoteMark) return false;
        FInNoteMark = false;
        FIgnoreText = FIgnoreTextBeforeNoteMark;
        return true;
    }
    if (FInNoteMark || tag.Typ() == wpXMLClosedTag || FLoadBodyOnly || OptOnlyBody()) return false;
    const QString cls = Value(tag, wpmn_class).trimmed().toLower();
    const bool mark = cls == QLatin1String("sdfootnoteanc") || cls == QLatin1String("sdendnoteanc");
    const bool own = cls == QLatin1String("sdfootnotesym") || cls == QLatin1String("sdendnotesym");
    if (!mark && !own) return false;
    if (mark) {
        // "#sdfootnote1sym" names the note "sdfootnote1".
        QString note = Value(tag, wpmn_href).trimmed();
        if (!note.startsWith(QLatin1Char('#')) || !note.endsWith(QLatin1String("sym")))
            return false;
        note = note.mid(1, note.size() - 4);
        if (note.isEmpty() || FNoteMarks.contains(note)) return false;
        EnsureParagraph();
        FlushPendingSpace();
        FUntouched = false;
        TWPTextObj* obj = AppendTextObject(wpobjFootnote, QString(), false, false, QString());
        if (!obj) return false;
        // An endnote's mark: its note follows the text, numbered i, ii, ...
        if (cls == QLatin1String("sdendnoteanc")) obj->SetIParam(WPNoteIsEndnote);
        FNoteMarks.insert(note, obj);
    } else if (!FNoteBlock) {
        return false;
    } else {
        // The note's own number before its text: raised only when the file
        // raises it.
        int32_t on = 0;
        FNoteNumberSeen = true;
        FNoteNumberRaised =
            FAttr->GetIntValue(WPAT_CharStyleON, on) && (on & WPSTY_SUPERSCRIPT) != 0;
    }
    FlushRun();
    FInNoteMark = true;
    FIgnoreTextBeforeNoteMark = FIgnoreText;
    FIgnoreText = true;
    return true;
}

void TWPHTMLReader::DivTag(TWPCustomHTMLTag& tag, const QString& name, bool closing) {
    if (tag.Typ() == wpXMLClosedTag && !closing) return;
    if (PageDivTag(tag, closing)) return;
    if (FLoadDIVTree) {
        if (closing) {
            CloseContainer(tag);
        } else if (IsOutsideTableFrame()) {
            OpenContainer(tag, name, wpIsHTML_DIV);
            TParagraph* block = tag.SavedPar();
            if (block && Is(name, "center")) block->ASet(WPAT_Alignment, 1);
        }
        return;
    }
    if (!closing) {
        if (!IsOutsideTableFrame()) return;
        auto block = std::make_unique<TWPTextStyle>(FRTFProps);
        ApplyClassStyle(block.get(), name, Value(tag, wpmn_class), 0, Value(tag, wpmn_id));
        TParagraph* cur = FCurrentParagraph;
        const bool emptyHere = cur && cur->IsEmpty() && cur->ParagraphType() != wpIsTable &&
                               cur->ParagraphType() != wpIsTableRow &&
                               (FUntouched || cur->prop.contains(paprIsTable));
        FNeedPar = !emptyHere;
        ApplyParagraphParams(tag, block.get(), false);
        if (Is(name, "center")) block->ASet(WPAT_Alignment, 1);
        if (emptyHere && cur && cur->Style() <= 0) {
            if (block->Style() > 0) cur->ASetBaseStyle(block->Style());
            MergeAttrs(block.get(), cur);
        }
        FBlockStyles.push_back(std::move(block));
    } else {
        FlushPendingSpace();
        if (!FBlockStyles.empty()) FBlockStyles.pop_back();
        FNeedPar = false;
    }
}

// The fields LibreOffice writes as "sdfield" elements: the page number
// ("type=PAGE") and the page count ("type=DOCSTAT subtype=PAGE") become the
// fields they are, whose text (the number on the page written) is left out;
// other fields keep their text.
void TWPHTMLReader::SdFieldTag(TWPCustomHTMLTag& tag, bool closing) {
    if (closing) {
        if (!FInPageField) return;
        FInPageField = false;
        FIgnoreText = FIgnoreTextBeforePageField;
        return;
    }
    if (FInPageField || FIgnoreText || FReadingHead) return;
    const QString type = Value(tag, wpmn_type).trimmed();
    const QString subtype = Value(tag, "subtype").trimmed();
    QString field;
    if (WPCSSSameText(type, QLatin1String("page")))
        field = QStringLiteral("PAGE");
    else if (WPCSSSameText(type, QLatin1String("docstat")) &&
             WPCSSSameText(subtype, QLatin1String("page")))
        field = QStringLiteral("NUMPAGES");
    if (field.isEmpty()) return;
    EnsureParagraph();
    FlushPendingSpace();
    FUntouched = false;
    AppendTextObject(wpobjTextObject, field, false, false, QString());
    if (tag.Typ() == wpXMLClosedTag) return;
    FInPageField = true;
    FIgnoreTextBeforePageField = FIgnoreText;
    FIgnoreText = true;
}

// ---- character formatting -----------------------------------------------------

// An element that turns a style on ("b", "sub" ...) notes what the bits it
// changes said before it, so that its end gives that back: the text after
// "</b>" is bold where the text before "<b>" was (a bold style, an element
// around it) and says nothing of bold where that said nothing.
void TWPHTMLReader::CharStyle(uint16_t on, uint16_t off) {
    FlushPendingSpace();
    const uint16_t bits = on | off;
    const TWPCharAttr& ca = FAttr->CA();
    if (FStyleElements.size() >= kMaxOpenStyleElements)
        FStyleElements.erase(FStyleElements.begin());
    FStyleElements.push_back({on, bits, uint16_t(ca.Value(WPAT_CharStyleMask) & bits),
                              uint16_t(ca.Value(WPAT_CharStyleON) & bits)});
    FAttr->SetCharStyles(bits, on);
    AttrChanged();
}

void TWPHTMLReader::CharStyleOff(uint16_t bits) {
    RememberPendingSpaceLook();
    // The innermost element still open that turned these bits on.
    const auto open = std::find_if(FStyleElements.rbegin(), FStyleElements.rend(),
                                   [bits](const OpenStyleElement& e) { return e.opened == bits; });
    if (open == FStyleElements.rend()) {
        // An end without its beginning turns the style off.
        FAttr->SetCharStyles(bits, 0);
    } else {
        TWPCharAttr ca = FAttr->CA();
        const uint16_t mask =
            uint16_t((ca.Value(WPAT_CharStyleMask) & ~open->changed) | open->maskBefore);
        const uint16_t on =
            uint16_t((ca.Value(WPAT_CharStyleON) & ~open->changed) | open->onBefore);
        if (mask != 0) {
            ca.SetCode(WPAT_CharStyleMask, mask);
            ca.SetCode(WPAT_CharStyleON, on);
        } else {
            ca.RemoveCode(WPAT_CharStyleMask);
            ca.RemoveCode(WPAT_CharStyleON);
        }
        FAttr->SetCA(ca);
        FStyleElements.erase(std::next(open).base());
    }
    AttrChanged();
}

void TWPHTMLReader::FontTag(TWPCustomHTMLTag& tag, bool closing) {
    if (closing) {
        RememberPendingSpaceLook();
        if (!FFontStack.empty()) {
            FAttr->SetCA(FFontStack.back());
            FFontStack.pop_back();
        } else {
            FAttr->Clear();
        }
        AttrChanged();
        return;
    }
    const bool empty = tag.Typ() == wpXMLClosedTag;
    if (!empty) FFontStack.push_back(FAttr->CA());
    FlushPendingSpace();
    // A tag with nothing but a style text mostly repeats the one before
    // over the same attributes ("<span style=...>" through a document):
    // its result is taken again instead of applying the rule once more.
    const bool onlyStyle = tag.ParamCount() == 1 && tag.ParamNameId(0) == wpmn_style;
    std::shared_ptr<TWPCSSParserStyleWP> onlyRule = onlyStyle ? StyleOf(tag, true) : nullptr;
    if (onlyRule && onlyRule == FLastFont.rule && SameRecord(FLastFont.before, FAttr->CA())) {
        FAttr->SetCA(FLastFont.after);
        AttrChanged();
        return;
    }
    const TWPCharAttr before = FAttr->CA();
    // The tag's own attributes first: a class and the style text say more
    // than they do and win over them, as in every browser (a word
    // processor writes <font size="4" style="font-size: 16pt"> for 16 pt).
    if (HasParamL(tag, wpmn_size)) {
        const int32_t size = FontTagSize(Value(tag, wpmn_size));
        if (size > 0) FAttr->SetIntValue(WPAT_CharFontSize, size);
    }
    if (HasParamL(tag, wpmn_color)) {
        const TColor c = ColorStringToColor(QStringView(Value(tag, wpmn_color)), clNoColor);
        if (c != clNoColor) FAttr->SetColor(c);
    }
    if (HasParamL(tag, wpmn_bgcolor)) {
        const TColor c = ColorStringToColor(QStringView(Value(tag, wpmn_bgcolor)), clNoColor);
        if (c != clNoColor) FAttr->SetBGColor(c);
    }
    const QString face = Value(tag, wpmn_face);
    if (!face.isEmpty()) FAttr->SetFontName(face.section(QLatin1Char(','), 0, 0).trimmed());
    TWPCharAttr r = FAttr->CA();
    const QString cls = Value(tag, wpmn_class);
    if (!cls.isEmpty() && FRTFProps->ParStyles())
        if (TWPTextStyle* s = FRTFProps->ParStyles()->FindTextStyle(cls))
            s->AGetCharProps(r, false, true);
    if (auto rule = onlyStyle ? onlyRule : StyleOf(tag, true)) rule->ApplyToAttr(FRTFProps, r);
    FAttr->SetCA(r);
    if (onlyRule)
        FLastFont = {onlyRule, before, r};
    else
        FLastFont.rule.reset();
    AttrChanged();
}

void TWPHTMLReader::MetaTag(TWPCustomHTMLTag& tag) {
    auto choose = [&](const QString& cs) {
        const QString v = cs.trimmed().toLower();
        if (v.startsWith(QLatin1String("utf-8")) || v.startsWith(QLatin1String("utf8"))) {
            FNowUTF8 = true;
            return;
        }
        const int32_t cp = WPHTMLCharsetToCodePage(v);
        if (cp > 0) SetCodePage(cp);
    };
    if (HasParamL(tag, wpmn_content)) {
        const QString content = ParamL(tag, wpmn_content).toLower();
        const qsizetype at = content.indexOf(QLatin1String("charset"));
        if (at < 0) return;
        qsizetype i = at + 7;
        while (i < content.size() &&
               (content[i] == QLatin1Char(' ') || content[i] == QLatin1Char('=')))
            ++i;
        choose(content.mid(i));
    } else if (HasParamL(tag, wpmn_charset)) {
        const QString cs = ParamL(tag, wpmn_charset).toLower();
        if (cs == QLatin1String("utf8") || cs == QLatin1String("utf-8")) FNowUTF8 = true;
    }
}

void TWPHTMLReader::HrTag(TWPCustomHTMLTag& tag) {
    FHasSPC = false;
    TParagraph* cur = FCurrentParagraph;
    if (cur && cur->ParagraphType() == wpIsTable && !FTableIsClosed) return;
    if (cur && cur->ParagraphType() == wpIsTableRow) {
        cur->ASetAdd(WPAT_BorderFlags, 2);
        return;
    }
    if (!(cur && cur->ParagraphType() == wpIsSTDPar && cur->IsEmpty() &&
          !cur->prop.contains(paprIsTable)))
        NewHTMLParagraph();
    FTableIsClosed = false;
    FNeedPar = false;
    if (!FCurrentParagraph) return;
    FCurrentParagraph->ADel(WPAT_Alignment);
    TWPTextObj* obj = AppendTextObject(wpobjHorizontalLine, QString(), false, false, QString());
    FUntouched = false;
    if (!obj) return;
    TTextHeader* h = FRTFDataCollection->Header();
    const int32_t textWidth = h ? h->PageWidth() - h->LeftMargin() - h->RightMargin() : 0;
    double v = 0;
    bool percent = false;
    if (SizeValue(Value(tag, wpmn_width), v, percent) && v > 0)
        obj->SetWidth(percent ? int32_t(std::min(v, 100.0) * textWidth / 100)
                              : PixelsToTwips(int32_t(v)));
    if (HasParamL(tag, wpmn_size))
        obj->SetHeight(std::clamp(tag.ParamValue(QStringLiteral("size"), 0), 0, 10000) * 20);
    else if (SizeValue(Value(tag, wpmn_height), v, percent) && v > 0 && !percent)
        obj->SetHeight(PixelsToTwips(int32_t(v)));
}

void TWPHTMLReader::TabTag(TWPCustomHTMLTag& tag) {
    EnsureParagraph();
    FlushPendingSpace();
    FUntouched = false;
    TParagraph* par = FCurrentParagraph;
    if (!par) return;
    AppendChar(u'\t');
    for (int i = 0; i < tag.ParamCount(); ++i) {
        const QString n = tag.ParamName(i).toLower();
        if (Is(n, "clear")) {
            par->TabstopClear();
            continue;
        }
        TTabKind kind;
        if (Is(n, "left"))
            kind = tkLeft;
        else if (Is(n, "right"))
            kind = tkRight;
        else if (Is(n, "center"))
            kind = tkCenter;
        else if (Is(n, "decimal"))
            kind = tkDecimal;
        else
            continue;
        par->TabstopAdd(tag.ParamValue(i, 0), kind);
    }
}

void TWPHTMLReader::PageTag(TWPCustomHTMLTag& tag, bool section) {
    TParagraph* cur = FCurrentParagraph;
    if (section && !cur) cur = NewHTMLParagraph();
    if (cur && (cur->CharCount > 0 || cur->PrevPar())) {
        if (cur->CharCount > 0) {
            cur = NewHTMLParagraph();
            FUntouched = true;
        }
        if (cur) cur->prop.insert(paprNewPage);
    }
    TWPRTFSectionProps* props = FRTFDataCollection->Header();
    if (section && cur) {
        if (TWPRTFSectionProps* s = FRTFDataCollection->AddSectionProps()) {
            props = s;
            cur->SectionID = s->SectionID();
            cur->prop.insert(paprNewSection);
        }
    }
    auto rule = StyleOf(tag);
    if (!rule || !props) return;
    TTextHeader* h = FRTFDataCollection->Header();
    // A section's own margins and page size start from the document's.
    auto own = [&](TWPRTFSectionPropsSelectItem group) {
        if (props == h || !h || props->Select().contains(group)) return;
        TWPRTFSectionPropsSelect sel = props->Select();
        sel.insert(group);
        props->SetSelect(sel);
        if (group == wpsec_Margins) {
            props->SetTopMargin(h->TopMargin());
            props->SetRightMargin(h->RightMargin());
            props->SetBottomMargin(h->BottomMargin());
            props->SetLeftMargin(h->LeftMargin());
        } else {
            props->SetLogPageWidth(h->LogPageWidth());
            props->SetLogPageHeight(h->LogPageHeight());
            props->SetLandscape(h->Landscape());
        }
    };
    for (int i = 0; i < rule->ElementCount(); ++i) {
        const TWPCSSParserStyleElement* e = rule->Elements(i);
        switch (e->FCSSType) {
        case wpcss_margin_top:
        case wpcss_margin_right:
        case wpcss_margin_bottom:
        case wpcss_margin_left:
            own(wpsec_Margins);
            break;
        case wpcss_width:
        case wpcss_height:
        case wpcss_page_rotate:
            own(wpsec_PageSize);
            break;
        default:
            break;
        }
        switch (e->FCSSType) {
        case wpcss_margin_top:
            props->SetTopMargin(e->GetTwipValue(0, h ? h->TopMargin() : 0, wp_EmptyValue));
            break;
        case wpcss_margin_right:
            props->SetRightMargin(e->GetTwipValue(0, h ? h->RightMargin() : 0, wp_EmptyValue));
            break;
        case wpcss_margin_bottom:
            props->SetBottomMargin(e->GetTwipValue(0, h ? h->BottomMargin() : 0, wp_EmptyValue));
            break;
        case wpcss_margin_left:
            props->SetLeftMargin(e->GetTwipValue(0, h ? h->LeftMargin() : 0, wp_EmptyValue));
            break;
        case wpcss_width:
            if (e->GetTwipValue(0, 0, wp_EmptyValue) > 0)
                props->SetLogPageWidth(e->GetTwipValue(0, 0, wp_EmptyValue));
            break;
        case wpcss_height:
            if (e->GetTwipValue(0, 0, wp_EmptyValue) > 0)
                props->SetLogPageHeight(e->GetTwipValue(0, 0, wp_EmptyValue));
            break;
        case wpcss_page_rotate: {
            const QString v = e->GetStringValue(QString());
            if (WPCSSSameText(v, QLatin1String("yes")) || WPCSSSameText(v, QLatin1String("true")))
                props->SetLandscape(true);
            else if (WPCSSSameText(v, QLatin1String("no")) ||
                     WPCSSSameText(v, QLatin1String("false")))
                props->SetLandscape(false);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace verbora
