// The installer and the cipher commands, run as the operator runs them: the built tool in a
// process of its own, on a temporary common application-data folder.
#include "catalog/catalog.h"
#include "store/cipher.h"
#include "store/firebird.h"
#include "store/settings.h"
#include "store/tbd.h"
#include "viewer/markup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quivandra {
namespace {

struct ToolRun {
    // Stays -1 when the tool times out or does not exit normally.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool with QUIVANDRA_COMMON_APPDATA set to `common` (when given) and `extraEnv`.
ToolRun runAdmin(const QStringList& args, const QString& common = QString(),
    const QByteArray& input = QByteArray(), const QStringList& extraEnv = {})
{
    // The tool inherits the test's environment. Each extraEnv entry is split at its first '=', so
    // a value may itself contain '='.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!common.isEmpty())
        env.insert(QStringLiteral("QUIVANDRA_COMMON_APPDATA"), common);
    for (const QString& pair : extraEnv)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUIVANDRA_ADMIN_EXE), args);
    // The write channel is closed after the input so that a command reading standard input to its
    // end sees end of file.
    p.write(input);
    p.closeWriteChannel();
    // If the tool is still running after 120 s, the result is a default ToolRun: exit code -1 and
    // empty output.
    if (!p.waitForFinished(120000))
        return {};
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
        p.readAllStandardError() };
}

std::string decipher(const std::string& cipherText)
{
    // Feeds the cipher text on standard input and returns the standard output exactly as written.
    return runAdmin({ QStringLiteral("decipher") }, {}, QByteArray::fromStdString(cipherText))
        .out.toStdString();
}

QString dbUser()
{
    // The database user is kept enciphered in the built-in settings and is deciphered here with
    // the settings' own key text.
    const Settings s = Settings::builtIn();
    return QString::fromStdString(TextCipher(s.keyText).desencriptar(s.dbUserCipher));
}

QString dbPassword()
{
    const Settings s = Settings::builtIn();
    return QString::fromStdString(TextCipher(s.keyText).desencriptar(s.dbPasswordCipher));
}

// isql-fb, the engine's own tool, opening the file with the configured user.
QString isql(const QString& database, const QByteArray& script)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing FIREBIRD keeps a root that was set for the test run from reaching isql.
    env.remove(QStringLiteral("FIREBIRD")); // the packaged embedded engine
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("isql-fb"),
        { QStringLiteral("-q"), QStringLiteral("-user"), dbUser(), QStringLiteral("-password"), dbPassword(),
            database });
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // Standard output and standard error come back as one text. The exit status is not looked at;
    // callers parse the output instead.
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

