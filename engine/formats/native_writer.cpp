/*
 * Writes a document as text made of tags: a header with page format, default font, sections,
 * variables, number styles and paragraph styles, then paragraphs with their character attributes,
 * objects and editors. WriteHeader clears the numbering tables that the later methods use to turn
 * document ids into small numbers of the file, so it has to run before the first paragraph. Style
 * definitions are also written on demand, ahead of the element that refers to them, and their
 * number is kept for later uses. Opening halves of paired objects wait in FOpenObjects until their
 * closing half, the end of the block or the footer closes them.
 */
#include "engine/formats/native_writer.h"
#include "engine/document/text_defaults.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/formats/format_objects.h"
#include "engine/formats/native_format.h"
#include "engine/formats/report_band_par.h"
#include "engine/model/attr_codes.h"
#include "engine/model/default_font.h"
#include "engine/model/inplace_editor_base.h"
#include "engine/model/number_styles.h"
#include "engine/model/paragraph_obj.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"
#include "engine/model/wp_object_kinds.h"

#include <QBuffer>

namespace verbora {

namespace {

constexpr char kClassName[] = "TVERBORAWriter";
// The bit of WPAT_ParFlags that WriteParagraphStart tests before it asks a paragraph for its
// editor; while it is clear, no editor element is written for the paragraph.
constexpr int32_t kParFlagHasEditor = 0x20000;

bool SameText(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The "type" of an object's data: its class name, or the one it came with
// when its class was not known.
QString ObjectTypeName(const TWPObject* object) {
    // An empty name still yields a type attribute in WriteEditor, with nothing between its quotes.
    if (!object) return QString();
    if (auto* kept = dynamic_cast<const TWPOUnknownObject*>(object)) return kept->TypeName();
    return object->ClassName();
}

} // namespace

// The scratch style is made once on FRTFProps and reused by AttrTextWithBasis for each text whose
// number style has to be replaced.
TVERBORAWriter::TVERBORAWriter(TWPRTFDataCollectionBase* RTFDataCollection)
    : TWPCustomTextWriter(RTFDataCollection),
      FScratchStyle(std::make_unique<TWPTextStyle>(FRTFProps)) {
    FDontSeparateTables = true;
    FSupportTableTemplate = true;
    FNeedEndPar = false;
    // Every element is closed, also when a selection ends inside it.
    FNeedEndParInSelections = true;
}

TVERBORAWriter::~TVERBORAWriter() = default;

// Besides what the base check accepts for the class name, "VERBORA" and "VRB" select this writer
// in any letter case, so "vrb" matches too.
bool TVERBORAWriter::AcceptsFormatName(const QString& Name) {
    return AcceptsFormatNameBase(QLatin1String(kClassName), Name) || SameText(Name, "VERBORA") ||
           SameText(Name, "VRB");
}

const TVerboraReaderWriterClass* TVERBORAWriter::Class() {
    // Built on the first call and kept until the program ends, so each call returns the same
    // address. The factory hands ownership of a new writer to its caller.
    static const TVerboraReaderWriterClass cls{
        QLatin1String(kClassName),
        {},
        [](const QString& name) { return AcceptsFormatName(name); },
        [](TWPRTFDataCollectionBase* doc) -> std::unique_ptr<TVerboraReaderWriter> {
            return std::make_unique<TVERBORAWriter>(doc);
        }};
    return &cls;
}

void TVERBORAWriter::SetOptions(const QString& optstr) {
    // The base call comes first, so FOptUTF8 ends up false whatever the base class does with the
    // option string.
    TWPCustomTextWriter::SetOptions(optstr);
    // The reader takes every byte as one character: characters beyond
    // ASCII always go out as references, never as UTF-8.
    Switches.FOptUTF8 = false;
    const qsizetype dash = optstr.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        // A string without options resets all three flags, so settings from an earlier call do not
        // carry over.
        FOptAppreviated = FOptNoSectionData = FOptAllNumberstyles = false;
        return;
    }
    QString o = optstr.mid(dash).toLower();
    if (!o.endsWith(QLatin1Char(','))) o += QLatin1Char(',');
    FOptAppreviated = o.contains(QLatin1String("-abbreviated,"));
    FOptNoSectionData = o.contains(QLatin1String("-nosectiondata,"));
    FOptAllNumberstyles = o.contains(QLatin1String("-allnumberstyles,"));
}

// ---- value forms ------------------------------------------------------------

bool TVERBORAWriter::WriteQuoted(const char* name, const QString& value, bool escaped) {
    // The leading blank lets attributes be chained straight after a tag name. With escaped false
    // the value goes out unchanged, which suits text without quote marks, as a quote mark would
    // end the attribute.
    bool ok = WriteString(' ') && WriteString(name) && WriteString("=\"");
    ok = ok && (escaped ? WriteHTMLString(value) : WriteString(value));
    return ok && WriteString('"');
}

// Numbers go out without quotes: the name "nr" and the value 3 give a blank followed by nr=3.
bool TVERBORAWriter::WriteNumber(const char* name, int64_t value) {
    return WriteString(' ') && WriteString(name) && WriteString('=') && WriteInteger(value);
}

// The attribute text arrives as UTF-8 and is decoded first, so that WriteHTMLString works on whole
// characters and not on the single bytes of one.
bool TVERBORAWriter::WriteBracketed(const char* name, const QByteArray& utf8Text) {
    return WriteString(' ') && WriteString(name) && WriteString("=[[") &&
           WriteHTMLString(QString::fromUtf8(utf8Text)) && WriteString("]]");
}

bool TVERBORAWriter::WriteChar(uint16_t aChar) {
    return WriteHTMLChar(char16_t(aChar));
}

bool TVERBORAWriter::WriteHyphen() {
    return WriteString("<hy/>");
}

TWPRTFStyleElement* TVERBORAWriter::ParStyleOf(int32_t nr) const {
    // Zero and negative numbers mean no style. The null result is a normal case for the callers:
    // WriteParStyle answers it with 0, and the "base" attribute is then left out.
    if (nr <= 0 || !FRTFProps || !FRTFProps->ParStyles()) return nullptr;
    return FRTFProps->ParStyles()->GetStyle(nr);
}

// Returns the attribute text of a style with its number style translated to the numbers of the
// file. The real number goes back separately, and callers write it as NSTY when hasNumberStyle is
// set. That flag needs both a number style in the attributes and an outline group found by
// WriteNumberStyles.
QByteArray TVERBORAWriter::AttrTextWithBasis(TWPTextStyle* style, bool Abbreviated,
                                             int32_t& realNumberStyle, bool& hasNumberStyle,
                                             bool CharAttr) {
    int32_t id = 0;
    const bool numbered = style->AGet(WPAT_NumberStyle, id);
    hasNumberStyle = numbered && FBasisNumberIDGroup > 0;
    realNumberStyle = FileNumberStyle(id);
    // With no number style set, or none written to the file, there is nothing to translate and the
    // style's own text is used without a copy.
    if (!numbered || (FNumberIds.isEmpty() && FBasisNumberIDGroup <= 0))
        return style->AGetWPSS(false, CharAttr, true, false, Abbreviated);
    // The outline group is written as the first group of the file and the
    // real style goes into NSTY. A scratch copy keeps the paragraph itself
    // (and its undo record) untouched.
    FScratchStyle->Assign(style);
    // With a basis of 1 and a real file number of 4, the text names number style 1 and the caller
    // adds NSTY=4. Without an outline group the text itself names 4.
    FScratchStyle->ASet(WPAT_NumberStyle,
                        FBasisNumberIDGroup > 0 ? FBasisNumberIDGroup : realNumberStyle);
    return FScratchStyle->AGetWPSS(false, CharAttr, true, false, Abbreviated);
}

// Numbers tags in the order they are first met: tags 5021 and 17 become 1 and 2. The table is
// keyed by the object's tag, not its address, so a closing half with tag 5021 gets 1 again and
// matches its opening half.
int32_t TVERBORAWriter::FileTag(TWPTextObj* obj) {
    const auto it = FTagNumbers.constFind(obj->Tag());
    if (it != FTagNumbers.constEnd()) return it.value();
    const int32_t nr = int32_t(FTagNumbers.size()) + 1;
    FTagNumbers.insert(obj->Tag(), nr);
    return nr;
}

// ---- header -------------------------------------------------------------------

bool TVERBORAWriter::WriteHeader() {
    bool ok = WriteString(kNativeHeader) && WriteCRLF();
    // Minus one means that no outline group has been found yet. WriteNumberStyles replaces it
    // once, and the other methods use it only when it is above zero.
    FBasisNumberIDGroup = -1;
    // Everything cleared from here on belongs to a single file. Kept over a second write, the
    // style tables would return numbers whose definitions stand in the earlier file, and open
    // objects would be closed where they were not opened.
    FOpenObjects.clear();
    FStyleNumbers.clear();
    FSavedStyles = 0;
    FSavedCharStyles.clear();
    FSavedCharStyleNr.clear();
    FNumberIds.clear();
    FGroupNumbers.clear();
    FTagNumbers.clear();
    const bool noPageFormat = FStoreOptions.contains(soNoPageFormatInRTF);
    if (!OptNoPageInfo() && !noPageFormat && FRTFDataCollection->Header()) {
        ok = ok && WriteString("<GlobalPageFormat") &&
             WriteQuoted("wpcss", QString::fromLatin1(FRTFDataCollection->Header()->AGetWPSS()),
                         false) &&
             WriteString("/>");
    }
    if (!OptNoDefaultFont()) {
        // The writing attributes with the document's own font and size:
        // the font of the text that has none of its own.
        TWPOwnedCharAttrInterface defaults(FRTFDataCollection);
        // Stays null when the document has no writing attributes; the text then consists of the
        // fallback font and size alone.
        TWPOwnedCharAttrInterface* def = nullptr;
        if (TWPOwnedCharAttrInterface* writing = FRTFDataCollection->DefaultAttr()) {
            // The changes below are made on a local copy, so the document's writing attributes
            // stay as they are. Font, charset and size are replaced only where the document's own
            // defaults hold a value.
            defaults.SetCharAttr(writing->CharAttr());
            const TWPCharAttr own = WPTextDefaults(FRTFDataCollection);
            for (uint8_t code : {WPAT_CharFont, WPAT_CharCharset, WPAT_CharFontSize})
                if (own.HasCode(code)) defaults.SetIntValue(code, int32_t(own.Value(code)));
            def = &defaults;
        }
        QString text;
        if (def) {
            text = QString::fromUtf8(WPNativeCharAttrText(def->CA(), FRTFProps, false));
        }
        // Font and size are tested separately, so attributes that have a font but no size get just
        // the size added. The value read into v is not used; the calls only tell whether the code
        // is present.
        int32_t v = 0;
        if (!def || !def->GetIntValue(WPAT_CharFont, v))
            text += QStringLiteral("CharFont:'") + QLatin1String(WPDefaultFontName) +
                    QStringLiteral("';");
        if (!def || !def->GetIntValue(WPAT_CharFontSize, v))
            text += QStringLiteral("CharFontSize:") + QString::number(WPDefaultFontSizeHundredths) +
                    QLatin1Char(';');
        ok = ok && WriteString("<StandardFont") && WriteQuoted("wpcss", text, false) &&
             WriteString("/>");
    }
    if (!noPageFormat && !FOptNoSectionData && !OptNoPageInfo()) {
        for (int32_t i = 0; i < FRTFDataCollection->SectionPropertyCount(); ++i) {
            TWPRTFSectionProps* s = FRTFDataCollection->SectionProperty(i);
            if (!s) continue;
            // Sections keep their document id, unlike styles and tags. The "section" attributes of
            // elements and paragraphs carry the same ids, so the two have to stay in step.
            ok = ok && WriteCRLF() && WriteString("<SectionPageFormat") &&
                 WriteNumber("id", s->SectionID()) &&
                 WriteQuoted("wpcss", QString::fromLatin1(s->AGetWPSS()), false) &&
                 WriteString("/>");
        }
    }
    if (!OptNoVariables() && !FStoreOptions.contains(soNoRTFVariables)) ok = ok && WriteVariables();
    // Number styles go before the stylesheet because they fill FNumberIds and FBasisNumberIDGroup,
    // which the paragraph style texts need. When they are left out, the tables stay empty and
    // styles keep their number style untranslated.
    if (!OptNoNumStyles() && !OptBaseText()) ok = ok && WriteNumberStyles();
    if (!OptNoStyles() && !OptBaseText()) {
        ok = ok && WriteCRLF() && WriteString("<stylesheet>");
        if (TWPRTFStyleCollection* styles = FRTFProps->ParStyles())
            for (int i = 0; i < styles->Count(); ++i)
                WriteParStyle(styles->Items(i));
        ok = ok && WriteString("</stylesheet>");
    }
    // WriteParStyle returns a style number and not success, so ok does not cover the stylesheet
    // entries; FError is checked as well.
    return ok && !FError;
}

bool TVERBORAWriter::WriteVariables() {
    TWPRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
    // Variables are written only when the current block is the body. Having nothing to write
    // counts as success, so the header goes on.
    if (!vars || vars->Count() == 0 || !FRTFData || FRTFData->Kind() != wpIsBody) return true;
    bool ok = WriteCRLF() && WriteString("<variables>");
    for (int i = 0; i < vars->Count() && ok; ++i) {
        TWPRTFExtraDataItem* v = vars->Items(i);
        ok = WriteCRLF() && WriteString("<variable") && WriteQuoted("name", v->Name(), false);
        if (v->Mode() == wpxData) {
            // The buffer works on this array without copying it, so the array has to outlive the
            // buffer.
            QByteArray data = v->DataBytes();
            QBuffer buf(&data);
            buf.open(QIODevice::ReadOnly);
            // Standard Base64 text contains no "-", so the data cannot end the comment around it
            // early.
            ok = ok && WriteQuoted("data", QStringLiteral("binary"), false) && WriteString('>') &&
                 WriteCRLF() && WriteString("<!--") && WriteBase64Encoded(&buf) &&
                 WriteString("--></variable>");
        } else {
            ok = ok && WriteQuoted("data", QStringLiteral("ansi"), false) &&
                 WriteQuoted("text", v->text(), true) && WriteString("/>");
        }
    }
    return ok && WriteString("</variables>");
}

bool TVERBORAWriter::WriteNumberStyles() {
    bool ok = WriteCRLF() && WriteString("<numberstyles>");
    TWPRTFNumberStyleCollection* col = FRTFProps->NumberStyles();
    // A first pass gives every style and group its file number before anything is written. The
    // numbers follow the order of the collection: ids 12, 40 and 7 become 1, 2 and 3. Groups are
    // counted apart from styles, and group values of zero or less get no number.
    for (int i = 0; col && i < col->Count(); ++i) {
        TWPRTFStyleElement* e = col->Items(i);
        if (!e) continue;
        FNumberIds.insert(e->id(), int32_t(FNumberIds.size()) + 1);
        if (e->Group() > 0 && !FGroupNumbers.contains(e->Group()))
            FGroupNumbers.insert(e->Group(), int32_t(FGroupNumbers.size()) + 1);
    }
    for (int i = 0; col && i < col->Count() && ok; ++i) {
        TWPRTFStyleElement* e = col->Items(i);
        if (!e) continue;
        const int32_t id = FileNumberStyle(e->id());
        const int32_t group = e->Group() > 0 ? FGroupNumbers.value(e->Group()) : e->Group();
        // The first style with a positive group becomes the basis, held as its file number. Later
        // groups do not change it, because the value is no longer negative.
        if (FBasisNumberIDGroup < 0 && group > 0 && id > 0) FBasisNumberIDGroup = id;
        ok = WriteString("<nstyle");
        // An abstract style goes out with id=-1, and its file number moves to "nid".
        if (TWPRTFNumberStyleCollection::IsAbstract(e))
            ok =
                ok && WriteNumber("id", -1) && WriteNumber("abstract", 1) && WriteNumber("nid", id);
        else
            ok = ok && WriteNumber("id", id);
        // The first group is written as group=1 alone. A style of the third one gets group=1 and
        // ngroup=3, so the group's own number is found in "ngroup".
        if (group > 1)
            ok = ok && WriteNumber("group", 1) && WriteString(' ') && WriteNumber("ngroup", group);
        else if (group != 0)
            ok = ok && WriteNumber("group", group);
        if (e->LevelInGroup() != 0) ok = ok && WriteNumber("level", e->LevelInGroup());
        if (!e->Name().isEmpty()) ok = ok && WriteQuoted("name", e->Name(), true);
        // This text is asked for in the full form and named wpsty even when the abbreviated option
        // is set.
        ok = ok &&
             WriteBracketed("wpsty", e->TextStyle()->AGetWPSS(false, true, true, false, false)) &&
             WriteString("/>") && WriteCRLF();
    }
    return ok && WriteString("</numberstyles>");
}

// Writes a style once, after the style it is based on, and returns its file number, or 0 for none.
// If A is based on B, B gets nr=1 and A gets nr=2 with base=1. If B is also based on A, B finds A
// marked with 0 and is written without a base, which ends the recursion.
int32_t TVERBORAWriter::WriteParStyle(TWPRTFStyleElement* style) {
    if (!style) return 0;
    if (auto it = FStyleNumbers.find(style); it != FStyleNumbers.end()) return it->second;
    // Marked before the base, so that a base chain that loops ends here.
    FStyleNumbers[style] = 0;
    TWPTextStyle* ts = style->TextStyle();
    int32_t baseNr = 0;
    if (ts->Style() > 0 && ts->Style() != style->id())
        baseNr = WriteParStyle(ParStyleOf(ts->Style()));
    // The number is taken after the base has been written, since the recursive call raises the
    // same counter.
    const int32_t nr = ++FSavedStyles;
    FStyleNumbers[style] = nr;
    WriteString("<pstyle");
    if (!style->Name().isEmpty()) WriteQuoted("name", style->Name(), true);
    WriteNumber("nr", nr);
    if (baseNr > 0) WriteNumber("base", baseNr);
    if (style->IsDefault()) WriteNumber("default", 1);
    const QString next = style->NextStyleName();
    if (!next.isEmpty()) WriteQuoted("next", next, true);
    int32_t realNumber = 0;
    bool hasNumber = false;
    const QByteArray text = AttrTextWithBasis(ts, FOptAppreviated, realNumber, hasNumber, true);
    if (hasNumber) WriteNumber("NSTY", realNumber);
    // The attribute name tells the reader which form the text has: wsty for abbreviated, wpsty for
    // full.
    WriteBracketed(FOptAppreviated ? "wsty" : "wpsty", text);
    WriteString("/>");
    WriteCRLF();
    return nr;
}

// Returns the file number of a set of character attributes and writes its definition at the first
// use. Attr() serves as the working set here, so its former content is replaced whenever a new
// definition is made.
int32_t TVERBORAWriter::WriteCharStyle(uint32_t index) {
    if (auto it = FSavedCharStyleNr.constFind(index); it != FSavedCharStyleNr.constEnd())
        return it.value();
    Attr().SetCharAttr(index);
    int32_t base = 0;
    int32_t sheet = 0;
    // The paragraph style comes out as an element of its own, so it has to be finished before the
    // "cs" tag is opened below.
    if (Attr().GetIntValue(WPAT_CharStyleSheet, sheet) && sheet > 0 && !OptNoStyles())
        base = WriteParStyle(ParStyleOf(sheet));
    // Has to happen before GetCA reads the attributes, or the protected style would still be in
    // the written text.
    if (OptNoafsProtected()) Attr().ExcludeStyle(afsProtected);
    FSavedCharStyles.push_back(index);
    const int32_t nr = int32_t(FSavedCharStyles.size());
    FSavedCharStyleNr.insert(index, nr);
    WriteString("<cs");
    WriteNumber("nr", nr);
    if (base > 0) WriteNumber("base", base);
    TWPCharAttr ca;
    Attr().GetCA(ca);
    const QByteArray text = WPNativeCharAttrText(ca, FRTFProps, FOptAppreviated);
    // An empty text just drops the attribute. The "cs" element is written all the same, because
    // its number has already been given out.
    if (!text.isEmpty()) WriteBracketed(FOptAppreviated ? "wsty" : "wpsty", text);
    WriteString("/>");
    return nr;
}

bool TVERBORAWriter::UpdateCharAttr(uint32_t CharAttrIndex) {
    // The definition, if still needed, precedes the reference. A second use of the same attributes
    // writes nothing but the short "c" element.
    const int32_t nr = WriteCharStyle(CharAttrIndex);
    return WriteString("<c") && WriteNumber("nr", nr) && WriteString("/>");
}

// ---- blocks ---------------------------------------------------------------------

bool TVERBORAWriter::StartElement(TWPRTFDataBlock* Block) {
    // The result is false both for a block that is left out and for a failed write.
    if (!Block) return false;
    const TWPPagePropertyKind kind = Block->Kind();
    // FAllElements lifts these exclusions for footnotes, loaded bodies, deleted blocks, named
    // selections and the body-only option. The body itself is refused below in either case.
    if (!FAllElements) {
        if (kind == wpIsFootnote || kind == wpIsLoadedBody || kind == wpIsDeleted) return false;
        if (kind == wpIsOwnerSelected && Block->Range() == wpraNamed) return false;
        if (kind != wpIsBody && OptOnlyBody()) return false;
    }
    // The body is only ever the main text: writing a single header must not
    // carry the document's body along as one of its elements.
    if (kind == wpIsBody) return false;
    bool ok = WriteString("<element");
    if (Block->UsedForSectionID() != 0)
        ok = ok && WriteNumber("section", Block->UsedForSectionID());
    if (!Block->Name().isEmpty()) ok = ok && WriteQuoted("name", Block->Name(), true);
    if (Block->Readonly()) ok = ok && WriteNumber("readonly", 1);
    ok = ok && WriteQuoted("kind", WPPagePropertyKindName(kind), false) &&
         WriteQuoted("Range", WPPagePropertyRangeName(Block->Range()), false) && WriteString('>') &&
         WriteCRLF();
    return ok;
}

bool TVERBORAWriter::EndElement(TWPRTFDataBlock* Block) {
    (void)Block;
    bool ok = true;
    // Closes pairs still open in this block, the last opened first. The test reads i before
    // lowering it, so the loop covers size - 1 down to 0 and does nothing on an empty list.
    // Clearing the list afterwards keeps the footer from closing them again.
    for (size_t i = FOpenObjects.size(); i-- > 0;)
        ok = ok && WriteString("<END") && WriteNumber("Tag", FileTag(FOpenObjects[i])) &&
             WriteString("/>");
    FOpenObjects.clear();
    return ok && WriteString("</element>") && WriteCRLF();
}

bool TVERBORAWriter::WriteFooter() {
    bool ok = true;
    // Serves the body, which has no element of its own and so does not pass through EndElement
    // with its open pairs.
    for (size_t i = FOpenObjects.size(); i-- > 0;)
        ok = ok && WriteString("<END") && WriteNumber("Tag", FileTag(FOpenObjects[i])) &&
             WriteString("/>");
    FOpenObjects.clear();
    return ok;
}

// ---- paragraphs -------------------------------------------------------------------

bool TVERBORAWriter::WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                                         TWPTextStyle* Style) {
    (void)Style;
    // Forgets the attributes in force at the end of the previous paragraph, so they are not taken
    // as still valid in this one.
    last_charattr_index = kNoCharAttr;
    if (!par) return false;
    if (ParagraphType == wpIsTableTemplateList) return WriteString("<template>");
    const bool styles = !OptNoStyles() && !OptBaseText();
    TWPRTFStyleElement* parStyle = ParStyleOf(par->Style());
    int32_t styleNr = 0;
    // Style and character definitions are complete elements, so they are written before the
    // paragraph's own tag is opened; only their numbers go into the tag.
    if (styles && parStyle) styleNr = WriteParStyle(parStyle);
    int32_t cs = 0;
    if (par->LoadedCharAttr() != 0) cs = WriteCharStyle(par->LoadedCharAttr());

    bool ok =
        WriteString('<') &&
        WriteString(WPNativeParagraphTag(par, FStoreOptions.contains(soWriteCellsAsParagraphs)));
    if (cs > 0) ok = ok && WriteNumber("cs", cs);
    if (const uint32_t mode = WPNativeModeFromProps(par->prop, OptNoPageBreaks()))
        ok = ok && WriteNumber("mode", mode);
    // The section id is written only on a paragraph that starts a section, and zero counts as no
    // id.
    if (par->prop.contains(paprNewSection) && par->SectionID != 0)
        ok = ok && WriteNumber("section", par->SectionID);
    if (!par->Name().isEmpty() && !OptNoParNames())
        ok = ok && WriteQuoted("name", par->Name(), true);
    // In base text mode no stylesheet is written, so there is no number to refer to and the style
    // is given by name.
    if (OptBaseText() && parStyle)
        ok = ok && WriteQuoted("class", parStyle->Name(), false);
    else if (styleNr > 0)
        ok = ok && WriteNumber("base", styleNr);
    // The band's settings are saved in the attribute text.
    if (ParagraphType >= wpIsReportGroup && ParagraphType <= wpIsReportFooterBand)
        WPSyncBandParagraph(par);
    int32_t realNumber = 0;
    bool hasNumber = false;
    const QByteArray text = AttrTextWithBasis(par, FOptAppreviated, realNumber, hasNumber, true);
    if (hasNumber) ok = ok && WriteNumber("NSTY", realNumber);
    if (!text.isEmpty()) ok = ok && WriteBracketed(FOptAppreviated ? "wsty" : "wpsty", text);
    ok = ok && WriteString('>');
    // The editor element follows the closing bracket of the start tag and so becomes content of
    // the paragraph. The null object makes WriteEditor mark it with parent "par".
    int32_t flags = 0;
    if (par->AGet(WPAT_ParFlags, flags) && (flags & kParFlagHasEditor))
        if (TVerboraInplaceEditorAbstractBase* editor = par->InplaceEditor())
            ok = ok && WriteEditor(editor, nullptr);
    return ok;
}

