#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quivandra {

// A database error, with the engine's message fit to show a user.
class DbError final : public std::runtime_error {
public:
    explicit DbError(const std::string& text, bool inUse = false) : std::runtime_error(text), m_inUse(inUse) {}

    // The database is held by another program's engine, or another user's engine files keep
    // this one out: it may work again once that program ends.
    bool inUse() const { return m_inUse; }

private:
    bool m_inUse;
};

namespace fb {
struct Handles;
} // namespace fb

// The connection to one embedded Firebird database file (dialect 1, character set ASCII).
class Connection final {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Attaches with exactly the parameters user_name, password and lc_ctype=ASCII, in that order.
    void open(const std::string& path, const std::string& user, const std::string& password);
    void close() noexcept;
    bool isOpen() const;

    // Creates a new, empty dialect 1 ASCII database with the cheat schema, owned by `user`.
    // Fails if the file exists.
    static void createDatabase(const std::string& path, const std::string& user,
                               const std::string& password);

    fb::Handles& handles();

private:
    std::unique_ptr<fb::Handles> m_h;
};

// A value bound to a statement parameter.
using DbValue = std::variant<std::monostate, std::int64_t, std::string>;

struct FieldDef {
    std::string name; // as the engine reports it (upper case for unquoted names)
    bool isInteger = false;
    unsigned length = 0; // bytes, for texts
};

// The one query object: one SQL text at a time, forward-only. Reading runs in a read-only
// transaction of its own, committed at close(); execute() runs in a transaction of its own,
// committed right after the statement (rolled back when it fails).
class Query final {
public:
    explicit Query(Connection& connection);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Closes the query when it is open; clears the parameters.
    void setSql(std::string sql);
    const std::string& sql() const { return m_sql; }
    void setParams(std::vector<DbValue> params);

    // Opens a reading query and moves to its first row (eof() when there is none).
    void open();
    // Opens the query in the connection's long-lived read-only read-committed transaction, for
    // short questions asked between many commits (starting a transaction of its own for each
    // would cost as much as the question). It sees every commit as the query is opened.
    void openInConnectionReader();
    bool isOpen() const;
    bool eof() const { return m_eof; }
    void next();
    void close() noexcept;

    // Runs a writing statement and commits it.
    void execute();
    // Runs the statement once per set of parameters in one transaction, committed at the end
    // (or rolled back entirely). For tools that lay down many rows at once.
    void executeMany(const std::vector<std::vector<DbValue>>& rows);

    const std::vector<FieldDef>& fields() const { return m_fields; }
    // Field index by name, without regard to case; throws DbError when absent.
    int fieldIndex(std::string_view name) const;
    // Texts as bytes (NULL gives ""); integers in decimal when read as text.
    std::string text(int field) const;
    std::string text(std::string_view name) const { return text(fieldIndex(name)); }
    // The text of a character column, without a copy; valid until the next row. Other column
    // kinds fall back on text(), kept in a buffer of the query's own.
    std::string_view textView(int field) const;
    std::int64_t integer(int field) const;
    std::int64_t integer(std::string_view name) const { return integer(fieldIndex(name)); }
    bool isNull(int field) const;

private:
    struct Cursor;
    void openCursor(bool inConnectionReader);
    Connection& m_connection;
    std::string m_sql;
    std::vector<DbValue> m_params;
    std::vector<FieldDef> m_fields;
    std::unique_ptr<Cursor> m_cursor;
    bool m_eof = true;
    mutable std::string m_viewBuffer;
};

} // namespace quivandra
