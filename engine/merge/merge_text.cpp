// The value holder of the merge walk: the field's state for the events, the
// value setters and getters, the field's old text, check boxes and images.
#include "engine/merge/merge_text.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/document/text_block.h"
#include "engine/document/text_writer.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/wp_object.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QFile>

#include <cmath>

namespace verbora {

namespace {

// Code page 0, and a code page without a known name, are read as Windows-1252; EncodeValue falls
// back the same way, so both directions agree.
QString DecodeValue(const QByteArray& bytes, int32_t codePage) {
    const char* name = codePage ? kesto::platform::CodePageName(codePage) : nullptr;
    return name ? kesto::platform::DecodeCodePage(bytes, name) : kesto::platform::FromCp1252(bytes);
}

// Reports through lossy whether characters were lost; callers that do not care pass nullptr. The
// Windows-1252 fallback writes "?" for what it cannot hold.
QByteArray EncodeValue(const QString& text, int32_t codePage, bool* lossy) {
    const char* name = codePage ? kesto::platform::CodePageName(codePage) : nullptr;
    return name ? kesto::platform::EncodeCodePage(text, name, lossy)
                : kesto::platform::ToCp1252(text, '?', lossy);
}

} // namespace

TWPMMInsertTextContents::TWPMMInsertTextContents(TWPRTFDataCollectionBase* aDataCollection)
    : FDataCollection(aDataCollection),
      FAttr(std::make_unique<TWPStoredCharAttrInterface>(aDataCollection)) {}

TWPMMInsertTextContents::~TWPMMInsertTextContents() {
    // Clear's work, without the virtual call a descendant would miss here.
    FStream.reset();
}

// Resets what belongs to a single field. The data collection, the code page and the attribute
// interface stay, so they carry over to whatever the holder is filled with next.
void TWPMMInsertTextContents::Clear() {
    FReplaceMode = wpconNoChange;
    FStream.reset();
    FText.clear();
    FWideText.clear();
    FName.clear();
    FCommand.clear();
    FDisplayName.clear();
    FMergePar = nullptr;
    FObj = nullptr;
    FCurrentObject = nullptr;
    FCurrentTextObject = nullptr;
    FStartInspObject = nullptr;
    FEndInspObject = nullptr;
    Options = {};
    FFormat = 0;
    FModified = false;
    FHyperlink.clear();
    FHyperlinkName.clear();
    FIsNull = wpFieldDefault;
    // The holder may own the object FObj pointed to; FObj is already cleared above, so no pointer
    // to the freed object remains.
    FImageHolder.reset();
}

TWPTextObjType TWPMMInsertTextContents::ObjType() const {
    return FStartInspObject ? FStartInspObject->ObjType() : TWPTextObjType(0);
}

// Opening and closing object are changed together so that the pair keeps one type; a missing one
// is skipped.
void TWPMMInsertTextContents::SetObjType(TWPTextObjType value) {
    if (FStartInspObject) FStartInspObject->SetObjType(value);
    if (FEndInspObject) FEndInspObject->SetObjType(value);
}

// A null object takes the replacement back to "no change" but still marks the contents as
// modified.
void TWPMMInsertTextContents::SetObj(TWPObject* value) {
    FObj = value;
    FReplaceMode = value ? wpconObject : wpconNoChange;
    FModified = true;
}

// The bytes of a set value come back as stored, while wide text and the field's old text are
// encoded on the way out, where characters outside the code page are lost without notice.
QByteArray TWPMMInsertTextContents::StringValueBytes() const {
    if (FReplaceMode == wpconStringValue || FReplaceMode == wpconObjectParams) return FText;
    if (FReplaceMode == wpconWideStringValue) return EncodeValue(FWideText, FCodePage, nullptr);
    return EncodeValue(OldText(), FCodePage, nullptr);
}

// Without a set text, which includes the object and stream modes, the answer is the text the field
// had before the merge.
QString TWPMMInsertTextContents::StringValue() const {
    if (FReplaceMode == wpconStringValue || FReplaceMode == wpconObjectParams)
        return DecodeValue(FText, FCodePage);
    if (FReplaceMode == wpconWideStringValue) return FWideText;
    return OldText();
}

void TWPMMInsertTextContents::SetStringValue(const QByteArray& value) {
    FText = value;
    // For a check box field the text is meant for the object's parameters, not for insertion as
    // text, hence the other mode.
    FReplaceMode = Options.contains(mmHandleFORMCHECKBOX) ? wpconObjectParams : wpconStringValue;
    FModified = true;
}

// Encodes the text and leaves mode and modified mark to the byte overload. With code page 0, "Ω"
// is stored as "?" in FText, while FWideText keeps the "Ω".
void TWPMMInsertTextContents::SetStringValue(const QString& value) {
    bool lossy = false;
    SetStringValue(EncodeValue(value, FCodePage, &lossy));
    // The wide text of the same field wins when the value is inserted: a
    // text the code page cannot hold goes in whole.
    if (lossy) FWideText = value;
}

void TWPMMInsertTextContents::SetCurrencyValue(double value) {
    // Two decimals, fixed, "." and no grouping, whatever the locale says.
    SetStringValue(QByteArray::number(value, 'f', 2));
    // The byte setter chooses the parameter mode for a check box field; an amount is always to be
    // inserted as text, so that choice is undone here. 12.5 arrives as "12.50".
    if (FReplaceMode == wpconObjectParams) FReplaceMode = wpconStringValue;
}

QString TWPMMInsertTextContents::WideStringValue() const {
    if (FReplaceMode == wpconStringValue) return DecodeValue(FText, FCodePage);
    if (FReplaceMode == wpconWideStringValue) return FWideText;
    return OldText();
}

void TWPMMInsertTextContents::SetWideStringValue(const QString& value) {
    FWideText = value;
    FReplaceMode = wpconWideStringValue;
    FModified = true;
}

// A check box keeps its state in the parameters of the current object, other fields have their
// text between the two marks. Without the object the answer is empty.
QString TWPMMInsertTextContents::OldText() const {
    if (Options.contains(mmHandleFORMCHECKBOX))
        return FCurrentTextObject ? FCurrentTextObject->Params() : QString();
    return FStartInspObject ? FStartInspObject->EmbeddedText() : QString();
}

// Writes the field's present content as RTF. The result is empty when a mark has no paragraph, the
// marks lie in different blocks, no suitable writer exists or the writing fails, so a caller
// cannot tell these cases from each other.
QByteArray TWPMMInsertTextContents::OldFormattedText() const {
    TWPTextObj* opening = FStartInspObject;
    TWPTextObj* closing = FEndInspObject;
    TParagraph* spar = opening ? opening->ParentPar() : nullptr;
    TParagraph* epar = closing ? closing->ParentPar() : nullptr;
    if (!FDataCollection || !spar || !epar) return {};
    // The walk selected the field's text; the writer is made here for that
    // range so that no per-field search of the whole document confirms the
    // paragraphs (the document's selection save does, which made the merge
    // quadratic).
    TWPRTFDataBlock* block = spar->RTFDataBlock();
    if (!block || epar->RTFDataBlock() != block) return {};
    const QString format = QStringLiteral("RTF");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        const TVerboraReaderWriterClass* cls = FDataCollection->GetWriterClass(format, QString());
        if (!cls || !cls->Create) return {};
        std::unique_ptr<TVerboraReaderWriter> made = cls->Create(FDataCollection);
        // The options set below belong to the text writer class, so a writer of another kind is
        // given up here; made still owns and frees it.
        auto* writer = dynamic_cast<TWPCustomTextWriter*>(made.get());
        if (!writer) return {};
        writer->SetOptions(format);
        TWPRTFProps* props = FDataCollection->RTFProps();
        if (props && props->ParStyles() &&
            props->ParStyles()->LockMode().contains(wpNeverWriteStyles))
            writer->Switches.FOptNoStyles = true;
        writer->FStoreOptions = TStoreOptions{soDontWriteOpenTagsAutsideOfStartPar};
        writer->_body = block;
        writer->WriteOnlySelection = true;
        writer->WriteCellSelection = false;
        // The range starts one position behind the opening mark and ends at the closing one, which
        // leaves both out: marks at 3 and 9 in one paragraph give 4 to 9.
        const int32_t spos = opening->ParentPosInPar() + 1, epos = closing->ParentPosInPar();
        // The event gets the writer fully set up and before the first byte is written, so that a
        // handler can still adjust it or write ahead into the buffer.
        if (FDataCollection->BeforeSaveToStream)
            FDataCollection->BeforeSaveToStream(FDataCollection, writer, &buffer, block, spar, epar,
                                                spos, epos);
        if (!writer->WriteText(&buffer, block, spar, epar, spos, epos)) return {};
    } catch (...) {
        // Without an RTF writer there is nothing to show.
        return {};
    }
    return bytes;
}

