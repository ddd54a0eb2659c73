#include "app/shell/selection_list_report.h"

#include "app/shell/kt_date.h"
#include "app/shell/kt_prog.h"
#include "engine/document/paper_sizes.h"
#include "engine/editor/rtf_edit.h"
#include "platform/date_time.h"
#include "platform/sql_connection.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <exception>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kTable = QStringLiteral("Einstellungen");
const QString kKategorie = QStringLiteral("Einstellungen.Kategorie");
const QString kName = QStringLiteral("Einstellungen.Name");
const QString kBezeichnung = QStringLiteral("Einstellungen.Bezeichnung");
const QString kColumnCode = QStringLiteral("Nr. / Kürzel");
const QString kColumnText = QStringLiteral("Bezeichnung");
const QString kPage = QStringLiteral("Seite ");
const QString kOf = QStringLiteral(" von ");
const QString kRtfFormat = QStringLiteral("RTF");

// The page: A4 portrait with 2 cm margins at the sides and below and room
// for the page header above; the code column is 4 cm wide.
constexpr int32_t kMarginSide = 1134, kMarginTop = 1701, kMarginBottom = 1134;
constexpr int32_t kHeaderY = 567, kFooterY = 567;
constexpr int32_t kTextWidth = verbora::WPDinA4Width - 2 * kMarginSide;
constexpr int32_t kCodeColumn = 2268;

bool Is(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A float as the German user reads it: decimal comma, no grouping, up to
// fifteen significant digits.
QString FloatText(double value) {
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    return german.toString(value, 'g', 15);
}

// A stored date, with its time when it has one.
QString DateTimeText(TDateTime value) {
    const bool withTime = value != std::floor(value);
    return kp::FormatDateTime(
        withTime ? QStringLiteral("dd.mm.yyyy hh:nn:ss") : QStringLiteral("dd.mm.yyyy"), value);
}

// The description of a row by its value type.
QString Bezeichnung(const kp::SqlQuery& r) {
    switch (r.FieldAsInteger(QStringLiteral("TYP"))) {
    case 0:
        return r.FieldAsString(QStringLiteral("VS"));
    case 1:
        return QString::number(r.FieldAsInteger(QStringLiteral("VI")));
    case 2:
        return r.FieldAsBool(QStringLiteral("VB")) ? QStringLiteral("X") : QString();
    case 3:
        return FloatText(r.FieldAsFloat(QStringLiteral("VF")));
    case 4: {
        const TDateTime value = r.FieldIsNull(QStringLiteral("VDT"))
                                    ? 0.0
                                    : QDateTimeToDateTime(r.FieldAsDateTime(QStringLiteral("VDT")));
        return value == 0.0 ? QString() : DateTimeText(value);
    }
    case 6:
        return QStringLiteral("X");
    default:
        return r.FieldAsString(QStringLiteral("Bezeichnung"));
    }
}

QString FieldValue(const QString& field, const kp::SqlQuery* record) {
    if (!record || record->Eof()) return {};
    if (Is(field, QStringLiteral("Kategorie")))
        return record->FieldAsString(QStringLiteral("Kategorie"));
    if (Is(field, QStringLiteral("Name"))) return record->FieldAsString(QStringLiteral("Name"));
    if (Is(field, QStringLiteral("Bezeichnung"))) return Bezeichnung(*record);
    return {};
}

QString Variable(const QString& name) {
    const TKtProg* prog = KtProg();
    if (Is(name, QStringLiteral("Datum"))) return KtToday().toString(QStringLiteral("dd.MM.yyyy"));
    if (Is(name, QStringLiteral("Jahr"))) return KtToday().toString(QStringLiteral("yyyy"));
    if (Is(name, QStringLiteral("Monat"))) return KtToday().toString(QStringLiteral("MM"));
    if (!prog) return {};
    if (Is(name, QStringLiteral("PName"))) return prog->PName;
    if (Is(name, QStringLiteral("PVersion"))) return prog->PVersion;
    if (Is(name, QStringLiteral("Datenbank")) || Is(name, QStringLiteral("Datei")))
        return QFileInfo(prog->AFileName()).fileName();
    if (Is(name, QStringLiteral("Titel"))) return kTable + QLatin1Char(' ') + prog->PName;
    return {};
}

void AppendValue(QByteArray& out, const QString& name, const kp::SqlQuery* record) {
    AppendRtfText(out, AuswahldatenReportValue(name, record));
}

void AppendPageField(QByteArray& out, const char* name) {
    out += "{\\field{\\*\\fldinst  ";
    out += name;
    out += " }{\\fldrslt 1}}";
}

// A table row of the two columns; the title row is bold, repeated on every
// page and ruled off below.
void AppendRow(QByteArray& out, const QString& code, const QString& text, bool title) {
    out += "\\trowd\\trgaph70\\trleft0";
    if (title) out += "\\trhdr";
    const char* rule = title ? "\\clbrdrb\\brdrs\\brdrw15" : "";
    out += rule;
    out += "\\cellx" + QByteArray::number(kCodeColumn);
    out += rule;
    out += "\\cellx" + QByteArray::number(kTextWidth);
    out += "\\pard\\intbl\\plain\\f0\\fs20";
    if (title) out += "\\b";
    out += ' ';
    AppendRtfText(out, code);
    out += "\\cell ";
    AppendRtfText(out, text);
    out += "\\cell\\row\n";
}

} // namespace

