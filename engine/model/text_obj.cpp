// Text objects: lifetime, attaching to and unlinking from a paragraph's
// object slots, the properties whose setters do more than store, the codes
// of the sets, sizes and copies.
#include "engine/model/text_obj.h"

#include "engine/model/block_link.h"
#include "engine/model/document_link.h"
#include "engine/model/guarded_text_obj.h"
#include "engine/model/note_census.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_style.h"
#include "engine/model/wp_object.h"
#include "platform/numbers.h"
#include "platform/string_list.h"
#include "platform/wp_exception.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace verbora {

using kesto::platform::StringList;

namespace {
// Engine-wide counters; objects may in principle be made off the GUI
// thread, so both are incremented atomically.
std::atomic<int32_t> gRunningNr{0};
std::atomic<char16_t> gDecimalSeparator{u','};

// Pairs a mode flag with its bit in the numeric form. _ModeToInt and _IntToMode walk the same
// table, so a new flag needs a row with a bit of its own; a flag without a row is dropped when a
// mode is turned into a number.
struct ModeCode {
    TWPTextObjMode flag;
    int32_t code;
};
// The codes of bits 12 to 14 are not in bit order.
constexpr ModeCode kModeCodes[] = {
    {wpobjUsedPairwise, 1},
    {wpobjIsOpening, 2},
    {wpobjIsClosing, 4},
    {wpobjRelativeToParagraph, 8},
    {wpobjRelativeToPage, 16},
    {wpobjDrawAsRect, 32},
    {wpobjDrawAsText, 64},
    {wpobjWithinEditable, 128},
    {wpobjWithinProtected, 256},
    {wpobjPositionAtRight, 512},
    {wpobjPositionAtCenter, 1024},
    {wpobjCreateAutoName, 2048},
    {wpobjPositionInMargin, 4096},
    {wpobjLockedPos, 8192},
    {wpobjSizingDisabled, 16384},
    {wpobjSizingAspectRatio, 32768},
    {wpobjObjectUnderText, 65536},
    {wpobjDisableAutoSize, 131072},
    {wpobjUseForMailmerge, 262144},
    // What readers set beyond the first codes, so that the text form keeps
    // it too: a locked field's result, its size taken from its contents,
    // the anchors of positioned objects.
    {wpobjReadSourceFromEmbeddedText, 0x80000},
    {wpobjSizeToContents, 0x100000},
    {wpobjPosHRelativeToPChar, 0x200000},
    {wpobjUseFixedWidthAndPaintObj, 0x400000},
    {wpobjLockEmbeddedText, 0x800000},
    {wpobjPosHRelativeToLeftMargin, 0x1000000},
    {wpobjPosVRelativeToTopMargin, 0x2000000},
};

// One bit per frame flag, combined by OR: wpframeFine with wpframeShadow gives 1 + 8 = 9, and 9
// reads back as those two.
struct FrameCode {
    TWPTextObjFrame frame;
    int32_t code;
};
constexpr FrameCode kFrameCodes[] = {{wpframeFine, 1},
                                     {wpframe1pt, 2},
                                     {wpframe2pt, 4},
                                     {wpframeShadow, 8},
                                     {wpframeCrossedOut, 16}};

// Compares a text with a pattern in which the first "*" stands for at
// least one character.
bool MatchesPattern(const QString& text, const QString& pattern) {
    const qsizetype star = pattern.indexOf(QLatin1Char('*'));
    if (star < 0) return text.compare(pattern, Qt::CaseInsensitive) == 0;
    // The pattern's length counts the star, so this check makes the star cover at least one
    // character and keeps head and tail from overlapping: "ab*c" has 4 characters, so "abc" fails
    // here and "abxc" passes. A second star lies in the tail and is compared literally.
    if (text.size() < pattern.size()) return false;
    const QStringView head = QStringView(pattern).left(star);
    const QStringView tail = QStringView(pattern).mid(star + 1);
    return QStringView(text).startsWith(head, Qt::CaseInsensitive) &&
           QStringView(text).endsWith(tail, Qt::CaseInsensitive);
}
} // namespace

const char* const WPTextFieldNames[WPTextFieldNameCount] = {
    "PAGE", "NEXTPAGE", "PRIORPAGE", "NUMPAGES", "DATE", "TIME", "SECTIONPAGES", "FORMCHECKBOX"};

