// quivandra-admin: lays down the data folder with the sample collection, writes the program's
// pictures and sounds, and enciphers or deciphers texts with the program's key.
#include "admin/generator.h"
#include "admin/installer.h"
#include "browser/artwork.h"
#include "store/cipher.h"
#include "store/settings.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#ifndef QUIVANDRA_DEFAULT_CATALOG
#error "QUIVANDRA_DEFAULT_CATALOG must name the sample collection's folder"
#endif

namespace {

using namespace quivandra;

// Exit status for a malformed command line; it differs from the 1 that main returns when a command
// throws, so scripts can tell the two apart.
constexpr int kUsageExit = 2;

const char* const kUsage = "uso: quivandra-admin install [--force] [--catalog CARPETA]\n"
                           "     quivandra-admin assets CARPETA [--catalog CARPETA]   (dibujos y sonidos en "
                           "CARPETA/dat y CARPETA/btns)\n"
                           "     quivandra-admin generate [--cheats N] [--seed S] ARCHIVO   (colección sintética "
                           "para medir)\n"
                           "     quivandra-admin icon ARCHIVO.png\n"
                           "     quivandra-admin encipher   < texto > cifrado\n"
                           "     quivandra-admin decipher   < cifrado > texto\n";

// Prints the whole usage text to standard error and hands back the exit status, so main can end
// with a single `return usage()`.
int usage()
{
    std::fputs(kUsage, stderr);
    return kUsageExit;
}

// Reads in 64 KiB chunks until fread yields 0, then uses ferror to tell a read failure from plain
// end of input; empty input gives an empty string, not an error.
std::string readAllStdin()
{
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        bytes.append(buffer, n);
    if (std::ferror(stdin))
        throw admin::AdminError("no se puede leer la entrada estándar");
    return bytes;
}

// A short write or a failed flush throws, so a full disk or a closed pipe ends with status 1
// instead of silently truncated output.
void writeStdout(const std::string& bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        throw admin::AdminError("no se puede escribir la salida estándar");
}

// Strips the six ASCII whitespace characters from both ends, e.g. "  abc\n" becomes "abc"; an
// empty or all-whitespace text gives an empty string.
std::string trimmed(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The operator reads one line per failure: Qt's own chatter (a missing runtime folder...) is
// left out, its critical messages are kept.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Every other message type is dropped, including warnings and debug output.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quivandra-admin: %s\n", qPrintable(message.simplified()));
}

// Drawing text needs a GUI application; the tool never shows a window.
std::unique_ptr<QGuiApplication> guiApplication(int& argc, char** argv)
{
    // Sets offscreen only when the variable is unset, so a platform the caller chose still wins.
    // The handler is installed before the application exists so its start-up messages are filtered
    // too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    return std::make_unique<QGuiApplication>(argc, argv);
}

// The two ...Given flags record whether an option appeared at all, so parse can reject options the
// chosen command does not take. When --catalog is absent, catalog keeps the folder fixed at build
// time.
struct Arguments {
    std::string command;
    std::vector<QString> positional;
    QString catalog = QStringLiteral(QUIVANDRA_DEFAULT_CATALOG);
    bool force = false;
    bool catalogGiven = false;
    admin::GenerateOptions generate;
    bool generateGiven = false;
};

// The whole text must be consumed and errno catches overflow. The bounds are inclusive: "12x"
// fails on *end and "" fails because end == text.
bool parseNumber(const char* text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// argv[1] is the command and options may follow in any order among the positional words. A
// value-taking option in last place has no value, so it falls through to the "-" branch and is
// rejected.
bool parse(int argc, char** argv, Arguments& out)
{
    if (argc < 2)
        return false;
    out.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--force") {
            out.force = true;
        } else if (arg == "--catalog" && i + 1 < argc) {
            out.catalog = QFile::decodeName(argv[++i]);
            out.catalogGiven = true;
        } else if ((arg == "--cheats" || arg == "--seed") && i + 1 < argc) {
            long long value = 0;
            // The seed's upper bound is the largest unsigned 32-bit value, so the cast below loses
            // nothing; the cheat count is capped at two million.
            if (!parseNumber(argv[++i], 0, arg == "--cheats" ? 2000000 : 4294967295LL, value))
                return false;
            if (arg == "--cheats")
                out.generate.cheats = static_cast<int>(value);
            else
                out.generate.seed = static_cast<std::uint32_t>(value);
            out.generateGiven = true;
        } else if (arg.starts_with("-")) {
            return false;
        } else {
            out.positional.push_back(QFile::decodeName(argv[i]));
        }
    }
    // generate is tested before the generateGiven rule because it is the only command that accepts
    // --cheats and --seed.
    if (out.command == "generate")
        return out.positional.size() == 1 && !out.force && !out.catalogGiven;
    if (out.generateGiven)
        return false;
    if (out.command == "install")
        return out.positional.empty();
    if (out.command == "assets")
        return out.positional.size() == 1 && !out.force;
    if (out.command == "icon")
        return out.positional.size() == 1 && !out.force && !out.catalogGiven;
    if (out.command == "encipher" || out.command == "decipher")
        return out.positional.empty() && !out.force && !out.catalogGiven;
    return false;
}

} // namespace

// Returns 2 on a bad command line, 1 with a one-line message when any std::exception escapes, and
// 0 otherwise. Only icon, assets and install create the GUI application, because only they draw.
int main(int argc, char** argv)
{
    Arguments args;
    if (!parse(argc, argv, args))
        return usage();

    try {
        const Settings settings = Settings::builtIn();
        if (args.command == "encipher") {
            // A line break follows the cipher text; decipher trims it off again, along with any
            // whitespace an editor adds.
            writeStdout(TextCipher(settings.keyText).encriptarCadena(readAllStdin()) + "\n");
        } else if (args.command == "decipher") {
            writeStdout(TextCipher(settings.keyText).desencriptar(trimmed(readAllStdin())));
        } else if (args.command == "generate") {
            admin::generateCollection(args.positional.front(), settings, args.generate);
        } else if (args.command == "icon") {
            auto app = guiApplication(argc, argv);
            // The copy keeps just the top-left 64×64 area of what the logo call returns.
            const QPixmap icon = artwork::logo(QSize(64, 64)).copy(0, 0, 64, 64);
            if (!icon.save(args.positional.front(), "PNG"))
                throw admin::AdminError("no se puede escribir " + args.positional.front().toStdString());
        } else if (args.command == "assets") {
            auto app = guiApplication(argc, argv);
            const catalog::Catalog catalog = catalog::readCatalog(args.catalog);
            const QString folder = args.positional.front();
            // mkpath also creates missing parents and succeeds if the folder already exists;
            // writeAssets needs it in place.
            if (!QDir().mkpath(folder))
                throw admin::AdminError("no se puede crear la carpeta " + folder.toStdString());
            admin::writeAssets(folder, catalog.buttons);
        } else {
            // Any other command reaching here is install, because parse accepts no other name.
            auto app = guiApplication(argc, argv);
            admin::install(admin::InstallOptions { args.catalog, args.force }, settings);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quivandra-admin: %s\n", e.what());
        return 1;
    }
    return 0;
}
