#pragma once
// The edit-control messages the editor answers for screen readers and
// dictation programs, with the small structures they carry. There is no
// message queue between processes here: the handlers are methods of the
// editor (rtf_edit_messages.cpp), and the accessibility bridge
// (rtf_edit_accessible.cpp) reaches the same text, selection and edits.
// The structures keep the field order and sizes outside programs use, so
// that the size checks of the handlers mean what they always meant.
#include <QString>

#include <cstdint>

class QLocale;

namespace verbora {

// The Windows language id of a locale (1031 German, 2052 Chinese ...), 0
// for the languages the editor does not tell apart.
int32_t WPLanguageIdOfLocale(const QLocale& locale);

// Makes every editor's accessible object the one with the text interfaces
// (offered while the editor answers edit-control messages); once per
// program.
void WPInstallEditAccessibleFactory();

// Message numbers.
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
inline constexpr uint32_t WM_GETDLGCODE = 0x0087;
inline constexpr uint32_t EM_GETSEL = 0x00B0;
inline constexpr uint32_t EM_SETSEL = 0x00B1;
inline constexpr uint32_t EM_REPLACESEL = 0x00C2;
inline constexpr uint32_t EM_EXGETSEL = 0x0434;
inline constexpr uint32_t EM_EXSETSEL = 0x0437;
inline constexpr uint32_t EM_GETCHARFORMAT = 0x043A;
inline constexpr uint32_t EM_SETCHARFORMAT = 0x0444;
inline constexpr uint32_t EM_GETTEXTRANGE = 0x044B;
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
inline constexpr uint32_t WM_CLEAR = 0x0303;

// What WM_GETDLGCODE answers: arrows, all keys and characters; tabs too
// while the editor wants them.
inline constexpr int32_t DLGC_WANTARROWS = 0x0001;
inline constexpr int32_t DLGC_WANTTAB = 0x0002;
inline constexpr int32_t DLGC_WANTALLKEYS = 0x0004;
inline constexpr int32_t DLGC_WANTCHARS = 0x0080;

// wParam of the character-format messages: the selection, else the
// attributes for typing.
inline constexpr int32_t SCF_SELECTION = 1;

// The mask bits of a character format.
inline constexpr uint32_t CFM_BOLD = 0x00000001;
inline constexpr uint32_t CFM_ITALIC = 0x00000002;
inline constexpr uint32_t CFM_UNDERLINE = 0x00000004;
inline constexpr uint32_t CFM_STRIKEOUT = 0x00000008;
inline constexpr uint32_t CFM_PROTECTED = 0x00000010;
inline constexpr uint32_t CFM_SIZE = 0x80000000;
inline constexpr uint32_t CFM_COLOR = 0x40000000;
inline constexpr uint32_t CFM_FACE = 0x20000000;
inline constexpr uint32_t CFM_CHARSET = 0x08000000;
// The effect bits share the values of the five style mask bits.
inline constexpr uint32_t CFE_BOLD = CFM_BOLD;
inline constexpr uint32_t CFE_ITALIC = CFM_ITALIC;
inline constexpr uint32_t CFE_UNDERLINE = CFM_UNDERLINE;
inline constexpr uint32_t CFE_STRIKEOUT = CFM_STRIKEOUT;
inline constexpr uint32_t CFE_PROTECTED = CFM_PROTECTED;

// Longest face name of a character format, in characters.
inline constexpr int32_t WPLFFaceSize = 32;
// A character format must be larger than this to be answered.
inline constexpr uint32_t WPMinCharFormatSize = 27;
// From this size on the 8-bit structure holds a face name; above the next
// one the wide structure does.
inline constexpr uint32_t WPCharFormatASize = 60;
inline constexpr uint32_t WPCharFormatWMinSize = 92;

// A character range: start and end position (end -1: to the end).
struct TWPCharRange {
    int32_t cpMin = 0;
    int32_t cpMax = 0;
};

// A range and the caller's buffer for its text (room enough for the range
// and the terminating zero, as the message promises).
struct TWPTextRange {
    TWPCharRange chrg;
    char16_t* lpstrText = nullptr;
};

// The common head of both character-format structures.
struct TWPCharFormatHead {
    uint32_t cbSize = 0;
    uint32_t dwMask = 0;
    uint32_t dwEffects = 0;
    int32_t yHeight = 0; // twips
    int32_t yOffset = 0;
    uint32_t crTextColor = 0;
    uint8_t bCharSet = 0;
    uint8_t bPitchAndFamily = 0;
};

// The 8-bit structure (face name in the system's code page).
struct TWPCharFormatA : TWPCharFormatHead {
    char szFaceName[WPLFFaceSize] = {};
};

// The wide structure.
struct TWPCharFormatW : TWPCharFormatHead {
    char16_t szFaceName[WPLFFaceSize] = {};
};

static_assert(sizeof(TWPCharFormatA) == WPCharFormatASize);
static_assert(sizeof(TWPCharFormatW) == WPCharFormatWMinSize);

// Scroll-bar codes of the scroll messages (SB_LEFT and SB_RIGHT are
// SB_TOP and SB_BOTTOM of the horizontal bar).
inline constexpr int32_t SB_LINEUP = 0;
inline constexpr int32_t SB_LINEDOWN = 1;
inline constexpr int32_t SB_PAGEUP = 2;
inline constexpr int32_t SB_PAGEDOWN = 3;
inline constexpr int32_t SB_THUMBPOSITION = 4;
inline constexpr int32_t SB_THUMBTRACK = 5;
inline constexpr int32_t SB_TOP = 6;
inline constexpr int32_t SB_BOTTOM = 7;
inline constexpr int32_t SB_ENDSCROLL = 8;

// Bit 0 of the speech-recognition mode: an empty EM_EXSETSEL range leaves
// the cursor where it is.
inline constexpr int32_t wpsrNoCursorMoveOnEmptyRange = 1;

// What the dictation insert needs to know about the place it goes to.
struct TWPDictationContext {
    int32_t PosInPar = 0;     // the cursor's position in its paragraph
    char16_t CharBefore = 0;  // the character before the cursor, 0 at a start
    char16_t CharBefore2 = 0; // the one before that, 0 when there is none
};

// The dictation insert's text rules, without the editor: the text to type,
// whether the blank before the cursor goes first, and the correction of
// positions the next EM_EXSETSEL applies.
struct TWPDictationResult {
    QString Text;
    bool DeleteBlankBefore = false;
    int32_t PosCorrect = 0;
};
TWPDictationResult WPDictationText(const QString& text, const TWPDictationContext& context);

} // namespace verbora