// Text as RTF: the three special characters escaped, line breaks and tabs
// as their control words, other control characters left out, everything
// beyond ASCII as \u with "?" for readers without Unicode.
void AppendRtfText(QByteArray& out, const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == u'\r' || u == u'\n') {
            // CR LF is one break.
            if (u == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            out += "\\line ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(int16_t(u));
            out += '?';
        }
    }
}

QString AuswahldatenReportValue(const QString& name, const kp::SqlQuery* record) {
    try {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (Is(name.left(dot < 0 ? name.size() : dot), kTable))
            return dot < 0 ? QString() : FieldValue(name.mid(dot + 1), record);
        return Variable(name);
    } catch (const std::exception&) {
        // A value that cannot be computed prints as an empty field.
        return {};
    }
}

AuswahldatenReport AuswahldatenReportRtf(kp::SqlQuery& rows) {
    AuswahldatenReport r;
    QByteArray& out = r.Rtf;
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    out += "\\paperw" + QByteArray::number(verbora::WPDinA4Width) + "\\paperh" +
           QByteArray::number(verbora::WPDinA4Height) + "\\margl" +
           QByteArray::number(kMarginSide) + "\\margr" + QByteArray::number(kMarginSide) +
           "\\margt" + QByteArray::number(kMarginTop) + "\\margb" +
           QByteArray::number(kMarginBottom) + "\\headery" + QByteArray::number(kHeaderY) +
           "\\footery" + QByteArray::number(kFooterY) + "\n";

    // Page header: the database in bold, the title larger below it.
    out += "{\\header\\pard\\plain\\f0\\fs20\\b ";
    AppendValue(out, QStringLiteral("Datenbank"), nullptr);
    out += "\\par\\pard\\plain\\f0\\fs32\\sa120 ";
    AppendValue(out, QStringLiteral("Titel"), nullptr);
    out += "\\par}\n";

    // Page footer: the page and the page count at the left, the program and
    // the date at the right.
    out += "{\\footer\\pard\\plain\\f0\\fs16\\tqr\\tx" + QByteArray::number(kTextWidth) + ' ';
    AppendRtfText(out, kPage);
    AppendPageField(out, "PAGE");
    AppendRtfText(out, kOf);
    AppendPageField(out, "NUMPAGES");
    out += "\\tab ";
    AppendValue(out, QStringLiteral("PName"), nullptr);
    out += ' ';
    AppendValue(out, QStringLiteral("PVersion"), nullptr);
    out += "    (";
    AppendValue(out, QStringLiteral("Datum"), nullptr);
    out += ")\\par}\n";

    bool first = true;
    QString group;
    for (; !rows.Eof(); rows.Next()) {
        const QString kategorie = AuswahldatenReportValue(kKategorie, &rows);
        if (first || kategorie != group) {
            // A group: the category as a heading kept with its table.
            out += "\\pard\\plain\\f0\\fs24\\b";
            out += first ? "\\sb0" : "\\sb360";
            out += "\\sa120 ";
            AppendRtfText(out, kategorie);
            out += "\\par\n";
            AppendRow(out, kColumnCode, kColumnText, true);
            group = kategorie;
            first = false;
        }
        AppendRow(out, AuswahldatenReportValue(kName, &rows),
                  AuswahldatenReportValue(kBezeichnung, &rows), false);
        ++r.Records;
    }
    out += "\\pard\\plain\\f0\\fs20\\par}";
    return r;
}

int32_t LayOutAuswahldatenReport(kp::SqlQuery& rows, verbora::TWPCustomRtfEdit& editor) {
    const AuswahldatenReport report = AuswahldatenReportRtf(rows);
    editor.LoadFromString(report.Rtf, kRtfFormat, true);
    editor.ReformatAll(true, false);
    return report.Records;
}

} // namespace kesto
