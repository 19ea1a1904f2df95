/*
 * Tests the pure helpers that read server answers and build requests: line-break normalisation,
 * cutting answers into records and fields, reading numbers and the version line, judging whether
 * an answer is usable, percent-encoding request parts, and vetting button names. recordsOf chains
 * normalizeLines, splitRecords and splitFields in the order the procedure uses them, so separator
 * and line-break cases are checked together. Parameterised cases carry readable names so a failure
 * points at its input.
 */
#include "online/server_addresses.h"
#include "online/server_answers.h"
#include "online/stored_files.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace quivandra;
using namespace std::string_literals;

struct LinesCase {
    std::string body;
    std::string normalized;
};

class NormalizeLinesTest : public testing::TestWithParam<LinesCase> { };

TEST_P(NormalizeLinesTest, EveryLineEndsInCrLf)
{
    EXPECT_EQ(normalizeLines(GetParam().body), GetParam().normalized);
}

// Per these cases, each lone CR, lone LF and CR LF becomes one CR LF, while LF followed by CR
// counts as two breaks. A last line gains a break, and the text ends at the first NUL:
// "ab\0cd\nef" keeps only "ab" plus CR LF. The s suffix keeps the bytes after the NUL in the
// literal.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeLinesTest,
    testing::Values(LinesCase { "", "" }, LinesCase { "abc", "abc\r\n" },
        LinesCase { "a\r\nb\rc\nd", "a\r\nb\r\nc\r\nd\r\n" }, LinesCase { "a\n", "a\r\n" },
        LinesCase { "a\r\n\r\n", "a\r\n\r\n" }, LinesCase { "\n\r\n\r", "\r\n\r\n\r\n" },
        LinesCase { "\n\r", "\r\n\r\n" }, LinesCase { "ab\0cd\nef"s, "ab\r\n" }, LinesCase { "\0abc"s, "" },
        LinesCase { "\xE1rbol\t \r\n", "\xE1rbol\t \r\n" }),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A record answer as the procedure reads it: the body normalised, then cut into records and
// each record into fields.
std::vector<std::vector<std::string>> recordsOf(const std::string& body)
{
    // Normalising first is why a bare LF inside a field comes back as CR LF.
    const std::string text = normalizeLines(body);
    std::vector<std::vector<std::string>> records;
    for (std::string_view record : splitRecords(text))
        records.push_back(splitFields(record));
    return records;
}

struct RecordsCase {
    const char* name;
    std::string body;
    std::vector<std::vector<std::string>> records;
};

class RecordAnswerTest : public testing::TestWithParam<RecordsCase> { };

TEST_P(RecordAnswerTest, CutsRecordsAndFields)
{
    EXPECT_EQ(recordsOf(GetParam().body), GetParam().records);
}

