// The RTF reader's page, section and document words: paper size, margins
// and orientation go to the reader's layout, to the document defaults and
// to the section being read; "sect" starts a new section from the
// defaults; section breaks, page-number restarts and page frames mark the
// section or its first paragraph.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/document/print_parameter.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/column_values.h"
#include "engine/model/paragraph.h"

#include <algorithm>

namespace verbora {

namespace {

// Text columns as the layout takes them (at most kMaxColumns): this far
// apart at most.
constexpr int32_t kMaxColumnSpaceTw = 14400;
// A column is at most this wide (twips).
constexpr int32_t kMaxColumnWidthTw = 0xFFFF;
// A document names its columns a few times per section; a file with more
// marks than this keeps the columns of the first ones.
constexpr size_t kMaxColumnMarks = 100000;

// The layout field a page word sets; nullptr for other words.
int32_t TWPLayout::*IntField(int32_t id) {
    switch (id) {
    case rtfaPaperw:
        return &TWPLayout::paperw;
    case rtfaPaperh:
        return &TWPLayout::paperh;
    case rtfaMargl:
        return &TWPLayout::margl;
    case rtfaMargr:
        return &TWPLayout::margr;
    case rtfaMargt:
        return &TWPLayout::margt;
    case rtfaMargb:
        return &TWPLayout::margb;
    case rtfaDeftab:
        return &TWPLayout::deftabstop;
    case rtfaMargh:
        return &TWPLayout::marg_header;
    case rtfaMargf:
        return &TWPLayout::marg_footer;
    default:
        return nullptr;
    }
}

bool TWPLayout::*BoolField(int32_t id) {
    switch (id) {
    case rtfaFacingp:
        return &TWPLayout::hasFacingP;
    case rtfaLandscape:
        return &TWPLayout::landscape;
    case rtfaTitlepg:
        return &TWPLayout::hasTitlePg;
    case rtfaMargmirror:
        return &TWPLayout::marginmirror;
    default:
        return nullptr;
    }
}

} // namespace

void TWPRTFReader::StartLayout() {
    FLayout = TWPLayout{};
    FLayout.margl = FLayout.margr = 1800;
    FLayout.margt = FLayout.margb = 1440;
    FLayout.deftabstop = 720;
    FLayout.marg_header = FLayout.marg_footer = 720;
    DefLayout = FLayout;
    FIsNewSection = FRestartPageNr = FLoadedLandscape = false;
    FSectionBreakPar = nullptr;
    FSectionBreakMode = 0;
    FPrevSectionId = FNewSectionID = 0;
    if (!OptNoPageInfo() && !FLoadBodyOnly && !LoadOpt(loIgnorePageSize) && FCurrentSectionProps)
        FCurrentSectionProps->_Layout = FLayout;
}

void TWPRTFReader::MarkNewSection(TParagraph* par) {
    if (!par || FInSpecialText) return;
    if (FIsNewSection && par->CharCount == 0) {
        par->SectionID = FNewSectionID;
        par->prop.insert(paprNewSection);
        if (FSectionBreakMode < 3) par->SetIsNewPage(true);
        FIsNewSection = false;
    }
    if (FRestartPageNr) {
        par->prop.insert(paprPagenrRestart);
        FRestartPageNr = false;
    }
}

void TWPRTFReader::NoteColumns() {
    if (FInSpecialText) return;
    TParagraph* top = FCurrentParagraph;
    while (top && top->ParentPar())
        top = top->ParentPar();
    if (top && top->BlockLink() != FWorkRTFData) return;
    // A paragraph that holds nothing yet is the first of the section.
    const bool fromNext =
        top && (top->CharCount > 0 || top->HasChildren() || top->ParagraphType() != wpIsSTDPar);
    if (!FColumnMarks.empty() && FColumnMarks.back().anchor == top &&
        FColumnMarks.back().fromNext == fromNext) {
        FColumnMarks.back().columns = FColumns;
        return;
    }
    if (FColumnMarks.size() >= kMaxColumnMarks) return;
    FColumnMarks.push_back({top, fromNext, FColumns});
}

void TWPRTFReader::ApplyColumns(TWPRTFDataBlock* body) {
    if (FColumnMarks.empty() || !body) return;
    TextColumns current, pending;
    bool hasPending = false;
    size_t next = 0;
    // Marks noted before the body had a paragraph start at its first.
    while (next < FColumnMarks.size() && !FColumnMarks[next].anchor)
        current = FColumnMarks[next++].columns;
    for (TParagraph* p = body->FirstPar(); p; p = p->NextPar()) {
        if (hasPending) {
            current = pending;
            hasPending = false;
        }
        while (next < FColumnMarks.size() && FColumnMarks[next].anchor == p) {
            if (FColumnMarks[next].fromNext) {
                pending = FColumnMarks[next].columns;
                hasPending = true;
            } else {
                current = FColumnMarks[next].columns;
            }
            ++next;
        }
        if (current.count > 1) {
            p->ASet(WPAT_COLUMNS, current.count);
            p->ASet(WPAT_COLUMN_X, current.space);
            if (current.line) p->ASet(WPAT_COLFLAGS, kColFlagLineBetween);
            if (int32_t(current.widths.size()) == current.count)
                WPSetColumnWidths(p, current.widths);
        }
    }
    FColumnMarks.clear();
}

int32_t TWPRTFReader::HeaderFooterSectionID() const {
    const TWPRTFSectionProps* s = FCurrentSectionProps;
    if (!s || s->SectionID() <= 0 || FOptIngoreSections) return 0;
    return s->Select().contains(wpsec_SelectHeaderFooter) ? s->SectionID() : 0;
}

void TWPRTFReader::StartSection() {
    FIsNewSection = true;
    FSectionBreakMode = 0;
    FPrevSectionId = RTFDataCollection()->LastSectionID();
    if (TWPRTFSectionProps* s = RTFDataCollection()->AddSectionProps()) {
        FNewSectionID = s->SectionID();
        TWPRTFSectionPropsSelect sel = s->Select();
        sel.insert(wpsec_PageSize);
        sel.insert(wpsec_Margins);
        sel.insert(wpsec_TabDefault);
        sel.insert(wpsec_PageMirror);
        s->SetSelect(sel);
        s->_Layout = DefLayout;
        FCurrentSectionProps = s;
    }
    FLoadedLandscape = false;
}

bool TWPRTFReader::InTableCell() const {
    const size_t level = size_t(CurrentTableLevel());
    return level < FTableVar.size() && FTableVar[level]->FInsideCell;
}

// A paragraph with characters that a section break ends: one of the body
// or of a cell, not one whose paragraph ends are left alone (a footnote's,
// a text box's) nor a table's, whose end would start a paragraph after it.
bool TWPRTFReader::SectionEndsParagraph() {
    if (FOptParAsNewLine || FIgnoreNext_Par || FInSpecialText) return false;
    switch (Dest()) {
    case rdsSkipText:
    case rdsNestRowProps:
    case rdsShprslt:
    case rdsShpText:
    case rdsFootnote:
        return false;
    default:
        break;
    }
    FlushHighSurrogate();
    FlushCharBuffer();
    const TParagraph* par = FCurrentParagraph;
    if (!par || par->CharCount == 0 || par->ParagraphType() != wpIsSTDPar) return false;
    return InTableCell() ? par->ParentRow() != nullptr : par->ParentPar() == nullptr;
}

bool TWPRTFReader::PageCommand(int32_t id, int32_t v, bool sectionWord) {
    TWPRTFSectionProps* section = FCurrentSectionProps;
    auto sectionRule = [&](TLoadOption o) {
        return !OptNoPageInfo() && !FLoadBodyOnly && section && !LoadOpt(o);
    };
    int32_t TWPLayout::*intField = IntField(id);
    bool TWPLayout::*boolField = BoolField(id);
    if (intField || boolField) {
        const bool pageWord = id <= rtfaLandscape;
        if (FLoadInHeaderFooter && pageWord) return true;
        const bool neverDefault =
            id == rtfaDeftab || id == rtfaMargh || id == rtfaMargf || id == rtfaTitlepg;
        const bool inSection =
            sectionRule(id == rtfaDeftab ? loIgnoreDefaultTabstop : loIgnorePageSize);
        if (intField) {
            if (!sectionWord && !neverDefault) DefLayout.*intField = v;
            if (inSection) section->_Layout.*intField = v;
            FLayout.*intField = v;
            if (id == rtfaPaperh && inSection) {
                TWPLayout& l = section->_Layout;
                l.landscape = l.paperh < l.paperw;
                if (l.landscape) std::swap(l.paperw, l.paperh);
            }
        } else {
            const bool b = v != 0;
            if (!sectionWord && !neverDefault) DefLayout.*boolField = b;
            if (inSection) section->_Layout.*boolField = b;
            if (id == rtfaLandscape)
                FLoadedLandscape = true;
            else
                FLayout.*boolField = b;
        }
        // The header and footer choice follows these.
        FPaperW = FLayout.paperw;
        FPaperH = FLayout.paperh;
        FMargL = FLayout.margl;
        FMargR = FLayout.margr;
        FMargT = FLayout.margt;
        FMargB = FLayout.margb;
        FDefTab = FLayout.deftabstop;
        FHasFacingP = FLayout.hasFacingP;
        FHasTitlePg = FLayout.hasTitlePg;
        return true;
    }
    switch (id) {
    case rtfaSect:
        if (v == 1) { // sectd
            if (!FLoadInHeaderFooter) {
                FLayout.landscape = DefLayout.landscape;
                FLayout.marginmirror = DefLayout.marginmirror;
                if (FColumns.count != 1 || FColumns.line || !FColumns.widths.empty()) {
                    FColumns = TextColumns();
                    NoteColumns();
                }
                FColumns.number = 1;
            }
            return true;
        }
        if (FLoadInHeaderFooter || FOptIngoreSections) return true;
        // The break ends the paragraph it stands in, as a paragraph end
        // does: the text after it starts the new section, it is not the rest
        // of the paragraph before. Inside a table cell it ends the paragraph
        // only: a section cannot start in the middle of a row.
        {
            const bool ended = SectionEndsParagraph();
            if (ended) {
                FLastWasSTDPar = false;
                ParEnd(false);
                FSectionBreakPar = FCurrentParagraph;
            }
            if (InTableCell()) return true;
            StartSection();
            // Else the group's end ends the paragraph.
            if (!ended) FStack->FHasDefaultSectionBreak = true;
        }
        return true;
    case rtfaSbknone:
        if (FOptIngoreSections) return true;
        FStack->FHasDefaultSectionBreak = false;
        FSectionBreakMode = v;
        // The break ends the paragraph it stands in, whatever its kind: the
        // text after a continuous or column break is a paragraph of the new
        // section too, not the rest of the one before.
        if (FIsNewSection && FCurrentParagraph && FCurrentParagraph->CharCount > 0) {
            TWPCustomTextReader::NewParagraph(100);
            PrepareParagraph();
        }
        return true;
    case rtfaSectionpg:
    case rtfaWpresoutl:
        if (section && (v & 1)) {
            TWPRTFSectionPropsSelect sel = section->Select();
            sel.insert(id == rtfaSectionpg ? wpsec_SelectHeaderFooter : wpsec_ResetOutlineNums);
            section->SetSelect(sel);
        }
        return true;
    case rtfaPgndec: // page numbering
        if (v == 6) {
            if (FCurrentParagraph && FCurrentParagraph->prop.contains(paprNewSection) && section) {
                TWPRTFSectionPropsSelect sel = section->Select();
                sel.insert(wpsec_ResetPageNumber);
                section->SetSelect(sel);
            } else {
                FRestartPageNr = true;
            }
        }
        return true;
    case rtfaPgbrdrhead: // page frame sides
        if (section && !LoadOpt(loIgnorePageFrame) && v >= 1 && v <= 6) {
            TWPPageFrameProps frame = section->PageFrame();
            frame.insert(wppag_Enabled);
            frame.insert(TWPPageFramePropsItem(v));
            section->SetPageFrame(frame);
        }
        return true;
    case rtfaBrdrart:
        return true;
    case rtfaCols:
    case rtfaColsx:
    case rtfaLinebetcol:
        if (FLoadInHeaderFooter || FOptIngoreSections) return true;
        if (id == rtfaCols) FColumns.count = std::clamp(v, 1, kMaxColumns);
        if (id == rtfaColsx) FColumns.space = std::clamp(v, 0, kMaxColumnSpaceTw);
        if (id == rtfaLinebetcol) FColumns.line = v != 0;
        NoteColumns();
        return true;
    case rtfaColno:
        FColumns.number = std::clamp(v, 1, kMaxColumns);
        return true;
    case rtfaColw: // the width of a column and the space to its right
    case rtfaColsr:
        if (FLoadInHeaderFooter || FOptIngoreSections) return true;
        {
            TWPColumnWidths& widths = FColumns.widths;
            const size_t at = size_t(FColumns.number - 1);
            if (widths.size() <= at) widths.resize(at + 1);
            if (id == rtfaColw)
                widths[at].Width = std::clamp(v, 0, kMaxColumnWidthTw);
            else
                widths[at].SpaceAfter = std::clamp(v, 0, kMaxColumnSpaceTw);
        }
        NoteColumns();
        return true;
    case rtfaWpprheadfoot: // wpprheadfoot: only when the caller asks for it
        if (!FLoadBodyOnly && LoadOpt(loPrintHeaderFooterParameter) && v >= 0 &&
            v <= int32_t(wprOnlyOnEvenPages))
            if (TWPPrintParameter* pp = RTFDataCollection()->PrintParameter())
                pp->SetPrintHeaderFooter(TWPPrintHeaderFooter(v));
        return true;
    case rtfaWidowctrl: // widowctrl: the document's widow and orphan control
        if (!OptNoPageInfo() && !FLoadBodyOnly && !Clipboard() && v != 0) {
            TWPFormatOptions fo = RTFDataCollection()->FormatOptions();
            fo.insert(wpfAvoidWidows);
            fo.insert(wpfAvoidOrphans);
            RTFDataCollection()->SetFormatOptions(fo);
        }
        return true;
    case rtfaFtnn:  // ftnnar ...: how the document numbers its footnotes
    case rtfaAftnn: // aftnnar ...: and its endnotes
        if (!OptNoPageInfo() && !FLoadBodyOnly && !Clipboard() && v > 0 &&
            v <= int32_t(WPLastNoteNumbering))
            if (TTextHeader* defaults = RTFDataCollection()->Header()) {
                if (id == rtfaFtnn)
                    defaults->SetFootnoteNumbering(TWPNoteNumbering(v));
                else
                    defaults->SetEndnoteNumbering(TWPNoteNumbering(v));
            }
        return true;
    case rtfaPgnstart: // pgnstart: the number of the document's first page
        if (!OptNoPageInfo() && !FLoadBodyOnly) RTFDataCollection()->SetPageStartNumber(v);
        return true;
    case rtfaFfmaxlen: // ffmaxlen: for the form field being read
        FCurrFieldMaxLen = std::max(0, v);
        return true;
    case rtfaFfres: // ffres, ffdefres: the check box being read
        FCurrFieldResult = v;
        return true;
    case rtfaFfdefres:
        FCurrFieldDefault = v;
        return true;
    case rtfaAnsicpg: // ansicpg: only code pages that exist
        if (v >= 0 && v <= 65001) {
            Switches.FOptCodePage = v;
            FCurrentCodePage = v;
            FStack->FCurrentCodePage = v;
        }
        return true;
    default:
        return false;
    }
}

} // namespace verbora
