// Whatever version.txt holds, reading it and comparing its version with any recorded one
// answers, and the comparison is a strict order.
#include "online/server_answers.h"
#include "online/version_compare.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const quivandra::VersionInfo v = quivandra::readVersion(quivandra::normalizeLines(body));
    const std::string_view recorded = body.substr(0, body.size() / 2);
    const bool greater = quivandra::esVersionMayor(v.version, recorded);
    if (greater && quivandra::esVersionMayor(recorded, v.version))
        std::abort();
    if (quivandra::esVersionMayor(v.version, v.version))
        std::abort();
    (void)quivandra::esDireccionWeb(QString::fromLatin1(v.address.data(), static_cast<qsizetype>(v.address.size())));
    return 0;
}
