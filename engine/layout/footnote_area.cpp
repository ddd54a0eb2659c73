#include "engine/layout/footnote_area.h"

#include "engine/document/document_collection.h"
#include "engine/document/text_block.h"
#include "engine/document/text_defaults.h"
#include "engine/document/virt_page.h"
#include "engine/layout/object_measure.h"
#include "engine/model/attr_codes.h"
#include "engine/model/char_attr.h"
#include "engine/model/note_census.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/canvas.h"
#include "platform/numbers.h"

#include <algorithm>
#include <unordered_set>

namespace verbora {

using kesto::platform::MulDiv;

namespace {

// A note's text of more than this many characters is cut (a broken file
// must not make a note of a whole book).
constexpr qsizetype kMaxNoteText = 100000;
// The separator line: a quarter of the text width, as the word processors
// whose documents come here draw it, half a point thick.
constexpr int32_t kSeparatorWidthDiv = 4;
constexpr int32_t kSeparatorThicknessDiv = 144;

bool IsNote(const TWPTextObj* obj) {
    return obj && obj->ObjType() == wpobjFootnote && !obj->IsClosing();
}

} // namespace

// The note blocks of one body, kept with it from one layout to the next.
struct TWPFootnoteArea::Texts : TWPBlockLayoutData {
    struct Entry {
        std::unique_ptr<TWPRTFDataBlock> block;
        // What the block holds (mark, size and text) and what it was laid
        // out for (section, resolution).
        QString content;
        QString laidOutFor;
        int32_t height = 0;
    };
    std::unordered_map<const TWPTextObj*, Entry> notes;
    // The blocks of `notes`, for the painter's test.
    std::unordered_set<const TWPRTFDataBlock*> blocks;
    // Blocks of notes whose text changed, kept while a page may show them.
    std::vector<std::unique_ptr<TWPRTFDataBlock>> retired;
    // The font size of the paragraph each note stands in.
    std::unordered_map<const TWPTextObj*, int32_t> sizes;
};

TWPFootnoteArea::TWPFootnoteArea(TWPRTFDataBlock* body, int32_t xres, int32_t yres)
    : FBody(body), FXRes(std::max(1, xres)), FYRes(std::max(1, yres)) {
    if (!body || body->Kind() != wpIsBody || !body->DataCollection()) return;
    // Numbered notes count in document order; notes with a mark of their
    // own keep it and do not count.
    int32_t n = 0, en = 0;
    std::unordered_map<const TWPTextObj*, int32_t> sizes;
    // While no note exists anywhere, the text is not read for one: a key
    // in a long text without notes does not walk it.
    TParagraph* first = WPNoteObjectsAlive() > 0 ? body->_FFirstPar() : nullptr;
    // A paragraph without a size of its own is drawn in the document's
    // default size (12 pt for HTML and most RTF), not the program's.
    int32_t plainSize = WPDefaultFontSizeHundredths;
    if (first) {
        const TWPCharAttr defaults = WPTextDefaults(body->DataCollection());
        if (defaults.HasCode(WPAT_CharFontSize) && defaults.Value(WPAT_CharFontSize) > 0)
            plainSize = int32_t(defaults.Value(WPAT_CharFontSize));
    }
    for (TParagraph* p = first; p; p = p->Next()) {
        if (!p->HasObjects()) continue;
        for (int32_t i = 0; i < p->CharCount; ++i) {
            if (!p->IsCharObject(i)) continue;
            const TWPTextObj* obj = p->GetObjectRef(i);
            if (!IsNote(obj) || FNumbers.contains(obj)) continue;
            const bool endnote = WPNoteIsEndnoteObj(obj);
            FNumbers.emplace(obj, !WPFootnoteNumbered(obj) ? 0 : endnote ? ++en : ++n);
            FOrder.push_back(obj);
            if (!endnote) ++FFootnotes;
            sizes.emplace(obj, p->AGetDefInherited(WPAT_CharFontSize, plainSize));
        }
    }
    if (FNumbers.empty() && !body->LayoutData()) return;
    auto* texts = dynamic_cast<Texts*>(body->LayoutData());
    if (!texts) {
        auto made = std::make_unique<Texts>();
        texts = made.get();
        body->SetLayoutData(std::move(made));
    }
    FTexts = texts;
    FTexts->sizes = std::move(sizes);
}

TWPFootnoteArea::~TWPFootnoteArea() = default;

int32_t TWPFootnoteArea::NumberOf(const TWPTextObj* obj) const {
    auto it = FNumbers.find(obj);
    return it == FNumbers.end() ? 0 : it->second;
}

QString TWPFootnoteArea::MarkOf(const TWPTextObj* obj) const {
    if (!obj) return QString();
    const int32_t n = NumberOf(obj);
    if (n > 0) return WPNoteNumberText(obj, n);
    const QString own = obj->Params().left(1);
    return own.isEmpty() ? QStringLiteral("*") : own;
}

bool TWPFootnoteArea::HasNotes(const TParagraph* par, int32_t start, int32_t len) const {
    if (!Active() || !par || !par->HasObjects()) return false;
    const int32_t end = std::min(par->CharCount, start + len);
    for (int32_t i = std::max(0, start); i < end; ++i)
        if (par->IsCharObject(i)) {
            const TWPTextObj* obj = par->GetObjectRef(i);
            if (FNumbers.contains(obj) && !WPNoteIsEndnoteObj(obj)) return true;
        }
    return false;
}

void TWPFootnoteArea::NotesIn(const TParagraph* par, int32_t start, int32_t len,
                              std::vector<const TWPTextObj*>& out) const {
    if (!par || !par->HasObjects()) return;
    const int32_t end = std::min(par->CharCount, start + len);
    for (int32_t i = std::max(0, start); i < end; ++i) {
        if (!par->IsCharObject(i)) continue;
        const TWPTextObj* obj = par->GetObjectRef(i);
        if (FNumbers.contains(obj) && !WPNoteIsEndnoteObj(obj) &&
            std::find(out.begin(), out.end(), obj) == out.end())
            out.push_back(obj);
    }
}

void TWPFootnoteArea::NotesOnPage(const TWPVirtPage* page,
                                  std::vector<const TWPTextObj*>& out) const {
    // A page without a line of notes is not read: its records stay packed
    // when they are (Place asks this of every page after each layout).
    if (!page || !page->AnyLineFlagged(kLineFlagFootnote)) return;
    for (int32_t i = 0; i < page->LineCount(); ++i) {
        const TWPVirtPageImageLineRef* l = page->LineAt(i);
        if (!l || !(l->lineflags & kLineFlagFootnote) || !l->Par) continue;
        const TParagraph* par = l->Par;
        if (l->LineNr >= par->Lines.size()) continue;
        const TLine& tl = par->Lines[l->LineNr];
        NotesIn(par, tl.CharStart, tl.CharPLen, out);
    }
}

int32_t TWPFootnoteArea::NoteTextSize(const TWPTextObj* obj) const {
    // The size the file gave the note's text, when it gave one.
    int32_t own = 0;
    if (TWPTextStyle* style = obj ? obj->Style() : nullptr)
        if (style->AGet(WPAT_CharFontSize, own) && own > 0) return own;
    int32_t base = WPDefaultFontSizeHundredths;
    if (FTexts) {
        auto sz = FTexts->sizes.find(obj);
        if (sz != FTexts->sizes.end()) base = sz->second;
    }
    return std::max(kFootnoteMinSize, base * kFootnoteSizeSixths / 6);
}

TWPRTFDataBlock* TWPFootnoteArea::TextBlock(const TWPTextObj* obj) {
    if (!FTexts || !IsNote(obj)) return nullptr;
    Texts::Entry& e = FTexts->notes[obj];
    const int32_t size = NoteTextSize(obj);
    const QString mark = MarkOf(obj);
    const QString text = obj->Source().left(kMaxNoteText);
    // The indents its file gave the note's paragraphs (a hanging indent
    // holds the text clear of the number), and their space before and after.
    int32_t left = 0, first = 0, before = 0, after = 0;
    if (TWPTextStyle* style = obj->Style()) {
        if (!style->AGet(WPAT_IndentLeft, left)) left = 0;
        if (!style->AGet(WPAT_IndentFirst, first)) first = 0;
        if (!style->AGet(WPAT_SpaceBefore, before)) before = 0;
        if (!style->AGet(WPAT_SpaceAfter, after)) after = 0;
    }
    const bool raise = WPNoteNumberRaised(obj);
    const QString content = mark + QChar(1) + QString::number(size) + QChar(1) +
                            QString::number(left) + QChar(1) + QString::number(first) + QChar(1) +
                            QString::number(before) + QChar(1) + QString::number(after) + QChar(1) +
                            QChar(raise ? u'r' : u'l') + text;
    if (e.block && e.content == content) return e.block.get();
    // A block a page may still show goes when the notes are placed again.
    if (e.block) FTexts->retired.push_back(std::move(e.block));
    e.block = std::make_unique<TWPRTFDataBlock>(*FBody->DataCollection());
    e.block->SetKind(wpIsFootnote);
    e.block->SetActivateUNDO(false);
    FTexts->blocks.insert(e.block.get());
    TWPRTFDataBlock* b = e.block.get();
    // The mark, raised unless the note sets it level with its text, then
    // the text as the note holds it: a blank or tab between them is the
    // text's own, as files write it (a file that sets the text right after
    // the number shows it so). Every line break of the text starts a
    // paragraph of its own.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList parts = t.split(QLatin1Char('\n'));
    TWPCharAttr raised;
    raised.SetCode(WPAT_CharStyleMask, WPSTY_SUPERSCRIPT);
    raised.SetCode(WPAT_CharStyleON, WPSTY_SUPERSCRIPT);
    TParagraph* p = b->FirstPar();
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k > 0) p = b->AppendNewPar(true);
        p->ASet(WPAT_CharFontSize, size);
        if (left != 0) p->ASet(WPAT_IndentLeft, left);
        if (first != 0) p->ASet(WPAT_IndentFirst, first);
        // The spacing is that of the note's text. An empty paragraph (the
        // one a "par" at the end of the text leaves) takes none: files set
        // the spacing in the group of the text, and after it none is set.
        if (!parts[k].isEmpty() || k == 0) {
            if (before > 0) p->ASet(WPAT_SpaceBefore, before);
            if (after > 0) p->ASet(WPAT_SpaceAfter, after);
        }
        if (k == 0) {
            p->SetText(mark, raise ? raised : TWPCharAttr{});
            p->Insert(p->CharCount, parts[k], TWPCharAttr{});
        } else {
            p->SetText(parts[k], TWPCharAttr{});
        }
        p->prop.insert(paprMustInit);
    }
    b->SetNeedReformat(true);
    e.content = content;
    e.laidOutFor.clear();
    return b;
}

