#include "window_fixture.h"

#include "platform/instance_guard.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace quivandra;
using namespace quivandra::test;

namespace {

TEST(SingleInstance, ASecondCopyBringsTheFirstForward)
{
    WindowFixture f;
    QTemporaryDir runtime;
    platform::InstanceGuard first("/opt/Quivandra/quivandra", runtime.path());
    ASSERT_TRUE(first.tryAcquire());
    ASSERT_EQ(f.window().FormCreate(), TPrincipal::Arranque::Completo);
    QObject::connect(&first, &platform::InstanceGuard::activationRequested, &f.window(),
                     &TPrincipal::instanciasInstanceCreated);
    f.window().showMinimized();

    // The path is compared without regard to case.
    platform::InstanceGuard second("/OPT/quivandra/QUIVANDRA", runtime.path());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_TRUE(second.activateRunningCopy());
    QTRY_VERIFY_WITH_TIMEOUT(!f.window().isMinimized(), 5000);
}

// Starts the real program on its own data folder and registry file.
class ProgramProcess {
public:
    explicit ProgramProcess(const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QUIVANDRA_EXECUTABLE), {});
    }
    ~ProgramProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

TEST(SingleInstance, TwoCopiesStartedAtOnceLeaveExactlyOneRunning)
{
    WindowFixture f;
    // The program runs with the built-in settings: lay down a database it can open.
    QFile::remove(QString::fromStdString(TempDataFolder::databasePath()));
    {
        const Settings built = Settings::builtIn();
        TBD writer(built);
        Connection::createDatabase(TempDataFolder::databasePath(), writer.desencriptar(built.dbUserCipher),
                                   writer.desencriptar(built.dbPasswordCipher));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUIVANDRA_COMMON_APPDATA", f.folder.root());
    env.insert("XDG_CONFIG_HOME", f.configDir.path());
    QTemporaryDir runtime, cache;
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_CACHE_HOME", cache.path());
    platform::SettingsRegistry(f.configDir.filePath("Quivandra/Quivandra.ini"))
        .write("U_act", QDate::currentDate().toString("dd/MM/yyyy"));

    ProgramProcess a(env);
    ProgramProcess b(env);
    ASSERT_TRUE(a.process().waitForStarted(10000));
    ASSERT_TRUE(b.process().waitForStarted(10000));
    // One of them ends at once with code 0; the other keeps running.
    QElapsedTimer clock;
    clock.start();
    while (a.process().state() == QProcess::Running && b.process().state() == QProcess::Running
           && clock.elapsed() < 20000)
        QTest::qWait(50);
    QTest::qWait(1500);
    const bool aRuns = a.process().state() == QProcess::Running;
    const bool bRuns = b.process().state() == QProcess::Running;
    ASSERT_NE(aRuns, bRuns) << "exactly one copy must survive";
    QProcess& ended = aRuns ? b.process() : a.process();
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended.exitCode(), 0);

    // A third copy, later, also ends with code 0.
    ProgramProcess c(env);
    ASSERT_TRUE(c.process().waitForFinished(20000));
    EXPECT_EQ(c.process().exitCode(), 0);
}

} // namespace
