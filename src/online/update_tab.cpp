/*
 * Builds the update tab and runs one whole update on the GUI thread when its button is clicked.
 * actualizarClick disables the pages and the button and starts the refresh timer. pasos then runs
 * an UpdateProcedure whose Observador turns each reported step into a time-stamped row, a status
 * word and a progress position. pasosFinales restores the controls whether or not the run threw,
 * and only after that is a caught error reported. Every label is kept in m_labels under its
 * designed number, which is how kFilas, label() and the observer reach them.
 */
#include "online/update_tab.h"
#include "browser/ui_style.h"

#include "browser/artwork.h"
#include "browser/list_tab.h"
#include "browser/program_values.h"
#include "online/http_client.h"
#include "online/date_stamps.h"
#include "online/update_procedure.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/wave_player.h"
#include "viewer/html_viewer.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace quivandra {

namespace {

// Green is used for LISTO, red for FALLO and for the stored values, and maroon for the Label13
// text.
const QColor kVerde(0, 128, 0);
const QColor kRojo(255, 0, 0);
const QColor kGranate(128, 0, 0);

// Names each label "Label<number>", so the object name matches the key it is stored under in
// m_labels. It is always set in bold Tahoma 11.
QLabel* etiqueta(
    QWidget* parent, int number, const QString& text, QPoint at, const QColor& colour = Qt::black)
{
    return placedLabel(parent, QStringLiteral("Label%1").arg(number), text, at, tahoma(11, true), colour);
}

// The rows of a run: step label, status label, top.
struct Fila {
    int paso;
    int estado;
    int top;
};
// The constructor pairs entry i with designed[i], so this order must match that array. Rows run 16
// pixels apart, from 88 down to 152.
constexpr Fila kFilas[]
    = { { 2, 15, 88 }, { 9, 16, 104 }, { 10, 17, 120 }, { 12, 19, 136 }, { 21, 22, 152 } };

} // namespace

// Turns what the procedure reports into the rows, the status words and the progress bar.
class UpdateTab::Observador final : public UpdateObserver {
public:
    explicit Observador(UpdateTab& tab)
        : m_tab(tab)
    {
    }

    // Each started step writes its row. Buttons only writes the row, because its bar positions
    // come when it finishes. Steps not listed here show nothing when they start.
    void stepStarted(UpdateStep step) override
    {
        switch (step) {
        case UpdateStep::FirstCheck:
            filaConPausa(2, QStringLiteral("Comprobando conexión a internet ..."), 5);
            break;
        case UpdateStep::SecondCheck:
            filaConPausa(9, QStringLiteral("Conectando al servidor ..."), 10);
            break;
        case UpdateStep::RecommendedPage:
            filaConPausa(10, QStringLiteral("Descargando nuevos recomendados ..."), 20);
            break;
        case UpdateStep::Buttons:
            m_tab.fila(12, QStringLiteral("Descargando nueva versión de base de trucos ..."));
            break;
        case UpdateStep::ApplyGames:
            filaConPausa(21, QStringLiteral("Aplicando actualizaciones..."), 60);
            break;
        default:
            break;
        }
    }

