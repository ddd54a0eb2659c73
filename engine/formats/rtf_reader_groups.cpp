// The RTF reader's groups: where the characters of each destination go,
// opening and closing groups, opening destinations and finishing them when
// their group closes.
#include "engine/formats/rtf_reader.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_variables.h"
#include "engine/document/text_block.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"

#include <cstring>

namespace verbora {

// Tells where the characters read in a destination go. A destination not listed here falls to
// Text, so a new one whose characters are not document text needs a case of its own.
RDSRoute RTFDestinationRoute(TWPRDS d) {
    switch (d) {
    case rdsSkip:
    case rdsSkipText:
    case rdsShpinst:
    case rdsShprslt:
    case rdsShpText:
    case rdsShpSP:
    case rdsPicProp:
        return RDSRoute::Drop;
    case rdsShpSN: // the name of the property whose value follows
    case rdsShpSV: // its value
    case rdsAnyString:
    case rdsAnySVString:
    case rdsFieldParams:
    case rdsParName:
    case rdsCellName:
    case rdsCellCommand:
    case rdsStyleSheet:
    case rdsListName:
    case rdsPNTextA:
    case rdsPNTextB:
    case rdsInfoItem:
    case rdsInfoItemName:
    case rdsFootnote:
    case rdsBookmark:
    case rdsMergeVar:
    case rdsMergePar:
    case rdsElementName:
        return RDSRoute::CurrentString;
    case rdsPicName:
    case rdsPicSource:
    case rdsParPic:
    case rdsObjName:
    case rdsffname:
    case rdsffdeftext:
    case rdsffformat:
    case rdsFontAlt:
        // These names gather in FCurrentExString, apart from FCurrentString, and
        // CloseRTFDestination moves them to their fields when the group closes.
        return RDSRoute::ExString;
    case rdsFontTbl:
        return RDSRoute::FontTable;
    case rdsColorTable:
        return RDSRoute::ColorTable;
    case rdsPicture:
        return RDSRoute::Picture;
    case rdsFieldStringBuilder:
        return RDSRoute::FieldInst;
    case rdsLevelText:
        return RDSRoute::NumberString;
    case rdsWPBinDataHex:
        return RDSRoute::BinData;
    case rdsFormattedText:
        return RDSRoute::Buffered;
    case rdswpextradata:
        return RDSRoute::ExtraData;
    case rdswpobjdata:
        return RDSRoute::ObjData;
    default:
        return RDSRoute::Text;
    }
}

// Looks from this group outwards, so within nested fields the innermost instruction is found. The
// result is null outside a field instruction, and callers have to test for it.
TWPStringBuilderReadRTF* TWPRTFReaderStack::LastStringBuilder() {
    for (TWPRTFReaderStack* s = this; s; s = s->FPrevious)
        if (s->FFieldINST) return s->FFieldINST.get();
    return nullptr;
}

// A group that still holds a field instruction, saved table variables, a source template, a data
// block, a name or a background image is deleted by FreeGroup rather than kept as a spare.
bool TWPRTFReaderStack::Reusable() const {
    return !FFieldINST && RestoreTableVar.empty() && !SourceTemplate() && !RTFDataBlock() &&
           Name().isEmpty() && !BackgroundImage();
}

void TWPRTFReaderStack::ResetForReuse() {
    // The assignment replaces just the RTFGroupFields part of the object. The base style, state
    // and style properties lie outside that part and are put back one by one.
    static_cast<RTFGroupFields&>(*this) = RTFGroupFields();
    if (Style() != 0) ASetBaseStyle(0);
    SetState(TParOneParStateSet());
    SetStyleProps(TWPTextStylePropsSet{wpstyNeedAUpdate});
}

// ---- groups ------------------------------------------------------------------

namespace {
// Enough for the groups of one nesting path; more are freed.
constexpr size_t kMaxSpareGroups = 32;
} // namespace

// Hands out a group that the caller owns until it gives it back to FreeGroup. ForgetSameWords is
// called where a group is really created or deleted; reusing a spare does without it.
TWPRTFReaderStack* TWPRTFReader::NewGroup() {
    if (FSpareGroups.empty()) {
        ForgetSameWords();
        return new TWPRTFReaderStack(FRTFProps);
    }
    TWPRTFReaderStack* g = FSpareGroups.back().release();
    // release() has left an empty pointer in the last place, which has to go so that the next call
    // does not hand out null.
    FSpareGroups.pop_back();
    return g;
}

void TWPRTFReader::FreeGroup(TWPRTFReaderStack* group) {
    // A spare is bound to the FRTFProps it was made with, so one made for another set of
    // properties must not be kept for this reader.
    if (FSpareGroups.size() < kMaxSpareGroups && group->RTFProps() == FRTFProps &&
        group->Reusable()) {
        // The reset happens on the way in, so NewGroup can hand out a spare as it is.
        group->ResetForReuse();
        FSpareGroups.emplace_back(group);
        return;
    }
    ForgetSameWords();
    delete group;
}

void TWPRTFReader::PushGroupInFull() {
    // One group at most can be pending. A second "{" makes the first one real, and this has to
    // come before FStack is read, since AddGroup changes it.
    if (FPendingGroup.Open) OpenPendingGroup();
    TWPRTFReaderStack* outer = FStack;
    // The format at the "{" is noted in the outer group; PopGroupInFull restores it from there at
    // the matching "}".
    outer->CharAttr = CurrentCharAttr();
    // The group takes the paragraph's words, without "protected"; a
    // paragraph that holds the group's state applied since has them already.
    if (!FNeedStackAssign && FCurrentParagraph && !FCurrentParagraph->IsTable() &&
        !(FApplied.Unprotected && FApplied.Par == FCurrentParagraph && FApplied.Group == outer &&
          FApplied.Generation == WPAttrGeneration() &&
          outer->TabWords() == FCurrentParagraph->TabWords())) {
        AssignStyle(outer, FCurrentParagraph);
        outer->ADel(WPAT_ParProtected);
        // The group's words may be others now.
        FRunReady.Applied = false;
    }
    // With a group opened inside it, the outer group no longer adds the default paragraph when it
    // closes.
    outer->FHasDefaultSectionBreak = false;
    // A pending group is noted without a stack entry: FStack and FDepth stay as they are. Either
    // OpenPendingGroup makes it real later or PopGroupInFull ends it through ClosePendingGroup.
    if (PendingGroupAllowed()) {
        FPendingGroup.Open = true;
        FPendingGroup.CharAttr = CurrentCharAttr();
        FPendingGroup.CodePage = outer->FCurrentCodePage;
        return;
    }
    AddGroup(CurrentCharAttr(), FCurrentCodePage);
}

// Makes the noted group real. The outer group gets back the code page noted at the "{", while the
// new group starts with the code page in force now and the character format of the "{".
void TWPRTFReader::OpenPendingGroup() {
    FPendingGroup.Open = false;
    FStack->FCurrentCodePage = FPendingGroup.CodePage;
    AddGroup(FPendingGroup.CharAttr, FCurrentCodePage);
}

// The new group takes what its outer group hands on; charAttr and
// codePage are the character format and code page at its "{".
void TWPRTFReader::AddGroup(uint32_t charAttr, int32_t codePage) {
    // Text gathered so far was read under the outer group, so it has to be written out before
    // FStack points to the new one.
    FlushTextRun();
    TWPRTFReaderStack* entry = NewGroup();
    TWPRTFReaderStack* outer = FStack;
    // The destination is inherited, so a plain "{...}" inside a destination sends its characters
    // to the same place. AllIgnore goes along too, which keeps everything nested in an ignored
    // group ignored.
    entry->FDestination = outer->FDestination;
    entry->AllIgnore = outer->AllIgnore;
    entry->FNextHasKeepnN = outer->FNextHasKeepnN;
    entry->FHasKeepN = outer->FHasKeepN;
    entry->FInTROWD = outer->FInTROWD;
    entry->InTable = outer->InTable;
    entry->InField = outer->InField;
    entry->IsRTLPar = outer->IsRTLPar;
    entry->InStyleDef = outer->InStyleDef;
    AssignStyle(entry, outer);
    entry->ParNrStyle = outer->ParNrStyle;
    entry->FIgnoreNextImg = outer->FIgnoreNextImg;
    entry->FCurrentCodePage = codePage;
    entry->CharAttr = charAttr;
    entry->FPrevious = outer;
    FStack = entry;
    ++FDepth;
    // In "{\stylesheet{\s1 Name;}}" the inner group opens in the style sheet with InStyleDef still
    // false, so it starts a style. Groups nested deeper inherit true and stay part of that style.
    // Without a FStyleSheet the reading style is null.
    if (entry->FDestination == rdsStyleSheet && !entry->InStyleDef) {
        FReadingStyle = FStyleSheet ? FStyleSheet->InitNext() : nullptr;
        FCurrentString.clear();
        entry->InStyleDef = true;
    }
}

// Closes the group on top. The closing work runs while FStack still points to that group; after
// that the outer group's format and code page are restored and the group is given back. False
// tells the caller that reading the document is over.
bool TWPRTFReader::PopGroupInFull() {
    if (FPendingGroup.Open) return ClosePendingGroup();
    FlushTextRun();
    TWPRTFReaderStack* group = FStack;
    TWPRTFReaderStack* outer = group->FPrevious;
    // A "}" with no group left to close changes nothing in the stack and reports the end.
    if (!outer) return false;
    // The paragraph is added if there is none or the current one has text; an empty current
    // paragraph already serves. The qualified call runs the base reader's NewParagraph and not an
    // override.
    if (group->FHasDefaultSectionBreak && (!FCurrentParagraph || FCurrentParagraph->CharCount > 0))
        TWPCustomTextReader::NewParagraph(100);
    const TWPRDS ended = group->FDestination;
    if (group->ShapeGroup && !outer->ShapeGroup) EndShapeGroup();
    // A nested group shares its outer group's destination and must not finish it early, hence the
    // comparison. A field directly inside a field has equal destinations as well, so there the
    // group's own instruction decides. A style's group equals the style sheet around it and is
    // ended by EndStyleEntry instead.
    if (ended != outer->FDestination ||
        (ended == rdsField && group->FFieldINST && group->FFieldINST.get() != nullptr))
        CloseRTFDestination(ended, outer->FDestination);
    else if (group->InStyleDef && !outer->InStyleDef && ended == rdsStyleSheet)
        EndStyleEntry();
    if (!FDelayedTxtObj.empty() && FCurrentParagraph) PrepareParagraph();
    if (group->RestoreBlockSaved) LeaveTextBlock(group);
    // The group may be deleted further down, so the reader lets go of the builder set with it
    // first.
    if (group->FFieldINSTAssigned) FStringBuilder = nullptr;
    FStack = outer;
    --FDepth;
    // A group closed inside one of these tables may have added an entry there, so remembered
    // format steps are dropped.
    if (outer->FDestination == rdsFontTbl || outer->FDestination == rdsColorTable)
        ForgetFormatSteps();
    // After a field instruction the character format and code page stay as the instruction left
    // them, and are not taken back from the outer group.
    if (ended != rdsFieldStringBuilder) {
        // Most groups ("{\\b word}") come back to the attributes they began
        // with; only a change needs the record and the font name again.
        RestoreCharAttr(outer->CharAttr);
        FCurrentCodePage = outer->FCurrentCodePage;
    }
    if (ended != rdsParName && ended != rdsCellName && ended != rdsCellCommand &&
        ended != rdsPNDef && FCurrentParagraph)
        FNeedStackAssign = true;
    FreeGroup(group);
    // The bottom entry of the stack has no FPrevious. Coming back to it means that the outermost
    // "{...}" is closed, which ends the document unless loNoRTFStartTags is set.
    return LoadOpt(loNoRTFStartTags) || FStack->FPrevious != nullptr;
}

// ---- destinations ------------------------------------------------------------

namespace {
// How far a list's number text group is looked into beyond the buffer.
constexpr int64_t kListTextLookAhead = 65536;
} // namespace

// Looks ahead, without taking bytes from the input, for a "\par" in the group being read, at
// whatever depth. ProcessRTFDestination uses it to tell list items written as whole paragraphs
// from mere number text.
bool TWPRTFReader::GroupAtHandEndsAParagraph() const {
    // 1: a paragraph's end found, 0: the group ends without one, -1: the
    // bytes ran out first. A control word cut by the bytes' end is read
    // again from its start with the next bytes.
    int32_t depth = 0;
    // The depth is held outside the lambda, so a second scan goes on with the nesting the first
    // one had reached; "used" tells it where to begin.
    const auto scan = [&depth](const uint8_t* p, int32_t count, int32_t& used) {
        used = count;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t c = p[i];
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                // The "{" of the group itself has been read already, so depth 0 is inside it and
                // the first unmatched "}" brings -1, the group's end.
                if (--depth < 0) return 0;
            } else if (c == '\\') {
                int32_t end = i + 1;
                while (end < count &&
                       ((p[end] >= 'a' && p[end] <= 'z') || (p[end] >= 'A' && p[end] <= 'Z')))
                    ++end;
                // A word that reaches the last byte counts as cut even if it looks complete:
                // "\par" at the end might go on as "\pard".
                if (end >= count) {
                    used = i;
                    return -1;
                }
                if (end == i + 1) {
                    // Steps over the escaped character so that "\{" and "\}" do not change the
                    // depth.
                    ++i; // an escaped character (\{, \}, \\, \' ...)
                    continue;
                }
                // The length has to match as well: "\pard" has four letters and resets a
                // paragraph's format, it does not end one.
                if (end - i - 1 == 3 && std::memcmp(p + i + 1, "par", 3) == 0) return 1;
                // The loop's own increment then lands on the first character behind the word,
                // which may itself be a brace or a backslash.
                i = end - 1;
            }
        }
        return -1;
    };
    int32_t count = 0;
    const uint8_t* p = BytesAtHand(count);
    int32_t used = 0;
    int32_t found = scan(p, count, used);
    if (found < 0) {
        // The group goes on past the buffer: its next bytes, read ahead
        // without taking them (a list item's group is short).
        const QByteArray rest = QByteArray(reinterpret_cast<const char*>(p) + used, count - used) +
                                PeekAfterBytesAtHand(kListTextLookAhead);
        // The unread tail is joined to the bytes ahead. If the buffer stopped after "\pa", the
        // scan starts again at that backslash and now sees "\par". If this scan runs out too,
        // found stays -1 and the answer is false.
        found =
            scan(reinterpret_cast<const uint8_t*>(rest.constData()), int32_t(rest.size()), used);
    }
    // Where the group's end is not found it stays the number text it says
    // it is.
    return found > 0;
}

