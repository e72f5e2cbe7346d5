#include "media/VlcFactory.h"

#include "media/VlcEngine.h"
#include "media/VlcRuntime.h"

namespace {

// Shared by every factory of the process, their copies and their engines:
// the last one gone ends the player's threads. One per process, because the
// threads belong to the one libVLC runtime: a factory of its own would end
// the workers of another factory's engines that still play.
struct ThreadsEndWithLastOwner {
    explicit ThreadsEndWithLastOwner(VlcRuntime* runtime) : runtime(runtime) {}
    ThreadsEndWithLastOwner(const ThreadsEndWithLastOwner&) = delete;
    ThreadsEndWithLastOwner& operator=(const ThreadsEndWithLastOwner&) = delete;
    ~ThreadsEndWithLastOwner() { runtime->shutdown(kVlcShutdownBound); }
    VlcRuntime* runtime;
};

std::shared_ptr<ThreadsEndWithLastOwner> threadsOwner(VlcRuntime& runtime)
{
    // Never destroyed: nothing of the player runs in a static destructor.
    static auto* current = new std::weak_ptr<ThreadsEndWithLastOwner>;
    if (auto owner = current->lock())
        return owner;
    auto owner = std::make_shared<ThreadsEndWithLastOwner>(&runtime);
    *current = owner;
    return owner;
}

}  // namespace

EngineFactory vlcEngineFactory(const VlcOptions& options)
{
    // Start libVLC now, on its own thread, so that it is ready by the time
    // the first address comes.
    VlcRuntime& runtime = VlcRuntime::get(options.audioOutput);
    auto owner = threadsOwner(runtime);
    return [options, owner](const EngineSettings& settings) -> std::unique_ptr<MediaEngine> {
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

void renewVlcWhenUnused()
{
    if (VlcRuntime* runtime = VlcRuntime::existing())
        runtime->renewWhenUnused();
}

int vlcInstancesMade()
{
    VlcRuntime* runtime = VlcRuntime::existing();
    return runtime ? runtime->instancesMade() : 0;
}

int vlcPlayersAlive()
{
    VlcRuntime* runtime = VlcRuntime::existing();
    return runtime ? runtime->playersAlive() : 0;
}
