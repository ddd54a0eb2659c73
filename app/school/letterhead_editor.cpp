/*
 * Edits a letterhead document in an embedded word processor inside a modal dialog. execute() loads
 * the file named by FileName into the editor, and Save() writes it back to that name and closes.
 * OpenFile() and SaveFileAs() exchange the content with other files; they remember the folder but
 * leave FileName alone, so a later Save() still goes to the original target. The menu commands act
 * on the same editor, and those for pictures depend on its current selection. The constructor
 * links editor, toolbar, rulers and dialog collection, and the destructor undoes the editor's
 * links.
 */
#include "app/school/letterhead_editor.h"

#include "app/shell/kt_file.h"
#include "app/shell/kt_ui.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_dialogs.h"
#include "engine/accessories/dialog_framework.h"
#include "engine/accessories/rulers.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/block_contents.h"
#include "engine/document/section_props.h"
#include "engine/editor/rich_text.h"
#include "engine/model/text_obj.h"
#include "engine/model/wp_units.h"

#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesto {

using namespace verbora;

namespace {

// The one format name used for the editor's defaults and for both ways of saving, so the files
// written here all have the same format.
const QString kNativeFormat = QString::fromLatin1(verbora::WPNativeFormatName);
// The filters are in "caption|patterns" form. FileDialog() converts them with QtFilter() and also
// compares against this one to choose the file suffix.
const QString kLetterheadFilter = QStringLiteral("Briefkopfdatei (*.stv)|*.stv");
// Goes to the editor's own InsertGraphicDialog() in the pipe form, without passing through
// QtFilter().
const QString kPictureFilter = QStringLiteral("Bilder (*.bmp;*.jpg;*.wmf)|*.bmp;*.jpg;*.wmf");
const QString kPageGraphicFilter =
    QStringLiteral("Grafikdateien (*.jpg;*.bmp;*wmf)|*.jpg;*.bmp;*.wmf");

// The menu entries carry these values as plain int to FormatCommand(), so a new kind needs a menu
// entry and a case there.
enum FormatKind { fkFont, fkParagraph, fkBorders, fkTabs, fkSymbol, fkPicture, fkPageSetup };

// Qt's filter text from the "caption|patterns" form.
QString QtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Walks over caption and pattern in pairs; a last part without a partner is skipped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // Qt takes the patterns from the parentheses, separated by blanks, so the caption's own
        // bracket is cut off and rebuilt from the pattern part. "Bilder
        // (*.bmp;*.jpg;*.wmf)|*.bmp;*.jpg;*.wmf" becomes "Bilder (*.bmp *.jpg *.wmf)".
        out << parts[i].section(u'(', 0, 0).trimmed() + QStringLiteral(" (") + patterns + u')';
    }
    return out.join(QStringLiteral(";;"));
}

// Returns null for a missing editor, for no selection and for a selected object that is not an
// image, so callers need just one test.
TWPTextObj* SelectedPicture(TWPCustomRtfEdit* e) {
    TWPTextObj* obj = e ? e->SelectedObject() : nullptr;
    return obj && obj->IsImage() ? obj : nullptr;
}

// The button is created without a parent; the layout it is added to hands it to the panel, which
// then owns it.
QToolButton* ToolButton(const QString& text, const QString& hint) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Holds the file dialog in a function-local static and returns it by reference, so an assignment
// replaces it for every later call. The last argument selects saving or opening.
std::function<QString(QWidget*, const QString&, const QString&, const QString&, bool)>&
TfrmBriefkopf::FileDialog() {
    static std::function<QString(QWidget*, const QString&, const QString&, const QString&, bool)>
        dialog = [](QWidget* owner, const QString& title, const QString& filter,
                    const QString& start, bool save) {
            QFileDialog d(owner, title, QString(), QtFilter(filter));
            // The start value may be a folder or a file name. An existing folder is opened;
            // anything else, such as "Briefkopf.stv", is handed over as the file to select.
            if (!start.isEmpty()) {
                const QFileInfo info(start);
                if (info.isDir())
                    d.setDirectory(start);
                else
                    d.selectFile(start);
            }
            // Lets the user leave out the ending: "Kopf" typed in the save dialog becomes
            // "Kopf.stv". Picture filters get no suffix, since they allow several types.
            if (filter == kLetterheadFilter) d.setDefaultSuffix(QStringLiteral("stv"));
            d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            // Saving must accept a name that does not exist yet, while opening insists on an
            // existing file.
            d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            // An empty string is the sign for a cancelled dialog, which every caller tests before
            // doing anything else.
            if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
            return d.selectedFiles().first();
        };
    return dialog;
}

