/*
 * Turns server records, already split into fields, into INSERT or UPDATE statements on the data
 * module's shared query, reading IDs through readNumber and encrypting each text before it is
 * bound. Games and platforms are plain inserts of ID and name. A cheat is updated when its game
 * and platform pair already has one, and otherwise inserted under a running ID that the caller
 * first obtains from readNextCheatId. The variant decides how that ID advances, whether a failed
 * cheat statement leads to a reconnect, and whether records are marked applied.
 */
#include "online/record_applier.h"

#include "online/server_answers.h"
#include "store/tbd.h"
#include "viewer/markup.h"

#include <stdexcept>
#include <string>

namespace quivandra {

namespace {

// A record shorter than its layout is refused like a field that is not a number: nothing
// outside the record is read, and the run stops before it can be marked as done.
std::vector<std::string> fieldsOf(std::string_view record, std::size_t needed)
{
    std::vector<std::string> fields = splitFields(record);
    if (fields.size() < needed)
        throw std::runtime_error("Registro incompleto del servidor: se esperaban " + std::to_string(needed)
            + " campos y llegaron " + std::to_string(fields.size()));
    return fields;
}

} // namespace

RecordApplier::RecordApplier(TBD& bd, UpdateVariant variant)
    : m_bd(bd)
    , m_variant(variant)
{
}

void RecordApplier::markApplied(const std::function<void()>& afterRecord)
{
    // Only the tab run tracks an applied flag and calls back; the start-up run neither marks
    // records nor repaints.
    if (m_variant != UpdateVariant::Tab)
        return;
    m_applied = true;
    if (afterRecord)
        afterRecord();
}

void RecordApplier::applyNamed(const char* insertSql, const std::vector<std::string_view>& records,
    const std::function<void()>& afterRecord)
{
    for (const std::string_view record : records) {
        const std::vector<std::string> fields = fieldsOf(record, 2);
        const std::int64_t id = readNumber(fields[0]);
        m_bd.consulta.setSql(insertSql);
        m_bd.consulta.setParams({ id, m_bd.encriptarCadena(fields[1]) });
        m_bd.consulta.execute();
        markApplied(afterRecord);
    }
}

void RecordApplier::applyGames(
    const std::vector<std::string_view>& records, const std::function<void()>& afterRecord)
{
    applyNamed("INSERT INTO JUEGO (ID, NOMBRE) VALUES (?, ?)", records, afterRecord);
}

void RecordApplier::applyPlatforms(
    const std::vector<std::string_view>& records, const std::function<void()>& afterRecord)
{
    applyNamed("INSERT INTO PLATAFORMA (ID, NOMBRE) VALUES (?, ?)", records, afterRecord);
}

std::int64_t RecordApplier::readNextCheatId()
{
    m_bd.consulta.setSql("SELECT MAX(ID) AS Ultimo FROM TRUCO");
    m_bd.consulta.open();
    // MAX over an empty table gives one row whose value is NULL, so that case and the no-row case
    // both give 0 and the next ID is 1; with a largest ID of 57 the next is 58.
    const std::int64_t last = m_bd.consulta.eof() || m_bd.consulta.isNull(m_bd.consulta.fieldIndex("Ultimo"))
        ? 0
        : m_bd.consulta.integer("Ultimo");
    m_bd.consulta.close();
    return last + 1;
}

void RecordApplier::applyCheats(const std::vector<std::string_view>& records, std::int64_t nextId,
    const std::function<void()>& afterRecord)
{
    for (const std::string_view record : records) {
        const std::vector<std::string> fields = fieldsOf(record, 3);
        const std::string texto = m_bd.encriptarCadena(convertirTextoTruco(fields[2]));
        const std::int64_t juego = readNumber(fields[0]);
        const std::int64_t plataforma = readNumber(fields[1]);

        if (m_bd.existeTruco(std::to_string(juego), std::to_string(plataforma))) {
            m_bd.consulta.setSql("UPDATE TRUCO SET TEXTO = ? WHERE JUEGO = ? AND PLATAFORMA = ?");
            m_bd.consulta.setParams({ texto, juego, plataforma });
        } else {
            m_bd.consulta.setSql("INSERT INTO TRUCO (ID, JUEGO, PLATAFORMA, TEXTO) VALUES (?, ?, ?, ?)");
            m_bd.consulta.setParams({ nextId, juego, plataforma, texto });
            // The start-up run spends an ID only on an insert, so an update leaves the ID free for
            // the next new cheat.
            if (m_variant == UpdateVariant::Startup)
                ++nextId;
        }

        try {
            m_bd.consulta.execute();
        } catch (const std::exception&) {
            ++m_failedCheats;
            // The start-up run opens the connection afresh; a failure to do so ends the run.
            if (m_variant == UpdateVariant::Startup)
                m_bd.conectar();
        }

        // The tab run advances the ID after every record, whether update or insert, failed or not;
        // with the ID starting at 10 and an update first, the next insert gets 11.
        if (m_variant == UpdateVariant::Tab)
            ++nextId;
        markApplied(afterRecord);
    }
}

} // namespace quivandra
