// The HTML writer's characters and objects: style tags, `span` CSS and the
// `font` form of each run, the characters with their escapes and blank
// rules, images, symbols and emoji, links, bookmarks, spans, fields,
// footnote markers and the engine's own elements.
#include "engine/formats/html_writer.h"

#include "engine/document/document_collection.h"
#include "engine/document/note_numbering.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/wp_object_factory.h"
#include "engine/model/attr_codes.h"
#include "engine/model/colors_text.h"
#include "engine/model/field_commands.h"
#include "engine/model/note_census.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_obj_params.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_units.h"
#include "engine/model/wrap_distance.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>

namespace verbora {

namespace {

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr uint32_t kStyleTagBits = 0x3F;
constexpr int32_t kFirstEmojiCode = 65535;
constexpr int kMaxLinkTarget = 255;

// Bit numbers of the style tags.
enum StyleTagBit { kBold = 0, kItalic, kUnderline, kStrike, kSuper, kSub };

// The style bits that are on; without a mask word every bit the "on" word
// names is defined (bold typed after Ctrl+B has no mask word).
uint32_t StyleBits(TWPAbstractCharAttrInterface& a) {
    WrtStyle styles;
    return a.GetStyles(styles) ? uint32_t(styles.bits()) & kStyleTagBits : 0;
}

// Bold and italic the run takes back from what its paragraph (or the
// paragraph's style) gives it: the paragraph's CSS would give them back.
QString TakenBackCSS(TWPAbstractCharAttrInterface& run, TParagraph* par) {
    int32_t mask = 0, on = 0;
    if (!par || !run.GetIntValue(WPAT_CharStyleMask, mask)) return {};
    run.GetIntValue(WPAT_CharStyleON, on);
    TWPCharAttr given;
    par->AGetCharProps(given, true, false);
    const int32_t off =
        mask & ~on & given.Value(WPAT_CharStyleON) & given.Value(WPAT_CharStyleMask);
    QString css;
    if (off & WPSTY_BOLD) css += QLatin1String("font-weight:normal;");
    if (off & WPSTY_ITALIC) css += QLatin1String("font-style:normal;");
    return css;
}

// A text that begins with a double quote loses its quotes, and its doubled
// quotes become single ones.
QString Dequoted(const QString& s) {
    if (!s.startsWith(QLatin1Char('"'))) return s;
    QString out;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('"')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('"')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
            break;
        }
        out += s[i];
    }
    return out;
}

bool IsNamed(const TWPTextObj* obj, const char* name) {
    return obj->Name() == QLatin1String(name);
}

// A picture's frame as the width of its border in pixels: the frame's
// line in points at 96 pixels to the inch, a fine line one pixel; the
// reader takes one pixel back as the 1 pt line and more as the 2 pt line.
// A shadow or a cross alone draws no line around the picture.
int32_t ImageBorderPixels(const TWPTextObj* obj) {
    const TWPTextObjFrames f = obj->Frame();
    const int32_t points = (f.contains(wpframe1pt) ? 1 : 0) + (f.contains(wpframe2pt) ? 2 : 0);
    if (points == 0) return f.contains(wpframeFine) ? 1 : 0;
    return (points * 96 + 36) / 72;
}

} // namespace

// ---- character formatting -------------------------------------------------------

bool TWPHTMLWriter::CloseCharAttrTags() {
    bool ok = true;
    if (FFontOpen) ok = Raw("</font>");
    FFontOpen = false;
    if (FSpanOpen) ok = Raw("</span>") && ok;
    FSpanOpen = false;
    return ok;
}

bool TWPHTMLWriter::WriteStyleTag(uint32_t bits, int bit, const char* tag) {
    if (!(bits & (1u << bit))) return true;
    return Raw("<") && Raw(tag) && Raw(">");
}

