// The merge walk over one text block: each field found, its condition lines
// tested, the merge events asked, the answer put in place (plain, formatted,
// object, hyperlink, check-box parameters), the field objects removed when
// asked, and the walk continued behind the field.
#include "engine/merge/merge_field_command.h"
#include "engine/merge/merge_text.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/environment.h"
#include "engine/document/text_block.h"
#include "engine/document/text_reader.h"
#include "engine/model/attr_codes.h"
#include "engine/model/owned_char_attr_interface.h"
#include "engine/model/paragraph.h"
#include "engine/model/wp_object.h"

#include <QBuffer>

#include <climits>
#include <memory>
#include <unordered_set>

namespace verbora {

namespace {

// The HTML reader's option that keeps its SPAN tags from becoming objects
// (bit 4 of its option word; the HTML reader belongs to the formats layer).
constexpr uint32_t kHTMLDoNotCreateSPANObjects = 1u << 4;

uint32_t AttrAt(const TParagraph* p, int32_t i) {
    return i >= 0 && size_t(i) < p->CharAttr.size() ? p->CharAttr[size_t(i)] & 0x00FFFFFFu : 0;
}

TWPTextObj* ObjectAt(const TParagraph* p, int32_t i) {
    return i >= 0 && i < p->CharCount && p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
}

void MarkForLayout(TParagraph* p) {
    p->prop.insert(paprMustInit);
    p->prop.insert(paprMustReformat);
}

// Replaces the words lo..hi of dest by those of src.
void ReplaceWords(TParagraph* dest, TParagraph* src, uint8_t lo, uint8_t hi) {
    dest->ADelAllFromTo(lo, hi);
    for (int i = 0; i < src->_AGetWPAT_Count(); ++i) {
        uint8_t code = 0;
        int32_t value = 0;
        if (src->_AGetWPAT_GetValue(i, code, value) && code >= lo && code <= hi)
            dest->ASet(code, value);
    }
}

// Notes when a watched text object is freed (an event may delete its own
// field). Copies of the object inherit the handler; they are told apart by
// identity and passed on to the handler that was there before.
class DestroyWatch {
public:
    explicit DestroyWatch(TWPTextObj* obj) : FObj(obj), FGone(std::make_shared<bool>(false)) {
        FPrevious = obj->OnDestroy;
        obj->OnDestroy = [watched = obj, gone = FGone, previous = FPrevious](TWPTextObj* o) {
            if (o == watched) *gone = true;
            if (previous) previous(o);
        };
    }
    ~DestroyWatch() {
        if (!*FGone) FObj->OnDestroy = FPrevious;
    }
    DestroyWatch(const DestroyWatch&) = delete;
    DestroyWatch& operator=(const DestroyWatch&) = delete;
    bool Alive() const { return !*FGone; }

private:
    TWPTextObj* FObj;
    std::shared_ptr<bool> FGone;
    TWPTextObjNotifyEvent FPrevious;
};

} // namespace

class MergeWalk {
public:
    MergeWalk(TWPRTFDataBlock* block, void* sender, const TWPMailMergeGetTextEvent& callback,
              bool readonly, const QString& name, const QString& command, TParagraph* startPar,
              TParagraph* lastPar, TWPTextObjType type, TWPMergeTextOptions options)
        : FBlock(block), FSender(sender), FCallBack(callback), FReadonly(readonly),
          FFieldName(name), FFieldCommand(command), FStartPar(startPar), FLastPar(lastPar),
          FType(type), FOptions(options) {}

