#pragma once

#include <QString>

#include <chrono>

namespace quivandra::platform {

struct DownloadTimeouts {
    std::chrono::seconds connect{30};
    // A transfer slower than one byte a second for this long is given up.
    std::chrono::seconds stalled{60};
};

// Plain GET downloads over http or https; any other scheme is refused and redirections are
// not followed. Files are written under a temporary name and renamed into place, so a
// download never leaves a half-written file under the target name.
class Downloader final {
public:
    explicit Downloader(DownloadTimeouts timeouts = {});

    // The URL-to-file download: true when a 2xx answer arrived whole and was saved. Any
    // failure, an error status included, leaves no file under that name.
    bool downloadUrlToFile(const QString& url, const QString& path) const;

    // Fetches past every cache and saves the body whatever the status. When the address
    // cannot be opened nothing is written and an existing file stays; a transfer that breaks
    // after the answer began saves what arrived. Throws std::runtime_error when the file
    // cannot be saved.
    void downloadNoCache(const QString& url, const QString& path) const;

private:
    DownloadTimeouts m_timeouts;
};

} // namespace quivandra::platform
