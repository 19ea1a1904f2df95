// Applying an update's cheat records, and cutting a record answer into records, each measured
// beside the bare work it cannot avoid: the same inserts and commits through the database
// layer, and a plain memmem scan for the separators over the same bytes. The database pair is
// timed on the wall clock, since every commit waits for the disk and that wait is what the
// user sees; the CPU column shows the work of the program itself.

#include "online/record_applier.h"
#include "online/server_answers.h"
#include "store/cipher.h"
#include "store/firebird.h"
#include "store/tbd.h"
#include "viewer/markup.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace quivandra;

namespace {

constexpr int kCheats = 10000;
constexpr const char* kKey = "Bench-Key-42";
constexpr const char* kUser = "QUIVANDRA";
constexpr const char* kPassword = "bench";

// A cheat as the server sends it, about 400 bytes with a picture tag and bold text.
std::string cheatText(int n)
{
    return "<p>Durante la partida pulsa <img src=\"imagenes/botones/triangulo.gif\" border=\"0\"> y luego "
           "&lt;2&gt;Start&lt;/2&gt; para activar el modo secreto n\xFAmero "
        + std::to_string(n)
        + ".</p><p><b>Vidas infinitas:</b> <font color=\"#000000\">mant\xE9n pulsado L1 y R1 mientras "
          "introduces arriba, arriba, abajo, abajo, izquierda, derecha.</font></p>\r\n<p>Funciona en "
          "todas las versiones del juego.</p>";
}

// The record answer of upd/update_truco.php for `count` new cheats, one record a line.
std::string cheatAnswer(int count)
{
    std::string body;
    for (int i = 0; i < count; ++i)
        body += std::to_string(i / 8 + 1) + "-@F_CAMPO@-" + std::to_string(i % 8 + 1) + "-@F_CAMPO@-"
            + cheatText(i) + "-@F_REGISTRO@-\r\n";
    return body;
}

// A data folder with an empty cheat database, connected as the program connects.
class BenchDatabase {
public:
    BenchDatabase()
    {
        qputenv("QUIVANDRA_COMMON_APPDATA", m_dir.path().toLocal8Bit());
        const std::string folder = m_dir.path().toStdString() + "/Quivandra2.1";
        QDir().mkpath(QString::fromStdString(folder));
        Connection::createDatabase(folder + "/" + kDatabaseFileName, kUser, kPassword);
        const TextCipher cipher(kKey);
        Settings settings;
        settings.keyText = kKey;
        settings.dbUserCipher = cipher.encriptarCadena(kUser);
        settings.dbPasswordCipher = cipher.encriptarCadena(kPassword);
        bd = std::make_unique<TBD>(settings);
        bd->conectar();
    }

    void emptyCheats()
    {
        bd->consulta.setSql("DELETE FROM TRUCO");
        bd->consulta.execute();
    }

    std::unique_ptr<TBD> bd;

private:
    QTemporaryDir m_dir;
};

BenchDatabase& database()
{
    static BenchDatabase db;
    return db;
}

// The same rows an update stores, their texts already converted and enciphered, inserted one
// statement and one commit at a time; with `askFirst`, each after the existence question the
// update asks.
void bareInserts(benchmark::State& state, bool askFirst)
{
    BenchDatabase& db = database();
    std::vector<std::string> texts;
    for (int i = 0; i < kCheats; ++i)
        texts.push_back(db.bd->encriptarCadena(convertirTextoTruco(cheatText(i))));
    for (auto _ : state) {
        state.PauseTiming();
        db.emptyCheats();
        state.ResumeTiming();
        for (int i = 0; i < kCheats; ++i) {
            if (askFirst)
                benchmark::DoNotOptimize(db.bd->existeTruco(std::to_string(i / 8 + 1), std::to_string(i % 8 + 1)));
            db.bd->consulta.setSql("INSERT INTO TRUCO (ID, JUEGO, PLATAFORMA, TEXTO) VALUES (?, ?, ?, ?)");
            db.bd->consulta.setParams({ std::int64_t { i + 1 }, std::int64_t { i / 8 + 1 },
                std::int64_t { i % 8 + 1 }, texts[std::size_t(i)] });
            db.bd->consulta.execute();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCheats);
}

// Baseline: the bare inserts and commits.
void BM_BareCheatInserts(benchmark::State& state)
{
    bareInserts(state, false);
}

// Steps 11 and 12 of an update on the same records: fields cut and read, text converted and
// enciphered, existence asked, then the insert.
void BM_ApplyCheatRecords(benchmark::State& state)
{
    BenchDatabase& db = database();
    const std::string answer = normalizeLines(cheatAnswer(kCheats));
    const std::vector<std::string_view> records = splitRecords(answer);
    for (auto _ : state) {
        state.PauseTiming();
        db.emptyCheats();
        state.ResumeTiming();
        RecordApplier applier(*db.bd, UpdateVariant::Startup);
        applier.applyCheats(records, applier.readNextCheatId());
        if (applier.failedCheats() != 0)
            state.SkipWithError("a cheat statement failed");
    }
    state.SetItemsProcessed(state.iterations() * kCheats);
}

// Not a target: the bare inserts with the existence question asked before each, to show what
// the question costs between commits.
void BM_BareInsertsWithExistence(benchmark::State& state)
{
    bareInserts(state, true);
}

// Not a target: the existence query every cheat record asks, alone, to show where the time of
// applying goes beside the inserts.
void BM_ExistenceChecks(benchmark::State& state)
{
    BenchDatabase& db = database();
    for (auto _ : state)
        for (int i = 0; i < kCheats; ++i)
            benchmark::DoNotOptimize(
                db.bd->existeTruco(std::to_string(i / 8 + 1), std::to_string(i % 8 + 1)));
    state.SetItemsProcessed(state.iterations() * kCheats);
}
std::string tenMegabyteAnswer()
{
    std::string answer;
    int n = 0;
    while (answer.size() < 10u * 1024 * 1024)
        answer += cheatAnswer(1).replace(0, 1, std::to_string(++n % 9 + 1));
    return normalizeLines(answer);
}

// Baseline: every record separator found with a bare memmem scan.
void BM_BareSeparatorScan(benchmark::State& state)
{
    const std::string text = tenMegabyteAnswer();
    for (auto _ : state) {
        std::size_t found = 0;
        const char* at = text.data();
        const char* const end = text.data() + text.size();
        while (const void* hit
            = ::memmem(at, std::size_t(end - at), kRecordSeparator.data(), kRecordSeparator.size())) {
            ++found;
            at = static_cast<const char*>(hit) + kRecordSeparator.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

void BM_SplitRecords(benchmark::State& state)
{
    const std::string text = tenMegabyteAnswer();
    for (auto _ : state) {
        const std::vector<std::string_view> records = splitRecords(text);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_BareCheatInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ApplyCheatRecords)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareInsertsWithExistence)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExistenceChecks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareSeparatorScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