char16_t WPUserDecimalSeparator() {
    return gDecimalSeparator.load(std::memory_order_relaxed);
}
void SetWPUserDecimalSeparator(char16_t c) {
    gDecimalSeparator.store(c, std::memory_order_relaxed);
}

// Gives 0 for a flag that has no row, such as wpobjIsSelected.
int32_t WPTextObjModeCode(TWPTextObjMode flag) {
    for (const ModeCode& m : kModeCodes)
        if (m.flag == flag) return m.code;
    return 0;
}

// ---------------------------------------------------------------------------
// Lifetime

namespace {
std::atomic<int64_t> gNoteObjects{0};
} // namespace

int64_t WPNoteObjectsAlive() {
    return gNoteObjects.load(std::memory_order_relaxed);
}

// Type changes in this file go through here so that the count of footnote objects stays right:
// custom to footnote adds one, footnote to image takes one off, and setting the same type again
// changes nothing. A direct write to an object's type would leave the count wrong.
void WPSetCountedObjType(TWPTextObjType& field, TWPTextObjType value) {
    if (field == value) return;
    if (field == wpobjFootnote) gNoteObjects.fetch_sub(1, std::memory_order_relaxed);
    if (value == wpobjFootnote) gNoteObjects.fetch_add(1, std::memory_order_relaxed);
    field = value;
}

// The mask tells which character styles the object's own style decides, the ON value which of them
// are set. Only a superscript that is decided and off gives false; a null note, a note without a
// style and an undecided superscript all count as raised.
bool WPNoteNumberRaised(const TWPTextObj* note) {
    TWPTextStyle* own = note ? note->Style() : nullptr;
    int32_t decided = 0, on = 0;
    if (!own || !own->AGet(WPAT_CharStyleMask, decided) || !(decided & WPSTY_SUPERSCRIPT))
        return true;
    return own->AGet(WPAT_CharStyleON, on) && (on & WPSTY_SUPERSCRIPT);
}

// MakeStyle throws if the note has neither a style nor a paragraph, so a new note must have its
// paragraph before this is called.
void WPSetNoteNumberRaised(TWPTextObj* note, bool raised) {
    if (!note) return;
    note->MakeStyle(true);
    if (TWPTextStyle* own = note->Style()) own->ASetCharStyle(raised, WPSTY_SUPERSCRIPT);
}

// fetch_add returns the value before the addition; the extra 1 makes the first object number 1,
// not 0.
TWPTextObj::TWPTextObj() : FRunningNr(gRunningNr.fetch_add(1, std::memory_order_relaxed) + 1) {}

// OnDestroy runs before Unlink, so a handler can still reach the paragraph unless the paragraph
// has already cleared the parent. Unlink releases the slot without deleting, which keeps the
// object from being freed twice. The final change to wpobjCustom takes a footnote out of the
// count.
TWPTextObj::~TWPTextObj() {
    // Observers forget the object at once, whichever path frees it.
    GuardedTextObj::ReleaseAll(this);
    if (OnDestroy) OnDestroy(this);
    // The paragraph clears the parent before it frees an object; an object
    // freed by anyone else first leaves its paragraph.
    Unlink();
    WPSetCountedObjType(FObjType, wpobjCustom);
}

void TWPTextObj::MarkParentMustInit() {
    if (FParentParObj) FParentParObj->prop.insert(paprMustInit);
}

// An object with a paragraph gets its document through the paragraph's block only; if the block is
// missing the result is null, and FDataCollection is not used as a fallback. FDataCollection
// counts only while there is no paragraph.
TWPDocumentLink* TWPTextObj::Document() const {
    if (FParentParObj) {
        TWPBlockLink* block = FParentParObj->BlockLink();
        return block ? block->DocumentLink() : nullptr;
    }
    return FDataCollection;
}

void TWPTextObj::ReformatDocument() {
    if (TWPDocumentLink* doc = Document()) doc->ReformatAll(false);
}

// ---------------------------------------------------------------------------
// Attaching

namespace {
// An embedded object given before the text object had a paragraph (and so a
// document) found nobody to register with. Text objects never free their
// embedded object, so the document of the paragraph just attached to takes
// it now; else it would outlive every text object that showed it.
void AdoptUnownedObject(TWPTextObj* obj) {
    TWPObject* object = obj->ObjRef();
    if (!object || object->OwnedBy()) return;
    if (TWPDocumentLink* doc = obj->Document()) doc->RegisterReferencedObject(object);
}
} // namespace

