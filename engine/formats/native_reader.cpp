/*
 * Builds a document from native tag text, one character at a time. Parse runs the loop and sends
 * tags to ReadElement, text and entities to the current paragraph, and encoded object data to a
 * buffer; Dispatch then hands each tag to Standalone, Opening or Closing. These share
 * FCurrentParagraph as the insertion point, the set of open elements, and maps that turn the
 * file's numbers for styles, sections and pairs into those of this document. Lookups happen when a
 * tag is met, so definitions have to precede their use. Damage is repaired and reported where
 * possible, and what was read is kept, unless the input looks like noise.
 */
#include "engine/formats/native_reader.h"

#include "engine/document/base64_stream.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/document_variables.h"
#include "engine/document/environment.h"
#include "engine/document/markup_tag.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/formats/native_format.h"
#include "engine/model/attr_codes.h"
#include "engine/model/html_entities.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"
#include "platform/codepage.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <algorithm>

namespace verbora {

namespace {

constexpr char kClassName[] = "TVERBORAReader";
// Limits how far ReadEntity collects: after this many characters without a known name, the
// ampersand and all that followed it are plain text.
constexpr int kMaxEntityName = 12;
constexpr uint16_t kDefaultParHeight = 10;
// Deeper nesting than any document has: further paragraph elements become
// siblings, so that a hostile file cannot build a tree whose walks exhaust
// the stack.
constexpr int32_t kMaxNesting = 200;

bool SameText(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The character of an entity name, or -1: the names the writer uses are
// answered at once, the rest through the engine's entity table (one-letter
// prefixes of longer names are no entity there).
int EntityCode(const QByteArray& name) {
    // ReadEntity asks again after each added character ("n", "nb", "nbs", "nbsp"), and the first
    // positive answer ends the name. An unfinished name therefore has to give no positive code.
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "nbsp") return 0xA0;
    if (name == "pound") return 0xA3;
    if (name.size() < 2) return -1;
    return HtmlEntityToCode(name);
}

// Control characters that neither the writer nor a text editor puts into a
// file; NUL and form feed are left out, since damaged copies are padded
// with zeros and hand-written files may hold page breaks.
bool IsStrayControl(int32_t c) {
    return c >= 1 && c <= 31 && c != 9 && c != 10 && c != 12 && c != 13;
}
// Random bytes hold about one such control in ten characters; a document,
// even a damaged or hand-written one, next to none. Noise is assumed only
// past both limits, so that a few stray bytes never cost a file.
constexpr int64_t kMinStrayControls = 8;
constexpr int64_t kStrayControlsPerHundred = 1;

// Elements whose data follows their opening tag, and the sections of
// definitions before the text.
bool IsObjectDataElement(const QString& name) {
    return name == QLatin1String("txtobj") || name == QLatin1String("editor");
}

bool IsDataElement(const QString& name) {
    // A variable reads its data while its opening tag is handled, so ReportInputEnd treats it
    // apart from the two elements whose data waits for a closing tag.
    return IsObjectDataElement(name) || name == QLatin1String("variable");
}

bool IsSectionElement(const QString& name) {
    return name == QLatin1String("stylesheet") || name == QLatin1String("numberstyles") ||
           name == QLatin1String("variables");
}

bool IsBase64Char(int32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

} // namespace

TVERBORAReader::TVERBORAReader(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextReader(RTFDataCollection) {}

TVERBORAReader::~TVERBORAReader() = default;

bool TVERBORAReader::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kClassName), Name) || SameText(Name, "VRB") ||
           SameText(Name, "VERBORA");
}

bool TVERBORAReader::AcceptsContents(const QByteArray& Head) {
    // The signature may stand anywhere in the first 500 bytes, so a short lead-in does not hide
    // it. It holds no version number, so other versions are accepted too.
    return Head.left(500).contains(kNativeSignature);
}

const TVerboraReaderWriterClass* TVERBORAReader::Class() {
    // One static record serves all callers; they get a pointer to it and do not own it.
    static const TVerboraReaderWriterClass cls{
        QLatin1String(kClassName), [](const QByteArray& head) { return AcceptsContents(head); },
        [](const QString& name) { return AcceptsFormatName(name); },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<TVERBORAReader>(doc);
        }};
    return &cls;
}

bool TVERBORAReader::LoadedBodyOnly() const {
    return FLoadBodyOnly || OptOnlyBody();
}

// ---- main loop ------------------------------------------------------------------

TParagraph* TVERBORAReader::NewParagraph(int32_t Capacity) {
    // Closing a top-level element leaves no current paragraph. The last top-level one is put back
    // before the base call, so that this call has a place in the list to start from. That is done
    // only while the paragraph belongs to the block being filled, has no follower and has no
    // parent.
    if (!FCurrentParagraph && FLastTopPar && FLastTopPar->BlockLink() == FWorkRTFData &&
        !FLastTopPar->NextPar() && !FLastTopPar->ParentPar())
        FCurrentParagraph = FLastTopPar;
    TParagraph* par = TWPCustomTextReader::NewParagraph(Capacity);
    if (par) FParagraphMade = true;
    if (par && !par->ParentPar()) FLastTopPar = par;
    return par;
}

TWPRTFDataBlock* TVERBORAReader::Parse(QIODevice* datastream) {
    // The base call supplies the block that is returned. The resets after it let one reader be
    // used again, even when an earlier Parse was left by an exception halfway through.
    TWPRTFDataBlock* block = TWPCustomTextReader::Parse(datastream);
    FCharAttrNr.clear();
    FParStyleNr.clear();
    FTagMap.clear();
    FLatestTagEntry.clear();
    FTagEntryOfObject.clear();
    FSectionMap.clear();
    FDataMode = false;
    FData.clear();
    FDataObject = nullptr;
    FOpenMergeField = nullptr;
    FSkipElement.clear();
    FSkipDepth = 0;
    FSectionStarted = false;
    FLastTopPar = nullptr;
    FSectionPar = nullptr;
    FOpenElementPars.clear();
    FInBlockElement = false;
    FOpenDataElement.clear();
    FOpenSection.clear();
    FInputEndReported = false;
    FParagraphMade = false;
    FTagCut = false;
    FPlainChars = 0;
    FStrayControls = 0;
    // Code n is held in bit n - 1, so code 1 is bit 0. Attributes ignored here are dropped
    // wherever "cs" elements are read into Attr().
    int32_t ignored = 0;
    if (OptIgnoreFontSize() || LoadOption(loIgnoreFontSize))
        ignored |= 1 << (WPAT_CharFontSize - 1);
    if (OptIgnoreFonts() || LoadOption(loIgnoreFonts)) ignored |= 1 << (WPAT_CharFont - 1);
    Attr().Clear();
    Attr().SetIgnoredAttr(ignored);
    SetCurrentCharAttr(0);
    SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
    try {
        for (int32_t c; (c = ReadByte()) >= 0;) {
            if (FDataMode) {
                DataModeChar(c);
                continue;
            }
            // Only characters taken by this loop outside data mode are counted. Tags and embedded
            // binary data are read elsewhere, so the bytes of a picture cannot make a document
            // look like noise.
            ++FPlainChars;
            if (IsStrayControl(c)) ++FStrayControls;
            // Tags are parsed even while an element is skipped, because that is how its end is
            // found; text and entities inside it are dropped by the branch after this one.
            if (c == '<') {
                ReadElement();
            } else if (!FSkipElement.isEmpty()) {
                continue;
            } else if (c == '&') {
                const int32_t n = ReadByte();
                if (n == '#') {
                    ReadNumericReference();
                } else {
                    // The character looked at goes back, so that ReadEntity sees the whole name.
                    // At the end of the input there is nothing to put back.
                    if (n >= 0) UnreadChars(1);
                    ReadEntity();
                }
            } else {
                ReadText(c);
            }
        }
    } catch (...) {
        // The stream position is restored on this path too, before the exception goes on to the
        // caller. The noise check further down throws outside this block, which is why the
        // position is restored ahead of it.
        FReadingError = true;
        RestoreStreamPosition();
        throw;
    }
    RestoreStreamPosition();
    if (LooksLikeNoiseOnly()) {
        // Not the format, whatever its first bytes say: the load fails as
        // for any reader that meets an error, and the document stays as it
        // was.
        Report(kMsgNativeNotReadable);
        FReadingError = true;
        throw EWPException(QString::fromLatin1(kMsgNativeNotReadable));
    }
    ReportInputEnd();
    // The maps and FDataObject hold plain pointers to text objects and styles of the document.
    // They are emptied once loading ends, so that none outlives what it points to while the reader
    // waits for its next use.
    FDataMode = false;
    FDataObject = nullptr;
    FData.clear();
    FCharAttrNr.clear();
    FParStyleNr.clear();
    FTagMap.clear();
    FLatestTagEntry.clear();
    FTagEntryOfObject.clear();
    FOpenElementPars.clear();
    return block;
}

