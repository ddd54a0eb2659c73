#pragma once
// TWPAbstractSuperMerge: what a document and an editor know of a report
// engine that uses the document as its template (source). The report
// engine itself derives from it.
#include <QString>

#include <functional>

namespace verbora {

class TWPRTFDataCollectionBase;
class TParagraph;
class TWPMMInsertTextContents;

// Asked for the text of a merge field: the sender, the field's name and the
// holder that receives the value.
using TWPMailMergeGetTextEvent =
    std::function<void(void* Sender, const QString& inspname, TWPMMInsertTextContents* Contents)>;

class TWPAbstractSuperMerge {
public:
    TWPAbstractSuperMerge() = default;
    virtual ~TWPAbstractSuperMerge();
    TWPAbstractSuperMerge(const TWPAbstractSuperMerge&) = delete;
    TWPAbstractSuperMerge& operator=(const TWPAbstractSuperMerge&) = delete;

    // In their order. The source document is going away: forget it without
    // touching it.
    virtual void ForgetSource() = 0;
    virtual TWPRTFDataCollectionBase* GetSource() = 0;
    virtual TWPRTFDataCollectionBase* GetDestination() = 0;
    virtual void SetSource(TWPRTFDataCollectionBase* x) = 0;
    virtual void SetDestination(TWPRTFDataCollectionBase* x) = 0;
    // The cursor entered or left a band paragraph of the source.
    virtual void EnterBand(TParagraph* Band) = 0;
    virtual void LeaveBand(TParagraph* Band) = 0;

    TWPMailMergeGetTextEvent _InternalOnMailMergeGetText;
};

} // namespace verbora
