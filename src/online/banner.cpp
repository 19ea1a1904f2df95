/*
 * Drives the header banner. publicidad.html is fetched from the deciphered update server address,
 * saved as hp.thp and shown from that file; at start-up, any throw brings up a one-picture
 * fallback page instead. A timer repeats the fetch, and every picture the viewer asks for is
 * downloaded into a timestamp-named file under dat and handed back as bytes.
 */
#include "online/banner.h"

#include "online/http_client.h"
#include "online/server_answers.h"
#include "online/stored_files.h"
#include "online/date_stamps.h"
#include "platform/folders.h"
#include "store/tbd.h"
#include "store/text_codec.h"
#include "viewer/html_viewer.h"

#include <QCursor>
#include <QFile>
#include <QFont>
#include <QTimer>

namespace quivandra {

namespace {

QString escapedAttribute(const QString& value)
{
    // toHtmlEscaped covers &, <, > and the double quote that closes the attribute.
    return value.toHtmlEscaped();
}

} // namespace

// An empty text splits into one empty piece, which the check below removes, so the list is empty.
// A text not ending in CR LF keeps its last line.
QStringList lineasDeRespuesta(std::string_view normalizedText)
{
    QStringList lines = fromCp1252(normalizedText).split(QStringLiteral("\r\n"));
    // Every line ends with CR LF, so the split leaves one empty piece after the last.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString publicidadAlternativa(const QString& siteHome, const QString& picturePath)
{
    QString home = siteHome;
    // Only one final slash is dropped, so a home address ending in two slashes keeps one.
    if (home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return QStringLiteral("<html><body><center><a href=\"") + escapedAttribute(home)
        + QStringLiteral("\"><img src=\"") + escapedAttribute(picturePath)
        + QStringLiteral("\" align=\"top\" alt=\"QUIVANDRA\" /></a></center></body></html>");
}

Publicidad::Publicidad(TBD& bd, HttpClient& actualizador, HtmlViewer& publicidad, QObject* parent)
    : QObject(parent)
    , reloj([] { return QDateTime::currentDateTime(); })
    , m_bd(bd)
    , m_actualizador(actualizador)
    , m_publicidad(publicidad)
    , m_timer(new QTimer(this))
{
    m_publicidad.document()->setDocumentMargin(0);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    m_publicidad.setFont(font);
    m_publicidad.document()->setDefaultFont(font);
    QPalette pal = m_publicidad.palette();
    pal.setColor(QPalette::Link, Qt::white);
    pal.setColor(QPalette::LinkVisited, Qt::white);
    m_publicidad.setPalette(pal);
    // Routes each picture a loaded page names through publicidadImageRequest.
    m_publicidad.setPictureRequest([this](const QString& source) { return publicidadImageRequest(source); });

    m_timer->setObjectName(QStringLiteral("actualizador_publicidad"));
    m_timer->setInterval(kIntervaloMs);
    connect(m_timer, &QTimer::timeout, this, &Publicidad::actualizador_publicidadTimer);
    m_timer->start();
}

std::string Publicidad::descargarPagina()
{
    // The base address is deciphered for each request and not kept.
    const std::string base = m_bd.desencriptar(m_bd.settings().updateServerCipher);
    // The answer is normalised before it is both saved and returned, so hp.thp and the lines given
    // to cargarPublicidad hold the same text.
    const std::string text = normalizeLines(m_actualizador.get(base + "publicidad.html"));
    saveDataFile(platform::dataFile(QStringLiteral("hp.thp")), text);
    return text;
}

void Publicidad::mostrarArchivo()
{
    m_publicidad.loadFile(platform::dataFile(QStringLiteral("hp.thp")));
    m_publicidad.repaint();
}

void Publicidad::cargarPublicidad(QStringList& lineas)
{
    // lineas is assigned before the file is shown, so a failure while showing still leaves it
    // filled even though the fallback page appears.
    try {
        lineas = lineasDeRespuesta(descargarPagina());
        mostrarArchivo();
    } catch (...) {
        m_publicidad.loadText(publicidadAlternativa(QString::fromStdString(m_bd.settings().siteHome),
            platform::dataFile(QStringLiteral("dat/b.gif"))));
    }
    m_publicidad.repaint();
}

void Publicidad::actualizador_publicidadTimer()
{
    try {
        // Downloading first means a failed fetch throws before the viewer is emptied, and the page
        // already shown stays.
        descargarPagina();
        m_publicidad.loadText(QString());
        mostrarArchivo();
        // Laid out anew and the pointer put back where it is, so its shape over the banner
        // matches the new page.
        m_publicidad.document()->adjustSize();
        m_publicidad.viewport()->update();
        QCursor::setPos(QCursor::pos());
    } catch (...) {
    }
}

std::optional<QByteArray> Publicidad::publicidadImageRequest(const QString& source)
{
    const QString path = platform::dataFile(QStringLiteral("dat/") + nombreMarcaTiempo(reloj()));
    try {
        // A failed download is swallowed here; the file checks below alone decide whether bytes
        // are returned.
        m_bd.DownloadURL_NOCache(source, path);
    } catch (...) {
    }
    QFile file(path);
    // A missing or unopenable file, or a read error below, gives nothing.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace quivandra
