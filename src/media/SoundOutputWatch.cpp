/*
 * saysFailed() sorts one log message, and failed() sends AudioOutputLost to every registered link,
 * at most once per 250 ms. Links are held weakly and dead ones are pruned whenever watch() adds
 * another, so a finished engine is neither kept alive nor posted to.
 */
#include "media/SoundOutputWatch.h"

#include <vlc/vlc.h>

#include <cstring>

#include "media/EngineLink.h"

bool SoundOutputWatch::saysFailed(int level, const char* objectName, const char* format)
{
    // Error level or above, and either from the "audio output" object or with a format that starts
    // with the whole 29-character failure phrase.
    return level >= LIBVLC_ERROR && ((objectName && std::strcmp(objectName, "audio output") == 0) ||
                                     std::strncmp(format, "failed to create audio output", 29) == 0);
}

void SoundOutputWatch::watch(std::weak_ptr<EngineLink> link)
{
    std::lock_guard lock(mutex_);
    std::erase_if(watchers_, [](const std::weak_ptr<EngineLink>& known) { return known.expired(); });
    watchers_.push_back(std::move(link));
}

void SoundOutputWatch::failed()
{
    // A few times a second is enough for the engines to hear of it.
    constexpr auto kEvery = std::chrono::milliseconds(250);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (now - lastSentAt_ < kEvery)
        return;
    lastSentAt_ = now;
    for (const std::weak_ptr<EngineLink>& watcher : watchers_) {
        if (const std::shared_ptr<EngineLink> link = watcher.lock())
            link->post(VlcEvent::of(link->generation.load(), 0, VlcEvent::AudioOutputLost));
    }
}