// Builds the window from top to bottom and then wires it up. The dialog collection is created in
// the initializer list because the editor is given a pointer to it further down.
TfrmBriefkopf::TfrmBriefkopf(QWidget* owner)
    : QDialog(owner), FDialogs(std::make_unique<TWPDialogCollection>()) {
    setWindowTitle(QStringLiteral("Formulare anpassen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // --- top panel ---
    auto* top = new QWidget;
    top->setAutoFillBackground(true);
    QPalette p = top->palette();
    p.setColor(QPalette::Window, Qt::white);
    top->setPalette(p);
    auto* th = new QHBoxLayout(top);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Briefkopf bearbeiten"));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(15);
    title->setFont(tf);
    texts->addWidget(title);
    auto* note = new QLabel(QStringLiteral(
        "Hier können Sie einen eigenen Briefkopf gestalten, der beim Erstellen neuer Briefe "
        "und Drucksachen anstelle des Standardkopfes eingefügt wird. Der Text wird mit den "
        "üblichen Funktionen formatiert; das Werkzeugsymbol öffnet weitere Funktionen und fügt "
        "Bilder ein."));
    note->setWordWrap(true);
    texts->addWidget(note);
    th->addLayout(texts, 1);
    th->addWidget(btKopfOpen = ToolButton(QStringLiteral("Öffnen"),
                                          QStringLiteral("Briefkopf aus Datei laden")));
    th->addWidget(btKopfSaveAs = ToolButton(QStringLiteral("Speichern unter"),
                                            QStringLiteral("Briefkopf in Datei speichern")));
    th->addWidget(btFormat = ToolButton(QStringLiteral("Format"),
                                        QStringLiteral("Formatierungsfunktionen aufrufen")));
    v->addWidget(top);

    // --- toolbar, rulers and editor ---
    WPToolbar = new TWPToolbar(this);
    v->addWidget(WPToolbar);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    WPRuler = new TWPRuler(this);
    WPVertRuler = new TWPVertRuler(this);
    vuv = new ROZUrarEziz(this);
    vuv->setObjectName(QStringLiteral("vuv"));
    grid->addWidget(WPRuler, 0, 0, 1, 2);
    // Takes out this single flag and keeps the ruler's other options; a vertical ruler is placed
    // beside the editor just below.
    WPRuler->SetOptions(WPRuler->Options() - TWPRulerOptions{wpNoVertRulerAttached});
    grid->addWidget(WPVertRuler, 1, 0);
    grid->addWidget(vuv, 1, 1);
    v->addLayout(grid, 1);

    TWPRTFDataCollectionBase* doc = vuv->GetRTData();
    // The page size is set both for the document and as the default, just as execute() does with
    // the margins.
    doc->Header()->SetPageSize(wp_DinA4);
    doc->Header()->SetDefaultPageSize(wp_DinA4);
    vuv->SetLayoutMode(wplayPageGap);
    vuv->SetViewOptions(
        {wpCenterPaintPages, wpShowGridlines, wpShowCR, wpShowNL, wpShowSPC, wpShowHardSPC});
    vuv->SetEditOptions({wpTableResizing, wpTableColumnResizing, wpTableRowResizing, wpObjectMoving,
                         wpObjectResizingWidth, wpObjectResizingHeight, wpObjectResizingKeepRatio,
                         wpObjectSelecting, wpObjectDeletion, wpSpreadsheetCursorMovement,
                         wpActivateUndo, wpActivateUndoHotkey});
    vuv->SetDefaultIOFormat(kNativeFormat);
    vuv->SetTextSaveFormat(kNativeFormat);

    WPToolbar->BeginUpdate();
    WPToolbar->SetShowAllElements(wpSelectedElements);
    WPToolbar->Setsel_ListBoxes({SelFontName, SelFontSize, SelFontColor, SelStyle});
    WPToolbar->Setsel_StatusIcons(
        {SelBold, SelItalic, SelUnder, SelLeft, SelRight, SelBlock, SelCenter});
    WPToolbar->Setsel_ActionIcons({SelFitWidth, SelFitHeight, SelZoomIn, SelZoomOut});
    WPToolbar->Setsel_EditIcons({SelUndo});
    WPToolbar->Setsel_TableIcons({SelCreateTable, SelInsRow, SelDelRow, SelInsCol, SelDelCol});
    WPToolbar->SetFlatButtons(true);
    WPToolbar->SetButtonHeight(25);
    WPToolbar->SetTrueTypeOnly(true);
    WPToolbar->AutoEnabling = true;
    WPToolbar->SetAlign(alTop);
    WPToolbar->EndUpdate();
    vuv->SetWPToolBar(WPToolbar);
    // Ruler and editor have to know each other, so each link is set from both sides.
    vuv->SetWPRuler(WPRuler);
    WPRuler->SetEditBox(vuv);
    vuv->SetVRuler(WPVertRuler);
    WPVertRuler->SetEditBox(vuv);
    // The editor gets a bare pointer while the unique_ptr in this dialog keeps ownership, which is
    // why the destructor has to take the pointer back.
    vuv->SetWPDialogCollection(FDialogs.get());
    InstallEngineDialogs(this, vuv, *FDialogs);

    // --- bottom panel ---
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 6, 8, 6);
    btZeugnisDelete = new QPushButton(QStringLiteral("Zeugniskopf löschen"));
    btZeugnisDelete->setToolTip(QStringLiteral("Zeugniskopf löschen"));
    btSave = new QPushButton(QStringLiteral(" Speichern"));
    btSave->setToolTip(QStringLiteral("Briefkopf speichern"));
    btClose = new QPushButton(QStringLiteral(" Schließen"));
    btClose->setToolTip(QStringLiteral("Fenster schließen"));
    bottom->addWidget(btZeugnisDelete);
    bottom->addStretch(1);
    bottom->addWidget(btSave);
    bottom->addWidget(btClose);
    v->addLayout(bottom);
    connect(btSave, &QPushButton::clicked, this, [this] { Save(); });
    // Closing ends in reject(), so execute() returns false and the content of the editor is not
    // written on the way out.
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btZeugnisDelete, &QPushButton::clicked, this, [this] { DeleteHead(); });
    connect(btKopfOpen, &QToolButton::clicked, this, [this] { OpenFile(); });
    connect(btKopfSaveAs, &QToolButton::clicked, this, [this] { SaveFileAs(); });

    // --- the format menu and the picture menu ---
    pmnuMenuFormat = new QMenu(this);
    pmnuMenuFormat->setObjectName(QStringLiteral("pmnuMenuFormat"));
    // Adds a menu entry that runs FormatCommand(). The inner lambda copies kind, because this
    // helper and its arguments are gone by the time the user clicks.
    const auto entry = [this](QMenu* m, const QString& caption, int kind) {
        connect(m->addAction(caption), &QAction::triggered, this,
                [this, kind] { FormatCommand(kind); });
    };
    entry(pmnuMenuFormat, QStringLiteral("Zeichen-Format"), fkFont);
    entry(pmnuMenuFormat, QStringLiteral("Absatz-Format"), fkParagraph);
    entry(pmnuMenuFormat, QStringLiteral("Rahmen"), fkBorders);
    entry(pmnuMenuFormat, QStringLiteral("Tabulator"), fkTabs);
    entry(pmnuMenuFormat, QStringLiteral("Symbol einfügen"), fkSymbol);
    QMenu* picture = pmnuMenuFormat->addMenu(QStringLiteral("Bild einfügen"));
    // A picture at the cursor takes the general command path; one placed freely on the page needs
    // its position and wrap set afterwards and so has a method of its own.
    entry(picture, QStringLiteral("an aktueller Cursorposition"), fkPicture);
    connect(picture->addAction(QStringLiteral("frei verschiebbar auf Seite")), &QAction::triggered,
            this, [this] { InsertPictureOnPage(); });
    picture->addSeparator();
    connect(picture->addAction(QStringLiteral("Bildposition und Textumbruch ändern")),
            &QAction::triggered, this, [this] { PictureOptions(); });
    pmnuMenuFormat->addSeparator();
    entry(pmnuMenuFormat, QStringLiteral("Seite einrichten..."), fkPageSetup);
    connect(btFormat, &QToolButton::clicked, this, [this] {
        // The point (0, height) is the button's lower left corner, so the menu opens directly
        // beneath it.
        pmnuMenuFormat->popup(btFormat->mapToGlobal(QPoint(0, btFormat->height())));
    });

    pmnuGraficOptions = new QMenu(this);
    pmnuGraficOptions->setObjectName(QStringLiteral("pmnuGraficOptions"));
    // The order of these captions is tied to the cases in ApplyPicturePosition(): the entry at
    // index 0 is case 1, the one at index 4 is case 5. Moving a caption means moving its case too.
    const char16_t* pictureEntries[] = {u"Bildposition: als Zeichen im Text",
                                        u"Bildposition: im Absatz - Umbruch automatisch",
                                        u"Bildposition: im Absatz - Umbruch rechts und links",
                                        u"Bildposition: fest auf Seite - kein Umbruch",
                                        u"Bildposition: fest auf Seite - Umbruch rechts und links"};
    for (int i = 0; i < 5; ++i) {
        QAction* a = pmnuGraficOptions->addAction(QString::fromUtf16(pictureEntries[i]));
        // The same number from 1 to 5 is stored in the action and passed to the handler. The loop
        // variable is captured by value, so each entry keeps its own.
        a->setData(i + 1);
        connect(a, &QAction::triggered, this, [this, i] { ApplyPicturePosition(i + 1); });
    }
    // A right click on a picture selects it and opens the picture menu.
    vuv->OnTextObjectMouseDown = [this](TWPCustomRtfEdit* sender, TWPTextObj* obj, TWPObject*,
                                        TMouseButton button, TShiftState, int32_t, int32_t) {
        if (!obj) return;
        // Any object is selected, whichever button was pressed. This must come before the menu
        // opens, since ApplyPicturePosition() looks up the selected picture.
        sender->SetSelectedObject(obj);
        if (button == mbRight && obj->IsImage()) PopupMenuExec()(pmnuGraficOptions, QCursor::pos());
    };
    resize(800, 640);
}

