// A document whose paragraph positions the layout packed (a budget of 0
// packs all but the newest at every safe point) reads, paints, hit-tests
// and takes edits exactly as the same document never packed.
#include "hit_fixture.h"

#include "engine/model/attr_codes.h"
#include "engine/model/char_pos_array.h"
#include "platform/graphics/font_file_measure_device.h"
#include "platform/graphics/recording_canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace verbora {
namespace {

using testing::HitFixture;

struct BudgetScope {
    explicit BudgetScope(size_t bytes) : old(WPCharPosLiveBudget()) {
        WPCharPosLiveBudget() = bytes;
    }
    ~BudgetScope() { WPCharPosLiveBudget() = old; }
    size_t old;
};

// Twelve paragraphs measured from font files, so that widths differ by
// letter: left, centred, right and justified lines, tabs, a large font
// (widths past one byte) and a small one.
struct Doc : HitFixture {
    Doc() {
        f.doc.RTFProps()->_SpecialRefCanvas = &fonts;
        const QString words = QStringLiteral(
            "Die Klasse faehrt am Montag ins Schullandheim und kommt am Freitag zurueck. ");
        for (int i = 0; i < 12; ++i) {
            QString text = words.repeated(1 + i % 3);
            if (i == 6) text.replace(u' ', u'\t');
            TParagraph* p = AddPar(text);
            p->ASet(WPAT_Alignment, i % 4);
            if (i == 8) p->ASet(WPAT_CharFontSize, 3600);
            if (i == 9) p->ASet(WPAT_CharFontSize, 600);
            pars.push_back(p);
        }
    }
    ~Doc() { f.doc.RTFProps()->_SpecialRefCanvas = nullptr; }
    int Packed() const {
        int n = 0;
        for (const TParagraph* p : pars)
            n += p->CharPos.IsPacked() ? 1 : 0;
        return n;
    }
    // Packs all but the newest positions, as the layout does when it runs
    // out of its budget.
    static void PackAll() {
        BudgetScope none(0);
        WPCharPosSafePoint();
    }
    kesto::platform::FontFileMeasureDevice fonts;
    std::vector<TParagraph*> pars;
};

std::vector<TWPCharPos> Records(const TParagraph* p) {
    return std::vector<TWPCharPos>(p->CharPos.begin(), p->CharPos.end());
}

// What a document shows: its lines and positions, where each position
// stands on the screen and what the hit test finds there, and what each
// page paints. With `repack` every paragraph's positions (all but the
// newest) are packed before they are read, and again during the hits.
struct Shown {
    QStringList lines;
    std::vector<std::vector<TWPCharPos>> records;
    QStringList hits;
    std::vector<QStringList> pages;
};

Shown Show(Doc& d, bool repack) {
    Shown s;
    size_t packedReads = 0;
    for (size_t i = 0; i < d.pars.size(); ++i) {
        if (repack) Doc::PackAll();
        const TParagraph* p = d.pars[i];
        packedReads += p->CharPos.IsPacked() ? 1 : 0;
        for (const TLine& l : p->Lines)
            s.lines << QStringLiteral("%1 %2+%3 p%4 h%5 b%6")
                           .arg(i)
                           .arg(l.CharStart)
                           .arg(l.CharPLen)
                           .arg(l.PageNum)
                           .arg(l.Height)
                           .arg(l.BASE);
        s.records.push_back(Records(p));
    }
    // All but the one read last were read from their packed form.
    if (repack) EXPECT_GE(packedReads + 1, d.pars.size());
    for (size_t i = 0; i < d.pars.size(); ++i) {
        if (repack) Doc::PackAll();
        for (int32_t pos = 0; pos <= d.pars[i]->CharCount; ++pos) {
            int32_t k = -1, x = 0, y = 0;
            const bool placed = d.engine.GetXYPositionAtRTF(d.f.body, d.pars[i], pos, k, x, y,
                                                            {wpUseBaseline, wpCalcScrolling});
            if (repack && pos % 7 == 0) Doc::PackAll();
            const HitFixture::Hit h = d.HitAt(x, y);
            s.hits << QStringLiteral("%1/%2: %3 page %4 at %5,%6 -> %7 %8/%9")
                          .arg(i)
                          .arg(pos)
                          .arg(placed)
                          .arg(k)
                          .arg(x)
                          .arg(y)
                          .arg(h.result)
                          .arg(h.par ? h.par->ParNr() : -1)
                          .arg(h.pos);
        }
    }
    for (int32_t k = 0; k < d.engine.PaintPageCount(); ++k) {
        if (repack) Doc::PackAll();
        kesto::platform::RecordingCanvas c(QSize(1200, 1200), 600, 600);
        d.engine.PaintRTFPage(k, 0, 0, 0, 0, &c, {}, 600, 600, -1, -1, {}, nullptr);
        s.pages.push_back(c.dump());
    }
    return s;
}

void ExpectSame(const Shown& a, const Shown& b) {
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_TRUE(a.records == b.records);
    EXPECT_EQ(a.hits, b.hits);
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (size_t k = 0; k < a.pages.size(); ++k) {
        EXPECT_FALSE(a.pages[k].isEmpty());
        EXPECT_EQ(a.pages[k], b.pages[k]) << "page " << k;
    }
}

// The document laid out and shown without packing, or with a budget of
// 0 and packed before every read.
Shown LayOutAndShow(Doc& d, bool pack) {
    BudgetScope budget(pack ? 0 : SIZE_MAX);
    d.Format();
    if (!pack) EXPECT_EQ(d.Packed(), 0);
    return Show(d, pack);
}

TEST(CharPosPacking, APackedDocumentLaysOutPaintsAndHitsAsOneNeverPacked) {
    Doc plain;
    const Shown expected = LayOutAndShow(plain, false);
    ASSERT_GE(plain.f.body->_PageListCount(), 3);
    Doc packed;
    {
        BudgetScope none(0);
        packed.Format();
    }
    // The layout packed all it had done with.
    EXPECT_GE(packed.Packed(), int(packed.pars.size()) - 2);
    ExpectSame(expected, Show(packed, true));
}

TEST(CharPosPacking, AnEditInAParagraphWhosePositionsWerePackedIsLaidOutAgain) {
    struct Edit {
        const char* name;
        size_t par;
        std::function<void(TParagraph*)> apply;
    };
    const std::vector<Edit> edits = {
        {"insert in a justified paragraph", 3,
         [](TParagraph* p) {
             p->Insert(10, QStringLiteral("Wandertag "), std::as_const(p->CharAttr)[10]);
         }},
        {"delete in a centred paragraph", 1, [](TParagraph* p) { p->DeleteChars(5, 30); }},
        {"delete in the tab paragraph", 6, [](TParagraph* p) { p->DeleteChars(0, 12); }},
        {"split the large paragraph", 8, [](TParagraph* p) { p->SplitAt(20, false); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        Doc plain, packed;
        LayOutAndShow(plain, false);
        LayOutAndShow(packed, true);
        Doc::PackAll();
        ASSERT_TRUE(packed.pars[e.par]->CharPos.IsPacked());
        for (Doc* d : {&plain, &packed}) {
            e.apply(d->pars[e.par]);
            d->pars[e.par]->prop.insert(paprMustInit);
            d->pars.clear();
            for (TParagraph* p = d->f.body->FirstPar(); p; p = p->NextPar())
                d->pars.push_back(p);
        }
        const Shown expected = LayOutAndShow(plain, false);
        ExpectSame(expected, LayOutAndShow(packed, true));
    }
}

} // namespace
} // namespace verbora
