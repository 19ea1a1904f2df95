#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QTimer;

namespace quivandra {

class HtmlViewer;
class HttpClient;
class TBD;

// The lines of a normalised server answer, as the start-up list of lines holds them.
QStringList lineasDeRespuesta(std::string_view normalizedText);

// The one-picture page the banner shows when the server's cannot be had. Both values are
// escaped for their attributes; a final "/" of the home address is dropped.
QString publicidadAlternativa(const QString& siteHome, const QString& picturePath);

// The banner `publicidad` in the main window's header: loaded at start-up, refreshed by its
// timer, and the picture requests of both server pages (banner and recommended).
class Publicidad final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervaloMs = 180000;

    // The timer starts at once: the first refresh comes one interval after the window is built.
    Publicidad(TBD& bd, HttpClient& actualizador, HtmlViewer& publicidad, QObject* parent = nullptr);

    // Start-up step 14: the server's banner page, kept as hp.thp, or else the fallback banner.
    // The normalised answer is left in `lineas`.
    void cargarPublicidad(QStringList& lineas);
    // Refreshes the banner from the server; a failure is dropped and keeps what was shown
    // unless it came after the viewer was emptied.
    void actualizador_publicidadTimer();
    // Downloads the picture to a new file of "dat" named after this moment and gives its
    // bytes; nothing when no file came, so that the viewer reads the source as a local file.
    std::optional<QByteArray> publicidadImageRequest(const QString& source);

    QTimer* actualizador_publicidad() const { return m_timer; }
    // The moment that names a picture file (tests fix it).
    std::function<QDateTime()> reloj;

private:
    // Fetches publicidad.html, keeps it as hp.thp and gives the normalised text.
    std::string descargarPagina();
    void mostrarArchivo();

    TBD& m_bd;
    HttpClient& m_actualizador;
    HtmlViewer& m_publicidad;
    QTimer* m_timer;
};

} // namespace quivandra
