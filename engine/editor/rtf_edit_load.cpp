// Loading into the editor: files, streams, buffers and strings, the
// remembered file name, copying another editor's document and style sheets
// in CSS form. The editor chooses the format string; the document chooses
// the reader.
#include "engine/editor/rtf_edit.h"
#include "engine/editor/rtf_edit_load_save_p.h"

#include "engine/document/data_cursor.h"
#include "engine/document/document_collection.h"
#include "engine/document/format_switches.h"
#include "engine/document/path_text.h"
#include "engine/document/text_block.h"
#include "engine/editor/editor_environment.h"
#include "engine/model/format_names.h"
#include "engine/model/number_styles.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "platform/codepage.h"
#include "platform/wp_exception.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verbora {

namespace load_save {

// Searches the format string for an encoding, ignoring case. "unicode" is tested first and wins if
// both words occur. A string that names neither, the empty one included, means code page 1252.
StringEncoding EncodingOfFormat(const QString& format) {
    const QString lower = format.toLower();
    if (lower.contains(QLatin1String("unicode"))) return StringEncoding::Utf16;
    if (lower.contains(QLatin1String("utf8")) || lower.contains(QLatin1String("utf-8")))
        return StringEncoding::Utf8;
    return StringEncoding::Cp1252;
}

QByteArray EncodeString(const QString& text, StringEncoding encoding) {
    switch (encoding) {
    case StringEncoding::Utf16:
        // The units as they are in memory, two bytes each.
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    case StringEncoding::Utf8:
        return text.toUtf8();
    case StringEncoding::Cp1252:
        break;
    }
    return kesto::platform::ToCp1252(text);
}

// The counterpart of EncodeString. UTF-16 is taken in the byte order of the machine and no byte
// order mark is looked for.
QString DecodeBytes(const QByteArray& bytes, StringEncoding encoding) {
    switch (encoding) {
    case StringEncoding::Utf16: {
        // An odd last byte becomes a unit of its own.
        const qsizetype units = (bytes.size() + 1) / 2;
        QString out(units, Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        std::memset(d, 0, size_t(units) * 2);
        std::memcpy(d, bytes.constData(), size_t(bytes.size()));
        return out;
    }
    case StringEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case StringEncoding::Cp1252:
        break;
    }
    return kesto::platform::FromCp1252(bytes);
}

// Tells a path passed in place of a format from a real format string. A drive prefix or a slash
// outside single quotes makes it a path: "/tmp/a.rtf" is one, while a format with '/tmp' in quotes
// is not. Each quote toggles the state, so an unclosed one hides the slashes behind it.
bool FormatIsFileName(const QString& format) {
    if (format.contains(QLatin1String(":\\"))) return true;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (c == QLatin1Char('/') && !quoted)
            return true;
    }
    return false;
}

// A plain substring search that ignores case: the switch may stand anywhere, and a longer switch
// beginning with the same letters matches too.
bool HasSwitch(const QString& format, const char* name) {
    return format.contains(QLatin1String(name), Qt::CaseInsensitive);
}

} // namespace load_save

namespace {

using namespace load_save;

constexpr char kIgnorePageSize[] = "-ignorepagesize";
constexpr char kAllNumberStyles[] = "-allnumberstyles";
constexpr char kAssignSaveFormat[] = "VERBORA-vrbembbin-AllNumberstyles";
// Contains kAllNumberStyles apart from case, which HasSwitch ignores. LoadFromStream therefore
// empties the number styles of the target before Assign reads the new ones.
constexpr char kAssignLoadFormat[] = "VERBORA-AllNumberstyles";
// Ends in a comma so that kSelectionIgnoreFonts can be appended directly.
constexpr char kSelectionLoadFormat[] = "AUTO-nodefaultfont,";
constexpr char kSelectionIgnoreFonts[] = "-ignorefonts,-ignorefontsize";
constexpr char kCannotOpenFile[] = "Cannot open file ";
constexpr char kNotARegularFile[] = "Not a regular file: ";

// The hourglass while a file loads; the cursor before comes back also when
// an exception passes.
class WaitCursor {
public:
    WaitCursor() {
        // Override cursors need a GUI application. In a program without one nothing is set, and
        // FSet keeps the destructor from restoring what was never set.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            FSet = true;
        }
    }
    ~WaitCursor() {
        if (FSet) QGuiApplication::restoreOverrideCursor();
    }
    // Qt keeps override cursors on a stack, so a copy of this object would take off one entry too
    // many.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool FSet = false;
};

