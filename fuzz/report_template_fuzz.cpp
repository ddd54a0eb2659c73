// Builds a report template from any bytes (groups nested up to 40 deep,
// header, data and footer bands with any settings, paragraphs and table
// rows, up to 200 paragraphs) and runs it with up to three runs per group.
// The run may refuse a template by an exception, but it must end, and the
// engine and the destination must be left idle.
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"
#include "platform/wp_exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace verbora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        VerboraDocumentStartup();
        VerboraMergeStartup();
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    TWPRTFDataCollectionBase src, dst;
    src.MakeRTFProps();
    dst.MakeRTFProps();
    TWPRTFDataBlock* body = src.Get(wpIsBody, wpraOnAllPages, QString());
    std::vector<TParagraph*> groups; // the open groups, innermost last
    TParagraph* lastBand = nullptr;
    bool first = true;
    auto add = [&](TWPParagraphType type) {
        TParagraph* p;
        if (!groups.empty())
            p = groups.back()->AppendChild();
        else if (first)
            p = body->FirstPar();
        else
            p = body->AppendNewPar();
        first = false;
        p->SetParagraphType(type);
        return p;
    };
    int pars = 0;
    for (size_t i = 0; i < size && pars < 200; ++i) {
        const uint8_t b = data[i];
        const uint8_t arg = i + 1 < size ? data[i + 1] : 0;
        switch (b % 8) {
        case 0:
            if (groups.size() < 40) groups.push_back(lastBand = add(wpIsReportGroup));
            break;
        case 1:
            lastBand = add(wpIsReportHeaderBand);
            break;
        case 2:
            lastBand = add(wpIsReportDataBand);
            break;
        case 3:
            lastBand = add(wpIsReportFooterBand);
            break;
        case 4:
            add(wpIsSTDPar)->SetText(QStringLiteral("Text %1").arg(arg));
            break;
        case 5:
            if (!groups.empty()) groups.pop_back();
            break;
        case 6: {
            TParagraph* t = add(wpIsTable);
            for (int r = 0; r < 1 + arg % 3; ++r) {
                TParagraph* row = t->AppendChild();
                row->SetParagraphType(wpIsTableRow);
                row->AppendChild()->SetText(QStringLiteral("a"));
                row->AppendChild()->SetText(QStringLiteral("b"));
            }
            break;
        }
        case 7:
            if (TWPBand* band = GetParagraphBand(lastBand)) {
                band->FShowOnPage = TWPMergeShowOptions(arg % 7);
                band->FCond = uint8_t(arg & 0x0F);
                band->FOptions = uint8_t((arg >> 3) & 0x1F);
                band->FName = QStringLiteral("B%1").arg(arg);
                band->FBookmark = (arg & 0x80) ? QStringLiteral("M%1").arg(arg) : QString();
            }
            ++i;
            break;
        }
        ++pars;
    }
    TWPSuperMerge merge;
    merge.SetSourceDest(&src, &dst);
    merge.Options = size > 0 ? data[0] & 0x7F : 0;
    merge.SuppressAutomaticHeaderFooter = size > 1 && (data[1] & 1);
    const int runs = size > 2 ? 1 + data[2] % 3 : 1;
    // Nested groups run as nested loops: three runs at each of 40 levels
    // would be 3^40 passes, as the template asks. The harness ends every
    // group once 2,000 group runs were asked for in all.
    int asked = 0;
    merge.BeforeProcessGroup = [runs, &asked](TWPSuperMerge*, TWPBand*, int32_t Count,
                                              std::unique_ptr<TWPReportDataObject>&, bool&,
                                              bool& IsLastRun) {
        IsLastRun = Count >= runs || ++asked > 2000;
    };
    try {
        merge.Execute(size > 3 && (data[3] & 1));
    } catch (const kesto::platform::EWPException&) {
    }
    if (merge.Stack() || dst.ReportDestination || dst._OptimizeLastPar) std::abort();
    merge.SetSourceDest(nullptr, nullptr);
    return 0;
}