int32_t TWPFootnoteArea::TextHeight(const TWPTextObj* obj) {
    TWPRTFDataBlock* b = TextBlock(obj);
    if (!b) return 0;
    Texts::Entry& e = FTexts->notes[obj];
    TWPRTFDataCollectionBase* doc = FBody->DataCollection();
    const int32_t section = doc->NewSectionIDInReformat();
    const QString key = QString::number(section) + QLatin1Char('/') + QString::number(FXRes) +
                        QLatin1Char('/') + QString::number(FYRes);
    if (e.laidOutFor == key && !b->NeedReformat()) return e.height;
    TWPRTFSectionProps* s = doc->GetSectionProps(section);
    b->SetNeedReformat(true);
    b->ReformatSpecial(FXRes, FYRes, s->PageWidth(), s->PageHeight(), s->LeftMargin(),
                       s->TopMargin(), s->RightMargin(), s->BottomMargin(), false);
    // The note's lines start at the top of its first page.
    int32_t h = 0;
    if (const TWPVirtPage* pg = b->GetAPage(0))
        for (int32_t i = 0; i < pg->LineCount(); ++i)
            if (const TWPVirtPageImageLineRef* l = pg->LineAt(i))
                h = std::max(h, l->Y + l->h + l->extrah);
    e.height = h;
    e.laidOutFor = key;
    return h;
}