// Opens a file for reading, but only a regular file: a FIFO or a device
// would block or never end. Opened without blocking first so that the kind
// is tested on what was opened, not on a name that may change meanwhile.
// Raises before anything is read.
void OpenRegularFile(const QString& FileName, QFile& file) {
    const QByteArray path = QFile::encodeName(FileName);
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang right here, before its kind
    // could be tested. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EWPException(QString::fromLatin1(kCannotOpenFile) + FileName + QLatin1String(": ") +
                           QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // Directories can be opened for reading too and are turned away here. Since open follows
    // symbolic links, a link to a regular file passes.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EWPException(QString::fromLatin1(kNotARegularFile) + FileName);
    }
    // Non-blocking mode was wanted only for the opening; the reads that follow get an ordinary
    // descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From here on the QFile owns the descriptor and closes it. Until then it belongs to this
    // function, which is why the failing branches close it themselves.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw EWPException(QString::fromLatin1(kCannotOpenFile) + FileName);
    }
}

QString FolderWithoutSeparator(const QString& FileName) {
    QString folder = FolderOf(FileName);
    // A single separator is kept because it is the root folder: "/" stays "/", while "/home/docs/"
    // would lose its last slash.
    while (folder.size() > 1 &&
           (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

// The body shown again and holding the cursor.
void ReturnToBody(TWPRTFEnginePaint& memo) {
    TWPRTFDataBlock* body = memo.HasData() ? memo.Body() : nullptr;
    if (!body) return;
    memo.SetDisplayedText(body);
    TWPRTFDataCursor* cur = memo.Cursor();
    // The cursor is moved only if it was in another block. A cursor already in the body keeps its
    // position.
    if (cur && cur->RTFData() != body) {
        cur->SetRTFData(body);
        cur->MoveTo(body->FirstPar(), 0);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Format properties and the remembered file name
// ---------------------------------------------------------------------------

QString TWPCustomRtfEdit::TextLoadFormat() const {
    return FMemo->TextLoadFormat();
}
void TWPCustomRtfEdit::SetTextLoadFormat(const QString& value) {
    FMemo->SetTextLoadFormat(value);
}
QString TWPCustomRtfEdit::TextSaveFormat() const {
    return FMemo->TextSaveFormat();
}
void TWPCustomRtfEdit::SetTextSaveFormat(const QString& value) {
    FMemo->SetTextSaveFormat(value);
}
QString TWPCustomRtfEdit::TextLoadSaveOptions() const {
    return FMemo->TextLoadSaveOptions();
}
void TWPCustomRtfEdit::SetTextLoadSaveOptions(const QString& value) {
    FMemo->SetTextLoadSaveOptions(value);
}

QString TWPCustomRtfEdit::LastFileName() {
    // Without a document there is no name to return, and the setter below likewise ignores the
    // call. The name is stored in the document and not in the editor.
    if (!FMemo || !FMemo->HasData()) return QString();
    return GetRTData()->FLastFileName;
}

void TWPCustomRtfEdit::SetLastFileName(const QString& value) {
    if (!FMemo || !FMemo->HasData()) return;
    TWPRTFDataCollectionBase* doc = GetRTData();
    // Setting the same name again is no change and notifies nobody. A new name is stored before
    // the notifications, so a handler that asks for it gets the new value.
    if (doc->FLastFileName == value) return;
    doc->FLastFileName = value;
    StartUpdate(WPUPD_FileNameChanged, 0);
    if (OnChangeLastFileName) OnChangeLastFileName(this);
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::AfterStreamLoad(bool returnToBody) {
    // The common end of the loads that go through LoadFromFile and LoadFromStream: block and
    // cursor are put in order first, then focus and display follow.
    if (returnToBody) ReturnToBody(*FMemo);
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (cur) {
        cur->SetSelectText(false);
        // The current attributes are read again at the cursor, since those from before the load
        // may belong to text that is gone.
        if (cur->active_paragraph) cur->GetCharAttr();
    }
    ShowCursor();
    TVerboraEnviroment* env = GlobalEditorEnvironment();
    // Loading into one editor must not take the focus values from another. They are set only if no
    // editor is known to have had the focus last, or if it was this one.
    if (!env || !env->LastFocusedEditor || env->LastFocusedEditor == this) SetFocusValues(true);
    if (ViewOptionsEx().contains(wpInstantDisplayAfterLoad)) {
        ReformatAll(true, false);
        Repaint();
    }
}

bool TWPCustomRtfEdit::LoadFromFile(const QString& FileName, bool WithClear,
                                    const QString& FormatName) {
    // Returns false when the reader fails, but a file that cannot be opened or is not a regular
    // file raises an exception. An empty FormatName means the TextLoadFormat property, not the
    // file's extension.
    if (!FMemo) return false;
    Changing();
    WaitCursor hourglass;
    const QString format = FormatName.isEmpty() ? TextLoadFormat() : FormatName;
    // Opened before anything changes: a file that cannot be read leaves the
    // document, the cursor and the file name as they are.
    QFile file;
    OpenRegularFile(FileName, file);
    // Path and name are set before the reader runs, so they already describe this file while it is
    // being loaded.
    FMemo->SetFileLoadPath(FolderWithoutSeparator(FileName));
    FMemo->SetFileLoadNameAndPath(FileName);

    bool returnToBody = false;
    if (WithClear) {
        Clear();
        returnToBody = true;
    } else {
        TWPRTFDataBlock* body = FMemo->Body();
        TWPRTFDataCursor* cur = FMemo->Cursor();
        TWPRTFDataBlock* active = cur ? cur->RTFData() : nullptr;
        // Without clearing, the view returns to the body only if the body was shown and the cursor
        // was not in another block. Someone working in a header stays there.
        returnToBody = (!active || active == body) && FMemo->DisplayedText() == body;
    }
    // An empty editor loads the file as a whole document (page size and
    // margins included) unless asked to keep its page settings.
    const bool wasEmpty = IsEmpty();
    // Text already present, or the switch in the format, makes this an insertion. Only an empty
    // editor without the switch takes over the page settings of the file.
    const bool insert = !wasEmpty || HasSwitch(format, kIgnorePageSize);
    bool ok = false;
    {
        // AfterLoadText is fired below, and only for a new document: the
        // load-finished broadcast stays quiet about it meanwhile.
        QuietAfterLoadText quiet(*this, true);
        ok = FMemo->LoadFromStream(&file, insert, format);
    }
    if (returnToBody) ReturnToBody(*FMemo);
    // Only a file that became the document gives it its name. A file inserted into existing text
    // leaves the remembered name and folder alone and does not fire AfterLoadText.
    if (ok && wasEmpty) {
        FLastLoadPath = FolderOf(FileName);
        SetLastFileName(FileName);
        if (AfterLoadText) AfterLoadText(this);
    }
    StartUpdate(WPUPD_Reformat, 0);
    // False because ReturnToBody has already run above, in time for the AfterLoadText handler to
    // find the body in place.
    AfterStreamLoad(false);
    return ok;
}

// The central way in for streams, buffers and strings that replace or extend the document. If
// FormatName looks like a path, its extension serves as the format. An empty one is passed on as
// it is, without falling back to TextLoadFormat.
bool TWPCustomRtfEdit::LoadFromStream(QIODevice* s, const QString& FormatName, bool WithClear) {
    if (!FMemo || !s) return false;
    QString format = FormatName;
    if (FormatIsFileName(format)) format = ExtensionOf(format);
    TWPRTFDataCursor* cur = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    TWPRTFDataBlock* body = FMemo->HasData() ? FMemo->Body() : nullptr;
    // Recorded before Clear, which may change the displayed block or the cursor. Both must have
    // been in the body for the view to return there.
    const bool returnToBody =
        body && FMemo->DisplayedText() == body && cur && cur->RTFData() == body;
    if (WithClear) Clear();
    // The old number styles have to go before the reader runs, otherwise the loaded ones would
    // join them instead of replacing them.
    if (HasSwitch(format, kAllNumberStyles))
        if (TWPRTFNumberStyleCollection* numbers = NumberStyles()) numbers->ClearStyles();
    const bool wasEmpty = IsEmpty();
    const bool insert = !wasEmpty || HasSwitch(format, kIgnorePageSize);
    bool ok = false;
    {
        // An insertion into existing text is kept quiet. For an empty editor the event is let
        // through, whereas LoadFromFile silences it and fires it by itself.
        QuietAfterLoadText quiet(*this, !wasEmpty);
        ok = FMemo->LoadFromStream(s, insert, format);
    }
    AfterStreamLoad(returnToBody);
    return ok;
}

bool TWPCustomRtfEdit::LoadSelectionFromStream(QIODevice* s, const QString& FormatName,
                                               bool SelectText) {
    // Replaces the selection with the loaded text, or inserts it at the cursor if nothing is
    // selected. With SelectText the new text is selected afterwards. Nothing here returns to the
    // body: the text goes into the block that holds the cursor.
    if (!FMemo || !s || !CheckHasBody()) return false;
    TWPRTFDataCursor* cur = FMemo->Cursor();
    TWPRTFDataBlock* block = cur->RTFData();
    if (cur->IsSelected()) {
        // The text goes where the selection starts, with the attributes
        // found there. Moving the cursor drops the selection, so the
        // deletion itself takes the cursor to its start.
        TParagraph *spar = nullptr, *epar = nullptr;
        int32_t spos = 0, epos = 0;
        if (GetSelStartEnd(spar, spos, epar, epos) && spar) {
            const int32_t keep = cur->active_posinpar;
            TParagraph* keepPar = cur->active_paragraph;
            // The two fields are set directly because MoveTo would drop the selection that is
            // still to be deleted. They point at its start just long enough for GetCharAttr and
            // are then put back.
            cur->active_paragraph = spar;
            cur->active_posinpar = spos;
            cur->GetCharAttr();
            cur->active_paragraph = keepPar;
            cur->active_posinpar = keep;
        }
        ClearSelection(false, true);
    } else {
        cur->GetCharAttr();
    }
    // Taken after the deletion, so it is the position where the new text begins. It is used only
    // with SelectText, hence the plain 0 otherwise.
    const int32_t from =
        SelectText && block ? block->GetPosition(cur->active_paragraph, cur->active_posinpar) : 0;
    bool ok = false;
    {
        // Always an insertion, also when the selection was all there was.
        QuietAfterLoadText quiet(*this, true);
        ok = FMemo->LoadFromStream(s, true, FormatName);
    }
    if (SelectText && block && cur->RTFData() == block && cur->active_paragraph) {
        // The cursor now stands behind the inserted text, so the difference of the positions is
        // its length: from 10 and to 25 select 15 characters beginning at 10. Positions count
        // within one block, which is why the cursor must still be in the same one.
        const int32_t to = block->GetPosition(cur->active_paragraph, cur->active_posinpar);
        if (to > from) {
            SetSelPosLen(from, to - from, false);
            // The caret stays where the new text ended.
            int32_t at = 0;
            if (TParagraph* end = block->SetPosition(to, at)) cur->MoveTo(end, at, false);
        }
    }
    ShowCursor();
    if (ViewOptionsEx().contains(wpInstantDisplayAfterLoad)) {
        ReformatAll(true, false);
        Repaint();
    }
    return ok;
}

bool TWPCustomRtfEdit::LoadSelectionFromFile(const QString& aFileName, const QString& FormatName,
                                             bool SelectText) {
    if (!FMemo) return false;
    QFile file;
    // Opened before the load path is changed, so a failure raises with the editor untouched.
    OpenRegularFile(aFileName, file);
    FMemo->SetFileLoadPath(FolderWithoutSeparator(aFileName));
    FMemo->SetFileLoadNameAndPath(aFileName);
    // Here an empty FormatName means the file's extension, unlike LoadFromFile, which takes the
    // TextLoadFormat property.
    const QString format = FormatName.isEmpty() ? ExtensionOf(aFileName) : FormatName;
    return LoadSelectionFromStream(&file, format, SelectText);
}

bool TWPCustomRtfEdit::LoadFromBuffer(const QByteArray& Buffer, const QString& FormatName,
                                      bool WithClear) {
    // QBuffer needs a QByteArray it may point to for as long as it is open, and the parameter is
    // const. The local copy shares the data with it, so nothing is duplicated for reading.
    QByteArray bytes = Buffer;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return LoadFromStream(&in, FormatName, WithClear);
}

bool TWPCustomRtfEdit::LoadFromString(const QByteArray& X, const QString& FormatString,
                                      bool WithClear) {
    const QString format = FormatString.isEmpty() ? QString::fromLatin1(kAutoFormat) : FormatString;
    QByteArray bytes = X;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    // With WithClear the bytes become the whole document. Without it they replace the selection or
    // go in at the cursor, so this is not the same as LoadFromStream without clearing.
    if (WithClear) return LoadFromStream(&in, format, true);
    return LoadSelectionFromStream(&in, format, false);
}

bool TWPCustomRtfEdit::LoadFromString(const QString& X, const QString& FormatString,
                                      bool WithClear) {
    // The format also decides how the text is turned into bytes. An empty FormatString gives code
    // page 1252 here, and the byte overload then puts the automatic format in its place.
    return LoadFromString(EncodeString(X, EncodingOfFormat(FormatString)), FormatString, WithClear);
}

void TWPCustomRtfEdit::SetUNICODE(const QString& data, bool InsertText) {
    if (!data.isEmpty()) {
        QByteArray bytes = EncodeString(data, StringEncoding::Utf16);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        if (InsertText)
            LoadSelectionFromStream(&in, QString::fromLatin1(kUnicodeFormat), false);
        else
            LoadFromStream(&in, QString::fromLatin1(kUnicodeFormat), true);
    } else if (!InsertText) {
        // An empty string replaces the document by clearing it. Inserting an empty string does
        // nothing at all, so an existing selection stays.
        Clear();
    }
}

void TWPCustomRtfEdit::SetAsString(const QString& value) {
    const QString format =
        TextLoadFormat().isEmpty() ? QString::fromLatin1(kAutoFormat) : TextLoadFormat();
    const StringEncoding enc =
        TextLoadFormat().startsWith(QLatin1String("unicode"), Qt::CaseInsensitive)
            ? StringEncoding::Utf16
            : EncodingOfFormat(format);
    QByteArray bytes = EncodeString(value, enc);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    // Opened after the conversion and closed by the destructor of end, so the update count
    // balances even if the reader raises an exception.
    BeginUpdate();
    struct End {
        TWPCustomRtfEdit& e;
        ~End() { e.EndUpdate(); }
    } end{*this};
    LoadFromStream(&in, format, true);
}

void TWPCustomRtfEdit::SetSelectionAsString(const QString& value) {
    // TextLoadFormat is used only to choose the encoding of the bytes; the reader is given the
    // selection format built below.
    const StringEncoding enc =
        TextLoadFormat().startsWith(QLatin1String("unicode"), Qt::CaseInsensitive)
            ? StringEncoding::Utf16
            : StringEncoding::Cp1252;
    QByteArray bytes = EncodeString(value, enc);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QString format = QString::fromLatin1(kSelectionLoadFormat);
    // With this option the format becomes "AUTO-nodefaultfont,-ignorefonts,-ignorefontsize".
    if (FMemo->EditOptionsEx2().contains(wpAttrChangeOperateOnParAttr))
        format += QString::fromLatin1(kSelectionIgnoreFonts);
    LoadSelectionFromStream(&in, format, false);
}

// ---------------------------------------------------------------------------
// Another editor's document
// ---------------------------------------------------------------------------

void TWPCustomRtfEdit::Assign(TWPCustomRtfEdit* Source) {
    // Copies the document and the view and format settings of another editor by saving it to
    // memory and loading the bytes here. Assigning an editor to itself, or one without a document,
    // changes nothing.
    if (!Source || Source == this || !Source->FMemo || !Source->FMemo->HasData()) return;
    BeginUpdate();
    struct End {
        TWPCustomRtfEdit& e;
        ~End() { e.EndUpdate(); }
    } end{*this};
    // The block to show afterwards: this editor's, else the source's.
    TWPRTFDataBlock* shown = FMemo->HasData() ? FMemo->DisplayedText() : nullptr;
    if (!shown) shown = Source->FMemo->DisplayedText();
    // Kind, range and name are copied now because the load below clears this editor and may free
    // the block. After that, shown is only tested for null and no longer followed.
    const QString name = shown ? shown->Name() : QString();
    const TWPPagePropertyKind kind = shown ? shown->Kind() : TWPPagePropertyKind(0);
    const TWPPagePropertyRange range = shown ? shown->Range() : TWPPagePropertyRange(0);

    TWPRTFDataCollectionBase* mine = GetRTData();
    TWPRTFDataCollectionBase* theirs = Source->GetRTData();
    // Two editors may share one document, and then there is nothing to copy. Otherwise the special
    // text attributes are taken over one by one.
    if (mine && theirs && mine != theirs)
        for (int k = wpHiddenText; k <= wpFieldTextObjects; ++k)
            mine->SetSpecialTextAttr(TWPSpecialCharacterAttrKind(k),
                                     theirs->SpecialTextAttr(TWPSpecialCharacterAttrKind(k)));
    SetViewOptions(Source->ViewOptions());
    SetFormatOptions(Source->FormatOptions());
    SetFormatOptionsEx(Source->FormatOptionsEx());

    // The whole document, also when the source shows a header: written from
    // the displayed block, the header's text would arrive as the body.
    QByteArray data;
    {
        // The inner scope ends the writing buffer before a second one starts reading the same
        // bytes.
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        Source->SaveToStream(&out, QString::fromLatin1(kAssignSaveFormat) +
                                       QString::fromLatin1(kAlwaysSaveComplete));
    }
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    LoadFromStream(&in, QString::fromLatin1(kAssignLoadFormat), true);

    if (shown) {
        TWPRTFDataCollectionBase* doc = GetRTData();
        // Looks for the block that corresponds to the one shown before, by kind, range and name.
        // If the new document has none, the display stays as the load left it.
        if (TWPRTFDataBlock* same = doc ? doc->Find(kind, range, name, 0) : nullptr) {
            FMemo->SetDisplayedText(same);
            if (TWPRTFDataCursor* cur = FMemo->Cursor(); cur && cur->RTFData() != same) {
                cur->SetRTFData(same);
                cur->MoveTo(same->FirstPar(), 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Style sheets in CSS form
// ---------------------------------------------------------------------------

int32_t TWPCustomRtfEdit::LoadCSSheet(const QString& StyleString, bool Merge) {
    // Returns the count reported by SetCSS, or 0 if there is no style collection. The text is
    // reformatted only if that count is above zero.
    TWPRTFStyleCollection* styles = ParStyles();
    if (!styles) return 0;
    const int32_t count = styles->SetCSS(kesto::platform::ToCp1252(StyleString), Merge);
    if (count > 0) ReformatAll(true, true);
    return count;
}

int32_t TWPCustomRtfEdit::LoadCSSFile(const QString& CSSFileName, bool Merge) {
    QFile file;
    // Raises if the file cannot be opened, before any style is touched. The content is read as
    // code page 1252, the same encoding LoadCSSheet uses when it hands the text to the styles.
    OpenRegularFile(CSSFileName, file);
    return LoadCSSheet(kesto::platform::FromCp1252(file.readAll()), Merge);
}

} // namespace verbora