// Returns the slot number, counted from 1, because 0 in a character's object index means no
// object. On success the slot owns this object. A result of 0 means that it belongs to another
// paragraph or that the slots are full; ownership then stays with the caller. Attaching again to
// the same paragraph returns the slot it already has.
int32_t TWPTextObj::Attach(TParagraph* Par) {
    if (!Par) throw EWPException(QString::fromLatin1(WPMsgAttachNil));
    if (FParentParObj == Par) {
        for (size_t i = 0; i < Par->ObjectRefs().size(); ++i)
            if (Par->ObjectRefs()[i].get() == this) return int32_t(i + 1);
        // The object names this paragraph but stands in none of its slots, as a result of
        // CreateCopy does. Clearing the parent lets the code below give it a slot.
        FParentParObj = nullptr;
    }
    if (FParentParObj) return 0;
    auto& refs = Par->Side().TextObjectRefs;
    // The lowest free slot, as a search from the start would find it.
    for (size_t i = Par->FFreeSlotHint; i < refs.size(); ++i)
        if (!refs[i]) {
            refs[i].reset(this);
            FParentParObj = Par;
            // Slots below the hint are taken, so the next search can start behind this one:
            // filling index 2 sets the hint to 3 and returns slot number 3.
            Par->FFreeSlotHint = uint16_t(i + 1);
            AdoptUnownedObject(this);
            return int32_t(i + 1);
        }
    // No gap was found. With the hint at the end, the next call goes straight to appending.
    Par->FFreeSlotHint = uint16_t(refs.size());
    // Slot indexes are stored in 16 bits per character.
    if (refs.size() >= 0xFFFF) return 0;
    refs.emplace_back(this);
    FParentParObj = Par;
    Par->FFreeSlotHint = uint16_t(refs.size());
    AdoptUnownedObject(this);
    return int32_t(refs.size());
}

// Takes the object out of its paragraph without freeing it: the slot's owning pointer is released,
// and whoever calls this must then keep or delete the returned object. Without a paragraph it does
// nothing but return the object.
TWPTextObj* TWPTextObj::Unlink() {
    TParagraph* par = FParentParObj;
    if (!par) return this;
    // The embedded object outlives this one, so the memo's draw rectangle and its back reference
    // have to go now.
    if (FObjRef && FObjRef->UsedInMemo()) {
        FObjRef->UsedInMemo()->RemoveDrawRect(FObjRef);
        FObjRef->SetUsedInMemo(nullptr);
    }
    if (par->FBlock) {
        par->FBlock->TextObjectUnlinked(this);
        FObjMode.erase(wpobjIsSelected);
    }
    for (size_t i = 0; i < par->ObjectRefs().size(); ++i) {
        if (par->ObjectRefs()[i].get() != this) continue;
        const uint16_t slot = uint16_t(i + 1);
        TWPCompactArray<uint16_t>& indexes = par->WritableCharObjectIndex();
        const int32_t n = std::min<int32_t>(par->CharMax(), int32_t(indexes.size()));
        for (int32_t p = 0; p < n; ++p) {
            if (indexes[size_t(p)] != slot) continue;
            // The slot can later be given to another object, which would then appear at these
            // characters if they kept the old number. The loop runs past CharCount, up to CharMax
            // or the end of the index array, so that unused positions hold no stale number either.
            indexes[size_t(p)] = 0;
            // The orphaned object character is removed later.
            if (p < par->CharCount && par->CharItem[size_t(p)] < 8) {
                if (p < int32_t(par->CharAttr.size())) par->CharAttr[size_t(p)] |= WPCharFlagDelete;
                par->prop.insert(paprMustInit);
                par->prop.insert(paprHasMarkedChar);
            }
        }
        (void)par->FSide->TextObjectRefs[i].release();
        par->ObjectSlotFreed(i);
    }
    FParentParObj = nullptr;
    return this;
}

int32_t TWPTextObj::ParentPosInPar() const {
    return FParentParObj ? FParentParObj->PositionOfObject(this) : -1;
}

// ---------------------------------------------------------------------------
// Properties

void TWPTextObj::SetWidth(int32_t value) {
    if (value == FWidth) return;
    FWidth = value;
    MarkParentMustInit();
}

void TWPTextObj::SetHeight(int32_t value) {
    if (value == FHeight) return;
    FHeight = value;
    MarkParentMustInit();
}

