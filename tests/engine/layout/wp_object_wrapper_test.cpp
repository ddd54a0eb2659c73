// An embedded object made around a window control: the base class keeps
// nothing of the control, and a control a class does keep is only
// observed, never owned. (Here rather than with the model's tests: making
// a widget needs the widget application this test program runs.)
#include "engine/document/document_collection.h"
#include "engine/model/wp_object.h"

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

using namespace verbora;

namespace {

// A wrapper class that shows its control, as the control classes do.
class ShownControl : public TWPObject {
public:
    ShownControl(TWPDocumentLink* doc, QWidget* control) : TWPObject(doc, control) {
        FControl = control;
    }
};

TEST(ObjectWrapper, WrappedControlStaysAliveAndUnowned) {
    TWPRTFDataCollectionBase doc;
    doc.MakeRTFProps();
    auto edit = std::make_unique<QLineEdit>();
    QPointer<QWidget> watch = edit.get();
    {
        TWPObject base(&doc, edit.get());
        EXPECT_TRUE(base.Control().isNull()); // the base keeps nothing
        EXPECT_EQ(base.ParentDataCollection(), &doc);
        EXPECT_FALSE(base.HasPicture());
        ShownControl shown(&doc, edit.get());
        EXPECT_EQ(shown.Control().data(), edit.get());
        EXPECT_EQ(edit->parent(), nullptr);
    }
    // Both objects are gone, the control lives on.
    ASSERT_FALSE(watch.isNull());
    edit->setText(QStringLiteral("still here"));

    // A control that goes first leaves an empty reference, not a dangling one.
    ShownControl shown(&doc, edit.get());
    edit.reset();
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(shown.Control().isNull());
}

} // namespace
