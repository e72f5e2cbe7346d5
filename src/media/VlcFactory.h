// Making libVLC engines, and the process-wide steps around them: holding
// libVLC's start back for the first window, and ending the player's threads.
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

#include <chrono>

#include "media/MediaEngine.h"
#include "media/VlcOptions.h"

// Starts the process's libVLC instance (on a thread of its own) and returns
// a factory of engines on it. When the last copy of every factory and the
// last engine are gone, the player's threads are joined, as by shutdownVlc().
// Factories and engines are made and dropped on the user-interface thread.
EngineFactory vlcEngineFactory(const VlcOptions& options = {});

// For the program's first window: libVLC's start (loading plugins, opening
// the audio output) takes the processor from that window while it is drawn.
// After holdVlcStart(), libVLC starts at releaseVlcStart(), or at the latest
// kVlcStartHoldMs later; engines made meanwhile queue their work as usual.
void holdVlcStart();
void releaseVlcStart();

// Joins every thread of the players (workers, title reads, libVLC's start)
// once the engines are gone; a thread still inside libVLC after `bound` is
// left to the end of the process. For main(), after the windows.
inline constexpr std::chrono::milliseconds kVlcShutdownBound{800};
void shutdownVlc(std::chrono::milliseconds bound = kVlcShutdownBound);

// Seconds the process's libVLC instance took to create (0 until it exists);
// with the plugin cache it is a few milliseconds.
double vlcInstanceCreationSeconds();

// Once no engine holds a libVLC player, libVLC's instance is released, so
// that everything libVLC loaded for what played goes back to the system
// (for the program: what the start sound loaded, once the splash is gone),
// and a new one is made. Engines asking for a player meanwhile wait for it.
void renewVlcWhenUnused();

// How many libVLC instances the process made: 1 after the start, one more
// for each renewal.
int vlcInstancesMade();
// How many libVLC players exist now, on any instance.
int vlcPlayersAlive();
