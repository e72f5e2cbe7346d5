#include "media/RuntimeLease.h"

#include "media/VlcFactory.h"
#include "media/VlcRuntime.h"

std::shared_ptr<RuntimeLease> RuntimeLease::of(VlcRuntime& runtime)
{
    // Never destroyed: nothing of the player runs in a static destructor.
    static auto* current = new std::weak_ptr<RuntimeLease>;
    if (auto lease = current->lock())
        return lease;
    auto lease = std::make_shared<RuntimeLease>(runtime);
    *current = lease;
    return lease;
}

RuntimeLease::~RuntimeLease()
{
    runtime_.shutdown(kVlcShutdownBound);
}