    void stepFinished(UpdateStep step, StepOutcome outcome, const std::string&) override
    {
        // An unguarded error ends the run: the rest of it is skipped.
        if (outcome == StepOutcome::Error)
            return;
        // Only Failed counts as a failure. Any other non-error outcome is drawn as success.
        const bool failed = outcome == StepOutcome::Failed;
        QProgressBar& progreso = *m_tab.m_progreso;
        switch (step) {
        case UpdateStep::FirstCheck:
        case UpdateStep::SecondCheck:
            if (failed)
                progreso.setValue(0);
            // FirstCheck reports in Label15 and SecondCheck in Label16. Each is set to green LISTO
            // or red FALLO.
            m_tab.estado(step == UpdateStep::FirstCheck ? 15 : 16, !failed);
            break;
        case UpdateStep::BannerPage:
            // Label17 is the status of the recommended row. estado is never called for it, so it
            // shows the LISTO it was built with.
            m_tab.label(17)->show();
            break;
        case UpdateStep::Buttons:
            // The pause between 25 and 35 lets both positions be seen on the blocking run.
            progreso.setValue(25);
            m_tab.pausa(500);
            progreso.setValue(35);
            m_tab.repintar();
            break;
        case UpdateStep::FetchGames:
        case UpdateStep::FetchPlatforms:
        case UpdateStep::FetchCheats:
            // A failed fetch shows as a drop to 0 until the next position is set.
            if (failed)
                progreso.setValue(0);
            // FetchGames and FetchPlatforms set 40 or 45 right after any drop to 0. A failed
            // FetchCheats leaves the bar at 0 until ApplyGames starts and moves it to 60.
            if (step == UpdateStep::FetchCheats) {
                m_tab.label(19)->show();
            } else {
                progreso.setValue(step == UpdateStep::FetchGames ? 40 : 45);
                m_tab.repintar();
            }
            break;
        case UpdateStep::ApplyGames:
        case UpdateStep::ApplyPlatforms:
            // Apply steps move the bar through 70 and 80, and ApplyCheats then moves it to 100.
            progreso.setValue(step == UpdateStep::ApplyGames ? 70 : 80);
            m_tab.repintar();
            break;
        case UpdateStep::ApplyCheats:
            progreso.setValue(100);
            m_tab.repintar();
            m_tab.label(22)->show();
            break;
        default:
            break;
        }
    }

    void pageSaved(UpdateStep step, const QString& path) override
    {
        // Only RecommendedPage goes to recomendadoshtml. Any other step's page goes to publicidad.
        HtmlViewer& viewer = step == UpdateStep::RecommendedPage ? m_tab.m_enlaces.recomendadoshtml
                                                                 : m_tab.m_enlaces.publicidad;
        viewer.loadFile(path);
        viewer.repaint();
    }

    void recordApplied(UpdateStep) override { m_tab.repintar(); }

    // The platform list is cleared before completarPlataformas refills it, so its entries are not
    // listed twice.
    void reloadLists() override
    {
        ListTab& lista = m_tab.m_enlaces.lista;
        lista.plataformas_list()->clear();
        lista.completarPlataformas();
        lista.cargarValoresBD();
    }

    void resultReady(UpdateResult result) override
    {
        QLabel* label14 = m_tab.label(14);
        // Any result other than Updated shows the no-updates text.
        label14->setText(result == UpdateResult::Updated
                ? QStringLiteral("Actualización terminada con éxito.")
                : QStringLiteral("No hay actualizaciones disponibles en este momento."));
        label14->adjustSize();
        label14->show();
    }

private:
    // Writes the row, waits 500 ms through pausa, then sets the position. It repaints the main
    // window because the event loop does not run during the update.
    void filaConPausa(int labelNumber, const QString& text, int position)
    {
        m_tab.fila(labelNumber, text);
        m_tab.pausa(500);
        m_tab.m_progreso->setValue(position);
        m_tab.repintar();
    }

    UpdateTab& m_tab;
};

