#pragma once
// The page stream of a recorded page: the binary form in which the PDF
// engine library receives a page (format in platform/pdfengine/wppdf.h).
// Every recorded operation has its record, in drawing order; text runs carry
// the font file each character is drawn from and its exact position.
#include "platform/graphics/recording_canvas.h"

#include <QByteArray>
#include <QString>

namespace kesto::platform {

// The page of `canvas` (its device size and resolution); `fallbackFont` is
// the face the library draws with when a named font file cannot be read
// (empty: the font resolver's first fallback face).
QByteArray WritePageStream(const RecordingCanvas& canvas, const QString& fallbackFont = QString());
// The same for records of a page of the given size and resolution.
QByteArray WritePageStream(const std::vector<CanvasRecord>& records, QSize size, int dpiX, int dpiY,
                           const QString& fallbackFont = QString());

// The page-stream record kind of a canvas operation; -1 for an operation
// without one (there is none: a test walks every operation).
int PageStreamKind(CanvasOp op);

} // namespace kesto::platform