uint32_t TWPHTMLWriter::CloseStyleTagsDownTo(uint32_t bits, bool& ok) {
    static const char* const kEndTags[] = {"</b>", "</i>", "</u>", "</s>", "</sup>", "</sub>"};
    size_t keep = FOpenStyleTags.size();
    for (size_t i = 0; i < FOpenStyleTags.size(); ++i)
        if (bits & (1u << FOpenStyleTags[i])) {
            keep = i;
            break;
        }
    uint32_t reopen = 0;
    while (FOpenStyleTags.size() > keep) {
        const uint8_t bit = FOpenStyleTags.back();
        FOpenStyleTags.pop_back();
        ok = ok && Raw(kEndTags[bit]);
        if (!(bits & (1u << bit))) reopen |= 1u << bit;
    }
    return reopen;
}

bool TWPHTMLWriter::CloseFormattingBeforePairTag() {
    bool ok = CloseCharAttrTags();
    if (!FOpenStyleTags.empty()) CloseStyleTagsDownTo(kStyleTagBits, ok);
    FCharAttrOpen = false;
    last_charattr_index = kNoIndex;
    return ok;
}

bool TWPHTMLWriter::UpdateCharAttrEx(uint32_t CharAttrIndex, TParagraph* par, int32_t pos_in_par) {
    if (FPendingHigh) {
        FPendingHigh = 0;
        WriteHTMLChar(0xFFFD);
    }
    bool ok = CloseCharAttrTags();
    uint32_t previous = 0;
    for (uint8_t bit : FOpenStyleTags)
        previous |= 1u << bit;
    if (CharAttrIndex == kNoIndex) return ok;

    FCharAttr->SetCharAttr(CharAttrIndex);
    if (FOpenSPANStyle) FCharAttr->RemoveRedundantProps(FOpenSPANStyle);
    uint32_t now = 0;
    if (!FOptUseDefaultFont) {
        for (uint8_t code : {WPAT_CharFont, WPAT_CharFontSize, WPAT_CharColor}) {
            int32_t v = 0;
            if (!FCharAttr->GetIntValue(code, v) && par && par->AGetInherited(code, v))
                FCharAttr->SetIntValue(code, v);
        }
        if (TWPOwnedCharAttrInterface* def = FRTFDataCollection->ANSITextAttr())
            def->AddTo(FCharAttr.get());
        now = StyleBits(*FCharAttr);
    } else if ((CharAttrIndex & 0x00FFFFFFu) > 0) {
        now = StyleBits(*FCharAttr);
    }

    const bool atEnd = par && pos_in_par >= par->CharCount;
    uint32_t close = 0, open = 0;
    if (atEnd) {
        // Everything is closed where the paragraph ends, also when the
        // paragraph's default formatting carries the same bits.
        close = previous;
    } else if (FXHTMLMode || HasStore(soStrictXHTML)) {
        if (now != previous) {
            close = previous;
            open = now;
        }
    } else {
        close = previous & ~now;
        open = now & ~previous;
    }
    // Every end tag ends the innermost open element: a tag opened inside
    // one that closes now is closed with it and opened again after it.
    if (close) open |= CloseStyleTagsDownTo(close, ok);
    if (atEnd) {
        FCharAttrOpen = FSpanOpen = FFontOpen = false;
        return ok;
    }
    static constexpr std::pair<StyleTagBit, const char*> kOpenOrder[] = {
        {kUnderline, "u"}, {kStrike, "s"},  {kItalic, "i"},
        {kBold, "b"},      {kSuper, "sup"}, {kSub, "sub"}};
    for (const auto& [bit, tag] : kOpenOrder) {
        if (!(open & (1u << bit))) continue;
        ok = ok && WriteStyleTag(open, bit, tag);
        FOpenStyleTags.push_back(uint8_t(bit));
    }
    FCharAttrOpen = !FOpenStyleTags.empty();
    if (FOptDontWriteFontParams) return ok;

    QString css;
    int32_t v = 0;
    if (FCharAttr->GetBGColorNr(v) && v > 0)
        css += QLatin1String("background-color:") + ColorToHTML(FRTFProps->GetColorTable(v)) +
               QLatin1Char(';');
    css += TakenBackCSS(*FCharAttr, par);
    // Capitals have no tag of their own: upper case and small capitals are
    // written in the run's CSS.
    if (WrtStyle styles; FCharAttr->GetStyles(styles)) {
        if (styles.contains(afsSmallCaps)) css += QLatin1String("font-variant:small-caps;");
        if (styles.contains(afsUppercaseStyle)) css += QLatin1String("text-transform:uppercase;");
    }
    QString fontName;
    int32_t fontNr = 0;
    if (FCharAttr->GetFont(fontNr)) fontName = FRTFProps->GetFontName(fontNr);
    float size = 0;
    const bool hasSize = FCharAttr->GetFontSize(size) && size > 0;
    int32_t color = 0;
    const bool hasColor = FCharAttr->GetColorNr(color);
    if (SpanForm()) {
        if (hasColor)
            css += QLatin1String("color:") + ColorToHTML(FRTFProps->GetColorTable(color)) +
                   QLatin1Char(';');
        if (!fontName.isEmpty()) {
            css += QLatin1String("font-family:'") + fontName + QLatin1String("';");
        } else if (FOptWriteAllFontNames) {
            QString name;
            double pt = 0;
            DefaultFont(name, pt);
            css += QLatin1String("font-family:'") + name + QLatin1String("';");
        }
        if (hasSize)
            css += QLatin1String("font-size:") + FloatToStrFixed2(size) + QLatin1String("pt;");
        if (int32_t spacing = 0; FCharAttr->GetCharSpacing(spacing) && spacing != 0)
            css += LetterSpacingCSS(spacing);
    }
    if (!css.isEmpty()) {
        ok = ok && Raw("<span") && AttrCSS("style", css) && Raw(">");
        FSpanOpen = true;
    }
    if (SpanForm()) return ok;

    // The font form.
    const int sizeNr = hasSize ? WPHTMLFontSizeNumber(size) : 0;
    if (fontName.isEmpty() && !hasColor && sizeNr == 0) return ok;
    ok = ok && Raw("<font");
    if (!fontName.isEmpty()) ok = ok && Attr("face", fontName);
    if (sizeNr > 0) ok = ok && AttrRaw("size", QString::number(sizeNr));
    if (hasColor) ok = ok && Attr("color", ColorToHTML(FRTFProps->GetColorTable(color)));
    ok = ok && Raw(">");
    FFontOpen = true;
    FNeedSpace = false;
    return ok;
}

