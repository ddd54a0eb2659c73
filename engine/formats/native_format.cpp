#include "engine/formats/native_format.h"

#include <iterator>

namespace verbora {

namespace {
constexpr NativeModeBit kModeBits[] = {
    {0x1, paprIsPositioned},    {0x2, paprColMerge},
    {0x4, paprRowMerge},        {0x8, paprIsHeader},
    {0x10, paprIsFooter},       {0x20, paprReadFromHTML},
    {0x40, paprNewPage},        {0x80, paprPagenrRestart},
    {0x100, paprInActive},      {0x200, paprIsCollapsed},
    {0x400, paprRightToLeft},   {0x800, paprNewColumn},
    {0x1000, paprHidden},       {0x2000, paprGridTable},
    {0x4000, paprGridDataRow},  {0x8000, paprGridDataRowNeedData},
    {0x10000, paprIsCellLabel},
};
} // namespace

const NativeModeBit* WPNativeModeBits(int& count) {
    count = int(std::size(kModeBits));
    return kModeBits;
}

uint32_t WPNativeModeFromProps(const TParProp& props, bool NoPageBreaks) {
    uint32_t mode = 0;
    for (const NativeModeBit& b : kModeBits) {
        if (NoPageBreaks && b.Prop == paprNewPage) continue;
        if (props.contains(b.Prop)) mode |= b.Bit;
    }
    return mode;
}

void WPNativeApplyMode(TParProp& props, uint32_t mode, bool NoPageBreaks) {
    for (const NativeModeBit& b : kModeBits) {
        if (NoPageBreaks && b.Prop == paprNewPage) continue;
        if (mode & b.Bit) props.insert(b.Prop);
    }
}

QString WPNativeParagraphTag(const TParagraph* par, bool CellsAsParagraphs) {
    if (!par) return QString();
    const TWPParagraphType type = par->ParagraphType();
    if (par->prop.contains(paprIsTable) && type != wpIsTable && type != wpIsTableRow) {
        if (CellsAsParagraphs) return QStringLiteral("div");
        return par->prop.contains(paprIsHeader) ? QStringLiteral("th") : QStringLiteral("td");
    }
    return WPParagraphTypeTag(type);
}

} // namespace verbora
