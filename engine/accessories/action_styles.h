#pragma once
// The numbering of the editing commands as (group, command) pairs: the 155
// editor actions with their captions and hints (English until a language
// is loaded), the 100 toolbar buttons with their configuration codes and
// glyph numbers, and the glyphs of the buttons cut from the glyph strip.
#include "engine/accessories/action_style_keys.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace verbora {

// The group of the values chosen in the tool combo boxes (font name, size,
// colours, paragraph style).
inline constexpr int32_t wptgSelection = 2816;

// One standard toolbar button: its name, command pair, two-character
// configuration code and glyph number in the strip.
struct TTbBtnSty {
    const char* n;
    uint16_t g;
    uint16_t c;
    const char* i;
    uint16_t icnr;
};
constexpr int kToolButtonCount = 100;
// The buttons in table order.
const TTbBtnSty* WPToolButtonStyles();

// The columns of an action row; empty or 0 outside the table.
QString WPActionKey(int style);
int32_t WPActionGroup(int style);
int32_t WPActionCommand(int style);
QString WPActionCaption(int style);
QString WPActionHint(int style);

// The caption and hint of the first action of the pair; false (both
// empty) when no action has it.
bool FindActionCaption(int32_t group, int32_t command, QString& caption, QString& hint);
// The glyph number of a button name (any case); -1 when none.
int GetButtonGlyphIndex(const QString& name);
// The name of the first button with that glyph; empty when none.
QString GetButtonNameByGlyph(int glyph);

// The glyph of a button name: a 16-pixel-high strip row (16 pixels wide
// when narrow), fuchsia where transparent; cached per name (an unknown name
// gets an empty one). nullptr when the strip cannot be loaded, which is
// tried once per run.
const QImage* GetActionGlyph(const QString& name, bool narrow);
// Where the strip comes from (the built-in resource unless set); resets
// the strip, its failure and the cache.
void SetActionGlyphStripLoader(std::function<QImage()> loader);

// Reloads captions and hints from the engine-wide localiser ("C" and "H"
// of "WPAction/<key>"; a missing one empties the text), then runs the
// localisation hook.
void LocalizeActionStrings();
// The procedure run at the end of LocalizeActionStrings. Units chain in at
// their start-up by keeping the current one, installing their own (which
// calls the kept one after its own work) and putting it back at shut-down.
using TWPLocalizeProc = void (*)();
TWPLocalizeProc WPLocalizeActionHook();
void SetWPLocalizeActionHook(TWPLocalizeProc proc);

// Start-up: hints as copies of the captions, the reload registered for
// every language load. Shut-down: unregistered, glyphs and strip freed,
// texts released.
void WPActionStylesStartup();
void WPActionStylesShutdown();

} // namespace verbora
