// Where decoded audio goes in place of a sound device: the tests hear what
// an engine plays through it, and the benchmarks measure it.
#pragma once

#include <cstdint>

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
