#pragma once
// What a document needs of the engines attached to it (editors, previews,
// printers): they hear the document's numbered messages, say whether they
// show a block, and prepare paragraphs for formatting. The engine classes
// derive from this.
#include "engine/document/text_writer.h"
#include "platform/enum_set.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFDataBlock;
class TParagraph;
class TWPRTFEngineBasis;
class TWPCustomTextReader;

// Called before a paragraph is initialised: sender (the engine's host, may
// be nullptr), the engine, the block and the paragraph.
using TWPInitializeParEvent = std::function<void(void* Sender, TWPRTFEngineBasis* RTFEngine,
                                                 TWPRTFDataBlock* RTFDataBlock, TParagraph* par)>;

// Editing behaviour of an engine. The document layer reads wpActivateUndo:
// changes made through the cursor are recorded for undo only when the
// cursor's engine asks for it.
enum TWPEditOptions : int {
    wpTableResizing,
    wpTableOneCellResizing,
    wpTableColumnResizing,
    wpTableRowResizing,
    wpClearAttrOnStyleChange,
    wpObjectMoving,
    wpObjectResizingWidth,
    wpObjectResizingHeight,
    wpObjectResizingKeepRatio,
    wpObjectSelecting,
    wpObjectDeletion,
    wpSpreadsheetCursorMovement,
    wpActivateUndo,
    wpActivateUndoHotkey,
    wpMoveCPOnPageUpDown,
};
using TWPEditOptionsSet = kesto::platform::EnumSet<TWPEditOptions>;

class TWPRTFEngineBasis {
public:
    virtual ~TWPRTFEngineBasis() = default;
    // Kept in the engine; an editing engine's constructor gives its own
    // defaults, engines that do not edit (previews, printers) have none.
    virtual TWPEditOptionsSet EditOptions() const { return FEditOptions; }
    void SetEditOptions(TWPEditOptionsSet value) { FEditOptions = value; }

    virtual bool RTFDataIsVisible(TWPRTFDataBlock* RTFDataBlock) {
        (void)RTFDataBlock;
        return false;
    }
    virtual void BroadcastMsg(TWPRTFDataCollectionBase* Sender, int32_t Code, void* param) = 0;
    // The document's cursor starts or stops serving this engine.
    virtual void HasCursorOn() {}
    virtual void HasCursorOff() {}

    // Prepares characters from_pos to to_pos of `par` for formatting. The
    // base runs the before-initialise events and clears paprMustInit; the
    // painting engine overrides it to measure the characters first (the
    // per-character widths and the paragraph's smallest and natural width).
    virtual void InitializePar(TWPRTFDataBlock* RTFDataBlock, TParagraph* par, int32_t from_pos,
                               int32_t to_pos);

    // The internal twin runs first.
    TWPInitializeParEvent _InternBeforeInitializePar;
    TWPInitializeParEvent FBeforeInitializePar;
    // The control that hosts the engine; the sender of its events.
    void* FHostControl = nullptr;

    // ---------------------------------------------------------------
    // The document the engine shows, and loading and saving through it with
    // the engine's default formats (engine_load.cpp)
    TWPRTFDataCollectionBase* RTFData() const { return FForeignRTFData; }
    // Binds a document owned elsewhere; the document learns of the engine.
    void SetRTFDataOrProps(TWPRTFDataCollectionBase* NewRTFData);
    // Loads the document's new body.
    virtual bool LoadFromStream(QIODevice* Source, const QString& FormatName);
    virtual bool SaveToStream(QIODevice* Destination, const QString& FormatName);
    const QString& TextSaveFormat() const { return FTextSaveFormat; }
    void SetTextSaveFormat(const QString& value) { FTextSaveFormat = value; }
    const QString& TextLoadFormat() const { return FTextLoadFormat; }
    void SetTextLoadFormat(const QString& value) { FTextLoadFormat = value; }
    TStoreOptions StoreOptions() const { return FStoreOptions; }
    void SetStoreOptions(TStoreOptions value) { FStoreOptions = value; }

private:
    TWPEditOptionsSet FEditOptions;
    TWPRTFDataCollectionBase* FForeignRTFData = nullptr;
    QString FTextSaveFormat = QStringLiteral("AUTO");
    QString FTextLoadFormat = QStringLiteral("AUTO");
    TStoreOptions FStoreOptions;
};

} // namespace verbora
