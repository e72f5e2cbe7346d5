/*
 * Hands out makers of VlcEngine and thin calls on the one shared libVLC runtime. The factory gets
 * the runtime once and takes a lease on it; each engine it makes is handed that same lease. The
 * query functions report 0 while no runtime exists, and starting is held and released through
 * VlcInstance.
 */
#include "media/VlcFactory.h"

#include "media/RuntimeLease.h"
#include "media/VlcEngine.h"
#include "media/VlcRuntime.h"

EngineFactory vlcEngineFactory(const VlcOptions& options)
{
    // Start libVLC now, on its own thread, so that it is ready by the time
    // the first address comes.
    VlcRuntime& runtime = VlcRuntime::get(options.audioOutput);
    auto lease = RuntimeLease::of(runtime);
    // The lease is captured by value, so the factory and every engine it makes share it.
    return [options, lease](const EngineSettings& settings) -> std::unique_ptr<MediaEngine> {
        return std::make_unique<VlcEngine>(lease->runtime(), options, settings, lease);
    };
}

void holdVlcStart()
{
    VlcInstance::holdStart();
}

void releaseVlcStart()
{
    VlcInstance::releaseStart();
}

void shutdownVlc(std::chrono::milliseconds bound)
{
    // Acts only on a runtime already made; with none, there is nothing to shut down.
    if (VlcRuntime* runtime = VlcRuntime::existing())
        runtime->shutdown(bound);
}

double vlcInstanceCreationSeconds()
{
    VlcRuntime* runtime = VlcRuntime::existing();
    // With no runtime yet, this reports 0 seconds, as the counts below report 0.
    return runtime ? runtime->vlc().creationSeconds() : 0;
}

void renewVlcWhenUnused()
{
    if (VlcRuntime* runtime = VlcRuntime::existing())
        runtime->vlc().renewWhenUnused();
}

int vlcInstancesMade()
{
    VlcRuntime* runtime = VlcRuntime::existing();
    return runtime ? runtime->vlc().made() : 0;
}

int vlcPlayersAlive()
{
    VlcRuntime* runtime = VlcRuntime::existing();
    return runtime ? runtime->vlc().playersAlive() : 0;
}
