#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quivandra {

// Several programs, of different users of the machine too, can have one database open at once
// when every process runs its own engine in "Classic" server mode and all of them meet in one
// lock folder kept next to the database. The engine's default (one process holds the file, the
// lock table in /tmp/firebird owned by whoever came first) locks every other user out.
//
// shareEngine points this process's engine at `lockFolder` (created if missing, open to every
// user, sticky like /tmp) and at a private configuration written to `configFolder` (this user's
// own). It must run before the first database call of the process. When either folder cannot be
// prepared, or the environment already names the engine's folders, it changes nothing, says why
// in `why` and gives false: the engine then keeps its defaults.
bool shareEngine(const std::filesystem::path& lockFolder, const std::filesystem::path& configFolder,
                 std::string& why);

// The lock folder this process's engine uses: the one shareEngine set, FIREBIRD_LOCK, or the
// engine's own default.
std::filesystem::path engineLockFolder();

// Opens the lock files this process's engine made to every user of the lock folder (the engine
// makes them readable by owner and group only). Called after each successful attach; does
// nothing unless shareEngine succeeded.
void openLockFilesToOthers() noexcept;

} // namespace quivandra
