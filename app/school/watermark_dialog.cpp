/*
 * Lets the user edit two semicolon-separated document variables, the background picture and the
 * page frame, in one modal dialog. The constructor only builds the controls; execute then has Fill
 * load them from the editor's variables, runs the dialog and calls Store after OK. The plain
 * functions above the class turn variable text into numbers and back without touching a widget.
 * Reading and writing rely on the same field order, so a change to one side has to be made on the
 * other as well.
 */
#include "app/school/watermark_dialog.h"

#include "app/shell/dialog_rows.h"

#include "app/shell/kt_prog.h"
#include "app/shell/kt_vuv.h"
#include "app/shell/page_background.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kesto {

namespace {

// A field missing at the end comes back empty, which KtIntOrZero turns into 0, so a shortened
// variable can be read without a size check at each call.
QString Part(const QStringList& parts, int i) {
    return i < parts.size() ? parts[i] : QString();
}

QSpinBox* Distance() {
    auto* s = new QSpinBox;
    s->setLocale(QLocale(QLocale::German, QLocale::Germany));
    s->setRange(0, 9999);
    s->setSingleStep(10);
    s->setToolTip(QStringLiteral("Abstand vom Seitenrand in 1/10mm"));
    return s;
}

} // namespace

// Blanks around the number are dropped, so " 120 " gives 120, while "1,5", "12mm" and an empty
// text give 0.
int32_t KtIntOrZero(const QString& text) {
    bool ok = false;
    const int32_t v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

WatermarkVars KtParseWatermarkVars(const QString& hg, const QString& rm4) {
    WatermarkVars v;
    // Only the parts that are used are looked at, however many there are.
    const QStringList p = hg.split(u';');
    // "logo.png;100;50;800" gives File "logo.png", X 100, Y 50, B 800 and, as the fifth part is
    // missing, H 0. An empty text splits into one empty part, which leaves File empty and the
    // numbers 0.
    v.File = Part(p, 0);
    v.X = KtIntOrZero(Part(p, 1));
    v.Y = KtIntOrZero(Part(p, 2));
    v.B = KtIntOrZero(Part(p, 3));
    v.H = KtIntOrZero(Part(p, 4));
    const QStringList r = rm4.split(u';');
    // The stored order is left, top, right, bottom; the dialog shows its rows as left, right, top,
    // bottom, so the two must not be matched by position.
    v.Links = KtIntOrZero(Part(r, 0));
    v.Oben = KtIntOrZero(Part(r, 1));
    v.Rechts = KtIntOrZero(Part(r, 2));
    v.Unten = KtIntOrZero(Part(r, 3));
    return v;
}

QString KtWatermarkText(const QString& file, const QString& x, const QString& y, const QString& b,
                        const QString& h) {
    const QString name = file.trimmed();
    if (name.isEmpty() || name == kNoPicture) return {};
    // All five fields are written even when an input is blank or no number: "logo.png", "10", "",
    // "x", "200" becomes "logo.png;10;0;0;200".
    return QStringList{name, QString::number(KtIntOrZero(x)), QString::number(KtIntOrZero(y)),
                       QString::number(KtIntOrZero(b)), QString::number(KtIntOrZero(h))}
        .join(u';');
}

QString KtFrameText(int32_t links, int32_t oben, int32_t rechts, int32_t unten) {
    // The frame is all or nothing: 50, 0, 50, 50 gives an empty text, so setting a single distance
    // to 0 clears the whole variable.
    if (links <= 0 || oben <= 0 || rechts <= 0 || unten <= 0) return {};
    return QStringList{QString::number(links), QString::number(oben), QString::number(rechts),
                       QString::number(unten)}
        .join(u';');
}

QStringList KtWatermarkPictures(const QString& folder) {
    QStringList list{kNoPicture};
    // QDir takes an empty path as the working directory, so without this return the list would
    // offer pictures from wherever the process runs.
    if (folder.isEmpty()) return list;
    const QDir dir(folder);
    // One listing per pattern keeps the groups in this order. The name filter ignores case, as
    // QDir does by default, so "LOGO.PNG" is found too.
    for (const char* pattern : {"*.bmp", "*.wmf", "*.jpg", "*.png"})
        list << dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Unsorted);
    return list;
}

