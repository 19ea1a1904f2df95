/*
 * Tests the settings registry against an INI file under a temporary XDG_CONFIG_HOME. The fixture
 * points that variable at a fresh folder for each test, so every SettingsRegistry built inside
 * uses Quivandra/Quivandra.ini there. Values are read back through new instances to prove they
 * reached the file. Write failures are provoked by putting a file where a folder belongs, or a
 * folder where the file belongs.
 */
#include "platform/linux/settings_registry.h"
#include "platform/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using quivandra::platform::SettingsRegistry;

class RegistryTest : public testing::Test {
protected:
    QTemporaryDir m_dir;
    // Declared after m_dir so the temporary folder exists before its path is used; the variable is
    // restored when the fixture is destroyed.
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8()};
    QString iniPath() const { return m_dir.filePath("config/Quivandra/Quivandra.ini"); }
};

TEST_F(RegistryTest, FreshUserReadsEmptyAndFirstWriteCreatesTheKey)
{
    SettingsRegistry registry;
    EXPECT_EQ(registry.filePath(), iniPath());
    EXPECT_EQ(registry.read("PRG_ver"), QString());
    // Reading a missing key must not create the file; only a write does.
    EXPECT_FALSE(QFile::exists(iniPath()));

    registry.write("PRG_ver", "2.1");
    ASSERT_TRUE(QFile::exists(iniPath()));
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("[Quivandra]"));
    // A fresh instance has to read the value from the file, not from the writer's memory.
    EXPECT_EQ(SettingsRegistry().read("PRG_ver"), "2.1");
    EXPECT_EQ(SettingsRegistry().read("DB_ver"), QString());
    EXPECT_EQ(SettingsRegistry().read("U_act"), QString());
}

TEST_F(RegistryTest, ValuesComeBackExactlyAsWritten)
{
    // Text that INI syntax or value parsing could treat specially: separators, quotes, a
    // backslash, a variant-like prefix, non-ASCII text, a line break and the empty string.
    const QString values[] = {
        "14/03/2024",
        "14-03-2024",
        "2.1.0314",
        "Nunca",
        "http://host:8080/path?q=a b",
        "  spaces around  ",
        "a,b, c",
        "\"quoted\"",
        "back\\slash",
        "semi;colon=equals#hash",
        "@Variant(0)",
        "ñandú €, 日本",
        "line\r\nbreak",
        "",
    };
    SettingsRegistry writer;
    for (const QString& value : values) {
        writer.write("U_act", value);
        // The streamed value names the failing case in the test output.
        EXPECT_EQ(SettingsRegistry().read("U_act"), value) << value.toStdString();
    }
}

TEST_F(RegistryTest, WritingOneValueKeepsTheOthers)
{
    SettingsRegistry registry;
    registry.write("PRG_ver", "2.0");
    registry.write("DB_ver", "2.1.0314");
    registry.write("U_act", "14/03/2024");
    registry.write("DB_ver", "2.1.0401");
    EXPECT_EQ(registry.read("PRG_ver"), "2.0");
    EXPECT_EQ(registry.read("DB_ver"), "2.1.0401");
    EXPECT_EQ(registry.read("U_act"), "14/03/2024");
}

TEST_F(RegistryTest, UnwritableConfigFolderRaisesAClearErrorAndStoresNothing)
{
    // A plain file where the config folder should be: no folder can be made below it.
    // (Permissions would not stop a root user.)
    const QString blocker = m_dir.filePath("blocked");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const ScopedEnv env("XDG_CONFIG_HOME", blocker.toUtf8());

    SettingsRegistry registry;
    try {
        registry.write("U_act", "14/03/2024");
        FAIL() << "the write should have failed";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("U_act")) << error.what();
    }
    // The failed write stored nothing, so the key still reads as empty.
    EXPECT_EQ(registry.read("U_act"), QString());
}

TEST_F(RegistryTest, FailedSaveOfTheFileRaisesAnError)
{
    SettingsRegistry registry;
    registry.write("PRG_ver", "2.1");
    // A folder in the file's place: the folder exists, yet the file can be neither read nor
    // replaced, so only the save itself can fail.
    ASSERT_TRUE(QFile::remove(iniPath()));
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    EXPECT_THROW(registry.write("PRG_ver", "9.9"), std::runtime_error);
    // With a folder at the file's path, the read finds nothing, so the earlier 2.1 is gone as
    // well.
    EXPECT_EQ(registry.read("PRG_ver"), QString());
}

} // namespace
