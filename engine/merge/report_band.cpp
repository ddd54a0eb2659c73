/*
 * Stores, restores and evaluates the report bands attached to paragraphs, together with the
 * variables each band owns. GetParagraphBand is the entry point: it finds the band object on a
 * paragraph, or builds one from two text attributes, and then sets its style from the paragraph
 * type. Band settings and variables travel as ";"-separated fields with hex-coded texts, so writer
 * and reader must keep the same field order. Variables gain their values from formulas run by the
 * merge engine or from added elements. Lookup by name, paths and selection all work by walking the
 * paragraph tree.
 */
#include "engine/merge/report_band.h"

#include "engine/merge/eval_engine.h"
#include "engine/merge/super_merge.h"
#include "engine/model/attr_codes.h"
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

#include <cmath>

namespace verbora {

namespace kp = kesto::platform;

namespace {

const char kHex[] = "0123456789ABCDEF";

QString HexOf(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        // The cast to unsigned matters where char is signed: byte 0xE4 would be negative, and its
        // shifted value would index before the start of kHex.
        const auto u = uint8_t(b);
        out += QLatin1Char(kHex[u >> 4]);
        out += QLatin1Char(kHex[u & 15]);
    }
    return out;
}

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

// Reads the text forms field by field: each field runs up to the next ";"
// or the end of the text.
class FieldReader {
public:
    // Only a reference to the text is kept, so the string must outlive the reader.
    explicit FieldReader(const QString& text) : FText(text) {}

    QStringView Next() {
        // After the last field FPos is one past the size, so further calls yield empty fields. A
        // text that is too short therefore reads as 0 for numbers and as empty for byte strings.
        if (FPos > FText.size()) return {};
        qsizetype end = FText.indexOf(QLatin1Char(';'), FPos);
        if (end < 0) end = FText.size();
        const QStringView field = QStringView(FText).mid(FPos, end - FPos);
        FPos = end + 1;
        return field;
    }

    // Digits accumulate (wrapping in 32 bits), every "-" flips the sign,
    // all other characters are passed over.
    int32_t Number() {
        // Unsigned arithmetic keeps the overflow defined. "-12" gathers 12, and 0 - 12 wraps to
        // the bit pattern of -12. An empty field gives 0.
        uint32_t v = 0;
        bool negative = false;
        for (QChar c : Next()) {
            if (c.unicode() >= u'0' && c.unicode() <= u'9')
                v = v * 10u + uint32_t(c.unicode() - u'0');
            else if (c == QLatin1Char('-'))
                negative = !negative;
        }
        return int32_t(negative ? 0u - v : v);
    }

    // Hex pairs to bytes; a character that is no hex digit counts as the
    // digit before it, an odd last digit is dropped.
    QByteArray Bytes() {
        const QStringView field = Next();
        QByteArray out;
        out.reserve(field.size() / 2);
        // last carries over between characters and starts at 0: "4G" becomes byte 0x44, and "G4"
        // becomes 0x04.
        int last = 0;
        int high = -1;
        for (QChar c : field) {
            const int d = HexValue(c);
            if (d >= 0) last = d;
            if (high < 0) {
                high = last;
            } else {
                out += char(uint8_t(high << 4 | last));
                high = -1;
            }
        }
        return out;
    }

private:
    const QString& FText;
    qsizetype FPos = 0;
};

QString Ansi(const QByteArray& bytes) {
    return kp::FromCp1252(bytes);
}

// Pairs with Ansi on reading. Band texts use code page 1252 while variable texts use UTF-8, so the
// two hex helpers can't be swapped without breaking stored settings.
QString HexAnsi(const QString& text) {
    return HexOf(kp::ToCp1252(text, '?'));
}

QString HexUtf8(const QString& text) {
    return HexOf(text.toUtf8());
}

// Only set while a band runs the selection rules for a band of its radio
// group: those rules then touch sibling groups only.
bool g_inGroupSelect = false;

} // namespace

QString DefaultBandCaption(TWPMrgStyle kind) {
    switch (kind) {
    case wpmGroup:
        return QStringLiteral("Group");
    case wpmData:
        return QStringLiteral("Data");
    case wpmHeader:
        return QStringLiteral("Header");
    case wpmFooter:
        return QStringLiteral("Footer");
    case wpmSection:
        return QStringLiteral("Section");
    }
    return QString();
}

bool IsBandParagraph(const TParagraph* p) {
    // A range test: it relies on the band paragraph types lying next to each other in the
    // enumeration, from the group type to the footer type.
    const TWPParagraphType t = p->ParagraphType();
    return t >= wpIsReportGroup && t <= wpIsReportFooterBand;
}