// Takes the shared helpers away from the editor while all of them still exist. FDialogs is a
// member and is destroyed before the QDialog base deletes the child widgets, so without this the
// editor would outlive the collection it points to.
TfrmBriefkopf::~TfrmBriefkopf() {
    if (vuv) {
        vuv->SetWPDialogCollection(nullptr);
        vuv->SetWPToolBar(nullptr);
        vuv->SetWPRuler(nullptr);
        vuv->SetVRuler(nullptr);
    }
}

// Prepares an empty page, loads the letterhead if there is one and runs the dialog. The result is
// true only after Save() has succeeded, because accept() is called nowhere else.
bool TfrmBriefkopf::execute() {
    // A name set by the caller beforehand is kept; only an empty one is replaced by the standard
    // file.
    if (FileName.isEmpty()) FileName = KtLetterheadFile();
    TTextHeader* h = vuv->GetRTData()->Header();
    // The default margins are set ahead of Clear() and the document's own margins after it, so
    // both hold the same values when loading starts: 2 cm, about 1134 twips, left and right, and
    // none at the top.
    h->SetDefaultLeftMargin(CmToTwips(2));
    h->SetDefaultRightMargin(CmToTwips(2));
    h->SetDefaultTopMargin(CmToTwips(0));
    vuv->Clear();
    h->SetLeftMargin(CmToTwips(2));
    h->SetRightMargin(CmToTwips(2));
    h->SetTopMargin(CmToTwips(0));
    vuv->SetAutoZoom(wpAutoZoomWidth);
    // A missing file is no error: the user starts with an empty page, and Save() creates the file.
    if (!FileName.isEmpty() && QFileInfo(FileName).isFile()) {
        try {
            LoadDocument(vuv, FileName);
        } catch (...) {
            // A file that cannot be read as a document leaves the editor
            // empty; saving writes a new one.
            vuv->Clear();
        }
    }
    // Runs on every path, whether the document was loaded, could not be read or did not exist.
    vuv->ReformatAll(true, true);
    // The toolbar shows the attributes of the editor that has the focus.
    vuv->setFocus();
    return exec() == QDialog::Accepted;
}

