// What the libVLC engines of a factory are made with: the audio output,
// where decoded audio goes in tests and benchmarks, and the timings of
// failure detection and reconnection.
#pragma once

#include <QString>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "media/HttpFileSource.h"
#include "media/PlaybackPolicy.h"

class DecodedAudioSink;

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
    // When an address counts as failed, a station as stalled, and when what
    // dropped is tried again (PlaybackPolicy).
    PlaybackTiming timing;
    // A file on demand over http is read by byte (HttpFileSource): its
    // connection's timeouts and read-ahead.
    HttpFileSource::Timing fileSource;
    // What libVLC itself reads ahead of such a file (KiB), besides the
    // source's buffer: without a limit it would pull a whole surah into
    // memory at once.
    int fileReadAheadKiB = 256;
    // A broadcast's now-playing title that libVLC could not pass on (not
    // UTF-8) is read from the server directly, at most this often.
    int rawTitleRereadMs = 30000;
    // How long after a broadcast with titles starts without one from libVLC
    // the title is read from the server.
    int rawTitleWaitMs = 5000;
};