// ---- characters ------------------------------------------------------------------

bool TWPHTMLWriter::WriteChar(uint16_t aChar) {
    const char16_t c = char16_t(aChar);
    bool ok = true;
    if (FPendingHigh) {
        const char16_t high = FPendingHigh;
        FPendingHigh = 0;
        if (QChar::isLowSurrogate(c)) {
            // A character beyond the basic plane: one reference (or one
            // UTF-8 sequence), never two references to surrogate halves.
            const QChar pair[2] = {QChar(high), QChar(c)};
            LastChar = c;
            FRefEnded = !Switches.FOptUTF8;
            return WriteHTMLString(QString(pair, 2));
        }
        ok = WriteHTMLChar(0xFFFD);
        FRefEnded = !Switches.FOptUTF8;
    }
    if (QChar::isHighSurrogate(c)) {
        FPendingHigh = c;
        return ok;
    }
    bool ref = false;
    if (c == 13) {
        // nothing
        ref = FRefEnded;
    } else if (c == 10) {
        ok = Raw("<br/>") && ok;
    } else if (c == u' ' && LastChar == u' ' && !FOptNoAutoNBSP) {
        ok = Raw(nbsp) && ok;
        ref = true;
    } else if (c == 9 && WritingPosInPar == 0) {
        for (int i = 0; i < 8 && ok; ++i)
            ok = Raw(nbsp);
        ref = true;
    } else if (c == u';' && FRefEnded) {
        // Readers take a ";" right after a reference as part of it.
        ok = Raw("&#59;") && ok;
        ref = true;
    } else if (QChar::isLowSurrogate(c)) {
        ok = WriteHTMLChar(0xFFFD) && ok;
        ref = !Switches.FOptUTF8;
    } else {
        ok = WriteHTMLChar(c) && ok;
        ref = c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\'' || c < 32 ||
              c == 0xA0 || (c >= 128 && !Switches.FOptUTF8);
    }
    FRefEnded = ref;
    LastChar = c;
    return ok;
}

