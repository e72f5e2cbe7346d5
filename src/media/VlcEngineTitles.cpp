// A station's now-playing title that libVLC could not pass on (not UTF-8),
// read from the server directly.
#include "media/VlcEngine.h"

#include "media/IcyTitleReader.h"
#include "media/StationText.h"
#include "media/StreamAddress.h"
#include "media/VlcRuntime.h"

void VlcEngine::startTitleWait()
{
    if (status_.nowPlaying.isEmpty() && isStation())
        titleWait_.start();
}

void VlcEngine::readRawTitle()
{
    // Only a station that carries titles in its stream, over plain http, at
    // most once per interval.
    if (!runtime_.attempts().findings(attempt_.number).carriesTitles || !StreamAddress::isPlainHttp(attempt_.location))
        return;
    const long long sinceRead = nowMs() - titleReadAtMs_;
    if (titleReadAtMs_ >= 0 && sinceRead < options_.rawTitleRereadMs) {
        // Too soon: read once the interval is over, so that a title that
        // changed meanwhile is not missed (libVLC may not say so again).
        if (!titleReread_.isActive())
            titleReread_.start(static_cast<int>(options_.rawTitleRereadMs - sinceRead));
        return;
    }
    if (titleReadBusy_->exchange(true))
        return;
    titleReadAtMs_ = nowMs();
    runtime_.threads().start([link = link_, busy = titleReadBusy_, generation = generation_, attempt = attempt_.number,
                              location = attempt_.location](const std::atomic<bool>& stop) {
        const std::optional<QByteArray> title =
            readIcyStreamTitle(location, 4000, [&stop] { return stop.load(std::memory_order_acquire); });
        if (title && !title->isEmpty()) {
            VlcEvent event = VlcEvent::of(generation, attempt, VlcEvent::NowPlaying);
            event.text = decodeStationText(*title);
            link->post(std::move(event));
        }
        busy->store(false);
    });
}
