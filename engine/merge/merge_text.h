#pragma once
// Field merge: the walk over one text block that finds every field (a pair
// of text objects of one type around the field's text), asks the merge
// events for the field's value through a value holder and puts the answer
// in place: plain text, formatted text read by a format reader, an embedded
// object, a hyperlink or new check-box parameters. The walk's code is in
// merge_walk.cpp, the holder's in merge_text.cpp.
#include "engine/model/stored_char_attr_interface.h"
#include "engine/model/text_obj.h"
#include "platform/enum_set.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;

namespace verbora {

class TParagraph;
class TWPObject;
class TWPRTFDataBlock;
class TWPRTFDataCollectionBase;
class TWPCustomTextReader;

// What a merge walks and tells. wpmergeAllTexts and wpDontCallChanging are
// read by the editor's callers; the walk reads wprequireMergeFlag (only
// opening objects flagged wpobjUseForMailmerge are fields).
enum TWPMergeTextOption : int {
    // Every text block, not only the displayed one.
    wpmergeAllTexts,
    wprequireMergeFlag,
    // No change notification before merging.
    wpDontCallChanging,
};
using TWPMergeTextOptions = kesto::platform::EnumSet<TWPMergeTextOption>;

// Which value replaces the field's text.
enum TWPMMInsertTextContentsReplaceMode : int {
    wpconNoChange = 0,
    wpconStringValue = 1,
    wpconWideStringValue = 2,
    wpconObject = 3,
    wpconStream = 4,
    // The text becomes the parameters of a check-box object.
    wpconObjectParams = 5,
};

// The null state an event reports for a field.
enum TWPMMInsertTextContentsNull : int {
    wpFieldDefault = 0,
    wpFieldIsUnknown = 1,
    wpFieldIsNull = 2,
    wpFieldIsZero = 3,
    wpFieldIsDefined = 4,
};

enum TWPMMBooleanConversion : int { wpcvFormCheckbox };

// Per-field switches, in bit order. The events and the field commands set
// them; the flags marked "carried" are kept for the caller and not acted on
// by the walk.
enum TWPMailMergeContinueOption : int {
    mmStopNow,                    // carried
    mmMergeTrim,                  // plain values lose control chars and blanks at both ends
    mmUseFirstLoadedParProps,     // the field's paragraph takes the first loaded one's props
    mmUseFirstLoadedParPropsAuto, // the same when only blanks precede the field
    mmUseFirst_AlsoBorders,       // with the two above: borders and keep flags too
    mmIgnoreNewParAttr,           // loaded paragraphs take the field paragraph's attributes
    mmIgnoreNewCharAttr,          // loaded paragraphs take the field's character attributes
    mmIgnoreLoadedFonts,          // "-ignorefonts,"
    mmIgnoreLoadedFontSize,       // "-ignorefontsize,"
    mmIgnoreLoadedFontStyles,     // "-ignorefontstyle,"
    mmMergeAsRTF,                 // a string value is read as "RTF"
    mmMergeAsHTML,                // ... as "HTML"
    mmMergeAsVERBORA,             // ... as "VERBORA"
    mmSkipSpacesBehind,           // carried
    mmInsertObject,               // carried
    mmDeleteEmptyParagraph,       // carried
    mmDeleteUntilFieldEnd,        // carried; LoadImageFromFile clears it
    mmDeleteThisField,            // the field's objects go once the value is in place
    mmDontUseLoadedParTabs,       // the property copy leaves the tab stops
    mmDontUseLoadedParStyle,      // the property copy leaves the style
    mmMergeTrimSpaces,            // runs of blanks collapse to their first character
    mmHandleFORMCHECKBOX,         // the field holds a check box: strings become its params
};
using TWPMailMergeContinueOptions = kesto::platform::EnumSet<TWPMailMergeContinueOption>;
// The name the editor's callers have used for the set.
using TWPMMInsertTextOptions = TWPMailMergeContinueOptions;

class TWPMMInsertTextContents;

// The merge event: Sender is the walk's SenderForCallBack.
using TWPMailMergeGetTextEvent =
    std::function<void(void* Sender, const QString& inspname, TWPMMInsertTextContents* Contents)>;
// The class of the holder a walk makes: a factory given the document.
using TWPMMInsertTextContentsClass =
    std::function<std::unique_ptr<TWPMMInsertTextContents>(TWPRTFDataCollectionBase*)>;

// The value holder: one per walk, cleared before each field.
class TWPMMInsertTextContents {
public:
    explicit TWPMMInsertTextContents(TWPRTFDataCollectionBase* aDataCollection);
    virtual ~TWPMMInsertTextContents();
    TWPMMInsertTextContents(const TWPMMInsertTextContents&) = delete;
    TWPMMInsertTextContents& operator=(const TWPMMInsertTextContents&) = delete;
    // Back to the state before a field; CodePage keeps its value.
    virtual void Clear();

