// The RTF writer's frame: options, the preparation before the header, the
// header with its font, colour, information, list and style tables, the
// header and footer blocks, section breaks and the end of the document.
#include "engine/formats/rtf_writer.h"
#include "engine/document/text_defaults.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr_interface.h"
#include "engine/model/number_levels.h"
#include "engine/model/number_styles.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_units.h"
#include "platform/ascii_case.h"
#include "platform/graphics/measure_device.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

namespace verbora {

using kesto::platform::StringList;

namespace {

// The alternative name ("falt") of the document's font of that name.
QString FontAltNameOf(const TWPRTFProps* props, const QString& name) {
    for (int i = 0; i < props->FontMaxAnz(); ++i)
        if (props->GetFontName(i).compare(name, Qt::CaseInsensitive) == 0)
            return props->GetFontAltName(i);
    return QString();
}

// The paragraphs a write covers: with a range (a selection written alone)
// the range and the paragraphs that hold its start, else the document's.
// A merge writes one field's text per call: a walk over the whole document
// each time would make it quadratic.
void ForEachWrittenParagraph(TWPRTFDataCollectionBase* doc, TParagraph* from, TParagraph* to,
                             const std::function<void(TParagraph*)>& visit) {
    if (!from) {
        doc->ForEachParagraph(visit);
        return;
    }
    std::vector<TParagraph*> holders;
    for (TParagraph* p = from->ParentPar(); p; p = p->ParentPar())
        holders.push_back(p);
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        visit(*it);
    for (TParagraph* p = from; p; p = p->Next()) {
        visit(p);
        if (p == to) break;
    }
}

// The document as the font table sees it: its paragraphs are the written
// ones.
class WrittenParagraphsLink : public TWPDocumentLink {
public:
    WrittenParagraphsLink(TWPRTFDataCollectionBase* doc, TParagraph* from, TParagraph* to)
        : FDoc(doc), FFrom(from), FTo(to) {}
    void UndoBufferSaveTo(TWPTextStyle*, TWPUndoType, TWPUndoKind, int, bool) override {}
    void MarkAllForReformat() override { FDoc->MarkAllForReformat(); }
    void BroadcastToEngines(int Msg) override { FDoc->BroadcastToEngines(Msg); }
    void ForEachParagraph(const std::function<void(TParagraph*)>& visit) override {
        ForEachWrittenParagraph(FDoc, FFrom, FTo, visit);
    }
    bool PlainTextCharAttr(TWPCharAttr& attr) override { return FDoc->PlainTextCharAttr(attr); }

private:
    TWPRTFDataCollectionBase* FDoc;
    TParagraph *FFrom, *FTo;
};

constexpr char kClassName[] = "TWPRTFWriter";
// Recursion bound of the style marks: base and next chains may loop.
constexpr int kMaxStyleDepth = 64;
// The levels a list of the list table has at most.
constexpr int32_t kMaxListLevels = 9;

bool SameText(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A level that shows no number (a heading's, say): other programs take
// any other number format for a kind of number or a bullet.
constexpr int kLevelNfcNone = 255;

// The \levelnfc value of a numbering kind. The ordinal, cardinal-text,
// ordinal-text and leading-zero kinds have words of their own, so that they
// read back as what they are rather than as bullets.
int LevelNfc(TWPNumberStyle s) {
    switch (s) {
    case wp_1:
        return 0;
    case wp_lg_i:
        return 1;
    case wp_i:
        return 2;
    case wp_lg_a:
        return 3;
    case wp_a:
        return 4;
    case wp_1st:
        return 5;
    case wp_One:
        return 6;
    case wp_First:
        return 7;
    case wp_01:
        return 22;
    case wp_none:
        return kLevelNfcNone;
    default:
        return 23;
    }
}

} // namespace

TWPRTFWriter::TWPRTFWriter(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextWriter(RTFDataCollection),
      FAttr(std::make_unique<TWPStoredCharAttrInterface>(FRTFProps)),
      FScratch(std::make_unique<TWPTextStyle>(FRTFProps)) {
    FNeedEndPar = true;
    FDontSeparateTables = false;
}

TWPRTFWriter::~TWPRTFWriter() = default;

bool TWPRTFWriter::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kClassName), Name) || SameText(Name, "RTF") ||
           SameText(Name, "DOC");
}

const TVerboraReaderWriterClass* TWPRTFWriter::Class() {
    static const TVerboraReaderWriterClass cls{
        QLatin1String(kClassName),
        {},
        [](const QString& name) { return AcceptsFormatName(name); },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<TWPRTFWriter>(doc);
        }};
    return &cls;
}

void TWPRTFWriter::SetOptions(const QString& optstr) {
    TWPCustomTextWriter::SetOptions(optstr);
    // RTF is 7-bit text: the character rules below decide every byte.
    Switches.FOptUTF8 = false;
    FCodePage = HasOptCodePage() && OptCodePage() > 0 ? OptCodePage() : 1252;
    const qsizetype dash = optstr.indexOf(QLatin1Char('-'));
    QString o = dash < 0 ? QString() : optstr.mid(dash).toLower();
    if (!o.endsWith(QLatin1Char(','))) o += QLatin1Char(',');
    auto has = [&o](const char* w) { return o.contains(QLatin1String(w)); };
    FOptNoNumberProps = has("-nonumberprops,");
    FOptWriteHighlight = has("-writehighlight,");
    FOptcellmaxwidth = has("-cellmaxwidth,");
    FOptOnlyStandardHeadFoot = has("-onlystandardheadfoot,");
    FOptNoSpanStyles = has("-nospanstyles,");
    FOptNoCharStyles = has("-nocharstyles,");
    FOptIgnoreTableSETags = has("-ignoretablesetags,");
    FOptASCIIMode = has("-asciimode,");
    FOptNoVerboraProps = has("-noverboraprops,");
    FOptRemove_fldrslt = has("-remove_fldrslt,");
}

// ---- output helpers ----------------------------------------------------------

bool TWPRTFWriter::Word(const char* w) {
    FNeedSpace = true;
    return WriteString(w);
}

bool TWPRTFWriter::Word(const char* w, int64_t value) {
    FNeedSpace = true;
    return WriteString(w) && WriteInteger(value);
}

bool TWPRTFWriter::Raw(const char* s) {
    FNeedSpace = false;
    return WriteString(s);
}

bool TWPRTFWriter::Raw(const QByteArray& s) {
    FNeedSpace = false;
    return WriteString(s);
}

bool TWPRTFWriter::Group(const char* opener, const QString& text, const char* closer) {
    bool ok = Raw(opener);
    ok = ok && WriteTranslatedString(text);
    return ok && Raw(closer);
}

// ---- preparation ---------------------------------------------------------------

void TWPRTFWriter::MarkNumberStyle(int32_t id) {
    if (id <= 0) return;
    TWPRTFNumberStyleCollection* nums = FRTFProps->NumberStyles();
    TWPRTFStyleElement* e = nums ? nums->GetStyle(id) : nullptr;
    if (!e || FNumberUsed[e->id()]) return;
    FNumberUsed[e->id()] = true;
    if (e->Group() < 1) {
        ++FUsedNumberStyles;
        FUsedSingleStyles.push_back(e->id());
    } else if (std::find(FUsedNumberGroups.begin(), FUsedNumberGroups.end(), e->Group()) ==
               FUsedNumberGroups.end()) {
        FUsedNumberGroups.push_back(e->Group());
    }
}