    bool Run(const TWPMMInsertTextContentsClass& contentsClass);

private:
    bool IsField(const TWPTextObj* obj) const;
    // Handles the field whose opening object stands at (par, pos); moves
    // (par, pos) on to where the walk continues. False ends the walk.
    bool ProcessField(TParagraph*& par, int32_t& pos);
    void FireEvents(const QString& inspname);
    void InsertValue();
    void DeleteSelection();
    void InsertPlain(const QString& text, uint32_t attr);
    TWPTextObj* OpenHyperlink(uint32_t attr);
    void CloseHyperlink(TWPTextObj* opening, uint32_t attr);
    // Reads a formatted value into a block of its own (nullptr without a
    // reader); PlaceLoaded puts it in at the caret.
    TWPRTFDataBlock* ReadFormatted(QIODevice* source, const QString& baseFormat);
    void PlaceLoaded(TWPRTFDataBlock* loaded);
    // Removes a field object; an emptied paragraph goes as the rules say.
    // (par, pos) become where the walk continues.
    void RemoveFieldObject(TWPTextObj* obj, bool opening, TParagraph*& par, int32_t& pos);
    // Walks from the walk's first paragraph on: a field's closing object is
    // only searched after its opening, so what lies before cannot count
    // (a report run merges each new run at the end of a growing document).
    void CollectClosingTags(TParagraph* from);

    TWPRTFDataBlock* FBlock;
    void* FSender;
    const TWPMailMergeGetTextEvent& FCallBack;
    TWPMailMergeGetTextEvent FEnvEvent;
    bool FReadonly;
    QString FFieldName, FFieldCommand;
    TParagraph* FStartPar;
    TParagraph* FLastPar;
    TParagraph* FStopAt = nullptr;
    bool FEndAfterPar = false;
    TWPTextObjType FType;
    TWPMergeTextOptions FOptions;
    TWPRTFDataCollectionBase* FDoc = nullptr;
    TWPRTFDataCursor* FCur = nullptr;
    std::unique_ptr<TWPMMInsertTextContents> FH;
    // Tags of the opening and the closing objects from the walk's start to
    // the block's end when the walk started: an opening whose tag has no
    // closing is skipped without a search to the end of the block.
    std::unordered_set<int32_t> FOpeningTags, FClosingTags;
    bool FResult = false;

public:
    bool FDeletedDestPar = false;
};

bool MergeWalk::IsField(const TWPTextObj* obj) const {
    return obj && obj->ObjType() == FType && obj->IsOpening() &&
           (!FOptions.contains(wprequireMergeFlag) || obj->Mode().contains(wpobjUseForMailmerge)) &&
           (FFieldName.isEmpty() || obj->CompareName(FFieldName)) &&
           (FFieldCommand.isEmpty() || obj->CompareSource(FFieldCommand));
}

void MergeWalk::CollectClosingTags(TParagraph* from) {
    for (TParagraph* p = from; p; p = p->Next()) {
        if (!p->HasObjects(false, TWPTextObjTypes{FType})) continue;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            const TWPTextObj* o = ObjectAt(p, i);
            if (!o || o->ObjType() != FType) continue;
            if (o->IsClosing()) FClosingTags.insert(o->Tag());
            if (o->IsOpening()) FOpeningTags.insert(o->Tag());
        }
    }
}

bool MergeWalk::Run(const TWPMMInsertTextContentsClass& contentsClass) {
    if (!FBlock) return false;
    FDoc = FBlock->DataCollection();
    if (!FDoc) return false;
    if (TVerboraBasicEnviroment* env = GlobalVerboraEnvironment())
        FEnvEvent = env->OnMailMergeGetText;
    TParagraph* first = FBlock->_FFirstPar();
    const bool empty = !first || (!first->NextPar() && !first->ChildPar() && first->CharCount == 0);
    if ((!FEnvEvent && !FCallBack) || empty) return false;

    FH = contentsClass ? contentsClass(FDoc) : std::make_unique<TWPMMInsertTextContents>(FDoc);
    if (!FH) return false;
    FH->SetDataBlock(FBlock);
    FCur = FDoc->Cursor();
    TParagraph* par = FStartPar ? FStartPar : first;
    if (FCur) FCur->HideSelection();
    if (par == FLastPar && FLastPar && FLastPar->ChildPar()) {
        // A table as the last paragraph: the whole table is walked.
        FStopAt = FLastPar->NextPar();
        FLastPar = nullptr;
    }
    CollectClosingTags(par);

    int32_t pos = 0;
    const TWPTextObjTypes types{FType};
    bool hasObjects = par && par->HasObjects(false, types);
    while (par) {
        if (FStopAt && par == FStopAt) break;
        if (hasObjects && pos < par->CharCount) {
            if (!IsField(ObjectAt(par, pos))) {
                ++pos;
                continue;
            }
            TParagraph* before = par;
            if (!ProcessField(par, pos) || !par) break;
            if (par != before) hasObjects = par->HasObjects(false, types);
            continue;
        }
        if (par == FLastPar || FEndAfterPar) break;
        par = par->Next();
        pos = 0;
        hasObjects = par && par->HasObjects(false, types);
    }
    return FResult;
}