// The name is split at its first dot only: "Orders.Item.Name" has the field part "ITEM.NAME" and
// the dataset part "ORDERS". Without a dot the whole name is the field part.
QString TWPMMInsertTextContents::FieldnamePart() const {
    const qsizetype dot = FName.indexOf(QLatin1Char('.'));
    return (dot < 0 ? FName : FName.mid(dot + 1)).toUpper();
}

QString TWPMMInsertTextContents::DatasetnamePart() const {
    const qsizetype dot = FName.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : FName.left(dot).toUpper();
}

bool TWPMMInsertTextContents::DatasetIs(const QString& name) const {
    const qsizetype dot = FName.indexOf(QLatin1Char('.'));
    // A name without a dataset part matches only the empty dataset name.
    if (dot < 0) return name.isEmpty();
    return FName.left(dot).compare(name, Qt::CaseInsensitive) == 0;
}

QIODevice* TWPMMInsertTextContents::Stream() const {
    return FStream.get();
}

// The whole stream is copied, so the source may be closed or freed afterwards; LoadTextFromFile
// depends on this because its file ends with the call. A null source still selects the stream
// mode, with empty content.
void TWPMMInsertTextContents::LoadTextFromStream(QIODevice* s) {
    QByteArray bytes = s ? s->readAll() : QByteArray();
    auto buffer = std::make_unique<QBuffer>();
    // The data must go in before the open, as QBuffer ignores setData while it is open.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    FStream = std::move(buffer);
    FReplaceMode = wpconStream;
    FModified = true;
}

