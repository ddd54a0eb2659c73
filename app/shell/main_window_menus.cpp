// The main window's main menu, its text pop-up menu and the form-mode tool
// panel, with the captions and short cuts of the program. The entries
// without a command here get theirs from the command files.
#include "app/shell/main_window.h"

#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "engine/editor/rich_text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace kesto {

using namespace verbora;

namespace {
QAction* Entry(QMenu* menu, const QString& caption, const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(caption);
    if (!keys.isEmpty()) a->setShortcut(keys);
    return a;
}
QAction* Check(QMenu* menu, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setCheckable(true);
    return a;
}
// The tool panel's buttons: 25 pixels high, captions with a little room
// on either side, the rating buttons narrow (their captions are "++" to
// "!!").
constexpr int kToolButtonHeight = 25;
constexpr int kCaptionPadding = 5;
constexpr int kRatingButtonWidth = 24;
} // namespace

void TfrmText::CreateMenus() {
    TfrmTextMenus& m = FMenus;
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    QMenu* datei = bar->addMenu(QStringLiteral("&Datei"));
    m.mnuDatei = datei->menuAction();
    Entry(datei, QStringLiteral("&Neu"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Entry(datei, QStringLiteral("Text öf&fnen..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    m.mnuFileSave = Entry(datei, QStringLiteral("Text &speichern"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m.mnuFileSaveAs = Entry(datei, QStringLiteral("Text speichern &unter..."));
    datei->addSeparator();
    Entry(datei, QStringLiteral("&Drucken..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    Entry(datei, QStringLiteral("Als PDF speichern..."));
    QMenu* senden = datei->addMenu(QStringLiteral("Sen&den"));
    m.mnuSenden = senden->menuAction();
    Entry(senden, QStringLiteral("&Text als E-Mail-Anlage..."));
    Entry(senden, QStringLiteral("&PDF-Datei als E-Mail-Anlage..."));
    Entry(datei, QStringLiteral("Druckvorschau"))->setVisible(false);
    datei->addSeparator();
    m.mnuBeenden = Entry(datei, QStringLiteral("&Beenden"));
    connect(m.mnuFileSave, &QAction::triggered, this, [this] { mnuFileSaveClick(); });
    connect(m.mnuBeenden, &QAction::triggered, this, [this] { close(); });

    QMenu* bearbeiten = bar->addMenu(QStringLiteral("&Bearbeiten"));
    m.mnuBearbeiten = bearbeiten->menuAction();
    Entry(bearbeiten, QStringLiteral("&Rückgängig"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    bearbeiten->addSeparator();
    Entry(bearbeiten, QStringLiteral("&Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X));
    Entry(bearbeiten, QStringLiteral("&Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C));
    Entry(bearbeiten, QStringLiteral("&Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V));
    bearbeiten->addSeparator();
    Entry(bearbeiten, QStringLiteral("&Suchen..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    Entry(bearbeiten, QStringLiteral("Ersetzen..."), QKeySequence(Qt::CTRL | Qt::Key_H));
    bearbeiten->addSeparator();
    m.mnuSelectAll =
        Entry(bearbeiten, QStringLiteral("Alles &markieren"), QKeySequence(Qt::CTRL | Qt::Key_A));

    QMenu* ansicht = bar->addMenu(QStringLiteral("&Ansicht"));
    m.mnuAnsicht = ansicht->menuAction();
    m.mnuNormal = Check(ansicht, QStringLiteral("&Normal"));
    m.mnuLayout = Check(ansicht, QStringLiteral("Lay&out"));
    m.mnuFormularModus = Check(ansicht, QStringLiteral("&Formular-Modus"));
    ansicht->addSeparator();
    m.mnuLineale = Check(ansicht, QStringLiteral("Lineale anzeigen"));
    m.mnuWerkzeugleiste = Check(ansicht, QStringLiteral("Werkzeugleiste anzeigen"));
    m.mnuStatuszeile = Check(ansicht, QStringLiteral("Statuszeile anzelgen"));
    Check(ansicht, QStringLiteral("Lineatur"));
    m.mnuKopfFuss = Check(ansicht, QStringLiteral("Kopfzeile/Fußzeile"));
    ansicht->addSeparator();
    m.mnuSeitenbreite = Entry(ansicht, QStringLiteral("Seitenbreite"));
    m.mnuGanzeSeite = Entry(ansicht, QStringLiteral("ganze Seite"));
    m.mnuZoom75 = Entry(ansicht, QStringLiteral("75 %"));
    m.mnuZoom100 = Entry(ansicht, QStringLiteral("100 %"));
    m.mnuZoom200 = Entry(ansicht, QStringLiteral("200 %"));
    // The three show-entries invert their flag; RefreshView sets the marks.
    const auto toggle = [this](bool TKtViewFlags::*flag) {
        return [this, flag] {
            KtViewFlags().*flag = !(KtViewFlags().*flag);
            RefreshView();
        };
    };
    connect(m.mnuLineale, &QAction::triggered, this, toggle(&TKtViewFlags::Lineale));
    connect(m.mnuWerkzeugleiste, &QAction::triggered, this,
            toggle(&TKtViewFlags::Werkzeugleiste));
    connect(m.mnuStatuszeile, &QAction::triggered, this, toggle(&TKtViewFlags::Statuszeile));
    connect(m.mnuSeitenbreite, &QAction::triggered, this, [this] { SetZoomPageWidth(); });
    connect(m.mnuGanzeSeite, &QAction::triggered, this,
            [this] { FEditor->SetAutoZoom(wpAutoZoomFullPage); });
    for (auto [action, percent] : {std::pair{m.mnuZoom75, 75}, std::pair{m.mnuZoom100, 100},
                                   std::pair{m.mnuZoom200, 200}})
        connect(action, &QAction::triggered, this, [this, percent = percent] {
            FEditor->SetAutoZoom(wpAutoZoomOff);
            FEditor->SetZooming(percent);
        });

    QMenu* einfuegen = bar->addMenu(QStringLiteral("&Einfügen"));
    m.mnuEinfuegen = einfuegen->menuAction();
    Entry(einfuegen, QStringLiteral("Seitenwechsel"));
    Entry(einfuegen, QStringLiteral("Neuer Abschnitt"));
    Entry(einfuegen, QStringLiteral("D&atum"));
    einfuegen->addSeparator();
    Entry(einfuegen, QStringLiteral("Auswahltext..."));
    m.mnuTextmarke = Entry(einfuegen, QStringLiteral("Textmarke einfügen..."));
    Entry(einfuegen, QStringLiteral("Dokumentvariable..."));
    m.mnuDatenfeld = Entry(einfuegen, QStringLiteral("Datenfeld einfügen..."));
    m.mnuFormularfeld = Entry(einfuegen, QStringLiteral("Formularfeld &einfügen..."));

    QMenu* format = bar->addMenu(QStringLiteral("Forma&t"));
    m.mnuFormat = format->menuAction();
    Entry(format, QStringLiteral("&Zeichen"));
    Entry(format, QStringLiteral("&Absatz..."));

    QMenu* extras = bar->addMenu(QStringLiteral("E&xtras"));
    m.mnuExtras = extras->menuAction();
    Entry(extras, QStringLiteral("&Rechtschreibprüfung"), QKeySequence(Qt::Key_F7));
    QMenu* tabellen = extras->addMenu(QStringLiteral("&Tabellen"));
    m.mnuTabellen = tabellen->menuAction();
    Entry(tabellen, QStringLiteral("Tabelle einfügen..."));
    m.mnuGitterlinien = Check(tabellen, QStringLiteral("&Gitterlinien anzeigen"));
    connect(m.mnuGitterlinien, &QAction::triggered, this, [this] {
        // The entry's mark is already inverted by the click.
        KtViewFlags().Gitterlinien = FMenus.mnuGitterlinien->isChecked();
        RefreshView();
    });
    Entry(tabellen, QStringLiteral("Tabelleneigenschaften..."));
    m.mnuLueckentext = Entry(extras, QStringLiteral("Lückentext..."));
    m.mnuTexteingabeHilfen = Entry(extras, QStringLiteral("Texteingabe-Hilfen..."));
    m.mnuFeldLoeschen = Entry(extras, QStringLiteral("Feld löschen"));
    m.mnuFeldLoeschen->setVisible(false);
    m.mnuTextverarbeitung = Entry(extras, QStringLiteral("Textverarbeitung anpassen..."));
    connect(m.mnuTextverarbeitung, &QAction::triggered, this, [this] {
        CloseTBSelect();
        DLGEditorOptions(this, nullptr);
        RefreshView();
        if (TKtProg* prog = KtProg()) DialogDir = prog->DataDir();
    });

    QMenu* spezial = bar->addMenu(QStringLiteral("Spe&zial"));
    m.mnuSpezial = spezial->menuAction();
    m.mnuViewNormal = Entry(spezial, QStringLiteral("View=Normal"));
    connect(m.mnuViewNormal, &QAction::triggered, this, [this] {
        SetView(vmNormal);
        RefreshView();
    });
    Entry(spezial, QStringLiteral("RFT-Variable einfügen"));

    QMenu* hilfe = bar->addMenu(QStringLiteral("Hilfe"));
    m.mnuHilfe = hilfe->menuAction();
    Entry(hilfe, QStringLiteral("Inf&o..."));

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("pmnuText"));
    m.pmnuSelectAll = FPopup->addAction(QStringLiteral("Alles Markieren"));
}

void TfrmText::CreateToolPanel() {
    FTools = new QWidget(this);
    FTools->setObjectName(QStringLiteral("pnTools"));
    FTools->setFixedHeight(33);
    // Every button is as wide as its caption needs, so that the left group
    // ends before the zoom and field-marks buttons begin, which FormResize
    // keeps at the right edge. The left group is a row: hidden rating
    // buttons leave no gap.
    const auto fitted = [](const QString& caption, QWidget* into) {
        auto* b = new QPushButton(caption, into);
        b->setFixedSize(b->fontMetrics().horizontalAdvance(caption) + 2 * kCaptionPadding,
                        kToolButtonHeight);
        return b;
    };
    auto* row = new QHBoxLayout(FTools);
    row->setContentsMargins(4, 4, 0, 4);
    row->setSpacing(2);
    QFont courier(QStringLiteral("Courier New"));
    for (int i = 1; i <= 5; ++i) {
        auto* b = new QPushButton(QStringLiteral("B%1").arg(i), FTools);
        b->setFont(courier);
        b->setFixedSize(kRatingButtonWidth, kToolButtonHeight);
        row->addWidget(b);
    }
    for (int i = 1; i <= 5; ++i) {
        auto* b = new QPushButton(QStringLiteral("C%1").arg(i), FTools);
        b->setFixedSize(kRatingButtonWidth, kToolButtonHeight);
        b->setVisible(false);
        row->addWidget(b);
    }
    row->addWidget(fitted(QStringLiteral(" Textbst."), FTools));
    row->addWidget(fitted(QStringLiteral("aktuelles Datenfeld löschen"), FTools));
    row->addWidget(fitted(QStringLiteral("Dokument anfügen"), FTools));
    row->addStretch(1);
    // Placed by FormResize, outside the row.
    FMenus.btnFieldMarks = fitted(QStringLiteral("Feldmarkierungen"), FTools);
    FMenus.btnZoom100 = fitted(QStringLiteral("Zoom 100%"), FTools);
    FMenus.btnZoomWidth = fitted(QStringLiteral("Zoom Seitenbreite"), FTools);
    FMenus.btnZoomPage = fitted(QStringLiteral("Zoom ganze Seite"), FTools);
    for (QPushButton* b : {FMenus.btnFieldMarks, FMenus.btnZoom100, FMenus.btnZoomWidth,
                           FMenus.btnZoomPage})
        b->move(0, 4);
    connect(FMenus.btnZoom100, &QPushButton::clicked, this, [this] {
        FEditor->SetAutoZoom(wpAutoZoomOff);
        FEditor->SetZooming(100);
    });
    connect(FMenus.btnZoomWidth, &QPushButton::clicked, this, [this] { SetZoomPageWidth(); });
    connect(FMenus.btnZoomPage, &QPushButton::clicked, this,
            [this] { FEditor->SetAutoZoom(wpAutoZoomFullPage); });
}

} // namespace kesto
