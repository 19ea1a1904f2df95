#pragma once

#include "online/version_compare.h"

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
