/*
 * Drives the whole update procedure against a local HTTP server and a real test database, in both
 * variants: the tab run on the calling thread and the start-up run on a worker thread. UpdateTest
 * builds the connection, a settings registry in a temporary folder holding the old U_act and
 * DB_ver stamps, a button list and a RecordingObserver. run() wires these, together with an
 * injected clock and date separator, into an UpdateProcedure. Scenario tables give server answers
 * and the rows, stamps, request counts and observer events expected afterwards. Further tests pin
 * step order, picture fetching, clock use per stamp and, under root, runs on a data folder that
 * takes no writes.
 */
#include "online/http_client.h"
#include "online/update_procedure.h"
#include "platform/linux/settings_registry.h"
#include "support/db_fixture.h"
#include "support/http_server.h"
#include "viewer/markup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace quivandra;
using namespace quivandra::test;
using namespace std::chrono_literals;

// The old stamps are what SetUp writes; the new ones are what a run stamps at kNow. U_act is day,
// month and year joined by the separator, and DB_ver is "2.1." plus month and day, so 14 March
// gives "2.1.0314".
constexpr const char* kOldDate = "10/03/2024";
constexpr const char* kOldVersion = "2.1.0310";
const QDateTime kNow(QDate(2024, 3, 14), QTime(10, 30));
constexpr const char* kNewDate = "14/03/2024";
constexpr const char* kNewVersion = "2.1.0314";

struct Named {
    int id;
    std::string name;
    bool operator==(const Named&) const = default;
};

// markup is the stored text after desencriptar, so expectations hold the converted form, not what
// the server sent.
struct Cheat {
    int id;
    int game;
    int platform;
    std::string markup;
    bool operator==(const Cheat&) const = default;
};

// Lets gtest print rows readably in failure messages.
void PrintTo(const Named& n, std::ostream* os)
{
    *os << n.id << ":" << n.name;
}
void PrintTo(const Cheat& c, std::ostream* os)
{
    *os << c.id << ":(" << c.game << "," << c.platform << "):" << c.markup;
}

// Hears a run as the screens would, and notes what was stored at the moment of the result.
class RecordingObserver final : public UpdateObserver {
public:
    explicit RecordingObserver(platform::Registry& registry)
        : m_registry(registry)
    {
    }

    void stepStarted(UpdateStep step) override { events.push_back("start " + std::to_string(int(step))); }
    void stepFinished(UpdateStep step, StepOutcome outcome, const std::string&) override
    {
        // Indexed by the outcome's numeric value, so the strings must follow the order of
        // StepOutcome's values.
        static const char* names[] = { "done", "failed", "error" };
        events.push_back("end " + std::to_string(int(step)) + " " + names[int(outcome)]);
    }
    void pageSaved(UpdateStep step, const QString& path) override
    {
        events.push_back(
            "page " + std::to_string(int(step)) + " " + QFileInfo(path).fileName().toStdString());
    }
    void recordApplied(UpdateStep step) override { events.push_back("record " + std::to_string(int(step))); }
    void reloadLists() override { events.push_back("reload"); }
    void resultReady(UpdateResult result) override
    {
        events.push_back("result " + std::to_string(int(result)));
        // Both stamps are read as the result is reported, so a test can tell which was written
        // before resultReady and which after.
        atResult = { m_registry.read("DB_ver").toStdString(), m_registry.read("U_act").toStdString() };
    }

    bool has(const std::string& event) const
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }

    // Every report in arrival order, as "start 3", "page 3 hr.thp" or "end 8 failed".
    std::vector<std::string> events;
    std::pair<std::string, std::string> atResult;

private:
    platform::Registry& m_registry;
};

class UpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The server's base becomes the update host, and pictures are fetched under its "img/"
        // path.
        Settings settings = testSettings(m_server.url().toStdString());
        settings.imageHost = m_server.url("img/").toStdString();
        m_bd = std::make_unique<TBD>(settings);
        // Runs and the helper queries below share this one connection; its attachment id tells
        // whether a run reconnected.
        m_bd->conectar();
        m_registry.write("U_act", kOldDate);
        m_registry.write("DB_ver", kOldVersion);
        // These pages answer an empty 200 unless a test sets its own, so runs reach the record
        // steps without extra setup.
        for (const char* page : { "/connect.txt", "/recomendados.html", "/publicidad.html", "/botones.txt" })
            m_server.setAnswer(page, HttpAnswer::ok(""));
    }

    // Runs one update as its variant would: the start-up run on a thread of its own.
    UpdateResult run(UpdateVariant variant)
    {
        // The variants get different client roles; the step-order test shows that only tab
        // requests carry Content-Type: text/html.
        HttpClient client(variant == UpdateVariant::Tab ? ClientRole::actualizador : ClientRole::update,
            platform::DownloadTimeouts { 5s, 5s });
        client.setCredentials("usuario", "clave");
        UpdateContext context { *m_bd, client, m_registry, m_buttons, m_observer };
        context.pictureTimeouts = platform::DownloadTimeouts { 5s, 5s };
        // The lambdas read the members when called, so a test may replace m_clock or m_separator
        // before calling run.
        context.clock = [this] { return m_clock(); };
        context.dateSeparator = [this] { return m_separator; };
        UpdateProcedure procedure(variant, std::move(context));
        // The tab runs on this thread. The start-up run goes on a worker whose exception is
        // carried out through exception_ptr and rethrown, so both variants fail the same way for
        // the caller. When nothing is rethrown, procedure.run returned and result is set.
        if (variant == UpdateVariant::Tab)
            return procedure.run();
        std::optional<UpdateResult> result;
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                result = procedure.run();
            } catch (...) {
                error = std::current_exception();
            }
        });
        worker.join();
        if (error)
            std::rethrow_exception(error);
        return *result;
    }

    std::vector<Named> named(const char* table)
    {
        std::vector<Named> rows;
        // Rows come in ID order, so they compare directly with a scenario's expected vectors.
        m_bd->consulta.setSql(std::string("SELECT ID, NOMBRE FROM ") + table + " ORDER BY ID");
        for (m_bd->consulta.open(); !m_bd->consulta.eof(); m_bd->consulta.next())
            rows.push_back({ int(m_bd->consulta.integer(0)), m_bd->desencriptar(m_bd->consulta.text(1)) });
        m_bd->consulta.close();
        return rows;
    }

    std::vector<Cheat> cheats()
    {
        std::vector<Cheat> rows;
        m_bd->consulta.setSql("SELECT ID, JUEGO, PLATAFORMA, TEXTO FROM TRUCO ORDER BY ID");
        for (m_bd->consulta.open(); !m_bd->consulta.eof(); m_bd->consulta.next())
            rows.push_back({ int(m_bd->consulta.integer(0)), int(m_bd->consulta.integer(1)),
                int(m_bd->consulta.integer(2)), m_bd->desencriptar(m_bd->consulta.text(3)) });
        m_bd->consulta.close();
        return rows;
    }

    std::int64_t attachment()
    {
        // CURRENT_CONNECTION is Firebird's id for this attachment; a changed value after a run
        // means the procedure opened a new connection.
        m_bd->consulta.setSql("SELECT CURRENT_CONNECTION AS C FROM RDB$DATABASE");
        m_bd->consulta.open();
        const std::int64_t id = m_bd->consulta.integer(0);
        m_bd->consulta.close();
        return id;
    }

    QStringList targets() const
    {
        QStringList list;
        // Targets come in the order the server received them.
        for (const auto& request : m_server.requests())
            list.append(QString::fromLatin1(request.target));
        return list;
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // Declaration order matters: members are built top to bottom and destroyed in reverse.
    // m_observer holds a reference to m_registry, so it is built after it and destroyed before it.
    TempDataFolder m_folder;
    HttpServer m_server;
    QTemporaryDir m_registryDir;
    platform::SettingsRegistry m_registry { m_registryDir.filePath("Quivandra.ini") };
    std::unique_ptr<TBD> m_bd;
    // The list as loaded before the run. The button step replaces it, and a failed button fetch
    // must leave "viejo".
    std::vector<std::string> m_buttons { "viejo" };
    RecordingObserver m_observer { m_registry };
    // A fixed clock by default, so every stamp in a run is made from kNow.
    std::function<QDateTime()> m_clock = [] { return kNow; };
    QChar m_separator = QLatin1Char('/');
};

// ---------------------------------------------------------------------------------------------
// The procedure on the database, scenario by scenario, in both variants.

struct Scenario {
    std::string name;
    UpdateVariant variant = UpdateVariant::Tab;
    std::vector<Named> games, platforms;
    std::vector<Cheat> cheats;
    std::string setupSql; // run on the database before the update
    std::vector<HttpAnswer> firstAnswers; // answers of the first requests, whatever they ask
    // Record answers, by the exact target the request must have; none: a 404.
    std::optional<QByteArray> gamesAnswer, platformsAnswer, cheatsAnswer;
    // The u_id value is the highest id already stored, or empty for an empty table: games 1 and 2
    // give u_id=2.
    QByteArray gamesTarget, platformsTarget;

    std::optional<UpdateResult> result; // none: the run ends with an error
    std::vector<Named> gamesAfter, platformsAfter;
    std::vector<Cheat> cheatsAfter;
    // Whether the run leaves the new stamps instead of the old ones, and whether the attachment id
    // changes.
    bool writesDbVer = false;
    bool writesUAct = false;
    bool reconnects = false;
    int requests = 8; // the tab's count; the start-up run makes one less (no banner)
    std::vector<std::string> events; // reports that must be among the observer's
};

void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

