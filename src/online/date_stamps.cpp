#include "online/date_stamps.h"

#include <QLocale>

namespace quivandra {

QChar systemDateSeparator()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    for (const QChar c : format)
        if (!c.isLetter() && !c.isSpace())
            return c;
    return QLatin1Char('/');
}

QString lastUpdateStamp(const QDate& date, QChar separator)
{
    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return twoDigits(date.day()) + separator + twoDigits(date.month()) + separator
        + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString databaseVersionStamp(const QDate& date)
{
    return QStringLiteral("2.1.") + QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace quivandra
