#pragma once

#include "store/firebird.h"

#include <QCollator>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quivandra {

// One listed cheat; names are deciphered Windows-1252 bytes.
struct CheatRow {
    std::int64_t Id = 0;
    std::string Plataforma;
    std::string Juego;
    std::int64_t IDjuego = 0;
};

// An in-memory table of cheat rows (trucos, trucos_filtrados): closed until first opened, then
// only emptied and refilled. Rows keep the order they were added in until sorted.
class CheatTable final {
public:
    bool isOpen() const { return m_open; }
    // The first opening copies the field definitions it is given; later ones keep them.
    void open(const std::vector<FieldDef>& fields);
    void open(const CheatTable& definitionsFrom) { open(definitionsFrom.m_fields); }
    const std::vector<FieldDef>& fields() const { return m_fields; }

    // Does nothing while the table has never been opened.
    void empty();
    void append(CheatRow row);
    void reserve(std::size_t n) { m_rows.reserve(n); }

    std::size_t size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    const CheatRow& row(std::size_t i) const { return m_rows[i]; }
    const std::vector<CheatRow>& rows() const { return m_rows; }

    // The current row (-1 when the table is empty).
    int current() const { return m_rows.empty() ? -1 : m_current; }
    void setCurrent(int index);
    void first() { m_current = 0; }

    // Sorts by a field named without regard to case ("JUEGO", "PLATAFORMA", "ID", "IDJUEGO").
    // Texts by the collator (locale-aware, case significant), numbers by value; equal rows keep
    // the order they were added in (not their current order); descending reverses the whole order, ties included.
    // Unknown field names throw DbError.
    void sortBy(std::string_view field, bool descending, const QCollator& collator);

private:
    bool m_open = false;
    std::vector<FieldDef> m_fields;
    std::vector<CheatRow> m_rows;
    // The position each row was added at: ties keep that order whatever sorts came before.
    std::vector<std::uint32_t> m_added;
    int m_current = 0;
};

// The collator the cheat list sorts with: the user's locale, case significant.
QCollator listCollator();

} // namespace quivandra
