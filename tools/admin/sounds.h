#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace quivandra::admin {

inline constexpr int kSampleRate = 22050;

// A RIFF WAVE file: 16-bit PCM, one channel.
QByteArray waveFile(const std::vector<std::int16_t>& samples, int sampleRate = kSampleRate);

// The program's three sounds, synthesised: "dat/intro.wav", "dat/s1.wav", "dat/s2.wav".
QByteArray introSound();
QByteArray clickSound();
QByteArray endSound();

} // namespace quivandra::admin