void TWPRTFWriter::MarkStyle(TWPRTFStyleElement* e, int depth) {
    if (!e || depth > kMaxStyleDepth) return;
    int32_t& mark = FStyleMarks.try_emplace(e, 0).first->second;
    if (mark >= 2) return;
    mark = 2;
    TWPTextStyle* ts = e->TextStyle();
    int32_t num = 0;
    if (ts->AGet(WPAT_NumberStyle, num)) MarkNumberStyle(num);
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    if (ts->Style() > 0 && ts->Style() != e->id())
        MarkStyle(styles->GetStyle(ts->Style()), depth + 1);
    const QString next = e->NextStyleName();
    if (!next.isEmpty()) MarkStyle(styles->GetStyle(next), depth + 1);
}

void TWPRTFWriter::PrepareWriting() {
    FontList.Clear();
    FontCharAttrMap.clear();
    FBaseColorMap.clear();
    FUsedColors.clear();
    FUsedNumberStyles = 0;
    FUsedNumberGroups.clear();
    FUsedSingleStyles.clear();
    FSingleStyleLevels.clear();
    FNumberUsed.clear();
    FListIds.clear();
    FSingleStyleRestarts.clear();
    FRestartListIds.clear();
    FListRuns.clear();
    FBaseListIds.clear();
    FSingleStyleWritten.clear();
    FRestartPar = nullptr;
    FGroupListIds.clear();
    FGroupRestarts.clear();
    FGroupRestartListIds.clear();
    FGroupWritten.clear();
    FStyleMarks.clear();
    FStyleNumbers.clear();
    FRunStyles.clear();
    FUseLSListSyntax = false;
    FCloseNumberBracket = false;
    FOpenPNStyle = 0;
    FCharValid = false;
    FJoin = RereadJoin{};
    FInherited.Clear();
    FInheritedStyle = nullptr;
    FInheritedPar = nullptr;
    FCurrParHas.fill(false);
    FLastParStyle = 0;
    FLastParHadStyle = false;
    FLastBorderFlags = 0;
    FLastOnOnlyWords = 0;
    FLastParListed = false;
    FFontForeignCodePage.clear();
    FLastTabWords.clear();
    FNeedPlain = false;
    FNeedPard = true;
    FFirstParWritten = false;
    FBodyParWritten = false;
    FCellStarted = nullptr;
    FWritingTable = 0;
    FFieldOpen = FHyperOpen = 0;
    FFieldCharStack.clear();
    FSpanStyles.clear();
    FCollectFieldText = false;
    FRemoved_fldrslt.clear();

    TWPRTFDataBlock* body = FRTFDataCollection->Get(wpIsBody, wpraOnAllPages, QString());
    TParagraph* first = body ? body->FirstPar() : nullptr;
    FWritingSection = first && first->prop.contains(paprNewSection) ? first->SectionID : 0;
    FWritingColumns = Columns{};

    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    const bool allStyles = FStoreOptions.contains(soAllStylesInCollection);
    const bool styleTable = !FStoreOptions.contains(soNoStyleTable);
    for (int i = 0; styles && i < styles->Count(); ++i)
        if (TWPRTFStyleElement* e = styles->Items(i))
            FStyleMarks[e] = allStyles && !e->Name().isEmpty() ? 1 : 0;

    // A selection written alone (a merge field's text, a copy) needs what
    // its own paragraphs use: a walk over the whole body for every field of
    // a merge would make the merge quadratic.
    const bool range = WriteOnlySelection && par_s;
    TWPRTFNumberStyleCollection* nums = FRTFProps->NumberStyles();
    bool numbered = false;
    // The single styles met so far: a start number after them starts again.
    std::unordered_set<int32_t> seen, seenGroups;
    if (body && nums) {
        for (TParagraph* p = range ? par_s : body->FirstPar(); p; p = p->Next()) {
            int32_t level = 0;
            bool skip = false;
            if (TWPRTFStyleElement* e = nums->FindParNumberStyle(p, level, skip)) {
                int32_t start = 0;
                if (e->Group() < 1 && !seen.insert(e->id()).second &&
                    p->AGet(WPAT_NumberStart, start) && start > 0)
                    FSingleStyleRestarts[e->id()].push_back(start);
                // An outline starts again at its first level only: further
                // down, a level counts from its start under each number
                // above it anyway.
                if (e->Group() > 0 && !seenGroups.insert(e->Group()).second &&
                    e->LevelInGroup() == 1 && p->AGet(WPAT_NumberStart, start) && start > 0)
                    FGroupRestarts[e->Group()].push_back(start);
                MarkNumberStyle(e->id());
                numbered = true;
                if (e->Group() < 1 && level >= 2 && level <= kMaxListLevels) {
                    int32_t& deepest = FSingleStyleLevels[e->id()];
                    deepest = std::max(deepest, level);
                }
            }
            if (p->Style() > 0 && styles && styleTable)
                if (TWPRTFStyleElement* e = styles->GetStyle(p->Style()))
                    FStyleMarks[e] = std::max(FStyleMarks[e], 1);
            if (range && p == par_e) break;
        }
    }
    // Number texts are written as they are shown: a document that was never
    // laid out gets its numbers counted here (a selection without numbered
    // paragraphs writes no number).
    if (body && (!range || numbered)) body->RenumberText();
    // Styles that runs use as character style sheets are written too.
    if (styles && !FOptNoCharStyles && styleTable) {
        TWPAttrCache* cache = FRTFProps->Attributes();
        for (int32_t i = 1; i < cache->CacheCount(); ++i) {
            TWPCharAttr rec;
            if (!cache->GetCharAttr(uint32_t(i), rec) || !rec.HasCode(WPAT_CharStyleSheet))
                continue;
            if (TWPRTFStyleElement* e = styles->GetStyle(int32_t(rec.Value(WPAT_CharStyleSheet)))) {
                FStyleMarks[e] = std::max(FStyleMarks[e], 1);
                FRunStyles.emplace(e->id(), true);
            }
        }
    }
    // Such a style is a character style for other programs too, unless a
    // paragraph or another style names it: they read "\cs" only with a
    // character style's entry and drop the run's own words otherwise.
    if (!FRunStyles.empty()) {
        const auto named = [this](int32_t id) {
            const auto it = FRunStyles.find(id);
            if (it != FRunStyles.end()) it->second = false;
        };
        for (int i = 0; i < FRTFDataCollection->Count(); ++i)
            if (TWPRTFDataBlock* b = FRTFDataCollection->Items(i))
                for (TParagraph* p = b->FirstPar(); p; p = p->Next())
                    if (p->Style() > 0) named(p->Style());
        for (int i = 0; i < styles->Count(); ++i)
            if (TWPRTFStyleElement* e = styles->Items(i)) {
                if (e->TextStyle()->Style() != e->id()) named(e->TextStyle()->Style());
                if (TWPRTFStyleElement* next = styles->GetStyle(e->NextStyleName()))
                    if (next != e) named(next->id());
            }
    }
    if (!OptNoStyles() && styles && styleTable) {
        for (int i = 0; i < styles->Count(); ++i) {
            TWPRTFStyleElement* e = styles->Items(i);
            if (e && FStyleMarks[e] == 1) MarkStyle(e, 0);
        }
        int32_t nr = 0;
        for (int i = 0; i < styles->Count(); ++i) {
            TWPRTFStyleElement* e = styles->Items(i);
            if (e && FStyleMarks[e] > 0) FStyleNumbers[e->id()] = ++nr;
        }
    }
    BuildFontTable();
}

