// The one-line text form of a text object, as the native format, the RTF
// writer and the undo stack store it.
#include "engine/model/text_obj.h"
#include "engine/model/text_style.h"
#include "platform/string_list.h"

#include <charconv>

namespace verbora {

namespace {

// Produces for example "Width:720;". ASetWPSS reads a number up to the next semicolon, so the
// closing one is part of the entry.
void NumberEntry(QByteArray& out, const char* key, int64_t v) {
    out.append(key).append(':').append(QByteArray::number(v)).append(';');
}

// ASetWPSS ends a quoted value at the next quote of the same kind, so a double quote inside would
// cut it short. It is dropped for that reason: 5" pipe is stored as 5 pipe. Single quotes can
// stay.
void QuotedEntry(QByteArray& out, const char* key, const QString& v) {
    QString t = v;
    t.remove(QLatin1Char('"'));
    out.append(key).append(":\"").append(t.toUtf8()).append("\";");
}

// A value between "[[" and "]]" never holds either pair and never touches
// the brackets: blanks go between.
QByteArray NoBrackets(const QByteArray& v) {
    // The tests look at the source text, not at the result, so inserted blanks do not influence
    // them. "[[a" becomes " [ [a" and "]]" becomes "] ] ". Reading does not remove the blanks
    // again, but a second save adds no more, because the pairs are already apart.
    QByteArray r;
    r.reserve(v.size() + 4);
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '[' && (i == 0 || v[i - 1] == '[')) r.append(' ');
        if (c == ']' && i > 0 && v[i - 1] == ']') r.append(' ');
        r.append(c);
    }
    // A bracket at the very end would join the closing pair, and the reader would then end the
    // value one character early.
    if (r.endsWith(']')) r.append(' ');
    return r;
}

void BracketEntry(QByteArray& out, const char* key, const QByteArray& v) {
    out.append(key).append(":[[").append(NoBrackets(v)).append("]];");
}