TParagraph* BandBlockFirst(TParagraph* par) {
    if (!par) return nullptr;
    // A linked block knows its first paragraph. Without that link the start is found by climbing
    // to the outermost parent and then going back to its first sibling.
    if (par->BlockLink() && par->BlockLink()->FirstPar()) return par->BlockLink()->FirstPar();
    TParagraph* p = par;
    while (p->ParentPar())
        p = p->ParentPar();
    while (p->PrevPar())
        p = p->PrevPar();
    return p;
}

TParagraph* BandWalkNext(TParagraph* p) {
    // Steps in document order: first into the children, then to the next sibling, then to the next
    // sibling of the nearest ancestor that has one. Null means the tree is exhausted. p itself
    // must not be null.
    if (p->ChildPar()) return p->ChildPar();
    while (p) {
        if (p->NextPar()) return p->NextPar();
        p = p->ParentPar();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// TWPBandVar

bool TWPBandVar::IsCurrency() const {
    return FFormat.left(4).compare(QLatin1String("CUR="), Qt::CaseInsensitive) == 0;
}

void TWPBandVar::ElementsClear() {
    // The total is reset along with the elements because ElementsAdd builds it up in FValue. An
    // assigned text is dropped too, so Text goes back to the computed value.
    FElements.clear();
    FValue = 0;
    FTextAssigned = false;
    FText.clear();
}

double TWPBandVar::FormatValue(double aValue) const {
    if (!IsCurrency()) return aValue;
    // Currency values are rounded to whole hundredths: 12.341 becomes 1234.1, then 1234, then
    // 12.34. Other formats pass through unchanged.
    return double((long double)kp::RoundHalfEven((long double)aValue * 100) / 100.0L);
}

void TWPBandVar::ElementsAdd(const QString& Text, double Value, uint32_t Color) {
    auto e = std::make_unique<TWPBandVarEle>();
    e->FText = Text;
    // The rounded value is what gets summed, so the total matches the stored elements. Three
    // currency elements of 0.004 are each stored as 0 and add up to 0, not 0.01.
    e->FValue = FormatValue(Value);
    e->FColor = Color;
    FValue += e->FValue;
    FElements.push_back(std::move(e));
}

QString TWPBandVar::ElementsGet(int32_t Index, double& Value, uint32_t& Color) const {
    // An index out of range still sets both outputs, so callers never read leftovers from an
    // earlier call.
    if (Index < 0 || Index >= ElementsCount()) {
        Value = 0;
        Color = 0;
        return QString();
    }
    const TWPBandVarEle& e = *FElements[size_t(Index)];
    Value = e.FValue;
    Color = e.FColor;
    return e.FText;
}

QString TWPBandVar::Text() const {
    if (FTextAssigned) return FText;
    // The currency suffix begins at index 5, so the character directly after "CUR=" is not shown,
    // and at most ten characters follow: "CUR=2 EUR" appends " EUR".
    if (IsCurrency()) return EvalFloatToCurr(FValue, 10, 2) + FFormat.mid(5, 10);
    return EvalFloatToStr(FValue);
}

void TWPBandVar::SetText(const QString& x) {
    FText = x;
    // Assigning an empty text removes the override, and Text formats FValue again.
    FTextAssigned = !x.isEmpty();
}

QString TWPBandVar::AsString() const {
    // The order here is the storage format and must match SetAsString. Every field, numbers
    // included, is written as hex of its UTF-8 text, so a mode of 1 is stored as "31;". No field
    // content can thus contain ";" or the "," that separates variables. Elements and an assigned
    // text are not stored.
    const QString fields[11] = {FName,
                                QString::number(FMode),
                                QString::number(FWidthTW),
                                EvalFloatToStr(FValue),
                                FTitle,
                                FDescription,
                                FStartFormula,
                                FLoopFormula,
                                FGetTextFormula,
                                FParStyle,
                                FFormat};
    QString out;
    for (const QString& f : fields)
        out += HexUtf8(f) + QLatin1Char(';');
    return out;
}

void TWPBandVar::SetAsString(const QString& x) {
    FieldReader r(x);
    auto text = [&] { return QString::fromUtf8(r.Bytes()); };
    FName = text();
    int32_t n = 0;
    // Numbers are decoded to text first and then parsed; one that fails to parse becomes 0 instead
    // of keeping the old value.
    FMode = EvalTryStrToInt(text(), n) ? n : 0;
    FWidthTW = EvalTryStrToInt(text(), n) ? n : 0;
    double v = 0;
    FValue = EvalTryStrToFloat(text(), v) ? v : 0;
    FTitle = text();
    FDescription = text();
    FStartFormula = text();
    FLoopFormula = text();
    FGetTextFormula = text();
    FParStyle = text();
    FFormat = text();
}

void TWPBandVar::Assign(const TWPBandVar& Source) {
    // Without this check, assigning a variable to itself would clear its elements before they
    // could be copied.
    if (&Source == this) return;
    FElements.clear();
    FValue = Source.FValue;
    FName = Source.FName;
    FTitle = Source.FTitle;
    FDescription = Source.FDescription;
    FStartFormula = Source.FStartFormula;
    FLoopFormula = Source.FLoopFormula;
    FGetTextFormula = Source.FGetTextFormula;
    FFormat = Source.FFormat;
    FMode = Source.FMode;
    FParStyle = Source.FParStyle;
    FWidthTW = Source.FWidthTW;
    FTextAssigned = Source.FTextAssigned;
    FText = Source.FText;
    // Elements are copied one by one, so the two variables share none of them.
    for (const auto& e : Source.FElements)
        FElements.push_back(std::make_unique<TWPBandVarEle>(*e));
}

void TWPBandVar::ApplyFormula(TWPSuperMerge* SuperMerge, const QString& F) {
    TWPCustomEvalEngine* eval = SuperMerge ? SuperMerge->EvalEngine : nullptr;
    if (!eval || F.isEmpty()) return;
    // The engine gets this variable and the merge as its destination just for this run; both
    // pointers are cleared again at the end, also after a caught exception.
    eval->FDestinationObj = this;
    eval->FDestination = SuperMerge;
    try {
        // The two-character operators are tested first and combine the result with the present
        // value; a plain "=" replaces it. With FValue 10, "+=5" gives 15 and "=5" gives 5. Any
        // other text, including one with a leading blank, runs as statements.
        const QString op = F.left(2);
        if (op == QLatin1String("-=") || op == QLatin1String("+=") || op == QLatin1String("*=") ||
            op == QLatin1String("/=")) {
            const double r = eval->EvaluateAsFloat(F.mid(2));
            if (op[0] == QLatin1Char('-'))
                FValue -= r;
            else if (op[0] == QLatin1Char('+'))
                FValue += r;
            else if (op[0] == QLatin1Char('*'))
                FValue *= r;
            else if (r != 0) // a division by zero leaves the value
                FValue /= r;
        } else if (F.startsWith(QLatin1Char('='))) {
            FValue = eval->EvaluateAsFloat(F.mid(1));
        } else {
            eval->RunStatements(F);
        }
    } catch (const std::exception&) {
        // a failing formula leaves the value as far as it got
    }
    eval->FDestinationObj = nullptr;
    eval->FDestination = nullptr;
}

void TWPBandVar::Calculate(TWPSuperMerge* SuperMerge, TWPBand* Band, bool Continued) {
    // The owning band is recorded only while the formulas run.
    FCurrentGroup = Band;
    // A fresh start sets the value to 0 and runs the start formula; the loop formula runs on every
    // call. With start "=10" and loop "+=5", the first call gives 15 and a continued one 20.
    if (!Continued) {
        FValue = 0;
        ApplyFormula(SuperMerge, FStartFormula);
    }
    ApplyFormula(SuperMerge, FLoopFormula);
    FCurrentGroup = nullptr;
}

// ---------------------------------------------------------------------------
// TWPBand

TWPBand::TWPBand(int32_t Typ) : TCustomParagraphObj(Typ) {}

TWPBand::~TWPBand() = default;

std::unique_ptr<TCustomParagraphObj> TWPBand::NewInstance(int32_t Typ) const {
    // The new band carries only the object type; settings and variables are not copied here.
    return std::make_unique<TWPBand>(Typ);
}

QString TWPBand::GetAsString() const {
    // Indexed by FStyle, these are the kind numbers SetAsString understands. Kind 1 is never
    // written, but is read as a data band like 2. A style beyond the table is written as "0".
    static const char* const kinds[] = {"0", "2", "3", "4", "5"};
    QStringList f;
    f << QLatin1String(kinds[FStyle <= wpmSection ? FStyle : 0]) << QString::number(FTag)
      << QString::number(int(FShowOnPage)) << QString::number(FCond & 15)
      << QString::number(FOptions & 15) << HexAnsi(FName) << HexAnsi(FAlias) << HexAnsi(FStartCode)
      << HexAnsi(FPrepareCode) << HexAnsi(FFinishCode) << HexAnsi(FDisplayName)
      << HexAnsi(FDisplayAlias) << HexAnsi(FBookmark) << QString::number(FGroupRadioNr)
      << QString::number(FGroupSiblingNr) << QString::number(FSelected ? 1 : 0);
    return f.join(QLatin1Char(';'));
}

void TWPBand::SetAsString(const QString& value) {
    FieldReader r(value);
    // Fields must be read in exactly the order GetAsString joins them, since each call moves the
    // reader on by one.
    switch (r.Number()) {
    case 0:
        FStyle = wpmGroup;
        break;
    case 1:
    case 2:
        FStyle = wpmData;
        break;
    case 3:
        FStyle = wpmHeader;
        break;
    case 4:
        FStyle = wpmFooter;
        break;
    case 5:
        FStyle = wpmSection;
        break;
    default:
        break; // an unknown kind keeps the one the band has
    }
    FTag = r.Number();
    const int32_t show = r.Number();
    // A value outside the enumeration is ignored, and the present setting stays.
    if (show >= wpmShowAll && show <= wpmHide) FShowOnPage = TWPMergeShowOptions(show);
    // Just the low four bits are kept, as on writing: 18 becomes 2.
    FCond = TWPMergeConditions(r.Number() & 15);
    FOptions = TWPMergeOptions(r.Number() & 15);
    FName = Ansi(r.Bytes());
    FAlias = Ansi(r.Bytes());
    FStartCode = Ansi(r.Bytes());
    FPrepareCode = Ansi(r.Bytes());
    FFinishCode = Ansi(r.Bytes());
    FDisplayName = Ansi(r.Bytes());
    FDisplayAlias = Ansi(r.Bytes());
    FBookmark = Ansi(r.Bytes());
    FGroupRadioNr = r.Number();
    FGroupSiblingNr = r.Number();
    FSelected = r.Number() != 0;
}

QString TWPBand::GetExtraAsString() const {
    QStringList parts;
    for (const auto& v : FVars)
        parts << v->AsString();
    return parts.join(QLatin1Char(','));
}

void TWPBand::SetExtraAsString(const QString& value) {
    // Splitting an empty text would yield one empty item and so add a blank variable.
    if (value.isEmpty()) return;
    // Items are appended to the variables already there. The split at "," is sound because
    // AsString emits only hex digits and ";".
    for (const QString& item : value.split(QLatin1Char(',')))
        VarAdd()->SetAsString(item);
}

TWPBandVar* TWPBand::VarAdd() {
    FVars.push_back(std::make_unique<TWPBandVar>());
    // The band keeps ownership. The pointer stays valid while more variables are added, but not
    // after this variable is deleted or the list is cleared.
    return FVars.back().get();
}

TWPBandVar* TWPBand::VarGet(int32_t index) const {
    if (index < 0 || index >= VarCount()) return nullptr;
    return FVars[size_t(index)].get();
}

int32_t TWPBand::VarFind(const QString& VarName) const {
    // The search runs backwards, so among equal names, compared without regard to case, the one
    // added last wins.
    for (int32_t i = VarCount() - 1; i >= 0; --i)
        if (FVars[size_t(i)]->FName.compare(VarName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TWPBandVar* TWPBand::VarFindRec(TWPSuperMerge* SuperMerge, const QString& VarName) {
    (void)SuperMerge;
    // Each band of the chain once: a group paragraph is never its own parent.
    for (TWPBand* b = this; b; b = b->GetParentGroup()) {
        // Inner bands are asked first, so a variable here hides one of the same name in an
        // enclosing group.
        const int32_t i = b->VarFind(VarName);
        if (i >= 0) return b->VarGet(i);
    }
    return nullptr;
}

void TWPBand::VarDel(int32_t index) {
    if (index < 0 || index >= VarCount()) return;
    FVars.erase(FVars.begin() + index);
}

void TWPBand::VarClear() {
    FVars.clear();
}

void TWPBand::VarClearAllValues() {
    // Variables and their formulas stay; only their elements, totals and assigned texts go.
    for (auto& v : FVars)
        v->ElementsClear();
}

TWPBand* TWPBand::GetParentGroup() const {
    TParagraph* par = ParentPar();
    if (!par) return nullptr;
    // Starts above the band's own paragraph, so a group never finds itself. Bands of other kinds
    // in between are skipped, and the lookup may create the group's band object.
    for (TParagraph* p = par->ParentPar(); p; p = p->ParentPar())
        if (p->ParagraphType() == wpIsReportGroup) return GetParagraphBand(p);
    return nullptr;
}

QString TWPBand::GetPath() const {
    // The path grows from the inside out: band "Items" in group "Order" within group "Customer"
    // gives "Customer/Order/Items". A nameless band shows its default caption, a nameless group
    // the AClass text of its paragraph.
    QString text = FName.isEmpty() ? DefaultBandCaption(FStyle) : FName;
    TParagraph* par = ParentPar();
    if (!par) return text;
    for (TParagraph* p = par->ParentPar(); p; p = p->ParentPar()) {
        if (p->ParagraphType() != wpIsReportGroup) continue;
        TWPBand* group = GetParagraphBand(p);
        const QString part = group && !group->FName.isEmpty() ? group->FName : p->AClass();
        text = part + QLatin1Char('/') + text;
    }
    return text;
}

void TWPBand::SetSelected(bool x) {
    // Setting the state a band already has ends here, without touching any related band.
    if (x == FSelected) return;
    FSelected = x;
    TParagraph* par = ParentPar();
    // A number of 0 means no membership, so a band with neither number needs no walk through the
    // block.
    if (!par || (FGroupRadioNr == 0 && FGroupSiblingNr == 0)) return;
    ForEachBandParagraph(BandBlockFirst(par), [&](TParagraph* p) {
        if (p == par) return;
        TWPBand* b = GetParagraphBand(p);
        if (!b) return;
        // Siblings take over the same state, written directly to the field so that they don't
        // start a walk of their own. This test comes before the radio test, so a sibling that
        // shares the radio number follows along instead of being cleared.
        if (FGroupSiblingNr != 0 && b->FGroupSiblingNr == FGroupSiblingNr) {
            b->FSelected = x;
        } else if (!g_inGroupSelect && FGroupRadioNr != 0 && b->FGroupRadioNr == FGroupRadioNr) {
            // A radio partner with siblings must take them along, hence the nested call. If A and
            // B share radio number 1, and B and C share sibling number 7, selecting A while B is
            // selected clears B and, through B, also C. The flag keeps the nested call from going
            // back to the radio group and clearing A.
            if (b->FGroupSiblingNr != 0) {
                g_inGroupSelect = true;
                b->SetSelected(false);
                g_inGroupSelect = false;
            } else {
                b->FSelected = false;
            }
        }
    });
}

// ---------------------------------------------------------------------------

TWPBand* GetParagraphBand(TParagraph* par) {
    if (!par) return nullptr;
    TCustomParagraphObj* obj = par->ParagraphObjFind(kBandParagraphObject);
    auto* band = dynamic_cast<TWPBand*>(obj);
    // The stored attributes are read only when the object is first needed; later calls find the
    // attached object and keep its current settings.
    if (!obj) {
        auto made = std::make_unique<TWPBand>(kBandParagraphObject);
        int32_t nr = 0;
        // The attribute holds a number that ANumberToString turns into the settings text; a number
        // of 0 counts as no settings.
        const QString settings =
            par->AGet(WPAT_BANDPAR_STR, nr) && nr ? par->ANumberToString(nr) : QString();
        if (!settings.isEmpty())
            made->SetAsString(settings);
        else
            made->FShowOnPage = wpmShowAll;
        nr = 0;
        const QString vars =
            par->AGet(WPAT_BANDPAR_2, nr) && nr ? par->ANumberToString(nr) : QString();
        if (!vars.isEmpty()) made->SetExtraAsString(vars);
        // Released from the unique_ptr because the paragraph's object list takes the band from
        // here on.
        band = made.release();
        par->ParagraphObjAdd(band);
    }
    if (!band) return nullptr; // an object of that type that is no band
    // Done on every call, so the paragraph type overrules the kind read from the settings, and a
    // later change of type is picked up.
    switch (par->ParagraphType()) {
    case wpIsReportHeaderBand:
        band->FStyle = wpmHeader;
        break;
    case wpIsReportFooterBand:
        band->FStyle = wpmFooter;
        break;
    case wpIsReportDataBand:
        band->FStyle = wpmData;
        break;
    case wpIsReportGroup: {
        int32_t flags = 0;
        // Sections are group paragraphs with a flag set, which is why GetParentGroup finds them as
        // well.
        band->FStyle = par->AGet(WPAT_ParFlags, flags) && (flags & kParFlagSectionGroup)
                           ? wpmSection
                           : wpmGroup;
        break;
    }
    default:
        break;
    }
    return band;
}

} // namespace verbora