bool TVERBORAReader::LooksLikeNoiseOnly() const {
    // Both limits have to be passed. 7 strays in 20 characters are too few by number; 10 in 1000
    // give 1000 > 1000, which is false; 11 in 1000 give 1100 > 1000, which is noise.
    return FStrayControls >= kMinStrayControls &&
           FStrayControls * 100 > FPlainChars * kStrayControlsPerHundred;
}

// A cut file keeps what was read and says so once, naming the innermost
// element the input ended in.
void TVERBORAReader::ReportInputEnd() {
    // Set when embedded binary data came up short, which has already been reported where it was
    // read.
    if (FInputEndReported) return;
    // Base64 data ends with its closing tag only: without it the data is
    // cut, even where "</" was read last.
    if (FDataMode || (IsObjectDataElement(FOpenDataElement) && !FDataBinary)) {
        Report(kMsgNativeDataNotClosed);
        return;
    }
    if (!FSkipElement.isEmpty()) {
        Report(kMsgNativeSkipNotClosed);
        return;
    }
    // Looks from the inside out and stops at the first hit: data element, merge field, the current
    // paragraph and its parents, block element, section. Only paragraphs in FOpenElementPars
    // count, since the reader also makes paragraphs for which the file has no tag. Input that ends
    // inside a table cell is thus reported as "td" and not as "table".
    QString open = FOpenDataElement;
    if (open.isEmpty() && FOpenMergeField) open = QStringLiteral("mergefield");
    for (const TParagraph* p = FCurrentParagraph; open.isEmpty() && p; p = p->ParentPar())
        if (FOpenElementPars.contains(p)) open = WPNativeParagraphTag(p, false);
    if (open.isEmpty() && FInBlockElement) open = QStringLiteral("element");
    if (open.isEmpty()) open = FOpenSection;
    if (!open.isEmpty()) {
        Report(QString::fromLatin1(kMsgNativeInputEndsInside).arg(open));
    } else if (FTagCut) {
        // Between elements: the next one was cut in its tag.
        Report(kMsgNativeInputEndsInsideTag);
    } else if (!FParagraphMade && FPlainChars > 0) {
        // Every document has a paragraph: a file that ends before the
        // first one was cut in its styles or settings.
        Report(kMsgNativeInputEndsBeforeText);
    }
}

void TVERBORAReader::ReadText(int32_t c) {
    // Line ends and tabs in the file are layout, not text, and the codes up to 31 also serve as
    // object placeholders in AttachObject, so plain text must not bring them in. Text between
    // paragraph elements has nowhere to go and is dropped.
    if (c <= 31 || !FCurrentParagraph) return;
    AppendChar(char16_t(c));
}

void TVERBORAReader::ReadEntity() {
    QByteArray name;
    for (;;) {
        const int32_t c = ReadByte();
        if (c < 0 || c == ';' || c <= 32 || name.size() >= kMaxEntityName) {
            // No known entity: "&" and what was collected are text, the
            // character that ended it is read normally.
            if (c >= 0) UnreadChars(1);
            ReadText('&');
            for (char x : name)
                ReadText(uchar(x));
            return;
        }
        name.append(char(c));
        // Testing after every character makes the ";" optional. For "&ltx" the name matches at
        // "lt", the "x" is read, found not to be ";" and put back, and the result is "<" followed
        // by "x".
        const int code = EntityCode(name);
        if (code > 0 && name[0] != '#') {
            if (FCurrentParagraph) {
                if (code > 0xFFFF)
                    AppendWideString(
                        QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1));
                else
                    AppendChar(char16_t(code));
            }
            const int32_t semi = ReadByte();
            if (semi >= 0 && semi != ';') UnreadChars(1);
            return;
        }
    }
}

void TVERBORAReader::ReadNumericReference() {
    // The digits and the optional ";" are consumed before the value and the paragraph are tested,
    // so a reference that cannot be used disappears whole instead of leaving its tail behind as
    // text.
    const int32_t value = ReadInteger();
    const int32_t semi = ReadByte();
    if (semi >= 0 && semi != ';') UnreadChars(1);
    if (value <= 0 || !FCurrentParagraph) return;
    if (value <= 0xFFFF) {
        AppendChar(char16_t(value));
    } else if (value <= 0x10FFFF) {
        // A character beyond the basic plane keeps all its bits.
        const char32_t cp = char32_t(value);
        AppendWideString(QString::fromUcs4(&cp, 1));
    }
    // Values above U+10FFFF are no characters and are left out.
}

void TVERBORAReader::DataModeChar(int32_t c) {
    if (IsBase64Char(c)) {
        FData.append(char(c));
        return;
    }
    if (c == '<') {
        // Only "</" ends the data. The slash goes back because ReadElement expects to start right
        // behind the "<", as it does when the main loop calls it. Any other character after a "<"
        // also goes back and is then judged as data.
        const int32_t n = ReadByte();
        if (n == '/') {
            UnreadChars(1);
            // Data mode ends before the tag is read. The closing tag's handler then picks up FData
            // and FDataObject, which stay as they are until that point.
            FDataMode = false;
            ReadElement();
            return;
        }
        if (n >= 0) UnreadChars(1);
    }
    // Comment brackets, line ends and "=" padding are dropped.
}

void TVERBORAReader::ReadElement() {
    TWPCustomHTMLTag tag;
    tag.ReadCreate(this);
    // The input ended inside the tag (its "<" or name at the very end, or
    // before its ">"): what it would have begun or ended is lost.
    if (CurrChar() == 0xFFFF) FTagCut = true;
    if (tag.Typ() == wpXMLUndefined) {
        // A "<" or "</" that the end of the input cut off is no text: both
        // characters go.
        const int32_t next = ReadByte();
        if (next < 0) return;
        if (next == '/') {
            if (ReadByte() < 0) return;
            UnreadChars(1);
        }
        // The character behind the "<" was only looked at. It goes back, and the main loop reads
        // it as usual after the "<" has been added as text.
        UnreadChars(1);
        if (FSkipElement.isEmpty()) ReadText('<');
        return;
    }
    if (tag.Typ() == wpXMLComment || tag.Typ() == wpXMLStartFragment ||
        tag.Typ() == wpXMLEndFragment || tag.Typ() == wpXMLDocType)
        return;
    if (!FSkipElement.isEmpty()) {
        // Only tags of the skipped name count, so that nested ones are matched. With depth 1 at
        // the start, an inner opening tag gives 2, its closing tag 1, and the outer closing tag 0.
        // Closing still runs for that last tag, because it selects the body again and clears the
        // open-element state.
        if (tag.LowercaseName() != FSkipElement) return;
        if (tag.Typ() == wpXMLOpeningTag) {
            ++FSkipDepth;
        } else if (tag.Typ() == wpXMLClosingTag && --FSkipDepth <= 0) {
            const QString name = FSkipElement;
            FSkipElement.clear();
            FSkipDepth = 0;
            Closing(tag, name);
        }
        return;
    }
    Dispatch(tag);
}

