#pragma once
// " Formularhintergrund": the picture printed behind a form ("HG") and the
// frame around the page ("RM4"), two document variables the page painter
// reads. The text forms are plain functions.
#include "app/shell/school_forms.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kesto {

inline const QString kNoPicture = QStringLiteral("<kein>");

// "HG" = "file;X;Y;B;H", "RM4" = "left;top;right;bottom", tenths of a mm.
struct WatermarkVars {
    QString File;
    int32_t X = 0, Y = 0, B = 0, H = 0;
    int32_t Links = 0, Oben = 0, Rechts = 0, Unten = 0;
};
// A part as an integer: 0 when it is none (or out of range).
int32_t KtIntOrZero(const QString& text);
WatermarkVars KtParseWatermarkVars(const QString& hg, const QString& rm4);
// Empty for no picture ("<kein>" or nothing).
QString KtWatermarkText(const QString& file, const QString& x, const QString& y, const QString& b,
                        const QString& h);
// Empty unless all four distances are above 0.
QString KtFrameText(int32_t links, int32_t oben, int32_t rechts, int32_t unten);
// "<kein>", then the pictures of the folder: "*.bmp", "*.wmf", "*.jpg",
// "*.png", each group as the file system lists it.
QStringList KtWatermarkPictures(const QString& folder);

class TfrmKtVUVWatermark : public QDialog, public TKtEditorForm {
public:
    explicit TfrmKtVUVWatermark(QWidget* owner = nullptr);
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    // Editor is the document's editor, Text the picture folder (empty: the
    // program's folder of template pictures).
    bool execute() override;

    QComboBox* eWasserzeichenFile;
    QLineEdit *eWasserzeichenX, *eWasserzeichenY, *eWasserzeichenB, *eWasserzeichenH;
    QCheckBox* eWasserzeichenScreen;
    QSpinBox *eRahmenLinks, *eRahmenRechts, *eRahmenOben, *eRahmenUnten, *eRahmenBreite;
    QPushButton *btOK, *btAbbrechen;

private:
    void Fill();
    void Store();
    QString FImageDir;
};

} // namespace kesto
