#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

namespace quivandra {

// Whether the start-up update is due, from the registry's U_act and the clock: empty, "Nunca"
// or a value that is not a date "dd/mm/yyyy" (written with `separator`) asks for one; a date
// asks for one once the third day after it has begun.
bool actualizacionPendiente(const QString& uAct, const QDateTime& now, QChar separator);

} // namespace quivandra
