#include "platform/linux/settings_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>
#include <utility>

namespace quivandra::platform {

namespace {

QString keyOf(const QString& name)
{
    return QStringLiteral("Quivandra/") + name;
}

std::runtime_error writeError(const QString& name, const QString& path)
{
    return std::runtime_error(
        QStringLiteral("No se pudo guardar el valor \"%1\" del registro en %2.")
            .arg(name, QDir::toNativeSeparators(path))
            .toStdString());
}

} // namespace

SettingsRegistry::SettingsRegistry() : m_path(defaultFilePath()) {}

SettingsRegistry::SettingsRegistry(QString iniPath) : m_path(std::move(iniPath)) {}

QString SettingsRegistry::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quivandra/Quivandra.ini");
}

QString SettingsRegistry::read(const QString& name) const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    const QVariant value = settings.value(keyOf(name));
    // Only string values count; anything else (a hand-edited list, say) reads as empty.
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString();
}

void SettingsRegistry::write(const QString& name, const QString& value)
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        throw writeError(name, m_path);
    QSettings settings(m_path, QSettings::IniFormat);
    const QVariant previous = settings.value(keyOf(name));
    settings.setValue(keyOf(name), value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        // QSettings keeps unsaved changes in a cache shared by the whole process: put back
        // what the file holds, so that no later read sees a value that was never stored.
        previous.isValid() ? settings.setValue(keyOf(name), previous) : settings.remove(keyOf(name));
        settings.sync();
        throw writeError(name, m_path);
    }
}

} // namespace quivandra::platform