// Text protection counts as protected unless the object is already marked as within an editable
// range. The mode must therefore be set before the type if that mark is to matter.
void TWPTextObj::_SetObjType(TWPTextObjType value) {
    WPSetCountedObjType(FObjType, value);
    if (value == wpobjTextProtection && !FObjMode.contains(wpobjWithinEditable))
        FObjMode.insert(wpobjWithinProtected);
}

// The whole set is stored, but the paragraph is marked only if one of the two positioning flags
// differs. Changing wpobjLockedPos alone, for example, marks nothing.
void TWPTextObj::SetMode(TWPTextObjModes value) {
    const TWPTextObjModes positioning{wpobjRelativeToParagraph, wpobjRelativeToPage};
    const bool changed = ((FObjMode & positioning) != (value & positioning));
    FObjMode = value;
    if (changed) MarkParentMustInit();
}

void TWPTextObj::SetFrame(TWPTextObjFrames value) {
    if (value == FObjFrame) return;
    FObjFrame = value;
    MarkParentMustInit();
}

// wpwrUnchanged is a request to leave the wrap alone and is never stored here.
void TWPTextObj::SetWrap(TTextObjWrap value) {
    if (value == wpwrUnchanged || value == FWrap) return;
    FWrap = value;
    MarkParentMustInit();
}

// Spaces, tabs and other characters up to 0x20 become underscores in the returned text, while
// FName keeps them: "My field" is given as "My_field".
QString TWPTextObj::Name_Spaces() const {
    QString s = FName;
    for (QChar& c : s)
        if (c.unicode() <= 0x20) c = QLatin1Char('_');
    return s;
}

// Here the replacement is stored, so the original spaces cannot be got back from FName.
void TWPTextObj::SetName_Spaces(const QString& value) {
    QString s = value;
    for (QChar& c : s)
        if (c.unicode() <= 0x20) c = QLatin1Char('_');
    FName = s;
}

bool TWPTextObj::NameIs(const QString& aName) const {
    return FName.compare(aName, Qt::CaseInsensitive) == 0;
}

// With wpobjReadSourceFromEmbeddedText set, the source is read from the embedded text at each call
// and FSource is ignored. A text with an "@" is taken for a mail address and gets "mailto:" in
// front, unless it contains that already in any case.
QString TWPTextObj::Source() const {
    if (!FObjMode.contains(wpobjReadSourceFromEmbeddedText)) return FSource;
    const QString text = EmbeddedText();
    if (text.contains(QLatin1Char('@')) && !text.toLower().contains(QLatin1String("mailto:")))
        return QStringLiteral("mailto:") + text;
    return text;
}

// The flag has to go, or Source() would go on reading the embedded text and ignore the value just
// stored.
void TWPTextObj::SetSource(const QString& value) {
    FSource = value;
    TWPTextObjModes m = FObjMode;
    m.erase(wpobjReadSourceFromEmbeddedText);
    SetMode(m);
}

bool TWPTextObj::RegisterObject(TWPDocumentLink* doc, TWPObject* object) {
    return doc && object && doc->RegisterReferencedObject(object);
}

// The former embedded object is only forgotten, not freed, since documents own these objects. A
// first object turns a custom text object into an image, but passing null does not turn it back.
// Registration comes last and does nothing while there is no document; Attach makes up for it.
void TWPTextObj::SetObjRef(TWPObject* value) {
    if (value && FObjType == wpobjCustom) WPSetCountedObjType(FObjType, wpobjImage);
    FObjRef = value;
    if (!value) return;
    if (value->ClassName().compare(QLatin1String(WPTextBoxClassName), Qt::CaseInsensitive) == 0)
        FObjMode.erase(wpobjObjectUnderText);
    RegisterObject(Document(), value);
}

TVerboraInplaceEditorAbstractBase* TWPTextObj::InplaceEditor() const {
    return FObjRef ? FObjRef->InplaceEditor(FObjClass) : nullptr;
}

// The order decides when several flags are set: paired objects always count as characters, and
// page wins over paragraph.
TTextObjType TWPTextObj::PositionMode() const {
    if (FObjMode.contains(wpobjUsedPairwise)) return wpotChar;
    if (FObjMode.contains(wpobjRelativeToPage)) return wpotPage;
    if (FObjMode.contains(wpobjRelativeToParagraph)) return wpotPar;
    return wpotChar;
}

