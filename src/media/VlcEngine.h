// The libVLC engine: one libVLC instance for the process, one media player
// per engine, every blocking libVLC call on a worker thread.
#pragma once

#include "media/MediaEngine.h"

// Options for the process's libVLC instance.
struct VlcOptions {
    // libVLC audio output module; empty lets libVLC choose (the program).
    // Tests pass one that needs no device.
    QString audioOutput;
};

// Creates the process's libVLC instance on first use and returns a factory
// of engines on it.
EngineFactory vlcEngineFactory(const VlcOptions& options = {});
