// What an engine shares with its worker and with libVLC's callbacks: the
// events they report, queued for the user-interface thread, the generation
// of the address the windows want now, and the gate of decoded audio.
// Outlives the engine until the worker has released the player.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "media/AudioGate.h"
#include "media/VlcEvent.h"

class DecodedAudioSink;
class MediaEngine;
class QObject;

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
