// The line records of real layouts packed and unpacked: text on many
// pages, tables across pages with nested tables and repeated header rows,
// positioned frames, footnotes, columns, headers and footers, read from
// RTF and laid out; every field of every record of every page's storage
// comes back.
#include "../model/page_lines_fixture.h"
#include "rtf_a5_page.h"

#include "engine/document/virt_page.h"
#include "engine/model/page_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace verbora;
using namespace verbora::testing;

namespace {

using Rec = TWPVirtPageImageLineRef;

std::string Words(int seed, int n) {
    static const char* const words[] = {"Schulfest", "Elternabend", "Klasse",  "Zeugnis",
                                        "Ausflug",   "Lehrerin",    "Prüfung", "Stunde",
                                        "am",        "die",         "mit",     "Hausaufgabe"};
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += words[(seed * 5 + i * 7) % 12];
        s += i % 11 == 10 ? ". " : " ";
    }
    return s;
}

std::string Row(bool header, const std::string& a, const std::string& b) {
    return std::string("\\trowd") + (header ? "\\trhdr" : "") +
           "\\clbrdrt\\brdrs\\cellx3000\\clbrdrt\\brdrs\\cellx7000\\pard\\intbl " + a +
           "\\cell\\pard\\intbl " + b + "\\cell\\row";
}

// A document of everything that makes line records of its own kind.
QByteArray EverythingDocument() {
    std::string r = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                    "{\\header\\pard\\qc Kopfzeile \\chpgn\\par}"
                    "{\\footer\\pard\\qr Fusszeile\\par\\pard zweite Zeile\\par}";
    for (int i = 0; i < 30; ++i) {
        r += std::string("\\pard") + (i % 3 == 0 ? "\\qj" : "") + (i % 4 == 1 ? "\\fi567" : "") +
             (i % 5 == 2 ? "\\sb240\\sa120" : "") + "\\f" + std::to_string(i % 2) + " " +
             Words(i, 10 + (i * 13) % 70);
        if (i == 4) r += "{\\footnote\\pard Text der Fussnote.\\par}";
        r += "\\par";
        // An empty paragraph now and then.
        if (i % 7 == 6) r += "\\pard\\par";
    }
    // A table across pages, its first row repeated on each.
    r += Row(true, "Name", "Bemerkung");
    for (int i = 0; i < 40; ++i)
        r += Row(false, Words(i, 2), Words(i + 3, 5 + i % 20));
    r += "\\pard\\par";
    // A table in a cell.
    r += "\\trowd\\cellx5000\\pard\\intbl au\\'dfen\\par\\pard\\intbl\\itap2 innen\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par}"
         "\\pard\\intbl\\itap1 danach\\cell\\row";
    // A positioned frame beside the text.
    r += "\\pard\\pvpg\\phpg\\posx5000\\posy2000\\absw2500 " + Words(40, 25) + "\\par";
    r += "\\pard " + Words(41, 60) + "\\par";
    // Two columns.
    r += "\\sect\\sbknone\\cols2";
    for (int i = 0; i < 12; ++i)
        r += "\\pard\\qj " + Words(50 + i, 30 + i * 5) + "\\par";
    r += "\\page\\pard Letzte Seite\\par}";
    return QByteArray::fromStdString(r);
}

} // namespace

TEST(PageLinesPacking, RecordsOfRealLayoutsComeBackWhole) {
    FormatUnits units;
    RtfA5Page f(EverythingDocument());
    ASSERT_NE(f.body, nullptr);
    // The headers and footers are laid out for the pages painted.
    f.Paint({}, -1, -1, 0);
    f.Paint({}, -1, -1, 1);
    ASSERT_GE(f.body->_PageListCount(), 8);
    struct Page {
        TWPVirtPage* page;
        std::vector<Rec> recs;
        int32_t count;
    };
    std::vector<Page> pages;
    int32_t otherBlocks = 0, frames = 0, chained = 0, cells = 0;
    for (int b = 0; b < f.doc.Count(); ++b) {
        TWPRTFDataBlock* block = f.doc.Items(b);
        // A header or footer is laid out on a page of its own.
        const bool own = block->Kind() != wpIsBody && block->Kind() != wpIsFootnote;
        const int32_t n = own ? 1 : block->_PageListCount();
        for (int32_t i = 0; i < n; ++i) {
            TWPVirtPage* pg = own ? block->GetPages(0) : block->GetAPage(i);
            if (!pg || pg->LineCapacity() == 0) continue;
            if (block != f.body) ++otherBlocks;
            pages.push_back({pg, StoredLines(*pg), pg->LineCount()});
            for (const Rec& r : pages.back().recs) {
                frames += (r.lineflags & WPLineFlagFrame) != 0;
                chained += r.NextLineNr != 0;
                cells += r.table_col != 0;
            }
        }
    }
    // The document makes records of each kind.
    EXPECT_GE(otherBlocks, 2) << "headers and footers";
    EXPECT_GT(frames, 0) << "table and cell boxes";
    EXPECT_GT(chained, 0) << "continuation links";
    EXPECT_GT(cells, 0) << "cells beside each other";
    for (Page& p : pages)
        p.page->PackLines();
    for (Page& p : pages) {
        EXPECT_TRUE(p.page->LinesPacked());
        EXPECT_EQ(p.page->LineCount(), p.count);
        EXPECT_EQ(p.page->LineCapacity(), int32_t(p.recs.size()));
    }
    for (size_t k = 0; k < pages.size(); ++k) {
        Page& p = pages[k];
        const std::vector<Rec> back = StoredLines(*p.page);
        ASSERT_EQ(back.size(), p.recs.size()) << k;
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(std::memcmp(&back[i], &p.recs[i], sizeof(Rec)), 0)
                << "page " << k << " record " << i;
    }
}