bool TVERBORAWriter::WriteEditor(TVerboraInplaceEditorAbstractBase* editor, TWPTextObj* obj) {
    if (OptNoInplaceEditors()) {
        // The editor may write itself as text instead; it clears the flag
        // when the element is still wanted.
        bool dontSave = true;
        editor->SaveAsText(this, obj, dontSave);
        if (dontSave) return true;
    }
    // Fetched only after SaveAsText has had its chance to replace the element, and kept in a local
    // because the buffer reads from it.
    QByteArray props = editor->GetPropsAsXML();
    QBuffer buf(&props);
    buf.open(QIODevice::ReadOnly);
    bool ok = WriteString("<editor") && WriteQuoted("version", QStringLiteral("1"), false) &&
              WriteQuoted("name", editor->name, true) &&
              WriteQuoted("parent", obj ? QStringLiteral("obj") : QStringLiteral("par"), false);
    if (obj)
        ok = ok && WriteQuoted("classname", obj->ObjClass(), true) &&
             WriteQuoted("data", QLatin1String(kNativeDataInplace), false) &&
             WriteQuoted("type", ObjectTypeName(obj->ObjRef()), true) && WriteObjectAttributes(obj);
    else
        ok = ok && WriteQuoted("data", QLatin1String(kNativeDataInplace), false) &&
             WriteQuoted("classname", editor->InplaceClass(), true);
    return ok && WriteString('>') && WriteCRLF() && WriteString("<!--") &&
           WriteBase64Encoded(&buf) && WriteString("-->") && WriteCRLF() &&
           WriteString("</editor>");
}

