#pragma once
// The generated document of the formatter benchmark, for the benchmarks
// that need it in an editor: A4 pages of German school text (paragraphs of
// about 75 words with bold, italic and underlined runs, a heading with an
// outline number every twelfth paragraph, header and footer). 2,500
// paragraphs make about 300 pages.
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"

#include <iterator>

namespace verbora::bench {

inline const char* const SchoolWords[] = {
    "Die",           "Schülerinnen", "und",    "Schüler", "übten",      "Größen",  "Maße",
    "für",           "12,50",        "€",      "im",      "Unterricht", "während", "der",
    "Klassenarbeit", "wurde",        "die",    "Übung",   "wiederholt", "damit",   "alle",
    "Aufgaben",      "gelöst",       "werden", "können",  "Zeugnis",    "Noten",   "Lehrer",
};

// Sets A4 pages and fills the body (its first paragraph included), the
// header and the footer of a document that has its format tables.
// `chain`: one-word paragraphs kept with the next instead of the text.
inline void FillSchoolText(TWPRTFDataCollectionBase& doc, int paragraphs, bool chain = false) {
    TWPRTFProps* props = doc.RTFProps();
    TTextHeader* h = doc.Header();
    h->SetPageWidth(11906);
    h->SetPageHeight(16838);
    h->SetLeftMargin(1417);
    h->SetRightMargin(1417);
    h->SetTopMargin(1417);
    h->SetBottomMargin(1134);
    TWPRTFDataBlock* body = doc.Get(wpIsBody, wpraOnAllPages, QString());

    auto attr = [&](int size, uint16_t bits) {
        TWPCharAttr a;
        a.SetCode(WPAT_CharFont, props->AddFontName(QStringLiteral("Arial")));
        a.SetCode(WPAT_CharFontSize, size);
        if (bits) {
            a.SetCode(WPAT_CharStyleMask, bits);
            a.SetCode(WPAT_CharStyleON, bits);
        }
        return uint32_t(props->Attributes()->GetIndex(a));
    };
    const uint32_t plain = attr(1100, 0), bold = attr(1100, 1u << afsBold),
                   italic = attr(1100, 1u << afsItalic), underline = attr(1100, 1u << afsUnderline),
                   heading = attr(1400, 1u << afsBold);
    const uint32_t runs[] = {plain, bold, plain, italic, plain, underline};
    TWPRTFNumberingStyle* outline = props->NumberStyles()->AddOutlineStyle(1, 1);
    outline->SetStyle(wp_1);
    int word = 0;
    for (int p = 0; p < paragraphs; ++p) {
        TParagraph* par = body->_FFirstPar() ? body->AppendNewPar(true) : body->FirstPar();
        if (chain) {
            par->Insert(0, QStringLiteral("Kette"), plain);
            par->ASet(WPAT_ParKeepN, 1);
            continue;
        }
        if (p % 12 == 0) {
            par->Insert(0, QStringLiteral("Abschnitt %1: Leistungen im Halbjahr").arg(p / 12 + 1),
                        heading);
            par->ASet(WPAT_SpaceBefore, 240);
            par->ASet(WPAT_SpaceAfter, 120);
            par->ASet(WPAT_NumberStyle, outline->id());
            par->ASet(WPAT_NumberLevel, 1);
            continue;
        }
        for (int w = 0; w < 75; ++w) {
            const QString text =
                QString::fromUtf8(SchoolWords[word % std::size(SchoolWords)]) + u' ';
            par->Insert(par->CharCount, text, runs[(w / 7) % std::size(runs)]);
            ++word;
        }
        par->ASet(WPAT_SpaceAfter, 120);
    }
    for (TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter}) {
        TWPRTFDataBlock* b = doc.Get(kind, wpraOnAllPages, QString());
        b->FirstPar()->SetText(kind == wpIsHeader
                                   ? QStringLiteral("Grundschule am See – Zeugnisbemerkungen")
                                   : QStringLiteral("Seite"),
                               plain);
    }
    if (chain) {
        TWPFormatOptionsEx2 o = doc.FormatOptionsEx2();
        o.erase(wpfNewKeepNSupport);
        doc.SetFormatOptionsEx2(o);
    }
}

} // namespace verbora::bench
