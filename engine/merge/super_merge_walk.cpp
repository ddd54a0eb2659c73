// Execute and the template walk of the report engine.
#include "engine/merge/super_merge_run_p.h"

#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/model/char_attr_mapper.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "platform/wp_exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

namespace verbora {

using kesto::platform::EWPException;

namespace {

// Source and destination are one document: the run would copy the
// template into itself while walking it.
constexpr char kMsgSameSourceAndDest[] = "Source and Destination must be different documents";

// An Escape press while a run is active asks the run to stop; the run
// looks at the request after each formula.
class EscapeWatch : public QObject {
public:
    // The filter sits on the application object, so presses meant for other objects are seen too.
    // QObject's destructor removes it when Execute ends.
    explicit EscapeWatch(TWPSuperMerge& m) : FMerge(m) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    // The press is noted and still passed on; CheckUserBreak acts on it later.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            FMerge.RequestUserBreak();
        return QObject::eventFilter(o, e);
    }

private:
    TWPSuperMerge& FMerge;
};

// An empty paragraph counts as blank; a tab or a no-break space does not.
bool OnlyBlanks(const TParagraph* p) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
        const char16_t c = p->CharItem[size_t(i)];
        if (c != u' ') return false;
    }
    return true;
}

// The "not first" choices have no range of their own: wpmShowOddNotFirst gives the odd pages and
// sets the note, which makes Walk ask for a first-page block at its end. The note is not reset
// here, so one such band is enough.
TWPPagePropertyRange RangeOf(TWPMergeShowOptions show, bool& firstPageNote) {
    switch (show) {
    case wpmShowOdd:
        return wpraOnOddPages;
    case wpmShowEven:
        return wpraOnEvenPages;
    case wpmShowFirst:
        return wpraOnFirstPage;
    case wpmShowAllNotFirst:
        firstPageNote = true;
        return wpraOnAllPages;
    case wpmShowOddNotFirst:
        firstPageNote = true;
        return wpraOnOddPages;
    case wpmHide:
        return wpraNamed;
    case wpmShowAll:
    default:
        return wpraOnAllPages;
    }
}

// The destination's plain-text attributes become the template's. An
// attribute index means something only in its own cache: between documents
// with different format tables the record travels with its font and
// colours.
void TakePlainTextAttr(TWPRTFDataCollectionBase* Source, TWPRTFDataCollectionBase* Dest) {
    TWPOwnedCharAttrInterface* from = Source->ANSITextAttr();
    TWPOwnedCharAttrInterface* to = Dest->ANSITextAttr();
    if (!from || !to) return;
    CharAttrMapper map(Source->RTFProps(), Dest->RTFProps());
    to->SetCharAttr(map.Map(from->CharAttr()));
}

} // namespace

bool TWPSuperMerge::Execute(bool InitPage) {
    // A new number releases band code that was suspended in an earlier run.
    ++FCurrentSuspendValue;
    FSuspendList.clear();
    FUserBreak = false;
    FNeedANewTable = false;
    if (!FSource || !FDestination)
        throw EWPException(QString::fromLatin1(kMsgNoSourceOrDestination));
    if (FSource == FDestination) throw EWPException(QString::fromLatin1(kMsgSameSourceAndDest));
    if (InitPage) {
        FDestination->Assign(FSource);
        if (FDestination->Header() && FSource->Header())
            FDestination->Header()->Assign(FSource->Header());
        if (TWPRTFDataBlock* body = FDestination->Get(wpIsBody, wpraOnAllPages, QString()))
            body->Clear(true);
    }
    FSourceText = FSource->Body();
    // A template loaded without an editor has its body block, but nothing
    // has made it the document's body yet.
    if (!FSourceText) FSourceText = FSource->Find(wpIsBody, wpraOnAllPages, QString(), 0);
    FCurrentSectionProps = nullptr;
    TParagraph* first = FSourceText ? FSourceText->_FFirstPar() : nullptr;
    // An empty body is refused if it starts with a plain paragraph; one that starts with a band or
    // group goes through.
    if (!first || (FSourceText->Empty() && first->ParagraphType() == wpIsSTDPar)) {
        FSourceText = nullptr;
        throw EWPException(QString::fromLatin1(kMsgTemplateEmpty));
    }
    // The destination's report flags go on every way out.
    struct Flags {
        // Declared after the checks, so a refused call leaves the report flags alone. FreeLevels
        // also drops the levels still on the stack when the walk throws.
        TWPSuperMerge& m;
        TWPRTFDataCollectionBase* d;
        ~Flags() {
            d->ReportDestination = false;
            d->_OptimizeLastPar = false;
            d->ReportRTFDataList.clear();
            m.FreeLevels();
            m.FSourceText = nullptr;
            m.FMergeAttr = nullptr;
            m.FMergePar = nullptr;
        }
    } flags{*this, FDestination};
    TakePlainTextAttr(FSource, FDestination);
    FDestination->ReportDestination = true;
    FDestination->_OptimizeLastPar = true;
    FDestination->ReportRTFDataList.clear();
    EscapeWatch escape(*this);

    TWPReportRun run(*this);
    run.Walk();

    // Trailing blank paragraphs of the body go, from the end backwards.
    if (TWPRTFDataBlock* body = FDestination->Body()) {
        // Deleting can empty the block, and the test of the first paragraph then ends the loop. If
        // the body ends in "abc", a paragraph of blanks and an empty one, the last two go and
        // "abc" stops it.
        while (TParagraph* last = body->_FFirstPar() ? body->LastPar() : nullptr) {
            if (last->ParagraphType() != wpIsSTDPar || last->HasChildren() || !OnlyBlanks(last))
                break;
            last->DeleteParagraph();
        }
    }
    FDestination->SelectBody();
    return true;
}

