// The main window's view modes, its caption, check marks and status bar,
// the save question and closing, and the view settings kept between runs
// (Progini).
#include "app/shell/main_window.h"

#include "app/shell/data_module.h"
#include "app/shell/kt_file.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/school_interface.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/document_collection.h"
#include "engine/document/special_text_attr.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_engine_paint.h"
#include "platform/ini_file.h"
#include "platform/widgets/message_box.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <array>
#include <exception>
#include <stdexcept>

namespace kesto {

using namespace verbora;
namespace kp = kesto::platform;

namespace {
const QString kTitle = QStringLiteral("Kesto Text");
const QString kNewDocument = QStringLiteral("neues Dokument");
const QString kSaveQuestion =
    QStringLiteral("Möchten Sie die Änderungen im aktuellen Text speichern?");
const QString kSaveCaption = QStringLiteral("Achtung");
const QString kSectionView = QStringLiteral("Ansicht");
const QString kSectionProgram = QStringLiteral("Programm");
const QString kKeyData = QStringLiteral("Daten");
const QString kKeyZoom = QStringLiteral("Zoomfaktor");
const QString kDataFolder = QStringLiteral("Daten/");
const QString kTemplateFolder = QStringLiteral("Vorlagen/");
const QString kPortableCode = QStringLiteral("P");
const QString kModeText = QStringLiteral("TX"), kModeForm = QStringLiteral("FM");
const QString kRegistryUnreadable =
    QStringLiteral("Die Einstellungen können nicht gelesen werden: ");
const QString kRegistryUnwritable =
    QStringLiteral("Die Einstellungen können nicht gespeichert werden: ");

// The keys of section "Ansicht": the flag, the key and the value used when
// the stored settings lack the key.
struct ViewKey {
    bool TKtViewFlags::*Flag;
    const char16_t* Key;
    bool Default;
};
const ViewKey kViewKeys[] = {
    {&TKtViewFlags::Lineale, u"Lineale", true},
    {&TKtViewFlags::Werkzeugleiste, u"Werkzeugleiste", true},
    {&TKtViewFlags::Statuszeile, u"Statuszeile", true},
    {&TKtViewFlags::Feldmarkierungen, u"Feldmarkierungen", true},
    {&TKtViewFlags::Formatzeichen, u"Formatzeichen", true},
    {&TKtViewFlags::Leerzeichen, u"Leerzeichen", true},
    {&TKtViewFlags::TPKAZ, u"TPKAZ", true},
    {&TKtViewFlags::Gitterlinien, u"Gitterlinien", true},
    {&TKtViewFlags::Textmarken, u"Textmarken", false},
};

void ReadViewKeys(const kp::IniFile& ini) {
    TKtViewFlags& f = KtViewFlags();
    for (const ViewKey& k : kViewKeys)
        f.*k.Flag = ini.ReadBool(kSectionView, QString::fromUtf16(k.Key), k.Default);
}

void SetHidden(TWPRTFDataCollectionBase* doc, TWPSpecialCharacterAttrKind kind, bool hidden) {
    if (TCharacterAttr* a = doc->SpecialTextAttr(kind)) a->SetHidden(hidden);
}

// The marks where a bookmark starts and ends, shown or not. The text
// between them is the document's and always shows: hiding the special text
// of bookmarks would hide that text, on screen and in every export.
void ShowBookmarkCodes(TWPCustomRtfEdit* editor, bool show) {
    TWPFormatOptions options = editor->FormatOptions();
    if (options.contains(wpShowBookmarkCodes) == show) return;
    if (show)
        options.insert(wpShowBookmarkCodes);
    else
        options.erase(wpShowBookmarkCodes);
    editor->SetFormatOptions(options);
}

// The table buttons of the text view.
const TwpTbIcons5 kTableIcons{SelCreateTable, SelSelRow, SelInsRow, SelDelRow, SelInsCol,
                              SelDelCol,      SelSelCol, SelBInner, SelBOuter, SelBLeft,
                              SelBRight,      SelBTop,   SelBBottom};
} // namespace

void TfrmText::SetView(TViewMode mode) {
    FView = mode;
    FMenus.mnuSpezial->setVisible(!FArguments.isEmpty() &&
                                  FArguments.first() == QStringLiteral("EDIT"));
    TWPCustomRichText* e = FEditor;
    TWPEditOptionsEx ex = e->EditOptionsEx();
    ex.insert(wpZoomWithMouseWheel);
    TProtectProp protect = e->Memo()->ProtectedProp();
    TWPViewOptions view = e->ViewOptions();
    TWPEditOptionsSet edit = e->EditOptions();
    TWPEditOptionsEx2 ex2 = e->Memo()->EditOptionsEx2();
    const TWPViewOptions marks{wpShowGridlines, wpShowCR, wpShowNL, wpShowSPC, wpShowTAB};
    const TWPEditOptionsEx formEx{wpDisableEditOfNonBodyDataBlocks, wpTABMovesToNextEditField,
                                  wpRepaintOnFieldMove};
    const bool form = mode == vmFormular;
    if (form) {
        e->SetWorkOnText(wpIsBody);
        ShowBookmarkCodes(e, false);
        protect |= TProtectProp{ppAllExceptForEditFields, ppIsInsertpoint};
        view -= marks;
        edit -= TWPEditOptionsSet{wpTableRowResizing, wpObjectDeletion};
        edit.insert(wpDontSelectCompleteField);
        ex |= formEx;
        ex.erase(wpDblClickCreateHeaderFooter);
        FMenus.mnuKopfFuss->setChecked(false);
    } else {
        protect -= TProtectProp{ppAllExceptForEditFields, ppIsInsertpoint};
        if (KtViewFlags().Formatzeichen)
            view |= marks;
        else
            view -= marks;
        ShowBookmarkCodes(e, KtViewFlags().Textmarken);
        edit |= TWPEditOptionsSet{wpTableRowResizing, wpObjectDeletion};
        ex -= formEx;
        ex.insert(wpDblClickCreateHeaderFooter);
    }
    ex2.insert(wpDisableDoubleclickSelectsMarker);
    e->Memo()->SetProtectedProp(protect);
    e->SetViewOptions(view);
    e->SetEditOptions(edit);
    e->SetEditOptionsEx(ex);
    e->Memo()->SetEditOptionsEx2(ex2);

    for (QAction* a : {FMenus.mnuKopfFuss, FMenus.mnuEinfuegen, FMenus.mnuTabellen,
                       FMenus.mnuSelectAll, FMenus.mnuDatenfeld, FMenus.mnuFormularfeld,
                       FMenus.mnuLueckentext, FMenus.mnuTextmarke, FMenus.mnuFeldLoeschen})
        a->setEnabled(!form);
    FMenus.mnuFormularModus->setChecked(form);
    FPanels[1]->setText(form ? kModeForm : kModeText);
    if (!form) FPanels[4]->clear();
    // One rebuild of the toolbar for both sets.
    const TwpTbIcons2 actions = FToolBar->sel_ActionIcons();
    const TwpTbIcons2 fit{SelFitWidth, SelFitHeight};
    FToolBar->BeginUpdate();
    if (form) {
        FToolBar->Setsel_ActionIcons(actions - fit);
        FToolBar->Setsel_TableIcons({});
        // The toolbar is built from the window's string, which reads no
        // element sets: form view drops the fit and table codes from it.
        FToolBar->SetConfigString(
            TWPToolbar::ConfigStringWithout(KtToolBarConfig(), [](int32_t group, int32_t command) {
                return group == 2048 || (group == 1280 && (command == 3 || command == 4));
            }));
    } else {
        FToolBar->SetConfigString(KtToolBarConfig());
        FToolBar->Setsel_ActionIcons(actions | fit);
        FToolBar->Setsel_TableIcons(kTableIcons);
    }
    FToolBar->EndUpdate();
    FTools->setVisible(form);
    FRh->setVisible(!form && FMenus.mnuLineale->isChecked());
    FRV->setVisible(!form && FMenus.mnuLineale->isChecked());
    FMenus.pmnuSelectAll->setVisible(FMenus.mnuSelectAll->isEnabled());
    UpdateStatus();
}

void TfrmText::RefreshView() {
    ++FViewRefreshes;
    const QString last = FEditor->LastFileName();
    setWindowTitle(kTitle + QStringLiteral(" [") +
                   (last.isEmpty() ? kNewDocument : QFileInfo(last).fileName()) +
                   QStringLiteral("]"));
    const TKtViewFlags& f = KtViewFlags();
    FMenus.mnuWerkzeugleiste->setChecked(f.Werkzeugleiste);
    FMenus.mnuLineale->setChecked(f.Lineale);
    FMenus.mnuStatuszeile->setChecked(f.Statuszeile);
    if (FView == vmNormal) {
        TWPViewOptions view = FEditor->ViewOptions();
        if (f.Formatzeichen)
            view |= TWPViewOptions{wpShowGridlines, wpShowCR, wpShowNL, wpShowTAB};
        else
            view -= TWPViewOptions{wpShowCR, wpShowNL, wpShowTAB};
        if (f.Leerzeichen)
            view |= TWPViewOptions{wpShowSPC, wpShowHardSPC};
        else
            view -= TWPViewOptions{wpShowSPC, wpShowHardSPC};
        if (f.Gitterlinien)
            view.insert(wpShowGridlines);
        else
            view.erase(wpShowGridlines);
        FEditor->SetViewOptions(view);
        TWPRTFDataCollectionBase* doc = FEditor->GetRTData();
        ShowBookmarkCodes(FEditor, f.Textmarken);
        SetHidden(doc, wpInsertpoints, !f.Feldmarkierungen);
        FPanels[4]->clear();
    }
    FMenus.mnuGitterlinien->setChecked(f.Gitterlinien);
    if (FView == vmNormal) {
        FRh->setVisible(FMenus.mnuLineale->isChecked());
        FRV->setVisible(FMenus.mnuLineale->isChecked());
    }
    FToolBar->setVisible(FMenus.mnuWerkzeugleiste->isChecked());
    FStatus->setVisible(FMenus.mnuStatuszeile->isChecked());
    FEditor->SetWorkOnText(wpIsBody);
    FEditor->setFocus();
    if (TakeCurrentLoadLayout(FEditor)) {
        // The document was just loaded and laid out for this view: what is
        // left of the refresh is arranging and showing the pages. A second
        // layout pass would cost as much as a tenth of the load.
        FEditor->Memo()->ReorderPaintPages();
        FEditor->UpdateVertScrollBar();
        FEditor->UpdateHorzScrollBar();
        FEditor->Repaint();
    } else {
        FEditor->Refresh();
    }
    UpdateStatus();
    FMenus.mnuFormularModus->setVisible(false);
    FMenus.mnuTexteingabeHilfen->setVisible(false);
}

void TfrmText::UpdateStatus() {
    // Whatever waited for this is done by it.
    if (FStatusTimer) FStatusTimer->stop();
    if (FStatus->isHidden()) return;
    const QDate today = KtToday();
    FPanels[0]->setText(
        QStringLiteral("%1.%2.%3").arg(today.day()).arg(today.month()).arg(today.year()));
    FPanels[2]->setText(QStringLiteral(" Seite ") + QString::number(FEditor->CPPage() + 1) +
                        QStringLiteral(" von ") + QString::number(FEditor->PageCount()));
    FPanels[3]->setText(QStringLiteral(" Wörter: ") + QString::number(KtCountWords(FEditor)) +
                        QStringLiteral("    ") + QStringLiteral(" Zeilen: ") +
                        QString::number(KtCountLines(FEditor)));
}

QString TfrmText::StatusText(int panel) const {
    return panel >= 0 && panel < int(FPanels.size()) ? FPanels[panel]->text() : QString();
}

void TfrmText::CloseTBSelect() {
    QWidget* w = KtTBSelect();
    if (!w || !w->isVisible()) return;
    try {
        w->close();
    } catch (...) {
    }
}

bool TfrmText::CheckSave() {
    CloseTBSelect();
    if (!FEditor->Modified()) return true;
    switch (KtUi().AskYesNoCancel(this, kSaveCaption, kSaveQuestion)) {
    case TKtAnswer::Yes:
        try {
            mnuFileSaveClick();
        } catch (const std::exception& e) {
            // A failed write must not close the window over the edits.
            kp::ShowErrorMessage(QString::fromUtf8(e.what()));
            return false;
        }
        // Only a document that was saved may be closed or replaced: a
        // cancelled Save As or a failed write keeps the window and the edits.
        return !FEditor->Modified();
    case TKtAnswer::No:
        return true;
    case TKtAnswer::Cancel:
        break;
    }
    return false;
}

bool TfrmText::FormClose() {
    if (!CheckSave()) return false;
    if (TdmData* data = TdmData::Instance()) data->DBClose();
    if (TKtProg* prog = KtProg())
        SaveWindowPlacement(this, prog->RegKeyUser + QStringLiteral("\\Ansicht"));
    FEditor->Clear();
    return true;
}

void TfrmText::closeEvent(QCloseEvent* event) {
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The window's dialogs without a modal loop ("Suchen", "Ersetzen") are
    // windows of their own: left open they would keep the program running
    // with nothing to work on.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isWindow() &&
            (w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool ||
             w->windowType() == Qt::Window))
            w->close();
}

