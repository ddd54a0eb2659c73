// The tests' picture of a whole document: every block in order, named by
// kind, range and name, with its paragraphs in the notation of the trees.
#include "doc_fixture.h"
#include "document_dump.h"

#include "engine/document/page_kinds.h"

#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

TEST(DocumentDumpBlocks, EveryBlockByKindRangeAndNameWithItsParagraphs) {
    DocumentFixture f;
    TWPRTFDataBlock* body = f.doc.Append(wpIsBody, wpraOnAllPages, QString());
    body->FirstPar()->SetText(QStringLiteral("eins"));
    body->AppendNewPar(true)->SetText(QStringLiteral("zwei"));
    f.doc.Append(wpIsHeader, wpraOnFirstPage, QStringLiteral("Kopf"))
        ->FirstPar()
        ->SetText(QStringLiteral("oben"));
    EXPECT_EQ(DumpBlocks(f.doc).toStdString(),
              "Body OnAllPages: eins|zwei\nHeader OnFirstPage name=Kopf: oben");
    DocumentFixture empty;
    EXPECT_EQ(DumpBlocks(empty.doc).toStdString(), "");
}

} // namespace