void MergeWalk::FireEvents(const QString& inspname) {
    if (FEnvEvent) FEnvEvent(FSender, inspname, FH.get());
    if (FCallBack) FCallBack(FSender, inspname, FH.get());
}

bool MergeWalk::ProcessField(TParagraph*& par, int32_t& pos) {
    TWPTextObj* opening = ObjectAt(par, pos);
    const int32_t tag = opening->Tag();
    TWPMMInsertTextContents& H = *FH;
    // Field start.
    const uint32_t A = AttrAt(par, pos);
    H.Clear();
    H.FFirstCharAttr = A;
    H.FoldIsPlain = true;
    H.FAttr->SetCharAttr(A);
    H.FMergeParPos = pos;
    if (FOpeningTags.count(tag) && !FClosingTags.count(tag)) {
        ++pos; // no closing object anywhere in the block
        return true;
    }
    TParagraph* cpar = par;
    int32_t cpos = pos + 1;
    TWPTextObj* closing = nullptr;
    while (cpar && !closing) {
        for (; cpos < cpar->CharCount; ++cpos) {
            TWPTextObj* o = ObjectAt(cpar, cpos);
            if (!o) {
                if (H.FoldIsPlain && AttrAt(cpar, cpos) != A) H.FoldIsPlain = false;
                continue;
            }
            if (o->IsClosing() && o->ObjType() == FType && o->Tag() == tag) {
                closing = o;
                break;
            }
            if (!H.FCurrentTextObject || o->ObjRef()) H.FCurrentTextObject = o;
            if (o->ObjRef()) H.FCurrentObject = o->ObjRef();
        }
        if (!closing) {
            cpar = cpar->Next();
            cpos = 0;
        }
    }
    if (!closing) {
        ++pos;
        return true;
    }

    // Prepare the events: the cursor in this block, locked against manual
    // change, the field's text selected.
    struct CursorLock {
        TWPRTFDataCursor* cur;
        ~CursorLock() {
            if (cur) cur->SetNoManualChange(false);
        }
    } lock{FCur};
    if (FCur) {
        if (FCur->RTFData() != FBlock) FCur->SetRTFData(FBlock);
        FCur->HideSelection();
        if (cpar != par || cpos != pos + 1) {
            // Selected from its end, so that the caret stands at its start.
            FCur->MoveTo(cpar, cpos, false);
            FCur->SelectFromHere(cpar, cpos);
            FCur->SelectToHere(par, pos + 1, false, false);
        } else {
            FCur->MoveTo(par, pos + 1, false);
        }
        FCur->SetNoManualChange(true);
    }
    H.FStartInspObject = opening;
    H.FEndInspObject = closing;
    H.FName = opening->Name();
    H.FCommand = opening->Source();
    H.FHyperlink.clear();
    H.FHyperlinkName.clear();
    H.FIsNull = wpFieldDefault;
    H.FInsertpointChar =
        opening->Params().size() == 1 ? opening->Params()[0] : QChar(char16_t(171));
    H.FReplaceMode = wpconNoChange;
    H.FMergePar = par;
    H.FFormat = opening->IParam();

    DestroyWatch openingWatch(opening), closingWatch(closing);
    bool fill = true;
    {
        // The field's text may not be changed by the events.
        struct TextLock {
            TWPTextObj* obj;
            const DestroyWatch& watch;
            TextLock(TWPTextObj* o, const DestroyWatch& w) : obj(o), watch(w) {
                TWPTextObjModes m = obj->Mode();
                m.insert(wpobjLockEmbeddedText);
                obj->SetMode(m);
            }
            ~TextLock() {
                if (!watch.Alive()) return;
                TWPTextObjModes m = obj->Mode();
                m.erase(wpobjLockEmbeddedText);
                obj->SetMode(m);
            }
        } textLock(opening, openingWatch);

        // Condition lines, before the field's own events.
        if (const kesto::platform::StringList* extra = opening->Extra()) {
            QStringList lines;
            for (int l = 0; l < extra->Count(); ++l)
                lines << extra->Strings(l);
            for (const QString& line : lines) {
                QString value;
                bool isEqual = true;
                QString name;
                if (!ParseMergeConditionLine(line, name, value, isEqual)) continue;
                H.FName = name;
                H.FReplaceMode = wpconNoChange;
                H.FIsNull = wpFieldIsUnknown;
                FireEvents(name);
                if (!MergeFieldCondition(value, isEqual, &H)) {
                    fill = false;
                    break;
                }
                if (!openingWatch.Alive() || !closingWatch.Alive()) break;
            }
        }
        // After the lines the name is the field's own (without trailing
        // blanks).
        if (openingWatch.Alive()) {
            QString n = opening->Name();
            while (!n.isEmpty() && n.back().isSpace())
                n.chop(1);
            H.FName = n;
            H.FReadonly = FReadonly;
            if (H.FCurrentTextObject && H.FCurrentTextObject->IsFORMCHECKBOX())
                H.Options.insert(mmHandleFORMCHECKBOX);
            // A copy: an event may free the object and its name with it.
            const QString inspname = opening->Name();
            FireEvents(inspname);
        }
    }
    if (FDoc->RTFEngineParams.AbortMerge) return false;

    // The value goes in with the cursor free again.
    if (FCur) FCur->SetNoManualChange(false);
    bool changed = false;
    const bool alive = openingWatch.Alive() && closingWatch.Alive();
    H.FMergePar = nullptr;
    if (alive && !H.FReadonly && fill) {
        const TWPMergeFieldCommandHook& hook = MergeFieldCommandHook();
        if (hook && hook(FBlock, false, &H, FCur)) changed = true;
        if (H.FReplaceMode != wpconNoChange && H.FIsNull != wpFieldIsNull) {
            changed = true;
            InsertValue();
        }
        if (hook && hook(FBlock, true, &H, FCur)) changed = true;
    }
    if (FCur) FCur->SetNoManualChange(false);
    const bool remove = !FReadonly && !H.FReadonly && H.Options.contains(mmDeleteThisField);
    if (!closingWatch.Alive()) {
        // The events took the field apart: go on from the caret when it is
        // in this block, else the walk ends.
        if (FCur && FCur->RTFData() == FBlock && FCur->active_paragraph) {
            par = FCur->active_paragraph;
            pos = std::clamp(FCur->active_posinpar, 0, par->CharCount);
        } else {
            par = nullptr;
        }
        if (changed) FResult = true;
        return true;
    }
    if (remove && openingWatch.Alive()) {
        TParagraph* p = nullptr;
        int32_t i = 0;
        RemoveFieldObject(opening, true, p, i);
    }
    // Continue to the closing object; the paragraphs passed get a new
    // layout when the field changed.
    TParagraph* closePar = closing->ParentPar();
    if (!closePar) {
        par = nullptr;
        return true;
    }
    if (changed && !FReadonly) {
        TParagraph* from = FCur && FCur->RTFData() == FBlock && FCur->active_paragraph
                               ? FCur->active_paragraph
                               : closePar;
        int guard = 0;
        for (TParagraph* p = from; p; p = p->Next()) {
            MarkForLayout(p);
            if (p == FLastPar) FEndAfterPar = true;
            if (p == closePar || ++guard > 100000) break;
        }
        MarkForLayout(closePar);
    }
    if (closePar == FLastPar) FEndAfterPar = false;
    par = closePar;
    pos = closing->ParentPosInPar();
    if (remove)
        RemoveFieldObject(closing, false, par, pos);
    else
        ++pos;
    if (changed) FResult = true;
    return true;
}

