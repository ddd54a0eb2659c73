// Saving from the editor: files (replaced only once the new text is
// complete, with an optional numbered backup of the old bytes), streams
// and the string forms, and style sheets in CSS form.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_load_save_p.h"
#include "platform/save_file.h"

#include "engine/document/document_collection.h"
#include "engine/document/path_text.h"
#include "engine/document/text_writer.h"
#include "engine/model/format_names.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace verbora {

namespace {

using namespace load_save;

constexpr char kRTFFormat[] = "RTF";
constexpr char kANSICodepageFormat[] = "ANSI-codepage";
using kesto::platform::kAnsiCodePage;
constexpr char kNoWriterFor[] = "Cannot find a text writer for ";
// The user reads this one when a save cannot even start: German, with
// the file and the reason.
const QString kCannotCreateFile = QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2");
// The same for a save that failed while writing, with the file and why;
// for the backup that could not be made; and for the style sheet file.
const QString kCannotWriteFile = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2");
const QString kCannotKeepBackup = QStringLiteral(
    "Die Sicherungskopie %1 kann nicht angelegt werden; die Datei %2 bleibt, wie sie war.");
const QString kCannotWriteStyleFile =
    QStringLiteral("Die Formatvorlagen-Datei %1 kann nicht geschrieben werden: %2");

// The first free numbered backup name: "name.~1~", "name.~2~", ...
QString FreeBackupName(const QString& FileName) {
    for (int n = 1;; ++n) {
        const QString name = FileName + QLatin1String(".~") + QString::number(n) + QLatin1Char('~');
        if (!QFileInfo::exists(name)) return name;
    }
}

// The old bytes kept under the backup name: a second name for the same
// file where the file system allows it, else a copy. False when neither
// worked.
bool KeepBackup(const QString& FileName, const QString& BackupName) {
    const QByteArray from = QFile::encodeName(FileName);
    const QByteArray to = QFile::encodeName(BackupName);
    if (::link(from.constData(), to.constData()) == 0) return true;
    return QFile::copy(FileName, BackupName);
}

// Puts the document's save file name back when the save ends.
// Why a new file cannot be made at `FileName`, in the user's words; the
// system's own (English) text only where none of ours fits. `error` is the
// errno of the failed open.
QString CreateFailureReason(const QString& FileName, int error, const QString& systemText) {
    const QFileInfo target(FileName);
    const QFileInfo folder(target.absolutePath());
    if (target.isDir()) return QStringLiteral("Unter diesem Namen gibt es einen Ordner.");
    if (!folder.exists())
        return QStringLiteral("Der Ordner %1 existiert nicht.").arg(folder.absoluteFilePath());
    if (!folder.isDir())
        return QStringLiteral("%1 ist kein Ordner.").arg(folder.absoluteFilePath());
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Schreibberechtigung im Ordner %1.")
            .arg(folder.absoluteFilePath());
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Der Datenträger ist voll.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Es sind zu viele Dateien geöffnet.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Dateiname ist zu lang.");
    default:
        break;
    }
    return systemText;
}

