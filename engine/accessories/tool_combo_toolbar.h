#pragma once
// The combo boxes the formatting toolbar makes for the codes "1a" to "1f"
// of its configuration (style, font name, font size, text colour,
// character background, paragraph colour) and how they draw their items
// in the toolbar's look.
//
// The toolbar wires the boxes' click, change and close-up events to its
// own handlers and sets their AddSpace; everything else about a box is
// made here.
#include "engine/accessories/tool_combo.h"

#include <QString>

#include <functional>

namespace verbora {

// The boxes' Tags, by which the toolbar dispatches a choice.
enum TWPToolComboTag : int {
    wptcFontName = 1,
    wptcFontSize = 2,
    wptcTextColor = 3,
    wptcStyle = 4,
    wptcBackground = 5,
    wptcParColor = 6,
};

// What the toolbar's properties tell its boxes; read each time a box
// needs them, so that later changes of the toolbar are seen.
struct TWPToolComboSettings {
    int32_t ButtonHeight = 22;
    int32_t FontSizeFrom = 8, FontSizeTo = 72;
    TFontSelChoice FontChoice = fsPrinterFonts;
    bool TrueTypeOnly = false;
    bool ShowFont = false;
    int32_t ButtonPadding = 0;
    bool NoEditItemsInStyleList = false;
};
using TWPToolComboSettingsSource = std::function<TWPToolComboSettings()>;

// The box of code "1a" to "1f" made on Toolbar (its parent), or nullptr
// for any other code. The box draws its items in the toolbar's look, the
// colour boxes fill their numbers from the toolbar's editor, the style box
// its styles and the font box its document fonts when dropped down.
TWPTBCombo* CreateToolbarCombo(TWPCustomToolPanel* Toolbar, const QString& Code,
                               TWPToolComboSettingsSource Settings);

// The Tag of a box code; 0 for others.
int32_t ToolbarComboTag(const QString& Code);
// The (2816, n) pair a toolbar box takes its hint from.
int32_t ToolbarComboHintCommand(int32_t Tag);
// Gives a toolbar box its hint from the action captions: switched off when
// the pair has none.
void LocalizeToolbarCombo(TWPTBCombo* Box);

// The font-name box dropped down: the entries in front of the fixed list
// replaced by the editor's document fonts and the last reported name
// selected again.
void RefreshToolbarFontBox(TWPTBCombo* Box, const QString& LastFontName);
// The style box filled from the editor's paragraph styles with the active
// style selected; false without an editor with a document.
bool FillToolbarStyleBox(TWPTBCombo* Box, TWPCustomRtfEdit* Editor, bool NoEditItems);

// What the toolbar's UpdateSelection shows in its boxes after a cursor
// move (called once per move, so an item already there is only selected):
// the font name (remembered as the last one; blank selects nothing; the
// current item is kept when it is that name already; a name the list does
// not hold is appended) ...
void ShowToolbarFontName(TWPTBCombo* Box, const QString& Name);
// ... and the style name (blank selects "<default>"; a name the list does
// not hold refills the list from the editor's paragraph styles).
void ShowToolbarStyleName(TWPTBCombo* Box, TWPCustomRtfEdit* Editor, const QString& Name,
                          bool NoEditItems);

} // namespace verbora