int32_t TWPFootnoteArea::Reserved(const TWPVirtPage* page) {
    if (!Active() || !page) return 0;
    std::vector<const TWPTextObj*> notes;
    NotesOnPage(page, notes);
    if (notes.empty()) return 0;
    int32_t h = SeparatorSpace();
    for (const TWPTextObj* obj : notes)
        h += TextHeight(obj);
    return h;
}

int32_t TWPFootnoteArea::Needed(const TWPVirtPage* page, TParagraph* par, int32_t start,
                                int32_t len) {
    if (!HasNotes(par, start, len)) return 0;
    std::vector<const TWPTextObj*> onPage;
    NotesOnPage(page, onPage);
    std::vector<const TWPTextObj*> all = onPage;
    NotesIn(par, start, len, all);
    int32_t h = onPage.empty() ? SeparatorSpace() : 0;
    for (size_t i = onPage.size(); i < all.size(); ++i)
        h += TextHeight(all[i]);
    return h;
}

void TWPFootnoteArea::Place() {
    if (!FTexts || !FBody) return;
    TWPRTFDataCollectionBase* doc = FBody->DataCollection();
    const int32_t sectionWas = doc->NewSectionIDInReformat();
    // Pages an earlier layout added for endnotes (no line of the body
    // stands on them) go; they are made again below when still needed.
    int32_t keep = FBody->_PageListCount();
    while (keep > 1 && FBody->GetAPage(keep - 1) && FBody->GetAPage(keep - 1)->LineCount() == 0)
        --keep;
    if (keep < FBody->_PageListCount()) {
        std::vector<std::unique_ptr<TWPVirtPage>> pages = FBody->TakeVirtPages();
        pages.resize(size_t(keep));
        FBody->SetVirtPages(std::move(pages));
    }
    std::unordered_set<const TWPTextObj*> shown;
    for (int32_t p = 0; p < FBody->_PageListCount(); ++p) {
        TWPVirtPage* page = FBody->GetAPage(p);
        if (!page) continue;
        // The frames of an earlier layout go (found by their block, which
        // is alive: no note block goes while a page shows it).
        for (int32_t i = page->RTFDataFrameCount() - 1; i >= 0; --i)
            if (const TWPVirtPageRTFDataFrame* f = page->RTFDataFrame(i);
                f && FTexts->blocks.contains(f->RTFData))
                page->DeleteRTFData(i);
        std::vector<const TWPTextObj*> notes;
        NotesOnPage(page, notes);
        if (notes.empty()) continue;
        doc->SetNewSectionIDInReformat(page->SectionID());
        int32_t total = 0;
        for (const TWPTextObj* obj : notes)
            total += TextHeight(obj);
        // At the foot of the text area, never over the page's text (a note
        // too tall for the room left runs on below).
        const int32_t bottom = page->Height() - page->marginbottom();
        int32_t lowest = page->margintop();
        for (int32_t i = 0; i < page->LineCount(); ++i)
            if (const TWPVirtPageImageLineRef* l = page->LineAt(i))
                lowest = std::max(lowest, l->Y + l->h + l->extrah);
        int32_t y = std::max(bottom - total, lowest + SeparatorSpace());
        for (const TWPTextObj* obj : notes) {
            TWPRTFDataBlock* b = TextBlock(obj);
            const TWPVirtPage* np = b ? b->GetAPage(0) : nullptr;
            if (!np) continue;
            TWPVirtPageRTFDataFrame f;
            f.RTFData = b;
            f.x = page->marginleft() - np->marginleft();
            f.Y = y;
            f.w = page->Width() - page->marginleft() - page->marginright();
            f.h = TextHeight(obj);
            f.SelectedPage = 0;
            f.txtobj = const_cast<TWPTextObj*>(obj);
            page->AddRTFDataFrame(f);
            y += f.h;
            shown.insert(obj);
        }
    }
    PlaceEndnotes();
    for (const TWPTextObj* obj : FOrder)
        if (WPNoteIsEndnoteObj(obj)) shown.insert(obj);
    doc->SetNewSectionIDInReformat(sectionWas);
    for (const auto& b : FTexts->retired)
        FTexts->blocks.erase(b.get());
    FTexts->retired.clear();
    // Notes no page shows any more lose their blocks.
    for (auto it = FTexts->notes.begin(); it != FTexts->notes.end();) {
        if (shown.contains(it->first)) {
            ++it;
            continue;
        }
        FTexts->blocks.erase(it->second.block.get());
        it = FTexts->notes.erase(it);
    }
}

