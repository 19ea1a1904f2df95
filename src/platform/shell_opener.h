#pragma once

#include <QString>

namespace quivandra::platform {

// Opens an address (web page, file address) with the user's default handler.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;

    // The result is not reported: callers go on whether or not something opened.
    virtual void open(const QString& address) = 0;
};

} // namespace quivandra::platform