void TWPRTFWriter::BuildFontTable() {
    TWPAttrCache* cache = FRTFProps->Attributes();
    FontCharAttrMap.assign(size_t(cache->CacheCount()) + 1, -1);
    TParagraph* from = WriteOnlySelection ? par_s : nullptr;
    WrittenParagraphsLink written(FRTFDataCollection, from, par_e);
    cache->GetFontCharsetList(from ? static_cast<TWPDocumentLink*>(&written) : FRTFDataCollection,
                              &FontList, 0, FontCharAttrMap);
    // Numbering fonts are attribute values of the numbering styles, not
    // character records: they get entries of their own.
    TWPRTFNumberStyleCollection* nums = FRTFProps->NumberStyles();
    for (int i = 0; nums && i < nums->Count(); ++i) {
        auto* e = dynamic_cast<TWPRTFNumberingStyle*>(nums->Items(i));
        if (!e || !FNumberUsed[e->id()]) continue;
        const QString font = e->Font();
        if (!font.isEmpty() && FontEntryOfName(font) < 0)
            FontList.AddObject(font, StringList::IntToObject(kesto::platform::DEFAULT_CHARSET));
    }
    // The table starts with the plain-text font; text without a font of its
    // own shows in the document's default font, which gets its entry too.
    FDefaultFontEntry = 0;
    QString defaultFont;
    const TWPCharAttr defaults = WPTextDefaults(FRTFDataCollection);
    if (defaults.HasCode(WPAT_CharFont))
        defaultFont = FRTFProps->GetFontName(int32_t(defaults.Value(WPAT_CharFont)));
    if (!defaultFont.trimmed().isEmpty()) {
        FDefaultFontEntry = FontEntryOfName(defaultFont);
        if (FDefaultFontEntry < 0)
            FDefaultFontEntry = FontList.AddObject(
                defaultFont, StringList::IntToObject(kesto::platform::DEFAULT_CHARSET));
    }
    FEmojiFontEntry =
        FontList.AddObject(QLatin1String(WPEmojiFontName), StringList::IntToObject(0));
}

int32_t TWPRTFWriter::FontEntryOfName(const QString& name) const {
    for (int i = 0; i < FontList.Count(); ++i)
        if (kesto::platform::AsciiSameText(FontList.Strings(i), name)) return i;
    return -1;
}

void TWPRTFWriter::NoteColor(int32_t paletteIndex) {
    if (paletteIndex < 0 || paletteIndex > TWPRTFProps::MaxPaletteIndex) return;
    if (size_t(paletteIndex) >= FBaseColorMap.size())
        FBaseColorMap.resize(size_t(paletteIndex) + 1, -1);
    if (FBaseColorMap[size_t(paletteIndex)] >= 0) return;
    FBaseColorMap[size_t(paletteIndex)] = int32_t(FUsedColors.size());
    FUsedColors.push_back(paletteIndex);
}

void TWPRTFWriter::NoteStyleColors(TWPTextStyle* s) {
    if (!s) return;
    uint8_t code = 0;
    int32_t value = 0;
    for (int i = 0; s->_AGetWPAT_GetValue(i, code, value); ++i) {
        switch (code) {
        case WPAT_CharBGColor:
        case WPAT_BGColor:
        case WPAT_FGColor:
            FBackgroundColorUsed = true;
            NoteColor(value);
            break;
        case WPAT_CharColor:
        case WPAT_NumberFONTColor:
        case WPAT_BorderColorL:
        case WPAT_BorderColorT:
        case WPAT_BorderColorR:
        case WPAT_BorderColorB:
        case WPAT_BorderColor:
            NoteColor(value);
            break;
        case WPAT_UnderlineColor:
            NoteColor(value - 1);
            break;
        default:
            break;
        }
    }
}

void TWPRTFWriter::BuildColorTable() {
    FBaseColorMap.clear();
    FUsedColors.clear();
    FBackgroundColorUsed = false;
    TWPAttrCache* cache = FRTFProps->Attributes();
    for (int32_t i = 1; i < cache->CacheCount(); ++i) {
        TWPCharAttr rec;
        if (!cache->GetCharAttr(uint32_t(i), rec)) continue;
        if (rec.HasCode(WPAT_CharColor)) NoteColor(rec.Value(WPAT_CharColor));
        if (rec.HasCode(WPAT_CharBGColor)) {
            FBackgroundColorUsed = true;
            NoteColor(rec.Value(WPAT_CharBGColor));
        }
        if (rec.HasCode(WPAT_UnderlineColor)) NoteColor(rec.Value(WPAT_UnderlineColor) - 1);
    }
    ForEachWrittenParagraph(FRTFDataCollection, WriteOnlySelection ? par_s : nullptr, par_e,
                            [this](TParagraph* p) { NoteStyleColors(p); });
    // Borders without a colour of their own are written black.
    if (FStoreOptions.contains(soWriteDefaultBorderProps)) NoteColor(FRTFProps->BlackColorIndex);
    for (TWPRTFStyleCollection* col :
         {static_cast<TWPRTFStyleCollection*>(FRTFProps->ParStyles()),
          static_cast<TWPRTFStyleCollection*>(FRTFProps->NumberStyles())})
        for (int i = 0; col && i < col->Count(); ++i)
            if (TWPRTFStyleElement* e = col->Items(i)) NoteStyleColors(e->TextStyle());
    // Other programs read a background or highlight of colour 0 as none:
    // where backgrounds are written, the table starts with the empty "auto"
    // entry so that every written colour has a number above 0.
    if (FBackgroundColorUsed && !FUsedColors.empty()) {
        FUsedColors.insert(FUsedColors.begin(), kAutoColorEntry);
        for (int32_t& entry : FBaseColorMap)
            if (entry >= 0) ++entry;
    }
}

int32_t TWPRTFWriter::ColorIndex(int32_t paletteIndex) const {
    if (paletteIndex >= 0 && size_t(paletteIndex) < FBaseColorMap.size() &&
        FBaseColorMap[size_t(paletteIndex)] >= 0)
        return FBaseColorMap[size_t(paletteIndex)];
    return paletteIndex;
}

int32_t TWPRTFWriter::StyleNumber(int32_t styleId) const {
    const auto it = FStyleNumbers.find(styleId);
    return it == FStyleNumbers.end() ? 0 : it->second;
}

int32_t TWPRTFWriter::StyleNumber(const TWPRTFStyleElement* e) const {
    return e ? StyleNumber(e->id()) : 0;
}

// ---- header ------------------------------------------------------------------------

