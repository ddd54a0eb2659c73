// Text objects: the one-line text form ("Type:12;Name:"x";Width:720;...")
// that the native format, the RTF format and undo keep objects in.
#include "engine/model/attr_text_forms.h"
#include "engine/model/note_census.h"
#include "engine/model/string_builder.h"
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "platform/codepage.h"
#include "platform/string_list.h"

namespace verbora {

using kesto::platform::FromCp1252;
using kesto::platform::StringList;
using kesto::platform::ToCp1252;

namespace {

// Keys of the text form, written as they stand and read without case.
constexpr char kType[] = "Type";
constexpr char kMode[] = "Mode";
constexpr char kRender[] = "Render";
constexpr char kFrame[] = "Frame";
constexpr char kName[] = "Name";
constexpr char kObjClass[] = "ObjClass";
constexpr char kClass[] = "Class";
constexpr char kSource[] = "Source";
constexpr char kStyle[] = "Style";
constexpr char kExtra[] = "Extra";
constexpr char kParams[] = "Params";
constexpr char kIParam[] = "IParam";
constexpr char kCParam[] = "CParam";
constexpr char kWidth[] = "Width";
constexpr char kHeight[] = "Height";
constexpr char kRelX[] = "RelX";
constexpr char kRelY[] = "RelY";
constexpr char kWrap[] = "Wrap";
// A field of this name (exact case) carries a character code, no size.
constexpr char kUnicodeFieldName[] = "UNICODEC";
constexpr int kInitialCapacity = 500;
using kesto::platform::kAnsiCodePage;

// Writes one entry such as "Width:720;". The semicolon is written after the last entry too, so
// entries can be strung together without a separator test.
void AppendNumber(TWPStringBuilder& sb, const char* key, int32_t value) {
    sb.Append(key);
    sb.AppendChar(u':');
    sb.Append(int(value));
    sb.AppendChar(u';');
}

// A name-like value in double quotes; quotes inside cannot be escaped in
// this form, so they are dropped.
void AppendQuoted(TWPStringBuilder& sb, const char* key, const QString& value) {
    // An empty value writes no entry at all. A value of a"b is stored as ab, and the quote is not
    // restored when the text is read.
    if (value.isEmpty()) return;
    QString v = value;
    v.remove(QLatin1Char('"'));
    sb.Append(key);
    sb.Append(":\"");
    sb.Append(v);
    sb.Append("\";");
}

// A free text between "[[" and "]]", padded so that it never contains or
// touches the brackets.
void AppendBracketed(TWPStringBuilder& sb, const char* key, const QString& value) {
    // Unlike AppendQuoted this also writes an entry for an empty value, so callers that want none
    // must test for it first, as AGetWPSS does for Source and Params.
    sb.Append(key);
    sb.Append(":[[");
    sb.AppendNoBracket(value);
    sb.Append("]];");
}

// Blanks around the key and its case do not matter, so " width" matches "Width".
bool KeyIs(const QByteArray& name, const char* key) {
    return name.trimmed().compare(QByteArray(key), Qt::CaseInsensitive) == 0;
}

// Must make the same choice as the last line of AGetWPSS. An "é" written as the two bytes of UTF-8
// but read as code page 1252 would come back as two characters.
QString DecodeText(const QByteArray& raw) {
    return WPAttrTextFormsUseUTF8() ? QString::fromUtf8(raw) : FromCp1252(raw);
}

} // namespace

// Writes the type unconditionally and most other fields only when they are not zero or empty.
// ASetWPSS changes just the fields it finds entries for, so an omitted entry means "leave as it
// is": the text restores the object in full only when it is read into a fresh one. NoClassAndStyle
// leaves out both the style name and the object's own style.
QByteArray TWPTextObj::AGetWPSS(bool NoClassAndStyle) const {
    TWPStringBuilder sb(kInitialCapacity, kAnsiCodePage);
    AppendNumber(sb, kType, int32_t(FObjType));
    if (const int32_t mode = _ModeToInt(FObjMode)) AppendNumber(sb, kMode, mode);
    if (const int32_t render = _RenderModeToInt(FRenderMode)) AppendNumber(sb, kRender, render);
    if (const int32_t frame = _FrameToInt(FObjFrame)) AppendNumber(sb, kFrame, frame);
    AppendQuoted(sb, kName, FName);
    AppendQuoted(sb, kObjClass, FObjClass);
    if (!NoClassAndStyle) AppendQuoted(sb, kClass, FStyleName);
    if (!FSource.isEmpty()) AppendBracketed(sb, kSource, FSource);
    // The style's text is itself a row of keys and semicolons, so it has to go between brackets.
    // It is turned into a QString here because the whole text is encoded once, at the end.
    if (FStyle && !NoClassAndStyle)
        AppendBracketed(sb, kStyle,
                        QString::fromUtf8(FStyle->AGetWPSS(false, true, false, false, false)));
    // Written whenever the list exists, even if it is empty, so that reading creates the list
    // again.
    if (FExtra) AppendBracketed(sb, kExtra, FExtra->CommaText());
    if (!FParams.isEmpty()) AppendBracketed(sb, kParams, FParams);
    if (FIParam != 0) AppendNumber(sb, kIParam, FIParam);
    if (FCParam != 0) AppendNumber(sb, kCParam, FCParam);
    // The first test is a range over the enum, so it depends on the order of the type constants: a
    // type added between wpobjMergeField and wpobjSPANStyle would lose its size here.
    const bool noSize = (FObjType >= wpobjMergeField && FObjType <= wpobjSPANStyle) ||
                        (FObjType == wpobjTextObject && FName == QLatin1String(kUnicodeFieldName));
    // Width and Height are written even when they are 0, the offsets only when they differ from 0.
    // For objects without a size the wrap mode is left out as well.
    if (!noSize) {
        AppendNumber(sb, kWidth, FWidth);
        AppendNumber(sb, kHeight, FHeight);
        if (FRelX != 0) AppendNumber(sb, kRelX, FRelX);
        if (FRelY != 0) AppendNumber(sb, kRelY, FRelY);
        AppendNumber(sb, kWrap, int32_t(FWrap));
    }
    const QString text = sb.GetString();
    return WPAttrTextFormsUseUTF8() ? text.toUtf8() : ToCp1252(text);
}

// Entries may come in any order and unknown keys are skipped. Text values and numbers are matched
// against separate lists of keys, so a quoted Width has no effect. For the plainly assigned fields
// a repeated key overwrites the earlier value.
void TWPTextObj::ASetWPSS(const QByteArray& aWPCSSString) {
    TWPStringBuilder sb(aWPCSSString.size() + 1);
    // One unit per byte: text values are decoded once they are cut out.
    sb.Append(QByteArrayView(aWPCSSString));
    if (!sb.InitCSS()) return;
    for (;;) {
        const TWPStringBuilderCSSElement kind = sb.NextCSSType();
        if (kind == wpcssNone) break;
        const QByteArray& name = sb.CSSName();
        if (kind == WPCSSString) {
            const QByteArray& raw = sb.CSSString();
            if (KeyIs(name, kName))
                FName = DecodeText(raw);
            else if (KeyIs(name, kObjClass))
                FObjClass = DecodeText(raw);
            else if (KeyIs(name, kClass))
                FStyleName = DecodeText(raw);
            else if (KeyIs(name, kSource))
                SetSource(DecodeText(raw));
            else if (KeyIs(name, kParams))
                SetParams(DecodeText(raw));
            else if (KeyIs(name, kStyle)) {
                // FStyle may be null until this call. The style gets the bytes undecoded, since it
                // reads a text form of its own.
                MakeStyle(true);
                FStyle->ASetWPSS(raw);
            } else if (KeyIs(name, kExtra)) {
                // The list must exist before its text is set, because objects without extra
                // entries have a null FExtra.
                MakeExtra(true);
                FExtra->SetCommaText(DecodeText(raw));
            }
        } else if (kind == wpcssValue) {
            // Type and Wrap keep only the low byte of the number, so a Type of 268 (256 + 12) is
            // read as 12. The other fields take the full value.
            const int32_t v = sb.CSSValue();
            if (KeyIs(name, kType))
                WPSetCountedObjType(FObjType, TWPTextObjType(uint8_t(v)));
            else if (KeyIs(name, kWrap))
                FWrap = TTextObjWrap(uint8_t(v));
            else if (KeyIs(name, kRelX))
                FRelX = v;
            else if (KeyIs(name, kRelY))
                FRelY = v;
            else if (KeyIs(name, kWidth))
                FWidth = v;
            else if (KeyIs(name, kHeight))
                FHeight = v;
            else if (KeyIs(name, kIParam))
                FIParam = v;
            else if (KeyIs(name, kCParam))
                FCParam = v;
            else if (KeyIs(name, kMode))
                FObjMode = _IntToMode(v);
            else if (KeyIs(name, kRender))
                FRenderMode = _IntToRenderMode(v);
            else if (KeyIs(name, kFrame))
                FObjFrame = _IntToFrame(v);
        }
    }
}

} // namespace verbora
