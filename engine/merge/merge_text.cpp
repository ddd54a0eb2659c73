#include "engine/merge/merge_text.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/text_writer.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/paragraph.h"

#include <QBuffer>

#include <climits>
#include <memory>

namespace verbora {

TWPMMInsertTextContents::TWPMMInsertTextContents(TWPRTFDataCollectionBase* Document,
                                                 TWPTextObj* Field)
    : FDocument(Document), FField(Field) {}

QString TWPMMInsertTextContents::OldText() const {
    return FField ? FField->EmbeddedText() : QString();
}

QByteArray TWPMMInsertTextContents::OldFormattedText() const {
    TWPTextObj* closing = FField ? FField->EndTag() : nullptr;
    TParagraph* spar = FField ? FField->ParentPar() : nullptr;
    TParagraph* epar = closing ? closing->ParentPar() : nullptr;
    if (!FDocument || !spar || !epar) return {};
    // The walk hands over live paragraphs of one block: the writer is made
    // here so that no per-field search of the whole document confirms them
    // (the document's section save does, which made the merge quadratic).
    TWPRTFDataBlock* block = spar->RTFDataBlock();
    if (!block || epar->RTFDataBlock() != block) return {};
    const QString format = QStringLiteral("RTF");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        const TVerboraReaderWriterClass* cls = FDocument->GetWriterClass(format, QString());
        if (!cls || !cls->Create) return {};
        std::unique_ptr<TVerboraReaderWriter> made = cls->Create(FDocument);
        auto* writer = dynamic_cast<TWPCustomTextWriter*>(made.get());
        if (!writer) return {};
        writer->SetOptions(format);
        TWPRTFProps* props = FDocument->RTFProps();
        if (props && props->ParStyles() &&
            props->ParStyles()->LockMode().contains(wpNeverWriteStyles))
            writer->Switches.FOptNoStyles = true;
        writer->FStoreOptions = TStoreOptions{soDontWriteOpenTagsAutsideOfStartPar};
        writer->_body = block;
        writer->WriteOnlySelection = true;
        writer->WriteCellSelection = false;
        const int32_t spos = FField->ParentPosInPar() + 1, epos = closing->ParentPosInPar();
        if (FDocument->BeforeSaveToStream)
            FDocument->BeforeSaveToStream(FDocument, writer, &buffer, block, spar, epar, spos, epos);
        if (!writer->WriteText(&buffer, block, spar, epar, spos, epos)) return {};
    } catch (...) {
        // Without an RTF writer there is nothing to show.
        return {};
    }
    return bytes;
}

void TWPMMInsertTextContents::SetStringValue(const QString& value) {
    FStringValue = value;
    FModified = true;
}

bool IsFormattedMergeValue(const QString& value) {
    return value.startsWith(QLatin1String("{\\rtf"), Qt::CaseInsensitive) ||
           value.startsWith(QLatin1String("<html>"), Qt::CaseInsensitive) ||
           value.startsWith(QLatin1String("<!Verbora_Format"), Qt::CaseInsensitive);
}

bool TWPMMInsertTextContents::ApplyFormatted() {
    TWPTextObj* closing = FField->EndTag();
    TParagraph* par = FField->ParentPar();
    TParagraph* endPar = closing->ParentPar();
    if (!FDocument || !par || !endPar) return false;
    const int32_t pos = FField->ParentPosInPar();
    const uint32_t word = pos < int32_t(par->CharAttr.size()) ? par->CharAttr[size_t(pos)] : 0;
    // Parsed before anything is removed: a value no reader takes leaves
    // the field as it was (the reader's exception travels on).
    QByteArray bytes = FStringValue.toLatin1();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader by the value's start, so that "{\RTF" in capitals is read
    // as RTF too (the detection by content knows the lower case only).
    const QString format = FStringValue.startsWith(QLatin1Char('{'))   ? QStringLiteral("RTF")
                           : FStringValue.startsWith(QLatin1String("<!")) ? QStringLiteral("VERBORA")
                                                                          : QStringLiteral("HTML");
    TWPRTFDataBlock* loaded =
        FDocument->LoadRTFDataBlock(&buffer, format, QString(), word & 0x00FFFFFFu);
    if (!loaded) return false;
    if (!FDocument->ClearTextInbetween(par, pos + 1, endPar, closing->ParentPosInPar())) {
        FDocument->DeleteRTFData(loaded);
        return false;
    }
    // Found again: the deletion may have moved the opening object.
    par = FField->ParentPar();
    if (!par) {
        FDocument->DeleteRTFData(loaded);
        return false;
    }
    TParagraph* first = loaded->_FFirstPar();
    if (first && !first->NextPar() && !first->ChildPar() &&
        first->ParagraphType() == wpIsSTDPar) {
        // One paragraph of text (the usual answer): its characters go into
        // the field where it stands; only this paragraph needs a new layout.
        par->Insert(FField->ParentPosInPar() + 1, first, INT_MAX);
        par->prop.insert(paprMustInit);
        par->prop.insert(paprMustReformat);
        if (TWPRTFDataBlock* b = par->RTFDataBlock()) b->InvalidatePositionCaches();
        FDocument->DeleteRTFData(loaded);
        return true;
    }
    int32_t last = 0;
    FDocument->InsertRTFData(loaded, par->RTFDataBlock(), par, FField->ParentPosInPar() + 1, last,
                             false, false);
    return true;
}

bool TWPMMInsertTextContents::Apply() {
    if (!FModified || !FField || !FField->EndTag()) return false;
    if (IsFormattedMergeValue(FStringValue)) return ApplyFormatted();
    if (FField->EmbeddedText() == FStringValue) return false;
    FField->SetEmbeddedText(FStringValue);
    return true;
}

bool MergeBlockText(TWPRTFDataBlock* Block, bool EnumOnly, TWPTextObjType MergeObjType,
                    const QString& FieldCommand, const QString& FieldName,
                    const TWPMergeCallback& Callback) {
    if (!Block || !Block->DataCollection()) return false;
    TWPRTFDataCollectionBase* doc = Block->DataCollection();
    bool changed = false;
    // The walk goes on from the field just handled: behind its closing tag
    // when its text was replaced (fields inside the old text are gone),
    // else behind its opening tag.
    TParagraph* p = Block->_FFirstPar();
    int32_t i = 0;
    while (p) {
        if (doc->RTFEngineParams.AbortMerge) break;
        if (i >= p->CharCount || !p->HasObjects(false, TWPTextObjTypes{MergeObjType})) {
            p = p->Next();
            i = 0;
            continue;
        }
        TWPTextObj* obj = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
        if (!obj || obj->ObjType() != MergeObjType || !obj->IsOpening() ||
            (!FieldName.isEmpty() && !obj->CompareName(FieldName)) ||
            (!FieldCommand.isEmpty() && !obj->CompareSource(FieldCommand))) {
            ++i;
            continue;
        }
        TWPMMInsertTextContents contents(doc, obj);
        if (Callback) Callback(obj->Name(), &contents);
        TParagraph* at = obj->ParentPar();
        if (!at) break; // the handler took the field out: the walk cannot go on safely
        p = at;
        i = obj->ParentPosInPar() + 1;
        if (!EnumOnly && contents.Apply()) {
            changed = true;
            if (TWPTextObj* closing = obj->EndTag(); closing && closing->ParentPar()) {
                p = closing->ParentPar();
                i = closing->ParentPosInPar() + 1;
            }
        }
    }
    return changed;
}

} // namespace verbora