void TVERBORAReader::Dispatch(TWPCustomHTMLTag& tag) {
    QString name = tag.LowercaseName();
    if (name == QLatin1String("dix")) name = QStringLiteral("div");
    switch (tag.Typ()) {
    case wpXMLClosedTag:
    case wpXMLParams:
        Standalone(tag, name);
        break;
    case wpXMLOpeningTag:
        Opening(tag, name);
        break;
    case wpXMLClosingTag:
        Closing(tag, name);
        break;
    default:
        break;
    }
}

void TVERBORAReader::Report(const char* msg) {
    Report(QString::fromLatin1(msg));
}

void TVERBORAReader::Report(const QString& text) {
    // Each problem goes two ways: into the list that stays with the reader and out as a status
    // message while loading runs.
    Problems().Add(text);
    FRTFDataCollection->StatusMsg(kStatusReaderRepair, text);
}

// ---- attribute values -----------------------------------------------------------

QString TVERBORAReader::Normalized(TWPCustomHTMLTag& tag, const char* name) const {
    const QByteArray b = tag.NormalizedParamString(QLatin1String(name), QString(), false);
    return WPAttrTextFormsUseUTF8() ? QString::fromUtf8(b) : kesto::platform::FromCp1252(b);
}

QByteArray TVERBORAReader::AttrText(TWPCustomHTMLTag& tag, bool& abbreviated) const {
    // "wsty" holds the abbreviated attribute names and "wpsty" the long ones; "wsty" wins when
    // both are present. The result is UTF-8 in either text form, which WPNativeReadCharAttrText
    // needs to decode font names.
    abbreviated = tag.HasParam(QStringLiteral("wsty"));
    const QByteArray b = tag.NormalizedParamString(
        abbreviated ? QStringLiteral("wsty") : QStringLiteral("wpsty"), QString(), false);
    return WPAttrTextFormsUseUTF8() ? b : QString::fromLatin1(b).toUtf8();
}

// Replaces the file's number style id in `set` by the id the style has in this document; an NSTY
// attribute takes precedence over the id already in the set. If the file's style 3 became 12 here,
// 12 is stored. An id without a counterpart is deleted, since it could name an unrelated style.
int32_t TVERBORAReader::MapNumberStyleRef(TWPCustomHTMLTag& tag, TWPTextStyle* set) {
    int32_t current = 0;
    const bool has = set->AGet(WPAT_NumberStyle, current);
    const int32_t nsty = tag.ParamValue(QStringLiteral("NSTY"), has ? current : 0);
    if (!has && !tag.HasParam(QStringLiteral("NSTY"))) return 0;
    const int32_t mapped = MapNumberStyle(nsty);
    if (mapped > 0)
        set->ASet(WPAT_NumberStyle, mapped);
    else
        set->ADel(WPAT_NumberStyle);
    return mapped;
}

// ---- standalone elements ----------------------------------------------------------

void TVERBORAReader::Standalone(TWPCustomHTMLTag& tag, const QString& name) {
    if (name == QLatin1String("c")) {
        // An unknown number leaves the current attributes as they are.
        const auto it = FCharAttrNr.constFind(tag.ParamValue(QStringLiteral("nr"), 0));
        if (it != FCharAttrNr.constEnd()) SetCurrentCharAttr(it.value());
    } else if (name == QLatin1String("cs")) {
        ReadCharStyle(tag);
    } else if (name == QLatin1String("hy")) {
        FLastWasHyphen = true;
    } else if (name == QLatin1String("begin")) {
        std::unique_ptr<TWPTextObj> obj = NewObject(tag);
        const int32_t oldTag = tag.ParamValue(QStringLiteral("Tag"), 0);
        // A pair that is not wanted still gets an entry, one without an object. The later "end"
        // tag finds it on top and removes it; without the entry that tag would close some outer
        // pair instead.
        if (!obj || (obj->ObjType() == wpobjMergeField && OptNoMergeFields())) {
            AddTagEntry(oldTag, nullptr);
            return;
        }
        TWPTextObjModes mode = obj->Mode();
        mode.insert(wpobjUsedPairwise);
        mode.insert(wpobjIsOpening);
        mode.erase(wpobjIsClosing);
        obj->SetMode(mode);
        if (tag.HasParam(QStringLiteral("params"))) obj->SetParams(Normalized(tag, "params"));
        const int32_t ch = tag.ParamValue(QStringLiteral("ch"), 1);
        if (!FCurrentParagraph) NewParagraph(0);
        TWPTextObj* raw = AttachObject(std::move(obj), ch, 2, &tag);
        if (!raw) return;
        AddTagEntry(oldTag, raw);
    } else if (name == QLatin1String("end")) {
        EndPair(tag);
    } else if (name == QLatin1String("txtobj")) {
        if (!FCurrentParagraph) return;
        std::unique_ptr<TWPTextObj> obj = NewObject(tag);
        const int32_t oldTag = tag.ParamValue(QStringLiteral("Tag"), 0);
        TWPTextObj* raw =
            AttachObject(std::move(obj), tag.ParamValue(QStringLiteral("ch"), 1), 1, &tag);
        if (!raw) return;
        if (raw->IsOpening()) {
            AddTagEntry(oldTag, raw);
        } else if (raw->IsClosing()) {
            // The closing half takes over the number its opening half was given in AddTagEntry.
            // The file's own number serves only to find that entry, which stays in the map here.
            const int32_t i = LatestTagEntry(oldTag);
            if (i >= 0 && FTagMap[size_t(i)].Obj) raw->SetTag(FTagMap[size_t(i)].NewTag);
        }
    } else if (name == QLatin1String("newsection")) {
        NewSection(tag);
    } else if (name == QLatin1String("globalpageformat")) {
        if (OptNoPageInfo() || LoadedBodyOnly() || LoadOption(loIgnorePageSize)) return;
        const QByteArray css = tag.ParamString(QStringLiteral("wpcss"), QString()).toLatin1();
        // The same element serves two levels: after a "newsection" it formats the current section,
        // before one it formats the document as a whole.
        if (FSectionStarted && FCurrentSectionProps)
            FCurrentSectionProps->ASetWPSS(css);
        else if (FRTFDataCollection->Header())
            FRTFDataCollection->Header()->ASetWPSS(css);
    } else if (name == QLatin1String("standardfont")) {
        // Pasted text must not change the default font of the document that receives it.
        if (Switches.FClipboardOperation || OptNoDefaultFont()) return;
        ReadStandardFont(tag.ParamString(QStringLiteral("wpcss"), QString()));
    } else if (name == QLatin1String("sectionpageformat")) {
        if (LoadedBodyOnly() || LoadOption(loIgnorePageSize) || OptNoPageInfo()) return;
        TWPRTFSectionProps* props = FRTFDataCollection->AddSectionProps();
        if (!props) return;
        props->ASetWPSS(tag.ParamString(QStringLiteral("wpcss"), QString()).toLatin1());
        // The pair holds the new id first and the file's id second. Paragraph and block elements
        // search by the second, so this element has to come before those that refer to the
        // section.
        FSectionMap.emplace_back(props->SectionID(), tag.ParamValue(QStringLiteral("id"), -1));
    } else if (name == QLatin1String("variable")) {
        ReadVariable(tag, false);
    } else if (name == QLatin1String("nstyle")) {
        ReadNumberStyle(tag);
    } else if (name == QLatin1String("pstyle")) {
        ReadParStyle(tag);
    } else if (name == QLatin1String("verbora_format")) {
        LoadingVerboraVersion = tag.ParamValue(QStringLiteral("V"), 0);
    } else {
        // A paragraph written as one element without content.
        const int type = WPParagraphTypeFromTag(name);
        if (type >= 0 || name == QLatin1String("td") || name == QLatin1String("th")) {
            // Running both halves makes the empty paragraph and then closes it, so the insertion
            // point ends up where a separate closing tag would have left it.
            Opening(tag, name);
            Closing(tag, name);
        }
    }
}

