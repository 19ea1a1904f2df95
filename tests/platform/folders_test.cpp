/*
 * Checks that dataFolder() and dataFile() follow QUIVANDRA_COMMON_APPDATA. Trailing slashes on the
 * variable are dropped before the versioned folder name is added, and an empty or unset variable
 * falls back to a fixed default.
 */
#include "platform/folders.h"
#include "platform/scoped_env.h"

#include <gtest/gtest.h>

namespace {

using namespace quivandra::platform;

TEST(DataFolder, FollowsTheRelocationVariableWithOrWithoutTrailingSlash)
{
    struct Case {
        std::optional<QByteArray> variable;
        QString folder;
    };
    const Case cases[] = {
        {"/srv/common", "/srv/common/Quivandra2.1"},
        {"/srv/common/", "/srv/common/Quivandra2.1"},
        {"/srv/common//", "/srv/common/Quivandra2.1"},
        {"", "/var/lib/Quivandra2.1"},
        {std::nullopt, "/var/lib/Quivandra2.1"},
    };
    for (const Case& c : cases) {
        // The environment object is rebuilt on every pass with that case's value, and nullopt
        // stands for an unset variable.
        const ScopedEnv env("QUIVANDRA_COMMON_APPDATA", c.variable);
        const QByteArray label = c.variable.value_or("(unset)");
        EXPECT_EQ(dataFolder(), c.folder) << label.constData();
        EXPECT_EQ(dataFile("dat/s1.wav"), c.folder + "/dat/s1.wav") << label.constData();
    }
}

} // namespace