// Gives the group on top the destination its control word names. The choice holds until that group
// closes, when PopGroupInFull has CloseRTFDestination finish it; groups opened inside inherit it
// through AddGroup.
void TWPRTFReader::ProcessRTFDestination(int32_t ActionID, int32_t Value) {
    // Text gathered up to here belongs to the destination before, so it goes out before SetDest
    // changes the route.
    FlushTextRun();
    if (FStack->AllIgnore) {
        SetDest(rdsSkip);
        return;
    }
    // Starts a destination whose characters gather in FCurrentString. Where the string of the
    // group before is still needed, it has to be read before this is called, since it is emptied
    // here.
    auto collect = [this](TWPRDS d) {
        SetDest(d);
        FCurrentString.clear();
    };
    switch (ActionID) {
    case rtfaField:
        // A note holds its text only: a field in it gives the note its
        // result, in the text around it.
        if (Dest() == rdsFootnote) break;
        StartField(Value);
        break;
    case rtfaFldinst:
        if (Dest() == rdsFootnote) {
            SetDest(rdsSkip);
            break;
        }
        StartFieldInstruction();
        break;
    case rtfaWpfldparam:
        // Parameters make sense in a field alone. The nearest builder is told that they were
        // given, if there is one.
        if (FStack->InField) {
            if (TWPStringBuilderReadRTF* b = FStack->LastStringBuilder()) b->FParamsGiven = true;
            collect(rdsFieldParams);
        } else
            SetDest(rdsSkip);
        break;
    case rtfaWpparname:
        // Paragraph and table names share the destination rdsParName; this flag is what
        // CloseNamedText tells them apart by.
        FParNameIsTable = false;
        collect(rdsParName);
        break;
    case rtfaWptable:
        FParNameIsTable = true;
        collect(rdsParName);
        break;
    case rtfaWpcellname:
        collect(rdsCellName);
        break;
    case rtfaWpcellcom:
        collect(rdsCellCommand);
        break;
    case rtfaFldrslt:
        if (Dest() != rdsFootnote) StartFieldResult();
        break;
    case rtfaFonttbl:
        SetDest(rdsFontTbl);
        break;
    case rtfaColortbl:
        SetDest(rdsColorTable);
        break;
    case rtfaNesttableprops: // nesttableprops: the next cell word starts the row's definition
        SetDest(rdsNestRowProps);
        CurrentTableStack()->FRowTbl.ResetCellCount = true;
        break;
    case rtfaTitle: {
        static const char* const kItems[] = {"Title",    "Subject",  "Author",    "Keywords",
                                             "Operator", "DocComm",  "Generator", "Manager",
                                             "Company",  "Category", "HLinkBase"};
        // Values 0 to 10 pick a standard name from the list. With others the item is a user
        // property: its name was left in FCurrentString by the \propname group before it, and has
        // to be copied before collect empties the string.
        if (Value >= 0 && Value <= 10) {
            FInfoItemName = QLatin1String(kItems[Value]);
            FInfoItemType = 0;
        } else {
            FInfoItemName = FCurrentString;
            FInfoItemType = FPropType;
        }
        collect(rdsInfoItem);
        break;
    }
    case rtfaInfo:
        SetDest(Value != 0 ? rdsUserProps : rdsInfoGroup);
        break;
    case rtfaPropname:
        collect(rdsInfoItemName);
        break;
    case rtfaWpbininfo:
        SetDest(rdsWPBinInfo);
        FBinName.clear();
        FWPBinData.clear();
        break;
    case rtfaWpbinname:
        collect(rdsInfoItemName);
        break;
    case rtfaWpbindata:
        SetDest(rdsWPBinDataHex);
        FWPBinData.clear();
        // The name comes from the rdsInfoItemName group read before, whose text
        // CloseRTFDestination leaves in FCurrentString.
        FBinName = FCurrentString;
        break;
    case rtfaFootnote:
        collect(rdsFootnote);
        break;
    case rtfaBkmkstart:
    case rtfaBkmkend:
        // A note holds its text only: a bookmark in it is passed over.
        if (OptNoBookmarks() || Dest() == rdsFootnote) {
            SetDest(rdsSkip);
        } else {
            FIsBookmarkStart = ActionID == rtfaBkmkstart;
            collect(rdsBookmark);
        }
        break;
    case rtfaHeader:
    case rtfaFooter:
        // AllIgnore is set besides the destination because a destination word inside the header
        // would otherwise replace rdsSkip and let its text through.
        if (OptOnlyBody() || FLoadBodyOnly || LoadOpt(loIgnoreHeaderFooter) || Clipboard()) {
            SetDest(rdsSkip);
            FStack->AllIgnore = true;
        } else {
            StartHeaderFooter(ActionID == rtfaHeader ? wpIsHeader : wpIsFooter, Value);
        }
        break;
    case rtfaWpelementname:
        collect(rdsElementName);
        break;
    case rtfaStylesheet:
        if (OptNoStyles() || LoadOpt(loIgnoreStylesheet))
            SetDest(rdsSkip);
        else
            SetDest(rdsStyleSheet);
        break;
    case rtfaListtable: // list table
        if (OptNoNumStyles() || LoadOpt(loIgnoreListTable)) {
            SetDest(rdsSkip);
        } else {
            SetDest(rdsListtable);
            FHasNewListTable = true;
        }
        break;
    case rtfaList:
        if (Dest() == rdsListtable) {
            SetDest(rdsList);
            // FListsDefs owns the list through a pointer, so FCurrentList stays valid when the
            // vector grows for further lists.
            FListsDefs.push_back(std::make_unique<TWPRTFReadList>());
            FCurrentList = FListsDefs.back().get();
        } else {
            SetDest(rdsSkip);
        }
        break;
    case rtfaListname:
        if (Dest() == rdsList)
            collect(rdsListName);
        else
            SetDest(rdsSkip);
        break;
    case rtfaListlevel:
        // A list takes at most nine levels; a tenth is skipped. The new level's style becomes the
        // reading style until its group closes.
        if (Dest() == rdsList && FCurrentList && FCurrentList->FListLevel.size() < 9) {
            FCurrentList->FListLevel.push_back(std::make_unique<TWPTextStyle>(FRTFProps));
            FReadingStyle = FCurrentList->CurrentStyle();
            SetDest(rdsListLevel);
        } else {
            SetDest(rdsSkip);
        }
        break;
    case rtfaListoverridetable:
        if (LoadOpt(loIgnoreListTable))
            SetDest(rdsSkip);
        else
            SetDest(rdsListOverrideTable);
        break;
    case rtfaListoverride:
        if (Dest() == rdsListOverrideTable) {
            SetDest(rdsListOverride);
            // Overrides are numbered from 1 in file order, while FListOverrides counts from 0: the
            // first is entered as number 1 with index 0, the second as 2 with index 1.
            ++FListOverrideCount;
            FListOverrides.emplace_back();
            FListOverrideOfLS.insert(FListOverrideCount, FListOverrideCount - 1);
        } else {
            SetDest(rdsSkip);
        }
        break;
    case rtfaLeveltext:
        if (FCurrentList && !LoadOpt(loIgnoreListTable)) {
            SetDest(rdsLevelText);
            FCurrentNumberString.clear();
        } else {
            SetDest(rdsSkip);
        }
        break;
    case rtfaListtext: // listtext: the number text before a numbered paragraph
        if (LoadOpt(loDontIgnoreNumberText) || OptNoNumStyles())
            SetDest(rdsFormattedText);
        else if (GroupAtHandEndsAParagraph())
            // Whole paragraphs in the group (AbiWord writes the items of a
            // list so): they are the document's text, read as any other.
            SetDest(rdsNorm);
        else
            SetDest(rdsSkip);
        break;
    case rtfaPntext:
        if (LoadOpt(loDontIgnoreNumberText) || OptNoNumStyles())
            SetDest(rdsNorm);
        else
            SetDest(rdsSkip);
        break;
    case rtfaPn: // pn: an old-style numbering definition
        if (LoadOpt(loIgnoreNumberDefs)) {
            SetDest(rdsSkip);
        } else {
            SetDest(rdsPNDef);
            // The definition starts from a fresh group, so nothing of an earlier one carries over.
            // With Reading set, the text groups inside are accepted even if the paragraph already
            // has a number style.
            FPNGroup = TWPCurrentPNGroup();
            FPNGroup.Reading = true;
            FPNTEXTA.clear();
            FPNTEXTB.clear();
        }
        break;
    case rtfaPntxta:
    case rtfaPntxtb:
        // Outside a style and a numbering definition, a paragraph that already has a number style
        // keeps it, and the text is skipped.
        if (LoadOpt(loIgnoreNumberDefs) ||
            (!FReadingStyle && !FPNGroup.Reading && FCurrentParagraph &&
             FCurrentParagraph->AGetDef(WPAT_NumberStyle, 0) != 0))
            SetDest(rdsSkip);
        else
            collect(ActionID == rtfaPntxta ? rdsPNTextA : rdsPNTextB);
        break;
    case rtfaWpmergepar:
        // The settings of a merge mark belong to a paragraph of the text;
        // met in a table of the file (styles, lists, fonts, information)
        // they are dropped with it.
        if (InTextDestination())
            collect(rdsMergePar);
        else
            SetDest(rdsSkip);
        break;
    case rtfaWpmergevar:
        // The band variables of a merge mark, as its settings.
        if (InTextDestination())
            collect(rdsMergeVar);
        else
            SetDest(rdsSkip);
        break;
    case rtfaWpbackbmp:
    case rtfaWpparpic:
        SetDest(rdsParPic);
        FImageMode = Value;
        FCurrentExString.clear();
        break;
    case rtfaGenerator:
        FInfoItemName = QStringLiteral("Generator");
        FInfoItemType = 0;
        collect(rdsInfoItem);
        break;
    case rtfaFfname:
    case rtfaFfdeftext:
    case rtfaFfformat:
        SetDest(ActionID == rtfaFfname      ? rdsffname
                : ActionID == rtfaFfdeftext ? rdsffdeftext
                                            : rdsffformat);
        FCurrentExString.clear();
        break;
    case rtfaFalt: // falt: the alternative name of a font-table entry
        if (Dest() == rdsFontTbl) {
            SetDest(rdsFontAlt);
            FCurrentExString.clear();
        } else {
            SetDest(rdsSkip);
        }
        break;
    case rtfaWppicname:
    case rtfaWppicsource:
        SetDest(ActionID == rtfaWppicname ? rdsPicName : rdsPicSource);
        FCurrentExString.clear();
        break;
    // Pictures, engine objects and shapes.
    case rtfaPict:
    case rtfaNonshppict:
    case rtfaVerbora:
    case rtfaShppict:
    case rtfaShpinst:
    case rtfaShprslt:
    case rtfaShptxt:
    case rtfaSn:
    case rtfaSv:
    case rtfaSp:
    case rtfaWpextradata:
    case rtfaWpobjdata:
        StartPicture(ActionID);
        break;
    case rtfaPicprop:
        // The properties of the picture being read: its shape properties.
        SetDest(Dest() == rdsPicture && FPicture->pReading ? rdsPicProp : rdsSkip);
        break;
    // The group keeps the destination it inherited, so its content is read as if the word were not
    // there.
    case rtfaKeepDest10:
    case rtfaKeepDest36:
        break;
    default:
        // Skipped destinations; pictures, objects, shapes and numbering
        // definitions are not read yet.
        SetDest(rdsSkip);
        break;
    }
}