// Text after the last record separator is dropped, even a whole record. A line break after a
// separator starts the next record's first field, as "\r\n2" shows.
INSTANTIATE_TEST_SUITE_P(Cases, RecordAnswerTest,
    testing::Values(RecordsCase { "EmptyBody", "", {} }, RecordsCase { "OnlyLineBreaks", "\r\n\n\r", {} },
        RecordsCase { "OneRecordWithoutSeparatorYieldsNothing", "1-@F_CAMPO@-Doom", {} },
        RecordsCase { "EndsWithSeparatorAndLineBreak",
            "1-@F_CAMPO@-Doom-@F_REGISTRO@-2-@F_CAMPO@-Quake-@F_REGISTRO@-\r\n",
            { { "1", "Doom" }, { "2", "Quake" } } },
        RecordsCase { "LastRecordWithoutSeparatorIsLost", "1-@F_CAMPO@-Doom-@F_REGISTRO@-2-@F_CAMPO@-Quake",
            { { "1", "Doom" } } },
        RecordsCase { "OneRecordALineBeginsWithCrLf",
            "1-@F_CAMPO@-Doom-@F_REGISTRO@-\n2-@F_CAMPO@-Quake-@F_REGISTRO@-\n",
            { { "1", "Doom" }, { "\r\n2", "Quake" } } },
        RecordsCase { "TextFieldsKeepTheirLineBreaks",
            "7-@F_CAMPO@-3-@F_CAMPO@-l\xEDnea 1\nl\xEDnea 2-@F_REGISTRO@-",
            { { "7", "3", "l\xEDnea 1\r\nl\xEDnea 2" } } },
        RecordsCase {
            "FieldSeparatorAtTheEndAddsAnEmptyField", "1-@F_CAMPO@--@F_REGISTRO@-", { { "1", "" } } },
        RecordsCase { "ExtraFieldsAreKept", "1-@F_CAMPO@-a-@F_CAMPO@-b-@F_CAMPO@-c-@F_REGISTRO@-",
            { { "1", "a", "b", "c" } } },
        RecordsCase { "EmptyRecordsBetweenSeparators", "-@F_REGISTRO@--@F_REGISTRO@-", { { "" }, { "" } } },
        RecordsCase { "NulEndsTheAnswer", "1-@F_CAMPO@-a-@F_REGISTRO@-\0002-@F_CAMPO@-b-@F_REGISTRO@-"s,
            { { "1", "a" } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadNumberTest, IgnoresBlanksAroundDigitsAndRefusesTheRest)
{
    // Blanks, CR and LF are trimmed on both sides, and one sign or leading zeros are accepted;
    // anything else throws std::runtime_error, including hex, a lone sign or a value above
    // 2147483647.
    const std::pair<std::string, std::int64_t> numbers[] = { { "12", 12 }, { "\r\n12", 12 }, { " 7 \r\n", 7 },
        { "\t-3", -3 }, { "+4", 4 }, { "0042", 42 }, { "2147483647", 2147483647 } };
    for (const auto& [field, value] : numbers)
        EXPECT_EQ(readNumber(field), value) << field;
    for (const std::string field :
        { "", " \r\n", "x1", "1 2", "1a", "0x10", "-", "2147483648", "99999999999999999999" })
        EXPECT_THROW(readNumber(field), std::runtime_error) << field;
}

TEST(ReadVersionTest, ClosingSemicolonKeepsTheAddressClean)
{
    // The answer is version, semicolon, address, semicolon. Since normalizeLines appends CR LF, a
    // field without its closing semicolon keeps that CR LF.
    const VersionInfo closed = readVersion(normalizeLines("2.2;http://descargas.example/quivandra.html;"));
    EXPECT_EQ(closed.version, "2.2");
    EXPECT_EQ(closed.address, "http://descargas.example/quivandra.html");
    const VersionInfo open = readVersion(normalizeLines("2.2;http://descargas.example/quivandra.html"));
    EXPECT_EQ(open.version, "2.2");
    EXPECT_EQ(open.address, "http://descargas.example/quivandra.html\r\n");
    const VersionInfo lone = readVersion(normalizeLines("2.2"));
    EXPECT_EQ(lone.version, "2.2\r\n");
    EXPECT_EQ(lone.address, "");
}

TEST(UsableAnswerTest, OnlyAFetched200WithText)
{
    EXPECT_TRUE(isUsableAnswer(true, 200, "x\r\n"));
    EXPECT_FALSE(isUsableAnswer(true, 204, "x\r\n"));
    EXPECT_FALSE(isUsableAnswer(true, 200, ""));
    EXPECT_FALSE(isUsableAnswer(false, 200, "x\r\n"));
}

TEST(ServerAddressTest, QueryValuesAreEncodedOnlyWhereTheyWouldChangeTheRequest)
{
    const std::string base = "http://servidor.example/q/";
    // Without a key the file is appended to the base as is; with a key, an empty value still gives
    // "?key=".
    EXPECT_EQ(serverAddress(base, "connect.txt"), "http://servidor.example/q/connect.txt");
    EXPECT_EQ(serverAddress(base, "upd/update_juego.php", "u_id", ""), base + "upd/update_juego.php?u_id=");
    EXPECT_EQ(
        serverAddress(base, "upd/update_juego.php", "u_id", "120"), base + "upd/update_juego.php?u_id=120");
    // Separators and letters stay as they are. Space, &, #, %, +, control bytes and bytes from
    // 0x7F up become uppercase %XX, so "1&u_id=2" cannot add a second parameter.
    const std::pair<std::string, std::string> values[] = { { "14/03/2024", "14/03/2024" },
        { "14.03.2024", "14.03.2024" }, { "14-03-2024", "14-03-2024" }, { "Nunca", "Nunca" },
        { "a b", "a%20b" }, { "1&u_id=2", "1%26u_id=2" }, { "x#y", "x%23y" }, { "50%", "50%25" },
        { "1+1", "1%2B1" }, { "\r\n", "%0D%0A" }, { "\xE1", "%E1" }, { "\x7F", "%7F" } };
    for (const auto& [value, sent] : values)
        EXPECT_EQ(encodeQueryValue(value), sent) << value;
    EXPECT_EQ(encodePathSegment("c\xEDrculo rojo?#"), "c%EDrculo%20rojo%3F%23");
}

TEST(ButtonNameTest, NamesThatCouldLeaveTheFolderAreRefused)
{
    for (const std::string name : { "triangulo", "L1", "bot\xF3n", "con espacio ", "a.b", ".oculto" })
        EXPECT_TRUE(isSafeButtonName(name)) << name;
    // Refused: empty names, any "..", slash, backslash or colon, and control bytes. The NUL case
    // is built with an explicit length so that the byte is kept.
    for (const std::string& name : std::vector<std::string> { "", "..", "../x", "a/b", "a\\b", "C:x", "x..y",
             "tab\there", "nl\n", "del\x7F", std::string("n\0l", 3) })
        EXPECT_FALSE(isSafeButtonName(name)) << name;
}

} // namespace
