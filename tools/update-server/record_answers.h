#pragma once

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quivandra::server {

inline constexpr std::string_view kFieldSeparator = "-@F_CAMPO@-";
inline constexpr std::string_view kRecordSeparator = "-@F_REGISTRO@-";

// One record of an answer: the fields joined by the field separator, then the record separator
// and a line break, so that an answer reads one record a line. The client counts only what
// stands before a record separator, so the last record needs its separator like every other.
std::string record(const std::vector<std::string_view>& fields);

// A game or platform with its record already written out.
struct NamedRecord {
    std::int64_t id = 0;
    std::string text;
};

// The cheats' records written out one after another in catalog order, with the day of each.
// Kept in one piece so that an answer copies runs of neighbouring records at once.
class CheatRecords final {
public:
    void add(QDate date, std::string_view record);
    std::size_t size() const { return m_records.size(); }

    // The records dated on or after `since`, in catalog order; all of them without `since`. The
    // same day is included because the client's date has no time: a cheat published later on
    // the day of an update would otherwise never reach it. Sending one twice only rewrites its
    // text.
    std::string answer(std::optional<QDate> since) const;

private:
    struct Entry {
        QDate date;
        std::size_t end = 0; // where its record ends in m_text; it begins where the one before ends
    };
    std::string m_text;
    std::vector<Entry> m_records;
};

// u_id: the highest ID the client holds. Nothing when it is empty or not a whole number; the
// client then gets every record.
std::optional<std::int64_t> readLastId(std::string_view value);

// u_act: the day of the client's last update, "dd/mm/yyyy" with the client's date separator,
// which may be any one character that is not a digit. Nothing when it is empty or not such a
// date ("Nunca", an old format...): the client then gets every cheat.
std::optional<QDate> readLastUpdate(std::string_view value);

// The records whose ID is above `lastId`, in catalog order; all of them without `lastId`.
std::string namedAnswer(const std::vector<NamedRecord>& records, std::optional<std::int64_t> lastId);

} // namespace quivandra::server
