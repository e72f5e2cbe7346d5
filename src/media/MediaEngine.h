// What plays an address: the libVLC engine in the program, a recording fake
// in the window tests. Lives on the user-interface thread; no call blocks.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "media/PlayState.h"
#include "media/EngineSettings.h"

// Why an address could not be played, for the player's own display.
enum class PlaybackFailure {
    None,
    NotFound,     // the server has no such file (404)
    Unreachable,  // refused, unknown host, server error
    NoAnswer,     // the server accepted but sent nothing in time, or stopped sending
    NotPlayable,  // the bytes are no audio we can decode
    NoSoundOutput,  // the sound server went away and did not come back in time
    ConnectionLost,  // a file's connection broke part-way and did not come back in time
    FileChanged,     // a file changed or shrank on the server while it played
};

// What the player's display shows; read after statusChanged().
struct PlaybackStatus {
    PlayState playState = PlayState::Undefined;
    PlaybackFailure failure = PlaybackFailure::None;
    int bufferingPercent = 0;
    QString title;       // the file or station name
    QString nowPlaying;  // what the stream says it plays now (its ICY title), if it says
    bool soundOutputLost = false;  // the sound server went away; waiting for it to return
    long long timeMs = 0;
    long long lengthMs = 0;  // 0 for live streams
    long long failedAtMs = 0;  // where a file stopped when it failed part-way
    bool seekable = false;
    int volume = 100;
    bool muted = false;
};

class MediaEngine : public QObject {
    Q_OBJECT
public:
    ~MediaEngine() override = default;

    // The operations the windows use.
    virtual void setUrl(const QString& url) = 0;  // replaces what plays and starts at once
    virtual QString url() const = 0;
    virtual void stop() = 0;                      // sound ends at once; playState() reads 1
    virtual PlayState playState() const = 0;
    virtual void setEnabled(bool enabled) = 0;

    // The player's own controls.
    virtual void play() = 0;   // resume after pause, or open the address again
    virtual void pause() = 0;
    virtual void seek(long long timeMs) = 0;
    virtual void setVolume(int volume) = 0;
    virtual void setMuted(bool muted) = 0;

    virtual PlaybackStatus status() const = 0;

Q_SIGNALS:
    void statusChanged();
    // seek() moved the position (the player's own seek bar, or the
    // desktop's media controls): where to, as status() already shows it.
    // Not sent when the player cannot seek and seek() did nothing.
    void seeked(long long timeMs);
};

using EngineFactory = std::function<std::unique_ptr<MediaEngine>(const EngineSettings&)>;