void TfrmText::FormDestroy() {
    if (FDestroyed) return;
    FDestroyed = true;
    try {
        SaveViewSettings();
    } catch (const std::exception& e) {
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TfrmText::FormResize() {
    if (!FMenus.btnZoomPage) return;
    // Right-aligned, 10 pixels from the edge and 2 pixels apart.
    const std::array<QPushButton*, 4> group = {FMenus.btnZoomPage, FMenus.btnZoomWidth,
                                               FMenus.btnZoom100, FMenus.btnFieldMarks};
    constexpr int kEdge = 10, kApart = 2, kMargin = 4;
    int groupWidth = -kApart;
    for (QPushButton* b : group)
        groupWidth += b->width() + kApart;
    // Where the left group's row ends, from the buttons it shows (the
    // layout may not have placed a button just shown yet).
    int leftEnd = 0;
    if (auto* row = qobject_cast<QBoxLayout*>(FTools->layout())) {
        leftEnd = row->contentsMargins().left();
        bool first = true;
        for (int i = 0; i < row->count(); ++i) {
            QWidget* w = row->itemAt(i)->widget();
            if (!w || w->isHidden()) continue;
            leftEnd += (first ? 0 : row->spacing()) + w->width();
            first = false;
        }
    }
    // In a narrow window the group would cover the left one: it takes a
    // row of its own below it and the panel grows by that row.
    const int rowHeight = group[0]->height();
    const bool ownRow = FTools->width() - kEdge - groupWidth < leftEnd + kEdge;
    const int top = kMargin + (ownRow ? rowHeight + kApart : 0);
    const int height = top + rowHeight + kMargin;
    if (FTools->maximumHeight() != height) FTools->setFixedHeight(height);
    int right = FTools->width() - kEdge;
    for (QPushButton* b : group) {
        b->move(right - b->width(), top);
        right = b->x() - kApart;
    }
}

void TfrmText::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FFrameChecked) return;
    FFrameChecked = true;
    // The frame's size is known only now that the window shows.
    QTimer::singleShot(0, this, [this] {
        KeepFrameOnScreen(this);
        RefreshScrollBars();
    });
}