// ---------------------------------------------------------------------
// The walk

TWPReportRun::TWPReportRun(TWPSuperMerge& Merge)
    : M(Merge), Dest(Merge.FDestination),
      DestBody(Merge.FDestination->Get(wpIsBody, wpraOnAllPages, QString())) {}

bool TWPReportRun::BandCode() const {
    return M.UseEvalEngine & SuperMergeBit(wpeBandCode);
}

// The bottom level stands for the body at depth 0. The stack is read again in each round because
// HandleGroup and Advance push and pop levels. Paragraphs after a band are its content and go
// where the band has set FDestRTFData.
void TWPReportRun::Walk() {
    M.FreeLevels();
    TWPTextCombineStack* top = M.PushLevel();
    top->FCurrentParagraph = M.FSourceText->_FFirstPar();
    top->FDestRTFData = DestBody;
    while ((top = M.Stack()) && top->FCurrentParagraph) {
        TParagraph* P = top->FCurrentParagraph;
        switch (P->ParagraphType()) {
        case wpIsReportGroup:
            HandleGroup(P);
            continue; // HandleGroup places the position itself
        case wpIsReportHeaderBand:
        case wpIsReportFooterBand:
            HandlePageBand(P);
            break;
        case wpIsReportDataBand:
            HandleDataBand(P);
            break;
        default:
            // A null target means that the band was refused or belongs to a group that emits it
            // apart, so its content is passed over.
            if (top->FDestRTFData) HandleContent(P);
            break;
        }
        Advance();
    }
    if (firstPageFooter) Dest->Get(wpIsFooter, wpraOnFirstPage, QString(), 0);
    if (firstPageHeader) Dest->Get(wpIsHeader, wpraOnFirstPage, QString(), 0);
    M.PopLevel();
}

// Goes to the next sibling, or climbs until an ancestor has one. Leaving a level's own group calls
// EndOfGroup: on false the position is back at the first child; on true the level is popped and
// the search goes on from the group paragraph in the level below.
void TWPReportRun::Advance() {
    for (;;) {
        TWPTextCombineStack* level = M.Stack();
        if (!level) return;
        TParagraph* P = level->FCurrentParagraph;
        if (!P) return;
        if (P->NextPar()) {
            level->FCurrentParagraph = P->NextPar();
            return;
        }
        TParagraph* parent = P->ParentPar();
        if (!parent) {
            level->FCurrentParagraph = nullptr;
            return;
        }
        if (parent->ParagraphType() == wpIsReportGroup && parent == level->FCurrentGroup &&
            depth > 0) {
            if (!EndOfGroup()) return;
            continue; // on from the group paragraph in the parent level
        }
        level->FCurrentParagraph = parent;
    }
}

