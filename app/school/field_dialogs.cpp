/*
 * Builds three tool windows that put a merge field, an edit field or a check box into the editor
 * set through SetEditor(). The base class lays out the frame and sends the insert button to the
 * virtual Insert() of the open dialog. Each Insert() first checks that there is a writable editor,
 * then creates a RefreshAfter guard, inserts, and marks the document as modified only on success.
 * The windows stay open between insertions and delete themselves on closing, so the factories at
 * the end return plain pointers.
 */
#include "app/school/field_dialogs.h"

#include "app/school/school_data.h"
#include "app/shell/field_names.h"
#include "engine/document/data_cursor.h"
#include "engine/editor/rtf_edit.h"
#include "engine/model/text_obj.h"
#include "platform/graphics/font_resolver.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kesto {

namespace {

// Stands in for an empty name box in both the data field and the form field dialog.
const QString kUnnamedField = QStringLiteral("Feld");
const QString kInsertHintData =
    QStringLiteral("Ein Datenfeld mit dem ausgewählten Namen\r\nwird an der Cursorposition in "
                   "den Text eingefügt\r\nund kann später vom Programm mit Daten gefüllt werden.");
const QString kCheckBoxFalse = QStringLiteral("false");
// Ends in the separator, so that an added name lands in the third part: "_Check#" and "#Foo" give
// "_Check##Foo", with an empty second part.
const QString kFormCheckBoxSource = QStringLiteral("_Check#");

// "Arial 9 pt" as the font resolver maps Arial (to Liberation Sans).
QFont DialogFont() {
    // Static, so the font file is looked up and registered with Qt once; later calls reuse the
    // family name.
    static const QString family = [] {
        const QString file = platform::FontResolver::Instance().tableFile(u"Arial", false, false);
        // An empty file name or a font that Qt refuses leaves the id at -1 and the family list
        // empty, which leads to the fixed family name below.
        const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
        const QStringList families =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QStringLiteral("Liberation Sans") : families.first();
    }();
    QFont font(family);
    font.setPointSize(9);
    return font;
}

// Reformats (when asked) and refreshes the editor at the end of an
// insertion, also when a step failed.
struct RefreshAfter {
    // Create the guard only after the editor was checked for null, because the destructor uses the
    // pointer without a test. It runs on every way out of the insertion, early returns and
    // exceptions included.
    verbora::TWPCustomRtfEdit* editor;
    bool reformat;
    ~RefreshAfter() {
        // Destructors are noexcept by default, so an exception that left this one would end the
        // program.
        try {
            if (reformat) editor->ReformatAll(false, false);
            editor->Refresh();
        } catch (...) {
            // The next paint does it all the same.
        }
    }
};

} // namespace

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. The dialog shows the entry texts and later finds the source again by the same text, so
// each entry must be unique. In a source such as "X# " the "#" separates the two texts of the box.
const std::vector<CheckBoxEntry>& KtCheckBoxEntries() {
    static const std::vector<CheckBoxEntry> entries = {
        {"Ankreuzfeld (Quadrat)", "_KestoAKF"},
        {"Ankreuzfeld (Kreis)", "_KestoAKFR"},
        {"X oder Leer", "X# "},
        {"1 oder 0", "1#0"},
        {"[X] oder  [ ]", "[X]#[ ]"},
        {"[X] oder  [-]", "[X]#[-]"},
        {"[OK] oder [  ]", "[OK]#[  ]"},
        {"[1] oder  [0]", "[1]#[0]"},
        {"Richtig oder Falsch", "Richtig#Falsch"},
        {"Erf\xc3\xbcllt oder Nicht erf\xc3\xbcllt", "Erf\xc3\xbcllt#Nicht erf\xc3\xbcllt"},
        {"+ oder -", "+#-"},
        {"Plus oder Minus", "Plus#Minus"},
        {"Gut oder Schlecht", "Gut#Schlecht"},
        {"AN oder AUS", "AN#AUS"},
        {"Check-Box", ""},
    };
    return entries;
}

// --- the common frame ---------------------------------------------------------------

