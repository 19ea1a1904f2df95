#pragma once

#include "platform/shell_opener.h"

namespace quivandra::platform {

// Hands the address to the desktop (xdg-open and friends).
class DesktopShellOpener final : public ShellOpener {
public:
    void open(const QString& address) override;
};

} // namespace quivandra::platform
