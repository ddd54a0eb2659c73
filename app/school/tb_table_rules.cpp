/*
 * Holds the decisions of the table window and the paste table as functions of their arguments,
 * without widgets or database access. The window turns its filter boxes into a TTBFilter, gets the
 * SQL text from here and binds the parameters itself. Key presses come in as key code and text and
 * go back as a command. Pasted text passes through TBParseTableText to become cells, and
 * TBPasteRow turns the cells of a row into a record, using the positions from TBFindColumns.
 */
#include "app/school/tb_table_rules.h"

#include <Qt>

namespace kesto {

namespace {

// Ends in a blank already; TBGridText adds a second one, TBListText does not.
const QString kTextBlock = QStringLiteral("[Textblock] ");
const QString kNative = QStringLiteral("<!Verbora_Format");
const QString kRtf = QStringLiteral("{\\rtf1");
const QString kOrder = QStringLiteral("\nORDER BY Fachbereich, KZ, POS");

bool IsRowEnd(QChar c) {
    return c == u'\n' || c == u'\r';
}

// Past a row end at i (CR LF counts as one).
qsizetype SkipRowEnd(const QString& s, qsizetype i) {
    // Without the pair test CR LF would count as two row ends and put an empty row between two
    // lines.
    if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') return i + 2;
    return i + 1;
}

} // namespace

bool TBIsTextBlock(const QString& text, const QString& format) {
    // The markers are looked for anywhere in the text, so a formatted block is recognised even
    // when its format field says nothing.
    return format == u"RTF" || format == u"VRB" || text.contains(kNative) || text.contains(kRtf);
}

QString TBGridText(const QString& code, const QString& text, const QString& format) {
    return TBIsTextBlock(text, format) ? kTextBlock + u' ' + code : text;
}

QString TBListText(const QString& code, const QString& text, const QString& format) {
    return TBIsTextBlock(text, format) ? kTextBlock + code : text;
}

QString TBAreaCell(const QString& area, int32_t rating) {
    // Area "D" with rating 3 gives "D.3", with rating 0 just "D".
    return rating != 0 ? area + u'.' + QString::number(rating) : area;
}

QString TBTableQuery(const TTBFilter& filter) {
    // The condition on ID gives the WHERE a first term, so each filter line can begin with AND,
    // whichever of them are there. Whoever binds the parameters must test the same conditions as
    // here.
    QString sql = QStringLiteral("SELECT * FROM Textbausteine WHERE (ID IS Not Null)");
    if (filter.Sammlung > 0) sql += QStringLiteral("\nAND SammlungID = :Sammlung");
    if (!filter.Bereich.isEmpty()) sql += QStringLiteral("\nAND Fachbereich = :Fachbereich");
    if (filter.Wertung > 0) sql += QStringLiteral("\nAND Wertung =:Wertung");
    return sql + kOrder;
}

QString TBListQuery(const TTBFilter& filter) {
    // Unlike in TBTableQuery the collection is a fixed part of the query, so :ASammlung has to be
    // bound whatever its number is.
    QString sql = QStringLiteral("SELECT * FROM Textbausteine WHERE SammlungID=:ASammlung");
    if (!filter.Bereich.isEmpty()) sql += QStringLiteral("\nAND Fachbereich = :AFachbereich");
    if (filter.Wertung > 0) sql += QStringLiteral("\nAND Wertung = :AWertung");
    return sql + kOrder;
}

int32_t TBCollectionNumber(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // toInt also fails on an empty text and on a number too large for int, so both give 1; " 12 "
    // gives 12.
    return ok ? n : 1;
}

QStringList TBCollectionEntries(const QStringList& sammlungen) {
    QStringList entries = sammlungen;
    // The result therefore has at least one entry: {"2", "3"} becomes {"1", "2", "3"}, and an
    // empty list becomes {"1"}.
    if (!entries.contains(QStringLiteral("1"))) entries.prepend(QStringLiteral("1"));
    return entries;
}

QString TBStatusText(int count, int32_t sammlung, const QString& programName) {
    // Only 1 takes the singular; 0 reads "0  Textbausteine".
    const QString counted = count == 1
                                ? QStringLiteral("1 ") + QStringLiteral(" Textbaustein")
                                : QString::number(count) + u' ' + QStringLiteral(" Textbausteine");
    return counted + QStringLiteral("     [") + QStringLiteral("Bausteinsammlung Nr. ") +
           QString::number(sammlung) + u']' + QStringLiteral("   ") + programName;
}

TTBGridKeyAction TBGridKeyCommand(int qtKey, const QString& text) {
    if (qtKey == Qt::Key_Delete) return {TTBGridKey::Delete, -1};
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) return {TTBGridKey::Edit, -1};
    if (text.size() != 1) return {};
    const QChar c = text[0];
    // Digits must be tested before isPrint, as they are printable too and would open the editor.
    // "7" gives Rating with 7.
    if (c >= u'0' && c <= u'9') return {TTBGridKey::Rating, c.unicode() - u'0'};
    // Any other character (letters, blanks, signs) opens the editor;
    // control keys (arrows, Tab, Escape) only move or close.
    if (c.isPrint()) return {TTBGridKey::Edit, -1};
    return {};
}

