#pragma once

#include "online/date_stamps.h"
#include "online/record_applier.h"
#include "platform/downloads.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace quivandra {

class HttpClient;
class TBD;
namespace platform {
class Registry;
}

// The steps of an update, numbered as the screens refer to them.
enum class UpdateStep {
    FirstCheck = 1, // connect.txt
    SecondCheck = 2, // connect.txt again
    RecommendedPage = 3, // recomendados.html -> hr.thp
    BannerPage = 4, // publicidad.html -> hp.thp (tab only)
    Buttons = 5, // botones.txt -> btns.dat, the button list and its pictures
    FetchGames = 6, // MAX(ID) of JUEGO, then upd/update_juego.php
    FetchPlatforms = 7, // MAX(ID) of PLATAFORMA, then upd/update_plataforma.php
    FetchCheats = 8, // U_act, then upd/update_truco.php
    ApplyGames = 9,
    ApplyPlatforms = 10,
    NextCheatId = 11,
    ApplyCheats = 12,
    Finish = 13, // lists, DB_ver, result, U_act
};

enum class StepOutcome {
    Done, // the step ran; a fetch that answered without records is done too
    Failed, // a guarded step caught its error; the run goes on (or ends, for the check)
    Error, // an unguarded error: it ends the run and leaves the procedure
};

enum class UpdateResult {
    FirstCheckFailed, // nothing ran after the first connect.txt
    SecondCheckFailed, // nothing ran after the second one
    Updated, // the tab's "something was applied"; the start-up run always gives it
    NothingNew, // the tab found nothing to apply
};

// What the screens hear of a run. Every call comes on the thread that runs the procedure, in
// the order of the steps; the screens only display what they are told. An exception thrown by
// a call inside a guarded step counts as that step's failure.
class UpdateObserver {
public:
    virtual ~UpdateObserver() = default;

    virtual void stepStarted(UpdateStep) { }
    // `detail` is the error's message for Failed and Error, empty otherwise.
    virtual void stepFinished(UpdateStep, StepOutcome, const std::string& /*detail*/) { }

    // Tab only: hr.thp or hp.thp was saved; load it into its viewer and repaint.
    virtual void pageSaved(UpdateStep, const QString& /*path*/) { }
    // Tab only: one record was applied; repaint.
    virtual void recordApplied(UpdateStep) { }
    // Tab only, at the end when something was applied: reload the platform and cheat lists.
    virtual void reloadLists() { }
    // The result, known once DB_ver is written and before U_act is.
    virtual void resultReady(UpdateResult) { }
};

// Everything one run works with. Nothing here is locked: a run has these to itself.
struct UpdateContext {
    TBD& bd;
    HttpClient& http; // `actualizador` for the tab, `update` for the start-up run
    platform::Registry& informacion;
    std::vector<std::string>& buttons; // the program-wide button list
    UpdateObserver& observer;
    // The URL-to-file download of the button pictures.
    platform::DownloadTimeouts pictureTimeouts {};
    // Read at the moment each registry date is written.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    std::function<QChar()> dateSeparator = systemDateSeparator;
};

// The update procedure, one body for both variants. Runs on whichever thread calls it and
// touches no widget. Guarded steps swallow their errors; an unguarded step's error is reported
// to the observer and then thrown on to the caller, with what ran before it kept.
class UpdateProcedure final {
public:
    UpdateProcedure(UpdateVariant variant, UpdateContext context);

    UpdateResult run();

private:
    bool check(UpdateStep step);
    void savePage(UpdateStep step, const char* path, const char* file);
    void refreshButtons();
    // Steps 6 to 8. `maxTable` names the table whose MAX(ID) is sent; none for the cheats,
    // which send U_act. `text` keeps the answer the records point into.
    std::vector<std::string_view> fetchRecords(
        UpdateStep step, const char* path, const char* key, const char* maxTable, std::string& text);
    std::string readMaxId(const char* table);
    UpdateResult finish(const RecordApplier& applier);

    // An unguarded step: its error is reported, then thrown on.
    template <typename F> void unguarded(UpdateStep step, F&& body);

    std::string serverBase() const;
    bool isTab() const { return m_variant == UpdateVariant::Tab; }

    UpdateVariant m_variant;
    UpdateContext m_context;
};

} // namespace quivandra
