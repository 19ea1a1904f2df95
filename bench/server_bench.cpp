// The reference update server under the load of many clients' updates: 1,000 requests for the
// cheat records of a 10,000-cheat catalog, beside 1,000 requests for a static page of the same
// size through the same server, which is the floor (authentication, file checks, HTTP and the
// copy of the bytes). The server runs in a child process; this process is the client, on
// loopback, with one kept-alive connection as the program's client uses.

#include "update-server/update_server.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quivandra;

namespace {

constexpr int kCheats = 10000;
constexpr int kPlatforms = 30;
constexpr int kRequests = 1000;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-clave";
const QDate kFirstDay(2024, 1, 1);
constexpr int kDays = 730;

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "server_bench: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// A cheat of about 600 bytes in two lines, with a button picture and accented letters.
QByteArray cheatText(int n)
{
    return "<b>Vidas infinitas:</b> durante la partida pulsa <img src=\"imagenes/botones/triangulo.gif\" "
           "border=\"0\"> y luego &lt;2&gt;Start&lt;/2&gt; para activar el modo secreto número "
        + QByteArray::number(n)
        + ".<br>\n<font color=\"#000000\">Mantén pulsado L1 y R1 mientras introduces arriba, arriba, abajo, "
          "abajo, izquierda, derecha, izquierda, derecha. Si lo has hecho bien oirás un sonido y la "
          "pantalla parpadeará una vez; el truco dura hasta que apagues la consola y no cuenta en "
          "las estadísticas de la partida guardada.</font>";
}

// 10,000 cheats over 500 games and 30 platforms, their dates spread over two years in file order.
void writeCatalog(const QString& folder)
{
    const int games = kCheats / 20;
    QByteArray list;
    for (int g = 1; g <= games; ++g)
        list += QByteArray::number(g) + "\tJuego de prueba número " + QByteArray::number(g) + "\n";
    writeFile(folder + "/juegos.txt", list);
    list.clear();
    for (int p = 1; p <= kPlatforms; ++p)
        list += QByteArray::number(p) + "\tPlataforma " + QByteArray::number(p) + "\n";
    writeFile(folder + "/plataformas.txt", list);
    writeFile(folder + "/botones.txt", "triangulo\n");
    QByteArray cheats;
    for (int i = 0; i < kCheats; ++i) {
        const QDate date = kFirstDay.addDays(i * kDays / kCheats);
        cheats += "@truco juego=" + QByteArray::number(i / 20 + 1)
            + " plataforma=" + QByteArray::number(i % 20 + 1) + " fecha="
            + date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "\n" + cheatText(i) + "\n@fin\n";
    }
    writeFile(folder + "/trucos.txt", cheats);
}

struct Client {
    CURL* curl = nullptr;
    std::string base;
    std::string body;

    // The body of a 200 answer; anything else ends the benchmark with a message.
    const std::string& get(const std::string& path)
    {
        body.clear();
        curl_easy_setopt(curl, CURLOPT_URL, (base + path).c_str());
        long status = 0;
        if (curl_easy_perform(curl) != CURLE_OK
            || curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            std::fprintf(stderr, "server_bench: %s failed (status %ld)\n", path.c_str(), status);
            std::exit(1);
        }
        return body;
    }
};

Client* g_client = nullptr;
std::string g_recentDay; // u_act that gives about 1% of the cheats

void requests(benchmark::State& state, const std::string& path)
{
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes += g_client->get(path).size();
    state.SetItemsProcessed(state.iterations()); // items/s: requests per second
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["body_bytes"] = static_cast<double>(bytes / std::size_t(state.iterations()));
}

void BM_CheatRecords_All(benchmark::State& state)
{
    requests(state, "upd/update_truco.php?u_act=");
}

void BM_StaticPage_SameSizeAsAll(benchmark::State& state)
{
    requests(state, "recomendados.html");
}

void BM_CheatRecords_Recent(benchmark::State& state)
{
    requests(state, "upd/update_truco.php?u_act=" + g_recentDay);
}

void BM_StaticPage_SameSizeAsRecent(benchmark::State& state)
{
    requests(state, "publicidad.html");
}

BENCHMARK(BM_CheatRecords_All)->Iterations(kRequests)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticPage_SameSizeAsAll)->Iterations(kRequests)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheatRecords_Recent)->Iterations(kRequests)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticPage_SameSizeAsRecent)
    ->Iterations(kRequests)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The server process: answers until it is killed. Forked before this process starts any thread.
[[noreturn]] void serve(const QString& folder, int portPipe)
{
    server::ServerOptions options;
    options.catalogFolder = folder;
    options.picturesFolder = folder; // no drawing, so no GUI application
    options.user = kUser;
    options.password = kPassword;
    server::UpdateServer updateServer(options, [](const std::string&) {});
    const int port = updateServer.bind();
    if (write(portPipe, &port, sizeof port) != sizeof port)
        std::_Exit(1);
    close(portPipe);
    updateServer.run();
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    writeCatalog(folder.path());

    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        close(fds[0]);
        serve(folder.path(), fds[1]);
    }
    close(fds[1]);
    int port = 0;
    const bool started = read(fds[0], &port, sizeof port) == sizeof port;
    close(fds[0]);

    int status = 1;
    if (started) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        Client client;
        client.curl = curl_easy_init();
        client.base = "http://127.0.0.1:" + std::to_string(port) + "/quivandra/";
        curl_easy_setopt(client.curl, CURLOPT_USERNAME, kUser);
        curl_easy_setopt(client.curl, CURLOPT_PASSWORD, kPassword);
        curl_easy_setopt(
            client.curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
                static_cast<std::string*>(out)->append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(client.curl, CURLOPT_WRITEDATA, &client.body);
        g_client = &client;

        // The static pages are made as large as the two cheat answers; the server picks them
        // up at the next request, as it picks up any edit of its catalog.
        g_recentDay
            = kFirstDay.addDays(kDays - kDays / 100).toString(QStringLiteral("dd/MM/yyyy")).toStdString();
        const std::size_t all = client.get("upd/update_truco.php?u_act=").size();
        const std::size_t recent = client.get("upd/update_truco.php?u_act=" + g_recentDay).size();
        writeFile(folder.path() + "/recomendados.html", QByteArray(qsizetype(all), 'x'));
        writeFile(folder.path() + "/publicidad.html", QByteArray(qsizetype(recent), 'x'));
        std::fprintf(
            stderr, "cheat answers: all %zu bytes, since %s %zu bytes\n", all, g_recentDay.c_str(), recent);

        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        curl_easy_cleanup(client.curl);
        curl_global_cleanup();
        status = 0;
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return status;
}
