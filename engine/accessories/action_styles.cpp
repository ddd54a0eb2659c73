/*
 * Keeps the texts and glyph pictures of the editing commands on top of the constant tables
 * kActionRows and kToolButtonRows. All changeable state sits in one ActionUnit reached through
 * Unit(); Texts() returns the same object but first fills in the English captions if they are not
 * there. A language load runs LocalizeActionStrings, which overwrites the texts and then calls the
 * chained hook. Glyphs are cut from one strip image on first request and cached until the loader
 * changes or the unit is started or shut down.
 */
#include "engine/accessories/action_styles.h"

#include "engine/accessories/action_styles_p.h"
#include "engine/accessories/image_list.h"
#include "engine/accessories/localization_interface.h"
#include "engine/model/wp_messages.h"

#include <QPainter>

#include <array>
#include <memory>
#include <vector>

namespace verbora {

namespace {

const QString kActionPrefix = QStringLiteral("WPAction/");
constexpr int kGlyphSize = 16;
const QColor kTransparent(0xFF, 0x00, 0xFF);

// The flag started says that the texts are filled, not that WPActionStylesStartup has run. An
// image in glyphs is owned through a pointer, so growth of the vector does not move images already
// handed out.
struct ActionUnit {
    std::array<QString, kActionStyleCount> captions;
    std::array<QString, kActionStyleCount> hints;
    bool started = false;
    std::vector<std::pair<QString, std::unique_ptr<QImage>>> glyphs;
    std::unique_ptr<QImage> strip;
    bool stripFailed = false;
    std::function<QImage()> loader;
    TWPLocalizeProc hook = nullptr;
};

ActionUnit& Unit() {
    static ActionUnit unit;
    return unit;
}

// The texts answer their English defaults also before start-up.
ActionUnit& Texts() {
    ActionUnit& u = Unit();
    if (!u.started) {
        // The hints begin as copies of the captions.
        for (int i = 0; i < kActionStyleCount; ++i) {
            u.captions[size_t(i)] = QString::fromLatin1(kActionRows[i].caption);
            u.hints[size_t(i)] = u.captions[size_t(i)];
        }
        u.started = true;
    }
    return u;
}

bool ValidStyle(int style) {
    return style >= 0 && style < kActionStyleCount;
}

// Pointers returned earlier by GetActionGlyph are invalid after this. Clearing stripFailed lets
// the next request try to load again.
void FreeGlyphs(ActionUnit& u) {
    u.glyphs.clear();
    u.strip.reset();
    u.stripFailed = false;
}

void LocalizeActionStringsProc() {
    LocalizeActionStrings();
}

} // namespace

const TTbBtnSty* WPToolButtonStyles() {
    return kToolButtonRows;
}

QString WPActionKey(int style) {
    return ValidStyle(style) ? QString::fromLatin1(kActionRows[style].key) : QString();
}
int32_t WPActionGroup(int style) {
    return ValidStyle(style) ? kActionRows[style].group : 0;
}
int32_t WPActionCommand(int style) {
    return ValidStyle(style) ? kActionRows[style].command : 0;
}
QString WPActionCaption(int style) {
    return ValidStyle(style) ? Texts().captions[size_t(style)] : QString();
}
QString WPActionHint(int style) {
    return ValidStyle(style) ? Texts().hints[size_t(style)] : QString();
}

bool FindActionCaption(int32_t group, int32_t command, QString& caption, QString& hint) {
    caption.clear();
    hint.clear();
    // Several actions may have the same pair; the lowest row wins.
    for (int i = 0; i < kActionStyleCount; ++i) {
        if (kActionRows[i].group != group || kActionRows[i].command != command) continue;
        caption = Texts().captions[size_t(i)];
        hint = Texts().hints[size_t(i)];
        return true;
    }
    return false;
}

int GetButtonGlyphIndex(const QString& name) {
    for (const TTbBtnSty& b : kToolButtonRows)
        if (name.compare(QLatin1String(b.n), Qt::CaseInsensitive) == 0) return b.icnr;
    return -1;
}

QString GetButtonNameByGlyph(int glyph) {
    for (const TTbBtnSty& b : kToolButtonRows)
        if (b.icnr == glyph) return QString::fromLatin1(b.n);
    return QString();
}

void SetActionGlyphStripLoader(std::function<QImage()> loader) {
    ActionUnit& u = Unit();
    FreeGlyphs(u);
    u.loader = std::move(loader);
}

const QImage* GetActionGlyph(const QString& name, bool narrow) {
    ActionUnit& u = Unit();
    for (const auto& [cached, image] : u.glyphs)
        if (cached.compare(name, Qt::CaseInsensitive) == 0) return image.get();
    if (!u.strip && !u.stripFailed) {
        QImage strip = u.loader ? u.loader() : QImage(GlyphStripResourcePath());
        // A strip narrower than one glyph counts as a failure, which is remembered so that later
        // requests return without loading again.
        if (strip.isNull() || strip.width() < kGlyphSize)
            u.stripFailed = true;
        else
            u.strip = std::make_unique<QImage>(std::move(strip));
    }
    if (u.stripFailed) return nullptr;
    const int width = narrow ? kGlyphSize : u.strip->width();
    auto glyph = std::make_unique<QImage>(width, kGlyphSize, QImage::Format_RGB32);
    glyph->fill(kTransparent);
    const int n = GetButtonGlyphIndex(name);
    // An unknown name has n = -1 and keeps the plain fuchsia picture, which is cached like the
    // others.
    if (n >= 0) {
        QPainter p(glyph.get());
        // Source mode copies the strip's pixels over the fill instead of blending them with the
        // fuchsia.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Glyph n is row n of the strip: number 5 starts at y = 80.
        p.drawImage(QPoint(0, 0), *u.strip, QRect(0, kGlyphSize * n, width, kGlyphSize));
    }
    u.glyphs.emplace_back(name, std::move(glyph));
    return u.glyphs.back().second.get();
}

void LocalizeActionStrings() {
    TWPLocalizationInterface* loc = WPLocalizationInterface();
    if (!loc) return;
    ActionUnit& u = Texts();
    QStringList entries;
    for (int i = 0; i < kActionStyleCount; ++i) {
        entries.clear();
        int charset = 0;
        // An action without an entry keeps its present texts, while an entry without a C or H line
        // empties that text.
        if (!loc->LoadStrings(kActionPrefix + QLatin1String(kActionRows[i].key), entries, charset))
            continue;
        QString caption, hint;
        for (const QString& line : entries) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq < 0) continue;
            const QStringView name = QStringView(line).left(eq);
            // The isNull test makes the first C line count when there are several.
            if (name.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0 && caption.isNull())
                caption = line.mid(eq + 1);
            else if (name.compare(QLatin1String("H"), Qt::CaseInsensitive) == 0 && hint.isNull())
                hint = line.mid(eq + 1);
        }
        u.captions[size_t(i)] = caption.isNull() ? QString() : caption;
        u.hints[size_t(i)] = hint.isNull() ? QString() : hint;
    }
    // Runs last, so that chained units already find the new texts.
    if (u.hook) u.hook();
}

TWPLocalizeProc WPLocalizeActionHook() {
    return Unit().hook;
}

void SetWPLocalizeActionHook(TWPLocalizeProc proc) {
    Unit().hook = proc;
}

void WPActionStylesStartup() {
    ActionUnit& u = Unit();
    // Clearing the flag makes Texts() write the English captions again, even if a language had
    // replaced them.
    u.started = false;
    Texts();
    FreeGlyphs(u);
    RegisterLanguageNotify(&LocalizeActionStringsProc, true);
}

void WPActionStylesShutdown() {
    ActionUnit& u = Unit();
    RegisterLanguageNotify(&LocalizeActionStringsProc, false);
    FreeGlyphs(u);
    for (QString& s : u.captions)
        s.clear();
    for (QString& s : u.hints)
        s.clear();
    // A later request for a text fills in the English defaults again.
    u.started = false;
}

} // namespace verbora