void TfrmText::RefreshScrollBars() {
    // The editor sets its bars with their signals blocked (a new position
    // must not scroll the text), and it cannot set them at all while it is
    // hidden: a document opened before the window showed, or a change of
    // the bars' policy, left the scroll area without news of the ranges,
    // so no bar appeared until the window was resized.
    FEditor->UpdateVertScrollBar();
    FEditor->UpdateHorzScrollBar();
    for (QScrollBar* bar : {FEditor->verticalScrollBar(), FEditor->horizontalScrollBar()})
        Q_EMIT bar->rangeChanged(bar->minimum(), bar->maximum());
}

void TfrmText::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// --- Progini: the view settings store ------------------------------------------

void TfrmText::LoadViewSettings() {
    TKtProg* prog = KtProg();
    if (!prog) return;
    // The portable variant keeps no registry values: its INI file, read
    // below, is the only store, and every missing key takes its default.
    const QString registry = prog->RegistryFile();
    kp::IniFile ini(registry);
    if (!prog->PPortableVersion && ini.Load() == kp::IniLoadResult::Unreadable)
        throw std::runtime_error((kRegistryUnreadable + registry).toStdString());
    prog->SetDataDir(AddPathDelimiter(prog->DefaultDataDir()));
    ReadViewKeys(prog->PPortableVersion ? kp::IniFile() : ini);
    FMenus.mnuSenden->setEnabled(true);
    if (prog->PPortableVersion) {
        prog->DataDirCode = kPortableCode;
        prog->SetDataDir(prog->ProgDir() + kDataFolder);
        kp::IniFile local(prog->ProgIniFile());
        // An unreadable INI file leaves the values as they are.
        if (local.Load() != kp::IniLoadResult::Unreadable) ReadViewKeys(local);
    }
    const TKtViewFlags& f = KtViewFlags();
    FMenus.mnuLineale->setChecked(f.Lineale);
    FMenus.mnuWerkzeugleiste->setChecked(f.Werkzeugleiste);
    FMenus.mnuStatuszeile->setChecked(f.Statuszeile);
    prog->SetTemplateDir(prog->DataDir() + kTemplateFolder);
    prog->SetProofDir(prog->ProgDir() + TKtProg::kProofFolder);
    ForceDir(prog->DataDir());
    ForceDir(prog->TemplateDir());
    prog->SetADir(GetMyDocumentsDir());
}

