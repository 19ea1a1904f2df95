/*
 * Keeps the in-memory cheat list. Each appended row gets its arrival position recorded in m_added,
 * and sortBy reorders the rows and those positions together, so the positions always follow their
 * rows. For the text fields, textRanks turns each distinct name into an integer rank, calling the
 * collator once per name. The row sort then compares only integers and breaks ties by arrival
 * position. listCollator supplies the locale collator the list is sorted with.
 */
#include "store/cheat_table.h"

#include "store/text_codec.h"

#include <QLocale>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace quivandra {

namespace {

// Only these four columns can be sort keys; fieldByName maps a name to one of them or throws.
enum class Field { Id, Plataforma, Juego, IDjuego };

Field fieldByName(std::string_view name)
{
    // Upper-cased through unsigned char so bytes above 127 never reach toupper as negative values;
    // "juego" and "Juego" both become JUEGO.
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "ID")
        return Field::Id;
    if (upper == "PLATAFORMA")
        return Field::Plataforma;
    if (upper == "JUEGO")
        return Field::Juego;
    if (upper == "IDJUEGO")
        return Field::IDjuego;
    throw DbError("Campo desconocido: " + std::string(name));
}

// Ranks every distinct name once by the collator, so the row sort compares integers.
std::vector<int> textRanks(const std::vector<CheatRow>& rows, const std::string CheatRow::*member,
                           const QCollator& collator)
{
    // Keyed by views into the rows' own strings, so the rows must not change while this runs; each
    // distinct name maps to its index in names.
    std::unordered_map<std::string_view, int> distinct;
    std::vector<int> nameOfRow(rows.size());
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string_view name = rows[i].*member;
        // try_emplace leaves an existing entry alone, so a repeated name reuses the index of its
        // first appearance: names A, B, A give the rows 0, 1, 0.
        auto [it, added] = distinct.try_emplace(name, static_cast<int>(names.size()));
        if (added)
            names.push_back(name);
        nameOfRow[i] = it->second;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (std::string_view n : names)
        keys.push_back(collator.sortKey(fromCp1252(n)));
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    // Names the collator holds equal share a rank, so they keep their added order.
    std::vector<int> rankOfName(names.size());
    int rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The rank rises only where a key differs from the previous one in sorted order: keys
        // sorted as a, a, b get ranks 0, 0, 1.
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++rank;
        rankOfName[order[i]] = rank;
    }
    std::vector<int> ranks(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        ranks[i] = rankOfName[nameOfRow[i]];
    return ranks;
}

} // namespace

void CheatTable::open(const std::vector<FieldDef>& fields)
{
    if (!m_open)
        m_fields = fields;
    m_open = true;
}

void CheatTable::empty()
{
    if (!m_open)
        return;
    m_rows.clear();
    m_added.clear();
    m_current = 0;
}

void CheatTable::append(CheatRow row)
{
    // Recorded before the push, so the position equals the row's index at the moment it was added;
    // the new row also becomes current.
    m_added.push_back(static_cast<std::uint32_t>(m_rows.size()));
    m_rows.push_back(std::move(row));
    m_current = static_cast<int>(m_rows.size()) - 1;
}

void CheatTable::setCurrent(int index)
{
    // Out-of-range indexes, negatives included, are ignored and the current row stays where it
    // was.
    if (index >= 0 && static_cast<std::size_t>(index) < m_rows.size())
        m_current = index;
}

void CheatTable::sortBy(std::string_view fieldName, bool descending, const QCollator& collator)
{
    const Field field = fieldByName(fieldName);
    // A 64-bit key holds either a text rank or the numeric field, so one comparison serves both
    // kinds of field.
    std::vector<std::int64_t> keys(m_rows.size());
    if (field == Field::Juego || field == Field::Plataforma) {
        const auto ranks = textRanks(m_rows, field == Field::Juego ? &CheatRow::Juego : &CheatRow::Plataforma, collator);
        std::copy(ranks.begin(), ranks.end(), keys.begin());
    } else {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            keys[i] = field == Field::Id ? m_rows[i].Id : m_rows[i].IDjuego;
    }
    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // std::sort is not stable, so the tie-break on arrival position is what gives equal rows a
        // fixed order, independent of any earlier sort.
        return keys[a] != keys[b] ? keys[a] < keys[b] : m_added[a] < m_added[b];
    });
    // Reversing after the tie-break reverses ties too: rows added as 0 and 1 with equal keys come
    // out as 1, 0.
    if (descending)
        std::reverse(order.begin(), order.end());
    std::vector<CheatRow> sorted;
    std::vector<std::uint32_t> added;
    sorted.reserve(m_rows.size());
    added.reserve(m_rows.size());
    // Rows are moved out in the new order and their arrival positions are carried alongside, so
    // later sorts still break ties by first arrival.
    for (std::size_t i : order) {
        sorted.push_back(std::move(m_rows[i]));
        added.push_back(m_added[i]);
    }
    m_rows = std::move(sorted);
    m_added = std::move(added);
    m_current = 0;
}

QCollator listCollator()
{
    QCollator collator{QLocale()};
    // Case significant: names that differ only in case get different ranks instead of tying.
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}

} // namespace quivandra
