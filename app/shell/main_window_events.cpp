// The main window's answers to its editor's events: the page background,
// ruled lines and field texts while painting, check boxes and the choice
// menu of selection-text fields on a click, the keys, the status bar's
// context panel, and the image and text pop-up menus.
#include "app/shell/main_window.h"
#include "platform/save_file.h"
#include "platform/streams.h"

#include "app/shell/choice_list.h"
#include "app/shell/field_names.h"
#include "app/shell/kt_ui.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/page_background.h"
#include "app/shell/school_interface.h"
#include "engine/document/cursor_attr_interfaces.h"
#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/object_manager.h"
#include "engine/editor/key_codes.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/tool_interfaces.h"
#include "engine/model/attr_codes.h"
#include "engine/model/paragraph.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_object.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>

namespace kesto {

using namespace verbora;

namespace {
const QString kOverField = QStringLiteral("Maus über Datenfeld  ");
const QString kInTable = QStringLiteral("Tabelle ");
const QString kInField = QStringLiteral("Cursor in Datenfeld  ");
const QString kClearFont = QStringLiteral("Arial");
constexpr float kClearFontSize = 11;
constexpr int kChoiceDelayMs = 100;
// How long the caret and the text must rest before the status bar counts
// again: longer than the pause between two keys of a typist.
constexpr int kStatusDelayMs = 200;
const QString kPictureFilter =
    QStringLiteral("Bilder (*.bmp;*.jpg;*.png;*.wmf)|*.bmp;*.jpg;*.png;*.wmf");
const QString kPickPicture = QStringLiteral("Grafikdatei auswählen");
const QString kSelectPictureFirst = QStringLiteral("Bitte zunächst Bild durch Anklicken auswählen");
const QString kSaveAsTB = QStringLiteral("Markierten Text als Textbaustein speichern");
constexpr char16_t kQuote = u'"', kLowQuote = 0x201E, kHighQuote = 0x201D;
constexpr char16_t kHash = u'#';
constexpr char16_t kCopyKey = 3, kEscapeKey = 27;

// The image pop-up: tag, caption.
struct GraficEntry {
    int Tag;
    const char16_t* Caption;
};
constexpr GraficEntry kGraficEntries[] = {
    {1, u"Bildposition: als Zeichen im Text"},
    {2, u"Bildposition: im Absatz - Umbruch automatisch"},
    {3, u"Bildposition: im Absatz - Umbruch rechts und links"},
    {4, u"Bildposition: fest auf Seite - kein Umbruch"},
    {5, u"Bildposition: fest auf Seite - Umbruch rechts und links"},
    {6, u"Bild unter Text"},
    {7, u"Bild 90 Grad drehen"},
    {8, u"Bild speichern unter..."},
};

// Qt's filter list from the "caption|pattern" form the program writes.
QString QtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return out.join(QStringLiteral(";;"));
}

bool IsBlankBefore(char16_t c) {
    return c == u' ' || c == u'\t' || c == 10 || c == 11 || c == 13 || c == 0x00A0;
}

TWPTextObj* SelectedImage(TWPCustomRtfEdit* e) {
    TWPTextObj* obj = e->SelectedObject();
    return obj && obj->IsImage() ? obj : nullptr;
}
} // namespace

std::function<void(QMenu* menu, QPoint globalPos)>& PopupMenuExec() {
    static std::function<void(QMenu*, QPoint)> exec = [](QMenu* menu, QPoint pos) {
        menu->exec(pos);
    };
    return exec;
}

std::function<QString(QWidget*, const QString&, const QString&)>& OpenPictureDialog() {
    static std::function<QString(QWidget*, const QString&, const QString&)> dialog =
        [](QWidget* owner, const QString& title, const QString& filter) {
            return QFileDialog::getOpenFileName(owner, title, QString(), QtFilter(filter));
        };
    return dialog;
}

