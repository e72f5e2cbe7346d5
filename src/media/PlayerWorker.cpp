/*
 * Drives one libVLC player for the engine. open turns an address into a queue of candidates: a
 * file read through a byte source, a bare path, or every location the address expands to.
 * startNext plays the front one under a new attempt and posts ItemStarted. advance, after an
 * attempt ends, queues a playlist's entries in front and drops the rest of a group that played.
 * Events reach the engine through the link, tagged with generation and attempt, and Exhausted is
 * posted when no candidate is left. Calls that carry a stale generation do nothing.
 */
#include "media/PlayerWorker.h"

#include <vlc/vlc.h>

#include <QFile>
#include <string>

#include "media/StationText.h"
#include "media/StreamAddress.h"
#include "media/VlcRuntime.h"

PlayerWorker::PlayerWorker(VlcRuntime& runtime, std::shared_ptr<EngineLink> link, const VlcOptions& options,
                           const EngineSettings& settings)
    : runtime_(runtime), link_(std::move(link)), networkCachingMs_(options.networkCachingMs),
      content_(settings.content), sourceTiming_(options.fileSource),
      fileReadAheadKiB_(options.fileReadAheadKiB), volume_(settings.volume),
      muted_(settings.mute)
{
}

// The player is made on first need and reused afterwards; audio is routed to the link's sink only
// at creation, and only if a sink exists.
void PlayerWorker::ensurePlayer()
{
    if (player_)
        return;
    player_ = runtime_.vlc().newPlayer();
    if (player_ && link_->sink)
        sendAudioToSink(player_, link_.get());
}

// Current only if the link still wants this generation, this worker last opened it, and the
// attempt matches the live context; an older attempt of the same generation fails the last test.
bool PlayerWorker::isCurrent(uint64_t generation, uint64_t attempt) const
{
    return link_->generation.load() == generation && generation_ == generation && context_ &&
           context_->attempt == attempt;
}

// The source is aborted before the media goes, and the candidate is reset to empty, so releasing
// it a second time does nothing.
void PlayerWorker::releaseCandidate(Candidate& candidate)
{
    if (candidate.source)
        candidate.source->abort();
    if (candidate.media)
        libvlc_media_release(candidate.media);
    candidate = {};
}

void PlayerWorker::stopCurrent()
{
    // The byte source first: libVLC's stop waits for a read in progress,
    // which waits for bytes until the source is aborted.
    if (current_.source)
        current_.source->abort();
    // Without a player nothing was attached or started, so only the candidate is dropped.
    if (!player_) {
        releaseCandidate(current_);
        return;
    }
    // Events are detached while the context they were given still exists; the context itself is
    // freed only after the stop.
    if (context_)
        detachEvents(player_, current_.media, context_.get());
    libvlc_media_player_stop(player_);  // closes the connection
    if (context_)
        runtime_.attempts().end(context_->attempt);
    context_.reset();
    releaseCandidate(current_);
}

void PlayerWorker::clearPending()
{
    for (auto& candidate : pending_)
        releaseCandidate(candidate);
    pending_.clear();
}

void PlayerWorker::halt()
{
    stopCurrent();
    clearPending();
}

void PlayerWorker::open(uint64_t wanted, const QString& url, long long startAtMs)
{
    // A later open or stop has already raised the link's generation.
    if (link_->generation.load() != wanted)
        return;  // replaced or stopped before its turn came
    halt();
    generation_ = wanted;
    startAtMs_ = startAtMs;
    ensurePlayer();
    libvlc_instance_t* vlc = runtime_.vlc().get();
    // Without a player or an instance, the engine hears Exhausted under attempt 0, just as if no
    // candidate existed.
    if (!player_ || !vlc) {
        link_->post(VlcEvent::of(wanted, 0, VlcEvent::Exhausted));
        return;
    }
    // Every candidate of this address shares one group, so advance can drop the siblings of one
    // that played: two locations in group 7, the first plays and ends, and the second is removed
    // rather than tried.
    const int group = ++groupCounter_;
    if (readsByByte(url)) {
        Candidate file = fileByByte(wanted, url, group);
        // A source that no media could be made for is aborted; pending stays empty, so startNext
        // posts Exhausted.
        if (file.media)
            pending_.push_back(file);
        else
            releaseCandidate(file);
    } else if (!StreamAddress::isLocation(url)) {
        // A bare path must go to libVLC as a path: as a location it reaches
        // the wrong module and stays opening.
        if (libvlc_media_t* media = libvlc_media_new_path(vlc, QFile::encodeName(url).constData())) {
            nameDemuxer(media, url);
            pending_.push_back({.media = media, .source = {}, .group = group});
        }
    } else {
        for (const QString& location : StreamAddress::candidatesOf(url)) {
            if (libvlc_media_t* media = libvlc_media_new_location(vlc, location.toUtf8().constData())) {
                nameDemuxer(media, location);
                pending_.push_back({.media = media, .source = {}, .group = group});
            }
        }
    }
    startNext(wanted);
}

