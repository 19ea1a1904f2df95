/*
 * Keeps the update's files in the data folder. saveDataFile replaces a file as a whole through
 * QSaveFile. The button list in btns.dat names GIF pictures under btns, and each picture is
 * fetched only when it is missing. Names from the server pass through isSafeButtonName before any
 * path or address is built from them.
 */
#include "online/stored_files.h"

#include "browser/program_values.h"
#include "online/server_addresses.h"
#include "platform/folders.h"
#include "store/text_codec.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace quivandra {

void saveDataFile(const QString& path, std::string_view text)
{
    // Unbuffered, so a short write shows at once instead of vanishing in the final flush and
    // leaving a cut file behind under the real name.
    QSaveFile file(path);
    const auto length = static_cast<qint64>(text.size());
    QString reason;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        reason = file.errorString();
    else if (file.write(text.data(), length) != length)
        reason = QStringLiteral("escritura incompleta");
    else if (!file.commit())
        reason = file.errorString();
    if (reason.isEmpty())
        return;
    // Discards the temporary file, so the file under the real name stays as it was before the
    // call.
    file.cancelWriting();
    throw std::runtime_error(QStringLiteral("No se pudo guardar el archivo %1: %2")
                                 .arg(QDir::toNativeSeparators(path), reason)
                                 .toStdString());
}

bool isSafeButtonName(std::string_view name)
{
    // ".." is refused even inside a longer name, so "a..b" is rejected as well as "../x".
    if (name.empty() || name.find("..") != std::string_view::npos)
        return false;
    for (const char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\' || ch == ':' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

QString buttonPicturePath(std::string_view name)
{
    return platform::dataFile(QStringLiteral("btns/") + fromCp1252(name) + QStringLiteral(".gif"));
}

void reloadButtons(std::vector<std::string>& buttons)
{
    buttons.clear();
    buttons = readLines(platform::dataFile(QStringLiteral("btns.dat")));
}

void downloadMissingButtons(const std::vector<std::string>& buttons, std::string_view imageHost,
    const platform::Downloader& downloader)
{
    for (const std::string& name : buttons) {
        if (!isSafeButtonName(name))
            continue;
        const QString path = buttonPicturePath(name);
        if (QFileInfo::exists(path))
            continue;
        const std::string url
            = std::string(imageHost) + "imagenes/botones/" + encodePathSegment(name) + ".gif";
        // encodePathSegment escapes every byte at or above 0x7F, so the address is plain ASCII and
        // reading it as Latin-1 changes nothing.
        downloader.downloadUrlToFile(QString::fromLatin1(url), path);
    }
}

} // namespace quivandra