bool TWPRTFWriter::WriteHeader() {
    int32_t size = 0;
    const TWPCharAttr defaults = WPTextDefaults(FRTFDataCollection);
    size = defaults.HasCode(WPAT_CharFontSize) ? int32_t(defaults.Value(WPAT_CharFontSize)) : 0;
    FDefaultFontSize = size > 0 ? size : WPDefaultFontSizeHundredths;
    IndexForWhite = FRTFProps->AddColor(TColor(0xFFFFFF));
    BuildColorTable();
    TTextHeader* header = FRTFDataCollection->Header();

    bool ok = true;
    const bool startTags = !OptNoStartTags() && !FStoreOptions.contains(soNoRTFStartTags);
    if (startTags) {
        ok = Raw("{\\rtf1\\ansi\\deff0");
        if (!FOptUnicode && !FStoreOptions.contains(soUseUnicode))
            ok = ok && Word("\\uc1\\ansicpg", FCodePage);
        ok = ok && Word("\\deftab", header ? header->DefaultTabstop() : 0);
    }
    if (!FStoreOptions.contains(soNoFontTable)) ok = ok && WriteFontTable();
    if (!FStoreOptions.contains(soNoColorTableInRTF)) ok = ok && WriteColorTable();
    if (!OptNoPageInfo() && !FStoreOptions.contains(soNoPageFormatInRTF)) {
        ok = ok && WritePageFormat();
        // The document is laid out with widow and orphan control: other
        // programs know it only by this word (and the styles' below) and
        // else break paragraphs this layout moves whole.
        if (DocumentKeepsWidows()) ok = ok && Word("\\widowctrl");
        // How the notes are numbered, where the document says so (other
        // programs number endnotes in their own way without the word).
        if (header) {
            ok = ok && WriteNoteNumbering("\\ftnn", header->FootnoteNumbering()) &&
                 WriteNoteNumbering("\\aftnn", header->EndnoteNumbering());
        }
    }
    if (!OptOnlyBody() && !FStoreOptions.contains(soNoHeaderText)) {
        DecideHeaderFooter();
        ok = ok && Word("\\endnhere\\sectdefaultcl");
        if (SpecialPG && !FOptNoVerboraProps) ok = ok && Word("\\wpspecialhf");
        if (TitlePG) ok = ok && Word("\\titlepg");
        if (FacingPG) ok = ok && Word("\\facingp");
    }
    ok = ok && Raw("{\\*\\generator ") && Raw(kRTFGenerator) && Raw(";}");
    if (!OptNoVariables() && !FStoreOptions.contains(soNoRTFVariables)) ok = ok && WriteInfo();
    if (!OptNoNumStyles() && !FOptNoNumberProps && !FStoreOptions.contains(soDontSaveListStyle) &&
        !FStoreOptions.contains(soSaveOldPNNumbering))
        ok = ok && WriteListTable();
    if (!OptNoStyles() && !FStoreOptions.contains(soNoStyleTable)) ok = ok && WriteStyleSheet();
    ok = ok && Raw("{");
    FNeedPard = true;
    return ok && !FError;
}

bool TWPRTFWriter::WriteNoteNumbering(const char* word, TWPNoteNumbering numbering) {
    // The endings of the words in the order of TWPNoteNumbering from 1 on.
    static constexpr const char* kEndings[] = {"ar", "ruc", "rlc", "auc", "alc"};
    static_assert(std::size(kEndings) == size_t(WPLastNoteNumbering));
    if (numbering == wpNoteNumberDefault || numbering > WPLastNoteNumbering) return true;
    return Raw(word) && Word(kEndings[size_t(numbering) - 1]);
}

bool TWPRTFWriter::WriteFontTable() {
    bool ok = Raw("{\\fonttbl");
    FFontForeignCodePage.assign(size_t(std::max(FontList.Count(), 0)), 0);
    FFontEscapes.assign(size_t(std::max(FontList.Count(), 0)), kEscapesAsCodePoints);
    for (int i = 0; i < FontList.Count() && ok; ++i) {
        QString name = FontList.Strings(i);
        int charset = int(StringList::ObjectToInt(FontList.Objects(i)));
        if (i != FEmojiFontEntry && TWPRTFProps::_FontIsSymbol(name))
            charset = kesto::platform::SYMBOL_CHARSET;
        // The default character set means the writer's code page: said as
        // that page's own set, since readers take "1" for no known set and
        // then misread every byte from 128 on.
        if (charset == kesto::platform::DEFAULT_CHARSET)
            charset = std::max(CodePageToCharset(FCodePage), 0);
        // Bytes from 128 on in such a font read in its own code page.
        if (charset > kesto::platform::SYMBOL_CHARSET && CharsetToCodePage(charset) != FCodePage)
            FFontForeignCodePage[size_t(i)] = CharsetToCodePage(charset);
        const qsizetype dollar = name.indexOf(QLatin1Char('$'));
        if (dollar >= 0) name = name.left(dollar).trimmed();
        FFontEscapes[size_t(i)] =
            i == FEmojiFontEntry || name == WPEmojiFontInUse() ? kEscapesAsSymbols
            : name.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0 ||
                    name.compare(QLatin1String("Wingdings2"), Qt::CaseInsensitive) == 0
                ? kEscapesAsPlain
                : kEscapesAsCodePoints;
        ok = Raw("{") && Word("\\f", i) && Word("\\fnil") && Word("\\fcharset", charset) &&
             Raw(" ") && WriteTranslatedString(name);
        // The alternative name the document came with, kept for the next
        // reader that lacks the font.
        if (ok && FRTFProps && i != FEmojiFontEntry) {
            const QString alt = FontAltNameOf(FRTFProps, name);
            if (!alt.isEmpty()) ok = Raw("{\\*\\falt ") && WriteTranslatedString(alt) && Raw("}");
        }
        ok = ok && Raw(";}");
    }
    return ok && Raw("}");
}

bool TWPRTFWriter::WriteColorTable() {
    if (FUsedColors.empty()) return true;
    bool ok = Raw("{\\colortbl");
    for (int32_t pal : FUsedColors) {
        if (pal == kAutoColorEntry) {
            ok = ok && Raw(";");
            continue;
        }
        const TColor c = FRTFProps->GetColorTable(pal);
        ok = ok && Raw("\\red") && WriteInteger(c & 0xFF) && Raw("\\green") &&
             WriteInteger((c >> 8) & 0xFF) && Raw("\\blue") && WriteInteger((c >> 16) & 0xFF) &&
             Raw(";");
    }
    return ok && Raw("}");
}

