#pragma once
// TWPRTFDataBlock: one text of a document (the body, a header or footer, a
// footnote text, a block a reader produced). It holds the paragraph tree,
// its kind and page range, the formatted pages, and addresses paragraphs by
// index path or absolute character position. The definitions are split:
//   text_block.cpp           life, identity, paragraphs, clearing, inserting
//   text_block_position.cpp  absolute positions, index paths, renumbering
//   text_block_pages.cpp     formatters, pages, page preparation
//   text_block_span.cpp      folding SPAN styles into the characters
#include "engine/document/block_contents.h"
#include "engine/document/page_kinds.h"
#include "engine/document/virt_page.h"
#include "engine/model/block_link.h"
#include "engine/model/paragraph.h"
#include "platform/owned_collection.h"
#include "platform/string_list.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFDataBlock;
class TWPRTFEngineBasis;
struct TReformatProp; // the formatter's cursor (engine/layout)

// Lays a block out into its formatted pages. The layout service installs the
// standard formatter in the global hook at start-up.
class TWPAbstractRTFDataBlockFormatter {
public:
    virtual ~TWPAbstractRTFDataBlockFormatter() = default;
    virtual void Format(TWPRTFDataBlock* block, int32_t FromPage, int32_t ToPage, void* rowparams) {
        (void)block, (void)FromPage, (void)ToPage, (void)rowparams;
    }
    virtual int32_t CalcMinimumWidth(TParagraph* par, int32_t& maximum) {
        (void)par, (void)maximum;
        return 0;
    }
    // A document formatter that also lays out non-body blocks.
    bool _UseForAllBodyKinds = false;
};

// What a formatter keeps in a block between two of its calls (the state at
// each page start, so that a later call can resume at a page). The block
// drops it whenever its page list is replaced or cleared.
class TWPFormatterMemo {
public:
    virtual ~TWPFormatterMemo() = default;
};

// What the layout keeps with a block from one layout to the next that
// outlives its pages (the blocks its footnote texts are laid out in). It
// goes with the block, before the block's own text.
class TWPBlockLayoutData {
public:
    virtual ~TWPBlockLayoutData() = default;
};

// The standard formatter and the web-page formatter (not owned).
TWPAbstractRTFDataBlockFormatter* GlobalRTFDataBlockFormatter();
void SetGlobalRTFDataBlockFormatter(TWPAbstractRTFDataBlockFormatter* formatter);
TWPAbstractRTFDataBlockFormatter* GlobalRTFDataBlockWebFormatter();
void SetGlobalRTFDataBlockWebFormatter(TWPAbstractRTFDataBlockFormatter* formatter);

// Texts of this class.
inline constexpr char WPMsgBlockNeedsDocument[] = "A text block must belong to a document";
// The room a page keeps between its text and a footer that is not empty,
// unless the document's format options contain wpFooterMinimumDistanceToText.
inline constexpr int32_t kFooterTextDistanceTw = 57;

class TWPRTFDataBlock : public kesto::platform::CollectionItem, public TWPBlockLink {
public:
    explicit TWPRTFDataBlock(TWPRTFDataCollectionBase& Collection);
    ~TWPRTFDataBlock() override;
    // The class reference: makes one block of this class for a document.
    static std::unique_ptr<TWPRTFDataBlock> Create(TWPRTFDataCollectionBase& Collection);

