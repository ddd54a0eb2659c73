#pragma once
// The working records of the table level (table_format*.cpp, table_rows.cpp).
#include "engine/document/virt_page.h"
#include "engine/layout/table_format.h"

#include <memory>

namespace verbora {

// One table being laid out.
struct TTableLayout::OpenTable {
    TParagraph* table = nullptr;
    int32_t level = 0;
    // The table cursor as the rows start from it (geometry, limits, mode).
    TReformatProp base;
    // The table's x offset in its rectangle, its width, and the right edge
    // no cell may cross (relative to the rectangle).
    int32_t x = 0, w = 0, clipRight = 0;
    bool autoFit = false;
    bool keep = false;
    // The rows of the table marked as header and footer rows.
    TReformatWorkObjects work;
    // The reserved height of the footer rows on every page.
    int32_t footerHeight = 0;
    // Header or footer rows too tall for a page: the header takes a tenth
    // of an inch and nothing repeats.
    bool tooTall = false;
    int32_t fixedHeaderHeight = 0;
    // The furthest page any content of the table has reached: a page
    // advance to a page up to it continues that page.
    int32_t reachedPage = -1;
    // The frames of vertically merged cells, carried until their end row.
    TCellBorder mergeFrames;
    std::vector<TParagraph*> mergeEnds; // parallel: the cell ending each merge
    // The index of the table's frame on the border-box stack.
    int32_t box = -1;
    // A nested table's header rows repeated on a page: the page and the y
    // below them.
    int32_t headerPage = -1, headerBottom = 0;
    // The row laid out last had to stay in one piece.
    bool lastRowKept = false;
};

// One row being laid out.
struct TTableLayout::OpenRow {
    TParagraph* row = nullptr;
    OpenTable* table = nullptr;
    int32_t startPage = 0;
    TCellBorder frames;
    // Where the content of the cell being laid out starts on its latest page.
    int32_t cellStartPage = 0, cellStartIdx = 0;
    TParagraph* cell = nullptr;
    // The cell is not bottom-aligned and has text: its first line moving
    // to a later page moves the row.
    bool cellWatched = false;
    bool firstLineMoved = false;
};

// One cell of the row being laid out.
struct TTableLayout::CellRun {
    TParagraph* cell = nullptr;
    int32_t col = 0; // from 1
    int32_t x = 0, w = 0;
    bool clipped = false;
    bool continuation = false; // a vertically merged continuation
    bool mergeStart = false;   // starts a vertical merge that ends below
    bool mergeEnd = false;     // ends a vertical merge started above
    int32_t frame = -1;        // its entry in the row's frames
    bool laidOut = false;
    TReformatProp end;
    int32_t contentPage = -1, contentIdx = 0;
    int32_t valign = 0;
};

// What a row or table move takes back.
struct TTableLayout::RowSnapshot {
    TReformatProp prop;
    int32_t lines = 0, images = 0;
    int32_t rectLines = 0; // lines of the snapshot's rectangle (page, column or label)
    uint32_t pageMode = 0;
    int32_t headerRowHeight = 0;
    TCellBorder boxes;
    std::vector<TWPVirtPageImageLineRef> boxLines; // the boxes' lines on the snapshot page
    std::vector<int32_t> reached;                  // reachedPage of the open tables
    TWPFormatNumbering numbering;
    int32_t tableCount = 0;
};

// The first table of a group of adjacent kept tables.
struct TTableLayout::KeptStart {
    TParagraph* table = nullptr; // the last table of the group so far
    TParagraph* first = nullptr;
    RowSnapshot snap;
};

} // namespace verbora