FieldDialogBase::FieldDialogBase(QWidget* owner, const QString& caption)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    // The object is gone once the window closes. It must therefore be created with new, and a
    // pointer kept elsewhere must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFont(DialogFont());
    auto* outer = new QVBoxLayout(this);
    // Without side margins the white panel reaches the window's edges; the 8 pixels at the bottom
    // keep the buttons off the frame.
    outer->setContentsMargins(0, 0, 0, 8);
    auto* panel = new QWidget(this);
    // A plain child widget does not paint its own window colour unless this is switched on; the
    // white palette would have no effect.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    FPanel = new QVBoxLayout(panel);
    outer->addWidget(panel);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch();
    btEinfuegen = new QPushButton(QStringLiteral("Einfügen"), this);
    // Makes Enter insert the field while the focus is in one of the input boxes.
    btEinfuegen->setDefault(true);
    btEinfuegen->setToolTip(kInsertHintData);
    btSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    buttons->addWidget(btEinfuegen);
    buttons->addWidget(btSchliessen);
    outer->addLayout(buttons);
    // Insert() is resolved at the click, so the derived dialog's version runs. Exceptions are
    // stopped here because they must not travel through Qt's event loop.
    connect(btEinfuegen, &QPushButton::clicked, this, [this] {
        try {
            Insert();
        } catch (...) {
            // A refused insertion ends quietly; the editor was refreshed.
        }
    });
    connect(btSchliessen, &QPushButton::clicked, this, &QDialog::close);
}

void FieldDialogBase::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show event comes from the window system, for instance after minimizing.
    // Skipping it keeps the window where the user has moved it; only a show by the program centres
    // it.
    if (QWidget* owner = parentWidget(); owner && !e->spontaneous()) {
        const QRect frame = owner->window()->frameGeometry();
        // The centre of rect() is relative to the dialog itself, so the difference is the new top
        // left corner. With the owner's centre at (500, 400) and a dialog of 300 x 200 the result
        // is (500-149, 400-99) = (351, 301).
        move(frame.center() - rect().center());
    }
}

QLabel* FieldDialogBase::AddNote(const QString& text) {
    auto* note = new QLabel(text, this);
    note->setWordWrap(true);
    QPalette grey = note->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    note->setPalette(grey);
    FPanel->addWidget(note);
    return note;
}

// --- data field -----------------------------------------------------------------------

TfrmWPDatenfeld::TfrmWPDatenfeld(QWidget* owner)
    : FieldDialogBase(owner, QStringLiteral(" Datenfeld einfügen")) {
    const QString comboHint = QStringLiteral(
        "Datenquelle und Feldnamen auswählen\r\noder Bezeichnung von Hand eintragen");
    Panel()->addWidget(new QLabel(QStringLiteral("Datenquelle"), this));
    cbDatenquelle = new QComboBox(this);
    cbDatenquelle->setEditable(true);
    cbDatenquelle->setMaxVisibleItems(20);
    cbDatenquelle->setToolTip(comboHint);
    Panel()->addWidget(cbDatenquelle);
    Panel()->addWidget(new QLabel(QStringLiteral("Feldname"), this));
    cbFeldname = new QComboBox(this);
    cbFeldname->setEditable(true);
    cbFeldname->setMaxVisibleItems(20);
    cbFeldname->setToolTip(comboHint);
    Panel()->addWidget(cbFeldname);
    lbFeldname = new QLabel(this);
    lbFeldname->setToolTip(QStringLiteral(
        "Ein Datenfeld mit diesem Namen wird an der Cursorposition\r\nin den Text eingefügt und "
        "kann später\r\nvom Programm mit Daten gefüllt werden."));
    QFont bold = lbFeldname->font();
    bold.setBold(true);
    lbFeldname->setFont(bold);
    Panel()->addWidget(lbFeldname);
    AddNote(QStringLiteral("Datenfelder werden automatisch mit Daten vom Programm ausgefüllt"));

    for (const TKtFieldSource& s : KtFieldSources())
        cbDatenquelle->addItem(s.Source);
    // If the source is not in the list, findText() gives -1 and no source is selected.
    cbDatenquelle->setCurrentIndex(cbDatenquelle->findText(kKtFirstFieldSource));
    // Called by hand because the signals are connected only afterwards; the combo boxes can thus
    // be filled without running the handlers half way through construction.
    ListFelder();
    connect(cbDatenquelle, &QComboBox::currentTextChanged, this, [this] { ListFelder(); });
    connect(cbFeldname, &QComboBox::currentTextChanged, this, [this] { ShowName(); });
}

