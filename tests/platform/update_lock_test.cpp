/*
 * Tests the file-based UpdateLock. A second taker gives up after its bounded wait. A waiter gets
 * the lock as soon as the holder releases it. A lock file in a folder that does not exist gives no
 * lock and no wait.
 */
#include "platform/update_lock.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace quivandra::platform;
using namespace std::chrono_literals;

namespace {

TEST(UpdateLockTest, OneHolderAtATimeAndTheWaitIsBounded)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("actualizacion");
    QElapsedTimer clock;
    {
        const UpdateLock first(file);
        ASSERT_TRUE(first.held());
        // Every user's program takes the same file.
        EXPECT_TRUE(QFileInfo(file).permissions().testFlags(QFile::ReadOther | QFile::WriteOther));

        clock.start();
        const UpdateLock second(file, 300ms);
        EXPECT_FALSE(second.held());
        // The failed attempt must have waited at least the full 300 ms.
        EXPECT_GE(clock.elapsed(), 300);
    }

    // A waiter gets the lock as soon as the holder lets go.
    auto holder = std::make_unique<UpdateLock>(file);
    std::thread release([&] {
        std::this_thread::sleep_for(200ms);
        // Destroying the holder releases the lock while the waiter below is still waiting.
        holder.reset();
    });
    clock.restart();
    const UpdateLock waiter(file, 10s);
    release.join();
    EXPECT_TRUE(waiter.held());
    // Well under the 10 s limit, so the waiter got the lock on release rather than running out its
    // time.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(UpdateLockTest, NoLockFileMeansNoGuardAndNoWait)
{
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    const UpdateLock lock(dir.filePath("no/existe/actualizacion"), 10s);
    EXPECT_FALSE(lock.held());
    EXPECT_LT(clock.elapsed(), 1000);
}

} // namespace
