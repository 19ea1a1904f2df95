#include "platform/linux/canberra_wave_player.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using quivandra::platform::CanberraWavePlayer;

// A mono 16-bit PCM wave of silence.
QByteArray silentWave(int seconds)
{
    constexpr quint32 rate = 8000;
    const quint32 dataSize = rate * 2 * static_cast<quint32>(seconds);
    QByteArray wave;
    auto put32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wave.append(char(v >> (8 * i))); };
    auto put16 = [&](quint16 v) { wave.append(char(v)); wave.append(char(v >> 8)); };
    wave += "RIFF"; put32(36 + dataSize); wave += "WAVEfmt "; put32(16);
    put16(1); put16(1); put32(rate); put32(rate * 2); put16(2); put16(16);
    wave += "data"; put32(dataSize);
    wave.append(QByteArray(dataSize, '\0'));
    return wave;
}

// Whether or not this machine has a sound device, play returns without waiting for the
// sound, and neither a missing file nor a missing device escapes as an error.
TEST(WavePlayer, PlayReturnsAtOnceAndSwallowsFailures)
{
    QTemporaryDir dir;
    const QString longSound = dir.filePath("intro.wav");
    QFile file(longSound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(silentWave(20));
    file.close();

    CanberraWavePlayer player;
    EXPECT_TRUE(player.file().isEmpty());
    for (const QString& path : {longSound, dir.filePath("missing.wav"), longSound}) {
        player.setFile(path);
        EXPECT_EQ(player.file(), path);
        QElapsedTimer clock;
        clock.start();
        EXPECT_NO_THROW(player.play());
        EXPECT_NO_THROW(player.play()); // a new play replaces the one still playing
        EXPECT_LT(clock.elapsed(), 10000) << "play waited for the sound to end";
    }
}

} // namespace