// ---- pairs -------------------------------------------------------------------------

void TVERBORAReader::AddTagEntry(int32_t oldTag, TWPTextObj* obj) {
    // FTagMap works as a stack, and entries with the same file tag are chained through
    // PrevSameTag. If tag 5 is opened at index 0 and again at index 2, the latest entry is 2 and
    // its PrevSameTag is 0; popping index 2 makes 0 the latest again. The earlier index has to be
    // read before the new one overwrites it.
    TagEntry e;
    e.OldTag = oldTag;
    e.Obj = obj;
    e.Discarded = obj == nullptr;
    const int32_t index = int32_t(FTagMap.size());
    if (obj) {
        e.NewTag = obj->NewTag();
        e.PrevSameTag = LatestTagEntry(oldTag);
        FLatestTagEntry.insert(oldTag, index);
        FTagEntryOfObject.insert(obj, index);
    }
    FTagMap.push_back(e);
}

int32_t TVERBORAReader::LatestTagEntry(int32_t oldTag) const {
    return FLatestTagEntry.value(oldTag, -1);
}

void TVERBORAReader::PopTagEntry() {
    if (FTagMap.empty()) return;
    const TagEntry& e = FTagMap.back();
    // Discarded decides here, not Obj: an entry whose object was forgotten along with its
    // paragraph is still part of the chain and has to be taken out of it.
    if (!e.Discarded) {
        // The last entry is the latest of its tag.
        if (e.PrevSameTag >= 0)
            FLatestTagEntry.insert(e.OldTag, e.PrevSameTag);
        else
            FLatestTagEntry.remove(e.OldTag);
    }
    if (e.Obj) FTagEntryOfObject.remove(e.Obj);
    FTagMap.pop_back();
}

// The closing half of the latest pair opened under the file's tag. A pair
// whose opening half went with its paragraph gets none: a closing half on
// its own would stand for a pair that no longer exists.
void TVERBORAReader::EndPair(TWPCustomHTMLTag& tag) {
    if (FTagMap.empty()) return;
    // A discarded entry on top means that this tag ends the dropped pair. Its number is not
    // compared, because pairs are expected to close from the inside out.
    if (FTagMap.back().Discarded) {
        PopTagEntry();
        return;
    }
    const int32_t i = LatestTagEntry(tag.ParamValue(QStringLiteral("Tag"), 0));
    if (i < 0) return;
    if (TWPTextObj* open = FTagMap[size_t(i)].Obj) {
        auto obj = std::make_unique<TWPTextObj>();
        obj->SetObjType(open->ObjType());
        obj->SetName(open->Name());
        obj->SetSource(open->StoredSource());
        TWPTextObjModes mode = open->Mode();
        mode.erase(wpobjIsOpening);
        mode.insert(wpobjIsClosing);
        obj->SetMode(mode);
        obj->SetTag(FTagMap[size_t(i)].NewTag);
        if (!FCurrentParagraph) NewParagraph(0);
        // Unless "ch" names another placeholder, an opening half uses character 2, a closing half
        // 3 and a single object 1.
        AttachObject(std::move(obj), tag.ParamValue(QStringLiteral("ch"), 1), 3);
    }
    // Only the top entry can go. Taking one from the middle, as overlapping pairs would ask for,
    // would shift the indexes that FLatestTagEntry and FTagEntryOfObject hold.
    if (size_t(i) + 1 == FTagMap.size()) PopTagEntry();
}

// The reader is about to delete `par`: nothing it keeps may point to the
// paragraph or to its objects afterwards.
void TVERBORAReader::ForgetParagraph(TParagraph* par) {
    TWPCustomTextReader::ForgetParagraph(par);
    if (FLastTopPar == par) FLastTopPar = nullptr;
    if (FSectionPar == par) FSectionPar = nullptr;
    FOpenElementPars.remove(par);
    // Object slots are numbered from 1. For a pair's opening half only the pointer in FTagMap is
    // cleared and the entry stays, so the later "end" tag still finds its entry and adds nothing.
    for (int32_t slot = 1; slot <= par->ObjectSlotCount(); ++slot) {
        const TWPTextObj* obj = par->ObjectSlot(slot);
        if (!obj) continue;
        if (obj == FDataObject) FDataObject = nullptr;
        if (obj == FOpenMergeField) FOpenMergeField = nullptr;
        if (const auto it = FTagEntryOfObject.constFind(obj); it != FTagEntryOfObject.constEnd()) {
            FTagMap[size_t(it.value())].Obj = nullptr;
            FTagEntryOfObject.erase(it);
        }
    }
}

void TVERBORAReader::ReadStandardFont(const QString& value) {
    QString text = value;
    // Repairs a value an older writer damaged by writing the font size
    // as money ("Arial$11,00$").
    const qsizetype firstDollar = text.indexOf(QLatin1Char('$'));
    if (firstDollar >= 0 && text.size() >= 2 && text[text.size() - 2] == QLatin1Char('$')) {
        const qsizetype lastColon = text.lastIndexOf(QLatin1Char(':'));
        const qsizetype from = lastColon + 2;
        const qsizetype len = std::max<qsizetype>(0, text.size() - 2 - from);
        text = text.left(firstDollar) + QLatin1Char('\'') + QStringLiteral(";CharFontSize:") +
               (from <= text.size() ? text.mid(from, len) : QString());
    }
    const QByteArray bytes = text.toUtf8();
    if (TWPOwnedCharAttrInterface* def = FRTFDataCollection->DefaultAttr())
        WPNativeReadCharAttrText(*def, bytes, false);
    // The font and size are the document's own: text without them is
    // drawn in them wherever the caret goes.
    if (TWPOwnedCharAttrInterface* plain = FRTFDataCollection->ANSITextAttr()) {
        // Reading clears its target first, so the text goes into a temporary record. Only font,
        // charset and size are copied from there, which keeps the other attributes of the plain
        // text record.
        TWPOwnedCharAttrInterface read(FRTFDataCollection);
        WPNativeReadCharAttrText(read, bytes, false);
        for (uint8_t code : {WPAT_CharFont, WPAT_CharCharset, WPAT_CharFontSize}) {
            int32_t v = 0;
            if (read.GetIntValue(code, v)) plain->SetIntValue(code, v);
        }
    }
}

