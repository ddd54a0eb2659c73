#include "rtf_edit_fixture.h"

#include <gtest/gtest.h>

namespace verbora {
namespace {

using testing::EditingEngineUnit;
using testing::ShownEditor;

TEST(RtfEditCleanupTest, CleanTemporaryCharAttrClearsTheMarksOfEveryText) {
    EditingEngineUnit unit;
    auto edit = ShownEditor::Make();
    TWPRTFDataBlock* body = edit->Memo()->Body();
    body->FirstPar()->SetText(QStringLiteral("abc"));
    TParagraph* second = body->AppendNewPar(true);
    second->SetText(QStringLiteral("de"));
    TWPRTFDataBlock* header = edit->GetRTData()->Append(wpIsHeader, wpraOnAllPages, QString());
    header->FirstPar()->SetText(QStringLiteral("k"));
    std::vector<TParagraph*> pars{body->FirstPar(), second, header->FirstPar()};
    std::vector<std::vector<uint32_t>> low;
    for (TParagraph* p : pars) {
        p->prop.erase(paprMustInit);
        std::vector<uint32_t> l;
        for (size_t i = 0; i < p->CharAttr.size(); ++i) {
            // Marks in the high byte over the attribute index below.
            p->CharAttr[i] = (p->CharAttr[i] & 0x00FFFFFFu) | (0x5Au << 24) | uint32_t(i);
            l.push_back(p->CharAttr[i] & 0x00FFFFFFu);
        }
        low.push_back(l);
    }
    edit->CleanTemporaryCharAttr();
    for (size_t k = 0; k < pars.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(pars[k]->prop.contains(paprMustInit));
        ASSERT_EQ(pars[k]->CharAttr.size(), low[k].size());
        for (size_t i = 0; i < low[k].size(); ++i)
            EXPECT_EQ(pars[k]->CharAttr[i], low[k][i]);
    }
}

} // namespace
} // namespace verbora
