// The main window's document file commands: new, open, save, save as, and
// inserting or appending another document as a new last section.
#include "app/shell/main_window.h"
#include "app/shell/main_window_commands.h"

#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/template_window.h"
#include "engine/accessories/tool_bar.h"
#include "engine/document/block_contents.h"
#include "engine/editor/rich_text.h"
#include "engine/layout/page_formatter.h"
#include "engine/layout/page_formatter_numbering.h"
#include "engine/merge/merge_text.h"
#include "engine/model/control_chars.h"
#include "engine/model/format_names.h"
#include "engine/model/paragraph.h"
#include "engine/model/style_sheet.h"
#include "platform/codepage.h"
#include "platform/save_file.h"
#include "platform/widgets/message_box.h"
#include "platform/wp_exception.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace kesto {

using namespace verbora;

namespace {
const QString kFormMode = QStringLiteral("FM");
const QString kFormModeLocked = QStringLiteral("FMx");
const QString kFormGroup = QStringLiteral("FMGruppe");
const QString kRatingGroup = QStringLiteral("ILE");
const QString kRatingCaptions[5] = {QStringLiteral("++"), QStringLiteral("+"), QStringLiteral("O"),
                                    QStringLiteral("!"), QStringLiteral("!!")};
const QString kOpenTitle = QStringLiteral("Öffnen");
const QString kSaveAsTitle = QStringLiteral("Speichern unter");
const QString kInsertTitle = QStringLiteral("Dokument einfügen");
const QString kDefaultSuffix = QStringLiteral("kestodoc");
const QString kTemplateExtension = QStringLiteral("STV");
const QString kOldStyleName = QStringLiteral("Fächer");
const QString kNewStyleName = QStringLiteral("Faecher");
const QString kNativeFormat = QString::fromLatin1(verbora::WPNativeFormatName);
const QString kPlainTextFormat = QStringLiteral("ANSI");
const QString kPlainTextUtf8Format = QStringLiteral("ANSI-utf8,");
const QByteArray kNewSection = QByteArrayLiteral("<newsection/>");
const QString kOpenFailed = QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden.\n\n%2");
const QString kLoadedIncompletely = QStringLiteral(
    "Die Datei „%1“ wurde nicht vollständig geladen: Sie ist beschädigt oder enthält Teile, "
    "die Kesto nicht lesen kann. Angezeigt wird, was gelesen werden konnte. Bevor Kesto die "
    "Datei beim Speichern ersetzt, fragt es nach.\n\nHinweise beim Lesen:\n%2");
const QString kLayoutFailed =
    QStringLiteral("Kesto konnte das Dokument nicht in Seiten aufteilen (Meldung: „%1“).");
const QString kReadFailed =
    QStringLiteral("Beim Lesen der Datei ist ein Fehler aufgetreten (Meldung: „%1“).");
const QString kReadFailedNoText =
    QStringLiteral("Beim Lesen der Datei ist ein Fehler aufgetreten.");
const QString kNothingRead = QStringLiteral(
    "Die Datei ist beschädigt; es konnte nichts daraus gelesen werden.\n\nHinweise beim "
    "Lesen:\n%1");
const QString kOutOfMemory =
    QStringLiteral("Der Arbeitsspeicher reicht für dieses Dokument nicht aus.");
const QString kReplaceCaption = QStringLiteral("Achtung");
const QString kReplaceQuestion = QStringLiteral(
    "„%1“ wurde nicht vollständig geladen. Trotzdem speichern und die Datei ersetzen?");
const QString kReplaceExplanation =
    QStringLiteral("Was beim Öffnen nicht gelesen werden konnte, ginge mit dem Ersetzen verloren.");
const QString kReplaceYes = QStringLiteral("Ja, die Datei ersetzen");
const QString kReplaceNo = QStringLiteral("Nein");
const QString kUnfinishedSaveQuestion = QStringLiteral(
    "Für „%1“ liegt eine neuere Fassung vom %2 vor, deren Speichern nicht abgeschlossen wurde. "
    "Diese Fassung öffnen?");
const QString kUnfinishedSaveExplanation = QStringLiteral(
    "Das Speichern wurde abgebrochen, bevor die Datei ersetzt war; die neuere Fassung kann "
    "unvollständig sein. Geöffnet, ersetzt sie die Datei erst beim nächsten Speichern. "
    "Sonst wird sie gelöscht.");
const QString kUnfinishedSaveYes = QStringLiteral("Ja, die neuere Fassung öffnen");
const QString kUnfinishedSaveNo = QStringLiteral("Nein, die gespeicherte Datei öffnen");
const QString kUnfinishedSaveTime = QStringLiteral("dd.MM.yyyy, hh:mm:ss");
// The reader messages shown at most; the rest are counted.
constexpr int kShownReaderMessages = 8;

// The filter rows as "description|patterns" pairs.
QString JoinRows(std::initializer_list<std::pair<const char*, const char*>> rows) {
    QStringList parts;
    for (const auto& [description, patterns] : rows)
        parts << QString::fromUtf8(description) << QString::fromUtf8(patterns);
    return parts.join(QLatin1Char('|'));
}

// A menu entry by its caption, anywhere in the menu bar.
QAction* FindEntry(QMenuBar* bar, const QString& caption) {
    for (QAction* a : bar->findChildren<QAction*>())
        if (a->text() == caption) return a;
    return nullptr;
}

// The file as the messages name it.
QString DisplayName(const QString& fileName) {
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

// Why a load that had started failed, in German; the engine's own text
// follows for whoever looks into it.
QString LoadFailureText(const QString& engineText) {
    if (engineText.startsWith(QLatin1String(WPMsgProblemInText)) ||
        engineText.startsWith(QLatin1String(WPMsgPageTooSmall)))
        return kLayoutFailed.arg(engineText);
    return engineText.isEmpty() ? kReadFailedNoText : kReadFailed.arg(engineText);
}

// The readers' messages, one a line, the same ones once.
QString ReaderMessageLines(const QStringList& messages) {
    QStringList lines;
    for (const QString& m : messages)
        if (!lines.contains(QStringLiteral("– ") + m)) lines << QStringLiteral("– ") + m;
    const qsizetype more = lines.size() - kShownReaderMessages;
    if (more > 0) {
        lines.resize(kShownReaderMessages);
        lines << QStringLiteral("… und %1 weitere").arg(more);
    }
    return lines.join(QLatin1Char('\n'));
}

bool SameBytes(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16)) return false;
    }
    return true;
}

