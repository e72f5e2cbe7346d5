// A file on demand over HTTP for libVLC's callback access: libVLC's input
// thread reads the bounded buffer that the transfer thread (HttpTransfer)
// fills.
#include "media/HttpFileSource.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "media/HttpTransfer.h"
#include "media/SourceState.h"
#include "media/ThreadSet.h"

namespace {

using State = SourceState;

}  // namespace

HttpFileSource::HttpFileSource(std::string url, Listener listener, Timing timing)
    : state_(std::make_shared<State>(timing)), url_(std::move(url)), listener_(std::move(listener)), timing_(timing)
{
}

HttpFileSource::~HttpFileSource() { abort(); }

void HttpFileSource::start(ThreadSet& threads)
{
    threads.start([state = state_, url = url_, listener = listener_](const std::atomic<bool>& stop) {
        runTransfers(state, url, listener, stop);
    });
}

void HttpFileSource::resume()
{
    std::lock_guard lock(state_->mutex);
    if (state_->phase != Phase::Broken || state_->aborted.load())
        return;
    state_->phase = Phase::Running;
    state_->resuming = true;
    state_->requestWanted = true;
    ++state_->generation;
    state_->wake();
}

void HttpFileSource::abort()
{
    bool onTransferThread = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->aborted.store(true);
        state_->wake();
        state_->changed.notify_all();
        onTransferThread = state_->transferThread == std::this_thread::get_id();
    }
    // Waits out a listener call under way, unless this is the listener
    // calling: no call begins once `aborted` is set.
    if (!onTransferThread)
        std::lock_guard call(state_->listenerMutex);
}

int HttpFileSource::open(uint64_t* size)
{
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] {
        return state_->answered || state_->phase == Phase::Failed || state_->aborted.load() || state_->ended;
    });
    if (!state_->answered || state_->phase == Phase::Failed || state_->aborted.load() || state_->ended)
        return -1;
    *size = state_->length >= 0 ? static_cast<uint64_t>(state_->length) : UINT64_MAX;
    return 0;
}

ssize_t HttpFileSource::read(unsigned char* buffer, size_t length)
{
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    const auto atEnd = [&] {
        return (state.length >= 0 && state.readPos >= state.length)
               || (state.phase == Phase::Complete && state.readPos >= state.dataEnd());
    };
    // A break does not end the wait: the engine resumes or aborts.
    state.changed.wait(lock, [&] {
        return state.aborted.load() || state.ended || state.phase == Phase::Failed || state.readPos < state.dataEnd()
               || atEnd();
    });
    if (state.aborted.load() || state.ended || state.phase == Phase::Failed)
        return -1;
    if (state.readPos >= state.dataEnd())
        return 0;
    const size_t count = std::min(length, state.unread());
    std::memcpy(buffer, state.data.data() + (state.readPos - state.dataStart), count);
    state.readPos += static_cast<long long>(count);
    // Unpaused once half the buffer is free, not at every read: fewer wake-ups.
    if (state.paused && !state.unpauseWanted && state.unread() <= state.timing.bufferBytes / 2) {
        state.unpauseWanted = true;
        state.wake();
    }
    return static_cast<ssize_t>(count);
}

int HttpFileSource::seek(uint64_t offset)
{
    State& state = *state_;
    std::lock_guard lock(state.mutex);
    if (state.aborted.load() || state.ended || state.phase == Phase::Failed || !state.answered)
        return -1;
    const auto to = static_cast<long long>(std::min<uint64_t>(offset, static_cast<uint64_t>(LLONG_MAX)));
    // In the buffer (or the very next byte to come): only the read position moves.
    if (to >= state.dataStart && to <= state.dataEnd()) {
        state.readPos = to;
        state.changed.notify_all();
        return 0;
    }
    const bool pastEnd = state.length >= 0 && to >= state.length;
    if (!pastEnd && state.ranges == State::Ranges::Refused)
        return -1;
    // Elsewhere: the buffer starts anew there, and unless that is the end,
    // so does the transfer (now, or on resume() after a break).
    state.data.clear();
    state.dataStart = to;
    state.readPos = to;
    ++state.generation;
    state.paused = false;
    state.unpauseWanted = false;
    if (pastEnd) {
        if (state.phase == Phase::Running)
            state.phase = Phase::Complete;  // the transfer of the old generation is dropped
    } else if (state.phase != Phase::Broken) {
        state.phase = Phase::Running;
        state.requestWanted = true;
    }
    state.changed.notify_all();
    state.wake();
    return 0;
}

long long HttpFileSource::position() const
{
    std::lock_guard lock(state_->mutex);
    return state_->readPos;
}

SourceFailure HttpFileSource::failure() const
{
    std::lock_guard lock(state_->mutex);
    return state_->failure;
}

long long HttpFileSource::received() const
{
    std::lock_guard lock(state_->mutex);
    return state_->receivedBytes;
}

namespace {

int openSource(void* opaque, void** data, uint64_t* size)
{
    auto* source = static_cast<HttpFileSource*>(opaque);
    *data = source;
    if (source->open(size) != 0)
        return -1;
    // libVLC opens the media again when it is played again: from the start.
    if (source->position() != 0 && source->seek(0) != 0)
        return -1;
    return 0;
}

ssize_t readSource(void* opaque, unsigned char* buffer, size_t length)
{
    return static_cast<HttpFileSource*>(opaque)->read(buffer, length);
}

int seekSource(void* opaque, uint64_t offset)
{
    return static_cast<HttpFileSource*>(opaque)->seek(offset);
}

void closeSource(void*)
{
    // The caller owns the source and keeps it alive.
}

}  // namespace

libvlc_media_t* newFileSourceMedia(libvlc_instance_t* instance, HttpFileSource* source)
{
    return libvlc_media_new_callbacks(instance, openSource, readSource, seekSource, closeSource, source);
}