void TVERBORAReader::ReadCharStyle(TWPCustomHTMLTag& tag) {
    bool abbreviated = false;
    // Starts from an empty record, so nothing of the previous style carries over when the tag has
    // no attribute text.
    Attr().Clear();
    if (tag.HasParam(QStringLiteral("wsty")) || tag.HasParam(QStringLiteral("wpsty"))) {
        const QByteArray text = AttrText(tag, abbreviated);
        WPNativeReadCharAttrText(Attr(), text, abbreviated);
    }
    const int32_t base = tag.ParamValue(QStringLiteral("base"), 0);
    if (base > 0)
        if (TWPRTFStyleElement* e = FParStyleNr.value(base, nullptr))
            Attr().SetCharStyleSheet(e->id());
    // The filled record is turned into an index, which becomes current at once and is filed under
    // "nr". Later "c" elements and the "cs" attribute of paragraphs reach the same attributes
    // through that number.
    const uint32_t index = Attr().CharAttr();
    SetCurrentCharAttr(index);
    FCharAttrNr.insert(tag.ParamValue(QStringLiteral("nr"), 0), index);
}

void TVERBORAReader::ReadNumberStyle(TWPCustomHTMLTag& tag) {
    const int32_t nid = tag.ParamValue(QStringLiteral("nid"), 0);
    const int32_t fileId = nid >= 1 ? nid : tag.ParamValue(QStringLiteral("id"), 0);
    if (fileId <= 0) return;
    TWPRTFNumberStyleCollection* col = FRTFProps ? FRTFProps->NumberStyles() : nullptr;
    if (!col) return;
    const int before = col->Count();
    // The style is added first, because its text has to be applied before it can be compared.
    // `before` keeps the earlier count, so the comparison is limited to the styles that were there
    // already.
    TWPRTFStyleElement* e = col->Add(QString());
    const int32_t group = tag.HasParam(QStringLiteral("ngroup"))
                              ? tag.ParamValue(QStringLiteral("ngroup"), 0)
                              : tag.ParamValue(QStringLiteral("group"), 0);
    e->SetGroup(group);
    e->SetLevelInGroup(tag.ParamValue(QStringLiteral("level"), 0));
    bool abbreviated = false;
    const QByteArray text = AttrText(tag, abbreviated);
    e->TextStyle()->ASetWPSS(text, false, abbreviated);
    const QString name = Normalized(tag, "name");
    if (!name.isEmpty()) e->SetName(name);
    if (tag.ParamValue(QStringLiteral("abstract"), 0) > 0)
        if (auto* ns = dynamic_cast<TWPRTFNumberingStyle*>(e)) ns->SetIsAbstract(true);
    // A style outside any group is settled at once: if file id 4 equals existing style 2, the new
    // element is deleted and 4 maps to 2. Grouped styles are handed over with their element and
    // wait for MergeNumberStyles, which runs when the "numberstyles" section closes.
    if (group < 1) {
        if (TWPRTFStyleElement* same = col->FindEqual(e, before - 1); same && same != e) {
            const int32_t existing = same->id();
            col->DeleteElement(e);
            AddNumberMap(fileId, existing, nullptr);
            return;
        }
        AddNumberMap(fileId, e->id(), nullptr);
        return;
    }
    AddNumberMap(fileId, e->id(), e);
}

void TVERBORAReader::ReadParStyle(TWPCustomHTMLTag& tag) {
    if (OptOnlyBody()) return;
    TWPRTFStyleCollection* styles = FRTFProps ? FRTFProps->ParStyles() : nullptr;
    if (!styles) return;
    const int32_t nr = tag.ParamValue(QStringLiteral("nr"), 0);
    const QString name = Normalized(tag, "name");
    TWPRTFStyleElement* e = name.isEmpty() ? nullptr : styles->FindStyle(name);
    const bool existed = e != nullptr;
    if (!e && !OptNoStyles() && !LoadOption(loIgnoreUnknownStyles) &&
        !LoadOption(loIgnoreStylesheet) && !name.isEmpty())
        e = styles->Add(name);
    if (!e) return;
    // Recorded before the options are tested. Paragraphs that name this number in "base" then find
    // the existing style even when the file's definition of it is not applied.
    FParStyleNr.insert(nr, e);
    if (existed && LoadOption(loDontOverwriteExistingStyles)) return;
    if (OptNoStyles() || LoadOption(loIgnoreStylesheet)) return;
    TWPTextStyle* ts = e->TextStyle();
    bool abbreviated = false;
    const QByteArray text = AttrText(tag, abbreviated);
    ts->ASetWPSS(text, false, abbreviated, true);
    MapNumberStyleRef(tag, ts);
    const int32_t base = tag.ParamValue(QStringLiteral("base"), 0);
    // The base has to be defined earlier in the file to be found. A style that names itself is
    // ignored, as it would otherwise be its own base.
    if (TWPRTFStyleElement* b = FParStyleNr.value(base, nullptr); b && b != e)
        ts->ASetBaseStyle(b->id());
    if (tag.ParamValue(QStringLiteral("default"), 0) > 0) e->SetIsDefault(true);
    if (tag.HasParam(QStringLiteral("next"))) e->SetNextStyleName(Normalized(tag, "next"));
}

void TVERBORAReader::ReadVariable(TWPCustomHTMLTag& tag, bool opening) {
    if (OptNoVariables() || LoadOption(loDontLoadRTFVariables)) return;
    TWPRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
    if (!vars) return;
    const QString name = tag.ParamString(QStringLiteral("name"), QString());
    if (!opening) {
        if (OptDontAddRTFVariables() || Switches.FClipboardOperation) return;
        vars->AddString(name, Normalized(tag, "text"), false);
        return;
    }
    if (tag.ParamEqual(QStringLiteral("data"), QStringLiteral("binary"))) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadWrite);
        // The data is taken from the input right here and not through FDataMode, so the main loop
        // goes on behind it.
        ReadBase64Block(&buf);
        vars->AddStreamItem(name)->Setdata(&buf);
    } else if (tag.ParamEqual(QStringLiteral("data"), QStringLiteral("ansi"))) {
        vars->AddString(name, tag.ParamString(QStringLiteral("text"), QString()), false);
    }
}

void TVERBORAReader::NewSection(TWPCustomHTMLTag& tag) {
    // An empty current paragraph is used for the section start, which avoids leaving a blank one
    // in front of it.
    if (!FCurrentParagraph || FCurrentParagraph->CharCount > 0) NewParagraph(0);
    TParagraph* par = FCurrentParagraph;
    if (!par) return;
    // The page break is left out for a paragraph with neither predecessor nor parent: it starts
    // the text already, and a break there would have nothing before it.
    if (!OptNoPageBreaks() && tag.ParamValue(QStringLiteral("pagebreak"), 1) == 1 &&
        (par->PrevPar() || par->ParentPar()))
        par->prop.insert(paprNewPage);
    const int32_t id = par->StartNewSection(false);
    FCurrentSectionProps = id > 0 ? FRTFDataCollection->GetSectionProps(id) : nullptr;
    FSectionStarted = true;
    par->prop.insert(paprCanRemoveInAppend);
    // Remembered so that the next paragraph element fills this empty paragraph instead of becoming
    // its child.
    FSectionPar = par;
}

// ---- opening and closing elements -----------------------------------------------

