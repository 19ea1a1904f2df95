/*
 * Converts between Windows-1252 bytes and QString, one byte per UTF-16 unit in each direction.
 * Bytes 0x80..0x9F go through kHigh, and every other byte maps to the code unit of equal value;
 * toCp1252 reverses this and writes '?' for anything the code page lacks.
 */
#include "store/text_codec.h"

#include <array>

namespace quivandra {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes, which map to the C1 controls.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t toUnicode(unsigned char c)
{
    // Unassigned slots fall through, so 0x81 gives U+0081.
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] != 0)
        return kHigh[c - 0x80];
    return c;
}

} // namespace

QString fromCp1252(std::string_view bytes)
{
    // Sized once to the byte count, since each byte yields exactly one QChar.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* o = out.data();
    for (unsigned char c : bytes)
        *o++ = QChar(toUnicode(c));
    return out;
}

std::string toCp1252(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // The C1 units of the five unassigned bytes pass through too, so 0x81 round-trips.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] == 0)) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        // A character above U+FFFF arrives as two surrogate units and yields two '?'.
        char found = '?';
        for (std::size_t i = 0; i < kHigh.size(); ++i)
            if (kHigh[i] == u)
                found = static_cast<char>(0x80 + i);
        out.push_back(found);
    }
    return out;
}

unsigned char upperCp1252(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 0x20);
    // Latin-1 lower-case letters sit 0x20 above their capitals; 0xF7 is the division sign, not a
    // letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A; // š
    case 0x9C: return 0x8C; // œ
    case 0x9E: return 0x8E; // ž
    case 0xFF: return 0x9F; // ÿ
    default: return c;
    }
}

} // namespace quivandra
