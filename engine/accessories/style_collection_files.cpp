// The style sheet files of the style collection: the INI form with its
// header line, and CSS through the formats' CSS parser.
//
// Sheets are 8-bit text (cp1252). A sheet whose names or values hold a
// character cp1252 has not is written as UTF-8 behind a byte-order mark
// instead, and read back the same way, so that no character is lost.
#include "engine/accessories/style_collection.h"

#include "engine/document/document_collection.h"
#include "engine/editor/rtf_edit.h"
#include "engine/formats/css_parser.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"
#include "platform/ascii_case.h"
#include "platform/codepage.h"
#include "platform/streams.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace verbora {

using kesto::platform::StringList;

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kLineIsDefaultStyle = QStringLiteral("IsDefaultStyle");
const QString kLineValues = QStringLiteral("Values");
const QByteArray kUtf8Mark("\xEF\xBB\xBF");
// A style sheet is a few kilobytes; this only bounds what a wrong file costs.
constexpr qint64 kMaxSheetSize = 64 * 1024 * 1024;

const char* const kCannotWriteSheet = "Cannot write the style sheet";
const char* const kCannotReadSheet = "Cannot read the style sheet";
const char* const kSheetNotFound = "The style sheet does not exist";
const char* const kSheetIsFolder = "The style sheet is a folder";
const char* const kSheetNotAFile = "The style sheet is not a regular file";
const char* const kSheetEmpty = "The style sheet is empty";

QByteArray EncodeSheet(const QString& text) {
    bool lossy = false;
    QByteArray bytes = kesto::platform::ToCp1252(text, '?', &lossy);
    if (lossy) return kUtf8Mark + text.toUtf8();
    return bytes;
}

QString DecodeSheet(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf8Mark)) return QString::fromUtf8(bytes.mid(kUtf8Mark.size()));
    return kesto::platform::FromCp1252(bytes);
}

// A line feed inside a name or a line would start a line of its own (and
// perhaps a section) when the file is read: it is written as a blank. A
// carriage return reads back as it was (only the one before the line feed
// ends a line).
QString OneLine(const QString& text) {
    if (!text.contains(QLatin1Char('\n'))) return text;
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

void WriteAll(QIODevice& Stream, const QByteArray& bytes) {
    if (Stream.write(bytes) != bytes.size())
        throw EWPException(QString::fromLatin1(kCannotWriteSheet) + QLatin1String(": ") +
                           Stream.errorString());
}

QString FileError(const char* text, const QString& name) {
    return QString::fromLatin1(text) + QLatin1String(": ") + name;
}

// Resets the append mode on every way out.
class AppendScope {
public:
    explicit AppendScope(bool& flag) : FFlag(flag) { FFlag = true; }
    ~AppendScope() { FFlag = false; }
    AppendScope(const AppendScope&) = delete;
    AppendScope& operator=(const AppendScope&) = delete;

private:
    bool& FFlag;
};

} // namespace

// ---------------------------------------------------------------------------
// Saving

void TWPStyleCollection::SaveToFile(const QString& Filename) {
    const QString ext = QFileInfo(Filename).suffix();
    QByteArray bytes;
    // The whole text is made before the file is touched: a CSS sheet
    // without editor raises here and leaves the old file as it was.
    if (kesto::platform::AsciiSameText(ext, u"css")) {
        bytes = CSSBytes();
    } else if (kesto::platform::AsciiSameText(ext, u"sty") ||
               kesto::platform::AsciiSameText(ext, u"ini")) {
        bytes = INIBytes();
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SaveToStream(buffer);
    }
    QString error;
    if (!kesto::platform::SaveFileSafely(Filename, bytes, &error))
        throw EWPException(QString::fromLatin1(kCannotWriteSheet) + QLatin1String(": ") + Filename +
                           QLatin1String(" (") + error + QLatin1Char(')'));
}

