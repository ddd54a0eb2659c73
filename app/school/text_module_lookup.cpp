#include "app/school/text_module_lookup.h"

#include "app/school/school_data.h"
#include "app/school/text_module_dialogs.h"
#include "app/school/text_modules.h"
#include "app/shell/kt_text.h"
#include "platform/ascii_case.h"
#include "platform/date_time.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>
#include <vector>

namespace kesto {

namespace kp = kesto::platform;

bool IsFormattedTextBlock(const QString& text) {
    return text.contains(QStringLiteral("<!Verbora_Format")) ||
           text.contains(QStringLiteral("{\\rtf1"));
}

namespace {

QString DateText(TDateTime d) {
    return FormatDateOrEmpty(d, QString());
}

QString YearText(TDateTime d) {
    return d > 0 ? kp::FormatDateTime(QStringLiteral("yyyy"), d) : QString();
}

// The genitive of a given name.
QString Genitive(const QString& name) {
    const QChar last = name.isEmpty() ? QChar() : name.back();
    static const QString endings = QStringLiteral("sSxXzZß");
    if (!name.isEmpty() && endings.contains(last)) return name + QChar(0x2019);
    return name + u's';
}

} // namespace

QString ReplacePlaceholders(const QString& text, const TKtSchueler& p, const TKtSchule& s) {
    // Most texts hold none: nothing to build then.
    if (!text.contains(u'<')) return text;
    const TDateTime today = DateToDateTime(KtToday());
    const QString firstName = p.Vorname.section(u' ', 0, 0);
    const QString beruf =
        SplitAlternative(KtLabel(QStringLiteral("BERUF"), p.AusbildungsberufKZ), p.Geschlecht, u'/');
    const std::pair<const char16_t*, QString> table[] = {
        {u"<Schülername>", p.Name},
        {u"<Schülervorname>", p.Vorname},
        {u"<Schülervorname1>", firstName},
        {u"<Schülervornames>", Genitive(p.Vorname)},
        {u"<SchülerGeburtsjahr>", YearText(p.Geburtsdatum)},
        {u"<SchülerGeburtsdatum>", DateText(p.Geburtsdatum)},
        {u"<SchülerGeburtsort>", p.Geburtsort},
        {u"<SchülerEinschuldatum>", DateText(p.Einschuldatum)},
        {u"<SchülerEinschuljahr>", QString::number(p.Einschuljahr)},
        {u"<SchülerZugangdatum>", DateText(p.Zugangdatum)},
        {u"<SchülerZugangjahr>", YearText(p.Zugangdatum)},
        {u"<SchülerAbgangdatum>", DateText(p.Abgangdatum)},
        {u"<SchülerAbgangjahr>", YearText(p.Abgangdatum)},
        {u"<SchülerSchulform>", p.Schulform},
        {u"<SchülerStufe>", QString::number(p.Stufe)},
        {u"<SchülerNeueStufe>", QString::number(p.Stufe + 1)},
        {u"<NeueStufe>", QString::number(p.Stufe + 1)},
        {u"<SchülerKlasse>", p.Klasse},
        {u"<SchülerAbschlussKZ>", p.Abschluss},
        {u"<SchülerAbschluss>", AbschlussText(p.Abschluss)},
        {u"<SchülerAusbildungsberuf>", beruf},
        {u"<Schulname1>", s.schulname1},
        {u"<Schulname2>", s.schulname2},
        {u"<SchuleStrasse>", s.strasse},
        {u"<SchulePLZ>", s.plz},
        {u"<SchuleOrt>", s.ort},
        {u"<SchuleTelefon>", s.Telefon},
        {u"<SchuleEMail>", s.email},
        {u"<SchuleInternet>", s.internet},
        {u"<Schuljahr>", s.Schuljahr},
        {u"<Halbjahr>", QString::number(s.Halbjahr)},
        {u"<Konferenzdatum>", DateText(s.DatZeugniskonferenz)},
        {u"<DatumZeugniskonferenz>", DateText(s.DatZeugniskonferenz)},
        {u"<DatumZeugnisausgabe>", DateText(s.DatZeugnisausgabe)},
        {u"<Unterrichtsbeginn>", s.Unterrichtsbeginn},
        {u"<Elternsprechtag>", s.Elternsprechtag},
        {u"<Datum>", DateText(today)},
        {u"<Jahr>", kp::FormatDateTime(QStringLiteral("yyyy"), today)},
        {u"<Monat>", kp::FormatDateTime(QStringLiteral("mmmm"), today)},
        {u"<Tag>", kp::FormatDateTime(QStringLiteral("dddd"), today)},
    };
    QString out = text;
    for (const auto& [name, value] : table) {
        const QStringView n(name);
        if (out.contains(n)) out.replace(n.toString(), value);
    }
    return out;
}

QString ReplaceAlternatives(const QString& text, const QString& sex) {
    const bool male = kp::AsciiUpper(sex) == u"M";
    QString t = text;
    // Everything before `from` is settled: the text there holds no "<" but
    // those of tags without "/", each closed by its own ">". A replacement
    // changes the text only from its tag on, so the search goes on there
    // instead of at the start; every replacement removes at least one ">",
    // every skipped tag moves `from` on, so the loop ends.
    qsizetype from = 0;
    while (true) {
        const qsizetype a = t.indexOf(u'<', from);
        if (a < 0) break;
        const qsizetype b = t.indexOf(u'>', from);
        if (b < 0 || b < a) break;
        const QString tag = t.mid(a, b - a + 1);
        const qsizetype s = tag.indexOf(u'/');
        if (s < 0) {
            from = b + 1;
            continue;
        }
        const QString replacement = male ? tag.mid(1, s - 1) : tag.mid(s + 1, tag.size() - s - 2);
        // No occurrence of the tag starts before a (see above).
        QString rest = t.mid(a);
        rest.replace(tag, replacement);
        t.truncate(a);
        t += rest;
        from = a;
    }
    return t;
}

QString NormaliseLineBreaks(const QString& text) {
    QString t;
    t.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            t += u'\n';
        } else {
            t += c;
        }
    }
    if (t.endsWith(u'\n')) t.chop(1);
    t.replace(u'#', u'\n');
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        out += t[i];
        if (t[i] == u'\n' && i + 1 < t.size() && t[i + 1] == u' ') ++i;
    }
    return out;
}

