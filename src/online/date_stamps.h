#pragma once

#include <QChar>
#include <QDate>
#include <QString>

namespace quivandra {

// The date separator of the user's regional settings ("/" for most, "." or "-" for some).
QChar systemDateSeparator();

// U_act: day, month and year with two, two and four digits, joined by the separator.
QString lastUpdateStamp(const QDate& date, QChar separator);

// DB_ver: "2.1." followed by the month and the day, two digits each.
QString databaseVersionStamp(const QDate& date);

} // namespace quivandra
