/*
 * Records calls made on the wave player and message box interfaces so tests can inspect them
 * afterwards. The wave player keeps its current file, every path set and every file played under
 * one mutex; the message boxes append to a public list without locking and confirm replies with
 * confirmAnswer.
 */
#include "support/recorders.h"

namespace quivandra::test {

void RecordingWavePlayer::setFile(const QString& path)
{
    const std::lock_guard lock(m_mutex);
    m_file = path;
    m_filesSet.append(path);
}

QString RecordingWavePlayer::file() const
{
    const std::lock_guard lock(m_mutex);
    return m_file;
}

bool RecordingWavePlayer::play()
{
    const std::lock_guard lock(m_mutex);
    // Logged even when m_playResult is false, so a failed play still shows in played().
    m_played.append(m_file);
    return m_playResult;
}

QStringList RecordingWavePlayer::filesSet() const
{
    const std::lock_guard lock(m_mutex);
    return m_filesSet;
}

QStringList RecordingWavePlayer::played() const
{
    const std::lock_guard lock(m_mutex);
    return m_played;
}

void RecordingWavePlayer::setPlayResult(bool result)
{
    const std::lock_guard lock(m_mutex);
    m_playResult = result;
}

void RecordingMessageBoxes::error(QWidget* parent, const QString& title, const QString& text)
{
    shown.append({Kind::Error, parent, title, text});
}

bool RecordingMessageBoxes::confirm(QWidget* parent, const QString& title, const QString& text)
{
    shown.append({Kind::Confirm, parent, title, text});
    return confirmAnswer;
}

} // namespace quivandra::test
