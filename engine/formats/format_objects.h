#pragma once
// What several writers need of the objects in a text: the object stream of
// an embedded object and the characters a "SYMBOL" text object stands for.
#include <QByteArray>
#include <QString>
#include <string>

namespace verbora {

class TWPCustomTextWriter;
class TWPObject;
class TWPTextObj;

// The object stream of an embedded object: the class-name header, the
// published properties, the data's extension in four bytes and the data.
// It is the form TWPObject::LoadVCL reads back. An object of a class the
// program did not know is written back exactly as it was read.
QByteArray WPObjectStream(const TWPObject* object);

// The text a "SYMBOL" text object (an emoji or symbol) stands for: its
// code point is the last number of its source; a skin tone follows as its
// own code point, then a gender sign and the further code points of a
// joined sequence, each after a joiner. Empty for every other object.
std::u32string WPSymbolText(const TWPTextObj* txtobj);

// Offers an image to the writer base (the document's image-saving hook,
// its attachment list, an image folder) for a format that carries the
// picture in the written text itself. A copy of the picture as a file of
// its own is made only where one was asked for: an image folder
// ("-imgpath"), a list of the images ("-listimages") or the document's
// attachment list. A plain save leaves nothing but the document in its
// folder. Returns the reference the base gives; `dontSave` set means the
// image is left out.
QString OfferInlineImage(TWPCustomTextWriter& writer, TWPTextObj* txtobj, bool& dontSave);

} // namespace verbora
