// Node kinds: their tags in the native tag format and AClass, the name of a
// node's kind in the HTML-like vocabulary of the readers and writers.
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"

namespace verbora {

namespace {

// Indexed by the kind. "trgrop" is the tag files carry.
constexpr const char* kKindTags[WPParagraphTypeCount] = {
    "div",    "p",     "li",     "code", "tag",    "com", "table",  "tr",     "alevel",  "blevel",
    "clevel", "group", "header", "data", "footer", "ol",  "parbox", "trgrop", "template"};

// AClass returns these names exactly as spelled here, while SetAClass compares without regard to
// case, so "TD" and "td" both make a cell.
constexpr char kClassLi[] = "li";
constexpr char kClassCode[] = "CODE";
constexpr char kClassComment[] = "COMMENT";
constexpr char kClassTable[] = "table";
constexpr char kClassRow[] = "tr";
constexpr char kClassCell[] = "td";
constexpr char kClassHeaderCell[] = "th";
constexpr char kClassRepGroup[] = "REP_GROUP";
constexpr char kClassRepHeader[] = "REP_HEADER";
constexpr char kClassRepData[] = "REP_DATA";
constexpr char kClassRepFooter[] = "REP_FOOTER";
constexpr char kClassUL[] = "UL";
constexpr char kClassOL[] = "OL";
constexpr char kClassDIR[] = "DIR";
constexpr char kClassSubPar[] = "SUBPAR";

// Numbering modes that make a list container an unordered list.
constexpr int32_t kBulletModeA = 19;
constexpr int32_t kBulletModeB = 24;

bool Same(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// The bounds check comes before the array access, so a kind outside the table gives a null string
// instead of reading past its end.
QString WPParagraphTypeTag(int kind) {
    if (kind < 0 || kind >= WPParagraphTypeCount) return QString();
    return QString::fromLatin1(kKindTags[kind]);
}

// The match is exact and case-sensitive, unlike the class names in SetAClass. An unknown tag gives
// -1, which WPParagraphTypeTag turns back into a null string.
int WPParagraphTypeFromTag(const QString& tag) {
    for (int k = 0; k < WPParagraphTypeCount; ++k)
        if (tag == QLatin1String(kKindTags[k])) return k;
    return -1;
}

// Most kinds map to a fixed name. The others take the name registered with the block, look at the
// number style, or depend on the parent, so the result can change without the paragraph itself
// changing.
QString TParagraph::AClass() const {
    // Gives an empty string when there is no block, no rare data, or a class number of 0, which
    // stands for no registered name.
    auto registered = [this]() {
        return FBlock && RareOrNull() && RareOrNull()->AClassNr
                   ? FBlock->ClassNameOf(RareOrNull()->AClassNr)
                   : QString();
    };
    switch (FParagraphType) {
    case wpIsHTML_LI:
        return QString::fromLatin1(kClassLi);
    case wpIsHTML_CODE: {
        const QString s = registered();
        return s.isEmpty() ? QString::fromLatin1(kClassCode) : s;
    }
    case wpIsXMLComment:
        return QString::fromLatin1(kClassComment);
    case wpIsTable:
        return QString::fromLatin1(kClassTable);
    case wpIsTableRow:
        return QString::fromLatin1(kClassRow);
    case wpIsXMLTopLevel:
    case wpIsXMLSubLevel:
    case wpIsXMLDataLevel: {
        const QString s = registered();
        // Without a registered class, an XML level is called by its own Name().
        return s.isEmpty() ? Name() : s;
    }
    case wpIsReportGroup:
        return QString::fromLatin1(kClassRepGroup);
    case wpIsReportHeaderBand:
        return QString::fromLatin1(kClassRepHeader);
    case wpIsReportDataBand:
        return QString::fromLatin1(kClassRepData);
    case wpIsReportFooterBand:
        return QString::fromLatin1(kClassRepFooter);
    case wpIsHTML_UOL: {
        auto* self = const_cast<TParagraph*>(this);
        int32_t styleNr = 0;
        TWPTextStyle* numStyle = nullptr;
        if (self->AGetInherited(WPAT_NumberStyle, styleNr) && styleNr > 0 && FRTFProps &&
            FRTFProps->NumberStyles())
            numStyle = FRTFProps->NumberStyles()->GetTextStyle(styleNr);
        // A list container without a usable number style, whether the attribute is absent, not
        // positive or has no style behind it, is a DIR.
        if (!numStyle) return QString::fromLatin1(kClassDIR);
        // Modes 19 and 24 give UL. Any other mode gives OL, including the default of 0 for a style
        // that sets none.
        const int32_t mode = numStyle->AGetDef(WPAT_NumberMode, 0);
        return QString::fromLatin1(mode == kBulletModeA || mode == kBulletModeB ? kClassUL
                                                                                : kClassOL);
    }
    case wpIsTextBoxPar:
        return QString::fromLatin1(kClassSubPar);
    case wpIsTableRowGroup:
    case wpIsTableTemplateList:
        return QString();
    default:
        break;
    }
    // A cell has no kind of its own: it is a standard paragraph flagged paprIsTable directly under
    // a table row. With the flag but another parent, it falls through to its registered class.
    if (FParagraphType == wpIsSTDPar && prop.contains(paprIsTable) && FParentPar &&
        FParentPar->FParagraphType == wpIsTableRow)
        return QString::fromLatin1(prop.contains(paprIsHeader) ? kClassHeaderCell : kClassCell);
    return registered();
}

// Sets the kind from a class name. Names outside the fixed vocabulary become a div whose name is
// registered with the block.
void TParagraph::SetAClass(const QString& value) {
    // The old number is cleared before the branches, since AClass would otherwise still report the
    // former class for a kind that consults it.
    if (RareOrNull()) RareOrNull()->AClassNr = 0;
    if (value.isEmpty()) {
        FParagraphType = wpIsSTDPar;
    } else if (Same(value, kClassTable)) {
        FParagraphType = wpIsTable;
    } else if (Same(value, kClassRow)) {
        FParagraphType = wpIsTableRow;
    } else if (Same(value, kClassCell) || Same(value, kClassHeaderCell)) {
        // Only the flags tell a cell from a plain paragraph. The header flag is set or erased
        // explicitly, so changing "th" to "td" leaves no header flag behind.
        FParagraphType = wpIsSTDPar;
        prop.insert(paprIsTable);
        if (Same(value, kClassHeaderCell))
            prop.insert(paprIsHeader);
        else
            prop.erase(paprIsHeader);
    } else if (Same(value, kClassRepGroup)) {
        FParagraphType = wpIsReportGroup;
    } else if (Same(value, kClassSubPar)) {
        FParagraphType = wpIsTextBoxPar;
    } else if (Same(value, kClassRepHeader)) {
        FParagraphType = wpIsReportHeaderBand;
    } else if (Same(value, kClassRepData)) {
        FParagraphType = wpIsReportDataBand;
    } else if (Same(value, kClassRepFooter)) {
        FParagraphType = wpIsReportFooterBand;
    } else if (Same(value, kClassDIR) || Same(value, kClassOL) || Same(value, kClassUL)) {
        // All three names store the same kind. Which one AClass gives back depends on the number
        // style, not on the name passed here.
        FParagraphType = wpIsHTML_UOL;
    } else if (Same(value, kClassLi)) {
        // A paragraph flagged as a cell keeps its kind, because AClass recognises cells only among
        // standard paragraphs.
        if (!prop.contains(paprIsTable)) FParagraphType = wpIsHTML_LI;
    } else if (Same(value, kClassCode)) {
        FParagraphType = wpIsHTML_CODE;
    } else {
        FParagraphType = wpIsHTML_DIV;
        // Rare data is touched only when there is a number to store or the record already exists,
        // so a failed registration does not create one just to hold 0.
        if (const int32_t nr = FBlock ? FBlock->RegisterClassName(value) : 0; nr || RareOrNull())
            Rare().AClassNr = nr;
    }
}

} // namespace verbora
