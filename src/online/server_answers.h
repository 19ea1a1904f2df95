#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quivandra {

inline constexpr std::string_view kRecordSeparator = "-@F_REGISTRO@-";
inline constexpr std::string_view kFieldSeparator = "-@F_CAMPO@-";

// An answer body as a list of lines gives it back: lines end at CR LF, a lone CR or a lone LF,
// a NUL ends the text, and every line, the last included, is followed by CR LF.
std::string normalizeLines(std::string_view body);

// Whether a fetched answer may be read: the request succeeded with status 200 and the
// normalised text is not empty.
bool isUsableAnswer(bool fetched, int status, std::string_view normalizedText);

// The records of a record answer: every piece before a record separator. What follows the last
// separator is never a record. The views point into `text`.
std::vector<std::string_view> splitRecords(std::string_view text);

// The fields of one record, by position; a field separator at the end adds one empty field.
std::vector<std::string> splitFields(std::string_view record);

// A numeric field: decimal digits with an optional sign, white space and line breaks around it
// ignored. Throws std::runtime_error with a message fit for the user when it is not a number
// of the database's integer range.
std::int64_t readNumber(std::string_view field);

// version.txt: the newest program version and the download page address.
struct VersionInfo {
    std::string version;
    std::string address;
};

// Cuts the normalised text at ";": field 1 the version, field 2 the address (empty when absent).
VersionInfo readVersion(std::string_view normalizedText);

} // namespace quivandra