bool TWPRTFWriter::WritePageFormat() {
    TWPRTFSectionProps* s = FRTFDataCollection->Header();
    if (FWritingSection != 0)
        if (TWPRTFSectionProps* own = FRTFDataCollection->GetSectionProps(FWritingSection)) s = own;
    if (!s) return true;
    bool ok = true;
    if (s->Landscape())
        ok = Word(FRTFDataCollection->HasLandscapeSections() ? "\\lndscpsxn" : "\\landscape");
    if (s->MarginMirror()) ok = ok && Word("\\margmirror");
    if (!FOptNoVerboraProps)
        if (TWPPrintParameter* pp = FRTFDataCollection->PrintParameter())
            ok = ok && Word("\\wpprheadfoot", int(pp->PrintHeaderFooter()));
    const char* sxn = FWriteSection ? "sxn" : "";
    if (FWriteSection)
        ok = ok && Word("\\pgwsxn", s->PageWidth()) && Word("\\pghsxn", s->PageHeight());
    else
        ok = ok && Word("\\paperw", s->PageWidth()) && Word("\\paperh", s->PageHeight());
    if (!FWriteSection && FRTFDataCollection->PageStartNumber() != 1)
        ok = ok && Word("\\pgnstart", FRTFDataCollection->PageStartNumber());
    ok = ok && Raw("\\margl") && Word(sxn, s->LeftMargin()) && Raw("\\margr") &&
         Word(sxn, s->RightMargin()) && Raw("\\margt") && Word(sxn, s->TopMargin()) &&
         Raw("\\margb") && Word(sxn, s->BottomMargin());
    ok = ok && Word("\\headery", s->MarginHeader()) && Word("\\footery", s->MarginFooter());
    const TWPPageFrameProps frame = s->PageFrame();
    if (frame.contains(wppag_Enabled)) {
        if (frame.contains(wppag_Header)) ok = ok && Word("\\pgbrdrhead");
        if (frame.contains(wppag_Footer)) ok = ok && Word("\\pgbrdrfoot");
        const std::pair<TWPPageFramePropsItem, const char*> sides[] = {{wppag_Top, "\\pgbrdrt"},
                                                                       {wppag_Bottom, "\\pgbrdrb"},
                                                                       {wppag_Left, "\\pgbrdrl"},
                                                                       {wppag_Right, "\\pgbrdrr"}};
        for (const auto& [item, word] : sides)
            if (frame.contains(item)) ok = ok && Raw(word) && Word("\\brdrw10\\brsp480");
        ok = ok && Word("\\pgbrdropt32");
    }
    return ok;
}

bool TWPRTFWriter::WriteInfo() {
    TWPRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
    if (!vars || vars->Count() == 0) return true;
    bool ok = true;
    auto saved = [](TWPRTFExtraDataItem* v) { return v && v->Options().contains(wpxSaveToRTF); };
    auto isInfo = [](TWPRTFExtraDataItem* v) {
        return v->Mode() == wpxText && v->IsStandardRTFInfo() && !SameText(v->Name(), "generator");
    };
    auto skipped = [](TWPRTFExtraDataItem* v) {
        return v->Mode() == wpxText && SameText(v->Name(), "generator");
    };
    auto skippedDatabases = [](TWPRTFExtraDataItem* v) {
        return v->Mode() == wpxText && SameText(v->Name(), "databases") &&
               v->text() == QLatin1String("DATA,LOOP10,LOOP100");
    };
    bool open = false;
    for (int i = 0; i < vars->Count() && ok; ++i) {
        TWPRTFExtraDataItem* v = vars->Items(i);
        if (!saved(v) || !isInfo(v)) continue;
        if (!open) ok = Raw("{\\info");
        open = true;
        ok = ok && Raw("{\\*\\") && Raw(v->Name().toLower().toLatin1()) && Raw(" ") &&
             WriteTranslatedString(v->text()) && Raw("}") && CRLF();
    }
    if (open) ok = ok && Raw("}");
    open = false;
    for (int i = 0; i < vars->Count() && ok; ++i) {
        TWPRTFExtraDataItem* v = vars->Items(i);
        if (!saved(v) || v->Mode() != wpxText || isInfo(v) || skipped(v) || skippedDatabases(v))
            continue;
        if (!open) ok = Raw("{\\*\\userprops ");
        open = true;
        int type = 30;
        if (v->SubType() == wpxNumber) type = 3;
        if (v->SubType() == wpxBoolean) type = 11;
        if (v->SubType() == wpxDate) type = 64;
        ok = ok && Raw("{\\propname ") && WriteTranslatedString(v->Name().toLower()) && Raw("}") &&
             Word("\\proptype", type) && Raw("{\\staticval ") && WriteTranslatedString(v->text()) &&
             Raw("}") && CRLF();
    }
    if (open) ok = ok && Raw("}");
    open = false;
    for (int i = 0; i < vars->Count() && ok; ++i) {
        TWPRTFExtraDataItem* v = vars->Items(i);
        if (!saved(v) || v->Mode() != wpxData) continue;
        if (!open) ok = Raw("{\\*\\wpbininfo");
        open = true;
        QByteArray data = v->DataBytes();
        ok = ok && Raw("{\\wpbinname ") && WriteTranslatedString(v->Name().toLower()) && Raw("}") &&
             Word("\\proptype", 30) && Raw("{\\wpbindata ") &&
             WriteBuffer(data.constData(), data.size(), true) && Raw("}") && CRLF();
    }
    if (open) ok = ok && Raw("}");
    return ok;
}

int32_t TWPRTFWriter::SingleStyleLevels(int32_t id) const {
    const auto it = FSingleStyleLevels.find(id);
    return it != FSingleStyleLevels.end() ? it->second : 1;
}

bool TWPRTFWriter::WriteLevelEntry(TWPRTFStyleElement* element, int32_t level, bool ownNumber) {
    auto* e = dynamic_cast<TWPRTFNumberingStyle*>(element);
    if (!e) return true;
    TWPTextStyle* ts = e->TextStyle();
    // What follows the number as the level was read: a tab (0), a blank (1)
    // or nothing (2); other programs put a tab where no word says otherwise.
    const int32_t flags = ts->AGetDef(WPAT_NumberFLAGS, 0);
    const int32_t follow = (flags & kNumberFlagFollowNothing) ? 2
                           : (flags & kNumberFlagFollowBlank) ? 1
                                                              : 0;
    bool ok = Word("\\listlevel\\leveljc0\\levelfollow", follow) &&
              Word("\\levelstartat1\\levelindent", e->Indent());
    int32_t v = 0;
    if (ts->AGet(WPAT_Number_SPACE, v)) ok = ok && Word("\\levelspace", v);
    const int nfc = LevelNfc(e->Style());
    ok = ok && Word("\\levelnfc", nfc);
    int32_t fi = 0, li = 0;
    const bool hasFi = ts->AGet(WPAT_IndentFirst, fi), hasLi = ts->AGet(WPAT_IndentLeft, li);
    if (hasFi || hasLi) ok = ok && Word("\\fi", fi) && Word("\\li", li);
    if (ts->AGet(WPAT_Number_STARTAT, v) && v > 0) ok = ok && Word("\\levelstartat", v);
    QString text;
    if (ts->AGetStringProp(WPAT_NumberTEXT, text) && !text.isEmpty()) {
        text = text.left(255);
        ok = ok && Raw("{\\leveltext") && Raw(RTFHexEscape(int(text.size())));
        QByteArray numbers;
        for (qsizetype i = 0; i < text.size() && ok; ++i) {
            const char16_t c = text[i].unicode();
            // Codes 0 to 8 stand for the numbers of levels 1 to 9; every
            // one of them, the first level's 0 too, is listed in
            // \levelnumbers, or other programs show the text without it.
            if (c <= 8) {
                ok = Raw(RTFHexEscape(ownNumber ? std::clamp(level - 1, 0, 8) : int(c)));
                numbers += RTFHexEscape(int(i + 1));
            } else {
                ok = WriteTranslatedString(QString(QChar(c)));
            }
        }
        ok = ok && Raw(";}{\\levelnumbers") && Raw(numbers) && Raw(";}");
    } else if (nfc == kLevelNfcNone) {
        // Only the texts around the number, with no place for one.
        const QString label = (e->TextB() + e->TextA()).left(255);
        ok = ok && Raw("{\\leveltext") && Raw(RTFHexEscape(int(label.size()))) &&
             WriteTranslatedString(label) && Raw(";}{\\levelnumbers;}");
    } else {
        const QString before = e->TextB().left(120), after = e->TextA().left(120);
        ok = ok && Raw("{\\leveltext") &&
             Raw(RTFHexEscape(int(before.size() + after.size() + 1))) &&
             WriteTranslatedString(before) && Raw(RTFHexEscape(std::clamp(level - 1, 0, 8))) &&
             WriteTranslatedString(after) && Raw(";}{\\levelnumbers") &&
             Raw(RTFHexEscape(int(before.size() + 1))) && Raw(";}");
    }
    const QString font = e->Font();
    if (!font.isEmpty()) {
        const int32_t entry = FontEntryOfName(font);
        if (entry >= 0) ok = ok && Word("\\f", entry);
    }
    if (e->Size() > 0) ok = ok && Word("\\fs", e->Size() * 2);
    if (ts->AGet(WPAT_NumberFONTColor, v)) ok = ok && Word("\\cf", ColorIndex(v));
    if (e->UsePrev()) ok = ok && Word("\\levelprev1");
    return ok;
}

