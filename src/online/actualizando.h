#pragma once

#include "online/http_client.h"

#include <QDateTime>
#include <QDialog>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QLabel;

namespace quivandra {

class TBD;
namespace platform {
class MessageBoxes;
class Registry;
} // namespace platform

// The start-up update dialog: a borderless box with a waiting animation, shown modally while
// the start-up update runs on one worker thread, and closed by itself when the worker ends.
class TActualizando final : public QDialog {
    Q_OBJECT
public:
    // What the worker uses. The user-interface thread leaves all of it alone while the dialog
    // is shown, so nothing is locked.
    struct Trabajo {
        TBD& bd;
        platform::Registry& informacion;
        std::vector<std::string>& buttons;
        platform::MessageBoxes& boxes; // the worker's error is shown on the user-interface thread
        std::function<QDateTime()> reloj = [] { return QDateTime::currentDateTime(); };
    };

    // Runs FormCreate: the worker starts before the dialog is shown.
    explicit TActualizando(Trabajo trabajo, QWidget* parent = nullptr);
    ~TActualizando() override;
    TActualizando(const TActualizando&) = delete;
    TActualizando& operator=(const TActualizando&) = delete;

    void FormCreate();
    // The worker's procedure: the start-up update. Runs on the worker thread.
    void actualizadorExecute();
    // The worker has ended: the dialog closes.
    void actualizadorFinish();
    // The dialog may close only once its worker has been marked as ended.
    bool FormCloseQuery() const;

    HttpClient& update() { return m_update; }
    QLabel* label(int n) const; // Label1, Label2, Label3, Label23
    QLabel* animacion() const { return m_animacion; }
    // The message of an error that escaped the worker, once it has ended.
    const QString& errorDelTrabajo() const { return m_error; }

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // On the user-interface thread, once the worker has ended.
    void trabajoTerminado();

    Trabajo m_trabajo;
    HttpClient m_update { ClientRole::update };
    std::thread m_actualizador;
    std::atomic<bool> m_terminado { false };
    bool m_cerrarAlMostrar = false;
    QString m_error;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QLabel* m_label23;
    QLabel* m_animacion;
};

} // namespace quivandra
