/*
 * Runs the tabbed master-data dialog on the global school object that KtSchule() returns. The
 * constructor builds the controls without school values; execute() copies the record into them,
 * shows the dialog modally and, after OK, has WriteBack() copy them back and store the record. The
 * date grid is driven by one table of captions and member pointers, so filling and reading back go
 * through the same rows. Choosing another school year is the exception to this path: it reloads
 * the global record from its data file while the dialog is still open. ShowDialog() and
 * ShowDialogReg() are the entry points and differ in where they save after a confirmed dialog.
 */
#include "app/school/school_data_form.h"

#include "app/shell/dialog_rows.h"

#include "app/school/school_data.h"
#include "app/shell/kt_date.h"
#include "app/shell/kt_options.h"
#include "app/shell/kt_ui.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesto {

namespace {

// Separator of school-year texts. The list entries and the current-year text share it; a stored
// year written with another separator would not be found in the list and would be added as an
// entry of its own.
const QString kSlash = QStringLiteral("/");

// Ties a caption in the grid to the date field of the school record it shows. The member pointer
// lets one loop read or write the fields without naming them.
struct DateRow {
    const char* Event;
    TDateTime TKtSchule::*Field;
};
// The position in this table is the grid row, so reordering it moves captions and dates together.
// It needs exactly kDateRows entries: more do not compile, while fewer leave null pointers at the
// end that FillGrid() and WriteBack() would dereference.
const DateRow kDateRowsTable[TfrmSchuldaten::kDateRows] = {
    {"Erster Schultag 1. HJ", &TKtSchule::DatErsterSchultagHJ1},
    {"Letzter Schultag 1. HJ", &TKtSchule::DatLetzterSchultagHJ1},
    {"Erster Schultag 2. HJ", &TKtSchule::DatErsterSchultagHJ2},
    {"Letzter Schultag 2. HJ", &TKtSchule::DatLetzterSchultagHJ2},
    {"Einschulung", &TKtSchule::DatEinschulung},
    {"Zeugniskonferenz 1. HJ", &TKtSchule::DatZeugniskonferenzHJ1},
    {"Zeugnisausgabe 1. HJ", &TKtSchule::DatZeugnisAusgabeHJ1},
    {"Zeugniskonferenz 2. HJ", &TKtSchule::DatZeugniskonferenzHJ2},
    {"Zeugnisausgabe 2. HJ", &TKtSchule::DatZeugnisAusgabeHJ2},
    {"Zeugnisausgabe Abgänger", &TKtSchule::DatZeugnisausgabeAbgaenger},
    {"Konferenz Schulempfehlungen", &TKtSchule::DatSLEKonferenz},
    {"Ausgabe Schulempfehlungen", &TKtSchule::DatSLEAusgabe},
};

// ShowDialog() puts the name of the data file in place of %1.
const QString kNotSaved =
    QStringLiteral("Die Schuldaten konnten nicht in der Datei %1 gespeichert werden.");

const QString kNoOwnDates = QStringLiteral(
    "Das Einfügen von eigenen Terminen ist in dieser Programmversion nicht vorgesehen.");

// The date column is edited with a date picker; the cell keeps the date
// as text in the program's date pattern.
class DateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The parent passed in is the view's own, which places the editor over the cell. A date edit
    // cannot be empty, so removing a date goes through ClearCurrentDate() instead of this editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        edit->setLocale(QLocale(QLocale::German, QLocale::Germany));
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return edit;
    }
    // The picker starts at the cell's date if the text parses to a day number above 0, otherwise
    // at today. Opening an empty cell and confirming it therefore enters today's date.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        TDateTime d = 0;
        const QString text = index.data().toString();
        QDate date = KtToday();
        if (!text.isEmpty() && TryStrToDateTime(text, d) && d > 0) date = DateTimeToDate(d);
        static_cast<QDateEdit*>(editor)->setDate(date);
    }
    // Writes the date with the same formatter FillGrid() uses, so picked and loaded dates look
    // alike and WriteBack() can parse both the same way.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const QDate date = static_cast<QDateEdit*>(editor)->date();
        model->setData(index, FormatDateOrEmpty(DateToDateTime(date)));
    }
};