std::vector<long long> isqlCounts(const QString& database)
{
    // The three counts come back in the order JUEGO, PLATAFORMA, TRUCO.
    const QString out = isql(database,
        "SELECT COUNT(*) FROM JUEGO;\nSELECT COUNT(*) FROM PLATAFORMA;\n"
        "SELECT COUNT(*) FROM TRUCO;\n");
    std::vector<long long> counts;
    // Keeps every whitespace-separated word made only of digits. Column headers and separator
    // lines drop out, so only the count values remain.
    for (const QString& word : out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (word.contains(QRegularExpression(QStringLiteral("^\\d+$"))))
            counts.push_back(word.toLongLong());
    return counts;
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // An empty result means that the file could not be opened. A SHA-256 digest is never empty.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

bool isCipherText(const std::string& text)
{
    // Standard base64: whole groups of four, with an optional padded final group. The empty text
    // also matches.
    static const QRegularExpression base64(
        QStringLiteral("^([A-Za-z0-9+/]{4})*([A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    return base64.match(QString::fromStdString(text)).hasMatch();
}

catalog::Catalog sampleCatalog()
{
    return catalog::readCatalog(QStringLiteral(QUIVANDRA_CATALOG_DIR));
}

// One installation shared by the tests that only look at it.
class Installed : public ::testing::Test {
protected:
    // The install runs once for the whole suite. Its folder and result live on the heap until
    // TearDownTestSuite.
    static void SetUpTestSuite()
    {
        s_common = new QTemporaryDir;
        s_run = new ToolRun(runAdmin({ QStringLiteral("install") }, s_common->path()));
    }
    static void TearDownTestSuite()
    {
        delete s_run;
        delete s_common;
    }
    // Every test repeats this check, so a failed install fails each test and shows the tool's
    // stderr.
    void SetUp() override { ASSERT_EQ(s_run->exitCode, 0) << s_run->err.constData(); }

    static QString folder() { return s_common->path() + QStringLiteral("/Quivandra2.1"); }
    // The database file lives inside the data folder under this name.
    static QString database() { return folder() + QStringLiteral("/jtusrapp.dll"); }

    static QTemporaryDir* s_common;
    static ToolRun* s_run;
};
QTemporaryDir* Installed::s_common = nullptr;
ToolRun* Installed::s_run = nullptr;

TEST_F(Installed, LaysDownTheDataFolder)
{
    const catalog::Catalog c = sampleCatalog();
    // Nothing but the data folder is left beside it: no temporary sibling.
    EXPECT_EQ(QDir(s_common->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Quivandra2.1") });
    EXPECT_TRUE(QFileInfo(database()).isFile());

    // btns.dat lists the catalog's buttons in catalog order, each followed by CR LF.
    QFile list(folder() + QStringLiteral("/btns.dat"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QByteArray expected;
    for (const std::string& name : c.buttons)
        expected += QByteArray::fromStdString(name) + "\r\n";
    EXPECT_EQ(list.readAll(), expected);

    QStringList pictures;
    for (const std::string& name : c.buttons) {
        pictures << QString::fromStdString(name) + QStringLiteral(".gif");
        const QImage picture(folder() + QStringLiteral("/btns/") + pictures.back());
        EXPECT_EQ(picture.height(), 15) << name;
    }
    pictures.sort();
    // Both lists are sorted by name, so the folder must hold exactly one picture per button and
    // nothing else.
    EXPECT_EQ(QDir(folder() + QStringLiteral("/btns")).entryList(QDir::Files, QDir::Name), pictures);

    // The banner is 468 x 60 like the one the artwork test checks, and each sound starts with a
    // RIFF WAVE header.
    EXPECT_EQ(QImage(folder() + QStringLiteral("/dat/b.gif")).size(), QSize(468, 60));
    for (const char* sound : { "intro.wav", "s1.wav", "s2.wav" }) {
        QFile wave(folder() + QStringLiteral("/dat/") + QString::fromLatin1(sound));
        ASSERT_TRUE(wave.open(QIODevice::ReadOnly)) << sound;
        const QByteArray head = wave.read(44);
        EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 8) == "WAVEfmt ") << sound;
    }
}

TEST_F(Installed, DatabaseOpensWithTheConfiguredUser)
{
    const catalog::Catalog c = sampleCatalog();
    // Read through isql with the deciphered user, the three tables hold exactly as many rows as
    // the catalog has games, platforms and cheats.
    EXPECT_EQ(isqlCounts(database()),
        (std::vector<long long> {
            (long long)c.games.size(), (long long)c.platforms.size(), (long long)c.cheats.size() }));
}

// Stored as an update stores it: every name and text a cipher text of the catalog's, the cheats
// numbered from 1 in catalog order, their texts through the storing conversion.
TEST_F(Installed, EveryStoredTextDeciphersBackToTheCatalog)
{
    const catalog::Catalog c = sampleCatalog();
    struct Row {
        std::int64_t id, game, platform;
        std::string text;
    };
    std::vector<Row> games, platforms, cheats;
    {
        Connection db;
        db.open(database().toStdString(), dbUser().toStdString(), dbPassword().toStdString());
        Query q(db);
        // Rows of the name tables leave game and platform at zero. q is closed after each query so
        // that it can be reused for the next one.
        auto read = [&q](const char* sql, std::vector<Row>& rows, bool cheat) {
            q.setSql(sql);
            q.open();
            for (; !q.eof(); q.next())
                rows.push_back(cheat ? Row { q.integer(0), q.integer(1), q.integer(2), q.text(3) }
                                     : Row { q.integer(0), 0, 0, q.text(1) });
            q.close();
        };
        read("SELECT ID, NOMBRE FROM JUEGO ORDER BY ID", games, false);
        read("SELECT ID, NOMBRE FROM PLATAFORMA ORDER BY ID", platforms, false);
        read("SELECT ID, JUEGO, PLATAFORMA, TEXTO FROM TRUCO ORDER BY ID", cheats, true);
        db.close();
    }

    // Takes the items by value and returns a copy sorted by id. Because the tables are read ORDER
    // BY ID, row i then meets catalog item i.
    auto byId = [](auto items) {
        std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.id < b.id; });
        return items;
    };
    const auto wantGames = byId(c.games);
    ASSERT_EQ(games.size(), wantGames.size());
    for (std::size_t i = 0; i < games.size(); ++i) {
        EXPECT_EQ(games[i].id, wantGames[i].id);
        EXPECT_TRUE(isCipherText(games[i].text)) << games[i].text;
        EXPECT_EQ(decipher(games[i].text), wantGames[i].name);
    }
    const auto wantPlatforms = byId(c.platforms);
    ASSERT_EQ(platforms.size(), wantPlatforms.size());
    for (std::size_t i = 0; i < platforms.size(); ++i) {
        EXPECT_EQ(platforms[i].id, wantPlatforms[i].id);
        EXPECT_TRUE(isCipherText(platforms[i].text)) << platforms[i].text;
        EXPECT_EQ(decipher(platforms[i].text), wantPlatforms[i].name);
    }
    // Cheats are not sorted: they must appear in catalog order with ids 1, 2, 3 and so on.
    ASSERT_EQ(cheats.size(), c.cheats.size());
    for (std::size_t i = 0; i < cheats.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cheats[i].id, std::int64_t(i + 1));
        EXPECT_EQ(cheats[i].game, c.cheats[i].game);
        EXPECT_EQ(cheats[i].platform, c.cheats[i].platform);
        EXPECT_TRUE(isCipherText(cheats[i].text));
        // The expected text is the catalog HTML after the storing conversion, not the HTML itself.
        EXPECT_EQ(decipher(cheats[i].text), convertirTextoTruco(c.cheats[i].html));
    }
}

TEST_F(Installed, SecondInstallRefusesAndKeepsTheDatabase)
{
    // The digest taken before the second install proves, byte for byte, that the refused run left
    // the database alone.
    const QByteArray before = fileHash(database());
    ASSERT_FALSE(before.isEmpty());
    const ToolRun again = runAdmin({ QStringLiteral("install") }, s_common->path());
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains("--force")) << again.err.constData();
    // The refusal is a single line on stderr that names the --force option.
    EXPECT_EQ(again.err.count('\n'), 1) << again.err.constData();
    EXPECT_EQ(fileHash(database()), before);
}

TEST(Install, ForceReplacesTheWholeFolder)
{
    QTemporaryDir common;
    const QString folder = common.path() + QStringLiteral("/Quivandra2.1");
    ASSERT_EQ(runAdmin({ QStringLiteral("install") }, common.path()).exitCode, 0);
    QFile stale(folder + QStringLiteral("/dat/viejo.gif"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Emptying TRUCO, together with the stray file, gives the forced install two traces it must
    // erase.
    isql(folder + QStringLiteral("/jtusrapp.dll"), "DELETE FROM TRUCO;\nCOMMIT;\n");

    const ToolRun forced = runAdmin({ QStringLiteral("install"), QStringLiteral("--force") }, common.path());
    ASSERT_EQ(forced.exitCode, 0) << forced.err.constData();
    EXPECT_FALSE(QFile::exists(stale.fileName()));
    // The last of the three counts is the cheat count. It must be back to the catalog's number.
    EXPECT_EQ(isqlCounts(folder + QStringLiteral("/jtusrapp.dll")).back(),
        (long long)sampleCatalog().cheats.size());
    EXPECT_EQ(QDir(common.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Quivandra2.1") });
}

// A failure at any stage is one line on stderr, a non-zero exit, and no trace on disk.
TEST(Install, FailureLeavesNothingBehind)
{
    // Each case points the install somewhere it must fail, all inside scratch, whose listing must
    // not change.
    QTemporaryDir scratch;
    QFile blocker(scratch.path() + QStringLiteral("/un_archivo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A private engine root that offers no embedded engine: the database cannot be created.
    QDir(scratch.path()).mkdir(QStringLiteral("motor"));
    QFile conf(scratch.path() + QStringLiteral("/motor/firebird.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("Providers = Remote\n");
    conf.close();
    QDir(scratch.path()).mkdir(QStringLiteral("mal"));
    QFile games(scratch.path() + QStringLiteral("/mal/juegos.txt"));
    ASSERT_TRUE(games.open(QIODevice::WriteOnly));
    games.write("1\tDoom\n");
    games.close();
    for (const char* name : { "plataformas.txt", "botones.txt" })
        QFile::copy(QStringLiteral(QUIVANDRA_CATALOG_DIR "/") + QString::fromLatin1(name),
            scratch.path() + QStringLiteral("/mal/") + QString::fromLatin1(name));
    QFile cheats(scratch.path() + QStringLiteral("/mal/trucos.txt"));
    ASSERT_TRUE(cheats.open(QIODevice::WriteOnly));
    cheats.write("@truco juego=1 plataforma=5 fecha=2026-01-01\nIDDQD\n");
    cheats.close();

    const struct {
        const char* what;
        QString common;
        QStringList args;
        QStringList env;
        const char* says;
    } cases[] = {
        { "folder below a file", scratch.path() + QStringLiteral("/un_archivo/sub"), {}, {}, "un_archivo" },
        { "no database engine", scratch.path() + QStringLiteral("/nueva/mas"), {},
            { QStringLiteral("FIREBIRD=") + scratch.path() + QStringLiteral("/motor") }, "base de datos" },
        { "bad catalog", scratch.path() + QStringLiteral("/otra"),
            { QStringLiteral("--catalog"), scratch.path() + QStringLiteral("/mal") }, {}, "trucos.txt:1:" },
    };
    // This listing holds un_archivo, motor and mal. Any folder the install creates, such as
    // "nueva" or "otra", would show up in it.
    const QStringList before
        = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runAdmin(QStringList { QStringLiteral("install") } + c.args, c.common, {}, c.env);
        // Failures exit with 1, which keeps them apart from usage errors, which exit with 2.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
        EXPECT_EQ(
            QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
}

TEST(CipherCommands, RoundTripEveryByteValueAndTheEmptyText)
{
    // The first text holds all 256 byte values, and the second is empty.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const TextCipher cipher(Settings::builtIn().keyText);
    for (const QByteArray& plain : { all, QByteArray() }) {
        const ToolRun enc = runAdmin({ QStringLiteral("encipher") }, {}, plain);
        ASSERT_EQ(enc.exitCode, 0);
        // The command's output must equal the library's encriptarCadena result followed by one
        // newline.
        EXPECT_EQ(enc.out.toStdString(), cipher.encriptarCadena(plain.toStdString()) + "\n");
        // The cipher text may come with the line break and spaces an editor or a shell adds.
        const ToolRun dec = runAdmin({ QStringLiteral("decipher") }, {}, "  " + enc.out + "\r\n");
        ASSERT_EQ(dec.exitCode, 0);
        // Deciphering gives back exactly the original bytes, with no trailing newline added.
        EXPECT_EQ(dec.out, plain);
    }
}

TEST(CipherCommands, UsageErrorsExitWithTwo)
{
    // The cases are: no command, an unknown command, an extra argument, an unknown option,
    // --catalog without its value, "assets" alone, and an install option given to encipher.
    const QStringList cases[] = {
        {},
        { QStringLiteral("desconocido") },
        { QStringLiteral("install"), QStringLiteral("sobrante") },
        { QStringLiteral("install"), QStringLiteral("--forzar") },
        { QStringLiteral("install"), QStringLiteral("--catalog") },
        { QStringLiteral("assets") },
        { QStringLiteral("encipher"), QStringLiteral("--force") },
    };
    for (const QStringList& args : cases) {
        const ToolRun run = runAdmin(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.startsWith("uso:")) << run.err.constData();
    }
}

} // namespace
} // namespace quivandra
