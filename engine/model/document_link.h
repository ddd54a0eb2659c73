#pragma once
// What the format tables and attribute sets need of a document attached to
// them. The document class implements it; the model only calls it, so the
// model does not depend on the document layer.
#include "engine/model/undo_types.h"

#include <QString>
#include <cstdint>

namespace verbora {

class TWPTextStyle;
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
};

// Engine messages the model sends.
constexpr int WPBROADCAST_REFORMAT = 1006;
constexpr int WPBROADCAST_STYLES_CHANGED = 1042;

} // namespace verbora