// The two flags are kept exclusive, so at most one of them is set afterwards. Paired objects stay
// in the character flow and ignore the call. The flags are changed directly and not through
// SetMode, hence the explicit marking and reformatting.
void TWPTextObj::SetPositionMode(TTextObjType value) {
    if (FObjMode.contains(wpobjUsedPairwise)) return;
    switch (value) {
    case wpotChar:
        FObjMode.erase(wpobjRelativeToPage);
        FObjMode.erase(wpobjRelativeToParagraph);
        break;
    case wpotPage:
        FObjMode.insert(wpobjRelativeToPage);
        FObjMode.erase(wpobjRelativeToParagraph);
        break;
    case wpotPar:
        FObjMode.insert(wpobjRelativeToParagraph);
        FObjMode.erase(wpobjRelativeToPage);
        break;
    }
    if (FParentParObj) {
        MarkParentMustInit();
        ReformatDocument();
    }
}

// With the margin flag set, FRelX is stored from the left margin but handed out with the margin
// added: stored 200 and a margin of 1440 give 1640. Without a paragraph or document the stored
// value is returned as it is.
int32_t TWPTextObj::RelX() const {
    if (FObjMode.contains(wpobjPosHRelativeToLeftMargin) && FParentParObj)
        if (TWPDocumentLink* doc = Document()) return FRelX + doc->SectionLeftMargin(FParentParObj);
    return FRelX;
}

// The inverse of RelX(): with a margin of 1440, setting 1640 stores 200. The margin is taken off
// before the comparison, so both sides are in stored units.
void TWPTextObj::SetRelX(int32_t value) {
    if (FObjMode.contains(wpobjPosHRelativeToLeftMargin) && FParentParObj)
        if (TWPDocumentLink* doc = Document()) value -= doc->SectionLeftMargin(FParentParObj);
    if (value == FRelX) return;
    FRelX = value;
    MarkParentMustInit();
}

int32_t TWPTextObj::RelY() const {
    if (FObjMode.contains(wpobjPosVRelativeToTopMargin) && FParentParObj)
        if (TWPDocumentLink* doc = Document()) return FRelY + doc->SectionTopMargin(FParentParObj);
    return FRelY;
}

// Takes the top margin off as SetRelX does the left one, so that RelY() returns the value that was
// passed in.
void TWPTextObj::SetRelY(int32_t value) {
    if (FObjMode.contains(wpobjPosVRelativeToTopMargin) && FParentParObj)
        if (TWPDocumentLink* doc = Document()) value -= doc->SectionTopMargin(FParentParObj);
    if (value == FRelY) return;
    FRelY = value;
    MarkParentMustInit();
}

// The flags come before the position. Without them, anything below 1440 twips, negative values
// included, counts as left; from 1440 on the object has a free position, reported as
// wpalUnchanged.
TTextObjAlign TWPTextObj::Align() const {
    if (FObjMode.contains(wpobjPositionAtCenter)) return wpalCenter;
    if (FObjMode.contains(wpobjPositionAtRight)) return wpalRight;
    if (RelX() < 1440) return wpalLeft;
    return wpalUnchanged;
}

// On a page 12240 wide, an object of width 2000 goes to (12240 - 2000) / 2 = 5120 when centred and
// to 12240 - 2000 - 720 = 9520 at the right. Left uses 720, which Align() reads back as left.
// Without a paragraph, centre and right only set their flags, as there is no page to measure.
void TWPTextObj::SetAlign(TTextObjAlign value) {
    TWPDocumentLink* doc = FParentParObj ? Document() : nullptr;
    const int32_t pageWidth = doc ? doc->DefaultPageWidth() : 0;
    switch (value) {
    case wpalLeft:
        FObjMode.erase(wpobjPositionAtCenter);
        FObjMode.erase(wpobjPositionAtRight);
        SetRelX(720);
        break;
    case wpalCenter:
        FObjMode.insert(wpobjPositionAtCenter);
        FObjMode.erase(wpobjPositionAtRight);
        if (FParentParObj) SetRelX((pageWidth - Width()) / 2);
        break;
    case wpalRight:
        FObjMode.insert(wpobjPositionAtRight);
        FObjMode.erase(wpobjPositionAtCenter);
        if (FWrap == wpwrRight) SetWrap(wpwrLeft);
        if (FParentParObj) SetRelX(pageWidth - Width() - 720);
        break;
    case wpalUnchanged:
        break;
    }
}

QString TWPTextObj::GetExtraProp(const QString& Name) const {
    return FExtra ? FExtra->Values(Name) : QString();
}

