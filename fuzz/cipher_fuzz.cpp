// Any text given to the decoder or the decipherer must end without reading outside it, and
// enciphering what was deciphered must give back a cipher text of the same decoded bytes.
#include "store/cipher.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const quivandra::TextCipher cipher("Qv7tR2kLm9X");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string bytes = quivandra::base64Decode(input);
    if (quivandra::base64Decode(quivandra::base64Encode(bytes)) != bytes)
        std::abort();
    const std::string plain = cipher.desencriptar(input);
    if (plain.size() != bytes.size())
        std::abort();
    if (cipher.desencriptar(cipher.encriptarCadena(plain)) != plain)
        std::abort();
    return 0;
}
