#pragma once
// What several writers need of the objects in a text: the object stream of
// an embedded object and the characters a "SYMBOL" text object stands for.
#include <QByteArray>
#include <string>

namespace verbora {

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

} // namespace verbora
