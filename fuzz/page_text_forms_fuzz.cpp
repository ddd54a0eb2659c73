// Feeds arbitrary bytes to the text forms of page setup: the label-sheet
// definition, the section settings and the data stream of a document
// variable. The first byte chooses the reader. Nothing may crash; what is
// taken must be sound and must come back the same when written and read.
#include "engine/document/document_variables.h"
#include "engine/document/label_def.h"
#include "engine/document/section_props.h"

#include <QBuffer>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace verbora;

namespace {

void LabelText(const QByteArray& bytes) {
    TWPLabelDef d;
    d.SetAsText(QString::fromUtf8(bytes));
    if (d.ColumnCount() < 1 || d.RowCount() < 1) abort();
    for (float v : {d.Left(), d.Right(), d.Top(), d.Bottom(), d.Horizontal(), d.Vertical(),
                    d.SheetWidth(), d.SheetHeight(), d.Padding()})
        if (!std::isfinite(v)) abort();
    TWPLabelDef back;
    back.SetUnitIsInch(d.UnitIsInch());
    back.SetAsText(d.AsText());
    if (back.AsText() != d.AsText()) abort();
}

void SectionText(const QByteArray& bytes) {
    TWPRTFSectionProps s(nullptr, nullptr);
    s.ASetWPSS(bytes);
    if (s._Layout.paperw > WPMaxPageSizeTw || s._Layout.paperh > WPMaxPageSizeTw) abort();
    const QByteArray text = s.AGetWPSS();
    TWPRTFSectionProps back(nullptr, nullptr);
    back.ASetWPSS(text);
    if (back.AGetWPSS() != text) abort();
}

void VariableStream(QByteArray bytes) {
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TWPRTFExtraDataItem item;
    item.SetMode(wpxData);
    const bool loaded = item.LoadFromStream(in);
    if (!loaded) {
        if (!item.DataBytes().isEmpty()) abort();
        return;
    }
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    item.SaveToStream(out);
    if (written != bytes.left(written.size())) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0:
        LabelText(bytes);
        break;
    case 1:
        SectionText(bytes);
        break;
    default:
        VariableStream(bytes);
        break;
    }
    return 0;
}
