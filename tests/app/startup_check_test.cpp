#include "app/startup_check.h"

#include <gtest/gtest.h>

using namespace quivandra;

namespace {

struct Case {
    const char* uAct;
    const char* now; // ISO local date and time
    bool due;
};

class StartupCheck : public ::testing::TestWithParam<Case> {};

TEST_P(StartupCheck, DecidesFromTheLastUpdateAndTheClock)
{
    const QDateTime now = QDateTime::fromString(QString::fromLatin1(GetParam().now), Qt::ISODateWithMs);
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(actualizacionPendiente(QString::fromUtf8(GetParam().uAct), now, QLatin1Char('/')), GetParam().due)
        << GetParam().uAct << " at " << GetParam().now;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupCheck,
    ::testing::Values(
        Case{"", "2026-12-15T10:00:00", true}, Case{"Nunca", "2026-12-15T10:00:00", true},
        Case{"nunca", "2026-12-15T10:00:00", true},        // not the word the program knows: garbage
        Case{"15/12/2026", "2026-12-15T23:59:59", false},  // today
        Case{"13/12/2026", "2026-12-15T23:59:59", false},  // the day before yesterday
        Case{"12/12/2026", "2026-12-15T00:00:00", false},  // three days ago, at the very first instant
        Case{"12/12/2026", "2026-12-15T00:00:00.001", true},
        Case{"12/12/2026", "2026-12-15T08:30:00", true},   // three days ago, any time of day
        Case{"12/12/2026", "2026-12-15T23:59:59", true},
        Case{"01/01/2020", "2026-12-15T10:00:00", true},
        Case{"31/12/2026", "2026-12-15T10:00:00", false},  // a date still to come
        Case{"2/12/2026", "2026-12-04T10:00:00", false},   // one-digit day and month are still dates
        Case{"basura", "2026-12-15T10:00:00", true},       // garbage asks for an update
        Case{"31/02/2026", "2026-12-15T10:00:00", true},   // no such day
        Case{"15.12.2026", "2026-12-15T10:00:00", true},   // another separator than the locale's
        Case{"15/12/26", "2026-12-15T10:00:00", true}));

TEST(StartupCheck, UsesTheGivenSeparator)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T10:00:00"), Qt::ISODate);
    EXPECT_FALSE(actualizacionPendiente(QStringLiteral("15.12.2026"), now, QLatin1Char('.')));
    EXPECT_TRUE(actualizacionPendiente(QStringLiteral("11.12.2026"), now, QLatin1Char('.')));
}

} // namespace
