// The RTF reader's font and colour tables: each font-table entry becomes a
// font of the reader's font map (its name, family, character set and code
// page, with a replacement where the machine lacks the face), each colour of
// the colour table an entry of the map from the file's colour numbers to the
// document's.
#include "engine/formats/rtf_reader.h"

#include "engine/model/attr_codes.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/wp_units.h"

#include <algorithm>

namespace verbora {

// ---- fonts -------------------------------------------------------------------

void TWPRTFReader::AddFontTableEntry(int32_t c) {
    // A ";" right after a "$" is taken into the name and does not end the entry. With "Arial$;;"
    // the first ";" is appended, the second ends the entry, and EndFontTableEntry cuts the name at
    // the "$", which leaves "Arial".
    if (c == ';' && chLastFontCH != '$') {
        EndFontTableEntry();
    } else if (!(aktfont.isEmpty() && c == ' ')) {
        // Past 256 characters the rest of a name is dropped, while chLastFontCH goes on following
        // the input, so the closing ";" is still recognised.
        if (aktfont.size() < 256) aktfont += QChar(char16_t(c));
    }
    chLastFontCH = c;
}

void TWPRTFReader::EndFontTableEntry() {
    QString name = aktfont;
    bool changeable = true;
    const int32_t accepted = AcceptFontName(name, changeable);
    const bool ignoreFonts = LoadOpt(loIgnoreFonts) || OptIgnoreFonts();
    if (accepted == 0 && ignoreFonts) return;
    const int32_t nr = aktnr;
    // A number outside 0 to 31999, such as the -1 left behind by the entry before, stores nothing;
    // the collected state is still reset at the end.
    if (nr >= 0 && nr <= 31999) {
        const int cv = name.indexOf(QLatin1Char('('));
        // A bracket with "CV)" somewhere behind it is cut off together with all that follows. In
        // "Arial (CV)" the "(" stands at 6 and "CV)" at 7, so "Arial" remains.
        if (cv >= 0 && name.indexOf(QLatin1String("CV)"), cv) > cv) name = name.left(cv).trimmed();
        const int dollar = name.indexOf(QLatin1Char('$'));
        if (dollar >= 0) name = name.left(dollar).trimmed();
        name = name.trimmed();
        int32_t charset = aktCharset;
        bool wasNew = false;
        int32_t fontIndex;
        if (OptIgnoreUnknownFonts() && !IsInstalledFont(name)) {
            fontIndex = FRTFProps->AddFontName(QStringLiteral("Arial"), &wasNew);
            // Charset 2 marks a symbol font, which the Arial put in its place is not.
            if (charset == 2) charset = 0;
        } else if (name.size() >= 4 && name.endsWith(QLatin1String(" CE")) &&
                   !IsInstalledFont(name)) {
            // "Arial CE" has 8 characters and keeps its first 5. The entry's charset stays, so the
            // code page is still worked out from it.
            fontIndex = FRTFProps->AddFontName(name.left(name.size() - 3), &wasNew);
        } else {
            fontIndex = FRTFProps->AddFontName(name, &wasNew);
        }
        const QString fontName = FRTFProps->GetFontName(fontIndex);
        // A font already known keeps the class it came with.
        if (aktFamily != 0 && FRTFProps->GetFontFamily(fontIndex) == 0)
            FRTFProps->SetFontFamily(fontIndex, aktFamily);
        if (!aktAltFont.isEmpty() && FRTFProps->GetFontAltName(fontIndex).isEmpty())
            FRTFProps->SetFontAltName(fontIndex, aktAltFont);
        if (charset == 0 && TWPRTFProps::_FontIsSymbol(fontName)) charset = 2;
        if (charset != 0 &&
            fontName.compare(QLatin1String("Free 3 of 9 Extended"), Qt::CaseInsensitive) == 0)
            charset = 1;
        // Charset 0 keeps code page 0, meaning none of its own; for the default font the choice
        // below then falls to the option or to the page of charset 0.
        int32_t codePage = 0;
        if (charset == 1)
            codePage = HasOptCodePage() ? OptCodePage() : CharsetToCodePage(1);
        else if (charset > 1)
            codePage = CharsetToCodePage(charset);
        FontEntry& f = FFonts[nr];
        f.Fontnr = fontIndex;
        f.Charset = charset;
        f.CodePage = codePage;
        if (nr == FDefaultFontNrDEFF && !ignoreFonts) {
            FDefaultFontNr = fontIndex;
            FDefaultFontNrMap = nr;
            SetFontName(fontName);
            FCurrentCodePage = codePage > 0         ? codePage
                               : OptCodePage() >= 1 ? OptCodePage()
                                                    : CharsetToCodePage(0);
            // The default font holds in every open group.
            TWPStoredCharAttrInterface a(FRTFProps);
            // Closing a group brings back the CharAttr of the group around it, so the font has to
            // be written into all open groups, or the former font would return with the next "}".
            for (TWPRTFReaderStack* s = FStack; s; s = s->FPrevious) {
                a.SetCharAttr(s->CharAttr);
                a.SetFont(fontIndex);
                if (charset >= 1)
                    a.SetIntValue(WPAT_CharCharset, charset);
                else
                    a.DelIntValue(WPAT_CharCharset);
                s->CharAttr = a.CharAttr();
                s->FCurrentCodePage = FCurrentCodePage;
            }
            CharRec().SetFont(fontIndex);
            if (charset >= 1)
                CharRec().SetIntValue(WPAT_CharCharset, charset);
            else
                CharRec().DelIntValue(WPAT_CharCharset);
            ApplyCharAttr();
            wasNew = true;
        }
        f.IsNew = wasNew;
    }
    // Charset 1 is what the next entry gets if it names none, and -1 has an entry without a number
    // ignored.
    aktnr = -1;
    aktCharset = 1;
    aktFamily = 0;
    aktAltFont.clear();
    aktfont.clear();
}

int32_t TWPRTFReader::AcceptFontName(QString& Name, bool& Changeable) {
    (void)Name;
    (void)Changeable;
    return 0;
}

// ---- colours -----------------------------------------------------------------

void TWPRTFReader::ColorTableChar(int32_t c) {
    // Moves on to the next colour. From index 0, the leading ";" of "{\colortbl;\red255..." makes
    // the index 1, so the red becomes colour 1. Index 1024 is the last one reached.
    if (c != ';' || FColIndex >= 1024) return;
    ++FColIndex;
    last_red = last_green = 0;
    FColorMapTable[size_t(FColIndex)] = 0;
    FColorMapTableDefined[size_t(FColIndex)] = false;
}

// Red and green are just remembered; blue completes the colour and stores it. A colour whose blue
// never comes stays undefined.
void TWPRTFReader::ColorComponent(int32_t id, int32_t value) {
    if (id == rtfaRed) {
        last_red = value;
        return;
    }
    if (id == rtfaGreen) {
        last_green = value;
        return;
    }
    if (Dest() != rdsColorTable || FColIndex < 0 || FColIndex > 1024) return;
    const auto part = [](int32_t v) { return uint8_t(std::clamp(v, 0, 255)); };
    const int32_t blue = value;
    int32_t mapped;
    // Black behind index 0 is not added to the document's colours but takes the fixed number 15;
    // at index 0 even black goes through AddColor.
    if (FColIndex == 0 || last_red != 0 || last_green != 0 || blue != 0)
        mapped = FRTFProps->AddColor(part(last_red), part(last_green), part(blue));
    else
        mapped = 15; // the fixed black of the colour table
    FColorMapTable[size_t(FColIndex)] = mapped;
    FColorMapTableDefined[size_t(FColIndex)] = true;
}

} // namespace verbora