std::function<QString(QWidget*, const QString&, const QString&)>& SavePictureDialog() {
    static std::function<QString(QWidget*, const QString&, const QString&)> dialog =
        [](QWidget* owner, const QString& filter, const QString& name) {
            return QFileDialog::getSaveFileName(owner, QString(), name, QtFilter(filter));
        };
    return dialog;
}

void TfrmText::BindEditorEvents() {
    TWPCustomRichText* e = FEditor;
    BindPagePainting(e, [this] { return FMenus.mnuLineatur && FMenus.mnuLineatur->isChecked(); });
    if (FMenus.mnuLineatur)
        connect(FMenus.mnuLineatur, &QAction::toggled, this, [this] { FEditor->Invalidate(); });

    FTimer1 = new QTimer(this);
    FTimer1->setSingleShot(true);
    FTimer1->setInterval(kChoiceDelayMs);
    connect(FTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    FHyperPopup = new QMenu(this);
    FHyperPopup->setObjectName(QStringLiteral("HyperPopup"));
    FStatusTimer = new QTimer(this);
    FStatusTimer->setSingleShot(true);
    FStatusTimer->setInterval(kStatusDelayMs);
    connect(FStatusTimer, &QTimer::timeout, this, [this] { UpdateStatus(); });

    FGraficOptions = new QMenu(this);
    FGraficOptions->setObjectName(QStringLiteral("pmnuGraficOptions"));
    for (const GraficEntry& g : kGraficEntries) {
        QAction* a = FGraficOptions->addAction(QString::fromUtf16(g.Caption));
        a->setData(g.Tag);
        connect(a, &QAction::triggered, this, [this, tag = g.Tag] { pmnuGraficOptionsClick(tag); });
    }

    // The text pop-up's editing entries, before "Alles Markieren".
    QAction* selectAll = FMenus.pmnuSelectAll;
    const auto entry = [this, selectAll](const QString& caption) {
        auto* a = new QAction(caption, FPopup);
        FPopup->insertAction(selectAll, a);
        return a;
    };
    FTextUndo = entry(QStringLiteral("Rückgängig"));
    FTextCut = entry(QStringLiteral("Ausschneiden"));
    FTextCopy = entry(QStringLiteral("Kopieren"));
    FTextPaste = entry(QStringLiteral("Einfügen"));
    FTextTableProps = FPopup->addAction(QStringLiteral("Tabelleneigenschaften..."));
    FTextRowCopy = FPopup->addAction(QStringLiteral("Kopie der aktuellen Tabellenzeile einfügen"));
    connect(FTextUndo, &QAction::triggered, this, [this] { FEditor->Undo(); });
    connect(FTextCut, &QAction::triggered, this, [this] { FEditor->CutToClipboard(); });
    connect(FTextCopy, &QAction::triggered, this, [this] { FEditor->CopyToClipboard(false); });
    connect(FTextPaste, &QAction::triggered, this, [this] { FEditor->PasteFromClipboard(); });
    if (selectAll) connect(selectAll, &QAction::triggered, this, [this] { FEditor->SelectAll(); });
    connect(FTextTableProps, &QAction::triggered, this,
            [this] { DLGTabelleneigenschaften(this, FEditor); });
    connect(FTextRowCopy, &QAction::triggered, this, [this] {
        if (TParagraph* row = FEditor->TableRow()) {
            // The table is recorded first: undo takes the copy out again, and
            // the steps before it find their rows where they were.
            if (FEditor->EditOptions().contains(wpActivateUndo))
                FEditor->Memo()->RTFData()->UndoBufferSaveCurrentTable(wputChangeTable);
            row->Duplicate(true, true, false);
            FEditor->SetModified(true);
            FEditor->DelayedReformat();
        }
    });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { pmnuTextPopup(); });

    // --- the editor's events ---
    e->OnTextObjectMouseDown = [this](TWPCustomRtfEdit*, TWPTextObj* pobj, TWPObject*,
                                      TMouseButton button, TShiftState, int32_t, int32_t) {
        EditorTextObjectMouseDown(pobj, button == mbRight);
    };
    e->OnMouseDown = [this](TWPCustomRtfEdit*, TMouseButton, TShiftState, int32_t x, int32_t y) {
        EditorMouseDown(x, y);
    };
    e->OnMouseMove = [this](TWPCustomRtfEdit*, TShiftState, int32_t x, int32_t y) {
        EditorMouseMove(x, y);
    };
    e->OnKeyDown = [this](TWPCustomRtfEdit*, uint16_t& key, TShiftState shift) {
        EditorKeyDown(key, shift.contains(ssCtrl), shift.contains(ssShift), shift.contains(ssAlt));
    };
    e->OnKeyPress = [this](TWPCustomRtfEdit*, char16_t& key) { EditorKeyPress(key); };
    e->OnClick = [this](TWPCustomRtfEdit*, int32_t, int32_t, int32_t, bool&) { UpdateStatus(); };
    e->AfterCompleteWordEvent = [this](TWPCustomRtfEdit*, char16_t&) { UpdateStatus(); };
    e->OnChangeSelection = [this](TWPCustomRtfEdit*) {
        ShowTableContext();
        ScheduleStatusUpdate();
    };
    // Arrow keys, Ctrl+Home, paste, undo: the caret moved or the text
    // changed, and the page and the counts may be others now.
    e->OnChangeCursorPos = [this](TWPCustomRtfEdit*) { ScheduleStatusUpdate(); };
    e->OnChange = [this](TWPCustomRtfEdit*) { ScheduleStatusUpdate(); };
    e->OnChangeZooming = [this](TWPCustomRtfEdit* sender) {
        // Once the pages are arranged for the new zoom.
        QTimer::singleShot(0, this, [this] { RefreshScrollBars(); });
        switch (sender->AutoZoom()) {
        // The whole page still needs a way to the other pages.
        case wpAutoZoomFullPage:
            sender->SetScrollBars(ssVertical);
            break;
        case wpAutoZoomWidth:
            sender->SetScrollBars(ssVertical);
            break;
        default:
            sender->SetScrollBars(ssBoth);
            break;
        }
    };
    e->OnEditFieldFocus = [this](TWPCustomRtfEdit*, const QString& name, bool enter, TWPTextObj*,
                                 bool&) {
        FPanels[4]->setText(enter ? kInField + name : QString());
    };
    e->OnClear = [](TWPCustomRtfEdit* sender) {
        TWPRTFDataCursor* cur = sender->TextCursor();
        TWPCurrentWritingmodeAttrInterface* attr = cur ? cur->WritingTextAttr() : nullptr;
        if (!attr) return;
        attr->Clear();
        attr->SetFontName(kClearFont);
        attr->SetFontSize(kClearFontSize);
    };
    e->OnOpenDialog = [e](TWPCustomRtfEdit* sender, TWPCustomRtfEditDialog kind, bool& handled) {
        // The style dialogs belong to the accessories' dialog collection.
        if (kind != wpdiaEditCurrentStyle && kind != wpdiaCreateNewStyle &&
            kind != wpdiaEditStyleSheet)
            return;
        if (IWPDialogCollection* dialogs = e->WPDialogCollection())
            handled = dialogs->ExecuteFor(kind, sender, QString());
    };
    // Colours are answered unchanged.
    e->SetOnGetAttributeColor([](void*, TCharacterAttr*&, TParagraph*, int32_t) {});
}

