// The RTF reader's header tables: fonts, colours, the style sheet and the
// list table, and the clean-up at the end of a parse that links styles and
// drops attributes that only repeat the document defaults or the style.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_units.h"

#include <cmath>

namespace verbora {

namespace {

constexpr int32_t kMaxEagerStyles = 500;

} // namespace

// ---- style sheet -------------------------------------------------------------

TWPTextStyle* TWPRTFReadStyleSheet::InitNext() {
    TWPRTFReadStyle entry;
    entry.FStyle = std::make_unique<TWPTextStyle>(FRTFProps);
    FStyles.push_back(std::move(entry));
    if (!FIndexOfNum.contains(0)) FIndexOfNum.insert(0, Count() - 1);
    return FStyles.back().FStyle.get();
}

// Keeps the map of first entries current when an entry's number changes.
// Numbers change in the entry being read, the last one, so the search for
// another entry with the old number finds none in practice.
void TWPRTFReadStyleSheet::SetNum(int32_t index, int32_t num) {
    if (index < 0 || index >= Count()) return;
    TWPRTFReadStyle& e = FStyles[size_t(index)];
    const int32_t old = e.FNum;
    if (old == num) return;
    e.FNum = num;
    if (FIndexOfNum.value(old, -1) == index) {
        FIndexOfNum.remove(old);
        for (int32_t i = index + 1; i < Count(); ++i)
            if (FStyles[size_t(i)].FNum == old) {
                FIndexOfNum.insert(old, i);
                break;
            }
    }
    const int32_t first = FIndexOfNum.value(num, -1);
    if (first < 0 || first > index) FIndexOfNum.insert(num, index);
}

int32_t TWPRTFReadStyleSheet::IndexOf(int32_t num) const {
    return FIndexOfNum.value(num, -1);
}

QString TWPRTFReadStyleSheet::GetName(int32_t num) const {
    const int32_t i = IndexOf(num);
    return i >= 0 ? FStyles[size_t(i)].FStyleName : QString();
}

int32_t TWPRTFReadStyleSheet::Get(int32_t num) {
    // A number without an entry is no style (never the entry that happens
    // to stand at that index).
    const int32_t i = IndexOf(num);
    return i >= 0 ? GetByIndex(i) : 0;
}

int32_t TWPRTFReadStyleSheet::GetByIndex(int32_t index) {
    if (index < 0 || index >= Count()) return 0;
    TWPRTFReadStyle& e = FStyles[size_t(index)];
    if (!e.FStyle) return 0;
    if (e.FUsedAs != 0) return e.FUsedAs;
    if (e.FStyleName.isEmpty()) e.FStyleName = QStringLiteral("Style-") + QString::number(index);
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    if (!styles) return 0;
    if (FLoadOptions & WPLoadOptionBit(loDontOverwriteExistingStyles)) {
        if (TWPRTFStyleElement* found = styles->FindStyle(e.FStyleName)) {
            e.FUsedAs = found->id();
            e.FStyleElement = found;
            return e.FUsedAs;
        }
        if (FLoadOptions & WPLoadOptionBit(loIgnoreUnknownStyles)) return 0;
    }
    TWPRTFStyleElement* element = styles->Add(e.FStyleName);
    if (!element) return 0;
    element->TextStyle()->TWPTextStyle::Assign(e.FStyle.get());
    e.FUsedAs = element->id();
    e.FStyleElement = element;
    return e.FUsedAs;
}

void TWPRTFReader::EndStyleEntry() {
    TWPRTFReadStyle* entry = FStyleSheet ? FStyleSheet->Last() : nullptr;
    if (entry) {
        QString name = FCurrentString.trimmed();
        if (name.endsWith(QLatin1Char(';'))) name.chop(1);
        entry->FStyleName = name.trimmed();
        entry->FUsedAs = 0;
        if (!LoadOpt(loAddOnlyUsedStyles) && !FOptOnlyAddUsedStyles &&
            FStyleSheet->Count() < kMaxEagerStyles)
            for (int32_t i = 0; i < FStyleSheet->Count(); ++i)
                FStyleSheet->GetByIndex(i);
    }
    FReadingStyle = nullptr;
    FCurrentString.clear();
}

void TWPRTFReader::LinkStyles() {
    if (!FStyleSheet) return;
    for (int32_t i = 0; i < FStyleSheet->Count(); ++i) {
        TWPRTFReadStyle& e = FStyleSheet->Item(i);
        if (!e.FStyleElement) continue;
        if (e.FNext > 0) e.FStyleElement->SetNextStyleName(FStyleSheet->GetName(e.FNext));
        if (e.FBasedOn > 0) {
            const QString base = FStyleSheet->GetName(e.FBasedOn);
            if (!base.isEmpty() && base.compare(e.FStyleName, Qt::CaseInsensitive) != 0)
                e.FStyleElement->TextStyle()->SetABaseStyleName(base);
        }
        if (e.FIsDefault) e.FStyleElement->SetIsDefault(true);
    }
}

// ---- fonts -------------------------------------------------------------------

void TWPRTFReader::AddFontTableEntry(int32_t c) {
    if (c == ';' && chLastFontCH != '$') {
        EndFontTableEntry();
    } else if (!(aktfont.isEmpty() && c == ' ')) {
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
    if (nr >= 0 && nr <= 31999) {
        const int cv = name.indexOf(QLatin1Char('('));
        if (cv >= 0 && name.indexOf(QLatin1String("CV)"), cv) > cv) name = name.left(cv).trimmed();
        const int dollar = name.indexOf(QLatin1Char('$'));
        if (dollar >= 0) name = name.left(dollar).trimmed();
        name = name.trimmed();
        int32_t charset = aktCharset;
        bool wasNew = false;
        int32_t fontIndex;
        if (OptIgnoreUnknownFonts() && !IsInstalledFont(name)) {
            fontIndex = FRTFProps->AddFontName(QStringLiteral("Arial"), &wasNew);
            if (charset == 2) charset = 0;
        } else if (name.size() >= 4 && name.endsWith(QLatin1String(" CE")) &&
                   !IsInstalledFont(name)) {
            fontIndex = FRTFProps->AddFontName(name.left(name.size() - 3), &wasNew);
        } else {
            fontIndex = FRTFProps->AddFontName(name, &wasNew);
        }
        const QString fontName = FRTFProps->GetFontName(fontIndex);
        if (charset == 0 && TWPRTFProps::_FontIsSymbol(fontName)) charset = 2;
        if (charset != 0 && fontName.compare(QLatin1String("Free 3 of 9 Extended"),
                                             Qt::CaseInsensitive) == 0)
            charset = 1;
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
            FCurrFontName = fontName;
            FCurrentCodePage = codePage > 0 ? codePage
                               : OptCodePage() >= 1 ? OptCodePage()
                                                    : CharsetToCodePage(0);
            // The default font holds in every open group.
            TWPStoredCharAttrInterface a(FRTFProps);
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
            Attr().SetFont(fontIndex);
            if (charset >= 1)
                Attr().SetIntValue(WPAT_CharCharset, charset);
            else
                Attr().DelIntValue(WPAT_CharCharset);
            ApplyCharAttr();
            wasNew = true;
        }
        f.IsNew = wasNew;
    }
    aktnr = -1;
    aktCharset = 1;
    aktfont.clear();
}

int32_t TWPRTFReader::AcceptFontName(QString& Name, bool& Changeable) {
    (void)Name;
    (void)Changeable;
    return 0;
}

// ---- colours -----------------------------------------------------------------

void TWPRTFReader::ColorTableChar(int32_t c) {
    if (c != ';' || FColIndex >= 1024) return;
    ++FColIndex;
    last_red = last_green = 0;
    FColorMapTable[size_t(FColIndex)] = 0;
    FColorMapTableDefined[size_t(FColIndex)] = false;
}

void TWPRTFReader::ColorComponent(int32_t id, int32_t value) {
    if (id == 2) {
        last_red = value;
        return;
    }
    if (id == 3) {
        last_green = value;
        return;
    }
    if (Dest() != rdsColorTable || FColIndex < 0 || FColIndex > 1024) return;
    const auto part = [](int32_t v) { return uint8_t(std::clamp(v, 0, 255)); };
    const int32_t blue = value;
    int32_t mapped;
    if (FColIndex == 0 || last_red != 0 || last_green != 0 || blue != 0)
        mapped = FRTFProps->AddColor(part(last_red), part(last_green), part(blue));
    else
        mapped = 15; // the fixed black of the colour table
    FColorMapTable[size_t(FColIndex)] = mapped;
    FColorMapTableDefined[size_t(FColIndex)] = true;
}

// ---- lists -------------------------------------------------------------------

void TWPRTFReader::CloseLevelText() {
    TWPTextStyle* level = FCurrentList ? FCurrentList->CurrentStyle() : nullptr;
    if (level) {
        QString text = FCurrentNumberString;
        if (text.endsWith(QLatin1Char(';')) && !text.isEmpty() && text[0].unicode() >= 32)
            text.chop(1);
        if (!text.isEmpty()) {
            // The first character gives the length of the text after it.
            const int n = std::min<int>(text[0].unicode(), int(text.size()) - 1);
            text = text.mid(1, n);
        }
        level->ASet(WPAT_NumberTEXT, FRTFProps->AStringToNumber(text));
    }
    FCurrentNumberString.clear();
    FCurrentString.clear();
}

// ---- clean-up ----------------------------------------------------------------

void TWPRTFReader::FixAttributes() {
    TWPRTFDataBlock* block = FRTFData;
    if (!block) return;
    std::vector<TParagraph*> pars;
    std::vector<TParagraph*> pending;
    for (TParagraph* p = block->_FFirstPar(); p; p = p->NextPar())
        pending.push_back(p);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        TParagraph* p = pending.back();
        pending.pop_back();
        pars.push_back(p);
        std::vector<TParagraph*> below;
        for (TParagraph* c = p->ChildPar(); c; c = c->NextPar())
            below.push_back(c);
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    if (FOptDontFixAttr || LoadOpt(loDontDeleteAttrEqualToParStyle)) {
        for (TParagraph* p : pars)
            p->Optimize();
        return;
    }
    TWPOwnedCharAttrInterface* defaults = RTFDataCollection()->DefaultAttr();
    if (!Clipboard() && !FLoadBodyOnly && !OptOnlyBody() && defaults) {
        if (FDefaultFontNr >= 0) defaults->SetIntValue(WPAT_CharFont, FDefaultFontNr);
        defaults->SetIntValue(WPAT_CharFontSize, int32_t(std::lround(FDefaultFontSize * 100)));
    }
    int32_t docFont = -1, docSize = 0;
    if (defaults) {
        defaults->GetIntValue(WPAT_CharFont, docFont);
        defaults->GetIntValue(WPAT_CharFontSize, docSize);
    }
    const bool sameFont = FDefaultFontNr >= 0 && docFont == FDefaultFontNr;
    const int32_t defSize = int32_t(std::lround(FDefaultFontSize * 100));
    const bool sameSize = docSize == defSize;
    if (!sameFont && !sameSize) {
        for (TParagraph* p : pars)
            p->Optimize();
        return;
    }
    TWPTextStyle d(FRTFProps);
    if (sameFont) d.ASet(WPAT_CharFont, FDefaultFontNr);
    if (sameSize) d.ASet(WPAT_CharFontSize, defSize);
    // Character attributes equal to the defaults go; each attribute index
    // is rewritten once.
    QHash<uint32_t, uint32_t> rewritten;
    TWPStoredCharAttrInterface a(FRTFProps);
    auto strip = [&](uint32_t word) -> uint32_t {
        const uint32_t index = word & 0x00FFFFFFu;
        auto it = rewritten.constFind(index);
        if (it != rewritten.constEnd()) return (word & 0xFF000000u) | *it;
        a.SetCharAttr(index);
        int32_t v = 0;
        if (sameFont && a.GetIntValue(WPAT_CharFont, v) && v == FDefaultFontNr)
            a.DelIntValue(WPAT_CharFont);
        if (sameSize && a.GetIntValue(WPAT_CharFontSize, v) && v == defSize)
            a.DelIntValue(WPAT_CharFontSize);
        const uint32_t result = a.CharAttr() & 0x00FFFFFFu;
        rewritten.insert(index, result);
        return (word & 0xFF000000u) | result;
    };
    const bool singleEmpty = pars.size() == 1 && pars[0]->CharCount == 0;
    for (TParagraph* p : pars) {
        if (!singleEmpty) {
            if (FOptDontUseParStyles) p->ASetBaseStyle(0);
            if (TWPTextStyle* s = p->Style() > 0 ? p->ABaseStyle() : nullptr) {
                if (!p->IsTable()) {
                    p->ASetUndefinedParSettingsToNull(s, 17, 59);
                    p->ADeleteEqualSettings(s);
                }
            }
            p->ADeleteEqualSettings(&d);
            for (int32_t i = 0; i < p->CharCount && i < int32_t(p->CharAttr.size()); ++i)
                p->CharAttr[size_t(i)] = strip(p->CharAttr[size_t(i)]);
            p->SetLoadedCharAttr(strip(p->LoadedCharAttr()));
        }
        p->Optimize();
    }
}

} // namespace verbora
