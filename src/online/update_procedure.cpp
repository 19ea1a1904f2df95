/*
 * Runs one update from start to end against a server whose address is deciphered from the
 * settings. The steps are two connection checks, saving the recommended page (plus the banner for
 * the tab), refreshing the button list, fetching three record lists, applying games, platforms and
 * cheats through a RecordApplier, and writing the registry dates. Each step reports its start and
 * end to the observer. Guarded steps go through attempt, which turns an error into a Failed
 * outcome and lets the run go on; unguarded steps go through unguarded, which reports Error and
 * rethrows, ending the run.
 */
#include "online/update_procedure.h"

#include "online/http_client.h"
#include "online/server_addresses.h"
#include "online/server_answers.h"
#include "online/stored_files.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "store/tbd.h"
#include "store/text_codec.h"

#include <optional>

namespace quivandra {

namespace {

// Runs a guarded piece of work: its error, if any, comes back as a message instead.
template <typename F> std::optional<std::string> attempt(F&& body)
{
    try {
        body();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("Error desconocido");
    }
}

} // namespace

UpdateProcedure::UpdateProcedure(UpdateVariant variant, UpdateContext context)
    : m_variant(variant)
    , m_context(std::move(context))
{
}

template <typename F> void UpdateProcedure::unguarded(UpdateStep step, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        m_context.observer.stepFinished(step, StepOutcome::Error, e.what());
        // Rethrowing passes the original exception on to the caller after the observer has seen
        // its message.
        throw;
    } catch (...) {
        m_context.observer.stepFinished(step, StepOutcome::Error, "Error desconocido");
        throw;
    }
}

std::string UpdateProcedure::serverBase() const
{
    // Deciphered for every request, never kept.
    return m_context.bd.desencriptar(m_context.bd.settings().updateServerCipher);
}

UpdateResult UpdateProcedure::run()
{
    if (!check(UpdateStep::FirstCheck))
        return UpdateResult::FirstCheckFailed;
    if (!check(UpdateStep::SecondCheck))
        return UpdateResult::SecondCheckFailed;

    savePage(UpdateStep::RecommendedPage, "recomendados.html", "hr.thp");
    // The start-up run leaves the banner to the main window's start-up.
    if (isTab())
        savePage(UpdateStep::BannerPage, "publicidad.html", "hp.thp");
    refreshButtons();

    // Every list is fetched before anything is written.
    std::string gamesText, platformsText, cheatsText;
    // The three strings hold the answers the record views point into, so they must live until the
    // last apply step has run.
    const auto games
        = fetchRecords(UpdateStep::FetchGames, "upd/update_juego.php", "u_id", "JUEGO", gamesText);
    const auto platforms = fetchRecords(
        UpdateStep::FetchPlatforms, "upd/update_plataforma.php", "u_id", "PLATAFORMA", platformsText);
    const auto cheats
        = fetchRecords(UpdateStep::FetchCheats, "upd/update_truco.php", "u_act", nullptr, cheatsText);

    RecordApplier applier(m_context.bd, m_variant);
    UpdateObserver& observer = m_context.observer;
    // An apply step that throws never reaches Done: unguarded reports Error, and the exception
    // leaves run before finish, so neither registry date is written.
    const auto applyStep = [&](UpdateStep step, const auto& apply) {
        observer.stepStarted(step);
        unguarded(step, apply);
        observer.stepFinished(step, StepOutcome::Done, {});
    };
    applyStep(UpdateStep::ApplyGames,
        [&] { applier.applyGames(games, [&] { observer.recordApplied(UpdateStep::ApplyGames); }); });
    applyStep(UpdateStep::ApplyPlatforms, [&] {
        applier.applyPlatforms(platforms, [&] { observer.recordApplied(UpdateStep::ApplyPlatforms); });
    });
    // Step 11 fills this value and step 12 reads it, so the order of those two calls matters; the
    // lambdas capture it by reference.
    std::int64_t nextId = 0;
    applyStep(UpdateStep::NextCheatId, [&] { nextId = applier.readNextCheatId(); });
    applyStep(UpdateStep::ApplyCheats, [&] {
        applier.applyCheats(cheats, nextId, [&] { observer.recordApplied(UpdateStep::ApplyCheats); });
    });
    return finish(applier);
}

bool UpdateProcedure::check(UpdateStep step)
{
    m_context.observer.stepStarted(step);
    // Any exception from the request fails the check; the tab run accepts any answer that did not
    // throw.
    std::optional<std::string> error = attempt([&] { m_context.http.get(serverBase() + "connect.txt"); });
    // The start-up run also wants the second answer to be a plain 200.
    if (!error && step == UpdateStep::SecondCheck && !isTab() && m_context.http.responseCode() != 200)
        error = "El servidor respondió " + std::to_string(m_context.http.responseCode());
    m_context.observer.stepFinished(
        step, error ? StepOutcome::Failed : StepOutcome::Done, error.value_or(""));
    return !error;
}

