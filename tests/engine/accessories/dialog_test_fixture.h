/*
 * Stands in for a real dialog in tests, with switches that choose how a run ends. Execute takes a
 * snapshot of the state lent to it, then throws, returns true at once, or passes a TestDialogForm
 * to ExecuteModal. The form counts how often it is made and freed, and DialogEditorFixture
 * provides the editor that a component is attached to.
 */
#pragma once
// A small dialog component and form for the dialog framework tests: the
// component records what it saw while its Execute ran, and can raise.
#include "../editor/rtf_edit_fixture.h"

#include "engine/accessories/dialog_framework.h"
#include "engine/editor/rich_text.h"
#include "platform/graphics/fixed_metric_measure_device.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace verbora::testing {

class TestDialogForm : public TWPShadedForm {
public:
    explicit TestDialogForm(QObject* aOwner) : TWPShadedForm(aOwner) {
        setObjectName(QStringLiteral("WPTestDialog"));
        Edit = new QLineEdit(this);
        Edit->setObjectName(QStringLiteral("Edit"));
        Button = new QPushButton(QStringLiteral("OK"), this);
        Button->setObjectName(QStringLiteral("Button"));
        Label = new QLabel(QStringLiteral("Name:"), this);
        Label->setObjectName(QStringLiteral("Label"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Label);
        layout->addWidget(Edit);
        layout->addWidget(Button);
        ++Made;
    }
    ~TestDialogForm() override { ++Freed; }
    // These pointers do not own anything: the controls are children of the form, and Qt deletes
    // them with it.
    QLineEdit* Edit;
    QPushButton* Button;
    QLabel* Label;
    // Never reset, so compare values taken before and after a call.
    static inline int Made = 0;
    static inline int Freed = 0;
};

class TestDialog : public TWPCustomAttrDlg {
public:
    TestDialog(int id, QString className, QObject* owner = nullptr)
        : TWPCustomAttrDlg(owner), FClass(std::move(className)) {
        // Set in the body because an inherited member cannot appear in the initialiser list.
        FImplementsID = id;
    }
    QString ClassName() const override { return FClass; }

    // Execute fills this from a positional brace list, so the order of the members must match the
    // order there.
    struct Seen {
        TWPCustomRtfEdit* EditBox = nullptr;
        QString OnShowParams, ExecuteForParams;
        bool HasXY = false;
        int X = 0, Y = 0, W = 0, H = 0;
    };
    Seen Last;
    int Runs = 0;
    bool Raise = false;
    // Without a form the component only records.
    bool WithForm = false;
    // Execute below does not look at this flag; its effect comes from the base class.
    void SetModeless(bool v) { bNonModalDialog = v; }
    bool OldModified() const { return FOldModified; }

    bool Execute() override {
        ++Runs;
        // Recorded ahead of the throw, so a test can read the lent state after a failed run. Each
        // run replaces the previous snapshot.
        Last = {EditBox(), FOnShowParams, FExecuteForParams, FHasXY, FX, FY, FW, FH};
        if (Raise) throw std::runtime_error("dialog failed");
        if (!WithForm) return true;
        // The form is passed as a factory with this component as owner, which leaves the moment of
        // creation to ExecuteModal.
        return ExecuteModal([this] { return MakeWPForm<TestDialogForm>(this); });
    }

private:
    QString FClass;
};

// A rich-text editor with one formatted paragraph, shown off screen.
class DialogEditorFixture {
public:
    DialogEditorFixture() {
        edit = ShownEditor::Make<TWPCustomRichText>();
        FillAndFormat(*edit, {QStringLiteral("text")}, 12240, 15840, &device);
    }
    // Members are destroyed in reverse order: the editor goes first, then the device it was
    // formatted with, and the two units last.
    EditingEngineUnit unit;
    LayoutUnit layout;
    kesto::platform::FixedMetricMeasureDevice device;
    std::unique_ptr<TWPCustomRichText> edit;
};

} // namespace verbora::testing
