#include "engine/merge/merge_text.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/model/paragraph.h"

#include <QBuffer>

namespace verbora {

TWPMMInsertTextContents::TWPMMInsertTextContents(TWPRTFDataCollectionBase* Document,
                                                 TWPTextObj* Field)
    : FDocument(Document), FField(Field) {}

QString TWPMMInsertTextContents::OldText() const {
    return FField ? FField->EmbeddedText() : QString();
}

QByteArray TWPMMInsertTextContents::OldFormattedText() const {
    TWPTextObj* closing = FField ? FField->EndTag() : nullptr;
    if (!FDocument || !closing || !FField->ParentPar() || !closing->ParentPar()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        if (!FDocument->SaveSectionToStream(FField->ParentPar(), closing->ParentPar(),
                                            FField->ParentPosInPar() + 1, closing->ParentPosInPar(),
                                            &buffer, QStringLiteral("RTF"), QString()))
            return {};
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

bool TWPMMInsertTextContents::Apply() {
    if (!FModified || !FField || !FField->EndTag()) return false;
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