void TWPFootnoteArea::PlaceEndnotes() {
    if (std::none_of(FOrder.begin(), FOrder.end(), WPNoteIsEndnoteObj)) return;
    int32_t p = FBody->_PageListCount() - 1;
    const TWPVirtPage* last = FBody->GetAPage(p);
    if (!last) return;
    TWPRTFDataCollectionBase* doc = FBody->DataCollection();
    // The endnotes follow the text on pages of their own, from the top of
    // the first page after its last, as word processors set them; a note
    // that does not fit goes on the next (one taller than a page stands
    // alone and is cut).
    TWPVirtPage* page = nullptr;
    int32_t y = 0, limit = 0;
    bool onPage = false;
    auto nextPage = [&]() {
        TWPVirtPage* next = FBody->GetPages(p + 1);
        if (!next || next == last || next == page) return false;
        ++p;
        next->SetSectionID(last->SectionID());
        next->SetPagenrOffset(last->PagenrOffset());
        page = next;
        y = page->margintop();
        limit = page->Height() - page->marginbottom();
        onPage = false;
        return true;
    };
    if (!nextPage()) return;
    for (const TWPTextObj* obj : FOrder) {
        if (!WPNoteIsEndnoteObj(obj)) continue;
        doc->SetNewSectionIDInReformat(page->SectionID());
        const int32_t h = TextHeight(obj);
        if (y + h > limit && onPage && !nextPage()) break;
        TWPRTFDataBlock* b = TextBlock(obj);
        const TWPVirtPage* np = b ? b->GetAPage(0) : nullptr;
        if (!np) continue;
        TWPVirtPageRTFDataFrame f;
        f.RTFData = b;
        f.x = page->marginleft() - np->marginleft();
        f.Y = y;
        f.w = page->Width() - page->marginleft() - page->marginright();
        f.h = h;
        f.txtobj = const_cast<TWPTextObj*>(obj);
        page->AddRTFDataFrame(f);
        y += h;
        onPage = true;
    }
}

