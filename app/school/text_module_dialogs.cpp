/*
 * Runs three modal dialogs over one TKtTextbausteine store: typing module codes, ticking modules
 * in a filtered list, and editing a single module. Each keeps a reference to the store, which
 * therefore has to outlive it. The pick window writes its filters into ASammlungID, ABereich and
 * AWertung and refills its grid from them. The editor shows the store's ABaustein and writes the
 * fields back into it before saving. Window position and font size are kept in function-local
 * statics, so they carry over from one dialog object to the next.
 */
#include "app/school/text_module_dialogs.h"

#include "app/school/text_modules.h"
#include "app/shell/kt_prog.h"
#include "app/shell/kt_text.h"
#include "platform/sql_connection.h"
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace kesto {

namespace kp = kesto::platform;

namespace {

// Lives for the program run: where the last pick window was closed and the
// font size the editor used last.
std::optional<QRect>& LastSelectBounds() {
    static std::optional<QRect> bounds;
    return bounds;
}
// 0 means that no editor has been closed yet; TfrmTBEditEx::Execute then falls back to size 10.
int& LastEditorFontSize() {
    static int size = 0;
    return size;
}

// The pick window created last, or null. The constructor sets it and the destructor clears it; the
// pointer does not own the window.
TfrmTBSelect*& CurrentSelect() {
    static TfrmTBSelect* window = nullptr;
    return window;
}

QString CollectionText(const TKtTextbausteine& store) {
    return QStringLiteral("[Bausteinsammlung Nr. ") + QString::number(store.ASammlungID) + u']';
}

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter, so both have
// to be tested.
bool IsEnter(const QKeyEvent* k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// Serves both as the entry shown in the filter boxes and as the text compared against to recognise
// "no filter", so the two cannot drift apart.
const QString kAlle = QStringLiteral("<alle>");

} // namespace

// --- key rules --------------------------------------------------------------------

QChar TBNummerKeyChar(QChar c) {
    // Maps separators to the "+" that joins codes. The range 9 to 42 takes in tab (9), space (32)
    // and "*" (42). "+" itself is 43 and comes back unchanged, as do backspace (8), digits and
    // letters; the caller reads an unchanged character as "nothing to replace".
    const char16_t u = c.unicode();
    if (u == u',' || u == u'-' || u == u'.' || u == u'/' || (u >= 9 && u <= 42)) return u'+';
    return c;
}

bool TBCodeKeyAccepted(QChar c) {
    // Accepts backspace, ASCII letters and digits, the underscore and the Latin-1 stretches from Ä
    // to Ü and from ä to ü, plus ß. The stretches include what lies between, so É (0xC9) passes
    // too. "+" is refused, because it separates codes when several are joined.
    const char16_t u = c.unicode();
    return u == 8 || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z') || u == u'_' || (u >= 0x00C4 && u <= 0x00DC) || u == 0x00DF ||
           (u >= 0x00E4 && u <= 0x00FC);
}

int TBRatingKey(int qtKey) {
    // Gives the digit itself, so Key_7 yields 7, and -1 for other keys. 0 is a valid result, so
    // callers have to test for >= 0 and not for a nonzero value.
    return qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9 ? qtKey - Qt::Key_0 : -1;
}

// --- code entry -------------------------------------------------------------------

TfrmTBNummer::TfrmTBNummer(TKtTextbausteine& store, QWidget* parent)
    : QDialog(parent), FStore(store) {
    setWindowTitle(QStringLiteral("Textbaustein einfügen"));
    auto* layout = new QVBoxLayout(this);
    lbSammlung = new QLabel(this);
    edTBCode = new QLineEdit(this);
    lbHint =
        new QLabel(QStringLiteral("Mehrere Bausteine mit \"+\" verbinden, z. B. 12+13+a"), this);
    lbHint->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addWidget(lbSammlung);
    layout->addWidget(edTBCode);
    layout->addWidget(lbHint);
    layout->addLayout(buttons);
    resize(320, 150);
    // The dialog sees the keys of the field before the field does, which lets eventFilter turn
    // separators into "+" and take Enter itself.
    edTBCode->installEventFilter(this);
    connect(edTBCode, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnOK->setEnabled(!t.isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmTBNummer::execute() {
    // clear() emits textChanged only if there was text to remove. With an empty field the handler
    // that disables the button would not run, so the button is disabled by hand.
    btnOK->setEnabled(false);
    edTBCode->clear();
    btnOK->setEnabled(false);
    lbSammlung->setText(QStringLiteral("Bausteinsammlung Nr. ") +
                        QString::number(FStore.ASammlungID));
    edTBCode->setFocus();
    // True says only that the dialog was accepted. Enter accepts an empty field as well, so
    // edTBCode may be empty even then.
    return exec() == QDialog::Accepted;
}

bool TfrmTBNummer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edTBCode && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Enter takes what is there, an empty field too.
        if (IsEnter(k)) {
            accept();
            return true;
        }
        const QString t = k->text();
        // A character that the key rule changes is a separator: insert() puts "+" at the cursor,
        // in place of any selection, and returning true keeps the original character out of the
        // field.
        if (t.size() == 1 && TBNummerKeyChar(t[0]) != t[0]) {
            edTBCode->insert(QStringLiteral("+"));
            return true;
        }
        // Reached when Tab arrives without its text "\t", which the test above would have caught.
        // Handling it here stops Tab from moving the focus out of the field.
        if (k->key() == Qt::Key_Tab) {
            edTBCode->insert(QStringLiteral("+"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- pick window ------------------------------------------------------------------

TfrmTBSelect::TfrmTBSelect(TKtTextbausteine& store, QWidget* parent)
    : QDialog(parent), FStore(store) {
    // A newer window simply takes the place of an older one here; the destructor allows for that.
    CurrentSelect() = this;
    setWindowTitle(QStringLiteral("Textbausteine auswählen"));
    setSizeGripEnabled(true);
    setMinimumSize(460, 250);
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    cbSammlung = new QComboBox(this);
    lbBereich = new QLabel(this);
    cbBereich = new QComboBox(this);
    cbWertung = new QComboBox(this);
    // Position equals rating in this box: "<alle>" sits at 0 and the ratings 1 to 9 follow. Other
    // code relies on this and uses the index directly as AWertung.
    cbWertung->addItem(kAlle);
    for (int i = 1; i <= 9; ++i)
        cbWertung->addItem(QString::number(i));
    cbBereich->setMinimumContentsLength(12);
    filters->addWidget(new QLabel(QStringLiteral("Bausteinsammlung "), this));
    filters->addWidget(cbSammlung);
    filters->addStretch();
    filters->addWidget(lbBereich);
    filters->addWidget(cbBereich);
    filters->addWidget(new QLabel(QStringLiteral("Wertungsstufe"), this));
    filters->addWidget(cbWertung);
    sgTB = new QTableWidget(0, 4, this);
    sgTB->setWordWrap(true);
    sgTB->verticalHeader()->hide();
    sgTB->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTB->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto* buttons = new QHBoxLayout;
    btnHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btnUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(btnCancel);
    layout->addLayout(filters);
    layout->addWidget(sgTB, 1);
    layout->addLayout(buttons);

    // Placement: by rule the first time in a run, else where the last was.
    if (const auto& last = LastSelectBounds()) {
        setGeometry(*last);
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        const int w = 600;
        const int h = std::max(minimumHeight(), s.height() - 100);
        // Places the window at the right edge with a gap of 5 pixels. On a screen of 1920 by 1080
        // starting at 0, right() is 1919, so x = 1919 + 1 - 5 - 600 = 1315 and the height is 1080
        // - 100 = 980. On a low screen the minimum height wins.
        setGeometry(s.right() + 1 - 5 - w, s.top(), w, h);
    }
    // The collections, "1" always among them.
    QStringList collections = FStore.Sammlungen;
    if (!collections.contains(QStringLiteral("1"))) collections.prepend(QStringLiteral("1"));
    cbSammlung->addItems(collections);
    const int at = cbSammlung->findText(QString::number(FStore.ASammlungID));
    cbSammlung->setCurrentIndex(at >= 0 ? at : 0);
    cbWertung->setCurrentIndex(0);
    // A failure here is shown but does not stop the window from opening; the grid is filled
    // afterwards with whatever areas the store holds.
    try {
        FStore.SetFachbereiche();
    } catch (const std::exception& e) {
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    FillGridGuarded();
    lbBereich->setText(FStore.Gruppenbezeichnung);

    // The activated signal comes only from the user's choice, not from setCurrentIndex. FillGrid
    // can therefore set the filter boxes without setting off another fill.
    connect(cbSammlung, &QComboBox::activated, this, [this](int) {
        bool ok = false;
        const int n = cbSammlung->currentText().toInt(&ok);
        // A collection entry that is not a number selects collection 1.
        FStore.ASammlungID = ok ? n : 1;
        try {
            FStore.SetFachbereiche();
        } catch (const std::exception& e) {
            kp::ShowErrorMessage(QString::fromUtf8(e.what()));
        }
        FillGridGuarded();
    });
    connect(cbBereich, &QComboBox::activated, this, [this](int) {
        const QString t = cbBereich->currentText();
        // An empty ABereich means "no area filter"; FillGrid then leaves the condition out of the
        // query.
        FStore.ABereich = t == kAlle ? QString() : t;
        FillGridGuarded();
    });
    connect(cbWertung, &QComboBox::activated, this, [this](int index) {
        FStore.AWertung = index;
        FillGridGuarded();
    });
    // Rows follow the width of the text column: resizing the window
    // re-sizes them to their contents.
    connect(sgTB->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int) {
                // The header stretches its sections in steps; the rows are
                // sized once it is done.
                if (section != 2 || FFilling || FRowsPending) return;
                // Dragging the edge sends many signals in a row. The flag lets only the first
                // start a timer, and the timer of 0 ms runs once control is back in the event
                // loop, so the rows are measured once for the final width. Passing this as context
                // drops the call if the window is destroyed first.
                FRowsPending = true;
                QTimer::singleShot(0, this, [this] {
                    FRowsPending = false;
                    if (sgTB->rowCount() > 0) sgTB->resizeRowsToContents();
                });
            });
    connect(sgTB, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ChooseRow(row); });
    connect(btnUebernehmen, &QPushButton::clicked, this, [this] {
        // The codes have to be collected before accept(), since execute() looks at aTBCode as soon
        // as exec() returns.
        aTBCode = GetTBCode();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
    // Has to come after the widgets have been created, because it installs the filter only on
    // children that exist at this moment.
    WatchKeys();
}

TfrmTBSelect::~TfrmTBSelect() {
    // Only the window still registered clears the pointer. If a second one was created meanwhile,
    // destroying the first must not make Current() return null.
    if (CurrentSelect() == this) CurrentSelect() = nullptr;
}

TfrmTBSelect* TfrmTBSelect::Current() {
    return CurrentSelect();
}

void TfrmTBSelect::ForgetBounds() {
    // With no stored position, the next window is placed by the screen rule in the constructor
    // again.
    LastSelectBounds().reset();
}

void TfrmTBSelect::WatchKeys() {
    // Key events go to the widget with the focus, so a filter on the dialog alone would miss keys
    // that a child consumes. Watching the children too lets the rating digits work wherever the
    // focus is.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool TfrmTBSelect::execute() {
    aTBCode.clear();
    // Accepting with no row ticked leaves aTBCode empty and counts as no choice, just like
    // cancelling. The clear() above keeps codes from an earlier run out of the result.
    return exec() == QDialog::Accepted && !aTBCode.isEmpty();
}

void TfrmTBSelect::FillGridGuarded() {
    // A database error reaches the error display; the window stays.
    try {
        FillGrid();
    } catch (const std::exception& e) {
        // An exception can leave FillGrid between switching these two and switching them back.
        // Without the reset the grid would stay unpainted and the handler for column widths would
        // go on ignoring changes.
        sgTB->setUpdatesEnabled(true);
        FFilling = false;
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// Works in three stages: bring the filter boxes and the store into agreement, read all matching
// rows into memory, then rebuild the grid. Callers go through FillGridGuarded, since the query may
// throw.
void TfrmTBSelect::FillGrid() {
    if (FStore.ASammlungID < 0) FStore.ASammlungID = 1;
    // The subject areas, the current one added when no module has it.
    cbBereich->clear();
    cbBereich->addItem(kAlle);
    cbBereich->addItems(FStore.Bereiche);
    QPalette pal = lbBereich->palette();
    if (!FStore.ABereich.isEmpty()) {
        if (cbBereich->findText(FStore.ABereich) < 0) cbBereich->addItem(FStore.ABereich);
        cbBereich->setCurrentIndex(cbBereich->findText(FStore.ABereich));
        // A red label shows that an area filter is narrowing the list; black means all areas.
        pal.setColor(QPalette::WindowText, Qt::red);
    } else {
        cbBereich->setCurrentIndex(0);
        pal.setColor(QPalette::WindowText, Qt::black);
    }
    lbBereich->setPalette(pal);
    cbWertung->setCurrentIndex(std::clamp(FStore.AWertung, 0, 9));
    // Writes the limited value back, so that the query below and the box use the same rating: a
    // stored 12 is shown as 9 and also searched as 9.
    FStore.AWertung = cbWertung->currentIndex();
    FStore.ABereich = cbBereich->currentText() == kAlle ? QString() : cbBereich->currentText();

    struct Row {
        int64_t ID;
        QString Code, Text, Area;
        int Rating;
    };
    std::vector<Row> rows;
    kp::SqlQuery q(FStore.QY.Connection());
    // Without an open connection rows stays empty, and the window then shows neither grid nor
    // header.
    if (q.Connection() && q.Connection()->IsOpen()) {
        QString sql = QStringLiteral("SELECT * FROM Textbausteine WHERE SammlungID=:SammlungID");
        // Each optional condition is added under the same test that guards its Bind call below.
        // The two have to change together, or a parameter would be left unbound or bound without a
        // place in the SQL.
        if (!FStore.ABereich.isEmpty()) sql += QStringLiteral("\nAND Fachbereich = :Fachbereich");
        if (FStore.AWertung > 0) sql += QStringLiteral("\nAND Wertung = :Wertung");
        sql += QStringLiteral("\nORDER BY Fachbereich, KZ, POS");
        q.SetSQL(sql);
        q.BindInteger(QStringLiteral("SammlungID"), FStore.ASammlungID);
        if (!FStore.ABereich.isEmpty()) q.BindText(QStringLiteral("Fachbereich"), FStore.ABereich);
        if (FStore.AWertung > 0) q.BindInteger(QStringLiteral("Wertung"), FStore.AWertung);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            Row r;
            r.ID = q.FieldAsInteger(QStringLiteral("ID"));
            r.Code = q.FieldAsString(QStringLiteral("KZ"));
            r.Text = q.FieldAsString(QStringLiteral("Text"));
            r.Area = q.FieldAsString(QStringLiteral("Fachbereich"));
            r.Rating = int(q.FieldAsInteger(QStringLiteral("Wertung")));
            const QString format = q.FieldAsString(QStringLiteral("Format"));
            // Formatted modules would show raw markup, so the grid gets a placeholder: code "a12"
            // becomes "[Textblock] a12". The text is searched as well, which catches markup in
            // records whose Format field does not name it.
            if (format == u"RTF" || format == u"VRB" ||
                r.Text.contains(QStringLiteral("<!Verbora_Format")) ||
                r.Text.contains(QStringLiteral("{\\rtf1")))
                r.Text = QStringLiteral("[Textblock] ") + r.Code;
            rows.push_back(std::move(r));
        }
        q.Close();
    }
    // The rows are all read: only now the grid changes, so that a failed
    // query leaves the window with the entries it showed.
    FFilling = true;
    sgTB->setUpdatesEnabled(false);
    sgTB->clearContents();
    sgTB->setRowCount(0);
    sgTB->setHorizontalHeaderLabels({QStringLiteral("M"), QStringLiteral("Kürzel"),
                                     QStringLiteral("Text"), FStore.Gruppenbezeichnung});
    sgTB->setRowCount(int(rows.size()));
    const Qt::ItemFlags readOnly = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    for (int i = 0; i < int(rows.size()); ++i) {
        const Row& r = rows[size_t(i)];
        auto* check = new QTableWidgetItem;
        check->setFlags(readOnly | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        // Keeps the database ID with the row, since the visible columns hold only code, text and
        // area.
        check->setData(Qt::UserRole, qlonglong(r.ID));
        check->setTextAlignment(Qt::AlignCenter);
        sgTB->setItem(i, 0, check);
        auto* code = new QTableWidgetItem(r.Code);
        code->setFlags(readOnly);
        sgTB->setItem(i, 1, code);
        auto* text = new QTableWidgetItem(r.Text);
        text->setFlags(readOnly);
        sgTB->setItem(i, 2, text);
        // A rating is appended to the area, so "Deutsch" with rating 3 reads "Deutsch.3". Rating 0
        // means unrated and shows the area alone.
        auto* area = new QTableWidgetItem(r.Rating != 0 ? r.Area + u'.' + QString::number(r.Rating)
                                                        : r.Area);
        area->setFlags(readOnly);
        area->setTextAlignment(Qt::AlignCenter);
        sgTB->setItem(i, 3, area);
    }
    const bool any = !rows.empty();
    sgTB->horizontalHeader()->setVisible(any);
    btnUebernehmen->setEnabled(any);
    if (any) {
        // A little room, so that a code or "area.rating" never wraps.
        for (int col : {0, 1, 3}) {
            sgTB->resizeColumnToContents(col);
            sgTB->setColumnWidth(col, sgTB->columnWidth(col) + 8);
        }
        // Row heights depend on how the text wraps, so the rows are sized after the other columns
        // have taken their width.
        sgTB->resizeRowsToContents();
    }
    sgTB->setVisible(any);
    sgTB->setUpdatesEnabled(true);
    setWindowTitle(QStringLiteral("Textbausteine auswählen  ") + CollectionText(FStore));
    FFilling = false;
}

// Walks the grid from top to bottom, so the codes come in list order and not in the order of
// ticking. Besides building the result it reports each ticked text to the store's list of recent
// modules. Calling it twice for one choice would report the texts twice.
QString TfrmTBSelect::GetTBCode() {
    QString codes;
    for (int i = 0; i < sgTB->rowCount(); ++i) {
        const QTableWidgetItem* check = sgTB->item(i, 0);
        if (!check || check->checkState() != Qt::Checked) continue;
        codes = JoinText(codes, sgTB->item(i, 1)->text(), QStringLiteral("+"));
        FStore.ListeLetzteBausteineAdd(sgTB->item(i, 2)->text());
    }
    return codes;
}

void TfrmTBSelect::ChooseRow(int row) {
    // Enter in a grid without a current row passes -1, which ends here.
    if (row < 0 || row >= sgTB->rowCount()) return;
    // Ticks the chosen row and then collects all ticked rows, so a double click also takes along
    // modules ticked before it.
    sgTB->item(row, 0)->setCheckState(Qt::Checked);
    aTBCode = GetTBCode();
    accept();
}

bool TfrmTBSelect::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        // Acts on the release of a digit key: 4 shows only modules rated 4, and 0 lifts the rating
        // filter. FillGrid then moves the rating box to match.
        const int rating = TBRatingKey(static_cast<QKeyEvent*>(event)->key());
        // Typed into a box that takes text, a digit is text.
        if (rating >= 0 && !qobject_cast<QLineEdit*>(watched)) {
            FStore.AWertung = rating;
            FillGridGuarded();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && watched == sgTB) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Enter in the grid takes the current row. Returning true keeps the key from travelling on
        // to the dialog, where it could press a default button.
        if (IsEnter(k)) {
            ChooseRow(sgTB->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmTBSelect::done(int result) {
    // accept() and reject() both end in done(), so the position is remembered however the window
    // is closed. geometry() leaves out the window frame, as setGeometry() in the constructor does,
    // so the window does not creep from one opening to the next.
    LastSelectBounds() = geometry();
    QDialog::done(result);
}

void TfrmTBSelect::ShowHelp() {
    ShowTaskMessage(
        this, QStringLiteral("Textbausteine aus Liste auswählen"),
        QStringLiteral(
            "<b>Einzelbaustein einfügen:</b><br><br>Auswahl durch Doppelklick auf den gewünschten "
            "Textbaustein<br><br><b>Mehrere Bausteine gleichzeitig einfügen:</b><br><br>Gewünschte "
            "Textbausteine in der Spalte <B>M</B> ankreuzen und auf den Schalter "
            "<i>Übernehmen</i> klicken<br><br><br>Über die Auswahlfelder <i>Fachbereich</i> und "
            "<i>Wertungsstufe</i> lässt sich die Liste auf bestimmte Bausteingruppen "
            "einschränken.<br><br>(Das Textbausteinfenster lässt sich mit der Maus vergrößern und "
            "verschieben)"),
        QStringLiteral("I"));
}

void TfrmTBSelect::lbSammlungIDClick() {
    ShowTaskMessage(this, QStringLiteral("Baustensammlung auswählen"),
                    QStringLiteral("Sie können mehrere getrennte Sammlungen mit Textbausteinen "
                                   "anlegen.<br><br>Die jeweils aktuelle Sammlung können Sie im "
                                   "Textbausteinbearbeitungsfenster auswählen."),
                    QStringLiteral("I"));
}

// --- module editor ----------------------------------------------------------------

const std::vector<std::pair<QString, QStringList>>& TfrmTBEditEx::VariableMenu() {
    // Built on the first call and shared afterwards. "-" stands for a separator line; the other
    // entries are both menu caption and inserted text, so changing the spelling here changes what
    // ends up in a module. An entry with a slash is a choice by gender: "<Er/Sie>" gives "Er" for
    // male and "Sie" otherwise.
    static const std::vector<std::pair<QString, QStringList>> menu = {
        {QStringLiteral("Schüler"),
         QString::fromUtf8("<Schülername>|<Schülervorname>|<Schülervorname1>|<Schülernames>|"
                           "<Schülervornames>|<SchülerGeburtsjahr>|<SchülerGeburtsdatum>|"
                           "<SchülerGeburtsort>|<SchülerSchulform>|<SchülerStufe>|"
                           "<SchülerNeueStufe>|<SchülerKlasse>|<SchülerEinschuljahr>|"
                           "<SchülerZugangdatum>|<SchülerAbgangdatum>|<SchülerAbgangjahr>|"
                           "<SchülerZugangjahr>|<SchülerAbschluss>|<SchülerAusbildungsberuf>|-|"
                           "<Er/Sie>|<Sein/Ihr>|<Text-Junge/Text-Mädchen>")
             .split(u'|')},
        {QStringLiteral("Schule"),
         QString::fromUtf8("<Schuljahr>|<Halbjahr>|<DatumZeugniskonferenz>|"
                           "<DatumZeugnisausgabe>|<Unterrichtsbeginn>|<Elternsprechtag>|-|"
                           "<Schulname1>|<Schulname2>|<Schulname3>|<SchuleStrasse>|<SchulePLZ>|"
                           "<SchuleOrt>|<SchuleTelefon>|<SchuleEMail>|<SchuleInternet>")
             .split(u'|')},
        {QStringLiteral("Datum"), QStringList{"<Datum>", "<Jahr>", "<Monat>", "<Tag>"}},
    };
    return menu;
}

TfrmTBEditEx::TfrmTBEditEx(TKtTextbausteine& store, QWidget* parent)
    : QDialog(parent), FStore(store) {
    setWindowTitle(QStringLiteral("Textbaustein bearbeiten"));
    setMinimumSize(460, 300);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    edCode = new QLineEdit(this);
    edSammlung = new QLineEdit(this);
    edSammlung->setMaximumWidth(70);
    lbBereich = new QLabel(this);
    cbBereich = new QComboBox(this);
    // Editable, so that an area no module has used yet can be typed in.
    cbBereich->setEditable(true);
    cbBereich->setMinimumContentsLength(12);
    cbWertung = new QComboBox(this);
    // Index and rating agree here as well, but position 0 is the plain rating 0 and not "all".
    for (int i = 0; i <= 9; ++i)
        cbWertung->addItem(QString::number(i));
    auto* codeBox = new QVBoxLayout;
    codeBox->addWidget(new QLabel(QStringLiteral("Kürzel"), this));
    codeBox->addWidget(edCode);
    auto* collectionBox = new QVBoxLayout;
    collectionBox->addWidget(
        new QLabel(QStringLiteral("Nr. der Bausteinsammlung (1...9999)"), this));
    collectionBox->addWidget(edSammlung);
    auto* areaBox = new QVBoxLayout;
    areaBox->addWidget(lbBereich);
    areaBox->addWidget(cbBereich);
    auto* ratingBox = new QVBoxLayout;
    ratingBox->addWidget(new QLabel(QStringLiteral("Wertung"), this));
    ratingBox->addWidget(cbWertung);
    top->addLayout(codeBox);
    top->addLayout(collectionBox);
    top->addLayout(areaBox);
    top->addLayout(ratingBox);
    edText = new QPlainTextEdit(this);
    auto* bottom = new QHBoxLayout;
    btnVariable = new QPushButton(QStringLiteral("Textvariable einfügen"), this);
    sbFontSize = new QSpinBox(this);
    sbFontSize->setRange(8, 30);
    btnNeu = new QPushButton(QStringLiteral("Neu"), this);
    btnNeu->hide();
    btnSave = new QPushButton(QStringLiteral("Speichern"), this);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    bottom->addWidget(btnVariable);
    bottom->addWidget(new QLabel(QStringLiteral("Schriftgröße"), this));
    bottom->addWidget(sbFontSize);
    bottom->addStretch();
    bottom->addWidget(btnNeu);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    layout->addLayout(top);
    layout->addWidget(edText, 1);
    layout->addLayout(bottom);
    resize(640, 420);

    pmVariablen = new QMenu(QStringLiteral("Textvariable einfügen"), this);
    for (const auto& [title, entries] : VariableMenu()) {
        QMenu* sub = pmVariablen->addMenu(title);
        for (const QString& entry : entries) {
            if (entry == u"-") {
                sub->addSeparator();
                continue;
            }
            QAction* a = sub->addAction(entry);
            // The lambda holds its own copy of entry, since it runs long after the loop variable
            // is gone.
            connect(a, &QAction::triggered, this, [this, entry] { InsertVariable(entry); });
        }
    }
    edCode->installEventFilter(this);
    connect(edCode, &QLineEdit::textChanged, this, [this] { UpdateSave(); });
    connect(edText, &QPlainTextEdit::textChanged, this, [this] { UpdateSave(); });
    connect(cbWertung, &QComboBox::currentIndexChanged, this, [this] { UpdateSave(); });
    connect(sbFontSize, &QSpinBox::valueChanged, this, [this](int v) { ApplyFontSize(v); });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnVariable, &QPushButton::clicked, this, [this] { ShowVariableMenu(); });
    connect(btnNeu, &QPushButton::clicked, this, [this] {
        // Clearing the fields alone would still save over the module that was opened; setting
        // FTBID to kNew makes the next save create a new one.
        FTBID = kNew;
        edCode->clear();
        edText->clear();
        setWindowTitle(QStringLiteral("Neuen Textbaustein anlegen"));
        edCode->setFocus();
    });
}

void TfrmTBEditEx::ApplyFontSize(int size) {
    QFont f = edText->font();
    f.setPointSize(size);
    edText->setFont(f);
}

void TfrmTBEditEx::UpdateSave() {
    // Checks the same two conditions as Save(), so the button is enabled only when a save would be
    // attempted.
    btnSave->setEnabled(!edCode->text().isEmpty() && !edText->toPlainText().isEmpty());
}

// Expects the module to show in FStore.ABaustein. A negative aTBID stands for a new module, others
// name the one to change. OnlyTextChange locks the code and hides area and rating, but Save()
// still reads the hidden boxes, so they are filled in either case. True is returned only after an
// accepted dialog with code and text present.
bool TfrmTBEditEx::Execute(int32_t aTBID, bool OnlyTextChange) {
    FTBID = aTBID;
    const QString collection = QStringLiteral("   ") + CollectionText(FStore);
    setWindowTitle(aTBID < 0 ? QStringLiteral("Neuen Textbaustein anlegen") + collection
                             : QStringLiteral("Textbaustein ") + QString::number(aTBID) +
                                   QStringLiteral(" ändern") + collection);
    lbBereich->setText(FStore.Gruppenbezeichnung);
    edCode->setReadOnly(OnlyTextChange);
    cbBereich->setVisible(!OnlyTextChange);
    lbBereich->setVisible(!OnlyTextChange);
    cbWertung->setVisible(!OnlyTextChange);
    const int remembered = LastEditorFontSize();
    const int size = remembered > 10 && remembered < 30 ? remembered : 10;
    sbFontSize->setValue(size);
    // setValue() sends no signal if the value stays the same, so the font is set directly as well.
    ApplyFontSize(size);
    TKtTextbaustein& rec = FStore.ABaustein;
    edSammlung->setText(QString::number(rec.SammlungID));
    cbBereich->clear();
    cbBereich->addItems(FStore.Bereiche);
    // A module made from existing text keeps the text but needs a code of its own. With the code
    // empty, the save button stays disabled until one is typed.
    if (FTBID == kNewFromText) rec.Code.clear();
    edCode->setText(rec.Code);
    edText->setPlainText(rec.Text);
    if (FTBID < 0) {
        cbBereich->setEditText(FStore.ABereich);
        cbWertung->setCurrentIndex(std::clamp(FStore.AWertung, 0, 9));
    } else {
        cbBereich->setEditText(rec.Bereich);
        cbWertung->setCurrentIndex(std::clamp(rec.Wertung, 0, 9));
    }
    if (!FStore.Bereiche.isEmpty())
        cbBereich->setEditText(FStore.Bereiche.contains(rec.Bereich) ? rec.Bereich : QString());
    // The text signals fire only on a change, so the button state is worked out once more for the
    // values just loaded.
    UpdateSave();
    edText->setFocus();
    const int result = exec();
    // Stored after cancelling too, so the next editor opens with the size last used.
    LastEditorFontSize() = sbFontSize->value();
    if (edCode->text().isEmpty() || edText->toPlainText().isEmpty()) return false;
    return result == QDialog::Accepted;
}

void TfrmTBEditEx::Save() {
    const QString code = edCode->text();
    const QString text = edText->toPlainText();
    // Never a module without code or text.
    if (code.isEmpty() || text.isEmpty()) return;
    // The record in the store is filled before the save is tried. If saving fails, it already
    // holds the typed values and no longer the loaded ones.
    TKtTextbaustein& rec = FStore.ABaustein;
    bool ok = false;
    const int n = edSammlung->text().trimmed().toInt(&ok);
    // Blank or non-numeric input falls back to collection 1; " 12 " is trimmed and gives 12.
    rec.SammlungID = ok ? n : 1;
    rec.Code = code;
    rec.Text = text;
    rec.Bereich = cbBereich->currentText();
    rec.Wertung = cbWertung->currentIndex();
    // The format follows from the content on each save, using the same marker that FillGrid looks
    // for when it replaces formatted text with a placeholder.
    rec.Format = text.contains(QStringLiteral("{\\rtf1")) ? QStringLiteral("RTF") : QString();
    bool saved = false;
    // ESqlAbort has its own handler ahead of the general one, so that the user does not get a
    // second message for the same event.
    try {
        saved = FStore.ABausteinSaveID(FTBID);
    } catch (const kp::ESqlAbort&) {
        // Said in German by the data module as it happened (a busy file
        // whose wait the user cancelled); the window stays open with what
        // was typed.
        return;
    } catch (const std::exception& e) {
        // The window stays open with what was typed.
        kp::ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }
    // If the store reports false without throwing, the window also stays open and nothing typed is
    // lost.
    if (saved) accept();
}

// Inserts at the cursor and replaces a selection. The focus goes back to the text so that typing
// can continue right after the variable.
void TfrmTBEditEx::InsertVariable(const QString& caption) {
    edText->insertPlainText(caption);
    edText->document()->setModified(true);
    edText->setFocus();
    UpdateSave();
}

// The menu's own height is subtracted so that its lower edge, not its upper one, ends 40 pixels
// above the button's top: a menu 100 pixels high starts at -140. popup() returns at once, and the
// chosen entry arrives later through its triggered signal.
void TfrmTBEditEx::ShowVariableMenu() {
    // 120 pixels left of the button, 40 above the bottom panel.
    const QPoint at =
        btnVariable->mapToGlobal(QPoint(-120, -40 - pmVariablen->sizeHint().height()));
    pmVariablen->popup(at);
}

bool TfrmTBEditEx::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edCode && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        if (k->key() == Qt::Key_Backspace) return QDialog::eventFilter(watched, event);
        // Only single printable characters are held back, such as a space or "+". Keys without
        // printable text, like arrows, Enter or Ctrl shortcuts, go on to the field.
        if (t.size() == 1 && t[0].isPrint() && !TBCodeKeyAccepted(t[0])) return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kesto
