// Feeds arbitrary bytes to the INI reader, reads every value back, writes
// one and serialises: nothing may crash, and a written value must read back.
#include "platform/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kesto::platform::IniFile;
    IniFile ini;
    ini.LoadFromBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section)) {
            (void)ini.ReadString(section, key);
            (void)ini.ReadInteger(section, key, 0);
        }
    ini.WriteString(u"SETUP", u"PV", QStringLiteral("1"));
    if (ini.ReadInteger(u"setup", u"pv", 0) != 1) std::abort();
    IniFile back;
    back.LoadFromBytes(ini.ToBytes());
    if (back.ReadString(u"SETUP", u"PV") != QStringLiteral("1")) std::abort();
    return 0;
}