bool PlayerWorker::readsByByte(const QString& url) const
{
    // Only on-demand content over plain http, matched case-insensitively, is read by byte; every
    // other address takes the other branches of open.
    return content_ == PlayerContent::FileOnDemand && url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

namespace {

// Source events go out under attempt 0. Broke carries the next wanted byte in value, and Failed
// carries the failure's enum number; Unreachable, None and any unmapped failure all become
// Unreachable.
VlcEvent sourceEventOf(uint64_t generation, const SourceEvent& happened)
{
    VlcEvent event = VlcEvent::of(generation, 0, VlcEvent::SourceAnswered);
    switch (happened.kind) {
    case SourceEvent::Answered: event.kind = VlcEvent::SourceAnswered; break;
    case SourceEvent::Broke:
        event.kind = VlcEvent::SourceBroke;
        event.value = happened.offset;
        break;
    case SourceEvent::Resumed: event.kind = VlcEvent::SourceResumed; break;
    case SourceEvent::Complete: event.kind = VlcEvent::SourceComplete; break;
    case SourceEvent::Failed: {
        event.kind = VlcEvent::SourceFailed;
        PlaybackFailure failure = PlaybackFailure::Unreachable;
        switch (happened.failure) {
        case SourceFailure::NotFound: failure = PlaybackFailure::NotFound; break;
        case SourceFailure::NoAnswer: failure = PlaybackFailure::NoAnswer; break;
        case SourceFailure::Changed: failure = PlaybackFailure::FileChanged; break;
        case SourceFailure::Unreachable:
        case SourceFailure::None: break;
        }
        event.value = static_cast<long long>(failure);
        break;
    }
    }
    return event;
}

}  // namespace

PlayerWorker::Candidate PlayerWorker::fileByByte(uint64_t generation, const QString& url, int group)
{
    Candidate file;
    file.group = group;
    // The callback runs on the source's thread and holds the link only weakly; once the link is
    // gone, its events are dropped.
    std::weak_ptr<EngineLink> link = link_;
    file.source = std::make_shared<HttpFileSource>(
        url.toStdString(),
        [link, generation](const SourceEvent& happened) {
            if (auto alive = link.lock())
                alive->post(sourceEventOf(generation, happened));
        },
        sourceTiming_);
    // The source starts before any media is built over it.
    file.source->start(runtime_.threads());
    file.media = newFileSourceMedia(runtime_.vlc().get(), file.source.get());
    // No content type comes with the bytes: the file's own demuxer is
    // named, so that libVLC does not load every one it has to probe them
    // (the program's files on demand are MP3).
    if (file.media) {
        libvlc_media_add_option(file.media, ":demux=es,any");
        const std::string readAhead = ":prefetch-buffer-size=" + std::to_string(fileReadAheadKiB_);
        libvlc_media_add_option(file.media, readAhead.c_str());
    }
    return file;
}

void PlayerWorker::resumeSource(uint64_t generation)
{
    // Only the generation still open, and only a candidate that reads by byte, is asked again.
    if (generation_ == generation && current_.source)
        current_.source->resume();
}

void PlayerWorker::nameDemuxer(libvlc_media_t* media, const QString& url)
{
    // Named first, with the rest after it for an address that is not what
    // its name says. Always set: a playlist's entries inherit the options of
    // the playlist, whose demuxer is not theirs.
    const QString demuxer = StreamAddress::demuxerOf(url);
    // demuxerOf giving "ts" yields ":demux=ts,any"; an empty result yields ":demux=any".
    const QString option = QStringLiteral(":demux=") + (demuxer.isEmpty() ? QStringLiteral("any") : demuxer + ",any");
    libvlc_media_add_option(media, option.toUtf8().constData());
}

void PlayerWorker::startNext(uint64_t wanted)
{
    if (pending_.empty()) {
        link_->post(VlcEvent::of(wanted, 0, VlcEvent::Exhausted));
        return;
    }
    current_ = pending_.front();
    pending_.pop_front();
    std::string location;
    if (char* mrl = libvlc_media_get_mrl(current_.media)) {
        location = mrl;
        libvlc_free(mrl);
    }

    // These options go on each candidate as it starts. The start time is in seconds: startAtMs_
    // 90500 becomes ":start-time=90.500000".
    const std::string networkCaching = ":network-caching=" + std::to_string(networkCachingMs_);
    libvlc_media_add_option(current_.media, networkCaching.c_str());
    if (startAtMs_ > 0) {
        const std::string startTime = ":start-time=" + std::to_string(startAtMs_ / 1000.0);
        libvlc_media_add_option(current_.media, startTime.c_str());
    }
    const int readAheadKiB = StreamAddress::readAheadKiBOf(QString::fromStdString(location), current_.playlistEntry);
    // A read-ahead of zero or less adds no option.
    if (readAheadKiB > 0) {
        const std::string readAhead = ":prefetch-buffer-size=" + std::to_string(readAheadKiB);
        libvlc_media_add_option(current_.media, readAhead.c_str());
    }
    context_ = std::make_unique<AttemptContext>();
    context_->link = link_;
    context_->generation = wanted;
    context_->attempt = runtime_.attempts().begin(location);
    attachEvents(player_, current_.media, context_.get());
    libvlc_media_player_set_media(player_, current_.media);
    libvlc_audio_set_volume(player_, volume_);
    libvlc_audio_set_mute(player_, muted_);

    // value tells whether this is a playlist entry, and text gives its location.
    VlcEvent started = VlcEvent::of(wanted, context_->attempt, VlcEvent::ItemStarted);
    started.value = current_.playlistEntry;
    started.text = QString::fromStdString(location);
    link_->post(std::move(started));
    if (link_->generation.load() != wanted)
        return;  // stopped meanwhile: the stop task follows
    link_->audio.openFor(wanted, link_->generation);
    libvlc_media_player_play(player_);
}

std::deque<PlayerWorker::Candidate> PlayerWorker::entriesOfCurrent()
{
    // A playlist plays nothing itself: its entries come as sub-items.
    std::deque<Candidate> entries;
    // With no media or no sub-items, there are no entries, and advance falls through to the
    // remaining candidates.
    libvlc_media_list_t* subitems = current_.media ? libvlc_media_subitems(current_.media) : nullptr;
    if (!subitems)
        return entries;
    libvlc_media_list_lock(subitems);
    const int count = libvlc_media_list_count(subitems);
    for (int i = 0; i < count; ++i) {
        libvlc_media_t* entry = libvlc_media_list_item_at_index(subitems, i);
        if (!entry)
            continue;
        // Each entry gets its own group, so an entry that played removes only its own variant and
        // never the other entries.
        const int group = ++groupCounter_;
        // An entry on mms:// gets the same HTTP-first treatment as an
        // address of the window.
        if (char* mrl = libvlc_media_get_mrl(entry)) {
            const QString location = QString::fromUtf8(mrl);
            libvlc_free(mrl);
            const QStringList candidates = StreamAddress::candidatesOf(location);
            // Only when the location expands to more than one candidate is the first of them
            // queued ahead of the entry itself.
            if (candidates.size() > 1) {
                if (libvlc_media_t* variant =
                        libvlc_media_new_location(runtime_.vlc().get(), candidates.first().toUtf8().constData())) {
                    nameDemuxer(variant, candidates.first());
                    entries.push_back({.media = variant, .source = {}, .group = group, .playlistEntry = true});
                }
            }
            // The entry's own demuxer replaces the one inherited from the playlist.
            nameDemuxer(entry, location);
        }
        entries.push_back({.media = entry, .source = {}, .group = group, .playlistEntry = true});
    }
    libvlc_media_list_unlock(subitems);
    libvlc_media_list_release(subitems);
    return entries;
}

void PlayerWorker::advance(uint64_t wanted, uint64_t attempt, bool played)
{
    if (!isCurrent(wanted, attempt))
        return;
    // Why a file's source gave up goes ahead of what follows (the source's
    // own event may come later, from its thread).
    if (current_.source && current_.source->failure() != SourceFailure::None) {
        SourceEvent failed;
        failed.kind = SourceEvent::Failed;
        failed.failure = current_.source->failure();
        link_->post(sourceEventOf(wanted, failed));
    }
    // Entries are read before stopCurrent releases the media they hang from.
    std::deque<Candidate> entries = entriesOfCurrent();
    const int playedGroup = current_.group;
    stopCurrent();
    // Once a candidate played, the other locations of the same address are not tried after it
    // ends.
    if (played) {
        std::erase_if(pending_, [&](Candidate& candidate) {
            if (candidate.group != playedGroup)
                return false;
            releaseCandidate(candidate);
            return true;
        });
    }
    // Entries go ahead of everything left, so a playlist is played through before the address's
    // next candidate.
    pending_.insert(pending_.begin(), entries.begin(), entries.end());
    startNext(wanted);
}

// The player goes back to the runtime only after the current and pending candidates are released.
void PlayerWorker::release()
{
    halt();
    if (player_) {
        runtime_.vlc().releasePlayer(player_);
        player_ = nullptr;
    }
    // libVLC keeps this thread's last error message (a volume set before the
    // sound output exists, for one) in a slot that a renewed instance no
    // longer frees.
    libvlc_clearerr();
}

void PlayerWorker::pause(uint64_t generation)
{
    // Pause, resume and seek act only on the generation this worker last opened.
    if (generation_ == generation && player_)
        libvlc_media_player_set_pause(player_, 1);
}

void PlayerWorker::resume(uint64_t generation)
{
    if (generation_ != generation || !player_)
        return;
    // The audio path is opened again for this generation before libVLC is unpaused.
    link_->audio.openFor(generation, link_->generation);
    libvlc_media_player_set_pause(player_, 0);
}

void PlayerWorker::seek(uint64_t generation, long long timeMs)
{
    if (generation_ == generation && player_)
        libvlc_media_player_set_time(player_, timeMs);
}

void PlayerWorker::setVolume(int volume)
{
    // Stored so that startNext applies it to every new media; a player that already exists gets it
    // at once.
    volume_ = volume;
    if (player_)
        libvlc_audio_set_volume(player_, volume);
}

void PlayerWorker::setMuted(bool muted)
{
    muted_ = muted;
    if (player_)
        libvlc_audio_set_mute(player_, muted);
}

void PlayerWorker::fetchTitles(uint64_t wanted, uint64_t attempt)
{
    // A stale call, or one with no media to read, posts nothing.
    if (!isCurrent(wanted, attempt) || !current_.media)
        return;
    // Posted even when empty: libVLC leaves a title it could not decode
    // empty, and the engine then reads it from the server.
    char* nowPlaying = libvlc_media_get_meta(current_.media, libvlc_meta_NowPlaying);
    VlcEvent now = VlcEvent::of(wanted, attempt, VlcEvent::NowPlaying);
    if (nowPlaying)
        now.text = decodeStationText(QByteArray(nowPlaying));
    libvlc_free(nowPlaying);
    link_->post(std::move(now));
    // Title, unlike NowPlaying, is posted only when libVLC has one.
    if (char* title = libvlc_media_get_meta(current_.media, libvlc_meta_Title)) {
        VlcEvent event = VlcEvent::of(wanted, attempt, VlcEvent::Title);
        event.text = QString::fromUtf8(title);
        libvlc_free(title);
        link_->post(std::move(event));
    }
}