bool Same(QByteArrayView a, const char* b) {
    return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// Fields at zero or empty are mostly left out, and ASetWPSS does not reset fields without an
// entry. The text therefore describes an object fully only when it is read into a new one.
QByteArray TWPTextObj::AGetWPSS(bool NoClassAndStyle) const {
    QByteArray out;
    out.reserve(500);
    NumberEntry(out, "Type", int(FObjType));
    if (const int32_t m = _ModeToInt(FObjMode)) NumberEntry(out, "Mode", m);
    if (const int32_t r = _RenderModeToInt(FRenderMode)) NumberEntry(out, "Render", r);
    if (const int32_t f = _FrameToInt(FObjFrame)) NumberEntry(out, "Frame", f);
    if (!FName.isEmpty()) QuotedEntry(out, "Name", FName);
    if (!FObjClass.isEmpty()) QuotedEntry(out, "ObjClass", FObjClass);
    if (!NoClassAndStyle && !FStyleName.isEmpty()) QuotedEntry(out, "Class", FStyleName);
    if (!FSource.isEmpty()) BracketEntry(out, "Source", FSource.toUtf8());
    // The brackets keep the semicolons and quotes of the style's text from ending this entry.
    if (FStyle && !NoClassAndStyle)
        BracketEntry(out, "Style", FStyle->AGetWPSS(false, true, false, false, false));
    if (FExtra) BracketEntry(out, "Extra", FExtra->CommaText().toUtf8());
    if (!FParams.isEmpty()) BracketEntry(out, "Params", FParams.toUtf8());
    if (FIParam != 0) NumberEntry(out, "IParam", FIParam);
    if (FCParam != 0) NumberEntry(out, "CParam", FCParam);
    // Relies on the order of the enum: types from wpobjMergeField to wpobjSPANStyle carry no size,
    // position or wrap mode. A text object named exactly "UNICODEC" is treated the same way.
    const bool noSize = (FObjType >= wpobjMergeField && FObjType <= wpobjSPANStyle) ||
                        (FObjType == wpobjTextObject && FName == QLatin1String("UNICODEC"));
    if (!noSize) {
        NumberEntry(out, "Width", FWidth);
        NumberEntry(out, "Height", FHeight);
        if (FRelX != 0) NumberEntry(out, "RelX", FRelX);
        if (FRelY != 0) NumberEntry(out, "RelY", FRelY);
        NumberEntry(out, "Wrap", int(FWrap));
    }
    return out;
}

// Scans the text once with p as the read position. A turn takes a key up to the colon, then a
// value in brackets, in quotes or bare, then an optional semicolon. Values that are not closed run
// to the end of the text instead of failing.
void TWPTextObj::ASetWPSS(const QByteArray& text) {
    const qsizetype n = text.size();
    const char* d = text.constData();
    qsizetype p = 0;
    while (p < n) {
        while (p < n && uchar(d[p]) <= ' ')
            ++p;
        // The key is whatever stands before the next colon. In "foo;Width:5;" it is "foo;Width",
        // which matches nothing, so the whole entry is skipped.
        const qsizetype colon = text.indexOf(':', p);
        if (colon < 0) break;
        const QByteArrayView key = QByteArrayView(d + p, colon - p).trimmed();
        p = colon + 1;
        while (p < n && uchar(d[p]) <= ' ')
            ++p;
        QByteArray value;
        bool isText = false;
        if (p + 1 < n && d[p] == '[' && d[p + 1] == '[') {
            // The first "]]" ends the value, which is why NoBrackets splits such pairs when
            // writing.
            qsizetype e = text.indexOf("]]", p + 2);
            if (e < 0) e = n;
            value = text.mid(p + 2, e - p - 2);
            isText = true;
            p = e < n ? e + 2 : n;
        } else if (p < n && (d[p] == '"' || d[p] == '\'')) {
            qsizetype e = text.indexOf(d[p], p + 1);
            if (e < 0) e = n;
            value = text.mid(p + 1, e - p - 1);
            isText = true;
            p = e < n ? e + 1 : n;
        } else {
            qsizetype e = text.indexOf(';', p);
            // p stays on the semicolon here; the common step below moves past it.
            if (e < 0) e = n;
            value = text.mid(p, e - p).trimmed();
            p = e;
        }
        while (p < n && uchar(d[p]) <= ' ')
            ++p;
        if (p < n && d[p] == ';') ++p;

        if (isText) {
            const QString v = QString::fromUtf8(value);
            if (Same(key, "Name"))
                FName = v;
            else if (Same(key, "ObjClass"))
                FObjClass = v;
            else if (Same(key, "Class"))
                FStyleName = v;
            else if (Same(key, "Source"))
                SetSource(v);
            else if (Same(key, "Params"))
                SetParams(v);
            else if (Same(key, "Style")) {
                // Creates the style when there is none yet. It gets the raw bytes, not v, as it
                // parses its own text form.
                MakeStyle(true);
                FStyle->ASetWPSS(value);
            } else if (Same(key, "Extra")) {
                MakeExtra(true);
                FExtra->SetCommaText(v);
            }
            continue;
        }
        // Values such as "auto" or "+5" leave the field unchanged.
        if (value.isEmpty() || !((value[0] >= '0' && value[0] <= '9') || value[0] == '-')) continue;
        int64_t x = 0;
        // Reading stops at the first character that is no digit, so "12px" gives 12. A lone "-" or
        // a number outside 32 bits, such as 3000000000, sets the field to 0. The wider type lets
        // the range be tested before the cast.
        const auto res = std::from_chars(value.constData(), value.constData() + value.size(), x);
        if (res.ec != std::errc() || x < INT32_MIN || x > INT32_MAX) x = 0;
        const int32_t v = int32_t(x);
        if (Same(key, "Type")) {
            // Only the low byte counts: 268 gives 12, and -1 gives 255. Numbers beyond the known
            // types become wpobjCustom, so that no undefined enum value gets into the object.
            const int t = v & 0xFF;
            FObjType = t < WPTextObjTypeCount ? TWPTextObjType(t) : wpobjCustom;
        } else if (Same(key, "Wrap")) {
            // Same rule as for the type, with wpwrAutomatic for numbers past the last wrap mode.
            const int w = v & 0xFF;
            FWrap = w <= int(wpwrUseWholeLine) ? TTextObjWrap(w) : wpwrAutomatic;
        } else if (Same(key, "RelX"))
            FRelX = v;
        else if (Same(key, "RelY"))
            FRelY = v;
        else if (Same(key, "Width"))
            FWidth = v;
        else if (Same(key, "Height"))
            FHeight = v;
        else if (Same(key, "IParam"))
            FIParam = v;
        else if (Same(key, "CParam"))
            FCParam = v;
        else if (Same(key, "Mode"))
            FObjMode = _IntToMode(v);
        else if (Same(key, "Render"))
            FRenderMode = _IntToRenderMode(v);
        else if (Same(key, "Frame"))
            FObjFrame = _IntToFrame(v);
    }
}

} // namespace verbora
