// The main window's document file commands.
#include "app/shell/main_window.h"

#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "engine/editor/rich_text.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>

namespace kesto {

using namespace verbora;

namespace {
const QString kFormMode = QStringLiteral("FM");
const QString kFormModeLocked = QStringLiteral("FMx");
const QString kSaveAsTitle = QStringLiteral("Speichern unter");
const QString kDefaultSuffix = QStringLiteral("kestodoc");
} // namespace

std::function<QString(QWidget* owner, const QString& folder)>& SaveAsDialog() {
    static std::function<QString(QWidget*, const QString&)> dialog =
        [](QWidget* owner, const QString& folder) {
            QFileDialog d(owner, kSaveAsTitle, folder);
            d.setAcceptMode(QFileDialog::AcceptSave);
            d.setDefaultSuffix(kDefaultSuffix);
            return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                       ? d.selectedFiles().first()
                       : QString();
        };
    return dialog;
}

void TfrmText::OpenDocument(const QString& fileName) {
    FTools->setVisible(false);
    FEditor->Clear();
    bool loaded = false;
    try {
        loaded = LoadDocument(FEditor, fileName);
    } catch (...) {
        // An unreadable or corrupt file leaves the empty document.
        FEditor->Clear();
        loaded = false;
    }
    TKtProg* prog = KtProg();
    FMenus.mnuFormularModus->setEnabled(true);
    if (loaded) {
        if (prog) prog->SetAFileName(fileName);
        const QString mode = ReadRTFVariable(FEditor, QStringLiteral("MOD"));
        if (mode == kFormMode || mode == kFormModeLocked) {
            SetView(vmFormular);
            if (mode == kFormModeLocked) FMenus.mnuFormularModus->setEnabled(false);
        } else {
            SetView(vmNormal);
        }
        RefreshView();
    } else {
        if (prog) prog->SetAFileName(QString());
        SetView(vmNormal);
    }
}

void TfrmText::mnuFileSaveClick() {
    FEditor->SetWorkOnText(wpIsBody);
    QString target = FEditor->LastFileName();
    if (target.isEmpty() || !QFileInfo::exists(target)) {
        target = SaveAsDialog()(this, DialogDir);
        if (target.isEmpty()) return;
    }
    if (FEditor->SaveToFile(target)) {
        FEditor->SetLastFileName(target);
        FEditor->SetModified(false);
    }
}

} // namespace kesto
