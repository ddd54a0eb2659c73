#pragma once
// TWPRTFDataCollectionBase: the document. An ordered collection of text
// blocks (body, headers, footers, footnote texts, loaded blocks) with the
// page defaults and section settings, the cursor, the print settings, the
// undo stack, the layout options and the engines attached to it. The
// definitions are split:
//   document_collection.cpp  life, format tables, engines, updates, clearing
//   document_blocks.cpp      finding, making and deleting blocks, transactions
//   document_special_text.cpp  header and footer choice
//   document_sections.cpp    section settings
//   document_undo.cpp        undo entry points
//   document_startup.cpp     the unit's start-up and shut-down
#include "engine/document/data_cursor.h"
#include "engine/document/document_variables.h"
#include "engine/document/format_options.h"
#include "engine/document/label_def.h"
#include "engine/document/load_save_types.h"
#include "engine/document/object_manager.h"
#include "engine/document/page_kinds.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/document/text_writer.h"
#include "engine/model/document_link.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "platform/owned_collection.h"
#include "platform/string_list.h"

#include <QIODevice>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kesto::platform {
class Canvas;
}

namespace verbora {

class TWPRTFEngineBasis;
class TWPUndoStack;
class TWPUndoObject;
class TWPRTFProps;
class TWPObject;
class TWPCustomTextReader;
class TWPTextObj;
struct TVerboraReaderWriterClass;
class TVerboraInplaceEditorAbstractBase;
class TWPAbstractSuperMerge;

// How a band or group paragraph is drawn: its own bar, the closing bar
// below a group's content, or a folded group.
enum TWPPaintBandMode : int32_t { wpBandNormal = 0, wpBandEnd = 1, wpBandClosed = 2 };

// Filters of LoopAllInplaceEditor.
enum TWPLoopAllInplaceEditorMode : int {
    wpParAndChildren,
    wpInThisColumn,
    wpUseGroupFilter,
    wpOnlyIfChecked,
};
using TWPLoopAllInplaceEditorModes = kesto::platform::EnumSet<TWPLoopAllInplaceEditorMode>;

// Engine messages of the document.
constexpr int32_t WPMSG_Repaint = 1000;
constexpr int32_t WPMSG_InitializePaintPages = 1002;
constexpr int32_t WPMSG_ReorderPaintPages = 1003;
constexpr int32_t WPMSG_Reformat = 1006;
constexpr int32_t WPMSG_SelectBody = 1009;
constexpr int32_t WPMSG_BlockDestroyed = 1012;
constexpr int32_t WPMSG_ClearBegins = 1013;
constexpr int32_t WPMSG_ClearEnds = 1014;
constexpr int32_t WPMSG_BodyReplaced = 1015;
constexpr int32_t WPMSG_MeasurePage = 1018;
constexpr int32_t WPMSG_InvalidateDoubleBuffer = 1020;
// Desktop notifications an engine sends to its own editor.
constexpr int32_t WPMSG_PaintPagesReordered = 1023;
constexpr int32_t WPMSG_ScrollPositionChanged = 1026;
constexpr int32_t WPMSG_ScrollbarsNeedUpdate = 1027;
constexpr int32_t WPMSG_ReformatInitAll = 1024;
constexpr int32_t WPMSG_LoadFinished = 1030;
constexpr int32_t WPMSG_BlockChanged = 1031;
constexpr int32_t WPMSG_EmptyBodyUsed = 1033;
constexpr int32_t WPMSG_UndoChanged = 1034;
constexpr int32_t WPMSG_DocumentDestroyed = 1044;

// Texts of this class.
inline constexpr char WPMsgWrongSectionIndex[] =
    "Wrong index in GetSectionProperty!\r(Hint: Use GetSectionProps() with par.SectionID)";
inline constexpr char WPMsgClearNewProps[] =
    "When a new RTFProp object should be set all data must be deleted";

// What the page-measure hook offers to its handlers (twips).
struct TWPMeasurePageParam {
    bool _InternalChanged = false;
    bool changed = false;
    int32_t pagenr = 0;
    int32_t WidthTW = 0, HeightTW = 0;
    int32_t marginleft = 0, margintop = 0, marginright = 0, marginbottom = 0;
    int32_t ColCount = 0;
    TWPVirtPage* RTFpage = nullptr;
    int32_t colmargin = 0, colmode = 0, colflags = 0;
};
using TWPMeasurePageEvent =
    std::function<void(TWPRTFDataCollectionBase* Sender, TWPMeasurePageParam& Param)>;

struct TWPRTFDataCollectionEngineParams {
    int32_t Resizing = 100;
    bool NeedRepaint = false;
    bool AbortMerge = false;
    bool AbortPrint = false;
    bool AbortLoop = false;
    bool NeedReformat = false;
};

class TWPRTFDataCollectionBase : public kesto::platform::OwnedCollectionBase,
                                 public TWPDocumentLink {
public:
    // The class of the blocks: a factory making one block for the document.
    using TWPRTFDataBlockClass =
        std::function<std::unique_ptr<TWPRTFDataBlock>(TWPRTFDataCollectionBase&)>;

    explicit TWPRTFDataCollectionBase(TWPRTFDataBlockClass ItemClass = {});
    ~TWPRTFDataCollectionBase() override;

    // Takes over another document's blocks (and its styles when the two do
    // not share their format tables).
    void Assign(const TWPRTFDataCollectionBase* Source);
    // The collection's copy of its items stays callable beside it.
    using kesto::platform::OwnedCollectionBase::Assign;

    // ---------------------------------------------------------------
    // Format tables
    TWPRTFProps* RTFProps() const { return FRTFProps; }
    TWPRTFProps* DocumentRTFProps() override { return FRTFProps; }
    bool ANSITextAttrFontSize(int32_t& size) override {
        return FANSITextAttr && FANSITextAttr->GetIntValue(3, size);
    }
    void SetRTFProps(TWPRTFProps* value);
    void MakeRTFProps();
    uint32_t InRTFProps() const { return FInRTFProps; }

    // ---------------------------------------------------------------
    // Blocks (document_blocks.cpp)
    TWPRTFDataBlock* Items(int index) const { return static_cast<TWPRTFDataBlock*>(ItemAt(index)); }
    TWPRTFDataBlock* Find(TWPPagePropertyKind Kind, TWPPagePropertyRange Range, const QString& Name,
                          int32_t UsedForSectionID = 0);
    TWPRTFDataBlock* FindSpecialTextRange(TWPPagePropertyRange Range, TWPPagePropertyKind Kind,
                                          const QString& Name, int32_t UsedForSectionID = 0) {
        return Find(Kind, Range, Name, UsedForSectionID);
    }
    TWPRTFDataBlock* FindAny(std::initializer_list<TWPPagePropertyKind> Kinds,
                             std::initializer_list<TWPPagePropertyRange> Ranges) const;
    TWPRTFDataBlock* FindAnyName(const QString& aName) const;
    TWPRTFDataBlock* FindItemID(int32_t id) const;
    bool HasSpecialTextForLastPage() const;
    TWPRTFDataBlock* Get(TWPPagePropertyKind Kind, TWPPagePropertyRange Range, const QString& Name);
    TWPRTFDataBlock* Get(TWPPagePropertyKind Kind, TWPPagePropertyRange Range, const QString& Name,
                         int32_t SctionID);
    TWPRTFDataBlock* Get(TWPPagePropertyKind Kind, TWPPagePropertyRange Range, int32_t SectionID);
    TWPRTFDataBlock* Append(TWPPagePropertyKind Kind, TWPPagePropertyRange Range,
                            const QString& Name, int32_t SectionID = 0);
    void DeleteText(TWPPagePropertyKind Kind, TWPPagePropertyRange Range, int32_t UsedForSectionID);
    void DeleteTexts(int32_t UsedForSectionID);
    void DeleteTexts(TWPPagePropertyKind Kind, int32_t UsedForSectionID);
    void DeleteRTFData(TWPRTFDataBlock* RTFData);
    bool Empty() const;
    QString UniqueName(TWPPagePropertyKind Kind, const QString& PreStr) const;
    TParagraph* FirstPar() const;
    TParagraph* FirstBodyPar() const;
    bool Verify(const TWPRTFDataBlock* RTFDataBlock) const;
    bool VerifyPar(const TParagraph* Par) const;
    void SelectBody();
    TWPRTFDataBlock* Body() const { return FBody; }

    // Header and footer choice (document_special_text.cpp). pagenr is
    // 0-based.
    TWPRTFDataBlock* FindSpecialText(TParagraph* CurrentFormatPar, int32_t CurrentFormatPosInPar,
                                     int32_t pagenr, TWPPagePropertyKind Kind, bool LastPage,
                                     bool HideTextOnLastPage, int32_t UsedForSectionID);
    bool ManualHFChange() const { return _FManualHFChange; }

    // Transactions
    void TransactionStart();
    void TransactionCommit(bool DeleteOldHeaderFooter, bool DeleteNewHeaderFooter);
    void TransactionRollback();
    bool InTransaction() const { return FInTransaction; }
    int32_t TransactionID() const { return FTransactionID; }

    // ---------------------------------------------------------------
    // Sections (document_sections.cpp)
    TTextHeader* Header() const { return FHeader.get(); }
    TWPRTFSectionProps* GetSectionProps(int32_t id);
    TWPRTFSectionProps* AddSectionProps();
    void ClearSectionProps();
    void DeleteSectionProps(int32_t id);
    TWPRTFSectionProps* SectionProperty(int32_t index) const;
    int32_t SectionPropertyCount() const { return int32_t(FSectionProperties.size()); }
    int32_t LastSectionID() const { return FLastSectionID; }
    TWPRTFSectionProps* GetPageProps(int32_t pagenr);
    bool HasLandscapeSections() const;

    // ---------------------------------------------------------------
    // Engines and change notification
    void SetRTFEngine(TWPRTFEngineBasis* Engine, bool Attach);
    TWPRTFEngineBasis* RTFEngine() const;
    int32_t RTFEngineCount() const { return int32_t(FRTFEngines.size()); }
    void BroadcastToEngines(int32_t Code, void* param, TWPRTFEngineBasis* ExceptFor = nullptr);
    void NeedReformat(bool Value) override { RTFEngineParams.NeedReformat = Value; }
    void ReformatAll(bool InititializeAll) override;
    void BeginUpdate() override;
    void EndUpdate() override;

    // TWPDocumentLink
    void UndoBufferSaveTo(TWPTextStyle* aStyle, TWPUndoType Typ, TWPUndoKind Kind, int posinpar = 0,
                          bool SaveInRedoBuffer = false) override;
    void MarkAllForReformat() override;
    void BroadcastToEngines(int Msg) override { BroadcastToEngines(Msg, nullptr, nullptr); }
    int32_t DefaultTabstop() override;
    int32_t PageTextAreaWidth() override;
    bool NumberingControlledByStyles() override {
        return FFormatOptionsEx.contains(wpfNumberingControlledByStyles);
    }
    bool HasFormatOption(TWPDocFormatOption option) override;
    bool PlainTextCharAttr(TWPCharAttr& attr) override;
    void ForEachParagraph(const std::function<void(TParagraph*)>& visit) override;
    void ForEachBlockParagraph(const std::function<void(TParagraph*, int)>& visit) override;
    bool DefaultCharAttr(TWPCharAttr& attr) override;
    int32_t AddSection() override;
    int32_t SectionTextAreaWidth(int32_t sectionID) override;

    // The page-measure hook: handlers may change the size, margins and
    // columns of a page about to be filled.
    virtual void MeasurePage(TWPVirtPage* page, int32_t pagenr, int32_t& WidthTW, int32_t& HeightTW,
                             int32_t& marginleft, int32_t& margintop, int32_t& marginright,
                             int32_t& marginbottom, int32_t& ColCount, int32_t& colflags);
    // Settings of the page the cursor is on (shared scratch settings for
    // body pages; valid until the next call).
    TWPRTFSectionProps* GetLogicalPageProps();
    void UpdateReformatMode(bool FormatToPrinter, bool DoNotReformat);
    void UpdateReformatMode();

    // ---------------------------------------------------------------
    // Clearing
    void Clear(bool styles, bool PageInfo, TWPRTFProps* NewRTFProps = nullptr);
    void ClearAllWPObjects();
    std::vector<TWPObject*>& ReferencedObjects() { return FReferencedObjects; }

    // ---------------------------------------------------------------
    // Various
    virtual void StatusMsg(int32_t Code, const QString& Msg);
    bool MayDeletePar(TParagraph* Par, TWPParagraphType ParType);
    std::unique_ptr<TWPTextStyle> RequestStyle(const QString& StyleName, int32_t NumberLevel);
    int32_t GetAClassNr(const QString& AClassName);
    QString GetAClassName(int32_t AClassNr) const;

    // Display attributes of the kinds of special text; the index is taken
    // modulo 128, kinds outside the table give nullptr.
    TCharacterAttr* SpecialTextAttr(int kind) const;
    void SetSpecialTextAttr(int kind, const TCharacterAttr* value);
    TWPSpecialCharacterAttrKinds HiddenAtttrFlags() const { return FHiddenAtttrFlags; }
    void SetHiddenAtttrFlags(TWPSpecialCharacterAttrKinds v) { FHiddenAtttrFlags = v; }

    // Default character attributes (given to new text) and those of text
    // loaded without formatting.
    TWPOwnedCharAttrInterface* DefaultAttr() const { return FDefaultAttr.get(); }
    TWPOwnedCharAttrInterface* ANSITextAttr() const { return FANSITextAttr.get(); }

    // Undo (document_undo.cpp)
    TWPUndoStack* UndoStack();
    void SetGlobalUndoStack(TWPUndoStack* stack) { FGlobalUndoStack = stack; }
    bool Undo();
    bool Redo();
    bool CanRedo();
    bool CanUndo();
    // Recording (document_undo.cpp): every change of a paragraph records the
    // state it replaces first.
    void UndoDisable();
    void UndoEnable();
    void UndoLock(bool Mode);
    void UndoStreamStart(TWPUndoKind Kind);
    void UndoStreamEnd();
    void UndoStoreComplete();
    void UndoBufferSaveCurrentTable(TWPUndoKind Kind);
    void NewUndolevel();
    void AlwaysNewUndolevel();
    void StartUndolevel();
    bool EndUndolevel();
    void UndoChange();
    void UndoClear();
    TWPUndoKind UndoKind();
    bool UndoLocked() const { return FUndoLocked; }
    // How many StartUndolevel calls are not yet ended.
    int32_t UndoLevelDepth() const { return FUndoLevel; }
    int32_t UndoLockCount() const { return FUndoLockCount; }
    // Told about every change of the undo state; the stack is the local
    // one when there is one, else the shared one.
    std::function<void(TWPRTFDataCollectionBase* Sender, TWPUndoStack* UndoStack)> OnUndoChange;
    // Told after an entry was applied: the paragraph it found and its
    // cursor position.
    std::function<void(TWPRTFDataCollectionBase* Sender, TParagraph* Par, int32_t CP,
                       TWPUndoObject* UndoObject)>
        AfterApplyUndoObject;

    // ---------------------------------------------------------------
    // Properties
    TWPRTFDataCursor* Cursor() const { return FCursor.get(); }
    TWPPrintParameter* PrintParameter() const { return FPrintParameter.get(); }
    TWPFormatOptions FormatOptions() const { return FFormatOptions; }
    void SetFormatOptions(TWPFormatOptions v) { FFormatOptions = v; }
    TWPFormatOptionsEx FormatOptionsEx() const { return FFormatOptionsEx; }
    void SetFormatOptionsEx(TWPFormatOptionsEx v) { FFormatOptionsEx = v; }
    TWPFormatOptionsEx2 FormatOptionsEx2() const { return FFormatOptionsEx2; }
    void SetFormatOptionsEx2(TWPFormatOptionsEx2 v) { FFormatOptionsEx2 = v; }
    TWPFormatOptionsEx3 FormatOptionsEx3() const { return FFormatOptionsEx3; }
    void SetFormatOptionsEx3(TWPFormatOptionsEx3 v) { FFormatOptionsEx3 = v; }
    TWPRTFViewOptions RTFViewOptions() const { return FRTFViewOptions; }
    void SetRTFViewOptions(TWPRTFViewOptions v) { FRTFViewOptions = v; }
    TWPObjectWriteRTFModeGlobal WriteObjectMode() const { return FWriteObjectMode; }
    void SetWriteObjectMode(TWPObjectWriteRTFModeGlobal v) { FWriteObjectMode = v; }
    TWPAbstractRTFDataBlockFormatter* Formatter() const { return FFormatter; }
    void SetFormatter(TWPAbstractRTFDataBlockFormatter* f) { FFormatter = f; }
    int32_t NewSectionIDInReformat() const { return FNewSectionIDInReformat; }
    // A label sheet has no sections: the id stays 0 while it is active.
    void SetNewSectionIDInReformat(int32_t id) {
        FNewSectionIDInReformat = (FLabelDef && FLabelDef->Active()) ? 0 : id;
    }
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    int32_t TextBoxPadding() const { return FTextBoxPadding; }
    int32_t PageStartNumber() const { return FPageStartNumber; }
    void SetPageStartNumber(int32_t v) { FPageStartNumber = v; }
    const QString& LastLoadPath() const { return FLastLoadPath; }

    // Called by the formatter before a table or a row is laid out.
    virtual void DoBeforeFormatTable(TParagraph* Table, bool& KeepTogether) {
        if (BeforeFormatTable) BeforeFormatTable(this, Table, KeepTogether);
    }
    virtual void DoBeforeFormatTableRow(TParagraph* Row, bool& KeepRowTogether) {
        if (BeforeFormatTableRow) BeforeFormatTableRow(this, Row, KeepRowTogether);
    }
    // Band hooks of reports; the run-time document class fills them.
    virtual void InternalEnterBand(TParagraph* Band) { (void)Band; }
    virtual void InternalLeaveBand(TParagraph* Band) { (void)Band; }
    // Report bands and groups are painted by an attached report engine
    // when it hooks _InternalPaintBand; otherwise the editor draws its own
    // markers for them.
    // BandMode is a TWPPaintBandMode.
    using TWPPaintBandEvent =
        std::function<void(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas,
                           TParagraph* Par, QRect Rect, int32_t BandMode, int32_t PaintModes)>;
    TWPPaintBandEvent _InternalPaintBand;
    virtual bool PaintBandHandled() const { return bool(_InternalPaintBand); }
    virtual void PaintBand(TWPRTFEngineBasis* Engine, kesto::platform::Canvas* Canvas,
                           int32_t PaintModes, int32_t BandMode, QRect Rect, TParagraph* Par) {
        if (_InternalPaintBand) _InternalPaintBand(Engine, Canvas, Par, Rect, BandMode, PaintModes);
    }

    // The report engine that uses this document as its template (not
    // owned); the run-time document tells it when the document goes.
    virtual TWPAbstractSuperMerge* _SuperMerge() const { return _InternalSuperMerge; }
    TWPAbstractSuperMerge* _InternalSuperMerge = nullptr;
    // Set while a report run writes into this document: every block made
    // meanwhile (text boxes of copied paragraphs) is listed in
    // ReportRTFDataList, so that the run can fill its fields.
    bool ReportDestination = false;
    std::vector<TWPRTFDataBlock*> ReportRTFDataList;

    // Events
    std::function<void(TWPRTFDataCollectionBase* Sender, TParagraph* Table, bool& KeepTogether)>
        BeforeFormatTable;
    std::function<void(TWPRTFDataCollectionBase* Sender, TParagraph* Row, bool& KeepRowTogether)>
        BeforeFormatTableRow;
    std::function<void(TWPRTFDataCollectionBase* Sender, TParagraph* par, int32_t posinpar,
                       int32_t pagenr, TWPPagePropertyKind Kind, bool& IsLastPage, bool& UseThis,
                       TWPRTFDataBlock*& SpecialText)>
        OnGetSpecialText;
    std::function<void(TWPRTFDataCollectionBase* Sender, int32_t Code, const QString& Msg,
                       uint32_t Milliseconds)>
        OnStatus;
    std::function<void(TWPRTFDataCollectionBase* Sender, TParagraph* Par, TWPParagraphType ParType,
                       bool& MayDelete)>
        OnCheckParagraphDeletion;
    std::function<void(TWPRTFDataCollectionBase* Sender, TWPRTFProps* Props,
                       const QString& StyleName, int32_t NumberLevel,
                       std::unique_ptr<TWPTextStyle>& Style)>
        OnRequestStyle;
    std::function<void(TWPRTFDataCollectionBase* Sender, TParagraph* Par, TParagraph* TextBoxPar)>
        AfterChangeTextBoxPar;
    // Asked before the cursor moves into another block; Abort keeps it.
    std::function<void(TWPRTFDataCollectionBase* Sender, TWPRTFDataBlock* Block, bool& Abort)>
        BeforeEditRTFBlock;
    // Asked by layout for the places a word that does not fit may be
    // hyphenated: the handler fills HyphenPoints with 1-based positions in
    // the word after which it may break, ascending, and sets Count.
    std::function<void(TWPRTFDataCollectionBase* Sender, TParagraph* Par, int32_t WordStart,
                       int32_t WordLength, std::vector<int32_t>& HyphenPoints, int32_t& Count)>
        OnHyphenate;

    // Working fields of layout and page preparation.
    TWPRTFDataCollectionEngineParams RTFEngineParams;
    int32_t FLocked = 0;
    int32_t FLastPageFootHeight = 0;
    int32_t FNewSectionPageOffset = 0;
    bool NoReformatterFound = false;
    bool _IllegalParHeightDuringReformat = false;
    // Set by the formatter: a page too small for any line stopped it; the
    // last body reformat was a speed reformat (and its pages need setting up).
    bool _PageSizeToSmallError = false;
    bool _LastReformatWasSpeedReformat = false;
    bool _LastReformatWasSpeedReformatNeedInitPages = false;
    // Raised by every BeginPrint of an editor on this document, lowered by
    // every EndPrint.
    int32_t LockedForPrinting = 0;
    bool _OptimizeLastPar = false;
    int32_t _KeepOutlineWithNextLineCount = 2;
    int32_t _CurrentPaintPageNr = -1;
    // While set, arranging the pages does not ask the editors to update
    // their scroll bars (the focus values stay as they are).
    bool _LockFocusValues = false;
    bool _RTLAlwaysRightAligned = true;
    bool _CheckTableHeightInFormat = false;
    // The longest line of a paragraph in characters when the paragraph sets
    // no limit of its own (0: none); typing keeps to it as well.
    int32_t FMaxParLength = 0;
    // Switches of the page advance: a page reached again keeps the lines
    // an earlier run left on it (one row laid out again in place); the
    // frames open at a page end stay open; cell frames are not carried to
    // the next page.
    bool _DontCleanPageInReformat = false;
    bool _DontCloseBordersAtPageEnd = false;
    bool _DontUseCellBorderStack = false;
    // Image embedding for the PDF engine: the number of the running PDF
    // export (0 outside one), the counter of JPEG pictures embedded, and
    // whether JPEG pictures are decoded and drawn instead of embedded.
    int32_t _WPPDFRun = 0;
    int32_t _ImageEmbedNr = 0;
    bool wpRecodeJPEG = false;
    bool FInUNDO = false;
    bool FInRedo = false;
    bool FLastWasUNDO = false;
    bool FUndoMustReformat = false;
    bool FInsertedSomething = false;
    bool _ActivateRedo = false;
    bool FInSaveForRedo = false;
    bool FUndoLocked = false;
    int32_t FUndoLockCount = 0;
    bool FUndoCompleteLock = false;
    int32_t FUndoLevel = 0;
    bool FUndoIgnoreLastStreamTime = false;
    TWPRTFEngineBasis* FWorkRTFEngine = nullptr;
    int32_t defcolmargin = 0;
    TWPMeasurePageEvent _InternOnMeasurePage_PaintEngine;
    TWPMeasurePageEvent _InternOnMeasurePage;

    // Deleting through the cursor (document_cursor_edit.cpp)
    bool ClearTextInbetween(TParagraph* startPar, int32_t startPos, TParagraph* endPar,
                            int32_t endPos) override;

    // ---------------------------------------------------------------
    // Loading and saving (document_load.cpp, document_save.cpp)
    // Told after a reader parsed; the handler may replace the loaded block.
    using TWPLoadedTextEvent = std::function<void(TWPRTFDataCollectionBase* Sender,
                                                  QIODevice* Stream, TWPCustomTextReader* Reader,
                                                  bool OnlyBody, TWPRTFDataBlock*& LoadedText)>;
    virtual const TVerboraReaderWriterClass* GetReaderClass(QIODevice* Source,
                                                            const QString& aTextLoadFormat,
                                                            const QString& FFileExtension);
    virtual const TVerboraReaderWriterClass* GetWriterClass(const QString& aTextSaveFormat,
                                                            const QString& FFileExtension);
    bool LoadFromStream(QIODevice* Source, bool InsertText, const QString& FormatName,
                        bool SplitPar, TWPCustomTextReader* Reader, const QString& FilenameAndPath,
                        const QString& FFileExtension, const QString& FTextLoadFormat,
                        uint32_t FLoadOptions, uint32_t FLoadHTMLOptions,
                        int32_t FCustomLoadOptions, TWPRTFDataBlock* FDisplayedText,
                        const TWPLoadedTextEvent& AfterLoadEvent, void* ParamObj);
    bool LoadFromStream(QIODevice* Source, const QString& FormatName, bool InsertText = false);
    bool LoadFromFile(const QString& FileName, const QString& FormatName, bool InsertText = false);
    bool SetANSIString(const QByteArray& Source, const QString& FormatName);
    QByteArray AsANSIString(const QString& FormatName);
    TWPRTFDataBlock* LoadFromStreamWithReader(QIODevice* Stream, TWPCustomTextReader* Reader,
                                              bool OnlyBody,
                                              const TWPLoadedTextEvent& AfterLoadEvent);
    TWPRTFDataBlock* LoadRTFDataBlock(QIODevice* Source, const QString& FormatName,
                                      const QString& FilenameAndPath, uint32_t FirstCharAttr);
    bool SaveToStream(QIODevice* Stream, const QString& FormatName);
    bool SaveToStream(TWPRTFDataBlock* FDisplayedText, QIODevice* Destination,
                      const QString& FormatName, const QString& FFileExtension,
                      TStoreOptions FStoreOptions, uint32_t FHTMLStoreOptions);
    bool SaveSelectionToStream(TWPRTFDataBlock* FDisplayedText, QIODevice* Destination,
                               const QString& FormatName, const QString& FFileExtension,
                               TStoreOptions FStoreOptions, uint32_t FHTMLStoreOptions);
    bool SaveSectionToStream(TParagraph* spar, TParagraph* epar, int32_t spos, int32_t epos,
                             QIODevice* Destination, const QString& FormatName,
                             const QString& FFileExtension) override;
    // Resolves a location prefix ("B:name=RTF"); 0 without one, else the
    // index of the "=" that ends the name (the string's length when none
    // follows), so the real format string begins one character later.
    int32_t CodeLocatePair(const QString& FormatName, TParagraph*& spar, TParagraph*& epar,
                           int32_t& spos, int32_t& epos, bool global);
    // Moves the paragraphs of the loaded block Source into Dest at
    // (DestPar, DestPosInPar); Source is deleted in every outcome. The
    // paragraph where the caret belongs afterwards, with LastPosInPar.
    TParagraph* InsertRTFData(TWPRTFDataBlock* Source, TWPRTFDataBlock* Dest, TParagraph* DestPar,
                              int32_t DestPosInPar, int32_t& LastPosInPar, bool SplitDestPar,
                              bool UseFirstLoadedParProps);
    // Appends another document as a new section at the end of the body.
    TWPRTFSectionProps* AppendAsSection(TWPRTFDataCollectionBase* FromCollection, int32_t Options);
    TWPWebPageFormat AsWebpage() const { return FAsWebpage; }
    void SetAsWebpage(TWPWebPageFormat v) { FAsWebpage = v; }
    std::function<void(TWPRTFDataCollectionBase* Sender, QIODevice* Stream,
                       TWPCustomTextReader* Reader, bool OnlyBody, bool& Abort)>
        BeforeLoadFromStream;
    TWPLoadedTextEvent AfterLoadFromStream;
    std::function<void(TWPRTFDataCollectionBase* Sender, TWPCustomTextWriter* Writer,
                       QIODevice* Stream, TWPRTFDataBlock* DisplayedText, TParagraph* spar,
                       TParagraph* epar, int32_t spos, int32_t epos)>
        BeforeSaveToStream;
    bool _NeedRenumber = false;
    bool _TextWasManuallyEdited = false;
    bool _EWPNoWriterClassFound = false;
    QString _SaveFilenameAndPath;
    // The file the document was last loaded from or saved to as a whole;
    // every editor showing the document shares it.
    QString FLastFileName;

    // ---------------------------------------------------------------
    // Document hooks of text objects and embedded objects (document_hooks.cpp)
    void BeginEmbeddedTextChange() override;
    void EndEmbeddedTextChange() override;
    bool CursorSelectText(TParagraph* startPar, int32_t startPos, TParagraph* endPar,
                          int32_t endPos) override;
    TWPTextObj* CursorSelectedObject() override;
    bool CursorSelection(TParagraph*& startPar, int32_t& startPos, TParagraph*& endPar,
                         int32_t& endPos) override;
    double DefaultFontSizePt() override;
    int32_t DefaultPageWidth() override;
    bool RegisterReferencedObject(TWPObject* object) override;
    TWPObject* RequestImageObject(TWPCustomTextReader* reader, const QString& loadPath,
                                  const QString& url) override;
    int32_t SectionLeftMargin(TParagraph* par) override;
    int32_t SectionTopMargin(TParagraph* par) override;
    std::unique_ptr<TWPObject> CreateObjectForExtension(const QString& Name) override;
    void RemoveReferencedObject(TWPObject* object);

    // Embedded objects: automatic names and the text area they fit into
    // (document_objects.cpp).
    QString NewAutoObjectName() override;
    int32_t PageTextAreaHeight() override;
    // Whether any text object or embedded object of the document has the
    // name (case-insensitive).
    bool ObjectNameUsed(const QString& name);
    int32_t _FAutoNr = 0;
    // Linked objects: their data is fetched by OnTextObjectLoadStream, or
    // kept inside the document when stream names are ignored.
    enum TWPObjectStreamState : int { wobLoading };
    bool FWPIgnoreObjStreamNames = false;
    std::function<void(TWPObject* Sender, const QString& StreamName, TWPObjectStreamState State,
                       bool& Done)>
        OnTextObjectLoadStream;
    bool IgnoreObjStreamNames() override { return FWPIgnoreObjStreamNames; }
    void TextObjectLoadStream(TWPObject* object, const QString& streamName, bool& done) override;

    // ---------------------------------------------------------------
    // The text-object manager, made on first use (object_manager.cpp)
    TWPObjectEnv* TextObjects();

    // ---------------------------------------------------------------
    // Walks over all text (document_walks.cpp). Blocks are visited from the
    // last to the first, paragraphs in Next order; a callback may set
    // RTFEngineParams.AbortLoop to stop the walk.
    using TWPOnLoopAllParCallback = std::function<void(
        TWPRTFDataCollectionBase* Sender, TWPRTFDataBlock* Block, TParagraph* Par, void* param)>;
    using TWPOnLoopAllObjCallback =
        std::function<void(TWPRTFDataCollectionBase* Sender, TWPRTFDataBlock* Block,
                           TParagraph* Par, TWPTextObj* Obj, void* param)>;
    int32_t LoopAllPar(void* param, const TWPOnLoopAllParCallback& CallBack,
                       TWPRTFDataBlock* OnlyFromDataBlock = nullptr);
    int32_t LoopAllObj(void* param, const TWPOnLoopAllObjCallback& CallBack,
                       TWPRTFDataBlock* OnlyFromDataBlock = nullptr);
    using TWPOnLoopInplaceEditorCallback = std::function<void(
        TWPRTFDataCollectionBase* Sender, TWPRTFDataBlock* Block, TParagraph* Par, TWPTextObj* Obj,
        int32_t posinpar, TVerboraInplaceEditorAbstractBase* Editor, void* param)>;
    int32_t LoopAllInplaceEditor(void* param, bool ParInplace, bool ObjInplace,
                                 const TWPOnLoopInplaceEditorCallback& CallBack,
                                 TWPRTFDataBlock* OnlyFromDataBlock = nullptr,
                                 TParagraph* OnlyFromParagraph = nullptr,
                                 TWPLoopAllInplaceEditorModes Modes = {}, int32_t GroupFilter = 0);
    // Paired code objects (bookmarks, hyperlinks, fields) by type, name,
    // source, parameters or tag ("name#tag").
    bool CodeLocate(TParagraph*& ResultPar, int32_t& ResultPosInPar, const QString& aName,
                    TWPTextObjType Code, TWPTextObjModes CmpModes,
                    TWPCodeLocateOptions LocateOptions, const QString& CmpStr2 = QString());
    bool CodeSelect(const QString& aName, TWPTextObjType Code, bool OnlyText, bool StopAtParEnd,
                    TWPCodeLocateOptions LocateOptions);
    // Searches across blocks: StartWith first, then the others in order.
    TParagraph* FindParByName(const QString& Name, TWPRTFDataBlock* StartWith,
                              bool use_wpat_parname,
                              std::initializer_list<TWPParagraphType> AndTypeIn,
                              bool need_props = false);
    TParagraph* FindTableByName(const QString& Name, TWPRTFDataBlock* StartWith = nullptr);
    TParagraph* FindParWithText(const QString& findtext, TWPRTFDataBlock* StartWith = nullptr);
    // Embedded objects of the document.
    bool VerifyWPObject(const TWPObject* obj) const;
    bool LocateWPObject(TWPObject*& obj, const QString& FileName) const;
    void UpdateObjWidths(TWPObject* obj, TWPTextObjModes Mode);

    // ---------------------------------------------------------------
    // Field calculations (document_calc.cpp)
    void ListNamesAndCommands(int32_t Mode, kesto::platform::StringList& list);
    bool RecalcText(bool pars, bool fields);
    double GetParValue(TParagraph* Par, bool& Ok);
    double GetLeftParValue(int32_t N);
    double GetPreviousRowValue(int32_t N);
    double GetNamedCalcParValue(const QString& vname, int32_t& Count);
    double GetNamedParValue(const QString& vname, int32_t& Count);
    double GetNamedCalcParValueOnPage(const QString& vname, int32_t& Count, int32_t OnThisPageNr);
    std::function<void(TWPRTFDataCollectionBase* Sender, bool& pars, bool& fields)> OnRecalcText;
    TParagraph* _CurrentCalcPar = nullptr;
    int32_t _FVarCellCount = 0;
    bool GetCellValueError = false;

    // ---------------------------------------------------------------
    // Inserting loaded text and linked resources (document_insert.cpp,
    // document_resources.cpp)
    // Loaded text into a target that has paragraphs: tables into tables,
    // single cells, else InsertRTFData. Moves the cursor; Source is deleted.
    void InsertLoadedText(TWPRTFDataBlock* Source, TWPRTFDataBlock* Dest, TParagraph* P,
                          int32_t PosInPar, bool SplitPar, bool UseFirstLoadedParProps,
                          bool DontNestTables);
    QByteArray RequestHTTPString(TWPCustomTextReader* Reader, const QString& LoadPath,
                                 const QString& url);
    QString HTTPPrepareURL(const QString& url, const QString& LoadPath) const;
    bool RequestHTTPImage(TWPCustomTextReader* Reader, const QString& LoadPath, const QString& url,
                          TWPTextObj* TextObject);
    void PrepareImageforSaving(TWPCustomTextWriter* Writer, TWPTextObj* TextObject, bool& DontSave,
                               QString& embed_image_name);
    void DoAfterImageSaving(TWPCustomTextWriter* Writer, TWPTextObj* TextObject);
    using TWPRequestHTTPStringEvent = std::function<void(
        TWPRTFDataCollectionBase* Sender, TWPCustomTextReader* Reader, const QString& LoadPath,
        const QString& URL, QByteArray& Text, bool& Ok)>;
    using TWPRequestHTTPImageEvent = std::function<void(
        TWPRTFDataCollectionBase* Sender, TWPCustomTextReader* Reader, const QString& LoadPath,
        const QString& URL, TWPTextObj* TextObject, bool& Ok)>;
    using TWPPrepareImageEvent =
        std::function<void(TWPRTFDataCollectionBase* Sender, TWPCustomTextWriter* Writer,
                           TWPTextObj* TextObject, bool& DontSave)>;
    using TWPAfterImageSavingEvent = std::function<void(
        TWPRTFDataCollectionBase* Sender, TWPCustomTextWriter* Writer, TWPTextObj* TextObject)>;
    TWPRequestHTTPStringEvent _InternOnRequestHTTPString, OnRequestHTTPString;
    TWPRequestHTTPImageEvent _InternOnRequestHTTPImage, OnRequestHTTPImage;
    TWPPrepareImageEvent _InternOnPrepareImageforSaving, OnPrepareImageforSaving;
    TWPAfterImageSavingEvent _InternAfterImageSaving, AfterImageSaving;
    bool InsertTextIntoNewRow = false;
    bool InsertTextIntoOneCell = false;
    // Loading paragraph content through the document's readers
    // (document_paragraph_io.cpp).
    TWPBlockLink* LoadParagraphContent(QIODevice* Stream, const QString& Format,
                                       uint32_t BaseCharAttr, const QString& FileName) override;
    void FreeParagraphContent(TWPBlockLink* block) override;

    // Data-bound tables: the adapter on demand and the progress report
    // (defined here).
    std::function<void(TWPRTFDataCollectionBase* Sender, const QString& DataSetName,
                       TWPDataSetAbstractAdapter*& adapter, TParagraph* Grid, TParagraph* Row,
                       TParagraph* Cell, TParagraph* Template, TWPGridUpdateModes mode)>
        OnGridUpdateGetDataAdapter;
    std::function<void(TWPRTFDataCollectionBase* Sender, TWPGridUpdateProcessRowState State,
                       TWPGridUpdateModes mode, TParagraph* Grid, const QString& DatasetName,
                       const QString& MasterName, TWPGridUpdateClientRows* Client)>
        OnGridUpdateProcessRow;
    void GridUpdateGetDataAdapter(const QString& DataSetName, TWPDataSetAbstractAdapter*& adapter,
                                  TParagraph* Grid, TParagraph* Row, TParagraph* Cell,
                                  TParagraph* Template, TWPGridUpdateModes mode) override {
        if (OnGridUpdateGetDataAdapter)
            OnGridUpdateGetDataAdapter(this, DataSetName, adapter, Grid, Row, Cell, Template, mode);
    }
    void GridUpdateProcessRow(TWPGridUpdateProcessRowState State, TWPGridUpdateModes mode,
                              TParagraph* Grid, const QString& DatasetName,
                              const QString& MasterName, TWPGridUpdateClientRows* Client) override {
        if (OnGridUpdateProcessRow)
            OnGridUpdateProcessRow(this, State, mode, Grid, DatasetName, MasterName, Client);
    }

protected:
    std::unique_ptr<kesto::platform::CollectionItem> CreateItem() override;
    void Notify(kesto::platform::CollectionItem* item,
                kesto::platform::CollectionNotification action) override;

private:
    friend class TWPRTFDataBlock;
    void FreeBlock(TWPRTFDataBlock* block);
    void CreateSpecialTextAttr();
    void BlockDestroying(TWPRTFDataBlock* block);

    TWPRTFDataBlockClass FItemClass;
    std::vector<TWPObject*> FReferencedObjects;
    kesto::platform::StringList FAClasses;
    std::unique_ptr<TWPRTFDataCursor> FCursor;
    bool _FManualHFChange = false;
    bool FModified = false;
    int32_t FPageStartNumber = 1;
    QString FLastLoadPath;
    int32_t FNewSectionIDInReformat = 0;
    std::unique_ptr<TWPPrintParameter> FPrintParameter;
    TWPFormatOptions FFormatOptions{wpDisableAutosizeTables};
    TWPFormatOptionsEx FFormatOptionsEx;
    TWPFormatOptionsEx2 FFormatOptionsEx2{wpfNewKeepNSupport};
    TWPRTFViewOptions FRTFViewOptions;
    TWPFormatOptionsEx3 FFormatOptionsEx3;
    TWPObjectWriteRTFModeGlobal FWriteObjectMode = wobRTF;
    std::unique_ptr<TTextHeader> FHeader;
    std::unique_ptr<TWPRTFSectionProps> FTempSectProps;
    uint32_t FInRTFProps = 0;
    int32_t FLastSectionID = 0;
    TWPUndoStack* FGlobalUndoStack = nullptr;
    std::unique_ptr<TWPUndoStack> FLocalUndoStack;
    bool FInTransaction = false;
    int32_t FTransactionID = 0;
    TWPRTFProps* FRTFProps = nullptr;
    std::unique_ptr<TWPRTFProps> FOwnRTFEngineProps;
    std::vector<std::unique_ptr<TWPRTFSectionProps>> FSectionProperties;
    std::vector<TWPRTFEngineBasis*> FRTFEngines;
    TWPRTFDataBlock* FBody = nullptr;
    std::array<std::unique_ptr<TCharacterAttr>, 13> FASpecialTextAttr;
    TWPSpecialCharacterAttrKinds FHiddenAtttrFlags;
    std::unique_ptr<TWPOwnedCharAttrInterface> FDefaultAttr;
    std::unique_ptr<TWPOwnedCharAttrInterface> FANSITextAttr;
    uint32_t FStatusTime = 0;
    bool FStatusTimeValid = false;
    int32_t FTextBoxPadding = 48;
    TWPAbstractRTFDataBlockFormatter* FFormatter = nullptr;
    // Loading and saving, hooks
    TWPWebPageFormat FAsWebpage;
    // The document as owner of the embedded objects in its own list.
    class ObjectOwner : public TWPReferencedObjectOwner {
    public:
        explicit ObjectOwner(TWPRTFDataCollectionBase* doc) : FDoc(doc) {}
        void RemoveReferencedObject(TWPObject* object) override {
            FDoc->RemoveReferencedObject(object);
        }

    private:
        TWPRTFDataCollectionBase* FDoc;
    };
    ObjectOwner FObjectOwner{this};
    int32_t FEmbeddedTextChangeLevel = 0;
    bool FEmbeddedTextOldInserting = false;

    // Label sheet and document variables
public:
    TWPLabelDef* LabelDef() const { return FLabelDef.get(); }
    TWPRTFExtraDataCollection* RTFVariables() const { return FRTFVariables.get(); }
    // Text objects removed lately: hit tests on pages not yet formatted
    // again must not find their images.
    std::vector<const TWPTextObj*>& LatelyDeletedObjects() { return FLatelyDeletedObjects; }
    const std::vector<const TWPTextObj*>& LatelyDeletedObjects() const {
        return FLatelyDeletedObjects;
    }
    // The last display order given to a block shown in a frame of a page.
    int32_t FCurrentDisplayOrder = 0;

private:
    std::vector<const TWPTextObj*> FLatelyDeletedObjects;
    std::unique_ptr<TWPLabelDef> FLabelDef = std::make_unique<TWPLabelDef>(this);
    std::unique_ptr<TWPRTFExtraDataCollection> FRTFVariables = [this] {
        auto v = std::make_unique<TWPRTFExtraDataCollection>();
        v->SetaOwner(this);
        return v;
    }();
    // The text-object manager.
    std::unique_ptr<TWPObjectEnv> FTextObjects;
};

} // namespace verbora
