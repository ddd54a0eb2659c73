#pragma once
// The XML reader's and writer's own character entity table: the markup
// entities, a few typographic ones and the HTML names of the Latin-1 range.
// Reading looks names up here; writing uses the reverse table (byte -> name).
#include <QStringView>

#include <cstdint>

namespace verbora {

struct XMLEntity {
    const char* Name;
    char16_t Code;
};

// The table in its fixed order (108 entries).
const XMLEntity* XMLEntityTable(int& count);

// The code of an entity name (case-sensitive, first match), or -1.
int XMLEntityCode(QStringView name);

// The name the writer uses for a byte: the last table entry with that code,
// or nullptr when the byte has none (also for 0).
const char* XMLEntityNameOfByte(unsigned char b);

} // namespace verbora
