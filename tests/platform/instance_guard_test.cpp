/*
 * Tests InstanceGuard, which allows one holder per program file and lock folder, comparing program
 * paths without regard to letter case. tryAcquire takes the guard or refuses it, and
 * activateRunningCopy makes the current holder emit activationRequested. Other program paths,
 * released guards and holders that died do not block a new copy. A lock folder that cannot be used
 * never blocks the program. Races between threads and between child processes must each produce
 * exactly one winner.
 */
#include "platform/instance_guard.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <vector>

namespace {

using quivandra::platform::InstanceGuard;

const QString program = QStringLiteral("/opt/Quivandra/Quivandra.exe");

TEST(InstanceGuard, FirstCopyWinsAndASecondCopyBringsItToTheFront)
{
    QTemporaryDir dir;
    InstanceGuard first(program, dir.path());
    ASSERT_TRUE(first.tryAcquire());
    // Calling tryAcquire again on the holder still returns true.
    EXPECT_TRUE(first.tryAcquire()); // asking again is harmless
    QSignalSpy activations(&first, &InstanceGuard::activationRequested);

    // The same program file written in another letter case is the same program.
    InstanceGuard second(program.toUpper(), dir.path());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isAcquired());
    EXPECT_TRUE(second.activateRunningCopy());
    // The signal is delivered asynchronously, so the spy waits up to 5 s for it.
    EXPECT_TRUE(activations.wait(5000));
    EXPECT_EQ(activations.count(), 1);
}

TEST(InstanceGuard, OtherProgramFilesAndEndedCopiesDoNotBlock)
{
    QTemporaryDir dir;
    auto first = std::make_unique<InstanceGuard>(program, dir.path());
    ASSERT_TRUE(first->tryAcquire());
    InstanceGuard elsewhere("/opt/Quivandra2/Quivandra.exe", dir.path());
    EXPECT_TRUE(elsewhere.tryAcquire());

    // Destroying the holder frees the guard for the next copy.
    first.reset();
    InstanceGuard next(program, dir.path());
    EXPECT_TRUE(next.tryAcquire());
}

TEST(InstanceGuard, AFolderWithoutRoomForTheLockDoesNotStopTheProgram)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Here the lock folder path is a regular file, yet tryAcquire still succeeds.
    InstanceGuard guard(program, blocker.fileName());
    EXPECT_TRUE(guard.tryAcquire());
}

TEST(InstanceGuard, ActivationWithoutARunningCopyFails)
{
    QTemporaryDir dir;
    EXPECT_FALSE(InstanceGuard(program, dir.path()).activateRunningCopy());
}

TEST(InstanceGuard, GuardsRacingInThreadsLetExactlyOneWin)
{
    QTemporaryDir dir;
    constexpr int copies = 8;
    std::atomic<int> winners{0};
    // The start barrier releases all eight threads together so their tryAcquire calls actually
    // overlap.
    std::barrier start(copies);
    // The decided barrier keeps every guard alive until all threads have tried. A winner releasing
    // early would otherwise let a later thread win too.
    std::barrier decided(copies);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < copies; ++i) {
        threads.emplace_back(QThread::create([&] {
            InstanceGuard guard(program, dir.path());
            start.arrive_and_wait();
            if (guard.tryAcquire())
                ++winners;
            decided.arrive_and_wait(); // nobody lets go before all have tried
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        ASSERT_TRUE(thread->wait(20000));
    EXPECT_EQ(winners.load(), 1);
}

TEST(InstanceGuard, ProcessesRacingLetExactlyOneWinAndADeadOwnersLockIsTakenOver)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the program path and lock folder joined by '|'.
    env.insert("QUIVANDRA_GUARD_CHILD", program + '|' + dir.path());
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 2; ++i) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessEnvironment(env);
        children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each child is this same test executable, started with the environment above.
        children.back()->start(QCoreApplication::applicationFilePath(), {});
    }
    int won = 0;
    int lost = 0;
    for (auto& child : children) {
        ASSERT_TRUE(child->waitForFinished(20000));
        // Exit code 10 counts as a win and 11 as a loss. Any other code counts as neither, so one
        // of the two checks below fails.
        won += child->exitCode() == 10;
        lost += child->exitCode() == 11;
    }
    EXPECT_EQ(won, 1);
    EXPECT_EQ(lost, 1);

    // The winner died holding the guard.
    InstanceGuard next(program, dir.path());
    // The lock file left by the dead winner still exists, so the acquire below must take over a
    // stale lock rather than create a new one.
    ASSERT_TRUE(QFile::exists(next.lockFilePath()));
    EXPECT_TRUE(next.tryAcquire());
}

} // namespace