void TVERBORAReader::Opening(TWPCustomHTMLTag& tag, const QString& name) {
    // Noted before any option can drop the element, so that ReportInputEnd can name it if the
    // input stops inside. The matching closing tag clears it.
    if (IsDataElement(name)) FOpenDataElement = name;
    if (IsSectionElement(name)) FOpenSection = name;
    if (name == QLatin1String("element")) {
        ReadBlockElement(tag);
    } else if (name == QLatin1String("foot")) {
        FSkipElement = name;
        FSkipDepth = 1;
    } else if (name == QLatin1String("template")) {
        if (FCurrentParagraph && FCurrentParagraph->ParagraphType() == wpIsTable)
            FCurrentParagraph->prop.insert(paprGridTable);
    } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
        // Has to come first: StartParagraph puts the cell under the current paragraph, which
        // should by then be a row.
        RepairTableRow();
        StartParagraph(tag, wpIsSTDPar, true);
        if (FCurrentParagraph && name == QLatin1String("th"))
            FCurrentParagraph->prop.insert(paprIsHeader);
    } else if (name == QLatin1String("mergefield")) {
        if (OptNoMergeFields() || !FCurrentParagraph) return;
        QString field = tag.ParamString(QStringLiteral("name"), QString());
        FOpenMergeField = AppendTextObject(wpobjMergeField, field, false, true,
                                           tag.ParamString(QStringLiteral("command"), QString()));
        if (FOpenMergeField) FOpenMergeField->NewTag();
    } else if (name == QLatin1String("txtobj")) {
        std::unique_ptr<TWPTextObj> obj = NewObject(tag);
        if (!FCurrentParagraph) NewParagraph(0);
        TWPTextObj* raw =
            AttachObject(std::move(obj), tag.ParamValue(QStringLiteral("anchor"), 1), 1, &tag);
        // Runs even when no object could be attached. The data still has to be consumed, or it
        // would end up as text; EmbedObjectData discards it when there is no object.
        ObjectDataStart(tag);
        FDataObject = raw;
    } else if (name == QLatin1String("editor")) {
        FEditorClass = Normalized(tag, "classname");
        FEditorName = Normalized(tag, "name");
        // With parent "obj" the editor belongs to a text object placed in the line; otherwise it
        // belongs to the current paragraph itself.
        FEditorOfObject = tag.ParamEqual(QStringLiteral("parent"), QStringLiteral("obj"));
        TWPTextObj* raw = nullptr;
        if (FEditorOfObject) {
            if (!FCurrentParagraph) NewParagraph(0);
            raw =
                AttachObject(NewObject(tag), tag.ParamValue(QStringLiteral("anchor"), 1), 1, &tag);
        }
        ObjectDataStart(tag);
        FDataObject = raw;
    } else if (name == QLatin1String("variable")) {
        ReadVariable(tag, true);
    } else {
        const int type = WPParagraphTypeFromTag(name);
        if (type >= 0) StartParagraph(tag, TWPParagraphType(type), false);
    }
}

void TVERBORAReader::ObjectDataStart(TWPCustomHTMLTag& tag) {
    FData.clear();
    FDataKind = tag.ParamString(QStringLiteral("data"), QString());
    FDataType = Normalized(tag, "type");
    // A kind that ends in "-embedded" means raw bytes directly behind the tag, with their number
    // in "size"; a negative number counts as 0. Any other kind is base64 text, which the main loop
    // collects until "</".
    FDataBinary = FDataKind.contains(QLatin1String("-embedded"), Qt::CaseInsensitive);
    if (FDataBinary) {
        const int64_t size = std::max(0, tag.ParamValue(QStringLiteral("size"), 0));
        QBuffer buf(&FData);
        buf.open(QIODevice::WriteOnly);
        // Reading stops at the end of the input, so the size never allocates
        // more than the input holds; a size beyond it is a cut file.
        if (!ReadBytesToStream(&buf, size, false)) {
            Report(kMsgNativeDataNotClosed);
            // Keeps ReportInputEnd from adding a second message about the same cut.
            FInputEndReported = true;
        }
    } else {
        FDataMode = true;
    }
}

void TVERBORAReader::Closing(TWPCustomHTMLTag& tag, const QString& name) {
    (void)tag;
    if (name == FOpenDataElement) FOpenDataElement.clear();
    if (name == FOpenSection) FOpenSection.clear();
    if (name == QLatin1String("element") || name == QLatin1String("foot")) {
        FInBlockElement = false;
        // The last top-level paragraph lies in the block that is being left, so new body
        // paragraphs must not continue from it.
        FLastTopPar = nullptr;
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        if (name == QLatin1String("foot")) {
            // Finds the place where reading goes on: the last top-level paragraph, then the last
            // child on each level below it. If the text ends in a table, that is the last cell of
            // its last row.
            TParagraph* p = FRTFData ? FRTFData->_FFirstPar() : nullptr;
            while (p && p->NextPar())
                p = p->NextPar();
            while (p && p->ChildPar()) {
                p = p->ChildPar();
                while (p->NextPar())
                    p = p->NextPar();
            }
            FCurrentParagraph = p;
        }
    } else if (name == QLatin1String("numberstyles")) {
        MergeNumberStyles();
    } else if (name == QLatin1String("template")) {
        TParagraph* table = FCurrentParagraph;
        if (table && table->ParagraphType() == wpIsTable && table->ChildPar()) {
            TParagraph* first = table->ChildPar();
            // What was read inside the element becomes the table's template. It is unlinked first,
            // so that the same paragraphs do not also count as rows of the table.
            first->UnlinkParagraphList();
            table->SetTemplatePar(first);
        }
    } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
        TParagraph* row = FCurrentParagraph ? FCurrentParagraph->ParentPar() : nullptr;
        if (row && row->ParagraphType() == wpIsTableRow) {
            // The level counter and the current paragraph have to move together. The row itself
            // stays open for its next cell.
            FOpenElementPars.remove(FCurrentParagraph);
            FCurrentParagraph = row;
            --FParLevel;
        } else {
            Report(kMsgNativeTDMissing);
        }
    } else if (name == QLatin1String("mergefield")) {
        if (OptNoMergeFields() || !FCurrentParagraph || !FOpenMergeField) return;
        // The closing half copies name and source from the opening one and shares its tag, which
        // is what ties the two together.
        if (TWPTextObj* close = AppendTextObject(wpobjMergeField, FOpenMergeField->Name(), true,
                                                 true, FOpenMergeField->StoredSource()))
            close->SetTag(FOpenMergeField->Tag());
        FOpenMergeField = nullptr;
    } else if (name == QLatin1String("txtobj")) {
        EmbedObjectData();
    } else if (name == QLatin1String("editor")) {
        ApplyEditorData();
    } else if (name == QLatin1String("table")) {
        TParagraph* p = FCurrentParagraph;
        if (p && p->ParagraphType() != wpIsTable) {
            // Climbs to the nearest enclosing table, so cells and rows without closing tags do no
            // harm. From an open cell the path is cell, row, table; cell and row leave the open
            // set, and EndParagraphElement then closes the table itself.
            TParagraph* table = p;
            while (table && table->ParagraphType() != wpIsTable)
                table = table->ParentPar();
            if (table) {
                // The rows and cells left open inside the table end with it.
                for (TParagraph* q = p; q != table; q = q->ParentPar())
                    FOpenElementPars.remove(q);
                // A row the file left open without cells goes.
                TParagraph* last = table->ChildPar();
                while (last && last->NextPar())
                    last = last->NextPar();
                if (last && last->ParagraphType() == wpIsTableRow && !last->ChildPar()) {
                    // The reader is told before the row is deleted, while the pointers it keeps
                    // can still be compared with it.
                    ParagraphsDeleting(last, TDeletedRange::kOnlyThis);
                    last->DeleteParagraph();
                }
                FCurrentParagraph = table;
            }
        }
        EndParagraphElement();
    } else if (WPParagraphTypeFromTag(name) >= 0) {
        EndParagraphElement();
    }
}

void TVERBORAReader::EndParagraphElement() {
    if (!FCurrentParagraph) return;
    FOpenElementPars.remove(FCurrentParagraph);
    // On the top level there is no parent to return to. With no current paragraph, text up to the
    // next element is dropped, and NewParagraph later continues from FLastTopPar.
    if (!EndChildLevel()) FCurrentParagraph = nullptr;
}