void UpdateProcedure::savePage(UpdateStep step, const char* path, const char* file)
{
    m_context.observer.stepStarted(step);
    const std::optional<std::string> error = attempt([&] {
        // The page is saved whatever the status code, with its lines normalised to CR LF; an empty
        // answer writes an empty file.
        const std::string text = normalizeLines(m_context.http.get(serverBase() + path));
        const QString target = platform::dataFile(QString::fromLatin1(file));
        saveDataFile(target, text);
        if (isTab())
            m_context.observer.pageSaved(step, target);
    });
    m_context.observer.stepFinished(
        step, error ? StepOutcome::Failed : StepOutcome::Done, error.value_or(""));
}

void UpdateProcedure::refreshButtons()
{
    const UpdateStep step = UpdateStep::Buttons;
    m_context.observer.stepStarted(step);
    const std::optional<std::string> error = attempt([&] {
        const std::string text = normalizeLines(m_context.http.get(serverBase() + "botones.txt"));
        // Only this request's own answer counts: a failed fetch leaves file, list and pictures.
        if (!isUsableAnswer(true, m_context.http.responseCode(), text))
            return;
        // The list file is replaced before the list is read back from it, so the program-wide list
        // follows what was saved.
        saveDataFile(platform::dataFile(QStringLiteral("btns.dat")), text);
        reloadButtons(m_context.buttons);
        const platform::Downloader downloader(m_context.pictureTimeouts);
        downloadMissingButtons(m_context.buttons, m_context.bd.settings().imageHost, downloader);
    });
    m_context.observer.stepFinished(
        step, error ? StepOutcome::Failed : StepOutcome::Done, error.value_or(""));
}

std::string UpdateProcedure::readMaxId(const char* table)
{
    Query& consulta = m_context.bd.consulta;
    consulta.setSql(std::string("SELECT MAX(ID) AS Ultimo FROM ") + table);
    consulta.open();
    std::string last = consulta.eof() ? std::string() : consulta.text("Ultimo");
    consulta.close();
    return last;
}

std::vector<std::string_view> UpdateProcedure::fetchRecords(
    UpdateStep step, const char* path, const char* key, const char* maxTable, std::string& text)
{
    m_context.observer.stepStarted(step);
    std::string value;
    if (maxTable)
        unguarded(step, [&] { value = readMaxId(maxTable); });

    std::vector<std::string_view> records;
    const std::optional<std::string> error = attempt([&] {
        // Cheats send the last update date from the registry, converted to CP1252 bytes, which
        // serverAddress then percent-encodes.
        if (!maxTable)
            value = toCp1252(m_context.informacion.read(QStringLiteral("U_act")));
        // With a largest ID of 41 in JUEGO, the games request goes to the base plus
        // "upd/update_juego.php?u_id=41".
        text = normalizeLines(m_context.http.get(serverAddress(serverBase(), path, key, value)));
        // A non-200 status or an empty answer still counts as Done, only with no records.
        if (isUsableAnswer(true, m_context.http.responseCode(), text))
            records = splitRecords(text);
    });
    if (error)
        records.clear();
    m_context.observer.stepFinished(
        step, error ? StepOutcome::Failed : StepOutcome::Done, error.value_or(""));
    return records;
}

UpdateResult UpdateProcedure::finish(const RecordApplier& applier)
{
    const UpdateStep step = UpdateStep::Finish;
    UpdateObserver& observer = m_context.observer;
    platform::Registry& informacion = m_context.informacion;
    // A cheat that could not be written is asked for again next time: the date stays old.
    const bool cheatLost = applier.failedCheats() > 0;
    UpdateResult result = UpdateResult::Updated;

    observer.stepStarted(step);
    unguarded(step, [&] {
        if (isTab()) {
            // The tab's result and its DB_ver write follow only whether any record was applied,
            // even when a cheat was lost.
            result = applier.applied() ? UpdateResult::Updated : UpdateResult::NothingNew;
            if (applier.applied()) {
                observer.reloadLists();
                informacion.write(QStringLiteral("DB_ver"), databaseVersionStamp(m_context.clock().date()));
            }
        } else if (!cheatLost) {
            informacion.write(QStringLiteral("DB_ver"), databaseVersionStamp(m_context.clock().date()));
        }
        observer.resultReady(result);
        // U_act is written last, after resultReady, and only when no cheat was lost, so a run with
        // a lost cheat leaves the old date for the next run to ask from.
        if (!cheatLost)
            informacion.write(QStringLiteral("U_act"),
                lastUpdateStamp(m_context.clock().date(), m_context.dateSeparator()));
    });
    observer.stepFinished(step, StepOutcome::Done, {});
    return result;
}

} // namespace quivandra
