// The real program killed at random moments of its start-up update, then started again:
// the database still opens, holds only whole cheats, and the next update brings in every cheat
// the killed runs missed.
#include "e2e/program_fixture.h"
#include "platform/linux/settings_registry.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

using namespace quivandra;
using namespace quivandra::test;

namespace {

TEST(CrashDuringUpdate, NothingCommittedIsLostAndTheNextUpdateBringsTheRest)
{
    BuiltInServer server;
    if (!server.skipReason.empty())
        GTEST_SKIP() << server.skipReason;
    const Settings& built = server.built;
    const TextCipher cipher(built.keyText);

    TempDataFolder folder(false);
    Connection::createDatabase(TempDataFolder::databasePath(), cipher.desencriptar(built.dbUserCipher),
                               cipher.desencriptar(built.dbPasswordCipher));
    QTemporaryDir config, runtime, cache;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUIVANDRA_COMMON_APPDATA", folder.root());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_CACHE_HOME", cache.path());
    platform::SettingsRegistry registry(config.filePath("Quivandra/Quivandra.ini"));

    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> moment(300, 3000);
    int before = 0;
    for (int run = 0; run < 4; ++run) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUIVANDRA_EXECUTABLE), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        QTest::qWait(moment(rng));
        program.kill();
        program.waitForFinished(10000);
        const int stored = checkStoredCheats(built);
        EXPECT_GE(stored, before) << "a committed cheat was lost";
        RecordProperty("stored_after_kill_" + std::to_string(run), stored);
        before = stored;
    }

    // A run left alone finishes the update and stamps it.
    registry.write("U_act", "");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUIVANDRA_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    for (int i = 0; i < 1200 && registry.read("U_act").isEmpty(); ++i)
        QTest::qWait(100);
    EXPECT_FALSE(registry.read("U_act").isEmpty());
    QTest::qWait(500);
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    EXPECT_EQ(checkStoredCheats(built), kCheats);
}

} // namespace