// Notes a section start or page break of a template paragraph for later copies. The flags are
// raised here but not lowered, so several requests add up to one.
void TWPReportRun::NoteSectionAndPage(TParagraph* P) {
    if (P->prop.contains(paprNewSection) && P->SectionID) {
        TWPRTFSectionProps* src = M.FSource->GetSectionProps(P->SectionID);
        if (src && !src->Select().empty()) {
            TWPRTFSectionProps* copy = Dest->AddSectionProps();
            // The destination's id is saved before Assign and put back after it, so the copy
            // cannot take on the template's number.
            const int32_t id = copy->SectionID();
            copy->Assign(src);
            copy->SetSectionID(id);
            M.FCurrentSectionProps = copy;
            newSection = true;
            newSectionId = id;
        }
    }
    if (P->prop.contains(paprNewPage)) newPage = true;
}

// Opens a level for the group and leaves the position at its first child. The parent level still
// points at P, where Advance picks up once this level is popped.
void TWPReportRun::HandleGroup(TParagraph* P) {
    // A group ends the pending band: a page band's content stops here, and
    // what follows the group goes to the body again.
    TWPTextCombineStack* parent = M.Stack();
    CloseBand(parent);
    parent->FCurrentBandPar = nullptr;
    parent->FDestRTFData = DestBody;
    bodyContext = true;
    NoteSectionAndPage(P);
    TWPTextCombineStack* lvl = M.PushLevel();
    lvl->FCurrentGroup = P;
    lvl->FCurrentParagraph = P->ChildPar();
    ++depth;
    // Depth 2 needs three flags, 0 to 2. The flag is cleared because an earlier group at the same
    // depth may have left it true.
    seen.resize(size_t(depth) + 1, false);
    seen[size_t(depth)] = false;
    // With these defaults the group runs once, unless the event clears FIsLastRun or the start
    // code asks for more.
    lvl->FIsLastRun = true;
    lvl->FCopies = 0;
    bool process = true;
    TWPBand* band = GetParagraphBand(P);
    lvl->FGroupStartCodeResult = false;
    if (BandCode()) {
        const bool r = M.RunBandCode(&TWPBand::FStartCode, &TWPBand::FStartCodeSuspend, band, true);
        if (M.UseEvalEngine & SuperMergeBit(wpeUseBandStartAsCondition)) {
            process = r;
            lvl->FGroupStartCodeResult = r;
        }
    }
    M.DoBeforeProcessGroup(band, 1, lvl->FIsLastRun, process, lvl->FDataObject);
    // Headers and footers are collected now because they are emitted apart from the walk: headers
    // before the first content, footers when the group closes or a page break falls between runs.
    for (TParagraph* c = P->ChildPar(); c; c = c->NextPar()) {
        switch (c->ParagraphType()) {
        case wpIsReportHeaderBand:
            lvl->FHeaderList.push_back(c);
            break;
        case wpIsReportFooterBand:
            lvl->FFooterList.push_back(c);
            break;
        case wpIsReportDataBand:
            lvl->FDataList.push_back(c);
            break;
        default:
            if (c == P->ChildPar()) lvl->FDataList.push_back(c);
            break;
        }
        if (IsBandParagraph(c))
            if (TWPBand* b = GetParagraphBand(c)) b->FRunCount = 0;
    }
    lvl->FDestRTFData = DestBody;
    if (P->HasChildren()) {
        if (process) {
            if (BandCode())
                M.RunBandCode(&TWPBand::FPrepareCode, &TWPBand::FPrepareCodeSuspend, band, true);
        } else {
            // The group ends at once.
            lvl->FCurrentParagraph = P->LastChild();
            // From the last child Advance reaches EndOfGroup, which does the closing work but can
            // still start a further run if the event cleared FIsLastRun.
            Advance();
        }
        return;
    }
    // Without children there is no position to walk from, so the group is closed here and not by
    // EndOfGroup.
    bool abort = true;
    M.DoAfterProcessGroup(band, lvl->FDataObject, abort);
    M.PopLevel();
    --depth;
    Advance();
}