// --- text objects and the mouse -------------------------------------------------

void TfrmText::EditorTextObjectMouseDown(TWPTextObj* obj, bool rightButton) {
    if (!obj) return;
    // An in-place check box answers the click itself (the editor passes it
    // on); selected, it would be painted inverted over its mark.
    const TWPObject* embedded = TWPTextObj::ObjRef(obj);
    if (!rightButton && embedded && embedded->GetState().contains(wpobjIsInplaceEditor)) return;
    FEditor->SetSelectedObject(obj);
    if (rightButton) {
        if (SelectedImage(FEditor)) PopupMenuExec()(FGraficOptions, QCursor::pos());
        return;
    }
    const bool form = obj->NameIs(QLatin1String(WPFieldFORMCHECKBOX));
    const bool check = obj->NameIs(kAnkreuzfeld) || obj->NameIs(kCheckBoxField);
    if (!form && !check) return;
    if (TWPRTFDataCursor* cur = FEditor->TextCursor(); cur && obj->ParentPar())
        cur->MoveTo(obj->ParentPar(), obj->ParentPosInPar());
    if (form)
        SetFormCheckboxState(obj, !GetFormCheckboxState(obj, true));
    else
        SetObjChecked(obj, !IsObjChecked(obj));
    FEditor->SetModified(true);
    FEditor->IgnoreMouse();
    // The mark of the other state may be wider or narrower ("X" or a blank,
    // "Richtig" or "Falsch"): its line is measured and laid out anew.
    if (TParagraph* par = obj->ParentPar()) {
        par->prop.insert(paprMustInit);
        FEditor->DelayedReformat();
    }
    FEditor->Invalidate();
    if (check) FEditor->Refresh();
}