void MergeWalk::DeleteSelection() {
    if (FCur && FCur->IsSelected()) FCur->ClearSelection(false, true, true);
}

void MergeWalk::InsertPlain(const QString& text, uint32_t attr) {
    TParagraph* p = FCur ? FCur->active_paragraph : nullptr;
    if (!p || text.isEmpty()) return;
    const int32_t i = std::clamp(FCur->active_posinpar, 0, p->CharCount);
    p->Insert(i, text, attr);
    MarkForLayout(p);
    FCur->MoveTo(p, i + int32_t(text.size()), false);
}

TWPTextObj* MergeWalk::OpenHyperlink(uint32_t attr) {
    TWPMMInsertTextContents& H = *FH;
    TParagraph* p = FCur ? FCur->active_paragraph : nullptr;
    if (H.FHyperlink.isEmpty() || !p) return nullptr;
    const int32_t i = std::clamp(FCur->active_posinpar, 0, p->CharCount);
    TWPTextObj* link = p->InsertNewObject(i, wpobjHyperlink, true, false, attr);
    if (!link) return nullptr;
    link->SetName(H.FHyperlinkName);
    link->SetSource(H.FHyperlink);
    link->NewTag();
    FCur->MoveTo(p, i + 1, false);
    return link;
}

void MergeWalk::CloseHyperlink(TWPTextObj* opening, uint32_t attr) {
    TParagraph* p = FCur ? FCur->active_paragraph : nullptr;
    if (!opening || !p) return;
    const int32_t i = std::clamp(FCur->active_posinpar, 0, p->CharCount);
    TWPTextObj* link = p->InsertNewObject(i, wpobjHyperlink, true, true, attr);
    if (!link) return;
    link->SetTag(opening->Tag());
    FCur->MoveTo(p, i + 1, false);
}

