#pragma once
// One run of the report engine over its template (internal): the walk
// state that lives only inside Execute.
#include "engine/merge/super_merge.h"

#include <set>
#include <vector>

namespace verbora {

class TWPReportRun {
public:
    explicit TWPReportRun(TWPSuperMerge& Merge);
    void Walk();

private:
    // --- the walk (super_merge_walk.cpp) --------------------------------
    void HandleGroup(TParagraph* P);
    void HandlePageBand(TParagraph* P);
    void HandleDataBand(TParagraph* P);
    void HandleContent(TParagraph* P);
    // Moves the top level's position on; ends groups on the way.
    void Advance();
    // True when the group is finished and its level popped; false when
    // another run starts at its first child.
    bool EndOfGroup();
    void NoteSectionAndPage(TParagraph* P);
    bool BandCode() const;

    // --- copying and bands (super_merge_bands.cpp) ----------------------
    // The copies of P in the level's target (a table gives its rows).
    std::vector<TParagraph*> CopyParagraph(TParagraph* P, TWPTextCombineStack* level);
    TParagraph* CopyRow(TParagraph* R, TParagraph* T, bool firstRow, TWPTextCombineStack* level);
    void DropPlaceholder(TWPRTFDataBlock* target);
    void RecordCopy(TParagraph* copy, TWPTextCombineStack* level);
    void PutPageFlags(TParagraph* copy);
    void ApplyParProps(TParagraph* copy, TWPTextCombineStack* level);
    // Fills the fields of one paragraph (none: the whole block); true when
    // the field merge deleted the paragraph.
    bool FillFields(TWPRTFDataBlock* block, TParagraph* par);
    void MergeReportBlocks();
    bool BandTest(TParagraph* bandPar, bool Outside);
    void EmitBand(TParagraph* bandPar);
    void CloseBand(TWPTextCombineStack* level);
    void SetBookmark(const QString& name, TParagraph* first, TParagraph* last);

    TWPSuperMerge& M;
    TWPRTFDataCollectionBase* Dest;
    TWPRTFDataBlock* DestBody;
    int32_t depth = 0;
    // Content seen in the current group, one flag per depth.
    std::vector<bool> seen{false};
    bool newPage = false;
    bool newSection = false;
    int32_t newSectionId = 0;
    bool pageBreakAfter = false;
    bool firstPageHeader = false;
    bool firstPageFooter = false;
    bool bodyContext = true;
    // Blocks this run has written into.
    std::set<TWPRTFDataBlock*> filled;
};

} // namespace verbora
