#include "media/VlcFactory.h"

#include "media/VlcEngine.h"
#include "media/VlcRuntime.h"

namespace {

// Shared by a factory's copies and its engines: the last one gone ends the
// player's threads.
struct ThreadsEndWithLastOwner {
    explicit ThreadsEndWithLastOwner(VlcRuntime* runtime) : runtime(runtime) {}
    ThreadsEndWithLastOwner(const ThreadsEndWithLastOwner&) = delete;
    ThreadsEndWithLastOwner& operator=(const ThreadsEndWithLastOwner&) = delete;
    ~ThreadsEndWithLastOwner() { runtime->shutdown(kVlcShutdownBound); }
    VlcRuntime* runtime;
};

}  // namespace

EngineFactory vlcEngineFactory(const VlcOptions& options)
{
    // Start libVLC now, on its own thread, so that it is ready by the time
    // the first address comes.
    VlcRuntime& runtime = VlcRuntime::get(options.audioOutput);
    auto owner = std::make_shared<ThreadsEndWithLastOwner>(&runtime);
    return [options, owner](const PlayerSettings& settings) -> std::unique_ptr<MediaEngine> {
        return std::make_unique<VlcEngine>(*owner->runtime, options, settings, owner);
    };
}

void holdVlcStart()
{
    VlcRuntime::holdStart();
}

void releaseVlcStart()
{
    VlcRuntime::releaseStart();
}

void shutdownVlc(std::chrono::milliseconds bound)
{
    if (VlcRuntime* runtime = VlcRuntime::existing())
        runtime->shutdown(bound);
}

double vlcInstanceCreationSeconds()
{
    VlcRuntime* runtime = VlcRuntime::existing();
    return runtime ? runtime->instanceCreationSeconds() : 0;
}