void MergeWalk::InsertValue() {
    TWPMMInsertTextContents& H = *FH;
    const uint32_t A = H.FAttr->CharAttr() & 0x00FFFFFFu;
    if (H.FReplaceMode == wpconObjectParams) {
        const QString params = H.StringValue();
        if (H.FCurrentTextObject)
            H.FCurrentTextObject->SetParams(params);
        else
            H.FCurrentTextObject =
                H.InputTextFieldName(QString::fromLatin1(WPFieldFORMCHECKBOX), QString(), params);
        return;
    }
    if (H.FReplaceMode == wpconObject && H.FObj) {
        TWPObject* object = H.FObj;
        H.FObj = nullptr;
        if (object == H.FCurrentObject) return; // already in the field
        DeleteSelection();
        TWPTextObj* link = OpenHyperlink(A);
        if (TParagraph* p = FCur ? FCur->active_paragraph : nullptr) {
            const int32_t i = std::clamp(FCur->active_posinpar, 0, p->CharCount);
            if (TWPTextObj* t = p->InsertNewObject(i, wpobjImage, false, false, A)) {
                t->SetObjRef(object);
                t->SetWidth(object->WidthTW());
                t->SetHeight(object->HeightTW());
                MarkForLayout(p);
                FCur->MoveTo(p, i + 1, false);
            }
        }
        CloseHyperlink(link, A);
        return;
    }
    // A formatted value is read before the old text goes, so that a value
    // no reader takes leaves the field as it was.
    TWPRTFDataBlock* loaded = nullptr;
    QString plain;
    bool isPlain = false;
    switch (H.FReplaceMode) {
    case wpconStream:
        if (H.FStream) {
            H.FStream->seek(0);
            loaded = ReadFormatted(H.FStream.get(), QStringLiteral("AUTO"));
        }
        break;
    case wpconStringValue: {
        const TWPMailMergeContinueOptions o = H.Options;
        const QString text = H.FWideText.isEmpty() ? H.StringValue() : H.FWideText;
        const bool formatted = o.contains(mmMergeAsRTF) || o.contains(mmMergeAsHTML) ||
                               o.contains(mmMergeAsVERBORA) || IsFormattedMergeValue(text);
        if (!formatted) {
            plain = MergeTrimValue(text, o);
            isPlain = true;
            break;
        }
        // The reader by the flags, else by the value's start, so that
        // "{\RTF" in capitals is read as RTF too (the detection by content
        // knows the lower case only).
        QString base;
        if (o.contains(mmMergeAsHTML))
            base = QStringLiteral("HTML");
        else if (o.contains(mmMergeAsRTF))
            base = QStringLiteral("RTF");
        else if (o.contains(mmMergeAsVERBORA))
            base = QStringLiteral("VERBORA");
        else if (text.startsWith(QLatin1Char('{')))
            base = QStringLiteral("RTF");
        else if (text.startsWith(QLatin1String("<!")))
            base = QStringLiteral("VERBORA");
        else
            base = QStringLiteral("HTML");
        QByteArray bytes = H.FText;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        loaded = ReadFormatted(&buffer, base);
        break;
    }
    case wpconWideStringValue:
        plain = MergeTrimValue(H.FWideText, H.Options);
        isPlain = true;
        break;
    default:
        break;
    }
    DeleteSelection();
    TWPTextObj* link = OpenHyperlink(A);
    if (isPlain) InsertPlain(plain, A);
    if (loaded) PlaceLoaded(loaded);
    CloseHyperlink(link, A);
}

