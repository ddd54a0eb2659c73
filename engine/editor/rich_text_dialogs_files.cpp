// The file dialogs of the rich-text component: opening a file in place of
// the text, inserting one at the cursor, saving under the remembered name
// and saving under a name chosen in a dialog, with the filter entries and
// format strings that go with them.
#include "engine/editor/rich_text.h"

#include "engine/model/wp_messages.h"

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace verbora {

namespace {

// A sample name per format family: the filter entry of its extension is
// preselected, and its extension is the one a saved name is given.
struct FormatSample {
    const char* format;
    const char* sample;
    const char* extension;
};
constexpr std::array<FormatSample, 4> kFormatSamples{{
    {"HTML", "a.HTM", ".HTM"},
    {"ANSI", "a.TXT", ".TXT"},
    {"VERBORA", "a.VRB", ".VRB"},
    {"RTF", "a.RTF", ".RTF"},
}};
constexpr char kDefaultSaveExtension[] = ".RTF";
// Extensions whose names keep the format string when saving.
constexpr std::array<const char*, 11> kKnownSaveExtensions{
    ".HTM", ".HTML", ".VRB", ".RTF", ".DOC", ".TXT", ".XML", ".MSG", ".MHT", ".EML", ".MIME"};
// The format a name of unknown extension is saved in, by the filter entry
// of the sample name; any other entry lets the format be detected.
struct EntryFormat {
    const char* sample;
    const char* format;
};
constexpr std::array<EntryFormat, 3> kEntryFormats{{
    {"a.HTM", "HTML"},
    {"a.TXT", "ANSI"},
    {"a.VRB", "VRB"},
}};
constexpr char kDetectedFormat[] = "AUTO";
// Joins the format chosen for an unknown extension to the previous format
// string.
constexpr char kUnknownExtensionJoin[] = "-__";

// The sample of the family the format string starts with; nullptr for
// other formats.
const FormatSample* SampleOfFormat(const QString& format) {
    const QString upper = format.toUpper();
    for (const FormatSample& s : kFormatSamples)
        if (upper.startsWith(QLatin1String(s.format))) return &s;
    return nullptr;
}

// The extension as the file dialogs of old knew it: from the last dot of
// the file part on, with the dot; empty without one.
QString ExtensionWithDot(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool OnlyDotsAndDigits(const QString& extension) {
    for (QChar c : extension)
        if (c != QLatin1Char('.') && !c.isDigit()) return false;
    return true;
}

// The 1-based entry chosen in the dialog; 0 when none is.
int32_t ChosenEntry(const QFileDialog& dialog, const QStringList& filters) {
    return int32_t(filters.indexOf(dialog.selectedNameFilter())) + 1;
}

void SelectEntry(QFileDialog& dialog, const QStringList& filters, int32_t index) {
    if (index > 0 && index <= filters.size()) dialog.selectNameFilter(filters[index - 1]);
}

} // namespace

// ---------------------------------------------------------------------------
// Opening and inserting
// ---------------------------------------------------------------------------

bool TWPCustomRichText::AskFileToOpen(const QString& InitPath, const QString& Filter,
                                      int32_t PresetIndex, QString& FileName) {
    // The flag and the enabled state come back also when the dialog or
    // what follows it throws.
    const bool enabled = isEnabled();
    FIOLocked = true;
    struct Unlock {
        TWPCustomRichText* e;
        bool enabled;
        ~Unlock() {
            e->FIOLocked = false;
            e->setEnabled(enabled);
        }
    } unlock{this, enabled};
    const QStringList filters = WPFilterToQt(Filter);
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(InitPath.isEmpty() ? InitialDir : InitPath);
    dialog.setNameFilters(filters);
    SelectEntry(dialog, filters, PresetIndex);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

namespace {
// The format string a chosen file is loaded with: the format's options
// stay, the format itself is detected.
QString LoadFormatOf(const QString& format) {
    const qsizetype dash = format.indexOf(QLatin1Char('-'));
    return dash >= 0 ? QLatin1String(kDetectedFormat) + format.mid(dash) : QString();
}
} // namespace

bool TWPCustomRichText::Load(const QString& InitPath, const QString& Filter) {
    return LoadEx(InitPath, Filter, true);
}

bool TWPCustomRichText::LoadEx(const QString& InitPath, const QString& Filter,
                               bool UseConvDLLIfAvailable) {
    // No file converter is installed in this system: the dialog always
    // does the work.
    (void)UseConvDLLIfAvailable;
    if (HasSecurityMode(SecurityOptions, wpSecNoLoadDialog)) return false;
    SetWorkOnText(wpIsBody);
    if (Readonly() || FIOLocked || !Changing()) return false;
    const QString filter = Filter.isEmpty() ? GetEngineMessage(meFilter) : Filter;
    const QString format = FDefaultIOFormat.isEmpty() ? TextLoadFormat() : FDefaultIOFormat;
    const FormatSample* sample = SampleOfFormat(format);
    const int32_t index =
        WPGetFilterIndex(filter, sample ? QString::fromLatin1(sample->sample) : LastFileName());
    QString fileName;
    if (!AskFileToOpen(InitPath, filter, index, fileName)) return false;
    const bool ok = LoadFromFile(fileName, true, LoadFormatOf(format));
    if (ok) SetLastFileName(fileName);
    return ok;
}

bool TWPCustomRichText::LoadWithConverter(const QString& FileName) {
    (void)FileName;
    if (FIOLocked) return false;
    SetWorkOnText(wpIsBody);
    Changing();
    // The file-converter hook is empty in this system.
    return false;
}

bool TWPCustomRichText::Insert(const QString& InitPath, const QString& Filter) {
    if (HasSecurityMode(SecurityOptions, wpSecNoLoadDialog)) return false;
    SetWorkOnText(wpIsBody);
    if (Readonly() || FIOLocked || !Changing()) return false;
    const QString filter = Filter.isEmpty() ? GetEngineMessage(meFilter) : Filter;
    const QString format = FDefaultIOFormat.isEmpty() ? TextLoadFormat() : FDefaultIOFormat;
    // The entry preselected by the whole format name.
    int32_t index = 0;
    const QString name = format.toUpper();
    if (name == QLatin1String("HTML"))
        index = 2;
    else if (name == QLatin1String("ANSI"))
        index = 3;
    else if (name == QLatin1String("VERBORA"))
        index = 4;
    else
        index = WPGetFilterIndex(filter, LastFileName());
    QString fileName;
    if (!AskFileToOpen(InitPath, filter, index, fileName)) return false;
    return LoadFromFile(fileName, false, LoadFormatOf(format));
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

bool TWPCustomRichText::Save(const QString& InitPath, const QString& Filter) {
    SetWorkOnText(wpIsBody);
    const QString name = LastFileName();
    if (name.isEmpty()) return SaveAs(InitPath, Filter);
    const bool ok = SaveToFile(name, false, QString());
    if (ok) SetModified(false);
    return ok;
}

bool TWPCustomRichText::SaveAs(const QString& InitPath, const QString& Filter) {
    if (HasSecurityMode(SecurityOptions, wpSecNoSaveDialog)) return false;
    SetWorkOnText(wpIsBody);
    if (!Memo()->HasData()) return false;
    const QString filter = Filter.isEmpty() ? GetEngineMessage(meFilter) : Filter;
    const QStringList filters = WPFilterToQt(filter);
    const QString last = LastFileName();
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    const QString folder = InitPath.isEmpty() ? InitialDir : InitPath;
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    // The name proposed: only its file part when the dialog starts in the
    // component's folder.
    const QString proposed = InitialDir.isEmpty() ? last : QFileInfo(last).fileName();
    if (!proposed.isEmpty()) dialog.selectFile(proposed);

    QString format = FDefaultIOFormat.isEmpty() ? TextSaveFormat() : FDefaultIOFormat;
    const FormatSample* sample = SampleOfFormat(format);
    SelectEntry(dialog, filters,
                WPGetFilterIndex(filter, sample ? QString::fromLatin1(sample->sample)
                                                : (proposed.isEmpty() ? last : proposed)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;

    QString fileName = dialog.selectedFiles().constFirst();
    const int32_t entry = ChosenEntry(dialog, filters);
    auto entryOf = [&](const char* sampleName) {
        return entry > 0 && entry == WPGetFilterIndex(filter, QString::fromLatin1(sampleName));
    };
    const QString extension = ExtensionWithDot(fileName).toUpper();
    if (OnlyDotsAndDigits(extension)) {
        // A name without a real extension gets the one of the chosen entry.
        QString added = QString::fromLatin1(kDefaultSaveExtension);
        for (const FormatSample& s : kFormatSamples)
            if (entryOf(s.sample)) {
                added = QString::fromLatin1(s.extension);
                break;
            }
        fileName += added;
    } else if (std::none_of(kKnownSaveExtensions.begin(), kKnownSaveExtensions.end(),
                            [&](const char* known) { return extension == QLatin1String(known); })) {
        // An extension no writer is known by: the chosen entry names the
        // format, the previous format string follows it.
        QString chosen = QString::fromLatin1(kDetectedFormat);
        for (const EntryFormat& e : kEntryFormats)
            if (entryOf(e.sample)) {
                chosen = QString::fromLatin1(e.format);
                break;
            }
        format = chosen + QLatin1String(kUnknownExtensionJoin) + format;
    }
    const bool ok = SaveToFile(fileName, false, format);
    if (ok) {
        SetLastFileName(fileName);
        SetModified(false);
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Attaching a document
// ---------------------------------------------------------------------------

void TWPCustomRichText::SetRTFData(TWPRTFDataCollectionBase* Data) {
    const QString before = LastFileName();
    TWPCustomRtfEdit::SetRTFData(Data);
    if (LastFileName() == before) return;
    StartUpdate(WPUPD_FileNameChanged, 0);
    if (OnChangeLastFileName) OnChangeLastFileName(this);
}

} // namespace verbora
