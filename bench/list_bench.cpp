// The cheat list at 100,000 cheats: loading (with the start-up sort), a name search, a platform
// filter and a sort by either column, each beside the bare work it cannot do without, measured
// in the same run: the forward-only read of the main list query, a memmem scan over the same
// names, and std::stable_sort over precomputed collation keys.

#include "bench_collection.h"
#include "browser/list_filter.h"
#include "browser/list_loader.h"
#include "store/tbd.h"
#include "store/text_codec.h"

#include <QCollator>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace quivandra;

namespace {

// The count names the cached file coleccion-100000.fdb, so a different value generates a new
// collection on its first run.
constexpr int kCheats = 100000;

// Shared by every benchmark and built once; because fixture() is called before each timing loop,
// its connection and first load are never timed.
struct Fixture {
    TBD bd{Settings::builtIn()};
    Fixture()
    {
        // The default locale is set before the first load, so every load, search and sort in the
        // run sees the same Spanish locale.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        bd.conectar(bench::collectionPath(kCheats).toStdString());
        NameCache names(bd);
        // This first load fills bd.trucos, so the memmem, filter and sort benchmarks have rows
        // even when run alone; the name cache is dropped when the constructor returns.
        cargarTrucos(bd, names);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_BareListRead(benchmark::State& state)
{
    TBD& bd = fixture().bd;
    for (auto _ : state) {
        // The fixture's one Query is reused; closing it at the end of each pass lets the next
        // setSql and open start over.
        Query& q = bd.consulta;
        q.setSql(kMainListQuery);
        q.open();
        std::size_t n = 0;
        for (; !q.eof(); q.next()) {
            benchmark::DoNotOptimize(q.integer(0));
            benchmark::DoNotOptimize(q.textView(1));
            benchmark::DoNotOptimize(q.textView(2));
            benchmark::DoNotOptimize(q.integer(3));
            ++n;
        }
        q.close();
        // Overwritten on every pass, so the counter shows the row count of the last read.
        state.counters["rows"] = static_cast<double>(n);
    }
}
BENCHMARK(BM_BareListRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the start-up does: cargarValoresBD (fresh name cache, as at start-up) and the sort.
void BM_LoadAndSort(benchmark::State& state)
{
    TBD& bd = fixture().bd;
    // Built outside the loop so the collator's construction is not timed.
    const QCollator collator = listCollator();
    for (auto _ : state) {
        // A new NameCache on each pass, so names cached by an earlier pass cannot shorten the
        // load.
        NameCache names(bd);
        cargarTrucos(bd, names);
        bd.trucos.sortBy("JUEGO", false, collator);
    }
    state.counters["rows"] = static_cast<double>(bd.trucos.size());
}
BENCHMARK(BM_LoadAndSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareMemmemOverNames(benchmark::State& state)
{
    const CheatTable& t = fixture().bd.trucos;
    const char* needle = "drag";
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const CheatRow& r : t.rows())
            hits += memmem(r.Juego.data(), r.Juego.size(), needle, 4) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BareMemmemOverNames)->Unit(benchmark::kMicrosecond);

void BM_NameSearch(benchmark::State& state)
{
    TBD& bd = fixture().bd;
    // The search text is prepared once, outside the timed part.
    const std::string search = textoBusqueda("DRAG");
    for (auto _ : state) {
        // Emptied and reopened over bd.trucos before each call, so each pass filters the full
        // table and not the previous result.
        bd.trucos_filtrados.empty();
        bd.trucos_filtrados.open(bd.trucos);
        // Platform null and search given; BM_PlatformFilter passes them the other way round.
        filtrar(bd.trucos, bd.trucos_filtrados, nullptr, &search);
        benchmark::DoNotOptimize(bd.trucos_filtrados.size());
    }
    // The match count of the last pass.
    state.counters["matches"] = static_cast<double>(bd.trucos_filtrados.size());
}
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMicrosecond);

void BM_PlatformFilter(benchmark::State& state)
{
    TBD& bd = fixture().bd;
    const std::string platform = "PC";
    for (auto _ : state) {
        bd.trucos_filtrados.empty();
        bd.trucos_filtrados.open(bd.trucos);
        filtrar(bd.trucos, bd.trucos_filtrados, &platform, nullptr);
        benchmark::DoNotOptimize(bd.trucos_filtrados.size());
    }
    state.counters["matches"] = static_cast<double>(bd.trucos_filtrados.size());
}
BENCHMARK(BM_PlatformFilter)->Unit(benchmark::kMicrosecond);

void BM_BareStableSortOverKeys(benchmark::State& state)
{
    const CheatTable& t = fixture().bd.trucos;
    const QCollator collator = listCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(t.size());
    // Keys are computed once from the names as converted by fromCp1252, so the loop times only
    // comparisons and moves.
    for (const CheatRow& r : t.rows())
        keys.push_back(collator.sortKey(fromCp1252(r.Juego)));
    for (auto _ : state) {
        // Refilled in reverse index order each pass, so stable_sort never receives its own
        // previous output.
        std::vector<std::size_t> order(keys.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = order.size() - 1 - i; // from a different order each time
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_BareStableSortOverKeys)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state)
{
    TBD& bd = fixture().bd;
    const QCollator collator = listCollator();
    // Argument 0 sorts by JUEGO, 1 by PLATAFORMA.
    const char* field = state.range(0) == 0 ? "JUEGO" : "PLATAFORMA";
    bool descending = false;
    for (auto _ : state) {
        // Flipped before each call, so the first pass sorts descending and each later pass
        // reverses the previous order instead of sorting rows already in order.
        descending = !descending;
        bd.trucos.sortBy(field, descending, collator);
    }
    state.SetLabel(field);
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The library's default main; no custom reporter is used here.
BENCHMARK_MAIN();
