#pragma once

#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace quivandra::test {

// A printer that writes an A4 PDF file: what a print test prints on in place of paper.
inline std::unique_ptr<QPrinter> pdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

// The output of one poppler tool (pdftotext, pdfinfo) run on a file; empty when it fails.
inline QString popplerOutput(const QString& tool, QStringList arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString pdfText(const QString& path)
{
    return popplerOutput(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
}

inline int pdfPages(const QString& path)
{
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), { path });
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

} // namespace quivandra::test