void TfrmBriefkopf::Save() {
    const QString folder = QFileInfo(FileName).absolutePath();
    bool saved = false;
    // An empty FileName needs its own test, because absolutePath() would then give the current
    // directory. If the name is empty or the folder cannot be provided, saved stays false and the
    // message below appears.
    if (!FileName.isEmpty() && ForceDir(folder)) {
        try {
            // A false result and an exception are treated alike, so the user sees the same message
            // for both.
            saved = vuv->SaveToFile(FileName, false, kNativeFormat);
        } catch (...) {
            saved = false;
        }
    }
    if (!saved) {
        // The edits are still here: the user can save elsewhere or close.
        KtUi().ShowPlainMessage(kLetterheadSaveFailed);
        return;
    }
    // Reached only after a successful write, so an accepted dialog means that the file is on disk.
    accept();
}

// Replaces the content with the single word "Briefkopf" as a starting point. This changes only the
// editor; the file keeps its old content until Save() runs.
void TfrmBriefkopf::DeleteHead() {
    vuv->Clear();
    vuv->InputString(QStringLiteral("Briefkopf"));
    vuv->ReformatAll(true, true);
    vuv->setFocus();
}

void TfrmBriefkopf::OpenFile() {
    const QString start =
        FLastFolder.isEmpty() ? QStringLiteral("*.stv") : FLastFolder + QStringLiteral("/*.stv");
    const QString file = FileDialog()(this, QStringLiteral("Briefkopfdatei öffnen"),
                                      kLetterheadFilter, start, false);
    if (file.isEmpty()) return;
    FLastFolder = QFileInfo(file).absolutePath();
    try {
        // The old content goes before loading and only after a file was chosen, so cancelling the
        // dialog keeps the current text.
        vuv->Clear();
        vuv->LoadFromFile(file, true, QString());
    } catch (...) {
        // Removes whatever was read before the exception, so a half-loaded letterhead does not
        // stay in the editor.
        vuv->Clear();
    }
    vuv->ReformatAll(true, true);
    vuv->Refresh();
}

