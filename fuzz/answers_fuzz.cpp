// Whatever the update server sends, cutting it into lines, records, fields, numbers and the
// version file ends without reading outside it, and the normalised text is stable.
#include "online/server_answers.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string text = quivandra::normalizeLines(body);
    if (quivandra::normalizeLines(text) != text)
        std::abort();
    if (quivandra::isUsableAnswer(true, 200, text)) {
        for (std::string_view record : quivandra::splitRecords(text)) {
            for (const std::string& field : quivandra::splitFields(record)) {
                try {
                    (void)quivandra::readNumber(field);
                } catch (const std::runtime_error&) {
                }
            }
        }
        (void)quivandra::readVersion(text);
    }
    return 0;
}
