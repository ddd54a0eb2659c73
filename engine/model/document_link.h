#pragma once
// What the format tables and attribute sets need of a document attached to
// them. The document class implements it; the model only calls it, so the
// model does not depend on the document layer.
#include "engine/model/dataset_adapter.h"
#include "engine/model/grid_update.h"
#include "engine/model/undo_types.h"
#include "engine/model/wp_object.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;

namespace verbora {

class TWPTextStyle;
class TWPRTFProps;
class TWPBlockLink;
class TWPObject;
struct TWPCharAttr;

// The layout rules of a document that the paragraph attribute rules read.
// The document keeps them in its format option sets.
enum class TWPDocFormatOption {
    UseDIVTree,                  // paragraphs inherit the alignment of their parent node
    DontInheritCellAttr,         // cells inherit nothing from rows and tables
    HideParagraphWithHiddenText, // paragraphs of hidden text only are hidden
    IgnoreHardPagebreaks,
    DontUseSPANStyles,
    KeepNUsesParImages, // images placed at a paragraph count for its height
    CodeObjectCheckParStyles,
    AlwaysContinueBorderAfterCR,   // a new paragraph made by Enter keeps the borders
    AlwaysContinueShadingAfterCR,  // ... and the shading
    NoDefaultParStyles,            // new paragraphs get no default style
    DontCombineDifferentStylePars, // paragraphs of different styles are not joined
};
class TWPCustomTextReader;
class TParagraph;
class TWPTextObj;

class TWPDocumentLink {
public:
    virtual ~TWPDocumentLink() = default;
    // Records the state of aStyle before it changes.
    virtual void UndoBufferSaveTo(TWPTextStyle* aStyle, TWPUndoType Typ, TWPUndoKind Kind,
                                  int posinpar = 0, bool SaveInRedoBuffer = false) = 0;
    // Marks every paragraph of the document for reformatting.
    virtual void MarkAllForReformat() = 0;
    // Sends a numbered engine message to every engine attached to the document.
    virtual void BroadcastToEngines(int Msg) = 0;
    // Visits every paragraph of the document in global order (each text
    // block from its first paragraph, in pre-order). The style sheets count
    // and renumber the paragraphs that use a style through it; a document
    // that keeps no paragraphs visits none.
    virtual void ForEachParagraph(const std::function<void(TParagraph*)>& visit) { (void)visit; }
    // Visits the paragraphs of every text block like ForEachParagraph and
    // also passes the kind of the block they belong to (body, header,
    // footer, ...), for walks that look at some kinds only.
    virtual void ForEachBlockParagraph(const std::function<void(TParagraph*, int)>& visit) {
        (void)visit;
    }
    // The codes 1..16 of the document's default attributes; false when the
    // document has none.
    virtual bool DefaultCharAttr(TWPCharAttr& attr) {
        (void)attr;
        return false;
    }
    // The format tables the document uses now; attribute interfaces bound to
    // a document follow them when the document changes its tables.
    virtual TWPRTFProps* DocumentRTFProps() { return nullptr; }

    // What attribute sets read of their document when they apply queued
    // changes, borders and numbering. The answers given here are those of a
    // document without sections, options or default attributes; the document
    // class answers from its page defaults, options and ANSI attributes.

    // The distance of the default tab stops, twips; 0 or less when unknown.
    virtual int32_t DefaultTabstop() { return 0; }
    // Page width minus left and right margin of the page defaults, twips.
    virtual int32_t PageTextAreaWidth() { return INT32_MAX; }
    // The font size (1/100 pt, code 3) of the ANSI text attributes, when they
    // define one.
    virtual bool ANSITextAttrFontSize(int32_t& size) {
        (void)size;
        return false;
    }
    // The engine's default font size in points; 0 when none is set.
    virtual double DefaultFontSizePt() { return 0.0; }
    // Paragraphs are numbered by their paragraph styles (code 33 of the
    // style) rather than through the numbering styles.
    virtual bool NumberingControlledByStyles() { return false; }
    // The document's engine has switched numbering indents off.
    virtual bool NumberingIndentsOff() { return false; }
    // Whether the document's format options hold the rule; a document
    // without options answers false.
    virtual bool HasFormatOption(TWPDocFormatOption option) {
        (void)option;
        return false;
    }
    // The character attributes of plain text (the document's ANSI text
    // attributes); false when it defines none.
    virtual bool PlainTextCharAttr(TWPCharAttr& attr) {
        (void)attr;
        return false;
    }
    // Adds a section and returns its id; 0 when the document keeps no
    // sections.
    virtual int32_t AddSection() { return 0; }
    // Page width minus left and right margin of the section with that id, or
    // of the page defaults when there is no such section, twips.
    virtual int32_t SectionTextAreaWidth(int32_t sectionID) {
        (void)sectionID;
        return PageTextAreaWidth();
    }
    // Registers an embedded object (a background image) with the document, or
    // with its format tables when the document keeps its objects there; the
    // list's owner becomes the object's owner. False when not registered.
    virtual bool RegisterReferencedObject(TWPObject* object) {
        (void)object;
        return false;
    }
    // Loads the image at url through a temporary text object of the document
    // (the document's image request); the embedded object, or nullptr.
    virtual TWPObject* RequestImageObject(TWPCustomTextReader* reader, const QString& loadPath,
                                          const QString& url) {
        (void)reader;
        (void)loadPath;
        (void)url;
        return nullptr;
    }

    // What text objects need of their document. The answers given here are
    // those of a document without engines, cursor, page defaults or object
    // classes; the document class answers from its own state.

