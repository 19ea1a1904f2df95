/*
 * Reads the admin tool's generated media back with independent decoders. Pictures built by
 * toIndexed and writeGif go through Qt's GIF reader and are compared with the function that
 * painted them. Button and banner pictures are checked for size and transparency, and the WAV
 * sounds are parsed by hand from a fixed 44-byte header. The table-driven tests wrap each case in
 * SCOPED_TRACE so that a failure names its case.
 */
#include "admin/artwork.h"
#include "admin/gif_writer.h"
#include "admin/sounds.h"

#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace quivandra::admin {
namespace {

// Converting to ARGB32 makes pixel() give alpha and colour in the same form as qRgb and qRgba,
// whatever format the reader decoded into. A failed decode gives a null image, which the callers
// catch through isNull or a size check.
QImage readGif(const QByteArray& bytes)
{
    return QImage::fromData(bytes, "GIF").convertToFormat(QImage::Format_ARGB32);
}

// The same pixel function paints the source picture and gives the expected value on readback, so
// the input and the expectation of a case cannot drift apart.
struct PictureCase {
    const char* what;
    int width;
    int height;
    std::function<QRgb(int x, int y)> pixel;
};

// Pictures with at most 255 colours come back from Qt's reader pixel for pixel, whatever the
// palette size, and however many clear codes the size makes the writer emit.
TEST(GifWriter, QtReadsBackEveryPixel)
{
    // The colour counts follow from the functions. "three colours" gives reds 0, 80 and 160. "a
    // few dozen" gives 17 by 4 = 68 colours. "long, many clears" has 15 by 12 = 180 colours over
    // 300 x 120 = 36000 pixels.
    const PictureCase cases[] = {
        { "one pixel", 1, 1, [](int, int) { return qRgb(10, 20, 30); } },
        { "two colours", 5, 3,
            [](int x, int y) { return (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); } },
        { "three colours, odd table", 7, 7, [](int x, int) { return qRgb(80 * (x % 3), 0, 0); } },
        { "a few dozen colours", 17, 4, [](int x, int y) { return qRgb(x * 15, y * 60, 7); } },
        { "full table", 64, 64, [](int x, int y) { return qRgb((x % 16) * 16, (y % 16) * 16, 40); } },
        { "holes", 9, 9, [](int x, int y) { return (x == y) ? qRgba(0, 0, 0, 0) : qRgb(200, 30, 30); } },
        { "long, many clears", 300, 120,
            [](int x, int y) { return qRgb((x / 20) * 16, (y / 10) * 20, 90); } },
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image(c.width, c.height, QImage::Format_ARGB32);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.setPixel(x, y, c.pixel(x, y));
        const QImage back = readGif(writeGif(toIndexed(image, qRgb(255, 204, 153))));
        ASSERT_EQ(back.size(), image.size());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const QRgb want = c.pixel(x, y);
                const QRgb got = back.pixel(x, y);
                // A fully clear pixel is checked by its alpha only, because its colour channels
                // need not survive the round trip.
                if (qAlpha(want) == 0)
                    ASSERT_EQ(qAlpha(got), 0) << x << "," << y;
                else
                    ASSERT_EQ(got, want) << x << "," << y;
            }
    }
}

TEST(GifWriter, MoreColoursThanATableHoldIsReducedNotRefused)
{
    // Each pixel gets its own colour here, so there are 128 x 128 = 16384 colours, far more than a
    // 256-entry table holds.
    QImage image(128, 128, QImage::Format_ARGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 2, (x ^ y) & 0xFF));
    const IndexedImage indexed = toIndexed(image, qRgb(0, 0, 0));
    EXPECT_LE(indexed.palette.size(), 256u);
    const QImage back = readGif(writeGif(indexed));
    ASSERT_EQ(back.size(), image.size());
    // At (100, 3) the source red is 100 * 2 = 200. The tolerance of 64 accepts 136 to 255, so the
    // colour may come back coarser but must stay close.
    EXPECT_NEAR(qRed(back.pixel(100, 3)), 200, 64); // coarser, not garbled
}

TEST(Artwork, ButtonsAreFifteenPixelsHighWithATransparentGround)
{
    // Each listed name must yield a decodable picture, including the last one, which has no other
    // special handling here.
    for (const char* name :
        { "triangulo", "circulo", "cuadrado", "equis", "arriba", "abajo", "izquierda", "derecha", "l1", "r2",
            "l", "z", "boton_a", "boton_y", "c_arriba", "start", "select", "nombre_nuevo" }) {
        SCOPED_TRACE(name);
        const QImage picture = readGif(buttonGif(name));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.height(), kButtonHeight);
        EXPECT_GE(picture.width(), kButtonHeight);
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0); // the corner lies outside the button's shape
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, kButtonHeight / 2)), 255);
    }
}

TEST(Artwork, BannerIsAFullBannerPicture)
{
    const QImage banner = readGif(bannerGif());
    ASSERT_FALSE(banner.isNull());
    EXPECT_EQ(banner.size(), QSize(468, 60));
}

struct Wave {
    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    double seconds = 0;
    qint16 peak = 0;
};

// Reads the fields at the fixed offsets of the canonical layout: a 16-byte fmt chunk with the data
// chunk straight after it. Both chunk sizes are checked against the file size. seconds assumes two
// bytes per frame, which the test asserts; for example 44100 data bytes at 22050 Hz gives 1.0.
// peak is the largest absolute sample, read every two bytes.
Wave parseWave(const QByteArray& file)
{
    Wave w;
    const uchar* d = reinterpret_cast<const uchar*>(file.constData());
    EXPECT_GE(file.size(), 44);
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 4), quint32(file.size() - 8));
    EXPECT_EQ(file.mid(8, 8), "WAVEfmt ");
    w.format = qFromLittleEndian<quint16>(d + 20);
    w.channels = qFromLittleEndian<quint16>(d + 22);
    w.rate = qFromLittleEndian<quint32>(d + 24);
    w.bits = qFromLittleEndian<quint16>(d + 34);
    EXPECT_EQ(file.mid(36, 4), "data");
    const quint32 bytes = qFromLittleEndian<quint32>(d + 40);
    EXPECT_EQ(bytes, quint32(file.size() - 44));
    w.seconds = double(bytes) / 2 / w.rate;
    for (quint32 i = 0; i + 1 < bytes; i += 2)
        w.peak = std::max<qint16>(w.peak, qAbs(qFromLittleEndian<qint16>(d + 44 + i)));
    return w;
}

TEST(Sounds, AreAudible16BitMonoPcmOfTheirLength)
{
    const struct {
        const char* name;
        QByteArray file;
        double minSeconds, maxSeconds;
    } sounds[] = {
        { "intro", introSound(), 0.8, 1.5 },
        { "click", clickSound(), 0.03, 0.08 },
        { "end", endSound(), 0.4, 1.5 },
    };
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.name);
        const Wave w = parseWave(s.file);
        // Format tag 1 is PCM. A peak above 3000, out of a 32767 range, rules out silence.
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 22050u);
        EXPECT_EQ(w.bits, 16);
        EXPECT_GE(w.seconds, s.minSeconds);
        EXPECT_LE(w.seconds, s.maxSeconds);
        EXPECT_GT(w.peak, 3000);
    }
}

} // namespace
} // namespace quivandra::admin
