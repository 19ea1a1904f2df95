#pragma once

#include "browser/program_values.h"
#include "platform/services.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace quivandra {

class CheatTab;
class HtmlViewer;
class HttpClient;
class ListTab;
class Publicidad;
class RecommendedTab;
class TBD;
class UpdateTab;

// The main window: header, banner, the four tabs, and the start-up sequence and shut-down.
class TPrincipal final : public QWidget {
    Q_OBJECT
public:
    TPrincipal(TBD& bd, platform::Services services, QWidget* parent = nullptr);
    ~TPrincipal() override;

    enum class Arranque {
        Completo,   // every step ran
        Detenido,   // an unguarded step failed: reported, the window opens with what was prepared
        Fatal,      // the fatal message was shown: the program ends without showing the window
    };
    // The start-up sequence.
    Arranque FormCreate();
    void ErrorIrrecuperable();
    // The application's default error report: a message box with the error's text.
    void informarError(const QString& text);

    void escribirInfoRegistro();
    void instanciasInstanceCreated();
    void Label23Click();
    void refrescadorTimer();
    // Deletes every file of the data folder's "dat" except the four installed ones.
    void FormClose();

    // The start-up update behind its dialog, the banner, and the new-version notice.
    void ejecutarActualizacionInicial();
    void cargarPublicidadInicial();
    void ejecutarAvisoVersion();
    // The start-up sequence calls these; they run the steps above, and a test may put a step
    // of its own in their place.
    std::function<void(TPrincipal&)> actualizacionInicial;
    std::function<void(TPrincipal&)> cargarPublicidad;
    std::function<void(TPrincipal&)> avisoVersion;
    // The clock of the start-up update test and of both updates' registry dates (tests set
    // their own instant).
    std::function<QDateTime()> reloj;

    ProgramValues& valores() { return m_values; }
    TBD& bd() { return m_bd; }
    const platform::Services& services() const { return m_services; }
    ListTab* listTab() const { return m_listTab; }
    QTabWidget* paginas() const { return m_paginas; }
    QWidget* tabSheet(int n) const;
    QPushButton* actualizar() const;
    UpdateTab* updateTab() const { return m_tabSheet4; }
    RecommendedTab* recommendedTab() const { return m_tabSheet2; }
    Publicidad* banner() const { return m_banner; }
    HttpClient& actualizador() { return *m_actualizador; }
    QTimer* refrescador() const { return m_refrescador; }
    CheatTab* cheatTab() const { return m_cheatTab; }
    HtmlViewer* publicidad() const { return m_publicidad; }
    HtmlViewer* recomendadoshtml() const { return m_recomendadoshtml; }
    QLabel* label13() const;
    // The replies of the update server (start-up steps 14 and 17).
    QStringList& respuestas() { return m_respuestas; }
    QString httpUser() const { return m_httpUser; }
    QString httpPassword() const { return m_httpPassword; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildPages();

    TBD& m_bd;
    platform::Services m_services;
    ProgramValues m_values;
    QStringList m_respuestas;
    QString m_httpUser;
    QString m_httpPassword;

    QTabWidget* m_paginas = nullptr;
    ListTab* m_listTab = nullptr;
    std::unique_ptr<HttpClient> m_actualizador;
    QWidget* m_tabSheet1 = nullptr;
    RecommendedTab* m_tabSheet2 = nullptr;
    QWidget* m_tabSheet5 = nullptr;
    UpdateTab* m_tabSheet4 = nullptr;
    CheatTab* m_cheatTab = nullptr;
    HtmlViewer* m_publicidad = nullptr;
    HtmlViewer* m_recomendadoshtml = nullptr;
    Publicidad* m_banner = nullptr;
    QTimer* m_refrescador = nullptr;
};

// The text of the fatal error message.
QString mensajeErrorIrrecuperable();
// Shown instead when another program's engine keeps the database from this one.
QString mensajeColeccionEnUso();
// The legal notice of the update tab.
QString avisoLegal();

} // namespace quivandra
