// The school's stores on any bytes: the same input as the INI data file
// and as the registry stand-in. Loading never crashes or raises, and a
// chosen school year is kept whatever the file holds. (Saving is left out:
// each save is a synced file replacement, two runs a second.)
#include "app/school/school_data.h"
#include "platform/ini_file.h"
#include "platform/wp_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir* Folder() {
    static QTemporaryDir dir;
    return &dir;
}

void Write(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    qputenv("XDG_CONFIG_HOME", Folder()->path().toUtf8());
    QDir().mkpath(Folder()->path() + "/Kestel Software");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    kesto::TKtSchule school;
    school.datafile = Folder()->filePath("KESTO.INI");
    Write(school.datafile, data, size);
    school.LoadData(QString());
    // Without its own entry the current half-year's first day is that of
    // half-year 1, or of half-year 2 for any other half-year.
    kesto::platform::IniFile ini;
    ini.LoadFromBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!ini.ValueExists(u"TERMINE", u"DatErsterSchultagHJ")) {
        const kesto::TDateTime expected =
            school.Halbjahr == 1 ? school.DatErsterSchultagHJ1 : school.DatErsterSchultagHJ2;
        if (school.DatErsterSchultagHJ != expected) std::abort();
    }
    school.LoadData(QStringLiteral("2019/2020"));
    if (school.Schuljahr != QStringLiteral("2019/2020")) std::abort();

    Write(kesto::KtSchoolRegistryFile(), data, size);
    try {
        school.LoadDataReg();
    } catch (const kesto::platform::EWPException&) {
        std::abort(); // a readable file is never an error
    }
    return 0;
}