QString TBDeleteContent(const QString& code, int32_t sammlung) {
    return QStringLiteral("Baustein <B>") + u'"' + code + u'"' + QStringLiteral("</B><BR>") +
           QStringLiteral("wird aus der Bausteinsammlung Nr. ") + QString::number(sammlung) +
           QStringLiteral(" gelöscht.");
}

QString TBDeleteCollectionContent(int32_t sammlung) {
    const QString n = QString::number(sammlung);
    return QStringLiteral("<b>Bausteinsammlung Nr. ") + n + QStringLiteral("</b><br><br>") +
           QStringLiteral("<b>Durch Ausführen dieser Funktion wird die komplette "
                          "Bausteinsammlung Nr. ") +
           n + QStringLiteral(" gelöscht.</b><br><br>") +
           QStringLiteral("Anschließend können Sie über <i>Textbausteine importieren</i> neue "
                          "Bausteine in die leere Sammlung übernehmen.<br><br>Möchten Sie die "
                          "Bausteine später noch einmal verwenden, speichern Sie die Sammlung "
                          "vorher über <i>Textbausteine exportieren</i> in einer "
                          "Textbausteindatei.");
}

QString TBDeleteAllContent() {
    return QStringLiteral("Durch Ausführen dieser Funktion wird die komplette "
                          "Textbausteinsammlung gelöscht.<br><br>") +
           QStringLiteral("Anschließend können Sie über <i>Textbausteine importieren</i> neue "
                          "Bausteine übernehmen.<br><br>Möchten Sie die Bausteine später noch "
                          "einmal verwenden, speichern Sie die Sammlung vorher über "
                          "<i>Textbausteine exportieren</i> in einer Textbausteindatei.");
}

QString TBDeleteGroupContent(const QString& area) {
    return QStringLiteral("Alle Textbausteine der Gruppe <B>") + u'"' + area + u'"' +
           QStringLiteral("</B> werden gelöscht.");
}

bool TBIsArea(const QString& area) {
    // The letter case is ignored here, while TBRenameAllowed compares with "<alle>" exactly.
    return !area.isEmpty() && area.compare(kTBAlle, Qt::CaseInsensitive) != 0;
}

bool TBRenameAllowed(const QString& oldName, const QString& newName) {
    return oldName != kTBAlle && !newName.isEmpty() && oldName != newName;
}

// --- paste table ---

QString TBConvertPlaceholders(const QString& text) {
    static const std::pair<QString, QString> known[] = {
        {QStringLiteral("[Vorname]"), QStringLiteral("<Schülervorname>")},
        {QStringLiteral("[Nachname]"), QStringLiteral("<Schülername>")},
        {QStringLiteral("[Name]"), QStringLiteral("<Schülername>")},
        {QStringLiteral("[Folgeklasse]"), QStringLiteral("<SchülerNeueStufe>")},
        {QStringLiteral("[Wiederbeginn]"), QStringLiteral("<Konferenzdatum>")},
    };
    QString s = text;
    // The known names have to go first: once the brackets are exchanged, "[Name]" would be
    // "<Name>" and no longer match. "[Vorname] mag [Fach]" becomes "<Schülervorname> mag <Fach>".
    // No square bracket is left, so converting a text a second time changes nothing.
    for (const auto& [from, to] : known)
        s.replace(from, to);
    s.replace(u'[', u'<');
    s.replace(u']', u'>');
    return s;
}

