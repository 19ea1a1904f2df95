#pragma once

#include "platform/wave_player.h"

#include <mutex>

struct ca_context;

namespace quivandra::platform {

// libcanberra plays on its own thread, so play() only hands the request over. The context is
// made on the first play; a machine without a sound device just makes every play fail.
class CanberraWavePlayer final : public WavePlayer {
public:
    CanberraWavePlayer();
    ~CanberraWavePlayer() override;
    CanberraWavePlayer(const CanberraWavePlayer&) = delete;
    CanberraWavePlayer& operator=(const CanberraWavePlayer&) = delete;

    void setFile(const QString& path) override;
    QString file() const override;
    bool play() override;

private:
    mutable std::mutex m_mutex;
    QString m_file;
    ca_context* m_context = nullptr;
};

} // namespace quivandra::platform
