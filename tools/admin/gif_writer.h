#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>

#include <cstdint>
#include <vector>

namespace quivandra::admin {

// A palette picture: at most 256 colours, one index a pixel, rows top to bottom.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<QRgb> palette;
    std::vector<std::uint8_t> pixels;
    int transparentIndex = -1; // -1: every pixel is opaque
};

// Reduces a picture to a palette: pixels under half opacity become transparent, the others are
// blended onto `matte` so their soft edges suit the page they are shown on. Colours are
// coarsened only as far as needed to fit 255 of them.
IndexedImage toIndexed(const QImage& image, QRgb matte);

// A GIF89a file: one frame, a global colour table, LZW data.
QByteArray writeGif(const IndexedImage& image);

} // namespace quivandra::admin
