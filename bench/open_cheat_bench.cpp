// Opening a cheat of 20 KB of markup in a 100,000-cheat database: from the double-click on the
// list to the laid-out viewer, beside the bare work it cannot do without (the cheat-text query
// and deciphering), measured in the same run. The database is built once, with bound inserts,
// and kept between runs.

#include "admin/installer.h"
#include "browser/list_tab.h"
#include "platform/folders.h"
#include "platform/shell_opener.h"
#include "platform/wave_player.h"
#include "store/tbd.h"
#include "viewer/cheat_page.h"
#include "viewer/cheat_tab.h"
#include "viewer/html_viewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace quivandra;

namespace {

// 5,000 games times 20 platforms gives 100,000 cheats, and kOpenedId is 50,000, the one cheat that
// fill() gives the long text.
constexpr int kGames = 5000;
constexpr int kPlatforms = 20;
constexpr int kCheats = kGames * kPlatforms;
constexpr std::int64_t kOpenedId = kCheats / 2;
// Written as pictures by writeAssets and set as values.buttons, so both use the same names.
const std::vector<std::string> kButtons
    = { "triangulo", "circulo", "cuadrado", "equis", "start", "l1", "r1" };

// Remembers the file and reports success from play() without making any sound.
class SilentPlayer final : public platform::WavePlayer {
public:
    void setFile(const QString& path) override { m_file = path; }
    QString file() const override { return m_file; }
    bool play() override { return true; }

private:
    QString m_file;
};

// Ignores every open request.
class NoShell final : public platform::ShellOpener {
public:
    void open(const QString&) override { }
};

// About 20 KB of markup as the update stores it: bold titles, style tags and button pictures.
std::string bigMarkup()
{
    std::string text;
    // Whole paragraphs are appended until the text reaches 20 KB, so it ends a little above that
    // size and is never cut.
    for (int i = 0; text.size() < 20 * 1024; ++i)
        text += "<1>Truco " + std::to_string(i)
            + ":</1> durante la partida pulsa <triangulo> <circulo> <l1> <r1> "
              "y luego <2>Start</2> para desbloquear el nivel secreto n\xfamero "
            + std::to_string(i) + "; si sale bien se oye un sonido y aparece <3>Truco activado</3>.<br>\r\n";
    return text;
}

std::string gameName(int id)
{
    static const char* const words[] = { "Leyenda", "Caballeros", "Dragón", "Reino", "Galaxia", "Carrera",
        "Sombras", "Tormenta", "Imperio", "Ciudad" };
    std::string name;
    // One word for each of the three lowest decimal digits, lowest first: id 123 gives words[3],
    // words[2], words[1], that is "Reino Dragón Caballeros 123".
    for (int n = id, k = 0; k < 3; ++k, n /= 10)
        name += std::string(k ? " " : "") + words[n % 10];
    return name + " " + std::to_string(id);
}

void fill(TBD& bd)
{
    Query& q = bd.consulta;
    for (int id = 1; id <= kPlatforms; ++id) {
        q.setSql("INSERT INTO PLATAFORMA (ID, NOMBRE) VALUES (?, ?)");
        // Names are stored enciphered, as in the program's own databases.
        q.setParams({ std::int64_t { id }, bd.encriptarCadena("Plataforma " + std::to_string(id)) });
        q.execute();
    }
    for (int id = 1; id <= kGames; ++id) {
        q.setSql("INSERT INTO JUEGO (ID, NOMBRE) VALUES (?, ?)");
        q.setParams({ std::int64_t { id }, bd.encriptarCadena(gameName(id)) });
        q.execute();
    }
    // Both texts are enciphered once and bound again for every row.
    const std::string small = bd.encriptarCadena("<1>Truco:</1> pulsa <start> en el men\xfa principal.");
    const std::string big = bd.encriptarCadena(bigMarkup());
    std::int64_t id = 0;
    // Ids run game by game, so id = (game − 1) × 20 + platform; 50,000 is game 2500 on platform
    // 20.
    for (int game = 1; game <= kGames; ++game)
        for (int platform = 1; platform <= kPlatforms; ++platform) {
            ++id;
            q.setSql("INSERT INTO TRUCO (ID, JUEGO, PLATAFORMA, TEXTO) VALUES (?, ?, ?, ?)");
            q.setParams(
                { id, std::int64_t { game }, std::int64_t { platform }, id == kOpenedId ? big : small });
            q.execute();
        }
}

// The database of this benchmark under $QUIVANDRA_BENCH_CACHE (default /tmp/quivandra-bench).
QString databasePath(TBD& bd)
{
    QString folder = qEnvironmentVariable("QUIVANDRA_BENCH_CACHE");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/quivandra-bench");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/abrir-truco-%1.fdb").arg(kCheats);
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "building %d cheats into %s ...\n", kCheats, qPrintable(path));
        const QString partial = path + QStringLiteral(".part");
        // Any stale .part file is removed first, and the rename happens only after fill() and
        // close, so an interrupted build never leaves a file at path and the next run builds
        // again.
        QFile::remove(partial);
        // The database user and password come from deciphering the stored ciphers of the built-in
        // settings.
        Connection::createDatabase(partial.toStdString(), bd.desencriptar(bd.settings().dbUserCipher),
            bd.desencriptar(bd.settings().dbPasswordCipher));
        bd.conectar(partial.toStdString());
        fill(bd);
        // Closed before the rename; the caller then connects to the final path itself.
        bd.basedatos.close();
        QFile::rename(partial, path);
    }
    return path;
}

