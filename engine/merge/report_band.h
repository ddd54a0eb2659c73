#pragma once
// Report bands: every paragraph of types 11 to 14 (group, header, data and
// footer band) owns one TWPBand, the paragraph object 101, that holds the
// band's settings and its band variables. The settings travel with the
// document as two text forms in the paragraph attributes 133 (AsString)
// and 132 (ExtraAsString, the variables) that every writer carries.
#include "engine/formats/report_band_par.h"
#include "engine/merge/eval_engine.h"
#include "engine/model/paragraph_obj.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TParagraph;
class TWPBand;
class TWPSuperMerge;

enum TWPMrgStyle : uint8_t {
    wpmGroup = 0,
    wpmData = 1,
    wpmHeader = 2,
    wpmFooter = 3,
    wpmSection = 4
};

enum TWPMergeShowOptions : uint8_t {
    wpmShowAll = 0,
    wpmShowOdd = 1,
    wpmShowEven = 2,
    wpmShowFirst = 3,
    wpmShowAllNotFirst = 4,
    wpmShowOddNotFirst = 5,
    wpmHide = 6,
};

enum TWPOneMergeOption : uint8_t {
    wppStretchable = 0,
    wppKeepControl = 1,
    wppNewPageAfter = 2,
    wppNewPageBefore = 3,
    wppDontContinueTable = 4,
};
// A set of TWPOneMergeOption, one bit per ordinal.
using TWPMergeOptions = uint8_t;

enum TWPOneMergeCondition : uint8_t {
    wpmOutsideData = 0,
    wpmBetweenData = 1,
    wpmStretchedData = 2,
    wpmUseIfSelected = 3,
};
// A set of TWPOneMergeCondition, one bit per ordinal.
using TWPMergeConditions = uint8_t;

constexpr uint8_t MergeBit(uint8_t ordinal) {
    return uint8_t(1u << ordinal);
}

// ParFlags bit of a group paragraph that stands for a section group.
inline constexpr int32_t kParFlagSectionGroup = 0x1000;

// The caption of a kind when the band has no name: "Group", "Data",
// "Header", "Footer", "Section".
QString DefaultBandCaption(TWPMrgStyle kind);

class TWPBandVarEle {
public:
    QString FText;
    double FValue = 0;
    uint32_t FColor = 0;
};

// A named numeric accumulator of a band that formulas update during a run.
class TWPBandVar : public TWPEvalContextObject {
public:
    TWPBandVar() = default;
    TWPBandVar(const TWPBandVar&) = delete;
    TWPBandVar& operator=(const TWPBandVar&) = delete;

    std::vector<std::unique_ptr<TWPBandVarEle>> FElements;
    QString FName;
    double FValue = 0;
    QString FTitle;
    QString FDescription;
    QString FStartFormula;
    QString FLoopFormula;
    QString FGetTextFormula;
    // "CUR=" as the first four characters (any case) selects currency.
    QString FFormat;
    int32_t FMode = 0;
    QString FParStyle;
    int32_t FWidthTW = 0;
    bool FTextAssigned = false;
    QString FText;
    // The band being calculated, set only during Calculate.
    TWPBand* FCurrentGroup = nullptr;

    void ElementsClear();
    void ElementsAdd(const QString& Text, double Value, uint32_t Color);
    int32_t ElementsCount() const { return int32_t(FElements.size()); }
    // Index 0 to count-1; any other yields "", 0 and 0.
    QString ElementsGet(int32_t Index, double& Value, uint32_t& Color) const;
    // A currency value rounded to cents (halves to even), else unchanged.
    double FormatValue(double aValue) const;
    bool IsCurrency() const;

    // The assigned text, else the value as currency or general number.
    QString Text() const;
    void SetText(const QString& x);

    QString AsString() const;
    void SetAsString(const QString& x);
    void Assign(const TWPBandVar& Source);

    // Runs the start formula (unless Continued) and the loop formula with
    // the report engine's evaluator; faults of a formula are swallowed.
    void Calculate(TWPSuperMerge* SuperMerge, TWPBand* Band, bool Continued);

private:
    void ApplyFormula(TWPSuperMerge* SuperMerge, const QString& F);
};

class TWPBand : public TCustomParagraphObj {
public:
    explicit TWPBand(int32_t Typ = kBandParagraphObject);
    ~TWPBand() override;

    QString FName;
    QString FDisplayName;
    QString FDisplayAlias;
    TWPMrgStyle FStyle = wpmGroup;
    std::vector<std::unique_ptr<TWPBandVar>> FVars;
    // Free lines; lines beginning "?" are band conditions.
    QStringList FBandOptions;
    TWPMergeShowOptions FShowOnPage = wpmShowAll;
    QString FStartCode;
    QString FPrepareCode;
    QString FFinishCode;
    int32_t FStartCodeSuspend = 0;
    int32_t FPrepareCodeSuspend = 0;
    int32_t FFinishCodeSuspend = 0;
    QString FAlias;
    int32_t FTag = 0;
    int32_t FRunCount = 0;
    TWPMergeOptions FOptions = 0;
    TWPMergeConditions FCond = 0;
    QString FBookmark;
    int32_t FGroupRadioNr = 0;
    int32_t FGroupSiblingNr = 0;
    bool FSelected = false;

    QString GetAsString() const override;
    void SetAsString(const QString& value) override;
    QString GetExtraAsString() const override;
    void SetExtraAsString(const QString& value) override;
    QString GetObjClassName() const override { return QStringLiteral("TWPBand"); }
    std::unique_ptr<TCustomParagraphObj> NewInstance(int32_t Typ) const override;

    TWPBandVar* VarAdd();
    int32_t VarCount() const { return int32_t(FVars.size()); }
    TWPBandVar* VarGet(int32_t index) const;
    // Index of the last variable of that name (any case), -1 when none.
    int32_t VarFind(const QString& VarName) const;
    // This band's variable of that name, else the nearest group's upward.
    TWPBandVar* VarFindRec(TWPSuperMerge* SuperMerge, const QString& VarName);
    void VarDel(int32_t index);
    void VarClear();
    void VarClearAllValues();

    // The band of the nearest group paragraph above this band's paragraph.
    TWPBand* GetParentGroup() const;
    // The band's name (or its kind's caption) behind the names of the
    // groups above it: an unnamed group gives "REP_GROUP", a named one its
    // name, each followed by "/".
    QString GetPath() const;

    bool Selected() const { return FSelected; }
    // Selecting a band selects the other members of its sibling group and
    // deselects the other bands of its radio group in the same text block.
    void SetSelected(bool x);
};

// The band of a band or group paragraph, made from the attributes 133 and
// 132 on first use; its kind follows the paragraph type. nullptr for no
// paragraph.
TWPBand* GetParagraphBand(TParagraph* par);

// Calls fn for every paragraph of types 11 to 14 of the text block that
// holds par, in document order.
template <class Fn> void ForEachBandParagraph(TParagraph* first, Fn fn);

// The first top-level paragraph of the block or chain that holds par.
TParagraph* BandBlockFirst(TParagraph* par);
// The next paragraph in document order (children first), nullptr at the
// end of the block.
TParagraph* BandWalkNext(TParagraph* p);
bool IsBandParagraph(const TParagraph* p);

template <class Fn> void ForEachBandParagraph(TParagraph* first, Fn fn) {
    for (TParagraph* p = first; p; p = BandWalkNext(p))
        if (IsBandParagraph(p)) fn(p);
}

} // namespace verbora