bool TWPHTMLWriter::WriteHyphen() {
    return FXHTMLMode ? Raw("-") : Raw("&shy;");
}

// ---- objects ---------------------------------------------------------------------

QString TWPHTMLWriter::ObjectCSS(TWPTextObj* obj) {
    return obj->Style() ? obj->Style()->AGet_CSS(true, false, false, true, false, false, 0)
                        : QString();
}

bool TWPHTMLWriter::WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) {
    (void)par, (void)posinpar;
    if (!txtobj) return true;
    if (FPendingHigh) {
        FPendingHigh = 0;
        WriteHTMLChar(0xFFFD);
    }
    bool ok = true;
    const TWPTextObjType type = txtobj->ObjType();
    // The tags of links, bookmarks, spans and fields enclose text: the
    // formatting around them is ended first and opened again inside.
    const bool pairTag = (txtobj->IsClosing() ||
                          (txtobj->Mode().contains(wpobjUsedPairwise) && txtobj->IsOpening())) &&
                         (type == wpobjHyperlink || type == wpobjBookmark ||
                          type == wpobjSPANStyle || type == wpobjMergeField);
    if (pairTag) ok = CloseFormattingBeforePairTag();
    if (type == wpobjImage) {
        ok = WriteImage(txtobj) && ok;
    } else if (txtobj->ObjType() == wpobjTextObject && IsNamed(txtobj, "SYMBOL")) {
        ok = WriteSymbol(txtobj);
    } else if (txtobj->Mode().contains(wpobjUsedPairwise) && txtobj->IsOpening()) {
        ok = WriteOpening(txtobj);
    } else if (txtobj->IsClosing()) {
        ok = WriteClosing(txtobj);
    } else if (!txtobj->Mode().contains(wpobjUsedPairwise)) {
        ok = WriteSingle(txtobj);
    }
    LastChar = 0;
    FRefEnded = false;
    // The base writer closed the `span` or `font` tag before a link,
    // bookmark or span object; the next character opens its formatting
    // again even when its attributes are those of the character before.
    if (txtobj->ObjType() == wpobjHyperlink || txtobj->ObjType() == wpobjBookmark ||
        txtobj->ObjType() == wpobjSPANStyle)
        last_charattr_index = kNoIndex;
    return ok;
}

bool TWPHTMLWriter::WriteImageSize(TWPTextObj* obj, QString& css) {
    bool ok = AttrRaw("border", QString::number(ImageBorderPixels(obj)));
    if (FOptDontWriteStyleParam || FOptUseSTDWidthHeight) {
        auto px = [](int32_t tw) {
            return QString::number(
                int32_t(std::nearbyint(double(tw) * WPScreenPixelsPerInch / 1440.0)));
        };
        ok = ok && AttrRaw("width", px(obj->Width())) && AttrRaw("height", px(obj->Height()));
    } else {
        css = QLatin1String("width:") + TwipsToInchStr(obj->Width()) + QLatin1String(";height:") +
              TwipsToInchStr(obj->Height()) + QLatin1Char(';');
    }
    return ok;
}

bool TWPHTMLWriter::WriteImageAlign(TWPTextObj* obj) {
    const TWPTextObjModes m = obj->Mode();
    if (!m.contains(wpobjRelativeToParagraph) && !m.contains(wpobjRelativeToPage)) return true;
    if (m.contains(wpobjPositionAtRight)) return AttrRaw("align", QStringLiteral("right"));
    if (m.contains(wpobjPositionAtCenter)) return AttrRaw("align", QStringLiteral("center"));
    int32_t free = 0;
    if (TTextHeader* h = FRTFDataCollection->Header())
        free = (h->PageWidth() - h->LeftMargin() - h->RightMargin() - obj->Width()) / 2;
    return AttrRaw("align", obj->RelX() > free ? QStringLiteral("right") : QStringLiteral("left"));
}

