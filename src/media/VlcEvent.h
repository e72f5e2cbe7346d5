#pragma once

#include <QString>
#include <cstdint>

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
