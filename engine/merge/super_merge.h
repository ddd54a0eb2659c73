#pragma once
// TWPSuperMerge: the report engine. It turns a report template (the source
// document, whose body holds groups and bands) into a finished document
// (the destination): plain paragraphs and tables are copied, groups repeat
// as long as the application asks for more runs, header and footer bands
// of a group frame its runs, top-level header and footer bands become page
// headers and footers, and every copied paragraph has its merge fields
// filled through the field merge with the engine's own field callback,
// which can evaluate formulas and read band variables. It also paints the
// band paragraphs of its source in the editor (PaintBand).
//   super_merge.cpp         life, binding, properties, events, levels
//   super_merge_walk.cpp    Execute and the template walk
//   super_merge_bands.cpp   copying, emitting and closing bands, snapping
//   super_merge_fields.cpp  formulas, the field callback, band conditions
//   band_display.cpp        PaintBand
//   report_functions.cpp    ReadVariable, the calculation paint
//   super_merge_edit.cpp    editing the template: bands, groups, lookups
#include "engine/merge/band_props.h"
#include "engine/merge/eval_engine.h"
#include "engine/merge/merge_text.h"
#include "engine/merge/report_band.h"
#include "engine/merge/report_fields.h"
#include "engine/merge/super_merge_abstract.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_types.h"
#include "platform/enum_set.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPCustomEvalEngine;
class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;
class TWPRTFEngineBasis;
class TWPRTFProps;
class TWPRTFSectionProps;
class TWPSuperMerge;
class TWPTextObj;
struct TWPExTextObjectPaintCalcEventParams;

enum TWPSuperMergeMode : int {
    wpStandardMode = 0,
    wpIgnorePageHeightMode = 1,
    wpUseManualPageBreakMode,
    wpUseAutomaticPageBreakMode,
    wpTwoPassCalcFieldMode,
    wpTwoPassStoredFieldMode,
};

// TWPSuperMergeOptions, one bit per ordinal.
enum TWPSuperMergeOption : int32_t {
    wpDeleteFieldsInDestination = 0,
    wpDontCreateBookmarks = 1,
    wpDontSnapColWidths = 2,
    wpFixAllColumnWidth = 3,
    wpSplitTablesWithDifferentWidths = 4,
    wpCreateIndividualTables = 5,
    wpAllowSectionStartInHeaderFooterBands = 6,
};
// TWPSuperMergeAutoEval, one bit per ordinal.
enum TWPSuperMergeAutoEvalItem : int32_t {
    wpeInitCode = 0,
    wpeAllFields = 1,
    wpeFieldsWith_AT_Sign = 2,
    wpeFieldsWith_PLUS_Sign = 3,
    wpeBandCode = 4,
    wpeUseBandStartAsCondition = 5,
};
constexpr int32_t SuperMergeBit(int32_t ordinal) {
    return int32_t(1u << ordinal);
}

// Where a new group goes.
enum TWPMrgGroupCreate : uint8_t {
    wpatPosition = 0,    // at the cursor
    wpatOutside = 1,     // around the enclosing group
    wpatInsideStart = 2, // first child of the enclosing group
    wpatInsideEnd = 3,   // last child of the enclosing group
};

// What AddReportGroup builds.
enum TWPAddReportGroupModeItem : int {
    wpCreateBorders = 0,
    wpCreateDataRow = 1,
    wpCreateSmallHeaderRow = 2,
    wpCreateHeaderRow = 3,
    wpCreateSmallFooterRow = 4,
    wpCreateFooterRow = 5,
    wpCreateBottomBorder = 6,
};
using TWPAddReportGroupMode = kesto::platform::EnumSet<TWPAddReportGroupModeItem>;

// A new table cell of AddReportGroup: row code, column from 1, the cell.
// (The editor's table builders call back with the same signature.)
using TWPTableAddCellEvent = std::function<void(int32_t RowNr, int32_t ColNr, TParagraph* par)>;

inline constexpr char kMsgNoSourceOrDestination[] = "Source or Destination has not been assigned";
inline constexpr char kMsgTemplateEmpty[] = "Template Source is empty!";
inline constexpr char kMsgNoEvalEngine[] = "EVALANGINE was not assignbed to TWPSuperMerge";
inline constexpr char kMsgSourceNotAssigned[] = "Source has not been assigned";
inline constexpr char kMsgSourceHasNoCursor[] = "Source has no cursor";
inline constexpr char kMsgNeedsSetSourceDest[] = "WPSuperMerge requires call to SetSourceDest()!";
inline constexpr char kMsgConvertNeedsTable[] =
    "The argument for ConvertTableIntoGroup must be a wpIsTable paragraph!";