TWPRTFDataBlock* MergeWalk::ReadFormatted(QIODevice* source, const QString& baseFormat) {
    TWPMMInsertTextContents& H = *FH;
    TParagraph* par = FCur ? FCur->active_paragraph : nullptr;
    if (!par) return nullptr;
    const uint32_t A = H.FAttr->CharAttr() & 0x00FFFFFFu;
    QString format = baseFormat;
    if (H.Options.contains(mmIgnoreLoadedFonts)) format += QStringLiteral("-ignorefonts,");
    if (H.Options.contains(mmIgnoreLoadedFontSize)) format += QStringLiteral("-ignorefontsize,");
    if (H.Options.contains(mmIgnoreLoadedFontStyles)) format += QStringLiteral("-ignorefontstyle,");

    // The field's paragraph and the document's default attribute for the
    // time of the load; both come back also when the reader fails.
    struct Restore {
        TWPMMInsertTextContents& h;
        TWPOwnedCharAttrInterface* defaults;
        uint32_t old;
        ~Restore() {
            h.FMergePar = nullptr;
            if (defaults) defaults->SetCharAttr(old);
        }
    } restore{H, FDoc->DefaultAttr(), FDoc->DefaultAttr() ? FDoc->DefaultAttr()->CharAttr() : 0};
    H.FMergePar = par;
    if (restore.defaults) restore.defaults->SetCharAttr(A);

    const TVerboraReaderWriterClass* cls = FDoc->GetReaderClass(source, format, QString());
    if (!cls || !cls->Create) return nullptr;
    std::unique_ptr<TVerboraReaderWriter> made = cls->Create(FDoc);
    auto* reader = dynamic_cast<TWPCustomTextReader*>(made.get());
    if (!reader) return nullptr;
    reader->SetOptions(format);
    reader->TakeEngineLoadOptions(WPLoadOptionBit(loIgnorePageSize) |
                                      WPLoadOptionBit(loIgnoreHeaderFooter) |
                                      WPLoadOptionBit(loDontLoadRTFVariables) |
                                      WPLoadOptionBit(loDontOverwriteExistingStyles),
                                  kHTMLDoNotCreateSPANObjects);
    reader->FParamObj = &H;
    reader->SetCurrentCharAttr(A);
    reader->DestParagraphStyle = par->ParagraphType() == wpIsSTDPar ? par : nullptr;
    reader->ReadBufferInitPos = source->pos();
    TWPRTFDataBlock* loaded = nullptr;
    try {
        loaded = FDoc->LoadFromStreamWithReader(source, reader, true, DoMergeAfterLoadText);
    } catch (...) {
        // What the reader made so far is incomplete: it goes.
        if (FDoc->Verify(reader->LoadedBlock())) FDoc->DeleteRTFData(reader->LoadedBlock());
        throw;
    }
    if (loaded) loaded->SetKind(wpIsOwnerSelected);
    return loaded;
}