// Finishes a destination when its group closes. It is called with the closing group still on top
// of the stack. Most cases move a gathered string to the field that keeps it and empty the buffer,
// so the next destination starts without leftovers.
void TWPRTFReader::CloseRTFDestination(TWPRDS Ended, TWPRDS Outer) {
    FlushTextRun();
    (void)Outer;
    switch (Ended) {
    case rdsLevelText:
        CloseLevelText();
        break;
    case rdsParName:
    case rdsCellName:
    case rdsCellCommand:
    case rdsMergePar:
    case rdsMergeVar:
    case rdsElementName:
        CloseNamedText(Ended);
        break;
    case rdsBookmark:
        Bookmark(FIsBookmarkStart);
        FCurrentString.clear();
        break;
    case rdsInfoItem:
        CloseInfoItem();
        break;
    case rdsWPBinDataHex:
        CloseBinData();
        break;
    case rdsListName:
        if (FCurrentList) FCurrentList->FListName = FCurrentString;
        FCurrentString.clear();
        break;
    case rdsInfoItemName:
        // The name stays in FCurrentString for the item or data that follows.
        break;
    case rdsFontAlt:
        aktAltFont = FCurrentExString.trimmed();
        // Some writers end the name with the entry's ";".
        if (aktAltFont.endsWith(QLatin1Char(';'))) aktAltFont.chop(1);
        // The second trim is for a space before the ";": "Arial ;" loses the ";" and then the
        // space. EndFontTableEntry picks the name up when the entry ends.
        aktAltFont = aktAltFont.trimmed();
        FCurrentExString.clear();
        break;
    case rdsPicName:
        FPictureName = FCurrentExString;
        FCurrentExString.clear();
        break;
    case rdsPicSource:
        FPictureSource = FCurrentExString;
        FCurrentExString.clear();
        break;
    case rdsffname:
        FCurrFieldName = FCurrentExString;
        FCurrentExString.clear();
        break;
    case rdsffdeftext:
        FCurrFieldText = FCurrentExString;
        FCurrentExString.clear();
        break;
    case rdsffformat:
        FCurrFieldFormat = FCurrentExString;
        FCurrentExString.clear();
        break;
    // Fields, pictures, shapes and footnotes.
    case rdsFieldStringBuilder:
        EndFieldInstruction();
        break;
    case rdsField:
        EndField();
        break;
    case rdsPicture:
        EndPicture();
        break;
    case rdsShpSN:
        FShapePropertyName = FCurrentString.trimmed();
        FCurrentString.clear();
        AddShapeProperty();
        break;
    case rdsShpSV:
    case rdsShpSP:
        AddShapeProperty();
        break;
    case rdsParPic:
        FImageForThisCurrentPar = FCurrentExString;
        FCurrentExString.clear();
        break;
    case rdsStyleSheet:
    case rdsList:
    case rdsListLevel:
        // A list level's style stays with its list; the reader just drops its pointer, so that
        // later words are not taken for part of it.
        FReadingStyle = nullptr;
        break;
    case rdsFootnote:
        EndFootnote();
        break;
    case rdsPNDef:
        ClosePNGroup();
        break;
    case rdsPNTextA:
    case rdsPNTextB:
        ClosePNText(Ended == rdsPNTextA);
        break;
    default:
        break;
    }
}

