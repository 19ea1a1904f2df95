/*
 * Formats times as text: a clock prefix using the locale's time separator, and a compact timestamp
 * name.
 */
#include "online/time_names.h"

#include <QLocale>

namespace quivandra {

namespace {

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QChar systemTimeSeparator()
{
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Takes the first character of the short time format that is neither a letter nor a space, so
    // "HH:mm" gives ":" and "h.mm" gives ".".
    for (const QChar c : format)
        if (!c.isLetter() && !c.isSpace())
            return c;
    return QLatin1Char(':');
}

QString prefijoHora(const QTime& time, QChar separator)
{
    return twoDigits(time.hour()) + separator + twoDigits(time.minute()) + separator
        + twoDigits(time.second()) + separator + QLatin1Char(' ');
}

QString nombreMarcaTiempo(const QDateTime& moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    // Two-digit day and month, a four-digit year, two-digit minute and second, then unpadded
    // milliseconds, so the name is 13 to 15 characters long.
    return twoDigits(date.day()) + twoDigits(date.month())
        + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + twoDigits(time.minute())
        + twoDigits(time.second()) + QString::number(time.msec());
}

} // namespace quivandra