// --- the store's lookup -----------------------------------------------------------

QString TKtTextbausteine::TrimTBString(const QString& aText) {
    if (IsFormattedTextBlock(aText)) return aText;
    // Without the units started (a tool, a test) the defaults answer.
    const TKtSchueler defaultPupil;
    const TKtSchule defaultSchool;
    const TKtSchueler& pupil = KtSchueler() ? *KtSchueler() : defaultPupil;
    const TKtSchule& school = KtSchule() ? *KtSchule() : defaultSchool;
    QString t = ReplacePlaceholders(aText, pupil, school);
    // A placeholder's value may have brought a formatted block in.
    if (!IsFormattedTextBlock(t)) t = ReplaceAlternatives(t, pupil.Geschlecht);
    return NormaliseLineBreaks(t);
}

QString TKtTextbausteine::GetTBText(const QString& aTBCode) {
    QY.Close();
    if (!QY.Connection() || !QY.Connection()->IsOpen()) return {};
    QString sql = QStringLiteral("SELECT Text FROM Textbausteine WHERE ((KZ=:KZ) OR (UPPER(KZ)=:KZU))");
    if (ASammlungID >= 0) sql += QStringLiteral("\nAND (SammlungID=:SammlungID)");
    QY.SetSQL(sql);
    QY.BindText(QStringLiteral("KZ"), aTBCode);
    QY.BindText(QStringLiteral("KZU"), kp::AsciiUpper(aTBCode));
    if (ASammlungID >= 0) QY.BindInteger(QStringLiteral("SammlungID"), ASammlungID);
    QString text;
    try {
        QY.Open();
        if (!QY.Eof()) text = QY.FieldAsString(QStringLiteral("Text"));
    } catch (...) {
        QY.Close();
        throw;
    }
    QY.Close();
    return text;
}