void TVERBORAReader::ReadBlockElement(TWPCustomHTMLTag& tag) {
    // Both pointers belong to the block being left, so paragraphs of the new block must not
    // continue from them.
    FLastTopPar = nullptr;
    FSectionPar = nullptr;
    FInBlockElement = true;
    const int kind = WPPagePropertyKindFromName(tag.ParamString(QStringLiteral("kind"), QString()));
    const TWPPagePropertyKind k = kind < 0 ? wpIsOwnerSelected : TWPPagePropertyKind(kind);
    // Unwanted headers and footers are skipped up to their closing tag, so their paragraphs cannot
    // land in the body.
    if ((k == wpIsHeader || k == wpIsFooter) &&
        (FLoadBodyOnly || LoadOption(loIgnoreHeaderFooter) || OptOnlyBody())) {
        FSkipElement = QStringLiteral("element");
        FSkipDepth = 1;
        return;
    }
    if (k == wpIsBody || k == wpIsLoadedBody) {
        // The body is always the loaded block.
        SelectTextBlock(wpIsBody, wpraOnAllPages, QString());
        return;
    }
    const int32_t section = tag.ParamValue(QStringLiteral("section"), 0);
    const bool appendNew = section != 0;
    if (!SelectTextBlockFromTag(&tag, k, QString(), appendNew)) Report(kMsgNativeWrongElement);
    // Translates the file's section number: with the pair 12, 3 in FSectionMap, section 3 becomes
    // 12. A number without a pair leaves the block as it was selected.
    if (FWorkRTFData && section != 0) {
        for (const auto& [newId, fileId] : FSectionMap)
            if (fileId == section) {
                FWorkRTFData->SetUsedForSectionID(newId);
                break;
            }
    }
    // The block receives the element's paragraphs only: the empty
    // paragraph a cleared block keeps goes.
    if (FWorkRTFData && FWorkRTFData->Empty()) {
        ParagraphsDeleting(FWorkRTFData->_FFirstPar(), TDeletedRange::kWithFollowing);
        FWorkRTFData->Clear(true);
    }
    if (!FWorkRTFData) {
        // No block takes the text (body-only loading): skip it whole.
        FSkipElement = QStringLiteral("element");
        FSkipDepth = 1;
    }
}

// ---- paragraphs ---------------------------------------------------------------------

void TVERBORAReader::StartParagraph(TWPCustomHTMLTag& tag, TWPParagraphType type, bool cell) {
    // Paragraph elements start from no character attributes; "cs" gives
    // the paragraph its own.
    SetCurrentCharAttr(0);
    // Counts the current paragraph and its parents, and stops at the limit so that the walk itself
    // stays short. At a depth of 200 the new paragraph becomes a sibling instead of a child.
    int32_t depth = 0;
    for (TParagraph* p = FCurrentParagraph; p && depth < kMaxNesting; p = p->ParentPar())
        ++depth;
    TParagraph* par = nullptr;
    if (FSectionPar && FCurrentParagraph == FSectionPar && FSectionPar->CharCount == 0 &&
        !FSectionPar->ChildPar())
        par = FSectionPar;
    else
        par = !FCurrentParagraph || depth >= kMaxNesting ? NewParagraph(0) : NewChildParagraph(0);
    // Cleared in either case: only the first paragraph element after a "newsection" may take over
    // its paragraph.
    FSectionPar = nullptr;
    if (!par) return;
    FOpenElementPars.insert(par);
    par->_DefaultHeight = kDefaultParHeight;
    par->SetParagraphType(type);
    if (cell) par->prop.insert(paprIsTable);
    ApplyParagraphAttributes(tag, par);
}

void TVERBORAReader::ApplyParagraphAttributes(TWPCustomHTMLTag& tag, TParagraph* par) {
    const int32_t cs = tag.ParamValue(QStringLiteral("cs"), 0);
    if (cs != 0) {
        const auto it = FCharAttrNr.constFind(cs);
        if (it != FCharAttrNr.constEnd()) par->SetLoadedCharAttr(it.value());
    }
    TParProp props = par->prop;
    WPNativeApplyMode(props, uint32_t(tag.ParamValue(QStringLiteral("mode"), 0)),
                      OptNoPageBreaks());
    par->prop = props;
    const int32_t section = tag.ParamValue(QStringLiteral("section"), 0);
    if (section != 0)
        for (const auto& [newId, fileId] : FSectionMap)
            if (fileId == section) {
                par->prop.insert(paprNewSection);
                par->SectionID = newId;
                break;
            }
    bool abbreviated = false;
    const QByteArray text = AttrText(tag, abbreviated);
    if (!text.isEmpty()) par->ASetWPSS(text, false, abbreviated, true);
    // Has to follow the attribute text, since that text may have set a number style under the
    // file's id, which is translated here.
    MapNumberStyleRef(tag, par);
    int32_t boxWidth = 0;
    if (par->AGet(WPAT_BoxWidth, boxWidth) && boxWidth < 0) par->ADel(WPAT_BoxWidth);
    if (OptIgnoreKeepN()) par->ADel(WPAT_ParKeepN);
    if (!OptNoStyles() && !OptBaseText()) {
        const int32_t base = tag.ParamValue(QStringLiteral("base"), 0);
        if (TWPRTFStyleElement* e = FParStyleNr.value(base, nullptr)) par->ASetBaseStyle(e->id());
    }
    const QString name = Normalized(tag, "name");
    if (!name.isEmpty()) par->SetName(name);
    // Comes after "base", so a class that names a known style replaces the base style set by
    // number.
    const QString cls = tag.ParamString(QStringLiteral("class"), QString());
    if (!cls.isEmpty() && FRTFProps && FRTFProps->ParStyles())
        if (TWPRTFStyleElement* e = FRTFProps->ParStyles()->FindStyle(cls))
            par->ASetBaseStyle(e->id());
}

void TVERBORAReader::RepairTableRow() {
    TParagraph* cur = FCurrentParagraph;
    // There are three cases. A current row needs nothing; a cell still open inside a row is closed
    // by stepping up to that row; otherwise the missing row is made under the current table, and
    // when there is no paragraph at all, the table is made first.
    if (cur && cur->ParagraphType() == wpIsTableRow) return;
    if (cur && cur->ParentPar() && cur->ParentPar()->ParagraphType() == wpIsTableRow) {
        FOpenElementPars.remove(cur);
        FCurrentParagraph = cur->ParentPar();
        --FParLevel;
        Report(kMsgNativeEndTDMissing);
        return;
    }
    Report(kMsgNativeTRMissing);
    if (!cur) {
        if (TParagraph* t = NewParagraph(0)) t->SetParagraphType(wpIsTable);
        cur = FCurrentParagraph;
    }
    if (cur && cur->ParagraphType() == wpIsTable)
        if (TParagraph* r = NewChildParagraph(0)) r->SetParagraphType(wpIsTableRow);
}

// ---- text objects ---------------------------------------------------------------------

std::unique_ptr<TWPTextObj> TVERBORAReader::NewObject(TWPCustomHTMLTag& tag) {
    auto obj = std::make_unique<TWPTextObj>();
    bool abbreviated = false;
    try {
        obj->ASetWPSS(AttrText(tag, abbreviated));
    } catch (const std::exception&) {
        // An object whose text form cannot be applied is left out.
        return nullptr;
    }
    if (tag.HasParam(QStringLiteral("source"))) obj->SetSource(Normalized(tag, "source"));
    if (tag.HasParam(QStringLiteral("params"))) obj->SetParams(Normalized(tag, "params"));
    const QString cls = Normalized(tag, "class");
    if (!cls.isEmpty()) obj->SetStyleName(cls);
    const QString extra = Normalized(tag, "extra");
    if (!extra.isEmpty()) {
        obj->MakeExtra(true);
        obj->Extra()->SetText(extra);
    }
    return obj;
}

