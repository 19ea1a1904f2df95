#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace quivandra {

// The date separator of the user's regional settings ("/" for most, "." or "-" for some).
QChar systemDateSeparator();

// The time separator of the user's regional settings (":" for most).
QChar systemTimeSeparator();

// U_act: day, month and year with two, two and four digits, joined by the separator.
QString lastUpdateStamp(const QDate& date, QChar separator);

// DB_ver: "2.1." followed by the month and the day, two digits each.
QString databaseVersionStamp(const QDate& date);

// The prefix of an update tab row: hours, minutes and seconds, two digits each, each followed
// by the separator, then one blank ("14:04:00: ").
QString prefijoHora(const QTime& time, QChar separator);

// A downloaded picture's file name: day, month, year, minute, second and the milliseconds
// without leading zeros ("ddmmyyyynnssz"). The hour is left out, as the names always were.
QString nombreMarcaTiempo(const QDateTime& moment);

} // namespace quivandra