void TWPTextObj::SetExtraProp(const QString& Name, const QString& Value) {
    // An empty value does not create the list, so objects without extra properties carry none. If
    // the list exists, the empty value is passed on to it.
    if (!FExtra && Value.isEmpty()) return;
    MakeExtra(true);
    FExtra->SetValues(Name, Value);
}

void TWPTextObj::MakeExtra(bool create) {
    if (!create)
        FExtra.reset();
    else if (!FExtra)
        FExtra = std::make_unique<StringList>();
}

// An existing style is kept when one is asked for again. A new one is built on the format tables
// of the paragraph, so without a paragraph there is nothing to build it on and the call throws.
void TWPTextObj::MakeStyle(bool create) {
    if (!create) {
        FStyle.reset();
        return;
    }
    if (FStyle) return;
    if (!FParentParObj) throw EWPException(QString::fromLatin1(WPMsgStyleNeedsParagraph));
    FStyle = std::make_unique<TWPTextStyle>(FParentParObj->RTFProps());
}

// ---------------------------------------------------------------------------
// Codes

int32_t TWPTextObj::_ModeToInt(TWPTextObjModes mode) {
    // wpobjRelativeToPage with wpobjLockedPos gives 16 + 8192 = 8208. Flags without a code are
    // left out.
    int32_t code = 0;
    for (const ModeCode& m : kModeCodes)
        if (mode.contains(m.flag)) code |= m.code;
    return code;
}

TWPTextObjModes TWPTextObj::_IntToMode(int32_t code) {
    TWPTextObjModes mode;
    // Bits that match no row are ignored, so an unknown code adds no flag.
    for (const ModeCode& m : kModeCodes)
        if (code & m.code) mode.insert(m.flag);
    return mode;
}

int32_t TWPTextObj::_FrameToInt(TWPTextObjFrames frame) {
    int32_t code = 0;
    for (const FrameCode& f : kFrameCodes)
        if (frame.contains(f.frame)) code |= f.code;
    return code;
}

TWPTextObjFrames TWPTextObj::_IntToFrame(int32_t code) {
    TWPTextObjFrames frame;
    for (const FrameCode& f : kFrameCodes)
        if (code & f.code) frame.insert(f.frame);
    return frame;
}

int32_t TWPTextObj::_RenderModeToInt(TWPTextObjTextRenderMode mode) {
    int32_t code = 0;
    if (mode.contains(wpPrintAsBitmap)) code |= 1;
    // One rotation only: 90 before 180 before 270.
    if (mode.contains(wpTextRotate90))
        code |= 2;
    else if (mode.contains(wpTextRotate180))
        code |= 4;
    else if (mode.contains(wpTextRotate270))
        code |= 8;
    if (mode.contains(wpPrintTextUsingD2D)) code |= 16;
    return code;
}

TWPTextObjTextRenderMode TWPTextObj::_IntToRenderMode(int32_t code) {
    TWPTextObjTextRenderMode mode;
    if (code & 1) mode.insert(wpPrintAsBitmap);
    // Tested in the same order as in _RenderModeToInt, so a code with several rotation bits still
    // gives one rotation: 6 has bits 2 and 4 and yields 90 degrees.
    if (code & 2)
        mode.insert(wpTextRotate90);
    else if (code & 4)
        mode.insert(wpTextRotate180);
    else if (code & 8)
        mode.insert(wpTextRotate270);
    if (code & 16) mode.insert(wpPrintTextUsingD2D);
    return mode;
}

// ---------------------------------------------------------------------------
// Queries

bool TWPTextObj::IsImage(bool OrTextBox) const {
    // The type alone is not enough: an image whose embedded object is not set is no image here.
    // OrTextBox lets text boxes through, which share the image type.
    if (FObjType != wpobjImage || !FObjRef) return false;
    if (OrTextBox) return true;
    return FObjRef->ClassName().compare(QLatin1String(WPTextBoxClassName), Qt::CaseInsensitive) !=
           0;
}

bool TWPTextObj::IsBitmap() const {
    return FObjType == wpobjImage && FObjRef && FObjRef->IsBitmap();
}

bool TWPTextObj::IsFORMCHECKBOX() const {
    return FObjType == wpobjTextObject && NameIs(QLatin1String(WPFieldFORMCHECKBOX));
}

bool TWPTextObj::CompareName(const QString& aText) const {
    return MatchesPattern(FName, aText);
}

bool TWPTextObj::CompareSource(const QString& aText) const {
    return MatchesPattern(Source(), aText);
}

// ---------------------------------------------------------------------------
// Sizes

