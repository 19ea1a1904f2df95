#include "online/version_notice.h"

#include "online/banner.h"
#include "online/http_client.h"
#include "online/server_answers.h"
#include "platform/message_boxes.h"
#include "platform/registry.h"
#include "platform/shell_opener.h"
#include "store/tbd.h"
#include "store/text_codec.h"

#include <QUrl>

#include <algorithm>

namespace quivandra {

QString mensajeNuevaVersion(const QString& newest)
{
    return QStringLiteral("Existe una nueva versión disponible para descargar de Quivandra (versión ")
        + newest + QStringLiteral("). Desea ir al sitio de descarga ahora?");
}

void avisoVersion(const AvisoVersion& con, QStringList& lineas)
{
    const std::string base = con.bd.desencriptar(con.bd.settings().updateServerCipher);
    const std::string text = normalizeLines(con.actualizador.get(base + "version.txt"));
    lineas = lineasDeRespuesta(text);
    if (!isUsableAnswer(true, con.actualizador.responseCode(), text))
        return;

    const VersionInfo version = readVersion(text);
    const std::string recorded = toCp1252(con.informacion.read(QStringLiteral("PRG_ver")));
    if (!esVersionMayor(version.version, recorded))
        return;
    if (!con.boxes.confirm(
            nullptr, QStringLiteral("Quivandra 2.1"), mensajeNuevaVersion(fromCp1252(version.version))))
        return;
    // The page is opened in the user's browser: only a web address goes there. A file without
    // its closing ";" leaves the line break on the address, which is not part of it.
    const QString address = fromCp1252(version.address).trimmed();
    if (esDireccionWeb(address))
        con.shell.open(address);
}

} // namespace quivandra
