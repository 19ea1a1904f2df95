#pragma once

#include "platform/message_boxes.h"
#include "platform/shell_opener.h"
#include "platform/wave_player.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace quivandra::test {

// Stand-ins for what leaves the machine or waits for a person: each records its calls.

class RecordingShellOpener final : public platform::ShellOpener {
public:
    void open(const QString& address) override { opened.append(address); }

    QStringList opened;
};

// Thread-safe: the update worker may play sounds while a test reads the record.
class RecordingWavePlayer final : public platform::WavePlayer {
public:
    void setFile(const QString& path) override;
    QString file() const override;
    bool play() override; // records the current file; answers playResult

    QStringList filesSet() const;
    QStringList played() const;
    void setPlayResult(bool result);

private:
    mutable std::mutex m_mutex;
    QString m_file;
    QStringList m_filesSet;
    QStringList m_played;
    bool m_playResult = true;
};

class RecordingMessageBoxes final : public platform::MessageBoxes {
public:
    enum class Kind { Error, Confirm };
    struct Box {
        Kind kind;
        QWidget* parent;
        QString title;
        QString text;
    };

    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text) override;

    QList<Box> shown;
    bool confirmAnswer = true; // what the user "clicks" in a Yes/No box: true is Yes
};

} // namespace quivandra::test