// What a killed save of the file left beside it goes before the file is
// read; the newest one, when it is newer than the file and holds other
// bytes, is offered instead of the file. The answer is the file to read:
// the offered one is kept until a save replaces the file, so that closing
// without saving loses it no more than the kill did.
QString FileOrUnfinishedSave(QWidget* owner, const QString& fileName) {
    const QStringList abandoned = platform::AbandonedSaves(fileName);
    if (abandoned.isEmpty()) return fileName;
    const QFileInfo file(fileName), newest(abandoned.first());
    QString chosen;
    if (newest.lastModified() > file.lastModified() && newest.size() > 0 &&
        !SameBytes(newest.filePath(), fileName)) {
        TTaskMessage m;
        m.Title = kReplaceCaption;
        m.Instruction = kUnfinishedSaveQuestion.arg(
            DisplayName(fileName), newest.lastModified().toString(kUnfinishedSaveTime));
        m.Content = kUnfinishedSaveExplanation;
        m.Kind = TTaskKind::Warning;
        m.CommandLinks = {kUnfinishedSaveYes, kUnfinishedSaveNo};
        m.DefaultButton = kTaskFirstCommandLink;
        if (KtUi().ShowTask(owner, m) == kTaskFirstCommandLink) chosen = newest.filePath();
    }
    platform::RemoveSaveLeftovers(fileName, chosen);
    return chosen.isEmpty() ? fileName : chosen;
}

// The style "Fächer" goes into files as "Faecher", announced by a beep.
void RenameUmlautStyle(TWPCustomRtfEdit* editor) {
    if (RenameParStyle(editor, kOldStyleName, kNewStyleName)) KtUi().Beep();
}
} // namespace

