/*
 * Splits a file's bytes into lines, each ending at CR LF, a lone CR or a lone LF. If the file will
 * not open, it throws std::runtime_error naming the path.
 */
#include "browser/program_values.h"

#include <QFile>

#include <stdexcept>

namespace quivandra {

std::vector<std::string> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("No se puede leer " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray data = file.readAll();
    std::vector<std::string> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            continue;
        lines.emplace_back(data.constData() + start, static_cast<std::size_t>(i - start));
        // Skipping the LF of a CR LF pair keeps that LF from closing an empty line, so "a\r\nb"
        // gives "a" and "b".
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < data.size())
        lines.emplace_back(data.constData() + start, static_cast<std::size_t>(data.size() - start));
    return lines;
}

} // namespace quivandra