void TWPRTFReader::CloseNamedText(TWPRDS ended) {
    switch (ended) {
    case rdsParName:
        // A table's name is just noted in FTableName and leaves the current paragraph alone.
        if (FParNameIsTable) {
            FTableName = FCurrentString;
        } else if (!OptNoParNames()) {
            PrepareParagraph();
            if (FCurrentParagraph) FCurrentParagraph->SetName(FCurrentString);
        }
        break;
    case rdsCellName:
    case rdsCellCommand:
        if (!OptNoParNames()) {
            PrepareParagraph();
            if (FCurrentParagraph)
                FCurrentParagraph->ASetStringProp(
                    ended == rdsCellName ? WPAT_PAR_NAME : WPAT_PAR_COMMAND, FCurrentString);
        }
        // PopGroupInFull does not set the flag again for this destination, so the false given here
        // still holds once the group is closed.
        if (ended == rdsCellCommand) FNeedStackAssign = false;
        break;
    case rdsMergePar:
        FCurrentMergePar = FCurrentString;
        break;
    case rdsMergeVar:
        FCurrentMergeVar = FCurrentString;
        break;
    case rdsElementName:
        FCurrentElementName = FCurrentString;
        break;
    default:
        break;
    }
    FCurrentString.clear();
    FParNameIsTable = false;
}