bool TWPRTFWriter::WriteListTable() {
    if (FUsedNumberGroups.empty() && FUsedSingleStyles.empty()) return true;
    TWPRTFNumberStyleCollection* nums = FRTFProps->NumberStyles();
    bool ok = Raw("{\\*\\listtable");
    int32_t id = 0;
    // An outline's list; one started again counts from its start at the
    // first level (0: as the style).
    auto groupList = [&](int32_t group, int32_t id, int32_t start) {
        bool written = Word("{\\list\\listtemplateid", id) && CRLF();
        for (int32_t level = 1; level <= 9 && written; ++level) {
            // The level's style the paragraphs use, else the group's first.
            TWPRTFStyleElement* found = nullptr;
            for (int pass = 0; pass < 2 && !found; ++pass)
                for (int i = 0; i < nums->Count() && !found; ++i) {
                    TWPRTFStyleElement* e = nums->Items(i);
                    if (e && e->Group() == group && e->LevelInGroup() == level &&
                        !TWPRTFNumberStyleCollection::IsAbstract(e) &&
                        (pass == 1 || FNumberUsed[e->id()]))
                        found = e;
                }
            if (!found) continue;
            if (start <= 0) FListIds[found->id()] = id;
            written = Raw("{") && WriteLevelEntry(found, level) &&
                      (start <= 0 || level > 1 || Word("\\levelstartat", start)) && Raw("}") &&
                      CRLF();
        }
        return written && Word("\\listid", id) && Raw("}");
    };
    for (int32_t group : FUsedNumberGroups) {
        FGroupListIds[group] = ++id;
        ok = ok && groupList(group, id, 0);
        // Each start again is a list of its own, as other programs count a
        // list on across "\\pnstart".
        const auto restarts = FGroupRestarts.find(group);
        if (restarts == FGroupRestarts.end()) continue;
        for (const int32_t start : restarts->second) {
            FGroupRestartListIds[group].push_back(++id);
            ok = ok && groupList(group, id, start);
        }
    }
    // A list started again counts from its start number (0: as the style).
    auto singleList = [&](int32_t sid, int32_t id, int32_t start) {
        const int32_t levels = SingleStyleLevels(sid);
        auto from = [&]() { return start <= 0 || Word("\\levelstartat", start); };
        if (levels <= 1)
            return Word("{\\list\\listtemplateid", id) && Raw("\\listsimple{") &&
                   WriteLevelEntry(nums->GetStyle(sid), 1) && from() && Raw("}") &&
                   Word("\\listid", id) && Raw("}");
        // A list nested in others (a web page's): its paragraphs keep their
        // level, which other programs read as the nesting, and every level
        // shows the style, so that each program draws the paragraph alike
        // at whatever level it stands.
        bool written = Word("{\\list\\listtemplateid", id) && CRLF();
        for (int32_t level = 1; level <= levels && written; ++level)
            written = Raw("{") && WriteLevelEntry(nums->GetStyle(sid), level, true) && from() &&
                      Raw("}") && CRLF();
        return written && Word("\\listid", id) && Raw("}");
    };
    for (int32_t sid : FUsedSingleStyles) {
        FListIds[sid] = FBaseListIds[sid] = ++id;
        ok = ok && singleList(sid, id, 0);
        // Each start again is a list of its own: other programs count a
        // list from its start, and take "\\pnstart" for the old numbering
        // only.
        const auto restarts = FSingleStyleRestarts.find(sid);
        if (restarts == FSingleStyleRestarts.end()) continue;
        for (const int32_t start : restarts->second) {
            FRestartListIds[sid].push_back(++id);
            ok = ok && singleList(sid, id, start);
        }
    }
    ok = ok && Raw("}{\\*\\listoverridetable");
    for (int32_t i = 1; i <= id; ++i)
        ok = ok && Word("{\\listoverride\\listid", i) && Word("\\listoverridecount0\\ls", i) &&
             Raw("}");
    FUseLSListSyntax = true;
    return ok && Raw("}");
}

bool TWPRTFWriter::DocumentKeepsWidows() const {
    const TWPFormatOptions fo = FRTFDataCollection->FormatOptions();
    return fo.contains(wpfAvoidWidows) || fo.contains(wpfAvoidOrphans);
}

bool TWPRTFWriter::WriteStyleSheet() {
    TWPRTFStyleCollection* styles = FRTFProps->ParStyles();
    if (!styles || FStyleNumbers.empty()) return true;
    bool ok = Raw("{\\stylesheet");
    for (int i = 0; i < styles->Count() && ok; ++i) {
        TWPRTFStyleElement* e = styles->Items(i);
        const int32_t nr = StyleNumber(e);
        if (!nr) continue;
        TWPTextStyle* ts = e->TextStyle();
        const auto run = FRunStyles.find(e->id());
        const bool runsOnly = run != FRunStyles.end() && run->second;
        ok = CRLF() && Word(runsOnly ? "{\\*\\cs" : "{\\s", nr) &&
             WriteParBorders(ts, ts->AGetDef(WPAT_BorderFlags, 0), false) &&
             WriteParAttrs(ts, ParMode::StyleEntry, false) &&
             WriteShading(ts, false, ParMode::StyleEntry) && WriteStyleCharAttrs(ts);
        // Other programs take a paragraph style's widow control from the
        // style alone, not from the document's.
        if (!runsOnly && !(FLastOnOnlyWords & 24) && DocumentKeepsWidows())
            ok = ok && Word("\\widctlpar");
        int32_t outline = 0;
        if (ts->AGet(WPAT_ParIsOutline, outline) && outline > 0) ok = ok && Word("\\toc", outline);
        if (e->IsDefault()) ok = ok && Word("\\sdefault", 1);
        if (ts->Style() > 0 && ts->Style() != e->id())
            if (const int32_t base = StyleNumber(ts->Style())) ok = ok && Word("\\sbasedon", base);
        const QString next = e->NextStyleName();
        if (!next.isEmpty())
            if (const int32_t n = StyleNumber(styles->GetStyle(next)))
                ok = ok && Word("\\snext", n);
        ok = ok && Raw(" ") && WriteTranslatedString(e->Name()) && Raw(";}");
    }
    FCharValid = false;
    return ok && Raw("}") && CRLF();
}