// The room a picture beside the text keeps free of it, in pixels: "hspace"
// on its left and right, "vspace" above and below. Each is one value for
// two sides; where the sides differ, the larger one.
bool TWPHTMLWriter::WriteImageRoom(TWPTextObj* obj) {
    const TWPTextObjModes m = obj->Mode();
    if (!m.contains(wpobjRelativeToParagraph) && !m.contains(wpobjRelativeToPage)) return true;
    auto px = [obj](TWPWrapSide a, TWPWrapSide b) {
        const int32_t tw = std::max(WPWrapDistanceTwips(obj, a), WPWrapDistanceTwips(obj, b));
        return tw <= 0 ? 0 : int32_t(std::nearbyint(double(tw) * WPScreenPixelsPerInch / 1440.0));
    };
    const int32_t h = px(TWPWrapSide::Left, TWPWrapSide::Right);
    const int32_t v = px(TWPWrapSide::Top, TWPWrapSide::Bottom);
    bool ok = true;
    if (h > 0) ok = AttrRaw("hspace", QString::number(h));
    if (v > 0) ok = ok && AttrRaw("vspace", QString::number(v));
    return ok;
}

bool TWPHTMLWriter::WriteImage(TWPTextObj* obj) {
    // Without a file, a save path or an attachment list there is no folder
    // the pictures belong to: they are embedded rather than saved into
    // whatever the working directory happens to be.
    const bool noTarget = FilenameAndPath.isEmpty() && FSavePath.isEmpty() &&
                          Switches._DefImgPath && !ImageServices.UseAttachmentList &&
                          ImageServices.UseAttachmentPath.isEmpty() && !_UseImageElements;
    bool dontSave = false;
    QString ref;
    {
        auto saver = ImageServices.SaveToFile;
        if (noTarget) ImageServices.SaveToFile = nullptr;
        try {
            ref = SaveObjectImage(obj, dontSave);
        } catch (...) {
            ImageServices.SaveToFile = saver;
            throw;
        }
        ImageServices.SaveToFile = saver;
    }
    if (dontSave) return true;
    AddProcessedImage(obj);
    TWPObject* image =
        ImageServices.EmbeddedObject ? ImageServices.EmbeddedObject(obj) : obj->ObjRef();
    if (ref.isEmpty()) ref = obj->Source();
    if (ref.isEmpty() && image) ref = image->FileName();
    if (ref.isEmpty() && image) ref = image->StreamName();

    QString css;
    bool ok = true;
    if (!ref.isEmpty() && !OptAlwaysEmbed()) {
        if (FOptPrependCID && !ref.startsWith(QLatin1String("cid:")))
            ref.prepend(QLatin1String("cid:"));
        ok = Raw("<img") && Attr("src", ref) && WriteImageSize(obj, css) && WriteImageAlign(obj) &&
             WriteImageRoom(obj);
        if (!css.isEmpty() && !FOptDontWriteStyleParam) ok = ok && AttrCSS("style", css);
        return ok && Raw("/>");
    }
    if (FOptDontEmbedImages || !image) return true;
    const char* prefix = nullptr;
    if (image->DataIs(QStringLiteral("JPG")) || image->DataIs(QStringLiteral("JPEG")))
        prefix = "data:image/jpeg;base64";
    else if (image->DataIs(QStringLiteral("PNG")))
        prefix = "data:image/png;base64";
    else if (image->DataIs(QStringLiteral("GIF")))
        prefix = "data:image/gif;base64";
    else if (image->DataIs(QStringLiteral("BMP")))
        prefix = "data:image/bmp;base64";
    if (!prefix) return true;
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        if (!image->SaveToStream(&out)) bytes.clear();
    }
    if (bytes.isEmpty()) return true;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ok = Raw("<img") && WriteImageAlign(obj) && WriteImageRoom(obj) && WriteImageSize(obj, css);
    if (!css.isEmpty() && !FOptDontWriteStyleParam) ok = ok && AttrCSS("style", css);
    return ok && Raw(" src=\"") && Raw(prefix) && Raw(",") && CRLF() && WriteBase64Encoded(&in) &&
           Raw("\"/>");
}