bool TVERBORAWriter::WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType,
                                       bool NeedNL) {
    (void)NeedNL;
    if (ParagraphType == wpIsTableTemplateList) return WriteString("</template>") && WriteCRLF();
    if (!par) return true;
    // These types get no end tag here. WriteLevelEnd writes one from the paragraph type, which
    // leaves room for the paragraphs nested below them.
    if (ParagraphType == wpIsXMLTopLevel || ParagraphType == wpIsXMLSubLevel ||
        ParagraphType == wpIsReportGroup || ParagraphType == wpIsTextBoxPar)
        return true;
    // The name comes from the same function and store option as in WriteParagraphStart, so the
    // start and end tags agree.
    return WriteString("</") &&
           WriteString(
               WPNativeParagraphTag(par, FStoreOptions.contains(soWriteCellsAsParagraphs))) &&
           WriteString('>') && WriteCRLF();
}

bool TVERBORAWriter::WriteLevelEnd(TParagraph* par) {
    if (!par) return true;
    return WriteString("</") && WriteString(WPParagraphTypeTag(par->ParagraphType())) &&
           WriteString('>') && WriteCRLF();
}

// ---- objects ------------------------------------------------------------------------

bool TVERBORAWriter::WriteObjectAttributes(TWPTextObj* obj) {
    bool ok = true;
    if (!obj->StyleName().isEmpty()) ok = ok && WriteQuoted("class", obj->StyleName(), false);
    // An object's own style is written only if it yields some text, while the wpsty attribute
    // below is written even when empty.
    if (TWPTextStyle* own = obj->Style()) {
        const QByteArray st = own->AGetWPSS(false, true, true, false, false);
        if (!st.isEmpty()) ok = ok && WriteQuoted("style", QString::fromUtf8(st), true);
    }
    ok = ok && WriteBracketed("wpsty", obj->AGetWPSS(true));
    // The object text form pads a text that starts with "[" or holds "]]"
    // with blanks; as attributes of their own they come back as they are.
    if (!obj->StoredSource().isEmpty()) ok = ok && WriteQuoted("source", obj->StoredSource(), true);
    if (!obj->Params().isEmpty()) ok = ok && WriteQuoted("params", obj->Params(), true);
    return ok;
}

