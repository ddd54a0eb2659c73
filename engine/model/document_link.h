#pragma once
// What the format tables and attribute sets need of a document attached to
// them. The document class implements it; the model only calls it, so the
// model does not depend on the document layer.
#include "engine/model/undo_types.h"

namespace verbora {

class TWPTextStyle;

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
};

// Engine messages the model sends.
constexpr int WPBROADCAST_REFORMAT = 1006;
constexpr int WPBROADCAST_STYLES_CHANGED = 1042;

} // namespace verbora
