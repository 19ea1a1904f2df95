/*
 * Prepares this process's embedded Firebird engine to run in Classic mode, with a lock folder
 * shared by all users of the machine. shareEngine first checks the environment, then prepares the
 * shared lock folder and this user's config folder. Only then does it set FIREBIRD and
 * FIREBIRD_LOCK and record the lock folder in a process-wide variable. engineLockFolder and
 * openLockFilesToOthers read that variable, so they reflect shareEngine only after it has
 * succeeded. Both the lock folder and the config file are made under a temporary name and renamed
 * into place, so a concurrent start sees either nothing or the finished result.
 */
#include "store/engine_sharing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace quivandra {

namespace {

// A function-local static shared by the whole process: empty until shareEngine succeeds, then the
// folder it set.
std::optional<fs::path>& sharedLockFolder()
{
    static std::optional<fs::path> folder;
    return folder;
}

// The exact text the config file must hold; prepareConfigFolder compares the file against it byte
// for byte and rewrites it on any difference.
constexpr const char* kConfig =
    "# Written by Quivandra for its embedded engine: each program runs its own engine and they\n"
    "# share the lock table, so several users can have the collection open at once.\n"
    "ServerMode = Classic\n"
    "UdfAccess = None\n"
    "ExternalFileAccess = None\n";

std::string readAll(const fs::path& file)
{
    // A missing or unreadable file reads as the empty text, which never equals kConfig, so the
    // file is then written.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A real folder (not a link someone planted) where every user may create files. Made whole under
// another name and renamed into place, so a program starting at the same moment never sees it
// half-made.
bool prepareLockFolder(const fs::path& folder, std::string& why)
{
    struct stat st {};
    // lstat rather than stat, so a symbolic link at the path is seen as a link and rejected below
    // instead of being followed.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            why = folder.string() + ": " + std::strerror(errno);
            return false;
        }
        // The pid in the temporary name keeps two programs starting together from using the same
        // temporary folder.
        const fs::path temp = folder.string() + "." + std::to_string(::getpid());
        // Created as 0700 and only then widened to 01777 (sticky and open to everyone), because
        // mkdir's mode is reduced by the umask while chmod's is not.
        if (::mkdir(temp.c_str(), 0700) != 0 || ::chmod(temp.c_str(), 01777) != 0) {
            why = "no se pudo crear " + folder.string() + ": " + std::strerror(errno);
            ::rmdir(temp.c_str());
            return false;
        }
        if (::rename(temp.c_str(), folder.c_str()) != 0)
            ::rmdir(temp.c_str()); // another program made it first
        // Checked again after the rename, whoever made the folder, so the type and access tests
        // below apply to what is really there.
        if (::lstat(folder.c_str(), &st) != 0) {
            why = folder.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    // A link or plain file at the path fails here, because lstat did not follow it.
    if (!S_ISDIR(st.st_mode)) {
        why = folder.string() + " no es una carpeta";
        return false;
    }
    // access checks the real user id; all three rights are needed to create and open lock files
    // inside the folder.
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
        why = "sin permiso de escritura en " + folder.string();
        return false;
    }
    return true;
}

// This user's engine configuration: the settings file and the engine's message file beside it.
bool prepareConfigFolder(const fs::path& folder, std::string& why)
{
    std::error_code ec;
    // create_directories succeeds when the folder already exists; only a real failure sets ec.
    fs::create_directories(folder, ec);
    if (ec) {
        why = "no se pudo crear " + folder.string() + ": " + ec.message();
        return false;
    }
    // A failure to restrict the folder to its owner is not reported; the function goes on.
    fs::permissions(folder, fs::perms::owner_all, ec);
    const fs::path conf = folder / "firebird.conf";
    // Rewritten only when the content differs, so a later start leaves a correct file untouched.
    if (readAll(conf) != kConfig) {
        // Written beside the target under a per-process name and then renamed over it, so the
        // engine never reads a half-written file.
        const fs::path temp = folder / ("firebird.conf." + std::to_string(::getpid()));
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << kConfig;
            out.close();
            // close flushes the stream, so testing the stream after it catches failures in both
            // the writing and the flushing.
            if (!out) {
                fs::remove(temp, ec);
                why = "no se pudo escribir " + conf.string();
                return false;
            }
        }
        // rename replaces an existing firebird.conf in one step.
        fs::rename(temp, conf, ec);
        if (ec) {
            fs::remove(temp, ec);
            why = "no se pudo escribir " + conf.string();
            return false;
        }
    }
#ifdef QUIVANDRA_FIREBIRD_MSG
    // Without it the engine's errors read "message file not found"; they still work.
    const fs::path msg = folder / "firebird.msg";
    const fs::path system = QUIVANDRA_FIREBIRD_MSG;
    // read_symlink yields an empty path when msg is missing or is not a link, so the link is made
    // in those cases as well as when it points elsewhere.
    if (fs::exists(system) && fs::read_symlink(msg, ec) != system) {
        fs::remove(msg, ec);
        // Errors here are ignored; the engine still runs without the message file.
        fs::create_symlink(system, msg, ec);
    }
#endif
    return true;
}

} // namespace

bool shareEngine(const fs::path& lockFolder, const fs::path& configFolder, std::string& why)
{
    // Any value already present, even an empty one, makes it decline, so a setting the user made
    // is never overwritten.
    if (std::getenv("FIREBIRD") || std::getenv("FIREBIRD_LOCK")) {
        why = "las carpetas del motor vienen del entorno (FIREBIRD, FIREBIRD_LOCK)";
        return false;
    }
    // The lock folder is prepared first; if the config folder then fails, the lock folder stays
    // created but the environment is left untouched.
    if (!prepareLockFolder(lockFolder, why) || !prepareConfigFolder(configFolder, why))
        return false;
    ::setenv("FIREBIRD", configFolder.c_str(), 1);
    ::setenv("FIREBIRD_LOCK", lockFolder.c_str(), 1);
    // Recorded only after both variables are set, so openLockFilesToOthers acts only in a process
    // configured this way.
    sharedLockFolder() = lockFolder;
    return true;
}

fs::path engineLockFolder()
{
    if (sharedLockFolder())
        return *sharedLockFolder();
    // An empty FIREBIRD_LOCK counts as unset and falls through to the default.
    if (const char* env = std::getenv("FIREBIRD_LOCK"); env && *env)
        return env;
    return "/tmp/firebird";
}

void openLockFilesToOthers() noexcept
{
    if (!sharedLockFolder())
        return;
    std::error_code ec;
    // Iterates with an error code: an unreadable folder or a failed step ends the loop quietly,
    // which the noexcept promise needs.
    for (fs::directory_iterator it(*sharedLockFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        // Only regular files owned by this effective user are touched; links and other users'
        // files are skipped.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // chmod runs only when some read or write bit is missing, so files already open to
        // everyone are left alone.
        if ((st.st_mode & 0666) != 0666)
            ::chmod(it->path().c_str(), 0666);
    }
}

} // namespace quivandra
