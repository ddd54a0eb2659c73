// The RTF reader's paragraphs: preparing the current paragraph, paragraph
// breaks and resets, the ways paragraph attributes are applied, header and
// footer blocks and bookmarks.
#include "engine/formats/rtf_reader.h"

#include <algorithm>

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/par_flags.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"

namespace verbora {

bool TWPRTFReader::PlainPar(TParagraph* p) const {
    return p && p->ParagraphType() == wpIsSTDPar && !p->prop.contains(paprIsTable);
}

bool TWPRTFReader::HoldsCopyOf(TWPTextStyle* dest, TWPTextStyle* source) {
    if (dest->RTFProps() != source->RTFProps() || dest->SourceTemplate() ||
        source->SourceTemplate())
        return false;
    const int n = dest->_AGetWPAT_Count();
    if (n != source->_AGetWPAT_Count()) return false;
    for (int i = 0; i < n; ++i) {
        uint8_t c1 = 0, c2 = 0;
        int32_t v1 = 0, v2 = 0;
        dest->_AGetWPAT_GetValue(i, c1, v1);
        source->_AGetWPAT_GetValue(i, c2, v2);
        if (c1 != c2 || v1 != v2) return false;
    }
    return dest->TabWords() == source->TabWords();
}

void TWPRTFReader::AssignStyle(TWPTextStyle* dest, TWPTextStyle* source) {
    // A group that changed no paragraph attribute hands back what the
    // paragraph already holds: copying it again would only cost. Most
    // groups change none, so the answer is kept while no attribute word
    // changes anywhere; tab stops change without that count and are
    // compared each time.
    const uint64_t generation = WPAttrGeneration();
    const bool known = FSameWords.Generation == generation;
    if (known && FSameWords.Holds(dest) && FSameWords.Holds(source) &&
        dest->TabWords() == source->TabWords())
        return;
    if (!HoldsCopyOf(dest, source)) {
        dest->TWPTextStyle::Assign(source);
        return;
    }
    if (!known || FSameWords.Count == 0) {
        FSameWords.Generation = generation;
        FSameWords.Sets[0] = dest;
        FSameWords.Sets[1] = source;
        FSameWords.Count = 2;
        return;
    }
    // Equal to a member: one more of the same words.
    const bool hasDest = FSameWords.Holds(dest), hasSource = FSameWords.Holds(source);
    if (hasDest == hasSource) {
        if (!hasDest) { // neither: a new pair
            FSameWords.Sets[0] = dest;
            FSameWords.Sets[1] = source;
            FSameWords.Count = 2;
        }
        return;
    }
    if (FSameWords.Count == int32_t(FSameWords.Sets.size())) {
        FSameWords.Sets[0] = dest;
        FSameWords.Sets[1] = source;
        FSameWords.Count = 2;
        return;
    }
    FSameWords.Sets[size_t(FSameWords.Count++)] = hasDest ? source : dest;
}

void TWPRTFReader::ApplyGroupState(TParagraph* par) {
    AssignStyle(par, FStack);
    const int32_t style = GroupStyle();
    if (par->Style() != style) par->ASetBaseStyle(style);
}

namespace {
// The value of the set's own word for code, if it holds one.
bool OwnWord(TWPTextStyle* s, uint8_t code, int32_t& value) {
    const int n = s->_AGetWPAT_Count();
    for (int i = n - 1; i >= 0; --i) {
        uint8_t c = 0;
        int32_t v = 0;
        s->_AGetWPAT_GetValue(i, c, v);
        if (c == code) {
            value = v;
            return true;
        }
    }
    return false;
}
bool HoldsWord(TWPTextStyle* s, uint8_t code) {
    int32_t v = 0;
    return OwnWord(s, code, v);
}
} // namespace

void TWPRTFReader::NoteGroupStateApplied(TParagraph* par) {
    if (par->RTFProps() != FStack->RTFProps()) {
        FApplied = AppliedGroup();
        return;
    }
    FApplied.Par = par;
    FApplied.Group = FStack;
    FApplied.Generation = WPAttrGeneration();
    FApplied.Unprotected = !HoldsWord(FStack, WPAT_ParProtected);
}

void TWPRTFReader::ApplyWaitingGroupState() {
    if (FCurrentParagraph && !FCurrentParagraph->IsTable() &&
        !FCurrentParagraph->prop.contains(paprNewColumn) && !GroupStateApplied(FCurrentParagraph)) {
        // The paragraph's protection ("wpparprot") is its own, never
        // the group's: a group opened in the paragraph takes its words
        // without it, so the group's end must not take it away.
        int32_t protection = 0;
        const bool isProtected = OwnWord(FCurrentParagraph, WPAT_ParProtected, protection);
        // So are the settings of a merge mark that made it a report group
        // or band (a cell's end marks the paragraph without ending it):
        // without them it would be a group of no kind.
        int32_t band = 0, bandVars = 0;
        bool hasBand = false, hasBandVars = false;
        if (FCurrentParagraph->prop.contains(paprIsMergeCommandStart) ||
            FCurrentParagraph->prop.contains(paprIsMergeCommandEnd)) {
            hasBand = OwnWord(FCurrentParagraph, WPAT_BANDPAR_STR, band);
            hasBandVars = OwnWord(FCurrentParagraph, WPAT_BANDPAR_2, bandVars);
        }
        ApplyGroupState(FCurrentParagraph);
        if (isProtected && !HoldsWord(FCurrentParagraph, WPAT_ParProtected))
            FCurrentParagraph->ASet(WPAT_ParProtected, protection);
        if (hasBand) FCurrentParagraph->ASet(WPAT_BANDPAR_STR, band);
        if (hasBandVars) FCurrentParagraph->ASet(WPAT_BANDPAR_2, bandVars);
        if (FStack->IsRTLPar)
            FCurrentParagraph->prop.insert(paprRightToLeft);
        else
            FCurrentParagraph->prop.erase(paprRightToLeft);
        NoteGroupStateApplied(FCurrentParagraph);
    }
    FNeedStackAssign = false;
}

void TWPRTFReader::PrepareParagraph() {
    FlushTextRun();
    if (FNeedStackAssign) ApplyWaitingGroupState();
    // The table steps, when a table is being read or was just read, or
    // the text would else go into a table or row paragraph.
    if (FStack->InTable ||
        (size_t(CurrentTableLevel()) < FTableVar.size() &&
         FTableVar[size_t(CurrentTableLevel())]->FInsideTable) ||
        (FCurrentParagraph && FCurrentParagraph->IsTable()))
        PrepareTableParagraph();
    if (!FCurrentParagraph && FWorkRTFData) {
        TWPCustomTextReader::NewParagraph(100);
        if (FCurrentParagraph) {
            ApplyGroupState(FCurrentParagraph);
            DropOneParagraphsWords(FCurrentParagraph);
            if (FStack->IsRTLPar) FCurrentParagraph->prop.insert(paprRightToLeft);
            FCurrentParagraph->SetLoadedCharAttr(CurrentCharAttr());
            StartPendingPage(FCurrentParagraph);
        }
    }
    if (!FCurrentParagraph) return;
    if (FIsNewSection || FRestartPageNr) MarkNewSection(FCurrentParagraph);
    if (FNextParIsOutline != 0) {
        FCurrentParagraph->ASet(WPAT_ParIsOutline, FNextParIsOutline);
        FNextParIsOutline = 0;
    }
    if (!FDelayedTxtObj.empty() && !FCurrentParagraph->IsTable()) {
        std::vector<DelayedObj> pending;
        pending.swap(FDelayedTxtObj);
        for (const DelayedObj& d : pending)
            if (TWPTextObj* o = AppendTextObject(wpobjBookmark, d.Name, d.Closing, true, QString()))
                o->SetTag(d.Tag);
    }
}

void TWPRTFReader::NewRTFParagraph() {
    if (FCurrentParagraph) {
        NoteParagraphLength(FCurrentParagraph->CharCount);
        // Making the next paragraph trims the text's room of this one; only
        // where none is made is that done here.
        if (FReadingStyle || !FWorkRTFData) FCurrentParagraph->Optimize();
    }
    FStack->ADel(WPAT_NumberStart);
    if (FReadingStyle) return;
    FLastParagraph = FCurrentParagraph;
    // Further paragraphs of a cell are children of the cell paragraph.
    const int32_t level = CurrentTableLevel();
    const bool inCell = size_t(level) < FTableVar.size() && FTableVar[size_t(level)]->FInsideCell &&
                        IsCellPar(FCurrentParagraph);
    // No room yet: the text of most paragraphs waits until their end and
    // then goes in with exactly the room it takes; a paragraph whose text
    // goes in before gets room then.
    TParagraph* par = inCell ? NewChildParagraph(0) : TWPCustomTextReader::NewParagraph(0);
    if (!par) return;
    par->TWPTextStyle::Assign(FStack);
    DropOneParagraphsWords(par);
    // The direction goes on as the other paragraph words do: the writer
    // writes "rtlpar" once and "ltrpar" only where it ends.
    if (FStack->IsRTLPar) par->prop.insert(paprRightToLeft);
    par->SetLoadedCharAttr(CurrentCharAttr());
    // Most paragraphs take no style: the new one has none already.
    const int32_t style = GroupStyle();
    if (par->Style() != style) par->ASetBaseStyle(style);
    StartPendingPage(par);
}

// A background picture named for the paragraph ("wpbackbmp", "wpparpic") is
// loaded relative to the load path; its mode keeps the bits 1 to 128 and
// moves 1024 and 2048 to 256 and 512.
void TWPRTFReader::ApplyParBackgroundImage(TParagraph* par) {
    if (FImageForThisCurrentPar.isEmpty()) return;
    const QString name = FImageForThisCurrentPar;
    FImageForThisCurrentPar.clear();
    if (!par || LoadOpt(loIgnoreGraphics)) return;
    par->BackgroundImageLoad(this, FLoadPath, name);
    uint64_t mode = uint64_t(FImageMode) & 0xFF;
    if (FImageMode & 1024) mode |= 256;
    if (FImageMode & 2048) mode |= 512;
    par->SetBackgroundImageMode(TWPBackgroundImageModeSet::fromBits(mode));
}

// What names one paragraph (its number, name, command and own flags) stays
// with it; a paragraph made from the group state takes none of it. Widow
// control is a paragraph word like the indents, though: it goes on from
// paragraph to paragraph until "pard" or the group's end takes it back, and
// for the document's first paragraph, made only when its text comes, the
// group holds what was read for it.
void TWPRTFReader::DropOneParagraphsWords(TParagraph* par) {
    const int32_t widow = FStack->AGetDef(WPAT_ParFlags, 0) & kParFlagsWidow;
    par->ADelAllIn({WPAT_ParFlags, WPAT_ParID, WPAT_PAR_NAME, WPAT_PAR_COMMAND});
    if (widow) par->ASet(WPAT_ParFlags, widow);
}

// A page break asked for the next paragraph goes to a paragraph just made.
void TWPRTFReader::StartPendingPage(TParagraph* par) {
    if (!FStartNewPageNextCreatePar && !FNeedNewPageNextTime) return;
    par->SetIsNewPage(true);
    FStartNewPageNextCreatePar = FNeedNewPageNextTime = false;
}

void TWPRTFReader::ResetParagraphProps(bool KeepStyle) {
    if (Dest() == rdsFontTbl || Dest() == rdsColorTable) SetDest(rdsNorm);
    FInTBL = false;
    if (FReadingStyle) return;
    // Only a reset that keeps the style keeps the alignment.
    const int32_t align = KeepStyle ? FStack->AGetDef(WPAT_Alignment, -1) : -1;
    // Most resets find little to take away (a paragraph's words are set
    // again after each "pard"): a step with nothing to do is left out, so
    // that the words left are not walked again and the base style is not
    // set to the none it is.
    auto reset = [](TWPTextStyle* s) {
        if (s->_AGetWPAT_Count() != 0) {
            s->ADelAttr(true, false, true);
            s->ADelAllIn({WPAT_ParProtected, WPAT_ParIsOutline, WPAT_ParKeepN, WPAT_NoWrap});
            // Widow control goes back to the document's, the paragraph's
            // other flags stay.
            int32_t flags = 0;
            if (s->AGet(WPAT_ParFlags, flags) && (flags & kParFlagsWidow)) {
                if (flags & ~kParFlagsWidow)
                    s->ASet(WPAT_ParFlags, flags & ~kParFlagsWidow);
                else
                    s->ADel(WPAT_ParFlags);
            }
        }
        if (s->Style() != 0) s->ASetBaseStyle(0);
        if (s->SourceTemplate() || !s->TabWords().empty()) s->TabstopClear();
    };
    if (FCurrentParagraph && !FCurrentParagraph->IsTable()) reset(FCurrentParagraph);
    reset(FStack);
    FStack->ParNrStyle = -1;
    if (!KeepStyle) {
        FCurrentParagraphBeforePARD = FCurrentParagraph;
        FStack->InTable = FStack->FPrevious ? FStack->FPrevious->InTable : false;
        if (Last_TableDepth == 0) Last_TableDepth = CurrentTableLevel();
        FTableDepth = 0;
        lastSpaceBetween = 0;
        lastSpaceBetweenHasValue = false;
        lastSpaceSLMULT = -1;
        FSLWaiting = false;
    } else if (align >= 0) {
        FStack->ASet(WPAT_Alignment, align);
    }
}

// ---- paragraph attributes ------------------------------------------------------

TParagraph* TWPRTFReader::ParForAttr() const {
    return FCurrentParagraph && !FCurrentParagraph->IsTable() ? FCurrentParagraph : nullptr;
}

void TWPRTFReader::SetParAttr(uint8_t code, int32_t value) {
    if (FReadingStyle) {
        FReadingStyle->ASet(code, value);
        return;
    }
    if (TParagraph* p = ParForAttr()) p->ASet(code, value);
    FStack->ASet(code, value);
}

void TWPRTFReader::SetParAttrAdd(uint8_t code, int32_t bits) {
    if (bits < 0) return;
    if (FReadingStyle) {
        FReadingStyle->ASetAdd(code, bits);
        return;
    }
    if (TParagraph* p = ParForAttr()) p->ASetAdd(code, bits);
    FStack->ASetAdd(code, bits);
}

void TWPRTFReader::DelParAttr(uint8_t code) {
    if (FReadingStyle) {
        FReadingStyle->ADel(code);
        return;
    }
    if (TParagraph* p = ParForAttr()) p->ADel(code);
    FStack->ADel(code);
}

void TWPRTFReader::SetParAttrNeutral(uint8_t code, int32_t value) {
    if (FReadingStyle) {
        FReadingStyle->ASet(code, value);
        return;
    }
    if (TParagraph* p = ParForAttr()) {
        TWPTextStyle* base = FStack->ABaseStyle();
        if (!base || base->AGetDef(code, value) == value) {
            p->ASetNeutral(code, value);
            FStack->ASetNeutral(code, value);
        } else {
            p->ASet(code, value);
            FStack->ASet(code, value);
        }
        return;
    }
    if (GroupStyle() == 0)
        FStack->ASetNeutral(code, value);
    else
        FStack->ASet(code, value);
}

void TWPRTFReader::SetGroupAttrNeutral(uint8_t code, int32_t value) {
    TWPTextStyle* base = FStack->ABaseStyle();
    if (base && base->AGetDef(code, value) != value)
        FStack->ASet(code, value);
    else
        FStack->ASetNeutral(code, value);
}

// ---- paragraph ends and page breaks --------------------------------------------

// A paragraph's words go on to the next paragraph until "pard", except the
// settings of a merge mark: they make this paragraph a band or group and
// are its own. Carried on, every later paragraph (cells and the paragraph
// after a table too) would hold a band's settings it never had.
namespace {
void CarryWordsOn(TWPTextStyle* group, TParagraph* par) {
    group->AMerge(par);
    group->ADelAllIn({WPAT_BANDPAR_STR, WPAT_BANDPAR_2});
}

// Whether p is one of the paragraphs a cell holds after its own: it lies
// in a row without being one of the row's cells.
bool InsideCell(const TParagraph* p) {
    const TParagraph* parent = p->ParentPar();
    return parent && parent->ParagraphType() != wpIsTableRow && p->ParentRow();
}
} // namespace

// The settings of a pending merge mark ("\wpmergestart", "\wpmergeend")
// go to the paragraph that ends: at a paragraph mark or, for the last
// paragraph of a cell, at the cell's end.
void TWPRTFReader::ApplyMergeMark(TParagraph* par) {
    if (FIsMergePar == 0 || !par) return;
    par->prop.insert(FIsMergePar == 1 ? paprIsMergeCommandStart : paprIsMergeCommandEnd);
    par->ASet(WPAT_BANDPAR_STR, FRTFProps->AStringToNumber(FCurrentMergePar));
    // The band variables of "\wpmergevar".
    if (!FCurrentMergeVar.isEmpty())
        par->ASet(WPAT_BANDPAR_2, FRTFProps->AStringToNumber(FCurrentMergeVar));
    else
        par->ADel(WPAT_BANDPAR_2); // none of a group around it
    const QString first = FCurrentMergePar.section(QLatin1Char(';'), 0, 0).trimmed();
    bool ok = false;
    const int kind = first.toInt(&ok);
    switch (ok ? kind : -1) {
    case 0:
        par->SetParagraphType(wpIsReportGroup);
        FHasReportGroups = true;
        if (FWorkRTFData == FRTFData) FBodyHasReportGroups = true;
        break;
    case 1:
    case 2:
        par->SetParagraphType(wpIsReportDataBand);
        break;
    case 3:
        par->SetParagraphType(wpIsReportHeaderBand);
        break;
    case 4:
        par->SetParagraphType(wpIsReportFooterBand);
        break;
    case 5: // a section group
        par->SetParagraphType(wpIsReportGroup);
        par->ASetAdd(WPAT_ParFlags, 0x1000);
        FHasReportGroups = true;
        if (FWorkRTFData == FRTFData) FBodyHasReportGroups = true;
        break;
    default:
        break;
    }
    // A merge mark ends the table it stands in: rows after it start a
    // table of their own, so that the mark stays a boundary of the
    // report. The row being read keeps its table until it ends. A mark on
    // a paragraph inside a cell (not the cell's own) makes a group of the
    // cell's text, which nests within the cell: the cells and rows after
    // it stay in their table, as they were when the text was written.
    if (!InsideCell(par)) {
        TWPRTFTableStack* L = CurrentTableStack();
        L->FInsideTable = false;
        if (L->FInsideRow)
            L->FDontCombineTables = true;
        else
            L->FTableParent = nullptr;
    }
    par->_DefaultHeight = 10;
    FIsMergePar = 0;
    FCurrentMergePar.clear();
    FCurrentMergeVar.clear();
}

void TWPRTFReader::ParEnd(bool page) {
    FlushHighSurrogate();
    FlushCharBuffer();
    if (!FCurrentParagraph) {
        PrepareParagraph();
    } else {
        FCurrentParagraph->SetLoadedCharAttr(CurrentCharAttr());
        PrepareParagraph();
    }
    TParagraph* par = FCurrentParagraph;
    if (!par) return;
    if (par->ParagraphType() == wpIsTable && !FInTBL &&
        par->TableDepth() != CurrentTableLevel() + 1) {
        // A paragraph end after a table ends a paragraph after the table.
        const int32_t level = std::min(CurrentTableLevel(), kMaxTableLevels - 1);
        for (int32_t k = level; k <= level + 1 && size_t(k) < FTableVar.size(); ++k) {
            TWPRTFTableStack* l = FTableVar[size_t(k)].get();
            l->FInsideTable = l->FInsideRow = l->FInsideCell = false;
        }
        par = TWPCustomTextReader::NewParagraph(4);
        if (!par) return;
        par->AMerge(FStack);
        DropOneParagraphsWords(par);
        if (FStack->FHasKeepN) par->ASet(WPAT_ParKeepN, 1);
        par->SetLoadedCharAttr(CurrentCharAttr());
        StartPendingPage(par);
    }
    ApplyParBackgroundImage(par);
    ApplyMergeMark(par);
    bool made = false;
    if (page) {
        // A row is never split by a page break: the break inside a cell
        // makes the whole row start a new page.
        if (TParagraph* row = par->ParentRow()) {
            row->prop.insert(paprNewPage);
            made = par->CharCount == 0; // an empty cell paragraph takes the text
        } else if (par->CharCount > 0) {
            CarryWordsOn(FStack, par);
            NewRTFParagraph();
            made = true;
            if (FCurrentParagraph) FCurrentParagraph->SetIsNewPage(true);
        } else {
            par->SetIsNewPage(true);
        }
    } else {
        FInTBL = false;
    }
    if (!FLastWasSTDPar && !made) {
        CarryWordsOn(FStack, par);
        NewRTFParagraph();
    }
    if (page) FLastWasSTDPar = true;
}

void TWPRTFReader::PageBreak(int32_t value) {
    if (value == 10) return ColumnBreak();
    if (OptNoPageBreaks()) return;
    if (FIgnoreNext_Par) {
        FNeedNewPageNextTime = true;
        return;
    }
    if (!FCurrentParagraph || FCurrentParagraph->CharCount > 0) {
        ParEnd(true);
        FLastWasSTDPar = false;
    } else if (TParagraph* row = FCurrentParagraph->ParagraphType() == wpIsTableRow
                                     ? FCurrentParagraph
                                     : FCurrentParagraph->ParentRow()) {
        // An empty paragraph of a cell, or a row between its cells: the
        // row starts the new page.
        row->prop.insert(paprNewPage);
    } else if (FCurrentParagraph->IsTable()) {
        // Between rows or right after a table: the next row or paragraph
        // made starts the page, not the table before it.
        FNeedNewPageNextTime = true;
    } else {
        FStartNewPageNextCreatePar = false;
        FCurrentParagraph->SetIsNewPage(true);
    }
}

void TWPRTFReader::ColumnBreak() {
    if (OptNoPageBreaks() || FIgnoreNext_Par || FStack->InTable) return;
    TParagraph* cur = FCurrentParagraph;
    // Columns do not run inside tables; at the start of a new page the
    // text is at the top of a column already.
    if (cur && (cur->IsTable() || cur->ParentRow() || cur->ParagraphType() == wpIsTableRow ||
                (cur->CharCount == 0 && cur->IsNewPage())))
        return;
    if (!cur || cur->CharCount > 0) {
        // The text after the break is a paragraph of its own.
        FLastWasSTDPar = false;
        ParEnd(false);
    }
    if (FCurrentParagraph && !FCurrentParagraph->IsTable())
        FCurrentParagraph->prop.insert(paprNewColumn);
}

// ---- headers and footers -------------------------------------------------------

void TWPRTFReader::StartHeaderFooter(TWPPagePropertyKind kind, int32_t range) {
    if (range < 0 || range >= WPPagePropertyRangeCount) range = wpraOnAllPages;
    int32_t section = HeaderFooterSectionID();
    // A header or footer given after a section break is that section's own,
    // as other programs write a section whose pages show another one. The
    // section does not select all of its own: what it does not give (a
    // header when it gives a footer) goes on from the sections before.
    if (const TWPRTFSectionProps* s = FCurrentSectionProps;
        section == 0 && s && s->SectionID() > 0 && !FOptIngoreSections && !FLoadBodyOnly)
        section = s->SectionID();
    if (!FHasFacingP && range == wpraOnOddPages &&
        !RTFDataCollection()->Find(kind, wpraOnAllPages, FCurrentElementName, section))
        range = wpraOnAllPages;
    TWPRTFDataBlock* block = RTFDataCollection()->Append(kind, TWPPagePropertyRange(range),
                                                         FCurrentElementName, section);
    FCurrentElementName.clear();
    if (!block) {
        SetDest(rdsSkip);
        FStack->AllIgnore = true;
        return;
    }
    if (!FHasFacingP && (range == wpraOnOddPages || range == wpraOnEvenPages ||
                         (range == wpraOnFirstPage && !FHasTitlePg))) {
        block->SetRange(wpraIgnored);
        block->SetKind(wpIsDeleted);
    }
    EnterTextBlock(block);
    SetDest(rdsNorm);
}

void TWPRTFReader::EnterTextBlock(TWPRTFDataBlock* block) {
    FlushCharBuffer();
    FlushHighSurrogate();
    TWPRTFReaderStack* g = FStack;
    g->RestoreBlockSaved = true;
    g->RestoreRTFData = FWorkRTFData;
    g->RestoreCurrentPar = FCurrentParagraph;
    g->RestoreFirstPar = FFirstLoadedFirstPar;
    g->RestoreNeedNewPage = FStartNewPageNextCreatePar;
    FStartNewPageNextCreatePar = false;
    SaveTables(g);
    SetTextBlock(block);
    if (block &&
        std::find(FEnteredBlocks.begin(), FEnteredBlocks.end(), block) == FEnteredBlocks.end())
        FEnteredBlocks.push_back(block);
    FInSpecialText = true;
    FLoadInHeaderFooter = true;
    FCurrentCodePage = OptCodePage() >= 1 ? OptCodePage() : 1252;
    g->FCurrentCodePage = FCurrentCodePage;
    g->ADelAttr(true, false, true);
    g->ParNrStyle = -1;
    FNeedStackAssign = false;
}

void TWPRTFReader::LeaveTextBlock(TWPRTFReaderStack* group) {
    FlushCharBuffer();
    FlushHighSurrogate();
    if (lastTagActionID == rtfaPar) DeleteTrailingEmptyPar();
    // A header's table followed by paragraph words: the text goes on after
    // it, in a paragraph other programs lay out.
    if (FLoadInHeaderFooter && FParAfterRow) AppendParagraphAfterTable(FWorkRTFData);
    FWorkRTFData = group->RestoreRTFData;
    FCurrentParagraph = group->RestoreCurrentPar;
    FFirstLoadedFirstPar = group->RestoreFirstPar;
    FStartNewPageNextCreatePar = group->RestoreNeedNewPage;
    RestoreTables(group);
    FParLevel = 0;
    group->RestoreBlockSaved = false;
    FInSpecialText = false;
    FLoadInHeaderFooter = false;
    FNeedStackAssign = false;
    FCurrentCodePage = OptCodePage() >= 1 ? OptCodePage() : 1252;
    lastSpaceBetween = 0;
    lastSpaceBetweenHasValue = false;
    lastSpaceSLMULT = -1;
}

// ---- bookmarks -----------------------------------------------------------------

void TWPRTFReader::Bookmark(bool start) {
    QString name = FCurrentString.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    auto findOpen = [this](const QString& n) -> int {
        for (int i = int(FBookmarkList.size()) - 1; i >= 0; --i)
            if (FBookmarkList[size_t(i)].Name == n) return i;
        return -1;
    };
    // A paragraph that a pending section break (or page number restart)
    // starts takes the bookmark when it is prepared: placed at once, the
    // paragraph would hold a character and the section start the next one.
    const bool delayed = !PlainPar(FCurrentParagraph) || FIsNewSection || FRestartPageNr;
    if (start) {
        if (FOptSingleLevelBookmarks && FHasOpenBookmark) {
            const OpenBookmark open = FLastOpenBookmark;
            if (delayed) {
                FDelayedTxtObj.push_back({open.Name, true, open.Tag});
            } else if (TWPTextObj* o =
                           AppendTextObject(wpobjBookmark, open.Name, true, true, QString())) {
                o->SetTag(open.Tag);
            }
            const int i = findOpen(open.Name);
            if (i >= 0) FBookmarkList.erase(FBookmarkList.begin() + i);
            FHasOpenBookmark = false;
        }
        TWPTextObj scratch;
        const int32_t tag = scratch.NewTag();
        if (delayed) {
            FDelayedTxtObj.push_back({name, false, tag});
        } else if (TWPTextObj* o = AppendTextObject(wpobjBookmark, name, false, true, QString())) {
            o->SetTag(tag);
        }
        FBookmarkList.push_back({name, tag});
        FLastOpenBookmark = {name, tag};
        FHasOpenBookmark = true;
        return;
    }
    if (FOptSingleLevelBookmarks && !FHasOpenBookmark) return;
    int32_t tag = 0;
    const int i = findOpen(name);
    if (i >= 0) {
        tag = FBookmarkList[size_t(i)].Tag;
        FBookmarkList.erase(FBookmarkList.begin() + i);
    } else if (name.isEmpty() && !FBookmarkList.empty()) {
        name = FBookmarkList.back().Name;
        tag = FBookmarkList.back().Tag;
        FBookmarkList.pop_back();
    }
    if (delayed) {
        FDelayedTxtObj.push_back({name, true, tag});
    } else if (TWPTextObj* o = AppendTextObject(wpobjBookmark, name, true, true, QString())) {
        if (tag != 0) o->SetTag(tag);
    }
    FHasOpenBookmark = false;
}

} // namespace verbora