// Writes an object in one of four forms: an editor element, the opening or closing half of a pair,
// or a single "txtobj". Objects that are skipped return true, so leaving one out does not stop the
// write.
bool TVERBORAWriter::WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) {
    if (!txtobj || !par) return true;
    TWPObject* embedded = txtobj->ObjRef();
    // An image object whose embedded object offers an editor for its class is written as that
    // editor. This comes before the image options, so OptNoImages does not apply to it.
    if (embedded && txtobj->IsImage() && !txtobj->ObjClass().isEmpty())
        if (TVerboraInplaceEditorAbstractBase* editor = embedded->InplaceEditor(txtobj->ObjClass()))
            return WriteEditor(editor, txtobj);
    if (txtobj->IsImage()) {
        if (OptNoImages()) return true;
        bool dontSave = false;
        // The image can still be declined here through dontSave. It is recorded as processed only
        // after that, so a declined one is not listed.
        OfferInlineImage(*this, txtobj, dontSave);
        if (dontSave) return true;
        AddProcessedImage(txtobj);
    }
    if (!txtobj->StyleName().isEmpty() && !OptNoStyles() && !OptBaseText() &&
        FRTFProps->ParStyles())
        WriteParStyle(FRTFProps->ParStyles()->GetStyle(txtobj->StyleName()));

    bool ok = true;
    bool single = false;
    if (txtobj->Mode().contains(wpobjUsedPairwise) && txtobj->IsOpening()) {
        ok = WriteString("<begin") && WriteNumber("Tag", FileTag(txtobj)) &&
             WriteObjectAttributes(txtobj);
        FOpenObjects.push_back(txtobj);
    } else if (txtobj->Mode().contains(wpobjUsedPairwise) && txtobj->IsClosing()) {
        // Searches from the latest opening backwards, with i one above the index tested, so 0
        // means not found. With open tags 7, 9, 7 a closing 7 removes the last entry. With 7 and 9
        // open it removes the first and leaves 9, so overlapping pairs are possible.
        size_t i = FOpenObjects.size();
        while (i > 0 && FOpenObjects[i - 1]->Tag() != txtobj->Tag())
            --i;
        // A closing half whose opening half this write did not meet is
        // left out.
        if (i == 0) return true;
        FOpenObjects.erase(FOpenObjects.begin() + std::ptrdiff_t(i - 1));
        ok = WriteString("<end") && WriteNumber("Tag", FileTag(txtobj));
    } else {
        single = true;
        ok = WriteString("<txtobj") && WriteObjectAttributes(txtobj);
    }
    // A position outside the paragraph, such as -1 or CharCount itself, gives 1, and CharItem is
    // not read out of range.
    const int32_t ch =
        posinpar >= 0 && posinpar < par->CharCount ? par->CharItem[size_t(posinpar)] : 1;
    ok = ok && WriteNumber("ch", ch);
    // Halves of pairs and objects without embedded data end here as empty elements. Otherwise the
    // tag is left open for WriteEmbeddedData.
    if (!embedded || !single) return ok && WriteString("/>") && WriteCRLF();
    return ok && WriteEmbeddedData(txtobj);
}

// Continues the "txtobj" tag that WriteObject left open: it adds the last attributes, ends the
// start tag, writes the object's stream and closes the element. Called without that open tag, it
// would produce attributes that belong to no element.
bool TVERBORAWriter::WriteEmbeddedData(TWPTextObj* obj) {
    TWPObject* embedded = obj->ObjRef();
    QByteArray stream = WPObjectStream(embedded);
    QBuffer buf(&stream);
    buf.open(QIODevice::ReadOnly);
    return WriteQuoted("data", QLatin1String(kNativeDataVCL), false) &&
           WriteQuoted("type", ObjectTypeName(embedded), true) && WriteString('>') && WriteCRLF() &&
           WriteString("<!--") && WriteBase64Encoded(&buf) && WriteString("-->") && WriteCRLF() &&
           WriteString("</txtobj>");
}

} // namespace verbora
