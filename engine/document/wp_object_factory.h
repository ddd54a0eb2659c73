#pragma once
// Making embedded objects: for an extension or class name through the
// environment's registry, for a graphic, and from a file; and the number
// texts the writers use for object sizes.
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

namespace verbora {

class TWPObject;
class TWPRTFDataCollectionBase;

// A new object of the class the environment of the document's format tables
// registers for Name, made for the document, with CreatedForClassName set;
// nullptr when no class takes the name. A class that raised while being
// made for a name is never asked for that name again (the exception is
// passed on the first time).
std::unique_ptr<TWPObject> CreateObjectForExtension(TWPRTFDataCollectionBase* RTFData,
                                                    const QString& Name);
// The object for "BMP" holding the graphic (images are bitmaps here).
std::unique_ptr<TWPObject> CreateObjectForGraphic(TWPRTFDataCollectionBase* RTFData,
                                                  const QImage& Graphic);
// An object for the file's extension. With LinkOnly only the stream name is
// set; otherwise an existing file is loaded and a zero size taken from the
// content.
std::unique_ptr<TWPObject> CreateObjectFromFile(TWPRTFDataCollectionBase* RTFData,
                                                const QString& FileName, bool LinkOnly);
// Forgets the names whose creation failed (tests and shut-down).
void ResetFailedObjectClassNames();

// A number with two decimals and "." ("1.50").
QString FloatToStrFixed2(double Value);
// Twips as inches with two decimals and "in" ("1.00in" for 1440).
QString TwipsToInchStr(int32_t Twips);
// Passes a text to the debugging output (the readers report input they
// cannot handle this way).
void OutputDebugText(const QString& Text);

} // namespace verbora