// The text a calculation shows when its formula fails.
inline constexpr char kMsgCalcError[] = "[ERR]";
// The caption of a new group's default paragraph; with this text no such
// paragraph is made.
inline constexpr char kEmptyGroupCaption[] = "<empty>";
// The text of a field formula that failed earlier in the run.
inline constexpr char kMergeErrorValue[] = "<ERR>";

// The attribute set a group level merges into every paragraph it copies.
class TParagraphProperty : public TWPTextStyle {
public:
    using TWPTextStyle::TWPTextStyle;
};

// The application's data of a group (owned by the group's level); derive
// from it to hang any data on a group.
class TWPReportDataObject {
public:
    virtual ~TWPReportDataObject() = default;
};

// One open group of a run (the outermost level has no group).
class TWPTextCombineStack {
public:
    TWPTextCombineStack(TWPSuperMerge* Engine, TWPRTFProps* Props);
    ~TWPTextCombineStack();
    TWPTextCombineStack(const TWPTextCombineStack&) = delete;
    TWPTextCombineStack& operator=(const TWPTextCombineStack&) = delete;

    TWPSuperMerge* FEngine = nullptr;
    TWPTextCombineStack* FPrevious = nullptr;
    TWPTextCombineStack* FNext = nullptr;
    TParagraph* FCurrentGroup = nullptr;
    bool FPagebreakAtGroupEnd = false;
    bool FPagebreakAfterThisGroup = false;
    TParagraph* FCurrentBandPar = nullptr;
    TParagraph* FCurrentParagraph = nullptr;
    // None: the content is skipped.
    TWPRTFDataBlock* FDestRTFData = nullptr;
    int32_t FCopies = 0;
    int32_t FCount = 1;
    bool FIsLastRun = false;
    std::unique_ptr<TParagraphProperty> FParProps;
    bool FResetCharAttr = false;
    std::unique_ptr<TWPReportDataObject> FDataObject;
    void* FGroupBookmark = nullptr;
    bool FAbort = false;
    bool FGroupStartCodeResult = false;
    std::vector<TParagraph*> FHeaderList, FFooterList, FDataList;
    TParagraph* FStartDestBandPar = nullptr;
    TParagraph* FEndDestBandPar = nullptr;
    TParagraph* FStartDestGroupPar = nullptr;
    TParagraph* FEndDestGroupPar = nullptr;

    TWPRTFDataBlock* SourceText() const;
    TWPBand* GroupBand() const { return GetParagraphBand(FCurrentGroup); }
    TWPBand* Band() const { return GetParagraphBand(FCurrentBandPar); }
    // This level and every deeper one.
    void Abort();
};

using TWPNotifyEvent = std::function<void(TWPSuperMerge* Sender)>;
using TWPPrepareBand = std::function<void(TWPSuperMerge* Sender, TWPBand* Band, int32_t Count,
                                          TParagraphProperty*& ParProps, bool& Abort)>;
using TWPBeforeProcessGroupEvent = std::function<void(
    TWPSuperMerge* Sender, TWPBand* Band, int32_t Count,
    std::unique_ptr<TWPReportDataObject>& CustomData, bool& ProcessGroup, bool& IsLastRun)>;
using TWPAfterProcessGroupDataEvent =
    std::function<void(TWPSuperMerge* Sender, TWPBand* Band,
                       std::unique_ptr<TWPReportDataObject>& CustomData, bool& Abort)>;
using TWPOnFinalizeGroupEvent = std::function<void(
    TWPSuperMerge* Sender, TWPBand* Band, std::unique_ptr<TWPReportDataObject>& CustomData)>;
using TWPOnPostProcessBandData = std::function<void(TWPSuperMerge* Sender, TWPBand* Band,
                                                    TParagraph* StartPar, TParagraph* EndPar)>;
using TWPAfterCopyParagraph =
    std::function<void(TWPSuperMerge* Sender, TWPBand* Band, TWPTextCombineStack* Stack,
                       TParagraph* SourcePar, TParagraph* NewPar)>;

class TWPSuperMerge : public TWPAbstractSuperMerge, public TWPEvalContextObject {
public:
    TWPSuperMerge();
    ~TWPSuperMerge() override;

    // --- binding (super_merge.cpp) --------------------------------------
    void ForgetSource() override;
    TWPRTFDataCollectionBase* GetSource() override { return FSource; }
    TWPRTFDataCollectionBase* GetDestination() override { return FDestination; }
    // The source's band painter becomes PaintBand, its engine this one, and
    // its variables "Databases" and "InitCode" take the engine's texts.
    void SetSource(TWPRTFDataCollectionBase* x) override;
    void SetDestination(TWPRTFDataCollectionBase* x) override { FDestination = x; }
    // Unhooks the previous source first.
    void SetSourceDest(TWPRTFDataCollectionBase* aSource, TWPRTFDataCollectionBase* aDest);
    void EnterBand(TParagraph* Band) override;
    void LeaveBand(TParagraph* Band) override;
    // Repaints the source's editors.
    void Invalidate();

