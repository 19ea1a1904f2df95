#pragma once

#include <QString>

namespace quivandra::platform {

// Plays one current wave file in the background, not looped; starting a sound stops the one
// still playing. Every failure (no sound device, missing or bad file) is swallowed.
class WavePlayer {
public:
    virtual ~WavePlayer() = default;

    virtual void setFile(const QString& path) = 0;
    virtual QString file() const = 0;

    // Returns at once; true when the sound was handed to the system.
    virtual bool play() = 0;
};

} // namespace quivandra::platform
