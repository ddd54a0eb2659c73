// The main window's PDF export, printing and mail commands.
#include "app/shell/main_window_export.h"
#include "app/shell/document_copy.h"
#include "platform/save_file.h"
#include "platform/streams.h"

#include "app/shell/info_dialogs.h"
#include "app/shell/kt_date.h"
#include "app/shell/kt_mail.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_ui.h"
#include "app/shell/main_program.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_commands.h"
#include "engine/document/document_collection.h"
#include "engine/document/print_parameter.h"
#include "engine/document/special_text_attr.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rich_text.h"
#include "engine/editor/rtf_engine_paint.h"
#include "engine/merge/pdf_export.h"
#include "engine/model/paragraph.h"
#include "engine/model/rtf_props.h"
#include "engine/model/wp_units.h"
#include "platform/graphics/canvas.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <exception>

namespace kesto {

using namespace verbora;

namespace {
const QString kSaveError = QStringLiteral("Fehler beim Speichern der Datei");
const QString kPdfDialogTitle = QStringLiteral("Speichern unter");
const QString kPdfFilter = QStringLiteral("PDF-Datei (*.pdf)");
const QString kPdfSuffix = QStringLiteral("pdf");
const QString kTextMailFile = QStringLiteral("kestotext.stt");
const QString kPdfMailFile = QStringLiteral("KestoText.stt");
const QString kAskTextMail =
    QStringLiteral("Möchten Sie das Kesto Text-Dokument als E-Mail-Anlage verschicken ?");
const QString kAskPdfMail = QStringLiteral(
    "Möchten Sie den Text in eine PDF-Datei umwandeln und diese als E-Mail-Anlage verschicken ?");
const QString kMailNeeds = QStringLiteral("Auf dem Computer müssen ein Internetzugang und ein "
                                          "Standard-E-Mail-Programm vorhanden sein.");
const QString kReceiverNeeds = QStringLiteral(
    "Der Empfänger benötigt zum Lesen des Dokuments ebenfalls das Programm Kesto Text.");
const QString kTextMailNote = QStringLiteral("Hier kommt ein Kesto Text-Dokument.");
const QString kPdfMailNote = QStringLiteral("Hier kommt ein PDF-Dokument.");
const QString kNoteAttachment =
    QStringLiteral("In der Anlage zu dieser E-Mail finden Sie die Datei ");
const QString kNoteMadeWith = QStringLiteral("(erstellt mit Kesto Text ");
const QString kCrLf = QStringLiteral("\r\n");
const QString kNoPrinterCaption = QStringLiteral("Drucken");
const QString kNoPrinter = QStringLiteral("Es ist kein Drucker eingerichtet.");
const QString kNoPrinterHint = QStringLiteral(
    "Das Dokument kann nicht gedruckt werden. Sie können es als PDF-Datei speichern und diese "
    "auf einem anderen Computer drucken oder weitergeben.");
const QString kSaveAsPdf = QStringLiteral("Als PDF speichern");
const QString kCancelPrint = QStringLiteral("Abbrechen");
const QString kParagraphBreak = QStringLiteral("\n\n");

QString ProgramName() {
    const TKtProg* prog = KtProg();
    return prog ? prog->PName : TKtProg::kDefaultPName;
}

// The editor's last file name when that file exists; else empty.
QString ExistingLastFile(TWPCustomRtfEdit* editor) {
    const QString last = editor->LastFileName();
    return !last.isEmpty() && QFileInfo(last).isFile() ? last : QString();
}

// The mail note: the first line, then the attachment's name in quotes and
// where the program comes from.
QString MailNote(const QString& firstLine, const QString& file) {
    return firstLine + kCrLf + kNoteAttachment + u'"' + QFileInfo(file).fileName() + u'"' + kCrLf +
           kNoteMadeWith + kMakerHomePage + u')';
}

// The editor's insertion-point marks hidden for one scope and put back as
// they were, also when the scope ends by an error.
class InsertPointsHidden {
public:
    explicit InsertPointsHidden(TWPCustomRtfEdit* editor) : FEditor(editor) {
        FMarks = editor->InsertPointAttr();
        if (!FMarks || FMarks->Hidden()) return;
        FMarks->SetHidden(true);
        FChanged = true;
        FEditor->ReformatAll(false, false);
    }
    ~InsertPointsHidden() {
        if (!FChanged) return;
        FMarks->SetHidden(false);
        FEditor->ReformatAll(false, false);
    }
    InsertPointsHidden(const InsertPointsHidden&) = delete;
    InsertPointsHidden& operator=(const InsertPointsHidden&) = delete;

private:
    TWPCustomRtfEdit* FEditor;
    TCharacterAttr* FMarks = nullptr;
    bool FChanged = false;
};
} // namespace

TPdfExporterFactory& PdfExporterFactory() {
    static TPdfExporterFactory factory = [] { return std::make_unique<TWPPDFPrinter>(); };
    return factory;
}

TPdfSaveDialog& PdfSaveDialog() {
    static TPdfSaveDialog dialog = [](QWidget* owner, const QString& folder,
                                      const QString& fileName) {
        QFileDialog d(owner, kPdfDialogTitle, folder);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setNameFilter(kPdfFilter);
        d.setDefaultSuffix(kPdfSuffix);
        if (!fileName.isEmpty()) d.selectFile(fileName);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first()
                   : QString();
    };
    return dialog;
}

void PrepareExportEditor(TWPCustomRtfEdit& hidden, TWPCustomRtfEdit& source, TPdfExportKind kind) {
    // Copied in memory, whatever the last save wrote and without a text
    // form in between: the copy holds what the window's document holds.
    CopyDocumentInto(hidden, source);
    // The background picture of a page is found beside the document.
    hidden.SetLastFileName(source.LastFileName());
    // Handlers, special text attributes and the options that decide the
    // layout, so the pages come out as the window shows them.
    hidden.AssignPrintProperties(&source);
    hidden.SetFormatOptionsEx2(source.FormatOptionsEx2());
    if (TCharacterAttr* marks = hidden.InsertPointAttr()) marks->SetHidden(true);
    // The marks of bookmarks are the screen's, as those of insertion points.
    TWPFormatOptions options = hidden.FormatOptions();
    options.erase(wpShowBookmarkCodes);
    hidden.SetFormatOptions(options);
    if (TCharacterAttr* links = hidden.HyperlinkTextAttr()) {
        if (kind == TPdfExportKind::View) {
            links->SetUnderline(tsFALSE);
            links->SetDoubleUnderline(false);
        } else if (const TCharacterAttr* own = source.HyperlinkTextAttr()) {
            // Copying the attributes leaves the double line out.
            links->SetDoubleUnderline(own->DoubleUnderline());
        }
    }
    // The copy shares the window's format tables, and with them the layout
    // resolution and reference device: lines break as on screen.
    hidden.ReformatAll(true, false);
}

namespace {
// Whether a paragraph of the document holds an object of the kind.
bool DocumentHolds(TWPRTFDataCollectionBase* doc, TWPTextObjType type) {
    for (int i = 0; i < doc->Count(); ++i) {
        TWPRTFDataBlock* block = doc->Items(i);
        if (!block) continue;
        for (TParagraph* p = block->FirstPar(); p; p = p->globalnext())
            if (p->HasObjects(false, TWPTextObjTypes{type})) return true;
    }
    return false;
}
// Whether text of the window may take the hyperlinks' look: the text of
// hyperlinks, web addresses the window shows as links, or all text where
// the editor gives every text that look.
bool MayShowLinkLook(TWPCustomRtfEdit& source, TWPRTFDataCollectionBase* doc) {
    if (source.ViewOptionsEx().contains(wpUnderlineWebLinks) ||
        source.Memo()->SpecialTextFlagsForAllText().contains(wpHyperlink))
        return true;
    return DocumentHolds(doc, wpobjHyperlink);
}
} // namespace

bool WindowPagesServeExport(TWPCustomRtfEdit& source, TPdfExportKind kind) {
    TWPRTFDataCollectionBase* doc = source.GetRTData();
    if (!doc || !source.Memo() || source.WordWrap()) return false;
    // What the copy lays out without: the marks of insertion points and the
    // codes of bookmarks.
    if (const TCharacterAttr* marks = source.InsertPointAttr();
        marks && !marks->Hidden() && DocumentHolds(doc, wpobjMergeField))
        return false;
    if (source.FormatOptions().contains(wpShowBookmarkCodes) && DocumentHolds(doc, wpobjBookmark))
        return false;
    // The copy's hyperlinks go without underline; the window's only when
    // their look is left out of print anyway or has none. A document
    // without text in the hyperlinks' look is laid out alike either way.
    if (kind == TPdfExportKind::View)
        if (const TCharacterAttr* links = source.HyperlinkTextAttr();
            links && links->AlsoUseForPrintout() &&
            (links->Underline() != tsFALSE || links->DoubleUnderline()) &&
            MayShowLinkLook(source, doc))
            return false;
    // A layout left incomplete by an edit is completed, as printing does;
    // an editor in the middle of a bulk change keeps it as it is.
    if (doc->RTFEngineParams.NeedReformat || doc->_LastReformatWasSpeedReformat ||
        source.Memo()->PaintPageCount() == 0)
        return source.ReformatAll(false, false) && !doc->_LastReformatWasSpeedReformat;
    return true;
}

TWPCustomRtfEdit& ExportEditor(TWPCustomRtfEdit& source, TPdfExportKind kind,
                               std::unique_ptr<TWPCustomRtfEdit>& copy) {
    if (WindowPagesServeExport(source, kind)) return source;
    copy = TWPCustomRtfEdit::CreateDynamic();
    PrepareExportEditor(*copy, source, kind);
    return *copy;
}

void ApplyPdfSettings(TWPCustomPDFExport& pdf, const QString& fileName, TPdfExportKind kind) {
    pdf.Filename = fileName;
    pdf.FontMode = wpEmbedCIDFonts;
    pdf.JPEGQuality = wpJPEG_75;
    pdf.CreateThumbnails = false;
    pdf.ConvertJPEGData = false;
    pdf.CompressStreamMethod = wpCompressFastFlate;
    pdf.AutoLaunch = kind == TPdfExportKind::View;
    pdf.Info.Author.clear();
    pdf.Info.Title.clear();
    pdf.Info.Subject.clear();
    pdf.Info.Producer = ProgramName();
    pdf.Info.Date = KtNow();
    pdf.Info.ModDate = pdf.Info.Date;
    pdf.PDFAMode = wpPDFALevelA;
    if (kind == TPdfExportKind::Mail)
        pdf.Modes |=
            TWPDevModes{wpExactTextPositioning, wpDontAdjustTextSpacing, wpAlwaysHighResPDF};
}

void PaintPdfPages(TWPCustomRtfEdit& editor, TWPCustomPDFExport& pdf,
                   const std::function<void()>& pagesPainted) {
    TWPRTFEnginePaint* memo = editor.Memo();
    // A new run writes the paragraph, table, row and cell structure once,
    // and each JPEG picture once however many pages show it.
    ++memo->FPDFTaggedRun;
    if (TWPRTFDataCollectionBase* doc = editor.GetRTData()) ++doc->_WPPDFRun;
    bool pageOpen = false;
    try {
        pdf.BeginDoc();
        // The library turns each page into content on a thread of its own
        // while the next page is painted here: nothing below reads the
        // result of a page's calls, and a page that failed is learnt of
        // when the document ends. (An exporter of its own may have no
        // library document.)
        if (pdf.dll_pdf_env()) pdf.PDFEngineSetIProp(WPPDF_IPROP_PAGETHREAD, 1);
        for (int32_t i = 0; i < memo->PaintPageCount(); ++i) {
            TWPRTFEnginePaintPages page;
            if (!memo->GetPaintPage(i, page)) continue;
            // The PDF page is the paper itself, in twips: whole screen
            // pixels made A4 (11906 x 16838 twips, 595.3 x 841.9 pt) a page
            // of 595.5 x 842.25 pt. The canvas maps twips onto its device,
            // and the page is scaled onto twips by a transform of its own,
            // exact where a viewport of whole pixels stretched one axis.
            const bool twips = page.WidthTw > 0 && page.HeightTw > 0;
            const int32_t res = twips ? WPTwipsPerInch : WPScreenPixelsPerInch;
            pdf.StartPage(twips ? page.WidthTw : page.Width, twips ? page.HeightTw : page.Height,
                          res, res, 0);
            pageOpen = true;
            platform::Canvas* canvas = pdf.Canvas();
            editor.PaintPageOnCanvas(i, 0, 0, 0, 0, canvas, TWPPaintModes{wppOutputToPDF}, res, res,
                                     -1, -1, TWPRTFEnginePaintPagesModes{wpUseWorldScaling});
            pdf.EndPage();
            pageOpen = false;
        }
        if (pagesPainted) pagesPainted();
        pdf.EndDoc();
    } catch (...) {
        // Nothing of a failed export may take the file's name.
        try {
            pdf.Abort();
            if (pageOpen) pdf.EndPage();
            pdf.EndDoc();
        } catch (...) {
        }
        throw;
    }
}

void WritePdf(TWPCustomRtfEdit& source, const QString& fileName, TPdfExportKind kind) {
    std::unique_ptr<TWPCustomRtfEdit> copy;
    TWPCustomRtfEdit& editor = ExportEditor(source, kind, copy);
    std::unique_ptr<TWPCustomPDFExport> pdf = PdfExporterFactory()();
    ApplyPdfSettings(*pdf, fileName, kind);
    PaintPdfPages(editor, *pdf);
}

void TfrmText::BindExportCommands() {
    const auto bind = [this](QAction* action, auto f) {
        if (action) connect(action, &QAction::triggered, this, GuardedCommand(f));
    };
    bind(FMenus.mnuSavePDF, [this] { mnuFileSavePDFClick(); });
    bind(FMenus.mnuDrucken, [this] { mnuPrintClick(); });
    bind(FMenus.mnuTextEMail, [this] { mnuTextEMailAttachmentClick(); });
    bind(FMenus.mnuPDFEMail, [this] { mnuPDFEMailAttachmentClick(); });
}

void TfrmText::ExportPDF(const QString& fileName) {
    TWaitCursor wait;
    WritePdf(*FEditor, fileName, TPdfExportKind::View);
}

void TfrmText::mnuFileSavePDFClick() {
    CloseTBSelect();
    if (FEditor->IsEmpty()) {
        platform::ShowPlainMessage(kEmptyDocument);
        return;
    }
    const QString last = FEditor->LastFileName();
    const QString name =
        last.isEmpty() ? QString() : QFileInfo(last).completeBaseName() + u'.' + kPdfSuffix;
    const QString folder = last.isEmpty() ? DocumentFolder() : FolderOfFile(last);
    try {
        const QString file = PdfSaveDialog()(this, folder, name);
        if (!file.isEmpty()) {
            // The PDF holds nothing to edit: the document stays modified
            // when it was, so closing still asks to save it.
            ExportPDF(file);
            FEditor->InitialDir = FolderOfFile(file);
            DialogDir = FEditor->InitialDir;
        }
    } catch (...) {
        RefreshView();
        throw;
    }
    RefreshView();
}

void TfrmText::mnuPrintClick() {
    CloseTBSelect();
    if (FEditor->IsEmpty()) {
        platform::ShowPlainMessage(kEmptyDocument);
        return;
    }
    if (WPNoPrinterInstalled()) {
        // Without a printer the print dialog has nothing to offer: the user
        // hears why and gets the PDF file instead.
        TTaskMessage m;
        m.Title = kNoPrinterCaption;
        m.Instruction = kNoPrinter;
        m.Content = kNoPrinterHint;
        m.Kind = TTaskKind::Warning;
        m.CommandLinks = {kSaveAsPdf, kCancelPrint};
        m.DefaultButton = kTaskFirstCommandLink;
        if (KtUi().ShowTask(this, m) == kTaskFirstCommandLink) mnuFileSavePDFClick();
        return;
    }
    FEditor->PrintParameter()->SetPrintTitle(ProgramName());
    InsertPointsHidden marks(FEditor);
    FEditor->PrintDialog(QString());
}

void TfrmText::mnuTextEMailAttachmentClick() {
    CloseTBSelect();
    if (!KtUi().AskYesNo(kApplicationTitle, kAskTextMail + kParagraphBreak + kMailNeeds +
                                                kParagraphBreak + kReceiverNeeds))
        return;
    QString file = ExistingLastFile(FEditor);
    bool saved = false;
    try {
        if (!file.isEmpty()) {
            // Written in the format of its own extension, as Save does: after
            // opening "x.rtf" the file must stay RTF.
            saved = FEditor->SaveToFile(file, false, FormatByExtension(file));
        } else {
            // A never-saved document goes to the program's own temporary
            // folder without becoming that file: a later save still asks for
            // a name instead of writing where the program cleans up.
            TKtProg* prog = KtProg();
            const QString temp = prog ? prog->TMPDir() : QString();
            if (!temp.isEmpty()) {
                file = QDir(temp).filePath(kTextMailFile);
                kesto::platform::SaveFile out(file);
                saved =
                    out.open(QIODevice::WriteOnly) && FEditor->SaveToStream(&out) && out.commit();
            }
        }
    } catch (const std::exception&) {
        saved = false;
    }
    RefreshView();
    if (!saved) {
        platform::ShowPlainMessage(kSaveError);
        return;
    }
    InsertPointsHidden marks(FEditor);
    TMailMessage mail;
    mail.Note = MailNote(kTextMailNote, file);
    mail.Attachment = file;
    SendMailMapi(mail);
}

void TfrmText::mnuPDFEMailAttachmentClick() {
    CloseTBSelect();
    if (!KtUi().AskYesNo(kApplicationTitle, kAskPdfMail + kParagraphBreak + kMailNeeds)) return;
    QString file = ExistingLastFile(FEditor);
    if (file.isEmpty()) {
        TKtProg* prog = KtProg();
        const QString temp = prog ? prog->TMPDir() : QString();
        if (temp.isEmpty()) return;
        file = QDir(temp).filePath(kPdfMailFile);
    }
    const QFileInfo info(file);
    file = info.dir().filePath(info.completeBaseName() + u'.' + kPdfSuffix);
    {
        TWaitCursor wait;
        WritePdf(*FEditor, file, TPdfExportKind::Mail);
    }
    if (!QFileInfo(file).isFile()) return;
    TMailMessage mail;
    mail.Note = MailNote(kPdfMailNote, file);
    mail.Attachment = file;
    SendMailMapi(mail);
}

} // namespace kesto
