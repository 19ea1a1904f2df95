/*
 * Reduces pictures to a palette and writes them as GIF89a. toIndexed marks pixels below half
 * opacity as transparent and blends the rest onto the matte. It then retries at coarser colour
 * depths, dropping low bits, until the distinct colours fit the palette. writeGif emits the
 * header, the global table, an optional transparency block and the image descriptor. The LZW data
 * is made of literal codes with periodic clear codes, packed by CodeWriter into sub-blocks.
 */
#include "admin/gif_writer.h"

#include <map>
#include <stdexcept>

namespace quivandra::admin {

namespace {

// Little-endian 16-bit value, the byte order of GIF's size fields.
void putWord(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Packs codes least significant bit first into data sub-blocks of at most 255 bytes.
class CodeWriter final {
public:
    explicit CodeWriter(QByteArray& out)
        : m_out(out)
    {
    }

    // Appends the code above the bits still waiting and emits whole bytes. Codes 5 then 2 at width
    // 3 give bits 010101 and a count of 6, so no byte is emitted yet. After each call fewer than 8
    // bits wait.
    void put(unsigned code, int width)
    {
        m_bits |= std::uint64_t(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            byte(std::uint8_t(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }

    // Call once after the last code. A partial byte is zero-padded, the last block flushed, and a
    // zero-length block ends the data.
    void finish()
    {
        if (m_count > 0)
            byte(std::uint8_t(m_bits & 0xFF));
        flushBlock();
        m_out.append('\0');
    }

private:
    // A sub-block's length is one byte, so the block is flushed at 255.
    void byte(std::uint8_t b)
    {
        m_block.append(char(b));
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }

    QByteArray& m_out;
    QByteArray m_block;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

// Rounded alpha blend. White at alpha 128 over black gives (255·128 + 127) / 255 = 128.
QRgb blend(QRgb pixel, QRgb matte)
{
    const int a = qAlpha(pixel);
    auto mix = [a](int over, int under) { return (over * a + under * (255 - a) + 127) / 255; };
    // QImage's ARGB32 is not premultiplied, so the channels blend directly.
    return qRgb(
        mix(qRed(pixel), qRed(matte)), mix(qGreen(pixel), qGreen(matte)), mix(qBlue(pixel), qBlue(matte)));
}

} // namespace

IndexedImage toIndexed(const QImage& source, QRgb matte)
{
    // Converted so every scan line can be read as QRgb.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    std::vector<QRgb> opaque(std::size_t(width) * std::size_t(height));
    std::vector<bool> clear(opaque.size());
    bool anyClear = false;
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            // Clear pixels still get a blended colour, but it is never used.
            clear[i] = qAlpha(row[x]) < 128;
            anyClear = anyClear || clear[i];
            opaque[i] = blend(row[x], matte);
        }
    }

    // With transparency, index 0 is reserved for it (holding the matte colour), leaving 255
    // entries for colours.
    const std::size_t limit = anyClear ? 255 : 256;
    for (int dropBits = 0; dropBits < 8; ++dropBits) {
        // dropBits 0 keeps 0xFF, 1 gives 0xFE, and 7 gives 0x80. At 7 only 8 colours remain, so
        // the loop always returns.
        const unsigned mask = (0xFFu << dropBits) & 0xFFu;
        auto reduce = [mask](QRgb c) {
            return qRgb(int(qRed(c) & mask), int(qGreen(c) & mask), int(qBlue(c) & mask));
        };
        std::map<QRgb, std::uint8_t> index;
        IndexedImage out { width, height, {}, {}, -1 };
        if (anyClear) {
            out.palette.push_back(matte);
            out.transparentIndex = 0;
        }
        bool fits = true;
        out.pixels.reserve(opaque.size());
        for (std::size_t i = 0; i < opaque.size() && fits; ++i) {
            if (clear[i]) {
                // Clear pixels point at the transparent entry 0.
                out.pixels.push_back(0);
                continue;
            }
            const QRgb c = reduce(opaque[i]);
            auto it = index.find(c);
            if (it == index.end()) {
                if (index.size() == limit) {
                    fits = false;
                    break;
                }
                // New colours take the next palette index in order of first appearance.
                it = index.emplace(c, std::uint8_t(out.palette.size())).first;
                out.palette.push_back(c);
            }
            out.pixels.push_back(it->second);
        }
        if (fits)
            return out;
    }
    throw std::logic_error("palette reduction cannot fail at one bit a channel");
}

QByteArray writeGif(const IndexedImage& image)
{
    // Rejects sizes outside GIF's 16-bit fields, an empty or oversized palette, and a pixel count
    // that does not match the size.
    if (image.width < 1 || image.height < 1 || image.width > 0xFFFF || image.height > 0xFFFF
        || image.palette.empty() || image.palette.size() > 256
        || image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        throw std::invalid_argument("not a drawable palette picture");

    // Smallest depth of at least 1 with 2^depth entries covering the palette: 1 colour gives 1, 3
    // give 2, 256 give 8.
    int depth = 1; // bits a pixel in the colour table: 2^depth entries
    while ((std::size_t(1) << depth) < image.palette.size())
        ++depth;

    QByteArray out("GIF89a");
    putWord(out, image.width);
    putWord(out, image.height);
    // The high bit marks a global table; colour resolution and table size are both depth − 1.
    // Depth 2 gives 0x91.
    out.append(char(0x80 | ((depth - 1) << 4) | (depth - 1))); // global table, its size
    out.append('\0'); // background colour index
    out.append('\0'); // no aspect ratio
    // The table is padded with black up to 2^depth entries.
    for (int i = 0; i < (1 << depth); ++i) {
        const QRgb c = std::size_t(i) < image.palette.size() ? image.palette[std::size_t(i)] : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (image.transparentIndex >= 0) {
        out.append("\x21\xF9\x04\x01", 4); // graphic control: transparency on
        putWord(out, 0);
        out.append(char(image.transparentIndex));
        out.append('\0');
    }
    // Image descriptor: one frame at 0,0 covering the whole picture.
    out.append(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, image.width);
    putWord(out, image.height);
    out.append('\0'); // no local table, not interlaced

    // Every pixel goes out as its own literal code, and a clear code comes well before the
    // decoder's table would outgrow the first code width (even for decoders that widen one
    // entry early), so the width never changes.
    const int minCodeSize = depth < 2 ? 2 : depth;
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    // For depth 8: clear 256, end 257, width 9, run 253. After a clear, each code but the first
    // adds one decoder entry, so the next free code ends at 258 + 252 = 510, below the 511 where
    // an early-widening decoder would move to 10 bits.
    const int width = minCodeSize + 1;
    const std::size_t run = clearCode - 3;
    out.append(char(minCodeSize));
    CodeWriter codes(out);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // A clear code starts every run, the first pixel's included.
        if (i % run == 0)
            codes.put(clearCode, width);
        codes.put(image.pixels[i], width);
    }
    // The end code must precede finish, which pads and terminates the data.
    codes.put(endCode, width);
    codes.finish();
    // GIF trailer.
    out.append(';');
    return out;
}

} // namespace quivandra::admin