void TfrmText::EditorMouseDown(int x, int y) {
    hyperobj = FEditor->CodeInsideOf(x, y, wpobjHyperlink);
    if (!hyperobj) return;
    FHyperMouse = QPoint(x, y);
    FTimer1->start(kChoiceDelayMs);
    FEditor->IgnoreMouse();
}

void TfrmText::Timer1Timer() {
    FTimer1->stop();
    if (!hyperobj) return;
    // The field may have gone (deleted, document cleared) since the press:
    // only the object still found at that place is used.
    TWPTextObj* obj = FEditor->CodeInsideOf(FHyperMouse.x(), FHyperMouse.y(), wpobjHyperlink);
    if (obj != hyperobj || !obj->ParentPar()) {
        hyperobj = nullptr;
        return;
    }
    TParagraph* par = obj->ParentPar();
    const int32_t pos = obj->ParentPosInPar();
    // Below the field's first character: its line's height, from the
    // layout's resolution to the screen at the current zoom.
    QPoint at = FEditor->GetPointFromParLin(par, pos + 1);
    const int32_t layoutRes = std::max(1, FEditor->Memo()->CurrentYPixelsPerInch());
    const int32_t height = par->LineHeight(par->LineOfPos(pos + 1, false));
    at.ry() += int(int64_t(height) * FEditor->CurrentZooming() *
                   FEditor->Memo()->ScreenPixelsPerInch / layoutRes / 100);
    FHyperPopup->clear();
    const QStringList entries = SplitChoiceList(obj->Source());
    for (const QString& entry : entries) {
        QAction* a = FHyperPopup->addAction(entry);
        connect(a, &QAction::triggered, this, [this, entry] { HyperPopupClick(entry); });
    }
    if (!entries.isEmpty()) PopupMenuExec()(FHyperPopup, FEditor->viewport()->mapToGlobal(at));
}

void TfrmText::HyperPopupClick(const QString& caption) {
    if (!hyperobj) return;
    hyperobj->SetEmbeddedText(caption);
    FEditor->SetModified(true);
    FEditor->DelayedReformat();
}

void TfrmText::EditorMouseMove(int x, int y) {
    if (TWPTextObj* field = FEditor->CodeInsideOf(x, y, wpobjMergeField)) {
        FPanels[4]->setText(kOverField + field->Name());
        return;
    }
    ShowTableContext();
}

void TfrmText::ShowTableContext() {
    TParagraph* table = FEditor->Table();
    FPanels[4]->setText(table ? kInTable + table->Name() : QString());
}

// --- keys ---------------------------------------------------------------------

