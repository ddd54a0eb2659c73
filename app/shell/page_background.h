#pragma once
// The form background that a document declares in its variables: the
// background picture ("HG"), page frames ("RM", "RM4"), fold and punch
// marks ("FLZMK") and, on screen only, the address window ("ADF") and a
// note ("Vorschrift"); and the ruled lines drawn under every text line
// while "Lineatur" is on. The same drawing serves the screen, the printer
// and the PDF export: BindPagePainting hands it to any editor.
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kesto::platform {
class Canvas;
}
namespace verbora {
class TWPCustomRtfEdit;
class TWPOCustomImage;
} // namespace verbora

namespace kesto {

// The variables' texts as the document holds them; a variable that is not
// set is a null text, one set to nothing an empty one.
struct TKtPageBackgroundVars {
    QString HG, RM, RM4, FLZMK, ADF, Vorschrift;
};
inline const QString kVarBackgroundPicture = QStringLiteral("HG");
inline const QString kVarFrame = QStringLiteral("RM");
inline const QString kVarFrame4 = QStringLiteral("RM4");
inline const QString kVarFoldMarks = QStringLiteral("FLZMK");
inline const QString kVarAddressWindow = QStringLiteral("ADF");
inline const QString kVarNote = QStringLiteral("Vorschrift");
TKtPageBackgroundVars ReadPageBackgroundVars(verbora::TWPCustomRtfEdit* editor);

// One page to paint on: the page rectangle in the canvas' units and how
// many of those units make an inch.
struct TKtBackgroundPage {
    kesto::platform::Canvas* Canvas = nullptr;
    QRect PageRect;
    int32_t XRes = 96, YRes = 96;
    int32_t PageIndex = 0; // 0: the first painted page
    bool OnScreen = false; // the address window and the note show only here
    bool ToPdf = false;
    // Where the picture of "HG" is looked for, in this order; an empty
    // folder is skipped (never the current folder).
    QString DocumentFolder;
    QString TemplateImageFolder;
};

// The background of one page, in the order frame of picture, "RM", "RM4",
// fold marks, and on screen the address window and the note. Values that
// are out of all proportion draw nothing; nothing overflows.
void PaintPageBackground(const TKtPageBackgroundVars& vars, const TKtBackgroundPage& page);

// The file a background picture name stands for below `folder`: "\" is a
// folder separator, every part is matched without regard to case, and a
// name that leaves the folder (absolute, "..", a link pointing outside)
// gives nothing. Empty when there is no such regular file.
QString ResolveBackgroundPicture(const QString& name, const QString& folder);

// The decoded background pictures, read once and kept until the name, the
// folders or the file itself (size, time, identity) change. Whether the file
// changed is asked once per paint pass, not on every page: a pass begins
// with a page that does not follow the last one painted (a repaint, the
// next print run), and a long pass asks again every kRecheckPages pages.
// Asking costs a system call of a few microseconds, several times what the
// picture adds to a page; a page of a long print run only draws what the
// first page of its pass found, its place on the page included.
class BackgroundPictures {
public:
    static constexpr int kRecheckPages = 256;
    BackgroundPictures();
    ~BackgroundPictures();
    // Draws the picture of the "HG" value `hg` on the page; nothing when
    // there is none that paints or its place is out of all proportion.
    void Paint(const QString& hg, const TKtBackgroundPage& page);
    // How often a file was read and decoded.
    long long Decodes() const { return FDecodes; }
    void Clear();

private:
    struct Entry;
    struct Drawing;
    // The picture for the name, null when there is none that paints;
    // `checkFile` asks whether a kept file changed.
    verbora::TWPOCustomImage* Picture(const QString& name, const QString& documentFolder,
                                      const QString& templateImageFolder, bool checkFile);
    // The picture at the size a printer draws it, kept for the next page.
    const QImage& Scaled(const QImage& picture, QSize size);
    std::unique_ptr<Entry> FEntry;
    std::unique_ptr<Drawing> FDrawing;
    long long FDecodes = 0;
    long long FEntryChanges = 0; // how often the kept picture was replaced
    QImage FScaled;
    qint64 FScaledFrom = 0;
    int32_t FLastPage = -1;
    int FPagesSinceCheck = 0;
};
BackgroundPictures& KtBackgroundPictures();

// Hands the page background, the ruled lines (while `ruledLines` answers
// true) and the display texts of the program's text fields to the editor's
// painting. Handlers find their editor through the painting engine, so the
// binding travels with the editor's print settings to a hidden editor.
void BindPagePainting(verbora::TWPCustomRtfEdit* editor, std::function<bool()> ruledLines);

} // namespace kesto
