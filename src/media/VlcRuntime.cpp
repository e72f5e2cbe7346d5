#include "media/VlcRuntime.h"

#include "media/VlcEngine.h"

#include <vlc/vlc.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

struct VlcRuntime::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool created = false;
    libvlc_instance_t* instance = nullptr;
    int workers = 0;
    bool creating = true;
};

namespace {

void logCallback(void* data, int level, const libvlc_log_t* context, const char* format, va_list args)
{
    const char* module = nullptr;
    const char* file = nullptr;
    unsigned line = 0;
    libvlc_log_get_context(context, &module, &file, &line);
    const char* name = nullptr;
    const char* header = nullptr;
    uintptr_t id = 0;
    libvlc_log_get_object(context, &name, &header, &id);
    static_cast<VlcRuntime*>(data)->logged(level, module, id, format, args);
}

// Holds back the making of the instance; see holdVlcStart().
struct StartGate {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;

    void waitWhileHeld()
    {
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::milliseconds(kVlcStartHoldMs), [this] { return !held; });
        held = false;
    }
};

StartGate& startGate()
{
    // Never destroyed: the detached thread that makes the instance may still
    // wait on it when a program ends within the hold.
    static StartGate* gate = new StartGate;
    return *gate;
}

}  // namespace

void VlcRuntime::holdStart()
{
    std::lock_guard lock(startGate().mutex);
    startGate().held = true;
}

void VlcRuntime::releaseStart()
{
    {
        std::lock_guard lock(startGate().mutex);
        startGate().held = false;
    }
    startGate().released.notify_all();
}

// Waits at the end of the process for the workers, then releases libVLC.
struct VlcRuntimeCloser {
    VlcRuntime* runtime = nullptr;
    ~VlcRuntimeCloser()
    {
        if (runtime)
            runtime->close();
    }
};

VlcRuntime& VlcRuntime::get(const QString& audioOutput)
{
    // Never destroyed: detached workers may still reach it while the process
    // ends; the closer below releases what libVLC holds.
    static VlcRuntime* runtime = new VlcRuntime(audioOutput);
    static VlcRuntimeCloser closer{runtime};
    return *runtime;
}

VlcRuntime::VlcRuntime(const QString& audioOutput) : shared_(new Shared)
{
    std::thread([this, output = audioOutput.toStdString()] { create(output); }).detach();
}

void VlcRuntime::create(const std::string& audioOutput)
{
    startGate().waitWhileHeld();
    const auto started = std::chrono::steady_clock::now();
    // Everything set here, so that nothing depends on the machine's VLC
    // settings: no configuration file, no interface or Lua scripts, no
    // fetching of cover art from the network, no video.
    std::vector<std::string> args = {
        "--ignore-config",         "--no-lua",       "--no-video-title-show",
        "--no-video",              "--no-osd",       "--no-spu",
        "--no-metadata-network-access", "--no-stats", "--no-snapshot-preview",
        "--no-interact",           "--quiet",
        // libVLC reads ahead of the decoder into a buffer of 16 MiB by
        // default; on a live stream it fills at the stream's rate and stays
        // resident, so a long listen grows by that much. One MiB is still
        // a minute of a 128 kbit/s stream. The buffer is never smaller than
        // one read, whose default is 16 MiB too, so both are set.
        "--prefetch-buffer-size=1024",
        "--prefetch-read-size=65536",
        // The resampler stays in the audio chain to follow the stream's
        // clock. libsamplerate, libVLC's first choice, spends a third of a
        // playing stream's processor time there; soxr, of the same quality
        // class, a fraction of it (any other when it is missing).
        "--audio-resampler=soxr,any",
    };
    if (!audioOutput.empty())
        args.push_back("--aout=" + audioOutput);
    std::vector<const char*> argv;
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    libvlc_instance_t* instance = libvlc_new(static_cast<int>(argv.size()), argv.data());
    if (instance)
        libvlc_log_set(instance, logCallback, this);
    creationSeconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->instance = instance;
        shared_->created = true;
        shared_->creating = false;
    }
    shared_->changed.notify_all();
}

libvlc_instance_t* VlcRuntime::instance()
{
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->created; });
    return shared_->instance;
}

void VlcRuntime::workerStarted()
{
    std::lock_guard lock(shared_->mutex);
    ++shared_->workers;
}

void VlcRuntime::workerFinished()
{
    {
        std::lock_guard lock(shared_->mutex);
        --shared_->workers;
    }
    shared_->changed.notify_all();
}

void VlcRuntime::close()
{
    // Outstanding work finishes first: every worker releases its player.
    // The instance itself is left to the end of the process: releasing it
    // unloads libVLC's plugins, whose own leftovers would then show up as
    // leaks of unknown origin, and a worker stuck past the bound would have
    // it pulled from under it.
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait_for(lock, std::chrono::seconds(5), [this] {
        return !shared_->creating && shared_->workers == 0;
    });
}

void VlcRuntime::logged(int level, const char* module, unsigned long long objectId,
                        const char* format, va_list args)
{
    // Only two kinds of message matter: the address an access object opens,
    // and the access errors that follow on the same object.
    const bool creatingAccess = std::strncmp(format, "creating access", 15) == 0;
    if (!creatingAccess && level < LIBVLC_WARNING)
        return;
    char text[512];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);

    std::lock_guard lock(logMutex_);
    if (creatingAccess) {
        const char* location = std::strstr(text, ": ");
        if (!location)
            return;
        if (accessLocations_.size() > 256)
            accessLocations_.clear();
        accessLocations_[objectId] = location + 2;
        return;
    }
    const auto found = accessLocations_.find(objectId);
    if (found == accessLocations_.end())
        return;
    (void)module;

    int status = 0;
    if (std::sscanf(text, "HTTP %d error", &status) == 1 ||
        std::sscanf(text, "error: HTTP/%*d.%*d %d", &status) == 1) {
        // 416: the file is there but empty, so "bytes=0-" has nothing.
        note(found->second, status == 404 || status == 410 ? PlaybackFailure::NotFound
                            : status == 416                ? PlaybackFailure::NotPlayable
                                                           : PlaybackFailure::Unreachable);
        return;
    }
    static constexpr const char* unreachable[] = {
        "connection failed", "cannot resolve", "cannot connect", "connection failure",
        "failed to open a connection", "Connection refused",
        // A server that keeps redirecting never gives the file.
        "redirection loop", "too many redirections",
    };
    for (const char* pattern : unreachable) {
        if (std::strstr(text, pattern)) {
            note(found->second, PlaybackFailure::Unreachable);
            return;
        }
    }
}

void VlcRuntime::note(const std::string& location, PlaybackFailure failure)
{
    if (failures_.size() > 256)
        failures_.clear();
    PlaybackFailure& known = failures_[location];
    // "Not found" is the most telling: the fallback http module repeats the
    // error in other words.
    if (known != PlaybackFailure::NotFound)
        known = failure;
}

PlaybackFailure VlcRuntime::takeFailure(const std::string& location)
{
    std::lock_guard lock(logMutex_);
    const auto found = failures_.find(location);
    if (found == failures_.end())
        return PlaybackFailure::None;
    const PlaybackFailure failure = found->second;
    failures_.erase(found);
    return failure;
}