bool TWPMMInsertTextContents::LoadTextFromFile(const QString& FileName) {
    QFile file(FileName);
    // A file that does not open leaves the earlier value and mode untouched.
    if (!file.open(QIODevice::ReadOnly)) return false;
    LoadTextFromStream(&file);
    return true;
}

// Inserts a new text object at the caret and returns it, or nullptr when there is no caret
// paragraph or the insertion fails. The paragraph is marked for a new layout, and the caret moves
// one position on because the object takes up one place in the text.
TWPTextObj* TWPMMInsertTextContents::InputTextFieldName(const QString& FieldName,
                                                        const QString& FieldMask,
                                                        const QString& FieldParams) {
    TWPRTFDataCursor* cur = FDataCollection ? FDataCollection->Cursor() : nullptr;
    TParagraph* par = cur ? cur->active_paragraph : nullptr;
    if (!par) return nullptr;
    const int32_t pos = std::clamp(cur->active_posinpar, 0, par->CharCount);
    TWPTextObj* obj =
        par->InsertNewObject(pos, wpobjTextObject, false, false, FAttr->CharAttr() & 0x00FFFFFFu);
    if (!obj) return nullptr;
    obj->SetName(FieldName);
    obj->SetSource(FieldMask);
    if (!FieldParams.isEmpty()) obj->SetParams(FieldParams);
    par->prop.insert(paprMustInit);
    par->prop.insert(paprMustReformat);
    cur->MoveTo(par, pos + 1, false);
    return obj;
}

// Sets the state of the check box in the field or, when the current object is none, inserts a new
// one with "1" or "0" as its parameter. The new object becomes the current one, so a second call
// changes it instead of inserting another. Other conversion modes do nothing.
void TWPMMInsertTextContents::SetBoolean(bool value, TWPMMBooleanConversion mode) {
    if (mode != wpcvFormCheckbox) return;
    if (FCurrentTextObject && FCurrentTextObject->IsFORMCHECKBOX()) {
        SetFormCheckboxState(FCurrentTextObject, value);
        return;
    }
    FCurrentTextObject = InputTextFieldName(QString::fromLatin1(WPFieldFORMCHECKBOX), QString(),
                                            value ? QStringLiteral("1") : QStringLiteral("0"));
}

// False stands both for an unchecked box and for a field without one.
bool TWPMMInsertTextContents::GetBoolean(TWPMMBooleanConversion mode) const {
    if (mode != wpcvFormCheckbox || !FCurrentTextObject || !FCurrentTextObject->IsFORMCHECKBOX())
        return false;
    return GetFormCheckboxState(FCurrentTextObject, true);
}

