#pragma once

#include "platform/services.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace quivandra {

class HtmlViewer;
class HttpClient;
class ListTab;
class TBD;
struct ProgramValues;

// The update tab (TabSheet4): the stored versions and date, and the update run on demand, one
// row of text a step, with a status word beside it, a progress bar and two sounds.
class UpdateTab final : public QWidget {
    Q_OBJECT
public:
    // What a run reaches outside the tab; all of it belongs to the main window.
    struct Enlaces {
        TBD& bd;
        ProgramValues& values;
        platform::Services services;
        HttpClient& actualizador;
        QTabWidget& paginas;
        ListTab& lista;
        HtmlViewer& publicidad;
        HtmlViewer& recomendadoshtml;
        QTimer& refrescador;
        QWidget& ventana; // repainted as the run goes
        std::function<void(const QString& text)> informarError;
    };

    explicit UpdateTab(Enlaces enlaces, QWidget* parent = nullptr);

    void TabSheet4Show();
    void borrarLabelsActualizacion();
    // A whole update, on this thread; returns when it has ended. An error that ends it goes to
    // the error report once the tab is usable again.
    void actualizarClick();

    // The pause between rows; tests put in one that does not wait.
    std::function<void(int ms)> pausa;
    // The clock of the rows' time prefix and of the registry dates.
    std::function<QDateTime()> reloj;

    QLabel* label(int n) const; // Label2 .. Label22 of this tab
    QPushButton* actualizar() const { return m_actualizar; }
    QProgressBar* progreso() const { return m_progreso; }
    QLabel* actualizando_img() const { return m_actualizandoImg; }

private:
    class Observador;

    void fila(int labelNumber, const QString& text);
    void estado(int labelNumber, bool listo);
    void repintar();
    void pasos();
    void pasosFinales();

    Enlaces m_enlaces;
    std::map<int, QLabel*> m_labels;
    QPushButton* m_actualizar;
    QProgressBar* m_progreso;
    QLabel* m_actualizandoImg;
};

} // namespace quivandra