// ---- headers, footers and sections ------------------------------------------------------

void TWPRTFWriter::DecideHeaderFooter() {
    SpecialPG = TitlePG = FacingPG = false;
    odd_pages_def = even_pages_def = false;
    FStandardHeadFoot =
        FOptOnlyStandardHeadFoot || FStoreOptions.contains(soNoVerboraHeaderFooterRTF);
    bool oddEven = false;
    for (int i = 0; i < FRTFDataCollection->Count(); ++i) {
        TWPRTFDataBlock* b = FRTFDataCollection->Items(i);
        if (!b || (b->Kind() != wpIsHeader && b->Kind() != wpIsFooter)) continue;
        switch (b->Range()) {
        case wpraOnLastPage:
        case wpraNotOnFirstAndLastPages:
            SpecialPG = true;
            break;
        case wpraOnFirstPage:
        case wpraNotOnFirstPage:
            TitlePG = true;
            break;
        case wpraOnOddPages:
        case wpraOnEvenPages:
            oddEven = true;
            break;
        default:
            break;
        }
    }
    FacingPG = SpecialPG || oddEven;
    odd_pages_def = even_pages_def = FacingPG;
}

bool TWPRTFWriter::StartElement(TWPRTFDataBlock* Block) {
    if (!Block) return false;
    const TWPPagePropertyKind kind = Block->Kind();
    if (kind != wpIsHeader && kind != wpIsFooter) return false;
    if (OptOnlyBody()) return false;
    if (FStoreOptions.contains(kind == wpIsHeader ? soNoHeaderText : soNoFooterText)) return false;
    if (Block->UsedForSectionID() != FWritingSection && Block->UsedForSectionID() != 0)
        return false;
    if (Block->UsedForSectionID() == 0 && FWritingSection != 0 && !FWrittenBody) {
        // The document's own headers belong before the first section.
    }
    const TWPPagePropertyRange range = Block->Range();
    if (FOptNoVerboraProps && range > wpraOnFirstPage) return false;
    const bool header = kind == wpIsHeader;
    QByteArray word;
    if (FStandardHeadFoot) {
        if (TitlePG && range == wpraOnFirstPage)
            word = "f";
        else if (FacingPG && range == wpraOnOddPages)
            word = "r";
        else if (FacingPG && range == wpraOnEvenPages)
            word = "l";
        else if (range == wpraOnAllPages)
            word = "";
        else
            return false;
    } else {
        switch (range) {
        case wpraOnAllPages:
            word = "";
            break;
        case wpraOnOddPages:
            word = "r";
            break;
        case wpraOnEvenPages:
            word = "l";
            break;
        case wpraOnFirstPage:
            word = "f";
            break;
        default:
            word = "*";
            break;
        }
    }
    bool ok = true;
    if (!FStandardHeadFoot && !Block->Name().isEmpty() && !FOptNoVerboraProps)
        ok = Group("{\\*\\wpelementname{", Block->Name(), "}}");
    if (word == "*")
        ok = ok && Raw(header ? "{\\*\\wpheader" : "{\\*\\wpfooter") && WriteInteger(int(range)) &&
             Raw("{");
    else
        ok = ok && Raw(header ? "{\\header" : "{\\footer") && Raw(word) && Raw("{");
    if (Block->Readonly() && !FOptNoVerboraProps) ok = ok && Word("\\wpreadonly1");
    Block->RenumberText();
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    // A header's first paragraph starts no page, and the body's first
    // paragraph after the header starts none either.
    FBodyParWritten = FFirstParWritten;
    FFirstParWritten = false;
    return ok;
}

bool TWPRTFWriter::EndElement(TWPRTFDataBlock* Block) {
    bool ok = CloseField() && CloseNumberGroup() && Raw("}}") && CRLF();
    FFirstParWritten = FBodyParWritten;
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    if (ok && NeedsFirstPageCopy(Block)) ok = WriteFirstPageCopy(Block);
    return ok;
}

bool TWPRTFWriter::TitlePageOf(int32_t sectionId) const {
    if (sectionId == 0) return TitlePG;
    for (int i = 0; i < FRTFDataCollection->Count(); ++i) {
        const TWPRTFDataBlock* b = FRTFDataCollection->Items(i);
        if (b && b->UsedForSectionID() == sectionId &&
            (b->Kind() == wpIsHeader || b->Kind() == wpIsFooter) && b->Range() == wpraOnFirstPage)
            return true;
    }
    return false;
}

bool TWPRTFWriter::NeedsFirstPageCopy(TWPRTFDataBlock* Block) const {
    // With a title page, readers show on the first page only what is given
    // for it: a header or footer of all pages that the first page shows
    // (it has none of its own of that kind) is given for it as well.
    if (!Block || (Block->Kind() != wpIsHeader && Block->Kind() != wpIsFooter)) return false;
    if (Block->Range() != wpraOnAllPages || !Block->Name().isEmpty()) return false;
    const int32_t section = Block->UsedForSectionID();
    return TitlePageOf(section) &&
           !FRTFDataCollection->Find(Block->Kind(), wpraOnFirstPage, QString(), section);
}

bool TWPRTFWriter::WriteFirstPageCopy(TWPRTFDataBlock* Block) {
    bool ok = Raw(Block->Kind() == wpIsHeader ? "{\\headerf{" : "{\\footerf{");
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    FBodyParWritten = FFirstParWritten;
    FFirstParWritten = false;
    FRTFData = Block;
    par_s = Block->_FFirstPar();
    par_e = nullptr;
    posinpar_s = posinpar_e = 0;
    const int32_t savedLevel = FATableLevel;
    WriteMainText();
    FATableLevel = savedLevel;
    ok = ok && CloseField() && CloseNumberGroup() && Raw("}}") && CRLF();
    FFirstParWritten = FBodyParWritten;
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    return ok && !FError;
}

bool TWPRTFWriter::CloseNumberGroup() {
    if (!FCloseNumberBracket) return true;
    FCloseNumberBracket = false;
    FOpenPNStyle = 0;
    // What the group set is undone with it.
    FCharValid = false;
    return Raw("}");
}