    // ---------------------------------------------------------------
    // Identity
    TWPRTFDataCollectionBase* DataCollection() const { return FDataCollection; }
    int32_t id() const { return FID; }
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    TWPPagePropertyKind Kind() const { return FKind; }
    void SetKind(TWPPagePropertyKind Kind);
    TWPPagePropertyRange Range() const { return FRange; }
    void SetRange(TWPPagePropertyRange value) { FRange = value; }
    int32_t UsedForSectionID() const { return FUsedForSectionID; }
    void SetUsedForSectionID(int32_t value) { FUsedForSectionID = value; }
    bool Readonly() const { return FReadonly; }
    void SetReadonly(bool value) { FReadonly = value; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    bool NeedReformat() const { return FNeedReformat; }
    void SetNeedReformat(bool value) { FNeedReformat = value; }
    int32_t StyleNr() const { return FBlockStyleNr; }
    void SetStyleNr(int32_t value) { FBlockStyleNr = value; }
    int32_t TransactionID() const { return FTransactionID; }
    void SetTransactionID(int32_t value) { FTransactionID = value; }
    int32_t DisplayOrder() const { return FDisplayOrder; }
    bool ActivateUNDO() const override { return FActivateUNDO; }
    void SetActivateUNDO(bool value) override { FActivateUNDO = value; }
    // The block is the cursor's block; writing true moves the cursor in.
    bool WorkOnText() const;
    void SetWorkOnText(bool value);

    // ---------------------------------------------------------------
    // TWPBlockLink
    TWPRTFDataBlock* AsRTFDataBlock() override { return this; }
    TWPRTFProps* RTFProps() const override { return FRTFProps; }
    TWPDocumentLink* DocumentLink() const override;
    bool UndoActive() const override;
    TWPBlockLink* NextBlock() const override;
    void ParagraphLeaving(TParagraph* par, TParagraph* nextInWalk, TWPParagraphLeave how) override;
    void ChildrenFreeing(TParagraph* par) override;
    void MoveMarkers(TParagraph* par, int32_t fromPos, int32_t delta) override;
    void MoveMarkersTo(TParagraph* from, TParagraph* to, int32_t offset) override;
    void MoveMarkersSplit(TParagraph* from, int32_t fromPos, TParagraph* to) override;
    void TextObjectUnlinked(TWPTextObj* obj) override;
    const TVerboraInplaceEditorAbstractBaseClass*
    FindParEditor(const QString& InplaceClass) const override;
    int32_t TextBoxChangeLockCount() const override { return FLockTextBoxChangeEventForCount; }
    void AfterChangeTextBoxPar(TParagraph* par, TParagraph* textBoxPar) override;
    QString ClassNameOf(int32_t nr) const override;
    int32_t RegisterClassName(const QString& name) override;
    // Tables (text_block_tables.cpp): measuring through the document's
    // engine and formatter, the cursor's cell selection.
    void InitializePar(TParagraph* par) override;
    bool FormatterMinimumWidth(TParagraph* par, int32_t& minimum, int32_t& maximum) override;
    void CellSelectionChanged(TParagraph* cell, bool Added) override;
    // Table editing (text_block_tables.cpp)
    void MoveCellSelectionEnd(TParagraph* from, TParagraph* to, int32_t countDelta) override;
    void CursorToEndWhenAtOrAfter(TParagraph* par, TParagraph* from) override;

    // Asked by the formatter before it lays out a paragraph (the page, the
    // paragraph, a cursor for its subtree, the cursor of its level, whether
    // the paragraph has no children). 0: lay it out as usual; 1: lay its
    // subtree out as a nested level with subprop; 3: the same, then go on
    // with the paragraph; 2: already done. A plain block changes nothing.
    virtual int32_t BeforeFormatPar(TWPVirtPage* curr_page, TParagraph* Par, TReformatProp& subprop,
                                    TReformatProp& startprop, bool NoChildren) {
        (void)curr_page, (void)Par, (void)subprop, (void)startprop, (void)NoChildren;
        return 0;
    }

    // ---------------------------------------------------------------
    // Paragraphs (text_block.cpp)
    // The first paragraph, made when missing.
    TParagraph* FirstPar();
    // The field, never creating.
    TParagraph* _FFirstPar() const { return FFirstPar; }
    static TParagraph* _FirstPar(const TWPRTFDataBlock* block) {
        return block ? block->FFirstPar : nullptr;
    }
    // Clears the block and makes the chain starting at `par` its text.
    void SetFirstPar(TParagraph* par);
    TParagraph* LastPar();
    TParagraph* AppendNewPar(bool DontCopyStyle = false, TWPParagraphType ParType = wpIsSTDPar);
    TParagraph* AppendPar(TParagraph* Par = nullptr, TParagraph* AfterPar = nullptr);
    TParagraph* InsertPar(TParagraph* BeforePar = nullptr, TWPParagraphType ParType = wpIsSTDPar);
    TParagraph* InsertParEx(TParagraph* ThePar, bool Before, TWPParagraphType ParType = wpIsSTDPar);
    TParagraph* InsertChildPar(TParagraph* ParentPar, TWPParagraphType ParType = wpIsSTDPar);
    TParagraph* CreateTable(TParagraph* AfterPar = nullptr);
    TParagraph* LastParWithType(TWPParagraphType ParType, TParagraph* StartPar = nullptr);
    // Frees the text; without Complete one empty paragraph stays with the
    // attributes 1 to 59 of the old first paragraph. Returns the first.
    TParagraph* Clear(bool Complete = false);
    void ClearParagraph(TParagraph* Par);
    bool Empty() const;
    void SetEmpty(bool value);
    bool IsEmpty(bool IgnoreWhiteSpace, bool IgnoreEmptyPars) const;
    // Inserts text at an absolute position; CR and form feed split the
    // paragraph (form feed with a page break). Returns the last paragraph.
    TParagraph* InsertText(int32_t cpposition, const QString& text,
                           const QString& StyleString = QString());
    // Appends a copy of SourcePar (without selection marks) and moves
    // SourcePar on to its successor. A copied row goes into a table.
    TParagraph* AppendParCopy(TParagraph*& SourcePar, TWPTextObjTypes SkipObjects = {},
                              TParagraph* AfterPar = nullptr);
    // Appends copies of the paragraphs of another block; the last copy.
    TParagraph* AppendText(const TWPRTFDataBlock* SourceRTFBlock);
    // Takes over the text of another block; nullptr clears completely.
    void Assign(const TWPRTFDataBlock* Source);
    // The collection's copy of an item stays callable beside it.
    using kesto::platform::CollectionItem::Assign;
    // A copy of `src` and its children (text, objects, names, kinds),
    // belonging to this block but linked nowhere, without selection marks.
    TParagraph* CopyParagraphTree(TParagraph* src) { return CopyTree(src, {}); }
    TParagraph* FindParByName(const QString& Name, TParagraph* StartWith = nullptr);
    // The first paragraph of one of the types whose name matches: the
    // PAR_NAME attribute with use_wpat_parname, else the paragraph's name.
    TParagraph* FindParByNameEx(const QString& Name,
                                std::initializer_list<TWPParagraphType> AndTypeIn,
                                TParagraph* StartWith = nullptr, bool use_wpat_parname = false);
    TParagraph* FindParWithText(const QString& findtext, TParagraph* StartWith = nullptr);
    QString AsWidestring(const QString& ParBreaktext) const;
    int32_t TextLength() const;
    bool Validate(const TParagraph* Par) const;
    bool ParagraphFastFind(const TParagraph* Par) const;
    void LockTextBoxChangeEvent(TParagraph* Par) override;
    void UnlockTextBoxChangeEvent(TParagraph* Par) override;

    // ---------------------------------------------------------------
    // Positions (text_block_position.cpp)
    int32_t GetPosition(const TParagraph* Par, int32_t posinpar);
    TParagraph* SetPosition(int32_t pos, int32_t& posinpar);
    TParagraph* ParagraphFind(int32_t FirstLevelNr, int32_t SecondLevelNr, int32_t ChildNr);
    void GetParagraphNr(TParagraph* Par, int32_t& FirstLevelNr, int32_t& SecondLevelNr,
                        int32_t& ChildNr);
    // Forgets the cached index paths and positions.
    void InvalidatePositionCaches();
    // Index paths across the removal of one paragraph (text_block_position.cpp).
    // Taken just before Par alone leaves the tree, right after its index
    // path was found or computed; PositionCacheAfterRemoval then points the
    // cache at Par's previous sibling, so a run of removals from the end
    // (undoing a paste) finds each next paragraph without walking.
    struct TWPRemovalMemo {
        bool Valid = false;
        TParagraph* Prev = nullptr;
        TParagraph* Top = nullptr;
        TParagraph* Second = nullptr;
        int32_t FirstLevelNr = 0;
        int32_t SecondLevelNr = 0;
        int32_t ChildNr = 0;
    };
    TWPRemovalMemo PositionCacheBeforeRemoval(TParagraph* Par);
    void PositionCacheAfterRemoval(const TWPRemovalMemo& memo);
    void RenumberText(TParagraph* startpar = nullptr);
    void InitNumberTree() {}
    void AddToNumberTree(TParagraph* Par, TWPTextStyle* numsty) { (void)Par, (void)numsty; }

    // ---------------------------------------------------------------
    // SPAN styles (text_block_span.cpp)
    bool ApplySPANStyles(bool and_remove, bool ignore_charattr);

    // ---------------------------------------------------------------
    // Pages and layout (text_block_pages.cpp)
    int32_t PageCount() const override;
    int32_t BlockStyleNr() const override { return FBlockStyleNr; }
    void ReformatAll() override;
    int32_t _PageListCount() const { return int32_t(FPageList.size()); }
    TWPVirtPage* GetAPage(int32_t Index) const;
    TWPVirtPage* GetPages(int32_t Index);
    void InitPage(TWPVirtPage* aPage, int32_t pnr);
    void ClearVirtPages();
    int32_t TextHeightOnPage(int32_t Index) const;
    int32_t Height() const;
    void Reformat(int32_t FromPage = -1, int32_t ToPage = -1,
                  TWPAbstractRTFDataBlockFormatter* reformatfkt = nullptr,
                  void* rowparams = nullptr);
    int32_t ReformatSpecial(int32_t XPixelsPerInch, int32_t YPixelsPerInch, int32_t WidthTW,
                            int32_t HeightTW, int32_t marginleft, int32_t margintop,
                            int32_t marginright, int32_t marginbottom, bool HeightOfVisibleOnly,
                            TWPAbstractRTFDataBlockFormatter* reformatfkt = nullptr);
    bool IsVisible(TWPRTFEngineBasis* InRTFEngine = nullptr) const;
    int32_t LastPageCount() const { return FLastPageCount; }
    void SetLastPageCount(int32_t value) { FLastPageCount = value; }
    TWPVirtPage* StandardPage() const { return FStandardPage.get(); }
    // Pages made for the body (for the formatter).
    void AppendFormattedPage(std::unique_ptr<TWPVirtPage> page);
    // The formatter's speed reformat sets the page list aside, lays out
    // into a new one and puts the old one, spliced, back.
    std::vector<std::unique_ptr<TWPVirtPage>> TakeVirtPages();
    void SetVirtPages(std::vector<std::unique_ptr<TWPVirtPage>> pages);
    // Kept by the formatter that laid the pages out; nullptr when none.
    std::unique_ptr<TWPFormatterMemo> FFormatterMemo;
    // Layout data that outlives the pages (see TWPBlockLayoutData).
    TWPBlockLayoutData* LayoutData() const { return FLayoutData.get(); }
    void SetLayoutData(std::unique_ptr<TWPBlockLayoutData> data) { FLayoutData = std::move(data); }
    int32_t GetPageOfBookmark(const QString& BookmarkName) const;
    kesto::platform::StringList& BookmarkList() {
        return FBookmarkList[FBookmarkListSelect ? 1 : 0];
    }
    // The list the formatter fills during a run; made current by the toggle
    // at the run's end.
    kesto::platform::StringList& BookmarkListNotInUse() {
        return FBookmarkList[FBookmarkListSelect ? 0 : 1];
    }
    void ToggleBookmarkList() { FBookmarkListSelect = !FBookmarkListSelect; }

    // Working fields of the formatter and the document.
    bool old_parposcache = true;
    int32_t FLeftMarginOffset = 0;
    int32_t FRightMarginOffset = 0;
    // Footers: the text heights grown to cover their images.
    void GrowOverImages();
    int32_t FTextHeight = 0;
    int32_t FAbsoluteTextHeight = 0;
    bool FAllowMultiPage = false;
    bool fMeasurePage = false;
    bool FInSpecialReformat = false;
    TParagraph* FCurrentFormatPar = nullptr;
    int32_t FCurrentFormatPosInPar = 0;
    int32_t _TextNumber = 0;
    // Number-only test mode: measuring a numbered paragraph only stores the
    // width its number takes (with the gap after it) in
    // _TestNumberOnlyWidth, in pixels of the measuring resolution.
    bool _TestNumberOnly = false;
    int32_t _TestNumberOnlyWidth = 0;
    TWPTextObj* _ParentTxtObject = nullptr;
    int32_t _TopOffsetFirstPage = 0;

    // ---------------------------------------------------------------
    // The text as a formatted string and as a list of strings, made on
    // first use (block_contents.cpp)
    TWPRTFDataContents* RtfText();
    TWPRtfStrings* Lines();

private:
    friend class TWPRTFDataCollectionBase;
    // The attributes that InsertText gives new text.
    uint32_t DefaultCharAttrIndex();
    // Splits `par` at `pos`; the text after it moves to a new paragraph
    // that follows `par` and is returned.
    TParagraph* SplitParAt(TParagraph* par, int32_t pos);
    void ApplyStyleString(TParagraph* par, const QString& StyleString);
    TParagraph* ClearText(bool Complete, bool Notify);
    // A copy of `src` and its children, belonging to this block, unlinked.
    TParagraph* CopyTree(TParagraph* src, TWPTextObjTypes SkipObjects);
    bool CacheValid();
    // The paragraph and start position GetPosition and SetPosition walk
    // from, when still true.
    bool PositionAnchorValid();
    void RememberPositionAnchor(TParagraph* par, int64_t start);

    TParagraph* old_sPar = nullptr;
    TParagraph* old_FPar = nullptr;
    int32_t old_FirstLevelNr = 0;
    int32_t old_SecondLevelNr = 0;
    TParagraph* old_NumberedPar = nullptr;
    int32_t old_ChildNr = 0;
    uint64_t old_Generation = 0;
    bool FNeedReformat = true;
    bool FActivateUNDO = false;
    int32_t FUsedForSectionID = 0;
    int32_t FBlockStyleNr = 0;
    TParagraph* FLastPar = nullptr;
    uint64_t FLastParGen = 0; // the tree generation FLastPar was found at
    TParagraph* FLastGetPositionPar = nullptr;
    int32_t FLastGetPositionPos = 0;
    // The tree and text generations FLastGetPositionPos was taken at.
    uint64_t FLastGetPositionTreeGen = 0;
    uint64_t FLastGetPositionTextGen = 0;
    TWPRTFProps* FRTFProps = nullptr;
    int32_t FTransactionID = 0;
    TWPRTFDataCollectionBase* FDataCollection = nullptr;
    bool FModified = true;
    int32_t FID = 0;
    QString FName;
    TWPPagePropertyKind FKind = wpIsBody;
    bool FReadonly = false;
    TWPPagePropertyRange FRange = wpraIgnored;
    TParagraph* FLockTextBoxChangeEventFor = nullptr;
    int32_t FLockTextBoxChangeEventForCount = 0;
    std::unique_ptr<TWPVirtPage> FStandardPage;
    std::unique_ptr<TWPBlockLayoutData> FLayoutData;
    int32_t FLastPageCount = 0;
    kesto::platform::StringList FBookmarkList[2];
    bool FBookmarkListSelect = false;
    std::vector<std::unique_ptr<TWPVirtPage>> FPageList;
    int32_t FDisplayOrder = 0;
    // Block contents views.
    std::unique_ptr<TWPRTFDataContents> FRtfText;
    std::unique_ptr<TWPRtfStrings> FLines;

    // Display order, given when a page first shows the block in a frame
public:
    void SetDisplayOrder(int32_t value) { FDisplayOrder = value; }
};

// The text block a paragraph belongs to; nullptr for a loose paragraph.
inline TWPRTFDataBlock* BlockOf(const TParagraph* par) {
    TWPBlockLink* link = par ? par->BlockLink() : nullptr;
    return link ? link->AsRTFDataBlock() : nullptr;
}

// Keeps a block's own undo recording off for a scope, for code that records
// its own entries; the switch is restored on every way out.
class BlockUndoOff {
public:
    explicit BlockUndoOff(TWPRTFDataBlock* block)
        : FBlock(block), FWas(block && block->ActivateUNDO()) {
        if (FBlock) FBlock->SetActivateUNDO(false);
    }
    ~BlockUndoOff() {
        if (FBlock) FBlock->SetActivateUNDO(FWas);
    }
    BlockUndoOff(const BlockUndoOff&) = delete;
    BlockUndoOff& operator=(const BlockUndoOff&) = delete;

private:
    TWPRTFDataBlock* FBlock;
    bool FWas;
};

} // namespace verbora