bool TWPHTMLWriter::WriteEmoji(TWPTextObj* obj, int32_t code) {
    QString s = QStringLiteral("&#%1;").arg(code);
    const int32_t tone = obj->CParam() & kSkinToneMask;
    if (tone != 0) s += QStringLiteral("&#%1;").arg(kSkinToneBase + tone);
    if (obj->CParam() & kFemaleBit)
        s += QLatin1String("&#x200D;&#x2640;");
    else if (obj->CParam() & kMaleBit)
        s += QLatin1String("&#x200D;&#x2642;");
    if (const kesto::platform::StringList* extra = obj->Extra()) {
        for (int i = 0; i < extra->Count(); ++i) {
            bool isNumber = false;
            const int32_t n = extra->Strings(i).trimmed().toInt(&isNumber);
            if (!isNumber || n == 0) continue;
            if (n >= kFirstSkinTone && n <= kLastSkinTone)
                s += QStringLiteral("&#%1;").arg(n);
            else
                s += QStringLiteral("&#x200D;&#%1;").arg(n);
        }
    }
    s += QLatin1String("&#xFE0F;");
    return Raw(s);
}

bool TWPHTMLWriter::WriteSymbol(TWPTextObj* obj) {
    if (obj->Source() == QLatin1String("FOOTNR"))
        return Raw("<sup>") && WriteHTMLString(obj->Params()) && Raw("</sup>)");
    const TWPWordCommands words(obj->Source());
    const QString font = words.GetValue(QStringLiteral("f"));
    if (font.isEmpty()) return WriteHTMLString(words.GetSymbol());
    bool ok = Raw("<span") &&
              AttrCSS("style", QLatin1String("font-family:'") + font + QLatin1Char('\'')) &&
              Raw(">");
    const int32_t code = words.GetNumber();
    if (code >= kFirstEmojiCode)
        ok = ok && WriteEmoji(obj, code);
    else
        ok = ok && WriteHTMLString(words.GetSymbol());
    return ok && Raw("</span>");
}

bool TWPHTMLWriter::WriteOpening(TWPTextObj* obj) {
    bool ok = true;
    switch (obj->ObjType()) {
    case wpobjMergeField:
        ok = Raw("<mergefield") && Attr("name", obj->Name());
        if (!obj->Source().isEmpty()) ok = ok && Attr("command", obj->Source());
        return ok && Raw(">");
    case wpobjHyperlink: {
        QString target = obj->Source();
        if (target.size() >= 4 && target[0] == QLatin1Char('\\') && target[1] == QLatin1Char('l') &&
            target[2].unicode() < 33)
            target = target.mid(3, kMaxLinkTarget);
        target = Dequoted(target);
        // A link read with the "\l" switch goes to a bookmark of the
        // document, not to a file of that name.
        if (obj->CParam() == kLocalLinkParam && !target.startsWith(QLatin1Char('#')))
            target.prepend(QLatin1Char('#'));
        ok = Raw("<a") && Attr("href", target);
        const QString title = Dequoted(obj->Name());
        if (!title.isEmpty()) ok = ok && Attr("title", title);
        for (const char* key : {"rel", "target", "type"}) {
            const QString v = Dequoted(obj->GetExtraProp(QLatin1String(key)));
            if (!v.isEmpty()) ok = ok && Attr(key, v);
        }
        const QString cls = Dequoted(obj->StyleName());
        if (!cls.isEmpty()) ok = ok && Attr("class", cls);
        if (!FOptDontWriteStyleParam && obj->Style()) {
            const QString css = Dequoted(ObjectCSS(obj));
            if (!css.isEmpty()) ok = ok && AttrCSS("style", css);
        }
        return ok && Raw(">");
    }
    case wpobjBookmark: {
        ok = Raw("<a") && Attr("name", obj->Name());
        if (!obj->Source().isEmpty()) ok = ok && Attr("title", obj->Source());
        ok = ok && WriteClassOrId(obj->StyleName());
        if (!FOptDontWriteStyleParam && obj->Style()) {
            const QString css = ObjectCSS(obj);
            if (!css.isEmpty()) ok = ok && AttrCSS("style", css);
        }
        return ok && Raw(">");
    }
    case wpobjSPANStyle: {
        ok = Raw("<span") && WriteClassOrId(obj->StyleName());
        if (!obj->Name().isEmpty()) ok = ok && Attr("title", obj->Name());
        if (FOptDontWriteStyleParam || !obj->Style()) {
            if (!obj->Source().isEmpty()) ok = ok && AttrCSS("style", obj->Source());
        } else {
            const QString css = ObjectCSS(obj);
            if (!css.isEmpty()) ok = ok && AttrCSS("style", css);
            FOpenSPANStyle = obj->Style();
        }
        return ok && Raw(">");
    }
    default:
        return true;
    }
}

