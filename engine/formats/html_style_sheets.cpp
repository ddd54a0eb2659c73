// The HTML reader's collected texts: the text of a style block, a script or
// another collecting element goes, at its end, into the style sheet (with
// the body, table and named paragraph styles and the page set-up of an
// "@page" rule) or into a document variable; linked style sheets are read
// the same way.
#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/markup_tag.h"
#include "engine/formats/css_parser.h"
#include "engine/formats/html_reader.h"
#include "engine/formats/html_reader_p.h"
#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "platform/codepage.h"

#include <QStringDecoder>
#include <algorithm>

namespace verbora {

using html_reader::kScriptVariable;
using html_reader::kStyleSheetMarker;
using html_reader::ParamL;

namespace {

// The page set-up of an "@page" rule (as word processors write it into the
// style block of their HTML): the page size of "size" and the margins. The
// reader's own margins hold where the rule says nothing.
void ApplyPageRule(TTextHeader* h, const QString& sheet) {
    if (!h) return;
    const qsizetype at = sheet.indexOf(QLatin1String("@page"), 0, Qt::CaseInsensitive);
    if (at < 0) return;
    const qsizetype open = sheet.indexOf(QLatin1Char('{'), at);
    const qsizetype close = open < 0 ? -1 : sheet.indexOf(QLatin1Char('}'), open);
    if (close < 0) return;
    // A length of at most two metres: no page is larger.
    auto twips = [](QStringView text, int32_t& out) {
        TWPCSSParserAtom atom;
        atom.SetAsString(text.trimmed());
        if (!atom.IsLength()) return false;
        const int32_t v = atom.AsTwips();
        if (v < 0 || v > 113385) return false;
        out = v;
        return true;
    };
    const QString body = sheet.mid(open + 1, close - open - 1);
    for (const QString& declaration : body.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        const QString name = declaration.left(colon).trimmed().toLower();
        const QStringList values =
            declaration.mid(colon + 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (values.isEmpty()) continue;
        int32_t a = 0, b = 0;
        if (name == QLatin1String("size")) {
            if (values.size() >= 2 && twips(values[0], a) && twips(values[1], b) && a > 0 &&
                b > 0) {
                // Stored as it is printed: width and height as given.
                h->SetLandscape(false);
                h->SetLogPageWidth(a);
                h->SetLogPageHeight(b);
            }
        } else if (name == QLatin1String("margin")) {
            // One to four values: top, right, bottom, left as in CSS.
            int32_t m[4] = {};
            int n = 0;
            for (; n < 4 && n < values.size() && twips(values[n], m[n]); ++n) {
            }
            if (n == 0 || n < std::min<qsizetype>(values.size(), 4)) continue;
            const int32_t top = m[0], right = n > 1 ? m[1] : m[0], bottom = n > 2 ? m[2] : m[0],
                          left = n > 3 ? m[3] : right;
            h->SetTopMargin(top);
            h->SetRightMargin(right);
            h->SetBottomMargin(bottom);
            h->SetLeftMargin(left);
        } else if (twips(values[0], a)) {
            if (name == QLatin1String("margin-top"))
                h->SetTopMargin(a);
            else if (name == QLatin1String("margin-right"))
                h->SetRightMargin(a);
            else if (name == QLatin1String("margin-bottom"))
                h->SetBottomMargin(a);
            else if (name == QLatin1String("margin-left"))
                h->SetLeftMargin(a);
        }
    }
}

} // namespace

void TWPHTMLReader::EndCollect() {
    const QString name = FCollectName;
    const QString text = FCollected;
    FCollect = false;
    FRaw = false;
    FCollected.clear();
    FCollectName.clear();
    FCollectEnd.clear();
    const uint32_t html = LoadHTMLOptions();
    if (name == QLatin1String(kStyleSheetMarker)) {
        if (html & WPLoadHTMLOptionBit(loIgnoreEmbeddedCSSStyleSheet)) return;
        FCSS->SetAsString(text);
        ApplyBodyStyle();
        if (!FLoadBodyOnly && !OptOnlyBody() && !OptNoPageInfo())
            ApplyPageRule(FRTFDataCollection->Header(), text);
    } else if (name == QLatin1String("textobj")) {
        // The text is the value unless the element gave the value apart.
        if (FLastTextObj && FLastTextObjParams.isEmpty()) FLastTextObj->SetParams(text);
    } else if (name.startsWith(QLatin1String(kScriptVariable))) {
        if (html & WPLoadHTMLOptionBit(loIgnoreEmbeddedScript)) return;
        if (auto* vars = FRTFDataCollection->RTFVariables()) vars->SetString(name, text);
    } else if (!name.isEmpty()) {
        if (auto* vars = FRTFDataCollection->RTFVariables()) vars->SetString(name, text.trimmed());
    }
}

void TWPHTMLReader::ApplyBodyStyle() {
    if (!FCSS) return;
    FFoundStyles.clear();
    const bool bodyOnly = FLoadBodyOnly || OptOnlyBody();
    for (int i = 0; i < FCSS->StyleCount(); ++i) {
        auto* rule = static_cast<TWPCSSParserStyleWP*>(FCSS->Style(i));
        if (rule->IsComment || rule->FName.isEmpty()) continue;
        QString sel = rule->FName.trimmed();
        if (WPCSSSameText(sel, QLatin1String("body"))) {
            FBodyStyle = std::make_unique<TWPTextStyle>(FRTFProps);
            rule->ApplyToPar(FRTFProps, FBodyStyle.get(), 0);
            if (!bodyOnly)
                if (auto* def = FRTFDataCollection->ANSITextAttr())
                    for (int c = 1; c <= 16; ++c) {
                        int32_t v = 0;
                        if (!FBodyStyle->AGet(uint8_t(c), v)) continue;
                        if (c == WPAT_CharFontSize && v <= 0) v = 1;
                        def->SetIntValue(c, v);
                    }
        } else if (WPCSSSameText(sel, QLatin1String("table"))) {
            FTableStyle = std::make_unique<TWPTextStyle>(FRTFProps);
            rule->ApplyToPar(FRTFProps, FTableStyle.get(), 0);
        } else {
            while (sel.startsWith(QLatin1String("..")))
                sel.remove(0, 1);
            TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
            if (!styles || OptNoStyles()) continue;
            TWPRTFStyleElement* e = styles->FindStyle(sel);
            const bool made = !e;
            if (!e) e = styles->Add(sel);
            if (!e) continue;
            // A rule for an element ("h1", not "h1.western") adds to the
            // element's own character look: a heading that a rule gives
            // margins only stays bold at its size. (Its margins are the
            // rule's, as for every style.)
            if (made &&
                std::all_of(sel.cbegin(), sel.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
                if (TWPTextStyle* look = TagTemplate(sel, 0))
                    for (int c = 1; c <= 16; ++c)
                        if (int32_t v = 0; look->AGet(uint8_t(c), v))
                            e->TextStyle()->ASet(uint8_t(c), v);
            rule->FReference = e->TextStyle();
            rule->ApplyToPar(FRTFProps, e->TextStyle(), 0);
            ContinueParagraphStyle(sel, e);
        }
    }
    BaseTagClassStylesOnTagStyles();
}

// The style of a paragraph or list item tag ("p", "p.western", "li") that
// names no style to follow it is followed by itself, as a word processor's
// paragraph style without one is: a paragraph started at the end of one of
// its paragraphs keeps its look, Enter at the end of a list item makes an
// item like it. A heading's style is left as it is: what follows a heading
// is no heading.
void TWPHTMLReader::ContinueParagraphStyle(const QString& selector, TWPRTFStyleElement* style) {
    const QString tag = selector.section(QLatin1Char('.'), 0, 0);
    if ((!WPCSSSameText(tag, QLatin1String("p")) && !WPCSSSameText(tag, QLatin1String("li"))) ||
        selector.contains(QLatin1Char(' ')))
        return;
    TWPTextStyle* text = style->TextStyle();
    QString next;
    if (!text || (text->AGetStringProp(WPAT_STYLE_NEXT, next) && !next.isEmpty())) return;
    text->ASetStringProp(WPAT_STYLE_NEXT, style->Name());
}

// A rule for a tag of a class ("h1.western") adds to the rule for the tag
// ("h1"), which applies to the same elements: what the class's rule does
// not say (word processors put a heading's margins in the tag's rule and
// its font in the class's) comes from the tag's. The class's style is
// based on the tag's unless it has a base of its own.
void TWPHTMLReader::BaseTagClassStylesOnTagStyles() {
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    if (!styles || OptNoStyles()) return;
    for (int i = 0; i < FCSS->StyleCount(); ++i) {
        const auto* rule = static_cast<TWPCSSParserStyleWP*>(FCSS->Style(i));
        if (rule->IsComment) continue;
        const QString sel = rule->FName.trimmed();
        const qsizetype dot = sel.indexOf(QLatin1Char('.'));
        if (dot <= 0 || dot + 1 >= sel.size() || sel.indexOf(QLatin1Char(' ')) >= 0) continue;
        TWPRTFStyleElement* own = styles->FindStyle(sel);
        TWPRTFStyleElement* tag = styles->FindStyle(sel.left(dot));
        if (!own || !tag || own == tag) continue;
        TWPTextStyle* style = own->TextStyle();
        if (style && !style->ABaseStyle()) style->SetABaseStyle(tag->TextStyle());
    }
}

void TWPHTMLReader::ReadLinkTag(TWPCustomHTMLTag& tag) {
    if (!WPCSSSameText(ParamL(tag, wpmn_rel), QLatin1String("stylesheet"))) return;
    if (LoadHTMLOptions() & WPLoadHTMLOptionBit(loIgnoreLinkedCSSStyleSheet)) return;
    const QByteArray bytes =
        FRTFDataCollection->RequestHTTPString(this, FLoadPath, Value(tag, wpmn_href));
    if (bytes.isEmpty()) return;
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) text = kesto::platform::FromCp1252(bytes);
    FCSS->SetAsString(text);
    ApplyBodyStyle();
}

} // namespace verbora
