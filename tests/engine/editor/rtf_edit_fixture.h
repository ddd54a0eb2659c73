#pragma once
// Helpers of the editor window tests: the editing-engine unit for the life
// of a test, an editor window shown off screen, the event loop run until
// nothing is left, and the focus given to a window.
#include "editor_fixture.h"

#include "engine/document/document_collection.h"
#include "engine/document/section_props.h"
#include "engine/document/text_block.h"
#include "engine/editor/rtf_edit.h"
#include "engine/layout/page_formatter.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "platform/graphics/measure_device.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>
#include <vector>

namespace verbora::testing {

// Runs the posted events until none is left (bounded, so that an editor
// that keeps posting cannot hang a test).
inline void Pump(int rounds = 20) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Gives the window the keyboard focus; false when the platform refuses.
inline bool GiveFocus(QWidget* w) {
    w->activateWindow();
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::OtherFocusReason);
    Pump(3);
    return w->hasFocus();
}

// An editor window of 400 x 300 pixels with a body, shown off screen with
// the updates of its creation done.
class ShownEditor {
public:
    template <class Edit = TWPCustomRtfEdit> static std::unique_ptr<Edit> Make() {
        auto edit = std::make_unique<Edit>();
        edit->resize(400, 300);
        edit->show();
        Pump();
        return edit;
    }
};

// The layout unit for the life of the object (the formatter).
class LayoutUnit {
public:
    LayoutUnit() { VerboraLayoutStartup(); }
    ~LayoutUnit() { VerboraLayoutShutdown(); }
    LayoutUnit(const LayoutUnit&) = delete;
    LayoutUnit& operator=(const LayoutUnit&) = delete;
};

// Fills a shown editor's document with paragraphs on pages of the given
// size in twips (margins 720), measured on `device` when given, formats
// it and arranges its pages.
inline void FillAndFormat(TWPCustomRtfEdit& e, const QStringList& pars, int32_t pageWidth,
                          int32_t pageHeight, kesto::platform::MeasureDevice* device = nullptr) {
    TWPRTFDataCollectionBase* doc = e.GetRTData();
    if (device) {
        doc->RTFProps()->FXPixelsPerInchCache = device->dpiX();
        doc->RTFProps()->FYPixelsPerInchCache = device->dpiY();
        doc->RTFProps()->_SpecialRefCanvas = device;
        // Showing the editor measured its empty document on the screen
        // reference already, at the same resolution: those fonts' widths
        // are not the device's.
        doc->RTFProps()->FontCache()->Clear();
    }
    doc->Header()->SetPageWidth(pageWidth);
    doc->Header()->SetPageHeight(pageHeight);
    for (auto set : {&TTextHeader::SetLeftMargin, &TTextHeader::SetTopMargin,
                     &TTextHeader::SetRightMargin, &TTextHeader::SetBottomMargin})
        (doc->Header()->*set)(720);
    TWPRTFDataBlock* body = e.Memo()->Body();
    bool first = true;
    for (const QString& text : pars) {
        TParagraph* p = first ? body->FirstPar() : body->AppendNewPar(true);
        first = false;
        p->SetText(text);
    }
    e.Memo()->SetDisplayedText(body);
    e.Memo()->SetPaperColor(0xFFFFFF);
    doc->NeedReformat(true);
    e.ReformatAll(true, false);
    e.Memo()->InitializePaintPages();
    e.Resize();
}

// Records the codes the editor performs, in order.
struct UpdateLog {
    std::vector<int32_t> Before, After;
    void Attach(TWPCustomRtfEdit& e) {
        e.OnDelayedUpdate = [this](TWPCustomRtfEdit*, int32_t& code, int32_t) {
            Before.push_back(code);
        };
        e.AfterDelayedUpdate = [this](TWPCustomRtfEdit*, int32_t& code, int32_t) {
            After.push_back(code);
        };
    }
    int Count(int32_t code) const {
        int n = 0;
        for (int32_t c : After)
            n += c == code;
        return n;
    }
    void Clear() {
        Before.clear();
        After.clear();
    }
};

} // namespace verbora::testing
