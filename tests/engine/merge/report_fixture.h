#pragma once
// A report template built in code in a source document, a destination
// document and the report engine bound to both; helpers add groups, bands,
// paragraphs, tables and merge fields, and the destination's body as
// document_dump.h shows it.
#include "document_dump.h"
#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/merge/merge_startup.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"

#include <gtest/gtest.h>

#include <memory>

namespace verbora::testing {

class ReportRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        VerboraDocumentStartup();
        VerboraEditingEngineStartup();
        if (!VerboraMergeStarted()) VerboraMergeStartup();
        // The editing engine's documents: their blocks fill merge fields.
        src = std::make_unique<TWPRTFDataCollection>();
        dst = std::make_unique<TWPRTFDataCollection>();
        src->MakeRTFProps();
        dst->MakeRTFProps();
        merge = std::make_unique<TWPSuperMerge>();
        merge->SetSourceDest(src.get(), dst.get());
        // The body starts with the one empty paragraph of a new document.
        first = Body(*src)->FirstPar();
        usedFirst = false;
    }
    void TearDown() override {
        merge.reset();
        src.reset();
        dst.reset();
        VerboraEditingEngineShutdown();
        VerboraDocumentShutdown();
    }

    static TWPRTFDataBlock* Body(TWPRTFDataCollectionBase& d) {
        return d.Get(wpIsBody, wpraOnAllPages, QString());
    }

    // A paragraph after `after` (or as the last child of `parent`).
    TParagraph* Add(TParagraph* parent, TWPParagraphType type, const QString& text = {}) {
        TParagraph* p;
        if (!parent) {
            if (!usedFirst) {
                usedFirst = true;
                p = first;
            } else {
                p = Body(*src)->AppendNewPar();
            }
        } else {
            p = parent->AppendChild();
        }
        p->SetParagraphType(type);
        if (!text.isEmpty()) p->SetText(text);
        return p;
    }
    TWPBand* BandOf(TParagraph* p) { return GetParagraphBand(p); }

    // A merge field named `name` showing `shown` at the end of p.
    static void Field(TParagraph* p, const QString& name,
                      const QString& shown = QStringLiteral("?")) {
        TWPTextObj* o = p->Append(wpobjMergeField, false, name, QString(), 0);
        o->NewTag();
        p->Append(shown);
        TWPTextObj* c = p->Append(wpobjMergeField, true, name, QString(), 0);
        c->SetTag(o->Tag());
    }

    // A table with one row per entry of `rows`, cells split at "|".
    TParagraph* Table(TParagraph* parent, const QStringList& rows, int32_t boxWidth = 0) {
        TParagraph* t = Add(parent, wpIsTable);
        if (boxWidth) t->ASet(WPAT_BoxWidth, boxWidth);
        for (const QString& row : rows) {
            TParagraph* r = t->AppendChild();
            r->SetParagraphType(wpIsTableRow);
            for (const QString& cell : row.split(QLatin1Char('|'))) {
                TParagraph* c = r->AppendChild();
                c->SetText(cell);
            }
        }
        return t;
    }

    // Visible text of a paragraph (objects left out).
    static QString Text(TParagraph* p) {
        QString out;
        for (int32_t i = 0; i < p->CharCount; ++i)
            if (!p->IsCharObject(i)) out += QChar(p->CharItem[size_t(i)]);
        return out;
    }
    QString DestBody() { return DumpBlock(dst->Body()); }

    // n runs of every group: BeforeProcessGroup clears IsLastRun n-1 times.
    void RunsOf(int n) {
        merge->BeforeProcessGroup = [n](TWPSuperMerge*, TWPBand*, int32_t Count,
                                        std::unique_ptr<TWPReportDataObject>&, bool&,
                                        bool& IsLastRun) { IsLastRun = Count >= n; };
    }

    std::unique_ptr<TWPRTFDataCollectionBase> src, dst;
    std::unique_ptr<TWPSuperMerge> merge;
    TParagraph* first = nullptr;
    bool usedFirst = false;
};

} // namespace verbora::testing