// ---- notes -------------------------------------------------------------------

// A note is written as word processors write theirs into a page: a mark
// in the text that links to the note, and the note's text after the text
// of the page in an element named after it, beginning with a mark that
// links back. Notes of each kind count on from 1; the mark shows the
// number as the document numbers notes of that kind.
bool TWPHTMLWriter::WriteNoteMark(TWPTextObj* obj) {
    const bool endnote = WPNoteIsEndnoteObj(obj);
    const auto sameKind = [endnote](const TNoteWritten& n) {
        return WPNoteIsEndnoteObj(n.Obj) == endnote;
    };
    const int32_t number = int32_t(std::count_if(FNotes.begin(), FNotes.end(), sameKind)) + 1;
    const TNoteWritten& note = FNotes.emplace_back(
        TNoteWritten{obj,
                     (endnote ? QStringLiteral("sdendnote") : QStringLiteral("sdfootnote")) +
                         QString::number(number),
                     WPNoteNumberText(obj, number)});
    return Raw("<a") &&
           AttrRaw("class",
                   endnote ? QStringLiteral("sdendnoteanc") : QStringLiteral("sdfootnoteanc")) &&
           AttrRaw("name", note.Id + QLatin1String("anc")) &&
           AttrRaw("href", QLatin1Char('#') + note.Id + QLatin1String("sym")) && Raw("><sup>") &&
           Raw(note.Label) && Raw("</sup></a>");
}

bool TWPHTMLWriter::WriteNoteTexts() {
    bool ok = true;
    for (const TNoteWritten& note : FNotes) {
        TWPTextObj* obj = note.Obj;
        const QString& id = note.Id;
        const bool endnote = WPNoteIsEndnoteObj(obj);
        QString css;
        // The indents of the note's lines: a number that hangs before the
        // text is followed by a tab to the indent, read again from them.
        QString parCSS;
        if (TWPTextStyle* own = obj->Style()) {
            if (int32_t size = 0; own->AGet(WPAT_CharFontSize, size) && size > 0)
                css = QLatin1String("font-size:") + FloatToStrFixed2(size / 100.0) +
                      QLatin1String("pt;");
            if (int32_t left = 0; own->AGet(WPAT_IndentLeft, left) && left != 0)
                parCSS += QLatin1String("margin-left:") + TwipsToInchStr(left) + QLatin1Char(';');
            if (int32_t first = 0; own->AGet(WPAT_IndentFirst, first) && first != 0)
                parCSS += QLatin1String("text-indent:") + TwipsToInchStr(first) + QLatin1Char(';');
        }
        const auto startPar = [&]() {
            return Raw("<p") && (parCSS.isEmpty() || AttrCSS("style", parCSS)) && Raw(">");
        };
        ok = ok && Raw("<div") && AttrRaw("id", id) && Raw(">") && startPar();
        if (!css.isEmpty()) ok = ok && Raw("<span") && AttrCSS("style", css) && Raw(">");
        const bool raised = WPNoteNumberRaised(obj);
        ok = ok && Raw("<a") &&
             AttrRaw("class",
                     endnote ? QStringLiteral("sdendnotesym") : QStringLiteral("sdfootnotesym")) &&
             AttrRaw("name", id + QLatin1String("sym")) &&
             AttrRaw("href", QLatin1Char('#') + id + QLatin1String("anc")) && Raw(">") &&
             (!raised || Raw("<sup>")) && Raw(note.Label) && (!raised || Raw("</sup>")) &&
             Raw("</a>");
        // The note's paragraphs are its text's lines.
        const QStringList lines = obj->Source().split(QLatin1Char('\n'));
        for (int l = 0; l < lines.size(); ++l) {
            if (l > 0) {
                if (!css.isEmpty()) ok = ok && Raw("</span>");
                ok = ok && Raw("</p>") && CRLF() && startPar();
                if (!css.isEmpty()) ok = ok && Raw("<span") && AttrCSS("style", css) && Raw(">");
            }
            ok = ok && WriteHTMLString(lines[l]);
        }
        if (!css.isEmpty()) ok = ok && Raw("</span>");
        ok = ok && Raw("</p></div>") && CRLF();
    }
    FNotes.clear();
    return ok;
}