    // Sets the engines' reformat request.
    virtual void NeedReformat(bool value) { (void)value; }
    // NeedReformat(true), then message 1024 (InitializeAll) or 1006, then 1000.
    virtual void ReformatAll(bool InitializeAll);
    // The left and top margin, twips, of the section `par` belongs to (the
    // page defaults when it has none).
    virtual int32_t SectionLeftMargin(TParagraph* par) {
        (void)par;
        return 0;
    }
    virtual int32_t SectionTopMargin(TParagraph* par) {
        (void)par;
        return 0;
    }
    // Page width of the page defaults, twips; 0 when unknown.
    virtual int32_t DefaultPageWidth() { return 0; }
    // The text object the cursor holds as its selected object, or nullptr.
    virtual TWPTextObj* CursorSelectedObject() { return nullptr; }
    // The cursor's text selection; false without one.
    virtual bool CursorSelection(TParagraph*& startPar, int32_t& startPos, TParagraph*& endPar,
                                 int32_t& endPos) {
        (void)startPar, (void)startPos, (void)endPar, (void)endPos;
        return false;
    }
    // Selects the text between two positions; false when nothing was selected.
    virtual bool CursorSelectText(TParagraph* startPar, int32_t startPos, TParagraph* endPar,
                                  int32_t endPos) {
        (void)startPar, (void)startPos, (void)endPar, (void)endPos;
        return false;
    }
    // Brackets a replacement of the text between a pair of objects: the
    // engine's protection is off and the cursor counts as inserting until
    // the matching End call.
    virtual void BeginEmbeddedTextChange() {}
    virtual void EndEmbeddedTextChange() {}
    // Deletes the text between two positions of one block through the
    // cursor, without undo and overriding protection. False when the
    // document has no cursor to do it: the caller deletes the text itself.
    virtual bool ClearTextInbetween(TParagraph* startPar, int32_t startPos, TParagraph* endPar,
                                    int32_t endPos) {
        (void)startPar, (void)startPos, (void)endPar, (void)endPos;
        return false;
    }
    // Writes the text between two positions of one block in the given
    // format; false when nothing was written.
    virtual bool SaveSectionToStream(TParagraph* startPar, TParagraph* endPar, int32_t startPos,
                                     int32_t endPos, QIODevice* Destination,
                                     const QString& FormatName, const QString& FileExtension) {
        (void)startPar, (void)endPar, (void)startPos, (void)endPos, (void)Destination;
        (void)FormatName, (void)FileExtension;
        return false;
    }
    // A new embedded object of the class the environment registers for an
    // extension or class name, made for this document; nullptr when there
    // is none.
    virtual std::unique_ptr<TWPObject> CreateObjectForExtension(const QString& Name) {
        (void)Name;
        return nullptr;
    }
    // The data of `object` is kept outside the document under streamName:
    // the document's load-stream handler fetches it and sets done (as does
    // a document that ignores stream names).
    virtual void TextObjectLoadStream(TWPObject* object, const QString& streamName, bool& done) {
        (void)object, (void)streamName, (void)done;
    }
    // A name "_AUTO_" + number that no object of the document uses, taken
    // from the document's automatic-name counter; empty when the document
    // keeps no such counter.
    virtual QString NewAutoObjectName() { return QString(); }

    // Embedded objects: what they read of their document.
    // Page height minus top and bottom margin of the page defaults, twips.
    virtual int32_t PageTextAreaHeight() { return INT32_MAX; }
    // The document keeps linked objects' data inside (stream names ignored).
    virtual bool IgnoreObjStreamNames() { return false; }

    // Edit links of data-bound cells: the document's switch that turns
    // them all off.
    virtual bool DisableAllEditLinks() { return false; }

    // Loading content for a paragraph: the stream read by the reader the
    // format names into a temporary block of this document, its typed text
    // starting with BaseCharAttr; nullptr when nothing could be read (as
    // for a document without readers). FreeParagraphContent frees it.
    virtual TWPBlockLink* LoadParagraphContent(QIODevice* Stream, const QString& Format,
                                               uint32_t BaseCharAttr, const QString& FileName) {
        (void)Stream, (void)Format, (void)BaseCharAttr, (void)FileName;
        return nullptr;
    }
    virtual void FreeParagraphContent(TWPBlockLink* block) { (void)block; }

    // Data-bound tables: the document's event that supplies an adapter on
    // demand, and its progress report of the update. A document without
    // the events supplies nothing and hears nothing.
    virtual void GridUpdateGetDataAdapter(const QString& DataSetName,
                                          TWPDataSetAbstractAdapter*& adapter, TParagraph* Grid,
                                          TParagraph* Row, TParagraph* Cell, TParagraph* Template,
                                          TWPGridUpdateModes mode) {
        (void)DataSetName, (void)adapter, (void)Grid, (void)Row, (void)Cell, (void)Template;
        (void)mode;
    }
    virtual void GridUpdateProcessRow(TWPGridUpdateProcessRowState State, TWPGridUpdateModes mode,
                                      TParagraph* Grid, const QString& DatasetName,
                                      const QString& MasterName, TWPGridUpdateClientRows* Client) {
        (void)State, (void)mode, (void)Grid, (void)DatasetName, (void)MasterName, (void)Client;
    }
};

// Engine messages the model sends.
constexpr int WPBROADCAST_REFORMAT = 1006;
constexpr int WPBROADCAST_STYLES_CHANGED = 1042;
constexpr int WPBROADCAST_REPAINT = 1000;
constexpr int WPBROADCAST_TEXTOBJECT_GONE = 1016;
constexpr int WPBROADCAST_REFORMAT_ALL = 1024;

inline void TWPDocumentLink::ReformatAll(bool InitializeAll) {
    NeedReformat(true);
    BroadcastToEngines(InitializeAll ? WPBROADCAST_REFORMAT_ALL : WPBROADCAST_REFORMAT);
    BroadcastToEngines(WPBROADCAST_REPAINT);
}

} // namespace verbora
