/*
 * Shows one document from the program's resources in a modal, read-only editor window with a print
 * button. ShowResourceDocument builds the window on the stack and calls execute, which lets
 * Prepare set the caption and load the document, centres the window over its owner and runs the
 * dialog. A document that is absent or unreadable gives a message and an empty editor, yet execute
 * still opens the window. On closing, done empties the editor before the dialog ends.
 */
#include "app/school/rtf_message_window.h"

#include "app/shell/kt_db.h"
#include "app/shell/kt_prog.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/tab_stops.h"
#include "platform/widgets/message_box.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesto {

namespace kp = kesto::platform;
using namespace verbora;

namespace {

const QString kMissing = QStringLiteral("Das Hilfethema \"%1\" ist nicht vorhanden oder kann "
                                        "nicht gelesen werden.");

} // namespace

TfrmKtRTFMessageVUV::TfrmKtRTFMessageVUV(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kDesignCaption);
    setMinimumSize(200, 150);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    FEditor = new ROZUrarEziz(this);
    if (const TKtProg* prog = KtProg()) FEditor->InitialDir = prog->DataDir();
    // Help tables with decimal tabs line up on the German decimal comma.
    DefaultDecimalTabChar() = u',';
    if (TCharacterAttrTags* marks = FEditor->InsertPointAttr()) marks->SetHidden(true);
    TProtectProp protect = FEditor->ProtectedProp();
    protect.erase(ppAllExceptForEditFields);
    FEditor->SetProtectedProp(protect);
    FEditor->SetYOffsetNormal(100);
    FEditor->Clear();
    // Read only: no selection, no caret, never the focus.
    FEditor->SetReadonly(true);
    TWPEditOptionsEx ex = FEditor->EditOptionsEx();
    ex.insert(wpDisableSelection);
    ex.insert(wpDisableCaret);
    ex.insert(wpDisableGetFocus);
    FEditor->SetEditOptionsEx(ex);
    FEditor->SetAutoZoom(wpAutoZoomWidth);
    FEditor->SetLayoutMode(wplayNormal);
    FEditor->SetScrollBars(ssVertical);
    auto* buttons = new QHBoxLayout;
    btnDrucken = new QPushButton(QStringLiteral("Hilfethema drucken"), this);
    btnSchliessen = new QPushButton(QStringLiteral(" Schließen"), this);
    btnDrucken->setAutoDefault(false);
    buttons->addSpacing(8);
    buttons->addWidget(btnDrucken);
    buttons->addStretch();
    buttons->addWidget(btnSchliessen);
    buttons->addSpacing(8);
    layout->addWidget(FEditor, 1);
    layout->addLayout(buttons);
    resize(700, 600);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnDrucken, &QPushButton::clicked, this, [this] { FEditor->PrintDialog(QString()); });
}

TfrmKtRTFMessageVUV::~TfrmKtRTFMessageVUV() = default;

bool TfrmKtRTFMessageVUV::Prepare(const QString& ARTFResName, const QString& ATitel) {
    // With an empty ATitel the caption already in place is kept, so a new window shows
    // kDesignCaption behind the program name.
    if (!ATitel.isEmpty()) setWindowTitle(ATitel);
    const QString program = KtProg() ? KtProg()->PName : QString();
    setWindowTitle(program + QStringLiteral(" - ") + windowTitle());
    FEditor->Clear();
    // Resource names are told apart without regard to case, as the
    // program's callers spell them either way.
    std::optional<QByteArray> resource = LoadDBDataResource(ARTFResName);
    if (!resource) resource = LoadDBDataResource(ARTFResName.toUpper());
    bool loaded = false;
    if (resource) {
        QByteArray bytes = std::move(*resource);
        // QBuffer works on the array through a pointer, so bytes must be declared first and
        // outlive it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The loader can fail by its result or by an exception, and both end as false. A resource
        // of zero bytes counts as failed too and does not reach the loader.
        try {
            // The format is told by the content.
            loaded = !bytes.isEmpty() && FEditor->LoadFromStream(&buffer, QString());
        } catch (const std::exception&) {
            loaded = false;
        }
    }
    if (!loaded) {
        FEditor->Clear();
        kp::ShowPlainMessage(kMissing.arg(ARTFResName));
    }
    FEditor->ReformatAll(false, true);
    return loaded;
}

bool TfrmKtRTFMessageVUV::execute(const QString& ARTFResName, const QString& ATitel) {
    Prepare(ARTFResName, ATitel);
    FEditor->setFocus();
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->geometry();
        // rect() starts at 0,0, so subtracting its centre turns the owner's centre into the top
        // left corner that move expects. An owner centred at 500,400 and a window of 700 by 600
        // give 500 - 349 and 400 - 299, that is 151,101.
        move(owner.center() - rect().center());
    }
    return exec() == QDialog::Accepted;
}

void TfrmKtRTFMessageVUV::done(int result) {
    // Esc (reject) closes as " Schließen" does.
    FEditor->Clear();
    // Because Rejected becomes Accepted here, execute, which compares with Accepted, returns true
    // after Esc as well.
    QDialog::done(result == QDialog::Rejected ? QDialog::Accepted : result);
}

void TfrmKtRTFMessageVUV::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FEditor->update();
}

void ShowResourceDocument(const QString& resourceName, const QString& title, QWidget* owner) {
    TfrmKtRTFMessageVUV window(owner);
    window.execute(resourceName, title);
}

} // namespace kesto
