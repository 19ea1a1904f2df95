#include "admin/sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quivandra::admin {

namespace {

void putLe(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A mixing buffer in floating point, turned into 16-bit samples at the end.
class Score final {
public:
    explicit Score(double seconds)
        : m_mix(std::size_t(seconds * kSampleRate), 0.0)
    {
    }

    // A bell-like note: a few harmonics, a quick attack and an exponential fade.
    void note(double start, double frequency, double length, double volume)
    {
        const std::size_t first = std::size_t(start * kSampleRate);
        const std::size_t count = std::size_t(length * kSampleRate);
        for (std::size_t i = 0; i < count && first + i < m_mix.size(); ++i) {
            const double t = double(i) / kSampleRate;
            const double attack = std::min(1.0, t / 0.008);
            const double fade = std::exp(-4.0 * t / length);
            const double tail
                = std::min(1.0, double(count - i) / (0.01 * kSampleRate)); // no click at the end
            const double w = 2.0 * std::numbers::pi * frequency * t;
            const double tone = std::sin(w) + 0.35 * std::sin(2.0 * w) + 0.12 * std::sin(3.0 * w);
            m_mix[first + i] += volume * attack * fade * tail * tone;
        }
    }

    std::vector<double>& mix() { return m_mix; }

    std::vector<std::int16_t> samples() const
    {
        std::vector<std::int16_t> out;
        out.reserve(m_mix.size());
        for (double v : m_mix)
            out.push_back(std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)));
        return out;
    }

private:
    std::vector<double> m_mix;
};

double pitch(int semitonesFromA4)
{
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

} // namespace

QByteArray waveFile(const std::vector<std::int16_t>& samples, int sampleRate)
{
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    putLe(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    putLe(out, 16, 4); // format chunk size
    putLe(out, 1, 2); // PCM
    putLe(out, 1, 2); // mono
    putLe(out, std::uint32_t(sampleRate), 4);
    putLe(out, std::uint32_t(sampleRate) * 2, 4); // bytes a second
    putLe(out, 2, 2); // bytes a frame
    putLe(out, 16, 2); // bits a sample
    out.append("data");
    putLe(out, dataBytes, 4);
    for (std::int16_t s : samples)
        putLe(out, std::uint16_t(s), 2);
    return out;
}

QByteArray introSound()
{
    // A rising C major arpeggio that lands on a held chord.
    Score score(1.1);
    const int notes[] = { 3, 7, 10, 15 }; // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i)
        score.note(0.11 * i, pitch(notes[i]), 0.35, 0.22);
    for (int n : notes)
        score.note(0.46, pitch(n), 0.62, 0.1);
    return waveFile(score.samples());
}

QByteArray clickSound()
{
    // 50 ms: a short high blip with a fast fade, soft enough to hear on every action.
    Score score(0.05);
    std::vector<double>& mix = score.mix();
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double t = double(i) / kSampleRate;
        const double attack = std::min(1.0, t / 0.002);
        mix[i] = 0.5 * attack * std::exp(-t / 0.008) * std::sin(2.0 * std::numbers::pi * 1800.0 * t);
    }
    return waveFile(score.samples());
}

QByteArray endSound()
{
    // Two bell notes, a fifth apart, for "done".
    Score score(0.9);
    score.note(0.0, pitch(10), 0.45, 0.3); // G5
    score.note(0.16, pitch(15), 0.74, 0.3); // C6
    return waveFile(score.samples());
}

} // namespace quivandra::admin