    TWPRTFDataCollectionBase* Source() const { return FSource; }
    TWPRTFDataCollectionBase* Destination() const { return FDestination; }
    TWPRTFProps* RTFProps() const { return FRTFProps.get(); }
    // The top level of a run, none between runs.
    TWPTextCombineStack* Stack() const { return FStack.empty() ? nullptr : FStack.back().get(); }

    // The band of a band or group paragraph (made on first use).
    TWPBand* GetBandForPar(TParagraph* par) const { return GetParagraphBand(par); }

    QString InitCode() const;
    void SetInitCode(const QString& x);
    QString DataBases() const;
    void SetDataBases(const QString& x);

    // Set the flag of the top level (from events and formulas in a run).
    void PageBreakAtGroupEnd();
    void PagebreakAfterThisGroup();

    // The data fields templates may use (the band editor's field menu).
    TDIRezoduzoFieldsCollection& Fields() { return *FFields; }
    void SetFields(const TDIRezoduzoFieldsCollection& x);

    // --- the run (super_merge_walk.cpp) ---------------------------------
    // Runs the template into the destination; true. Faults raise.
    virtual bool Execute(bool InitPage = true);

    // An Escape press during a run (the application's event filter), or a
    // test, asks the run to stop at the next formula.
    void RequestUserBreak() { FUserBreak = true; }

    // --- virtual operations (super_merge_bands.cpp, _fields.cpp) ---------
    virtual void DoPostProcessBandData(TWPBand* Band, TParagraph* StartPar, TParagraph* EndPar);
    virtual bool CheckBandConditions(TWPBand* Band, int32_t Count);
    virtual void DoPrepareBand(int32_t Kind, TWPBand* Band, int32_t Count,
                               TParagraphProperty*& ParProps, bool& Abort);
    virtual std::unique_ptr<TWPMMInsertTextContents>
    GetContentsClass(TWPRTFDataCollectionBase* doc);
    virtual void DoBeforeProcessGroup(TWPBand* Band, int32_t Count, bool& IsLastRun,
                                      bool& ProcessGroup,
                                      std::unique_ptr<TWPReportDataObject>& CustomData);
    virtual void DoAfterProcessGroupData(TWPBand* Band,
                                         std::unique_ptr<TWPReportDataObject>& CustomData,
                                         bool& Abort);
    virtual void DoAfterProcessGroup(TWPBand* Band,
                                     std::unique_ptr<TWPReportDataObject>& CustomData, bool& Abort);
    virtual void DoMergeGetText(void* Sender, const QString& inspname,
                                TWPMMInsertTextContents* Contents);
    // Runs Formula; true when its text reads as true ("true", "yes",
    // "wahr", ".t.", "1"). Failed tells a fault, which passes on.
    virtual bool EvaluateFormula(TWPMMInsertTextContents* Contents, const QString& Formula,
                                 bool& Failed, bool Default);
    virtual void SnapColumnWidths(TParagraph* Row);
    virtual void* GetEditor() { return _WPEditor; }
    virtual void ShowTemplate() {}
    // The text a run would put into a field of that name: the field
    // callback's answer, "[name]" when none answers, empty without source
    // or when the callback raises (report_functions.cpp).
    virtual QString ReadVariable(const QString& fname);
    // The text of a "PAINT_CALC" text object while it is painted: its
    // source evaluated with Params as the evaluator's destination object
    // ("[ERR]" when that fails). UseIt tells whether ResultText counts.
    virtual void DoCALCObjectPaintEvent(TWPExTextObjectPaintCalcEventParams& Params,
                                        QString& ResultText, bool& UseIt);

    // --- editing the template (super_merge_edit.cpp) --------------------
    // The names of the group bands from par upward, outermost first,
    // joined by "#".
    QString GetPathStr(TParagraph* par) const;
    // A band or group paragraph at the cursor of the source (see the
    // source file for where it goes); returns it, or with PlusParagraph
    // the empty paragraph made in or after it.
    TParagraph* AddBand(TWPMrgStyle style, bool PlusParagraph, TThreeState InsideGroup);
    bool AddGroupTest(TWPMrgGroupCreate mode);
    TParagraph* AddGroup(TWPMrgGroupCreate mode, bool CreateEmptyPar);
    // True when the cursor paragraph or one above it is a group whose
    // alias is the name (any case); true for an empty name.
    bool InsideGroup(const QString& GroupAliasName);
    TParagraph* FindGroup(const QString& GroupAliasName);
    TParagraph* FindGroupFromPath(const QString& GroupAliasPath);
    TParagraph* FindBand(TWPMrgStyle Style, TWPMergeShowOptions ShowOpt, TParagraph* stargrouppar);
    TParagraph* AddReportGroup(const QString& AliasName, TWPAddReportGroupMode Mode,
                               const QStringList& FieldList, const TWPTableAddCellEvent& CallBack,
                               int32_t RowCount);
    // The same with the field lines as comma text.
    TParagraph* AddReportGroup(const QString& AliasName, TWPAddReportGroupMode Mode,
                               const QString& FieldList, const TWPTableAddCellEvent& CallBack,
                               int32_t RowCount);
    TParagraph* ConvertLetterIntoTemplate();
    TParagraph* ConvertTableIntoGroup(TParagraph* tablepar);
    // Deletes the band or group at the cursor (a group keeps its
    // children); always false.
    bool DeleteActive();
    TParagraph* InsertParAtrEndOfGroup();