bool TWPTextObj::GetWHFromContents(float factor) {
    // Returns true only if the size was changed. A content width of 1000 with factor 1.5 gives
    // 1500; if the object is 1496 wide and its height is also within 5, both stay as they are, so
    // that rounding differences cause no new layout.
    if (FObjType != wpobjImage || !FObjRef) return false;
    int32_t cw = 0, ch = 0;
    FObjRef->GetContentsWH(cw, ch, false);
    const int32_t w = int32_t(kesto::platform::RoundHalfEven(double(float(cw) * factor)));
    const int32_t h = int32_t(kesto::platform::RoundHalfEven(double(float(ch) * factor)));
    // The subtraction is done in 64 bits so that far apart values cannot overflow; both sides must
    // be close for the early return.
    if (std::abs(int64_t(w) - Width()) <= 5 && std::abs(int64_t(h) - Height()) <= 5) return false;
    FWidth = w;
    FHeight = h;
    // The paragraph is reformatted in either case, but is initialised anew only if the object
    // stands in the text as a character and not relative to paragraph or page.
    if (FParentParObj) {
        if (!FObjMode.contains(wpobjRelativeToParagraph) && !FObjMode.contains(wpobjRelativeToPage))
            FParentParObj->prop.insert(paprMustInit);
        FParentParObj->prop.insert(paprMustReformat);
    }
    if (TWPDocumentLink* doc = Document()) doc->NeedReformat(true);
    return true;
}

// Fits the object into dw by dh and keeps its proportions; a bound of 0 or less is replaced by the
// current size. The larger ratio wins: 3000 x 1000 into 1500 x 1000 gives factor 2 and 1500 x 500.
// A factor below 1 enlarges: 600 x 300 into 1200 x 1200 gives 0.5 and 1200 x 600. Returns whether
// the factor differs from 1.
bool TWPTextObj::ScaleWH(int32_t dw, int32_t dh) {
    const int32_t w = Width(), h = Height();
    if (dw <= 0) dw = w;
    if (dh <= 0) dh = h;
    float factor = 1.0f;
    if (w > 0 && h > 0 && dw > 0 && dh > 0) {
        factor = std::max(float(h) / float(dh), float(w) / float(dw));
        SetWidth(int32_t(kesto::platform::RoundHalfEven(double(float(w) / factor))));
        SetHeight(int32_t(kesto::platform::RoundHalfEven(double(float(h) / factor))));
    }
    MarkParentMustInit();
    return factor != 1.0f;
}

// Starts from the size of the contents, so repeated calls do not add up. The bounds are pixels at
// res per inch and become twips, 1440 to the inch: 192 pixels at 96 give 2880. Without a positive
// res they are taken as twips already.
bool TWPTextObj::ScaleWHScreen(int32_t dw, int32_t dh, int32_t res) {
    if (FObjRef) {
        int32_t cw = 0, ch = 0;
        FObjRef->GetContentsWH(cw, ch, false);
        SetWidth(cw);
        SetHeight(ch);
    }
    if (res > 0) {
        if (dw > 0) dw = int32_t(int64_t(dw) * 1440 / res);
        if (dh > 0) dh = int32_t(int64_t(dh) * 1440 / res);
    }
    return ScaleWH(dw, dh);
}

// ---------------------------------------------------------------------------
// Copies

void TWPTextObj::TakeObjectOf(const TWPTextObj* Source, TParagraph* ForParagraph) {
    // Within one document the embedded object is shared, only the pointer is copied. That also
    // holds if neither side has a document, as both are then null and compare equal.
    TWPObject* object = Source->FObjRef;
    if (!object || !Source->FParentParObj || !ForParagraph) return;
    TWPBlockLink* sourceBlock = Source->FParentParObj->BlockLink();
    TWPBlockLink* destBlock = ForParagraph->BlockLink();
    TWPDocumentLink* sourceDoc = sourceBlock ? sourceBlock->DocumentLink() : nullptr;
    TWPDocumentLink* destDoc = destBlock ? destBlock->DocumentLink() : nullptr;
    if (sourceDoc == destDoc) {
        FObjRef = object;
        return;
    }
    // Another document gets its own object, registered (and so owned) there.
    // Without a document nothing would own the copy: the object stays empty.
    if (!destDoc) return;
    std::unique_ptr<TWPObject> copy = object->CreateCopy(destDoc);
    // Until the document accepts the copy, the unique_ptr owns it and frees it on refusal. After
    // that the document is the owner and release() only gives up the claim.
    if (!RegisterObject(destDoc, copy.get())) return;
    FObjRef = copy.release();
    if (FObjType == wpobjCustom) WPSetCountedObjType(FObjType, wpobjImage);
    if (FObjRef->ClassName().compare(QLatin1String(WPTextBoxClassName), Qt::CaseInsensitive) == 0)
        FObjMode.erase(wpobjObjectUnderText);
}