struct Fixture {
    // A temporary directory used as the common application data, removed together with the
    // fixture.
    QTemporaryDir commonAppData;
    TBD bd { Settings::builtIn() };
    ProgramValues values;
    SilentPlayer player;
    NoShell shell;
    QTabWidget paginas;
    ListTab* list;
    CheatTab* tab;

    Fixture()
    {
        // Set before any use of platform::dataFolder() in this constructor.
        qputenv("QUIVANDRA_COMMON_APPDATA", commonAppData.path().toLocal8Bit());
        QDir().mkpath(platform::dataFolder());
        admin::writeAssets(platform::dataFolder(), kButtons);
        values.buttons = kButtons;
        bd.conectar(databasePath(bd).toStdString());

        // Both tabs are created with new and handed to paginas by addTab, which reparents them, so
        // they are deleted with it.
        list = new ListTab(bd, values, player);
        paginas.addTab(list, QStringLiteral("Quivandra"));
        tab = new CheatTab(bd, values, player, shell, paginas, *list,
            [](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
        paginas.addTab(tab, QStringLiteral("Truco"));
        // Forwards the list's double-click signal to the cheat tab, so the signal emitted in
        // openCheat runs the handler being timed.
        QObject::connect(list, &ListTab::trucosDblClick, tab, [this] { tab->trucosDblClick(); });
        // A fixed size and a shown widget, so laying out and painting happen at the same window
        // size in every run.
        paginas.resize(793, 466);
        paginas.show();

        // After loading, the row is found by its Id rather than taken at index Id − 1, since the
        // loaded order need not follow the ids.
        list->cargarValoresBD();
        const auto& rows = bd.trucos.rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Id == kOpenedId)
                list->trucos()->setCurrentIndex(list->trucos()->model()->index(static_cast<int>(i), 0));
    }
};

// Made on first use and gone before the application object, which its widgets need.
std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_BareCheatText(benchmark::State& state)
{
    TBD& bd = fixture().bd;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Each pass runs the query, reads TEXTO, closes the query and deciphers the text.
        bd.consulta.setSql(cheatTextQuery(kOpenedId));
        bd.consulta.open();
        const std::string cipherText = bd.consulta.text("TEXTO");
        bd.consulta.close();
        const std::string markup = bd.desencriptar(cipherText);
        bytes = markup.size();
        benchmark::DoNotOptimize(markup.data());
    }
    state.counters["markup_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BareCheatText)->Unit(benchmark::kMillisecond);

// The user waits for the handler: it returns with the cheat painted, the part below the view
// laid out later when idle. The second figure lays the whole cheat out as well.
void openCheat(benchmark::State& state, bool wholeLayout)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Going back to the list is paused, so each pass starts from the list as the user does and
        // only the double-click handler is timed.
        state.PauseTiming();
        f.paginas.setCurrentWidget(f.list);
        state.ResumeTiming();
        emit f.list->trucosDblClick();
        if (wholeLayout)
            benchmark::DoNotOptimize(f.tab->truco()->document()->documentLayout()->documentSize());
    }
    // Checked once, after the loop: the last open must show cheat kOpenedId with a source of at
    // least 20 K characters, or the benchmark reports an error.
    if (!f.tab->trucoMostrado() || f.tab->trucoMostrado()->Id != kOpenedId
        || f.tab->truco()->documentSource().size() < 20 * 1024)
        state.SkipWithError("the cheat was not opened");
    state.counters["html_chars"] = static_cast<double>(f.tab->truco()->documentSource().size());
}

void BM_OpenCheat(benchmark::State& state)
{
    openCheat(state, false);
}
BENCHMARK(BM_OpenCheat)->Unit(benchmark::kMillisecond);

void BM_OpenCheatWholeLayout(benchmark::State& state)
{
    openCheat(state, true);
}
BENCHMARK(BM_OpenCheatWholeLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform must be set before QApplication is built, so the widgets need no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The early return above needs no reset, since no benchmark has run and so no fixture exists
    // yet.
    g_fixture.reset();
    return 0;
}
