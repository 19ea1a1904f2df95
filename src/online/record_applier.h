#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace quivandra {

class TBD;

// The two runs of the update: from the update tab's button, on the user-interface thread, and
// behind the start-up dialog, on its worker thread.
enum class UpdateVariant { Tab, Startup };

// Writes fetched records into the database through the data module's one query, every value
// bound. Games, platforms, the next cheat ID and the existence check of a cheat are unguarded:
// their errors leave to the caller. A cheat statement that fails is counted and the loop goes on.
class RecordApplier final {
public:
    RecordApplier(TBD& bd, UpdateVariant variant);

    // `afterRecord` runs after each record that counts as applied (the tab repaints there).
    void applyGames(
        const std::vector<std::string_view>& records, const std::function<void()>& afterRecord = {});
    void applyPlatforms(
        const std::vector<std::string_view>& records, const std::function<void()>& afterRecord = {});
    // The largest cheat number plus one (1 for an empty table).
    std::int64_t readNextCheatId();
    void applyCheats(const std::vector<std::string_view>& records, std::int64_t nextId,
        const std::function<void()>& afterRecord = {});

    // The tab variant's applied flag.
    bool applied() const { return m_applied; }
    // Cheat statements that failed during this run.
    int failedCheats() const { return m_failedCheats; }

private:
    void applyNamed(const char* insertSql, const std::vector<std::string_view>& records,
        const std::function<void()>& afterRecord);
    void markApplied(const std::function<void()>& afterRecord);

    TBD& m_bd;
    UpdateVariant m_variant;
    bool m_applied = false;
    int m_failedCheats = 0;
};

} // namespace quivandra
