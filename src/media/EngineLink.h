// What an engine shares with its worker and with libVLC's callbacks: the
// events they report, queued for the user-interface thread, the generation
// of the address the windows want now, and the gate of decoded audio.
// Outlives the engine until the worker has released the player.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "media/MediaEngine.h"

class DecodedAudioSink;
class QObject;

// What a libVLC callback or the worker tells the user-interface side.
struct VlcEvent {
    enum Kind {
        ItemStarted,   // the worker started one candidate (value: 1 for a playlist entry)
        Opening,
        Buffering,     // number: percent
        Playing,
        Paused,
        EndReached,
        Error,
        Time,          // value: ms
        Length,        // value: ms
        Seekable,      // value: 0 or 1
        AudioTrack,    // an audio stream was found
        MetaChanged,   // value: 1 when the now-playing title changed
        Title,         // text: the media's title
        NowPlaying,    // text: the stream's now-playing title
        Exhausted,     // no candidate left to try
        AudioOutputLost,  // the sound output went away
        // A file's byte source (HttpFileSource); of the generation, not of one attempt.
        SourceAnswered,
        SourceBroke,
        SourceResumed,
        SourceComplete,
        SourceFailed,  // value: the PlaybackFailure
    };
    uint64_t generation = 0;
    uint64_t item = 0;  // the attempt's number (AttemptLog)
    Kind kind = ItemStarted;
    double number = 0;
    long long value = 0;
    QString text;

    static VlcEvent of(uint64_t generation, uint64_t item, Kind kind)
    {
        VlcEvent event;
        event.generation = generation;
        event.item = item;
        event.kind = kind;
        return event;
    }
};

// Decoded audio reaches the sink only while the gate is open, and closing
// it waits for a sink call in progress: after close() returns, the sink is
// not called again until the worker opens the gate for a wanted generation.
class AudioGate {
public:
    // Worker: opens only if `generation` is still the one wanted.
    void openFor(uint64_t generation, const std::atomic<uint64_t>& wanted)
    {
        std::lock_guard lock(mutex_);
        if (wanted.load() == generation)
            open_ = true;
    }
    void close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    template <typename Deliver>
    void pass(Deliver&& deliver)
    {
        std::lock_guard lock(mutex_);
        if (open_)
            deliver();
    }

private:
    std::mutex mutex_;
    bool open_ = false;
};

struct EngineLink {
    std::atomic<uint64_t> generation{0};  // the address the windows want now
    AudioGate audio;
    std::shared_ptr<DecodedAudioSink> sink;
    const MediaEngine* key = nullptr;  // what the sink knows the engine by

    // From any thread: queues the event and wakes the engine once.
    void post(VlcEvent event);
    // Engine: what was queued since the last call.
    std::deque<VlcEvent> take();
    // The engine, woken by its takeEvents() slot.
    void attach(QObject* engine);
    void detach();  // the engine is going: nothing more is queued

private:
    std::mutex mutex_;
    QObject* engine_ = nullptr;
    std::deque<VlcEvent> events_;
    bool wakePending_ = false;
};
