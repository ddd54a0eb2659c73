#pragma once
// TVERBORAReader: reads the program's own tag format into a document: the
// loaded body, headers and footers, page settings, default attributes,
// variables, numbering and paragraph styles, paragraphs with their
// character attributes and text objects. It repairs damaged tables and
// reports the repairs through the document's status messages and the
// reader's problem list; it never stops on content.
#include "engine/document/text_reader.h"
#include "engine/model/paragraph.h"
#include "engine/model/stored_char_attr_interface.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

namespace verbora {

class TWPCustomHTMLTag;
class TWPRTFStyleElement;
class TWPRTFExtraDataItem;
struct TWPObjectClass;

class TVERBORAReader : public TWPCustomTextReader {
public:
    explicit TVERBORAReader(TWPRTFDataCollectionBase* RTFDataCollection);
    ~TVERBORAReader() override;

    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);
    static bool AcceptsContents(const QByteArray& Head);

    TWPRTFDataBlock* Parse(QIODevice* datastream) override;
    // Top-level paragraphs follow the last one made, without a walk over
    // the block for each.
    TParagraph* NewParagraph(int32_t Capacity) override;

    int32_t LoadingVerboraVersion = 0;
    bool OptAddOutlineLevels() const { return Switches.FOptAddOutlineLevels; }
    void SetOptAddOutlineLevels(bool v) { Switches.FOptAddOutlineLevels = v; }

private:
    // An opening half of a pair read from a "begin" (or an opening
    // "txtobj") under the number the file gave it.
    struct TagEntry {
        int32_t OldTag = 0;
        int32_t NewTag = 0;
        // The opening object; none when it was discarded or its paragraph
        // has been deleted since.
        TWPTextObj* Obj = nullptr;
        // A merge field left out under "-nomergefields".
        bool Discarded = false;
        // The entry before this one with the same old tag, or -1.
        int32_t PrevSameTag = -1;
    };
    void AddTagEntry(int32_t oldTag, TWPTextObj* obj);
    int32_t LatestTagEntry(int32_t oldTag) const;
    void PopTagEntry();
    void EndPair(TWPCustomHTMLTag& tag);

    void ForgetParagraph(TParagraph* par) override;
    void ReportInputEnd();
    bool LooksLikeNoiseOnly() const;

    void ReadText(int32_t c);
    void ReadEntity();
    void ReadNumericReference();
    void ReadElement();
    void DataModeChar(int32_t c);
    void Dispatch(TWPCustomHTMLTag& tag);
    void Standalone(TWPCustomHTMLTag& tag, const QString& name);
    void Opening(TWPCustomHTMLTag& tag, const QString& name);
    void Closing(TWPCustomHTMLTag& tag, const QString& name);

    void StartParagraph(TWPCustomHTMLTag& tag, TWPParagraphType type, bool cell);
    void ApplyParagraphAttributes(TWPCustomHTMLTag& tag, TParagraph* par);
    void RepairTableRow();
    void Report(const char* msg);
    void Report(const QString& text);
    void EndParagraphElement();

    // Normalised attribute value as text and as the attribute text forms'
    // UTF-8 bytes.
    QString Normalized(TWPCustomHTMLTag& tag, const char* name) const;
    QByteArray AttrText(TWPCustomHTMLTag& tag, bool& abbreviated) const;
    int32_t MapNumberStyleRef(TWPCustomHTMLTag& tag, TWPTextStyle* set);

    // Text objects.
    std::unique_ptr<TWPTextObj> NewObject(TWPCustomHTMLTag& tag);
    TWPTextObj* AttachObject(std::unique_ptr<TWPTextObj> obj, int32_t ch, char16_t fallback,
                             TWPCustomHTMLTag* tag = nullptr);
    void ObjectDataStart(TWPCustomHTMLTag& tag);
    void EmbedObjectData();
    // The class for an object's "type": a registered class of that name,
    // else the class registered for it as an extension.
    const TWPObjectClass* ObjectClassForType(const QString& type);
    // Tells of an unknown class once per load.
    void ReportUnknownClass(const QString& type);
    QSet<QString> FReportedClasses;

    void ReadStandardFont(const QString& text);
    void ReadNumberStyle(TWPCustomHTMLTag& tag);
    void ReadParStyle(TWPCustomHTMLTag& tag);
    void ReadCharStyle(TWPCustomHTMLTag& tag);
    void ReadBlockElement(TWPCustomHTMLTag& tag);
    void ReadVariable(TWPCustomHTMLTag& tag, bool opening);
    void NewSection(TWPCustomHTMLTag& tag);

    bool LoadedBodyOnly() const;
    bool LoadOption(int bit) const { return (FLoadOptions & (1u << bit)) != 0; }

    // Definition tables keyed by the numbers of the file: a number like
    // 2000000000 costs one entry, never an array of that size.
    QHash<int32_t, uint32_t> FCharAttrNr;
    QHash<int32_t, TWPRTFStyleElement*> FParStyleNr;
    // The pairs in the order their openings were found, the latest entry
    // of each old tag and the entry of each opening object: an "end" finds
    // its opening half without a walk over the map.
    std::vector<TagEntry> FTagMap;
    QHash<int32_t, int32_t> FLatestTagEntry;
    QHash<const TWPTextObj*, int32_t> FTagEntryOfObject;
    std::vector<std::pair<int32_t, int32_t>> FSectionMap; // (new id, id in the file)

    // Data mode: the object, editor or variable whose data follows.
    bool FDataMode = false;
    QByteArray FData;
    bool FDataBinary = false;
    TWPTextObj* FDataObject = nullptr;
    QString FDataKind;
    QString FDataType;
    // The "editor" element being read: its class identifier and name, and
    // the object it belongs to (none for a paragraph's editor).
    QString FEditorClass;
    QString FEditorName;
    bool FEditorOfObject = false;
    void ApplyEditorData();

    TWPTextObj* FOpenMergeField = nullptr;
    QString FSkipElement;
    int32_t FSkipDepth = 0;
    bool FSectionStarted = false;
    // The last top-level paragraph made in the current block.
    TParagraph* FLastTopPar = nullptr;
    // The empty paragraph a "newsection" element made: the next paragraph
    // element fills it instead of nesting inside it.
    TParagraph* FSectionPar = nullptr;

    // What is open when the input ends: paragraphs made by their elements
    // and not closed yet, the block "element", a "txtobj" or "editor" and a
    // "stylesheet", "numberstyles" or "variables" section.
    QSet<const TParagraph*> FOpenElementPars;
    bool FInBlockElement = false;
    QString FOpenDataElement;
    QString FOpenSection;
    // The end of the input has been reported already (object data cut).
    bool FInputEndReported = false;
    // A paragraph was made since the parse began; the input ended inside
    // a tag.
    bool FParagraphMade = false;
    bool FTagCut = false;
    // Characters read outside tags and object data, and the control
    // characters among them that no text file holds.
    int64_t FPlainChars = 0;
    int64_t FStrayControls = 0;
};

} // namespace verbora
