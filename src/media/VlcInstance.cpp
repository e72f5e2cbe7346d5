#include "media/VlcInstance.h"

#include <vlc/vlc.h>

#include <chrono>
#include <condition_variable>
#include <vector>

#include "media/ThreadSet.h"
#include "media/VlcLog.h"
#include "media/VlcOptions.h"

struct VlcInstance::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool creating = false;
    bool created = false;
    libvlc_instance_t* instance = nullptr;
    int made = 0;
    int players = 0;  // libVLC players alive, on any instance
    bool renewWanted = false;
    bool renewalsHeld = false;
};

namespace {

// Holds back the making of the instance; see holdStart().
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

// Never destroyed: no part of the player runs in a static destructor.
StartGate& startGate()
{
    static StartGate* gate = new StartGate;
    return *gate;
}

}  // namespace

void VlcInstance::holdStart()
{
    std::lock_guard lock(startGate().mutex);
    startGate().held = true;
}

void VlcInstance::releaseStart()
{
    {
        std::lock_guard lock(startGate().mutex);
        startGate().held = false;
    }
    startGate().released.notify_all();
}

VlcInstance::VlcInstance(std::string audioOutput, ThreadSet& threads, VlcLog& log)
    : state_(new State), audioOutput_(std::move(audioOutput)), threads_(threads), log_(log)
{
}

void VlcInstance::start()
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->creating || state_->created)
            return;
        state_->creating = true;
    }
    threads_.start([this](const std::atomic<bool>&) { create(); });
}

void VlcInstance::create()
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
    if (!audioOutput_.empty())
        args.push_back("--aout=" + audioOutput_);
    std::vector<const char*> argv;
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    libvlc_instance_t* instance = libvlc_new(static_cast<int>(argv.size()), argv.data());
    if (instance)
        libvlc_log_set(instance, &VlcLog::callback, &log_);
    creationSeconds_.store(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    {
        std::lock_guard lock(state_->mutex);
        state_->instance = instance;
        state_->created = true;
        state_->creating = false;
        if (instance)
            ++state_->made;
    }
    state_->changed.notify_all();
}

libvlc_instance_t* VlcInstance::get()
{
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->created; });
    return state_->instance;
}

libvlc_media_player_t* VlcInstance::newPlayer()
{
    libvlc_instance_t* vlc = nullptr;
    {
        // Counted before it is made, so that no renewal starts in between.
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->created; });
        vlc = state_->instance;
        if (!vlc)
            return nullptr;
        ++state_->players;
    }
    libvlc_media_player_t* player = libvlc_media_player_new(vlc);
    if (!player) {
        std::unique_lock lock(state_->mutex);
        --state_->players;
        renewIfUnused(lock);
    }
    return player;
}

void VlcInstance::releasePlayer(libvlc_media_player_t* player)
{
    libvlc_media_player_release(player);
    std::unique_lock lock(state_->mutex);
    --state_->players;
    renewIfUnused(lock);
}

void VlcInstance::renewWhenUnused()
{
    std::unique_lock lock(state_->mutex);
    state_->renewWanted = true;
    renewIfUnused(lock);
}

void VlcInstance::holdRenewals(bool held)
{
    std::lock_guard lock(state_->mutex);
    state_->renewalsHeld = held;
}

int VlcInstance::made() const
{
    std::lock_guard lock(state_->mutex);
    return state_->made;
}

int VlcInstance::playersAlive() const
{
    std::lock_guard lock(state_->mutex);
    return state_->players;
}

void VlcInstance::renewIfUnused(std::unique_lock<std::mutex>& lock)
{
    State& state = *state_;
    if (!state.renewWanted || state.players > 0 || !state.created || !state.instance || state.renewalsHeld)
        return;
    state.renewWanted = false;
    state.created = false;
    state.creating = true;
    libvlc_instance_t* old = state.instance;
    state.instance = nullptr;
    lock.unlock();
    // The last release of the old instance unloads the plugins (once what
    // still holds it, a media object, lets it go).
    threads_.start([this, old](const std::atomic<bool>&) {
        libvlc_release(old);
        create();
    });
    lock.lock();
}
