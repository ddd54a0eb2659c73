/*
 * Holds a document together: its blocks of paragraphs, the format table it is registered with, its
 * header and sections, the attributes of special text and the engines attached to it. Changes
 * reach the engines as broadcast messages, and nested updates hold the closing reformat back until
 * the outermost one ends. The format table may belong to the document or be shared with others,
 * which is why clearing and assigning ask whether styles may be touched. Blocks report their end
 * to the document while the cursor and the engine list still exist, so the order of the steps in
 * clearing and destruction matters.
 */
#include "engine/document/document_collection.h"
#include "engine/document/text_defaults.h"
#include "engine/model/wp_object.h"

#include "engine/document/engine_basis.h"
#include "engine/model/attr_cache.h"
#include "engine/model/attr_codes.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/undo_stack.h"
#include "platform/ascii_case.h"
#include "platform/clock.h"

#include "platform/wp_exception.h"
#include <QVarLengthArray>

#include <algorithm>

namespace verbora {

using kesto::platform::CollectionItem;
using kesto::platform::CollectionNotification;

// The order of creation counts: the section properties get a pointer to the header, so the header
// has to exist before them.
TWPRTFDataCollectionBase::TWPRTFDataCollectionBase(TWPRTFDataBlockClass ItemClass)
    : FItemClass(std::move(ItemClass)) {
    // CreateItem calls the factory without looking, so it must not stay empty. Without one given,
    // the document makes plain TWPRTFDataBlock items.
    if (!FItemClass) FItemClass = &TWPRTFDataBlock::Create;
    FPrintParameter = std::make_unique<TWPPrintParameter>();
    FCursor = std::make_unique<TWPRTFDataCursor>(this);
    FHeader = std::make_unique<TTextHeader>(this);
    FTempSectProps = std::make_unique<TWPRTFSectionProps>(this, FHeader.get());
    FTempSectProps->SetLocked(true);
    // Both follow the document's format tables; what is written to them is
    // kept here until an editor takes it through OnApply.
    FDefaultAttr = std::make_unique<TWPOwnedCharAttrInterface>(this);
    FANSITextAttr = std::make_unique<TWPOwnedCharAttrInterface>(this);
    CreateSpecialTextAttr();
}

// Fills one slot for each special kind with its default look. The slot number is the value of the
// enum, and SpecialTextAttr relies on that when it looks a kind up.
void TWPRTFDataCollectionBase::CreateSpecialTextAttr() {
    for (int k = 0; k < int(FASpecialTextAttr.size()); ++k) {
        const auto kind = TWPSpecialCharacterAttrKind(k);
        // These four kinds get the tag variant of the attribute class, the others the plain one.
        const bool tags = kind == wpInsertpoints || kind == wpHyperlink || kind == wpSPANStyle ||
                          kind == wpBookmarkedText;
        std::unique_ptr<TCharacterAttr> a = tags ? std::make_unique<TCharacterAttrTags>(kind)
                                                 : std::make_unique<TCharacterAttr>(kind);
        TCharacterAttr& c = *a;
        // Sets the three marker texts and their colour in one go: the text shown for an opening, a
        // closing and a single code.
        auto codes = [&](const char16_t* open, const char16_t* close, const char16_t* single,
                         TColor color) {
            c.FCodeOpeningText = QString::fromUtf16(open);
            c.FCodeClosingText = QString::fromUtf16(close);
            c.FCodeSingularText = QString::fromUtf16(single);
            c.SetCodeTextColor(color);
        };
        switch (kind) {
        case wpHiddenText:
            // Hidden text gets no look of its own here; its kind is entered in the set of hidden
            // kinds instead.
            FHiddenAtttrFlags.insert(wpHiddenText);
            break;
        case wpFootnote:
            c.SetSuperScript(tsTRUE);
            break;
        case wpInsertpoints:
            c.SetUseTextColor(true);
            codes(u"\u00AB", u"\u00BB", u":", 255);
            c.SetTextColor(255);
            break;
        case wpHyperlink:
            c.SetUseUnderlineColor(true);
            c.SetUnderlineColor(0xFF0000);
            c.SetUnderline(tsTRUE);
            c.FHotUnderline = tsTRUE;
            c.SetHotUnderlineColor(255);
            c.SetHotTextColor(255);
            codes(u"[a]", u"[/a]", u"[a/]", 255);
            break;
        case wpSPANStyle:
            codes(u"[s %Y]", u"[/s]", u"[s/]", 0x808080);
            break;
        case wpProtectedText:
            codes(u"\u00AB", u"\u00BB", u"\u00D3", 255);
            c.FCodeTextFont = QStringLiteral("Wingdings 2");
            c.FCodeTextCharset = 2;
            break;
        case wpBookmarkedText:
            codes(u"[b:%N]", u"[/b]", u"[b:%N/]", 0x8000);
            break;
        case wpInsertedText:
            c.SetTextColor(0x8000);
            break;
        case wpDeletedText:
            c.SetStrikeOut(tsTRUE);
            c.FStrikeOutColor = 255;
            c.FUseStrikeOutColor = true;
            break;
        case wpWordHighlight:
            c.SetBackgroundColor(0xFFFF);
            c.SetUseBackgroundColor(true);
            break;
        // Kinds without a case keep what their constructor gave them.
        default:
            break;
        }
        c.SetRTFDataCollection(this);
        // Installed after the defaults above are set, so building them sends no reformat through
        // it. From here on a change to one of these attributes makes every attached engine
        // reformat. The captured document owns the attribute, so the pointer lives long enough.
        c._OnAttributeChanged = [this](TCharacterAttr*, TWPSpecialCharacterAttrKind, bool) {
            BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
        };
        FASpecialTextAttr[size_t(k)] = std::move(a);
    }
}

TCharacterAttr* TWPRTFDataCollectionBase::SpecialTextAttr(int kind) const {
    // Folds any number into 0 to 127, negative ones included: 130 gives 2, and -126 gives -126 +
    // 128 = 2 as well. What still lies past the last slot returns null.
    const int i = ((kind % 128) + 128) % 128;
    return i < int(FASpecialTextAttr.size()) ? FASpecialTextAttr[size_t(i)].get() : nullptr;
}

// The object in the slot stays and takes over the settings, so pointers handed out earlier remain
// valid. A kind without a slot is ignored.
void TWPRTFDataCollectionBase::SetSpecialTextAttr(int kind, const TCharacterAttr* value) {
    if (TCharacterAttr* a = SpecialTextAttr(kind)) a->Assign(value);
}

// The engines hear of the end while they are still listed. After that the list is emptied, so the
// messages which Clear and the deleted blocks send reach nobody.
TWPRTFDataCollectionBase::~TWPRTFDataCollectionBase() {
    BroadcastToEngines(WPMSG_DocumentDestroyed, nullptr, nullptr);
    FRTFEngines.clear();
    FAClasses.Clear();
    FLocalUndoStack.reset();
    // Entries in a shared stack point back to this document: they go with it.
    if (FGlobalUndoStack) FGlobalUndoStack->ClearSource(this);
    Clear(false, false, nullptr);
    ClearAllWPObjects();
    FCursor->ForgetParagraphs();
    // A shared format table outlives this document: give its slot back so
    // that the table neither counts nor calls a document that is gone.
    SetRTFProps(nullptr);
    // Freed last: SetRTFProps above still calls DetachRTFData on the table, which may be this very
    // one.
    FOwnRTFEngineProps.reset();
}

// ---------------------------------------------------------------------
// Format tables

void TWPRTFDataCollectionBase::SetRTFProps(TWPRTFProps* value) {
    // Setting the same table again must not detach and register anew, as that could change the
    // slot number. Otherwise the old table is left before the new one is entered; FInRTFProps is 0
    // while there is none.
    if (value == FRTFProps) return;
    if (FRTFProps) FRTFProps->DetachRTFData(this);
    FInRTFProps = 0;
    FRTFProps = value;
    if (FRTFProps) FInRTFProps = FRTFProps->RegisterDataCollection(this);
}

// Gives the document a table of its own. It is built and initialised at the first call; later
// calls switch back to the same one with its contents.
void TWPRTFDataCollectionBase::MakeRTFProps() {
    if (!FOwnRTFEngineProps) {
        FOwnRTFEngineProps = std::make_unique<TWPRTFProps>();
        FOwnRTFEngineProps->Init();
    }
    SetRTFProps(FOwnRTFEngineProps.get());
}

// Assigning a document to itself returns early, since clearing it first would destroy the source.
void TWPRTFDataCollectionBase::Assign(const TWPRTFDataCollectionBase* Source) {
    if (!Source || Source == this) return;
    // Styles are cleared just when the two documents use different tables. With a shared table,
    // clearing them would take away the styles the source still needs.
    Clear(Source->FRTFProps != FRTFProps, true);
    for (int i = 0; i < Source->Count(); ++i) {
        const TWPRTFDataBlock* b = Source->Items(i);
        // Blocks are appended in the order of the source, each created with the same kind, range
        // and name before its content is assigned.
        Append(b->Kind(), b->Range(), b->Name(), 0)->Assign(b);
    }
}

// ---------------------------------------------------------------------
// Collection

std::unique_ptr<CollectionItem> TWPRTFDataCollectionBase::CreateItem() {
    return FItemClass(*this);
}

void TWPRTFDataCollectionBase::Notify(CollectionItem* item, CollectionNotification action) {
    (void)item, (void)action;
}

// Null and blocks of another collection are ignored, because the index of a foreign block would
// delete the wrong item here.
void TWPRTFDataCollectionBase::FreeBlock(TWPRTFDataBlock* block) {
    if (!block || block->Collection() != this) return;
    Delete(block->Index());
}

void TWPRTFDataCollectionBase::BlockDestroying(TWPRTFDataBlock* block) {
    // The engines are told first, while the block can still be looked at. After that the document
    // drops its own references: the body, the report list and the cursor.
    BroadcastToEngines(WPMSG_BlockDestroyed, block, nullptr);
    if (FBody == block) FBody = nullptr;
    std::erase(ReportRTFDataList, block);
    if (FCursor->RTFData() == block) {
        FCursor->ForgetParagraphs();
        FCursor->SetRTFData(nullptr);
    }
}

// ---------------------------------------------------------------------
// Engines and change notification

void TWPRTFDataCollectionBase::SetRTFEngine(TWPRTFEngineBasis* Engine, bool Attach) {
    // Attaching twice has no effect, so an engine gets each message once. Detaching removes it and
    // every pointer to it held here; detaching an engine that is not listed is allowed.
    if (!Engine) return;
    auto it = std::find(FRTFEngines.begin(), FRTFEngines.end(), Engine);
    if (Attach) {
        if (it == FRTFEngines.end()) FRTFEngines.push_back(Engine);
        return;
    }
    if (it != FRTFEngines.end()) FRTFEngines.erase(it);
    // An engine that leaves hands the cursor to one that stays.
    if (FCursor->RTFEngine() == Engine)
        FCursor->SetRTFEngine(FRTFEngines.empty() ? nullptr : FRTFEngines.front());
    if (FWorkRTFEngine == Engine) FWorkRTFEngine = nullptr;
}

// Picks the engine that speaks for the document: the working one if set, then that of the cursor,
// then the first attached. Null when there is none, so callers must check.
TWPRTFEngineBasis* TWPRTFDataCollectionBase::RTFEngine() const {
    if (FWorkRTFEngine) return FWorkRTFEngine;
    if (FCursor->RTFEngine()) return FCursor->RTFEngine();
    return FRTFEngines.empty() ? nullptr : FRTFEngines.front();
}

void TWPRTFDataCollectionBase::BroadcastToEngines(int32_t Code, void* param,
                                                  TWPRTFEngineBasis* ExceptFor) {
    // An engine may detach while it handles a message: walk a copy. The
    // copy lives on the stack for the usual few engines: a block freed while
    // a failed load rolls back after running out of memory broadcasts too,
    // and must not need memory to do so.
    const QVarLengthArray<TWPRTFEngineBasis*, 16> engines(FRTFEngines.begin(), FRTFEngines.end());
    // Each engine is looked up in the live list again before the call: if the first one detaches
    // the second in its handler, the second is skipped although the copy still has it. Engines
    // attached during the broadcast do not get this message.
    for (TWPRTFEngineBasis* e : engines)
        if (e && e != ExceptFor &&
            std::find(FRTFEngines.begin(), FRTFEngines.end(), e) != FRTFEngines.end())
            e->BroadcastMsg(this, Code, param);
}

// Repaint goes out last, after each engine has had the chance to reformat, so that drawing follows
// the new layout.
void TWPRTFDataCollectionBase::ReformatAll(bool InititializeAll) {
    NeedReformat(true);
    BroadcastToEngines(InititializeAll ? WPMSG_ReformatInitAll : WPMSG_Reformat, nullptr, nullptr);
    BroadcastToEngines(WPMSG_Repaint, nullptr, nullptr);
}

// Counts twice: in FLocked for the reformat at the end and in the base class for its own update
// handling. EndUpdate takes both back.
void TWPRTFDataCollectionBase::BeginUpdate() {
    ++FLocked;
    OwnedCollectionBase::BeginUpdate();
}

// After two calls of BeginUpdate the first EndUpdate merely counts down and the second sends the
// reformat. A surplus call does nothing, as neither counter goes below zero.
void TWPRTFDataCollectionBase::EndUpdate() {
    if (UpdateCount() > 0) OwnedCollectionBase::EndUpdate();
    if (FLocked > 0) {
        --FLocked;
        if (FLocked == 0) {
            NeedReformat(true);
            BroadcastToEngines(WPMSG_Reformat, nullptr, nullptr);
        }
    }
}

// Only marks the document, its blocks and their paragraphs. No message is sent, so the caller has
// to start the formatting, for example through ReformatAll.
void TWPRTFDataCollectionBase::MarkAllForReformat() {
    for (int i = 0; i < Count(); ++i) {
        TWPRTFDataBlock* b = Items(i);
        b->SetNeedReformat(true);
        for (TParagraph* p = b->_FFirstPar(); p; p = p->Next())
            p->prop.insert(paprMustReformat);
    }
    NeedReformat(true);
}

int32_t TWPRTFDataCollectionBase::DefaultTabstop() {
    return FHeader->DefaultTabstop();
}

// Takes the measures of the header, not of a section: a width of 12000 with margins of 1000 and
// 1500 leaves 9500.
int32_t TWPRTFDataCollectionBase::PageTextAreaWidth() {
    return FHeader->PageWidth() - FHeader->LeftMargin() - FHeader->RightMargin();
}

// The options are spread over two sets, FFormatOptionsEx and FFormatOptionsEx2; callers need not
// know which one holds theirs. There is no default label, so a compiler can warn when a new option
// lacks its case.
bool TWPRTFDataCollectionBase::HasFormatOption(TWPDocFormatOption option) {
    switch (option) {
    case TWPDocFormatOption::UseDIVTree:
        return FFormatOptionsEx2.contains(wpUseDIVTree);
    case TWPDocFormatOption::DontInheritCellAttr:
        return FFormatOptionsEx.contains(wpDontInheritCellAttr);
    case TWPDocFormatOption::HideParagraphWithHiddenText:
        return FFormatOptionsEx2.contains(wpfHideParagraphWithHiddenText);
    case TWPDocFormatOption::IgnoreHardPagebreaks:
        return FFormatOptionsEx2.contains(wpfIgnoreHardPagebreaks);
    case TWPDocFormatOption::DontUseSPANStyles:
        return FFormatOptionsEx.contains(wpDontUseSPANStyles);
    case TWPDocFormatOption::KeepNUsesParImages:
        return FFormatOptionsEx.contains(wpfKeepNUsesParImages);
    case TWPDocFormatOption::CodeObjectCheckParStyles:
        return FFormatOptionsEx2.contains(wpfCodeObjectCheckParStyles);
    case TWPDocFormatOption::AlwaysContinueBorderAfterCR:
        return FFormatOptionsEx.contains(wpAlwaysContinueBorderAfterCR);
    case TWPDocFormatOption::AlwaysContinueShadingAfterCR:
        return FFormatOptionsEx2.contains(wpAlwaysContinueShadingAfterCR);
    case TWPDocFormatOption::NoDefaultParStyles:
        return FFormatOptionsEx.contains(wpNoDefaultParStyles);
    case TWPDocFormatOption::DontCombineDifferentStylePars:
        return FFormatOptionsEx.contains(wpfDontCombineDifferentStylePars);
    }
    return false;
}

// Lays the plain text attributes over attr: codes set there overwrite, the others keep the value
// attr came with. The result tells whether there was anything to apply.
bool TWPRTFDataCollectionBase::PlainTextCharAttr(TWPCharAttr& attr) {
    if (!FANSITextAttr) return false;
    const TWPCharAttr& plain = FANSITextAttr->CA();
    // Attribute codes start at 1 and the last one is included.
    for (int code = 1; code <= WPCharAttrCodeCount; ++code)
        if (plain.HasCode(code)) attr.SetCode(code, plain.Value(code));
    return plain.Mask() != 0;
}

// Visits the blocks in order and the paragraphs of each from its first one. The next paragraph is
// read after the call, so visit must not delete the one it is given.
void TWPRTFDataCollectionBase::ForEachParagraph(const std::function<void(TParagraph*)>& visit) {
    if (!visit) return;
    for (int i = 0; i < Count(); ++i) {
        TWPRTFDataBlock* block = Items(i);
        if (!block) continue;
        for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
            visit(p);
    }
}

// Like ForEachParagraph, but passes the kind of the block along, so a visitor can tell body text
// from other blocks. The same rule holds: the visited paragraph must survive the call.
void TWPRTFDataCollectionBase::ForEachBlockParagraph(
    const std::function<void(TParagraph*, int)>& visit) {
    if (!visit) return;
    for (int i = 0; i < Count(); ++i) {
        TWPRTFDataBlock* block = Items(i);
        if (!block) continue;
        const int kind = int(block->Kind());
        for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
            visit(p, kind);
    }
}

// Works as PlainTextCharAttr does, with FDefaultAttr as the source of the values.
bool TWPRTFDataCollectionBase::DefaultCharAttr(TWPCharAttr& attr) {
    if (!FDefaultAttr) return false;
    const TWPCharAttr& defaults = FDefaultAttr->CA();
    for (int code = 1; code <= WPCharAttrCodeCount; ++code)
        if (defaults.HasCode(code)) attr.SetCode(code, defaults.Value(code));
    return defaults.Mask() != 0;
}

// Without a document the result is an empty attribute set, so callers can use it unchecked.
TWPCharAttr WPTextDefaults(const TWPRTFDataCollectionBase* doc) {
    if (!doc) return {};
    // Not the writing attributes: the cursor loads the attributes of the
    // character at the caret into them, so text without attributes of its
    // own took the bold or the size of wherever the caret stood.
    const TWPOwnedCharAttrInterface* plainText = doc->ANSITextAttr();
    return plainText ? plainText->CA() : TWPCharAttr{};
}

// Returns the ID of the new section, or 0 when none was made. SectionTextAreaWidth treats 0 as no
// section.
int32_t TWPRTFDataCollectionBase::AddSection() {
    TWPRTFSectionProps* section = AddSectionProps();
    return section ? section->SectionID() : 0;
}

int32_t TWPRTFDataCollectionBase::SectionTextAreaWidth(int32_t sectionID) {
    // Only looks: asking about a section must not create it.
    for (int i = 0; sectionID > 0 && i < SectionPropertyCount(); ++i) {
        TWPRTFSectionProps* section = SectionProperty(i);
        if (section && section->SectionID() == sectionID)
            return section->PageWidth() - section->LeftMargin() - section->RightMargin();
    }
    // Reached for an ID of 0 or less and for one that is not found: the page of the header then
    // gives the width.
    return PageTextAreaWidth();
}

// ---------------------------------------------------------------------
// Clearing

void TWPRTFDataCollectionBase::Clear(bool styles, bool PageInfo, TWPRTFProps* NewRTFProps) {
    FCursor->FClearedParList.clear();
    FCursor->FAssignedSelectedObject = nullptr;
    // A new format table is accepted only along with clearing both styles and page data. The check
    // comes before the first message and before any block is deleted, so the text is still there
    // when it throws.
    if (NewRTFProps && (!styles || !PageInfo))
        throw EWPException(QString::fromLatin1(WPMsgClearNewProps));
    BroadcastToEngines(WPMSG_ClearBegins, nullptr, nullptr);
    // Deleting from the end keeps the indexes of the remaining blocks unchanged. Each block takes
    // its leave through its own destruction, which is why the engines and the cursor must still be
    // usable here.
    while (Count() > 0)
        Delete(Count() - 1);
    FBody = nullptr;
    FLastSectionID = 0;
    // A locked table keeps its styles, lists and attributes even when styles is set.
    if (styles && FRTFProps && !FRTFProps->FLocked) {
        if (FRTFVariables) FRTFVariables->ClearForDocument();
        if (TWPRTFStyleCollection* parStyles = FRTFProps->ParStyles()) parStyles->Clear();
        // The lists of the document go with it: the next one loaded starts
        // from the numbering of a new document, not with these added.
        if (TWPRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles())
            numbers->InitOutlineStyles(false);
        if (TWPAttrCache* cache = FRTFProps->Attributes()) cache->Clear();
        FRTFProps->FontCache()->Clear();
        FRTFProps->UpdatePixelsPerInch(FFormatOptions.contains(wpfAlwaysFormatWithScreenRes));
    }
    if (styles) FRTFVariables->ClearForDocument();
    if (PageInfo) FHeader->Clear();
    FSectionProperties.clear();
    ClearAllWPObjects();
    try {
        if (TWPUndoStack* stack = FGlobalUndoStack ? FGlobalUndoStack : FLocalUndoStack.get())
            stack->Clear();
    } catch (const std::exception&) {
        // A failing undo buffer must not keep the document from clearing.
    }
    // Reset after everything else, so that changes made while clearing do not leave the document
    // marked as modified. The engines get the end message when the document is already empty.
    FModified = false;
    BroadcastToEngines(WPMSG_ClearEnds, nullptr, nullptr);
}

void TWPRTFDataCollectionBase::ClearAllWPObjects() {
    // The document owns the objects of its own list: each loses its owner
    // and is freed when it agrees.
    std::vector<TWPObject*> objects;
    // The list is emptied before anything is deleted, so an object whose end leads back into the
    // document does not meet a list that is being walked.
    objects.swap(FReferencedObjects);
    for (TWPObject* object : objects) {
        // Objects that belong to someone else are just dropped from the list. One of ours that
        // refuses to be freed lives on without an owner.
        if (object->OwnedBy() != &FObjectOwner) continue;
        object->SetOwnedBy(nullptr);
        if (object->MayFree()) delete object;
    }
}

// ---------------------------------------------------------------------
// Various

void TWPRTFDataCollectionBase::StatusMsg(int32_t Code, const QString& Msg) {
    if (!OnStatus) return;
    const uint32_t now = uint32_t(kesto::platform::TickCount());
    // The unsigned subtraction stays right when the 32-bit counter wraps: from 0xFFFFFFF0 to 0x10
    // it gives 0x20, that is 32. The first message reports 0, as there is nothing to measure from.
    const uint32_t elapsed = FStatusTimeValid ? now - FStatusTime : 0;
    FStatusTime = now;
    FStatusTimeValid = true;
    // An empty message restarts the time measurement without calling the handler, so the next
    // message reports the time since then.
    if (!Msg.isEmpty()) OnStatus(this, Code, Msg, elapsed);
}

// Deletion is allowed unless a handler objects by setting may to false.
bool TWPRTFDataCollectionBase::MayDeletePar(TParagraph* Par, TWPParagraphType ParType) {
    bool may = true;
    if (OnCheckParagraphDeletion) OnCheckParagraphDeletion(this, Par, ParType, may);
    return may;
}

// Builds a style for an HTML tag name in any case. Unknown names give a style without presets, not
// null.
std::unique_ptr<TWPTextStyle> TWPRTFDataCollectionBase::RequestStyle(const QString& StyleName,
                                                                     int32_t NumberLevel) {
    auto style = std::make_unique<TWPTextStyle>(FRTFProps);
    const QString name = StyleName.toLower();
    auto preset = [&](int32_t before, int32_t left, int32_t after) {
        style->ASet(WPAT_SpaceBefore, before);
        style->ASet(WPAT_IndentLeft, left);
        style->ASet(WPAT_IndentRight, 0);
        style->ASet(WPAT_SpaceAfter, after);
    };
    // A heading is a preset with 75 before it, plus size and bold. For "h2" that makes 75 before,
    // 75 after and a size of 1800.
    auto heading = [&](int32_t after, int32_t size) {
        preset(75, 0, after);
        style->ASet(WPAT_CharFontSize, size);
        style->ASetAddCharStyle(WPSTY_BOLD);
    };
    if (name == QLatin1String("p")) {
        // A paragraph's text has the document's size (HTML's medium or
        // what the body rule says); the headings stand out from it.
        preset(0, 0, 150);
    } else if (name == QLatin1String("h1")) {
        heading(0, 2400);
    } else if (name == QLatin1String("h2") || name == QLatin1String("h3")) {
        heading(75, 1800);
    } else if (name == QLatin1String("h4")) {
        heading(0, 1200);
    } else if (name == QLatin1String("h5") || name == QLatin1String("h6")) {
        heading(0, 1000);
    } else if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
        preset(0, 495, 0);
        style->ASet(WPAT_NumberMode, name == QLatin1String("ul") ? 24 : 1);
    }
    // The handler comes last and gets the style itself, so it can change the presets or put
    // another style in its place. It sees the name as the caller wrote it, not in lower case.
    if (OnRequestStyle) OnRequestStyle(this, FRTFProps, StyleName, NumberLevel, style);
    return style;
}

// Numbers are the index plus one, as 0 stands for no class. Names are kept in lower case, so
// "Note" and "note" share a number. An unknown name is added at the end, which leaves the numbers
// given before as they were; Clear does not touch the list either.
int32_t TWPRTFDataCollectionBase::GetAClassNr(const QString& AClassName) {
    if (AClassName.isEmpty()) return 0;
    const QString lower = AClassName.toLower();
    for (int i = 0; i < FAClasses.Count(); ++i)
        if (FAClasses.Strings(i) == lower) return i + 1;
    return FAClasses.Add(lower) + 1;
}

// Reverse of GetAClassNr: number 1 is entry 0. The name comes back in lower case; 0, negative
// numbers and those past the end give an empty string.
QString TWPRTFDataCollectionBase::GetAClassName(int32_t AClassNr) const {
    if (AClassNr < 1 || AClassNr > FAClasses.Count()) return QString();
    return FAClasses.Strings(AClassNr - 1);
}

} // namespace verbora