// The caller owns the result until it is attached. Fields are written directly, so no paragraph is
// marked for the copy. Without a target paragraph the copy has neither style nor embedded object,
// because both depend on the paragraph.
TWPTextObj* TWPTextObj::CreateCopy(TParagraph* ForParentParagraph) const {
    std::unique_ptr<TWPTextObj> copy(NewInstance());
    WPSetCountedObjType(copy->FObjType, FObjType);
    copy->FObjMode = FObjMode;
    copy->FName = FName;
    // Must follow the copying of FObjMode, because SetSource clears the flag for reading from
    // embedded text. The copy thus gets the source text as it is now and no longer follows the
    // embedded text.
    copy->SetSource(Source());
    copy->FStyleName = FStyleName;
    copy->FObjClass = FObjClass;
    if (FExtra) copy->FExtra = std::make_unique<StringList>(*FExtra);
    copy->FParams = FParams;
    copy->FIParam = FIParam;
    copy->FCParam = FCParam;
    copy->FTag = FTag;
    copy->FWidth = FWidth;
    copy->FHeight = FHeight;
    copy->OnPaint = OnPaint;
    copy->OnDestroy = OnDestroy;
    copy->FRelX = FRelX;
    copy->FRelY = FRelY;
    copy->FWrap = FWrap;
    copy->FObjFrame = FObjFrame;
    copy->FRenderMode = FRenderMode;
    copy->FParentRTFPage = 0;
    if (ForParentParagraph) {
        // The copy names the paragraph before it stands in its slots; the
        // paragraph's copy operation attaches it.
        copy->FParentParObj = ForParentParagraph;
        if (FStyle) {
            copy->FStyle = std::make_unique<TWPTextStyle>(ForParentParagraph->RTFProps());
            copy->FStyle->Assign(FStyle.get());
        }
        copy->TakeObjectOf(this, ForParentParagraph);
    }
    return copy.release();
}

// Overwrites this object's properties but leaves its paragraph, slot and running number alone. The
// paragraph is not marked, so a caller who needs a new layout has to ask for it. Null and self are
// ignored.
void TWPTextObj::Assign(TWPTextObj* Source) {
    if (!Source || Source == this) return;
    WPSetCountedObjType(FObjType, Source->FObjType);
    FObjMode = Source->FObjMode;
    FName = Source->FName;
    SetSource(Source->Source());
    FStyleName = Source->FStyleName;
    // The class names the in-place editor of a field; frame and render
    // mode are how it is drawn.
    FObjClass = Source->FObjClass;
    FObjFrame = Source->FObjFrame;
    FRenderMode = Source->FRenderMode;
    FTag = Source->FTag;
    FWidth = Source->FWidth;
    FHeight = Source->FHeight;
    FIParam = Source->FIParam;
    FCParam = Source->FCParam;
    FParams = Source->FParams;
    OnPaint = Source->OnPaint;
    OnDestroy = Source->OnDestroy;
    FRelX = Source->FRelX;
    FRelY = Source->FRelY;
    FWrap = Source->FWrap;
    if (Source->FStyle) {
        if (!FStyle) {
            // A style belongs to format tables: those of this object's
            // paragraph, else those of the source's style.
            FStyle = std::make_unique<TWPTextStyle>(FParentParObj ? FParentParObj->RTFProps()
                                                                  : Source->FStyle->RTFProps());
        }
        FStyle->Assign(Source->FStyle.get());
    } else {
        FStyle.reset();
    }
    if (Source->FExtra) {
        MakeExtra(true);
        FExtra->Assign(*Source->FExtra);
    } else {
        FExtra.reset();
    }
    // Runs only if the source has an embedded object and this one has a paragraph; otherwise the
    // object already held here stays.
    if (Source->FObjRef && FParentParObj) TakeObjectOf(Source, FParentParObj);
}

// One hook for the whole program, made at the first call. The reference lets a caller install a
// hook as well as read it.
TWPFieldResultHook& FieldResultHook() {
    static TWPFieldResultHook hook;
    return hook;
}

} // namespace verbora