// Releasing Delete or Backspace in the grid empties the current date.
class GridKeys : public QObject {
public:
    // The form is the parent and deletes the filter; installEventFilter() does not take ownership.
    GridKeys(TfrmSchuldaten* form) : QObject(form), FForm(form) {}
    // Reacts to the key and still passes the event on to the base class, so the grid handles it as
    // usual. Returning true here would swallow it.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) FForm->ClearCurrentDate();
        }
        return QObject::eventFilter(o, e);
    }

private:
    TfrmSchuldaten* FForm;
};

// A maxLength of 0 leaves Qt's default limit in place. A limit set here also cuts text that the
// program puts in with setText(), not just typed text. The widget has no parent yet; the layout it
// is added to gives it one.
QLineEdit* Edit(int maxLength = 0, const QString& hint = {}) {
    auto* e = new QLineEdit;
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (!hint.isEmpty()) e->setToolTip(hint);
    return e;
}

// Appends a tab and returns its empty form layout through `form`. The constructor passes the same
// variable each time, so rows added after a call land on the page built last, and the order of the
// calls is the order of the tabs. The stretch at the end keeps the rows at the top.
QWidget* Page(QTabWidget* pages, const QString& tab, const QString& heading, QFormLayout*& form) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* title = new QLabel(heading);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    v->addWidget(title);
    form = new QFormLayout;
    v->addLayout(form);
    v->addStretch(1);
    pages->addTab(page, tab);
    return page;
}

// Puts several widgets side by side into one row of a form layout. They get their parent when the
// row is added to a page.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets)
        h->addWidget(w);
    return h;
}

