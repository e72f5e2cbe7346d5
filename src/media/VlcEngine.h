// The libVLC engine: one libVLC instance for the process, one media player
// per engine, every blocking libVLC call on a worker thread of the engine.
//
// Playing without a sound device (tests, benchmarks): give the options a
// DecodedAudioSink. Every engine of that factory then hands its decoded
// audio to the sink instead of a device, e.g. with the tests' AudioTap:
//
//     auto tap = std::make_shared<AudioTap>();
//     EngineFactory engines = vlcEngineFactory(tap->vlcOptions());
//     ... create players with `engines` (AppContext::makeEngine) ...
//     QTRY_VERIFY_WITH_TIMEOUT(tap->nonSilentSamples(&player->engine()) > 0, 5000);
#pragma once

#include <QString>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "media/MediaEngine.h"

// Receives decoded audio in place of a sound device.
class DecodedAudioSink {
public:
    virtual ~DecodedAudioSink() = default;
    // A new engine of this sink exists (its address may be a former one's).
    virtual void engineCreated(const MediaEngine*) {}
    // Called on a libVLC thread, never after the engine's stop() returned:
    // interleaved signed 16-bit samples (count = frames x channels).
    virtual void audioDecoded(const MediaEngine* engine, const int16_t* samples, int count,
                              int channels, int rate) = 0;
};

// Pauses before each attempt to reopen a live stream that dropped; the last
// one repeats until the attempts give up.
inline constexpr int kReconnectPausesMs[] = {1000, 2000, 4000, 8000, 15000};

struct VlcOptions {
    // libVLC audio output module for the process's instance; empty lets
    // libVLC choose (the program). The first factory of the process decides.
    QString audioOutput;
    // When set, decoded audio goes here and no device is opened.
    std::shared_ptr<DecodedAudioSink> audioSink;
    // libVLC's network caching: what a live stream buffers before it sounds.
    int networkCachingMs = 400;
    // With no progress for this long while opening, buffering or playing,
    // the address counts as failed (libVLC itself has no read timeout).
    int noProgressTimeoutMs = 12000;
    // A live stream (one with no length) that played counts as dropped when
    // its connection ends or nothing arrives for this long; it is then
    // reopened after each pause of the schedule in turn, for as long as the
    // limit allows, before the address counts as failed.
    int liveStallTimeoutMs = 15000;
    std::vector<int> reconnectPausesMs{std::begin(kReconnectPausesMs), std::end(kReconnectPausesMs)};
    int reconnectForMs = 5 * 60 * 1000;
    // A now-playing title libVLC could not pass on (not UTF-8) is read from
    // the server directly, at most this often while it stays so.
    int rawTitleRereadMs = 30000;
};

// Creates the process's libVLC instance on first use (on a thread of its own)
// and returns a factory of engines on it.
EngineFactory vlcEngineFactory(const VlcOptions& options = {});

// For the program's first window: libVLC's start (loading plugins, opening
// the audio output) takes the processor from that window while it is drawn.
// After holdVlcStart(), libVLC starts at releaseVlcStart(), or at the latest
// kVlcStartHoldMs later; engines made meanwhile queue their work as usual.
inline constexpr int kVlcStartHoldMs = 300;
void holdVlcStart();
void releaseVlcStart();

// Seconds the process's libVLC instance took to create (0 until it exists);
// with the plugin cache it is a few milliseconds.
double vlcInstanceCreationSeconds();
