#include "platform/instance_guard.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <unistd.h>

namespace {

// Child mode of the cross-process guard tests: QUIVANDRA_GUARD_CHILD="<program path>|<folder>".
// Exit code 10 when this copy won, 11 when it lost. The winner holds the guard a moment and
// then dies without releasing it, leaving a stale lock behind.
int runGuardChild(const QString& spec)
{
    const QStringList parts = spec.split(QLatin1Char('|'));
    quivandra::platform::InstanceGuard guard(parts.value(0), parts.value(1));
    if (!guard.tryAcquire())
        return 11;
    QThread::msleep(3000);
    std::fflush(nullptr);
    ::_exit(10);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString child = qEnvironmentVariable("QUIVANDRA_GUARD_CHILD");
    if (!child.isEmpty())
        return runGuardChild(child);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
