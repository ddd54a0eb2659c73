/*
 * Turns a laid-out block into a list of strings, so that two layouts can be compared as text and a
 * difference shows up as single lines. LayoutDump goes through the pages first and the paragraphs
 * after them, and uses ParPath wherever a record refers to a paragraph, since an address would
 * differ from run to run. It starts no formatting of its own: the block has to be laid out before
 * the call.
 */
#pragma once
// The layout of a block as plain text, one record per line: per page its
// geometry and numbers, its line records and image records; then per
// paragraph its formatted lines. Numbers in decimal, flags in hexadecimal,
// paragraphs as index paths.
#include "engine/document/text_block.h"
#include "engine/document/virt_page.h"
#include "engine/model/paragraph.h"

#include <QString>
#include <QStringList>

namespace verbora::testing {

// A null paragraph becomes "-", which keeps the record's fields in place. The three numbers are
// filled in by GetParagraphNr through its reference arguments.
inline QString ParPath(TWPRTFDataBlock* block, TParagraph* par) {
    if (!par) return QStringLiteral("-");
    int32_t a = 0, b = 0, c = 0;
    block->GetParagraphNr(par, a, b, c);
    return QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(c);
}

inline QStringList LayoutDump(TWPRTFDataBlock* block) {
    QStringList out;
    for (int32_t i = 0; i < block->_PageListCount(); ++i) {
        TWPVirtPage* pg = block->GetAPage(i);
        // Each arg() replaces the lowest placeholder number still left, so the calls must follow
        // the order of the numbers. A new field needs both a placeholder and a call at the same
        // position.
        out << QStringLiteral("page %1 size %2x%3 margins %4 %5 %6 %7 section %8 asdefined %9 "
                              "insection %10 startpar %11 ff %12")
                   .arg(i)
                   .arg(pg->Width())
                   .arg(pg->Height())
                   .arg(pg->marginleft())
                   .arg(pg->margintop())
                   .arg(pg->marginright())
                   .arg(pg->marginbottom())
                   .arg(pg->SectionID())
                   .arg(pg->FPagenrAsDefined)
                   .arg(pg->FRTFPageNrInSection)
                   .arg(ParPath(block, pg->StartPar()))
                   .arg(pg->StartedWithFF() ? 1 : 0);
        for (int32_t n = 0; n < pg->LineCount(); ++n) {
            const TWPVirtPageImageLineRef* l = pg->LineAt(n);
            // The third argument of arg() is the number base, 16 for the flags; the 0 before it is
            // the minimum width, so no padding is added.
            out << QStringLiteral("line %1 par %2 nr %3 flags %4 x %5 y %6 w %7 h %8 txoff %9 "
                                  "tybase %10 extrah %11 col %12 next %13")
                       .arg(n)
                       .arg(ParPath(block, l->Par))
                       .arg(l->LineNr)
                       .arg(l->lineflags, 0, 16)
                       .arg(l->x)
                       .arg(l->Y)
                       .arg(l->w)
                       .arg(l->h)
                       .arg(l->txoff)
                       .arg(l->tybase)
                       .arg(l->extrah)
                       .arg(l->table_col)
                       .arg(l->NextLineNr);
        }
        for (int32_t n = 0; n < pg->ImageRefCount(); ++n) {
            const TWPVirtPageImage* img = pg->GetImageRef(n);
            // The mode bits are cast to one fixed integer type so that the choice of arg()
            // overload does not depend on the type of bits().
            out << QStringLiteral("image %1 x %2 y %3 w %4 h %5 mode %6")
                       .arg(n)
                       .arg(img->x)
                       .arg(img->y)
                       .arg(img->w)
                       .arg(img->h)
                       .arg(qulonglong(img->Mode.bits()), 0, 16);
        }
    }
    // Follows the chain of Next() from the first paragraph. A paragraph without lines leaves no
    // record.
    for (TParagraph* p = block->_FFirstPar(); p; p = p->Next())
        for (int32_t n = 0; n < p->LineCount(); ++n) {
            const TLine& t = p->Lines[size_t(n)];
            out << QStringLiteral("tline %1 %2 start %3 len %4 width %5 partx %6 page %7 h %8 "
                                  "base %9 pageline %10")
                       .arg(ParPath(block, p))
                       .arg(n)
                       .arg(t.CharStart)
                       .arg(t.CharPLen)
                       .arg(t.RectWidth)
                       .arg(t.PartXoff)
                       .arg(t.PageNum)
                       .arg(t.Height)
                       .arg(t.BASE)
                       .arg(t.PageLineNr);
        }
    return out;
}

} // namespace verbora::testing