void TWPStyleCollection::SaveToStream(QIODevice& Stream) {
    if (FSaveToStreamFormat == wpSaveINIFormat)
        SaveToINIStream(Stream);
    else
        SaveToCSSStream(Stream);
}

QByteArray TWPStyleCollection::INIBytes() {
    QString text = QString::fromLatin1(kStyleSheetHeader) + kCRLF;
    for (int i = 0; i < FStyles->Count(); ++i) {
        const TWPParStyle* style = FStyles->Items(i);
        text += QLatin1Char('[') + OneLine(style->FName) + QLatin1Char(']') + kCRLF;
        for (int k = 0; k < style->FValues.Count(); ++k) {
            const QString line = OneLine(style->FValues.Strings(k));
            // A line that begins with "[" would read back as a new style.
            if (line.startsWith(QLatin1Char('['))) text += QLatin1Char(' ');
            text += line + kCRLF;
        }
    }
    return EncodeSheet(text);
}

void TWPStyleCollection::SaveToINIStream(QIODevice& Stream) {
    WriteAll(Stream, INIBytes());
}

QByteArray TWPStyleCollection::CSSBytes() {
    TWPCustomRtfEdit* editor = FControlledMemos->FirstEditBox();
    TWPRTFDataCollectionBase* doc = editor ? editor->GetRTData() : nullptr;
    TWPRTFStyleCollection* table = doc && doc->RTFProps() ? doc->RTFProps()->ParStyles() : nullptr;
    if (!table) throw EWPException(QString::fromLatin1(kNeedEditBoxForCSS));
    // First style of a name ignoring case, as the sheet's names are found.
    QHash<QString, TWPRTFStyleElement*> byName;
    byName.reserve(table->Count());
    for (int i = table->Count() - 1; i >= 0; --i)
        if (TWPRTFStyleElement* e = table->Items(i))
            byName.insert(kesto::platform::AsciiLower(e->Name()), e);
    QString text;
    for (int i = 0; i < FStyles->Count(); ++i) {
        TWPParStyle* style = FStyles->Items(i);
        if (style->FName.startsWith(kCommentStart)) {
            text += style->AsString() + kCRLF;
            continue;
        }
        TWPRTFStyleElement* element =
            byName.value(kesto::platform::AsciiLower(style->FName), nullptr);
        if (!element) continue;
        text += style->CSSName() + QLatin1Char('{') +
                element->TextStyle()->AGet_CSS(true, true, false, true, false, false, 0) +
                QLatin1Char('}') + kCRLF;
    }
    return EncodeSheet(text);
}

void TWPStyleCollection::SaveToCSSStream(QIODevice& Stream) {
    WriteAll(Stream, CSSBytes());
}

QString TWPStyleCollection::AsString() {
    return DecodeSheet(CSSBytes());
}

// ---------------------------------------------------------------------------
// Loading

void TWPStyleCollection::LoadFromFile(const QString& FileName) {
    // Everything is checked and read before a style goes: a FIFO would
    // block the reader, a folder or an empty file would only empty the list.
    std::error_code ec;
    const std::filesystem::path path(FileName.toStdString());
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found)
        throw EWPException(FileError(kSheetNotFound, FileName));
    if (status.type() == std::filesystem::file_type::directory)
        throw EWPException(FileError(kSheetIsFolder, FileName));
    if (status.type() != std::filesystem::file_type::regular)
        throw EWPException(FileError(kSheetNotAFile, FileName));
    const std::optional<QByteArray> bytes = kesto::platform::ReadWholeFile(FileName, kMaxSheetSize);
    if (!bytes) throw EWPException(FileError(kCannotReadSheet, FileName));
    if (bytes->isEmpty()) throw EWPException(FileError(kSheetEmpty, FileName));
    LoadFromText(*bytes, false);
}

