// The worker side of an engine: every libVLC call that can block, made on
// the engine's worker thread in the order the engine asked. It creates the
// player, opens an address as a queue of candidates (the address, its
// mmsh:// variant, a playlist's entries), moves to the next candidate when
// one ends, halts, and releases. A file on demand over http is played from
// a byte source of its own (HttpFileSource). Only the worker thread
// touches it.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>

#include "media/HttpFileSource.h"
#include "media/EngineSettings.h"
#include "media/VlcCallbacks.h"
#include "media/VlcOptions.h"

struct libvlc_media_player_t;
struct libvlc_media_t;
class VlcRuntime;

class PlayerWorker {
public:
    PlayerWorker(VlcRuntime& runtime, std::shared_ptr<EngineLink> link, const VlcOptions& options,
                 const EngineSettings& settings);

    // Replaces what plays with the candidates of `url`, if `generation` is
    // still wanted; a file from `startAtMs` on.
    void open(uint64_t generation, const QString& url, long long startAtMs = 0);
    // The attempt ended (played says whether it sounded): its playlist
    // entries, or the next candidate, are tried.
    void advance(uint64_t generation, uint64_t attempt, bool played);
    void halt();  // stops and forgets what plays, and what was still to try
    void release();

    void pause(uint64_t generation);
    void resume(uint64_t generation);
    void seek(uint64_t generation, long long timeMs);
    void setVolume(int volume);
    void setMuted(bool muted);
    // Asks libVLC for the titles of the attempt, after it said they changed.
    void fetchTitles(uint64_t generation, uint64_t attempt);
    // The file's byte source asks again from where its connection broke.
    void resumeSource(uint64_t generation);

private:
    void ensurePlayer();  // libVLC's player, made with the first address

    struct Candidate {
        libvlc_media_t* media = nullptr;
        std::shared_ptr<HttpFileSource> source;  // what the media reads, for a file by byte
        int group = 0;  // alternatives of one stream: once one played, the rest are dropped
        bool playlistEntry = false;
    };
    bool isCurrent(uint64_t generation, uint64_t attempt) const;
    void startNext(uint64_t generation);
    void stopCurrent();
    void clearPending();
    std::deque<Candidate> entriesOfCurrent();
    static void nameDemuxer(libvlc_media_t* media, const QString& url);
    bool readsByByte(const QString& url) const;
    Candidate fileByByte(uint64_t generation, const QString& url, int group);
    static void releaseCandidate(Candidate& candidate);

    VlcRuntime& runtime_;
    std::shared_ptr<EngineLink> link_;
    int networkCachingMs_;
    PlayerContent content_;
    HttpFileSource::Timing sourceTiming_;
    int fileReadAheadKiB_;
    int volume_;
    bool muted_;
    libvlc_media_player_t* player_ = nullptr;
    uint64_t generation_ = 0;
    long long startAtMs_ = 0;
    Candidate current_;
    int groupCounter_ = 0;
    std::unique_ptr<AttemptContext> context_;
    std::deque<Candidate> pending_;
};
