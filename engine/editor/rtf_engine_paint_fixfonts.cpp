// Font repair: characters whose font has no glyph for them get the first
// replacement font that has one.
#include "engine/document/document_collection.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/font_resolver.h"

#include <QHash>
#include <utility>

namespace verbora {

using kesto::platform::FontResolver;

namespace {

// Whether the font's own file holds a glyph for ch; a font without a file
// of its own has none.
class GlyphCheck {
public:
    explicit GlyphCheck(FontResolver& resolver) : FResolver(resolver) {}
    bool Has(const QString& font, char32_t ch) {
        const QString key = font + QChar(u'\x1f') + QString::number(uint32_t(ch));
        auto it = FAnswers.constFind(key);
        if (it != FAnswers.constEnd()) return *it;
        const QString file = FResolver.tableFile(font, false, false);
        const bool has = !file.isEmpty() && FontResolver::fileHasCharacter(file, ch);
        FAnswers.insert(key, has);
        return has;
    }

private:
    FontResolver& FResolver;
    QHash<QString, bool> FAnswers;
};

} // namespace

int32_t TWPRTFEnginePaint::FixFontsOfText(const QStringList& RelacementFonts, int32_t Charset,
                                          FontResolver* resolver) {
    (void)Charset;
    if (!HasData()) return 0;
    TWPRTFDataCollectionBase* doc = RTFData();
    TWPRTFProps* props = doc->RTFProps();
    if (!props || !props->Attributes()) return 0;
    TWPAttrCache* cache = props->Attributes();
    GlyphCheck glyphs(resolver ? *resolver : FontResolver::Instance());
    // The font of unformatted characters.
    QString plainFont;
    int32_t plainNr = 0;
    if (doc->ANSITextAttr() && doc->ANSITextAttr()->GetIntValue(WPAT_CharFont, plainNr))
        plainFont = props->GetFontName(plainNr);
    int32_t missing = 0;
    for (int b = 0; b < doc->Count(); ++b) {
        TWPRTFDataBlock* block = doc->Items(b);
        for (TParagraph* p = block ? block->_FFirstPar() : nullptr; p; p = p->Next()) {
            for (int32_t i = 0; i < p->CharCount; ++i) {
                const char16_t c = p->CharItem[size_t(i)];
                // Object characters and the lower half of a surrogate pair
                // are no glyphs of their own.
                if (c <= 127 || p->GetObjectRef(i) || QChar::isLowSurrogate(c)) continue;
                char32_t ch = c;
                if (QChar::isHighSurrogate(c) && i + 1 < p->CharCount &&
                    QChar::isLowSurrogate(p->CharItem[size_t(i + 1)]))
                    ch = QChar::surrogateToUcs4(c, p->CharItem[size_t(i + 1)]);
                const uint32_t word =
                    size_t(i) < p->CharAttr.size() ? std::as_const(p->CharAttr)[size_t(i)] : 0;
                TWPCharAttr attr;
                cache->GetCharAttr(word, attr);
                const QString font = attr.HasCode(WPAT_CharFont)
                                         ? props->GetFontName(attr.Value(WPAT_CharFont))
                                         : plainFont;
                if (glyphs.Has(font, ch)) continue;
                // A charset does not change which glyphs a font file holds,
                // so only another font can help.
                bool fixed = false;
                for (const QString& other : RelacementFonts) {
                    if (!glyphs.Has(other, ch)) continue;
                    p->NeedAttr();
                    const uint32_t nr = uint32_t(props->AddFontName(other));
                    uint32_t newWord = cache->GetNewIndex(word, WPAT_CharFont, int32_t(nr));
                    p->CharAttr.Set(size_t(i), newWord);
                    if (ch > 0xFFFF && size_t(i + 1) < p->CharAttr.size())
                        p->CharAttr.Set(size_t(i + 1), newWord);
                    p->prop.insert(paprMustInit);
                    fixed = true;
                    break;
                }
                if (!fixed) ++missing;
                if (ch > 0xFFFF) ++i;
            }
        }
    }
    return missing;
}

} // namespace verbora
