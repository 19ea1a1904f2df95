// Two users of one machine with the program open at once on the shared data folder: both start,
// both run their start-up update against the same database, and the collection ends whole.
#include "e2e/program_fixture.h"
#include "platform/folders.h"
#include "platform/linux/settings_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quivandra;
using namespace quivandra::test;

namespace {

// A user of the machine with a home of their own; no account is needed to run as one.
class OtherUser final {
public:
    explicit OtherUser(uid_t uid) : m_uid(uid)
    {
        EXPECT_EQ(::chown(QFile::encodeName(m_home.path()).constData(), uid, uid), 0);
        for (const char* sub : { "config", "cache", "runtime" }) {
            const QString path = m_home.filePath(QString::fromLatin1(sub));
            QDir().mkpath(path);
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), uid, uid), 0);
            ::chmod(QFile::encodeName(path).constData(), 0700);
        }
    }

    // The real program run as this user, offscreen, on the data folder under `commonAppData`.
    void start(QProcess& process, const QString& commonAppData) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUIVANDRA_COMMON_APPDATA", commonAppData);
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral("setpriv"), asUser({ QStringLiteral(QUIVANDRA_EXECUTABLE) }));
    }

    QStringList asUser(QStringList command) const
    {
        const QString id = QString::number(m_uid);
        command.prepend(QStringLiteral("--clear-groups"));
        command.prepend(QStringLiteral("--regid=") + id);
        command.prepend(QStringLiteral("--reuid=") + id);
        return command;
    }

    QString updateStamp() const
    {
        return platform::SettingsRegistry(m_home.filePath("config/Quivandra/Quivandra.ini")).read("U_act");
    }

private:
    uid_t m_uid;
    QTemporaryDir m_home;
};

// The shared folder as the package lays it down: every local user reads and writes it.
void openToEveryone(const QString& commonAppData)
{
    const auto mode = [](const QString& path, mode_t m) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), m), 0) << path.toStdString();
    };
    mode(commonAppData, 0755);
    mode(platform::dataFolder(), 0777);
    mode(platform::dataFile("btns"), 0777);
    mode(platform::dataFile("dat"), 01777);
    mode(QString::fromStdString(TempDataFolder::databasePath()), 0666);
}

void stop(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

TEST(SharedDataFolder, TwoUsersRunTheProgramAtOnceAndBothUpdateTheOneCollection)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "running as other users needs root and setpriv";
    if (QProcess::execute("setpriv", OtherUser(40001).asUser({ "test", "-x", QUIVANDRA_EXECUTABLE })) != 0)
        GTEST_SKIP() << "the program file is out of other users' reach here";
    BuiltInServer server;
    if (!server.skipReason.empty())
        GTEST_SKIP() << server.skipReason;
    const TextCipher cipher(server.built.keyText);

    TempDataFolder folder(false);
    Connection::createDatabase(TempDataFolder::databasePath(), cipher.desencriptar(server.built.dbUserCipher),
                               cipher.desencriptar(server.built.dbPasswordCipher));
    openToEveryone(folder.root());

    const OtherUser ana(40001), bruno(40002);
    QProcess anaProgram, brunoProgram;
    ana.start(anaProgram, folder.root());
    bruno.start(brunoProgram, folder.root());
    ASSERT_TRUE(anaProgram.waitForStarted(10000));
    ASSERT_TRUE(brunoProgram.waitForStarted(10000));

    // Each one's start-up update ends and is stamped in that user's own registry.
    QElapsedTimer clock;
    clock.start();
    while ((ana.updateStamp().isEmpty() || bruno.updateStamp().isEmpty())
           && anaProgram.state() == QProcess::Running && brunoProgram.state() == QProcess::Running
           && clock.elapsed() < 240000)
        QTest::qWait(200);
    QTest::qWait(1000);
    EXPECT_EQ(anaProgram.state(), QProcess::Running) << "exit code " << anaProgram.exitCode();
    EXPECT_EQ(brunoProgram.state(), QProcess::Running) << "exit code " << brunoProgram.exitCode();
    EXPECT_FALSE(ana.updateStamp().isEmpty());
    EXPECT_FALSE(bruno.updateStamp().isEmpty());
    RecordProperty("both_updated_ms", static_cast<int>(clock.elapsed()));

    // Whatever either engine made in the lock folder, the other may use.
    const QString locks = platform::dataFile("bloqueos");
    ASSERT_TRUE(QFileInfo(locks).isDir());
    for (const QFileInfo& file : QDir(locks).entryInfoList(QDir::Files | QDir::Hidden)) {
        EXPECT_TRUE(file.permissions().testFlags(QFile::ReadOther | QFile::WriteOther))
            << file.fileName().toStdString();
    }

    stop(anaProgram);
    stop(brunoProgram);
    EXPECT_EQ(checkStoredCheats(server.built), kCheats);
}

} // namespace