// Writes a copy under a name the user picks. Unlike Save() it leaves the dialog open whatever the
// outcome, so editing can go on afterwards.
void TfrmBriefkopf::SaveFileAs() {
    const QString start = FLastFolder.isEmpty() ? QStringLiteral("Briefkopf.stv")
                                                : FLastFolder + QStringLiteral("/Briefkopf.stv");
    const QString file = FileDialog()(this, QStringLiteral("Briefkopfdatei speichern unter"),
                                      kLetterheadFilter, start, true);
    if (file.isEmpty()) return;
    // Remembered before the write, so a failed attempt also brings the next dialog back to this
    // folder.
    FLastFolder = QFileInfo(file).absolutePath();
    bool saved = false;
    try {
        saved = vuv->SaveToFile(file, false, kNativeFormat);
    } catch (...) {
        saved = false;
    }
    if (!saved) KtUi().ShowPlainMessage(kLetterheadSaveFailed);
}

void TfrmBriefkopf::InsertPictureOnPage() {
    const QString file = FileDialog()(this, QStringLiteral("Grafikdatei auswählen"),
                                      kPageGraphicFilter, QString(), false);
    // A picture needs a paragraph to be inserted at, so without an active one the chosen file is
    // ignored.
    if (file.isEmpty() || !vuv->ActiveParagraph()) return;
    vuv->setFocus();
    if (!vuv->InsertGraphic(file, false, TWPTextObjModes{wpobjRelativeToPage})) return;
    // The object just inserted is fixed to the page without text wrap, the same combination as
    // number 4 in ApplyPicturePosition(). The picture menu can change it later.
    if (TWPTextObj* placed = vuv->InsertedObj()) {
        placed->SetPositionMode(wpotPage);
        placed->SetWrap(wpwrNone);
    }
    vuv->ReformatAll(true, true);
    vuv->Refresh();
}

