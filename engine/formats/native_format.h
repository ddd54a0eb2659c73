#pragma once
// The program's own tag format: its fixed texts, the paragraph mode bits
// and the other tables its reader and writer share.
#include "engine/model/char_attr.h"
#include "engine/model/paragraph.h"

#include <QByteArray>

#include <QString>
#include <cstdint>

namespace verbora {

class TWPAbstractCharAttrInterface;
class TWPRTFProps;

inline constexpr int32_t kNativeFormatVersion = 800;
inline constexpr char kNativeHeader[] = "<!Verbora_Format V=800/>";
// The text the content test looks for in the first bytes.
inline constexpr char kNativeSignature[] = "<!Verbora_Format";

// Repair messages of the reader.
inline constexpr char kMsgNativeTDMissing[] = "VERBORA READER: <TD> missing";
inline constexpr char kMsgNativeEndTDMissing[] = "VERBORA READER: </TD> missing";
inline constexpr char kMsgNativeTRMissing[] = "VERBORA READER: <TR> missing";
inline constexpr char kMsgNativeWrongElement[] = "Wrong parameters for <Element>";
// The input ended before the data of an object, editor or variable was
// closed, or inside an element that was being skipped: what came before is
// kept.
inline constexpr char kMsgNativeDataNotClosed[] = "VERBORA READER: input ends inside object data";
inline constexpr char kMsgNativeSkipNotClosed[] =
    "VERBORA READER: input ends inside a skipped element";
// The input ended with an element still open; %1 is the name of the
// innermost one. What was read is kept.
inline constexpr char kMsgNativeInputEndsInside[] = "VERBORA READER: input ends inside <%1>";
// The input ended inside a tag (what the tag began or ended is lost), or
// before any paragraph of the text began.
inline constexpr char kMsgNativeInputEndsInsideTag[] = "VERBORA READER: input ends inside a tag";
inline constexpr char kMsgNativeInputEndsBeforeText[] =
    "VERBORA READER: input ends before the text";
// The input is noise behind a header, not a document: the load fails.
inline constexpr char kMsgNativeNotReadable[] = "VERBORA READER: not a readable native document";

// An embedded object of a class no registered class takes: its data is kept
// unread and written back as it was (%1 is the class name of the file).
inline constexpr char kMsgNativeUnknownObjectClass[] =
    "VERBORA READER: unknown object class \"%1\", its data is kept";

// Status code of the reader's repair messages.
inline constexpr int32_t kStatusReaderRepair = 1;

// Values of the "data" attribute of objects with embedded data.
inline constexpr char kNativeDataVCL[] = "wpvcl-binary";
inline constexpr char kNativeDataInplace[] = "wpinplace-binary";

// The "mode" attribute of paragraph elements: bit <-> property.
struct NativeModeBit {
    uint32_t Bit;
    TParOneProp Prop;
};
const NativeModeBit* WPNativeModeBits(int& count);
// The bits of the properties; paprNewPage (0x40) left out when
// NoPageBreaks.
uint32_t WPNativeModeFromProps(const TParProp& props, bool NoPageBreaks);
// Sets the properties of the bits (0x40 not when NoPageBreaks).
void WPNativeApplyMode(TParProp& props, uint32_t mode, bool NoPageBreaks);

// Character attributes (codes 1..15) as the attribute text of the "cs" and
// "StandardFont" elements, written so that they read back as the same
// record: a value 0 is written (it overrides the style's value), the colour
// index 0 (automatic, no background) as "0", explicit black as "#000000",
// the underline colour by the colour it names.
QByteArray WPNativeCharAttrText(const TWPCharAttr& ca, TWPRTFProps* props, bool Abbreviated);
// Reads that text, and the forms older files hold, into `attr` (cleared
// first); codes the interface ignores stay as they are.
void WPNativeReadCharAttrText(TWPAbstractCharAttrInterface& attr, const QByteArray& text,
                              bool Abbreviated);

// The element name of a paragraph node: "td" / "th" for a cell ("div"
// when cells are written as paragraphs), else its paragraph-type tag.
QString WPNativeParagraphTag(const TParagraph* par, bool CellsAsParagraphs);

} // namespace verbora