void MergeWalk::PlaceLoaded(TWPRTFDataBlock* loaded) {
    TParagraph* par = FCur ? FCur->active_paragraph : nullptr;
    if (!par) {
        FDoc->DeleteRTFData(loaded);
        return;
    }
    const int32_t at = std::clamp(FCur->active_posinpar, 0, par->CharCount);
    TParagraph* first = loaded->_FFirstPar();
    if (first && !first->NextPar() && !first->ChildPar() && first->ParagraphType() == wpIsSTDPar) {
        // One paragraph of text (the usual answer): its characters go into
        // the field where it stands; only this paragraph needs a new layout.
        const int32_t n = first->CharCount;
        par->Insert(at, first, INT_MAX);
        MarkForLayout(par);
        FBlock->InvalidatePositionCaches();
        FDoc->DeleteRTFData(loaded);
        FCur->MoveTo(par, at + n, false);
        return;
    }
    int32_t last = 0;
    TParagraph* lastPar = FDoc->InsertRTFData(loaded, FBlock, par, at, last, false, false);
    if (lastPar) FCur->MoveTo(lastPar, last, false);
}

void MergeWalk::RemoveFieldObject(TWPTextObj* obj, bool opening, TParagraph*& par, int32_t& pos) {
    TParagraph* p = obj->ParentPar();
    if (!p) return;
    const int32_t i = obj->ParentPosInPar();
    // Without its mode the object is a single one: its partner stays.
    obj->SetMode({});
    p->DeleteChar(i);
    MarkForLayout(p);
    if (FCur && FCur->active_paragraph == p && FCur->active_posinpar > i)
        FCur->MoveTo(p, FCur->active_posinpar - 1, false);
    par = p;
    pos = i;
    if (p->CharCount != 0 || p->prop.contains(paprIsTable) || p->IsCell() || p->ChildPar()) return;
    TParagraph* next = p->NextPar();
    TParagraph* prev = p->PrevPar();
    if (opening ? !(next || prev) : !prev) return;
    if (opening) {
        if (next && p->prop.contains(paprNewPage)) next->prop.insert(paprNewPage);
        par = next ? next : prev;
        pos = next ? 0 : prev->CharCount;
    } else {
        if (next && p->prop.contains(paprNewPage)) next->prop.insert(paprNewPage);
        par = prev;
        pos = prev->CharCount;
    }
    if (p == FStartPar) {
        FDeletedDestPar = true;
        FStartPar = nullptr;
    }
    if (p == FLastPar) {
        FLastPar = par;
        FEndAfterPar = true;
    }
    if (FCur && FCur->active_paragraph == p) FCur->MoveTo(par, pos, false);
    p->DeleteParagraph();
}