// Opens the same menu as a right click on a picture, but has to check the selection itself, since
// this command can be chosen with nothing selected.
void TfrmBriefkopf::PictureOptions() {
    if (!SelectedPicture(vuv)) {
        KtUi().ShowPlainMessage(kSelectPictureFirstText);
        return;
    }
    PopupMenuExec()(pmnuGraficOptions, QCursor::pos());
}

void TfrmBriefkopf::ApplyPicturePosition(int number) {
    // The picture is looked up when the entry is chosen and not when the menu is built, so the
    // change applies to the current selection.
    TWPTextObj* obj = SelectedPicture(vuv);
    if (!obj) return;
    switch (number) {
    case 1:
        // Only the position mode is set here; the wrap setting keeps its previous value.
        obj->SetPositionMode(wpotChar);
        break;
    case 2:
        obj->SetPositionMode(wpotPar);
        obj->SetWrap(wpwrAutomatic);
        break;
    case 3:
        obj->SetPositionMode(wpotPar);
        obj->SetWrap(wpwrBoth);
        break;
    case 4:
        obj->SetPositionMode(wpotPage);
        obj->SetWrap(wpwrNone);
        break;
    case 5:
        obj->SetPositionMode(wpotPage);
        obj->SetWrap(wpwrBoth);
        break;
    default:
        // An unknown number returns here, so the document is not marked as modified without a
        // change.
        return;
    }
    // Shared by all five cases: the document counts as changed, and the new position calls for a
    // new layout and a repaint.
    vuv->SetModified(true);
    vuv->DelayedReformat();
    vuv->Invalidate();
}

// Maps a FormatKind value to one of the engine's dialogs, which work on the editor directly.
// Nothing is returned, so cancelling and confirming look the same here.
void TfrmBriefkopf::FormatCommand(int kind) {
    switch (kind) {
    case fkFont:
        vuv->OpenDialog(wpdiaFontSelect, QString());
        break;
    case fkParagraph:
        vuv->OpenDialog(wpdiaParagraphProp, QString());
        break;
    case fkBorders:
        vuv->OpenDialog(wpdiaBorders, QString());
        break;
    case fkTabs:
        vuv->OpenDialog(wpdiaTabstops, QString());
        break;
    case fkSymbol:
        vuv->OpenDialog(wpdiaInsertSymbol, QString());
        break;
    case fkPicture:
        // The picture dialog has a call of its own because it needs the file filter, which
        // OpenDialog() does not take here.
        vuv->InsertGraphicDialog(kPictureFilter, false, QString(), {});
        break;
    case fkPageSetup:
        vuv->OpenDialog(wpdiaSectionPageSetup, QString());
        break;
    default:
        break;
    }
    // Runs after every command, even after a kind that matches no case.
    vuv->Refresh();
}

} // namespace kesto
