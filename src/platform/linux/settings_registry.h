#pragma once

#include "platform/registry.h"

namespace quivandra::platform {

// The key is the group "Quivandra" of an INI file in the user's config folder
// ($XDG_CONFIG_HOME/Quivandra/Quivandra.ini). Every call opens the file again, so values
// written by another copy of the program are seen at once.
class SettingsRegistry final : public Registry {
public:
    SettingsRegistry();
    explicit SettingsRegistry(QString iniPath);

    QString read(const QString& name) const override;
    void write(const QString& name, const QString& value) override;

    const QString& filePath() const { return m_path; }

    static QString defaultFilePath();

private:
    QString m_path;
};

} // namespace quivandra::platform
