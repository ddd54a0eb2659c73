#pragma once
// A document laid out by the standard formatter, measured with the
// fixed-metric device (every character 10 pixels wide, 20 high, base 16 at
// 600 dpi). The page is 1200 x 1200 pixels with margins of 300: the text
// area holds 60 characters a line and 30 lines a page.
#include "measure_fixture.h"

#include "engine/document/section_props.h"
#include "engine/layout/page_formatter.h"

#include <QStringList>

namespace verbora::testing {

// Installs the standard formatter for a test, as the program's start-up does.
class LayoutStarted {
public:
    LayoutStarted() { VerboraLayoutStartup(); }
    ~LayoutStarted() { VerboraLayoutShutdown(); }
    LayoutStarted(const LayoutStarted&) = delete;
    LayoutStarted& operator=(const LayoutStarted&) = delete;
};

class FormatFixture : public MeasureFixture {
public:
    static constexpr int32_t PageTw = 2880;  // 1200 pixels
    static constexpr int32_t MarginTw = 720; // 300 pixels

    FormatFixture() {
        TTextHeader* h = doc.Header();
        h->SetPageWidth(PageTw);
        h->SetPageHeight(PageTw);
        h->SetLeftMargin(MarginTw);
        h->SetRightMargin(MarginTw);
        h->SetTopMargin(MarginTw);
        h->SetBottomMargin(MarginTw);
        h->SetMarginHeader(0);
        h->SetMarginFooter(0);
    }

    void Format() { body->Reformat(); }

    // "start+length" of every line of a paragraph, joined by "|".
    static QString LineTexts(const TParagraph* p) {
        QStringList out;
        for (const TLine& l : p->Lines) {
            QString t;
            for (int32_t i = l.CharStart; i < l.CharStart + l.CharPLen && i < p->CharCount; ++i)
                t += p->CharItem[size_t(i)] == 10 ? QChar(u'~') : QChar(p->CharItem[size_t(i)]);
            out << t;
        }
        return out.join('|');
    }

    const TWPVirtPageImageLineRef* Line(int32_t page, int32_t nr) const {
        const TWPVirtPage* pg = body->GetAPage(page);
        return pg ? pg->LineAt(nr) : nullptr;
    }

    LayoutStarted layout;
};

} // namespace verbora::testing
