/*
 * Turns catalog data into the text answers of the update requests and reads the two request
 * parameters. record() lays out one answer line. readLastId() and readLastUpdate() turn u_id and
 * u_act into optional filters, where an absent filter means "send everything". namedAnswer()
 * filters games and platforms by ID. CheatRecords filters cheats by date over one shared text
 * buffer.
 */
#include "update-server/record_answers.h"

#include <charconv>

namespace quivandra::server {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text)
{
    const char* space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    // Both ends exist once `first` is found, so the length is never negative. An all-blank value
    // gives an empty view.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Callers pass digits only. from_chars leaves `value` at 0 if it cannot parse.
int number(std::string_view digits)
{
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

} // namespace

std::string record(const std::vector<std::string_view>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += kFieldSeparator;
        out += fields[i];
    }
    out += kRecordSeparator;
    out += "\r\n";
    return out;
}

std::optional<std::int64_t> readLastId(std::string_view value)
{
    value = trimmed(value);
    if (value.empty())
        return std::nullopt;
    for (char c : value)
        if (!isDigit(c))
            return std::nullopt;
    // An ID past every catalog ID still means "I have them all", however long its digits.
    const std::size_t first = std::min(value.find_first_not_of('0'), value.size());
    if (value.size() - first > 18)
        return INT64_MAX;
    std::int64_t id = 0;
    std::from_chars(value.data() + first, value.data() + value.size(), id);
    return id;
}

std::optional<QDate> readLastUpdate(std::string_view value)
{
    if (value.size() != 10)
        return std::nullopt;
    // The separator is whatever non-digit stands at index 2 and must repeat at index 5. Example:
    // "05.03.2024" gives 5 March 2024. "31/02/2024" fails isValid() and gives nothing.
    const char separator = value[2];
    if (isDigit(separator) || value[5] != separator)
        return std::nullopt;
    for (std::size_t i : { 0, 1, 3, 4, 6, 7, 8, 9 })
        if (!isDigit(value[i]))
            return std::nullopt;
    const QDate date(number(value.substr(6, 4)), number(value.substr(3, 2)), number(value.substr(0, 2)));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::string namedAnswer(const std::vector<NamedRecord>& records, std::optional<std::int64_t> lastId)
{
    std::string out;
    for (const NamedRecord& r : records)
        if (!lastId || r.id > *lastId)
            out += r.text;
    return out;
}

void CheatRecords::add(QDate date, std::string_view record)
{
    m_text += record;
    // Stores only where the record ends. Its start is the previous entry's end, or 0 for the
    // first.
    m_records.push_back({ date, m_text.size() });
}

std::string CheatRecords::answer(std::optional<QDate> since) const
{
    if (!since)
        return m_text;
    std::string out;
    // Neighbouring wanted records are copied as one slice. Example: dates old, new, new, old copy
    // records 2 and 3 in one append when record 4 is reached.
    std::size_t begin = 0; // of the current record
    std::size_t runBegin = std::string::npos; // of the run of wanted records it belongs to
    for (const Entry& r : m_records) {
        if (r.date >= *since) {
            if (runBegin == std::string::npos)
                runBegin = begin;
        } else if (runBegin != std::string::npos) {
            out.append(m_text, runBegin, begin - runBegin);
            runBegin = std::string::npos;
        }
        begin = r.end;
    }
    // A run that reaches the last record is closed here, with `begin` equal to the end of the
    // text.
    if (runBegin != std::string::npos)
        out.append(m_text, runBegin, begin - runBegin);
    return out;
}

} // namespace quivandra::server