QString TKtTextbausteine::GetTBTexts(const QString& aTBCodes) {
    const QString separator = NeueZeile ? QStringLiteral("#") : QStringLiteral(" ");
    // An empty list is one empty code.
    const int n = std::max(1, TokenCount(aTBCodes, u'+'));
    QString result;
    for (int i = 1; i <= n; ++i)
        result = JoinText(result, GetTBText(GetToken(aTBCodes, u'+', i)), separator);
    return result;
}

TTBCodeText TKtTextbausteine::GetTB() {
    TTBCodeText r;
    TfrmTBNummer dialog(*this);
    if (!dialog.execute()) return r;
    r.Code = dialog.edTBCode->text();
    r.Text = GetTBTexts(r.Code);
    ListeLetzteBausteineAdd(r.Text);
    r.Text = TrimTBString(r.Text);
    return r;
}

QString TKtTextbausteine::GetTBString() {
    TfrmTBNummer dialog(*this);
    dialog.lbHint->clear();
    if (!dialog.execute()) return {};
    const QString text = TrimTBString(GetTBTexts(dialog.edTBCode->text()));
    ListeLetzteBausteineAdd(text);
    return text;
}

QString TKtTextbausteine::GetTBFromCode(const QString& aTBCode) {
    const QString raw = GetTBTexts(aTBCode);
    ListeLetzteBausteineAdd(raw);
    return TrimTBString(raw);
}

QString TKtTextbausteine::GetTBCodeFromTable() {
    TfrmTBSelect window(*this);
    return window.execute() ? window.aTBCode : QString();
}

QString TKtTextbausteine::GetTBTextFromTable(bool aTBTrim) {
    const QString codes = GetTBCodeFromTable();
    if (codes.isEmpty()) return {};
    const QString raw = GetTBTexts(codes);
    return aTBTrim ? TrimTBString(raw) : raw;
}

TTBCodeText TKtTextbausteine::GetTBFromTable(bool aTBTrim) {
    TTBCodeText r;
    r.Code = GetTBCodeFromTable();
    if (r.Code.isEmpty()) return r;
    r.Text = GetTBTexts(r.Code);
    ListeLetzteBausteineAdd(r.Text);
    if (aTBTrim) r.Text = TrimTBString(r.Text);
    return r;
}

// --- the editor ---------------------------------------------------------------------

bool TKtTextbausteine::DLGTBEdit(int32_t FTBID, bool aOnlyTextChange, QWidget* AOwner) {
    TfrmTBEditEx editor(*this, AOwner);
    return editor.Execute(FTBID, aOnlyTextChange);
}

bool TKtTextbausteine::DLGTBNewFromText(const QString& ACode, const QString& AText,
                                        const QString& ABereich, int32_t aWertung,
                                        bool aOnlyTextChange, QWidget* AOwner) {
    ABaustein.Clear();
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = AGruppeID;
    ABaustein.Code = ACode;
    ABaustein.Text = AText;
    ABaustein.Bereich = ABereich;
    ABaustein.Wertung = aWertung;
    TfrmTBEditEx editor(*this, AOwner);
    return editor.Execute(TfrmTBEditEx::kNewFromText, aOnlyTextChange);
}

bool TKtTextbausteine::DLGTBEditProgrammBaustein(const QString& ACode, QWidget* AOwner) {
    const int32_t id = GetBausteinIDFromCode(ACode, ASammlungID);
    ABausteinLoadID(id);
    ABaustein.Code = ACode;
    ABaustein.SammlungID = ASammlungID;
    ABaustein.GruppeID = 1;
    ABaustein.Wertung = 0;
    ABereich = QStringLiteral("PROGRAMM");
    TfrmTBEditEx editor(*this, AOwner);
    return editor.Execute(id, false);
}

} // namespace kesto
