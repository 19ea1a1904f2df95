#pragma once

#include <QString>
#include <QStringList>

#include <string_view>

class QWidget;

namespace quivandra {

class HttpClient;
class TBD;
namespace platform {
class MessageBoxes;
class Registry;
class ShellOpener;
} // namespace platform

// Whether `newest` is greater than `recorded`, byte by byte as unsigned values; of two texts
// where one begins the other, the shorter is the smaller.
bool esVersionMayor(std::string_view newest, std::string_view recorded);

// An absolute http or https address with a host: the only kind the notice opens.
bool esDireccionWeb(const QString& address);

// The question of the notice, for the newest version's text.
QString mensajeNuevaVersion(const QString& newest);

// What the notice works with; everything belongs to the main window.
struct AvisoVersion {
    TBD& bd;
    HttpClient& actualizador;
    platform::Registry& informacion;
    platform::MessageBoxes& boxes;
    platform::ShellOpener& shell;
};

// The new-version notice: asks the server's version.txt for the newest version and, when it is
// greater than PRG_ver, offers its download page. The normalised answer is left in `lineas`.
// Errors reach the caller, which drops them.
void avisoVersion(const AvisoVersion& con, QStringList& lineas);

} // namespace quivandra
