#include "engine/editor/paper_definitions.h"

#include "engine/document/print_parameter.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/wp_units.h"
#include "platform/numbers.h"
#include "platform/print/print_device.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace verbora {

namespace {

// Sizes closer than this count as the same paper.
constexpr int64_t kSameSizeTolerance = 14;
// The printer's paper names are fixed buffers of this many characters.
constexpr qsizetype kPrinterPaperNameLength = 64;

enum class SizeUnit { Cm, Inch };

struct BuiltInPaper {
    const char* Name;
    int32_t DEFCode;
    SizeUnit Unit;
    double Width, Height;
};

// Added in this order, each only when no entry of its size is there yet:
// "Custom" has the size of A4, so the A4 row never gets in.
constexpr BuiltInPaper kBuiltInPapers[] = {
    {"Custom", -1, SizeUnit::Cm, 21.0, 29.7},
    {"Letter 8 1/2 x 11 in", 1, SizeUnit::Inch, 8.5, 11.0},
    {"Legal 8 1/2 x 14 in", 5, SizeUnit::Inch, 8.5, 14.0},
    {"Executive 7.25 x 10.5 in", 7, SizeUnit::Inch, 7.25, 10.5},
    {"DIN A1 594 x 840 mm", -1, SizeUnit::Cm, 59.4, 84.0},
    {"DIN A2 420 x 594 mm", -1, SizeUnit::Cm, 42.0, 59.4},
    {"DIN A3 297 x 420 mm", 8, SizeUnit::Cm, 29.7, 42.0},
    {"DIN A4 210 x 297 mm", 9, SizeUnit::Cm, 21.0, 29.7},
    {"DIN A5 148 x 210 mm", 11, SizeUnit::Cm, 14.8, 21.0},
    {"DIN A6 105 x 148 mm", 70, SizeUnit::Cm, 10.5, 14.8},
};

const BuiltInPaper& kA4Paper = kBuiltInPapers[7];

int32_t ToTwips(double value, SizeUnit unit) {
    return int32_t(kesto::platform::RoundHalfEven(
        value * (unit == SizeUnit::Cm ? double(WPTwipsPerCm) : double(WPTwipsPerInch))));
}

// Tenths of a millimetre to twips; false when the size does not fit.
bool PaperSizeToTwips(int32_t tenthMm, int32_t& twips) {
    const int64_t v = kesto::platform::RoundHalfEven(tenthMm / 100.0 * double(WPTwipsPerCm));
    if (v > std::numeric_limits<int32_t>::max()) return false;
    twips = int32_t(v);
    return true;
}

bool SameSize(const TWPPaperDefinition& p, int32_t W, int32_t H) {
    return std::llabs(int64_t(p.Width()) - W) < kSameSizeTolerance &&
           std::llabs(int64_t(p.Height()) - H) < kSameSizeTolerance;
}

class UpdateScope {
public:
    explicit UpdateScope(TWPPaperDefinitionCollection& c) : FC(c) { FC.BeginUpdate(); }
    ~UpdateScope() { FC.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    TWPPaperDefinitionCollection& FC;
};

} // namespace

// ---------------------------------------------------------------------------
// TWPPaperDefinition
// ---------------------------------------------------------------------------

QString TWPPaperDefinition::DisplayText() const {
    return QStringLiteral("%1=%2: %3 X %4").arg(FName, FDisplayName).arg(FWidth).arg(FHeight);
}

void TWPPaperDefinition::Assign(const kesto::platform::CollectionItem& source) {
    const auto* p = dynamic_cast<const TWPPaperDefinition*>(&source);
    if (!p) {
        CollectionItem::Assign(source);
        return;
    }
    FName = p->FName;
    FDisplayName = p->FDisplayName;
    FWidth = p->FWidth;
    FHeight = p->FHeight;
    FDEFCode = p->FDEFCode;
    FLocked = p->FLocked;
}

// ---------------------------------------------------------------------------
// TWPPaperDefinitionCollection
// ---------------------------------------------------------------------------

void TWPPaperDefinitionCollection::SetItems(int index, const TWPPaperDefinition& value) {
    if (TWPPaperDefinition* item = Items(index)) item->Assign(value);
}

int TWPPaperDefinitionCollection::FindDEF(int32_t DEFCode) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i)->DEFCode() == DEFCode) return i;
    return -1;
}

int TWPPaperDefinitionCollection::FindWH(int32_t W, int32_t H) const {
    // A real stock paper first; a size the driver only knows by its
    // measurements (code 0 or the user-defined code) is the last resort.
    for (int i = Count() - 1; i >= 0; --i) {
        const TWPPaperDefinition* p = Items(i);
        if (SameSize(*p, W, H) && p->DEFCode() != 0 && p->DEFCode() != kPaperCodeUserDefined)
            return i;
    }
    for (int i = Count() - 1; i >= 0; --i)
        if (SameSize(*Items(i), W, H)) return i;
    return -1;
}

void TWPPaperDefinitionCollection::Init(bool FromPrinter) {
    // Without a printer the list the user or the program made is kept; an
    // empty one gets the sizes the program knows, so that the page set-up
    // still offers more than a size of one's own.
    if (WPNoPrinterInstalled()) {
        if (Count() == 0) {
            UpdateScope update(*this);
            AddBuiltInPapers();
        }
        return;
    }
    UpdateScope update(*this);
    for (int i = Count() - 1; i >= 0; --i)
        if (!Items(i)->Locked()) Delete(i);

    bool fromPrinterDone = false;
    if (FromPrinter && FOwner) {
        const TWPPrintParameter* pp = FOwner->PrintParameter();
        if (!pp || !pp->PrintOptions().contains(wpDontReadPapernamesFromPrinter))
            fromPrinterDone = AddPrinterPapers();
    }
    if (!fromPrinterDone && Count() == 0) AddBuiltInPapers();
}

bool TWPPaperDefinitionCollection::AddPrinterPapers() {
    std::vector<kesto::platform::PaperInfo> papers;
    try {
        papers = kesto::platform::GlobalPrintDevice().Papers();
    } catch (...) {
        // A printer that cannot tell its papers leaves the built-in list.
        return false;
    }
    for (const kesto::platform::PaperInfo& paper : papers) {
        if (paper.Size.width() <= 0 || paper.Size.height() <= 0 || paper.Code == 0) continue;
        int32_t w = 0, h = 0;
        if (!PaperSizeToTwips(paper.Size.width(), w) || !PaperSizeToTwips(paper.Size.height(), h))
            continue;
        TWPPaperDefinition* item = Add();
        item->SetWidth(w);
        item->SetHeight(h);
        item->SetDEFCode(paper.Code);
        item->SetName(paper.Name.left(kPrinterPaperNameLength));
    }
    return !papers.empty();
}

void TWPPaperDefinitionCollection::AddBuiltInPapers() {
    for (const BuiltInPaper& b : kBuiltInPapers) {
        const int32_t w = ToTwips(b.Width, b.Unit), h = ToTwips(b.Height, b.Unit);
        if (FindWH(w, h) >= 0) continue;
        TWPPaperDefinition* item = Add();
        item->SetName(QString::fromLatin1(b.Name));
        // The first row stands for A4 (it has its size and keeps the A4
        // row out): the dialogs show it under the A4 row's name.
        if (&b == &kBuiltInPapers[0]) item->SetDisplayName(QString::fromLatin1(kA4Paper.Name));
        item->SetDEFCode(b.DEFCode);
        item->SetWidth(w);
        item->SetHeight(h);
    }
}

} // namespace verbora
