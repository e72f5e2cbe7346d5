// The state a file's byte source shares between its transfer thread
// (HttpTransfer) and libVLC's reads (HttpFileSource): the bounded buffer,
// the phase of the connection, what the server said of the file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/CurlLibrary.h"
#include "media/HttpFileSource.h"

enum class Phase {
    Running,   // a request is wanted, in flight or streaming (or paused: the buffer is full)
    Broken,    // the connection broke; waiting for resume()
    Complete,  // every byte arrived
    Failed,    // nothing more will come
};

// What the transfer thread and the callers share.
struct SourceState {
    explicit SourceState(HttpFileSource::Timing timing) : timing(timing) {}

    const HttpFileSource::Timing timing;
    std::mutex mutex;
    std::condition_variable changed;  // open() and read() wait on it
    // Held while the listener runs, so that abort() can wait a call out.
    std::mutex listenerMutex;
    std::atomic<bool> aborted{false};

    // Everything below is guarded by `mutex`.
    CURLM* multi = nullptr;  // while the transfer thread has one: for waking it
    std::thread::id transferThread;
    bool ended = false;  // the transfer thread is gone
    Phase phase = Phase::Running;
    SourceFailure failure = SourceFailure::None;  // once Failed: why
    bool answered = false;
    bool resuming = false;  // resume() asked; Resumed not sent yet
    bool completeSent = false;
    long long length = -1;
    enum class Ranges { Unknown, Accepted, Refused } ranges = Ranges::Unknown;
    std::string etag;
    std::string lastModified;

    // Bytes [dataStart, dataEnd()) of the file; read() gives readPos next.
    // Bytes already read stay a while, for libVLC's seeks back while probing.
    std::vector<unsigned char> data;
    long long dataStart = 0;
    long long readPos = 0;
    long long receivedBytes = 0;

    // A request replaces the transfer of an older generation.
    uint64_t generation = 0;
    bool requestWanted = true;
    bool paused = false;         // the transfer is paused: the buffer is full
    bool unpauseWanted = false;  // read() made room

    long long dataEnd() const { return dataStart + static_cast<long long>(data.size()); }
    size_t unread() const { return static_cast<size_t>(dataEnd() - readPos); }
    size_t historyBytes() const { return timing.bufferBytes / 4; }

    void wake()
    {
        if (multi)
            curlLibrary()->multi_wakeup(multi);
    }

    // If-Range needs a strong validator: a weak ETag would never match.
    std::string validator() const
    {
        if (!etag.empty() && etag.rfind("W/", 0) != 0)
            return etag;
        return lastModified;
    }

    void fail(std::vector<SourceEvent>& events, SourceFailure why, int status)
    {
        if (phase == Phase::Failed)
            return;
        phase = Phase::Failed;
        failure = why;
        SourceEvent event;
        event.kind = SourceEvent::Failed;
        event.failure = why;
        event.httpStatus = status;
        event.offset = dataEnd();
        event.length = length;
        events.push_back(event);
        changed.notify_all();
    }

    void breakOff(std::vector<SourceEvent>& events)
    {
        if (phase == Phase::Failed || phase == Phase::Broken)
            return;
        phase = Phase::Broken;
        paused = false;
        unpauseWanted = false;
        SourceEvent event;
        event.kind = SourceEvent::Broke;
        event.offset = dataEnd();
        event.length = length;
        events.push_back(event);
    }

    void complete(std::vector<SourceEvent>& events)
    {
        phase = Phase::Complete;
        if (length < 0)
            length = dataEnd();
        if (!completeSent) {
            completeSent = true;
            SourceEvent event;
            event.kind = SourceEvent::Complete;
            event.offset = dataEnd();
            event.length = length;
            events.push_back(event);
        }
        changed.notify_all();
    }

    void resumed(std::vector<SourceEvent>& events, bool rangesAccepted)
    {
        if (!resuming)
            return;
        resuming = false;
        SourceEvent event;
        event.kind = SourceEvent::Resumed;
        event.offset = dataEnd();
        event.length = length;
        event.rangesAccepted = rangesAccepted;
        events.push_back(event);
    }
};
