// Deciphering speed of the text cipher against Nettle's bare CFB-8 on the same bytes.
// Loading the cheat list deciphers two names per cheat, opening a cheat one long text: both
// shapes are measured, each beside the bare decryption of its already decoded bytes.

#include "store/cipher.h"

#include <benchmark/benchmark.h>
#include <nettle/blowfish.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace quivandra;

namespace {

constexpr std::string_view kKeyText = "Qv7tR2kLm9X";

struct Corpus {
    std::vector<std::string> cipherTexts; // as the database holds them
    std::vector<std::string> cipherBytes; // the same, Base64 already decoded
    std::size_t plainBytes = 0;
};

// Game names of about 30 bytes, accented letters included.
Corpus makeNames(const TextCipher& cipher)
{
    const std::vector<std::string> stems = { "Leyenda del Caballero Dorado", "Carreras Extremas Turbo",
        "F\xFAtbol Campe\xF3n Mundial", "Guerreros de la Galaxia Oscura", "Aventura en la Isla Perdida",
        "Ninjas del Drag\xF3n Rojo", "Castillo de las Sombras Eternas", "Pilotos del Cielo Nocturno" };
    Corpus corpus;
    for (int i = 0; i < 1000; ++i) {
        const std::string name
            = stems[static_cast<std::size_t>(i) % stems.size()] + " " + std::to_string(i % 7 + 1);
        corpus.plainBytes += name.size();
        corpus.cipherTexts.push_back(cipher.encriptarCadena(name));
        corpus.cipherBytes.push_back(base64Decode(corpus.cipherTexts.back()));
    }
    return corpus;
}

// One cheat text of 20 KB in the stored markup.
Corpus makeCheatText(const TextCipher& cipher)
{
    const std::vector<std::string> words = { "Pulsa", "<triangulo>", "y", "luego", "<2>Start</2>",
        "<1>Truco:</1>", "99", "vidas", "en", "la", "pantalla", "de", "t\xEDtulo", "mant\xE9n", "<circulo>",
        "para", "obtener", "todas", "las", "armas.", "<br>", "Nivel", "secreto:", "a\xF1o" };
    std::mt19937 random(2021);
    std::string text;
    constexpr std::size_t kCheatBytes = std::size_t { 20 } * 1024;
    while (text.size() < kCheatBytes) {
        text += words[random() % words.size()];
        text += ' ';
    }
    text.resize(kCheatBytes);
    Corpus corpus;
    corpus.plainBytes = text.size();
    corpus.cipherTexts.push_back(cipher.encriptarCadena(text));
    corpus.cipherBytes.push_back(base64Decode(corpus.cipherTexts.back()));
    return corpus;
}

const TextCipher& sharedCipher()
{
    static const TextCipher cipher(kKeyText);
    return cipher;
}

const Corpus& corpus(int shape)
{
    static const Corpus names = makeNames(sharedCipher());
    static const Corpus cheat = makeCheatText(sharedCipher());
    return shape == 0 ? names : cheat;
}

void reportPerByte(benchmark::State& state, std::size_t bytesPerIteration)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    // Inverted rate scaled by 1e-9: seconds per byte read as nanoseconds per byte.
    state.counters["ns_per_byte"] = benchmark::Counter(static_cast<double>(bytesPerIteration) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Desencriptar(benchmark::State& state)
{
    const Corpus& input = corpus(static_cast<int>(state.range(0)));
    const TextCipher& cipher = sharedCipher();
    for (auto _ : state)
        for (const std::string& cipherText : input.cipherTexts) {
            std::string text = cipher.desencriptar(cipherText);
            benchmark::DoNotOptimize(text.data());
            benchmark::ClobberMemory();
        }
    reportPerByte(state, input.plainBytes);
}

// Nettle alone: key schedule and IV computed beforehand, output buffer reused, register copied.
void BM_BareCfb8Decrypt(benchmark::State& state)
{
    const Corpus& input = corpus(static_cast<int>(state.range(0)));
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, kKeyText.size(), reinterpret_cast<const uint8_t*>(kKeyText.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&sha, sizeof digest, digest);
    blowfish_ctx key;
    (void)blowfish_set_key(&key, sizeof digest, digest);
    uint8_t iv[BLOWFISH_BLOCK_SIZE];
    const uint8_t zero[BLOWFISH_BLOCK_SIZE] = {};
    blowfish_encrypt(&key, sizeof iv, iv, zero);

    std::vector<uint8_t> out(std::size_t { 32 } * 1024);
    for (auto _ : state)
        for (const std::string& bytes : input.cipherBytes) {
            uint8_t reg[BLOWFISH_BLOCK_SIZE];
            std::memcpy(reg, iv, sizeof reg);
            cfb8_decrypt(&key, reinterpret_cast<nettle_cipher_func*>(blowfish_encrypt), BLOWFISH_BLOCK_SIZE,
                reg, bytes.size(), out.data(), reinterpret_cast<const uint8_t*>(bytes.data()));
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    reportPerByte(state, input.plainBytes);
}

BENCHMARK(BM_Desencriptar)->ArgName("shape")->Arg(0)->Arg(1);
BENCHMARK(BM_BareCfb8Decrypt)->ArgName("shape")->Arg(0)->Arg(1);

// Prints, after the usual table, our ns/byte over the bare one for each shape of input.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options)
        : ConsoleReporter(options)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the benchmark; otherwise its one run.
        for (const Run& run : runs) {
            const auto counter = run.counters.find("ns_per_byte");
            if (run.error_occurred || counter == run.counters.end())
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[name] = counter->second.value;
            else if (run.run_type == Run::RT_Iteration)
                m_single[name] = counter->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const char* shapes[] = { "names (~30 bytes)", "cheat text (20 KB)" };
        for (int shape = 0; shape < 2; ++shape) {
            const std::string suffix = "/shape:" + std::to_string(shape);
            const double ours = perByte("BM_Desencriptar" + suffix);
            const double bare = perByte("BM_BareCfb8Decrypt" + suffix);
            if (ours <= 0 || bare <= 0)
                continue;
            std::printf("desencriptar / bare cfb8_decrypt, %s: %.3f (%.2f vs %.2f ns/byte)\n", shapes[shape],
                ours / bare, ours, bare);
        }
    }

private:
    double perByte(const std::string& name) const
    {
        if (const auto median = m_median.find(name); median != m_median.end())
            return median->second;
        const auto single = m_single.find(name);
        return single == m_single.end() ? 0 : single->second;
    }

    std::map<std::string, double> m_median;
    std::map<std::string, double> m_single;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colours only on a terminal, as the library's own console output does.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
