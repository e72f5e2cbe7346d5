// libVLC's callbacks, on libVLC's threads: events of a player and its media
// become VlcEvents posted to the engine; decoded audio goes to the sink
// through the audio gate. Nothing here touches the engine itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/EngineLink.h"

struct libvlc_media_player_t;
struct libvlc_media_t;

// The callbacks' data for one attempt; lives until they are detached.
struct AttemptContext {
    std::shared_ptr<EngineLink> link;
    uint64_t generation = 0;
    uint64_t attempt = 0;
    // libVLC tells the time four times a second; the display shows whole
    // seconds, so only a new second wakes the engine.
    std::atomic<long long> lastSecondPosted{-1};
};

void attachEvents(libvlc_media_player_t* player, libvlc_media_t* media, AttemptContext* context);
void detachEvents(libvlc_media_player_t* player, libvlc_media_t* media, AttemptContext* context);

// Decoded audio to the link's sink instead of a device.
void sendAudioToSink(libvlc_media_player_t* player, EngineLink* link);