void TWPStyleCollection::LoadFromStream(QIODevice& Stream, bool IsINIFormat) {
    if (!Stream.isSequential()) Stream.seek(0);
    const std::optional<QByteArray> bytes = kesto::platform::ReadToEnd(Stream, kMaxSheetSize);
    if (!bytes) throw EWPException(QString::fromLatin1(kCannotReadSheet));
    LoadFromText(*bytes, IsINIFormat);
}

void TWPStyleCollection::AppendFromFile(const QString& FileName) {
    AppendScope scope(FAppendMode);
    LoadFromFile(FileName);
}

void TWPStyleCollection::AppendFromString(const QString& Source) {
    AppendScope scope(FAppendMode);
    SetAsString(Source);
}

void TWPStyleCollection::SetAsString(const QString& text) {
    LoadFromText(EncodeSheet(text), false);
}

void TWPStyleCollection::LoadFromText(const QByteArray& bytes, bool IsINIFormat) {
    BeginUpdate();
    try {
        if (!FAppendMode) FStyles->Clear();
        const QString all = DecodeSheet(bytes);
        qsizetype start = 0;
        while (start < all.size() && all[start].unicode() <= 32)
            ++start;
        if (start < all.size()) {
            const QString text = all.mid(start);
            const bool ini = IsINIFormat ||
                             text.startsWith(QLatin1String(kStyleSheetHeader), Qt::CaseInsensitive);
            if (ini)
                LoadINI(text);
            else
                LoadCSS(text);
        }
        if (!FDefaultParStyle)
            for (int i = 0; i < FStyles->Count() && !FDefaultParStyle; ++i)
                if (FStyles->Items(i)->IsDefaultStyle()) FDefaultParStyle = FStyles->Items(i);
        // Styles went or came: the list changed even where no item did.
        FPendingOnChangeStyleList = true;
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TWPStyleCollection::LoadINI(const QString& text) {
    const QString header = QString::fromLatin1(kStyleSheetHeader).mid(1, 14);
    TWPParStyle* current = nullptr;
    // A section's lines go in at once: one change per style, not per line.
    StringList pending;
    auto flush = [&] {
        if (current && pending.Count() > 0) current->FValues.AddStrings(pending);
        pending.Clear();
    };
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos <= n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0) end = n;
        QString line = text.mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.startsWith(QLatin1Char('['))) {
            flush();
            const qsizetype close = line.indexOf(QLatin1Char(']'), 1);
            const QString section = close < 0 ? line.mid(1) : line.mid(1, close - 1);
            current = kesto::platform::AsciiSameText(section, header) ? nullptr
                                                                      : FStyles->AddName(section);
            continue;
        }
        if (!current || line.trimmed().isEmpty()) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        if (kesto::platform::AsciiSameText(name, kLineIsDefaultStyle)) {
            pending.Add(eq < 0 ? QString(kLineIsDefault) : kLineIsDefault + line.mid(eq));
        } else if (eq >= 0 && kesto::platform::AsciiSameText(name, kLineValues)) {
            StringList items;
            items.SetCommaText(line.mid(eq + 1));
            pending.AddStrings(items);
        } else {
            pending.Add(line);
        }
    }
    flush();
}

void TWPStyleCollection::LoadCSS(const QString& text) {
    TWPCSSParser parser(TWPCSSParser::StyleClass::WP);
    parser.SetAsString(text);
    StringList lines;
    for (int i = 0; i < parser.StyleCount(); ++i) {
        auto* rule = dynamic_cast<TWPCSSParserStyleWP*>(parser.Style(i));
        if (!rule || rule->IsComment || rule->FName.isEmpty()) continue;
        // A selector written over several lines ("h1,\n h2") names one style.
        const QString name = rule->FName.simplified();
        if (name.isEmpty()) continue;
        TWPParStyle* style = FStyles->AddName(name);
        lines.Clear();
        rule->GetWPValues(lines);
        if (lines.Count() > 0) style->FValues.AddStrings(lines);
    }
}

} // namespace verbora
