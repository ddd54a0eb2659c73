#pragma once
// The merge walk over one text block: every field of a type (merge fields,
// usually) is shown to a callback together with a contents object; what the
// callback puts into that object replaces the field's text, unless the walk
// only enumerates. The walk stops when the document's abort-merge flag is
// set.
#include "engine/model/text_obj.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace verbora {

class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;

// How a value goes into its field.
enum TWPMMInsertTextOption : int {
    // The paragraph attributes of inserted text are not taken over.
    mmIgnoreNewParAttr,
    // The text is replaced up to the end of the field, also across
    // paragraphs.
    mmDeleteUntilFieldEnd,
    // A value for a form check box sets its state instead of its text.
    mmHandleFORMCHECKBOX,
};
using TWPMMInsertTextOptions = kesto::platform::EnumSet<TWPMMInsertTextOption>;

// The contents object handed to the merge event for one field.
class TWPMMInsertTextContents {
public:
    TWPMMInsertTextContents(TWPRTFDataCollectionBase* Document, TWPTextObj* Field);
    TWPMMInsertTextContents(const TWPMMInsertTextContents&) = delete;
    TWPMMInsertTextContents& operator=(const TWPMMInsertTextContents&) = delete;

    // The opening tag of the field.
    TWPTextObj* Field() const { return FField; }
    QString FieldName() const { return FField ? FField->Name() : QString(); }
    // The field's present text, plain.
    QString OldText() const;
    // The field's present contents written as RTF; empty when no RTF
    // writer is registered.
    QByteArray OldFormattedText() const;
    TWPMMInsertTextOptions Options;
    // The answer; setting it marks the contents modified.
    QString StringValue() const { return FStringValue; }
    void SetStringValue(const QString& value);
    bool Modified() const { return FModified; }
    // The answer goes into the field (no undo is recorded here); true when
    // the text changed. A formatted answer (RTF, HTML or native text, known
    // by its start) is read and takes the place of the field's text.
    bool Apply();

private:
    bool ApplyFormatted();
    TWPRTFDataCollectionBase* FDocument;
    TWPTextObj* FField;
    QString FStringValue;
    bool FModified = false;
};

// A merge value that is read as formatted text: it begins, in any case,
// with "{\rtf", "<html>" or "<!Verbora_Format".
bool IsFormattedMergeValue(const QString& value);

using TWPMergeCallback =
    std::function<void(const QString& FieldName, TWPMMInsertTextContents* Contents)>;

// The walk over one block. Name and command filter the fields when they are
// not empty (compared as the text object compares them). True when the
// block changed.
bool MergeBlockText(TWPRTFDataBlock* Block, bool EnumOnly, TWPTextObjType MergeObjType,
                    const QString& FieldCommand, const QString& FieldName,
                    const TWPMergeCallback& Callback);

} // namespace verbora
