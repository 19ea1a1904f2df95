#include "platform/linux/canberra_wave_player.h"

#include <QFileInfo>

#include <canberra.h>

namespace quivandra::platform {

namespace {
// One id for all our sounds, so cancelling it stops whatever we still play.
constexpr uint32_t soundId = 1;
} // namespace

CanberraWavePlayer::CanberraWavePlayer() = default;

CanberraWavePlayer::~CanberraWavePlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraWavePlayer::setFile(const QString& path)
{
    const std::lock_guard lock(m_mutex);
    m_file = path;
}

QString CanberraWavePlayer::file() const
{
    const std::lock_guard lock(m_mutex);
    return m_file;
}

bool CanberraWavePlayer::play()
{
    const std::lock_guard lock(m_mutex);
    if (!m_context) {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return false;
        }
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Quivandra", nullptr);
    }
    ca_context_cancel(m_context, soundId);
    // A missing file sounds the desktop's default event, as a missing sound does elsewhere.
    if (m_file.isEmpty() || !QFileInfo::exists(m_file))
        return ca_context_play(m_context, soundId, CA_PROP_EVENT_ID, "bell", nullptr)
               == CA_SUCCESS;
    const QByteArray path = QFile::encodeName(m_file);
    return ca_context_play(m_context, soundId, CA_PROP_MEDIA_FILENAME, path.constData(), nullptr)
           == CA_SUCCESS;
}

} // namespace quivandra::platform
