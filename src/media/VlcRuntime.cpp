#include "media/VlcRuntime.h"

#include <atomic>

namespace {

std::atomic<VlcRuntime*> theRuntime{nullptr};

}  // namespace

VlcRuntime& VlcRuntime::get(const QString& audioOutput)
{
    // Never destroyed: no part of the player runs in a static destructor.
    static VlcRuntime* runtime = [&] {
        auto* made = new VlcRuntime(audioOutput);
        theRuntime.store(made);
        return made;
    }();
    runtime->vlc_.start();
    return *runtime;
}

VlcRuntime* VlcRuntime::existing()
{
    return theRuntime.load();
}

VlcRuntime::VlcRuntime(const QString& audioOutput)
    : vlc_(audioOutput.toStdString(), threads_, log_)
{
}

void VlcRuntime::shutdown(std::chrono::milliseconds bound)
{
    // The instance itself stays: releasing it unloads libVLC's plugins,
    // whose own leftovers would then show up as leaks of unknown origin, and
    // a thread left past the bound would have it pulled from under it.
    vlc_.holdRenewals(true);  // no renewal starts a thread meanwhile
    VlcInstance::releaseStart();
    threads_.joinAll(bound);
    vlc_.holdRenewals(false);
}
