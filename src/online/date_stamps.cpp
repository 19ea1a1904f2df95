/*
 * Formats dates and times as zero-padded digit strings for update stamps, version text, row
 * prefixes and picture file names. The separators come from the current QLocale short formats.
 */
#include "online/date_stamps.h"

#include <QLocale>

namespace quivandra {

namespace {

// The first character of a regional format that is neither a field letter nor a blank.
QChar separatorOf(const QString& format, QChar fallback)
{
    // The first character that is neither a letter nor a blank wins, so "dd.MM.yyyy" gives '.'; a
    // format with none gives the fallback.
    for (const QChar c : format)
        if (!c.isLetter() && !c.isSpace())
            return c;
    return fallback;
}

QString digits(int n, int width)
{
    // Zero-padded to at least width digits; a wider number is not cut.
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

} // namespace

QChar systemDateSeparator()
{
    return separatorOf(QLocale().dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
}

QChar systemTimeSeparator()
{
    return separatorOf(QLocale().timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

QString lastUpdateStamp(const QDate& date, QChar separator)
{
    return digits(date.day(), 2) + separator + digits(date.month(), 2) + separator + digits(date.year(), 4);
}

QString databaseVersionStamp(const QDate& date)
{
    return QStringLiteral("2.1.") + digits(date.month(), 2) + digits(date.day(), 2);
}

QString prefijoHora(const QTime& time, QChar separator)
{
    return digits(time.hour(), 2) + separator + digits(time.minute(), 2) + separator + digits(time.second(), 2)
        + separator + QLatin1Char(' ');
}

QString nombreMarcaTiempo(const QDateTime& moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    // The milliseconds are not padded, so 5 ms adds one character and 50 ms adds two, and names
    // vary in length.
    return digits(date.day(), 2) + digits(date.month(), 2) + digits(date.year(), 4) + digits(time.minute(), 2)
        + digits(time.second(), 2) + QString::number(time.msec());
}

} // namespace quivandra
