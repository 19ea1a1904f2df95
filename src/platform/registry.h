#pragma once

#include <QString>

namespace quivandra::platform {

// The per-user key "Quivandra" with its string values.
class Registry {
public:
    virtual ~Registry() = default;

    // A missing key, a missing value or one that cannot be read gives the empty text.
    virtual QString read(const QString& name) const = 0;

    // Creates the key when missing. Throws std::runtime_error when the value cannot be stored.
    virtual void write(const QString& name, const QString& value) = 0;
};

} // namespace quivandra::platform
