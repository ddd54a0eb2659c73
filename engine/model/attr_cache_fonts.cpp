// The font table a writer needs: which fonts in which character sets a
// document uses, and which entry each stored character record maps to.
#include "engine/model/attr_cache.h"
#include "engine/model/document_link.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/ascii_case.h"
#include "platform/graphics/measure_device.h"
#include "platform/string_list.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <utility>

namespace verbora {

using kesto::platform::AsciiSameText;
using kesto::platform::StringList;

namespace {
const QString kWrongParameters = QStringLiteral("Wrong parameters for GetFontCharsetList!");
using kesto::platform::DEFAULT_CHARSET;
// RecordCharset stops once a font's list holds this many character sets, so a twelfth distinct set
// of the same font is left out of the name list.
constexpr int kMaxCharsetsPerFont = 11;

// The entry of (name, charset) in names, appended when missing.
int EntryOf(StringList& names, const QString& name, int charset) {
    // The comparison takes both parts of the pair: one name with two character sets gives two
    // entries, while names differing only in ASCII case share the entry that was added first.
    for (int i = 0; i < names.Count(); ++i)
        if (names.IntObject(i) == charset && AsciiSameText(names.Strings(i), name)) return i;
    return names.AddObject(name, StringList::IntToObject(charset));
}

// Notes the character set of a set's own font word in that font's list.
void RecordCharset(TWPRTFProps* props, TWPTextStyle* set) {
    if (!set) return;
    uint8_t code = 0;
    // Without a font code in the set, font stays -1; the null test on the font record below then
    // ends the call with nothing recorded.
    int32_t value = 0, font = -1, charset = DEFAULT_CHARSET;
    for (int i = 0; set->_AGetWPAT_GetValue(i, code, value); ++i) {
        if (code == WPAT_CharFont) font = value;
        if (code == WPAT_CharCharset) charset = value;
    }
    TWPRTFFont* f = props->Font(font);
    if (!f || f->CharSetCount >= kMaxCharsetsPerFont) return;
    // The list holds bytes, so the value is clamped before the cast: 300 is noted as 255 and -5 as
    // 0 instead of wrapping to another set.
    const uint8_t cs = uint8_t(std::clamp(charset, 0, 255));
    for (int i = 0; i < f->CharSetCount; ++i)
        if (f->Charsets[i] == cs) return;
    f->Charsets[f->CharSetCount++] = cs;
}
} // namespace

void TWPAttrCache::GetFontCharsetList(TWPDocumentLink* document, StringList* names, int32_t options,
                                      std::vector<int32_t>& map) {
    // The map is indexed by cache index and must have one entry more than the next free index:
    // with records 1 and 2 stored, FCacheCount is 3 and at least 4 entries are needed. The test
    // also applies when option bit 0 leaves the map unwritten.
    if (!names || int64_t(map.size()) < int64_t(FCacheCount) + 1)
        throw EWPException(kWrongParameters);
    names->Clear();
    TWPRTFProps* props = FRTFProps;
    if (!props) return;

    // The default pair: the font of the document's plain-text attributes.
    TWPCharAttr plain;
    QString defaultName = QStringLiteral("Arial");
    int defaultCharset = DEFAULT_CHARSET;
    if (document && document->PlainTextCharAttr(plain) && plain.HasCode(WPAT_CharFont)) {
        defaultName = props->GetFontName(plain.Value(WPAT_CharFont));
        if (plain.HasCode(WPAT_CharCharset)) defaultCharset = plain.Value(WPAT_CharCharset);
    }
    // Records refer to fonts by index, so the default name is turned into one here for the
    // comparison in the record loop.
    const int defaultFont = props->AddFontName(defaultName);
    // The list was just cleared, so the default pair becomes its first entry, ahead of the pairs
    // the records bring.
    const int defaultEntry = EntryOf(*names, defaultName, defaultCharset);

    if (!(options & 1)) {
        for (int32_t i = 1; i < FCacheCount; ++i) {
            const TWPCharAttr& rec = FCache[size_t(i)];
            if (!rec.HasCode(WPAT_CharFont)) {
                map[size_t(i)] = -1;
                continue;
            }
            // Values are 16-bit words; the cast reads them as signed, so 0xFFFF becomes -1.
            const int font = int16_t(rec.Value(WPAT_CharFont));
            const int charset =
                rec.HasCode(WPAT_CharCharset) ? rec.Value(WPAT_CharCharset) : DEFAULT_CHARSET;
            // A record in the default font that names no character set takes the default entry,
            // too. With a default pair of Arial and 204, an Arial record without a set maps there
            // and adds no second Arial entry.
            if (font == defaultFont && (charset == DEFAULT_CHARSET || charset == defaultCharset))
                map[size_t(i)] = defaultEntry;
            else
                map[size_t(i)] = EntryOf(*names, props->GetFontName(font), charset);
        }
        // The lists are emptied so that the sets gathered below come from this call alone. With
        // option bit 0 they are not read, so they are left as they are.
        for (int f = 0; f < props->FontMaxAnz(); ++f)
            props->Font(f)->CharSetCount = 0;
    }

    if (document)
        document->ForEachParagraph([&](TParagraph* p) {
            // This notes only the font word of the paragraph itself; the fonts of its characters
            // were covered by the loop over the stored records.
            if (p->ParagraphType() == wpIsSTDPar) RecordCharset(props, p);
        });
    if (!(options & 2)) {
        if (TWPRTFStyleCollection* styles = props->ParStyles())
            for (int i = 0; i < styles->Count(); ++i)
                if (TWPRTFStyleElement* e = styles->Items(i)) RecordCharset(props, e->TextStyle());
        if (TWPRTFNumberStyleCollection* numbers = props->NumberStyles())
            for (int i = 0; i < numbers->Count(); ++i)
                if (TWPRTFStyleElement* e = numbers->Items(i)) RecordCharset(props, e->TextStyle());
    }

    for (int f = 0; f < props->FontMaxAnz(); ++f) {
        TWPRTFFont* font = props->Font(f);
        if (font->Name.isEmpty()) continue;
        // With names only, each named font of the format tables is added, whether used or not, and
        // the character set plays no part in the duplicate test.
        if (options & 1) {
            bool present = false;
            for (int i = 0; i < names->Count() && !present; ++i)
                present = AsciiSameText(names->Strings(i), font->Name);
            if (!present) names->AddObject(font->Name, StringList::IntToObject(DEFAULT_CHARSET));
            continue;
        }
        // New pairs are appended behind those already listed, so the entry numbers written to the
        // map stay valid.
        for (int c = 0; c < font->CharSetCount; ++c)
            EntryOf(*names, font->Name, font->Charsets[c]);
    }
}

// The use counts live in the shared font records of the format tables, so each call resets them,
// counts, and then copies the result into the two parallel lists of the cache.
void TWPAttrCache::GetFontFavorites(TWPDocumentLink* document, QStringList* names, int32_t count) {
    FUsedFontList.clear();
    FUsedFontCounts.clear();
    TWPRTFProps* props = FRTFProps;
    if (!props) return;
    for (int f = 0; f < props->FontMaxAnz(); ++f)
        props->Font(f)->UseCount = 0;

    // The count stops at INT32_MAX instead of overflowing; unknown font indexes are passed over.
    auto countFont = [&](int font) {
        if (TWPRTFFont* f = props->Font(font); f && f->UseCount < INT32_MAX) ++f->UseCount;
    };
    if (document) {
        // Body, header and footer only; footnotes and text boxes do not
        // decide which fonts a user works with.
        constexpr int kFirstOtherKind = 3;
        document->ForEachBlockParagraph([&](TParagraph* p, int kind) {
            if (kind >= kFirstOtherKind || p->ParagraphType() != wpIsSTDPar) return;
            uint32_t lastIndex = 0;
            int lastFont = -1;
            bool first = true;
            for (uint32_t word : std::as_const(p->CharAttr)) {
                // The flag byte is dropped, so characters that differ only in their flags count as
                // one run.
                const uint32_t index = word & 0xFFFFFF;
                // A record is looked up only when the index changes, yet each character is
                // counted: indexes 5, 5, 7 cost two lookups and give three counts.
                if (first || index != lastIndex) {
                    TWPCharAttr rec;
                    lastFont = GetCharAttr(index, rec) && rec.HasCode(WPAT_CharFont)
                                   ? int(rec.Value(WPAT_CharFont))
                                   : -1;
                    lastIndex = index;
                    first = false;
                }
                if (lastFont >= 0) countFont(lastFont);
            }
        });
        // The fonts new text is written in are favourites whatever the text
        // uses now.
        TWPCharAttr attr;
        // INT32_MAX is the ceiling of the counter, so no font counted from the text can rank above
        // this one.
        if (document->DefaultCharAttr(attr) && attr.HasCode(WPAT_CharFont))
            if (TWPRTFFont* f = props->Font(attr.Value(WPAT_CharFont))) f->UseCount = INT32_MAX;
        attr = TWPCharAttr();
        if (document->PlainTextCharAttr(attr) && attr.HasCode(WPAT_CharFont))
            if (TWPRTFFont* f = props->Font(attr.Value(WPAT_CharFont))) f->UseCount = INT32_MAX;
    }

    std::vector<int> used;
    for (int f = 0; f < props->FontMaxAnz(); ++f)
        if (props->Font(f)->UseCount > 0) used.push_back(f);
    // Fonts with equal counts keep the order of their indexes: counts 4, 9, 4 for fonts 0, 1, 2
    // give the order 1, 0, 2.
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) {
        return props->Font(a)->UseCount > props->Font(b)->UseCount;
    });
    for (int f : used) {
        FUsedFontList.append(props->Font(f)->Name);
        FUsedFontCounts.push_back(props->Font(f)->UseCount);
    }
    if (!names) return;
    // A negative count is taken as 0 and a large one is cut to the list's length. The names are
    // appended, so what the caller's list already holds stays.
    const int n = std::min<int64_t>(std::max<int32_t>(count, 0), FUsedFontList.size());
    for (int i = 0; i < n; ++i)
        names->append(FUsedFontList.at(i));
}

} // namespace verbora