// At depth 0 the band opens a header or footer block that takes the content after it, up to the
// next band or group. Inside a group it gets no target: the walk skips its content and EmitBand
// copies it.
void TWPReportRun::HandlePageBand(TParagraph* P) {
    TWPTextCombineStack* level = M.Stack();
    CloseBand(level);
    NoteSectionAndPage(P);
    level->FCurrentBandPar = P;
    if (depth > 0) {
        // Emitted with the group.
        level->FDestRTFData = nullptr;
        return;
    }
    bodyContext = false;
    level->FStartDestBandPar = level->FEndDestBandPar = nullptr;
    const bool header = P->ParagraphType() == wpIsReportHeaderBand;
    TWPBand* band = GetParagraphBand(P);
    bool skip = !BandTest(P, false);
    if (!skip) {
        TParagraphProperty* pp = level->FParProps.get();
        M.DoPrepareBand(header ? 1 : 2, band, level->FCount, pp, skip);
    }
    if (!skip && BandCode())
        M.RunBandCode(&TWPBand::FPrepareCode, &TWPBand::FPrepareCodeSuspend, band, true);
    if (skip) {
        level->FDestRTFData = nullptr;
        return;
    }
    TWPRTFSectionProps* sec = M.FCurrentSectionProps;
    // Section 0 is used unless the current section selects its own header and footer.
    const int32_t section =
        sec && sec->Select().contains(wpsec_SelectHeaderFooter) ? sec->SectionID() : 0;
    bool& note = header ? firstPageHeader : firstPageFooter;
    const TWPPagePropertyRange range = RangeOf(band->FShowOnPage, note);
    // RangeOf gives wpraNamed for a hidden band, so its block is asked for by the band's name.
    const QString name = range == wpraNamed ? band->FName : QString();
    level->FDestRTFData = Dest->Get(header ? wpIsHeader : wpIsFooter, range, name, section);
    // The block is the target itself, not a block made by a copy.
    Dest->ReportRTFDataList.clear();
}

void TWPReportRun::HandleDataBand(TParagraph* P) {
    TWPTextCombineStack* level = M.Stack();
    CloseBand(level);
    // A break after a band is held until the next data band starts, so the last band breaks
    // nothing behind it. This comes before the cancel test, so a cancelled band still passes the
    // break on.
    if (pageBreakAfter) {
        newPage = true;
        pageBreakAfter = false;
    }
    bodyContext = true;
    NoteSectionAndPage(P);
    level->FCurrentBandPar = P;
    level->FDestRTFData = DestBody;
    level->FStartDestBandPar = level->FEndDestBandPar = nullptr;
    TWPBand* band = GetParagraphBand(P);
    bool cancel = false;
    TParagraphProperty* pp = level->FParProps.get();
    M.DoPrepareBand(0, band, level->FCount, pp, cancel);
    if (!cancel && BandCode())
        M.RunBandCode(&TWPBand::FPrepareCode, &TWPBand::FPrepareCodeSuspend, band, true);
    // The return comes before the options are read, so a cancelled band asks for no page break of
    // its own.
    if (cancel) {
        level->FDestRTFData = nullptr;
        return;
    }
    if (band->FOptions & MergeBit(wppNewPageAfter)) pageBreakAfter = true;
    if (band->FOptions & MergeBit(wppNewPageBefore)) newPage = true;
}

void TWPReportRun::HandleContent(TParagraph* P) {
    TWPTextCombineStack* level = M.Stack();
    // Headers wait for the first content, so a group without content shows none. The flag is not
    // cleared between runs, so a group of three runs gets its headers here once.
    if (depth > 0 && !seen[size_t(depth)]) {
        seen[size_t(depth)] = true;
        for (TParagraph* h : level->FHeaderList)
            if (BandTest(h, true)) EmitBand(h);
    }
    seen[size_t(depth)] = true;
    if (M.Options & SuperMergeBit(wpAllowSectionStartInHeaderFooterBands)) NoteSectionAndPage(P);
    // A table can give several copies. FillFields may delete the paragraph, so it comes after the
    // other steps and c is not used again.
    for (TParagraph* c : CopyParagraph(P, level)) {
        if (bodyContext) PutPageFlags(c);
        if (level->FResetCharAttr) c->ClearCharAttr(false);
        ApplyParProps(c, level);
        FillFields(level->FDestRTFData, c);
        MergeReportBlocks();
    }
}

