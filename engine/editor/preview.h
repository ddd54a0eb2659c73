#pragma once
// TWPPreview: a read-only editor window that shows the pages of another
// editor, its attached editor, without a copy of the document: the
// preview's engine works on the attached editor's document. It shows the
// pages as a page layout or as thumbnails; a thumbnail click scrolls the
// attached editor to that page. The attached editor keeps the reference
// back (Preview()) and repaints the preview after its changes.
#include "engine/editor/rtf_edit.h"

namespace verbora {

// An engine shows another text block of its document (sent by that engine).
inline constexpr int32_t WPMSG_DisplayedTextChanged = 1021;

enum TWPPreviewConfiguration : int { wpPreviewStandard, wpPreviewThumbnails };

class TWPPreview : public TWPCustomRtfEdit {
public:
    explicit TWPPreview(QWidget* parent = nullptr);
    ~TWPPreview() override;

    TWPPreviewConfiguration Configuration() const { return FConfiguration; }
    // Thumbnails switch the view to thumbnails with centred pages and a
    // vertical scroll bar; switching back leaves the view as it is.
    void SetConfiguration(TWPPreviewConfiguration value);

    // The attached editor (not owned). Another preview, or the preview
    // itself, cannot be attached. Before Loaded the editor is only
    // remembered; Loaded couples it.
    TWPCustomRtfEdit* ROReriRoru() const { return AttachedEditBox(); }
    void SetROReriRoru(TWPCustomRtfEdit* value);
    void SetAttachedEditBox(TWPCustomRtfEdit* value) override { SetROReriRoru(value); }

    bool IsLoaded() const { return FLoaded; }
    void Loaded() override;
    void CreateWnd() override;
    void BeforeDestruction() override;
    void Paint(kesto::platform::Canvas* canvas) override;
    // With an attached editor: the paint pages are rebuilt from its layout
    // and the preview repainted; without one, the editor's refresh.
    void Refresh(bool SpellCheck = false);
    void DoClickPage() override;
    void HandleBroadcastMsg(TWPRTFEngineEdit* Sender, int32_t& Code, void* Param) override;

private:
    // The preview's engine gives up what it shows and works on the
    // attached editor's document.
    void Couple();
    void RebuildPaintPages();

    TWPPreviewConfiguration FConfiguration = wpPreviewStandard;
    bool FLoaded = false;
    bool FInPaintProc = false;
};

} // namespace verbora