bool TWPHTMLWriter::WriteClosing(TWPTextObj* obj) {
    switch (obj->ObjType()) {
    case wpobjHyperlink:
    case wpobjBookmark:
        return Raw("</a>");
    case wpobjSPANStyle:
        FOpenSPANStyle = nullptr;
        return Raw("</span>");
    case wpobjMergeField:
        return Raw("</mergefield>");
    default:
        return true;
    }
}

bool TWPHTMLWriter::WriteSingle(TWPTextObj* obj) {
    switch (obj->ObjType()) {
    case wpobjHorizontalLine:
        return Raw("<hr/>");
    case wpobjFootnote:
        if (OnlyBody())
            return Raw("<footnote><sup>") && WriteInteger(obj->CParam()) &&
                   Raw("</sup></footnote>");
        return WriteNoteMark(obj);
    case wpobjReference:
        // A reference to a bookmark's page shows that page: a web page has
        // no pages to count again, the number it shows stays as its text.
        return WriteHTMLString(obj->Source());
    case wpobjTextObject:
        break;
    default:
        return true;
    }
    if (IsNamed(obj, "HTMLCODE")) return Raw(obj->Source());
    if (IsNamed(obj, "UNICODEC")) {
        const int32_t code = obj->CParam();
        if (code == 0x2013 || code == 0x2014) return Raw("-");
        // "&#x" and hexadecimal: the form browsers and our reader both know.
        QString hex = QString::number(uint32_t(code), 16).toUpper();
        if (hex.size() < 4) hex.prepend(QString(4 - hex.size(), QLatin1Char('0')));
        return Raw(QLatin1String("&#x") + hex + QLatin1Char(';'));
    }
    // A locked field shows what it holds for good (a worksheet's date): a
    // web page has no lock for a field, and read again the field would show
    // the day it is opened. Its text stays.
    if (obj->Mode().contains(wpobjLockEmbeddedText) && !obj->Params().isEmpty())
        return WriteHTMLString(obj->Params());
    bool ok = Raw("<textobj") && Attr("name", obj->Name());
    if (!obj->Source().isEmpty()) ok = ok && Attr("source", obj->Source());
    if (obj->IParam() > 0) ok = ok && AttrRaw("iparam", QString::number(obj->IParam()));
    // A field whose value is not what it shows (a check box's state and its
    // mark): the value goes apart, the element's text is what browsers show.
    const TWPFieldResultHook& result = FieldResultHook();
    if (const QString shown = result ? result(obj) : QString(); !shown.isEmpty())
        return ok && Attr("params", obj->Params()) && Raw(">") && WriteHTMLString(shown) &&
               Raw("</textobj>");
    if (obj->Params().isEmpty()) return ok && Raw("/>");
    ok = ok && Raw(">");
    const bool footnoteNumber =
        FRTFData && FRTFData->Kind() == wpIsFootnote &&
        obj->Name().compare(QLatin1String("SYMBOL"), Qt::CaseInsensitive) == 0 &&
        obj->Source().compare(QLatin1String("FOOTNR"), Qt::CaseInsensitive) == 0;
    if (footnoteNumber)
        ok = ok && Raw("<a") && Attr("href", QLatin1String("#FNN_") + FRTFData->Name()) &&
             Raw(">") && WriteHTMLString(obj->Params()) && Raw("</a>");
    else
        ok = ok && WriteHTMLString(obj->Params());
    return ok && Raw("</textobj>");
}

} // namespace verbora
