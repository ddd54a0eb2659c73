#include "app/school/tb_list_report.h"

#include "app/school/tb_table_rules.h"
#include "app/school/text_modules.h"
#include "app/shell/kt_date.h"
#include "app/shell/kt_prog.h"
#include "app/shell/selection_list_report.h"
#include "engine/document/paper_sizes.h"
#include "engine/editor/rtf_data_collection.h"
#include "engine/editor/rtf_edit.h"
#include "engine/merge/merge_text.h"
#include "engine/merge/report_band.h"
#include "engine/merge/super_merge.h"
#include "engine/model/paragraph.h"
#include "platform/sql_connection.h"

#include <QBuffer>

#include <algorithm>
#include <exception>
#include <utility>

namespace kesto {

namespace kp = kesto::platform;

namespace {

const QString kRtfFormat = QStringLiteral("RTF");

// A4 portrait; margins left 15 mm, right, top and bottom 10 mm (in twips).
constexpr int32_t kMarginLeft = 850, kMarginRight = 567, kMarginTop = 567, kMarginBottom = 567;
constexpr int32_t kHeaderY = 567, kFooterY = 397;
constexpr int32_t kTextWidth = verbora::WPDinA4Width - kMarginLeft - kMarginRight;
// The columns: code 25 mm, text 135 mm, area 20 (heading 25) and rating
// 5 mm.
constexpr int32_t kMm = 567; // twips per centimetre, rounded
constexpr int32_t kCode = 25 * kMm / 10, kText = 135 * kMm / 10, kArea = 20 * kMm / 10;
constexpr int32_t kRating = 5 * kMm / 10;
// Arial 12 pixels for the rows, 19 for the page header (at 96 dpi).
constexpr int kRowHalfPoints = 18, kHeaderHalfPoints = 28;
// Frames: 1.5 point around the headings and at the table's edges.
constexpr int kThick = 30, kThin = 5;

// Names are compared in place: the report asks for four values per row,
// and none of them needs a string of its own for the comparison.
bool Is(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString RowValue(QStringView field, const TBListRow* row, const TKtTextbausteine& store) {
    if (Is(field, u"ABereich")) return store.ABereich;
    if (Is(field, u"DataFile")) return {};
    if (!row) return {};
    if (Is(field, u"KZ")) return row->KZ;
    if (Is(field, u"Text")) return TBListText(row->KZ, row->Text, row->Format);
    if (Is(field, u"Bereich")) return row->Fachbereich;
    if (Is(field, u"Wertung")) return row->Wertung > 0 ? QString::number(row->Wertung) : QString();
    return {};
}

QString Variable(QStringView name, const TKtTextbausteine& store) {
    if (Is(name, u"Datum")) return KtToday().toString(QStringLiteral("dd.MM.yyyy"));
    if (Is(name, u"Jahr")) return KtToday().toString(QStringLiteral("yyyy"));
    if (Is(name, u"Monat")) return KtToday().toString(QStringLiteral("MM"));
    if (Is(name, u"TBGruppenbezeichnung")) return store.Gruppenbezeichnung;
    if (Is(name, u"TBBausteinsammlung")) return QString::number(store.ASammlungID);
    const TKtProg* prog = KtProg();
    if (Is(name, u"PName")) return prog ? prog->PName : QString();
    if (Is(name, u"PVersion")) return prog ? prog->PVersion : QString();
    return {};
}

QByteArray Num(int32_t v) {
    return QByteArray::number(v);
}

QByteArray Border(const char* side, int width) {
    return QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw" + Num(width);
}

// A merge field of the template showing its name in brackets until the
// report fills it.
void AppendField(QByteArray& out, const char* name) {
    out +=
        QByteArray("{\\field{\\*\\fldinst{MERGEFIELD ") + name + "}}{\\fldrslt{[" + name + "]}}}";
}

// The column headings: white bold on black, thick frames, repeated on
// every page.
void AppendHeadingRow(QByteArray& out) {
    out += "\\trowd\\trgaph57\\trleft0\\trhdr";
    int32_t x = 0;
    for (int32_t w : {kCode, kText, kArea + kRating}) {
        x += w;
        out += Border("t", kThick) + Border("l", kThick) + Border("b", kThick) +
               Border("r", kThick) + "\\clcbpat1\\cellx" + Num(x);
    }
    for (int i = 0; i < 3; ++i) {
        out += "\\pard\\intbl\\plain\\f0\\fs" + Num(kRowHalfPoints) + "\\b\\cf2 ";
        if (i == 0) AppendRtfText(out, QStringLiteral("Kürzel"));
        if (i == 1) AppendRtfText(out, QStringLiteral("Text"));
        if (i == 2) AppendField(out, "TBGruppenbezeichnung");
        out += "\\cell";
    }
    out += "\\row\n";
}

// The row of one module: its fields, the text column left aligned.
void AppendModuleRow(QByteArray& out) {
    out += "\\trowd\\trgaph57\\trleft0";
    int32_t x = 0;
    const int32_t widths[4] = {kCode, kText, kArea, kRating};
    for (int i = 0; i < 4; ++i) {
        x += widths[i];
        out += Border("t", kThin) + Border("b", kThin) + Border("l", i == 0 ? kThick : kThin) +
               Border("r", i == 3 ? kThick : kThin) + "\\cellx" + Num(x);
    }
    const char* names[4] = {"TB.KZ", "TB.Text", "TB.Bereich", "TB.Wertung"};
    for (int i = 0; i < 4; ++i) {
        out += "\\pard\\intbl\\plain\\f0\\fs" + Num(kRowHalfPoints);
        out += i == 1 ? " " : "\\qc ";
        AppendField(out, names[i]);
        out += "\\cell";
    }
    out += "\\row\n";
}

} // namespace

QString TBListReportValue(const QString& name, const TBListRow* row,
                          const TKtTextbausteine& store) {
    try {
        const QStringView view(name);
        const qsizetype dot = view.indexOf(u'.');
        if (dot >= 0 && view.left(dot) == u"TB") return RowValue(view.mid(dot + 1), row, store);
        return Variable(view, store);
    } catch (const std::exception&) {
        // A value that cannot be found prints as an empty field; the report
        // goes on.
        return {};
    }
}

QByteArray TBListTemplateRtf() {
    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}"
           "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue255;}\n";
    out += "\\paperw" + Num(verbora::WPDinA4Width) + "\\paperh" + Num(verbora::WPDinA4Height) +
           "\\margl" + Num(kMarginLeft) + "\\margr" + Num(kMarginRight) + "\\margt" +
           Num(kMarginTop + 600) + "\\margb" + Num(kMarginBottom + 400) + "\\headery" +
           Num(kHeaderY) + "\\footery" + Num(kFooterY) + "\n";
    // Page header: "Textbausteine  " and the area filter at the left, the
    // program name in bold at the right.
    out += "{\\header\\pard\\plain\\f0\\fs" + Num(kHeaderHalfPoints) + "\\tqr\\tx" +
           Num(kTextWidth) + ' ';
    AppendRtfText(out, QStringLiteral("Textbausteine  "));
    AppendField(out, "TB.ABereich");
    out += "\\tab\\b ";
    AppendField(out, "PName");
    out += "\\b0\\par}\n";
    // Page footer: the collection at the left, the page at the right.
    out += "{\\footer\\pard\\plain\\f0\\fs" + Num(kRowHalfPoints) + "\\brdrt\\brdrs\\brdrw" +
           Num(kThick) + "\\tqr\\tx" + Num(kTextWidth) + ' ';
    AppendRtfText(out, QStringLiteral("Bausteinsammlung Nr. "));
    AppendField(out, "TBBausteinsammlung");
    out += "\\tab ";
    AppendRtfText(out, QStringLiteral("Seite "));
    out += "{\\field{\\*\\fldinst  PAGE }{\\fldrslt 1}}\\par}\n";
    AppendHeadingRow(out);
    AppendModuleRow(out);
    out += "\\pard\\plain\\f0\\fs" + Num(kRowHalfPoints) + "\\par}";
    return out;
}

void BuildTBListTemplate(verbora::TWPSuperMerge& merge) {
    using namespace verbora;
    TWPRTFDataCollectionBase* tpl = merge.Source();
    if (!tpl) return;
    QBuffer rtf;
    rtf.setData(TBListTemplateRtf());
    rtf.open(QIODevice::ReadOnly);
    tpl->LoadFromStream(&rtf, kRtfFormat);
    // Without an editor nothing has made the loaded body the document's
    // body yet.
    tpl->SelectBody();
    // Page header and footer become top-level bands around a group of the
    // body; the body goes back to the top level, and its table becomes the
    // group of the modules: the headings in its header band, shown before
    // the first row and repeated on every page, the module row in its data
    // band.
    TParagraph* outer = merge.ConvertLetterIntoTemplate();
    TParagraph* table = outer ? outer->ChildPar() : nullptr;
    while (table && table->ParagraphType() != wpIsTable)
        table = table->NextPar();
    if (outer) outer->DeleteParagraphKeepChildren();
    if (!table) return;
    TParagraph* group = merge.ConvertTableIntoGroup(table);
    GetParagraphBand(group)->FName = kTBListGroup;
    // The converted table repeats its last row in a footer band: the list
    // has none.
    for (int i = 0; i < 2 && group->LastChild(); ++i) {
        TParagraph* last = group->LastChild();
        if (i == 1 && last->ParagraphType() != wpIsReportFooterBand) break;
        last->DeleteParagraph();
    }
}

int32_t RunTBListReport(const TBListNextRow& next, const TKtTextbausteine& store,
                        verbora::TWPRTFDataCollectionBase& dest) {
    using namespace verbora;
    // The template shares the destination's format tables: what it copies
    // needs no translation.
    TWPRTFDataCollection tpl;
    tpl.SetRTFProps(dest.RTFProps());
    TWPSuperMerge merge;
    merge.SetSourceDest(&tpl, &dest);
    BuildTBListTemplate(merge);
    // The printed list shows values, not fields.
    merge.Options = SuperMergeBit(wpDeleteFieldsInDestination);
    // The row being run and the one after it, read ahead so that a run
    // knows whether it is the last. The fields read the row being run; what
    // the report asks before the first run sees the first row.
    TBListRow now, ahead;
    bool onRow = next(now);
    bool haveAhead = onRow && next(ahead);
    int32_t index = 0; // the run of `now`, from 0
    int32_t runs = 0;
    // One run of the module group per row. The group's runs count up by one
    // from the first, and the rows are stepped along with them.
    merge.BeforeProcessGroup = [&](TWPSuperMerge*, TWPBand* band, int32_t Count,
                                   std::unique_ptr<TWPReportDataObject>&, bool& ProcessGroup,
                                   bool& IsLastRun) {
        if (!band || band->FName != kTBListGroup) return;
        const int32_t wanted = std::max(Count, 1) - 1;
        while (onRow && index < wanted) {
            onRow = haveAhead;
            if (!onRow) break;
            std::swap(now, ahead);
            ++index;
            haveAhead = next(ahead);
        }
        if (!onRow || index != wanted) {
            onRow = false;
            ProcessGroup = false;
            return;
        }
        IsLastRun = !haveAhead;
        ++runs;
    };
    merge.OnMailMergeGetText = [&](void*, const QString& name, TWPMMInsertTextContents* c) {
        c->SetWideStringValue(TBListReportValue(name, onRow ? &now : nullptr, store));
    };
    merge.Execute(true);
    merge.SetSourceDest(nullptr, nullptr);
    return runs;
}

void RunTBListReport(const std::vector<TBListRow>& rows, const TKtTextbausteine& store,
                     verbora::TWPRTFDataCollectionBase& dest) {
    size_t at = 0;
    RunTBListReport(
        [&](TBListRow& row) {
            if (at >= rows.size()) return false;
            row = rows[at++];
            return true;
        },
        store, dest);
}

TTBListQuery::TTBListQuery(TKtTextbausteine& store) : FStore(store) {
    kp::SqlQuery& q = FStore.QY;
    q.Close();
    if (!q.Connection() || !q.Connection()->IsOpen()) return;
    const TTBFilter filter{FStore.ASammlungID, FStore.ABereich, FStore.AWertung};
    q.SetSQL(TBListQuery(filter));
    q.BindInteger(QStringLiteral("ASammlung"), filter.Sammlung);
    if (!filter.Bereich.isEmpty()) q.BindText(QStringLiteral("AFachbereich"), filter.Bereich);
    if (filter.Wertung > 0) q.BindInteger(QStringLiteral("AWertung"), filter.Wertung);
    FOpen = true;
    try {
        q.Open();
    } catch (...) {
        Close();
        throw;
    }
    if (q.Eof()) Close();
}

TTBListQuery::~TTBListQuery() {
    Close();
}

bool TTBListQuery::AtEnd() const {
    return !FOpen || FStore.QY.Eof();
}

bool TTBListQuery::Next(TBListRow& row) {
    if (AtEnd()) return false;
    kp::SqlQuery& q = FStore.QY;
    try {
        row.KZ = q.FieldAsString(QStringLiteral("KZ"));
        row.Text = q.FieldAsString(QStringLiteral("Text"));
        row.Format = q.FieldAsString(QStringLiteral("Format"));
        row.Fachbereich = q.FieldAsString(QStringLiteral("Fachbereich"));
        row.Wertung = int32_t(q.FieldAsInteger(QStringLiteral("Wertung")));
        q.Next();
    } catch (...) {
        FError = std::current_exception();
        Close();
        return false;
    }
    if (q.Eof()) Close();
    return true;
}

void TTBListQuery::Close() {
    if (!FOpen) return;
    FOpen = false;
    FStore.QY.Close();
}

std::vector<TBListRow> TBListRows(TKtTextbausteine& store) {
    std::vector<TBListRow> rows;
    TTBListQuery query(store);
    for (TBListRow row; query.Next(row);)
        rows.push_back(std::move(row));
    if (query.Failed()) std::rethrow_exception(query.Error());
    return rows;
}

int32_t LayOutTBListReport(TTBListQuery& query, const TKtTextbausteine& store,
                           verbora::TWPCustomRtfEdit& editor) {
    editor.Clear();
    int32_t listed = 0;
    if (verbora::TWPRTFDataCollectionBase* dest = editor.RTFData())
        listed =
            RunTBListReport([&query](TBListRow& row) { return query.Next(row); }, store, *dest);
    query.Close();
    // The report's paragraphs are all new and carry their mark for
    // initialisation, so the layout initialises each as it reaches it. A
    // walk marking them all first would read the whole list once more
    // before the layout reads it: at 10,000 modules it no longer stays in
    // the cache between the two.
    editor.ReformatAll(false, false);
    return listed;
}

} // namespace kesto
