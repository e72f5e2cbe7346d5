/*
 * Bridges libVLC's callbacks to the engine. attachEvents() registers onPlayerEvent for a fixed
 * list of player events, plus the media's meta change, with one AttemptContext as user data, and
 * detachEvents() removes them with that same context. onPlayerEvent() stamps each event with the
 * context's generation and attempt and posts it through the link. It drops non-audio tracks, other
 * meta kinds and repeated seconds. sendAudioToSink() replaces the audio device with onAudio().
 */
#include "media/VlcCallbacks.h"

#include <vlc/vlc.h>

#include "media/DecodedAudioSink.h"
#include "media/VlcOptions.h"

namespace {

// The media's meta change is missing from this list because it belongs to the media's event
// manager, which is attached separately.
constexpr libvlc_event_type_t playerEvents[] = {
    libvlc_MediaPlayerOpening,      libvlc_MediaPlayerBuffering,     libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,       libvlc_MediaPlayerEndReached,    libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerTimeChanged,  libvlc_MediaPlayerLengthChanged, libvlc_MediaPlayerSeekableChanged,
    libvlc_MediaPlayerESAdded,
};

void onPlayerEvent(const libvlc_event_t* e, void* data)
{
    auto* context = static_cast<AttemptContext*>(data);
    // Opening is only a placeholder: every case that posts sets its own kind.
    VlcEvent event = VlcEvent::of(context->generation, context->attempt, VlcEvent::Opening);
    switch (e->type) {
    case libvlc_MediaPlayerOpening: event.kind = VlcEvent::Opening; break;
    case libvlc_MediaPlayerBuffering:
        event.kind = VlcEvent::Buffering;
        event.number = e->u.media_player_buffering.new_cache;
        break;
    case libvlc_MediaPlayerPlaying: event.kind = VlcEvent::Playing; break;
    case libvlc_MediaPlayerPaused: event.kind = VlcEvent::Paused; break;
    case libvlc_MediaPlayerEndReached: event.kind = VlcEvent::EndReached; break;
    // libVLC's state reads "ended" a moment later: this event is the only
    // sign of the failure. The log said why, just before.
    case libvlc_MediaPlayerEncounteredError: event.kind = VlcEvent::Error; break;
    case libvlc_MediaPlayerTimeChanged: {
        event.kind = VlcEvent::Time;
        event.value = e->u.media_player_time_changed.new_time;
        // Time is posted at most once per whole second: 12,340 ms posts second 12, 12,900 ms is
        // dropped as the same second, and 13,010 ms posts again.
        const long long second = event.value / 1000;
        if (context->lastSecondPosted.exchange(second) == second)
            return;
        break;
    }
    case libvlc_MediaPlayerLengthChanged:
        event.kind = VlcEvent::Length;
        event.value = e->u.media_player_length_changed.new_length;
        break;
    case libvlc_MediaPlayerSeekableChanged:
        event.kind = VlcEvent::Seekable;
        event.value = e->u.media_player_seekable_changed.new_seekable;
        break;
    case libvlc_MediaPlayerESAdded:
        if (e->u.media_player_es_changed.i_type != libvlc_track_audio)
            return;
        event.kind = VlcEvent::AudioTrack;
        break;
    case libvlc_MediaMetaChanged:
        if (e->u.media_meta_changed.meta_type != libvlc_meta_NowPlaying &&
            e->u.media_meta_changed.meta_type != libvlc_meta_Title)
            return;
        event.kind = VlcEvent::MetaChanged;
        // value is 1 for a now-playing change and 0 for a title change.
        event.value = e->u.media_meta_changed.meta_type == libvlc_meta_NowPlaying;
        break;
    default: return;
    }
    context->link->post(std::move(event));
}

void onAudio(void* data, const void* samples, unsigned count, int64_t)
{
    auto* link = static_cast<EngineLink*>(data);
    link->audio.pass([&] {
        // count is frames per channel, so multiplying by 2 channels gives the number of int16
        // values in samples, matching the stereo format set in sendAudioToSink().
        link->sink->audioDecoded(link->key, static_cast<const int16_t*>(samples),
                                 static_cast<int>(count) * 2, 2, 44100);
    });
}

}  // namespace

void attachEvents(libvlc_media_player_t* player, libvlc_media_t* media, AttemptContext* context)
{
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
    for (auto type : playerEvents)
        libvlc_event_attach(events, type, onPlayerEvent, context);
    libvlc_event_attach(libvlc_media_event_manager(media), libvlc_MediaMetaChanged, onPlayerEvent, context);
}

void detachEvents(libvlc_media_player_t* player, libvlc_media_t* media, AttemptContext* context)
{
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
    for (auto type : playerEvents)
        libvlc_event_detach(events, type, onPlayerEvent, context);
    // media may be null here, and then only the player's events are detached.
    if (media)
        libvlc_event_detach(libvlc_media_event_manager(media), libvlc_MediaMetaChanged, onPlayerEvent, context);
}

void sendAudioToSink(libvlc_media_player_t* player, EngineLink* link)
{
    // No device: the decoded samples go to the sink, paced by libVLC.
    libvlc_audio_set_callbacks(player, onAudio, nullptr, nullptr, nullptr, nullptr, link);
    // Native-endian signed 16-bit at 44100 Hz in 2 channels, the same values onAudio() reports to
    // the sink, so the two must change together.
    libvlc_audio_set_format(player, "S16N", 44100, 2);
}