void TfrmText::EditorKeyDown(uint16_t& key, bool ctrl, bool shift, bool alt) {
    (void)shift;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        key = 0;
        return;
    }
    // Bold, italic and underline by key and modifiers: Ctrl+I is not Tab.
    // They go to the selected text while there is one, else to the text
    // typed next.
    if (ctrl && !alt && (key == 'B' || key == 'I' || key == 'U')) {
        TWPRTFDataCursor* cur = FEditor->TextCursor();
        const bool selected = cur && cur->IsSelected(false);
        TWPSelectedTextAttrInterface* attr = !cur       ? nullptr
                                             : selected ? cur->SelectedTextAttr()
                                                        : cur->WritingTextAttr();
        if (attr) {
            attr->ToggleCharstyle(key == 'B'   ? WPSTY_BOLD
                                  : key == 'I' ? WPSTY_ITALIC
                                               : WPSTY_UNDERLINE);
            if (selected) {
                FEditor->SetModified(true);
                FEditor->DelayedReformat(false);
            }
        }
        key = 0;
        return;
    }
    if (key == VK_TAB) {
        // The editor inserts the tab (or moves to the next edit field) at the caret.
        FEditor->HideSelection();
    } else if (key == VK_F6) {
        TWPEditOptionsSet options = FEditor->EditOptions();
        if (options.contains(wpTableOneCellResizing))
            options.erase(wpTableOneCellResizing);
        else
            options.insert(wpTableOneCellResizing);
        FEditor->SetEditOptions(options);
    }
}

void TfrmText::EditorKeyPress(char16_t& key) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        key = 0;
        return;
    }
    // What was typed before must be in the text to look back at it.
    if (key == kQuote || key == kHash) FEditor->FlushInputBuffer();
    bool expanded = false;
    if (key == kQuote && KtViewFlags().TPKAZ) {
        const bool start = FEditor->CPPosInPar() <= 0;
        key = start || IsBlankBefore(FEditor->CPPrevWideChar()) ? kLowQuote : kHighQuote;
    } else if (key == kHash) {
        expanded = TextModuleCodeExpand();
        if (expanded) key = 0;
    }
    // Copying and Escape change nothing: the document stays unmodified, or
    // closing would ask to save after a mere copy.
    if ((key == 0 && !expanded) || key == kCopyKey || key == kEscapeKey) return;
    // The whole document is formatted again after the character went in:
    // asked for now, it runs as one pass with the editor's own. The typing
    // paints its own lines; the pass paints what it moves.
    FEditor->SetModified(true);
    FEditor->DelayedReformat(false);
}

bool TfrmText::TextModuleCodeExpand() {
    const QString word = FEditor->CPWord();
    if (word.trimmed().isEmpty()) return false;
    QString text = KtGetTBFromCode(word);
    if (text.isEmpty() && word.toUpper() != word) text = KtGetTBFromCode(word.toUpper());
    if (text.isEmpty()) return false;
    FEditor->SetCPWord(QString());
    KtInsertModuleText(FEditor, text);
    return true;
}

// --- the image pop-up and image commands ---------------------------------------

void TfrmText::pmnuGraficOptionsClick(int tag) {
    TWPTextObj* obj = SelectedImage(FEditor);
    if (!obj) return;
    switch (tag) {
    case 1:
        obj->SetPositionMode(wpotChar);
        break;
    case 2:
        obj->SetWrap(wpwrAutomatic);
        obj->SetPositionMode(wpotPar);
        break;
    case 3:
        obj->SetWrap(wpwrBoth);
        obj->SetPositionMode(wpotPar);
        break;
    case 4:
        obj->SetWrap(wpwrNone);
        obj->SetPositionMode(wpotPage);
        break;
    case 5:
        obj->SetWrap(wpwrBoth);
        obj->SetPositionMode(wpotPage);
        break;
    case 6: {
        TWPTextObjModes modes = obj->Mode();
        if (modes.contains(wpobjObjectUnderText))
            modes.erase(wpobjObjectUnderText);
        else
            modes.insert(wpobjObjectUnderText);
        obj->SetMode(modes);
        FEditor->ReformatAll(true, true);
        break;
    }
    case 7:
        if (TWPObject* image = obj->ObjRef()) image->SetRotation(image->Rotation() + 90);
        break;
    case 8: {
        TWPObject* image = obj->ObjRef();
        if (!image) return;
        const QString ext = image->FileExtension();
        const QString file =
            SavePictureDialog()(this, ext + QStringLiteral(" Datei|*.") + ext, QString());
        if (file.isEmpty()) return;
        kesto::platform::SaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || !image->SaveToStream(&out) || !out.commit())
            KtUi().ShowErrorMessage(QStringLiteral("Das Bild konnte nicht gespeichert werden: ") +
                                    file);
        return;
    }
    default:
        return;
    }
    FEditor->SetModified(true);
    FEditor->DelayedReformat();
    FEditor->Invalidate();
}