void TfrmText::SaveViewSettings() {
    TKtProg* prog = KtProg();
    if (!prog) return;
    const bool portable = prog->PPortableVersion;
    const QString file = portable ? prog->ProgIniFile() : prog->RegistryFile();
    kp::IniFile ini(file);
    if (!portable) ForceDir(QFileInfo(file).absolutePath());
    if (ini.Load() == kp::IniLoadResult::Unreadable) {
        if (portable) return;
        throw std::runtime_error((kRegistryUnwritable + file).toStdString());
    }
    if (!portable) ini.WriteString(kSectionProgram, kKeyData, prog->DataDir());
    const TKtViewFlags& f = KtViewFlags();
    ini.WriteBool(kSectionView, QStringLiteral("Lineale"), FMenus.mnuLineale->isChecked());
    ini.WriteBool(kSectionView, QStringLiteral("Werkzeugleiste"),
                  FMenus.mnuWerkzeugleiste->isChecked());
    ini.WriteBool(kSectionView, QStringLiteral("Statuszeile"), FMenus.mnuStatuszeile->isChecked());
    for (const ViewKey& k : kViewKeys) {
        if (k.Flag == &TKtViewFlags::Lineale || k.Flag == &TKtViewFlags::Werkzeugleiste ||
            k.Flag == &TKtViewFlags::Statuszeile)
            continue;
        ini.WriteBool(kSectionView, QString::fromUtf16(k.Key), f.*k.Flag);
    }
    ini.WriteInteger(kSectionView, kKeyZoom, FEditor->Zooming());
    if (!ini.Save() && !portable)
        throw std::runtime_error((kRegistryUnwritable + file).toStdString());
}

} // namespace kesto