// Rebuilds the name list for the chosen or typed source and drops whatever stood in the name box.
// A source typed by hand that matches none of the known ones leaves the list empty, and the user
// can still type a name.
void TfrmWPDatenfeld::ListFelder() {
    const QString source = cbDatenquelle->currentText().trimmed();
    // Clearing and filling would emit currentTextChanged several times. With the signals blocked
    // the preview is not updated by itself, hence the explicit ShowName() at the end.
    const QSignalBlocker quiet(cbFeldname);
    cbFeldname->clear();
    cbFeldname->setEditText(QString());
    for (const TKtFieldSource& s : KtFieldSources())
        if (s.Source == source) cbFeldname->addItems(s.Names);
    if (cbFeldname->count() > 0) cbFeldname->setCurrentIndex(0);
    ShowName();
}

// Previews the name that Insert() will use: field "Ort" with source "Schule" shows "Ort@Schule".
// Only an empty field name is treated differently there.
void TfrmWPDatenfeld::ShowName() {
    lbFeldname->setText(cbFeldname->currentText() + u'@' + cbDatenquelle->currentText());
}

// Inserts the merge field at the caret, has the merge fields of the text filled, and then puts the
// caret behind the new field. The position is noted before the insertion, because the field's
// opening tag is looked up there afterwards.
void TfrmWPDatenfeld::Insert() {
    verbora::TWPCustomRtfEdit* editor = aVUV;
    // Tested on every click, since the window stays open while the editor's state can change.
    if (!editor || editor->Readonly()) return;
    const QString field = cbFeldname->currentText();
    // An empty field name gives just "Feld", without "@" and the source.
    const QString name =
        field.isEmpty() ? kUnnamedField : field + u'@' + cbDatenquelle->currentText();
    // Asks for a full reformat because the walk below can change text far away from the caret.
    RefreshAfter after{editor, true};
    editor->setFocus();
    verbora::TWPRTFDataCursor* cur = editor->TextCursor();
    verbora::TParagraph* at = cur ? cur->active_paragraph : nullptr;
    const int32_t pos = cur ? cur->active_posinpar : 0;
    // When the editor refuses the field, the document is not marked as modified; the guard still
    // refreshes the view.
    if (!editor->InputMergeField(name, QString(), QString(), 0)) return;
    {
        // Every field of every block is filled anew (the date fields too);
        // the protection comes back whatever the walk does.
        struct Protection {
            // The members are initialized in this order, so the current protection is read and
            // saved before the next statement clears it.
            verbora::TWPCustomRtfEdit* editor;
            verbora::TProtectProp saved;
            ~Protection() { editor->SetProtectedProp(saved); }
        } protection{editor, editor->ProtectedProp()};
        // With the protection lifted, the walk can also write into fields that lie in protected
        // text.
        editor->SetProtectedProp({});
        editor->MergeText(QString(), true);
    }
    // What is typed next follows the field: the caret goes right behind its
    // end, whatever the walk filled in (a step from where the insertion left
    // it went past the next character).
    verbora::TWPTextObj* opening =
        at && pos < at->CharCount && at->IsCharObject(pos) ? at->GetObjectRef(pos) : nullptr;
    // Looked up only after the walk, since filling the field moves its closing tag. With the caret
    // at 5 the opening tag is at 5; three characters of content put the closing tag at 9 and the
    // caret at 10.
    verbora::TWPTextObj* closing = opening ? opening->EndTag() : nullptr;
    if (cur && closing && closing->ParentPar())
        cur->MoveTo(closing->ParentPar(), closing->ParentPosInPar() + 1);
    else
        editor->CPMoveNext();
    editor->SetModified(true);
}

// --- form field -----------------------------------------------------------------------

