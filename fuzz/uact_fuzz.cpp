// Whatever the registry holds as the date of the last update, the start-up test answers.
#include "app/startup_check.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString value = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T10:00:00"), Qt::ISODate);
    (void)quivandra::actualizacionPendiente(value, now, QLatin1Char('/'));
    (void)quivandra::actualizacionPendiente(value, now, QLatin1Char('.'));
    return 0;
}
