#pragma once
// TVERBORAWriter: writes a document (or a selection of it) in the program's
// own tag format: the header, the document-wide definitions, one element
// per header, footer or other block, then the body's paragraphs as nested
// elements. Character attributes are defined once ("cs") at their first use
// and switched by short "c" elements.
#include "engine/document/text_writer.h"
#include "engine/model/stored_char_attr_interface.h"

#include <QHash>
#include <memory>
#include <unordered_map>
#include <vector>

namespace verbora {

class TWPRTFStyleElement;
class TWPTextObj;

class TVERBORAWriter : public TWPCustomTextWriter {
public:
    explicit TVERBORAWriter(TWPRTFDataCollectionBase* RTFDataCollection);
    ~TVERBORAWriter() override;

    static const TVerboraReaderWriterClass* Class();
    static bool AcceptsFormatName(const QString& Name);

    void SetOptions(const QString& optstr) override;
    bool WriteHeader() override;
    bool StartElement(TWPRTFDataBlock* Block) override;
    bool EndElement(TWPRTFDataBlock* Block) override;
    bool UpdateCharAttr(uint32_t CharAttrIndex) override;
    bool WriteParagraphStart(TParagraph* par, TWPParagraphType ParagraphType,
                             TWPTextStyle* Style) override;
    bool WriteParagraphEnd(TParagraph* par, TWPParagraphType ParagraphType, bool NeedNL) override;
    bool WriteLevelEnd(TParagraph* par) override;
    bool WriteHyphen() override;
    bool WriteFooter() override;
    bool WriteObject(TWPTextObj* txtobj, TParagraph* par, int32_t posinpar) override;
    bool WriteChar(uint16_t aChar) override;

    // The style's number in the file; writes its "pstyle" element (its
    // base style's first) when not yet written. 0 for no style.
    int32_t WriteParStyle(TWPRTFStyleElement* style);
    // The definition number of a character attribute index; writes a "cs"
    // element when the index is new.
    int32_t WriteCharStyle(uint32_t index);

    // Blocks of every kind are written.
    bool FAllElements = false;
    bool FOptAllNumberstyles = false;
    bool FOptAppreviated = false;
    bool FOptNoSectionData = false;

private:
    bool WriteQuoted(const char* name, const QString& value, bool escaped);
    bool WriteNumber(const char* name, int64_t value);
    bool WriteBracketed(const char* name, const QByteArray& utf8Text);
    bool WriteCRLF() { return WriteString("\r\n"); }
    bool WriteNumberStyles();
    bool WriteVariables();
    bool WriteObjectAttributes(TWPTextObj* obj);
    bool WriteEmbeddedData(TWPTextObj* obj);
    // An "editor" element with the editor's properties as Base64 data.
    bool WriteEditor(class TVerboraInplaceEditorAbstractBase* editor, TWPTextObj* obj);
    // Attribute text with NumberStyle shown as the basis group.
    QByteArray AttrTextWithBasis(TWPTextStyle* style, bool Abbreviated, int32_t& realNumberStyle,
                                 bool& hasNumberStyle, bool CharAttr);
    TWPRTFStyleElement* ParStyleOf(int32_t nr) const;

    int32_t FSavedStyles = 0;
    // Character attribute indexes already defined, in definition order, and
    // their definition numbers for the lookup.
    std::vector<uint32_t> FSavedCharStyles;
    QHash<uint32_t, int32_t> FSavedCharStyleNr;
    std::vector<TWPTextObj*> FOpenObjects;
    int32_t FBasisNumberIDGroup = -1;
    // Per-write numbers of the paragraph styles.
    std::unordered_map<const TWPRTFStyleElement*, int32_t> FStyleNumbers;
    std::unique_ptr<TWPTextStyle> FScratchStyle;
    // Numbers the file uses for numbering styles, outline groups and pair
    // tags: given out in order of writing, so that the output depends on
    // the document's content only, not on the ids a session handed out.
    QHash<int32_t, int32_t> FNumberIds;
    QHash<int32_t, int32_t> FGroupNumbers;
    QHash<int32_t, int32_t> FTagNumbers;
    int32_t FileNumberStyle(int32_t id) const { return FNumberIds.value(id, id); }
    int32_t FileTag(TWPTextObj* obj);
};

} // namespace verbora
