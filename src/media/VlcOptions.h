// What the libVLC engines of a factory are made with: the audio output,
// where decoded audio goes in tests and benchmarks, and the timings of
// failure detection and reconnection.
#pragma once

#include <QString>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

class MediaEngine;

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

// Pauses before each attempt to reopen a broadcast that dropped; the last
// one repeats until the attempts give up.
inline constexpr int kReconnectPausesMs[] = {1000, 2000, 4000, 8000, 15000};
inline constexpr int kReconnectForMs = 5 * 60 * 1000;

// libVLC's read-ahead buffer (KiB) for a station's stream. The buffer keeps
// what was already played for as long as it has room, and a broadcast is
// never played back: half of the buffer files get (1 MiB) still holds half
// a minute of a 128 kbit/s station ahead of the player, and a long listen
// keeps half as much resident.
inline constexpr int kBroadcastReadAheadKiB = 512;

// The longest libVLC's start waits for the first window (holdVlcStart()).
inline constexpr int kVlcStartHoldMs = 300;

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
    // A broadcast that played counts as dropped when its connection ends or
    // nothing arrives for this long; it is then reopened after each pause of
    // the schedule in turn, for as long as the limit allows, before the
    // address counts as failed.
    int liveStallTimeoutMs = 15000;
    std::vector<int> reconnectPausesMs{std::begin(kReconnectPausesMs), std::end(kReconnectPausesMs)};
    int reconnectForMs = kReconnectForMs;
    // A broadcast's now-playing title that libVLC could not pass on (not
    // UTF-8) is read from the server directly, at most this often.
    int rawTitleRereadMs = 30000;
    // How long after a broadcast with titles starts without one from libVLC
    // the title is read from the server.
    int rawTitleWaitMs = 5000;
    // How often the sound output is tried again after it went away (a
    // sound server that restarts), for up to reconnectForMs.
    int soundOutputRetryMs = 2000;
};
