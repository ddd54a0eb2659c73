/*
 * Feeds mouse events straight into a ruler and builds the document, editor and two rulers the
 * tests share. The helpers differ in event type and button state and all end in SendMouse. A
 * typical test changes a paragraph, calls Refresh so that the rulers read it, asks MarkerCentre
 * for a place to grab and drags from there. Tabs and Indent then read the paragraph rather than
 * the ruler, so model and display can be checked apart. Positions are twips, 15 to a pixel at 100
 * % and 96 dpi.
 */
#pragma once
// A rich-text editor on an A4 page with 2 cm margins (the rulers' own
// defaults), shown off screen at 100 %, with both rulers read from it, a
// hand-driven clock and helpers that send real mouse events to a ruler.
#include "../editor/rtf_edit_fixture.h"

#include "engine/accessories/image_list.h"
#include "engine/accessories/rulers.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/editor/rich_text.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "platform/clock.h"
#include "platform/graphics/fixed_metric_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace verbora::testing {

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
    // Qt wants both the local and the global position. sendEvent delivers synchronously and takes
    // no ownership, so the event can live on the stack and its effects are there on return.
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}
inline void Hover(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = {}) {
    SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, mods);
}
inline void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = {}) {
    SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
}
inline void DragMove(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = {}) {
    // A move reports no button as its cause, but the left one as held; that is what tells a drag
    // from Hover.
    SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
}
inline void Release(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = {}) {
    SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
}
inline void Click(QWidget* w, QPoint p) {
    Hover(w, p);
    Press(w, p);
    Release(w, p);
}
inline void DoubleClick(QWidget* w, QPoint p) {
    // The double click goes in without a hover or a first click before it.
    SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    Release(w, p);
}
// Hover, press, move to `to` with the button down, release there.
inline void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    Hover(w, from, mods);
    Press(w, from, mods);
    DragMove(w, to, mods);
    Release(w, to, mods);
}

class RulerFixture : public ::testing::Test {
protected:
    // Twips: 21 cm of width and 2 cm of margin leave 11906 - 2 * 1134 = 9638 for the text.
    static constexpr int32_t kA4Width = 11906;
    static constexpr int32_t kA4Height = 16838;
    static constexpr int32_t kMargin = 1134;

    void SetUp() override {
        VerboraRulersStartup();
        edit = ShownEditor::Make<TWPCustomRichText>();
        edit->resize(900, 500);
        FillAndFormat(*edit, {QStringLiteral("Erster Absatz"), QStringLiteral("Zweiter Absatz")},
                      kA4Width, kA4Height, &device);
        TTextHeader* h = doc()->Header();
        h->SetLeftMargin(kMargin);
        h->SetRightMargin(kMargin);
        h->SetTopMargin(kMargin);
        h->SetBottomMargin(kMargin);
        // The margins were set after FillAndFormat had laid the text out, so it has to be laid out
        // again.
        edit->ReformatAll(true, false);
        Pump();
        ruler = std::make_unique<TWPRuler>();
        ruler->resize(900, 26);
        ruler->show();
        // The offset is the x of the page's left edge; the text origin, where TwipsToX counts
        // from, lies a left margin further right.
        ruler->SetOffset(30);
        vruler = std::make_unique<TWPVertRuler>();
        vruler->resize(26, 600);
        vruler->show();
        vruler->SetOffset(20);
        Refresh();
    }
    void TearDown() override {
        // Rulers go before the editor they read from, and the shared ruler resources last, once no
        // ruler is left.
        ruler.reset();
        vruler.reset();
        edit.reset();
        VerboraRulersShutdown();
    }

    TWPRTFDataCollectionBase* doc() { return edit->GetRTData(); }
    TParagraph* firstPar() { return edit->Memo()->Body()->FirstPar(); }
    void Refresh() {
        ruler->UpdateFrom(doc(), edit.get(), nullptr);
        vruler->UpdateFrom(doc(), edit.get(), nullptr);
    }
    // The item of a type, or null.
    const TWPRulerItem* Item(TWPRulerItemType typ) {
        // Finds the first match, so with several tab stops it is the first in the list. The
        // pointer leads into the ruler's own list: look the item up again after anything that
        // rebuilds it.
        for (const TWPRulerItem& it : ruler->Items())
            if (it.FTyp == typ) return &it;
        return nullptr;
    }
    // Where the ruler painted the item (painting it first).
    QPoint MarkerCentre(TWPRulerItemType typ) {
        // The item's rectangle is read after painting; a missing item gives (-1, -1).
        ruler->grab();
        const TWPRulerItem* it = Item(typ);
        return it ? it->r.center() : QPoint(-1, -1);
    }
    std::vector<int32_t> Tabs(TParagraph* par) {
        std::vector<int32_t> out;
        int32_t pos = 0, color = 0;
        TTabFill fill = tkNoFill;
        TTabKind kind = tkLeft;
        for (int i = 0; i < par->TabstopCount(); ++i)
            if (par->TabstopGet(i, pos, color, fill, kind)) out.push_back(pos);
        return out;
    }
    // An attribute that is not set reads as 0, the same as one set to 0.
    int32_t Indent(TParagraph* par, uint8_t code) { return par->AGetDef(code, 0); }

    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    // Time stands still until a test advances it, which makes the ruler's click lock after a drag
    // repeatable.
    kesto::platform::ManualClock clock{100000};
    std::unique_ptr<TWPCustomRichText> edit;
    std::unique_ptr<TWPRuler> ruler;
    std::unique_ptr<TWPVertRuler> vruler;
};

} // namespace verbora::testing
