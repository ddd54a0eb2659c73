#include "app/shell/selection_list_report.h"

#include "app/shell/kt_date.h"
#include "app/shell/kt_prog.h"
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

bool Is(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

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
    return kp::FormatDateTime(withTime ? QStringLiteral("dd.mm.yyyy hh:nn:ss")
                                       : QStringLiteral("dd.mm.yyyy"),
                              value);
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
    if (Is(field, QStringLiteral("Kategorie"))) return record->FieldAsString(QStringLiteral("Kategorie"));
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

} // namespace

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

} // namespace kesto
