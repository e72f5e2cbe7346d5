// A file on demand read over HTTP by byte, for libVLC to play through a
// callback media: when a connection breaks part-way through, the rest is
// asked for from the byte where it broke (Range, with If-Range so that a
// file that changed on the server is never spliced onto the old one), and
// the end of the file is known exactly (bytes received against
// Content-Length), so that a cut is never taken for the end.
//
// When to ask again is not decided here: the source says that the
// connection broke, and the engine calls resume() when it decides to.
// HTTP is libcurl's; the transfer runs on a thread of the player's
// ThreadSet; libVLC's input thread reads from a bounded buffer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "media/SourceEvent.h"

class ThreadSet;
struct SourceState;

class HttpFileSource : public std::enable_shared_from_this<HttpFileSource> {
public:
    struct Timing {
        int connectTimeoutMs = 5000;  // a connection not made in this time fails
        // While the source wants bytes (its buffer has room) and none came
        // for this long, the connection counts as broken (Broke).
        int stallTimeoutMs = 8000;
        // Bytes read ahead of libVLC; while full, nothing is read from the
        // server (a paused listener). 1 MiB: a minute of a 128 kbit/s file.
        size_t bufferBytes = 1 << 20;
    };
    // Called on the source's own thread, never after abort() returned.
    using Listener = std::function<void(const SourceEvent&)>;

    HttpFileSource(std::string url, Listener listener, Timing timing);
    ~HttpFileSource();
    HttpFileSource(const HttpFileSource&) = delete;
    HttpFileSource& operator=(const HttpFileSource&) = delete;

    // Makes the first request, on a thread of `threads`; returns at once.
    void start(ThreadSet& threads);

    // For the engine (any thread; never blocks):
    void resume();  // after Broke: ask again, now, from the byte where it broke
    void abort();   // read() and open() return -1 at once; no more requests; the thread ends

    // libVLC's callbacks (its input thread). Each may wait; abort() ends any wait.
    // Waits for the first answer: 0 and the size (UINT64_MAX when unknown), -1 if it failed.
    int open(uint64_t* size);
    // Waits for bytes: how many were copied, 0 at the end of the file, -1 after abort or failure.
    ssize_t read(unsigned char* buffer, size_t length);
    // 0 if the next read() starts at `offset`; -1 if that cannot be (the
    // server takes no ranges and the byte is no longer buffered).
    int seek(uint64_t offset);

    // The next byte read() gives, and the bytes received in all (any thread).
    long long position() const;
    long long received() const;
    // Why it gave up (None while it has not): what the Failed event says,
    // for whoever must know before that event arrives.
    SourceFailure failure() const;

private:
    std::shared_ptr<SourceState> state_;  // shared with the transfer thread, which may outlive this object
    std::string url_;
    Listener listener_;
    Timing timing_;
};

struct libvlc_instance_t;
struct libvlc_media_t;
// A libVLC media that plays `source` through libVLC's callback access. The
// caller keeps `source` alive for as long as the media is.
libvlc_media_t* newFileSourceMedia(libvlc_instance_t* instance, HttpFileSource* source);
