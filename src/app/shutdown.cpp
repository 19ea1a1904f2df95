/*
 * Deletes every file from a dat folder except four installed ones, whose names are compared
 * without regard to case.
 */
#include "app/shutdown.h"

#include <QDir>
#include <QFile>

namespace quivandra {

void borrarImagenesTemporales(const QString& datFolder)
{
    static const QStringList kKept = {QStringLiteral("B.GIF"), QStringLiteral("INTRO.WAV"), QStringLiteral("S1.WAV"),
                                      QStringLiteral("S2.WAV")};
    const QDir dir(datFolder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            continue;
        if (kKept.contains(entry.fileName().toUpper()))
            continue;
        // A file that cannot be removed is skipped silently.
        QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace quivandra