QString OpenFilter() {
    return JoinRows({{"Kesto Text-Dokument", "*.kestodoc"},
                     {"Rich-Text-Format", "*.rtf"},
                     {"Nur Text", "*.txt"},
                     {"Webseite", "*.htm;*.html"},
                     {"Schultext-Dokument (*.stt)", "*.stt"},
                     {"Schultext-Vorlage (*.stv)", "*.stv"},
                     {"Alle Dateien (*.*)", "*.*"}});
}

QString SaveAsFilter() {
    return JoinRows({{"Kesto Text-Dokument", "*.kestodoc"},
                     {"Rich Text Format", "*.rtf"},
                     {"Nur Text", "*.txt"},
                     {"Webseite", "*.html"},
                     {"PDF-Datei", "*.pdf"},
                     {"Schultext-Dokument (*.stt)", "*.stt"},
                     {"Schultext-Vorlage (*.stv)", "*.stv"}});
}

QString InsertFileFilter() {
    return JoinRows({{"Kesto Text-Dokument (*.kestodoc)", "*.kestodoc"},
                     {"Schultext-Dokument (*.stt)", "*.stt"},
                     {"Schultext-Vorlage (*.stv)", "*.stv"},
                     {"Rich-Text-Format (*.rtf)", "*.rtf"},
                     {"Nur Text (*.txt)", "*.txt"},
                     {"Webseite (*.htm, *.html)", "*.htm;*.html"},
                     {"Alle Dateien (*.*)", "*.*"}});
}

QString FormatByExtension(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("RTF")) return QStringLiteral("RTF");
    if (ext == QLatin1String("HTM") || ext == QLatin1String("HTML")) return QStringLiteral("HTML");
    if (ext == QLatin1String("TXT")) return kPlainTextFormat;
    return kNativeFormat;
}

QString PlainTextSaveFormat(TWPCustomRtfEdit* editor, const QString& format) {
    if (!editor || format != kPlainTextFormat) return format;
    // The text as the code page would be given it: every character the
    // writer would write, in UTF-8, which holds them all.
    const QString text = QString::fromUtf8(editor->AsANSIString(kPlainTextUtf8Format));
    for (const QChar c : text) {
        const char16_t drawn = WPDrawnChar(c.unicode());
        if (drawn >= 256 && platform::UnicodeToCp1252(drawn) < 0) return kPlainTextUtf8Format;
    }
    return format;
}

std::function<QString(QWidget* owner, const QString& folder)>& SaveAsDialog() {
    static std::function<QString(QWidget*, const QString&)> dialog = [](QWidget* owner,
                                                                        const QString& folder) {
        // The row chosen last is offered again; the first at the start.
        static int filterIndex = 0;
        QFileDialog d(owner, kSaveAsTitle, folder);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(kDefaultSuffix);
        const QStringList filters = WPFilterToQt(SaveAsFilter());
        d.setNameFilters(filters);
        d.selectNameFilter(filters.value(filterIndex));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
        filterIndex = std::max(0, int(filters.indexOf(d.selectedNameFilter())));
        return d.selectedFiles().first();
    };
    return dialog;
}

TKtOpenDialog& OpenFileDialog() {
    static TKtOpenDialog dialog = [](QWidget* owner, const QString& title, const QString& folder,
                                     const QString& filter) {
        QFileDialog d(owner, title, folder);
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setNameFilters(WPFilterToQt(filter));
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first()
                   : QString();
    };
    return dialog;
}

std::function<bool(TfrmFormularAuswahl& window)>& TemplateSelection() {
    static std::function<bool(TfrmFormularAuswahl&)> select = [](TfrmFormularAuswahl& w) {
        return w.execute();
    };
    return select;
}

QPushButton* TfrmText::RatingButton(int index) const {
    return FTools ? FTools->findChild<QPushButton*>(QStringLiteral("B%1").arg(index)) : nullptr;
}