bool TWPRTFWriter::WriteSectionHeaderFooter(int32_t sectionId) {
    // The section's blocks are written with the base walk; the range of the
    // block being written (the body) is kept aside meanwhile.
    TWPRTFDataBlock* savedData = FRTFData;
    TParagraph *savedS = par_s, *savedE = par_e;
    const int32_t savedPs = posinpar_s, savedPe = posinpar_e, savedRun = _runlevel;
    const bool savedComplete = bWritingCompleteText;
    TParagraph* savedPar = WritingPar;
    const uint32_t savedLast = last_charattr_index;
    const int32_t savedTable = FWritingTable;
    FWritingTable = 0;
    WriteElements(sectionId);
    FWritingTable = savedTable;
    FRTFData = savedData;
    par_s = savedS;
    par_e = savedE;
    posinpar_s = savedPs;
    posinpar_e = savedPe;
    _runlevel = savedRun;
    bWritingCompleteText = savedComplete;
    WritingPar = savedPar;
    last_charattr_index = savedLast;
    return !FError;
}

bool TWPRTFWriter::StartsSectionBreak(const TParagraph* par) const {
    return par && par->prop.contains(paprNewSection) && par->SectionID != FWritingSection &&
           FRTFData && FRTFData->Kind() == wpIsBody && FWritingTable == 0;
}

TWPRTFWriter::Columns TWPRTFWriter::ColumnsOf(const TParagraph* par) {
    // Columns are asked for by the paragraphs of the top level.
    while (par && par->ParentPar())
        par = par->ParentPar();
    Columns c;
    if (!par) return c;
    // Reading an attribute does not change the paragraph.
    TParagraph* top = const_cast<TParagraph*>(par);
    c.count = std::clamp(top->AGetDef(WPAT_COLUMNS, 1), 1, 20);
    if (c.count == 1) return c;
    c.space = std::clamp(top->AGetDef(WPAT_COLUMN_X, 720), 0, 14400);
    c.line = (top->AGetDef(WPAT_COLFLAGS, 0) & 1) != 0;
    c.widths = WPColumnWidthsOf(top, c.count);
    return c;
}

bool TWPRTFWriter::WriteColumnWords(const Columns& c) {
    if (c.count <= 1) return true;
    bool ok = Word("\\cols", c.count) && Word("\\colsx", c.space);
    if (c.line) ok = ok && Word("\\linebetcol");
    // Columns of their own widths: each column's width and the space to
    // its right.
    if (int32_t(c.widths.size()) == c.count)
        for (int32_t i = 0; i < c.count; ++i) {
            const TWPColumnWidth& w = c.widths[size_t(i)];
            ok = ok && Word("\\colno", i + 1) && Word("\\colw", w.Width);
            if (i + 1 < c.count) ok = ok && Word("\\colsr", w.SpaceAfter);
        }
    return ok;
}

bool TWPRTFWriter::ChangesColumns(const TParagraph* par) const {
    return par && !par->ParentPar() && FRTFData && FRTFData->Kind() == wpIsBody &&
           FWritingTable == 0 && SectionsOn() && ColumnsOf(par) != FWritingColumns;
}

bool TWPRTFWriter::WriteSectionBreak(TParagraph* par, bool pageBreak, int32_t sectionId) {
    const int32_t id = sectionId >= 0 ? sectionId : par->SectionID;
    TWPRTFSectionProps* s = FRTFDataCollection->GetSectionProps(id);
    bool ok = CloseField() && Word("\\sect") && CloseNumberGroup() && Raw("}") &&
              Word("\\sectd\\ltrsect") && Word(pageBreak ? "\\sbkpage" : "\\sbknone");
    FWritingSection = id;
    FWritingColumns = ColumnsOf(par);
    ok = ok && WriteColumnWords(FWritingColumns);
    if (s) {
        const TWPRTFSectionPropsSelect sel = s->Select();
        if (par->prop.contains(paprPagenrRestart) || sel.contains(wpsec_ResetPageNumber))
            ok = ok && Word("\\pgnrestart");
        if (sel.contains(wpsec_PageSize)) {
            if (s->Landscape()) ok = ok && Word("\\lndscpsxn");
            ok = ok && Word("\\pgwsxn", s->PageWidth()) && Word("\\pghsxn", s->PageHeight());
        }
        if (sel.contains(wpsec_ResetOutlineNums) && !FOptNoVerboraProps)
            ok = ok && Word("\\wpresoutl1");
        if (sel.contains(wpsec_Margins))
            ok = ok && Word("\\marglsxn", s->LeftMargin()) &&
                 Word("\\margrsxn", s->RightMargin()) && Word("\\margtsxn", s->TopMargin()) &&
                 Word("\\margbsxn", s->BottomMargin()) && Word("\\headery", s->MarginHeader()) &&
                 Word("\\footery", s->MarginFooter());
        // The section's own headers and footers are written whether or not
        // it selects all of its own ("sectionpg"): a section that gives only
        // a footer shows the header of the sections before.
        bool ownBlocks = false, firstPage = false;
        for (int i = 0; i < FRTFDataCollection->Count(); ++i) {
            TWPRTFDataBlock* b = FRTFDataCollection->Items(i);
            if (!b || b->UsedForSectionID() != id) continue;
            if (b->Kind() != wpIsHeader && b->Kind() != wpIsFooter) continue;
            ownBlocks = true;
            firstPage = firstPage || b->Range() == wpraOnFirstPage;
        }
        if (ownBlocks) {
            if (sel.contains(wpsec_SelectHeaderFooter)) ok = ok && Word("\\sectionpg");
            if (firstPage) ok = ok && Word("\\titlepg");
        }
        ok = ok && Raw("\\sectdefaultcl{");
        if (ownBlocks && !OptOnlyBody()) ok = ok && WriteSectionHeaderFooter(id);
        if (sel.contains(wpsec_SelectHeaderFooter) && !OptOnlyBody())
            ok = ok && WriteEmptyHeaderFooter(id);
    } else {
        ok = ok && Raw("\\sectdefaultcl{");
    }
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    FCurrParHas.fill(false);
    return ok;
}

bool TWPRTFWriter::WriteEmptyHeaderFooter(int32_t sectionId) {
    // A section with all of its own shows no header or footer it does not
    // give, where other programs show the one of the sections before: the
    // one it does not give is given empty.
    bool ok = true;
    for (const TWPPagePropertyKind kind : {wpIsHeader, wpIsFooter}) {
        const bool header = kind == wpIsHeader;
        if (FStoreOptions.contains(header ? soNoHeaderText : soNoFooterText)) continue;
        if (FRTFDataCollection->Find(kind, wpraOnAllPages, QStringLiteral("*"), sectionId))
            continue;
        ok = ok &&
             Raw(header ? "{\\header{\\pard\\plain\\par}}" : "{\\footer{\\pard\\plain\\par}}") &&
             CRLF();
    }
    FNeedPard = true;
    FNeedPlain = true;
    FCharValid = false;
    return ok;
}

bool TWPRTFWriter::WriteFooter() {
    bool ok = CloseField() && CloseNumberGroup() && Raw("}");
    if (!OptNoStartTags() && !FStoreOptions.contains(soNoRTFStartTags)) ok = ok && Raw("}");
    FontList.Clear();
    FontCharAttrMap.clear();
    return ok;
}

} // namespace verbora