void DoMergeAfterLoadText(TWPRTFDataCollectionBase* RTFData, QIODevice* Stream,
                          TWPCustomTextReader* Reader, bool OnlyBodyText,
                          TWPRTFDataBlock*& LoadedText) {
    (void)RTFData, (void)Stream, (void)OnlyBodyText;
    auto* H = Reader ? static_cast<TWPMMInsertTextContents*>(Reader->FParamObj) : nullptr;
    TParagraph* M = H ? H->MergePar() : nullptr;
    TParagraph* F = LoadedText ? LoadedText->_FFirstPar() : nullptr;
    if (!M || !F) return;
    const TWPMailMergeContinueOptions o = H->Options;
    auto takeTabsAndStyle = [&] {
        if (!o.contains(mmDontUseLoadedParTabs)) M->TabstopAssign(F);
    };
    auto takeStyle = [&] {
        if (!o.contains(mmDontUseLoadedParStyle) && F->Style() != 0) M->SetStyle(F->Style());
    };
    if (o.contains(mmUseFirstLoadedParProps)) {
        ReplaceWords(M, F, 1, o.contains(mmUseFirst_AlsoBorders) ? 94 : 59);
        takeTabsAndStyle();
        takeStyle();
    } else if (o.contains(mmUseFirstLoadedParPropsAuto)) {
        bool onlyBlanks = true;
        for (int32_t i = std::min(H->MergeParPos(), M->CharCount - 1); i >= 0 && onlyBlanks; --i)
            if (!M->IsCharObject(i) && M->CharItem[size_t(i)] >= 33) onlyBlanks = false;
        if (onlyBlanks) {
            takeTabsAndStyle();
            if (o.contains(mmUseFirst_AlsoBorders) || M->AGetDef(WPAT_BorderFlags, 0) == 0) {
                ReplaceWords(M, F, 1, 94);
            } else {
                ReplaceWords(M, F, 1, 59);
                if (F->AGetDef(WPAT_ParKeep, 0)) M->ASet(WPAT_ParKeep, 1);
                if (F->AGetDef(WPAT_ParKeepN, 0)) M->ASet(WPAT_ParKeepN, 1);
            }
            takeStyle();
        }
    }
    const bool par = o.contains(mmIgnoreNewParAttr), chr = o.contains(mmIgnoreNewCharAttr);
    if (!par && !chr) return;
    const uint8_t lo = chr ? 1 : 17, hi = par ? 59 : 17;
    for (TParagraph* p = F; p; p = p->Next()) {
        if (p->ParagraphType() != wpIsSTDPar) continue;
        ReplaceWords(p, M, lo, hi);
        if (o.contains(mmDontUseLoadedParStyle)) p->SetStyle(M->Style());
        if (chr)
            for (int32_t i = 0; i < p->CharCount && size_t(i) < p->CharAttr.size(); ++i)
                p->CharAttr[size_t(i)] =
                    (p->CharAttr[size_t(i)] & 0xFF000000u) | H->FirstCharAttr();
    }
}

bool MergeBlockText(TWPRTFDataBlock* Block, void* SenderForCallBack,
                    const TWPMailMergeGetTextEvent& CallBack, bool Readonly,
                    const QString& FieldName, const QString& FieldCommand, TParagraph* StartPar,
                    TParagraph* LastPar, const TWPMMInsertTextContentsClass& ContentsClass,
                    TWPTextObjType MergeObjType, TWPMergeTextOptions Options,
                    bool* MergeDeletedDestPar) {
    MergeWalk walk(Block, SenderForCallBack, CallBack, Readonly, FieldName, FieldCommand, StartPar,
                   LastPar, MergeObjType, Options);
    // Set also when an event's exception ends the walk.
    struct Tell {
        const MergeWalk& walk;
        bool* out;
        ~Tell() {
            if (out) *out = walk.FDeletedDestPar;
        }
    } tell{walk, MergeDeletedDestPar};
    return walk.Run(ContentsClass);
}

} // namespace verbora