// Reached when the position has passed the group's last child. It either starts another run or
// closes the group with finish code, footers and bookmark, and then pops the level; lvl must not
// be used after that.
bool TWPReportRun::EndOfGroup() {
    TWPTextCombineStack* lvl = M.Stack();
    TParagraph* group = lvl->FCurrentGroup;
    TWPBand* band = lvl->GroupBand();
    CloseBand(lvl);
    lvl->FDestRTFData = DestBody;
    // FCopies counts down: with 3 copies and FIsLastRun false, the run ends see 3, 2 and 1, and
    // the third is the last. At 0 no count is in use and FIsLastRun decides.
    bool last = lvl->FIsLastRun || (lvl->FCopies == 1 && !lvl->FGroupStartCodeResult);
    if (band->FOptions & MergeBit(wppNewPageAfter)) lvl->FPagebreakAtGroupEnd = true;
    const bool content = seen[size_t(depth)];
    if (content) {
        bool abort = last;
        M.DoAfterProcessGroupData(band, lvl->FDataObject, abort);
    }
    if (last || !lvl->FPagebreakAtGroupEnd) {
        bool abort = last;
        M.DoAfterProcessGroup(band, lvl->FDataObject, abort);
    } else {
        // Between two runs: bands are offered with outside false, which
        // none passes.
        for (TParagraph* f : lvl->FFooterList)
            if (BandTest(f, false)) EmitBand(f);
        bool abort = last;
        M.DoAfterProcessGroup(band, lvl->FDataObject, abort);
        if (!last) {
            TParagraph* sep = DestBody->AppendNewPar();
            sep->prop.insert(paprMustInit);
            sep->prop.insert(paprCanRemoveInAppend);
            for (TParagraph* h : lvl->FHeaderList)
                if (BandTest(h, false)) EmitBand(h);
        }
    }
    if (band->FOptions & MergeBit(wppDontContinueTable)) M.FNeedANewTable = true;
    if (lvl->FCopies > 0) --lvl->FCopies;
    lvl->FGroupStartCodeResult = false;
    if (BandCode()) {
        const bool r = M.RunBandCode(&TWPBand::FStartCode, &TWPBand::FStartCodeSuspend, band, true);
        // As a condition the start code overrules FIsLastRun and FCopies both ways: true asks for
        // another run, false ends the group.
        if (M.UseEvalEngine & SuperMergeBit(wpeUseBandStartAsCondition)) {
            lvl->FGroupStartCodeResult = r;
            last = !r;
        }
    }
    // Another run needs both: last must be false, and DoBeforeProcessGroup must not refuse it.
    bool process = false;
    if (!last) {
        ++lvl->FCount;
        process = true;
        M.DoBeforeProcessGroup(band, lvl->FCount, lvl->FIsLastRun, process, lvl->FDataObject);
    }
    if (!process) {
        if (lvl->FPagebreakAfterThisGroup || lvl->FPagebreakAtGroupEnd) newPage = true;
        if (BandCode())
            M.RunBandCode(&TWPBand::FFinishCode, &TWPBand::FFinishCodeSuspend, band, true);
        if (content) {
            // The pending break is put back after the footers, so it still holds for what follows
            // the group, whatever emitting them does to it.
            const bool keep = newPage;
            for (TParagraph* f : lvl->FFooterList)
                if (BandTest(f, true)) EmitBand(f);
            newPage = keep;
        }
        if (lvl->FStartDestGroupPar) {
            M.DoPostProcessBandData(band, lvl->FStartDestGroupPar, lvl->FEndDestGroupPar);
            if (!(M.Options & SuperMergeBit(wpDontCreateBookmarks)) && !band->FBookmark.isEmpty())
                SetBookmark(band->FBookmark, lvl->FStartDestGroupPar, lvl->FEndDestGroupPar);
        }
        // The event is for nested groups. It must come before the pop, because the data object
        // belongs to the level.
        TParagraph* parent = group->ParentPar();
        if (parent && parent->ParagraphType() == wpIsReportGroup && M.OnFinalizeGroup)
            M.OnFinalizeGroup(&M, band, lvl->FDataObject);
        M.PopLevel();
        --depth;
        return true;
    }
    if (BandCode())
        M.RunBandCode(&TWPBand::FPrepareCode, &TWPBand::FPrepareCodeSuspend, band, true);
    // The next run starts over at the first child on the same level, so the band lists and the
    // seen flag stay as they are.
    lvl->FCurrentParagraph = group->ChildPar();
    lvl->FCurrentBandPar = nullptr;
    if (lvl->FPagebreakAtGroupEnd) newPage = true;
    return false;
}

} // namespace verbora
