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

// Every occurrence of `before` replaced, left to right, in one pass over
// the text, into `out` (whose memory is used again). False, with `out`
// untouched, when there is none.
bool ReplaceAllInto(const QString& text, const QString& before, const QString& after,
                    QString& out) {
    qsizetype at = text.indexOf(before);
    if (at < 0 || before.isEmpty()) return false;
    out.resize(0);
    out.reserve(text.size() + 64);
    qsizetype pos = 0;
    while (at >= 0) {
        out.append(QStringView(text).mid(pos, at - pos));
        out.append(after);
        pos = at + before.size();
        at = text.indexOf(before, pos);
    }
    out.append(QStringView(text).mid(pos));
    return true;
}

// The same for a shorter replacement, in place: the text from the first
// occurrence on is moved once, however many occurrences there are.
void ReplaceAllShorter(QString& text, const QString& before, const QString& after, qsizetype from) {
    Q_ASSERT(after.size() < before.size());
    qsizetype at = text.indexOf(before, from);
    if (at < 0) return;
    QChar* d = text.data();
    qsizetype write = at;
    qsizetype read = at;
    while (at >= 0) {
        // the text between the last occurrence and this one
        if (write != read) std::copy(d + read, d + at, d + write);
        write += at - read;
        std::copy(after.constData(), after.constData() + after.size(), d + write);
        write += after.size();
        read = at + before.size();
        at = text.indexOf(before, read);
    }
    const qsizetype size = text.size();
    std::copy(d + read, d + size, d + write);
    text.truncate(write + (size - read));
}

} // namespace

QString ReplacePlaceholders(const QString& text, const TKtSchueler& p, const TKtSchule& s) {
    // Most texts hold none: nothing to build then.
    if (!text.contains(u'<')) return text;
    const TDateTime today = DateToDateTime(KtToday());
    const QString firstName = p.Vorname.section(u' ', 0, 0);
    const QString beruf = SplitAlternative(KtLabel(QStringLiteral("BERUF"), p.AusbildungsberufKZ),
                                           p.Geschlecht, u'/');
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
    // Two buffers taking turns: one pass per placeholder that occurs, in
    // the order of the table, without a new text for each.
    QString out = text;
    QString spare;
    for (const auto& [name, value] : table)
        if (ReplaceAllInto(out, QString::fromUtf16(name), value, spare)) std::swap(out, spare);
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
        // The replacement is the tag without "<", ">" and one part.
        ReplaceAllShorter(t, tag, replacement, a);
        from = a;
    }
    return t;
}

QString NormaliseLineBreaks(const QString& text) {
    QString t = text;
    if (t.isEmpty()) return t;
    // One copy; every step below only shortens it, in place.
    QChar* d = t.data();
    const qsizetype n = t.size();
    qsizetype w = 0;
    for (qsizetype r = 0; r < n; ++r) {
        if (d[r] == u'\r') {
            if (r + 1 < n && d[r + 1] == u'\n') ++r;
            d[w++] = u'\n';
        } else {
            d[w++] = d[r];
        }
    }
    if (w > 0 && d[w - 1] == u'\n') --w;
    for (qsizetype i = 0; i < w; ++i)
        if (d[i] == u'#') d[i] = u'\n';
    qsizetype out = 0;
    for (qsizetype r = 0; r < w; ++r) {
        d[out++] = d[r];
        if (d[r] == u'\n' && r + 1 < w && d[r + 1] == u' ') ++r;
    }
    t.truncate(out);
    return t;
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
    QString sql =
        QStringLiteral("SELECT Text FROM Textbausteine WHERE ((KZ=:KZ) OR (UPPER(KZ)=:KZU))");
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