// Builds a record answer: fields are joined by -@F_CAMPO@-, and each record is closed by
// -@F_REGISTRO@- plus `after`. For example, {{"1","Doom"}} with "\n" gives
// "1-@F_CAMPO@-Doom-@F_REGISTRO@-\n".
QByteArray records(std::initializer_list<std::vector<QByteArray>> list, const QByteArray& after = "")
{
    QByteArray body;
    for (const auto& fields : list) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            body += (i ? "-@F_CAMPO@-" : "") + fields[i];
        body += "-@F_REGISTRO@-" + after;
    }
    return body;
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    // Adds the scenario once for each variant; `vary` sets what differs.
    const auto both = [&](Scenario s, const std::function<void(Scenario&)>& vary = {}) {
        for (const UpdateVariant variant : { UpdateVariant::Tab, UpdateVariant::Startup }) {
            Scenario copy = s;
            copy.variant = variant;
            copy.name += variant == UpdateVariant::Tab ? "_Tab" : "_Startup";
            // Only the default count drops to 7 for start-up, which fetches no banner; a count a
            // scenario set itself is kept.
            if (variant == UpdateVariant::Startup && copy.requests == 8)
                --copy.requests;
            // vary runs after the variant and name are set, so it can branch on isTab.
            if (vary)
                vary(copy);
            list.push_back(std::move(copy));
        }
    };
    const auto isTab = [](const Scenario& s) { return s.variant == UpdateVariant::Tab; };

    Scenario empty;
    empty.name = "EmptyAnswers";
    empty.gamesAnswer = empty.platformsAnswer = empty.cheatsAnswer = QByteArray();
    empty.gamesTarget = "/upd/update_juego.php?u_id=";
    empty.platformsTarget = "/upd/update_plataforma.php?u_id=";
    both(empty, [&](Scenario& s) {
        // With nothing to apply, the tab reports NothingNew and keeps DB_ver, while the start-up
        // run reports Updated and stamps it; both stamp U_act.
        s.result = isTab(s) ? UpdateResult::NothingNew : UpdateResult::Updated;
        s.writesDbVer = !isTab(s);
        s.writesUAct = true;
    });

    Scenario fresh;
    fresh.name = "NewGamesPlatformsAndCheatsOneALine";
    fresh.gamesTarget = "/upd/update_juego.php?u_id=";
    fresh.platformsTarget = "/upd/update_plataforma.php?u_id=";
    // After a bare LF, the next id field starts with CR LF once normalised. readNumber trims it,
    // so ids 1 and 2 still arrive.
    fresh.gamesAnswer = records({ { "1", "Doom" }, { "2", "Quake \xC1" } }, "\n");
    fresh.platformsAnswer = records({ { "1", "PC" } }, "\r\n");
    fresh.cheatsAnswer = records(
        { { "1", "1", "<b>IDDQD</b>" }, { "2", "1", "Pulsa <img src=\"x/botones/cruz.gif\">\n." } }, "\n");
    fresh.result = UpdateResult::Updated;
    fresh.gamesAfter = { { 1, "Doom" }, { 2, "Quake \xC1" } };
    fresh.platformsAfter = { { 1, "PC" } };
    // Stored markup is converted: <b> becomes <1>, the button image becomes <cruz>, and LF becomes
    // CR LF. Fields are game, platform and text, while cheat ids 1 and 2 are assigned locally.
    fresh.cheatsAfter = { { 1, 1, 1, "<1>IDDQD</1>" }, { 2, 2, 1, "Pulsa <cruz>\r\n." } };
    fresh.writesDbVer = fresh.writesUAct = true;
    both(fresh, [&](Scenario& s) {
        // Only the tab's reports are checked: the record reports of the applying steps and the
        // list reload.
        if (isTab(s))
            s.events = { "record 9", "record 10", "record 12", "reload" };
    });

    Scenario replace;
    replace.name = "CheatReplacesTheOneOfItsPair";
    replace.games = { { 1, "Doom" }, { 2, "Quake" } };
    replace.platforms = { { 1, "PC" } };
    replace.cheats = { { 5, 1, 1, "viejo" } };
    replace.gamesTarget = "/upd/update_juego.php?u_id=2";
    replace.platformsTarget = "/upd/update_plataforma.php?u_id=1";
    replace.gamesAnswer = replace.platformsAnswer = QByteArray();
    // A record for a pair that already has a cheat replaces its text and keeps id 5; the new pair
    // gets a new id.
    replace.cheatsAnswer = records({ { "1", "1", "nuevo" }, { "2", "1", "otro" } });
    replace.result = UpdateResult::Updated;
    replace.gamesAfter = replace.games;
    replace.platformsAfter = replace.platforms;
    replace.writesDbVer = replace.writesUAct = true;
    both(replace, [&](Scenario& s) {
        // The tab counts every record; the start-up run only the inserts.
        s.cheatsAfter = { { 5, 1, 1, "nuevo" }, { isTab(s) ? 7 : 6, 2, 1, "otro" } };
    });

    Scenario twice;
    twice.name = "TwoRecordsForTheSameNewPair";
    twice.games = { { 1, "Doom" } };
    twice.platforms = { { 1, "PC" } };
    twice.gamesTarget = "/upd/update_juego.php?u_id=1";
    twice.platformsTarget = "/upd/update_plataforma.php?u_id=1";
    twice.gamesAnswer = twice.platformsAnswer = QByteArray();
    // Two records for one pair with no cheat end as one row holding the later text.
    twice.cheatsAnswer = records({ { "1", "1", "primero" }, { "1", "1", "segundo" } });
    twice.result = UpdateResult::Updated;
    twice.gamesAfter = twice.games;
    twice.platformsAfter = twice.platforms;
    twice.cheatsAfter = { { 1, 1, 1, "segundo" } };
    twice.writesDbVer = twice.writesUAct = true;
    both(twice);

    Scenario refused;
    refused.name = "RefusedGameInsertEndsTheRun";
    refused.games = { { 3, "Doom" } };
    refused.gamesTarget = "/upd/update_juego.php?u_id=3";
    refused.platformsTarget = "/upd/update_plataforma.php?u_id=";
    // Game 3 already exists, so its insert is refused after game 4 went in. The run throws, game
    // 5, platforms and cheats are never stored, and nothing is stamped.
    refused.gamesAnswer = records({ { "4", "Quake" }, { "3", "Otra vez" }, { "5", "Hexen" } });
    refused.platformsAnswer = records({ { "1", "PC" } });
    refused.cheatsAnswer = records({ { "4", "1", "texto" } });
    refused.gamesAfter = { { 3, "Doom" }, { 4, "Quake" } };
    refused.events = { "end 9 error" };
    both(refused);

    Scenario failing;
    failing.name = "FailingCheatStatementKeepsUAct";
    failing.games = { { 2, "Quake" }, { 66, "Maldito" } };
    failing.platforms = { { 1, "PC" } };
    // This constraint makes the database refuse any cheat for game 66, so the first cheat
    // statement fails while the second still applies.
    failing.setupSql = "ALTER TABLE TRUCO ADD CONSTRAINT SIN_66 CHECK (JUEGO <> 66)";
    failing.gamesTarget = "/upd/update_juego.php?u_id=66";
    failing.platformsTarget = "/upd/update_plataforma.php?u_id=1";
    failing.gamesAnswer = failing.platformsAnswer = QByteArray();
    failing.cheatsAnswer = records({ { "66", "1", "falla" }, { "2", "1", "bien" } });
    failing.result = UpdateResult::Updated;
    failing.gamesAfter = failing.games;
    failing.platformsAfter = failing.platforms;
    failing.cheatsAfter = { { 2, 2, 1, "bien" } };
    both(failing, [&](Scenario& s) {
        s.writesDbVer = isTab(s); // the tab still reports and stamps what it applied
        // The start-up run reconnects after the failed statement and keeps the old DB_ver; neither
        // variant stamps U_act.
        s.reconnects = !isTab(s);
    });

    Scenario notNumber;
    notNumber.name = "NumericFieldThatIsNotANumber";
    notNumber.gamesTarget = "/upd/update_juego.php?u_id=";
    notNumber.platformsTarget = "/upd/update_plataforma.php?u_id=";
    notNumber.gamesAnswer = records({ { "1", "Doom" } });
    notNumber.platformsAnswer = records({ { "1", "PC" } });
    // The platform field "PC" is not a number. The cheat step ends in error after the first record
    // and before the third, and the run throws.
    notNumber.cheatsAnswer = records({ { "1", "1", "bien" }, { "1", "PC", "mal" }, { "1", "1", "nunca" } });
    notNumber.gamesAfter = { { 1, "Doom" } };
    notNumber.platformsAfter = { { 1, "PC" } };
    notNumber.cheatsAfter = { { 1, 1, 1, "bien" } };
    notNumber.events = { "end 12 error" };
    both(notNumber);

    Scenario shortRecord;
    shortRecord.name = "RecordWithTooFewFields";
    shortRecord.gamesTarget = "/upd/update_juego.php?u_id=";
    shortRecord.platformsTarget = "/upd/update_plataforma.php?u_id=";
    // A record with no name field ends the games step in error after game 1 was stored.
    shortRecord.gamesAnswer = records({ { "1", "Doom" }, { "2" } });
    shortRecord.platformsAnswer = shortRecord.cheatsAnswer = QByteArray();
    shortRecord.gamesAfter = { { 1, "Doom" } };
    shortRecord.events = { "end 9 error" };
    both(shortRecord);

    Scenario noCheats;
    noCheats.name = "FailedCheatFetchGoesOn";
    noCheats.gamesTarget = "/upd/update_juego.php?u_id=";
    noCheats.platformsTarget = "/upd/update_plataforma.php?u_id=";
    noCheats.gamesAnswer = records({ { "1", "Doom" } });
    // No cheat answer is set, so that request gets a 404. The run still ends Updated with both
    // stamps, with step 8 reported failed and steps 6 and 12 done.
    noCheats.platformsAnswer = QByteArray();
    noCheats.result = UpdateResult::Updated;
    noCheats.gamesAfter = { { 1, "Doom" } };
    noCheats.writesDbVer = noCheats.writesUAct = true;
    noCheats.events = { "end 6 done", "end 8 failed", "end 12 done" };
    both(noCheats);

    Scenario firstCheck;
    firstCheck.name = "CheckFailsAtItsFirstFetch";
    // A 404 to the first request stops the run there: one request and no stamps.
    firstCheck.firstAnswers = { HttpAnswer::make(404, "Not Found", "") };
    firstCheck.result = UpdateResult::FirstCheckFailed;
    firstCheck.requests = 1;
    firstCheck.events = { "end 1 failed" };
    both(firstCheck);

    Scenario secondCheck;
    secondCheck.name = "CheckFailsAtItsSecondFetch";
    // The redirect fails the second check and is not followed, as the count of two requests shows.
    secondCheck.firstAnswers = { HttpAnswer::ok(""), HttpAnswer::make(302, "Found", "", { "Location: /x" }) };
    secondCheck.result = UpdateResult::SecondCheckFailed;
    secondCheck.requests = 2;
    secondCheck.events = { "end 1 done", "end 2 failed" };
    both(secondCheck);

    // A 204 passes the tab's check; the start-up run wants a 200.
    Scenario noContent = empty;
    noContent.name = "SecondCheckAnswers204";
    noContent.firstAnswers = { HttpAnswer::ok(""), HttpAnswer::make(204, "No Content", "") };
    both(noContent, [&](Scenario& s) {
        s.result = isTab(s) ? UpdateResult::NothingNew : UpdateResult::SecondCheckFailed;
        s.writesUAct = isTab(s);
        s.writesDbVer = false;
        // Start-up stops after the two checks, while the tab makes all eight requests and gets the
        // empty answers copied from `empty`.
        s.requests = isTab(s) ? 8 : 2;
    });
    return list;
}