    // Draws the band of par into r (band_display.cpp). BandMode is a
    // TWPPaintBandMode, PaintModes the painter's TWPPaintModes bits.
    void PaintBand(TWPRTFEngineBasis* Memo, kesto::platform::Canvas* toCanvas, TParagraph* par,
                   QRect& r, int32_t PaintBandMode, int32_t PaintModes);

    // --- settings and events --------------------------------------------
    // The evaluator of formulas and band variables (not owned).
    TWPCustomEvalEngine* EvalEngine = nullptr;
    // The data sets' names, one per line in DataBases.
    QStringList Databases;
    TWPBandManager Bands;
    TWPSuperMergeMode Mode = wpStandardMode;
    int32_t Options = 0;       // TWPSuperMergeOption bits
    int32_t UseEvalEngine = 0; // TWPSuperMergeAutoEvalItem bits
    int32_t ColumnWidthSnapValue = 15;
    bool SuppressAutomaticHeaderFooter = false;
    bool FNoDefaultPar = false;
    bool FNeedANewTable = false;

    TWPMailMergeGetTextEvent OnMailMergeGetText;
    TWPNotifyEvent OnUserBreak;
    TWPNotifyEvent OnEnterBand;
    TWPNotifyEvent OnLeaveBand;
    TWPNotifyEvent _InternOnBandChange;
    // Components that follow this engine (the band editor) are told once
    // when it goes, each under a key of its own; registering a key again
    // replaces its handler.
    void FreeNotification(const void* Key, TWPNotifyEvent Handler);
    void RemoveFreeNotification(const void* Key);
    TWPAfterCopyParagraph AfterCopyParagraph;
    TWPOnPostProcessBandData OnPostProcessBandData;
    TWPPrepareBand OnPrepareHeader;
    TWPPrepareBand OnPrepareText;
    TWPPrepareBand OnPrepareFooter;
    TWPBeforeProcessGroupEvent BeforeProcessGroup;
    TWPAfterProcessGroupDataEvent AfterProcessGroupData;
    TWPAfterProcessGroupDataEvent AfterProcessGroup;
    TWPOnFinalizeGroupEvent OnFinalizeGroup;

    // The editor that shows the template, when one does.
    void* _WPEditor = nullptr;

    // Run state read by report functions.
    int32_t FCurrentSuspendValue = 10;
    std::vector<void*> FSuspendList;
    TWPRTFDataBlock* FSourceText = nullptr;
    TWPStoredCharAttrInterface* FMergeAttr = nullptr;
    TWPTextStyle* FMergePar = nullptr;
    TWPRTFSectionProps* FCurrentSectionProps = nullptr;

private:
    friend class TWPReportRun;
    friend class TWPTextCombineStack;
    TWPTextCombineStack* PushLevel();
    TWPTextCombineStack* PopLevel();
    void FreeLevels();
    // Runs one of a band's codes (start, prepare, finish) unless it failed
    // in this run; a fault marks it failed and passes on. Result: the
    // formula as a condition (Default without code).
    bool RunBandCode(QString TWPBand::*code, int32_t TWPBand::*suspend, TWPBand* band,
                     bool Default);
    void CheckUserBreak();
    void Unhook();
    // The source's cursor paragraph; raises without source or paragraph.
    TParagraph* EditCursorPar(bool NeedParagraph);
    void Reformat(TParagraph* CursorPar);

    std::unique_ptr<TWPRTFProps> FRTFProps;
    std::unique_ptr<TDIRezoduzoFieldsCollection> FFields;
    std::vector<std::unique_ptr<TWPTextCombineStack>> FStack;
    QString FInitCode;
    TWPRTFDataCollectionBase* FSource = nullptr;
    TWPRTFDataCollectionBase* FDestination = nullptr;
    bool FUserBreak = false;
    std::vector<std::pair<const void*, TWPNotifyEvent>> FFreeNotifies;
};

} // namespace verbora
