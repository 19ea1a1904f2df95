/*
 * Implements Base64 and a Blowfish CFB-8 text cipher on top of Nettle. The constructor hashes the
 * key text with SHA-1, uses the digest as the Blowfish key, and encrypts a zero block to obtain
 * the IV. encriptarCadena passes the bytes through encryptBytes and then Base64-encodes them;
 * desencriptar decodes and then runs decryptBytes. Each call copies the stored IV into a local
 * register, so the object is not modified after construction.
 */
#include "cipher.h"

#include <nettle/cfb.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>

namespace quivandra {

namespace {

// The standard Base64 alphabet; a character's position in it is its 6-bit value.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<unsigned char, 256> makeDecodeTable()
{
    // Zero-initialised, so every byte outside the alphabet decodes to 0.
    std::array<unsigned char, 256> table{};
    for (unsigned i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    return table;
}
constexpr auto kDecode = makeDecodeTable();

// Nettle's generic modes take a cipher function over an untyped context.
void blowfishBlock(const void* ctx, std::size_t length, uint8_t* dst, const uint8_t* src)
{
    // CFB uses only the forward block cipher, in decryption too, so this one adapter serves both
    // directions.
    blowfish_encrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}

} // namespace

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    // Every started group of three bytes gives four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.resize((bytes.size() + 2) / 3 * 4);
    char* o = out.data();
    std::size_t i = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form a 24-bit value, cut into four 6-bit indexes, high bits first.
        const unsigned v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero. One leftover byte gives two characters plus "==", and two
        // leftover bytes give three characters plus "=". For example, "M" (0x4D) encodes to
        // "TQ==".
        const unsigned v = (b[i] << 16) | (rest == 2 ? b[i + 1] << 8 : 0);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    return out;
}

std::string base64Decode(std::string_view text)
{
    std::string out;
    const std::size_t groups = text.size() / 4;
    // Sized for three bytes per group; the padding's missing bytes are trimmed off at the end.
    out.resize(groups * 3);
    char* o = out.data();
    for (std::size_t g = 0; g < groups; ++g) {
        const char* c = text.data() + g * 4;
        // A '=' contributes zero bits here; every other character goes through the table.
        const unsigned v = (kDecode[static_cast<unsigned char>(c[0])] << 18)
            | (kDecode[static_cast<unsigned char>(c[1])] << 12)
            | (c[2] == '=' ? 0 : kDecode[static_cast<unsigned char>(c[2])] << 6)
            | (c[3] == '=' ? 0 : kDecode[static_cast<unsigned char>(c[3])]);
        *o++ = static_cast<char>(v >> 16);
        // Padding in the third place keeps only the first byte, so "TQ==" yields one byte; the
        // loop goes on with the next group.
        if (c[2] == '=')
            continue;
        *o++ = static_cast<char>(v >> 8);
        if (c[3] == '=')
            continue;
        *o++ = static_cast<char>(v);
    }
    // Trims to the bytes actually written: for "TQ==" that is 1 of the 3 reserved.
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

TextCipher::TextCipher(std::string_view keyText)
{
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, keyText.size(), reinterpret_cast<const uint8_t*>(keyText.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    // The 20-byte digest is the Blowfish key, whatever the length of the key text.
    sha1_digest(&sha, sizeof digest, digest);
    // A weak key still gives a complete schedule; the return value only reports weakness.
    (void)blowfish_set_key(&m_key, sizeof digest, digest);
    const uint8_t zero[BLOWFISH_BLOCK_SIZE] = {};
    // The IV is the key's encryption of a zero block, so it depends only on the key text.
    blowfish_encrypt(&m_key, BLOWFISH_BLOCK_SIZE, m_iv, zero);
}

void TextCipher::encryptBytes(const unsigned char* src, unsigned char* dst, std::size_t length) const
{
    uint8_t iv[BLOWFISH_BLOCK_SIZE];
    std::memcpy(iv, m_iv, sizeof iv); // cfb8 moves the register along: each call gets its own
    cfb8_encrypt(&m_key, blowfishBlock, BLOWFISH_BLOCK_SIZE,
                 iv, length, dst, src);
}

void TextCipher::decryptBytes(const unsigned char* src, unsigned char* dst, std::size_t length) const
{
    uint8_t iv[BLOWFISH_BLOCK_SIZE];
    // Decryption must start from the same register value that encryption started from, so it takes
    // the same fresh copy.
    std::memcpy(iv, m_iv, sizeof iv);
    cfb8_decrypt(&m_key, blowfishBlock, BLOWFISH_BLOCK_SIZE,
                 iv, length, dst, src);
}

std::string TextCipher::encriptarCadena(std::string_view text) const
{
    std::string bytes(text.size(), '\0');
    // CFB-8 keeps the length, n text bytes giving n cipher bytes; Base64 then gives 4 characters
    // per 3 bytes, so a 255-byte name becomes 340 characters.
    encryptBytes(reinterpret_cast<const unsigned char*>(text.data()),
                 reinterpret_cast<unsigned char*>(bytes.data()), text.size());
    return base64Encode(bytes);
}

std::string TextCipher::desencriptar(std::string_view cipherText) const
{
    std::string bytes = base64Decode(cipherText);
    // Decrypts within the decoded buffer. Nothing checks that the key was right: a wrong key
    // yields wrong bytes, not an error.
    decryptBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                 reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    return bytes;
}

} // namespace quivandra