TfrmKtVUVWatermark::TfrmKtVUVWatermark(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral(" Formularhintergrund"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial"), 9));
    auto* v = new QVBoxLayout(this);

    auto* picture = new QGroupBox(QStringLiteral("Hintergrundbild (Wasserzeichen) "));
    auto* g = new QGridLayout(picture);
    g->addWidget(new QLabel(QStringLiteral("Grafikdatei")), 0, 0);
    eWasserzeichenFile = new QComboBox;
    eWasserzeichenFile->setToolTip(QStringLiteral("Grafikdatei für Hintergrundbild auswählen"));
    g->addWidget(eWasserzeichenFile, 0, 1, 1, 4);
    // These fields have no validator and accept any text; it becomes a number only in
    // KtWatermarkText, when the values are stored.
    const auto edit = [](const QString& hint) {
        auto* e = new QLineEdit;
        e->setToolTip(hint);
        e->setMaximumWidth(70);
        return e;
    };
    g->addWidget(new QLabel(QStringLiteral("Position")), 1, 0);
    g->addWidget(
        eWasserzeichenX = edit(QStringLiteral("X = Abstand vom linken Seitenrand (1/10mm)")), 1, 1);
    g->addWidget(eWasserzeichenY =
                     edit(QStringLiteral("Y = Abstand vom oberen Seitenrand in 1/10mm")),
                 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Größe")), 2, 0);
    g->addWidget(eWasserzeichenB = edit(QStringLiteral("B = Breite in 1/10mm")), 2, 1);
    g->addWidget(eWasserzeichenH = edit(QStringLiteral("H = Höhe in 1/10mm")), 2, 2);
    g->addWidget(new QLabel(QStringLiteral("1/10 mm")), 1, 3);
    auto* note = new QLabel(QStringLiteral(
        "Das Bild wird beim Drucken hinter dem Formular ausgegeben. Die Grafikdatei (WMF, JPG, "
        "PNG, BMP) muss im Unterordner für Bilder des Formularordners liegen."));
    note->setWordWrap(true);
    g->addWidget(note, 3, 0, 1, 5);
    eWasserzeichenScreen =
        new QCheckBox(QStringLiteral(" Hintergrundbild auch am Bildschirm anzeigen"));
    g->addWidget(eWasserzeichenScreen, 4, 0, 1, 5);
    v->addWidget(picture);

    auto* frame = new QGroupBox(QStringLiteral("Rahmen um Seite "));
    auto* f = new QGridLayout(frame);
    const auto row = [f](int r, const QString& caption, QSpinBox* box) {
        f->addWidget(new QLabel(caption), r, 0);
        f->addWidget(box, r, 1);
        f->addWidget(new QLabel(QStringLiteral("1/10 mm")), r, 2);
    };
    row(0, QStringLiteral("Abstand vom linken Seitenrand"), eRahmenLinks = Distance());
    row(1, QStringLiteral("Abstand vom rechten Seitenrand"), eRahmenRechts = Distance());
    row(2, QStringLiteral("Abstand vom oberen Seitenrand"), eRahmenOben = Distance());
    row(3, QStringLiteral("Abstand vom unteren Seitenrand"), eRahmenUnten = Distance());
    eRahmenBreite = new QSpinBox;
    eRahmenBreite->setRange(1, 6);
    eRahmenBreite->setToolTip(QStringLiteral("Rahmenbreite\r\n\r\n1= dünn ... 6 = dick"));
    eRahmenBreite->setEnabled(false);
    f->addWidget(new QLabel(QStringLiteral("Rahmenbreite")), 4, 0);
    f->addWidget(eRahmenBreite, 4, 1);
    v->addWidget(frame);

    OkCancelRow(this, v, QStringLiteral("OK"), btOK, btAbbrechen);
}

// Text wins over the program's picture folder. If it is empty and there is no program object
// either, FImageDir stays empty and the list holds only the entry for no picture.
void TfrmKtVUVWatermark::Fill() {
    FImageDir = Text;
    if (FImageDir.isEmpty())
        if (TKtProg* prog = KtProg()) FImageDir = prog->TemplateImageDir();
    // Cleared first so that a second execute on the same dialog does not double the entries; the
    // list must be complete before the stored name is looked up in it.
    eWasserzeichenFile->clear();
    eWasserzeichenFile->addItems(KtWatermarkPictures(FImageDir));
    const WatermarkVars vars = KtParseWatermarkVars(ReadRTFVariable(Editor, kVarBackgroundPicture),
                                                    ReadRTFVariable(Editor, kVarFrame4));
    // The Windows program's names compare without regard to case.
    const int i =
        vars.File.isEmpty() ? 0 : eWasserzeichenFile->findText(vars.File, Qt::MatchFixedString);
    // findText gives -1 for a name that is not in the list. Index 0 exists in any case, because
    // KtWatermarkPictures puts kNoPicture first.
    eWasserzeichenFile->setCurrentIndex(i < 0 ? 0 : i);
    eWasserzeichenX->setText(QString::number(vars.X));
    eWasserzeichenY->setText(QString::number(vars.Y));
    eWasserzeichenB->setText(QString::number(vars.B));
    eWasserzeichenH->setText(QString::number(vars.H));
    eWasserzeichenScreen->setChecked(true);
    eRahmenBreite->setValue(1);
    // The spin boxes clamp to their range of 0 to 9999, so a stored 12000 shows as 9999 and a
    // stored -5 as 0.
    eRahmenLinks->setValue(vars.Links);
    eRahmenOben->setValue(vars.Oben);
    eRahmenRechts->setValue(vars.Rechts);
    eRahmenUnten->setValue(vars.Unten);
}

// Both variables are written on each call, whether or not a control was changed; a missing picture
// or an incomplete frame is stored as an empty text.
void TfrmKtVUVWatermark::Store() {
    WriteRTFVariable(Editor, kVarBackgroundPicture,
                     KtWatermarkText(eWasserzeichenFile->currentText(), eWasserzeichenX->text(),
                                     eWasserzeichenY->text(), eWasserzeichenB->text(),
                                     eWasserzeichenH->text()));
    WriteRTFVariable(Editor, kVarFrame4,
                     KtFrameText(eRahmenLinks->value(), eRahmenOben->value(),
                                 eRahmenRechts->value(), eRahmenUnten->value()));
}

// False means that nothing was written: either there is no editor, in which case the dialog is not
// shown at all, or the user cancelled.
bool TfrmKtVUVWatermark::execute() {
    if (!Editor) return false;
    Fill();
    if (exec() != QDialog::Accepted) return false;
    Store();
    return true;
}

} // namespace kesto