class UpdateScenarioTest : public UpdateTest, public testing::WithParamInterface<Scenario> { };

TEST_P(UpdateScenarioTest, AppliesWhatTheServerSends)
{
    const Scenario& s = GetParam();
    for (const Named& g : s.games)
        addGame(*m_bd, g.id, g.name);
    for (const Named& p : s.platforms)
        addPlatform(*m_bd, p.id, p.name);
    for (const Cheat& c : s.cheats)
        addCheat(*m_bd, c.id, c.game, c.platform, c.markup);
    if (!s.setupSql.empty()) {
        m_bd->consulta.setSql(s.setupSql);
        m_bd->consulta.execute();
    }
    // Queued answers go to the first requests whatever their target; answers set by target serve
    // the requests that follow.
    for (const HttpAnswer& answer : s.firstAnswers)
        m_server.enqueue(answer);
    if (s.gamesAnswer)
        m_server.setAnswer(s.gamesTarget, HttpAnswer::ok(*s.gamesAnswer));
    if (s.platformsAnswer)
        m_server.setAnswer(s.platformsTarget, HttpAnswer::ok(*s.platformsAnswer));
    // The cheat request carries the stored U_act as u_act, so its target follows kOldDate.
    if (s.cheatsAnswer)
        m_server.setAnswer(
            QByteArray("/upd/update_truco.php?u_act=") + kOldDate, HttpAnswer::ok(*s.cheatsAnswer));
    const std::int64_t before = attachment();

    std::optional<UpdateResult> result;
    // An exception is expected only when the scenario has no result. Rows, stamps, reconnection
    // and request count are checked either way.
    try {
        result = run(s.variant);
    } catch (const std::exception& e) {
        EXPECT_FALSE(s.result) << "unexpected error: " << e.what();
    }
    EXPECT_EQ(result, s.result);

    EXPECT_EQ(named("JUEGO"), s.gamesAfter);
    EXPECT_EQ(named("PLATAFORMA"), s.platformsAfter);
    EXPECT_EQ(cheats(), s.cheatsAfter);
    EXPECT_EQ(m_registry.read("DB_ver").toStdString(), s.writesDbVer ? kNewVersion : kOldVersion);
    EXPECT_EQ(m_registry.read("U_act").toStdString(), s.writesUAct ? kNewDate : kOldDate);
    EXPECT_EQ(attachment() != before, s.reconnects);
    EXPECT_EQ(m_server.requests().size(), s.requests) << targets().join(' ').toStdString();
    // Events are checked for presence only, not for order.
    for (const std::string& event : s.events)
        EXPECT_TRUE(m_observer.has(event)) << event;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, UpdateScenarioTest, testing::ValuesIn(scenarios()),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------

class UpdateVariantTest : public UpdateTest, public testing::WithParamInterface<UpdateVariant> {
protected:
    bool isTab() const { return GetParam() == UpdateVariant::Tab; }
};

TEST_P(UpdateVariantTest, RunsItsStepsInOrderOnOneConnection)
{
    // Bare LF and bare CR in these pages check that saved pages are normalised to CR LF, with a
    // final one added.
    m_server.setAnswer("/recomendados.html", HttpAnswer::ok("<html>\nrecomendados\n</html>"));
    m_server.setAnswer("/publicidad.html", HttpAnswer::ok("<html>\rbanner</html>"));
    m_server.setAnswer("/upd/update_juego.php?u_id=", HttpAnswer::ok(records({ { "1", "Doom" } })));
    // A 204 is an answer without records, not a failure.
    m_server.setAnswer("/upd/update_plataforma.php?u_id=", HttpAnswer::make(204, "No Content", ""));
    m_server.setAnswer(QByteArray("/upd/update_truco.php?u_act=") + kOldDate, HttpAnswer::ok(""));

    EXPECT_EQ(run(GetParam()), UpdateResult::Updated);

    // The two /connect.txt requests are the two checks; start-up differs only by the missing
    // banner.
    QStringList expected = { "/connect.txt", "/connect.txt", "/recomendados.html", "/publicidad.html",
        "/botones.txt", "/upd/update_juego.php?u_id=", "/upd/update_plataforma.php?u_id=",
        QStringLiteral("/upd/update_truco.php?u_act=%1").arg(kOldDate) };
    if (!isTab())
        expected.removeAll("/publicidad.html");
    EXPECT_EQ(targets(), expected);
    // All requests of the run share one connection to the server.
    EXPECT_EQ(m_server.connectionCount(), 1);
    for (const auto& request : m_server.requests())
        EXPECT_EQ(request.head.contains("Content-Type: text/html\r\n"), isTab());

    // The start-up run writes no hp.thp, so contents returns its marker.
    EXPECT_EQ(contents(platform::dataFile("hr.thp")), "<html>\r\nrecomendados\r\n</html>\r\n");
    EXPECT_EQ(contents(platform::dataFile("hp.thp")), isTab() ? "<html>\r\nbanner</html>\r\n" : "<no file>");

    std::vector<std::string> expectedEvents;
    // Rebuilds the full event stream: each step starts, may report a page, record or reload, then
    // ends done. Step 4 is the banner, which start-up skips, and page, record and reload reports
    // come only from the tab. Platforms answered 204 and cheats an empty body, so only step 9
    // reports a record. Step 13 reports its result before it ends.
    for (int step = 1; step <= 13; ++step) {
        if (step == 4 && !isTab())
            continue;
        expectedEvents.push_back("start " + std::to_string(step));
        if (isTab() && step == 3)
            expectedEvents.push_back("page 3 hr.thp");
        if (isTab() && step == 4)
            expectedEvents.push_back("page 4 hp.thp");
        if (isTab() && step == 9)
            expectedEvents.push_back("record 9");
        if (step == 13) {
            if (isTab())
                expectedEvents.push_back("reload");
            expectedEvents.push_back("result " + std::to_string(int(UpdateResult::Updated)));
        }
        expectedEvents.push_back("end " + std::to_string(step) + " done");
    }
    EXPECT_EQ(m_observer.events, expectedEvents);
    // The result comes once DB_ver is stamped and before U_act is.
    EXPECT_EQ(m_observer.atResult, std::make_pair(std::string(kNewVersion), std::string(kOldDate)));
}

TEST_P(UpdateVariantTest, FetchesMissingButtonPicturesOnly)
{
    // The list mixes LF and CR LF breaks and contains a byte above 127, names that leave or cross
    // folders, an empty line and a name with a space.
    m_server.setAnswer("/botones.txt",
        HttpAnswer::ok("cruz\ntri\xE1ngulo\r\nexiste\n../fuera\nsub/x\nC:y\n\ncon espacio\n"));
    // Pictures are served only under their percent-encoded names.
    for (const char* picture : { "cruz", "tri%E1ngulo", "existe", "con%20espacio" })
        m_server.setAnswer(QByteArray("/img/imagenes/botones/") + picture + ".gif", HttpAnswer::ok(picture));
    // existe.gif is already on disk, so the run must leave its old content.
    QFile existing(platform::dataFile("btns/existe.gif"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("antiguo");
    existing.close();

    run(GetParam());

    // The file and m_buttons keep every line, refused and empty names included; only the line
    // breaks change.
    EXPECT_EQ(contents(platform::dataFile("btns.dat")),
        "cruz\r\ntri\xE1ngulo\r\nexiste\r\n../fuera\r\nsub/x\r\nC:y\r\n\r\ncon espacio\r\n");
    EXPECT_EQ(m_buttons,
        (std::vector<std::string> {
            "cruz", "tri\xE1ngulo", "existe", "../fuera", "sub/x", "C:y", "", "con espacio" }));
    const QString btns = platform::dataFile("btns");
    // Only the four accepted names have pictures. The data root gets no file, nothing lands beside
    // the folder, and no refused name is requested.
    EXPECT_EQ(QDir(btns).entryList(QDir::Files, QDir::Name),
        QStringList(
            { "con espacio.gif", "cruz.gif", "existe.gif", QString::fromLatin1("tri\xE1ngulo.gif") }));
    EXPECT_EQ(contents(btns + "/existe.gif"), "antiguo");
    EXPECT_EQ(contents(btns + "/cruz.gif"), "cruz");
    EXPECT_EQ(QDir(m_folder.root()).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(platform::dataFolder() + "/fuera.gif"));
    for (const QString& target : targets())
        EXPECT_FALSE(target.contains("fuera") || target.contains("sub") || target.contains("C:"))
            << target.toStdString();
}

TEST_P(UpdateVariantTest, AFailedButtonFetchKeepsFileListAndPictures)
{
    {
        QFile file(platform::dataFile("btns.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("viejo\r\n");
    }
    // The page before it answers 200; the button list's own request breaks.
    m_server.setAnswer("/recomendados.html", HttpAnswer::ok("<html></html>"));
    // cutAt and dropAtCut make the server break off this answer and drop the connection, so the
    // list request fails.
    HttpAnswer broken = HttpAnswer::ok("nuevo\n");
    broken.cutAt = 20;
    broken.dropAtCut = true;
    m_server.setAnswer("/botones.txt", broken);

    run(GetParam());

    // The old btns.dat, the in-memory list and the empty picture folder all stay, and step 5
    // reports failed.
    EXPECT_EQ(contents(platform::dataFile("btns.dat")), "viejo\r\n");
    EXPECT_EQ(m_buttons, std::vector<std::string> { "viejo" });
    EXPECT_TRUE(QDir(platform::dataFile("btns")).isEmpty());
    EXPECT_TRUE(m_observer.has("end 5 failed"));
}

TEST_P(UpdateVariantTest, RegistryDatesComeFromTheClockAsTheyAreWritten)
{
    // Midnight passes between the two stamps: each takes the clock of its own moment.
    std::vector<QDateTime> moments
        = { QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1)), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) };
    // Each call returns the last moment and removes it while more than one remains. The first call
    // therefore sees 31 December 23:59:59, and every later call sees 1 January 00:00:01.
    m_clock = [&] {
        const QDateTime now = moments.back();
        if (moments.size() > 1)
            moments.pop_back();
        return now;
    };
    // The separator shows in U_act only; DB_ver keeps its dots.
    m_separator = QLatin1Char('.');
    m_server.setAnswer("/upd/update_juego.php?u_id=", HttpAnswer::ok(records({ { "1", "Doom" } })));

    run(GetParam());

    // DB_ver took the first clock reading and U_act a later one.
    EXPECT_EQ(m_registry.read("DB_ver"), "2.1.1231");
    EXPECT_EQ(m_registry.read("U_act"), "01.01.2025");
    // The next update sends the stored date back unchanged.
    m_server.setAnswer("/upd/update_juego.php?u_id=1", HttpAnswer::ok(""));
    run(GetParam());
    EXPECT_TRUE(targets().contains("/upd/update_truco.php?u_act=01.01.2025"));
}

INSTANTIATE_TEST_SUITE_P(Variants, UpdateVariantTest,
    testing::Values(UpdateVariant::Tab, UpdateVariant::Startup),
    [](const auto& info) { return info.param == UpdateVariant::Tab ? "Tab" : "Startup"; });

TEST(DateStampsTest, FormatsOfTheRegistryValues)
{
    // Both formats use a two-digit day and month; only lastUpdateStamp takes a separator and a
    // year.
    EXPECT_EQ(lastUpdateStamp(QDate(2024, 3, 4), QLatin1Char('/')), "04/03/2024");
    EXPECT_EQ(lastUpdateStamp(QDate(2024, 11, 25), QLatin1Char('-')), "25-11-2024");
    EXPECT_EQ(databaseVersionStamp(QDate(2024, 3, 4)), "2.1.0304");
    EXPECT_EQ(databaseVersionStamp(QDate(2024, 12, 31)), "2.1.1231");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// A data folder that takes no more writes while the update writes pages, pictures and cheats:
// the folder on a small file system of its own, either filled to the last byte or made
// read-only (mounting it needs root).

enum class NoRoom { FullDisk, ReadOnly };

class FullDiskTest : public UpdateTest, public testing::WithParamInterface<NoRoom> {
protected:
    void SetUp() override
    {
        // Without root, or when the mount fails, the suite is skipped rather than failed.
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        const QByteArray where = QFile::encodeName(m_mountPoint.path());
        // An 8 MB tmpfs is small enough to fill quickly.
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") != 0)
            GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
        m_mounted = true;
        // Set before the folders, the database and the connection are made, so each of them uses
        // the mounted location.
        qputenv("QUIVANDRA_COMMON_APPDATA", where);
        QDir().mkpath(platform::dataFile("btns"));
        QDir().mkpath(platform::dataFile("dat"));
        Connection::createDatabase(TempDataFolder::databasePath(), kTestDbUser, kTestDbPassword);
        UpdateTest::SetUp();
    }

    void TearDown() override
    {
        // The database is closed first, and the read-only bind is detached before the tmpfs
        // beneath it. MNT_DETACH lets each unmount proceed even while files are still open.
        if (m_bd)
            m_bd->basedatos.close();
        if (m_protected)
            ::umount2(QFile::encodeName(platform::dataFolder()).constData(), MNT_DETACH);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }

    // Takes every byte left.
    void fillDisk()
    {
        QFile filler(platform::dataFile("relleno"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray chunk(4096, 'r');
        // Writes 4 KB chunks until one falls short, then single bytes until none fits, so no byte
        // is left. Unbuffered means each write's result is known at once.
        while (filler.write(chunk) == chunk.size()) {
        }
        while (filler.write("r", 1) == 1) {
        }
    }

    void freeDisk() { ASSERT_TRUE(QFile::remove(platform::dataFile("relleno"))); }

    // The data folder seen through a read-only view of itself: no new file can be made there,
    // while the database file the connection already holds stays writable.
    void protectFolder()
    {
        const QByteArray folder = QFile::encodeName(platform::dataFolder());
        // Binds the folder onto itself, then remounts that bind read-only. m_protected is set in
        // between so that TearDown removes the bind even if the remount fails.
        ASSERT_EQ(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        m_protected = true;
        ASSERT_EQ(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    }

    void unprotectFolder()
    {
        ASSERT_EQ(::umount2(QFile::encodeName(platform::dataFolder()).constData(), MNT_DETACH), 0);
        m_protected = false;
    }

    void takeRoom()
    {
        if (GetParam() == NoRoom::FullDisk)
            fillDisk();
        else
            protectFolder();
    }

    void giveRoom()
    {
        if (GetParam() == NoRoom::FullDisk)
            freeDisk();
        else
            unprotectFolder();
    }

    QTemporaryDir m_mountPoint;
    // Records what SetUp and protectFolder mounted, so TearDown undoes only those.
    bool m_mounted = false;
    bool m_protected = false;
};

TEST_P(FullDiskTest, NothingIsHalfWrittenAndTheNextUpdateBringsEverything)
{
    // 20 games by 5 platforms give 100 cheats of about 6000 bytes each, roughly 600 KB. Pages and
    // pictures add another 1.2 MB, far more than a disk filled to the last byte can take.
    constexpr int kGamesN = 20, kPlatformsN = 5;
    for (int g = 1; g <= kGamesN; ++g)
        addGame(*m_bd, g, "Juego " + std::to_string(g));
    for (int p = 1; p <= kPlatformsN; ++p)
        addPlatform(*m_bd, p, "Plataforma " + std::to_string(p));
    // Each text is fixed by its number and letter, so a stored cheat can be checked against its
    // exact expected text.
    const auto markup = [](int n) { return "<b>Truco " + std::to_string(n) + "</b> " + std::string(6000, char('a' + n % 26)); };
    std::vector<std::vector<QByteArray>> list;
    for (int n = 0; n < kGamesN * kPlatformsN; ++n)
        list.push_back({ QByteArray::number(n / kPlatformsN + 1), QByteArray::number(n % kPlatformsN + 1),
            QByteArray::fromStdString(markup(n)) });
    QByteArray answer;
    for (const auto& fields : list)
        answer += fields[0] + "-@F_CAMPO@-" + fields[1] + "-@F_CAMPO@-" + fields[2] + "-@F_REGISTRO@-";
    m_server.setAnswer(QByteArray("/upd/update_truco.php?u_act=") + kOldDate, HttpAnswer::ok(answer));
    // The highest seeded ids, 20 and 5, answer empty, so only cheats are new.
    m_server.setAnswer("/upd/update_juego.php?u_id=20", HttpAnswer::ok(""));
    m_server.setAnswer("/upd/update_plataforma.php?u_id=5", HttpAnswer::ok(""));
    const QByteArray page(300000, 'p'), banner(300000, 'b'), picture(200000, 'g');
    m_server.setAnswer("/recomendados.html", HttpAnswer::ok(page));
    m_server.setAnswer("/publicidad.html", HttpAnswer::ok(banner));
    m_server.setAnswer("/botones.txt", HttpAnswer::ok("cruz\ncirculo\ncuadrado\n"));
    for (const char* name : { "cruz", "circulo", "cuadrado" })
        m_server.setAnswer(QByteArray("/img/imagenes/botones/") + name + ".gif", HttpAnswer::ok(picture));
    // Old files that a run without room must leave exactly as they are.
    const std::map<QString, QByteArray> before {
        { "hr.thp", "<p>recomendados de antes</p>" }, { "hp.thp", "<p>anuncio de antes</p>" }, { "btns.dat", "viejo\r\n" } };
    for (const auto& [name, text] : before) {
        QFile file(platform::dataFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Every file is its old self or wholly new; every stored cheat is whole.
    const auto checkNothingHalfWritten = [&] {
        for (const auto& [name, text] : before) {
            const QByteArray now = contents(platform::dataFile(name));
            // New contents carry the CR LF that normalisation appends.
            EXPECT_TRUE(now == text || now == (name == "hr.thp" ? page + "\r\n" : name == "hp.thp" ? banner + "\r\n" : "cruz\r\ncirculo\r\ncuadrado\r\n"))
                << name.toStdString() << " holds " << now.size() << " bytes";
        }
        QStringList files = QDir(platform::dataFolder()).entryList(QDir::Files);
        files.removeAll("relleno");
        // Apart from the filler, the folder holds these four files and no other, so no partial or
        // side file is left.
        EXPECT_EQ(files, QStringList({ "btns.dat", "hp.thp", "hr.thp", "jtusrapp.dll" }));
        for (const QFileInfo& gif : QDir(platform::dataFile("btns")).entryInfoList(QDir::Files))
            EXPECT_EQ(contents(gif.filePath()), picture) << gif.fileName().toStdString();
        std::set<std::pair<int, int>> pairs;
        for (const Cheat& c : cheats()) {
            EXPECT_TRUE(pairs.insert({ c.game, c.platform }).second);
            // The index inverts the list's layout: game 2, platform 3 gives (2-1)*5+3-1 = 7, the
            // cheat built at n = 7.
            EXPECT_EQ(c.markup, convertirTextoTruco(markup((c.game - 1) * kPlatformsN + c.platform - 1)));
        }
    };

    // Room is taken before both runs, so each variant meets the same lack of it.
    takeRoom();
    for (const UpdateVariant variant : { UpdateVariant::Tab, UpdateVariant::Startup }) {
        try {
            run(variant);
        } catch (const std::exception& e) {
            // An error is recorded rather than failed on, since the checks that follow decide
            // whether the run behaved.
            RecordProperty(variant == UpdateVariant::Tab ? "tab_error" : "startup_error", e.what());
        }
        checkNothingHalfWritten();
        for (const auto& [name, text] : before)
            EXPECT_EQ(contents(platform::dataFile(name)), text) << name.toStdString() << " was written";
        // The open database file may still take writes in a folder that takes no new files.
        if (GetParam() == NoRoom::FullDisk) {
            EXPECT_LT(cheats().size(), std::size_t(kGamesN * kPlatformsN)) << "the disk was not full";
        }
        // U_act may move only if all 100 cheats were stored.
        if (m_registry.read("U_act").toStdString() != kOldDate) {
            EXPECT_EQ(cheats().size(), std::size_t(kGamesN * kPlatformsN)) << "a run that missed cheats was stamped";
        }
    }

    // Room again: the next update brings what the failed ones missed.
    giveRoom();
    // From whatever U_act the failed runs left, this run brings all cheats, pages and pictures.
    EXPECT_NO_THROW(run(UpdateVariant::Tab));
    checkNothingHalfWritten();
    EXPECT_EQ(cheats().size(), std::size_t(kGamesN * kPlatformsN));
    EXPECT_EQ(contents(platform::dataFile("hr.thp")), page + "\r\n");
    EXPECT_EQ(QDir(platform::dataFile("btns")).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(m_registry.read("U_act").toStdString(), kNewDate);
}

INSTANTIATE_TEST_SUITE_P(NoRoom, FullDiskTest, testing::Values(NoRoom::FullDisk, NoRoom::ReadOnly),
    [](const auto& info) { return info.param == NoRoom::FullDisk ? "FullDisk" : "ReadOnly"; });
