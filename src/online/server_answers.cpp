/*
 * Reads server answers. normalizeLines rewrites every line ending as CR LF. Record answers are
 * then cut at the record separator, and each record at the field separator. Numeric fields go
 * through a strict 32-bit parse, and the version file is split at semicolons. The views returned
 * by splitRecords point into the normalised string, so that string must outlive them.
 */
#include "online/server_answers.h"

#include "store/explotar.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace quivandra {

std::string normalizeLines(std::string_view body)
{
    // Anything after the first NUL is dropped, as if the body ended there.
    const std::size_t nul = body.find('\0');
    if (nul != std::string_view::npos)
        body = body.substr(0, nul);
    std::string text;
    text.reserve(body.size() + body.size() / 32 + 2);
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t end = body.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            text.append(body.substr(at));
            text.append("\r\n");
            break;
        }
        text.append(body.substr(at, end - at));
        text.append("\r\n");
        at = end + 1;
        // A CR directly followed by LF is a single ending: "a\rb\r\nc" gives "a\r\nb\r\nc\r\n",
        // while "\n\n" gives two empty lines. An empty body gives an empty text, which
        // isUsableAnswer then refuses.
        if (body[end] == '\r' && at < body.size() && body[at] == '\n')
            ++at;
    }
    return text;
}

bool isUsableAnswer(bool fetched, int status, std::string_view normalizedText)
{
    return fetched && status == 200 && !normalizedText.empty();
}

std::vector<std::string_view> splitRecords(std::string_view text)
{
    // A plain scan for the separator: the normalised text ends in CR LF, so its end can never
    // overlap a separator, and each piece before one is a record.
    std::vector<std::string_view> records;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        // With "A<sep>B<sep>\r\n" this yields A and B; the trailing CR LF after the last separator
        // is dropped.
        const void* found = ::memmem(
            at, static_cast<std::size_t>(end - at), kRecordSeparator.data(), kRecordSeparator.size());
        if (!found)
            break;
        const char* hit = static_cast<const char*>(found);
        records.emplace_back(at, static_cast<std::size_t>(hit - at));
        at = hit + kRecordSeparator.size();
    }
    return records;
}

std::vector<std::string> splitFields(std::string_view record)
{
    return Explotar(kFieldSeparator, record);
}

std::int64_t readNumber(std::string_view field)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    std::string_view digits = field;
    const std::size_t first = digits.find_first_not_of(blanks);
    digits = first == std::string_view::npos ? std::string_view {} : digits.substr(first);
    const std::size_t last = digits.find_last_not_of(blanks);
    digits = last == std::string_view::npos ? std::string_view {} : digits.substr(0, last + 1);

    const auto fail
        = [&] { return std::runtime_error("'" + std::string(digits) + "' no es un valor numérico válido"); };
    bool negative = false;
    std::size_t i = 0;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-'))
        negative = digits[i++] == '-';
    if (i == digits.size())
        throw fail();
    std::int64_t value = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            throw fail();
        value = value * 10 + (digits[i] - '0');
        // The bound is one above the int32 maximum so that "-2147483648" can be read; checking
        // inside the loop also stops the running value long before it could overflow int64.
        if (value > std::int64_t { std::numeric_limits<std::int32_t>::max() } + 1)
            throw fail();
    }
    value = negative ? -value : value;
    // Once the sign is applied, "2147483648" is refused here while its negative passes; an empty
    // field, a bare sign or an inner space has already thrown.
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        throw fail();
    return value;
}

VersionInfo readVersion(std::string_view normalizedText)
{
    const std::vector<std::string> fields = Explotar(";", normalizedText);
    VersionInfo info;
    info.version = fields.at(0);
    if (fields.size() > 1)
        info.address = fields[1];
    return info;
}

} // namespace quivandra