// Selects the entry equal to `text`; a text the list lacks becomes an
// entry of its own, so that confirming keeps it. Empty: no selection.
void SelectOrAdd(QComboBox* box, const QString& text) {
    // Without this a combo box would keep its first entry selected, and a school with no stored
    // state would show \"BB\" and have it written back on OK. With index -1 the current text is
    // empty, so the empty value survives.
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    // The match covers the whole text and respects case: \"nw\" does not find \"NW\" and is added
    // as a separate entry.
    int i = box->findText(text, Qt::MatchExactly);
    if (i < 0) {
        box->addItem(text);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

} // namespace

// The list is built on the first call and then shared, so the returned reference stays valid.
const QStringList& TfrmSchuldaten::Bundeslaender() {
    static const QStringList codes = {"BB", "BE", "BW", "BY", "HB", "HE", "HH", "MV", "NI",
                                      "NW", "RP", "SH", "SL", "SN", "ST", "TH", "--"};
    return codes;
}

// Lists the years from 2000/2001 up to the one after the current school year. With a current start
// year of 2023 the loop runs from 2000 to 2024 and gives 25 entries, the last being \"2024/2025\".
// The std::max keeps at least 2000/2001 in the list if the computed start year is earlier than
// 1999.
QStringList TfrmSchuldaten::SchoolYears() {
    const int current = SchuljahrStartjahr(SchoolYearText(DateToDateTime(KtToday()), kSlash));
    QStringList years;
    for (int y = 2000; y <= std::max(current + 1, 2000); ++y)
        years << QString::number(y) + kSlash + QString::number(y + 1);
    return years;
}

TfrmSchuldaten::TfrmSchuldaten(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral(" Schuldaten"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* v = new QVBoxLayout(this);
    Pages = new QTabWidget;
    v->addWidget(Pages);

    QFormLayout* f = nullptr;
    // --- Hauptdaten ---
    Page(Pages, QStringLiteral("Hauptdaten"), QStringLiteral("Schule - Hauptdaten"), f);
    cbBundesland = new QComboBox;
    cbBundesland->addItems(Bundeslaender());
    lbBundesland = new QLabel;
    f->addRow(QStringLiteral("Bundesland"), Row({cbBundesland, lbBundesland}));
    // This signal also fires when the program changes the selection, but not when the text stays
    // the same. The entries were added before the connection, so \"BB\" is already current at this
    // point without its label; execute() makes up for that.
    connect(cbBundesland, &QComboBox::currentTextChanged, this,
            [this](const QString& code) { lbBundesland->setText(BundeslandText(code)); });
    f->addRow(QStringLiteral("Schulnummer"), eSchulnummer = Edit());
    f->addRow(QStringLiteral("Schulname"), eSchulname1 = Edit());
    f->addRow(QString(), eSchulname2 = Edit());
    f->addRow(QString(), eSchulname3 = Edit());
    f->addRow(QStringLiteral("Straße"), eStrasse = Edit());
    ePLZ = Edit(8);
    ePLZ->setMaximumWidth(70);
    f->addRow(QStringLiteral("PLZ / Ort"), Row({ePLZ, eOrt = Edit()}));
    f->addRow(QStringLiteral("Ortsteil"), eOrtsteil = Edit());
    eTelefon = Edit();
    f->addRow(QStringLiteral("Telefon"),
              Row({eTelefon, new QLabel(QStringLiteral("Fax")), eFax = Edit()}));
    eEMail = Edit();
    f->addRow(QStringLiteral("E-Mail"),
              Row({eEMail, new QLabel(QStringLiteral("Internet")), eInternet = Edit()}));
    eSchulformen = Edit(8);
    btSchulformen = new QToolButton;
    btSchulformen->setText(QStringLiteral("..."));
    btSchulformen->setToolTip(QStringLiteral("Schulformen auswählen"));
    connect(btSchulformen, &QToolButton::clicked, this, [this] { ChooseSchulformen(); });
    f->addRow(QStringLiteral("Schulform"), Row({eSchulformen, btSchulformen}));
    eStufeVon = Edit(8);
    eStufeBis = Edit(8);
    cbGruppenbezeichnung = new QComboBox;
    // Editable, so a school can use a term outside the list. That is why FillControls() may use
    // setCurrentText() here: on a box that is not editable, an unknown text would be ignored.
    cbGruppenbezeichnung->setEditable(true);
    cbGruppenbezeichnung->addItems({"Klasse", "Gruppe", "Lerngruppe"});
    cbGruppenbezeichnung->setToolTip(QStringLiteral("Gruppenbezeichnung"));
    f->addRow(QStringLiteral("Jahrgangsstufen"),
              Row({eStufeVon, new QLabel(QStringLiteral("-")), eStufeBis, cbGruppenbezeichnung}));

    // --- Zusatzdaten ---
    Page(Pages, QStringLiteral("Zusatzdaten"), QStringLiteral("Schule - Zusatzdaten"), f);
    cbLeitungAnrede = new QComboBox;
    // FillControls() selects these by position, 0 for \"Frau\" and 1 for \"Herr\", and splits the
    // stored name after five characters. Another salutation needs changes there too.
    cbLeitungAnrede->addItems({"Frau", "Herr"});
    eLeitungName = Edit(0, QStringLiteral("Name Schulleiter(in)"));
    f->addRow(QStringLiteral("Schulleitung"), Row({cbLeitungAnrede, eLeitungName}));
    f->addRow(QStringLiteral("Schulträger"), eSchultraeger = Edit());
    f->addRow(QStringLiteral("Landkreis"), eLandkreis = Edit());
    f->addRow(QStringLiteral("Aufsichts-/\nSchulbehörde"),
              eBezirksregierung = Edit(0, QStringLiteral("Landesschulbehörde")));
    eUnfallverband = Edit();
    eUnfallverbandNr = Edit(0, QStringLiteral("Unternehmens-Nr des Unfallversicherungsträgers"));
    f->addRow(QStringLiteral("Unfallverband"),
              Row({eUnfallverband, new QLabel(QStringLiteral("Nr.")), eUnfallverbandNr}));
    f->addRow(QStringLiteral("Kontoinhaber"), eKontoInhaber = Edit());
    f->addRow(QStringLiteral("Konto-Nr."), eKontoNr = Edit());
    f->addRow(QStringLiteral("BLZ"), eKontoBLZ = Edit());
    f->addRow(QStringLiteral("Bank"), eKontoBank = Edit());
    f->addRow(QStringLiteral("IBAN"), eKontoIBAN = Edit());
    f->addRow(QStringLiteral("BIC"), eKontoBIC = Edit());

    // --- Briefe ---
    Page(Pages, QStringLiteral("Briefe"), QStringLiteral("Daten für Briefe und Formulare"), f);
    f->addRow(QStringLiteral("Briefkopf"), new QLabel);
    f->addRow(QStringLiteral("Zeile 1"),
              eBriefkopfZ1 = Edit(0, QStringLiteral("Briefkopf Zeile 1")));
    f->addRow(QStringLiteral("Zeile 2"),
              eBriefkopfZ2 = Edit(0, QStringLiteral("Briefkopf Zeile 2")));
    f->addRow(QStringLiteral("Zeile 3"),
              eBriefkopfZ3 = Edit(0, QStringLiteral("Briefkopf Zeile 3")));
    auto* note = new QLabel(QStringLiteral(
        "Tragen Sie hier den Schulnamen ein, wie er in der Kopfzeile von Briefen und "
        "Formularen erscheinen soll."));
    note->setWordWrap(true);
    f->addRow(QString(), note);
    eBriefPostanschrift = new QPlainTextEdit;
    eBriefPostanschrift->setMaximumHeight(70);
    f->addRow(QStringLiteral("Postanschrift"), eBriefPostanschrift);
    f->addRow(QStringLiteral("Adresszeile"),
              eBriefAdresszeile = Edit(0, QStringLiteral("Adresszeile im Fensterbrief")));
    cbBriefUnterschrift = new QComboBox;
    cbBriefUnterschrift->setEditable(true);
    cbBriefUnterschrift->addItems(
        {"Die Schulleiterin", "Der Schulleiter", "Die Rektorin", "Der Rektor"});
    f->addRow(QStringLiteral("Unterschrift"), cbBriefUnterschrift);

    // --- Auswahldaten: the buttons have no action in this version ---
    {
        // Built by hand instead of with Page(), because this tab needs a two-column grid rather
        // than a form layout.
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        auto* title = new QLabel(QStringLiteral("Auswahldaten"));
        QFont tf = title->font();
        tf.setBold(true);
        tf.setPointSize(tf.pointSize() + 2);
        title->setFont(tf);
        g->addWidget(title, 0, 0, 1, 2);
        const char* lines[] = {"Schulformen",
                               "Pflichtfächer (PF)",
                               "Wahlpflichtfächer (WPF)",
                               "Wahlfächer (WF)",
                               "Fachleistungskurse (K)",
                               "Fremdsprachen (FS)",
                               "Herkunftssprachen (HS)",
                               "Förderunterricht / Fördermaßnahmen (FU)",
                               "Religionsunterricht (RU)",
                               "AG / Gruppen / Projekte (AG)",
                               "Ganztagsangebote (GTA)",
                               "Schulabschlüsse"};
        int r = 1;
        for (const char* line : lines) {
            g->addWidget(new QLabel(QString::fromUtf8(line) +
                                    QStringLiteral(" ........................................")),
                         r, 0);
            g->addWidget(new QPushButton(QStringLiteral("Bearbeiten")), r, 1);
            ++r;
        }
        // The title takes row 0 and the twelve captions rows 1 to 12, so r is now 13. Stretching
        // that empty row pushes the others to the top.
        g->setRowStretch(r, 1);
        Pages->addTab(page, QStringLiteral("Auswahldaten"));
    }

    // --- Termine ---
    Page(Pages, QStringLiteral("Termine"), QStringLiteral("Termine"), f);
    cbSchuljahr = new QComboBox;
    cbHalbjahr = new QComboBox;
    // The position carries the meaning: index 0 stands for half-year 1 and index 1 for half-year
    // 2. Both FillControls() and WriteBack() convert by one.
    cbHalbjahr->addItems({"1. Halbjahr", "2. Halbjahr"});
    f->addRow(QStringLiteral("Aktuelles Schuljahr"), Row({cbSchuljahr, cbHalbjahr}));
    // `activated` fires on a choice by the user and not when the program sets the index. With a
    // change signal, filling the box in FillControls() would already trigger SchuljahrChosen() and
    // reload the record.
    connect(cbSchuljahr, &QComboBox::activated, this,
            [this](int i) { SchuljahrChosen(cbSchuljahr->itemText(i)); });
    sgTermine = new QTableWidget(kDateRows, 2);
    sgTermine->setHorizontalHeaderLabels({"Ereignis", "Datum"});
    sgTermine->verticalHeader()->hide();
    sgTermine->verticalHeader()->setDefaultSectionSize(24);
    sgTermine->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    sgTermine->setColumnWidth(1, 110);
    // The view does not take ownership of a delegate, so the grid is given as its parent to have
    // it deleted with the grid.
    sgTermine->setItemDelegateForColumn(1, new DateDelegate(sgTermine));
    sgTermine->setMinimumHeight(330);
    sgTermine->installEventFilter(new GridKeys(this));
    auto* clear = new QAction(QStringLiteral("Datum Löschen"), sgTermine);
    connect(clear, &QAction::triggered, this, [this] { ClearCurrentDate(); });
    sgTermine->addAction(clear);
    sgTermine->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Both cells of a row get an item here, and the other methods rely on it: they call item(r, 1)
    // without a null check. The caption cells lose the editable flag, so just the dates can be
    // changed.
    for (int r = 0; r < kDateRows; ++r) {
        auto* ev = new QTableWidgetItem(QString::fromUtf8(kDateRowsTable[r].Event));
        ev->setFlags(ev->flags() & ~Qt::ItemIsEditable);
        sgTermine->setItem(r, 0, ev);
        auto* date = new QTableWidgetItem;
        date->setTextAlignment(Qt::AlignCenter);
        sgTermine->setItem(r, 1, date);
    }
    btTerminPlus = new QToolButton;
    btTerminPlus->setText(QStringLiteral("+"));
    btTerminPlus->setToolTip(QStringLiteral("Neuen Termine einfügen"));
    connect(btTerminPlus, &QToolButton::clicked, this, [this] { AddDate(); });
    btTerminMinus = new QToolButton;
    btTerminMinus->setText(QStringLiteral("-"));
    btTerminMinus->setToolTip(QStringLiteral("Aktuellen Termin löschen"));
    // The row stays in the grid, since the rows are fixed by the table; its date is emptied.
    connect(btTerminMinus, &QToolButton::clicked, this, [this] { ClearCurrentDate(); });
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(sgTermine);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btTerminPlus);
    buttons->addWidget(btTerminMinus);
    buttons->addStretch(1);
    gridRow->addLayout(buttons);
    f->addRow(gridRow);

    OkCancelRow(this, v, QStringLiteral("&OK"), btOK, btAbbrechen);
    btOK->setToolTip(QStringLiteral("Daten speichern"));
}

// Needs a non-null KtSchule(), which execute() checks first. A control added here needs its
// counterpart in WriteBack(), or edits to it are lost.
void TfrmSchuldaten::FillControls() {
    const TKtSchule& s = *KtSchule();
    SelectOrAdd(cbBundesland, s.bundesland);
    eSchulnummer->setText(s.schulnummer);
    eSchulname1->setText(s.schulname1);
    eSchulname2->setText(s.schulname2);
    eSchulname3->setText(s.schulname3);
    eStrasse->setText(s.strasse);
    ePLZ->setText(s.plz);
    eOrt->setText(s.ort);
    eOrtsteil->setText(s.ortsteil);
    eTelefon->setText(s.Telefon);
    eFax->setText(s.fax);
    eEMail->setText(s.email);
    eInternet->setText(s.internet);
    eSchulformen->setText(s.schulformen);
    eStufeVon->setText(QString::number(s.StufeVon));
    eStufeBis->setText(QString::number(s.StufeBis));
    cbGruppenbezeichnung->setCurrentText(s.Gruppenbezeichnung);
    // Both prefixes are five characters long including the blank, so mid(5, 50) yields up to 50
    // characters of what follows. \"Frau Muster\" selects index 0 and shows \"Muster\"; \"Dr.
    // Muster\" selects no salutation and shows the text whole. WriteBack() joins the parts again.
    if (s.LeitungName.startsWith(u"Frau ") || s.LeitungName.startsWith(u"Herr ")) {
        cbLeitungAnrede->setCurrentIndex(s.LeitungName.startsWith(u"Frau ") ? 0 : 1);
        eLeitungName->setText(s.LeitungName.mid(5, 50));
    } else {
        cbLeitungAnrede->setCurrentIndex(-1);
        eLeitungName->setText(s.LeitungName);
    }
    eSchultraeger->setText(s.schultraeger);
    eLandkreis->setText(s.Landkreis);
    eBezirksregierung->setText(s.bezirksregierung);
    eUnfallverband->setText(s.Unfallverband);
    eUnfallverbandNr->setText(s.UnfallverbandMitgliedsNr);
    eKontoInhaber->setText(s.KontoInhaber);
    eKontoNr->setText(s.KontoNr);
    eKontoBLZ->setText(s.KontoBLZ);
    eKontoBank->setText(s.KontoBank);
    eKontoIBAN->setText(s.KontoIBAN);
    eKontoBIC->setText(s.KontoBIC);
    eBriefkopfZ1->setText(s.BriefkopfZ1);
    eBriefkopfZ2->setText(s.BriefkopfZ2);
    eBriefkopfZ3->setText(s.BriefkopfZ3);
    // Works on a copy because replace() changes the string in place. The record keeps CR LF
    // between lines, the text box works with LF; WriteBack() converts back.
    QString address = s.BriefPostanschrift;
    eBriefPostanschrift->setPlainText(
        address.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    eBriefAdresszeile->setText(s.BriefAdresszeile);
    cbBriefUnterschrift->setCurrentText(s.BriefUnterschrift);
    // Refilled from scratch, so a year that SelectOrAdd() appended earlier does not remain in the
    // list.
    cbSchuljahr->clear();
    cbSchuljahr->addItems(SchoolYears());
    SelectOrAdd(cbSchuljahr, s.Schuljahr);
    // A half-year outside 1 and 2 shows as no selection, and WriteBack() turns that index of -1
    // into 0.
    cbHalbjahr->setCurrentIndex(s.Halbjahr >= 1 && s.Halbjahr <= 2 ? s.Halbjahr - 1 : -1);
}

// Reads the record through the table's member pointers; the grid's text is replaced row by row,
// including dates edited but not yet written back.
void TfrmSchuldaten::FillGrid() {
    const TKtSchule& s = *KtSchule();
    for (int r = 0; r < kDateRows; ++r)
        sgTermine->item(r, 1)->setText(FormatDateOrEmpty(s.*kDateRowsTable[r].Field));
}

// Returns true only after OK and a finished WriteBack(). A missing school object and a cancelled
// dialog both give false, so callers do not save in either case.
bool TfrmSchuldaten::execute() {
    TKtSchule* school = KtSchule();
    if (!school) return false;
    FSchuljahr = school->Schuljahr;
    FillControls();
    FillGrid();
    // Set explicitly because the change signal stays silent when the stored state is the entry
    // already selected, as with \"BB\" in a new form.
    lbBundesland->setText(BundeslandText(cbBundesland->currentText()));
    if (exec() != QDialog::Accepted) return false;
    WriteBack();
    return true;
}

// The order matters: half-year and date fields are read first, the current half-year's dates are
// derived from them, the report card copies those, and saving comes last so that the file gets the
// derived values too.
void TfrmSchuldaten::WriteBack() {
    TKtSchule& s = *KtSchule();
    s.bundesland = cbBundesland->currentText();
    s.schulnummer = eSchulnummer->text();
    s.schulname1 = eSchulname1->text();
    s.schulname2 = eSchulname2->text();
    s.schulname3 = eSchulname3->text();
    s.strasse = eStrasse->text();
    s.plz = ePLZ->text();
    s.ort = eOrt->text();
    s.ortsteil = eOrtsteil->text();
    s.Telefon = eTelefon->text();
    s.fax = eFax->text();
    s.email = eEMail->text();
    s.internet = eInternet->text();
    s.schulformen = eSchulformen->text();
    // toInt() sets `ok` anew on each call. Empty or non-numeric text falls back to grade 1 for the
    // lower and 13 for the upper end: \" 5 \" gives 5, \"abc\" gives 1 or 13.
    bool ok = false;
    const int von = eStufeVon->text().trimmed().toInt(&ok);
    s.StufeVon = ok ? von : 1;
    const int bis = eStufeBis->text().trimmed().toInt(&ok);
    s.StufeBis = ok ? bis : 13;
    s.Gruppenbezeichnung = cbGruppenbezeichnung->currentText();
    // Without a salutation the name stands alone: a leading blank would
    // keep the name from being split again and grow with every OK.
    const QString anrede = cbLeitungAnrede->currentText();
    s.LeitungName = anrede.isEmpty() ? eLeitungName->text() : anrede + u' ' + eLeitungName->text();
    s.schultraeger = eSchultraeger->text();
    s.Landkreis = eLandkreis->text();
    s.bezirksregierung = eBezirksregierung->text();
    s.Unfallverband = eUnfallverband->text();
    s.UnfallverbandMitgliedsNr = eUnfallverbandNr->text();
    s.KontoInhaber = eKontoInhaber->text();
    s.KontoNr = eKontoNr->text();
    s.KontoBLZ = eKontoBLZ->text();
    s.KontoBank = eKontoBank->text();
    s.KontoIBAN = eKontoIBAN->text();
    s.KontoBIC = eKontoBIC->text();
    s.BriefkopfZ1 = eBriefkopfZ1->text();
    s.BriefkopfZ2 = eBriefkopfZ2->text();
    s.BriefkopfZ3 = eBriefkopfZ3->text();
    // The text box returns plain LF line ends, so each becomes exactly one CR LF as the record
    // expects.
    QString address = eBriefPostanschrift->toPlainText();
    s.BriefPostanschrift = address.replace(u'\n', QStringLiteral("\r\n"));
    s.BriefAdresszeile = eBriefAdresszeile->text();
    s.BriefUnterschrift = cbBriefUnterschrift->currentText();

    s.Schuljahr = cbSchuljahr->currentText();
    s.Halbjahr = cbHalbjahr->currentIndex() + 1;
    // An emptied cell becomes 0, the record's value for no date. Other text is parsed as a date.
    for (int r = 0; r < kDateRows; ++r) {
        const QString text = sgTermine->item(r, 1)->text().trimmed();
        s.*kDateRowsTable[r].Field = text.isEmpty() ? 0 : ParseDateShort(text);
    }
    // The four fields without a half-year in their name are copies of the chosen half-year's
    // dates. Any value other than 1, including 0 for no selection, takes those of the second
    // half-year.
    const bool first = s.Halbjahr == 1;
    s.DatErsterSchultagHJ = first ? s.DatErsterSchultagHJ1 : s.DatErsterSchultagHJ2;
    s.DatLetzterSchultagHJ = first ? s.DatLetzterSchultagHJ1 : s.DatLetzterSchultagHJ2;
    s.DatZeugniskonferenz = first ? s.DatZeugniskonferenzHJ1 : s.DatZeugniskonferenzHJ2;
    s.DatZeugnisausgabe = first ? s.DatZeugnisAusgabeHJ1 : s.DatZeugnisAusgabeHJ2;

    // The global report card may be absent. If it exists, it takes over place, issue date and
    // conference date from the values just set, so this must follow the half-year assignments.
    if (TKtZeugnis* z = KtZeugnis()) {
        z->Ausstellungsort = s.ort;
        z->Ausstellungsdatum = s.DatZeugnisausgabe;
        z->Konferenzdatum = s.DatZeugniskonferenz;
    }
    // Writes the INI data file for both entry points. The result is not used here; ShowDialog()
    // saves once more to learn it.
    s.SaveData();
}

// Reloads the record for the chosen year and refreshes the grid alone. The other controls keep
// what the user has typed, and WriteBack() later puts it over the reloaded values.
void TfrmSchuldaten::SchuljahrChosen(const QString& year) {
    TKtSchule* school = KtSchule();
    if (!school) return;
    school->Schuljahr = year;
    FSchuljahr = year;
    // LoadData() takes its argument by reference and clears the record first. Passing
    // school->Schuljahr would let the year be emptied during the call, hence the copy in
    // FSchuljahr.
    school->LoadData(FSchuljahr);
    for (int r = 0; r < kDateRows; ++r)
        sgTermine->item(r, 1)->setText(QString());
    FillGrid();
}

// Shared by the keys, the context menu and the minus button. With no current cell the row is -1
// and nothing happens. Just the cell changes; the record gets its 0 in WriteBack().
void TfrmSchuldaten::ClearCurrentDate() {
    const int r = sgTermine->currentRow();
    if (r >= 0 && r < kDateRows) sgTermine->item(r, 1)->setText(QString());
}

void TfrmSchuldaten::AddDate() {
    KtUi().ShowPlainMessage(kNoOwnDates);
}

// The selection starts from the record's school types, not from text typed into the field. The
// choice goes into the field alone and reaches the record through WriteBack().
void TfrmSchuldaten::ChooseSchulformen() {
    TKtOptions* options = KtOptions();
    TKtSchule* school = KtSchule();
    if (!options || !school) return;
    const QString chosen =
        options->DLGAuswahldatenToString(QStringLiteral("SCHULFORM"), school->schulformen, true);
    // \"{EMPTY}\" is a marker in the answer, not a value to show; the record's own text appears in
    // its place.
    eSchulformen->setText(chosen == u"{EMPTY}" ? school->schulformen : chosen);
}

// Works on the global school, whichever object it is called on. The pointer is fetched again after
// the modal dialog instead of being kept across it. Cancelling skips both the save and the
// message.
void TKtSchule::ShowDialog() {
    // Released on every way out, also when an error passes.
    auto form = std::make_unique<TfrmSchuldaten>(QApplication::activeWindow());
    // A confirmed form whose data did not reach the file says so: the next
    // start would read the old data.
    if (form->execute() && KtSchule() && !KtSchule()->SaveData())
        KtUi().ShowErrorMessage(kNotSaved.arg(KtSchule()->datafile));
}

// WriteBack() has already written the data file by the time execute() returns true; this adds the
// smaller registry record. SaveDataReg() reports errors as an exception, which passes to the
// caller while the form is still released.
void TKtSchule::ShowDialogReg() {
    auto form = std::make_unique<TfrmSchuldaten>(QApplication::activeWindow());
    if (form->execute() && KtSchule()) KtSchule()->SaveDataReg();
}

} // namespace kesto