struct RestoreSaveName {
    TWPRTFDataCollectionBase* doc;
    QString old;
    ~RestoreSaveName() {
        if (doc) doc->_SaveFilenameAndPath = old;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::SaveToStream(QIODevice* s, const QString& FormatName) {
    if (!FMemo || !s || !FMemo->HasData()) return false;
    return FMemo->SaveToStream(s, FormatName);
}

bool TWPCustomRtfEdit::SaveSelectionToStream(QIODevice* s, const QString& FormatName) {
    if (!FMemo || !s || !FMemo->HasData()) return false;
    return FMemo->SaveSelectionToStream(s, FormatName);
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

bool TWPCustomRtfEdit::SaveToFile(const QString& FileName, bool SelectionOnly,
                                  const QString& FormatName) {
    if (!FMemo) return false;
    const bool exists = QFileInfo::exists(FileName);
    if (BeforeOverwriteFile && exists) {
        bool abort = false;
        BeforeOverwriteFile(this, FileName, FormatName,
                            SelectionOnly ? wpInSaveSelectionToFile : wpInSaveTextToFile, abort);
        if (abort) return false;
    }
    TWPRTFDataCollectionBase* doc = GetRTData();
    if (!doc) return false;

    // The new text goes to a temporary file beside the target; the target
    // keeps its old bytes until the writer succeeded and every byte is on
    // disk. Abandoned, the temporary file is removed.
    kesto::platform::SaveFile out(FileName);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly)) {
        const int error = errno;
        throw EWPException(kCannotCreateFile.arg(
            FileName, CreateFailureReason(FileName, error, out.errorString())));
    }

    RestoreSaveName restore{doc, doc->_SaveFilenameAndPath};
    doc->_SaveFilenameAndPath = FileName;
    QString format = FormatName.isEmpty() ? TextSaveFormat() : FormatName;
    if (format.isEmpty() || format.compare(QLatin1String(kAutoFormat), Qt::CaseInsensitive) == 0)
        format = ExtensionOf(FileName);

    doc->_EWPNoWriterClassFound = false;
    const bool written =
        SelectionOnly ? SaveSelectionToStream(&out, format) : SaveToStream(&out, format);
    if (!written) {
        out.cancelWriting();
        if (doc->_EWPNoWriterClassFound)
            throw EWPNoWriterClassFound(QString::fromLatin1(kNoWriterFor) + FileName);
        return false;
    }
    // Every byte must be on disk before the old file is given up: a full
    // disk shows here or in the commit.
    if (!out.flush() || out.failed()) {
        out.cancelWriting();
        throw EWPException(kCannotWriteFile.arg(FileName, out.errorString()));
    }
    // The backup holds the old bytes before the new file takes the name;
    // it is dropped again when the replacement fails.
    QString backup;
    if (exists && FMemo->EditOptionsEx2().contains(wpSaveToFileCreatesBackupfile)) {
        backup = FreeBackupName(FileName);
        if (!KeepBackup(FileName, backup)) {
            out.cancelWriting();
            throw EWPException(kCannotKeepBackup.arg(backup, FileName));
        }
    }
    if (!out.commit()) {
        if (!backup.isEmpty()) QFile::remove(backup);
        throw EWPException(kCannotWriteFile.arg(FileName, out.errorString()));
    }
    if (!SelectionOnly) {
        FLastSavePath = FolderOf(FileName);
        SetLastFileName(FileName);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

QByteArray TWPCustomRtfEdit::AsANSIString(const QString& FormatName, bool OnlySelection,
                                          bool CellsAsParagraphs) {
    if (!FMemo || !FMemo->HasData()) return QByteArray();
    const TStoreOptions old = FMemo->StoreOptions();
    struct Restore {
        TWPRTFEnginePaint& memo;
        TStoreOptions options;
        ~Restore() { memo.SetStoreOptions(options); }
    } restore{*FMemo, old};
    if (CellsAsParagraphs) {
        TStoreOptions with = old;
        with.insert(soWriteCellsAsParagraphs);
        FMemo->SetStoreOptions(with);
    }
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    if (OnlySelection)
        SaveSelectionToStream(&out, FormatName);
    else
        SaveToStream(&out, FormatName);
    return data;
}

QString TWPCustomRtfEdit::SaveToString(const QString& FormatName, bool OnlySelection) {
    return DecodeBytes(AsANSIString(FormatName, OnlySelection, false),
                       EncodingOfFormat(FormatName));
}

QString TWPCustomRtfEdit::GetUNICODE(bool OnlySelection) {
    return SaveToString(QString::fromLatin1(kUnicodeFormat), OnlySelection);
}

QString TWPCustomRtfEdit::AsString() {
    const QString format = TextSaveFormat();
    return DecodeBytes(AsANSIString(format, false, false), EncodingOfFormat(format));
}

QString TWPCustomRtfEdit::SelectionAsString() {
    QString format = TextSaveFormat();
    if (format.isEmpty() || format.compare(QLatin1String(kAutoFormat), Qt::CaseInsensitive) == 0)
        format = QString::fromLatin1(kRTFFormat);
    return DecodeBytes(AsANSIString(format, true, false), EncodingOfFormat(format));
}

QString TWPCustomRtfEdit::text() {
    const int32_t codePage = FMemo && FMemo->_CodePage > 0 ? FMemo->_CodePage : kAnsiCodePage;
    const QString format = QString::fromLatin1(kANSICodepageFormat) + QString::number(codePage);
    return kesto::platform::FromCp1252(AsANSIString(format, false, false));
}

// ---------------------------------------------------------------------------
// Style sheets in CSS form
// ---------------------------------------------------------------------------

QString TWPCustomRtfEdit::SaveCSSheet() {
    TWPRTFStyleCollection* styles = ParStyles();
    return styles ? styles->GetCSS() : QString();
}

bool TWPCustomRtfEdit::SaveCSSFile(const QString& CSSFileName) {
    QString error;
    if (!kesto::platform::SaveFileSafely(CSSFileName, kesto::platform::ToCp1252(SaveCSSheet()),
                                         &error))
        throw EWPException(kCannotWriteStyleFile.arg(CSSFileName, error));
    return true;
}

} // namespace verbora