TfrmWPFormularfeld::TfrmWPFormularfeld(QWidget* owner)
    : FieldDialogBase(owner, QStringLiteral(" Formularfeld einfügen")) {
    Panel()->addWidget(new QLabel(QStringLiteral("Feldname"), this));
    cbFeldname = new QComboBox(this);
    cbFeldname->setEditable(true);
    cbFeldname->setMaxVisibleItems(20);
    cbFeldname->setToolTip(
        QStringLiteral("Feldnamen aus Liste auswählen\r\noder eigenen Feldnamen eingeben"));
    Panel()->addWidget(cbFeldname);
    AddNote(QStringLiteral("Formularfelder lassen sich im Formular-Modus direkt am Bildschirm "
                           "ausfüllen, falls diese Möglichkeit im jeweiligen Programm "
                           "vorgesehen ist."));
    const QString kindsHint = QStringLiteral(
        "Feldarten:\r\n\r\nBitte verwenden für die Feldnamen folgende Muster:\r\n\r\n"
        "Text_XX@zeugnis        (Textfeld in Zeugnisformular)\r\n"
        "Note_XX@zeugnis        (Notenfeld in Zeugnisformular)\r\n"
        "Fach_XX@zeugnis        (Fachname in Zeugnisformular)\r\n"
        "Kurs_XX@zeugnis        (Kursbezeichnung in Zeugnisformular)\r\n\r\n"
        "(XX = durch Fächerkürzel ersetzen)");
    auto* kinds = new QHBoxLayout();
    struct Kind {
        // Address of the dialog's button member, so that the loop below can create all four
        // buttons and store each one in its own member.
        QPushButton** button;
        const char* caption;
        const char* pattern;
    };
    const Kind list[] = {{&btNeuTextfeld, "T", "Text_XX@zeugnis"},
                         {&btNeuNotenfeld, "N", "Note_XX@zeugnis"},
                         {&btNeuFach, "F", "Fach_XX@zeugnis"},
                         {&btNeuKurs, "K", "Kurs_XX@zeugnis"}};
    for (const Kind& k : list) {
        auto* b = new QPushButton(QString::fromLatin1(k.caption), this);
        b->setToolTip(kindsHint);
        // One common width, taken from the font, keeps the four one-letter buttons equal in size.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 8);
        // In a dialog, push buttons are auto-default and take over Enter when focused. Switching
        // this off leaves Enter to the insert button.
        b->setAutoDefault(false);
        const QString pattern = QString::fromLatin1(k.pattern);
        // Only fills the name box; the user replaces XX and then inserts. The pattern is captured
        // by value because the local string ends with each pass of the loop.
        connect(b, &QPushButton::clicked, this,
                [this, pattern] { cbFeldname->setEditText(pattern); });
        kinds->addWidget(b);
        *k.button = b;
    }
    auto* kindsLabel = new QLabel(QStringLiteral("Feldarten"), this);
    QPalette grey = kindsLabel->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    kindsLabel->setPalette(grey);
    kinds->addWidget(kindsLabel);
    kinds->addStretch();
    Panel()->addLayout(kinds);
    // Replaces the tool tip from the base class, which describes a data field.
    btEinfuegen->setToolTip(
        QStringLiteral("Ein Formularfeld mit dem ausgewählten Namen\r\nwird an der "
                       "Cursorposition in den Text eingefügt\r\nund kann später vom Anwender am "
                       "Bildschirm ausgefüllt werden."));
    cbFeldname->setCurrentIndex(-1);
    // Focus given to the dialog as a whole goes on to the name box.
    setFocusProxy(cbFeldname);
    cbFeldname->setFocus();
}

// Replaces the list and empties the name box, including text the user has already typed. The index
// is reset after adding, because filling an empty combo box can select its first entry.
void TfrmWPFormularfeld::SetFieldNames(const QStringList& names) {
    cbFeldname->clear();
    cbFeldname->addItems(names);
    cbFeldname->setCurrentIndex(-1);
}

// Takes the name exactly as typed and adds no source, so a pattern such as "Note_XX@zeugnis" must
// already contain its "@" part.
void TfrmWPFormularfeld::Insert() {
    verbora::TWPCustomRtfEdit* editor = aVUV;
    if (!editor || editor->Readonly()) return;
    const QString typed = cbFeldname->currentText();
    const QString name = typed.isEmpty() ? kUnnamedField : typed;
    // No other field is filled here, so a refresh without a full reformat is requested.
    RefreshAfter after{editor, false};
    editor->setFocus();
    if (!editor->InputEditField(name, QString(), true, QString(), 0)) return;
    editor->SetModified(true);
}