// pausa blocks the calling thread, and the run happens on the GUI thread; the repintar calls are
// what keep the window current.
UpdateTab::UpdateTab(Enlaces enlaces, QWidget* parent)
    : QWidget(parent)
    , pausa([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
    , reloj([] { return QDateTime::currentDateTime(); })
    , m_enlaces(std::move(enlaces))
{
    setObjectName(QStringLiteral("TabSheet4"));
    auto* shape2 = new QFrame(this);
    shape2->setObjectName(QStringLiteral("Shape2"));
    shape2->setStyleSheet(QStringLiteral("QFrame#Shape2 { background: #fffbf0; border: 1px solid black; }"));
    shape2->setGeometry(0, 0, 785, 437);

    m_labels[3] = etiqueta(this, 3, QStringLiteral("Versión del programa:"), { 8, 8 });
    m_labels[4] = etiqueta(this, 4, QStringLiteral("Versión de la base de trucos:"), { 8, 24 });
    m_labels[5] = etiqueta(this, 5, QStringLiteral("Última actualización:"), { 8, 40 });
    // The values stand at 176 unless the font this system puts in Tahoma's place makes a
    // caption reach them; then they move right as a column.
    int valores = 176;
    // For example, a caption whose right edge is at 180 moves all three values to 186.
    for (int n : { 3, 4, 5 })
        valores = std::max(valores, m_labels[n]->geometry().right() + 6);
    // The values show "-" until TabSheet4Show reads them from the registry.
    m_labels[6] = etiqueta(this, 6, QStringLiteral("-"), { valores, 8 }, kRojo);
    m_labels[7] = etiqueta(this, 7, QStringLiteral("-"), { valores, 24 }, kRojo);
    m_labels[8] = etiqueta(this, 8, QStringLiteral("-"), { valores, 40 }, kRojo);

    m_actualizar
        = new QPushButton(QIcon(artwork::botonActualizar()), QStringLiteral("Actualizar ahora"), this);
    m_actualizar->setObjectName(QStringLiteral("actualizar"));
    m_actualizar->setGeometry(604, 8, 171, 49);
    m_actualizar->setIconSize(QSize(32, 32));
    m_actualizar->setFont(tahoma(11, true));
    connect(m_actualizar, &QPushButton::clicked, this, &UpdateTab::actualizarClick);

    m_actualizandoImg = new QLabel(this);
    m_actualizandoImg->setObjectName(QStringLiteral("actualizando_img"));
    m_actualizandoImg->setGeometry(8, 88, 50, 48);
    m_actualizandoImg->setPixmap(artwork::actualizando());
    // The busy picture is shown only while a run is going.
    m_actualizandoImg->hide();

    // The designed captions; a run replaces the step texts.
    const QString designed[] = { QStringLiteral("Comprobando conexión a internet ..."),
        QStringLiteral("Conectando al servidor ..."), QStringLiteral("Descargando nuevos Recomendados ..."),
        QStringLiteral("Descargando nueva versión de base de trucos ..."),
        QStringLiteral("Aplicando actualizaciones...") };
    for (std::size_t i = 0; i < std::size(kFilas); ++i) {
        const Fila& f = kFilas[i];
        m_labels[f.paso] = etiqueta(this, f.paso, designed[i], { 80, f.top });
        // The status labels stand at x 512 and start as green LISTO.
        m_labels[f.estado] = etiqueta(this, f.estado, QStringLiteral("LISTO"), { 512, f.top }, kVerde);
    }
    m_labels[14] = etiqueta(this, 14, QStringLiteral("Actualización terminada con éxito. "), { 80, 168 });
    // Rows and Label14 stay hidden until a run shows them.
    borrarLabelsActualizacion();

    m_progreso = new QProgressBar(this);
    m_progreso->setObjectName(QStringLiteral("progreso"));
    m_progreso->setGeometry(8, 404, 769, 25);
    m_progreso->setRange(0, 100);
    m_progreso->setValue(0);
    m_progreso->setTextVisible(false);

    // Label13 is built apart from etiqueta: it is wrapped, centred and not bold. This file never
    // sets its text.
    QLabel* label13 = new QLabel(this);
    label13->setObjectName(QStringLiteral("Label13"));
    label13->setGeometry(32, 344, 713, 49);
    label13->setAlignment(Qt::AlignCenter);
    label13->setWordWrap(true);
    label13->setFont(tahoma(12, false));
    label13->setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(label13, kGranate);
    m_labels[13] = label13;

    // The tab refreshes each time the pages widget switches to it; a change to any other page is
    // ignored.
    connect(&m_enlaces.paginas, &QTabWidget::currentChanged, this, [this] {
        if (m_enlaces.paginas.currentWidget() == this)
            TabSheet4Show();
    });
}

// Returns nullptr for numbers never stored, such as 1 or 11. The observer uses the result
// unchecked, so it only passes stored numbers.
QLabel* UpdateTab::label(int n) const
{
    const auto found = m_labels.find(n);
    return found == m_labels.end() ? nullptr : found->second;
}

// at() throws for a missing key. Every key used here is created in the constructor before this is
// first called.
void UpdateTab::borrarLabelsActualizacion()
{
    for (const Fila& f : kFilas) {
        m_labels.at(f.paso)->hide();
        m_labels.at(f.estado)->hide();
    }
    m_labels.at(14)->hide();
}

// Hides the last run's rows and resets the bar before reloading the stored values.
void UpdateTab::TabSheet4Show()
{
    borrarLabelsActualizacion();
    m_progreso->setValue(0);
    const platform::Registry& informacion = m_enlaces.services.informacion;
    // Read in order into Label6, Label7 and Label8.
    const char* const names[] = { "PRG_ver", "DB_ver", "U_act" };
    for (int i = 0; i < 3; ++i) {
        QLabel* l = m_labels.at(6 + i);
        l->setText(informacion.read(QString::fromLatin1(names[i])));
        l->adjustSize();
    }
}

void UpdateTab::fila(int labelNumber, const QString& text)
{
    QLabel* l = m_labels.at(labelNumber);
    // The prefix takes its time from reloj, so a replaced clock fixes it.
    l->setText(prefijoHora(reloj().time(), systemTimeSeparator()) + text);
    l->adjustSize();
    l->show();
}

void UpdateTab::estado(int labelNumber, bool listo)
{
    QLabel* l = m_labels.at(labelNumber);
    l->setText(listo ? QStringLiteral("LISTO") : QStringLiteral("FALLO"));
    setTextColour(l, listo ? kVerde : kRojo);
    l->adjustSize();
    l->show();
}

void UpdateTab::repintar()
{
    // Repaints the whole main window at once, not just this tab.
    m_enlaces.ventana.repaint();
}

void UpdateTab::actualizarClick()
{
    // The button is disabled for the whole run; a click that still gets here does nothing.
    if (!m_actualizar->isEnabled())
        return;
    borrarLabelsActualizacion();
    // The sound is optional: a play that throws must not stop the update.
    m_enlaces.refrescador.start();
    try {
        m_enlaces.services.player.play();
    } catch (...) {
    }
    m_actualizandoImg->show();
    m_enlaces.paginas.setEnabled(false);
    m_actualizar->setEnabled(false);

    QString error;
    try {
        // Everything the procedure throws is caught here. That is what lets pasosFinales always
        // re-enable the tab.
        pasos();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Error desconocido");
    }
    // Restoring the controls first means the error report appears with the tab usable again.
    pasosFinales();
    if (!error.isNull())
        m_enlaces.informarError(error);
}

void UpdateTab::pasos()
{
    // The observer lives on this stack frame for the whole run, and the context keeps a reference
    // to it.
    Observador observador(*this);
    UpdateContext context { m_enlaces.bd, m_enlaces.actualizador, m_enlaces.services.informacion,
        m_enlaces.values.buttons, observador };
    // Sharing reloj keeps the registry dates on the same clock as the row prefixes.
    context.clock = reloj;
    UpdateProcedure procedure(UpdateVariant::Tab, std::move(context));
    // A failed first check skips the closing sound.
    if (procedure.run() == UpdateResult::FirstCheckFailed)
        return;

    platform::WavePlayer& player = m_enlaces.services.player;
    // Plays s2 at the end, then sets s1 back, so the next click's opening play uses s1.
    player.setFile(platform::dataFile(QStringLiteral("dat/s2.wav")));
    try {
        player.play();
    } catch (...) {
    }
    player.setFile(platform::dataFile(QStringLiteral("dat/s1.wav")));
}

void UpdateTab::pasosFinales()
{
    // Undoes exactly what actualizarClick set before the run.
    m_enlaces.refrescador.stop();
    m_actualizandoImg->hide();
    m_enlaces.paginas.setEnabled(true);
    m_actualizar->setEnabled(true);
}

} // namespace quivandra
