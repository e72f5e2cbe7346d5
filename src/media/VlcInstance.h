// The process's libVLC instance. It is made on a thread of its own the
// first time it is started (so that the splash never waits for libVLC),
// counts the players made on it, and is made anew once none is left after
// renewWhenUnused().
#pragma once

#include <atomic>
#include <mutex>
#include <string>

class ThreadSet;
class VlcLog;
struct libvlc_instance_t;
struct libvlc_media_player_t;

class VlcInstance {
public:
    // `threads` runs the making; every instance's log goes to `log`.
    VlcInstance(std::string audioOutput, ThreadSet& threads, VlcLog& log);
    VlcInstance(const VlcInstance&) = delete;
    VlcInstance& operator=(const VlcInstance&) = delete;

    // While held, the instance is not made (for at most kVlcStartHoldMs).
    static void holdStart();
    static void releaseStart();

    // Starts making the instance, unless it exists or is being made.
    void start();

    // Waits for the instance; only for worker threads. Null if libVLC failed.
    libvlc_instance_t* get();

    // libVLC's players, made and released here, which counts them: the
    // instance is renewed only while none is left. newPlayer() waits for
    // the instance, as get() does; null if libVLC failed.
    libvlc_media_player_t* newPlayer();
    void releasePlayer(libvlc_media_player_t* player);

    // Once no player is left, releases the instance, so that libVLC unloads
    // every plugin it loaded for what played (a local file's readers, tag
    // and disc probes), and makes a new one on a thread of its own. Players
    // asked for meanwhile wait for it.
    void renewWhenUnused();
    // While the process's threads are being joined, no renewal starts one.
    void holdRenewals(bool held);

    int made() const;
    int playersAlive() const;
    double creationSeconds() const { return creationSeconds_.load(); }

private:
    void create();
    void renewIfUnused(std::unique_lock<std::mutex>& lock);

    struct State;
    State* state_;  // never freed, like the instance: no libVLC call runs in a destructor
    const std::string audioOutput_;
    ThreadSet& threads_;
    VlcLog& log_;
    std::atomic<double> creationSeconds_{0};
};