void TfrmText::mnuBildInsertClick() {
    FEditor->InsertGraphicDialog(kPictureFilter, false, QString(), {});
    RefreshView();
}

void TfrmText::mnuBildInsertOnPageClick() {
    const QString file = OpenPictureDialog()(this, kPickPicture, kPictureFilter);
    if (file.isEmpty() || !FEditor->ActiveParagraph()) return;
    FEditor->setFocus();
    if (!FEditor->InsertGraphic(file, false, TWPTextObjModes{wpobjRelativeToPage})) return;
    if (TWPTextObj* placed = FEditor->InsertedObj()) {
        placed->SetPositionMode(wpotPage);
        placed->SetWrap(wpwrNone);
    }
    FEditor->ReformatAll(true, true);
    RefreshView();
}

void TfrmText::mnuBildOptionsClick() {
    if (!SelectedImage(FEditor)) {
        KtUi().ShowPlainMessage(kSelectPictureFirst);
        return;
    }
    PopupMenuExec()(FGraficOptions, QCursor::pos());
}

// --- the text pop-up and the handlers nothing binds ----------------------------

void TfrmText::pmnuTextPopup() {
    FTextTableProps->setVisible(FEditor->Table() != nullptr);
    FTextRowCopy->setVisible(FEditor->TableRow() != nullptr);
    // The text-module entries are the text-module commands' own; only
    // their enabling is decided here.
    for (QAction* a : FPopup->actions())
        if (a->text() == kSaveAsTB) a->setEnabled(FEditor->IsSelected());
}

void TfrmText::EditorEditStateChanged(bool selectionMarked, bool clipboardNotEmpty) {
    const QString copy = QStringLiteral("&Kopieren"), cut = QStringLiteral("&Ausschneiden"),
                  paste = QStringLiteral("&Einfügen");
    if (FMenus.mnuBearbeiten && FMenus.mnuBearbeiten->menu())
        for (QAction* a : FMenus.mnuBearbeiten->menu()->actions()) {
            if (a->text() == copy || a->text() == cut) a->setEnabled(selectionMarked);
            if (a->text() == paste) a->setEnabled(clipboardNotEmpty);
        }
    FTextCopy->setEnabled(selectionMarked);
    FTextCut->setEnabled(selectionMarked);
    FTextPaste->setEnabled(clipboardNotEmpty);
}

void TfrmText::EditorChangeCursorLine() {
    UpdateStatus();
}

void TfrmText::ScheduleStatusUpdate() {
    // Every new change starts the wait again.
    if (FStatusTimer) FStatusTimer->start();
}

bool TfrmText::StatusUpdatePending() const {
    return FStatusTimer && FStatusTimer->isActive();
}

void TfrmText::AfterCommand() {
    // A command may leave the caret outside what the window shows (a page
    // break puts it on a new page, undo where the change was): it is
    // brought into view and shown, as after a key.
    if (FEditor->isVisible()) FEditor->ShowCursor();
    ScheduleStatusUpdate();
}

void TfrmText::GotoFirstEditField() {
    if (TWPRTFDataCursor* cur = FEditor->TextCursor())
        cur->MoveTo(FEditor->GetRTData()->FirstPar(), 0);
    if (FEditor->FieldLocate(QString(), QString(), true, {})) FEditor->MoveToField(QString(), true);
    FEditor->ShowCursor();
}

} // namespace kesto
