/*
 * Checks how data, configuration and temporary folders and INI paths are derived from the
 * environment and from registry keys. The folder and key tests steer the functions through
 * environment variables, which EnvGuard sets and puts back. Those belong to the whole process, so
 * these tests must not run on parallel threads. The temporary folder test works on the real file
 * system.
 */
#include "platform/app_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kesto::platform;

namespace {
// Sets an environment variable for one scope.
class EnvGuard {
public:
    // The initialisers read the old state before the body changes it. Only the pointer to the name
    // is kept, so the name must outlive the guard.
    EnvGuard(const char* name, const QByteArray& value)
        : FName(name), FOld(qgetenv(name)), FHad(qEnvironmentVariableIsSet(name)) {
        // A null value removes the variable, while an empty one that is not null sets it to
        // nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard() {
        // FHad tells a variable that was unset from one that was set but empty.
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    QByteArray FOld;
    bool FHad;
};
} // namespace

TEST(AppFolders, XdgBaseDirectoriesFollowTheRules) {
    struct Case {
        QByteArray xdg, home;
        QString data;
    };
    const Case cases[] = {
        {"/x/data/", "/home/u", "/x/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"}, // relative values are ignored
        {QByteArray(), "/home/u", "/home/u/.local/share"},
        {QByteArray(), QByteArray(), QString()}, // no answer at all
    };
    for (const Case& c : cases) {
        // Both guards end with each turn, so no row sees the values of the row before.
        EnvGuard a("XDG_DATA_HOME", c.xdg);
        EnvGuard b("HOME", c.home);
        EXPECT_EQ(XdgDataHome(), c.data) << c.xdg.constData();
    }
    EnvGuard cfg("XDG_CONFIG_HOME", QByteArray());
    EnvGuard home("HOME", "/home/u");
    EXPECT_EQ(XdgConfigHome(), QStringLiteral("/home/u/.config"));
    // The relative entry is skipped and the first absolute one wins.
    EnvGuard dirs("XDG_CONFIG_DIRS", "rel:/opt/etc/xdg:/etc/xdg");
    EXPECT_EQ(XdgConfigDirsFirst(), QStringLiteral("/opt/etc/xdg"));
}

TEST(AppFolders, EachProcessTempDirIsPrivateAndRemoved) {
    // Declared outside the block so the paths can still be tested after both destructors have run.
    QString first, second;
    {
        ProcessTempDir a(QStringLiteral("Kesto Text"));
        ProcessTempDir b(QStringLiteral("Kesto Text"));
        first = a.Path();
        second = b.Path();
        ASSERT_FALSE(first.isEmpty());
        EXPECT_NE(first, second);
        EXPECT_TRUE(QDir(first).dirName().startsWith(QStringLiteral("Kesto Text-")));
        QFile f(first + QStringLiteral("/x.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        b.Remove(); // one instance ending leaves the other's files alone
        EXPECT_FALSE(QDir(second).exists());
        EXPECT_TRUE(QFile::exists(first + QStringLiteral("/x.txt")));
        EXPECT_EQ(a.Path(), first); // stable while alive
    }
    EXPECT_FALSE(QDir(first).exists());
    ProcessTempDir slash(QStringLiteral("../evil/name"));
    // Both slashes become underscores, so the name stays a single folder: twelve characters and
    // the hyphen make 13.
    EXPECT_EQ(QDir(slash.Path()).dirName().left(13), QStringLiteral(".._evil_name-"));
}

// Registry keys map onto INI files and sections below the user's or the
// machine's configuration folder.
TEST(AppFolders, RegistryKeysMapOntoIniFiles) {
    EnvGuard cfg("XDG_CONFIG_HOME", "/home/u/.config");
    EnvGuard dirs("XDG_CONFIG_DIRS", "/opt/xdg:/etc/xdg");
    struct Case {
        RegistryRoot root;
        const char16_t* key;
        bool valid;
        QString file, section;
    };
    // The first part must be Software in any letter case. The next one or two parts name the file,
    // the rest the section: A\B\C\D gives A/B.ini and C\D.
    const Case cases[] = {
        {RegistryRoot::CurrentUser, u"Software\\X", true, "/home/u/.config/X.ini", ""},
        {RegistryRoot::CurrentUser, u"software\\Kestel Software\\Kesto", true,
         "/home/u/.config/Kestel Software/Kesto.ini", ""},
        {RegistryRoot::CurrentUser, u"SOFTWARE\\Kestel Software\\Kesto\\Ansicht", true,
         "/home/u/.config/Kestel Software/Kesto.ini", "Ansicht"},
        {RegistryRoot::LocalMachine, u"Software\\A\\B\\C\\D", true, "/opt/xdg/A/B.ini", "C\\D"},
        {RegistryRoot::CurrentUser, u"Software", false, "", ""},
        {RegistryRoot::CurrentUser, u"Programme\\X", false, "", ""},
        {RegistryRoot::CurrentUser, u"Software\\\\X", false, "", ""},
    };
    for (const Case& c : cases) {
        const RegistryIniKey k = RegistryKeyToIni(c.root, c.key);
        EXPECT_EQ(k.Valid, c.valid) << QString::fromUtf16(c.key).toStdString();
        if (!c.valid) continue;
        EXPECT_EQ(k.FileName, c.file);
        EXPECT_EQ(k.Section, c.section);
    }
}