void TfrmText::BindFileCommands() {
    QMenuBar* bar = menuBar();
    const auto bind = [this, bar](QAction* action, const QString& caption, auto f) {
        if (!action) action = FindEntry(bar, caption);
        if (action) connect(action, &QAction::triggered, this, GuardedCommand(f));
    };
    bind(nullptr, QStringLiteral("&Neu"), [this] { mnuFileNewClick(); });
    bind(nullptr, QStringLiteral("Text öf&fnen..."), [this] { mnuFileOpenClick(); });
    bind(FMenus.mnuFileSave, QString(), [this] { mnuFileSaveClick(); });
    bind(FMenus.mnuFileSaveAs, QString(), [this] { mnuFileSaveAsClick(); });
    bind(FMenus.mnuDateiEinfuegen, QString(), [this] { mnuInsertFileClick(); });
    bind(FMenus.mnuFelderAktualisieren, QString(), [this] { MergeFields(); });
    bind(FMenus.mnuBriefkopf, QString(), [this] { mnuInsertBriefkopfClick(); });
    bind(FMenus.mnuBriefkopfBearbeiten, QString(), [this] { mnuBriefkopfEditClick(); });
    for (QPushButton* b : FTools->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Dokument anfügen"))
            connect(b, &QPushButton::clicked, this, GuardedCommand([this] { btAddFileClick(); }));
    // The data fields are answered here, whoever starts the walk.
    FEditor->OnMailMergeGetText = [](TWPCustomRtfEdit*, const QString& name,
                                     TWPMMInsertTextContents* contents) {
        KtMergeAnswer(name, contents);
    };
}

void TfrmText::OpenDocument(const QString& fileName) {
    FTools->setVisible(false);
    FEditor->Clear();
    bool loaded = false;
    QString failure;
    QStringList readerMessages;
    // The blank sheet of New names no file and is no failure.
    if (!fileName.isEmpty()) failure = DocumentFileRefusal(fileName);
    // A file refused before any reading keeps no mark: nothing of it was
    // shown that could be saved over it.
    const bool read = !fileName.isEmpty() && failure.isEmpty();
    if (read) {
        try {
            const QString source = FileOrUnfinishedSave(this, fileName);
            loaded = LoadDocument(FEditor, source, readerMessages);
            if (source != fileName) {
                // The newer text stands for the file, not yet saved into it.
                FEditor->SetLastFileName(fileName);
                FEditor->SetModified(true);
            }
        } catch (const std::bad_alloc&) {
            failure = kOutOfMemory;
        } catch (const platform::EWPException& e) {
            failure = LoadFailureText(e.Message());
        } catch (const std::exception& e) {
            failure = LoadFailureText(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            failure = LoadFailureText(QString());
        }
    }
    TKtProg* prog = KtProg();
    FMenus.mnuFormularModus->setEnabled(true);
    // An empty file is an empty document of that name: writing it back
    // loses nothing.
    const bool emptyFile =
        !loaded && failure.isEmpty() && !fileName.isEmpty() && QFileInfo(fileName).size() == 0;
    if (!loaded && !emptyFile) {
        // Whatever the reader or the layout left is no document of that
        // name: Save must not write it over the file.
        FEditor->Clear();
        FEditor->SetLastFileName(QString());
        FEditor->SetModified(false);
        if (prog) prog->SetAFileName(QString());
        SetView(vmNormal);
        RefreshView();
        if (failure.isEmpty() && !readerMessages.isEmpty())
            failure = kNothingRead.arg(ReaderMessageLines(readerMessages));
        if (!failure.isEmpty()) {
            if (read) FIncompleteFiles << QFileInfo(fileName).absoluteFilePath();
            platform::ShowErrorMessage(kOpenFailed.arg(DisplayName(fileName), failure));
        }
        return;
    }
    if (emptyFile) FEditor->SetLastFileName(fileName);
    if (prog) prog->SetAFileName(fileName);
    const QString mode = ReadRTFVariable(FEditor, QStringLiteral("MOD"));
    if (mode == kFormMode || mode == kFormModeLocked) {
        SetView(vmFormular);
        if (mode == kFormModeLocked) FMenus.mnuFormularModus->setEnabled(false);
    } else {
        SetView(vmNormal);
    }
    RefreshView();
    const bool rating = ReadRTFVariable(FEditor, kFormGroup) == kRatingGroup;
    for (int i = 1; i <= 5; ++i) {
        QPushButton* b = RatingButton(i);
        if (!b) continue;
        if (rating) b->setText(kRatingCaptions[i - 1]);
        b->setVisible(rating);
    }
    if (!readerMessages.isEmpty()) {
        FIncompleteFiles << QFileInfo(fileName).absoluteFilePath();
        platform::ShowErrorMessage(
            kLoadedIncompletely.arg(DisplayName(fileName), ReaderMessageLines(readerMessages)));
    }
}

bool TfrmText::LoadedIncompletely(const QString& fileName) const {
    return !fileName.isEmpty() && FIncompleteFiles.contains(QFileInfo(fileName).absoluteFilePath());
}

bool TfrmText::ConfirmReplace(const QString& target) {
    if (!LoadedIncompletely(target)) return true;
    TTaskMessage m;
    m.Title = kReplaceCaption;
    m.Instruction = kReplaceQuestion.arg(DisplayName(target));
    m.Content = kReplaceExplanation;
    m.Kind = TTaskKind::Warning;
    m.CommandLinks = {kReplaceYes, kReplaceNo};
    m.DefaultButton = kTaskFirstCommandLink + 1;
    return KtUi().ShowTask(this, m) == kTaskFirstCommandLink;
}

void TfrmText::mnuFileNewClick() {
    CloseTBSelect();
    if (!CheckSave()) return;
    TKtProg* prog = KtProg();
    TfrmFormularAuswahl window(this);
    window.Directory = prog ? prog->TemplateDir() : QString();
    window.FileExtension = kTemplateExtension;
    window.cbFormularkopf()->setChecked(KtInsertOwnLetterhead());
    window.EditLetterhead = [this](QWidget*) { mnuBriefkopfEditClick(); };
    // The toolbar comes back and the screen is unlocked however the command
    // ends.
    struct Finish {
        TfrmText* w;
        bool locked = false;
        ~Finish() {
            if (locked) w->FEditor->UnLockScreen(false);
            w->RefreshView();
        }
    } finish{this};
    if (!TemplateSelection()(window)) return;
    FToolBar->setVisible(false);
    FEditor->LockScreen(false, false);
    finish.locked = true;
    KtInsertOwnLetterhead() = window.cbFormularkopf()->isChecked();
    const QString letterhead =
        KtInsertOwnLetterhead() ? LoadFileAsNativeText(KtLetterheadFile()) : QString();
    // The blank sheet names no file: an empty document.
    OpenDocument(window.FileName == TfrmFormularAuswahl::kNew ? QString() : window.FileName);
    if (KtInsertOwnLetterhead()) SetFirstPageHeaderText(FEditor, letterhead);
    MergeFields();
    FEditor->SetLastFileName(QString());
    FEditor->SetModified(false);
    FEditor->SetLayoutMode(wplayFullLayout);
    FMenus.mnuLayout->setChecked(true);
}

void TfrmText::mnuFileOpenClick() {
    if (!CheckSave()) return;
    CloseTBSelect();
    const QString file = OpenFileDialog()(this, kOpenTitle, DocumentFolder(), OpenFilter());
    if (file.isEmpty()) return;
    OpenDocument(file);
    DialogDir = FolderOfFile(file);
}

void TfrmText::mnuFileSaveClick() {
    RenameUmlautStyle(FEditor);
    const QString target = FEditor->LastFileName();
    if (target.isEmpty() || !QFileInfo::exists(target)) {
        mnuFileSaveAsClick();
        return;
    }
    if (!ConfirmReplace(target)) return;
    // The format of the file written, not of the last Save As name: after
    // opening "x.rtf" the save writes RTF into it. A file named as plain
    // text that holds a document with formatting (another program's RTF
    // named "x.txt") keeps its format: plain text would drop its tables and
    // looks unasked.
    QString format = FormatByExtension(target);
    if (format == kPlainTextFormat) {
        const QString held = FormattedDocumentFormatOf(target);
        if (!held.isEmpty()) format = held;
    }
    FEditor->SetTextSaveFormat(PlainTextSaveFormat(FEditor, format));
    FEditor->Save(DocumentFolder(), SaveAsFilter());
    if (!FEditor->Modified()) FIncompleteFiles.removeAll(QFileInfo(target).absoluteFilePath());
}

void TfrmText::mnuFileSaveAsClick() {
    CloseTBSelect();
    if (FEditor->IsEmpty()) {
        platform::ShowPlainMessage(kEmptyDocument);
        return;
    }
    RenameUmlautStyle(FEditor);
    try {
        const QString file = SaveAsDialog()(this, DocumentFolder());
        if (!file.isEmpty() && QFileInfo(file).suffix().toUpper() == QLatin1String("PDF")) {
            // A PDF holds nothing to edit: the document keeps its name and
            // stays modified when it was, so closing still asks to save it.
            ExportPDF(file);
            FEditor->InitialDir = FolderOfFile(file);
            DialogDir = FEditor->InitialDir;
        } else if (!file.isEmpty() && ConfirmReplace(file)) {
            const QString format = PlainTextSaveFormat(FEditor, FormatByExtension(file));
            FEditor->SetTextSaveFormat(format);
            // The file carries the name it is written under in its file-name
            // fields; a save that wrote nothing leaves them as they were.
            FileNameFieldResults fileNameFields(FEditor, file);
            // Only a written file makes the document saved and moves the
            // dialogs: a declined overwrite or writer wrote nothing.
            if (FEditor->SaveToFile(file, false, format)) {
                // The fields show the longer or shorter name in the place
                // the old one was measured for: the lines are made again.
                if (fileNameFields.Keep()) FEditor->ReformatAll(true, true);
                FEditor->SetModified(false);
                FEditor->InitialDir = FolderOfFile(file);
                DialogDir = FEditor->InitialDir;
                FIncompleteFiles.removeAll(QFileInfo(file).absoluteFilePath());
            }
        }
    } catch (...) {
        RefreshView();
        throw;
    }
    RefreshView();
}

namespace {

// A paragraph style as it looks: its attributes (fonts by name) and the
// names of its base and next styles.
QByteArray StyleLook(verbora::TWPRTFStyleElement* e) {
    verbora::TWPTextStyle* ts = e->TextStyle();
    verbora::TWPRTFStyleElement* base = ts->ABaseStyleElement();
    return ts->AGetWPSS(true, true, true, false, false) + '|' +
           (base ? base->Name() : QString()).toUtf8() + '|' + e->NextStyleName().toUtf8();
}

// The joined document holds one style of a name. A style of the joined
// file that shares its name with one of the document's but looks otherwise
// is renamed ("Normal-2", a name web pages take as a class too), so that
// neither part takes the other's look.
void RenameStylesOfOtherLooks(verbora::TWPRTFStyleCollection* kept,
                              verbora::TWPRTFStyleCollection* joined) {
    if (!kept || !joined) return;
    QHash<QString, QString> renamed;
    // A style based on a renamed one looks otherwise too: again until none.
    for (bool again = true; again;) {
        again = false;
        for (verbora::TWPRTFStyleElement* e : joined->Elements()) {
            if (!e || e->Name().isEmpty()) continue;
            verbora::TWPRTFStyleElement* own = kept->GetStyle(e->Name());
            if (!own || StyleLook(own) == StyleLook(e)) continue;
            QString name;
            for (int n = 2;; ++n) {
                name = e->Name() + QStringLiteral("-%1").arg(n);
                if (!kept->GetStyle(name) && !joined->GetStyle(name)) break;
            }
            renamed.insert(e->Name().toLower(), name);
            e->SetName(name);
            again = true;
        }
    }
    if (renamed.isEmpty()) return;
    for (verbora::TWPRTFStyleElement* e : joined->Elements()) {
        const QString next = e ? e->NextStyleName() : QString();
        if (!next.isEmpty() && renamed.contains(next.toLower()))
            e->SetNextStyleName(renamed.value(next.toLower()));
    }
}

// The numbers count on through the whole document, and a list of the joined
// file whose numbering equals one of the document's would go on from the
// document's last number. The first paragraph of each list of the file gets
// the number it has in the file alone as its start, so that its numbers
// read as they do there.
void StartListsAsInTheirFile(TWPCustomRtfEdit& joined, const TWPCustomRtfEdit& into) {
    TWPRTFDataBlock* body = joined.Memo() ? joined.Memo()->Body() : nullptr;
    if (!body) return;
    const TWPFormatOptionsEx ex = into.FormatOptionsEx();
    const TWPFormatOptionsEx2 ex2 = into.FormatOptionsEx2();
    if (ex2.contains(wpfIgnorePropertyNumberStart)) return;
    TWPFormatNumbering numbering;
    std::vector<std::pair<const void*, int32_t>> started;
    for (TParagraph* p = body->FirstPar(); p; p = p->Next()) {
        if (p->ChildPar() || p->Hidden()) continue;
        numbering.Count(p, ex, ex2);
        int32_t level = 0;
        bool skip = false;
        TWPRTFStyleElement* element = nullptr;
        TWPTextStyle* style = p->GetNumberStyleEx(level, skip, element);
        const int32_t mode = style ? style->AGetDef(WPAT_NumberMode, 0) : 0;
        if (mode == 0 || WPIsSymbolNumberMode(mode) || p->Number() < 1) continue;
        const void* key = element ? static_cast<const void*>(element) : style;
        const std::pair<const void*, int32_t> list{key, level};
        if (std::find(started.begin(), started.end(), list) != started.end()) continue;
        started.push_back(list);
        int32_t start = 0;
        if (!p->AGet(WPAT_NumberStart, start)) p->ASet(WPAT_NumberStart, p->Number());
    }
}

} // namespace

void TfrmText::JoinFileAsSection(const QString& fileName, bool asTemplate) {
    const QString lastName = FEditor->LastFileName();
    const QByteArray first = FEditor->AsANSIString(kNativeFormat);
    // The other file is read in an editor of its own: a file that fails
    // leaves this document, its name and its modified state untouched.
    QByteArray second;
    {
        TWPCustomRtfEdit other;
        if (!other.LoadFromFile(fileName, true, QString::fromLatin1(kAutoFormat))) return;
        if (asTemplate) {
            if (KtInsertOwnLetterhead())
                SetFirstPageHeaderText(&other, LoadFileAsNativeText(KtLetterheadFile()));
            other.OnMailMergeGetText = FEditor->OnMailMergeGetText;
            KtMergeFields(&other);
        }
        StartListsAsInTheirFile(other, *FEditor);
        RenameStylesOfOtherLooks(FEditor->GetRTData()->RTFProps()->ParStyles(),
                                 other.GetRTData()->RTFProps()->ParStyles());
        second = other.AsANSIString(kNativeFormat);
    }
    // Joined in one block while the other file's text is let go: a large
    // file is held once, not twice, while the joined document is built.
    QByteArray joined;
    joined.reserve(first.size() + kNewSection.size() + second.size());
    joined += first;
    joined += kNewSection;
    joined += second;
    second = QByteArray();
    const bool wasModified = FEditor->Modified();
    try {
        FEditor->LoadFromString(joined, kNativeFormat, true);
    } catch (...) {
        joined = QByteArray();
        FEditor->LoadFromString(first, kNativeFormat, true);
        FEditor->SetLastFileName(lastName);
        FEditor->SetModified(wasModified);
        throw;
    }
    FEditor->SetLastFileName(lastName);
    FEditor->SetModified(true);
    FEditor->ReformatAll(true, true);
}

void TfrmText::mnuInsertFileClick() {
    CloseTBSelect();
    try {
        const QString file =
            OpenFileDialog()(this, kInsertTitle, DocumentFolder(), InsertFileFilter());
        if (!file.isEmpty()) JoinFileAsSection(file, false);
    } catch (...) {
        RefreshView();
        throw;
    }
    RefreshView();
}

void TfrmText::btAddFileClick() {
    QString file;
    {
        TKtProg* prog = KtProg();
        TfrmFormularAuswahl window(this);
        window.Directory = prog ? prog->TemplateDir() : QString();
        window.FileExtension = kTemplateExtension;
        window.cbFormularkopf()->setChecked(KtInsertOwnLetterhead());
        window.EditLetterhead = [this](QWidget*) { mnuBriefkopfEditClick(); };
        if (TemplateSelection()(window)) file = window.FileName;
    }
    struct Finish {
        TfrmText* w;
        bool locked = false;
        ~Finish() {
            if (locked) w->FEditor->UnLockScreen(false);
            w->RefreshView();
        }
    } finish{this};
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    FEditor->LockScreen(false, false);
    finish.locked = true;
    JoinFileAsSection(file, true);
}

} // namespace kesto