// Loads a picture through load, either into the image the field already has or into a temporary
// object. Both loaders share it and differ in load and in minimumRule, which only the file loader
// sets. True means that a picture was loaded.
bool TWPMMInsertTextContents::LoadImage(const std::function<bool(TWPTextObj*)>& load, int32_t w,
                                        int32_t h, bool minimumRule) {
    TWPTextObj* image = FCurrentTextObject;
    // An image object, also one that holds no picture yet.
    if (image && (image->ObjType() == wpobjImage || image->IsImage())) {
        // Both sizes must be below -1 for this. With -500 and -300, a present picture of 400 by
        // 600 gives 500 by 600: the width is raised to its minimum, the height already exceeds it.
        // Any other negative size takes the present measure below.
        if (minimumRule && w < -1 && h < -1) {
            // Negative sizes below -1 are minimums of the present size.
            w = image->Width() < -w ? -w : image->Width();
            h = image->Height() < -h ? -h : image->Height();
        }
        if (w < 0) w = image->Width();
        if (h < 0) h = image->Height();
        // The sizes are settled before the load, because they refer to the picture shown so far;
        // the object is fetched after it, to get the one the load left in place.
        const bool loaded = load(image);
        TWPObject* object = image->ObjRef();
        if (loaded && object) {
            object->ScaleWH(w, h, false);
            // The image takes its size back from the scaled object, so the two agree even if the
            // scaling did not meet the request exactly.
            image->SetWidth(object->WidthTW());
            image->SetHeight(object->HeightTW());
        } else if (object) {
            // After a failed load the old picture is emptied rather than left standing as if it
            // were the new one. The object still becomes the field's value, and the result is
            // false.
            object->Clear();
        }
        // The field's own object: the walk inserts nothing new.
        FObj = object;
        FCurrentObject = object;
        FReplaceMode = object ? wpconObject : wpconNoChange;
        FModified = true;
        if (minimumRule) Options.erase(mmDeleteUntilFieldEnd);
        return loaded && object;
    }
    // No image in the field: a temporary object loads the file for the
    // document, and its embedded object is what the walk inserts.
    FImageHolder = std::make_unique<TWPTextObj>();
    FImageHolder->SetObjType(wpobjImage);
    if (!load(FImageHolder.get()) || !FImageHolder->ObjRef()) {
        FImageHolder.reset();
        return false;
    }
    TWPObject* object = FImageHolder->ObjRef();
    // There is no earlier picture to compare with here, so a negative size, even one below -1,
    // simply means the picture's own size.
    if (w < 0) w = object->ContentsWidth();
    if (h < 0) h = object->ContentsHeight();
    object->ScaleWH(std::abs(w), std::abs(h), false);
    // FObj only borrows the object; FImageHolder owns it and has to stay alive until the walk has
    // inserted it.
    FObj = object;
    FReplaceMode = wpconObject;
    FModified = true;
    if (minimumRule) Options.erase(mmDeleteUntilFieldEnd);
    return true;
}

bool TWPMMInsertTextContents::LoadImageFromFile(const QString& FileName, int32_t w, int32_t h) {
    return LoadImage(
        [&](TWPTextObj* obj) { return obj->LoadObjFromFile(FileName, FDataCollection); }, w, h,
        true);
}

bool TWPMMInsertTextContents::LoadImageFromStream(QIODevice* ImageData, const QString& FileExt,
                                                  int32_t w, int32_t h) {
    // The lambda captures by reference, which holds because LoadImage calls it before returning
    // and does not keep it.
    return LoadImage(
        [&](TWPTextObj* obj) {
            return obj->LoadObjFromStream(FileExt, ImageData, FDataCollection);
        },
        w, h, false);
}

// Only raises a flag in the document's engine parameters; the value set so far stays as it is.
void TWPMMInsertTextContents::Abort() {
    if (FDataCollection) FDataCollection->RTFEngineParams.AbortMerge = true;
}

// Recognises formatted text by how it begins, in any case; even one blank in front makes it plain
// text.
bool IsFormattedMergeValue(const QString& value) {
    return value.startsWith(QLatin1String("{\\rtf"), Qt::CaseInsensitive) ||
           value.startsWith(QLatin1String("<html>"), Qt::CaseInsensitive) ||
           value.startsWith(QLatin1String("<!Verbora_Format"), Qt::CaseInsensitive);
}

QString MergeTrimValue(const QString& value, TWPMailMergeContinueOptions options) {
    if (value.isEmpty() || !(options.contains(mmMergeTrim) || options.contains(mmMergeTrimSpaces)))
        return value;
    QString s = value;
    if (options.contains(mmMergeTrim)) {
        qsizetype a = 0, b = s.size();
        // Every code up to 32 counts as blank here, so tabs, line ends and other control
        // characters at both ends go too, while a no-break space stays.
        while (a < b && s[a].unicode() <= 32)
            ++a;
        while (b > a && s[b - 1].unicode() <= 32)
            --b;
        s = s.mid(a, b - a);
    }
    // Shrinks each run of blanks to its first character. CR and LF are kept and end a run, so
    // lines survive: "a", two blanks, LF, two blanks, "b" keeps one blank on each side of the LF.
    // A run that starts with a tab leaves the tab.
    if (options.contains(mmMergeTrimSpaces)) {
        QString out;
        out.reserve(s.size());
        bool inRun = false;
        for (QChar ch : s) {
            const char16_t u = ch.unicode();
            if (u == 13 || u == 10) {
                out += ch;
                inRun = false;
            } else if (u <= 32) {
                if (!inRun) out += ch;
                inRun = true;
            } else {
                out += ch;
                inRun = false;
            }
        }
        s = out;
    }
    return s;
}

} // namespace verbora