    TWPRTFDataCollectionBase* DataCollection() const { return FDataCollection; }
    TWPRTFDataBlock* DataBlock() const { return FDataBlock; }
    void SetDataBlock(TWPRTFDataBlock* block) { FDataBlock = block; }
    TWPStoredCharAttrInterface* MergeAttr() const { return FAttr.get(); }
    TParagraph* MergePar() const { return FMergePar; }
    int32_t MergeParPos() const { return FMergeParPos; }
    bool OldIsPlain() const { return FoldIsPlain; }
    // The attribute index of the opening object's character.
    uint32_t FirstCharAttr() const { return FFirstCharAttr; }

    // The opening object's type, 0 without one; setting changes both halves.
    TWPTextObjType ObjType() const;
    void SetObjType(TWPTextObjType value);

    TWPObject* Obj() const { return FObj; }
    void SetObj(TWPObject* value);
    // The 8-bit value, in CodePage (0: cp1252). The QString forms convert
    // through CodePage; a text the code page cannot hold is kept as the
    // wide text as well, so that nothing of it is lost.
    QByteArray StringValueBytes() const;
    QString StringValue() const;
    void SetStringValue(const QByteArray& value);
    void SetStringValue(const QString& value);
    void SetCurrencyValue(double value);
    QString WideStringValue() const;
    void SetWideStringValue(const QString& value);
    int32_t CodePage() const { return FCodePage; }
    void SetCodePage(int32_t value) { FCodePage = value; }
    TWPMailMergeContinueOptions Options;
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const QString& Command() const { return FCommand; }
    void SetCommand(const QString& value) { FCommand = value; }
    const QString& DisplayName() const { return FDisplayName; }
    void SetDisplayName(const QString& value) { FDisplayName = value; }
    int32_t Format() const { return FFormat; }
    void SetFormat(int32_t value) { FFormat = value; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    const QString& Hyperlink() const { return FHyperlink; }
    void SetHyperlink(const QString& value) { FHyperlink = value; }
    const QString& HyperlinkName() const { return FHyperlinkName; }
    void SetHyperlinkName(const QString& value) { FHyperlinkName = value; }
    TWPMMInsertTextContentsNull IsNull() const { return FIsNull; }
    void SetIsNull(TWPMMInsertTextContentsNull value) { FIsNull = value; }
    TWPMMInsertTextContentsReplaceMode ReplaceMode() const { return FReplaceMode; }
    void SetReplaceMode(TWPMMInsertTextContentsReplaceMode value) { FReplaceMode = value; }
    bool Readonly() const { return FReadonly; }
    void SetReadonly(bool value) { FReadonly = value; }

    // The field's present text: the check box's params with
    // mmHandleFORMCHECKBOX, else the text between the two objects.
    QString OldText() const;
    // The field's present contents written by the RTF writer; empty when no
    // RTF writer is registered.
    QByteArray OldFormattedText() const;
    // "Adr.Name": "NAME" and "ADR"; "Name": "NAME" and "".
    QString FieldnamePart() const;
    QString DatasetnamePart() const;
    bool DatasetIs(const QString& name) const;
    TWPObject* CurrentObject() const { return FCurrentObject; }
    TWPTextObj* CurrentTxtObject() const { return FCurrentTextObject; }
    TWPTextObj* StartInspObject() const { return FStartInspObject; }
    TWPTextObj* EndInspObject() const { return FEndInspObject; }
    // The insert-point character of the field.
    QChar c() const { return FInsertpointChar; }
    // The stream that a formatted value is read from (wpconStream).
    QIODevice* Stream() const;

    void LoadTextFromStream(QIODevice* s);
    bool LoadTextFromFile(const QString& FileName);
    // A single text object at the cursor with the field's attributes.
    TWPTextObj* InputTextFieldName(const QString& FieldName, const QString& FieldMask,
                                   const QString& FieldParams);
    void SetBoolean(bool value, TWPMMBooleanConversion mode);
    bool GetBoolean(TWPMMBooleanConversion mode) const;
    bool LoadImageFromFile(const QString& FileName, int32_t w, int32_t h);
    bool LoadImageFromStream(QIODevice* ImageData, const QString& FileExt, int32_t w, int32_t h);
    // Sets the document's abort flag: the walk ends after this field's
    // events.
    void Abort();

    // The report engine that made this holder, if any (not owned).
    void* _SuperMerge = nullptr;

private:
    friend class MergeWalk;
    bool LoadImage(const std::function<bool(TWPTextObj*)>& load, int32_t w, int32_t h,
                   bool minimumRule);

    TWPRTFDataCollectionBase* FDataCollection;
    TWPRTFDataBlock* FDataBlock = nullptr;
    std::unique_ptr<TWPStoredCharAttrInterface> FAttr;
    QString FWideText;
    bool FModified = false;
    TWPMMInsertTextContentsReplaceMode FReplaceMode = wpconNoChange;
    TWPTextObj* FStartInspObject = nullptr;
    TWPTextObj* FEndInspObject = nullptr;
    int32_t FCodePage = 0;
    QByteArray FText;
    TParagraph* FMergePar = nullptr;
    int32_t FMergeParPos = 0;
    bool FoldIsPlain = true;
    uint32_t FFirstCharAttr = 0;
    TWPObject* FObj = nullptr;
    std::unique_ptr<QIODevice> FStream;
    QString FName;
    QString FDisplayName;
    QString FCommand;
    int32_t FFormat = 0;
    TWPObject* FCurrentObject = nullptr;
    TWPTextObj* FCurrentTextObject = nullptr;
    QChar FInsertpointChar = QChar(0xAB);
    QString FHyperlink, FHyperlinkName;
    TWPMMInsertTextContentsNull FIsNull = wpFieldDefault;
    bool FReadonly = false;
    // The temporary object of an image load that had no image to load into.
    std::unique_ptr<TWPTextObj> FImageHolder;
};

// A merge value that is read as formatted text: it begins, in any case,
// with "{\rtf", "<html>" or "<!Verbora_Format".
bool IsFormattedMergeValue(const QString& value);

// Trims a plain value as mmMergeTrim and mmMergeTrimSpaces ask.
QString MergeTrimValue(const QString& value, TWPMailMergeContinueOptions options);

// The walk over one block (MergeText of the run-time block class). Readonly
// asks every event and changes nothing. Empty FieldName or FieldCommand
// match every field. StartPar none: the first paragraph; LastPar none: to
// the end. ContentsClass none: TWPMMInsertTextContents. True when at least
// one field changed.
// MergeDeletedDestPar, when given, tells whether a field removal deleted
// StartPar (the block's flag of the run-time block class).
bool MergeBlockText(TWPRTFDataBlock* Block, void* SenderForCallBack,
                    const TWPMailMergeGetTextEvent& CallBack, bool Readonly,
                    const QString& FieldName, const QString& FieldCommand, TParagraph* StartPar,
                    TParagraph* LastPar, const TWPMMInsertTextContentsClass& ContentsClass,
                    TWPTextObjType MergeObjType, TWPMergeTextOptions Options,
                    bool* MergeDeletedDestPar = nullptr);

// The reader's after-load callback for formatted field values: adjusts the
// field's paragraph and the loaded paragraphs as the holder's options ask.
// The holder is the reader's parameter object.
void DoMergeAfterLoadText(TWPRTFDataCollectionBase* RTFData, QIODevice* Stream,
                          TWPCustomTextReader* Reader, bool OnlyBodyText,
                          TWPRTFDataBlock*& LoadedText);

} // namespace verbora
