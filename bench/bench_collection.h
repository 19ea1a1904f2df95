#pragma once

// A synthetic collection for the benchmarks, generated once and kept between runs.
#include "admin/generator.h"
#include "store/settings.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

namespace quivandra::bench {

// The path of a database of `cheats` cheats under $QUIVANDRA_BENCH_CACHE (default
// /tmp/quivandra-bench), generated on first use with the built-in settings.
inline QString collectionPath(int cheats)
{
    QString folder = qEnvironmentVariable("QUIVANDRA_BENCH_CACHE");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/quivandra-bench");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/coleccion-%1.fdb").arg(cheats);
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "generating %d cheats into %s ...\n", cheats, qPrintable(path));
        const QString partial = path + QStringLiteral(".part");
        QFile::remove(partial);
        admin::GenerateOptions options;
        options.cheats = cheats;
        admin::generateCollection(partial, Settings::builtIn(), options);
        QFile::rename(partial, path);
    }
    return path;
}

} // namespace quivandra::bench