TWPTextObj* TVERBORAReader::AttachObject(std::unique_ptr<TWPTextObj> obj, int32_t ch,
                                         char16_t fallback, TWPCustomHTMLTag* tag) {
    TParagraph* par = FCurrentParagraph;
    if (!par || !obj) return nullptr;
    // Only the placeholder characters may carry an object.
    const char16_t placeholder = (ch >= 1 && ch <= 31) ? char16_t(ch) : fallback;
    const int32_t before = par->CharCount;
    AppendChar(placeholder);
    // Appending may leave the paragraph without the new character. The object is attached only if
    // the count grew by exactly one, because `before` then is the position of its placeholder.
    if (par->CharCount != before + 1) return nullptr;
    const int32_t slot = obj->Attach(par);
    if (slot <= 0) {
        // Without a slot the placeholder goes again, and the object is freed with its unique_ptr.
        // After a successful attach, the paragraph holds it and the pointer is released.
        par->DeleteChar(before);
        return nullptr;
    }
    TWPTextObj* raw = obj.release();
    par->SetObjectIndex(before, uint16_t(slot));
    if (tag) {
        // The object's own style needs the paragraph's format tables.
        const QByteArray style =
            tag->NormalizedParamString(QStringLiteral("style"), QString(), false);
        if (!style.isEmpty()) {
            raw->MakeStyle(true);
            raw->Style()->ASetWPSS(style);
        }
    }
    return raw;
}

void TVERBORAReader::ApplyEditorData() {
    FDataMode = false;
    // All state is moved into locals and cleared before anything can return, so that the next
    // element does not inherit it. FData in particular is needed again further down.
    TWPTextObj* obj = FDataObject;
    FDataObject = nullptr;
    QByteArray data;
    data.swap(FData);
    const QString cls = FEditorClass;
    const QString name = FEditorName;
    FEditorClass.clear();
    FEditorName.clear();
    // Only the first 16 characters are compared, the length of "wpinplace-binary", so the kind
    // with "-embedded" behind it passes as well.
    if (!FDataKind.left(16).startsWith(QLatin1String(kNativeDataInplace), Qt::CaseInsensitive) ||
        OptNoInplaceEditors() || cls.isEmpty())
        return;
    QByteArray props;
    if (FDataBinary) {
        props = data;
    } else {
        QBuffer out(&props);
        out.open(QIODevice::WriteOnly);
        Base64DecodeStream(data, &out);
    }
    TVerboraInplaceEditorAbstractBase* editor = nullptr;
    if (FEditorOfObject) {
        if (!obj) return;
        obj->SetObjClass(cls);
        // The field's own name came with its object text; an editor without
        // a name of its own must not blank it.
        if (!name.isEmpty()) obj->SetName(name);
        // The embedded object of class "type" carries the editor.
        FData.clear();
        FDataKind = QLatin1String(kNativeDataVCL);
        FDataObject = obj;
        // EmbedObjectData works from the shared fields, which now look as if an object element
        // without data had just closed. FDataType still holds the type from the editor's tag, and
        // the object made from it is then asked for the editor.
        EmbedObjectData();
        if (obj->ObjRef()) editor = obj->ObjRef()->InplaceEditor(cls);
    } else if (FCurrentParagraph) {
        FCurrentParagraph->SetName(name);
        try {
            editor = FCurrentParagraph->CreateInplaceEditor(cls);
        } catch (const std::exception&) {
            editor = nullptr;
        }
    }
    if (!editor) return;
    editor->SetPropsAsXML(props);
    // Assigned after the properties, so the name from the tag is the one that stays.
    editor->name = name;
}

// A class name comes before a file extension, so a registered class is not hidden by an extension
// of the same name. Null makes the caller keep the data in an unknown object.
const TWPObjectClass* TVERBORAReader::ObjectClassForType(const QString& type) {
    TVerboraBasicEnviroment* env = GlobalVerboraEnvironment();
    if (!env || type.isEmpty()) return nullptr;
    for (const TWPObjectClass* c : env->WPObjectList())
        if (c && c->ClassName.compare(type, Qt::CaseInsensitive) == 0) return c;
    // As the text object's own loader finds it: a picture kind such as
    // "PNG" names the class registered for that extension.
    return env->GetWPObjectForExtension(FRTFDataCollection, type);
}

void TVERBORAReader::ReportUnknownClass(const QString& type) {
    // One message per class name, upper and lower case taken as equal, however many objects of
    // that class the file holds.
    const QString key = type.toLower();
    if (FReportedClasses.contains(key)) return;
    FReportedClasses.insert(key);
    Report(QString::fromLatin1(kMsgNativeUnknownObjectClass).arg(type));
}

void TVERBORAReader::EmbedObjectData() {
    FDataMode = false;
    TWPTextObj* obj = FDataObject;
    FDataObject = nullptr;
    QByteArray data;
    data.swap(FData);
    if (!obj || !FDataKind.startsWith(QLatin1String(kNativeDataVCL), Qt::CaseInsensitive)) return;
    TParagraph* par = obj->ParentPar();
    if (OptNoImages()) {
        if (par) {
            // The position is read before Unlink, while the object still belongs to the paragraph;
            // it is needed to delete the placeholder character as well.
            const int32_t pos = obj->ParentPosInPar();
            delete obj->Unlink();
            if (pos >= 0) par->DeleteChar(pos);
        }
        return;
    }
    QByteArray bytes;
    if (FDataBinary) {
        bytes = data;
    } else {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        Base64DecodeStream(data, &out);
    }
    std::unique_ptr<TWPObject> object;
    try {
        const TWPObjectClass* cls = ObjectClassForType(FDataType);
        if (cls && cls->Create) object = cls->Create(FRTFDataCollection);
        if (object) {
            object->SetCreatedForClassName(FDataType);
            const QString ext = WPPictureKindExtension(FDataType);
            if (!ext.isEmpty()) object->SetFileExtension(ext);
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly);
            object->LoadVCL(&in, false);
            if (object->ContentsRefused()) Report(WPMsgPictureRefused);
        }
    } catch (...) {
        // An object whose data cannot be read is left out.
        return;
    }
    if (!object) {
        // No class takes it: the data stays as it was read, so that saving
        // the document does not lose it.
        if (FDataType.isEmpty() && bytes.isEmpty()) return;
        // The bytes are kept in decoded form, along with the type name from the file. An element
        // with neither type nor data has nothing to keep and does not get here.
        auto kept = std::make_unique<TWPOUnknownObject>(FRTFDataCollection);
        kept->SetTypeName(FDataType);
        kept->SetData(bytes);
        object = std::move(kept);
        ReportUnknownClass(FDataType);
    }
    // Linking may already give the object an owner. If it has none, the format tables are asked to
    // take it; if they do not either, the link is undone and the unique_ptr frees the object, so
    // the text object is not left pointing at it.
    obj->SetObjRef(object.get());
    // A document that keeps no object list of its own leaves the object to
    // its format tables.
    if (!object->OwnedBy() && FRTFProps) FRTFProps->AddReferencedObject(object.get());
    if (!object->OwnedBy()) {
        obj->SetObjRef(nullptr);
        return;
    }
    // The object has an owner by now, so the unique_ptr has to let go, or it would be deleted
    // twice.
    object.release();
    // Recorded only now that it holds its object: one dropped before its
    // data arrived leaves nothing behind in the list.
    AddProcessedImage(obj);
}

} // namespace verbora