bool WPIsFootnoteTextBlock(const TWPRTFDataBlock* body, const TWPRTFDataBlock* block) {
    if (!body || !block || block->Kind() != wpIsFootnote) return false;
    const auto* texts = dynamic_cast<const TWPFootnoteArea::Texts*>(body->LayoutData());
    return texts && texts->blocks.contains(block);
}

void WPPaintFootnoteSeparator(const TWPVirtPage* page, kesto::platform::Canvas& canvas,
                              QPoint offset, bool gray) {
    // A page of endnotes alone (no line of the text) has no separator.
    if (!page || page->LineCount() == 0) return;
    // The notes' frames top to bottom: each run of frames that follow one
    // another has a separator above it.
    std::vector<std::pair<int32_t, int32_t>> frames;
    for (int32_t i = 0; i < page->RTFDataFrameCount(); ++i)
        if (const TWPVirtPageRTFDataFrame* f = page->RTFDataFrame(i);
            f && f->RTFData && f->RTFData->Kind() == wpIsFootnote)
            frames.emplace_back(f->Y, f->Y + f->h);
    std::sort(frames.begin(), frames.end());
    const int32_t yres = std::max(1, page->YPixelsPerInch());
    const int32_t thick = std::max(1, yres / kSeparatorThicknessDiv);
    const int32_t w =
        (page->Width() - page->marginleft() - page->marginright()) / kSeparatorWidthDiv;
    int32_t bottom = INT32_MIN;
    for (const auto& [top, end] : frames) {
        if (top > bottom) {
            // A millimetre between the line and the notes' first line.
            const int32_t y = top - MulDiv(yres, 10, 254) - thick;
            canvas.fillRect(
                QRect(offset.x() + page->marginleft(), offset.y() + y, std::max(1, w), thick),
                gray ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
        }
        bottom = std::max(bottom, end);
    }
}

} // namespace verbora