// Stores the item as a variable of the document. The generator's text is also looked through for
// the version of the program that wrote the file, which can change how the rest of the file is
// read.
void TWPRTFReader::CloseInfoItem() {
    const QString text = FCurrentString;
    if (FInfoItemName == QLatin1String("Generator")) {
        FWrittenByGenerator = text.toLatin1();
        const int at = text.indexOf(QLatin1String("Verbora_"));
        if (at >= 0) {
            int i = at + 8;
            QString digits;
            while (i < text.size() && text[i].isDigit() && digits.size() < 9)
                digits += text[i++];
            if (!digits.isEmpty() && i < text.size() && text[i] == QLatin1Char('.')) {
                digits += QLatin1Char('.');
                ++i;
                while (i < text.size() && text[i].isDigit() && digits.size() < 18)
                    digits += text[i++];
            }
            bool ok = false;
            const double version = digits.toDouble(&ok);
            if (ok) {
                FWrittenByVerboraVersion = version;
                if (version > 0 && version < 5.11) Switches.FOptIgnoreKeepN = true;
            }
        }
        FInfoItemName = QStringLiteral("generator");
    }
    TWPRTFExtraDataCollection* vars = RTFDataCollection()->RTFVariables();
    if (vars && !FInfoItemName.isEmpty() && !LoadOpt(loDontLoadRTFVariables) && !OptNoVariables()) {
        // A missing variable is added if the options allow it. One that exists is overwritten just
        // if it carries wpxLoadFromRTF; otherwise item becomes null and the value from the file is
        // dropped.
        TWPRTFExtraDataItem* item = vars->Find(FInfoItemName, wpxText);
        if (!item && !LoadOpt(loDontAddRTFVariables)) {
            item = vars->Add();
        } else if (item && !item->Options().contains(wpxLoadFromRTF)) {
            item = nullptr;
        }
        if (item) {
            item->SetName(FInfoItemName);
            item->SetMode(wpxText);
            TWPRTFExtraDataOptions o = item->Options();
            o.insert(wpxSaveToRTF);
            item->SetOptions(o);
            item->Settext(text);
            // The numbers are those of RTF's \proptype. Standard items and the generator come with
            // type 0 and get wpxDefault, as do types not listed.
            switch (FInfoItemType) {
            case 3:
                item->SetSubType(wpxNumber);
                break;
            case 11:
                item->SetSubType(wpxBoolean);
                break;
            case 30:
                item->SetSubType(wpxString);
                break;
            case 64:
                item->SetSubType(wpxDate);
                break;
            default:
                item->SetSubType(wpxDefault);
                break;
            }
        }
    }
    FCurrentString.clear();
    FInfoItemName.clear();
}

void TWPRTFReader::CloseBinData() {
    TWPRTFExtraDataCollection* vars = RTFDataCollection()->RTFVariables();
    if (vars && !FBinName.isEmpty()) {
        TWPRTFExtraDataItem* item = vars->Find(FBinName, wpxData);
        if (!item && !LoadOpt(loDontAddRTFVariables) && !OptDontAddRTFVariables())
            item = vars->AddStreamItem(FBinName);
        else if (item && !item->Options().contains(wpxLoadFromRTF))
            item = nullptr;
        if (item) {
            // FWPBinData holds hex digits as text: "48656c" gives the three bytes of "Hel".
            // fromHex passes over characters that are not hex digits, such as line breaks.
            const QByteArray bytes = QByteArray::fromHex(FWPBinData);
            QBuffer* data = item->data();
            // Clearing the bytes does not move the buffer's position, so it is set to 0 before
            // writing, and again afterwards so that a reader begins at the start.
            data->buffer().clear();
            data->seek(0);
            data->write(bytes);
            data->seek(0);
        }
    }
    // Emptied whether or not the data was stored, so a later data group without a name cannot end
    // up under this one.
    FWPBinData.clear();
    FBinName.clear();
    FCurrentString.clear();
}

} // namespace verbora
