#include "media/VlcRuntime.h"

#include <vlc/vlc.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "media/VlcOptions.h"

struct VlcRuntime::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool creating = false;
    bool created = false;
    libvlc_instance_t* instance = nullptr;
    int instancesMade = 0;
    int players = 0;  // libVLC players alive, on any instance
    bool renewWanted = false;
    bool shuttingDown = false;
};

namespace {

void logCallback(void* data, int level, const libvlc_log_t* context, const char* format, va_list args)
{
    const char* name = nullptr;
    const char* header = nullptr;
    uintptr_t id = 0;
    libvlc_log_get_object(context, &name, &header, &id);
    static_cast<VlcRuntime*>(data)->logged(level, name, id, format, args);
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

// Never destroyed, like the runtime: no part of the player runs in a static
// destructor.
StartGate& startGate()
{
    static StartGate* gate = new StartGate;
    return *gate;
}

std::atomic<VlcRuntime*> theRuntime{nullptr};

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

VlcRuntime& VlcRuntime::get(const QString& audioOutput)
{
    static VlcRuntime* runtime = [&] {
        auto* made = new VlcRuntime(audioOutput);
        theRuntime.store(made);
        return made;
    }();
    runtime->startCreating();
    return *runtime;
}

VlcRuntime* VlcRuntime::existing()
{
    return theRuntime.load();
}

VlcRuntime::VlcRuntime(const QString& audioOutput)
    : shared_(new Shared), audioOutput_(audioOutput.toStdString())
{
}

void VlcRuntime::startCreating()
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->creating || shared_->created)
            return;
        shared_->creating = true;
    }
    threads_.start([this](const std::atomic<bool>&) { create(audioOutput_); });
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
    creationSeconds_.store(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    {
        std::lock_guard lock(shared_->mutex);
        shared_->instance = instance;
        shared_->created = true;
        shared_->creating = false;
        if (instance)
            ++shared_->instancesMade;
    }
    shared_->changed.notify_all();
}

libvlc_instance_t* VlcRuntime::instance()
{
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->created; });
    return shared_->instance;
}

libvlc_media_player_t* VlcRuntime::newPlayer()
{
    libvlc_instance_t* vlc = nullptr;
    {
        // Counted before it is made, so that no renewal starts in between.
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock, [this] { return shared_->created; });
        vlc = shared_->instance;
        if (!vlc)
            return nullptr;
        ++shared_->players;
    }
    libvlc_media_player_t* player = libvlc_media_player_new(vlc);
    if (!player) {
        std::unique_lock lock(shared_->mutex);
        --shared_->players;
        renewIfUnused(lock);
    }
    return player;
}

void VlcRuntime::releasePlayer(libvlc_media_player_t* player)
{
    libvlc_media_player_release(player);
    std::unique_lock lock(shared_->mutex);
    --shared_->players;
    renewIfUnused(lock);
}

void VlcRuntime::renewWhenUnused()
{
    std::unique_lock lock(shared_->mutex);
    shared_->renewWanted = true;
    renewIfUnused(lock);
}

int VlcRuntime::instancesMade() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->instancesMade;
}

int VlcRuntime::playersAlive() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->players;
}

void VlcRuntime::renewIfUnused(std::unique_lock<std::mutex>& lock)
{
    Shared& shared = *shared_;
    if (!shared.renewWanted || shared.players > 0 || !shared.created || !shared.instance || shared.shuttingDown)
        return;
    shared.renewWanted = false;
    shared.created = false;
    shared.creating = true;
    libvlc_instance_t* old = shared.instance;
    shared.instance = nullptr;
    lock.unlock();
    // The last release of the old instance unloads the plugins (once what
    // still holds it, a media object, lets it go).
    threads_.start([this, old](const std::atomic<bool>&) {
        libvlc_release(old);
        create(audioOutput_);
    });
    lock.lock();
}

void VlcRuntime::logged(int level, const char* objectName, uint64_t objectId, const char* format,
                        va_list args)
{
    // The sound output says nothing through the player's events when its
    // server goes away or cannot be reached: its errors in the log are the
    // only sign ("cannot write", "connection failure", "module not
    // functional"), repeated with every block of sound.
    if (level >= LIBVLC_ERROR && ((objectName && std::strcmp(objectName, "audio output") == 0) ||
                                  std::strncmp(format, "failed to create audio output", 29) == 0))
        soundOutputFailed();
    attempts_.logged(level, objectId, format, args);
}

void VlcRuntime::watchSoundOutput(std::weak_ptr<EngineLink> link)
{
    std::lock_guard lock(outputMutex_);
    std::erase_if(outputWatchers_, [](const std::weak_ptr<EngineLink>& known) { return known.expired(); });
    outputWatchers_.push_back(std::move(link));
}

void VlcRuntime::soundOutputFailed()
{
    // A few times a second is enough for the engines to hear of it.
    constexpr auto kEvery = std::chrono::milliseconds(250);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(outputMutex_);
    if (now - outputFailureSentAt_ < kEvery)
        return;
    outputFailureSentAt_ = now;
    for (const std::weak_ptr<EngineLink>& watcher : outputWatchers_) {
        if (const std::shared_ptr<EngineLink> link = watcher.lock())
            link->post(VlcEvent::of(link->generation.load(), 0, VlcEvent::AudioOutputLost));
    }
}

void VlcRuntime::shutdown(std::chrono::milliseconds bound)
{
    // The instance itself stays: releasing it unloads libVLC's plugins,
    // whose own leftovers would then show up as leaks of unknown origin, and
    // a thread left past the bound would have it pulled from under it.
    {
        std::lock_guard lock(shared_->mutex);
        shared_->shuttingDown = true;  // no renewal starts a thread meanwhile
    }
    releaseStart();
    threads_.joinAll(bound);
    std::lock_guard lock(shared_->mutex);
    shared_->shuttingDown = false;
}
