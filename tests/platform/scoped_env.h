/*
 * Sets or removes one environment variable for the lifetime of an object, and restores its earlier
 * state on destruction, keeping an unset variable apart from an empty one.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~ScopedEnv() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
