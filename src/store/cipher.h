#pragma once

#include <nettle/blowfish.h>

#include <string>
#include <string_view>

namespace quivandra {

// Base64 as the cipher texts carry it. Decoding never fails: see base64Decode.
std::string base64Encode(std::string_view bytes);
// Reads whole groups of four; a trailing partial group is ignored; "=" in the third place gives
// one byte, in the fourth two, and a group with "=" ends only itself. Characters outside the
// alphabet count as 0.
std::string base64Decode(std::string_view text);

// Blowfish, CFB with 8-bit feedback, keyed by the SHA-1 of the key text, IV = E(0).
// The key schedule is computed once; every call starts again at the IV with its own register,
// so one object may be used from several threads at once.
class TextCipher final {
public:
    explicit TextCipher(std::string_view keyText);

    std::string encriptarCadena(std::string_view text) const;
    std::string desencriptar(std::string_view cipherText) const;

    // The raw CFB-8 steps, without Base64 (used by benchmarks and tests).
    void encryptBytes(const unsigned char* src, unsigned char* dst, std::size_t length) const;
    void decryptBytes(const unsigned char* src, unsigned char* dst, std::size_t length) const;

private:
    blowfish_ctx m_key{};
    unsigned char m_iv[BLOWFISH_BLOCK_SIZE]{};
};

} // namespace quivandra