// --- check box ------------------------------------------------------------------------

TfrmWPAnkreuzfeld::TfrmWPAnkreuzfeld(QWidget* owner)
    : FieldDialogBase(owner, QStringLiteral(" Ankreuzfeld einfügen")) {
    Panel()->addWidget(new QLabel(QStringLiteral("Symbol"), this));
    cbFormatAKF = new QComboBox(this);
    cbFormatAKF->setMaxVisibleItems(16);
    // The entries are stored as UTF-8 bytes; Insert() converts them in the same way before it
    // compares them with the selected text.
    for (const CheckBoxEntry& e : KtCheckBoxEntries())
        cbFormatAKF->addItem(QString::fromUtf8(e.entry));
    cbFormatAKF->setCurrentIndex(0);
    Panel()->addWidget(cbFormatAKF);
    Panel()->addWidget(new QLabel(QStringLiteral("Feldname *"), this));
    eFeldName = new QLineEdit(this);
    Panel()->addWidget(eFeldName);
    AddNote(QStringLiteral(
        "Ankreuzfelder können im Text durch Anklicken mit der Maus umgeschaltet werden.\r\n\r\n"
        "Ein Feldname ist nur erforderlich, falls das Feld für Auswertungen verwendet wird. Die "
        "Größe des Feldes wird durch die gewählte Schriftgröße festgelegt."));
}

// Inserts either the form check box or a box with its own pair of texts, depending on the chosen
// entry. The object returned by the editor then serves to place the caret.
void TfrmWPAnkreuzfeld::Insert() {
    verbora::TWPCustomRtfEdit* editor = aVUV;
    if (!editor || editor->Readonly()) return;
    RefreshAfter after{editor, false};
    const QString entry = cbFormatAKF->currentText();
    const QString name = eFeldName->text().trimmed();
    // A field name is always the third "#"-separated part of the source.
    const QString named = name.isEmpty() ? QString() : u'#' + name;
    verbora::TWPTextObj* box = nullptr;
    // This entry is tested first because its source in the table is empty; its real source is the
    // constant above.
    if (entry == kCheckBoxEntry) {
        box = editor->InputTextFieldName(QString::fromLatin1(verbora::WPFieldFORMCHECKBOX),
                                         kFormCheckBoxSource + named, kCheckBoxFalse);
    } else {
        // Finds the source by the visible text. "X oder Leer" with the name "Foo" becomes "X#
        // #Foo": the two texts, then the name.
        QString source;
        for (const CheckBoxEntry& e : KtCheckBoxEntries())
            if (QString::fromUtf8(e.entry) == entry) source = QString::fromUtf8(e.source);
        box = editor->InputTextFieldName(kAnkreuzfeld, source + named, kCheckBoxFalse);
    }
    // Without a box the document stays unmodified and the focus remains in the dialog.
    if (!box) return;
    editor->setFocus();
    // What is typed next follows the box: the caret goes right behind it
    // (the insertion may already have put it there; a step further would
    // pass the next character or go into the next paragraph).
    if (verbora::TWPRTFDataCursor* cur = editor->TextCursor(); cur && box->ParentPar())
        cur->MoveTo(box->ParentPar(), box->ParentPosInPar() + 1);
    editor->SetModified(true);
}

// Each factory returns a bare pointer, as the dialogs free themselves on closing; a smart pointer
// on the caller's side would delete them a second time.
void RegisterFieldDialogs() {
    TKtFormFactories& forms = KtForms();
    forms.Datenfeld = [](QWidget* owner) -> QWidget* { return new TfrmWPDatenfeld(owner); };
    forms.Formularfeld = [](QWidget* owner) -> QWidget* { return new TfrmWPFormularfeld(owner); };
    forms.Ankreuzfeld = [](QWidget* owner) -> QWidget* { return new TfrmWPAnkreuzfeld(owner); };
}

} // namespace kesto
