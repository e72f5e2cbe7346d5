// Held by every engine factory of the process, their copies and their
// engines: when the last lease is gone, the runtime's threads are joined.
// One per process, because the threads belong to the one runtime: a lease
// of its own would end the workers of another factory's engines that still
// play.
#pragma once

#include <memory>

class VlcRuntime;

class RuntimeLease {
public:
    // The process's lease on `runtime`: the one alive, or a new one.
    static std::shared_ptr<RuntimeLease> of(VlcRuntime& runtime);

    explicit RuntimeLease(VlcRuntime& runtime) : runtime_(runtime) {}
    RuntimeLease(const RuntimeLease&) = delete;
    RuntimeLease& operator=(const RuntimeLease&) = delete;
    ~RuntimeLease();

    VlcRuntime& runtime() const { return runtime_; }

private:
    VlcRuntime& runtime_;
};
