#include "app/startup_check.h"

#include <QRegularExpression>

namespace quivandra {

bool actualizacionPendiente(const QString& uAct, const QDateTime& now, QChar separator)
{
    if (uAct.isEmpty() || uAct == QLatin1String("Nunca"))
        return true;
    const QString sep = QRegularExpression::escape(QString(separator));
    static thread_local QString lastSep;
    static thread_local QRegularExpression pattern;
    if (lastSep != sep) {
        pattern = QRegularExpression(QStringLiteral("^(\\d{1,2})%1(\\d{1,2})%1(\\d{4})$").arg(sep));
        lastSep = sep;
    }
    const auto m = pattern.match(uAct);
    const QDate date = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt())
                                    : QDate();
    // A value the program could not have written would otherwise stop the start-up before the
    // list is loaded, every time: take it as "no update yet".
    if (!date.isValid())
        return true;
    // Compared on the wall clock: due once the third day after the update has begun.
    const QDate third = date.addDays(3);
    return now.date() > third || (now.date() == third && now.time() > QTime(0, 0));
}

} // namespace quivandra
