// Print settings, the editor control base and the data-adapter base: their
// defaults and the copy of print settings.
#include "doc_fixture.h"
#include "engine/document/custom_syntax.h"
#include "engine/document/print_parameter.h"
#include "engine/document/rtf_control_base.h"
#include "engine/model/dataset_adapter.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace verbora;
using namespace verbora::testing;

namespace {

TEST(PrintParameter, DefaultsOfANewDocument) {
    DocumentFixture f;
    const TWPPrintParameter* p = f.doc.PrintParameter();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PageRange(), wprAllPages);
    EXPECT_TRUE(p->PageList().isEmpty());
    EXPECT_EQ(p->PageSides(), wpsAll);
    EXPECT_TRUE(p->RespectPhysicalMargins());
    EXPECT_EQ(p->PrintXOffset(), 0);
    EXPECT_EQ(p->PrintHeaderFooter(), wprOnAllPages);
    // The sets for the first and the last page both start with header and footer included.
    const TWPPrintHeaderFooterPageOpt both{wprHeader, wprFooter};
    EXPECT_EQ(p->PrintHeaderFirstPage(), both);
    EXPECT_EQ(p->PrintFooterLastPage(), both);
    EXPECT_TRUE(p->PrintOptions().empty());
    EXPECT_EQ(p->DuplexMode(), wpdDontChangeDuplex);
}

// Gives the source settings of its own and checks them one by one in the target. The offsets are
// the exception: source 11 and 12, target 5 and 6.
TEST(PrintParameter, AssignCopiesAllButThePrinterOffsets) {
    TWPPrintParameter src, dst;
    src.SetPageRange(wprPageList);
    src.SetPageList(QStringLiteral("1-3,7"));
    src.SetPageSides(wpsOdd);
    src.SetRespectPhysicalMargins(false);
    src.SetPrintTitle(QStringLiteral("Zeugnis"));
    src.SetPrintHeaderFooter(wprNotOnFirstPage);
    src.SetPrintHeaderLastPage({wprFooter});
    src.SetPrintFooterAllPages({});
    src.SetFirstPagePaperSource(2);
    src.SetAllPagePaperSource(3);
    src.SetPrintOptions({wpIgnoreShading, wpNoHeaderFooter});
    src.SetDuplexMode(wpdVertical);
    src.SetPrintXOffset(11);
    src.SetPrintYOffset(12);
    // The target gets offsets of its own before Assign, so the check can tell kept values from
    // copied ones (11, 12) and from the default 0.
    dst.SetPrintXOffset(5);
    dst.SetPrintYOffset(6);
    dst.Assign(&src);
    EXPECT_EQ(dst.PageRange(), wprPageList);
    EXPECT_EQ(dst.PageList(), src.PageList());
    EXPECT_EQ(dst.PageSides(), wpsOdd);
    EXPECT_FALSE(dst.RespectPhysicalMargins());
    EXPECT_EQ(dst.PrintTitle(), src.PrintTitle());
    EXPECT_EQ(dst.PrintHeaderFooter(), wprNotOnFirstPage);
    EXPECT_EQ(dst.PrintHeaderLastPage(), TWPPrintHeaderFooterPageOpt{wprFooter});
    EXPECT_TRUE(dst.PrintFooterAllPages().empty());
    EXPECT_EQ(dst.FirstPagePaperSource(), 2);
    EXPECT_EQ(dst.AllPagePaperSource(), 3);
    EXPECT_EQ(dst.PrintOptions(), src.PrintOptions());
    EXPECT_EQ(dst.DuplexMode(), wpdVertical);
    EXPECT_EQ(dst.PrintXOffset(), 5);
    EXPECT_EQ(dst.PrintYOffset(), 6);
}

// A control that only names its document: everything else is the base's.
class MinimalControl : public TWPCustomRTFControl {
public:
    // The document is a member of the control, so the pointer is good for as long as the control
    // lives.
    TWPRTFDataCollectionBase* GetRTData() override { return &f.doc; }
    void DoUpdateState(TWPEditBoxLinkMsg State) override { last = State; }
    DocumentFixture f;
    // Starts with a message the test does not send, so finding wpAfterLoaded later proves that the
    // call arrived.
    TWPEditBoxLinkMsg last = wpBeforeClear;
};

TEST(CustomRTFControl, BaseAnswers) {
    MinimalControl c;
    // The calls go through the base reference, so they take the virtual path that the engine's own
    // code would use.
    TWPCustomRTFControl& base = c;
    EXPECT_EQ(base.GetRTFEngine(), nullptr);
    EXPECT_EQ(base._GetDragObjectType(), -1);
    EXPECT_EQ(base._GetDragObjectData(), nullptr);
    EXPECT_EQ(base.GetRTData(), &c.f.doc);
    base.DoUpdateState(wpAfterLoaded);
    EXPECT_EQ(c.last, wpAfterLoaded);
    EXPECT_FALSE(base.AllowMultiView());
}

// An adapter that knows only its column names.
class NamesAdapter : public TWPDataSetAbstractAdapter {
public:
    QString GetColFieldname(void*, int32_t index) override {
        // Every index but 0 answers "Klasse"; there is no range check.
        return index == 0 ? QStringLiteral("Name") : QStringLiteral("Klasse");
    }
};

TEST(DataSetAdapter, BaseAnswers) {
    NamesAdapter a;
    TWPDataSetAbstractAdapter& base = a;
    QString error;
    EXPECT_FALSE(base.GetNextRow(nullptr, error));
    // The base has no rows to step to: it returns false and leaves the text "NOP" in the caller's
    // error string.
    EXPECT_EQ(error, QStringLiteral("NOP"));
    // Any row number is accepted here, even though the row count below is 0, so a true result does
    // not mean that the row exists.
    EXPECT_TRUE(base.SetRowNr(nullptr, 7));
    // The base does not search the column names: "Name" is column 0 of this adapter and still
    // gives -1. An adapter that wants lookup by name has to override this.
    EXPECT_EQ(base.GetColFieldindex(nullptr, QStringLiteral("Name")), -1);
    // Without a title of its own a column answers with its field name, so the override of
    // GetColFieldname shows through, with or without wpstIsHeader.
    EXPECT_EQ(base.GetColFieldTitle(nullptr, 1, {}), QStringLiteral("Klasse"));
    EXPECT_EQ(base.GetColFieldTitle(nullptr, 0, {wpstIsHeader}), QStringLiteral("Name"));
    EXPECT_EQ(base.GetColFieldType(nullptr, 0), wpftString);
    const QVariant v = base.GetColFieldContents(nullptr, 0);
    // The contents are an empty string, not an invalid QVariant, which agrees with the wpftString
    // type reported for the column.
    EXPECT_EQ(v.typeId(), QMetaType::QString);
    EXPECT_TRUE(v.toString().isEmpty());
    EXPECT_EQ(base.GetRowCount(nullptr), 0);
    EXPECT_FALSE(base.GetFirstRow(nullptr));
    EXPECT_EQ(base.BeginGroupAPI(), nullptr);
    EXPECT_TRUE(base.Options().empty());
    QBuffer data;
    EXPECT_FALSE(base.GetColFieldData(nullptr, 0, &data));
    EXPECT_EQ(base.NaviMode(), wpadRecordNumber);
    base.SetNaviMode(wpadFirstNext);
    // NaviMode and GetNaviMode read the same setting; the new value replaces the default
    // wpadRecordNumber.
    EXPECT_EQ(base.GetNaviMode(), wpadFirstNext);
}

} // namespace