// Reads one cell per pass and then looks at the character behind it: a tab continues the row, a
// row end stores it. "a\tb\r\nc" gives the rows {a, b} and {c}. Either the cell or the separator
// moves i forward, so the loop ends.
std::vector<QStringList> TBParseTableText(const QString& text) {
    std::vector<QStringList> rows;
    const qsizetype n = text.size();
    qsizetype i = 0;
    QStringList row;
    bool rowOpen = false;
    while (i < n) {
        rowOpen = true;
        QString cell;
        bool quoted = false;
        if (text[i] == u'"') {
            // A quoted cell: up to the quote that is not doubled and stands
            // before a tab, a row end or the end of the text.
            QString content;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == u'"') {
                    if (j + 1 < n && text[j + 1] == u'"') {
                        content += u'"';
                        j += 2;
                        continue;
                    }
                    // A quote followed by something else, as in "abc" def, does not close the
                    // cell. i has not moved yet, so the plain branch reads it again from the
                    // opening quote.
                    closed = j + 1 == n || text[j + 1] == u'\t' || IsRowEnd(text[j + 1]);
                    break;
                }
                content += text[j];
                ++j;
            }
            if (closed) {
                cell = content;
                i = j + 1;
                quoted = true;
            }
        }
        if (!quoted) {
            // A plain cell (or a quote that closes nowhere: taken as it
            // stands) up to the next tab or row end.
            const qsizetype start = i;
            while (i < n && text[i] != u'\t' && !IsRowEnd(text[i]))
                ++i;
            cell = text.mid(start, i - start);
        }
        row << cell;
        if (i >= n) break;
        if (text[i] == u'\t') {
            ++i;
            // The loop ends here without another pass, so "a\t" would otherwise lose its second
            // cell.
            if (i == n) row << QString(); // a final tab ends in an empty cell
            continue;
        }
        // A row end.
        i = SkipRowEnd(text, i);
        rows.push_back(row);
        row.clear();
        // Marks that nothing has been read since the row end, which is why a final line break adds
        // no row.
        rowOpen = false;
    }
    if (rowOpen && !row.isEmpty()) rows.push_back(row);
    return rows;
}

// Headings must match exactly. If one occurs twice, the later column wins.
TTBPasteColumns TBFindColumns(const QStringList& headings, const QString& gruppenbezeichnung) {
    TTBPasteColumns c;
    for (int i = 0; i < headings.size(); ++i) {
        const QString& h = headings[i];
        if (h == u"Kürzel")
            c.Code = i;
        else if (h == gruppenbezeichnung)
            c.Bereich = i;
        else if (h == u"Text")
            c.Text = i;
        else if (h == u"Wertung")
            c.Wertung = i;
    }
    return c;
}

bool TBPasteRow(const QStringList& cells, const TTBPasteColumns& columns, TTBPasteRow& row) {
    // A missing column (-1) and a row shorter than the headings both read as an empty cell.
    auto cell = [&](int col) { return col >= 0 && col < cells.size() ? cells[col] : QString(); };
    row.Code = cell(columns.Code).trimmed();
    row.Bereich = cell(columns.Bereich).trimmed();
    row.Text = TBConvertPlaceholders(cell(columns.Text));
    bool ok = false;
    const int w = cell(columns.Wertung).trimmed().toInt(&ok);
    row.Wertung = ok ? w : 0;
    // The row is filled in either case; the caller must drop it on false. A text of blanks counts
    // as text, since it is not trimmed.
    return !row.Code.isEmpty() && !row.Text.isEmpty();
}

} // namespace kesto
